#include "service/checks/objects/CheckDoorLock.h"

#include "service/workbench/commands/CommandTable.h"

#include <string>

namespace CheckObjects {

using namespace CheckCore;

namespace {
constexpr std::int32_t kDoorMagnet = 0;
constexpr std::int32_t kDoorSurvey = 0; // SSDoorSurvey
constexpr std::int32_t kMagnetOff = 0, kMagnetOn = 1;
} // namespace

TCheckDoorLock::TCheckDoorLock(int checkNumber)
    : TObjectCheck(checkNumber),
      FDoorSwitchTimer(std::make_unique<TCheckTimer>(kSwitchTimerInterval, [this] { DoDoorSwitchTimer(); })) {}

TCheckDoorLock::~TCheckDoorLock() {
    FDoorSwitchTimer->SetEnabled(false);
    EndWorker();
}

void TCheckDoorLock::InitCheck() {
    inherited::InitCheck();
    AutoExecute();
}

int TCheckDoorLock::GetDoorSwitchState() {
    return Command(Ctrl().CtrlDcMotors(), "GetSwitchState", {kDoorSurvey}).Value("Value");
}

void TCheckDoorLock::ExecuteCheck() {
    inherited::ExecuteCheck();
    Notify(OutputValueName(1), Rtl::Variant("Unknown"));
    Notify(OutputValueName(2), Rtl::Variant(std::to_string(GetDoorSwitchState())));
    FDoorSwitchTimer->SetEnabled(true);
    NotifyId(1, false);
    while (!Terminated()) {
        const int answer = WaitForSelection();
        if (answer == LBT_SEL_1) {
            Command(Ctrl().CtrlDcMotors(), "SetMagnet", {kDoorMagnet, kMagnetOn});
            Notify(OutputValueName(1), Rtl::Variant("Locked"));
        } else if (answer == LBT_SEL_2) {
            Command(Ctrl().CtrlDcMotors(), "SetMagnet", {kDoorMagnet, kMagnetOff});
            Notify(OutputValueName(1), Rtl::Variant("Unlocked"));
        }
        Notify(OutputValueName(2), Rtl::Variant(std::to_string(GetDoorSwitchState())));
    }
}

void TCheckDoorLock::ResetCheck() { FDoorSwitchTimer->SetEnabled(false); }

void TCheckDoorLock::DoDoorSwitchTimer() {
    try {
        Notify(OutputValueName(2), Rtl::Variant(std::to_string(GetDoorSwitchState())));
    } catch (const std::exception&) {
        FDoorSwitchTimer->SetEnabled(false);
        SetCheckState(idsAborted);
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant(kSwitchQueryFailed));
    }
}

} // namespace CheckObjects
