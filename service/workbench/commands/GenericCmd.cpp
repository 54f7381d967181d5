#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::GenericCmd {

namespace SM = CXControls::StringManipulation;

namespace {
constexpr const char* kFormat = "%.4s\n%.2x\n%s\n";
}

const std::vector<std::string>& GenericCmdNames() {
    static const std::vector<std::string> names{kGenericCmdName};
    return names;
}

TExecuteGenericCmd::TExecuteGenericCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name)
    : TCommand(owner, componentId, 0, name) {}

const Rtl::TPropertyTable& TExecuteGenericCmd::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TExecuteGenericCmd>()
                                                 .Property("CmdId", &TExecuteGenericCmd::CmdId)
                                                 .Property("QueueNr", &TExecuteGenericCmd::QueueNr)
                                                 .Property("Parameters", &TExecuteGenericCmd::Parameters)
                                                 .Build();
    return table;
}

std::string TExecuteGenericCmd::ArgumentText() const {
    return SM::FormatFix(kFormat, {CmdId, std::uint32_t(QueueNr), Parameters});
}

std::int32_t TExecuteGenericCmd::Execute() {
    Save();
    return ExecuteCmd(0, kFormat, {CmdId, std::uint32_t(QueueNr), Parameters}, false);
}

TGenericResp::TGenericResp(const TExeRunRespRec& rec, const std::string& data) : TCmdResp(rec) {
    SM::ExtractFix(data, "%s\n", {GenericResp});
}

const Rtl::TPropertyTable& TGenericResp::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TGenericResp>().Property("GenericResp", &TGenericResp::GenericResp).Build();
    return table;
}

TCommand* CreateGenericCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    if (name == kGenericCmdName) return Rtl::New<TExecuteGenericCmd>(owner, componentId, name);
    return nullptr;
}

Rtl::TPersistent* CreateGenericCmdResp(const TExeRunRespRec& rec, const std::string& data) {
    if (rec.cmdNr == 0) return Rtl::New<TGenericResp>(rec, data);
    return nullptr;
}

} // namespace CommandWorkbench::GenericCmd
