// The daemon over a real store: configure, start, serve clients on 127.0.0.1, stop and configure again; the
// accept switch; the command-log folder; the user count; and a connection's session with its binding cookies.

#include "foundation/util/errors/tcLog.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/tcLocalBlock.h"
#include "objectserver/testsupport/TestClient.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace BaseRuntime;
using namespace Vantor4;
using Rtl::Intf;

using ServerTest::TClient;

class DaemonStore : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        FObject = Rtl::New<TtcHalvernDaemon>();
        Subject = Intf<ItcHalvernDaemon>(static_cast<ItcHalvernDaemon*>(FObject));
        FLog = Intf<IhaldCommandLog>(static_cast<IhaldCommandLog*>(Rtl::New<ThaldCommandLog>()));
        FObject->SetCommandLog(FLog);
    }
    void TearDown() override { Subject = nullptr; }

    static std::string Config(const std::string& port, const std::string& extra = "", const std::string& tcpip = "")
    {
        return "<HalvernDaemon><command><tcpip><port>" + port + "</port>" + tcpip + "</tcpip>" + extra +
               "</command><xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() +
               "</ibx></dbType></xdmInit></HalvernDaemon>";
    }
    void Configure(const std::string& text)
    {
        Intf<ItcError> status;
        Subject->Configure(text, status);
        ASSERT_TRUE(status);
        ASSERT_EQ(status->GetIdentifier(), "DAEMONCONFIGED") << status->GetMessage();
        EXPECT_EQ(status->GetSeverity(), esSuccess);
        EXPECT_EQ(status->GetMessage(), "daemon configured");
        ASSERT_TRUE(Subject->IsConfigured());
    }
    TtcHalvernDaemon& Object() { return *FObject; }

    Intf<ItcHalvernDaemon> Subject;
    Intf<IhaldCommandLog> FLog;

private:
    TtcHalvernDaemon* FObject = nullptr;
};

TEST_F(DaemonStore, ConfigureStartServeStopConfigureAgain)
{
    StoreTest::CapturedLog log;
    const std::string text = Config("0");
    Configure(text);
    EXPECT_EQ(Subject->GetConfiguration(), text);
    EXPECT_EQ(Object().Addresses(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_FALSE(Subject->IsRunning());
    EXPECT_TRUE(Rtl::Supports<ItcGLOS>(Subject));
    Subject->Start();
    ASSERT_TRUE(Subject->IsRunning());
    const std::uint16_t port = Object().BoundPort();
    ASSERT_NE(port, 0);
    {
        TClient client(port);
        ASSERT_TRUE(client.Connected);
        client.Greet();
        EXPECT_EQ(client.Probe(), "bad command: QQQQ");
        Subject->Stop();
        EXPECT_FALSE(Subject->IsRunning());
        // Stopping ended the connection and closed the listener.
        EXPECT_TRUE(client.Closed());
        EXPECT_EQ(Object().BoundPort(), 0);
        EXPECT_FALSE(TClient(port).Connected);
    }
    const std::string lines = log.Text();
    const auto started = lines.find("OQTS-HALD-I-STARTDAEMON, daemon running");
    const auto stopped = lines.find("OQTS-HALD-I-STOPDAEMON, daemon stopped");
    EXPECT_NE(started, std::string::npos) << lines;
    EXPECT_NE(stopped, std::string::npos);
    EXPECT_LT(started, stopped);
    // Still configured: start again.
    Subject->Start();
    ASSERT_TRUE(Subject->IsRunning());
    {
        TClient client(Object().BoundPort());
        client.Greet();
        EXPECT_EQ(client.Probe(), "bad command: QQQQ");
        // A second Configure clears everything, the running server and its connections included.
        Configure(Config("0"));
        EXPECT_FALSE(Subject->IsRunning());
        EXPECT_TRUE(client.Closed());
    }
    Subject->Start();
    ASSERT_TRUE(Subject->IsRunning());
    TClient client(Object().BoundPort());
    client.Greet();
    EXPECT_EQ(client.Probe(), "bad command: QQQQ");
}

TEST_F(DaemonStore, PortByServiceName)
{
    Configure(Config("ftp"));
    EXPECT_EQ(Object().ConfiguredPort(), 21);
}

TEST_F(DaemonStore, ConfiguredAddresses)
{
    Configure(Config("0", "", "<address>127.0.0.1</address><address> ::1 </address>"));
    EXPECT_EQ(Object().Addresses(), (std::vector<std::string>{"127.0.0.1", "::1"}));
    Subject->Start();
    ASSERT_TRUE(Subject->IsRunning());
    TClient client(Object().BoundPort());
    client.Greet();
    EXPECT_EQ(client.Probe(), "bad command: QQQQ");
}

TEST_F(DaemonStore, AcceptSwitchedOffRefusesNewClientsOnly)
{
    Configure(Config("0"));
    Subject->Start();
    TClient first(Object().BoundPort());
    first.Greet();
    Subject->SetAllowNewConnections(false);
    TClient second(Object().BoundPort());
    EXPECT_EQ(second.Line(), "halvern=5.3.11\r\n");
    EXPECT_EQ(second.Line(), "iff\r\n");
    EXPECT_EQ(second.Receive(16), "Enter protocol: ");
    second.Send("iff\n");
    EXPECT_EQ(second.Line(), "OQTS-HALD-E-CONNPROHIBITED, no new connections are allowed; please try again later.\r\n");
    EXPECT_TRUE(second.Closed());
    EXPECT_EQ(first.Probe(), "bad command: QQQQ");
    Subject->SetAllowNewConnections(true);
    TClient third(Object().BoundPort());
    third.Greet();
}

TEST_F(DaemonStore, CommandLogOpenedAtStartFromTheConfiguredFolder)
{
    TnTest::TempFolder folder;
    const std::string logs = folder.File("commandlog");
    Configure(Config("0", "<logfile>" + logs + "</logfile>"));
    EXPECT_EQ(LocalBlock().Fetch(haldDaemon::LogFileKey)->GetValue(), logs);
    EXPECT_FALSE(FLog->IsOpen());
    Subject->Start();
    EXPECT_TRUE(FLog->IsOpen());
    Subject->Stop();

    // An empty name: the key is gone, and a fresh log stays closed.
    FLog = Intf<IhaldCommandLog>(static_cast<IhaldCommandLog*>(Rtl::New<ThaldCommandLog>()));
    Object().SetCommandLog(FLog);
    Configure(Config("0", "<logfile></logfile>"));
    EXPECT_FALSE(LocalBlock().Exists(haldDaemon::LogFileKey));
    Subject->Start();
    ASSERT_TRUE(Subject->IsRunning());
    EXPECT_FALSE(FLog->IsOpen());
}

TEST_F(DaemonStore, UserCountCountsSessionsWithAPeerAddress)
{
    Configure(Config("0"));
    EXPECT_EQ(Subject->GetUserCount(), 0);
    auto manager = Rtl::Supports<ItcGLOS>(Subject);
    ASSERT_TRUE(manager);
    auto plain = manager->NewSession();
    auto user = manager->NewSession();
    user->GetCookies()->CreateCookie("Connection.Binding.PeerIP", "127.0.0.1");
    EXPECT_EQ(Subject->GetUserCount(), 1);
    user->Terminate();
    EXPECT_EQ(Subject->GetUserCount(), 0);
}

// ---- A connection's session

namespace {
// Logs in on "LI  " (a session from the manager, bound to the connection), starts the session's heartbeat on
// "HB+ " (time-out 60 s, or the quad it holds) and logs out on "LO  "; "SHM1" switches to shared memory and "BIG " answers with a large reply.
class TLoginProcessor : public Rtl::TInterfacedObject, public IcpiInterchangeFileFormat {
    TN_CLASS(TLoginProcessor, Rtl::TInterfacedObject, IcpiInterchangeFileFormat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TLoginProcessor(ItcGLOS* manager) : FManager(manager) {}
    void ProcessCommand(IhlvConnectionThread& thread, ItcIFF* request, Intf<ItcIFF>& reply) override
    {
        const std::string name = request->GetHeader();
        if (name == "LI  ") {
            auto session = FManager->NewSession();
            thread.SetSession(session);
            Sessions.push_back(session->GetID());
            reply = CotcIFF::CreateInstance("SNID");
            reply->SetNextString(session->GetID());
        } else if (name == "HB+ ") {
            request->Rewind();
            const std::int64_t timeout = request->GetEOT() ? 60000 : request->GetNextQuad();
            thread.GetSession()->GetHeartbeat()->StartWithTimeout(&thread, timeout);
            reply = CohaldError::CreateInstance(S_HALD_Success)->GetFormat()->AsIFF();
        } else if (name == "LO  ") {
            thread.Stop();
            reply = CohaldError::CreateInstance(I_HALD_CommandLogout)->GetFormat()->AsIFF();
        } else if (name == "SHM1") {
            thread.SetSharedMemoryStatus(hlvWire::shmDestructive);
            reply = CohaldError::CreateInstance(S_HALD_Success)->GetFormat()->AsIFF();
        } else if (name == "BIG ") {
            reply = CotcIFF::CreateInstance("DATA");
            reply->SetNextString(std::string(40000, 'z'));
        } else {
            reply = CohaldError::CreateInstance(E_CPI_BadCommand, name)->GetFormat()->AsIFF();
        }
    }
    std::vector<std::string> Sessions;

private:
    Intf<ItcGLOS> FManager;
};
} // namespace

TEST_F(DaemonStore, ConnectionBindsItsSessionAndClosesItAtTheEnd)
{
    auto store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() +
                                         "</ibx></dbType></xdmInit>");
    auto manager = CotcGLOS::CreateInstance(store.get());
    auto* processor = Rtl::New<TLoginProcessor>(manager.get());
    Intf<IcpiInterchangeFileFormat> hold(static_cast<IcpiInterchangeFileFormat*>(processor));
    auto options = std::make_shared<ThlvConnectionOptions>();
    options->ChunkProcessor = hold;
    ThaldTCPServer server(0, {}, options);
    server.Activate();
    const std::uint16_t port = server.BoundPort();
    TClient client(port);
    client.Greet();
    auto snid = client.Ask("LI  ");
    ASSERT_EQ(snid->GetHeader(), "SNID");
    const std::string id = snid->GetNextUPString();
    ASSERT_EQ(processor->Sessions, std::vector<std::string>{id});

    Intf<IglosSession> session;
    ASSERT_EQ(manager->FindSession(id, session)->GetIdentifier(), "SESSIONFOUND");
    auto cookies = session->GetCookies();
    auto value = [&](const std::string& name) {
        std::string text;
        EXPECT_EQ(cookies->ReadCookie(name, text)->GetIdentifier(), "COOKIEREAD") << name;
        return text;
    };
    EXPECT_EQ(value("Connection.Binding.IP"), "127.0.0.1");
    EXPECT_EQ(value("Connection.Binding.Port"), std::to_string(port));
    EXPECT_EQ(value("Connection.Binding.PeerIP"), "127.0.0.1");
    EXPECT_EQ(value("Connection.Binding.PeerPort"), std::to_string(client.LocalPort()));
    // Owned by the connection: a client cannot remove them without its key.
    EXPECT_GE(cookies->DeleteCookie("Connection.Binding.PeerIP")->GetSeverity(), esWarning);
    EXPECT_EQ(value("Connection.Binding.PeerIP"), "127.0.0.1");

    // Replies through shared memory are named after the session.
    client.Ask("SHM1");
    auto notice = client.Ask("BIG ");
    ASSERT_EQ(notice->GetHeader(), "PXYM");
    const std::string mapping = notice->GetNextLPString();
    EXPECT_EQ(mapping.substr(0, 32), id);
    EXPECT_EQ(mapping.size(), 64u);

    // The connection ends with the server; its session closes with it.
    server.Deactivate();
    EXPECT_TRUE(client.Closed());
    EXPECT_FALSE(session->IsValid());
    Intf<IglosSession> gone;
    EXPECT_EQ(manager->FindSession(id, gone)->GetIdentifier(), "BADSESSION");
}

// A heartbeat holds its connection's address: every way a connection lets go of a session (a second login, a
// logout, the client going, the server stopping) must unbind it, or the session manager's housekeeping would
// later stop a connection that is gone.
TEST_F(DaemonStore, ConnectionsLeaveNoHeartbeatBoundToThem)
{
    enum TEnd { endLogout, endClientGone, endServerStopped };
    auto store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() +
                                         "</ibx></dbType></xdmInit>");
    auto manager = CotcGLOS::CreateInstance(store.get());
    auto* processor = Rtl::New<TLoginProcessor>(manager.get());
    Intf<IcpiInterchangeFileFormat> hold(static_cast<IcpiInterchangeFileFormat*>(processor));
    auto options = std::make_shared<ThlvConnectionOptions>();
    options->ChunkProcessor = hold;
    // A client that goes is noticed as a failed read, after which the connection waits before it closes.
    options->DisconnectDelayMs = 10;
    for (TEnd end : {endLogout, endClientGone, endServerStopped}) {
        SCOPED_TRACE(end);
        ThaldTCPServer server(0, {}, options);
        server.Activate();
        auto client = std::make_unique<TClient>(server.BoundPort());
        client->Greet();
        auto login = [&] {
            auto snid = client->Ask("LI  ");
            EXPECT_EQ(snid->GetHeader(), "SNID");
            Intf<IglosSession> session;
            EXPECT_EQ(manager->FindSession(snid->GetNextUPString(), session)->GetIdentifier(), "SESSIONFOUND");
            EXPECT_EQ(client->Ask("HB+ ")->GetHeader(), "EMSG");
            EXPECT_TRUE(session && session->GetHeartbeat()->IsEnabled());
            return session;
        };
        auto first = login();
        auto second = login();
        ASSERT_TRUE(first && second);
        // The session let go stays with the manager, without a heartbeat on this connection.
        EXPECT_TRUE(first->IsValid());
        EXPECT_FALSE(first->GetHeartbeat()->IsEnabled());

        switch (end) {
        case endLogout:
            EXPECT_EQ(client->Ask("LO  ")->GetHeader(), "EMSG");
            EXPECT_TRUE(client->Closed());
            break;
        case endClientGone:
            client.reset();
            break;
        case endServerStopped:
            server.Deactivate();
            break;
        }
        // The connection is freed once its thread has ended; freeing it ends its session.
        for (int i = 0; i < 500 && second->IsValid(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(second->IsValid());
        EXPECT_FALSE(second->GetHeartbeat()->IsEnabled());

        // Long after every time-out nothing expires: no heartbeat is left to reach the gone connection.
        static_cast<TtcGLOS*>(manager.get())->Housekeeping(TglosSessionHeartbeat::NowMs() + 3600000);
        Intf<IglosSession> found;
        EXPECT_EQ(manager->FindSession(first->GetID(), found)->GetIdentifier(), "SESSIONFOUND");
        first->Terminate();
    }
}

// The housekeeping expires heartbeats while connections end: the expiry reaches each connection before it is
// freed, or not at all.
TEST_F(DaemonStore, HeartbeatsExpireWhileConnectionsEnd)
{
    auto store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() +
                                         "</ibx></dbType></xdmInit>");
    auto manager = CotcGLOS::CreateInstance(store.get());
    auto* processor = Rtl::New<TLoginProcessor>(manager.get());
    Intf<IcpiInterchangeFileFormat> hold(static_cast<IcpiInterchangeFileFormat*>(processor));
    auto options = std::make_shared<ThlvConnectionOptions>();
    options->ChunkProcessor = hold;
    options->DisconnectDelayMs = 1;
    ThaldTCPServer server(0, {}, options);
    server.Activate();

    std::atomic<bool> done{false};
    std::thread housekeeping([&] {
        while (!done)
            static_cast<TtcGLOS*>(manager.get())->Housekeeping(TglosSessionHeartbeat::NowMs() + 1000);
    });
    for (int round = 0; round < 20; ++round) {
        Intf<IglosSession> session;
        {
            TClient client(server.BoundPort());
            client.Greet();
            auto snid = client.Ask("LI  ");
            ASSERT_EQ(snid->GetHeader(), "SNID");
            ASSERT_EQ(manager->FindSession(snid->GetNextUPString(), session)->GetIdentifier(), "SESSIONFOUND");
            // Due at the next housekeeping step, while the client goes.
            auto start = CotcIFF::CreateInstance("HB+ ");
            start->SetNextQuad(1);
            client.Send(pirnUtil::ChunkBytes(start.get()));
        }
        for (int i = 0; i < 500 && session->IsValid(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(session->IsValid()) << round;
        EXPECT_FALSE(session->GetHeartbeat()->IsEnabled()) << round;
    }
    done = true;
    housekeeping.join();
    server.Deactivate();
}
