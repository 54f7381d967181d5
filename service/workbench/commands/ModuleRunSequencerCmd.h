#pragma once
// Unit ModuleRunSequencerCmd: the run-sequencer module (component 100): a run description loaded piece by piece (experiment,
// programs, channels, segments), then started, aborted or extended. No reply of the module carries values.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleRunSequencerCmd {

inline constexpr const char* TEMeasuringModeMembers[] = {"eAutomatic", "eDynamic", "eManual"};
inline constexpr std::int32_t EMeasuringModeEnumMap[] = {0, 1, 2};
inline constexpr const char* TEProgramModeMembers[] = {"eNotMelting", "eMelting"};
inline constexpr std::int32_t EProgramModeEnumMap[] = {0, 1};
inline constexpr const char* TEAcqModeMembers[] = {"eNone", "eSingle", "eContinuous"};
inline constexpr std::int32_t EAcqModeEnumMap[] = {0, 1, 2};
inline constexpr const char* TENumberOfWellsMembers[] = {"e96Wells", "e384Wells"};
inline constexpr std::int32_t ENumberOfWellsEnumMap[] = {96, 384};
inline constexpr const char* TEQuantificationSignalMembers[] = {"eIncreasing", "eDecreasing"};
inline constexpr std::int32_t EQuantificationSignalEnumMap[] = {0, 1};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleRunSequencerCmdNames();
TCommand* CreateModuleRunSequencerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleRunSequencerRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleRunSequencerCmd
