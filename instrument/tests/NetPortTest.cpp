// The TCP port over loopback, with LinePeer at the other end: a refused connection, acknowledged writes and
// framed reads, a peer that resets the connection, and the server mode.

#include "instrument/impAproIOPort.h"
#include "instrument/tests/LinePeerProcess.h"
#include "platform/core/MainLoop.h"
#include "platform/modelport/ComDevice.h"
#include "foundation/testsupport/ErrorNo.h"
#include "platform/testsupport/FreePort.h"
#include "platform/testsupport/Raises.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace NetPortTests {

using namespace DeviceModel;
using LinePeerTesting::TLinePeer;

using TnTest::ErrorNoOf;

using TnTest::FreePort;

Rtl::Intf<IAsyncProWSPort> NewPort(int port) {
    auto ws = Rtl::As<IAsyncProWSPort>(IOPortFactory->CreateIOPort("PT_APRO_WS"));
    ws->SetName("WS");
    ws->SetAddress("127.0.0.1");
    ws->SetPort(std::to_string(port));
    return ws;
}

TEST(NetPort, ARefusedConnectionFailsToOpenWithItsCode) {
    auto port = NewPort(FreePort());
    // On Linux 111 is ECONNREFUSED. The same code has to appear in the message and in
    // GetLastError, and Close is then called on a port that never opened.
    EXPECT_EQ(TnTest::MessageOf<EIOPortUnableToOpen>([&] { port->Open(); }),
              "Unable to open IOPort. \r\nDetails: Unable to open winsock port, error code = 111\r\n");
    EXPECT_FALSE(port->GetIsOpen());
    EXPECT_EQ(port->GetLastError(), 111);
    port->Close();
}

TEST(NetPort, TheConnectLimitHoldsWhenNothingAnswers) {
    // A listener that never accepts, its queue filled: further connection requests get no answer at all.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port lets the system choose a free port; getsockname below writes the chosen
    // number back into a, where the fillers and NewPort read it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Even with a backlog of 0 Linux queues one finished connection, so the first filler uses up
    // that place and the others make sure the queue is full.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a filler that gets no answer would otherwise hold up the test in
        // its own connect.
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    // The limit is a static shared by every port in the process, so it is put back as soon as Open
    // has failed.
    int saved = TAsyncProWSPortThread::ConnectTimeout;
    TAsyncProWSPortThread::ConnectTimeout = 300;
    auto port = NewPort(ntohs(a.sin_port));
    std::string msg = TnTest::MessageOf<EIOPortUnableToOpen>([&] { port->Open(); });
    TAsyncProWSPortThread::ConnectTimeout = saved;
    EXPECT_EQ(msg, "Unable to open IOPort. \r\nDetails: Unable to open winsock port, operation timed out after waiting 300 "
                   "ms.\r\n");
    port->Close();
    for (int f : fillers) ::close(f);
    ::close(listener);
}

TEST(NetPort, TheModeIsTheComponentsAndNeedsTheOpeningPort) {
    auto port = NewPort(6700);
    EXPECT_NE(TnTest::MessageOf<Rtl::Exception>([&] { port->GetWsMode(); })
                  .find("Can't access the com port until the it's opened!"),
              std::string::npos);
}

TEST(NetPort, AcknowledgedWritesAndFramedReads) {
    // The steps give bytes in hex: 4142 is "AB". It is expected twice around the nak, while the
    // test calls Write once, so the strategy itself has to send the bytes again.
    TLinePeer peer("tcp-listen", {"expect:4142", "nak", "expect:4142", "ack", "echoframe:300", "wait"});
    auto port = NewPort(peer.Port());
    port->Open();
    ASSERT_TRUE(port->GetIsOpen());
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    ack->SetReadTimeout(5000);
    port->Write(std::string("AB"), ack.get());
    // 6 is the ASCII code of ACK, so the return byte is the second answer and not the NAK before
    // it.
    EXPECT_EQ(ack->GetReturnByte(), 6);
    // The literal is split after \x02 because a hex escape takes every hex digit that follows:
    // "\x02f" would be the single character 0x2F.
    port->Write(std::string("\x02" "frame\x03"), nullptr);
    auto frame = port->Read(port->CreateReadStrategy("StxEtxRead", 5000).get());
    EXPECT_EQ(frame->GetAsString(), "\x02" "frame\x03");
    port->Close();
    EXPECT_EQ(peer.ReadLine(5000), "done");
}

TEST(NetPort, APeerThatResetsIsLoggedAndLaterWritesNameTheError) {
    TLinePeer peer("tcp-listen", {"expect:41", "send:0242", "reset"});
    auto port = NewPort(peer.Port());
    port->Open();
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    ack->SetReadTimeout(300);
    // The peer answers 02 42, and neither byte is an ACK, so the write can't succeed.
    EXPECT_EQ(ErrorNoOf([&] { port->Write(std::string("A"), ack.get()); }), 9083);
    // The log entry may come after Write has returned, so the log is fetched anew on each pass
    // while the main loop runs.
    EXPECT_TRUE(Core::pumpUntil(
        [&] {
            auto log = port->GetErrorLog();
            for (int i = 0; i < log->GetCount(); ++i)
                if (Rtl::Supports<IIOErrorEntry>(log->Get(i))->GetVars("Method") == "ComPortTriggerLineError")
                    return true;
            return false;
        },
        5000));
    // The bytes that came before the reset were still delivered (to the handlers: nobody took them).
    auto thread = dynamic_cast<TCustomAProIOPort*>(port.get())->Thread();
    EXPECT_EQ(dynamic_cast<TAsyncProIOPortThread*>(thread.get())->Queue()->GetAsString(), "\x02" "B");
    std::string msg = TnTest::MessageOf<EIOPort>([&] { port->Write(std::string("B"), nullptr); });
    EXPECT_NE(msg.find("Connection reset by peer"), std::string::npos) << msg;
    EXPECT_NE(msg.find("\r\nReceived winsock error 104!"), std::string::npos) << msg;
    // 104 is ECONNRESET on Linux, the number also named in the message above.
    EXPECT_EQ(port->GetLastError(), 104);
    port->Close();
}

TEST(NetPort, APeerKilledMidExchangeGivesAClearErrorAndNoHang) {
    TLinePeer peer("tcp-listen", {"expect:41", "hold"});
    auto port = NewPort(peer.Port());
    port->Open();
    auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
    ack->SetReadTimeout(1000);
    // The peer is killed while the exchange waits for its answer.
    std::thread killer([&] {
        // 200 ms falls well inside the 1000 ms read time-out, so the kill meets a write that is
        // still waiting for its ACK.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peer.Kill();
    });
    int no = ErrorNoOf([&] { port->Write(std::string("A"), ack.get()); });
    // Joining comes before the checks and before peer is destroyed: Kill changes the process id
    // that the destructor's own Kill reads.
    killer.join();
    EXPECT_EQ(no, 9083);
    EXPECT_TRUE(Core::pumpUntil([&] { return Rtl::As<IAsyncProIOPort>(port)->GetComPort()->Failed(); }, 5000));
    std::string msg = TnTest::MessageOf<EIOPort>([&] { port->Write(std::string("B"), nullptr); });
    EXPECT_NE(msg.find("Received winsock error"), std::string::npos) << msg;
    port->Close();
    EXPECT_FALSE(port->GetIsOpen());
}

struct TServerMode {
    void BeforeOpen(IIOPort* port) {
        auto ws = Rtl::As<IAsyncProWSPort>(Rtl::Intf<IIOPort>(port));
        // The mode can't be reached before the port is opening, as the GetWsMode test above shows,
        // so it is set from the before-open event.
        ws->SetWsMode(ModelPort::wsServer);
        // Port 0 asks the system for a free one; BoundPort tells which it became.
        ws->SetPort("0");
    }
};

TEST(NetPort, ServerModeListensAndTakesOneConnection) {
    auto port = NewPort(0);
    TServerMode server;
    port->SetBeforeOpen(TIOPortEvent::Bind<&TServerMode::BeforeOpen>(&server));
    port->Open();
    ASSERT_TRUE(port->GetIsOpen());
    EXPECT_EQ(port->GetWsMode(), ModelPort::wsServer);
    auto* device = static_cast<ModelPort::TSocketDevice*>(port->GetComPort());
    ASSERT_GT(device->BoundPort(), 0);
    auto handler = Rtl::As<IWaitForStringHandler>(IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    handler->SetTarget("HI");
    // Installed before the peer is started, so "HI" can't arrive while nobody is looking for it.
    port->InstallMessageHandler(handler.get());
    // 4849 is "HI" and 4F4B is "OK" in hex; the peer sends first and then waits for the reply
    // written below.
    TLinePeer peer("tcp-connect=" + std::to_string(device->BoundPort()), {"send:4849", "expect:4F4B", "wait"});
    EXPECT_EQ(peer.FirstLine(), "connected");
    handler->WaitFor(5000);
    EXPECT_EQ(handler->GetResultString(), "HI");
    port->UninstallMessageHandler(handler.get());
    port->Write(std::string("OK"), nullptr);
    port->Close();
    EXPECT_EQ(peer.ReadLine(5000), "done");
}

} // namespace NetPortTests
