#pragma once
// Unit CheckLampStabilityFrm: the lamp stability check's form: the average of the reference channel's readings,
// their relative standard deviation and their relative drift, the two judged ones in the alarm scheme out of
// tolerance.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckLampStability : public TCheckObjectForm {
    TN_CLASS(TfrmCheckLampStability, TCheckObjectForm)
public:
    TfrmCheckLampStability(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckLampStability() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
