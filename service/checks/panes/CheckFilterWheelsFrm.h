#pragma once
// Unit CheckFilterWheelsFrm: the forms of the filter wheel checks: the motor connection (Start, then Excitation
// or Emission runs that wheel), the response time (the two wheels' times in their colours and the result) and
// the filter exchange (the exchange mode's state and a list of the filters of each wheel to pick from).

#include "service/checks/panes/CheckObjectFrm.h"

namespace CUIControls {
class TTntCUIComboBox;
}

namespace CheckPanes {

class TfrmCheckFilterMotorConnection : public TCheckObjectForm {
    TN_CLASS(TfrmCheckFilterMotorConnection, TCheckObjectForm)
public:
    TfrmCheckFilterMotorConnection(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckFilterMotorConnection() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    void btnFilterMotorStartClick();

    CUIControls::TTntCUIPanel* pnlInputFilterMotor;
    CUIControls::TTntCUIButton* btnFilterMotorStart;
    CUIControls::TTntCUIButton* btnEx;
    CUIControls::TTntCUIButton* btnEm;
};

class TfrmCheckFilterWheelResponseTime : public TCheckObjectForm {
    TN_CLASS(TfrmCheckFilterWheelResponseTime, TCheckObjectForm)
public:
    TfrmCheckFilterWheelResponseTime(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckFilterWheelResponseTime() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

class TfrmExchangeFilter : public TCheckObjectForm {
    TN_CLASS(TfrmExchangeFilter, TCheckObjectForm)
public:
    TfrmExchangeFilter(Rtl::TComponent* owner, int checkNumber);
    ~TfrmExchangeFilter() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    // The filter reply of the check: both lists refilled, entry i the filter at position i.
    void BOObjectChangedHandler(Rtl::TObject* gui, Rtl::TObject* bo) override;
    void cbxExcitationFilterChange();
    void cbxEmissionFilterChange();

    CUIControls::TTntCUIPanel* pnlExcitation;
    CUIControls::TTntCUIPanel* pnlEmission;
    CUIControls::TTntCUIComboBox* cbxExcitationFilter;
    CUIControls::TTntCUIComboBox* cbxEmissionFilter;

private:
    CUIControls::TTntCUIComboBox* MakeFilterList(const char* name, int top);
    // While the lists are filled their changes are no selections.
    bool FFilling = false;
};

} // namespace CheckPanes
