/*
 * Drives the scripts page through its public controls and checks what comes out: files on disk,
 * recorded alarms, the state of the controls and the running script. Every fixture test gets a
 * temporary folder that Scripts.ini makes the page's base folder, so files written before Open()
 * appear in the tree. Questions are answered from a list filled ahead of the step that asks, and
 * modal forms by hooks set around a single step. Tests that need an instrument call Online(),
 * which connects to a simulator; connection changes reach the page as posted messages, so those
 * tests pump the queues before they look.
 */
#include "service/workbench/scriptpage/DiagnosticRnDScriptsFra.h"

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Packages.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/CodeEditor.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/PageControl.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "platform/ui/uikit/StringListEditor.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cxcontrols/CXButtons.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/scripting/CodeParser.h"
#include "service/workbench/scripting/CompositeRoot.h"
#include "service/workbench/scripting/NewScriptFrm.h"
#include "service/workbench/scripting/ParamInspectorFrm.h"
#include "service/workbench/scripting/Script.h"
#include "service/workbench/scripting/ScriptInstance.h"
#include "service/workbench/scripting/Scripts.h"
#include "service/workbench/testsupport/ScriptsFacade.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace CommandWorkbench;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as stored, so comparisons are byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces an existing file. The stream is a temporary, closed at the end of the statement, so the
// text is on disk before the page looks for it.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A scripts folder of the test's (reached from the program folder through Scripts.ini), the page's questions
// answered from a list, its alarms recorded.
class ScriptsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Redirected before any page exists, so the page finds the test's Scripts.ini and not the
        // user's settings.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Dir.Path().string());
        Base = Dir.Path() / "Scripts";
        fs::create_directories(Base);
        // BaseDirectory is written relative to the program folder: with the program in /opt/app
        // and the scripts in /tmp/t/Scripts it becomes ../../tmp/t/Scripts.
        const std::string relative = fs::relative(Base, Rtl::ProgramFolder()).generic_string();
        WriteFile(Dir.Path() / "Scripts.ini", "[ScriptSettings]\r\nBaseDirectory=" + relative + "\r\n");
        // The hook captures the fixture, so TearDown has to put the previous one back before the
        // fixture goes away.
        Previous = TFraDiagnosticRnDScripts::SetQuestionHook([this](const std::string& text, bool withCancel) {
            Asked.push_back(text + (withCancel ? " [cancel]" : ""));
            // A question the test did not foresee gets Cancel, even a Yes/No one, and is still
            // recorded in Asked.
            if (Answers.empty()) return int(TFraDiagnosticRnDScripts::anCancel);
            const int a = Answers.front();
            Answers.erase(Answers.begin());
            return a;
        });
    }
    void TearDown() override {
        // The page goes first, while the question hook and the access object it uses are still
        // there. The access object is then switched off before its simulator is destroyed.
        Page.reset();
        TFraDiagnosticRnDScripts::SetQuestionHook(Previous);
        // Set only in tests that called Online().
        if (Access) {
            Access->SetActive(false);
            Access = nullptr;
        }
        Sim.reset();
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    struct PageDeleter {
        // The page comes from Rtl::New and is ended with Free(), so the unique_ptr needs this
        // deleter in place of plain delete.
        void operator()(TFraDiagnosticRnDScripts* p) const { p->Free(); }
    };
    TFraDiagnosticRnDScripts* Open() {
        // The new page is built before reset() frees the old one. A test that reopens the page
        // resets Page itself first, so that two pages do not overlap.
        Page.reset(Rtl::New<TFraDiagnosticRnDScripts>());
        Page->Widget()->show();
        Page->DoActivate();
        return Page.get();
    }
    void Online() {
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        const std::string ip = ControllerTestKit::LoopbackAddress();
        // The simulator is made before SetActive(true), so the connection has something to answer
        // it.
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(ip, Dir.File("spool"));
        Access->SetInstrIPAddress(ip);
        Access->SetActive(true);
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(Pump([&] { return Access->IsOnline(); }));
    }
    // Runs both the Qt events and the program's own posted messages, in rounds of 5 ms: the
    // default 5000 gives up to 1000 rounds. Processing time comes on top, so ms is a lower bound
    // for a wait that runs out. The condition is checked before each round and once more at the
    // end.
    static bool Pump(const std::function<bool()>& done, int ms = 5000) {
        for (int i = 0; i < ms / 5 && !done(); ++i) {
            QCoreApplication::processEvents();
            Core::processPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void Shot(const char* name) {
        // The path is relative to the working folder. The picture is for people to look at; no
        // test compares it.
        QDir().mkpath("screenshots/workbench");
        Page->Widget()->grab().save(QStringLiteral("screenshots/workbench/%1.png").arg(QString::fromLatin1(name)));
    }
    // Goes through SelectNode, so it can raise "Save changes?"; false means the selection stayed
    // where it was.
    bool Select(const std::string& name) { return Page->SelectNode(Page->FindNode(name)); }
    // The texts come in tree order, so comparing the list also checks the sorting.
    std::vector<std::string> NodeTexts() const {
        std::vector<std::string> texts;
        for (auto* n : Page->trvScripts->Nodes()) texts.push_back(n->Text());
        return texts;
    }

    // Declared first and therefore destroyed last, after the members that may still use files in
    // it.
    TnTest::TempFolder Dir;
    fs::path Base;
    std::unique_ptr<TFraDiagnosticRnDScripts, PageDeleter> Page;
    // The questions in the order asked; " [cancel]" at the end marks those that also offered
    // Cancel.
    std::vector<std::string> Asked;
    // Used up from the front, one for each question.
    std::vector<int> Answers;
    TFraDiagnosticRnDScripts::TQuestion Previous;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    ScriptsTesting::FacadeRegistration Facade;
};

// The CR LF line ends matter: the tests compare this text with the file's bytes.
const char* const PlainCode = "procedure Main;\r\nbegin\r\nend;\r\nend.\r\n";

} // namespace

TEST_F(ScriptsPage, PerformFollowsTheConnectionAndTheSelection) {
    WriteFile(Base / "Plain.pas", PlainCode);
    fs::create_directories(Base / "Folder");
    Open();
    // The script was written first, yet the folder is listed first.
    EXPECT_EQ(NodeTexts(), (std::vector<std::string>{"Folder", "Plain"}));
    EXPECT_EQ(TFraDiagnosticRnDScripts::KindOf(Page->FindNode("Folder")), TFraDiagnosticRnDScripts::nkFolder);
    ASSERT_TRUE(Select("Plain"));
    EXPECT_FALSE(Page->btnPerform->Enabled()) << "offline";
    Online();
    // The access object may be online before the page has handled the posted event, so the button
    // needs a wait of its own.
    ASSERT_TRUE(Pump([&] { return Page->btnPerform->Enabled(); })) << "online with a script selected";
    ASSERT_TRUE(Select("Folder"));
    EXPECT_FALSE(Page->btnPerform->Enabled());
    // Repeats the "online" event while a folder is selected: the event must not enable the button
    // without a script.
    Core::PostMessage(Page->Handle(), TFraDiagnosticRnDScripts::WM_CONNECTION_EVENT, static_cast<std::uintptr_t>(-2), 0);
    // Nothing is expected to change, so there is no condition to wait for; this simply lets 10
    // rounds pass for the message to be handled.
    Pump([] { return false; }, 50);
    EXPECT_FALSE(Page->btnPerform->Enabled()) << "online, but a folder is selected";
    ASSERT_TRUE(Select("Plain"));
    EXPECT_TRUE(Page->btnPerform->Enabled());
    Shot("scripts-online");
    Access->SetActive(false);
    ASSERT_TRUE(Pump([&] { return !Page->btnPerform->Enabled(); })) << "going offline disables it at once";
}

TEST_F(ScriptsPage, FoldersScriptsAndTheQuestionOnLeaving) {
    WriteFile(Base / "A.pas", PlainCode);
    WriteFile(Base / "B.pas", PlainCode);
    WriteFile(Base / "Win.pas", "begin\r\nend.\r\n");
    WriteFile(Base / "Win.dfm", "object Win: TWinFrm\r\n  Caption = 'W'\r\nend\r\n");
    Open();
    Page->SetEditMode(true);
    ASSERT_TRUE(Select("A"));
    EXPECT_TRUE(Page->tabs->Visible());
    EXPECT_EQ(Page->tabDesign->PageControl(), nullptr) << "no window, no design tab";
    EXPECT_FALSE(Page->btnSave->Enabled());

    // Leaving with changes: Cancel stays, No discards, Yes saves.
    Page->dcMemo->TypeText("x");
    EXPECT_TRUE(Page->btnSave->Enabled());
    Answers = {TFraDiagnosticRnDScripts::anCancel};
    EXPECT_FALSE(Select("B"));
    EXPECT_EQ(Page->trvScripts->Selected()->Text(), "A");
    EXPECT_EQ(Asked, std::vector<std::string>{"Save changes? [cancel]"});
    Answers = {TFraDiagnosticRnDScripts::anNo};
    EXPECT_TRUE(Select("B"));
    // The typed "x" never reached the file, so No really discarded it.
    EXPECT_EQ(ReadFile(Base / "A.pas"), PlainCode);
    EXPECT_TRUE(Select("A"));
    // The two are the Cancel and the No above; going back from the untouched B added none.
    EXPECT_EQ(Asked.size(), 2u) << "nothing changed, nothing asked";
    Page->dcMemo->SetCaret(1, 1);
    Page->dcMemo->TypeText("{x}");
    Answers = {TFraDiagnosticRnDScripts::anYes};
    EXPECT_TRUE(Select("B"));
    EXPECT_EQ(ReadFile(Base / "A.pas").substr(0, 18), "{x}procedure Main;");

    // Folders: the first free name, a non-empty one refused, an empty one removed.
    Page->btnNewFolderClick();
    // "New Folder" is taken by the first click, so this one has to move on to "New Folder (2)".
    Page->btnNewFolderClick();
    EXPECT_TRUE(fs::is_directory(Base / "New Folder"));
    EXPECT_TRUE(fs::is_directory(Base / "New Folder (2)"));
    EXPECT_EQ(Page->trvScripts->Selected()->Text(), "New Folder (2)");
    EXPECT_TRUE(Page->trvScripts->IsEditing());
    // Written behind the page's back, so the refusal below has to come from what is on disk.
    WriteFile(Base / "New Folder" / "Inner.pas", PlainCode);
    ASSERT_TRUE(Select("New Folder"));
    // Drops the alarms recorded so far, so the exact comparison below sees only the refusal.
    ScriptsTesting::TakeAlarms();
    Page->btnDeleteFolderClick();
    EXPECT_TRUE(fs::exists(Base / "New Folder" / "Inner.pas"));
    EXPECT_EQ(ScriptsTesting::TakeAlarms(),
              std::vector<std::string>{"0|text|DiagnosticRnDScriptsUI|0|Cannot remove folder '" + Base.string() +
                                       "/New Folder'. Folder  must be empty!"});
    ASSERT_TRUE(Select("New Folder (2)"));
    Page->btnDeleteFolderClick();
    EXPECT_FALSE(fs::exists(Base / "New Folder (2)"));
    // Into a folder and up again.
    EXPECT_FALSE(Page->btnUpOneLevel->Enabled());
    Page->NodeDblClick(Page->FindNode("New Folder"));
    // Only the folder's own content is listed once it has become the base folder.
    EXPECT_EQ(NodeTexts(), std::vector<std::string>{"Inner"});
    EXPECT_TRUE(Page->btnUpOneLevel->Enabled());
    Page->btnUpOneLevelClick();
    EXPECT_FALSE(Page->btnUpOneLevel->Enabled());

    // Renaming a script with a window renames its files, its window and the window's class.
    ASSERT_TRUE(Select("Win"));
    ASSERT_TRUE(Page->RenameNode(Page->FindNode("Win"), "Panel"));
    EXPECT_FALSE(fs::exists(Base / "Win.pas"));
    EXPECT_FALSE(fs::exists(Base / "Win.dfm"));
    // The class is built from the name as T + Panel + Frm. The header's 23 characters, CR LF and
    // two spaces of indent make 27.
    EXPECT_EQ(ReadFile(Base / "Panel.dfm").substr(0, 27), "object Panel: TPanelFrm\r\n  ");
    // The rest of the form's text survives the renaming.
    EXPECT_NE(ReadFile(Base / "Panel.dfm").find("Caption = 'W'"), std::string::npos);
    ASSERT_NE(Page->FindNode("Panel"), nullptr);

    // Delete asks; No keeps the files, Yes removes both.
    Answers = {TFraDiagnosticRnDScripts::anNo};
    Page->btnDeleteClick();
    EXPECT_TRUE(fs::exists(Base / "Panel.pas"));
    Answers = {TFraDiagnosticRnDScripts::anYes};
    Page->btnDeleteClick();
    EXPECT_FALSE(fs::exists(Base / "Panel.pas"));
    EXPECT_FALSE(fs::exists(Base / "Panel.dfm"));
    // No " [cancel]" at the end: this is a plain Yes/No question.
    EXPECT_EQ(Asked.back(), "Delete permanently?");
    EXPECT_EQ(Page->FindNode("Panel"), nullptr);
}

TEST_F(ScriptsPage, ADesignedWindowIsSavedReloadedAndRun) {
    Open();
    Online();
    Page->SetEditMode(true);
    // "New": a script with a window from the shipped template.
    const auto previous = CXControls::SetModalShownHook([](CXControls::TCXModalForm* form) {
        // Runs inside btnNewClick while the dialog is modal; the click on OK lets that call
        // return.
        auto* dialog = dynamic_cast<TFrmNewScript*>(form);
        ASSERT_NE(dialog, nullptr);
        dialog->EdtName()->SetText("Lamp");
        dialog->RbWithUI()->SetChecked(true);
        dialog->BtnOK()->Click();
    });
    Page->btnNewClick();
    CXControls::SetModalShownHook(previous);
    ASSERT_TRUE(fs::exists(Base / "Lamp.dfm"));
    ASSERT_EQ(Page->trvScripts->Selected()->Text(), "Lamp");
    // Here too the class follows the name, so the template's window has been renamed to match
    // "Lamp": 21 characters, CR LF and two spaces make 25.
    EXPECT_EQ(ReadFile(Base / "Lamp.dfm").substr(0, 25), "object Lamp: TLampFrm\r\n  ");

    Page->ShowTab(1);
    ASSERT_NE(Page->Designed().Form, nullptr);
    // Every palette button's caption fits it (a long one ends in an ellipsis); its tip names the class.
    int buttons = 0;
    for (QToolButton* b : Page->dcCompPalette->Widget()->findChildren<QToolButton*>()) {
        ++buttons;
        // Leaves at least 8 pixels of the button's width free beside the caption.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 8) << b->text().toStdString();
        // rfind with position 0 can match only at the start, so this asks whether the tip begins
        // with "T".
        EXPECT_EQ(b->toolTip().toStdString().rfind("T", 0), 0u) << b->toolTip().toStdString();
    }
    // Ties the loop to the palette; without it, finding no buttons at all would pass.
    EXPECT_EQ(buttons, static_cast<int>(ScriptPalette().size()));
    // The window stands out from the design surface around it.
    QWidget* window = Page->Designed().Form->Widget();
    // A Qt child widget paints its palette's background only with this set, so the different
    // colours checked below would not show without it.
    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_TRUE(Page->pnlDesign->Widget()->autoFillBackground());
    EXPECT_NE(window->palette().color(QPalette::Window), Page->pnlDesign->Widget()->palette().color(QPalette::Window));
    UiKit::TFormDesigner* designer = Page->dcDesigner();
    // With a class in Placing, the next mouse press makes a control at that point and selects it.
    // Its name is the class without the leading T plus a number.
    designer->Placing = "TTntCUIButton";
    designer->MouseDown(30, 40);
    auto* button = dynamic_cast<CUIControls::TTntCUIButton*>(designer->Selected());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name(), "TntCUIButton1");
    EXPECT_EQ(button->Left(), 30);
    // Moved and sized with the mouse.
    designer->MouseDown(32, 42);
    // The drag goes 10 right and 5 down, so the button moves from 30, 40 to 40, 45 and keeps the
    // point where it was gripped.
    designer->MouseMove(42, 47);
    designer->MouseUp(42, 47);
    EXPECT_EQ(button->Left(), 40);
    EXPECT_EQ(button->Top(), 45);
    // The inspector shows the bounds the mouse gave.
    UiKit::TPropertyGrid* inspector = Page->dcInspector;
    ASSERT_GE(inspector->FindRow("Left"), 0);
    EXPECT_EQ(inspector->RowShownText(inspector->FindRow("Left")), "40");
    EXPECT_EQ(inspector->RowShownText(inspector->FindRow("Top")), "45");
    const int width = button->Width();
    // Grips the button 2 pixels inside its bottom right corner, which sizes it where a grip
    // further in would move it. The pointer goes from width - 2 to width + 18, so the width grows
    // by 20 and the height stays.
    designer->MouseDown(40 + width - 2, 45 + button->Height() - 2);
    designer->MouseMove(40 + width + 18, 45 + button->Height() - 2);
    designer->MouseUp(40 + width + 18, 45 + button->Height() - 2);
    EXPECT_EQ(button->Width(), width + 20);
    EXPECT_EQ(inspector->RowShownText(inspector->FindRow("Width")), std::to_string(width + 20));

    // The inspector offers the button's list and the common one; its caption is set there.
    EXPECT_GE(inspector->FindRow("Caption"), 0);
    EXPECT_GE(inspector->FindRow("ButtonClass"), 0);
    // FindRow gives a negative index for a row that is not offered.
    EXPECT_LT(inspector->FindRow("Transparent"), 0);
    // The common list: bounds typed in the inspector move the control.
    ASSERT_GE(inspector->FindRow("Left"), 0);
    inspector->SetRowText(inspector->FindRow("Left"), "41");
    EXPECT_EQ(button->Left(), 41);
    inspector->SetRowText(inspector->FindRow("Left"), "40");
    EXPECT_GE(inspector->FindRow("TabOrder"), 0);
    // The window itself offers its caption only.
    designer->Select(Page->Designed().Form);
    EXPECT_GE(inspector->FindRow("Caption"), 0);
    EXPECT_LT(inspector->FindRow("Left"), 0);
    EXPECT_LT(inspector->FindRow("Name"), 0);
    // The window has a Caption row too, so the button must be selected again before "Press" is
    // set.
    designer->Select(button);
    EXPECT_LT(inspector->FindRow("OnClick"), 0) << "events only under \"Events\"";
    inspector->SetRowText(inspector->FindRow("Caption"), "Press");
    // A change made in the inspector counts as unsaved just like one typed in the source.
    EXPECT_TRUE(Page->btnSave->Enabled());
    // The filter changed with the arrow keys while its list is closed, as with the list.
    const auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        // sendEvent delivers at once and does not take the event over, so a local one will do and
        // the result can be checked straight after.
        QCoreApplication::sendEvent(Page->cbInspectorFilter->Widget(), &e);
    };
    key(Qt::Key_Down);
    ASSERT_EQ(Page->cbInspectorFilter->Text(), "Events");
    EXPECT_TRUE(inspector->ShowEvents());
    key(Qt::Key_Up);
    EXPECT_FALSE(inspector->ShowEvents());
    Page->SetInspectorFilter("Events");
    ASSERT_GE(inspector->FindRow("OnClick"), 0);
    EXPECT_LT(inspector->FindRow("Caption"), 0);
    // The row is still empty, so activating it makes a handler, named after the component and the
    // event without "On".
    inspector->ActivateRow(inspector->FindRow("OnClick"));
    EXPECT_EQ(inspector->RowText(inspector->FindRow("OnClick")), "TntCUIButton1Click");
    // The handler is made in the source and the caret stands in it.
    EXPECT_EQ(Page->tabs->ActivePage(), Page->tabSource);
    const int line = Page->dcMemo->CaretLine();
    // The new procedure's heading stands two lines above the caret, which waits in the body.
    EXPECT_EQ(Page->dcMemo->LineText(line - 2), "procedure TntCUIButton1Click(Sender);");
    Page->dcMemo->TypeText("Clicked := 1;");
    Page->dcMemo->SetCaret(1, 1);
    // Declared last, because a new first line would have moved the caret out of the handler. The
    // script needs the variable to be global for the check after the run.
    Page->dcMemo->TypeText("var Clicked;\n");
    Page->ShowTab(1);
    Shot("scripts-designer");
    ASSERT_TRUE(Page->SaveScript());
    const std::string form = ReadFile(Base / "Lamp.dfm");
    EXPECT_NE(form.find("Caption = 'Press'"), std::string::npos) << form;
    EXPECT_NE(form.find("OnClick = TntCUIButton1Click"), std::string::npos) << form;
    EXPECT_NE(form.find("object TntCUIButton1: TTntCUIButton"), std::string::npos) << form;

    // Reloaded: a page of its own reads it back.
    Page.reset();
    // The old page is gone, so the window now comes from the saved files. The pointers to its
    // designer, inspector and button are dead from here on; only the number in width is still
    // used.
    Open();
    Page->SetEditMode(true);
    ASSERT_TRUE(Select("Lamp"));
    Page->ShowTab(1);
    ASSERT_NE(Page->Designed().Form, nullptr);
    auto* reloaded = dynamic_cast<CUIControls::TTntCUIButton*>(Page->Designed().Form->FindComponent("TntCUIButton1"));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Caption(), "Press");
    EXPECT_EQ(reloaded->Width(), width + 20);

    // Run: the button's click reaches the script.
    ScriptsTesting::TakeAlarms();
    Page->btnPerformClick();
    EXPECT_EQ(ScriptsTesting::TakeAlarms(), std::vector<std::string>{});
    // The page hands out the general runner interface; the window and the engine are reached
    // through the concrete class.
    auto* runner = dynamic_cast<TScriptInstance*>(Page->Runner());
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(runner->Running()) << runner->Error().Text;
    // The instrument's answer to the mode order arrives through the main loop.
    EXPECT_TRUE(Pump([&] { return Access->InRndMode(); })) << "R&D mode asked for";
    // Looked up in the running script's own window, not in the designer's, where a click would not
    // run the handler.
    auto* running = dynamic_cast<CUIControls::TTntCUIButton*>(runner->Window()->Form()->FindComponent("TntCUIButton1"));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->Caption(), "Press");
    running->Click();
    // std::get throws when the variable holds another type, so this checks the type as well as the
    // value.
    EXPECT_EQ(std::get<std::int32_t>(runner->Engine()->Global("Clicked")), 1);
    EXPECT_TRUE(Page->btnPerform->Enabled());
}

TEST_F(ScriptsPage, PerformRefusesAFileThatCannotBeWrittenAndFindsAnErrorInAUsedUnit) {
    WriteFile(Base / "Main.pas", "uses Tools;\r\nprocedure Main;\r\nbegin\r\n  Twice(1);\r\nend;\r\nend.\r\n");
    WriteFile(Base / "Tools.pas", "function Twice(X): Integer;\r\nbegin\r\n  Result := X * 2\r\n  X := 1;\r\nend;\r\nend.\r\n");
    WriteFile(Base / "Locked.pas", PlainCode);
    Open();
    Online();
    Page->SetEditMode(true);

    // Selected while the file is still readable, so that only saving it fails later.
    ASSERT_TRUE(Select("Locked"));
    fs::permissions(Base / "Locked.pas", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (geteuid() == 0) {
        // The super-user writes read-only files: a folder in the file's place cannot be written by anyone.
        fs::remove(Base / "Locked.pas");
        fs::create_directory(Base / "Locked.pas");
    }
    ScriptsTesting::TakeAlarms();
    Page->btnPerformClick();
    const auto alarms = ScriptsTesting::TakeAlarms();
    ASSERT_FALSE(alarms.empty());
    // Only the last alarm is checked; others may come before it.
    EXPECT_EQ(alarms.back(),
              "0|text|DiagnosticRnDScriptsUI|0|Cannot save script. File might be readonly or access is denied.");
    EXPECT_EQ(Page->Runner(), nullptr) << "nothing ran";
    EXPECT_TRUE(Page->btnPerform->Enabled());

    // Should leaving "Locked" ask "Save changes?", No lets the selection move on without another
    // attempt to save.
    Answers = {TFraDiagnosticRnDScripts::anNo};
    ASSERT_TRUE(Select("Main"));
    Page->btnPerformClick();
    const auto errors = ScriptsTesting::TakeAlarms();
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning is compared; the wording after the line number is left open.
    EXPECT_EQ(errors[0].rfind("0|text|DiagnosticRnDScriptsUI|0|Error in script Tools, Line: 4 ", 0), 0u) << errors[0];
    // The error is in the used unit, so the page leaves "Main" and opens "Tools" at the faulty
    // place.
    EXPECT_EQ(Page->trvScripts->Selected()->Text(), "Tools");
    EXPECT_EQ(Page->dcMemo->CaretLine(), 4);
    EXPECT_EQ(Page->dcMemo->CaretColumn(), 3);
    EXPECT_EQ(Page->dcMemo->LineText(4), "  X := 1;");
}

TEST_F(ScriptsPage, HintsAfterADotAndTheParameterInspectorAfterAParenthesis) {
    WriteFile(Base / "Help.pas", PlainCode);
    Open();
    Page->SetEditMode(true);
    ASSERT_TRUE(Select("Help"));
    UiKit::TCodeEditor* memo = Page->dcMemo;
    memo->SetText("procedure Main;\nbegin\n  Module.Lamp\nend;\nend.");
    // "  Module.Lamp" has 13 characters, so column 14 is just behind it.
    memo->SetCaret(3, 14);
    memo->TypeText(".");
    Rtl::TOwned<Rtl::TStringList> path(Rtl::New<Rtl::TStringList>());
    path->Add("Module");
    path->Add("Lamp");
    // Follows the same path through the page's own tree, so the expected hints need not be listed
    // in the test.
    auto* lamp = dynamic_cast<ICompositeMethods*>(TCompositeParser::Lookup(path.get(), 0, Page->CompositeRoot()));
    ASSERT_NE(lamp, nullptr);
    // GetNames hands over a list that the caller has to free.
    std::unique_ptr<Rtl::TStringList> names(lamp->GetNames());
    ASSERT_GT(names->Count(), 0);
    ASSERT_TRUE(memo->HintsShown());
    EXPECT_EQ(memo->Hints().size(), static_cast<std::size_t>(names->Count()));
    EXPECT_EQ(memo->Hints().front(), names->Strings(0));
    // No hint after a name the tree lacks, nor after a dot that was not just typed.
    memo->CloseHints();
    memo->SetLineText(3, "  Module.Nothing");
    // "  Module.Nothing" has 16 characters, so the caret again stands right behind the name.
    memo->SetCaret(3, 17);
    memo->TypeText(".");
    EXPECT_FALSE(memo->HintsShown());

    // "(" after a command: the inspector gets the command and the arguments written so far.
    const std::string command = names->Strings(0);
    // "Async" is not part of the listed name: the page has to recognise it, find the plain command
    // and set IsAsync.
    memo->SetLineText(3, "  Module.Lamp." + command + "Async");
    memo->SetCaret(3, static_cast<int>(memo->LineText(3).size()) + 1);
    TFrmParamInspector* seen = nullptr;
    bool async = false;
    const auto prev = TFraDiagnosticRnDScripts::SetInspectorHook([&](TFrmParamInspector& inspector) {
        // The inspector is read again after TypeText returns, so the page must keep it alive
        // beyond its modal run.
        seen = &inspector;
        async = inspector.IsAsync;
        return true;
    });
    memo->TypeText("(");
    TFraDiagnosticRnDScripts::SetInspectorHook(prev);
    ASSERT_NE(seen, nullptr) << "the parameter inspector opened";
    Rtl::TObject* expected = lamp->GetInstanceForName(command);
    ASSERT_NE(seen->CommandObject(), nullptr);
    // Compares class names, not pointers, so another instance of the same command class is
    // accepted.
    EXPECT_EQ(std::string(seen->CommandObject()->ClassName()), std::string(expected->ClassName()));
    EXPECT_TRUE(async);
    const std::string written = memo->LineText(3);
    // The whole line is compared, so the typed "(" must not be left over beside the formatted
    // arguments.
    EXPECT_EQ(written, "  Module.Lamp." + command + "Async" + TCodeParser::FormatArguments(*seen->CommandArgs()) + ";");
    EXPECT_TRUE(Page->btnSave->Enabled());
}

TEST_F(ScriptsPage, EditorHighlightingAndTheStringListEditor) {
    Open();
    UiKit::TCodeEditor* memo = Page->dcMemo;
    // Lines and columns count from 1. The checks below expect 0 for plain text, 1 for key words, 2
    // for strings, 3 for numbers and 4 for both kinds of comment.
    memo->SetText("begin { note }\n  X := 'a';  // c\n  Y := 42;\nend.");
    EXPECT_EQ(memo->HighlightAt(1, 1), 1) << "key word";
    EXPECT_EQ(memo->HighlightAt(1, 8), 4) << "comment";
    EXPECT_EQ(memo->HighlightAt(2, 3), 0) << "identifier";
    EXPECT_EQ(memo->HighlightAt(2, 8), 2) << "string";
    EXPECT_EQ(memo->HighlightAt(2, 15), 4) << "line comment";
    EXPECT_EQ(memo->HighlightAt(3, 8), 3) << "number";

    EXPECT_EQ(UiKit::TStringListEditDialog::CounterText(1), "1 line");
    EXPECT_EQ(UiKit::TStringListEditDialog::CounterText(3), "3 lines");
    UiKit::TStringListEditDialog dialog;
    EXPECT_EQ(dialog.Title, "Wide String List Editor");
    dialog.SetText("a\nb");
    EXPECT_EQ(dialog.CounterText(), "2 lines");
    dialog.SaveToFile(Dir.File("list.txt"));
    // Saving ends every line with CR LF, the last one too, although the text had no line end after
    // "b".
    EXPECT_EQ(ReadFile(Dir.File("list.txt")), "a\r\nb\r\n");
    // Emptied first, so the text checked next can only come from the file. It returns with plain
    // line feeds and the final one added by saving.
    dialog.SetText("");
    dialog.LoadFromFile(Dir.File("list.txt"));
    EXPECT_EQ(dialog.Text(), "a\nb\n");
    EXPECT_THROW(dialog.LoadFromFile(Dir.File("missing.txt")), std::exception);
    // Escape cancels: the lines stay.
    const auto prev = UiKit::SetDialogShownHook([](UiKit::TCommonDialog* d) {
        auto* list = static_cast<UiKit::TStringListEditDialog*>(d);
        list->SetText("changed");
        list->PressEscape();
    });
    // Execute is false after Escape, and the text is the one from before the dialog opened, not
    // "changed". The failed load above has not touched it either.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Text(), "a\nb\n");
    UiKit::SetDialogShownHook(prev);
}
