/*
 * Lists six argument-free commands, keeps them in one table built on first use and creates command
 * and response objects through it.
 */
#include "service/workbench/commands/ModuleLoadingCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleLoadingCmd {

namespace {
// No row refers to this enumeration; it is only registered with the table. GetPosition replies
// with a plain number, so a 3 means LSClosedNoMWP, whose ordinal is 1, not the member at ordinal
// 3.
constexpr TWireEnum TELoadingStateType = WireEnum("TELoadingStateType", TELoadingStateTypeMembers, ELoadingStateTypeEnumMap);

std::vector<TCmdDef> Rows() {
    return {
        {1, "Init", {}, {}},
        {2, "Load", {}, {}},
        {3, "Unload", {}, {}},
        {4, "Press", {}, {}},
        {5, "Release", {}, {}},
        {6, "GetPosition", {}, {Val("GetPosition")}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TModuleLoadingBaseCmd", {&TELoadingStateType}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleLoadingCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleLoadingCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleLoadingRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleLoadingCmd
