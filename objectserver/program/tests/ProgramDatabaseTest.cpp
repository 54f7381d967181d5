// The server program over real embedded databases: creating a missing database, the upgrade of a database of
// the older schema, and the window's logic driving the daemon over a real store and session manager.

#include "objectserver/program/tests/ProgramTestSupport.h"
#include "objectserver/program/uProgramInformation.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/store/tcXDM.h"
#include "objectserver/store/xdmSchema.h"
#include "objectserver/testsupport/ObjectTestSupport.h"

#include <sys/stat.h>

using namespace Vantor4;
using ProgramTest::ProgramFolderTest;
using ProgramTest::TRecordingView;
using Rtl::Intf;

namespace {

unsigned Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Port 0: the daemon listens where the system lets it, never on the program's default port (a server started
// by hand on this machine may hold that one).
std::string Configuration(const std::string& database, bool upgrade, const std::string& port = "0") {
    return "<HalvernDaemon><command><tcpip><port>" + port + "</port></tcpip></command>" +
           (upgrade ? "<AutoUpdate50To52/>" : "") + "<xdmInit version=\"2\"><dbType><ibx>" + database +
           "</ibx></dbType></xdmInit></HalvernDaemon>";
}

std::string Value(ItcDatabase* db, const std::string& sql) {
    Intf<ItcQuery> q = db->Query(sql);
    return q->GetEof() ? std::string("<none>") : q->GetFields()->Fields(0)->AsString();
}

// The state the upgrade looks at and changes, in one line.
std::string UpgradeState(const std::string& file) {
    auto db = StoreTest::NewConnection(file);
    db->SetConnected(true);
    return "RARADE=" + Value(db.get(), "select version from version_information where object='RARADE'") +
           " XDM=" + Value(db.get(), "select version from version_information where object='XDM'") +
           " queue=" + Value(db.get(), "select count(*) from rdb$relations where rdb$relation_name='XMC_QUEUE'") +
           " index=" + Value(db.get(), "select count(*) from rdb$indices where rdb$index_name='XMC_QUEUE_ID_X'") +
           " straddle=" +
           Value(db.get(), "select item_enabled from configuration_information where config_item='TextStraddle'");
}

// A store database of the older layout: schema 41 without the metadata cache's queue, store version 5.0.
void MakeOlderDatabase(const std::string& file, bool withStraddleRow) {
    auto db = StoreTest::NewConnection(file);
    xdmSchema::CreateStoreDatabase(db.get(), false);
    db->Execute("drop index \"XMC_QUEUE_ID_X\"");
    db->Execute("drop table \"XMC_QUEUE\"");
    db->Execute("update version_information set version='41' where object='RARADE'");
    db->Execute("update version_information set version='5.0' where object='XDM'");
    if (!withStraddleRow) db->Execute("delete from configuration_information where config_item='TextStraddle'");
}

std::string StoreStatus(const std::string& file) {
    Intf<ItcXDMService> store =
        CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + file + "</ibx></dbType></xdmInit>");
    return store->Status()->GetIdentifier();
}

} // namespace

class ProgramDatabase : public ProgramFolderTest {};

TEST_F(ProgramDatabase, UpgradeOfTheOlderSchema) {
    const std::string file = Temp.File("old.fdb");
    MakeOlderDatabase(file, false);
    const std::string older = "RARADE=41 XDM=5.0 queue=0 index=0 straddle=<none>";
    ASSERT_EQ(UpgradeState(file), older);
    EXPECT_NE(StoreStatus(file), "DBCONNECT");

    // Not asked for: nothing changes.
    uProgramInformation::UpgradeDatabase(Configuration(file, false));
    EXPECT_EQ(UpgradeState(file), older);
    uProgramInformation::UpgradeDatabase("<not xml");
    EXPECT_EQ(UpgradeState(file), older);

    uProgramInformation::UpgradeDatabase(Configuration(file, true));
    const std::string upgraded = "RARADE=42 XDM=5.2 queue=1 index=1 straddle=1";
    EXPECT_EQ(UpgradeState(file), upgraded);
    EXPECT_EQ(StoreStatus(file), "DBCONNECT");
    // Again: nothing left to do, nothing changes.
    uProgramInformation::UpgradeDatabase(Configuration(file, true));
    EXPECT_EQ(UpgradeState(file), upgraded);

    // A database that has the row of the straddle switch gets it switched on; here the switch stands beside the
    // daemon's element, at the top level of the configuration.
    const std::string other = Temp.File("other.fdb");
    MakeOlderDatabase(other, true);
    ASSERT_EQ(UpgradeState(other), "RARADE=41 XDM=5.0 queue=0 index=0 straddle=0");
    uProgramInformation::UpgradeDatabase(Configuration(other, false) + "<AutoUpdate50To52>yes</AutoUpdate50To52>");
    EXPECT_EQ(UpgradeState(other), upgraded);
    // Deeper down it asks for nothing.
    const std::string deep = Temp.File("deep.fdb");
    MakeOlderDatabase(deep, true);
    std::string nested = Configuration(deep, false);
    nested.insert(nested.find("<dbType>"), "<AutoUpdate50To52/>");
    uProgramInformation::UpgradeDatabase(nested);
    EXPECT_EQ(UpgradeState(deep), "RARADE=41 XDM=5.0 queue=0 index=0 straddle=0");

    // A database that is not there: the upgrade ends quietly.
    uProgramInformation::UpgradeDatabase(Configuration(Temp.File("missing.fdb"), true));
    EXPECT_FALSE(std::filesystem::exists(Temp.File("missing.fdb")));
}

TEST_F(ProgramDatabase, AMissingDatabaseIsCreatedForTheServersUserAlone) {
    const std::string file = Temp.File("data/sub/store.fdb");
    EXPECT_TRUE(uProgramInformation::CreateMissingDatabase(Configuration(file, false)));
    EXPECT_EQ(Mode(Temp.File("data/sub")), 0700u);
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(StoreStatus(file), "DBCONNECT");
    EXPECT_FALSE(uProgramInformation::CreateMissingDatabase(Configuration(file, false)));
    EXPECT_FALSE(uProgramInformation::CreateMissingDatabase("<HalvernDaemon/>"));
    EXPECT_FALSE(uProgramInformation::CreateMissingDatabase(Configuration("localhost:/srv/x.fdb", false)));
}

TEST_F(ProgramDatabase, TheWindowDrivesADaemonOverARealStore) {
    const std::string file = Temp.File("data/store.fdb");
    Write("Vantor4.conf", Configuration(file, true));
    TRecordingView view;
    std::string entityID;
    {
        TfrmMain form(view, {});
        form.AfterConstruction();
        ASSERT_TRUE(form.DaemonRunning()) << view.All();
        EXPECT_TRUE(view.HasLine("Created a new database for the configuration."));
        EXPECT_EQ(Mode(file), 0600u);
        EXPECT_EQ(Mode(Temp.File("data")), 0700u);

        // Status rows, while the window is shown.
        form.StatusTick();
        EXPECT_EQ(view.Rows[TStatusRow::QueryCache], "Not Running"); // hidden: nothing refreshed
        view.Shown = true;
        form.StatusTick();
        EXPECT_NE(view.Rows[TStatusRow::QueryCache], "Not Running");
        EXPECT_EQ(view.Rows[TStatusRow::Users], "0");
        EXPECT_NE(view.Rows[TStatusRow::FreeMemory].find("% physical, "), std::string::npos);

        // A client: a session with a peer address.
        Intf<ItcGLOS> manager = Rtl::Supports<ItcGLOS>(Intf<ItcHalvernDaemon>(form.Daemon()));
        ASSERT_TRUE(manager);
        Intf<IglosSession> client = manager->NewSession();
        client->GetCookies()->CreateCookie("Connection.Binding.PeerIP", "127.0.0.1");
        Intf<IxdmEntity> entity;
        Intf<BaseRuntime::ItcError> error;
        client->CreateEntity(entity, "", error, nullptr, false, StoreTest::Text("kept across the end").get(), true);
        ASSERT_TRUE(entity) << StoreTest::Message(error);
        entityID = entity->UUID();
        entity = nullptr;
        form.StatusTick();
        EXPECT_EQ(view.Rows[TStatusRow::Users], "1");

        form.Shutdown();
        ASSERT_EQ(view.Messages.size(), 1u);
        EXPECT_EQ(view.Messages[0].Text, "client connections exist: Cannot stop Vantor 4. There is one user connected.");
        EXPECT_EQ(view.Terminated, 0);

        // Destroying all objects is refused while the client is there; the connection setting is as before.
        view.ConfirmAnswer = true;
        form.DestroyDatabase();
        ASSERT_EQ(view.Messages.size(), 2u);
        EXPECT_EQ(view.Messages[1].Kind, TDialogKind::Error);
        EXPECT_EQ(view.Messages[1].Text.rfind("ERROR: too many users are logged in", 0), 0u) << view.Messages[1].Text;
        EXPECT_TRUE(form.Daemon()->GetAllowNewConnections());
        form.AllowConnections(false);
        form.DestroyDatabase();
        EXPECT_FALSE(form.Daemon()->GetAllowNewConnections());
        form.AllowConnections(true);

        // The end of the process releases the daemon although a client is there.
        manager = nullptr;
        form.EndProcess();
        EXPECT_EQ(view.Terminated, 1);
        EXPECT_FALSE(form.Daemon());
        client = nullptr;
    }
    // What the client wrote is there after the end.
    Intf<ItcXDMService> store =
        CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + file + "</ibx></dbType></xdmInit>");
    ASSERT_EQ(store->Status()->GetIdentifier(), "DBCONNECT");
    Intf<IxdmEntity> entity;
    Intf<BaseRuntime::ItcError> error;
    store->EntityFactory()->Fetch(entity, entityID, error);
    ASSERT_TRUE(entity) << StoreTest::Message(error);
    EXPECT_EQ(entity->Text(), "kept across the end");
}
