// The configuration page's instrument steps against the plate simulator on a loopback address of the test's own:
// the address rule, the version of a release, a release checked whole before the board is touched, the unlock
// image and the serial number write with its read-back.

#include "service/overview/InstrumentProgrammingSteps.h"

#include "instrument/controller/IaProgramInstrument.h"
#include "instrument/controller/IaProgrammingDatFile.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace InstrumentConfigurationTests {

using namespace DeviceOverview;
using namespace ControllerAccess;
using namespace ControllerTestKit;

const int kWaitsScaled = (::setenv("TN_BOARD_WAIT_PERCENT", "1", 1), 0);

TEST(InstrumentAddressRule, AtLeastSevenCharactersWithoutTheBlanksAround) {
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {{"1.2.3", false},   {"1.2.34", false},     {"   1.2.34   ", false}, {"", false},
                 {"1.2.3.4", true},  {"  10.0.0.1  ", true}, {"\t1.2.3.4", true},    {"       ", false}};
    for (const auto& c : cases) EXPECT_EQ(c.taken, IpAddressAcceptable(c.typed)) << '"' << c.typed << '"';
}

TEST(InstrumentReleaseVersion, TheApplicationSectionsVersionOrQuestionMarks) {
    TnTest::TempFolder dir;
    WriteText(dir.File("with.dat"), "[RQ38Application]\nName=PLATEAPP\nVersion=2.1.0.0007\n");
    WriteText(dir.File("without.dat"), "[RQ38Application]\nName=PLATEAPP\n");
    WriteText(dir.File("empty.dat"), "[RQ38Application]\nVersion=\n");
    EXPECT_EQ("2.1.0.0007", DatFileVersion(dir.File("with.dat")));
    EXPECT_EQ("???", DatFileVersion(dir.File("without.dat")));
    EXPECT_EQ("", DatFileVersion(dir.File("empty.dat")));
}

TEST(InstrumentUnlockImage, TheDigestRecordedAtBuildTimeGuardsTheImage) {
    const TUnlockImage& image = UnlockImage();
    ASSERT_FALSE(image.Bytes.empty());
    EXPECT_EQ(64u, image.Sha256.size());
    EXPECT_EQ(image.Sha256, Sha256Hex(image.Bytes));
    EXPECT_NO_THROW(CheckUnlockImage(image));
    TUnlockImage damaged = image;
    damaged.Bytes[0] ^= 1;
    EXPECT_EQ("The unlock image is damaged: its digest differs from the one recorded",
              TnTest::MessageOf<Rtl::Exception>([&] { CheckUnlockImage(damaged); }));
    // A damaged image is refused before the board is connected.
    damaged.FactoryAddress = "127.0.0.1";
    EXPECT_THROW(UnlockCPU(damaged), Rtl::Exception);
    EXPECT_EQ(4u, ArticleNumbers().size());
    for (const auto& n : ArticleNumbers()) EXPECT_EQ(11u, n.size()) << n;
}

// The framework as the address change uses it: settings sections kept as lines, alarms as "number|source|text".
class SettingsFramework : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
public:
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void RaiseAlarm(int no, ServiceDefinitions::TAlarmAction, const std::string& source,
                    const std::vector<std::string>&, const std::string& text) override {
        Alarms.push_back(std::to_string(no) + "|" + source + "|" + text);
    }
    void RaiseError(int, ServiceDefinitions::TAlarmAction, const std::string&, const std::vector<std::string>&,
                    const std::string&) override {}
    void SetConfigurationSettings(const std::string& section, Rtl::TStrings* settings) override {
        Sections[section] = settings->Text();
    }
    Rtl::TStringList* GetConfigurationSettings(const std::string& section) override {
        auto* list = new Rtl::TStringList;
        list->SetText(Sections[section]);
        return list;
    }
    std::string TranslateString(const std::string& text) override { return text; }
    void FindTab(const std::string&, Rtl::TObject*) override {}
    std::map<std::string, std::string> Sections;
    std::vector<std::string> Alarms;
};

TEST(InstrumentAddressChange, ATooShortAddressIsRefusedAndALongerOneStoredAsTyped) {
    SettingsFramework fw;
    fw.Sections["Instrument"] = "Port=5100\nIPAddress=10.0.0.5\n";
    EXPECT_EQ("", ChangeIpAddress(fw, " 1.2.3 ", nullptr));
    EXPECT_EQ((std::vector<std::string>{"650000005|Thermion 7 Service Software|650000005 The IP-Address could not "
                                        "be changed. \" 1.2.3 \" is not a valid address !"}),
              fw.Alarms);
    EXPECT_EQ("Port=5100\nIPAddress=10.0.0.5\n", fw.Sections["Instrument"]);
    EXPECT_EQ("  10.0.0.7 ", ChangeIpAddress(fw, "  10.0.0.7 ", nullptr));
    EXPECT_EQ(1u, fw.Alarms.size());
    std::unique_ptr<Rtl::TStringList> stored(fw.GetConfigurationSettings("Instrument"));
    EXPECT_EQ("  10.0.0.7 ", stored->Values("IPAddress"));
    EXPECT_EQ("5100", stored->Values("Port"));
}

TEST(InstrumentConnectionTest, ThreeAnswers) {
    (void)kWaitsScaled;
    auto clock = std::make_shared<TIaProgramClock>();
    clock->Percent = 1;
    const std::string running = LoopbackAddress(), bootOnly = LoopbackAddress(), none = LoopbackAddress();
    PlateSim app(running, {}), board(bootOnly, {"--boot-only"});
    const TConnectionAnswer a = TestConnection(running, app.ControlPort(), clock);
    const TConnectionAnswer b = TestConnection(bootOnly, board.ControlPort(), clock);
    const TConnectionAnswer c = TestConnection(none, app.ControlPort(), clock);
    EXPECT_EQ(TConnectionAnswer::caSoftwareRunning, a);
    EXPECT_EQ(TConnectionAnswer::caBoardOnly, b);
    EXPECT_EQ(TConnectionAnswer::caNoConnection, c);
    EXPECT_EQ("Network Connection ready !\n\nInstrument Software running...", ConnectionAnswerText(a));
    EXPECT_EQ("Network Connection ready !\n\nInstrument Software not running !", ConnectionAnswerText(b));
    EXPECT_EQ("No Instrument Network Connection !", ConnectionAnswerText(c));
    EXPECT_EQ(ServiceDefinitions::mtInformation, ConnectionAnswerType(a));
    EXPECT_EQ(ServiceDefinitions::mtWarning, ConnectionAnswerType(b));
    EXPECT_EQ(ServiceDefinitions::mtError, ConnectionAnswerType(c));
}

class InstrumentProgrammingTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        (void)kWaitsScaled;
        Ip = LoopbackAddress();
        Sim = std::make_unique<PlateSim>(Ip, args);
    }
    void TearDown() override { TRqCPU38BootLibLL::GetInstance().Target_Close(); }
    // A release of the application and one controller; which file is damaged is the test's choice.
    void WriteRelease(const std::string& version, bool damagedApp = false, bool damagedController = false) {
        std::string app = SRecordImage(0x00300000, Pattern(256, 3));
        if (damagedApp) app.insert(app.find('\n') + 3, "Z");
        std::string ctrl = SRecord(1, 0x1000, Pattern(32, 7));
        if (damagedController) ctrl[4] = 'x';
        WriteText(Dir.File("app.s19"), app);
        WriteText(Dir.File("ctrl-a.s19"), ctrl);
        WriteText(Dir.File("release.dat"),
                  "[RQ38Application]\nInfoAddress=$00310000\nStartAddress=$00300000\nRomCRCStart=$00300000\n"
                  "RomCRCSize=256\nName=PLATEAPP\nVersion=" +
                      version +
                      "\nProgramFile=app.s19\n[Controller Software 1]\nSlave Address=5\nSub Slave Address=0\n"
                      "ExArticleNr=DEFAULT\nProtocol Type=0\nController Program File=ctrl-a.s19\n");
    }
    TDownloadSetup Download() {
        TDownloadSetup s;
        s.Address = Ip;
        s.ControlPort = Sim->ControlPort();
        s.DatFile = Dir.File("release.dat");
        s.Unlock.FactoryAddress = Ip; // the board's factory address is this simulator's
        s.Clock->Percent = 1;
        s.OnMessage = [this](const std::string& m) { Messages.push_back(m); };
        s.OnProgress = [this](int v) { Progress.push_back(v); };
        return s;
    }
    std::string RunningVersion() {
        TIaControlChannelCommands c;
        c.Port = Sim->ControlPort();
        c.Clock->Percent = 1;
        TRTTargetAppInfo info;
        c.GetRTAppInfo(Ip, info);
        return info.Version;
    }
    TnTest::TempFolder Dir;
    std::string Ip;
    std::unique_ptr<PlateSim> Sim;
    std::vector<std::string> Messages;
    std::vector<int> Progress;
};

TEST_F(InstrumentProgrammingTest, ADamagedImageIsRefusedBeforeAnythingIsDeletedOrSent) {
    Start({"--ctrl-status", "-2"});
    const std::string before = RunningVersion();
    for (const auto& [app, controller] : {std::pair{true, false}, std::pair{false, true}}) {
        WriteRelease("2.0.0.0002", app, controller);
        const std::size_t requests = Sim->Journal().size();
        EXPECT_THROW(DownloadRelease(Download()), EProgramInstrumentError);
        EXPECT_EQ(requests, Sim->Journal().size()) << "app " << app;
        EXPECT_EQ(before, RunningVersion());
    }
    // A missing image is refused the same way.
    WriteRelease("2.0.0.0002");
    std::remove(Dir.File("ctrl-a.s19").c_str());
    const std::size_t requests = Sim->Journal().size();
    EXPECT_THROW(DownloadRelease(Download()), EProgramInstrumentError);
    EXPECT_EQ(requests, Sim->Journal().size());
    // So is a damaged unlock image, with a sound release.
    WriteText(Dir.File("ctrl-a.s19"), SRecord(1, 0x1000, Pattern(32, 7)));
    TDownloadSetup s = Download();
    s.Unlock.Bytes.back() ^= 0x80;
    EXPECT_THROW(DownloadRelease(s), Rtl::Exception);
    EXPECT_EQ(requests, Sim->Journal().size());
    EXPECT_TRUE(Sim->JournalLines("BOOT 102").empty());
    EXPECT_EQ(before, RunningVersion());
}

TEST_F(InstrumentProgrammingTest, ApplicationAndControllersAreDownloadedWithProgress) {
    Start({"--ctrl-status", "-2"});
    WriteRelease("2.0.0.0002");
    DownloadRelease(Download());
    EXPECT_EQ("2.0.0.0002", RunningVersion());
    // The application was told to delete itself and reboot, and the unlock image went to its load address.
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 101").size());
    EXPECT_GE(Sim->JournalLines("CONTROL 102").size(), 1u);
    EXPECT_EQ(1u, Sim->JournalLines("BOOT 102 00A00000 16").size());
    EXPECT_NE(std::find(Messages.begin(), Messages.end(), "Programming Controller 'ctrl-a.s19' at SlaveNr=5, SubSlaveNr=0"),
              Messages.end());
    ASSERT_FALSE(Progress.empty());
    EXPECT_GT(*std::max_element(Progress.begin(), Progress.end()), 0);
}

TEST_F(InstrumentProgrammingTest, WithOnlyTheBootSystemTheApplicationIsDeletedThroughIt) {
    Start({"--boot-only", "--ctrl-status", "-2"});
    WriteRelease("2.0.0.0003");
    DownloadRelease(Download());
    EXPECT_TRUE(Sim->JournalLines("CONTROL 101").empty());
    EXPECT_EQ("2.0.0.0003", RunningVersion());
}

TEST_F(InstrumentProgrammingTest, NoAnswerAtAllIsNoNetworkConnection) {
    Start({});
    WriteRelease("2.0.0.0002");
    TDownloadSetup s = Download();
    s.Address = LoopbackAddress(); // nothing serves there
    EXPECT_EQ("No Instrument Network Connection !",
              TnTest::MessageOf<Rtl::Exception>([&] { ResetUnlockCPU(s); }));
}

TEST_F(InstrumentProgrammingTest, SerialNumberWithAndWithoutArticleAndADifferingReadBack) {
    Start({"--boot-only"});
    std::vector<std::string> trace;
    const auto sink = [&](const std::string& t) { trace.push_back(t); };
    // No article: nothing is asked of the board.
    const std::size_t requests = Sim->Journal().size();
    EXPECT_EQ(TSerialProgramming::spNoArticle, ProgramSerialNumber(Ip, "", "12345678", sink));
    EXPECT_EQ(requests, Sim->Journal().size());
    EXPECT_TRUE(trace.empty());
    // Written and read back.
    EXPECT_EQ(TSerialProgramming::spWritten, ProgramSerialNumber(Ip, ArticleNumbers()[1], "12345678", sink));
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ("Connected to rqcpu38 in boot mode", trace[0]);
    EXPECT_EQ("Writing data to VKT eeprom", trace[1]);
    EXPECT_EQ("Reading data from VKT Eeprom", trace[2]);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Serial number: 12345678"), trace.end());
    TEpProductionData back;
    TRqCPU38BootLib::GetInstance().EpReadProductionData(Ip, back);
    EXPECT_EQ(1024u, back.EepromSize);
    EXPECT_EQ(800u, back.Word2);
    EXPECT_EQ(8u, back.Word3);
    EXPECT_EQ(ArticleNumbers()[1], back.ArticleNr);
}

TEST_F(InstrumentProgrammingTest, AReadBackThatDiffersIsAFailedWrite) {
    Start({"--boot-only", "--serial-stuck"});
    EXPECT_EQ(TSerialProgramming::spFailed,
              ProgramSerialNumber(Ip, ArticleNumbers()[0], "87654321", [](const std::string&) {}));
    // Everything else was written: only the serial number differs.
    TEpProductionData back;
    TRqCPU38BootLib::GetInstance().EpReadProductionData(Ip, back);
    EXPECT_EQ(1024u, back.EepromSize);
    EXPECT_EQ(ArticleNumbers()[0], back.ArticleNr);
    EXPECT_NE("87654321", back.SerialNr);
    // No board at all fails the same way, without raising.
    EXPECT_EQ(TSerialProgramming::spFailed,
              ProgramSerialNumber(LoopbackAddress(), ArticleNumbers()[0], "87654321", [](const std::string&) {}));
}

} // namespace InstrumentConfigurationTests
