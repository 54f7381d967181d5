#pragma once
// The quantification sample-editing registrations that the quantification user-interface services make when all
// services are loaded: the standard-curve panes and chart editors, the units editor (unless the service's
// configuration says "ShowUnits" is false), the editors and columns of the sample type, the concentration and the
// Cp range, and the "Abs Quant" workflow; and their removal.

#include <string>

namespace QuantPanes {

inline constexpr const char* ShowUnitsKey = "ShowUnits";

// Only the configuration folder path (the service's name) is used; the other two name the caller.
void RegisterUnits(const std::string& analysisName, const std::string& editorName, const std::string& configPath);
// The chart editors and the four sample-channel property types; the units editor and the workflow stay.
void UnregisterUnits(const std::string& name);

// Whether the units editor is shown for that configuration folder path: true unless its "ShowUnits" is exactly
// "false" (true without a path).
bool ShowUnits(const std::string& configPath);

} // namespace QuantPanes
