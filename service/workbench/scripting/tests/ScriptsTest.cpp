/*
 * Checks how scripts are kept and started: listing, loading, saving and deleting pairs of .pas and
 * .dfm files, making new ones from templates or copies, handing a script to a runner, and storing
 * the folder setting. The folder tests work in a temporary tree and look at file contents and
 * write times on disk as well as at return values. A new script goes from the dialog's answers
 * through CreateScript into files in the scripts folder. The runner factory and the settings
 * folder are shared by the whole process, so the tests that change them put them back.
 */
#include "service/workbench/scripting/NewScriptFrm.h"
#include "service/workbench/scripting/ScriptSettings.h"
#include "service/workbench/scripting/Scripts.h"
#include "service/workbench/testsupport/ScriptsFacade.h"

#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace CommandWorkbench;
namespace fs = std::filesystem;

namespace {

// Reads the raw bytes, so that CR LF pairs show up in a comparison. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes the missing parent folders first, because a stream creates the file but not its folder. An
// existing file is replaced.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A scripts folder "Scripts" beside a program folder "bin", the templates in "Configuration".
class ScriptFolder : public ::testing::Test {
protected:
    void SetUp() override {
        Base = Dir.Path() / "Scripts";
        fs::create_directories(Base);
        fs::create_directories(Dir.Path() / "bin");
        Scripts.SetBaseDirectory(Base.string());
    }
    // Sets the file's time well into the past, so that a rewrite shows.
    static fs::file_time_type Age(const fs::path& p) {
        // A whole day is far more than the resolution of file times, so even a rewrite a moment
        // later gives a different time. The value returned is what the file must still show if
        // nobody wrote it.
        const auto t = fs::last_write_time(p) - std::chrono::hours(24);
        fs::last_write_time(p, t);
        return t;
    }
    static std::vector<std::string> Names(TScripts& s) {
        // The caller owns the list from GetNames, and TOwned frees it. The names are copied into a
        // vector so that they can be compared in one step.
        Rtl::TOwned<Rtl::TStringList> list(s.GetNames());
        std::vector<std::string> out;
        for (int i = 0; i < list->Count(); ++i) out.push_back(list->Strings(i));
        return out;
    }
    TnTest::TempFolder Dir;
    fs::path Base;
    TScripts Scripts;
};

TEST_F(ScriptFolder, ListsScriptsWithAndWithoutFormAndTheSubFoldersButNeverTheTemplates) {
    WriteText(Base / "B.pas", "begin end.\r\n");
    WriteText(Base / "A.pas", "procedure Main; begin end;\r\n");
    WriteText(Base / "A.dfm", "object Form1: TForm\r\nend\r\n");
    WriteText(Base / "_defaultWithUI.pas", "x");
    // The templates are left out whatever their letter case. C.pas.bak is not a script either,
    // since .pas has to be the last extension.
    WriteText(Base / "_DEFAULTwithoutui.pas", "x");
    WriteText(Base / "notes.txt", "x");
    WriteText(Base / "C.pas.bak", "x");
    // The folders are made out of order and must come back sorted. The dot in "beta.d" does not
    // make it a file or cut its name.
    fs::create_directories(Base / "zeta");
    fs::create_directories(Base / "Alpha");
    fs::create_directories(Base / "beta.d");
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(Scripts));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta.d", "zeta"}), Scripts.GetDirectories());
    EXPECT_TRUE(Scripts.BaseDirectoryExists());

    auto a = Scripts.LoadScript("A");
    EXPECT_TRUE(a->HasForm());
    EXPECT_EQ("procedure Main; begin end;", a->Code().Strings(0));
    EXPECT_EQ(Scripts.BaseDirectory(), a->Folder);
    EXPECT_EQ(Scripts.BaseDirectory() + "A.pas", a->CodeFilename());
    auto b = Scripts.LoadScript("B");
    EXPECT_FALSE(b->HasForm());
    // Without a form file the form is an empty list, which is what HasForm reports as false.
    EXPECT_EQ(0, b->Form().Count());
    EXPECT_FALSE(TnTest::MessageOf<Rtl::Exception>([&] { Scripts.LoadScript("Missing"); }).empty());
    // MessageOf puts these 18 characters before the message of an exception that is not of the
    // type asked for. A script that is not there thus raises another type than a name that is not
    // valid.
    EXPECT_EQ("(other exception) ", TnTest::MessageOf<EScriptName>([&] { Scripts.LoadScript("Missing"); }).substr(0, 18));

    // The scripts' object-tree node lists the names and hands out no objects.
    ICompositeMethods* node = &Scripts;
    Rtl::TOwned<Rtl::TStringList> viaNode(node->GetNames());
    EXPECT_EQ(2, viaNode->Count());
    EXPECT_EQ(nullptr, node->GetInstanceForName("A"));

    // A folder that does not exist gives empty lists, not an exception.
    Scripts.SetBaseDirectory((Base / "gone").string());
    EXPECT_FALSE(Scripts.BaseDirectoryExists());
    EXPECT_TRUE(Names(Scripts).empty());
    EXPECT_TRUE(Scripts.GetDirectories().empty());
}

TEST_F(ScriptFolder, FoldersAreKeptExpandedWithTheirDelimiterThroughThePublishedProperties) {
    // The properties are looked up by name, and the three pointers are checked before they are
    // used.
    const Rtl::TPropInfo* base = Rtl::GetPropInfo(&Scripts, "BaseDirectory");
    const Rtl::TPropInfo* root = Rtl::GetPropInfo(&Scripts, "RootDirectory");
    const Rtl::TPropInfo* exists = Rtl::GetPropInfo(&Scripts, "BaseDirectoryExists");
    ASSERT_TRUE(base && root && exists);
    EXPECT_TRUE(exists->IsReadOnly());
    // The setter turns backslashes into slashes, resolves the ".." and adds the closing delimiter:
    // "bin\..\Scripts" under the test's folder becomes its "Scripts/".
    Rtl::SetStrProp(&Scripts, base, (Dir.Path() / "bin").string() + "\\..\\Scripts");
    EXPECT_EQ(Base.string() + "/", Rtl::GetStrProp(&Scripts, base));
    EXPECT_EQ(1, Rtl::GetOrdProp(&Scripts, exists));
    // A path that already ends in a delimiter does not get a second one: "/bin/../" leaves the
    // test's folder with a single slash.
    Rtl::SetStrProp(&Scripts, root, Dir.Path().string() + "/bin/../");
    EXPECT_EQ(Dir.Path().string() + "/", Scripts.RootDirectory());
}

TEST_F(ScriptFolder, SavingWritesOnlyWhatChangedAndNeverTouchesAFormFileForAScriptWithoutForm) {
    // Nothing stored: both files are written, and the script belongs to the folder.
    TScript s;
    s.Name = "Probe";
    s.Code().Add("procedure Main;");
    s.Code().Add("begin end;");
    s.Form().Add("object F: TForm");
    s.Form().Add("end");
    Scripts.SaveScript(s);
    // Lines are stored with CR LF, the last one included.
    EXPECT_EQ("procedure Main;\r\nbegin end;\r\n", ReadText(Base / "Probe.pas"));
    EXPECT_EQ("object F: TForm\r\nend\r\n", ReadText(Base / "Probe.dfm"));
    EXPECT_EQ(Scripts.BaseDirectory(), s.Folder);

    // Unchanged: no file is rewritten.
    const auto codeTime = Age(Base / "Probe.pas");
    const auto formTime = Age(Base / "Probe.dfm");
    // SaveScript compares the lists with what is stored, so a second save with equal text leaves
    // both files alone. Both were aged by a day just before, so a write would show.
    Scripts.SaveScript(s);
    EXPECT_EQ(codeTime, fs::last_write_time(Base / "Probe.pas"));
    EXPECT_EQ(formTime, fs::last_write_time(Base / "Probe.dfm"));

    // Only the code changed: only the code file is written.
    s.Code().Add("// more");
    Scripts.SaveScript(s);
    EXPECT_NE(codeTime, fs::last_write_time(Base / "Probe.pas"));
    EXPECT_EQ(formTime, fs::last_write_time(Base / "Probe.dfm"));

    // Only the form changed: only the form file.
    const auto codeTime2 = Age(Base / "Probe.pas");
    // Index 1 puts the line between the first and the last one, as the file read back below shows.
    s.Form().Insert(1, "  Caption = 'x'");
    Scripts.SaveScript(s);
    EXPECT_EQ(codeTime2, fs::last_write_time(Base / "Probe.pas"));
    EXPECT_EQ("object F: TForm\r\n  Caption = 'x'\r\nend\r\n", ReadText(Base / "Probe.dfm"));

    // A script whose form is empty: the stored form file stays as it is, and none is made for a new one.
    const auto formTime2 = Age(Base / "Probe.dfm");
    // An empty form is not a request to delete: the old Probe.dfm stays on disk, and DeleteScript
    // further down is what removes it.
    s.Form().Clear();
    Scripts.SaveScript(s);
    EXPECT_EQ(formTime2, fs::last_write_time(Base / "Probe.dfm"));
    TScript plain;
    plain.Name = "Plain";
    plain.Code().Add("begin end.");
    Scripts.SaveScript(plain);
    EXPECT_TRUE(fs::exists(Base / "Plain.pas"));
    EXPECT_FALSE(fs::exists(Base / "Plain.dfm"));

    // An unreadable stored code file counts as nothing stored.
    fs::remove(Base / "Plain.pas");
    // A folder now stands where the code file belongs. Reading it fails quietly, so the save goes
    // on to write, and that failure does reach the caller.
    fs::create_directories(Base / "Plain.pas");
    EXPECT_FALSE(TnTest::MessageOf<Rtl::Exception>([&] { Scripts.SaveScript(plain); }).empty());

    Scripts.DeleteScript("Probe");
    EXPECT_FALSE(fs::exists(Base / "Probe.pas"));
    EXPECT_FALSE(fs::exists(Base / "Probe.dfm"));
    // Deleting a script that does not exist raises nothing.
    Scripts.DeleteScript("NeverWas");
}

TEST_F(ScriptFolder, NamesThatWouldLeaveTheFolderAreRefused) {
    // These files really exist, so a refusal below must come from the name and not from a missing
    // file.
    WriteText(Dir.Path() / "Outside.pas", "begin end.");
    WriteText(Base / "Sub" / "Inner.pas", "begin end.");
    TScript s;
    s.Code().Add("x");
    // Covers both delimiters, upwards and downwards, as well as the parent folder itself and the
    // empty name.
    for (const char* name : {"../Outside", "..\\Outside", "Sub/Inner", "Sub\\Inner", "..", ""}) {
        SCOPED_TRACE(name);
        // The message quotes the name as it was given, with its delimiters unchanged. Since
        // MessageOf marks other exception types with a prefix, an exact match also proves that
        // EScriptName was raised.
        const std::string expected = std::string("'") + name + "' is not a valid script name!";
        EXPECT_EQ(expected, TnTest::MessageOf<EScriptName>([&] { Scripts.LoadScript(name); }));
        EXPECT_EQ(expected, TnTest::MessageOf<EScriptName>([&] { Scripts.DeleteScript(name); }));
        s.Name = name;
        EXPECT_EQ(expected, TnTest::MessageOf<EScriptName>([&] { Scripts.SaveScript(s); }));
    }
    // The refused deletes must not have touched the two files.
    EXPECT_TRUE(fs::exists(Dir.Path() / "Outside.pas"));
    EXPECT_TRUE(fs::exists(Base / "Sub" / "Inner.pas"));
    // A blank is a file name like any other.
    s.Name = "with blank";
    Scripts.SaveScript(s);
    EXPECT_TRUE(fs::exists(Base / "with blank.pas"));
}

TEST_F(ScriptFolder, NewScriptsComeFromTheTemplatesOrACopyAndAWindowScriptNeedsAnIdentifier) {
    // Has to live as long as the test, because the alarm that CreateScript raises is collected
    // through it and fetched with TakeAlarms.
    const ScriptsTesting::FacadeRegistration facade;
    const fs::path config = Dir.Path() / "Configuration";
    WriteText(config / "_defaultWithUI.pas", "procedure Main;\r\nbegin\r\nend;\r\n");
    WriteText(config / "_defaultWithUI.dfm", "object Form1: TForm\r\nend\r\n");
    WriteText(config / "_defaultWithoutUI.pas", "procedure Main;\r\nbegin\r\nend;\r\n");
    // CreateScript gets the program folder and finds the templates in "Configuration" beside it,
    // not in the scripts folder.
    const std::string bin = (Dir.Path() / "bin").string();

    auto withUI = CreateScript(Scripts, "Window1", kTemplateWithUI, true, bin);
    ASSERT_TRUE(withUI);
    EXPECT_EQ("Window1", withUI->Name);
    EXPECT_EQ("object Form1: TForm\r\nend\r\n", ReadText(Base / "Window1.dfm"));
    EXPECT_EQ(ReadText(config / "_defaultWithUI.pas"), ReadText(Base / "Window1.pas"));

    // A blank: refused with a window, accepted without one.
    EXPECT_EQ(nullptr, CreateScript(Scripts, "my script", kTemplateWithUI, true, bin));
    // The refusal comes before anything is written. It shows as a null result and an alarm, not as
    // an exception.
    EXPECT_FALSE(fs::exists(Base / "my script.pas"));
    EXPECT_EQ((std::vector<std::string>{"0|text|DiagnosticRndScriptsUI|0|'my script' is not a valid script name!"}),
              ScriptsTesting::TakeAlarms());
    // The same name passes here because a script without a window needs just a valid file name,
    // not an identifier.
    auto plain = CreateScript(Scripts, "my script", kTemplateWithoutUI, true, bin);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->HasForm());
    EXPECT_TRUE(fs::exists(Base / "my script.pas"));
    EXPECT_FALSE(fs::exists(Base / "my script.dfm"));

    // A copy of a script of the current folder, window and all.
    auto copy = CreateScript(Scripts, "Window2", "Window1", false, bin);
    ASSERT_TRUE(copy);
    EXPECT_EQ(ReadText(Base / "Window1.dfm"), ReadText(Base / "Window2.dfm"));
    // What the dialog answers is what CreateScript takes.
    TFrmNewScript dlg(nullptr, {"Window1", "Window2"});
    dlg.EdtName()->SetText("Window3");
    dlg.RbCopy()->SetChecked(true);
    dlg.SetCopyIndex(1);
    // The click on OK takes over the choices, so the answers are read after it. Index 1 of the two
    // names makes Window2 the source for Window3.
    dlg.BtnOK()->Click();
    auto fromDialog = CreateScript(Scripts, dlg.ScriptName(), dlg.TemplateName(), dlg.IsDefaultTemplate(), bin);
    ASSERT_TRUE(fromDialog);
    EXPECT_TRUE(fromDialog->HasForm());
    EXPECT_EQ(ReadText(Base / "Window2.pas"), ReadText(Base / "Window3.pas"));
    // A name that would leave the folder raises EScriptName, unlike the blank above, which ended
    // in an alarm.
    EXPECT_EQ("'../x' is not a valid script name!",
              TnTest::MessageOf<EScriptName>([&] { CreateScript(Scripts, "../x", kTemplateWithoutUI, true, bin); }));
    EXPECT_FALSE(fs::exists(Dir.Path() / "x.pas"));
}

// A runner that records how it was made.
struct TRecordingRunner : IScriptRunner {
    std::string File;
    bool HasForm = false;
    // Not owned; kept just to compare the pointer with the one given to Perform.
    ICompositeMethods* Root = nullptr;
    bool Started = false;
    void Start() override { Started = true; }
};

TEST_F(ScriptFolder, PerformStartsTheRegisteredRunnerOnTheCodeFile) {
    TScript s;
    s.Name = "Run";
    s.Folder = "/scripts/";
    // Setting a factory returns the one before it, which is kept here to be put back. An empty
    // factory makes Perform raise an error with the full path of the code file.
    const TScriptRunnerFactory library = SetScriptRunnerFactory({});
    EXPECT_EQ("No script runner is available to start /scripts/Run.pas",
              TnTest::MessageOf<Rtl::Exception>([&] { s.Perform(&Scripts); }));
    SetScriptRunnerFactory([](const std::string& file, ICompositeMethods* root, bool hasForm) {
            auto r = std::make_unique<TRecordingRunner>();
            r->File = file;
            r->Root = root;
            r->HasForm = hasForm;
            return r;
        });
    // One line in the form list is enough for HasForm, as no files exist for this script. The
    // runner therefore has to be told that there is a window.
    s.Form().Add("object F: TForm");
    auto runner = s.Perform(&Scripts);
    // Put back before the checks, because a failed ASSERT leaves the test at once and would keep
    // the recording factory in place for later tests.
    SetScriptRunnerFactory(library);
    auto* rec = dynamic_cast<TRecordingRunner*>(runner.get());
    ASSERT_NE(nullptr, rec);
    EXPECT_TRUE(rec->Started);
    EXPECT_TRUE(rec->HasForm);
    EXPECT_EQ("/scripts/Run.pas", rec->File);
    EXPECT_EQ(&Scripts, rec->Root);
}

// "Scripts.ini" in the test's settings folder.
class ScriptSettingsFile : public ::testing::Test {
protected:
    // Sends the current user's settings to the temporary folder, so that the test does not read or
    // write the real ones. TearDown resets this even when a test fails.
    void SetUp() override { Settings::SetFolder(Settings::TRootKey::CurrentUser, Dir.Path().string()); }
    void TearDown() override { Settings::SetFolder(Settings::TRootKey::CurrentUser, ""); }
    TnTest::TempFolder Dir;
};

TEST_F(ScriptSettingsFile, AnEmptyFolderIsTheScriptsFolderBesideTheProgramAndSavesRoundTrip) {
    // The first round has no file at all, the second a file with an empty value. Both must give
    // the same default.
    for (const char* ini : {"", "[ScriptSettings]\r\nBaseDirectory=\r\n"}) {
        if (*ini) WriteText(Dir.Path() / "Scripts.ini", ini);
        TScriptSettings settings;
        settings.Load();
        EXPECT_EQ("..\\Scripts\\", settings.BaseDirectory);
        // The stored value stays relative and BaseFolder resolves it against the program folder:
        // "bin" with "..\Scripts\" gives "Scripts/" beside it.
        EXPECT_EQ(Dir.Path().string() + "/Scripts/", settings.BaseFolder(Dir.File("bin")));
    }
    TScriptSettings settings;
    settings.BaseDirectory = "Mine/Here";
    settings.Save();
    // The value is saved as it was entered, not expanded, so it keeps its meaning when the program
    // folder moves.
    EXPECT_NE(std::string::npos, ReadText(Dir.Path() / "Scripts.ini").find("BaseDirectory=Mine/Here"));
    TScriptSettings again;
    again.Load();
    EXPECT_EQ("Mine/Here", again.BaseDirectory);
    EXPECT_EQ(Dir.Path().string() + "/bin/Mine/Here/", again.BaseFolder(Dir.File("bin")));
    // A file that cannot be written is ignored.
    fs::remove(Dir.Path() / "Scripts.ini");
    fs::create_directories(Dir.Path() / "Scripts.ini");
    // Nothing is checked afterwards: an exception from Save would itself fail the test.
    settings.Save();
}

TEST(NewScriptDialog, ChoicesNameAndTheCopyList) {
    {
        // With no scripts to copy from, that choice is disabled from the start, and OK waits for a
        // name.
        TFrmNewScript empty(nullptr, {});
        EXPECT_EQ("New Script", empty.Caption());
        EXPECT_FALSE(empty.RbCopy()->Enabled());
        EXPECT_TRUE(empty.RbWithUI()->Checked());
        EXPECT_FALSE(empty.CopyEnabled());
        EXPECT_FALSE(empty.BtnOK()->Enabled());
        EXPECT_TRUE(empty.BtnOK()->Default());
        EXPECT_EQ(CXControls::mrOk, empty.BtnOK()->ModalResult());
        EXPECT_EQ(CXControls::mrCancel, empty.BtnCancel()->ModalResult());
        EXPECT_EQ("Default (with UI)", empty.RbWithUI()->Caption());
        EXPECT_EQ("Default (without UI)", empty.RbWithoutUI()->Caption());
        EXPECT_EQ("Copy existing Script:", empty.RbCopy()->Caption());
        EXPECT_EQ("Cancel", empty.BtnCancel()->Caption());
    }
    TFrmNewScript dlg(nullptr, {"Alpha", "Beta"});
    EXPECT_TRUE(dlg.RbCopy()->Enabled());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), dlg.CopyItems());
    dlg.EdtName()->SetText("N");
    EXPECT_TRUE(dlg.BtnOK()->Enabled());
    // Clearing the name disables OK again, so its state follows the text both ways.
    dlg.EdtName()->SetText("");
    EXPECT_FALSE(dlg.BtnOK()->Enabled());
    dlg.EdtName()->SetText("New1");

    // The getters below are read after a click on OK, and the dialog can be clicked again with
    // other choices.
    dlg.BtnOK()->Click();
    EXPECT_EQ("New1", dlg.ScriptName());
    EXPECT_EQ("_defaultWithUI", dlg.TemplateName());
    EXPECT_TRUE(dlg.IsDefaultTemplate());

    dlg.RbWithoutUI()->SetChecked(true);
    EXPECT_FALSE(dlg.CopyEnabled());
    dlg.BtnOK()->Click();
    EXPECT_EQ("_defaultWithoutUI", dlg.TemplateName());
    EXPECT_TRUE(dlg.IsDefaultTemplate());

    dlg.RbCopy()->SetChecked(true);
    EXPECT_TRUE(dlg.CopyEnabled());
    // Index 1 picks the second of the two names, so TemplateName becomes "Beta" and no longer
    // counts as a default template.
    dlg.SetCopyIndex(1);
    dlg.BtnOK()->Click();
    EXPECT_EQ("Beta", dlg.TemplateName());
    EXPECT_FALSE(dlg.IsDefaultTemplate());
    EXPECT_EQ(CXControls::mrOk, dlg.ModalResult());
    // Going back to a template disables the copy list again, though an entry had been picked in
    // it.
    dlg.RbWithUI()->SetChecked(true);
    EXPECT_FALSE(dlg.CopyEnabled());
}

} // namespace
