#pragma once
// The job scheduler: tasks and jobs, the task registry, the queue of tasks per class, the list of scheduled jobs,
// the worker threads that run tasks, the two service threads (one dispatches queued tasks to workers, one reports
// finished jobs on the main thread) and the scheduler service "JobScheduler".
//
// One lock of the unit (re-entrant) guards the queue, the job list, the running counts and the registrations;
// each job's status record has its own. A running task's worker holds its job, so a job never goes while one of
// its tasks runs.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/framework/jobs/intJobScheduler.h"
#include "foundation/framework/services/uServiceForward.h"
#include "platform/core/Thread.h"
#include "platform/rtl/Owned.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace BaseRuntime {

class TQblIntfStringlist;

// The platform's thread priorities; workers below normal are niced, above normal where the system allows.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
TN_ENUM_TYPEINFO(TThreadPriority, "TThreadPriority",
                 {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"})

namespace impJobScheduler {
// The unit's lock.
std::recursive_mutex& SchedulerLock();
} // namespace impJobScheduler

// ---- Tasks and jobs

// A piece of work: an object of a registered task class, named by its class name. It holds its next task and
// knows (without holding) the job it belongs to.
class TTask : public TIntfPersistent, public ITask {
    TN_CLASS(TTask, TIntfPersistent, ITask)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    TTask() = default;
    Rtl::Intf<IJob> GetJob() override;
    std::string GetName() override { return std::string(ClassName()); }
    Rtl::Intf<ITask> GetNextTask() override { return FNextTask; }
    void SetJob(IJob* job) override;
    void SetNextTask(ITask* task) override;

private:
    Rtl::Intf<ITask> FNextTask;
    std::atomic<IJob*> FJob{nullptr};
};

// The statuses of tasks, under a lock of its own.
class TTaskStatusInfo : public Rtl::TInterfacedObject, public ITaskStatusInfo {
    TN_CLASS(TTaskStatusInfo, Rtl::TInterfacedObject, ITaskStatusInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTaskStatusInfo() = default;
    TScheduleStatus GetTaskStatus() override;
    void AddTask(ITask* task, TScheduleStatus status) override;
    void UpdateTaskStatus(ITask* task, TScheduleStatus status) override;
    // The recorded status of the task; ssNotFound when it is not recorded.
    TScheduleStatus StatusOf(ITask* task);

private:
    std::recursive_mutex FLock;
    std::vector<Rtl::Intf<ITask>> FTasks;
    std::vector<TScheduleStatus> FStatuses;
};

// A task that holds tasks. As a task it is named "TJob", so a job can be a task of another job.
class TJob : public TTask, public IJob, public IJobImpl {
    TN_CLASS(TJob, TTask, IJob, IJobImpl)
    TN_FORWARD_IINTERFACE(TTask)
public:
    TJob();
    ~TJob() override;

    Rtl::Intf<IJob> GetJob() override { return TTask::GetJob(); }
    std::string GetName() override { return TTask::GetName(); }
    Rtl::Intf<ITask> GetNextTask() override { return TTask::GetNextTask(); }
    void SetJob(IJob* job) override { TTask::SetJob(job); }
    void SetNextTask(ITask* task) override { TTask::SetNextTask(task); }

    TScheduleStatus GetStatus() override;
    std::int32_t GetTaskCount() override;
    Rtl::Intf<ITask> GetTask(std::int32_t index) override;
    std::int32_t AddTask(ITask* task) override;
    Core::TWaitResult WaitFor(std::uint32_t timeoutMs) override;
    void TaskEventOccurred(ITask* task, TTaskEventType eventType) override;

    // The recorded status of one of the job's tasks (ssNotFound when it is not recorded).
    TScheduleStatus TaskStatus(ITask* task);

private:
    std::recursive_mutex FTasksLock;
    std::vector<Rtl::Intf<ITask>> FTasks;
    Rtl::Intf<ITaskStatusInfo> FStatusInfo;
    Core::THandle FFinished = Core::NullHandle; // manual reset, not signalled at first
};

// ---- The task registry

class TTaskInfo : public Rtl::TInterfacedObject, public ITaskInfo {
    TN_CLASS(TTaskInfo, Rtl::TInterfacedObject, ITaskInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTaskInfo() = default;
    TTaskInfo(Rtl::TClass taskClass, Rtl::TClass threadClass, std::int32_t maxThreadCount)
        : FTaskClass(taskClass), FThreadClass(threadClass), FMaxThreadCount(maxThreadCount) {}

    std::int32_t GetRegistrationCount() override { return FRegistrationCount; }
    std::int32_t DecRegistrationCount() override { return --FRegistrationCount; }
    std::int32_t IncRegistrationCount() override { return ++FRegistrationCount; }
    std::int32_t GetCurrentCount() override { return FCurrentCount; }
    std::int32_t GetMaxThreadCount() override { return FMaxThreadCount; }
    Rtl::TClass GetTaskClass() override { return FTaskClass; }
    Rtl::TClass GetThreadClass() override { return FThreadClass; }
    void SetMaxThreadCount(std::int32_t value) override { FMaxThreadCount = value; }
    void SetTaskClass(Rtl::TClass value) override { FTaskClass = value; }
    void SetThreadClass(Rtl::TClass value) override { FThreadClass = value; }
    std::int32_t DecCurrentCount() override { return --FCurrentCount; }
    std::int32_t IncCurrentCount() override { return ++FCurrentCount; }

private:
    Rtl::TClass FTaskClass = nullptr;
    Rtl::TClass FThreadClass = nullptr;
    std::atomic<std::int32_t> FMaxThreadCount{0};
    std::atomic<std::int32_t> FCurrentCount{0};
    std::atomic<std::int32_t> FRegistrationCount{0};
};

class TTaskRegistry : public Rtl::TInterfacedObject, public ITaskRegistry, public ITaskRegistryImpl {
    TN_CLASS(TTaskRegistry, Rtl::TInterfacedObject, ITaskRegistry, ITaskRegistryImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTaskRegistry();
    ~TTaskRegistry() override;

    // Also refuses (ENelkoException, warning) a task class that is no TTask, a thread class that is no
    // TSchedulerThread and a count below 1: such a registration could never run.
    void RegisterTask(Rtl::TClass taskClass, Rtl::TClass threadClass, std::int32_t maxThreadCount) override;
    void UnregisterTask(Rtl::TClass taskClass) override;
    Rtl::Intf<ITaskInfo> GetAvailableTask(std::int32_t index) override;
    std::int32_t IndexOfTask(const std::string& taskClassName) override;
    std::int32_t GetTaskCount() override;

private:
    Rtl::TOwned<TQblIntfStringlist> FTasks; // task class name -> ITaskInfo, in registration order
};

// ---- The queue and the job list

class TTaskList : public Rtl::TInterfacedObject, public ITaskList {
    TN_CLASS(TTaskList, Rtl::TInterfacedObject, ITaskList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTaskList() = default;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FTasks.size()); }
    Rtl::Intf<ITask> GetTask(std::int32_t index) override;
    std::int32_t AddTask(ITask* task) override;
    void DeleteTask(std::int32_t index) override;

private:
    std::vector<Rtl::Intf<ITask>> FTasks;
};

class TTaskQueue : public Rtl::TInterfacedObject, public ITaskQueue {
    TN_CLASS(TTaskQueue, Rtl::TInterfacedObject, ITaskQueue)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTaskQueue();
    ~TTaskQueue() override;

    std::int32_t GetQueueCount() override;
    std::string GetQueueName(std::int32_t index) override;
    Rtl::Intf<ITaskList> GetQueuedTasks(std::int32_t index) override;
    void ClearQueue() override;
    void DeleteEmptyQueue(std::int32_t index) override;
    void DeleteRunningTask(ITaskList* list, std::int32_t index) override;
    void QueueJob(IJob* job) override;
    void QueueTask(ITask* task) override;
    bool RemoveJob(IJob* job) override;

private:
    Rtl::TOwned<TQblIntfStringlist> FQueues; // task class name -> ITaskList
};

class TJobWrapper : public Rtl::TInterfacedObject, public IJobWrapper {
    TN_CLASS(TJobWrapper, Rtl::TInterfacedObject, IJobWrapper)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TJobWrapper() = default;
    TJobWrapper(IJob* job, TJobEvent event) : FJob(job), FEvent(event) {}
    TJobEvent GetEvent() override { return FEvent; }
    Rtl::Intf<IJob> GetJob() override { return FJob; }

private:
    Rtl::Intf<IJob> FJob;
    TJobEvent FEvent;
};

// Every operation but GetCount takes the unit's lock.
class TJobList : public TQblInterfaceList, public IJobList {
    TN_CLASS(TJobList, TQblInterfaceList, IJobList)
    TN_FORWARD_IINTERFACE(TQblInterfaceList)
public:
    TJobList();
    std::int32_t GetCount() override { return TQblInterfaceList::GetCount(); }
    TJobEvent GetEvent(std::int32_t index) override;
    Rtl::Intf<IJob> GetJob(std::int32_t index) override;
    std::int32_t AddJob(IJob* job, TJobEvent event) override;
    void Delete(std::int32_t index) override;
    std::int32_t IndexOfJob(IJob* job) override;

private:
    Rtl::Intf<IJobWrapper> Wrapper(std::int32_t index);
};

// ---- Threads

// Runs one task: the task event before, Run, the task event after (also when Run raised), then lets the task
// go. An exception of the platform's class is reported through the debug-thread mechanism and kept; other
// exceptions end the thread. Task classes come with descendants that override Run. Made suspended, by the
// class's parameterless constructor; the scheduler hands over the task and starts it.
class TSchedulerThread : public Core::TDebugThread {
    TN_CLASS(TSchedulerThread, Core::TDebugThread)
public:
    TSchedulerThread();
    // The virtual constructor's arguments, given before the thread starts.
    virtual void Init(ITask* task, TTaskEvent taskEvent);

    bool ExceptionRaised() const { return FExceptionRaised; }
    std::exception_ptr ExceptObj() const { return FExceptObj; }
    std::intptr_t ExceptAddr() const { return FExceptAddr; }
    TThreadPriority Priority() const { return FPriority; }
    // Applied when the thread starts running.
    void SetPriority(TThreadPriority value) { FPriority = value; }
    // Held until the thread has delivered its last task event: the object the task event runs on.
    void KeepAlive(Rtl::IInterface* owner) { FOwner = owner; }

protected:
    void Execute() override;
    // The work; empty here.
    virtual void Run(ITask* task) {}

private:
    Rtl::Intf<ITask> FTask;
    TTaskEvent FTaskEvent;
    Rtl::Intf<Rtl::IInterface> FOwner;
    TThreadPriority FPriority = tpNormal;
    bool FExceptionRaised = false;
    std::exception_ptr FExceptObj;
    std::intptr_t FExceptAddr = 0;
};

// A service thread that sleeps on its wake-up event and looks at Terminated at least every 250 ms.
class TQueueThread : public Core::TThread {
    TN_CLASS(TQueueThread, Core::TThread)
public:
    explicit TQueueThread(Core::THandle wakeUpEvent);
    // Also wakes the thread, so that it ends at once.
    void Terminate() override;

protected:
    void Execute() override;
    // One round of work after the event was signalled.
    virtual void Process() = 0;

    Core::THandle FWakeUpEvent;
};

class TJobScheduler;

// Hands queued tasks to new workers as the task classes' counts allow.
class TTaskThread : public TQueueThread {
    TN_CLASS(TTaskThread, TQueueThread)
public:
    TTaskThread(TJobScheduler* scheduler, Core::THandle wakeUpEvent) : TQueueThread(wakeUpEvent), FScheduler(scheduler) {}

protected:
    void Process() override;

private:
    TJobScheduler* FScheduler;
};

// Finds finished jobs and calls their events on the main thread.
class TJobThread : public TQueueThread {
    TN_CLASS(TJobThread, TQueueThread)
public:
    TJobThread(TJobScheduler* scheduler, Core::THandle wakeUpEvent) : TQueueThread(wakeUpEvent), FScheduler(scheduler) {}

protected:
    void Process() override;

private:
    TJobScheduler* FScheduler;
};

// ---- The service

class TJobScheduler : public TService, public IJobScheduler {
    TN_CLASS(TJobScheduler, TService, IJobScheduler)
    TN_FORWARD_ISERVICE(TService)
public:
    TJobScheduler() = default;
    ~TJobScheduler() override;

    Rtl::Intf<IJob> CreateJob() override;
    bool RemoveScheduledJob(IJob* job) override;
    void ScheduleJob(IJob* job, TJobEvent jobEvent) override;

    // For inspection.
    bool Debug() const { return FDebug; }
    std::int32_t ThreadDelaySeconds() const { return FThreadDelaySeconds; }
    TThreadPriority WorkerPriority() const { return FWorkerPriority; }
    Rtl::Intf<ITaskQueue> TaskQueue() const { return FTaskQueue; }
    Rtl::Intf<IJobList> JobList() const { return FJobList; }

    // The task event of every worker (on the worker's thread).
    void HandleTaskEvents(ITask* task, TTaskEventType eventType);
    // The task thread's round: starts workers for queued tasks.
    void DispatchTasks();
    // The job thread's round: reports finished jobs.
    void ReportFinishedJobs();

protected:
    // Reads the settings and starts the queue, the job list and the two threads.
    void DoStartup() override;
    // Ends every scheduled job (its event with aJobComplete false) and stops the two threads.
    void DoShutdown() override;

private:
    void Validate(IJob* job);
    void StopThreads();
    // A task of a class nobody registered cannot run: it and its chain count as finished, reported as errors.
    void DropUnregistered(ITaskList* list);
    // The task and its chain count as finished without running; each is reported with the number and reason.
    void AbandonTask(ITask* task, std::int32_t errorNo, const std::function<std::string(ITask*)>& reason);
    void StartWorker(ITask* task, ITaskInfo* info);
    void JobsMayHaveFinished(ITask* task);

    Rtl::Intf<ITaskQueue> FTaskQueue;
    Rtl::Intf<IJobList> FJobList;
    Core::THandle FWaitingTasks = Core::NullHandle;
    Core::THandle FFinishedJob = Core::NullHandle;
    TTaskThread* FTaskThread = nullptr;
    TJobThread* FJobThread = nullptr;
    bool FDebug = false;
    std::int32_t FThreadDelaySeconds = 0;
    TThreadPriority FWorkerPriority = tpLower;
};

} // namespace BaseRuntime
