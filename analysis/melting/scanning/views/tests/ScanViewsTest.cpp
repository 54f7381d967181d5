// The gene-scanning designers and report section on analyses that the real scanning libraries calculated: each
// designer's curve of every sample and none for a "Negative" one, the difference plot empty before the first
// calculation, the chart and axis titles, the standard's curves; the groups table's order, the settings row, the
// sources by exact class name, the registrations and their removal, the templates, and the section as a PDF.

#include "analysis/melting/scanning/views/ScanningReport.h"
#include "analysis/melting/scanning/views/impScanningCharts.h"

#include "analysis/melting/grouping/views/impGroupingComps.h"
#include "analysis/melting/scanning/testsupport/ScanningKit.h"
#include "app/ZDRbChart.h"
#include "model/uZDutils.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/reportkit/Report.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace ScanViewsTests {

using namespace ScanKit;
using namespace ScanViews;
using namespace BaseViews;

// The chart under test. Its only difference from the base chart is that the step creating the
// select and zoom buttons does nothing, so a test meets the series, titles and axes without them.
class TScanTestChart : public TBaseDesignedChart {
    TN_CLASS(TScanTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};
inline const Rtl::TClassRegistrar RegisterScanTestChart(TScanTestChart::StaticClass());

// Handling one pending message can queue another, so a single pass might leave work behind. Five
// passes give such follow-up work its turn and still end if messages keep coming.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

class ScanViewsTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body but still run TearDown. Form is then
    // null, which is why TearDown tests it before freeing.
    void SetUp() override {
        ASSERT_TRUE(Kit.Start());
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("ScanChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        // The name must equal the one that Attach writes into the designer link, because the link
        // refers to the list by name.
        Selections->SetName("Selections1");
    }
    // The order matters. The form goes first, since the designers, charts and row sources made
    // with it as owner still refer to the kit's samples and analysis. Messages left by that are
    // then handled, and the service reference is dropped before the kit that loaded the service
    // stops.
    void TearDown() override {
        if (Form) Form->Free();
        Pump();
        Service = nullptr;
        Kit.Stop();
    }
    // A chart of its own with the designer on the experiment's samples.
    template <class D>
    D* Attach(TScanningAnalysis* a, const std::string& name) {
        // Each call makes a new designer and a new chart and points Chart at the latest, so checks
        // after a call see that designer alone. Earlier charts stay on the form until TearDown,
        // and each designer in a test therefore gets a name of its own.
        auto* designer = Rtl::New<D>(Form);
        designer->SetName(name);
        Chart = Rtl::New<TScanTestChart>(Form);
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        // The chart is set up as if it were being read from a form: the link is added while
        // Loading is on, and Loaded() is called by hand once the link is complete.
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        // The link holds component names, not pointers. A name that differs from the one given to
        // the designer above would leave the chart without its designer.
        link->Designer_ = name;
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        // Index 0 is the only link this chart has.
        Chart->SetLinkIndex(0);
        auto* rows = Rtl::New<TEMListObjectSource>(Form);
        rows->SetActive(true);
        // The rows come from the plate made last, so the analysis passed in must belong to that
        // plate. With an older analysis the listed samples and the calculated curves would not
        // match.
        rows->SetEMList(Rtl::Supports<IEMList>(ObjectOf<TKitExperiment>(Kit.Plates.back())->GetSamples()).get());
        designer->SetSampleObjectList(rows);
        designer->SetAnalysis(a);
        // Callers read the series as soon as this returns, so pending updates have to be handled
        // here.
        Pump();
        return designer;
    }
    // Returns void because gtest's fatal assertions need a void function. Call it after the
    // service's configuration values are set; TearDown releases the reference.
    void LoadReports() {
        Service = Rtl::Supports<IEMReportService>(Kit.Harness.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Service);
    }
    TScanFramework Kit;
    Intf<IEMReportService> Service;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    // The chart of the latest Attach call, owned by the form and not freed separately.
    TScanTestChart* Chart = nullptr;
};

// Runs one table of cases over the same six-sample plate. The expected point counts come from the
// samples' own curves, so the test holds no fixed curve lengths.
TEST_F(ScanViewsTest, EachDesignerDrawsItsCurveOfEverySampleButTheNegativeOnes) {
    // Well 2 does not melt and is a negative control.
    TScanningAnalysis* a = Kit.Plate(6, {2}, {}, {2});
    ASSERT_NE(a, nullptr);
    // Confirms the plate before any drawing is judged: if sample 2 were not negative, an empty
    // series would prove nothing about the designer.
    ASSERT_TRUE(TScanFramework::Sample(a, 2)->GetIsNegative());
    ASSERT_FALSE(TScanFramework::Sample(a, 1)->GetIsNegative());
    using Curve = std::vector<double> (TScanningSample::*)();
    // Make is a closure because each case attaches another designer type, and Y is a member
    // pointer naming the sample curve that the designer should draw. An empty Axis means the axis
    // title is not compared exactly.
    struct TCase {
        const char* Name;
        std::function<TScanCurveDesigner*()> Make;
        Curve Y;
        const char* Title;
        std::string Axis;
    };
    const std::vector<TCase> cases = {
        {"Difference", [&] { return Attach<TZDDifferenceCurveDesigner>(a, "D1"); }, &TScanningSample::GetDifferenceCurve,
         DifferenceTitle, DifferenceAxisTitle},
        {"Normalized", [&] { return Attach<TZDNormalizedCurveDesigner>(a, "D2"); }, &TScanningSample::GetNormalizedCurve,
         NormalizedTitle, RelativeSignalAxisTitle},
        {"Shifted", [&] { return Attach<TZDTmShiftedCurveDesigner>(a, "D3"); }, &TScanningSample::GetShiftedCurve,
         ShiftedTitle, RelativeSignalAxisTitle},
        {"Peaks", [&] { return Attach<TScanningMeltPeakDesigner>(a, "D4"); }, &TScanningSample::GetDerivCurve,
         "Melting Peaks", ""},
        {"Smooth", [&] { return Attach<TSmoothCurveDesigner>(a, "D5"); }, &TScanningSample::GetSmoothCurve,
         "Melting Curves", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make();
        // The negative sample keeps a series with no points. Series indexes thus stay equal to
        // sample indexes: sample 3 is series 3, not series 2.
        ASSERT_EQ(Chart->SeriesCount(), 6) << "every sample listed";
        for (std::int32_t s = 0; s < 6; ++s) {
            const std::size_t points = (TScanFramework::Sample(a, s)->*c.Y)().size();
            if (s == 2) {
                EXPECT_EQ(Chart->Series(s)->Count(), 0) << "negative";
            } else {
                // Without this check an empty curve and an empty series would agree at 0, and the
                // case would pass with nothing drawn.
                ASSERT_GT(points, 0u) << s;
                EXPECT_EQ(Chart->Series(s)->Count(), static_cast<int>(points)) << s;
            }
        }
        EXPECT_EQ(Chart->Title.Text, c.Title);
        if (!c.Axis.empty()) {
            EXPECT_EQ(Chart->LeftAxis().Title.Text, c.Axis);
        }
        // Only the start of this axis title is fixed here. rfind with position 0 can match at the
        // beginning alone, so a result of 0 means "starts with".
        if (std::string(c.Name) == "Peaks") {
            EXPECT_EQ(Chart->LeftAxis().Title.Text.rfind("-(d/dT) ", 0), 0u);
        }
    }
    // The raw curves, none for the negative.
    Attach<TNonNegMeltingCurveDesigner>(a, "D6");
    EXPECT_EQ(Chart->Series(2)->Count(), 0);
    // The equality also holds when both sides are 0, so the next line requires at least one point.
    EXPECT_EQ(Chart->Series(1)->Count(), static_cast<int>(TScanFramework::Sample(a, 1)->GetMeltingCurve().size()));
    EXPECT_GT(Chart->Series(1)->Count(), 0);
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "scanning";
    // Saving an image does not create missing folders, so the folder must exist before the grab
    // below.
    std::filesystem::create_directories(folder);
    Attach<TZDDifferenceCurveDesigner>(a, "D7");
    Form->Show();
    EXPECT_TRUE(Chart->Widget()->grab().toImage().save(QString::fromStdString((folder / "difference-chart.png").string())));
}

// Takes an uncalculated analysis through its first calculation, then adds the standard's curves to
// a normalized plot.
TEST_F(ScanViewsTest, TheDifferencePlotWaitsForTheCalculationAndTheStandardIsDrawnWhenShown) {
    TScanningAnalysis* a = Kit.Plate(6, {}, {0, 1}, {}, smUseInternal, false);
    ASSERT_NE(a, nullptr);
    // The last argument of Plate left the calculation out. The empty plot below means something
    // only if that is so.
    ASSERT_FALSE(a->GetCalculated());
    // The curves are made on demand, the plot draws none before the first calculation.
    ASSERT_FALSE(TScanFramework::Sample(a, 3)->GetDifferenceCurve().empty());
    Attach<TZDDifferenceCurveDesigner>(a, "D1");
    // The samples already have their series at this stage; only the points are missing.
    ASSERT_EQ(Chart->SeriesCount(), 6);
    for (std::int32_t s = 0; s < 6; ++s) EXPECT_EQ(Chart->Series(s)->Count(), 0) << s;
    a->Calculate(false);
    ASSERT_TRUE(a->GetCalculated());
    // A fresh designer is attached after the calculation, so this checks a plot made from
    // calculated data, not whether the first one refreshes itself.
    Attach<TZDDifferenceCurveDesigner>(a, "D3");
    EXPECT_EQ(Chart->Series(3)->Count(), static_cast<int>(TScanFramework::Sample(a, 3)->GetDifferenceCurve().size()));
    EXPECT_GT(Chart->Series(3)->Count(), 0);
    // The standard's normalised curves beside the samples'.
    auto* normalized = Attach<TZDNormalizedCurveDesigner>(a, "D2");
    const std::int32_t standards = Rtl::As<AnalysisModel::IStandard>(Intf<Rtl::IInterface>(a->GetStandard()))->GetSampleCount();
    // With no standards the count expected below would be 6 + 0, which a plot that ignores
    // SetShowStandards would also reach.
    ASSERT_GT(standards, 0);
    normalized->SetShowStandards(true);
    Pump();
    // Standards follow the samples. With two of them there would be eight series, the samples at 0
    // to 5 and the standards at 6 and 7.
    ASSERT_EQ(Chart->SeriesCount(), 6 + standards);
    auto stdSample = Rtl::Supports<IScanningSampleData>(a->GetStandard()->GetStdSample(0));
    ASSERT_TRUE(stdSample);
    // Series 6 is the first after the six samples and therefore belongs to standard sample 0.
    EXPECT_EQ(Chart->Series(6)->Count(), static_cast<int>(stdSample->GetNormalizedCurve().size()));
    EXPECT_EQ(Chart->Series(6)->Title.rfind("Standard for group: ", 0), 0u);
}

TEST_F(ScanViewsTest, TheGroupsTableOrdersByGroupAndTheSettingsRowNamesTheStandards) {
    // Wells 2 and 5 do not melt (group "Negative"); one well is called "Unknown" by hand.
    TScanningAnalysis* a = Kit.Plate(8, {2, 5});
    ASSERT_NE(a, nullptr);
    Intf<IEMList> groups = a->GetGroups();
    Intf<IGroupingGroup> unknown;
    // Groups are found by name because their index in the list is not fixed here. If none is
    // called "Unknown", the pointer stays null and the assertion below ends the test.
    for (std::int32_t i = 0; i < groups->GetCount(); ++i)
        if (Rtl::As<BaseStore::IEMNamedObject>(groups->GetItems(i))->GetName() == "Unknown")
            unknown = Rtl::As<IGroupingGroup>(groups->GetItems(i));
    ASSERT_TRUE(unknown);
    TScanFramework::Sample(a, 0)->SetManualGroup(unknown.get());
    // A source with neither an analysis nor activation must report that it is not ready.
    TScanningTableSource bare;
    EXPECT_FALSE(bare.IsReady());
    TScanningTableSource table;
    table.SetAnalysis(a);
    table.SetActive(true);
    ASSERT_TRUE(table.IsReady());
    EXPECT_EQ(table.PropertyNames(), GroupingViews::GroupsTableFieldNames());
    ASSERT_EQ(table.GetRowCount(), 8);
    // Collapses neighbouring rows of one group into a single entry: rows 1, 1, 2, Negative,
    // Negative, Unknown give 1, 2, Negative, Unknown. A group split into two blocks would appear
    // twice and break the sort check below.
    std::vector<std::string> runs;
    for (int row = 0; row < 8; ++row) {
        const std::string group = table.GetValueByName(row, "GroupName").AsString();
        if (runs.empty() || runs.back() != group) runs.push_back(group);
    }
    // At least "1", "Negative" and "Unknown" are expected. The size check also keeps end() - 2
    // below inside the vector.
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs.front(), "1");
    EXPECT_EQ(std::vector<std::string>(runs.end() - 2, runs.end()), (std::vector<std::string>{"Negative", "Unknown"}));
    // This is plain string order, in which digits come before capital letters, so the numbered
    // groups precede "Negative" and "Unknown".
    EXPECT_TRUE(std::is_sorted(runs.begin(), runs.end()));
    const int last = 7;
    // Sample 0 was moved by hand into "Unknown", the last group, so it takes the last of rows 0 to
    // 7. The asterisk after its name marks the manual assignment.
    EXPECT_EQ(table.GetValueByName(last, "SampleName").AsString(), TScanFramework::Sample(a, 0)->GetName() + "*");
    // The two negatives in report-list order.
    const std::vector<std::int32_t>& rows = table.RowSamples();
    const auto two = std::find(rows.begin(), rows.end(), 2), five = std::find(rows.begin(), rows.end(), 5);
    EXPECT_LT(two, five);
    // A distance of 1 shows that no other sample stands between the two negatives.
    EXPECT_EQ(five - two, 1);

    TScanningSettingsTableSource settings;
    EXPECT_FALSE(settings.IsReady());
    settings.SetAnalysis(a);
    settings.SetActive(true);
    ASSERT_TRUE(settings.IsReady());
    EXPECT_EQ(settings.PropertyNames(), ScanningSettingsFieldNames());
    EXPECT_EQ(settings.GetValueByName(0, "CCName").AsString(), "Off");
    EXPECT_EQ(settings.GetValueByName(0, "StdName").AsString(), "Auto-Group");
    EXPECT_TRUE(settings.GetValueByName(0, "Score").IsNull());
    using BaseModel::uZDutils::ztFormatFloat;
    // The expected text is built with the same formatter and the analysis's own level, so a
    // changed default does not break the test while a wrong field or format does.
    EXPECT_EQ(settings.GetValueByName(0, "Threshold").AsString(), ztFormatFloat(a->GetTmShiftLevel(), BaseModel::zdfTmShift));
    EXPECT_EQ(settings.GetValueByName(0, "PreMeltTempRange").AsString(),
              ztFormatFloat(a->GetPremeltMinTemp(), BaseModel::zdfMeltTemp) + "-" +
                  ztFormatFloat(a->GetPremeltMaxTemp(), BaseModel::zdfMeltTemp));
    EXPECT_EQ(settings.GetValueByName(0, "Sensitivity").AsString(), ztFormatFloat(a->GetSensitivity(), BaseModel::zdfDefault));
    // SetAnalysis is not called again: the row reads the mode from the analysis at each request,
    // so a change shows at once.
    a->SetStandardMode(smCanonicalGroup);
    EXPECT_EQ(settings.GetValueByName(0, "StdName").AsString(), "Comm/Var");
    a->SetStandardMode(smNotSet);
    EXPECT_EQ(settings.GetValueByName(0, "StdName").AsString(), "Not Set");
}

// Follows the report section through its whole life: sources, registration, a generated and
// exported report, and removal. The steps build on each other, so their order is part of the test.
TEST_F(ScanViewsTest, TheSectionGivesItsSourcesByExactClassNameIsRegisteredAndPrintsToAPdf) {
    TnTest::TempFolder folder;
    // The template folder is configured and the builder's static directory cleared before the
    // service loads, so that a folder from an earlier test in this process is not used. The
    // directory is cleared again at the end for the tests that follow.
    Kit.Harness.ConfigFolder("KORAL_Report_Service")->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    TReportBuilderIntf::ClearReportDirectory();
    LoadReports();
    Intf<IReportExportSvc> exporter = Rtl::Supports<IReportExportSvc>(Kit.Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    // Both services are loaded first and only then told so, since this call announces that the
    // others are present.
    for (const char* name : {"KORAL_Report_Service", "KORAL_RptExport"})
        Kit.Harness.Manager->GetServiceByName(name)->AllServicesLoaded();
    TScanningAnalysis* a = Kit.Plate(8, {2});
    ASSERT_NE(a, nullptr);
    Intf<TScanningAnalysisIntf> intf(Rtl::New<TScanningAnalysisIntf>());
    struct TCase {
        const char* ClassName;
        bool Ours;
    };
    // The last two names differ from valid ones in letter case alone and must get no source of
    // this section.
    for (const TCase& c : {TCase{"ScanningGroups", true}, TCase{"Scanning", true}, TCase{"ScanningSample", true},
                           TCase{"scanning", false}, TCase{"SCANNINGGROUPS", false}}) {
        SCOPED_TRACE(c.ClassName);
        Intf<IEMSubSection> sub = ReportsTestSupport::NewSubSection("Sub", c.ClassName, "x.rtm", true);
        intf->InitializeSubSection(nullptr, sub.get(), a);
        // A subsection that was not claimed may have no source at all. The null then passes
        // through the casts below as null, and ours becomes false.
        ViewKit::TQblObjectSource* source = sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        const bool ours = dynamic_cast<TScanningTableSource*>(source) || dynamic_cast<TScanningSettingsTableSource*>(source) ||
                          dynamic_cast<GroupingViews::TGroupSampleObjectSource*>(source);
        EXPECT_EQ(ours, c.Ours);
    }
    RegisterScanningReport(Service.get());
    // Compares only the end of a class's field list, so fields listed ahead of the section's own
    // do not matter. The min keeps the start in range: asking for 10 of 4 fields returns those 4,
    // and the comparison fails normally.
    auto tail = [&](const std::string& cls, std::size_t n) {
        std::vector<std::string> fields = Service->GetClassFields(cls);
        return std::vector<std::string>(fields.end() - static_cast<std::ptrdiff_t>(std::min(n, fields.size())), fields.end());
    };
    EXPECT_EQ(tail("ScanningGroups", 10), GroupingViews::GroupsTableFieldNames());
    EXPECT_EQ(tail("Scanning", 9), ScanningSettingsFieldNames());
    EXPECT_EQ(tail("ScanningSample", 1), std::vector<std::string>{"DisplayGroupName"});
    // The casts check that each chart name leads to its own designer type; a mere non-null result
    // would not notice two names being swapped.
    EXPECT_TRUE(dynamic_cast<TReportNormizedMeltDesignerIntf*>(Service->GetChartDesignIntf(ScanningNormalizedChartName).get()));
    EXPECT_TRUE(dynamic_cast<TReportShiftedMeltDesignerIntf*>(Service->GetChartDesignIntf(ScanningShiftedChartName).get()));
    EXPECT_TRUE(dynamic_cast<TReportMeltDiffDesignerIntf*>(Service->GetChartDesignIntf(ScanningDifferenceChartName).get()));
    EXPECT_TRUE(Service->GetChartDesignIntf(ScanningMeltCurveChartName));

    Intf<IEMReport> report;
    Service->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    std::vector<std::string> subs;
    for (const Intf<IEMSection>& section : report->GetSections())
        for (const Intf<IEMSubSection>& sub : section->GetSubSections()) {
            subs.push_back(sub->GetName());
            // Selects every subsection so that the PDF text checked below can contain all of them.
            sub->SetSelected(true);
        }
    for (const char* name : {"Settings", "Results", "Groups", "Melting Curves", "Normalized Melting Curves",
                             "Normalized and Shifted Curves", "Normalized and Temp-Shifted Difference Plot"})
        EXPECT_NE(std::find(subs.begin(), subs.end(), name), subs.end()) << name;
    // The report has to be generated before the exporter is given it.
    Rtl::As<IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("scanning.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    const std::string text = ReportsTestSupport::PdfText(file);
    // The words come from different parts: "Auto-Group" and "Off" from the settings row,
    // "Negative" from well 2, and the others from headings and chart titles.
    for (const char* want : {"Gene Scanning Settings", "Gene Scanning Results", "Gene Scanning Groups", "Auto-Group",
                             "Off", "Normalized Melting Curves", "Normalized and Temp-Shifted Difference Plot", "Negative"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Releases the report while the section that supplied its parts is still registered.
    report = nullptr;
    std::filesystem::create_directories("screenshots/scanning");
    // Without overwrite_existing, copy_file would throw when an earlier run has left its report
    // there.
    std::filesystem::copy_file(file, "screenshots/scanning/report.pdf", std::filesystem::copy_options::overwrite_existing);

    UnregisterScanningReport(Service.get());
    // Each chart name found earlier must now give null, which shows that removal covers all four.
    for (const char* name : {ScanningMeltCurveChartName, ScanningNormalizedChartName, ScanningShiftedChartName,
                             ScanningDifferenceChartName})
        EXPECT_FALSE(Service->GetChartDesignIntf(name)) << name;
    EXPECT_FALSE(Service->GetObjectIntf(a->AsEMRoot()));
    TReportBuilderIntf::ClearReportDirectory();
}

// Loads each template on its own, without the report service, and compares its bound fields and
// chart designer with what the section provides.
TEST_F(ScanViewsTest, TheTemplatesLoadWithTheSectionsFieldsAndCharts) {
    // Known lists the fields a template may use, and an empty list means it may have no bound
    // text. A null Designer means that no chart designer is expected.
    struct TCase {
        const char* File;
        std::vector<std::string> Known;
        const char* Designer;
    };
    const TCase cases[] = {
        {"ScanningSettings.rtm", ScanningSettingsFieldNames(), nullptr},
        {"ScanningGroups.rtm", GroupingViews::GroupsTableFieldNames(), nullptr},
        {"ScanningResults.rtm", {"PosAsStr", "Name", "DisplayGroupName", "Score", "Resolution", "ManualGroupDisplay"}, nullptr},
        {"ScanningMeltCurveChart.rtm", {}, ScanningMeltCurveChartName},
        {"ScanningNotShiftedChart.rtm", {}, ScanningNormalizedChartName},
        {"ScanningShiftedChart.rtm", {}, ScanningShiftedChartName},
        {"ScanningMeltDiffChart.rtm", {}, ScanningDifferenceChartName},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        Rtl::TOwned<ReportKit::TRbReport> report(Rtl::New<ReportKit::TRbReport>(nullptr));
        report->TemplateFileName = ReportsTestSupport::TemplateFolder() + c.File;
        ASSERT_NO_THROW(report->LoadTemplate());
        std::vector<std::string> fields;
        std::string designer;
        for (ReportKit::TRbBand* band : report->Bands())
            for (ReportKit::TRbComponent* component : band->ObjectList()) {
                if (auto* text = dynamic_cast<ReportKit::TRbDBText*>(component)) fields.push_back(text->DataField);
                if (auto* chart = dynamic_cast<BaseAppViews::TCustomZdRbChart*>(component)) designer = chart->DesignerName();
            }
        // The check goes one way: each field in the template must be known, but a known field need
        // not appear in the template.
        for (const std::string& field : fields)
            EXPECT_NE(std::find(c.Known.begin(), c.Known.end(), field), c.Known.end()) << field;
        // The loop above passes when no fields were found, so this line catches a table template
        // that loads empty. It also rejects bound text in a chart template.
        EXPECT_EQ(fields.empty(), c.Known.empty());
        EXPECT_EQ(designer, c.Designer ? c.Designer : "");
    }
}

} // namespace ScanViewsTests
