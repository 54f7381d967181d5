// The support library against the simulated board: board services, peripheral-bus exchanges, error texts and
// the slave controller behind the bus.

#include "instrument/boards/tests/BoardTestKit.h"

#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace SupportLibTests {

using namespace BoardTestKit;
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// The controllers' restart waits run at a hundredth of their length here.
const int kWaitsScaled = (::setenv("TN_BOARD_WAIT_PERCENT", "1", 1), 0);

// Each test owns a library instance, an optional simulator and one handle. Members are destroyed
// in reverse order after TearDown, so the handle is closed while Sim still runs, and Lib outlives
// both.
class SupportLibTest : public ::testing::Test {
protected:
    // The simulator has to exist before the library opens the link to it. Extra switches follow
    // the address on its command line. A failing ASSERT_EQ here leaves only Start, and the calling
    // test goes on with whatever H holds.
    void Start(std::vector<std::string> extra = {}) {
        const std::string ip = LoopbackAddress();
        std::vector<std::string> args{"--udp", ip};
        args.insert(args.end(), extra.begin(), extra.end());
        Sim = std::make_unique<Simulator>(args);
        ASSERT_EQ(0, Lib.Fn<int(i32*, const char*, i32)>("H_SUPP38_Open")(&H, ip.c_str(), 3001));
    }
    // H stays 0 in a test that opens nothing, such as ErrorTexts, and no close is called then.
    void TearDown() override {
        if (H) Lib.Fn<int(i32)>("H_SUPP38_Close")(H);
    }
    template <class F>
    F* Fn(const char* name) const {
        return Lib.Fn<F>(name);
    }
    // The library's pointer is copied into a string at once, so the tests compare contents and not
    // addresses.
    std::string Text(int code) const { return Lib.Fn<const char*(i32)>("SUPP38_ErrorTextGet")(code); }

    Library Lib{"RQCPU38SUPPLIB"};
    std::unique_ptr<Simulator> Sim;
    i32 H = 0;
    TnTest::TempFolder Dir;
};

// The lookup takes no handle, so neither a simulator nor an open board is needed here.
TEST_F(SupportLibTest, ErrorTexts) {
    struct Case {
        int Code;
        const char* Text;
    };
    // The first code is -11005, which the double close in the next test really returns. Unknown
    // codes inside a known group print with the group's 10000 taken off, so -15007 shows as -5007,
    // while -99 belongs to no group and prints unchanged.
    for (const Case& c : {Case{-1005 - 10000, "PERCOM: Channel is not in the open state"},
                          Case{-15007, "QUBLINK: Qublink test error (-5007)"},
                          Case{-19001, "PERCOM: Internal software error (-9001)"},
                          Case{-99, "SUPP38: Unknown error number (-99)"}, Case{-1101, "TMB: UDP socket error detected"},
                          Case{-4019, "CNTRL: Access to S-Record/HEX file failed"},
                          Case{-16003, "PARLINK Test: DMA1 request active"}, Case{-3006, "TMB: Target connection already open"}})
        EXPECT_EQ(c.Text, Text(c.Code)) << c.Code;
}

TEST_F(SupportLibTest, BoardServicesAndPeripheralBusExchanges) {
    Start();
    ASSERT_EQ(0, Fn<int(i32, const char*)>("H_SUPP38_SetIp")(H, "10.1.2.3"));
    EXPECT_EQ(std::vector<std::string>{"SETIP 10.1.2.3"}, Sim->JournalLines("SETIP"));
    EXPECT_EQ(0, Fn<int(i32)>("H_SUPP38_RemoteReset")(H));
    EXPECT_EQ(0, Fn<int(i32)>("H_PERCOM_Init")(H));
    EXPECT_EQ(0, Fn<int(i32, i32)>("H_PERCOM_Reset")(H, 1));
    EXPECT_EQ(0, Fn<int(i32, i32)>("H_PERCOM_Broadcast")(H, 2));
    auto open = Fn<int(i32, i32, i32, i32)>("H_PERCOM_Open");
    Sim->ClearJournal();
    const int ch = open(H, 30, 0, 0);
    EXPECT_GE(ch, 1);
    EXPECT_GE(open(H, 31, 0, 0), 1);
    // The journal was cleared just before the two opens, so these lines are theirs alone, in call
    // order.
    EXPECT_EQ((std::vector<std::string>{"PERCOM 2 3", "PERCOM 2 7"}), Sim->JournalLines("PERCOM 2"));
    auto send = Fn<int(i32, i32, i32, const u8*)>("H_PERCOM_Send");
    const Bytes data = Pattern(251, 1);
    Sim->ClearJournal();
    // 251 bytes is one more than a send accepts. The empty journal shows that the library refuses
    // it by itself, before anything reaches the bus, and the next send proves that 250 still
    // passes.
    EXPECT_EQ(-4001, send(H, ch, 251, data.data()));
    EXPECT_TRUE(Sim->JournalLines("PERCOM").empty());
    EXPECT_EQ(0, send(H, ch, 250, data.data()));
    auto receive = Fn<int(i32, i32, const i32*, u8*, i32*, i32)>("H_PERCOM_Receive");
    // The 7 is a marker: the call must overwrite it with -1 when no channel has delivered
    // anything.
    i32 channels[1] = {ch}, from = 7;
    u8 buffer[250];
    Sim->ClearJournal();
    EXPECT_EQ(0, receive(H, 1, channels, buffer, &from, 0));
    EXPECT_EQ(-1, from);
    EXPECT_EQ(1u, Sim->JournalLines("PERCOM 4").size());
    i32 many[31] = {};
    // The channel count alone is refused, with the same code as the over-long send.
    EXPECT_EQ(-4001, receive(H, 31, many, buffer, &from, 0));
    auto close = Fn<int(i32, i32)>("H_PERCOM_Close");
    EXPECT_EQ(0, close(H, ch));
    // Closing twice gives an error of its own, and its text is looked up from the returned code,
    // which ties this exchange to the table in ErrorTexts.
    const int closed = close(H, ch);
    EXPECT_EQ(-11005, closed);
    EXPECT_EQ("PERCOM: Channel is not in the open state", Text(closed));
    u8 reply[250];
    // The return value is the number of bytes echoed. Only those 5 are compared, because the rest
    // of reply was never filled.
    EXPECT_EQ(5, Fn<int(i32, i32, i32, const u8*, u8*)>("H_PERCOM_Debug")(H, 40, 5, data.data(), reply));
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 5), Bytes(reply, reply + 5));
    EXPECT_EQ(-4001, Fn<int(i32, i32, i32, const u8*, u8*)>("H_PERCOM_Debug")(H, 40, 251, data.data(), reply));
    EXPECT_EQ(0, Fn<int(i32, i32)>("H_PERCOM_TraceStart")(H, 1));
    u8 trace[1024];
    // The trace is raw bytes with a returned length and is not taken to end in a zero, hence the
    // comparison by length.
    ASSERT_EQ(5, Fn<int(i32, u8*)>("H_PERCOM_TraceRead")(H, trace));
    EXPECT_EQ(0, std::memcmp(trace, "TRACE", 5));
    EXPECT_EQ(0, Fn<int(i32)>("H_PERCOM_TraceStop")(H));
    EXPECT_EQ(-3001, Fn<int(i32)>("H_PERCOM_Init")(H + 1000));
}

// The support link on a serial line: negotiated rate, attention frames and stale replies sorted out of the
// DLE-framed stream.
TEST_F(SupportLibTest, WorksOverASerialLine) {
    // This test runs its own simulator on a pseudo-terminal, so Start is not called and Sim stays
    // empty. The third argument of the open is the line rate here, where Start passes a port.
    Simulator sim({"--pty", "--support", "--attention"});
    ASSERT_EQ(0, Lib.Fn<int(i32*, const char*, i32)>("H_SUPP38_Open")(&H, sim.Device().c_str(), 38400));
    EXPECT_EQ(std::vector<std::string>{"BAUD 38400"}, sim.JournalLines("BAUD"));
    EXPECT_EQ(0, Fn<int(i32)>("H_PERCOM_Init")(H));
    const int ch = Fn<int(i32, i32, i32, i32)>("H_PERCOM_Open")(H, 4, 0, 0);
    EXPECT_GE(ch, 1);
    EXPECT_EQ(0, Fn<int(i32, i32)>("H_PERCOM_Close")(H, ch));
    // The same code as over UDP shows that the reply was matched to its request in spite of the
    // attention frames.
    EXPECT_EQ(-11005, Fn<int(i32, i32)>("H_PERCOM_Close")(H, ch));
}

TEST_F(SupportLibTest, TraceReplyClaimingMoreThanItHoldsIsRefused) {
    Start({"--overclaim"});
    // The buffer starts as zeros so that the check of trace[5] can show that nothing beyond the
    // five bytes present was copied. Those five are delivered although the call fails.
    u8 trace[1024] = {};
    EXPECT_EQ(-4002, Fn<int(i32, u8*)>("H_PERCOM_TraceRead")(H, trace));
    EXPECT_EQ(0, std::memcmp(trace, "TRACE", 5));
    EXPECT_EQ(0, trace[5]);
    // A slave reply whose length byte claims more than it holds: the attach fails and nothing stays attached.
    EXPECT_EQ(-4014, Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach")(H, 5, 0, 0));
    u8 buffer[4];
    // -4012 is also what a read before any attach returns, which proves that the failed attach
    // left no state behind.
    EXPECT_EQ(-4012, Fn<int(i32, u32, u32, u8*)>("H_CNTRL_ReadMemory")(H, 0, 4, buffer));
    EXPECT_EQ(1u, Sim->JournalLines("PERCOM 6").size());
}

TEST_F(SupportLibTest, SlaveControllerMemoryInChunks) {
    Start({"--slave-protocol", "0"});
    auto read = Fn<int(i32, u32, u32, u8*)>("H_CNTRL_ReadMemory");
    auto write = Fn<int(i32, u32, u32, const u8*)>("H_CNTRL_WriteMemory");
    u8 buffer[300];
    EXPECT_EQ(-4012, read(H, 0, 10, buffer));
    auto attach = Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach");
    ASSERT_EQ(0, attach(H, 5, 0, 0));
    // The refused second attach leaves the first one usable, as the transfers below show.
    EXPECT_EQ(-4011, attach(H, 5, 0, 0));
    const Bytes data = Pattern(300, 9);
    Sim->ClearJournal();
    // 300 bytes travel as 128 + 128 + 44, so the blocks start at 0x1000, 0x1080 and 0x1100.
    ASSERT_EQ(0, write(H, 0x1000, 300, data.data()));
    EXPECT_EQ((std::vector<std::string>{"SLAVE WRITE 00001000 128", "SLAVE WRITE 00001080 128", "SLAVE WRITE 00001100 44"}),
              Sim->JournalLines("SLAVE WRITE"));
    ASSERT_EQ(0, read(H, 0x1000, 300, buffer));
    EXPECT_EQ(data, Bytes(buffer, buffer + 300));
    EXPECT_EQ(1000, Fn<int(i32)>("H_CNTRL_GetProgress")(H));
    ASSERT_EQ(0, Fn<int(i32, u32, u32, u8)>("H_CNTRL_FillMemory")(H, 0x1000, 16, 0x5A));
    ASSERT_EQ(0, read(H, 0x1000, 16, buffer));
    EXPECT_EQ(Bytes(16, 0x5A), Bytes(buffer, buffer + 16));
    u8 app[32];
    ASSERT_EQ(0, Fn<int(i32, u8*)>("H_CNTRL_GetApplicationInfo")(H, app));
    // Eight characters and their zero fill bytes 0 to 8, so the next text starts at 9. The number
    // takes the last four bytes, 28 to 31, and is copied out because that address in a byte array
    // need not be aligned.
    EXPECT_STREQ("APPLIC01", reinterpret_cast<char*>(app));
    EXPECT_STREQ("V01.002", reinterpret_cast<char*>(app + 9));
    u32 value = 0;
    std::memcpy(&value, app + 28, 4);
    EXPECT_EQ(0x01020304u, value);
    u8 print[58];
    ASSERT_EQ(0, Fn<int(i32, u8*)>("H_CNTRL_GetPrintInfo")(H, print));
    EXPECT_STREQ("SERIAL01", reinterpret_cast<char*>(print + 25));
    // Eleven characters and their zero from offset 46 end exactly at the buffer's 58 bytes.
    EXPECT_STREQ("12345678901", reinterpret_cast<char*>(print + 46));
    EXPECT_EQ(0, Fn<int(i32, i32)>("H_CNTRL_EraseFlash")(H, -1));
    EXPECT_EQ(0, Fn<int(i32)>("H_CNTRL_Detach")(H));
    EXPECT_EQ(-4012, Fn<int(i32)>("H_CNTRL_Detach")(H));
}

// Any result other than 0 would ask for a stop in the same way only if the library says so; the
// test relies on 1.
int StopNow(int) { return 1; }

TEST_F(SupportLibTest, ProgressProcedureAbortsSlaveTransfers) {
    Start();
    ASSERT_EQ(0, Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach")(H, 5, 0, 0));
    Fn<void(i32, int (*)(int))>("H_CNTRL_SetProgressProc")(H, StopNow);
    u8 buffer[1000];
    Sim->ClearJournal();
    // In blocks of 128 bytes, 1000 bytes would take eight requests. A single journal line shows
    // that the transfer stopped after the first.
    EXPECT_EQ(-4017, Fn<int(i32, u32, u32, u8*)>("H_CNTRL_ReadMemory")(H, 0, 1000, buffer));
    EXPECT_EQ(1u, Sim->JournalLines("SLAVE 0 2").size());
}

TEST_F(SupportLibTest, WritesHexAndSRecordFilesToTheController) {
    Start();
    ASSERT_EQ(0, Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach")(H, 5, 0, 0));
    auto writeFile = Fn<int(i32, const char*)>("H_CNTRL_WriteFile");
    auto read = Fn<int(i32, u32, u32, u8*)>("H_CNTRL_ReadMemory");
    const Bytes low = Pattern(40, 1), high = Pattern(20, 2), srec = Pattern(16, 3);
    const std::string file = Dir.File("slave.hex");
    // One file mixes both formats. The type 4 record sets the upper address half to 1, so the data
    // at offset 0 lands at 0x10000, while the S-record carries its full address and is not
    // shifted. The 40 bytes at 0x70 are cut at 0x80 into 16 and 24.
    WriteText(file, HexRecord(0, 0x0070, low) + HexRecord(4, 0, {0x00, 0x01}) + HexRecord(0, 0x0000, high) +
                        SRecord(3, 0x00020000, srec) + HexRecord(1, 0, {}));
    Sim->ClearJournal();
    ASSERT_EQ(0, writeFile(H, file.c_str()));
    EXPECT_EQ((std::vector<std::string>{"SLAVE WRITE 00000070 16", "SLAVE WRITE 00000080 24", "SLAVE WRITE 00010000 20",
                                        "SLAVE WRITE 00020000 16"}),
              Sim->JournalLines("SLAVE WRITE"));
    u8 buffer[40];
    ASSERT_EQ(0, read(H, 0x70, 40, buffer));
    EXPECT_EQ(low, Bytes(buffer, buffer + 40));
    ASSERT_EQ(0, read(H, 0x10000, 20, buffer));
    EXPECT_EQ(high, Bytes(buffer, buffer + 20));
    // A damaged line anywhere refuses the whole file before anything is sent.
    std::string bad = HexRecord(0, 0x0070, low) + HexRecord(0, 0x0100, high);
    // The swap changes the character whatever it was, and it lies in the second record, so a
    // writer that sent each line as it was read would already have sent the first.
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    WriteText(file, bad);
    Sim->ClearJournal();
    EXPECT_EQ(-4019, writeFile(H, file.c_str()));
    EXPECT_TRUE(Sim->JournalLines("SLAVE").empty());
    EXPECT_EQ(-4019, writeFile(H, Dir.File("missing.hex").c_str()));
}

// A controller in its loader: started into the application loader, then programmed with protocol 10 and its
// closing sequence.
TEST_F(SupportLibTest, LoaderControllerIsProgrammedWithItsClosingSequence) {
    Start({"--slave-protocol", "3"});
    ASSERT_EQ(0, Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach")(H, 5, 40, 3));
    const Bytes data = Pattern(64, 4);
    const std::string file = Dir.File("loader.s19");
    WriteText(file, SRecord(1, 0x1234, data));
    Sim->ClearJournal();
    ASSERT_EQ(0, Fn<int(i32, const char*)>("H_CNTRL_WriteFile")(H, file.c_str()));
    EXPECT_EQ(std::vector<std::string>{"SLAVE WRITE 00001234 64"}, Sim->JournalLines("SLAVE WRITE"));
    // The journal was cleared before the file was written, so these counts cover the programming
    // alone and not the attach.
    EXPECT_EQ(1u, Sim->JournalLines("SLAVE PC20").size());
    EXPECT_EQ(2u, Sim->JournalLines("SLAVE 3 26").size());
    u8 buffer[64];
    ASSERT_EQ(0, Fn<int(i32, u32, u32, u8*)>("H_CNTRL_ReadMemory")(H, 0x1234, 64, buffer));
    EXPECT_EQ(data, Bytes(buffer, buffer + 64));
    EXPECT_EQ(0, Fn<int(i32, u32, u32, u8)>("H_CNTRL_FillMemory")(H, 0, 4, 0)); // nothing to do with protocol 10
    EXPECT_EQ(0, Fn<int(i32)>("H_CNTRL_Detach")(H));
    // The detach comes first, otherwise the refusal could be the one for a second attach, -4011,
    // instead of the one for an unknown protocol.
    EXPECT_EQ(-4001, Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach")(H, 5, 1, 7));
}

TEST_F(SupportLibTest, SixteenBitLittleEndianAddressesOfProtocolTwo) {
    Start({"--slave-protocol", "2"});
    ASSERT_EQ(0, Fn<int(i32, i32, i32, i32)>("H_CNTRL_Attach")(H, 3, 0, 2));
    const Bytes data = Pattern(10, 5);
    Sim->ClearJournal();
    // The two bytes of 0x1234 differ, so a swapped byte order would show up in the journal as
    // 0x3412.
    ASSERT_EQ(0, Fn<int(i32, u32, u32, const u8*)>("H_CNTRL_WriteMemory")(H, 0x1234, 10, data.data()));
    EXPECT_EQ(std::vector<std::string>{"SLAVE WRITE 00001234 10"}, Sim->JournalLines("SLAVE WRITE"));
    u8 buffer[10];
    ASSERT_EQ(0, Fn<int(i32, u32, u32, u8*)>("H_CNTRL_ReadMemory")(H, 0x1234, 10, buffer));
    EXPECT_EQ(data, Bytes(buffer, buffer + 10));
    u8 app[32];
    ASSERT_EQ(0, Fn<int(i32, u8*)>("H_CNTRL_GetApplicationInfo")(H, app));
    u32 value = 0;
    std::memcpy(&value, app + 28, 4);
    // The number at offset 28 fits in 16 bits here, where protocol 0 gave the four-byte
    // 0x01020304.
    EXPECT_EQ(0x1234u, value);
}

} // namespace SupportLibTests
