#include "service/overview/InstrumentConfigurationFra.h"

#include "service/overview/InstrumentDetailsViewFra.h"
#include "service/overview/InstrumentProgrammingSteps.h"
#include "service/overview/StatusConfigurationMediatingView.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/uikit/Dialogs.h"
#include "service/access/basic/BasicIAIntf.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace DeviceOverview {

using namespace CUIControls;
using namespace ServiceDefinitions;
using AppFrameBaseViews::TDlgCUIMessage;

namespace {

const Rtl::TClassRegistrar ConfigurationRegistrar(TFraInstrumentConfiguration::StaticClass());
struct TConfigurationRegistration {
    TConfigurationRegistration() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraInstrumentConfiguration>());
    }
    ~TConfigurationRegistration() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFraInstrumentConfiguration>());
    }
} ConfigurationRegistration;

constexpr const char* kConfigurationTraceSource = "ConfigurationFrame";
constexpr const char* kApplicationSettingsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Application Settings";
constexpr const char* kServiceAccountsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Service Accounts";

std::string MachineValue(const char* key, const char* name) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(key) || !store.ValueExists(name)) return {};
    return store.ReadString(name);
}

bool MayAllowNewer() {
    const std::string user = MachineValue(kApplicationSettingsKey, "LoggedInUser");
    if (user.empty()) return false;
    if (user == "AutoLogin") return true;
    const std::string second = MachineValue(kServiceAccountsKey, "SecondAccountUser");
    return !second.empty() && user == second;
}

TApplicationFrameworkServiceInterface* Framework() { return TApplicationFrameworkServiceInterface::GetInstance(); }

void Show(const std::string& text, TMsgDlgType type) { TDlgCUIMessage::ShowMessage(text, type, TMsgDlgButtons{mbOK}); }

TTntCUIGroupBox* Group(TFraInstrumentConfiguration* page, const char* name, const char* caption, int left, int top,
                       int width, int height) {
    auto* group = Rtl::New<TTntCUIGroupBox>(page);
    group->SetName(name);
    group->SetParent(page->pnlBack);
    group->SetCaption(caption);
    group->SetBounds(left, top, width, height);
    group->CUI()->SetColorScheme(csAreaTabSelected);
    return group;
}

void Label(TFraInstrumentConfiguration* page, UiKit::TWinControl* parent, const char* caption, int left, int top,
           int width) {
    auto* label = Rtl::New<TTntCUILabel>(page);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top + 4, width, 20);
}

TTntCUIEdit* Edit(TFraInstrumentConfiguration* page, UiKit::TWinControl* parent, const char* name, int left, int top,
                  int width, bool readOnly) {
    auto* edit = Rtl::New<TTntCUIEdit>(page);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetReadOnly(readOnly);
    edit->SetBounds(left, top, width, 26);
    edit->SetText("");
    return edit;
}

TTntCUIButton* Button(TFraInstrumentConfiguration* page, UiKit::TWinControl* parent, const char* name,
                      const char* caption, int left, int top, int width = 120) {
    auto* button = Rtl::New<TTntCUIButton>(page);
    button->SetName(name);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, 30);
    return button;
}

TTntCUIListView* List(TFraInstrumentConfiguration* page, UiKit::TWinControl* parent, const char* name, int left,
                      int top, int width, int height, const std::vector<int>& columns) {
    auto* list = Rtl::New<TTntCUIListView>(page);
    list->SetName(name);
    list->SetParent(parent);
    list->SetBounds(left, top, width, height);
    list->SetViewStyle(UiKit::vsReport);
    list->SetShowColumnHeaders(false);
    list->SetReadOnly(true);
    list->SetRowSelect(true);
    for (int w : columns) list->AddColumn("", w);
    return list;
}

std::string Formatted(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The folder with the path separator at its end, as the select dialog starts in it.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string InstrumentSoftwareFolder() {
    if (TApplicationFrameworkServiceInterface* fw = Framework()) {
        std::unique_ptr<Rtl::TStringList> section(fw->GetConfigurationSettings("Instrument"));
        if (section && !section->Values("ICSoftwareFolder").empty()) return WithSlash(section->Values("ICSoftwareFolder"));
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = data && *data ? std::string(data) : std::string(home && *home ? home : ".") + "/.local/share";
    return base + "/Thermion7/InstrumentSoftware/";
}

TFraInstrumentConfiguration::TFraInstrumentConfiguration(Rtl::TComponent* owner) : TFraCUIBase(owner) {
    SetName("FraInstrumentConfiguration");
    SetBounds(0, 0, 1000, 560);

    auto* download = Group(this, "grbSoftwareDownload", "Instrument Software To Download", 10, 10, 560, 330);
    Label(this, download, "Path to IC-Version", 12, 30, 140);
    edtICVersionPath = Edit(this, download, "edtICVersionPath", 160, 30, 384, true);
    edtICVersionPath->SetText(InstrumentSoftwareFolder());
    Label(this, download, "IC-Version", 12, 62, 140);
    edtDatFileICVersion = Edit(this, download, "edtDatFileICVersion", 160, 62, 200, true);
    Label(this, download, "Controller Hex-File", 12, 94, 148);
    lsvControllers = List(this, download, "lsvControllers", 160, 94, 384, 180, {150, 40, 40, 30, 40, 80});
    btnSelectICVersion = Button(this, download, "btnSelectICVersion", "Select", 160, 286);
    btnDownload = Button(this, download, "btnDownload", "Download", 290, 286);
    btnDownload->SetEnabled(false);

    auto* connection = Group(this, "grbConnection", "Instrument Connection", 580, 10, 410, 140);
    Label(this, connection, "Current IP-Address", 12, 30, 150);
    edtIpAddress = Edit(this, connection, "edtIpAddress", 170, 30, 160, true);
    Label(this, connection, "New IP-Address", 12, 62, 150);
    edtNewIpAddress = Edit(this, connection, "edtNewIpAddress", 170, 62, 160, false);
    btnChange = Button(this, connection, "btnChange", "Change", 170, 98, 78);
    btnTestConnection = Button(this, connection, "btnTestConnection", "Test", 252, 98, 78);

    auto* information = Group(this, "grbInformation", "Instrument Information", 580, 160, 410, 230);
    Label(this, information, "IC-Version", 12, 30, 150);
    edtAppVersion = Edit(this, information, "edtAppVersion", 170, 30, 200, true);
    Label(this, information, "Controller Version", 12, 62, 150);
    lsvReadControllers = List(this, information, "lsvReadControllers", 170, 62, 225, 120, {220});
    btnAllowNewer = Button(this, information, "btnAllowNewer", "Allow Newer Firmware", 170, 190, 180);
    btnAllowNewer->SetVisible(false);

    auto* serial = Group(this, "grbSerialNumber", "Serial Number Programming", 10, 350, 560, 140);
    Label(this, serial, "Serial Number", 12, 30, 140);
    edtSerialNumber = Edit(this, serial, "edtSerialNumber", 160, 30, 160, false);
    edtSerialNumber->SetMaxLength(8);
    Label(this, serial, "Article Number", 12, 62, 140);
    comboArticleNumber = Rtl::New<TTntCUIComboBox>(this);
    comboArticleNumber->SetName("comboArticleNumber");
    comboArticleNumber->SetParent(serial);
    comboArticleNumber->SetBounds(160, 62, 160, 26);
    comboArticleNumber->SetStyle(CUIControls::csDropDown);
    for (const std::string& number : ArticleNumbers()) comboArticleNumber->GetItems()->Add(number);
    comboArticleNumber->SetItemIndex(-1);
    comboArticleNumber->SetText("None");
    btnProgram = Button(this, serial, "btnProgram", "Program", 160, 98);

    btnChange->OnClick = [this](Rtl::TObject*) { btnChangeClick(); };
    btnTestConnection->OnClick = [this](Rtl::TObject*) { btnTestConnectionClick(); };
    btnSelectICVersion->OnClick = [this](Rtl::TObject*) { btnSelectICVersionClick(); };
    btnDownload->OnClick = [this](Rtl::TObject*) { btnDownloadClick(); };
    btnProgram->OnClick = [this](Rtl::TObject*) { btnProgramClick(); };
    btnAllowNewer->OnClick = [this](Rtl::TObject*) { btnAllowNewerClick(); };

    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    FView = std::make_unique<TStatusConfigurationMediatingView>(this);
    FHandler = std::make_unique<TManualProgrammingHandler>();
    FControllers = std::make_unique<ControllerAccess::TDatFileCtrlInfoList>();
}

TFraInstrumentConfiguration::~TFraInstrumentConfiguration() {
    FView.reset();
    FHandler.reset();
    FControllers.reset();
    FAccess = nullptr;
}

void TFraInstrumentConfiguration::DoActivate() {
    TFraCUIBase::DoActivate();
    btnAllowNewer->SetVisible(MayAllowNewer());
    const std::string folder = InstrumentSoftwareFolder();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        edtICVersionPath->SetText(folder);
    } else if (TApplicationFrameworkServiceInterface* fw = Framework()) {
        fw->RaiseAlarm(650000004, {}, "Thermion\u00ae 7 II Service Software", {},
                       "650000004 IC-Software Version Directory " + edtICVersionPath->Text() + " not found! ");
    }
    UpdateIpAddress();
}

void TFraInstrumentConfiguration::UpdateIpAddress() {
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    if (!basic) return;
    edtIpAddress->SetColor(basic->IsOnline() ? kAddressOnlineColor : kAddressOfflineColor);
    edtIpAddress->SetText(basic->GetInstrIPAddress());
}

void TFraInstrumentConfiguration::SetInstrumentController(const std::string& versions) {
    lsvReadControllers->Clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = versions.find(';', start);
        lsvReadControllers->AddItem(versions.substr(start, semicolon - start));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
}

void TFraInstrumentConfiguration::btnChangeClick() {
    TApplicationFrameworkServiceInterface* fw = Framework();
    if (!fw) return;
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    UiKit::TBusyCursor busy;
    const std::string address = ChangeIpAddress(*fw, edtNewIpAddress->Text(), basic.get());
    if (basic && !address.empty()) edtIpAddress->SetText(address);
}

void TFraInstrumentConfiguration::btnTestConnectionClick() {
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    if (!basic) return;
    TConnectionAnswer answer;
    {
        UiKit::TBusyCursor busy;
        answer = TestConnection(basic->GetInstrIPAddress(), ControlPort, Clock);
    }
    Show(ConnectionAnswerText(answer), ConnectionAnswerType(answer));
}

void TFraInstrumentConfiguration::btnSelectICVersionClick() {
    UiKit::TOpenDialog dialog;
    dialog.Title = "Select Instrument Software Version";
    dialog.Filter = "Application info files (*.dat)|*.dat";
    dialog.DefaultExt = "*.dat";
    dialog.InitialDir = edtICVersionPath->Text();
    if (dialog.Execute()) SelectICVersion(dialog.FileName);
}

void TFraInstrumentConfiguration::SelectICVersion(const std::string& datFile) {
    FDatFileName = datFile;
    ReadRTAppInfo();
    ReadControllerInfo();
    edtICVersionPath->SetText(WithSlash(std::filesystem::path(datFile).parent_path().string()));
    btnDownload->SetEnabled(!edtDatFileICVersion->Text().empty());
}

void TFraInstrumentConfiguration::ReadRTAppInfo() { edtDatFileICVersion->SetText(DatFileVersion(FDatFileName)); }

void TFraInstrumentConfiguration::ReadControllerInfo() {
    lsvControllers->Clear();
    FControllers = std::make_unique<ControllerAccess::TDatFileCtrlInfoList>();
    FControllers->LoadFromFile(FDatFileName);
    for (int i = 0; i < FControllers->GetCount(); ++i) {
        const ControllerAccess::TDatFileCtrlInfo& c = FControllers->GetItem(i);
        const int row = lsvControllers->AddItem(std::filesystem::path(c.ProgramFile).filename().string());
        lsvControllers->SetSubItem(row, 1, Formatted("%.2d", c.SlaveAddress));
        lsvControllers->SetSubItem(row, 2, Formatted("%.2d", c.SubSlaveAddress));
        lsvControllers->SetSubItem(row, 3, Formatted("%d", c.ProtocolType));
        lsvControllers->SetSubItem(row, 4, Formatted("%2d", c.SlotTime));
        lsvControllers->SetSubItem(row, 5, c.ExArticleNr);
    }
    if (lsvControllers->ItemCount() > 0) lsvControllers->SetItemFocused(0);
}

void TFraInstrumentConfiguration::btnDownloadClick() {
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    if (!basic) return;
    // The whole release and the unlock image are checked before the board is touched: a damaged file leaves the
    // instrument with the software it runs.
    CheckProgrammingRelease(FDatFileName);
    CheckUnlockImage(Unlock);
    ResetUnlockCPU();
    basic->SetActive(false);
    try {
        const std::string address = basic->GetInstrIPAddress();
        FHandler->IPAddress = address;
        FHandler->CPUType = 1;
        FHandler->DatFileName = FDatFileName;
        FHandler->ProgressFormCaption = "Programming Instrument at " + address;
        FHandler->ProgressFormIcon.clear();
        FHandler->ControlPort = ControlPort;
        FHandler->Clock = Clock;
        FHandler->ProgramAnalyzer(prsRTAppAndCtrls, nullptr);
    } catch (...) {
        basic->SetActive(true);
        throw;
    }
    basic->SetActive(true);
}

void TFraInstrumentConfiguration::ResetUnlockCPU() {
    auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess);
    btnDownload->SetEnabled(false);
    struct TEnableAgain {
        TTntCUIButton* Button;
        ~TEnableAgain() { Button->SetEnabled(true); }
    } again{btnDownload};
    TDownloadSetup setup;
    setup.Address = basic ? basic->GetInstrIPAddress() : std::string();
    setup.ControlPort = ControlPort;
    setup.Clock = Clock;
    setup.Unlock = Unlock;
    DeviceOverview::ResetUnlockCPU(setup);
}

void TFraInstrumentConfiguration::btnProgramClick() { FormatEeprom(); }

void TFraInstrumentConfiguration::FormatEeprom() {
    const int index = comboArticleNumber->GetItemIndex();
    const std::string article =
        index >= 0 && index < comboArticleNumber->GetItems()->Count() ? comboArticleNumber->GetItems()->Strings(index)
                                                                      : std::string();
    const TSerialProgramming result = ProgramSerialNumber(edtIpAddress->Text(), article, edtSerialNumber->Text(),
                                                          [this](const std::string& text) { Trace(text); });
    switch (result) {
    case TSerialProgramming::spNoArticle: Show("Select the approriate article number", mtError); break;
    case TSerialProgramming::spWritten: Show("Serialnumber succesfull written!", mtInformation); break;
    case TSerialProgramming::spFailed: Show("Unable to write data to device eeprom", mtError); break;
    }
}

void TFraInstrumentConfiguration::Trace(const std::string& text) {
    if (TApplicationFrameworkServiceInterface* fw = Framework()) fw->AddInstrumentTraceEntry(Rtl::Now(), text, kConfigurationTraceSource, 1);
}

void TFraInstrumentConfiguration::btnAllowNewerClick() {
    const int answer = TDlgCUIMessage::ShowMessage(
        "Are you shure you want to set the allow newer flag on the instrument.\nThis flag allows to load newer "
        "controller firmware and should only \nbe used if a new firmware is available but the according "
        "IC-Version\nin not ready. ",
        mtWarning, TMsgDlgButtons{mbOK, mbAbort});
    if (answer != mrOk) return;
    if (auto basic = Rtl::Supports<BasicDeviceAccess::IBasicIA>(FAccess)) basic->SetAllowNewerCtrlSW(true);
}

} // namespace DeviceOverview
