// The "Qual_Mut_Detection" report section on melt-genotyping analyses that the melt libraries calculated (a
// scripted grouping algorithm of the test aid): the groups table in ordinal group order with a group's status
// carried over its rows and "*" after a hand-set group, the settings row ("Off", the standard modes, "60-95"),
// the sources given by class name only in its exact case, the registrations and their removal, the templates, and
// the section printed to a PDF.

#include "analysis/melting/meltgeno/views/MeltGenoReport.h"

#include "analysis/melting/grouping/views/impGroupingComps.h"
#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "app/ZDRbChart.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/reportkit/Report.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace MeltGenoReportTests {

using namespace MeltGenoKit;
using namespace MeltGenoModel;
using namespace MeltGenoViews;
using GroupingModel::IGroupingSample;

// An object without the named interface yields an empty string, so it matches neither "2" nor "A"
// in the searches below.
std::string GroupName(Rtl::IInterface* group) {
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(group);
    return named ? named->GetName() : std::string();
}

class MeltGenoReportTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps GoogleTest from running the test body, so the tests can rely
    // on the services and the bridge being present.
    void SetUp() override {
        Core::setMainThread();
        Harness.Load("Schema");
        ASSERT_TRUE(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Harness.Load("KORAL_QualMutDetectService"));
        Bridge = LoadMeltBridge(Harness);
        // Runs once the three services and the bridge are loaded.
        Harness.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        // The script lives outside the fixture, so it is emptied here to drop the answers an
        // earlier test left behind.
        Typer = TTyperScript();
        Swap = std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
    }
    // Releases by hand in a chosen order: the report service and the plates go before the
    // algorithm swap ends and the bridge is dropped, and pending main-loop work is run last. It
    // also copes with tests that never loaded the report service, since that pointer is simply
    // null already.
    void TearDown() override {
        Service = nullptr;
        Plates.clear();
        Swap.reset();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Core::processPending();
    }
    // Wells 0 to 7: unknowns but for a negative control at 3; the groups as given, group 2 renamed "A".
    TMeltGenoAnalysis* Genotyped(const std::vector<std::int32_t>& groups) {
        // There is one well per entry of the group list. Well 3 is written unconditionally below,
        // so the list needs at least four entries.
        std::vector<TWell> wells(groups.size());
        wells[3].Type = mstNegControl;
        // The fixture keeps the root until TearDown, while the experiment and the returned
        // analysis are bare pointers that must not be used after it.
        Plates.push_back(NewPlate(wells, Axis(40, 96, 128), "Plate 3"));
        auto* e = ObjectOf<TKitExperiment>(Plates.back());
        TMeltGenoAnalysis* a = AddGenotyping(e);
        a->Prepare();
        // The scripted answer must be in place before Calculate asks for it; it holds one group
        // number per well.
        Typer.Answers = {{groups, {}}};
        a->Calculate(false);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(a->GetCalculated());
        Rtl::Supports<AnalysisModel::IReportSubsetAware>(a->AsEMRoot())->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
        // The groups are looked up after the calculation has produced them. Renaming "2" to "A"
        // gives the tests a mix of digits and capitals to sort.
        Intf<IEMList> all = a->GetGroups();
        for (std::int32_t i = 0; i < all->GetCount(); ++i)
            if (GroupName(all->GetItems(i).get()) == "2") Rtl::As<BaseStore::IEMNamedObject>(all->GetItems(i))->SetName("A");
        return a;
    }
    // Kept out of SetUp because only some tests need the report service, and the PDF test must set
    // the template directory before it is loaded.
    void LoadReports() {
        Service = Rtl::Supports<BaseViews::IEMReportService>(Harness.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Service);
    }
    // The index is a position in the report's sample list, not a row of the groups table, which is
    // sorted differently.
    Intf<IGroupingSample> ReportSample(TMeltGenoAnalysis* a, std::int32_t i) {
        return Rtl::Supports<GroupingModel::IGroupingSample>(a->GetReportSampleList()->GetSample(i));
    }

    // Declared first and therefore destroyed last, after the interfaces and plates below it.
    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    std::unique_ptr<TAliasSwap> Swap;
    std::vector<Intf<IEMRoot>> Plates;
    Intf<BaseViews::IEMReportService> Service;
};

// Scripted groups 2, 1, 0, -3, 2, 1, 0, 2 plus the manual move of sample 5 give the sample order 1
// | 0, 4, 5, 7 | 3 | 2, 6 for the groups "1", "A", "Negative" and "Unknown".
TEST_F(MeltGenoReportTest, TheGroupsTableOrdersByGroupAndCarriesAGroupsStatusOverItsRows) {
    TMeltGenoAnalysis* a = Genotyped({2, 1, 0, -3, 2, 1, 0, 2});
    // A hand-set group on sample 5 (into "A").
    Intf<IEMList> groups = a->GetGroups();
    Intf<AnalysisModel::IGroupingGroup> groupA;
    for (std::int32_t i = 0; i < groups->GetCount(); ++i)
        if (GroupName(groups->GetItems(i).get()) == "A") groupA = Rtl::Supports<AnalysisModel::IGroupingGroup>(groups->GetItems(i));
    ASSERT_TRUE(groupA);
    // The script put sample 5 in group 1, so this really moves it, and it leaves only sample 1 in
    // that group.
    ReportSample(a, 5)->SetManualGroup(groupA.get());

    // A table that was never given an analysis must be not ready and empty rather than fail.
    TQualMutationTableSource bare;
    EXPECT_FALSE(bare.IsReady());
    EXPECT_EQ(bare.GetRowCount(), 0) << "the base's count";

    TQualMutationTableSource table;
    table.SetAnalysis(a);
    table.SetActive(true);
    ASSERT_TRUE(table.IsReady());
    EXPECT_EQ(table.PropertyNames(), GroupsFieldNames());
    const std::int32_t n = Rtl::Supports<IEMList>(a->GetReportSampleList())->GetCount();
    ASSERT_EQ(table.GetRowCount(), n);
    // The expected order: by group name, ordinal, and the report list's order inside a group.
    std::vector<std::int32_t> expected(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) expected[static_cast<std::size_t>(i)] = i;
    // The sort has to be stable: samples 0, 4, 5 and 7 compare equal within "A" and must keep the
    // list's order, which a plain sort does not promise.
    std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t x, std::int32_t y) {
        return ReportSample(a, x)->GetGroupName() < ReportSample(a, y)->GetGroupName();
    });
    EXPECT_EQ(table.RowSamples(), expected);
    // Only neighbouring repeats are collapsed, so a group split into two stretches of rows would
    // appear twice and fail the comparison.
    std::vector<std::string> runs;
    for (int row = 0; row < n; ++row) {
        const std::string group = table.GetValueByName(row, "GroupName").AsString();
        if (runs.empty() || runs.back() != group) runs.push_back(group);
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"1", "A", "Negative", "Unknown"})) << "digits before capitals";
    // The row of sample 5, in group "A" by hand: its name with "*", its values.
    const int row5 = static_cast<int>(std::find(expected.begin(), expected.end(), 5) - expected.begin());
    // In the expected order sample 5 stands at row 3, behind sample 1 of group "1" and samples 0
    // and 4 of "A".
    Intf<IGroupingSample> five = ReportSample(a, 5);
    EXPECT_EQ(table.GetValueByName(row5, "SampleName").AsString(), five->GetName() + "*");
    EXPECT_EQ(table.GetValueByName(row5, "GroupId").AsString(), "A");
    EXPECT_DOUBLE_EQ(table.GetValueByName(row5, "SimToStd").AsDouble(), five->GetScore());
    EXPECT_DOUBLE_EQ(table.GetValueByName(row5, "ResolutionDiff").AsDouble(), five->GetResolution());
    EXPECT_TRUE(table.GetValueByName(row5, "SimToSample").IsNull());
    EXPECT_EQ(table.GetValueByName(row5, "SampleNumber").AsString(), five->GetPosAsStr());
    EXPECT_EQ(table.GetValueByName(row5, "SampleType").AsString(), five->GetSampleTypeDesc());
    EXPECT_EQ(table.GetValueByName(row5, "StatusCodes").AsString(), five->GetStatusCodes());
    EXPECT_TRUE(table.GetValueByName(row5, "Included").AsBoolean());
    // Without a status on this row the carry checks below would compare empty strings and prove
    // nothing.
    ASSERT_FALSE(five->GetStatus().empty()) << "a hand-set group has a status";
    // "StatusStr" read down the rows: a row without status shows its group's last status, a new group starts empty.
    std::string carried, last;
    // Repeats the carrying rule independently of the table. The rows must be read in ascending
    // order, because the table remembers the last group and status between the calls.
    for (int row = 0; row < n; ++row) {
        Intf<IGroupingSample> s = ReportSample(a, expected[static_cast<std::size_t>(row)]);
        if (s->GetGroupName() != last) carried.clear();
        last = s->GetGroupName();
        if (!s->GetStatus().empty()) carried = s->GetStatus();
        EXPECT_EQ(table.GetValueByName(row, "StatusStr").AsString(), carried) << row;
    }
    // Row 4 holds sample 7, the last one of "A", directly below the hand-set row.
    const int rowAfter = row5 + 1;
    ASSERT_LT(rowAfter, n);
    ASSERT_EQ(table.GetValueByName(rowAfter, "GroupName").AsString(), "A") << "sample 7 follows in group A";
    // This row has no status of its own, so any text it shows can only come from the row above.
    EXPECT_TRUE(ReportSample(a, expected[static_cast<std::size_t>(rowAfter)])->GetStatus().empty());
    // Read in order again: the hand-set row, then the next of its group.
    EXPECT_EQ(table.GetValueByName(row5, "StatusStr").AsString(), five->GetStatus());
    // The loop above ended in the last group, so reading the hand-set row made the table start "A"
    // afresh, and this row must take over the text found there.
    EXPECT_EQ(table.GetValueByName(rowAfter, "StatusStr").AsString(), five->GetStatus());
}

TEST_F(MeltGenoReportTest, TheSettingsRowNamesTheStandardsTheWindowAndTheThresholds) {
    TMeltGenoAnalysis* a = Genotyped({1, 2, 1, 1, 2, 1, 2, 1});
    TQualMutationSettingsTableSource bare;
    EXPECT_FALSE(bare.IsReady());
    TQualMutationSettingsTableSource settings;
    settings.SetAnalysis(a);
    settings.SetActive(true);
    ASSERT_TRUE(settings.IsReady());
    EXPECT_EQ(settings.GetRowCount(), 1);
    EXPECT_EQ(settings.PropertyNames(), SettingsFieldNames());
    EXPECT_EQ(settings.GetValueByName(0, "CCName").AsString(), "Off");
    EXPECT_EQ(settings.GetValueByName(0, "Channel").AsString(), a->GetChannelRatio()->AsString());
    EXPECT_EQ(settings.GetValueByName(0, "SelectedProgram").AsString(), a->GetProgramInfo()->GetProgramDesc());
    EXPECT_EQ(settings.GetValueByName(0, "StdName").AsString(), "Auto-Group");
    // The source keeps the analysis itself and reads it on each request, so the changes from here
    // on show without another SetAnalysis.
    a->SetMinTemp(60);
    a->SetMaxTemp(95);
    EXPECT_EQ(settings.GetValueByName(0, "TempRange").AsString(), "60-95");
    a->SetSensitivity(gsHigh);
    EXPECT_EQ(settings.GetValueByName(0, "Sensitivity").AsString(), "High");
    a->SetScoreThreshold(0.8);
    EXPECT_DOUBLE_EQ(settings.GetValueByName(0, "Score").AsDouble(), 0.8);
    EXPECT_DOUBLE_EQ(settings.GetValueByName(0, "Resolution").AsDouble(), a->GetResThreshold());
    struct TCase {
        GroupingModel::TgrStandardMode Mode;
        const char* Text;
    };
    // The mode is switched on the same analysis without calculating again; the text follows the
    // mode alone.
    for (const TCase& c : {TCase{GroupingModel::smUseInternal, "Use In-run"}, TCase{GroupingModel::smNotSet, "Not Set"}}) {
        a->SetStandardMode(c.Mode);
        EXPECT_EQ(settings.GetValueByName(0, "StdName").AsString(), c.Text);
    }
    // This mode has no text, and the cell must then be null and not an empty string.
    a->SetStandardMode(GroupingModel::smCanonicalGroup);
    EXPECT_TRUE(settings.GetValueByName(0, "StdName").IsNull());
    // A stored standard in use.
    a->SetStandardMode(GroupingModel::smAutoGroup);
    // The script is filled anew before each further calculation, this time with a second list,
    // ahead of creating the standard.
    Typer.Answers = {{{1, 2, 1, 1, 2, 1, 2, 1}, {1, 2}}};
    a->Calculate(false);
    Intf<GroupingModel::IGroupingStandard> standard = a->CreateStandard();
    // The name is set before the standard is used because it appears in brackets in the printed
    // text.
    Rtl::As<BaseStore::IEMNamedObject>(standard)->SetName("Std 7");
    // Two answers are queued here: the first has two entries, the second has eight, one for each
    // well.
    Typer.Answers = {{{1, 2}, {}}, {{1, 2, 1, 1, 2, 1, 2, 1}, {}}};
    a->UseStandard(standard.get());
    // Stops here if the standard was not taken up, since the text below belongs to this mode only.
    ASSERT_EQ(a->GetStandardMode(), GroupingModel::smUseExternal);
    EXPECT_EQ(settings.GetValueByName(0, "StdName").AsString(), "Use External (Std 7)");
}

TEST_F(MeltGenoReportTest, TheSectionGivesItsSourcesByExactClassNameAndIsRegisteredAndTakenBack) {
    LoadReports();
    ReportsTestSupport::TToolAlias alias;
    TMeltGenoAnalysis* a = Genotyped({1, 2, 1, 1, 2, 1, 2, 1});
    // The report object is created directly, so the choice of sources is tested before anything is
    // registered with the service.
    Intf<TQualMutationIntf> intf(Rtl::New<TQualMutationIntf>());
    struct TCase {
        const char* ClassName;
        bool Ours;
    };
    for (const TCase& c : {TCase{"MutDetectTargetSibling", true}, TCase{"Qual_Mut_Detection", true},
                           TCase{"GenoSample", true}, TCase{"genosample", false}, TCase{"MUTDETECTTARGETSIBLING", false}}) {
        SCOPED_TRACE(c.ClassName);
        Intf<BaseViews::IEMSubSection> sub = ReportsTestSupport::NewSubSection("Sub", c.ClassName, "x.rtm", true);
        // No section is needed: the override looks only at the subsection and the analysis and
        // merely hands the section to its base.
        intf->InitializeSubSection(nullptr, sub.get(), a);
        // The two misspelt class names may leave the subsection without a source. The pointer is
        // then null, the casts below give null as well, and the case counts as not ours.
        ViewKit::TQblObjectSource* source = sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        const bool ours = dynamic_cast<TQualMutationTableSource*>(source) ||
                          dynamic_cast<TQualMutationSettingsTableSource*>(source) ||
                          dynamic_cast<GroupingViews::TGroupSampleObjectSource*>(source);
        EXPECT_EQ(ours, c.Ours);
        if (auto* samples = dynamic_cast<GroupingViews::TGroupSampleObjectSource*>(source)) {
            EXPECT_EQ(samples->MetaClassName, "GenoSample");
            EXPECT_EQ(samples->GetRowCount(), Rtl::Supports<IEMList>(a->GetReportSampleList())->GetCount());
        }
    }

    RegisterQualMutationReport(Service.get());
    // Compares only the end of a class's field list, because other fields may stand before the
    // registered ones. The minimum keeps the start of the range inside a list shorter than n.
    auto tail = [&](const std::string& cls, std::size_t n) {
        std::vector<std::string> fields = Service->GetClassFields(cls);
        return std::vector<std::string>(fields.end() - static_cast<std::ptrdiff_t>(std::min(n, fields.size())), fields.end());
    };
    EXPECT_EQ(tail("MutDetectTargetSibling", 12), GroupsFieldNames());
    EXPECT_EQ(tail("Qual_Mut_Detection", 8), SettingsFieldNames());
    EXPECT_EQ(tail("GenoSample", 1), std::vector<std::string>{"DisplayGroupName"});
    // The cast checks the designer's concrete type, so a curve designer registered under the peak
    // name would be caught.
    EXPECT_NE(dynamic_cast<MeltViews::TReportMeltCurveDesignerIntf*>(Service->GetChartDesignIntf(QualMutMeltCurveChartName).get()), nullptr);
    EXPECT_NE(dynamic_cast<MeltViews::TReportMeltPeakDesignerIntf*>(Service->GetChartDesignIntf(QualMutMeltPeakChartName).get()), nullptr);
    Intf<BaseViews::IEMReport> report;
    Service->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    // Must hold before the first section is indexed below.
    ASSERT_EQ(report->GetSections().size(), 1u);
    std::vector<std::string> subs;
    for (const auto& sub : report->GetSections()[0]->GetSubSections()) subs.push_back(sub->GetName());
    // The section's own five in their order, among the common ones.
    std::vector<std::string> own;
    // The search limited to position 0 is a prefix test that lets "Melting Curve" and "Melting
    // Peaks" through. Filtering keeps the order, so the registration order can be compared.
    for (const std::string& name : subs)
        if (name == "Settings" || name == "Results" || name == "Groups" || name.rfind("Melting ", 0) == 0) own.push_back(name);
    EXPECT_EQ(own, (std::vector<std::string>{"Settings", "Results", "Groups", "Melting Curve", "Melting Peaks"}));
    EXPECT_NE(std::find(subs.begin(), subs.end(), "Analysis Header"), subs.end());
    // Lets go of the report before the registrations it was built from are removed.
    report = nullptr;
    UnregisterQualMutationReport(Service.get());
    EXPECT_FALSE(Service->GetChartDesignIntf(QualMutMeltCurveChartName));
    EXPECT_FALSE(Service->GetChartDesignIntf(QualMutMeltPeakChartName));
    EXPECT_FALSE(Service->GetObjectIntf(a->AsEMRoot()));
    EXPECT_EQ(tail("MutDetectTargetSibling", 12), GroupsFieldNames()) << "the fields stay";
}

TEST_F(MeltGenoReportTest, TheTemplatesLoadWithTheSectionsFieldsAndCharts) {
    struct TCase {
        const char* File;
        std::vector<std::string> Known;
        const char* Designer;
    };
    // The results fields are written out in full because the section registers only
    // "DisplayGroupName" for that class.
    const TCase cases[] = {
        {"QualMutationSettings.rtm", SettingsFieldNames(), nullptr},
        {"QualMutationGroups.rtm", GroupsFieldNames(), nullptr},
        {"QualMutationResults.rtm", {"PosAsStr", "Name", "DisplayGroupName", "Score", "Resolution", "ManualGroupDisplay"}, nullptr},
        {"QualMutMeltCurveChart.rtm", {}, QualMutMeltCurveChartName},
        {"QualMutMeltPeakChart.rtm", {}, QualMutMeltPeakChartName},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        Rtl::TOwned<ReportKit::TRbReport> report(Rtl::New<ReportKit::TRbReport>(nullptr));
        // The folder and the file name are joined directly, so the folder text has to end with a
        // separator.
        report->TemplateFileName = ReportsTestSupport::TemplateFolder() + c.File;
        ASSERT_NO_THROW(report->LoadTemplate());
        std::vector<std::string> fields;
        std::string designer;
        for (ReportKit::TRbBand* band : report->Bands())
            for (ReportKit::TRbComponent* component : band->ObjectList()) {
                // Gathers the data fields of the text components in all bands and the designer
                // name of a chart, the two links from a template to the code.
                if (auto* text = dynamic_cast<ReportKit::TRbDBText*>(component)) fields.push_back(text->DataField);
                if (auto* chart = dynamic_cast<BaseAppViews::TCustomZdRbChart*>(component)) designer = chart->DesignerName();
            }
        // Checked in one direction only: a template may leave out a known field, but a name the
        // source does not have fails.
        for (const std::string& field : fields)
            EXPECT_NE(std::find(c.Known.begin(), c.Known.end(), field), c.Known.end()) << field;
        // A data template without a single field fails here, and so does a chart template that has
        // one.
        EXPECT_EQ(fields.empty(), c.Known.empty());
        EXPECT_EQ(designer, c.Designer ? c.Designer : "");
    }
}

TEST_F(MeltGenoReportTest, TheSectionPrintsToAPdf) {
    TnTest::TempFolder folder;
    // The directory has to be in the configuration before LoadReports loads the service.
    Harness.ConfigFolder("KORAL_Report_Service")->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    LoadReports();
    Intf<BaseViews::IReportExportSvc> exporter = Rtl::Supports<BaseViews::IReportExportSvc>(Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    // Both services were loaded after SetUp had finished its own loading round, so they are told
    // by hand that loading is complete.
    for (const char* name : {"KORAL_Report_Service", "KORAL_RptExport"}) Harness.Manager->GetServiceByName(name)->AllServicesLoaded();
    RegisterQualMutationReport(Service.get());
    TMeltGenoAnalysis* a = Genotyped({2, 1, 0, -3, 2, 1, 0, 2});
    a->SetMinTemp(60);
    a->SetMaxTemp(95);
    // The second calculation runs with the new temperature window and needs its answer scripted
    // again, with the same groups as before.
    Typer.Answers = {{{2, 1, 0, -3, 2, 1, 0, 2}, {}}};
    a->Calculate(false);
    ASSERT_TRUE(a->GetCalculated());
    Intf<BaseViews::IEMReport> report;
    Service->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    // Selects every subsection, so that the text searched below can contain all of them.
    for (const Intf<BaseViews::IEMSection>& section : report->GetSections())
        for (const Intf<BaseViews::IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
    Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("meltgeno.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    const std::string text = ReportsTestSupport::PdfText(file);
    // The wanted texts cover the subsection titles, the settings row and two of the group names; a
    // failure prints the whole extracted text.
    for (const char* want : {"Genotyping Settings", "Genotyping Results", "Genotyping Groups", "Melting Curves",
                             "Melting Peaks", "Auto-Group", "Off", "60-95", "Negative", "Unknown"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_NE(text.find(ReportSample(a, 7)->GetName()), std::string::npos);
    // The groups table's rows of group "1" come first: sample 2 is the first of them.
    const std::size_t groups = text.find("Genotyping Groups");
    // Searching from npos finds nothing, so without this check the order test below would be
    // meaningless.
    ASSERT_NE(groups, std::string::npos);
    // The search starts at the groups heading because the names can also occur earlier, in the
    // results. Index 1 is in group "1" and index 0 in group "2", so the first must be printed
    // before the second.
    EXPECT_LT(text.find(ReportSample(a, 1)->GetName(), groups), text.find(ReportSample(a, 0)->GetName(), groups));
    report = nullptr;
    UnregisterQualMutationReport(Service.get());
    // Keeps a copy outside the temporary folder, relative to the working directory. Existing
    // folders are no error, and an older copy is replaced.
    std::filesystem::create_directories("screenshots/meltgeno");
    std::filesystem::copy_file(file, "screenshots/meltgeno/report.pdf", std::filesystem::copy_options::overwrite_existing);
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
}

} // namespace MeltGenoReportTests
