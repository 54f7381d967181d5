#pragma once
// Unit CtrlCommonCmd: the commands every controller board (components 1 to 4) understands besides its own.
// Every controller's creators fall back to these.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::CtrlCommonCmd {

inline constexpr const char* TEEventModeMembers[] = {"EMOffRead", "EMTrue", "EMFalse", "EMGlitch", "EMAuto"};
inline constexpr std::int32_t EEventModeEnumMap[] = {0, 1, 2, 3, 4};
inline constexpr const char* TEEventStateMembers[] = {"ESPolarityFalse", "ESPolarityTrue", "ESOnOff"};
inline constexpr std::int32_t EEventStateEnumMap[] = {0, 1, 255};
inline constexpr const char* TESystemModeMembers[] = {"SMBoot", "SMAppl"};
inline constexpr std::int32_t ESystemModeEnumMap[] = {0, 1};
inline constexpr const char* TEQueueStopMembers[] = {"QSNotStopped", "QSStopSBit", "QSStopQueueStopNumber"};
inline constexpr std::int32_t EQueueStopEnumMap[] = {0, 1, 2};

const TComponentCommands& Commands();
const std::vector<std::string>& CtrlCommonCmdNames();
// The table's command, else what CreateGenericCmd gives.
TCommand* CreateCtrlCommonCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
// The table's response, else what CreateGenericCmdResp gives.
Rtl::TPersistent* CreateCtrlCommonRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::CtrlCommonCmd
