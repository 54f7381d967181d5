#pragma once
// Unit CheckCoverHeaterFrm: the form of the cover heater: its temperature, its target and its switching state,
// and the buttons that switch it on and off.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckCoverHeater : public TCheckObjectForm {
    TN_CLASS(TfrmCheckCoverHeater, TCheckObjectForm)
public:
    TfrmCheckCoverHeater(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckCoverHeater() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlInputCoverHeater;
    CUIControls::TTntCUIButton* btnCoverHeat;
    CUIControls::TTntCUIButton* btnCoverCool;
};

} // namespace CheckPanes
