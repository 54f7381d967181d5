#include "service/checks/objects/CheckCameraAndFilters.h"

#include "service/checks/objects/CameraImageChecks.h"
#include "service/checks/objects/CheckCoverMarker.h"
#include "service/checks/objects/CheckFilterDarkPosition.h"

#include <string>

namespace CheckObjects {

using namespace CheckCore;

namespace {
constexpr int kCoverMarkerRow = 1;

template <class T>
Rtl::TOwned<T> MakeSubCheck(int number, const char* name) {
    Rtl::TOwned<T> check(Rtl::New<T>(number));
    check->SetName(name);
    return check;
}
} // namespace

TCheckCameraAndFilters::TCheckCameraAndFilters(int checkNumber)
    : TObjectCheck(checkNumber),
      FCheckFilterDarkPosition(MakeSubCheck<TCheckFilterDarkPosition>(2204, "2.2.4 Check Filter Dark Position")),
      FCheckCoverMarker(MakeSubCheck<TCheckCoverMarker>(2209, "2.2.9 Check Cover Marker Coordinates")),
      FCheckHotPixels(MakeSubCheck<TCheckHotPixels>(2210, "2.2.10 Check Hot Pixels")),
      FReadBiasValue(MakeSubCheck<TReadBiasValue>(2211, "2.2.11 Check Bias Value")),
      FMeasureNoise(MakeSubCheck<TMeasureNoise>(2212, "2.2.12 Check Noise")) {
    for (int i = 0; i < kSubChecks; ++i) SubCheck(i).RunOnWorkerOf(this);
}

TCheckCameraAndFilters::~TCheckCameraAndFilters() {
    // Our worker runs the sub-checks: it ends before any of them goes.
    EndWorker();
}

TVktCheckBase& TCheckCameraAndFilters::SubCheck(int index) const {
    switch (index) {
    case 0: return *FCheckFilterDarkPosition;
    case 1: return *FCheckCoverMarker;
    case 2: return *FCheckHotPixels;
    case 3: return *FReadBiasValue;
    default: return *FMeasureNoise;
    }
}

bool TCheckCameraAndFilters::RunSubCheck(int index) {
    TVktCheckBase& check = SubCheck(index);
    CheckPoint(); // a cancelled composite starts no further sub-check
    // A sub-check that raises (a command unanswered) fails, and the sequence goes on.
    try {
        check.InitCheck();
        check.ExecuteCheck();
    } catch (const TCheckAborted&) {
        throw;
    } catch (const std::exception& e) {
        check.AddTraceEntry(EC_ERROR, e.what());
        check.AbortCheck();
    }
    const bool passed = check.CheckPassed();
    if (passed) Notify(OutputValueName(index + 1), Rtl::Variant(std::string(kPassed)));
    else Notify(FailedValueName(index + 1), Rtl::Variant(std::string(kFailed)));
    check.ResetCheck();
    return passed;
}

void TCheckCameraAndFilters::ExecuteCheck() {
    inherited::ExecuteCheck();
    PauseStatusMapper();
    FExecuted = true;
    // The status view must not stay paused when the check ends early (cancelled, the instrument gone).
    try {
        InitModules(true, true, false, true, true, true);
        if (GetLoadingState() != LOClosedNoMWPState) {
            CheckDone(false);
            AddTraceEntry(EC_ERROR, kPlateLoadedTrace);
            NotifyUser(kRemovePlateText);
            ResumeStatusMapper();
            return;
        }
        bool passed[kSubChecks] = {};
        for (int i = 0; i < kSubChecks; ++i) {
            if (i == kCoverMarkerRow && !HasVKTIISoftwareVersion()) {
                NotifyUser(TCheckCoverMarker::kNewerSoftwareRequired);
                continue;
            }
            passed[i] = RunSubCheck(i);
        }
        bool verdict = true;
        const bool newer = HasVKTIISoftwareVersion();
        for (int i = 0; i < kSubChecks; ++i)
            if (newer || i != kCoverMarkerRow) verdict = verdict && passed[i];
        CheckDone(verdict);
    } catch (...) {
        ResumeStatusMapper();
        throw;
    }
    ResumeStatusMapper();
}

void TCheckCameraAndFilters::ResetCheck() {
    if (FExecuted) Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {TCheckCoverMarker::kZMotor});
    inherited::ResetCheck();
}

} // namespace CheckObjects
