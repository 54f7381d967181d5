#pragma once
// Unit ModuleBlockThermoCyclerCmd: the block-thermocycler module (component 101): runs started and stopped, normal and melting
// segments, the cover heater. Each reply is checked through its header alone.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleBlockThermoCyclerCmd {

inline constexpr const char* TEProgramModeMembers[] = {"eNotMelting", "eMelting"};
inline constexpr std::int32_t EProgramModeEnumMap[] = {0, 1};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleBlockThermoCyclerCmdNames();
TCommand* CreateModuleBlockThermoCyclerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleBlockThermoCyclerRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleBlockThermoCyclerCmd
