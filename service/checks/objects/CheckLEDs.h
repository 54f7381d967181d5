#pragma once
// Unit CheckLEDs: the technician switches both front LEDs to red, orange or green; closing the check gives them
// back their normal meaning. No verdict.

#include "service/checks/objects/CheckTimer.h"

#include <string>

namespace CheckObjects {

class TCheckLEDs : public TObjectCheck {
    TN_CLASS(TCheckLEDs, TObjectCheck)
public:
    // The colours by their ordinals on the DC-motor controller.
    enum TLedColor : std::int32_t { lcDark, lcGreen, lcRed, lcGreenFlashing, lcRedFlashing, lcOrange, lcOrangeFlashing };
    enum TLedPosition : std::int32_t { lpInstrument, lpLoading };

    explicit TCheckLEDs(int checkNumber) : TObjectCheck(checkNumber) {}
    ~TCheckLEDs() override { EndWorker(); }

    void InitCheck() override;
    void ExecuteCheck() override;
    // The instrument LED green flashing, the loading LED in the colour of the loading state.
    void ResetCheck() override;

    void SetLED(TLedPosition position, TLedColor color, const std::string& text);
    // The loading state from the resource server.
    std::uint8_t GetState();
};

} // namespace CheckObjects
