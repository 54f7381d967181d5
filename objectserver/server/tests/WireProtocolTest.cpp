#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

const std::string SessionA = "0123456789ABCDEF0123456789ABCDEF";

// The command processor's part, as far as the protocol needs one.
class TTestSink : public IhlvCommandSink {
public:
    Rtl::Intf<ItcIFF> Login(ItcIFF*, std::string& sessionID) override
    {
        std::lock_guard lock(FLock);
        sessionID = SessionA;
        FValid.insert(sessionID);
        auto reply = CotcIFF::CreateInstance("SNID");
        reply->SetNextString(sessionID);
        return reply;
    }
    bool IsSessionValid(const std::string& sessionID) override
    {
        std::lock_guard lock(FLock);
        return FValid.count(sessionID) > 0;
    }
    Rtl::Intf<ItcIFF> Execute(const std::string&, ItcIFF* request) override
    {
        const std::string name = request->GetHeader();
        if (name == "ECHO")
            return request->Clone();
        if (name == "BIG ") {
            // A reply of the asked number of data bytes.
            request->Rewind();
            auto reply = CotcIFF::CreateInstance("DATA");
            reply->SetNextString(std::string(static_cast<std::size_t>(request->GetNextLong()), 'x'));
            return reply;
        }
        if (name == "BOOM")
            throw Rtl::Exception("boom");
        return nullptr;
    }
    void EndSession(const std::string& sessionID) override
    {
        std::lock_guard lock(FLock);
        FValid.erase(sessionID);
        Ended.push_back(sessionID);
    }
    std::vector<std::string> EndedSessions()
    {
        std::lock_guard lock(FLock);
        return Ended;
    }

private:
    std::mutex FLock;
    std::set<std::string> FValid;
    std::vector<std::string> Ended;
};

// One listener on 127.0.0.1 with a port the kernel chose; one server connection per test.
class WireProtocol : public ::testing::Test {
protected:
    void Start(ThlvWireOptions options = {})
    {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(FListener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ASSERT_EQ(::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(FListener, 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        FServer = std::thread([this, options] {
            pollfd fd{FListener, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0)
                return;
            int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                return;
            {
                std::lock_guard lock(FConnectionLock);
                FConnection = std::make_unique<ThlvWireConnection>(socket, &Sink, options, 0x2A);
            }
            if (!FConnection->Handshake().empty())
                FConnection->Serve();
            ::close(socket);
            Finished = true;
        });
        Client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(Client, 0);
        timeval timeout{5, 0};
        ::setsockopt(Client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ASSERT_EQ(::connect(Client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    void TearDown() override
    {
        if (Client >= 0)
            ::close(Client);
        {
            std::lock_guard lock(FConnectionLock);
            if (FConnection)
                FConnection->Terminate();
        }
        if (FServer.joinable())
            FServer.join();
        if (FListener >= 0)
            ::close(FListener);
    }

    // Exactly N bytes, or fewer when the server closes first.
    std::string Receive(std::size_t n)
    {
        std::string bytes;
        while (bytes.size() < n) {
            char buffer[4096];
            ssize_t got = ::recv(Client, buffer, std::min(n - bytes.size(), sizeof buffer), 0);
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    std::string ReceiveLine()
    {
        std::string line;
        for (;;) {
            std::string c = Receive(1);
            if (c.empty())
                return line + "<closed>";
            line += c;
            if (c == "\n")
                return line;
        }
    }
    bool ServerClosed()
    {
        char c;
        return ::recv(Client, &c, 1, 0) == 0;
    }
    void Send(const std::string& bytes) { ASSERT_TRUE(hlvWire::WriteAll(Client, bytes.data(), bytes.size())); }
    void SendChunk(ItcIFF* chunk) { Send(pirnUtil::ChunkBytes(chunk)); }
    Rtl::Intf<ItcIFF> ReadChunk()
    {
        Rtl::Intf<ItcIFF> chunk;
        auto status = pirnUtil::TCPIPReadIFF(Client, chunk, 5000);
        EXPECT_EQ(status->GetSeverity(), esSuccess) << status->GetMessage();
        return chunk;
    }
    Rtl::Intf<ItcIFF> Ask(ItcIFF* request)
    {
        SendChunk(request);
        return ReadChunk();
    }
    Rtl::Intf<ItcIFF> Ask(const char* header)
    {
        return Ask(CotcIFF::CreateInstance(header).get());
    }
    static Rtl::Intf<ItcError> Record(const Rtl::Intf<ItcIFF>& chunk)
    {
        EXPECT_EQ(chunk->GetHeader(), "EMSG");
        return CotcError::CreateFromIFF(chunk.get());
    }
    void Greet()
    {
        EXPECT_EQ(ReceiveLine(), "halvern=5.3.11\r\n");
        EXPECT_EQ(ReceiveLine(), "iff\r\n");
        EXPECT_EQ(Receive(16), "Enter protocol: ");
        Send("iff\n");
        EXPECT_EQ(ReceiveLine(), "OK\r\n");
    }
    void Login()
    {
        auto reply = Ask("LI  ");
        ASSERT_EQ(reply->GetHeader(), "SNID");
        EXPECT_EQ(reply->GetNextUPString(), SessionA);
    }
    static Rtl::Intf<ItcIFF> Big(std::int32_t dataBytes)
    {
        auto request = CotcIFF::CreateInstance("BIG ");
        request->SetNextLong(dataBytes);
        return request;
    }

    // Runs Action with the server's connection once it exists.
    template <class F>
    void WithConnection(F action)
    {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(FConnectionLock);
                if (FConnection) {
                    action(*FConnection);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "no connection";
    }

    TTestSink Sink;
    int Client = -1;
    std::atomic<bool> Finished{false};

private:
    int FListener = -1;
    std::thread FServer;
    std::mutex FConnectionLock;
    std::unique_ptr<ThlvWireConnection> FConnection;
};

std::string UniqueName(const char* tag)
{
    static std::atomic<int> counter{0};
    return std::string("sub6_wire_") + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

} // namespace

TEST_F(WireProtocol, GreetingAndProtocolChoice)
{
    Start();
    Greet();
    Login();
    auto echo = CotcIFF::CreateInstance("ECHO");
    echo->SetNextLong(7);
    auto reply = Ask(echo.get());
    ASSERT_EQ(reply->GetHeader(), "ECHO");
    EXPECT_EQ(reply->GetNextLong(), 7);
}

TEST_F(WireProtocol, WrongProtocolAnswersAreRefused)
{
    for (const char* answer : {"IFF", "cl"}) {
        Start();
        EXPECT_EQ(ReceiveLine(), "halvern=5.3.11\r\n");
        EXPECT_EQ(ReceiveLine(), "iff\r\n");
        EXPECT_EQ(Receive(16), "Enter protocol: ");
        Send(std::string("  ") + answer + "\r\n");
        EXPECT_EQ(ReceiveLine(),
                  std::string("OQTS-HALD-E-BADPROTOREQ, unknown protocol requested: ") + answer + "; ID=\"0000002A\"\r\n");
        EXPECT_TRUE(ServerClosed());
        TearDown();
        Client = -1;
    }
}

TEST_F(WireProtocol, RefusedWhileNotAcceptingConnections)
{
    ThlvWireOptions options;
    options.AcceptsConnections = [] { return false; };
    Start(options);
    EXPECT_EQ(ReceiveLine(), "halvern=5.3.11\r\n");
    EXPECT_EQ(ReceiveLine(), "iff\r\n");
    EXPECT_EQ(Receive(16), "Enter protocol: ");
    Send("iff\n");
    EXPECT_EQ(ReceiveLine(),
              "OQTS-HALD-E-CONNPROHIBITED, no new connections are allowed; please try again later.\r\n");
    EXPECT_TRUE(ServerClosed());
}

TEST_F(WireProtocol, CommandsNeedALogin)
{
    Start();
    Greet();
    auto refused = Record(Ask("ECHO"));
    EXPECT_EQ(refused->GetFacility(), "HALD");
    EXPECT_EQ(refused->GetIdentifier(), "NOCONNECTION");
    EXPECT_EQ(refused->GetMessage(), "no connection: Must be logged in first. Command rejected.");
    Login();
    EXPECT_EQ(Ask("ECHO")->GetHeader(), "ECHO");
}

TEST_F(WireProtocol, ErrorsOfSingleRequestsKeepTheConnection)
{
    Start();
    Greet();
    Login();
    struct TCase {
        const char* Request;
        const char* Facility;
        const char* Identifier;
        const char* Message;
    } cases[] = {
        {"ABCD", "CPI ", "BADCOMMAND", "bad command: ABCD"},
        {"PXYM", "CPI ", "BADCOMMAND", "bad command: PXYM"},
        {"BOOM", "HALD", "UNKEXCEPTION", "unexpected exception: boom"},
        {"FORMXYZW", "CPI ", "BADCOMMAND", "bad command: FORMXYZW"},
    };
    for (const auto& c : cases) {
        auto record = Record(Ask(c.Request));
        EXPECT_EQ(record->GetFacility(), c.Facility);
        EXPECT_EQ(record->GetIdentifier(), c.Identifier);
        EXPECT_EQ(record->GetMessage(), c.Message);
    }
    // A negotiation request without its fields.
    auto record = Record(Ask("PX1+"));
    EXPECT_EQ(record->GetIdentifier(), "BADPROTOCOL");
    EXPECT_EQ(Ask("ECHO")->GetHeader(), "ECHO");
}

TEST_F(WireProtocol, BatchesAnswerEachItemInPlace)
{
    Start();
    Greet();
    Login();
    auto inner = CotcIFF::CreateInstance("CAT ECHO");
    inner->SetNextChunk(CotcIFF::CreateInstance("ECHO").get());
    auto batch = CotcIFF::CreateInstance("CAT ANY ");
    batch->SetNextChunk(CotcIFF::CreateInstance("ECHO").get());
    batch->SetNextChunk(CotcIFF::CreateInstance("QQQQ").get());
    batch->SetNextChunk(inner.get());
    auto reply = Ask(batch.get());
    ASSERT_EQ(reply->GetHeader(), "CAT HALD");
    reply->Rewind();
    EXPECT_EQ(reply->GetNextChunk()->GetHeader(), "ECHO");
    auto bad = reply->GetNextChunk();
    EXPECT_EQ(Record(bad)->GetMessage(), "bad command: QQQQ");
    auto nested = reply->GetNextChunk();
    ASSERT_EQ(nested->GetHeader(), "CAT HALD");
    nested->Rewind();
    EXPECT_EQ(nested->GetNextChunk()->GetHeader(), "ECHO");
    EXPECT_TRUE(reply->GetEOT());

    // Nesting beyond the limit is refused, not followed.
    Rtl::Intf<ItcIFF> deep = CotcIFF::CreateInstance("ECHO");
    for (int i = 0; i < hlvWire::MaxBatchDepth + 2; ++i) {
        auto outer = CotcIFF::CreateInstance("CAT DEEP");
        outer->SetNextChunk(deep.get());
        deep = outer;
    }
    reply = Ask(deep.get());
    EXPECT_EQ(reply->GetHeader(), "CAT HALD");
    EXPECT_NE(pirnUtil::ChunkBytes(reply.get()).find("batches nested too deeply"), std::string::npos);
}

TEST_F(WireProtocol, LogoutClosesConnectionAndSession)
{
    Start();
    Greet();
    Login();
    auto record = Record(Ask("LO  "));
    EXPECT_EQ(record->GetSeverity(), esInformational);
    EXPECT_EQ(record->GetIdentifier(), "LOGOUT");
    EXPECT_EQ(record->GetMessage(), "logout request");
    EXPECT_EQ(record->GetID(), "0000002A");
    EXPECT_TRUE(ServerClosed());
    TearDown();
    Client = -1;
    EXPECT_EQ(Sink.EndedSessions(), std::vector<std::string>{SessionA});
}

TEST_F(WireProtocol, OversizedChunkIsFatalAndClosesAfterTheDelay)
{
    ThlvWireOptions options;
    options.DisconnectDelayMs = 100;
    Start(options);
    Greet();
    Send(std::string("DATA\x20\x00\x00\x01", 8));
    auto record = Record(ReadChunk());
    EXPECT_EQ(record->GetFacility(), "PIRN");
    EXPECT_EQ(record->GetIdentifier(), "BADIFFHEADER");
    EXPECT_EQ(record->GetSeverity(), esFatal);
    EXPECT_EQ(record->GetMessage().rfind("malformed or unexpected IFF header: unreasonable chunk size (", 0), 0u);
    EXPECT_TRUE(ServerClosed());
    EXPECT_EQ(hlvWire::DisconnectDelayMs, 2500);
}

TEST_F(WireProtocol, TruncatedChunkEndsTheConnection)
{
    ThlvWireOptions options;
    options.DisconnectDelayMs = 50;
    Start(options);
    Greet();
    Login();
    Send(std::string("ECHO\x00\x00\x00\x10" "abc", 11));
    ::shutdown(Client, SHUT_WR);
    auto record = Record(ReadChunk());
    EXPECT_EQ(record->GetIdentifier(), "CONNECTIONLIST");
    EXPECT_TRUE(ServerClosed());
}

TEST_F(WireProtocol, IdleConnectionGetsATimeOutAndStays)
{
    ThlvWireOptions options;
    options.ReadTimeoutMs = 100;
    Start(options);
    Greet();
    Login();
    auto record = Record(ReadChunk());
    EXPECT_EQ(record->GetIdentifier(), "TCPIPREADTIMEOUT");
    EXPECT_EQ(record->GetSeverity(), esError);
    EXPECT_EQ(record->GetMessage(), "TCP/IP read timeout: Timout = 0.1S");
    EXPECT_EQ(Ask("ECHO")->GetHeader(), "ECHO");
    EXPECT_EQ(hlvWire::ReadTimeoutMs, 3600000);
}

TEST_F(WireProtocol, SharedMemoryNegotiation)
{
    Start();
    Greet();
    Login();
    auto offer = [&](const char* command, const std::string& mapping, std::int32_t size, const std::string& key) {
        auto request = CotcIFF::CreateInstance(command);
        request->SetNextLPString(mapping);
        request->SetNextLong(size);
        request->SetNextLPString(key);
        return Record(Ask(request.get()));
    };
    auto text = CotcIFF::CreateInstance("TEXT");
    text->SetNextString("secret");
    const std::string keyMapping = UniqueName("key");
    Rtl::Intf<ItcSharedMemory> keyRegion;
    ASSERT_EQ(pirnUtil::ShmSendIFF(keyMapping, text.get(), keyRegion)->GetSeverity(), esSuccess);

    auto wrong = offer("PX1+", keyMapping, keyRegion->GetSize(), "other");
    EXPECT_EQ(wrong->GetIdentifier(), "NOSHMCOMM");
    EXPECT_EQ(wrong->GetMessage(), "no shared memory communication: A valid IFF chunk was transferred via shared "
                                   "memory, but it contained the wrong key value.");

    auto missing = offer("PX1+", UniqueName("missing"), 14, "secret");
    EXPECT_EQ(missing->GetMessage(), "no shared memory communication: Could not access shared memory");
    EXPECT_EQ(missing->GetID().rfind("ERROR: problem attaching to shared memory: ", 0), 0u) << missing->GetID();

    auto data = CotcIFF::CreateInstance("DATA");
    data->SetNextString("secret");
    const std::string dataMapping = UniqueName("data");
    Rtl::Intf<ItcSharedMemory> dataRegion;
    ASSERT_EQ(pirnUtil::ShmSendIFF(dataMapping, data.get(), dataRegion)->GetSeverity(), esSuccess);
    auto notText = offer("PXY+", dataMapping, dataRegion->GetSize(), "secret");
    EXPECT_EQ(notText->GetMessage(),
              "no shared memory communication: Encountered \"DATA\" header when \"TEXT\" was expected.");

    // The destructive read marked the key mapping: write it afresh.
    keyRegion = nullptr;
    ASSERT_EQ(pirnUtil::ShmSendIFF(keyMapping, text.get(), keyRegion)->GetSeverity(), esSuccess);
    auto ok = offer("PX1+", keyMapping, keyRegion->GetSize(), "secret");
    EXPECT_EQ(ok->GetIdentifier(), "OK");
    EXPECT_EQ(ok->GetMessage(), "success: Shared memory transfers initialized.");
    EXPECT_EQ(Record(Ask("PXY-"))->GetMessage(), "success: Shared memory transfers disabled.");
}

TEST_F(WireProtocol, LargeRepliesGoThroughSharedMemory)
{
    Start();
    Greet();
    Login();
    auto negotiate = [&](const char* command) {
        auto text = CotcIFF::CreateInstance("TEXT");
        text->SetNextString("k");
        const std::string name = UniqueName("nego");
        Rtl::Intf<ItcSharedMemory> region;
        ASSERT_EQ(pirnUtil::ShmSendIFF(name, text.get(), region)->GetSeverity(), esSuccess);
        auto request = CotcIFF::CreateInstance(command);
        request->SetNextLPString(name);
        request->SetNextLong(region->GetSize());
        request->SetNextLPString("k");
        EXPECT_EQ(Record(Ask(request.get()))->GetIdentifier(), "OK");
    };
    // Before negotiation everything goes on the socket.
    EXPECT_EQ(Ask(Big(40000).get())->GetHeader(), "DATA");

    negotiate("PX1+");
    // 8 + 32758 bytes: at the limit, on the socket.
    auto small = Ask(Big(32758).get());
    EXPECT_EQ(small->GetHeader(), "DATA");
    EXPECT_EQ(small->GetChunkSize(), 32766);
    for (const char* form : {"wrapped", "destructive"}) {
        auto notice = Ask(Big(32760).get());
        ASSERT_EQ(notice->GetHeader(), "PXYM") << form;
        const std::string name = notice->GetNextLPString();
        const std::int32_t size = notice->GetNextLong();
        EXPECT_EQ(name.substr(0, 32), SessionA);
        EXPECT_EQ(name.size(), 64u);
        Rtl::Intf<ItcIFF> reply;
        auto read = pirnUtil::ShmReadIFF(name, static_cast<std::uint32_t>(size), reply);
        EXPECT_EQ(read->GetSeverity(), esSuccess) << read->GetMessage();
        EXPECT_EQ(reply->GetHeader(), "DATA");
        EXPECT_EQ(reply->GetChunkSize(), 32768);
        if (std::string(form) == "wrapped") {
            EXPECT_EQ(size, 32768 + 12 + 12 + 12);
            negotiate("PXY+");
        } else {
            EXPECT_EQ(size, 32768);
        }
    }

    // A request through a mapping.
    auto echo = CotcIFF::CreateInstance("ECHO");
    echo->SetNextLong(99);
    const std::string requestName = UniqueName("request");
    Rtl::Intf<ItcSharedMemory> requestRegion;
    ASSERT_EQ(pirnUtil::ShmSendIFF(requestName, pirnUtil::ShmWrapIFF(echo.get()).get(), requestRegion)->GetSeverity(),
              esSuccess);
    auto pxym = CotcIFF::CreateInstance("PXYM");
    pxym->SetNextLPString(requestName);
    pxym->SetNextLong(requestRegion->GetSize());
    auto reply = Ask(pxym.get());
    ASSERT_EQ(reply->GetHeader(), "ECHO");
    EXPECT_EQ(reply->GetNextLong(), 99);
    const auto* marker = static_cast<const std::uint8_t*>(requestRegion->GetData()) + 20;
    EXPECT_EQ(marker[3], 1);

    // A mapping that is gone: the reader's record is the reply.
    auto gone = CotcIFF::CreateInstance("PXYM");
    gone->SetNextLPString(UniqueName("gone"));
    gone->SetNextLong(100);
    EXPECT_EQ(Record(Ask(gone.get()))->GetIdentifier(), "SHMATTACH");

    Ask("PXY-");
    EXPECT_EQ(Ask(Big(40000).get())->GetHeader(), "DATA");
}

TEST_F(WireProtocol, ExpiredHeartbeatStopsTheConnection)
{
    Start();
    Greet();
    Login();
    auto* heartbeat = Rtl::New<TglosSessionHeartbeat>();
    Rtl::Intf<IglosSessionHeartbeat> hold(static_cast<IglosSessionHeartbeat*>(heartbeat));
    WithConnection([&](ThlvWireConnection& connection) { heartbeat->StartWithTimeout(&connection, 0); });
    EXPECT_TRUE(heartbeat->ExpireIfDue(heartbeat->GetLastPing() + 1));
    EXPECT_TRUE(ServerClosed());
    TearDown();
    Client = -1;
    EXPECT_EQ(Sink.EndedSessions(), std::vector<std::string>{SessionA});
}

TEST(WireHandleQueue, MappingsAreFreedOnceTakenOrOld)
{
    auto make = [](ItcIFF* chunk) {
        static int n = 0;
        Rtl::Intf<ItcSharedMemory> region;
        EXPECT_EQ(pirnUtil::ShmSendIFF("sub6_queue_" + std::to_string(::getpid()) + "_" + std::to_string(n++), chunk,
                                       region)
                      ->GetSeverity(),
                  esSuccess);
        return region;
    };
    auto text = CotcIFF::CreateInstance("TEXT");
    text->SetNextString("payload");
    auto wrapped = make(pirnUtil::ShmWrapIFF(text.get()).get());
    auto plain = make(text.get());
    ThlvShmHandleQueue queue;
    queue.Add(wrapped);
    queue.Add(plain);
    queue.Sweep();
    EXPECT_EQ(queue.Count(), 2u);

    // The plain one is taken first, but the oldest blocks the walk.
    Rtl::Intf<ItcIFF> chunk;
    ASSERT_EQ(pirnUtil::ShmReadIFF(plain->GetName(), static_cast<std::uint32_t>(plain->GetSize()), chunk)->GetSeverity(),
              esSuccess);
    queue.Sweep();
    EXPECT_EQ(queue.Count(), 2u);
    ASSERT_EQ(
        pirnUtil::ShmReadIFF(wrapped->GetName(), static_cast<std::uint32_t>(wrapped->GetSize()), chunk)->GetSeverity(),
        esSuccess);
    queue.Sweep();
    EXPECT_EQ(queue.Count(), 0u);

    // Untaken mappings go after a minute.
    queue.Add(make(text.get()));
    queue.Sweep(std::chrono::steady_clock::now() + std::chrono::seconds(59));
    EXPECT_EQ(queue.Count(), 1u);
    queue.Sweep(std::chrono::steady_clock::now() + std::chrono::seconds(61));
    EXPECT_EQ(queue.Count(), 0u);
}
