/*
 * Runs jobs, which are sets of tasks, on worker threads and reports their end. ScheduleJob lists
 * the job and sorts its tasks into queues by task name; one service thread starts workers as far
 * as the limit of each task class allows. A worker's events come back through HandleTaskEvents,
 * which updates the job, frees the slot, queues the chained task and wakes the service threads.
 * The second service thread takes finished jobs off the list and calls their events. Queues, job
 * list and running counts are shared under one lock, and task classes must be registered before
 * their jobs are scheduled.
 */
#include "foundation/framework/jobs/impJobScheduler.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;
using impJobScheduler::SchedulerLock;

namespace impJobScheduler {
// Recursive because locked methods call each other: QueueJob holds the lock while it calls itself
// and QueueTask. As a local static it is created on first use, so it can also be used during
// static initialization.
std::recursive_mutex& SchedulerLock() {
    static std::recursive_mutex lock;
    return lock;
}
} // namespace impJobScheduler

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

[[noreturn]] void SchedulerError(std::int32_t errorNo, const std::string& format, const std::string& argument) {
    throw ENelkoException(NelkoFmt, format, {argument}, errorNo, NelkoES_Warning);
}

// One object can have a different address for each of its interfaces, so two pointers are compared
// by their IInterface. The result carries no reference and serves for comparison alone; null gives
// null.
IInterface* Identity(IInterface* intf) { return intf ? Supports<IInterface>(intf).get() : nullptr; }

bool SameTask(ITask* a, ITask* b) { return Identity(a) == Identity(b); }

// Looked up on the first call and kept, so a registry installed after that is not noticed here.
ITaskRegistryImpl* RegistryImpl() {
    static Intf<ITaskRegistryImpl> impl = Supports<ITaskRegistryImpl>(TaskRegistry());
    return impl.get();
}

// Folds one more status into the result so far, starting from ssNotFound. Finished and waiting
// together mean running, in either order: ssNotFound, then ssFinished, then with a waiting task
// ssRunning, which no later status changes. A running task does not get here, as the caller
// returns at once for it.
TScheduleStatus Combine(TScheduleStatus result, TScheduleStatus status) {
    switch (status) {
    case ssWaiting: return result == ssNotFound ? ssWaiting : (result == ssFinished ? ssRunning : result);
    case ssFinished: return result == ssNotFound ? ssFinished : (result == ssWaiting ? ssRunning : result);
    default: return result;
    }
}

// The nice value of a priority: below normal is niced, above normal asks for more where the system allows.
int NiceOf(TThreadPriority priority) {
    switch (priority) {
    case tpIdle: return 19;
    case tpLowest: return 10;
    case tpLower: return 5;
    case tpHigher: return -5;
    case tpHighest: return -10;
    case tpTimeCritical: return -20;
    default: return 0;
    }
}

// The task and every task chained behind it.
template <class F>
void ForChain(ITask* first, F f) {
    // The loop variable holds a reference to the task while f works on it; a null first task means
    // no round at all.
    for (Intf<ITask> t(first); t; t = t->GetNextTask()) f(t.get());
}

} // namespace

// ---- TTask

Intf<IJob> TTask::GetJob() { return Intf<IJob>(FJob.load()); }

// A task joins one job, once. The job is passed down the chain, so the chain must be complete
// before the task is added: SetNextTask does not tell a later successor its job.
void TTask::SetJob(IJob* job) {
    if (FJob.load()) throw ENelkoException("Job is already assigned", 1113, NelkoES_Warning);
    FJob.store(job);
    if (FNextTask) FNextTask->SetJob(job);
}

// Each task has at most one successor, and a set one cannot be replaced.
void TTask::SetNextTask(ITask* task) {
    if (FNextTask) throw ENelkoException("Next Task is already assigned", 1114, NelkoES_Warning);
    FNextTask = task;
}

// ---- TTaskStatusInfo

TScheduleStatus TTaskStatusInfo::GetTaskStatus() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // Without tasks the result stays ssNotFound, so an empty job does not count as finished.
    TScheduleStatus result = ssNotFound;
    for (std::size_t i = 0; i < FTasks.size(); ++i) {
        TScheduleStatus status = FStatuses[i];
        // A contained job answers with its own combined status, asked now.
        if (Intf<IJob> job = Supports<IJob>(FTasks[i])) status = job->GetStatus();
        // One running task decides the matter, whatever the others say.
        if (status == ssRunning) return ssRunning;
        result = Combine(result, status);
    }
    return result;
}

// The two vectors run in parallel: a task and its status share an index, so both must grow
// together under the lock.
void TTaskStatusInfo::AddTask(ITask* task, TScheduleStatus status) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FTasks.emplace_back(task);
    FStatuses.push_back(status);
}

// A task that was not added is ignored; one added twice has both entries updated.
void TTaskStatusInfo::UpdateTaskStatus(ITask* task, TScheduleStatus status) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (std::size_t i = 0; i < FTasks.size(); ++i)
        if (SameTask(FTasks[i].get(), task)) FStatuses[i] = status;
}

// Gives the status as last stored; unlike GetTaskStatus it does not ask a contained job.
TScheduleStatus TTaskStatusInfo::StatusOf(ITask* task) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (std::size_t i = 0; i < FTasks.size(); ++i)
        if (SameTask(FTasks[i].get(), task)) return FStatuses[i];
    return ssNotFound;
}

// ---- TJob

TJob::TJob()
    : FStatusInfo(static_cast<ITaskStatusInfo*>(New<TTaskStatusInfo>())), FFinished(Core::CreateEvent(true, false)) {}

TJob::~TJob() { Core::CloseHandle(FFinished); }

TScheduleStatus TJob::GetStatus() { return FStatusInfo->GetTaskStatus(); }

// Counts the tasks added directly. Chained ones are reached through their predecessor and appear
// in the status info alone.
std::int32_t TJob::GetTaskCount() {
    std::lock_guard<std::recursive_mutex> g(FTasksLock);
    return static_cast<std::int32_t>(FTasks.size());
}

Intf<ITask> TJob::GetTask(std::int32_t index) {
    std::lock_guard<std::recursive_mutex> g(FTasksLock);
    if (index < 0 || index >= static_cast<std::int32_t>(FTasks.size()))
        throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FTasks[static_cast<std::size_t>(index)];
}

std::int32_t TJob::AddTask(ITask* task) {
    if (!task) throw Rtl::EListError("A job takes tasks only");
    // The task is only added once it belongs to this job.
    task->SetJob(static_cast<IJob*>(this));
    std::int32_t index;
    {
        std::lock_guard<std::recursive_mutex> g(FTasksLock);
        FTasks.emplace_back(task);
        index = static_cast<std::int32_t>(FTasks.size()) - 1;
    }
    // The whole chain is recorded as waiting from the start. With A chained to B, a finished A and
    // a waiting B combine to running, so the job does not look finished between the two.
    ForChain(task, [this](ITask* t) { FStatusInfo->AddTask(t, ssWaiting); });
    return index;
}

Core::TWaitResult TJob::WaitFor(std::uint32_t timeoutMs) {
    const std::uint32_t r = Core::WaitForSingleObject(FFinished, timeoutMs);
    if (r == Core::WAIT_OBJECT_0) return Core::wrSignaled;
    if (r == Core::WAIT_TIMEOUT) return Core::wrTimeout;
    if (r == Core::WAIT_ABANDONED_0) return Core::wrAbandoned;
    return Core::wrError;
}

// The new status is stored first and the combined one asked afterwards, so the last task to finish
// is the one that sets the event waited for in WaitFor.
void TJob::TaskEventOccurred(ITask* task, TTaskEventType eventType) {
    if (eventType == teBeforeRun) FStatusInfo->UpdateTaskStatus(task, ssRunning);
    if (eventType == teAfterRun) FStatusInfo->UpdateTaskStatus(task, ssFinished);
    if (GetStatus() == ssFinished) Core::SetEvent(FFinished);
}

TScheduleStatus TJob::TaskStatus(ITask* task) {
    // Relies on the constructor having put a TTaskStatusInfo there; StatusOf is called on the
    // class, not on the interface.
    return static_cast<TTaskStatusInfo*>(dynamic_cast<TInterfacedObject*>(FStatusInfo.get()))->StatusOf(task);
}

// ---- TTaskRegistry

TTaskRegistry::TTaskRegistry() : FTasks(New<TQblIntfStringlist>()) {}

TTaskRegistry::~TTaskRegistry() = default;

// Registrations are counted by class name: a class registered twice must be unregistered twice
// before it goes. A repeat must name the same thread class and limit, or it is refused. The
// arguments are checked before the lock is taken.
void TTaskRegistry::RegisterTask(TClass taskClass, TClass threadClass, std::int32_t maxThreadCount) {
    if (!taskClass || !taskClass->InheritsFrom(TTask::StaticClass()))
        SchedulerError(100, "TaskClass \"%s\" is not a task class", taskClass ? taskClass->Name : "nil");
    if (!threadClass || !threadClass->InheritsFrom(TSchedulerThread::StaticClass()) || !threadClass->CanCreate())
        SchedulerError(100, "ThreadClass \"%s\" is not a scheduler thread class", threadClass ? threadClass->Name : "nil");
    if (maxThreadCount < 1)
        SchedulerError(100, "TaskClass \"%s\" must be allowed at least one thread", taskClass->Name);
    TGuard g(SchedulerLock());
    const std::string name(taskClass->ClassName());
    const int index = FTasks->IndexOf(name);
    if (index < 0) {
        Intf<ITaskInfo> info(New<TTaskInfo>(taskClass, threadClass, maxThreadCount));
        info->IncRegistrationCount();
        FTasks->AddInterface(name, info.get());
        return;
    }
    Intf<ITaskInfo> info = Supports<ITaskInfo>(FTasks->GetInterfaces(index));
    // Both comparisons come before the count is raised, so a refused registration leaves it
    // unchanged.
    if (info->GetThreadClass() != threadClass)
        SchedulerError(1119, "TaskClass \"%s\" is already registered with a different ThreadClass", name);
    if (info->GetMaxThreadCount() != maxThreadCount)
        SchedulerError(1118, "TaskClass \"%s\" is already registered with a different MaxThreadCount", name);
    info->IncRegistrationCount();
}

// A null or unknown class is ignored; the entry is deleted once its count has dropped to zero.
void TTaskRegistry::UnregisterTask(TClass taskClass) {
    if (!taskClass) return;
    TGuard g(SchedulerLock());
    const int index = FTasks->IndexOf(taskClass->ClassName());
    if (index < 0) return;
    if (Supports<ITaskInfo>(FTasks->GetInterfaces(index))->DecRegistrationCount() <= 0) FTasks->Delete(index);
}

Intf<ITaskInfo> TTaskRegistry::GetAvailableTask(std::int32_t index) {
    TGuard g(SchedulerLock());
    return Supports<ITaskInfo>(FTasks->GetInterfaces(index));
}

std::int32_t TTaskRegistry::IndexOfTask(const std::string& taskClassName) {
    TGuard g(SchedulerLock());
    return FTasks->IndexOf(taskClassName);
}

std::int32_t TTaskRegistry::GetTaskCount() {
    TGuard g(SchedulerLock());
    return FTasks->Count();
}

// ---- TTaskList, TTaskQueue

Intf<ITask> TTaskList::GetTask(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FTasks[static_cast<std::size_t>(index)];
}

// Appends, while the dispatcher takes from index 0, so tasks of one name start in the order
// queued. The list has no lock of its own; the queue and the scheduler hold SchedulerLock around
// it.
std::int32_t TTaskList::AddTask(ITask* task) {
    FTasks.emplace_back(task);
    return GetCount() - 1;
}

void TTaskList::DeleteTask(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    FTasks.erase(FTasks.begin() + index);
}

TTaskQueue::TTaskQueue() : FQueues(New<TQblIntfStringlist>()) {}

TTaskQueue::~TTaskQueue() = default;

std::int32_t TTaskQueue::GetQueueCount() {
    TGuard g(SchedulerLock());
    return FQueues->Count();
}

std::string TTaskQueue::GetQueueName(std::int32_t index) {
    TGuard g(SchedulerLock());
    return FQueues->Get(index);
}

Intf<ITaskList> TTaskQueue::GetQueuedTasks(std::int32_t index) {
    TGuard g(SchedulerLock());
    return Supports<ITaskList>(FQueues->GetInterfaces(index));
}

void TTaskQueue::ClearQueue() {
    TGuard g(SchedulerLock());
    FQueues->Clear();
}

// Does nothing for an index out of range or a list that has tasks again, so a caller may pass an
// index that was valid a moment ago.
void TTaskQueue::DeleteEmptyQueue(std::int32_t index) {
    TGuard g(SchedulerLock());
    if (index < 0 || index >= FQueues->Count()) return;
    if (Supports<ITaskList>(FQueues->GetInterfaces(index))->GetCount() == 0) FQueues->Delete(index);
}

// Leaves the list in place even when it becomes empty; DispatchTasks removes it after its round.
void TTaskQueue::DeleteRunningTask(ITaskList* list, std::int32_t index) {
    TGuard g(SchedulerLock());
    list->DeleteTask(index);
}

// Contained jobs are opened up, so the queues hold single tasks. Chained tasks are not queued
// here; they follow when their predecessor has run.
void TTaskQueue::QueueJob(IJob* job) {
    TGuard g(SchedulerLock());
    for (std::int32_t i = 0; i < job->GetTaskCount(); ++i) {
        Intf<ITask> task = job->GetTask(i);
        if (Intf<IJob> inner = Supports<IJob>(task))
            QueueJob(inner.get());
        else
            QueueTask(task.get());
    }
}

void TTaskQueue::QueueTask(ITask* task) {
    TGuard g(SchedulerLock());
    // The name is the queue's key and also what the registry is asked for, so it has to match the
    // name under which the class was registered.
    const std::string name = task->GetName();
    int index = FQueues->IndexOf(name);
    Intf<ITaskList> list;
    if (index < 0) {
        list = Intf<ITaskList>(static_cast<ITaskList*>(New<TTaskList>()));
        FQueues->AddInterface(name, list.get());
    } else {
        list = Supports<ITaskList>(FQueues->GetInterfaces(index));
    }
    list->AddTask(task);
}

// Stops with false at the first task that is not queued, and the tasks taken out before it stay
// out. Lists emptied here remain until the next dispatch.
bool TTaskQueue::RemoveJob(IJob* job) {
    TGuard g(SchedulerLock());
    for (std::int32_t i = 0; i < job->GetTaskCount(); ++i) {
        Intf<ITask> task = job->GetTask(i);
        if (Intf<IJob> inner = Supports<IJob>(task)) {
            if (!RemoveJob(inner.get())) return false;
            continue;
        }
        const int index = FQueues->IndexOf(task->GetName());
        if (index < 0) return false;
        Intf<ITaskList> list = Supports<ITaskList>(FQueues->GetInterfaces(index));
        std::int32_t found = -1;
        for (std::int32_t k = 0; k < list->GetCount() && found < 0; ++k)
            if (SameTask(list->GetTask(k).get(), task.get())) found = k;
        if (found < 0) return false;
        list->DeleteTask(found);
    }
    return true;
}

// ---- TJobList

TJobList::TJobList() { SetDuplicates(dupAccept); }

// The entries are wrappers that pair a job with its event, so that both leave the list together.
Intf<IJobWrapper> TJobList::Wrapper(std::int32_t index) { return Supports<IJobWrapper>(GetInterfaces(index)); }

TJobEvent TJobList::GetEvent(std::int32_t index) {
    TGuard g(SchedulerLock());
    return Wrapper(index)->GetEvent();
}

Intf<IJob> TJobList::GetJob(std::int32_t index) {
    TGuard g(SchedulerLock());
    return Wrapper(index)->GetJob();
}

std::int32_t TJobList::AddJob(IJob* job, TJobEvent event) {
    TGuard g(SchedulerLock());
    Intf<IJobWrapper> wrapper(New<TJobWrapper>(job, event));
    return AddInterface(wrapper.get());
}

void TJobList::Delete(std::int32_t index) {
    TGuard g(SchedulerLock());
    TQblInterfaceList::Delete(index);
}

// Searches from the end, so a job listed twice yields its newest entry; -1 means not listed.
std::int32_t TJobList::IndexOfJob(IJob* job) {
    TGuard g(SchedulerLock());
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (SameTask(Wrapper(i)->GetJob().get(), job)) return i;
    return -1;
}

// ---- TSchedulerThread

TSchedulerThread::TSchedulerThread() : Core::TDebugThread(true, "JobWorker") {}

// Must come before Start: Execute reads the task and the event without a lock.
void TSchedulerThread::Init(ITask* task, TTaskEvent taskEvent) {
    FTask = task;
    FTaskEvent = taskEvent;
}

void TSchedulerThread::Execute() {
    if (FPriority != tpNormal) {
        // Per-thread nice value; a raise the process may not make is simply not made.
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), NiceOf(FPriority));
    }
    // The task's job stays alive while its task runs.
    Intf<IJob> job = FTask ? FTask->GetJob() : Intf<IJob>();
    // Run on both ways out, so the job hears of the end and the running count is lowered even when
    // the task failed.
    auto finish = [this] {
        if (FTaskEvent) FTaskEvent(FTask.get(), teAfterRun);
        FTask = nullptr;
    };
    try {
        if (FTaskEvent) FTaskEvent(FTask.get(), teBeforeRun);
        try {
            Run(FTask.get());
        } catch (const Rtl::Exception&) {
            // A library exception from the task is kept and handled here, and the task then ends
            // like any other. Other exceptions go to the outer handler, which finishes and passes
            // them on.
            FExceptionRaised = true;
            FExceptObj = std::current_exception();
            HandleException();
        }
    } catch (...) {
        finish();
        FOwner = nullptr;
        throw;
    }
    finish();
    // Let go after the closing event, which still asks the task for its job; the owner follows
    // last.
    job = nullptr;
    FOwner = nullptr;
}

// ---- TQueueThread

TQueueThread::TQueueThread(Core::THandle wakeUpEvent) : Core::TThread(false), FWakeUpEvent(wakeUpEvent) {}

// Setting the event ends the wait at once instead of after up to 250 ms. The flag must be set
// first, or the woken thread could miss it and wait again.
void TQueueThread::Terminate() {
    Core::TThread::Terminate();
    Core::SetEvent(FWakeUpEvent);
}

void TQueueThread::Execute() {
    while (!Terminated()) {
        // The timeout lets the loop look at the termination flag four times a second; a wait that
        // merely timed out does no work.
        const std::uint32_t r = Core::WaitForSingleObject(FWakeUpEvent, 250);
        if (Terminated()) break;
        if (r != Core::WAIT_OBJECT_0) continue;
        try {
            Process();
        } catch (...) {
            // A service thread keeps serving: what went wrong is told, and the next round goes on.
            Core::OutputDebugString(std::string(ClassName()) + ": " + TApplication::ExceptionMessage(std::current_exception()));
        }
    }
}

void TTaskThread::Process() { FScheduler->DispatchTasks(); }

void TJobThread::Process() { FScheduler->ReportFinishedJobs(); }

// ---- TJobScheduler

namespace {
const TClassAliasRegistrar RegisterJobScheduler(TJobScheduler::StaticClass(), "JobScheduler");
// Installed during static initialization, so task classes can be registered before a scheduler
// exists.
const bool RegistryInstalled = [] {
    SetTaskRegistryImplementor(Intf<ITaskRegistry>(static_cast<ITaskRegistry*>(New<TTaskRegistry>())).get());
    return true;
}();
} // namespace

// The service threads call back into this object, so they must have ended before its members go.
TJobScheduler::~TJobScheduler() { StopThreads(); }

void TJobScheduler::DoStartup() {
    TService::DoStartup();
    Intf<IVodConfigFolder> config = GetConfiguration();
    auto setting = [&config](const char* name, const char* defaultValue) {
        return config ? config->DefaultValueByName(name, defaultValue) : std::string(defaultValue);
    };
    FDebug = SameText(setting("Debug", "no"), "yes");
    if (FDebug) {
        // Kept within 1 to 4: "0" gives 1, "9" gives 4, and text that is no number gives 2.
        const std::int32_t priority = std::clamp(StrToIntDef(setting("ThreadPriority", "2"), 2), 1, 4);
        FWorkerPriority = static_cast<TThreadPriority>(priority);
        FThreadDelaySeconds = StrToIntDef(setting("ThreadDelaySeconds", "0"), 0);
    } else {
        // Without the debug setting, the configured priority and delay are not even read.
        FWorkerPriority = tpLower;
        FThreadDelaySeconds = 0;
    }
    // On a second start the old threads must end before the queue and the job list they use are
    // replaced.
    StopThreads();
    FTaskQueue = Intf<ITaskQueue>(static_cast<ITaskQueue*>(New<TTaskQueue>()));
    FJobList = Intf<IJobList>(static_cast<IJobList*>(New<TJobList>()));
    // Events of this scheduler alone: two schedulers sharing one would take each other's wake-ups.
    FWaitingTasks = Core::CreateEvent(false, false);
    // The thread is handed its event on creation, so the event has to exist first.
    FTaskThread = New<TTaskThread>(this, FWaitingTasks);
    FFinishedJob = Core::CreateEvent(false, false);
    FJobThread = New<TJobThread>(this, FFinishedJob);
}

void TJobScheduler::DoShutdown() {
    TService::DoShutdown();
    {
        TGuard g(SchedulerLock());
        // Emptied first, so that no waiting task is started while the jobs are being called off.
        if (FTaskQueue) FTaskQueue->ClearQueue();
        if (FJobList) {
            for (std::int32_t i = FJobList->GetCount() - 1; i >= 0; --i) {
                Intf<IJob> job = FJobList->GetJob(i);
                // Job and event are fetched before the entry is deleted, as both are stored in it.
                TJobEvent event = FJobList->GetEvent(i);
                FJobList->Delete(i);
                // False tells the receiver that the job was called off; ReportFinishedJobs passes
                // true. The call is made with the scheduler lock held.
                if (event) event(job.get(), false);
            }
        }
    }
    // Outside the lock: the service threads take it in their rounds, and waiting for them while
    // holding it could block for good.
    StopThreads();
}

void TJobScheduler::StopThreads() {
    // Told first, so that both end together; then waited for (on the main thread the waits serve sent calls).
    if (FTaskThread) FTaskThread->Terminate();
    if (FJobThread) FJobThread->Terminate();
    FreeAndNil(FTaskThread);
    FreeAndNil(FJobThread);
    TGuard g(SchedulerLock());
    // Closed after the threads that wait on them are gone. The fields become null under the same
    // lock under which workers test and set them, so a worker that ends late does not signal a
    // closed handle.
    if (FWaitingTasks) Core::CloseHandle(std::exchange(FWaitingTasks, Core::NullHandle));
    if (FFinishedJob) Core::CloseHandle(std::exchange(FFinishedJob, Core::NullHandle));
}

Intf<IJob> TJobScheduler::CreateJob() { return Intf<IJob>(static_cast<IJob*>(New<TJob>())); }

// Contained jobs are checked too, so an empty one inside a filled job is refused with 1116.
// Chained tasks are not examined; an unregistered one is found by DispatchTasks.
void TJobScheduler::Validate(IJob* job) {
    if (job->GetTaskCount() == 0) SchedulerError(1116, "Job %s has no tasks", job->GetName());
    for (std::int32_t i = 0; i < job->GetTaskCount(); ++i) {
        Intf<ITask> task = job->GetTask(i);
        if (Intf<IJob> inner = Supports<IJob>(task))
            Validate(inner.get());
        else if (RegistryImpl()->IndexOfTask(task->GetName()) < 0)
            SchedulerError(1117, "Task %s is not a registered task", task->GetName());
    }
}

void TJobScheduler::ScheduleJob(IJob* job, TJobEvent jobEvent) {
    if (!job) return;
    if (!FTaskQueue || !FWaitingTasks)
        throw ENelkoException("The job scheduler has not been started", 100, NelkoES_Warning);
    // Done before anything is stored, so a refused job leaves the list and the queues as they
    // were.
    Validate(job);
    TGuard g(SchedulerLock());
    // Listing and queueing share one lock, so the dispatcher cannot take a task of a job that is
    // not yet listed.
    FJobList->AddJob(job, jobEvent);
    FTaskQueue->QueueJob(job);
    Core::SetEvent(FWaitingTasks);
}

bool TJobScheduler::RemoveScheduledJob(IJob* job) {
    if (!job || !FJobList) return false;
    TGuard g(SchedulerLock());
    // A job of which any task has begun or ended is left alone.
    if (job->GetStatus() != ssWaiting) return false;
    const std::int32_t index = FJobList->IndexOfJob(job);
    if (index < 0) return false;
    // A task just taken by the dispatcher counts as waiting until its worker reports. It is no
    // longer queued then, so the result is false, while the job leaves the list in either case and
    // its event is not called.
    const bool allFound = FTaskQueue->RemoveJob(job);
    FJobList->Delete(index);
    return allFound;
}

// Climbs to the outermost job, because that is the one ScheduleJob listed; a contained job has no
// entry of its own.
void TJobScheduler::JobsMayHaveFinished(ITask* task) {
    Intf<IJob> top = task->GetJob();
    while (top) {
        Intf<IJob> outer = top->GetJob();
        if (!outer) break;
        top = outer;
    }
    TGuard g(SchedulerLock());
    if (top && top->GetStatus() == ssFinished && FFinishedJob) Core::SetEvent(FFinishedJob);
    // Set even if the job goes on: a slot may have become free or a chained task may have been
    // queued.
    if (FWaitingTasks) Core::SetEvent(FWaitingTasks);
}

// Called on the worker's thread, before and after the task runs. The job's status is updated
// first, since the check at the end depends on it.
void TJobScheduler::HandleTaskEvents(ITask* task, TTaskEventType eventType) {
    Intf<IJob> job = task->GetJob();
    if (Intf<IJobImpl> impl = Supports<IJobImpl>(job)) impl->TaskEventOccurred(task, eventType);
    if (FDebug && FThreadDelaySeconds > 0) {
        // Slows the work down for watching it: at least one step, until half the delay has passed.
        const std::uint64_t until = Core::GetTickCount64() + static_cast<std::uint64_t>(FThreadDelaySeconds / 2) * 1000;
        // The delay applies to both events of a task, hence the halving. With 3 seconds, 3 / 2
        // gives 1, so the loop sleeps 500 ms about twice; with 1 second the half is 0 and it
        // sleeps once.
        do {
            Core::Sleep(500);
        } while (Core::GetTickCount64() < until);
    }
    if (eventType != teAfterRun) return;
    {
        TGuard g(SchedulerLock());
        const std::int32_t index = RegistryImpl()->IndexOfTask(task->GetName());
        // Returns the slot that DispatchTasks counted before it started the worker. A class
        // unregistered meanwhile has no count to lower.
        if (index >= 0) RegistryImpl()->GetAvailableTask(index)->DecCurrentCount();
        // The successor is queued whether or not the task raised a library exception, but not once
        // the scheduler has been stopped.
        if (Intf<ITask> next = task->GetNextTask(); next && FTaskQueue && FWaitingTasks) {
            if (Intf<IJob> nextJob = Supports<IJob>(next))
                FTaskQueue->QueueJob(nextJob.get());
            else
                FTaskQueue->QueueTask(next.get());
        }
    }
    // Comes after the successor has been queued, so the dispatcher it wakes finds that task.
    JobsMayHaveFinished(task);
}

// The tasks are moved out under the lock and abandoned without it, because abandoning calls the
// error handler and the jobs.
void TJobScheduler::DropUnregistered(ITaskList* list) {
    std::vector<Intf<ITask>> dropped;
    {
        TGuard g(SchedulerLock());
        while (list->GetCount() > 0) {
            dropped.push_back(list->GetTask(0));
            list->DeleteTask(0);
        }
    }
    for (const Intf<ITask>& task : dropped)
        AbandonTask(task.get(), 1117, [](ITask* t) { return "Task " + t->GetName() + " is not a registered task"; });
}

// Marks the task and everything chained behind it as finished without running them, so that a job
// waiting for them can still end. It does not touch the running count; a caller that took a slot
// gives it back itself.
void TJobScheduler::AbandonTask(ITask* task, std::int32_t errorNo, const std::function<std::string(ITask*)>& reason) {
    Intf<IErrorHandler> handler;
    try {
        handler = Nelko()->GetErrorHandler();
    } catch (const Rtl::Exception&) {
        // no controller: the error is not reported, the job still ends
    }
    ForChain(task, [&](ITask* t) {
        if (handler) handler->ErrorOccured(static_cast<std::uint32_t>(errorNo), NelkoES_Warning, reason(t), 0);
        if (Intf<IJobImpl> impl = Supports<IJobImpl>(t->GetJob())) impl->TaskEventOccurred(t, teAfterRun);
    });
    JobsMayHaveFinished(task);
}

// Expects the slot to be counted already and the task to be out of its queue; on failure both are
// settled in the handler below.
void TJobScheduler::StartWorker(ITask* task, ITaskInfo* info) {
    TSchedulerThread* worker = nullptr;
    try {
        worker = static_cast<TSchedulerThread*>(info->GetThreadClass()->Create());
        worker->Init(task, TTaskEvent::Bind<&TJobScheduler::HandleTaskEvents>(this));
        worker->KeepAlive(static_cast<IJobScheduler*>(this));
        // Once started, the worker may free itself at any moment, so it must not be used after
        // Start has succeeded.
        worker->SetFreeOnTerminate(true);
        // A thread class that chose a priority of its own keeps it.
        if (worker->Priority() == tpNormal) worker->SetPriority(FWorkerPriority);
        worker->Start();
    } catch (...) {
        // The task cannot run: it no longer counts as running, and its job ends without it.
        const std::string message = TApplication::ExceptionMessage(std::current_exception());
        // A worker that is still suspended has not run and so will not free itself.
        if (worker && worker->Suspended()) worker->Free();
        {
            TGuard g(SchedulerLock());
            info->DecCurrentCount();
        }
        AbandonTask(task, 100, [&message](ITask* t) { return "Task " + t->GetName() + " could not be started: " + message; });
    }
}

void TJobScheduler::DispatchTasks() {
    // Runs backwards, because an emptied queue is deleted at the end of its round and the indexes
    // below it stay valid.
    for (std::int32_t q = FTaskQueue->GetQueueCount() - 1; q >= 0; --q) {
        std::string name;
        Intf<ITaskList> list;
        {
            TGuard g(SchedulerLock());
            // The queues may have been cleared by a shutdown since the count was read.
            if (q >= FTaskQueue->GetQueueCount()) continue;
            name = FTaskQueue->GetQueueName(q);
            list = FTaskQueue->GetQueuedTasks(q);
        }
        const std::int32_t index = RegistryImpl()->IndexOfTask(name);
        if (index < 0) {
            DropUnregistered(list.get());
        } else {
            Intf<ITaskInfo> info = RegistryImpl()->GetAvailableTask(index);
            // Each pass takes one task under the lock and starts it without. With a limit of 2, no
            // workers and three queued tasks, two start and the third stays until HandleTaskEvents
            // lowers the count and wakes this thread.
            for (;;) {
                Intf<ITask> task;
                {
                    TGuard g(SchedulerLock());
                    if (list->GetCount() == 0 || info->GetCurrentCount() >= info->GetMaxThreadCount()) break;
                    // Counted in the same locked step as the check, so the limit holds even before
                    // the worker has begun.
                    info->IncCurrentCount();
                    task = list->GetTask(0);
                    FTaskQueue->DeleteRunningTask(list.get(), 0);
                }
                StartWorker(task.get(), info.get());
            }
        }
        TGuard g(SchedulerLock());
        // The lock was released in between, so the index is used only if it still leads to the
        // same list.
        if (q < FTaskQueue->GetQueueCount() && FTaskQueue->GetQueuedTasks(q).get() == list.get())
            FTaskQueue->DeleteEmptyQueue(q);
    }
}

void TJobScheduler::ReportFinishedJobs() {
    for (std::int32_t i = FJobList->GetCount() - 1; i >= 0; --i) {
        Intf<IJob> job;
        {
            TGuard g(SchedulerLock());
            if (i >= FJobList->GetCount()) continue;
            job = FJobList->GetJob(i);
        }
        // The status is asked without the scheduler lock, so the entry has to be checked again
        // before it is removed.
        if (!job || job->GetStatus() != ssFinished) continue;
        TJobEvent event;
        {
            TGuard g(SchedulerLock());
            // Another thread may have removed or shifted entries meanwhile; a job that is no
            // longer at this index is skipped.
            if (i >= FJobList->GetCount() || !SameTask(FJobList->GetJob(i).get(), job.get())) continue;
            event = FJobList->GetEvent(i);
            // Deleted before the event is called, so a job is not reported twice, even if the
            // event schedules or removes jobs.
            FJobList->Delete(i);
        }
        // The event runs through Synchronize with the lock released, since the thread that carries
        // it out may need that lock itself.
        if (event) FJobThread->Synchronize([&] { event(job.get(), true); });
    }
}

} // namespace BaseRuntime
