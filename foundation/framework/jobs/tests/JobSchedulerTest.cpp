/*
 * Tests the job scheduler with real worker threads whose tasks stop at a gate until the test lets
 * them through, so each state in between can be checked without timing guesses. The test body runs
 * on the main thread and must keep pumping the main loop while it waits, because finished jobs are
 * reported there. Tasks reach the gate through a global pointer, and a global count of live
 * workers tells when no thread can touch it any more. The fixture registers the task classes and
 * takes them out again after the workers are gone. Status and settings tests need no running tasks
 * and do without the fixture.
 */
#include "foundation/framework/jobs/impJobScheduler.h"
#include "foundation/testsupport/ServiceHarness.h"

#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace JobSchedulerTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

constexpr std::uint32_t Patience = 5000; // ms: far more than any step takes

// Where the tasks of a test meet: each task waits at the gate until the test opens it for its tag.
struct TGate {
    // Guards the fields below while workers may be in the gate.
    std::mutex M;
    std::condition_variable Cv;
    std::map<std::string, bool> Open;
    // Stays set, so tasks that arrive after ReleaseAll pass as well.
    bool OpenAll = false;
    int Running = 0;
    int MaxRunning = 0;
    std::vector<std::string> Log;

    // Called on the worker's thread. A task waiting here counts as running, so Running shows how
    // many workers the scheduler has started and not yet got back from the gate.
    void Pass(const std::string& tag) {
        std::unique_lock<std::mutex> lk(M);
        ++Running;
        // The highest number seen at once: with t1 and t2 inside it is 2, and it stays 2 when t3
        // enters after one has left.
        MaxRunning = std::max(MaxRunning, Running);
        Log.push_back("start " + tag);
        Cv.notify_all();
        // The wait gives up the lock, so other tasks can enter and the test can look. Testing the
        // flags rather than the wake-up itself covers spurious wake-ups and a tag released before
        // its task arrived.
        Cv.wait(lk, [&] { return OpenAll || Open[tag]; });
        --Running;
        Log.push_back("end " + tag);
        Cv.notify_all();
    }
    void Release(const std::string& tag) {
        std::lock_guard<std::mutex> g(M);
        Open[tag] = true;
        Cv.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard<std::mutex> g(M);
        OpenAll = true;
        Cv.notify_all();
    }
    int RunningNow() {
        std::lock_guard<std::mutex> g(M);
        return Running;
    }
    // Looks in the log, so it stays true after the task has ended.
    bool Started(const std::string& tag) {
        std::lock_guard<std::mutex> g(M);
        return std::find(Log.begin(), Log.end(), "start " + tag) != Log.end();
    }
    // Returns a copy, so the caller can compare it while workers go on logging.
    std::vector<std::string> LogNow() {
        std::lock_guard<std::mutex> g(M);
        return Log;
    }
};
// Set by the fixture for the length of one test; tasks run on worker threads and have no other way
// to the fixture's gate.
TGate* Gate = nullptr;
// Counts thread objects, not running tasks. Atomic because workers and the test's thread both use
// it.
std::atomic<int> LiveWorkers{0};

class TProbeTask : public TTask {
    TN_CLASS(TProbeTask, TTask)
public:
    TProbeTask() = default;
    explicit TProbeTask(std::string tag, bool raise = false) : Tag(std::move(tag)), Raise(raise) {}
    // Raises only after passing the gate, so a failing task still logs its end and the test
    // decides when it fails.
    virtual void Work() {
        Gate->Pass(Tag);
        if (Raise) throw ENelkoException(Tag + " failed");
    }
    std::string Tag;
    bool Raise = false;
};

// A class of its own, allowed one task at a time.
class TSoloTask : public TProbeTask {
    TN_CLASS(TSoloTask, TProbeTask)
public:
    using TProbeTask::TProbeTask;
};

// A class nobody registers.
class TStrayTask : public TProbeTask {
    TN_CLASS(TStrayTask, TProbeTask)
public:
    using TProbeTask::TProbeTask;
};

class TProbeThread : public TSchedulerThread {
    TN_CLASS(TProbeThread, TSchedulerThread)
public:
    // Counted from construction to destruction, so zero means that no worker object is left, not
    // merely that the tasks have returned.
    TProbeThread() { ++LiveWorkers; }
    ~TProbeThread() override { --LiveWorkers; }

protected:
    // The static cast holds because this thread class is registered only for TProbeTask and a
    // descendant of it.
    void Run(ITask* task) override {
        static_cast<TProbeTask*>(Rtl::Supports<IIntfPersistent>(task)->GetAsObject())->Work();
    }
};

// Serves only as a valid thread class that differs from the registered one.
class TOtherThread : public TSchedulerThread {
    TN_CLASS(TOtherThread, TSchedulerThread)
};

// Needs no lock: job events arrive on the main thread, which is also the one that reads Seen.
struct TJobEvents : Rtl::TObject {
    std::vector<std::string> Seen;
    // Every plain job is named "TJob", so the entries tell how a job ended but not which one.
    void Done(IJob* job, bool complete) { Seen.push_back(std::string(complete ? "complete " : "ended ") + job->GetName()); }
    TJobEvent Handler() { return TJobEvent::Bind<&TJobEvents::Done>(this); }
};

// Pumps the main loop while it polls the condition; merely sleeping would block the very events
// many tests wait for. False when the time runs out first.
template <class F>
bool WaitFor(F f) {
    return Core::pumpUntil(f, Patience);
}

Intf<ITask> Task(const std::string& tag, bool raise = false) { return Intf<ITask>(Rtl::New<TProbeTask>(tag, raise)); }
Intf<ITask> Solo(const std::string& tag) { return Intf<ITask>(Rtl::New<TSoloTask>(tag)); }

// Gives 0 when nothing was raised, which matches none of the expected numbers. Exceptions of other
// types pass through and fail the test.
std::int32_t ErrorNo(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        return e.ErrorNo();
    }
    return 0;
}

class JobSchedulerTest : public ::testing::Test {
protected:
    // The limits matter to the tests: two TProbeTask workers may run at once, but only one
    // TSoloTask worker.
    void SetUp() override {
        Gate = &TheGate;
        TaskRegistry()->RegisterTask(&TProbeTask::StaticClass(), &TProbeThread::StaticClass(), 2);
        TaskRegistry()->RegisterTask(&TSoloTask::StaticClass(), &TProbeThread::StaticClass(), 1);
    }
    void TearDown() override {
        // The gate must open first: a worker still blocked in it would never end, and the wait
        // below would run out of time.
        TheGate.ReleaseAll();
        // Workers are not waited for by the scheduler; the test waits so that none outlives it.
        EXPECT_TRUE(WaitFor([] { return LiveWorkers.load() == 0; }));
        // The registry outlives the test, so each registration is undone here; a test that
        // registers a class once more has to undo that itself.
        TaskRegistry()->UnregisterTask(&TProbeTask::StaticClass());
        TaskRegistry()->UnregisterTask(&TSoloTask::StaticClass());
        Gate = nullptr;
    }
    Intf<IJobScheduler> Load() {
        return Rtl::Supports<IJobScheduler>(Framework.Load("JobScheduler"));
    }
    // The queue and the job list can be reached only through the implementing class, not through
    // the service's interface.
    TJobScheduler* Impl(const Intf<IJobScheduler>& s) {
        return static_cast<TJobScheduler*>(Rtl::Supports<INelkoIntfRoot>(s)->AsObject());
    }
    // Tasks of the class waiting in the scheduler's queue.
    int Queued(const Intf<IJobScheduler>& s, const std::string& className) {
        // Held across the whole search, so that the task thread can't remove a list between the
        // count and the access by index.
        std::lock_guard<std::recursive_mutex> g(impJobScheduler::SchedulerLock());
        Intf<ITaskQueue> queue = Impl(s)->TaskQueue();
        for (int i = 0; i < queue->GetQueueCount(); ++i)
            if (queue->GetQueueName(i) == className) return queue->GetQueuedTasks(i)->GetCount();
        // A class has a list only once a task of it was queued, so a missing list and an empty one
        // both count as 0.
        return 0;
    }
    // The name must be a registered one: the index is passed on without a check for -1. The count
    // in the result is live, not a snapshot.
    Intf<ITaskInfo> Info(const std::string& className) {
        auto impl = Rtl::Supports<ITaskRegistryImpl>(TaskRegistry());
        return impl->GetAvailableTask(impl->IndexOfTask(className));
    }

    // Declared first and so destroyed last, after the framework and the event receiver.
    TGate TheGate;
    TnTest::TServiceHarness Framework;
    TJobEvents Events;
};

// A mix of finished and waiting tasks counts as running even if none runs at that moment, and
// entries recorded as ssNotFound don't hold back a finished result.
TEST(JobStatusTest, CombinedStatusOfRecordedTasks) {
    struct Case {
        std::vector<TScheduleStatus> Statuses;
        TScheduleStatus Expected;
    };
    const std::vector<Case> cases = {
        {{}, ssNotFound},
        {{ssWaiting, ssWaiting}, ssWaiting},
        {{ssFinished, ssFinished}, ssFinished},
        {{ssFinished, ssWaiting}, ssRunning},
        {{ssWaiting, ssFinished}, ssRunning},
        {{ssWaiting, ssRunning, ssWaiting}, ssRunning},
        {{ssNotFound, ssFinished}, ssFinished},
    };
    for (const Case& c : cases) {
        Intf<ITaskStatusInfo> info(Rtl::New<TTaskStatusInfo>());
        // The temporary reference ends with this statement; from then on the record's own
        // reference keeps the task alive.
        for (TScheduleStatus s : c.Statuses) info->AddTask(Task("t").get(), s);
        EXPECT_EQ(info->GetTaskStatus(), c.Expected);
    }
}

// Works on jobs alone and plays the worker's part by calling TaskEventOccurred by hand, so no
// registration or scheduler is needed.
TEST(JobStatusTest, TasksBelongToOneJobAndChainOnce) {
    Intf<IJob> job(Rtl::New<TJob>());
    EXPECT_EQ(job->GetName(), "TJob");
    EXPECT_EQ(job->GetStatus(), ssNotFound);
    Intf<ITask> a = Task("a"), b = Task("b");
    // Chained before the task is added, because AddTask gives the job to the whole chain as it
    // stands at that moment.
    a->SetNextTask(b.get());
    EXPECT_EQ(ErrorNo([&] { a->SetNextTask(b.get()); }), 1114);
    EXPECT_EQ(job->AddTask(a.get()), 0);
    EXPECT_EQ(b->GetJob(), job); // the chain belongs to the job
    EXPECT_EQ(static_cast<TJob*>(Rtl::Supports<IIntfPersistent>(job)->GetAsObject())->TaskStatus(b.get()), ssWaiting);
    Intf<IJob> other(Rtl::New<TJob>());
    EXPECT_EQ(ErrorNo([&] { other->AddTask(a.get()); }), 1113);
    // The refused task must leave no trace in the second job.
    EXPECT_EQ(other->GetTaskCount(), 0);
    EXPECT_EQ(job->GetStatus(), ssWaiting);
    // A timeout of 0 only asks whether the finished event is set, without waiting.
    EXPECT_EQ(job->WaitFor(0), Core::wrTimeout);
    auto impl = Rtl::Supports<IJobImpl>(job);
    impl->TaskEventOccurred(a.get(), teBeforeRun);
    EXPECT_EQ(job->GetStatus(), ssRunning);
    impl->TaskEventOccurred(a.get(), teAfterRun);
    EXPECT_EQ(job->GetStatus(), ssRunning); // b still waits
    // The task goes from waiting straight to finished; no teBeforeRun is needed in between.
    impl->TaskEventOccurred(b.get(), teAfterRun);
    EXPECT_EQ(job->GetStatus(), ssFinished);
    EXPECT_EQ(job->WaitFor(0), Core::wrSignaled);
}

// The fixture has already registered TProbeTask with TProbeThread and 2, so each call here is
// measured against that entry.
TEST_F(JobSchedulerTest, RegistrationsMustAgreeAndCount) {
    EXPECT_EQ(ErrorNo([] { TaskRegistry()->RegisterTask(&TProbeTask::StaticClass(), &TProbeThread::StaticClass(), 3); }),
              1118);
    EXPECT_EQ(ErrorNo([] { TaskRegistry()->RegisterTask(&TProbeTask::StaticClass(), &TOtherThread::StaticClass(), 2); }),
              1119);
    EXPECT_THROW(TaskRegistry()->RegisterTask(&TProbeTask::StaticClass(), &TProbeTask::StaticClass(), 2), ENelkoException);
    // Uses a class that isn't registered yet, so the refusal comes from the count of 0 and not
    // from a mismatch with an earlier registration.
    EXPECT_THROW(TaskRegistry()->RegisterTask(&TStrayTask::StaticClass(), &TProbeThread::StaticClass(), 0),
                 ENelkoException);
    // An identical registration only raises the count from 1 to 2. One unregistration brings it
    // back to 1, which is left for TearDown.
    TaskRegistry()->RegisterTask(&TProbeTask::StaticClass(), &TProbeThread::StaticClass(), 2);
    EXPECT_EQ(Info("TProbeTask")->GetRegistrationCount(), 2);
    TaskRegistry()->UnregisterTask(&TProbeTask::StaticClass());
    // The lower-case name finds the same entry: class names are looked up without regard to case.
    EXPECT_EQ(Info("tprobetask")->GetRegistrationCount(), 1);
    EXPECT_EQ(ErrorNo([] { SetTaskRegistryImplementor(TaskRegistry().get()); }), 1112);
}

// The unregistered task sits in an inner job behind a valid task of the outer one, so the check
// must go into contained jobs and must finish before anything is queued.
TEST_F(JobSchedulerTest, SchedulingChecksTheJobFirst) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> empty = s->CreateJob();
    EXPECT_EQ(ErrorNo([&] { s->ScheduleJob(empty.get(), Events.Handler()); }), 1116);
    Intf<IJob> outer = s->CreateJob();
    outer->AddTask(Task("fine").get());
    Intf<IJob> inner = s->CreateJob();
    inner->AddTask(Intf<ITask>(Rtl::New<TStrayTask>("stray")).get());
    outer->AddTask(inner.get());
    // Caught here rather than with ErrorNo because the message has to be checked too: it names the
    // inner task's class, not the job's.
    try {
        s->ScheduleJob(outer.get(), Events.Handler());
        FAIL();
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.ErrorNo(), 1117);
        EXPECT_EQ(e.Message(), "Task TStrayTask is not a registered task");
    }
    EXPECT_EQ(Impl(s)->JobList()->GetCount(), 0);
    EXPECT_EQ(Queued(s, "TProbeTask"), 0);
}

TEST_F(JobSchedulerTest, AClassRunsNoMoreTasksAtOnceThanAllowed) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> job = s->CreateJob();
    for (const char* tag : {"t1", "t2", "t3"}) job->AddTask(Task(tag).get());
    s->ScheduleJob(job.get(), Events.Handler());
    ASSERT_TRUE(WaitFor([&] { return TheGate.RunningNow() == 2; }));
    EXPECT_EQ(Info("TProbeTask")->GetCurrentCount(), 2);
    // Stable while the gate is shut: neither running task can end and free a place.
    EXPECT_EQ(Queued(s, "TProbeTask"), 1); // the third waits for a free place
    EXPECT_EQ(job->GetStatus(), ssRunning);
    TheGate.Release("t1");
    TheGate.Release("t2");
    ASSERT_TRUE(WaitFor([&] { return TheGate.Started("t3"); }));
    TheGate.Release("t3");
    ASSERT_TRUE(WaitFor([&] { return !Events.Seen.empty(); }));
    EXPECT_EQ(Events.Seen, std::vector<std::string>({"complete TJob"}));
    // Read without the lock, which is fine now that all three tasks have left the gate.
    EXPECT_EQ(TheGate.MaxRunning, 2);
    EXPECT_EQ(job->GetStatus(), ssFinished);
    EXPECT_EQ(job->WaitFor(0), Core::wrSignaled);
    EXPECT_EQ(Impl(s)->JobList()->GetCount(), 0);
}

// TProbeTask allows two workers at once, so it is the chain and not the limit that makes b wait
// for a.
TEST_F(JobSchedulerTest, AChainedTaskRunsAfterItsPredecessor) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> job = s->CreateJob();
    Intf<ITask> a = Task("a"), b = Task("b");
    a->SetNextTask(b.get());
    job->AddTask(a.get());
    s->ScheduleJob(job.get(), Events.Handler());
    ASSERT_TRUE(WaitFor([&] { return TheGate.Started("a"); }));
    EXPECT_EQ(Queued(s, "TProbeTask"), 0); // b is not queued before a has finished
    TheGate.Release("a");
    ASSERT_TRUE(WaitFor([&] { return TheGate.Started("b"); }));
    // One task finished and one running, so the job isn't finished between the links of its chain.
    EXPECT_EQ(job->GetStatus(), ssRunning);
    TheGate.Release("b");
    ASSERT_TRUE(WaitFor([&] { return !Events.Seen.empty(); }));
    EXPECT_EQ(TheGate.LogNow(), std::vector<std::string>({"start a", "end a", "start b", "end b"}));
    EXPECT_EQ(job->GetStatus(), ssFinished);
    EXPECT_EQ(Events.Seen.size(), 1u);
}

TEST_F(JobSchedulerTest, AJobOfJobsFinishesWithItsInnerTasks) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> outer = s->CreateJob();
    Intf<IJob> inner = s->CreateJob();
    outer->AddTask(Task("outer").get());
    inner->AddTask(Solo("inner").get());
    outer->AddTask(inner.get());
    s->ScheduleJob(outer.get(), Events.Handler());
    // May come before the task has reached the gate; the flag is remembered. The inner task has a
    // class of its own and its own place to run.
    TheGate.Release("outer");
    ASSERT_TRUE(WaitFor([&] { return TheGate.Started("inner"); }));
    // The log can hold only three entries while "inner" is shut in: both starts and the end of
    // "outer". Three entries therefore prove that the outer task has left the gate.
    ASSERT_TRUE(WaitFor([&] { return TheGate.LogNow().size() >= 3; })); // outer's task has ended
    // Delivers whatever is pending, so an event sent too early would show up in the next check.
    Core::processPending();
    EXPECT_TRUE(Events.Seen.empty());
    EXPECT_EQ(outer->GetStatus(), ssRunning);
    TheGate.Release("inner");
    ASSERT_TRUE(WaitFor([&] { return !Events.Seen.empty(); }));
    EXPECT_EQ(outer->GetStatus(), ssFinished);
    EXPECT_EQ(inner->GetStatus(), ssFinished);
    // With all workers gone no further event can be triggered by a task; one more pump then shows
    // that the outer job was reported once and the inner job, never scheduled itself, not at all.
    ASSERT_TRUE(WaitFor([] { return LiveWorkers.load() == 0; }));
    Core::processPending();
    EXPECT_EQ(Events.Seen, std::vector<std::string>({"complete TJob"}));
}

// Both jobs use TSoloTask with its single place, so the second job is sure to wait in the queue
// while "busy" is held at the gate.
TEST_F(JobSchedulerTest, RemovingAWaitingJobTakesItsTasksOut) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> first = s->CreateJob();
    first->AddTask(Solo("busy").get());
    s->ScheduleJob(first.get(), Events.Handler());
    ASSERT_TRUE(WaitFor([&] { return TheGate.Started("busy"); }));
    Intf<IJob> second = s->CreateJob();
    second->AddTask(Solo("later").get());
    s->ScheduleJob(second.get(), Events.Handler());
    EXPECT_EQ(second->GetStatus(), ssWaiting);
    EXPECT_FALSE(s->RemoveScheduledJob(first.get())); // it runs
    EXPECT_TRUE(s->RemoveScheduledJob(second.get()));
    EXPECT_EQ(Queued(s, "TSoloTask"), 0);
    EXPECT_FALSE(s->RemoveScheduledJob(second.get())); // not scheduled any more
    TheGate.Release("busy");
    ASSERT_TRUE(WaitFor([&] { return !Events.Seen.empty(); }));
    EXPECT_EQ(Events.Seen.size(), 1u); // the removed job's event is not called
    EXPECT_FALSE(TheGate.Started("later"));
    // Taking a job out of the queue doesn't touch its recorded status.
    EXPECT_EQ(second->GetStatus(), ssWaiting);
}

TEST_F(JobSchedulerTest, ShuttingDownEndsScheduledJobs) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> running = s->CreateJob();
    running->AddTask(Solo("running").get());
    s->ScheduleJob(running.get(), Events.Handler());
    ASSERT_TRUE(WaitFor([&] { return TheGate.Started("running"); }));
    Intf<IJob> waiting = s->CreateJob();
    waiting->AddTask(Solo("waiting").get());
    s->ScheduleJob(waiting.get(), Events.Handler());
    // The events are called during the call itself, on this thread, so the next check needs no
    // pumping. The running job is ended as well as the waiting one.
    Rtl::Supports<IService>(s)->Shutdown();
    EXPECT_EQ(Events.Seen, std::vector<std::string>({"ended TJob", "ended TJob"}));
    EXPECT_EQ(Queued(s, "TSoloTask"), 0);
    EXPECT_THROW(s->ScheduleJob(waiting.get(), Events.Handler()), ENelkoException);
    // The running worker is not waited for; it ends on its own.
    TheGate.Release("running");
    ASSERT_TRUE(WaitFor([] { return LiveWorkers.load() == 0; }));
    EXPECT_FALSE(TheGate.Started("waiting"));
    // The worker that finished after the shut-down must not cause a second event for its job.
    EXPECT_EQ(Events.Seen.size(), 2u);
    Rtl::Supports<IService>(s)->StartUp(); // back to where the manager expects it
}

TEST_F(JobSchedulerTest, AnExceptionInATaskIsReportedAndTheTaskStillFinishes) {
    std::vector<std::string> reported;
    // The hook writes to a local vector, so the previous hook is put back before the test returns
    // from its last checks.
    Core::TThreadExceptionHook old = Core::SetThreadExceptionHook(
        [&](Core::TThread* thread, std::exception_ptr error, const std::string&) {
            reported.push_back(std::string(thread->ClassName()) + ": " +
                               Rtl::TApplication::ExceptionMessage(error));
        });
    Intf<IJobScheduler> s = Load();
    Intf<IJob> job = s->CreateJob();
    job->AddTask(Task("boom", true).get());
    s->ScheduleJob(job.get(), Events.Handler());
    TheGate.Release("boom");
    ASSERT_TRUE(WaitFor([&] { return !Events.Seen.empty(); }));
    Core::SetThreadExceptionHook(old);
    EXPECT_EQ(reported, std::vector<std::string>({"TProbeThread: boom failed"}));
    EXPECT_EQ(job->GetStatus(), ssFinished);
    // The failed task has given its place back; otherwise each exception would lower the number of
    // workers the class can still have.
    EXPECT_EQ(Info("TProbeTask")->GetCurrentCount(), 0);
}

// A chained task of an unknown class shows up only when its predecessor has finished. It is then
// counted as finished without running, so the job can still complete.
TEST_F(JobSchedulerTest, AChainedTaskOfAnUnregisteredClassEndsTheJobWithAnError) {
    Intf<IJobScheduler> s = Load();
    Intf<IJob> job = s->CreateJob();
    Intf<ITask> a = Task("a");
    Intf<ITask> stray(Rtl::New<TStrayTask>("stray"));
    a->SetNextTask(stray.get());
    job->AddTask(a.get());
    s->ScheduleJob(job.get(), Events.Handler()); // chained tasks are not checked here
    TheGate.Release("a");
    ASSERT_TRUE(WaitFor([&] { return !Events.Seen.empty(); }));
    EXPECT_FALSE(TheGate.Started("stray"));
    EXPECT_EQ(job->GetStatus(), ssFinished);
    ASSERT_FALSE(Framework.Errors->Reports.empty());
    // The same number and text as when scheduling refuses a job, but delivered as an error report,
    // since no caller is left to catch an exception.
    EXPECT_EQ(Framework.Errors->Reports.back().ErrorNo, 1117u);
    EXPECT_EQ(Framework.Errors->Reports.back().Message, "Task TStrayTask is not a registered task");
}

// Without Debug the other values are ignored. With it, the priority is kept between tpLowest (1)
// and tpHigher (4), so 9 becomes 4 and 0 becomes 1; text that is no number leaves the default,
// tpLower or a delay of 0.
TEST(JobSchedulerSettingsTest, SettingsComeFromTheConfigurationInDebugModeOnly) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> Values;
        bool Debug;
        TThreadPriority Priority;
        int Delay;
    };
    const std::vector<Case> cases = {
        {{}, false, tpLower, 0},
        {{{"Debug", "no"}, {"ThreadPriority", "4"}, {"ThreadDelaySeconds", "8"}}, false, tpLower, 0},
        {{{"Debug", "YES"}, {"ThreadPriority", "4"}, {"ThreadDelaySeconds", "8"}}, true, tpHigher, 8},
        {{{"Debug", "yes"}, {"ThreadPriority", "9"}}, true, tpHigher, 0},
        {{{"Debug", "yes"}, {"ThreadPriority", "0"}}, true, tpLowest, 0},
        {{{"Debug", "yes"}, {"ThreadPriority", "high"}, {"ThreadDelaySeconds", "x"}}, true, tpLower, 0},
    };
    for (const Case& c : cases) {
        TnTest::TServiceHarness framework;
        // The values must be in place before Load, because the service reads them as it starts;
        // hence also a new framework for each case.
        for (const auto& [name, value] : c.Values) framework.ConfigFolder("JobScheduler")->AddValue(name, value);
        Intf<IJobScheduler> s = Rtl::Supports<IJobScheduler>(framework.Load("JobScheduler"));
        auto* impl = static_cast<TJobScheduler*>(Rtl::Supports<INelkoIntfRoot>(s)->AsObject());
        EXPECT_EQ(impl->Debug(), c.Debug);
        EXPECT_EQ(impl->WorkerPriority(), c.Priority);
        EXPECT_EQ(impl->ThreadDelaySeconds(), c.Delay);
    }
}

} // namespace

} // namespace JobSchedulerTests
