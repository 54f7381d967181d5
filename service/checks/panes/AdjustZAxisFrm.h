#pragma once
// Unit AdjustZAxisFrm: the form of the Z light-barrier adjustment: the barrier's state, the measured position and
// its deviation, each in its colour.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmAdjustZAxis : public TCheckObjectForm {
    TN_CLASS(TfrmAdjustZAxis, TCheckObjectForm)
public:
    TfrmAdjustZAxis(Rtl::TComponent* owner, int checkNumber);
    ~TfrmAdjustZAxis() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
