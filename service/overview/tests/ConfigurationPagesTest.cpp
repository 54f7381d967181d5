// The configuration page offscreen against the plate simulator: its controls and their states, the software
// folder and the Allow Newer button on activation, the address change through the page, the connection test's
// three answers, Download enabled by a release's version, a download behind the progress form, a damaged release
// refused before the board is touched and the serial number programming with its messages.

#include "service/overview/InstrumentConfigurationFra.h"
#include "service/overview/InstrumentDetailsViewFra.h"
#include "service/overview/ProgrammingProgressFrm.h"
#include "service/overview/StatusConfigurationMediatingView.h"

#include "instrument/controller/IaProgramInstrument.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Dialogs.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/views/CUIMessageDlg.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace ConfigurationPagesTests {

using namespace DeviceOverview;
using namespace ControllerTestKit;
using AppFrameBaseViews::TDlgCUIMessage;

const int kWaitsScaled = (::setenv("TN_BOARD_WAIT_PERCENT", "1", 1), 0);

void Machine(const char* key, const char* name, const std::string& value) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    store.OpenKey(key, true);
    store.WriteString(name, value);
}
constexpr const char* kAppKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Application Settings";
constexpr const char* kAccountsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Service Accounts";

class ConfigurationPage : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kWaitsScaled;
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Page = std::make_unique<TFraInstrumentConfiguration>();
        Page->Clock->Percent = 1;
        TDlgCUIMessage::OnDialogReady = [this](TDlgCUIMessage& d) {
            Dialogs.push_back({d.Msg, d.MsgType()});
            const ServiceDefinitions::TMsgDlgBtn answer = Answer;
            QTimer::singleShot(0, d.Widget(), [&d, answer] { d.Button(answer)->Click(); });
        };
    }
    void TearDown() override {
        TDlgCUIMessage::OnDialogReady = nullptr;
        if (Host) Host->Hide();
        Page.reset();
        Host.reset();
        if (Access) Access->SetActive(false);
        Access = nullptr;
        ControllerAccess::TRqCPU38BootLibLL::GetInstance().Target_Close();
        ViewsTest::Pump();
    }
    // The simulator on an address of the test's own; the page reaches it at its control port.
    void Start(std::vector<std::string> args) {
        Ip = LoopbackAddress();
        Sim = std::make_unique<PlateSim>(Ip, args);
        Access->SetInstrIPAddress(Ip);
        Page->ControlPort = Sim->ControlPort();
        Page->Unlock.FactoryAddress = Ip;
    }
    void Shot(const char* name) {
        Host = std::make_unique<UiKit::TForm>();
        Host->SetClientSize(1000, 560);
        Page->SetParent(Host.get());
        Page->SetAlign(UiKit::alClient);
        Host->Show();
        Host->Widget()->resize(1000, 560);
        ViewsTest::Pump();
        ViewsTest::Shot(*Host, name);
    }
    void WriteRelease(const std::string& version, bool damagedApp = false) {
        std::string app = SRecordImage(0x00300000, Pattern(256, 3));
        if (damagedApp) app.insert(app.find('\n') + 3, "Z");
        WriteText(Dir.File("app.s19"), app);
        WriteText(Dir.File("ctrl-a.s19"), SRecord(1, 0x1000, Pattern(32, 7)));
        WriteText(Dir.File("release.dat"),
                  "[RQ38Application]\nInfoAddress=$00310000\nStartAddress=$00300000\nRomCRCStart=$00300000\n"
                  "RomCRCSize=256\nName=PLATEAPP\nVersion=" +
                      version +
                      "\nProgramFile=app.s19\n[Controller Software 1]\nSlave Address=5\nSub Slave Address=0\n"
                      "ExArticleNr=DEFAULT\nProtocol Type=0\nController Program File=ctrl-a.s19\n");
    }
    std::string RunningVersion() {
        ControllerAccess::TIaControlChannelCommands c;
        c.Port = Sim->ControlPort();
        c.Clock->Percent = 1;
        ControllerAccess::TRTTargetAppInfo info;
        c.GetRTAppInfo(Ip, info);
        return info.Version;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& d : Dialogs) t.push_back(d.first);
        return t;
    }

    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder Dir;
    std::string Ip;
    std::unique_ptr<PlateSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    std::unique_ptr<UiKit::TForm> Host;
    std::unique_ptr<TFraInstrumentConfiguration> Page;
    std::vector<std::pair<std::string, ServiceDefinitions::TMsgDlgType>> Dialogs;
    ServiceDefinitions::TMsgDlgBtn Answer = ServiceDefinitions::mbOK;
};

TEST_F(ConfigurationPage, ControlsCaptionsStatesAndActivation) {
    EXPECT_NE(nullptr, Rtl::GetClass("TFraInstrumentConfiguration"));
    EXPECT_NE(nullptr, UiKit::FindComponentClass("TFraInstrumentConfiguration"));
    for (auto* e : {Page->edtICVersionPath, Page->edtDatFileICVersion, Page->edtIpAddress, Page->edtAppVersion})
        EXPECT_TRUE(e->ReadOnly()) << e->Name();
    EXPECT_FALSE(Page->edtNewIpAddress->ReadOnly());
    EXPECT_EQ(8, Page->edtSerialNumber->MaxLength());
    EXPECT_FALSE(Page->btnDownload->Enabled());
    EXPECT_TRUE(Page->btnSelectICVersion->Enabled());
    EXPECT_FALSE(Page->btnAllowNewer->Visible());
    EXPECT_EQ("Download", Page->btnDownload->Caption());
    EXPECT_EQ("Select", Page->btnSelectICVersion->Caption());
    EXPECT_EQ("Change", Page->btnChange->Caption());
    EXPECT_EQ("Test", Page->btnTestConnection->Caption());
    EXPECT_EQ("Allow Newer Firmware", Page->btnAllowNewer->Caption());
    EXPECT_EQ("Program", Page->btnProgram->Caption());
    EXPECT_EQ(UiKit::vsReport, Page->lsvControllers->ViewStyle());
    EXPECT_FALSE(Page->lsvControllers->ShowColumnHeaders());
    EXPECT_EQ("None", Page->comboArticleNumber->Text());
    EXPECT_EQ(-1, Page->comboArticleNumber->GetItemIndex());
    ASSERT_EQ(4, Page->comboArticleNumber->GetItems()->Count());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(11u, Page->comboArticleNumber->GetItems()->Get(i).size());

    // No software folder: alarm 650000004 naming the path shown; the folder set and present: no alarm.
    const std::string missing = Dir.File("nowhere") + "/";
    auto settings = std::make_unique<Rtl::TStringList>();
    settings->SetValues("ICSoftwareFolder", missing);
    ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance()->SetConfigurationSettings("Instrument",
                                                                                                      settings.get());
    Machine(kAppKey, "LoggedInUser", "someone");
    Machine(kAccountsKey, "SecondAccountUser", "second");
    Page->DoActivate();
    EXPECT_EQ((std::vector<std::string>{"alarm|650000004|0|Thermion\u00ae 7 II Service Software|0|650000004 "
                                        "IC-Software Version Directory " +
                                        Page->edtICVersionPath->Text() + " not found! "}),
              Facade.Lines("alarm|"));
    EXPECT_FALSE(Page->btnAllowNewer->Visible());
    Facade.Clear();
    settings->SetValues("ICSoftwareFolder", Dir.Path().string());
    ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance()->SetConfigurationSettings("Instrument",
                                                                                                      settings.get());
    Machine(kAppKey, "LoggedInUser", "second");
    Page->DoActivate();
    EXPECT_TRUE(Facade.Lines("alarm|").empty());
    EXPECT_EQ(Dir.Path().string() + "/", Page->edtICVersionPath->Text());
    EXPECT_TRUE(Page->btnAllowNewer->Visible());
    Machine(kAppKey, "LoggedInUser", "AutoLogin");
    Page->DoActivate();
    EXPECT_TRUE(Page->btnAllowNewer->Visible());
    Machine(kAppKey, "LoggedInUser", "");
    Page->DoActivate();
    EXPECT_FALSE(Page->btnAllowNewer->Visible());

    // Offline: the address in red; the view's notifications fill the versions.
    Access->SetInstrIPAddress("10.1.2.3");
    Page->UpdateIpAddress();
    EXPECT_EQ(kAddressOfflineColor, Page->edtIpAddress->Color());
    EXPECT_EQ("10.1.2.3", Page->edtIpAddress->Text());
    Rtl::Variant app(std::string("2.1.0.0007")), ctrls(std::string("LOAD 1.2;LAMP 3.4;BLOCK 5.6"));
    Page->View()->BODataChangedHandler("StatusInstrumentAppVersion", app);
    Page->View()->BODataChangedHandler("StatusInstrumentCtrlVersion", ctrls);
    EXPECT_EQ("2.1.0.0007", Page->edtAppVersion->Text());
    ASSERT_EQ(3, Page->lsvReadControllers->ItemCount());
    EXPECT_EQ("LAMP 3.4", Page->lsvReadControllers->ItemText(1));
    Machine(kAppKey, "LoggedInUser", "AutoLogin");
    Page->DoActivate();
    Shot("InstrumentConfiguration");
    Machine(kAppKey, "LoggedInUser", "");
}

TEST_F(ConfigurationPage, TheAllowNewerQuestionSetsTheFlagOnlyOnOK) {
    // The access object reaches the application at its fixed control port.
    Ip = LoopbackAddress();
    Sim = std::make_unique<ChannelSim>(Ip, Dir.File("spool"));
    Access->SetInstrIPAddress(Ip);
    Answer = ServiceDefinitions::mbAbort;
    Page->btnAllowNewerClick();
    ASSERT_EQ(1u, Dialogs.size());
    EXPECT_EQ(ServiceDefinitions::mtWarning, Dialogs[0].second);
    EXPECT_EQ(0u, Dialogs[0].first.find("Are you shure you want to set the allow newer flag on the instrument.\n"));
    EXPECT_TRUE(Sim->JournalLines("CONTROL 104").empty());
    Answer = ServiceDefinitions::mbOK;
    Page->btnAllowNewerClick();
    EXPECT_EQ(2u, Dialogs.size());
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 104").size());
}

TEST_F(ConfigurationPage, TheAddressIsRefusedUnderSevenCharactersAndStoredAsTyped) {
    auto* fw = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance();
    auto settings = std::make_unique<Rtl::TStringList>();
    settings->SetValues("IPAddress", "10.0.0.5");
    fw->SetConfigurationSettings("Instrument", settings.get());
    Access->SetInstrIPAddress("10.0.0.5");
    Page->edtNewIpAddress->SetText(" 1.2.34 ");
    Page->btnChangeClick();
    EXPECT_EQ((std::vector<std::string>{"alarm|650000005|0|Thermion 7 Service Software|0|650000005 The IP-Address "
                                        "could not be changed. \" 1.2.34 \" is not a valid address !"}),
              Facade.Lines("alarm|"));
    std::unique_ptr<Rtl::TStringList> stored(fw->GetConfigurationSettings("Instrument"));
    EXPECT_EQ("10.0.0.5", stored->Values("IPAddress"));
    EXPECT_EQ("10.0.0.5", Access->GetInstrIPAddress());
    // Seven characters with blanks around: stored as typed, the access moved there.
    Page->edtNewIpAddress->SetText("  1.2.3.4 ");
    Page->btnChangeClick();
    EXPECT_EQ(1u, Facade.Lines("alarm|").size());
    stored.reset(fw->GetConfigurationSettings("Instrument"));
    EXPECT_EQ("  1.2.3.4 ", stored->Values("IPAddress"));
    EXPECT_EQ(Access->GetInstrIPAddress(), Page->edtIpAddress->Text());
    EXPECT_NE("10.0.0.5", Page->edtIpAddress->Text());
    Access->SetActive(false);
}

TEST_F(ConfigurationPage, TheConnectionTestsThreeAnswers) {
    Start({});
    Page->btnTestConnectionClick();
    const std::string bootOnly = LoopbackAddress();
    PlateSim bootSim(bootOnly, {"--boot-only"});
    Access->SetInstrIPAddress(bootOnly);
    Page->btnTestConnectionClick();
    Access->SetInstrIPAddress(LoopbackAddress()); // nothing serves there
    Page->btnTestConnectionClick();
    ASSERT_EQ(3u, Dialogs.size());
    EXPECT_EQ("Network Connection ready !\n\nInstrument Software running...", Dialogs[0].first);
    EXPECT_EQ(ServiceDefinitions::mtInformation, Dialogs[0].second);
    EXPECT_EQ("Network Connection ready !\n\nInstrument Software not running !", Dialogs[1].first);
    EXPECT_EQ(ServiceDefinitions::mtWarning, Dialogs[1].second);
    EXPECT_EQ("No Instrument Network Connection !", Dialogs[2].first);
    EXPECT_EQ(ServiceDefinitions::mtError, Dialogs[2].second);
}

TEST_F(ConfigurationPage, DownloadIsEnabledByAVersionFileWithAVersion) {
    WriteRelease("2.0.0.0002");
    WriteText(Dir.File("without.dat"), "[RQ38Application]\nName=PLATEAPP\n");
    WriteText(Dir.File("empty.dat"), "[RQ38Application]\nVersion=\n");
    // The select dialog starts in the page's folder with the release filter.
    const auto previous = UiKit::SetDialogShownHook([this](UiKit::TCommonDialog* d) {
        auto* open = static_cast<UiKit::TOpenDialog*>(d);
        EXPECT_EQ("Select Instrument Software Version", open->Title);
        EXPECT_EQ("Application info files (*.dat)|*.dat", open->Filter);
        EXPECT_EQ("*.dat", open->DefaultExt);
        EXPECT_EQ(Page->edtICVersionPath->Text(), open->InitialDir);
        open->Accept(Dir.File("release.dat"), 1);
    });
    Page->btnSelectICVersionClick();
    UiKit::SetDialogShownHook(previous);
    EXPECT_EQ(Dir.File("release.dat"), Page->DatFileName());
    EXPECT_EQ("2.0.0.0002", Page->edtDatFileICVersion->Text());
    EXPECT_TRUE(Page->btnDownload->Enabled());
    EXPECT_EQ(Dir.Path().string() + "/", Page->edtICVersionPath->Text());
    ASSERT_EQ(1, Page->lsvControllers->ItemCount());
    EXPECT_EQ("ctrl-a.s19", Page->lsvControllers->ItemText(0, 0));
    EXPECT_EQ("05", Page->lsvControllers->ItemText(0, 1));
    EXPECT_EQ("00", Page->lsvControllers->ItemText(0, 2));
    EXPECT_EQ("0", Page->lsvControllers->ItemText(0, 3));
    EXPECT_EQ(" 4", Page->lsvControllers->ItemText(0, 4));
    EXPECT_EQ("DEFAULT", Page->lsvControllers->ItemText(0, 5));
    EXPECT_EQ(0, Page->lsvControllers->ItemFocused());
    Page->SelectICVersion(Dir.File("without.dat"));
    EXPECT_EQ("???", Page->edtDatFileICVersion->Text());
    EXPECT_TRUE(Page->btnDownload->Enabled());
    Page->SelectICVersion(Dir.File("empty.dat"));
    EXPECT_EQ("", Page->edtDatFileICVersion->Text());
    EXPECT_FALSE(Page->btnDownload->Enabled());
}

TEST_F(ConfigurationPage, ADownloadRunsBehindTheProgressFormWithItsMessages) {
    Start({"--ctrl-status", "-2"});
    WriteRelease("2.0.0.0004");
    Page->SelectICVersion(Dir.File("release.dat"));
    std::vector<std::uint32_t> messages;
    std::vector<std::string> texts;
    std::string caption;
    bool busyWhileRunning = false, shot = false;
    Page->Handler().OnFormCreated = [&](TFrmProgrammingProgress& form) {
        caption = form.Caption();
        EXPECT_FALSE(form.btnCancel->Enabled());
        form.OnMessageHandled = [&](const Core::TMessage& m) {
            messages.push_back(m.Msg);
            if (m.Msg == WM_PROGRESS_TEXT) texts.push_back(form.lblProgress->Caption());
            if (m.Msg == WM_PROGRESS_AFTERSHOW) busyWhileRunning = form.Busy && form.AnimationActive();
            if (m.Msg == WM_PROGRESS_POSITION && !shot && form.ProgressBar->Position() > 0) {
                shot = true;
                ViewsTest::Shot(form, "ProgrammingProgress");
                // Closing while the worker runs is refused.
                if (form.Busy) {
                    form.Close();
                    EXPECT_GE(form.RefusedCloses(), 1);
                }
            }
        };
    };
    Page->btnDownloadClick();
    EXPECT_EQ("2.0.0.0004", RunningVersion());
    EXPECT_EQ("Programming Instrument at " + Ip, caption);
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(Page->btnDownload->Enabled());
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 101").size());
    EXPECT_EQ(1u, Sim->JournalLines("BOOT 102 00A00000 16").size());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Programming Controller 'ctrl-a.s19' at SlaveNr=5, SubSlaveNr=0"),
              texts.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_PROGRESS_POSITION), messages.end());
    EXPECT_EQ(WM_PROGRESS_AFTERSHOW, messages.front());
    EXPECT_EQ(WM_PROGRESS_CLOSE, messages.back());
}

TEST_F(ConfigurationPage, TheWorkersErrorIsRaisedAfterTheFormClosed) {
    WriteRelease("2.0.0.0005");
    // The handler alone, programming an instrument that is not there.
    TManualProgrammingHandler& h = Page->Handler();
    h.IPAddress = LoopbackAddress(); // nothing serves there
    h.DatFileName = Dir.File("release.dat");
    h.Clock->Percent = 1;
    bool closed = false;
    h.OnFormCreated = [&](TFrmProgrammingProgress& form) {
        form.OnMessageHandled = [&](const Core::TMessage& m) {
            if (m.Msg == WM_PROGRESS_CLOSE) closed = true;
        };
    };
    EXPECT_THROW(h.ProgramAnalyzer(prsRTApp, nullptr), std::exception);
    EXPECT_TRUE(closed);
}

TEST_F(ConfigurationPage, ADamagedReleaseIsRefusedBeforeAnythingIsDeleted) {
    Start({"--ctrl-status", "-2"});
    const std::string before = RunningVersion();
    WriteRelease("2.0.0.0006", true);
    Page->SelectICVersion(Dir.File("release.dat"));
    ASSERT_TRUE(Page->btnDownload->Enabled());
    std::size_t requests = Sim->Journal().size();
    EXPECT_THROW(Page->btnDownloadClick(), ControllerAccess::EProgramInstrumentError);
    EXPECT_EQ(requests, Sim->Journal().size());
    EXPECT_EQ(before, RunningVersion());
    requests = Sim->Journal().size();
    // A sound release with a damaged unlock image.
    WriteRelease("2.0.0.0006");
    Page->Unlock.Bytes.front() ^= 0x10;
    EXPECT_THROW(Page->btnDownloadClick(), Rtl::Exception);
    EXPECT_EQ(requests, Sim->Journal().size());
    EXPECT_TRUE(Sim->JournalLines("CONTROL 101").empty());
    EXPECT_EQ(before, RunningVersion());
}

TEST_F(ConfigurationPage, SerialNumberWithAndWithoutArticle) {
    Start({"--boot-only"});
    Page->UpdateIpAddress();
    ASSERT_EQ(Ip, Page->edtIpAddress->Text());
    Page->edtSerialNumber->SetText("12345678");
    const std::size_t requests = Sim->Journal().size();
    Page->btnProgramClick();
    EXPECT_EQ(requests, Sim->Journal().size());
    EXPECT_TRUE(Facade.Lines("instr|").empty());
    Page->comboArticleNumber->SetItemIndex(2);
    Page->btnProgramClick();
    EXPECT_EQ((std::vector<std::string>{"Select the approriate article number", "Serialnumber succesfull written!"}),
              Texts());
    EXPECT_EQ(ServiceDefinitions::mtError, Dialogs[0].second);
    EXPECT_EQ(ServiceDefinitions::mtInformation, Dialogs[1].second);
    const auto trace = Facade.Lines("instr|");
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ("instr|Connected to rqcpu38 in boot mode|ConfigurationFrame|1", trace[0]);
    EXPECT_EQ("instr|Writing data to VKT eeprom|ConfigurationFrame|1", trace[1]);
    EXPECT_EQ("instr|Reading data from VKT Eeprom|ConfigurationFrame|1", trace[2]);
    ControllerAccess::TEpProductionData back;
    ControllerAccess::TRqCPU38BootLib::GetInstance().EpReadProductionData(Ip, back);
    EXPECT_EQ(ArticleNumbers()[2], back.ArticleNr);
    EXPECT_EQ("12345678", back.SerialNr);
}

TEST_F(ConfigurationPage, ADifferingReadBackIsUnableToWrite) {
    Start({"--boot-only", "--serial-stuck"});
    Page->UpdateIpAddress();
    Page->edtSerialNumber->SetText("87654321");
    Page->comboArticleNumber->SetItemIndex(0);
    Page->btnProgramClick();
    EXPECT_EQ((std::vector<std::string>{"Unable to write data to device eeprom"}), Texts());
    EXPECT_EQ(ServiceDefinitions::mtError, Dialogs[0].second);
}

} // namespace ConfigurationPagesTests
