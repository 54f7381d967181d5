// Experiment reports on a real store: a Vantor4 daemon in the test's process over a fresh database in a temporary
// folder (127.0.0.1) whose policy keeps an audit trail. The revision history comes from the stored revisions, and a
// report filed with its experiment is read back bound to its interface and tool through the report service.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/ui/AnalysisReport.h"
#include "analysis/ui/ExperimentReport.h"
#include "analysis/ui/ExperimentReportObjectSources.h"
#include "app/impZDReportService.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/impPolicy.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "ui/reports/testsupport/ReportModelKit.h"
#include "ui/shell/intZDCoreUI.h"

#include <gtest/gtest.h>

namespace ReportStoreTests {

using namespace AnalysisKit;
using namespace AnalysisViews;
using namespace BaseViews;
using namespace ReportsTestSupport;

// Each test runs on a store that SetUp starts and TearDown stops. Store.Mgr belongs to the
// harness's first login, while Session is a second one, opened after the policy change. Kept holds
// references to the root objects, because the tests work with plain pointers into them, such as
// `e`, which keep nothing alive themselves.
class ReportStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Store.Start({"KORAL_Report_Service"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        // The audit trail on: sessions that log in from now on keep every revision.
        Intf<IPersistencePolicy> policy = Store.Mgr->GetPolicy();
        // A failed ASSERT in SetUp makes the test framework skip the test body, so the tests may
        // use Session and Service without checking them again.
        ASSERT_TRUE(policy);
        policy->SetAuditTrailEnabled(true);
        Store.Mgr->SaveObject(Rtl::As<IEMRoot>(policy).get(), "", false);
        // The order matters: the policy is changed and saved first and the session opened
        // afterwards, because the setting applies to later logins. A session opened before the
        // save would not be sure to keep revisions.
        Session = Store.OpenOther();
        Service = Rtl::Supports<IEMReportService>(Store.Framework.Manager->FindService(IEMReportService::IID));
        ASSERT_TRUE(Service);
        // The interface alone does not tell which implementation the manager found, so the cast
        // pins it to the report service class these tests are meant for.
        ASSERT_NE(dynamic_cast<BaseAppViews::TEMReportService*>(Service.get()), nullptr);
        // The three registrations share one class name: the sections, the tool interface class,
        // and the report class to create. The tests then ask for a report by handing over just the
        // object.
        RegisterExperimentReports(Service.get(), "AnlsKitExperiment", "Run Data");
        Service->RegisterObjectIntf("AnlsKitExperiment", &TExperimentReportIntf::StaticClass());
        Service->RegisterReportClass("AnlsKitExperiment", "ExperimentReport");
    }
    // The fixture gives up the service, the kept objects and the session before the store is
    // stopped, so none of these references is released against a daemon that has already gone.
    void TearDown() override {
        Service->UnregisterObjectIntf("AnlsKitExperiment");
        Service = nullptr;
        Kept.clear();
        Session = nullptr;
        Store.Stop();
    }
    // Looks at the direct subsections of each section, not deeper. A "History" subsection without
    // an object source gives null, just as a report without such a subsection does. The result is
    // a plain pointer, so the caller has to hold on to the report while using it.
    static ViewKit::TQblObjectSource* HistoryOf(IEMReport* report) {
        for (const auto& section : report->GetSections())
            for (const auto& sub : section->GetSubSections())
                if (sub->GetSubSectionClassName() == "History")
                    return sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        return nullptr;
    }
    ModelTest::TStoreHarness Store;
    TToolAlias Alias;
    Intf<IEMReportService> Service;
    std::vector<Intf<IEMRoot>> Kept;
    Intf<IPersistenceMgr> Session;
};

// Works in separate sessions on purpose: Session files and changes the experiment, a second one
// loads it and saves it with its report, and a third reads that result. What is checked was
// therefore loaded from the store and is not the object edited in memory.
TEST_F(ReportStore, TheHistoryComesFromTheAuditTrailAndAStoredReportIsBoundAgainWhenRead) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Audited run");
    Kept.push_back(root);
    auto* e = ObjectOf<TKitExperiment>(root);
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(8);
    e->SetisInitialized(true);
    auto entry = Rtl::Supports<BaseStore::ISubFolderEntry>(
        Session->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Work", "/"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->GetFolder()->AddEntry(root.get(), "made"));
    // The first write is the AddEntry above; this change and the save after it make a second write
    // through the same audited session.
    e->Dirty();
    e->SetMacroName("Second");
    Session->SaveObject(root.get(), "changed the macro", false);

    // The stored experiment, as another session reads it, with its revisions.
    Intf<IEMRoot> stored = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    Kept.push_back(stored);
    Intf<IEMReport> report;
    // GetReport hands the report back through its second argument, so a failure shows as a
    // `report` that is still null.
    Service->GetReport(stored.get(), report);
    ASSERT_TRUE(report);
    ViewKit::TQblObjectSource* history = HistoryOf(report.get());
    ASSERT_NE(history, nullptr);
    const int rows = history->GetRowCount();
    // The test asks for at least one row and takes the real number from the source, so it does not
    // depend on how many revisions the add and the save leave behind.
    ASSERT_GE(rows, 1);
    // Version describes the object that was read, not the row: with 2 rows, both say "Version 2 of
    // 2". Revision is the column that numbers the rows, starting at 1 in row 0.
    const std::string version = history->GetValueByName(0, "Version").AsString();
    // Read at its last revision: the current version is the latest.
    EXPECT_EQ(version, "Version " + std::to_string(rows) + " of " + std::to_string(rows));
    for (int r = 0; r < rows; ++r) EXPECT_EQ(history->GetValueByName(r, "Version").AsString(), version) << r;
    EXPECT_FALSE(history->GetValueByName(rows - 1, "UserID").AsString().empty());
    EXPECT_EQ(history->GetValueByName(0, "Revision").AsInt64(), 1);

    // The report goes with the experiment and comes back bound through the service.
    report->GetSections()[0]->GetSubSections()[1]->SetSelected(false);
    // The object was loaded in a session of its own, so it is saved through the manager it names
    // itself and not through Session, which wrote `e`.
    Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(stored);
    ASSERT_TRUE(pc);
    // The deselection above was made in the report, so the experiment that carries the report is
    // marked as changed by hand before it is saved.
    ObjectOf<TKitExperiment>(stored)->Dirty();
    pc->GetPersistenceMgr()->SaveObject(stored.get(), "with its report", false);
    Intf<IEMRoot> withReport = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    Kept.push_back(withReport);
    // Asks the loaded experiment for the report it holds instead of asking the service for one, so
    // this checks what came out of the store.
    Intf<IEMReport> loaded = Rtl::Supports<IEMReport>(Rtl::As<BaseModel::IReportAware>(withReport)->GetReport());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(Rtl::Supports<IEMExperimentReport>(loaded));
    ASSERT_EQ(loaded->GetSections().size(), 1u);
    // The subsection switched off before the save must still be off, which shows that the report's
    // own state was stored and not just its structure.
    EXPECT_FALSE(loaded->GetSections()[0]->GetSubSections()[1]->GetSelected());
    // The tool interface and the summary must be present although this test never asked the
    // service for this report: reading it back has to bind it.
    EXPECT_TRUE(Rtl::Supports<IEMReportImpl>(loaded)->GetToolIntf());
    EXPECT_TRUE(loaded->GetSummary());
}

// ---- The plate experiment's report

// The source of the first subsection of that class, depth first.
ViewKit::TQblObjectSource* PlateSourceIn(const std::vector<Intf<IEMSubSection>>& subs, const std::string& cls) {
    // A subsection is tested before its children, and its children before its next sibling. Null
    // stands both for "no such subsection" and for "found, but without a source", so a caller one
    // level up goes on searching in both cases.
    for (const auto& sub : subs) {
        if (sub->GetSubSectionClassName() == cls)
            return sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        if (ViewKit::TQblObjectSource* found = PlateSourceIn(sub->GetSubSections(), cls)) return found;
    }
    return nullptr;
}
// Takes the sections in their order and stops at the first that yields a source, so a class that
// occurs in several sections is reported from the earliest one.
ViewKit::TQblObjectSource* PlateSourceOf(IEMReport* report, const std::string& cls) {
    for (const auto& section : report->GetSections())
        if (ViewKit::TQblObjectSource* found = PlateSourceIn(section->GetSubSections(), cls)) return found;
    return nullptr;
}

// The channel analysis of the tests on the plate run, which keeps no colour compensation object to hand out.
class TPlateReportAnalysis : public TKitChannelAnalysis {
    TN_CLASS(TPlateReportAnalysis, TKitChannelAnalysis)
public:
    bool CanChangeCC() override { return false; }
};
// Both registrars are namespace-scope objects, so they run before the test bodies. The id in the
// second one, "AnlsRptPlateAnalysis", is the name the plate test looks up with FindObjectClass.
inline const Rtl::TClassRegistrar RegisterPlateReportAnalysis(TPlateReportAnalysis::StaticClass());
inline const TModelClassIdsRegistrar PlateReportAnalysisClassIds({
    {"AnlsRptPlateAnalysis", "Plate channel", "Other", &TPlateReportAnalysis::StaticClass()},
});

// Builds a finished 96-well run with two channels, two programs, a five-sample subset and one
// analysis, and checks the report's sources against the run's own objects. It then stores the
// experiment, loads it in another session and checks both the stored report and a newly made one.
TEST_F(ReportStore, APlateExperimentsReportFollowsItsRunAndPrintedSamplesAndComesBackWithIt) {
    RegisterExperimentReports(Service.get(), "VKTExperiment", "Run Data");
    Service->RegisterObjectIntf("VKTExperiment", &TExperimentReportIntf::StaticClass());
    Service->RegisterReportClass("VKTExperiment", "ExperimentReport");
    // The analysis of the tests' own on the plate experiment.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("AnlsRptPlateAnalysis").get(),
                                                            "Plate channel", "VKTExperiment", {});
    RegisterAnalysisCommon(Service.get(), "AnlsRptPlateAnalysis", true);
    Service->RegisterObjectIntf("AnlsRptPlateAnalysis", &TAnalysisReportIntf::StaticClass());
    // Undoes the registrations from a destructor, so they also go when an ASSERT leaves the test
    // early. It is declared before the experiment, analysis and report, so these locals are
    // released first. Its plain service pointer stays valid, because the fixture drops Service no
    // earlier than TearDown.
    struct TUnregister {
        IEMReportService* S;
        ~TUnregister() {
            S->UnregisterObjectIntf("AnlsRptPlateAnalysis");
            S->UnregisterSection("AnlsRptPlateAnalysis");
            intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsRptPlateAnalysis", "Plate channel");
            S->UnregisterObjectIntf("VKTExperiment");
            S->UnregisterReportClass("VKTExperiment");
            S->UnregisterSection("VKTExperiment");
        }
    } unregister{Service.get()};

    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, "Plate report run");
    ASSERT_TRUE(root);
    Kept.push_back(root);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(root);
    auto* plateRun = PlateRunKit::RunOf(root.get());
    ASSERT_NE(plateRun, nullptr);
    auto* list = PlateRunKit::ProgramsOf(root.get());
    ASSERT_NE(list, nullptr);
    PlateRunKit::Set96WellBlock(list);
    Intf<IDetectionFormat> format = PlateRunKit::AddDefaultFormat(list, "Two dyes");
    // These two active channels are what the instrument row later shows as "2 Ch.".
    for (const char* dye : {"Green", "Yellow"}) Rtl::As<IChannelList>(format)->AddNewChannel(dye)->SetActive(true);
    while (list->GetCount() > 0) list->Delete(0);
    // An amplification of three segments and a melt of one.
    for (const auto& [name, segments] : {std::pair<const char*, int>{"Amplification", 3}, {"Melt", 1}}) {
        Intf<IEMRunProgram> program = list->CreateProgram();
        Rtl::As<IEMNamedObject>(program)->SetName(name);
        // The loop below fills up to the wanted number instead of adding that many, so segments
        // that a new program already has are counted in.
        Intf<IEMList> own = Rtl::As<IEMList>(program->GetSegments());
        while (own->GetCount() < segments) own->Add(Rtl::As<IEMRoot>(program->CreateSegment()).get(), false);
        list->Add(Rtl::As<IEMRoot>(program).get(), false);
    }
    experiment->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    Intf<ISampleSubsetList> subsets = Rtl::As<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(root)->GetSubsets());
    Intf<ISampleSubset> printed = subsets->AddNewItem("Printed", true, true, false);
    // Five numbers with gaps: a count of 5 cannot be mistaken for the highest number, 40, or for
    // the 96 samples of the whole plate.
    for (std::int32_t p : {1, 2, 3, 5, 40}) printed->AddSample(p, false);
    // The run is over; its analysis works on every sample.
    plateRun->SetState(rsCompleted);
    Intf<AnalysisModel::IProgramSetupInfo> setup =
        Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(experiment.get()),
                      experiment->GetAnalysisTypes()->FindAnalysisType("AnlsRptPlateAnalysis").get());
    // The analysis gets the default subset and not "Printed", so a cut to the printed samples,
    // checked further down, has to come from the report.
    setup->SetSubset(subsets->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    // The setup must be complete by now: experiment, analysis type, subset and program number are
    // all set before AddAnalysis receives it.
    Intf<ICoreAnalysis> analysis = experiment->AddAnalysis(Schema()->FindObjectClass("AnlsRptPlateAnalysis").get(), setup.get());
    ASSERT_TRUE(analysis);

    Intf<IEMReport> report;
    Service->GetReport(root.get(), report);
    ASSERT_TRUE(report);
    Intf<IEMExperimentReport> experimentReport = Rtl::Supports<IEMExperimentReport>(report);
    ASSERT_TRUE(experimentReport);
    EXPECT_EQ(Rtl::Supports<IEMExperimentReportImpl>(report)->GetMaxPossibleSamples(), list->GetMaxPossibleSamples());
    // The selection comes before the sources are read, since the row counts below are those of the
    // selected subset.
    experimentReport->SetSelectedSubset(printed.get());
    // One section more than in the report of the first test, whose experiment has no analysis.
    ASSERT_EQ(report->GetSections().size(), 2u);
    EXPECT_EQ(report->GetSections()[0]->GetName(), "Plate report run");
    // The printed samples, and the analysis cut to them.
    ViewKit::TQblObjectSource* samples = PlateSourceOf(report.get(), "EMSample");
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(samples->GetRowCount(), 5);
    // Rows count from 0, so row 4 is the last of the five printed samples.
    EXPECT_EQ(samples->GetValueByName(4, "SubsetName").AsString(), "Printed");
    EXPECT_EQ(samples->GetValueByName(0, "SampleCount").AsInteger(), 5);
    Intf<ISampleSubset> cut = Rtl::Supports<AnalysisModel::IReportSubsetAware>(analysis)->GetReportSubset();
    ASSERT_TRUE(cut);
    EXPECT_EQ(Rtl::Supports<IEMList>(cut->GetSampleList())->GetCount(), 5);
    // The cut subset keeps the name of the subset the analysis works on while holding just 5
    // samples, so the name alone does not tell whether a cut was made.
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(cut)->GetName(), "All Samples");
    // The instrument has the format's two channels.
    ViewKit::TQblObjectSource* instrument = PlateSourceOf(report.get(), "Instrument");
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->GetValueByName(0, "InstrumentType").AsString(), "2 Ch.");
    // The segment rows are those of the program under the programs' cursor.
    auto* programs = dynamic_cast<ViewKit::TQblBasePAObjectSource*>(PlateSourceOf(report.get(), "Run Program"));
    auto* segments = dynamic_cast<ViewKit::TQblBasePAObjectSource*>(PlateSourceOf(report.get(), "RunSegment"));
    ASSERT_NE(programs, nullptr);
    ASSERT_NE(segments, nullptr);
    ASSERT_EQ(programs->GetRowCount(), 2);
    // Going back to row 0 checks that the segment rows follow the cursor in both directions: 3
    // segments, then 1, then 3 again.
    for (int row : {0, 1, 0}) {
        SCOPED_TRACE(row);
        programs->CursorByName("Run Program")->SetCurrentRow(row);
        Intf<IEMRunProgram> program = list->GetPrograms(row);
        // Both sides are converted to IEMRoot before comparing, because pointers to different
        // interfaces of one object need not have the same address.
        EXPECT_EQ(Rtl::Supports<IEMRoot>(programs->GetWorkObject(row)).get(), Rtl::Supports<IEMRoot>(program).get());
        Intf<IEMList> own = Rtl::As<IEMList>(program->GetSegments());
        ASSERT_EQ(segments->GetRowCount(), own->GetCount());
        for (int s = 0; s < own->GetCount(); ++s)
            EXPECT_EQ(Rtl::Supports<IEMRoot>(segments->GetWorkObject(s)).get(), own->GetItems(s).get()) << s;
    }
    // A run that has not started shows "unknown"; one that has, its start.
    ViewKit::TQblObjectSource* runSource = PlateSourceOf(report.get(), "Run");
    ASSERT_NE(runSource, nullptr);
    // Reads the field anew on each call, and turns a null value into a visible "<null>" so that a
    // failure message tells it from an empty text.
    auto text = [&](const char* field) {
        Rtl::Variant v = runSource->GetValueByName(0, field);
        return v.IsNull() ? std::string("<null>") : v.AsString();
    };
    EXPECT_EQ(text("Carousel"), CarouselPlaceholder);
    // The source is not made again between these checks: each change to the run has to show at the
    // next read.
    plateRun->SetStartTime(0);
    EXPECT_EQ(text("StartTime"), "unknown");
    const double started = 46372.5; // 2026-12-15 12:00
    plateRun->SetStartTime(started);
    // The expected text is made by the same formatter that the user interface offers, so no date
    // format is written into the test.
    EXPECT_EQ(text("StartTime"), BaseViews::intZDCoreUI::DateToEMstr(started));
    // The equality above would also hold if the formatter itself answered "unknown"; this line
    // rules that out.
    EXPECT_NE(text("StartTime"), "unknown");
    // The test and lot the run ran.
    plateRun->SetTestID("Chemistry 7");
    plateRun->SetLotNo("Lot 12");
    EXPECT_EQ(text("Chemistry"), "Chemistry 7");
    EXPECT_EQ(text("Lot"), "Lot 12");

    // Saved with the experiment and read back bound through the service, with its printed subset.
    auto entry = Rtl::Supports<BaseStore::ISubFolderEntry>(
        Session->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Work", "/"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->GetFolder()->AddEntry(root.get(), "made"));
    // The report and its selected subset are to be stored too, so the experiment is marked as
    // changed again after it was filed. The call goes through the persistent base class, which is
    // all the test needs of the plate experiment here.
    dynamic_cast<BaseModel::TEMPersistent*>(root->GetObject())->Dirty();
    Session->SaveObject(root.get(), "with its report", false);
    const std::string uid = Rtl::As<IEMPersistent>(root)->GetUID();
    Intf<IEMRoot> back = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(uid));
    Kept.push_back(back);
    Intf<IEMReport> loaded = Rtl::Supports<IEMReport>(Rtl::As<BaseModel::IReportAware>(back)->GetReport());
    ASSERT_TRUE(loaded);
    Intf<IEMExperimentReport> loadedExperiment = Rtl::Supports<IEMExperimentReport>(loaded);
    ASSERT_TRUE(loadedExperiment);
    // The report must point to the experiment it was loaded with, `back`, and not to `root`, which
    // is still alive in Kept.
    EXPECT_EQ(loadedExperiment->GetExperiment(), Rtl::Supports<IEMExperiment>(back).get());
    ASSERT_TRUE(loadedExperiment->GetSelectedSubset());
    // The selected subset is compared by name, since the loaded experiment has subset objects of
    // its own.
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(loadedExperiment->GetSelectedSubset())->GetName(), "Printed");
    EXPECT_TRUE(Rtl::Supports<IEMReportImpl>(loaded)->GetToolIntf());
    ASSERT_FALSE(loaded->GetSections().empty());
    EXPECT_EQ(loaded->GetSections()[0]->GetName(), "Plate report run");
    // The experiment's report made again follows the stored one: the same printed samples, the analysis cut to them.
    Intf<IEMReport> again;
    Service->GetReport(back.get(), again);
    ASSERT_TRUE(again);
    ViewKit::TQblObjectSource* againSamples = PlateSourceOf(again.get(), "EMSample");
    ASSERT_NE(againSamples, nullptr);
    // Nobody selects a subset on this new report, so 5 rows instead of 96 mean that the selection
    // was taken over from the stored one.
    EXPECT_EQ(againSamples->GetRowCount(), 5);
    EXPECT_EQ(againSamples->GetValueByName(0, "SubsetName").AsString(), "Printed");
    // Index 0 is the analysis added above, the one this test gave the experiment.
    Intf<ICoreAnalysis> backAnalysis = Rtl::Supports<ICoreAnalysis>(Rtl::As<IEMList>(Rtl::As<IEMExperiment>(back)->GetAnalyses())->GetItems(0));
    // A missing analysis gives a null subset here, so the ASSERT below reports it instead of the
    // test calling into a null pointer.
    Intf<ISampleSubset> backCut =
        backAnalysis ? Rtl::Supports<AnalysisModel::IReportSubsetAware>(backAnalysis)->GetReportSubset() : nullptr;
    ASSERT_TRUE(backCut);
    EXPECT_EQ(Rtl::Supports<IEMList>(backCut->GetSampleList())->GetCount(), 5);
    auto* againSegments = dynamic_cast<ViewKit::TQblBasePAObjectSource*>(PlateSourceOf(again.get(), "RunSegment"));
    ASSERT_NE(againSegments, nullptr);
    // Puts the cursor on Amplification, which has 3 segments; on Melt the count would be 1.
    PlateSourceOf(again.get(), "Run Program")->CursorByName("Run Program")->SetCurrentRow(0);
    EXPECT_EQ(againSegments->GetRowCount(), 3);
}

// ---- The header's diagnostic status

// An experiment of the tests with a policy of the tests' own: valid with a rule that every object satisfies.
class TStoreStatusPolicy : public BaseModel::TPolicy {
    TN_CLASS(TStoreStatusPolicy, BaseModel::TPolicy)
public:
    // This text reaches the header when the policy counts as valid, so the test can tell it from
    // the header's standard wording.
    std::string GetValidDescription() override { return "Released diagnostic method"; }
};
// Keeps its policy in an open field, so the test can exchange it between cases without saving
// anything. The policy judges the experiment itself; with no policy the answer is false.
class TStoreStatusExperiment : public TKitExperiment {
    TN_CLASS(TStoreStatusExperiment, TKitExperiment)
public:
    Intf<BaseModel::IPolicy> Policy;
    Intf<BaseModel::IPolicy> GetPolicy() override { return Policy; }
    bool IsValidPolicy() override {
        return Policy && Policy->IsValid(Rtl::Supports<BaseRuntime::IQblStreamable>(AsEMRoot()).get());
    }
};

// The header shows the policy's own text when two things hold together: the experiment's policy is
// valid and the store's policy type is diagnostic. The cases break one condition at a time.
TEST_F(ReportStore, TheDiagnosticStatusIsTheValidPolicysOnlyWhenTheStoreKeepsTheDiagnosticPolicy) {
    Intf<IEMRoot> root =
        intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreStatusExperiment::StaticClass(), nullptr, "Status run");
    Kept.push_back(root);
    auto* e = ObjectOf<TStoreStatusExperiment>(root);
    ASSERT_NE(e, nullptr);
    Intf<BaseModel::IPolicy> policy = Rtl::As<BaseModel::IPolicy>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TStoreStatusPolicy::StaticClass(), nullptr, ""));
    Intf<BaseModel::IPolicyRule> rule = Rtl::As<BaseModel::IPolicyRule>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&BaseModel::TPolicyRule::StaticClass(), nullptr, ""));
    // The owner component frees the header source at the end of the test, so `header` can be a
    // plain pointer.
    Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
    auto* header = Rtl::New<TExperimentHeaderSource>(owner.get());
    header->SetExperiment(e);
    // The type is switched on the policy object of the provider's manager and is not saved, so
    // each case takes effect at once and without a new login.
    Intf<IPersistencePolicy> storePolicy = Store.Provider->GetPersistenceMgr()->GetPolicy();
    ASSERT_TRUE(storePolicy);
    const std::string user = "User Developed or Modified Test Method";
    // The last two cases differ in the store's type alone, the second and third in the validity
    // alone. Just one of the four expects the policy's text.
    const struct {
        const char* Name;
        bool HasPolicy, Valid;
        BaseStore::TPersistencePolicyType Type;
        std::string Expected;
    } cases[] = {
        {"no policy", false, false, BaseStore::pptDiagnostic, user},
        {"a policy without rules is not valid", true, false, BaseStore::pptDiagnostic, user},
        {"valid in a diagnostic store", true, true, BaseStore::pptDiagnostic, "Released diagnostic method"},
        {"valid in a research store", true, true, BaseStore::pptResearch, user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // One policy object serves all cases, so its rules are cleared each time; otherwise the
        // rule added for the third case would still be there in the fourth and be added a second
        // time.
        policy->ClearRules();
        if (c.Valid) policy->AddRule(rule.get());
        e->Policy = c.HasPolicy ? policy : nullptr;
        storePolicy->SetPolicyType(c.Type);
        // Checked before the header, so that a wrong status can be told from a policy that was
        // judged wrongly.
        EXPECT_EQ(e->IsValidPolicy(), c.Valid);
        EXPECT_EQ(header->GetValueByName(0, "DiagnosticStatus").AsString(), c.Expected);
    }
    // The experiment stays in Kept until TearDown, so its reference to the policy is dropped here,
    // before the test's own references go.
    e->Policy = nullptr;
}

} // namespace ReportStoreTests

// ---- The analysis query tool of the navigator's searches

#include "analysis/framework/impAnalysisQuery.h"
#include "analysis/ui/impAnalysisUserQuery.h"
#include "persistence/intQuery.h"

#include <chrono>
#include <thread>

namespace ReportStoreTests {

// Adds the kit's analysis type to the running store: registered after the base fixture is up and
// removed before the base fixture stops the store.
class AnalysisUserQueryStore : public ReportStore {
protected:
    void SetUp() override {
        ReportStore::SetUp();
        RegisterKitAnalysisType();
    }
    void TearDown() override {
        UnregisterKitAnalysisType();
        ReportStore::TearDown();
    }
    // A stored experiment of the name with the given number of kit analyses.
    void File(const std::string& name, int analyses) {
        // A failed ASSERT in here ends this helper but not the test that called it, so a filing
        // failure is followed by wrong counts later on.
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4);
        for (int i = 0; i < analyses; ++i) {
            Intf<AnalysisModel::ISubsetSetupInfo> setup =
                Rtl::As<AnalysisModel::ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
            // The inner cast selects the IEMExperiment side of the object first. A class with
            // several interfaces may have IInterface as a base more than once, and a direct cast
            // would then be ambiguous.
            setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                              e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
            setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
            e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        }
        e->SetisInitialized(true);
        auto work = Rtl::Supports<BaseStore::ISubFolderEntry>(Store.Mgr->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Work", "/"));
        ASSERT_TRUE(work);
        // Filed through the harness's first manager, the same one that Count sends its queries to.
        ASSERT_TRUE(work->GetFolder()->AddEntry(root.get(), "made"));
        Kept.push_back(root);
    }
    // Gives -1 when there is no query or no result, so a query that failed is not taken for one
    // that found nothing.
    std::int32_t Count(BaseStore::IBaseQuery* query) {
        Intf<BaseStore::IQueryResults> r = query ? Store.Mgr->Query(query->GetQueryString(), true) : nullptr;
        return r ? r->GetCount() : -1;
    }
    // Tries the condition up to 200 times with 25 ms after each failed try, so it gives up after
    // about 5 seconds plus the time the condition itself takes. It returns at the first success.
    template <class F>
    static bool Eventually(F condition) {
        for (int i = 0; i < 200; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
};

// Checks the tool in three steps: its registration, the descriptor names it builds queries from,
// and the type query, which is compared as text and then run on stored experiments.
TEST_F(AnalysisUserQueryStore, TheToolIsRegisteredOnceAndFindsTheExperimentsHoldingAnAnalysisOfTheType) {
    // The package registered the tool when it loaded; asking again adds nothing.
    EXPECT_TRUE(QueryToolRegistered());
    RegisterQueryTool();
    Intf<BaseRuntime::IObjectClass> cls = Schema()->FindObjectClass("AnlsUserQueryTool");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Analysis User Query Tool");
    EXPECT_EQ(cls->GetCategory(), "UserQueryTool");
    // With 2, 1 and 0 analyses, the expected result of 2 shows that the query counts experiments:
    // counting analyses would give 3.
    File("With two", 2);
    File("With one", 1);
    File("Without", 0);

    Intf<IAnalysisUserQueryTool> tool = Rtl::Supports<IAnalysisUserQueryTool>(Store.Mgr->GetQueryTool("AnlsUserQueryTool"));
    ASSERT_TRUE(tool);
    auto* impl = dynamic_cast<TAnalysisUserQueryTool*>(tool.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(tool->GetObjectDescription(), "Analysis");
    EXPECT_EQ(impl->GetCreatedDescriptor(), "AnalysisCreated");
    EXPECT_EQ(impl->GetLastModifiedDescriptor(), "AnalysisLastModified");
    EXPECT_EQ(impl->GetNameDescriptor(), "AnalysisName1");
    EXPECT_EQ(impl->GetOwnerDescriptor(), "AnalysisOwner");
    // The name of a standard query is a value of the analysis name descriptor.
    Intf<BaseStore::IBaseQuery> byName = tool->GetStandardQuery("Kit*", "Any", 0, BaseViews::qdCreation);
    ASSERT_TRUE(byName);
    // The query text is inspected and not run, so this covers the choice of the descriptor, not
    // the matching of "Kit*".
    EXPECT_NE(byName->GetQueryString().find("AnalysisName1"), std::string::npos) << byName->GetQueryString();

    // The type query is the store's analysis query tool's.
    Intf<BaseStore::IBaseQuery> byType = tool->GetAnalysisTypeQuery("AnlsKitAnalysis");
    ASSERT_TRUE(byType);
    Intf<AnalysisModel::IAnalysisQueryTool> storeTool =
        Rtl::As<AnalysisModel::IAnalysisQueryTool>(Store.Mgr->GetQueryTool("AnalysisQueryTool"));
    EXPECT_EQ(byType->GetQueryString(), storeTool->GetAnalysisTypeQuery("AnlsKitAnalysis")->GetQueryString());
    // The count is polled instead of read once, so the check does not rely on the query seeing
    // newly filed experiments immediately. On failure the last count is printed.
    EXPECT_TRUE(Eventually([&] { return Count(byType.get()) == 2; })) << Count(byType.get());
    // No experiment was given an analysis of this type, so there is nothing to wait for. The exact
    // 0 also excludes the -1 of a failed query.
    EXPECT_EQ(Count(tool->GetAnalysisTypeQuery("AnlsKitChannelAnalysis").get()), 0);
}

} // namespace ReportStoreTests
