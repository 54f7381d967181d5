/*
 * Sets out the detection commands in Rows() and creates command and response objects from the one
 * table that Commands() builds of them. Most of the detail lies in LoadSegmentData, whose
 * arguments are joined from three numbers, two channel groups of the same shape and five common
 * settings.
 */
#include "service/workbench/commands/ModuleDetectionCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleDetectionCmd {

namespace {
constexpr TWireEnum TEMeasuringMode = WireEnum("TEMeasuringMode", TEMeasuringModeMembers, EMeasuringModeEnumMap);
// The wire carries the number of wells itself, not the ordinal: e384Wells, ordinal 1, goes out as
// 384.
constexpr TWireEnum TENumberOfWells = WireEnum("TENumberOfWells", TENumberOfWellsMembers, ENumberOfWellsEnumMap);
constexpr TWireEnum TEQuantificationSignal = WireEnum("TEQuantificationSignal", TEQuantificationSignalMembers, EQuantificationSignalEnumMap);

// The filters and timing of one of the two channels of a segment.
std::vector<TArgDef> Channel(const std::string& n) {
    // The suffix keeps the two groups apart: with 1 the names run from ExFilter1 to
    // QuantificationSignal1.
    return {Int("ExFilter" + n, 0, 5, 0),           Int("EmFilter" + n, 0, 5, 0),
            Int("IntegrationTime" + n, 1, 6000, 1), Int("MaxIntegrationTime" + n, 1, 6000, 1),
            Int("DynamicFactor" + n, 1, 65535, 1),  EnumArg("QuantificationSignal" + n, TEQuantificationSignal)};
}

std::vector<TCmdDef> Rows() {
    // This makes 3 + 6 + 6 + 5 = 20 arguments, and CallAsync accepts exactly that many. Counted
    // from 0, channel 1 takes 3 to 8, channel 2 takes 9 to 14 and NumberOfWells is 15.
    const std::vector<TArgDef> segment =
        std::vector<TArgDef>{Int("ProgramNumber", 1, 65535, 1), Int("SegmentNumber", 1, 65535, 1), Int("CycleNumber", 1, 65535, 1)} +
        Channel("1") + Channel("2") +
        std::vector<TArgDef>{EnumArg("NumberOfWells", TENumberOfWells), BoolArg("ContinuousAcquisition"), BoolArg("SendAcqData"),
                             BoolArg("RequestAcqTime"), EnumArg("MeasuringMode", TEMeasuringMode)};
    return {
        {1, "Init", {}, {}},
        {2, "LoadSegmentData", segment, {}},
        {3, "StopAcq", {}, {}},
        {4, "ExecuteAcq", {}, {Val("AcqTime"), BoolVal("RatioOk")}},
        {5, "SetDetectionRadius", {Int("Volume", 1, 65535, 1)}, {}},
        {6, "RecalibrateFilterWheels", {}, {}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    static const TComponentCommands table("TModuleDetectionBaseCmd", {&TEMeasuringMode, &TENumberOfWells, &TEQuantificationSignal}, Rows(),
                                          GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleDetectionCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleDetectionCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleDetectionRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleDetectionCmd
