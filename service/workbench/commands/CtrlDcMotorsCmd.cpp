#include "service/workbench/commands/CtrlDcMotorsCmd.h"

#include "service/workbench/commands/CtrlCommonCmd.h"

namespace CommandWorkbench::CtrlDcMotorsCmd {

namespace {
constexpr TWireEnum TEMotorAxis = WireEnum("TEMotorAxis", TEMotorAxisMembers, EMotorAxisEnumMap);
constexpr TWireEnum TEOptionType = WireEnum("TEOptionType", TEOptionTypeMembers, EOptionTypeEnumMap);
constexpr TWireEnum TELedPosition = WireEnum("TELedPosition", TELedPositionMembers, ELedPositionEnumMap);
constexpr TWireEnum TELedColor = WireEnum("TELedColor", TELedColorMembers, ELedColorEnumMap);
constexpr TWireEnum TEMagnetState = WireEnum("TEMagnetState", TEMagnetStateMembers, EMagnetStateEnumMap);
constexpr TWireEnum TESwitchSensor = WireEnum("TESwitchSensor", TESwitchSensorMembers, ESwitchSensorEnumMap);
constexpr TWireEnum TESensorMWP = WireEnum("TESensorMWP", TESensorMWPMembers, ESensorMWPEnumMap);

std::vector<TCmdDef> Rows() {
    constexpr std::int32_t kPos = 8388608; // two to the 23rd power
    const TArgDef motor = EnumArg("Motor", TEMotorAxis), position = Int("Position", -kPos, kPos, -kPos),
                  option = EnumArg("Option", TEOptionType);
    const std::vector<TArgDef> noVA{motor, position, option};
    const std::vector<TArgDef> move = noVA + std::vector<TArgDef>{Int("Velocity", 1, 20000, 1), Int("Acceleration", 1, 1000, 1)};
    const std::vector<TValueDef> moved =
        Vals({"CurrentPosition", "TargetPosition", "Flags", "Portstate", "Error", "ReversalPosition"});
    return {
        {1001, "InitMotorLightswitch", {motor}, {}},
        {1002, "InitMotorBumper", {motor}, {}},
        {1005, "SetNewOrigine", {motor, position}, {}},
        {1006, "StopMotors", {motor}, {}},
        {1007, "MotorsOn", {motor}, {}},
        {1016, "MovePosRel", move, moved},
        {10161, "MovePosRelNoVA", noVA, moved},
        {1018, "MovePosAbs", move, moved},
        {10181, "MovePosAbsNoVA", noVA, moved},
        {1064, "ResetCtrlDcMotor", {motor}, {}},
        {1030, "SetSingleParameter", {motor, Int("Parameter", 0, 255, 0), Int("Value", -kPos, kPos, -kPos)}, {}},
        {1031, "SetSystemParameter",
         std::vector<TArgDef>{motor, Int("Dir", -1, 1, -1)} +
             IntArgs({"Minpos", "Maxpos", "Initdist", "Postdist"}, -kPos, kPos, -kPos) +
             std::vector<TArgDef>{Int("NoLimit", 0, 1, 0), Int("Crash_lnp", -8, 8, -8), Int("LB_lnp", -8, 8, -8)},
         {}},
        {1034, "SetVelocityParameter",
         {motor, Int("Mode", 0, 7, 0), Int("Velocity", 0, 20000, 0), Int("Acceleration", 1, 2000, 1),
          Int("Timeout", 0, 65536, 0)},
         {}},
        {1047, "GetSysParameter", {motor},
         Vals({"Dir", "Minpos", "Maxpos", "Initdist", "Postdist", "NoLimit", "Crash_lnp", "LB_lnp"})},
        {1050, "GetVelocityParameter", {motor, Int("Mode", 0, 7, 0)},
         Vals({"ModeResponse", "Velocity", "Acceleration", "Timeout"})},
        {4224, "SetmaxCurrent", {Int("MaxCurr", 0, 255, 0)}, {}},
        {1049, "GetDiagData", {motor, Int("DragIndicator_Reset", 0, 1, 0)},
         Vals({"Max_E", "Max_PWM", "Max_I", "Q_Dec_Errors", "C_Limit_Maxt", "C_Limit_Akt", "Reserve"})},
        {1051, "GetPosition", {motor}, Vals({"CurrentPosition", "TargetPosition"})},
        {1052, "GetMotorState", {motor}, {Val("State")}},
        {1053, "DiagnosticCtrlDcMotor", {motor}, Vals({"Error", "Const_Current_PWM", "Reserve"})},
        {4192, "GetLBPort", {}, Vals({"LB_k1", "LB_k2"})},
        {4196, "SetLEDPort", {Int("BitPattern", 0, 255, 0)}, {}},
        {4197, "SetLEDPortBit", {Int("Bit_Nr", -8, 8, -8)}, {}},
        {4256, "ActivateDetectionMWP", {}, {}},
        {4257, "StatusDetectionMWP", {}, {Val("MWPDetection")}},
        {5376, "SetLED", {EnumArg("LED", TELedPosition), EnumArg("LEDColor", TELedColor)}, {}},
        {5377, "SetMagnet", {Int("MagnetNr", 0, 255, 0), EnumArg("MagnetState", TEMagnetState)}, {}},
        {5378, "GetSwitchState", {EnumArg("SensorSwitch", TESwitchSensor)}, {Val("Value")}},
        {5379, "SetLEDRate", {Int("Rate", 0, 255, 0)}, {}},
        {5380, "InitSLIO", {}, {}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TCtrlDcMotorsBaseCmd", {&TEMotorAxis, &TEOptionType, &TELedPosition, &TELedColor, &TEMagnetState, &TESwitchSensor, &TESensorMWP}, Rows(), CtrlCommonCmd::CreateCtrlCommonCmd, CtrlCommonCmd::CreateCtrlCommonRespCmd);
    return table;
}

const std::vector<std::string>& CtrlDcMotorsCmdNames() { return Commands().CmdNames(); }

TCommand* CreateCtrlDcMotorsCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateCtrlDcMotorsRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::CtrlDcMotorsCmd
