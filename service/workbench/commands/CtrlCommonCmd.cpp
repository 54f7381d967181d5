#include "service/workbench/commands/CtrlCommonCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::CtrlCommonCmd {

namespace {
constexpr TWireEnum TEEventMode = WireEnum("TEEventMode", TEEventModeMembers, EEventModeEnumMap);
constexpr TWireEnum TEEventState = WireEnum("TEEventState", TEEventStateMembers, EEventStateEnumMap);
constexpr TWireEnum TESystemMode = WireEnum("TESystemMode", TESystemModeMembers, ESystemModeEnumMap);
constexpr TWireEnum TEQueueStop = WireEnum("TEQueueStop", TEQueueStopMembers, EQueueStopEnumMap);

std::vector<TCmdDef> Rows() {
    const std::vector<TValueDef> techInfo{TextVal("PrgName"), TextVal("PrgVers"), TextVal("PrgBuild"), TextVal("IdentNr"),
                                          TextVal("ArtikelNr"), TextVal("Index"), TextVal("ArtikelNrExt")};
    const std::vector<TValueDef> systemMode{EnumVal("SystemMode", TESystemMode)};
    const TArgDef queue = Int("QueueNr", 1, 8, 1);
    return {
        {1, "ReadTechInfo", {}, techInfo},
        {2, "QueueStatus", {queue},
         {EnumVal("Stopped", TEQueueStop), Val("StopNbr"), Val("ActiveCnt"), Val("Delay"), Val("NextCmd"), Val("NextPNR")}},
        {3, "QueueStart", {queue}, {}},
        {4, "QueueCancel", {queue}, {}},
        {5, "QueueDelay", {Int("Delay", 0, 65535, 0)}, {}},
        {6, "StopMovements", {}, {}},
        {8, "QueueStopNumber", {Int("StopNr", 0, 255, 0)}, {}},
        {9, "QueueStartNumber", {queue, Int("StopNr", 0, 255, 0)}, {}},
        {10, "EventRequest", {Int("EventNr", 0, 255, 0), EnumArg("EventMode", TEEventMode)},
         {Val("EventNrResult"), BoolVal("Polarity")}},
        {11, "ReadSystemMode", {}, systemMode},
        {12, "ReadWarningBuffer", {}, Vals({"WrnCmdNr", "WrnPrcNr", "WrnNr", "WrnGrp", "WrnCode", "WrnRemain"})},
        {13, "ReadErrorBuffer", {}, Vals({"ErrCmdNr", "ErrPrcNr", "ErrNr", "ErrGrp", "ErrCode", "ErrRemain"})},
        {16, "ReadTechInfoSlave", {}, techInfo},
        {17, "ReadSystemModeSlave", {}, systemMode},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TCtrlCommonBaseCmd", {&TEEventMode, &TEEventState, &TESystemMode, &TEQueueStop},
                                          Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& CtrlCommonCmdNames() { return Commands().CmdNames(); }

TCommand* CreateCtrlCommonCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateCtrlCommonRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::CtrlCommonCmd
