/*
 * Defines the commands for instrument states, counters, flags, stored variables and filter data,
 * and creates their command and response objects through one table. The long replies are built
 * from name lists by small helpers, which Rows() joins before it lists the commands. Names and
 * values are matched by their order, so the order inside each helper matters as much as the names.
 * Commands() runs Rows() once, at its first call.
 */
#include "service/workbench/commands/ModuleResourceServerCmd.h"

#include "service/workbench/commands/GenericCmd.h"

namespace CommandWorkbench::ModuleResourceServerCmd {

namespace {
// Of these enumerations only TEInstrumentDevelopment and TEEEPROMVariable describe arguments; the
// other twelve appear only in reply values. They stand at namespace scope because the static table
// keeps pointers to them.
constexpr TWireEnum TEBlockType = WireEnum("TEBlockType", TEBlockTypeMembers, EBlockTypeEnumMap);
constexpr TWireEnum TECoverType = WireEnum("TECoverType", TECoverTypeMembers, ECoverTypeEnumMap);
constexpr TWireEnum TEInstrumentDevelopment = WireEnum("TEInstrumentDevelopment", TEInstrumentDevelopmentMembers, EInstrumentDevelopmentEnumMap);
constexpr TWireEnum TEInstrumentState = WireEnum("TEInstrumentState", TEInstrumentStateMembers, EInstrumentStateEnumMap);
constexpr TWireEnum TEDataServerState = WireEnum("TEDataServerState", TEDataServerStateMembers, EDataServerStateEnumMap);
constexpr TWireEnum TEResourceServerState = WireEnum("TEResourceServerState", TEResourceServerStateMembers, EResourceServerStateEnumMap);
constexpr TWireEnum TERunSequencerState = WireEnum("TERunSequencerState", TERunSequencerStateMembers, ERunSequencerStateEnumMap);
constexpr TWireEnum TEBlockThermoCyclerState =
    WireEnum("TEBlockThermoCyclerState", TEBlockThermoCyclerStateMembers, EBlockThermoCyclerStateEnumMap);
constexpr TWireEnum TEDetectionState = WireEnum("TEDetectionState", TEDetectionStateMembers, EDetectionStateEnumMap);
constexpr TWireEnum TEResultState = WireEnum("TEResultState", TEResultStateMembers, EResultStateEnumMap);
constexpr TWireEnum TELoadingState = WireEnum("TELoadingState", TELoadingStateMembers, ELoadingStateEnumMap);
constexpr TWireEnum TELampState = WireEnum("TELampState", TELampStateMembers, ELampStateEnumMap);
constexpr TWireEnum TEScannerState = WireEnum("TEScannerState", TEScannerStateMembers, EScannerStateEnumMap);
constexpr TWireEnum TEEEPROMVariable = WireEnum("TEEEPROMVariable", TEEEPROMVariableMembers, EEEPROMVariableEnumMap);

// The 17 counters that can be written, in wire order; the block controller's counters, the minimal lamp intensity,
// the calibration values and the maximal lamp operation time are only read.
std::vector<std::string> WritableCounters() {
    // SetCounters takes its arguments from this list, so a script passes 17 values in this order.
    // ReadCounters copies the first 14 names, so a change among those alters the GetCounters reply
    // as well.
    return {"TotalRunTime",           "TotalStandbyTime",        "TotalLampOperationTime", "NumberOfInitializationsStarted",
            "NumberOfInitializationsCompleted", "NumberOfRunsStarted", "NumberOfRunsCompleted", "NumberOfRunsAborted",
            "NumberOfFatalErrorsHW",  "NumberOfFatalErrorsSW",   "NumberOfPowerFails",     "NumberOfLoadingMovements",
            "NumberOfCoverMovements", "NumberOfLampSwitchings",  "OriginLampIntensity",    "CurrentLampIntensity",
            "NumberOfPowerBreaks"};
}
// Gives 14 + 11 = 25 names. The two lists part after NumberOfLampSwitchings: counted from 0,
// OriginLampIntensity is number 14 when written but 17 when read, and NumberOfPowerBreaks 16
// against 20. Values read therefore can't be written back by position.
std::vector<std::string> ReadCounters() {
    const std::vector<std::string> w = WritableCounters();
    // Stops just before OriginLampIntensity, which the read list places after three counters that
    // can't be written.
    std::vector<std::string> r(w.begin(), w.begin() + 14);
    return r + std::vector<std::string>{"NumberOfCoverHeatings", "NumberOfPeltierCycles", "NumberOfMeltings",
                                        "OriginLampIntensity", "CurrentLampIntensity", "MinimalLampIntensity",
                                        "NumberOfPowerBreaks", "BlockCalibrationDate", "MxValue", "BValue",
                                        "MaxLampOperationTime"};
}
// One filter position of a side ("Ex"/"Em"): position, wave length, six flat-field parameters.
std::vector<std::string> FilterSide(const std::string& side) {
    // The count of positions comes first, then eight names for each of six positions, 1 + 6 * 8 =
    // 49 in all. For Ex and position 1 these are ExFilterPos1, ExFilterWaveLength1 and the
    // parameters numbered from the prefix ExFlatfieldParam1.
    std::vector<std::string> names{"NumberOf" + side + "FilterPos"};
    for (int p = 1; p <= 6; ++p) {
        const std::string n = std::to_string(p);
        names = names + std::vector<std::string>{side + "FilterPos" + n, side + "FilterWaveLength" + n} +
                Numbered(side + "FlatfieldParam" + n, 1, 6);
    }
    return names;
}

std::vector<TCmdDef> Rows() {
    // The flag and variable arguments are each shared by a reading and a writing command, so both
    // sides of a pair select an item by the same wire number.
    const TArgDef flag = EnumArg("InstrumentDevelopmentFlag", TEInstrumentDevelopment);
    const TArgDef variable = EnumArg("InstrumentEEPROMVariable", TEEEPROMVariable);
    // Fourteen values: ten states, two serial numbers, then the block and cover types. The
    // instrument's serial number, number 10 counted from 0, is text, while the block's is a plain
    // value, so the two can't change places.
    const std::vector<TValueDef> states{
        EnumVal("InstrumentStatus", TEInstrumentState),   EnumVal("DataServerState", TEDataServerState),
        EnumVal("ResourceServerState", TEResourceServerState), EnumVal("RunSequencerState", TERunSequencerState),
        EnumVal("BlockThermoCyclerState", TEBlockThermoCyclerState), EnumVal("DetectionState", TEDetectionState),
        EnumVal("ResultState", TEResultState),           EnumVal("LoadingState", TELoadingState),
        EnumVal("LampState", TELampState),               EnumVal("ScannerState", TEScannerState),
        TextVal("InstrumentSerialNumber"),               Val("BlockSerialNumber"),
        EnumVal("BlockType", TEBlockType),               EnumVal("CoverType", TECoverType)};
    // The reply has 49 + 49 + 6 + 4 = 108 values, with the whole Ex side before the Em side;
    // counted from 0, the scaling factors start at number 98.
    const std::vector<std::string> filters =
        FilterSide("Ex") + FilterSide("Em") + Numbered("ScalingFactor", 1, 6) +
        std::vector<std::string>{"ExFilterReferencePosition", "EmFilterReferencePosition", "LampIntensityReferencePosition",
                                 "FluorScalingFactor"};
    // The order of the names, not of the numbers: the creator matches by position.
    return {
        {10, "Init", {}, {}},
        {47, "GetInstrumentState", {}, {EnumVal("InstrumentStatus", TEInstrumentState)}},
        {48, "GetAllInstrumentStates", {}, states},
        {51, "GetCounters", {}, Vals(ReadCounters())},
        {52, "SetCounters", IntArgs(WritableCounters(), 0, 2147483647, 0), {}},
        {60, "GetInstrumentDevelopmentFlag", {flag}, {Val("Value")}},
        {61, "SetInstrumentDevelopmentFlag", {flag, Int("FlagValue", -1, 65535, -1)}, {Val("Value")}},
        {80, "GetInstrumentEEPROMVariable", {variable}, {Val("Value")}},
        {81, "SetInstrumentEEPROMVariable", {variable, Int("VariableValue", 0, 2147483647, 0)}, {Val("Value")}},
        {70, "GetFilters", {}, Vals(filters)},
        {71, "LampExchange", {}, {}},
    };
}
} // namespace

// A script unit can list this function in its Tables, which hold functions and not tables, so
// nothing is built until the first call.
const TComponentCommands& Commands() {
    // Registers all fourteen enumerations declared above, those for arguments and those for
    // replies alike.
    static const TComponentCommands table("TModuleResourceServerBaseCmd", {&TEBlockType, &TECoverType, &TEInstrumentDevelopment, &TEInstrumentState, &TEDataServerState, &TEResourceServerState, &TERunSequencerState, &TEBlockThermoCyclerState, &TEDetectionState, &TEResultState, &TELoadingState, &TELampState, &TEScannerState, &TEEEPROMVariable}, Rows(), GenericCmd::CreateGenericCmd, GenericCmd::CreateGenericCmdResp);
    return table;
}

const std::vector<std::string>& ModuleResourceServerCmdNames() { return Commands().CmdNames(); }

// Takes the same arguments that GetInstanceForName passes to a unit's creator: owner, component id
// and command name.
TCommand* CreateModuleResourceServerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) {
    return Commands().CreateCmd(owner, componentId, name);
}

Rtl::TPersistent* CreateModuleResourceServerRespCmd(const TExeRunRespRec& rec, const std::string& data) {
    return Commands().CreateResp(rec, data);
}

} // namespace CommandWorkbench::ModuleResourceServerCmd
