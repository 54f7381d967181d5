/*
 * Defines the data server's commands in Rows(), builds one table from them in Commands() and
 * creates command and response objects through it. Reading and writing system data share one
 * enumeration argument, so both name an item by the same wire number. The long acquisition reply
 * is put together from parts before the rows are listed.
 */
#include "service/workbench/commands/ModuleDataServerCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleDataServerCmd {

namespace {
// Members and map pair up by index, so both arrays must keep the same length and order. Ordinal
// 11, PlateType, goes out as 15.
constexpr TWireEnum TEInstrumentSystemData = WireEnum("TEInstrumentSystemData", TEInstrumentSystemDataMembers, EInstrumentSystemDataEnumMap);

std::vector<TCmdDef> Rows() {
    const TArgDef packet = Int("PacketId", 0, 65535, 0), data = EnumArg("SystemData", TEInstrumentSystemData);
    // An acquisition packet: its header (the fifth line the experiment's id as text), then always 96 values,
    // whatever NumberOfSamples says.
    const std::vector<TValueDef> acquisition =
        Vals({"CmdResp", "Validity", "ExFilterPos", "EmFilterPos"}) + std::vector<TValueDef>{TextVal("ExperimentID")} +
        Vals({"ProgramNumber", "CycleNumber", "SegmentNumber", "DeltaTime", "Temperature", "IntegrationTime",
              "ReferenceValue", "IndexOfSamples", "NumberOfSamples"}) +
        Vals(Numbered("AcquisitionValue", 0, 95));
    // The acquisition reply has 4 + 1 + 9 + 96 = 110 values; counted from 0, ExperimentID is
    // number 4 and AcquisitionValue0 number 14. A value inserted earlier shifts all that follow.
    return {
        {1100, "Init", {}, {}},
        {1101, "GetAcquisition", {packet}, acquisition},
        {1102, "DeleteAcquisition", {packet}, {Val("CmdResp")}},
        {1103, "InquireAcquisitionBuffer", {}, Vals({"CmdResp", "NumberOfAcqPackets", "IdOfOldestAcqPackets", "NumberOfSamplesPerAcq"})},
        {1151, "GetLastReadBarcode", {}, {Val("CmdResp"), TextVal("Barcode"), TextVal("CodeIdentifer")}},
        {1200, "GetInstrumentSystemData", {data}, {Val("SystemDataValue")}},
        {1201, "SetInstrumentSystemData", {data, Int("SystemDataValue", 0, 65535, 0)}, {Val("SystemDataValueResponse")}},
    };
}
} // namespace

// The first call fills the static table; later calls return the same object.
const TComponentCommands& Commands() {
    static const TComponentCommands table("TModuleDataServerBaseCmd", {&TEInstrumentSystemData}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleDataServerCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleDataServerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleDataServerRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleDataServerCmd
