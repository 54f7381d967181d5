/*
 * Carries an instrument activity through its before-start handler, its work, a possible abort and
 * its after-end handler, and supplies the threads that run such activities. Execute drives the
 * whole sequence. An abort moves from requested through initiated and completing to complete, and
 * the activity's own code has to poll for the request. The threads pass an abort to the active
 * activity or remember it for the next one. The run thread wraps its activities in the run's
 * state, start and end times and events.
 */
#include "instrument/impZDInstrumentActivity.h"

#include "platform/core/Thread.h"
#include "platform/rtl/DateTimeFormat.h"

#include <thread>

namespace DeviceModel::impZDInstrumentActivity {

using namespace intZDInstrument;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {

// What escaped a step that follows a first failure is reported, not raised.
void ReportSilently(std::exception_ptr e) { BaseModel::ReportSilentException(0, NelkoES_Warning, std::move(e)); }

} // namespace

// ---- TInstrActivity

TInstrActivity::TInstrActivity(IEMInstrument* instrument) : FInstrument(instrument) {}

void TInstrActivity::AfterConstruction() {
    TIntfPersistent::AfterConstruction();
    const std::string_view className = ClassName();
    // Drops the first character of the class name, so TInstrActivity is named "InstrActivity"; a
    // one-character name is kept whole.
    FName = std::string(className.size() > 1 ? className.substr(1) : className);
    FStopwatch = BaseRuntime::QblStopwatch::CreateStopwatch2(false, false);
}

TInstrEndActivityMethod TInstrActivity::GetAfterEnd() {
    std::lock_guard lock(FFieldLock);
    return FAfterEnd;
}

TInstrActivityMethod TInstrActivity::GetBeforeStart() {
    std::lock_guard lock(FFieldLock);
    return FBeforeStart;
}

void TInstrActivity::SetAfterEnd(TInstrEndActivityMethod value) {
    std::lock_guard lock(FFieldLock);
    FAfterEnd = std::move(value);
}

void TInstrActivity::SetBeforeStart(TInstrActivityMethod value) {
    std::lock_guard lock(FFieldLock);
    FBeforeStart = std::move(value);
}

std::string TInstrActivity::GetName() {
    std::lock_guard lock(FFieldLock);
    return FName;
}

void TInstrActivity::SetName(const std::string& value) {
    std::lock_guard lock(FFieldLock);
    FName = value;
}

std::uint32_t TInstrActivity::GetElapsedTime() {
    return FStopwatch ? static_cast<std::uint32_t>(FStopwatch->GetElapsed()) : 0;
}

// A main activity counts as active while the instrument reports it as the current one; others rely
// on the flag that Execute sets and clears.
bool TInstrActivity::GetIsActive() {
    if (!FRunAsMainActivity) return FIsActive;
    if (!FInstrument) return false;
    Intf<IInstrActivity> current = FInstrument->GetCurrentActivity();
    return current.get() == static_cast<IInstrActivity*>(this);
}

// The handler is copied under the lock and called after its release, so it may itself replace the
// handlers. The exception pointer is null when nothing has failed.
void TInstrActivity::DoAfterEnd(std::exception_ptr e) {
    if (TInstrEndActivityMethod handler = GetAfterEnd()) handler(this, e);
}

void TInstrActivity::DoBeforeStart() {
    if (TInstrActivityMethod handler = GetBeforeStart()) handler(this);
}

// Only marks the request; the running code acts on it through LookForAbort. A second request, or
// one made while the activity is already ending, changes nothing.
void TInstrActivity::RequestAbort() {
    if (!GetIsActive())
        throw EInstrument("Can't request abort on inactive activity!", 9017, NelkoES_Warning);
    if (FAbortState != aasNone) return;
    const TActivityState state = FState;
    if (state == amsStarting || state == amsInProgress) FAbortState = aasRequested;
}

// Returns true only for the call that turns a pending request into an initiated abort; a later
// poll finds the state moved on and returns false.
bool TInstrActivity::LookForAbort() {
    if (FAbortState != aasRequested) return false;
    InitiateAbort();
    return true;
}

void TInstrActivity::InitiateAbort() {
    if (!GetIsActive())
        throw EInstrument("Can't initiate abort on an inactive activity!", 9016, NelkoES_Warning);
    const TActivityAbortState state = FAbortState;
    if (state == aasNone || state == aasRequested) {
        // Set before the hook runs, so a nested call from DoInitiateAbort finds the abort under
        // way and does not start it again.
        FAbortState = aasInitiated;
        DoInitiateAbort();
    }
}

void TInstrActivity::CompleteAbort() {
    if (FAbortState != aasInitiated) return;
    FAbortState = aasCompleting;
    DoCompleteAbort();
    FAbortState = aasComplete;
}

void TInstrActivity::Execute() {
    // Held for the activity's life: its handlers may drop the last outside reference.
    Intf<IInstrActivity> self(this);
    std::exception_ptr failure;
    FState = amsStarting;
    FInProgressState = apsNotStarted;
    FExceptionAbortDone = false;
    FAbortState = aasNone;
    if (FRunAsMainActivity) {
        // Stands outside the try blocks: if the instrument raises here, neither the handlers nor
        // ActivityEnded are called.
        if (FInstrument) FInstrument->StartActivity(this);
    } else {
        FIsActive = true;
    }
    bool started = true;
    try {
        DoBeforeStart();
    } catch (...) {
        failure = std::current_exception();
        // A failed before-start handler skips the work and all abort steps, but the after-end
        // handler and ActivityEnded still follow.
        FState = amsEnding;
        started = false;
    }
    // A failure in an ending step is reported when an earlier one is kept, else it becomes the failure.
    auto ending = [&](auto&& step) {
        try {
            step();
        } catch (...) {
            if (failure) ReportSilently(std::current_exception());
            else failure = std::current_exception();
        }
    };
    if (started) {
        // The before-start handler may already have asked for an abort; then DoAbortBeforeExecute
        // replaces the work. If it initiated the abort itself, neither runs and CompleteAbort
        // below finishes it.
        if (FAbortState == aasNone) {
            FState = amsInProgress;
            try {
                DoExecute();
            } catch (...) {
                failure = std::current_exception();
            }
        } else if (FAbortState == aasRequested) {
            try {
                DoAbortBeforeExecute();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        FState = amsEnding;
        // A request still pending here was not picked up by the work. If the work had reached
        // apsComplete, the request came too late and is dropped, so the activity ends as
        // amsComplete; otherwise it ends as amsAborted.
        if (FAbortState == aasRequested)
            FAbortState = FInProgressState == apsComplete ? aasNone : aasComplete;
        // Must come before ActivityEnded, because InitiateAbort raises on an inactive activity.
        if (failure && FAbortOnException && !FExceptionAbortDone) {
            try {
                InitiateAbort();
            } catch (...) {
                ReportSilently(std::current_exception());
            }
        }
        if (FAbortState == aasInitiated) ending([&] { CompleteAbort(); });
    }
    ending([&] { DoAfterEnd(failure); });
    if (FRunAsMainActivity) {
        if (FInstrument) ending([&] { FInstrument->ActivityEnded(this); });
    } else {
        FIsActive = false;
    }
    if (failure) {
        // An error outranks an abort: an activity aborted because of an exception ends as
        // amsError, not amsAborted.
        FState = amsError;
        std::rethrow_exception(failure);
    }
    FState = FAbortState != aasNone ? amsAborted : amsComplete;
}

// ---- TActivityThread

TActivityThread::TActivityThread(bool createSuspended, IEMInstrument* instrument, const std::string& name)
    : TQblSafeThread(createSuspended, name), FInstrument(instrument) {}

void TActivityThread::AfterConstruction() {
    TQblSafeThread::AfterConstruction();
    SetEnableRefCount(false);
}

Intf<IInstrActivity> TActivityThread::GetActivity() {
    std::lock_guard lock(FLock);
    return FActivity;
}

void TActivityThread::SetActivity(IInstrActivity* activity) {
    std::lock_guard lock(FLock);
    FActivity = activity;
}

bool TActivityThread::GetAborted() {
    if (FAbortRequested) return true;
    Intf<IInstrActivity> activity = GetActivity();
    return activity && activity->GetAborted();
}

// The lock keeps the activity from being exchanged between the check and the request. With no
// active activity the flag is kept instead, and it stops the next one from being executed.
void TActivityThread::RequestAbort() {
    std::lock_guard lock(FLock);
    if (FActivity && FActivity->GetIsActive()) FActivity->RequestAbort();
    else FAbortRequested = true;
}

// ---- TSingleActivityThread

TSingleActivityThread::TSingleActivityThread(bool createSuspended, IEMInstrument* instrument,
                                             IInstrActivity* activity, const std::string& name)
    : TActivityThread(createSuspended, instrument, name) {
    FActivity = activity;
}

void TSingleActivityThread::DoExecute() {
    TActivityThread::DoExecute();
    FStarted = true;
    Intf<IInstrActivity> activity = GetActivity();
    if (!activity) return;
    activity->SetBeforeStart([this](IInstrActivity* a) { HandleBeforeStart(a); });
    activity->SetAfterEnd([this](IInstrActivity* a, std::exception_ptr e) { HandleAfterEnd(a, e); });
    if (!FAbortRequested) activity->Execute();
}

void TSingleActivityThread::Resume() {
    // Cleared before the thread is released; afterwards it could wipe out the true already set by
    // DoExecute and leave the loop waiting for the thread to finish.
    FStarted = false;
    TActivityThread::Resume();
    while (!FStarted && !Terminated() && !Finished()) std::this_thread::yield();
}

// ---- TMultiActivityThread

bool TMultiActivityThread::EnterActivity(IInstrActivity* activity) {
    std::lock_guard lock(FLock);
    // On refusal FActivity still holds the previous activity, which ExecuteActivity then hands to
    // CompleteAbortRequest.
    if (FAbortRequested) return false;
    FActivity = activity;
    return true;
}

// The result tells whether the caller may go on to another activity, executed whether this one was
// run. An aborted activity gives executed true and result false; a refused one gives false for
// both. An exception from Execute passes through and skips LeaveActivity.
bool TMultiActivityThread::ExecuteActivity(IInstrActivity* activity, bool& executed) {
    executed = false;
    if (Terminated()) return false;
    if (EnterActivity(activity)) {
        executed = true;
        activity->Execute();
        return LeaveActivity();
    }
    if (Intf<IInstrActivity> current = GetActivity()) CompleteAbortRequest(current.get());
    return false;
}

bool TMultiActivityThread::LeaveActivity() {
    std::lock_guard lock(FLock);
    if (!FActivity) return true;
    // Without an abort the sequence goes on; a completed abort ends it, and any state in between
    // is first passed to CompleteAbortRequest.
    switch (FActivity->GetAbortState()) {
    case aasNone: return true;
    case aasComplete: return false;
    default: CompleteAbortRequest(FActivity.get()); return false;
    }
}

// ---- TRunActivityThread

TRunActivityThread::TRunActivityThread(bool createSuspended, IEMInstrument* instrument)
    : TMultiActivityThread(createSuspended, instrument, "Run") {}

Intf<BaseRuntime::IQblDispatcherThread> TRunActivityThread::GetDispatcher() {
    std::lock_guard lock(FRunLock);
    return FDispatcher;
}

void TRunActivityThread::SetDispatcher(BaseRuntime::IQblDispatcherThread* dispatcher) {
    std::lock_guard lock(FRunLock);
    FDispatcher = dispatcher;
}

Intf<IEMRun> TRunActivityThread::GetRun() {
    std::lock_guard lock(FRunLock);
    return FRun;
}

void TRunActivityThread::SetRun(IEMRun* run) {
    std::lock_guard lock(FRunLock);
    FRun = run;
}

// Does nothing without a run; the run is called after the lock is released.
void TRunActivityThread::CalibrationDateUpdated() {
    if (Intf<IEMRun> run = GetRun()) run->UpdateInstrumentCalibrationDate();
}

void TRunActivityThread::PublishEvent(TEMRunEventType type, const TEMRunEventData& data) {
    if (Intf<IEMRun> run = GetRun()) run->PublishEvent(type, data);
}

void TRunActivityThread::DoExecute() {
    TMultiActivityThread::DoExecute();
    Intf<IEMRun> run = GetRun();
    if (!run) {
        // Without a run the activities are still performed, but no state, times or events are
        // recorded.
        if (!GetAborted()) PerformRun();
        return;
    }
    run->SetState(rsActive);
    const double start = Rtl::Now();
    run->SetStartTime(start);
    TEMRunEventData startData;
    startData.Set(0, start);
    PublishEvent(retStart, startData);

    std::exception_ptr failure;
    try {
        // An abort known beforehand skips PerformRun, and a false result from it counts as an
        // abort too.
        if (GetAborted() || !PerformRun()) run->SetState(rsAborted);
        else run->SetState(rsCompleted);
        // Checked after the state is set, so a terminated thread turns even a completed run into
        // rsError through the handler below.
        if (Terminated())
            throw ERun("Internal error: the run thread was prematurely terminated!", 9018, NelkoES_Warning);
    } catch (Rtl::Exception& e) {
        run->SetState(rsError);
        // The text is changed before the exception is captured, so the one rethrown at the end
        // carries the prefix.
        e.SetMessage("The run aborted with an error.\r\n" + e.Message());
        failure = std::current_exception();
    } catch (...) {
        run->SetState(rsError);
        failure = std::current_exception();
    }
    try {
        // Done for completed, aborted and failed runs alike; a failure here is only reported and
        // leaves the run's state as it is.
        run->RecalculateColorCompensations();
    } catch (...) {
        ReportSilently(std::current_exception());
    }
    const double end = Rtl::Now();
    run->SetEndTime(end);
    const TEMRunState state = run->GetState();
    TEMRunEventData endData;
    endData.Set(0, end);
    PublishEvent(state == rsAborted ? retAbort : state == rsCompleted ? retComplete : retError, endData);
    // Rethrown last, so a failed run also gets its end time and its closing event.
    if (failure) std::rethrow_exception(failure);
}

} // namespace DeviceModel::impZDInstrumentActivity
