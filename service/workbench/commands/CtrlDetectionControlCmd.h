#pragma once
// Unit CtrlDetectionControlCmd: the detection controller (component 3): filter wheels and their light barriers, the lamp, the
// integration time, the reference channel and the parameters kept per filter. It has no enumerations: both
// conversions fail for every type name. Its creators fall back to the common controller commands.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::CtrlDetectionControlCmd {


// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& CtrlDetectionControlCmdNames();
TCommand* CreateCtrlDetectionControlCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateCtrlDetectionControlRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::CtrlDetectionControlCmd
