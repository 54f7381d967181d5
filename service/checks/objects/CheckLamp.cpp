#include "service/checks/objects/CheckLamp.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

TCheckLamp::TCheckLamp(int checkNumber)
    : TObjectCheck(checkNumber),
      FLampStateTimer(std::make_unique<TCheckTimer>(kLampStateInterval, [this] { DoCheckLampTimer(); })) {
    FLampStateTimer->SetEnabled(true);
}

TCheckLamp::~TCheckLamp() {
    FLampStateTimer->SetEnabled(false);
    EndWorker();
}

void TCheckLamp::InitCheck() {
    inherited::InitCheck();
    AutoExecute();
}

std::uint8_t TCheckLamp::GetState() {
    return static_cast<std::uint8_t>(Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("LampState"));
}

std::string TCheckLamp::GetStateAsString(int state) {
    switch (state) {
    case LAUndefined: return "Undefined";
    case LAFailure: return "Failure";
    case LAOff: return "Off";
    case LAWarmup: return "Warmup";
    case LAOn: return "On";
    default: return "None";
    }
}

void TCheckLamp::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, true, false, false, false);
    NotifyId(1, false);
    while (!Terminated()) {
        const int answer = WaitForSelection();
        if (answer == LBT_SEL_1) {
            CheckPoint();
            Module().Lamp()->CallAsync("SwitchOn", {});
            // A lamp that warms up answers the switch-on once it is on.
            if (GetState() == LAWarmup) Command(Module().Lamp(), "SwitchOn", {}, LampStableTimeout);
        } else if (answer == LBT_SEL_2) {
            Command(Module().Lamp(), "SwitchOff", {});
        }
    }
}

void TCheckLamp::DoCheckLampTimer() {
    try {
        Notify(OutputValueName(1), Rtl::Variant(GetStateAsString(GetState())));
    } catch (const std::exception&) {
        FLampStateTimer->SetEnabled(false);
        SetCheckState(idsAborted);
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant(kStateQueryFailed));
    }
}

} // namespace CheckObjects
