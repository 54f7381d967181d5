// The fit-points analysis's charts on plates the real fit library calculated (the baseline adjustment taken off,
// the log curves, the post-noise curves with and without fit points, the sample drawn from the noise band), and
// its report with the application's report service: the registrations and their removal, the sub-sections in
// their order, the header fields, and a 96-well plate printed to a PDF.

#include "analysis/quantification/fitpoints/views/FitPointsReport.h"
#include "analysis/quantification/fitpoints/views/impFitPointsCharts.h"
#include "analysis/quantification/fitpoints/testsupport/FitPointsViewsKit.h"

#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/Graphics.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/impZDGUIBroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace FitPointsViewsTests {

using namespace FitPointsViews;
using namespace FitPointsViewsKit;
using namespace BaseViews;

// ---- Charts

class FitPointsChartsTest : public ::testing::Test {
protected:
    // A fatal assertion here skips the test body but not TearDown, which therefore has to cope
    // with a form that was never made. The form is the owner handed to the selection list and the
    // sample source, so the raw pointers kept in the fixture must not be used once the form is
    // gone.
    void SetUp() override {
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
        Form.reset(Rtl::New<UiKit::TForm>(nullptr));
        Form->SetBounds(0, 0, 600, 420);
        Selections = Rtl::New<BaseViews::TSelectionList>(Form.get());
        Selections->SetName("Selections1");
        Samples = Rtl::New<TEMListObjectSource>(Form.get());
        Samples->SetActive(true);
    }
    // The form goes first and the pump then handles whatever its destruction queued, while the
    // framework, a member of the fixture, is still alive.
    void TearDown() override {
        Form.reset();
        Pump();
    }
    // Attaches a designer of the wanted class to a new chart and leaves Chart and C set for the
    // rest of the test. The sample list, detection format and analysis are all in place before the
    // designer is activated, and the chart object is read only after the pump, when the first
    // display has run. SeriesTitled needs C, so it must not be called before this.
    template <class D>
    D* Designer(TFitPointsAnalysis* a) {
        D* designer = AttachDesigner<D>(Form.get(), Chart);
        Samples->SetEMList(Rtl::Supports<BaseStore::IEMList>(a->GetSampleList()).get());
        designer->SetSampleObjectList(Samples);
        designer->SetDetectionFormat(a->GetExpData()->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get());
        designer->SetAnalysis(static_cast<IFitPointsAnalysis*>(a));
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
        C = Chart->GetChartObject();
        return designer;
    }
    // Returns the first series with exactly this title, or null. Tests look a series up again
    // after a full redraw instead of relying on a pointer from before it.
    ChartKit::TChartSeries* SeriesTitled(const std::string& title) {
        for (int i = 0; i < C->SeriesCount(); ++i)
            if (C->Series(i)->Title == title) return C->Series(i);
        return nullptr;
    }
    TFitPointsFramework Framework;
    Rtl::TOwned<UiKit::TForm> Form;
    BaseViews::TSelectionList* Selections = nullptr;
    TEMListObjectSource* Samples = nullptr;
    TQuantTestChart* Chart = nullptr;
    ChartKit::TCustomChart* C = nullptr;
};

TEST_F(FitPointsChartsTest, TheAmplificationCurvesLoseEachSamplesBaselineAndShadeTheBackground) {
    TFitPointsAnalysis* a = Framework.NewPlate(8, 4);
    ASSERT_NE(a, nullptr);
    auto* d = Designer<TFitPointsAmpCurveDesigner>(a);
    ASSERT_EQ(C->SeriesCount(), 8);
    for (std::int32_t s : {0, 5}) {
        const double adjust = a->GetFitPointsSample(s)->GetBaselineAdjustment();
        // Rebuilds the plate's reading at cycle 1: 802, a sigmoid 3000 high placed by the sample's
        // Cp, and a ripple. For sample 0 the ripple is 4 * sin(3.7), about -2.12, so the reading
        // without its sigmoid part is about 799.88. The chart must show this value less the
        // sample's own baseline adjustment.
        const double raw = 800 + 2.0 + 3000 * std::pow(1.9, 1 - TQuantFramework::PlateCp(s)) /
                                           (1 + std::pow(1.9, 1 - TQuantFramework::PlateCp(s))) +
                           4 * std::sin(3.7 + s);
        ASSERT_GT(C->Series(s)->Count(), 0);
        EXPECT_NEAR(C->Series(s)->YValue(0), raw - adjust, 1e-6) << s;
        EXPECT_DOUBLE_EQ(C->Series(s)->XValue(0), 1.0) << "stored cycle 0 is drawn as cycle 1";
    }
    // The linear chart leaves half a cycle free on both sides of cycles 1 to 45.
    EXPECT_EQ(C->BottomAxis().Minimum, 0.5);
    EXPECT_EQ(C->BottomAxis().Maximum, 45.5);
    ChartKit::TColorBandTool* band = d->BackgroundBand(C);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->StartLine()->Value(), a->GetBackgroundStart());
    EXPECT_EQ(band->EndLine()->Value(), a->GetBackgroundStop());
    // Offsets count from 0 and the chart from 1, so 2 and 7 are drawn at 3 and 8. The band pointer
    // was taken before the change and there is no pump, so the same tool must be moved, and within
    // the call itself.
    a->SetBackgroundOffset(2, 7);
    EXPECT_EQ(band->StartLine()->Value(), 3) << "the range's change redraws";
    EXPECT_EQ(band->EndLine()->Value(), 8);
}

TEST_F(FitPointsChartsTest, TheLogCurvesCarryTheNoiseBandAndAxesFromTheFluorescenceRange) {
    TFitPointsAnalysis* a = Framework.NewPlate(8, 4);
    ASSERT_NE(a, nullptr);
    auto* d = Designer<TFitPointsLogAmpCurveDesigner>(a);
    ChartKit::TChartSeries* band = SeriesTitled(NoisebandLineTitle);
    ASSERT_NE(band, nullptr);
    // Two points are enough, because the level line is horizontal and runs from one end of the
    // bottom axis to the other.
    ASSERT_EQ(band->Count(), 2);
    EXPECT_DOUBLE_EQ(band->YValue(0), std::log10(a->GetNoiseBand()));
    EXPECT_EQ(band->Color, UiKit::clRed);
    EXPECT_EQ(C->Title.Text, "Log Amplification Curves");
    EXPECT_EQ(C->LeftAxis().Title.Text.rfind("Log Fluorescence", 0), 0u) << C->LeftAxis().Title.Text;
    EXPECT_EQ(d->BackgroundBand(C), nullptr) << "only the linear chart shades the background";
    // Unlike the linear chart, the log chart runs exactly from the first to the last cycle,
    // without the half-cycle margin.
    EXPECT_EQ(C->BottomAxis().Minimum, a->GetFirstCycle());
    EXPECT_EQ(C->BottomAxis().Maximum, a->GetLastCycle());
    // The axis starts at the lower of two values. With a noise band of 15 and a least fluorescence
    // of 5, the floor of log10(15) is 1 and log10(5) is 0.699, so it would start at 0.699. The top
    // is rounded up: a greatest fluorescence of 2500 has the log 3.398 and gives 4.
    EXPECT_DOUBLE_EQ(C->LeftAxis().Minimum,
                     std::min(std::floor(std::log10(a->GetNoiseBand())), std::log10(a->GetMinFluor())));
    EXPECT_DOUBLE_EQ(C->LeftAxis().Maximum, std::ceil(std::log10(a->GetMaxFluor())));
    // The label takes the axis value as an exponent: 2 stands for 100 and -1 for 0.1.
    EXPECT_EQ(TBaseFitPointsLogAmpCurveDesigner::PowerOfTenLabel(2), "1.0E2");
    EXPECT_EQ(TBaseFitPointsLogAmpCurveDesigner::PowerOfTenLabel(-1), "1.0E-1");
    // Sample 0's curve is its log: the first value is log10 of the adjusted reading.
    EXPECT_NEAR(std::pow(10.0, C->Series(0)->YValue(0)), 802 + 3000 * std::pow(1.9, 1 - TQuantFramework::PlateCp(0)) /
                                                                      (1 + std::pow(1.9, 1 - TQuantFramework::PlateCp(0))) +
                                                                  4 * std::sin(3.7) -
                                                                  a->GetFitPointsSample(0)->GetBaselineAdjustment(),
                1e-6);
}

TEST_F(FitPointsChartsTest, FitPointsAndIntersectionsShowOnlyWhileShowFitPointsIsOn) {
    TFitPointsAnalysis* a = Framework.NewPlate(8, 4);
    ASSERT_NE(a, nullptr);
    auto* d = Designer<TFitPointsPostNoiseCurveDesigner>(a);
    ASSERT_FALSE(a->GetShowFitPoints());
    // Both series exist while the setting is off and are merely empty, which is why the test
    // checks for a series first and for its count after that.
    ChartKit::TChartSeries* points = SeriesTitled(FitPointsSeriesTitle);
    ChartKit::TChartSeries* crossings = SeriesTitled(IntersectionSeriesTitle);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(crossings, nullptr);
    EXPECT_EQ(points->Count(), 0);
    EXPECT_EQ(crossings->Count(), 0);
    ASSERT_NE(SeriesTitled(ThresholdLineTitle), nullptr);
    EXPECT_DOUBLE_EQ(SeriesTitled(ThresholdLineTitle)->YValue(0), a->GetLogThreshold());

    // The setter redraws before it returns. The series are fetched again because the redraw may
    // have replaced them.
    a->SetShowFitPoints(true);
    points = SeriesTitled(FitPointsSeriesTitle);
    crossings = SeriesTitled(IntersectionSeriesTitle);
    int expectedPoints = 0, positives = 0;
    for (std::int32_t s = 0; s < 8; ++s) {
        // The matrix has one row for each fit point, so the lengths add up to the points on the
        // chart. Crossings are counted by positive calls, since a sample without one has no Cp to
        // mark.
        expectedPoints += a->GetFitPointsSample(s)->GetFitPoints().Length();
        positives += a->GetFitPointsSample(s)->GetCall() == AnalysisModel::pdcPositive;
    }
    ASSERT_GT(expectedPoints, 0);
    EXPECT_EQ(points->Count(), expectedPoints);
    EXPECT_EQ(crossings->Count(), positives);
    // Each fit point lies on its curve: its drawn cycle is one of the curve's.
    const BaseRuntime::TtcFloatMatrix first = a->GetFitPointsSample(0)->GetFitPoints();
    // A row holds the stored cycle and then the fluorescence. A point stored at cycle 20 with
    // fluorescence 100 is drawn at 21 and at height 2.
    EXPECT_DOUBLE_EQ(points->XValue(0), first[0][0] + 1);
    EXPECT_DOUBLE_EQ(points->YValue(0), std::log10(first[0][1]));
    EXPECT_DOUBLE_EQ(crossings->YValue(0), a->GetLogThreshold());
    // A sample taken out of the designer's selection takes its points with it.
    Selections->UpdateDimensions(8, 1);
    Selections->SelectAll(BaseViews::sdX);
    Selections->SetXItemSelected(0, false);
    // This refills the existing series, so the points pointer stays usable and must have lost
    // exactly the rows of sample 0.
    d->DisplayFitPoints();
    EXPECT_EQ(points->Count(), expectedPoints - first.Length());
    a->SetShowFitPoints(false);
    EXPECT_EQ(SeriesTitled(FitPointsSeriesTitle)->Count(), 0);
    EXPECT_EQ(SeriesTitled(IntersectionSeriesTitle)->Count(), 0);
}

TEST_F(FitPointsChartsTest, ACurveWithoutAFullSetOfFitPointsStartsAtTheNoiseBand) {
    // With false as the third argument the plate comes back uncalculated, which the state check
    // below confirms, so the designer has to find the start of each curve from the noise band.
    TFitPointsAnalysis* a = Framework.NewPlate(4, 3, false);
    ASSERT_NE(a, nullptr);
    Designer<TFitPointsPostNoiseCurveDesigner>(a);
    ASSERT_NE(a->GetCalculationState(), csCalculated);
    const double band = a->GetLogNoiseband();
    for (std::int32_t s = 0; s < 4; ++s) {
        ChartKit::TChartSeries* series = C->Series(s);
        // At least two points are needed, because the second is read below. With a log band of 1.0
        // and values 0.8, 0.95 and 1.1, the drawn curve would start at 0.95.
        ASSERT_GT(series->Count(), 1) << s;
        // The point before the first one at or above the band, then the rest.
        EXPECT_LT(series->YValue(0), band) << s;
        EXPECT_GE(series->YValue(1), band) << s;
    }
}

// ---- Report

class FitPointsReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reports = ReportsTestSupport::LoadReportService(Framework.Harness);
        ASSERT_TRUE(Reports);
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
    }
    // Unregisters here too, so a test that stops at a fatal assertion leaves no sub-sections
    // behind. After a test that has already unregistered this is a second call, which must do no
    // harm. The service reference is dropped before the framework it was loaded through is
    // destroyed.
    void TearDown() override {
        Pump();
        UnregisterFitPointsReport(Reports.get());
        Reports = nullptr;
        TReportBuilderIntf::ClearReportDirectory();
    }
    // Pairs of sub-section title and template file, in the order of registration.
    std::vector<std::pair<std::string, std::string>> Registered() {
        return ReportsTestSupport::RegisteredSubSections(Reports.get());
    }
    TFitPointsFramework Framework;
    Intf<IEMReportService> Reports;
};

TEST_F(FitPointsReportTest, TheSectionGetsItsEightSubSectionsAndTheHeaderFieldsUntilUnregistered) {
    RegisterFitPointsReport(Reports.get());
    for (const char* name : {FitPointsCurveDesignerName, FitPointsNoiseDesignerName, FitPointsPostNoiseDesignerName})
        EXPECT_TRUE(Reports->GetChartDesignIntf(name)) << name;
    // The first eight belong to the fit-points section and the last three are the general ones of
    // an analysis. Comparing whole vectors checks the order as well as the names, so a sub-section
    // that is moved fails the test.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Settings", "FitPointsAnalysisResultsHeader.rtm"},
        {"Sample Settings", "QuantSampleSettings.rtm"},
        {"Results", "QuantAnalysisResults.rtm"},
        {"Statistics", "QuantStats.rtm"},
        {"Amplification Curves", "FitPointsAmpCurveChart.rtm"},
        {"Noiseband Amplification Curves", "FitPointsNoisebandChart.rtm"},
        {"Analysis Amplification Curves", "FitPointsThresholdChart.rtm"},
        {"Standard Curve", "QuantStdCurveChart.rtm"},
        {"Analysis Header", "AnalysisHeader.rtm"},
        {"Subset", "AnalysisSubset.rtm"},
        {"Analysis Notes", "AnalysisNotes.rtm"},
    };
    EXPECT_EQ(Registered(), expected);
    // A registration only names its template, so the files are looked for separately.
    for (const auto& [name, file] : expected)
        EXPECT_TRUE(std::filesystem::exists(ReportsTestSupport::TemplateFolder() + file)) << file;
    const std::vector<std::string> fields = Reports->GetClassFields(FitPointsSectionName);
    for (const std::string& field : S_FIT_POINTS_HEADER_FIELD_NAMES)
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field;

    // The header row of an analysis: log10 of the noise band and the threshold, and where the curve comes from.
    TFitPointsAnalysis* a = Framework.NewPlate(12, 6);
    ASSERT_NE(a, nullptr);
    Intf<IEMReportObjectIntf> intf = Reports->GetObjectIntf(RootOf(a).get());
    ASSERT_TRUE(intf);
    // The cast tells the fit-points object from a more general one that the service could have
    // returned for the analysis.
    EXPECT_NE(dynamic_cast<TFitPointsIntf*>(intf.get()), nullptr);
    Rtl::TOwned<TFitPointsHeaderSource> header(Rtl::New<TFitPointsHeaderSource>(nullptr));
    // The class name and the root are set before the source is activated, and values are read only
    // after that.
    header->SetMetaClassName(FitPointsSectionName);
    header->SetEMRoot(RootOf(a).get());
    header->SetActive(true);
    // The header prints logs, not raw levels: a noise band of 100 would appear as 2.
    EXPECT_DOUBLE_EQ(header->GetValueByName(0, "PrintNoiseband").AsDouble(), std::log10(a->GetNoiseBand()));
    EXPECT_DOUBLE_EQ(header->GetValueByName(0, "PrintThreshold").AsDouble(), std::log10(a->GetThreshold()));
    EXPECT_EQ(header->GetValueByName(0, "CurveType").AsString(), "In-run");
    EXPECT_EQ(header->GetValueByName(0, "NumFitPoints").AsInteger(), a->GetNumFitPoints());
    EXPECT_FALSE(header->GetValueByName(0, "Units").IsNull() && header->GetValueByName(0, "ChannelRatioDesc").IsNull())
        << "the quantification header's own fields stay";
    // An efficiency curve names its efficiency.
    Intf<QuantModel::IStdCurve> efficiency = Rtl::As<QuantModel::IStdCurve>(Framework.Make("StdCurve"));
    efficiency->SetCurveType(QuantModel::ctEfficiency);
    efficiency->SetEfficiency(1.9);
    EXPECT_EQ(TFitPointsHeaderSource::CurveTypeText(efficiency.get()),
              "Set Efficiency (" + BaseModel::uZDutils::ztFormatFloat(1.9, BaseModel::zdfEfficiency) + ")");
    // The source is let go before the registrations it works with are removed.
    header.reset();

    UnregisterFitPointsReport(Reports.get());
    EXPECT_FALSE(Reports->GetChartDesignIntf(FitPointsPostNoiseDesignerName));
    EXPECT_FALSE(Reports->GetObjectIntf(RootOf(a).get()));
    EXPECT_TRUE(Registered().empty());
}

TEST_F(FitPointsReportTest, ANinetySixWellPlatePrintsToAPdfWithItsSectionsAndConcentrations) {
    TnTest::TempFolder folder;
    RegisterFitPointsReport(Reports.get());
    Intf<IReportExportSvc> exporter = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    TFitPointsAnalysis* a = Framework.NewPlate(96, 12);
    ASSERT_NE(a, nullptr);
    // Without a valid curve there would be no concentrations for the last loop to find.
    ASSERT_TRUE(a->GetStandardCurve()->GetIsValid());
    // The experiment is the object the framework kept last, while it made the plate.
    auto* e = dynamic_cast<TKitExperiment*>(Framework.Keep.back()->GetObject());
    ASSERT_NE(e, nullptr);
    // The sample rows come from the report subset, so it has to be set before the report is made.
    Rtl::As<AnalysisModel::IReportSubsetAware>(RootOf(a))->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    Intf<IEMReport> report;
    Reports->GetReport(RootOf(a).get(), report);
    ASSERT_TRUE(report);
    // Selects every sub-section, so that none is left out of the print.
    for (const Intf<IEMSection>& section : report->GetSections())
        for (const Intf<IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
    Rtl::As<IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("fitpoints.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    std::string text = ReportsTestSupport::PdfText(file);
    // The PDF may hold "fi" and "ffi" as single ligature characters, which would hide a title such
    // as "Quantification Results". Each takes three bytes, hence the replaced length, and the loop
    // ends because the letters put in contain no ligature.
    for (const auto& [ligature, letters] : {std::pair<const char*, const char*>{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x83", "ffi"}})
        for (std::size_t at; (at = text.find(ligature)) != std::string::npos;) text.replace(at, 3, letters);
    std::size_t at = 0;
    for (const char* title : {"Fit Points Quantification Settings", "In-run", "Log Noise Band", "Log Threshold",
                              "Quantification Results", "Amplification Curves", "Noiseband Amplification Curves",
                              "Analysis Amplification Curves", "Standard Curve"}) {
        // Each search starts where the previous title was found, so a title that is printed too
        // early is not found and the order is tested too.
        const std::size_t found = text.find(title, at);
        ASSERT_NE(found, std::string::npos) << title << "\n" << text.substr(at, 3000);
        at = found;
    }
    // Rows from the start, the middle and the end of the plate, so that a table cut off at a page
    // break is noticed.
    for (std::int32_t row : {0, 13, 47, 95}) {
        const std::string conc = QuantViews::ConcDisplayText(a->GetQuantSample(row)->GetCalculatedConcentration());
        ASSERT_FALSE(conc.empty()) << row;
        // The display text may be padded with leading blanks, which the extracted text need not
        // keep.
        EXPECT_NE(text.find(conc.substr(conc.find_first_not_of(' '))), std::string::npos) << row << " " << conc;
    }
    report = nullptr;
    std::filesystem::create_directories("screenshots/fitpoints");
    // Keeps a copy outside the temporary folder for viewing; overwriting lets the test run again
    // in the same directory.
    std::filesystem::copy_file(file, "screenshots/fitpoints/report.pdf", std::filesystem::copy_options::overwrite_existing);
}

} // namespace FitPointsViewsTests
