#pragma once
// Unit CheckFans: the technician switches the block cycler fans, the electronics rack fan and the lamp fan and
// watches the effect; no verdict. Closing the check puts the fans back to their normal state.

#include "service/checks/objects/CheckTimer.h"

namespace CheckObjects {

class TCheckFans : public TObjectCheck {
    TN_CLASS(TCheckFans, TObjectCheck)
public:
    static constexpr const char* kVersionTooOld =
        "This functionality is only available with Instrument Software Version 1.5 and above";
    enum TFan : std::int32_t { ftThermoblock, ftElectronicRack };
    enum TSpeed : std::int32_t { smOff, smSlow, smFast };
    static constexpr std::int32_t kLampFanMask = 2;

    explicit TCheckFans(int checkNumber) : TObjectCheck(checkNumber) {}
    ~TCheckFans() override { EndWorker(); }

    void InitCheck() override;
    void ExecuteCheck() override;
    void ResetCheck() override;

private:
    void SetFan(TFan fan, TSpeed speed);
    void SetLampFan(bool on);
};

} // namespace CheckObjects
