// The compaction tool's window on the offscreen platform: caption and fields, the enabled state of Compact, the
// empty log, the password field after a failed connection, the switches and a whole run shown in the log window.

#include "tools/dbcompactor/qt/fDbCompactorWindow.h"

#include "objectserver/store/xdmSchema.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/sys/CommandLine.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace DbCompactorWindowTests {

using namespace DbCompactor;

// Replaces the field's text as an edit by a person does (select all, then type or delete).
void Type(QLineEdit* field, const std::string& text) {
    // Selecting first matters because insert replaces the selection: with db/a.ib in the field,
    // typing db/missing.ib leaves only the new path, and inserting an empty text clears the field.
    field->selectAll();
    field->insert(QString::fromStdString(text));
}

// Each test gets a new window whose questions and boxes end in this object. Tests act through the
// actions, setters and fields, then read the widgets, the tool behind them and Boxes.
class DbCompactorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder "db" holds the database files and, in the tests that never get as far as a
        // compaction, also serves as backup and temporary folder, since there it only has to
        // exist.
        std::filesystem::create_directories(Temp.File("db"));
        // Both handlers must be in place before anything is triggered, because a real box would
        // wait for a person. They capture this, so a later change of Answer takes effect.
        Window.ConfirmHandler = [this](const std::string&) { return Answer; };
        Window.BoxHandler = [this](TBoxKind kind, const std::string& text) { Boxes.emplace_back(kind, text); };
    }
    // The command line set by a test is shared by the whole process; without the reset its
    // switches would still be there for the next test's StartUp.
    void TearDown() override { Sys::ResetCommandLine(); }
    // Without any box this gives an empty text, so a comparison fails normally instead of calling
    // back() on an empty vector.
    std::string LastBox() const { return Boxes.empty() ? std::string() : Boxes.back().second; }

    TnTest::TempFolder Temp;
    // Declared after Temp and therefore destroyed before it, so the tool does not outlive the
    // folder object its paths came from.
    TfrmMain Window;
    bool Answer = true;
    std::vector<std::pair<TBoxKind, std::string>> Boxes;
};

TEST_F(DbCompactorWindow, CaptionFieldsAndActions) {
    EXPECT_EQ("Compact Firebird Database File", Window.windowTitle());
    EXPECT_GE(Window.minimumWidth(), 280);
    EXPECT_GE(Window.minimumHeight(), 260);
    EXPECT_EQ(QLineEdit::Password, Window.ebPassword->echoMode());
    // The window itself is never shown here, so isVisible would be false for every child.
    // isVisibleTo tells whether the field would appear if the window were shown, which is what
    // distinguishes a hidden field.
    EXPECT_FALSE(Window.ebPassword->isVisibleTo(&Window));
    EXPECT_FALSE(Window.labPassword->isVisibleTo(&Window));
    EXPECT_EQ("If you changed the Firebird SYSDBA password, enter the new password here.", Window.labPassword->text());
    EXPECT_EQ(QKeySequence("Ctrl+L"), Window.actShowLog->shortcut());
    EXPECT_EQ("Please Wait...", Window.frmEyeCandy->windowTitle());
    EXPECT_EQ("Execution Log", Window.frmShowLog->windowTitle());
    EXPECT_FALSE(Window.actCompact->isEnabled());
}

TEST_F(DbCompactorWindow, ShowLogBeforeAnyRunSaysTheLogIsEmpty) {
    Window.actShowLog->trigger();
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ(TBoxKind::Information, Boxes[0].first);
    EXPECT_EQ("Log is empty.", Boxes[0].second);
}

// The switches come with a dash or a slash and in either case. The last step replaces one valid
// folder by a missing one, which alone is enough to disable Compact.
TEST_F(DbCompactorWindow, TheSwitchesFillTheFieldsAndCompactFollowsTheSetters) {
    const std::string db = Temp.File("db/a.ib");
    std::ofstream(db) << "x";
    Sys::SetCommandLine({"DbCompactor", "-f", db, "/B", Temp.File("db"), "-t", Temp.File("db")});
    Window.StartUp();
    EXPECT_EQ(db, Window.ebDBFile->text().toStdString());
    EXPECT_EQ(Temp.File("db"), Window.ebBackupDir->text().toStdString());
    EXPECT_EQ(Temp.File("db"), Window.ebTempDir->text().toStdString());
    EXPECT_TRUE(Window.actCompact->isEnabled());
    EXPECT_TRUE(Boxes.empty()) << "without -r nothing runs";
    Window.SetBackupDirectory(Temp.File("none"));
    EXPECT_FALSE(Window.actCompact->isEnabled());
}

TEST_F(DbCompactorWindow, TheChoosersShowTheirCaption) {
    const QList<QToolButton*> buttons = Window.findChildren<QToolButton*>();
    ASSERT_EQ(3, buttons.size());
    for (QAction* chooser : {Window.actChooseDBFile, Window.actChooseBackupDirectory, Window.actChooseTempDirectory}) {
        int shown = 0;
        // Three buttons in all and exactly one match for each of the three choosers mean that no
        // button is left over and no chooser shares one.
        for (QToolButton* button : buttons)
            if (button->defaultAction() == chooser) {
                ++shown;
                EXPECT_EQ("...", button->text().toStdString());
            }
        EXPECT_EQ(1, shown);
    }
}

// The steps build on each other: a field keeps its text until a later step changes it. After
// "none" is typed as backup folder the file is still valid, so restoring that one folder enables
// Compact again.
TEST_F(DbCompactorWindow, CompactFollowsTheFieldsAsTyped) {
    const std::string db = Temp.File("db/a.ib");
    std::ofstream(db) << "x";
    const std::string folder = Temp.File("db");
    Window.SetBackupDirectory(folder);
    Window.SetTempDirectory(folder);
    ASSERT_FALSE(Window.actCompact->isEnabled());
    // Each step types into one field (the text as a person leaves it) and says what Compact shows then.
    const struct {
        QLineEdit* field;
        std::string text;
        bool enabled;
    } steps[] = {{Window.ebDBFile, db, true},
                 {Window.ebDBFile, "", false},
                 {Window.ebDBFile, Temp.File("db/missing.ib"), false},
                 {Window.ebDBFile, db, true},
                 {Window.ebBackupDir, Temp.File("none"), false},
                 {Window.ebBackupDir, folder, true},
                 {Window.ebTempDir, "", false},
                 {Window.ebTempDir, folder, true}};
    int at = 0;
    for (const auto& step : steps) {
        Type(step.field, step.text);
        EXPECT_EQ(step.enabled, Window.actCompact->isEnabled()) << "step " << at << ": " << step.text;
        ++at;
    }
    // The typed texts must also have reached the tool, not only the widgets; the last text typed
    // into each field is the valid one.
    EXPECT_EQ(db, Window.Tool().DatabaseFile());
    EXPECT_EQ(folder, Window.Tool().BackupDirectory());
    EXPECT_EQ(folder, Window.Tool().TempDirectory());
}

TEST_F(DbCompactorWindow, ChoosingThePathAlreadyTypedEvaluatesCompact) {
    const std::string db = Temp.File("db/later.ib");
    const std::string folder = Temp.File("db");
    Window.SetBackupDirectory(folder);
    Window.SetTempDirectory(folder);
    Type(Window.ebDBFile, db);
    ASSERT_FALSE(Window.actCompact->isEnabled()) << "no such file yet";
    // The file comes into being; choosing it (the text is the same) enables Compact, and so does choosing a
    // folder equal to the field's text.
    std::ofstream(db) << "x";
    Window.SetDatabaseFile(db);
    EXPECT_TRUE(Window.actCompact->isEnabled());
    EXPECT_EQ(db, Window.ebDBFile->text().toStdString());
    std::filesystem::remove(db);
    // The folder still exists and equals the field's text, yet setting it turns Compact off: the
    // evaluation looks at all three paths and finds the removed file.
    Window.SetBackupDirectory(folder);
    EXPECT_FALSE(Window.actCompact->isEnabled());
}

// The switch "-r" alone does not force a run: Compact is disabled for the missing file, so not
// even the question or an error box appears.
TEST_F(DbCompactorWindow, AutoRunWithAnInvalidPathDoesNothing) {
    Sys::SetCommandLine({"DbCompactor", "-f", Temp.File("db/none.ib"), "-r"});
    Window.StartUp();
    EXPECT_FALSE(Window.actCompact->isEnabled());
    EXPECT_TRUE(Boxes.empty());
}

// An existing file is enough to enable Compact, so the run starts and gets past the question,
// since Answer is true. Only the connection fails, and Compact stays enabled so that the run can
// be repeated with a password.
TEST_F(DbCompactorWindow, AFileThatIsNoDatabaseShowsThePasswordField) {
    const std::string notes = Temp.File("db/notes.ib");
    std::ofstream(notes) << "not a database";
    Sys::SetCommandLine({"DbCompactor", "-f", notes, "-b", Temp.File("db"), "-t", Temp.File("db"), "-r"});
    Window.StartUp();
    EXPECT_TRUE(Window.ebPassword->isVisibleTo(&Window));
    EXPECT_TRUE(Window.labPassword->isVisibleTo(&Window));
    EXPECT_EQ(NoConnection, LastBox());
    EXPECT_TRUE(Window.actCompact->isEnabled());
}

TEST_F(DbCompactorWindow, AWholeRunFromTheWindowFillsTheLog) {
    std::filesystem::create_directories(Temp.File("tmp"));
    const std::string db = Temp.File("db/store.fdb");
    {
        // The inner block releases the connection before the window starts its run, which needs
        // the file for itself.
        Rtl::Intf<Vantor4::ItcDatabase> store = StoreTest::NewConnection(db);
        Vantor4::xdmSchema::CreateStoreDatabase(store.get(), false);
    }
    Window.SetDatabaseFile(db);
    // One folder can serve for both because the names differ: the backup is store.bak and the
    // restored file store.fdb. It must not be the database's own folder, which the tool refuses as
    // temporary folder.
    Window.SetBackupDirectory(Temp.File("tmp"));
    Window.SetTempDirectory(Temp.File("tmp"));
    ASSERT_TRUE(Window.actCompact->isEnabled());
    Window.actCompact->trigger();
    EXPECT_EQ(M6, LastBox());
    // The run is over when trigger returns, so these lines check what it leaves behind: the
    // progress window hidden and the actions usable again.
    EXPECT_FALSE(Window.frmEyeCandy->isVisible());
    EXPECT_TRUE(Window.actApplicationTerminate->isEnabled());
    EXPECT_TRUE(Window.actCompact->isEnabled());
    Window.actShowLog->trigger();
    EXPECT_TRUE(Window.frmShowLog->isVisible());
    EXPECT_TRUE(Window.memLog->toPlainText().startsWith("Unlocking files\n"));
    EXPECT_TRUE(Window.memLog->toPlainText().contains("DONE\n"));
}

} // namespace DbCompactorWindowTests
