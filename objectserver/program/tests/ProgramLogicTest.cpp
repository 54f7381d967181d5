// The server window's logic with a recording view and daemon doubles: finding and loading the configuration file,
// start and failed start, stop with users, backup paths, status texts, the configuration dialog's content and the
// backup and access-rights routines.

#include "objectserver/program/fConfigure.h"
#include "objectserver/program/tests/ProgramTestSupport.h"
#include "objectserver/program/uProgramInformation.h"
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>

using namespace Vantor4;
using ProgramTest::ProgramFolderTest;
using ProgramTest::TFakeFactory;
using ProgramTest::TRecordingView;
namespace fs = std::filesystem;

namespace {

// A small configuration that the loader accepts and several tests share. The port 8085 and the
// path store.fdb come back in the status rows and the tray hint, so changing them here means
// changing those expectations too. It has no blanks at either end, because the loader trims the
// text it keeps and the tests compare the two for equality.
const std::string GoodConfiguration =
    "<HalvernDaemon><command><tcpip><port>8085</port></tcpip></command>"
    "<xdmInit version=\"2\"><dbType><ibx>store.fdb</ibx></dbType></xdmInit></HalvernDaemon>";

// The mask 07777 keeps the set-id and sticky bits next to the nine permission bits, so a
// comparison with 0700 also fails when one of those extra bits is set. A symbolic link is
// followed, so the mode is that of its target.
unsigned FileMode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A configuration of exactly Size bytes: the good one padded with blanks inside a comment.
std::string OfSize(std::size_t size) {
    // The good configuration has 150 bytes, 154 with the opening of the comment. For 65536 the
    // padding is therefore 65536 - 154 - 3 = 65379 blanks, the 3 being the closing mark. The size
    // must be at least 157: the subtraction is unsigned and would wrap round to a huge count below
    // that.
    std::string text = GoodConfiguration + "<!--";
    text += std::string(size - text.size() - 3, ' ');
    return text + "-->";
}

} // namespace

TEST(ServerProgramSwitches, ConfigurationCandidates) {
    struct Case {
        std::vector<std::string> Params;
        std::vector<std::string> Expected;
    };
    // For {"a.conf", "-f"} the switch has nothing after it, and with two parameters a.conf does
    // not count as a lone name, so just the default is left. "-ff" shows that the whole parameter
    // must match, and "x" before "-f" that the switch may stand anywhere.
    const Case cases[] = {
        {{}, {"Vantor4.conf"}},
        {{"-F", "a.conf"}, {"a.conf", "Vantor4.conf"}},
        {{"/f", "a.conf"}, {"a.conf", "Vantor4.conf"}},
        {{"only.conf"}, {"only.conf", "Vantor4.conf"}},
        // The switch as the last parameter is no switch, and two parameters are no file name.
        {{"a.conf", "-f"}, {"Vantor4.conf"}},
        // The first switch counts.
        {{"-f", "a.conf", "/F", "b.conf"}, {"a.conf", "Vantor4.conf"}},
        {{"-g", "a.conf"}, {"Vantor4.conf"}},
        {{"-ff", "a.conf"}, {"Vantor4.conf"}},
        {{"x", "-f", "a.conf"}, {"a.conf", "Vantor4.conf"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fMain::ConfigurationCandidates(c.Params), c.Expected) << c.Params.size();

    // The switch has to be taken out before the candidates are worked out. With "-HEADLESS" still
    // in the list, "only.conf" would be one of two parameters and would no longer count as a file
    // name.
    bool headless = false;
    EXPECT_EQ(fMain::WithoutHeadlessSwitch({"-HEADLESS", "only.conf"}, headless), std::vector<std::string>{"only.conf"});
    EXPECT_TRUE(headless);
    EXPECT_EQ(fMain::WithoutHeadlessSwitch({"/headless"}, headless), std::vector<std::string>{});
    EXPECT_TRUE(headless);
    // Without a dash or slash the word is an ordinary parameter and stays in the list. The flag is
    // still true from the call before, so the check after this one proves that the function also
    // clears it and does not just set it.
    EXPECT_EQ(fMain::WithoutHeadlessSwitch({"headless"}, headless), std::vector<std::string>{"headless"});
    EXPECT_FALSE(headless);
}

class ServerProgram : public ProgramFolderTest {};

TEST_F(ServerProgram, LoadingAConfigurationFile) {
    TRecordingView view;
    TFakeFactory factory;
    // AfterConstruction is left out here on purpose of the checks below: constructing the form
    // tries no file and writes no line, so the log holds just what the direct calls to
    // LoadConfigurationFile produce.
    TfrmMain form(view, {}, factory.Factory());

    EXPECT_FALSE(form.LoadConfigurationFile("   "));
    EXPECT_TRUE(view.Lines.empty());

    // Blanks round the name are trimmed before the file is looked up, and the message shows the
    // trimmed name. A name of blanks alone, as above, is refused without a line in the log.
    EXPECT_FALSE(form.LoadConfigurationFile(" missing.conf "));
    EXPECT_TRUE(view.HasLine("Configuration file \"missing.conf\" does not exit.")) << view.All();

    // The limit is 65,536 bytes: that size is read, one more byte is refused before reading.
    Write("exact.conf", OfSize(65536));
    Write("over.conf", OfSize(65537));
    Write("large.conf", OfSize(70000));
    ASSERT_EQ(fs::file_size("exact.conf"), 65536u);
    ASSERT_EQ(fs::file_size("over.conf"), 65537u);
    EXPECT_TRUE(form.LoadConfigurationFile("exact.conf"));
    EXPECT_TRUE(view.HasLine("Attempting to use configuration file \"exact.conf\"."));
    EXPECT_EQ(form.Configuration(), Rtl::Trim(OfSize(65536)));
    EXPECT_FALSE(form.LoadConfigurationFile("over.conf"));
    // The size is given in whole kB: 65537 / 1024 is a hair above 64 and shows as 64, while 70000
    // / 1024 = 68.36 shows as 68.
    EXPECT_TRUE(view.HasLine("Configuration file \"over.conf\" is suspiciously large (64kB) and will not be used."))
        << view.All();
    EXPECT_FALSE(form.LoadConfigurationFile("large.conf"));
    EXPECT_TRUE(view.HasLine("Configuration file \"large.conf\" is suspiciously large (68kB) and will not be used."));

    // Blanks and line ends only, and nothing at all.
    Write("blank.conf", "  \r\n\t \n  ");
    Write("nothing.conf", "");
    EXPECT_FALSE(form.LoadConfigurationFile("blank.conf"));
    EXPECT_TRUE(view.HasLine("Configuration file \"blank.conf\" is empty."));
    EXPECT_FALSE(form.LoadConfigurationFile("nothing.conf"));
    EXPECT_TRUE(view.HasLine("Configuration file \"nothing.conf\" is empty."));

    // Text that does not parse leaves the configuration in force as it was.
    Write("broken.conf", "<HalvernDaemon><command></HalvernDaemon>");
    // Clearing the log after taking this copy lets the checks below address the lines of the
    // failed load by index, starting at 0.
    const std::string before = form.Configuration();
    view.Lines.clear();
    EXPECT_FALSE(form.LoadConfigurationFile("broken.conf"));
    ASSERT_EQ(view.Lines.size(), 3u) << view.All();
    // The recorded lines start with a blank, which HasLine and IndexOf do not want in the text
    // they are given. A direct comparison with an entry of Lines has to include it.
    EXPECT_EQ(view.Lines[0], " Attempting to use configuration file \"broken.conf\".");
    EXPECT_EQ(view.Lines[1], " Could not parse configuration file \"broken.conf\":");
    // rfind with position 0 tests whether the line starts with the text. What follows is the
    // parser's own wording, which the test leaves open.
    EXPECT_EQ(view.Lines[2].rfind(" ERROR: XML failed to parse: ", 0), 0u) << view.Lines[2];
    EXPECT_EQ(form.Configuration(), before);
}

// A configuration names the accounts and the database: one that group or others could change, or that lies in a
// folder they could change, is refused, as the secure shell daemon refuses its own.
TEST_F(ServerProgram, AConfigurationOthersMayChangeIsRefused) {
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {}, factory.Factory());
    // Messages about a folder give its absolute path even when the configuration file was named
    // relatively, so the expected text is built from the current folder.
    const fs::path here = fs::current_path();
    // Each row gets a folder of its own, so that the modes of one row cannot influence another.
    // Write access for group or others is what counts: 0644 in a 0755 folder is readable by all
    // and still used, and the sticky bit of 01777 does not make an open folder acceptable.
    struct Case {
        const char* Folder;
        unsigned FolderMode;
        unsigned FileMode;
        const char* Refused; // the start of the line; nullptr: used
    } cases[] = {
        {"f600", 0700, 0600, nullptr},
        {"f644", 0755, 0644, nullptr},
        {"f640", 0750, 0640, nullptr},
        {"f664", 0700, 0664, "Configuration file \"f664/Vantor4.conf\" is writable by group or others"},
        {"f620", 0700, 0620, "Configuration file \"f620/Vantor4.conf\" is writable by group or others"},
        {"f602", 0700, 0602, "Configuration file \"f602/Vantor4.conf\" is writable by group or others"},
        {"d775", 0775, 0600, "The folder \""},
        {"d757", 0757, 0600, "The folder \""},
        {"d1777", 01777, 0600, "The folder \""},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.Folder) + "/Vantor4.conf";
        Write(name, GoodConfiguration);
        // Modes are set with chmod after the file is written, because chmod applies them exactly,
        // while the mode of a newly created file depends on the umask of the process running the
        // tests.
        ASSERT_EQ(::chmod(name.c_str(), c.FileMode), 0);
        ASSERT_EQ(::chmod(c.Folder, c.FolderMode), 0);
        view.Lines.clear();
        const bool loaded = form.LoadConfigurationFile(name);
        EXPECT_EQ(loaded, c.Refused == nullptr) << c.Folder << "\n" << view.All();
        if (!c.Refused) continue;
        // A refusal leaves a single line: the one that announces an attempt to use the file is
        // missing, so the check of the rights comes before it.
        ASSERT_EQ(view.Lines.size(), 1u) << view.All();
        EXPECT_EQ(view.Lines[0].rfind(std::string(" ") + c.Refused, 0), 0u) << view.Lines[0];
        EXPECT_NE(view.Lines[0].find("is writable by group or others; it will not be used (chmod go-w "),
                  std::string::npos)
            << view.Lines[0];
        // The folder is named whole, with the file it holds.
        if (c.FolderMode & 022) {
            EXPECT_NE(view.Lines[0].find("\"" + (here / c.Folder).string() + "\" of configuration file \"" + name + "\""),
                      std::string::npos)
                << view.Lines[0];
        }
    }
    // A link in a private folder to a file in a folder others may change: the target's folder counts.
    fs::create_directories("open");
    Write("open/real.conf", GoodConfiguration);
    ASSERT_EQ(::chmod("open", 0777), 0);
    fs::create_symlink(here / "open" / "real.conf", "link.conf");
    view.Lines.clear();
    // The link itself lies in the test's own folder, so a check that looked at the link's path
    // alone would accept it. The loader has to resolve the link first, and the message names the
    // folder it led to.
    EXPECT_FALSE(form.LoadConfigurationFile("link.conf"));
    EXPECT_NE(view.All().find("The folder \"" + (here / "open").string() + "\""), std::string::npos) << view.All();
    for (const char* folder : {"d775", "d757", "d1777", "open"}) ::chmod(folder, 0700);
}

// The counterpart to StartTriesTheCandidatesInTurn: a file that does not parse lets the search go
// on, but one refused for its rights ends it. Otherwise the server would quietly run with a
// configuration other than the one it was told to use.
TEST_F(ServerProgram, ARefusedConfigurationStopsTheStart) {
    // The file named by the switch may be changed by others: no other file is tried, nothing starts.
    Write("loose.conf", GoodConfiguration);
    ASSERT_EQ(::chmod("loose.conf", 0666), 0);
    // A usable default file must be present here. Without it the start would fail in any case, and
    // the test could not tell a search that stopped from one that found nothing.
    Write("Vantor4.conf", GoodConfiguration);
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {"-f", "loose.conf"}, factory.Factory());
    // AfterConstruction carries out the start. Parameters, files and the settings of the doubles
    // have to be in place before it is called.
    form.AfterConstruction();
    const std::string refusal = "Configuration file \"loose.conf\" is writable by group or others; it will not be "
                                "used (chmod go-w " + (fs::current_path() / "loose.conf").string() + ").";
    EXPECT_TRUE(view.HasLine(refusal)) << view.All();
    EXPECT_FALSE(view.HasLine("Attempting to use configuration file \"Vantor4.conf\".")) << view.All();
    EXPECT_EQ(factory.Made, 0);
    EXPECT_TRUE(view.HasLine("Vantor 4 failed to start.")) << view.All();
    ASSERT_FALSE(view.BoldLines.empty());
    EXPECT_EQ(view.BoldLines.back(), " Reason: " + refusal);
}

TEST_F(ServerProgram, StartTriesTheCandidatesInTurn) {
    // An unparsable file named by the switch: the start still tries Vantor4.conf.
    Write("broken.conf", "<not xml");
    // The blanks and line ends round the text are there to be trimmed: both the form's
    // configuration and the one handed to the daemon are compared with the bare text below.
    Write("Vantor4.conf", "\n  " + GoodConfiguration + "\n\n");
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {"-F", "broken.conf"}, factory.Factory());
    form.AfterConstruction();
    EXPECT_EQ(view.Lines[0], " Locating configuration information.");
    // A line shown in bold is recorded twice, in the full log and in the list of bold lines.
    EXPECT_EQ(view.BoldLines[0], " Locating configuration information.");
    EXPECT_TRUE(view.HasLine("Could not parse configuration file \"broken.conf\":"));
    EXPECT_TRUE(view.HasLine("Attempting to use configuration file \"Vantor4.conf\"."));
    EXPECT_EQ(form.Configuration(), GoodConfiguration);
    EXPECT_TRUE(view.HasLine("Initializing Vantor 4."));
    EXPECT_TRUE(view.HasLine("Vantor 4 server is running."));
    ASSERT_TRUE(factory.Last);
    EXPECT_EQ(factory.Last->Configuration, GoodConfiguration);
    EXPECT_EQ(view.Rows[TStatusRow::Port], "8085");
    EXPECT_EQ(view.Rows[TStatusRow::Path], "store.fdb");
    EXPECT_EQ(view.StatusBar, "Vantor 4 is running.");
    ASSERT_FALSE(view.Balloons.empty());
    EXPECT_EQ(view.Balloons.back().Title, "Vantor 4");
    EXPECT_EQ(view.Balloons.back().Text, "Vantor 4 is now up and running.");
    EXPECT_EQ(view.Balloons.back().Icon, TBalloonIcon::Info);
    EXPECT_EQ(view.Balloons.back().TimeoutMs, 10000);
    EXPECT_TRUE(view.ActionsEnabled);

    // Started again: one Path and one Port line in the hint.
    form.Start();
    EXPECT_EQ(view.TrayHint, "Vantor 4 - XML Object Server\r\nPath = store.fdb\r\nPort = 8085");
    EXPECT_EQ(factory.Made, 2);
    EXPECT_EQ(factory.Alive, 1);
}

// The order of the two blocks matters. The first needs a folder without Vantor4.conf, which the
// second then writes. The parameters of the first yield the default name as sole candidate, so
// a.conf is not even looked for.
TEST_F(ServerProgram, NothingToLoadAndAFailedConfiguration) {
    {
        TRecordingView view;
        TFakeFactory factory;
        TfrmMain form(view, {"a.conf", "-f"}, factory.Factory());
        form.AfterConstruction();
        EXPECT_TRUE(view.HasLine("Configuration file \"Vantor4.conf\" does not exit.")) << view.All();
        EXPECT_FALSE(view.HasLine("Configuration file \"a.conf\" does not exit."));
        EXPECT_TRUE(view.HasLine("Unable to configure Vantor 4; no configuration information found."));
        EXPECT_TRUE(view.HasLine("Vantor 4 failed to start."));
        EXPECT_EQ(view.StatusBar, "Vantor 4 failed to start.");
        ASSERT_FALSE(view.Balloons.empty());
        EXPECT_EQ(view.Balloons.back().Icon, TBalloonIcon::Error);
        // The reason, in the log and in the balloon.
        EXPECT_TRUE(view.HasLine("Reason: no configuration information found.")) << view.All();
        EXPECT_EQ(view.Balloons.back().Text, "Vantor 4 failed to start. Reason: no configuration information found.");
        EXPECT_EQ(factory.Made, 0);
        EXPECT_FALSE(view.ActionsEnabled);
    }
    {
        // The daemon refuses the configuration: its record is shown, then the configuration line by line with
        // the account's password hash masked.
        const std::string text = "<HalvernDaemon>\r\n<accounts><account><user>op</user><password>pbkdf2-sha256$10$c2FsdA==$"
                                 "aGFzaA==</password></account></accounts>\n<command/></HalvernDaemon>";
        Write("Vantor4.conf", text);
        TRecordingView view;
        TFakeFactory factory;
        // This has to be set before AfterConstruction, which makes the daemon and configures it in
        // the same call.
        factory.FailConfigure = true;
        TfrmMain form(view, {}, factory.Factory());
        form.AfterConstruction();
        const int problem = view.IndexOf("A problem was encountered while attempting to configure the daemon.");
        ASSERT_GE(problem, 0) << view.All();
        EXPECT_EQ(view.Lines[problem + 1], " ERROR: bad configuration string: Invalid command port number.");
        EXPECT_EQ(view.Lines[problem + 2], " ");
        const int failed = view.IndexOf("Vantor 4 failed to start.");
        ASSERT_GT(failed, problem);
        // The last expected line has the index failed + 4, so a size of failed + 5 means that
        // nothing follows the configuration's three lines.
        ASSERT_EQ(view.Lines.size(), static_cast<std::size_t>(failed + 5));
        EXPECT_EQ(view.Lines[failed + 1],
                  " Reason: the configuration was refused: ERROR: bad configuration string: Invalid command port number.");
        EXPECT_EQ(view.Lines[failed + 2], " <HalvernDaemon>");
        EXPECT_EQ(view.Lines[failed + 3],
                  " <accounts><account><user>op</user><password>********</password></account></accounts>");
        EXPECT_EQ(view.Lines[failed + 4], " <command/></HalvernDaemon>");
        // The daemon that did not start stays held.
        EXPECT_EQ(factory.Alive, 1);
        EXPECT_FALSE(view.ActionsEnabled);
    }
}

// Shutdown, Stop and QueryEndSession meet the same obstacle but report it differently: Shutdown
// shows an error message, Stop hands its caller a record, and QueryEndSession returns false and
// raises a balloon. In none of these cases may the daemon be released.
TEST_F(ServerProgram, ShutdownIsRefusedWhileUsersAreConnected) {
    Write("Vantor4.conf", GoodConfiguration);
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {}, factory.Factory());
    form.AfterConstruction();
    ASSERT_TRUE(form.DaemonRunning());
    struct Case {
        int Users;
        std::string Message;
    };
    const Case cases[] = {
        {1, "client connections exist: Cannot stop Vantor 4. There is one user connected."},
        {3, "client connections exist: Cannot stop Vantor 4. There are 3 users connected."},
    };
    for (const Case& c : cases) {
        // Last is the daemon the factory made most recently. A refused shutdown leaves it in
        // place, so the same object serves both rows and the checks after the loop, where it still
        // reports 3 users.
        factory.Last->Users = c.Users;
        view.Messages.clear();
        form.Shutdown();
        ASSERT_EQ(view.Messages.size(), 1u);
        EXPECT_EQ(view.Messages[0].Kind, TDialogKind::Error);
        EXPECT_EQ(view.Messages[0].Text, c.Message);
        EXPECT_TRUE(view.Messages[0].Cancel);
        EXPECT_EQ(view.Terminated, 0);
        EXPECT_TRUE(form.DaemonRunning());
    }
    auto record = form.Stop();
    EXPECT_EQ(record->GetIdentifier(), "CLIENTSCONNECTED");
    EXPECT_EQ(record->GetSeverity(), BaseRuntime::esError);

    // The desktop session may not end either: the warning balloon says why.
    EXPECT_FALSE(form.QueryEndSession());
    EXPECT_EQ(view.Balloons.back().Title, "Vantor 4 refuses to shut down.");
    EXPECT_EQ(view.Balloons.back().Text,
              "Vantor 4 has one or more client connections and does not want to shut down.");
    EXPECT_EQ(view.Balloons.back().Icon, TBalloonIcon::Warning);
    EXPECT_EQ(view.Balloons.back().TimeoutMs, 30000);
    EXPECT_EQ(factory.Alive, 1);

    // With the last user gone the same call goes through: the daemon is released, the process is
    // told to end and the actions are switched off.
    factory.Last->Users = 0;
    form.Shutdown();
    EXPECT_EQ(view.Terminated, 1);
    EXPECT_EQ(factory.Alive, 0);
    EXPECT_FALSE(form.Daemon());
    EXPECT_FALSE(view.ActionsEnabled);
    // Stop returns a record even when there is no daemon left, and its identifier differs from
    // that of a stop refused because of users.
    EXPECT_EQ(form.Stop()->GetIdentifier(), "DESTROYDAEMON");
}

TEST_F(ServerProgram, TheEndOfTheProcessReleasesTheDaemonWhateverHoldsIt) {
    Write("Vantor4.conf", GoodConfiguration);
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {}, factory.Factory());
    form.AfterConstruction();
    factory.Last->Users = 2;
    // Unlike Shutdown, EndProcess does not let connected users hold it up. With 2 of them still
    // reported, the daemon is released and the view is told to terminate.
    form.EndProcess();
    EXPECT_EQ(factory.Alive, 0);
    EXPECT_EQ(view.Terminated, 1);
    EXPECT_TRUE(view.HasLine("Vantor 4 has stopped."));
}

// The blocks share one folder and one Vantor4.conf, which is rewritten between the first and the
// second, so their order counts. Each block has its own form and factory, and Made starts again
// from 0. A value of 1 means that the daemon was not restarted, because each restart makes a new
// one.
TEST_F(ServerProgram, BackupPaths) {
    Write("data/STORE.IB", "database bytes");
    const std::string database = Temp.File("data/STORE.IB");
    const std::string ibx = "<HalvernDaemon><command><tcpip><port>1</port></tcpip></command><xdmInit version=\"2\">"
                            "<dbType><ibx>" + database + "</ibx></dbType></xdmInit></HalvernDaemon>";
    const std::string dbxOnly = "<HalvernDaemon><xdmInit version=\"2\"><dbType><dbx type=\"ib\">" + database +
                                "</dbx></dbType></xdmInit></HalvernDaemon>";
    {
        // The database named only by "dbx": the backup ends at once and the daemon keeps running.
        Write("Vantor4.conf", dbxOnly);
        TRecordingView view;
        TFakeFactory factory;
        TfrmMain form(view, {}, factory.Factory());
        form.AfterConstruction();
        ASSERT_TRUE(form.DaemonRunning());
        // The database is looked up before the daemon is stopped. A configuration without a usable
        // entry therefore costs no interruption, and Made stays at 1.
        form.Backup();
        const std::string text = "Could not locate database in configuration file's <ibx> section.";
        EXPECT_TRUE(view.HasLine(text));
        ASSERT_EQ(view.Messages.size(), 1u);
        EXPECT_EQ(view.Messages[0].Text, text);
        EXPECT_TRUE(view.Messages[0].Cancel);
        EXPECT_TRUE(form.DaemonRunning());
        EXPECT_EQ(factory.Made, 1);
    }
    Write("Vantor4.conf", ibx);
    {
        // Users connected: the stop fails, its message is shown and the daemon runs on.
        TRecordingView view;
        TFakeFactory factory;
        TfrmMain form(view, {}, factory.Factory());
        form.AfterConstruction();
        factory.Last->Users = 1;
        form.Backup();
        EXPECT_TRUE(view.HasLine("Attempting to shut down daemon."));
        EXPECT_TRUE(view.HasLine("client connections exist: Cannot stop Vantor 4. There is one user connected."));
        EXPECT_FALSE(view.HasLine("Daemon shut down."));
        EXPECT_EQ(factory.Made, 1);
        EXPECT_TRUE(form.DaemonRunning());
    }
    {
        // Cancelled: the daemon starts again; the dialog got the backup folder beside the database's folder
        // (no HOMEPATH setting), which is not created, and the backup file name.
        TRecordingView view;
        TFakeFactory factory;
        TfrmMain form(view, {}, factory.Factory());
        form.AfterConstruction();
        // The view answers the save dialog with a cancel until SaveAnswer is set. The daemon is
        // stopped before the dialog opens, so even a cancelled backup needs a restart, which
        // brings Made to 2.
        form.Backup();
        EXPECT_TRUE(view.HasLine("Daemon shut down."));
        EXPECT_TRUE(view.HasLine("User terminated backup."));
        EXPECT_EQ(factory.Made, 2);
        EXPECT_TRUE(form.DaemonRunning());
        EXPECT_EQ(view.SeenInitialFolder, Temp.File("Backup") + "/");
        EXPECT_FALSE(fs::exists(Temp.File("Backup")));
        EXPECT_EQ(view.SeenProposedName.rfind("STORE-", 0), 0u);
        // The time stamp in the name depends on the clock, so the start of the name and its length
        // are checked instead of the whole. The exact form is covered by BackupFolderAndFileName
        // with a fixed time.
        EXPECT_EQ(view.SeenProposedName.size(), std::string("STORE-20240131T142530.IB").size());

        // Copied: the file holds the database's bytes; the access rights are the owner's alone afterwards.
        fs::create_directories(Temp.File("Backup"));
        ::chmod(database.c_str(), 0644);
        view.SaveAnswer = true;
        view.Lines.clear();
        form.Backup();
        // The target can be put together only after the call, since the dialog records the
        // proposed name while the backup runs.
        const std::string target = Temp.File("Backup") + "/" + view.SeenProposedName;
        EXPECT_TRUE(view.HasLine("Attempting to copy database to " + target)) << view.All();
        EXPECT_TRUE(view.HasLine("Copy successful."));
        EXPECT_EQ(TnTest::ReadFile(target), "database bytes");
        EXPECT_EQ(FileMode(database), 0600u);
        EXPECT_EQ(FileMode(Temp.File("data")), 0700u);
        EXPECT_TRUE(form.DaemonRunning());
        EXPECT_FALSE(view.Busy);
        // One daemon from the start, one after the cancelled backup and one after this copy make
        // 3.
        EXPECT_EQ(factory.Made, 3);

        // A copy that cannot succeed: three attempts, two waits of 3 s, the daemon starts again.
        std::vector<int> waits;
        // Replacing Sleep spares the test the real six seconds and records the requested waits.
        // There is no wait after the third failure, hence two entries.
        form.Sleep = [&](int ms) { waits.push_back(ms); };
        view.SaveFile = Temp.File("no-such-folder/copy.IB");
        view.Lines.clear();
        ::chmod(database.c_str(), 0644);
        form.Backup();
        EXPECT_EQ(waits, (std::vector<int>{3000, 3000}));
        int waiting = 0, again = 0;
        for (const auto& l : view.Lines) {
            // Each comparison adds 1 for a match and 0 otherwise. The line about attempting the
            // backup is written for retries alone, so three attempts give a count of 2.
            waiting += l == " Waiting for Windows to release database.";
            again += l == " Attempting to backup database.";
        }
        EXPECT_EQ(waiting, 2);
        EXPECT_EQ(again, 2);
        // This line marks the restart. The log was cleared before the backup, so the index belongs
        // to this run, and the line just before it must be the final copy failure. It has to be
        // above 0 for that line to exist.
        const int failed = view.IndexOf("Initializing Vantor 4.");
        ASSERT_GT(failed, 0);
        EXPECT_EQ(view.Lines[failed - 1].rfind(" Copy not successful: ", 0), 0u) << view.All();
        EXPECT_TRUE(form.DaemonRunning());
        // The rights are narrowed from 0644 after a failed copy too, not just after a successful
        // one.
        EXPECT_EQ(FileMode(database), 0600u);
        // The dialog keeps its folder.
        EXPECT_EQ(view.SeenInitialFolder, Temp.File("Backup") + "/");
    }
}

TEST_F(ServerProgram, DestroyingNeedsARunningDaemonAndAYes) {
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {}, factory.Factory());
    // AfterConstruction was not called, so the form has no daemon and the request ends with a
    // message.
    form.DestroyDatabase();
    ASSERT_EQ(view.Messages.size(), 1u);
    EXPECT_EQ(view.Messages[0].Text, "Vantor 4 is not running.");
    EXPECT_TRUE(view.Messages[0].Cancel);
}

TEST_F(ServerProgram, NewConfigurationFromTheDialogAndFromAFile) {
    Write("Vantor4.conf", GoodConfiguration);
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {}, factory.Factory());
    form.AfterConstruction();
    // Cancelled dialogs change nothing.
    form.ConfigureManually();
    form.LoadNewConfigFile();
    EXPECT_EQ(factory.Made, 1);

    const std::string other = "<HalvernDaemon><command><tcpip><port>9000</port></tcpip></command></HalvernDaemon>";
    view.EditResult = other;
    form.ConfigureManually();
    // The dialog's result is written to the log before it takes effect, which is why the accounts
    // case below has to mask it.
    EXPECT_TRUE(view.HasLine(other));
    EXPECT_EQ(form.Configuration(), other);
    EXPECT_EQ(view.Rows[TStatusRow::Port], "9000");
    EXPECT_EQ(factory.Made, 2);
    // A result that carries the login accounts is shown without their password hashes, and used as it is.
    const std::string withAccounts = "<HalvernDaemon><command><tcpip><port>9000</port></tcpip></command><accounts>"
                                     "<account><user>op</user><password>pbkdf2-sha256$10$c2FsdA==$aGFzaA==</password>"
                                     "</account></accounts></HalvernDaemon>";
    view.EditResult = withAccounts;
    form.ConfigureManually();
    EXPECT_TRUE(view.HasLine("<HalvernDaemon><command><tcpip><port>9000</port></tcpip></command><accounts><account>"
                             "<user>op</user><password>********</password></account></accounts></HalvernDaemon>"))
        << view.All();
    EXPECT_EQ(view.All().find("aGFzaA=="), std::string::npos);
    // Masking applies to the displayed copy alone. The text kept for the daemon must hold the real
    // hash, or the account could no longer log in after the restart.
    EXPECT_EQ(form.Configuration(), withAccounts);
    EXPECT_EQ(factory.Made, 3);
    view.EditResult = other;
    form.ConfigureManually();
    EXPECT_EQ(factory.Made, 4);

    // A file that does not load leaves daemon and configuration as they were.
    view.OpenFile = Write("bad.conf", "   ");
    form.LoadNewConfigFile();
    EXPECT_TRUE(view.HasLine("Attempting to load new configuration file."));
    EXPECT_EQ(form.Configuration(), other);
    EXPECT_EQ(factory.Made, 4);
    view.OpenFile = Temp.File("Vantor4.conf");
    form.LoadNewConfigFile();
    EXPECT_EQ(form.Configuration(), GoodConfiguration);
    // The count so far: one start, three dialog results and this file make 5. The cancelled
    // dialogs and bad.conf added none, and Alive shows that each new daemon replaced the one
    // before.
    EXPECT_EQ(factory.Made, 5);
    EXPECT_EQ(factory.Alive, 1);
}

TEST_F(ServerProgram, DevelopmentMenusFollowTheUsersSetting) {
    TRecordingView view;
    TFakeFactory factory;
    TfrmMain form(view, {}, factory.Factory());
    form.AfterConstruction();
    EXPECT_FALSE(view.DevelopmentVisible);
    // The key is never created by reading it.
    Settings::TSettingsStore store;
    EXPECT_FALSE(store.KeyExists(fMain::SettingsKey));
    // The second argument asks for the key to be created. The check above it shows that the form's
    // own look at the setting during AfterConstruction left no key behind.
    ASSERT_TRUE(store.OpenKey(fMain::SettingsKey, true));
    store.WriteBool(fMain::IsDevelopmentValue, true);
    form.Shown();
    EXPECT_TRUE(view.DevelopmentVisible);
    // The value now holds text that is no boolean. Reading it must count as false and must not
    // fail, and Shown reads the setting again on each of these calls.
    store.WriteString(fMain::IsDevelopmentValue, "no");
    form.Shown();
    EXPECT_FALSE(view.DevelopmentVisible);
}

// A status counts only if the engine says it is running, whatever IsBusy holds. A missing IsBusy
// means idle. A failure count of 0 or one that is no number is left out, while a queue of 0 is
// still named: size 0 with 3 failures gives "Queue has 0 entries and 3 failures."
TEST(ServerProgramStatus, QueryCacheTexts) {
    auto status = [](const std::string& engine) {
        return "<GLOS><ZAVI><XMC><UpdateEngine>" + engine + "</UpdateEngine></XMC></ZAVI></GLOS>";
    };
    struct Case {
        std::string XML, Expected;
    };
    const Case cases[] = {
        {"not xml", "Status Unknown"},
        {"<GLOS/>", "Status Unknown"},
        {status("<IsRunning>false</IsRunning><IsBusy>true</IsBusy>"), "Status Unknown"},
        {status("<IsRunning>true</IsRunning><IsBusy>true</IsBusy><QueueSize>1</QueueSize><Failures count=\"1\"/>"),
         "Busy. Queue has 1 entry and 1 failure."},
        {status("<IsRunning>true</IsRunning><IsBusy>true</IsBusy><QueueSize>2</QueueSize><Failures count=\"0\"/>"),
         "Busy. Queue has 2 entries."},
        {status("<IsRunning>true</IsRunning><IsBusy>true</IsBusy><QueueSize>0</QueueSize><Failures count=\"3\"/>"),
         "Busy. Queue has 0 entries and 3 failures."},
        {status("<IsRunning>true</IsRunning><IsBusy>false</IsBusy><Failures count=\"2\"/>"), "Idle with 2 failures"},
        {status("<IsRunning>true</IsRunning><Failures count=\"1\"/>"), "Idle with 1 failure"},
        {status("<IsRunning>true</IsRunning><Failures count=\"many\"/>"), "Idle"},
        {status("<IsRunning>true</IsRunning>"), "Idle"},
    };
    for (const Case& c : cases) EXPECT_EQ(fMain::QueryCacheText(c.XML), c.Expected) << c.XML;
}

TEST(ServerProgramStatus, FreeMemoryRoundsHalvesToEven) {
    // The arguments are pairs of free and total. 1/8 is 12.5 % and goes down to 12, 3/8 is 37.5 %
    // and goes up to 38, 5/8 is 62.5 % and goes down to 62: each half ends on the even neighbour.
    EXPECT_EQ(fMain::FreeMemoryText(1, 8, 3, 8, 5, 8), "12% physical, 38% page, 62% virtual");
    // A total of 0, as with no page file, must give 0% and not a division by zero.
    EXPECT_EQ(fMain::FreeMemoryText(1, 3, 0, 0, 8, 8), "33% physical, 0% page, 100% virtual");
}

TEST(ServerProgramConfigure, FieldsAndTheConfigurationTheyBuild) {
    // The flag starts as true to show that the call clears it. Blank text counts as no
    // configuration yet, not as a failure, and gives the default fields.
    bool failed = true;
    TConfigureFields fields = fConfigure::FieldsOfConfiguration("  ", failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(fields.CommandPort, 20281);
    EXPECT_EQ(fields.DatabaseLocation, "");
    EXPECT_FALSE(fields.UseIBX);

    fields = fConfigure::FieldsOfConfiguration(
        "<HalvernDaemon><command><logfile> logs </logfile><tcpip><port>8085</port></tcpip></command><xdmInit "
        "version=\"2\"><dbType><ibx>/data/a.fdb</ibx></dbType></xdmInit></HalvernDaemon>",
        failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(fields.CommandPort, 8085);
    EXPECT_EQ(fields.DatabaseLocation, "/data/a.fdb");
    EXPECT_EQ(fields.LogLocation, "logs");
    EXPECT_FALSE(fields.UseIBX); // whatever the text holds
    fields = fConfigure::FieldsOfConfiguration("<HalvernDaemon><xdmInit><dbType><dbx>d</dbx><ibx>i</ibx></dbType>"
                                               "</xdmInit></HalvernDaemon>",
                                               failed);
    EXPECT_EQ(fields.DatabaseLocation, "d");
    // Text that does not parse sets the flag and still returns usable defaults, so the dialog has
    // something to show.
    fields = fConfigure::FieldsOfConfiguration("<broken", failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(fields.CommandPort, 20281);

    // Ports are held within 1025 to 32767: 80 is raised to the lower end and 99999 lowered to the
    // upper one. Text that is no number gives the default port instead of an end of the range.
    EXPECT_EQ(fConfigure::PortOfText("80"), 1025);
    EXPECT_EQ(fConfigure::PortOfText("99999"), 32767);
    EXPECT_EQ(fConfigure::PortOfText("http"), 20281);

    TConfigureFields built;
    built.CommandPort = 9000;
    // The blanks must be trimmed and the ampersand escaped in the result. The blank log location
    // below leaves out the logfile element altogether instead of writing an empty one.
    built.DatabaseLocation = " /d/a&b.gdb ";
    built.LogLocation = "  ";
    EXPECT_EQ(fConfigure::BuildConfiguration(built),
              "<HalvernDaemon><command><tcpip><port>9000</port></tcpip></command><xdmInit version=\"2\"><dbType>"
              "<dbx type=\"ib\">/d/a&amp;b.gdb</dbx></dbType></xdmInit></HalvernDaemon>");
    // This flag decides the element that carries the location: "ibx" when set, "dbx" with its type
    // attribute otherwise. The backup finds its database in the former alone.
    built.UseIBX = true;
    built.LogLocation = "/var/log/v4";
    EXPECT_EQ(fConfigure::BuildConfiguration(built),
              "<HalvernDaemon><command><logfile>/var/log/v4</logfile><tcpip><port>9000</port></tcpip></command>"
              "<xdmInit version=\"2\"><dbType><ibx>/d/a&amp;b.gdb</ibx></dbType></xdmInit></HalvernDaemon>");
    // OK with a location that does not exist gives nothing.
    EXPECT_EQ(fConfigure::ConfigurationResult(built), "");

    // What the dialog does not show is kept: listening addresses, protocols, the login accounts and the limits.
    const std::string accounts = "<accounts failureDelayMs=\"5\" lockoutFailures=\"4\"><account><user>lab</user>"
                                 "<password>pbkdf2-sha256$1$c2FsdHNhbHQ=$aGFzaA==</password></account></accounts>"
                                 "<limits><loginTimeoutMs>5000</loginTimeoutMs></limits>";
    fields = fConfigure::FieldsOfConfiguration(
        "<HalvernDaemon><command><tcpip><port>8085</port><address>10.0.0.5</address><address>::1</address></tcpip>"
        "<protocols>iff,cl</protocols></command>" + accounts +
            "<xdmInit version=\"2\"><dbType><ibx>/d/s.fdb</ibx></dbType></xdmInit></HalvernDaemon>",
        failed);
    ASSERT_FALSE(failed);
    EXPECT_EQ(fields.Addresses, (std::vector<std::string>{"10.0.0.5", "::1"}));
    EXPECT_EQ(fields.Protocols, "iff,cl");
    fields.CommandPort = 9001;
    // Reading the fields leaves this flag false even though the text had an "ibx" element. Without
    // setting it here the location would be written back as "dbx".
    fields.UseIBX = true;
    const std::string rebuilt = fConfigure::BuildConfiguration(fields);
    // The accounts and limits are compared with the fields as read, not with the source text, so
    // the test does not depend on how the kept XML is formatted. The searches below make sure that
    // their content really came through.
    EXPECT_EQ(rebuilt, "<HalvernDaemon><command><tcpip><port>9001</port><address>10.0.0.5</address><address>::1"
                       "</address></tcpip><protocols>iff,cl</protocols></command>" +
                           fields.AccountsXML + fields.LimitsXML +
                           "<xdmInit version=\"2\"><dbType><ibx>/d/s.fdb</ibx></dbType></xdmInit></HalvernDaemon>");
    EXPECT_NE(fields.AccountsXML.find("<user>lab</user>"), std::string::npos) << fields.AccountsXML;
    EXPECT_NE(fields.AccountsXML.find("failureDelayMs"), std::string::npos) << fields.AccountsXML;
    EXPECT_NE(fields.AccountsXML.find("lockoutFailures=\"4\""), std::string::npos) << fields.AccountsXML;
    EXPECT_NE(fields.LimitsXML.find("<loginTimeoutMs>5000</loginTimeoutMs>"), std::string::npos) << fields.LimitsXML;
}

class ProgramInformation : public ProgramFolderTest {};

TEST_F(ProgramInformation, BackupFolderAndFileName) {
    // The time is a day number with the time of day as a fraction: day 45322 is 31 January 2024,
    // and 51930 seconds are 14 h, 25 min and 30 s. Both kinds of path separator are understood,
    // and the extension keeps its case.
    EXPECT_EQ(uProgramInformation::GetBackupFileName("D:\\Data\\STORE.IB", 45322 + 51930.0 / 86400),
              "STORE-20240131T142530.IB");
    EXPECT_EQ(uProgramInformation::GetBackupFileName("/srv/v4/store.fdb", 45322 + 51930.0 / 86400),
              "store-20240131T142530.fdb");

    // Without HOMEPATH: "Backup" beside the database's folder, not created.
    const std::string database = Write("srv/data/store.fdb", "x");
    EXPECT_EQ(uProgramInformation::GetBackupFolder(database), Temp.File("srv/Backup") + "/");
    EXPECT_FALSE(fs::exists(Temp.File("srv/Backup")));
    // With it: the folder below it, created.
    Settings::TSettingsStore store;
    ASSERT_TRUE(store.OpenKey(uProgramInformation::VolatileEnvironmentKey, true));
    store.WriteString(uProgramInformation::HomePathValue, Temp.File("home"));
    // The two sources differ in form: the folder below the home comes back without a closing
    // slash, the one beside the database with it. Code that appends a file name has to allow for
    // both.
    EXPECT_EQ(uProgramInformation::GetBackupFolder(database), Temp.File("home/Backup"));
    EXPECT_TRUE(fs::is_directory(Temp.File("home/Backup")));
    // A home where no folder can be made: beside the database again.
    Write("file-home", "not a folder");
    store.WriteString(uProgramInformation::HomePathValue, Temp.File("file-home"));
    EXPECT_EQ(uProgramInformation::GetBackupFolder(database), Temp.File("srv/Backup") + "/");
}

TEST_F(ProgramInformation, AccessRightsOfTheDatabase) {
    const std::string database = Write("db/store.fdb", "x");
    ::chmod(Temp.File("db").c_str(), 0755);
    ::chmod(database.c_str(), 0644);
    // An empty result means success; otherwise the text describes the failure. The call narrows
    // the folder to 0700 and the file to 0600, from 0755 and 0644.
    EXPECT_EQ(uProgramInformation::OpenDatabaseAccess(database), "");
    EXPECT_EQ(FileMode(Temp.File("db")), 0700u);
    EXPECT_EQ(FileMode(database), 0600u);
    ::chmod(database.c_str(), 0666);
    EXPECT_EQ(uProgramInformation::RestoreDatabaseAccess(database), "");
    EXPECT_EQ(FileMode(database), 0600u);
    const std::string failure = uProgramInformation::OpenDatabaseAccess(Temp.File("db/missing.fdb"));
    EXPECT_NE(failure.find("missing.fdb"), std::string::npos) << failure;
}

TEST_F(ProgramInformation, ToolsAndTheMachineSettings) {
    std::string text;
    EXPECT_FALSE(uProgramInformation::ReadMachineRegistryText(uProgramInformation::MachineKey,
                                                              uProgramInformation::ClientPathValue, text));
    // Without the machine setting there is still a folder to use, and it ends in a slash, so a
    // tool name can be appended directly.
    EXPECT_EQ(uProgramInformation::GetToolFolder().back(), '/');
    {
        // The tool folder is read from the machine-wide root, so the store is opened on
        // LocalMachine and not on the default root used for the other settings. The written path
        // has no closing slash, and GetToolFolder adds it.
        Settings::TSettingsStore machine(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(machine.OpenKey(uProgramInformation::MachineKey, true));
        machine.WriteString(uProgramInformation::ClientPathValue, Temp.File("tools"));
    }
    EXPECT_TRUE(uProgramInformation::ReadMachineRegistryText(uProgramInformation::MachineKey,
                                                             uProgramInformation::ClientPathValue, text));
    EXPECT_EQ(uProgramInformation::GetToolFolder(), Temp.File("tools") + "/");

    // The old content must be gone even when the tool cannot be run, so that a caller does not
    // take stale text for the tool's output.
    std::string output = "left over";
    EXPECT_FALSE(uProgramInformation::RunTool(Temp.File("tools") + "/", "xcacls", "/T", output));
    EXPECT_EQ(output, "");
    Write("tools/echoer", "#!/bin/sh\necho \"out:$1\"\necho \"err:$2\" >&2\n");
    ::chmod(Temp.File("tools/echoer").c_str(), 0755);
    // The arguments reach the tool as they are: no shell sees them.
    EXPECT_TRUE(uProgramInformation::RunTool(Temp.File("tools") + "/", "echoer", "\"a b\" ;rm", output));
    // The quotes group "a b" into one argument and are removed, and ";rm" arrives as plain text.
    // The script writes to its standard output first, yet the error text leads the result, so the
    // order of the two streams in the output is not the order of writing.
    EXPECT_EQ(output, "err:;rm\nout:a b\n");
}
