/*
 * Implements the thermocycler programs and the activities that run them. A run activity creates
 * three sub-activities and, when executed, hands them its handlers, temperature, sample count and
 * programs. The Handle methods take the controller's reports, update the activity's state and call
 * the handler that was set. Requests to a cycling activity are only noted under the request lock,
 * and DoBeforeProcessMessages later passes them to the controller.
 */
#include "instrument/xrl/impThermoCycler.h"

#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"

#include <cmath>

namespace DeviceModel::impThermoCycler {

using namespace intXRL;

// ---- Programs

TProgram::TProgram() : FSegments(Rtl::New<Rtl::TInterfaceList>()) { FSegments->_AddRef(); }

// Gives back the reference the constructor took by hand. Clearing first drops the segments even if
// someone else still holds the list.
TProgram::~TProgram() {
    FSegments->Clear();
    FSegments->_Release();
}

Rtl::Intf<ISegment> TProgram::AddSegment() {
    Rtl::Intf<ISegment> segment = CreateSegment();
    FSegments->Add(segment.get());
    return segment;
}

Rtl::Intf<ISegment> TThermoCyclerProgram::CreateSegment() {
    return Rtl::Intf<ISegment>(Rtl::New<TThermoCyclerSegment>());
}

TProgramsList::TProgramsList() : FItems(Rtl::New<Rtl::TInterfaceList>()) { FItems->_AddRef(); }

// Gives back the constructor's reference; the list itself lives on if another holder has taken
// one.
TProgramsList::~TProgramsList() { FItems->_Release(); }

// CreateProgram is virtual, so the type of the new entry is decided by the derived class.
Rtl::Intf<IProgram> TProgramsList::AddProgram() {
    Rtl::Intf<IProgram> program = CreateProgram();
    FItems->Add(program.get());
    return program;
}

// ---- Cycling activity

#define TN_LOCKED_EVENT(Class, Lock, Type, Name)                                                            \
    Type Class::Get##Name() {                                                                               \
        std::lock_guard lock(Lock);                                                                         \
        return F##Name;                                                                                     \
    }                                                                                                       \
    void Class::Set##Name(const Type& value) {                                                              \
        std::lock_guard lock(Lock);                                                                         \
        F##Name = value;                                                                                    \
    }
// Each getter returns a copy made under the lock. Callers invoke that copy after the lock is
// released, so a handler may itself read or replace events without deadlocking on the
// non-recursive mutex. A handler that is replaced at that moment may still be called once more.
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TAcquisitionMethod, OnAcquisition)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TActivityMethod, OnEndRun)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TNextProgramMethod, OnNextProgram)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TNextSegmentMethod, OnNextSegment)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TTimeTemperatureMethod, OnTemperature)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TAdditionalCyclesMethod, OnAdditionalCycles)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TEndProgramMethod, OnEndProgram)
TN_LOCKED_EVENT(TTCCyclingActivity, FEventLock, TEndSegmentMethod, OnEndSegment)
TN_LOCKED_EVENT(TTCSeekSamplesActivity, FLock, TActivityMethod, OnSeekAborted)
TN_LOCKED_EVENT(TTCSeekSamplesActivity, FLock, TSeekReportMethod, OnSeekReport)
TN_LOCKED_EVENT(TTCSeekSamplesActivity, FLock, TSeekResultMethod, OnSeekResult)
TN_LOCKED_EVENT(TTCSeekSamplesActivity, FLock, TActivityMethod, OnStartSeeking)
TN_LOCKED_EVENT(TTCSeekSamplesActivity, FLock, TTemperatureMethod, OnTemperature)
TN_LOCKED_EVENT(TTCAdjustTempActivity, FLock, TAdjustTemperatureMethod, OnTemperature)
#undef TN_LOCKED_EVENT

Rtl::Intf<IProgramsList> TTCCyclingActivity::GetPrograms() {
    std::lock_guard lock(FEventLock);
    return FPrograms;
}

void TTCCyclingActivity::SetPrograms(IProgramsList* value) {
    std::lock_guard lock(FEventLock);
    FPrograms = value;
}

namespace {
// Scope guards for the request lock: it is released on every way out, including an exception from
// the controller or a handler.
struct TWriteLock {
    BaseRuntime::TRTL_MREWSync* Sync;
    explicit TWriteLock(BaseRuntime::TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteLock() { Sync->StopWriting(); }
};
struct TReadLock {
    BaseRuntime::TRTL_MREWSync* Sync;
    explicit TReadLock(BaseRuntime::TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TReadLock() { Sync->StopReading(); }
};
} // namespace

std::int32_t TTCCyclingActivity::GetProgramNo() {
    TReadLock lock(GetRequestSync());
    return FProgramNo;
}

// The check comes before the lock and the assignment, so a refused number leaves the current one
// unchanged.
void TTCCyclingActivity::SetProgramNo(std::int32_t aProgramNo) {
    if (aProgramNo < 0) throw Rtl::EAssertionFailed("ProgramNo must be non-negative: " + std::to_string(aProgramNo));
    TWriteLock lock(GetRequestSync());
    FProgramNo = aProgramNo;
}

// Notes the request together with the program that is current now, so that DoBeforeProcessMessages
// can tell whether it still applies. There is one slot: AddCycles(5) followed by AddCycles(3)
// before the next turn sends 3, not 8. A count of 0 is accepted but sends nothing and replaces a
// waiting request.
void TTCCyclingActivity::AddCycles(std::int32_t aCycles) {
    if (aCycles < 0) throw Rtl::EAssertionFailed("AddCycles must have a positive integer");
    if (GetProgramNo() < 0) throw Rtl::EAssertionFailed("ProgramNo must have be non-negative");
    if (GetAborting()) return;
    TWriteLock lock(GetRequestSync());
    FPendingCyclesProgramNo = FProgramNo;
    FPendingCycles = aCycles;
}

void TTCCyclingActivity::EndProgram() {
    if (GetAborting()) return;
    TWriteLock lock(GetRequestSync());
    FEndProgramRequested = true;
}

// Starts with a clean slate: requests noted before the activity executes are discarded, and the
// program number returns to 0.
void TTCCyclingActivity::DoExecute() {
    {
        TWriteLock lock(GetRequestSync());
        FPendingCycles = 0;
        FPendingCyclesProgramNo = 0;
        FProgramNo = 0;
        FEndProgramRequested = false;
    }
    impXRL::TMessageLoopActivity::DoExecute();
}

// Carries out the noted requests, added cycles before the end of the program. The controller calls
// and both handlers run with the request lock held for writing, so another thread's AddCycles or
// EndProgram waits until they return.
void TTCCyclingActivity::DoBeforeProcessMessages() {
    if (GetAborting()) return;
    {
        TWriteLock lock(GetRequestSync());
        // Aborting is asked again because it may have begun while this thread waited for the lock.
        if (!GetAborting() && FPendingCycles > 0) {
            const std::int32_t cycles = FPendingCycles;
            // The request is cleared before the controller is called, so a call that throws is not
            // repeated at the next turn.
            FPendingCycles = 0;
            // Example: 5 cycles are requested during program 2. If program 2 is still current, the
            // controller gets AddCycles(5, 2) and the handler gets false, 2, 5. If program 3 has
            // begun, the controller gets nothing and the handler gets true, -1, 5.
            if (FProgramNo == FPendingCyclesProgramNo) GetController()->AddCycles(cycles, FPendingCyclesProgramNo);
            else FPendingCyclesProgramNo = -1; // the program ended meanwhile: nothing is sent
            if (auto handler = GetOnAdditionalCycles())
                handler(this, FPendingCyclesProgramNo == -1, FPendingCyclesProgramNo, cycles);
        }
    }
    TWriteLock lock(GetRequestSync());
    if (!GetAborting() && FEndProgramRequested) {
        FEndProgramRequested = false;
        GetController()->EndProgram();
        if (auto handler = GetOnEndProgram()) handler(this, FProgramNo);
    }
}

// The third argument is fixed at -1 here; only the time and the temperature come from the record.
void TTCCyclingActivity::HandleTemperature(Rtl::IInterface*, const TTempRec& aRec) {
    if (auto handler = GetOnTemperature()) handler(this, aRec.AccumulatedTime, -1, aRec.Temperature);
}

void TTCCyclingActivity::HandleAcquisition(Rtl::IInterface*, const TDataAcqRec& aRec) {
    if (auto handler = GetOnAcquisition()) handler(static_cast<ITCCyclingActivity*>(this), aRec);
}

// ---- Seek activity

std::int32_t TTCSeekSamplesActivity::GetFoundCount() {
    std::lock_guard lock(FLock);
    return FFoundCount;
}

std::vector<bool> TTCSeekSamplesActivity::GetPositions() {
    std::lock_guard lock(FLock);
    return FPositions;
}

std::int32_t TTCSeekSamplesActivity::GetSeekCount() {
    std::lock_guard lock(FLock);
    return FSeekCount;
}

// A negative count is stored as it is but leaves the positions empty, since a vector cannot have a
// negative size.
void TTCSeekSamplesActivity::SetSeekCount(std::int32_t value) {
    std::lock_guard lock(FLock);
    if (value == FSeekCount) return;
    FSeekCount = value;
    FPositions.resize(static_cast<std::size_t>(std::max(0, value)), false);
}

// The found count starts again at 0, while the positions keep their earlier marks until
// HandleEndSeek overwrites them. The start handler runs before the message loop and outside the
// lock.
void TTCSeekSamplesActivity::DoExecute() {
    {
        std::lock_guard lock(FLock);
        FFoundCount = 0;
    }
    FControllerAbortedSeek.store(false);
    if (auto handler = GetOnStartSeeking(); handler && !GetAborting()) handler(this);
    impXRL::TMessageLoopActivity::DoExecute();
}

// The loop is told to finish even when aborting; only the evaluation and the report are skipped
// then.
void TTCSeekSamplesActivity::HandleEndSeek(Rtl::IInterface*, const TEndSeekRec& aRec) {
    SetDone(true);
    if (GetAborting()) return;
    std::vector<bool> positions;
    std::int32_t found = 0;
    {
        std::lock_guard lock(FLock);
        std::fill(FPositions.begin(), FPositions.end(), false);
        for (const std::int32_t p : aRec.Positions) {
            // Example with SeekCount 4 and reported positions 1, 3 and 5: entries 0 and 2 become
            // true, 5 is passed over, and the found count is 2.
            if (p < 1 || p > FSeekCount || static_cast<std::size_t>(p) > FPositions.size()) continue;
            FPositions[static_cast<std::size_t>(p - 1)] = true;
            ++found;
        }
        FFoundCount = found;
        // The handler gets this copy after the lock is released, so it may call GetPositions or
        // GetFoundCount, which take the same non-recursive mutex.
        positions = FPositions;
    }
    if (auto handler = GetOnSeekReport()) handler(this, positions, found);
}

void TTCSeekSamplesActivity::HandleSeekResult(Rtl::IInterface*, const TSeekRec& aRec) {
    if (auto handler = GetOnSeekResult()) handler(static_cast<ITCSeekSamplesActivity*>(this), aRec);
}

// ---- Adjust-temperature activity

void TTCAdjustTempActivity::HandleTemperature(Rtl::IInterface*, const TTempRec& aRec) {
    const double now = Rtl::Now();
    double start = FStartTime.load();
    // Zero stands for "no reading yet", so the time limit counts from the first temperature
    // report, not from the start of the activity.
    if (start == 0) {
        FStartTime.store(now);
    } else if (GetEndWhenTargetReached() && GetMaxTime() > 0) {
        // Time stamps are in days, hence 86400 seconds each. The small addition keeps a whole
        // second from being floored to the one below by rounding. With MaxTime 60, a difference of
        // 60.4 s gives 60 and goes on, and 61 s ends the activity.
        const double seconds = std::floor((now - start) * 86400.0 + 1e-6);
        if (seconds > GetMaxTime()) SetDone(true);
    }
    // The limit is strict: for a target of 55, a reading of 55.4 counts as reached and 55.5 does
    // not. The result is only passed to the handler here and does not itself end the loop.
    const bool reached = std::fabs(aRec.Temperature - GetTargetTemperature()) < 0.5;
    if (auto handler = GetOnTemperature()) handler(static_cast<ITCAdjustTempActivity*>(this), aRec, reached);
}

// ---- Run activity

TTCRunActivity::TTCRunActivity(IController* aController) : impXRL::TMultiActivity(aController) {}

// The factories are virtual. Called from the constructor, they would resolve to this class's
// versions and a derived class's sub-activities would never be made.
void TTCRunActivity::Constructed() {
    impXRL::TMultiActivity::Constructed();
    auto controller = GetController();
    FAdjustTempActivity = CreateAdjustTempActivity(controller.get());
    AddActivity(FAdjustTempActivity.get());
    FSeekSamplesActivity = CreateSeekSamplesActivity(controller.get());
    AddActivity(FSeekSamplesActivity.get());
    FCyclingActivity = CreateCyclingActivity(controller.get());
    AddActivity(FCyclingActivity.get());
}

Rtl::Intf<ITCAdjustTempActivity> TTCRunActivity::CreateAdjustTempActivity(IController* aController) {
    return Rtl::Intf<ITCAdjustTempActivity>(Rtl::New<TTCAdjustTempActivity>(aController));
}

Rtl::Intf<ITCSeekSamplesActivity> TTCRunActivity::CreateSeekSamplesActivity(IController* aController) {
    return Rtl::Intf<ITCSeekSamplesActivity>(Rtl::New<TTCSeekSamplesActivity>(aController));
}

Rtl::Intf<ITCCyclingActivity> TTCRunActivity::CreateCyclingActivity(IController* aController) {
    return Rtl::Intf<ITCCyclingActivity>(Rtl::New<TTCCyclingActivity>(aController));
}

// The run's settings reach the sub-activities only here, after the inherited DoExecute has
// returned. Changing a property of the run later has no effect on them until it is executed again.
void TTCRunActivity::DoExecute() {
    impXRL::TMultiActivity::DoExecute();
    InitAdjustTemp();
    InitSeekSamples();
    InitCycling();
}

void TTCRunActivity::InitAdjustTemp() {
    auto a = FAdjustTempActivity;
    // A derived factory may return nothing; the step is then left unconfigured.
    if (!a) return;
    a->SetBeforeStart(FOnBeforeAdjustTemp);
    a->SetAfterEnd(FOnAfterAdjustTemp);
    a->SetOnTemperature(FOnAdjustTempData);
    // The temperature for seeking is what the first sub-activity has to reach.
    a->SetTargetTemperature(FSeekTemperature);
    a->SetEndWhenTargetReached(true);
}

void TTCRunActivity::InitSeekSamples() {
    auto a = FSeekSamplesActivity;
    if (!a) return;
    a->SetBeforeStart(FOnBeforeSeekSamples);
    a->SetAfterEnd(FOnAfterSeekSamples);
    a->SetOnSeekResult(FOnSeekData);
    a->SetOnSeekReport(FOnSeekReport);
    // This also sizes the list of positions, so HandleEndSeek ignores reported positions above the
    // sample count.
    a->SetSeekCount(FSampleCount);
}

// Passes on only the temperature and acquisition events besides before and after. Handlers for
// program, segment, added cycles and end of run are not touched and can be set directly on
// GetCyclingActivity().
void TTCRunActivity::InitCycling() {
    auto a = FCyclingActivity;
    if (!a) return;
    a->SetBeforeStart(FOnBeforeCycling);
    a->SetAfterEnd(FOnAfterCycling);
    a->SetOnTemperature(FOnCyclingTempData);
    a->SetOnAcquisition(FOnAcquisition);
    a->SetPrograms(FPrograms.get());
}

} // namespace DeviceModel::impThermoCycler
