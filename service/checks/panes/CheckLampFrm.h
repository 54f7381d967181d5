#pragma once
// Unit CheckLampFrm: the lamp check's form: On and Off over the input area, the lamp's state in its colour.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckLamp : public TCheckObjectForm {
    TN_CLASS(TfrmCheckLamp, TCheckObjectForm)
public:
    TfrmCheckLamp(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckLamp() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    void btnLampOnClick() { Select(CheckCore::LBT_SEL_1); }
    void btnLampOffClick() { Select(CheckCore::LBT_SEL_2); }

    CUIControls::TTntCUIPanel* pnlInputLamp;
    CUIControls::TTntCUIButton* btnLampOn;
    CUIControls::TTntCUIButton* btnLampOff;
};

} // namespace CheckPanes
