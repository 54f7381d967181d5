#include "service/checks/objects/AdjustXLightBarrier.h"

#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/GenericCmdScript.h"

namespace CheckObjects {

using namespace CheckCore;

TAdjustXLightBarrier::TAdjustXLightBarrier(int checkNumber) : TLightBarrierCheck(checkNumber) {}

TAdjustXLightBarrier::~TAdjustXLightBarrier() { EndWorker(); }

void TAdjustXLightBarrier::ExecuteCheck() {
    inherited::ExecuteCheck();
    SetDoorLock(false);
    NotifyId(1, false);
    int answer = LBT_UNDEFINED;
    do {
        InitAxis();
        NotifyId(2, false);
        WaitForNextStep();
        GetLBPositionDifferenceX();
        NotifyId(3, false);
        answer = WaitForYesNoDecision();
        if (answer == LBT_YES) {
            NotifyId(4, false);
            Motors("StopMotors", {AxisX});
            Motors("MotorsOn", {AxisX});
            FollowBarrier({BarrierBitX, OutputValueName(1), FailedValueName(1), 5, false});
            Notify(OutputValueName(1), Rtl::Variant(std::string()));
        }
    } while (answer != LBT_NO);
    SendZToIdle();
    do {
        NotifyId(6, false);
        WaitForNextStep();
    } while (Motors("GetSwitchState", {DoorSurvey}).Value("Value") != 1);
    CheckDone(true);
}

void TAdjustXLightBarrier::ResetCheck() {
    inherited::ResetCheck();
    SetDoorLock(true);
    SendZToIdle();
}

int TAdjustXLightBarrier::GetLBPositionDifferenceX() {
    Sleep(200);
    const int before = Position(AxisX);
    MoveTo(AxisZ, LoadingParameters().MeasuringPositionZ());
    return Position(AxisX) - before;
}

void TAdjustXLightBarrier::SetDoorLock(bool locked) {
    Motors("SetMagnet", {DoorMagnet, locked ? MagnetOn : MagnetOff});
}

void TAdjustXLightBarrier::SendZToIdle() {
    Ctrl().CtrlDcMotors()->CallAsync("MovePosAbsNoVA", {AxisZ, LoadingParameters().IdlePositionZ(), MoveOption});
}

} // namespace CheckObjects
