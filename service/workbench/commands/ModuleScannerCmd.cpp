/*
 * Describes the barcode scanner's commands in one table, built on first use, and takes names,
 * command objects and responses from it, with the generic creators for what it does not hold.
 */
#include "service/workbench/commands/ModuleScannerCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleScannerCmd {

namespace {
std::vector<TCmdDef> Rows() {
    const TArgDef timeout = Int("RxTimeout", 1, 65535, 1);
    // Three replies share these two texts. TestRead puts its Counter line in front of them, so its
    // lines are the counter, the barcode and the code identifier, in that order.
    const std::vector<TValueDef> read{TextVal("Barcode"), TextVal("CodeIdentifer")};
    return {
        {1, "Init", {}, {}},
        {2, "Off", {}, {}},
        {3, "Read", {timeout}, read},
        {7, "GetLastRead", {}, read},
        {20, "SoftwareRelease", {timeout}, {TextVal("SoftwareRelease")}},
        {21, "TestRead", {Int("Reads", 1, 65535, 1)}, std::vector<TValueDef>{Val("Counter")} + read},
        {30, "EnterTestMode", {}, {}},
        {31, "ExitTestMode", {}, {}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TModuleScannerBaseCmd", {}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleScannerCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleScannerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleScannerRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleScannerCmd
