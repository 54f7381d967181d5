#pragma once
// Unit CheckPowerSupplyFrm: the forms of the power and cooling checks: the five supply voltages, one row each,
// and the fans (three rows of buttons: the block cycler fans, the electronics rack fan, the lamp fan).

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckPowerSupply : public TCheckObjectForm {
    TN_CLASS(TfrmCheckPowerSupply, TCheckObjectForm)
public:
    TfrmCheckPowerSupply(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckPowerSupply() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlOutputPowerSupply;
    CUIControls::TTntCUILabel* lblOutputBlock[5];
    CUIControls::TTntCUIPanel* pnlOutputBlockValue[5];
};

class TfrmCheckFans : public TCheckObjectForm {
    TN_CLASS(TfrmCheckFans, TCheckObjectForm)
public:
    TfrmCheckFans(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckFans() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlInputFans;
    CUIControls::TTntCUIButton* btnThermoBlockSlow;
    CUIControls::TTntCUIButton* btnThermoBlockFast;
    CUIControls::TTntCUIButton* btnThermoBlockOff;
    CUIControls::TTntCUIButton* btnElectronicRackFanSlow;
    CUIControls::TTntCUIButton* btnElectronicRackFanFast;
    CUIControls::TTntCUIButton* btnElectronicRackFanOff;
    CUIControls::TTntCUIButton* btnLampOn;
    CUIControls::TTntCUIButton* btnLampOff;
};

} // namespace CheckPanes
