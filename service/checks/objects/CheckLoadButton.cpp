#include "service/checks/objects/CheckLoadButton.h"

#include "service/checks/objects/CheckDoorLock.h"

#include "foundation/util/system/tcGUI.h"
#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

namespace {
constexpr std::int32_t kButtonFrontPanel = 1; // SSButtonFrontPanel
constexpr std::int32_t kAxisX = 0;           // MAXMotor: the loading
} // namespace

TCheckLoadButton::TCheckLoadButton(int checkNumber)
    : TObjectCheck(checkNumber),
      FLoadButtonTimer(std::make_unique<TCheckTimer>(kSwitchTimerInterval, [this] { DoLoadButtonTimer(); })) {}

TCheckLoadButton::~TCheckLoadButton() {
    FLoadButtonTimer->SetEnabled(false);
    EndWorker();
}

void TCheckLoadButton::InitCheck() {
    inherited::InitCheck();
    AutoExecute();
}

void TCheckLoadButton::ExecuteCheck() {
    inherited::ExecuteCheck();
    NotifyId(1, false);
    FButtonPressed = false;
    FLoadButtonTimer->SetEnabled(true);
}

void TCheckLoadButton::ResetCheck() {
    FLoadButtonTimer->SetEnabled(false);
    NotifyId(2, false);
    Command(Ctrl().CtrlDcMotors(), "InitMotorLightswitch", {kAxisX});
    inherited::ResetCheck();
}

void TCheckLoadButton::DoLoadButtonTimer() {
    try {
        const bool pressed = Command(Ctrl().CtrlDcMotors(), "GetSwitchState", {kButtonFrontPanel}).Value("Value") == 1;
        if (pressed) {
            FButtonPressed = true;
            BaseRuntime::tcGUI::GuiHost().Tone(kToneHz, kToneMs);
        }
        Notify(OutputValueName(1), Rtl::Variant(pressed));
    } catch (const std::exception&) {
        FLoadButtonTimer->SetEnabled(false);
        SetCheckState(idsAborted);
        Notify(NOTIFY_SHOW_ERROR, Rtl::Variant(kSwitchQueryFailed));
    }
}

} // namespace CheckObjects
