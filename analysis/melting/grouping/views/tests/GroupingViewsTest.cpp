// The grouping sample source and the grouping charts offscreen on a melt-genotyping analysis that the melt
// libraries calculated (a scripted grouping algorithm of the test aid picks the standards): status fields and
// hints, sample curves with the standard's curves beside them on request, empty and near-zero standard values, a
// row without sample, and the captions of both charts.

#include "analysis/melting/grouping/views/impGroupingCharts.h"
#include "analysis/melting/grouping/views/impGroupingComps.h"
#include "analysis/melting/melt/views/impMeltCharts.h"

#include "analysis/framework/impStandard.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "model/uZDutils.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/chartkit/Chart.h"
#include "ui/charts/uSelectionList.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace GroupingViewsTests {

using namespace GroupingViews;
using namespace MeltGenoKit;
using namespace MeltGenoModel;
using namespace BaseViews;

// Runs the grouping designers and the grouping sample source against a real calculated analysis of
// a four-well plate and reads back the series, titles and texts they produce. SetUp calculates
// with scripted groups, and Attach then wires a designer, a chart and a five-row source under one
// form. Series follow the rows: 0 to 3 are the plate's samples, 4 is the foreign sample, and
// standards start at 5. Redraws are deferred, so a test pumps the main loop after a change before
// it looks at the chart.
class TGroupingTestChart : public TBaseDesignedChart {
    TN_CLASS(TGroupingTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    // Left empty so that the chart under test gets no select and zoom buttons.
    void CreateSelectZoomButtons() override {}
};

// A peak designer whose first standard has no curve and whose others carry values about zero.
class TEdgePeakDesigner : public TGroupingMeltPeakDesigner {
    TN_CLASS(TEdgePeakDesigner, TGroupingMeltPeakDesigner)
public:
    using TGroupingMeltPeakDesigner::TGroupingMeltPeakDesigner;
    // The values straddle the 1e-6 limit: 5e-7 and -5e-7 are below it in size, 1e-6 sits exactly
    // on it and 0.25 is far above.
    BaseRuntime::TtcDoubleArray GetStandardYValues(std::int32_t index) override {
        if (index == 0) return {};
        return BaseRuntime::TtcDoubleArray::FromSpan(std::vector<double>{5e-7, -5e-7, 1e-6, 0.25});
    }
    // Standard 0 gets temperatures too, so its empty line comes from the missing values alone: the
    // shorter of 4 and 0 points is drawn.
    BaseRuntime::TtcDoubleArray GetStandardXValues(std::int32_t) override {
        return BaseRuntime::TtcDoubleArray::FromSpan(std::vector<double>{60, 61, 62, 63});
    }
};

// These are namespace-scope objects, so both classes are registered before a test body runs.
inline const Rtl::TClassRegistrar RegisterGroupingViewsTestClasses[] = {
    Rtl::TClassRegistrar(TGroupingTestChart::StaticClass()),
    Rtl::TClassRegistrar(TEdgePeakDesigner::StaticClass()),
};

// Several rounds let work posted by earlier work run as well; the fixed count keeps the loop
// finite.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Form owns the designers, charts and sources the tests create, while the fixture's interface
// references keep the model objects behind them alive.
class GroupingViewsTest : public ::testing::Test {
protected:
    // The model modules are loaded before the plate is built, and the scripted typer is in place
    // before the analysis calculates. A failed assertion here leaves the later members null.
    void SetUp() override {
        Core::setMainThread();
        Harness.Load("Schema");
        ASSERT_TRUE(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Harness.Load("KORAL_QualMutDetectService"));
        Bridge = LoadMeltBridge(Harness);
        Harness.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        // The script lives outside the fixture, so answers left by a previous test are cleared
        // first.
        Typer = TTyperScript();
        Swap = std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
        Root = NewPlate(std::vector<TWell>(4), Axis(40, 96, 128), "Plate 3");
        A = AddGenotyping(ObjectOf<TKitExperiment>(Root));
        ASSERT_NE(A, nullptr);
        A->Prepare();
        // Wells 1 and 2 become the standards of groups "1" and "2".
        Typer.Answers = {{{1, 2, 1, 2}, {1, 2}}};
        // The scripted answer puts the four wells alternately into two groups, which gives the two
        // standards the tests count on.
        A->Calculate(false);
        ASSERT_TRUE(A->GetCalculated());
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("GroupingChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    // Views go first, while the lists and the analysis they point to still exist; then the row
    // lists, the samples and the experiment are released, and the math bridge is reset last.
    void TearDown() override {
        // The test framework also calls TearDown when an assertion ended SetUp early, and then
        // there may be no form yet.
        if (Form) Form->Free();
        Pump();
        Lists.clear();
        Strangers.clear();
        // A is a plain pointer into the experiment, so it is cleared before Root lets go.
        A = nullptr;
        Root = nullptr;
        Swap.reset();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Pump();
    }
    std::int32_t StandardCount() {
        return Rtl::As<AnalysisModel::IStandard>(Intf<Rtl::IInterface>(A->GetStandard()))->GetSampleCount();
    }
    // Builds a fresh chart on each call and leaves it in Chart, so an earlier chart is no longer
    // reachable there. The previous designer stays on the form; a second call in one test
    // therefore passes another name, as the link finds its designer by name.
    template <class D>
    D* Attach(const std::string& name = "Designer1") {
        auto* designer = Rtl::New<D>(Form);
        designer->SetName(name);
        Chart = Rtl::New<TGroupingTestChart>(Form);
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = name;
        link->Selections_ = "Selections1";
        // The link holds only names, so the designer and the selection list must already be on the
        // form under those names by now.
        Chart->Loaded();
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        designer->SetSampleObjectList(Rows());
        designer->SetAnalysis(A);
        Pump();
        return designer;
    }
    // The experiment's samples and one sample that is no sample of the analysis.
    TEMListObjectSource* Rows() {
        Intf<IEMList> rows = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        // The list only borrows its rows: the plate's samples belong to the experiment and the
        // foreign one is held by Strangers.
        rows->SetOwnsItems(false);
        Intf<IEMList> samples = Rtl::Supports<IEMList>(ObjectOf<TKitExperiment>(Root)->GetSamples());
        for (std::int32_t i = 0; i < samples->GetCount(); ++i) rows->Add(samples->GetItems(i).get(), false);
        Intf<IEMRoot> stranger = intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "Stranger");
        // Position 500 is far from the four wells, so this row cannot be taken for one of them.
        Rtl::Supports<IEMSample>(stranger)->SetPosition(500);
        Strangers.push_back(stranger);
        rows->Add(stranger.get(), false);
        auto* source = Rtl::New<TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(rows.get());
        // The source was handed a plain pointer; this reference keeps the list alive until
        // TearDown has freed the form.
        Lists.push_back(rows);
        return source;
    }
    // The expected width is the 640 set in Attach, which holds for a grab at a device pixel ratio
    // of 1.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "grouping";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    std::unique_ptr<TAliasSwap> Swap;
    Intf<IEMRoot> Root;
    TMeltGenoAnalysis* A = nullptr;
    std::vector<Intf<IEMRoot>> Strangers;
    std::vector<Intf<IEMList>> Lists;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    TGroupingTestChart* Chart = nullptr;
};

TEST_F(GroupingViewsTest, TheSourceGivesTheStatusTextTheListStatusAndTheCodesWithTheStatusHint) {
    Intf<IEMList> samples = Rtl::As<IEMList>(A->GetSampleList());
    auto* source = Rtl::New<TGroupSampleObjectSource>(Form);
    source->SetMetaClassName("GenoSample");
    source->SetActive(true);
    source->SetEMList(samples.get());
    EXPECT_EQ(source->AdditionalProperties(),
              (std::vector<std::string>{"ManualGroupDisplay", "StatusStr", "StatusCodes"}));
    Intf<GroupingModel::IGroupingSample> first = A->GetGroupingSample(0);
    ASSERT_EQ(first->GetStatus(), "");
    // The hand-set group is what fills the status: it was empty just before, and sample 1, left
    // alone, still shows none.
    first->SetManualGroup(Rtl::As<AnalysisModel::IGroupingGroup>(A->GetGroups()->GetItems(1)).get());
    ASSERT_NE(first->GetStatus(), "");
    ASSERT_EQ(first->GetStatusCodes(), "*");
    EXPECT_EQ(source->GetValueByName(0, "ManualGroupDisplay").AsString(), first->GetStatus());
    EXPECT_EQ(source->GetValueByName(0, "StatusCodes").AsString(), "*");
    EXPECT_EQ(source->GetValueByName(1, "ManualGroupDisplay").AsString(), "");
    EXPECT_EQ(source->GetValueByName(0, "StatusStr").AsString(),
              Rtl::As<AnalysisModel::IResultList>(samples)->GetStatus());
    EXPECT_EQ(source->GetHintByPropertyName(0, "ManualGroupDisplay"), first->GetStatus());
    EXPECT_EQ(source->GetHintByPropertyName(0, "StatusCodes"), "");
    // Valid rows run from 0 to count - 1, so the count itself and -1 probe both sides; each gives
    // an empty hint instead of an error.
    EXPECT_EQ(source->GetHintByPropertyName(samples->GetCount(), "ManualGroupDisplay"), "");
    EXPECT_EQ(source->GetHintByPropertyName(-1, "ManualGroupDisplay"), "");
    // Score and resolution in the score format, nothing for zero.
    ASSERT_GT(first->GetScore(), 0);
    EXPECT_EQ(source->GetValueByName(0, "Score").AsString(),
              BaseModel::uZDutils::ztFormatFloat(first->GetScore(), BaseModel::zdfScore));
    EXPECT_EQ(source->GetValueByName(0, "Resolution").AsString(),
              BaseModel::uZDutils::ztFormatFloat(first->GetResolution(), BaseModel::zdfScore));
    // The source is not refreshed here, so the empty texts show that it reads the sample's current
    // values.
    A->InvalidateCalculation();
    ASSERT_EQ(first->GetScore(), 0);
    EXPECT_EQ(source->GetValueByName(0, "Score").AsString(), "");
    EXPECT_EQ(source->GetValueByName(0, "Resolution").AsString(), "");
}

TEST_F(GroupingViewsTest, StandardsAreDrawnOnlyWhenShownEachTitledByItsGenotype) {
    const std::int32_t standards = StandardCount();
    ASSERT_EQ(standards, 2);
    struct TCase {
        bool Peaks;
        const char* Title;
    };
    for (const TCase& c : {TCase{false, "Melting Curves"}, TCase{true, "Melting Peaks"}}) {
        SCOPED_TRACE(c.Title);
        // The two designer classes are siblings, so one side is cast to the base to give the
        // conditional a common type.
        TGroupingDesigner* designer = c.Peaks ? static_cast<TGroupingDesigner*>(Attach<TGroupingMeltPeakDesigner>())
                                              : Attach<TGroupingMeltCurveDesigner>("Designer2");
        // Four plate samples and the foreign row make 5 series; showing the two standards makes 7.
        ASSERT_EQ(Chart->SeriesCount(), 5) << "standards hidden";
        for (std::int32_t s = 0; s < 4; ++s) {
            Intf<MeltModel::IMeltAnalysisSample> sample = A->GetMeltSample(s);
            const std::vector<double> ys = c.Peaks ? sample->GetDiffMeltingCurves() : sample->GetMeltingCurve();
            ASSERT_FALSE(ys.empty());
            EXPECT_EQ(Chart->Series(s)->Count(), static_cast<int>(ys.size())) << s;
        }
        EXPECT_EQ(Chart->Series(4)->Count(), 0) << "a row that is no sample of the analysis";
        designer->SetShowStandards(true);
        Pump();
        ASSERT_EQ(Chart->SeriesCount(), 5 + standards);
        for (std::int32_t i = 0; i < standards; ++i) {
            Intf<GroupingModel::IGroupingStandardSample> std = A->GetStandard()->GetStdSample(i);
            ChartKit::TChartSeries* line = Chart->Series(5 + i);
            EXPECT_EQ(line->Title, "Standard for group: " + std->GetGenotype());
            const std::vector<double> xs = c.Peaks ? std->GetDiffMeltingTemps() : std->GetTemperatures();
            const std::vector<double> ys = c.Peaks ? std->GetDiffMeltingCurve() : std->GetMeltingCurve();
            ASSERT_FALSE(ys.empty());
            // Where a standard's temperatures and values differ in number, only the complete pairs
            // become points.
            ASSERT_EQ(line->Count(), static_cast<int>(std::min(xs.size(), ys.size())));
            EXPECT_EQ(line->XValue(0), xs.front());
            // Values smaller than 1e-6 in size are drawn as exactly 0, others unchanged.
            EXPECT_DOUBLE_EQ(line->YValue(3), std::abs(ys[3]) < 1e-6 ? 0.0 : ys[3]);
        }
        EXPECT_EQ(Chart->Title.Text, c.Title);
        if (c.Peaks) EXPECT_EQ(Chart->LeftAxis().Title.Text.rfind(MeltViews::MeltPeaksAxisPrefix, 0), 0u);
        else {
            EXPECT_EQ(Chart->BottomAxis().StartPosition, 2);
            EXPECT_EQ(Chart->BottomAxis().EndPosition, 98);
            EXPECT_EQ(Chart->BottomAxis().Title.Text, AnalysisViews::TemperatureAxisTitle);
        }
        Shot(c.Peaks ? "GroupingPeaksWithStandards.png" : "GroupingCurvesWithStandards.png");
        designer->SetShowStandards(false);
        Pump();
        EXPECT_EQ(Chart->SeriesCount(), 5);
        // Detaches this designer from the analysis before the next case attaches its own.
        designer->SetAnalysis(nullptr);
    }
}

TEST_F(GroupingViewsTest, AStandardWithoutCurveGivesAnEmptyTitledLineAndValuesAboutZeroLieOnTheAxis) {
    auto* designer = Attach<TEdgePeakDesigner>();
    designer->SetShowStandards(true);
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 5 + StandardCount());
    // Standard 0 keeps its place as series 5 even without points, so standard 1 is still found at
    // 6.
    ChartKit::TChartSeries* empty = Chart->Series(5);
    EXPECT_EQ(empty->Title, StandardTitle(A->GetStandard()->GetStdSample(0)->GetGenotype()));
    EXPECT_EQ(empty->Count(), 0);
    ChartKit::TChartSeries* small = Chart->Series(6);
    ASSERT_EQ(small->Count(), 4);
    EXPECT_EQ(small->YValue(0), 0.0) << "5e-7 at 0";
    EXPECT_EQ(small->YValue(1), 0.0);
    // The limit is strict: a value equal to 1e-6 is not flattened.
    EXPECT_EQ(small->YValue(2), 1e-6) << "1e-6 is kept";
    EXPECT_EQ(small->YValue(3), 0.25);
    designer->SetAnalysis(nullptr);
}

TEST_F(GroupingViewsTest, WithoutStandardSamplesOrAnalysisOnlyTheSampleCurvesAreDrawn) {
    // Invalidating comes before attaching, so the designer never sees a standard sample and asking
    // for standards adds no line.
    A->InvalidateCalculation();
    ASSERT_EQ(StandardCount(), 0) << "an invalidated auto-group calculation drops its standard";
    auto* designer = Attach<TGroupingMeltCurveDesigner>();
    designer->SetShowStandards(true);
    Pump();
    EXPECT_EQ(Chart->SeriesCount(), 5);
    designer->SetAnalysis(nullptr);
    // Without an analysis the rows still come from the source, so a full redraw keeps five series
    // but leaves them without points.
    designer->DisplayAllDesigns();
    Pump();
    EXPECT_EQ(Chart->SeriesCount(), 5);
    for (std::int32_t s = 0; s < 5; ++s) EXPECT_EQ(Chart->Series(s)->Count(), 0);
}

TEST_F(GroupingViewsTest, APeakChartRedrawsOnTheCalculationStateOfItsAnalysisOnly) {
    auto* designer = Attach<TGroupingMeltPeakDesigner>();
    ASSERT_GT(Chart->Series(0)->Count(), 0);
    A->InvalidateCalculation();
    // No redraw is requested here; the emptied series proves that the designer reacts to the state
    // change by itself.
    Pump();
    EXPECT_EQ(Chart->Series(0)->Count(), 0) << "no difference curves before calculating";
    designer->SetAnalysis(nullptr);
}

} // namespace GroupingViewsTests
