#pragma once
// Unit MeasureFlatFieldFrm: the form of the flat-field measurement: the cover temperature in the colour of
// whether it has cooled enough, the progress of the runs and the verdict. The checks page has no entry for it.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmMeasureFlatField : public TCheckObjectForm {
    TN_CLASS(TfrmMeasureFlatField, TCheckObjectForm)
public:
    TfrmMeasureFlatField(Rtl::TComponent* owner, int checkNumber);
    ~TfrmMeasureFlatField() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    void BOInstrEventHandler(const Rtl::Intf<Rtl::IInterface>&, int, const std::string&) override {}
};

} // namespace CheckPanes
