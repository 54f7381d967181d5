/*
 * Implements the older relative-quantification model: sample records and samples, the two-sided
 * groups with their standards and pairings, the experiment copies, and the analysis that holds
 * them. Calculation runs downwards, from the analysis to its groups and on to the pairings;
 * changes run upwards by property name, so an invalidated side invalidates its group on
 * "CalcState" and the group in turn the analysis. Loading reads the experiment copies before the
 * groups, because group data look their copy up while they load. New analyses are refused by
 * Initialize, and many operations throw until a derived class overrides them.
 */
#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"

#include "analysis/quantification/quant/impCycling.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "model/impCompressable.h"
#include "model/intDUDuvModelSvc.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impExternalData.h"
#include "model/samples/impZDColorComp.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Streams.h"
#include "model/samples/intCalculator.h"
#include "model/intRunFacts.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/SysUtils.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/MainLoop.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>

namespace RelQuantTransfer {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// Shared ending of the range checks during loading; the lower bound in the text is 0, and callers
// pass the upper one. A stored sample type 12 gives "the stored sample type 12 is outside 0 to 8".
void impZDRelQuantAnalysis::BadStoredValue(const std::string& className, const std::string& what, std::int64_t value,
                                           std::int64_t high) {
    throw ERelQuantException(className + ": the stored " + what + " " + std::to_string(value) + " is outside 0 to " +
                                 std::to_string(high) + ".",
                             7000, NelkoES_Warning);
}

namespace {

using impZDRelQuantAnalysis::BadStoredValue;

// Takes a wide integer so that the range is tested before the cast; casting first could turn a
// damaged number into a valid looking type.
TRQSampleType StoredSampleType(const std::string& className, std::int64_t ordinal) {
    if (ordinal < 0 || ordinal > RelQuantModel::rtInvalid) BadStoredValue(className, "sample type", ordinal, 8);
    return static_cast<TRQSampleType>(ordinal);
}

// Must run before a count sizes a vector: a negative count converted to size_t would ask for an
// enormous allocation.
std::int32_t StoredChannelCount(const std::string& className, std::int32_t count) {
    if (count < 0 || count > MaxSampleDataChannels)
        BadStoredValue(className, "channel count", count, MaxSampleDataChannels);
    return count;
}

// Bounds-checked read with a zero-based index. Callers can ask for a channel the record does not
// have and get the given fallback instead of an exception.
template <class T>
T At(const std::vector<T>& values, std::int32_t index, T outside) {
    return index >= 0 && index < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(index)]
                                                                           : outside;
}

// The sorted list passes the address of its storage slot and not the item. Copying the pointer out
// with memcpy makes no assumption about the slot's declared type.
Intf<IRQSample> SampleInSlot(const void* slot) {
    Rtl::IInterface* item = nullptr;
    std::memcpy(&item, slot, sizeof item);
    return item ? Rtl::Supports<IRQSample>(item) : nullptr;
}

} // namespace

// ---- TRQSampleData

void TRQSampleData::Constructed() {
    // The list made here is the target for the acquisitions that streams before version 3 carried
    // in the sample data; later versions leave it empty.
    TEMNamedObject::Constructed();
    FOldAcquisitions = Rtl::As<IEMList>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEMAcquisitionList::StaticClass(), AsEMRoot(), ""));
}

// The getters count channels from 0 while the setters count from 1: SetConcentration(1, v) writes
// the value that GetConcentration(0) reads.
double TRQSampleData::GetConcentration(std::int32_t index) { return At(FConcentration, index, 0.0); }
std::int32_t TRQSampleData::GetCPRangeHigh(std::int32_t index) { return At(FCPRangeHigh, index, 0); }
std::int32_t TRQSampleData::GetCPRangeLow(std::int32_t index) { return At(FCPRangeLow, index, 0); }
// A channel out of range answers rtInvalid, which belongs to neither gene side's list of types.
TRQSampleType TRQSampleData::GetSampleType(std::int32_t index) {
    return At(FSampleType, index, RelQuantModel::rtInvalid);
}

// Rejects the call: filling a record from a sample is left to derived classes.
void TRQSampleData::Initialize(Rtl::IInterface*, const std::string&) {
    Rtl::Assert(false, "Cannot call " + std::string(ClassName()) + ".Initialize", __FILE__);
}

// Keeps the first code and counts the rest. Codes 0, 7 and 3 in turn leave 7 as the first error
// and a count of 2, because 0 means no error.
void TRQSampleData::AddRunError(std::uint8_t code) {
    if (code == 0) return;
    if (FRunErrorCount == 0) FFirstRunError = code;
    ++FRunErrorCount;
}

// Channel 1 is the first slot, and a channel outside the arrays is ignored. An unchanged value
// returns early, so listeners are not told about a change that did not happen.
void TRQSampleData::SetConcentration(std::int32_t channel, double value) {
    if (channel < 1 || channel > static_cast<std::int32_t>(FConcentration.size())) return;
    double& slot = FConcentration[static_cast<std::size_t>(channel - 1)];
    if (slot == value) return;
    slot = value;
    Modified(AsEMRoot(), "Concentration", mtUpdate);
}

// Same channel rule as the concentration, but the new range is stored without an announcement.
void TRQSampleData::SetCpRangeHigh(std::int32_t channel, std::int32_t value) {
    if (channel >= 1 && channel <= static_cast<std::int32_t>(FCPRangeHigh.size()))
        FCPRangeHigh[static_cast<std::size_t>(channel - 1)] = value;
}

void TRQSampleData::SetCpRangeLow(std::int32_t channel, std::int32_t value) {
    if (channel >= 1 && channel <= static_cast<std::int32_t>(FCPRangeLow.size()))
        FCPRangeLow[static_cast<std::size_t>(channel - 1)] = value;
}

// The announcement follows the write, so a listener that reads the type back sees the new one.
void TRQSampleData::SetSampleType(std::int32_t channel, TRQSampleType value) {
    if (channel < 1 || channel > static_cast<std::int32_t>(FSampleType.size())) return;
    TRQSampleType& slot = FSampleType[static_cast<std::size_t>(channel - 1)];
    if (slot == value) return;
    slot = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
}

// The count is checked before anything is resized. Existing channels keep their values: going from
// 2 to 4 leaves the first two alone and gives the new ones an unknown target type and zeros.
void TRQSampleData::SetChannelCount(std::int32_t value) {
    FChannelCount = StoredChannelCount(std::string(ClassName()), value);
    const auto n = static_cast<std::size_t>(value);
    FSampleType.resize(n, RelQuantModel::rtTargetUnknown);
    FConcentration.resize(n, 0.0);
    FCPRangeHigh.resize(n, 0);
    FCPRangeLow.resize(n, 0);
}

// Reads five stream layouts. Versions below 3 carry acquisitions, versions below 4 one
// concentration and range per sample, version 1 a single sample type, and versions above 4 a list
// of missing acquisitions.
void TRQSampleData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    const std::string className(ClassName());
    if (version < 3) {
        // The start and end calls stay paired outside the count test, so an empty list is closed
        // as well.
        const std::int32_t n = reader->ReadStartList("RQSampleDataAcquisitions_Columns");
        if (n > 0) {
            TStringArray names, texts;
            for (std::int32_t i = 0; i < n; ++i) {
                std::string name, text;
                reader->ReadListItem(name, text);
                names.push_back(name);
                texts.push_back(text);
            }
            // The names and texts form a compressed table that the list expands, calling the
            // factory for the acquisitions it needs; these are created as children of the list.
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
        // Emptied explicitly, so an object that is loaded again does not keep acquisitions from
        // before.
        FOldAcquisitions->Clear(false, true);
    }
    // The current value is passed as the default, so a missing key leaves the field alone; the
    // other reads here follow the same pattern.
    FReplicateOf = reader->ReadInteger("RQSampleDataReplicateOf", FReplicateOf);
    // Checked first because the count sizes the arrays below.
    FChannelCount = StoredChannelCount(className, reader->ReadInteger("RQSampleDataChannelCount", FChannelCount));
    const auto channels = static_cast<std::size_t>(FChannelCount);
    if (version < 4) {
        const double concentration = reader->ReadDouble("RQSampleDataConcentration", 0.0);
        const std::int32_t high = reader->ReadInteger("RQSampleDataCpRangeHigh", 0);
        const std::int32_t low = reader->ReadInteger("RQSampleDataRangeLow", 0);
        // The older single value is spread over the channels: with 4 channels a concentration of
        // 10 becomes 10, 10, 10, 10.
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
    // Version 1 stored one byte for the whole sample; a missing byte reads as 0, the first sample
    // type, and the type is given to each channel.
    if (version == 1) {
        std::uint8_t type = 0;
        const std::uint8_t none = 0;
        reader->Read(&type, 1, "RQSampleDataSampleType", &none);
        FSampleType.assign(channels, StoredSampleType(className, type));
    } else {
        const std::int32_t count = reader->ReadStartList("RQSampleDataSampleType");
        // A negative count leaves the current types in place; a count of 0 replaces them with an
        // empty list.
        if (count >= 0) {
            // Filled in a local vector and moved over at the end, so a damaged item throws before
            // FSampleType has changed.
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
            // Collected aside as well, so text that cannot be converted to a number leaves the old
            // list intact.
            std::vector<std::int32_t> missing;
            for (std::int32_t i = 0; i < count; ++i) missing.push_back(Rtl::StrToInt(reader->ReadListItem()));
            FMissingAcquisitionCount = std::move(missing);
        }
        reader->ReadEndList();
    } else {
        // Earlier layouts have no such list, and values from a previous load must not survive.
        FMissingAcquisitionCount.clear();
    }
    FPosAsStr = reader->ReadString("PosAsStr", FPosAsStr);
    FMatchingValue = reader->ReadString("Match", FMatchingValue);
}

// Writes the layout with one value per channel. The order differs from the loader's, which asks
// for values by name, so the key texts have to stay the same in both methods.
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
    // A sample with an error cannot be included: the request is ignored without a message.
    // Excluding works with or without an error. "Included" is the name that group data and groups
    // listen for to drop their results.
    if (value == FIsIncluded) return;
    if (value && GetHasError()) return;
    FIsIncluded = value;
    Modified(AsEMRoot(), "Included", mtUpdate);
}

// Takes a fresh sample's identity from its record. Fields are written directly and Invalidate is
// told not to announce, so filling a new sample raises no change events from here.
void TRQSample::Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types) {
    TEMNamedObject::SetName(sampleData->GetName());
    FPosition = sampleData->GetPosition();
    FReplicateOf = sampleData->GetReplicateOf();
    // Position and replicate base have both just changed; without this call a sample list would go
    // on using a position index built from the old ones.
    LayoutChanged();
    FPosAsStr = sampleData->GetPosAsStr();
    FMatchingValue = sampleData->GetMatchingValue();
    // A sample starts out included unless it already carries an error.
    FIsIncluded = !GetHasError();
    FSampleType = types;
    Invalidate(false);
}

// This class holds no results to clear, so what is left is the announcement; derived samples with
// values can extend it.
void TRQSample::Invalidate(bool announce) {
    if (announce) Modified(AsEMRoot(), "CalcState", mtUpdate);
}

// Names follow the ordinals 0 to 7, and the invalid type has none. A single member is returned
// bare; several are returned with a newline after each, so two calibrator types give two ended
// lines. An empty set gives an empty text.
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

// The layout counter moves before the announcement, so a listener that asks for replicate groups
// right away gets a rebuilt index.
void TRQSample::SetReplicateOf(std::int32_t value) {
    if (value == FReplicateOf) return;
    FReplicateOf = value;
    LayoutChanged();
    Modified(AsEMRoot(), "RQSampleReplicateOf", mtUpdate);
}

void TRQSample::SetSampleType(const TRQSampleTypeSet& value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "RQSampleType", mtUpdate);
}

// Negating the position reverses the order: positions 1, 2 and 3 become -1, -2 and -3 for
// ssoColRow.
std::int32_t TRQSample::Order(TSampleListSortOrder sortOrder) {
    return sortOrder == ssoColRow ? -FPosition : FPosition;
}

// Accepts two kinds of source. Calculator output passes on only its error, after a check that it
// belongs to this sample; another source goes through the ordinary assignment.
void TRQSample::Assign(Rtl::TPersistent* source) {
    Intf<IBaseOutputData> output = source ? source->GetInterface<IBaseOutputData>() : nullptr;
    if (!output) {
        TEMNamedObject::Assign(source);
        return;
    }
    // Results are handed over by index elsewhere, so a position that differs means the output and
    // the sample list are out of step.
    if (output->GetPosition() != FPosition)
        throw AnalysisModel::EBaseAnalysis(NelkoFmt, "%s.Assign with a position of \"%d\" was passed a "
                                           "IBaseOutputData with position of \"%d\".",
                                           {std::string(ClassName()), FPosition, output->GetPosition()}, 7192,
                                           NelkoES_Warning);
    // An empty error keeps an earlier message instead of erasing it.
    const std::string error = output->GetError();
    if (!error.empty()) FErrorMsg = error;
    // Written directly and not through SetIsIncluded: that would announce "Included", on which the
    // group data throw their calculation away.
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
    // The two fields above were read straight into place, so lists have to be told that positions
    // may have moved.
    LayoutChanged();
    FIsIncluded = reader->ReadBoolean("RQSampleIncluded", FIsIncluded);
    // The type set travels as a 16-bit mask, one bit per ordinal. The highest accepted mask is
    // 511, the nine low bits; 512 would be a tenth type and is refused below.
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

// The set is written as two raw bytes, which is the size the loader reads back.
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
    // The comparer has to be in place before sorting is switched on, as the sorted list needs it
    // to place its items.
    TEMList::Constructed();
    if (Intf<ISortable> sortable = Rtl::Supports<ISortable>(AsEMRoot()))
        sortable->SetOnCompare(TCompareEvent::Bind<&TRQSampleList::HandleCompareSamples>(this));
    SetSorted(true);
    // Items compare by position alone, so two samples at the same position are duplicates even if
    // their names differ.
    SetDuplicates(Rtl::dupError);
}

// Orders by ascending position: 3 against 7 gives -4, so 3 comes first. A slot that holds no
// sample compares as equal.
std::int32_t TRQSampleList::HandleCompareSamples(const void* a, const void* b) {
    Intf<IRQSample> x = SampleInSlot(a), y = SampleInSlot(b);
    if (!x || !y) return 0;
    return x->GetPosition() - y->GetPosition();
}

Intf<IRQSample> TRQSampleList::GetSample(std::int32_t index) { return Rtl::Supports<IRQSample>(GetItems(index)); }

// Counts calibrators by base position, so replicates count once: calibrators with the bases 1, 1
// and 3 give 2.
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

// Makes an empty list of the same kind as this one, by schema class where there is one. It does
// not own its items, because the samples put into it still belong to the list they come from.
Intf<IRQSampleList> TRQSampleList::NewSharingList() {
    Intf<IEMRoot> root = GetObjectClass() ? intDUDuvModelSvc::ExpModel()->CreateObject(GetObjectClass().get(), nullptr, "")
                                          : intDUDuvModelSvc::ExpModel()->CreateObject(&ClassType(), nullptr, "");
    Intf<IEMList> list = Rtl::As<IEMList>(root);
    list->SetOwnsItems(false);
    return Rtl::As<IRQSampleList>(root);
}

// Caches the samples as plain pointers so that searches need no interface query per item. The
// cache is valid while the stored items are the same ones in the same order, which the first line
// tests.
const std::vector<TRQSample*>& TRQSampleList::Members() {
    if (FItems->StoredFromAre(0, FMemberIds)) return FMembers;
    const std::int32_t n = GetCount();
    FMemberIds.resize(static_cast<std::size_t>(n));
    FMembers.resize(static_cast<std::size_t>(n));
    // Assumed true and withdrawn by the first item that is not a TRQSample; such an item is kept
    // as a null entry so that the indexes still match the list.
    FMembersIndexable = true;
    for (std::int32_t i = 0; i < n; ++i) {
        FMemberIds[static_cast<std::size_t>(i)] = FItems->StoredAt(i);
        Intf<IEMRoot> item = GetItems(i);
        FMembers[static_cast<std::size_t>(i)] = item ? dynamic_cast<TRQSample*>(item->GetObject()) : nullptr;
        if (!FMembers[static_cast<std::size_t>(i)]) FMembersIndexable = false;
    }
    // The position index refers to places in FMembers, so it is out of date as soon as those are
    // rebuilt.
    FIndexBuilt = false;
    ++FMembersBuilt;
    return FMembers;
}

// Expects a preceding call of Members, whose vectors it reads. Null means that no index is
// possible and the caller has to search; an empty vector means that no sample belongs to the
// position.
const std::vector<std::int32_t>* TRQSampleList::IndexedMembersOf(std::int32_t position) {
    static const std::vector<std::int32_t> none;
    if (!FMembersIndexable) return nullptr;
    // Rebuilt after a change of the members or of any sample's position or base; the layout
    // counter is shared by the samples, so changes in other lists count too.
    if (!FIndexBuilt || FIndexedLayout != TRQSample::LayoutChanges()) {
        FIndex.clear();
        for (std::size_t i = 0; i < FMembers.size(); ++i) {
            IRQSample* sample = FMembers[i];
            // Replicate bases count from 1 and positions from 0. A sample at position 5 with base
            // 3 is entered under 5 and under 2; one at position 2 with base 3 is its own base and
            // is entered once.
            const std::int32_t own = sample->GetPosition(), base = sample->GetReplicateOf() - 1;
            FIndex[own].push_back(static_cast<std::int32_t>(i));
            if (base != own) FIndex[base].push_back(static_cast<std::int32_t>(i));
        }
        FIndexBuilt = true;
        FIndexedLayout = TRQSample::LayoutChanges();
    }
    const auto found = FIndex.find(position);
    return found == FIndex.end() ? &none : &found->second;
}

// The caller's reference is replaced by a new list that shares the samples; adding them quietly
// avoids change events for a mere query.
void TRQSampleList::GetReplicateGroup(std::int32_t position, bool onlyIncluded, Intf<IRQSampleList>& list) {
    list = NewSharingList();
    IRQSampleList* group = list.get();
    ForEachOfReplicateGroup(position, onlyIncluded, [group](IRQSample* sample) {
        group->AddSample(sample, false);
        return true;
    });
}

// Groups positions by base: samples at 0 and 1 with the base position 0 end up in one list under
// the key "0". Keys already in the caller's list are extended.
void TRQSampleList::GetReplicateInfo(Rtl::TStrings* info) {
    auto* interfaces = dynamic_cast<TQblIntfStringlist*>(info);
    // The positions are stored as interface objects beside the strings, which an ordinary string
    // list cannot hold.
    Rtl::Assert(interfaces != nullptr, "GetReplicateInfo needs an interface string list", __FILE__);
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample) continue;
        const std::string key = std::to_string(sample->GetBasePosition());
        Intf<IIntegerList> positions = Rtl::Supports<IIntegerList>(interfaces->InterfaceByString(key));
        if (!positions) {
            // The first sample of a base creates the list that its replicates then share.
            positions = Intf<IIntegerList>(Rtl::New<TIntegerList>());
            interfaces->AddInterface(key, positions.get());
        }
        positions->AddInteger(sample->GetPosition());
    }
}

// The list is replaced even when nothing matches; the result tells whether it holds a sample.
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

// Compares whole type sets and does not test membership: accepted are the target standard (4), the
// reference standard (64) and both together (68). A set that mixes a standard with another type
// does not count.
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

// Searches from the end. An entry that the pointer cache holds as null is fetched through its
// interface, and other keeps that reference alive for the comparison.
std::int32_t TRQSampleList::IndexOfPosition(std::int32_t position) {
    const std::vector<TRQSample*>& members = Members();
    for (std::int32_t i = static_cast<std::int32_t>(members.size()) - 1; i >= 0; --i) {
        IRQSample* sample = members[static_cast<std::size_t>(i)];
        Intf<IRQSample> other;
        if (!sample) {
            other = GetSample(i);
            sample = other.get();
        }
        if (sample && sample->GetPosition() == position) return i;
    }
    return -1;
}

// Handles names only; false for other properties lets the group data try its own handling next.
bool TRQSampleList::UpdateSampleInformation(IRQSampleData* sampleData, const Rtl::Variant& position,
                                            const Rtl::Variant&, TRQSampleProperty property) {
    if (property != spName) return false;
    const std::int32_t p = position.AsInteger();
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (!sample || sample->GetPosition() != p) continue;
        Intf<IRQSampleImpl> impl = Rtl::Supports<IRQSampleImpl>(sample);
        // The sample at the position was found but cannot be renamed, and the search ends there.
        if (!impl) return false;
        impl->SetName(sampleData->GetName());
        return true;
    }
    return false;
}

// Sets the same type set on the whole list; items without the writing interface are passed over.
void TRQSampleList::UpdateSampleTypes(const TRQSampleTypeSet& types) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IRQSampleImpl> impl = Rtl::Supports<IRQSampleImpl>(GetItems(i))) impl->SetSampleType(types);
}

// ---- TRQStandard

TRQCurveType TRQStandard::GetCurveType() {
    // An efficiency standard works without a curve, so it answers rctNone just as rstNone does.
    switch (FStandardType) {
    case rstCurve: return rctQuant;
    case rstCOF: return rctCof;
    default: return rctNone;
    }
}

bool TRQStandard::GetIsExternalCurve() {
    // Knowledge about the curve belongs to derived classes; GetIsExternalCurve, DoIsCurveValid and
    // SetInternal all assert in this class.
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

// An efficiency or COF standard counts as valid by its type alone; only a curve has to be
// examined, and rstNone is invalid.
bool TRQStandard::GetIsValid() {
    switch (FStandardType) {
    case rstEfficiency: return true;
    case rstCurve: return IsCurveValid();
    case rstCOF: return true;
    default: return false;
    }
}

// The type test comes first, which keeps DoIsCurveValid from being called on a standard that has
// no curve.
bool TRQStandard::IsCurveValid() { return FStandardType == rstCurve && DoIsCurveValid(); }

// The maximum cycle matters to a COF standard only; for other types the call does nothing.
void TRQStandard::SetMaxCycle(std::int32_t maxCycle) {
    if (FStandardType == rstCOF) DoSetMaxCycle(maxCycle);
}

// The first hook still sees the old type, the second one the new. Only the change to efficiency is
// announced here; a newly imported curve is announced by AfterImportStdCurve.
void TRQStandard::SetStandardType(TRQStandardType value) {
    if (value == FStandardType) return;
    BeforeSetStandardType();
    FStandardType = value;
    if (value == rstEfficiency) Modified(AsEMRoot(), "RQStandardType", mtUpdate);
    AfterSetStandardType();
}

// Dropping to rstNone makes the later step to rstCurve a real change, so the hooks run even when
// the standard already held a curve.
void TRQStandard::BeforeImportStdCurve() { SetStandardType(rstNone); }

void TRQStandard::AfterImportStdCurve() {
    SetStandardType(rstCurve);
    // Group data listen for this name and invalidate their calculation.
    Modified(AsEMRoot(), "RQGroupDataStandard", mtUpdate);
}

// Falls back to an efficiency standard, which stays valid without a curve.
void TRQStandard::ResetCurveAfterChange() {
    SetStandardType(rstEfficiency);
    Modified(AsEMRoot(), "CurveInvalidated", mtUpdate);
}

void TRQStandard::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    // The type is copied without the hooks of SetStandardType, since assigning takes over a
    // finished state.
    if (auto* standard = dynamic_cast<TRQStandard*>(source)) FStandardType = standard->FStandardType;
}

void TRQStandard::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // Read into a byte and checked before the cast; rstNone is the last valid ordinal. The hooks
    // are bypassed, as loading restores a state and does not change one.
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
    // Pairings may outlive the list through other references and would then keep a link to a group
    // that is going away. A list that only shares its pairings leaves the link, and it has to be
    // cut before the base class empties the list.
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
    // With a count of 1 and an existing "Pairing 2", the first pass raises the count to 2 and the
    // candidate to "Pairing 3"; the next pass finds no clash and ends the loop.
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
    // Counts the name just given, so the next one starts behind it even if this pairing is deleted
    // again.
    ++FResultSetCount;
    return candidate;
}

// A cleared list starts numbering from 1 again.
void TRQPairingList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    FResultSetCount = 0;
}

void TRQPairingList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::LoadFromStream(reader, owner, version);
    // Stored with the list, so that names continue after loading where they stopped.
    FResultSetCount = reader->ReadInteger("RQGroupResultSetCount", FResultSetCount);
}

void TRQPairingList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMList::SaveToStream(writer, owner);
    writer->WriteInteger(FResultSetCount, "RQGroupResultSetCount");
}

// ---- TRQExp

void TRQExp::Constructed() {
    // The parts are made here because loading and copying fill these very objects. The acquisition
    // store is the exception: it stays null until it is copied or read.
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

namespace {
// The copy's lists own their items: the experiment's own objects would leave their owner for the copy's list.
Intf<IEMRoot> CloneOf(IEMRoot* item) { return Rtl::As<IEMRoot>(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(item))->Clone(true)); }
} // namespace

// Adds clones of the compensations whose ids are not yet held, so the method can run again on a
// filled copy, as AfterLoad does for older streams.
void TRQExp::CopyCCs(TEMExperiment* experiment) {
    Intf<IColorCompensationList> held = GetColorCompensations();
    Intf<IEMList> source = experiment->GetColorCompensations();
    for (std::int32_t i = 0; source && i < source->GetCount(); ++i) {
        Intf<IColorCompensation> cc = Rtl::Supports<IColorCompensation>(source->GetItems(i));
        if (cc && held->IndexOfId(cc->GetId()) < 0) Rtl::As<IEMList>(held)->Add(CloneOf(source->GetItems(i).get()).get(), true);
    }
    // The run's compensation is active while the run has one.
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IColorCompensation> active = run ? run->GetColorCompObj() : nullptr;
    // An index into the copy's own list, found by id because the held object is a clone. It is -1
    // when the run has no compensation or its id is not in the list.
    FDefaultCCIndex = active ? held->IndexOfId(active->GetId()) : -1;
}

namespace {
// A null argument ends here too, since its cast gives null as well.
TEMExperiment* ExperimentOf(IEMExperiment* exp) {
    auto* experiment = dynamic_cast<TEMExperiment*>(exp);
    if (!experiment) throw Rtl::EAssertionFailed("An experiment copy is made from an experiment");
    return experiment;
}

// Null at the first missing link from the run over its protocol to the programs, so callers need a
// single test.
Intf<IBaseRunProgramList> ProgramsOf(IBaseRun* run) {
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

// Copies content into the existing target and does not replace the object, so references to the
// target stay good. If either side is missing nothing happens.
void TakeOver(Rtl::IInterface* target, Rtl::IInterface* source) {
    if (!target || !source) return;
    Rtl::As<IIntfPersistent>(Intf<Rtl::IInterface>(target))->AssignIntf(Rtl::As<IIntfPersistent>(Intf<Rtl::IInterface>(source)).get());
}
} // namespace

// Builds the copy from an experiment. The UID and modification time come from the caller and are
// the pair by which the copy is found again later, so both must be stored as they were given.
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
    // The channel the run's format proposes as numerator; 0 where there is no format.
    FRunDefaultNumerator = format ? format->GetDefaultChannelIndex() : 0;
    // Without a run the instrument details stay as they are.
    if (run) {
        FInstrumentID = run->GetInstrumentId();
        FInstrumentCalibrationDate = run->GetInstrumentCalibrationDate();
        FExperimentRunEndTime = run->GetEndTime();
    }
}

// Copies samples first, then programs, detection format and calculators. The lists are added to
// and not emptied beforehand.
void TRQExp::CopyRunInformation(IEMExperiment* exp, const std::string& sampleText, const std::string& extraText) {
    TEMExperiment* experiment = ExperimentOf(exp);
    CopySampleInformation(exp, sampleText, extraText);
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IBaseRunProgramList> programs = ProgramsOf(run.get());
    if (programs) {
        for (std::int32_t i = 0; i < programs->GetCount(); ++i)
            FPrograms->Add(CloneOf(Rtl::As<IEMRoot>(programs->GetPrograms(i)).get()).get(), true);
        FMaxPossibleSamples = programs->GetMaxPossibleSamples();
        TakeOver(FDetectionFormat.get(), programs->GetDetectionFormat().get());
    }
    // The last program with at least 11 cycles wins: cycle counts of 45, 1 and 11 give index 2. If
    // none qualifies the value stays -1, and CanImport then refuses the copy.
    FLastQuantificationProgram = -1;
    for (std::int32_t i = 0; i < GetProgramCount(); ++i)
        if (GetProgram(i)->GetCycles() >= 11) FLastQuantificationProgram = i;
    if (run) FTechnician = run->GetTechnician();
    if (Intf<ICalculatorMgrAware> aware = Rtl::Supports<ICalculatorMgrAware>(Intf<IEMExperiment>(exp)))
        TakeOver(FCalculators.get(), aware->GetCalculatorMgr().get());
}

// Makes one record and one named object per experiment sample, so the record list and the master
// list grow in step and share their indexes.
void TRQExp::CopySampleInformation(IEMExperiment* exp, const std::string& sampleText, const std::string&) {
    TEMExperiment* experiment = ExperimentOf(exp);
    Intf<IBaseRun> run = experiment->GetRun();
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    Intf<IBaseAcquisitionStore> store = acquisitions ? acquisitions->GetAcquisitionStore() : nullptr;
    // A clone, so that later changes of the run's acquisitions do not reach this copy; null when
    // the run has no store.
    FAcquisitionStore = store ? Rtl::Supports<IBaseAcquisitionStore>(Rtl::As<IIntfPersistent>(store)->Clone(true)) : nullptr;
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Intf<IEMList> samples = experiment->GetSamples();
    Intf<IEMList> master = Rtl::As<IEMList>(FMasterList);
    for (std::int32_t i = 0; samples && i < samples->GetCount(); ++i) {
        Intf<IEMRoot> sample = samples->GetItems(i);
        Intf<IEMRoot> record = model->CreateObject(&TRQSampleData::StaticClass(), Rtl::As<IEMRoot>(FSampleData).get(), "");
        Rtl::As<IRQSampleData>(record)->Initialize(sample.get(), sampleText);
        FSampleData->Add(record.get(), true);
        // The master list gets an object of the sample's own class with just the name set; the
        // other values live in the record.
        Intf<IEMRoot> copy = model->CreateObject(sample->GetObjectClass().get(), nullptr, "");
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(copy))
            named->SetName(Rtl::As<IEMNamedObject>(sample)->GetName());
        master->Add(copy.get(), true);
    }
    TakeOver(FSubsetList.get(), experiment->GetSubsets().get());
}

// Replaces the object and does not copy into it, so from here on the given manager is the one in
// use; null removes it.
void TRQExp::SetCalculatorMgr(ICalculatorMgr* value) {
    FCalculators = value ? Rtl::As<IEMRoot>(Intf<ICalculatorMgr>(value)) : nullptr;
}

// Rebuilds experiment data from the copy for the converter: subsets and compensations first, then
// a run with programs, acquisitions and a detection format, and last the sample properties, which
// need the format and the sample count.
Intf<IExperimentDataSource> TRQExp::ExportExpData(const std::string& runClass) {
    using namespace RelQuantModel;
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Intf<IEMRoot> root = model->CreateObject("ExpData", nullptr, "");
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(root);
    // New experiment data has no subsets or compensations of its own yet: it gets copies of the copy's.
    auto* source = dynamic_cast<TExpDataSource*>(root->GetObject());
    // Clones, so the exported data and this copy do not share lists.
    auto copyOf = [](IEMRoot* list) { return Rtl::As<IEMList>(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(list))->Clone(true)); };
    if (data->GetSubsets())
        TakeOver(data->GetSubsets().get(), FSubsetList.get());
    else if (source)
        source->SetSubsets(copyOf(FSubsetList.get()).get());
    if (data->GetColorCompensations())
        TakeOver(data->GetColorCompensations().get(), FColorCompensations.get());
    else if (source)
        source->SetColorCompensations(copyOf(FColorCompensations.get()).get());
    // The run class comes from the caller, so the exported run is of the same kind as the one it
    // will be used beside.
    Intf<IBaseRun> run = Rtl::As<IBaseRun>(Schema()->CreateObject(runClass, root.get(), ""));
    Rtl::As<IExperimentDataSourceImpl>(data)->SetRun(run.get());
    Intf<IBaseRunProgramList> programs = ProgramsOf(run.get());
    TakeOver(programs.get(), FPrograms.get());
    if (Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(run))
        TakeOver(acquisitions->GetAcquisitionStore().get(), FAcquisitionStore.get());
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    // A run made here has no formats yet: it gets one, made its default, to take over the copy's.
    Intf<ZDTFormatContainer> container = programs && !format ? Rtl::Supports<ZDTFormatContainer>(programs) : nullptr;
    Intf<IDetectionFormatList> formats = container ? container->GetDetectionFormats() : nullptr;
    // Made only when the run offers a format list but no format; the copied content and the
    // default mark follow once the new format exists.
    if (formats && FDetectionFormat) format = formats->AddNewFormat(GetDetectionFormat()->GetName());
    TakeOver(format.get(), FDetectionFormat.get());
    if (formats && format) formats->SetDefaultFormat(format.get());
    // One sample information per record, over the detection format the copy kept.
    Intf<IAnlsAndSampleInfo> info = data->GetAnlsAndSampleInfo();
    // Falls back to the copy's own format where the run has no place for one.
    info->SetDetectionFormat(format ? format.get() : GetDetectionFormat().get());
    info->SetSampleInfoCount(GetSampleDataCount());
    Intf<IEMList> subsets = data->GetSubsets();
    Intf<IMasterListSource> masters = Rtl::Supports<IMasterListSource>(data);
    // Subsets look their samples up in a master list; these were copied, so they have to be
    // pointed at the new data's list.
    for (std::int32_t i = 0; subsets && masters && i < subsets->GetCount(); ++i)
        if (Intf<ISampleSubset> subset = Rtl::Supports<ISampleSubset>(subsets->GetItems(i)))
            subset->SetMasterList(masters->GetMasterList().get());
    for (std::int32_t i = 0; i < GetSampleDataCount(); ++i) {
        Intf<ISampleInfo> sample = info->GetSampleInfo(i);
        Intf<IRQSampleData> record = GetSampleData(i);
        // A sample without information is skipped as a whole, a channel without a property only
        // for that property.
        for (std::int32_t j = 0; sample && j < record->GetChannelCount(); ++j) {
            // This is the same mapping as DataTypeOf and QuantTypeOf in the converter, so a change
            // of the types has to be made in both places.
            const TRQSampleType t = record->GetSampleType(j);
            if (Intf<IProperty> p = sample->PropertyByType("Target Type", j))
                Rtl::As<IRelQuantTargetTypeProperty>(p)->SetTargetType(
                    t >= rtReferenceUnknown && t <= rtReferenceNegative ? dtReference : dtTarget);
            Intf<IProperty> kind = sample->PropertyByType("Quantification Sample Type", j);
            Intf<IProperty> concentration = sample->PropertyByType("Concentration", j);
            // The type and the concentration are written together or not at all.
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

// Turns the object into XML, packs that and stores the result under the key; ReadCompressedObject
// takes the same steps backwards.
void TRQExp::WriteCompressedObject(IQblStreamWriter* writer, const std::string& key, Rtl::IInterface* obj) {
    Rtl::TMemoryStream xml;
    // A starting size of 1 MiB (1024 times 1024 bytes) to save regrowing; it is no limit.
    xml.SetCapacity(1048576);
    uZDXML::ObjectToXMLStream(obj, &xml, true, false, false, 0);
    Rtl::TMemoryStream packed;
    packed.SetCapacity(xml.Size() / 2);
    // Writing left the position at the end, and packing reads from the current position; without
    // the rewind it would find nothing. The packed stream below needs the same.
    xml.SetPosition(0);
    impAcquisitionStore::CompressStream(&xml, &packed);
    packed.SetPosition(0);
    writer->WriteStream(&packed, key);
}

// Counterpart of WriteCompressedObject, which reads into an existing object.
void TRQExp::ReadCompressedObject(IQblStreamReader* reader, const std::string& key, IEMRoot* obj, Rtl::TObject* owner,
                                  bool useDefaults) {
    Rtl::TMemoryStream packed;
    reader->ReadStream(&packed, key);
    // An empty block stands for an empty object, so what the object held before is cleared.
    if (packed.Size() <= 0) {
        obj->Clear(false, true);
        return;
    }
    Rtl::TMemoryStream xml;
    // Twice the packed size is a first guess that matches the halving on the writing side; the
    // real limit is the one passed to DecompressStream.
    xml.SetCapacity(packed.Size() * 2);
    impAcquisitionStore::DecompressStream(&packed, &xml, MaxInflatedBlockBytes);
    xml.SetPosition(0);
    uZDXML::XMLStreamToObject(&xml, obj, owner, false, false, useDefaults);
}

void TRQExp::ReadBlockOrObject(IQblStreamReader* reader, std::uint16_t version, const std::string& key, IEMRoot* obj,
                               Rtl::TObject* owner) {
    // Compressed blocks begin with version 12; before that the same keys held ordinary streamed
    // objects.
    if (version >= 12)
        ReadCompressedObject(reader, key, obj, owner, true);
    else
        reader->ReadObject(Rtl::As<IQblStreamable>(Intf<IEMRoot>(obj)).get(), owner, key);
}

// Writes the compressed layout that LoadFromStream expects from version 12 on. The large parts go
// through WriteCompressedObject, while the calculators and subsets stay ordinary objects.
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
    // Optional: without a streamable selector the key is left out.
    if (Intf<IQblStreamable> selector = FSelectorInfo ? Rtl::Supports<IQblStreamable>(FSelectorInfo) : nullptr)
        writer->WriteObject(selector.get(), owner, "SelectorInfo");
    WriteCompressedObject(writer, "MasterList", FMasterList.get());
    // The subsets are written with option 0x10 set, whatever the surrounding stream uses, and the
    // earlier setting is restored afterwards. LoadFromStream brackets its read in the same way, so
    // both have to change together.
    const bool wasTemplate = writer->OptionsAreSet(0x10);
    writer->IncludeOptions(0x10);
    writer->WriteObject(Rtl::As<IQblStreamable>(FSubsetList).get(), this, "Subsets");
    if (!wasTemplate) writer->ExcludeOptions(0x10);
}

void TRQExp::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // Refused before any field of the copy itself is read.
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
    // Versions up to 3 end here; the samples and programs read above do not make a usable copy.
    if (version <= 3)
        throw AnalysisModel::EBaseAnalysis(NelkoFmt, "Cannot load version %d of \"%s\".",
                                           {static_cast<int>(version), std::string(ClassName())}, 7188,
                                           NelkoES_Warning);
    // From version 11 the store is a compressed block of its own. It is read here and not through
    // ReadCompressedObject because the store may still be null, and the object made by the XML
    // reader has to be kept.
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
            // An empty block with a store already present: the store is emptied, so no
            // acquisitions from before remain.
            Rtl::As<IEMRoot>(FAcquisitionStore)->Clear(false, true);
        }
        ReadBlockOrObject(reader, version, "RQExpDetFormat", FDetectionFormat.get(), owner);
    }
    ReadBlockOrObject(reader, version, "ColorCompensationList", FColorCompensations.get(), owner);
    if (version >= 11) FRunDefaultNumerator = reader->ReadInteger("RunDefaultNumerator", FRunDefaultNumerator);
    // The ISO text is tried first; a stream with the older form has the time as a plain number
    // under the same key.
    if (!uZDSystem::ReadISODateTime(reader, FExperimentRunEndTime, "RunEndTime"))
        FExperimentRunEndTime = reader->ReadDouble("RunEndTime", FExperimentRunEndTime);
    // Earlier versions lack the instrument fields; AfterLoad fills two of them from the run.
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
    // Unlike the parts above, this object is created by the reader, since its type is known from
    // the stream only.
    FSelectorInfo = Intf<Rtl::IInterface>(reader->ReadObject(owner, "SelectorInfo", nullptr).get());
    // The master list is read with this copy as owner and before the subsets that select from it.
    if (version >= 12)
        ReadCompressedObject(reader, "MasterList", FMasterList.get(), this, true);
    else
        reader->ReadObject(Rtl::As<IQblStreamable>(FMasterList).get(), this, "MasterList");
    // Remembers the option so that it is taken away again only if it was not set before.
    const bool wasTemplate = reader->OptionsAreSet(0x10);
    reader->IncludeOptions(0x10);
    reader->ReadObject(Rtl::As<IQblStreamable>(FSubsetList).get(), this, "Subsets");
    if (!wasTemplate) reader->ExcludeOptions(0x10);
}

void TRQExp::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // The compensations get the copy's own store and detection format once these have been loaded.
    Intf<IColorCompensationList> ccs = GetColorCompensations();
    for (std::int32_t i = 0; i < Rtl::As<IEMList>(ccs)->GetCount(); ++i) {
        Intf<IColorCompensation> cc = ccs->GetColorCompensation(i);
        if (!cc) continue;
        cc->SetUncompensated(FAcquisitionStore.get());
        cc->SetDetectionFormat(GetDetectionFormat().get());
    }
    // Versions before 6, or a first position below 1, get positions by index: three records become
    // 0, 1 and 2.
    if (version < 6 || (GetSampleDataCount() > 0 && GetSampleData(0)->GetPosition() < 1))
        for (std::int32_t i = 0; i < GetSampleDataCount(); ++i) GetSampleData(i)->SetPosition(i);
    // The repairs below need a live experiment as owner and are skipped otherwise.
    if (auto* experiment = dynamic_cast<TEMExperiment*>(owner)) {
        Intf<IBaseRun> run = experiment->GetRun();
        if (version < 7 && run) {
            FInstrumentID = run->GetInstrumentId();
            FInstrumentCalibrationDate = run->GetInstrumentCalibrationDate();
        }
        // Compensations came into the stream later; they are taken from the experiment only if it
        // is the one this copy was made from, which the UID shows.
        if (version < 8 && FOriginalUID == experiment->GetUID()) CopyCCs(experiment);
    }
    Intf<ISampleSubsetList> subsets = GetSubsetList();
    Intf<ISampleList> master = Rtl::Supports<ISampleList>(FMasterList);
    // The subsets were read without their sample source, so they are linked to the copy's master
    // list now.
    for (std::int32_t i = 0; i < Rtl::As<IEMList>(subsets)->GetCount(); ++i)
        if (Intf<ISampleSubset> subset = Rtl::Supports<ISampleSubset>(Rtl::As<IEMList>(subsets)->GetItems(i)))
            subset->SetMasterList(master.get());
}

// ---- TRQGroupData

void TRQGroupData::Constructed() {
    // The derived class decides about the sample list and the standard; either may be null, which
    // is why later code tests them. The modification links bring changes of both to
    // OnModifiedHandler.
    FSampleList = CreateSampleList();
    if (FSampleList) SetupChildModification(Rtl::As<IEMRoot>(FSampleList).get());
    FReportSamples = CreateSampleList();
    // The report list holds samples that belong to FSampleList, so it must not own them.
    if (FReportSamples) Rtl::As<IEMList>(FReportSamples)->SetOwnsItems(false);
    FRQStandard = CreateStandard();
    if (FRQStandard) SetupChildModification(Rtl::As<IEMRoot>(FRQStandard).get());
    FCalculationState = csNotCalculated;
    // -1 means that no program is selected.
    FSelectedProgramNumber = -1;
    FAcquisitionProvider = Intf<IAcquisitionProvider>(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    TEMRoot::Constructed();
}

namespace {
// Lets loops run over a missing list, which counts as empty.
std::int32_t CountOf(IRQSampleList* list) { return list ? list->GetSampleCount() : 0; }
// 0 without an experiment or format; ImportExperiment compares these counts to see whether the
// format has changed.
std::int32_t ActiveChannelsOf(IRQExp* exp) {
    Intf<IDetectionFormat> format = exp ? exp->GetDetectionFormat() : nullptr;
    return format ? Rtl::As<IChannelList>(format)->GetActiveCount() : 0;
}
} // namespace

// Without an experiment, or with a selection outside its programs, the answer is 46.
std::int32_t TRQGroupData::GetCycleCount() {
    if (FSampleExperiment && FSelectedProgramNumber >= 0 && FSelectedProgramNumber < FSampleExperiment->GetProgramCount())
        return FSampleExperiment->GetProgram(FSelectedProgramNumber)->GetCycles();
    return 46;
}

std::string TRQGroupData::GetProgramDescriptions(std::int32_t index) {
    return impZDRelQuantAnalysis::GetRQExpProgramName(FSampleExperiment.get(), index);
}

std::int32_t TRQGroupData::GetSampleCount() { return CountOf(FSampleList.get()); }

// Asked through a callback, as the group data do not know their analysis; without one the notes
// are empty.
std::string TRQGroupData::GetAnalysisNotes() { return FOnNeedAnalysisNotes ? FOnNeedAnalysisNotes() : std::string(); }

Intf<IPersistenceMgr> TRQGroupData::GetPersistenceMgr() { return FOnNeedPersistenceMgr ? FOnNeedPersistenceMgr() : nullptr; }

// Translates a program number into its place in the list: with the numbers 2 and 5, 5 gives 1 and
// 3 gives -1.
std::int32_t TRQGroupData::ProgramNumberToProgramIndex(std::int32_t number) {
    for (std::size_t i = 0; i < FProgramNumbers.size(); ++i)
        if (FProgramNumbers[i] == number) return static_cast<std::int32_t>(i);
    return -1;
}

// Compares by object. The UID and date are also kept in fields of their own, so they survive when
// the experiment is set to null and can still be saved. Use counts are not touched here; callers
// pair ReleaseExperiment and UseExperiment themselves.
void TRQGroupData::SetSampleExperiment(IRQExp* exp) {
    if (FSampleExperiment.get() == exp) return;
    FSampleExperiment = exp;
    if (exp) {
        FAcquisitionProvider->SetAcquisitionStore(exp->GetAcquisitionStore().get());
        FExpUID = exp->GetOriginalUID();
        FExpModDate = exp->GetLastModified();
    }
    Modified(AsEMRoot(), "RQGroupDataExperiment", mtUpdate);
}

// The sample list is rebuilt before the announcement, so a listener meets samples that already fit
// the new subset.
void TRQGroupData::SetSubset(ISampleSubset* value) {
    if (FSubset.get() == value) return;
    FSubset = value;
    UpdateSampleList();
    Modified(AsEMRoot(), "Subset", mtUpdate);
}

Intf<ISampleSubsetList> TRQGroupData::ExperimentSubsets() {
    return FSampleExperiment ? FSampleExperiment->GetSubsetList() : nullptr;
}

// A name the experiment does not know selects no subset; without an experiment nothing changes.
void TRQGroupData::SelectSubset(const std::string& name) {
    Intf<ISampleSubsetList> subsets = ExperimentSubsets();
    if (!subsets) return;
    const std::int32_t at = Rtl::As<IEMList>(subsets)->IndexOfName(name);
    SetSubset(at >= 0 ? subsets->GetSubsets(at).get() : nullptr);
}

// A program needs at least 7 cycles. A number out of range or a missing experiment leaves program
// null and ends in the same exception, with the selection unchanged.
void TRQGroupData::SelectProgramNumber(std::int32_t value) {
    if (value == FSelectedProgramNumber) return;
    Intf<IEMRunProgram> program =
        FSampleExperiment && value >= 0 && value < FSampleExperiment->GetProgramCount() ? FSampleExperiment->GetProgram(value) : nullptr;
    if (!program || program->GetCycles() < 7)
        throw ERQInvalidProgram(NelkoFmt, "%s is not a Quantification Program.", {GetProgramDescriptions(value)}, 7200,
                                NelkoES_Warning);
    FSelectedProgramNumber = value;
    InvalidateCalculation();
}

// The report samples are those of the group that the subset holds too, matched by position. A null
// subset leaves the report list empty.
void TRQGroupData::SetReportSubset(ISampleSubset* value) {
    FReportSubset = value;
    if (!FReportSamples) return;
    Rtl::As<IEMList>(FReportSamples)->Clear(false, false);
    Intf<ISampleList> members = value ? value->GetSampleList() : nullptr;
    for (std::int32_t i = 0; members && i < CountOf(FSampleList.get()); ++i) {
        Intf<IRQSample> sample = FSampleList->GetSample(i);
        if (members->IndexOfPosition(sample->GetPosition()) >= 0) FReportSamples->AddSample(sample.get(), false);
    }
}

// Settings objects are made for calibrators only, by a factory the derived class names; without a
// factory the result is null.
Intf<IEMList> TRQGroupData::GetSampleSettings() {
    TSampleSettingsFactory make = SampleSettingsClass();
    if (!make) return nullptr;
    Intf<IEMList> list = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), nullptr, ""));
    for (std::int32_t i = 0; i < CountOf(FSampleList.get()); ++i) {
        Intf<IRQSample> sample = FSampleList->GetSample(i);
        const TRQSampleTypeSet types = sample->GetSampleType();
        if (types.Contains(RelQuantModel::rtTargetCalibrator) || types.Contains(RelQuantModel::rtReferenceCalibrator))
            list->Add(make(AsEMRoot(), sample.get()).get());
    }
    return list;
}

// The object, its id and the provider's copy have to agree: the id is what gets saved, and the
// provider uses the compensation for the data it hands out.
void TRQGroupData::SetCC(IColorCompensation* cc) {
    FCC = cc;
    FCCId = cc ? cc->GetId() : std::string();
    FAcquisitionProvider->SetCC(cc);
}

// Compares by UID, so two copies of one experiment count as the same. Another side that does not
// offer its UID also counts as not different.
bool TRQGroupData::SampleExperimentsDifferent(IRQGroupData* other) {
    Intf<IRQGroupDataImpl> impl = other ? Rtl::Supports<IRQGroupDataImpl>(Intf<IRQGroupData>(other)) : nullptr;
    return impl && impl->GetExpUID() != FExpUID;
}

// ---- Assertions of the abstract checks

bool TRQGroupData::IsSampleStandard(IRQSample*) {
    // From here to SampleSettingsClass the checks throw instead of giving a default, so a derived
    // class that lacks one is noticed at the first call.
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement IsSampleStandard");
}
bool TRQGroupData::IsValidCalibrator(IRQSample*, TSampleStatus&) {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement IsValidCalibrator");
}
bool TRQGroupData::IsValidNegative(IRQSample*) {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement IsValidNegative");
}
bool TRQGroupData::SampleAffectsPolicy(IRQSample*) {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + "must override SampleAffectsPolicy");
}
TRQGroupData::TSampleSettingsFactory TRQGroupData::SampleSettingsClass() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement SampleSettingsClass");
}

// ---- Stream

void TRQGroupData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    const bool isTemplate = writer->OptionsAreSet(TemplateOption);
    // A template may be applied to an experiment that lacks the subset, so it carries the whole
    // object; an ordinary stream needs the name only, which is looked up in the experiment copy.
    if (isTemplate) {
        writer->WriteObject(FSubset ? Rtl::Supports<IQblStreamable>(FSubset).get() : nullptr, this, "Subset");
    } else {
        Intf<IEMNamedObject> named = FSubset ? Rtl::Supports<IEMNamedObject>(FSubset) : nullptr;
        writer->WriteString(named ? named->GetName() : std::string(), "SubsetName");
    }
    writer->WriteBoolean(FStandardSame, "RQGroupDataStandardSame");
    writer->WriteInteger(FSelectedProgramNumber, "RQGroupDataSelectedProgram");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FSampleList).get(), owner, "RQGroupDataSamples");
    // Without an experiment copy the remembered UID and date are written, so the link is not lost
    // by saving again.
    writer->WriteString(FSampleExperiment ? FSampleExperiment->GetOriginalUID() : FExpUID, "RQGroupDataExperimentUID");
    writer->WriteDateTime(FSampleExperiment ? FSampleExperiment->GetLastModified() : FExpModDate,
                          "RQGroupDataExperimentLastModified");
    // The program list describes one experiment's acquisitions and has no place in a template.
    if (!isTemplate) {
        writer->WriteInteger(FNumPrograms, "RQGroupDataProgramCount");
        writer->WriteIntegerArray(TIntegerDynArray(FProgramNumbers.begin(), FProgramNumbers.end()), "RQGroupDataProgramNumbers");
    }
    // A template keeps the standard whole.
    if (isTemplate) writer->ExcludeOptions(TemplateOption);
    // The option is put back on the failing path as well; otherwise the writer would treat the
    // rest of a template as an ordinary stream.
    try {
        writer->WriteObject(Rtl::Supports<IQblStreamable>(FRQStandard).get(), owner, "RQGroupDataStandard");
    } catch (...) {
        if (isTemplate) writer->IncludeOptions(TemplateOption);
        throw;
    }
    if (isTemplate) writer->IncludeOptions(TemplateOption);
    // The spelling of this key is part of the stream, and the same text is the property name
    // TRQGroup::DoModified listens for, so it cannot be corrected in one place.
    writer->WriteString(FCCId, "RQGrouDataColorCompID");
    if (!isTemplate) writer->WriteByte(static_cast<std::uint8_t>(FCalculationState), "CalcState");
}

// An ordinary stream links the data to an experiment copy, a template does not. In both cases the
// subset is read last, as it depends on the experiment.
void TRQGroupData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    const bool isTemplate = reader->OptionsAreSet(TemplateOption);
    FStandardSame = reader->ReadBoolean("RQGroupDataStandardSame", FStandardSame);
    FSelectedProgramNumber = reader->ReadInteger("RQGroupDataSelectedProgram", FSelectedProgramNumber);
    FCCId = reader->ReadString("RQGrouDataColorCompID", FCCId);
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FSampleList).get(), owner, "RQGroupDataSamples");
    if (isTemplate) {
        FExpUID = reader->ReadString("RQGroupDataExperimentUID", FExpUID);
        FExpModDate = reader->ReadDateTime("RQGroupDataExperimentLastModified", FExpModDate);
        // Mirrors the writer, which switched the template option off around the standard.
        reader->ExcludeOptions(TemplateOption);
        try {
            reader->ReadObject(Rtl::Supports<IQblStreamable>(FRQStandard).get(), owner, "RQGroupDataStandard");
        } catch (...) {
            reader->IncludeOptions(TemplateOption);
            throw;
        }
        reader->IncludeOptions(TemplateOption);
    } else {
        // The owner must be able to find experiment copies, and those have to be loaded already
        // when this runs.
        Intf<IRQExpFinder> finder = owner ? owner->GetInterface<IRQExpFinder>() : nullptr;
        if (!finder) throw AnalysisModel::EBaseAnalysis(NoFinderError(std::string(ClassName())), 7198, NelkoES_Warning);
        std::int32_t index = -1;
        std::string uid = FExpUID;
        double modified = FExpModDate;
        // The present experiment supplies the defaults for missing keys and then gives up its use
        // count before the new one is looked up.
        if (FSampleExperiment) {
            index = FSampleExperiment->GetIndex();
            uid = FSampleExperiment->GetOriginalUID();
            modified = FSampleExperiment->GetLastModified();
            FSampleExperiment->ReleaseExperiment();
        }
        // An index in the stream is preferred. SaveToStream writes none, so data loaded without a
        // previous experiment go by UID and date.
        index = reader->ReadInteger("RQGroupDataExperimentIndex", index);
        if (index >= 0) {
            SetSampleExperiment(finder->GetRQExp(index).get());
        } else {
            FExpUID = reader->ReadString("RQGroupDataExperimentUID", uid);
            FExpModDate = reader->ReadDateTime("RQGroupDataExperimentLastModified", modified);
            SetSampleExperiment(finder->GetRQExp(FExpUID, FExpModDate).get());
        }
        // Balances the release above; a copy without users is dropped when the analysis is saved.
        if (FSampleExperiment) FSampleExperiment->UseExperiment();
        FNumPrograms = reader->ReadInteger("RQGroupDataProgramCount", FNumPrograms);
        const TIntegerDynArray numbers = reader->ReadIntegerArray(
            "RQGroupDataProgramNumbers", TIntegerDynArray(FProgramNumbers.begin(), FProgramNumbers.end()));
        FProgramNumbers.assign(numbers.begin(), numbers.end());
        if (FSampleExperiment && FSelectedProgramNumber < 0) {
            const std::int32_t last = FSampleExperiment->GetLastQuantificationProgram();
            if (last > 0 && last < FSampleExperiment->GetProgramCount() && FSampleExperiment->GetProgram(last)->GetCycles() > 11)
                FSelectedProgramNumber = last;
        }
        // Read after the experiment has been set, so the standard can rely on it.
        reader->ReadObject(Rtl::Supports<IQblStreamable>(FRQStandard).get(), owner, "RQGroupDataStandard");
        if (FSampleExperiment) {
            Intf<IColorCompensationList> ccs = FSampleExperiment->GetColorCompensations();
            const std::int32_t at = ccs ? ccs->IndexOfId(FCCId) : -1;
            // Set directly and not through SetCC, since nothing has changed; AfterLoad passes it
            // on to the acquisition provider. An id the copy does not hold leaves FCC alone.
            if (at >= 0) FCC = ccs->GetColorCompensation(at);
            FAcquisitionProvider->SetAcquisitionStore(FSampleExperiment->GetAcquisitionStore().get());
        }
    }
    Intf<ISampleSubsetList> subsets = ExperimentSubsets();
    if (isTemplate) {
        Intf<ISampleSubset> read = Rtl::Supports<ISampleSubset>(reader->ReadObject(this, "Subset", nullptr));
        if (!subsets) {
            // Without an experiment the template keeps its own subset object.
            FSubset = read;
        } else if (read) {
            std::string reason;
            // The experiment's list decides whether the subset fits and gives back its own object,
            // which is the one to keep; a refusal ends the load with the reason.
            Intf<ISampleSubset> added = subsets->AddSubset(read.get(), reason);
            if (!added)
                throw AnalysisModel::EBaseAnalysis(NelkoFmt, "Subset contained in template cannot be added to experiment - \"%s\".",
                                                   {reason}, 7199, NelkoES_Warning);
            FSubset = added;
        } else {
            // A template without a subset means the experiment's default one.
            FSubset = subsets->GetDefaultSubset();
        }
    } else {
        const std::string name = reader->ReadString("SubsetName", "");
        // Without an experiment there is no list to find the name in: the subset stays empty.
        if (!subsets)
            FSubset = nullptr;
        else
            FSubset = name.empty() ? subsets->GetDefaultSubset() : Rtl::Supports<ISampleSubset>(Rtl::As<IEMList>(subsets)->ByObjectName(name));
        const std::uint8_t state = reader->ReadByte("CalcState", static_cast<std::uint8_t>(FCalculationState));
        // Checked before the cast; csCalculated is the highest ordinal accepted.
        if (state > csCalculated) BadStoredValue(std::string(ClassName()), "calculation state", state, csCalculated);
        FCalculationState = static_cast<TEMCalculationState>(state);
    }
}

void TRQGroupData::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    // The load set the compensation field without telling the provider.
    FAcquisitionProvider->SetCC(FCC.get());
}

void TRQGroupData::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMRoot::SaveSummary(verbosity, writer);
    // The samples are listed only above the lowest verbosity.
    if (verbosity > svLow && FSampleList) SaveChildSummary(Rtl::As<IEMRoot>(FSampleList).get(), verbosity, writer);
}

// ---- Calculation state

void TRQGroupData::Calculate() {
    // A side that is calculating or done returns at once, which also stops a nested call from
    // starting again.
    if (FCalculationState == csCalculating || FCalculationState == csCalculated) return;
    try {
        SetCalculationState(csCalculating);
        DoCalculate();
        // A curve from the group's own samples is made after DoCalculate has worked on them; an
        // external curve stays as imported.
        if (FRQStandard && FRQStandard->GetStandardType() == rstCurve && !FRQStandard->GetIsExternalCurve()) SetupStandardCurve();
        SetCalculationState(csCalculated);
    } catch (...) {
        // The error state is set and the exception passed on, so the caller learns of the failure
        // too.
        SetCalculationState(csError);
        throw;
    }
}

// Refuses csNotCalculated because going back involves more than the field: the curve and the
// samples have to be reset as well, which InvalidateCalculation does.
void TRQGroupData::SetCalculationState(TEMCalculationState value) {
    if (value == FCalculationState) return;
    if (value == csNotCalculated)
        throw Rtl::EAssertionFailed("Cannot set calculate state to csNotCalculated directly, must call " + std::string(ClassName()) +
                                    ".InvalidateCalculation");
    FCalculationState = value;
    Modified(AsEMRoot(), "CalcState", mtUpdate);
}

// The state changes before the standard and the samples are reset. Changes they report may lead
// back here, and those calls then return at the first line.
void TRQGroupData::InvalidateCalculation() {
    if (FCalculationState == csNotCalculated) return;
    FCalculationState = csNotCalculated;
    // An external curve does not depend on this group's samples, so it survives.
    if (FRQStandard && !FRQStandard->GetIsExternalCurve()) Rtl::As<IEMRoot>(FRQStandard)->Clear(false, true);
    for (std::int32_t i = 0; i < CountOf(FSampleList.get()); ++i) FSampleList->GetSample(i)->Invalidate(true);
    Modified(AsEMRoot(), "CalcState", mtUpdate);
}

// Reacts to updates that change what the samples or results mean: another numerator needs a new
// sample list, another standard type a new calculation.
void TRQGroupData::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMRoot::DoModified(target, propertyName, type);
    if (type != mtUpdate) return;
    if (propertyName == "NumeratorIndex")
        UpdateSampleList();
    else if (propertyName == "RQStandardType" && target && Rtl::Supports<IRQStandard>(Intf<IEMRoot>(target)))
        InvalidateCalculation();
}

void TRQGroupData::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                     TModificationType type) {
    Intf<IEMRoot> target(root);
    // Invalidates before the change is passed on, so that listeners further up already find the
    // side without results.
    if ((propertyName == "Included" && target && Rtl::Supports<IRQSample>(target)) ||
        (propertyName == "RQGroupDataStandard" && target && Rtl::Supports<IRQStandard>(target)))
        InvalidateCalculation();
    TEMRoot::OnModifiedHandler(sender, root, propertyName, type);
}

// ---- Samples

TSampleStatus TRQGroupData::GetSampleStatus() {
    // An included negative that fails ends the search at once and outranks a calibrator found
    // invalid earlier. Of several bad calibrators the first one gives the status, and the later
    // ones are not examined.
    TSampleStatus status = ssValid, calibratorStatus = ssValid;
    bool calibratorsValid = true;
    for (std::int32_t i = 0; i < CountOf(FSampleList.get()); ++i) {
        Intf<IRQSample> sample = FSampleList->GetSample(i);
        // Excluded samples cannot make the group invalid.
        if (!sample->GetIsIncluded()) continue;
        const TRQSampleTypeSet types = sample->GetSampleType();
        if (IsNegativeSample(types) && !IsValidNegative(sample.get())) return ssNegativeInvalid;
        if (calibratorsValid && IsCalibratorSample(types)) {
            TSampleStatus kept = ssValid;
            if (!IsValidCalibrator(sample.get(), kept)) {
                calibratorsValid = false;
                calibratorStatus = kept;
            }
        }
    }
    if (status == ssValid && !calibratorsValid) status = calibratorStatus;
    return status;
}

// With FStandardSame off the samples are not examined. Otherwise one standard sample with an error
// is enough to fail, whether or not it is included.
bool TRQGroupData::StandardSamplesValid() {
    if (!FStandardSame) return true;
    for (std::int32_t i = 0; i < CountOf(FSampleList.get()); ++i) {
        Intf<IRQSample> sample = FSampleList->GetSample(i);
        if (IsSampleStandard(sample.get()) && sample->GetHasError()) return false;
    }
    return true;
}

// Two sides follow the same policy when their counts match and each sample that affects the policy
// is included or excluded alike. Samples are compared by index, which is why the counts are tested
// first.
bool TRQGroupData::IsValidPolicy(IRQGroupData* other) {
    Intf<IRQSampleList> theirs = other ? other->GetSampleList() : nullptr;
    if (CountOf(theirs.get()) != CountOf(FSampleList.get())) return false;
    for (std::int32_t i = 0; i < CountOf(FSampleList.get()); ++i) {
        Intf<IRQSample> mine = FSampleList->GetSample(i);
        if (SampleAffectsPolicy(mine.get()) && mine->GetIsIncluded() != theirs->GetSample(i)->GetIsIncluded()) return false;
    }
    return true;
}

// Does nothing if the standard is an internal curve already; otherwise the announcement makes
// OnModifiedHandler invalidate the calculation.
void TRQGroupData::UseInternalStandard() {
    if (FRQStandard && FRQStandard->GetStandardType() == rstCurve && !FRQStandard->GetIsExternalCurve()) return;
    SetupStandardCurve();
    if (FRQStandard) Rtl::As<IEMRoot>(FRQStandard)->Modified(Rtl::As<IEMRoot>(FRQStandard).get(), "RQGroupDataStandard", mtUpdate);
}

bool TRQGroupData::UpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                           const Rtl::Variant& value, TRQSampleProperty property) {
    // Every side may be asked about a change, so the one that does not use this experiment copy
    // answers false.
    if (!exp || exp != FSampleExperiment.get()) return false;
    // The sample list is tried first and the group's own handling second. The two shown here cover
    // names, replicate bases and matching values; other properties count as handled only if a
    // derived class answers for them.
    bool handled = FSampleList && FSampleList->UpdateSampleInformation(sampleData, position, value, property);
    if (!handled) handled = DoUpdateSampleInformation(exp, sampleData, position, value, property);
    if (!handled) return false;
    // Concentrations and ranges change results but not the samples; a new type can change which
    // samples belong, so the list is rebuilt.
    if (property == spConcentration || property == spCpRangeLow || property == spCpRangeHigh)
        InvalidateCalculation();
    else if (property == spSampleType)
        UpdateSampleList();
    return true;
}

// Finds the sample by position and copies the value from the record. A new replicate base regroups
// the samples and so invalidates; a matching value does not affect the results.
bool TRQGroupData::DoUpdateSampleInformation(IRQExp*, IRQSampleData* sampleData, const Rtl::Variant&, const Rtl::Variant&,
                                             TRQSampleProperty property) {
    if (property != spReplicateOf && property != spMatchingValue) return false;
    const std::int32_t at = FSampleList && sampleData ? FSampleList->IndexOfPosition(sampleData->GetPosition()) : -1;
    if (at < 0) return false;
    Intf<IRQSample> sample = FSampleList->GetSample(at);
    if (property == spReplicateOf) {
        sample->SetReplicateOf(sampleData->GetReplicateOf());
        InvalidateCalculation();
    } else {
        sample->SetMatchingValue(sampleData->GetMatchingValue());
    }
    return true;
}

// ---- Experiment import

bool TRQGroupData::CanImport(IRQExp* exp, std::string& whyNot) {
    // The copy worked out its last quantification program when it was made, and -1 there means
    // none was long enough.
    if (exp && exp->GetLastQuantificationProgram() >= 0) return true;
    constexpr int QuantificationCycles = 11;
    // A null experiment gives the same message with an empty name in front.
    whyNot = (exp ? exp->GetName() : std::string()) + " has no program with at least " + std::to_string(QuantificationCycles) +
             " cycles";
    return false;
}

void TRQGroupData::ImportExperiment(IRQExp* exp, ISampleSubset* subset) {
    // Remembered now because the steps below can change the type, and the choice of the new
    // standard depends on the old one.
    const TRQStandardType before = FRQStandard ? FRQStandard->GetStandardType() : rstNone;
    // A first import counts as a change of format, as does another number of active channels, such
    // as 4 after 2.
    const bool formatChanged = !FSampleExperiment || ActiveChannelsOf(FSampleExperiment.get()) != ActiveChannelsOf(exp);
    BeforeImportExperiment(exp, formatChanged);
    std::string whyNot;
    // CanImport refuses a null experiment, which the calls below depend on.
    if (!CanImport(exp, whyNot)) throw ERQInvalidExperiment(whyNot, 7195, NelkoES_Warning);
    // The old copy loses its use count before the new one gains its own, so the counts stay right
    // when the same copy is imported again.
    if (FSampleExperiment) FSampleExperiment->ReleaseExperiment();
    SetSampleExperiment(exp);
    exp->UseExperiment();
    const std::int32_t defaultCC = exp->GetDefaultCCIndex();
    Intf<IColorCompensationList> ccs = exp->GetColorCompensations();
    // The copy's default compensation is taken over if the index is within its list; otherwise the
    // present one stays.
    if (defaultCC >= 0 && ccs && defaultCC < Rtl::As<IEMList>(ccs)->GetCount()) SetCC(ccs->GetColorCompensation(defaultCC).get());
    DoImportExperiment(exp);
    if (subset)
        SetSubset(subset);
    else
        UpdateSampleList();
    Intf<IBaseAcquisitionStore> store = exp->GetAcquisitionStore();
    // The programs that really have acquisitions, taken from the store; the list is empty without
    // one.
    FProgramNumbers = store ? store->CalcAcqPrograms() : std::vector<std::int32_t>();
    FNumPrograms = static_cast<std::int32_t>(FProgramNumbers.size());
    FStandardSame = before != rstCOF;
    // The group listens for this name and removes its pairings, whose positions belonged to the
    // previous samples.
    Modified(AsEMRoot(), "RQGroupDataSamples", mtUpdate);
    if (FRQStandard) {
        // A COF standard does not come from the samples, so it survives the import; the other
        // types are worked out again from the new samples.
        if (before == rstCOF) {
            FRQStandard->SetStandardType(rstCOF);
        } else {
            SetupStandardCurve();
            // Neither a valid curve nor samples that could give one: the standard falls back to
            // efficiency and stops being tied to the samples.
            if (!FRQStandard->GetIsValid() && !(FSampleList && FSampleList->HasStandardSamples())) {
                FRQStandard->SetStandardType(rstEfficiency);
                FStandardSame = false;
            }
        }
        // The new experiment may have another number of cycles than the one the standard was made
        // for.
        if (FRQStandard->GetStandardType() == rstCOF) FRQStandard->SetMaxCycle(GetCycleCount());
    }
    Modified(AsEMRoot(), "RQDataSamples", mtUpdate);
}

// An unknown subset name is an error here, so the import does not quietly go on with another
// selection.
void TRQGroupData::ImportExperiment(IRQExp* exp, const std::string& subsetName) {
    Intf<ISampleSubsetList> subsets = exp ? exp->GetSubsetList() : nullptr;
    Intf<ISampleSubset> subset =
        subsets ? Rtl::Supports<ISampleSubset>(Rtl::As<IEMList>(subsets)->ByObjectName(subsetName)) : nullptr;
    if (!subset)
        throw ERelQuantException(NelkoFmt, "No subset with the name %s in the experiment %s.",
                                 {subsetName, exp ? exp->GetName() : std::string()}, 7194, NelkoES_Warning);
    ImportExperiment(exp, subset.get());
}

// Goes through the analysis' callback, which reuses an existing copy or makes one; data that do
// not belong to an analysis have no callback and refuse.
void TRQGroupData::ImportExperiment(IEMExperiment* exp, ISampleSubset* subset) {
    if (!FOnCopyExperiment)
        throw AnalysisModel::EBaseAnalysis(NelkoFmt, "%s not setup to import an IEMExperiment.", {std::string(ClassName())}, 7196,
                                           NelkoES_Warning);
    ImportExperiment(FOnCopyExperiment(exp).get(), subset);
}

void TRQGroupData::ImportExperiment(IEMExperiment* exp, const std::string& subsetName) {
    if (!FOnCopyExperiment)
        throw AnalysisModel::EBaseAnalysis(NelkoFmt, "%s not setup to import an IEMExperiment.", {std::string(ClassName())}, 7197,
                                           NelkoES_Warning);
    // The subset is looked up in the copy by name, so it is the copy's own object that gets
    // selected.
    ImportExperiment(FOnCopyExperiment(exp).get(), subsetName);
}

// ---- Templates

namespace {
void ReportCC(const std::string& text) { RelQuantModel::ReportSilently(50, NelkoES_Warning, "Color Compensation: " + text); }
} // namespace

void TRQGroupData::AfterTemplate(IRQGroupData* aTemplate) {
    // Brings over the settings of a template's side: first the standard, then the subset, then the
    // compensation, and finally the old results are dropped.
    Intf<IRQStandard> theirs = aTemplate->GetRQStandard();
    // A standard that comes from the side's own samples is built anew from the samples here,
    // except for plain efficiency; an independent standard is copied whole.
    if (aTemplate->GetStandardSame()) {
        if (theirs && theirs->GetStandardType() == rstEfficiency) {
            if (FRQStandard) FRQStandard->SetStandardType(rstEfficiency);
        } else {
            SetupStandardCurve();
        }
    } else if (FRQStandard && theirs) {
        Rtl::As<IIntfPersistent>(FRQStandard)->AssignIntf(Rtl::As<IIntfPersistent>(theirs).get());
    }
    // A template without a subset leaves the group's own.
    Intf<ISampleSubsetList> subsets = ExperimentSubsets();
    if (subsets && aTemplate->GetSubset()) {
        std::string reason;
        Intf<ISampleSubset> added = subsets->AddSubset(aTemplate->GetSubset().get(), reason);
        // The experiment refuses a subset that does not fit it, and the template cannot go on
        // without its samples.
        if (!added)
            throw AnalysisModel::EBaseAnalysis(NelkoFmt, "Subset contained in template cannot be added to experiment - \"%s\".",
                                               {reason}, 7193, NelkoES_Warning);
        SetSubset(added.get());
    }
    const std::string id = aTemplate->GetCCId();
    Intf<IColorCompensationList> ccs = FSampleExperiment ? FSampleExperiment->GetColorCompensations() : nullptr;
    // The compensation is settled by the first case that applies: no id removes it, an ignore
    // request keeps the present one, a known id selects it, and an id with a bracket is loaded
    // from the database.
    const std::int32_t known = ccs && !id.empty() ? ccs->IndexOfId(id) : -1;
    if (id.empty()) {
        SelectCC(nullptr);
    } else if (FOnNeedIgnoreTemplateCC && FOnNeedIgnoreTemplateCC()) {
        // the group keeps its own compensation
    } else if (known >= 0) {
        // Selecting the same id again would throw away results for nothing.
        if (!FCC || FCC->GetId() != id) SelectCC(ccs->GetColorCompensation(known).get());
    } else if (const std::size_t bracket = id.find('['); bracket != std::string::npos) {
        // The id is split at the first bracket: "abc[xyz]" gives the object id "abc" and the
        // channel text "[xyz]", bracket included.
        Intf<IChannelList> channels = Rtl::As<IChannelList>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelList", nullptr, ""));
        channels->SetActiveChannelsAsString(id.substr(bracket));
        std::string message;
        // A compensation that cannot be loaded is reported and removed, but the rest of the
        // template still applies.
        if (!LoadCCFromDatabase(id.substr(0, bracket), channels.get(), message)) {
            ReportCC(message);
            SelectCC(nullptr);
        }
    } else {
        ReportCC("unable to extract selected channels from the template's color compensation ID!");
    }
    // Samples, standard and compensation may all differ now, so earlier results no longer hold.
    InvalidateCalculation();
}

bool TRQGroupData::ChannelRatioCompatable(IChannelRatio* channelRatio, Rtl::TStrings* whyNot) {
    // Both arguments are required: the list because a refusal has to give its reason, the ratio
    // because it is what gets tested.
    if (!whyNot) throw Rtl::EAssertionFailed("Can't pass a nil aWhyNot to TRQGroupData.ChannelRatioCompatable");
    if (!channelRatio) throw Rtl::EAssertionFailed("Can't pass a nil aChannelRatio to TRQGroupData.ChannelRatioCompatable");
    if (!FSampleExperiment) {
        whyNot->Add("Sample Experiment not assigned");
        return false;
    }
    // The channels of the ratio must exist in the experiment's detection format.
    if (FiltersCompatible(FSampleExperiment->GetDetectionFormat().get(), channelRatio)) return true;
    whyNot->Add("Filter combination " + channelRatio->AsString() + " is used by the template but is not available in the experiment.");
    return false;
}

// ---- Colour compensation

bool TRQGroupData::IsNewColorComp(IColorCompensation* cc) { return FCC ? FCC.get() != cc : cc != nullptr; }

// Selects a compensation the experiment already holds, or none with null. The field is set before
// the standard is checked, so the check sees the new state.
void TRQGroupData::SelectCC(IColorCompensation* cc) {
    if (!IsNewColorComp(cc)) return;
    SetCC(cc);
    // A standard independent of the samples was made under the old compensation and has to be
    // checked; one tied to the samples is covered by the invalidation below.
    if (!FStandardSame && FRQStandard) FRQStandard->VerifyCurveAfterCC(cc != nullptr, cc);
    Modified(AsEMRoot(), "RQGrouDataColorCompID", mtUpdate);
    InvalidateCalculation();
}

// For a compensation the experiment does not hold yet: it is given data, calculated and added to
// the copy's list before it is selected.
void TRQGroupData::ApplyNewCC(IColorCompensation* cc) {
    if (!IsNewColorComp(cc)) return;
    if (cc) {
        cc->SetUncompensated(FSampleExperiment ? FSampleExperiment->GetAcquisitionStore().get() : nullptr);
        // A compensation made here has no samples to compensate yet: the group's, else the experiment's default.
        Intf<ISampleSubsetList> subsets = ExperimentSubsets();
        Intf<ISampleSubset> subset = FSubset ? FSubset : subsets ? subsets->GetDefaultSubset() : nullptr;
        if (subset) cc->SetSubset(subset.get());
        // Needs the acquisitions and the subset set above.
        cc->Calculate(false);
        // Inserting here is also what lets the analysis pass the compensation on to the containing
        // experiment.
        if (Intf<IColorCompensationList> ccs = FSampleExperiment ? FSampleExperiment->GetColorCompensations() : nullptr)
            Rtl::As<IEMList>(ccs)->Add(Rtl::As<IEMRoot>(Intf<IColorCompensation>(cc)).get(), true);
    }
    SetCC(cc);
    if (!FStandardSame && FRQStandard) FRQStandard->VerifyCurveAfterCC(cc != nullptr, cc);
    Modified(AsEMRoot(), "RQGrouDataColorCompID", mtUpdate);
    InvalidateCalculation();
}

// Each check that fails sets errMsg and returns false with the present compensation unchanged. On
// success the stored object has been turned into a compensation of this experiment and selected.
bool TRQGroupData::LoadCCFromDatabase(const std::string& ccId, IChannelList*, std::string& errMsg) {
    errMsg.clear();
    IRQExp* exp = FSampleExperiment.get();
    // The instrument is needed for the comparison below, so the database is not asked without one.
    if (!exp || exp->GetInstrumentID().empty()) {
        errMsg = "No instrument information, cannot select color compensation";
        return false;
    }
    const double calibrated = exp->GetInstrumentCalibrationDate();
    const std::string chemistry = exp->GetChemistryTag();
    Intf<IPersistenceMgr> mgr = GetPersistenceMgr();
    if (!mgr) {
        errMsg = "No PersistenceMgr available, please make sure the experiment has been associated with a database before "
                 "attempting to load a color compensation object!";
        return false;
    }
    if (!mgr->ObjectExists(ccId)) {
        errMsg = "Unable to find the color compensation object in the database!";
        return false;
    }
    Intf<Rtl::IInterface> stored = mgr->LoadObject(ccId);
    Intf<IExternalCC> external = stored ? Rtl::Supports<IExternalCC>(stored) : nullptr;
    // The id can name an object of another kind.
    if (!external) {
        errMsg = "The object identified by the CC ID was not a color compensation object!";
        return false;
    }
    // A stored compensation holds only for the instrument, chemistry and calibration it was
    // measured with, so all three have to agree with the experiment's.
    if (external->GetInstrumentID() != exp->GetInstrumentID()) {
        errMsg = "The instrument ID of the color compensation object did not match this experiment's instrument ID!";
        return false;
    }
    if (external->GetChemistryTag() != chemistry) {
        errMsg = "The chemistry tag of the color compensation object did not match this experiment's tag!";
        return false;
    }
    // Compared exactly: calibrating the instrument again makes older compensations unusable.
    if (external->GetInstrumentCalibrationDate() != calibrated) {
        errMsg = "The instrument calibration date of the color compensation object did not match the calibration date of "
                 "this experiment's instrument!";
        return false;
    }
    Intf<IColorCompensation> cc = Rtl::As<IColorCompensation>(intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, ""));
    Intf<IDetectionFormat> format = exp->GetDetectionFormat();
    // Made for the copy's own format and sample capacity; the stored object supplies the content.
    cc->Initialize(format.get(), exp->GetMaxPossibleSamples(), external.get(), Rtl::As<IChannelList>(format).get());
    ApplyNewCC(cc.get());
    return true;
}

// ---- TRQPairing

void TRQPairing::Constructed() {
    TEMNamedObject::Constructed();
    // A factor of 1 is neutral, since the normalized ratio is multiplied by one factor and divided
    // by the other.
    FCorrectionFactor = 1.0;
    FMultiplicationFactor = 1.0;
}

// The answer depends on the state: below psIndeterminateNegative the ratio is infinity, whatever
// the field holds. The order of the state's enumerators is therefore part of the logic.
double TRQPairing::GetConcentrationRatio() {
    return FState >= psIndeterminateNegative ? FConcentrationRatio : std::numeric_limits<double>::infinity();
}

double TRQPairing::GetNormalizedRatio() {
    return FState >= psIndeterminateNegative ? FNormalizedRatio : std::numeric_limits<double>::infinity();
}

namespace {
// Marked as not returning, so the functions below need no return value.
[[noreturn]] void MustImplement(std::string_view className, const char* operation) {
    throw Rtl::EAssertionFailed(std::string(className) + " must implement " + operation);
}
} // namespace

AnalysisModel::TPCRDetectorCall TRQPairing::GetCalibratorReferenceCall() { MustImplement(ClassName(), "GetCalibratorReferenceCall"); }
AnalysisModel::TPCRDetectorCall TRQPairing::GetCalibratorTargetCall() { MustImplement(ClassName(), "GetCalibratorTargetCall"); }
AnalysisModel::TPCRDetectorCall TRQPairing::GetReferenceCall() { MustImplement(ClassName(), "GetReferenceCall"); }
AnalysisModel::TPCRDetectorCall TRQPairing::GetTargetCall() { MustImplement(ClassName(), "GetTargetCall"); }
bool TRQPairing::ReferenceCallsSame() { MustImplement(ClassName(), "ReferenceCallsSame"); }
bool TRQPairing::TargetCallsSame() { MustImplement(ClassName(), "TargetCallsSame"); }

// A negative call outweighs an uncertain one: an uncertain reference with a negative target is
// psInvalid. Without either the calibrator counts as positive.
TRQPairingState TRQPairing::GetCalibratorState() {
    const AnalysisModel::TPCRDetectorCall r = GetCalibratorReferenceCall(), t = GetCalibratorTargetCall();
    if (r == AnalysisModel::pdcNegative || t == AnalysisModel::pdcNegative) return psInvalid;
    if (r == AnalysisModel::pdcUncertain || t == AnalysisModel::pdcUncertain) return psCalibratorIndeterminate;
    return psPositive;
}

// The group hears this name and invalidates its calculation, which is why an unchanged factor must
// not be announced.
void TRQPairing::SetCorrectionFactor(double value) {
    if (value == FCorrectionFactor) return;
    FCorrectionFactor = value;
    Modified(AsEMRoot(), "CorrectionFactor", mtUpdate);
}

void TRQPairing::SetMultiplicationFactor(double value) {
    if (value == FMultiplicationFactor) return;
    FMultiplicationFactor = value;
    Modified(AsEMRoot(), "MultiplicationFactor", mtUpdate);
}

void TRQPairing::SetState(TRQPairingState value) {
    if (value == FState) return;
    FState = value;
    Modified(AsEMRoot(), "RQResultSetState", mtUpdate);
}

// Resets the fields directly and announces nothing; the caller has to report the change.
void TRQPairing::InvalidateCalculation() {
    FState = psNotCalculated;
    FConcentrationRatio = FCalibratorConcentrationRatio = FNormalizedRatio = 0;
    FConcentrationRatioError = FCalibratorConcentrationRatioError = FNormalizedRatioError = 0;
}

// Compares content without regard to order: 1, 2 and 2, 1 are the same. Two missing lists are
// equal, a missing and a present one are not.
bool TRQPairing::ListsSame(IIntegerList* a, IIntegerList* b) {
    if (!a || !b) return a == b;
    const std::int32_t count = Rtl::As<IQblDataList>(Intf<IIntegerList>(a))->GetCount();
    if (count != Rtl::As<IQblDataList>(Intf<IIntegerList>(b))->GetCount()) return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (b->IndexOfInteger(a->GetItems(i)) < 0) return false;
    return true;
}

// Works out the stored ratios through the derived class and then the normalized one. With a ratio
// of 4, a calibrator of 2, a multiplication factor of 3 and a correction factor of 2 the result is
// 4 / 2 * 3 / 2 = 3.
void TRQPairing::CalculateRatios() {
    FConcentrationRatio = FCalibratorConcentrationRatio = 0;
    DoCalculateRatios();
    // The fields are tested, but the division uses the getter, which depends on the state. The
    // pairing state therefore has to be set before this method runs, as TRQGroup::Calculate does.
    if (FConcentrationRatio != 0 && FCalibratorConcentrationRatio != 0) {
        // A zero factor or an infinite ratio gives IEEE infinity or NaN; the calculation goes on.
        long double ratio = static_cast<long double>(GetConcentrationRatio()) / GetCalibratorConcentrationRatio();
        ratio = ratio * GetMultiplicationFactor() / GetCorrectionFactor();
        FNormalizedRatio = static_cast<double>(ratio);
    } else {
        // A missing or zero ratio on either side gives 0 and avoids dividing by it.
        FNormalizedRatio = 0;
    }
    // Last, because the errors belong to the ratios just calculated.
    DoCalculateErrors();
}

void TRQPairing::DoAfterTemplate(IRQPairing* source) { SetName(Rtl::As<IEMNamedObject>(Intf<IRQPairing>(source))->GetName()); }

void TRQPairing::AfterTemplate(IRQPairing* source) {
    SetName(Rtl::As<IEMNamedObject>(Intf<IRQPairing>(source))->GetName());
    // The template's results belong to other samples; only names and factors are taken over.
    FNormalizedRatio = FConcentrationRatio = FCalibratorConcentrationRatio = 0;
    // Factors of 1 in the source count as not set and do not overwrite factors the pairing already
    // has: a source of 1 and 1 leaves an own factor of 2, while a source of 3 replaces it.
    const bool sourcePlain = source->GetCorrectionFactor() == 1.0 && source->GetMultiplicationFactor() == 1.0;
    const bool ownSet = FCorrectionFactor != 1.0 || FMultiplicationFactor != 1.0;
    if (!(sourcePlain && ownSet)) {
        SetCorrectionFactor(source->GetCorrectionFactor());
        SetMultiplicationFactor(source->GetMultiplicationFactor());
    }
    DoAfterTemplate(source);
}

void TRQPairing::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    // Results are left out of a template; the factors are settings and stay in.
    if (!writer->OptionsAreSet(TemplateOption)) {
        writer->WriteDouble(FNormalizedRatio, "RQResultSetNormalizedRatio");
        writer->WriteDouble(FConcentrationRatio, "RQResultSetConcentrationRatio");
        writer->WriteDouble(FCalibratorConcentrationRatio, "RQResultSetCalibratorConcentrationRatio");
        writer->WriteByte(static_cast<std::uint8_t>(FState), "RQResultSetState");
        writer->WriteDouble(FNormalizedRatioError, "RQResultSetNormalizedRatioError");
        writer->WriteDouble(FConcentrationRatioError, "RQResultSetConcentrationRatioError");
        writer->WriteDouble(FCalibratorConcentrationRatioError, "RQResultSetCalibratorConcentrationRatioError");
    }
    writer->WriteDouble(FMultiplicationFactor, "RQResultSetMultFactor");
    writer->WriteDouble(FCorrectionFactor, "RQResultSetCorrFactor");
}

void TRQPairing::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    // The group is the owner that reads the pairing; another owner leaves the link as it is.
    if (Intf<IRQGroup> group = owner ? owner->GetInterface<IRQGroup>() : nullptr) FRQGroup = group.get();
    if (!reader->OptionsAreSet(TemplateOption)) {
        FNormalizedRatio = reader->ReadDouble("RQResultSetNormalizedRatio", FNormalizedRatio);
        FConcentrationRatio = reader->ReadDouble("RQResultSetConcentrationRatio", FConcentrationRatio);
        FCalibratorConcentrationRatio = reader->ReadDouble("RQResultSetCalibratorConcentrationRatio", FCalibratorConcentrationRatio);
        const std::uint8_t state = reader->ReadByte("RQResultSetState", static_cast<std::uint8_t>(FState));
        // Checked before the cast, since the getters compare the state by its order.
        if (state > psNegativePositive) BadStoredValue(std::string(ClassName()), "pairing state", state, psNegativePositive);
        FState = static_cast<TRQPairingState>(state);
        // Streams without error values get -1, which no real error can be; AfterLoad recognizes it
        // and calculates them.
        FNormalizedRatioError = reader->ReadDouble("RQResultSetNormalizedRatioError", -1.0);
        FConcentrationRatioError = reader->ReadDouble("RQResultSetConcentrationRatioError", -1.0);
        FCalibratorConcentrationRatioError = reader->ReadDouble("RQResultSetCalibratorConcentrationRatioError", -1.0);
    }
    FMultiplicationFactor = reader->ReadDouble("RQResultSetMultFactor", FMultiplicationFactor);
    FCorrectionFactor = reader->ReadDouble("RQResultSetCorrFactor", FCorrectionFactor);
}

void TRQPairing::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::AfterLoad(reader, owner, version);
    // !(x >= 0) also catches a NaN.
    if (!(FNormalizedRatioError >= 0) || !(FConcentrationRatioError >= 0) || !(FCalibratorConcentrationRatioError >= 0))
        DoCalculateErrors();
}

void TRQPairing::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMNamedObject::SaveSummary(verbosity, writer);
    writer->WriteDouble(FNormalizedRatio, "RQResultSetNormalizedRatio");
    writer->WriteDouble(FConcentrationRatio, "RQResultSetConcentrationRatio");
    writer->WriteDouble(FCalibratorConcentrationRatio, "RQResultSetCalibratorConcentrationRatio");
    writer->WriteEnum(Rtl::TypeInfo<TRQPairingState>(), FState, "RQResultSetState");
    writer->WriteDouble(FNormalizedRatioError, "RQResultSetNormalizedRatioError");
    writer->WriteDouble(FConcentrationRatioError, "RQResultSetConcentrationRatioError");
    writer->WriteDouble(FCalibratorConcentrationRatioError, "RQResultSetCalibratorConcentrationRatioError");
    writer->WriteDouble(FMultiplicationFactor, "RQResultSetMultFactor");
    writer->WriteDouble(FCorrectionFactor, "RQResultSetCorrFactor");
}

// ---- TRQGroup

namespace {

[[noreturn]] void MustOverride(std::string_view className, const char* operation) {
    throw Rtl::EAssertionFailed(std::string(className) + " must override " + operation);
}

std::int32_t CountOf(IRQPairingList* pairings) { return pairings ? Rtl::As<IEMList>(Intf<IRQPairingList>(pairings))->GetCount() : 0; }

// Null when the item at this place is no pairing.
Intf<IRQPairing> PairingAt(IRQPairingList* pairings, std::int32_t index) {
    return Rtl::Supports<IRQPairing>(Rtl::As<IEMList>(Intf<IRQPairingList>(pairings))->GetItems(index));
}

Intf<IEMList> ListOf(IRQResultDisplayList* display) { return Rtl::As<IEMList>(Intf<IRQResultDisplayList>(display)); }

// Stored ordinals beyond their enumeration are damage, not data.
std::uint8_t ReadOrdinal(IQblStreamReader* reader, const std::string& key, std::uint8_t current, std::uint8_t high,
                         const std::string& className, const std::string& what) {
    // The present value is the default, so a missing key keeps it and the range check passes.
    std::uint8_t value = current;
    reader->Read(&value, 1, key, &current);
    if (value > high) BadStoredValue(className, what, value, high);
    return value;
}

// The article's subscribers answer on the main thread; a calculating thread waits for them.
void PublishOnMainThread(IPubArticle* article) {
    // Without an installed system nobody can be asked: the article stays unhandled, and the caller
    // goes on with its default.
    Intf<IPublisher> publisher = NelkoInstalled() ? Nelko()->GetPublisher() : nullptr;
    if (!publisher) return;
    // On the main thread the call has to be direct, as waiting there for itself would not end. The
    // other path waits, so the lambda may refer to the caller's article.
    if (Core::isMainThread())
        publisher->Publish(article);
    else
        Core::send([&] { publisher->Publish(article); });
}

} // namespace

void TRQGroup::Constructed() {
    // Changes of the pairings reach OnModifiedHandler through the modification link.
    FPairings = Rtl::As<IRQPairingList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQPairingList::StaticClass(), AsEMRoot(), ""));
    SetupChildModification(Rtl::As<IEMRoot>(FPairings).get());
    FCorrectionFactor = 1.0;
    FMultiplicationFactor = 1.0;
    // Made by the derived class; this class throws from CreateDisplayResultList, so it cannot be
    // constructed on its own.
    FDisplayResults = CreateDisplayResultList();
    FReportDisplayResults = CreateDisplayResultList();
    // gsNone differs from each status worked out later, so the first update is seen as a change.
    FGroupStatus = gsNone;
    FCalculationState = csNotCalculated;
    TEMNamedObject::Constructed();
}

void TRQGroup::BeforeDestruction() {
    FPairings = nullptr;
    TEMNamedObject::BeforeDestruction();
}

// The mode is set directly, without the invalidation that SetMode brings.
void TRQGroup::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    FMode = AnalysisModel::cmSensitivity;
}

// The operations that depend on the kind of group throw here until a derived class overrides them.
bool TRQGroup::CanChangeCorrectionFactor() { MustOverride(ClassName(), "CanChangeCorrectionFactor"); }
TRQPairingState TRQGroup::CpState(IRQPairing*) { MustOverride(ClassName(), "CpState"); }
Intf<IRQResultDisplayList> TRQGroup::CreateDisplayResultList() { MustOverride(ClassName(), "CreateDisplayResultList"); }
Intf<IRQPairing> TRQGroup::CreatePairing(const std::string&) { MustOverride(ClassName(), "CreatePairing"); }
bool TRQGroup::IsValidPolicy(IRQGroup*) { MustOverride(ClassName(), "IsValidPolicy"); }

Intf<BaseStore::IPersistenceMgr> TRQGroup::HandleNeedPersistenceMgr() {
    return FOnNeedPersistenceMgr ? FOnNeedPersistenceMgr() : nullptr;
}

void TRQGroup::ForEachPairing(const std::function<void(IRQPairing*)>& action) {
    for (std::int32_t i = 0; i < CountOf(FPairings.get()); ++i) action(PairingAt(FPairings.get(), i).get());
}

// Another mode gives other Cp values, so the results are dropped before the change is announced.
void TRQGroup::SetMode(AnalysisModel::TCyclingCalcMode value) {
    if (value == FMode) return;
    FMode = value;
    InvalidateCalculation();
    Modified(AsEMRoot(), "Mode", mtUpdate);
}

// Zero and negative values, infinity and NaN are refused; a NaN fails the first comparison. The
// correction factor is a divisor in TRQPairing::CalculateRatios, where zero would give infinity.
void TRQGroup::CheckFactor(double value, const std::string& kind) {
    if (value > 0.0 && std::isfinite(value)) return;
    char text[128];
    std::snprintf(text, sizeof text, "%g is not a valid %s Factor", value, kind.c_str());
    throw AnalysisModel::EBaseAnalysis(text, 7202, NelkoES_Warning);
}

// The check comes before the comparison, so a bad value throws in any case. The new factor is
// passed to all the pairings and replaces factors set on single ones.
void TRQGroup::SetCorrectionFactor(double value) {
    CheckFactor(value, "Correction");
    if (value == FCorrectionFactor) return;
    FCorrectionFactor = value;
    ForEachPairing([&](IRQPairing* p) { p->SetCorrectionFactor(value); });
    Modified(AsEMRoot(), "CorrectionFactor", mtUpdate);
}

void TRQGroup::SetMultiplicationFactor(double value) {
    CheckFactor(value, "Multiplication");
    if (value == FMultiplicationFactor || !(value > 0)) return;
    FMultiplicationFactor = value;
    ForEachPairing([&](IRQPairing* p) { p->SetMultiplicationFactor(value); });
    Modified(AsEMRoot(), "MultiplicationFactor", mtUpdate);
}

// The report rows depend on the subset, so they are emptied and built again when next asked for.
void TRQGroup::SetReportSubset(ISampleSubset* value) {
    if (value == FReportSubset.get()) return;
    FReportSubset = value;
    ReportSubsetChanged();
}

void TRQGroup::ReportSubsetChanged() { ListOf(FReportDisplayResults.get())->Clear(false, true); }

// GetDisplayResults builds rows only in the calculated state. InvalidateCalculation has already
// left that state, so this clears the rows without first creating them.
void TRQGroup::DoInvalidate() { ListOf(GetDisplayResults().get())->Clear(true, true); }

void TRQGroup::SetCalculationState(TEMCalculationState value) {
    if (value == FCalculationState) return;
    // Returning to this state also has to clear the display rows, which is the work of
    // InvalidateCalculation.
    if (value == csNotCalculated)
        throw Rtl::EAssertionFailed("Cannot set calculate state to csNotCalculated directly, must call " +
                                    std::string(ClassName()) + ".InvalidateCalculation");
    FCalculationState = value;
    Modified(AsEMRoot(), "CalcState", mtUpdate);
}

// The state is set first, so change events from the steps below that lead back here end at the
// first line.
void TRQGroup::InvalidateCalculation() {
    if (FCalculationState == csNotCalculated) return;
    FCalculationState = csNotCalculated;
    DoInvalidate();
    ClearDisplayResults();
    Modified(AsEMRoot(), "CalcState", mtUpdate);
}

void TRQGroup::InformationChanged() {
    if (FOnInformationChanged) FOnInformationChanged(this);
}

// Without an import there are no samples yet whose status could be worked out.
void TRQGroup::Initialize(IRQExp* exp, bool noImport) {
    DoInitialize(exp, noImport);
    if (!noImport) UpdateGroupStatus();
}

// Display rows refer to pairings, so they are dropped together with one.
void TRQGroup::DeletePairing(std::int32_t index) {
    Rtl::As<IEMList>(FPairings)->Delete(index, true);
    ClearDisplayResults();
}

// The pairing gets its group and the group's factors before it joins the list, so it is complete
// when listeners first see it.
Intf<IRQPairing> TRQGroup::NewPairing() {
    Intf<IRQPairing> pairing = CreatePairing(FPairings->NewPairingName());
    pairing->Initialize(static_cast<IRQGroup*>(this));
    pairing->SetMultiplicationFactor(FMultiplicationFactor);
    pairing->SetCorrectionFactor(FCorrectionFactor);
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(pairing);
    Rtl::As<IEMList>(FPairings)->Add(root.get(), true);
    Modified(root.get(), "", mtCreate);
    ClearDisplayResults();
    // The new pairing has no results, so the group as a whole no longer counts as calculated.
    InvalidateCalculation();
    return pairing;
}

// ---- Calculation, status and pairing states

bool TRQGroup::PairingsValid() {
    // Answers whether DeleteInvalidPairings would remove something. Both use the same test and
    // have to stay alike, as Calculate asks here and deletes there.
    Rtl::TStringList whyNot;
    for (std::int32_t i = CountOf(FPairings.get()) - 1; i >= 0; --i) {
        Intf<IRQPairing> pairing = PairingAt(FPairings.get(), i);
        if (!pairing->GetIsValid() || !PairingPositionsValid(pairing.get(), &whyNot, nullptr)) return false;
    }
    return true;
}

void TRQGroup::DeleteInvalidPairings() {
    Rtl::TStringList whyNot;
    // Runs backwards, so that deleting a pairing does not shift the ones still to be tested.
    for (std::int32_t i = CountOf(FPairings.get()) - 1; i >= 0; --i) {
        Intf<IRQPairing> pairing = PairingAt(FPairings.get(), i);
        if (!pairing->GetIsValid() || !PairingPositionsValid(pairing.get(), &whyNot, nullptr)) DeletePairing(i);
    }
}

// Calculates in a fixed order: invalid pairings are dealt with, the derived class calculates, the
// group status is settled, and then each pairing gets its state and ratios.
void TRQGroup::Calculate() {
    SetCalculationState(csCalculating);
    try {
        // Stays true when nobody handles the article, so invalid pairings are then deleted without
        // a question.
        bool proceed = true;
        if (!PairingsValid()) {
            Intf<IRQInvalidPairingsArticle> article(Rtl::New<TRQInvalidPairingsArticle>("RelQuant", "InvalidPairings", 0));
            article->SetGroup(this);
            PublishOnMainThread(article.get());
            // Only an answer that was really given counts; a refusal aborts the calculation and
            // keeps the pairings.
            if (article->GetHandled()) proceed = article->GetOkayToDelete();
        }
        if (proceed) {
            DeleteInvalidPairings();
            DoCalculate();
            // A change event during DoCalculate may have reset the state, and that is overruled
            // here. Another state set by DoCalculate, such as csError, is kept.
            if (FCalculationState == csNotCalculated || FCalculationState == csCalculating) SetCalculationState(csCalculated);
            // Must follow the state change, as the status is gsNotCalculated for a group that is
            // not in the calculated state.
            UpdateGroupStatus();
            ForEachPairing([&](IRQPairing* p) {
                // The state comes first because CalculateRatios reads the ratio through a getter
                // that depends on it.
                SetPairingState(p);
                p->CalculateRatios();
            });
        } else {
            // The user kept the invalid pairings, so there is no result, yet it is no error
            // either.
            SetCalculationState(csAborted);
        }
    } catch (...) {
        SetCalculationState(csError);
        throw;
    }
}

// Works the status out again and, if it changed, passes the effect on to the pairings and the
// display rows.
void TRQGroup::UpdateGroupStatus() {
    const TGroupStatus status = FCalculationState == csCalculated ? DetermineGroupStatus() : gsNotCalculated;
    if (status == FGroupStatus) return;
    FGroupStatus = status;
    // Pairing states depend on the group status, so they would be out of date here.
    ForEachPairing([&](IRQPairing* p) { SetPairingState(p); });
    ClearDisplayResults();
    Modified(AsEMRoot(), "RQGroupStatus", mtUpdate);
}

void TRQGroup::SetPairingState(IRQPairing* pairing) {
    using namespace AnalysisModel;
    // The group's status decides first, then the calibrator, then the calls. A positive target
    // with an uncertain reference is psIndeterminate; a negative target gives psNegativePositive
    // with a positive reference and psNegativeUncertain with an uncertain one.
    if (FGroupStatus == gsNotCalculated) return pairing->SetState(psNotCalculated);
    if (FGroupStatus != gsValid) return pairing->SetState(psUnusable);
    if (!PairingCalibratorValid(pairing)) return pairing->SetState(psInvalid);
    const TPCRDetectorCall target = pairing->GetTargetCall();
    // A call that has not been calculated leaves the pairing's state as it is.
    if (target == pdcNotCalculated) return;
    // Replicates that disagree do not make a trustworthy negative.
    if (target == pdcNegative && !pairing->TargetCallsSame()) return pairing->SetState(psInvalid);
    const TPCRDetectorCall reference = pairing->GetReferenceCall();
    if (reference == pdcNotCalculated) return;
    // Without a reference signal there is nothing to relate the target to.
    if (reference == pdcNegative) return pairing->SetState(psInvalid);
    switch (target) {
    case pdcNegative: pairing->SetState(reference == pdcUncertain ? psNegativeUncertain : psNegativePositive); break;
    case pdcUncertain: pairing->SetState(psIndeterminate); break;
    // The Cp range is consulted only when both calls are positive.
    default: pairing->SetState(reference == pdcPositive ? CpState(pairing) : psIndeterminate); break;
    }
}

// Merges two states, the more doubtful one winning: psPositive gives way to the candidate,
// psIndeterminate only to psCalibratorIndeterminate, and other states stay.
TRQPairingState TRQGroup::PickState(TRQPairingState current, TRQPairingState candidate) {
    switch (current) {
    case psIndeterminate: return candidate == psCalibratorIndeterminate ? psCalibratorIndeterminate : psIndeterminate;
    case psPositive: return candidate;
    default: return current;
    }
}

// The limits are inclusive and the calibrator is tested first. With a range of 10 to 30, a
// calibrator at 35 gives psCalibratorIndeterminate, and a sample at 31 beside a calibrator at 20
// gives psIndeterminate.
TRQPairingState TRQGroup::InRange(double minCp, double maxCp, double cp, double calibratorCp) {
    const auto inside = [&](double v) { return v >= minCp && v <= maxCp; };
    // Limits of 0 and 0 mean that no range was set for the calibrator.
    if (!inside(calibratorCp) && !(minCp == 0 && maxCp == 0)) return psCalibratorIndeterminate;
    if (!inside(cp)) return psIndeterminate;
    return psPositive;
}

bool TRQGroup::UpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                       const Rtl::Variant& value, TRQSampleProperty property) {
    // Taken before the change, to notice below when the group loses its last calibrator.
    const TRQCalibratorState before = GetCalibratorState();
    const bool result = DoUpdateSampleInformation(exp, sampleData, position, value, property);
    if (property == spCpRangeLow || property == spCpRangeHigh || property == spSampleType) UpdateGroupStatus();
    // Without calibrators there is nothing to normalize against, so both factors return to their
    // neutral value.
    if (before != csNone && GetCalibratorState() == csNone) {
        SetMultiplicationFactor(1.0);
        SetCorrectionFactor(1.0);
    }
    return result;
}

// ---- Display rows

void TRQGroup::CreateDisplayResults(IRQPairingList* pairings, IRQResultDisplayList* display) {
    Intf<IEMList> rows = ListOf(display);
    const std::int32_t count = CountOf(pairings);
    // Rows already present are taken as current, so whoever changes the results has to clear them.
    // A group that is not calculated or not valid shows none.
    if (FCalculationState != csCalculated || rows->GetCount() != 0 || count == 0 || FGroupStatus != gsValid) return;
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(rows);
    root->BeginUpdate();
    try {
        // Pairings with the same calibrators are shown together. If the first and third of three
        // share theirs, the rows are: calibrator, first, third, a blank, calibrator, second.
        std::vector<bool> shown(static_cast<std::size_t>(count), false);
        for (std::int32_t i = 0; i < count; ++i) {
            if (shown[static_cast<std::size_t>(i)]) continue;
            Intf<IRQPairing> pairing = PairingAt(pairings, i);
            if (rows->GetCount() != 0) display->AddBlankDisplay();
            display->AddCalibratorPairing(pairing.get());
            display->AddPairing(pairing.get());
            shown[static_cast<std::size_t>(i)] = true;
            for (std::int32_t j = 0; j < count; ++j) {
                if (shown[static_cast<std::size_t>(j)]) continue;
                Intf<IRQPairing> other = PairingAt(pairings, j);
                if (!other->CalibratorsSame(pairing.get())) continue;
                display->AddPairing(other.get());
                shown[static_cast<std::size_t>(j)] = true;
            }
        }
    } catch (...) {
        // Ends the update on the failing path too, or the list would stay silent from then on.
        root->EndUpdate();
        throw;
    }
    root->EndUpdate();
    // One announcement for the finished list.
    if (rows->GetCount() != 0) root->Modified(root.get(), "", mtUpdate);
}

// Rows are made on demand, so a result that is never shown costs nothing.
Intf<IRQResultDisplayList> TRQGroup::GetDisplayResults() {
    CreateDisplayResults(FPairings.get(), FDisplayResults.get());
    return FDisplayResults;
}

Intf<IRQPairingList> TRQGroup::ReportPairings() {
    Intf<IRQPairingList> list = Rtl::As<IRQPairingList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQPairingList::StaticClass(), nullptr, ""));
    Intf<IEMList> items = Rtl::As<IEMList>(list);
    // The pairings belong to the group; this list only refers to them and must not take them along
    // when it goes.
    items->SetOwnsItems(false);
    ForEachPairing([&](IRQPairing* p) {
        if (UsePairingForReport(p)) items->Add(Rtl::As<IEMRoot>(Intf<IRQPairing>(p)).get(), false);
    });
    return list;
}

Intf<IRQResultDisplayList> TRQGroup::GetReportDisplayResults() {
    // The pairings for the report are chosen only when rows are built or tested;
    // FReportDisplayResults keeps the rows between calls.
    CreateDisplayResults(ReportPairings().get(), FReportDisplayResults.get());
    return FReportDisplayResults;
}

// Collects the samples of the pairings chosen for the report into a new list for the caller.
Intf<IEMList> TRQGroup::GetPairingSamples() {
    Intf<IRQPairingList> chosen = ReportPairings();
    Intf<IEMList> samples = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), nullptr, ""));
    for (std::int32_t i = 0; i < CountOf(chosen.get()); ++i) PairingAt(chosen.get(), i)->AddPairingSamples(samples.get());
    return samples;
}

void TRQGroup::ClearDisplayResults() {
    Intf<IEMList> rows = ListOf(FDisplayResults.get());
    // Remembered before clearing: listeners are asked to refresh only if there were rows to lose.
    const bool held = rows->GetCount() != 0;
    rows->Clear(false, true);
    if (held) {
        Intf<IEMRoot> root = Rtl::As<IEMRoot>(rows);
        root->Modified(root.get(), "", mtRefresh);
    }
    Intf<IEMList> report = ListOf(FReportDisplayResults.get());
    // The report rows are dropped quietly, and the next report builds them again.
    if (report->GetCount() != 0) report->Clear(false, true);
}

// ---- Templates

bool TRQGroup::CanApplyTemplateGroup(IRQGroup* source, Rtl::TStrings* whyNot) {
    // Stops at the first pairing whose positions do not fit; the test itself adds the reason to
    // whyNot.
    Intf<IRQPairingList> pairings = source->GetPairings();
    for (std::int32_t i = 0; i < CountOf(pairings.get()); ++i)
        if (!PairingPositionsValid(PairingAt(pairings.get(), i).get(), whyNot, source)) return false;
    return true;
}

void TRQGroup::AfterTemplate(IRQGroup* source, Rtl::IInterface* root) {
    // The derived class brings its sides over first, since the pairings refer to their samples.
    DoAfterTemplate(source, root);
    SetMode(source->GetMode());
    SetName(Rtl::As<IEMNamedObject>(Intf<IRQGroup>(source))->GetName());
    // Passes the group's factors to the pairings already present; a pairing's own factors from the
    // template follow in its AfterTemplate.
    SetCorrectionFactor(source->GetCorrectionFactor());
    SetMultiplicationFactor(source->GetMultiplicationFactor());
    // The number of pairings is matched first, as the template's are applied by index: with 2 here
    // and 5 there, 3 are created; surplus ones are deleted from the end.
    Intf<IRQPairingList> theirs = source->GetPairings();
    while (CountOf(FPairings.get()) < CountOf(theirs.get())) NewPairing();
    while (CountOf(FPairings.get()) > CountOf(theirs.get())) Rtl::As<IEMList>(FPairings)->Delete(CountOf(FPairings.get()) - 1, true);
    for (std::int32_t i = 0; i < CountOf(FPairings.get()); ++i)
        PairingAt(FPairings.get(), i)->AfterTemplate(PairingAt(theirs.get(), i).get());
    UpdateGroupStatus();
    // Not left to UpdateGroupStatus, which returns early when the status is unchanged and would
    // leave new pairings without a state.
    ForEachPairing([&](IRQPairing* p) { SetPairingState(p); });
    InformationChanged();
}

// ---- Reactions to changes

void TRQGroup::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMNamedObject::DoModified(target, propertyName, type);
    Intf<IEMRoot> sender(target);
    // A pairing added or removed makes the results incomplete; the emptied names of other objects
    // do not matter here.
    if (type == mtInsert || type == mtDeleted || type == mtClear) {
        if (sender && Rtl::Supports<IRQPairing>(sender)) InvalidateCalculation();
        return;
    }
    if (type != mtUpdate) return;
    if (propertyName == "CalcState") {
        Intf<IRQGroupData> data = sender ? Rtl::Supports<IRQGroupData>(sender) : nullptr;
        // A side that lost its results takes the group along; other state changes of a side do
        // not.
        if (data && data->GetCalculationState() == csNotCalculated) InvalidateCalculation();
    } else if (propertyName == "CorrectionFactor" || propertyName == "MultiplicationFactor") {
        InvalidateCalculation();
    } else if (propertyName == "RQGrouDataColorCompID") {
        InformationChanged();
    }
}

void TRQGroup::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                 TModificationType type) {
    // Handles changes of the objects the group holds, sorted by the kind of the sender; DoModified
    // above goes by event type and name.
    TEMNamedObject::OnModifiedHandler(sender, root, propertyName, type);
    Intf<IEMRoot> target(root);
    if (!target) return;
    if (Rtl::Supports<IRQPairingList>(target) || Rtl::Supports<IRQPairing>(target)) {
        ClearDisplayResults();
    } else if (Rtl::Supports<IRQGroupData>(target)) {
        // New samples or another numerator change the positions the pairings rest on, so the
        // pairings are removed as a whole.
        if (IsNumeratorProperty(propertyName) || propertyName == "RQGroupDataSamples")
            Rtl::As<IEMRoot>(FPairings)->Clear(true, true);
        else
            ClearDisplayResults();
        UpdateGroupStatus();
    } else if (Rtl::Supports<IRQStandard>(target)) {
        UpdateGroupStatus();
        // The states may depend on the standard even when the group status stays the same.
        ForEachPairing([&](IRQPairing* p) { SetPairingState(p); });
        ClearDisplayResults();
    } else if (Intf<IRQSample> sample = Rtl::Supports<IRQSample>(target)) {
        if (propertyName == "Included") {
            const TRQSampleTypeSet types = sample->GetSampleType();
            // Only negatives and calibrators take part in the group status; leaving out an
            // ordinary sample affects the rows alone.
            if (IsNegativeSample(types) || IsCalibratorSample(types)) UpdateGroupStatus();
            ClearDisplayResults();
        } else if (propertyName == "RQSampleReplicateOf") {
            UpdateGroupStatus();
        }
    }
}

// ---- Stream and summary

void TRQGroup::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    // The pairings are written with the group as owner, which is how they find it again on
    // loading.
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FPairings).get(), this, "RQGroupResultSets");
    const std::uint8_t status = FGroupStatus, state = FCalculationState;
    writer->Write(&status, 1, "RQGroupStatus");
    writer->WriteDouble(FCorrectionFactor, "CorrectionFactor");
    writer->WriteDouble(FMultiplicationFactor, "MultiplicationFactor");
    // A template has settings but no results, so the calculation state is left out.
    if (!writer->OptionsAreSet(TemplateOption)) writer->Write(&state, 1, "CalcState");
    writer->WriteEnum(Rtl::TypeInfo<AnalysisModel::TCyclingCalcMode>(), FMode, "Mode");
}

void TRQGroup::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    const std::string className(ClassName());
    // Before version 3 no status was stored; AfterLoad works it out once the group is complete.
    FGroupStatus = version > 2 ? static_cast<TGroupStatus>(ReadOrdinal(reader, "RQGroupStatus", FGroupStatus, gsNone, className, "group status"))
                               : gsNone;
    if (Intf<IRQExpCopier> copier = owner ? owner->GetInterface<IRQExpCopier>() : nullptr) {
        // The analysis owns its groups: the handler holds it uncounted.
        IRQExpCopier* analysis = copier.get();
        FOnCopyExperiment = [analysis](IEMExperiment* exp) { return analysis->CopyExperiment(exp); };
    }
    // Earlier versions kept the factors on the pairings only; AfterLoad takes them from there.
    if (version > 3) {
        FCorrectionFactor = reader->ReadDouble("CorrectionFactor", FCorrectionFactor);
        FMultiplicationFactor = reader->ReadDouble("MultiplicationFactor", FMultiplicationFactor);
    }
    if (!reader->OptionsAreSet(TemplateOption))
        FCalculationState = static_cast<TEMCalculationState>(
            ReadOrdinal(reader, "CalcState", FCalculationState, csCalculated, className, "calculation state"));
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FPairings).get(), this, "RQGroupResultSets");
    FMode = static_cast<AnalysisModel::TCyclingCalcMode>(
        reader->ReadEnum(Rtl::TypeInfo<AnalysisModel::TCyclingCalcMode>(), "Mode", FMode));
}

void TRQGroup::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::AfterLoad(reader, owner, version);
    // In these streams the pairings carried the group's factors, so the first one can supply them.
    // The fields are set directly, so the pairings keep their own.
    if (version < 4 && CountOf(FPairings.get()) > 0) {
        Intf<IRQPairing> first = PairingAt(FPairings.get(), 0);
        FCorrectionFactor = first->GetCorrectionFactor();
        FMultiplicationFactor = first->GetMultiplicationFactor();
    }
    if (version < 3) UpdateGroupStatus();
}

void TRQGroup::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMNamedObject::SaveSummary(verbosity, writer);
    // The pairings are left out at the lowest verbosity.
    if (verbosity != svLow) SaveChildSummary(Rtl::As<IEMRoot>(FPairings).get(), verbosity, writer);
}

// ---- TEMRelQuantAnalysis

namespace {

// The experiment's run, subsets and compensations, nil where it has none.
Intf<IExperimentDataSource> SourceOf(IEMExperiment* exp) {
    // Null for a null experiment or one that is no data source, which the lookups below pass on.
    return exp ? Rtl::Supports<IExperimentDataSource>(Intf<IEMExperiment>(exp)) : nullptr;
}
Intf<IBaseRun> RunOf(IEMExperiment* exp) {
    Intf<IExperimentDataSource> source = SourceOf(exp);
    return source ? source->GetRun() : nullptr;
}
Intf<IEMList> CCsOf(IEMExperiment* exp) {
    Intf<IExperimentDataSource> source = SourceOf(exp);
    return source ? source->GetColorCompensations() : nullptr;
}

// An object without a UID gives an empty text.
std::string UIDOf(Rtl::IInterface* object) {
    Intf<IEMPersistent> persistent = object ? Rtl::Supports<IEMPersistent>(Intf<Rtl::IInterface>(object)) : nullptr;
    return persistent ? persistent->GetUID() : std::string();
}

// 0 without a run: an existing copy then counts as recent enough whatever its date.
double RunModified(IEMExperiment* exp) {
    Intf<IBaseRun> run = RunOf(exp);
    Intf<IEMPersistent> persistent = run ? Rtl::Supports<IEMPersistent>(run) : nullptr;
    return persistent ? persistent->GetLastModified() : 0.0;
}

Intf<IColorCompensationList> CCListOf(IEMExperiment* exp) {
    Intf<IEMList> list = CCsOf(exp);
    return list ? Rtl::Supports<IColorCompensationList>(list) : nullptr;
}

} // namespace

void TEMRelQuantAnalysis::Constructed() {
    // Both lists exist before loading, which reads into them. Their changes reach the analysis
    // through the modification links.
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    FGroups = Rtl::As<IEMList>(model->CreateObject(&TEMList::StaticClass(), AsEMRoot(), ""));
    SetupChildModification(Rtl::As<IEMRoot>(FGroups).get());
    FExpList = Rtl::As<IRQExpList>(model->CreateObject(&TRQExpList::StaticClass(), AsEMRoot(), ""));
    SetupChildModification(Rtl::As<IEMRoot>(FExpList).get());
    FNextGroupNumber = 1;
    // -1 means no program chosen; DoPrepare needs one of 0 or more.
    FSelectedProgram = -1;
    TBaseAnalysis::Constructed();
}

void TEMRelQuantAnalysis::BeforeDestruction() {
    // Has to run while the containing experiment is still known, as the handler is removed from
    // that experiment's list.
    ClearExpModifiedHandlers();
    FContainingExperiment = nullptr;
    FGroups = nullptr;
    FExpList = nullptr;
    TBaseAnalysis::BeforeDestruction();
}

Intf<IRQGroup> TEMRelQuantAnalysis::CreateGroup(const std::string&) {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override CreateGroup");
}

void TEMRelQuantAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TBaseAnalysis::Initialize(setupInfo);
    // Older analyses come from streams only. AfterLoad also calls this for an experiment without a
    // copy, so such a load ends with this exception.
    throw AnalysisModel::EBaseAnalysis("Can't create an old rel quant analysis.", 7189, NelkoES_Warning);
}

Intf<IRQGroup> TEMRelQuantAnalysis::GetGroup(std::int32_t index) { return Rtl::Supports<IRQGroup>(FGroups->GetItems(index)); }

std::int32_t TEMRelQuantAnalysis::IndexOfGroup(IRQGroup* group) {
    return group ? FGroups->IndexOf(Rtl::As<IEMRoot>(Intf<IRQGroup>(group)).get()) : -1;
}

// Answers for the first group; empty without one.
std::string TEMRelQuantAnalysis::GetInformation() {
    return GetGroupCount() > 0 ? GetGroup(0)->GetInformation() : std::string();
}

Intf<Rtl::IInterface> TEMRelQuantAnalysis::GetTarget() {
    // Changes are aimed at the experiment that holds the analysis, or at the analysis itself while
    // it stands alone.
    if (FContainingExperiment) return Intf<Rtl::IInterface>(FContainingExperiment);
    return Intf<Rtl::IInterface>(static_cast<IEMRelQuantAnalysis*>(this));
}

Intf<IRQExp> TEMRelQuantAnalysis::GetRQExp(std::int32_t index) { return Rtl::Supports<IRQExp>(FExpList->GetRQExp(index)); }

// Used by group data while they load, to turn a stored UID and date into a copy.
Intf<IRQExp> TEMRelQuantAnalysis::GetRQExp(const std::string& uid, double lastModified) {
    const std::int32_t index = FExpList->IndexOfRQExp(uid, lastModified);
    return index >= 0 ? GetRQExp(index) : nullptr;
}

// The first copy is the one of the containing experiment: CopyExperiment answers it for that
// experiment, and new groups start from it.
Intf<IRQExp> TEMRelQuantAnalysis::Copy0() {
    return Rtl::As<IEMList>(FExpList)->GetCount() > 0 ? GetRQExp(0) : nullptr;
}

// Kept here and handed to the groups present now; each clears its own report rows.
void TEMRelQuantAnalysis::SetReportSubset(ISampleSubset* subset) {
    if (subset == FReportSubset.get()) return;
    FReportSubset = subset;
    for (std::int32_t i = 0; i < GetGroupCount(); ++i) GetGroup(i)->SetReportSubset(FReportSubset.get());
}

Intf<IExpModelExtension> TEMRelQuantAnalysis::GetModelExtension() {
    Intf<IExpModelExtension> extension = TBaseAnalysis::GetModelExtension();
    // Without an extension of its own the analysis uses that of its experiment.
    if (!extension && FContainingExperiment) extension = Rtl::As<IEMRoot>(Intf<IEMExperiment>(FContainingExperiment))->GetModelExtension();
    return extension;
}

Intf<IPersistenceMgr> TEMRelQuantAnalysis::GetPersistenceMgr() {
    Intf<IPersistenceMgr> manager = TBaseAnalysis::GetPersistenceMgr();
    // The same fallback for the database connection, which the experiment usually has.
    if (manager || !FContainingExperiment) return manager;
    Intf<IBasePCImpl> stored = Rtl::Supports<IBasePCImpl>(Intf<IEMExperiment>(FContainingExperiment));
    return stored ? stored->GetPersistenceMgr() : nullptr;
}

void TEMRelQuantAnalysis::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TBaseAnalysis::SaveSummary(verbosity, writer);
    if (verbosity != svLow && GetGroupCount() > 0) SaveChildSummary(Rtl::As<IEMRoot>(GetGroup(0)).get(), verbosity, writer);
}

void TEMRelQuantAnalysis::FireInformationChanged() {
    if (TOnInformationChanged handler = GetOnInformationChanged()) handler(this);
}

void TEMRelQuantAnalysis::AttachGroupEvents(IRQGroup* group) {
    // The callbacks hold the analysis uncounted, so a group must not use them after its analysis
    // is gone.
    group->SetOnNeedPersistenceMgr([this] { return GetPersistenceMgr(); });
    group->SetOnInformationChanged([this](Rtl::TObject*) { FireInformationChanged(); });
}

Intf<IRQGroup> TEMRelQuantAnalysis::AddNewGroup(bool noImport) {
    // A group takes its samples from the first copy, so there must be one.
    if (Rtl::As<IEMList>(FExpList)->GetCount() == 0)
        throw Rtl::EAssertionFailed("Cannot create a new group, Analysis is not setup correctly");
    Intf<IRQGroup> group = CreateGroup("Group " + std::to_string(FNextGroupNumber));
    // Moved on with each new group, so names are not given twice when a group is deleted.
    ++FNextGroupNumber;
    // These callbacks have to be in place before Initialize, which may import the experiment and
    // ask for them.
    group->SetOnCopyExperiment([this](IEMExperiment* exp) { return CopyExperiment(exp); });
    group->SetOnNeedAnalysisNotes([this] { return GetNotes(); });
    group->SetOnNeedIgnoreTemplateCC([this] { return GetIgnoreTemplateCC(); });
    group->Initialize(Copy0().get(), noImport);
    AttachGroupEvents(group.get());
    FGroups->Add(Rtl::As<IEMRoot>(group).get(), true);
    return group;
}

// Answers a copy of the experiment and makes one only if none fits, so groups that use the same
// experiment share it.
Intf<IRQExp> TEMRelQuantAnalysis::CopyExperiment(IEMExperiment* experiment) {
    const std::string uid = UIDOf(experiment);
    Intf<IEMList> copies = Rtl::As<IEMList>(FExpList);
    // For the containing experiment the first copy is taken whatever its date.
    if (FContainingExperiment && UIDOf(FContainingExperiment) == uid && copies->GetCount() > 0) return GetRQExp(0);
    const double modified = RunModified(experiment);
    Intf<IRQExp> found;
    for (std::int32_t i = 0; i < copies->GetCount(); ++i) {
        Intf<IRQExp> copy = GetRQExp(i);
        // The last copy that is at least as new as the run wins: for a run modified at 6, a copy
        // dated 8 fits and one dated 5 does not.
        if (copy->GetOriginalUID() == uid && copy->GetLastModified() >= modified) found = copy;
    }
    if (found) return found;
    TRTL_MREWSync* guard = GetDataGuard();
    // Creating and adding happen under the write lock, which is released on both ways out.
    guard->StartWriting();
    try {
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExperiment", AsEMRoot(), "");
        if (Intf<IRQExpImpl> impl = Rtl::Supports<IRQExpImpl>(made))
            impl->Initialize(experiment, uid, modified, copies->GetCount(), GetSampleSiblingName(), GetSampleModuleName());
        copies->Add(made.get(), true);
        found = Rtl::Supports<IRQExp>(made);
    } catch (...) {
        guard->StopWriting();
        throw;
    }
    guard->StopWriting();
    return found;
}

// Calculates group after group. One that does not reach the calculated state passes its state on
// to the analysis, and the remaining groups are still calculated.
void TEMRelQuantAnalysis::DoCalculate() {
    TBaseAnalysis::DoCalculate();
    for (std::int32_t i = 0; i < GetGroupCount(); ++i) {
        Intf<IRQGroup> group = GetGroup(i);
        group->Calculate();
        const TEMCalculationState state = group->GetCalculationState();
        if (state == csCalculated) continue;
        // The not-calculated state is entered by invalidating, as the direct setters elsewhere
        // refuse it.
        if (state == csNotCalculated)
            InvalidateCalculation();
        else
            SetCalculationState(state);
    }
}

// Both the program and the subset must be chosen before a calculation can be prepared.
bool TEMRelQuantAnalysis::DoPrepare() {
    return TBaseAnalysis::DoPrepare() && FSelectedProgram >= 0 && !FDefaultSubsetName.empty();
}

void TEMRelQuantAnalysis::SetSelectedProgram(std::int32_t value) {
    if (value == FSelectedProgram) return;
    FSelectedProgram = value;
    Modified(AsEMRoot(), "ProgNo", mtUpdate);
    // The groups get the program as their default after the analysis has announced it.
    for (std::int32_t i = 0; i < GetGroupCount(); ++i) GetGroup(i)->SetDefaultProgram(value);
    FireInformationChanged();
}

// Ignores a number that is not above the group count or whose name is taken: with 3 groups, 3 is
// refused, and 4 is accepted unless a "Group 4" exists.
void TEMRelQuantAnalysis::SetNextGroupNumber(std::int32_t value) {
    if (GetGroupCount() >= value) return;
    const std::string name = "Group " + std::to_string(value);
    for (std::int32_t i = 0; i < GetGroupCount(); ++i)
        if (Rtl::As<IEMNamedObject>(FGroups->GetItems(i))->GetName() == name) return;
    FNextGroupNumber = value;
}

// Analyses match when they have equally many groups and these match one by one, in order.
bool TEMRelQuantAnalysis::IsValidPolicy(Rtl::IInterface* policy) {
    Intf<IEMRelQuantAnalysis> other = policy ? Rtl::Supports<IEMRelQuantAnalysis>(Intf<Rtl::IInterface>(policy)) : nullptr;
    if (!other || other->GetGroupCount() != GetGroupCount()) return false;
    for (std::int32_t i = 0; i < GetGroupCount(); ++i)
        if (!GetGroup(i)->IsValidPolicy(other->GetGroup(i).get())) return false;
    return true;
}

// ---- Changes, the containing experiment's compensations

void TEMRelQuantAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // Passes on what concerns the containing experiment and drops results that lost their base.
    // Insertions are handled first and on their own.
    TBaseAnalysis::DoModified(target, propertyName, type);
    Intf<IEMRoot> sender(target);
    if (type == mtInsert) {
        Intf<IColorCompensation> cc = sender ? Rtl::Supports<IColorCompensation>(sender) : nullptr;
        Intf<IRQExp> copy = Copy0();
        if (!FContainingExperiment || !cc || !copy) return;
        Intf<IColorCompensationList> own = copy->GetColorCompensations(), theirs = CCListOf(FContainingExperiment);
        // Adds a compensation only if the experiment lacks its id. HandleContainingExpCCChange
        // makes the same test the other way, so the two lists do not keep feeding each other.
        if (own && theirs && own->IndexOfId(cc->GetId()) >= 0 && theirs->IndexOfId(cc->GetId()) < 0)
            CCsOf(FContainingExperiment)->Add(sender.get(), true);
        return;
    }
    if (propertyName == "CalcState") {
        Intf<IRQGroup> group = sender ? Rtl::Supports<IRQGroup>(sender) : nullptr;
        // A group without results leaves the analysis without complete ones.
        if (group && group->GetCalculationState() == csNotCalculated) InvalidateCalculation();
    } else if (propertyName == "Subset") {
        Intf<IRQGroupData> data = sender ? Rtl::Supports<IRQGroupData>(sender) : nullptr;
        Intf<IRQExp> experiment = data ? data->GetSampleExperiment() : nullptr;
        Intf<ISampleSubset> subset = data ? data->GetSubset() : nullptr;
        // Only the first copy belongs to the containing experiment; subsets of other experiments
        // have no place there.
        if (!experiment || !subset || !FContainingExperiment || experiment->GetIndex() != 0) return;
        Intf<IExperimentDataSource> source = SourceOf(FContainingExperiment);
        Intf<IEMList> list = source ? source->GetSubsets() : nullptr;
        Intf<ISampleSubsetList> subsets = list ? Rtl::Supports<ISampleSubsetList>(list) : nullptr;
        const std::string name = Rtl::As<IEMNamedObject>(subset)->GetName();
        // A subset of the same name is left as it is, even if its samples differ.
        if (!subsets || Rtl::As<IEMList>(subsets)->IndexOfName(name) >= 0) return;
        Intf<ISampleSubset> made = subsets->AddNewItem(name, true, subset->GetForReport(), true);
        Intf<ISampleList> samples = subset->GetSampleList();
        const std::int32_t count = samples ? Rtl::As<IEMList>(samples)->GetCount() : 0;
        // Rebuilt from positions, because the sample objects of the copy are not those of the
        // experiment.
        for (std::int32_t i = 0; made && i < count; ++i) made->AddSample(samples->GetSampleItems(i)->GetPosition(), true);
    }
}

// The opposite way: a compensation added to the experiment also reaches the first copy, unless its
// id is already there.
void TEMRelQuantAnalysis::HandleContainingExpCCChange(Rtl::TObject*, IEMRoot* root, const std::string&,
                                                      TModificationType type) {
    Intf<IEMRoot> target(root);
    Intf<IColorCompensation> cc = type == mtInsert && target ? Rtl::Supports<IColorCompensation>(target) : nullptr;
    Intf<IRQExp> copy = Copy0();
    Intf<IColorCompensationList> own = copy ? copy->GetColorCompensations() : nullptr;
    if (cc && own && own->IndexOfId(cc->GetId()) < 0) Rtl::As<IEMList>(own)->Add(target.get(), true);
}

void TEMRelQuantAnalysis::SetExpModifiedHandlers() {
    // The flag keeps the handler from being added twice when an analysis is loaded again.
    if (FExpHandlersSet || !FContainingExperiment) return;
    Intf<IEMList> ccs = CCsOf(FContainingExperiment);
    if (!ccs) return;
    Rtl::As<IEMRoot>(ccs)->AddModifiedHandler(CCHandler());
    FExpHandlersSet = true;
}

// Also runs during destruction, so a failure is reported and not thrown.
void TEMRelQuantAnalysis::ClearExpModifiedHandlers() {
    if (!FExpHandlersSet) return;
    try {
        Intf<IEMList> ccs = CCsOf(FContainingExperiment);
        if (ccs) Rtl::As<IEMRoot>(ccs)->RemoveModifiedHandler(CCHandler());
    } catch (...) {
        ReportSilentException(0, NelkoES_Warning, std::current_exception());
    }
    FExpHandlersSet = false;
}

// ---- Stream and templates

void TEMRelQuantAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseAnalysis::SaveToStream(writer, owner);
    Intf<IEMList> copies = Rtl::As<IEMList>(FExpList);
    // Copies without a use are dropped, from the end so that indexes stay right; the first is kept
    // regardless. Use counts of 0, 0 and 2 leave the first and third.
    for (std::int32_t i = copies->GetCount() - 1; i >= 1; --i)
        if (FExpList->GetRQExp(i)->GetUseCount() == 0) copies->Delete(i, true);
    // After dropping, each copy's index has to match its place again.
    for (std::int32_t i = 0; i < copies->GetCount(); ++i) FExpList->GetRQExp(i)->SetExperimentIndex(i);
    // Copies go before the groups, which refer to them by UID and date.
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FExpList).get(), owner, "RQExpList");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FGroups).get(), this, "RQGroups");
    writer->WriteInteger(FNextGroupNumber, "NextGroupNumber");
    writer->WriteInteger(FSelectedProgram, "DefaultProgNo");
    writer->WriteString(FDefaultSubsetName, "SubsetName");
    writer->WriteBoolean(FAllowCCChange, "ChangeCC");
}

void TEMRelQuantAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseAnalysis::LoadFromStream(reader, owner, version);
    // A version 1 stream cannot be read further.
    if (version < 2)
        throw AnalysisModel::EBaseAnalysis("Cannot read a RelQuant analysis older than version 2.", 7190, NelkoES_Warning);
    if (version >= 7) {
        FDefaultSubsetName = reader->ReadString("SubsetName", FDefaultSubsetName);
        FSelectedProgram = reader->ReadInteger("DefaultProgNo", FSelectedProgram);
    }
    // While a template is being applied, the copies and groups in place must stay;
    // AfterApplyTemplate then merges the template's into them.
    if (!FTemplateLoading) {
        // The copies repair old versions from an experiment given as owner, so it is passed along
        // when there is one.
        Rtl::TObject* context = dynamic_cast<TEMExperiment*>(owner) ? owner : this;
        reader->ReadObject(Rtl::Supports<IQblStreamable>(FExpList).get(), context, "RQExpList");
        // Groups need the finder of this analysis to get at their copies, so they are read with it
        // as owner. Streams before version 5 hold none here.
        if (version >= 5) reader->ReadObject(Rtl::Supports<IQblStreamable>(FGroups).get(), this, "RQGroups");
    }
    FNextGroupNumber = reader->ReadInteger("NextGroupNumber", FNextGroupNumber);
    if (Intf<IEMExperiment> exp = owner ? owner->GetInterface<IEMExperiment>() : nullptr)
        FContainingExperimentUID = UIDOf(exp.get());
    FAllowCCChange = reader->ReadBoolean("ChangeCC", FAllowCCChange);
}

void TEMRelQuantAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseAnalysis::AfterLoad(reader, owner, version);
    Intf<IEMExperiment> exp = owner ? owner->GetInterface<IEMExperiment>() : nullptr;
    const bool isTemplate = reader->OptionsAreSet(TemplateOption);
    Intf<IRQExp> copy = Copy0();
    if (!isTemplate && exp) {
        // A template is not tied to an experiment; otherwise the link, the UID and the
        // compensation handler are set together.
        FContainingExperiment = exp.get();
        FContainingExperimentUID = UIDOf(exp.get());
        SetExpModifiedHandlers();
        Intf<IBaseRun> run = RunOf(exp.get());
        // Streams before version 7 lack these details in the copy, and the run can still supply
        // them.
        if (version < 7 && copy && run) {
            Intf<IRQExpImpl> impl = Rtl::As<IRQExpImpl>(copy);
            impl->SetInstrumentID(run->GetInstrumentId());
            impl->SetInstrumentCalibrationDate(run->GetInstrumentCalibrationDate());
            if (Intf<IRunFacts> facts = Rtl::Supports<IRunFacts>(run)) impl->SetLotNo(facts->GetLotNo());
            impl->SetTechnician(run->GetTechnician());
        }
    }
    if (!copy) {
        // An experiment without any copy cannot be used; Initialize reports that by throwing.
        if (!isTemplate && exp) Initialize(nullptr);
    } else {
        Intf<IRQExpImpl> impl = Rtl::As<IRQExpImpl>(copy);
        if (impl->GetRefreshSamples() && exp) impl->CopySampleInformation(exp.get(), GetSampleSiblingName(), GetSampleModuleName());
        if (exp) {
            Intf<ICalculatorMgrAware> aware = Rtl::Supports<ICalculatorMgrAware>(exp);
            // The experiment's own calculators replace those read from the stream, or none if it
            // has no manager.
            impl->SetCalculatorMgr(aware ? aware->GetCalculatorMgr().get() : nullptr);
            // A capacity of 0 or less means the stream did not hold one.
            if (copy->GetMaxPossibleSamples() <= 0) {
                Intf<IBaseRun> run = RunOf(exp.get());
                Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
                Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
                if (programs) impl->SetMaxPossibleSamples(programs->GetMaxPossibleSamples());
            }
        }
    }
    // Callbacks are not part of a stream, so loaded groups get theirs here.
    for (std::int32_t i = 0; i < GetGroupCount(); ++i) AttachGroupEvents(GetGroup(i).get());
}

void TEMRelQuantAnalysis::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    // Two flags with different spans: this one lasts until AfterApplyTemplate is done,
    // FTemplateLoading only while the template's stream is read.
    FInTemplateApply = true;
    TBaseAnalysis::BeforeApplyTemplate(aTemplate);
    FTemplateLoading = true;
}

bool TEMRelQuantAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* whyNot) {
    // The reasons for a refusal go into this list, so it is required.
    if (!whyNot) throw Rtl::EAssertionFailed("CanApplyTemplate needs a list for the reasons");
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IEMRelQuantAnalysis> source = object ? Rtl::Supports<IEMRelQuantAnalysis>(object) : nullptr;
    if (!source) {
        Intf<IObjectClass> schemaClass = GetObjectClass();
        whyNot->Add("Template is not a " + (schemaClass ? schemaClass->GetDescription() : std::string(ClassName())) + " Template");
        return false;
    }
    bool result = true;
    // Compares only as many groups as both have, since AfterApplyTemplate creates or deletes the
    // rest: 3 here and 1 in the template test one.
    const std::int32_t count = std::min(GetGroupCount(), source->GetGroupCount());
    for (std::int32_t i = 0; result && i < count; ++i) result = GetGroup(i)->CanApplyTemplateGroup(source->GetGroup(i).get(), whyNot);
    return result;
}

void TEMRelQuantAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    // Reset before anything that can throw, so a later ordinary load reads its copies and groups
    // again.
    FTemplateLoading = false;
    try {
        Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
        if (Intf<IEMRelQuantAnalysisImpl> source = object ? Rtl::Supports<IEMRelQuantAnalysisImpl>(object) : nullptr) {
            Intf<IRQExpList> theirs = source->GetExperimentList();
            Intf<IEMList> theirCopies = Rtl::As<IEMList>(theirs);
            for (std::int32_t i = 0; i < theirCopies->GetCount(); ++i) {
                Intf<IRQExp> copy = Rtl::Supports<IRQExp>(theirs->GetRQExp(i));
                // Adds the template's copies that are missing here; the rest are recognized by UID
                // and date.
                if (!FExpList->HasExp(copy.get())) Rtl::As<IEMList>(FExpList)->Add(theirCopies->GetItems(i).get(), true);
            }
            while (GetGroupCount() < source->GetGroupCount()) AddNewGroup(false);
            while (GetGroupCount() > source->GetGroupCount()) DeleteGroup(GetGroupCount() - 1);
            // The group counts were matched just above, so the indexes fit on both sides.
            for (std::int32_t i = 0; i < GetGroupCount(); ++i) GetGroup(i)->AfterTemplate(source->GetGroup(i).get(), AsEMRoot());
            SetNextGroupNumber(source->GetNextGroupNumber());
        }
        TBaseAnalysis::AfterApplyTemplate(aTemplate);
    } catch (...) {
        FInTemplateApply = false;
        // The results are dropped on the failing path as well, because some groups may already
        // have changed.
        InvalidateCalculation();
        throw;
    }
    FInTemplateApply = false;
    InvalidateCalculation();
}

// ---- Result displays, settings views and articles

TRQResultDisplay::TRQResultDisplay(IRQPairing* pairing, const std::string& position,
                                   const std::string& sampleDescription, const std::string& sampleName,
                                   const TRQResultDisplayTypeSet& displayType, bool showValues, bool calibratorLine)
    : FPosition(position), FSampleDescription(sampleDescription), FSampleName(sampleName), FDisplayType(displayType),
      FPairing(pairing), FShowValues(showValues), FCalibratorLine(calibratorLine) {}

// The table is built at the first call and shared by the instances; its entries go through the
// getters, so they follow the display rules below.
const Rtl::TPropertyTable& TRQResultDisplay::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQResultDisplay>()
            .ReadOnly("Position", [](TRQResultDisplay& d) { return d.GetPosition(); })
            .ReadOnly("SampleDescription", [](TRQResultDisplay& d) { return d.GetSampleDescription(); })
            .ReadOnly("SampleName", [](TRQResultDisplay& d) { return d.GetSampleName(); })
            .ReadOnly("PairingName", [](TRQResultDisplay& d) { return d.GetPairingName(); })
            .ReadOnly("ConcentrationRatio", [](TRQResultDisplay& d) { return d.GetConcentrationRatio(); })
            .ReadOnly("ConcentrationRatioError", [](TRQResultDisplay& d) { return d.GetConcentrationRatioError(); })
            .ReadOnly("NormalizedRatio", [](TRQResultDisplay& d) { return d.GetNormalizedRatio(); })
            .ReadOnly("NormalizedRatioError", [](TRQResultDisplay& d) { return d.GetNormalizedRatioError(); })
            .ReadOnly("CorrMultFactors", [](TRQResultDisplay& d) { return d.GetCorrMultFactors(); })
            .Build();
    return table;
}

// The chart getters ignore whether the row shows its values; they answer 0 only without a pairing.
// A calibrator row takes the calibrator's ratio.
double TRQResultDisplay::GetChartConcentrationRatio() {
    if (!FPairing) return 0;
    return FCalibratorLine ? FPairing->GetCalibratorConcentrationRatio() : FPairing->GetConcentrationRatio();
}

double TRQResultDisplay::GetChartConcentrationRatioError() {
    if (!FPairing) return 0;
    return FCalibratorLine ? FPairing->GetCalibratorConcentrationRatioError() : FPairing->GetConcentrationRatioError();
}

// A calibrator row has no normalized ratio of its own and gives 0.
double TRQResultDisplay::GetChartNormalizedRatio() {
    return FPairing && !FCalibratorLine ? FPairing->GetNormalizedRatio() : 0;
}

double TRQResultDisplay::GetChartNormalizedRatioError() {
    return FPairing && !FCalibratorLine ? FPairing->GetNormalizedRatioError() : 0;
}

std::string TRQResultDisplay::GetChartPairingName() {
    if (!FPairing) return {};
    // Several pairings can share one calibrator row, so it does not carry a pairing's name.
    if (FCalibratorLine) return "Calibrator";
    return Rtl::As<IEMNamedObject>(FPairing)->GetName();
}

// Table counterpart of the chart getter: a row that hides its values shows 0.
double TRQResultDisplay::GetConcentrationRatioError() {
    return FPairing && FShowValues ? GetChartConcentrationRatioError() : 0;
}

// Left empty on calibrator rows and rows that hide their values.
std::string TRQResultDisplay::GetPairingName() {
    return FShowValues && !FCalibratorLine ? GetChartPairingName() : std::string();
}

// Shows both factors in one column: 1.5 and 2 give "1.5/2". A factor of 0 counts as missing and
// leaves the column empty.
std::string TRQResultDisplay::GetCorrMultFactors() {
    if (!FPairing || !FShowValues || FCalibratorLine) return {};
    const double multiplication = FPairing->GetMultiplicationFactor();
    const double correction = FPairing->GetCorrectionFactor();
    if (multiplication == 0 || correction == 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%g/%g", multiplication, correction);
    return text;
}

// An invalid calibrator spoils the rows that depend on it, so it outranks the pairing's own state.
// A row without a pairing, such as a blank one, is psUnusable.
TRQPairingState TRQResultDisplay::GetState() {
    if (!FPairing) return psUnusable;
    if (FCalibratorLine) return FPairing->GetCalibratorState();
    if (FPairing->GetHasCalibrator() && FPairing->GetCalibratorState() == psInvalid) return psInvalid;
    return FPairing->GetState();
}

Intf<IRQResultDisplay> TRQDisplayResultList::GetResultDisplay(std::int32_t index) {
    return Rtl::As<IRQResultDisplay>(GetItems(index));
}

void TRQDisplayResultList::SetResultDisplay(std::int32_t index, IRQResultDisplay* display) {
    SetItems(index, Rtl::As<IEMRoot>(Intf<IRQResultDisplay>(display)).get());
}

Intf<IRQExpImpl> TRQExpList::GetRQExp(std::int32_t index) { return Rtl::As<IRQExpImpl>(GetItems(index)); }

// A date of 0 matches any date, so the first copy with the UID is found; otherwise the date has to
// be equal.
std::int32_t TRQExpList::IndexOfRQExp(const std::string& identifier, double date) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQExp> exp = Rtl::Supports<IRQExp>(GetItems(i));
        if (exp && exp->GetOriginalUID() == identifier && (date == 0 || exp->GetLastModified() == date)) return i;
    }
    return -1;
}

// Uses the UID and date, so another object made from the same state of the experiment counts as
// present.
bool TRQExpList::HasExp(IRQExp* experiment) {
    return experiment && IndexOfRQExp(experiment->GetOriginalUID(), experiment->GetLastModified()) >= 0;
}

// Takes a snapshot of the sample; later changes of it do not show here.
TRQSampleSettings::TRQSampleSettings(IRQSample* sample, IRQGroupData*)
    : FName(sample->GetName()), FPosition(sample->GetPosition()), FPosAsStr(sample->GetPosAsStr()),
      FSampleType(sample->GetSampleType()) {}

const Rtl::TPropertyTable& TRQSampleSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQSampleSettings>()
            .ReadOnly("Name", [](TRQSampleSettings& s) { return s.GetName(); })
            .ReadOnly("Position", [](TRQSampleSettings& s) { return s.GetPosition(); })
            .ReadOnly("PosAsStr", [](TRQSampleSettings& s) { return s.GetPosAsStr(); })
            .ReadOnly("SampleType", [](TRQSampleSettings& s) { return s.GetSampleType(); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TRQGroupSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQGroupSettings>()
            .ReadOnly("CorrectionFactor", [](TRQGroupSettings& s) { return s.GetCorrectionFactor(); })
            .ReadOnly("MultiplicationFactor", [](TRQGroupSettings& s) { return s.GetMultiplicationFactor(); })
            .ReadOnly("ReferenceRatio", [](TRQGroupSettings& s) { return s.GetReferenceRatio(); })
            .ReadOnly("TargetRatio", [](TRQGroupSettings& s) { return s.GetTargetRatio(); })
            .Build();
    return table;
}

std::int32_t TRQGroupSettings::GetChannelCount() {
    // The settings view gets its channels and ratios from a derived class; this class throws for
    // all three.
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement GetChannelCount");
}

Intf<IChannelRatio> TRQGroupSettings::GetReferenceRatio() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement GetReferenceRatio");
}

Intf<IChannelRatio> TRQGroupSettings::GetTargetRatio() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must implement GetTargetRatio");
}

// The answer is fixed once the article counts as handled, since the calculation goes on according
// to it.
void TRQInvalidPairingsArticle::SetOkayToDelete(bool value) {
    if (FHandled)
        throw ERelQuantException("Article is already handled, cannot change OkayToDelete.", 7201, NelkoES_Warning);
    FOkayToDelete = value;
}

const Rtl::TPropertyTable& TRQPairingSample::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQPairingSample>()
            .ReadOnly("PairingName", [](TRQPairingSample& s) { return s.GetPairingName(); })
            .ReadOnly("PosAsStr", [](TRQPairingSample& s) { return s.GetPosAsStr(); })
            .ReadOnly("SampleName", [](TRQPairingSample& s) { return s.GetSampleName(); })
            .ReadOnly("SampleType", [](TRQPairingSample& s) { return s.GetSampleType(); })
            .Build();
    return table;
}

std::string TRQPairingSample::GetPairingName() {
    // The name is read from the pairing when asked, so a renamed pairing shows its new name.
    return FPairing ? Rtl::As<IEMNamedObject>(FPairing)->GetName() : std::string();
}

namespace impZDRelQuantAnalysis {

// Three outcomes that callers show as text: empty without an experiment, a fixed message for a
// number out of range, otherwise the program's name.
std::string GetRQExpProgramName(IRQExp* exp, std::int32_t index) {
    if (!exp) return {};
    if (index < 0 || index >= exp->GetProgramCount()) return "Invalid program number";
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(exp->GetProgram(index));
    return named ? named->GetName() : std::string();
}

} // namespace impZDRelQuantAnalysis

namespace {
// These objects exist for their constructors, which register the classes during static
// initialization; nothing refers to them by name.
const Rtl::TClassRegistrar RegisterSampleData(TRQSampleData::StaticClass());
const Rtl::TClassRegistrar RegisterSample(TRQSample::StaticClass());
const Rtl::TClassRegistrar RegisterSampleList(TRQSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterStandard(TRQStandard::StaticClass());
const Rtl::TClassRegistrar RegisterPairingList(TRQPairingList::StaticClass());
const Rtl::TClassRegistrar RegisterExp(TRQExp::StaticClass());
const Rtl::TClassRegistrar RegisterGroupData(TRQGroupData::StaticClass());
const Rtl::TClassRegistrar RegisterResultDisplay(TRQResultDisplay::StaticClass());
const Rtl::TClassRegistrar RegisterDisplayResultList(TRQDisplayResultList::StaticClass());
const Rtl::TClassRegistrar RegisterExpList(TRQExpList::StaticClass());
const Rtl::TClassRegistrar RegisterSampleSettings(TRQSampleSettings::StaticClass());
const Rtl::TClassRegistrar RegisterGroupSettings(TRQGroupSettings::StaticClass());
const Rtl::TClassRegistrar RegisterInvalidPairingsArticle(TRQInvalidPairingsArticle::StaticClass());
const Rtl::TClassRegistrar RegisterPairingSample(TRQPairingSample::StaticClass());
const Rtl::TClassRegistrar RegisterGroup(TRQGroup::StaticClass());
const Rtl::TClassRegistrar RegisterAnalysis(TEMRelQuantAnalysis::StaticClass());
// "RelQuantExperiment" is the name under which CopyExperiment creates a copy, so the two texts
// have to stay the same.
const TModelClassIdsRegistrar SampleDataClassIds({
    {"RelQuantExperiment", "RelQuantExperiment", "Other", &TRQExp::StaticClass()},
    {"RelQuantSampleData", "RelQuantSampleData", "Other", &TRQSampleData::StaticClass()},
});
} // namespace

} // namespace RelQuantTransfer
