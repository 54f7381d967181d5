#pragma once
// Unit CheckPowerSupply: the five supply voltages read once from the block thermo-cycler controller, shown in
// volts and traced in millivolts; the check passes whatever they are.

#include "service/checks/objects/CheckTimer.h"

#include <string>

namespace CheckObjects {

class TCheckPowerSupply : public TObjectCheck {
    TN_CLASS(TCheckPowerSupply, TObjectCheck)
public:
    explicit TCheckPowerSupply(int checkNumber) : TObjectCheck(checkNumber) {}
    ~TCheckPowerSupply() override { EndWorker(); }

    void ExecuteCheck() override;

    // Millivolts in volts as the display shows them: one decimal, thousands grouped, no integer digit below 1 V
    // (500 mV ".5", 24130 mV "24.1").
    static std::string VoltageText(int millivolts);
};

} // namespace CheckObjects
