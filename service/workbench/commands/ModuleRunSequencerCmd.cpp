/*
 * Builds the run sequencer's command table on first use and answers from it for the names, the
 * command objects and the responses. A row gives a command's number, its name, its arguments in
 * the order they are sent and its reply values. The creators find a row by command name or by the
 * number in the reply header; what the table does not hold goes to the generic creators.
 */
#include "service/workbench/commands/ModuleRunSequencerCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleRunSequencerCmd {

namespace {
// These objects need static storage, because the component table below is handed their addresses.
constexpr TWireEnum TEMeasuringMode = WireEnum("TEMeasuringMode", TEMeasuringModeMembers, EMeasuringModeEnumMap);
constexpr TWireEnum TEProgramMode = WireEnum("TEProgramMode", TEProgramModeMembers, EProgramModeEnumMap);
constexpr TWireEnum TEAcqMode = WireEnum("TEAcqMode", TEAcqModeMembers, EAcqModeEnumMap);
// The only map here that is not the identity: ordinal 1, e384Wells, is sent as 384.
constexpr TWireEnum TENumberOfWells = WireEnum("TENumberOfWells", TENumberOfWellsMembers, ENumberOfWellsEnumMap);
constexpr TWireEnum TEQuantificationSignal = WireEnum("TEQuantificationSignal", TEQuantificationSignalMembers, EQuantificationSignalEnumMap);

std::vector<TCmdDef> Rows() {
    // AddCycles has a definition of its own for the same name: it stops at 99, while this one runs
    // to 65535.
    const TArgDef program = Int("ProgramNumber", 1, 65535, 1);
    return {
        {1, "Init", {}, {}},
        {2, "LoadExperimentBegin",
         {EnumArg("NumberOfWells", TENumberOfWells), Int("Volume", 1, 65535, 1), Int("ProgramCount", 1, 65535, 1)}, {}},
        {3, "LoadExperimentEnd", {}, {}},
        {4, "LoadProgramBegin",
         {program, Int("CycleCount", 1, 65535, 1), EnumArg("ProgramMode", TEProgramMode),
          EnumArg("MeasuringMode", TEMeasuringMode), Int("SegmentCount", 1, 65535, 1), Int("ChannelCount", 1, 30, 1)},
         {}},
        {5, "LoadProgramEnd", {}, {}},
        {6, "LoadChannel",
         {Int("IntegrationTime", 1, 6000, 1), Int("MaxIntegrationTime", 1, 6000, 1), Int("DynamicFactor", 0, 65535, 0),
          EnumArg("QuantificationSignal", TEQuantificationSignal), Int("ExFilter", 0, 5, 0), Int("EmFilter", 0, 5, 0)},
         {}},
        {7, "LoadSegment",
         {Int("SegmentNumber", 1, 65535, 1), Int("TargetTemp", 2000, 12000, 2000), Int("HoldTime", 0, 65535, 0),
          Int("RampGradient", 0, 65535, 0), Int("AcqInterval", 0, 65535, 0), Int("SecondaryTargetTemp", 0, 65535, 0),
          Int("StepSize", 0, 65535, 0), Int("StepDelay", 0, 65535, 0), EnumArg("AcqMode", TEAcqMode)},
         {}},
        {8, "ExecuteRun", {}, {}},
        {9, "AbortRun", {}, {}},
        {10, "AbortProgram", {}, {}},
        {11, "AddCycles", {Int("ProgramNumber", 1, 99, 1), Int("Cycles", 0, 10, 0)}, {}},
        {13, "CancelLampTimer", {}, {}},
    };
}
} // namespace

const TComponentCommands& Commands() {
    // The generic creators answer for the name ExecuteGenericCmd and for number 0; a controller
    // command such as QueueStart gives null here.
    static const TComponentCommands table("TModuleRunSequencerBaseCmd", {&TEMeasuringMode, &TEProgramMode, &TEAcqMode, &TENumberOfWells, &TEQuantificationSignal}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleRunSequencerCmdNames() { return Commands().CmdNames(); }

TCommand* CreateModuleRunSequencerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleRunSequencerRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    // No row declares reply values, so value lines in data are left unread.
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleRunSequencerCmd
