/*
 * Provides the shared steps of the light-barrier adjustments: loading state as text, motor
 * commands, and a polling loop that shows and sounds a barrier's state. Motors carries the
 * controller commands, with BarrierSet, Position and MoveTo built on it, and FollowBarrier polls
 * through BarrierSet until LastAction becomes LBT_OK.
 */
#include "service/checks/objects/LightBarrierCheck.h"

#include "foundation/util/system/tcGUI.h"
#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

TLightBarrierCheck::TLightBarrierCheck(int checkNumber)
    : TObjectCheck(checkNumber), FLoadingParameters(Rtl::New<TLoadingTTParameters>()) {
    FLoadingParameters->Init();
}

void TLightBarrierCheck::InitCheck() {
    inherited::InitCheck();
    Notify(NOTIFY_MODULE_STATE, Rtl::Variant(GetStateAsString()));
}

std::uint8_t TLightBarrierCheck::GetState() {
    return static_cast<std::uint8_t>(Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Value("LoadingState"));
}

std::string TLightBarrierCheck::GetStateAsString() { return LoadingStateText(GetState()); }

std::string TLightBarrierCheck::LoadingStateText(int state) {
    // LOClosed reads "Loaded" and LOClosedNoMWPState reads "Closed"; a value not listed reads
    // "None".
    switch (state) {
    case LOUndefined: return "Undefined";
    case LOFailure: return "Failure";
    case LOClosedNoMWPState: return "Closed";
    case LOClosed: return "Loaded";
    case LOOpen: return "Open";
    case LOPressed: return "Pressed";
    default: return "None";
    }
}

void TLightBarrierCheck::InitAxis() {
    Motors("InitMotorLightswitch", {AxisZ});
    Motors("InitMotorLightswitch", {AxisX});
}

CommandWorkbench::TTableResp& TLightBarrierCheck::Motors(const char* command, const std::vector<std::int32_t>& args) {
    return Command(Ctrl().CtrlDcMotors(), command, args);
}

// Tests one bit of the port value: a value of 2 means the Z barrier (bit 2) is set and the X
// barrier (bit 1) is clear.
bool TLightBarrierCheck::BarrierSet(int bit) { return (Motors("GetLBPort", {}).Value("LB_k2") & bit) != 0; }

int TLightBarrierCheck::Position(std::int32_t axis) { return Motors("GetPosition", {axis}).Value("CurrentPosition"); }

void TLightBarrierCheck::MoveTo(std::int32_t axis, int position) { Motors("MovePosAbsNoVA", {axis, position, MoveOption}); }

void TLightBarrierCheck::FollowBarrier(const TBarrierShow& show) {
    // Drops an answer left from an earlier step, which would otherwise end the loop before
    // anything is shown.
    SetLastAction(LBT_UNDEFINED);
    bool state = BarrierSet(show.Bit);
    // Starting with the opposite state makes the first pass count as a change, so the initial
    // state is shown too.
    bool shown = !state;
    while (LastAction() != LBT_OK) {
        if (state != shown) {
            Notify(NOTIFY_ENABLE_NEXT_STEP, Rtl::Variant(true));
            if (show.InstructionFirst) NotifyId(show.Instruction, false);
            shown = state;
            Notify(state ? show.SetName : show.ClearName, Rtl::Variant(state ? BarrierSetText : BarrierClearText));
            BaseRuntime::tcGUI::GuiHost().Tone(state ? BarrierSetToneHz : BarrierClearToneHz, BarrierToneMs);
            if (!show.InstructionFirst) NotifyId(show.Instruction, false);
            Sleep(300);
        }
        // After a change this adds to the 300 ms above, so a barrier that flips and returns within
        // that time goes unnoticed.
        Sleep(50);
        state = BarrierSet(show.Bit);
    }
    SetLastAction(LBT_UNDEFINED);
    Notify(NOTIFY_ENABLE_NEXT_STEP, Rtl::Variant(false));
}

} // namespace CheckObjects
