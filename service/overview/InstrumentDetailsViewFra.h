#pragma once
// Unit InstrumentDetailsViewFra: the read-only page of the instrument's identity, its statistics counters, the
// filter wheels and the lamp and block statistics, kept current by StatusDetailsViewMediatingView. The page's
// class is registered by name while the package is loaded.

#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIEdit.h"

#include <array>
#include <memory>
#include <string>

namespace DeviceOverview {

class TStatusDetailsViewMediatingView;

// The address field's background while the instrument is online and after it went offline.
inline constexpr UiKit::TColor kAddressOnlineColor = 0xDCC5B3;  // RGB (0xB3, 0xC5, 0xDC)
inline constexpr UiKit::TColor kAddressOfflineColor = 0x6666FF; // RGB (0xFF, 0x66, 0x66)
inline constexpr int kFilterPositions = 6;

// The value rounded to `precision` significant digits and shown with `digits` decimals ("1.230" for 1.23456,
// 3, 3); a value with more integer digits than the precision is shown in scientific form.
std::string FormatFixed(double value, int precision, int digits);

class TFraInstrumentDetailsView : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraInstrumentDetailsView, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraInstrumentDetailsView(Rtl::TComponent* owner = nullptr);
    ~TFraInstrumentDetailsView() override;
    // Colours the address by the connection and shows the access object's address.
    void DoActivate() override;

    CUIControls::TTntCUIEdit* edtInstrumentId;
    CUIControls::TTntCUIEdit* edtIpAddress;
    CUIControls::TTntCUIEdit* edtAppVersion;
    CUIControls::TTntCUIEdit* edtTotalRuntime;
    CUIControls::TTntCUIEdit* edtTotalStandbyTime;
    CUIControls::TTntCUIEdit* edtInitsStarted;
    CUIControls::TTntCUIEdit* edtInitsCompleted;
    CUIControls::TTntCUIEdit* edtRunsStarted;
    CUIControls::TTntCUIEdit* edtRunsCompleted;
    CUIControls::TTntCUIEdit* edtRunsAborted;
    CUIControls::TTntCUIEdit* edtHWErrors;
    CUIControls::TTntCUIEdit* edtSWErrors;
    CUIControls::TTntCUIEdit* edtPowerFails;
    CUIControls::TTntCUIEdit* edtPowerBreaks;
    CUIControls::TTntCUIEdit* edtLoadingMovements;
    CUIControls::TTntCUIEdit* edtCoverHeaterMovements;
    std::array<CUIControls::TTntCUIEdit*, kFilterPositions> edtExcitationPos{};
    std::array<CUIControls::TTntCUICheckBox*, kFilterPositions> cbxMarkerDetectionEx{};
    std::array<CUIControls::TTntCUICheckBox*, kFilterPositions> cbxLampIntensityFilter{};
    std::array<CUIControls::TTntCUIEdit*, kFilterPositions> edtEmissionPos{};
    std::array<CUIControls::TTntCUICheckBox*, kFilterPositions> cbxMarkerDetectionEm{};
    CUIControls::TTntCUIEdit* edtFluorScalingFactor;
    CUIControls::TTntCUIEdit* edtOriginIntensity;
    CUIControls::TTntCUIEdit* edtCurrentIntensity;
    CUIControls::TTntCUIEdit* edtSwitchings;
    CUIControls::TTntCUIEdit* edtOperationTime;
    CUIControls::TTntCUIEdit* edtMinimalIntensity;
    CUIControls::TTntCUIEdit* edtCoverHeatings;
    CUIControls::TTntCUIEdit* edtPeltierCycles;
    CUIControls::TTntCUIEdit* edtMeltings;
    CUIControls::TTntCUIEdit* edtCalibrationDate;
    CUIControls::TTntCUIEdit* edtMxValue;
    CUIControls::TTntCUIEdit* edtBValue;

    TStatusDetailsViewMediatingView* View() const { return FView.get(); }

private:
    Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> FAccess;
    std::unique_ptr<TStatusDetailsViewMediatingView> FView;
};

} // namespace DeviceOverview
