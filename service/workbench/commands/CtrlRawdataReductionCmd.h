#pragma once
// Unit CtrlRawdataReductionCmd: the raw-data-reduction controller (component 4): plate type, well radius, project phase and bias
// regions of the camera image, well coordinates, dark values, image triggers and reduced results, hot pixels,
// cover markers and the camera itself. Its creators fall back to the common controller commands.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::CtrlRawdataReductionCmd {

inline constexpr const char* TEMWPTypeMembers[] = {"MT96", "MT384"};
inline constexpr std::int32_t EMWPTypeEnumMap[] = {1, 2};
inline constexpr const char* TEProjectPhaseMembers[] = {"PPPrePilot", "PPProto", "PPPostSerie", "PPSerie", "PPPreSerie", "PPPilot", "PPPreProto", "PPFM"};
inline constexpr std::int32_t EProjectPhaseEnumMap[] = {0, 1, 2, 3, 4, 5, 6, 7};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& CtrlRawdataReductionCmdNames();
TCommand* CreateCtrlRawdataReductionCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateCtrlRawdataReductionRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::CtrlRawdataReductionCmd
