#pragma once
// Unit ExchangeLampFrm: the lamp exchange's form: the lamp's operation time in hours and its original and current
// intensity, each intensity in the warning scheme when the check finds it wrong.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmExchangeLamp : public TCheckObjectForm {
    TN_CLASS(TfrmExchangeLamp, TCheckObjectForm)
public:
    TfrmExchangeLamp(Rtl::TComponent* owner, int checkNumber);
    ~TfrmExchangeLamp() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
