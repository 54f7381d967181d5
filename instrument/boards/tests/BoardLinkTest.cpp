// The three board links against the simulator over real UDP sockets on loopback and over pseudo-terminals.

#include "instrument/boards/tests/BoardTestKit.h"

#include "foundation/base/strings/QblWin95.h"
#include "instrument/boards/BoardLink.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace BoardLinkTests {

using namespace BoardTestKit;
using u8 = std::uint8_t;
using i32 = std::int32_t;

using DllOpenFn = int(i32*, const char*);
using DllCloseFn = void(i32*);
using DllTransactionFn = int(i32, i32, const u8*, i32, u8*, i32);
using TmbOpenFn = int(i32*, const char*, i32);
using TmbTransactionFn = int(i32, i32, i32, const u8*, i32, u8*, i32);
using TmbAttentionFn = int(i32, i32);
using Dll51OpenFn = int(const char*);
using Dll51CloseFn = void();
using Dll51TransactionFn = int(i32, const u8*, i32, u8*, i32);

struct BootLink {
    Library Lib{"RQCPU38BOOTLNK"};
    DllOpenFn* Open = Lib.Fn<DllOpenFn>("DLL_Open");
    DllCloseFn* Close = Lib.Fn<DllCloseFn>("DLL_Close");
    DllTransactionFn* Transaction = Lib.Fn<DllTransactionFn>("DLL_Transaction");
};

Bytes ReadRequest(std::uint32_t address, std::uint16_t length) {
    return {101, u8(address >> 24), u8(address >> 16), u8(address >> 8), u8(address), u8(length >> 8), u8(length)};
}

Bytes WriteRequest(std::uint32_t address, const Bytes& data) {
    Bytes r{102, u8(address >> 24), u8(address >> 16), u8(address >> 8), u8(address), u8(data.size() >> 8),
            u8(data.size())};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

TEST(BoardLink, OpensOverUdpExchangesAndCloses) {
    const std::string ip = LoopbackAddress();
    Simulator sim({"--udp", ip});
    BootLink link;
    i32 h = 0;
    ASSERT_EQ(0, link.Open(&h, ("NET  " + ip).c_str()));
    EXPECT_GT(h, 0);
    i32 again = h;
    EXPECT_EQ(-3005, link.Open(&again, ("NET " + ip).c_str()));
    u8 reply[1500];
    const Bytes req = ReadRequest(0x00C00000, 16);
    ASSERT_EQ(24, link.Transaction(h, i32(req.size()), req.data(), sizeof reply, reply, 0));
    EXPECT_EQ(101, reply[0]);
    EXPECT_EQ(0x00, reply[8]); // the hardware information's identification word
    EXPECT_EQ(0x38, reply[9]);
    // A reply exactly as long as the buffer is copied; one byte longer is refused.
    EXPECT_EQ(24, link.Transaction(h, i32(req.size()), req.data(), 24, reply, 0));
    EXPECT_EQ(-3004, link.Transaction(h, i32(req.size()), req.data(), 23, reply, 0));
    const i32 closed = h;
    link.Close(&h);
    EXPECT_EQ(0, h);
    EXPECT_EQ(-3003, link.Transaction(closed, i32(req.size()), req.data(), sizeof reply, reply, 0));
    EXPECT_EQ(-3003, link.Transaction(0, i32(req.size()), req.data(), sizeof reply, reply, 0));
}

TEST(BoardLink, RetriesUnansweredRequestsThenGivesUp) {
    for (int dropped : {2, 3}) {
        const std::string ip = LoopbackAddress();
        Simulator sim({"--udp", ip, "--drop", std::to_string(dropped)});
        BootLink link;
        i32 h = 0;
        ASSERT_EQ(0, link.Open(&h, ("NET " + ip).c_str()));
        u8 reply[1500];
        const Bytes req = ReadRequest(0x00C00000, 4);
        const int r = link.Transaction(h, i32(req.size()), req.data(), sizeof reply, reply, 0);
        EXPECT_EQ(dropped == 2 ? 12 : -3001, r) << dropped;
        EXPECT_EQ(std::size_t(dropped), sim.JournalLines("DROPPED").size());
        // A failed transaction leaves the link usable.
        EXPECT_EQ(12, link.Transaction(h, i32(req.size()), req.data(), sizeof reply, reply, 0));
        link.Close(&h);
    }
}

TEST(BoardLink, RefusesInvalidAddressesAndRequests) {
    const std::string ip = LoopbackAddress();
    Simulator sim({"--udp", ip});
    BootLink link;
    for (const std::string& address : std::vector<std::string>{"NET", "net " + ip, "NET 127.0.1", "", "   ", "TCP " + ip}) {
        i32 h = 0;
        EXPECT_EQ(-3002, link.Open(&h, address.c_str())) << address;
        EXPECT_EQ(0, h);
    }
    EXPECT_EQ(-3002, link.Open(nullptr, ("NET " + ip).c_str()));
    i32 h = 0;
    ASSERT_EQ(0, link.Open(&h, ("NET " + ip).c_str()));
    u8 reply[1500];
    Bytes longest = WriteRequest(0x00800000, Pattern(1498 - 7, 3));
    EXPECT_EQ(2, link.Transaction(h, 1498, longest.data(), sizeof reply, reply, 0));
    longest.push_back(0);
    EXPECT_EQ(-3002, link.Transaction(h, 1499, longest.data(), sizeof reply, reply, 0));
    link.Close(&h);
}

TEST(BoardLink, NoBoardMeansNoAnswer) {
    BootLink link;
    i32 h = 0;
    EXPECT_EQ(-3001, link.Open(&h, ("NET " + LoopbackAddress()).c_str()));
    EXPECT_EQ(0, h);
}

TEST(BoardLink, Cpu51LinkIsOnePerProcess) {
    const std::string ip = LoopbackAddress();
    Simulator sim({"--board", "cpu51", "--udp", ip});
    Library lib("RQ51LNK");
    auto open = lib.Fn<Dll51OpenFn>("DLL_Open");
    auto close = lib.Fn<Dll51CloseFn>("DLL_Close");
    auto transaction = lib.Fn<Dll51TransactionFn>("DLL_Transaction");
    EXPECT_EQ(-3002, open(("NET " + ip + " extra").c_str()));
    u8 reply[1500];
    const Bytes req = ReadRequest(0x05000010, 4);
    EXPECT_EQ(-3003, transaction(i32(req.size()), req.data(), sizeof reply, reply, 0));
    ASSERT_EQ(0, open(("NET " + ip).c_str()));
    EXPECT_EQ(-3005, open(("NET " + ip).c_str()));
    ASSERT_EQ(12, transaction(i32(req.size()), req.data(), sizeof reply, reply, 0));
    EXPECT_EQ(0x51, reply[9]);
    close();
    close(); // closing a closed link does nothing
    EXPECT_EQ(-3003, transaction(i32(req.size()), req.data(), sizeof reply, reply, 0));
}

TEST(BoardLink, FramesEscapeTheDleCharacter) {
    const Bytes check10 = Boards::DleEncode(Bytes{0x10}.data(), 1);
    EXPECT_EQ((Bytes{0x10, 0x02, 0x10, 0x10, 0x10, 0x03, 0x10, 0x10}), check10);
    const Bytes plain = Boards::DleEncode(Bytes{0x08, 0x01, 0x65}.data(), 3);
    EXPECT_EQ((Bytes{0x10, 0x02, 0x08, 0x01, 0x65, 0x10, 0x03, 0x6C}), plain);
}

// Baud-rate negotiation on a pseudo-terminal: a rate the board runs at is kept, a higher one is lowered to the
// highest the port can do, and the board follows the change.
TEST(BoardLink, NegotiatesTheRateOnASerialLine) {
    struct Case {
        std::string Rate;
        std::vector<std::string> Baud;
    };
    for (const Case& c : {Case{"9600", {}}, Case{"230400", {"BAUD 115200"}}}) {
        Simulator sim({"--pty"});
        BootLink link;
        i32 h = 0;
        ASSERT_EQ(0, link.Open(&h, (sim.Device() + " " + c.Rate).c_str())) << c.Rate;
        EXPECT_EQ(c.Baud, sim.JournalLines("BAUD")) << c.Rate;
        // A request whose frame has the check byte 0x10 goes out and comes back intact.
        Bytes data = Pattern(40, 0x10);
        Bytes req = WriteRequest(0x00800000, data);
        u8 x = u8(0x08 ^ u8(req.size())); // header of the first transaction: sequence 0, channel 1
        for (u8 b : req) x ^= b;
        req.back() ^= u8(x ^ 0x10);
        u8 reply[1500];
        ASSERT_EQ(2, link.Transaction(h, i32(req.size()), req.data(), sizeof reply, reply, 0));
        const Bytes read = ReadRequest(0x00800000, 40);
        ASSERT_EQ(48, link.Transaction(h, i32(read.size()), read.data(), sizeof reply, reply, 0));
        EXPECT_EQ(Bytes(req.begin() + 7, req.end()), Bytes(reply + 8, reply + 48));
        link.Close(&h);
    }
}

TEST(BoardLink, ComPortNamesTheSerialPortList) {
    Simulator sim({"--pty"});
    ::setenv("TN_SERIAL_PORTS", sim.Device().c_str(), 1);
    int count = 0;
    auto ports = BaseRuntime::QblWin95::GetPortArray(count);
    int index = 0;
    for (int i = 0; i < count; ++i)
        if (ports[std::size_t(i)].Name == sim.Device()) index = i + 1;
    ASSERT_GT(index, 0);
    EXPECT_EQ(sim.Device(), Boards::SerialDevice("COM" + std::to_string(index)));
    EXPECT_EQ("", Boards::SerialDevice("COM0"));
    BootLink link;
    i32 h = 0;
    ASSERT_EQ(0, link.Open(&h, ("COM" + std::to_string(index) + " 19200").c_str()));
    EXPECT_EQ(std::vector<std::string>{"BAUD 19200"}, sim.JournalLines("BAUD"));
    link.Close(&h);
    h = 0;
    EXPECT_EQ(-1001, link.Open(&h, ("COM" + std::to_string(count + 1)).c_str()));
    ::unsetenv("TN_SERIAL_PORTS");
}

TEST(SupportLink, SkipsAttentionAndStaleFramesAndRetriesEmptyReplies) {
    const std::string ip = LoopbackAddress();
    Simulator sim({"--udp", ip, "--attention", "--empty", "1"});
    Library lib("RQCPU38SUPPLNK");
    auto open = lib.Fn<TmbOpenFn>("TMB_Open");
    auto close = lib.Fn<DllCloseFn>("TMB_Close");
    auto transaction = lib.Fn<TmbTransactionFn>("TMB_Transaction");
    auto attention = lib.Fn<TmbAttentionFn>("TMB_AttentionPending");
    i32 h = 0;
    ASSERT_EQ(0, open(&h, ip.c_str(), 3001));
    i32 again = h;
    EXPECT_EQ(-3006, open(&again, ip.c_str(), 3001));
    u8 reply[1500];
    const Bytes closeUnknown{6, 0, 99};
    for (int channel : {0, 7})
        EXPECT_EQ(-3002, transaction(h, channel, 3, closeUnknown.data(), sizeof reply, reply, 0)) << channel;
    // The first answer is empty (sent again), each is preceded by an attention frame and a stale reply.
    ASSERT_EQ(3, transaction(h, 2, 3, closeUnknown.data(), sizeof reply, reply, 0));
    EXPECT_EQ((Bytes{6, 0xFC, 0x13}), Bytes(reply, reply + 3)); // the board's -1005
    EXPECT_EQ(2u, sim.JournalLines("PERCOM 6").size());
    EXPECT_EQ(1, attention(h, 2));
    EXPECT_EQ(0, attention(h, 2));
    EXPECT_EQ(0, attention(h, 9));
    close(&h);
    EXPECT_EQ(0, h);
    EXPECT_EQ(-3003, transaction(1, 2, 3, closeUnknown.data(), sizeof reply, reply, 0));
}

TEST(SupportLink, EmptyRepliesOnEveryTryAreNoAnswer) {
    const std::string ip = LoopbackAddress();
    Simulator sim({"--udp", ip, "--empty", "3"});
    Library lib("RQCPU38SUPPLNK");
    auto open = lib.Fn<TmbOpenFn>("TMB_Open");
    auto close = lib.Fn<DllCloseFn>("TMB_Close");
    auto transaction = lib.Fn<TmbTransactionFn>("TMB_Transaction");
    i32 h = 0;
    ASSERT_EQ(0, open(&h, ip.c_str(), 3001));
    u8 reply[1500];
    const Bytes req{5, 1};
    EXPECT_EQ(-3001, transaction(h, 2, 2, req.data(), sizeof reply, reply, 0));
    EXPECT_EQ(3, transaction(h, 2, 2, req.data(), sizeof reply, reply, 0));
    close(&h);
}

} // namespace BoardLinkTests
