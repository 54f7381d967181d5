#pragma once
// Unit CheckCoverHeater: the technician switches the cover heater on and off while a timer shows the cover's
// temperature every second, beside the cover's target from the instrument's system data and the switching
// state. No verdict: the check runs until its form is closed, which leaves the heater switched on.

#include "service/checks/objects/CheckTimer.h"

#include <memory>

namespace CheckObjects {

class TCheckCoverHeater : public TObjectCheck {
    TN_CLASS(TCheckCoverHeater, TObjectCheck)
public:
    static constexpr int kCoverTempInterval = 1000;
    static constexpr const char* kCoverTempFailed = "Command \"GetCoverTemp\" of the block-thermo-cycler controller failed.";

    explicit TCheckCoverHeater(int checkNumber);
    ~TCheckCoverHeater() override;

    void InitCheck() override;
    void ExecuteCheck() override;
    void ResetCheck() override;

    TCheckTimer& CoverTempTimer() { return *FCoverTempTimer; }

private:
    void DoUpdateCoverTemp();
    void UpdateTargetTemp();
    void CoverHeaterOn();
    std::unique_ptr<TCheckTimer> FCoverTempTimer;
};

} // namespace CheckObjects
