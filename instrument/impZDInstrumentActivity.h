#pragma once
// Work that takes time against an instrument: an activity (one piece of work with a start, an end, an abort
// protocol and exception handling), threads that run one activity or a sequence of them, and the run thread that
// runs a whole run, keeps the run's state and times and publishes its start and end events.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/base/threads/QblStopwatch.h"
#include "instrument/intZDInstrument.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

namespace DeviceModel::impZDInstrumentActivity {

using intZDInstrument::IEMInstrument;
using intZDInstrument::IInstrActivity;

// The interface is a virtual base: a family's activity interface extends it on the same object.
class TInstrActivity : public BaseRuntime::TIntfPersistent, public virtual IInstrActivity {
    TN_CLASS(TInstrActivity, BaseRuntime::TIntfPersistent, IInstrActivity)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    // The instrument is held without a reference.
    explicit TInstrActivity(IEMInstrument* instrument);
    void AfterConstruction() override;

    // IInstrActivity
    bool GetAborted() override { return FAbortState == intZDInstrument::aasComplete; }
    bool GetAborting() override { return FAbortState != intZDInstrument::aasNone; }
    bool GetAbortOnException() override { return FAbortOnException; }
    intZDInstrument::TActivityAbortState GetAbortState() override { return FAbortState; }
    intZDInstrument::TInstrEndActivityMethod GetAfterEnd() override;
    intZDInstrument::TInstrActivityMethod GetBeforeStart() override;
    std::uint32_t GetElapsedTime() override;
    intZDInstrument::TActivityInProgressState GetInProgressState() override { return FInProgressState; }
    bool GetIsActive() override;
    std::string GetName() override;
    bool GetRunAsMainActivity() override { return FRunAsMainActivity; }
    intZDInstrument::TActivityState GetState() override { return FState; }
    // The whole life of the activity; raises again what ended it.
    void Execute() override;
    // EInstrument 9016 on an inactive activity.
    void InitiateAbort() override;
    // EInstrument 9017 on an inactive activity.
    void RequestAbort() override;
    void SetAbortOnException(bool value) override { FAbortOnException = value; }
    void SetAfterEnd(intZDInstrument::TInstrEndActivityMethod value) override;
    void SetBeforeStart(intZDInstrument::TInstrActivityMethod value) override;
    void SetName(const std::string& value) override;
    void SetRunAsMainActivity(bool value) override { FRunAsMainActivity = value; }

    IEMInstrument* GetInstrument() { return FInstrument; }
    std::uint32_t GetTotalTimeout() { return FTotalTimeout; }
    void SetTotalTimeout(std::uint32_t value) { FTotalTimeout = value; }
    void CompleteAbort();
    // Called by the work at safe points: initiates a requested abort and answers whether it did.
    bool LookForAbort();
    Rtl::Intf<BaseRuntime::IStopwatch2> Stopwatch() { return FStopwatch; }

protected:
    virtual void DoAfterEnd(std::exception_ptr e);
    virtual void DoBeforeStart();
    virtual void DoCompleteAbort() {}
    // The work of a derived activity.
    virtual void DoExecute() {}
    virtual void DoInitiateAbort() { StopActivity(); }
    // An abort requested while the activity was starting: its work never began, so by default nothing is undone.
    // An activity that must still stop what the one before it left running does it here.
    virtual void DoAbortBeforeExecute() {}
    virtual void StopActivity() {}

    void SetInProgressState(intZDInstrument::TActivityInProgressState value) { FInProgressState = value; }
    void SetExceptionAbortDone(bool value) { FExceptionAbortDone = value; }

private:
    // The fields are written by the activity's thread and read by others.
    std::atomic<bool> FAbortOnException{true};
    std::atomic<intZDInstrument::TActivityAbortState> FAbortState{intZDInstrument::aasNone};
    std::atomic<bool> FExceptionAbortDone{false};
    IEMInstrument* FInstrument = nullptr;
    std::atomic<bool> FIsActive{false};
    std::atomic<intZDInstrument::TActivityInProgressState> FInProgressState{intZDInstrument::apsNotStarted};
    std::atomic<bool> FRunAsMainActivity{true};
    std::atomic<intZDInstrument::TActivityState> FState{intZDInstrument::amsNotStarted};
    std::atomic<std::uint32_t> FTotalTimeout{0};
    std::mutex FFieldLock; // the name and the two methods
    std::string FName;
    intZDInstrument::TInstrEndActivityMethod FAfterEnd;
    intZDInstrument::TInstrActivityMethod FBeforeStart;
    Rtl::Intf<BaseRuntime::IStopwatch2> FStopwatch;
};

// A thread object its creator owns and frees (its reference counting is switched off after construction).
class TActivityThread : public BaseRuntime::TQblSafeThread {
    TN_CLASS(TActivityThread, BaseRuntime::TQblSafeThread)
public:
    TActivityThread(bool createSuspended, IEMInstrument* instrument, const std::string& name);
    void AfterConstruction() override;

    virtual bool GetAborted();
    virtual void HandleAfterEnd(IInstrActivity*, std::exception_ptr) {}
    virtual void HandleBeforeStart(IInstrActivity*) {}
    // Forwards the request to the current activity when it is active; otherwise no later activity is entered.
    void RequestAbort();
    bool GetAbortRequested() { return FAbortRequested; }
    Rtl::Intf<IInstrActivity> GetActivity();
    void SetActivity(IInstrActivity* activity);
    IEMInstrument* GetInstrument() { return FInstrument.get(); }

protected:
    std::recursive_mutex FLock;
    std::atomic<bool> FAbortRequested{false};
    Rtl::Intf<IInstrActivity> FActivity;
    Rtl::Intf<IEMInstrument> FInstrument;
};

class TSingleActivityThread : public TActivityThread {
    TN_CLASS(TSingleActivityThread, TActivityThread)
public:
    TSingleActivityThread(bool createSuspended, IEMInstrument* instrument, IInstrActivity* activity,
                          const std::string& name);
    // Returns only once the thread runs (or has ended).
    void Resume() override;

protected:
    void DoExecute() override;

private:
    std::atomic<bool> FStarted{false};
};

class TMultiActivityThread : public TActivityThread {
    TN_CLASS(TMultiActivityThread, TActivityThread)
public:
    using TActivityThread::TActivityThread;
    // Under the lock: true unless an abort was requested; the activity then becomes the current one.
    bool EnterActivity(IInstrActivity* activity);
    // Executes the activity when it may be entered; false when it was not, or when it ended with an abort.
    bool ExecuteActivity(IInstrActivity* activity, bool& executed);
    bool LeaveActivity();

protected:
    virtual void CompleteAbortRequest(IInstrActivity*) {}
};

class TRunActivityThread : public TMultiActivityThread, public virtual BaseRuntime::IQblDispatcherAwareThread {
    TN_CLASS(TRunActivityThread, TMultiActivityThread, BaseRuntime::IQblDispatcherAwareThread)
public:
    // Named "Run".
    TRunActivityThread(bool createSuspended, IEMInstrument* instrument);

    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() override;
    void SetDispatcher(BaseRuntime::IQblDispatcherThread* dispatcher) override;
    Rtl::Intf<intZDInstrument::IEMRun> GetRun();
    void SetRun(intZDInstrument::IEMRun* run);

    virtual void CalibrationDateUpdated();
    // The run's work; false (the run ends aborted) in the base.
    virtual bool PerformRun() { return false; }
    void PublishEvent(intZDInstrument::TEMRunEventType type, const intZDInstrument::TEMRunEventData& data);
    void PublishMessage(const std::string&) {}

protected:
    void DoExecute() override;

private:
    std::mutex FRunLock;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    Rtl::Intf<intZDInstrument::IEMRun> FRun;
};

} // namespace DeviceModel::impZDInstrumentActivity
