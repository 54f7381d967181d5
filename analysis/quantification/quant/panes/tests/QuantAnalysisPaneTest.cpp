// The common quantification pane offscreen on a second-derivative analysis of the analysis tests' experiment, in a
// small concrete pane of the tests that supplies the chart and the statistics frame: the form and its bindings,
// the standard button following the curve type, the efficiency dialog answered in its modal loop, the stat-mode
// button and the rights, the question after an invalidated external curve, the replicate statistics selecting
// samples, navigation and the statistics columns of target information.

#include "analysis/quantification/quant/panes/fBaseQuantAnalysisPane.h"
#include "analysis/framework/impAnlsStat.h"
#include "analysis/quantification/quant/impQuantFilterControllers.h"
#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/fIDChartBar.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <QLineEdit>
#include <QPushButton>

namespace QuantAnalysisPaneTests {

using namespace QuantModel;
using namespace QuantPanes;
using Rtl::Intf;
using QuantViewsKit::Pump;

// The concrete pane of the tests: the chart and the statistics frame in the chart area, the dialogs recorded.
class TTestQuantPane : public TEMBaseQuantPane {
    TN_CLASS(TTestQuantPane, TEMBaseQuantPane)
public:
    // The pane owns both controls. The statistics frame takes the bottom edge, and the chart fills
    // what is left of the container.
    explicit TTestQuantPane(Rtl::TComponent* owner = nullptr) : TEMBaseQuantPane(owner) {
        Stats = Rtl::New<TStdCurveStatistics>(this);
        Stats->SetName("StdCurveStats");
        Stats->SetParent(pnlGraphPanelContainer);
        Stats->SetAlign(UiKit::alBottom);
        Chart = Rtl::New<QuantViewsKit::TQuantTestChart>(this);
        Chart->SetName("QuantChart");
        Chart->SetParent(pnlGraphPanelContainer);
        Chart->SetAlign(UiKit::alClient);
        Chart->SetShowChartBar(true);
    }
    // The chart and the frame stay owned by this pane; the caller gets plain pointers to them.
    BaseViews::TBaseDesignedChart* GetStandardCurveChart() override { return Chart; }
    TStdCurveStatistics* GetStandardCurveStats() override { return Stats; }
    bool GetShowCalls() override { return ShowCalls; }
    // Recording the text in place of a message box lets a test run on without a window to close,
    // and compare the words afterwards.
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    // Answer is the reply to give, set by the test beforehand; it starts as false, which stands
    // for No.
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }

    QuantViewsKit::TQuantTestChart* Chart = nullptr;
    TStdCurveStatistics* Stats = nullptr;
    bool ShowCalls = false;
    bool Answer = false;
    std::vector<std::string> Messages, Questions;
};
const Rtl::TClassRegistrar RegisterTestPane(TTestQuantPane::StaticClass());

// Gives a test a started framework, an analysis of six samples and a set of rights. Panes made by
// NewPane belong to the fixture and go in TearDown, while the framework is still there.
class QuantAnalysisPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
        Framework.Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        // Granted is shared between tests, and one of them reduces it to the notes right, so it is
        // set anew for each test.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        Analysis = Framework.NewAnalysis(6);
        ASSERT_NE(Analysis, nullptr);
    }
    // The panes go first; pumping then works off what their removal may have left in the message
    // queue.
    void TearDown() override {
        Panes.clear();
        Pump();
    }
    // Follows the order a pane needs: the root before Initialize, which prepares the analysis's
    // sample list, then the rights, and the display last. The returned pointer is borrowed from
    // Panes and valid until TearDown.
    TTestQuantPane* NewPane() {
        auto* pane = Rtl::New<TTestQuantPane>();
        Panes.emplace_back(pane);
        pane->SetBounds(0, 0, 900, 600);
        pane->SetEMRoot(Root());
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        return pane;
    }
    Intf<IStdCurve> Curve() { return Analysis->GetStandardCurve(); }
    BaseStore::IEMRoot* Root() { return Rtl::As<BaseStore::IEMRoot>(Intf<IBaseQuantAnalysis>(Analysis)).get(); }
    // Samples 0 to 2 are replicates of sample 0, samples 3 to 5 of sample 3; all positive.
    void GiveReplicates() {
        Intf<BaseModel::IExperimentDataSource> data = Analysis->GetExpData();
        for (std::int32_t i = 0; i < 6; ++i) {
            Intf<BaseModel::ISampleInfo> info = data->GetAnlsAndSampleInfo()->GetSampleInfo(i);
            // The base is given as a sample index: 0 for samples 0 to 2 and 3 for samples 3 to 5,
            // which makes two groups of three.
            Rtl::As<BaseModel::IGeneralReplicateProperty>(info->PropertyByType("Replicate of", -1))->SetReplOf(i < 3 ? 0 : 3);
            // The values climb from 20 and 100 for sample 0 to 25 and 600 for sample 5, so the
            // members of a group differ and have a deviation to calculate.
            QuantViewsKit::GiveResults(QuantViewsKit::QuantSampleOf(Analysis, i), 20.0 + i, 100.0 * (i + 1));
        }
        // Comes last because the statistics are made from the groups and the results given above.
        Rtl::As<IBaseQuantAnalysisConvert>(Intf<IBaseQuantAnalysis>(Analysis))->CalcStdDeviation();
    }

    QuantViewsKit::TQuantFramework Framework;
    IBaseQuantAnalysis* Analysis = nullptr;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

TEST_F(QuantAnalysisPaneTest, TheFormBindsTheSamplesTheStatisticsAndTheThreeDesigns) {
    {
        // The title is read from a pane that has no analysis yet. The inner scope frees it before
        // the bound pane is made.
        Rtl::TOwned<TTestQuantPane> fresh(Rtl::New<TTestQuantPane>());
        EXPECT_EQ(fresh->lblTitle->Caption(), "Base Quantification Pane");
    }
    TTestQuantPane* pane = NewPane();
    // The sample list: Cp from the cycling pane, then the quantification's columns and their bindings.
    for (const auto& [name, caption] : std::vector<std::pair<const char*, const char*>>{
             {"tlcCrossingPoint", "Cp"}, {"tlcCalcConc", "Concentration"}, {"tlcStandard", "Standard"},
             {"tlcCall", "Call"}, {"tlcStatus", "Status"}}) {
        const int c = pane->SampleTreeList->ColumnByName(name);
        // The index is used to read the column on the next line, so a missing column has to end
        // the test here.
        ASSERT_GE(c, 0) << name;
        EXPECT_EQ(pane->SampleTreeList->Column(c).Caption, caption);
    }
    const std::vector<std::string>& bindings = pane->SampleTblBroker()->Columns;
    const std::vector<std::string> expected = {"tlcCrossingPoint=CPdisplay", "tlcCalcConc=ConcDisplay",
                                               "tlcStandard=Concentration", "tlcCall=Call",
                                               "tlcStatus=StatusDisplay", "tlcTargetName=TargetName"};
    ASSERT_GE(bindings.size(), expected.size());
    // Compares just the tail, since the bindings before it come from the base panes. With ten
    // bindings and six expected ones the comparison starts at the fifth; the size check before it
    // keeps the start inside the list.
    EXPECT_EQ(std::vector<std::string>(bindings.end() - static_cast<std::ptrdiff_t>(expected.size()), bindings.end()),
              expected);
    EXPECT_NE(dynamic_cast<BaseViews::TColumnHighlightTableBroker*>(pane->SampleTblBroker()), nullptr);
    EXPECT_NE(dynamic_cast<QuantViews::TQuantObjectSource*>(pane->SampleObjectSource()), nullptr);
    // No calls in this analysis: the Call column is hidden, and shown for a pane that shows them.
    EXPECT_FALSE(pane->SampleTreeList->ColumnShown(pane->SampleTreeList->ColumnByName("tlcCall")));
    // The flag is read while the pane initializes, so changing it takes a second Initialize to
    // show the column.
    pane->ShowCalls = true;
    pane->Initialize();
    EXPECT_TRUE(pane->SampleTreeList->ColumnShown(pane->SampleTreeList->ColumnByName("tlcCall")));
    // The statistics broker.
    EXPECT_EQ(pane->StatisticsBroker->Name(), "cStatisticsTableBroker");
    EXPECT_EQ(pane->StatisticsBroker->CursorName, "StatisticsCursor");
    EXPECT_EQ(pane->StatisticsBroker->Columns,
              (std::vector<std::string>{"tlcSamples=SampleIDs", "tlcCPmean=CPAverage", "tlcCPstdDev=CPDeviation",
                                        "tlcConcMean=ConcAverage", "tlcConcStdDev=ConcDeviation"}));
    EXPECT_EQ(pane->pnlStatisticsTitle->Caption(), "Replicate Statistics");
    // The buttons: the four curve items by their actions, mean and median, navigation hidden.
    ASSERT_EQ(pane->btnMultiStdCurve->ItemCount(), 4);
    // The order matters beyond the captions: other tests pick items by index, 1 for the run's own
    // curve, 2 for the external one and 3 for the efficiency.
    const char* items[] = {"Save as external", "Std Curve|(In run)", "Std Curve|(External)", "Use Efficiency"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pane->btnMultiStdCurve->ItemCaption(i), items[i]);
    ASSERT_EQ(pane->btnStatMode->ItemCount(), 2);
    EXPECT_EQ(pane->btnStatMode->ItemCaption(0), "Mean");
    EXPECT_EQ(pane->btnStatMode->ItemCaption(1), "Median");
    EXPECT_FALSE(pane->btnNavigation->Visible());
    // The three designs on the one chart, the standard curve active.
    EXPECT_EQ(pane->FluorHistDesigner->GetDisplayName(), "Fluorescence History");
    EXPECT_EQ(pane->FluorHistDesigner->GetChartBarClass(), "TFluorHistChartBar");
    EXPECT_EQ(pane->MeltPeakDesigner->GetDisplayName(), "Melting Peaks");
    EXPECT_EQ(pane->MeltPeakDesigner->GetChartBarClass(), "TMeltPeakChartBar");
    EXPECT_EQ(pane->StdCurveDesigner->GetDisplayName(), "Standard Curves");
    EXPECT_EQ(pane->StdCurveDesigner->GetChartBarClass(), "TIDChartBar");
    EXPECT_EQ(pane->Chart->DesignerLinks().Count(), 3);
    // The chart hands out an interface, so the designer is converted to that interface first to
    // compare like with like.
    EXPECT_EQ(pane->Chart->GetActiveDesigner().get(), static_cast<BaseViews::IChartDesigner*>(pane->StdCurveDesigner));
    EXPECT_EQ(pane->StdCurveDesigner->GetAnalysis().get(), Analysis);
    Intf<BaseViews::IZDChartBar> bar = pane->Chart->GetActiveChartBar();
    ASSERT_TRUE(bar) << "the standard-curve design's bar, made by its class name";
    auto* idBar = dynamic_cast<BaseViews::TIDChartBar*>(bar->GetControl());
    ASSERT_NE(idBar, nullptr);
    Intf<BaseModel::IChannelRatio> ratio = Analysis->GetChannelRatio();
    ASSERT_TRUE(ratio);
    // The ratio is handed to the bar directly, first a real one and then null, which must empty
    // the label instead of leaving the old channel.
    idBar->ChannelRatioChanged(ratio.get(), true);
    EXPECT_EQ(idBar->lblChannel->Caption(), "Channel: " + ratio->AsString());
    idBar->ChannelRatioChanged(nullptr, true);
    EXPECT_EQ(idBar->lblChannel->Caption(), "");
    EXPECT_TRUE(pane->StdCurveDesigner->GetActive());
    EXPECT_TRUE(pane->FluorHistDesigner->GetActive());
    EXPECT_TRUE(pane->MeltPeakDesigner->GetActive());
    // The fluorescence history of a quantification is drawn over its baseline.
    int baselines = 0;
    // Finds the history's link among the three and counts it if its settings use the baseline. The
    // total must be 1: a 0 would mean that the link is missing or that its baseline is off.
    for (std::int32_t i = 0; i < pane->Chart->DesignerLinks().Count(); ++i) {
        BaseViews::TDesignerLink* link = pane->Chart->DesignerLinks().Items(i);
        if (link->GetDesigner().get() != static_cast<BaseViews::IChartDesigner*>(pane->FluorHistDesigner)) continue;
        ASSERT_TRUE(link->GetSettings());
        baselines += link->GetSettings()->GetUseBaseLine() ? 1 : 0;
    }
    EXPECT_EQ(baselines, 1);
    // The concentration column names the experiment's units, none here.
    pane->UpdateConcCaption();
    EXPECT_EQ(pane->SampleTreeList->Column(pane->SampleTreeList->ColumnByName("tlcCalcConc")).Caption,
              "Concentration");
    // The picture goes below the working directory, which must be writable, as a failed save fails
    // the test.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
    std::filesystem::create_directories(folder);
    // The pane has to be visible and its messages handled before the grab, so that the picture
    // shows the finished layout.
    pane->SetVisible(true);
    Pump();
    EXPECT_TRUE(pane->Widget()->grab().save(QString::fromStdString((folder / "quant-analysis-pane.png").string())));
    // The root goes: the designs lose the analysis and stop.
    pane->EMRootChanging(nullptr);
    EXPECT_FALSE(pane->StdCurveDesigner->GetAnalysis());
    EXPECT_FALSE(pane->StdCurveDesigner->GetActive());
    EXPECT_FALSE(pane->FluorHistDesigner->GetActive());
    EXPECT_FALSE(pane->MeltPeakDesigner->GetActive());
}

TEST_F(QuantAnalysisPaneTest, TheStandardButtonAndTheStatisticsFrameFollowTheCurveType) {
    TTestQuantPane* pane = NewPane();
    Analysis->UseInRunCurve();
    // Called by hand here; from the next change on, the button is refreshed by the notice instead.
    pane->SetStandardButton();
    EXPECT_EQ(pane->btnMultiStdCurve->ItemIndex(), 1);
    Analysis->UseStandardEfficiency(1.9, false);
    // Makes sure that the curve really changed its type, as the checks on the button and the frame
    // mean nothing otherwise.
    ASSERT_EQ(Curve()->GetCurveType(), ctEfficiency);
    pane->HandleAnalysisChanged(nullptr, Root(), "StdCurve",
                                BaseStore::mtUpdate);
    EXPECT_EQ(pane->btnMultiStdCurve->ItemIndex(), 3) << "Use Efficiency";
    // The button follows the notice, while this update decides on the frame. An efficiency curve
    // has no fitted line to describe, so the frame and the chart are both reported as hidden.
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->Stats->Visible());
    EXPECT_FALSE(pane->StdCurveChartVisible());
    // Back to the run's own curve: the frame shows while the standard-curve design is the chart's.
    Analysis->UseInRunCurve();
    pane->HandleAnalysisChanged(nullptr, Root(), "StdCurve",
                                BaseStore::mtUpdate);
    EXPECT_EQ(pane->btnMultiStdCurve->ItemIndex(), 1);
    // No update call stands in between: the change of curve and its notice are enough to bring the
    // frame back.
    EXPECT_TRUE(pane->Stats->Visible());
    // The curve is still the run's own, so the frame now hides for the other reason, that a
    // different design is on the chart.
    pane->Chart->SetActiveDesigner(pane->FluorHistDesigner);
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->Stats->Visible());
    // The menu's closing sets the button back from a choice that did not change the curve.
    pane->btnMultiStdCurve->OpenSelection();
    // Moves the button alone and leaves the curve in run. Closing the menu must therefore return
    // the index from 2 to 1.
    pane->btnMultiStdCurve->SetItemIndex(2);
    pane->btnMultiStdCurve->CloseSelection();
    EXPECT_EQ(pane->btnMultiStdCurve->ItemIndex(), 1);
}

TEST_F(QuantAnalysisPaneTest, UseEfficiencyProposesTwoChecksTheTextAndAppliesAValidNumber) {
    TTestQuantPane* pane = NewPane();
    // An analysis that wants an anchor standard and has none refuses, with its reason and no dialog.
    Analysis->SetExtStdReqAnchor(true);
    std::string why;
    // Checks the refusal at its source and keeps the analysis's reason, which the pane must then
    // show word for word.
    ASSERT_FALSE(Analysis->CanUseEfficiency(why));
    pane->actStdCurveSetEfficiency->Execute();
    EXPECT_EQ(pane->Messages, std::vector<std::string>{why});
    Analysis->SetExtStdReqAnchor(false);
    // Starts from the run's own curve, so that an efficiency curve found later can only come from
    // the dialog.
    Analysis->UseInRunCurve();
    // An efficiency of 0 is no usable proposal; the dialog is expected to offer 2.00 in its place.
    Curve()->SetEfficiency(0);
    struct TCase {
        const char* Typed;
        // Null stands for some message whose wording is not fixed here, and "" for no message.
        const char* Shown;   // the box's message while the text stands
        // Null means that OK must pass without a message.
        const char* Message; // after OK
        bool Applied;
    };
    // The three stop at different points: "abc" is no number, "3.5" is a number but refused as an
    // efficiency, and "1.85" passes both checks. The valid one must stay last, since it changes
    // the curve and the refusals expect a proposal of 2.00.
    const TCase cases[] = {
        {"abc", "\"abc\" is not a valid number.", "abc is not a valid efficiency.", false},
        {"3.5", nullptr, "3.5 is not a valid efficiency.", false},
        {"1.85", "", nullptr, true},
    };
    for (const TCase& c : cases) {
        pane->Messages.clear();
        std::string proposed, title, prompt, shown;
        // Has to be set up before Execute, which does not return until the dialog is closed; the
        // function runs while the dialog is open and closes it.
        TnTest::WhenModal([&](QWidget* window) {
            title = window->windowTitle().toStdString();
            if (auto* l = window->findChild<QLabel*>(ViewKit::InputQueryPromptName)) prompt = l->text().toStdString();
            auto* edit = window->findChild<QLineEdit*>(ViewKit::InputQueryEditName);
            ASSERT_NE(edit, nullptr);
            // The proposal is read before the typed text replaces it. The box's message is read
            // after the typing and before OK, because it belongs to the text that stands at that
            // moment.
            proposed = edit->text().toStdString();
            edit->setText(c.Typed);
            if (auto* m = window->findChild<QLabel*>(ViewKit::InputQueryMessageName)) shown = m->text().toStdString();
            window->findChild<QPushButton*>(ViewKit::InputQueryOkName)->click();
        });
        pane->actStdCurveSetEfficiency->Execute();
        EXPECT_EQ(title, "Standard Curve Efficiency") << c.Typed;
        EXPECT_EQ(prompt, "Enter Efficiency");
        if (c.Shown) {
            EXPECT_EQ(shown, c.Shown) << c.Typed;
        } else {
            EXPECT_FALSE(shown.empty()) << "the efficiency test's reason for " << c.Typed;
        }
        if (c.Message) {
            EXPECT_EQ(pane->Messages, std::vector<std::string>{c.Message});
        } else {
            EXPECT_TRUE(pane->Messages.empty());
        }
        if (c.Applied) {
            // The type and the value are both checked: the dialog has to switch the curve to an
            // efficiency as well as store the number.
            EXPECT_EQ(Curve()->GetCurveType(), ctEfficiency);
            EXPECT_DOUBLE_EQ(Curve()->GetEfficiency(), 1.85);
        } else {
            EXPECT_EQ(proposed, "2.00") << "a curve of efficiency 0 proposes 2";
            EXPECT_NE(Curve()->GetCurveType(), ctEfficiency);
        }
    }
    // The next time the current efficiency is proposed; Cancel changes nothing.
    std::string proposed;
    // Runs on the curve left by the last case, so the proposal is now its 1.85 and no longer the
    // substitute 2.00.
    TnTest::WhenModal([&](QWidget* window) {
        proposed = window->findChild<QLineEdit*>(ViewKit::InputQueryEditName)->text().toStdString();
        window->findChild<QPushButton*>(ViewKit::InputQueryCancelName)->click();
    });
    pane->actStdCurveSetEfficiency->Execute();
    EXPECT_EQ(proposed, "1.85");
    EXPECT_TRUE(pane->Messages.empty());
    // A handler of the owner replaces the dialog.
    int asked = 0;
    // No dialog is prepared for this call, so the handler has to take its place completely; it is
    // given the pane and the analysis to work on.
    pane->OnSetEfficiency = [&](Rtl::TObject* sender, IBaseQuantAnalysis* analysis) {
        ++asked;
        EXPECT_EQ(sender, pane);
        EXPECT_EQ(analysis, Analysis);
    };
    pane->actStdCurveSetEfficiency->Execute();
    EXPECT_EQ(asked, 1);
}

TEST_F(QuantAnalysisPaneTest, TheStatModeButtonSetsTheMethodAndNamesTheColumnsUnderTheRights) {
    TTestQuantPane* pane = NewPane();
    // Looks the column up by name at each call, so it reads the current caption wherever the
    // column stands.
    auto caption = [&](const char* name) { return pane->dtlStatistics->Column(pane->dtlStatistics->ColumnByName(name)).Caption; };
    EXPECT_EQ(pane->btnStatMode->ItemIndex(), 0);
    EXPECT_EQ(caption("tlcCPmean"), "Mean Cp");
    // Changes the analysis through the action; the notice that follows is what has to move the
    // button and rename the columns.
    pane->actStatModeMedian->Execute();
    EXPECT_EQ(Analysis->GetStatMethod(), qsMedian);
    pane->HandleAnalysisChanged(nullptr, Root(), "StatMethod",
                                BaseStore::mtUpdate);
    EXPECT_EQ(pane->btnStatMode->ItemIndex(), 1);
    EXPECT_EQ(caption("tlcConcMean"), "Median conc");
    EXPECT_EQ(caption("tlcCPmean"), "Median Cp");
    pane->actStatModeMean->Execute();
    // The way back uses the button's own refresh without a notice, which must rename the columns
    // as well.
    pane->SetStatModeButton();
    EXPECT_EQ(Analysis->GetStatMethod(), qsMean);
    EXPECT_EQ(caption("tlcConcMean"), "Mean conc");
    // The analysis's own notice refreshes the button; a notice of another object changes nothing.
    Analysis->SetStatMethod(qsMedian);
    EXPECT_EQ(pane->btnStatMode->ItemIndex(), 1);
    // Puts the button deliberately out of step with the analysis, which is still on the median. If
    // the notice without an object were accepted, the button would jump back to 1.
    pane->btnStatMode->SetItemIndex(0);
    pane->HandleAnalysisChanged(nullptr, nullptr, "StatMethod", BaseStore::mtUpdate);
    EXPECT_EQ(pane->btnStatMode->ItemIndex(), 0);
    // A choice on the button runs its item's action.
    pane->btnStatMode->OpenSelection();
    // The method goes from median back to mean, which shows that the item ran its action and did
    // not just move the button.
    pane->btnStatMode->Choose(0);
    EXPECT_EQ(Analysis->GetStatMethod(), qsMean);
    // Just the number of messages is compared, so the wording of the refusal does not matter here.
    const std::size_t messages = pane->Messages.size();
    pane->btnMultiStdCurve->OpenSelection();
    pane->btnMultiStdCurve->Choose(3);
    EXPECT_EQ(pane->Messages.size(), messages + 1) << "the efficiency command ran and was refused";
    // Without the right to edit the analysis the curve and mode commands are off, the multi-button too.
    EXPECT_TRUE(pane->actStdCurveInRun->Enabled);
    EXPECT_TRUE(pane->btnStatMode->Enabled());
    // Takes the analysis right away from the open pane; nothing changes until EvaluateAccessRights
    // reads the rights again.
    ShellTest::TGrantedRights::Granted = {"Analysis Notes"};
    pane->EvaluateAccessRights();
    for (UiKit::TAction* a : {pane->actStdCurveInRun, pane->actStdCurveExternal, pane->actStdCurveSetEfficiency,
                              pane->actStatModeMean, pane->actStatModeMedian})
        EXPECT_FALSE(a->Enabled) << a->Caption;
    EXPECT_FALSE(pane->btnStatMode->Enabled());
    // The multi-button offers four commands. Three are off for want of the right and saving has no
    // valid curve, so nothing is left to choose.
    EXPECT_FALSE(pane->btnMultiStdCurve->Enabled()) << "nothing to save either";
}

TEST_F(QuantAnalysisPaneTest, SavingNeedsAValidCalculatedCurveAndAnInvalidatedCurveAsksOnce) {
    TTestQuantPane* pane = NewPane();
    Analysis->UseInRunCurve();
    ASSERT_FALSE(Curve()->GetIsValid()) << "the run's own curve, not calculated";
    // The update switches the action by the state of the curve, so it has to run before Enabled is
    // read.
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->actStdCurveSaveExternal->Enabled);
    // Calls the handler directly, past the disabled action, to show that it checks the curve
    // itself and gives its reason.
    pane->actStdCurveSaveExternalExecute(nullptr);
    EXPECT_EQ(pane->Messages, std::vector<std::string>{"Standard curve is invalid, unable to save."});
    // The question; No keeps the state and runs nothing.
    pane->Messages.clear();
    // Kept for the comparison after the answer No, which must leave the curve's type as it was.
    const TStdCurveType before = Curve()->GetCurveType();
    // Answer is still false here, so the pane gets a No and must not go on to the external-curve
    // command.
    pane->HandleAnalysisChanged(nullptr, Root(), "InvalidateCurve", BaseStore::mtUpdate);
    ASSERT_EQ(pane->Questions.size(), 1u);
    EXPECT_EQ(pane->Questions[0], "This change has made the external standard curve no longer applicable.||Do you "
                                  "want to select a different standard curve?");
    EXPECT_TRUE(pane->Messages.empty());
    EXPECT_EQ(Curve()->GetCurveType(), before);
    // Yes runs the external-curve command: this run's standards refuse one, and the analysis says why.
    pane->Answer = true;
    std::string why;
    // Asks the analysis for its reason first; the pane's message is compared with that text and
    // not with a copy in the test.
    ASSERT_FALSE(Analysis->CanApplyExternalStdCurve(why));
    pane->HandleAnalysisChanged(nullptr, Root(), "InvalidateCurve", BaseStore::mtUpdate);
    EXPECT_EQ(pane->Questions.size(), 2u);
    EXPECT_EQ(pane->Messages, std::vector<std::string>{why});
    // Names are compared as they are written.
    pane->HandleAnalysisChanged(nullptr, Root(), "invalidatecurve", BaseStore::mtUpdate);
    EXPECT_EQ(pane->Questions.size(), 2u);
}

TEST_F(QuantAnalysisPaneTest, StatisticsRowsSelectTheirSamplesAndNoStatisticsHideThePanel) {
    TTestQuantPane* pane = NewPane();
    // Without replicates there are no rows, and the splitter must go together with the panel.
    pane->AdjustStatisticsPanel();
    EXPECT_FALSE(pane->pnlStatistics->Visible()) << "no statistics";
    EXPECT_FALSE(pane->splStatistics->Visible());
    GiveReplicates();
    // The source has to read the new statistics before the panel is adjusted, as the panel's
    // showing and height depend on its rows.
    pane->StatisticsSource->Refresh();
    pane->AdjustStatisticsPanel();
    ASSERT_EQ(pane->StatisticsSource->GetRowCount(), 2);
    EXPECT_TRUE(pane->pnlStatistics->Visible());
    EXPECT_TRUE(pane->splStatistics->Visible());
    // The panel may take a quarter of the height that it shares with the sample list; the 1 allows
    // for rounding. With 300 for the list and 100 for the panel the limit is 400 / 4 + 1 = 101.
    EXPECT_LE(pane->pnlStatistics->Height(),
              (pane->SampleTreeList->Height() + pane->pnlStatistics->Height()) / 4 + 1);
    // The columns share the client width, the first one taking what is left.
    int sum = 0;
    for (int i = 0; i < pane->dtlStatistics->ColumnCount(); ++i) sum += pane->dtlStatistics->ColumnWidth(i);
    // The widths must add up exactly; a sum below or above would leave a gap or push the last
    // column out of view.
    EXPECT_EQ(sum, pane->dtlStatistics->ClientWidth());
    EXPECT_GE(pane->dtlStatistics->ColumnWidth(0), pane->dtlStatistics->ColumnWidth(1));
    // The second group's row selects samples 3 to 5 only.
    for (int r = 0; r < pane->SampleTreeList->NodeCount(); ++r) pane->SampleTreeList->SetRowSelected(r, true);
    // The samples were all selected just before, so the selection has to take three away as well
    // as keep three.
    pane->dtlStatistics->SetRowSelected(0, false);
    pane->dtlStatistics->SetRowSelected(1, true);
    pane->SelectSamplesOfStatistics();
    std::vector<std::int32_t> selected;
    // Collects positions rather than row numbers, as the rows may stand in another order than the
    // samples; sorting then makes the lists comparable.
    for (int r = 0; r < pane->SampleTreeList->NodeCount(); ++r)
        if (pane->SampleTreeList->RowSelected(r))
            selected.push_back(
                Rtl::As<AnalysisModel::IAnalysisSample>(pane->SampleObjectSource()->GetWorkObject(r))->GetPosition());
    std::sort(selected.begin(), selected.end());
    Intf<AnalysisModel::IAnlsStatistic> second =
        Rtl::As<AnalysisModel::IAnlsStatistic>(pane->StatisticsSource->GetWorkObject(1));
    // The order of the two groups is not assumed. The base position of the second row tells which
    // group it is, and with it which three samples to expect.
    const std::int32_t base = second->GetBasePosition();
    EXPECT_EQ(selected, base == 3 ? (std::vector<std::int32_t>{3, 4, 5}) : (std::vector<std::int32_t>{0, 1, 2}))
        << second->GetSampleIDs();
}

TEST_F(QuantAnalysisPaneTest, NavigationIsPostedOnceAndCanBeEnabledAgain) {
    TTestQuantPane* pane = NewPane();
    int calls = 0;
    Rtl::TObject* seen = nullptr;
    // Navigation takes the place of the mean and median button, so the two are checked together:
    // one appears as the other goes.
    pane->EnableNavigation("Back to Run", [&](Rtl::TObject* p) {
        ++calls;
        seen = p;
    });
    EXPECT_FALSE(pane->btnStatMode->Visible());
    EXPECT_TRUE(pane->btnNavigation->Visible());
    EXPECT_EQ(pane->btnNavigation->Caption(), "Back to Run");
    // The click just posts a message. The callback must not have run yet, and the message must be
    // seen waiting.
    pane->btnNavigation->Click();
    EXPECT_EQ(calls, 0) << "deferred to the pane's message";
    EXPECT_TRUE(pane->NavigationTarget().Waiting(WM_QUANT_NAVIGATION));
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, pane);
    // A second click on the still visible button finds the callback used up, so the count stays at
    // 1.
    pane->btnNavigation->Click();
    Pump();
    EXPECT_EQ(calls, 1) << "the callback is used once";
    pane->DisableNavigation();
    EXPECT_FALSE(pane->btnNavigation->Visible());
    EXPECT_TRUE(pane->btnStatMode->Visible());
    // After the callback was used and navigation disabled, a new callback must work again, taking
    // the count from 1 to 2.
    pane->EnableNavigation("Again", [&](Rtl::TObject*) { ++calls; });
    pane->btnNavigation->Click();
    Pump();
    EXPECT_EQ(calls, 2);
}

TEST_F(QuantAnalysisPaneTest, TargetColumnsReachTheStatisticsAndTheTemplateAndFilterControlsHide) {
    TTestQuantPane* pane = NewPane();
    // The column is made in the statistics table and bound in its broker by the one call; the
    // property is bound as the name with a "$" before it.
    pane->AddOrShowTargetColumn("tlcTargetGene", "Gene");
    const int c = pane->dtlStatistics->ColumnByName("tlcTargetGene");
    ASSERT_GE(c, 0);
    EXPECT_EQ(pane->dtlStatistics->Column(c).Caption, "Gene");
    EXPECT_EQ(pane->dtlStatistics->Column(c).Width, 100);
    EXPECT_TRUE(pane->dtlStatistics->Column(c).Centered);
    EXPECT_EQ(pane->StatisticsBroker->Columns.back(), "tlcTargetGene=$Gene");
    // Hides the column first, so that the second call has something to do: it must show the same
    // index again and not add another column.
    pane->dtlStatistics->SetColumnVisible(c, false);
    pane->AddOrShowTargetColumn("tlcTargetGene", "Gene");
    EXPECT_EQ(pane->dtlStatistics->ColumnByName("tlcTargetGene"), c) << "shown again, not made twice";
    EXPECT_TRUE(pane->dtlStatistics->ColumnShown(c));
    // Hiding the template control moves the notes and calculate buttons one place left.
    const int templates = pane->btnTemplates->Left(), notes = pane->btnNotes->Left(), calc = pane->btnCalculate->Left();
    pane->SetShowTemplate(false);
    EXPECT_FALSE(pane->btnTemplates->Visible());
    // Notes moves to where templates was, and calculate to where notes was. Showing the control
    // again must restore the old places.
    EXPECT_EQ(pane->btnNotes->Left(), templates);
    EXPECT_EQ(pane->btnCalculate->Left(), notes);
    pane->SetShowTemplate(true);
    EXPECT_EQ(pane->btnCalculate->Left(), calc);
    EXPECT_TRUE(pane->GetShowFilterCombination());
    // Starts from the shown state checked just before, so the hidden button is the result of this
    // call.
    pane->SetShowFilterCombination(false);
    EXPECT_FALSE(pane->btnFilterComb->Visible());
    // The quantification filters take the caption, and lose it.
    Intf<AnalysisModel::IAnalysisFilterControllerSource> filters =
        Rtl::As<AnalysisModel::IAnalysisFilterControllerSource>(Intf<IBaseQuantAnalysis>(Analysis));
    Intf<QuantModel::IQuantFilterController> results = Rtl::Supports<QuantModel::IQuantFilterController>(filters->GetItems(0));
    // The first filter has to be one of the quantification's own, as the checks below read the
    // caption from it.
    ASSERT_TRUE(results);
    pane->ShowControlsInFilter("Results");
    EXPECT_TRUE(results->GetShowControls());
    EXPECT_EQ(results->GetControlsCaption(), "Results");
    // An empty caption is the way to switch the controls off, and it must also clear the text
    // given before.
    pane->ShowControlsInFilter("");
    EXPECT_FALSE(results->GetShowControls());
    EXPECT_EQ(results->GetControlsCaption(), "");
}

} // namespace QuantAnalysisPaneTests
