// The position-parameter dialog over the fixture graph, and its property editor in the inspector.

#include "platform/rtl/Forms.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/positions/HolderGraph.h"
#include "service/workbench/positions/ObserverClasses.h"
#include "service/workbench/positions/PositionParameterFrm.h"
#include "service/workbench/positions/tests/HolderFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>

using namespace CommandWorkbench;
using CUIControls::TTntCUIComboBox;

namespace {

// Renders the control into a PNG below the working directory. The folder is made first because
// saving a picture does not create one. No test depends on the pictures.
void Shot(UiKit::TControl& control, const char* name) {
    QDir().mkpath(QStringLiteral("screenshots/workbench"));
    control.Widget()->grab().save(QStringLiteral("screenshots/workbench/%1.png").arg(QString::fromLatin1(name)));
}

// Gives the entries in the order of the box, so a comparison with this list checks the order as
// well.
std::vector<std::string> Items(TTntCUIComboBox* c) {
    std::vector<std::string> items;
    for (int i = 0; i < c->GetItems()->Count(); ++i) items.push_back(c->GetItems()->Strings(i));
    return items;
}

// "hidden", "disabled" or "enabled".
std::string State(TTntCUIComboBox* c) { return !c->Visible() ? "hidden" : c->Enabled() ? "enabled" : "disabled"; }

// A lamp-module command with one position parameter.
class TLoadSegmentCmd : public TCommand {
    // The class name has a use beyond this fixture: the editor derives the command name
    // LoadSegment from TLoadSegmentCmd.
    TN_CLASS(TLoadSegmentCmd, TCommand)
public:
    // The number 104 and the name LoadSegment are the pair under which the fixture's specification
    // has the parameter Target.
    TLoadSegmentCmd() : TCommand(nullptr, 104, 7, "LoadSegment") {}
    // The command owns its parameter object and frees it here.
    ~TLoadSegmentCmd() override { FTarget->Free(); }
    // The table is built on the first call and shared by all instances. ReadOnly means that the
    // object behind Target cannot be exchanged; its text can still be edited.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TLoadSegmentCmd>().ReadOnly("Target", &TLoadSegmentCmd::Target).Build();
        return table;
    }
    TPosPara* Target() const { return FTarget; }

private:
    // Made together with the command, so Target() never gives null.
    TPosPara* FTarget = Rtl::New<TPosPara>();
};

// Members are destroyed in reverse order, so the dialog goes first, while the files and the alarm
// facade still stand.
struct PositionDialog : ::testing::Test {
    // Opens the dialog on the text, as its first showing does.
    TFrmPositionParameter& Open(const std::string& text, const std::string& para = "Target") {
        // The new dialog is built before reset frees the old one. References from an earlier Open
        // are dead afterwards, so tests that open more than once go through Dialog.
        Dialog.reset(Rtl::New<TFrmPositionParameter>(nullptr, 104, "LoadSegment", para));
        // The text has to be set before the activation, because the choice of entries at the first
        // showing depends on it.
        Dialog->SetPosText(text);
        Dialog->FormActivate();
        return *Dialog;
    }
    // The text OK gives, "(stays open)" when the dialog keeps open.
    std::string Ok() {
        Dialog->btnOKClick();
        // 1 is the OK result. A refused volume leaves another value, and then no text is read from
        // the dialog.
        return Dialog->ModalResult() == 1 ? Dialog->PosText() : "(stays open)";
    }
    // Two entries for each level, holder before sub-position, starting with the topmost level.
    // With four levels, the entries at index 2 and 3 belong to the second.
    std::vector<std::string> States() {
        std::vector<std::string> s;
        for (int i = 0; i < TFrmPositionParameter::Levels; ++i) {
            s.push_back(State(Dialog->cboHolder[i]));
            s.push_back(State(Dialog->cboSubPos[i]));
        }
        return s;
    }
    // These objects are released through Free, so the smart pointer needs a deleter of its own in
    // place of delete.
    struct TFree {
        void operator()(TFrmPositionParameter* f) const { f->Free(); }
    };
    HolderTesting::THolderFiles Files;
    HolderTesting::TAlarmRegistration Alarms;
    std::unique_ptr<TFrmPositionParameter, TFree> Dialog;
};

} // namespace

TEST_F(PositionDialog, LevelsOfferWhatTheLevelAboveCarriesAndOneEntryRowsAreDisabled) {
    auto& d = Open("");
    EXPECT_EQ(d.Caption(), "Position Parameter");
    EXPECT_EQ(d.lblHolder->Caption(), "Liquid Container/Carrier/Module");
    EXPECT_EQ(d.lblSubPos->Caption(), "Subposition");
    EXPECT_EQ(d.lblVolume->Caption(), "Volume [µl]");
    // Eight observers go with eight boxes: a holder box and a sub-position box on each of four
    // levels.
    EXPECT_EQ(d.Observers().size(), 8u);
    EXPECT_EQ(Items(d.cboHolder[0]), (std::vector<std::string>{"Rack", "Single"}));
    EXPECT_EQ(d.cboHolder[0]->Text(), "Rack");
    EXPECT_EQ(Items(d.cboSubPos[0]), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Items(d.cboHolder[1]), (std::vector<std::string>{"Plate96", "Tubes"}));
    EXPECT_EQ(Items(d.cboSubPos[1]).size(), 96u);
    EXPECT_EQ(d.cboSubPos[1]->Text(), "1");
    // Plate96 carries no further holder, so the third and fourth levels stay hidden.
    EXPECT_EQ(States(), (std::vector<std::string>{"enabled", "enabled", "enabled", "enabled", "hidden", "hidden",
                                                  "hidden", "hidden"}));
    d.Show();
    Shot(d, "position-parameter-rack");
    // The text ends at the first hidden row, deepest level first.
    EXPECT_EQ(Ok(), "12 1 5 1");

    // Another level-1 holder refills the levels below, each at its first entry; a plain well of a liquid
    // container takes the volume 0 without a box.
    d.cboSubPos[0]->SetText("3");
    // Place 3 was chosen just before, so that a box which keeps its old choice would be noticed
    // here and after the return to Rack.
    d.cboHolder[0]->SetText("Single");
    EXPECT_EQ(Items(d.cboSubPos[0]), (std::vector<std::string>{"Only"}));
    EXPECT_EQ(Items(d.cboHolder[1]), (std::vector<std::string>{"Tubes"}));
    EXPECT_EQ(Items(d.cboSubPos[1]), (std::vector<std::string>{"C1", "B1", "A1", "Big"}));
    EXPECT_EQ(d.cboSubPos[1]->Text(), "C1");
    // Single has one sub-position and carries one holder, so these two boxes are disabled: there
    // is nothing to choose. The boxes with two and four entries stay enabled.
    EXPECT_EQ(States(), (std::vector<std::string>{"enabled", "disabled", "disabled", "enabled", "hidden", "hidden",
                                                  "hidden", "hidden"}));
    EXPECT_FALSE(d.SubPosRow(1)->HasVolumeDisplayObject());
    // Tubes (13) at C1 (3) with the volume 0, on Single (6) at its only place (1).
    EXPECT_EQ(Ok(), "13 3 0 6 1");

    // Back to the rack: its carried holders again.
    d.cboHolder[0]->SetText("Rack");
    EXPECT_EQ(Items(d.cboHolder[1]), (std::vector<std::string>{"Plate96", "Tubes"}));
    // The place 3 chosen before the change is not brought back; the refilled list starts at its
    // first entry.
    EXPECT_EQ(d.cboSubPos[0]->Text(), "1");
    d.cboHolder[1]->SetText("Tubes");
    EXPECT_EQ(Items(d.cboSubPos[1]), (std::vector<std::string>{"B1", "A1"}));
    // The text carries ids and not list positions: B1 is the first entry but has the id 2.
    EXPECT_EQ(Ok(), "13 2 0 5 1");
}

TEST_F(PositionDialog, AnEnteredVolumeIsCheckedAndADialogWithAWrongOneStaysOpen) {
    auto& d = Open("");
    d.cboHolder[0]->SetText("Single");
    d.cboSubPos[1]->SetText("Big");
    // Rows count from 0, so this is the sub-position row of the second level.
    auto* row = d.SubPosRow(1);
    ASSERT_TRUE(row->HasVolumeDisplayObject());
    EXPECT_EQ(row->GetVolume(), "0");
    // The box lies under the volume label and on the line of its own sub-position, so its place
    // follows from both.
    EXPECT_EQ(row->VolumeBox()->Left(), d.lblVolume->Left());
    EXPECT_EQ(row->VolumeBox()->Width(), d.lblVolume->Width());
    EXPECT_EQ(row->VolumeBox()->Top(), d.cboSubPos[1]->Top());
    // Big takes at most 20, so 25 raises the range alarm and OK must not close the dialog.
    row->SetVolume("25");
    EXPECT_EQ(Ok(), "(stays open)");
    EXPECT_EQ(HolderTesting::TakeAlarms(),
              (std::vector<std::string>{"0|text|THolder|0|Volume must be between 0 and 20."}));
    row->SetVolume("20");
    d.Show();
    Shot(d, "position-parameter-volume");
    // The volume stands right behind its sub-position: Tubes (13), Big (9), volume 20, then Single
    // (6) and its place (1).
    EXPECT_EQ(Ok(), "13 9 20 6 1");
    // Another sub-position takes the box away.
    d.cboSubPos[1]->SetText("A1");
    EXPECT_FALSE(row->HasVolumeDisplayObject());
    // The 20 entered for Big does not pass to A1, whose volume is 0 again.
    EXPECT_EQ(Ok(), "13 1 0 6 1");
}

// The keyboard closes the shown dialog as its buttons do: Escape cancels, Enter is OK.
TEST_F(PositionDialog, EscapeCancelsAndEnterTakesTheChosenPosition) {
    auto& d = Open("");
    d.Show();
    const auto press = [&](int key) {
        // Clears the answer of the previous key, so the value returned can come only from this
        // one.
        d.SetModalResult(0);
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the result can be read straight after.
        QApplication::sendEvent(d.Widget(), &e);
        return d.ModalResult();
    };
    EXPECT_EQ(press(Qt::Key_Escape), BaseRuntime::QblForms::mrCancel);
    d.cboHolder[0]->SetText("Single");
    EXPECT_EQ(press(Qt::Key_Return), BaseRuntime::QblForms::mrOk);
    EXPECT_EQ(d.PosText(), "13 3 0 6 1");
}

TEST_F(PositionDialog, APositionTextIsRestoredLevelByLevelAndOneThatDoesNotFitShowsTheFirstEntries) {
    // The outermost holder stands last in the text: 6 1 sets the first level to Single, and 13 9
    // 15 sets the second to Tubes, Big and the volume 15.
    Open("13 9 15 6 1");
    EXPECT_TRUE(Dialog->RestoreWarning().empty());
    EXPECT_EQ(Dialog->cboHolder[0]->Text(), "Single");
    EXPECT_EQ(Dialog->cboSubPos[1]->Text(), "Big");
    EXPECT_EQ(Dialog->SubPosRow(1)->GetVolume(), "15");
    EXPECT_EQ(Ok(), "13 9 15 6 1");
    Open("13 1 0 5 2");
    EXPECT_EQ(Dialog->cboSubPos[0]->Text(), "2");
    EXPECT_EQ(Dialog->cboHolder[1]->Text(), "Tubes");
    EXPECT_EQ(Ok(), "13 1 0 5 2");
    // Texts that fit are restored without a message box.
    EXPECT_TRUE(Files.Boxes.Shown.empty());

    // In turn: five levels where there are four, a place 9 that Rack lacks, a plate on Single, a
    // holder without its place, a tube without its volume, a word for a number, an unknown id, and
    // a volume for a well that takes none.
    for (const std::string text : {"12 1 5 1 5 1 5 1 5 1", "12 1 5 9", "12 1 6 1", "12 1 5", "13 1 5 1", "x 1",
                                   "77 1", "12 1 7 5 1"}) {
        Files.Boxes.Shown.clear();
        Open(text);
        EXPECT_EQ(Dialog->RestoreWarning(),
                  "The position text '" + text + "' does not fit the positions offered; the first entries are shown.");
        // Just the last message is compared, so others may come before the warning.
        EXPECT_EQ(Files.Boxes.Shown.back(), Dialog->RestoreWarning()) << text;
        // A text that fails is dropped as a whole: no part of it stays chosen, and OK gives the
        // first entries.
        EXPECT_EQ(Ok(), "12 1 5 1") << text;
    }
}

TEST_F(PositionDialog, AGraphThatCannotBeBuiltIsReportedAndLeavesEmptyListsAndAnEmptyText) {
    struct TCatcher {
        void Take(Rtl::TObject*, const std::exception_ptr& e) { Errors.push_back(Rtl::Application()->ExceptionMessage(e)); }
        std::vector<std::string> Errors;
    } catcher;
    // The handler is saved because the new one points at the local catcher, which is gone after
    // this test.
    auto previous = Rtl::Application()->OnException;
    Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&TCatcher::Take>(&catcher);
    // Open returns normally: the error of the graph reaches the application's handler and does not
    // leave the activation as an exception.
    Open("", "Other");
    Rtl::Application()->OnException = previous;
    EXPECT_EQ(catcher.Errors, (std::vector<std::string>{
                          "No position found for cmd: LoadSegment, pos para: Other in file(s) FoLampSpecification.xml  !"}));
    EXPECT_EQ(States(), std::vector<std::string>(8, "hidden"));
    // With no row visible there is nothing to check or write, so OK closes the dialog with an
    // empty text.
    EXPECT_EQ(Ok(), "");
}

TEST_F(PositionDialog, TheEditorOpensTheDialogForTheCommandAndTakesTheTextOnOK) {
    // The leading T and the trailing Cmd are cut off, which leaves the name the specification
    // files use.
    EXPECT_EQ(TPosParaEditor::CommandName("TLoadSegmentCmd"), "LoadSegment");
    EXPECT_EQ(TPosParaEditor::CommandName("TLoadChannelCmd"), "LoadChannel");
    EXPECT_EQ(TPosParaEditor::GetAttributes(), 8);
    TLoadSegmentCmd cmd;
    cmd.Target()->PosPara = "13 1 0 5 2";
    std::vector<std::string> seen;
    int answer = 1;
    // Takes the place of the modal showing, so no user is needed. The function captures locals by
    // reference, so the previous one has to be put back before they go.
    auto previous = TPosParaEditor::SetShowModal([&](TFrmPositionParameter& d) {
        // The dialog is not shown here, so its first activation is called by hand.
        d.FormActivate();
        seen.push_back(d.cboHolder[0]->Text() + "/" + d.cboSubPos[0]->Text() + "/" + d.cboSubPos[1]->Text());
        d.cboSubPos[1]->SetText("B1");
        d.btnOKClick();
        return answer;
    });
    UiKit::TPropertyGrid grid;
    grid.SetObject(&cmd);
    const int row = grid.FindRow("Target");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(grid.RowHasDialog(row));
    // The parameter object is one row in the grid: its text is edited through the dialog and not
    // as a sub-property.
    EXPECT_EQ(grid.FindRow("Target.PosPara"), -1);
    EXPECT_EQ(grid.RowText(row), "13 1 0 5 2");
    int changes = 0;
    grid.OnChange = [&](Rtl::TObject*) { ++changes; };
    EXPECT_TRUE(grid.EditRow(row));
    EXPECT_EQ(seen, (std::vector<std::string>{"Rack/2/A1"}));
    // Only the tube changed, from A1 (1) to B1 (2); volume, rack and place are as before.
    EXPECT_EQ(cmd.Target()->PosPara, "13 2 0 5 2");
    EXPECT_EQ(grid.RowText(row), "13 2 0 5 2");
    EXPECT_EQ(changes, 1);

    answer = 2; // Cancel keeps the text
    cmd.Target()->PosPara = "12 1 5 1";
    // The replaced showing still presses OK inside the dialog, but the answer 2 it returns
    // decides: the text stays and OnChange is not called.
    EXPECT_FALSE(grid.EditRow(row));
    EXPECT_EQ(cmd.Target()->PosPara, "12 1 5 1");
    EXPECT_EQ(changes, 1);

    // Anything but a command is left alone.
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(&cmd, "Target");
    ASSERT_TRUE(prop);
    TPosPara plain;
    // The editor needs a command for its number and name, so for any other object it answers false
    // and opens nothing.
    EXPECT_FALSE(TPosParaEditor::Edit(&plain, *prop));
    // Two showings, one for OK and one for Cancel; the refused call added none.
    EXPECT_EQ(seen.size(), 2u);
    // The grid lets go of the command while it still exists.
    grid.SetObject(nullptr);
    TPosParaEditor::SetShowModal(previous);
}
