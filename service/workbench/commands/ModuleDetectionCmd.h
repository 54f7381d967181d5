#pragma once
// Unit ModuleDetectionCmd: the detection module (component 102): the segment data of an acquisition loaded, acquisitions
// run and stopped, the detection radius set, the filter wheels recalibrated. The unit holds the command classes and
// their responses.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleDetectionCmd {

inline constexpr const char* TEMeasuringModeMembers[] = {"eAutomatic", "eDynamic", "eManual"};
inline constexpr std::int32_t EMeasuringModeEnumMap[] = {0, 1, 2};
inline constexpr const char* TENumberOfWellsMembers[] = {"e96Wells", "e384Wells"};
inline constexpr std::int32_t ENumberOfWellsEnumMap[] = {96, 384};
inline constexpr const char* TEQuantificationSignalMembers[] = {"eIncreasing", "eDecreasing"};
inline constexpr std::int32_t EQuantificationSignalEnumMap[] = {0, 1};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleDetectionCmdNames();
TCommand* CreateModuleDetectionCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleDetectionRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleDetectionCmd
