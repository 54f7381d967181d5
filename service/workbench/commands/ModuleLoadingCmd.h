#pragma once
// Unit ModuleLoadingCmd: the loading module (component 110): the plate drawer loaded, unloaded, pressed and released, its
// position read. The unit holds the command classes and their responses.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleLoadingCmd {

// Not in ordinal order on the wire: 2 is the failure, 3 closed without a plate. A GetPosition reply carries the wire
// value unconverted; its reader maps it back through this table.
inline constexpr const char* TELoadingStateTypeMembers[] = {"LSUndefined", "LSClosedNoMWP", "LSFailure", "LSClosed", "LSOpen", "LSPressed"};
inline constexpr std::int32_t ELoadingStateTypeEnumMap[] = {1, 3, 2, 4, 5, 6};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleLoadingCmdNames();
TCommand* CreateModuleLoadingCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleLoadingRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleLoadingCmd
