/*
 * Exercises the compaction tool from the inside, in a child process and as the finished program,
 * and checks that a store database still opens with its live content after success, failure,
 * refusal or abrupt end. DbCompactorTest builds a store with known live and deleted objects,
 * counts its rows and then runs the tool with a scripted host; StepHook lets a test act at a named
 * step of the run. DbCompactorProgramTest reuses that store for the command-line program without a
 * display. DbCompactorStartTest needs no store and covers switches, defaults and the enabled
 * state. Connections are kept in short scopes, since the tool needs the database for itself.
 */
#include "tools/dbcompactor/DbCompactor.h"

#include "objectserver/store/pirnDatabaseLogin.h"
#include "objectserver/store/xdmSchema.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "platform/rtl/Packages.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/CommandLine.h"
#include "platform/testsupport/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn below so that the child process gets this process's environment.
extern char** environ;

namespace DbCompactorTests {

using namespace DbCompactor;
using Vantor4::ItcDatabase;
namespace fs = std::filesystem;

// Answers the question as told and keeps what it was shown.
class TScriptedHost : public IDbCompactorHost {
public:
    bool Answer = true;
    std::vector<std::pair<TBoxKind, std::string>> Boxes;
    std::vector<int> Stages;
    // Counts only the calls with true, so 0 means that no run was ever announced, while an ended
    // run still counts as 1.
    int Running = 0;
    bool PasswordField = false;
    bool Confirm(const std::string& text) override {
        // The text is checked on every call, so a question other than the backup question fails
        // the test that caused it.
        EXPECT_EQ(BackupQuestion, text);
        return Answer;
    }
    void ShowBox(TBoxKind kind, const std::string& text) override { Boxes.emplace_back(kind, text); }
    void SetStage(int stage) override { Stages.push_back(stage); }
    void SetRunning(bool running) override { Running += running ? 1 : 0; }
    void ShowPasswordField() override { PasswordField = true; }
    std::string LastBox() const { return Boxes.empty() ? std::string() : Boxes.back().second; }
};

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
bool Present(const std::string& path) {
    // With an error code the check returns false for a path it cannot examine instead of throwing
    // out of the test.
    std::error_code ec;
    return fs::exists(path, ec);
}
// Looks for a line that begins with the prefix: rfind with position 0 can match only at the start.
// "Purg" therefore finds "Purging ..." and "Purged ..." but not a line with the word further on.
bool HasLine(const std::vector<std::string>& log, const std::string& prefix) {
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// A store database made by the store's code in a folder of its own: live entities with two updates each, one
// link, deleted entities and a deleted link whose archive records and data rows are orphans.
class DbCompactorTest : public ::testing::Test {
protected:
    // Their ids are live0 to live3, and those of the deleted ones gone0 and gone1. The queries
    // below tell the two groups apart by these prefixes.
    static constexpr int LiveEntities = 4;
    static constexpr int DeletedEntities = 2;

    // The three folders are separate because the tool refuses the database's own folder as
    // temporary folder, and because a file left behind can then be traced to the step that made
    // it.
    void SetUp() override {
        fs::create_directories(Temp.File("db"));
        fs::create_directories(Temp.File("bak"));
        fs::create_directories(Temp.File("tmp"));
        Database = Temp.File("db/store.fdb");
        MakeStore();
        Tool.SetDatabaseFile(Database);
        Tool.SetBackupDirectory(Temp.File("bak"));
        Tool.SetTempDirectory(Temp.File("tmp"));
    }

    // Fills the database through the store's own factories, so that the archive and data rows are
    // those the store writes, and then takes the counts that the tests compare with after a run.
    // The connection is released on return, before the tool first touches the file.
    void MakeStore() {
        Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
        Vantor4::xdmSchema::CreateStoreDatabase(db.get(), false);
        Rtl::Intf<Vantor4::IxdpBusinessRulesOperationalParameters> parameters = Vantor4::CoxdpOP::CreateInstance();
        parameters->SetDatabase(db.get());
        Rtl::Intf<Vantor4::IxdmEntityFactory> entities =
            Vantor4::CoxdmEntityFactory::CreateInstance(parameters->EntityParameters().get());
        Rtl::Intf<Vantor4::IxdmLinkFactory> links =
            Vantor4::CoxdmLinkFactory::CreateInstance(parameters->LinkParameters().get());
        parameters->SetEntityFactory(entities.get());
        parameters->SetLinkFactory(links.get());
        Rtl::Intf<BaseRuntime::ItcError> error;
        // Creates one entity and updates it twice, with the data values 1 and 2 and a note for
        // each. If the creation fails, the expectation reports it and the loop is skipped, as e is
        // empty; callers must check the result before using it.
        auto make = [&](const std::string& id) {
            Rtl::Intf<Vantor4::IxdmEntity> e;
            entities->Create(e, id, error, nullptr, false, StoreTest::Text("<x id=\"" + id + "\"/>", Vantor4::dtXML).get(),
                             true);
            EXPECT_TRUE(e) << StoreTest::Message(error);
            for (int i = 1; e && i <= 2; ++i)
                e->SetData(StoreTest::Text("<x v=\"" + std::to_string(i) + "\"/>", Vantor4::dtXML).get(), true, error,
                           StoreTest::Text("note " + std::to_string(i)).get());
            return e;
        };
        for (int i = 0; i < LiveEntities; ++i) make("live" + std::to_string(i));
        for (int i = 0; i < DeletedEntities; ++i) {
            Rtl::Intf<Vantor4::IxdmEntity> e = make("gone" + std::to_string(i));
            if (e) e->Delete(true, StoreTest::Text("bye").get(), error);
        }
        Rtl::Intf<Vantor4::IxdmLink> link, lost;
        // Both links join live entities. Deleting "lost" thus leaves archive records without a
        // link although the entities at its ends remain, which keeps the link purge apart from the
        // entity purge.
        links->Create(link, "kept", error, nullptr, false, nullptr, true, "live1", "live0");
        EXPECT_TRUE(link) << StoreTest::Message(error);
        links->Create(lost, "lost", error, nullptr, false, nullptr, true, "live3", "live2");
        EXPECT_TRUE(lost) << StoreTest::Message(error);
        if (lost) lost->Delete(true, StoreTest::Text("unlinked").get(), error);
        link = nullptr;
        lost = nullptr;
        // The factories were created from these parameters and then set on them, so they are taken
        // out again before the references go out of scope.
        parameters->SetEntityFactory(nullptr);
        parameters->SetLinkFactory(nullptr);
        LiveArchive = StoreTest::Count(db.get(), "select * from archive where uuid starting with 'live'");
        // Covers the deleted entities and the deleted link together; GoneLinkArchive is the link's
        // share, so the difference of the two is the entities' share.
        GoneArchive = StoreTest::Count(db.get(), "select * from archive where uuid starting with 'gone' or uuid = 'lost'");
        GoneLinkArchive = StoreTest::Count(db.get(), "select * from archive where uuid = 'lost'");
        OrphansBefore = StoreTest::Orphans(db.get()).size();
        DataRowsBefore = StoreTest::Count(db.get(), "select * from data");
    }

    // The database at its path opens with every live entity and link and their history.
    void ExpectWholeDatabase(const std::string& context) {
        SCOPED_TRACE(context);
        // Opened only for this check and released on return, so that the next run or child process
        // finds the file free.
        Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
        // A fatal failure here leaves only this helper, not the calling test; the counts below are
        // skipped because they need an open connection.
        ASSERT_NO_THROW(db->SetConnected(true));
        EXPECT_EQ(LiveEntities, StoreTest::Count(db.get(), "select * from entity where uuid starting with 'live'"));
        EXPECT_EQ(1, StoreTest::Count(db.get(), "select * from link where uuid = 'kept'"));
        EXPECT_EQ(LiveArchive, StoreTest::Count(db.get(), "select * from archive where uuid starting with 'live'"));
    }

    // The working files take the database's base name: for db/store.fdb these are store.old beside
    // it, store.bak in the backup folder and a restored store.fdb in the temporary folder.
    std::string Old() const { return Temp.File("db/store.old"); }
    std::string Bak() const { return Temp.File("bak/store.bak"); }
    std::string New() const { return Temp.File("tmp/store.fdb"); }
    void ExpectNoLeftovers() {
        EXPECT_FALSE(Present(Old()));
        EXPECT_FALSE(Present(Bak()));
        EXPECT_FALSE(Present(New()));
        // This name is used when the restored file has to be copied beside the database from
        // another file system.
        EXPECT_FALSE(Present(Temp.File("db/store.new")));
    }

    TnTest::TempFolder Temp;
    std::string Database;
    int LiveArchive = 0, GoneArchive = 0, GoneLinkArchive = 0, DataRowsBefore = 0;
    std::size_t OrphansBefore = 0;
    TScriptedHost Host;
    // Host must be declared before Tool, which is constructed with it and calls it during a run.
    TDbCompactor Tool{Host};
};

TEST_F(DbCompactorTest, AFullRunPurgesOrphansAndLeavesOnlyTheCompactedDatabase) {
    // The purge can only be shown if there is something to purge, so an empty set of deleted
    // records ends the test here.
    ASSERT_GT(GoneArchive, 0);
    ASSERT_EQ(0u, OrphansBefore) << "the deleted objects' archive records still refer to their data rows";
    ASSERT_TRUE(Tool.CompactEnabled());
    Tool.RunCompaction();
    EXPECT_TRUE(Tool.Succeeded()) << Tool.LogText();
    EXPECT_EQ(M6, Host.LastBox());
    EXPECT_EQ(TBoxKind::Information, Host.Boxes.back().first);
    ExpectNoLeftovers();
    ExpectWholeDatabase("after the run");

    Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
    db->SetConnected(true);
    EXPECT_EQ(0, StoreTest::Count(db.get(), "select * from archive where uuid starting with 'gone' or uuid = 'lost'"));
    EXPECT_TRUE(StoreTest::Orphans(db.get()).empty());
    const int dataRows = StoreTest::Count(db.get(), "select * from data");
    EXPECT_LT(dataRows, DataRowsBefore);
    // The log must agree with the table itself: if 20 rows had been there and 12 were left, the
    // line would have to begin "Purged 8 of 20 data record(s).".
    EXPECT_TRUE(HasLine(Tool.RunLog(), "Purged " + std::to_string(DataRowsBefore - dataRows) + " of " +
                                           std::to_string(DataRowsBefore) + " data record(s)."))
        << Tool.LogText();
    const auto& log = Tool.RunLog();
    EXPECT_EQ("Unlocking files", log.front());
    EXPECT_EQ("Locking files", log.back());
    ASSERT_GT(GoneLinkArchive, 0);
    // Entities and links are purged and logged separately. If GoneArchive were 8 and
    // GoneLinkArchive 2, this line would name 6 records and the next one 2.
    EXPECT_TRUE(HasLine(log, "Purging " + std::to_string(GoneArchive - GoneLinkArchive) +
                                 " record(s) from archive table which have no active entity."))
        << Tool.LogText();
    EXPECT_TRUE(HasLine(log, "Purging " + std::to_string(GoneLinkArchive) +
                                 " record(s) from archive table which have no active link."))
        << Tool.LogText();
    EXPECT_TRUE(HasLine(log, "Purging data record "));
    EXPECT_TRUE(HasLine(log, "Purged "));
    EXPECT_TRUE(HasLine(log, L1));
    EXPECT_TRUE(HasLine(log, L2));
    EXPECT_TRUE(HasLine(log, L6));
    EXPECT_TRUE(HasLine(log, "gbak:")) << "the service's verbose lines are logged";
    // The database keeps the object server's own access.
    struct stat st{};
    ASSERT_EQ(0, ::stat(Database.c_str(), &st));
    // The mask keeps the permission bits and drops the file type that st_mode also carries. The
    // swapped-in file must not be more widely readable than the one it replaces.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, ::stat(Temp.File("db").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // The sequence is compared as a whole, so a stage that is left out, repeated or reported in
    // another order fails here; the last 0 shows that the display is set back at the end.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 2, 3, 4, 0}), Host.Stages);
}

// Covers another version and no version row at all. Both rounds use the same database: the first
// compacts it without purging, so the deleted objects' records are still there, in the same
// number, for the second.
TEST_F(DbCompactorTest, NoPurgeWithoutSchemaVersion42) {
    for (const char* version : {"41", ""}) {
        SCOPED_TRACE(version);
        {
            // The block closes this connection before the run starts.
            Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
            db->SetConnected(true);
            Rtl::Intf<Vantor4::ItcQuerySetup> setup;
            // The empty entry stands for the missing row, so it deletes the row instead of storing
            // an empty version.
            if (*version)
                db->Execute("update version_information set version=:v where object='RARADE'", {"v"},
                            {std::string(version)}, setup);
            else
                db->Execute("delete from version_information where object='RARADE'");
        }
        Tool.RunCompaction();
        EXPECT_TRUE(Tool.Succeeded()) << Tool.LogText();
        EXPECT_FALSE(HasLine(Tool.RunLog(), "Purg"));
        Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
        db->SetConnected(true);
        EXPECT_EQ(GoneArchive,
                  StoreTest::Count(db.get(), "select * from archive where uuid starting with 'gone' or uuid = 'lost'"));
        ExpectNoLeftovers();
    }
}

// All cases run one after the other on the same database, so each also shows that the failure
// before it left a file the tool can work on again. The outcome text follows the stage reached: up
// to the backup M2, up to the prepared file M3, with the old file linked M4, and from the swap on
// M5.
TEST_F(DbCompactorTest, AFailureAtEachStepLeavesTheDatabaseThatOpens) {
    const std::pair<TStep, const char*> cases[] = {
        {TStep::Purged, M2},   {TStep::BackedUp, M2},  {TStep::Restored, M3}, {TStep::Prepared, M3},
        {TStep::OldLinked, M4}, {TStep::Swapped, M5}, {TStep::Verified, M5}};
    for (const auto& [failAt, outcome] : cases) {
        SCOPED_TRACE(StepName(failAt));
        // The init capture makes a copy of its own, because a structured binding cannot be
        // captured by its plain name in C++17. The exception leaves the hook in the middle of the
        // run, and the tool has to turn it into an outcome instead of letting it through.
        Tool.StepHook = [failAt = failAt](TStep step) {
            if (step == failAt) throw std::runtime_error("injected");
        };
        Tool.RunCompaction();
        EXPECT_FALSE(Tool.Succeeded());
        EXPECT_EQ(outcome, Tool.OutcomeText()) << Tool.LogText();
        EXPECT_EQ(outcome, Host.LastBox());
        // Holds for the late steps too: even after the swap the old file may not stay behind,
        // while the database at its path must open.
        ExpectNoLeftovers();
        ExpectWholeDatabase("after the failure");
    }
}

TEST_F(DbCompactorTest, ARestoreOnAnotherFileSystemIsCopiedBesideTheDatabaseWithItsOwnerAndMode) {
    std::string pattern = "/dev/shm/tntest-XXXXXX";
    // mkdtemp replaces the six X in place, so from here on pattern holds the name of the created
    // folder.
    if (!::mkdtemp(pattern.data())) GTEST_SKIP() << "no second file system";
    struct stat shm{}, here{};
    ::stat(pattern.c_str(), &shm);
    ::stat(Temp.File("db").c_str(), &here);
    // The copy beside the database is needed only if the two folders lie on different devices; on
    // one device the test would prove nothing, so it removes its folder and is skipped.
    if (shm.st_dev == here.st_dev) {
        fs::remove_all(pattern);
        GTEST_SKIP() << "the temporary folders share one file system";
    }
    // Differs from the 0600 that the full run expects, so finding 0640 on the new file shows that
    // the mode was taken from the database and is not a fixed value.
    ASSERT_EQ(0, ::chmod(Database.c_str(), 0640));
    Tool.SetTempDirectory(pattern);
    const std::string beside = Temp.File("db/store.new");
    mode_t besideMode = 0;
    uid_t besideOwner = 0;
    bool besideThere = false;
    Tool.StepHook = [&](TStep step) {
        struct stat st{};
        // The copy exists only for part of the run, so its mode and owner have to be noted at this
        // step; afterwards the name must be gone again.
        if (step == TStep::Prepared && ::stat(beside.c_str(), &st) == 0) {
            besideThere = true;
            besideMode = st.st_mode & 0777;
            besideOwner = st.st_uid;
        }
    };
    Tool.RunCompaction();
    EXPECT_TRUE(Tool.Succeeded()) << Tool.LogText();
    EXPECT_TRUE(besideThere);
    EXPECT_EQ(0640u, besideMode);
    EXPECT_EQ(::getuid(), besideOwner);
    EXPECT_FALSE(Present(beside));
    // ExpectNoLeftovers looks into the fixture's own temporary folder, so the restored file in
    // this other folder needs a check of its own.
    EXPECT_FALSE(Present(pattern + "/store.fdb"));
    ExpectNoLeftovers();
    ExpectWholeDatabase("after the run");
    fs::remove_all(pattern);
}

TEST_F(DbCompactorTest, TheServicesErrorStatusFailsItsStage) {
    // A backup folder that does not exist: the service ends with an error status.
    Tool.SetBackupDirectory(Temp.File("missing"));
    // The missing folder disables Compact, but RunCompaction does not stop for that: the attempt
    // is made and ends as a failed backup.
    Tool.RunCompaction();
    EXPECT_EQ(M2, Tool.OutcomeText()) << Tool.LogText();
    ExpectWholeDatabase("after the backup failed");
    // A damaged backup: the engine restores what it can read without an error status; the check of the
    // restored file against the original stops the run.
    Tool.SetBackupDirectory(Temp.File("bak"));
    Tool.StepHook = [&](TStep step) {
        // Cuts the finished backup to half its size before the restore reads it, so a file of 200
        // bytes would keep its first 100.
        if (step == TStep::BackedUp) fs::resize_file(Bak(), fs::file_size(Bak()) / 2);
    };
    // The engine's restore asks on standard input for the rest of a damaged backup: give it nothing to read,
    // as the program does, so that a test started at a terminal does not wait.
    const int savedInput = ::dup(0);
    // The close-on-exec flag belongs to this descriptor only. The duplicate made on descriptor 0
    // does not inherit it, so processes started during the run also read from there and meet the
    // end of input at once.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nothing, 0);
    ::dup2(nothing, 0);
    ::close(nothing);
    Tool.RunCompaction();
    ::dup2(savedInput, 0);
    ::close(savedInput);
    EXPECT_EQ(M3, Tool.OutcomeText()) << Tool.LogText();
    EXPECT_TRUE(HasLine(Tool.RunLog(), "The restored database \"" + New() + "\" is not usable")) << Tool.LogText();
    ExpectNoLeftovers();
    ExpectWholeDatabase("after the restore failed");
}

// Each of the three names is taken in turn by a foreign file. The run must stop at the stage that
// would have written it, hence a different outcome for each, and must not clean it up as one of
// its own.
TEST_F(DbCompactorTest, FilesTheRunDidNotMakeStayUntouched) {
    const std::pair<std::string, const char*> cases[] = {{Old(), M4}, {Bak(), M2}, {New(), M3}};
    for (const auto& [file, outcome] : cases) {
        SCOPED_TRACE(file);
        WriteFile(file, "keep me");
        Tool.RunCompaction();
        EXPECT_FALSE(Tool.Succeeded());
        EXPECT_EQ(outcome, Tool.OutcomeText()) << Tool.LogText();
        EXPECT_EQ("keep me", StoreTest::ReadAll(file));
        // The foreign file goes first, so that the following check sees only what the run itself
        // may have left.
        fs::remove(file);
        ExpectNoLeftovers();
        ExpectWholeDatabase("after the refusal");
    }
}

// The restored file takes the database's name: with db as temporary folder, New() would be
// db/store.fdb, which is the database itself. The refusal names the folder and comes before any
// backup is written.
TEST_F(DbCompactorTest, TheDatabasesOwnFolderIsRefusedAsTemporaryFolder) {
    Tool.SetTempDirectory(Temp.File("db"));
    Tool.RunCompaction();
    EXPECT_FALSE(Tool.Succeeded());
    EXPECT_NE(std::string::npos, Tool.OutcomeText().find(Temp.File("db"))) << Tool.OutcomeText();
    ExpectWholeDatabase("after the refusal");
    EXPECT_FALSE(Present(Bak()));
}

TEST_F(DbCompactorTest, NoAnswerYesNoRun) {
    Host.Answer = false;
    Tool.RunCompaction();
    ASSERT_EQ(1u, Host.Boxes.size());
    EXPECT_EQ(BackupFirst, Host.LastBox());
    // Declining ends everything before the run is announced, so the host sees one box and no
    // start, and the log stays empty.
    EXPECT_EQ(0, Host.Running);
    EXPECT_TRUE(Tool.RunLog().empty());
}

TEST_F(DbCompactorTest, AFileThatIsNoDatabaseShowsThePasswordField) {
    const std::string text = Temp.File("db/notes.ib");
    WriteFile(text, "not a database");
    Tool.SetDatabaseFile(text);
    ASSERT_TRUE(Tool.CompactEnabled());
    Tool.RunCompaction();
    EXPECT_TRUE(Host.PasswordField);
    EXPECT_TRUE(Tool.PasswordFieldShown());
    EXPECT_EQ(NoConnection, Host.LastBox());
    // The connection is tried before the run is announced, so a failed one leaves the count at 0
    // and the file's content as it was.
    EXPECT_EQ(0, Host.Running);
    EXPECT_EQ("not a database", StoreTest::ReadAll(text));
}

// ---- Runs in a process of their own

struct TChildResult {
    // Stays at -1 if the child could not be started or did not exit by itself, for example when a
    // signal ended it, so it cannot be mistaken for an exit status.
    int Status = -1;
    std::string Output;
};

// Starts the helper program from the folder of the test program, waits until it ends and returns
// its exit status with everything it wrote. As it blocks, a caller within a step hook holds the
// run at that step meanwhile.
TChildResult RunChild(const TnTest::TempFolder& temp, const std::vector<std::string>& args) {
    const std::string program = Rtl::ProgramFolder() + "/DbCompactorTestChild";
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in all, which must therefore not be changed or resized
    // until the child is started. The null pointer pushed below marks the end of the arguments.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outFile = temp.File("child.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error becomes a duplicate of standard output instead of a second opening of the
    // file, so both share one write position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    TChildResult result;
    // posix_spawn returns the error number itself. The actions are released right afterwards,
    // before the result is looked at, so that both ways out are covered.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Output = StoreTest::ReadAll(outFile);
    return result;
}

// Here the process itself ends at the step, so none of its clean-up can run, unlike with an
// exception from the hook. The fourth argument names the step, and status 3 shows that the child
// really ended there and not through an ordinary failure, which gives 1.
TEST_F(DbCompactorTest, AnAbruptEndAfterEachStepLeavesTheDatabaseThatOpens) {
    for (TStep step : {TStep::Purged, TStep::BackedUp, TStep::Restored, TStep::Prepared, TStep::OldLinked,
                       TStep::Swapped, TStep::Verified, TStep::CleanedUp}) {
        SCOPED_TRACE(StepName(step));
        const TChildResult child =
            RunChild(Temp, {Database, Temp.File("bak"), Temp.File("tmp"), StepName(step)});
        EXPECT_EQ(3, child.Status) << child.Output;
        ExpectWholeDatabase("after the end");
        // What an abrupt end leaves behind is for the operator to look at; clear it for the next case.
        for (const std::string& file : {Old(), Bak(), New(), Temp.File("db/store.new")}) fs::remove(file);
    }
    // Without a step name the child runs to the end, on a database that has been through all the
    // interrupted runs.
    const TChildResult whole = RunChild(Temp, {Database, Temp.File("bak"), Temp.File("tmp")});
    EXPECT_EQ(0, whole.Status) << whole.Output;
    ExpectNoLeftovers();
    ExpectWholeDatabase("after a whole run");
}

TEST_F(DbCompactorTest, ADatabaseTheObjectServerHoldsIsRefused) {
    // The daemon holds the database as long as this object lives, which is to the end of the test,
    // so the child meets a file in use.
    ServerTest::TRunningDaemon daemon(Database, "operator", "secret");
    ASSERT_TRUE(daemon.Running());
    const TChildResult child = RunChild(Temp, {Database, Temp.File("bak"), Temp.File("tmp")});
    EXPECT_EQ(1, child.Status);
    EXPECT_NE(std::string::npos, child.Output.find(Database)) << child.Output;
    EXPECT_NE(std::string::npos, child.Output.find("Vantor4")) << child.Output;
    // A database in use must not be reported as a failed login, which would send the user looking
    // for a password.
    EXPECT_EQ(std::string::npos, child.Output.find("password")) << child.Output;
    EXPECT_FALSE(Present(Bak()));
    EXPECT_FALSE(Present(Old()));
}

// ---- The program on its command line, where no display is

class DbCompactorProgramTest : public DbCompactorTest {
protected:
    // Takes the display variables out of the environment so that the program finds no display.
    // QT_QPA_PLATFORM goes as well, since it could choose a platform that needs none.
    void SetUp() override {
        DbCompactorTest::SetUp();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_DIRS"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, after which the pointer from
            // getenv may no longer be used. Variables that were not set are not recorded.
            if (value) Saved.emplace_back(name, value);
            ::unsetenv(name);
        }
        // The machine settings (the default database) stay in the test's folder.
        ::setenv("XDG_CONFIG_DIRS", Temp.File("machine").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_DIRS");
        // Puts back only what was set before. The test's own XDG_CONFIG_DIRS was removed first, so
        // it does not remain if there was no earlier value.
        for (const auto& [name, value] : Saved) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // The program's exit status, output and error; -1 when it did not end within a minute.
    TChildResult Run(const std::vector<std::string>& args, std::string& error) {
        std::vector<std::string> argv{Rtl::ProgramFolder() + "/DbCompactor"};
        argv.insert(argv.end(), args.begin(), args.end());
        TnTest::TProcess program(argv, Temp.File("program.out"), Temp.File("program.err"));
        TChildResult result;
        result.Status = program.Wait(60000);
        result.Output = program.Out();
        error = program.Err();
        return result;
    }
    std::vector<std::pair<std::string, std::string>> Saved;
};

TEST_F(DbCompactorProgramTest, HelpPrintsTheUsageAndEndsWithoutAWindow) {
    for (const char* form : {"--help", "-h", "-?", "/?", "-HELP"}) {
        SCOPED_TRACE(form);
        std::string error;
        const TChildResult help = Run({form}, error);
        EXPECT_EQ(0, help.Status) << error;
        // Position 0 means that the output begins with the usage line, so nothing may be printed
        // ahead of it.
        EXPECT_EQ(0u, help.Output.rfind("usage: DbCompactor [-f DATABASE]", 0)) << help.Output;
        EXPECT_NE(std::string::npos, help.Output.find("  -batch ")) << help.Output;
        EXPECT_NE(std::string::npos, help.Output.find("  -y ")) << help.Output;
        EXPECT_EQ("", error);
    }
}

TEST_F(DbCompactorProgramTest, WithoutADisplayTheWindowIsRefusedWithAHint) {
    // Covers a plain start and one with "-r": asking for an immediate run does not replace the
    // window, only "-batch" does.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-r", "-f", Database}}) {
        SCOPED_TRACE(args.size());
        std::string error;
        const TChildResult run = Run(args, error);
        EXPECT_EQ(2, run.Status) << error;
        EXPECT_NE(std::string::npos, error.find("no display")) << error;
        EXPECT_NE(std::string::npos, error.find("-batch")) << error;
    }
    EXPECT_FALSE(Present(Bak()));
    ExpectWholeDatabase("refused");
}

TEST_F(DbCompactorProgramTest, BatchCompactsWithoutAskingAnything) {
    std::string error;
    // The switch "-y" takes the place of the answer to the backup question. All messages, the
    // outcome included, belong on standard output, so the error output must stay empty.
    const TChildResult run =
        Run({"-batch", "-y", "-f", Database, "-b", Temp.File("bak"), "-t", Temp.File("tmp")}, error);
    EXPECT_EQ(0, run.Status) << run.Output << error;
    EXPECT_NE(std::string::npos, run.Output.find(M6)) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find(L6)) << run.Output;
    EXPECT_EQ("", error);
    ExpectNoLeftovers();
    ExpectWholeDatabase("after the batch run");
    Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
    db->SetConnected(true);
    EXPECT_EQ(0, StoreTest::Count(db.get(), "select * from archive where uuid starting with 'gone' or uuid = 'lost'"));
}

// Each case spoils one thing in an otherwise valid call: no "-y", a missing file, a missing
// folder, no "-f". Status 2 marks a run that was refused before it began, as opposed to the 1 of a
// failed one.
TEST_F(DbCompactorProgramTest, BatchDoesNothingWithoutTheConfirmationOrWithAWrongPath) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"-batch", "-f", Database, "-b", Temp.File("bak"), "-t", Temp.File("tmp")}, BackupFirst},
        {{"-batch", "-y", "-f", Temp.File("db/none.fdb"), "-b", Temp.File("bak"), "-t", Temp.File("tmp")},
         "must be a database file"},
        {{"-batch", "-y", "-f", Database, "-b", Temp.File("no-folder"), "-t", Temp.File("tmp")}, "existing folders"},
        {{"-batch", "-y", "-b", Temp.File("bak"), "-t", Temp.File("tmp")}, "No database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::string error;
        const TChildResult run = Run(c.args, error);
        EXPECT_EQ(2, run.Status) << run.Output << error;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        EXPECT_FALSE(Present(Bak()));
        // The deleted objects' records must still be there in full, which shows that not even the
        // purge started. The connection lives only inside the lambda, so the file is free again
        // for the next case.
        EXPECT_EQ(GoneArchive, [&] {
            Rtl::Intf<ItcDatabase> db = StoreTest::NewConnection(Database);
            db->SetConnected(true);
            return StoreTest::Count(db.get(), "select * from archive where uuid starting with 'gone' or uuid = 'lost'");
        }());
    }
}

// ---- Paths, switches and the enabled state

class DbCompactorStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the machine settings at a folder of the test, so that a default database
        // configured on this machine cannot influence the results.
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        fs::create_directories(Temp.File("data"));
    }
    void TearDown() override {
        Sys::ResetCommandLine();
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    void SetMachineValue(const char* key, const char* value, const std::string& text) {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        // The assertion leaves only this helper; the value is then not written and the caller goes
        // on.
        ASSERT_TRUE(store.OpenKey(key, true));
        store.WriteString(value, text);
    }
    TnTest::TempFolder Temp;
    TScriptedHost Host;
};

// StartUp returns whether the switches ask for an immediate run and leaves starting it to the
// caller. A path without a switch gets its default, which for the database is empty here, as the
// test's settings hold no value.
TEST_F(DbCompactorStartTest, SwitchesSetThePathsAndAutoRun) {
    const std::string db = Temp.File("data/a.ib");
    WriteFile(db, "x");
    struct Case {
        std::vector<std::string> args;
        std::string file, backup, temp;
        bool autoRun;
    } cases[] = {
        {{"prog", "/F", db, "-b", Temp.File("data"), "-r"}, db, Temp.File("data"), TDbCompactor::DefaultFolder(), true},
        {{"prog", "-f", db, "-T", Temp.File("data")}, db, TDbCompactor::DefaultFolder(), Temp.File("data"), false},
        // A switch given last has no value: its default applies.
        {{"prog", "-f", db, "-b"}, db, TDbCompactor::DefaultFolder(), TDbCompactor::DefaultFolder(), false},
        {{"prog", "-R"}, "", TDbCompactor::DefaultFolder(), TDbCompactor::DefaultFolder(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Sys::SetCommandLine(c.args);
        TDbCompactor tool(Host);
        EXPECT_EQ(c.autoRun, tool.StartUp());
        EXPECT_EQ(c.file, tool.DatabaseFile());
        EXPECT_EQ(c.backup, tool.BackupDirectory());
        EXPECT_EQ(c.temp, tool.TempDirectory());
        // The default folders exist, so whether Compact is enabled depends on the database file
        // alone: in the last case there is none.
        EXPECT_EQ(!c.file.empty(), tool.CompactEnabled());
    }
}

TEST_F(DbCompactorStartTest, TheDefaultFolderIsTmpThenTempThenSlashTmp) {
    const char* tmp = std::getenv("TMP");
    const char* temp = std::getenv("TEMP");
    // Copied into strings because the setenv calls below may invalidate the pointers from getenv;
    // the pointers are used later only to tell whether the variables were set.
    const std::string savedTmp = tmp ? tmp : "", savedTemp = temp ? temp : "";
    ::setenv("TMP", "/a", 1);
    ::setenv("TEMP", "/b", 1);
    EXPECT_EQ("/a", TDbCompactor::DefaultFolder());
    ::setenv("TMP", "", 1);
    // An empty TMP counts as not set, so TEMP is taken. Once TEMP is gone too, the fixed folder
    // remains.
    EXPECT_EQ("/b", TDbCompactor::DefaultFolder());
    ::unsetenv("TEMP");
    EXPECT_EQ("/tmp", TDbCompactor::DefaultFolder());
    // TMP exists at this point in any case, so it is either restored or removed, while TEMP is
    // already unset and only needs restoring if it had a value.
    tmp ? ::setenv("TMP", savedTmp.c_str(), 1) : ::unsetenv("TMP");
    if (temp) ::setenv("TEMP", savedTemp.c_str(), 1);
}

TEST_F(DbCompactorStartTest, TheDefaultDatabaseFileComesFromTheMachineSettings) {
    EXPECT_EQ("", TDbCompactor::DefaultDatabaseFile()) << "no values: no default";
    fs::create_directories(Temp.File("second"));
    WriteFile(Temp.File("second/ZAVI_T.IB"), "x");
    SetMachineValue(InstallationKey, InstallationValue, Temp.File("first"));
    SetMachineValue(ServerKey, DatabasePathValue, Temp.File("second"));
    // The installation folder comes first in the order but has no such file yet, so the server's
    // folder supplies the default. As soon as the file exists in "first" as well, that one wins.
    EXPECT_EQ(Temp.File("second/ZAVI_T.IB"), TDbCompactor::DefaultDatabaseFile());
    fs::create_directories(Temp.File("first"));
    WriteFile(Temp.File("first/ZAVI_T.IB"), "x");
    EXPECT_EQ(Temp.File("first/ZAVI_T.IB"), TDbCompactor::DefaultDatabaseFile());
    Sys::SetCommandLine({"prog"});
    TDbCompactor tool(Host);
    // Without "-f" StartUp takes this default as the database path.
    tool.StartUp();
    EXPECT_EQ(Temp.File("first/ZAVI_T.IB"), tool.DatabaseFile());
}

TEST_F(DbCompactorStartTest, CompactIsEnabledForAnExistingFileAndFolders) {
    const std::string db = Temp.File("data/a.ib");
    WriteFile(db, "x");
    TDbCompactor tool(Host);
    EXPECT_FALSE(tool.CompactEnabled());
    const struct {
        std::string file, backup, temp;
        bool enabled;
    } cases[] = {{db, Temp.File("data"), Temp.File("data"), true},
                 {Temp.File("data/none.ib"), Temp.File("data"), Temp.File("data"), false},
                 {Temp.File("data"), Temp.File("data"), Temp.File("data"), false},
                 {db, Temp.File("none"), Temp.File("data"), false},
                 {db, Temp.File("data"), db, false}};
    // The table includes paths that exist but are of the wrong kind: a folder given as the file,
    // and in the last case a file given as the temporary folder. Existence alone is not enough.
    for (const auto& c : cases) {
        tool.SetDatabaseFile(c.file);
        tool.SetBackupDirectory(c.backup);
        tool.SetTempDirectory(c.temp);
        EXPECT_EQ(c.enabled, tool.CompactEnabled()) << c.file << " " << c.backup << " " << c.temp;
    }
    tool.SetTempDirectory(Temp.File("data"));
    ASSERT_TRUE(tool.CompactEnabled());
    // An unchanged value does not evaluate the state again; typed text (evaluate off) never does.
    fs::remove(db);
    tool.SetDatabaseFile(db);
    EXPECT_TRUE(tool.CompactEnabled());
    tool.SetDatabaseFile(Temp.File("data/typed.ib"), false);
    EXPECT_TRUE(tool.CompactEnabled());
    EXPECT_EQ(Temp.File("data/typed.ib"), tool.DatabaseFile());
    // The explicit evaluation uses the typed path, which does not exist, and so corrects the state
    // that was left standing above.
    tool.UpdateCompactEnabled();
    EXPECT_FALSE(tool.CompactEnabled());
}

TEST_F(DbCompactorStartTest, TheLogIsEmptyBeforeAnyRun) {
    TDbCompactor tool(Host);
    EXPECT_TRUE(tool.RunLog().empty());
    EXPECT_EQ("", tool.LogText());
}

} // namespace DbCompactorTests

namespace DbCompactorTests {

// Starts a second process on the same database from within the run, once after the restore and
// once when the old file is linked. Both come before the swap, when a change by another program
// would be lost with the replaced file.
TEST_F(DbCompactorTest, TheToolHoldsTheDatabaseUntilTheSwapIsDone) {
    // Another process (as the object server would be) cannot open the file while the run goes on.
    std::vector<int> statuses;
    std::string outputs;
    Tool.StepHook = [&](TStep step) {
        if (step != TStep::Restored && step != TStep::OldLinked) return;
        const TChildResult other = RunChild(Temp, {Database, Temp.File("bak"), Temp.File("tmp")});
        statuses.push_back(other.Status);
        outputs += other.Output;
    };
    Tool.RunCompaction();
    EXPECT_TRUE(Tool.Succeeded()) << Tool.LogText();
    // Exactly two entries show that both steps were reached, and the status 1 of each that the
    // other process was turned away; the run itself must succeed all the same.
    EXPECT_EQ((std::vector<int>{1, 1}), statuses) << outputs;
    EXPECT_NE(std::string::npos, outputs.find("is in use by another program")) << outputs;
    ExpectNoLeftovers();
    ExpectWholeDatabase("after the run");
}

} // namespace DbCompactorTests
