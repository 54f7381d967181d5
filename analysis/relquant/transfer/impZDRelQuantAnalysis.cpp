#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "model/impCompressable.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impExternalData.h"
#include "model/samples/impZDColorComp.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Streams.h"
#include "model/samples/intCalculator.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/SysUtils.h"

#include <cstring>

namespace RelQuantTransfer {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// A stored value that would index or size something beyond what the model holds fails the load here.
[[noreturn]] void BadStoredValue(const std::string& className, const std::string& what, std::int64_t value,
                                 std::int64_t high) {
    throw ERelQuantException(className + ": the stored " + what + " " + std::to_string(value) + " is outside 0 to " +
                                 std::to_string(high) + ".",
                             7000, NelkoES_Warning);
}

TRQSampleType StoredSampleType(const std::string& className, std::int64_t ordinal) {
    if (ordinal < 0 || ordinal > RelQuantModel::rtInvalid) BadStoredValue(className, "sample type", ordinal, 8);
    return static_cast<TRQSampleType>(ordinal);
}

std::int32_t StoredChannelCount(const std::string& className, std::int32_t count) {
    if (count < 0 || count > MaxSampleDataChannels)
        BadStoredValue(className, "channel count", count, MaxSampleDataChannels);
    return count;
}

template <class T>
T At(const std::vector<T>& values, std::int32_t index, T outside) {
    return index >= 0 && index < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(index)]
                                                                           : outside;
}

Intf<IRQSample> SampleInSlot(const void* slot) {
    Rtl::IInterface* item = nullptr;
    std::memcpy(&item, slot, sizeof item);
    return item ? Rtl::Supports<IRQSample>(item) : nullptr;
}

} // namespace

// ---- TRQSampleData

void TRQSampleData::Constructed() {
    TEMNamedObject::Constructed();
    FOldAcquisitions = Rtl::As<IEMList>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEMAcquisitionList::StaticClass(), AsEMRoot(), ""));
}

double TRQSampleData::GetConcentration(std::int32_t index) { return At(FConcentration, index, 0.0); }
std::int32_t TRQSampleData::GetCPRangeHigh(std::int32_t index) { return At(FCPRangeHigh, index, 0); }
std::int32_t TRQSampleData::GetCPRangeLow(std::int32_t index) { return At(FCPRangeLow, index, 0); }
TRQSampleType TRQSampleData::GetSampleType(std::int32_t index) {
    return At(FSampleType, index, RelQuantModel::rtInvalid);
}

void TRQSampleData::Initialize(Rtl::IInterface*, const std::string&) {
    Rtl::Assert(false, "Cannot call " + std::string(ClassName()) + ".Initialize", __FILE__);
}

void TRQSampleData::AddRunError(std::uint8_t code) {
    if (code == 0) return;
    if (FRunErrorCount == 0) FFirstRunError = code;
    ++FRunErrorCount;
}

void TRQSampleData::SetConcentration(std::int32_t channel, double value) {
    if (channel < 1 || channel > static_cast<std::int32_t>(FConcentration.size())) return;
    double& slot = FConcentration[static_cast<std::size_t>(channel - 1)];
    if (slot == value) return;
    slot = value;
    Modified(AsEMRoot(), "Concentration", mtUpdate);
}

void TRQSampleData::SetCpRangeHigh(std::int32_t channel, std::int32_t value) {
    if (channel >= 1 && channel <= static_cast<std::int32_t>(FCPRangeHigh.size()))
        FCPRangeHigh[static_cast<std::size_t>(channel - 1)] = value;
}

void TRQSampleData::SetCpRangeLow(std::int32_t channel, std::int32_t value) {
    if (channel >= 1 && channel <= static_cast<std::int32_t>(FCPRangeLow.size()))
        FCPRangeLow[static_cast<std::size_t>(channel - 1)] = value;
}

void TRQSampleData::SetSampleType(std::int32_t channel, TRQSampleType value) {
    if (channel < 1 || channel > static_cast<std::int32_t>(FSampleType.size())) return;
    TRQSampleType& slot = FSampleType[static_cast<std::size_t>(channel - 1)];
    if (slot == value) return;
    slot = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
}

void TRQSampleData::SetChannelCount(std::int32_t value) {
    FChannelCount = StoredChannelCount(std::string(ClassName()), value);
    const auto n = static_cast<std::size_t>(value);
    FSampleType.resize(n, RelQuantModel::rtTargetUnknown);
    FConcentration.resize(n, 0.0);
    FCPRangeHigh.resize(n, 0);
    FCPRangeLow.resize(n, 0);
}

void TRQSampleData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    const std::string className(ClassName());
    if (version < 3) {
        const std::int32_t n = reader->ReadStartList("RQSampleDataAcquisitions_Columns");
        if (n > 0) {
            TStringArray names, texts;
            for (std::int32_t i = 0; i < n; ++i) {
                std::string name, text;
                reader->ReadListItem(name, text);
                names.push_back(name);
                texts.push_back(text);
            }
            Rtl::As<IEMCompressableList>(FOldAcquisitions)
                ->ApplyCompressedTable(
                    [this] {
                        return Rtl::As<IEMCompressable>(intDUDuvModelSvc::ExpModel()->CreateObject(
                            &TEMAcquisition::StaticClass(), FOldAcquisitions.get(), ""));
                    },
                    names, texts, false, 1);
        }
        reader->ReadEndList();
    } else {
        FOldAcquisitions->Clear(false, true);
    }
    FReplicateOf = reader->ReadInteger("RQSampleDataReplicateOf", FReplicateOf);
    FChannelCount = StoredChannelCount(className, reader->ReadInteger("RQSampleDataChannelCount", FChannelCount));
    const auto channels = static_cast<std::size_t>(FChannelCount);
    if (version < 4) {
        const double concentration = reader->ReadDouble("RQSampleDataConcentration", 0.0);
        const std::int32_t high = reader->ReadInteger("RQSampleDataCpRangeHigh", 0);
        const std::int32_t low = reader->ReadInteger("RQSampleDataRangeLow", 0);
        FConcentration.assign(channels, concentration);
        FCPRangeHigh.assign(channels, high);
        FCPRangeLow.assign(channels, low);
    } else {
        // A missing array keeps the current one.
        if (reader->HasName("RQSampleDataConcentration"))
            tcStream::ReadArray("RQSampleDataConcentration", FConcentration, reader);
        if (reader->HasName("RQSampleDataCpRangeHigh"))
            tcStream::ReadArray("RQSampleDataCpRangeHigh", FCPRangeHigh, reader);
        if (reader->HasName("RQSampleDataRangeLow")) tcStream::ReadArray("RQSampleDataRangeLow", FCPRangeLow, reader);
    }
    if (version == 1) {
        std::uint8_t type = 0;
        const std::uint8_t none = 0;
        reader->Read(&type, 1, "RQSampleDataSampleType", &none);
        FSampleType.assign(channels, StoredSampleType(className, type));
    } else {
        const std::int32_t count = reader->ReadStartList("RQSampleDataSampleType");
        if (count >= 0) {
            std::vector<TRQSampleType> types(static_cast<std::size_t>(StoredChannelCount(className, count)));
            for (TRQSampleType& type : types) type = StoredSampleType(className, Rtl::StrToInt(reader->ReadListItem()));
            FSampleType = std::move(types);
        }
        reader->ReadEndList();
    }
    FRunErrorCount = reader->ReadInteger("RQSampleDataErrorCount", FRunErrorCount);
    FFirstRunError = reader->ReadByte("RQSampleDataFirstError", FFirstRunError);
    if (version > 4) {
        const std::int32_t count = reader->ReadStartList("RQSampleDataMissingAcq");
        if (count >= 0) {
            std::vector<std::int32_t> missing;
            for (std::int32_t i = 0; i < count; ++i) missing.push_back(Rtl::StrToInt(reader->ReadListItem()));
            FMissingAcquisitionCount = std::move(missing);
        }
        reader->ReadEndList();
    } else {
        FMissingAcquisitionCount.clear();
    }
    FPosAsStr = reader->ReadString("PosAsStr", FPosAsStr);
    FMatchingValue = reader->ReadString("Match", FMatchingValue);
}

void TRQSampleData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteInteger(FReplicateOf, "RQSampleDataReplicateOf");
    writer->WriteStartList(static_cast<std::int32_t>(FSampleType.size()), "RQSampleDataSampleType");
    for (TRQSampleType type : FSampleType) writer->WriteListItem(std::to_string(static_cast<int>(type)), "");
    writer->WriteEndList();
    writer->WriteInteger(FChannelCount, "RQSampleDataChannelCount");
    tcStream::WriteArray("RQSampleDataConcentration", FConcentration, writer);
    tcStream::WriteArray("RQSampleDataCpRangeHigh", FCPRangeHigh, writer);
    tcStream::WriteArray("RQSampleDataRangeLow", FCPRangeLow, writer);
    writer->WriteInteger(FRunErrorCount, "RQSampleDataErrorCount");
    writer->WriteByte(FFirstRunError, "RQSampleDataFirstError");
    writer->WriteStartList(static_cast<std::int32_t>(FMissingAcquisitionCount.size()), "RQSampleDataMissingAcq");
    for (std::int32_t missing : FMissingAcquisitionCount) writer->WriteListItem(std::to_string(missing), "");
    writer->WriteEndList();
    writer->WriteString(FPosAsStr, "PosAsStr");
    writer->WriteString(FMatchingValue, "Match");
}

// ---- TRQSample

void TRQSample::SetIsIncluded(bool value) {
    if (value == FIsIncluded) return;
    if (value && GetHasError()) return;
    FIsIncluded = value;
    Modified(AsEMRoot(), "Included", mtUpdate);
}

void TRQSample::Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types) {
    TEMNamedObject::SetName(sampleData->GetName());
    FPosition = sampleData->GetPosition();
    FReplicateOf = sampleData->GetReplicateOf();
    FPosAsStr = sampleData->GetPosAsStr();
    FMatchingValue = sampleData->GetMatchingValue();
    FIsIncluded = !GetHasError();
    FSampleType = types;
    Invalidate(false);
}

void TRQSample::Invalidate(bool announce) {
    if (announce) Modified(AsEMRoot(), "CalcState", mtUpdate);
}

std::string TRQSample::SampleTypeSetToStr() {
    static constexpr const char* Names[8] = {"Target Unknown",    "Target Calibrator",    "Target Standard",
                                             "Target Negative",   "Reference Unknown",    "Reference Calibrator",
                                             "Reference Standard", "Reference Negative"};
    std::vector<std::string> members;
    for (int ordinal = 0; ordinal < 8; ++ordinal)
        if (FSampleType.Contains(static_cast<TRQSampleType>(ordinal))) members.emplace_back(Names[ordinal]);
    if (members.size() == 1) return members.front();
    std::string text;
    for (const std::string& member : members) text += member + "\n";
    return text;
}

void TRQSample::SetMatchingValue(const std::string& value) {
    if (value == FMatchingValue) return;
    FMatchingValue = value;
    Modified(AsEMRoot(), "Match", mtUpdate);
}

void TRQSample::SetReplicateOf(std::int32_t value) {
    if (value == FReplicateOf) return;
    FReplicateOf = value;
    Modified(AsEMRoot(), "RQSampleReplicateOf", mtUpdate);
}

void TRQSample::SetSampleType(const TRQSampleTypeSet& value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "RQSampleType", mtUpdate);
}

std::int32_t TRQSample::Order(TSampleListSortOrder sortOrder) {
    return sortOrder == ssoColRow ? -FPosition : FPosition;
}

void TRQSample::Assign(Rtl::TPersistent* source) {
    Intf<IBaseOutputData> output = source ? source->GetInterface<IBaseOutputData>() : nullptr;
    if (!output) {
        TEMNamedObject::Assign(source);
        return;
    }
    if (output->GetPosition() != FPosition)
        throw AnalysisModel::EBaseAnalysis(NelkoFmt, "%s.Assign with a position of \"%d\" was passed a "
                                           "IBaseOutputData with position of \"%d\".",
                                           {std::string(ClassName()), FPosition, output->GetPosition()}, 7192,
                                           NelkoES_Warning);
    const std::string error = output->GetError();
    if (!error.empty()) FErrorMsg = error;
    if (FIsIncluded && GetHasError()) FIsIncluded = false;
}

void TRQSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMNamedObject::SaveSummary(verbosity, writer);
    writer->WriteString(FPosAsStr, "Position");
    writer->WriteBoolean(FIsIncluded, "RQSampleIncluded");
    writer->WriteString(SampleTypeSetToStr(), "RQSampleType");
}

void TRQSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    FPosition = reader->ReadInteger("RQSamplePosition", FPosition);
    FReplicateOf = reader->ReadInteger("RQSampleReplicateOf", FReplicateOf);
    FIsIncluded = reader->ReadBoolean("RQSampleIncluded", FIsIncluded);
    std::uint16_t bits = static_cast<std::uint16_t>(FSampleType.Bits());
    const std::uint16_t current = bits;
    reader->Read(&bits, 2, "RQSampleType", &current);
    // Only ordinals 0 to 8 are sample types.
    if (bits >> 9) BadStoredValue(std::string(ClassName()), "sample type set", bits, 511);
    FSampleType = TRQSampleTypeSet::FromBits(bits);
    FErrorMsg = reader->ReadString("RQSampleErrorMsg", FErrorMsg);
    FPosAsStr = reader->ReadString("PosAsStr", FPosAsStr);
    FMatchingValue = reader->ReadString("Match", FMatchingValue);
}

void TRQSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteInteger(FPosition, "RQSamplePosition");
    writer->WriteInteger(FReplicateOf, "RQSampleReplicateOf");
    writer->WriteBoolean(FIsIncluded, "RQSampleIncluded");
    const std::uint16_t bits = static_cast<std::uint16_t>(FSampleType.Bits());
    writer->Write(&bits, 2, "RQSampleType");
    writer->WriteString(FErrorMsg, "RQSampleErrorMsg");
    writer->WriteString(FPosAsStr, "PosAsStr");
    writer->WriteString(FMatchingValue, "Match");
}

// ---- TRQSampleList

void TRQSampleList::Constructed() {
    TEMList::Constructed();
    if (Intf<ISortable> sortable = Rtl::Supports<ISortable>(AsEMRoot()))
        sortable->SetOnCompare(TCompareEvent::Bind<&TRQSampleList::HandleCompareSamples>(this));
    SetSorted(true);
    SetDuplicates(Rtl::dupError);
}

std::int32_t TRQSampleList::HandleCompareSamples(const void* a, const void* b) {
    Intf<IRQSample> x = SampleInSlot(a), y = SampleInSlot(b);
    if (!x || !y) return 0;
    return x->GetPosition() - y->GetPosition();
}

Intf<IRQSample> TRQSampleList::GetSample(std::int32_t index) { return Rtl::Supports<IRQSample>(GetItems(index)); }

std::int32_t TRQSampleList::GetCalibratorCount() {
    std::vector<std::int32_t> bases;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample || !sample->GetIsCalibrator()) continue;
        const std::int32_t base = sample->GetBasePosition();
        if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(base);
    }
    return static_cast<std::int32_t>(bases.size());
}

void TRQSampleList::AddSample(IRQSample* sample, bool announce) {
    Add(Rtl::As<IEMRoot>(Intf<IRQSample>(sample)).get(), announce);
}

Intf<IRQSampleList> TRQSampleList::NewSharingList() {
    Intf<IEMRoot> root = GetObjectClass() ? intDUDuvModelSvc::ExpModel()->CreateObject(GetObjectClass().get(), nullptr, "")
                                          : intDUDuvModelSvc::ExpModel()->CreateObject(&ClassType(), nullptr, "");
    Intf<IEMList> list = Rtl::As<IEMList>(root);
    list->SetOwnsItems(false);
    return Rtl::As<IRQSampleList>(root);
}

void TRQSampleList::GetReplicateGroup(std::int32_t position, bool onlyIncluded, Intf<IRQSampleList>& list) {
    list = NewSharingList();
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample) continue;
        if (sample->GetPosition() != position && sample->GetReplicateOf() - 1 != position) continue;
        if (onlyIncluded && !sample->GetIsIncluded()) continue;
        list->AddSample(sample.get(), false);
    }
}

void TRQSampleList::GetReplicateInfo(Rtl::TStrings* info) {
    auto* interfaces = dynamic_cast<TQblIntfStringlist*>(info);
    Rtl::Assert(interfaces != nullptr, "GetReplicateInfo needs an interface string list", __FILE__);
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample) continue;
        const std::string key = std::to_string(sample->GetBasePosition());
        Intf<IIntegerList> positions = Rtl::Supports<IIntegerList>(interfaces->InterfaceByString(key));
        if (!positions) {
            positions = Intf<IIntegerList>(Rtl::New<TIntegerList>());
            interfaces->AddInterface(key, positions.get());
        }
        positions->AddInteger(sample->GetPosition());
    }
}

bool TRQSampleList::GetSamplesWithMatchingValue(const std::string& value, Intf<IRQSampleList>& list) {
    list = NewSharingList();
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (sample && sample->GetMatchingValue() == value) list->AddSample(sample.get(), false);
    }
    return list->GetSampleCount() > 0;
}

bool TRQSampleList::HasMatchingValues() {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (sample && !sample->GetMatchingValue().empty()) return true;
    }
    return false;
}

bool TRQSampleList::HasStandardSamples() {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample) continue;
        const std::uint32_t bits = sample->GetSampleType().Bits();
        if (bits == (1u << RelQuantModel::rtTargetStandard) || bits == (1u << RelQuantModel::rtReferenceStandard) ||
            bits == ((1u << RelQuantModel::rtTargetStandard) | (1u << RelQuantModel::rtReferenceStandard)))
            return true;
    }
    return false;
}

std::int32_t TRQSampleList::IndexOfPosition(std::int32_t position) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IRQSample> sample = GetSample(i);
        if (sample && sample->GetPosition() == position) return i;
    }
    return -1;
}

bool TRQSampleList::UpdateSampleInformation(IRQSampleData* sampleData, const Rtl::Variant& position,
                                            const Rtl::Variant&, TRQSampleProperty property) {
    if (property != spName) return false;
    const std::int32_t p = position.AsInteger();
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample || sample->GetPosition() != p) continue;
        Intf<IRQSampleImpl> impl = Rtl::Supports<IRQSampleImpl>(sample);
        if (!impl) return false;
        impl->SetName(sampleData->GetName());
        return true;
    }
    return false;
}

void TRQSampleList::UpdateSampleTypes(const TRQSampleTypeSet& types) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IRQSampleImpl> impl = Rtl::Supports<IRQSampleImpl>(GetItems(i))) impl->SetSampleType(types);
}

// ---- TRQStandard

TRQCurveType TRQStandard::GetCurveType() {
    switch (FStandardType) {
    case rstCurve: return rctQuant;
    case rstCOF: return rctCof;
    default: return rctNone;
    }
}

bool TRQStandard::GetIsExternalCurve() {
    Rtl::Assert(false, std::string(ClassName()) + " must implement GetIsExternalCurve", __FILE__);
    return false;
}

bool TRQStandard::DoIsCurveValid() {
    Rtl::Assert(false, std::string(ClassName()) + " does not implement DoIsCurveValid", __FILE__);
    return false;
}

void TRQStandard::SetInternal() {
    Rtl::Assert(false, std::string(ClassName()) + " must override SetInternal", __FILE__);
}

bool TRQStandard::GetIsValid() {
    switch (FStandardType) {
    case rstEfficiency: return true;
    case rstCurve: return IsCurveValid();
    case rstCOF: return true;
    default: return false;
    }
}

bool TRQStandard::IsCurveValid() { return FStandardType == rstCurve && DoIsCurveValid(); }

void TRQStandard::SetMaxCycle(std::int32_t maxCycle) {
    if (FStandardType == rstCOF) DoSetMaxCycle(maxCycle);
}

void TRQStandard::SetStandardType(TRQStandardType value) {
    if (value == FStandardType) return;
    BeforeSetStandardType();
    FStandardType = value;
    if (value == rstEfficiency) Modified(AsEMRoot(), "RQStandardType", mtUpdate);
    AfterSetStandardType();
}

void TRQStandard::BeforeImportStdCurve() { SetStandardType(rstNone); }

void TRQStandard::AfterImportStdCurve() {
    SetStandardType(rstCurve);
    Modified(AsEMRoot(), "RQGroupDataStandard", mtUpdate);
}

void TRQStandard::ResetCurveAfterChange() {
    SetStandardType(rstEfficiency);
    Modified(AsEMRoot(), "CurveInvalidated", mtUpdate);
}

void TRQStandard::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    if (auto* standard = dynamic_cast<TRQStandard*>(source)) FStandardType = standard->FStandardType;
}

void TRQStandard::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    std::uint8_t type = FStandardType;
    const std::uint8_t current = type;
    reader->Read(&type, 1, "RQStandardType", &current);
    if (type > rstNone) BadStoredValue(std::string(ClassName()), "standard type", type, rstNone);
    FStandardType = static_cast<TRQStandardType>(type);
}

void TRQStandard::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    const std::uint8_t type = FStandardType;
    writer->Write(&type, 1, "RQStandardType");
}

// ---- TRQPairingList

void TRQPairingList::BeforeDestruction() {
    if (GetOwnsItems())
        for (std::int32_t i = 0; i < GetCount(); ++i)
            if (Intf<IRQPairingGroupLink> link = Rtl::Supports<IRQPairingGroupLink>(GetItems(i))) link->SetRQGroup(nullptr);
    TEMList::BeforeDestruction();
}

Intf<IEMNamedObject> TRQPairingList::GetPairing(std::int32_t index) {
    return Rtl::Supports<IEMNamedObject>(GetItems(index));
}

void TRQPairingList::SetPairing(std::int32_t index, IEMNamedObject* value) { SetItems(index, value); }

std::string TRQPairingList::NewPairingName() {
    // Passes repeat until one meets no pairing of the candidate's name: a single pass could answer a name that
    // an earlier pairing of the list carries, and pairings are found by name.
    std::string candidate = "Pairing " + std::to_string(FResultSetCount + 1);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t i = 0; i < GetCount(); ++i) {
            Intf<IEMNamedObject> pairing = GetPairing(i);
            if (pairing && pairing->GetName() == candidate) {
                ++FResultSetCount;
                candidate = "Pairing " + std::to_string(FResultSetCount + 1);
                changed = true;
            }
        }
    }
    ++FResultSetCount;
    return candidate;
}

void TRQPairingList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    FResultSetCount = 0;
}

void TRQPairingList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::LoadFromStream(reader, owner, version);
    FResultSetCount = reader->ReadInteger("RQGroupResultSetCount", FResultSetCount);
}

void TRQPairingList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMList::SaveToStream(writer, owner);
    writer->WriteInteger(FResultSetCount, "RQGroupResultSetCount");
}

// ---- TRQExp

void TRQExp::Constructed() {
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    FSampleData = Rtl::As<IEMList>(model->CreateObject(&TEMList::StaticClass(), AsEMRoot(), ""));
    FPrograms = Rtl::As<IEMList>(model->CreateObject(&TEMList::StaticClass(), AsEMRoot(), ""));
    FMasterList = model->CreateObject("SampleEditor", AsEMRoot(), "");
    FSubsetList = model->CreateObject("SampleSubsetList", AsEMRoot(), "");
    FColorCompensations = model->CreateObject(&TColorCompList::StaticClass(), AsEMRoot(), "");
    FCalculators = model->CreateObject("Calculators", AsEMRoot(), "");
    FDetectionFormat = model->CreateObject(&TDescDetectionFormat::StaticClass(), AsEMRoot(), "");
    TEMRoot::Constructed();
}

Intf<IColorCompensationList> TRQExp::GetColorCompensations() {
    return Rtl::As<IColorCompensationList>(FColorCompensations);
}
Intf<IDetectionFormat> TRQExp::GetDetectionFormat() { return Rtl::As<IDetectionFormat>(FDetectionFormat); }
Intf<ISampleSubsetList> TRQExp::GetSubsetList() { return Rtl::As<ISampleSubsetList>(FSubsetList); }
Intf<IEMRunProgram> TRQExp::GetProgram(std::int32_t index) { return Rtl::As<IEMRunProgram>(FPrograms->GetItems(index)); }
Intf<IRQSampleData> TRQExp::GetSampleData(std::int32_t index) {
    return Rtl::As<IRQSampleData>(FSampleData->GetItems(index));
}
Intf<ICalculator> TRQExp::GetCalculator(const std::string& name) {
    return Rtl::As<ICalculatorMgr>(FCalculators)->GetCalculator(name);
}

void TRQExp::CopyCCs(TEMExperiment* experiment) {
    Intf<IColorCompensationList> held = GetColorCompensations();
    Intf<IEMList> source = experiment->GetColorCompensations();
    for (std::int32_t i = 0; source && i < source->GetCount(); ++i) {
        Intf<IColorCompensation> cc = Rtl::Supports<IColorCompensation>(source->GetItems(i));
        if (cc && held->IndexOfId(cc->GetId()) < 0) Rtl::As<IEMList>(held)->Add(source->GetItems(i).get(), true);
    }
    // The run's compensation is active while the run has one.
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IColorCompensation> active = run ? run->GetColorCompObj() : nullptr;
    FDefaultCCIndex = active ? held->IndexOfId(active->GetId()) : -1;
}

namespace {
TEMExperiment* ExperimentOf(IEMExperiment* exp) {
    auto* experiment = dynamic_cast<TEMExperiment*>(exp);
    if (!experiment) throw Rtl::EAssertionFailed("An experiment copy is made from an experiment");
    return experiment;
}

Intf<IBaseRunProgramList> ProgramsOf(IBaseRun* run) {
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

void TakeOver(Rtl::IInterface* target, Rtl::IInterface* source) {
    if (!target || !source) return;
    Rtl::As<IIntfPersistent>(Intf<Rtl::IInterface>(target))->AssignIntf(Rtl::As<IIntfPersistent>(Intf<Rtl::IInterface>(source)).get());
}
} // namespace

void TRQExp::Initialize(IEMExperiment* exp, const std::string& originalUID, double lastModified, std::int32_t index,
                        const std::string& sampleText, const std::string& extraText) {
    TEMExperiment* experiment = ExperimentOf(exp);
    CopyCCs(experiment);
    CopyRunInformation(exp, sampleText, extraText);
    FName = experiment->GetName();
    FIndex = index;
    FOriginalUID = originalUID;
    FLastModified = lastModified;
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IBaseRunProgramList> programs = ProgramsOf(run.get());
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    FRunDefaultNumerator = format ? format->GetDefaultChannelIndex() : 0;
    if (run) {
        FInstrumentID = run->GetInstrumentId();
        FInstrumentCalibrationDate = run->GetInstrumentCalibrationDate();
        FExperimentRunEndTime = run->GetEndTime();
    }
}

void TRQExp::CopyRunInformation(IEMExperiment* exp, const std::string& sampleText, const std::string& extraText) {
    TEMExperiment* experiment = ExperimentOf(exp);
    CopySampleInformation(exp, sampleText, extraText);
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IBaseRunProgramList> programs = ProgramsOf(run.get());
    if (programs) {
        for (std::int32_t i = 0; i < programs->GetCount(); ++i)
            FPrograms->Add(Rtl::As<IEMRoot>(programs->GetPrograms(i)).get(), true);
        FMaxPossibleSamples = programs->GetMaxPossibleSamples();
        TakeOver(FDetectionFormat.get(), programs->GetDetectionFormat().get());
    }
    FLastQuantificationProgram = -1;
    for (std::int32_t i = 0; i < GetProgramCount(); ++i)
        if (GetProgram(i)->GetCycles() >= 11) FLastQuantificationProgram = i;
    if (run) FTechnician = run->GetTechnician();
    if (Intf<ICalculatorMgrAware> aware = Rtl::Supports<ICalculatorMgrAware>(Intf<IEMExperiment>(exp)))
        TakeOver(FCalculators.get(), aware->GetCalculatorMgr().get());
}

void TRQExp::CopySampleInformation(IEMExperiment* exp, const std::string& sampleText, const std::string&) {
    TEMExperiment* experiment = ExperimentOf(exp);
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    Intf<IBaseAcquisitionStore> store = acquisitions ? acquisitions->GetAcquisitionStore() : nullptr;
    FAcquisitionStore = store ? Rtl::Supports<IBaseAcquisitionStore>(Rtl::As<IIntfPersistent>(store)->Clone(true)) : nullptr;
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Intf<IEMList> samples = experiment->GetSamples();
    Intf<IEMList> master = Rtl::As<IEMList>(FMasterList);
    for (std::int32_t i = 0; samples && i < samples->GetCount(); ++i) {
        Intf<IEMRoot> sample = samples->GetItems(i);
        Intf<IEMRoot> record = model->CreateObject(&TRQSampleData::StaticClass(), Rtl::As<IEMRoot>(FSampleData).get(), "");
        Rtl::As<IRQSampleData>(record)->Initialize(sample.get(), sampleText);
        FSampleData->Add(record.get(), true);
        Intf<IEMRoot> copy = model->CreateObject(sample->GetObjectClass().get(), nullptr, "");
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(copy))
            named->SetName(Rtl::As<IEMNamedObject>(sample)->GetName());
        master->Add(copy.get(), true);
    }
    TakeOver(FSubsetList.get(), experiment->GetSubsets().get());
}

void TRQExp::SetCalculatorMgr(ICalculatorMgr* value) {
    FCalculators = value ? Rtl::As<IEMRoot>(Intf<ICalculatorMgr>(value)) : nullptr;
}

Intf<IExperimentDataSource> TRQExp::ExportExpData(const std::string& runClass) {
    using namespace RelQuantModel;
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Intf<IEMRoot> root = model->CreateObject("ExpData", nullptr, "");
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(root);
    // New experiment data has no subsets or compensations of its own yet: it gets copies of the copy's.
    auto* source = dynamic_cast<TExpDataSource*>(root->GetObject());
    auto copyOf = [](IEMRoot* list) { return Rtl::As<IEMList>(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(list))->Clone(true)); };
    if (data->GetSubsets())
        TakeOver(data->GetSubsets().get(), FSubsetList.get());
    else if (source)
        source->SetSubsets(copyOf(FSubsetList.get()).get());
    if (data->GetColorCompensations())
        TakeOver(data->GetColorCompensations().get(), FColorCompensations.get());
    else if (source)
        source->SetColorCompensations(copyOf(FColorCompensations.get()).get());
    Intf<IBaseRun> run = Rtl::As<IBaseRun>(Schema()->CreateObject(runClass, root.get(), ""));
    Rtl::As<IExperimentDataSourceImpl>(data)->SetRun(run.get());
    Intf<IBaseRunProgramList> programs = ProgramsOf(run.get());
    TakeOver(programs.get(), FPrograms.get());
    if (Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(run))
        TakeOver(acquisitions->GetAcquisitionStore().get(), FAcquisitionStore.get());
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    TakeOver(format.get(), FDetectionFormat.get());
    // One sample information per record, over the detection format the copy kept.
    Intf<IAnlsAndSampleInfo> info = data->GetAnlsAndSampleInfo();
    info->SetDetectionFormat(format ? format.get() : GetDetectionFormat().get());
    info->SetSampleInfoCount(GetSampleDataCount());
    Intf<IEMList> subsets = data->GetSubsets();
    Intf<IMasterListSource> masters = Rtl::Supports<IMasterListSource>(data);
    for (std::int32_t i = 0; subsets && masters && i < subsets->GetCount(); ++i)
        if (Intf<ISampleSubset> subset = Rtl::Supports<ISampleSubset>(subsets->GetItems(i)))
            subset->SetMasterList(masters->GetMasterList().get());
    for (std::int32_t i = 0; i < GetSampleDataCount(); ++i) {
        Intf<ISampleInfo> sample = info->GetSampleInfo(i);
        Intf<IRQSampleData> record = GetSampleData(i);
        for (std::int32_t j = 0; sample && j < record->GetChannelCount(); ++j) {
            const TRQSampleType t = record->GetSampleType(j);
            if (Intf<IProperty> p = sample->PropertyByType("Target Type", j))
                Rtl::As<IRelQuantTargetTypeProperty>(p)->SetTargetType(
                    t >= rtReferenceUnknown && t <= rtReferenceNegative ? dtReference : dtTarget);
            Intf<IProperty> kind = sample->PropertyByType("Quantification Sample Type", j);
            Intf<IProperty> concentration = sample->PropertyByType("Concentration", j);
            if (!kind || !concentration) continue;
            QuantModel::TQuantSampleType type = QuantModel::qsUnknown;
            if (t == rtTargetStandard || t == rtReferenceStandard) {
                type = QuantModel::qsStandard;
                Rtl::As<QuantModel::IBaseQuantConcProperty>(concentration)->SetConcentration(record->GetConcentration(j));
            } else if (t == rtTargetCalibrator || t == rtReferenceCalibrator) {
                type = QuantModel::qsPosCalibrator;
            } else if (t == rtTargetNegative || t == rtReferenceNegative) {
                type = QuantModel::qsNegative;
            }
            Rtl::As<QuantModel::IQuantSampleTypeProperty>(kind)->SetSampleType(type);
        }
    }
    return data;
}

void TRQExp::WriteCompressedObject(IQblStreamWriter* writer, const std::string& key, Rtl::IInterface* obj) {
    Rtl::TMemoryStream xml;
    xml.SetCapacity(1048576);
    uZDXML::ObjectToXMLStream(obj, &xml, true, false, false, 0);
    Rtl::TMemoryStream packed;
    packed.SetCapacity(xml.Size() / 2);
    xml.SetPosition(0);
    impAcquisitionStore::CompressStream(&xml, &packed);
    packed.SetPosition(0);
    writer->WriteStream(&packed, key);
}

void TRQExp::ReadCompressedObject(IQblStreamReader* reader, const std::string& key, IEMRoot* obj, Rtl::TObject* owner,
                                  bool useDefaults) {
    Rtl::TMemoryStream packed;
    reader->ReadStream(&packed, key);
    if (packed.Size() <= 0) {
        obj->Clear(false, true);
        return;
    }
    Rtl::TMemoryStream xml;
    xml.SetCapacity(packed.Size() * 2);
    impAcquisitionStore::DecompressStream(&packed, &xml, MaxInflatedBlockBytes);
    xml.SetPosition(0);
    uZDXML::XMLStreamToObject(&xml, obj, owner, false, false, useDefaults);
}

void TRQExp::ReadBlockOrObject(IQblStreamReader* reader, std::uint16_t version, const std::string& key, IEMRoot* obj,
                               Rtl::TObject* owner) {
    if (version >= 12)
        ReadCompressedObject(reader, key, obj, owner, true);
    else
        reader->ReadObject(Rtl::As<IQblStreamable>(Intf<IEMRoot>(obj)).get(), owner, key);
}

void TRQExp::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteString(FName, "Name");
    writer->WriteString(FOriginalUID, "OriginalUID");
    writer->WriteDateTime(FLastModified, "LastModified");
    writer->WriteInteger(FIndex, "Index");
    writer->WriteInteger(FLastQuantificationProgram, "LastQuantificationProgram");
    writer->WriteInteger(FUseCount, "UseCount");
    WriteCompressedObject(writer, "RQExpSamples", FSampleData.get());
    WriteCompressedObject(writer, "Programs", FPrograms.get());
    WriteCompressedObject(writer, "RQExpDetFormat", FDetectionFormat.get());
    WriteCompressedObject(writer, "RQExpAcqStore", FAcquisitionStore.get());
    WriteCompressedObject(writer, "ColorCompensationList", FColorCompensations.get());
    writer->WriteInteger(FRunDefaultNumerator, "RunDefaultNumerator");
    uZDSystem::WriteISO8601DateTime(writer, "RunEndTime", FExperimentRunEndTime);
    writer->WriteString(FInstrumentID, "InstrumentID");
    writer->WriteString(FChemistryTag, "Chemistry");
    uZDSystem::WriteISO8601DateTime(writer, "InstrumentCalibDate", FInstrumentCalibrationDate);
    writer->WriteString(FLotNo, "LotNo");
    writer->WriteString(FTechnician, "Technician");
    writer->WriteInteger(FDefaultCCIndex, "DefaultCCIndex");
    writer->WriteObject(Rtl::As<IQblStreamable>(FCalculators).get(), owner, "RQExpCalcMgr");
    writer->WriteInteger(FMaxPossibleSamples, "MaxPosSamples");
    if (Intf<IQblStreamable> selector = FSelectorInfo ? Rtl::Supports<IQblStreamable>(FSelectorInfo) : nullptr)
        writer->WriteObject(selector.get(), owner, "SelectorInfo");
    WriteCompressedObject(writer, "MasterList", FMasterList.get());
    const bool wasTemplate = writer->OptionsAreSet(0x10);
    writer->IncludeOptions(0x10);
    writer->WriteObject(Rtl::As<IQblStreamable>(FSubsetList).get(), this, "Subsets");
    if (!wasTemplate) writer->ExcludeOptions(0x10);
}

void TRQExp::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    if (version == 1)
        throw AnalysisModel::EBaseAnalysis("Cannot load version one " + std::string(ClassName()) + "'s", 7187,
                                           NelkoES_Warning);
    FName = reader->ReadString("Name", FName);
    FOriginalUID = reader->ReadString("OriginalUID", FOriginalUID);
    FLastModified = reader->ReadDateTime("LastModified", FLastModified);
    FIndex = reader->ReadInteger("Index", FIndex);
    FLastQuantificationProgram = reader->ReadInteger("LastQuantificationProgram", FLastQuantificationProgram);
    FUseCount = reader->ReadInteger("UseCount", FUseCount);
    FRefreshSamples = version == 2;
    ReadBlockOrObject(reader, version, "RQExpSamples", FSampleData.get(), owner);
    ReadBlockOrObject(reader, version, "Programs", FPrograms.get(), owner);
    if (version <= 3)
        throw AnalysisModel::EBaseAnalysis(NelkoFmt, "Cannot load version %d of \"%s\".",
                                           {static_cast<int>(version), std::string(ClassName())}, 7188,
                                           NelkoES_Warning);
    if (version >= 11) {
        Rtl::TMemoryStream packed;
        reader->ReadStream(&packed, "RQExpAcqStore");
        if (packed.Size() > 0) {
            Rtl::TMemoryStream xml;
            xml.SetCapacity(packed.Size() * 2);
            impAcquisitionStore::DecompressStream(&packed, &xml, MaxInflatedBlockBytes);
            xml.SetPosition(0);
            FAcquisitionStore = Rtl::Supports<IBaseAcquisitionStore>(
                uZDXML::XMLStreamToObject(&xml, FAcquisitionStore.get(), owner, false, false, false));
        } else if (FAcquisitionStore) {
            Rtl::As<IEMRoot>(FAcquisitionStore)->Clear(false, true);
        }
        ReadBlockOrObject(reader, version, "RQExpDetFormat", FDetectionFormat.get(), owner);
    }
    ReadBlockOrObject(reader, version, "ColorCompensationList", FColorCompensations.get(), owner);
    if (version >= 11) FRunDefaultNumerator = reader->ReadInteger("RunDefaultNumerator", FRunDefaultNumerator);
    if (!uZDSystem::ReadISODateTime(reader, FExperimentRunEndTime, "RunEndTime"))
        FExperimentRunEndTime = reader->ReadDouble("RunEndTime", FExperimentRunEndTime);
    if (version >= 7) {
        FInstrumentID = reader->ReadString("InstrumentID", FInstrumentID);
        FChemistryTag = reader->ReadString("Chemistry", FChemistryTag);
        uZDSystem::ReadISODateTime(reader, FInstrumentCalibrationDate, "InstrumentCalibDate");
    }
    FLotNo = reader->ReadString("LotNo", FLotNo);
    FTechnician = reader->ReadString("Technician", FTechnician);
    FDefaultCCIndex = reader->ReadInteger("DefaultCCIndex", FDefaultCCIndex);
    reader->ReadObject(Rtl::As<IQblStreamable>(FCalculators).get(), owner, "RQExpCalcMgr");
    FMaxPossibleSamples = reader->ReadInteger("MaxPosSamples", FMaxPossibleSamples);
    FSelectorInfo = Intf<Rtl::IInterface>(reader->ReadObject(owner, "SelectorInfo", nullptr).get());
    if (version >= 12)
        ReadCompressedObject(reader, "MasterList", FMasterList.get(), this, true);
    else
        reader->ReadObject(Rtl::As<IQblStreamable>(FMasterList).get(), this, "MasterList");
    const bool wasTemplate = reader->OptionsAreSet(0x10);
    reader->IncludeOptions(0x10);
    reader->ReadObject(Rtl::As<IQblStreamable>(FSubsetList).get(), this, "Subsets");
    if (!wasTemplate) reader->ExcludeOptions(0x10);
}

void TRQExp::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    Intf<IColorCompensationList> ccs = GetColorCompensations();
    for (std::int32_t i = 0; i < Rtl::As<IEMList>(ccs)->GetCount(); ++i) {
        Intf<IColorCompensation> cc = ccs->GetColorCompensation(i);
        if (!cc) continue;
        cc->SetUncompensated(FAcquisitionStore.get());
        cc->SetDetectionFormat(GetDetectionFormat().get());
    }
    if (version < 6 || (GetSampleDataCount() > 0 && GetSampleData(0)->GetPosition() < 1))
        for (std::int32_t i = 0; i < GetSampleDataCount(); ++i) GetSampleData(i)->SetPosition(i);
    if (auto* experiment = dynamic_cast<TEMExperiment*>(owner)) {
        Intf<IBaseRun> run = experiment->GetRun();
        if (version < 7 && run) {
            FInstrumentID = run->GetInstrumentId();
            FInstrumentCalibrationDate = run->GetInstrumentCalibrationDate();
        }
        if (version < 8 && FOriginalUID == experiment->GetUID()) CopyCCs(experiment);
    }
    Intf<ISampleSubsetList> subsets = GetSubsetList();
    Intf<ISampleList> master = Rtl::Supports<ISampleList>(FMasterList);
    for (std::int32_t i = 0; i < Rtl::As<IEMList>(subsets)->GetCount(); ++i)
        if (Intf<ISampleSubset> subset = Rtl::Supports<ISampleSubset>(Rtl::As<IEMList>(subsets)->GetItems(i)))
            subset->SetMasterList(master.get());
}

namespace impZDRelQuantAnalysis {

std::string GetRQExpProgramName(IRQExp* exp, std::int32_t index) {
    if (!exp) return {};
    if (index < 0 || index >= exp->GetProgramCount()) return "Invalid program number";
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(exp->GetProgram(index));
    return named ? named->GetName() : std::string();
}

} // namespace impZDRelQuantAnalysis

namespace {
const Rtl::TClassRegistrar RegisterSampleData(TRQSampleData::StaticClass());
const Rtl::TClassRegistrar RegisterSample(TRQSample::StaticClass());
const Rtl::TClassRegistrar RegisterSampleList(TRQSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterStandard(TRQStandard::StaticClass());
const Rtl::TClassRegistrar RegisterPairingList(TRQPairingList::StaticClass());
const Rtl::TClassRegistrar RegisterExp(TRQExp::StaticClass());
const TModelClassIdsRegistrar SampleDataClassIds({
    {"RelQuantExperiment", "RelQuantExperiment", "Other", &TRQExp::StaticClass()},
    {"RelQuantSampleData", "RelQuantSampleData", "Other", &TRQSampleData::StaticClass()},
});
} // namespace

} // namespace RelQuantTransfer
