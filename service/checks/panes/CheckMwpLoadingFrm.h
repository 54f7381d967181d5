#pragma once
// Unit CheckMwpLoadingFrm: the loading's operating panel: eight buttons (door lock, load and unload, press and
// release, the plate-type detection on and off) and five displays (the plate-type sensor, the X and Z light
// barriers, the door and the plate type, which reads "MWP 96" only once this form loaded the plate and the sensor
// sees it).

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

inline constexpr const char* kPressWarning = "Warning! The instrument will crash if the plate inserted does not match "
                                             "with the blockcycler format. Press Cancel if there is a mismatch.";
inline constexpr const char* kDisableMWPWarning =
    "Warning! When disabling MWP checking, wrong MWPs are not detected any more!";

class TfrmCheckMwpLoading : public TCheckObjectForm {
    TN_CLASS(TfrmCheckMwpLoading, TCheckObjectForm)
public:
    TfrmCheckMwpLoading(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckMwpLoading() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    // The base's, then every button of the panel disabled.
    void StopCheck(ServiceDefinitions::TInstrumentState instrState) override;

    void btnLoadClick();
    void btnUnloadClick();
    void btnPressClick();
    void btnDisableMWPClick();
    bool IsLoaded() const { return isLoaded; }

    CUIControls::TTntCUIPanel* pnlInputMwpLoading;
    CUIControls::TTntCUIButton* btnUnlock;
    CUIControls::TTntCUIButton* btnLock;
    CUIControls::TTntCUIButton* btnLoad;
    CUIControls::TTntCUIButton* btnUnload;
    CUIControls::TTntCUIButton* btnPress;
    CUIControls::TTntCUIButton* btnRelease;
    CUIControls::TTntCUIButton* btnEnableMWP;
    CUIControls::TTntCUIButton* btnDisableMWP;
    CUIControls::TTntCUIPanel* pnlOutputMWP;
    CUIControls::TTntCUILabel* lblOutputMWP[5];
    CUIControls::TTntCUIPanel* pnlOutputMWPValue[5];

private:
    void ShowSensor(const std::string& text);
    bool isLoaded = false;
};

} // namespace CheckPanes
