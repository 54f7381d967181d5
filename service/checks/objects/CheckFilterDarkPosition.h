#pragma once
// Unit CheckFilterDarkPosition: finds the dark position of the excitation wheel (its filter of wavelength 0) and
// verifies that the reference channel reads no more than a limit there: light leaking past the dark filter would
// offset every reference reading. Runs on its own form and as the first sub-check of the camera and filters check.

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/core/TestParameters.h"

#include "platform/rtl/Owned.h"

namespace CheckCore {
class TParameterHandler;
}

namespace CheckObjects {

// The limit of the reference reading: "MaxDarkFilterRefValue", whose upper limit (the file's "upperLimit", 5
// without an entry) is the most the channel may read behind the dark filter.
class TCheckFilterDarkPositionParameter : public CheckCore::TTestParameters {
    TN_CLASS(TCheckFilterDarkPositionParameter, CheckCore::TTestParameters)
public:
    static constexpr int kDefaultMaxRefValue = 5;
    explicit TCheckFilterDarkPositionParameter(int checkNumber);
    ~TCheckFilterDarkPositionParameter() override;
    // Whether the parameter file supplied the limit.
    bool ReadFromXml();
    CheckCore::TParameter& MaxDarkFilterRefValue() const { return *FMaxDarkFilterRefValue; }

private:
    CheckCore::TParameterHandler* FParameterHandler = nullptr;
    CheckCore::TParameter* FMaxDarkFilterRefValue = nullptr;
};

class TCheckFilterDarkPosition : public TObjectCheck {
    TN_CLASS(TCheckFilterDarkPosition, TObjectCheck)
public:
    static constexpr int kIntegrationTime = 100;
    static constexpr const char* kNotFound = "Dark filter position not found ";
    static constexpr const char* kNotInRange = "Reference value of dark filter not in range.";

    explicit TCheckFilterDarkPosition(int checkNumber);
    ~TCheckFilterDarkPosition() override;
    void ExecuteCheck() override;

    // The position of the first excitation filter of wavelength 0; -1 when there is none or the controller gives
    // no filter data.
    int GetDarkFilterPosition();
    int RefValue() const { return FRefValue; }
    TCheckFilterDarkPositionParameter& Parameter() { return *FParameter; }

private:
    Rtl::TOwned<TCheckFilterDarkPositionParameter> FParameter;
    int FRefValue = 0;
};

} // namespace CheckObjects
