#include "service/checks/objects/CheckLEDs.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

void TCheckLEDs::InitCheck() {
    inherited::InitCheck();
    AutoExecute();
}

void TCheckLEDs::SetLED(TLedPosition position, TLedColor color, const std::string& text) {
    Command(Ctrl().CtrlDcMotors(), "SetLED", {position, color});
    Notify(OutputValueName(1), Rtl::Variant(text));
    Notify(OutputValueName(2), Rtl::Variant(text));
}

std::uint8_t TCheckLEDs::GetState() {
    return static_cast<std::uint8_t>(Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("LoadingState"));
}

void TCheckLEDs::ExecuteCheck() {
    inherited::ExecuteCheck();
    NotifyId(1, false);
    while (!Terminated()) {
        const int answer = WaitForSelection();
        TLedColor color;
        const char* text;
        if (answer == LBT_SEL_1) color = lcRed, text = "Red";
        else if (answer == LBT_SEL_2) color = lcOrange, text = "Orange";
        else if (answer == LBT_SEL_3) color = lcGreen, text = "Green";
        else continue;
        SetLED(lpInstrument, color, text);
        SetLED(lpLoading, color, text);
    }
}

void TCheckLEDs::ResetCheck() {
    SetLED(lpInstrument, lcGreenFlashing, "");
    switch (GetState()) {
    case LOFailure: SetLED(lpLoading, lcRed, ""); break;
    case LOClosed: SetLED(lpLoading, lcGreen, ""); break;
    case LOOpen: SetLED(lpLoading, lcOrangeFlashing, ""); break;
    default: SetLED(lpLoading, lcOrange, ""); break;
    }
}

} // namespace CheckObjects
