// The boot-system APIs of both boards against the simulated boards.

#include "instrument/boards/tests/BoardTestKit.h"

#include "instrument/boards/BoardTypes.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace BsysTests {

using namespace BoardTestKit;
using Boards::Target_Memory_InfoT;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// The callbacks of these libraries take no context pointer, so what they report is collected in
// globals. SetUp empties them for each test; a test that runs the library several times clears
// them itself where it matters.
std::vector<std::string> gMessages;
std::vector<int> gProgress;
void OnMessage(const char* text) { gMessages.push_back(text); }
// Returning 0 lets the operation go on.
int OnProgress(int p) {
    gProgress.push_back(p);
    return 0;
}
// Compares whole messages, so a text that is only part of a message is not found.
bool Said(const std::string& text) { return std::find(gMessages.begin(), gMessages.end(), text) != gMessages.end(); }

// The same byte sum the information records hold as their checksum, modulo 2^32.
u32 Sum(const Bytes& b) {
    u32 s = 0;
    for (u8 x : b) s += x;
    return s;
}

// Writes the highest byte first, as the board's records expect: 0x00100400 becomes 00 10 04 00.
// The vector must already reach to at + 4.
void PutWord(Bytes& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = u8(v >> (24 - 8 * i));
}

using ProgressFn = int(int);
using MessageFn = void(const char*);
using Program38Fn = int(const char*, u32, u32, u32, u32, u32, u32, u32, u32, u32, const char*, const char*, const char*,
                        const char*, ProgressFn*, MessageFn*);
using Read38Fn = int(const char*, u32, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u32*, char*, char*, char*);
using Boot38Fn = int(const char*, const char*, const char*, ProgressFn*, MessageFn*);
using BootInfo38Fn = int(const char*, char*, char*, char*, char*, u32*, u32*, u32*, u32*, u32*, u32*, u32*, u16*);
using BootInfo51Fn = int(const char*, char*, char*, char*, char*, u32*, u32*, u32*, u32*, u16*);
using HardwareFn = int(const char*, u32*, u32*, u32*, u32*, char*, Target_Memory_InfoT*, Target_Memory_InfoT*,
                       Target_Memory_InfoT*, Target_Memory_InfoT*, Target_Memory_InfoT*, char*, u32*);
using Program51Fn = int(const char*, u32, u32, u32, u32, u32, u32, const char*, const char*, const char*, const char*,
                        const char*, const char*, ProgressFn*, MessageFn*);
using Read51Fn = int(const char*, u32, u32*, u32*, u32*, u32*, u32*, char*, char*, char*);

// Holds one simulated board and one loaded library for each test. The library keeps its connection
// between calls, so TearDown disconnects while the simulator still runs. After that the members go
// in reverse order, the library before the simulator.
class BsysTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMessages.clear();
        gProgress.clear();
    }
    // The simulator comes first, because its constructor returns only once the program has
    // reported that it is ready. Connecting is left to the library calls, which take the address
    // themselves.
    void Start(const char* board, const char* library) {
        Ip = LoopbackAddress();
        Sim = std::make_unique<Simulator>(std::vector<std::string>{"--board", board, "--udp", Ip});
        Lib = std::make_unique<Library>(library);
    }
    void TearDown() override {
        // Lib is empty when a test has failed before Start loaded it.
        if (Lib) Lib->Fn<int()>("BsysDisconnect")();
    }
    // Sector erases in the order they were sent, each with the sector's address.
    std::vector<std::string> Erases() const { return Sim->JournalLines("BOOT 103"); }

    std::string Ip;
    std::unique_ptr<Simulator> Sim;
    std::unique_ptr<Library> Lib;
    TnTest::TempFolder Dir;
};

// ---- CPU38

TEST_F(BsysTest, Cpu38ProgramsAnApplicationAndItsTableEntry) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    auto program = Lib->Fn<Program38Fn>("BsysProgramApplication");
    auto read = Lib->Fn<Read38Fn>("BsysReadApplicationInfo");
    const Bytes image = Pattern(2048, 11);
    const std::string file = Dir.File("app.s19");
    WriteText(file, SRecordImage(0x00200000, image));
    // Longer than the 256 characters an entry can hold, to see it cut off.
    const std::string longText(300, 't');
    // The entry goes to 0x00210000, the image to 0x00200000 with length 2048. The checksum is
    // given as 0, which makes the library work it out; the entry read back below holds the byte
    // sum of the image.
    ASSERT_EQ(0, program(Ip.c_str(), 0x00210000, 1, 2, 0x00200000, 2048, 0, 5, 6, 7, "A name of 25 characters..",
                         "1.0", longText.c_str(), file.c_str(), OnProgress, OnMessage));
    EXPECT_TRUE(Said("Erasing flash info table ..."));
    EXPECT_TRUE(Said("Erasing sector 0x00200000"));
    EXPECT_TRUE(Said("Erasing flash passed"));
    EXPECT_TRUE(Said("Programming application passed"));
    // Entry and image lie in different sectors of 0x10000 bytes, so two erases are needed, and the
    // table entry's sector goes first.
    EXPECT_EQ((std::vector<std::string>{"BOOT 103 00210000", "BOOT 103 00200000"}), Erases());
    EXPECT_NE(gProgress.end(), std::find(gProgress.begin(), gProgress.end(), 1000));
    // At least one report must lie strictly between start and end, so a library that reported only
    // 0 and 1000 would fail.
    EXPECT_NE(gProgress.end(), std::find_if(gProgress.begin(), gProgress.end(), [](int p) { return p > 0 && p < 1000; }));
    u32 w[8] = {};
    // One character more than the fields of 20, 16 and 256, for the terminating zero.
    char name[21], version[17], text[257];
    ASSERT_EQ(0, read(Ip.c_str(), 0x00210000, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], name, version, text));
    EXPECT_EQ((std::vector<u32>{1, 2, 0x00200000, 2048, Sum(image), 5, 6, 7}), std::vector<u32>(w, w + 8));
    // The name of 25 characters is cut to 20.
    EXPECT_STREQ("A name of 25 charact", name);
    EXPECT_EQ(std::string(256, 't'), text);
    // The entry inside the image's first sector is not erased separately; checksum 0 and length 0 store all ones.
    Sim->ClearJournal();
    // With length 0 there is no image range to erase, and so the entry's sector is left alone as
    // well.
    ASSERT_EQ(0, program(Ip.c_str(), 0x00200F00, 1, 2, 0x00200000, 0, 0, 0, 0, 0, "short", "2", "", file.c_str(),
                         nullptr, nullptr));
    EXPECT_TRUE(Erases().empty());
    Sim->ClearJournal();
    // The image ends at 0x00200800, below the entry at 0x00200F00, and both share the sector at
    // 0x00200000. One erase must do: a second one for the entry would wipe the image.
    ASSERT_EQ(0, program(Ip.c_str(), 0x00200F00, 1, 2, 0x00200000, 2048, 0, 0, 0, 0, "short", "2", "", file.c_str(),
                         nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"BOOT 103 00200000"}), Erases());
    ASSERT_EQ(0, read(Ip.c_str(), 0x00200F00, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], name, version, text));
    // The earlier run wrote to the same entry address. The new sum can be read because the sector
    // was erased before the entry was written again.
    EXPECT_EQ(Sum(image), w[4]);
}

TEST_F(BsysTest, Cpu38ChecksumZeroWithoutLengthBecomesAllOnes) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    const std::string file = Dir.File("app.s19");
    WriteText(file, SRecordImage(0x00300000, Pattern(64, 1)));
    // Neither a length nor a checksum is given, so there is no range to add up, and the entry
    // holds 0xFFFFFFFF as its sum.
    ASSERT_EQ(0, Lib->Fn<Program38Fn>("BsysProgramApplication")(Ip.c_str(), 0x00310000, 0, 0, 0x00300000, 0, 0, 0, 0,
                                                                  0, "n", "v", "x", file.c_str(), nullptr, nullptr));
    u32 w[8] = {};
    char name[21], version[17], text[257];
    ASSERT_EQ(0, Lib->Fn<Read38Fn>("BsysReadApplicationInfo")(Ip.c_str(), 0x00310000, &w[0], &w[1], &w[2], &w[3],
                                                               &w[4], &w[5], &w[6], &w[7], name, version, text));
    EXPECT_EQ(0xFFFFFFFFu, w[4]);
    EXPECT_STREQ("x", text); // a text makes the entry an executable one, which reads as kind 2
}

// A damaged image must not cost the board its software: nothing is erased or written.
TEST_F(BsysTest, DamagedImageIsRefusedBeforeTheFlashIsErased) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    std::string text = SRecordImage(0x00200000, Pattern(1024, 3));
    // Offset 12 is the first data digit of an S3 record, after the type, two count digits and
    // eight address digits. The 31 records before it are correct, so the damage shows only if the
    // file is read to its end before the erase.
    text[text.rfind("S3") + 12] = 'g';
    const std::string file = Dir.File("bad.s19");
    WriteText(file, text);
    EXPECT_EQ(-4007, Lib->Fn<Program38Fn>("BsysProgramApplication")(Ip.c_str(), 0x00210000, 0, 0, 0x00200000, 1024, 0,
                                                                      0, 0, 0, "n", "v", "", file.c_str(), nullptr,
                                                                      OnMessage));
    EXPECT_TRUE(Erases().empty());
    EXPECT_TRUE(Sim->JournalLines("BOOT 104").empty());
    EXPECT_TRUE(Sim->JournalLines("BOOT 102").empty());
    // The failure is reported to the message callback too, with the same code as the result.
    EXPECT_TRUE(Said("Programming application failed (error: -4007)!"));
}

TEST_F(BsysTest, Cpu38ProgramsTheBootSystemThroughTheHelpLoader) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    // Help loader: its information block at 0x00100000 and 256 bytes of code at 0x00100400.
    const Bytes helpCode = Pattern(256, 21);
    // The block has the layout of an application entry: a marker of 16 bytes, then at offsets 24,
    // 28 and 32 the address, length and byte sum of the code, and the name at 48.
    Bytes helpBlock(340, 0);
    std::memcpy(helpBlock.data(), "LoadInfoLoadInfo", 16);
    PutWord(helpBlock, 24, 0x00100400);
    PutWord(helpBlock, 28, 256);
    PutWord(helpBlock, 32, Sum(helpCode));
    std::memcpy(helpBlock.data() + 48, "HelpLoader", 10);
    const std::string help = Dir.File("help.s19");
    // Two images one after the other leave an end record and a second header in the middle of the
    // file.
    std::string helpText = SRecordImage(0x00100000, helpBlock);
    helpText += SRecordImage(0x00100400, helpCode);
    WriteText(help, helpText);
    // The second pass differs only in the checksum of the boot code, which is 1 too high. It shows
    // that a wrong sum stops the sequence after the first reboot.
    for (bool sound : {true, false}) {
        const Bytes bootCode = Pattern(512, 22);
        Bytes bootBlock(340, 0);
        std::memcpy(bootBlock.data(), "BootInfoBootInfo", 16);
        PutWord(bootBlock, 24, 0x00040400);
        PutWord(bootBlock, 28, 512);
        PutWord(bootBlock, 32, Sum(bootCode) + (sound ? 0 : 1));
        std::memcpy(bootBlock.data() + 48, "RedBoot", 7);
        const std::string boot = Dir.File("boot.s19");
        WriteText(boot, SRecordImage(0x00040100, bootBlock) + SRecordImage(0x00040400, bootCode));
        // Journal and messages are emptied in each pass, so the counts below belong to one run.
        Sim->ClearJournal();
        gMessages.clear();
        const int r = Lib->Fn<Boot38Fn>("BsysProgramBootsystem")(Ip.c_str(), boot.c_str(), help.c_str(), OnProgress,
                                                                 OnMessage);
        if (sound) {
            EXPECT_EQ(0, r);
            EXPECT_TRUE(Said("Programming Help-Loader from file..."));
            EXPECT_TRUE(Said("Programming Red-Boot from file..."));
            // Two reboots: one on the way into the help loader, one into the new boot system.
            EXPECT_EQ(2u, Sim->JournalLines("BOOT 115").size());
            EXPECT_EQ("BOOT 103 00100000", Erases().back()); // the help loader's entry goes at the end
            // 23 erases in all, counting the final one of the help loader's entry.
            EXPECT_EQ(16u + 6u + 1u, Erases().size());
        } else {
            // The new boot system fails its check, so the second reboot does not take place.
            EXPECT_EQ(-3, r);
            EXPECT_EQ(1u, Sim->JournalLines("BOOT 115").size());
        }
    }
    // A damaged boot-loader file is refused before anything is erased.
    const std::string bad = Dir.File("bad.s19");
    // A record that ends after its type, with no count or address.
    WriteText(bad, "S1\n");
    Sim->ClearJournal();
    EXPECT_EQ(-4007, Lib->Fn<Boot38Fn>("BsysProgramBootsystem")(Ip.c_str(), bad.c_str(), help.c_str(), nullptr, nullptr));
    EXPECT_TRUE(Erases().empty());
}

TEST_F(BsysTest, Cpu38SetsTheWorkAddressAndReadsItsRecords) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    auto setIp = Lib->Fn<int(const char*, const char*)>("BsysSetWorkIP");
    // An address of three parts, and below it one with a part above 255, are refused with -10. The
    // journal shows that no request 211 was sent for either.
    EXPECT_EQ(-10, setIp(Ip.c_str(), "10.1.2"));
    EXPECT_EQ(-10, setIp(Ip.c_str(), "10.1.2.300"));
    EXPECT_TRUE(Sim->JournalLines("BOOT 211").empty());
    char name[21], version[17], ip1[17], ip2[17];
    u32 w[7];
    u16 value = 0;
    auto bootInfo = Lib->Fn<BootInfo38Fn>("BsysReadBootsystemInfo");
    ASSERT_EQ(0, bootInfo(Ip.c_str(), name, version, ip1, ip2, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &value));
    EXPECT_STREQ("RedBoot", name);
    EXPECT_STREQ("V2.01", version);
    EXPECT_STREQ("10.0.0.1", ip1);
    EXPECT_STREQ("10.0.0.5", ip2);
    EXPECT_EQ(3000, value);
    EXPECT_EQ(0, setIp(Ip.c_str(), "10.1.2.3"));
    EXPECT_EQ(std::vector<std::string>{"BOOT 211 10.1.2.3"}, Sim->JournalLines("BOOT 211"));
    // Setting the address also reboots the board, which ends the connection; hence the -3003
    // below.
    EXPECT_EQ(std::vector<std::string>{"BOOT 115 0"}, Sim->JournalLines("BOOT 115"));
    EXPECT_EQ(-3003, Lib->Fn<int()>("BsysIsConnected")());
    // The library connects again by itself. The simulator still answers at its loopback address;
    // only the stored work address has changed.
    ASSERT_EQ(0, bootInfo(Ip.c_str(), name, version, ip1, ip2, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &value));
    EXPECT_STREQ("10.1.2.3", ip2);
    u32 v[5];
    // Twelve hexadecimal digits and eight input digits, each with a terminating zero.
    char mac[13], inputs[9];
    Target_Memory_InfoT m[5];
    ASSERT_EQ(0, Lib->Fn<HardwareFn>("BsysReadHardwareInfo")(Ip.c_str(), &v[0], &v[1], &v[2], &v[3], mac, &m[0], &m[1],
                                                              &m[2], &m[3], &m[4], inputs, &v[4]));
    EXPECT_EQ((std::vector<u32>{123456, 0x1111, 0, 0x2222, 0x00380042}), std::vector<u32>(v, v + 5));
    EXPECT_STREQ("003822334455", mac);
    EXPECT_STREQ("10100101", inputs);
    // The second memory range is the flash, with the same size of 0x00400000 that the boot library
    // reports.
    EXPECT_EQ(0x00400000u, m[1].Size);
    EXPECT_EQ(1u, m[2].Third);
    EXPECT_EQ(0u, m[0].Base);
    // Index checks of the serial form.
    EXPECT_EQ(-3002, Lib->Fn<int(i32, i32, const char*)>("BsysSetWorkIPbyComPort")(4, 0, "10.1.2.3"));
    EXPECT_EQ(-3002, Lib->Fn<int(i32, i32, const char*)>("BsysSetWorkIPbyComPort")(0, 5, "10.1.2.3"));
}

TEST_F(BsysTest, Cpu38ReusesTheConnectionForTheSameAddress) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    auto connect = Lib->Fn<int(const char*)>("BsysConnect");
    ASSERT_EQ(0, connect(Ip.c_str()));
    // The second call finds the address unchanged and keeps the connection, so the journal shows a
    // single PROBE.
    ASSERT_EQ(0, connect(Ip.c_str()));
    EXPECT_EQ(1u, Sim->JournalLines("PROBE").size());
    EXPECT_EQ(0, Lib->Fn<int()>("BsysIsConnected")());
    // A further call gives another address of this process, so both simulators can run side by
    // side.
    const std::string other = LoopbackAddress();
    Simulator second({"--udp", other});
    ASSERT_EQ(0, connect(other.c_str()));
    EXPECT_EQ(1u, second.JournalLines("PROBE").size());
    // Disconnecting here matters because the second simulator ends with the test body, before
    // TearDown runs.
    EXPECT_EQ(0, Lib->Fn<int()>("BsysDisconnect")());
    EXPECT_EQ(-3003, Lib->Fn<int()>("BsysIsConnected")());
}

TEST_F(BsysTest, Cpu38FindsAndDeletesApplications) {
    Start("cpu38", "RQCPU38BOOTLIBCX");
    const std::string file = Dir.File("app.s19");
    WriteText(file, SRecordImage(0x00200000, Pattern(256, 4)));
    auto program = Lib->Fn<Program38Fn>("BsysProgramApplication");
    // The image ends at 0x00200100, so the entry fits behind it in the same sector.
    ASSERT_EQ(0, program(Ip.c_str(), 0x00200F00, 0, 0, 0x00200000, 256, 0, 0, 0, 0, "Alpha", "1", "", file.c_str(),
                         nullptr, nullptr));
    Boards::TCPU38_TargetApplicationInfo entries[4] = {};
    auto find = Lib->Fn<int(const char*, const char*, i32, Boards::TCPU38_TargetApplicationInfo*)>("BsysFindApplicationInfo");
    // The search text needs to match only the start of the name: Alp finds Alpha. The result is
    // the number of entries found.
    EXPECT_EQ(1, find(Ip.c_str(), "Alp", 4, entries));
    EXPECT_STREQ("Alpha", entries[0].Name);
    EXPECT_EQ(-4014, find(Ip.c_str(), "Beta", 4, entries));
    auto remove = Lib->Fn<int(const char*, const char*)>("BsysDeleteApplication");
    // Returns how many entries were deleted. The second call finds none and gives -4014, as the
    // search does.
    EXPECT_EQ(1, remove(Ip.c_str(), "Alpha"));
    EXPECT_EQ(-4014, remove(Ip.c_str(), "Alpha"));
    EXPECT_EQ(-4014, find(Ip.c_str(), "Alp", 4, entries));
    // Starting goes by address and not by name, so it still succeeds after the deletion. The board
    // then leaves the boot system, and the connection is dropped.
    EXPECT_EQ(0, Lib->Fn<int(const char*, u32)>("BsysStartApplicationInfo")(Ip.c_str(), 0x00200F00));
    EXPECT_EQ(-3003, Lib->Fn<int()>("BsysIsConnected")());
}

// ---- CPU51

TEST_F(BsysTest, Cpu51ReadsAndMovesTheWorkAddress) {
    Start("cpu51", "RQ51LIBCX");
    char name[21], version[17], ip1[17], ip2[17];
    u32 w[4];
    u16 value = 0;
    auto bootInfo = Lib->Fn<BootInfo51Fn>("BsysReadBootsystemInfo");
    // This board's record has four words where the CPU38 has seven, so the function type differs
    // although the name of the export is the same.
    ASSERT_EQ(0, bootInfo(Ip.c_str(), name, version, ip1, ip2, &w[0], &w[1], &w[2], &w[3], &value));
    EXPECT_STREQ("BOOT51", name);
    EXPECT_STREQ("10.0.0.5", ip2); // the first entry is empty, the second holds it
    auto setIp = Lib->Fn<int(const char*, const char*)>("BsysSetWorkIP");
    EXPECT_EQ(-10, setIp(Ip.c_str(), "1.2.3"));
    // Unlike the CPU38 library, which returns 0, a change here returns a positive number that goes
    // up by one with each new address: 2 now and 3 for the next.
    EXPECT_EQ(2, setIp(Ip.c_str(), "10.0.0.9"));
    ASSERT_EQ(0, bootInfo(Ip.c_str(), name, version, ip1, ip2, &w[0], &w[1], &w[2], &w[3], &value));
    EXPECT_STREQ("10.0.0.9", ip2);
    EXPECT_EQ(3, setIp(Ip.c_str(), "10.0.0.10"));
    u32 v[5];
    char mac[13], inputs[9];
    Target_Memory_InfoT m[5];
    ASSERT_EQ(0, Lib->Fn<HardwareFn>("BsysReadHardwareInfo")(Ip.c_str(), &v[0], &v[1], &v[2], &v[3], mac, &m[0], &m[1],
                                                              &m[2], &m[3], &m[4], inputs, &v[4]));
    EXPECT_EQ(0x00510001u, v[0]);
    EXPECT_STREQ("005122334455", mac);
    EXPECT_STREQ("0101", inputs);
    EXPECT_EQ(0xAu, v[4]);
    // The flash of this board starts at 0x02000000, which is why the images below are placed
    // there.
    EXPECT_EQ(0x02000000u, m[1].Base);
    EXPECT_EQ(0x10000u, m[0].Third);
    EXPECT_EQ(0, Lib->Fn<int(const char*, u32)>("BsysStartApplication")(Ip.c_str(), 0x02000400));
    EXPECT_EQ(std::vector<std::string>{"BOOT 114 02000400"}, Sim->JournalLines("BOOT 114"));
    // As on the CPU38, starting an application ends the connection. The reboot below is given the
    // address and connects anew.
    EXPECT_EQ(-3003, Lib->Fn<int()>("BsysIsConnected")());
    EXPECT_EQ(0, Lib->Fn<int(const char*, i32)>("BsysReboot")(Ip.c_str(), 1));
    EXPECT_EQ("BOOT 115 1", Sim->JournalLines("BOOT 115").back());
}

TEST_F(BsysTest, Cpu51ProgramsAnApplicationAndBringsTheEpldUpToDate) {
    Start("cpu51", "RQ51LIBCX");
    const Bytes image = Pattern(1024, 31);
    const std::string file = Dir.File("app.s19"), f1 = Dir.File("f1.jed"), f2 = Dir.File("f2.jed");
    WriteText(file, SRecordImage(0x02000000, image));
    WriteFuseFiles(f1, f2, FuseRows(5));
    auto program = Lib->Fn<Program51Fn>("BsysProgramApplication");
    // The fuse files and the EPLD's version text travel with the application. The checksum is
    // again 0, to be worked out from the image.
    ASSERT_EQ(0, program(Ip.c_str(), 0x02010000, 1, 2, 0x02000000, 1024, 0, "App51", "V3", file.c_str(), f1.c_str(),
                         f2.c_str(), "CPU51 EPLD", OnProgress, OnMessage));
    EXPECT_TRUE(Said("Program EPLD ..."));
    // The EPLD does not hold these fuses yet, so each of its 118 rows is sent once.
    EXPECT_EQ(118u, Sim->JournalLines("BOOT 108").size());
    EXPECT_NE(gProgress.end(), std::find_if(gProgress.begin(), gProgress.end(), [](int p) { return p > 0 && p < 1000; }));
    u32 w[5];
    char name[21], version[17], user[21];
    ASSERT_EQ(0, Lib->Fn<Read51Fn>("BsysReadApplicationInfo")(Ip.c_str(), 0x02010000, &w[0], &w[1], &w[2], &w[3], &w[4],
                                                               name, version, user));
    EXPECT_EQ(Sum(image), w[4]);
    EXPECT_STREQ("App51", name);
    // The entry keeps the EPLD's version text in its last field.
    EXPECT_STREQ("CPU51 EPLD", user);
    // The EPLD is up to date now: a second run only verifies it. A damaged fuse file erases nothing.
    Sim->ClearJournal();
    gMessages.clear();
    ASSERT_EQ(0, program(Ip.c_str(), 0x02010000, 1, 2, 0x02000000, 1024, 0, "App51", "V3", file.c_str(), f1.c_str(),
                         f2.c_str(), "CPU51 EPLD", nullptr, OnMessage));
    EXPECT_FALSE(Said("Program EPLD ..."));
    EXPECT_TRUE(Sim->JournalLines("BOOT 108").empty());
    // Only the first fuse file is damaged; the image and the second fuse file stay correct. The
    // refusal has to come before the first erase.
    WriteText(f1, "no fuse data\n");
    Sim->ClearJournal();
    EXPECT_EQ(-4007, program(Ip.c_str(), 0x02010000, 1, 2, 0x02000000, 1024, 0, "App51", "V3", file.c_str(), f1.c_str(),
                             f2.c_str(), "CPU51 EPLD", nullptr, nullptr));
    EXPECT_TRUE(Erases().empty());
    // A blank line is an error in the CPU51 board's S-record files.
    WriteFuseFiles(f1, f2, FuseRows(5));
    // The fuse files are sound again, so the blank line is the only fault left. The CPU38 library
    // accepts such a line.
    WriteText(file, SRecordImage(0x02000000, image) + "\n");
    EXPECT_EQ(-4007, program(Ip.c_str(), 0x02010000, 1, 2, 0x02000000, 1024, 0, "App51", "V3", file.c_str(), f1.c_str(),
                             f2.c_str(), "CPU51 EPLD", nullptr, nullptr));
    EXPECT_TRUE(Erases().empty());
    // Record by record: continuing records are still written one by one.
    Sim->ClearJournal();
    WriteText(file, SRecordImage(0x02000000, image));
    ASSERT_EQ(0, program(Ip.c_str(), 0x02010000, 1, 2, 0x02000000, 1024, 0, "App51", "V3", file.c_str(), f1.c_str(),
                         f2.c_str(), "CPU51 EPLD", nullptr, nullptr));
    // The CPU38 library would collect these adjoining records into larger blocks; here the first
    // write has the 32 bytes of a single record.
    EXPECT_EQ("BOOT 104 02000000 32", Sim->JournalLines("BOOT 104").front());
}

TEST_F(BsysTest, Cpu51ReprogramsBothBootSystemCopies) {
    Start("cpu51", "RQ51LIBCX");
    // The block of this board is shorter: 80 bytes with the name at 36 and the version at 56. The
    // bytes left at zero end both texts, so a version may have at most 23 characters here.
    auto block = [](const char* version) {
        Bytes b(80, 0);
        std::memcpy(b.data(), "BootInfoBootInfo", 16);
        std::memcpy(b.data() + 36, "BOOT51", 6);
        std::memcpy(b.data() + 56, version, std::strlen(version));
        return b;
    };
    const std::string a = Dir.File("a.s19"), b = Dir.File("b.s19");
    // Each copy has its block at its own base, 0x05010000 for A and 0x05020000 for B, with the
    // code 0x400 above it.
    WriteText(a, SRecordImage(0x05010000, block("V2.00 A  67890a")) + SRecordImage(0x05010400, Pattern(256, 1)));
    WriteText(b, SRecordImage(0x05020000, block("V2.00 B  67890b")) + SRecordImage(0x05020400, Pattern(256, 2)));
    // The signature is the one used for the CPU38, but the second file is boot system copy B here
    // and not a help loader.
    auto program = Lib->Fn<Boot38Fn>("BsysProgramBootsystem");
    ASSERT_EQ(0, program(Ip.c_str(), a.c_str(), b.c_str(), OnProgress, OnMessage));
    EXPECT_TRUE(Said("Programming Boot System B from file..."));
    EXPECT_TRUE(Said("Programming Boot System A from file..."));
    // One reboot for each copy: the board must run from one of them while the other is replaced.
    EXPECT_EQ(2u, Sim->JournalLines("BOOT 115").size());
    char name[21], version[17], ip1[17], ip2[17];
    u32 w[4];
    u16 value = 0;
    ASSERT_EQ(0, Lib->Fn<BootInfo51Fn>("BsysReadBootsystemInfo")(Ip.c_str(), name, version, ip1, ip2, &w[0], &w[1],
                                                                  &w[2], &w[3], &value));
    // After both steps the board runs copy A again, now in the new version.
    EXPECT_STREQ("V2.00 A  67890a", version);
    EXPECT_STREQ("10.0.0.5", ip2); // the work address went along into the new copy
    // A damaged copy is refused before either copy is erased.
    WriteText(b, SRecordImage(0x05020000, block("V2.00 B  67890b")) + "S1FF\n");
    Sim->ClearJournal();
    EXPECT_EQ(-4007, program(Ip.c_str(), a.c_str(), b.c_str(), nullptr, nullptr));
    EXPECT_TRUE(Erases().empty());
    // A copy B that does not say it is B: after the reboot the board is taken to run A, and A is skipped.
    WriteText(b, SRecordImage(0x05020000, block("V2.00 B  67890x")));
    EXPECT_EQ(1, program(Ip.c_str(), a.c_str(), b.c_str(), nullptr, nullptr));
}

} // namespace BsysTests
