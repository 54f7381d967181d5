/*
 * Models a run and drives it. Segments form programs, programs form a list with its detection
 * formats, a protocol wraps that list, and the run adds state, acquisitions and the temperature
 * log. Setters compare, store and then raise Modified, and the program list recounts its channels
 * when its formats change. A start selects an instrument, reserves, locks and connects it, saves
 * and backs up the experiment and resumes a run thread; Finish undoes this in independent steps.
 * State and times are shared between threads under one lock, the event handler and dispatcher
 * under another, the listeners under a third. Streams depend on a version and leave out the facts
 * of a performed run when a template is written.
 */
#include "instrument/impZDRun.h"

#include "foundation/framework/config/intConfiguration.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "instrument/impZDInstrumentActivity.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/uModelClassIds.h"
#include "persistence/uZDSystem.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"
#include <climits>
#include "persistence/intZDSecurityMgr.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <chrono>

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

// The raw pointer returned is good just as long as the holder keeps its reference, so the holder
// has to outlive the stream call that uses it. Reusing one holder for the next object lets go of
// the previous one. A null object gives null.
IQblStreamable* Streamable(Rtl::IInterface* obj, Intf<IQblStreamable>& holder) {
    holder = obj ? Rtl::Supports<IQblStreamable>(obj) : nullptr;
    return holder.get();
}

// One object can be reached through several interface pointers with different addresses, so the
// objects behind them are compared. Two nulls do not count as the same object; a caller that needs
// that case compares the pointers as well, as SetExperiment does.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    Intf<BaseRuntime::IVodRoot> x = Rtl::Supports<BaseRuntime::IVodRoot>(a);
    Intf<BaseRuntime::IVodRoot> y = Rtl::Supports<BaseRuntime::IVodRoot>(b);
    return x && y && x->GetObject() == y->GetObject();
}

// Detection formats carry a name without being named objects here, so they are asked second. Null
// and objects without either interface give an empty name, which lets callers put the result
// straight into messages and streams.
std::string NameOf(Rtl::IInterface* obj) {
    Intf<IEMNamedObject> named = obj ? Rtl::Supports<IEMNamedObject>(obj) : nullptr;
    if (named) return named->GetName();
    Intf<IDetectionFormat> format = obj ? Rtl::Supports<IDetectionFormat>(obj) : nullptr;
    return format ? format->GetName() : std::string();
}

// The position is the case label in GetValidAcquisitionModes, so the order here and the switch
// there have to change together.
constexpr const char* KnownAnalysisModes[4] = {"None", "Melting Curves", "Color Compensation", "Quantification"};

} // namespace

Intf<IEMList> ListOf(Rtl::IInterface* obj) { return obj ? Rtl::Supports<IEMList>(obj) : nullptr; }

// ---- TEMRunSegment

void TEMRunSegment::ChangeDouble(double& field, double value, const char* name, TModificationType type) {
    // NaN on either side ends the call without a change: a NaN value is refused, and a field that
    // is already NaN stays so until it is assigned directly, as DoClear does with the slope. The
    // modification type is a parameter because the slope limits report a non-persistent update
    // while the slope itself reports a persistent one.
    if (std::isnan(value) || std::isnan(field) || value == field) return;
    field = value;
    Modified(AsEMRoot(), name, type);
}

// A hold below MinHold is dropped without an error and the old hold stays, so a caller that must
// know reads the value back.
void TEMRunSegment::SetHold(std::uint16_t value) {
    if (value == FHold || value < MinHold()) return;
    FHold = value;
    Modified(AsEMRoot(), "Hold", mtUpdate);
}

// Replaces the lower byte and keeps the upper one: a hold of 258 (0x0102) with the value 5 becomes
// 0x0100 | 0x05 = 261. MinHold is not applied, unlike in SetHold, so the two halves can be written
// one after the other.
void TEMRunSegment::SetHoldLow(std::uint8_t value) {
    const auto hold = static_cast<std::uint16_t>((FHold & 0xFF00) | value);
    if (hold == FHold) return;
    FHold = hold;
    Modified(AsEMRoot(), "HoldLow", mtUpdate);
}

// Replaces the upper byte: a hold of 258 (0x0102) with the value 3 becomes 0x0002 | 0x0300 = 770.
// The shift is done in int, and the cast brings the result back to 16 bits.
void TEMRunSegment::SetHoldHigh(std::uint8_t value) {
    const auto hold = static_cast<std::uint16_t>((FHold & 0x00FF) | (value << 8));
    if (hold == FHold) return;
    FHold = hold;
    Modified(AsEMRoot(), "HoldHigh", mtUpdate);
}

// The table is built once, on the first call, and shared by the segments. Its writers go through
// the public setters, so a value set by property name passes the same checks and raises the same
// notifications as a direct call. The slope limits are not published.
const Rtl::TPropertyTable& TEMRunSegment::PublishedProperties() {
    using S = TEMRunSegment;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<S>()
            .Property("Hold", [](S& s) { return s.GetHold(); }, [](S& s, std::uint16_t v) { s.SetHold(v); })
            .Property("Slope", [](S& s) { return s.GetSlope(); }, [](S& s, double v) { s.SetSlope(v); })
            .Property("StepDelay", [](S& s) { return s.GetStepDelay(); }, [](S& s, std::int32_t v) { s.SetStepDelay(v); })
            .Property("StepSize", [](S& s) { return s.GetStepSize(); }, [](S& s, double v) { s.SetStepSize(v); })
            .Property("Target", [](S& s) { return s.GetTarget(); }, [](S& s, std::int32_t v) { s.SetTarget(v); })
            .Property("Target2", [](S& s) { return s.GetTarget2(); }, [](S& s, std::int32_t v) { s.SetTarget2(v); })
            .Build();
    return table;
}

void TEMRunSegment::SetSlope(double value) { ChangeDouble(FSlope, value, "Slope", mtUpdate); }

// The new limit is stored first, then a slope above it is replaced by the default slope, not cut
// to the limit: with a slope of 20 and a new maximum of 5 the slope becomes GetDefaultSlope(), not
// 5. The limit itself reports a non-persistent update, but the slope change that may follow is a
// persistent one.
void TEMRunSegment::SetMaxSlope(double value) {
    ChangeDouble(FMaxSlope, value, "MaxSlope", mtNonPersistentUpdate);
    if (FSlope > FMaxSlope) SetSlope(GetDefaultSlope());
}

void TEMRunSegment::SetMinSlope(double value) {
    ChangeDouble(FMinSlope, value, "MinSlope", mtNonPersistentUpdate);
    // The negated comparison is also true when the stored minimum is NaN, so the slope goes to its
    // default then too; a plain "less than" would leave it alone.
    if (!(FSlope >= FMinSlope)) SetSlope(GetDefaultSlope());
}

// Each setter may already have moved the slope to its default while the other limit was still the
// old one. The last test therefore looks again, against the final range: with a slope of 2 and a
// range of 3 to 5, SetMinSlope applies the default, and the test then checks that default against
// both 3 and 5.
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

// The slope range is updated before the default slope is read. The slope is then assigned
// directly, which replaces even a NaN that SetSlope would refuse and raises no notification of its
// own. The first target keeps its value.
void TEMRunSegment::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FHold = 1;
    FStepDelay = 0;
    FStepSize = 0;
    FTarget2 = 0;
    UpdateSlopeRange(true);
    FSlope = GetDefaultSlope();
}

// Fields are copied directly, so no Modified is raised for each of them and the slope is not
// tested against the limits; it arrives together with the limits it was valid for. A source of
// another class leaves these fields alone.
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

// The slope limits are not written. The entry names have to match those in LoadFromStream.
void TEMRunSegment::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteWord(FHold, "Hold");
    writer->WriteDouble(FSlope, "Slope");
    writer->WriteInteger(FStepDelay, "StepDelay");
    writer->WriteDouble(FStepSize, "StepSize");
    writer->WriteInteger(FTarget, "Target");
    writer->WriteInteger(FTarget2, "Target2");
}

// Each read passes the current value as the default, so a missing entry leaves its field
// unchanged. For version 1 and below the step size is divided by ten: a stored 5 becomes 0.5. The
// default is multiplied by ten first, so that a missing entry divides back to the value the field
// already had.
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
    // An item that is no run segment gives nil, so callers have to test the result.
    Intf<IEMRoot> item = GetItems(index);
    return item ? Rtl::Supports<IEMRunSegment>(item) : nullptr;
}

// ---- TEMRunProgram

TEMRunProgram::~TEMRunProgram() {
    // The string list is a plain object owned by this program, not a counted one, so it is freed
    // by hand. It is null when Constructed never ran.
    if (FModeStrings) FModeStrings->Free();
}

const Rtl::TPropertyTable& TEMRunProgram::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TEMRunProgram>()
            .ReadOnly("Segments", [](TEMRunProgram& p) { return p.GetSegments(); })
            .Build();
    return table;
}

// The segment list and the strings are made before the inherited part runs, which therefore finds
// them in place. The segment list gets this program as its owner.
void TEMRunProgram::Constructed() {
    FSegments = Rtl::As<IEMRunSegmentList>(Model()->CreateObject(&TEMRunSegmentList::StaticClass(), AsEMRoot(), ""));
    FModeStrings = Rtl::New<Rtl::TStringList>();
    TEMNamedObject::Constructed();
}

// Crosses over to the list interface of the same object by way of its TObject side. The pointer is
// not counted: it is good for as long as FSegments holds the list, which spares the loops a
// reference of their own.
IEMList* TEMRunProgram::SegmentList() {
    return FSegments ? dynamic_cast<IEMList*>(dynamic_cast<Rtl::TObject*>(FSegments.get())) : nullptr;
}

Intf<IEMRunSegment> TEMRunProgram::CreateSegment() {
    return Rtl::As<IEMRunSegment>(Model()->CreateObject(&TEMRunSegment::StaticClass(), AsEMRoot(), ""));
}

// For a program named Melt with the mode Melting Curves and one cycle this gives "Melt is a
// Melting Curves program with 1 cycle."; other counts, 0 included, take the plural.
std::string TEMRunProgram::GetDescription() {
    const std::string cycles = FCycles == 1 ? std::string("1 cycle") : std::to_string(FCycles) + " cycles";
    return GetName() + " is a " + FAnalysisMode + " program with " + cycles + ".";
}

// One acquiring segment is enough to answer yes. Items that are no segments are passed over, and a
// program without a segment list has no acquisitions.
bool TEMRunProgram::GetHasAcquisitions() {
    IEMList* list = SegmentList();
    if (!list) return false;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Intf<IEMRunSegment> s = FSegments->GetSegments(i); s && s->GetHasAcquisitions()) return true;
    return false;
}

// The result is a bit mask in which bit n stands for acquisition mode n. None gives 1, Melting
// Curves and Color Compensation give 1 | 4 = 5, and Quantification gives 1 | 2 = 3, or 7 when
// continuous acquisition is allowed there. A mode text outside the four known ones raises an
// exception, since SetAnalysisMode accepts whatever text it is given.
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

// The range is tested before the shift because shifting a 32-bit value by 32 or more is undefined.
// For a melting program the mask is 5, so mode 1 gives 5 & 2 = 0 and is refused while mode 2 is
// accepted. An unknown analysis mode raises instead of answering false.
bool TEMRunProgram::IsValidAcquisitionMode(TATAcquisitionMode mode) {
    const std::uint32_t modes = GetValidAcquisitionModes();
    return mode >= 0 && mode < 32 && (modes & (1u << mode)) != 0;
}

// The list belongs to the program and is refilled at each call: callers must not free it, and must
// copy it if they need it beyond the next call. A mask of 5 yields the names of modes 0 and 2, in
// that order.
Rtl::TStrings* TEMRunProgram::GetValidAcquisitionModeStrings() {
    const std::uint32_t modes = GetValidAcquisitionModes();
    FModeStrings->Clear();
    for (int mode = 0; mode < 4; ++mode)
        if (modes & (1u << mode)) FModeStrings->Add(StepAcqModes[mode]);
    return FModeStrings;
}

// The hook runs after the field is stored and the change is announced, so both the handlers and
// AnalysisModeChanged see the new mode. The text is not checked here.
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

// The segments are emptied just for a deep clear. Cycles and mode are assigned directly, so
// neither a Modified nor the AnalysisModeChanged hook follows from them.
void TEMRunProgram::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    if (deep && FSegments) Rtl::As<IEMRoot>(FSegments)->Clear(notify, deep);
    FCycles = 0;
    FAnalysisMode = "None";
}

// Mode and cycles go through the setters and so announce their change. The segments are rebuilt
// from scratch: this program's list is emptied before the other one is read, so the source has to
// be a different program.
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
        // A new segment owned by this program takes the values of the source segment. Adding the
        // source's own segment would leave two programs editing one object.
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

// Retired mode names are translated while loading: Autorun and Unknown become None, Calibration
// becomes Color Compensation. Without this GetValidAcquisitionModes would raise for such a
// program. The mode is assigned directly, so loading does not look like an edit.
void TEMRunProgram::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    FCycles = reader->ReadInteger("Cycles", FCycles);
    std::string mode = reader->ReadString("AnalysisMode", FAnalysisMode);
    if (mode == "Autorun" || mode == "Unknown") mode = "None";
    else if (mode == "Calibration") mode = "Color Compensation";
    FAnalysisMode = mode;
    Intf<IQblStreamable> s;
    // The segments are read into the existing list object, which keeps its owner and the
    // references held to it.
    if (Streamable(FSegments.get(), s)) reader->ReadObject(s.get(), owner, "Segments");
}

// ---- TEMRunProgramList

TEMRunProgramList::~TEMRunProgramList() {
    if (FAnalysisModes) FAnalysisModes->Free();
}

// Two format lists are kept: the working one, and a reference one against which IsModifiedFormat
// compares. Both get the same format class name, so that formats of the same kind stand on both
// sides of that comparison.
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

// The container is made at the first request. Code that must not create one as a side effect tests
// FContainer itself, as DoClear and Assign do.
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

// Searches from the end, and melting programs count as well as colour compensation ones: for the
// modes None, Color Compensation, Quantification, Melting Curves, None the answer is 3. It is -1
// when there is none.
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

// The sample volume is brought into line after the new limit is stored and before the change is
// announced, so handlers see the two in agreement.
void TEMRunProgramList::SetMaxPositionsToSeek(std::int32_t value) {
    if (value == FMaxPositionsToSeek) return;
    FMaxPositionsToSeek = value;
    EnforceValidSampleVolume();
    Modified(AsEMRoot(), "MaxPositionsToSeek", mtUpdate);
}

// InstrumentSubClassChanged runs on each real change, whatever notify says; notify decides just
// about the Modified. The comparison is by interface pointer.
void TEMRunProgramList::SetInstrumentSubClassPrim(IEMInstrumentSubClass* value, bool notify) {
    if (value == FInstrumentSubClass.get()) return;
    FInstrumentSubClass = value;
    InstrumentSubClassChanged();
    if (notify) Modified(AsEMRoot(), "InstrumentSubclass", mtUpdate);
}

// DoClear calls this, and so does LoadFromStream when the stored sub-class cannot be found, so a
// list class without an override gets error 9019 from both.
Intf<IEMInstrumentSubClass> TEMRunProgramList::GetDefInstrumentSubClass() {
    throw EInstException(NelkoFmt, "Class %s needs to override GetDefInstrumentSubClass and not call inherited.",
                         {std::string(ClassName())}, 9019, NelkoES_Warning);
}

// The format class is named after the part of the class name between the leading T and "Run". For
// TEMRunProgramList "Run" is found at position 3, substr(1, 2) gives EM, and the result is
// TEMDetectionFormat. A name without "Run" is used whole, so TSomeList would give
// TSomeListDetectionFormat.
std::string TEMRunProgramList::GetDetectionFormatClassname() {
    const std::string name(ClassName());
    const auto run = name.find("Run", 1);
    return "T" + name.substr(1, (run == std::string::npos ? name.size() : run) - 1) + "DetectionFormat";
}

// Just the active channels of the default format count. Without a default format, or with one that
// has no channels interface, the count is 1.
void TEMRunProgramList::UpdateChannelCount() {
    Intf<IDetectionFormat> format = GetDetectionFormat();
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    SetChannelCount(channels ? channels->GetActiveCount() : 1);
}

// Reduces both lists to the format in use. The flag keeps DoModified from recounting the channels
// meanwhile: for a moment the working list is empty and has no default format, so a recount would
// set the channel count to 1 and announce it as a change. Without a current format both lists stay
// as they are.
void TEMRunProgramList::TrimDetectionFormats() {
    FUpdatingFormats = true;
    try {
        // Works by name, because the reference list holds a different object under the same name.
        // A list that lacks the name is left untouched rather than emptied.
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
        // The name is taken once from the working list and used for both, so the reference list
        // ends up with the counterpart of the format that was kept.
        if (Intf<IDetectionFormat> current = GetDetectionFormat()) {
            const std::string name = current->GetName();
            trim(FDetectionFormats.get(), name);
            trim(FRefFormats.get(), name);
        }
    } catch (...) {
        // The flag has to come down on the failing path too, otherwise later format changes would
        // no longer update the channel count.
        FUpdatingFormats = false;
        throw;
    }
    FUpdatingFormats = false;
}

// A missing format, and one whose name the reference list does not know, count as modified.
// Otherwise the contents are compared with the reference of the same name, so renaming a format is
// enough to make it count as modified.
bool TEMRunProgramList::IsModifiedFormat(IDetectionFormat* format) {
    if (!format) return true;
    Intf<IEMList> refs = ListOf(FRefFormats.get());
    const std::int32_t at = refs->IndexOfName(format->GetName());
    if (at < 0) return true;
    Intf<BaseRuntime::IIntfPersistent> ref = Rtl::As<BaseRuntime::IIntfPersistent>(refs->GetItems(at));
    return !ref->Equals(Rtl::As<BaseRuntime::IIntfPersistent>(Intf<IDetectionFormat>(format)).get());
}

// A missing program or segment gives 0, so the comparisons in IsTempGoingDown need no tests of
// their own.
std::int32_t TEMRunProgramList::TargetOf(std::int32_t programIndex, std::int32_t segmentIndex) {
    Intf<IEMRunProgram> program = GetPrograms(programIndex);
    Intf<IEMRunSegment> segment = program ? program->GetSegments()->GetSegments(segmentIndex) : nullptr;
    return segment ? segment->GetTarget() : 0;
}

// Tells whether the way into this segment leads to a lower target. From the second segment on the
// predecessor is the segment before it. The first segment can be reached in two ways: from the
// last segment of its own program when the cycle repeats, or from the last segment of the previous
// program. One falling way is enough. Equal targets do not count as falling, and the very first
// segment of the run has no predecessor and gives false.
bool TEMRunProgramList::IsTempGoingDown(std::int32_t p, std::int32_t s) {
    if (p < 0 || p >= GetCount() || (p == 0 && s == 0)) return false;
    if (s > 0) return TargetOf(p, s) < TargetOf(p, s - 1);
    Intf<IEMRunProgram> program = GetPrograms(p);
    const std::int32_t segments = ListOf(program->GetSegments().get())->GetCount();
    if (segments == 0) return false;
    // The way back to the first segment exists just from two cycles on. With targets 50 and 72 and
    // 45 cycles, 50 < 72 makes the first segment a falling one; with one cycle the previous
    // program alone decides.
    if (program->GetCycles() >= 2 && segments >= 2 && TargetOf(p, 0) < TargetOf(p, segments - 1)) return true;
    // The index cannot become -1: s is 0 at this point, and p = 0 together with s = 0 has been
    // answered at the top.
    Intf<IEMRunProgram> previous = GetPrograms(p - 1);
    const std::int32_t previousSegments = previous ? ListOf(previous->GetSegments().get())->GetCount() : 0;
    return previousSegments > 0 && TargetOf(p, 0) < TargetOf(p - 1, previousSegments - 1);
}

// The slope limit of the instrument family depends on the direction in which the target is
// reached, and IsTempGoingDown picks it. The result is 0 without a model extension, so a caller
// has to test it before dividing by it.
double TEMRunProgramList::MaxRampRate(std::int32_t programIndex, std::int32_t segmentIndex) {
    Intf<IExpModelExtension> extension = GetModelExtension();
    if (!extension) return 0;
    return IsTempGoingDown(programIndex, segmentIndex) ? extension->GetMaxRealSlopeDown()
                                                       : extension->GetMaxRealSlopeUp();
}

// Chosen by direction in the same way as the ramp rate; 0 without a model extension.
double TEMRunProgramList::OvershootDelay(std::int32_t programIndex, std::int32_t segmentIndex) {
    Intf<IExpModelExtension> extension = GetModelExtension();
    if (!extension) return 0;
    return IsTempGoingDown(programIndex, segmentIndex) ? extension->GetOvershootDownDelay()
                                                       : extension->GetOvershootUpDelay();
}

// Builds the whole preview and counts it, so the estimate agrees with the preview but costs as
// much as making one.
std::int32_t TEMRunProgramList::EstimateAcquisitionCount(const std::vector<std::int32_t>& samples) {
    return static_cast<std::int32_t>(GetAcquisitionsPreview(samples).size());
}

namespace {
// A configuration value of the family's model extension (a service with a configuration folder).
std::string ExtensionValue(IExpModelExtension* extension, const std::string& name, const std::string& defaultValue) {
    // Gives the default when there is no extension, when it is no service, or when the service has
    // no configuration, so callers need not tell these cases apart.
    Intf<BaseRuntime::IService> service = extension ? Rtl::Supports<BaseRuntime::IService>(extension) : nullptr;
    Intf<BaseRuntime::IVodConfigFolder> config = service ? service->GetConfiguration() : nullptr;
    return config ? config->DefaultValueByName(name, defaultValue) : defaultValue;
}
} // namespace

// The inherited answer is kept and returned at the end, while a wrong kind of template or a filter
// mismatch turns the result to false at once. The reasons list may be null and is tested before
// each use.
bool TEMRunProgramList::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    bool result = TEMList::CanApplyTemplate(aTemplate, reasons);
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IEMRunProgramList> other = object ? Rtl::Supports<IEMRunProgramList>(object) : nullptr;
    if (!other) {
        if (reasons) reasons->Add("Template is not a run program list template.");
        return false;
    }
    Intf<IDetectionFormat> theirs = other->GetDetectionFormats() ? other->GetDetectionFormats()->GetDefaultFormat() : nullptr;
    Intf<IDetectionFormat> own = GetDetectionFormat();
    Intf<IChannelList> channels = theirs ? Rtl::Supports<IChannelList>(theirs) : nullptr;
    // The filters are compared if the template's default format has channels and this list has a
    // current format; otherwise this part has no objection.
    if (channels && own) {
        const TWavelengthArray emission = own->GetEmissionWLAvail(), excitation = own->GetExcitationWLAvail();
        auto offers = [](const TWavelengthArray& list, std::uint32_t wl) {
            return std::find(list.begin(), list.end(), wl) != list.end();
        };
        Intf<IEMList> items = ListOf(channels.get());
        for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
            Intf<IChannel> ch = channels->GetChannelItems(i);
            // Emission and excitation are looked up separately, each in its own list of available
            // wavelengths. With excitation 465 and 498 and emission 510 and 580 on offer, a
            // channel of 465/580 passes and one of 465/610 fails on its emission. One failing
            // channel refuses the whole template.
            if (ch && (!offers(emission, ch->GetEmissionWL()) || !offers(excitation, ch->GetExcitationWL()))) {
                if (reasons) reasons->Add("Template's filter combinations do not match.");
                return false;
            }
        }
    }
    return result;
}

// New programs learn here whether quantification may acquire continuously. Without a model
// extension it is allowed; with one it is allowed just when the configuration says "1", and a
// missing entry counts as "0".
void TEMRunProgramList::InitNewObject(IEMRoot* item) {
    TEMList::InitNewObject(item);
    if (Intf<IEMRunProgram> program = item ? Rtl::Supports<IEMRunProgram>(item) : nullptr) {
        Intf<IExpModelExtension> extension = GetModelExtension();
        program->SetUseContinuousInQuants(!extension || ExtensionValue(extension.get(), "UseContinuousInQuant", "0") == "1");
    }
}

// The second half handles a list that still has no default format after DoInitializeNew, for
// instance because the configured default name matched none. If an active format exists, the first
// format of the list becomes the default; with no active format the default stays unset.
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
    // The instrument family's formats, active ones only, with the family's default.
    Intf<IExpModelExtension> extension = GetModelExtension();
    Intf<ZDTFormatContainer> source = extension && extension->GetDTFormatContainer()
                                          ? Rtl::Supports<ZDTFormatContainer>(extension->GetDTFormatContainer())
                                          : nullptr;
    Intf<IDetectionFormatList> familyFormats = source ? source->GetDetectionFormats() : nullptr;
    if (familyFormats) {
        const std::string defaultName = ExtensionValue(extension.get(), "DefaultFormatName", "");
        // The reference list receives the same formats as the working list, so directly after this
        // a format compares as unmodified.
        for (IDetectionFormatList* list : {FDetectionFormats.get(), FRefFormats.get()}) {
            if (!list) continue;
            Intf<IEMRoot> root = Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(list));
            // The changes to a list are bracketed as one update. EndUpdate is called on the
            // failing path as well, because the calls have to pair up.
            root->BeginUpdate();
            try {
                root->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(familyFormats)->GetObject()));
                Intf<IEMList> items = ListOf(list);
                // Goes backwards because deleting an item moves the later ones down; going
                // forwards would skip the item after each deleted one.
                for (std::int32_t i = items->GetCount() - 1; i >= 0; --i)
                    if (Intf<IDetectionFormat> f = list->GetFormatItems(i); !f || !f->GetActive()) items->Delete(i, true);
                // The default is chosen after the inactive formats are gone, so the name is
                // matched against what is left.
                list->SetDefaultFormatName(defaultName);
            } catch (...) {
                root->EndUpdate();
                throw;
            }
            root->EndUpdate();
        }
    }
    Intf<intZDInstrument::IEMInstrument> instr =
        instrument ? Rtl::Supports<intZDInstrument::IEMInstrument>(instrument) : nullptr;
    Intf<IEMContainer> container = instr ? instr->GetContainer() : nullptr;
    // The instrument's container is copied into the list's own one, which GetContainer creates if
    // needed. Without an instrument container an existing one is emptied, but none is created for
    // that.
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
    // GetDefInstrumentSubClass raises in this base class, so clearing needs a descendant that
    // overrides it. The formats and the container are emptied just for a deep clear.
    SetInstrumentSubClassPrim(GetDefInstrumentSubClass().get(), notify);
    if (deep) {
        if (FDetectionFormats) Rtl::As<IEMRoot>(FDetectionFormats)->Clear(notify, deep);
        if (FContainer) Rtl::As<IEMRoot>(FContainer)->Clear(notify, deep);
    }
}

// Derived values follow changes from here. A change whose target is a container sets the number of
// positions to seek to its sample count. A change of the format list, of a format or of a channel
// leads to a recount of the active channels, unless FUpdatingFormats says the formats are being
// rebuilt.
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

// Looks for the very same segment object, not for one with equal values, and returns nil when no
// program holds it.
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

// A source of another class goes to the inherited method. For a program list the inherited copy is
// not used: the list is cleared deeply and filled with new programs that take over the values, so
// the two lists share no program. The source must be another list, because this one is emptied
// first.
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
    // The sub-class is shared with the source, not copied, and it is assigned directly, so neither
    // InstrumentSubClassChanged nor a notification follows.
    FInstrumentSubClass = src->FInstrumentSubClass;
    // The field of the source is tested, not its getter, so copying does not make the source
    // create a container.
    if (src->FContainer)
        Rtl::As<IEMRoot>(GetContainer())->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(src->FContainer)->GetObject()));
    Rtl::As<IEMRoot>(FDetectionFormats)->AssignIntf(Rtl::As<IEMRoot>(src->FDetectionFormats).get());
    Rtl::As<IEMRoot>(FRefFormats)->AssignIntf(Rtl::As<IEMRoot>(src->FRefFormats).get());
}

void TEMRunProgramList::ClearModified() {
    TEMList::ClearModified();
    if (FDetectionFormats) Rtl::As<IEMRoot>(FDetectionFormats)->ClearModified();
}

// A template gets a temporary list holding a clone of the current format. Cloning keeps the
// working list untouched; adding the original would place one format in two lists. Both branches
// write under the same entry name, and ReadDetectionFormats tells them apart by the stream's
// template option.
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
    // This branch needs the channel count that LoadFromStream has read just before, so the order
    // of the reads there matters. With a count of 2 the loop adds the legacy channels 1 and 2.
    // Numerator and denominator are single bytes, 0 when missing, and are turned into channels of
    // the new format.
    if (version < 3) {
        // Older lists knew only a channel count and a default ratio of legacy channels.
        // The stored channel count holds while the format is built.
        const std::int32_t count = FChannelCount;
        // The earlier value of the flag is put back rather than false, so a caller that had
        // already set it does not lose its protection.
        const bool updating = FUpdatingFormats;
        FUpdatingFormats = true;
        try {
            Intf<IDetectionFormat> format = FDetectionFormats->AddNewFormat("Legacy format");
            Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
            for (std::int32_t n = 1; n <= count; ++n) channels->AddLegacyChannel(n, count);
            const std::uint8_t numerator = reader->ReadByte("DefaultNumerator", 0);
            const std::uint8_t denominator = reader->ReadByte("DefaultDenominator", 0);
            format->SetDefaultChannel(
                channels->GetLegacyChannel(static_cast<TEMChRatioElementLegacy>(numerator), count).get());
            format->SetDenominator(
                channels->GetLegacyChannel(static_cast<TEMChRatioElementLegacy>(denominator), count).get());
            FDetectionFormats->SetDefaultFormat(format.get());
        } catch (...) {
            FUpdatingFormats = updating;
            throw;
        }
        FUpdatingFormats = updating;
        // Put back at the end, so the count from the stream stands whatever the building of the
        // format did to it.
        FChannelCount = count;
        return;
    }
    if (!reader->OptionsAreSet(TemplateOption)) {
        reader->ReadObject(Streamable(FDetectionFormats.get(), s), owner, "DetectionFormats");
        return;
    }
    // A template is read into a temporary list, and just its default format moves over. The other
    // formats of the working list stay, unlike in the normal branch, where the whole list is read.
    // A template without a default format changes nothing.
    Intf<IEMRoot> stored = Model()->CreateObject("DetectionFormats", nullptr, "");
    reader->ReadObject(Streamable(stored.get(), s), owner, "DetectionFormats");
    Intf<IDetectionFormat> taken = Rtl::As<IDetectionFormatList>(stored)->GetDefaultFormat();
    if (!taken) return;
    Intf<IEMList> storedItems = Rtl::As<IEMList>(stored);
    // The format leaves the temporary list before it joins the working one, so that it does not
    // belong to both. The taken reference keeps it alive in between.
    storedItems->Remove(Rtl::As<IEMRoot>(taken).get());
    Intf<IEMList> mine = ListOf(FDetectionFormats.get());
    const std::string name = taken->GetName();
    // A format of the same name is deleted first. Otherwise the name would occur twice, and
    // setting the default by name could find the old one.
    if (const std::int32_t at = mine->IndexOfName(name); at >= 0) mine->Delete(at, true);
    mine->Add(Rtl::As<IEMRoot>(taken).get(), true);
    FDetectionFormats->SetDefaultFormatName(name);
}

// The sub-class is stored by name and looked up again on loading. GetContainer creates a container
// if there is none, so saving can be the first use of it.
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
    // The stored name is looked up among the instrument manager's sub-classes. An empty name, an
    // uninstalled instrument service or an unknown name leads to the family's default, so the
    // field is filled in each of these cases. It is assigned directly, without the change hook.
    if (!subClass.empty() && intZDInstrument::InstrumentServiceImplementor)
        if (Intf<IEMList> known = intZDInstrument::InstrumentManager()->GetInstrumentSubClasses())
            if (Intf<IEMRoot> item = known->ByObjectName(subClass)) found = Rtl::Supports<IEMInstrumentSubClass>(item);
    FInstrumentSubClass = found ? found : GetDefInstrumentSubClass();
    Intf<IQblStreamable> s;
    // Below version 5 the container was stored under the entry name BlockType; the object read is
    // the same.
    reader->ReadObject(Streamable(GetContainer().get(), s), owner, version < 5 ? "BlockType" : "Container");
    // Two entry names for one value: the first read passes its result on as the default of the
    // second. A stream that has just MaxSamplesToSeek = 32 gives 32 and then, with the other name
    // missing, 32 again; if both exist, MaxPositionsToSeek wins.
    FMaxPositionsToSeek = reader->ReadInteger("MaxSamplesToSeek", FMaxPositionsToSeek);
    FMaxPositionsToSeek = reader->ReadInteger("MaxPositionsToSeek", FMaxPositionsToSeek);
    ReadDetectionFormats(reader, owner, version);
}

// ---- TEMRunProtocol

void TEMRunProtocol::Constructed() {
    // The program list is made before the inherited part runs, which therefore finds it in place.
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

// The programs are set up first, so DoInitializeNew can build on finished formats and a finished
// container.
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

// The programs are copied by value through the list's own Assign. Nothing more is copied when the
// source is no protocol or either side has no program list.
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

bool TEMRunProtocol::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    const bool inherited = TEMPersistent::CanApplyTemplate(aTemplate, reasons);
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IEMRunProtocol> other = object ? Rtl::Supports<IEMRunProtocol>(object) : nullptr;
    if (!other) {
        if (reasons) reasons->Add("Template is not a run template.");
        return false;
    }
    // The program list checks templates of its own kind, so a temporary template is made from the
    // programs inside the given protocol and handed down. Both results are worked out before they
    // are joined, so the reasons of both levels reach the caller.
    Intf<IEMTemplate> temporary = Rtl::Supports<IEMTemplate>(Model()->CreateObject("Template", nullptr, ""));
    Intf<IEMRoot> theirPrograms = other->GetPrograms() ? Rtl::Supports<IEMRoot>(other->GetPrograms()) : nullptr;
    Intf<IEMRoot> ownPrograms = FPrograms ? Rtl::Supports<IEMRoot>(FPrograms) : nullptr;
    if (!temporary || !theirPrograms || !ownPrograms) return false;
    temporary->ExtractFrom(theirPrograms.get(), "run template");
    const bool programs = ownPrograms->CanApplyTemplate(temporary.get(), reasons);
    return inherited && programs;
}

void TEMRunProtocol::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    Intf<IQblStreamable> s;
    if (Streamable(FPrograms.get(), s)) reader->ReadObject(s.get(), owner, "Programs");
    // An own channel count of the protocol is applied after the programs and then overrides
    // theirs. SaveToStream writes no such entry, so a stream written by it gives 0 here and the
    // programs' value stands.
    if (const std::int32_t channels = reader->ReadInteger("ChannelCount", 0); channels > 0) SetChannelCount(channels);
}

// ---- Run events

void TEMRunEventObject::DoDispatchEvent() {
    // The handler is fetched when the event is dispatched, not when it was published, so an event
    // still waiting is dropped without a sound if the handler has been removed meanwhile. The
    // handler works on a copy of the data and is called without the run's event lock.
    if (!FRun) return;
    intZDInstrument::TEMRunEvent handler = FRun->GetOnRunEvent();
    if (!handler) return;
    intZDInstrument::TEMRunEventData data = FEventData;
    handler(FRun.get(), FEventType, data);
}

// Publishing just queues the event; the handler runs later, when the dispatcher gets to it.
// Without a dispatcher this raises error 9000 rather than losing the event.
void PublishRunEvent(BaseRuntime::IQblDispatcherThread* dispatcher, intZDInstrument::IEMRun* run,
                     intZDInstrument::TEMRunEventType type, const intZDInstrument::TEMRunEventData& data) {
    if (!dispatcher)
        throw intZDInstrument::ERun("Internal error: the run has no dispatcher to publish its events!", 9000,
                                    NelkoES_Warning);
    Intf<BaseRuntime::IQblThreadEvent> event(Rtl::New<TEMRunEventObject>(run, data, type));
    dispatcher->AddEvent(event.get());
}

namespace {
// These constants exist for their constructors, which register the classes during static
// initialisation. A class that is to be created by name or read from a stream needs such an entry.
const Rtl::TClassRegistrar RegisterSegmentClass(TEMRunSegment::StaticClass());
const Rtl::TClassRegistrar RegisterSegmentListClass(TEMRunSegmentList::StaticClass());
const Rtl::TClassRegistrar RegisterProgramClass(TEMRunProgram::StaticClass());
const Rtl::TClassRegistrar RegisterProgramListClass(TEMRunProgramList::StaticClass());
const Rtl::TClassRegistrar RegisterProtocolClass(TEMRunProtocol::StaticClass());
} // namespace

} // namespace DeviceModel::impZDRun

// ---- TEMRun

namespace DeviceModel::impZDRun {

namespace {

using intZDInstrument::ERun;
using intZDInstrument::IEMInstrument;

// The texts stand in the order of the state values and the state is the index. A value beyond
// rsError gives a question mark instead of reading past the array.
const char* RunStateName(TEMRunState state) {
    static const char* names[5] = {"rsNotStarted", "rsActive", "rsAborted", "rsCompleted", "rsError"};
    return state <= rsError ? names[state] : "?";
}

Intf<IBasePersistenceCapable> PersistenceCapable(Rtl::IInterface* obj) {
    return obj ? Rtl::Supports<IBasePersistenceCapable>(obj) : nullptr;
}

// An object that is null or cannot be stored gives an empty set, which CheckSafeLockState then
// treats as a missing lock.
TLockStateSet LockStateOf(Rtl::IInterface* obj) {
    Intf<IEMPersistent> p = obj ? Rtl::Supports<IEMPersistent>(obj) : nullptr;
    return p ? p->GetLockState() : TLockStateSet();
}

} // namespace

namespace {
// Ends and frees a run thread; one that was never started is freed as it is.
void FreeRunThread(BaseRuntime::TQblThread* thread) {
    // A suspended thread cannot reach its end, so waiting for it would never return. For a running
    // one the order counts: ask it to end, wait, then free.
    if (!thread->GetSuspended()) {
        thread->Terminate();
        thread->WaitFor();
    }
    thread->Free();
}
} // namespace

TEMRun::~TEMRun() = default;

// The protocol, the table and the log are made before the inherited part. The protocol comes first
// because its channel count is handed to the acquisition table further down. The store is created
// before the provider that reads from it.
void TEMRun::Constructed() {
    FProtocol = CreateProtocol();
    FRawAcquisitions = Rtl::Supports<IEMAcquisitionTable>(Model()->CreateObject("AcquisitionTable", AsEMRoot(), ""));
    // The model's read-write acquisition: raw and calculated values are one value.
    if (FRawAcquisitions) FRawAcquisitions->SetItemClass(&TRWAcquisition::StaticClass());
    FTemperatureLog = Rtl::Supports<IEMTemperatureLog>(Model()->CreateObject("TemperatureLog", AsEMRoot(), ""));
    TEMPersistentProperty::Constructed();
    if (FRawAcquisitions)
        if (Intf<intZDInstrument::IEMRunProtocol> p = FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr)
            FRawAcquisitions->GetTable()->SetChannelCount(p->GetChannelCount());
    FAcquisitionStore = CreateAcquisitionStore(GetAcquisitionStoreClass());
    FAcquisitionProvider = Intf<IAcquisitionProvider>(Rtl::New<TAcquisitionProvider>());
    FAcquisitionProvider->SetAcquisitionStore(FAcquisitionStore.get());
}

// The table is filled on demand: if it is empty and the store has cycles, the store writes its
// acquisitions into it. A table that already has rows is returned as it is, so the cost arises
// once, at the first call after the store got data.
Intf<IAcquisitionTable> TEMRun::GetRawAcquisitions() {
    if (!FRawAcquisitions) return nullptr;
    Intf<IRWAcquisitionTable> table = FRawAcquisitions->GetTable();
    if (table && table->GetCount() == 0)
        if (Intf<IAcquisitionStore> store = FAcquisitionStore ? Rtl::Supports<IAcquisitionStore>(FAcquisitionStore) : nullptr;
            store && store->GetCycleCount() > 0)
            store->CreateAcquisitionTable(table.get());
    return table;
}

// The children are cast to one common interface because an initializer list needs a single type.
// Children that are missing or no model roots are passed over.
void TEMRun::ApplyDefault() {
    TEMPersistentProperty::ApplyDefault();
    for (Rtl::IInterface* child : {static_cast<Rtl::IInterface*>(FRawAcquisitions.get()),
                                   static_cast<Rtl::IInterface*>(FProtocol.get()),
                                   static_cast<Rtl::IInterface*>(FTemperatureLog.get())})
        if (Intf<IEMRoot> root = child ? Rtl::Supports<IEMRoot>(child) : nullptr) root->ApplyDefault();
}

// The acquisition store is included here, unlike in ApplyDefault. A child left out would keep its
// modified mark after the run has been saved.
void TEMRun::ClearModified() {
    TEMPersistentProperty::ClearModified();
    for (Rtl::IInterface* child : {static_cast<Rtl::IInterface*>(FRawAcquisitions.get()),
                                   static_cast<Rtl::IInterface*>(FProtocol.get()),
                                   static_cast<Rtl::IInterface*>(FTemperatureLog.get()),
                                   static_cast<Rtl::IInterface*>(FAcquisitionStore.get())})
        if (Intf<IEMRoot> root = child ? Rtl::Supports<IEMRoot>(child) : nullptr) root->ClearModified();
}

void TEMRun::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMPersistentProperty::DoModified(target, propertyName, type);
    // Reacts to a single case: a persistent update named State whose target is the program list,
    // while the run is active. The formats that are not in use are then dropped. The state is read
    // without the lock, which its atomic value allows.
    if (type != mtUpdate || propertyName != "State" || FStateValue.load() != rsActive || !FProtocol) return;
    Intf<IBaseRunProgramList> programs = FProtocol->GetPrograms();
    if (!programs || !target || !SameObject(target, programs.get())) return;
    if (auto* list = dynamic_cast<TEMRunProgramList*>(Rtl::As<IEMRoot>(programs)->GetObject()))
        list->TrimDetectionFormats();
}

// A run that has been started is refused, but the checks go on for a while so that a wrong kind of
// template is named too. The protocol is asked through a temporary template, as one level below,
// and just when nothing has objected so far.
bool TEMRun::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    bool result = TEMPersistentProperty::CanApplyTemplate(aTemplate, reasons);
    if (GetState() != rsNotStarted) {
        if (reasons) {
            reasons->Add("Can't apply templates to runs that have been started.");
            reasons->Add("");
        }
        result = false;
    }
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IEMRun> templateRun = object ? Rtl::Supports<IEMRun>(object) : nullptr;
    if (!templateRun) {
        if (reasons) reasons->Add("Template is not a run template.");
        return false;
    }
    Intf<IEMTemplate> temporary = Rtl::Supports<IEMTemplate>(Model()->CreateObject("Template", nullptr, ""));
    Intf<IEMRoot> templateProtocol = templateRun->GetProtocol() ? Rtl::Supports<IEMRoot>(templateRun->GetProtocol()) : nullptr;
    if (!temporary || !templateProtocol) return false;
    temporary->ExtractFrom(templateProtocol.get(), "run template");
    Intf<IEMRoot> own = FProtocol ? Rtl::Supports<IEMRoot>(FProtocol) : nullptr;
    return result && own && own->CanApplyTemplate(temporary.get(), reasons);
}

bool TEMRun::ValidateConsistency(Rtl::TStrings* messages) {
    bool result = TEMPersistentProperty::ValidateConsistency(messages);
    // The protocol check stands on the left of the && so that it runs, and adds its messages, even
    // when the inherited check has failed. A completed run is not held against the protocol rules
    // any more.
    if (GetState() != rsCompleted) result = DoValidateProtocol(messages) && result;
    return result;
}

// The decision is left to the run's program list. A policy that is no run, or a side without
// programs to compare, counts as valid.
bool TEMRun::IsValidPolicy(Rtl::IInterface* policy) {
    Intf<IEMRun> policyRun = policy ? Rtl::Supports<IEMRun>(policy) : nullptr;
    if (!policyRun) return true;
    Intf<IBaseRunProtocol> theirs = policyRun->GetProtocol();
    Intf<IEMRunProgramList> theirPrograms = theirs ? Rtl::Supports<IEMRunProgramList>(theirs->GetPrograms()) : nullptr;
    Intf<intZDInstrument::IPolicyValidation> ownPrograms =
        FProtocol && FProtocol->GetPrograms() ? Rtl::Supports<intZDInstrument::IPolicyValidation>(FProtocol->GetPrograms()) : nullptr;
    if (theirPrograms && ownPrograms) return ownPrograms->IsValidPolicy(theirPrograms.get());
    return true;
}

namespace {
// The names stand in the order of the state values, as in RunStateName, so a new state has to be
// added in both places.
const Rtl::TTypeInfo& RunStateTypeInfo() {
    static const Rtl::TTypeInfo info =
        Rtl::MakeEnumTypeInfo("TEMRunState", {"rsNotStarted", "rsActive", "rsAborted", "rsCompleted", "rsError"});
    return info;
}
} // namespace

// Low verbosity leaves out just the inherited part; the run's own fields and the protocol are
// written at each level. High verbosity adds the acquisition store and the temperature log as
// child summaries.
void TEMRun::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    if (verbosity != BaseStore::svLow) TEMPersistentProperty::SaveSummary(verbosity, writer);
    writer->WriteEnum(&RunStateTypeInfo(), GetState(), "State");
    BaseStore::uZDSystem::WriteISO8601DateTime(writer, "StartTime", GetStartTime());
    BaseStore::uZDSystem::WriteISO8601DateTime(writer, "EndTime", GetEndTime());
    writer->WriteString(FInstrumentId, "InstrumentID");
    writer->WriteString(FInstrumentVersion, "InstrumentVersion");
    writer->WriteString(FInstrumentName, "InstrumentName");
    writer->WriteDateTime(FInstrumentCalibrationDate, "InstrCalibrationDate");
    writer->WriteString(FTechnician, "Technician");
    // The protocol goes in whole, in its stream form: the summary sheets and the stored-experiment checks read its
    // programs and detection formats from there.
    Intf<IQblStreamable> s;
    if (FProtocol) writer->WriteObject(Streamable(FProtocol.get(), s), this, "Protocol");
    writer->WriteString(FNotes, "Notes");
    if (verbosity == BaseStore::svHigh) {
        if (Intf<IEMRoot> store = FAcquisitionStore ? Rtl::Supports<IEMRoot>(FAcquisitionStore) : nullptr)
            SaveChildSummary(store.get(), verbosity, writer);
        if (Intf<IEMRoot> log = FTemperatureLog ? Rtl::Supports<IEMRoot>(FTemperatureLog) : nullptr)
            SaveChildSummary(log.get(), verbosity, writer);
    }
}

// Used for a started run that was loaded with several formats. The channel count of the store
// shows which of several formats of the current name was really used. With two formats named A of
// 2 and 4 active channels and a store of 4 channels, the first is renamed "Invalid Detection
// Format - A", so a search for A finds the second. Without an acquisition store there is nothing
// to compare with and the formats stay.
void TEMRun::RepairDetectionFormats() {
    Core::OutputDebugString("Clean detection formats to prevent duplication.");
    Intf<IAcquisitionStore> store = FAcquisitionStore ? Rtl::Supports<IAcquisitionStore>(FAcquisitionStore) : nullptr;
    if (!store) {
        Core::OutputDebugString("Unable to find acquisition store to trim detection formats");
        return;
    }
    Core::OutputDebugString("Attempting repair - using AcquisitionStore");
    Intf<IBaseRunProgramList> base = FProtocol ? FProtocol->GetPrograms() : nullptr;
    auto* list = base ? dynamic_cast<TEMRunProgramList*>(Rtl::As<IEMRoot>(base)->GetObject()) : nullptr;
    if (!list) return;
    Intf<IDetectionFormatList> formats = list->GetDetectionFormats();
    Intf<IDetectionFormat> current = list->GetDetectionFormat();
    const std::string currentName = current ? current->GetName() : std::string();
    Intf<IEMList> items = formats ? ListOf(formats.get()) : nullptr;
    for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
        Intf<IDetectionFormat> format = formats->GetFormatItems(i);
        if (!format) continue;
        const std::string name = format->GetName();
        Intf<IChannelList> channels = Rtl::Supports<IChannelList>(format);
        if (name == currentName && channels && channels->GetActiveCount() != store->GetChannelCount())
            Rtl::As<IEMNamedObject>(format)->SetName("Invalid Detection Format - " + name);
        Core::OutputDebugString("Cleaning Detection Formats: " + format->GetName());
    }
    // Trimming works by name, so it has to come after the renaming.
    list->TrimDetectionFormats();
}

// The standard store is made from its class directly; other names are handed to the model to
// resolve. The result is nil when the created object is no acquisition store.
Intf<IBaseAcquisitionStore> TEMRun::CreateAcquisitionStore(const std::string& className) {
    if (className == "TAcquisitionStore")
        return Rtl::Supports<IBaseAcquisitionStore>(
            Model()->CreateObject(&TAcquisitionStore::StaticClass(), AsEMRoot(), ""));
    return Rtl::Supports<IBaseAcquisitionStore>(Model()->CreateObject(className, AsEMRoot(), ""));
}

void TEMRun::AssignAcquisitionStore(IBaseAcquisitionStore* store) {
    // A store with cycles holds acquisitions.
    if (Intf<IAcquisitionStore> current = FAcquisitionStore ? Rtl::Supports<IAcquisitionStore>(FAcquisitionStore) : nullptr;
        current && current->GetCycleCount() > 0)
        throw Rtl::EAssertionFailed("Cannot call AssignAcquisitionStore when the existiing acquistion store has data");
    // Replacing a store needs two things: the present one holds no cycles and the run is
    // completed. LoadFromStream reads the state before it comes here, because of this test.
    if (GetState() != rsCompleted)
        throw Rtl::EAssertionFailed("Cannot call AssignAcquisitionStore when the the run is not set to completed");
    FAcquisitionStore = store;
    // The provider keeps its own link to the store; without this line it would go on serving the
    // replaced one.
    if (FAcquisitionProvider) FAcquisitionProvider->SetAcquisitionStore(store);
}

void TEMRun::PerformAutoBackup() { PerformAutoBackupTo(intDUDuvModel::GetBackupPath()); }

// Temperatures and acquisitions go into a pair of files whose names share one mark. A missing log
// or store leaves out its file without an error.
void TEMRun::PerformAutoBackupTo(const std::string& folder) {
    const auto [temperatures, acquisitions] = NextAutoBackupFiles(folder);
    if (FTemperatureLog) FTemperatureLog->SaveToFile(temperatures);
    if (FAcquisitionStore) FAcquisitionStore->SaveAcquisitionData(acquisitions);
}

void TEMRun::AfterCreateObject() {
    TEMPersistentProperty::AfterCreateObject();
    SetName("Run");
    if (FRawAcquisitions) {
        Intf<BaseRuntime::IObjectClass> cls = GetObjectClass();
        // The table takes the class name of the run as its experiment type; a run without a class
        // entry gives an empty type.
        FRawAcquisitions->GetTable()->SetExperimentType(cls ? cls->GetName() : std::string());
    }
}

void TEMRun::BeforeDestruction() {
    TEMPersistentProperty::BeforeDestruction();
}

// Abort may free the thread and clear the field, or return at once when the thread has already
// been told to end, so the field is tested again before freeing. The links to the experiment and
// the compensation are dropped afterwards, in the provider too, so that nothing is reached through
// the finalized run.
void TEMRun::Finalize() {
    TEMPersistentProperty::Finalize();
    if (FRunThread) {
        if (GetRunning()) Abort();
        if (FRunThread) {
            FreeRunThread(FRunThread);
            FRunThread = nullptr;
        }
    }
    FExperiment = nullptr;
    FColorCompObj = nullptr;
    if (FAcquisitionProvider) FAcquisitionProvider->SetCC(nullptr);
}

Intf<IBaseRunProtocol> TEMRun::GetProtocol() { return FProtocol; }

void TEMRun::SetExperiment(Rtl::IInterface* experiment) {
    // The pointer comparison covers the case that both are null, which SameObject answers with
    // false. Taking the experiment away is allowed after the start, giving the run another one is
    // not. The protocol is told as well.
    if (SameObject(experiment, FExperiment) || experiment == FExperiment) return;
    if (experiment) CheckNotStarted("Can't change experiment property after the Run has started!");
    FExperiment = experiment;
    if (Intf<intZDInstrument::IEMRunProtocol> p = FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr)
        p->SetExperiment(experiment);
}

TEMRunState TEMRun::GetState() {
    std::shared_lock lock(FStateLock);
    return FStateValue.load();
}

// The bare store: no lock, no notification and no update of the template disablers. Loading,
// copying and the short state change in Execute use it; an ordinary state change goes through
// SetState.
void TEMRun::StoreState(TEMRunState value) { FStateValue.store(value); }

void TEMRun::SetInitialRunState(TEMRunState state) { StoreState(state); }

// The test takes the shared lock and the write the exclusive one, each in a block of its own. Both
// are released before Modified is called: a handler that asks GetState takes the same lock again,
// and with the exclusive lock still held it would block for good.
void TEMRun::SetState(TEMRunState value) {
    {
        std::shared_lock lock(FStateLock);
        if (FStateValue.load() == value) return;
    }
    {
        std::unique_lock lock(FStateLock);
        StoreState(value);
    }
    // The disablers are set before the announcement, so a handler that looks at the templates
    // already sees the new rule.
    UpdateTemplateDisablers();
    Modified(AsEMRoot(), "State", mtUpdate);
}

double TEMRun::GetStartTime() {
    std::shared_lock lock(FStateLock);
    return FStartTime;
}

void TEMRun::SetStartTime(double value) {
    {
        std::shared_lock lock(FStateLock);
        if (FStartTime == value) return;
    }
    {
        std::unique_lock lock(FStateLock);
        FStartTime = value;
    }
    // Announced after both locks are released, for the same reason as in SetState.
    Modified(AsEMRoot(), "StartTime", mtUpdate);
}

double TEMRun::GetEndTime() {
    std::shared_lock lock(FStateLock);
    return FEndTime;
}

void TEMRun::SetEndTime(double value) {
    {
        std::shared_lock lock(FStateLock);
        if (FEndTime == value) return;
    }
    {
        std::unique_lock lock(FStateLock);
        FEndTime = value;
    }
    Modified(AsEMRoot(), "EndTime", mtUpdate);
}

// An empty text lifts the block, a text sets it with its reason. Protocol and program list are
// marked separately, since a template can be applied to either one. StoreState does not come here,
// so LoadFromStream calls this itself.
void TEMRun::UpdateTemplateDisablers() {
    const std::string text =
        FStateValue.load() != rsNotStarted ? "Can't apply templates to runs that have been started" : "";
    if (Intf<IEMPersistent> p = FProtocol ? Rtl::Supports<IEMPersistent>(FProtocol) : nullptr) p->SetTemplateDisabler(text);
    if (Intf<intZDInstrument::IEMRunProtocol> p = FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr) {
        if (Intf<IEMList> list = ListOf(FProtocol->GetPrograms().get())) list->SetTemplateDisabler(text);
    }
}

// Makes text setters that share one order: compare, store, announce. The announced name is a
// parameter of its own because it need not match the field name. The macro is removed after its
// last use.
#define TN_RUN_TEXT_SETTER(Setter, Field, Name)                                                           \
    void TEMRun::Setter(const std::string& value) {                                                       \
        if (value == Field) return;                                                                        \
        Field = value;                                                                                     \
        Modified(AsEMRoot(), Name, mtUpdate);                                                              \
    }
TN_RUN_TEXT_SETTER(SetInstrumentID, FInstrumentId, "InstrumentID")
TN_RUN_TEXT_SETTER(SetInstrumentVersion, FInstrumentVersion, "InstrumentVersion")
TN_RUN_TEXT_SETTER(SetNotes, FNotes, "Notes")
TN_RUN_TEXT_SETTER(SetLotNo, FLotNo, "LotNo")
TN_RUN_TEXT_SETTER(SetTestID, FTestID, "TestID")
TN_RUN_TEXT_SETTER(SetUserColorCompID, FUserColorCompID, "UserColorCompID")
#undef TN_RUN_TEXT_SETTER

void TEMRun::SetColorCompId(const std::string& value) {
    if (value == FColorCompId) return;
    FColorCompId = value;
    // The object is looked up before the change is announced, so handlers find the id and the
    // compensation in agreement.
    LookupColorCompObj();
    Modified(AsEMRoot(), "ColorCompId", mtUpdate);
}

// The id stays even when the experiment has no compensation under it; just the object becomes nil.
// An experiment that is missing or has no compensation list leads to the same result by way of
// index -1.
void TEMRun::LookupColorCompObj() {
    FColorCompObj = nullptr;
    if (FExperiment && !FColorCompId.empty()) {
        Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(FExperiment);
        Intf<IColorCompensationList> list =
            data ? Rtl::Supports<IColorCompensationList>(data->GetColorCompensations()) : nullptr;
        const std::int32_t index = list ? list->IndexOfId(FColorCompId) : -1;
        if (index >= 0) FColorCompObj = list->GetColorCompensation(index);
    }
    // The charts read through the provider: it follows the compensation in use, also when none is found.
    if (FAcquisitionProvider) FAcquisitionProvider->SetCC(FColorCompObj.get());
}

// Goes by the id, so the object in use afterwards is the one the experiment's own list holds under
// that id, which may be another one than was passed. Null clears the id and with it the object.
void TEMRun::SetColorCompObj(IColorCompensation* value) {
    if (value == FColorCompObj.get()) return;
    SetColorCompId(value ? value->GetId() : std::string());
}

void TEMRun::SetInstrumentCalibrationDate(double value) {
    if (value == FInstrumentCalibrationDate) return;
    FInstrumentCalibrationDate = value;
    Modified(AsEMRoot(), "InstrumentCalibrationDate", mtUpdate);
}

// Write-once: a second call after a non-empty name raises error 9048. PrepareExperiment and
// LoadFromStream assign the field directly and so are not bound by this.
void TEMRun::SetTechnician(const std::string& value) {
    if (!FTechnician.empty())
        throw EInstException("Cannot set Technician once it's been set", 9048, NelkoES_Warning);
    FTechnician = value;
}

void TEMRun::SetInstrument(IEMInstrument* value) {
    if (value == FInstrument.get()) return;
    // Taking the instrument away is allowed in every state, since Finish does so at the end of a
    // run that has been started; giving a new one is refused once the run has left rsNotStarted.
    if (value) CheckNotStarted("Can't change instrument after the Run has started!");
    FInstrument = value;
}

void TEMRun::InitializeNew(Rtl::IInterface* instrument) {
    if (Intf<intZDInstrument::IEMRunProtocol> p = FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr)
        p->InitializeNew(instrument);
}

void TEMRun::UpdateInstrumentCalibrationDate() {
    if (FInstrument) FInstrumentCalibrationDate = FInstrument->GetLastCalibrationDate();
}

// The flags tell UnlockInstrument which of the three objects this run has locked, so they must
// match the locks really held.
void TEMRun::SetLockFlags(bool instrument, bool operationLog, bool errorLog) {
    FInstrumentLocked = instrument;
    FOperationLogLocked = operationLog;
    FErrorLogLocked = errorLog;
}

// ---- Events and listeners

intZDInstrument::TEMRunEvent TEMRun::GetOnRunEvent() {
    // Returns a copy taken under the lock. The caller can then call the handler without holding
    // the lock, even while another thread puts in a different one.
    std::lock_guard lock(FEventLock);
    return FOnRunEvent;
}

void TEMRun::SetOnRunEvent(intZDInstrument::TEMRunEvent value) {
    std::lock_guard lock(FEventLock);
    FOnRunEvent = std::move(value);
}

Intf<BaseRuntime::IQblDispatcherThread> TEMRun::GetRunDispatcher() {
    std::lock_guard lock(FEventLock);
    return FDispatcher;
}

void TEMRun::SetRunDispatcher(BaseRuntime::IQblDispatcherThread* value) {
    std::lock_guard lock(FEventLock);
    FDispatcher = value;
}

void TEMRun::PublishEvent(intZDInstrument::TEMRunEventType type, const intZDInstrument::TEMRunEventData& data) {
    // The counted reference returned by GetRunDispatcher lives to the end of the call, so the
    // dispatcher cannot vanish between the lookup and the queueing.
    PublishRunEvent(GetRunDispatcher().get(), this, type, data);
}

void TEMRun::AddRunFinishedListener(intZDInstrument::IRunFinishedListener* listener) {
    std::lock_guard lock(FListenerLock);
    FRunFinishedListeners.emplace_back(listener);
}

// Takes out the first entry with this pointer and returns at once, because erasing makes the
// iterator invalid. A listener added twice has to be removed twice.
void TEMRun::RemoveRunFinishedListener(intZDInstrument::IRunFinishedListener* listener) {
    std::lock_guard lock(FListenerLock);
    for (auto it = FRunFinishedListeners.begin(); it != FRunFinishedListeners.end(); ++it)
        if (it->get() == listener) {
            FRunFinishedListeners.erase(it);
            return;
        }
}

// The listeners are called from a copy, without the lock, so a listener may add or remove itself
// during the call. One that is removed meanwhile is kept alive by the copy and still gets this
// call.
void TEMRun::NotifyRunFinishedListeners() {
    std::vector<Intf<intZDInstrument::IRunFinishedListener>> copy;
    {
        std::lock_guard lock(FListenerLock);
        copy = FRunFinishedListeners;
    }
    for (const auto& listener : copy) listener->RunFinished(this);
}

// ---- The run thread

void TEMRun::SetRunThread(BaseRuntime::TQblThread* thread) {
    // The run owns its thread: the previous one is ended and freed before the new one is stored.
    // Passing the same thread again leaves it alone.
    if (FRunThread && FRunThread != thread) FreeRunThread(FRunThread);
    FRunThread = thread;
}

// Nothing happens without a thread or when the thread has already been told to end. An activity
// thread gets the abort request first, then the aborting event is published, which needs a
// dispatcher or raises error 9000. The wait comes last.
void TEMRun::Abort() {
    if (!FRunThread || FRunThread->Terminated()) return;
    if (auto* activityThread = dynamic_cast<impZDInstrumentActivity::TActivityThread*>(FRunThread))
        activityThread->RequestAbort();
    PublishEvent(intZDInstrument::retAborting, intZDInstrument::TEMRunEventData());
    // The wait is cut into slices of 100 ms, with pending main-loop work handled in between. One
    // long wait could lock up both sides if the ending thread needs the main loop for something.
    // The thread is freed after it has really ended.
    std::uint32_t exitCode = 0;
    while (!FRunThread->WaitFor(100, exitCode)) Core::processPending();
    FRunThread->Free();
    FRunThread = nullptr;
}

// Waits until the state leaves rsNotStarted or the thread has ended or been told to; in the latter
// cases it returns without an error, so a caller that needs to know looks at the state. The steady
// clock makes the limit independent of changes to the system time.
void TEMRun::WaitForRunThreadStart(std::uint32_t timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    while (GetState() == rsNotStarted && FRunThread && !FRunThread->Terminated() && !FRunThread->Finished()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (waited > static_cast<long long>(timeoutMs))
            throw ERun("Internal error: timed out while waiting for run thread to start!", 9056, NelkoES_Warning);
        // The condition is always false, so this just keeps the main loop going for 10 ms. With a
        // limit of 1000 the first check that finds more than 1000 ms gone raises error 9056.
        Core::pumpUntil([] { return false; }, 10);
    }
}

// Goes backwards because a compensation that fails is deleted, which would shift the entries not
// yet visited. The failure is reported silently and the rest is still calculated; exceptions of
// other kinds end the loop and reach the caller.
void TEMRun::RecalculateColorCompensations() {
    Intf<IExperimentDataSource> data = FExperiment ? Rtl::Supports<IExperimentDataSource>(FExperiment) : nullptr;
    if (!data) return;
    Intf<IEMList> list = data->GetColorCompensations();
    Intf<IColorCompensationList> ccs = list ? Rtl::Supports<IColorCompensationList>(list) : nullptr;
    if (!ccs) return;
    for (std::int32_t i = list->GetCount() - 1; i >= 0; --i) {
        try {
            if (Intf<IColorCompensation> cc = ccs->GetColorCompensation(i)) cc->Calculate(false);
        } catch (const EColorCompensation&) {
            const std::exception_ptr e = std::current_exception();
            list->Delete(i, true);
            ReportSilentException(9218, NelkoES_Warning, e);
        }
    }
}

// ---- Checks

void TEMRun::CheckNotStarted(const std::string& message) {
    if (GetState() != rsNotStarted) throw ERun(message, 9027, NelkoES_Warning);
}

void TEMRun::CheckPersistenceConnected() {
    // Two different errors: no manager at all is a setup error (9028), a manager without a
    // connection a lost database (9029). The first text is the technical one, the last the one for
    // the user.
    if (!FRunPersistenceMgr)
        throw ERun("RunPersistenceMgr was unassigned!", 9028, NelkoES_Warning,
                   "Internal error: no persistence manager was available!");
    if (!FRunPersistenceMgr->GetConnected())
        throw ERun("RunPersistenceMgr.Connected = false!", 9029, NelkoES_Warning, "Lost connection to database!");
}

// The run needs a write or exclusive lock of its own on the object. An object that is null has an
// empty lock state and is refused too, so the logs must exist and be stored by the time this is
// called.
void TEMRun::CheckSafeLockState(Rtl::IInterface* object, const std::string& what) {
    const TLockStateSet state = LockStateOf(object);
    if (!state.Contains(lsActiveWrite) && !state.Contains(lsActiveExclusive))
        throw ERun(NelkoFmt, "Invalid %s lock state!", {what}, 9030, NelkoES_Warning,
                   Core::Format("Unable to start run, required %s DB locks are not present!", {what}));
}

// Refuses the instrument or one of its logs if this side opened it with a read lock (9024), if
// somebody else holds a write or exclusive lock (9025), or if the loaded copy is outdated (9026).
// A lock for writing held by this side is no objection. Missing logs are skipped.
void TEMRun::CheckNoExtInstrumentLocks() {
    if (!FInstrument) return;
    Intf<Rtl::IInterface> objects[3] = {FInstrument, FInstrument->GetOperationLog(), FInstrument->GetErrorLog()};
    for (const Intf<Rtl::IInterface>& object : objects) {
        if (!object) continue;
        const TLockStateSet state = LockStateOf(object.get());
        const std::string name = NameOf(object.get());
        if (state.Contains(lsActiveRead))
            throw ERun(NelkoFmt, "The object \"%s\" has been opened with a read lock and cannot be used to run an experiment.",
                       {name}, 9024, NelkoES_Warning);
        if (state.Contains(lsOtherWrite) || state.Contains(lsOtherExclusive))
            throw ERun(NelkoFmt, "The object \"%s\" is locked by another user and cannot be used to run an experiment.",
                       {name}, 9025, NelkoES_Warning);
        Intf<IEMPersistent> p = Rtl::Supports<IEMPersistent>(object);
        if (p && p->GetIsOutdated())
            throw ERun(NelkoFmt, "The object \"%s\" has been modified by another user and cannot be used to run an experiment.",
                       {name}, 9026, NelkoES_Warning);
    }
}

bool TEMRun::ValidateProtocol(Rtl::TStrings* errors) {
    // The list is emptied here and not in DoValidateProtocol, because ValidateConsistency calls
    // that one with messages already gathered that must stay.
    errors->Clear();
    return DoValidateProtocol(errors);
}

// One program with acquisitions settles the matter. A protocol with programs but no acquisitions
// is not an error in itself: the handler may ask, and without a handler the answer is to go on.
bool TEMRun::DoValidateProtocol(Rtl::TStrings* errors) {
    Intf<IEMRunProgramList> programs = FProtocol ? Rtl::Supports<IEMRunProgramList>(FProtocol->GetPrograms()) : nullptr;
    if (!programs || programs->GetCount() == 0) {
        errors->Add("* The run protocol does not contain any programs.");
        return false;
    }
    for (std::int32_t i = 0; i < programs->GetCount(); ++i)
        if (Intf<IEMRunProgram> p = programs->GetPrograms(i); p && p->GetHasAcquisitions()) return true;
    const bool proceed = FOnContinueWithNoAcqs ? FOnContinueWithNoAcqs(this) : true;
    // False without a message: ValidateReadyForRun takes the empty list as a sign that the user
    // declined, not that the protocol has errors.
    if (!proceed) return false;
    const std::string experiment = NameOf(FExperiment);
    // Going on without acquisitions leaves a silent report naming the experiment, while the caller
    // still gets true.
    ReportSilentException(9032, NelkoES_Warning,
                          std::make_exception_ptr(ERun(NelkoFmt, "Experiment %s contains no acquisitions.",
                                                       {experiment}, 9032, NelkoES_Warning)));
    return true;
}

// An active or completed run is refused; an aborted one or one in error passes this test.
void TEMRun::ValidateReadyForRun() {
    const TEMRunState state = GetState();
    if (state == rsActive) throw ERun("Can't run the experiment, it's already active!", 9052, NelkoES_Warning);
    if (state == rsCompleted) throw ERun("Can't run the experiment more than once!", 9053, NelkoES_Warning);
    Rtl::TOwned<Rtl::TStringList> errors = Rtl::NewOwned<Rtl::TStringList>();
    if (ValidateProtocol(errors.get())) return;
    std::string text = errors->Text();
    // An empty text means the question in DoValidateProtocol was answered with no. EAbort ends the
    // start without a message, and RaiseRewritten lets it pass unchanged.
    if (text.empty()) throw Rtl::EAbort("");
    throw intZDInstrument::EInvalidRunProtocol(NelkoFmt, "The run protocol contains errors:\r\n%s", {text}, 9054,
                                               BaseRuntime::NelkoES_Info);
}

// ---- The end of a run

void TEMRun::WrapUpInstrument(bool disconnect) {
    if (!FInstrument) return;
    // The first failure is kept and the later steps still run, so a failing disconnect keeps
    // neither the log from being saved nor the reservation from being released. It is raised again
    // at the end.
    std::exception_ptr failure;
    try {
        if (disconnect && FInstrument->GetConnected()) FInstrument->Disconnect(true);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        Intf<intZDInstrument::IInstrLogSession> session = FInstrument->GetLogSession();
        // The session is ended before the modified test below, because stopping it can itself
        // change or save the instrument.
        if (disconnect && session && session->GetActive()) session->Stop(true);
        Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FInstrument);
        auto modified = [](Rtl::IInterface* obj) {
            Intf<IEMRoot> r = obj ? Rtl::Supports<IEMRoot>(obj) : nullptr;
            return r && r->GetIsModified();
        };
        // A change in a log alone does not mark the instrument. It is marked here so that the save
        // below takes place, and saving the instrument stores its modified logs.
        if (root && !root->GetIsModified() &&
            (modified(FInstrument->GetOperationLog().get()) || modified(FInstrument->GetErrorLog().get())))
            root->Modified(root.get(), "", mtUpdate);
        Intf<IBasePersistenceCapable> pc = PersistenceCapable(FInstrument.get());
        // An instrument that has never been stored is not saved here, and the connection is
        // checked just when there is something to save.
        if (root && root->GetIsModified() && pc && pc->GetIsPersistent()) {
            CheckPersistenceConnected();
            FRunPersistenceMgr->SaveObject(FInstrument.get(), "", false);
        }
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (FReservation != 0 && !FDisableInstrumentReservation) {
        const std::uint32_t key = FReservation;
        // The key is cleared before the release, so a second pass, as when Finish follows a failed
        // PrepareInstrument, finds 0 and does not release twice.
        FReservation = 0;
        FInstrument->Release(key);
    }
    if (failure) std::rethrow_exception(failure);
}

// Just the objects whose flag is set are unlocked, and each flag is cleared after its own unlock.
// A repeated call therefore does nothing for those already done, and if one unlock raises, its
// flag and the following ones stay set.
void TEMRun::UnlockInstrument() {
    if (!FInstrument) return;
    CheckPersistenceConnected();
    const struct {
        bool* Flag;
        Intf<Rtl::IInterface> Object;
    } objects[3] = {{&FInstrumentLocked, FInstrument},
                    {&FOperationLogLocked, FInstrument->GetOperationLog()},
                    {&FErrorLogLocked, FInstrument->GetErrorLog()}};
    for (const auto& o : objects) {
        if (!*o.Flag) continue;
        FRunPersistenceMgr->UnlockObject(PersistenceCapable(o.Object.get()).get());
        *o.Flag = false;
    }
}

// Notes whether samples were edited during the run; Finish picks its save comment by this. A
// change counts if its target is a sample property or a list whose first item is one; the first
// item stands for the whole list.
void TEMRun::DoCheckSampleChanges(Rtl::TObject*, IEMRoot* root, const std::string&, TModificationType) {
    if (!root) return;
    if (Rtl::Supports<ISampleProperty>(root)) {
        FSamplesChanged = true;
        return;
    }
    if (Intf<IEMList> list = Rtl::Supports<IEMList>(root); list && list->GetCount() > 0)
        if (Intf<IEMRoot> first = list->GetItems(0); first && Rtl::Supports<ISampleProperty>(first))
            FSamplesChanged = true;
}

void TEMRun::Finish() {
    // Held to the end: the run-finished listeners and the experiment may drop their references.
    Intf<IEMRun> self(this);
    struct TStep {
        const char* Description;
        std::string Message;
    };
    // Failed steps are gathered with a fixed description for the user and the exception's own text
    // for the technical message.
    std::vector<TStep> failed;
    // Each piece of work runs in its own try, so one that fails does not keep the others from
    // running. This matters most for the unlocking, which must be attempted even if saving failed.
    auto step = [&](const char* description, auto&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            failed.push_back({description, Rtl::ExceptionMessage(e)});
            ReportSilentException(0, NelkoES_Warning, std::current_exception());
        }
    };
    // Taken once before the steps. Finish also runs after a failed start; a run that never left
    // rsNotStarted then skips the backup, the save and the listeners, but its instrument is still
    // released and unlocked.
    const bool started = GetState() != rsNotStarted;
    step("Internal error in DoBeforeFinish", [&] {
        DoBeforeFinish();
        if (FOnBeforeRunFinish) FOnBeforeRunFinish(this);
    });
    step("Internal error in Instrument.Finish", [&] {
        if (FInstrument) FInstrument->RunFinished(static_cast<IEMRun*>(this));
    });
    // Has to come before the instrument is disconnected in the next step. The automatic backup is
    // deleted just while the instrument still reports a connection; if it reads "Not Connected"
    // here, the backup stays.
    step("Unable to create experiment backup", [&] {
        if (started) Backup();
        if (FInstrument && FInstrument->StatusAsStr() != "Not Connected" && FAutoBackupHandler)
            FAutoBackupHandler->DeleteAutoBackup();
    });
    // Saving comes before unlocking, because the save relies on the write locks taken for the run.
    step("Unable to save instrument data", [&] { WrapUpInstrument(true); });
    step("Unable to unlock instrument objects", [&] { UnlockInstrument(); });
    step("Unable to save experiment", [&] {
        Intf<IEMPersistent> experiment = FExperiment ? Rtl::Supports<IEMPersistent>(FExperiment) : nullptr;
        // An experiment without a folder entry has no place in the database yet and is not saved
        // here.
        if (started && experiment && experiment->GetFolderEntry() && Rtl::As<IEMRoot>(experiment)->GetIsModified()) {
            CheckPersistenceConnected();
            // If samples were changed during the run the comment stays empty, otherwise the save
            // is marked "Run finished".
            FRunPersistenceMgr->SaveObject(FExperiment, FSamplesChanged ? "" : "Run finished", false);
        }
    });
    // Takes back the handler that Execute added. It comes after the save, so changes up to that
    // point were still seen.
    step("Internal error when removing modified handler", [&] {
        Intf<IExperimentDataSource> data = FExperiment ? Rtl::Supports<IExperimentDataSource>(FExperiment) : nullptr;
        Intf<IAnlsAndSampleInfo> info = data ? data->GetAnlsAndSampleInfo() : nullptr;
        Intf<IEMRoot> infoRoot = info ? Rtl::Supports<IEMRoot>(info) : nullptr;
        if (infoRoot) infoRoot->RemoveModifiedHandler(TModificationEvent::Bind<&TEMRun::DoCheckSampleChanges>(this));
    });
    step("Internal error in DoAfterFinish", [&] {
        // The listeners and the experiment hear just of runs that were really started, and after
        // the descendant's part and the handler are done.
        if (!started) return;
        DoAfterFinish();
        if (FOnAfterRunFinish) FOnAfterRunFinish(this);
        NotifyRunFinishedListeners();
        if (Intf<IEMExperiment> experiment = FExperiment ? Rtl::Supports<IEMExperiment>(FExperiment) : nullptr)
            experiment->RunFinished();
    });
    // Comes last because the steps before it still use the instrument.
    step("Internal error when clearing Instrument property", [&] { SetInstrument(nullptr); });
    Core::OutputDebugString(std::string("EMRun: Run finished with state ") + RunStateName(GetState()));
    if (failed.empty()) return;
    // Two texts are built side by side. If just the unlocking failed, the user reads the heading
    // and "* Unable to unlock instrument objects", while the technical message carries the text of
    // the exception in that place.
    std::string message = "Errors ocurred while finishing the run:";
    std::string user = message;
    for (const TStep& s : failed) {
        message += "\r\n* " + s.Message;
        user += std::string("\r\n* ") + s.Description;
    }
    throw ERun(message, 9035, NelkoES_Warning, user);
}

// ---- Streams

std::pair<std::string, std::string> TEMRun::NextAutoBackupFiles(const std::string& folder) {
    // The mark is moved on before the names are built, and both names use the same one: with a
    // mark A they are AutoBackupA.tem and AutoBackupA.acq, so the two files of one backup can be
    // matched.
    ToggleBackupIter();
    return {folder + "/AutoBackup" + FBackupIter + ".tem", folder + "/AutoBackup" + FBackupIter + ".acq"};
}

void TEMRun::DoClear(bool notify, bool deep) {
    TEMPersistentProperty::DoClear(notify, deep);
    FStartTime = 0;
    FEndTime = 0;
    // Protocol, acquisition table and temperature log are emptied just for a deep clear; the plain
    // fields are reset either way. -1 for the completed program means none.
    if (deep)
        for (Rtl::IInterface* child : {static_cast<Rtl::IInterface*>(FProtocol.get()),
                                       static_cast<Rtl::IInterface*>(FRawAcquisitions.get()),
                                       static_cast<Rtl::IInterface*>(FTemperatureLog.get())})
            if (Intf<IEMRoot> root = child ? Rtl::Supports<IEMRoot>(child) : nullptr) root->Clear(notify, deep);
    FInstrumentId.clear();
    FNotes.clear();
    FInstrumentVersion.clear();
    FInstrumentName.clear();
    FTechnician.clear();
    FInstrumentCalibrationDate = 0;
    FCompletedProgramNo = -1;
}

void TEMRun::Assign(Rtl::TPersistent* source) {
    TEMPersistentProperty::Assign(source);
    auto* src = dynamic_cast<TEMRun*>(source);
    if (!src) return;
    // Times and state of the source are read through its getters and so under its lock. The state
    // is put in without a notification. The measured data, that is the table, the store and the
    // temperature log, is not copied here.
    FColorCompId = src->FColorCompId;
    FEndTime = src->GetEndTime();
    FInstrumentCalibrationDate = src->FInstrumentCalibrationDate;
    FInstrumentId = src->FInstrumentId;
    FInstrumentName = src->FInstrumentName;
    FInstrumentVersion = src->FInstrumentVersion;
    FNotes = src->FNotes;
    if (FProtocol && src->FProtocol) Rtl::As<IEMRoot>(FProtocol)->AssignIntf(Rtl::As<IEMRoot>(src->FProtocol).get());
    FStartTime = src->GetStartTime();
    StoreState(src->GetState());
    FTechnician = src->FTechnician;
    FCompletedProgramNo = src->FCompletedProgramNo;
}

void TEMRun::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistentProperty::SaveToStream(writer, owner);
    Intf<IQblStreamable> s;
    // A template describes a run still to come, so state, times, instrument and technician are
    // left out, and further down the measured data as well.
    if (!writer->OptionsAreSet(TemplateOption)) {
        const std::uint8_t state = GetState();
        writer->Write(&state, 1, "State");
        BaseStore::uZDSystem::WriteISO8601DateTime(writer, "StartTime", GetStartTime());
        BaseStore::uZDSystem::WriteISO8601DateTime(writer, "EndTime", GetEndTime());
        writer->WriteString(FInstrumentId, "InstrumentID");
        writer->WriteString(FInstrumentVersion, "InstrumentVersion");
        writer->WriteString(FInstrumentName, "InstrumentName");
        writer->WriteDateTime(FInstrumentCalibrationDate, "InstrCalibrationDate");
        writer->WriteString(FTechnician, "Technician");
    }
    if (!writer->OptionsAreSet(TemplateOption)) {
        // The store travels as compressed XML.
        Intf<IEMRoot> store = FAcquisitionStore ? Rtl::Supports<IEMRoot>(FAcquisitionStore) : nullptr;
        // The class name goes ahead of the data so that LoadFromStream can make a store of the
        // right class before it fills it.
        writer->WriteString(store ? std::string(store->GetObject()->ClassName()) : GetAcquisitionStoreClass(),
                            "AcqStoreClass");
        Rtl::TOwned<Rtl::TMemoryStream> xml = Rtl::NewOwned<Rtl::TMemoryStream>();
        // One mebibyte is reserved up front, which saves repeated growing while the XML is
        // written.
        xml->SetCapacity(1048576);
        if (store) BaseStore::uZDXML::ObjectToXMLStream(store.get(), xml.get(), true, true, false, 0);
        Rtl::TOwned<Rtl::TMemoryStream> compressed = Rtl::NewOwned<Rtl::TMemoryStream>();
        compressed->SetCapacity(xml->Size() / 2);
        // Writing leaves the position at the end; without going back to the start the compression
        // would read nothing. The same holds for the compressed stream before it is written out.
        xml->SetPosition(0);
        // Empty XML is not compressed, so the entry itself stays empty, and LoadFromStream takes a
        // size of 0 as a store without cycles.
        if (xml->Size() > 0) impAcquisitionStore::CompressStream(xml.get(), compressed.get());
        compressed->SetPosition(0);
        writer->WriteStream(compressed.get(), "AcquisitionStore");
        writer->WriteObject(Streamable(FTemperatureLog.get(), s), owner, "TemperatureLog");
    }
    writer->WriteString(FColorCompId, "ColorCompId");
    writer->WriteObject(Streamable(FProtocol.get(), s), owner, "Protocol");
    writer->WriteString(FNotes, "Notes");
    writer->WriteInteger(FCompletedProgramNo, "CompletedProgramNo");
    writer->WriteString(FLotNo, "LotNo");
    writer->WriteString(FTestID, "TestID");
    writer->WriteString(FUserColorCompID, "UserColorCompID");
}

void TEMRun::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistentProperty::LoadFromStream(reader, owner, version);
    Intf<IQblStreamable> s;
    const bool inTemplate = reader->OptionsAreSet(TemplateOption);
    if (!inTemplate) {
        std::uint8_t state = GetState();
        const std::uint8_t current = state;
        reader->Read(&state, 1, "State", &current);
        // The state is stored as one byte, and one beyond the known states becomes rsError rather
        // than an invalid value. StoreState updates no disablers, hence the call after it.
        StoreState(state <= rsError ? static_cast<TEMRunState>(state) : rsError);
        UpdateTemplateDisablers();
        // Older streams hold the plain date-time form.
        auto readTime = [&](const char* name, double current) {
            double value = current;
            // The ISO form is tried first; if it cannot be read, the plain form is read under the
            // same name, with the current value as the default.
            if (BaseStore::uZDSystem::ReadISODateTime(reader, value, name)) return value;
            return reader->ReadDateTime(name, current);
        };
        FStartTime = readTime("StartTime", FStartTime);
        FEndTime = readTime("EndTime", FEndTime);
        FInstrumentId = reader->ReadString("InstrumentID", FInstrumentId);
        FInstrumentVersion = reader->ReadString("InstrumentVersion", FInstrumentVersion);
        FInstrumentName = reader->ReadString("InstrumentName", "n/a");
        FInstrumentCalibrationDate = reader->ReadDateTime("InstrCalibrationDate", FInstrumentCalibrationDate);
        FTechnician = reader->ReadString("Technician", FTechnician);
    }
    if (Streamable(FProtocol.get(), s)) reader->ReadObject(s.get(), owner, "Protocol");
    if (version >= 2) FNotes = reader->ReadString("Notes", FNotes);
    // Version 2 alone kept the acquisitions in a list of its own, which is converted here; from
    // version 3 on the blocks below take over.
    if (version == 2 && !inTemplate) ConvertOldAcquistionList();
    // Remembers that the acquisitions came from the table, so that the compressed store is not
    // read on top of them.
    bool fromTable = false;
    if (version >= 3 && !inTemplate && FRawAcquisitions) {
        reader->ReadObject(Streamable(FRawAcquisitions.get(), s), owner, "AcquisitionTable");
        Intf<IRWAcquisitionTable> table = FRawAcquisitions->GetTable();
        Intf<IAcquisitionStore> store = FAcquisitionStore ? Rtl::Supports<IAcquisitionStore>(FAcquisitionStore) : nullptr;
        Intf<intZDInstrument::IEMRunProtocol> protocol = FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr;
        // Rows in the table mean the stream carries its acquisitions this way. The store is filled
        // from them, and the temperature log is read here because the next block is skipped then.
        if (table && table->GetCount() > 0) {
            fromTable = true;
            if (store) store->LoadFromAcqTable(table.get(), protocol ? protocol->GetChannelCount() : 0);
            if (Streamable(FTemperatureLog.get(), s)) reader->ReadObject(s.get(), owner, "TemperatureLog");
        }
    }
    if (version >= 3 && !inTemplate && !fromTable) {
        // From version 7 on the stream names the class of its store. If it differs from the
        // present one, a new store is made and exchanged before the data is read into it.
        if (version >= 7) {
            const std::string storeClass = reader->ReadString("AcqStoreClass", GetAcquisitionStoreClass());
            Intf<IEMRoot> current = FAcquisitionStore ? Rtl::Supports<IEMRoot>(FAcquisitionStore) : nullptr;
            if (!current || storeClass != std::string(current->GetObject()->ClassName()))
                AssignAcquisitionStore(CreateAcquisitionStore(storeClass).get());
        }
        Rtl::TOwned<Rtl::TMemoryStream> compressed = Rtl::NewOwned<Rtl::TMemoryStream>();
        reader->ReadStream(compressed.get(), "AcquisitionStore");
        if (compressed->Size() > 0) {
            // The buffer for the XML is set to twice the compressed size, which must fit a signed
            // 32-bit number: 1073741823 bytes double to 2147483646 and pass, one byte more gives
            // 2147483648 and raises.
            if (compressed->Size() * 2 > INT32_MAX) throw Rtl::ERangeError("Range check error");
            Rtl::TOwned<Rtl::TMemoryStream> xml = Rtl::NewOwned<Rtl::TMemoryStream>();
            xml->SetCapacity(compressed->Size() * 2);
            compressed->SetPosition(0);
            impAcquisitionStore::DecompressStream(compressed.get(), xml.get());
            xml->SetPosition(0);
            if (FAcquisitionStore) BaseStore::uZDXML::XMLStreamToObject(xml.get(), FAcquisitionStore.get(), nullptr, true, false, true);
        } else if (Intf<IAcquisitionStore> store = FAcquisitionStore ? Rtl::Supports<IAcquisitionStore>(FAcquisitionStore) : nullptr) {
            // An empty entry means no cycles, so cycles the store held before the load are
            // removed.
            store->ClearCycles();
        }
        if (Streamable(FTemperatureLog.get(), s)) reader->ReadObject(s.get(), owner, "TemperatureLog");
    }
    // Stands after the store has been read, because the repair compares the formats with the
    // store's channel count. A started run should have just the one format it ran with, so more
    // than one calls for the repair.
    if (!inTemplate && GetState() != rsNotStarted) {
        Intf<IEMRunProgramList> programs = FProtocol ? Rtl::Supports<IEMRunProgramList>(FProtocol->GetPrograms()) : nullptr;
        Intf<IDetectionFormatList> formats = programs ? programs->GetDetectionFormats() : nullptr;
        if (Intf<IEMList> items = formats ? ListOf(formats.get()) : nullptr; items && items->GetCount() > 1)
            RepairDetectionFormats();
    }
    FColorCompId = reader->ReadString("ColorCompId", FColorCompId);
    // A missing number is read as -1, which AfterLoad can still replace for a completed run.
    FCompletedProgramNo = reader->ReadInteger("CompletedProgramNo", -1);
    FLotNo = reader->ReadString("LotNo", "");
    FTestID = reader->ReadString("TestID", "");
    FUserColorCompID = reader->ReadString("UserColorCompID", "");
}

void TEMRun::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistentProperty::AfterLoad(reader, owner, version);
    // A completed run without a stored number has done all its programs, so the last index is
    // taken: four programs give 3. With an empty list the result is -1 again.
    if (FCompletedProgramNo == -1 && GetState() == rsCompleted && FProtocol)
        if (Intf<IEMList> programs = ListOf(FProtocol->GetPrograms().get()))
            FCompletedProgramNo = programs->GetCount() - 1;
}

namespace {
const Rtl::TClassRegistrar RegisterRunClass(TEMRun::StaticClass());
const TModelClassIdsRegistrar RunClassIds({{"EMRun", "Base Run", "Run", &TEMRun::StaticClass()}});
} // namespace

// ---- The start road

namespace {

bool IsModified(Rtl::IInterface* obj) {
    Intf<IEMRoot> root = obj ? Rtl::Supports<IEMRoot>(obj) : nullptr;
    return root && root->GetIsModified();
}

// Nil at each missing step, from the framework to the service itself; Execute then refuses to
// start.
Intf<IAutoBackupHandler> FindAutoBackupHandler() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    auto nelko = BaseRuntime::Nelko();
    if (!nelko || !nelko->GetServiceManager()) return nullptr;
    return Rtl::Supports<IAutoBackupHandler>(nelko->GetServiceManager()->GetService(IAutoBackupHandler::IID));
}

// Rewrites an exception that escapes a road: a framework exception that is not information gets the road's
// sentence as its user message, any other exception its message prefixed with the sentence.
[[noreturn]] void RaiseRewritten(const std::string& sentence) {
    // Throws the current exception again to sort it by type, so this may be called just from
    // within a catch block; without an exception in flight the throw would end the program. The
    // order of the handlers matters, since the first one that fits is taken.
    try {
        throw;
    } catch (BaseRuntime::ENelkoException& e) {
        // Messages of information severity are already meant for the user, such as the advice to
        // choose another port, and keep their text.
        if (e.Severity() != BaseRuntime::NelkoES_Info) e.SetUserMessage(sentence);
        throw;
    } catch (Rtl::EAbort&) {
        // An abort stands for a cancelled action and passes on without an added sentence.
        throw;
    } catch (Rtl::Exception& e) {
        e.SetMessage(sentence + "\r\n\r\nDetails:\r\n\r\n" + e.Message());
        throw;
    }
}

} // namespace

// Starts the run in a fixed order: checks, instrument selection, locks and connection, experiment
// data, save, backup, lock check, run. The checks at the top take hold of nothing and can simply
// raise. Once an instrument has been selected, a failure goes through Finish, which gives back
// whatever was taken by then. A cancelled selection ends the start without an error.
void TEMRun::Execute(const std::string& id, const std::string& name, const std::string& portName,
                     IEMInstrumentSubClass* subClass) {
    try {
        SetCompletedProgramNo(-1);
        // Taken before the preparation changes the experiment. If it had no unsaved edits, the
        // save below holds just the changes of the start and is marked so; otherwise its comment
        // stays empty.
        const bool wasModified = IsModified(FExperiment);
        if (!FAutoBackupHandler) FAutoBackupHandler = FindAutoBackupHandler();
        if (!Core::isMainThread())
            throw ERun("Internal error: the Execute method can only be called from the main thread!", 9033,
                       NelkoES_Warning);
        if (!FRunPersistenceMgr)
            throw ERun("Internal error: can't start the run unless RunPersistenceMgr is assigned!", 9034,
                       NelkoES_Warning);
        // Checked before anything is reserved or locked: the road backs the experiment up on its way.
        if (!FAutoBackupHandler)
            throw ERun("Internal error: can't start the run without the automatic backup service!", 9034,
                       NelkoES_Warning);
        // Returns before BeforeStartRun, so no AfterStartRun is owed. A restart skips this
        // question and the checks for a fresh run.
        if (!FReStarting && !OkayToRun()) return;
        intZDInstrument::InstrumentManager()->BeforeStartRun(static_cast<IEMRun*>(this));
        // The failure is carried past AfterStartRun, so that this call follows each BeforeStartRun
        // even when the start fails.
        std::exception_ptr afterStart;
        try {
            if (!FReStarting) ValidateReadyForRun();
            if (SelectInstrument(id, name, portName, subClass)) {
                try {
                    // The instrument comes first: PrepareExperiment copies its id, name and
                    // sub-class into the run.
                    PrepareInstrument(intZDInstrument::pfRun);
                    PrepareExperiment();
                    if (!FReStarting) {
                        SaveExperimentBeforeRun(wasModified ? "" : "Run startup changes");
                        // Cleared after the save, so that just sample edits made during the run
                        // count. The handler that raises it is added next and removed in Finish.
                        FSamplesChanged = false;
                        Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(FExperiment);
                        Intf<IAnlsAndSampleInfo> info = data ? data->GetAnlsAndSampleInfo() : nullptr;
                        if (Intf<IEMRoot> root = info ? Rtl::Supports<IEMRoot>(info) : nullptr)
                            root->AddModifiedHandler(TModificationEvent::Bind<&TEMRun::DoCheckSampleChanges>(this));
                    }
                    // For the length of the backup the run counts as completed, and both ways out
                    // put it back to rsNotStarted. StoreState is used so that nobody is notified
                    // and the template disablers do not change for this moment.
                    StoreState(rsCompleted);
                    try {
                        InitBackupIter();
                        FAutoBackupHandler->AutoBackupExperiment(FExperiment);
                    } catch (...) {
                        StoreState(rsNotStarted);
                        throw;
                    }
                    StoreState(rsNotStarted);
                    // The last gate before the run: the experiment, the instrument and both logs
                    // must be locked for writing by this side, otherwise their results could not
                    // be saved at the end.
                    CheckSafeLockState(FExperiment, "experiment");
                    CheckSafeLockState(FInstrument.get(), "instrument");
                    CheckSafeLockState(FInstrument->GetOperationLog().get(), "operation log");
                    CheckSafeLockState(FInstrument->GetErrorLog().get(), "error log");
                    DoRun();
                } catch (...) {
                    // Kept before Finish runs. Errors from Finish are just reported, so the caller
                    // gets the cause of the failed start and not a consequence of it.
                    const std::exception_ptr failure = std::current_exception();
                    try {
                        Finish();
                    } catch (...) {
                        ReportSilentException(0, NelkoES_Warning, std::current_exception());
                    }
                    std::rethrow_exception(failure);
                }
            }
        } catch (...) {
            afterStart = std::current_exception();
        }
        intZDInstrument::InstrumentManager()->AfterStartRun(static_cast<IEMRun*>(this));
        Core::OutputDebugString("EMRun: Run started");
        if (afterStart) std::rethrow_exception(afterStart);
    } catch (...) {
        RaiseRewritten("An error occurred while starting the run!");
    }
}

Intf<Rtl::IInterface> TEMRun::CreateInstrumentReport() {
    return Intf<Rtl::IInterface>(Model()->CreateObject("TExpInstrumentReport", nullptr, "").get());
}

Intf<IEMInstrument> TEMRun::CreateNewInstrument() {
    // SelectInstrument comes here when the database has no instrument with the chosen id, so a run
    // class that is to work with new instruments has to override this.
    throw ERun("Internal error: the CreateNewInstrument method must be overrridden by the descendant class!", 9031,
               NelkoES_Warning);
}

namespace {
std::int32_t ChannelsOf(IEMInstrumentSubClass* subClass) { return subClass ? subClass->GetChannels() : 0; }
} // namespace

// Asks the manager what is really connected to the port and compares it with the selection. The
// instrument is valid when the id is the same and its channel count equals the protocol's: a
// detected instrument of 2 channels against a protocol of 4 is found but not valid. An empty id or
// port returns the result in its initial form, without a detection attempt.
TCIValidationResult TEMRun::ValidateSelectedInstrument(const std::string& id, const std::string& portName,
                                                       IEMInstrumentSubClass* subClass) {
    TCIValidationResult result;
    if (id.empty() || portName.empty()) return result;
    try {
        result.Detected = intZDInstrument::InstrumentManager()->DetectInstrumentOnPort(
            portName, subClass, GetRunDispatcher().get(), intZDInstrument::iacError, result.DetectedSubClass,
            result.DetectedId);
    } catch (intZDInstrument::EInstrumentAlreadyOpen& e) {
        // A port in use is something the user can settle, so the severity is lowered to
        // information. RaiseRewritten leaves such messages alone, and this advice reaches the
        // user.
        e.SetUserMessage(Core::Format("Please choose another port or complete any activity that is accessing port "
                                      "%s before starting the run.",
                                      {portName}));
        e.SetSeverity(BaseRuntime::NelkoES_Info);
        throw;
    }
    if (!result.Detected) return result;
    Intf<intZDInstrument::IEMRunProtocol> protocol =
        FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr;
    result.ChannelsMatch = protocol && protocol->GetChannelCount() == ChannelsOf(result.DetectedSubClass.get());
    result.IdMatches = result.DetectedId == id;
    result.IsValid = result.IdMatches && result.ChannelsMatch;
    // Compared by pointer first, which also covers two nulls, and then by object. A detected
    // instrument of another sub-class raises even when id and channels fit.
    if (result.DetectedSubClass.get() != subClass && !SameObject(result.DetectedSubClass.get(), subClass))
        throw ERun("Internal error: the selected instrument was detected on the port, but was of an unexpected type "
                   "(instrument version mismatch)!",
                   9055, NelkoES_Warning);
    return result;
}

// A small state machine. A selection is checked against the port, and if it fails the finder is
// asked and its answer is checked again. The loop ends with an accepted instrument or when the
// finder is cancelled. On true the instrument is set with its port name; on false or an exception
// no instrument stays set.
bool TEMRun::SelectInstrument(const std::string& aId, const std::string& aName, const std::string& aPortName,
                              IEMInstrumentSubClass* aSubClass) {
    enum TState { ValidationPending, NotDetected, DetectedOther, KnownListEmpty, KnownListNotEmpty, Accepted, Cancelled };
    Intf<intZDInstrument::IInstrumentManager> manager = intZDInstrument::InstrumentManager();
    std::string id = aId, port = aPortName;
    Intf<IEMInstrumentSubClass> subClass = aSubClass;
    Intf<intZDInstrument::IEMRunProtocol> protocol =
        FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr;
    try {
        // The finder offers just sub-classes that fit the protocol's channel count.
        if (FInstrumentFinder && protocol)
            FInstrumentFinder->SetSubClasses(manager->SubClassesForChannel(protocol->GetChannelCount()));
        TState state;
        // A complete selection is checked directly without asking anyone. Otherwise the state
        // tells whether instruments are known on this computer; both of those states lead to the
        // finder without a detection result.
        if (!id.empty() && !port.empty()) {
            state = ValidationPending;
        } else {
            Intf<intZDInstrument::IEMComputer> computer = manager->GetComputer();
            Intf<intZDInstrument::IEMKnownInstrumentList> known = computer ? computer->GetKnownInstruments() : nullptr;
            Intf<IEMList> list = known ? Rtl::Supports<IEMList>(known) : nullptr;
            state = list && list->GetCount() > 0 ? KnownListNotEmpty : KnownListEmpty;
        }
        TCIValidationResult validation;
        // Fills the finder and asks it. The defaults are the caller's original values, not the
        // last failed choice. A choice leads back to ValidationPending, so what the user picks is
        // tested like the first selection.
        auto runFinder = [&](bool withDetection) {
            if (!FInstrumentFinder) throw ERun("No instrument finder available for run!", 9043, NelkoES_Warning);
            if (withDetection && !validation.Detected)
                throw ERun("Internal error: validation result did not provide a detected instrument!", 9047,
                           NelkoES_Warning);
            FInstrumentFinder->SetDefaultName(aName);
            FInstrumentFinder->SetDefaultId(aId);
            FInstrumentFinder->SetDefaultIOPortName(aPortName);
            FInstrumentFinder->SetDefaultSubClass(aSubClass);
            // Set in either case: without a detection both are emptied, so the finder does not
            // show the result of an earlier round.
            FInstrumentFinder->SetDetectedId(withDetection ? validation.DetectedId : std::string());
            FInstrumentFinder->SetDetectedSubClass(withDetection ? validation.DetectedSubClass.get() : nullptr);
            if (FInstrumentFinder->Execute()) {
                id = FInstrumentFinder->GetFoundId();
                port = FInstrumentFinder->GetFoundIOPortName();
                subClass = FInstrumentFinder->GetFoundSubClass();
                return ValidationPending;
            }
            SetInstrument(nullptr);
            return Cancelled;
        };
        while (state != Accepted && state != Cancelled) {
            switch (state) {
            case ValidationPending: {
                if (id.empty())
                    throw ERun("Internal error: instrument Id was unassigned in call to ValidationPending!", 9044,
                               NelkoES_Warning);
                if (port.empty())
                    throw ERun("Internal error: instrument port name was unassigned in call to ValidationPending!",
                               9045, NelkoES_Warning);
                validation = ValidateSelectedInstrument(id, port, subClass.get());
                if (validation.IsValid) {
                    // The sub-class set in the program list decides the expected channel count,
                    // the protocol's own count stands in when there is none, and 0 when there is
                    // no protocol. An instrument of 2 channels against an experiment of 4 raises
                    // error 9046 with both numbers, as information for the user.
                    Intf<IEMRunProgramList> programs = protocol ? Rtl::Supports<IEMRunProgramList>(protocol->GetPrograms()) : nullptr;
                    Intf<IEMInstrumentSubClass> expectedSub = programs ? programs->GetInstrumentSubClass() : nullptr;
                    const std::int32_t expected = expectedSub ? expectedSub->GetChannels()
                                                  : protocol ? protocol->GetChannelCount()
                                                             : 0;
                    if (ChannelsOf(subClass.get()) != expected)
                        throw ERun(NelkoFmt,
                                   "The selected instrument is of a different type (%d channel) than the instrument "
                                   "specified in the experiment (%d channel).",
                                   {ChannelsOf(subClass.get()), expected}, 9046, BaseRuntime::NelkoES_Info);
                    state = Accepted;
                } else {
                    // If another instrument answered on the port, the finder gets it as a
                    // suggestion; if none did, it is asked without one.
                    state = validation.Detected ? DetectedOther : NotDetected;
                }
                break;
            }
            case DetectedOther: state = runFinder(true); break;
            default: state = runFinder(false); break;
            }
        }
        if (state == Accepted) {
            if (Intf<intZDInstrument::IEMComputer> computer = manager->GetComputer())
                computer->SetActiveKnownInstrument(computer->AcquireKnownInstrument(id).get());
            // The stored instrument with this id is used if there is one. A new one is made
            // otherwise, with the id as its name; it is not stored yet, which
            // SaveSelectedInstrument sees to later.
            Intf<IEMInstrument> instrument = manager->QueryForInstrument(FRunPersistenceMgr.get(), id);
            if (!instrument) {
                instrument = CreateNewInstrument();
                if (instrument) {
                    Rtl::As<IEMNamedObject>(instrument)->SetName(id);
                    instrument->SetId(id);
                    instrument->SetSubClass(subClass.get());
                }
            }
            SetInstrument(instrument.get());
        }
        const bool result = FInstrument != nullptr && state == Accepted;
        if (result) {
            // Checked here so that an instrument somebody else is using is refused before the
            // start reserves anything.
            CheckNoExtInstrumentLocks();
            FInstrument->SetIOPortName(port);
        } else {
            SetInstrument(nullptr);
        }
        return result;
    } catch (...) {
        SetInstrument(nullptr);
        throw;
    }
}

// A disconnected instrument without an active log session is the one state that passes, since
// PrepareInstrument makes the connection and starts the session itself.
void TEMRun::CheckInstrumentState() {
    if (!FInstrument) return;
    switch (FInstrument->GetState()) {
    case intZDInstrument::isDisconnected: break;
    case intZDInstrument::isConnected:
        throw ERun("Internal error: Instrument is already connected!", 9020, NelkoES_Warning);
    case intZDInstrument::isActive:
        throw ERun("Internal error: Instrument is already running!", 9021, NelkoES_Warning);
    default:
        throw ERun("Internal error: Instrument must be connected, powered on, and in idle state before starting the "
                   "run!",
                   9022, NelkoES_Warning);
    }
    if (Intf<intZDInstrument::IInstrLogSession> session = FInstrument->GetLogSession(); session && session->GetActive())
        throw ERun("Internal error: Instrument already had an active log session!", 9023, NelkoES_Warning);
}

void TEMRun::PrepareInstrument(intZDInstrument::TRunPrepareForType prepareFor) {
    if (!FInstrument)
        throw ERun("Internal error: Instrument was unassigned in call to Run.PrepareInstrument!", 9036, NelkoES_Warning);
    if (!FReStarting) CheckInstrumentState();
    if (FDisableInstrumentReservation) {
        // A key of 0 means that nothing is reserved, and WrapUpInstrument then releases nothing.
        FReservation = 0;
    } else if (FInstrument->GetIsReserved()) {
        throw ERun(NelkoFmt, "Unable to run experiment with instrument %s as it's already reserved. Owner: %s.",
                   {NameOf(FInstrument.get()), FInstrument->GetReservedBy()}, 9037, BaseRuntime::NelkoES_Info);
    } else {
        FReservation = FInstrument->Reserve(GetName());
    }
    // The try starts after the reservation has been made, so a refusal because of somebody else's
    // reservation does not run the cleanup, which would touch an instrument this run does not
    // hold.
    try {
        // The instrument's tray holds as many samples as the experiment: the operation log's entry of the run
        // counts them.
        if (Intf<intZDInstrument::IEMSampleContainer> container = FInstrument->GetSampleContainer()) {
            Intf<IExperimentDataSource> data = FExperiment ? Rtl::Supports<IExperimentDataSource>(FExperiment) : nullptr;
            Intf<IEMList> samples = data ? data->GetSamples() : nullptr;
            container->SetSampleCount(samples ? samples->GetCount() : 0);
        }
        CheckPersistenceConnected();
        // The instrument is saved before it is locked, since a new one has to be in the database
        // for that. This also repeats the check for locks held by others.
        SaveSelectedInstrument();
        FRunPersistenceMgr->LockObject(PersistenceCapable(FInstrument.get()).get(), lmWrite);
        // Set after the lock has been taken, so the cleanup does not unlock an instrument whose
        // lock was refused.
        FInstrumentLocked = true;
        auto lockLog = [&](Rtl::IInterface* log, bool& flag) {
            Intf<IBasePersistenceCapable> pc = PersistenceCapable(log);
            // A log that is not stored yet has nothing to lock.
            if (!pc || !pc->GetIsPersistent()) return;
            flag = true;
            FRunPersistenceMgr->LockObject(pc.get(), lmWrite);
        };
        lockLog(FInstrument->GetOperationLog().get(), FOperationLogLocked);
        lockLog(FInstrument->GetErrorLog().get(), FErrorLogLocked);
        if (prepareFor == intZDInstrument::pfRun) FInstrument->RunStarting(static_cast<IEMRun*>(this));
        // The session is started before the connection is made, so errors during connecting
        // already fall into it.
        if (Intf<intZDInstrument::IInstrLogSession> session = FInstrument->GetLogSession(); session && !session->GetActive())
            session->Start();
        // The connect is a synchronous one that also updates the known instrument and does not
        // ignore errors: when the call returns the connection stands, and a failure lands in the
        // handler below. On a restart the instrument may be connected already.
        if (!FInstrument->GetConnected())
            FInstrument->Connect(intZDInstrument::InstrumentManager()->GetComputer().get(), GetRunDispatcher().get(), true,
                                 false, false);
        DoPrepareInstrument(prepareFor);
        if (!FReStarting) {
            bool ready = true;
            FInstrument->ValidateReadyToRun(ready);
        }
    } catch (...) {
        // The cleanup runs in three steps that swallow their own errors, so the first cause is
        // what gets raised. The order is that of Finish: end the run at the instrument, save and
        // release it, then unlock.
        const std::exception_ptr failure = std::current_exception();
        try {
            FInstrument->RunFinished(static_cast<IEMRun*>(this));
        } catch (...) {
        }
        try {
            WrapUpInstrument(true);
        } catch (...) {
        }
        try {
            UnlockInstrument();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
}

void TEMRun::PrepareExperiment() {
    // -1 means that no cycle, program or segment has been seen yet.
    FLastCycleIndex = FLastProgramIndex = FLastSegmentIndex = -1;
    if (FInstrument) {
        if (Intf<IEMRunProgramList> programs = FProtocol ? Rtl::Supports<IEMRunProgramList>(FProtocol->GetPrograms()) : nullptr)
            programs->SetInstrumentSubClass(FInstrument->GetSubClass().get());
        // The instrument's identity is copied into the run because Finish drops the reference to
        // the instrument, while the run must still name it when it is loaded later.
        FInstrumentId = FInstrument->GetId();
        FInstrumentVersion = NameOf(FInstrument->GetSubClass().get());
        FInstrumentName = NameOf(FInstrument.get());
    }
    CheckPersistenceConnected();
    Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FRunPersistenceMgr);
    Intf<IEMUser> user = security ? security->GetActiveUser() : nullptr;
    // Assigned directly, since SetTechnician refuses a second value and a further attempt at
    // starting has to put in the present user. Without an active user the name stays as it was.
    if (user) FTechnician = NameOf(user.get());
    if (Intf<IAcquisitionStore> store = FAcquisitionStore ? Rtl::Supports<IAcquisitionStore>(FAcquisitionStore) : nullptr) {
        // A restart keeps the cycles already measured. A fresh start removes them and sizes the
        // store by samples and channels, for instance 96 samples by 4 channels.
        if (!FReStarting) {
            store->ClearCycles();
            Intf<IExperimentDataSource> data = FExperiment ? Rtl::Supports<IExperimentDataSource>(FExperiment) : nullptr;
            Intf<IEMList> samples = data ? data->GetSamples() : nullptr;
            Intf<intZDInstrument::IEMRunProtocol> protocol = FProtocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(FProtocol) : nullptr;
            store->Initialize(samples ? samples->GetCount() : 0, protocol ? protocol->GetChannelCount() : 0);
        }
        // The cube cache stays off during the run; DoAfterFinish turns it on again.
        store->SetCubeCacheEnabled(false);
    }
}

void TEMRun::DoAfterFinish() {
    if (FAcquisitionStore) FAcquisitionStore->SetCubeCacheEnabled(true);
}

// An experiment with a folder entry is saved if it was modified and counts as saved either way.
// One without an entry needs the handler, which has to store it; with no handler, or if it says
// no, the run is refused with error 9038.
void TEMRun::SaveExperimentBeforeRun(const std::string& comment) {
    Intf<IEMPersistent> experiment = FExperiment ? Rtl::Supports<IEMPersistent>(FExperiment) : nullptr;
    const bool hasEntry = experiment && experiment->GetFolderEntry();
    if (IsModified(FExperiment) || !hasEntry) CheckPersistenceConnected();
    bool saved = false;
    if (hasEntry) {
        if (IsModified(FExperiment)) FRunPersistenceMgr->SaveObject(FExperiment, comment, false);
        saved = true;
    } else {
        saved = FOnSaveRunExperiment && FOnSaveRunExperiment(this);
    }
    if (!saved) throw ERun("Cannot start a run without saving it.", 9038, BaseRuntime::NelkoES_Info);
}

void TEMRun::SaveSelectedInstrument() {
    Intf<IEMPersistent> instrument = Rtl::Supports<IEMPersistent>(FInstrument);
    if (instrument && instrument->GetIsNew()) {
        // A handler that answers no ends the start without a message.
        if (FOnSaveRunInstrument && !FOnSaveRunInstrument(this)) throw Rtl::EAbort("");
        // Tested again after the handler, or when there is no handler: an instrument that is still
        // new cannot be locked, so the start ends here with error 9039.
        if (instrument->GetIsNew())
            throw EInstException("Unable to save the new instrument object!", 9039, NelkoES_Warning);
        return;
    }
    CheckNoExtInstrumentLocks();
    if (IsModified(FInstrument.get())) FRunPersistenceMgr->SaveObject(FInstrument.get(), "", false);
}

void TEMRun::DoRun() {
    // An instrument driven by a controller gets no run thread from here.
    if (Rtl::Supports<intZDInstrument::IXRLInstrument>(FInstrument)) return;
    BaseRuntime::TQblThread* thread = FInstrument->CreateRunThread(static_cast<IEMRun*>(this));
    auto* runThread = dynamic_cast<impZDInstrumentActivity::TRunActivityThread*>(thread);
    // The thread has to be a run activity thread, since run and dispatcher are handed to it below.
    // One of another kind is freed on the spot, because nobody owns it yet.
    if (!runThread) {
        if (thread) thread->Free();
        throw ERun("Internal error: the instrument's run thread is not a run activity thread!", 9000, NelkoES_Warning);
    }
    // The run takes ownership before the thread starts, so it is freed with the run if something
    // fails afterwards. Run and dispatcher are set while the thread is still suspended; once
    // resumed it could ask for them at once.
    SetRunThread(runThread);
    runThread->SetRun(this);
    runThread->SetDispatcher(GetRunDispatcher().get());
    runThread->Resume();
    // Gives the thread one second to move the state on; otherwise error 9056 ends the start.
    WaitForRunThreadStart(1000);
}

} // namespace DeviceModel::impZDRun

namespace DeviceModel::impZDRun {

namespace {
std::int32_t ProtocolChannels(BaseModel::IBaseRunProtocol* protocol) {
    Intf<intZDInstrument::IEMRunProtocol> p = protocol ? Rtl::Supports<intZDInstrument::IEMRunProtocol>(protocol) : nullptr;
    return p ? p->GetChannelCount() : 0;
}
} // namespace

// Selects an instrument and stores it if needed, but neither reserves, locks nor connects it; that
// is left to a later start. An instrument without a given sub-class skips the channel check here,
// and the selection tests the channels itself.
bool TEMRun::SearchForInstrument(const std::string& id, const std::string& name, const std::string& portName,
                                 IEMInstrumentSubClass* subClass) {
    try {
        if (!Core::isMainThread())
            throw ERun("Internal error: the Execute method can only be called from the main thread!", 9040,
                       NelkoES_Warning);
        if (!FRunPersistenceMgr)
            throw ERun("Internal error: can't search unless RunPersistenceMgr is assigned!", 9041, NelkoES_Warning);
        if (subClass && subClass->GetChannels() != ProtocolChannels(FProtocol.get()))
            throw ERun("Please select an instrument with the same number of channels as the experiment!", 9042,
                       BaseRuntime::NelkoES_Info);
        const bool result = SelectInstrument(id, name, portName, subClass);
        // A newly made or changed instrument is saved so that a later start finds it by its id. A
        // cancelled selection saves nothing.
        if (result && IsModified(FInstrument.get())) {
            CheckPersistenceConnected();
            SaveSelectedInstrument();
        }
        return result;
    } catch (...) {
        RaiseRewritten("An error occurred while searching for a run instrument!");
    }
}

// Takes the same way as a run up to the prepared instrument, performs the self-test there and
// gives the instrument back at once. The experiment is neither saved nor changed into a started
// one.
bool TEMRun::StartSelftest(const std::string& id, const std::string& name, const std::string& portName,
                           IEMInstrumentSubClass* subClass) {
    try {
        if (!Core::isMainThread())
            throw ERun("Internal error: the Execute method can only be called from the main thread!", 9049,
                       NelkoES_Warning);
        if (!FRunPersistenceMgr)
            throw ERun("Internal error: can't search unless RunPersistenceMgr is assigned!", 9050, NelkoES_Warning);
        if (subClass && subClass->GetChannels() != ProtocolChannels(FProtocol.get()))
            throw ERun("Please select an instrument with the same number of channels as the experiment!", 9051,
                       NelkoES_Warning);
        const bool result = SelectInstrument(id, name, portName, subClass);
        if (!result) return false;
        // Stands outside the try below on purpose of the cleanup: when the preparation fails it
        // has already released and unlocked the instrument itself.
        PrepareInstrument(intZDInstrument::pfSelftest);
        // The first failure is kept while the instrument is still wrapped up and unlocked, and it
        // is raised after both.
        std::exception_ptr failure;
        try {
            CheckSafeLockState(FInstrument.get(), "instrument");
            CheckSafeLockState(FInstrument->GetOperationLog().get(), "operation log");
            CheckSafeLockState(FInstrument->GetErrorLog().get(), "error log");
            // A handler takes the place of the instrument's own self-test; the two do not both
            // run.
            if (FOnExecuteSelftest) FOnExecuteSelftest(this);
            else FInstrument->SelfTest();
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            WrapUpInstrument(true);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        try {
            UnlockInstrument();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(failure);
        return true;
    } catch (...) {
        RaiseRewritten("An error occurred while performing the self-test!");
    }
}

} // namespace DeviceModel::impZDRun

// ---- TExpInstrumentReport

namespace DeviceModel::impZDRun {

void TExpInstrumentReport::SetSourceExperiment(Rtl::IInterface* value) {
    if (value == FSourceExperiment.get()) return;
    FSourceExperiment = value;
    Modified(AsEMRoot(), "SourceExperiment", mtUpdate);
}

void TExpInstrumentReport::UpdateReport(IPersistenceMgr* mgr) {
    // The earlier results are dropped first, so a report that fails half-way does not show those
    // of the previous update.
    FInstrument = nullptr;
    FLastExperiment = nullptr;
    FReportCreatedBy.clear();
    if (!FSourceExperiment)
        throw intZDInstrument::EExpInstrRpt("Internal error, SourceExperiment not assigned!", 9114, NelkoES_Warning,
                                            "An error ocurred while exporting System Query Data!");
    Intf<ISecurityMgr> security = mgr ? Rtl::Supports<ISecurityMgr>(Intf<IPersistenceMgr>(mgr)) : nullptr;
    if (Intf<IEMUser> user = security ? security->GetActiveUser() : nullptr) FReportCreatedBy = NameOf(user.get());
    const std::string noInstrument =
        "The System Query object does not contain\r\na valid instrument object.\r\n\r\nPlease verify:\r\n1) the "
        "experiment has been completed and\r\n2) the instrument used in the experiment exists\r\n   in this database.";
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(FSourceExperiment);
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    // The report starts from the instrument id noted in the run, which is filled when a run is
    // prepared. A missing run and an empty id give the same message as an instrument the database
    // does not know.
    auto* emRun = run ? dynamic_cast<TEMRun*>(Rtl::As<IEMRoot>(run)->GetObject()) : nullptr;
    const std::string id = emRun ? emRun->GetInstrumentId() : std::string();
    if (id.empty()) throw intZDInstrument::EExpInstrRptInstrument(noInstrument, 9113, NelkoES_Warning);
    FInstrument = intZDInstrument::InstrumentManager()->QueryForInstrument(mgr, id);
    if (!FInstrument) throw intZDInstrument::EExpInstrRptInstrument(noInstrument, 9113, NelkoES_Warning);
    Intf<intZDInstrument::IEMOperationLog> log = FInstrument->GetOperationLog();
    // With at most one entry the log can hold no more than the source experiment's own run, so no
    // other experiment is looked for and the last experiment stays nil.
    if (!log || log->GetCount() <= 1) return;
    const std::string sourceUID = Rtl::As<IEMPersistent>(FSourceExperiment)->GetUID();
    // Goes from the end of the log and takes the first usable experiment. Entries without an id,
    // of the source itself, of objects no longer stored and of objects that are no experiments are
    // passed over. For the entries A, B, S, with S the source and B deleted, the result is A.
    for (std::int32_t i = log->GetCount() - 1; i >= 0; --i) {
        Intf<intZDInstrument::IEMOperationLogItem> item = log->GetItems(i);
        if (!item) continue;
        const std::string experimentId = item->GetExperimentObjectId();
        if (experimentId.empty() || experimentId == sourceUID) continue;
        if (!mgr->ObjectExists(experimentId)) continue;
        Intf<Rtl::IInterface> loaded = mgr->LoadObject(experimentId, -1);
        if (!loaded || !Rtl::Supports<IEMExperiment>(loaded)) continue;
        FLastExperiment = loaded;
        return;
    }
}

// The report shares the experiments and the instrument with the source; just the references are
// copied.
void TExpInstrumentReport::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    if (auto* src = dynamic_cast<TExpInstrumentReport*>(source)) {
        FSourceExperiment = src->FSourceExperiment;
        FLastExperiment = src->FLastExperiment;
        FInstrument = src->FInstrument;
    }
}

// A deep clear empties the objects the report refers to, not just the references, so anyone else
// holding them sees them emptied too.
void TExpInstrumentReport::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    if (!deep) return;
    for (Rtl::IInterface* obj : {FSourceExperiment.get(), FLastExperiment.get(), static_cast<Rtl::IInterface*>(FInstrument.get())})
        if (Intf<IEMRoot> root = obj ? Rtl::Supports<IEMRoot>(obj) : nullptr) root->Clear(notify, deep);
}

void TExpInstrumentReport::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    Intf<IQblStreamable> s;
    writer->WriteObject(Streamable(FSourceExperiment.get(), s), owner, "SourceExperiment");
    writer->WriteObject(Streamable(FLastExperiment.get(), s), owner, "LastExperiment");
    writer->WriteString(FReportCreatedBy, "CreatedBy");
    writer->WriteObject(Streamable(FInstrument.get(), s), owner, "Instrument");
    // The logs are written as entries of their own after the instrument, and LoadFromStream
    // attaches them to the loaded instrument again. Without an instrument neither entry is
    // written, and the reader stops at the same point.
    if (FInstrument) {
        writer->WriteObject(Streamable(FInstrument->GetOperationLog().get(), s), owner, "OperationLog");
        writer->WriteObject(Streamable(FInstrument->GetErrorLog().get(), s), owner, "ErrorLog");
    }
}

void TExpInstrumentReport::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // One variable serves for the objects read in turn; each is kept just if it has the expected
    // interface, so an entry that is missing or of another kind becomes nil.
    Intf<IQblStreamable> read = reader->ReadObject(owner, "SourceExperiment", nullptr);
    FSourceExperiment = read && Rtl::Supports<IEMExperiment>(read) ? Intf<Rtl::IInterface>(read) : nullptr;
    read = reader->ReadObject(owner, "LastExperiment", nullptr);
    FLastExperiment = read && Rtl::Supports<IEMExperiment>(read) ? Intf<Rtl::IInterface>(read) : nullptr;
    FReportCreatedBy = reader->ReadString("CreatedBy", "Unknown User");
    read = reader->ReadObject(owner, "Instrument", nullptr);
    FInstrument = read ? Rtl::Supports<intZDInstrument::IEMInstrument>(read) : nullptr;
    if (!FInstrument) return;
    read = reader->ReadObject(owner, "OperationLog", nullptr);
    // The logs are attached to the instrument, so the report reaches them through it as it does
    // after UpdateReport. The error log is passed with the flag that marks it as loaded.
    if (auto log = read ? Rtl::Supports<intZDInstrument::IEMOperationLog>(read) : nullptr)
        FInstrument->AssignOperationLog(log.get());
    read = reader->ReadObject(owner, "ErrorLog", nullptr);
    if (auto log = read ? Rtl::Supports<intZDInstrument::IEMInstrumentErrorLog>(read) : nullptr)
        FInstrument->AssignErrorLog(log.get(), true);
}

namespace {
const Rtl::TClassRegistrar RegisterReportClass(TExpInstrumentReport::StaticClass());
const TModelClassIdsRegistrar ReportClassIds(
    {{"TExpInstrumentReport", "Instrument Report", "Other", &TExpInstrumentReport::StaticClass()}});
} // namespace

} // namespace DeviceModel::impZDRun
