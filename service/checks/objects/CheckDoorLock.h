#pragma once
// Unit CheckDoorLock: the technician locks and unlocks the door and watches the door switch, which a timer reads
// every 500 ms while the check runs. No verdict.

#include "service/checks/objects/CheckTimer.h"

#include <memory>

namespace CheckObjects {

inline constexpr int kSwitchTimerInterval = 500;
inline constexpr const char* kSwitchQueryFailed = "Command \"GetSwitchState\" of the dc-motor controller failed.";

class TCheckDoorLock : public TObjectCheck {
    TN_CLASS(TCheckDoorLock, TObjectCheck)
public:
    explicit TCheckDoorLock(int checkNumber);
    ~TCheckDoorLock() override;

    void InitCheck() override;
    void ExecuteCheck() override;
    // Stops the door switch's timer only: the check stays where the form's cancel left it.
    void ResetCheck() override;

    int GetDoorSwitchState();
    TCheckTimer& DoorSwitchTimer() { return *FDoorSwitchTimer; }

private:
    void DoDoorSwitchTimer();
    std::unique_ptr<TCheckTimer> FDoorSwitchTimer;
};

} // namespace CheckObjects
