#pragma once
// Unit InstrumentConfigurationFra: the page on which a technician changes the instrument's address, tests its
// connection, downloads a software release (application and controllers), allows newer controller firmware and
// writes the serial and article number into the board's production data. The page's class is registered by name
// while the package is loaded.

#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/overview/InstrumentProgrammingSteps.h"
#include "service/overview/ManualProgrammingHandler.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIListViews.h"

#include "instrument/controller/IaProgrammingDatFile.h"

#include <memory>
#include <string>

namespace DeviceOverview {

class TStatusConfigurationMediatingView;

// Where releases are looked for first: setting "ICSoftwareFolder" of section "Instrument", by default the folder
// "InstrumentSoftware" under the program's data folder.
std::string InstrumentSoftwareFolder();

class TFraInstrumentConfiguration : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraInstrumentConfiguration, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraInstrumentConfiguration(Rtl::TComponent* owner = nullptr);
    ~TFraInstrumentConfiguration() override;
    // Shows Allow Newer Firmware to the second service account, looks for the software folder and shows the
    // address.
    void DoActivate() override;
    void UpdateIpAddress();
    // One line of the read controller list per ";"-separated part.
    void SetInstrumentController(const std::string& versions);

    void btnChangeClick();
    void btnTestConnectionClick();
    void btnSelectICVersionClick();
    void btnDownloadClick();
    void btnProgramClick();
    void btnAllowNewerClick();
    // The selected description file, as the select dialog gives it.
    void SelectICVersion(const std::string& datFile);

    // "Instrument Software To Download"
    CUIControls::TTntCUIEdit* edtICVersionPath;
    CUIControls::TTntCUIEdit* edtDatFileICVersion;
    CUIControls::TTntCUIListView* lsvControllers;
    CUIControls::TTntCUIButton* btnSelectICVersion;
    CUIControls::TTntCUIButton* btnDownload;
    // "Instrument Connection"
    CUIControls::TTntCUIEdit* edtIpAddress;
    CUIControls::TTntCUIEdit* edtNewIpAddress;
    CUIControls::TTntCUIButton* btnChange;
    CUIControls::TTntCUIButton* btnTestConnection;
    // "Instrument Information"
    CUIControls::TTntCUIEdit* edtAppVersion;
    CUIControls::TTntCUIListView* lsvReadControllers;
    CUIControls::TTntCUIButton* btnAllowNewer;
    // "Serial Number Programming"
    CUIControls::TTntCUIEdit* edtSerialNumber;
    CUIControls::TTntCUIComboBox* comboArticleNumber;
    CUIControls::TTntCUIButton* btnProgram;

    TStatusConfigurationMediatingView* View() const { return FView.get(); }
    TManualProgrammingHandler& Handler() { return *FHandler; }
    const std::string& DatFileName() const { return FDatFileName; }
    // The clock of the fixed waits of the probe, the reset and the download (tests run it faster).
    std::shared_ptr<ControllerAccess::TIaProgramClock> Clock = std::make_shared<ControllerAccess::TIaProgramClock>();
    // The control channel's port of the instrument software.
    int ControlPort = 5100;
    // The unlock image the reset writes to the board, with its factory address.
    TUnlockImage Unlock = UnlockImage();

private:
    void ReadRTAppInfo();
    void ReadControllerInfo();
    void ResetUnlockCPU();
    void FormatEeprom();
    void Trace(const std::string& text);

    Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> FAccess;
    std::string FDatFileName;
    std::unique_ptr<ControllerAccess::TDatFileCtrlInfoList> FControllers;
    std::unique_ptr<TStatusConfigurationMediatingView> FView;
    std::unique_ptr<TManualProgrammingHandler> FHandler;
};

} // namespace DeviceOverview
