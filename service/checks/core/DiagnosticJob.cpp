/*
 * Runs the body of a check on its own worker thread while other threads steer it. The first Resume
 * starts the worker, and Execute then takes it through InitCheck, the wait for the start answer
 * and ExecuteCheck. The body speaks to the form through Notify and polls FLastAction for the
 * answers. Suspending and terminating are requests: they set a flag and wake the worker, which
 * parks or throws TCheckAborted at its next CheckPoint. State changes are made under one recursive
 * lock, and a step called in the wrong state raises an alarm and leaves the state as it was.
 */
#include "service/checks/core/DiagnosticJob.h"

#include "platform/core/Kernel.h"
#include "platform/rtl/DateTimeFormat.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <algorithm>
#include <chrono>

namespace CheckCore {

using ServiceDefinitions::TApplicationFrameworkServiceInterface;

std::atomic<int> TCheckClock::Percent{100};

// Scales a pause by Percent: 250 ms at 10 percent gives 25. A positive pause never drops to 0, so
// 5 ms at 10 percent gives 1, and a percentage below 1 counts as 1. The product is formed in long
// long so that it cannot overflow int.
int TCheckClock::Scaled(int ms) {
    if (ms <= 0) return 0;
    return std::max(1, static_cast<int>(static_cast<long long>(ms) * std::max(1, Percent.load()) / 100));
}

namespace {

// The process's status service, made by its class name for one use.
std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> StatusService() {
    std::unique_ptr<Rtl::TObject> made(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
    auto* service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(made.get());
    if (!service) throw ServiceDefinitions::ENoInstanceFound("TInstrumentStatusBOService is no instrument status service");
    // Ownership moves only after the cast has succeeded; until then made still holds the object
    // and frees it when the throw above is taken.
    made.release();
    return std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface>(service);
}

} // namespace

// ---- the worker

TDiagnosticJobThread::TDiagnosticJobThread(TDiagnosticJob* owner) : Core::TThread(true), FOwner(owner) {}

// True for a worker not yet started and also as soon as a suspend is asked for, even if the worker
// is still running towards its next CheckPoint.
bool TDiagnosticJobThread::IsSuspended() const { return Suspended() || FSuspendAsked.load(); }

void TDiagnosticJobThread::Suspend() {
    {
        // The flag is atomic, yet it is set under the lock: otherwise the worker could test its
        // wait condition, miss the notification and sleep on.
        std::lock_guard<std::mutex> g(FLock);
        FSuspendAsked = true;
    }
    FWake.notify_all(); // a sleeping worker parks at once
}

void TDiagnosticJobThread::Resume() {
    // A worker held by the base class has to be released by the base class; one parked in
    // CheckPoint waits on FWake and needs the flag cleared instead.
    if (Suspended()) {
        Core::TThread::Resume();
        return;
    }
    {
        std::lock_guard<std::mutex> g(FLock);
        FSuspendAsked = false;
    }
    FWake.notify_all();
}

void TDiagnosticJobThread::Terminate() {
    {
        // Locked for the same reason as in Suspend, so that a parked or sleeping worker cannot
        // miss the request.
        std::lock_guard<std::mutex> g(FLock);
        Core::TThread::Terminate();
    }
    FWake.notify_all();
}

void TDiagnosticJobThread::CheckPoint() {
    std::unique_lock<std::mutex> lk(FLock);
    // Termination wins over suspension: a worker with both requests pending does not park but goes
    // straight to the throw.
    if (!Terminated() && FSuspendAsked.load()) {
        FParked = true;
        FWake.wait(lk, [&] { return Terminated() || !FSuspendAsked.load(); });
        FParked = false;
    }
    if (Terminated()) throw TCheckAborted();
}

// Either request cuts the pause short, and the rest of it is not made up after a resume. The inner
// block releases FLock before CheckPoint locks it again.
void TDiagnosticJobThread::Sleep(int ms) {
    {
        std::unique_lock<std::mutex> lk(FLock);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TCheckClock::Scaled(ms));
        FWake.wait_until(lk, until, [&] { return Terminated() || FSuspendAsked.load(); });
    }
    CheckPoint();
}

void TDiagnosticJobThread::Execute() {
    try {
        FOwner->Execute();
    } catch (const TCheckAborted&) {
        // terminated: the check body has been left
    } catch (const std::exception& e) {
        // Any other exception ends the body with a trace entry only; the check's state is not
        // changed here.
        FOwner->AddTraceEntry(EC_ERROR, e.what());
    }
    // The body has ended: the worker parks until it is resumed or terminated.
    Suspend();
    // Terminating the parked worker makes CheckPoint throw, which is caught so that the thread
    // ends normally. A resume also ends it, as the body is not run a second time.
    try {
        CheckPoint();
    } catch (const TCheckAborted&) {
    }
}

// ---- the job

const Rtl::TPropertyTable& TDiagnosticJob::PublishedProperties() {
    // Built once, on the first call. IsSuspended and IsTerminated have no setter, since those
    // change only through Suspend, Resume and Terminate.
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TDiagnosticJob>()
                                                 .Property("Name", &TDiagnosticJob::Name, &TDiagnosticJob::SetName)
                                                 .Property("LastAction", &TDiagnosticJob::LastAction,
                                                           &TDiagnosticJob::SetLastAction)
                                                 .Property("HtmlFileName", &TDiagnosticJob::HtmlFileName,
                                                           &TDiagnosticJob::SetHtmlFileName)
                                                 .Property("CheckPassed", &TDiagnosticJob::CheckPassed,
                                                           &TDiagnosticJob::SetCheckPassed)
                                                 .Property("CheckState", &TDiagnosticJob::CheckState,
                                                           &TDiagnosticJob::SetCheckState)
                                                 .ReadOnly("IsSuspended", &TDiagnosticJob::IsSuspended)
                                                 .ReadOnly("IsTerminated", &TDiagnosticJob::IsTerminated)
                                                 .Build();
    return table;
}

TDiagnosticJob::TDiagnosticJob(int checkNumber)
    : FInstructionText(std::make_unique<TInstructionTextHandler>(nullptr, checkNumber)) {
    // The worker gets a pointer to a job still under construction, so it must not run before the
    // first Resume.
    FDiagnosticJobThread = Rtl::New<TDiagnosticJobThread>(this);
}

TDiagnosticJob::~TDiagnosticJob() {
    EndWorker();
    Rtl::FreeAndNil(FDiagnosticJobThread);
}

// Members of a derived class are gone when the base destructor gets here, so a body that uses them
// must have ended earlier.
void TDiagnosticJob::EndWorker() {
    if (!FDiagnosticJobThread) return;
    FDiagnosticJobThread->Terminate();
    // A worker that was never started is not waited for, since it would not reach its end. One
    // parked in CheckPoint is woken by Terminate and can be joined.
    if (!FDiagnosticJobThread->Suspended()) FDiagnosticJobThread->WaitFor();
}

// Returns a copy made under the lock, because the worker reads the name for its traces while
// another thread may set it.
std::string TDiagnosticJob::Name() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FName;
}

void TDiagnosticJob::SetName(const std::string& value) {
    std::lock_guard<std::mutex> g(FTextLock);
    FName = value;
}

std::string TDiagnosticJob::HtmlFileName() const {
    std::lock_guard<std::mutex> g(FTextLock);
    return FHtmlFileName;
}

void TDiagnosticJob::SetHtmlFileName(const std::string& value) {
    std::lock_guard<std::mutex> g(FTextLock);
    FHtmlFileName = value;
}

// Without a framework service the entry is dropped silently.
void TDiagnosticJob::Trace(const std::string& text, int level) {
    if (TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance())
        service->AddApplicationTraceEntry(Rtl::Now(), text, INFO_TRACE_ID, level);
}

void TDiagnosticJob::AddTraceEntry(int level, const std::string& messageText) {
    Trace(Name() + ": " + messageText, level);
}

// Only reports, and does nothing without a framework service, so the callers return by themselves
// to leave the state alone.
void TDiagnosticJob::RaiseStateError(int number, const std::string& text) {
    if (TApplicationFrameworkServiceInterface* service = TApplicationFrameworkServiceInterface::GetInstance())
        service->RaiseError(number, ServiceDefinitions::TAlarmAction{ServiceDefinitions::actShowAdditionalText},
                            std::string(ClassName()), {}, text);
}

void TDiagnosticJob::Execute() {
    Trace(Name() + " started", INFO_TRACE_LEVEL);
    // Must come before ExecuteCheck, which accepts only idsInit.
    InitCheck();
    WaitForStart();
    ExecuteCheck();
}

void TDiagnosticJob::InitCheck() {
    // Held over both the test and the change, so that two threads cannot both find the state they
    // need.
    std::lock_guard<std::recursive_mutex> g(FStateLock);
    if (CheckState() != idsNotStarted) {
        RaiseStateError(kAlarmNotInNotStarted, "640000002 State Error in Check " + Name() +
                                                   ". Not in state \"NotStarted\" to Init the Check.");
        return;
    }
    SetCheckState(idsInit);
}

void TDiagnosticJob::ExecuteCheck() {
    std::lock_guard<std::recursive_mutex> g(FStateLock);
    if (CheckState() != idsInit) {
        RaiseStateError(kAlarmNotInInit,
                        "640000003 State Error in Check " + Name() + ". Not in state \"Init\" to Execute the Check.");
        return;
    }
    SetCheckState(idsRunning);
}

void TDiagnosticJob::CheckDone(bool status) {
    std::lock_guard<std::recursive_mutex> g(FStateLock);
    const TCheckState state = CheckState();
    // A result that comes after the reset is dropped without a notification or an alarm.
    if (state == idsCompleted) return;
    // Stored and announced before the state is tested, so a result given in idsInit still reaches
    // the form and the alarm follows. In idsFinished a second result replaces the first.
    SetCheckPassed(status);
    Notify(NOTIFY_CHECK_DONE, Rtl::Variant(status));
    Trace(Name() + (status ? " passed" : " failed"), INFO_TRACE_LEVEL);
    // A check that found the instrument halted has set idsAborted; its failure is accepted as its result.
    if (state == idsRunning || state == idsFinished || state == idsAborted) {
        SetCheckState(idsFinished);
        return;
    }
    RaiseStateError(kAlarmNotInRunning,
                    "640000004 State Error in Check " + Name() + ". Not in state \"Running\" to Reset the Check.");
}

// Works from any state and sends no CheckDone notification. It does not stop the worker; that
// takes Terminate.
void TDiagnosticJob::AbortCheck() {
    std::lock_guard<std::recursive_mutex> g(FStateLock);
    SetCheckPassed(false);
    Trace(Name() + " aborted", INFO_TRACE_LEVEL);
    SetCheckState(idsFinished);
}

void TDiagnosticJob::ResetCheck() {
    std::lock_guard<std::recursive_mutex> g(FStateLock);
    // A second reset raises the alarm too, as the first has already moved the state to
    // idsCompleted.
    if (CheckState() != idsFinished) {
        RaiseStateError(kAlarmNotInFinished,
                        "640000005 State Error in Check " + Name() + ". Not in state \"Finished\" to Close the Check.");
        return;
    }
    SetCheckState(idsCompleted);
}

// Enables the matching input on the form, then polls for an answer from first to last. A code
// outside that range is left in place and ignored: LBT_OK (1) does not end a wait for 2 to 3. An
// answer already pending within the range is taken at once.
int TDiagnosticJob::WaitFor(const char* notification, int first, int last) {
    Notify(notification, Rtl::Variant(true));
    for (;;) {
        // The way out when no answer comes: this throws TCheckAborted once the check is
        // terminated, and parks while it is suspended.
        CheckPoint();
        int code = FLastAction.load();
        if (code >= first && code <= last) {
            // A newer answer written meanwhile stays pending for the next wait.
            FLastAction.compare_exchange_strong(code, LBT_UNDEFINED);
            return code;
        }
        Sleep(kWaitPollMs);
    }
}

void TDiagnosticJob::WaitForStart() { WaitFor(NOTIFY_ENABLE_START, LBT_START, LBT_START); }
void TDiagnosticJob::WaitForNextStep() { WaitFor(NOTIFY_ENABLE_NEXT_STEP, LBT_OK, LBT_OK); }
// Relies on LBT_YES and LBT_NO being neighbours (2 and 3).
int TDiagnosticJob::WaitForYesNoDecision() { return WaitFor(NOTIFY_ENABLE_YES_NO, LBT_YES, LBT_NO); }
// Selection n has the code n + 4, so the range runs from 5 to 16.
int TDiagnosticJob::WaitForSelection() { return WaitFor(NOTIFY_ENABLE_SELECTION, LBT_SEL_1, LBT_SEL_12); }

// The text is sent and traced before the test for termination, so the last instruction still gets
// out. A suspend request alone does not park the worker here.
void TDiagnosticJob::NotifyUser(const std::string& userMessage) {
    Notify(NOTIFY_USER_INFO, Rtl::Variant(userMessage));
    Trace(Name() + " Instruction: " + userMessage, INFO_TRACE_LEVEL);
    // A terminated check stops at its next instruction.
    if (Terminated()) CheckPoint();
}

void TDiagnosticJob::NotifyId(int id, bool isBaseInstruction) {
    NotifyUser(FInstructionText->GetInstruction(id, isBaseInstruction));
}

void TDiagnosticJob::Suspend() {
    try {
        if (FDiagnosticJobThread && !FDiagnosticJobThread->IsSuspended()) FDiagnosticJobThread->Suspend();
        // Gives the worker a moment to park but does not wait for it; a body busy between two
        // checkpoints may still be running on return.
        Core::Sleep(static_cast<std::uint32_t>(TCheckClock::Scaled(10)));
    } catch (const std::exception&) {
        RaiseStateError(kAlarmUnhandledError, "640000001 Unhandled Error in Check " + Name() + ".");
    }
}

void TDiagnosticJob::Resume() {
    if (FDiagnosticJobThread && FDiagnosticJobThread->IsSuspended()) FDiagnosticJobThread->Resume();
    Core::Sleep(static_cast<std::uint32_t>(TCheckClock::Scaled(10)));
}

// Does not join the worker; EndWorker does that.
void TDiagnosticJob::Terminate() {
    if (FDiagnosticJobThread) FDiagnosticJobThread->Terminate();
    Core::Sleep(static_cast<std::uint32_t>(TCheckClock::Scaled(10)));
}

// Asks a newly made service on each call, and throws ENoInstanceFound when that is not a status
// service.
bool TDiagnosticJob::IsSystemHalted() {
    return StatusService()->GetInstrumentState() == ServiceDefinitions::istFailure;
}

void TDiagnosticJob::PauseStatusMapper() { StatusService()->Pause(); }
void TDiagnosticJob::ResumeStatusMapper() { StatusService()->Resume(); }

} // namespace CheckCore
