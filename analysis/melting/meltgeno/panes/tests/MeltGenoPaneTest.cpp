// The melt-genotyping pane offscreen on an analysis that the melt libraries calculated (a scripted grouping
// algorithm of the test aid): its form, the threshold sliders that keep the resolution below the score with their
// message, the temperature sliders' range and their binding to the window through the cursor brokers, the
// sensitivity, the standards selector, "Save as ext" only for the run's own or automatic groups, the question
// after "Std Invalid", the dialogs' texts without an application or without stored standards, the rights and the
// look. Message boxes are answered in their modal loops.

#include "analysis/melting/meltgeno/panes/MeltGenoGuiUtils.h"
#include "analysis/melting/meltgeno/panes/fMeltGenoAnalysisPane.h"
#include "analysis/melting/meltgeno/panes/fSampleEditorWorkflowMeltGeno.h"
#include "analysis/melting/meltgeno/panes/impMeltGenoCUI.h"
#include "analysis/melting/meltgeno/views/MeltGenoReport.h"
#include "app/basepanes/bpControls.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

#include "analysis/melting/grouping/views/impGroupingCharts.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/testsupport/Raises.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "analysis/melting/melt/views/impMeltCharts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <filesystem>

namespace MeltGenoPaneTests {

using namespace MeltGenoKit;
using namespace MeltGenoModel;
using namespace MeltGenoPanes;

// Answers every box that comes up with the button of that name and keeps the texts shown.
struct TBoxAnswers {
    // Declared before the registration that points to it, so the host is built first and outlives
    // the registration.
    QblFormsQt::TQtFormHost Host;
    BaseRuntime::QblForms::TFormHostRegistration Registration{&Host};
    std::vector<std::string> Shown;
    // Must be called before the step that opens the box, because a modal box does not return until
    // it is answered. The callback holds a pointer to this object, which therefore has to outlive
    // the box.
    void Expect(const char* button) {
        TnTest::WhenModal([this, button](QWidget* window) {
            if (auto* text = window->findChild<QLabel*>(QblFormsQt::MessageName)) Shown.push_back(text->text().toStdString());
            if (auto* b = window->findChild<QPushButton*>(button)) b->click();
        });
    }
};

// Gives the tests a calculated analysis on a plate of six samples, with the typing algorithm
// replaced by a script. A test loads the application if it needs one and then asks NewPane for a
// pane on the shared analysis.
class MeltGenoPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // The schema goes first and the experiment model before the detection service; AfterLoad
        // follows once the services and the bridge are there.
        Harness.Load("Schema");
        ASSERT_TRUE(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Harness.Load("KORAL_QualMutDetectService"));
        Bridge = LoadMeltBridge(Harness);
        Harness.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        ShellTest::TTestEMApplication::Reset();
        // These are the rights the panes find when NewPane evaluates them. They are static, so
        // they are set anew for each test.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        Typer = TTyperScript();
        // Puts the scripted algorithm behind the alias before the analysis is made and calculated.
        Swap = std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
        // Melting from 43.6 to 86.4 degrees: the analysis' window is 45 to 85.
        Root = NewPlate({{mstPosControl, "A"}, {}, {}, {mstNegControl, ""}, {}, {}}, Axis(43.6, 86.4, 128), "Plate 9");
        // A plain pointer into the experiment that Root holds; it must not be used once Root is
        // released.
        A = AddGenotyping(ObjectOf<TKitExperiment>(Root));
        ASSERT_NE(A, nullptr);
        A->Prepare();
        // The first list holds one value for each of the six samples, in turn 1 and 2. The script
        // has to be in place before Calculate asks for it.
        Typer.Answers = {{{1, 2, 1, 2, 1, 2}, {1, 2}}};
        A->Calculate(false);
        ASSERT_TRUE(A->GetCalculated());
    }
    // Takes things down in the reverse order of their use: the panes, which look at the analysis,
    // then the experiment, then the replaced algorithm and the bridge.
    void TearDown() override {
        Panes.clear();
        // Several rounds, because handling one queued event may queue another.
        for (int i = 0; i < 5; ++i) Core::processPending();
        A = nullptr;
        Root = nullptr;
        Swap.reset();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Core::processPending();
    }
    // Not part of SetUp, since one test starts by checking the dialogs while no application
    // exists.
    void LoadApplication() { ASSERT_TRUE(Harness.Load("ShellTestRightsApplication")); }
    // Goes by hand through the steps that bring a pane to life, in this order. The selection list
    // gets one entry per sample before Initialize, and the rights are evaluated before the
    // transfer. Panes owns the result, so tests use the pointer without deleting it.
    TMeltGenoPane* NewPane() {
        auto* pane = Rtl::New<TMeltGenoPane>();
        Panes.emplace_back(pane);
        pane->SetEMRoot(A->AsEMRoot());
        pane->SelectionList->UpdateDimensions(Rtl::Supports<IEMList>(A->GetSampleList())->GetCount(), 1);
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        pane->CreateDisplay();
        pane->AfterInsertIntoFrame(nullptr);
        return pane;
    }
    // Passes a change notice straight to the pane. Tests change the analysis first and announce
    // afterwards, so the pane reads the new value.
    void Announce(TMeltGenoPane* pane, const std::string& property) {
        pane->HandleAnalysisChanged(nullptr, A->AsEMRoot(), property, BaseStore::mtUpdate);
    }

    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    std::unique_ptr<TAliasSwap> Swap;
    Intf<IEMRoot> Root;
    TMeltGenoAnalysis* A = nullptr;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

TEST_F(MeltGenoPaneTest, TheFormCarriesItsTitleSlidersSelectorAndIsRegisteredUnderItsKey) {
    LoadApplication();
    {
        // A pane without a model object already has its title, so the title comes from
        // construction. The block ends this pane before the real one is made.
        Rtl::TOwned<UiKit::TControl> bare(Rtl::New<TMeltGenoPane>());
        EXPECT_EQ(dynamic_cast<TMeltGenoPane*>(bare.get())->lblTitle->Caption(), "Genotyping and Mutation Detection");
    }
    TMeltGenoPane* pane = NewPane();
    EXPECT_FALSE(pane->btnMaxPeaks->Visible());
    EXPECT_FALSE(pane->btnChemistry->Visible());
    const BaseViews::TPaneClassRec* registered = BaseViews::PaneFactory().PaneClasses().Find(MeltGenoPaneKey);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->PaneClass, UiKit::ComponentClass<TMeltGenoPane>());
    EXPECT_EQ(registered->Caption, "Qualitative Mutation Detection Analysis Pane");
    std::vector<std::string> items;
    for (int i = 0; i < pane->btnMultiStds->ItemCount(); ++i) items.push_back(pane->btnMultiStds->Items(i).Caption);
    EXPECT_EQ(items, (std::vector<std::string>{"Save as ext", "Auto Group", "In-run", "External"}));
    // Index 1 is "Auto Group" in the list above, the mode in which the analysis was calculated.
    EXPECT_EQ(pane->btnMultiStds->ItemIndex(), 1);
    // Called twice on purpose: the second call must not put the title "Standards" in front of a
    // caption that already has it.
    pane->UpdateStandardsButton();
    pane->UpdateStandardsButton();
    EXPECT_EQ(pane->actStdAutoGroup->Caption, "Standards|(Auto Group)") << "the title once";
    const std::vector<std::pair<GroupingPanes::TTrackbarEditFrame*, const char*>> sliders = {
        {pane->tbefMinTemp, "Minimum Temperature"}, {pane->tbefMaxTemp, "Maximum Temperature"},
        {pane->tbefScore, "Score Threshold"}, {pane->tbefResolution, "Resolution Threshold"}};
    for (const auto& [frame, caption] : sliders) EXPECT_EQ(frame->Caption(), caption);
    EXPECT_TRUE(pane->tbefMinTemp->GetIntegerOnly());
    EXPECT_FALSE(pane->tbefScore->GetIntegerOnly());
    EXPECT_EQ(pane->tbefScore->GetFormatType(), BaseModel::zdfScore);
    EXPECT_EQ(pane->cbSensitivity->ItemTexts(), (std::vector<std::string>{"Normal", "High"}));
    EXPECT_EQ(pane->CurMaxTemp->Pen.Color, 0x00FF00u);
    EXPECT_EQ(pane->CurMinTemp->Pen.Color, 0xFF0000u);
    EXPECT_EQ(pane->CurMinTemp->Pen.Width, 2);
    EXPECT_EQ(pane->cebMinTemp->FormatType, BaseModel::zdfMeltTemp);
    EXPECT_EQ(pane->cebMinTemp->EditControl(), pane->tbefMinTemp);
    EXPECT_EQ(pane->AnalysisObjectSource->MetaClassName, "Qual_Mut_Detection");
    EXPECT_EQ(pane->FluorHistDesigner()->GetDisplayName(), "Fluorescence History");
    EXPECT_EQ(pane->dsnrMeltPeak->GetDisplayName(), "Melt Peaks");
    // Show Standards goes to both charts.
    EXPECT_FALSE(pane->dsnrMeltCurve->GetShowStandards());
    // One action is run and both designers are asked, as the setting must reach the curves as well
    // as the peaks.
    pane->actShowStandards->Execute();
    EXPECT_TRUE(pane->dsnrMeltPeak->GetShowStandards());
    EXPECT_TRUE(pane->dsnrMeltCurve->GetShowStandards());
    // A new call redraws both charts.
    int drawn = 0;
    for (GroupingViews::TGroupingDesigner* designer : std::initializer_list<GroupingViews::TGroupingDesigner*>{pane->dsnrMeltCurve, pane->dsnrMeltPeak})
        designer->SetAfterDisplayDesign([&drawn](BaseViews::IChartDesigner*, BaseViews::IDesignerLink*) { ++drawn; });
    // The charts are marked as displayed because nothing puts them on a screen here.
    for (BaseViews::TBaseDesignedChart* chart : {static_cast<BaseViews::TBaseDesignedChart*>(pane->ZDMeltChart),
                                                 static_cast<BaseViews::TBaseDesignedChart*>(pane->ZDPeakChart)})
        chart->SetIsDisplayed(true);
    // The new call applies to the selected samples, so one is selected first; index 1 is then
    // checked for its manual group.
    pane->SelectionList->SetXItemSelected(1, true);
    pane->cbNewCall->SetItemIndex(2);
    pane->actApplyNewCall->Execute();
    EXPECT_TRUE(A->GetGroupingSample(1)->GetIsManualGroup());
    // The counter is shared by both designers. At least 2 is asked for and not exactly 2, as a
    // chart may be drawn more than once.
    EXPECT_GE(drawn, 2);
    // The cursors show for a selection.
    for (std::int32_t i = 0; i < pane->SelectionList->GetXItemCount(); ++i) pane->SelectionList->SetXItemSelected(i, false);
    EXPECT_FALSE(pane->CurMinTemp->Active);
    pane->SelectionList->SetXItemSelected(1, true);
    EXPECT_TRUE(pane->CurMinTemp->Active);
    EXPECT_TRUE(pane->CurMaxTemp->Active);
    pane->SelectionList->SetXItemSelected(1, false);
    EXPECT_FALSE(pane->CurMaxTemp->Active);
}

TEST_F(MeltGenoPaneTest, TheResolutionThresholdStaysBelowTheScoreWithItsMessage) {
    LoadApplication();
    TMeltGenoPane* pane = NewPane();
    TBoxAnswers boxes;
    // Starts from a score of 0.70 and a resolution of 0.30, well apart, and announces both so that
    // the sliders agree with the analysis.
    A->SetScoreThreshold(0.70);
    A->SetResThreshold(0.30);
    Announce(pane, "ScoreThreshold");
    Announce(pane, "ResThreshold");
    ASSERT_DOUBLE_EQ(pane->tbefResolution->GetPosition(), 0.30);
    struct TCase {
        double Score;
        double Kept;
    };
    // Below and at the resolution: the score goes to the resolution plus one step.
    for (const TCase& c : {TCase{0.25, 0.31}, TCase{0.30, 0.31}}) {
        SCOPED_TRACE(c.Score);
        // The case before left the score at 0.31, so each one begins again from 0.70.
        A->SetScoreThreshold(0.70);
        Announce(pane, "ScoreThreshold");
        boxes.Shown.clear();
        boxes.Expect(QblFormsQt::OkButtonName);
        pane->tbefScore->SetPosition(c.Score);
        // The corrected value has to stand in the slider and in the analysis alike.
        EXPECT_DOUBLE_EQ(pane->tbefScore->GetPosition(), c.Kept);
        EXPECT_DOUBLE_EQ(A->GetScoreThreshold(), c.Kept);
        EXPECT_EQ(boxes.Shown, std::vector<std::string>{ThresholdOrderText});
    }
    A->SetScoreThreshold(0.70);
    Announce(pane, "ScoreThreshold");
    boxes.Shown.clear();
    boxes.Expect(QblFormsQt::OkButtonName);
    // Now the resolution is moved onto the score, and it is the resolution that gives way: 0.70 -
    // 0.01 = 0.69. The slider that was moved is the one corrected, while the other keeps its
    // value.
    pane->tbefResolution->SetPosition(0.70);
    EXPECT_DOUBLE_EQ(pane->tbefResolution->GetPosition(), 0.69);
    EXPECT_DOUBLE_EQ(A->GetResThreshold(), 0.69);
    EXPECT_EQ(boxes.Shown, std::vector<std::string>{ThresholdOrderText});
    // In order: no message.
    boxes.Shown.clear();
    // The order matters: 0.5 lies below the score of 0.70, and 0.8 then lies above 0.5, so neither
    // step breaks the rule. No answer is set up, as no box should come.
    pane->tbefResolution->SetPosition(0.5);
    EXPECT_DOUBLE_EQ(A->GetResThreshold(), 0.5);
    pane->tbefScore->SetPosition(0.8);
    EXPECT_DOUBLE_EQ(A->GetScoreThreshold(), 0.8);
    EXPECT_TRUE(boxes.Shown.empty());
    // Sensitivity both ways, and shown from the analysis.
    pane->cbSensitivity->SelectItem(1);
    EXPECT_EQ(A->GetSensitivity(), gsHigh);
    pane->cbSensitivity->SelectItem(0);
    EXPECT_EQ(A->GetSensitivity(), gsNormal);
    // Set on the analysis this time, so the box can follow only through the notice.
    A->SetSensitivity(gsHigh);
    Announce(pane, "Sensitivity");
    EXPECT_EQ(pane->cbSensitivity->ItemIndex(), 1);
}

TEST_F(MeltGenoPaneTest, TheTemperatureSlidersSpanTheMeltWindowAndEditItThroughTheCursorBrokers) {
    LoadApplication();
    TMeltGenoPane* pane = NewPane();
    // Checks the window that the fixture's temperature axis leads to, as the slider limits below
    // are compared with the same numbers.
    ASSERT_DOUBLE_EQ(A->GetMinMeltTemp(), 45);
    ASSERT_DOUBLE_EQ(A->GetMaxMeltTemp(), 85);
    for (GroupingPanes::TTrackbarEditFrame* frame : {pane->tbefMinTemp, pane->tbefMaxTemp}) {
        EXPECT_EQ(frame->GetMinValue(), 45);
        EXPECT_EQ(frame->GetMaxValue(), 85);
    }
    // The brokers carry the values between sliders and analysis, so they must be active for the
    // rest of the test to mean anything.
    ASSERT_TRUE(pane->cebMinTemp->Active());
    ASSERT_TRUE(pane->cebMaxTemp->Active());
    // The slider writes the window.
    pane->tbefMinTemp->SetPosition(52);
    EXPECT_EQ(A->GetMinTemp(), 52);
    // The window moves the slider and the cursor.
    A->SetMaxTemp(70);
    // The analysis was changed directly, so the object source is told to read it again; the slider
    // and the cursor both follow from that.
    pane->AnalysisObjectSource->Refresh();
    EXPECT_EQ(pane->tbefMaxTemp->GetPosition(), 70);
    EXPECT_DOUBLE_EQ(pane->CurMaxTemp->XValue(), 70);
    // Reset gives the analysis its settings back.
    pane->btnReset->OnClick(pane->btnReset);
    // Only shows that the changed value is gone, not which value the reset brings.
    EXPECT_NE(A->GetMaxTemp(), 70);
}

TEST_F(MeltGenoPaneTest, SaveAsExtServesOnlyTheRunsOwnOrAutomaticGroupsAndSaysSoWhenForced) {
    LoadApplication();
    TMeltGenoPane* pane = NewPane();
    TBoxAnswers boxes;
    // The update is called by hand, so that the state of the actions is worked out at this very
    // point.
    pane->aclAnalysisUpdate();
    EXPECT_TRUE(pane->actStdSaveExternal->Enabled) << "calculated, automatic groups";
    // A stored standard in use.
    Intf<GroupingModel::IGroupingStandard> standard = A->CreateStandard();
    // The script gets its next answer before the standard is put to use, again with six values,
    // one per sample.
    Typer.Answers = {{{1, 2, 1, 2, 1, 2}, {}}};
    A->UseStandard(standard.get());
    ASSERT_EQ(A->GetStandardMode(), GroupingModel::smUseExternal);
    pane->aclAnalysisUpdate();
    Announce(pane, "StandardMode");
    EXPECT_FALSE(pane->actStdSaveExternal->Enabled);
    // Index 3 is "External", the last of the four items of the selector.
    EXPECT_EQ(pane->btnMultiStds->ItemIndex(), 3);
    ShellTest::TTestGUIResources resources;
    boxes.Expect(QblFormsQt::OkButtonName);
    // The handler is called directly, past the disabled action, to reach the message it gives when
    // saving is not possible.
    pane->actStdSaveExternalExecute(pane);
    EXPECT_EQ(boxes.Shown, std::vector<std::string>{CannotSaveText});
    // Not calculated: nothing to save.
    A->SetStandardMode(GroupingModel::smAutoGroup);
    // The mode is automatic again, which alone would allow saving, so it is the missing
    // calculation that must disable the action.
    A->InvalidateCalculation();
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->actStdSaveExternal->Enabled);
    // The comma makes the notice come first and the index be read after it.
    EXPECT_EQ((Announce(pane, "StandardMode"), pane->btnMultiStds->ItemIndex()), 1);
    // Without the right: neither the stored standards nor the settings.
    ShellTest::TGrantedRights::Granted.clear();
    // A second pane is needed because the rights are evaluated in NewPane; the first one was set
    // up while they were still granted.
    TMeltGenoPane* viewer = NewPane();
    EXPECT_FALSE(viewer->actStdApplyExternal->Enabled);
    EXPECT_FALSE(viewer->actStdSaveExternal->Enabled);
    EXPECT_FALSE(viewer->tbefScore->Enabled());
    EXPECT_FALSE(viewer->cbSensitivity->Enabled());
    EXPECT_FALSE(viewer->tbefMinTemp->Enabled());
    EXPECT_FALSE(viewer->btnMultiStds->Enabled());
}

TEST_F(MeltGenoPaneTest, StdInvalidAsksForAnotherStandardAndTheDialogsNameWhatIsMissing) {
    // No application object yet.
    Intf<GroupingModel::IGroupingStandard> standard;
    std::string error;
    // Without an application both dialogs return false and give the reason in the error text, and
    // no box is shown.
    EXPECT_FALSE(OpenGenotypeStandard(A->GetChannelRatio().get(), false, standard, error));
    EXPECT_EQ(error, "Application Error, Cannot Open");
    error.clear();
    EXPECT_FALSE(SaveGenotypeStandard(A->CreateStandard().get(), error));
    EXPECT_EQ(error, "Application Error, Cannot Save");
    // A missing channel ratio raises an exception instead of filling the error text.
    EXPECT_ANY_THROW(OpenGenotypeStandard(nullptr, false, standard, error));

    LoadApplication();
    TMeltGenoPane* pane = NewPane();
    TBoxAnswers boxes;
    // No.
    boxes.Expect(QblFormsQt::NoButtonName);
    // Answering No ends the matter: the question stays the only box shown.
    Announce(pane, "Std Invalid");
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0], ViewKit::CUIMessageText(StdInvalidQuestion));
    // Yes: the stored standards are looked for, and there are none (no store behind this application).
    boxes.Shown.clear();
    // Two answers are lined up before the notice, Yes for the question and OK for the message that
    // no standards are stored.
    boxes.Expect(QblFormsQt::YesButtonName);
    boxes.Expect(QblFormsQt::OkButtonName);
    Announce(pane, "Std Invalid");
    // Lets queued work run before the texts are compared, so that a box opened from the queue is
    // counted too.
    for (int i = 0; i < 5; ++i) Core::processPending();
    EXPECT_EQ(boxes.Shown, (std::vector<std::string>{ViewKit::CUIMessageText(StdInvalidQuestion), NoStandardsText}));
}

TEST_F(MeltGenoPaneTest, ThePaneLooksRight) {
    LoadApplication();
    TMeltGenoPane* pane = NewPane();
    pane->SetBounds(0, 0, 1100, 760);
    // Picks the page and two samples so that the picture shows a pane in use.
    pane->pcSamples->SetActivePageIndex(2);
    pane->SelectionList->SetXItemSelected(1, true);
    pane->SelectionList->SetXItemSelected(2, true);
    for (int i = 0; i < 5; ++i) Core::processPending();
    QPixmap shot = pane->Widget()->grab();
    EXPECT_EQ(shot.width(), 1100);
    // The picture is written below the current directory for a person to look at. The test itself
    // checks only its width and that it could be saved.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "meltgeno";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "meltgeno-pane-settings.png").string())));
}

// ---- The workflow and the user-interface service

// Workflows of the tests on both sides of 300.
struct TEarlyWorkflow : AnalysisPanes::TSampleEditorWorkflowGrouping {
    using AnalysisPanes::TSampleEditorWorkflowGrouping::TSampleEditorWorkflowGrouping;
    static std::string WorkflowName() { return "Early"; }
    static std::int32_t Priority() { return 299; }
};
struct TLateWorkflow : AnalysisPanes::TSampleEditorWorkflowGrouping {
    using AnalysisPanes::TSampleEditorWorkflowGrouping::TSampleEditorWorkflowGrouping;
    static std::string WorkflowName() { return "Late"; }
    static std::int32_t Priority() { return 301; }
};

TEST_F(MeltGenoPaneTest, TheWorkflowAddsPositiveControlsWhichMayCarryAGenotype) {
    BaseViews::TWorkflowClass workflow = BaseViews::WorkflowClass<TSampleEditorWorkflowMeltGeno>();
    EXPECT_EQ(workflow->Name(), "Melt Geno");
    EXPECT_EQ(workflow->Priority(), 300);
    Rtl::TOwned<TSampleEditorWorkflowMeltGeno> flow(Rtl::New<TSampleEditorWorkflowMeltGeno>());
    EXPECT_EQ(flow->GetSampleTypeConstant(), "Melt Geno Sample Type");
    EXPECT_EQ(flow->GetGenotypeConstant(), "Melt Geno Genotype");
    EXPECT_EQ(flow->rbSTpositive->Caption(), "Positive control");
    EXPECT_FALSE(flow->rbSTpositive->Checked());
    struct TCase {
        std::string Text;
        bool Positive;
        bool Genotype;
    };
    // The second case differs in letter case alone and still matches, whereas "Positive" does not,
    // since the whole caption is compared. "Melting standard" gets its genotype from the inherited
    // rule, with the button left off.
    for (const TCase& c : {TCase{"Positive control", true, true}, TCase{"POSITIVE Control", true, true},
                           TCase{"Melting standard", false, true}, TCase{"Unknown", false, false},
                           TCase{"Negative control", false, false}, TCase{"Positive", false, false}}) {
        SCOPED_TRACE(c.Text);
        flow->RefreshSampleTypes();
        flow->DoRefreshSampleType(c.Text);
        EXPECT_EQ(flow->rbSTpositive->Checked(), c.Positive);
        EXPECT_EQ(flow->IsGenotypeEnabled(c.Text), c.Genotype);
    }
    // The button is checked first; otherwise the refresh would have nothing to clear.
    flow->DoRefreshSampleType("Positive control");
    flow->RefreshSampleTypes();
    EXPECT_FALSE(flow->rbSTpositive->Checked()) << "a refresh starts unchecked";
    flow->SetEditAll(true);
    flow->RightsChanged();
    flow->rbSTpositive->Click();
    // The click reaches the sample type through the button's own handler, which sets it without
    // going by the caption.
    EXPECT_EQ(flow->SampleType(), AnalysisModel::mstPosControl);
    // Ordered by priority among the sample editor's workflows.
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // Registered with the late one first and the early one last, so that the expected order of
    // 299, 300 and 301 cannot come from the order of registration.
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TLateWorkflow>());
    factory->RegisterWorkflow(workflow);
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TEarlyWorkflow>());
    std::vector<std::string> names;
    Intf<BaseViews::IWorkflowsList> list = factory->GetWorkflows();
    // Keeps the three workflows of this test and passes over others that the factory may hold.
    for (int i = 0; i < list->GetCount(); ++i)
        if (const std::string n = list->GetItems(i)->Name(); n == "Early" || n == "Late" || n == "Melt Geno") names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"Early", "Melt Geno", "Late"}));
    // The factory is not part of the fixture, so the test removes its entries itself to keep them
    // from later tests.
    for (BaseViews::TWorkflowClass w : {BaseViews::WorkflowClass<TLateWorkflow>(), workflow,
                                        BaseViews::WorkflowClass<TEarlyWorkflow>()})
        factory->UnregisterWorkflow(w);
}

TEST_F(MeltGenoPaneTest, TheServiceRegistersTheReportWhenLoadedTheEditorsWhenAllAreAndTakesThemBack) {
    // The report service is loaded first, so that it is there when the tested service registers
    // its report on loading.
    Intf<BaseViews::IEMReportService> reports = Rtl::Supports<BaseViews::IEMReportService>(Harness.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    Intf<BaseModel::IPropertyTypeList> channelTypes = BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties();
    Intf<BaseModel::IPropertyType> sampleType = channelTypes->FindByName("Melt Geno Sample Type");
    Intf<BaseModel::IPropertyType> genotype = channelTypes->FindByName("Melt Geno Genotype");
    ASSERT_TRUE(sampleType && genotype);
    // Makes sure that the editors found later come from this service.
    ASSERT_FALSE(factory->HasPropertyEditorClass(sampleType.get()));
    Intf<BaseRuntime::IService> service = Harness.Load(MeltGenoCUIAlias);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL MeltGeno CUI Service");
    EXPECT_TRUE(reports->GetChartDesignIntf(MeltGenoViews::QualMutMeltCurveChartName)) << "the report when loaded";
    EXPECT_FALSE(factory->HasPropertyEditorClass(sampleType.get())) << "the editors only when all are loaded";
    // The second stage is started by hand, which lets the state between the two stages be checked
    // above.
    service->AllServicesLoaded();
    EXPECT_TRUE(factory->HasPropertyEditorClass(sampleType.get()));
    EXPECT_TRUE(factory->HasTableColumnClass(sampleType.get()));
    EXPECT_TRUE(factory->HasPropertyEditorClass(genotype.get()));
    // Counts the entries of this class, so that a second registration would show as 2.
    auto listed = [&] {
        Intf<BaseViews::IWorkflowsList> list = factory->GetWorkflows();
        int n = 0;
        for (int i = 0; i < list->GetCount(); ++i) n += list->GetItems(i) == BaseViews::WorkflowClass<TSampleEditorWorkflowMeltGeno>() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(listed(), 1);
    // The test gives up its own reference before it asks for the unloading.
    service = nullptr;
    ASSERT_TRUE(Harness.Unload(MeltGenoCUIAlias));
    EXPECT_FALSE(reports->GetChartDesignIntf(MeltGenoViews::QualMutMeltCurveChartName));
    EXPECT_FALSE(factory->HasPropertyEditorClass(sampleType.get()));
    EXPECT_FALSE(factory->HasPropertyEditorClass(genotype.get()));
    EXPECT_EQ(listed(), 1) << "the workflow stays";
    // Unloading leaves the workflow in the factory, so it is taken out here for the tests that
    // follow.
    factory->UnregisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowMeltGeno>());
}

} // namespace MeltGenoPaneTests
