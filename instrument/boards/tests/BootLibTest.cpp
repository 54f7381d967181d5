// The CPU38 boot library against the simulated board: block and file transfers, images, dumps, EPLD,
// information records and aborts.

#include "instrument/boards/tests/BoardTestKit.h"

#include "instrument/boards/BoardTypes.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace BootLibTests {

using namespace BoardTestKit;
using Boards::TargetHardwareInfo;
using Boards::TargetInfoRecord;
using Boards::TTargetNetworkInfo;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// Loads the library when the fixture is built; a failed load throws there, before the test body
// runs. Exports are looked up by name at each use.
struct BootLib {
    Library Lib{"RQCPU38BOOTLIB"};
    template <class F>
    F* Fn(const char* name) const {
        return Lib.Fn<F>(name);
    }
};

// Each test gets its own simulator process, address and folder, so journals and board memory do
// not mix between tests. Lib is declared first and so destroyed last, after the simulator has
// ended.
class BootLibTest : public ::testing::Test {
protected:
    // Starts the simulator before opening the connection, as the start line shows that it is
    // ready. The journal is cleared last, so a test sees only the requests it causes itself and
    // not those of the opening.
    void Open(const std::vector<std::string>& extra = {}) {
        const std::string ip = LoopbackAddress();
        std::vector<std::string> args{"--udp", ip};
        args.insert(args.end(), extra.begin(), extra.end());
        Sim = std::make_unique<Simulator>(args);
        ASSERT_EQ(0, Lib.Fn<int(i32*, const char*)>("H_TARGET_Open")(&H, ("NET " + ip).c_str()));
        Sim->ClearJournal();
    }
    // H stays 0 when no handle was opened, as in the test of the default connection, and then
    // there is nothing to close.
    void TearDown() override {
        if (H) Lib.Fn<void(i32)>("H_TARGET_Close")(H);
    }
    int ReadBlock(u32 a, u32 n, u8* b) { return Lib.Fn<int(i32, u32, u32, u8*)>("H_TARGET_ReadBlock")(H, a, n, b); }
    int WriteBlock(u32 a, u32 n, const u8* b) {
        return Lib.Fn<int(i32, u32, u32, const u8*)>("H_TARGET_WriteBlock")(H, a, n, b);
    }
    int WriteFile(const std::string& f) { return Lib.Fn<int(i32, const char*)>("H_TARGET_WriteFile")(H, f.c_str()); }
    Bytes Read(u32 a, u32 n) {
        Bytes b(n);
        EXPECT_EQ(0, ReadBlock(a, n, b.data()));
        return b;
    }
    // Collects the requests that change memory, in the order sent: 102 is a plain write, 104 a
    // write into the flash range and 103 a sector erase. Because erases are included, an empty
    // result shows that a refused file left the memory alone.
    std::vector<std::string> Writes() const {
        std::vector<std::string> w;
        for (auto& l : Sim->Journal())
            if (l.rfind("BOOT 102", 0) == 0 || l.rfind("BOOT 104", 0) == 0 || l.rfind("BOOT 103", 0) == 0) w.push_back(l);
        return w;
    }

    BootLib Lib;
    std::unique_ptr<Simulator> Sim;
    i32 H = 0;
    TnTest::TempFolder Dir;
};

TEST_F(BootLibTest, SplitsTransfersAndRoutesChunksByFlashRange) {
    Open();
    // 2500 bytes need chunks of 1024, 1024 and 452, each starting 0x400 after the one before. The
    // pattern differs from chunk to chunk, so swapped or repeated chunks would show in the
    // comparison.
    const Bytes data = Pattern(2500, 1);
    ASSERT_EQ(0, WriteBlock(0x00800000, 2500, data.data()));
    Sim->ClearJournal();
    EXPECT_EQ(data, Read(0x00800000, 2500));
    EXPECT_EQ((std::vector<std::string>{"BOOT 101 00800000 1024", "BOOT 101 00800400 1024", "BOOT 101 00800800 452"}),
              Sim->JournalLines("BOOT 101"));
    // Progress counts in thousandths, so 1000 is a finished transfer.
    EXPECT_EQ(1000, Lib.Fn<int(i32)>("H_TARGET_GetProgress")(H));
    EXPECT_EQ(-3002, ReadBlock(0x00800000, 16, nullptr));
    EXPECT_EQ(-3002, WriteBlock(0x00800000, 16, nullptr));
    // A write across the end of the flash sends each chunk by its own start.
    Sim->ClearJournal();
    // The flash ends at 0x00400000. The first chunk starts 0x400 below that and goes out as 104,
    // the second starts right on the border and goes out as 102.
    const Bytes across = Pattern(2048, 9);
    ASSERT_EQ(0, WriteBlock(0x003FFC00, 2048, across.data()));
    EXPECT_EQ((std::vector<std::string>{"BOOT 104 003FFC00 1024", "BOOT 102 00400000 1024"}), Writes());
    EXPECT_EQ(across, Read(0x003FFC00, 2048));
}

TEST_F(BootLibTest, ErasedBoardTakesBlockWritesButNoFiles) {
    Open({"--erased"});
    TargetHardwareInfo hw;
    // The record is filled with 0x5A first, so the zeros checked below can only come from the
    // call, which clears the record even though it fails.
    std::memset(&hw, 0x5A, sizeof hw);
    EXPECT_EQ(-4010, Lib.Fn<int(i32, TargetHardwareInfo*)>("H_TARGET_GetHardwareInfo")(H, &hw));
    EXPECT_EQ(0u, hw.FlashBase);
    EXPECT_EQ(0u, hw.Id);
    Sim->ClearJournal();
    const Bytes data = Pattern(100, 2);
    ASSERT_EQ(0, WriteBlock(0x00001000, 100, data.data()));
    // Address 0x1000 would be flash on a programmed board. Without hardware information no flash
    // range is known, so the block goes out as a plain 102 write.
    EXPECT_EQ((std::vector<std::string>{"BOOT 102 00001000 100"}), Writes());
    const std::string file = Dir.File("app.s19");
    WriteText(file, SRecordImage(0x1000, data));
    EXPECT_EQ(-4010, WriteFile(file));
}

TEST_F(BootLibTest, WritesSRecordFilesInCollectedBlocks) {
    Open();
    const Bytes a = Pattern(64, 3), b = Pattern(32, 4);
    // The S3 record at 0x10000 and the S2 record at 0x10020 adjoin and are collected into one
    // block of 64 bytes, in spite of the blank line and the change of type. The jump back to
    // 0x2000 starts a second block.
    std::string text = SRecord(0, 0, {'x'}) + SRecord(3, 0x10000, Bytes(a.begin(), a.begin() + 32)) + "\n" +
                       SRecord(2, 0x10020, Bytes(a.begin() + 32, a.end())) + SRecord(1, 0x2000, b) + SRecord(9, 0, {});
    const std::string file = Dir.File("gap.s19");
    WriteText(file, text);
    ASSERT_EQ(0, WriteFile(file));
    EXPECT_EQ((std::vector<std::string>{"BOOT 104 00010000 64", "BOOT 104 00002000 32"}), Writes());
    EXPECT_EQ(a, Read(0x10000, 64));
    EXPECT_EQ(b, Read(0x2000, 32));
}

// A damaged file is refused whole: nothing of it reaches the board, not even the records before the damage.
TEST_F(BootLibTest, RefusesDamagedImagesBeforeWritingAnything) {
    Open();
    const Bytes data = Pattern(96, 5);
    std::string good = SRecordImage(0x20000, data);
    std::string badSum = good;
    // Offset 8 is the fifth of the eight address digits. Flipping its lowest bit turns 00020040
    // into 00021040, still valid hexadecimal, so only the checksum can reveal it.
    badSum[badSum.rfind("S3") + 8] ^= 1; // a digit of the last data record's address
    // With a capital S this would be a correct record: 03 00 00 sums to 3 and the checksum is FC.
    // The case therefore tests the letter alone.
    std::string lower = good + "s1030000FC\n";
    std::string lowerHex = SRecordImage(0x20000, data);
    lowerHex.replace(lowerHex.find("S3"), 10, "S30a");
    // The a.out header takes 32 bytes with big-endian fields, and its magic number 0x0107 sits in
    // bytes 2 and 3. Here 100 bytes follow the header while the text size in bytes 4 to 7 says
    // 200.
    std::vector<u8> aout(32 + 100, 0);
    aout[2] = 0x01, aout[3] = 0x07;
    aout[7] = 200; // text size larger than the file holds
    // This image holds its 8 text bytes in full. What gets it refused is the relocation size of 4
    // in bytes 24 to 27, as an image must already be linked to its final address.
    std::vector<u8> reloc(32 + 8, 0);
    reloc[2] = 0x01, reloc[3] = 0x07, reloc[7] = 8, reloc[27] = 4;
    struct Case {
        const char* Name;
        std::string Text;
        Bytes Binary;
    };
    for (const Case& c : {Case{"checksum", badSum, {}}, Case{"lower-case s", lower, {}}, Case{"lower-case digit", lowerHex, {}},
                          Case{"short a.out", "", aout}, Case{"relocations", "", reloc}, Case{"unknown", "hello world\n", {}},
                          Case{"too short", "S1", {}}}) {
        const std::string file = Dir.File("bad.img");
        // An empty Binary marks a case given as text, so a binary case must hold at least one
        // byte.
        if (c.Binary.empty())
            WriteText(file, c.Text);
        else
            WriteBytes(file, c.Binary);
        // Cleared for each case, so a write in one case cannot be blamed on the next.
        Sim->ClearJournal();
        EXPECT_EQ(-4007, WriteFile(file)) << c.Name;
        EXPECT_TRUE(Writes().empty()) << c.Name;
    }
    // A file that cannot be opened gives the same code as a damaged one.
    EXPECT_EQ(-4007, WriteFile(Dir.File("missing.s19")));
}

TEST_F(BootLibTest, WritesAoutImagesPaddedAndSkipsElf) {
    Open();
    // 1000 bytes of text and 30 of data follow each other without a gap. They go out as 1024 bytes
    // and a rest of 6, which is filled up to 8 with 0xFF.
    const Bytes payload = Pattern(1030, 6);
    Bytes image(32, 0);
    image[2] = 0x01, image[3] = 0x07;
    // Stores a header field with its highest byte first.
    auto put = [&](int at, u32 v) {
        for (int i = 0; i < 4; ++i) image[std::size_t(at + i)] = u8(v >> (24 - 8 * i));
    };
    put(4, 1000);       // text
    put(8, 30);         // data
    // The entry address also serves as the load address: the first block is expected at
    // 0x00810000.
    put(20, 0x810000);  // entry
    image.insert(image.end(), payload.begin(), payload.end());
    const std::string file = Dir.File("app.out");
    WriteBytes(file, image);
    ASSERT_EQ(0, WriteFile(file));
    EXPECT_EQ((std::vector<std::string>{"BOOT 102 00810000 1024", "BOOT 102 00810400 8"}), Writes());
    Bytes tail = Read(0x810400, 8);
    EXPECT_EQ(Bytes(payload.begin() + 1024, payload.end()), Bytes(tail.begin(), tail.begin() + 6));
    EXPECT_EQ((Bytes{0xFF, 0xFF}), Bytes(tail.begin() + 6, tail.end()));
    Sim->ClearJournal();
    // An ELF file is recognised by its first four bytes. It is no error: the call returns the
    // positive code 3 and sends nothing to the board.
    WriteBytes(file, Bytes{0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(3, WriteFile(file));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(BootLibTest, DumpsMemoryAsS3Records) {
    Open();
    const Bytes data = Pattern(40, 7);
    ASSERT_EQ(0, WriteBlock(0x00801000, 40, data.data()));
    const std::string file = Dir.File("dump.s3");
    // The old content must be gone afterwards, which shows that the dump replaces the file and
    // does not append to it.
    WriteText(file, "old content\n");
    ASSERT_EQ(0, Lib.Fn<int(i32, u32, u32, const char*)>("H_TARGET_ReadFile")(H, 0x00801000, 40, file.c_str()));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // 40 bytes become one record of 32 and one of 8. The dump has neither a header nor an end
    // record, so SRecordImage cannot be used for the comparison.
    EXPECT_EQ(SRecord(3, 0x00801000, Bytes(data.begin(), data.begin() + 32)) +
                  SRecord(3, 0x00801020, Bytes(data.begin() + 32, data.end())),
              text.str());
    // A failed read ends the dump; the file holds the records read before it.
    auto dump = Lib.Fn<int(i32, u32, u32, const char*)>("H_TARGET_ReadFile");
    // The first 32 bytes end just below 0xF0000000 and can be read; the next read starts at that
    // address and fails.
    EXPECT_EQ(-4003, dump(H, 0xEFFFFFE0u, 64, file.c_str()));
    text.str("");
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(SRecord(3, 0xEFFFFFE0u, Bytes(32, 0xFF)), text.str());
    EXPECT_EQ(-4007, dump(H, 0x00801000, 40, Dir.File("none/dump.s3").c_str()));
}

// A result other than 0 asks the library to stop. The pointer is the one given to
// H_TARGET_SetProgressProc, here the call counter, which must outlive the transfers.
int StopAtOnce(int, void* calls) {
    ++*static_cast<int*>(calls);
    return 1;
}

TEST_F(BootLibTest, ProgressProcedureAbortsAtTheNextChunk) {
    Open();
    int calls = 0;
    Lib.Fn<void(i32, int (*)(int, void*), void*)>("H_TARGET_SetProgressProc")(H, StopAtOnce, &calls);
    // 10240 bytes are ten chunks. The procedure is called after the first, so one read is in the
    // journal and the progress stands at 1024 / 10240, or 100 thousandths.
    Bytes buffer(10240);
    EXPECT_EQ(-4013, ReadBlock(0x00800000, 10240, buffer.data()));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(1u, Sim->JournalLines("BOOT 101").size());
    EXPECT_EQ(100, Lib.Fn<int(i32)>("H_TARGET_GetProgress")(H));
    // The next operation starts with the flag cleared; TARGET_Abort from outside stops it as well.
    Lib.Fn<void(i32, int (*)(int, void*), void*)>("H_TARGET_SetProgressProc")(H, nullptr, nullptr);
    EXPECT_EQ(0, ReadBlock(0x00800000, 2048, buffer.data()));
}

TEST_F(BootLibTest, ProgramsAndVerifiesTheEpld) {
    Open();
    const std::string f1 = Dir.File("f1.jed"), f2 = Dir.File("f2.jed");
    WriteFuseFiles(f1, f2, FuseRows(1));
    auto program = Lib.Fn<int(i32, const char*, const char*, const char*)>("H_TARGET_ProgramEpld");
    auto verify = Lib.Fn<int(i32, const char*, const char*, const char*)>("H_TARGET_VerifyEpld");
    ASSERT_EQ(0, program(H, "EPLD V1.2", f1.c_str(), f2.c_str()));
    // One request 108 is sent for each of the 118 fuse rows.
    EXPECT_EQ(118u, Sim->JournalLines("BOOT 108").size());
    EXPECT_EQ(0, verify(H, "EPLD V1.2", f1.c_str(), f2.c_str()));
    // Verifying compares the version text as well as the fuses. A difference in either gives
    // -4009; the changed fuses follow below with seed 2.
    EXPECT_EQ(-4009, verify(H, "EPLD V1.3", f1.c_str(), f2.c_str()));
    char version[21];
    ASSERT_EQ(0, Lib.Fn<int(i32, char*)>("H_TARGET_ReadEpldVersion")(H, version));
    EXPECT_STREQ("EPLD V1.2", version);
    WriteFuseFiles(f1, f2, FuseRows(2));
    EXPECT_EQ(-4009, verify(H, "EPLD V1.2", f1.c_str(), f2.c_str()));
    // A row of 319 characters: refused before anything is sent.
    std::vector<std::string> rows = FuseRows(1);
    // The last fuse is replaced by an x, so the line keeps its length and only 319 of its
    // characters are fuses.
    rows[50].pop_back();
    rows[50] += "x";
    WriteFuseFiles(f1, f2, rows);
    Sim->ClearJournal();
    EXPECT_EQ(-4007, program(H, "EPLD", f1.c_str(), f2.c_str()));
    // The shortened prefix matches the requests 100 to 109, so reads, writes, erases and fuse rows
    // are ruled out together.
    EXPECT_TRUE(Sim->JournalLines("BOOT 10").empty());
    EXPECT_EQ(-4007, verify(H, "EPLD", Dir.File("missing").c_str(), f2.c_str()));
    EXPECT_EQ(0, Lib.Fn<int(i32)>("H_TARGET_EraseEpld")(H));
}

TEST_F(BootLibTest, ReadsInformationRecords) {
    Open();
    TargetHardwareInfo hw{};
    ASSERT_EQ(0, Lib.Fn<int(i32, TargetHardwareInfo*)>("H_TARGET_GetHardwareInfo")(H, &hw));
    EXPECT_EQ(0x00380001u, hw.Id);
    EXPECT_EQ(0x00400000u, hw.FlashSize);
    EXPECT_EQ(0x10000u, hw.FlashSectorSize);
    EXPECT_EQ(0x00800000u, hw.Mem2Base);
    TargetInfoRecord boot{};
    ASSERT_EQ(0, Lib.Fn<int(i32, TargetInfoRecord*)>("H_TARGET_GetBootSystemInfo")(H, &boot));
    EXPECT_STREQ("RedBoot", boot.Name);
    TargetInfoRecord changed = boot;
    std::strcpy(changed.Name, "NewBoot");
    changed.Words[3] = 77;
    ASSERT_EQ(0, Lib.Fn<int(i32, const TargetInfoRecord*)>("H_TARGET_SetBootSystemInfo")(H, &changed));
    ASSERT_EQ(0, Lib.Fn<int(i32, TargetInfoRecord*)>("H_TARGET_GetBootSystemInfo")(H, &boot));
    EXPECT_STREQ("NewBoot", boot.Name);
    EXPECT_EQ(77u, boot.Words[3]);
    // The whole record of 340 bytes is written back, as a plain 102 although the address lies in
    // the flash range. The check has to stand before the application blocks, whose writes are
    // journaled as 102 too.
    EXPECT_EQ(std::vector<std::string>{"BOOT 102 00040100 340"}, Sim->JournalLines("BOOT 102"));
    // Five application entries; the text of one is all 0xFF.
    for (u32 i = 0; i < 5; ++i) {
        // Layout of an entry: a 16-byte marker, big-endian words from offset 16, the name at 48
        // and the text from 84 to the end. Byte 19 is the low byte of the first word, so the entry
        // at 0x00902000 has 3 there.
        Bytes block(340, 0);
        std::memcpy(block.data(), "App-InfoApp-Info", 16);
        block[19] = u8(i + 1);
        std::memcpy(block.data() + 48, "APP", 3);
        block[51] = u8('0' + i);
        std::fill(block.begin() + 84, block.end(), i == 2 ? 0xFF : 'T');
        ASSERT_EQ(0, WriteBlock(0x00900000 + 0x1000 * i, 340, block.data()));
    }
    u32 found[5] = {};
    auto find = Lib.Fn<int(i32, u16, u16, const u8*, u16, u32*)>("H_TARGET_FindApplication");
    // Looks for three bytes at offset 48 of each entry. All five entries match, but room is given
    // for two, so the third element must stay 0.
    EXPECT_EQ(2, find(H, 48, 3, reinterpret_cast<const u8*>("APP"), 2, found));
    EXPECT_EQ(0x00900000u, found[0]);
    EXPECT_EQ(0x00901000u, found[1]);
    EXPECT_EQ(0u, found[2]);
    EXPECT_EQ(-4014, find(H, 48, 3, reinterpret_cast<const u8*>("ZZZ"), 2, found));
    TargetInfoRecord app{};
    auto info = Lib.Fn<int(i32, u32, TargetInfoRecord*)>("H_TARGET_GetApplicationInfo");
    ASSERT_EQ(0, info(H, 0x00902000, &app));
    EXPECT_STREQ("APP2", app.Name);
    EXPECT_EQ(3u, app.Words[0]);
    EXPECT_STREQ("", app.Text);
    // No application was written at this address, so there is no marker to find.
    EXPECT_EQ(-4012, info(H, 0x00800000, &app));
    TTargetNetworkInfo net{};
    ASSERT_EQ(0, Lib.Fn<int(i32, TTargetNetworkInfo*)>("H_TARGET_GetNetworkInfo")(H, &net));
    EXPECT_EQ(0x0A000005u, net.Words[0]);
    EXPECT_EQ(0x38, net.Mac[1]);
    u32 value = 0;
    ASSERT_EQ(0, Lib.Fn<int(i32, u32*)>("H_TARGET_GetSerialNr")(H, &value));
    EXPECT_EQ(123456u, value);
    ASSERT_EQ(0, Lib.Fn<int(i32, u32, u32, u32*)>("H_TARGET_CalcSum")(H, 0x00902000, 4, &value));
    // The sum is taken byte by byte over the first four characters of the marker: 65 + 112 + 112 +
    // 45 = 334.
    EXPECT_EQ(u32('A' + 'p' + 'p' + '-'), value);
    ASSERT_EQ(0, Lib.Fn<int(i32, u32, u32, u32*)>("H_TARGET_TestRam")(H, 0x00800000, 40000, &value));
    // The 40000 bytes are tested in three requests.
    EXPECT_EQ(3u, Sim->JournalLines("BOOT 116").size());
}

// A reply whose count claims more addresses than it holds: what it holds is stored, the reply is refused.
TEST_F(BootLibTest, FindReplyClaimingMoreThanItHoldsIsRefused) {
    Open({"--overclaim"});
    Bytes block(340, 0);
    std::memcpy(block.data(), "App-InfoApp-Info", 16);
    ASSERT_EQ(0, WriteBlock(0x00900000, 340, block.data()));
    u32 found[4] = {};
    // Length 0 and no pattern ask for applications without comparing any bytes in them.
    EXPECT_EQ(-4002, Lib.Fn<int(i32, u16, u16, const u8*, u16, u32*)>("H_TARGET_FindApplication")(H, 0, 0, nullptr, 4,
                                                                                                  found));
    EXPECT_EQ(0x00900000u, found[0]);
    EXPECT_EQ(0u, found[1]);
}

TEST_F(BootLibTest, KeepsProductionDataAndTheEeprom) {
    Open();
    // Both texts fill their arrays exactly, terminating zero included: 10 + 1 and 8 + 1
    // characters.
    const u8 f11[11] = "ART-123456", f9[9] = "SN000042";
    u8 f42[42] = {};
    std::memcpy(f42, "production note", 15);
    ASSERT_EQ(0, Lib.Fn<int(i32, u16, u16, u16, const u8*, const u8*, const u8*)>("H_TARGET_FormatProduction")(
                     H, 2048, 7, 9, f11, f9, f42));
    u16 v1 = 0, v2 = 0, v3 = 0;
    u8 r11[11], r9[9], r42[42];
    ASSERT_EQ(0, Lib.Fn<int(i32, u16*, u16*, u16*, u8*, u8*, u8*)>("H_TARGET_ReadProduction")(H, &v1, &v2, &v3, r11,
                                                                                             r9, r42));
    EXPECT_EQ(2048, v1);
    EXPECT_EQ(9, v3);
    EXPECT_EQ(0, std::memcmp(r11, f11, 11));
    EXPECT_EQ(0, std::memcmp(r42, f42, 42));
    const Bytes data = Pattern(300, 8);
    auto write = Lib.Fn<int(i32, u16, u16, const u8*)>("H_TARGET_WritePrdEprom");
    auto read = Lib.Fn<int(i32, u16, u16, u8*)>("H_TARGET_ReadPrdEprom");
    ASSERT_EQ(0, write(H, 100, 300, data.data()));
    Bytes back(300);
    ASSERT_EQ(0, read(H, 100, 300, back.data()));
    EXPECT_EQ(data, back);
    // The buffer holds only 300 bytes, so the call has to refuse the length of 1493 before it
    // stores anything.
    EXPECT_EQ(-3002, read(H, 0, 1493, back.data()));
    ASSERT_EQ(0, Lib.Fn<int(i32, u8)>("H_TARGET_WriteProtectPrdEprom")(H, 1));
    // The same write succeeded above, so the refusal comes from the protection just switched on.
    EXPECT_EQ(-4001, write(H, 100, 300, data.data()));
}

// The TARGET_ functions take no handle and share one connection in the library. Calls before
// opening and after closing give -3003, and a second open without a close gives -3005.
TEST_F(BootLibTest, DefaultConnectionAndClosedHandles) {
    const std::string ip = LoopbackAddress();
    Simulator sim({"--udp", ip});
    auto open = Lib.Fn<int(const char*)>("TARGET_Open");
    auto get = Lib.Fn<int(char*, i32)>("TARGET_Get");
    auto close = Lib.Fn<void()>("TARGET_Close");
    char buffer[64];
    EXPECT_EQ(-3003, get(buffer, sizeof buffer));
    EXPECT_EQ(-4001, Lib.Fn<int(i32*, const char*)>("H_TARGET_Open")(nullptr, "NET 127.0.0.1"));
    ASSERT_EQ(0, open(("NET " + ip).c_str()));
    EXPECT_EQ(-3005, open(("NET " + ip).c_str()));
    ASSERT_EQ(0, get(buffer, sizeof buffer));
    EXPECT_EQ("NET " + ip, std::string(buffer));
    // Five bytes cannot hold the connection text and its terminating zero. No buffer with size 0
    // is accepted, though, and returns 0.
    EXPECT_EQ(-3002, get(buffer, 5));
    EXPECT_EQ(0, get(nullptr, 0));
    u32 sum = 0;
    EXPECT_EQ(0, Lib.Fn<int(u32, u32, u32*)>("TARGET_CalcSum")(0x00C00000, 4, &sum));
    EXPECT_EQ(0x38u + 1u, sum);
    // Must come before the end of the test: TearDown closes only H, which this test leaves at 0.
    close();
    EXPECT_EQ(-3003, Lib.Fn<int(u32, u32, u32*)>("TARGET_CalcSum")(0, 4, &sum));
    EXPECT_EQ(-3003, Lib.Fn<int()>("TARGET_GetProgress")());
}

} // namespace BootLibTests
