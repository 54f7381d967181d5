/*
 * Builds, previews, validates and runs thermocycler protocols. Segments with an acquisition mode
 * sit in programs, programs in a list, and the list in the protocol that a run creates.
 * GetRunPreview simulates the list, carrying time and temperature from one segment to the next in
 * a TAcqData, and gives an acquisition curve and a temperature curve. The run keeps a stop point
 * that decides whether it can be restarted, and a cadence that limits how often colour
 * compensation is recalculated; PrepareExperiment resets both before a new experiment.
 */
#include "instrument/impATRun.h"

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace DeviceModel::impATRun {

using namespace BaseModel;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using intATInstrument::IATRunSegment;
using intZDInstrument::rsAborted;
using intZDInstrument::rsActive;
using intZDInstrument::rsCompleted;
using intZDInstrument::rsError;
using intZDInstrument::rsNotStarted;
using Rtl::Intf;

namespace {

// The numbers are stored in streams as a byte, so an existing mode must keep its value.
constexpr TATAcquisitionMode amNone = 0, amSingle = 1, amContinuous = 2, amStep = 3;
// A rate or step this close to zero does not advance the preview.
constexpr double Tiny = 1e-7;

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

} // namespace

// ---- TATRunSegment

const Rtl::TPropertyTable& TATRunSegment::PublishedProperties() {
    // Built once, on the first call. Writing through the table goes through SetAcquisitionMode, so
    // it also notifies and refreshes the slope range.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TATRunSegment>()
            .Property("AcquisitionMode", [](TATRunSegment& s) { return s.GetAcquisitionMode(); },
                      [](TATRunSegment& s, BaseModel::TATAcquisitionMode v) { s.SetAcquisitionMode(v); })
            .Build();
    return table;
}

void TATRunSegment::SetAcquisitionMode(TATAcquisitionMode value) {
    // An unchanged value ends here, so it raises no notification.
    if (value == FAcquisitionMode) return;
    FAcquisitionMode = value;
    Modified(AsEMRoot(), "AcquisitionMode", mtUpdate);
    // Runs after the new mode is stored, so the range is worked out with that mode in place.
    UpdateSlopeRange(true);
}

bool TATRunSegment::GetHasAcquisitions() {
    // Tests the three known modes one by one, so an unknown byte read from a stream counts as no
    // acquisition.
    return FAcquisitionMode == amSingle || FAcquisitionMode == amContinuous || FAcquisitionMode == amStep;
}

void TATRunSegment::DoClear(bool notify, bool deep) {
    FAcquisitionMode = amNone;
    TEMRunSegment::DoClear(notify, deep);
    // Set after the base clear so that 95 is the target that remains.
    SetTarget(95);
}

void TATRunSegment::Assign(Rtl::TPersistent* source) {
    TEMRunSegment::Assign(source);
    // A source of another class hands over only what the base Assign takes, and the present mode
    // is kept.
    if (auto* src = dynamic_cast<TATRunSegment*>(source)) FAcquisitionMode = src->FAcquisitionMode;
}

void TATRunSegment::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRunSegment::SaveToStream(writer, owner);
    writer->WriteByte(static_cast<std::uint8_t>(FAcquisitionMode), "AcquisitionMode");
}

void TATRunSegment::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRunSegment::LoadFromStream(reader, owner, version);
    std::uint8_t mode = reader->ReadByte("AcquisitionMode", static_cast<std::uint8_t>(FAcquisitionMode));
    // The first result is the fallback of the second read: an entry under the lower-case name
    // wins, otherwise the value read above stands.
    mode = reader->ReadByte("acquisitionmode", mode);
    // Stored directly rather than through the setter, so loading does not raise the setter's
    // notification.
    FAcquisitionMode = mode;
    UpdateSlopeRange(false);
}

// ---- TATRunProgram

bool TATRunProgram::GetHasSingleAcqMode() {
    Intf<IEMRunSegmentList> segments = GetSegments();
    IEMList* list = SegmentList();
    // The list pointer is tested in the condition, so a program without a segment list gives
    // false. The search ends at the first match.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<IATRunSegment> s = Rtl::Supports<IATRunSegment>(segments->GetSegments(i));
        if (s && s->GetAcquisitionMode() == amSingle) return true;
    }
    return false;
}

Intf<IEMRunSegment> TATRunProgram::CreateSegment() {
    return Rtl::As<IEMRunSegment>(Model()->CreateObject(&TATRunSegment::StaticClass(), AsEMRoot(), ""));
}

// Leaves a cleared program ready to use: one cycle and one new segment, not an empty list.
void TATRunProgram::DoClear(bool notify, bool deep) {
    TEMRunProgram::DoClear(notify, deep);
    SetName("Program");
    SetCycles(1);
    if (IEMList* list = SegmentList()) {
        list->Clear(notify, false);
        list->Add(Rtl::As<IEMRoot>(CreateSegment()).get(), notify);
    }
}

// ---- TATRunProgramList

TATRunProgramList::~TATRunProgramList() {
    // The list is created in Constructed, not in the constructor, so it can still be null here.
    if (FAcquisitionModes) FAcquisitionModes->Free();
}

void TATRunProgramList::Constructed() {
    FAcquisitionModes = Rtl::New<Rtl::TStringList>();
    for (const char* name : StepAcqModes) FAcquisitionModes->Add(name);
    TEMRunProgramList::Constructed();
    for (const char* name : DefAnalysisModes) GetAnalysisModes()->Add(name);
}

Intf<IEMRunProgram> TATRunProgramList::CreateProgram() {
    // The program is created without a parent, whereas CreateSegment passes its program as one.
    return Rtl::As<IEMRunProgram>(Model()->CreateObject(&TATRunProgram::StaticClass(), nullptr, ""));
}

void TATRunProgramList::SetSeekTemp(std::int32_t value) {
    if (value == FSeekTemp) return;
    FSeekTemp = value;
    Modified(AsEMRoot(), "SeekTemp", mtUpdate);
}

void TATRunProgramList::DoClear(bool notify, bool deep) {
    TEMRunProgramList::DoClear(notify, deep);
    FSeekTemp = 30;
}

void TATRunProgramList::ApplyDefault() {
    // Calls the TEMRoot version directly, bypassing the one of TEMRunProgramList, and then adds a
    // single program.
    TEMRoot::ApplyDefault();
    Add(Rtl::As<IEMRoot>(CreateProgram()).get(), true);
}

void TATRunProgramList::Assign(Rtl::TPersistent* source) {
    TEMRunProgramList::Assign(source);
    if (auto* src = dynamic_cast<TATRunProgramList*>(source)) {
        // Copies the text, not the pointer, because each list frees its own string list in the
        // destructor.
        FAcquisitionModes->SetText(src->FAcquisitionModes->Text());
        SetMaxPositionsToSeek(src->GetMaxPositionsToSeek());
        SetSeekTemp(src->FSeekTemp);
    }
}

void TATRunProgramList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRunProgramList::SaveToStream(writer, owner);
    writer->WriteStringlist(FAcquisitionModes, "AcquisitionModes");
    writer->WriteInteger(FSeekTemp, "SeekTemp");
}

void TATRunProgramList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRunProgramList::LoadFromStream(reader, owner, version);
    // The names filled in by Constructed are cleared only when the stream has its own, so a stream
    // without them keeps the defaults.
    if (reader->HasName("AcquisitionModes")) {
        FAcquisitionModes->Clear();
        reader->ReadStrings(FAcquisitionModes, "AcquisitionModes");
    }
    FSeekTemp = reader->ReadInteger("SeekTemp", 0);
}

// ---- Run preview

void TATRunProgramList::AddTempChangePoint(TAcqData& d) {
    // TempLast is the index of the last point in use, while the vector is kept larger. When full
    // it grows by half plus one, for example from 1000 to 1501; the added one lets even an empty
    // vector grow.
    ++d.TempLast;
    while (static_cast<std::int32_t>(d.Temps.size()) - 1 < d.TempLast)
        d.Temps.resize(static_cast<std::size_t>(std::lround(d.Temps.size() * 1.5)) + 1);
    d.Temps[d.TempLast] = {d.Time, d.Temp};
}

void TATRunProgramList::AddAcquisition(TAcqData& d, double x, double y, double delta) {
    ++d.AcqLast;
    while (static_cast<std::int32_t>(d.Acqs.size()) - 1 < d.AcqLast)
        d.Acqs.resize(static_cast<std::size_t>(std::lround(d.Acqs.size() * 1.5)) + 1);
    d.Acqs[d.AcqLast] = {x, y};
    // Moves the simulation on as well as storing the point: the clock ends delta after x, and the
    // temperature becomes y.
    d.Time = x + delta;
    d.Temp = y;
}

// Takes one acquisition per sample, 0.2 apart, at a constant temperature. Three samples at time 10
// give points at 10, 10.2 and 10.4; the clock and the temperature point then stand at 10.6.
void TATRunProgramList::AddAllAcquisitions(TAcqData& d, double x, double y) {
    d.Time = x;
    d.Temp = y;
    for (std::int32_t i = 0; i < d.SampleCount; ++i) AddAcquisition(d, d.Time, d.Temp, 0.2);
    AddTempChangePoint(d);
}

// Adds the ramp, an optional overshoot delay and the hold to the temperature curve, without
// acquiring anything. Going from 30 to 95 at rate 5 takes 13 time units. For a single acquisition
// the caller adds the readings afterwards, so they follow the hold.
void TATRunProgramList::DoAcqSegment(TAcqData& d) {
    if (std::fabs(d.Rate) > Tiny) d.Time += std::fabs(d.CycleTarget - d.Temp) / d.Rate;
    d.Temp = d.CycleTarget;
    AddTempChangePoint(d);
    // Only a ramp that is not slower than the maximum rate gets the overshoot delay, as a flat
    // stretch before the hold.
    if (!(MaxRampRate(d.ProgramIndex, d.SegmentIndex) > d.Rate) && d.Segment->GetAcquisitionMode() != amContinuous) {
        d.Time += OvershootDelay(d.ProgramIndex, d.SegmentIndex);
        AddTempChangePoint(d);
    }
    if (const std::uint16_t hold = d.Segment->GetHold(); hold > 0) {
        d.Time += hold;
        AddTempChangePoint(d);
    }
}

// Acquires along the ramp every 0.2 time units, whatever the number of samples. From 60 to 61 at
// rate 2 the readings are at 60, 60.4, 60.8 and 61. A segment that already starts at its target
// skips the ramp loop and has only its hold.
void TATRunProgramList::DoContinuousAcqSegment(TAcqData& d) {
    const bool up = d.CycleTarget >= d.Temp;
    double t = d.Temp;
    // Without a rate the ramp reaches its target in one step.
    const bool stalled = !(d.Rate > Tiny);
    while ((up && d.Temp < d.CycleTarget) || (!up && d.Temp > d.CycleTarget)) {
        AddAcquisition(d, d.Time, t, 0.2);
        // AddAcquisition has already moved the clock on by 0.2. Stepping back for a moment puts
        // the temperature point at the same time as the reading.
        d.Time -= 0.2;
        AddTempChangePoint(d);
        d.Time += 0.2;
        // The next temperature is kept in t and reaches d.Temp only when it is acquired, so the
        // loop ends after the target itself has been read.
        if (stalled) t = d.CycleTarget;
        else t = up ? std::min(d.CycleTarget, d.Temp + 0.2 * d.Rate) : std::max(d.CycleTarget, d.Temp - 0.2 * d.Rate);
    }
    if (const std::uint16_t hold = d.Segment->GetHold(); hold > 0) {
        const double end = d.Time + hold;
        while (d.Time < end) AddAcquisition(d, d.Time + 0.2, d.Temp, 0.2);
        AddTempChangePoint(d);
    }
}

void TATRunProgramList::DoStepAcqSegment(TAcqData& d) {
    // The starting temperature is read before the first step, so a segment already at its target
    // still gets one set of readings.
    AddAllAcquisitions(d, d.Time, d.Temp);
    const bool up = d.CycleTarget >= d.Temp;
    // Without a step the target is reached in one step; without a rate the step takes no time.
    const double step = d.AcqStep > Tiny ? d.AcqStep : std::fabs(d.CycleTarget - d.Temp);
    while ((up && d.Temp < d.CycleTarget) || (!up && d.Temp > d.CycleTarget)) {
        // Clamped to the target, so a step that does not divide the range evenly cannot pass it:
        // 60 to 61 in steps of 0.4 visits 60.4, 60.8 and 61.
        d.Temp = up ? std::min(d.CycleTarget, d.Temp + step) : std::max(d.CycleTarget, d.Temp - step);
        if (d.Rate > Tiny) d.Time += step / d.Rate;
        AddTempChangePoint(d);
        AddAllAcquisitions(d, d.Time, d.Temp);
    }
    // The hold gives one more set of readings at its end, not a series during it.
    if (const std::uint16_t hold = d.Segment->GetHold(); hold > 0) AddAllAcquisitions(d, d.Time + hold, d.Temp);
}

// Simulates the whole list and replaces both arrays with the result. Only the number of samples
// matters, not their values, and an empty list counts as one sample. The caller's arrays serve as
// working storage, at least 1000 entries each, and their old contents are not kept.
void TATRunProgramList::GetRunPreview(const std::vector<std::int32_t>& samples, TXYDynArray& acquisitions,
                                      TXYDynArray& temperatures) {
    TAcqData d;
    if (acquisitions.size() < 1000) acquisitions.resize(1000);
    if (temperatures.size() < 1000) temperatures.resize(1000);
    d.Acqs = std::move(acquisitions);
    d.Temps = std::move(temperatures);
    d.SampleCount = samples.empty() ? 1 : static_cast<std::int32_t>(samples.size());
    // The simulation begins at the seek temperature, which becomes the first point of the
    // temperature curve.
    d.Temp = FSeekTemp;
    AddTempChangePoint(d);
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMRunProgram> program = GetPrograms(i);
        if (!program) continue;
        Intf<IEMRunSegmentList> segments = program->GetSegments();
        const std::int32_t segmentCount = impZDRun::ListOf(segments.get())->GetCount();
        for (std::int32_t c = 0; c < program->GetCycles(); ++c) {
            for (std::int32_t j = 0; j < segmentCount; ++j) {
                // Segments without the IATRunSegment interface are skipped and leave time and
                // temperature as they were.
                d.Segment = Rtl::Supports<IATRunSegment>(segments->GetSegments(j));
                if (!d.Segment) continue;
                d.ProgramIndex = i;
                d.SegmentIndex = j;
                d.ProgramAnalysisMode = program->GetAnalysisMode();
                const TATAcquisitionMode mode = d.Segment->GetAcquisitionMode();
                const double slope = d.Segment->GetSlope();
                const double maxRate = MaxRampRate(i, j);
                // A slope of zero means that none was set: continuous acquisition then takes the
                // segment's default slope and the other modes the maximum rate. A slope that was
                // set is capped at the maximum.
                if (slope == 0) d.Rate = mode == amContinuous ? d.Segment->GetDefaultSlope() : maxRate;
                else d.Rate = std::min(slope, maxRate);
                // In step mode the slope is also the temperature step, uncapped, while d.Rate
                // holds the capped value.
                d.AcqStep = mode == amStep ? slope : 0;
                const std::int32_t target = d.Segment->GetTarget();
                const std::int32_t target2 = d.Segment->GetTarget2();
                const double stepSize = d.Segment->GetStepSize();
                const std::int32_t stepDelay = d.Segment->GetStepDelay();
                // Moves the target a little each cycle towards the secondary target, once the
                // delay has passed; a secondary target of 0 means none. With targets 65 and 55,
                // step size 0.5 and delay 1, the first cycle (c = 0) uses 65, the second 64.5, and
                // from c = 20 on it stays at 55. A delay of 0 already shifts the first cycle, to
                // 64.5.
                if (target2 != 0 && stepSize != 0 && stepDelay <= c + 1) {
                    const double amount = (c - stepDelay + 1) * stepSize;
                    d.CycleTarget = target2 >= target ? std::min<double>(target2, target + amount)
                                                      : std::max<double>(target2, target - amount);
                } else {
                    d.CycleTarget = target;
                }
                switch (mode) {
                case amSingle:
                    DoAcqSegment(d);
                    AddAllAcquisitions(d, d.Time, d.Temp);
                    break;
                case amContinuous: DoContinuousAcqSegment(d); break;
                case amStep: DoStepAcqSegment(d); break;
                default: DoAcqSegment(d); break;
                }
            }
        }
    }
    // Cuts off the spare capacity, so the callers see only points that were written.
    d.Acqs.resize(static_cast<std::size_t>(d.AcqLast + 1));
    d.Temps.resize(static_cast<std::size_t>(d.TempLast + 1));
    acquisitions = std::move(d.Acqs);
    temperatures = std::move(d.Temps);
}

// Runs the complete simulation and drops the temperature curve. A caller that needs both curves
// saves a second pass by using GetRunPreview.
TXYDynArray TATRunProgramList::GetAcquisitionsPreview(const std::vector<std::int32_t>& samples) {
    TXYDynArray acquisitions, temperatures;
    GetRunPreview(samples, acquisitions, temperatures);
    return acquisitions;
}

TXYDynArray TATRunProgramList::GetTemperaturePreview(const std::vector<std::int32_t>& samples) {
    TXYDynArray acquisitions, temperatures;
    GetRunPreview(samples, acquisitions, temperatures);
    return temperatures;
}

// ---- TATRunProtocol

std::int32_t TATRunProtocol::GetMaxPositionsToSeek() {
    return ProgramList() ? ProgramList()->GetMaxPositionsToSeek() : 0;
}

void TATRunProtocol::AssignSampleCount(std::int32_t count) {
    // The count lives in the program list, so without a list it is dropped silently.
    if (ProgramList()) ProgramList()->SetMaxPositionsToSeek(count);
}

void TATRunProtocol::ApplyDefault() {
    AssignSampleCount(GetDefaultSampleCount());
    TEMRunProtocol::ApplyDefault();
}

// ---- Restart rules

bool NotStartedCheckFails(TEMRunState state, TATRunStopPoint stopPoint) {
    switch (state) {
    case rsNotStarted: return false;
    case rsAborted:
    // An interrupted run still passes as not started, unless it had got as far as cycling.
    case rsError: return stopPoint == intATInstrument::rspCycling;
    default: return true;
    }
}

// Unlike NotStartedCheckFails, this lets an active run through as well while its stop point is
// below cycling. The comparison relies on the order of the enumeration, so a new stop point must
// be placed on the correct side of rspCycling.
bool IsRestartable(TEMRunState state, TATRunStopPoint stopPoint) {
    switch (state) {
    case rsNotStarted: return true;
    case rsCompleted: return false;
    default: return stopPoint < intATInstrument::rspCycling;
    }
}

// ---- Colour compensation cadence

bool TColorCompCadence::ShouldRecalculate(std::int32_t a, std::int32_t p, std::int32_t s, std::int32_t c,
                                          TATAcquisitionMode mode) const {
    // A change of program, segment or cycle calls for a new calculation. Within one segment only
    // the continuous and step modes do, after more than 25 acquisitions: if the last was at 100,
    // then 125 is too early and 126 is due.
    bool recalculate = s != LastCompSegment || p != LastCompProgram || c != LastCompCycle;
    if (!recalculate) recalculate = (mode == amContinuous || mode == amStep) && a - LastCompAcquisition > 25;
    // An acquisition that is not newer than the last recorded one is refused, even when the
    // position has changed.
    return recalculate && LastCompAcquisition < a;
}

// Stores the acquisition and its position together, as ShouldRecalculate compares against all
// four.
void TColorCompCadence::Record(std::int32_t a, std::int32_t p, std::int32_t s, std::int32_t c) {
    LastCompAcquisition = a;
    LastCompProgram = p;
    LastCompSegment = s;
    LastCompCycle = c;
}

namespace {
const Rtl::TClassRegistrar RegisterSegmentClass(TATRunSegment::StaticClass());
const Rtl::TClassRegistrar RegisterProgramClass(TATRunProgram::StaticClass());
const Rtl::TClassRegistrar RegisterProgramListClass(TATRunProgramList::StaticClass());
const Rtl::TClassRegistrar RegisterProtocolClass(TATRunProtocol::StaticClass());
} // namespace

// ---- TATRun

void TATRun::SetStopPoint(TATRunStopPoint value) {
    if (value == FStopPoint) return;
    FStopPoint = value;
    Modified(AsEMRoot(), "StopPoint", mtUpdate);
}

void TATRun::CheckNotStarted(const std::string& message) {
    // A restart takes an interrupted run up again on the instrument that holds its data: it may be given that
    // instrument whatever stage the run had reached, unless it completed.
    if (GetReStarting() && GetState() != rsCompleted) return;
    // Reached by ordinary starts and by restarts of a completed run; the latter always fail here,
    // because completed falls under the default case.
    if (NotStartedCheckFails(GetState(), FStopPoint))
        throw intZDInstrument::ERun(message, 9139, BaseRuntime::NelkoES_Warning);
}

bool TATRun::GetRestartable() { return IsRestartable(GetState(), FStopPoint); }

void TATRun::PrepareExperiment() {
    TXRLRun::PrepareExperiment();
    // The lock is taken only after the base preparation has returned, and covers both resets, so
    // other holders of the state lock see them as one change.
    std::unique_lock lock(StateLock());
    FStopPoint = intATInstrument::rspNone;
    // Acquisition numbers left from an earlier run would otherwise make ShouldRecalculate refuse
    // the lower numbers of the new one.
    FCadence.Reset();
}

void TATRun::Constructed() {
    TXRLRun::Constructed();
    if (Intf<IEMAcquisitionTable> raw = GetRawAcquisitionObject()) raw->GetTable()->SetGrowthFactor(2);
}

Intf<IBaseRunProtocol> TATRun::CreateProtocol() {
    return Rtl::As<IBaseRunProtocol>(Model()->CreateObject(&TATRunProtocol::StaticClass(), AsEMRoot(), ""));
}

void TATRun::DoClear(bool notify, bool deep) {
    TXRLRun::DoClear(notify, deep);
    // Written directly, so this reset does not raise the notification of SetStopPoint, whatever
    // notify says.
    FStopPoint = intATInstrument::rspNone;
    FCarouselConstMoved = false;
}

void TATRun::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TXRLRun::SaveToStream(writer, owner);
    // With this option set, neither field is written. LoadFromStream makes the same test, and the
    // two must stay alike or reading and writing no longer match.
    if (writer->OptionsAreSet(16)) return;
    writer->WriteByte(FStopPoint, "StopPoint");
    writer->WriteBoolean(FCarouselConstMoved, "CarouselConstMoved");
}

void TATRun::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TXRLRun::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(16)) return;
    const std::uint8_t stop = reader->ReadByte("StopPoint", FStopPoint);
    // A value beyond the known range becomes rspCycling, the strictest choice: such a run can be
    // restarted only if it never started.
    FStopPoint = stop <= intATInstrument::rspCycling ? static_cast<TATRunStopPoint>(stop) : intATInstrument::rspCycling;
    FCarouselConstMoved = reader->ReadBoolean("CarouselConstMoved", FCarouselConstMoved);
}

// Adds to the base result and never turns a failure back into success. Each problem found gets its
// own line in errors, so one pass reports them all. Without an extension or a program list there
// are no limits to test, and the base result stands.
bool TATRun::DoValidateProtocol(Rtl::TStrings* errors) {
    bool result = TXRLRun::DoValidateProtocol(errors);
    Intf<IExpModelExtension> extension = ValidationExtension();
    Intf<intZDInstrument::IEMRunProgramList> programs =
        GetProtocol() ? Rtl::Supports<intZDInstrument::IEMRunProgramList>(GetProtocol()->GetPrograms()) : nullptr;
    if (!extension || !programs) return result;
    // The %g format keeps the messages short: 0.5 prints as 0.5, where std::to_string would give
    // 0.500000.
    auto decimal = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    for (std::int32_t i = 0; i < programs->GetCount(); ++i) {
        Intf<IEMRunProgram> program = programs->GetPrograms(i);
        if (!program) continue;
        Intf<IEMRunSegmentList> segments = program->GetSegments();
        const std::int32_t count = impZDRun::ListOf(segments.get())->GetCount();
        // The lower limit depends on the program's analysis mode, so it is fetched for each
        // program.
        const std::int32_t minTarget = extension->GetMinTargetTemp(program->GetAnalysisMode());
        const std::int32_t maxTarget = extension->GetMaxTargetTemp();
        for (std::int32_t j = 0; j < count; ++j) {
            Intf<IEMRunSegment> s = segments->GetSegments(j);
            if (!s) continue;
            // Captures by reference, so a call both adds the message and marks the protocol
            // invalid. The program and segment numbers in it count from 0.
            auto fail = [&](const std::string& message) {
                errors->Add("* Program " + std::to_string(i) + ", Segment " + std::to_string(j) + ": " + message);
                result = false;
            };
            if (s->GetTarget() < minTarget || s->GetTarget() > maxTarget)
                fail(std::to_string(s->GetTarget()) + " is an invalid temperature target.");
            if (s->GetSlope() < 0 || s->GetSlope() > extension->GetMaxUserSlope())
                fail(decimal(s->GetSlope()) + " is an invalid slope.");
            // Zero stands for no secondary target, as in GetRunPreview, and is therefore accepted
            // even below the minimum.
            if (s->GetTarget2() != 0 && (s->GetTarget2() < minTarget || s->GetTarget2() > maxTarget))
                fail(std::to_string(s->GetTarget2()) + " is an invalid secondary temperature target.");
            if (s->GetStepSize() < 0 || s->GetStepSize() > 20) fail(decimal(s->GetStepSize()) + " is an invalid step size.");
            if (s->GetStepDelay() < 0 || s->GetStepDelay() > 99)
                fail(std::to_string(s->GetStepDelay()) + " is an invalid step delay.");
        }
    }
    return result;
}

// Recalculates the run's chosen colour compensation when the cadence says it is due. Without an
// experiment, an id or a matching entry in the list it does nothing, and the cadence is left
// untouched.
void TATRun::ApplyColorCompensation(std::int32_t a, std::int32_t p, std::int32_t s, std::int32_t c) {
    const std::string id = GetColorCompId();
    Intf<IExperimentDataSource> data = GetExperiment() ? Rtl::Supports<IExperimentDataSource>(GetExperiment()) : nullptr;
    Intf<IEMList> list = data ? data->GetColorCompensations() : nullptr;
    Intf<IColorCompensationList> ccs = list ? Rtl::Supports<IColorCompensationList>(list) : nullptr;
    const std::int32_t index = ccs && !id.empty() ? ccs->IndexOfId(id) : -1;
    if (index < 0) return;
    // Stays amNone if the segment cannot be found; then only a change of position triggers a
    // calculation.
    TATAcquisitionMode mode = amNone;
    if (Intf<intZDInstrument::IEMRunProgramList> programs =
            GetProtocol() ? Rtl::Supports<intZDInstrument::IEMRunProgramList>(GetProtocol()->GetPrograms()) : nullptr)
        if (Intf<IEMRunProgram> program = programs->GetPrograms(p))
            if (Intf<IATRunSegment> segment = Rtl::Supports<IATRunSegment>(program->GetSegments()->GetSegments(s)))
                mode = segment->GetAcquisitionMode();
    if (!FCadence.ShouldRecalculate(a, p, s, c, mode)) return;
    try {
        ccs->GetColorCompensation(index)->Calculate(false);
    } catch (const EColorCompensation&) {
        // A compensation that cannot be calculated leaves the run and the experiment; the run goes on without.
        SetColorCompId("");
        // The index found through ccs is used on list, since both are interfaces of the same list.
        // The id has been cleared by now, so the next call finds no entry and returns early.
        list->Delete(index, true);
    }
    // Recorded after a handled failure too. Any other exception leaves the method before this
    // line, so the same position would be tried again.
    FCadence.Record(a, p, s, c);
}

namespace {
const Rtl::TClassRegistrar RegisterRunClass(TATRun::StaticClass());
} // namespace

} // namespace DeviceModel::impATRun
