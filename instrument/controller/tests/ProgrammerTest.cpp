// Board-library bindings, control-channel commands and the instrument programmer, end to end on the plate
// simulator over loopback.

#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/controller/IaBasicRQCPUAccess.h"
#include "instrument/controller/IaControllerInfoParser.h"
#include "instrument/controller/IaProgramInstrument.h"
#include "instrument/controller/IaRQ38DLLs.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace ProgrammerTests {

using namespace VKTModel;
using namespace ControllerTestKit;

// The slave controllers' fixed waits run at 1 % of their time.
const int kWaitsScaled = (::setenv("TN_BOARD_WAIT_PERCENT", "1", 1), 0);

// Each test calls Start first, because Programmer and Commands read the control port from Sim. The
// tests then judge a run from two sides: Messages and Progress hold what the programmer reported,
// and the simulator's journal holds what reached the plate.
class ProgrammerTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        (void)kWaitsScaled;
        Ip = LoopbackAddress();
        Sim = std::make_unique<PlateSim>(Ip, args);
    }
    // The event handlers capture the fixture, which outlives the programmer held in the test's
    // local variable. The file name is joined to Dir, so the description must be written there
    // before a programming call reads it.
    std::unique_ptr<TIaProgramInstrument> Programmer(TSupportedRQCPUType type, const std::string& dat) {
        auto p = std::make_unique<TIaProgramInstrument>(type);
        p->IPAddress = Ip;
        p->DatFileName = Dir.File(dat);
        p->Clock->Percent = 1;
        p->ControlCommands->Port = Sim->ControlPort();
        p->ControlCommands->CloseWaitMs = 20;
        p->OnProgrammingMessage = [this](void*, const std::string& m) { Messages.push_back(m); };
        p->OnProgrammingProgress = [this](void*, int v) { Progress.push_back(v); };
        return p;
    }
    // A channel apart from the programmer's own, so a test can question the plate without touching
    // the programmer's connection.
    std::unique_ptr<TIaControlChannelCommands> Commands() {
        auto c = std::make_unique<TIaControlChannelCommands>();
        c->Port = Sim->ControlPort();
        c->CloseWaitMs = 20;
        return c;
    }
    bool Said(const std::string& m) const { return std::find(Messages.begin(), Messages.end(), m) != Messages.end(); }
    int Count(const std::string& m) const { return int(std::count(Messages.begin(), Messages.end(), m)); }
    // Asks the application itself over the control channel, so it proves which version really
    // runs; it fails while just the boot system is up.
    std::string RunningVersion() {
        TRTTargetAppInfo info;
        Commands()->GetRTAppInfo(Ip, info);
        return info.Version;
    }

    // A CPU38 application image with its description.
    void WriteCpu38Release(const std::string& version, bool damaged = false) {
        // The 256 bytes at 0x00300000 match StartAddress, RomCRCStart and RomCRCSize in the
        // description below; change them together.
        std::string image = SRecordImage(0x00300000, Pattern(256, 3));
        if (damaged) image.insert(image.find('\n') + 3, "Z");
        WriteText(Dir.File("app.s19"), image);
        // The controller sections are appended, so one description serves application and
        // controller runs. A test that wants other sections has to change Controllers before this
        // call.
        WriteText(Dir.File("release.dat"), "[RQ38Application]\nInfoAddress=$00310000\nStartAddress=$00300000\n"
                                            "RomCRCStart=$00300000\nRomCRCSize=256\nName=PLATEAPP\nVersion=" +
                                                version + "\nProgramFile=app.s19\n" + Controllers);
    }
    void WriteControllerFiles() {
        WriteText(Dir.File("ctrl-a.s19"), SRecord(1, 0x1000, Pattern(32, 7)));
        // Two records back to back: 32 bytes from 0x1000 end where the second starts, at 0x1020.
        WriteText(Dir.File("ctrl-d.s19"), SRecord(1, 0x1000, Pattern(32, 8)) + SRecord(1, 0x1020, Pattern(32, 9)));
        // This replaces the whole description, including an application section written by
        // WriteCpu38Release.
        WriteText(Dir.File("release.dat"), Controllers);
    }

    // The lists pair up by position: ART-1 gets ctrl-a.s19, and DEFAULT gets ctrl-d.s19 for
    // articles not listed.
    std::string Controllers = "[Controller Software 1]\nSlave Address=5\nSub Slave Address=0\n"
                              "ExArticleNr=ART-1, DEFAULT\nProtocol Type=0, 0\n"
                              "Controller Program File=ctrl-a.s19, ctrl-d.s19\n";
    TnTest::TempFolder Dir;
    std::string Ip;
    std::unique_ptr<PlateSim> Sim;
    std::vector<std::string> Messages;
    std::vector<int> Progress;
};

// ---- bindings

struct Cpu38BootProbe : TRqCPU38BootLib {};

TEST_F(ProgrammerTest, MissingLibrariesAndFunctionsAreReportedAtTheirFirstCall) {
    EXPECT_EQ("Unable to load library: libSUPP51.so",
              TnTest::MessageOf<ERQCPULibError>([] { TRqCPU51SuppLib::GetInstance().SUPP_Open("127.0.0.1", 3001); }));
    // An object of its own, not the shared instance from GetInstance, so that Rebind does not
    // disturb other tests.
    Cpu38BootProbe probe;
    // This library can be loaded but lacks the boot function, so the failure moves from loading to
    // looking up the function, and it appears at the call, not here.
    probe.Rebind("libRQCPU38SUPPLIB.so");
    TRQCPUHardwareInfo hw;
    EXPECT_EQ("Unable to locate function BsysReadHardwareInfo in library libRQCPU38SUPPLIB.so",
              TnTest::MessageOf<ERQCPULibError>([&] {
                  probe.BsysReadHardwareInfo("127.0.0.1", hw.HwValues, hw.MacAddress, hw.Memory, hw.IOBits, hw.SystemId);
              }));
    // A negative result of the support library carries the library's own text for the number.
    TRqCPU38SuppLib& supp = TRqCPU38SuppLib::GetInstance();
    try {
        supp.CNTRL_Detach(); // nothing is open
        FAIL() << "no error";
    } catch (const ESupp38Error& e) {
        EXPECT_LT(e.ErrorCode, 0);
        // The number is taken from the exception because the test fixes just its sign; the text
        // for it must be the one the library itself returns.
        EXPECT_EQ("rqcpu38supplib.dll error " + std::to_string(e.ErrorCode) + ": " + supp.SUPP_ErrorTextGet(e.ErrorCode),
                  e.Message());
        EXPECT_NE("", supp.SUPP_ErrorTextGet(e.ErrorCode));
    }
    probe.Rebind("libNoSuchBoard.so");
    EXPECT_EQ("Unable to load library: libNoSuchBoard.so",
              TnTest::MessageOf<ERQCPULibError>([&] { probe.BsysReboot("127.0.0.1", 0); }));
}

TEST_F(ProgrammerTest, BootSystemAccessKeepsItsFunctionsAndKnowsWhenTheBootSystemAnswers) {
    Start({"--boot-only"});
    Cpu38BootProbe probe;
    // The first call looks the function up and the second reuses it: the lookup count stays at 1
    // while the journal shows that both reboots arrived.
    probe.BsysReboot(Ip, 0);
    probe.BsysReboot(Ip, 0);
    EXPECT_EQ(1, probe.LookupCount());
    EXPECT_EQ(2u, Sim->JournalLines("BOOT 115").size());
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    EXPECT_TRUE(boot.CheckConnection(Ip));
    TRTBootsystemInfo info;
    boot.GetRTBootsystemInfo(Ip, info);
    EXPECT_EQ("RedBoot", info.Name);
    EXPECT_EQ("10.0.0.5", info.AddressText2);
    TRTTargetAppInfoList apps;
    // The result is the number of applications found. It has to be an ASSERT, because the next
    // line reads the first entry.
    ASSERT_EQ(1, boot.FindRTAppInfos(Ip, "PLATEAPP", &apps));
    EXPECT_EQ("1.0.0.0001", apps[0].Version);
    TRQCPUHardwareInfo hw;
    boot.GetRTHardwareInfo(Ip, hw);
    EXPECT_EQ("003822334455", hw.MacAddress);
    EXPECT_EQ(0x00400000u, hw.Memory[1].Size);
}

TEST_F(ProgrammerTest, ABootSystemThatDoesNotAnswerIsNoConnection) {
    // Without --boot-only the simulator runs its application. CheckConnection then answers false;
    // it does not raise.
    Start({}); // the application runs: the boot system is silent
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    EXPECT_FALSE(boot.CheckConnection(Ip));
}

TEST_F(ProgrammerTest, ProductionDataFields) {
    Start({"--boot-only"});
    TRqCPU38BootLib& lib = TRqCPU38BootLib::GetInstance();
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    EXPECT_TRUE(boot.CheckConnection(Ip)); // leaves the library's default connection open
    // The values sit at the edges of their fields: 0xFFFF fills 16 bits, and Area is marked in its
    // first and last of 42 bytes. The spaces around the article number must be gone when it is
    // read back.
    TEpProductionData data;
    data.EepromSize = 2048;
    data.Word2 = 7;
    data.Word3 = 0xFFFF;
    data.ArticleNr = " A-123 ";
    data.SerialNr = "S12";
    data.Area[0] = 0x5A;
    data.Area[41] = 0xA5;
    lib.EpFormatProductionData(Ip, data);
    // A second object makes sure that the compared values come from the board and not from the
    // data just written.
    TEpProductionData back;
    lib.EpReadProductionData(Ip, back);
    EXPECT_EQ(2048u, back.EepromSize);
    EXPECT_EQ(0xFFFFu, back.Word3);
    EXPECT_EQ("A-123", back.ArticleNr);
    EXPECT_EQ("S12", back.SerialNr);
    EXPECT_EQ(0x5A, back.Area[0]);
    EXPECT_EQ(0xA5, back.Area[41]);
    std::string current;
    // A result other than 0 with an empty text says that no connection is open, so the production
    // data calls also ended the one CheckConnection had left.
    EXPECT_NE(0, TRqCPU38BootLibLL::GetInstance().Target_Get(current)); // closed again
    EXPECT_EQ("", current);
    {
        // The serial number lies right-aligned in its nine-byte field.
        TRqCPU38BootLibLL& ll = TRqCPU38BootLibLL::GetInstance();
        // The low-level calls work on an open target, so this block opens and closes it itself.
        ll.Target_Open("NET " + Ip);
        std::uint16_t v1 = 0, v2 = 0, v3 = 0;
        std::uint8_t f11[11], f9[9], f42[42];
        ll.Target_ReadProduction(v1, v2, v3, f11, f9, f42);
        ll.Target_Close();
        // The fields have fixed widths and no end marker, so the lengths are passed. "S12" is
        // preceded by six spaces to fill nine bytes, and "A-123" by six to fill eleven.
        EXPECT_EQ("      S12", std::string(reinterpret_cast<char*>(f9), 9));
        EXPECT_EQ("      A-123", std::string(reinterpret_cast<char*>(f11), 11));
    }
    TEpProductionData big = data;
    // 70000 does not fit the 16-bit field, whose limit is 65535. The new serial number is there to
    // show that the range check comes before the write: the board still returns "S12".
    big.EepromSize = 70000;
    big.SerialNr = "XYZ";
    EXPECT_THROW(lib.EpFormatProductionData(Ip, big), Rtl::ERangeError);
    lib.EpReadProductionData(Ip, back);
    EXPECT_EQ("S12", back.SerialNr);
    std::string mac, a1, a2;
    std::uint32_t v1 = 0, v2 = 0;
    lib.GetNetworkInfo(Ip, mac, a1, a2, v1, v2);
    // This call returns the address with dots between its bytes; the hardware information gives
    // the same address as plain digits.
    EXPECT_EQ("00.38.22.33.44.55", mac);
    EXPECT_EQ("255.255.255.0", a1);
    EXPECT_EQ(7u, v2);
}

// ---- control channel

TEST_F(ProgrammerTest, ControlChannelCommands) {
    Start({"--ctrl-format", "2"});
    auto commands = Commands();
    TIaControlChannelCommands& c = *commands;
    TRTTargetAppInfo app;
    c.GetRTAppInfo(Ip, app);
    EXPECT_EQ("PLATEAPP", app.Name);
    EXPECT_EQ("1.0.0.0001", app.Version);
    EXPECT_EQ(4u, app.InfoValues[4]);
    EXPECT_EQ(3, c.GetProjectPhaseID(Ip));
    TRTBootsystemInfo boot;
    c.GetRTBootsystemInfo(Ip, boot);
    EXPECT_EQ("RedBoot", boot.Name);
    EXPECT_EQ(7u, boot.NetValue);
    EXPECT_EQ("10.0.0.1", boot.AddressText2);
    TRQCPUHardwareInfo hw;
    c.GetRTHardwareInfo(Ip, hw);
    EXPECT_EQ(56u, hw.HwValues[0]);
    EXPECT_EQ(304u, hw.Memory[4].Fourth);
    EXPECT_EQ("00001111", hw.IOBits);
    EXPECT_EQ(42u, hw.SystemId);
    std::string info;
    c.GetControllerInfo(Ip, info);
    TRTControllerInfoList list;
    list.ReadFromString(info);
    EXPECT_EQ(2, list.Format);
    EXPECT_EQ(2, list.GetCount());
    std::string echo;
    // Message type 9999 comes back unchanged from the simulator, so the 3000 bytes test both
    // directions of the channel.
    EXPECT_EQ(std::string(3000, 'e'), c.TransmitControlMessage(Ip, 9999, std::string(3000, 'e'), echo, 5));
    EXPECT_EQ(10, c.SetRTWorkIP(Ip, "10.0.0.9"));
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 19 10.0.0.9").size());
    c.AllowNewerCtrlSW(Ip, true);
    // The flag is inverted on the wire: allowing newer software sends 0.
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 104 0").size());
    EXPECT_TRUE(Sim->WaitFor("CONTROL 102", 2));
}

TEST_F(ProgrammerTest, WorkAddressPositionsRunningOutAndRefusedConnections) {
    // With 995 positions used the plate reports 5 left, and SetRTWorkIP turns that into an
    // exception. The journal check after it shows that message 102 is still sent in that case.
    Start({"--ip-positions", "995"});
    auto commands = Commands();
    TIaControlChannelCommands& c = *commands;
    EXPECT_EQ("Reprogram boot software ! (5 IP address positions left)",
              TnTest::MessageOf<Rtl::Exception>([&] { c.SetRTWorkIP(Ip, "10.0.0.7"); }));
    EXPECT_TRUE(Sim->WaitFor("CONTROL 102"));
    c.DeleteAppAndReboot(Ip); // no application is left: the control channel closes
    // The deletion takes effect in the simulator's own time. Without this wait the next call could
    // still find the control channel open and the expected refusal would not come.
    ASSERT_TRUE(Sim->WaitFor("APP NONE"));
    try {
        c.GetProjectPhaseID(Ip);
        FAIL() << "connected";
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(10061, e.ErrorCode);
        // The text lacks the leading "10061, " that a plain TIaSocket puts before it.
        EXPECT_EQ("WINSOCK ERROR 10061: Connection refused", e.Message());
    }
}

// ---- the programmer

TEST_F(ProgrammerTest, ApplicationThroughTheRunningApplication) {
    Start({});
    WriteCpu38Release("2.0.0.0002");
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    // The whole path with a running application: delete it over the control channel, reboot into
    // the boot system, connect to that, program the image and start it. The messages below are
    // checked for presence, not for order.
    p->ProgramApplication();
    EXPECT_EQ("2.0.0.0002", RunningVersion());
    for (const char* m : {"Connecting RT Application", "Delete RT Application", "Reboot RT System",
                          "Connecting Bootsystem", "Programming application passed", "Start RT Application",
                          "RT Application started"})
        EXPECT_TRUE(Said(m)) << m;
    // This message belongs to the other path, where the boot system answers from the start and no
    // reboot is needed.
    EXPECT_FALSE(Said("Bootsystem running"));
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 101").size());
    EXPECT_NE(Progress.end(), std::find(Progress.begin(), Progress.end(), 1000));
    // 1000 is the full scale of the progress value and has to be the last one left standing.
    EXPECT_EQ(1000, p->LastProgress);
}

TEST_F(ProgrammerTest, ApplicationWithTheBootSystemRunning) {
    Start({"--boot-only"});
    WriteCpu38Release("3.0.0.0003");
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    p->ProgramApplication();
    EXPECT_TRUE(Said("Bootsystem running"));
    EXPECT_TRUE(Said("Delete RT Application"));
    EXPECT_FALSE(Said("Reboot RT System"));
    // The control channel was not used before the application was started.
    const std::vector<std::string> journal = Sim->Journal();
    auto first = [&](const std::string& prefix) {
        // rfind with position 0 tests for a prefix without searching the rest of the line.
        return std::find_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    // The start line must exist before positions are compared. If no CONTROL line is found the
    // search gives the end of the journal, which still counts as later.
    ASSERT_NE(journal.end(), first("APP RUNNING PLATEAPP 3.0.0.0003"));
    EXPECT_LT(first("APP RUNNING PLATEAPP 3.0.0.0003"), first("CONTROL"));
    EXPECT_TRUE(Sim->JournalLines("CONTROL 101").empty());
    EXPECT_EQ("3.0.0.0003", RunningVersion());
    EXPECT_EQ(1u, Sim->JournalLines("APP RUNNING PLATEAPP 3.0.0.0003").size());
}

TEST_F(ProgrammerTest, AnApplicationThatNeverAnswersIsGivenUpAndTheBootSystemTried) {
    Start({}); // the application runs, but on another port than the programmer asks: refused
    WriteCpu38Release("2.0.0.0002");
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    p->ControlCommands->Port = Sim->ControlPort() + 1;
    // Both ways fail: the control channel is refused on the wrong port, and the boot system is
    // silent because the application runs. The exception therefore comes from the boot library,
    // after the messages for both attempts.
    EXPECT_THROW(p->ProgramApplication(), EBootLibError);
    EXPECT_TRUE(Said("Connecting RT Application failed"));
    EXPECT_TRUE(Said("Connecting Bootsystem"));
    EXPECT_FALSE(Said("Delete RT Application"));
    // While refused, progress rises with the time waited (in steps of 50 per second of the 20-second wait); a
    // loaded machine may skip steps, so only the rise is certain.
    EXPECT_TRUE(std::any_of(Progress.begin(), Progress.end(), [](int p) { return p > 0 && p % 50 == 0 && p < 1000; }));
    // Asked on the right port, the old application still answers, so the failed run changed
    // nothing on the plate.
    EXPECT_EQ("1.0.0.0001", RunningVersion());
}

TEST_F(ProgrammerTest, ADamagedOrMissingFileIsRefusedBeforeAnythingIsDeletedOrErased) {
    Start({});
    WriteCpu38Release("2.0.0.0002", true);
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    EXPECT_EQ("File '" + Dir.File("app.s19") + "' is damaged: bad record in line 2",
              TnTest::MessageOf<EProgramInstrumentError>([&] { p->ProgramApplication(); }));
    // The same programmer is used again after its first refusal, now with the file gone.
    std::remove(Dir.File("app.s19").c_str());
    EXPECT_EQ("File '" + Dir.File("app.s19") + "' doesn't exist",
              TnTest::MessageOf<EProgramInstrumentError>([&] { p->ProgramApplication(); }));
    // Neither the delete command on the control channel nor boot command 103 may appear: the file
    // is checked before the plate is touched.
    EXPECT_TRUE(Sim->JournalLines("CONTROL 101").empty());
    EXPECT_TRUE(Sim->JournalLines("BOOT 103").empty());
    EXPECT_EQ("1.0.0.0001", RunningVersion());
    // A damaged controller file: the support channel is not even opened.
    WriteControllerFiles();
    // The length 13 is hexadecimal and promises 19 bytes, but just the two address bytes follow.
    // This must come after WriteControllerFiles, which would overwrite the file with a good one.
    WriteText(Dir.File("ctrl-d.s19"), "S1130000\n");
    TIaProgramCtrlSettingsList list;
    auto s = std::make_unique<TIaProgramCtrlSettings>();
    s->SlaveAddress = 5;
    s->ProgramFile = Dir.File("ctrl-d.s19");
    // The list takes ownership of the settings, so s is empty from here on.
    list.Add(std::move(s));
    EXPECT_EQ("File '" + Dir.File("ctrl-d.s19") + "' is damaged: bad record in line 1",
              TnTest::MessageOf<EProgramInstrumentError>([&] { p->ProgramSpecifiedControllers(&list); }));
    EXPECT_TRUE(Sim->JournalLines("PERCOM").empty());
    EXPECT_TRUE(Sim->JournalLines("SLAVE").empty());
}

TEST_F(ProgrammerTest, Cpu38BootSystemThroughTheHelpLoader) {
    Start({});
    const Bytes helpCode = Pattern(256, 21);
    // The information block of the loader: a 16-byte marker, the code's address at 24, its size at
    // 28, its sum at 32 and the name at 48. The zero fill ends the name. Address, size and sum
    // must agree with helpCode as it is placed in the file.
    Bytes helpBlock(340, 0);
    std::memcpy(helpBlock.data(), "LoadInfoLoadInfo", 16);
    PutWord(helpBlock, 24, 0x00100400);
    PutWord(helpBlock, 28, 256);
    PutWord(helpBlock, 32, Sum(helpCode));
    std::memcpy(helpBlock.data() + 48, "HelpLoader", 10);
    WriteText(Dir.File("help.s19"), SRecordImage(0x00100000, helpBlock) + SRecordImage(0x00100400, helpCode));
    const Bytes bootCode = Pattern(512, 22);
    Bytes bootBlock(340, 0);
    std::memcpy(bootBlock.data(), "BootInfoBootInfo", 16);
    PutWord(bootBlock, 24, 0x00040400);
    PutWord(bootBlock, 28, 512);
    PutWord(bootBlock, 32, Sum(bootCode));
    std::memcpy(bootBlock.data() + 48, "RedBoot", 7);
    std::memcpy(bootBlock.data() + 68, "V3.00", 5);
    // The block of 340 bytes from 0x00040100 ends at 0x00040254, so it does not reach the code at
    // 0x00040400.
    WriteText(Dir.File("boot.s19"), SRecordImage(0x00040100, bootBlock) + SRecordImage(0x00040400, bootCode));
    WriteText(Dir.File("release.dat"),
              "[RQ38Application]\nRQ38_BootSystem=boot.s19\nRQ38_BootSystemLoader=help.s19\n");
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    p->ProgramBootSystem();
    EXPECT_TRUE(Said("Programming Red-Boot from file..."));
    // Programming the boot system alone must not go on to start an application.
    EXPECT_FALSE(Said("Start RT Application"));
    TRTBootsystemInfo info;
    p->BootSystem->GetRTBootsystemInfo(Ip, info);
    // The version is read back from the board; it is the text placed at offset 68 of the boot
    // block.
    EXPECT_EQ("V3.00", info.Version);
}

TEST_F(ProgrammerTest, Cpu51BootSystemCopiesAndApplication) {
    Start({"--board", "cpu51", "--boot-only"});
    // The CPU51 block is laid out differently: 80 bytes with the name at 36 and the version at 56,
    // which leaves 24 bytes for the version. The 15 characters used here fit.
    auto block = [](const char* version) {
        Bytes b(80, 0);
        std::memcpy(b.data(), "BootInfoBootInfo", 16);
        std::memcpy(b.data() + 36, "BOOT51", 6);
        std::memcpy(b.data() + 56, version, std::strlen(version));
        return b;
    };
    // The two copies are separate images at their own addresses, 0x05010000 for A and 0x05020000
    // for B, and their version texts tell them apart.
    WriteText(Dir.File("a.s19"), SRecordImage(0x05010000, block("V2.00 A  67890a")) + SRecordImage(0x05010400, Pattern(256, 1)));
    WriteText(Dir.File("b.s19"), SRecordImage(0x05020000, block("V2.00 B  67890b")) + SRecordImage(0x05020400, Pattern(256, 2)));
    WriteText(Dir.File("app.s19"), SRecordImage(0x02020000, Pattern(256, 4)));
    WriteFuseFiles(Dir.File("fuse1.jed"), Dir.File("fuse2.jed"));
    WriteText(Dir.File("release.dat"),
              "[RQ51Application]\nRQ51_BootSystemA=a.s19\nRQ51_BootSystemB=b.s19\nInfoAddress=$02010000\n"
              "StartAddress=$02020000\nSumStart=$02020000\nSumSize=256\nName=PLATE51\nVersion=5.1.0.0001\n"
              "ProgramFile=app.s19\nEPLD_A=fuse1.jed\nEPLD_B=fuse2.jed\nUES=U1\n");
    auto p = Programmer(TSupportedRQCPUType::sctCPU51, "release.dat");
    // One programmer does both jobs in a row. The boot system is already up, so the application
    // step takes the path without a control-channel reboot.
    p->ProgramBootSystem();
    EXPECT_TRUE(Said("Programming Boot System B from file..."));
    EXPECT_TRUE(Said("Programming Boot System A from file..."));
    p->ProgramApplication();
    EXPECT_EQ("5.1.0.0001", RunningVersion());
    EXPECT_TRUE(Said("Bootsystem running"));
}

TEST_F(ProgrammerTest, ControllersWithTheDefaultFileAndNoSecondProgramming) {
    // ART-7 is not in the description, so the DEFAULT entry and with it ctrl-d.s19 must be chosen.
    // After one programming the status reads 0, so no second pass follows.
    Start({"--ctrl-status", "-2", "--ctrl-article", "ART-7"});
    WriteControllerFiles();
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    p->ProgramControllers();
    EXPECT_EQ(1, Count("Programming Controller 'ctrl-d.s19' at SlaveNr=5, SubSlaveNr=0"));
    EXPECT_EQ(1u, Sim->JournalLines("CONTROLLER PROGRAMMED").size());
    std::string info;
    Commands()->GetControllerInfo(Ip, info);
    TRTControllerInfoList list;
    list.ReadFromString(info);
    EXPECT_EQ(1, list.HeaderA);
    EXPECT_EQ(0, list.GetItem(0).StatusCode);
    EXPECT_EQ(1, Count("Reboot RT System"));
}

TEST_F(ProgrammerTest, ControllersStillWrongGetASecondPassButNoThird) {
    // With --ctrl-sticky the status stays wrong however often the controller is programmed. The
    // programmer must stop after two passes, and it returns without an exception.
    Start({"--ctrl-status", "-3", "--ctrl-article", "ART-1", "--ctrl-sticky", "--ctrl-format", "1"});
    WriteControllerFiles();
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    p->ProgramControllers();
    // Format 1 carries no article number: the default file is taken.
    EXPECT_EQ(2, Count("Programming Controller 'ctrl-d.s19' at SlaveNr=5, SubSlaveNr=0"));
    EXPECT_EQ(2u, Sim->JournalLines("CONTROLLER PROGRAMMED").size());
}

TEST_F(ProgrammerTest, AllControllersAreProgrammedWhenForced) {
    Start({"--ctrl-article", "ART-1"});
    WriteControllerFiles();
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    // The controller is in order here, so the normal run programs nothing. The forced run below
    // ignores the status and picks ctrl-a.s19 by the article number ART-1.
    p->ProgramControllers();
    EXPECT_TRUE(Sim->JournalLines("CONTROLLER PROGRAMMED").empty());
    p->ProgramAllControllers();
    EXPECT_EQ(1, Count("Programming Controller 'ctrl-a.s19' at SlaveNr=5, SubSlaveNr=0"));
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 103").size());
    EXPECT_TRUE(Said("Reset Controller SW download flag"));
    EXPECT_EQ(1u, Sim->JournalLines("CONTROLLER PROGRAMMED").size());
}

TEST_F(ProgrammerTest, ControllersWithoutAFileAndAnEmptyList) {
    Start({"--ctrl-status", "-2", "--ctrl-article", "ART-7", "--no-download-flag"});
    // There is no DEFAULT entry here, so ART-7 finds no file and the run must fail. The text has
    // to be set before WriteControllerFiles writes it out.
    Controllers = "[Controller Software 1]\nSlave Address=5\nExArticleNr=ART-1\nProtocol Type=0\n"
                  "Controller Program File=ctrl-a.s19\n";
    WriteControllerFiles();
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    EXPECT_EQ("SW File for Controller 'SLAVE1' at SlaveNr=5, SubSlaveNr=0 not defined (ExArticleNr='ART-7')",
              TnTest::MessageOf<EProgramInstrumentError>([&] { p->ProgramControllers(); }));
    // Library progress reports reach the events only when they change.
    p->OnProgrammingMessage = [this](void*, const std::string& m) {
        Messages.push_back(m);
        if (m == "Program Controllers")
            for (int v : {10, 10, 20}) TIaProgramInstrument::ProgressCallback(v);
    };
    TIaProgramCtrlSettingsList empty;
    p->ProgramSpecifiedControllers(&empty);
    EXPECT_EQ(1, int(std::count(Progress.begin(), Progress.end(), 10)));
    EXPECT_EQ(1, int(std::count(Progress.begin(), Progress.end(), 20)));
    EXPECT_EQ(0, TIaProgramInstrument::ProgressCallback(30)); // no programmer holds the lock: nothing is raised
    EXPECT_EQ(0, int(std::count(Progress.begin(), Progress.end(), 30)));
    // The simulator was started with --no-download-flag; resetting the flag then fails with this
    // message, and the run goes on.
    EXPECT_TRUE(Said("... not supported or failed"));
    EXPECT_TRUE(Said("Program Controllers"));
    EXPECT_TRUE(Sim->WaitFor("CONTROL 102"));
    // A null list is accepted. Over the failed run, the empty list and this call together, command
    // 103 is journalled once.
    p->ProgramSpecifiedControllers(nullptr);
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 103").size());
}

TEST_F(ProgrammerTest, ApplicationAndControllersWithAnUnreachableController) {
    Start({"--attach-error"});
    WriteCpu38Release("2.0.0.0002");
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    // The application is programmed first and the controllers are verified afterwards. The attach
    // error therefore ends the run with an exception while the new application already runs.
    EXPECT_EQ("HW Error, no access to Controller 'SLAVE1' at SlaveNr=5, SubSlaveNr=0",
              TnTest::MessageOf<EProgramInstrumentError>([&] { p->ProgramAppAndCtrls(); }));
    EXPECT_TRUE(Said("Verify Controller Boards"));
    EXPECT_EQ("2.0.0.0002", RunningVersion());
}

TEST_F(ProgrammerTest, AnAccessErrorThatNoControllerNamesStillFails) {
    Start({"--access-error", "--ctrl-status", "-2"});
    WriteCpu38Release("2.0.0.0002");
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    // The plate reports an access error overall, but no single controller can be named for it. The
    // run must still fail with this general text and not go on to program the controller that has
    // status -2.
    EXPECT_EQ("HW Error, no access to the controller boards (no controller reports the attach error)",
              TnTest::MessageOf<EProgramInstrumentError>([&] { p->ProgramAppAndCtrls(); }));
    EXPECT_TRUE(Sim->JournalLines("PERCOM").empty());
}

TEST_F(ProgrammerTest, ApplicationAndControllersInOneRun) {
    Start({"--ctrl-status", "-2"});
    WriteCpu38Release("2.0.0.0002");
    // The controller files are written one by one because WriteControllerFiles would replace the
    // description, and the application section would be lost.
    WriteText(Dir.File("ctrl-a.s19"), SRecord(1, 0x1000, Pattern(32, 7)));
    WriteText(Dir.File("ctrl-d.s19"), SRecord(1, 0x1000, Pattern(32, 8)));
    auto p = Programmer(TSupportedRQCPUType::sctCPU38, "release.dat");
    p->ProgramAppAndCtrls();
    EXPECT_EQ(1, Count("Programming Controller 'ctrl-a.s19' at SlaveNr=5, SubSlaveNr=0"));
    // The message for boards in order must be missing, since the controller had to be programmed
    // in this run.
    EXPECT_FALSE(Said("Controller Boards OK"));
    EXPECT_EQ("2.0.0.0002", RunningVersion());
}

} // namespace ProgrammerTests
