/*
 * Lists four argument-free commands, builds one table from them on first use and creates command
 * and response objects through that table.
 */
#include "service/workbench/commands/ModuleLampCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleLampCmd {

namespace {
std::vector<TCmdDef> Rows() {
    // Only GetStatus declares reply values. The four flags are listed in reply order, so swapping
    // two would give each the other's meaning.
    return {
        {1, "Init", {}, {}},
        {2, "SwitchOff", {}, {}},
        {3, "SwitchOn", {}, {}},
        {4, "GetStatus", {}, {BoolVal("isOn"), BoolVal("isStable"), BoolVal("hasError"), BoolVal("isEndOfLifeExpected")}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    // The empty braces are the enumeration list.
    static const TComponentCommands table("TModuleLampBaseCmd", {}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleLampCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleLampCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleLampRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleLampCmd
