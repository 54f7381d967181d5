#pragma once
// Unit ModuleDataServerCmd: the data server module (component 201): acquisition packets fetched and deleted, the
// acquisition buffer inquired, the last barcode, the instrument system data read and written.
// The unit holds the command classes and their responses.

#include "service/workbench/commands/CommandTable.h"

namespace CommandWorkbench::ModuleDataServerCmd {

inline constexpr const char* TEInstrumentSystemDataMembers[] = {
    "CoverHeaterTempOffset", "CoverHeater96TempFix", "CoverHeater384TempFix", "CoverHeaterTempFixFlag",
    "DynamicModeBufferFactor", "DynamicModeDeltaFactor", "AutomaticModeMinSignalFactor", "AutomaticModeMaxSignalFactor",
    "AutomaticModeMinSignalCorrectionFactor", "AutomaticModeMaxSignalCorrectionFactor", "LampAndCoverHeaterShutdownTime",
    "PlateType"};
// The ordinal plus 4.
inline constexpr std::int32_t EInstrumentSystemDataEnumMap[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The component's classes, made from its table.
const TComponentCommands& Commands();
const std::vector<std::string>& ModuleDataServerCmdNames();
TCommand* CreateModuleDataServerCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
Rtl::TPersistent* CreateModuleDataServerRespCmd(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::ModuleDataServerCmd
