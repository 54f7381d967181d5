#pragma once
// Unit CheckFilterNmValuesFrm: the filter nm values check's form: the EEPROM's version, the reading of the last
// excitation position measured in the colour of its judgement, the progress and the result.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckFilterNmValues : public TCheckObjectForm {
    TN_CLASS(TfrmCheckFilterNmValues, TCheckObjectForm)
public:
    TfrmCheckFilterNmValues(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckFilterNmValues() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
