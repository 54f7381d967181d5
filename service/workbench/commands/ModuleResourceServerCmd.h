/*
 * Ties the names of the component's enumeration members to the numbers that stand for them in
 * command and reply lines. A Members array and the EnumMap array after it share one index, the
 * member's ordinal, which picks the name in the first and the wire value in the second. Commands()
 * is the way from these arrays to the command table; the creators make a command from its name and
 * a response from a reply header. A member added, removed or moved in one array of a pair needs
 * the same change in the other.
 */
#pragma once
// Unit ModuleResourceServerCmd: the resource server module (component 202): the instrument's overall and per-module
// states, its life counters, development flags, EEPROM variables and filter data. The unit holds the command classes
// and their responses; every state of a GetAllInstrumentStates reply goes through its map.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleResourceServerCmd {

inline constexpr const char* TEBlockTypeMembers[] = {"BTUndefined", "BT384TC4", "BT384TC5", "BT96TC5", "BT384S", "BT96S"};
// Only the undefined type breaks the identity: a reply line of -1 becomes ordinal 0, while 5
// becomes ordinal 5, BT96S.
inline constexpr std::int32_t EBlockTypeEnumMap[] = {-1, 1, 2, 3, 4, 5};
inline constexpr const char* TECoverTypeMembers[] = {"CTUndefined", "CT384", "CT96"};
inline constexpr std::int32_t ECoverTypeEnumMap[] = {0, 1, 2};
inline constexpr const char* TEInstrumentDevelopmentMembers[] = {
    "IDLampStableFlag",   "IDApplicationInitFlag", "IDDevelopmentPhaseFlag",      "IDDevelopmentPhase",
    "IDMWPInitFlag",      "IDEEPROMInitFlag",      "IDDoorSurveyFlag",            "IDCtrlBlockThermoCyclerFlag",
    "IDCtrlDCMotorsFlag", "IDCtrlSLIOFlag",        "IDCtrlDetectionFlag",         "IDCtrlRawdataReductionFlag",
    "IDMWPDetectionFlag"};
// The wire value is the ordinal plus one, so IDMWPDetectionFlag, ordinal 12, goes out as 13.
inline constexpr std::int32_t EInstrumentDevelopmentEnumMap[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
inline constexpr const char* TEInstrumentStateMembers[] = {
    "ISNone",  "ISDiagnostic", "ISSystemHaltedOrPowerOff", "ISInitialization", "ISWaitingForMaintenanceStart", "ISCleanup",
    "ISStandby", "ISRun",      "ISStop",                   "ISService",        "ISPrepareRun"};
// Ordinal and wire value agree from 0 to 10; a reply of 11 has no entry, and its conversion
// raises.
inline constexpr std::int32_t EInstrumentStateEnumMap[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
inline constexpr const char* TEDataServerStateMembers[] = {"DSUndefined", "DSFailure", "DSStandby", "DSRun"};
inline constexpr std::int32_t EDataServerStateEnumMap[] = {1, 2, 3, 4};
inline constexpr const char* TEResourceServerStateMembers[] = {"RSUndefined", "RSFailure", "RSRun"};
inline constexpr std::int32_t EResourceServerStateEnumMap[] = {1, 2, 3};
inline constexpr const char* TERunSequencerStateMembers[] = {
    "RUUndefined", "RUFailure",    "RUIdle",             "RUExperimentLoad",   "RUInUse", "RUInitRun", "RURunExperiment",
    "RUFinishRun", "RUExecuteRampDrive", "RUExecuteSingleAcq", "RURampDriveWithContinuousAcq"};
inline constexpr std::int32_t ERunSequencerStateEnumMap[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
inline constexpr const char* TEBlockThermoCyclerStateMembers[] = {"BTCUndefined", "BTCFailure",        "BTCIdle",
                                                                  "BTCInUse",     "BTCSegmentWait",    "BTCSegmentExecute"};
inline constexpr std::int32_t EBlockThermoCyclerStateEnumMap[] = {1, 2, 3, 4, 5, 6};
inline constexpr const char* TEDetectionStateMembers[] = {"DEUndefined", "DEFailure",                 "DEIdle",       "DESegmentDataLoad",
                                                          "DEInUse",     "DERunSequencerRequestsGet", "DEAcqPrepare", "DEAcqPerform"};
inline constexpr std::int32_t EDetectionStateEnumMap[] = {1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr const char* TEResultStateMembers[] = {"REUndefined", "REFailure", "REIdle", "REReadResult"};
inline constexpr std::int32_t EResultStateEnumMap[] = {1, 2, 3, 4};
inline constexpr const char* TELoadingStateMembers[] = {"LOUndefined", "LOFailure", "LOClosedNoMWPState", "LOClosed", "LOOpen", "LOPressed"};
inline constexpr std::int32_t ELoadingStateEnumMap[] = {1, 2, 3, 4, 5, 6};
inline constexpr const char* TELampStateMembers[] = {"LAUndefined", "LAFailure", "LAOff", "LAWarmup", "LAOn"};
// One above the ordinal: a reply of 5 is ordinal 4, LAOn, and 0 has no entry.
inline constexpr std::int32_t ELampStateEnumMap[] = {1, 2, 3, 4, 5};
// 2 is no scanner state on the wire.
inline constexpr const char* TEScannerStateMembers[] = {"SSUndefined", "SSReady", "SSContinuous"};
// The gap rules out a fixed offset: wire 1 is ordinal 0, but 3 and 4 are ordinals 1 and 2. A reply
// of 4 is therefore SSContinuous, and one of 2 makes the whole response fail.
inline constexpr std::int32_t EScannerStateEnumMap[] = {1, 3, 4};
inline constexpr const char* TEEEPROMVariableMembers[] = {
    "EVTotalRunTime",         "EVTotalStandbyTime",       "EVTotalLampOperationTime",  "EVNbrOfInitsStarted",
    "EVNbrOfInitsCompleted",  "EVNbrOfRunsStarted",       "EVNbrOfRunsCompleted",      "EVNbrOfRunsAborted",
    "EVNbrOfFatalHWErrors",   "EVNbrOfFatalSWErrors",     "EVNbrOfPowerFails",         "EVNbrOfLoadingMovments",
    "EVNbrOfCoverHeaterMovments", "EVNbrOfLampSwitchings", "EVOriginLampIntensity",    "EVCurrentLampIntensity",
    "EVMacAddress0",          "EVMacAddress1",            "EVMacAddress2",             "EVMacAddress3",
    "EVMacAddress4",          "EVMacAddress5"};
// Here the number is the ordinal itself, so EVMacAddress0 is sent as 16 and EVMacAddress5 as 21.
inline constexpr std::int32_t EEEPROMVariableEnumMap[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// The component's classes, made from its table.
const TComponentCommands& Commands();
// The names come in table order, which is not number order: GetFilters, command 70, stands at
// index 9, after command 81.
const std::vector<std::string>& ModuleResourceServerCmdNames();
TCommand* CreateModuleResourceServerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleResourceServerRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleResourceServerCmd
