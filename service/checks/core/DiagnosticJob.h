#pragma once
// Unit DiagnosticJob: every diagnostic check is a job that runs on a worker thread of its own through a fixed
// life cycle (init, wait for the user's start, execute, done, reset) while its form on the main thread observes
// it. The job talks to the form only through (name, value) notifications of its subject and learns the user's
// answers from LastAction, one atomic integer the form writes and the worker polls.
//
// The worker cannot be stopped from outside at an arbitrary point, so Suspend, Resume and Terminate are
// cooperative: the worker parks at its next check point (a wait, an instruction, a command or a sleep of the
// check) while it is asked to suspend, and a terminated worker leaves the check point with TCheckAborted, which
// unwinds the check body up to the worker's loop. The job's destructor terminates the worker and joins it
// before anything of the job goes, so no worker is left parked on a freed job.

#include "service/checks/core/CheckDefinitions.h"
#include "service/checks/core/InstructionTextHandler.h"

#include "platform/core/Thread.h"
#include "platform/rtl/Exceptions.h"
#include "service/framework/mediators/Subject.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace CheckCore {

// Raised at a check point of a terminated worker; the worker's loop catches it.
class TCheckAborted : public Rtl::Exception {
public:
    TCheckAborted() : Rtl::Exception("Check terminated") {}
    const char* ClassName() const override { return "TCheckAborted"; }
};

// The clock of the checks' waits and polls: 100 runs in real time, 1 a hundred times faster (tests).
struct TCheckClock {
    static std::atomic<int> Percent;
    static int Scaled(int ms);
};

// Alarm numbers of the job.
inline constexpr int kAlarmUnhandledError = 640000001;
inline constexpr int kAlarmNotInNotStarted = 640000002;
inline constexpr int kAlarmNotInInit = 640000003;
inline constexpr int kAlarmNotInRunning = 640000004;
inline constexpr int kAlarmNotInFinished = 640000005;

// The poll interval of the waits, in milliseconds on the check clock.
inline constexpr int kWaitPollMs = 100;

class TDiagnosticJob;

class TDiagnosticJobThread : public Core::TThread {
    TN_CLASS(TDiagnosticJobThread, Core::TThread)
public:
    explicit TDiagnosticJobThread(TDiagnosticJob* owner);

    // Parked, asked to park, or not started yet.
    bool IsSuspended() const;
    void Suspend();
    void Resume();
    void Terminate() override;
    // On the worker: parks while a suspension is asked for; raises TCheckAborted once terminated.
    void CheckPoint();
    // On the worker: sleeps ms on the check clock, leaving early at a suspension or termination (then as
    // CheckPoint does).
    void Sleep(int ms);
    // True while the worker waits at a check point for Resume.
    bool Parked() const { return FParked.load(); }

protected:
    void Execute() override;

private:
    TDiagnosticJob* FOwner; // not owned
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::atomic<bool> FSuspendAsked{false};
    std::atomic<bool> FParked{false};
};

class TDiagnosticJob : public MediatorKit::TSubject {
    TN_CLASS(TDiagnosticJob, MediatorKit::TSubject)
public:
    static const Rtl::TPropertyTable& PublishedProperties();

    // The worker is created suspended; the instruction texts of the check are loaded (a missing or malformed
    // DiagnosticChecks.xml raises, and no job is made).
    explicit TDiagnosticJob(int checkNumber);
    // Terminates the worker, joins it, then frees the instruction texts.
    ~TDiagnosticJob() override;
    // Terminates the worker and waits until it has left the check body. The owner calls it before it frees a
    // job of a derived class, whose own members the worker may still use; later calls do nothing.
    void EndWorker();

    // The worker's body: trace "<Name> started", InitCheck, WaitForStart, ExecuteCheck.
    void Execute();

    // State transitions (a call in a state not allowed raises the row's error alarm and changes nothing).
    virtual void InitCheck();
    virtual void ExecuteCheck();
    virtual void ResetCheck();
    // Reports the result: in any state but idsCompleted stores it, notifies "CheckDone" and traces it; then from
    // idsRunning, idsFinished or idsAborted goes to idsFinished, from any other state raises 640000004.
    void CheckDone(bool status);
    // To idsFinished from any state, failed, without a notification.
    void AbortCheck();

    // The waits block the worker until the form answers with an accepted code.
    void WaitForStart();
    void WaitForNextStep();
    int WaitForYesNoDecision();
    int WaitForSelection();

    void NotifyUser(const std::string& userMessage);
    void NotifyId(int id, bool isBaseInstruction);
    void AddTraceEntry(int level, const std::string& messageText);
    // The start answer is given now, so that WaitForStart returns at once.
    void AutoExecute() { SetLastAction(LBT_START); }

    void Suspend();
    void Resume();
    void Terminate();
    bool Suspended() const { return FDiagnosticJobThread->IsSuspended(); }
    bool Terminated() const { return FDiagnosticJobThread->Terminated(); }
    // The worker's check points and sleeps (checks call them between their commands).
    void CheckPoint() { CheckPointWorker().CheckPoint(); }
    void Sleep(int ms) { CheckPointWorker().Sleep(ms); }
    // A job run as a part of another job, on that job's worker (its own is never started), takes the outer
    // worker's check points and sleeps, so that cancelling the outer job also ends the part that is running.
    void RunOnWorkerOf(TDiagnosticJob* outer) { FOuterJob = outer; }

    // The instrument status service, found by its class name each time.
    bool IsSystemHalted();
    void PauseStatusMapper();
    void ResumeStatusMapper();

    std::string Name() const;
    void SetName(const std::string& value);
    int LastAction() const { return FLastAction.load(); }
    void SetLastAction(int value) { FLastAction.store(value); }
    std::string HtmlFileName() const;
    void SetHtmlFileName(const std::string& value);
    bool CheckPassed() const { return FCheckPassed.load(); }
    void SetCheckPassed(bool value) { FCheckPassed.store(value); }
    TCheckState CheckState() const { return FCheckState.load(); }
    void SetCheckState(TCheckState value) { FCheckState.store(value); }
    bool IsSuspended() const { return Suspended(); }
    bool IsTerminated() const { return Terminated(); }

    TDiagnosticJobThread& Worker() { return *FDiagnosticJobThread; }
    TInstructionTextHandler& InstructionText() { return *FInstructionText; }

private:
    int WaitFor(const char* notification, int first, int last);
    void Trace(const std::string& text, int level);
    void RaiseStateError(int number, const std::string& text);

    TDiagnosticJobThread& CheckPointWorker() { return FOuterJob ? FOuterJob->CheckPointWorker() : *FDiagnosticJobThread; }

    TDiagnosticJobThread* FDiagnosticJobThread = nullptr;
    TDiagnosticJob* FOuterJob = nullptr; // not owned
    mutable std::mutex FTextLock;
    std::string FName;
    std::atomic<int> FLastAction{LBT_UNDEFINED};
    std::string FHtmlFileName;
    std::atomic<bool> FCheckPassed{false};
    std::atomic<TCheckState> FCheckState{idsNotStarted};
    std::recursive_mutex FStateLock; // transitions come from the worker and the form
    std::unique_ptr<TInstructionTextHandler> FInstructionText;
};

} // namespace CheckCore
