#pragma once
// Unit CameraImageChecksFrm: the forms of the camera checks: the number of hot pixels and the bias value, each in
// the normal or alarm scheme as the check judges it, and the readout noise's average deviation under the
// progress of its images and wells.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckHotPixels : public TCheckObjectForm {
    TN_CLASS(TfrmCheckHotPixels, TCheckObjectForm)
public:
    TfrmCheckHotPixels(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckHotPixels() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

class TfrmReadBiasValue : public TCheckObjectForm {
    TN_CLASS(TfrmReadBiasValue, TCheckObjectForm)
public:
    TfrmReadBiasValue(Rtl::TComponent* owner, int checkNumber);
    ~TfrmReadBiasValue() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

class TfrmMeasureNoise : public TCheckObjectForm {
    TN_CLASS(TfrmMeasureNoise, TCheckObjectForm)
public:
    TfrmMeasureNoise(Rtl::TComponent* owner, int checkNumber);
    ~TfrmMeasureNoise() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

} // namespace CheckPanes
