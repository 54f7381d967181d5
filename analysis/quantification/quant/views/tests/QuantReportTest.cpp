// The quantification tables and report on second-derivative analyses of the analysis tests' experiment: the Cp
// and concentration texts, the concentration order and the status hint on real sample rows, the standard curve's
// rows, the amplification curves (baseline, notices, link set-up), the report service's registrations, the
// report's sub-sections and sources, the sample-settings rows and the one-line-per-sample table.

#include "analysis/quantification/quant/views/AmplificationCurveReport.h"
#include "analysis/quantification/quant/views/BaseQuantReport.h"
#include "analysis/quantification/quant/views/QDSampleTblBroker.h"
#include "analysis/quantification/quant/views/impCyclingCharts.h"
#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "analysis/quantification/quant/views/uStdCurveComps.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "app/impZDReportService.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

#include <map>

namespace QuantReportTests {

using namespace QuantViewsKit;
using namespace BaseViews;
using namespace QuantViews;

// A report of the second-derivative analysis: its class names the header section.
class TTestQuantReportIntf : public TQuantAnalysisIntf {
    TN_CLASS(TTestQuantReportIntf, TQuantAnalysisIntf)
public:
    // The same name serves as the section and class name in the sub-section test, which is why the
    // header source there is expected to carry it as its MetaClassName.
    std::string GetAnalysisClassName() override { return AbsQuantModel::TTN3AbsQuantService::AnalysisName; }
};

// Counts the data loads (one provider look-up each) and the link set-ups.
class TCountingCyclingDesigner : public TCyclingAmpCurveDesigner {
    TN_CLASS(TCountingCyclingDesigner, TCyclingAmpCurveDesigner)
public:
    using TCyclingAmpCurveDesigner::TCyclingAmpCurveDesigner;
    // The tests set both counters to zero before a notice and then check only whether they rose,
    // so several look-ups for one reload do not matter.
    int Loads = 0, Setups = 0;
    Intf<IAcquisitionProvider> GetAcquisitionProvider() override {
        // Counted before forwarding, so a look-up that finds no provider counts too.
        ++Loads;
        return TCyclingAmpCurveDesigner::GetAcquisitionProvider();
    }
    void SetupDesign(IDesignerLink* link) override {
        ++Setups;
        TCyclingAmpCurveDesigner::SetupDesign(link);
    }
};

// Static objects, so both classes are registered before the first test runs.
const Rtl::TClassRegistrar RegisterTestClasses[] = {
    Rtl::TClassRegistrar(TTestQuantReportIntf::StaticClass()),
    Rtl::TClassRegistrar(TCountingCyclingDesigner::StaticClass()),
};

Intf<IEMRoot> RootOf(IBaseQuantAnalysis* a) { return Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(a)); }

// A negative value is shown as its absolute value in brackets, and the padding is decided on that
// absolute value and goes before the bracket: -9.5 becomes "  [9.50]" as a Cp, and -1.5e10 becomes
// "  [1.50E10]" as a concentration. Zero is blank in both. A Cp of 1000.5 is blank too, while the
// same number is an ordinary concentration, "1.00E3".
TEST(QuantTexts, CpAndConcentrationTextsLineUpWithLeadingBlanksAtTheirBounds) {
    struct TCase {
        double Value;
        const char *Cp, *Conc;
    };
    for (const TCase& c : {TCase{9.5, "  9.50", "9.50E0"}, TCase{10, "10.00", "1.00E1"}, TCase{-9.5, "  [9.50]", "[9.50E0]"},
                           TCase{0, "", ""}, TCase{1000.5, "", "1.00E3"}, TCase{9.99e9, "", "9.99E9"},
                           TCase{1e10, "", "  1.00E10"}, TCase{-1.5e10, "", "  [1.50E10]"}}) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(CpDisplayText(c.Value), c.Cp);
        EXPECT_EQ(ConcDisplayText(c.Value), c.Conc);
    }
    EXPECT_EQ(CpDisplayText(9.5).size(), 6u);
}

// Starts a framework with the report service loaded and the quantification report registered, and
// takes both down again after each test. Tests that need a window put it in Form, which TearDown
// frees.
class QuantReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template folder has to be in the service's configuration before the service is
        // loaded. The report directory is cleared here and again in TearDown, so no folder carries
        // over from one test to another.
        Framework.Harness.ConfigFolder("KORAL_Report_Service")
            ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
        TReportBuilderIntf::ClearReportDirectory();
        Reports = Rtl::Supports<IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
        // A failed assertion in SetUp makes gtest skip the test body, so the tests can use Reports
        // without checking it.
        ASSERT_TRUE(Reports);
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
        RegisterQuantReport(Reports.get());
    }
    void TearDown() override {
        // The form goes first, with the designer and chart attached to it, and the queue is pumped
        // while the service is still registered. Reports is released here, ahead of the Framework
        // member.
        if (Form) Form->Free();
        Pump();
        UnregisterQuantReport(Reports.get());
        Reports = nullptr;
        TReportBuilderIntf::ClearReportDirectory();
    }
    // A list source over the analysis's samples, as the pane's table has it.
    Intf<TQuantObjectSource> Rows(IBaseQuantAnalysis* a, bool controls = false) {
        // The controls flag goes into the constructor and comes back in each row as
        // "ControlsEnabled". The source is activated last, when its class name and list are in
        // place.
        Intf<TQuantObjectSource> source(Rtl::New<TQuantObjectSource>(nullptr, controls));
        source->SetMetaClassName(QuantSampleClassName);
        source->SetEMList(Rtl::As<IEMList>(a->GetSampleList()).get());
        source->SetActive(true);
        return source;
    }
    // Builds a form with a selection list and a chart, and attaches the counting designer;
    // AttachDesigner also fills in Chart. Call it at most once per test: a second call would
    // overwrite Form, and TearDown would free only the newer one.
    TCountingCyclingDesigner* Attach() {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("CyclingForm");
        Form->SetBounds(0, 0, 560, 400);
        auto* selections = Rtl::New<TSelectionList>(Form);
        selections->SetName("Selections1");
        return AttachDesigner<TCountingCyclingDesigner>(Form, Chart);
    }

    // Declared first and therefore destroyed last, after the service reference and the pointers
    // that depend on it.
    TQuantFramework Framework;
    Intf<IEMReportService> Reports;
    // Null until a test or Attach creates a form; TearDown frees it only when set.
    UiKit::TForm* Form = nullptr;
    TQuantTestChart* Chart = nullptr;
};

// Gives real samples known results and checks every added column, the order of the concentration
// column and the hint of the status column.
TEST_F(QuantReportTest, SampleRowsShowAlignedTextsSortByAbsoluteConcentrationAndHintTheStatus) {
    IBaseQuantAnalysis* a = Framework.NewAnalysis(4);
    struct TRow {
        double Cp, Conc;
        TConcentrationState State;
        const char *CpText, *ConcText;
    };
    // Row 2 has a Cp of 0, so the loop below gives it no results and both its texts stay blank.
    // Row 3 is relative: its concentration text is blank because of the state, since a plain -3000
    // would be shown in brackets.
    const TRow rows[] = {{9.5, 1.5e10, csNormal, "  9.50", "  1.50E10"},
                         {12, 250, csNormal, "12.00", "2.50E2"},
                         {0, 0, csNormal, "", ""},
                         {20, -3000, csRelative, "20.00", ""}};
    for (std::int32_t i = 0; i < 4; ++i)
        if (rows[i].Cp > 0) GiveResults(QuantSampleOf(a, i), rows[i].Cp, rows[i].Conc, rows[i].State);
    Intf<TQuantObjectSource> source = Rows(a, true);
    // Makes sure the value really is stored; otherwise the blank text of row 3 would prove
    // nothing.
    ASSERT_EQ(a->GetQuantSample(3)->GetCalculatedConcentration(), -3000) << "a relative concentration is kept";
    ASSERT_EQ(source->GetRowCount(), 4);
    const std::vector<std::string>& added = source->AdditionalProperties();
    ASSERT_EQ(added, (std::vector<std::string>{"CPdisplay", "SampleType", "ControlsEnabled", "ConcDisplay",
                                               "StatusDisplay", "StatusStr", "StatusCodes"}));
    for (std::int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(source->GetValueByName(i, "CPdisplay").AsString(), rows[i].CpText);
        EXPECT_EQ(source->GetValueByName(i, "ConcDisplay").AsString(), rows[i].ConcText);
        EXPECT_EQ(source->GetValueByName(i, "SampleType").AsString(), a->GetQuantSample(i)->GetSampleTypeDesc());
        EXPECT_TRUE(source->GetValueByName(i, "ControlsEnabled").AsBoolean());
        EXPECT_EQ(source->GetValueByName(i, "StatusDisplay").AsString(), a->GetQuantSample(i)->GetStatus());
        EXPECT_EQ(source->GetValueByName(i, "StatusCodes").AsString(), a->GetQuantSample(i)->GetStatusCodes());
        // This column holds the status of the whole sample list, so it is the same in each row,
        // unlike "StatusDisplay", which is the sample's own.
        EXPECT_EQ(source->GetValueByName(i, "StatusStr").AsString(), a->GetSampleList()->GetStatus());
    }
    EXPECT_FALSE(Rows(a, false)->GetValueByName(0, "ControlsEnabled").AsBoolean());

    // The concentration column orders by absolute value: -3000 after 250, 1.5e10 last; other columns as text.
    Intf<IEMComparable> byConc = source->GetComparableForList(nullptr, "ConcDisplay");
    // The cast tells the special comparer from the general one. The raw pointer is valid only
    // while byConc holds the object.
    auto* order = dynamic_cast<TQuantComparable*>(byConc.get());
    ASSERT_NE(order, nullptr);
    auto row = [&](int i) { return source->GetWorkObject(i); };
    ASSERT_TRUE(Rtl::Supports<IQuantAnalysisSample>(row(3)));
    // Row 1 against row 3 compares 250 with 3000, the absolute value of -3000, so row 1 comes
    // first; a signed comparison would turn them round. Row 0 with 1.5e10 comes after row 3, and
    // row 2 with 0 before row 1.
    EXPECT_LT(order->AscendingComparison(row(1).get(), row(3).get()), 0);
    EXPECT_GT(order->AscendingComparison(row(0).get(), row(3).get()), 0);
    EXPECT_LT(order->AscendingComparison(row(2).get(), row(1).get()), 0);
    EXPECT_EQ(order->AscendingComparison(row(2).get(), row(2).get()), 0);
    // The Cp column does not get the special comparer. The temporary is gone after this statement,
    // so the pointer is only compared with null.
    EXPECT_EQ(dynamic_cast<TQuantComparable*>(source->GetComparableForList(nullptr, "CPdisplay").get()), nullptr);

    // The status column's hint is its text; other columns and other rows give none.
    std::string hint = "kept";
    source->GetHintByPropertyName(row(0).get(), "StatusDisplay", hint);
    EXPECT_EQ(hint, a->GetQuantSample(0)->GetStatus());
    // The hint still holds the status text of the call before, so an empty result shows that the
    // call clears it and does not merely leave it alone.
    source->GetHintByPropertyName(row(0).get(), "ConcDisplay", hint);
    EXPECT_EQ(hint, "");
    Intf<IEMRoot> notASample = Framework.Make("EMList");
    hint = "kept";
    source->GetHintByPropertyName(notASample.get(), "StatusDisplay", hint);
    EXPECT_EQ(hint, "");
}

// The source is empty until a curve is set, then has one row per standard in the order given. The
// Cp comes out as text rounded to two decimals, 30.126 as "30.13" and 26.8 as "26.80", while the
// concentration stays a number.
TEST_F(QuantReportTest, TheStandardCurvesRowsAreItsStandards) {
    TQuantStdCurveObjectSource source;
    EXPECT_FALSE(source.IsReady());
    EXPECT_EQ(source.GetRowCount(), 0);
    TStdCurve* curve = Framework.CurveOf({{100, 30.126}, {1000, 26.8}});
    source.SetStdCurve(curve);
    EXPECT_TRUE(source.IsReady());
    ASSERT_EQ(source.GetRowCount(), 2);
    EXPECT_EQ(source.GetValueByName(0, "Position").AsString(), "A1");
    EXPECT_EQ(source.GetValueByName(0, "CrossingPoint").AsString(), "30.13");
    EXPECT_EQ(source.GetValueByName(1, "CrossingPoint").AsString(), "26.80");
    EXPECT_DOUBLE_EQ(source.GetValueByName(1, "Concentration").AsDouble(), 1000);
}

// Follows the designer from its empty state through drawing to the notices of its analysis, using
// the load and set-up counters to see what each notice causes.
TEST_F(QuantReportTest, AmplificationCurvesLoseTheirBaselineAndFollowTheAnalysis) {
    IBaseQuantAnalysis* a = Framework.NewAnalysis(3);
    TCountingCyclingDesigner* designer = Attach();
    // Before an analysis is set there is no program, provider or ratio, and the designer must
    // answer without one.
    EXPECT_EQ(designer->GetSelectedProgramNumber(), -1);
    EXPECT_FALSE(designer->GetAcquisitionProvider());
    EXPECT_FALSE(designer->GetChannelRatio(0));
    Intf<TEMListObjectSource> list(Rtl::New<TEMListObjectSource>());
    list->SetEMList(Rtl::As<IEMList>(a->GetSampleList()).get());
    list->SetActive(true);
    // List, detection format and analysis are all in place before the designer is activated and
    // the link chosen. The series are read only after Pump has handled what was queued.
    designer->SetSampleObjectList(list.get());
    designer->SetDetectionFormat(a->GetExpData()->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get());
    designer->SetAnalysis(a);
    designer->SetActive(true);
    Chart->SetLinkIndex(0);
    Pump();
    EXPECT_EQ(designer->GetSelectedProgramNumber(), 0);
    EXPECT_EQ(designer->GetSamplePosition(1), a->GetQuantSample(1)->GetPosition());
    // There are three samples, so index 7 is out of range and gives -1 instead of an error.
    EXPECT_EQ(designer->GetSamplePosition(7), -1);
    // Sample s reads 100 s + cycle: less the mean of cycles 2 to 6, every curve is the cycle less 3.
    ChartKit::TCustomChart& chart = *Chart->GetChartObject();
    ASSERT_EQ(chart.SeriesCount(), 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ChartKit::TChartSeries* series = chart.Series(s);
        ASSERT_EQ(series->Count(), 40);
        // Counting points from 0, the baseline cycles 2 to 6 are points 1 to 5, and their mean
        // equals point 3. So point 0 is -3, point 3 is 0 and point 39 is 36. The 100 s offset
        // cancels out, which is why one set of numbers fits all three samples.
        EXPECT_NEAR(series->YValue(0), -3, 1e-9);
        EXPECT_NEAR(series->YValue(3), 0, 1e-9);
        EXPECT_NEAR(series->YValue(39), 36, 1e-9);
    }
    // The link's settings: one selection per channel, the analysis's ratio.
    Intf<IDesignerLink> link = designer->GetActiveLinks()->GetLink(0);
    Intf<IChartSettings> settings = link->GetSettings();
    EXPECT_EQ(settings->GetZSelectionListSize(), a->GetChannelCount());
    EXPECT_EQ(settings->GetChannelRatio()->AsString(), a->GetChannelRatio()->AsString());

    // Which notices reload the data (L) and set the links up again (S).
    Intf<IEMRoot> root = RootOf(a);
    struct TNotice {
        const char* Name;
        TModificationType Type;
        bool Loads, Setups;
    };
    // Both the property and the type of change count. A new colour compensation changes the data
    // but not the links; a new numerator or denominator, or an applied template, changes both.
    // "CalcState" causes nothing, and neither does "Numerator" when the type is mtDelete.
    for (const TNotice& n : {TNotice{"ColorCompensation", mtUpdate, true, false}, TNotice{"Numerator", mtUpdate, true, true},
                             TNotice{"Denominator", mtUpdate, true, true}, TNotice{"", mtTemplateApplied, true, true},
                             TNotice{"CalcState", mtUpdate, false, false}, TNotice{"Numerator", mtDelete, false, false}}) {
        SCOPED_TRACE(n.Name);
        designer->Loads = designer->Setups = 0;
        designer->HandleAnalysisModified(nullptr, root.get(), n.Name, n.Type);
        EXPECT_EQ(designer->Loads > 0, n.Loads);
        EXPECT_EQ(designer->Setups > 0, n.Setups);
    }
    // Another object's notice, or one after the analysis went, changes nothing.
    designer->Loads = 0;
    // The name and type would cause a reload, so only the foreign target can be the reason that
    // nothing happens.
    designer->HandleAnalysisModified(nullptr, Framework.Make("EMList").get(), "Numerator", mtUpdate);
    EXPECT_EQ(designer->Loads, 0);
    designer->SetAnalysis(nullptr);
    // Reset after SetAnalysis, so that any load caused by removing the analysis is not counted
    // against the notice that follows.
    designer->Loads = 0;
    designer->HandleAnalysisModified(nullptr, root.get(), "Numerator", mtUpdate);
    EXPECT_EQ(designer->Loads, 0);
    // The designer lives until TearDown, but the list source is held by this function, so the
    // designer has to let go of it here.
    designer->SetSampleObjectList(nullptr);
}

// Checks what registering the report adds to the service and what unregistering takes away: the
// curve designer and the "SampleSettings" fields go, the fields of "QuantSampleB" remain.
TEST_F(QuantReportTest, TheServiceKnowsTheFieldsAndTheCurveDesignerUntilUnregistered) {
    std::vector<std::string> names;
    Reports->GetChartDesignIntfList(names);
    EXPECT_NE(std::find(names.begin(), names.end(), QuantStdCurveDesignerName), names.end());
    EXPECT_EQ(Reports->GetClassFields("SampleSettings"),
              (std::vector<std::string>{"Position", "SampleName", "SampleType", "CpRange", "ConcRange"}));
    const std::vector<std::string> fields = Reports->GetClassFields("QuantSampleB");
    // Must stop the test on failure, since the iterators below step back seven places from the
    // end. The class's other fields come before these seven and are not checked.
    ASSERT_GE(fields.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(fields.end() - 7, fields.end()),
              (std::vector<std::string>{"CPdisplay", "SampleType", "ControlsEnabled", "ConcDisplay", "StatusDisplay",
                                        "StatusStr", "StatusCodes"}));
    UnregisterQuantReport(Reports.get());
    names.clear();
    Reports->GetChartDesignIntfList(names);
    EXPECT_EQ(std::find(names.begin(), names.end(), QuantStdCurveDesignerName), names.end());
    EXPECT_TRUE(Reports->GetClassFields("SampleSettings").empty());
    EXPECT_EQ(Reports->GetClassFields("QuantSampleB"), fields) << "the sample rows' fields stay";
    // Registered again because TearDown unregisters once more.
    RegisterQuantReport(Reports.get());
}

// Registers one section with four sub-sections, has the service build the report for a real
// analysis, and checks which sub-sections remain and which source each one got.
TEST_F(QuantReportTest, TheReportsSubSectionsGetTheirSourcesAndTheSampleSettingsGo) {
    ReportsTestSupport::TToolAlias alias;
    const std::string cls = AbsQuantModel::TTN3AbsQuantService::AnalysisName;
    // Ties the test's report class to the analysis class name, so that GetReport can find it for
    // this analysis.
    Reports->RegisterObjectIntf(cls, &TTestQuantReportIntf::StaticClass());
    Reports->RegisterSubSection(cls, "Settings", cls, "AnalysisHeader.rtm", false);
    Reports->RegisterSubSection(cls, "Results", "QuantSampleB", "SampleList.rtm", true);
    Reports->RegisterSubSection(cls, "Statistics", "QuantStat", "SampleList.rtm", true);
    Reports->RegisterSubSection(cls, "Sample Settings", "SampleSettings", "SampleList.rtm", true);
    IBaseQuantAnalysis* a = Framework.NewAnalysis(3);
    Intf<IEMReport> report;
    Reports->GetReport(RootOf(a).get(), report);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->GetSections().size(), 1u);
    // The map sorts by name, so the sequence of the sub-sections has to be kept separately for the
    // order check below.
    std::vector<std::string> order;
    std::map<std::string, Intf<IEMSubSection>> subs;
    for (const Intf<IEMSubSection>& s : report->GetSections()[0]->GetSubSections()) {
        order.push_back(s->GetName());
        subs[s->GetName()] = s;
    }
    EXPECT_EQ(subs.count("Sample Settings"), 0u) << "a quantification report prints no sample settings";
    // Stops here if one is absent: the lookups below use the map's index operator, which would
    // insert an empty reference and then use it.
    ASSERT_TRUE(subs.count("Settings") && subs.count("Results") && subs.count("Statistics"));
    EXPECT_LT(std::find(order.begin(), order.end(), "Results"), std::find(order.begin(), order.end(), "Statistics"));

    auto* header = dynamic_cast<TQuantHeaderSource*>(subs["Settings"]->GetObjectSource()->GetSourceObject());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->MetaClassName, cls);
    EXPECT_EQ(header->AdditionalProperties(), (std::vector<std::string>{"Units", "ChannelRatioDesc"}));
    EXPECT_EQ(header->GetValueByName(0, "ChannelRatioDesc").AsString(), a->GetChannelRatio()->AsString());

    auto* samples = dynamic_cast<TQuantObjectSource*>(subs["Results"]->GetObjectSource()->GetSourceObject());
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->Name(), "SampleList");
    EXPECT_EQ(samples->MetaClassName, "QuantSampleB");
    EXPECT_FALSE(samples->GetControlsEnabled());
    // Compares pointers: the sample source must hang on the very header object of the "Settings"
    // sub-section. The statistics source below is checked against the same one.
    EXPECT_EQ(samples->GetMasterSource()->GetMasterObjectSource(), header) << "the header found, not a second one";
    // The rows come from this property of the header's analysis, the samples chosen for the
    // report, not its full sample list.
    EXPECT_EQ(samples->GetMasterPropertyName(), "ReportSampleList");
    EXPECT_EQ(samples->GetMasterCursorName(), QuantRowsCursorName);

    auto* stats = dynamic_cast<TEMListObjectSource*>(subs["Statistics"]->GetObjectSource()->GetSourceObject());
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->Name(), "Statistics");
    EXPECT_EQ(stats->MetaClassName, "QuantStat");
    EXPECT_EQ(stats->GetMasterSource()->GetMasterObjectSource(), header);
    EXPECT_EQ(stats->GetMasterPropertyName(), "Statistics");
    // These registrations were made by the test itself, and TearDown only undoes those of
    // RegisterQuantReport.
    Reports->UnregisterObjectIntf(cls);
    Reports->UnregisterSection(cls);
}

// Covers the header's two extra values, the curve look-up and both amplification chart interfaces,
// each on a real analysis and, for the header and the curve look-up, also on an object that is no
// analysis.
TEST_F(QuantReportTest, TheHeaderGivesTheExperimentsUnitsAndReportChartsTakeTheAnalysis) {
    IBaseQuantAnalysis* a = Framework.NewAnalysis(3);
    Intf<TQuantHeaderSource> header(Rtl::New<TQuantHeaderSource>());
    header->SetMetaClassName(AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    header->SetEMRoot(RootOf(a).get());
    header->SetActive(true);
    Intf<IPropertyList> properties = a->GetExpData()->GetAnlsAndSampleInfo()->GetAnalysisProperties();
    Intf<IQuantUnitsProperty> units =
        properties ? Rtl::Supports<IQuantUnitsProperty>(properties->PropertyByTypeName("Units")) : nullptr;
    // The units property may be absent from the experiment, so either outcome is accepted: the
    // text just set, or a null value.
    if (units) {
        units->SetUnits("ng/ul");
        EXPECT_EQ(header->GetValueByName(0, "Units").AsString(), "ng/ul");
    } else {
        EXPECT_TRUE(header->GetValueByName(0, "Units").IsNull()) << "no units property";
    }
    // A header over what is no quantification analysis gives the inherited values.
    Intf<TQuantHeaderSource> other(Rtl::New<TQuantHeaderSource>());
    other->SetMetaClassName("StdCurve");
    other->SetEMRoot(Framework.Make("StdCurve").get());
    other->SetActive(true);
    EXPECT_TRUE(other->GetValueByName(0, "ChannelRatioDesc").IsNull());

    // The standard-curve chart finds the analysis's curve, nothing for another object.
    Intf<TQuantStdCurveIntf> curveChart(Rtl::New<TQuantStdCurveIntf>());
    // Compared by pointer, so it must be the analysis's own curve object and not an equal one.
    EXPECT_EQ(curveChart->GetCurve(RootOf(a).get()).get(), a->GetStandardCurve().get());
    EXPECT_FALSE(curveChart->GetCurve(Framework.Make("StdCurve").get()));

    // The amplification report chart: the designer gets the analysis, the report samples and the ratio.
    Intf<TQuantAmpCurveIntf> amp(Rtl::New<TQuantAmpCurveIntf>());
    amp->SetupChart(RootOf(a).get());
    auto* designer = dynamic_cast<TCyclingAmpCurveDesigner*>(amp->Designer());
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->GetAnalysis().get(), a);
    ASSERT_NE(amp->SampleSource(), nullptr);
    Intf<IEMList> reported = Rtl::Supports<IEMList>(a->GetReportSampleList());
    EXPECT_EQ(amp->SampleSource()->GetEMList().get(), reported.get());
    // The cast gives the pointer the same interface type that the designer returns, so that the
    // two addresses can be compared.
    EXPECT_EQ(designer->GetSampleObjectList(), static_cast<IEMListObjectSource*>(amp->SampleSource()));
    Intf<TAmplificationCurveDesignerIntf> plain(Rtl::New<TAmplificationCurveDesignerIntf>());
    // The plain interface must hand over the analysis as well; its sample source is not checked.
    plain->SetupChart(RootOf(a).get());
    ASSERT_NE(dynamic_cast<TCyclingAmpCurveDesigner*>(plain->Designer()), nullptr);
    EXPECT_EQ(dynamic_cast<TCyclingAmpCurveDesigner*>(plain->Designer())->GetAnalysis().get(), a);
}

// A row exists only for an entry in the index list, so a source with a sample list but no indexes
// is ready and still has no rows.
TEST_F(QuantReportTest, SampleSettingsRowsComeFromTheIndexList) {
    IBaseQuantAnalysis* a = Framework.NewAnalysis(3);
    TQuantSampleSettingsSource source;
    EXPECT_FALSE(source.IsReady());
    EXPECT_EQ(source.PropertyNames(),
              (std::vector<std::string>{"Position", "SampleName", "SampleType", "CpRange", "ConcRange"}));
    source.SetSampleList(a->GetSampleList().get());
    EXPECT_TRUE(source.IsReady());
    EXPECT_EQ(source.GetRowCount(), 0);
    // The rows follow the order of this list: row 0 is sample 2 and row 1 is sample 0.
    source.Indexes() = {2, 0};
    ASSERT_EQ(source.GetRowCount(), 2);
    EXPECT_EQ(source.GetValueByName(0, "Position").AsInteger(), a->GetQuantSample(2)->GetPosition());
    EXPECT_EQ(source.GetValueByName(1, "SampleName").AsString(), a->GetQuantSample(0)->GetName());
    EXPECT_EQ(source.GetValueByName(1, "SampleType").AsString(), a->GetQuantSample(0)->GetSampleTypeDesc());
    EXPECT_EQ(source.GetValueByName(0, "CpRange").AsString(), "n/a");
    EXPECT_EQ(source.GetValueByName(0, "ConcRange").AsString(), "n/a");
    // Even setting the same list again empties the indexes, so they have to be filled after the
    // list is set.
    source.SetSampleList(a->GetSampleList().get());
    EXPECT_EQ(source.GetRowCount(), 0) << "a new list clears the rows";
}

// Checks that a sample listed once per channel shows its name only in its first row, and that the
// broker copes with a missing source and a missing tree list.
TEST_F(QuantReportTest, TheTableShowsEachSampleOnceAndUnknownRows) {
    IBaseQuantAnalysis* a = Framework.NewAnalysis(2);
    // Rows: sample 0, sample 0 again (a second channel), sample 1, a row that is no sample.
    Intf<IEMList> rows = Rtl::As<IEMList>(Framework.Make("EMList"));
    // The samples belong to the analysis, and one of them is added twice, so the list must not
    // free its items.
    rows->SetOwnsItems(false);
    for (std::int32_t i : {0, 0, 1}) rows->Add(Rtl::As<IEMRoot>(a->GetQuantSample(i)).get(), false);
    rows->Add(Framework.Make("StdCurve").get(), false);
    Intf<TEMListObjectSource> source(Rtl::New<TEMListObjectSource>());
    source->SetEMList(rows.get());
    source->SetActive(true);
    Intf<TDxQualDetectSampleTblBroker> broker(Rtl::New<TDxQualDetectSampleTblBroker>());
    Rtl::Variant value;
    bool handled = false;
    try {
        broker->GetCalculatedValue(0, 0, value, handled);
        // Reached only when the call above does not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no source";
    } catch (const ViewKit::EQblTableBroker& e) {
        EXPECT_NE(std::string(e.what()).find("TDxQualDetectSampleTblBroker.GetCalculatedValue"), std::string::npos);
    }
    broker->Columns = {"Name", "Other"};
    broker->SetObjectSource(source.get());
    // Column 0 is "Name". With a source but no tree list the value is still null, so both are
    // needed before names appear.
    broker->GetCalculatedValue(0, 0, value, handled);
    EXPECT_TRUE(value.IsNull()) << "no tree list";
    Form = Rtl::New<UiKit::TForm>();
    auto* tree = Rtl::New<ViewKit::TZtCUIDxTreeList>(Form);
    tree->SetParent(Form);
    broker->SetTreeList(tree);
    // Row 1 repeats sample 0, so its position is that of sample 0, and row 2 leads to sample 1:
    // the search goes by table row, not by sample index.
    EXPECT_EQ(broker->findSamplePosition(1), a->GetQuantSample(0)->GetPosition());
    EXPECT_EQ(broker->findSamplePosition(2), a->GetQuantSample(1)->GetPosition());
    // The repeated row is blank, and the row whose object is no sample reads "Unknown".
    const std::vector<std::string> names = {a->GetQuantSample(0)->GetName(), "", a->GetQuantSample(1)->GetName(),
                                            "Unknown"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        // A fresh value for each row, so that a name left from the row before cannot pass as the
        // answer.
        value = Rtl::Variant();
        broker->GetCalculatedValue(r, 0, value, handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(value.AsString(), names[static_cast<std::size_t>(r)]);
    }
    // The tree belongs to the form, which is freed in TearDown after the broker has gone, so the
    // two are separated here.
    broker->SetTreeList(nullptr);
    broker->SetObjectSource(nullptr);
}

} // namespace QuantReportTests
