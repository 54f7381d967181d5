// The endpoint genotyping analysis's texts and report on the report service: the sample table's display
// columns, the settings row, the report's sample rows, the registrations, the report charts' refusals and set-up.

#include "analysis/endpointgeno/views/EndptGenoReport.h"
#include "analysis/endpointgeno/views/impEndptGenoCharts.h"
#include "analysis/endpointgeno/views/impEndptGenoComps.h"
#include "analysis/endpointgeno/views/tests/EndptGenoViewsKit.h"

#include "app/impZDReportService.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "platform/ui/reportkit/Report.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

namespace EndptGenoReportTests {

using namespace AnalysisKit;
using namespace BaseViews;
using namespace EndpointGenoModel;
using namespace EndpointGenoViews;
using Rtl::Intf;

// Runs the function and returns the number and message of the ENelkoException it throws, or 0 and
// an empty text when it returns normally. Exceptions of other types pass through and fail the
// test.
std::pair<std::int32_t, std::string> ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        return {e.ErrorNo(), e.Message()};
    }
    return {0, ""};
}

// Runs each test against a loaded report service in which the endpoint genotyping report is
// registered. Registration and removal come in pairs, so a test that unregisters the report has to
// register it again before it ends.
class EndptGenoReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template folder is written to the configuration before the service is loaded, and
        // the report directory is cleared, so that this folder is the one in use.
        Framework.Harness.ConfigFolder("KORAL_Report_Service")
            ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
        TReportBuilderIntf::ClearReportDirectory();
        Reports = Rtl::Supports<IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Reports);
        Framework.Start();
        // Comes last, since it needs both the loaded service and the started framework.
        RegisterEndptGenoReport(Reports.get());
    }
    void TearDown() override {
        // The report is unregistered while the service reference is still held; clearing the
        // directory afterwards keeps this test's folder from reaching the next one.
        UnregisterEndptGenoReport(Reports.get());
        Reports = nullptr;
        TReportBuilderIntf::ClearReportDirectory();
    }
    // X = 10 s, Y = 2.5 + s.
    TEndptGenoAnalysis* NewAnalysis(std::int32_t samples = 3) {
        // With the default three samples X is 0, 10 and 20 and Y is 2.5, 3.5 and 4.5; the numbers
        // expected in the tests come from these.
        return Framework.NewAnalysis(samples, [](std::int32_t p, std::int32_t ch) {
            return ch == 0 ? 10.0 * p : ch == 1 ? 2.5 + p : 1.0;
        });
    }
    EndptGenoViewsKit::TEndptGenoFramework Framework;
    Intf<IEMReportService> Reports;
};

// Reads the pane's table cell by cell, first without an analysis and then with one. Sample 0
// supplies the zero cases, sample 1 the manual call and sample 2 the rounding of the score.
TEST_F(EndptGenoReportTest, TheSampleTableShowsFormattedTextsAndCallNames) {
    TEndptGenoAnalysis* a = NewAnalysis();
    a->GetEndptGenoSample(1)->SetManualCall(epgcHet);
    a->GetEndptGenoSample(2)->SetScore(0.456);
    Intf<TEndptGenoObjectSource> source(Rtl::New<TEndptGenoObjectSource>());
    // The source is given its class name and its list before it is activated.
    source->SetMetaClassName("EndPtGenoSample");
    source->SetEMList(Rtl::As<BaseStore::IEMList>(a->GetSampleList()).get());
    source->SetActive(true);
    // Compares the whole vector, so the order of the names is checked too; the source finds a
    // display column by its position.
    ASSERT_EQ(source->AdditionalProperties(),
              (std::vector<std::string>{"PeakWtFluorDisplay", "PeakMutFluorDisplay", "ScoreDisplay",
                                        "ResolutionDisplay", "ManualGroupDisplay", "CallDisplay"}));
    ASSERT_EQ(source->GetRowCount(), 3);
    EXPECT_EQ(source->GetValueByName(0, "PeakWtFluorDisplay").AsString(), "") << "zero fluorescence is empty";
    // Sample 1 has X = 10 * 1, shown with three decimals.
    EXPECT_EQ(source->GetValueByName(1, "PeakWtFluorDisplay").AsString(), "10.000");
    // Sample 2 has Y = 2.5 + 2 = 4.5.
    EXPECT_EQ(source->GetValueByName(2, "PeakMutFluorDisplay").AsString(), "4.500");
    EXPECT_EQ(source->GetValueByName(0, "ScoreDisplay").AsString(), "0.00");
    // The score 0.456 is rounded to two decimals, whereas the untouched score of sample 0 above is
    // printed as "0.00".
    EXPECT_EQ(source->GetValueByName(2, "ScoreDisplay").AsString(), "0.46");
    // The column is published but has no text of its own, so the value is null and not an empty
    // string.
    EXPECT_TRUE(source->GetValueByName(0, "ResolutionDisplay").IsNull());
    EXPECT_EQ(source->GetValueByName(1, "ManualGroupDisplay").AsString(), a->GetEndptGenoSample(1)->GetStatus());
    // Without an analysis the enumeration names, with one the analysis's names.
    EXPECT_EQ(source->GetValueByName(1, "CallDisplay").AsString(), "epgcHet");
    // Nothing is reloaded after the assignment: the call's text is built at each read, so the next
    // read already uses the analysis's name.
    source->Analysis = Intf<IEndptGenoAnalysis>(static_cast<IEndptGenoAnalysis*>(a));
    EXPECT_EQ(source->GetValueByName(1, "CallDisplay").AsString(), a->GetCallNames(epgcHet));
    // Makes sure the two checks above expect different texts; otherwise they could not tell the
    // two sources of the name apart.
    EXPECT_NE(a->GetCallNames(epgcHet), "epgcHet");
    // The status column's hint is its text; others are left alone.
    std::string hint = "kept";
    Intf<Rtl::IInterface> row = source->GetWorkObject(1);
    // The hint holds a text beforehand, so a column that is not handled can be seen to leave it as
    // it was.
    source->GetHintByPropertyName(row.get(), "CallDisplay", hint);
    EXPECT_EQ(hint, "kept");
    source->GetHintByPropertyName(row.get(), "ManualGroupDisplay", hint);
    EXPECT_EQ(hint, a->GetEndptGenoSample(1)->GetStatus());
}

// Fetches the report for one analysis and reads its sources as the templates would. The settings
// row is checked first, then the sample rows, and last a settings source that has no analysis.
TEST_F(EndptGenoReportTest, TheReportHasTheSettingsRowTheSampleRowsAndTheCharts) {
    ReportsTestSupport::TToolAlias alias;
    TEndptGenoAnalysis* a = NewAnalysis();
    a->GetEndptGenoSample(2)->SetManualCall(epgcVar);
    Intf<IEMReport> report;
    Reports->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    // Checked before the first section is taken by index below.
    ASSERT_EQ(report->GetSections().size(), 1u);
    std::map<std::string, Intf<IEMSubSection>> subs;
    for (const Intf<IEMSubSection>& s : report->GetSections()[0]->GetSubSections()) subs[s->GetName()] = s;
    // Asserting that every name is present matters for what follows: looking up a missing name in
    // the map with [] would insert an empty reference, which would then be used.
    for (const char* name : {"Settings", "Results", "Endpoint Fluorescence Scatter Plot", "Fluorescence History 1",
                             "Fluorescence History 2", "Analysis Header", "Subset", "Analysis Notes"})
        ASSERT_TRUE(subs.count(name)) << name;
    ViewKit::TQblObjectSource* settings = subs["Settings"]->GetObjectSource()->GetSourceObject();
    EXPECT_TRUE(settings->IsReady());
    EXPECT_EQ(settings->GetRowCount(), 1);
    EXPECT_EQ(settings->GetValueByName(0, "CCName").AsString(), "Off");
    EXPECT_EQ(settings->GetValueByName(0, "EPGenoExtExperiment").AsString(), "None");
    // Compared with the reagent table entry for this analysis, so the test does not depend on
    // which reagent it was given.
    EXPECT_EQ(settings->GetValueByName(0, "Chemistry").AsString(), kEndptGenoReagentStr[a->GetReagent()]);
    EXPECT_EQ(settings->GetValueByName(0, "ProgramDesc").AsString(), a->GetProgramInfo()->GetProgramDesc());
    const std::string ratio = settings->GetValueByName(0, "MutChannelRatioDesc").AsString();
    // rfind with start position 0 matches at the beginning alone, so this tests the prefix.
    EXPECT_EQ(ratio.rfind("Allele X: ", 0), 0u) << ratio;
    EXPECT_NE(ratio.find(" (" + a->GetWtChanneLRatioDesc() + ") / Allele Y: "), std::string::npos) << ratio;
    // The mode is changed after the report was made, and the same row must follow, since its
    // values are read from the analysis each time. A mode without a text gives null.
    a->SetStandardMode(epNotSet);
    EXPECT_TRUE(settings->GetValueByName(0, "StandardMode").IsNull()) << "not set";
    a->SetStandardMode(epUseInternal);
    EXPECT_EQ(settings->GetValueByName(0, "StandardMode").AsString(), "Use In-run");
    a->SetStandardMode(epNoStds);
    EXPECT_EQ(settings->GetValueByName(0, "StandardMode").AsString(), "No Standard");

    ViewKit::TQblObjectSource* samples = subs["Results"]->GetObjectSource()->GetSourceObject();
    EXPECT_TRUE(samples->IsReady());
    ASSERT_EQ(samples->GetRowCount(), 3);
    // The report prints fluorescence with two decimals where the pane's table uses three: 10 is
    // "10.00" here and "10.000" there.
    EXPECT_EQ(samples->GetValueByName(1, "PeakWtFluor").AsString(), "10.00");
    EXPECT_EQ(samples->GetValueByName(2, "PeakMutFluor").AsString(), "4.50");
    // Sample 2 was given the Var call above, and the report must show the analysis's name for it
    // and not the enumeration's.
    EXPECT_EQ(samples->GetValueByName(2, "Call").AsString(), a->GetCallNames(epgcVar));
    Intf<AnalysisModel::IResultList> results = Rtl::Supports<AnalysisModel::IResultList>(a->GetReportSampleList());
    ASSERT_TRUE(results);
    // Row 0 is asked, but the answer is the status of the whole list.
    EXPECT_EQ(samples->GetValueByName(0, "Status").AsString(), results->GetStatus());
    ASSERT_TRUE(subs["Endpoint Fluorescence Scatter Plot"]->GetObjectSource());
    // A chart's source has a single row, however many samples the analysis holds.
    EXPECT_EQ(subs["Fluorescence History 2"]->GetObjectSource()->GetSourceObject()->GetRowCount(), 1);

    // The sources want an analysis.
    TEndptGenoSettingsTableSource bare;
    // Never given an analysis, the source stays unready, and reading a cell gives null and does
    // not fail.
    EXPECT_FALSE(bare.IsReady());
    EXPECT_TRUE(bare.GetValueByName(0, "CCName").IsNull());
}

// Checks what registering adds to the service: chart designers, class fields and the section with
// its templates. The report is then unregistered to see that the designers and the section go
// away.
TEST_F(EndptGenoReportTest, RegistrationsComeAndGo) {
    // The section list is read through the concrete service class, as the test needs it directly
    // and not by way of a report.
    auto* raw = dynamic_cast<BaseAppViews::TEMReportService*>(Reports.get());
    ASSERT_NE(raw, nullptr);
    std::vector<std::string> names;
    Reports->GetChartDesignIntfList(names);
    for (const char* name : {ScatterDesignerName, AmpCurvesDesignerName, MutAmpCurvesDesignerName})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The names are added after those the schema's classes already give.
    auto tail = [&](const std::string& cls, std::size_t n) {
        std::vector<std::string> fields = Reports->GetClassFields(cls);
        // Takes the last n fields; the min keeps the start inside the vector when there are fewer,
        // so the comparison fails cleanly.
        return std::vector<std::string>(fields.end() - static_cast<std::ptrdiff_t>(std::min(n, fields.size())), fields.end());
    };
    // These are the names the settings source publishes, in the same order; a name changed in one
    // place has to be changed in the other.
    EXPECT_EQ(tail("EndPtGenotyping", 6), (std::vector<std::string>{"MutChannelRatioDesc", "CCName", "ProgramDesc",
                                                                    "StandardMode", "EPGenoExtExperiment", "Chemistry"}));
    // Here presence is enough, so the order and any further fields are left open. The names are
    // compared letter by letter, including the spelling "Allel X".
    const std::vector<std::string> sampleFields = Reports->GetClassFields("EndPtGenoSample");
    for (const char* f : {"Call", "Position", "Resolution", "Score", "Type", "Name", "Included", "Number", "Allel X",
                          "Allele Y", "StatusCodes", "Status"})
        EXPECT_NE(std::find(sampleFields.begin(), sampleFields.end(), f), sampleFields.end()) << f;
    EXPECT_EQ(tail("EndptGenoStats", 8),
              (std::vector<std::string>{"SampleIDs", "MasterSample", "WTMean", "WTDeviation", "VarMean", "VarDeviation",
                                        "ModelExtension", "Samplecount"}));
    const auto section = std::find_if(raw->Sections().begin(), raw->Sections().end(),
                                      [](const auto& s) { return s.Name == "EndPtGenotyping"; });
    // Stops the test before the iterator is used if the section was not found.
    ASSERT_NE(section, raw->Sections().end());
    ASSERT_EQ(section->SubSections.size(), 8u);
    // The sub-sections are addressed by position, so inserting or moving one in the registration
    // changes what these checks look at.
    EXPECT_EQ(section->SubSections[0].first, "Settings");
    EXPECT_EQ(section->SubSections[0].second->FileName, "EndptGenoSettings.rtm");
    EXPECT_EQ(section->SubSections[4].second->FileName, "EndptGenoMutAmpCurveChart.rtm");
    EXPECT_TRUE(section->SubSections[2].second->UserSelectable);
    UnregisterEndptGenoReport(Reports.get());
    // Emptied first, so that a designer name left from the earlier call cannot be taken for one
    // that is still registered.
    names.clear();
    Reports->GetChartDesignIntfList(names);
    EXPECT_EQ(std::find(names.begin(), names.end(), ScatterDesignerName), names.end());
    EXPECT_EQ(std::find_if(raw->Sections().begin(), raw->Sections().end(),
                           [](const auto& s) { return s.Name == "EndPtGenotyping"; }),
              raw->Sections().end());
    // Puts the report back, because TearDown unregisters it once more.
    RegisterEndptGenoReport(Reports.get());
}

// Each report chart is given three wrong arguments and then a real analysis. The error numbers of
// a chart are consecutive: First for an object whose class can be named, First + 1 for one
// without, and First + 2 for null.
TEST_F(EndptGenoReportTest, ReportChartsRefuseWhatIsNoEndpointAnalysis) {
    TEndptGenoAnalysis* a = NewAnalysis();
    // Has a class whose name appears in the message, but is no endpoint analysis.
    Intf<IEMRoot> experiment = Framework.Experiments.front();
    Intf<IEMRoot> classless(Rtl::New<TChartAxisScale>()->AsEMRoot());
    struct TCase {
        const char* Name;
        const char* Intf;
        std::int32_t First;
    };
    // The scatter chart uses 7207 to 7209. The two amplification curve charts share 7210 to 7212
    // and the interface name in the message for null.
    for (const TCase& c : {TCase{ScatterDesignerName, "TReportScatterPlotDesignerIntf", 7207},
                           TCase{AmpCurvesDesignerName, "TReportAmplifacationCurveDesignerIntf", 7210},
                           TCase{MutAmpCurvesDesignerName, "TReportAmplifacationCurveDesignerIntf", 7210}}) {
        Intf<IEMReportChartDesignerIntf> designer = Reports->GetChartDesignIntf(c.Name);
        ASSERT_TRUE(designer) << c.Name;
        // DoSetupChart is called on the implementation class, which lets the test pass each
        // object, and also null, straight to it.
        auto* base = dynamic_cast<TEndptGenoReportDesignerBase*>(designer.get());
        ASSERT_NE(base, nullptr);
        auto e = ErrorOf([&] { base->DoSetupChart(experiment.get()); });
        EXPECT_EQ(e.first, c.First);
        EXPECT_EQ(e.second, experiment->GetObjectClass()->GetName() + " cannot be used with an AnalysisChart.");
        e = ErrorOf([&] { base->DoSetupChart(classless.get()); });
        EXPECT_EQ(e.first, c.First + 1);
        // This message carries the designer's actual class name, while the one for null below
        // carries the fixed name from the table.
        EXPECT_EQ(e.second, "Passed an object to " + std::string(base->ClassName()) +
                                ".DoSetupChart that does not support IEndptGenoAnalysis.");
        e = ErrorOf([&] { base->DoSetupChart(nullptr); });
        EXPECT_EQ(e.first, c.First + 2);
        EXPECT_EQ(e.second, "Must pass an analysis to " + std::string(c.Intf) + ".DoSetupChart.");
        // The counterpart to the refusals: a real analysis goes through the public SetupChart
        // without an error.
        EXPECT_EQ(ErrorOf([&] { designer->SetupChart(static_cast<IInterface*>(a->AsEMRoot())); }).first, 0);
    }
}

// Looks behind the report interfaces at the designers and charts they set up. The scatter chart is
// also drawn, while the two history charts are examined through their settings.
TEST_F(EndptGenoReportTest, ReportChartsAreSetUpFromTheAnalysis) {
    TEndptGenoAnalysis* a = NewAnalysis();
    Intf<IEMReportChartDesignerIntf> scatter = Reports->GetChartDesignIntf(ScatterDesignerName);
    scatter->SetupChart(static_cast<IInterface*>(a->AsEMRoot()));
    auto* scatterBase = dynamic_cast<TReportScatterPlotDesignerIntf*>(scatter.get());
    auto* points = dynamic_cast<TEndptGenoScatterDesigner*>(scatterBase->Designer());
    ASSERT_NE(points, nullptr);
    // The cast gives the analysis's address as this interface, so the comparison is between
    // pointers of the same kind.
    EXPECT_EQ(points->GetAnalysis().get(), static_cast<IEndptGenoAnalysis*>(a));
    ASSERT_NE(points->GetSampleObjectList(), nullptr);
    EXPECT_EQ(points->GetSampleCount(), 3);
    ReportKit::TPicture picture;
    // The picture gets its size before the chart is drawn into it.
    picture.SetSize(400, 300);
    scatter->DrawChart(picture);
    // One series for each of the three samples, as in the chart on screen.
    EXPECT_EQ(scatterBase->Chart()->SeriesCount(), 3);
    // No stored scale here: the axes take the data's common range.
    EXPECT_EQ(scatterBase->Chart()->BottomAxis().Minimum, 0.0);
    // X runs from 0 to 20 and Y from 2.5 to 4.5, so the common range is 0 to 20 and the left axis
    // reaches 20 although Y does not.
    EXPECT_EQ(scatterBase->Chart()->LeftAxis().Maximum, 20.0);

    for (const char* name : {AmpCurvesDesignerName, MutAmpCurvesDesignerName}) {
        Intf<IEMReportChartDesignerIntf> history = Reports->GetChartDesignIntf(name);
        history->SetupChart(static_cast<IInterface*>(a->AsEMRoot()));
        auto* base = dynamic_cast<TBaseReportAmplifacationCurveDesignerIntf*>(history.get());
        auto* hist = dynamic_cast<TEndptGenoFluorHistDesigner*>(base->Designer());
        ASSERT_NE(hist, nullptr);
        EXPECT_EQ(hist->GetDisplayName(), "Fluorescence History");
        EXPECT_TRUE(hist->GetAcquisitionProvider());
        Intf<IChartSettings> settings = base->Chart()->DesignerLinks().Items(0)->GetSettings();
        // Turning one side into a std::string makes this compare the text and not the addresses of
        // two character arrays.
        Intf<BaseModel::IChannelRatio> own = name == std::string(AmpCurvesDesignerName) ? a->GetWtChannelRatio()
                                                                                        : a->GetMutChannelRatio();
        // The two history charts differ in their channel: the first follows the Wt ratio, the
        // other the Mut ratio.
        EXPECT_EQ(settings->GetChannelRatio()->GetNumeratorIndex(), own->GetNumeratorIndex()) << name;
        // The programs with acquisitions are offered; the analysed one is chosen, as it cycles, on the cycle axis.
        Intf<IFluorHistSettings> programs = Rtl::Supports<IFluorHistSettings>(settings);
        ASSERT_TRUE(programs);
        // The expected programs are worked out from the experiment's own protocol, so the test
        // holds for whatever programs that protocol has.
        const TRunProgramList list = RunProgramListOf(
            Rtl::Supports<BaseModel::IBaseRunProgramList>(a->GetExpData()->GetRun()->GetProtocol()->GetPrograms()).get());
        std::int32_t offered = 0;
        // Programs without acquisitions have no readings to draw and are not counted.
        for (const TRunProgramInfo& p : list.Programs) offered += p.HasAcquisitions ? 1 : 0;
        ASSERT_EQ(programs->GetPrograms()->Count(), offered);
        // Guards the access to the first entry that follows.
        ASSERT_GE(offered, 1);
        TProgramItem& first = programs->GetPrograms()->Items(0);
        EXPECT_EQ(first.ProgramIndex, 0);
        // A program counts as cycling when it has more than one cycle.
        EXPECT_EQ(first.Cycling, list.Programs[0].Cycles > 1);
        EXPECT_EQ(first.Selected(), first.Cycling);
        // Reads as "if the first program cycles, the axis is in cycles"; for a program that does
        // not cycle it holds without checking the axis.
        EXPECT_TRUE(!first.Cycling || programs->GetAxisType() == fhxCycles);
    }
}

using ReportsTestSupport::PdfText;

// Runs the whole way from analysis to PDF and searches the text taken back out of the file, so
// templates, sources and export are covered together.
TEST_F(EndptGenoReportTest, TheReportPrintsToPdfWithItsSettingsResultsAndCharts) {
    TnTest::TempFolder folder;
    // Eight samples bring X up to 10 * 7 = 70, which is why "70.00" is among the wanted texts.
    TEndptGenoAnalysis* a = NewAnalysis(8);
    a->GetEndptGenoSample(3)->SetManualCall(epgcVar);
    Intf<IReportExportSvc> exporter = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    Intf<IEMReport> report;
    Reports->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    // As the user picks them in the report dialog.
    for (const Intf<IEMSubSection>& sub : report->GetSections()[0]->GetSubSections()) sub->SetSelected(true);
    // The report is generated after the sub-sections are selected and before it is exported, so
    // the file holds all of them.
    Rtl::As<IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("endpoint.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    const std::string text = PdfText(file);
    // "Off" and "None" are the settings row's texts for no colour compensation and no external
    // experiment; a failure prints the whole extracted text.
    for (const char* want : {"Endpoint Genotyping Settings", "Color Compensation", "Off", "None",
                             "Endpoint Genotyping Results", "Endpoint Fluorescence Scatter Plot", "70.00"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Sample 3 was given the Var call above, and its name from the analysis has to be printed.
    EXPECT_NE(text.find(a->GetCallNames(epgcVar)), std::string::npos);
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "endpointgeno";
    std::filesystem::create_directories(shots);
    // Keeps a copy for viewing outside the temporary folder. Overwriting is asked for because
    // copy_file otherwise reports an error when an earlier run left a file there.
    std::filesystem::copy_file(file, shots / "report.pdf", std::filesystem::copy_options::overwrite_existing);
}

} // namespace EndptGenoReportTests
