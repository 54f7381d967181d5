// Controller activities: execution and the abort protocol, the message loop, the composite, the connect and
// idle activities, and the thread that runs one activity.

#include "instrument/xrl/impXRL.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Forms.h"

namespace DeviceModel::impXRL {

using namespace intXRL;

namespace {
// Without an application object the answer is false, so the activity loops also run in a process
// that has none.
bool ApplicationTerminated() {
    Rtl::TApplication* app = Rtl::Application();
    return app && app->Terminated();
}
} // namespace

// ---- TControllerActivity

TControllerActivity::TControllerActivity(IController* aController)
    : FController(aController), FStopWatch(BaseRuntime::QblStopwatch::CreateStopwatch2(false, false)) {}

TControllerActivity::~TControllerActivity() = default;

// Each getter returns a copy made under FLock. Callers test and invoke that copy after the lock is
// released, so a handler runs without FLock held and may use the activity's other accessors.
#define TN_ACTIVITY_FIELD(Type, Name)                                                                       \
    Type TControllerActivity::Get##Name() {                                                                 \
        std::lock_guard lock(FLock);                                                                        \
        return F##Name;                                                                                     \
    }                                                                                                       \
    void TControllerActivity::Set##Name(const Type& value) {                                                \
        std::lock_guard lock(FLock);                                                                        \
        F##Name = value;                                                                                    \
    }
TN_ACTIVITY_FIELD(TEndActivityMethod, AfterEnd)
TN_ACTIVITY_FIELD(TActivityMethod, BeforeStart)
TN_ACTIVITY_FIELD(TActivityExceptionMethod, OnException)
#undef TN_ACTIVITY_FIELD

std::string TControllerActivity::GetName() {
    std::lock_guard lock(FLock);
    if (FName.empty()) {
        // The default name is the class name without its first character, so TConnectActivity
        // gives "ConnectActivity". A one-character class name is kept whole. The result is stored,
        // so it is derived once.
        const std::string className(ClassName());
        FName = className.size() > 1 ? className.substr(1) : className;
    }
    return FName;
}

void TControllerActivity::SetName(const std::string& value) {
    // This call takes FLock itself and so has to come before the lock below. Writing an empty
    // string clears the name, and the next GetName derives it from the class again.
    GetName();
    std::lock_guard lock(FLock);
    if (FName != value) FName = value;
}

Rtl::Intf<IController> TControllerActivity::GetController() {
    std::lock_guard lock(FLock);
    return FController;
}

void TControllerActivity::SetController(IController* value) {
    std::lock_guard lock(FLock);
    FController = value;
}

Rtl::Intf<IControllerActivity> TControllerActivity::GetParentActivity() {
    std::lock_guard lock(FLock);
    return FParentActivity;
}

// Tests the stored exception, which the message loops fill for errors they hold back until the
// loop has ended. Execute keeps an error thrown by DoExecute in a local variable and does not
// store it here.
bool TControllerActivity::GetExceptionRaised() { return static_cast<bool>(GetLastException()); }

std::exception_ptr TControllerActivity::GetLastException() {
    std::lock_guard lock(FLock);
    return FLastException;
}

void TControllerActivity::SetLastException(std::exception_ptr e) {
    std::lock_guard lock(FLock);
    FLastException = std::move(e);
}

// Counts from the restart that Execute does just before DoExecute, so time spent in the
// BeforeStart handler is left out. It has a lock of its own, apart from FLock.
double TControllerActivity::GetElapsedTime() {
    std::lock_guard lock(FStopWatchLock);
    return FStopWatch ? FStopWatch->GetElapsed() : 0.0;
}

// The reference is to the pending error of Execute, which rethrows whatever that variable holds
// once this call has returned.
void TControllerActivity::DoAfterEnd(std::exception_ptr& aException) {
    if (auto handler = GetAfterEnd()) handler(this, aException);
}

void TControllerActivity::DoBeforeStart() {
    if (auto handler = GetBeforeStart()) handler(this);
}

// aSecondary is true when an earlier error of the same run has already been recorded, for example
// when completing the abort fails after DoExecute failed. DoGotException runs ahead of the
// handler.
void TControllerActivity::GotException(std::exception_ptr aException, bool aSecondary) {
    DoGotException(aException, aSecondary);
    if (auto handler = GetOnException()) handler(this, aException, aSecondary);
}

void TControllerActivity::Execute(IControllerActivity* aParentActivity, BaseRuntime::TQblThread* aOwnerThread) {
    // WaitForAbortedActivity waits on the owner thread and compares thread ids with it, so the
    // owner has to be the thread that really runs the activity. A null owner is allowed and is
    // what a composite passes for its sub-activities.
    if (aOwnerThread && Core::GetCurrentThreadId() != aOwnerThread->ThreadID())
        throw BaseRuntime::EInvalidArgument("When passing an owner thread to the activity's execute method, the "
                                            "current thread must be the owner thread itself!");
    // Clears the owner thread and the parent on every way out, including the exceptions thrown
    // below. It is set up before either is assigned, so no exit can leave them behind.
    struct TScope {
        TControllerActivity* Self;
        ~TScope() {
            Self->FOwnerThread.store(nullptr);
            std::lock_guard lock(Self->FLock);
            Self->FParentActivity = nullptr;
        }
    } scope{this};
    FOwnerThread.store(aOwnerThread);
    {
        std::lock_guard lock(FLock);
        FParentActivity = aParentActivity;
    }
    std::exception_ptr pending;
    // Forgets the error of an earlier run; otherwise the message loops would take it for one of
    // this run and rethrow it at their end.
    SetLastException(nullptr);
    FFailed.store(false);

    Rtl::Intf<IController> controller = GetController();
    try {
        if (!controller) throw EController("The activity has no controller.");
        // The controller registers the activity before it becomes active. If this fails, the
        // activity does not run and no matching end notification is sent, because the code that
        // sends it is not reached.
        controller->ActivityStateChange(this, true);
    } catch (...) {
        throw EController("Failed to add activity to the Controller Activity queue!!!\r\n" +
                          Rtl::DescribeCurrentException().Message);
    }

    std::exception_ptr outer;
    try {
        FIsActive.store(true);
        DoBeforeStart();
        // An abort can be requested as soon as the owner thread is set, before the work starts. In
        // that case DoExecute is skipped and the state goes straight to complete, as there is
        // nothing to wind down.
        if (FAbortState.load() != aasNone) {
            FAbortState.store(aasComplete);
        } else {
            try {
                {
                    std::lock_guard lock(FStopWatchLock);
                    FStopWatch->Restart();
                }
                DoExecute();
                // A forced abort jumps to complete. CompleteAbort below acts on the initiated
                // state, so its steps are skipped. An abort already initiated in the normal way
                // keeps its state here and is completed below.
                if (FForceAbort.load()) {
                    FAbortState.store(aasComplete);
                } else {
                    TActivityAbortState requested = aasRequested;
                    FAbortState.compare_exchange_strong(requested, aasNone); // a request nobody looked at
                }
            } catch (...) {
                pending = std::current_exception();
                GotException(pending, false);
                FFailed.store(true);
            }
        }
        // An error can start the abort by itself: the state goes from aasNone to aasInitiated
        // here, and the next block takes it through aasCompleting to aasComplete. If the abort was
        // already initiated, InitiateAbort changes nothing and the completion still runs.
        if (pending && FAbortOnException.load() && !FDisableAbortOnException && !FForceAbort.load()) {
            FAbortedWithError.store(true);
            try {
                InitiateAbort();
            } catch (...) {
                GotException(std::current_exception(), true);
            }
        }
        if (FAbortState.load() == aasInitiated) {
            try {
                CompleteAbort();
            } catch (...) {
                // A failure while completing the abort becomes the error of the run if there was
                // none yet. Otherwise it is reported as secondary and the first error stays the
                // one to be rethrown.
                if (pending) {
                    GotException(std::current_exception(), true);
                } else {
                    pending = std::current_exception();
                    GotException(pending, false);
                }
            }
        }
        DoAfterEnd(pending);
    } catch (...) {
        outer = std::current_exception();
    }
    FIsActive.store(false);
    // The end is reported after failures too, since errors of the handlers above were caught in
    // outer. Without this the controller would keep the finished activity in its list.
    try {
        controller->ActivityStateChange(this, false);
    } catch (...) {
        if (!outer) outer = std::current_exception();
    }
    // An error from the surrounding steps, such as BeforeStart, AfterEnd or the end notification,
    // takes precedence over the error of the work itself.
    if (outer) std::rethrow_exception(outer);
    if (pending) std::rethrow_exception(pending);
}

void TControllerActivity::RequestAbort() {
    // The owner thread is set a little before FIsActive, and testing both accepts a request made
    // during the start.
    if (!FIsActive.load() && !FOwnerThread.load()) throw EActivity("Can't request abort on inactive activity!");
    TActivityAbortState none = aasNone;
    // This just records the wish; the running code has to notice it through LookForAbort. The
    // exchange succeeds from aasNone alone, so a repeated request cannot throw back an abort that
    // is under way.
    FAbortState.compare_exchange_strong(none, aasRequested);
}

// Returns true for the call that turns the request into an initiated abort and false on later
// calls, so a loop has to remember the result, as the message loop does with FDone.
bool TControllerActivity::LookForAbort() {
    if (FAbortState.load() != aasRequested) return false;
    InitiateAbort();
    return true;
}

void TControllerActivity::InitiateAbort() {
    if (!FIsActive.load()) throw EActivity("Can't initiate abort on an inactive activity!");
    TActivityAbortState state = FAbortState.load();
    while (state < aasInitiated) {
        // A failed exchange reloads state, and the loop ends once another thread has moved it on.
        // If two threads both read aasRequested, one of them swaps and runs DoInitiateAbort, while
        // the other then reads aasInitiated and leaves.
        if (FAbortState.compare_exchange_weak(state, aasInitiated)) {
            DoInitiateAbort();
            return;
        }
    }
}

void TControllerActivity::CompleteAbort() {
    TActivityAbortState initiated = aasInitiated;
    // The exchange lets one caller through to DoCompleteAbort; a call in any other state returns
    // without effect.
    if (!FAbortState.compare_exchange_strong(initiated, aasCompleting)) return;
    DoCompleteAbort();
    FAbortState.store(aasComplete);
}

// Waits in stages: first for a normal end, then after forcing the abort, then after terminating
// the thread. With 1000 and 500 ms this takes up to 1000 + 500 + 500 = 2000 ms. False means the
// normal end did not come in time, even if a later stage ended the thread. Without an owner thread
// it returns at once.
bool TControllerActivity::WaitForAbortedActivity(std::uint32_t aWaitMs, std::uint32_t aForceMs) {
    BaseRuntime::TQblThread* owner = FOwnerThread.load();
    if (GetAborted() || !owner) return GetAborted();
    if (Core::GetCurrentThreadId() == owner->ThreadID())
        throw EActivity("Internal error: attempted to call WaitForAbortedActivity from within the activity's thread!");
    std::uint32_t exitCode = 0;
    if (owner->WaitFor(aWaitMs, exitCode)) return true;
    ForceAbortNow();
    if (!owner->WaitFor(aForceMs, exitCode)) {
        owner->Terminate();
        owner->WaitFor(aForceMs, exitCode);
    }
    return false;
}

// The common loop condition. An activity without an owner thread, such as a sub-activity, is
// stopped by the first test alone.
bool TControllerActivity::LoopMayGoOn() {
    if (ApplicationTerminated() || FForceAbort.load()) return false;
    BaseRuntime::TQblThread* owner = FOwnerThread.load();
    return !owner || !owner->Terminated();
}

// ---- TMessageLoopActivity

void TMessageLoopActivity::Constructed() {
    TControllerActivity::Constructed();
    FRequestSync = Rtl::New<BaseRuntime::TRTL_MREWSync>();
}

TMessageLoopActivity::~TMessageLoopActivity() {
    if (FRequestSync) FRequestSync->Free();
}

void TMessageLoopActivity::DoTimeout() {
    throw EActivityTimeout("The instrument timed out while performing the activity!\r\nPlease verify the instrument "
                           "is properly connected.");
}

void TMessageLoopActivity::DoTotalTimeout() {
    throw EActivityTimeout("The instrument timed out while performing activity (total time exceeded the max "
                           "value)!\r\nPlease verify the instrument is properly connected.");
}

void TMessageLoopActivity::DoExecute() {
    FDone.store(false);
    // Runs outside the loop's error handling, so a failed startup goes directly to Execute. FDone
    // is reset beforehand, so startup code that sets it makes the loop end without a pass.
    SendStartupCmds();
    while (!FDone.load() && LoopMayGoOn()) {
        try {
            // LookForAbort has to be the first operand: it initiates the abort even when
            // FProcessUntilDone keeps the loop going for the remaining messages. With the operands
            // swapped, the request would go unanswered in that mode.
            if (LookForAbort() && !FProcessUntilDone.load()) {
                FDone.store(true);
            } else {
                DoBeforeProcessMessages();
                bool timedOut = false;
                GetController()->ProcessMessages(true, timedOut, {});
                // DoTimeout as defined above throws, and the timeout clause below ends the loop.
                // DoAfterProcessMessages is reached with a true flag just when DoTimeout returns
                // normally.
                if (timedOut) DoTimeout();
                DoAfterProcessMessages(timedOut);
                if (FDone.load()) {
                    // The loop ends here and will not come back to LookForAbort, so a request that
                    // arrived while the last messages were handled is passed on now.
                    if (GetAbortState() == aasRequested) StopActivity();
                } else if (const std::uint32_t total = GetTotalTimeout(); total != 0 && GetElapsedTime() > total) {
                    DoTotalTimeout();
                }
            }
        } catch (const EActivityTimeout&) {
            FDone.store(true);
            // A timeout ends the loop even with FProcessUntilDone. The stored error is rethrown
            // after the loop.
            SetLastException(std::current_exception());
            GotException(std::current_exception(), false);
        } catch (...) {
            // A second error ends the loop and is reported as secondary, while the first stays
            // stored. A first error is stored and the loop goes on if FProcessUntilDone is set;
            // otherwise it leaves the loop at once.
            if (GetExceptionRaised()) {
                FDone.store(true);
                GotException(std::current_exception(), true);
            } else if (FProcessUntilDone.load()) {
                SetLastException(std::current_exception());
                GotException(std::current_exception(), false);
            } else {
                throw;
            }
        }
    }
    if (auto e = GetLastException()) std::rethrow_exception(e);
    if (BaseRuntime::TQblThread* owner = GetOwnerThread(); owner && owner->Terminated())
        throw EActivity("The activity thread was prematurely terminated!");
    // Reached after a normal end and after an initiated abort. A stored error, a terminated thread
    // or a forced abort skips the cleanup commands.
    if (!GetForceAbort()) SendCleanupCmds();
}

// ---- TMultiActivity

TMultiActivity::TMultiActivity(IController* aController)
    : TControllerActivity(aController), FActivities(Rtl::New<Rtl::TInterfaceList>()) {
    FActivities->_AddRef();
}

TMultiActivity::~TMultiActivity() { FActivities->_Release(); }

Rtl::Intf<IControllerActivity> TMultiActivity::GetActivities(std::int32_t aIndex) {
    return Rtl::Supports<IControllerActivity>(FActivities->Get(aIndex));
}

std::int32_t TMultiActivity::GetActivityCount() { return FActivities->Count(); }

Rtl::Intf<IControllerActivity> TMultiActivity::GetCurrentActivity() {
    std::lock_guard lock(FCurrentLock);
    return FCurrentActivity;
}

std::int32_t TMultiActivity::AddActivity(IControllerActivity* aActivity) { return FActivities->Add(aActivity); }

void TMultiActivity::DoExecute() {
    // Hands the composite's handler to the sub-activities that have none; those with their own
    // keep it. Nothing is run here: that is done through ExecuteSubActivity.
    const TActivityExceptionMethod handler = GetOnException();
    for (int i = 0; i < FActivities->Count(); ++i) {
        auto sub = GetActivities(i);
        if (sub && !sub->GetOnException()) sub->SetOnException(handler);
    }
}

void TMultiActivity::ExecuteSubActivity(std::int32_t aIndex) { ExecuteSubActivity(GetActivities(aIndex).get()); }

void TMultiActivity::ExecuteSubActivity(IControllerActivity* aActivity) {
    if (!aActivity || LookForAbort() || GetForceAbort()) return;
    {
        std::lock_guard lock(FCurrentLock);
        // Set before the sub-activity starts, so that an abort from another thread can reach it.
        // It stays set after the run, which is why RequestAbort and ForceAbortNow test
        // GetIsActive.
        FCurrentActivity = aActivity;
    }
    aActivity->Execute(this, nullptr);
    // Picks up a request that came in while the sub-activity ran. Left as a mere request at the
    // end of DoExecute, it would be dropped by Execute and the abort would not be completed.
    LookForAbort();
}

void TMultiActivity::RequestAbort() {
    // The composite is marked first, so the request is already visible to it when the sub-activity
    // ends. It also throws for an inactive composite before the sub-activity is touched.
    TControllerActivity::RequestAbort();
    auto current = GetCurrentActivity();
    if (current && current->GetIsActive()) current->RequestAbort();
}

void TMultiActivity::ForceAbortNow() {
    TControllerActivity::ForceAbortNow();
    auto current = GetCurrentActivity();
    if (current && current->GetIsActive()) current->ForceAbortNow();
}

// ---- TConnectActivity

TConnectActivity::TConnectActivity(IController* aController, IHostEnv* aHostEnv)
    : TControllerActivity(aController), FHostEnv(aHostEnv) {}

void TConnectActivity::DoExecute() {
    if (!FOnExecuteConnect) return;
    try {
        FOnExecuteConnect(FHostEnv.get());
    } catch (...) {
        // With FIgnoreErrors the failure is dropped and the activity ends like a successful one.
        if (!FIgnoreErrors) throw;
    }
}

// ---- TProcessMsgActivity

bool TProcessMsgActivity::LookForDone() {
    const TControllerState state = GetController()->GetState();
    return state == csDisconnected || state == csDisconnecting;
}

void TProcessMsgActivity::DoExecute() {
    FDone.store(false);
    bool seenConnecting = false;
    auto controller = GetController();
    while (!FDone.load() && LoopMayGoOn()) {
        try {
            // The activity may start while the controller is still disconnected, where LookForDone
            // would end it on the first pass. Until a connect has been seen, neither LookForDone
            // nor LookForAbort is asked, so the wait ends by force, by thread termination or with
            // the application.
            if (!seenConnecting) {
                const TControllerState state = controller->GetState();
                seenConnecting = state == csConnecting || state == csOnline || state == csConnected || state == csActive;
            }
            if (seenConnecting) {
                if (LookForAbort() || LookForDone()) {
                    FDone.store(true);
                } else {
                    // Takes at most one packet per pass without waiting, then sleeps. An interval
                    // of 10 ms therefore limits the loop to about 100 packets a second.
                    controller->ProcessMessage(false, {});
                    if (FDone.load() && GetAbortState() == aasRequested) StopActivity();
                }
            }
            const std::int32_t interval = FPeekMsgInterval.load();
            // The cast below would turn -1 into 4294967295, which Sleep takes as an endless wait.
            if (interval < 0) throw Rtl::ERangeError("Range check error");
            if (!FDone.load()) Core::Sleep(static_cast<std::uint32_t>(interval));
        } catch (...) {
            if (!GetExceptionRaised()) throw;
            FDone.store(true);
            GotException(std::current_exception(), true);
        }
    }
    if (auto e = GetLastException()) std::rethrow_exception(e);
    if (BaseRuntime::TQblThread* owner = GetOwnerThread(); owner && owner->Terminated())
        throw EActivity("The activity thread was prematurely terminated!");
}

// ---- TGenericActivityThread

namespace {
std::string ActivityThreadName(IControllerActivity* aActivity) {
    // The check sits in this function because the name is needed for the base class, before the
    // constructor body could test the pointer.
    if (!aActivity) throw BaseRuntime::ENullArgument("Passed unassigned activity reference to TGenericActivityThread!");
    return aActivity->GetName();
}
} // namespace

TGenericActivityThread::TGenericActivityThread(IControllerActivity* aActivity)
    : BaseRuntime::TQblSafeThread(true, ActivityThreadName(aActivity)), FActivity(aActivity) {}

void TGenericActivityThread::AfterConstruction() {
    BaseRuntime::TQblSafeThread::AfterConstruction();
    // The thread is owned through a plain pointer and ended by Free in TerminateWaitFreeAndNil, so
    // reference counts must not decide its lifetime.
    SetEnableRefCount(false);
}

void TGenericActivityThread::DoExecute() {
    BaseRuntime::TQblSafeThread::DoExecute();
    // Comes before the work, as the starter sits in WaitForExecuting and would otherwise be held
    // up for the whole run.
    NotifyExecuting();
    // The local variable drops the reference when the run ends, not when the thread object is
    // freed. The activity holds the controller, which in turn holds this thread, so keeping the
    // reference would keep all three alive.
    Rtl::Intf<IControllerActivity> activity = std::move(FActivity);
    if (activity) activity->Execute(this);
}

// A thread asked to wait for itself (its activity released the last reference of its owner) cannot: it is
// left to free itself when its work returns.
void TGenericActivityThread::TerminateWaitFreeAndNil(TGenericActivityThread*& aThread) {
    if (!aThread) return;
    TGenericActivityThread* thread = aThread;
    aThread = nullptr;
    if (thread->InOwnThread()) {
        thread->SetFreeOnTerminate(true);
        return;
    }
    // Terminate sets the flag that LoopMayGoOn polls, and the wait has no time limit, so it lasts
    // until the activity reaches its next check. Free has to follow the wait because the running
    // thread still uses the object.
    if (!thread->Terminated()) thread->Terminate();
    thread->WaitFor();
    thread->Free();
}

} // namespace DeviceModel::impXRL
