#pragma once
// Unit CheckLamp: the technician switches the excitation lamp on and off and watches its state, which a timer
// reads every second from the check's creation on. No verdict: the check runs until its form is closed.

#include "service/checks/objects/CheckTimer.h"

#include <memory>
#include <string>

namespace CheckObjects {

class TCheckLamp : public TObjectCheck {
    TN_CLASS(TCheckLamp, TObjectCheck)
public:
    static constexpr int kLampStateInterval = 1000;
    static constexpr const char* kStateQueryFailed = "Command \"LampIntensity\" of the resource-server failed.";

    explicit TCheckLamp(int checkNumber);
    ~TCheckLamp() override;

    void InitCheck() override;
    void ExecuteCheck() override;

    // The lamp's state from the resource server; raises when the instrument does not answer.
    std::uint8_t GetState();
    static std::string GetStateAsString(int state);
    TCheckTimer& LampStateTimer() { return *FLampStateTimer; }

private:
    void DoCheckLampTimer();
    std::unique_ptr<TCheckTimer> FLampStateTimer;
};

} // namespace CheckObjects
