#pragma once
// Unit ModuleScannerCmd: the barcode scanner module (component 120): reads, the last read, the software release and a
// test mode; no enumerations.
// The unit holds the command classes and their responses.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleScannerCmd {

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleScannerCmdNames();
TCommand* CreateModuleScannerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleScannerRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleScannerCmd
