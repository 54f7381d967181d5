#pragma once
// Unit CheckDoorLockFrm: the forms of the housing's checks: the door lock (Lock and Unlock, the lock's and the
// door's state), the LEDs (Orange, Red, Green, both LEDs' colours) and the load button (its state only).

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckDoorLock : public TCheckObjectForm {
    TN_CLASS(TfrmCheckDoorLock, TCheckObjectForm)
public:
    TfrmCheckDoorLock(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckDoorLock() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlInputDoorLock;
    CUIControls::TTntCUIButton* btnUnlock;
    CUIControls::TTntCUIButton* btnLock;
};

class TfrmCheckLEDs : public TCheckObjectForm {
    TN_CLASS(TfrmCheckLEDs, TCheckObjectForm)
public:
    TfrmCheckLEDs(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckLEDs() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlInputLED;
    CUIControls::TTntCUIButton* btnLedOrange;
    CUIControls::TTntCUIButton* btnLedRed;
    CUIControls::TTntCUIButton* btnLedGreen;
};

class TfrmCheckLoadButton : public TCheckObjectForm {
    TN_CLASS(TfrmCheckLoadButton, TCheckObjectForm)
public:
    TfrmCheckLoadButton(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckLoadButton() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
