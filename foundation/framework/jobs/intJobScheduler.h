#pragma once
// The job scheduler's contracts. Background work is described as jobs made of tasks; a task is an object of a
// task class, and each task class is registered in the task registry with the thread class that runs it and how
// many of its tasks may run at once. Tasks may be chained (the next one starts when its predecessor has
// finished) and jobs may contain jobs. When a job has finished, the job event given when it was scheduled is
// called on the main thread.

#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h" // IRegisterable
#include "platform/core/Kernel.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TScheduleStatus { ssWaiting, ssRunning, ssFinished, ssNotFound };
TN_ENUM_TYPEINFO(TScheduleStatus, "TScheduleStatus", {"ssWaiting", "ssRunning", "ssFinished", "ssNotFound"})
enum TTaskEventType { teBeforeRun, teAfterRun, teNone };
TN_ENUM_TYPEINFO(TTaskEventType, "TTaskEventType", {"teBeforeRun", "teAfterRun", "teNone"})

struct IJob;
struct ITask;

// Told on the worker thread before and after a task runs.
using TTaskEvent = Rtl::TMethod<void(ITask* aTask, TTaskEventType aEventType)>;
// Told on the main thread when a scheduled job has finished (aJobComplete true), or at shut-down (false).
using TJobEvent = Rtl::TMethod<void(IJob* aJob, bool aJobComplete)>;

struct ITask : Rtl::IInterface {
    TN_INTERFACE(ITask, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A01}");
    // The job the task belongs to (the task does not hold it); none before it is added to one.
    virtual Rtl::Intf<IJob> GetJob() = 0;
    // The class name.
    virtual std::string GetName() = 0;
    virtual Rtl::Intf<ITask> GetNextTask() = 0;
    // Sets the job of the task and of every task chained behind it; 1113 when it has one already.
    virtual void SetJob(IJob* job) = 0;
    // 1114 when a next task is set already.
    virtual void SetNextTask(ITask* task) = 0;
};

struct IJob : ITask {
    TN_INTERFACE(IJob, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A02}");
    // The combined status of the job's tasks: ssNotFound without tasks, ssWaiting while all wait, ssFinished when
    // all have finished, ssRunning otherwise (a contained job counts with its own combined status).
    virtual TScheduleStatus GetStatus() = 0;
    virtual std::int32_t GetTaskCount() = 0;
    virtual Rtl::Intf<ITask> GetTask(std::int32_t index) = 0;
    // Appends the task, makes it (and its chain) belong to this job and records them as waiting.
    virtual std::int32_t AddTask(ITask* task) = 0;
    // Waits on the job's finished event: Core::wrSignaled, wrTimeout, wrAbandoned or wrError.
    virtual Core::TWaitResult WaitFor(std::uint32_t timeoutMs) = 0;
};

struct IJobImpl : Rtl::IInterface {
    TN_INTERFACE(IJobImpl, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A03}");
    // teBeforeRun: the task runs; teAfterRun: it has finished (then, when the job has finished, its event is set).
    virtual void TaskEventOccurred(ITask* task, TTaskEventType eventType) = 0;
};

// The statuses of a job's tasks, in the order they were added.
struct ITaskStatusInfo : Rtl::IInterface {
    TN_INTERFACE(ITaskStatusInfo, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A04}");
    virtual TScheduleStatus GetTaskStatus() = 0;
    virtual void AddTask(ITask* task, TScheduleStatus status) = 0;
    // Nothing for a task that is not recorded.
    virtual void UpdateTaskStatus(ITask* task, TScheduleStatus status) = 0;
};

// One registered task class.
struct ITaskInfo : IRegisterable {
    TN_INTERFACE(ITaskInfo, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A05}");
    virtual std::int32_t GetCurrentCount() = 0;
    virtual std::int32_t GetMaxThreadCount() = 0;
    virtual Rtl::TClass GetTaskClass() = 0;
    virtual Rtl::TClass GetThreadClass() = 0;
    virtual void SetMaxThreadCount(std::int32_t value) = 0;
    virtual void SetTaskClass(Rtl::TClass value) = 0;
    virtual void SetThreadClass(Rtl::TClass value) = 0;
    virtual std::int32_t DecCurrentCount() = 0;
    virtual std::int32_t IncCurrentCount() = 0;
};

struct ITaskRegistry : Rtl::IInterface {
    TN_INTERFACE(ITaskRegistry, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A06}");
    // A class registered again must come with the same thread class (1119) and count (1118); it then needs one
    // more unregistration before it goes.
    virtual void RegisterTask(Rtl::TClass taskClass, Rtl::TClass threadClass, std::int32_t maxThreadCount) = 0;
    virtual void UnregisterTask(Rtl::TClass taskClass) = 0;
};

struct ITaskRegistryImpl : Rtl::IInterface {
    TN_INTERFACE(ITaskRegistryImpl, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A07}");
    virtual Rtl::Intf<ITaskInfo> GetAvailableTask(std::int32_t index) = 0;
    // -1 when the class name is not registered.
    virtual std::int32_t IndexOfTask(const std::string& taskClassName) = 0;
    virtual std::int32_t GetTaskCount() = 0;
};

// The tasks waiting for one task class, first in, first out.
struct ITaskList : Rtl::IInterface {
    TN_INTERFACE(ITaskList, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A08}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ITask> GetTask(std::int32_t index) = 0;
    virtual std::int32_t AddTask(ITask* task) = 0;
    virtual void DeleteTask(std::int32_t index) = 0;
};

// One task list per task class name, in the order the first task of each class was queued.
struct ITaskQueue : Rtl::IInterface {
    TN_INTERFACE(ITaskQueue, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A09}");
    virtual std::int32_t GetQueueCount() = 0;
    virtual std::string GetQueueName(std::int32_t index) = 0;
    virtual Rtl::Intf<ITaskList> GetQueuedTasks(std::int32_t index) = 0;
    virtual void ClearQueue() = 0;
    virtual void DeleteEmptyQueue(std::int32_t index) = 0;
    virtual void DeleteRunningTask(ITaskList* list, std::int32_t index) = 0;
    // Every direct task of the job (a contained job as a job).
    virtual void QueueJob(IJob* job) = 0;
    virtual void QueueTask(ITask* task) = 0;
    // Takes the job's direct tasks (a contained job's recursively) out of the queue; false when one was not found
    // (the rest is then left in place).
    virtual bool RemoveJob(IJob* job) = 0;
};

struct IJobWrapper : Rtl::IInterface {
    TN_INTERFACE(IJobWrapper, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A0A}");
    virtual TJobEvent GetEvent() = 0;
    virtual Rtl::Intf<IJob> GetJob() = 0;
};

// The scheduled jobs with their events.
struct IJobList : Rtl::IInterface {
    TN_INTERFACE(IJobList, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A0B}");
    virtual std::int32_t GetCount() = 0;
    virtual TJobEvent GetEvent(std::int32_t index) = 0;
    virtual Rtl::Intf<IJob> GetJob(std::int32_t index) = 0;
    virtual std::int32_t AddJob(IJob* job, TJobEvent event) = 0;
    virtual void Delete(std::int32_t index) = 0;
    // Searched from the end; -1 when absent.
    virtual std::int32_t IndexOfJob(IJob* job) = 0;
};

// The job scheduler service (class alias "JobScheduler").
struct IJobScheduler : IService {
    TN_INTERFACE(IJobScheduler, "{5E1A7C20-8B36-4D94-A0F2-6C3B9E1D7A0C}");
    virtual Rtl::Intf<IJob> CreateJob() = 0;
    // Takes a job that has not started out of the queue (its event is not called); false otherwise or when not
    // all of its tasks were found.
    virtual bool RemoveScheduledJob(IJob* job) = 0;
    // Validates the job (1116, 1117), then queues its tasks; the event is called when it has finished.
    virtual void ScheduleJob(IJob* job, TJobEvent jobEvent) = 0;
};

// The registry of task classes, installed when the framework library loads (1111 before that).
Rtl::Intf<ITaskRegistry> TaskRegistry();
// A second call raises 1112.
void SetTaskRegistryImplementor(ITaskRegistry* registry);

} // namespace BaseRuntime
