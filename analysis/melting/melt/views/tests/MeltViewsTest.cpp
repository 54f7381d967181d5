// The melt charts offscreen on "Tm Calling" analyses that the melt libraries calculated: melting curves and peaks
// per displayed sample, the peak chart's captions and its redraw when the calculation is invalidated, the melt
// run's fluorescence history set-up, and the printed melt charts set up for an analysis.

#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "analysis/melting/melt/views/impMeltCharts.h"

#include "analysis/melting/tmcall/testsupport/TmCallKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/reportkit/Report.h"
#include "ui/charts/impZDChartSettings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace MeltViewsTests {

using namespace MeltViews;
using namespace TmCallTests;
using namespace BaseViews;
using namespace TmCallModel;
using AnalysisViews::TAnalysisCurveDesigner;

// A chart for offscreen use: the empty override keeps the select and zoom buttons from being
// created.
class TMeltTestChart : public TBaseDesignedChart {
    TN_CLASS(TMeltTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The peak designer counting its passes over the samples' values.
class TCountingPeakDesigner : public TZDMeltPeakDesigner {
    TN_CLASS(TCountingPeakDesigner, TZDMeltPeakDesigner)
public:
    using TZDMeltPeakDesigner::TZDMeltPeakDesigner;
    // Grows by one per series asked for its Y values, so one redraw of three samples adds 3. Tests
    // compare differences, not the absolute count.
    int YReads = 0;
    BaseRuntime::TtcDoubleArray GetYValues(std::int32_t index) override {
        ++YReads;
        return TZDMeltPeakDesigner::GetYValues(index);
    }
};

// The using-declaration makes the protected DoLinkAdded public, so a test can run it again on a
// link whose settings it has just changed.
class TOpenFluorHistDesigner : public TMeltFluorHistDesigner {
    TN_CLASS(TOpenFluorHistDesigner, TMeltFluorHistDesigner)
public:
    using TMeltFluorHistDesigner::TMeltFluorHistDesigner;
    using TMeltFluorHistDesigner::DoLinkAdded;
};

inline const Rtl::TClassRegistrar RegisterMeltViewsTestClasses[] = {
    Rtl::TClassRegistrar(TMeltTestChart::StaticClass()),
    Rtl::TClassRegistrar(TCountingPeakDesigner::StaticClass()),
    Rtl::TClassRegistrar(TOpenFluorHistDesigner::StaticClass()),
};

// Runs several rounds because handling one event may post another, such as a redraw; a single
// round could leave that one pending when the checks start.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Builds a form with a selection list, then per test an experiment with a Tm calling analysis and
// a chart linked to the designer under test. The usual order is NewAnalysis, Attach, Rows,
// SetAnalysis, Pump, because Rows reads the newest experiment and the checks need the redraw to
// have happened.
class MeltViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // A failed assertion leaves SetUp at once with Form still null; TearDown runs even then,
        // which is why it tests Form.
        ASSERT_TRUE(LoadTmCallFramework(Framework, Bridge));
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("MeltChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        // Attach writes this same name into the chart link, so the two strings must stay equal.
        Selections->SetName("Selections1");
    }
    void TearDown() override {
        // The form goes first, since the designers, charts and sample sources were created with it
        // as owner and refer to the lists and analyses. Pump then handles what is still queued
        // before the lists, the experiments (newest first) and finally the math bridge are
        // released.
        if (Form) Form->Free();
        Pump();
        Lists.clear();
        while (!Experiments.empty()) Experiments.pop_back();
        ReleaseMathBridge(Bridge);
    }
    // Makes an experiment with one melt curve per well and adds a Tm calling analysis to it. The
    // returned pointer is plain: the reference kept in Experiments holds the experiment until
    // TearDown. The result is null when the analysis could not be added, so callers assert on it.
    // With calculate false the readings are there but no results.
    TEMMeltPeakAnalysis* NewAnalysis(std::size_t wells, bool calculate) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        const std::vector<double> T = MeltAxis();
        WriteMeltReadings(e, T, ModelCurves(wells, T));
        TmCallModel::TEMMeltPeakAnalysis* a = AddTmCalling(e);
        if (a && calculate) {
            a->Calculate(false);
            EXPECT_EQ(a->GetCalculationState(), csCalculated);
        }
        return a;
    }
    template <class D>
    D* Attach(const std::string& name = "Designer1") {
        // A test that attaches twice passes two different names, because the link below finds its
        // designer by name. The earlier designer and chart stay on the form, while Chart moves on
        // to the new one, and with it Link() and Shot().
        auto* designer = Rtl::New<D>(Form);
        designer->SetName(name);
        Chart = Rtl::New<TMeltTestChart>(Form);
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        // The link's names are filled in between setting Loading and calling Loaded(). By then the
        // designer and the selection list they name already exist on the form.
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = name;
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
        return designer;
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    // The analysis's experiment samples in reverse order, and one sample that is no sample of the analysis.
    TEMListObjectSource* Rows(TEMMeltPeakAnalysis* a, bool withStranger) {
        Intf<IEMList> rows = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        // The list just refers to the samples; they belong to the experiment, or to Strangers for
        // the extra one.
        rows->SetOwnsItems(false);
        auto* e = ObjectOf<TKitExperiment>(Experiments.back());
        Intf<IEMList> samples = Rtl::Supports<IEMList>(e->GetSamples());
        // Counting down gives the rows the samples 3, 2, 1, 0 for an experiment of four, so a
        // designer that took the series number for the sample index would show the wrong curves.
        for (std::int32_t i = samples->GetCount() - 1; i >= 0; --i) rows->Add(samples->GetItems(i).get(), false);
        if (withStranger) {
            Intf<IEMRoot> stranger = intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "Stranger");
            // Position 500 lies far outside the three to five wells the tests use, so the sample
            // cannot match one of the analysis.
            Rtl::Supports<IEMSample>(stranger)->SetPosition(500);
            // The non-owning list does not keep the sample alive, so the fixture holds a
            // reference.
            Strangers.push_back(stranger);
            rows->Add(stranger.get(), false);
        }
        auto* source = Rtl::New<TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(rows.get());
        // The source was given a plain pointer; this reference keeps the list until the form and
        // its sources are gone.
        Lists.push_back(rows);
        (void)a;
        return source;
    }
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "melt";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        // Matches the width given in Attach. The grabbed image is measured in device pixels, so
        // the check expects a scale factor of 1.
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    // Declared first and therefore destroyed last: references still held when the fixture ends,
    // such as those in Strangers, are released before the framework goes.
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<Intf<IEMRoot>> Strangers;
    std::vector<Intf<IEMList>> Lists;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    TMeltTestChart* Chart = nullptr;
};

// Series s shows the sample of row s: the rows are the samples in reverse order.
TEST_F(MeltViewsTest, CurvesAndPeaksAreTheSamplesOwnValuesAndARowWithoutSampleDrawsNothing) {
    TEMMeltPeakAnalysis* a = NewAnalysis(4, true);
    ASSERT_NE(a, nullptr);
    struct TCase {
        bool Peaks;
        const char* Title;
    };
    for (const TCase& c : {TCase{false, "Melting Curves"}, TCase{true, "Melting Peaks"}}) {
        SCOPED_TRACE(c.Title);
        TAnalysisCurveDesigner* designer = c.Peaks ? static_cast<TAnalysisCurveDesigner*>(Attach<TZDMeltPeakDesigner>())
                                                   : Attach<TZDMeltCurveDesigner>("Designer2");
        // Four samples in reverse plus the stranger as the last row, hence five series below with
        // the stranger at index 4.
        designer->SetSampleObjectList(Rows(a, true));
        designer->SetAnalysis(a);
        Pump();
        ASSERT_EQ(Chart->SeriesCount(), 5);
        for (std::int32_t s = 0; s < 4; ++s) {
            // Undoes the reversal of Rows: series 0 is checked against sample 3, series 3 against
            // sample 0.
            TMeltPeakAnalysisSample* sample = PeakSample(a, 3 - s);
            const std::vector<double> xs = c.Peaks ? sample->GetDiffMeltingTemps() : sample->GetTemperatures();
            const std::vector<double> ys = c.Peaks ? sample->GetDiffMeltingCurves() : sample->GetMeltingCurve();
            ChartKit::TChartSeries* line = Chart->Series(s);
            ASSERT_FALSE(xs.empty());
            // Points need both coordinates, so the shorter array sets the count: 100 temperatures
            // with 99 values would give 99 points.
            ASSERT_EQ(line->Count(), static_cast<int>(std::min(xs.size(), ys.size()))) << s;
            EXPECT_EQ(line->XValue(0), xs.front()) << s;
            EXPECT_EQ(line->XValue(line->Count() - 1), xs[static_cast<std::size_t>(line->Count() - 1)]) << s;
            const std::size_t mid = ys.size() / 2;
            // Values smaller than 1e-6 in magnitude are drawn as zero: 5e-7 is expected as 0.0,
            // while 0.002 must arrive unchanged.
            EXPECT_DOUBLE_EQ(line->YValue(static_cast<int>(mid)), std::abs(ys[mid]) < 1e-6 ? 0.0 : ys[mid]) << s;
        }
        EXPECT_EQ(Chart->Series(4)->Count(), 0) << "a sample the analysis does not list";
        EXPECT_EQ(Chart->Title.Text, c.Title);
        const std::string caption = MakeFluorCaption(Link(), false);
        // The caption is built afresh from the link, so this also shows that the prefix occurs
        // once although the chart was displayed repeatedly.
        EXPECT_EQ(Chart->LeftAxis().Title.Text, c.Peaks ? MeltPeaksAxisPrefix + caption : caption);
        EXPECT_EQ(Chart->BottomAxis().Title.Text, AnalysisViews::TemperatureAxisTitle);
        Shot(c.Peaks ? "MeltPeaks.png" : "MeltCurves.png");
        // The designer stays on the form until TearDown, so it is detached before the next case
        // attaches its own.
        designer->SetAnalysis(nullptr);
    }
}

TEST_F(MeltViewsTest, BeforeTheCalculationTheCurvesAreDrawnAndThePeaksAreEmpty) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetCalculationState(), csCalculated);
    // Makes sure the empty peak chart further down comes from missing results and not from a
    // failure to draw existing ones.
    ASSERT_TRUE(PeakSample(a, 0)->GetDiffMeltingCurves().empty());
    auto* curves = Attach<TZDMeltCurveDesigner>("Curves");
    curves->SetSampleObjectList(Rows(a, false));
    curves->SetAnalysis(a);
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 3);
    // Three reversed rows put sample 2 in series 0. Its curve comes from the readings, so it needs
    // no calculation.
    EXPECT_EQ(Chart->Series(0)->Count(), static_cast<int>(PeakSample(a, 2)->GetMeltingCurve().size()));
    EXPECT_GT(Chart->Series(0)->Count(), 0);
    curves->SetAnalysis(nullptr);
    auto* peaks = Attach<TZDMeltPeakDesigner>("Peaks");
    peaks->SetSampleObjectList(Rows(a, false));
    peaks->SetAnalysis(a);
    Pump();
    // The series still exist, one per row; they merely have no points.
    ASSERT_EQ(Chart->SeriesCount(), 3);
    for (std::int32_t s = 0; s < 3; ++s) EXPECT_EQ(Chart->Series(s)->Count(), 0) << s;
    peaks->SetAnalysis(nullptr);
}

// The base redraws on every "CalcState" of the analysis; the peak chart once more when the calculation is gone.
TEST_F(MeltViewsTest, AnInvalidatedCalculationRedrawsThePeaksOnceMoreAndOnlyForItsOwnAnalysis) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3, true);
    ASSERT_NE(a, nullptr);
    auto* peaks = Attach<TCountingPeakDesigner>();
    peaks->SetSampleObjectList(Rows(a, false));
    peaks->SetAnalysis(a);
    Pump();
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(a->AsEMRoot());
    // Sends one change notice through the analysis' root, lets the redraws finish and returns how
    // many Y reads it caused. Reads made before the call are left out by the subtraction.
    auto readsOn = [&](IEMRoot* target, const char* property, BaseStore::TModificationType type) {
        const int before = peaks->YReads;
        root->Modified(target, property, type);
        Pump();
        return peaks->YReads - before;
    };
    const int pass = readsOn(root.get(), "CalcState", BaseStore::mtUpdate);
    EXPECT_EQ(pass, 3) << "calculated: the base's one redraw";
    // Changing the setting makes the earlier results invalid, which the next assertion confirms;
    // the analysis is not recalculated afterwards.
    a->SetMaxPeaks(6);
    ASSERT_NE(a->GetCalculationState(), csCalculated);
    // Three reads from the base's redraw and three from the peak designer's own, 6 in total.
    EXPECT_EQ(readsOn(root.get(), "CalcState", BaseStore::mtUpdate), 2 * pass);
    EXPECT_EQ(readsOn(root.get(), "MaxPeaks", BaseStore::mtUpdate), 0);
    // Right property but wrong kind of change: an insert must not redraw, just as the update of
    // another property above did not.
    EXPECT_EQ(readsOn(root.get(), "CalcState", BaseStore::mtInsert), 0);
    peaks->SetAnalysis(nullptr);
    // Without an analysis the designer has nothing to compare the target with, so even the
    // matching notice causes no read.
    EXPECT_EQ(readsOn(root.get(), "CalcState", BaseStore::mtUpdate), 0);
}

TEST_F(MeltViewsTest, TheFluorescenceHistoryOfAMeltRunUsesTheBaselineAndItsAxisByTheCyclingData) {
    auto* designer = Attach<TOpenFluorHistDesigner>();
    EXPECT_TRUE(designer->PreserveAxisTypeInSetup());
    Intf<IFluorHistSettings> settings = Rtl::Supports<IFluorHistSettings>(Link()->GetSettings());
    ASSERT_TRUE(settings);
    // Attach has already added the link once, so the baseline is on before the loop starts.
    EXPECT_TRUE(Link()->GetSettings()->GetUseBaseLine());
    struct TCase {
        bool Cycling;
        TFluorHxAxis Axis;
        std::vector<bool> Selected;
    };
    for (const TCase& c : {TCase{true, fhxCycles, {true, false, true}}, TCase{false, fhxTemperature, {true, true, true}}}) {
        SCOPED_TRACE(c.Cycling);
        // Switched off so that the check after DoLinkAdded proves the call turned it on again, not
        // that it was left over from before.
        Link()->GetSettings()->SetUseBaseLine(false);
        // Without clearing, the second case would find the three programs of the first one as
        // well.
        settings->GetPrograms()->Clear();
        // A run without cycling data has only its melting programs.
        settings->AddProgram(c.Cycling, false, 0, "Cycling", false);
        settings->AddProgram(false, true, 1, "Melting Curves", false);
        settings->AddProgram(c.Cycling, true, 2, "Cycling 2", false);
        settings->SetCyclingValid(c.Cycling);
        // Called directly because the link already exists; the programs and the cycling flag must
        // be in place first, since the call reads both.
        designer->DoLinkAdded(Link());
        EXPECT_TRUE(Link()->GetSettings()->GetUseBaseLine());
        EXPECT_EQ(settings->GetDefaultAxisType(), c.Axis);
        ASSERT_EQ(settings->GetPrograms()->Count(), 3);
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(settings->GetPrograms()->Items(i).Selected(), c.Selected[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(MeltViewsTest, PrintedMeltChartsDrawTheReportSamplesWithTheAnalysisRatioAndFormat) {
    TEMMeltPeakAnalysis* a = NewAnalysis(5, true);
    ASSERT_NE(a, nullptr);
    auto* e = ObjectOf<TKitExperiment>(Experiments.back());
    // The printed charts take the analysis' report sample list, so a subset has to be chosen
    // before SetupChart; the default subset gives the five rows expected below.
    Rtl::Supports<AnalysisModel::IReportSubsetAware>(a->AsEMRoot())
        ->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    struct TCase {
        bool Peaks;
        const char* Title;
    };
    for (const TCase& c : {TCase{false, "Melting Curves"}, TCase{true, "Melting Peaks"}}) {
        SCOPED_TRACE(c.Title);
        TReportMeltCurveDesignerIntf* raw =
            c.Peaks ? Rtl::New<TReportMeltPeakDesignerIntf>() : Rtl::New<TReportMeltCurveDesignerIntf>();
        // The interface reference governs the object's lifetime; raw gives access to the class'
        // own members and is valid while that reference lives, to the end of the loop body.
        Intf<IEMReportChartDesignerIntf> designer(static_cast<IEMReportChartDesignerIntf*>(raw));
        EXPECT_EQ(dynamic_cast<TZDMeltPeakDesigner*>(raw->Designer()) != nullptr, c.Peaks);
        EXPECT_NE(dynamic_cast<TAnalysisCurveDesigner*>(raw->Designer()), nullptr);
        EXPECT_EQ(raw->SampleSource(), nullptr);
        designer->SetupChart(a->AsEMRoot());
        auto* curves = dynamic_cast<TAnalysisCurveDesigner*>(raw->Designer());
        ASSERT_NE(raw->SampleSource(), nullptr);
        EXPECT_EQ(raw->SampleSource()->GetRowCount(), 5);
        EXPECT_EQ(curves->GetAnalysis().get(), Rtl::Supports<AnalysisModel::IAcqAwareAnalysis>(a->AsEMRoot()).get());
        EXPECT_EQ(raw->GetAnalysis().get(), Rtl::Supports<MeltModel::IEMBaseMeltAnalysis>(a->AsEMRoot()).get());
        Intf<IBaseRunProgramList> programs = e->GetRun()->GetProtocol()->GetPrograms();
        // Asserted first, since the comparison that follows would also pass with two null formats.
        ASSERT_TRUE(programs->GetDetectionFormat());
        EXPECT_EQ(curves->GetDetectionFormat().get(), programs->GetDetectionFormat().get());
        Intf<IDesignerLinkList> links = curves->GetActiveLinks();
        ASSERT_TRUE(links && links->GetCount() > 0);
        // The link has a ratio object of its own that was assigned from the analysis, so the texts
        // are compared and not the pointers.
        EXPECT_EQ(links->GetLink(0)->GetSettings()->GetChannelRatio()->AsString(), a->GetChannelRatio()->AsString());
        ReportKit::TPicture picture;
        picture.SetSize(400, 240);
        designer->DrawChart(picture);
        EXPECT_EQ(raw->Chart()->Title.Text, c.Title);
        ASSERT_EQ(raw->Chart()->SeriesCount(), 5);
        EXPECT_GT(raw->Chart()->Series(0)->Count(), 0);
    }
}

TEST_F(MeltViewsTest, APrintedMeltChartOfAnotherAnalysisKeepsOnlyTheCommonSetUp) {
    RegisterKitSampleAnalysisTypes();
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Other");
    auto* e = ObjectOf<TKitExperiment>(root);
    Experiments.push_back(root);
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(3);
    Intf<AnalysisModel::IProgramSetupInfo> setup =
        Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    // The set-up needs the experiment with the analysis type, then subset and program, before
    // AddAnalysis can use it.
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    Intf<ICoreAnalysis> other = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
    ASSERT_TRUE(other);
    {
        // The inner block releases the report designer before the kit's analysis types are
        // unregistered.
        auto* raw = Rtl::New<TReportMeltPeakDesignerIntf>();
        Intf<IEMReportChartDesignerIntf> designer(static_cast<IEMReportChartDesignerIntf*>(raw));
        designer->SetupChart(Rtl::Supports<IEMRoot>(other).get());
        // Still null because the set-up returned before creating the source: the analysis offers
        // no melt interface.
        EXPECT_EQ(raw->SampleSource(), nullptr);
        EXPECT_EQ(raw->GetAnalysis(), nullptr);
        EXPECT_EQ(dynamic_cast<TAnalysisCurveDesigner*>(raw->Designer())->GetAnalysis(), nullptr);
    }
    UnregisterKitSampleAnalysisTypes();
}

} // namespace MeltViewsTests
