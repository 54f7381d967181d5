#pragma once
// Unit CtrlBlockThermoCyclerCmd: the block-thermocycler controller (component 1): thermoblock, cover heater, melting, temperatures, calibration
// values, counters, PID parameters and fans. Its creators fall back to the common controller commands.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::CtrlBlockThermoCyclerCmd {

inline constexpr const char* TERampTimeInfoMembers[] = {"RTOk", "RTOut"};
inline constexpr std::int32_t ERampTimeInfoEnumMap[] = {0, 255};
inline constexpr const char* TECounterMembers[] = {"CNCoverHeater", "CNPeltierCycles", "CNMeltings", "CNCurrentCover", "CNBlockSerialNumber", "CNBlockCalibrationDate", "CNCurrentBTC"};
inline constexpr std::int32_t ECounterEnumMap[] = {0, 1, 2, 252, 253, 254, 255};
inline constexpr const char* TEBlockTypeMembers[] = {"BTUnknown", "BT384TC4", "BT384TC5", "BT96TC5", "BT384S", "BT96S"};
inline constexpr std::int32_t EBlockTypeEnumMap[] = {0, 1, 2, 3, 4, 5};
inline constexpr const char* TECoverTypeMembers[] = {"CTUnknown", "CT384", "CT96"};
inline constexpr std::int32_t ECoverTypeEnumMap[] = {0, 1, 2};
inline constexpr const char* TETecModeMembers[] = {"TMHeating", "TMCooling"};
inline constexpr std::int32_t ETecModeEnumMap[] = {0, 1};
inline constexpr const char* TEFanTypeMembers[] = {"FTThermoblock", "FTElectronicRack"};
inline constexpr std::int32_t EFanTypeEnumMap[] = {0, 1};
inline constexpr const char* TESpeedModeMembers[] = {"SMOff", "SMSlow", "SMFast"};
inline constexpr std::int32_t ESpeedModeEnumMap[] = {0, 1, 2};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& CtrlBlockThermoCyclerCmdNames();
TCommand* CreateCtrlBlockThermoCyclerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateCtrlBlockThermoCyclerRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::CtrlBlockThermoCyclerCmd
