#pragma once
// Unit CtrlDcMotorsCmd: the DC-motor controller (component 2): motor axes initialised, moved, stopped and reset, their
// parameters and diagnostics, and the LEDs, magnets, light barriers, switches and plate detection of the board. Its
// creators fall back to the common controller commands.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::CtrlDcMotorsCmd {

inline constexpr const char* TEMotorAxisMembers[] = {"MAXMotor", "MAZMotor", "MAMotor"};
inline constexpr std::int32_t EMotorAxisEnumMap[] = {1, 2, 3};
inline constexpr const char* TEOptionTypeMembers[] = {"OTCrashflag", "OTOptimierflag", "OTBumperFlag", "OTNotUsed"};
inline constexpr std::int32_t EOptionTypeEnumMap[] = {0, 1, 2, 3};
inline constexpr const char* TELedPositionMembers[] = {"LEDInstrument", "LEDLoading"};
inline constexpr std::int32_t ELedPositionEnumMap[] = {0, 1};
inline constexpr const char* TELedColorMembers[] = {"TNDark", "TNGreen", "TNRed", "TNGreenFlashing", "TNRedFlashing", "TNOrange", "TNOrangeFlashing"};
inline constexpr std::int32_t ELedColorEnumMap[] = {0, 1, 2, 3, 4, 5, 6};
inline constexpr const char* TEMagnetStateMembers[] = {"MSMagnetOff", "MSMagnetOn"};
inline constexpr std::int32_t EMagnetStateEnumMap[] = {0, 1};
inline constexpr const char* TESwitchSensorMembers[] = {"SSDoorSurvey", "SSButtonFrontPanel", "SSLBReserve1", "SSMicroSwitchReserve"};
inline constexpr std::int32_t ESwitchSensorEnumMap[] = {0, 1, 2, 3};
inline constexpr const char* TESensorMWPMembers[] = {"SMWPExists", "SMWP384Exists", "SMWPOrientationBadLeft", "SMWPOrientationBadRight"};
inline constexpr std::int32_t ESensorMWPEnumMap[] = {1, 2, 4, 8};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& CtrlDcMotorsCmdNames();
TCommand* CreateCtrlDcMotorsCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateCtrlDcMotorsRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::CtrlDcMotorsCmd
