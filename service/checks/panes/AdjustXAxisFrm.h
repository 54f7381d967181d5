#pragma once
// Unit AdjustXAxisFrm: the form of the X light-barrier adjustment: the barrier's state in its colour.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmAdjustXAxis : public TCheckObjectForm {
    TN_CLASS(TfrmAdjustXAxis, TCheckObjectForm)
public:
    TfrmAdjustXAxis(Rtl::TComponent* owner, int checkNumber);
    ~TfrmAdjustXAxis() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
