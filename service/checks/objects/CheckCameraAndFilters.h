#pragma once
// Unit CheckCameraAndFilters: the camera and filter checks one after the other in one check: the dark position,
// the cover markers, the hot pixels, the bias and the readout noise, each with its verdict and one overall. The
// sub-checks are the classes of the single checks; they run synchronously on this check's worker, without forms
// and without workers of their own (theirs are never started), so none of them waits for the technician.

#include "service/checks/objects/CheckTimer.h"

#include "platform/rtl/Owned.h"

namespace CheckObjects {

class TCheckFilterDarkPosition;
class TCheckCoverMarker;
class TCheckHotPixels;
class TReadBiasValue;
class TMeasureNoise;

class TCheckCameraAndFilters : public TObjectCheck {
    TN_CLASS(TCheckCameraAndFilters, TObjectCheck)
public:
    static constexpr int kSubChecks = 5;
    static constexpr const char* kPassed = "Passed";
    static constexpr const char* kFailed = "Failed";

    explicit TCheckCameraAndFilters(int checkNumber);
    ~TCheckCameraAndFilters() override;
    void ExecuteCheck() override;
    // The Z motor initialised against its light switch when the check drove the instrument, then the job's reset.
    void ResetCheck() override;

    // The sub-checks in their order (0 the dark position ... 4 the noise).
    CheckCore::TVktCheckBase& SubCheck(int index) const;
    bool Executed() const { return FExecuted; }

private:
    // Init, execute, its verdict published under its row, reset.
    bool RunSubCheck(int index);

    Rtl::TOwned<TCheckFilterDarkPosition> FCheckFilterDarkPosition;
    Rtl::TOwned<TCheckCoverMarker> FCheckCoverMarker;
    Rtl::TOwned<TCheckHotPixels> FCheckHotPixels;
    Rtl::TOwned<TReadBiasValue> FReadBiasValue;
    Rtl::TOwned<TMeasureNoise> FMeasureNoise;
    bool FExecuted = false;
};

} // namespace CheckObjects
