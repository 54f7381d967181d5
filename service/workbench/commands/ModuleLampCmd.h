#pragma once
// Unit ModuleLampCmd: the lamp module (component 104): initialised, switched off and on, its status read as four flags.
// The unit holds the command classes and their responses; the lamp has no enumerations.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleLampCmd {

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleLampCmdNames();
TCommand* CreateModuleLampCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleLampRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleLampCmd
