/*
 * Turns each form selection into one instrument command and then publishes the new state as an
 * output value. InitCheck calls AutoExecute only when HasVKTIISoftwareVersion holds; ExecuteCheck
 * repeats that test and then serves selections until Terminated. SetFan talks to the block
 * thermocycler control and SetLampFan to the detection control, and ResetCheck uses both before it
 * calls the inherited reset.
 */
#include "service/checks/objects/CheckFans.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

void TCheckFans::SetFan(TFan fan, TSpeed speed) { Command(Ctrl().CtrlBlockThermoCycler(), "SetFan", {fan, speed}); }

void TCheckFans::SetLampFan(bool on) { Command(Ctrl().CtrlDetectionControl(), "SetLamp", {kLampFanMask, on ? 1 : 0}); }

void TCheckFans::InitCheck() {
    inherited::InitCheck();
    if (HasVKTIISoftwareVersion()) {
        SetFan(ftElectronicRack, smSlow);
        Notify(OutputValueName(1), Rtl::Variant("Unknown"));
        Notify(OutputValueName(2), Rtl::Variant("Slow"));
        Notify(OutputValueName(3), Rtl::Variant("Unknown"));
        AutoExecute();
    } else {
        NotifyUser(kVersionTooOld);
    }
}

void TCheckFans::ExecuteCheck() {
    inherited::ExecuteCheck();
    if (!HasVKTIISoftwareVersion()) return;
    InitModules(false, false, false, false, false, false);
    NotifyId(1, false);
    // Indexed by TSpeed, so the order must stay that of smOff, smSlow, smFast.
    static const char* const kSpeeds[] = {"Off", "Slow", "Fast"};
    while (!Terminated()) {
        const int answer = WaitForSelection();
        if (answer >= LBT_SEL_1 && answer <= LBT_SEL_6) {
            // Slow, Fast, Off of the block cycler fans, then of the rack fan.
            const int row = answer - LBT_SEL_1;
            const TFan fan = row < 3 ? ftThermoblock : ftElectronicRack;
            // This arithmetic needs consecutive LBT_SEL values: LBT_SEL_5 gives row 4, so the rack
            // fan, and 4 % 3 = 1, so smFast.
            const TSpeed speed = (row % 3) == 0 ? smSlow : (row % 3) == 1 ? smFast : smOff;
            SetFan(fan, speed);
            Notify(OutputValueName(fan == ftThermoblock ? 1 : 2), Rtl::Variant(kSpeeds[speed]));
        } else if (answer == LBT_SEL_7 || answer == LBT_SEL_8) {
            SetLampFan(answer == LBT_SEL_7);
            Notify(OutputValueName(3), Rtl::Variant(answer == LBT_SEL_7 ? "On" : "Off"));
        }
    }
}

void TCheckFans::ResetCheck() {
    if (HasVKTIISoftwareVersion()) SetFan(ftElectronicRack, smSlow);
    SetFan(ftThermoblock, smOff);
    const int flags = Command(Ctrl().CtrlDetectionControl(), "GetLampStatus", {}).Value("Flags");
    // Exactly 2 or 6 switches the lamp fan on; any other value, 0 or 4 for example, switches it
    // off.
    SetLampFan(flags == 2 || flags == 6);
    inherited::ResetCheck();
}

} // namespace CheckObjects
