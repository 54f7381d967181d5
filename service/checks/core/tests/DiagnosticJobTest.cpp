// The diagnostic job: its states and the alarms of wrong-state calls, results reported twice and after the reset,
// the waits and the answers they accept or ignore, AutoExecute, instructions by number, the worker suspended,
// resumed and terminated at its check points, and the instrument status service found by its class name.
#include "service/checks/core/CheckFiles.h"
#include "service/checks/core/DiagnosticJob.h"

#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DiagnosticJobTests {

using namespace CheckCore;

// A check whose execution runs the test's body on the worker.
class TProbeCheck : public TDiagnosticJob {
    // The expected alarm lines carry the class name TProbeCheck, so renaming the class means
    // changing them too.
    TN_CLASS(TProbeCheck, TDiagnosticJob)
public:
    explicit TProbeCheck(int number) : TDiagnosticJob(number) {}
    // Joins the worker while Body and BodyDone still exist. Left to the base destructor, the
    // worker could still be running after these members and the ExecuteCheck override are gone.
    ~TProbeCheck() override { EndWorker(); }
    void InitCheck() override {
        inherited::InitCheck();
        // AutoExecute has to follow the inherited call, which moves the job to idsInit, the state
        // that execution requires.
        if (AutoStart) AutoExecute();
    }
    // The inherited call comes first because it sets idsRunning, the state in which a body may
    // report its result. BodyDone becomes true only when Body returns; a body left by termination
    // or by an exception keeps it false, which several tests rely on.
    void ExecuteCheck() override {
        inherited::ExecuteCheck();
        if (Body) Body(*this);
        BodyDone = true;
    }
    // AutoStart and Body are plain members used by the worker, so tests set them before Resume;
    // BodyDone is polled while the worker runs and is therefore atomic.
    bool AutoStart = false;
    std::function<void(TProbeCheck&)> Body;
    std::atomic<bool> BodyDone{false};
};

// The check form's view of a job: its notifications as "name=value", taken on the main loop.
struct TFormProbe {
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    TFormProbe() {
        // The binding keeps this object's address, so a probe must stay where it was built.
        Mediator.Observers()->Add()->OnBOValueUpdate =
            MediatorKit::TUpdateValueEvent::Bind<&TFormProbe::ValueUpdate>(this);
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    // Several rounds let events queued during an earlier round be collected too. The list is
    // returned as a copy and not emptied; a test that wants later entries alone clears Values
    // itself.
    std::vector<std::string> Taken() {
        for (int i = 0; i < 5; ++i) Core::processPending();
        return Values;
    }
    // One round is enough because Until calls this repeatedly. The search covers everything
    // collected so far, so an entry from earlier in the test matches as well.
    bool Has(const std::string& entry) {
        Core::processPending();
        return std::find(Values.begin(), Values.end(), entry) != Values.end();
    }
};

// Gives each test a job for check 7 with a form probe attached. The job is created suspended, so
// tests that call InitCheck or ExecuteCheck directly run them on their own thread, and the worker
// comes in only with Resume.
class DiagnosticJob : public ::testing::Test {
protected:
    void SetUp() override {
        SetCheckFilesFolder(Folder.Path().string());
        // Must be written before the job is made: the job's constructor reads this file and raises
        // an exception without it.
        std::ofstream(Folder.File("DiagnosticChecks.xml"))
            << R"(<Checks><Check id="0000"><I id="1" text="Initialising the scanner..."/></Check>)"
               R"(<Check id="7"><I id="3" text="Open the door."/><I id="4" text=""/></Check></Checks>)";
        // Percent is static, hence the return to 100 in TearDown; otherwise the 1 would carry over
        // to tests run later in the same process.
        TCheckClock::Percent = 1;
        Job = std::make_unique<TProbeCheck>(7);
        Job->SetName("Probe check");
        Job->Attach(Form.Mediator.Observers());
    }
    void TearDown() override {
        // A test may have freed the job itself, so the pointer is checked before the form is
        // detached.
        if (Job) Job->Detach(Form.Mediator.Observers());
        Job.reset();
        TCheckClock::Percent = 100;
        SetCheckFilesFolder("");
    }
    // Waits while running the main loop, because the form's notifications are delivered there; a
    // wait that blocked this thread would not see them arrive.
    bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 5000); }
    std::vector<std::string> Alarms() { return Facade.Lines("error|"); }
    // Asks for the complete line with id and level. A text that ends in "Instruction: " therefore
    // counts empty instructions alone, not those followed by words.
    std::vector<std::string> Traces(const std::string& text) { return Facade.Lines("app|" + text + "|CheckInfo|50"); }

    TnTest::TempFolder Folder;
    ServiceTestKit::TFacadeScope Facade;
    TFormProbe Form;
    // Declared last and so destroyed first, while the mediator and the facade it reports to still
    // exist.
    std::unique_ptr<TProbeCheck> Job;
};

TEST_F(DiagnosticJob, TransitionsInTheirStatesAndTheAlarmsOfWrongStates) {
    EXPECT_EQ(idsNotStarted, Job->CheckState());
    // Both calls come too early: they leave the state as it is and raise one alarm each.
    Job->ExecuteCheck();
    Job->ResetCheck();
    EXPECT_EQ(idsNotStarted, Job->CheckState());
    Job->InitCheck();
    EXPECT_EQ(idsInit, Job->CheckState());
    Job->InitCheck();
    EXPECT_EQ(idsInit, Job->CheckState());
    Job->ExecuteCheck();
    EXPECT_EQ(idsRunning, Job->CheckState());
    Job->ResetCheck(); // not finished: stays running
    EXPECT_EQ(idsRunning, Job->CheckState());
    // Four wrong calls give four alarms in call order, and the number names the refused step:
    // 640000002 for Init, 640000003 for Execute, 640000005 for Reset.
    EXPECT_EQ((std::vector<std::string>{
                  "error|640000003|2|TProbeCheck|0|640000003 State Error in Check Probe check. Not in state "
                  "\"Init\" to Execute the Check.",
                  "error|640000005|2|TProbeCheck|0|640000005 State Error in Check Probe check. Not in state "
                  "\"Finished\" to Close the Check.",
                  "error|640000002|2|TProbeCheck|0|640000002 State Error in Check Probe check. Not in state "
                  "\"NotStarted\" to Init the Check.",
                  "error|640000005|2|TProbeCheck|0|640000005 State Error in Check Probe check. Not in state "
                  "\"Finished\" to Close the Check."}),
              Alarms());
    Job->CheckDone(true);
    EXPECT_EQ(idsFinished, Job->CheckState());
    Job->ResetCheck();
    EXPECT_EQ(idsCompleted, Job->CheckState());
    // Still four: the regular way from Running through Finished to Completed raises no alarm.
    EXPECT_EQ(4u, Alarms().size());
}

TEST_F(DiagnosticJob, CheckDoneOutsideRunningReportsAndRaisesItsAlarm) {
    Job->InitCheck();
    // The alarm comes in addition to the report, not in its place: the result is stored and the
    // form is told, yet the state stays at idsInit.
    Job->CheckDone(true);
    EXPECT_EQ(idsInit, Job->CheckState());
    EXPECT_TRUE(Job->CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"CheckDone=True"}), Form.Taken());
    EXPECT_EQ((std::vector<std::string>{"error|640000004|2|TProbeCheck|0|640000004 State Error in Check Probe check. "
                                        "Not in state \"Running\" to Reset the Check."}),
              Alarms());
}

TEST_F(DiagnosticJob, CheckDoneTwiceReportsTwiceAndStaysFinished) {
    Job->InitCheck();
    Job->ExecuteCheck();
    Job->CheckDone(true);
    // idsFinished is accepted like idsRunning, so the repeated call raises no alarm but notifies
    // and traces again.
    Job->CheckDone(true);
    EXPECT_EQ(idsFinished, Job->CheckState());
    EXPECT_EQ((std::vector<std::string>{"CheckDone=True", "CheckDone=True"}), Form.Taken());
    EXPECT_EQ(2u, Traces("Probe check passed").size());
    EXPECT_TRUE(Alarms().empty());
    // A later failure overwrites the result.
    Job->CheckDone(false);
    EXPECT_FALSE(Job->CheckPassed());
    EXPECT_EQ(1u, Traces("Probe check failed").size());
}

TEST_F(DiagnosticJob, CheckDoneAfterTheResetDoesNothing) {
    Job->InitCheck();
    Job->ExecuteCheck();
    Job->CheckDone(false);
    Job->ResetCheck();
    // Delivers what the first result left behind before the lists are emptied, so that anything
    // found later must come from the late call.
    Form.Taken();
    Form.Values.clear();
    Facade.Clear();
    Job->CheckDone(true);
    EXPECT_EQ(idsCompleted, Job->CheckState());
    // The failure reported before the reset is kept, although the late call passes true.
    EXPECT_FALSE(Job->CheckPassed());
    EXPECT_TRUE(Form.Taken().empty());
    EXPECT_TRUE(Facade.Lines().empty());
}

TEST_F(DiagnosticJob, AHaltedCheckReportsItsFailureWithoutAnAlarm) {
    Job->InitCheck();
    // CheckDone accepts idsAborted as well and goes on to idsFinished; from idsInit the same call
    // would raise an alarm.
    Job->SetCheckState(idsAborted);
    Job->CheckDone(false);
    EXPECT_EQ(idsFinished, Job->CheckState());
    EXPECT_TRUE(Alarms().empty());
    EXPECT_EQ((std::vector<std::string>{"CheckDone=False"}), Form.Taken());
}

TEST_F(DiagnosticJob, AbortingAJobThatNeverStartedFinishesItFailedWithoutANotification) {
    // Set to true first, so that the false expected below must come from AbortCheck.
    Job->SetCheckPassed(true);
    Job->AbortCheck();
    EXPECT_EQ(idsFinished, Job->CheckState());
    EXPECT_FALSE(Job->CheckPassed());
    EXPECT_EQ(1u, Traces("Probe check aborted").size());
    EXPECT_TRUE(Form.Taken().empty());
    EXPECT_TRUE(Alarms().empty());
    // Aborting ends in idsFinished, the state ResetCheck asks for, so a job that never ran can
    // still be closed without an alarm.
    Job->ResetCheck();
    EXPECT_EQ(idsCompleted, Job->CheckState());
}

TEST_F(DiagnosticJob, AutoExecuteRunsTheCheckWithoutAnAnswerAndTheFormStillSeesTheStart) {
    Job->AutoStart = true;
    Job->Body = [](TProbeCheck& job) { job.CheckDone(true); };
    EXPECT_TRUE(Job->IsSuspended()); // created suspended
    Job->Resume();
    // BodyDone is set after CheckDone has returned, so the state can be read straight after this
    // wait.
    ASSERT_TRUE(Until([&] { return Job->BodyDone.load(); }));
    EXPECT_EQ(idsFinished, Job->CheckState());
    // AutoExecute leaves no answer behind that a later wait of the body could take by mistake.
    EXPECT_EQ(LBT_UNDEFINED, Job->LastAction());
    ASSERT_TRUE(Until([&] { return Form.Has("CheckDone=True"); }));
    EXPECT_EQ((std::vector<std::string>{"EnableStart=True", "CheckDone=True"}), Form.Taken());
    EXPECT_EQ(1u, Traces("Probe check started").size());
    // The body has ended: the worker suspends itself.
    ASSERT_TRUE(Until([&] { return Job->Worker().Parked(); }));
    EXPECT_TRUE(Job->IsSuspended());
}

TEST_F(DiagnosticJob, TheWaitsAcceptTheirCodesOnlyAndIgnoreTheOthers) {
    // Filled on the worker without a lock. The test reads it only after it has seen BodyDone,
    // whose atomic store orders these writes before the read.
    std::vector<int> answers;
    // Raised before each wait: an unchanged number after an answer shows that the wait still
    // holds, the next number that it has ended.
    std::atomic<int> step{0};
    Job->Body = [&](TProbeCheck& job) {
        step = 1;
        answers.push_back(job.WaitForYesNoDecision());
        step = 2;
        answers.push_back(job.WaitForSelection());
        step = 3;
        job.WaitForNextStep();
        step = 4;
    };
    Job->Resume();
    ASSERT_TRUE(Until([&] { return Form.Has("EnableStart=True"); }));
    Job->SetLastAction(LBT_OK); // not a start: ignored
    // Gives the worker time to react; had LBT_OK been taken as a start, the body would have set
    // step to 1.
    Core::Sleep(20);
    EXPECT_EQ(0, step.load());
    Job->SetLastAction(LBT_START);
    ASSERT_TRUE(Until([&] { return Form.Has("EnableYesNoDecision=True"); }));
    // The accepted LBT_START is cleared before the yes/no question reaches the form, so it cannot
    // count as an answer to it.
    EXPECT_EQ(LBT_UNDEFINED, Job->LastAction());
    for (int ignored : {LBT_OK, LBT_START, LBT_SEL_1}) {
        Job->SetLastAction(ignored);
        Core::Sleep(20);
        EXPECT_EQ(1, step.load()) << ignored;
        EXPECT_EQ(ignored, Job->LastAction()); // the value stays until overwritten
    }
    Job->SetLastAction(LBT_NO);
    ASSERT_TRUE(Until([&] { return step.load() == 2; }));
    // Both neighbours of the valid range are tried: LBT_NO (3) lies below the selections 5 to 16,
    // LBT_LAST (17) just above them.
    for (int ignored : {LBT_NO, LBT_LAST}) {
        Job->SetLastAction(ignored);
        Core::Sleep(20);
        EXPECT_EQ(2, step.load()) << ignored;
    }
    Job->SetLastAction(LBT_SEL_12);
    ASSERT_TRUE(Until([&] { return step.load() == 3; }));
    Job->SetLastAction(LBT_OK);
    ASSERT_TRUE(Until([&] { return Job->BodyDone.load(); }));
    EXPECT_EQ((std::vector<int>{LBT_NO, LBT_SEL_12}), answers);
    EXPECT_EQ(4, step.load());
    // Each wait notifies the form once; ignored answers do not repeat the notification.
    EXPECT_EQ((std::vector<std::string>{"EnableStart=True", "EnableYesNoDecision=True", "EnableSelection=True",
                                        "EnableNextStep=True"}),
              Form.Taken());
}

TEST_F(DiagnosticJob, AnAnswerGivenBeforeItsWaitIsTakenByThatWait) {
    // Given before the worker runs at all. A wait may clear LastAction only when it accepts a
    // code, not on entry, or this start would be lost and the test would time out.
    Job->SetLastAction(LBT_START);
    Job->Body = [](TProbeCheck& job) {
        job.SetLastAction(LBT_SEL_5);
        EXPECT_EQ(LBT_SEL_5, job.WaitForSelection());
    };
    Job->Resume();
    ASSERT_TRUE(Until([&] { return Job->BodyDone.load(); }));
    EXPECT_EQ(LBT_UNDEFINED, Job->LastAction());
}

TEST_F(DiagnosticJob, InstructionsByNumberAndTheirTraces) {
    Job->NotifyId(3, false);
    Job->NotifyId(1, true);
    Job->NotifyId(4, false); // an empty text clears the line
    Job->NotifyId(1, false); // none with that number
    Job->AddTraceEntry(EC_WARNING, "lamp cold");
    EXPECT_EQ((std::vector<std::string>{"UserInfo=Open the door.", "UserInfo=Initialising the scanner...",
                                        "UserInfo=", "UserInfo="}),
              Form.Taken());
    EXPECT_EQ(1u, Traces("Probe check Instruction: Open the door.").size());
    // Number 4 with its empty text and the number 1 missing from check 7 leave the same trace, so
    // the two cases cannot be told apart afterwards.
    EXPECT_EQ(2u, Traces("Probe check Instruction: ").size());
    // The level is the code passed in, 75 for EC_WARNING. The colon after the name keeps the
    // instruction traces out of this search.
    EXPECT_EQ((std::vector<std::string>{"app|Probe check: lamp cold|CheckInfo|75"}), Facade.Lines("app|Probe check: "));
}

TEST_F(DiagnosticJob, WithoutTheInstructionFileNoJobIsMade) {
    // The job from SetUp was made while the file was there; a second job reads it again and fails.
    std::filesystem::remove(Folder.File("DiagnosticChecks.xml"));
    EXPECT_EQ("Unable to load xml diagnostic check file DiagnosticChecks.xml!",
              TnTest::MessageOf<Rtl::Exception>([] { TProbeCheck job(7); }));
}

TEST_F(DiagnosticJob, AParkedWorkerIsTerminatedOutOfItsWaitAndTheCheckBodyIsLeft) {
    std::atomic<bool> afterWait{false};
    Job->AutoStart = true;
    Job->Body = [&](TProbeCheck& job) {
        job.WaitForNextStep();
        afterWait = true;
    };
    Job->Resume();
    ASSERT_TRUE(Until([&] { return Form.Has("EnableNextStep=True"); }));
    // Suspend is a request that the worker follows at its next check point, so the test waits for
    // Parked before it relies on the worker standing still.
    Job->Suspend();
    ASSERT_TRUE(Until([&] { return Job->Worker().Parked(); }));
    EXPECT_TRUE(Job->IsSuspended());
    // An answer while parked is not taken.
    Job->SetLastAction(LBT_OK);
    Core::Sleep(20);
    EXPECT_FALSE(afterWait.load());
    // Terminate has to release a parked worker too; otherwise the join in EndWorker would block.
    Job->Terminate();
    EXPECT_TRUE(Job->IsTerminated());
    Job->EndWorker(); // joins
    EXPECT_TRUE(Job->Worker().Finished());
    EXPECT_FALSE(afterWait.load());
    EXPECT_FALSE(Job->BodyDone.load());
    // Ending the worker does not touch the check's state: it stays at idsRunning and is not turned
    // into idsAborted.
    EXPECT_EQ(idsRunning, Job->CheckState());
}

TEST_F(DiagnosticJob, ASuspendedWorkerParksInItsSleepAndGoesOnWhenResumed) {
    std::atomic<int> slept{0};
    Job->AutoStart = true;
    Job->Body = [&](TProbeCheck& job) {
        for (int i = 0; i < 1000000 && !job.Terminated(); ++i) {
            // The job's own Sleep is a check point, which is where a suspended worker parks.
            job.Sleep(100);
            ++slept;
        }
    };
    Job->Resume();
    ASSERT_TRUE(Until([&] { return slept.load() > 2; }));
    Job->Suspend();
    ASSERT_TRUE(Until([&] { return Job->Worker().Parked(); }));
    // Read only once the worker is parked, so no increment is under way and the comparison after
    // the pause is exact.
    const int parkedAt = slept.load();
    Core::Sleep(30);
    EXPECT_EQ(parkedAt, slept.load());
    Job->Resume();
    EXPECT_FALSE(Job->IsSuspended());
    // Several further rounds are asked for, to show that the loop really goes on.
    ASSERT_TRUE(Until([&] { return slept.load() > parkedAt + 2; }));
}

TEST_F(DiagnosticJob, ATerminatedCheckStopsAtItsNextInstruction) {
    std::atomic<int> reached{0};
    Job->AutoStart = true;
    Job->Body = [&](TProbeCheck& job) {
        reached = 1;
        while (!job.Terminated()) Core::Sleep(1);
        // The text still reaches the form; the worker leaves the body from within this call, so
        // reached stays at 1.
        job.NotifyUser("not shown after this");
        reached = 2;
    };
    Job->Resume();
    ASSERT_TRUE(Until([&] { return reached.load() == 1; }));
    Job->Terminate();
    Job->EndWorker();
    EXPECT_EQ(1, reached.load());
    // The worker has been joined by now, so its notification is already queued and Has delivers
    // it.
    EXPECT_TRUE(Form.Has("UserInfo=not shown after this"));
}

TEST_F(DiagnosticJob, FreeingAJobWhoseWorkerWaitsJoinsTheWorkerFirst) {
    Job->Resume();
    // This notification shows that the worker has reached its wait for the start, neither parked
    // nor ended.
    ASSERT_TRUE(Until([&] { return Form.Has("EnableStart=True"); }));
    Job->Detach(Form.Mediator.Observers());
    Job.reset(); // neither suspended nor terminated by a form
    // Getting here is the result: a worker that did not leave its wait would block the reset
    // above.
    SUCCEED();
}

TEST_F(DiagnosticJob, AnExceptionOfTheCheckEndsTheBodyWithATrace) {
    Job->AutoStart = true;
    Job->Body = [](TProbeCheck&) { throw Rtl::Exception("no reply"); };
    Job->Resume();
    // The exception stays inside the worker, which parks just as it does after a normal end.
    ASSERT_TRUE(Until([&] { return Job->Worker().Parked(); }));
    // The exception's message becomes a trace at level 100, the value of EC_ERROR.
    EXPECT_EQ((std::vector<std::string>{"app|Probe check: no reply|CheckInfo|100"}), Facade.Lines("app|Probe check: "));
    EXPECT_FALSE(Job->BodyDone.load());
}

TEST_F(DiagnosticJob, PublishedPropertiesOfTheForm) {
    const Rtl::TPropertyTable& table = TDiagnosticJob::PublishedProperties();
    for (const char* n : {"Name", "LastAction", "HtmlFileName", "CheckPassed", "CheckState", "IsSuspended", "IsTerminated"})
        EXPECT_NE(nullptr, table.Find(n)) << n;
    // The count closes the list: a further published property fails here until it is added above.
    EXPECT_EQ(7, table.Count());
}

// The instrument status service as the overview package registers it: halted when the test says so.
std::atomic<int> gPauses{0}, gResumes{0};
// Global because the test registers the class alone and holds no instance through which it could
// set the state.
std::atomic<bool> gHalted{false};
// The job looks this service up by class name, so the class must keep exactly this name.
// GetInstrumentState, Pause and Resume work with the globals above; the other overrides satisfy
// the interface with fixed or empty results.
class TInstrumentStatusBOService : public ServiceDefinitions::TInstrumentStatusBOServiceInterface {
    TN_CLASS(TInstrumentStatusBOService, ServiceDefinitions::TInstrumentStatusBOServiceInterface)
public:
    TInstrumentStatusBOService() = default;
    void StartUp() override {}
    void StartUp(Rtl::TStrings*) override {}
    void ShutDown() override {}
    std::string InstrumentStateToStr(ServiceDefinitions::TInstrumentState) override { return {}; }
    std::string InstrumentConnectionStateToStr(ServiceDefinitions::TInstrumentConnectionState) override { return {}; }
    ServiceDefinitions::TInstrumentState GetInstrumentState() override {
        // istFailure is what IsSystemHalted reports as halted; istStandby is not.
        return gHalted ? ServiceDefinitions::istFailure : ServiceDefinitions::istStandby;
    }
    ServiceDefinitions::TInstrumentConnectionState GetInstumentConnectionState() override {
        return ServiceDefinitions::icsOnLine;
    }
    ServiceDefinitions::TDetection* GetInstrumentDetection() override { return nullptr; }
    ServiceDefinitions::TCounters* GetInstrumentCounters() override { return nullptr; }
    void SubscribeInstrumentStatusUpdates(Rtl::TObject*) override {}
    void UnsubscribeInstrumentStatusUpdates(Rtl::TObject*) override {}
    void Pause() override { ++gPauses; }
    void Resume() override { ++gResumes; }
};

TEST_F(DiagnosticJob, TheStatusServiceIsFoundByItsClassName) {
    // Nothing is registered yet, and the lookup raises an exception instead of answering that the
    // system is running.
    EXPECT_EQ("Instance with Class Name: TInstrumentStatusBOServicenot Found",
              TnTest::MessageOf<ServiceDefinitions::ENoInstanceFound>([&] { Job->IsSystemHalted(); }));
    // Registering the class is enough for the lookup; the test creates no instance itself.
    const Rtl::TClassRegistrar service(TInstrumentStatusBOService::StaticClass());
    gHalted = false;
    EXPECT_FALSE(Job->IsSystemHalted());
    gHalted = true;
    EXPECT_TRUE(Job->IsSystemHalted());
    gPauses = gResumes = 0;
    Job->PauseStatusMapper();
    Job->ResumeStatusMapper();
    // Resumed twice after one pause: each call is passed on, with no pairing against the pauses.
    Job->ResumeStatusMapper();
    EXPECT_EQ(1, gPauses.load());
    EXPECT_EQ(2, gResumes.load());
}

} // namespace DiagnosticJobTests
