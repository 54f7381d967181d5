// Analysis report sections on the report service: the common registrations, the sections and sources of an
// analysis of the tests' own, the layout for an analysis class, and the numbered errors.

#include "analysis/ui/AnalysisReport.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "app/impZDReportService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

namespace AnalysisReportTests {

using namespace AnalysisKit;
using namespace AnalysisViews;
using namespace BaseViews;
using namespace ReportsTestSupport;
using Rtl::Intf;

// An analysis class of category "Analysis", for reports laid out without an object.
inline const TModelClassIdsRegistrar ReportTestClassIds({
    {"AnlsReportTestAnalysis", "Report test analysis", "Analysis", &TKitChannelAnalysis::StaticClass()},
});

// Runs f and gives the number of the ENelkoException it throws, or 0 when it returns normally. An
// exception of another type is not caught here and fails the calling test, so an expected number
// such as 7203 shows both the type and the error.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

// Shared set-up for the report tests. It holds a loaded report service with the channel and
// program classes of the kit registered, plus the experiments a test creates. Tests that register
// further classes have to remove them again themselves, because TearDown knows just these two.
class AnalysisReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Service = Rtl::Supports<IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Service);
        RegisterKitSampleAnalysisTypes();
        // Excluded and SampleClass are static, so a value left by an earlier test in the same
        // process would carry over. Both are put back to a known state before sections are
        // registered.
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        for (const char* cls : {"AnlsKitChannelAnalysis", "AnlsKitProgramAnalysis"}) {
            // The last argument asks for the subset row. It is true for the channel class and
            // false for the program class, which is why the first section has three subsections
            // and the second has two.
            RegisterAnalysisCommon(Service.get(), cls, std::string(cls) == "AnlsKitChannelAnalysis");
            Service->RegisterObjectIntf(cls, &TAnalysisReportIntf::StaticClass());
        }
    }
    void TearDown() override {
        // The teardown order matters: the service is still needed to unregister the interfaces,
        // the experiments are released before the kit's types are unregistered, and the service
        // reference goes last.
        for (const char* cls : {"AnlsKitChannelAnalysis", "AnlsKitProgramAnalysis"}) Service->UnregisterObjectIntf(cls);
        Experiments.clear();
        UnregisterKitSampleAnalysisTypes();
        Service = nullptr;
    }
    // Builds an experiment with the given number of samples and adds one channel analysis to it
    // through a program setup. The result is a plain pointer that holds no reference. The
    // experiment goes into Experiments, so a test finds it with Experiments.back() and it is held
    // until TearDown.
    TKitChannelAnalysis* AddChannel(std::int32_t samples) {
        Intf<IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The setup is completed before AddAnalysis receives it: experiment and analysis type
        // first, then the subset, then program 0. The default subset used here is the one that
        // later shows up in reports as "All Samples".
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        return ObjectOf<TKitChannelAnalysis>(a);
    }
    // Declared first and therefore destroyed last, after the service and experiment references
    // below it.
    TModelFramework Framework;
    Intf<IEMReportService> Service;
    // Owning references. The tests work with plain pointers taken from these entries, so an entry
    // must stay here for as long as such a pointer is in use.
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(AnalysisReportTest, TheCommonSubSectionsAreRegisteredAndSubsetNameOnce) {
    auto* raw = dynamic_cast<BaseAppViews::TEMReportService*>(Service.get());
    ASSERT_NE(raw, nullptr);
    // Sections keep the order of registration from SetUp, so index 0 is the channel class and
    // index 1 the program class.
    ASSERT_EQ(raw->Sections().size(), 2u);
    const auto& channel = raw->Sections()[0];
    EXPECT_EQ(channel.Name, "AnlsKitChannelAnalysis");
    ASSERT_EQ(channel.SubSections.size(), 3u);
    EXPECT_EQ(channel.SubSections[0].first, "Analysis Header");
    EXPECT_EQ(channel.SubSections[1].second->FileName, "AnalysisSubset.rtm");
    EXPECT_FALSE(channel.SubSections[1].second->UserSelectable);
    EXPECT_TRUE(channel.SubSections[2].second->UserSelectable);
    EXPECT_EQ(raw->Sections()[1].SubSections.size(), 2u); // no subset row
    // The list is compared as a whole, so a second "SubsetName" from repeated registration would
    // fail here, as would an additional field.
    EXPECT_EQ(Service->GetClassFields("Subset"), (std::vector<std::string>{"SubsetName"}));
}

// Goes through GetReport with a live analysis, so the registered layout is turned into subsections
// that are bound to data. Compare the class-only layout in the next test, where the same
// subsections stay unbound.
TEST_F(AnalysisReportTest, AnAnalysisGetsItsSectionWithSourcesForTheCommonSubSections) {
    TToolAlias alias;
    TKitChannelAnalysis* analysis = AddChannel(6);
    ASSERT_NE(analysis, nullptr);
    Intf<IEMReport> report;
    Service->GetReport(analysis->AsEMRoot(), report);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->GetSections().size(), 1u);
    // The section reference is kept in a local because the subsections and the plain source
    // pointers below are reached through it.
    Intf<IEMSection> section = report->GetSections()[0];
    EXPECT_EQ(section->GetName(), analysis->GetDisplayName());
    std::vector<Intf<IEMSubSection>> subs = section->GetSubSections();
    ASSERT_EQ(subs.size(), 3u);
    ASSERT_TRUE(subs[0]->GetObjectSource());
    // The header describes the analysis itself and not its six samples, hence a single row.
    EXPECT_EQ(subs[0]->GetObjectSource()->GetSourceObject()->GetRowCount(), 1);
    ASSERT_TRUE(subs[1]->GetObjectSource());
    ViewKit::TQblObjectSource* subset = subs[1]->GetObjectSource()->GetSourceObject();
    EXPECT_TRUE(subset->IsReady());
    EXPECT_EQ(subset->PropertyNames(), (std::vector<std::string>{"SubsetName"}));
    EXPECT_EQ(subset->GetValueByName(0, "SubsetName").AsString(), "All Samples");
    EXPECT_TRUE(subs[2]->GetObjectSource()); // the notes read the analysis too
}

// Lays out a report from an object class with no analysis behind it. The class has its own name
// and the category "Analysis", but uses the same C++ class as the channel analysis. SetUp does not
// register it, so the test adds its section and interface itself.
TEST_F(AnalysisReportTest, AReportForAnAnalysisClassHasTheSectionWithoutSources) {
    TToolAlias alias;
    Intf<BaseRuntime::IObjectClass> cls = Schema()->FindObjectClass("AnlsReportTestAnalysis");
    ASSERT_TRUE(cls);
    RegisterAnalysisCommon(Service.get(), "AnlsReportTestAnalysis", true);
    Service->RegisterObjectIntf("AnlsReportTestAnalysis", &TAnalysisReportIntf::StaticClass());
    // The interface is looked up by class here, where other tests pass an object. AddSections then
    // has no object to read, so the section is named after the class and not after an analysis's
    // display name.
    Intf<IEMReportObjectIntf> objectIntf = Service->GetObjectIntf(cls.get());
    ASSERT_TRUE(objectIntf);
    Intf<IEMReport> report = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("Report", nullptr, ""));
    objectIntf->AddSections(report.get(), report->GetSectionList().get());
    ASSERT_EQ(report->GetSections().size(), 1u);
    EXPECT_EQ(report->GetSections()[0]->GetName(), "AnlsReportTestAnalysis");
    for (const auto& sub : report->GetSections()[0]->GetSubSections()) EXPECT_FALSE(sub->GetObjectSource());
    // Both registrations made by this test are undone here, since TearDown covers just the two kit
    // classes.
    Service->UnregisterObjectIntf("AnlsReportTestAnalysis");
    Service->UnregisterSection("AnlsReportTestAnalysis");

    // Anything else is refused.
    Intf<BaseRuntime::IObjectClass> other = Schema()->FindObjectClass("SampleSubset");
    auto* raw = Rtl::New<TAnalysisReportIntf>();
    Intf<IEMReportObjectIntf> refusing(static_cast<IEMReportObjectIntf*>(raw));
    // Initialize accepts the unsuitable class without complaint. The refusal comes from
    // AddSections, which is why the call is outside the checked lambdas.
    refusing->Initialize(other.get(), Service.get());
    // The call is made twice because each helper consumes the exception it checks: the first run
    // compares the text, the second the number.
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { refusing->AddSections(report.get(), report->GetSectionList().get()); }),
              "Must have an Analysis or Analysis ObjectClass to Initialize TAnalysisReportIntf.");
    EXPECT_EQ(ErrorOf([&] { refusing->AddSections(report.get(), report->GetSectionList().get()); }), 7203);
}

} // namespace AnalysisReportTests

// ---- The experiment report

#include "analysis/ui/ExperimentReport.h"
#include "analysis/ui/ExperimentReportObjectSources.h"

namespace AnalysisReportTests {

// Counts the samples an analysis prints in its report. The result is -1 when no report subset is
// set or its sample list is not an IEMList, which keeps 0 free for a subset that exists but is
// empty.
std::int32_t SampleCountOfReportSubset(TKitChannelAnalysis* analysis) {
    Intf<ISampleSubset> subset = Rtl::Supports<AnalysisModel::IReportSubsetAware>(analysis->AsEMRoot())->GetReportSubset();
    Intf<IEMList> list = subset ? Rtl::Supports<IEMList>(subset->GetSampleList()) : nullptr;
    return list ? list->GetCount() : -1;
}

// Adds the experiment's sections, report interface and report class to the analysis registrations
// of the base fixture, so a report on an experiment can also include the sections of its analyses.
class ExperimentReportTest : public AnalysisReportTest {
protected:
    void SetUp() override {
        // The base has to run first, because it loads the Service used by the registrations below.
        AnalysisReportTest::SetUp();
        // Static as well, and read by the test that expects the instrument type "6 Ch.". TearDown
        // sets it back to 3 so later tests do not inherit the 6.
        TKitRun::Channels = 6;
        RegisterExperimentReports(Service.get(), "AnlsKitExperiment", "Run Data");
        Service->RegisterObjectIntf("AnlsKitExperiment", &TExperimentReportIntf::StaticClass());
        Service->RegisterReportClass("AnlsKitExperiment", "ExperimentReport");
    }
    void TearDown() override {
        // These removals need the service, so they come before the base TearDown, which drops it.
        Service->UnregisterObjectIntf("AnlsKitExperiment");
        Service->UnregisterReportClass("AnlsKitExperiment");
        TKitRun::Channels = 3;
        AnalysisReportTest::TearDown();
    }
    // The source of the first subsection of that class, depth first.
    static ViewKit::TQblObjectSource* SourceIn(const std::vector<Intf<IEMSubSection>>& subs, const std::string& cls) {
        // A subsection is compared before its children are searched, so an outer match wins over a
        // nested one and an earlier branch over a later one.
        for (const auto& sub : subs) {
            if (sub->GetSubSectionClassName() == cls)
                return sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
            // A nested match without a source returns null, which looks the same as no match here,
            // so the search moves on to the next sibling. On its own level such a match ends the
            // loop.
            if (ViewKit::TQblObjectSource* found = SourceIn(sub->GetSubSections(), cls)) return found;
        }
        return nullptr;
    }
    // Takes the sections in report order and returns the first source found. Null therefore means
    // either that there is no such subsection or that the ones reached have no source. The pointer
    // is not a reference and belongs to the report's current sections.
    static ViewKit::TQblObjectSource* SourceOf(IEMReport* report, const std::string& subSectionClass) {
        for (const auto& section : report->GetSections())
            if (ViewKit::TQblObjectSource* found = SourceIn(section->GetSubSections(), subSectionClass)) return found;
        return nullptr;
    }
};

// Follows one experiment report from first layout to rebuild: which sections appear, what each
// source delivers, how segments hang on programs, and what changes when an empty subset is chosen.
TEST_F(ExperimentReportTest, TheExperimentsSectionsGetTheirSourcesAndTheAnalysesFollow) {
    TToolAlias alias;
    TKitChannelAnalysis* analysis = AddChannel(8);
    ASSERT_NE(analysis, nullptr);
    TKitExperiment* experiment = ObjectOf<TKitExperiment>(Experiments.back());
    Intf<IEMReport> report;
    Service->GetReport(experiment->AsEMRoot(), report);
    ASSERT_TRUE(report);
    ASSERT_TRUE(Rtl::Supports<IEMExperimentReport>(report));
    // The stored maximum is 96 although the experiment has just 8 samples, so it is not the number
    // of samples in use. Templates are later compared on this value.
    EXPECT_EQ(Rtl::Supports<IEMExperimentReportImpl>(report)->GetMaxPossibleSamples(), 96);
    std::vector<Intf<IEMSection>> sections = report->GetSections();
    // One section for the experiment, followed by one for its single analysis.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->GetName(), "Run 1");
    EXPECT_EQ(sections[1]->GetName(), analysis->GetDisplayName());
    // The run with the experiment's fields.
    ViewKit::TQblObjectSource* run = SourceOf(report.get(), "Run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetValueByName(0, "ExpMacroStatus").AsString(), experiment->GetMacroStatus());
    EXPECT_EQ(run->GetValueByName(0, "Carousel").AsString(), CarouselPlaceholder);
    EXPECT_EQ(run->GetValueByName(0, "EndTime").AsString(), "unknown"); // the kit's run has not ended
    // Checks that ColorCompId is the last column: with n properties its index has to be n - 1.
    EXPECT_EQ(run->IndexOfPropertyName("ColorCompId"), run->PropertyCount() - 1);
    // The instrument type, the samples with their subset, the header's status.
    ViewKit::TQblObjectSource* instrument = SourceOf(report.get(), "Instrument");
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->GetValueByName(0, "InstrumentType").AsString(), "6 Ch.");
    ViewKit::TQblObjectSource* samples = SourceOf(report.get(), "EMSample");
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(samples->GetRowCount(), 8);
    // Row 3 is the fourth sample, yet its SampleCount is the total of 8 and its SubsetName is that
    // of the whole subset. These two columns describe the printed selection and not the sample of
    // the row.
    EXPECT_EQ(samples->GetValueByName(3, "SampleCount").AsInteger(), 8);
    EXPECT_EQ(samples->GetValueByName(3, "SubsetName").AsString(), "All Samples");
    EXPECT_EQ(samples->GetValueByName(3, "SampleID").AsString(), "");
    // Either the header has no source at all, or the source it has must lead to an object. A
    // source wrapper with nothing inside fails.
    ASSERT_TRUE(report->GetHeader()->GetObjectSource() == nullptr ||
                report->GetHeader()->GetObjectSource()->GetSourceObject());
    // Programs of the protocol; no revision history without an audit trail.
    ViewKit::TQblObjectSource* programs = SourceOf(report.get(), "Run Program");
    ASSERT_NE(programs, nullptr);
    EXPECT_EQ(programs->GetRowCount(), 2);
    // Each program row tells its cycles and analysis mode, which the program classes do not publish.
    for (int row : {0, 1}) {
        // The expected values come from the program object behind the same row, so the comparison
        // also catches rows that show another program's data.
        Intf<IEMRunProgram> program = Rtl::Supports<IEMRunProgram>(
            dynamic_cast<ViewKit::TQblBasePAObjectSource*>(programs)->GetWorkObject(row));
        ASSERT_TRUE(program);
        EXPECT_EQ(programs->GetValueByName(row, "Cycles").AsInteger(), program->GetCycles()) << row;
        EXPECT_EQ(programs->GetValueByName(row, "AnalysisMode").AsString(), program->GetAnalysisMode()) << row;
    }
    EXPECT_EQ(SourceOf(report.get(), "History"), nullptr);
    // Segments follow the program under the programs' cursor.
    auto* segments = dynamic_cast<ViewKit::TQblBasePAObjectSource*>(SourceOf(report.get(), "RunSegment"));
    ASSERT_NE(segments, nullptr);
    ASSERT_TRUE(segments->GetMasterSource());
    // The segments are a detail of the programs source: they are read from the "Segments" property
    // of the master's object, and the cursor named "Run Program" selects which program that is.
    // All three links are checked.
    EXPECT_EQ(segments->GetMasterSource()->GetMasterObjectSource(), programs);
    EXPECT_EQ(segments->GetMasterPropertyName(), "Segments");
    EXPECT_EQ(segments->GetMasterCursorName(), "Run Program");
    // The analysis's section has its sources; the analysis prints the samples of the report.
    EXPECT_TRUE(sections[1]->GetSubSections()[0]->GetObjectSource());
    // Laying out the report also handed its subset to the analysis. Had that not happened, the
    // helper would return -1 and not 8.
    EXPECT_EQ(SampleCountOfReportSubset(analysis), 8);

    // A chosen subset without samples: no sample source, and the analysis is left out.
    std::string message;
    Intf<ISampleSubset> empty = experiment->SampleSubsets()->AddNewItem("Chosen", true, true, false);
    ASSERT_TRUE(empty);
    // Selecting a subset lays the report out again. The count drops from 2 sections to 1, as the
    // analysis has no samples left to print. Pointers taken from the earlier layout, such as run,
    // must not be used as the current sources afterwards.
    Rtl::Supports<IEMExperimentReport>(report)->SetSelectedSubset(empty.get());
    EXPECT_EQ(report->GetSections().size(), 1u);
    EXPECT_EQ(SourceOf(report.get(), "EMSample"), nullptr);
    // The rebuilt sections have their sources again.
    for (const char* cls : {"Experiment", "Run", "Instrument", "Run Program", "RunSegment"})
        EXPECT_NE(SourceOf(report.get(), cls), nullptr) << cls;
    // The new layout must come with a new source object. The value is then read through a fresh
    // lookup and not through the old pointer.
    ASSERT_NE(SourceOf(report.get(), "Run"), run);
    EXPECT_EQ(SourceOf(report.get(), "Run")->GetValueByName(0, "Carousel").AsString(), CarouselPlaceholder);
}

// A report can start from another report that serves as template, and then takes over its selected
// subset. The test covers both outcomes: a clash with a subset of the same name, and an experiment
// that has none of that name.
TEST_F(ExperimentReportTest, ATemplatesSubsetIsAddedOrRefusedWithItsReason) {
    TToolAlias alias;
    // Creates an experiment of 8 samples with a subset "Chosen" made of the given positions, and
    // returns both. The experiment is a plain pointer held alive by Experiments, the subset a
    // counted reference. An empty list leaves "Chosen" without samples.
    auto newExperiment = [&](const std::string& name, std::vector<std::int32_t> chosen) {
        TKitExperiment* e = ObjectOf<TKitExperiment>(
            Experiments.emplace_back(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name)));
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(8);
        Intf<ISampleSubset> subset = e->SampleSubsets()->AddNewItem("Chosen", true, true, false);
        for (std::int32_t p : chosen) subset->AddSample(p, false);
        return std::make_pair(e, subset);
    };
    auto [source, chosen] = newExperiment("Template run", {1, 2, 3});
    Intf<IEMReport> templ;
    Service->GetReport(source->AsEMRoot(), templ);
    ASSERT_TRUE(templ);
    // The selection is what the template passes on: "Chosen" with samples 1, 2 and 3.
    Rtl::Supports<IEMExperimentReport>(templ)->SetSelectedSubset(chosen.get());

    // An experiment with a subset of that name and other samples refuses it.
    auto [target, own] = newExperiment("Other run", {1, 2});
    Intf<IEMReport> report = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("ExperimentReport", nullptr, ""));
    Intf<IEMReportObjectIntf> objectIntf = Service->GetObjectIntf(target->AsEMRoot());
    // The target's own "Chosen" holds 1 and 2 where the template's holds 1, 2 and 3. The name
    // alone is not enough to treat them as the same subset, and Initialize raises error 1262.
    EXPECT_EQ(ErrorOf([&] {
                  Rtl::Supports<IEMReportExt>(report)->Initialize(objectIntf.get(), target->AsEMRoot(),
                                                                  NewRecordingTool().get(), "", templ.get());
              }),
              1262);
    EXPECT_EQ(report->GetSections().size(), 1u); // its own sections stay

    // The refused template keeps its subset.
    EXPECT_EQ(Rtl::Supports<IEMList>(chosen->GetSampleList())->GetCount(), 3);
    // One without such a subset takes it and prints it.
    auto [fresh, unused] = newExperiment("Fresh run", {});
    // The helper adds a "Chosen" to every experiment it makes, so it is removed here to get one
    // without a subset of that name.
    Rtl::As<IEMList>(fresh->SampleSubsets())->Remove(Rtl::Supports<IEMRoot>(unused).get());
    Intf<IEMReport> merged = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("ExperimentReport", nullptr, ""));
    Rtl::Supports<IEMReportExt>(merged)->Initialize(Service->GetObjectIntf(fresh->AsEMRoot()).get(), fresh->AsEMRoot(),
                                                    NewRecordingTool().get(), "", templ.get());
    Intf<ISampleSubset> selected = Rtl::Supports<IEMExperimentReport>(merged)->GetSelectedSubset();
    ASSERT_TRUE(selected);
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(selected)->GetName(), "Chosen");
    // The subset is not merely selected in the report: the experiment's own list now contains it
    // too.
    EXPECT_TRUE(Rtl::As<IEMList>(fresh->SampleSubsets())->ByObjectName("Chosen"));
    // And prints it.
    ViewKit::TQblObjectSource* printed = SourceOf(merged.get(), "EMSample");
    ASSERT_NE(printed, nullptr);
    // Three of the eight samples are printed, which shows that the copied selection limits the
    // rows.
    EXPECT_EQ(printed->GetRowCount(), 3);
    EXPECT_EQ(printed->GetValueByName(0, "SubsetName").AsString(), "Chosen");
}

// The header source has a single column, DiagnosticStatus, and depends on SetExperiment having
// been called. Indexes past 0 raise an error.
TEST_F(ExperimentReportTest, TheHeaderSourceTellsTheDiagnosticStatusAndRefusesOtherColumns) {
    TKitExperiment* experiment = ObjectOf<TKitExperiment>(Experiments.emplace_back(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 2")));
    Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
    // Created with an owner component, which frees it when the TOwned goes out of scope, so the
    // test keeps just a plain pointer.
    auto* header = Rtl::New<TExperimentHeaderSource>(owner.get());
    EXPECT_FALSE(header->IsReady());
    header->SetExperiment(experiment);
    EXPECT_TRUE(header->IsReady());
    EXPECT_FALSE(experiment->IsValidPolicy());
    EXPECT_EQ(header->GetValueByName(0, "DiagnosticStatus").AsString(), "User Developed or Modified Test Method");
    EXPECT_EQ(header->GetPropertyName(0), "DiagnosticStatus");
    // Index 1 is the first one past the single column, so this checks the boundary. The message
    // carries the index and the class name, and index 2 below checks the number of the error.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { header->GetPropertyName(1); }),
              "1 is not a valid property index for TExperimentHeaderSource");
    EXPECT_EQ(ErrorOf([&] { header->GetPropertyName(2); }), 1183);
}

// Covers the intersection of two subsets and then the refusals of the experiment report interface,
// each identified by its text or its number.
TEST_F(ExperimentReportTest, IntersectionsAndTheNumberedErrors) {
    TKitChannelAnalysis* analysis = AddChannel(6);
    ASSERT_NE(analysis, nullptr);
    TKitExperiment* experiment = ObjectOf<TKitExperiment>(Experiments.back());
    Intf<ISampleSubset> all = experiment->SampleSubsets()->GetDefaultSubset();
    Intf<ISampleSubset> some = experiment->SampleSubsets()->AddNewItem("Some", true, true, false);
    for (std::int32_t p : {1, 3, 5}) some->AddSample(p, false);
    // The default subset covers all 6 samples and the other one 1, 3 and 5, so 3 remain. The
    // result has to list them explicitly, hence UseAllSamples is false. It stays true when both
    // sides use all samples.
    Intf<ISampleSubset> both = CreateIntersectionSubset(all.get(), some.get());
    EXPECT_FALSE(both->GetUseAllSamples());
    EXPECT_EQ(Rtl::Supports<IEMList>(both->GetSampleList())->GetCount(), 3);
    EXPECT_TRUE(CreateIntersectionSubset(all.get(), all.get())->GetUseAllSamples());
    // Created directly by the model and not through an experiment's SampleSubsets, so it belongs
    // to no experiment. Intersecting it gives error 1204.
    Intf<ISampleSubset> loose =
        Rtl::Supports<ISampleSubset>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", nullptr, "Loose"));
    EXPECT_EQ(ErrorOf([&] { CreateIntersectionSubset(loose.get(), all.get()); }), 1204);
    TKitExperiment* other = ObjectOf<TKitExperiment>(Experiments.emplace_back(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Other")));
    other->GetAnlsAndSampleInfo()->SetSampleInfoCount(4);
    // Both default subsets have the name "All Samples", so the message shows the same name twice.
    // What differs is the experiment each belongs to.
    EXPECT_EQ(TnTest::MessageOf<EEMException>(
                  [&] { CreateIntersectionSubset(all.get(), other->SampleSubsets()->GetDefaultSubset().get()); }),
              "Subset All Samples has a different MasterList than Subset All Samples");
    // A report interface of experiments needs an experiment report, and an experiment or a report class.
    Intf<IEMReport> plain = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("Report", nullptr, ""));
    Intf<IEMReportObjectIntf> objectIntf = Service->GetObjectIntf(experiment->AsEMRoot());
    ASSERT_TRUE(objectIntf);
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { objectIntf->AddSections(plain.get(), plain->GetSectionList().get()); }),
              "TExperimentReportIntf.AddSections requires a report that supports the IEMExperimentReport interface.");
    // A report laid out for a class of category "Report": its section and one per analysis type with sections.
    {
        auto* forClass = Rtl::New<TExperimentReportIntf>();
        Intf<IEMReportObjectIntf> layout(static_cast<IEMReportObjectIntf*>(forClass));
        Intf<BaseRuntime::IObjectClass> reportClass = Schema()->FindObjectClass("ExperimentReport");
        ASSERT_TRUE(reportClass);
        layout->Initialize(reportClass.get(), Service.get());
        // A plain report is enough when laying out for a class, while the same kind of report was
        // refused above for an experiment object.
        Intf<IEMReport> classReport = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("Report", nullptr, ""));
        layout->AddSections(classReport.get(), classReport->GetSectionList().get());
        std::vector<Intf<IEMSection>> laid = classReport->GetSections();
        // A lower bound, since other registered analysis types with sections may add more. The
        // first two are checked by name.
        ASSERT_GE(laid.size(), 2u);
        EXPECT_EQ(laid[0]->GetName(), "ExperimentReport");
        EXPECT_EQ(laid[1]->GetName(), "Kit Channel");
        for (const auto& sub : laid[1]->GetSubSections()) EXPECT_FALSE(sub->GetObjectSource());
    }
    auto* raw = Rtl::New<TExperimentReportIntf>();
    Intf<IEMReportObjectIntf> wrong(static_cast<IEMReportObjectIntf*>(raw));
    wrong->Initialize(Schema()->FindObjectClass("SampleSubset").get(), Service.get());
    EXPECT_EQ(ErrorOf([&] { wrong->AddSections(plain.get(), plain->GetSectionList().get()); }), 1264);
}

} // namespace AnalysisReportTests

// ---- Analysis report charts

#include "platform/ui/reportkit/Report.h"
#include "ui/charts/uZDChartDesigners.h"

namespace AnalysisReportTests {

// The smallest concrete chart interface: it supplies a designer, and the set-up, legend and sample
// handling under test come from the base class.
class TKitChartIntf : public TAnalysisDesignerIntf {
    TN_CLASS(TKitChartIntf, TAnalysisDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override { return Rtl::New<BaseViews::TSampleDataDesigner>(nullptr); }
};

TEST_F(AnalysisReportTest, AChartHasALegendForAtMostSixtyReportSamples) {
    // 60 and 61 lie on both sides of the limit: the legend is shown for 60 samples and hidden for
    // 61.
    for (std::int32_t count : {60, 61}) {
        TKitChannelAnalysis* analysis = AddChannel(count);
        ASSERT_NE(analysis, nullptr);
        analysis->Prepare();
        auto* raw = Rtl::New<TKitChartIntf>();
        // Without report samples there is no count to limit the legend.
        {
            // A separate instance, set up before the analysis has a report subset. It counts 0
            // samples and keeps its legend, even in the round with 61 samples.
            auto* before = Rtl::New<TKitChartIntf>();
            Intf<IEMReportChartDesignerIntf> keep(static_cast<IEMReportChartDesignerIntf*>(before));
            keep->SetupChart(analysis->AsEMRoot());
            EXPECT_EQ(before->ReportSampleCount(), 0);
            EXPECT_TRUE(before->Chart()->Legend.Visible);
        }
        // The report prints the analysis's samples.
        TKitExperiment* e = ObjectOf<TKitExperiment>(Experiments.back());
        // Has to precede SetupChart below, which takes its sample count from the report samples
        // present at that moment.
        Rtl::Supports<AnalysisModel::IReportSubsetAware>(analysis->AsEMRoot())
            ->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
        Intf<IEMReportChartDesignerIntf> designer(static_cast<IEMReportChartDesignerIntf*>(raw));
        designer->SetupChart(analysis->AsEMRoot());
        Intf<IEMList> reportSamples = Rtl::Supports<IEMList>(analysis->GetReportSampleList());
        ASSERT_TRUE(reportSamples) << count;
        EXPECT_EQ(raw->ReportSampleCount(), reportSamples->GetCount());
        EXPECT_EQ(raw->ReportSampleCount(), count);
        EXPECT_EQ(raw->Chart()->Legend.Visible, count <= 60) << count;
        ASSERT_TRUE(raw->Designer()->GetSampleDecorators());
        // One decorator per report sample, also in the round where the legend is hidden.
        EXPECT_EQ(raw->Designer()->GetSampleDecorators()->GetCount(), count);
        // Chart indexes become the report samples' positions.
        std::int32_t index = 2;
        // The index is passed by reference and overwritten. Index 2 means the third report sample,
        // and the result is that sample's position in the experiment.
        raw->ConvertIdxToPos(nullptr, index);
        EXPECT_EQ(index, analysis->GetReportSampleList()->GetSample(2)->GetPosition());
        ReportKit::TPicture picture;
        picture.SetSize(120, 80);
        designer->DrawChart(picture);
        EXPECT_EQ(picture.Width(), 120);
    }
}

TEST_F(AnalysisReportTest, AnalysisChartsRefuseWhatIsNoAnalysis) {
    auto* raw = Rtl::New<TKitChartIntf>();
    Intf<IEMReportChartDesignerIntf> designer(static_cast<IEMReportChartDesignerIntf*>(raw));
    Intf<IEMRoot> subset = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubset", nullptr, "S");
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { designer->SetupChart(subset.get()); }),
              "SampleSubset cannot be used with an AnalysisChart.");
    // An object whose object class has been taken away. It has no class name to put in a message
    // and gets its own error, 7205, where the subset below gets 7204.
    Intf<IEMRoot> bare =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&BaseModel::TEMNamedObject::StaticClass(), nullptr, "");
    bare->AssignObjectClass(nullptr);
    EXPECT_EQ(ErrorOf([&] { raw->DoSetupChart(bare.get()); }), 7205);
    // Null is refused with a message of its own and is not dereferenced.
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { raw->DoSetupChart(nullptr); }),
              "Must pass an analysis to TAnalysisDesignerIntf.DoSetupChart.");
    EXPECT_EQ(ErrorOf([&] { raw->DoSetupChart(subset.get()); }), 7204);
}

} // namespace AnalysisReportTests

// ---- Templates of another sample count, the status without a store, the start time

#include "model/impPolicy.h"

namespace AnalysisReportTests {

// A report template fits when its stored maximum sample count equals that of the report.
// CanApplyTemplate answers with a reason, and ApplyTemplate refuses by throwing.
TEST_F(ExperimentReportTest, ATemplateMadeForAnotherSampleCountIsRefusedWithTheReason) {
    TToolAlias alias;
    TKitChannelAnalysis* analysis = AddChannel(8);
    ASSERT_NE(analysis, nullptr);
    TKitExperiment* experiment = ObjectOf<TKitExperiment>(Experiments.back());
    Intf<IEMReport> report;
    Service->GetReport(experiment->AsEMRoot(), report);
    ASSERT_TRUE(report);
    ASSERT_EQ(Rtl::Supports<IEMExperimentReportImpl>(report)->GetMaxPossibleSamples(), 96);
    // Creates a Template object and extracts the given report into it. The temporary Intf is
    // needed to ask the plain pointer for IEMRoot, and it lives until the ExtractFrom call has
    // finished.
    auto templateOf = [](IEMReport* stored) {
        Intf<BaseModel::IEMTemplate> t = Rtl::As<BaseModel::IEMTemplate>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Report template"));
        t->ExtractFrom(Rtl::As<IEMRoot>(Intf<IEMReport>(stored)).get(), "");
        return t;
    };
    // A report that never printed an experiment keeps no sample count: its template does not fit.
    Intf<IEMReport> unbound = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("ExperimentReport", nullptr, ""));
    // Nothing has been bound to this report, so its count is 0 against the 96 of the real one.
    // That difference is the whole reason for the refusal.
    ASSERT_EQ(Rtl::Supports<IEMExperimentReportImpl>(unbound)->GetMaxPossibleSamples(), 0);
    Intf<BaseModel::IEMTemplate> other = templateOf(unbound.get());
    ASSERT_TRUE(Rtl::Supports<IEMExperimentReportImpl>(other->GetTplObject()));
    Rtl::TOwned<Rtl::TStringList> reasons(Rtl::New<Rtl::TStringList>());
    EXPECT_FALSE(Rtl::As<IEMRoot>(report)->CanApplyTemplate(other.get(), reasons.get()));
    ASSERT_EQ(reasons->Count(), 1);
    EXPECT_EQ(reasons->Strings(0), "Template's MaxSampleCount does not match the report's");
    const std::size_t sections = report->GetSections().size();
    // Caught by hand because the severity and the message are checked along with the number, which
    // ErrorOf would drop. If nothing is thrown, ADD_FAILURE marks the test as failed and it
    // continues to the section count.
    try {
        Rtl::As<IEMRoot>(report)->ApplyTemplate(other.get());
        ADD_FAILURE() << "the template was applied";
    } catch (const BaseModel::ETemplate& e) {
        EXPECT_EQ(e.ErrorNo(), 1205);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        EXPECT_NE(e.Message().find("Template's MaxSampleCount does not match the report's"), std::string::npos);
    }
    // A refused template must leave the layout as it was.
    EXPECT_EQ(report->GetSections().size(), sections);
    // A template of an experiment of the same sample count fits.
    Intf<BaseModel::IEMTemplate> same = templateOf(report.get());
    Rtl::TOwned<Rtl::TStringList> none(Rtl::New<Rtl::TStringList>());
    EXPECT_TRUE(Rtl::As<IEMRoot>(report)->CanApplyTemplate(same.get(), none.get()));
    EXPECT_EQ(none->Count(), 0);
}

// An experiment with a policy of the tests' own: valid with a rule that every object satisfies.
class TGuiStatusPolicy : public BaseModel::TPolicy {
    TN_CLASS(TGuiStatusPolicy, BaseModel::TPolicy)
public:
    // A text that differs from the usual status, so a header that used the policy's description
    // would be noticed.
    std::string GetValidDescription() override { return "Released diagnostic method"; }
};
// Lets a test set the policy directly. Without a policy IsValidPolicy is false; with one, the
// policy judges the experiment itself.
class TGuiStatusExperiment : public TKitExperiment {
    TN_CLASS(TGuiStatusExperiment, TKitExperiment)
public:
    Intf<BaseModel::IPolicy> Policy;
    Intf<BaseModel::IPolicy> GetPolicy() override { return Policy; }
    bool IsValidPolicy() override {
        return Policy && Policy->IsValid(Rtl::Supports<BaseRuntime::IQblStreamable>(AsEMRoot()).get());
    }
};

// A valid policy alone does not change the diagnostic status: without the provider service the
// header still gives the text used for an experiment with no valid policy.
TEST_F(ExperimentReportTest, AValidPolicyDoesNotDescribeTheExperimentWithoutTheExperimentStore) {
    Intf<IEMRoot> root = Experiments.emplace_back(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TGuiStatusExperiment::StaticClass(), nullptr, "Run 3"));
    auto* e = ObjectOf<TGuiStatusExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->Policy = Rtl::As<BaseModel::IPolicy>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TGuiStatusPolicy::StaticClass(), nullptr, ""));
    e->Policy->AddRule(Rtl::As<BaseModel::IPolicyRule>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&BaseModel::TPolicyRule::StaticClass(), nullptr, "")).get());
    // Needed for the result to mean anything. An invalid policy leads to the same status text, so
    // the last check would pass even if the policy had never become valid.
    ASSERT_TRUE(e->IsValidPolicy());
    Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
    auto* header = Rtl::New<TExperimentHeaderSource>(owner.get());
    header->SetExperiment(e);
    // No experiment-provider service is loaded here.
    EXPECT_EQ(header->GetValueByName(0, "DiagnosticStatus").AsString(), "User Developed or Modified Test Method");
    // Drops the experiment's reference to the policy now, ahead of TearDown, which releases the
    // experiment and then unregisters the kit types.
    e->Policy = nullptr;
}

} // namespace AnalysisReportTests
