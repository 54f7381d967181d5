// The analysis base on the experiment of the tests' own family: calculation states and notifications, the
// background thread, display names, streaming, results and analysis samples, setup information, program
// selection, class ids, subsets and colour compensation.

#include "analysis/framework/tests/AnalysisKit.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impCalculator.h"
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
    std::vector<std::pair<std::string, TModificationType>> Seen;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) { Seen.emplace_back(name, type); }
    TModificationEvent Handler() { return TModificationEvent::Bind<&TRecorder::Handle>(this); }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& s : Seen) n += s.first == name ? 1 : 0;
        return n;
    }
};

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        RegisterKitAnalysisType();
        TKitAnalysis::Behaviour.Reset();
        TKitRun::ProgramCount = 2;
    }
    void TearDown() override {
        Experiments.clear();
        UnregisterKitAnalysisType();
        Service = nullptr;
    }
    TKitExperiment* NewExperiment(std::int32_t samples = 8) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        return e;
    }
    static Intf<IAnalysisType> KitType(TKitExperiment* e) {
        return e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis");
    }
    static Intf<ISampleSubset> DefaultSubset(TKitExperiment* e) { return e->SampleSubsets()->GetDefaultSubset(); }
    Intf<ISubsetSetupInfo> NewSetup(TKitExperiment* e, const char* classId = "SubsetSetup") {
        Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject(classId, nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), KitType(e).get());
        setup->SetSubset(DefaultSubset(e).get());
        return setup;
    }
    TKitAnalysis* AddAnalysis(TKitExperiment* e) {
        Intf<ISubsetSetupInfo> setup = NewSetup(e);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        return ObjectOf<TKitAnalysis>(a);
    }
    // Runs the main loop until the analysis's thread has ended and its end was handled.
    static bool PumpUntilIdle(TKitAnalysis* a) {
        return Core::pumpUntil([&] { return !a->GetCalcThread() && !a->GetRerunRequested(); }, 10000);
    }
    // The thread's announcements are delivered by the main loop, so the wait pumps it.
    static void WaitEntered() { Core::pumpUntil([] { return TKitAnalysis::Behaviour.Entered.load(); }, 10000); }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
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
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "the curve has no data");
    TKitAnalysis::Behaviour.Raise = false;
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(a->GetErrorList()->Count(), 0);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 4);
    // The run must have ended: an active run makes the readiness check fail with its message.
    a->InvalidateCalculation();
    e->Run()->State = rsActive;
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "Invalid Run State");
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 4);
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, InvalidationIsIgnoredWhileLoadingAndOutsideCalculated) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    struct TCase {
        TEMCalculationState State;
    } cases[] = {{csError}, {csAborted}, {csCalculating}};
    for (const TCase& c : cases) {
        a->SetCalculationState(c.State);
        r.Seen.clear();
        a->InvalidateCalculation();
        EXPECT_EQ(a->GetCalculationState(), c.State);
        EXPECT_TRUE(r.Seen.empty()) << int(c.State);
    }
    a->SetCalculationState(csCalculated);
    a->BeforeLoad(nullptr, nullptr, 1);
    r.Seen.clear();
    a->InvalidateCalculation();
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_TRUE(r.Seen.empty());
    a->AfterLoad(nullptr, nullptr, 1);
    a->InvalidateCalculation();
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(r.Count("CalcState"), 1);
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(AnalysisTest, NestedDisablingDefersTheRestartUntilTheLastEnable) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetAutoCalc(true); // calculates at once
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
    a->DisableCalculation();
    a->DisableCalculation();
    a->InvalidateCalculation();
    EXPECT_TRUE(a->GetCalcPending());
    a->EnableCalculation();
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
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
    EXPECT_EQ(a->GetCalculationState(), csNotCalculated);
}

TEST_F(AnalysisTest, MisuseRaisesTheNumberedErrors) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { a->SetCalculationState(csNotCalculated); }),
              "Must call InvalidateCalculation to change the calculation  state to not calculated");
    try {
        a->SetCalculationState(csNotCalculated);
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7003);
    }
    // 7002: a second thread while one runs.
    TKitAnalysis::Behaviour.Block = true;
    a->SetUseBackgroundCalculation(true);
    a->Calculate(false);
    WaitEntered();
    ASSERT_TRUE(a->GetCalcThread());
    try {
        a->KickOffBackgroundCalculation();
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7002);
        EXPECT_STREQ(x.what(), "Can only call KickOffBackgroundCalculation if calculation thread is inactive");
    }
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
    // 7004: a setup that is not complete, with its reasons as the user message.
    Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
    try {
        a->Initialize(setup.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7004);
        EXPECT_STREQ(x.what(), "SetupInfo is not complete");
        EXPECT_EQ(x.UserMessage(), "ExpData is not available (Initialize was not called).\r\nSubset has not been set.");
    }
    // An abstract hook raises an assertion failure, never aborts.
    Intf<IEMRoot> bare(static_cast<IEMRoot*>(Rtl::New<TKitBareSample>()));
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Rtl::As<IAnalysisSample>(bare)->GetSampleTypeDesc(); }),
              "TKitBareSample must override GetSampleTypeDesc");
}

TEST_F(AnalysisTest, ACalculationThroughTheCalculatorFillsTheSamples) {
    TKitExperiment* e = NewExperiment(6);
    TKitAnalysis* a = AddAnalysis(e);
    TKitAnalysis::Behaviour.UseCalculator = true;
    TKitCalculator::ErrorPosition = 4;
    const int runs = TKitCalculator::Runs;
    Framework.Errors->Reports.clear();
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    EXPECT_EQ(TKitCalculator::Runs, runs + 1);
    Intf<IAnalysisSampleList> samples = Rtl::As<IAnalysisSampleList>(a->Samples);
    ASSERT_EQ(Rtl::As<IEMList>(samples)->GetCount(), 6);
    for (std::int32_t p = 0; p < 6; ++p) {
        Intf<IAnalysisSample> s = samples->GetSample(samples->IndexOfPosition(p));
        EXPECT_EQ(s->GetPosition(), p);
        EXPECT_EQ(s->GetHasError(), p == 4) << p;
        EXPECT_EQ(s->GetIsIncluded(), p != 4) << p;
    }
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 7007u);
    TKitCalculator::ErrorPosition = -1;
}

TEST_F(AnalysisTest, AssertionFailuresEndInErrorAndEscapesReachTheErrorHandler) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    TKitAnalysis::Behaviour.Assert = true;
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "TKitAnalysis must override DoCalculate");
    // A failure outside the calculation steps escapes the thread; its end hands it to the error handler.
    TKitAnalysis::Behaviour.Assert = false;
    TKitAnalysis::Behaviour.RaiseInPrepare = true;
    Intf<IEMRoot> root = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    auto* b = ObjectOf<TKitAnalysis>(root);
    b->SetExpData(e);
    b->SetSubset(DefaultSubset(e).get());
    b->SetUseBackgroundCalculation(true);
    Framework.Errors->Reports.clear();
    b->Calculate(false);
    EXPECT_TRUE(PumpUntilIdle(b));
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
    a->ScheduleBackgroundCalculation();
    a->ScheduleBackgroundCalculation();
    EXPECT_TRUE(a->GetRerunRequested());
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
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
    a->AbortCalculation(false);
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    TKitAnalysis::Behaviour.Release();
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 1);
}

TEST_F(AnalysisTest, AnExceptionInTheThreadGivesOneErrorLineAndOneReport) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetUseBackgroundCalculation(true);
    TKitAnalysis::Behaviour.Raise = true;
    Framework.Errors->Reports.clear();
    a->Calculate(true);
    EXPECT_TRUE(PumpUntilIdle(a));
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(a->GetErrorList()->Count(), 1);
    EXPECT_EQ(a->GetErrorList()->Get(0), "the curve has no data");
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Error);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 0u);
    EXPECT_NE(Framework.Errors->Reports[0].Message.find("the curve has no data"), std::string::npos);
}

TEST_F(AnalysisTest, DestructionDuringACalculationWaitsForTheThreadFirst) {
    TKitExperiment* e = NewExperiment();
    const int destroyedBefore = TKitAnalysis::Destroyed;
    TKitAnalysis::CalculatedAfterDestruction = 0;
    {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
        auto* a = ObjectOf<TKitAnalysis>(root);
        a->SetExpData(e);
        a->SetSubset(DefaultSubset(e).get());
        a->SetUseBackgroundCalculation(true);
        TKitAnalysis::Behaviour.Block = true;
        a->Calculate(false);
        WaitEntered();
        ASSERT_TRUE(a->GetCalcThread());
        std::thread releaser([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            TKitAnalysis::Behaviour.Release();
        });
        root = nullptr; // the last reference: the analysis goes while its thread calculates
        releaser.join();
    }
    EXPECT_EQ(TKitAnalysis::Destroyed, destroyedBefore + 1);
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
        a->TEMPersistentProperty::SetName(c.Name);
        a->SetShortName(c.ShortName);
        EXPECT_EQ(a->GetDisplayName(), c.Expected) << c.Name << "/" << c.ShortName;
    }
    // SetName renames the short name along while it was empty or equal to the name.
    a->SetShortName("");
    a->SetName("Tm Run");
    EXPECT_EQ(a->GetShortName(), "Tm Run");
    a->SetName("Tm Run 2"); // the short name is neither empty nor the new name: it stays
    EXPECT_EQ(a->GetShortName(), "Tm Run");
    a->SetShortName("Mine");
    a->SetName("Tm Run 3");
    EXPECT_EQ(a->GetShortName(), "Mine");
    EXPECT_EQ(a->GetDescription(), "Mine");
}

TEST_F(AnalysisTest, StreamingKeepsStateNotesAndSubsetButNotInTemplates) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->SetNotes("my notes");
    a->SetShortName("AQ");
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated);
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, false, false);
    standards->AddSample(1, false);
    standards->AddSample(2, false);
    a->SetSubset(standards.get());
    a->SetCalculatedForTest();

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    EXPECT_NE(xml.find("CalcState"), std::string::npos) << xml;
    EXPECT_NE(xml.find("SubsetName"), std::string::npos);
    Intf<IEMRoot> copyRoot = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    auto* copy = ObjectOf<TKitAnalysis>(copyRoot);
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
    EXPECT_NE(templ.find("\"Subset\""), std::string::npos);
    TKitExperiment* other = NewExperiment();
    Intf<IEMRoot> fromTemplateRoot = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    auto* fromTemplate = ObjectOf<TKitAnalysis>(fromTemplateRoot);
    fromTemplate->SetExpData(other);
    std::string withoutNotes = templ;
    withoutNotes.erase(withoutNotes.find("<prop name=\"Notes\">"),
                       withoutNotes.find("</prop>", withoutNotes.find("<prop name=\"Notes\">")) + 7 -
                           withoutNotes.find("<prop name=\"Notes\">"));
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
    third->SampleSubsets()->AddNewItem("Standards", true, false, false)->AddSample(5, false);
    Intf<IEMRoot> refusedRoot = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    ObjectOf<TKitAnalysis>(refusedRoot)->SetExpData(third);
    try {
        BaseStore::uZDXML::XMLStringToObject(templ, refusedRoot.get(), third, true, true, true);
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7010);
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
    TKitAnalysis::Behaviour.Entered = false;
    a->InvalidateCalculation();
    WaitEntered();
    a->SetUseBackgroundCalculation(false);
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
        text.replace(at + key.size(), text.find("</prop>", at) - at - key.size(), c.Name);
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TKitAnalysis>(root);
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, false, true);
        if (c.Default) {
            EXPECT_EQ(b->GetSubset(), DefaultSubset(e));
        }
        if (c.None) {
            EXPECT_FALSE(b->GetSubset());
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
    s1->AddStatus("W12", "late rise");
    s1->AddStatus("W1", "ignored: a substring of W12");
    s1->AddStatus("", "no code");
    s1->AddStatus("E3", "noisy");
    EXPECT_EQ(s1->GetStatusCodes(), "W12, E3");
    EXPECT_EQ(s1->GetStatus(), "W12, E3 - late rise, noisy");
    s1->SetStatusDesc("only text", false);
    s1->SetStatusCodes("", false);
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
    s->Initialize(master->GetByPosition(2).get(), info->GetSampleInfo(2).get());
    EXPECT_EQ(s->GetPosition(), 2);
    EXPECT_FALSE(s->GetPosAsStr().empty());
    EXPECT_EQ(s->GetName(), info->GetSampleInfo(2)->PropertyByType("Sample Name", -1)->GetAsString());
    EXPECT_TRUE(s->GetIsIncluded());

    // Output of another position: 7006 with the positions in the message.
    auto* out = Rtl::New<TBaseOutputData>(5, true, std::string());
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
    EXPECT_FALSE(s->GetIsIncluded());
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 7007u);
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Info);
    EXPECT_EQ(Framework.Errors->Reports[0].Message,
              "Sample \"" + s->GetName() + " (" + s->GetPosAsStr() + ")\" has error \"no data\"");
    TRecorder r;
    s->AddModifiedHandler(r.Handler());
    s->SetIsIncluded(true);
    EXPECT_FALSE(s->GetIsIncluded());
    EXPECT_TRUE(r.Seen.empty());
    s->ClearError();
    s->SetIsIncluded(true);
    EXPECT_TRUE(s->GetIsIncluded());
    EXPECT_EQ(r.Count("IsIncluded"), 1);
    // An empty position is never included.
    s->SetIsIncluded(false);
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
    s2->Assign(s);
    EXPECT_FALSE(s2->GetIsIncluded());
    EXPECT_EQ(s2->GetErrorMsg(), "");
    // A sample read without "Pos" and without a position property reports -1.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s2->AsEMRoot(), false, true, false, 0);
    std::string noPos = xml;
    const auto at = noPos.find("<prop name=\"Pos\">");
    ASSERT_NE(at, std::string::npos) << xml;
    noPos.erase(at, noPos.find("</prop>", at) + 7 - at);
    Intf<IEMRoot> root3 = Service->CreateObject("AnlsKitSample", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(noPos, root3.get(), nullptr, true, false, true);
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
    for (std::int32_t p : {5, 1, 3}) {
        Intf<IEMRoot> item = Service->CreateObject("AnlsKitSample", nullptr, "");
        ObjectOf<TKitSample>(item)->Initialize(master->GetByPosition(p).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(p).get());
        list->Add(item.get(), true);
    }
    EXPECT_EQ(list->IndexOfPosition(1), 0);
    EXPECT_EQ(list->IndexOfPosition(3), 1);
    EXPECT_EQ(list->IndexOfPosition(5), 2);
    EXPECT_EQ(list->IndexOfPosition(4), -1);
    EXPECT_FALSE(list->IndexStale());
    Intf<IEMRoot> item = Service->CreateObject("AnlsKitSample", nullptr, "");
    ObjectOf<TKitSample>(item)->Initialize(master->GetByPosition(2).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(2).get());
    list->Add(item.get(), true);
    EXPECT_TRUE(list->IndexStale());
    EXPECT_EQ(list->IndexOfPosition(2), 1);
    EXPECT_EQ(list->IndexOfPosition(5), 3);
    EXPECT_EQ(list->GetPosItem(1)->GetPosition(), 2);
    // Two samples of one position: the first in list order is kept.
    list->SetSorted(false);
    Intf<IEMRoot> twin = Service->CreateObject("AnlsKitSample", nullptr, "");
    ObjectOf<TKitSample>(twin)->Initialize(master->GetByPosition(1).get(), e->GetAnlsAndSampleInfo()->GetSampleInfo(1).get());
    list->Add(twin.get(), true);
    EXPECT_EQ(list->IndexOfPosition(1), 0);
    EXPECT_EQ(list->GetSummaryRoot(), "AnalysisSamples");
}

// ---- Setup information and program selection

TEST_F(AnalysisTest, SetupValidityTextsAndAutomaticNames) {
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
    EXPECT_EQ(setup->GetAnalysisName(), "Kit Quantification for " + subsetName + " (1)");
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
    setup->SetAnalysisName(setup->GetAnalysisName());
    setup->SetSubset(standards.get());
    EXPECT_EQ(setup->GetAnalysisName(), "Kit Quantification for Standards");
    setup->SetAnalysisName("Mine");
    setup->SetSubset(DefaultSubset(e).get());
    EXPECT_EQ(setup->GetAnalysisName(), "Mine");

    // Two-channel setup: both numerators must be chosen.
    Intf<ITwoChannelSetupInfo> two = Rtl::As<ITwoChannelSetupInfo>(NewSetup(e, "TwoChannelSetup"));
    two->SetProgramNo(0);
    std::string reasons;
    EXPECT_FALSE(two->IsValid(reasons));
    EXPECT_EQ(reasons, "Channel One does not have a numerator.\r\nChannel Two does not have a numerator.");
    two->GetChannelOne()->SetNumeratorIndex(0);
    two->GetChannelTwo()->SetNumeratorIndex(1);
    EXPECT_TRUE(two->IsValid());
    // No program analysis class is registered for the kit analysis: no program suits it.
    EXPECT_FALSE(two->ValidProgram(e->Run()->GetPrograms(0).get()));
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
    EXPECT_FALSE(target->GetSubset()); // "Standards" is missing in b
    EXPECT_EQ(target->GetProgramNo(), 1);
    Intf<ISampleSubset> sb = b->SampleSubsets()->AddNewItem("Standards", true, false, false);
    t->Assign(s);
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
    const TValidProgramTest any = [](IEMRunProgram*) { return true; };
    const TValidProgramTest none = [](IEMRunProgram*) { return false; };
    EXPECT_FALSE(info->TemplateProgramValid(tpl.get(), any, reasons.get()));
    EXPECT_EQ(reasons->Get(0), "Experiment data is not available, TProgramInfo.TemplateProgramValid is not able to check "
                               "the template");
    programInfo->SetExpData(e); // the kit run has no acquisition store: no program has acquisitions
    EXPECT_EQ(programInfo->GetProgramCount(), 0);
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
    programInfo->SetExpData(e);
    EXPECT_EQ(programInfo->GetProgramCount(), 1);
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
    info->SetSelectedProgram(1);
    EXPECT_EQ(r.Count("SelectedProgram"), 1);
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
    Rtl::As<IProperty>(root)->SetAsString("Data/Experiments/Ref 1");
    p->SetExtExpPath("Data/Experiments/Ref 1");
    EXPECT_EQ(r.Count("RefExpPath"), 1);
    EXPECT_EQ(Rtl::As<IProperty>(root)->GetAsString(), "Data/Experiments/Ref 1");
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, false, 0);
    Intf<IEMRoot> back(static_cast<IEMRoot*>(Rtl::New<TExtExpProperty>()));
    Rtl::As<IExtExpProperty>(back)->SetExtExpPath("kept");
    std::string noPath = xml;
    const auto at = noPath.find("<prop name=\"RefExpPath\">");
    ASSERT_NE(at, std::string::npos) << xml;
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IExtExpProperty>(back)->GetExtExpPath(), "Data/Experiments/Ref 1");
    noPath.erase(at, noPath.find("</prop>", at) + 7 - at);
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
        EXPECT_EQ(&Rtl::As<IVodRoot>(made)->GetObject()->ClassType(), c.Class) << c.ClassId;
        EXPECT_EQ(Schema()->FindObjectClass(c.ClassId)->GetCategory(), "Other");
    }
}

// ---- Subsets and colour compensation

TEST_F(AnalysisTest, SubsetsAndReportSubsetsRefuseUnmarkedOnes) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    a->Calculate(false);
    Intf<ISampleSubset> original = a->GetSubset();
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
    EXPECT_FALSE(a->GetReportSubset());
    a->SetReportSubset(reportOnly.get());
    EXPECT_EQ(a->GetReportSubset(), reportOnly);
    // An empty subset fails the readiness check.
    Intf<ISampleSubset> empty = e->SampleSubsets()->AddNewItem("Empty", true, false, false);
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
    a->SelectCC(nullptr); // nothing to switch off
    EXPECT_TRUE(r.Seen.empty());
    Intf<IEMList> ccs = e->GetColorCompensations();
    // A failed calculation changes nothing.
    Intf<TKitCC> failing = NewCC("CC-F", false);
    a->ApplyNewCC(failing.get());
    EXPECT_EQ(failing->Calculations, 1);
    EXPECT_EQ(ccs->GetCount(), 0);
    EXPECT_FALSE(a->GetCC());
    // A good one is calculated over the run's store, added and selected.
    a->Calculate(false);
    Intf<TKitCC> good = NewCC("CC-1");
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
        a->ApplyNewCC(static_cast<IExternalCC*>(external.get()));
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7259);
        EXPECT_STREQ(x.what(), "Cannot apply a CC with a different instrument ID.");
    }
    EXPECT_EQ(external->Overlaps, 0);
    external->Universal = true;
    // Accepted: the compensation is made from it (the kit's external object then has no channels to give).
    EXPECT_THROW(a->ApplyNewCC(static_cast<IExternalCC*>(external.get())), EColorCompensation);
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
    Intf<IProgramChannelCalcInput> program(static_cast<IProgramChannelCalcInput*>(Rtl::New<TProgramChannelCalcInput>()));
    a->SetCalcInputs(program.get());
    EXPECT_EQ(program->GetCCID(), "CC-I");
}

TEST_F(AnalysisTest, TemplatesAreCheckedForSubsetAndCompensation) {
    TKitExperiment* e = NewExperiment();
    TKitAnalysis* a = AddAnalysis(e);
    TKitExperiment* source = NewExperiment();
    TKitAnalysis* model = AddAnalysis(source);
    Intf<ISampleSubset> s1 = source->SampleSubsets()->AddNewItem("Standards", true, false, false);
    s1->AddSample(1, false);
    s1->AddSample(2, false);
    model->SetSubset(s1.get());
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
    cc->Universal = true;
    EXPECT_TRUE(check(reason)) << reason;
}

TEST_F(AnalysisTest, InitializeTakesTheRunsCompensationAndRefusesOtherSetups) {
    TKitExperiment* e = NewExperiment();
    Intf<TKitCC> cc = NewCC("CC-R");
    e->GetColorCompensations()->Add(cc->AsEMRoot(), true);
    e->Run()->CC = cc.get();
    TKitAnalysis* a = AddAnalysis(e);
    EXPECT_EQ(a->GetCCID(), "CC-R");
    EXPECT_EQ(a->GetCC().get(), static_cast<IColorCompensation*>(cc.get()));
    EXPECT_FALSE(a->GetUID().empty());
    Intf<ICoreAnlsSetupInfo> core = Rtl::As<ICoreAnlsSetupInfo>(Schema()->CreateObject("SetupInfo", nullptr, ""));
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
    BaseStore::uZDXML::XMLStringToObject(templ, loose.get(), nullptr, true, true, true);
    auto* l = ObjectOf<TKitAnalysis>(loose);
    ASSERT_TRUE(l->GetCC());
    EXPECT_EQ(l->GetCC()->GetId(), "CC-R");
    ASSERT_TRUE(l->GetSubset());
    // With experiment data, a "CCObject" whose identifier the experiment holds selects the experiment's object.
    Intf<IEMRoot> bound = Service->CreateObject("AnlsKitAnalysis", nullptr, "");
    ObjectOf<TKitAnalysis>(bound)->SetExpData(e);
    BaseStore::uZDXML::XMLStringToObject(templ, bound.get(), e, true, true, true);
    EXPECT_EQ(ObjectOf<TKitAnalysis>(bound)->GetCC().get(), static_cast<IColorCompensation*>(cc.get()));
}

} // namespace AnalysisTests
