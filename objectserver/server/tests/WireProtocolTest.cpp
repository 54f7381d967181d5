// The connection thread over real loopback sockets: greeting and protocol choice, the chunk loop with its
// read time-outs and fatal errors, the send paths (socket, shared memory), the command-line loop, and the
// queue of shared-memory regions handed out. The commands are answered by a small processor of the test's own.

#include "foundation/util/errors/tcLog.h"
#include "objectserver/server/hlvConnectionThread.h"
#include "objectserver/testsupport/CapturedLog.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

// Builds a status record and turns it into the chunk form in which a command's reply is sent.
Rtl::Intf<ItcIFF> Status(TerrHalvern code, const std::string& text = "", const std::string& id = "")
{
    return CohaldError::CreateInstance(code, text, id)->GetFormat()->AsIFF();
}

// The processors' part, as far as the connection needs one.
class TTestProcessor : public Rtl::TInterfacedObject, public IcpiInterchangeFileFormat, public IcpiCommandLineInterface {
    TN_CLASS(TTestProcessor, Rtl::TInterfacedObject, IcpiInterchangeFileFormat, IcpiCommandLineInterface)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The chunk header selects the behaviour. Most branches set reply and leave the sending to the
    // connection; BOOM leaves by an exception, and LATE sends by itself and leaves reply unset.
    // Runs on the server thread.
    void ProcessCommand(IhlvConnectionThread& thread, ItcIFF* request, Rtl::Intf<ItcIFF>& reply) override
    {
        const std::string name = request->GetHeader();
        // Puts the position back to the start so that the branches read the request's data from
        // its first byte.
        request->Rewind();
        if (name == "ECHO") {
            reply = request->Clone();
        } else if (name == "BIG ") {
            // A reply of the asked number of data bytes.
            reply = CotcIFF::CreateInstance("DATA");
            // The request carries the number of data bytes as a long; the reply's chunk is 8 bytes
            // larger because of its header.
            reply->SetNextString(std::string(static_cast<std::size_t>(request->GetNextLong()), 'x'));
        } else if (name == "BOOM") {
            throw Rtl::Exception("boom");
        } else if (name == "SHM0" || name == "SHM1" || name == "SHM2") {
            // The last character is the mode: "SHM2" gives '2' - '0' = 2.
            thread.SetSharedMemoryStatus(static_cast<hlvWire::TshmStatus>(name[3] - '0'));
            reply = Status(S_HALD_Success);
        } else if (name == "STAT") {
            reply = CotcIFF::CreateInstance("TEXT");
            reply->SetNextString(thread.Status());
        } else if (name == "LO  ") {
            // The reply is prepared before the stop is asked for; the connection still sends it
            // and closes afterwards.
            reply = Status(I_HALD_CommandLogout, "", thread.HandleText());
            thread.Stop();
        } else if (name == "LATE") {
            // Waits until the client has gone, then answers at length.
            {
                std::unique_lock lock(LateLock);
                // The condition is tested before waiting, so a release that came earlier is not
                // missed. The five seconds keep the server thread from hanging if nobody releases
                // it.
                LateWake.wait_for(lock, std::chrono::seconds(5), [this] { return ClientGone; });
            }
            auto big = CotcIFF::CreateInstance("DATA");
            big->SetNextString(std::string(1 << 20, 'y'));
            // Up to 20 sends of 1 MiB each go to a client that has closed its socket, so that
            // writes fail while there is still data to send. The mode test keeps the loop to
            // socket transfers.
            for (int i = 0; i < 20 && thread.GetSharedMemoryStatus() == hlvWire::shmDisabled; ++i)
                thread.SendIFF(big.get());
            // Set after the last send, which shows that the failed writes came back to the
            // processor instead of ending the process.
            LateSent = true;
        } else {
            reply = Status(E_CPI_BadCommand, name);
        }
    }
    // The command-line counterpart of the method above. It answers with an error record instead of
    // a chunk, and the connection turns that into a line of text.
    void ProcessCommand(IhlvConnectionThread& thread, const std::string& line, Rtl::Intf<ItcError>& record) override
    {
        if (line == "ping") {
            record = CohaldError::CreateInstance(S_HALD_Success, "pong");
        } else if (line == "ask") {
            // Prompt writes its text and reads the answer on the same connection in the middle of
            // the command, so the client's next line is not taken as a command.
            record = CohaldError::CreateInstance(S_HALD_Success, "name=" + thread.Prompt("name? "));
        } else if (line == "body") {
            record = CohaldError::CreateInstance(S_HALD_Success, "body=" + thread.ReadUntil('.'));
        } else if (line == "tagged") {
            record = CohaldError::CreateInstance(S_HALD_Success, "tagged", "x-1");
        } else if (line == "boom") {
            throw Rtl::Exception("boom");
        } else {
            record = CohaldError::CreateInstance(E_CPI_BadCommand, line);
        }
    }
    // The flag is set under the lock that the waiting branch holds while testing it, and the
    // waiter is woken afterwards. Calling it when nobody waits does no harm, which is why TearDown
    // can call it after each test.
    void ReleaseLate()
    {
        {
            std::lock_guard lock(LateLock);
            ClientGone = true;
        }
        LateWake.notify_all();
    }

    std::mutex LateLock;
    std::condition_variable LateWake;
    // Guarded by LateLock: the test thread sets it and the server thread reads it.
    bool ClientGone = false;
    std::atomic<bool> LateSent{false};
};

// One listener on 127.0.0.1 with a port the kernel chose; one server connection per test.
class WireProtocol : public ::testing::Test {
protected:
    // FHold is built from FProcessorObject, so the order in which the two members are declared
    // matters. FHold keeps the processor alive for the whole test.
    WireProtocol() : FProcessorObject(Rtl::New<TTestProcessor>()), FHold(static_cast<IcpiInterchangeFileFormat*>(FProcessorObject)) {}

    // Both protocols are served by the same processor object. Tests change single settings in the
    // result before passing it to Start.
    std::shared_ptr<ThlvConnectionOptions> Options()
    {
        auto options = std::make_shared<ThlvConnectionOptions>();
        options->ChunkProcessor = FHold;
        options->CommandLineProcessor = Rtl::Intf<IcpiCommandLineInterface>(FProcessorObject);
        return options;
    }

    // Opens the listener, starts a server thread for one connection and connects the client to it.
    // The greeting is left unread. A test may start more than one connection in turn, provided
    // that Finish comes in between.
    void Start(std::shared_ptr<ThlvConnectionOptions> options = nullptr)
    {
        if (!options)
            options = Options();
        Finished = false;
        // The previous connection object is dropped here and not in Finish, so a test can still
        // inspect it after it has ended.
        FConnection.reset();
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(FListener, 0);
        // The zeroed address leaves the port at 0, which lets the kernel choose a free one.
        // getsockname then writes the chosen port into the same structure, and the client connects
        // with it.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(FListener, 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        FServer = std::thread([this, options] {
            pollfd fd{FListener, POLLIN, 0};
            // A bounded wait, so the join in Finish returns even if the client failed to connect.
            if (::poll(&fd, 1, 5000) <= 0)
                return;
            int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                return;
            ThlvConnectionThread* connection;
            {
                // The lock covers only the creation. Run is called outside it, because
                // WithConnection and Finish need the same lock while the connection is running.
                std::lock_guard lock(FConnectionLock);
                // The second argument is the handle that shows up as "0000002A" in the log and the
                // records.
                FConnection = std::make_unique<ThlvConnectionThread>(socket, 0x2A, options);
                connection = FConnection.get();
            }
            connection->Run();
            // Run has returned, so the connection has ended; tests poll this flag before they look
            // at the ended connection.
            Finished = true;
        });
        Client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(Client, 0);
        // Reads on the client give up after five seconds, which turns a missing answer into a
        // failed check instead of a hang.
        timeval timeout{5, 0};
        ::setsockopt(Client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ASSERT_EQ(::connect(Client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    // Ends the connection from both sides and waits for the server thread. It may be called twice,
    // as happens when a test calls it before TearDown: closed sockets are marked -1 and the thread
    // is joined only if joinable.
    void Finish()
    {
        if (Client >= 0)
            ::close(Client);
        Client = -1;
        {
            std::lock_guard lock(FConnectionLock);
            if (FConnection)
                FConnection->Terminate();
        }
        if (FServer.joinable())
            FServer.join();
        if (FListener >= 0)
            ::close(FListener);
        FListener = -1;
    }
    void TearDown() override
    {
        // A processor still waiting in LATE has to be released first, or the join would last until
        // its wait ran out.
        Processor().ReleaseLate();
        Finish();
    }

    // Exactly N bytes, or fewer when the server closes first.
    std::string Receive(std::size_t n)
    {
        std::string bytes;
        while (bytes.size() < n) {
            char buffer[4096];
            ssize_t got = ::recv(Client, buffer, std::min(n - bytes.size(), sizeof buffer), 0);
            // Covers an orderly close, an error and the receive time-out alike, so a short result
            // does not say which of them happened.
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
            // Reading byte by byte takes nothing beyond the line end. The text that follows, often
            // a prompt without a line end, stays for the next read.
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
        // Only an orderly close returns 0. Unread data makes this false, so a test must first read
        // what the server sent.
        return ::recv(Client, &c, 1, 0) == 0;
    }
    // An assertion in a helper ends the helper only; the test goes on and fails at its next read.
    void Send(const std::string& bytes) { ASSERT_TRUE(hlvWire::WriteAll(Client, bytes.data(), bytes.size())); }
    void SendChunk(ItcIFF* chunk) { Send(pirnUtil::ChunkBytes(chunk)); }
    Rtl::Intf<ItcIFF> ReadChunk()
    {
        Rtl::Intf<ItcIFF> chunk;
        auto status = pirnUtil::TCPIPReadIFF(Client, chunk, 5000);
        EXPECT_EQ(status->GetSeverity(), esSuccess) << status->GetMessage();
        return chunk;
    }
    // Sends one request and reads one reply. It relies on there being no other chunk on its way
    // from the server.
    Rtl::Intf<ItcIFF> Ask(ItcIFF* request)
    {
        SendChunk(request);
        return ReadChunk();
    }
    Rtl::Intf<ItcIFF> Ask(const char* header) { return Ask(CotcIFF::CreateInstance(header).get()); }
    // Checks that the chunk is an error record and decodes it. Success answers come in this form
    // too, so tests also use it to confirm a mode change.
    static Rtl::Intf<ItcError> Record(const Rtl::Intf<ItcIFF>& chunk)
    {
        EXPECT_EQ(chunk->GetHeader(), "EMSG");
        return CotcError::CreateFromIFF(chunk.get());
    }
    // Reads the greeting up to the confirmation. The question has no line end, so exactly its 16
    // characters are read; afterwards the next byte belongs to the chosen protocol.
    void Greet(const std::string& protocol = "iff")
    {
        EXPECT_EQ(ReceiveLine(), "halvern=5.3.11\r\n");
        EXPECT_EQ(ReceiveLine(), "iff\r\n");
        EXPECT_EQ(Receive(16), "Enter protocol: ");
        Send(protocol + "\n");
        EXPECT_EQ(ReceiveLine(), "OK\r\n");
    }
    static Rtl::Intf<ItcIFF> Big(std::int32_t dataBytes)
    {
        auto request = CotcIFF::CreateInstance("BIG ");
        request->SetNextLong(dataBytes);
        return request;
    }
    std::string Communication()
    {
        auto reply = Ask("STAT");
        EXPECT_EQ(reply->GetHeader(), "TEXT");
        return reply->GetNextUPString();
    }

    // Runs Action with the server's connection once it exists.
    template <class F>
    void WithConnection(F action)
    {
        // The connection is created on the server thread, so it may not exist yet. Up to 500 tries
        // 2 ms apart give it about a second. The action runs on the test thread and under the
        // lock, so it must not call Finish or WithConnection.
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
    TTestProcessor& Processor() { return *FProcessorObject; }

    // The client's socket, or -1 when there is none. A test that closes it by itself must set it
    // to -1, or Finish would close that number again.
    int Client = -1;
    std::atomic<bool> Finished{false};

private:
    // Declared before FHold because the constructor initialises them in this order.
    TTestProcessor* FProcessorObject;
    Rtl::Intf<IcpiInterchangeFileFormat> FHold;
    int FListener = -1;
    std::thread FServer;
    std::mutex FConnectionLock;
    std::unique_ptr<ThlvConnectionThread> FConnection;
};

std::string UniqueName(const char* tag)
{
    // The process ID separates test processes running at the same time, and the counter separates
    // names within one process.
    static std::atomic<int> counter{0};
    return std::string("sub6_wire_") + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

const std::string EmptyQueue =
    "<SharedMemoryHandleQueue><count>0</count><TotalMemory>0</TotalMemory></SharedMemoryHandleQueue>";

} // namespace

TEST_F(WireProtocol, GreetingProtocolChoiceAndConnectionState)
{
    // The capture starts before the connection so that its first record is included.
    ServerTest::TCapturedLog log;
    Start();
    Greet();
    auto echo = CotcIFF::CreateInstance("ECHO");
    echo->SetNextLong(7);
    auto reply = Ask(echo.get());
    ASSERT_EQ(reply->GetHeader(), "ECHO");
    EXPECT_EQ(reply->GetNextLong(), 7);
    WithConnection([](ThlvConnectionThread& connection) {
        EXPECT_EQ(connection.ProtocolState(), psChunks);
        // The key is 32 upper-case hexadecimal digits, the length of a GUID written without
        // separators.
        EXPECT_EQ(connection.ConnectionKey().size(), 32u);
        EXPECT_EQ(connection.ConnectionKey().find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(connection.HandleText(), "0000002A");
        EXPECT_EQ(connection.PeerAddress(), "127.0.0.1");
        EXPECT_FALSE(connection.GetSession());
        EXPECT_FALSE(connection.IsSharedMemoryEnabled());
    });
    // Joining the server thread first makes sure that the record about the lost connection is
    // already in the log.
    Finish();
    const std::string text = log.Text();
    EXPECT_NE(text.find("OQTS-HALD-I-CONNRECEIVED, client connection received; ID=\"0000002A\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("PROTOCHANGED, daemon TCP/IP protocol changed: New protocol is iff; ID=\"0000002A\""),
              std::string::npos);
    EXPECT_NE(text.find("CMDRECEIVED, command received: ECHO; ID=\"0000002A\""), std::string::npos);
    EXPECT_NE(text.find("CONNLOST, client connection lost: OnDisconnectHandler; ID=\"0000002A\""), std::string::npos);
}

TEST_F(WireProtocol, WrongProtocolAnswersAreRefused)
{
    // Protocol names are case-sensitive, and "cl" is refused because the default options do not
    // allow it. The blanks and the carriage return sent around the answer are missing from the
    // refusal, so it is trimmed before the comparison.
    for (const char* answer : {"IFF", "cl"}) {
        Start();
        EXPECT_EQ(ReceiveLine(), "halvern=5.3.11\r\n");
        EXPECT_EQ(ReceiveLine(), "iff\r\n");
        EXPECT_EQ(Receive(16), "Enter protocol: ");
        Send(std::string("  ") + answer + "\r\n");
        EXPECT_EQ(ReceiveLine(),
                  std::string("OQTS-HALD-E-BADPROTOREQ, unknown protocol requested: ") + answer + "; ID=\"0000002A\"\r\n");
        EXPECT_TRUE(ServerClosed());
        Finish();
    }
}

TEST_F(WireProtocol, RefusedWhileNotAcceptingConnections)
{
    auto options = Options();
    std::atomic<bool> accepting{true};
    options->AcceptsConnections = [&] { return accepting.load(); };
    Start(options);
    EXPECT_EQ(ReceiveLine(), "halvern=5.3.11\r\n");
    EXPECT_EQ(ReceiveLine(), "iff\r\n");
    EXPECT_EQ(Receive(16), "Enter protocol: ");
    // The flag is asked only once the answer has been read.
    accepting = false;
    Send("iff\n");
    EXPECT_EQ(ReceiveLine(),
              "OQTS-HALD-E-CONNPROHIBITED, no new connections are allowed; please try again later.\r\n");
    EXPECT_TRUE(ServerClosed());
}

TEST_F(WireProtocol, ErrorsOfSingleRequestsKeepTheConnection)
{
    Start();
    Greet();
    auto bad = Record(Ask("ABCD"));
    EXPECT_EQ(bad->GetIdentifier(), "BADCOMMAND");
    EXPECT_EQ(bad->GetMessage(), "bad command: ABCD");
    // An exception that escapes the processor is answered; the connection stays.
    auto boom = Record(Ask("BOOM"));
    EXPECT_EQ(boom->GetFacility(), "HALD");
    EXPECT_EQ(boom->GetIdentifier(), "UNKEXCEPTION");
    EXPECT_EQ(boom->GetSeverity(), esError);
    EXPECT_EQ(boom->GetMessage(), "unexpected exception: boom");
    // The processor still works after the exception, and the replies are still in step with the
    // requests.
    EXPECT_EQ(Ask("ECHO")->GetHeader(), "ECHO");
}

TEST_F(WireProtocol, StopEndsTheConnectionAfterTheReply)
{
    Start();
    Greet();
    auto record = Record(Ask("LO  "));
    EXPECT_EQ(record->GetIdentifier(), "LOGOUT");
    EXPECT_EQ(record->GetID(), "0000002A");
    EXPECT_TRUE(ServerClosed());
}

TEST_F(WireProtocol, FatalReadErrorClosesAfterTheDelay)
{
    constexpr int DelayMs = 150;
    auto options = Options();
    options->DisconnectDelayMs = DelayMs;
    Start(options);
    Greet();
    // The length field reads 0x20000001, or 536,870,913, one byte above the 512 MiB limit, so the
    // header alone is refused without any data. The explicit length of 8 is needed because the
    // literal contains zero bytes.
    Send(std::string("DATA\x20\x00\x00\x01", 8));
    auto record = Record(ReadChunk());
    const auto received = std::chrono::steady_clock::now();
    EXPECT_EQ(record->GetFacility(), "PIRN");
    EXPECT_EQ(record->GetIdentifier(), "BADIFFHEADER");
    EXPECT_EQ(record->GetSeverity(), esFatal);
    EXPECT_EQ(record->GetMessage().rfind("malformed or unexpected IFF header: unreasonable chunk size (", 0), 0u);
    WithConnection([](ThlvConnectionThread& connection) { EXPECT_TRUE(connection.DisconnectPending()); });
    EXPECT_TRUE(ServerClosed());
    // The close waits for the delay (which starts before the record reaches the client).
    EXPECT_GE(std::chrono::steady_clock::now() - received, std::chrono::milliseconds(DelayMs / 2));
    // The default that applies when a test does not shorten the delay.
    EXPECT_EQ(hlvWire::DisconnectDelayMs, 2500);
}

TEST_F(WireProtocol, TerminateCutsTheDisconnectWaitShort)
{
    Start();
    Greet();
    Send(std::string("DATA\x20\x00\x00\x01", 8));
    EXPECT_EQ(Record(ReadChunk())->GetIdentifier(), "BADIFFHEADER");
    // The default 2,500 ms wait has begun; Terminate ends it.
    WithConnection([](ThlvConnectionThread& connection) { connection.Terminate(); });
    EXPECT_TRUE(ServerClosed());
    // The client can see the socket close shortly before Run has returned, so the flag is polled
    // for up to about a second.
    for (int i = 0; i < 1000 && !Finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(Finished);
}

TEST_F(WireProtocol, TruncatedChunkEndsTheConnection)
{
    auto options = Options();
    options->DisconnectDelayMs = 20;
    Start(options);
    Greet();
    // The header announces 16 data bytes but three follow: 4 + 4 + 3 = 11 bytes are sent. The
    // literal is split so that "abc" is not read as part of the hexadecimal escape.
    Send(std::string("ECHO\x00\x00\x00\x10" "abc", 11));
    ::shutdown(Client, SHUT_WR);
    // Only the client's sending side was shut down, so the server sees the end of the data while
    // its record can still be received.
    auto record = Record(ReadChunk());
    EXPECT_EQ(record->GetIdentifier(), "CONNECTIONLIST");
    EXPECT_TRUE(ServerClosed());
}

TEST_F(WireProtocol, IdleConnectionGetsATimeOutAndStays)
{
    auto options = Options();
    // 100 ms appears in the message as 0.1 seconds. The severity is esError and not esFatal, and
    // the connection goes on to answer the next request.
    options->ReadTimeoutMs = 100;
    Start(options);
    Greet();
    auto record = Record(ReadChunk());
    EXPECT_EQ(record->GetIdentifier(), "TCPIPREADTIMEOUT");
    EXPECT_EQ(record->GetSeverity(), esError);
    EXPECT_EQ(record->GetMessage(), "TCP/IP read timeout: Timout = 0.1S");
    EXPECT_EQ(Ask("ECHO")->GetHeader(), "ECHO");
    EXPECT_EQ(hlvWire::ReadTimeoutMs, 3600000);
}

TEST_F(WireProtocol, StatusShowsProtocolAndSharedMemory)
{
    Start();
    Greet();
    EXPECT_EQ(Communication(), "<Communication><Protocol>IFF</Protocol><SharedMemoryTransfers><Enabled>false</Enabled>"
                               "<ClientServerCommunicationType>disabled</ClientServerCommunicationType>" +
                                   EmptyQueue + "</SharedMemoryTransfers></Communication>");
    // The mode names shown in the status; the queue stays empty because these replies are small
    // enough for the socket.
    struct TCase {
        const char* Command;
        const char* Type;
    } cases[] = {{"SHM1", "destructive"}, {"SHM2", "FORM PXYX"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Record(Ask(c.Command))->GetIdentifier(), "OK");
        EXPECT_EQ(Communication(), std::string("<Communication><Protocol>IFF</Protocol><SharedMemoryTransfers>"
                                               "<Enabled>true</Enabled><ClientServerCommunicationType>") +
                                       c.Type + "</ClientServerCommunicationType>" + EmptyQueue +
                                       "</SharedMemoryTransfers></Communication>");
    }
}

TEST_F(WireProtocol, LargeRepliesGoThroughSharedMemory)
{
    Start();
    Greet();
    // Before negotiation everything goes on the socket.
    EXPECT_EQ(Ask(Big(40000).get())->GetHeader(), "DATA");

    // Switches to the wrapped form. Record also takes the answer off the socket, so the next reply
    // read belongs to the next request.
    Record(Ask("SHM2"));
    // 8 + 32758 bytes: at the limit, on the socket.
    auto small = Ask(Big(32758).get());
    EXPECT_EQ(small->GetHeader(), "DATA");
    // The chunk size includes the 8-byte header, so 32758 data bytes count as 32766.
    EXPECT_EQ(small->GetChunkSize(), 32766);
    std::vector<std::string> names;
    for (const char* form : {"wrapped", "destructive"}) {
        // 8 + 32760 = 32768 bytes exceed the limit, so the client gets a small notice with the
        // region's name and size instead of the data.
        auto notice = Ask(Big(32760).get());
        ASSERT_EQ(notice->GetHeader(), "PXYM") << form;
        const std::string name = notice->GetNextLPString();
        const std::int32_t size = notice->GetNextLong();
        // Without a session the name is the GUID alone.
        EXPECT_EQ(name.size(), 32u);
        names.push_back(name);
        Rtl::Intf<ItcIFF> reply;
        // The same read call handles both forms and returns the same chunk.
        auto read = pirnUtil::ShmReadIFF(name, static_cast<std::uint32_t>(size), reply);
        EXPECT_EQ(read->GetSeverity(), esSuccess) << read->GetMessage();
        EXPECT_EQ(reply->GetHeader(), "DATA");
        EXPECT_EQ(reply->GetChunkSize(), 32768);
        if (std::string(form) == "wrapped") {
            // The wrapped form adds three parts of 12 bytes to the chunk, which makes 32804; the
            // destructive form stores the chunk alone.
            EXPECT_EQ(size, 32768 + 12 + 12 + 12);
            // Changes the mode for the second pass of the loop, after the first region has been
            // read.
            Record(Ask("SHM1"));
        } else {
            EXPECT_EQ(size, 32768);
        }
    }
    EXPECT_NE(names[0], names[1]);
    // Both regions were read: the purge after the next reply freed them.
    EXPECT_EQ(Ask("ECHO")->GetHeader(), "ECHO");
    const std::string status = Communication();
    EXPECT_NE(status.find(EmptyQueue), std::string::npos) << status;

    // A region the client does not read stays queued.
    EXPECT_EQ(Ask(Big(40000).get())->GetHeader(), "PXYM");
    const std::string held = Communication();
    // The destructive form is still on, so the region is 40000 data bytes plus the 8-byte header.
    EXPECT_NE(held.find("<count>1</count><TotalMemory>40008</TotalMemory>"), std::string::npos) << held;

    // Mode 0 sends replies of this size through the socket again.
    Record(Ask("SHM0"));
    EXPECT_EQ(Ask(Big(40000).get())->GetHeader(), "DATA");
}

TEST_F(WireProtocol, ExpiredHeartbeatTerminatesTheConnection)
{
    Start();
    Greet();
    auto* heartbeat = Rtl::New<TglosSessionHeartbeat>();
    Rtl::Intf<IglosSessionHeartbeat> hold(static_cast<IglosSessionHeartbeat*>(heartbeat));
    // The connection itself serves as the thread bound to the heartbeat. With a time-out of 0, a
    // tick one millisecond after the last ping is enough, and the test supplies that tick.
    WithConnection([&](ThlvConnectionThread& connection) { heartbeat->StartWithTimeout(&connection, 0); });
    EXPECT_TRUE(heartbeat->ExpireIfDue(heartbeat->GetLastPing() + 1));
    EXPECT_TRUE(ServerClosed());
}

TEST_F(WireProtocol, SendsAfterThePeerWentAreDroppedWithoutSignal)
{
    ServerTest::TCapturedLog log;
    Start();
    Greet();
    // The reply is not awaited: the processor holds the request until the client's socket has been
    // closed, and only then starts to send.
    SendChunk(CotcIFF::CreateInstance("LATE").get());
    ::close(Client);
    Client = -1;
    Processor().ReleaseLate();
    // Writing to the closed peer fails (it would raise SIGPIPE without care); the connection ends.
    for (int i = 0; i < 5000 && !Finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(Finished);
    EXPECT_TRUE(Processor().LateSent);
    // The ended connection object is still there. Both kinds of send return without an exception
    // and leave a record in the log.
    WithConnection([](ThlvConnectionThread& connection) {
        EXPECT_FALSE(connection.IsConnected());
        connection.SendText("late");
        auto chunk = CotcIFF::CreateInstance("ECHO");
        connection.SendIFF(chunk.get());
    });
    const std::string text = log.Text();
    EXPECT_NE(text.find("client connection lost: Attempted to send text after connection lost."), std::string::npos)
        << text;
    EXPECT_NE(text.find("client connection lost: Attempted to send an IFF chunk after connection lost."),
              std::string::npos);
}

TEST_F(WireProtocol, CommandLineProtocol)
{
    auto options = Options();
    // The command line has to be allowed explicitly. The greeting still advertises "iff" alone.
    options->AllowedProtocols = {"iff", "cl"};
    Start(options);
    Greet("cl");
    EXPECT_EQ(Receive(9), "halvern> ");
    Send("  ping \r\n");
    // The blanks around "ping" are trimmed, and the processor's record is shown by its severity
    // and message, without its code.
    EXPECT_EQ(ReceiveLine(), "SUCCESS: success: pong\r\n");
    EXPECT_EQ(Receive(9), "halvern> ");
    Send("ask\n");
    EXPECT_EQ(Receive(6), "name? ");
    // The blanks around the answer to a prompt are trimmed, unlike the text read by ReadUntil
    // below.
    Send(" Ada \n");
    EXPECT_EQ(ReceiveLine(), "SUCCESS: success: name=Ada\r\n");
    EXPECT_EQ(Receive(9), "halvern> ");
    // The full stop ends the text without a line end after it and is not part of the result. The
    // line break inside the text makes the reply arrive as two lines.
    Send("body\n two\nlines .");
    // The text up to the terminator, line ends and blanks kept.
    EXPECT_EQ(ReceiveLine(), "SUCCESS: success: body= two\n");
    EXPECT_EQ(ReceiveLine(), "lines \r\n");
    EXPECT_EQ(Receive(9), "halvern> ");
    // A record with an ID shows it after the message.
    Send("tagged\n");
    EXPECT_EQ(ReceiveLine(), "SUCCESS: success: tagged; ID=\"x-1\"\r\n");
    EXPECT_EQ(Receive(9), "halvern> ");
    Send("boom\n");
    // An exception that escapes the processor is shown with its full code, while an error the
    // processor returns, as for "what" below, has the short form.
    EXPECT_EQ(ReceiveLine(), "OQTS-HALD-E-UNKEXCEPTION, unexpected exception: boom\r\n");
    EXPECT_EQ(Receive(9), "halvern> ");
    Send("what\n");
    EXPECT_EQ(ReceiveLine(), "ERROR: bad command: what\r\n");
    WithConnection([](ThlvConnectionThread& connection) {
        EXPECT_EQ(connection.ProtocolState(), psCommandLine);
        EXPECT_NE(connection.Status().find("<Protocol>command line</Protocol>"), std::string::npos);
    });
}

TEST_F(WireProtocol, OverlongCommandLineInputEndsTheConnection)
{
    // Cut short, the rest of an over-long line or text would have been run as a command of its own.
    struct Case {
        const char* Why;
        std::string Input;
    };
    // The first input is one character over the longest line. In the second, eight characters fill
    // the text limit set below and "ping" goes beyond it before a full stop has come.
    const Case cases[] = {
        {"line", std::string(hlvWire::MaxLineLength + 1, 'x') + "ping\n"},
        {"text", "body\n01234567ping\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        auto options = Options();
        options->AllowedProtocols = {"iff", "cl"};
        options->MaxTextLength = 8;
        Start(options);
        Greet("cl");
        EXPECT_EQ(Receive(9), "halvern> ");
        Send(c.Input);
        std::string rest;
        // Collects whatever the server sends until it closes. A "pong" among it would mean that
        // the tail of the input had been run as a command.
        for (std::string line = ReceiveLine(); line != "<closed>"; line = ReceiveLine())
            rest += line;
        EXPECT_EQ(rest.find("pong"), std::string::npos) << rest;
        Finish();
    }
    // A line of the longest length is still a line.
    auto options = Options();
    options->AllowedProtocols = {"iff", "cl"};
    Start(options);
    Greet("cl");
    EXPECT_EQ(Receive(9), "halvern> ");
    // The blanks and the four letters of "ping" make up exactly the longest length, so the line
    // end is not counted. The blanks are trimmed after the length check.
    Send(std::string(hlvWire::MaxLineLength - 4, ' ') + "ping\n");
    EXPECT_EQ(ReceiveLine(), "SUCCESS: success: pong\r\n");
}

// ---- Handle queue

namespace {
// Writes the chunk to a new region under a name of its own. The returned reference lets the test
// read the region and ask for its name and size later.
Rtl::Intf<ItcSharedMemory> Region(ItcIFF* chunk)
{
    Rtl::Intf<ItcSharedMemory> region;
    EXPECT_EQ(pirnUtil::ShmSendIFF(UniqueName("queue"), chunk, region)->GetSeverity(), esSuccess);
    return region;
}

// Reads the region as a client would. The reading also marks the region as done, which is what
// lets the queue free it.
bool Read(ItcSharedMemory* region)
{
    Rtl::Intf<ItcIFF> chunk;
    return pirnUtil::ShmReadIFF(region->GetName(), static_cast<std::uint32_t>(region->GetSize()), chunk)
               ->GetSeverity() == esSuccess;
}

// A clock the tests move by hand. Times are in days, so seconds are divided by 86,400; the start
// is noon on 9 December 2025.
struct TClockFixture {
    Rtl::TDateTime Now = 46000.5;
    void Advance(double seconds) { Now += seconds / 86400.0; }
};
} // namespace

TEST(ConnectionOptions, BoundsBeforeLoginAndTheWaitsAfterIt)
{
    const ThlvConnectionOptions options;
    EXPECT_EQ(options.PreLoginChunkLimit, 16384u);
    EXPECT_EQ(options.LoginTimeoutMs, 30000);
    EXPECT_EQ(options.MaxUnauthenticated, 64u);
    EXPECT_EQ(options.MaxConnections, 1024u);
    // After login: the transport's limit and the one-hour read time-out.
    EXPECT_EQ(pirnUtil::MaxChunkSize, 512u << 20);
    EXPECT_EQ(options.ReadTimeoutMs, 3600000);
}

TEST(HandleQueue, PurgeFreesDoneRegionsFromTheOldestOn)
{
    TClockFixture clock;
    // The queue reads the time through a reference to clock, which is declared first and so
    // outlives it.
    auto* object = Rtl::New<ThaldSharedMemoryQueue>([&] { return clock.Now; });
    Rtl::Intf<IhaldSharedMemoryQueue> queue(static_cast<IhaldSharedMemoryQueue*>(object));
    auto text = CotcIFF::CreateInstance("TEXT");
    text->SetNextString("payload");
    // One region of each form, since the queue must recognise a finished read in both the wrapped
    // and the plain form.
    auto wrapped = Region(pirnUtil::ShmWrapIFF(text.get()).get());
    auto plain = Region(text.get());
    queue->Add(wrapped.get());
    clock.Advance(1);
    queue->Add(plain.get());
    queue->Purge();
    EXPECT_EQ(object->Count(), 2);

    // The newer one is read first, but the older one not yet done holds back the purge.
    ASSERT_TRUE(Read(plain.get()));
    queue->Purge();
    EXPECT_EQ(object->Count(), 2);
    ASSERT_TRUE(Read(wrapped.get()));
    queue->Purge();
    EXPECT_EQ(object->Count(), 0);

    // A region nobody reads goes once more than 60 whole seconds have passed; until then it holds back a newer
    // region that is done.
    auto stale = Region(text.get());
    queue->Add(stale.get());
    clock.Advance(30);
    auto taken = Region(text.get());
    queue->Add(taken.get());
    ASSERT_TRUE(Read(taken.get()));
    // The stale region is now 60.5 seconds old, which counts as 60 whole seconds and is not more
    // than 60. Another 0.6 seconds make 61.1, so it goes, and the region behind it that was
    // already read goes with it.
    clock.Advance(30.5);
    queue->Purge();
    EXPECT_EQ(object->Count(), 2);
    clock.Advance(0.6);
    queue->Purge();
    EXPECT_EQ(object->Count(), 0);
}

TEST(HandleQueue, StatusListsTheRegionsNewestFirst)
{
    TClockFixture clock;
    auto* object = Rtl::New<ThaldSharedMemoryQueue>([&] { return clock.Now; });
    Rtl::Intf<IhaldSharedMemoryQueue> queue(static_cast<IhaldSharedMemoryQueue*>(object));
    EXPECT_EQ(queue->Status(), EmptyQueue);
    auto text = CotcIFF::CreateInstance("TEXT");
    text->SetNextString("a");
    auto first = Region(text.get());
    queue->Add(first.get());
    clock.Advance(2);
    auto second = Region(pirnUtil::ShmWrapIFF(text.get()).get());
    queue->Add(second.get());
    // Builds the expected entry for one region. Both forms report a completed value, and the
    // time-out is shown in seconds.
    auto region = [](ItcSharedMemory* r, const std::string& when) {
        return "<SharedMemoryRegion><CompletedValueExists>true</CompletedValueExists><SharedMemory "
               "allocated=\"true\"><name>" +
               r->GetName() + "</name><size>" + std::to_string(r->GetSize()) +
               "</size></SharedMemory><StaleHandleTimeOut>60</StaleHandleTimeOut><WhenCreated>" + when +
               "</WhenCreated></SharedMemoryRegion>";
    };
    // The second region was added two seconds later, so it comes first with 12:00:02. The total is
    // the sum of the two region sizes, wrapping included.
    EXPECT_EQ(queue->Status(), "<SharedMemoryHandleQueue><count>2</count><TotalMemory>" +
                                   std::to_string(first->GetSize() + second->GetSize()) + "</TotalMemory>" +
                                   region(second.get(), "20251209T120002.000") +
                                   region(first.get(), "20251209T120000.000") + "</SharedMemoryHandleQueue>");
}
