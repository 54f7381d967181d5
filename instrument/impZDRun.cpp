#include "instrument/impZDRun.h"

#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace DeviceModel::impZDRun {

using namespace BaseModel;
using BaseRuntime::IQblStreamable;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using intZDInstrument::IEMInstrumentSubClass;
using intZDInstrument::IEMRunProgramList;
using Rtl::Intf;

namespace {

// Set while a template's object is streamed.
constexpr BaseRuntime::TQblStreamOptions TemplateOption = 16;

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

IQblStreamable* Streamable(Rtl::IInterface* obj, Intf<IQblStreamable>& holder) {
    holder = obj ? Rtl::Supports<IQblStreamable>(obj) : nullptr;
    return holder.get();
}

bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    Intf<BaseRuntime::IVodRoot> x = Rtl::Supports<BaseRuntime::IVodRoot>(a);
    Intf<BaseRuntime::IVodRoot> y = Rtl::Supports<BaseRuntime::IVodRoot>(b);
    return x && y && x->GetObject() == y->GetObject();
}

std::string NameOf(Rtl::IInterface* obj) {
    Intf<IEMNamedObject> named = obj ? Rtl::Supports<IEMNamedObject>(obj) : nullptr;
    if (named) return named->GetName();
    Intf<IDetectionFormat> format = obj ? Rtl::Supports<IDetectionFormat>(obj) : nullptr;
    return format ? format->GetName() : std::string();
}

constexpr const char* KnownAnalysisModes[4] = {"None", "Melting Curves", "Color Compensation", "Quantification"};

} // namespace

Intf<IEMList> ListOf(Rtl::IInterface* obj) { return obj ? Rtl::Supports<IEMList>(obj) : nullptr; }

// ---- TEMRunSegment

void TEMRunSegment::ChangeDouble(double& field, double value, const char* name, TModificationType type) {
    if (std::isnan(value) || std::isnan(field) || value == field) return;
    field = value;
    Modified(AsEMRoot(), name, type);
}

void TEMRunSegment::SetHold(std::uint16_t value) {
    if (value == FHold || value < MinHold()) return;
    FHold = value;
    Modified(AsEMRoot(), "Hold", mtUpdate);
}

void TEMRunSegment::SetHoldLow(std::uint8_t value) {
    const auto hold = static_cast<std::uint16_t>((FHold & 0xFF00) | value);
    if (hold == FHold) return;
    FHold = hold;
    Modified(AsEMRoot(), "HoldLow", mtUpdate);
}

void TEMRunSegment::SetHoldHigh(std::uint8_t value) {
    const auto hold = static_cast<std::uint16_t>((FHold & 0x00FF) | (value << 8));
    if (hold == FHold) return;
    FHold = hold;
    Modified(AsEMRoot(), "HoldHigh", mtUpdate);
}

void TEMRunSegment::SetSlope(double value) { ChangeDouble(FSlope, value, "Slope", mtUpdate); }

void TEMRunSegment::SetMaxSlope(double value) {
    ChangeDouble(FMaxSlope, value, "MaxSlope", mtNonPersistentUpdate);
    if (FSlope > FMaxSlope) SetSlope(GetDefaultSlope());
}

void TEMRunSegment::SetMinSlope(double value) {
    ChangeDouble(FMinSlope, value, "MinSlope", mtNonPersistentUpdate);
    if (!(FSlope >= FMinSlope)) SetSlope(GetDefaultSlope());
}

void TEMRunSegment::SetSlopeRange(double minimum, double maximum, bool checkSlope) {
    SetMinSlope(minimum);
    SetMaxSlope(maximum);
    if (checkSlope && (FSlope < FMinSlope || std::isnan(FSlope) || std::isnan(FMinSlope) || FSlope > FMaxSlope))
        SetSlope(GetDefaultSlope());
}

void TEMRunSegment::SetStepDelay(std::int32_t value) {
    if (value == FStepDelay) return;
    FStepDelay = value;
    Modified(AsEMRoot(), "StepDelay", mtUpdate);
}

void TEMRunSegment::SetStepSize(double value) { ChangeDouble(FStepSize, value, "StepSize", mtUpdate); }

void TEMRunSegment::SetTarget(std::int32_t value) {
    if (value == FTarget) return;
    FTarget = value;
    Modified(AsEMRoot(), "Target", mtUpdate);
}

void TEMRunSegment::SetTarget2(std::int32_t value) {
    if (value == FTarget2) return;
    FTarget2 = value;
    Modified(AsEMRoot(), "Target2", mtUpdate);
}

void TEMRunSegment::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FHold = 1;
    FStepDelay = 0;
    FStepSize = 0;
    FTarget2 = 0;
    UpdateSlopeRange(true);
    FSlope = GetDefaultSlope();
}

void TEMRunSegment::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    if (auto* src = dynamic_cast<TEMRunSegment*>(source)) {
        FHold = src->GetHold();
        FSlope = src->FSlope;
        FStepDelay = src->FStepDelay;
        FStepSize = src->FStepSize;
        FTarget = src->FTarget;
        FTarget2 = src->FTarget2;
        FMinSlope = src->FMinSlope;
        FMaxSlope = src->FMaxSlope;
    }
}

void TEMRunSegment::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteWord(FHold, "Hold");
    writer->WriteDouble(FSlope, "Slope");
    writer->WriteInteger(FStepDelay, "StepDelay");
    writer->WriteDouble(FStepSize, "StepSize");
    writer->WriteInteger(FTarget, "Target");
    writer->WriteInteger(FTarget2, "Target2");
}

void TEMRunSegment::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FHold = reader->ReadWord("Hold", FHold);
    FSlope = reader->ReadDouble("Slope", FSlope);
    FStepDelay = reader->ReadInteger("StepDelay", FStepDelay);
    // Older segments kept the step size in tenths.
    FStepSize = version <= 1 ? reader->ReadDouble("StepSize", FStepSize * 10) / 10 : reader->ReadDouble("StepSize", FStepSize);
    FTarget = reader->ReadInteger("Target", FTarget);
    FTarget2 = reader->ReadInteger("Target2", FTarget2);
}

// ---- TEMRunSegmentList

Intf<IEMRunSegment> TEMRunSegmentList::GetSegments(std::int32_t index) {
    Intf<IEMRoot> item = GetItems(index);
    return item ? Rtl::Supports<IEMRunSegment>(item) : nullptr;
}

// ---- TEMRunProgram

TEMRunProgram::~TEMRunProgram() {
    if (FModeStrings) FModeStrings->Free();
}

void TEMRunProgram::Constructed() {
    FSegments = Rtl::As<IEMRunSegmentList>(Model()->CreateObject(&TEMRunSegmentList::StaticClass(), AsEMRoot(), ""));
    FModeStrings = Rtl::New<Rtl::TStringList>();
    TEMNamedObject::Constructed();
}

IEMList* TEMRunProgram::SegmentList() {
    return FSegments ? dynamic_cast<IEMList*>(dynamic_cast<Rtl::TObject*>(FSegments.get())) : nullptr;
}

Intf<IEMRunSegment> TEMRunProgram::CreateSegment() {
    return Rtl::As<IEMRunSegment>(Model()->CreateObject(&TEMRunSegment::StaticClass(), AsEMRoot(), ""));
}

std::string TEMRunProgram::GetDescription() {
    const std::string cycles = FCycles == 1 ? std::string("1 cycle") : std::to_string(FCycles) + " cycles";
    return GetName() + " is a " + FAnalysisMode + " program with " + cycles + ".";
}

bool TEMRunProgram::GetHasAcquisitions() {
    IEMList* list = SegmentList();
    if (!list) return false;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Intf<IEMRunSegment> s = FSegments->GetSegments(i); s && s->GetHasAcquisitions()) return true;
    return false;
}

std::uint32_t TEMRunProgram::GetValidAcquisitionModes() {
    constexpr std::uint32_t none = 1u << 0, single = 1u << 1, continuous = 1u << 2;
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (FAnalysisMode == KnownAnalysisModes[i]) index = i;
    if (index < 0) throw Rtl::Exception("Unknown AnalysisMode: " + FAnalysisMode);
    switch (index) {
    case 0: return none;
    case 1:
    case 2: return none | continuous;
    default: return FUseContinuousInQuants ? none | single | continuous : none | single;
    }
}

bool TEMRunProgram::IsValidAcquisitionMode(TATAcquisitionMode mode) {
    const std::uint32_t modes = GetValidAcquisitionModes();
    return mode >= 0 && mode < 32 && (modes & (1u << mode)) != 0;
}

Rtl::TStrings* TEMRunProgram::GetValidAcquisitionModeStrings() {
    const std::uint32_t modes = GetValidAcquisitionModes();
    FModeStrings->Clear();
    for (int mode = 0; mode < 4; ++mode)
        if (modes & (1u << mode)) FModeStrings->Add(StepAcqModes[mode]);
    return FModeStrings;
}

void TEMRunProgram::SetAnalysisMode(const std::string& value) {
    if (value == FAnalysisMode) return;
    FAnalysisMode = value;
    Modified(AsEMRoot(), "AnalysisMode", mtUpdate);
    AnalysisModeChanged(value);
}

void TEMRunProgram::SetCycles(std::int32_t value) {
    if (value == FCycles) return;
    FCycles = value;
    Modified(AsEMRoot(), "Cycles", mtUpdate);
}

void TEMRunProgram::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    if (deep && FSegments) Rtl::As<IEMRoot>(FSegments)->Clear(notify, deep);
    FCycles = 0;
    FAnalysisMode = "None";
}

void TEMRunProgram::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    auto* src = dynamic_cast<TEMRunProgram*>(source);
    if (!src) return;
    SetAnalysisMode(src->FAnalysisMode);
    SetCycles(src->FCycles);
    IEMList* mine = SegmentList();
    IEMList* theirs = src->SegmentList();
    if (!mine) return;
    mine->Clear(true, false);
    for (std::int32_t i = 0; theirs && i < theirs->GetCount(); ++i) {
        Intf<IEMRunSegment> segment = CreateSegment();
        Intf<IEMRoot> root = Rtl::As<IEMRoot>(segment);
        root->Assign(dynamic_cast<Rtl::TPersistent*>(theirs->GetItems(i)->GetObject()));
        mine->Add(root.get(), true);
    }
}

void TEMRunProgram::ClearModified() {
    TEMNamedObject::ClearModified();
    if (FSegments) Rtl::As<IEMRoot>(FSegments)->ClearModified();
}

void TEMRunProgram::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteInteger(FCycles, "Cycles");
    writer->WriteString(FAnalysisMode, "AnalysisMode");
    Intf<IQblStreamable> s;
    writer->WriteObject(Streamable(FSegments.get(), s), owner, "Segments");
}

void TEMRunProgram::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    FCycles = reader->ReadInteger("Cycles", FCycles);
    std::string mode = reader->ReadString("AnalysisMode", FAnalysisMode);
    if (mode == "Autorun" || mode == "Unknown") mode = "None";
    else if (mode == "Calibration") mode = "Color Compensation";
    FAnalysisMode = mode;
    Intf<IQblStreamable> s;
    if (Streamable(FSegments.get(), s)) reader->ReadObject(s.get(), owner, "Segments");
}

// ---- TEMRunProgramList

TEMRunProgramList::~TEMRunProgramList() {
    if (FAnalysisModes) FAnalysisModes->Free();
}

void TEMRunProgramList::Constructed() {
    FAnalysisModes = Rtl::New<Rtl::TStringList>();
    FDetectionFormats = Rtl::As<IDetectionFormatList>(Model()->CreateObject("DetectionFormats", AsEMRoot(), ""));
    FRefFormats = Rtl::As<IDetectionFormatList>(Model()->CreateObject("DetectionFormats", AsEMRoot(), ""));
    FDetectionFormats->SetDetectionFormatClassName(GetDetectionFormatClassname());
    FRefFormats->SetDetectionFormatClassName(GetDetectionFormatClassname());
    TEMList::Constructed();
}

Intf<IDetectionFormat> TEMRunProgramList::GetDetectionFormat() {
    return FDetectionFormats ? FDetectionFormats->GetDefaultFormat() : nullptr;
}

Intf<IEMContainer> TEMRunProgramList::GetContainer() {
    if (!FContainer) FContainer = CreateContainer();
    return FContainer;
}

Intf<IEMContainer> TEMRunProgramList::CreateContainer() {
    return Rtl::As<IEMContainer>(Model()->CreateObject(&TEMContainer::StaticClass(), AsEMRoot(), ""));
}

Intf<IEMRunProgram> TEMRunProgramList::CreateProgram() {
    return Rtl::As<IEMRunProgram>(Model()->CreateObject(&TEMRunProgram::StaticClass(), nullptr, ""));
}

Intf<IEMRunProgram> TEMRunProgramList::GetPrograms(std::int32_t index) {
    Intf<IEMRoot> item = GetItems(index);
    return item ? Rtl::Supports<IEMRunProgram>(item) : nullptr;
}

std::int32_t TEMRunProgramList::LastCCProgram() {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IEMRunProgram> p = GetPrograms(i);
        if (p && (p->GetAnalysisMode() == "Melting Curves" || p->GetAnalysisMode() == "Color Compensation")) return i;
    }
    return -1;
}

void TEMRunProgramList::SetChannelCount(std::int32_t value) {
    if (value == FChannelCount) return;
    FChannelCount = value;
    Modified(AsEMRoot(), "ChannelCount", mtUpdate);
}

void TEMRunProgramList::SetMaxPositionsToSeek(std::int32_t value) {
    if (value == FMaxPositionsToSeek) return;
    FMaxPositionsToSeek = value;
    EnforceValidSampleVolume();
    Modified(AsEMRoot(), "MaxPositionsToSeek", mtUpdate);
}

void TEMRunProgramList::SetInstrumentSubClassPrim(IEMInstrumentSubClass* value, bool notify) {
    if (value == FInstrumentSubClass.get()) return;
    FInstrumentSubClass = value;
    InstrumentSubClassChanged();
    if (notify) Modified(AsEMRoot(), "InstrumentSubclass", mtUpdate);
}

Intf<IEMInstrumentSubClass> TEMRunProgramList::GetDefInstrumentSubClass() {
    throw EInstException(NelkoFmt, "Class %s needs to override GetDefInstrumentSubClass and not call inherited.",
                         {std::string(ClassName())}, 9019, NelkoES_Warning);
}

std::string TEMRunProgramList::GetDetectionFormatClassname() {
    const std::string name(ClassName());
    const auto run = name.find("Run", 1);
    return "T" + name.substr(1, (run == std::string::npos ? name.size() : run) - 1) + "DetectionFormat";
}

void TEMRunProgramList::UpdateChannelCount() {
    Intf<IDetectionFormat> format = GetDetectionFormat();
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    SetChannelCount(channels ? channels->GetActiveCount() : 1);
}

void TEMRunProgramList::TrimDetectionFormats() {
    FUpdatingFormats = true;
    try {
        auto trim = [](IDetectionFormatList* list, const std::string& name) {
            Intf<IEMList> items = ListOf(list);
            const std::int32_t at = items->IndexOfName(name);
            if (at < 0) return;
            Intf<IEMRoot> keep = items->GetItems(at);
            // Held while the list lets go of it, then put back as the only and default format.
            items->Remove(keep.get());
            items->Clear(true, false);
            items->Add(keep.get(), true);
            list->SetDefaultFormat(Rtl::As<IDetectionFormat>(keep).get());
        };
        if (Intf<IDetectionFormat> current = GetDetectionFormat()) {
            const std::string name = current->GetName();
            trim(FDetectionFormats.get(), name);
            trim(FRefFormats.get(), name);
        }
    } catch (...) {
        FUpdatingFormats = false;
        throw;
    }
    FUpdatingFormats = false;
}

bool TEMRunProgramList::IsModifiedFormat(IDetectionFormat* format) {
    if (!format) return true;
    Intf<IEMList> refs = ListOf(FRefFormats.get());
    const std::int32_t at = refs->IndexOfName(format->GetName());
    if (at < 0) return true;
    Intf<BaseRuntime::IIntfPersistent> ref = Rtl::As<BaseRuntime::IIntfPersistent>(refs->GetItems(at));
    return !ref->Equals(Rtl::As<BaseRuntime::IIntfPersistent>(Intf<IDetectionFormat>(format)).get());
}

std::int32_t TEMRunProgramList::TargetOf(std::int32_t programIndex, std::int32_t segmentIndex) {
    Intf<IEMRunProgram> program = GetPrograms(programIndex);
    Intf<IEMRunSegment> segment = program ? program->GetSegments()->GetSegments(segmentIndex) : nullptr;
    return segment ? segment->GetTarget() : 0;
}

bool TEMRunProgramList::IsTempGoingDown(std::int32_t p, std::int32_t s) {
    if (p < 0 || p >= GetCount() || (p == 0 && s == 0)) return false;
    if (s > 0) return TargetOf(p, s) < TargetOf(p, s - 1);
    Intf<IEMRunProgram> program = GetPrograms(p);
    const std::int32_t segments = ListOf(program->GetSegments().get())->GetCount();
    if (segments == 0) return false;
    if (program->GetCycles() >= 2 && segments >= 2 && TargetOf(p, 0) < TargetOf(p, segments - 1)) return true;
    Intf<IEMRunProgram> previous = GetPrograms(p - 1);
    const std::int32_t previousSegments = previous ? ListOf(previous->GetSegments().get())->GetCount() : 0;
    return previousSegments > 0 && TargetOf(p, 0) < TargetOf(p - 1, previousSegments - 1);
}

double TEMRunProgramList::MaxRampRate(std::int32_t, std::int32_t) { return 0; }

double TEMRunProgramList::OvershootDelay(std::int32_t, std::int32_t) { return 0; }

std::int32_t TEMRunProgramList::EstimateAcquisitionCount(const std::vector<std::int32_t>& samples) {
    return static_cast<std::int32_t>(GetAcquisitionsPreview(samples).size());
}

void TEMRunProgramList::InitNewObject(IEMRoot* item) {
    TEMList::InitNewObject(item);
    if (Intf<IEMRunProgram> program = item ? Rtl::Supports<IEMRunProgram>(item) : nullptr)
        program->SetUseContinuousInQuants(!GetModelExtension());
}

void TEMRunProgramList::InitializeNew(Rtl::IInterface* instrument) {
    DoInitializeNew(instrument);
    if (!FDetectionFormats || FDetectionFormats->GetDefaultFormat()) return;
    Intf<IEMList> formats = ListOf(FDetectionFormats.get());
    for (std::int32_t i = 0; i < formats->GetCount(); ++i)
        if (Intf<IDetectionFormat> f = FDetectionFormats->GetFormatItems(i); f && f->GetActive()) {
            FDetectionFormats->SetDefaultFormatName(FDetectionFormats->GetFormatItems(0)->GetName());
            break;
        }
}

void TEMRunProgramList::DoInitializeNew(Rtl::IInterface* instrument) {
    Intf<intZDInstrument::IEMInstrument> instr =
        instrument ? Rtl::Supports<intZDInstrument::IEMInstrument>(instrument) : nullptr;
    Intf<IEMContainer> container = instr ? instr->GetContainer() : nullptr;
    if (container) {
        Rtl::As<IEMRoot>(GetContainer())->Assign(dynamic_cast<Rtl::TPersistent*>(
            Rtl::As<IEMRoot>(container)->GetObject()));
        Modified(Rtl::As<IEMRoot>(FContainer).get(), "", mtRefresh);
    } else if (FContainer) {
        Rtl::As<IEMRoot>(FContainer)->Clear(true, true);
    }
}

void TEMRunProgramList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    FMaxPositionsToSeek = 0;
    SetInstrumentSubClassPrim(GetDefInstrumentSubClass().get(), notify);
    if (deep) {
        if (FDetectionFormats) Rtl::As<IEMRoot>(FDetectionFormats)->Clear(notify, deep);
        if (FContainer) Rtl::As<IEMRoot>(FContainer)->Clear(notify, deep);
    }
}

void TEMRunProgramList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMList::DoModified(target, propertyName, type);
    if (!target) return;
    if (Intf<IEMContainer> container = Rtl::Supports<IEMContainer>(target))
        SetMaxPositionsToSeek(container->GetSampleCount());
    if (FUpdatingFormats) return;
    if (SameObject(target, FDetectionFormats.get()) || Rtl::Supports<IDetectionFormat>(target) ||
        Rtl::Supports<IChannel>(target))
        UpdateChannelCount();
}

Intf<IEMRunProgram> TEMRunProgramList::FindProgramWithSegment(IEMRunSegment* segment) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMRunProgram> program = GetPrograms(i);
        if (!program) continue;
        Intf<IEMRunSegmentList> segments = program->GetSegments();
        Intf<IEMList> list = ListOf(segments.get());
        for (std::int32_t j = 0; list && j < list->GetCount(); ++j)
            if (SameObject(segments->GetSegments(j).get(), segment)) return program;
    }
    return nullptr;
}

void TEMRunProgramList::Assign(Rtl::TPersistent* source) {
    auto* src = dynamic_cast<TEMRunProgramList*>(source);
    if (!src) {
        TEMList::Assign(source);
        return;
    }
    Clear(true, true);
    for (std::int32_t i = 0; i < src->GetCount(); ++i) {
        Intf<IEMRunProgram> program = CreateProgram();
        Intf<IEMRoot> root = Rtl::As<IEMRoot>(program);
        root->Assign(dynamic_cast<Rtl::TPersistent*>(src->GetItems(i)->GetObject()));
        Add(root.get(), true);
    }
    FAnalysisModes->SetText(src->FAnalysisModes->Text());
    FInstrumentSubClass = src->FInstrumentSubClass;
    if (src->FContainer)
        Rtl::As<IEMRoot>(GetContainer())->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(src->FContainer)->GetObject()));
    Rtl::As<IEMRoot>(FDetectionFormats)->AssignIntf(Rtl::As<IEMRoot>(src->FDetectionFormats).get());
    Rtl::As<IEMRoot>(FRefFormats)->AssignIntf(Rtl::As<IEMRoot>(src->FRefFormats).get());
}

void TEMRunProgramList::ClearModified() {
    TEMList::ClearModified();
    if (FDetectionFormats) Rtl::As<IEMRoot>(FDetectionFormats)->ClearModified();
}

void TEMRunProgramList::WriteDetectionFormats(IQblStreamWriter* writer, Rtl::TObject* owner) {
    Intf<IQblStreamable> s;
    if (!writer->OptionsAreSet(TemplateOption)) {
        writer->WriteObject(Streamable(FDetectionFormats.get(), s), owner, "DetectionFormats");
        return;
    }
    // A template carries only the current format.
    Intf<IEMRoot> copy = Model()->CreateObject("DetectionFormats", nullptr, "");
    Intf<IDetectionFormatList> copyList = Rtl::As<IDetectionFormatList>(copy);
    if (Intf<IDetectionFormat> current = GetDetectionFormat()) {
        Intf<IEMRoot> format = Rtl::As<IEMRoot>(current)->CreateClone(copy.get());
        Rtl::As<IEMList>(copy)->Add(format.get(), false);
        copyList->SetDefaultFormat(Rtl::As<IDetectionFormat>(format).get());
    }
    writer->WriteObject(Streamable(copy.get(), s), owner, "DetectionFormats");
}

void TEMRunProgramList::ReadDetectionFormats(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    Intf<IQblStreamable> s;
    if (version < 3) {
        // Older lists knew only a channel count and a default ratio of legacy channels.
        Intf<IDetectionFormat> format = FDetectionFormats->AddNewFormat("Legacy format");
        Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
        for (std::int32_t n = 1; n <= FChannelCount; ++n) channels->AddLegacyChannel(n, FChannelCount);
        const std::uint8_t numerator = reader->ReadByte("DefaultNumerator", 0);
        const std::uint8_t denominator = reader->ReadByte("DefaultDenominator", 0);
        format->SetDefaultChannel(channels->GetLegacyChannel(static_cast<TEMChRatioElementLegacy>(numerator), FChannelCount).get());
        format->SetDenominator(channels->GetLegacyChannel(static_cast<TEMChRatioElementLegacy>(denominator), FChannelCount).get());
        FDetectionFormats->SetDefaultFormat(format.get());
        return;
    }
    if (!reader->OptionsAreSet(TemplateOption)) {
        reader->ReadObject(Streamable(FDetectionFormats.get(), s), owner, "DetectionFormats");
        return;
    }
    Intf<IEMRoot> stored = Model()->CreateObject("DetectionFormats", nullptr, "");
    reader->ReadObject(Streamable(stored.get(), s), owner, "DetectionFormats");
    Intf<IDetectionFormat> taken = Rtl::As<IDetectionFormatList>(stored)->GetDefaultFormat();
    if (!taken) return;
    Intf<IEMList> storedItems = Rtl::As<IEMList>(stored);
    storedItems->Remove(Rtl::As<IEMRoot>(taken).get());
    Intf<IEMList> mine = ListOf(FDetectionFormats.get());
    const std::string name = taken->GetName();
    if (const std::int32_t at = mine->IndexOfName(name); at >= 0) mine->Delete(at, true);
    mine->Add(Rtl::As<IEMRoot>(taken).get(), true);
    FDetectionFormats->SetDefaultFormatName(name);
}

void TEMRunProgramList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMList::SaveToStream(writer, owner);
    writer->WriteStringlist(FAnalysisModes, "AnalysisModes");
    writer->WriteInteger(FChannelCount, "ChannelCount");
    writer->WriteString(NameOf(FInstrumentSubClass.get()), "InstrumentSubclass");
    Intf<IQblStreamable> s;
    writer->WriteObject(Streamable(GetContainer().get(), s), owner, "Container");
    writer->WriteInteger(FMaxPositionsToSeek, "MaxPositionsToSeek");
    WriteDetectionFormats(writer, owner);
}

void TEMRunProgramList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::LoadFromStream(reader, owner, version);
    FAnalysisModes->Clear();
    reader->ReadStrings(FAnalysisModes, "AnalysisModes");
    FChannelCount = reader->ReadInteger("ChannelCount", FChannelCount);
    const std::string subClass = reader->ReadString("InstrumentSubclass", "");
    Intf<IEMInstrumentSubClass> found;
    if (!subClass.empty() && intZDInstrument::InstrumentServiceImplementor)
        if (Intf<IEMList> known = intZDInstrument::InstrumentManager()->GetInstrumentSubClasses())
            if (Intf<IEMRoot> item = known->ByObjectName(subClass)) found = Rtl::Supports<IEMInstrumentSubClass>(item);
    FInstrumentSubClass = found ? found : GetDefInstrumentSubClass();
    Intf<IQblStreamable> s;
    reader->ReadObject(Streamable(GetContainer().get(), s), owner, version < 5 ? "BlockType" : "Container");
    FMaxPositionsToSeek = reader->ReadInteger("MaxSamplesToSeek", FMaxPositionsToSeek);
    FMaxPositionsToSeek = reader->ReadInteger("MaxPositionsToSeek", FMaxPositionsToSeek);
    ReadDetectionFormats(reader, owner, version);
}

// ---- TEMRunProtocol

void TEMRunProtocol::Constructed() {
    FPrograms = CreateRunProgramList();
    TEMPersistent::Constructed();
}

Intf<IEMRunProgramList> TEMRunProtocol::CreateRunProgramList() {
    return Rtl::As<IEMRunProgramList>(Model()->CreateObject("TEMRunProgramList", AsEMRoot(), ""));
}

Intf<IBaseRunProgramList> TEMRunProtocol::GetPrograms() { return FPrograms; }

std::int32_t TEMRunProtocol::GetChannelCount() { return FPrograms ? FPrograms->GetChannelCount() : 0; }

void TEMRunProtocol::SetChannelCount(std::int32_t value) {
    if (FPrograms) FPrograms->SetChannelCount(value);
}

void TEMRunProtocol::InitializeNew(Rtl::IInterface* instrument) {
    if (FPrograms) FPrograms->InitializeNew(instrument);
    DoInitializeNew(instrument);
}

void TEMRunProtocol::ApplyDefault() {
    TEMPersistent::ApplyDefault();
    if (FPrograms) Rtl::As<IEMRoot>(FPrograms)->ApplyDefault();
}

void TEMRunProtocol::ClearModified() {
    TEMPersistent::ClearModified();
    if (FPrograms) Rtl::As<IEMRoot>(FPrograms)->ClearModified();
}

void TEMRunProtocol::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    if (deep && FPrograms) Rtl::As<IEMRoot>(FPrograms)->Clear(notify, deep);
}

void TEMRunProtocol::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    auto* src = dynamic_cast<TEMRunProtocol*>(source);
    if (!src || !src->FPrograms || !FPrograms) return;
    SetChannelCount(src->GetChannelCount());
    Rtl::As<IEMRoot>(FPrograms)->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(src->FPrograms)->GetObject()));
}

void TEMRunProtocol::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    Intf<IQblStreamable> s;
    writer->WriteObject(Streamable(FPrograms.get(), s), owner, "Programs");
}

void TEMRunProtocol::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    Intf<IQblStreamable> s;
    if (Streamable(FPrograms.get(), s)) reader->ReadObject(s.get(), owner, "Programs");
    if (const std::int32_t channels = reader->ReadInteger("ChannelCount", 0); channels > 0) SetChannelCount(channels);
}

// ---- Run events

void TEMRunEventObject::DoDispatchEvent() {
    if (!FRun) return;
    intZDInstrument::TEMRunEvent handler = FRun->GetOnRunEvent();
    if (!handler) return;
    intZDInstrument::TEMRunEventData data = FEventData;
    handler(FRun.get(), FEventType, data);
}

void PublishRunEvent(BaseRuntime::IQblDispatcherThread* dispatcher, intZDInstrument::IEMRun* run,
                     intZDInstrument::TEMRunEventType type, const intZDInstrument::TEMRunEventData& data) {
    if (!dispatcher)
        throw intZDInstrument::ERun("Internal error: the run has no dispatcher to publish its events!", 9000,
                                    NelkoES_Warning);
    Intf<BaseRuntime::IQblThreadEvent> event(Rtl::New<TEMRunEventObject>(run, data, type));
    dispatcher->AddEvent(event.get());
}

namespace {
const Rtl::TClassRegistrar RegisterSegmentClass(TEMRunSegment::StaticClass());
const Rtl::TClassRegistrar RegisterSegmentListClass(TEMRunSegmentList::StaticClass());
const Rtl::TClassRegistrar RegisterProgramClass(TEMRunProgram::StaticClass());
const Rtl::TClassRegistrar RegisterProgramListClass(TEMRunProgramList::StaticClass());
const Rtl::TClassRegistrar RegisterProtocolClass(TEMRunProtocol::StaticClass());
} // namespace

} // namespace DeviceModel::impZDRun
