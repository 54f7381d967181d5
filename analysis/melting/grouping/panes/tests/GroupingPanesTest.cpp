// The grouping frames and the grouping pane base offscreen on a melt-genotyping analysis that the melt libraries
// calculated (a scripted grouping algorithm of the test aid): the slider's steps, the panel of twelve frames, the
// frames' renames per keystroke and the refused duplicate with its box, the pane's frames and "New Call" list, the
// protection question answered both ways, "Auto Call" clearing the hand-set group, the standards selector's
// captions and modes, the automatic temperature range, the rights, and the pane's look.

#include "analysis/melting/grouping/panes/fGroupEditFrame.h"
#include "analysis/melting/grouping/panes/fGroupingAnalysisPane.h"
#include "analysis/melting/grouping/panes/fTrackbarEditFrame.h"

#include "analysis/melting/grouping/views/impGroupingComps.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "foundation/testsupport/FrameworkFakes.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/TreeList.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <filesystem>

namespace GroupingPanesTests {

using namespace GroupingPanes;
using namespace MeltGenoKit;
using namespace MeltGenoModel;
using GroupingModel::IGroupingSample;

// The pane with the protection question answered by the test and counted.
class TAnsweredGroupingPane : public TBaseGroupingPane {
    TN_CLASS(TAnsweredGroupingPane, TBaseGroupingPane)
public:
    using TBaseGroupingPane::TBaseGroupingPane;
    // Stands in for the message box, so a test can choose the answer, read the question and count
    // how often it was put.
    bool AskProtection(const std::string& question) override {
        ++Asked;
        LastQuestion = question;
        return Answer;
    }
    int Asked = 0;
    bool Answer = true;
    std::string LastQuestion;
};
inline const Rtl::TClassRegistrar RegisterAnsweredPane(TAnsweredGroupingPane::StaticClass());

void Pump() {
    // Several passes, so that work queued while an earlier message is handled gets its turn as
    // well.
    for (int i = 0; i < 5; ++i) Core::processPending();
}

std::filesystem::path ShotFolder() {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "grouping";
    // An existing folder is no error here, so repeated runs write into the same place below the
    // working directory.
    std::filesystem::create_directories(folder);
    return folder;
}

// ---- The slider

TEST(TrackbarEditFrame, PositionsGoToTheNearestEvenStepAndReadBackFromTheSlider) {
    Rtl::TOwned<UiKit::TForm> form(Rtl::New<UiKit::TForm>());
    auto* frame = Rtl::New<TTrackbarEditFrame>(form.get());
    frame->SetParent(form.get());
    EXPECT_EQ(frame->Width(), 204);
    EXPECT_EQ(frame->Height(), 47);
    EXPECT_EQ(frame->lblName->Caption(), "Name");
    EXPECT_EQ(frame->tbValue->Position(), 50);
    // Range and scale are set before the first SetPosition, which divides by the range and
    // multiplies by the scale. OnChange is attached after them, so the count starts with the
    // writes below.
    frame->SetMinValue(0);
    frame->SetMaxValue(1);
    frame->SetScale(100);
    int changes = 0;
    Rtl::TObject* sender = nullptr;
    frame->OnChange = [&](Rtl::TObject* s) {
        ++changes;
        sender = s;
    };
    struct TCase {
        double Written;
        int Step;
        double Read;
    };
    // On 0 to 1 in 100 steps, 0.125 is step 12.5 and goes to the even 12, and 0.135 goes to 14.
    // The values 2 and -1 are clamped to the ends before they are turned into steps.
    for (const TCase& c : {TCase{0.125, 12, 0.12}, TCase{0.135, 14, 0.14}, TCase{2, 100, 1}, TCase{-1, 0, 0},
                           TCase{0.5, 50, 0.5}}) {
        SCOPED_TRACE(c.Written);
        frame->SetPosition(c.Written);
        EXPECT_EQ(frame->tbValue->Position(), c.Step);
        EXPECT_DOUBLE_EQ(frame->GetPosition(), c.Read);
        EXPECT_EQ(frame->edValue->Text(), frame->ValueText());
    }
    // The steps run 50, 12, 14, 100, 0, 50. Each write differs from the step before it, so each
    // one moves the slider and notifies once.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(sender, frame);
    // The same step again: the slider does not move, the edit is written anyway.
    frame->edValue->SetText("typed");
    frame->SetPosition(0.5);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(frame->edValue->Text(), frame->ValueText());
    // Whole numbers: 45 to 85 in 40 steps.
    frame->SetIntegerOnly(true);
    frame->SetMinValue(45);
    frame->SetMaxValue(85);
    frame->SetScale(40);
    // 60.4 lies 15.4 steps above 45 and rounds to step 15, which reads back as 60.
    frame->SetPosition(60.4);
    EXPECT_EQ(frame->tbValue->Position(), 15);
    EXPECT_EQ(frame->edValue->Text(), "60");
    // Setting the text moves nothing by itself; the exit handler parses it, and 70 becomes step 25
    // of 40.
    frame->edValue->SetText("70");
    frame->edValueExit(frame->edValue);
    EXPECT_EQ(frame->GetPosition(), 70);
}

TEST(TrackbarEditFrame, TextThatIsNoNumberGoesToTheErrorHandlerAndKeepsThePosition) {
    TnTest::TServiceHarness harness;
    Rtl::TOwned<UiKit::TForm> form(Rtl::New<UiKit::TForm>());
    auto* frame = Rtl::New<TTrackbarEditFrame>(form.get());
    frame->SetMinValue(0);
    frame->SetMaxValue(1);
    frame->SetScale(100);
    frame->SetPosition(0.3);
    // The harness may already hold reports, so the test compares with a count taken just before
    // the bad text.
    const std::size_t before = harness.Errors->Reports.size();
    frame->edValue->SetText("abc");
    std::uint16_t enter = VK_RETURN;
    // Enter goes through the same handler as leaving the edit, so this one call covers the key and
    // the parsing.
    frame->edValueKeyUp(frame->edValue, enter);
    ASSERT_EQ(harness.Errors->Reports.size(), before + 1);
    EXPECT_NE(harness.Errors->Reports.back().Message.find("abc"), std::string::npos);
    // The conversion throws before the position is touched, so step 30 from the earlier 0.3 is
    // still there.
    EXPECT_EQ(frame->tbValue->Position(), 30);
    // A failed entry leaves nothing behind: the next valid text moves the slider and adds no
    // report.
    frame->edValue->SetText("0.7");
    frame->edValueKeyUp(frame->edValue, enter);
    EXPECT_EQ(frame->tbValue->Position(), 70);
    EXPECT_EQ(harness.Errors->Reports.size(), before + 1);
}

// ---- Frames and pane on a genotyped plate

class GroupingPanesTest : public ::testing::Test {
protected:
    // The order matters: the modules and the melt bridge are loaded before the plate is built, and
    // the scripted typer is in place before Calculate needs it. The rights are granted here
    // because each pane evaluates them when NewPane builds it.
    void SetUp() override {
        Core::setMainThread();
        Harness.Load("Schema");
        ASSERT_TRUE(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Harness.Load("KORAL_QualMutDetectService"));
        Bridge = LoadMeltBridge(Harness);
        Harness.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        Typer = TTyperScript();
        Swap = std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
        // Wells 0 and 3 are controls (a positive and a negative one), the others unknowns.
        Root = NewPlate({{mstPosControl, "A"}, {}, {}, {mstNegControl, ""}, {}, {}}, Axis(40, 96, 128), "Plate 5");
        A = AddGenotyping(ObjectOf<TKitExperiment>(Root));
        ASSERT_NE(A, nullptr);
        A->Prepare();
        // The script is filled before Calculate runs. Its six entries match the six wells and
        // alternate between groups 1 and 2, so the group names in the tests are known in advance.
        Typer.Answers = {{{1, 2, 1, 2, 1, 2}, {1, 2}}};
        A->Calculate(false);
        ASSERT_TRUE(A->GetCalculated());
        Form = Rtl::New<UiKit::TForm>();
    }
    // Panes go before the form, because one test uses the form as a pane's parent. Pumping then
    // lets queued messages run while the analysis still exists. A is a plain pointer into the
    // plate and is cleared together with Root, and the bridge reference is released before the
    // bridge is reset.
    void TearDown() override {
        Panes.clear();
        if (Form) Form->Free();
        Pump();
        A = nullptr;
        Root = nullptr;
        Swap.reset();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Pump();
    }
    // Takes a pane through the steps its tests rely on: the analysis first, then the form, the
    // rights, the transfer of the data and the display. Panes keeps ownership until TearDown, so
    // the returned pointer stays valid for the whole test.
    TAnsweredGroupingPane* NewPane() {
        auto* pane = Rtl::New<TAnsweredGroupingPane>();
        Panes.emplace_back(pane);
        pane->SetEMRoot(A->AsEMRoot());
        // The selection list gets one entry per sample, because Select walks exactly the entries
        // the list has.
        pane->SelectionList->UpdateDimensions(Rtl::Supports<IEMList>(A->GetSampleList())->GetCount(), 1);
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        pane->CreateDisplay();
        return pane;
    }
    // Writes the state of each row, so a call replaces the earlier selection instead of adding to
    // it, and an empty list clears it.
    static void Select(TBaseGroupingPane* pane, const std::vector<int>& rows) {
        BaseViews::TSelectionList* list = pane->SelectionList;
        for (std::int32_t i = 0; i < list->GetXItemCount(); ++i)
            list->SetXItemSelected(i, std::find(rows.begin(), rows.end(), i) != rows.end());
    }
    // Groups "1", "2", "Unknown", "Negative" of the analysis, in a list of their own.
    Intf<IEMList> FourGroups() {
        Intf<IEMList> groups = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        // The groups still belong to the analysis; this list must not free them when it goes away.
        groups->SetOwnsItems(false);
        Intf<IEMList> all = A->GetGroups();
        // The first two and the last two groups are taken. With the eight groups of this plate
        // these are the indexes 0, 1, 6 and 7.
        for (std::int32_t i : {0, 1, all->GetCount() - 2, all->GetCount() - 1}) groups->Add(all->GetItems(i).get(), false);
        return groups;
    }
    Intf<IGroupingSample> Sample(std::int32_t i) { return A->GetGroupingSample(i); }
    static std::string NameOf(const Intf<IEMRoot>& group) { return GroupName(group.get()); }

    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    std::unique_ptr<TAliasSwap> Swap;
    Intf<IEMRoot> Root;
    // Not a counted reference: it is valid only while Root holds the experiment.
    TMeltGenoAnalysis* A = nullptr;
    UiKit::TForm* Form = nullptr;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

TEST_F(GroupingPanesTest, ThePanelShowsTheEditableGroupsFirstTheFixedOnesReadOnlyAndHidesTheRest) {
    auto* panel = Rtl::New<TGroupEditFrame>(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 0, 300, 200);
    Intf<IEMList> groups = FourGroups();
    const std::vector<UiKit::TColor> colors = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    // The 2 is the number of fixed groups at the end of the list, so of four groups the first two
    // can be edited and the last two are read-only.
    panel->UpdateGroups(groups.get(), colors, 2, true);
    for (int p = 1; p <= 12; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(panel->Frame(p)->Visible(), p <= 4);
        if (p > 4) continue;
        EXPECT_EQ(panel->Frame(p)->GetCanEdit(), p <= 2);
        EXPECT_EQ(panel->Frame(p)->edGroupName->ReadOnly(), p > 2);
        EXPECT_EQ(panel->Frame(p)->GetGroupColor(), colors[static_cast<std::size_t>(p - 1)]);
        EXPECT_EQ(panel->Frame(p)->edGroupName->Text(), NameOf(groups->GetItems(p - 1)));
        EXPECT_FALSE(panel->Frame(p)->GetGroupList()) << "no duplicate check here";
    }
    // Four groups are fewer than the five fixed ones asked for, and the panel then hides all
    // frames instead of showing a part of them.
    panel->UpdateGroups(groups.get(), colors, 5, true);
    for (int p = 1; p <= 12; ++p) EXPECT_FALSE(panel->Frame(p)->Visible()) << p;
    // Three rows of frames, each 32 high, make 96.
    panel->SizeGroupPanel(3);
    EXPECT_EQ(panel->pnlGroupTop->Height(), 96);
    // The handler is called directly, so the frames are laid out without waiting for a resize
    // event.
    panel->pnlGroupTopResize(nullptr);
    const int w = panel->pnlGroupTop->ClientWidth();
    ASSERT_EQ(w, 300);
    // 99.9 and 199.8 round to 100 and 200.
    EXPECT_EQ(panel->Frame(1)->Left(), 0);
    EXPECT_EQ(panel->Frame(1)->Width(), 100);
    // Each column starts one pixel after the rounded end of the one before: 100 + 1 = 101 and 200
    // + 2 = 202. Frame 4 begins the next row, back at 0.
    EXPECT_EQ(panel->Frame(2)->Left(), 101);
    EXPECT_EQ(panel->Frame(2)->Width(), 100);
    EXPECT_EQ(panel->Frame(3)->Left(), 202);
    EXPECT_EQ(panel->Frame(3)->Width(), 100);
    EXPECT_EQ(panel->Frame(4)->Left(), 0);
    panel->ResetGroups();
    EXPECT_FALSE(panel->Frame(1)->GetGroup());
}

TEST_F(GroupingPanesTest, AFrameRenamesPerKeystrokeAndRefusesADuplicateInAnyCase) {
    auto* frame = Rtl::New<TGroupFrame>(Form);
    frame->SetParent(Form);
    EXPECT_EQ(frame->Width(), 118);
    EXPECT_EQ(frame->Height(), 32);
    EXPECT_EQ(frame->shpGroup->Shape(), UiKit::stRoundRect);
    Intf<IEMList> groups = A->GetGroups();
    Intf<IEMRoot> first = groups->GetItems(0);
    frame->SetGroup(Rtl::Supports<AnalysisModel::IGroupingGroup>(first).get());
    frame->SetGroupList(groups.get());
    EXPECT_EQ(frame->edGroupName->Text(), "1");
    // Read-only: typing renames nothing.
    frame->edGroupName->SetText("x");
    EXPECT_EQ(NameOf(first), "1");
    // The text is put back to the group's name before editing is allowed, so the frame and the
    // group agree when the typing starts.
    frame->edGroupName->SetText("1");
    frame->SetCanEdit(true);
    // Entering the edit marks the name that a refused edit falls back to, so it has to come before
    // the typing.
    frame->edGroupNameEnter(frame->edGroupName);
    std::string typed;
    for (char c : std::string("Wild")) {
        typed += c;
        // Each assignment counts as a keystroke and renames the group at once, without waiting for
        // Enter or for the edit to be left.
        frame->edGroupName->SetText(typed);
        EXPECT_EQ(NameOf(first), typed);
    }
    frame->edGroupNameExit(frame->edGroupName);
    EXPECT_EQ(NameOf(first), "Wild");
    EXPECT_FALSE(frame->MessageTarget().Waiting(WM_DUP_NAME));
    // "negative" while "Negative" exists.
    frame->edGroupNameEnter(frame->edGroupName);
    frame->edGroupName->SetText("negative");
    // The duplicate is let through while typing, since a longer name may still follow. The check
    // comes with Enter or on leaving the edit.
    EXPECT_EQ(NameOf(first), "negative");
    std::uint16_t enter = VK_RETURN;
    frame->edGroupNameKeyUp(frame->edGroupName, enter);
    // The refused name is taken back in the group and in the edit alike, to the name held at the
    // last entry, not to the original "1".
    EXPECT_EQ(NameOf(first), "Wild");
    EXPECT_EQ(frame->edGroupName->Text(), "Wild");
    EXPECT_EQ(frame->PendingMessage(), "\"negative\" is already used. Cannot have duplicate group names.");
    EXPECT_TRUE(frame->MessageTarget().Waiting(WM_DUP_NAME)) << "shown after the focus change";
    QblFormsQt::TQtFormHost host;
    BaseRuntime::QblForms::TFormHostRegistration registration{&host};
    std::string shown;
    // The answer is prepared before Pump, because the waiting message opens a modal box that would
    // otherwise hold the test until somebody closed it.
    TnTest::WhenModal([&shown](QWidget* window) {
        if (auto* text = window->findChild<QLabel*>(QblFormsQt::MessageName)) shown = text->text().toStdString();
        if (auto* ok = window->findChild<QPushButton*>(QblFormsQt::OkButtonName)) ok->click();
    });
    Pump();
    EXPECT_EQ(shown, "\"negative\" is already used. Cannot have duplicate group names.");
    EXPECT_FALSE(frame->MessageTarget().Waiting(WM_DUP_NAME));
    // Its own name in another case is no duplicate.
    frame->edGroupNameEnter(frame->edGroupName);
    frame->edGroupName->SetText("WILD");
    frame->edGroupNameExit(frame->edGroupName);
    EXPECT_EQ(NameOf(first), "WILD");
    EXPECT_FALSE(frame->MessageTarget().Waiting(WM_DUP_NAME));
}

TEST_F(GroupingPanesTest, ThePaneShowsItsGroupsEditableOnlyInAutoGroupWithTheRight) {
    {
        Rtl::TOwned<UiKit::TControl> bare(Rtl::New<TBaseGroupingPane>());
        // The title comes from construction alone; this pane was given no analysis.
        EXPECT_EQ(dynamic_cast<TBaseGroupingPane*>(bare.get())->lblTitle->Caption(), "Base Grouping Analysis");
    }
    TAnsweredGroupingPane* pane = NewPane();
    EXPECT_EQ(pane->SampleTreeList->Bands, (std::vector<std::string>{"Samples", "Results"}));
    for (const char* name : {"tlcGroupName", "tlcScore", "tlcRes", "tlcStatus"}) {
        const int column = pane->SampleTreeList->ColumnByName(name);
        ASSERT_GE(column, 0) << name;
        // Band 1 is "Results", the second of the two bands.
        EXPECT_EQ(pane->SampleTreeList->Column(column).Band, 1) << name;
    }
    EXPECT_EQ(pane->SampleTreeList->Column(pane->SampleTreeList->ColumnByName("tlcGroupName")).Caption, "Group");
    EXPECT_TRUE(dynamic_cast<GroupingViews::TGroupSampleObjectSource*>(pane->SampleObjectSource()));
    EXPECT_TRUE(dynamic_cast<BaseViews::TColumnHighlightTableBroker*>(pane->SampleTblBroker()));
    EXPECT_EQ(pane->pcSamples->PageCaption(0), "Results");
    EXPECT_EQ(pane->pcSamples->PageCaption(1), "Groups");
    EXPECT_EQ(pane->pcSamples->PageCaption(2), "Settings");
    EXPECT_EQ(pane->pcSamples->ActivePageIndex(), 0);
    EXPECT_EQ(pane->gbTemp->Caption(), "Temperature Range");
    EXPECT_EQ(pane->cbOptTemp->Caption(), "Auto Temperature Range");
    // The table's cells: the group, the score in its format, the hand-set status.
    EXPECT_EQ(pane->SampleObjectSource()->GetValueByName(1, "GroupName").AsString(), Sample(1)->GetGroupName());
    EXPECT_EQ(pane->SampleObjectSource()->GetValueByName(1, "Score").AsString(),
              BaseModel::uZDutils::ztFormatFloat(Sample(1)->GetScore(), BaseModel::zdfScore));

    Intf<IEMList> groups = A->GetGroups();
    // The eight groups are six that can be renamed and the two fixed ones at the end, which is why
    // frames 1 to 6 are editable below and 7 and 8 are not.
    ASSERT_EQ(groups->GetCount(), 8);
    // "Auto Call" takes item 0, so the group at index i is found at item i + 1 of the list.
    std::vector<std::string> combo = {"Auto Call"};
    for (std::int32_t i = 0; i < 8; ++i) combo.push_back(NameOf(groups->GetItems(i)));
    EXPECT_EQ(pane->cbNewCall->ItemTexts(), combo);
    for (int p = 1; p <= 12; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(pane->GetGroupFrame(p)->Visible(), p <= 8);
        if (p <= 8) {
            EXPECT_EQ(pane->GetGroupFrame(p)->GetCanEdit(), p <= 6);
        }
    }
    // Unlike the bare panel, the pane hands its frames the analysis's own list, which they need
    // for the duplicate check.
    EXPECT_EQ(pane->GetGroupFrame(1)->GetGroupList().get(), groups.get());

    // The edge case of four groups: frames 1-2 editable, 3-4 read-only, 5-12 hidden.
    Intf<IEMList> four = FourGroups();
    pane->UpdateGroups(four.get(), true);
    for (int p = 1; p <= 12; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(pane->GetGroupFrame(p)->Visible(), p <= 4);
        if (p <= 4) {
            EXPECT_EQ(pane->GetGroupFrame(p)->GetCanEdit(), p <= 2);
        }
    }
    EXPECT_EQ(pane->cbNewCall->ItemTexts(), (std::vector<std::string>{"Auto Call", "1", "2", "Unknown", "Negative"}));
    Intf<IEMList> one = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
    one->SetOwnsItems(false);
    one->Add(groups->GetItems(0).get(), false);
    // One group is fewer than the two fixed ones, so no frame is shown and the list loses even its
    // "Auto Call" item.
    pane->UpdateGroups(one.get(), true);
    EXPECT_EQ(pane->cbNewCall->ItemCount(), 0);
    EXPECT_FALSE(pane->GetGroupFrame(1)->Visible());

    // In-run standards: no renames.
    A->SetStandardMode(GroupingModel::smUseInternal);
    // The test evaluates the rights itself after each change of mode, so the result does not
    // depend on when a notification arrives.
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->GetGroupFrame(1)->GetCanEdit());
    A->SetStandardMode(GroupingModel::smAutoGroup);
    pane->EvaluateAccessRights();
    EXPECT_TRUE(pane->GetGroupFrame(1)->GetCanEdit());
    EXPECT_TRUE(pane->actStdAutoGroup->Enabled);
    // Without the right.
    ShellTest::TGrantedRights::Granted.clear();
    // A second pane is built after the rights are gone, so this part covers the whole setup of a
    // viewer and not only a later evaluation.
    TAnsweredGroupingPane* viewer = NewPane();
    EXPECT_FALSE(viewer->GetEditAnalysis());
    EXPECT_FALSE(viewer->GetGroupFrame(1)->GetCanEdit());
    for (UiKit::TAction* action : {viewer->actStdAutoGroup, viewer->actStdInRun, viewer->actShowStandards})
        EXPECT_FALSE(action->Enabled) << action->Caption;
    EXPECT_FALSE(viewer->cbOptTemp->Enabled());
}

TEST_F(GroupingPanesTest, ANewCallAsksOnceAboutControlsAndAutoCallClearsTheHandSetGroup) {
    TAnsweredGroupingPane* pane = NewPane();
    Intf<IEMList> groups = A->GetGroups();
    const std::string second = NameOf(groups->GetItems(1));
    ASSERT_TRUE(Sample(0)->GetIsControl());
    ASSERT_TRUE(Sample(3)->GetIsControl());
    ASSERT_FALSE(Sample(1)->GetIsControl());
    // Auto group: no question, every selected sample takes the call.
    Select(pane, {0, 2});
    // Item 2 is the second group, because item 0 is "Auto Call".
    pane->cbNewCall->SetItemIndex(2);
    pane->actApplyNewCall->Execute();
    EXPECT_EQ(pane->Asked, 0);
    // Well 0 is a control and still takes the call: with automatic grouping controls are not
    // protected.
    EXPECT_EQ(Sample(0)->GetGroupName(), second);
    EXPECT_EQ(Sample(2)->GetGroupName(), second);
    EXPECT_TRUE(Sample(2)->GetIsManualGroup());
    EXPECT_EQ(Sample(2)->GetStatusCodes(), "*");
    EXPECT_EQ(pane->SampleObjectSource()->GetValueByName(2, "ManualGroupDisplay").AsString(), Sample(2)->GetStatus());
    // "Auto Call" gives the calculated group back and clears the status.
    pane->cbNewCall->SetItemIndex(0);
    pane->actApplyNewCall->Execute();
    EXPECT_FALSE(Sample(2)->GetIsManualGroup());
    EXPECT_EQ(Sample(2)->GetStatus(), "");
    EXPECT_FALSE(Sample(0)->GetIsManualGroup());
    // Nothing selected, or no call chosen: nothing happens.
    Select(pane, {});
    pane->cbNewCall->SetItemIndex(1);
    pane->actApplyNewCall->Execute();
    EXPECT_FALSE(Sample(1)->GetIsManualGroup());
    Select(pane, {1});
    pane->cbNewCall->SetItemIndex(-1);
    pane->actApplyNewCall->Execute();
    EXPECT_FALSE(Sample(1)->GetIsManualGroup());

    // From here on the standards come from the run, and controls in the selection are protected.
    // Wells 0 and 3 are controls, 1 and 4 unknowns.
    A->SetStandardMode(GroupingModel::smUseInternal);
    Select(pane, {0, 1, 3, 4});
    pane->cbNewCall->SetItemIndex(2);
    pane->Answer = false;
    pane->actApplyNewCall->Execute();
    EXPECT_EQ(pane->Asked, 1);
    EXPECT_EQ(pane->LastQuestion, ProtectionQuestion);
    // Answering no cancels the whole call, so the unknowns 1 and 4 stay unchanged too.
    for (std::int32_t i : {0, 1, 3, 4}) EXPECT_FALSE(Sample(i)->GetIsManualGroup()) << i;
    pane->Answer = true;
    pane->actApplyNewCall->Execute();
    EXPECT_EQ(pane->Asked, 2) << "once however many controls are selected";
    // Answering yes applies the call to the unknowns only; the selected controls keep their
    // calculated group.
    EXPECT_FALSE(Sample(0)->GetIsManualGroup());
    EXPECT_FALSE(Sample(3)->GetIsManualGroup());
    EXPECT_TRUE(Sample(1)->GetIsManualGroup());
    EXPECT_TRUE(Sample(4)->GetIsManualGroup());
    EXPECT_FALSE(Sample(2)->GetIsManualGroup()) << "not selected";
    // Without a control in the selection no question.
    Select(pane, {5});
    pane->actApplyNewCall->Execute();
    EXPECT_EQ(pane->Asked, 2);
    EXPECT_TRUE(Sample(5)->GetIsManualGroup());
}

TEST_F(GroupingPanesTest, TheStandardsSelectorCarriesCombinedCaptionsAndSetsTheMode) {
    TAnsweredGroupingPane* pane = NewPane();
    EXPECT_EQ(pane->btnMultiStds->ItemIndex(), 1) << "the last item stays selected";
    EXPECT_EQ(pane->actStdAutoGroup->Caption, "Standards|(Auto Group)");
    EXPECT_EQ(pane->actStdInRun->Caption, "Standards|(In Run)");
    // Opening the selection gives the items their short captions. Closing it puts back the
    // two-line form, in which the bar separates the title from the item's caption in brackets.
    pane->btnMultiStds->OpenSelection();
    EXPECT_EQ(pane->actStdAutoGroup->Caption, "Auto Group");
    EXPECT_EQ(pane->actStdInRun->Caption, "In Run");
    pane->btnMultiStds->Choose(1);
    // The choice reaches the analysis at once, with no pump in between.
    EXPECT_EQ(A->GetStandardMode(), GroupingModel::smUseInternal);
    EXPECT_EQ(pane->actStdInRun->Caption, "Standards|(In Run)");
    pane->btnMultiStds->OpenSelection();
    pane->btnMultiStds->Choose(0);
    EXPECT_EQ(A->GetStandardMode(), GroupingModel::smAutoGroup);
    EXPECT_EQ(pane->actStdAutoGroup->Caption, "Standards|(Auto Group)");
    // The item names are separate from the captions and do not change with them.
    EXPECT_EQ(pane->btnMultiStds->Items(0).Name, "Auto");
    EXPECT_EQ(pane->btnMultiStds->Items(1).Name, "Internal");
}

TEST_F(GroupingPanesTest, TheTemperatureSwitchFollowsTheAnalysisAndARenameRefillsTheNewCallList) {
    TAnsweredGroupingPane* pane = NewPane();
    const bool before = A->GetAlgoOptimizeMeltTemp();
    EXPECT_EQ(pane->cbOptTemp->Checked(), before);
    pane->cbOptTemp->SetChecked(!before);
    // The handler is called directly and carries the state of the box into the analysis.
    pane->cbOptTempClick(pane->cbOptTemp);
    EXPECT_EQ(A->GetAlgoOptimizeMeltTemp(), !before);
    A->SetAlgoOptimizeMeltTemp(before);
    // In the other direction the change reaches the pane as a queued notification, so the box
    // follows only after the messages have run.
    Pump();
    EXPECT_EQ(pane->cbOptTemp->Checked(), before);
    Intf<IEMRoot> first = A->GetGroups()->GetItems(0);
    Rtl::Supports<BaseStore::IEMNamedObject>(first)->SetName("Wild type");
    Pump();
    // Item 1 is the first group, after "Auto Call". The rename was made on the group itself, so
    // this shows that the pane refills the list on a change from outside.
    EXPECT_EQ(pane->cbNewCall->Items(1), "Wild type");
}

TEST_F(GroupingPanesTest, ThePaneLooksRight) {
    TAnsweredGroupingPane* pane = NewPane();
    // Only this test puts a pane on a visible form, because the picture needs a widget that has
    // been shown and laid out.
    pane->SetParent(Form);
    Form->SetBounds(0, 0, 1100, 700);
    pane->SetBounds(0, 0, 1100, 700);
    Form->Show();
    Pump();
    pane->pcSamples->SetActivePageIndex(1);
    // The frames are placed by this handler; calling it once the "Groups" page is active uses the
    // page's real width.
    pane->tsEditResize(nullptr);
    Pump();
    QPixmap shot = pane->Widget()->grab();
    EXPECT_GT(shot.width(), 0);
    // The picture is not compared with a reference: it only has to be non-empty and saved, for
    // somebody to look at.
    EXPECT_TRUE(shot.save(QString::fromStdString((ShotFolder() / "grouping-pane-groups.png").string())));
    // Integer division drops the remainder: a client width of 1000 gives (1000 - 7) / 3 = 331 for
    // a frame and puts the second one at 331 + 1 + 4 = 336.
    const int width = (pane->tsEdit->ClientWidth() - 7) / 3;
    EXPECT_EQ(pane->GetGroupFrame(2)->Left(), width + 1 + 4);
    EXPECT_EQ(pane->GetGroupFrame(2)->Width(), width);
}

} // namespace GroupingPanesTests
