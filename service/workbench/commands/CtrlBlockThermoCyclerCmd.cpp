#include "service/workbench/commands/CtrlBlockThermoCyclerCmd.h"

#include "service/workbench/commands/CtrlCommonCmd.h"

namespace CommandWorkbench::CtrlBlockThermoCyclerCmd {

namespace {
constexpr TWireEnum TERampTimeInfo = WireEnum("TERampTimeInfo", TERampTimeInfoMembers, ERampTimeInfoEnumMap);
constexpr TWireEnum TECounter = WireEnum("TECounter", TECounterMembers, ECounterEnumMap);
constexpr TWireEnum TEBlockType = WireEnum("TEBlockType", TEBlockTypeMembers, EBlockTypeEnumMap);
constexpr TWireEnum TECoverType = WireEnum("TECoverType", TECoverTypeMembers, ECoverTypeEnumMap);
constexpr TWireEnum TETecMode = WireEnum("TETecMode", TETecModeMembers, ETecModeEnumMap);
constexpr TWireEnum TEFanType = WireEnum("TEFanType", TEFanTypeMembers, EFanTypeEnumMap);
constexpr TWireEnum TESpeedMode = WireEnum("TESpeedMode", TESpeedModeMembers, ESpeedModeEnumMap);

std::vector<TCmdDef> Rows() {
    const std::vector<TValueDef> ramp{Val("PlateauTemp"), Val("RampTime"), EnumVal("RampTimeInfo", TERampTimeInfo)};
    const std::vector<TValueDef> blockTemp = Vals({"BlockTemp", "MonitorTemp1", "MonitorTemp2", "TargetTemp"});
    const TArgDef gradient = Int("RampGradient", 0, 65535, 0), target = Int("TargetTemp", 2000, 12000, 2000),
                  hold = Int("HoldTime", 0, 65535, 0), volume = Int("Volume", 0, 255, 0),
                  blockType = EnumArg("BlockType", TEBlockType), counter = EnumArg("Counter", TECounter);
    return {
        {1256, "ResetBlockThermoCycler", {}, {}},
        {1257, "ThermoBlockOff", {}, {}},
        {1258, "CoverHeaterOff", {}, {}},
        {1259, "ThermoBlockOn", {gradient, target, hold, blockType, volume}, ramp},
        {1260, "CoverHeaterOn", {gradient, target}, ramp},
        {1261, "StartMelting", {gradient, Int("EndTemp", 2000, 12000, 2000)}, ramp},
        {1262, "HoldTemp", {}, {}},
        {1263, "ThermoBlockFixPWM", {Int("PWMPeltier", 1, 100, 1), target, hold, blockType, volume}, ramp},
        {1272, "GetBlockThermoCyclerState", {}, {Val("Status")}},
        {1273, "GetThermoBlockTemp", {}, blockTemp},
        {1529, "GetThermoBlockTemp2", {}, blockTemp},
        {1274, "GetCoverTemp", {}, Vals({"CoverTemp", "TargetTemp"})},
        {1275, "GetHeatsinkTemp", {}, Vals({"HeatsinkTemp1", "HeatsinkTemp2"})},
        {1288, "SetMxB", {AnyInt("Mx"), AnyInt("B"), Int("MxBInfo", 0, 255, 0)}, {}},
        {1289, "GetMxB", {}, Vals({"Mx", "B"})},
        {1290, "SetCounter", {counter, AnyInt("CounterValue")}, {}},
        {1291, "GetCounter", {counter}, {Val("CounterValue")}},
        {1292, "GetInternalState", {},
         Vals({"TargetBlockTemp", "IntermediateTargetBlockTemp", "CurrentBlockTemp", "MonitorTemp1", "MonitorTemp2",
               "BlockPWM", "IBlock1", "IBlock2", "IBlock3", "TargetCoverTemp", "IntermediateTargetCoverTemp",
               "CurrentCoverTemp", "CoverPWM", "ICover", "HeatsinkTemp1", "HeatsinkTemp2", "Status", "Power5V",
               "Power24V1", "Power24V2", "Power24V3", "Power24V4"}) +
             std::vector<TValueDef>{EnumVal("BlockType", TEBlockType), EnumVal("CoverType", TECoverType),
                                    Val("HeatsinkTempFet"), EnumVal("TecMode", TETecMode)}},
        {1293, "SetPIDParameter",
         IntArgs({"Tn1Sec"}, 0, 65535, 0) + IntArgs({"Tn1mSec"}, 0, 999, 0) + IntArgs({"Tv1Sec"}, 0, 65535, 0) +
             IntArgs({"Tv1mSec"}, 0, 999, 0) + IntArgs({"Tv2Sec"}, 0, 65535, 0) + IntArgs({"Tv2mSec"}, 0, 999, 0) +
             IntArgs({"Tn2Sec"}, 0, 65535, 0) + IntArgs({"Tn2mSec"}, 0, 999, 0) + IntArgs({"Gain"}, 0, 65535, 0) +
             std::vector<TArgDef>{EnumArg("Mode", TETecMode)},
         {}},
        {1294, "SetFan", {EnumArg("Fan", TEFanType), EnumArg("Speed", TESpeedMode)}, {}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TCtrlBlockThermoCyclerBaseCmd", {&TERampTimeInfo, &TECounter, &TEBlockType, &TECoverType, &TETecMode, &TEFanType, &TESpeedMode}, Rows(), CtrlCommonCmd::CreateCtrlCommonCmd, CtrlCommonCmd::CreateCtrlCommonRespCmd);
    return table;
}

const std::vector<std::string>& CtrlBlockThermoCyclerCmdNames() { return Commands().CmdNames(); }

TCommand* CreateCtrlBlockThermoCyclerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateCtrlBlockThermoCyclerRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::CtrlBlockThermoCyclerCmd
