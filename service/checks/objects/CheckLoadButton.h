#pragma once
// Unit CheckLoadButton: the technician presses the load button on the front panel and watches it being detected
// (a timer reads it every 500 ms and sounds a tone while it is held); closing the check moves the loading in.

#include "service/checks/objects/CheckTimer.h"

#include <atomic>
#include <memory>

namespace CheckObjects {

class TCheckLoadButton : public TObjectCheck {
    TN_CLASS(TCheckLoadButton, TObjectCheck)
public:
    static constexpr int kToneHz = 880, kToneMs = 150;

    explicit TCheckLoadButton(int checkNumber);
    ~TCheckLoadButton() override;

    void InitCheck() override;
    // Starts the button's timer and returns: the check stays running.
    void ExecuteCheck() override;
    void ResetCheck() override;

    bool ButtonPressed() const { return FButtonPressed.load(); }
    TCheckTimer& LoadButtonTimer() { return *FLoadButtonTimer; }

private:
    void DoLoadButtonTimer();
    std::unique_ptr<TCheckTimer> FLoadButtonTimer;
    std::atomic<bool> FButtonPressed{false};
};

} // namespace CheckObjects
