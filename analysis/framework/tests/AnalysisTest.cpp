// The analysis base on the experiment of the tests' own family: calculation states and notifications, the
// background thread, display names, streaming, results and analysis samples, setup information, program
// selection, class ids, subsets and colour compensation.

#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impCalculator.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace AnalysisTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// Records the change announcements of one object.
struct TRecorder {
    // Name and modification type of the announcements in order of arrival. Tests clear it by hand
    // when they want to judge only what a later step sends.
    std::vector<std::pair<std::string, TModificationType>> Seen;
    // The sender and the object concerned are dropped, so one recorder subscribed to several
    // objects could not tell them apart. The tests subscribe it to one object at a time.
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) { Seen.emplace_back(name, type); }
    // Builds a new event value on each call, bound to this recorder. Removal in the tests passes a
    // second Handler() value, so it relies on two bindings of the same method and object comparing
    // equal. The binding holds a plain pointer: a recorder on a test's stack has to be removed
    // before it goes out of scope, because the experiments and their analyses live on until
    // TearDown.
    TModificationEvent Handler() { return TModificationEvent::Bind<&TRecorder::Handle>(this); }
    // Counts by name alone, whatever the modification type. With "CalcState", "Subset",
    // "CalcState" recorded, Count("CalcState") gives 2.
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& s : Seen) n += s.first == name ? 1 : 0;
        return n;
    }
};

// Fixture that loads the schema and the experiment model through the service harness and registers
// the kit's analysis type for the length of one test. The helpers hand out raw pointers into
// experiments that the fixture keeps alive. The kit's behaviour switches and counters are static,
// so SetUp has to put them back before a test relies on them.
class AnalysisTest : public ::testing::Test {
protected:
    // The order matters: the model service is asked for after the schema is loaded, AfterLoad runs
    // once both are present, and the kit type is registered last, when there is a schema to hold
    // it.
    void SetUp() override {
        // Makes the thread that runs the test the main one. It is also the thread that pumps the
        // main loop in PumpUntilIdle and WaitEntered, and so the one on which a calculation
        // thread's end is handled.
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure here leaves SetUp at once; the test framework then skips the test body
        // but still calls TearDown, which therefore has to cope with a half-built fixture.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        RegisterKitAnalysisType();
        // Behaviour is static and outlives the fixture. Without the reset, a Raise or Block left
        // on by one test would steer the next, and the Calculations counter would not start from
        // zero as the tests expect.
        TKitAnalysis::Behaviour.Reset();
        // Two programs give the valid program numbers 0 and 1. The program tests use -1 and 2 as
        // the neighbours that have to be refused.
        TKitRun::ProgramCount = 2;
    }
    // Takes down in reverse: the experiments with their analyses go while the kit type is still
    // registered and the service is held, then the type, then the service. The harness itself is
    // destroyed afterwards, as a member.
    void TearDown() override {
        Experiments.clear();
        UnregisterKitAnalysisType();
        Service = nullptr;
    }
    // Returns a raw pointer whose life hangs on the reference stored in Experiments, so it is
    // valid until TearDown. The count fixes the positions a test can use: 8 gives 0 to 7.
    TKitExperiment* NewExperiment(std::int32_t samples = 8) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        // Set before any analysis is added, since the samples of the experiment's default subset
        // are what an analysis is later initialised with.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        return e;
    }
    static Intf<IAnalysisType> KitType(TKitExperiment* e) {
        return e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis");
    }
    static Intf<ISampleSubset> DefaultSubset(TKitExperiment* e) { return e->SampleSubsets()->GetDefaultSubset(); }
    // Makes a setup of the given class that is complete apart from what the class itself adds: a
    // "ProgramSetup" still lacks its program number and a "TwoChannelSetup" its numerators as
    // well, which callers have to set.
    Intf<ISubsetSetupInfo> NewSetup(TKitExperiment* e, const char* classId = "SubsetSetup") {
        Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject(classId, nullptr, ""));
        // The experiment offers several interfaces, so the cast goes through IEMExperiment to fix
        // which of them is passed on as IInterface. Without this call a setup reports that its
        // experiment data is missing.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), KitType(e).get());
        setup->SetSubset(DefaultSubset(e).get());
        return setup;
    }
    // Goes through the experiment, which creates the analysis and initialises it from the setup.
    // The local reference ends with this method, so the returned pointer is good only while the
    // experiment keeps the analysis.
    TKitAnalysis* AddAnalysis(TKitExperiment* e) {
        Intf<ISubsetSetupInfo> setup = NewSetup(e);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        return ObjectOf<TKitAnalysis>(a);
    }
    // Runs the main loop until the analysis's thread has ended and its end was handled.
    static bool PumpUntilIdle(TKitAnalysis* a) {
        // Both conditions are needed. When a re-run was requested, there can be a moment without a
        // thread although the next one is still to start; testing the thread alone would return
        // too early. The result is false when the limit of 10000 runs out first, which is why
        // tests wrap the call in EXPECT_TRUE.
        return Core::pumpUntil([&] { return !a->GetCalcThread() && !a->GetRerunRequested(); }, 10000);
    }
    // The thread's announcements are delivered by the main loop, so the wait pumps it.
    static void WaitEntered() { Core::pumpUntil([] { return TKitAnalysis::Behaviour.Entered.load(); }, 10000); }
    // Declared first so that it is destroyed last: members go in reverse order, and the service
    // and the experiments must not outlive the framework they come from.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    // The references that keep the raw pointers from NewExperiment valid. Clearing this list in
    // TearDown releases the experiments while their classes are still registered.
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- Calculation states

TEST_F(AnalysisTest, CalculateFollowsTheStateTableAndAnnouncesRealChanges) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    ASSERT_NE(a, nullptr);
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    // Without background calculation the call does its work before it returns, so the state can be
    // checked on the next line without pumping.
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_TRUE(a->GetCalculated());
    EXPECT_TRUE(a->GetPrepared());
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
    EXPECT_EQ(r.Count("CalcState"), 2); // calculating, calculated
    // A calculated analysis does nothing more.
    a->Calculate(false);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
    // Setting the state it has sends nothing.
    a->SetCalculationState(csCalculated);
    // Still 2: neither the second Calculate nor the setting of an equal state reached the
    // recorder.
    EXPECT_EQ(r.Count("CalcState"), 2);
    // An aborted one starts afresh.
    a->AbortCalculation(false);
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
    // A failing one ends in csError with exactly its one error line, and starts afresh on the next Calculate.
    a->InvalidateCalculation();
    TKitAnalysis::Behaviour.Raise = true;
    // The analysis had to be invalidated just before, because Calculate on a csCalculated one
    // returns without doing anything and the raised exception would not come up.
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "the curve has no data");
    TKitAnalysis::Behaviour.Raise = false;
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    // The error line of the failed run is gone, so the list speaks of the latest calculation and
    // does not grow from run to run.
    EXPECT_EQ(a->GetErrorList()->Count(), 0);
    // The counter goes up even when the run fails: 1 for the first, 2 after the abort, 3 for the
    // one that raised and 4 for the retry.
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 4);
    // The run must have ended: an active run makes the readiness check fail with its message.
    a->InvalidateCalculation();
    e->Run()->State = rsActive;
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "Invalid Run State");
    // Still 4: the readiness check failed before the kit's calculation was entered, so a refusal
    // and a failing calculation both end in csError but differ in this counter.
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 4);
    // The recorder lives on this test's stack while the analysis lives until TearDown, so the
    // subscription must end here.
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, InvalidationIsIgnoredWhileLoadingAndOutsideCalculated) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    // States from which an invalidation has to be a no-op: there is no result to discard after an
    // error or an abort, and a running calculation must not lose its state from under it.
    struct TCase {
        TEMCalculationState State;
    } cases[] = {{csError}, {csAborted}, {csCalculating}};
    for (const TCase& c : cases) {
        a->SetCalculationState(c.State);
        // SetCalculationState has just announced its own change. It is dropped here so that the
        // empty list below speaks of InvalidateCalculation alone.
        r.Seen.clear();
        a->InvalidateCalculation();
        EXPECT_EQ(a->GetCalculationState(), c.State);
        EXPECT_TRUE(r.Seen.empty()) << int(c.State);
    }
    a->SetCalculationState(csCalculated);
    // Puts the analysis into its loading phase by hand, without a stream. While a stream sets
    // properties one by one, their change handlers would otherwise throw away the calculated state
    // that is being read.
    a->BeforeLoad(nullptr, nullptr, 1);
    r.Seen.clear();
    a->InvalidateCalculation();
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_TRUE(r.Seen.empty());
    a->AfterLoad(nullptr, nullptr, 1);
    a->InvalidateCalculation();
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    // One announcement in all since the clearing before the load phase: the invalidation during
    // loading was dropped for good and not made up for in AfterLoad.
    EXPECT_EQ(r.Count("CalcState"), 1);
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, NestedDisablingDefersTheRestartUntilTheLastEnable) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetAutoCalc(true); // calculates at once
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
    // Two calls bring the disable count to 2, so two enables are needed. The first takes it to 1
    // and starts nothing; the second takes it to 0 and runs the restart that the invalidation left
    // pending.
    a->DisableCalculation();
    a->DisableCalculation();
    a->InvalidateCalculation();
    // The invalidation is not lost while calculation is disabled; it is remembered in this flag,
    // which the last enable consumes.
    EXPECT_TRUE(a->GetCalcPending());
    a->EnableCalculation();
    // Depth 1 is still disabled, so the counter stays at the 1 from SetAutoCalc.
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
    a->EnableCalculation();
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
    EXPECT_FALSE(a->GetCalcPending());
    a->EnableCalculation(); // at depth 0: nothing
    EXPECT_EQ(a->GetDisableCount(), 0);
    // Without AutoCalc the pending restart is dropped.
    a->SetAutoCalc(false);
    a->DisableCalculation();
    a->InvalidateCalculation();
    a->EnableCalculation();
    // The counter stays at 2: the last enable restarts a pending calculation only with AutoCalc
    // on. The invalidation itself did happen, hence csNotCalculated below.
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
}

TEST_F(AnalysisTest, MisuseRaisesTheNumberedErrors) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    // Leaving csCalculated goes through InvalidateCalculation alone, so setting this state
    // directly is an error. The text is compared character by character, including the double
    // blank.
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetCalculationState(csNotCalculated); }),
              "Must call InvalidateCalculation to change the calculation  state to not calculated");
    // MessageOf yields the text but not the number, so the same misuse is raised once more to read
    // ErrorNo.
    try {
        a->SetCalculationState(csNotCalculated);
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7003);
    }
    // 7002: a second thread while one runs.
    TKitAnalysis::Behaviour.Block = true;
    // Together with Block this keeps a thread alive inside its calculation for as long as the test
    // needs it.
    a->SetUseBackgroundCalculation(true);
    a->Calculate(false);
    // Waits until the thread is really inside the calculation. Going on earlier would leave it to
    // chance which stage the second start meets.
    WaitEntered();
    ASSERT_TRUE(a->GetCalcThread());
    try {
        // Called directly, because this is the entry that refuses a second thread.
        // ScheduleBackgroundCalculation in the same situation notes a re-run instead of raising.
        a->KickOffBackgroundCalculation();
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7002);
        EXPECT_STREQ(x.what(), "Can only call KickOffBackgroundCalculation if calculation thread is inactive");
    }
    // Has to come before the pumping: a thread that is still blocked would not end, and
    // PumpUntilIdle would run into its limit.
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
    // 7004: a setup that is not complete, with its reasons as the user message.
    Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
    try {
        // The setup was created without Initialize and without a subset, so both reasons apply.
        // They travel in the user message, one per line with the inherited one first, while what()
        // keeps the short text.
        a->Initialize(setup.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7004);
        EXPECT_STREQ(x.what(), "SetupInfo is not complete");
        EXPECT_EQ(x.UserMessage(), "ExpData is not available (Initialize was not called).\r\nSubset has not been set.");
    }
    // An abstract hook raises an assertion failure, never aborts.
    Intf<IEMRoot> bare(static_cast<IEMRoot*>(Rtl::New<TKitBareSample>()));
    // The bare sample overrides none of the hooks. The text names the class of the object and not
    // the base that holds the hook, which tells an implementer where the override is missing.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Rtl::As<IAnalysisSample>(bare)->GetSampleTypeDesc(); }),
              "TKitBareSample must override GetSampleTypeDesc");
}

TEST_F(AnalysisTest, ACalculationThroughTheCalculatorFillsTheSamples) {
    TKitExperiment* e = NewExperiment(6);
    TKitAnalysis* a = AddAnalysis(e);
    // Makes the kit's DoCalculate run a calculator whose output is handed back sample by sample.
    TKitAnalysis::Behaviour.UseCalculator = true;
    TKitCalculator::ErrorPosition = 4;
    // Runs is a static counter that other tests may have moved, so the test compares with its
    // value from before the calculation.
    const int runs = TKitCalculator::Runs;
    Framework.Errors->Reports.clear();
    a->Calculate(false);
    // An error at one position does not fail the calculation: the state is csCalculated and the
    // error stays with its sample.
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    EXPECT_EQ(TKitCalculator::Runs, runs + 1);
    Intf<IAnalysisSampleList> samples = Rtl::As<IAnalysisSampleList>(a->Samples);
    ASSERT_EQ(Rtl::As<IEMList>(samples)->GetCount(), 6);
    for (std::int32_t p = 0; p < 6; ++p) {
        // Goes from position to index and then to the sample, because list order need not equal
        // position order.
        Intf<IAnalysisSample> s = samples->GetSample(samples->IndexOfPosition(p));
        EXPECT_EQ(s->GetPosition(), p);
        EXPECT_EQ(s->GetHasError(), p == 4) << p;
        // A sample with an error drops out of the included ones without a call from outside; the
        // rest stay in.
        EXPECT_EQ(s->GetIsIncluded(), p != 4) << p;
    }
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    // Five samples without errors add nothing here: one sample error gives one report.
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 7007u);
    // Static, so it would reach into later calculations. The value -1 matches no position.
    TKitCalculator::ErrorPosition = -1;
}

TEST_F(AnalysisTest, AssertionFailuresEndInErrorAndEscapesReachTheErrorHandler) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    // Makes the kit behave as if its calculation hook were not overridden. The assertion is raised
    // inside a calculation step, so it ends as an error line like an ordinary exception.
    TKitAnalysis::Behaviour.Assert = true;
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "TKitAnalysis must override DoCalculate");
    // A failure outside the calculation steps escapes the thread; its end hands it to the error handler.
    TKitAnalysis::Behaviour.Assert = false;
    TKitAnalysis::Behaviour.RaiseInPrepare = true;
    // Created through the service and not added to the experiment, so data and subset are given by
    // hand and no setup initialises it. The first analysis, already in csError, is left alone.
    Intf<IEMRoot> root = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    auto* b = ObjectOf<TKitAnalysis>(root);
    b->SetExpData(e);
    b->SetSubset(DefaultSubset(e).get());
    b->SetUseBackgroundCalculation(true);
    Framework.Errors->Reports.clear();
    b->Calculate(false);
    // The escaped exception reaches the error handler when the main loop handles the thread's end.
    // Looking at the reports before pumping would find none.
    EXPECT_TRUE(PumpUntilIdle(b));
    // GetCalcThread is empty once the end was handled; the finished thread stays reachable here so
    // that its outcome can still be asked for.
    ASSERT_TRUE(b->GetLastCalcThread());
    EXPECT_TRUE(b->GetLastCalcThread()->GetExceptionRaised());
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Error);
    EXPECT_NE(Framework.Errors->Reports[0].Message.find("no setup for the thread"), std::string::npos);
}

// ---- The background thread

TEST_F(AnalysisTest, BackgroundCalculateWithWaitReturnsWhenTheStateIsFinal) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetUseBackgroundCalculation(true);
    // True makes the call wait for a final state. That is earlier than the handling of the
    // thread's end, so ThreadEnds is checked only after the pumping below.
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->ThreadEnds, 1);
    EXPECT_TRUE(a->GetLastCalcThread());
    EXPECT_FALSE(a->GetLastCalcThread()->GetExceptionRaised());
}

TEST_F(AnalysisTest, TwoSchedulesWhileAThreadRunsGiveOneMoreThread) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetUseBackgroundCalculation(true);
    // Each run fails, so the re-run finds a state to calculate from.
    TKitAnalysis::Behaviour.Raise = true;
    TKitAnalysis::Behaviour.Block = true;
    a->Calculate(false);
    WaitEntered();
    // Neither call starts a thread or raises while the first one runs. Both set the same flag, so
    // two requests fold into one re-run.
    a->ScheduleBackgroundCalculation();
    a->ScheduleBackgroundCalculation();
    EXPECT_TRUE(a->GetRerunRequested());
    // One release serves both runs: the re-run passes the block without stopping, otherwise the
    // wait below would run out.
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
    // Two ends are the original thread plus one re-run for the two requests; a queue of requests
    // would have given 3.
    EXPECT_EQ(a->ThreadEnds, 2);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
    EXPECT_EQ(a->GetCalculationState(), csError);
}

TEST_F(AnalysisTest, AnAbortSurvivesTheEndOfTheThread) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetUseBackgroundCalculation(true);
    TKitAnalysis::Behaviour.Block = true;
    a->Calculate(false);
    WaitEntered();
    // False means no waiting, so the state is csAborted at once although the thread is still held
    // inside its calculation.
    a->AbortCalculation(false);
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
    // The thread went on after the abort and came to its end with a result. The abort has to win:
    // the end of a thread must not turn csAborted into csCalculated.
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
}

TEST_F(AnalysisTest, AnExceptionInTheThreadGivesOneErrorLineAndOneReport) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetUseBackgroundCalculation(true);
    TKitAnalysis::Behaviour.Raise = true;
    Framework.Errors->Reports.clear();
    // Waits for the final state; the pumping that follows is still needed, since the thread's end
    // is handled by the main loop.
    a->Calculate(true);
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "the curve has no data");
    // The exception is seen twice, as an error line of the analysis and as a report to the error
    // handler, but once in each place. The report carries number 0, unlike the numbered 7007 of a
    // sample error.
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Error);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 0u);
    EXPECT_NE(Framework.Errors->Reports[0].Message.find("the curve has no data"), std::string::npos);
}

TEST_F(AnalysisTest, DestructionDuringACalculationWaitsForTheThreadFirst) {
    TKitExperiment* e = NewExperiment();
    // Destroyed counts over the whole test program, so one is added to its earlier value instead
    // of expecting 1.
    const int destroyedBefore = TKitAnalysis::Destroyed;
    TKitAnalysis::CalculatedAfterDestruction = 0;
    {
        // Kept out of the experiment on purpose: AddAnalysis would leave a second reference there,
        // and clearing this one would not destroy the analysis.
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
        auto* a = ObjectOf<TKitAnalysis>(root);
        a->SetExpData(e);
        a->SetSubset(DefaultSubset(e).get());
        a->SetUseBackgroundCalculation(true);
        TKitAnalysis::Behaviour.Block = true;
        a->Calculate(false);
        WaitEntered();
        ASSERT_TRUE(a->GetCalcThread());
        // The main thread is about to wait inside the destructor, so it cannot release the
        // calculation itself. The pause of 20 ms gives the destruction time to begin while the
        // thread is still blocked, which is the case under test.
        std::thread releaser([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            TKitAnalysis::Behaviour.Release();
        });
        root = nullptr; // the last reference: the analysis goes while its thread calculates
        // Joined before the scope ends, because destroying a std::thread that is still joinable
        // terminates the program.
        releaser.join();
    }
    EXPECT_EQ(TKitAnalysis::Destroyed, destroyedBefore + 1);
    // The kit counts calculations that touch the object after it is gone. Zero here together with
    // one completed calculation below shows that the destructor waited for the thread instead of
    // overtaking it.
    EXPECT_EQ(TKitAnalysis::CalculatedAfterDestruction, 0);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
}

// ---- Names and streaming

TEST_F(AnalysisTest, DisplayNamesFollowNameShortNameAndSchemaEntry) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    Intf<IObjectClass> cls = a->GetObjectClass();
    ASSERT_TRUE(cls);
    const std::string description = cls->GetDescription();
    EXPECT_EQ(description, "Kit Quantification");
    // The cases walk down the fallbacks: a real name is used with the class description in
    // brackets, a name equal to the description stands alone, a blank or "[New Object]" name gives
    // way to the short name, and with neither the schema's class name is taken.
    struct TCase {
        const char* Name;
        const char* ShortName;
        std::string Expected;
    } cases[] = {
        {"Abs Quant", "", "Abs Quant (Kit Quantification)"},
        {"Kit Quantification", "", "Kit Quantification"},
        {"[New Object]", "Short", "Short (Kit Quantification)"},
        {"", "Short", "Short (Kit Quantification)"},
        {"[New Object]", "", cls->GetName() + " (Kit Quantification)"},
    };
    for (const TCase& c : cases) {
        // The qualified call goes round the analysis's own SetName, which would fill an empty
        // short name from the name and so spoil the cases with an empty ShortName.
        a->TEMPersistentProperty::SetName(c.Name);
        a->SetShortName(c.ShortName);
        EXPECT_EQ(a->GetDisplayName(), c.Expected) << c.Name << "/" << c.ShortName;
    }
    // SetName renames the short name along while it was empty or equal to the name.
    a->SetShortName("");
    // The short name was emptied just before, so it takes the new name along. After that it holds
    // "Tm Run", which counts as a text of its own at the next renaming.
    a->SetName("Tm Run");
    EXPECT_EQ(a->GetShortName(), "Tm Run");
    a->SetName("Tm Run 2"); // the short name is neither empty nor the new name: it stays
    EXPECT_EQ(a->GetShortName(), "Tm Run");
    a->SetShortName("Mine");
    a->SetName("Tm Run 3");
    EXPECT_EQ(a->GetShortName(), "Mine");
    // The description is the short name, not the name "Tm Run 3" set last.
    EXPECT_EQ(a->GetDescription(), "Mine");
}

TEST_F(AnalysisTest, StreamingKeepsStateNotesAndSubsetButNotInTemplates) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetNotes("my notes");
    a->SetShortName("AQ");
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated);
    // The first flag marks the subset for analyses. SetSubset refuses one without it, as
    // SubsetsAndReportSubsetsRefuseUnmarkedOnes shows with error 7012.
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, false, false);
    standards->AddSample(1, false);
    standards->AddSample(2, false);
    a->SetSubset(standards.get());
    // Changing the subset has just invalidated the analysis. The state is put back by hand so that
    // csCalculated is what the stream carries and what the copy can be checked for.
    a->SetCalculatedForTest();

    // The fourth argument is the template switch, here off. In this form the subset is written by
    // name, which is enough because the reader is given the same experiment.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    EXPECT_NE(xml.find("CalcState"), std::string::npos) << xml;
    EXPECT_NE(xml.find("SubsetName"), std::string::npos);
    Intf<IEMRoot> copyRoot = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    auto* copy = ObjectOf<TKitAnalysis>(copyRoot);
    // The experiment passed in becomes the copy's experiment data, and the subset name is looked
    // up in it. The fifth argument is the template switch on the reading side and has to match the
    // way the text was written.
    BaseStore::uZDXML::XMLStringToObject(xml, copy->AsEMRoot(), e, true, false, true);
    EXPECT_EQ(copy->GetNotes(), "my notes");
    EXPECT_EQ(copy->GetShortName(), "AQ");
    EXPECT_EQ(copy->GetCalculationState(), csCalculated);
    EXPECT_EQ(copy->GetExpData().get(), static_cast<IExperimentDataSource*>(e));
    ASSERT_TRUE(copy->GetSubset());
    EXPECT_EQ(Rtl::As<IEMNamedObject>(copy->GetSubset())->GetName(), "Standards");
    EXPECT_TRUE(copy->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(a->AsEMRoot())).get()));

    // Option 16: no state, notes empty when absent, the subset written whole.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0);
    EXPECT_EQ(templ.find("CalcState"), std::string::npos) << templ;
    EXPECT_EQ(templ.find("SubsetName"), std::string::npos);
    // A name would mean nothing in another experiment, so a template carries the subset with its
    // positions and the reader can add it there.
    EXPECT_NE(templ.find("\"Subset\""), std::string::npos);
    TKitExperiment* other = NewExperiment();
    Intf<IEMRoot> fromTemplateRoot = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    auto* fromTemplate = ObjectOf<TKitAnalysis>(fromTemplateRoot);
    fromTemplate->SetExpData(other);
    std::string withoutNotes = templ;
    // Cuts out the whole notes property. The 7 is the length of "</prop>": with the property
    // starting at 100 and its end tag at 130, 130 + 7 - 100 = 37 characters go.
    withoutNotes.erase(withoutNotes.find("<prop name=\"Notes\">"),
                       withoutNotes.find("</prop>", withoutNotes.find("<prop name=\"Notes\">")) + 7 -
                           withoutNotes.find("<prop name=\"Notes\">"));
    // A value from before, so that the empty notes after loading prove that the template reader
    // cleared them and did not just leave the default.
    fromTemplate->SetNotes("old");
    BaseStore::uZDXML::XMLStringToObject(withoutNotes, fromTemplate->AsEMRoot(), other, true, true, true);
    EXPECT_EQ(fromTemplate->GetNotes(), "");
    EXPECT_EQ(fromTemplate->GetCalculationState(), csNotCalculated);
    // The template's subset was added to the other experiment.
    ASSERT_TRUE(fromTemplate->GetSubset());
    EXPECT_EQ(Rtl::As<IEMNamedObject>(fromTemplate->GetSubset())->GetName(), "Standards");
    EXPECT_GE(Rtl::As<IEMList>(other->SampleSubsets())->IndexOfName("Standards"), 0);
    // A third experiment whose "Standards" holds other positions refuses the template's subset (7010).
    TKitExperiment* third = NewExperiment();
    // Position 5 against the template's 1 and 2: the name is taken by a subset with other
    // contents. Using it would silently analyse other samples, and adding a second one would make
    // the name ambiguous.
    third->SampleSubsets()->AddNewItem("Standards", true, false, false)->AddSample(5, false);
    Intf<IEMRoot> refusedRoot = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    ObjectOf<TKitAnalysis>(refusedRoot)->SetExpData(third);
    try {
        BaseStore::uZDXML::XMLStringToObject(templ, refusedRoot.get(), third, true, true, true);
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7010);
        // rfind with start 0 can match at the beginning only, so this compares the prefix and
        // leaves the rest of the text, which follows the opening quote, open.
        EXPECT_EQ(std::string(x.what()).rfind("Subset contained in template cannot be added to experiment - \"", 0), 0u)
            << x.what();
    }
}

TEST_F(AnalysisTest, AutomaticRecalculationRunsInTheBackgroundThread) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetUseBackgroundCalculation(true);
    a->SetAutoCalc(true); // schedules a thread
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(a->ThreadEnds, 1);
    // An invalidation restarts it in a new thread.
    a->InvalidateCalculation();
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(a->ThreadEnds, 2);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
    // Switching the background off stops a running thread: its calculation is aborted.
    TKitAnalysis::Behaviour.Block = true;
    // Earlier runs may have left this flag set. Without clearing it, WaitEntered could return
    // before the new thread has entered its calculation.
    TKitAnalysis::Behaviour.Entered = false;
    // With AutoCalc on, this alone schedules the thread that then stops at the block; there is no
    // Calculate call here.
    a->InvalidateCalculation();
    WaitEntered();
    a->SetUseBackgroundCalculation(false);
    // Already aborted while the thread is still blocked: switching off does not wait for it.
    // AutoCalc is still on, yet the abort does not start a new calculation, as the same state
    // after the pumping shows.
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    // Cleared: the schema's short name, not prepared, not calculated.
    a->Clear(false, false);
    EXPECT_FALSE(a->GetPrepared());
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    EXPECT_FALSE(a->GetSubset());
    EXPECT_EQ(a->GetCCID(), "");
    EXPECT_EQ(a->GetShortName(), a->GetObjectClass()->GetShortName());
    // Both variables start with the opposite of what is expected, so the checks fail if the call
    // leaves either of them unwritten.
    bool compatible = true;
    std::string message = "x";
    a->GetMacroReportCompatibility(compatible, message);
    EXPECT_FALSE(compatible);
    EXPECT_EQ(message, "");
}

TEST_F(AnalysisTest, LoadingBySubsetNameFallsBackToDefaultOrNothing) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    // An empty name stands for the default subset. A name the experiment does not know gives no
    // subset instead of falling back, so that a calculation cannot run quietly over the wrong
    // samples.
    struct TCase {
        std::string Name;
        bool Default;
        bool None;
    } cases[] = {{"", true, false}, {"Missing", false, true}};
    for (const TCase& c : cases) {
        std::string text = xml;
        const std::string key = "<prop name=\"SubsetName\">";
        const auto at = text.find(key);
        ASSERT_NE(at, std::string::npos) << xml;
        // Replaces the text between the tags. The key has 24 characters, so with the property at
        // 100 and its end tag at 131 the old name starts at 124 and 131 - 100 - 24 = 7 characters
        // are exchanged.
        text.replace(at + key.size(), text.find("</prop>", at) - at - key.size(), c.Name);
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TKitAnalysis>(root);
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, false, true);
        if (c.Default) {
            EXPECT_EQ(b->GetSubset(), DefaultSubset(e));
        }
        if (c.None) {
            EXPECT_FALSE(b->GetSubset());
            // Loading without a subset raises nothing; the lack shows when the analysis is
            // prepared, which ends in csError and leaves it unprepared.
            b->Prepare();
            EXPECT_FALSE(b->GetPrepared());
            EXPECT_EQ(b->GetCalculationState(), csError);
        }
    }
}

// ---- Results and analysis samples

TEST_F(AnalysisTest, StatusCodesJoinDeduplicateAndFold) {
    Intf<IEMRoot> r1 = Service->CreateObject("AnlsKitSample", nullptr, "");
    auto* s1 = ObjectOf<TKitSample>(r1);
    EXPECT_EQ(s1->GetStatus(), "");
    // Codes and descriptions are kept as two joined texts. A new code is searched for in the
    // joined text and not among separate entries, so "W1" counts as present once "W12" is there,
    // and its description is dropped with it.
    s1->AddStatus("W12", "late rise");
    s1->AddStatus("W1", "ignored: a substring of W12");
    s1->AddStatus("", "no code");
    s1->AddStatus("E3", "noisy");
    EXPECT_EQ(s1->GetStatusCodes(), "W12, E3");
    // Codes, then " - ", then the descriptions. Two entries of each show that the ignored calls
    // left no trace in either text.
    EXPECT_EQ(s1->GetStatus(), "W12, E3 - late rise, noisy");
    s1->SetStatusDesc("only text", false);
    s1->SetStatusCodes("", false);
    // Descriptions without a code do not make a status: the codes decide whether there is one.
    EXPECT_EQ(s1->GetStatus(), "");

    // Duplicates go on load when codes and descriptions pair up; otherwise only the blanks go.
    struct TCase {
        const char* Codes;
        const char* Desc;
        const char* WantCodes;
        const char* WantDesc;
    } cases[] = {{"A, B, A", "x, y, x", "A, B", "x, y"},
                 {"A, B, A", "x, y", "A,B,A", "x, y"},
                 {"A", "x", "A", "x"}};
    for (const TCase& c : cases) {
        s1->SetStatusCodes(c.Codes, false);
        s1->SetStatusDesc(c.Desc, false);
        // The duplicates are set directly, since AddStatus would not take them, and then go
        // through a stream, because the cleaning happens on loading.
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s1->AsEMRoot(), false, true, false, 0);
        Intf<IEMRoot> r2 = Service->CreateObject("AnlsKitSample", nullptr, "");
        auto* s2 = ObjectOf<TKitSample>(r2);
        BaseStore::uZDXML::XMLStringToObject(xml, s2->AsEMRoot(), nullptr, true, false, true);
        EXPECT_EQ(s2->GetStatusCodes(), c.WantCodes) << c.Codes;
        EXPECT_EQ(s2->GetStatusDesc(), c.WantDesc) << c.Codes;
    }

    // A list folds each code-description pair once, in order of first appearance.
    Intf<IEMRoot> listRoot = Service->CreateObject("TAnalysisSampleList", nullptr, "");
    Intf<IResultList> list = Rtl::As<IResultList>(listRoot);
    // "A" with "x" comes from two samples and is listed once, "B" adds its pair, and the item
    // without a code adds nothing although it has a description.
    const char* statuses[][2] = {{"A", "x"}, {"A, B", "x, y"}, {"", "nothing"}};
    for (const auto& st : statuses) {
        Intf<IEMRoot> item = Service->CreateObject("AnlsKitSample", nullptr, "");
        ObjectOf<TKitSample>(item)->SetStatusCodes(st[0], false);
        ObjectOf<TKitSample>(item)->SetStatusDesc(st[1], false);
        Rtl::As<IEMList>(listRoot)->Add(item.get(), false);
    }
    EXPECT_EQ(list->GetStatus(), "A - x, B - y");
}

TEST_F(AnalysisTest, SamplesTakeCalculatorOutputAndRefuseInclusion) {
    TKitExperiment* e = NewExperiment(4);
    Intf<IAnlsAndSampleInfo> info = e->GetAnlsAndSampleInfo();
    Intf<ISampleList> master = e->GetMasterList();
    Intf<IEMRoot> root = Service->CreateObject("AnlsKitSample", nullptr, "");
    auto* s = ObjectOf<TKitSample>(root);
    // Takes the sample and the sample information of the same position. The position comes from
    // there, and the name is the text of the "Sample Name" property.
    s->Initialize(master->GetByPosition(2).get(), info->GetSampleInfo(2).get());
    EXPECT_EQ(s->GetPosition(), 2);
    EXPECT_FALSE(s->GetPosAsStr().empty());
    EXPECT_EQ(s->GetName(), info->GetSampleInfo(2)->PropertyByType("Sample Name", -1)->GetAsString());
    EXPECT_TRUE(s->GetIsIncluded());

    // Output of another position: 7006 with the positions in the message.
    auto* out = Rtl::New<TBaseOutputData>(5, true, std::string());
    // Holds the reference while the raw pointer is passed to Assign. Replacing it further down
    // releases the first output object, so the old pointer must not be used after that.
    Intf<IBaseOutputData> holder(static_cast<IBaseOutputData*>(out));
    try {
        s->Assign(out);
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7006);
        EXPECT_STREQ(x.what(), "TKitSample.Assign with a position of \"2\" was passed a IBaseOutputData with position of \"5\"");
    }
    // Output with an error: the sample is excluded, the error reported silently (7007), inclusion refused.
    out = Rtl::New<TBaseOutputData>(2, true, std::string("no data"));
    holder = Intf<IBaseOutputData>(static_cast<IBaseOutputData*>(out));
    Framework.Errors->Reports.clear();
    s->Assign(out);
    EXPECT_EQ(s->GetErrorMsg(), "no data");
    // The exclusion follows from the error text alone; nobody called SetIsIncluded.
    EXPECT_FALSE(s->GetIsIncluded());
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 7007u);
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Info);
    EXPECT_EQ(Framework.Errors->Reports[0].Message,
              "Sample \"" + s->GetName() + " (" + s->GetPosAsStr() + ")\" has error \"no data\"");
    TRecorder r;
    s->AddModifiedHandler(r.Handler());
    // Refused without an exception and without an announcement, so listeners are not told of a
    // change that did not happen. The error has to be cleared first, and the same call then works
    // and is announced once.
    s->SetIsIncluded(true);
    EXPECT_FALSE(s->GetIsIncluded());
    EXPECT_TRUE(r.Seen.empty());
    s->ClearError();
    s->SetIsIncluded(true);
    EXPECT_TRUE(s->GetIsIncluded());
    EXPECT_EQ(r.Count("IsIncluded"), 1);
    // An empty position is never included.
    s->SetIsIncluded(false);
    // Given position 2 as well, so that it fits the sample information passed to Initialize with
    // it and the empty mark is the one thing that differs.
    Intf<IEMSample> emptySample = Rtl::As<IEMSample>(Service->CreateObject("EMSample", nullptr, "E"));
    emptySample->SetPosition(2);
    emptySample->SetEmptyPosition(true);
    ASSERT_TRUE(emptySample->GetEmptyPosition());
    s->Initialize(emptySample.get(), info->GetSampleInfo(2).get());
    s->SetIsIncluded(true);
    EXPECT_FALSE(s->GetIsIncluded());
    s->RemoveModifiedHandler(r.Handler());

    // Assign from another sample copies inclusion and error only.
    Intf<IEMRoot> root2 = Service->CreateObject("AnlsKitSample", nullptr, "");
    auto* s2 = ObjectOf<TKitSample>(root2);
    // At this point the source is excluded through its empty position and has no error, so the
    // copy ends up excluded with an empty error text.
    s2->Assign(s);
    EXPECT_FALSE(s2->GetIsIncluded());
    EXPECT_EQ(s2->GetErrorMsg(), "");
    // A sample read without "Pos" and without a position property reports -1.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s2->AsEMRoot(), false, true, false, 0);
    std::string noPos = xml;
    const auto at = noPos.find("<prop name=\"Pos\">");
    ASSERT_NE(at, std::string::npos) << xml;
    // Removes the property with its end tag; 7 is the length of "</prop>".
    noPos.erase(at, noPos.find("</prop>", at) + 7 - at);
    Intf<IEMRoot> root3 = Service->CreateObject("AnlsKitSample", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(noPos, root3.get(), nullptr, true, false, true);
    // Loaded without an experiment, so there is no sample to take a position from, and -1 stands
    // for none.
    EXPECT_EQ(ObjectOf<TKitSample>(root3)->GetPosition(), -1);
    EXPECT_EQ(ObjectOf<TKitSample>(root3)->GetBasePosition(), -1);
}

TEST_F(AnalysisTest, ThePositionIndexFollowsInsertsAndKeepsTheFirstOfAPosition) {
    TKitExperiment* e = NewExperiment(8);
    Intf<IEMRoot> listRoot = Service->CreateObject("TAnalysisSampleList", nullptr, "");
    auto* list = ObjectOf<TAnalysisSampleList>(listRoot);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->IndexOfPosition(0), -1);
    list->SetSorted(true);
    Intf<ISampleList> master = e->GetMasterList();
    // Added out of order on purpose: sorted by position they end as 1, 3, 5, so the indexes below
    // differ from the order of adding.
    for (std::int32_t p : {5, 1, 3}) {
        Intf<IEMRoot> item = Service->CreateObject("AnlsKitSample", nullptr, "");
        ObjectOf<TKitSample>(item)->Initialize(master->GetByPosition(p).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(p).get());
        list->Add(item.get(), true);
    }
    EXPECT_EQ(list->IndexOfPosition(1), 0);
    EXPECT_EQ(list->IndexOfPosition(3), 1);
    EXPECT_EQ(list->IndexOfPosition(5), 2);
    EXPECT_EQ(list->IndexOfPosition(4), -1);
    // The lookups above have built the index, so it is current. The flag turns true with the next
    // insert, and the following lookup builds it anew.
    EXPECT_FALSE(list->IndexStale());
    Intf<IEMRoot> item = Service->CreateObject("AnlsKitSample", nullptr, "");
    ObjectOf<TKitSample>(item)->Initialize(master->GetByPosition(2).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(2).get());
    list->Add(item.get(), true);
    EXPECT_TRUE(list->IndexStale());
    // Position 2 slides in between 1 and 3, which pushes position 5 from index 2 to 3. An index
    // that was not rebuilt would still answer 2 for it.
    EXPECT_EQ(list->IndexOfPosition(2), 1);
    EXPECT_EQ(list->IndexOfPosition(5), 3);
    EXPECT_EQ(list->GetPosItem(1)->GetPosition(), 2);
    // Two samples of one position: the first in list order is kept.
    list->SetSorted(false);
    Intf<IEMRoot> twin = Service->CreateObject("AnlsKitSample", nullptr, "");
    ObjectOf<TKitSample>(twin)->Initialize(master->GetByPosition(1).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(1).get());
    list->Add(twin.get(), true);
    // The original at index 0 still answers for position 1; the twin is in the list but hidden
    // from lookups by position.
    EXPECT_EQ(list->IndexOfPosition(1), 0);
    EXPECT_EQ(list->GetSummaryRoot(), "AnalysisSamples");
}

// ---- Setup information and program selection

TEST_F(AnalysisTest, SetupValidityTextsAndAutomaticNames) {
    // The derived classes put their own reason behind the inherited ones, joined by a line break,
    // so the texts grow from one to three lines and keep their order.
    struct TCase {
        const char* ClassId;
        const char* Reasons;
    } cases[] = {
        {"SetupInfo", "ExpData is not available (Initialize was not called)."},
        {"SubsetSetup", "ExpData is not available (Initialize was not called).\r\nSubset has not been set."},
        {"ProgramSetup",
         "ExpData is not available (Initialize was not called).\r\nSubset has not been set.\r\nProgram Number is not valid."},
    };
    for (const TCase& c : cases) {
        Intf<ICoreAnlsSetupInfo> setup = Rtl::As<ICoreAnlsSetupInfo>(Schema()->CreateObject(c.ClassId, nullptr, ""));
        std::string reasons;
        EXPECT_FALSE(setup->IsValid(reasons)) << c.ClassId;
        EXPECT_EQ(reasons, c.Reasons);
        EXPECT_FALSE(setup->IsValid());
    }
    Intf<IProgramSetupInfo> program = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    EXPECT_EQ(program->GetProgramNo(), -1);

    TKitExperiment* e = NewExperiment();
    AddAnalysis(e); // "Kit Quantification for <default>" is taken
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(NewSetup(e, "ProgramSetup"));
    const std::string subsetName = Rtl::As<IEMNamedObject>(DefaultSubset(e))->GetName();
    // AddAnalysis took the plain name, so the automatic name gets a counter behind it to stay
    // unique within the experiment.
    EXPECT_EQ(setup->GetAnalysisName(), "Kit Quantification for " + subsetName + " (1)");
    // The limits on both sides: the kit run has two programs, so 0 and 1 pass while -1 (none
    // chosen) and 2 (one past the last) do not.
    struct TProgram {
        std::int32_t No;
        bool Valid;
    } programs[] = {{-1, false}, {0, true}, {1, true}, {2, false}};
    for (const TProgram& p : programs) {
        setup->SetProgramNo(p.No);
        EXPECT_EQ(setup->IsValid(), p.Valid) << p.No;
    }
    // The same name again keeps automatic naming; another name stops it.
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, false, false);
    // Writing back the name it already has must not count as a choice by the user, as a dialog may
    // do just that. The next line proves it: the name still follows the subset. It has no counter,
    // because that name is free.
    setup->SetAnalysisName(setup->GetAnalysisName());
    setup->SetSubset(standards.get());
    EXPECT_EQ(setup->GetAnalysisName(), "Kit Quantification for Standards");
    setup->SetAnalysisName("Mine");
    setup->SetSubset(DefaultSubset(e).get());
    EXPECT_EQ(setup->GetAnalysisName(), "Mine");

    // Two-channel setup: both numerators must be chosen.
    Intf<ITwoChannelSetupInfo> two = Rtl::As<ITwoChannelSetupInfo>(NewSetup(e, "TwoChannelSetup"));
    // With subset and program in place, the missing numerators are the only reasons left in the
    // message.
    two->SetProgramNo(0);
    std::string reasons;
    EXPECT_FALSE(two->IsValid(reasons));
    EXPECT_EQ(reasons, "Channel One does not have a numerator.\r\nChannel Two does not have a numerator.");
    two->GetChannelOne()->SetNumeratorIndex(0);
    two->GetChannelTwo()->SetNumeratorIndex(1);
    EXPECT_TRUE(two->IsValid());
    // No program analysis class is registered for the kit analysis: no program suits it.
    EXPECT_FALSE(two->ValidProgram(e->Run()->GetPrograms(0).get()));
    // The test for suitable programs is registered per analysis class, not per object. It is taken
    // out again at the end so that later tests find the class without one.
    RegisterValidProgram(&TKitAnalysis::StaticClass(), [](IEMRunProgram* p) { return p && p->GetHasAcquisitions(); });
    EXPECT_TRUE(two->ValidProgram(e->Run()->GetPrograms(0).get()));
    UnregisterValidProgram(&TKitAnalysis::StaticClass());
}

TEST_F(AnalysisTest, AssignAcrossExperimentsMatchesSubsetsByName) {
    TKitExperiment* a = NewExperiment();
    TKitExperiment* b = NewExperiment();
    Intf<ISampleSubset> sa = a->SampleSubsets()->AddNewItem("Standards", true, false, false);
    Intf<IProgramSetupInfo> source = Rtl::As<IProgramSetupInfo>(NewSetup(a, "ProgramSetup"));
    source->SetSubset(sa.get());
    source->SetProgramNo(1);
    Intf<IProgramSetupInfo> target = Rtl::As<IProgramSetupInfo>(NewSetup(b, "ProgramSetup"));
    auto* t = ObjectOf<TProgramSetupInfo>(target);
    auto* s = ObjectOf<TProgramSetupInfo>(source);
    t->Assign(s);
    // The target belongs to another experiment, so the source's subset object cannot be used
    // there. With no subset of that name the target is left without one, while the program number
    // is still taken over.
    EXPECT_FALSE(target->GetSubset()); // "Standards" is missing in b
    EXPECT_EQ(target->GetProgramNo(), 1);
    Intf<ISampleSubset> sb = b->SampleSubsets()->AddNewItem("Standards", true, false, false);
    t->Assign(s);
    // The object found by name in the target's own experiment, not the source's, as the next check
    // makes sure.
    EXPECT_EQ(target->GetSubset(), sb);
    EXPECT_NE(target->GetSubset(), sa);
}

TEST_F(AnalysisTest, TemplateProgramValidGivesTheFirstFailingReason) {
    TKitExperiment* e = NewExperiment();
    Intf<IEMRoot> infoRoot = Service->CreateObject("ProgramInfo", nullptr, "");
    Intf<IProgramAware> info = Rtl::As<IProgramAware>(infoRoot);
    Intf<IEMRoot> tplRoot = Service->CreateObject("ProgramInfo", nullptr, "");
    Intf<IProgramAware> tpl = Rtl::As<IProgramAware>(tplRoot);
    auto* programInfo = ObjectOf<TProgramInfo>(infoRoot);
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    // The caller supplies this test, so the same check serves analyses with different demands on a
    // program. These two isolate its part: one lets everything through, the other nothing.
    const TValidProgramTest any = [](IEMRunProgram*) { return true; };
    const TValidProgramTest none = [](IEMRunProgram*) { return false; };
    EXPECT_FALSE(info->TemplateProgramValid(tpl.get(), any, reasons.get()));
    EXPECT_EQ(reasons->Get(0), "Experiment data is not available, TProgramInfo.TemplateProgramValid is not able to check "
                               "the template");
    programInfo->SetExpData(e); // the kit run has no acquisition store: no program has acquisitions
    EXPECT_EQ(programInfo->GetProgramCount(), 0);
    // The order of the checks: first whether the program exists in the run (-1 and 2 do not, with
    // two programs), then the caller's test, then whether the program has readings. The last two
    // cases select the same program 0 and differ in the test alone.
    struct TCase {
        std::int32_t Selected;
        const TValidProgramTest* Test;
        const char* Reason;
    } cases[] = {
        {-1, &any, "The program in the template is for a program that does not exist in this experiment."},
        {2, &any, "The program in the template is for a program that does not exist in this experiment."},
        {0, &none, "The template's Selected Program is not a valid program number for this type of analysis."},
        {0, &any, "Template's Selected Program is not a valid program number"},
    };
    for (const TCase& c : cases) {
        // The list is appended to, so a reason from the case before would still be in it. Cleared,
        // a count of 1 shows that the check stops at its first failure.
        reasons->Clear();
        tpl->SetSelectedProgram(c.Selected);
        EXPECT_FALSE(info->TemplateProgramValid(tpl.get(), *c.Test, reasons.get())) << c.Selected;
        ASSERT_EQ(reasons->Count(), 1);
        EXPECT_EQ(reasons->Get(0), c.Reason);
    }
    // With the run's readings: program 0 acquired, then program 1 too; the run completed program 0 only.
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(8, 3);
    // One reading of one sample is enough for a program to count as acquired. The cycle goes into
    // the store that the run shares, so calling this again later extends the same run.
    auto addCycle = [&](std::uint32_t program) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = program;
        cycle->CycleNo = 1;
        auto* reading = Rtl::New<TFloatFloAcquisition>();
        reading->SampleNo = 0;
        cycle->AddAcquisition(reading);
        acquisitions->AddCycle(cycle, false);
    };
    addCycle(0);
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 0;
    // The same experiment is set again after the store was put in place, and the program count
    // goes from 0 to 1. Further down a cycle for program 1 is followed by the same call before 2
    // is expected.
    programInfo->SetExpData(e);
    EXPECT_EQ(programInfo->GetProgramCount(), 1);
    // The template selects program 1 throughout. Step one: only program 0 has readings, so 1 is no
    // valid number. Step two: 1 has readings, but the run completed no further than 0. Step three:
    // completed is 1 and the template passes.
    struct TStep {
        std::int32_t Completed;
        bool Second;
        bool Valid;
        const char* Reason;
    } steps[] = {{0, false, false, "Template's Selected Program is not a valid program number"},
                 {0, true, false, "The template's Selected Program was not completed."},
                 {1, true, true, ""}};
    tpl->SetSelectedProgram(1);
    for (const TStep& step : steps) {
        // The second and third step both want the second program, but its cycle may be added only
        // once. After step two the count is 2, so step three skips this.
        if (step.Second && programInfo->GetProgramCount() == 1) {
            addCycle(1);
            programInfo->SetExpData(e);
            EXPECT_EQ(programInfo->GetProgramCount(), 2);
            EXPECT_EQ(programInfo->ProgramNumberToProgramIndex(1), 1);
        }
        e->Run()->CompletedProgramNo = step.Completed;
        reasons->Clear();
        EXPECT_EQ(info->TemplateProgramValid(tpl.get(), any, reasons.get()), step.Valid) << step.Reason;
        EXPECT_EQ(reasons->Count() ? reasons->Get(0) : std::string(), step.Reason);
    }
    // Program descriptions and selection announcements.
    TRecorder r;
    infoRoot->AddModifiedHandler(r.Handler());
    info->SetSelectedProgram(1);
    // The repeated selection is not a change, hence one announcement for the two calls.
    info->SetSelectedProgram(1);
    EXPECT_EQ(r.Count("SelectedProgram"), 1);
    // Numbers start at 0 and descriptions at 1, so program 1 reads "Program 2". A number beyond
    // the run is accepted as a selection and gives an empty description.
    EXPECT_EQ(info->GetProgramDesc(), "Program 2");
    info->SetSelectedProgram(5);
    EXPECT_EQ(info->GetProgramDesc(), "");
    infoRoot->RemoveModifiedHandler(r.Handler());
    infoRoot->Clear(false, false);
    EXPECT_EQ(info->GetSelectedProgram(), -1);
}

TEST_F(AnalysisTest, ReferenceExperimentPathIsAnnouncedOnceAndStreamed) {
    Intf<IEMRoot> root(static_cast<IEMRoot*>(Rtl::New<TExtExpProperty>()));
    Intf<IExtExpProperty> p = Rtl::As<IExtExpProperty>(root);
    TRecorder r;
    root->AddModifiedHandler(r.Handler());
    // Writes the path through the general property interface; the typed setter below then stores
    // the same path. Both reach the same value, so the second is no change and is not announced.
    Rtl::As<IProperty>(root)->SetAsString("Data/Experiments/Ref 1");
    p->SetExtExpPath("Data/Experiments/Ref 1");
    EXPECT_EQ(r.Count("RefExpPath"), 1);
    EXPECT_EQ(Rtl::As<IProperty>(root)->GetAsString(), "Data/Experiments/Ref 1");
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, false, 0);
    Intf<IEMRoot> back(static_cast<IEMRoot*>(Rtl::New<TExtExpProperty>()));
    // A value from before the load: the stream with a path has to overwrite it, and the one
    // without must leave it alone.
    Rtl::As<IExtExpProperty>(back)->SetExtExpPath("kept");
    std::string noPath = xml;
    const auto at = noPath.find("<prop name=\"RefExpPath\">");
    ASSERT_NE(at, std::string::npos) << xml;
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IExtExpProperty>(back)->GetExtExpPath(), "Data/Experiments/Ref 1");
    noPath.erase(at, noPath.find("</prop>", at) + 7 - at);
    // Set once more because the load above has replaced it with the streamed path.
    Rtl::As<IExtExpProperty>(back)->SetExtExpPath("kept");
    BaseStore::uZDXML::XMLStringToObject(noPath, back.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IExtExpProperty>(back)->GetExtExpPath(), "kept");
    root->Clear(false, false);
    EXPECT_EQ(p->GetExtExpPath(), "");
    root->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, ClassesAreCreatedByClassId) {
    struct TCase {
        const char* ClassId;
        const Rtl::TClassInfo* Class;
    } cases[] = {{"SetupInfo", &TCoreAnlsSetupInfo::StaticClass()},
                 {"SubsetSetup", &TSubsetSetupInfo::StaticClass()},
                 {"ProgramSetup", &TProgramSetupInfo::StaticClass()},
                 {"TwoChannelSetup", &TTwoChannelSetupInfo::StaticClass()},
                 {"TAnalysisSampleList", &TAnalysisSampleList::StaticClass()},
                 {"ProgramInfo", &TProgramInfo::StaticClass()}};
    for (const TCase& c : cases) {
        Intf<IInterface> made = Schema()->CreateObject(c.ClassId, nullptr, "");
        ASSERT_TRUE(made) << c.ClassId;
        // Compares addresses: there is one class information object per class, so equal addresses
        // mean that exactly this class was made and not one derived from it.
        EXPECT_EQ(&Rtl::As<IVodRoot>(made)->GetObject()->ClassType(), c.Class) << c.ClassId;
        EXPECT_EQ(Schema()->FindObjectClass(c.ClassId)->GetCategory(), "Other");
    }
}

// ---- Subsets and colour compensation

TEST_F(AnalysisTest, SubsetsAndReportSubsetsRefuseUnmarkedOnes) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    // Calculated first, so that the tests below can tell a change of subset, which invalidates,
    // from a refused or repeated one, which does not.
    a->Calculate(false);
    Intf<ISampleSubset> original = a->GetSubset();
    // The first flag marks a subset for analyses and the second for reports. The three subsets of
    // this test cover report only, both, and analysis only.
    Intf<ISampleSubset> reportOnly = e->SampleSubsets()->AddNewItem("Report", false, true, false);
    Intf<ISampleSubset> both = e->SampleSubsets()->AddNewItem("Both", true, true, false);
    both->AddSample(0, false);
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    try {
        a->SetSubset(reportOnly.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7012);
        EXPECT_EQ(std::string(x.what()), "Internal error: attempted to assign subset \"Report\" to analysis \"" +
                                             a->GetName() + "\". This subset has not been marked as an analysis subset!");
    }
    // The refusal comes before anything is changed: old subset, no announcement and the calculated
    // state are all still there.
    EXPECT_EQ(a->GetSubset(), original);
    a->SetSubset(original.get()); // the same: nothing
    EXPECT_TRUE(r.Seen.empty());
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    a->SetSubset(both.get());
    EXPECT_EQ(r.Count("Subset"), 1);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    EXPECT_TRUE(a->IsSubsetUsed(both.get()));
    EXPECT_FALSE(a->IsSubsetUsed(original.get()));

    Intf<ISampleSubset> analysisOnly = e->SampleSubsets()->AddNewItem("AnalysisOnly", true, false, false);
    try {
        a->SetReportSubset(analysisOnly.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7011);
        EXPECT_EQ(std::string(x.what()), "Internal error: attempted to assign Subset \"AnalysisOnly\" as analysis \"" +
                                             a->GetName() + ".ReportSubset\". This Subset has not been marked as an Report Subset!");
    }
    // The mirror case: a subset for analyses alone is refused as report subset, and none is set.
    EXPECT_FALSE(a->GetReportSubset());
    a->SetReportSubset(reportOnly.get());
    EXPECT_EQ(a->GetReportSubset(), reportOnly);
    // An empty subset fails the readiness check.
    Intf<ISampleSubset> empty = e->SampleSubsets()->AddNewItem("Empty", true, false, false);
    // An empty subset may be assigned; its lack of samples is found by the readiness check when a
    // calculation is asked for.
    a->SetSubset(empty.get());
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    EXPECT_EQ(a->GetErrorList()->Get(0), "Subset is empty");
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, ColourCompensationSelectionAndApplication) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    EXPECT_EQ(a->GetCCDesc(), "Off");
    EXPECT_EQ(a->GetCCName(), "");
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    // No compensation is selected yet, so there is no change to announce.
    a->SelectCC(nullptr); // nothing to switch off
    EXPECT_TRUE(r.Seen.empty());
    Intf<IEMList> ccs = e->GetColorCompensations();
    // A failed calculation changes nothing.
    Intf<TKitCC> failing = NewCC("CC-F", false);
    a->ApplyNewCC(failing.get());
    // The calculation was tried once and failed. Adding and selecting come after a successful one,
    // so neither the experiment's list nor the analysis has changed.
    EXPECT_EQ(failing->Calculations, 1);
    EXPECT_EQ(ccs->GetCount(), 0);
    EXPECT_FALSE(a->GetCC());
    // A good one is calculated over the run's store, added and selected.
    a->Calculate(false);
    Intf<TKitCC> good = NewCC("CC-1");
    // One call does the whole chain: calculate, add to the experiment's list, select, announce and
    // invalidate. The checks below follow these steps, and the single announcement shows that they
    // count as one change.
    a->ApplyNewCC(good.get());
    EXPECT_EQ(ccs->GetCount(), 1);
    EXPECT_EQ(a->GetCCID(), "CC-1");
    EXPECT_TRUE(a->GetIsCCCEnabled());
    EXPECT_EQ(a->GetCCName(), "Source CC-1");
    EXPECT_EQ(a->GetCCDesc(), "Kit CC CC-1");
    EXPECT_TRUE(a->GetIsCCChannelEnabled(0));
    EXPECT_FALSE(a->GetIsCCChannelEnabled(1));
    EXPECT_EQ(r.Count("ColorCompensation"), 1);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    // The same object again: nothing.
    a->SelectCC(good.get());
    // Selecting what is already selected is no change and sends nothing.
    EXPECT_EQ(r.Count("ColorCompensation"), 1);
    // Switching off: empty identifier, announced, invalidated.
    a->Calculate(false);
    a->SelectCC(nullptr);
    EXPECT_EQ(a->GetCCID(), "");
    EXPECT_EQ(r.Count("ColorCompensation"), 2);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    // External compensations: another instrument is refused unless universal.
    Intf<TKitExternalCC> external(Rtl::New<TKitExternalCC>());
    try {
        // The cast picks the form of ApplyNewCC for external compensations, which checks the
        // instrument before it makes anything.
        a->ApplyNewCC(static_cast<IExternalCC*>(external.get()));
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7259);
        EXPECT_STREQ(x.what(), "Cannot apply a CC with a different instrument ID.");
    }
    // Still 0: the refusal came before the external object was asked for its data.
    EXPECT_EQ(external->Overlaps, 0);
    external->Universal = true;
    // Accepted: the compensation is made from it (the kit's external object then has no channels to give).
    EXPECT_THROW(a->ApplyNewCC(static_cast<IExternalCC*>(external.get())), EColorCompensation);
    // The overlap was requested this time, which proves that the instrument check let the
    // universal object pass and that the exception came from the later step.
    EXPECT_EQ(external->Overlaps, 1);
    // An analysis that must keep its compensation refuses every change (7008).
    a->AllowCCChange = false;
    try {
        a->SelectCC(good.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7008);
        EXPECT_EQ(std::string(x.what()), "Analysis AnlsKitAnalysis does not support changing color compensation");
    }
    // The refusal left the selection as it was, here none.
    EXPECT_EQ(a->GetCCID(), "");
    a->AllowCCChange = true;
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, CalculatorInputsGetTheRunsFormatAndTheCompensation) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    Intf<TKitCC> cc = NewCC("CC-I");
    a->ApplyNewCC(cc.get());
    Intf<IChannelCalcInput> channel(static_cast<IChannelCalcInput*>(Rtl::New<TChannelCalcInput>()));
    a->SetCalcInputs(channel.get());
    EXPECT_EQ(channel->GetDetectionFormat(), e->Run()->Format);
    // The same SetCalcInputs serves different kinds of input: it asks the object what it supports
    // and fills in that part. This kind takes the identifier of the compensation, the one above
    // the detection format.
    Intf<IProgramChannelCalcInput> program(static_cast<IProgramChannelCalcInput*>(Rtl::New<TProgramChannelCalcInput>()));
    a->SetCalcInputs(program.get());
    EXPECT_EQ(program->GetCCID(), "CC-I");
}

TEST_F(AnalysisTest, TemplatesAreCheckedForSubsetAndCompensation) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    // A second experiment supplies the templates, so its subset and the one of the same name in
    // the first experiment are separate objects that can differ.
    TKitExperiment* source = NewExperiment();
    TKitAnalysis* model = AddAnalysis(source);
    Intf<ISampleSubset> s1 = source->SampleSubsets()->AddNewItem("Standards", true, false, false);
    s1->AddSample(1, false);
    s1->AddSample(2, false);
    model->SetSubset(s1.get());
    // Extracts a fresh template from the model on each call, so changes made to the model between
    // two calls count. The reason handed out is the last one in the list, or empty when there is
    // none.
    auto check = [&](std::string& reason) {
        Intf<IEMRoot> tplRoot = Service->CreateObject("Template", nullptr, "Tpl");
        Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(tplRoot);
        tpl->ExtractFrom(model->AsEMRoot(), "Kit");
        Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
        const bool ok = a->CanApplyTemplate(tpl.get(), reasons.get());
        reason = reasons->Count() ? reasons->Get(reasons->Count() - 1) : std::string();
        return ok;
    };
    std::string reason;
    EXPECT_TRUE(check(reason)) << reason; // a name new to the experiment passes
    Intf<ISampleSubset> own = e->SampleSubsets()->AddNewItem("Standards", true, false, false);
    // The template holds positions 1 and 2. With 1 alone the counts differ; with 1 and 3 the
    // counts agree but the positions do not; with 1 and 2 the subsets match and the template
    // passes.
    own->AddSample(1, false);
    EXPECT_FALSE(check(reason));
    EXPECT_EQ(reason, "A subset with the same name and a different number of samples already exists in the experiment.");
    own->AddSample(3, false);
    EXPECT_FALSE(check(reason));
    EXPECT_EQ(reason, "A subset with the same name and different positions already exists in the experiment");
    own->RemoveSample(3);
    own->AddSample(2, false);
    EXPECT_TRUE(check(reason)) << reason;
    // A compensation made on another instrument is refused unless universal.
    Intf<TKitCC> cc = NewCC("CC-T");
    cc->SourceInstrument = "Cycler 9";
    model->ApplyNewCC(cc.get());
    ASSERT_EQ(model->GetCCID(), "CC-T");
    EXPECT_FALSE(check(reason));
    EXPECT_EQ(reason, "Color compensation object in template was run using a different instrument than this experiment.");
    // Set on the object the model already uses, so the next extraction carries it. The foreign
    // instrument stays the same and no longer matters.
    cc->Universal = true;
    EXPECT_TRUE(check(reason)) << reason;
}

TEST_F(AnalysisTest, InitializeTakesTheRunsCompensationAndRefusesOtherSetups) {
    TKitExperiment* e = NewExperiment();
    Intf<TKitCC> cc = NewCC("CC-R");
    // Added to the experiment before the run refers to it, and both before the analysis is made,
    // because the analysis takes the run's compensation over during its initialisation.
    e->GetColorCompensations()->Add(cc->AsEMRoot(), true);
    e->Run()->CC = cc.get();
    TKitAnalysis* a = AddAnalysis(e);
    EXPECT_EQ(a->GetCCID(), "CC-R");
    EXPECT_EQ(a->GetCC().get(), static_cast<IColorCompensation*>(cc.get()));
    EXPECT_FALSE(a->GetUID().empty());
    Intf<ICoreAnlsSetupInfo> core = Rtl::As<ICoreAnlsSetupInfo>(Schema()->CreateObject("SetupInfo", nullptr, ""));
    // Initialised, so this base setup is complete in itself. It is refused because it cannot name
    // a subset, which is a different error (7009) from an incomplete setup (7004).
    core->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), KitType(e).get());
    try {
        a->Initialize(core.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7009);
        EXPECT_STREQ(x.what(), "Item passed to TKitAnalysis.Initialize does not support  the ISubsetProgSetupInfo interface");
    }
    // Loading by "CCObject" without experiment data keeps the object read.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0);
    EXPECT_NE(templ.find("\"CCObject\""), std::string::npos) << templ;
    Intf<IEMRoot> loose = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    // No experiment is given, so there is no list in which the compensation or the subset could be
    // looked up, and the objects read from the template are used as they are.
    BaseStore::uZDXML::XMLStringToObject(templ, loose.get(), nullptr, true, true, true);
    auto* l = ObjectOf<TKitAnalysis>(loose);
    ASSERT_TRUE(l->GetCC());
    EXPECT_EQ(l->GetCC()->GetId(), "CC-R");
    ASSERT_TRUE(l->GetSubset());
    // With experiment data, a "CCObject" whose identifier the experiment holds selects the experiment's object.
    Intf<IEMRoot> bound = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    ObjectOf<TKitAnalysis>(bound)->SetExpData(e);
    BaseStore::uZDXML::XMLStringToObject(templ, bound.get(), e, true, true, true);
    // Compares the object, not its identifier: a second object with the same identifier would
    // escape later changes made to the experiment's own one.
    EXPECT_EQ(ObjectOf<TKitAnalysis>(bound)->GetCC().get(), static_cast<IColorCompensation*>(cc.get()));
}

// ---- Acquisition-aware, program, sample and channel analyses; filter controllers and socket information

class SampleAnalysisTest : public AnalysisTest {
protected:
    // The base part runs first, as the additional types need the loaded schema. The static
    // switches of the channel kit are reset here because Behaviour.Reset is called for the plain
    // kit analysis.
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterKitSampleAnalysisTypes();
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        TKitChannelCalculator::ErrorPosition = -1;
    }
    // The filter controllers go first, while the analyses they observe still exist. The sample
    // analysis types are unregistered last, after the base part has released the experiments that
    // hold objects of these types.
    void TearDown() override {
        Controllers.clear();
        AnalysisTest::TearDown();
        UnregisterKitSampleAnalysisTypes();
    }
    // Like NewSetup, but for a chosen analysis type and with the program number set, so the setup
    // is complete unless the program itself is refused.
    Intf<IProgramSetupInfo> NewProgramSetup(TKitExperiment* e, const char* typeId, std::int32_t program) {
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(typeId).get());
        setup->SetSubset(DefaultSubset(e).get());
        setup->SetProgramNo(program);
        return setup;
    }
    TKitChannelAnalysis* AddChannel(TKitExperiment* e, std::int32_t program = 0) {
        Intf<IProgramSetupInfo> setup = NewProgramSetup(e, "AnlsKitChannelAnalysis", program);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        return ObjectOf<TKitChannelAnalysis>(a);
    }
    // An experiment with readings behind its programs. Tests of providers, channels and
    // calculators need these; without them the run has no acquisition store.
    TKitExperiment* NewRecordedExperiment(std::int32_t samples = 8) {
        TKitExperiment* e = NewExperiment(samples);
        WriteKitAcquisitions(e, samples);
        return e;
    }
    // Positions in list order, so comparing with a literal list checks membership and order in one
    // go.
    static std::vector<std::int32_t> Positions(IAnalysisSampleList* list) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < Rtl::As<IEMList>(Intf<IAnalysisSampleList>(list))->GetCount(); ++i)
            out.push_back(list->GetSample(i)->GetPosition());
        return out;
    }
    // The argument is an index into the sample list. It equals the position only as long as no
    // lower position is missing from the list.
    static TKitChannelSample* SampleAt(TKitChannelAnalysis* a, std::int32_t index) {
        return ObjectOf<TKitChannelSample>(a->GetSampleList()->GetSample(index));
    }
    static std::string ToXml(IEMRoot* root, bool asTemplate = false) {
        return BaseStore::uZDXML::ObjectToXMLString(root, false, true, asTemplate, 0);
    }
    // Gives the text back unchanged when the property is not there. The search pattern ends behind
    // the quoted name, so a property with further attributes is found as well. 7 is the length of
    // "</prop>".
    static std::string WithoutProp(std::string xml, const std::string& name) {
        const auto at = xml.find("<prop name=\"" + name + "\"");
        if (at == std::string::npos) return xml;
        xml.erase(at, xml.find("</prop>", at) + 7 - at);
        return xml;
    }
    // The template is also kept in Templates, so a raw pointer taken from the result stays valid
    // for the rest of the test.
    Intf<IEMTemplate> TemplateOf(IEMRoot* source) {
        Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(Service->CreateObject("Template", nullptr, "Tpl"));
        tpl->ExtractFrom(source, "Kit");
        Templates.push_back(tpl);
        return tpl;
    }
    std::vector<Intf<IEMTemplate>> Templates;
    std::vector<Intf<IAnalysisFilterController>> Controllers;
};

TEST_F(SampleAnalysisTest, TheProviderAndMaximumFollowTheExperimentDataAndTheCompensation) {
    TKitExperiment* e = NewRecordedExperiment();
    TKitChannelAnalysis* a = AddChannel(e);
    ASSERT_NE(a, nullptr);
    Intf<IAcquisitionProvider> provider = a->GetAcquisitionProvider();
    ASSERT_TRUE(provider);
    // The provider does not show its store in its normal interface, so the test goes through the
    // access interface and compares the object with the run's store.
    EXPECT_EQ(Rtl::As<IAcquisitionProviderTestAccess>(provider)->GetStore().get(),
              Rtl::As<IAcquisitionStore>(e->Run()->Store).get());
    // This is the capacity and not the number of samples, which is 8 here.
    EXPECT_EQ(a->MaxPossibleSamples(), 96);
    EXPECT_EQ(a->GetChannelCount(), 3);
    EXPECT_EQ(a->GetNumChannels(), 3);
    // Colour compensation changes reach the provider.
    Intf<TKitCC> cc = NewCC("CC-P");
    a->ApplyNewCC(cc.get());
    EXPECT_EQ(provider->GetCC().get(), static_cast<IColorCompensation*>(cc.get()));
    a->SelectCC(nullptr);
    EXPECT_FALSE(provider->GetCC());
    // Without experiment data the provider is not handed out, has no store and counts no channels.
    a->SetExpData(nullptr);
    EXPECT_FALSE(a->GetAcquisitionProvider());
    EXPECT_EQ(a->GetChannelCount(), 0);
    // The provider reference taken at the start is still held, so its inside can be checked: the
    // store was let go and the provider does not cling to the old run.
    EXPECT_FALSE(Rtl::As<IAcquisitionProviderTestAccess>(provider)->GetStore());
    EXPECT_EQ(a->MaxPossibleSamples(), 96); // kept
    a->SetExpData(e);
}

TEST_F(SampleAnalysisTest, CalculatorInputsAreFedInTheirOrderOfPreference) {
    TKitExperiment* e = NewRecordedExperiment();
    TKitChannelAnalysis* a = AddChannel(e, 1);
    // An input that takes the acquisition store gets the store itself, together with the subset,
    // the maximum and the program number.
    Intf<IAcqStoreCalcInput> byStore(static_cast<IAcqStoreCalcInput*>(Rtl::New<TAcqStoreCalcInput>()));
    a->SetCalcInputs(byStore.get());
    EXPECT_EQ(byStore->GetAcquisitionStore(), e->Run()->Store);
    EXPECT_EQ(byStore->GetSampleSubset(), a->GetSubset());
    EXPECT_EQ(byStore->GetMaxPossibleSamples(), 96);
    EXPECT_EQ(byStore->GetProgramNo(), 1);
    // This kind takes a provider instead of the store. Numerator and detection format come with
    // it, so the calculator can tell which channel to read.
    Intf<IChannelCalcInput> byProvider(static_cast<IChannelCalcInput*>(Rtl::New<TChannelCalcInput>()));
    a->SetCalcInputs(byProvider.get());
    EXPECT_EQ(byProvider->GetAcquisitionProvider(), a->GetAcquisitionProvider());
    EXPECT_EQ(byProvider->GetSampleSubset(), a->GetSubset());
    EXPECT_EQ(byProvider->GetMaxPossibleSamples(), 96);
    EXPECT_EQ(byProvider->GetNumerator(), a->GetChannelRatio()->GetNumerator());
    EXPECT_EQ(byProvider->GetDetectionFormat(), e->Run()->Format);
    Intf<ISubsetCalcInput> bySubset(static_cast<ISubsetCalcInput*>(Rtl::New<TSubsetCalcInput>()));
    a->SetCalcInputs(bySubset.get());
    EXPECT_EQ(bySubset->GetSampleSubset(), a->GetSubset());
    EXPECT_EQ(bySubset->GetMaxPossibleSamples(), 96);
    Intf<IProgramChannelCalcInput> byProgram(static_cast<IProgramChannelCalcInput*>(Rtl::New<TProgramChannelCalcInput>()));
    a->SetCalcInputs(byProgram.get());
    EXPECT_EQ(byProgram->GetProgramNo(), 1);
    EXPECT_EQ(byProgram->GetNumerator(), a->GetChannelRatio()->GetNumerator());
    // No program selected: a range error, not program 4294967295; the calculation ends in csError with it.
    Rtl::As<IProgramAware>(a->GetProgramInfo())->SetSelectedProgram(-1);
    Intf<IProgramChannelCalcInput> unselected(static_cast<IProgramChannelCalcInput*>(Rtl::New<TProgramChannelCalcInput>()));
    // Program numbers are unsigned in the input, so the -1 for no selection cannot be passed on
    // and is caught by a range check.
    EXPECT_THROW(a->SetCalcInputs(unselected.get()), Rtl::ERangeError);
    // The same failure met within a calculation does not escape; it becomes the single error line
    // of the analysis.
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_NE(a->GetErrorList()->Get(0).find("No program is selected"), std::string::npos) << a->GetErrorList()->Get(0);
}

TEST_F(SampleAnalysisTest, MaxPosSamplesZeroIsReplacedFromTheRun) {
    TKitExperiment* e = NewRecordedExperiment();
    TKitChannelAnalysis* a = AddChannel(e);
    std::string xml = ToXml(a->AsEMRoot());
    // The closing "<" is part of the pattern so that the stored value is exactly 96 and not a
    // longer number that begins with it.
    const auto at = xml.find("<prop name=\"MaxPosSamples\">96<");
    ASSERT_NE(at, std::string::npos) << xml;
    xml.replace(at, std::string("<prop name=\"MaxPosSamples\">96").size(), "<prop name=\"MaxPosSamples\">0");
    Intf<IEMRoot> copy = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), e, true, false, true);
    // A stored 0 counts as not known and is filled from the run of the experiment given to the
    // load.
    EXPECT_EQ(ObjectOf<TKitChannelAnalysis>(copy)->MaxPossibleSamples(), 96);
}

TEST_F(SampleAnalysisTest, LoadExperimentWithoutAPersistenceManagerRaises7157) {
    TKitExperiment* e = NewRecordedExperiment();
    TKitChannelAnalysis* a = AddChannel(e);
    try {
        // The fixture loads the schema and the experiment model and nothing that could load an
        // experiment from a path, so the call fails at its first need.
        a->LoadExperiment("Data/Work/Plate");
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7157);
        EXPECT_STREQ(x.what(), "No persistence manager found.");
    }
}

TEST_F(SampleAnalysisTest, ProgramSelectionInitialisationAndInformation) {
    TKitExperiment* e = NewRecordedExperiment();
    // A plain subset setup: 7014, and no subset is kept.
    for (const char* id : {"AnlsKitProgramAnalysis", "AnlsKitChannelAnalysis"}) {
        Intf<IEMRoot> root = Service->CreateObject(id, nullptr, "");
        Rtl::As<IExpDataAware>(root)->SetExpData(e);
        Intf<ISubsetSetupInfo> plain = NewSetup(e);
        try {
            Rtl::As<ICoreAnalysis>(root)->Initialize(plain.get());
            ADD_FAILURE() << id;
        } catch (const EBaseAnalysis& x) {
            EXPECT_EQ(x.ErrorNo(), 7014);
            EXPECT_EQ(std::string(x.what()), "Item passed to " + std::string(root->GetObject()->ClassName()) +
                                                 ".Initialize does not support  the ISubsetProgSetupInfo interface");
        }
        // The setup is checked for its program interface before the inherited part takes the
        // subset, so a refused setup leaves nothing behind. The next case is different: there the
        // inherited part has run already.
        EXPECT_FALSE(Rtl::As<ISubsetAnalysis>(root)->GetSubset()) << id;
    }
    // A program the class refuses: 7013 after the rest is initialised.
    e->Run()->Programs[1]->Mode = "Melting Curves";
    Intf<IEMRoot> refused = Service->CreateObject("AnlsKitProgramAnalysis", nullptr, "");
    Rtl::As<IExpDataAware>(refused)->SetExpData(e);
    try {
        Rtl::As<ICoreAnalysis>(refused)->Initialize(NewProgramSetup(e, "AnlsKitProgramAnalysis", 1).get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7013);
        // Program index 1 appears as 2 in the message, since the user counts from 1.
        EXPECT_STREQ(x.what(), "Program 2 is not a valid program for a Kit Program Analysis");
    }
    // The program is judged last, so the subset from the setup is in place in spite of the
    // exception. Callers have to drop such an analysis instead of relying on it being untouched.
    EXPECT_TRUE(Rtl::As<ISubsetAnalysis>(refused)->GetSubset());
    // Accepted: the information names the program; without a selection only the inherited text remains.
    Intf<IEMRoot> root = Service->CreateObject("AnlsKitProgramAnalysis", nullptr, "");
    auto* p = ObjectOf<TKitProgramAnalysis>(root);
    p->SetExpData(e);
    p->Initialize(NewProgramSetup(e, "AnlsKitProgramAnalysis", 0).get());
    EXPECT_EQ(p->GetProgramInfo()->GetSelectedProgram(), 0);
    EXPECT_EQ(p->Information(), "Program: Program 1, ");
    std::string message;
    EXPECT_TRUE(p->Ready(message)) << message;
    // A change of the owned program info invalidates and announces the information.
    int informed = 0;
    p->SetOnInformationChanged([&](Rtl::TObject*) { ++informed; });
    p->SetCalculatedForTest();
    // The change is made on the program info object and not on the analysis, which has to hear of
    // it: it invalidates itself and announces its information once.
    p->GetProgramInfo()->SetSelectedProgram(-1);
    EXPECT_EQ(p->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(informed, 1);
    EXPECT_EQ(p->Information(), "");
    EXPECT_FALSE(p->Ready(message));
    EXPECT_EQ(message, "No Program Selected");
    // Initialised without a setup: no program, and the same answer.
    Intf<IEMRoot> bare = Service->CreateObject("AnlsKitProgramAnalysis", nullptr, "");
    ObjectOf<TKitProgramAnalysis>(bare)->SetExpData(e);
    ObjectOf<TKitProgramAnalysis>(bare)->Initialize(nullptr);
    // The subset is given by hand so that the missing program is the only thing the readiness
    // check can object to.
    ObjectOf<TKitProgramAnalysis>(bare)->SetSubset(DefaultSubset(e).get());
    EXPECT_EQ(ObjectOf<TKitProgramAnalysis>(bare)->GetProgramInfo()->GetSelectedProgram(), -1);
    EXPECT_FALSE(ObjectOf<TKitProgramAnalysis>(bare)->Ready(message));
    EXPECT_EQ(message, "No Program Selected");
    // The per-sample twin also announces a program change.
    TKitChannelAnalysis* c = AddChannel(e, 0);
    int channelInformed = 0;
    c->SetOnInformationChanged([&](Rtl::TObject*) { ++channelInformed; });
    c->SetCalculatedForTest();
    c->GetProgramInfo()->SetSelectedProgram(1);
    EXPECT_EQ(c->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(channelInformed, 1);
    EXPECT_EQ(c->GetProgramDesc(), "Program 2");
    EXPECT_EQ(c->GetInformation().rfind("Program: Program 2, ", 0), 0u) << c->GetInformation();
    EXPECT_NE(c->GetInformation().find("Color Compensation: Off"), std::string::npos) << c->GetInformation();
}

TEST_F(SampleAnalysisTest, ProgramStreamsOfBothFormsAndTemplatesOfAnotherFamily) {
    TKitExperiment* e = NewRecordedExperiment();
    TKitProgramAnalysis* p = nullptr;
    Intf<IEMRoot> root = Service->CreateObject("AnlsKitProgramAnalysis", nullptr, "");
    p = ObjectOf<TKitProgramAnalysis>(root);
    p->SetExpData(e);
    p->Initialize(NewProgramSetup(e, "AnlsKitProgramAnalysis", 1).get());
    const std::string xml = ToXml(p->AsEMRoot());
    EXPECT_NE(xml.find("HasProgInfo"), std::string::npos) << xml;
    for (const char* id : {"AnlsKitProgramAnalysis", "AnlsKitChannelAnalysis"}) {
        // The older form: no "HasProgInfo", "SelectedProgram" on the analysis's level; no invalidation.
        std::string older = WithoutProp(WithoutProp(xml, "HasProgInfo"), "ProgramInfo");
        // Inserted before the last end tag, which closes the analysis itself, so that the property
        // lies on the analysis's level and not inside a nested object.
        older.insert(older.rfind("</obj>"), "<prop name=\"SelectedProgram\">2</prop>");
        Intf<IEMRoot> copy = Service->CreateObject(id, nullptr, "");
        Rtl::As<IExpDataAware>(copy)->SetExpData(e);
        Rtl::As<IBaseAnalysisTestAccess>(copy)->SetCalculatedForTest();
        // Null for the channel analysis, which is of another class. The counter of program changes
        // is therefore read and compared in the program case alone.
        TKitProgramAnalysis* asProgram = ObjectOf<TKitProgramAnalysis>(copy);
        const int changesBefore = asProgram ? asProgram->ProgramChanges : 0;
        BaseStore::uZDXML::XMLStringToObject(older, copy.get(), nullptr, true, false, true);
        // The two kinds offer their program info through different interfaces, so the one that is
        // supported decides which way is taken.
        Intf<IProgramAware> info = Rtl::Supports<IProgramAnalysis>(copy)
                                       ? Rtl::As<IProgramAnalysis>(copy)->GetProgramInfo()
                                       : Rtl::As<ISampleProgramAnalysis>(copy)->GetProgramInfo();
        EXPECT_EQ(info->GetSelectedProgram(), 2) << id;
        if (asProgram) {
            // A value read from a stream is not a change by the user: it must not set off the
            // handling that would discard a loaded result.
            EXPECT_EQ(asProgram->ProgramChanges, changesBefore);
        }
    }
    // The current form reads the program info object.
    Intf<IEMRoot> copy = Service->CreateObject("AnlsKitProgramAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), e, true, false, true);
    EXPECT_EQ(ObjectOf<TKitProgramAnalysis>(copy)->GetProgramInfo()->GetSelectedProgram(), 1);
    EXPECT_TRUE(ObjectOf<TKitProgramAnalysis>(copy)->EquivalentTo(Rtl::As<IIntfPersistent>(root).get()));

    // A template of a subset analysis (no program interface) is refused by both program analyses.
    TKitAnalysis* other = AddAnalysis(e);
    Intf<IEMTemplate> foreign = TemplateOf(other->AsEMRoot());
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    EXPECT_FALSE(p->CanApplyTemplate(foreign.get(), reasons.get()));
    ASSERT_GE(reasons->Count(), 1);
    // The most specific reason stands last, behind those of the inherited checks, hence the look
    // at the end of the list.
    EXPECT_EQ(reasons->Get(reasons->Count() - 1),
              "Template of type Kit Quantification is not compatiable with a Kit Program analysis");
    // A whole-run program analysis is no template for a per-sample one.
    TKitChannelAnalysis* c = AddChannel(e);
    Intf<IEMTemplate> wholeRun = TemplateOf(p->AsEMRoot());
    reasons->Clear();
    EXPECT_FALSE(c->CanApplyTemplate(wholeRun.get(), reasons.get()));
    ASSERT_GE(reasons->Count(), 1);
    EXPECT_EQ(reasons->Get(reasons->Count() - 1), "The template is not a sample analysis template.");
    // Its own kind passes.
    Intf<IEMTemplate> own = TemplateOf(p->AsEMRoot());
    reasons->Clear();
    EXPECT_TRUE(p->CanApplyTemplate(own.get(), reasons.get())) << (reasons->Count() ? reasons->Get(0) : "");
}

TEST_F(SampleAnalysisTest, SampleListsFollowTheSubsetInsertsAndDeletes) {
    TKitExperiment* e = NewRecordedExperiment(6);
    // Has to be set before the analysis is added, because the sample list is built during its
    // initialisation.
    TKitChannelAnalysis::Excluded = {2};
    TKitChannelAnalysis* a = AddChannel(e);
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{0, 1, 3, 4, 5}));
    const int changes = a->ListChanges;
    Intf<ISampleSubset> part = e->SampleSubsets()->AddNewItem("Part", true, true, false);
    for (int p : {1, 4}) part->AddSample(p, false);
    a->SetSubset(part.get());
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{1, 4}));
    // Changing the subset rebuilds the list in one step and reports one change, however many
    // samples come and go.
    EXPECT_EQ(a->ListChanges, changes + 1);
    // An insert adds the sample even at an excluded position, and invalidates.
    a->SetCalculatedForTest();
    part->AddSample(2, true);
    // The new sample is sorted in by position instead of being appended. Position 2 is on the
    // excluded list, but a direct insert does not ask it; the next full update does.
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    part->AddSample(5, true);
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{1, 2, 4, 5}));
    // A delete removes the analysis sample; one without an analysis sample only invalidates.
    a->SetCalculatedForTest();
    part->RemoveSample(4);
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{1, 2, 5}));
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    a->UpdateSampleList(true); // drops the excluded position 2 again
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{1, 5}));
    // Position 2 is still in the subset but has no analysis sample since the update. Removing it
    // leaves the list as it is and still has to invalidate, because the subset that was calculated
    // has changed.
    a->SetCalculatedForTest();
    part->RemoveSample(2);
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    // Every new sample shows the numerator channel.
    for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(SampleAt(a, i)->GetCurrentChannel(), a->GetChannelRatio()->GetNumeratorIndex());
}

TEST_F(SampleAnalysisTest, SampleInformationTemplatesPropertiesAndReportLists) {
    TKitExperiment* e = NewRecordedExperiment(6);
    TKitChannelAnalysis* a = AddChannel(e);
    // The sample information's template announcement rebinds and invalidates.
    a->SetCalculatedForTest();
    Intf<IEMRoot> info = Rtl::As<IEMRoot>(e->GetAnlsAndSampleInfo());
    // Sends the announcement directly, without applying a template. The type is what counts, as
    // the property name is empty.
    info->Modified(info.get(), "", mtTemplateApplied);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(a->TemplateApplications, 1);
    // A property of an analysed position clears that sample's properties.
    TKitChannelSample* third = SampleAt(a, 3);
    // Building the analysis may already have cleared properties, so only a rise above this value
    // is asked for.
    const int clears = third->PropertyClears;
    Intf<IProperty> name = e->GetAnlsAndSampleInfo()->GetSampleInfo(3)->PropertyByType("Sample Name", -1);
    ASSERT_TRUE(name);
    name->SetAsString("renamed");
    EXPECT_GT(third->PropertyClears, clears);
    // Report list: the same objects, not owned.
    Intf<ISampleSubset> report = e->SampleSubsets()->AddNewItem("Report", false, true, false);
    for (int p : {1, 4}) report->AddSample(p, false);
    a->SetReportSubset(report.get());
    Intf<IAnalysisSampleList> reported = a->GetReportSampleList();
    ASSERT_TRUE(reported);
    EXPECT_EQ(Positions(reported.get()), (std::vector<std::int32_t>{1, 4}));
    // Position 1 is first in the report list and second in the full one, and both entries are the
    // same object, so a change to a sample shows in either.
    EXPECT_EQ(reported->GetSample(0).get(), a->GetSampleList()->GetSample(1).get());
    // The report list lends its samples. If it owned them, emptying it would destroy samples that
    // the analysis still holds.
    EXPECT_FALSE(Rtl::As<IEMList>(reported)->GetOwnsItems());
    report->RemoveSample(1);
    a->SetReportSubset(nullptr);
    // The list taken earlier is emptied when the report subset goes, so a holder of it does not
    // keep showing old samples. The analysis's own six samples are untouched.
    EXPECT_EQ(Positions(reported.get()), (std::vector<std::int32_t>{}));
    EXPECT_EQ(Rtl::As<IEMList>(a->GetSampleList())->GetCount(), 6);
}

TEST_F(SampleAnalysisTest, ASampleAnalysisWithoutASampleClassRaises7005) {
    // The base class is created from its class information, without a registered identifier. It
    // shows the defaults a derived class starts with: no error, no report list, a maximum of 0,
    // and inclusion changes that invalidate.
    Intf<IEMRoot> root = Service->CreateObject(&TSampleAnalysis::StaticClass(), nullptr, "");
    ASSERT_TRUE(root);
    try {
        Rtl::As<ISampleAnalysis>(root)->GetSampleClass();
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7005);
        EXPECT_STREQ(x.what(), "TSampleAnalysis must override GetSampleClass");
    }
    EXPECT_FALSE(Rtl::As<ISampleAnalysis>(root)->GetHasError());
    EXPECT_FALSE(Rtl::As<ISampleAnalysis>(root)->GetReportSampleList());
    EXPECT_EQ(Rtl::As<ISampleAnalysisImpl>(root)->GetMaxPossibleSamples(), 0);
    EXPECT_TRUE(Rtl::As<ISampleAnalysisImpl>(root)->IncludeInvalidatesCalc());
}

TEST_F(SampleAnalysisTest, OutputPerPositionErrorsAndItsAssertion) {
    TKitExperiment* e = NewRecordedExperiment(6);
    TKitChannelAnalysis::Excluded = {5};
    TKitChannelAnalysis* a = AddChannel(e);
    EXPECT_FALSE(a->GetHasError());
    TKitChannelCalculator::ErrorPosition = 3;
    Framework.Errors->Reports.clear();
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    EXPECT_EQ(TKitChannelCalculator::LastNumerator, a->GetChannelRatio()->GetNumeratorIndex());
    EXPECT_EQ(TKitChannelCalculator::LastProgram, 0);
    EXPECT_EQ(TKitChannelCalculator::LastMaxSamples, 96);
    EXPECT_TRUE(a->GetHasError());
    // Position 5 is excluded and it is the last, so index and position agree for the five samples
    // and the error at position 3 is found at index 3.
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(a->GetSampleList()->GetSample(i)->GetHasError(), i == 3) << i;
    // Output for a position the analysis includes but holds no sample of: the assertion names the analysis.
    TKitChannelCalculator::ErrorPosition = -1;
    Intf<ISampleSubset> subset = a->GetSubset();
    // Takes the sample of position 0 out of the list behind the subset's back. The subset still
    // includes that position, so output for it no longer has a place to go, which points to a
    // programming error and raises an assertion.
    Rtl::As<IEMList>(a->GetSampleList())->Delete(0, false);
    Intf<IBaseOutputData> stray(static_cast<IBaseOutputData*>(Rtl::New<TBaseOutputData>(0, true, std::string())));
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { a->UseOutputData(0, stray.get()); }),
              "aData passed to TKitChannelAnalysis.UseOutputData is for a position not included in the analysis");
    // Output for an excluded position is ignored.
    Intf<IBaseOutputData> excluded(static_cast<IBaseOutputData*>(Rtl::New<TBaseOutputData>(5, true, std::string("x"))));
    // Passes without a trace although no sample exists here either: for an excluded position that
    // is expected, and a calculator may well deliver it.
    a->UseOutputData(0, excluded.get());
    // A calculation clears the samples' errors first.
    a->UpdateSampleList(true);
    a->InvalidateCalculation();
    a->Calculate(false);
    EXPECT_FALSE(a->GetHasError());
}

TEST_F(SampleAnalysisTest, TemplatesRefuseOtherKindsAndSampleCountsAndReinitialise) {
    TKitExperiment* e = NewRecordedExperiment(6);
    TKitChannelAnalysis* a = AddChannel(e);
    TKitExperiment* source = NewRecordedExperiment(6);
    TKitChannelAnalysis* model = AddChannel(source);
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    // Not a sample analysis.
    TKitAnalysis* subsetOnly = AddAnalysis(source);
    EXPECT_FALSE(a->CanApplyTemplate(TemplateOf(subsetOnly->AsEMRoot()).get(), reasons.get()));
    EXPECT_EQ(reasons->Get(reasons->Count() - 1), "The template is not a sample analysis template.");
    // Another sample count.
    std::string xml = ToXml(model->AsEMRoot());
    const auto at = xml.find("<prop name=\"MaxPosSamples\">96<");
    ASSERT_NE(at, std::string::npos);
    // 384 against this analysis's 96. The changed text is loaded into an analysis of its own
    // first, because a template is extracted from an object and not from a text.
    xml.replace(at, std::string("<prop name=\"MaxPosSamples\">96").size(), "<prop name=\"MaxPosSamples\">384");
    Intf<IEMRoot> bigger = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, bigger.get(), source, true, false, true);
    reasons->Clear();
    EXPECT_FALSE(a->CanApplyTemplate(TemplateOf(bigger.get()).get(), reasons.get()));
    EXPECT_EQ(reasons->Get(reasons->Count() - 1), "The template's MaxSampleCount does not match the analysis.");
    // A ratio whose numerator filters are not active here.
    reasons->Clear();
    Intf<IChannel> numerator = model->GetChannelRatio()->GetNumerator();
    ASSERT_TRUE(numerator);
    const std::uint32_t emission = numerator->GetEmissionWL();
    // Moves the emission to a value no active filter here has, so the numerator of the template
    // cannot be found. It is put back before the good template is made, as the template is taken
    // from the same model.
    numerator->SetEmissionWL(emission + 1000);
    EXPECT_FALSE(a->CanApplyTemplate(TemplateOf(model->AsEMRoot()).get(), reasons.get()));
    EXPECT_EQ(reasons->Get(reasons->Count() - 1), "The template's channel ratio is not valid for the analysis.");
    numerator->SetEmissionWL(emission);
    reasons->Clear();
    Intf<IEMTemplate> good = TemplateOf(model->AsEMRoot());
    EXPECT_TRUE(a->CanApplyTemplate(good.get(), reasons.get())) << (reasons->Count() ? reasons->Get(0) : "");
    // Applying it: events around, every sample included again.
    std::vector<TTemplateEventType> events;
    a->SetOnTemplateEvent([&](Rtl::TObject* sender, TTemplateEventType t) {
        EXPECT_EQ(sender, static_cast<Rtl::TObject*>(a));
        events.push_back(t);
    });
    // A setting that the template must not leave standing: applying it initialises the samples
    // anew, and this one has to be included afterwards.
    a->GetSampleList()->GetSample(2)->SetIsIncluded(false);
    a->ApplyTemplate(good.get());
    EXPECT_EQ(events, (std::vector<TTemplateEventType>{teBefore, teAfter}));
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_TRUE(a->GetSampleList()->GetSample(i)->GetIsIncluded()) << i;
    EXPECT_EQ(Positions(a->GetSampleList().get()), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SampleAnalysisTest, LoadingBindsByPositionOrByOrderAndOption16KeepsNoSamples) {
    TKitExperiment* e = NewRecordedExperiment(6);
    TKitChannelAnalysis* a = AddChannel(e);
    a->Calculate(false);
    const std::string xml = ToXml(a->AsEMRoot());
    EXPECT_NE(xml.find("AnaSamples"), std::string::npos);
    Intf<IEMRoot> copyRoot = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, copyRoot.get(), e, true, false, true);
    auto* copy = ObjectOf<TKitChannelAnalysis>(copyRoot);
    ASSERT_EQ(Positions(copy->GetSampleList().get()), Positions(a->GetSampleList().get()));
    for (std::int32_t i = 0; i < 6; ++i) {
        // Compares the sample objects: the loaded analysis is bound to the experiment's own
        // samples and not to copies from the stream.
        EXPECT_EQ(ObjectOf<TKitChannelSample>(copy->GetSampleList()->GetSample(i))->GetSample().get(),
                  SampleAt(a, i)->GetSample().get()) << i;
        EXPECT_EQ(ObjectOf<TKitChannelSample>(copy->GetSampleList()->GetSample(i))->GetCurrentChannel(),
                  a->GetChannelRatio()->GetNumeratorIndex());
    }
    EXPECT_TRUE(copy->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(a->AsEMRoot())).get()));
    // Without stored positions: bound in order to the included subset samples.
    std::string noPositions = xml;
    // Each pass erases one match and the search starts at the beginning again, so the loop ends
    // when no stored position is left.
    for (std::size_t at; (at = noPositions.find("<prop name=\"Pos\">")) != std::string::npos;)
        noPositions.erase(at, noPositions.find("</prop>", at) + 7 - at);
    Intf<IEMRoot> orderRoot = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(noPositions, orderRoot.get(), e, true, false, true);
    EXPECT_EQ(Positions(ObjectOf<TKitChannelAnalysis>(orderRoot)->GetSampleList().get()),
              (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    // A subset that lost positions since: those samples stay as loaded, none is bound past the list.
    Intf<ISampleSubset> part = e->SampleSubsets()->AddNewItem("Part", true, true, false);
    for (int p : {0, 1}) part->AddSample(p, false);
    std::string shorter = xml;
    const std::string subsetName = Rtl::As<IEMNamedObject>(a->GetSubset())->GetName();
    // Searched from the property's name onwards, so the same text elsewhere in the stream is not
    // hit. The replacement starts one character later, behind the ">".
    const auto nameAt = shorter.find(">" + subsetName + "<", shorter.find("\"SubsetName\""));
    ASSERT_NE(nameAt, std::string::npos) << shorter;
    shorter.replace(nameAt + 1, subsetName.size(), "Part");
    // Both ways of binding are tried with the shorter subset, by stored position and by order. The
    // subset offers two samples for the six loaded ones, so binding by order in particular must
    // stop at its end.
    for (const std::string& form : {shorter, noPositions.replace(noPositions.find(">" + subsetName + "<",
                                                                                 noPositions.find("\"SubsetName\"")) + 1,
                                                                 subsetName.size(), "Part")}) {
        Intf<IEMRoot> fewer = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
        BaseStore::uZDXML::XMLStringToObject(form, fewer.get(), e, true, false, true);
        auto* f = ObjectOf<TKitChannelAnalysis>(fewer);
        // Loading neither drops nor invents samples; bringing the list in line with the subset is
        // left to a later update.
        ASSERT_EQ(Rtl::As<IEMList>(f->GetSampleList())->GetCount(), 6);
        EXPECT_EQ(f->GetSampleList()->GetSample(1)->GetPosition(), 1);
    }
    // Option 16: no samples written or read.
    const std::string templ = ToXml(a->AsEMRoot(), true);
    EXPECT_EQ(templ.find("AnaSamples"), std::string::npos);
    TKitExperiment* other = NewRecordedExperiment(6);
    Intf<IEMRoot> fromTemplate = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    ObjectOf<TKitChannelAnalysis>(fromTemplate)->SetExpData(other);
    BaseStore::uZDXML::XMLStringToObject(templ, fromTemplate.get(), other, true, true, true);
    EXPECT_EQ(ObjectOf<TKitChannelAnalysis>(fromTemplate)->GetClassVersion(), 2);
}

TEST_F(SampleAnalysisTest, ChannelRatioChangesMoveEverySampleAndAreBroadcast) {
    TKitExperiment* e = NewRecordedExperiment(4);
    TKitChannelAnalysis* a = AddChannel(e);
    Intf<IChannelRatio> ratio = a->GetChannelRatio();
    ASSERT_GE(ratio->GetNumeratorIndex(), 0);
    EXPECT_TRUE(ratio->GetNumerator());
    EXPECT_EQ(a->GetChannelRatioDesc(), ratio->AsString());
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    a->Calc();
    a->SetCalculatedForTest();
    // The next of the three channels, wrapping round: from 0 to 1, from 2 to 0. It is valid and
    // differs from the present one whatever the default was.
    const std::int32_t next = (ratio->GetNumeratorIndex() + 1) % 3;
    ratio->SetNumeratorIndex(next);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(r.Count("Numerator"), 1);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(SampleAt(a, i)->GetCurrentChannel(), next) << i;
    a->SetCalculatedForTest();
    ratio->SetUseReciprocal(!ratio->GetUseReciprocal());
    // The reciprocal setting has no announcement of its own; the analysis passes it on under
    // "Numerator", so the count goes to 2 without a change of channel.
    EXPECT_EQ(r.Count("Numerator"), 2);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    a->SetCalculatedForTest();
    ratio->SetDenominatorIndex((next + 1) % 3);
    EXPECT_EQ(r.Count("Denominator"), 1);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    // The same name with another modification type is ignored.
    a->SetCalculatedForTest();
    // Sent by hand with a type other than a real change. It must not cost the calculated result,
    // so the state stays and nothing more is announced.
    Rtl::As<IEMRoot>(ratio)->Modified(Rtl::As<IEMRoot>(ratio).get(), "UseReciprocal", mtRefresh);
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(r.Count("Numerator"), 2);
    a->RemoveModifiedHandler(r.Handler());
    // Silent: the channel moves, nothing is cleared.
    TKitChannelSample* s = SampleAt(a, 0);
    const int clears = s->PropertyClears;
    // Picks a valid channel other than the current one: for 0 it gives 2, for 1 the difference
    // would be 1 again, so 0 is taken, and for 2 it gives 0. True makes the move silent.
    s->SetCurrentChannelPrim(2 - next == next ? 0 : 2 - next, true);
    EXPECT_EQ(s->PropertyClears, clears);
    // The ordinary setter, going back to the first channel. It is a real change as well, and here
    // the sample's properties are cleared.
    s->SetCurrentChannel(next);
    EXPECT_GT(s->PropertyClears, clears);
    // Bound again to the same data the chosen channel stays; another experiment's format brings its default.
    a->SetExpData(e);
    EXPECT_EQ(ratio->GetNumeratorIndex(), next);
    TKitExperiment* other = NewRecordedExperiment(4);
    a->SetExpData(other);
    // An index chosen for one detection format means nothing in another, so the choice falls back
    // to the new format's default.
    EXPECT_EQ(ratio->GetNumeratorIndex(), other->Run()->Format->GetActiveDefaultChannelIndex());
    EXPECT_EQ(ratio->GetDetectionFormat(), other->Run()->Format);
    a->SetExpData(e);
    // No numerator: "No Filter Combination".
    std::string message;
    EXPECT_TRUE(a->Ready(message)) << message;
    ratio->SetNumeratorIndex(-1);
    EXPECT_FALSE(a->Ready(message));
    EXPECT_EQ(message, "No Filter Combination");
}

TEST_F(SampleAnalysisTest, AfterLoadingSamplesAreMovedSilentlyAndOthersLogged) {
    TKitExperiment* e = NewRecordedExperiment(4);
    TKitChannelAnalysis* a = AddChannel(e);
    a->Calc();
    // Serves as a marker: an ordinary change of channel clears the error, so its survival in the
    // copy shows that loading took the silent way.
    a->GetSampleList()->GetSample(1)->SetError("kept");
    const std::string xml = ToXml(a->AsEMRoot());
    Intf<IEMRoot> copy = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), e, true, false, true);
    auto* c = ObjectOf<TKitChannelAnalysis>(copy);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(SampleAt(c, i)->GetCurrentChannel(), a->GetChannelRatio()->GetNumeratorIndex());
    // Moved silently: the loaded error stays (a channel change would have cleared it).
    EXPECT_EQ(SampleAt(c, 1)->GetErrorMsg(), "kept");
    SampleAt(c, 1)->SetCurrentChannel((a->GetChannelRatio()->GetNumeratorIndex() + 1) % 3);
    EXPECT_EQ(SampleAt(c, 1)->GetErrorMsg(), "");
    // Samples of a class that knows no channel: each one logged with 7232, loading goes on.
    TKitChannelAnalysis::SampleClass = "AnlsKitSample";
    Intf<IEMRoot> plainRoot = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    auto* plain = ObjectOf<TKitChannelAnalysis>(plainRoot);
    plain->SetExpData(e);
    std::string plainXml = xml;
    // The shorter name does not contain the longer one, so searching on from the place just
    // replaced finds the next occurrence and the loop ends.
    for (std::size_t at = 0; (at = plainXml.find("AnlsKitChannelSample", at)) != std::string::npos;)
        plainXml.replace(at, std::string("AnlsKitChannelSample").size(), "AnlsKitSample");
    Framework.Errors->Reports.clear();
    BaseStore::uZDXML::XMLStringToObject(plainXml, plainRoot.get(), e, true, false, true);
    EXPECT_EQ(Rtl::As<IEMList>(plain->GetSampleList())->GetCount(), 4);
    // One warning for each of the four samples. They stay in the list although they cannot be told
    // their channel.
    ASSERT_EQ(Framework.Errors->Reports.size(), 4u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 7232u);
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Warning);
    EXPECT_EQ(Framework.Errors->Reports[0].Message, "AnlsKitSample does not support the IChannelAnalysisSample interface.");
}

TEST_F(SampleAnalysisTest, OlderNumeratorForms) {
    TKitExperiment* e = NewRecordedExperiment(4);
    TKitChannelAnalysis* a = AddChannel(e);
    Intf<IChannelList> channels = Rtl::As<IChannelList>(e->Run()->Format);
    const std::string name1 = Rtl::As<IEMNamedObject>(channels->GetChannelItems(1))->GetName();
    // A text is matched as a channel name or read as an index. With three channels the indexes 0
    // to 2 are valid; "3" and "-1" lie outside, "1a" is no whole number, and an unknown or empty
    // text gives -1 for none.
    struct TCase {
        std::string Text;
        std::int32_t Index;
    } cases[] = {{name1, 1}, {"2", 2}, {"0", 0}, {"3", -1}, {"-1", -1}, {"Dye X", -1}, {"1a", -1}, {"", -1}};
    for (const TCase& c : cases) EXPECT_EQ(a->ResolveNumeratorText(c.Text), c.Index) << c.Text;
    // A stream with the text form sets the numerator; one without the key keeps the stored ratio.
    a->GetChannelRatio()->SetNumeratorIndex(0);
    const std::string xml = ToXml(a->AsEMRoot());
    std::string older = xml;
    older.insert(older.rfind("</obj>"), "<prop name=\"Numerator\">2</prop>");
    Intf<IEMRoot> copy = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(older, copy.get(), e, true, false, true);
    // The stored ratio says 0 and the older property says 2: when present, the older form wins.
    // Without it the ratio from the stream stays, as the next copy shows.
    EXPECT_EQ(ObjectOf<TKitChannelAnalysis>(copy)->GetChannelRatio()->GetNumeratorIndex(), 2);
    Intf<IEMRoot> plain = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, plain.get(), e, true, false, true);
    EXPECT_EQ(ObjectOf<TKitChannelAnalysis>(plain)->GetChannelRatio()->GetNumeratorIndex(), 0);
    // Without experiment data every text resolves to no channel.
    Intf<IEMRoot> loose = Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
    EXPECT_EQ(ObjectOf<TKitChannelAnalysis>(loose)->ResolveNumeratorText("1"), -1);
}

TEST_F(SampleAnalysisTest, FilterColoursCaptionsAndRefreshes) {
    TKitExperiment* e = NewRecordedExperiment(4);
    TKitChannelAnalysis* a = AddChannel(e);
    Intf<TKitFilterController> f(Rtl::New<TKitFilterController>());
    // Keeps a reference in the fixture, so the controller lives until TearDown, which releases it
    // ahead of the analyses.
    Controllers.push_back(Intf<IAnalysisFilterController>(static_cast<IAnalysisFilterController*>(f.get())));
    // No analysis: no colour, everything passes.
    EXPECT_EQ(f->GetSampleColor(0), clNoColor);
    EXPECT_TRUE(f->FilterIncludesSample(0, 0));
    EXPECT_EQ(f->GetLineStyle(0), 0);
    EXPECT_EQ(f->GetLineWidth(0), 1);
    EXPECT_EQ(f->GetPointStyle(0), 9);
    EXPECT_TRUE(f->IsSampleSelected(nullptr));
    int filterChanges = 0;
    f->SetOnFilterChange([&](Rtl::TObject*) { ++filterChanges; });
    f->SetAnalysis(a);
    EXPECT_EQ(f->GetAnalysis().get(), static_cast<IDataAwareAnalysis*>(a));
    // Not calculated: grey, filtered out.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(f->GetSampleColor(i), clNotCalculatedGrey);
    EXPECT_FALSE(f->FilterIncludesSample(0, 0));
    a->Calc();
    a->SetCalculatedForTest();
    a->GetSampleList()->GetSample(1)->SetIsIncluded(false);
    // Excluding a sample has invalidated the analysis, and then every sample would be grey. The
    // state is put back so that the colours below come from the exclusion alone.
    a->SetCalculatedForTest();
    // Index 1 is the excluded sample and grey in spite of the calculated state. 4 is one past the
    // last and -1 lies before the first; both give no colour instead of failing.
    struct TCase {
        std::int32_t Index;
        std::int32_t Color;
    } cases[] = {{0, clNoColor}, {1, clNotCalculatedGrey}, {3, clNoColor}, {4, clNoColor}, {-1, clNoColor}};
    for (const TCase& c : cases) EXPECT_EQ(f->GetSampleColor(c.Index), c.Color) << c.Index;
    EXPECT_EQ(f->GetSampleColorByPosition(1), clNotCalculatedGrey);
    EXPECT_EQ(f->GetSampleColorByPosition(40), clNoColor);
    EXPECT_TRUE(f->FilterIncludesSample(0, 0));
    // 14 captions: colours 0..11 then 0 and 1; one more caption rebuilds them.
    for (int i = 0; i < 14; ++i) f->GetCaptions()->Add("C" + std::to_string(i));
    // One change is announced per caption added, so filling the list in a loop notifies 14 times.
    EXPECT_EQ(filterChanges, 14);
    EXPECT_EQ(f->GetCount(), 14);
    std::vector<std::int32_t> colours = f->GetColors();
    ASSERT_EQ(colours.size(), 14u);
    // The table has 12 colours and starts over after them: captions 12 and 13 get the colours 0
    // and 1, and a fifteenth at index 14 gets colour 2.
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(colours[i], DefaultColors[i % 12]) << i;
    f->GetCaptions()->Add("C14");
    EXPECT_EQ(f->GetColors().size(), 15u);
    EXPECT_EQ(f->GetColors()[14], DefaultColors[2]);
    for (const char* name : {"CalcState", "calcstate", "Numerator", ""})
        EXPECT_EQ(f->RefreshWhenModified(nullptr, nullptr, name, mtUpdate), std::string(name) == "CalcState") << name;
    // Sample information by subset index.
    EXPECT_EQ(f->GetSampleInfo(2).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(2).get());
    // Four samples have the indexes 0 to 3, so 4 gives an empty reference and not an error.
    EXPECT_FALSE(f->GetSampleInfo(4));
    EXPECT_EQ(f->AnalysisSampleAtPosition(3).get(), a->GetSampleList()->GetSample(3).get());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Intf<TBaseFilterController> b(Rtl::New<TBaseFilterController>()); b->GetDescription(); }),
              "Class TBaseFilterController must implement GetDescription.");
    // A controller has to let go of its analysis before it is released; the next test shows the
    // report that comes otherwise.
    f->SetAnalysis(nullptr);
}

TEST_F(SampleAnalysisTest, AControllerReleasedWithItsAnalysisSetReportsAndUnsubscribes) {
    TKitExperiment* e = NewRecordedExperiment(4);
    TKitChannelAnalysis* a = AddChannel(e);
    Framework.Errors->Reports.clear();
    {
        Intf<TKitFilterController> f(Rtl::New<TKitFilterController>());
        // The analysis is left set on purpose when the block ends and the last reference to the
        // controller goes.
        f->SetAnalysis(a);
    }
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_NE(Framework.Errors->Reports[0].Message.find(
                  "Analysis needs to be cleared prior to the destruction of the filter controller."),
              std::string::npos);
    // The analysis no longer calls into the released controller.
    a->SetCalculatedForTest();
    // Changes of state and a calculation are what the controller listened to. A subscription left
    // behind would now call into a destroyed object.
    a->InvalidateCalculation();
    a->Calc();
}

TEST_F(SampleAnalysisTest, SocketEntriesOfSamplesAndOfEmptyWells) {
    TKitExperiment* e = NewRecordedExperiment(6);
    TKitChannelAnalysis::Excluded = {0};
    TKitChannelAnalysis* a = AddChannel(e);
    Intf<TKitFilterController> f(Rtl::New<TKitFilterController>());
    f->SetAnalysis(a);
    Intf<TKitInfoList> list(Rtl::New<TKitInfoList>(a->GetSampleList().get()));
    list->SetController(f.get());
    // The list covers the positions and not the samples: position 0 has no analysis sample, yet it
    // has an entry, which is why there are six for five samples.
    EXPECT_EQ(list->GetCount(), 6);
    Intf<ISocketInfo> empty = list->GetSocketInfoItems(0);
    ASSERT_EQ(empty->GetCount(), 1);
    Intf<ISocketInfoItem> well = empty->GetSocketItems(0);
    EXPECT_EQ(well->GetName(), "");
    // Without a sample the entry falls back to the well number, which is the position plus one.
    EXPECT_EQ(well->GetValue(), "Well 1");
    EXPECT_EQ(well->GetColor(), clNoColor);
    Intf<ISocketInfo> entry = list->GetSocketInfoItems(2);
    ASSERT_EQ(entry->GetCount(), 1);
    // The socket list is asked by position and the sample list by index. With position 0 excluded,
    // position 2 is the sample at index 1.
    EXPECT_EQ(entry->GetSocketItems(0)->GetValue(), a->GetSampleList()->GetSample(1)->GetPosAsStr());
    EXPECT_EQ(entry->GetSocketItems(0)->GetColor(), clNotCalculatedGrey); // not calculated
    Intf<ISocketInfoItem> item = entry->GetSocketItems(0);
    item->SetValue("changed");
    EXPECT_EQ(item->GetValue(), "changed");
    // A position past the count still answers with its well text, 17 + 1 = 18, and the item index
    // does not matter for an empty well.
    EXPECT_EQ(list->GetSocketInfoItems(17)->GetSocketItems(3)->GetValue(), "Well 18");
    // The base entry class has to be given by a derived list.
    Intf<TAnalysisInfoList> bare(Rtl::New<TAnalysisInfoList>(a->GetSampleList().get()));
    // The entry class is asked for when an entry is made, so a bare list can be created and fails
    // only on the first access.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { bare->GetSocketInfoItems(1); }),
              "Class TAnalysisInfoList must override GetAnalysisInfoClass and not call inherited.");
    f->SetAnalysis(nullptr);
}

} // namespace AnalysisTests
