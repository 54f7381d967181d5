/*
 * Describes the commands of one component as a table and leaves the creation of objects to it.
 * Rows() gives each command's number, name, arguments and reply values, Commands() builds the
 * table from them once, and the three functions after it only ask that table.
 */
#include "service/workbench/commands/ModuleBlockThermoCyclerCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleBlockThermoCyclerCmd {

namespace {
// Stands at namespace scope so that the pointer to it in the static table stays valid.
constexpr TWireEnum TEProgramMode = WireEnum("TEProgramMode", TEProgramModeMembers, EProgramModeEnumMap);

std::vector<TCmdDef> Rows() {
    const TArgDef gradient = Int("RampGradient", 0, 65535, 0), mode = EnumArg("ProgramMode", TEProgramMode);
    return {
        {1, "Init", {}, {}},
        {2, "RunStart", {}, {}},
        {3, "RunStop", {}, {}},
        {4, "SegmentExecuteNormal",
         {gradient, Int("TargetTemp", 2000, 12000, 2000), Int("HoldTime", 0, 65535, 0), Int("Volume", 0, 255, 0), mode}, {}},
        {5, "SegmentExecuteMelt", {gradient, Int("EndTemp", 2000, 12000, 2000), mode}, {}},
        {6, "SegmentAbort", {}, {}},
        {7, "CoverHeaterOff", {}, {}},
        {8, "CoverHeaterOn", {}, {}},
    };
}
} // namespace

// Built at the first call and kept from then on. The signature is the one TScriptUnit::Tables
// holds, so a script unit can list the function itself.
const TComponentCommands& Commands() {
    static const TComponentCommands table("TModuleBlockThermoCyclerBaseCmd", {&TEProgramMode}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleBlockThermoCyclerCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleBlockThermoCyclerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleBlockThermoCyclerRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleBlockThermoCyclerCmd
