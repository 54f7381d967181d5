// The fit-points panes offscreen on plates the real fit library calculated: the background dialog's ranges and
// positions; the pane's key, tabs and designers, its spin ranges, the edits enabled by method and rights, the
// captions, the warning shown once per calculation; and "KORAL_FitPoints_CUI" registering the report section until
// it unloads.

#include "analysis/quantification/fitpoints/panes/fBackgroundSettings.h"
#include "analysis/quantification/fitpoints/panes/fFitPointsPane.h"
#include "analysis/quantification/fitpoints/panes/impFitPointsCUIService.h"

#include "analysis/quantification/fitpoints/views/FitPointsReport.h"
#include "analysis/quantification/fitpoints/views/impFitPointsCharts.h"
#include "analysis/quantification/fitpoints/testsupport/FitPointsViewsKit.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/charts/uChartToolEditBroker.h"
#include "ui/charts/uSelectionList.h"
#include "analysis/quantification/quant/views/impChartStdCurve.h"
#include "ui/reports/intZDReport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace FitPointsPanesTests {

using namespace FitPointsPanes;
using namespace FitPointsViewsKit;
using FitPointsModel::nbAuto;
using FitPointsModel::nbFluor;
using FitPointsModel::nbStdDev;

// The pane with its information boxes counted instead of shown.
class TCountingPane : public TFitPointsPane {
    TN_CLASS(TCountingPane, TFitPointsPane)
public:
    using TFitPointsPane::TFitPointsPane;
    // Keeps the texts in the order they arrive, so a test can check both how often the pane spoke
    // and what it said, and no box waits for a click.
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};
const Rtl::TClassRegistrar RegisterCountingPane(TCountingPane::StaticClass());

// Gives each test a started framework and empty rights state, and owns the panes the test makes.
// The panes watch analyses that live in the framework, so they have to go first at the end.
class FitPointsPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Start();
        // A fatal assertion here ends SetUp early, so the rights below are not granted on a
        // framework that failed to start.
        ASSERT_TRUE(Framework.Ready());
        Framework.Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        // The granted rights are static and outlive a test. They are set anew here because one
        // test empties them, and the next would otherwise start without the right to edit.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
    }
    void TearDown() override {
        // The panes are destroyed while the framework still runs; the pump then lets events that
        // are still queued be handled before the framework itself goes.
        Panes.clear();
        Pump();
    }
    // Brings a pane up by hand in the order the tests rely on: the analysis is set first, then the
    // pane is initialized, the rights are evaluated and the values transferred to the controls.
    // The pointer returned is only borrowed, since Panes owns the pane until TearDown.
    TCountingPane* NewPane(TFitPointsAnalysis* a) {
        auto* pane = Rtl::New<TCountingPane>(nullptr);
        Panes.emplace_back(pane);
        pane->SetBounds(0, 0, 1100, 760);
        pane->SetEMRoot(RootOf(a).get());
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        return pane;
    }
    // Declared before Panes because members are destroyed in reverse order: even without TearDown
    // the panes would go before the framework.
    TFitPointsFramework Framework;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

// ---- The background dialog

TEST_F(FitPointsPanesTest, TheBackgroundDialogKeepsEachSpinOnItsSideAndShowsTheCycles) {
    TFitPointsAnalysis* a = Framework.NewPlate(4, 3, false, 40);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetFirstCycle(), 1);
    ASSERT_EQ(a->GetBackgroundOffsetStart(), 1);
    ASSERT_EQ(a->GetBackgroundOffsetStop(), 5);
    Rtl::TOwned<TBackgroundSettings> dialog(Rtl::New<TBackgroundSettings>(nullptr));
    EXPECT_EQ(dialog->Caption(), "Background Settings");
    EXPECT_EQ(dialog->lblMinOffset->Caption(), "Min Offset");
    EXPECT_EQ(dialog->lblMaxPos->Caption(), "Max Position");
    // Before an analysis is set, the spins carry the bounds of their construction; SetAnalysis
    // narrows them below.
    EXPECT_EQ(dialog->seMinOffset->MinValue(), 0);
    EXPECT_EQ(dialog->seMinOffset->MaxValue(), 45);
    EXPECT_EQ(dialog->seMaxOffset->MinValue(), 1);
    EXPECT_TRUE(dialog->edMinPos->ReadOnly());
    dialog->SetAnalysis(static_cast<IFitPointsAnalysis*>(a));
    // Offsets 1 and 5 on first cycle 1: cycles 2 to 6.
    EXPECT_EQ(dialog->seMinOffset->Value(), 1);
    EXPECT_EQ(dialog->seMinOffset->MinValue(), 0);
    // Each bound stays one away from the other spin's value: at most 5 - 1 = 4 for the lower
    // offset, at least 1 + 1 = 2 for the upper. The offsets can therefore not meet, which the
    // analysis would refuse as an empty range.
    EXPECT_EQ(dialog->seMinOffset->MaxValue(), 4);
    EXPECT_EQ(dialog->seMaxOffset->Value(), 5);
    EXPECT_EQ(dialog->seMaxOffset->MinValue(), 2);
    EXPECT_EQ(dialog->seMaxOffset->MaxValue(), a->MaxBackgroundOffset());
    EXPECT_EQ(dialog->edMinPos->Text(), "2");
    EXPECT_EQ(dialog->edMaxPos->Text(), "6");
    // Each spin moves the other's bound and the cycles shown.
    dialog->seMinOffset->SetValue(3);
    EXPECT_EQ(dialog->seMaxOffset->MinValue(), 4);
    // The position shown is the first cycle plus the offset, 1 + 3 = 4; for the upper offset of 8
    // below it is 1 + 8 = 9.
    EXPECT_EQ(dialog->edMinPos->Text(), "4");
    dialog->seMaxOffset->SetValue(8);
    EXPECT_EQ(dialog->seMinOffset->MaxValue(), 7);
    EXPECT_EQ(dialog->edMaxPos->Text(), "9");
    EXPECT_EQ(a->GetBackgroundRange(), "2-6") << "nothing is set before OK";
    // OK writes both offsets. Until then the dialog works on its own controls, so leaving it any
    // other way has nothing to undo.
    ASSERT_TRUE(dialog->ClickOK());
    EXPECT_EQ(a->GetBackgroundOffsetStart(), 3);
    EXPECT_EQ(a->GetBackgroundOffsetStop(), 8);
    EXPECT_EQ(a->GetBackgroundRange(), "4-9");

    // A range whose upper bound falls below its lower one is mended, and a value outside goes to the middle.
    Rtl::TOwned<UiKit::TSpinEdit> spin(Rtl::New<UiKit::TSpinEdit>(nullptr));
    // The bounds asked for are 5 and 3: the upper one stays and the lower one drops to 3 - 1 = 2.
    // The value 9 lies outside 2 to 3 and becomes the middle, 2.5 cut down to 2.
    TBackgroundSettings::SetSpinRange(spin.get(), 5, 3, 9, 30);
    EXPECT_EQ(spin->MinValue(), 2);
    EXPECT_EQ(spin->MaxValue(), 3);
    EXPECT_EQ(spin->Value(), 2);
    // With an upper bound of -1 the last argument, 30, ends up as the maximum, and the lower bound
    // stays at 0. The value 0 lies inside that range and is kept.
    TBackgroundSettings::SetSpinRange(spin.get(), 0, -1, 0, 30);
    EXPECT_EQ(spin->MinValue(), 0);
    EXPECT_EQ(spin->MaxValue(), 30);
    EXPECT_EQ(spin->Value(), 0);
}

// ---- The pane

TEST_F(FitPointsPanesTest, TheKeyMakesThePaneWithItsTabsChartsAndCaptions) {
    // The pane is made through the factory by its key, as the shell would, and gets no analysis.
    // What follows therefore checks the state left by construction alone.
    BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(nullptr, FitPointsPaneKey, "");
    auto* pane = dynamic_cast<TFitPointsPane*>(made);
    ASSERT_NE(pane, nullptr);
    // The factory was given no owner, so the fixture takes the pane over and destroys it in
    // TearDown.
    Panes.emplace_back(pane);
    const BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find(FitPointsPaneKey);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(pane->lblTitle->Caption(), "Fit Points Analysis Pane");
    ASSERT_EQ(pane->pcFitPoints->PageCount(), 3);
    EXPECT_EQ(pane->pcFitPoints->PageCaption(0), "Cycle Range");
    EXPECT_EQ(pane->pcFitPoints->PageCaption(1), "Noise Band");
    EXPECT_EQ(pane->pcFitPoints->PageCaption(2), "Analysis");
    EXPECT_EQ(pane->Page(), TFitPointsPane::pgCycleRange);
    EXPECT_EQ(pane->CycleChart->Title.Text, "Amplification Curves");
    EXPECT_EQ(pane->CycleChart->LeftAxis().Title.Text, "Fluoresence");
    EXPECT_EQ(pane->NoisebandChart->LeftAxis().Title.Text, "Log Fluoresence");
    EXPECT_EQ(pane->StdCurvesChart->BottomAxis().Title.Text, "Log Concentration");
    EXPECT_EQ(pane->StdCurvePanel->Caption(), "Standard curve could not be calculated.");
    // The item of the multi-button and the action behind it carry different texts, so each is
    // compared on its own.
    EXPECT_EQ(pane->btnNoiseband->Items(1).Caption, "Noisband|Fluor");
    EXPECT_EQ(pane->actNoisebandFluor->Caption, "Noiseband|(Fluoresc)");
    EXPECT_EQ(pane->seFitPoints->MinValue(), 2);
    EXPECT_EQ(pane->seFitPoints->MaxValue(), 10);
    EXPECT_EQ(pane->CurFirstCycle->Style, ChartKit::cssVertical);
    EXPECT_EQ(pane->ThresholdCursor->Style, ChartKit::cssHorizontal);
    EXPECT_TRUE(pane->NoisebandBroker->UpdateToolOnlyWhenDone);
    // The threshold cursor stands on a logarithmic axis while its edit and the analysis hold the
    // plain value, so the broker has to convert. The cycle cursors below round instead, because a
    // cycle is a whole number.
    EXPECT_TRUE(pane->ThresholdBroker->ConvertToolValueToLog);
    EXPECT_EQ(pane->ThresholdBroker->FormatType, BaseModel::zdfFitPointsSetting);
    EXPECT_EQ(pane->FirstCycleBroker->TranslateToolType, BaseViews::tcRound);
    // Without an analysis the queries answer zeros.
    double cycle = 1, fluor = 1;
    pane->FitPoints(0, 0, cycle, fluor);
    EXPECT_EQ(cycle, 0);
    EXPECT_EQ(fluor, 0);
    EXPECT_EQ(pane->NumberOfFitPoints(0), 0);
    EXPECT_EQ(pane->GetStdDev(), 0);
}

TEST_F(FitPointsPanesTest, FortyCyclesGiveTheSpinRangesAndTheCaptionsFollowTheAnalysis) {
    TFitPointsAnalysis* a = Framework.NewPlate(12, 6, true, 40);
    ASSERT_NE(a, nullptr);
    // Remembered before the pane exists, to show afterwards that filling the controls did not
    // write back into the analysis and start a new calculation.
    const double cp = a->GetFitPointsSample(3)->GetCp(), adjust = a->GetFitPointsSample(3)->GetBaselineAdjustment();
    // A sample without a result would make the later comparison pass on zeros, so a real one is
    // demanded first.
    ASSERT_GT(cp, 0);
    TCountingPane* pane = NewPane(a);
    // Opening the pane keeps the calculated results.
    EXPECT_EQ(a->GetCalculationState(), csCalculated);
    EXPECT_EQ(a->GetFitPointsSample(3)->GetCp(), cp);
    EXPECT_EQ(a->GetFitPointsSample(3)->GetBaselineAdjustment(), adjust);
    // The minimum cycle range of eleven sets both limits on forty cycles: the last cycle goes no
    // lower than 11, the first no higher than 40 - 11 = 29.
    EXPECT_EQ(pane->seLastCycle->MinValue(), 11);
    EXPECT_EQ(pane->seLastCycle->MaxValue(), 40);
    EXPECT_EQ(pane->seFirstCycle->MinValue(), 1);
    EXPECT_EQ(pane->seFirstCycle->MaxValue(), 29);
    // First cycle 1 plus the offsets 1 and 5 gives 2-6; the offsets 2 and 7 set further down give
    // 3-8.
    EXPECT_EQ(pane->actBackground->Caption, "Background|(2-6)");
    EXPECT_EQ(pane->btnBackground->Caption(), "Background|(2-6)");
    EXPECT_EQ(pane->actThreshold->Caption, "Threshold|(Auto)");
    EXPECT_EQ(pane->seFitPoints->Value(), a->GetNumFitPoints());
    EXPECT_EQ(pane->edStdMultiplier->Text(),
              BaseModel::uZDutils::ztFormatFloat(a->GetStdDevMultiplier(), BaseModel::zdfFitPointsSetting));
    // The brokers show the analysis's values on the cursors and edits.
    EXPECT_EQ(pane->CurFirstCycle->XValue(), a->GetFirstCycle());
    EXPECT_EQ(pane->CurLastCycle->XValue(), a->GetLastCycle());
    // The curves of this tab are drawn as logarithms, so the cursor stands at log10 of the band
    // while the analysis keeps the band itself.
    EXPECT_DOUBLE_EQ(pane->NoiseBandCursor->YValue(), std::log10(a->GetNoiseBand()));
    EXPECT_DOUBLE_EQ(pane->ThresholdCursor->YValue(), std::log10(a->GetThreshold()));
    // A changed setting comes back into its control.
    a->SetBackgroundOffset(2, 7);
    EXPECT_EQ(pane->actBackground->Caption, "Background|(3-8)");
    a->SetNumFitPoints(4);
    EXPECT_EQ(pane->seFitPoints->Value(), 4);
    // The action switches between the two methods, so from automatic one execution leads to
    // manual.
    pane->actThreshold->Execute();
    EXPECT_EQ(a->GetThresholdMethod(), FitPointsModel::tmManual);
    EXPECT_EQ(pane->btnThreshold->Caption(), "Threshold|(Manual)");
    // The check box toggles ShowFitPoints; the queries read the samples' fit points.
    pane->chkShowFitPoints->Click();
    EXPECT_TRUE(a->GetShowFitPoints());
    EXPECT_TRUE(pane->chkShowFitPoints->Checked());
    // The changed number of fit points made the old results invalid, so the points are read only
    // after a new calculation; each sample then has the four asked for.
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated);
    ASSERT_EQ(pane->NumberOfFitPoints(0), 4);
    double cycle = 0, fluor = 0;
    pane->FitPoints(0, 1, cycle, fluor);
    // The first index picks the fit point, the second its part: 0 for the cycle, 1 for the
    // fluorescence.
    EXPECT_EQ(cycle, a->GetFitPointsSample(0)->GetFitPoints()[1][0]);
    EXPECT_EQ(fluor, a->GetFitPointsSample(0)->GetFitPoints()[1][1]);
    EXPECT_EQ(pane->GetStdDev(), a->GetStandardDeviation());
    // Only the visible tab's designer draws, each its curves once its tab shows.
    EXPECT_EQ(pane->CycleChart->SeriesCount(), 12);
    // The sample selector's choice: every sample.
    pane->SelectionList->SelectAll(BaseViews::sdX);
    pane->SetPage(TFitPointsPane::pgAnalysis);
    int points = 0;
    for (int i = 0; i < pane->AnalysisChart->SeriesCount(); ++i)
        if (pane->AnalysisChart->Series(i)->Title == FitPointsViews::FitPointsSeriesTitle) points = pane->AnalysisChart->Series(i)->Count();
    // Four fit points for each of the six standards make 24. Other samples may add their own, so
    // this is a lower bound and not an exact count.
    EXPECT_GE(points, 4 * 6) << "the standards' fit points at least";
    EXPECT_TRUE(pane->PostNoiseDesigner->GetActive());
    // The analysis tab holds two charts, so showing it wakes the standard curve's designer along
    // with that of the curves.
    EXPECT_TRUE(pane->StdCurveDesigner->GetActive());
    EXPECT_FALSE(pane->AmpCurveDesigner->GetActive());
    EXPECT_FALSE(pane->LogAmpCurveDesigner->GetActive());
    pane->SetPage(TFitPointsPane::pgNoiseBand);
    EXPECT_TRUE(pane->LogAmpCurveDesigner->GetActive());
    EXPECT_FALSE(pane->PostNoiseDesigner->GetActive());
}

TEST_F(FitPointsPanesTest, TheEditsAreEnabledByTheirMethodAndTheRightToEdit) {
    TFitPointsAnalysis* a = Framework.NewPlate(8, 4, false, 40);
    ASSERT_NE(a, nullptr);
    TCountingPane* pane = NewPane(a);
    // The enabling checked below depends on method and right together, so the right is made
    // certain first; otherwise a disabled edit would prove nothing about the method.
    ASSERT_TRUE(pane->GetEditAnalysis());
    ASSERT_EQ(a->GetNoisebandMethod(), nbAuto);
    // With the automatic method the band and the multiplier are both computed, so neither edit
    // takes input. Each manual choice below opens just the one value it lets the user set.
    EXPECT_FALSE(pane->edNoiseBand->Enabled());
    EXPECT_FALSE(pane->edStdMultiplier->Enabled());
    EXPECT_FALSE(pane->edThreshold->Enabled()) << "automatic threshold";
    // Items are chosen by index: 1 is the band by fluorescence, 2 the multiple of the deviation.
    pane->btnNoiseband->Choose(1);
    EXPECT_EQ(a->GetNoisebandMethod(), nbFluor);
    EXPECT_EQ(pane->btnNoiseband->ItemIndex(), 1);
    EXPECT_TRUE(pane->edNoiseBand->Enabled());
    EXPECT_FALSE(pane->edStdMultiplier->Enabled());
    pane->btnNoiseband->Choose(2);
    EXPECT_EQ(a->GetNoisebandMethod(), nbStdDev);
    EXPECT_FALSE(pane->edNoiseBand->Enabled());
    EXPECT_TRUE(pane->edStdMultiplier->Enabled());
    // The multiplier typed goes through the object source.
    pane->edStdMultiplier->SetText("6");
    // Setting the text alone stores nothing; the apply handler is what carries it to the analysis.
    pane->edStdMultiplierApply();
    EXPECT_EQ(a->GetStdDevMultiplier(), 6);
    pane->edStdMultiplier->SetText("six");
    EXPECT_NO_THROW(pane->edStdMultiplierApply());
    EXPECT_EQ(a->GetStdDevMultiplier(), 6) << "text that is no number changes nothing";
    ASSERT_EQ(pane->Messages.size(), 1u);
    EXPECT_NE(pane->Messages[0].find("'six'"), std::string::npos) << pane->Messages[0];
    // After the failed entry the edit shows the stored value again, so the control and the
    // analysis do not drift apart.
    EXPECT_EQ(pane->edStdMultiplier->Text(), BaseModel::uZDutils::ztFormatFloat(6, BaseModel::zdfFitPointsSetting));
    a->SetThresholdMethod(FitPointsModel::tmManual);
    EXPECT_TRUE(pane->edThreshold->Enabled());
    EXPECT_TRUE(pane->seFirstCycle->Enabled());
    EXPECT_TRUE(pane->actBackground->Enabled);
    // A cycle cursor's drag holds the background statistics back until it ends.
    pane->FirstCycleBroker->OnChangeStart(pane->CurFirstCycle);
    EXPECT_TRUE(a->GetDelayStdDevCalc());
    pane->FirstCycleBroker->OnChangeDone(pane->CurFirstCycle);
    EXPECT_FALSE(a->GetDelayStdDevCalc());
    // A cursor rests while its value lies outside the visible range of its axis.
    EXPECT_TRUE(pane->CurFirstCycle->Active);
    ChartKit::TChartAxis& bottom = pane->CycleChart->BottomAxis();
    // The axis is taken off automatic scaling so that the limits set here stay as they are.
    bottom.Automatic = false;
    // The cursors stand at cycles 1 and 40, so a view from 10 to 39 leaves out both, the last one
    // by a single cycle.
    bottom.SetMinMax(10, 39);
    pane->UpdateCursors();
    EXPECT_FALSE(pane->CurFirstCycle->Active);
    EXPECT_FALSE(pane->CurLastCycle->Active);
    bottom.SetMinMax(1, 40);
    pane->UpdateCursors();
    EXPECT_TRUE(pane->CurFirstCycle->Active) << "the edges belong to the range";
    EXPECT_TRUE(pane->CurLastCycle->Active);
    // Without the right to edit nothing is enabled.
    ShellTest::TGrantedRights::Granted = {};
    // Emptying the list alone changes nothing in the pane; it takes the rights over when it
    // evaluates them.
    pane->EvaluateAccessRights();
    ASSERT_FALSE(pane->GetEditAnalysis());
    for (UiKit::TControl* control : std::initializer_list<UiKit::TControl*>{
             pane->edThreshold, pane->edStdMultiplier, pane->seFirstCycle, pane->seLastCycle, pane->seFitPoints,
             pane->chkShowFitPoints, pane->btnNoiseband, pane->btnBackground, pane->btnThreshold})
        EXPECT_FALSE(control->Enabled()) << control->Name();
    EXPECT_FALSE(pane->actThreshold->Enabled);
    // Cycle 1 is visible again since the last change of the axis, so here only the missing right
    // can put the cursor to rest.
    EXPECT_FALSE(pane->CurFirstCycle->Active);
    EXPECT_FALSE(pane->ThresholdCursor->Active);
}

TEST_F(FitPointsPanesTest, BackgroundAboveTheNoiseBandIsShownOncePerCalculation) {
    TFitPointsAnalysis* a = Framework.NewPlate(8, 4, true, 40);
    ASSERT_NE(a, nullptr);
    TCountingPane* pane = NewPane(a);
    // A second pane on its own analysis listens at the same time. The warning is published to
    // every subscriber, so each pane must compare the article's analysis with its own.
    TCountingPane* other = NewPane(Framework.NewPlate(4, 3, false, 40));
    EXPECT_TRUE(pane->Messages.empty()) << "the automatic band lies above every background";
    // A band below the background's readings.
    a->SetNoiseBand(1);
    a->Calculate(false);
    ASSERT_EQ(pane->Messages.size(), 1u);
    EXPECT_EQ(pane->Messages[0], "Some samples exceed the noiseband value in the background calculation region.");
    EXPECT_TRUE(other->Messages.empty()) << "another analysis's pane stays silent";
    // The settings stay the same; the results are only declared invalid so that a second
    // calculation runs. It warns again, which shows that the message is tied to the calculation
    // and not shown just once in the pane's life.
    a->InvalidateCalculation();
    a->Calculate(false);
    EXPECT_EQ(pane->Messages.size(), 2u);
}

// ---- The service

TEST_F(FitPointsPanesTest, TheServiceRegistersTheReportSectionUntilItUnloads) {
    // The report service reads its template folder from the configuration, so the entry is written
    // before the service is loaded.
    Framework.Harness.ConfigFolder("KORAL_Report_Service")
        ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    Intf<BaseRuntime::IService> service = Framework.Harness.Load(FitPointsCUIAlias);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Fit Points CUI User Interface");
    // Loading alone registers nothing: the service waits until all services are loaded, which is
    // announced here.
    Framework.Harness.Manager->AfterLoad();
    Pump();
    EXPECT_TRUE(reports->GetChartDesignIntf(FitPointsViews::FitPointsPostNoiseDesignerName));
    // The sample editor's units: the standard-curve chart's editor among them.
    EXPECT_TRUE(BaseViews::ChartRegistry()->GetChartEditorClass(QuantViews::StdCurveChartName));
    TFitPointsAnalysis* a = Framework.NewPlate(4, 3, false);
    EXPECT_TRUE(reports->GetObjectIntf(RootOf(a).get()));
    // The test gives up its own reference first, so that it does not keep the service alive across
    // the unloading.
    service = nullptr;
    ASSERT_TRUE(Framework.Harness.Unload(FitPointsCUIAlias));
    // The report service itself stays loaded, so these queries still get an answer, and an empty
    // one shows that the entries were taken back.
    EXPECT_FALSE(reports->GetChartDesignIntf(FitPointsViews::FitPointsPostNoiseDesignerName));
    EXPECT_FALSE(reports->GetObjectIntf(RootOf(a).get()));
    EXPECT_FALSE(BaseViews::ChartRegistry()->GetChartEditorClass(QuantViews::StdCurveChartName));
}

} // namespace FitPointsPanesTests
