#pragma once
// Unit DeviceOverview2DFra: the page that draws the instrument as coloured module buttons following the status
// service (StatusOverviewMediatingView), and offers the service commands Reboot, Master Init, Enter and Exit
// Diagnostic, Load and Unload. The page's class is registered by name while the package is loaded.

#include "service/access/basic/BasicIAIntf.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIEdit.h"

#include <cstdint>
#include <memory>

namespace DeviceOverview {

class TStatusOverviewMediatingView;

// The control messages of Reboot and Master Init and how long their answers are waited for (seconds).
inline constexpr std::uint32_t kRebootMessage = 102;
inline constexpr std::uint32_t kMasterInitMessage = 100;
inline constexpr std::int32_t kControlTimeout = 1;
// The exe-run messages that load and unload the plate, and their timeout (seconds).
inline constexpr std::uint32_t kLoadMessage = 401;
inline constexpr std::uint32_t kUnloadMessage = 402;
inline constexpr std::int32_t kLoadTimeout = 30;
inline constexpr const char* kOverviewTitle = "Thermion\xC2\xAE 7 Service Software";

class TFraDeviceOverview2D : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraDeviceOverview2D, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraDeviceOverview2D(Rtl::TComponent* owner = nullptr);
    ~TFraDeviceOverview2D() override;

    void btnRebootClick();
    void btnMasterInitClick();
    void btnEnterDiagnosticClick();
    void btnExitDiagnosticClick();
    void btnLoadClick();
    void btnUnloadClick();
    // False after Reboot or Master Init: the page's commands are dead until it is made again.
    bool HasAccess() const { return static_cast<bool>(FAccess); }
    TStatusOverviewMediatingView* View() const { return FView.get(); }

    CUIControls::TTntCUILabel* lblTitle;
    CUIControls::TTntCUIGroupBox* grbInstrument;
    CUIControls::TTntCUIButton* btnLamp;
    CUIControls::TTntCUIButton* btnDetection;
    CUIControls::TTntCUIButton* btnCoverHeater;
    CUIControls::TTntCUIButton* btnBarcodeScanner;
    CUIControls::TTntCUIButton* btnLoading;
    CUIControls::TTntCUIButton* btnThermoBlock;
    CUIControls::TTntCUIButton* btnBlockSerialNumber;
    CUIControls::TTntCUIPanel* pnlStartupProgress;
    CUIControls::TTntCUIGroupBox* grbState;
    CUIControls::TTntCUIButton* btnStatus;
    CUIControls::TTntCUIGroupBox* grbConnection;
    CUIControls::TTntCUIButton* cbtnConnection;
    CUIControls::TTntCUIGroupBox* grbService;
    CUIControls::TTntCUIButton* btnReboot;
    CUIControls::TTntCUIButton* btnExitDiagnostic;
    CUIControls::TTntCUIButton* btnEnterDiagnostic;
    CUIControls::TTntCUIButton* btnUnload;
    CUIControls::TTntCUIButton* btnLoad;
    CUIControls::TTntCUIButton* btnMasterInit;

private:
    // Sends the control message that restarts the instrument, leaves R&D (and, for a reboot, service) mode,
    // deactivates the connection and lets the access object go.
    void Restart(std::uint32_t message, bool leaveServiceMode);
    bool OnlineInRnD();
    Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> FAccess;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FBasic;
    std::unique_ptr<TStatusOverviewMediatingView> FView;
};

} // namespace DeviceOverview
