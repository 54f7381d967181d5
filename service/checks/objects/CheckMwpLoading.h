#pragma once
// Unit CheckMwpLoading: an operating panel for the plate loading. The technician loads, unloads, presses and
// releases, locks and unlocks the door and switches the plate-type detection on and off, while two timers show
// the plate-type sensor (every second) and the X and Z light barriers (every 1.3 s). No verdict: the check runs
// until its form closes.
//
// The timers fire on the main thread while the worker runs a selection; they send through the main thread's own
// response holder. While the axes initialise the sensor is not asked (FAxisInitializing, set by the worker and
// read by the timer).

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/core/LoadingDefinitions.h"

#include <atomic>
#include <memory>
#include <string>

namespace CheckObjects {

class TCheckMwpLoading : public TObjectCheck {
    TN_CLASS(TCheckMwpLoading, TObjectCheck)
public:
    static constexpr int kLightBarrierInterval = 1000, kLBInterval = 1300;
    static constexpr std::int32_t kAxisX = 0, kAxisZ = 1; // MAXMotor, MAZMotor
    static constexpr std::int32_t kCrashFlag = 0;         // OTCrashflag
    static constexpr std::int32_t kDoorMagnet = 0, kMagnetOff = 0, kMagnetOn = 1;
    static constexpr std::int32_t kDetectionFlag = 12; // IDMWPDetectionFlag

    explicit TCheckMwpLoading(int checkNumber);
    ~TCheckMwpLoading() override;

    // Starts without the technician's Start.
    void InitCheck() override;
    void ExecuteCheck() override;
    // Stops both timers and re-arms the plate detection; the job's state stays as it is.
    void ResetCheck() override;

    // The sensor's text for a code of StatusDetectionMWP; empty for the codes that leave the display alone.
    static std::string DetectionText(int code);

    void InitAxis();
    void Load();
    void Unload();
    void Lock();
    void Unlock();
    void Press();
    void Release();
    void EnableMWPCheck();
    void DisableMWPCheck();

    TCheckTimer& LightBarrierTimer() { return *FLightBarrierTimer; }
    TCheckTimer& LBTimer() { return *FLBTimer; }
    bool AxisInitializing() const { return FAxisInitializing.load(); }

private:
    void DoLightBarrierTimer();
    void DoLBTimer();
    // A move with the sensor's timer off meanwhile.
    template <class F>
    void Moving(F move);

    std::unique_ptr<TCheckTimer> FLightBarrierTimer;
    std::unique_ptr<TCheckTimer> FLBTimer;
    CheckCore::TLoadingTTParameters FLoadingParameters;
    std::atomic<bool> FAxisInitializing{false};
};

} // namespace CheckObjects
