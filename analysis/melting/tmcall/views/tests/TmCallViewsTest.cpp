// The Tm-calling tables and reports on analyses the melt libraries calculated: the samples' peak fields (empty
// cells for absent peaks and excluded samples, "MaxPeaks" on every row), the status hints, the analysis' ratio,
// the sample list's peak band and columns by peak count and kind, and the "Tm Peak Analysis" section registered
// with the report service and taken back.

#include "analysis/melting/tmcall/views/MeltSampleTblBroker.h"
#include "analysis/melting/tmcall/views/TMPeakMeltReport.h"
#include "analysis/melting/tmcall/views/uMeltComps.h"

#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "analysis/melting/tmcall/testsupport/TmCallKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/reports/testsupport/ReportModelKit.h"
#include "app/ZDRbChart.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/reportkit/Report.h"

#include <gtest/gtest.h>

namespace TmCallViewsTests {

using namespace TmCallViews;
using namespace TmCallTests;
using TmCallModel::TEMMeltPeakAnalysis;
using TmCallModel::TMeltPeakAnalysisSample;

// Loads the Tm-calling framework for each test and keeps what the tests make alive until TearDown.
// The raw analysis pointers handed out by NewAnalysis rely on the experiment roots held in
// Experiments, and the sources and grids are owned by Form.
class TmCallViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // A fatal failure here ends SetUp, so the service is not asked of a framework that did not
        // load.
        ASSERT_TRUE(LoadTmCallFramework(Framework, Bridge));
        Service = Rtl::Supports<BaseViews::IEMReportService>(Framework.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Service);
        Form = Rtl::New<UiKit::TForm>();
    }
    void TearDown() override {
        // The form goes first, since its sources and brokers hold references to analyses. Pending
        // work runs next, then the experiments go, last made first, and the bridge is released
        // only when nothing is left to calculate.
        Form->Free();
        Core::processPending();
        while (!Experiments.empty()) Experiments.pop_back();
        Service = nullptr;
        ReleaseMathBridge(Bridge);
    }
    // Builds an experiment with model readings for the given number of wells and adds a Tm-calling
    // analysis to it. The result may be null, so each caller asserts on it before use.
    TEMMeltPeakAnalysis* NewAnalysis(std::size_t wells, bool calculate) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        const std::vector<double> T = MeltAxis();
        WriteMeltReadings(e, T, ModelCurves(wells, T));
        TEMMeltPeakAnalysis* a = AddTmCalling(e);
        if (a && calculate) {
            a->Calculate(false);
            // An EXPECT is used because ASSERT macros return without a value and cannot stand in a
            // function that returns one.
            EXPECT_EQ(a->GetCalculationState(), csCalculated);
        }
        return a;
    }
    // Makes a sample source over the analysis' full sample list. Without the analysis the rows are
    // the same, but the source has nothing to ask for the maximum peak count or the list's status.
    TMeltPeakObjectSource* SamplesOf(TEMMeltPeakAnalysis* a, bool withAnalysis) {
        auto* source = Rtl::New<TMeltPeakObjectSource>(Form, withAnalysis ? a : nullptr);
        source->SetMetaClassName("MeltPeakSample");
        source->SetActive(true);
        source->SetEMList(Rtl::Supports<IEMList>(a->GetSampleList()).get());
        return source;
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    Intf<BaseViews::IEMReportService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
    UiKit::TForm* Form = nullptr;
};

// Well 2 has two transitions (72 and 80 degrees), wells 0 and 1 one each.
TEST_F(TmCallViewsTest, PeakFieldsShowTheFoundPeaksAndEmptyCellsForAbsentOnesAndExcludedSamples) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3, true);
    ASSERT_NE(a, nullptr);
    TMeltPeakObjectSource* source = SamplesOf(a, true);
    ASSERT_EQ(source->GetRowCount(), 3);
    const std::vector<std::string>& names = MeltPeakFieldNames();
    ASSERT_EQ(names.size(), 28u);
    EXPECT_EQ(names[0], "TM1");
    // Four kinds of six peaks fill positions 0 to 23, so position 23 is the sixth peak of the last
    // kind, width.
    EXPECT_EQ(names[23], "Width6");
    EXPECT_EQ(source->AdditionalProperties(), names);
    TMeltPeakAnalysisSample* two = PeakSample(a, 2);
    ASSERT_EQ(two->GetPeakCount(), 2);
    auto cell = [&](int row, const std::string& name) { return source->GetValueByName(row, name).AsString(); };
    // The expected text is formatted here from the sample's own numbers, so the test checks the
    // choice of array and peak as well as the two decimals.
    EXPECT_EQ(cell(2, "TM1"), Core::Format("%.2f", {two->GetTms()[0]}));
    EXPECT_EQ(cell(2, "TM2"), Core::Format("%.2f", {two->GetTms()[1]}));
    EXPECT_EQ(cell(2, "Area2"), Core::Format("%.2f", {two->GetAmounts()[1]}));
    EXPECT_EQ(cell(2, "Height1"), Core::Format("%.2f", {two->GetHeights()[0]}));
    EXPECT_EQ(cell(2, "Width1"), Core::Format("%.2f", {two->GetWidths()[0]}));
    // Two peaks fill only the first two places of each kind; "TM3" has peak position 2, which is
    // not below the count of 2.
    for (const char* absent : {"TM3", "TM6", "Area3", "Height6", "Width4"}) EXPECT_EQ(cell(2, absent), "") << absent;
    ASSERT_EQ(PeakSample(a, 0)->GetPeakCount(), 1);
    EXPECT_EQ(cell(0, "TM2"), "") << "a peak the sample does not have, whatever its array holds";
    // Compared as an integer, because this field returns a number where the peak fields return
    // formatted text.
    EXPECT_EQ(source->GetValueByName(1, "MaxPeaks").AsInteger(), a->GetMaxPeaks());
    EXPECT_EQ(cell(1, "StatusCodes"), PeakSample(a, 1)->GetStatusCodes());
    EXPECT_EQ(cell(1, "Status"), PeakSample(a, 1)->GetStatus());
    // "StatusStr" is the status of the whole sample list, unlike "Status", which belongs to the
    // row's sample.
    EXPECT_EQ(cell(0, "StatusStr"), a->GetSampleList()->GetStatus());
    // An excluded sample: nothing but the maximum peak count.
    PeakSample(a, 2)->SetIsIncluded(false);
    // This covers the three status fields too: even the list's status is blank on an excluded row,
    // because the sample is checked before the field is chosen.
    for (const std::string& name : names) {
        if (name == "MaxPeaks") continue;
        EXPECT_EQ(cell(2, name), "") << name;
    }
    EXPECT_EQ(source->GetValueByName(2, "MaxPeaks").AsInteger(), a->GetMaxPeaks());
    // Without an analysis the maximum and the list's status are empty.
    TMeltPeakObjectSource* bare = SamplesOf(a, false);
    EXPECT_EQ(bare->GetValueByName(0, "MaxPeaks").AsString(), "");
    EXPECT_EQ(bare->GetValueByName(0, "StatusStr").AsString(), "");
    // Peak values come from the sample itself, so they are the same with or without an analysis in
    // the source.
    EXPECT_EQ(bare->GetValueByName(0, "TM1").AsString(), cell(0, "TM1"));
}

TEST_F(TmCallViewsTest, TheStatusHintRepeatsTheIncludedSamplesStatusOnly) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3, true);
    ASSERT_NE(a, nullptr);
    // Changing this Tm leaves sample 1 with a status text. The assertion below makes sure of it,
    // since two empty strings would also compare equal.
    a->TmsChanged({1}, {73.5});
    TMeltPeakObjectSource* source = SamplesOf(a, true);
    ASSERT_FALSE(PeakSample(a, 1)->GetStatus().empty());
    EXPECT_EQ(source->GetHintByPropertyName(1, "Status"), PeakSample(a, 1)->GetStatus());
    EXPECT_EQ(source->GetHintByPropertyName(1, "status"), "") << "the name is matched exactly";
    EXPECT_EQ(source->GetHintByPropertyName(1, "TM1"), "");
    // Three wells give rows 0 to 2, so 3 and -1 are the nearest rows outside on either side.
    EXPECT_EQ(source->GetHintByPropertyName(3, "Status"), "");
    EXPECT_EQ(source->GetHintByPropertyName(-1, "Status"), "");
    PeakSample(a, 1)->SetIsIncluded(false);
    EXPECT_EQ(source->GetHintByPropertyName(1, "Status"), "");
    // The broker asks the source for it.
    auto* grid = Rtl::New<UiKit::TTreeList>(Form);
    grid->SetParent(Form);
    auto* broker = Rtl::New<TDxMeltSampleTblBroker>(Form);
    // Each entry pairs a grid column's name with the property it shows, here "tlcStatus" with
    // "Status".
    broker->Columns = {"tlcStatus=Status"};
    broker->SetObjectSource(source);
    broker->SetTreeList(grid);
    broker->RebuildColumnMap();
    broker->SetSupplyHints(true);
    // The sample was excluded above and would give an empty hint, so it is included again before
    // the broker is asked.
    PeakSample(a, 1)->SetIsIncluded(true);
    // Row 1, column 0: the broker has to map the column back to "Status" for the source to answer.
    EXPECT_EQ(broker->CellHint(1, 0), PeakSample(a, 1)->GetStatus());
}

TEST_F(TmCallViewsTest, TheAnalysisSourceGivesItsChannelRatio) {
    // No calculation is run, as the ratio can be read from the analysis without results.
    TEMMeltPeakAnalysis* a = NewAnalysis(2, false);
    ASSERT_NE(a, nullptr);
    auto* source = Rtl::New<TTmCallingObjectSource>(Form, a);
    source->SetMetaClassName(TmPeakSection);
    source->SetActive(true);
    source->SetEMRoot(a->AsEMRoot());
    // The source stands for the analysis itself, so it has one row however many wells there are.
    ASSERT_EQ(source->GetRowCount(), 1);
    EXPECT_EQ(source->GetValueByName(0, "ChannelRatioDesc").AsString(), a->GetChannelRatio()->AsString());
    EXPECT_FALSE(a->GetChannelRatio()->AsString().empty());
    Intf<BaseModel::IChannelRatio> ratio =
        Rtl::Supports<BaseModel::IChannelRatio>(source->GetValueByName(0, "ChannelRatio").AsInterface());
    // Equal pointers show that the variant carries the analysis' own ratio object and not a copy.
    EXPECT_EQ(ratio.get(), a->GetChannelRatio().get());
}

// Columns of peaks 1 to 6 in the band: Tm, area, width and height of each, then the status column.
TEST_F(TmCallViewsTest, ThePeakBandAndColumnsFollowThePeakCountAndTheShownKinds) {
    // Left uncalculated so that the band's hidden state can be checked before there are peaks.
    TEMMeltPeakAnalysis* a = NewAnalysis(3, false);
    ASSERT_NE(a, nullptr);
    auto* grid = Rtl::New<UiKit::TTreeList>(Form);
    grid->SetParent(Form);
    grid->Bands = {"Samples", "Melting Peaks"};
    auto* broker = Rtl::New<TDxMeltSampleTblBroker>(Form);
    // Adds a grid column and its broker mapping together, so the two cannot drift apart as the 26
    // columns are built.
    auto add = [&](const std::string& caption, int band, int tag, const std::string& property) {
        UiKit::TTreeListColumn column;
        column.Name = "tlc" + caption;
        column.Caption = caption;
        column.Band = band;
        column.Tag = tag;
        grid->AddColumn(column);
        broker->Columns.push_back(column.Name + "=" + property);
    };
    // This column is in band 0, so DisplayTable skips it and does not count it when working out
    // the kinds.
    add("Name", 0, 0, "Status");
    for (int peak = 1; peak <= 6; ++peak)
        for (const char* kind : {"Tm", "Area", "Width", "Height"}) {
            const std::string caption = kind + std::to_string(peak);
            // Only the Tm caption differs from its property: "Tm1" shows "TM1", while "Area1"
            // serves as both. The tags run from 11 for peak 1 to 16 for peak 6.
            add(caption, 1, PeakColumnTagBase + peak, std::string(kind) == "Tm" ? "TM" + std::to_string(peak) : caption);
        }
    // It has to be added last, because DisplayTable leaves the grid's last column alone.
    add("Status", 1, 0, "Status");
    broker->SetObjectSource(SamplesOf(a, true));
    broker->SetTreeList(grid);
    // Attaching the source and the grid may already have displayed the table, so the later checks
    // count from here.
    const int refreshes = broker->DisplayTableCount();
    broker->SetAnalysis(a);
    EXPECT_EQ(broker->DisplayTableCount(), refreshes + 1);
    broker->SetAnalysis(a);
    EXPECT_EQ(broker->DisplayTableCount(), refreshes + 1) << "the same analysis again";
    EXPECT_FALSE(grid->BandVisible(1)) << "no peaks before the calculation";
    // The maximum is set well above the two peaks that are found, which shows that the columns
    // follow the calculated count and not the maximum.
    a->SetMaxPeaks(6);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalcPeakCount(), 2);
    broker->Refresh();
    EXPECT_TRUE(grid->BandVisible(1));
    // Lists the captions of the shown peak band columns in grid order, so a comparison checks both
    // the choice and the sequence.
    auto shown = [&] {
        std::vector<std::string> captions;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->Column(i).Band == 1 && grid->ColumnShown(i)) captions.push_back(grid->Column(i).Caption);
        return captions;
    };
    // Only the Tm kind is on at this point, so of the 24 peak columns just the first of each group
    // of four shows, and only for peaks 1 and 2.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Tm1", "Tm2", "Status"}));
    a->SetDisplayPeakArea(true);
    a->SetDisplayPeakHeight(true);
    broker->Refresh();
    // Area and height are positions 1 and 3 in each group of four; width, position 2, stays off.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Tm1", "Area1", "Height1", "Tm2", "Area2", "Height2", "Status"}));
    // Hidden by hand, so that a refresh which touched the status column would bring it back and
    // fail the check.
    grid->SetColumnVisible(grid->ColumnCount() - 1, false);
    broker->Refresh();
    EXPECT_FALSE(grid->ColumnShown(grid->ColumnCount() - 1)) << "the status column is left as it is";
    // The source goes after the grid: the broker lets go of both first.
    broker->SetObjectSource(nullptr);
    broker->SetTreeList(nullptr);
}

TEST_F(TmCallViewsTest, TheSectionIsRegisteredWithItsSourcesAndTakenBackWhole) {
    ReportsTestSupport::TToolAlias alias;
    RegisterMeltAnalysisReports(Service.get());
    // The class's own fields, then the 28.
    const std::vector<std::string> fields = Service->GetClassFields("MeltPeakSample");
    ASSERT_GE(fields.size(), 28u);
    // Only the tail is compared, because the service puts the class's own fields, whose number is
    // not fixed here, in front.
    EXPECT_EQ(std::vector<std::string>(fields.end() - 28, fields.end()), MeltPeakFieldNames());
    Intf<BaseViews::IEMReportChartDesignerIntf> curves = Service->GetChartDesignIntf(MeltCurveChartName);
    Intf<BaseViews::IEMReportChartDesignerIntf> peaks = Service->GetChartDesignIntf(MeltPeakChartName);
    ASSERT_TRUE(curves && peaks);
    // The casts check that each chart name leads to its own designer class; a swap of the two
    // registrations would fail here.
    EXPECT_NE(dynamic_cast<MeltViews::TReportMeltCurveDesignerIntf*>(curves.get()), nullptr);
    EXPECT_NE(dynamic_cast<MeltViews::TReportMeltPeakDesignerIntf*>(peaks.get()), nullptr);
    TEMMeltPeakAnalysis* a = NewAnalysis(4, true);
    ASSERT_NE(a, nullptr);
    auto* e = ObjectOf<TKitExperiment>(Experiments.back());
    // The subset is set before the report is requested, since the results rows are read from the
    // analysis' report sample list.
    Rtl::Supports<AnalysisModel::IReportSubsetAware>(a->AsEMRoot())
        ->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    Intf<BaseViews::IEMReport> report;
    Service->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    // Keyed by class name, so "Melting Curves" and "Melting Peaks", both of class "Analysis",
    // share one entry and the later one stays.
    std::map<std::string, ViewKit::TQblObjectSource*> sources;
    std::vector<std::string> subNames;
    for (const auto& section : report->GetSections())
        for (const auto& sub : section->GetSubSections()) {
            subNames.push_back(sub->GetName());
            sources[sub->GetSubSectionClassName()] =
                sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        }
    // The names are looked up singly, which leaves room for the common sub-sections registered
    // beside these four.
    for (const char* name : {"Settings", "Results", "Melting Curves", "Melting Peaks"})
        EXPECT_NE(std::find(subNames.begin(), subNames.end(), name), subNames.end()) << name;
    auto* samples = dynamic_cast<TMeltPeakObjectSource*>(sources["MeltPeakSample"]);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->GetRowCount(), 4);
    EXPECT_TRUE(samples->Active()) << "the report's pipelines read only running sources";
    // Both sides are asked for the same interface, so the pointers can be compared directly.
    EXPECT_EQ(samples->GetAnalysis().get(), Rtl::Supports<TmCallModel::IEMMeltPeakAnalysis>(a->AsEMRoot()).get());
    EXPECT_EQ(samples->GetValueByName(0, "TM1").AsString(), Core::Format("%.2f", {PeakSample(a, 0)->GetTms()[0]}));
    auto* settings = dynamic_cast<TTmCallingObjectSource*>(sources[TmPeakSection]);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->Active());
    EXPECT_EQ(settings->GetValueByName(0, "ChannelRatioDesc").AsString(), a->GetChannelRatio()->AsString());
    EXPECT_NE(sources["Analysis"], nullptr);
    // The source pointers above were taken from this report, so nothing below uses them once it is
    // let go.
    report = nullptr;
    UnregisterMeltAnalysisReports(Service.get());
    // Exactly the 28 fields are gone, and the class's own remain.
    EXPECT_EQ(Service->GetClassFields("MeltPeakSample").size(), fields.size() - 28);
    // With the section's interface class taken back, the service finds none for this analysis.
    EXPECT_FALSE(Service->GetObjectIntf(Rtl::Supports<BaseModel::IEMRoot>(a->AsEMRoot()).get()));
    std::vector<std::string> charts;
    Service->GetChartDesignIntfList(charts);
    EXPECT_EQ(std::count(charts.begin(), charts.end(), MeltCurveChartName), 0);
    EXPECT_EQ(std::count(charts.begin(), charts.end(), MeltPeakChartName), 0);
    // Registered again after being taken back.
    RegisterMeltAnalysisReports(Service.get());
    UnregisterMeltAnalysisReports(Service.get());
}

// The common step serves "Analysis" sub-sections; the section's own step then leaves them alone.
TEST_F(TmCallViewsTest, ASubSectionThatHasASourceIsLeftAloneAndOthersGetTheirs) {
    TEMMeltPeakAnalysis* a = NewAnalysis(2, true);
    ASSERT_NE(a, nullptr);
    Intf<TMeltReportIntf> intf(Rtl::New<TMeltReportIntf>());
    // Sourced tells whether the sub-section ends up with a source at all, and Ours whether it is
    // one of the two kinds this section makes.
    struct TCase {
        const char* ClassName;
        bool Sourced;
        bool Ours;
    };
    // The last case differs from "MeltPeakSample" only in its letter case and gets no source, as
    // class names are compared exactly.
    for (const TCase& c : {TCase{"Analysis", true, false}, TCase{"MeltPeakSample", true, true},
                           TCase{"Tm Peak Analysis", true, true}, TCase{"meltpeaksample", false, false}}) {
        SCOPED_TRACE(c.ClassName);
        // A new sub-section for each case, since one that already had a source would be passed
        // over.
        Intf<BaseViews::IEMSubSection> sub = ReportsTestSupport::NewSubSection("Sub", c.ClassName, "x.rtm", true);
        intf->InitializeSubSection(nullptr, sub.get(), a);
        ViewKit::TQblObjectSource* source = sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        EXPECT_EQ(source != nullptr, c.Sourced);
        // A dynamic_cast of a null pointer gives null, so the case without a source comes out as
        // false.
        const bool ours = dynamic_cast<TMeltPeakObjectSource*>(source) || dynamic_cast<TTmCallingObjectSource*>(source);
        EXPECT_EQ(ours, c.Ours);
    }
}

// The templates the section prints with: each loads, its fields are the section's and its charts name the
// registered designers; a result row names its well and sample.
TEST_F(TmCallViewsTest, TheSectionsTemplatesLoadWithTheirFieldsAndCharts) {
    // Fields lists the template's data texts in band order, and Designer is null for a template
    // without a chart.
    struct TCase {
        const char* File;
        std::vector<std::string> Fields;
        const char* Designer;
    };
    const TCase cases[] = {
        {"MeltAnalysisSettings.rtm", {"ChannelRatioDesc"}, nullptr},
        {"MeltAnalysisResults.rtm", {"PosAsStr", "Name", "TM1", "TM2", "Area1", "Height1", "Width1", "Status"}, nullptr},
        {"MeltCurveChart.rtm", {}, MeltCurveChartName},
        {"MeltPeakChart.rtm", {}, MeltPeakChartName},
    };
    const std::vector<std::string>& names = MeltPeakFieldNames();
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
                if (auto* chart = dynamic_cast<BaseAppViews::TCustomZdRbChart*>(component))
                    designer = chart->DesignerName();
            }
        // The whole lists are compared, so an extra, missing or moved field in a template fails.
        EXPECT_EQ(fields, c.Fields);
        for (const std::string& field : fields) {
            // (the well and the sample name are the list source's own fields)
            if (field == "ChannelRatioDesc" || field == "PosAsStr" || field == "Name") continue;
            // A field that is not among the names would have no value from the sample source.
            EXPECT_NE(std::find(names.begin(), names.end(), field), names.end()) << field;
        }
        // The designer text stays empty when no chart is met, which matches a null Designer.
        EXPECT_EQ(designer, c.Designer ? c.Designer : "");
    }
}

} // namespace TmCallViewsTests
