#pragma once
// What the quantification analysis-type services register while their packages load and unload: the classes of
// the sample type and concentration with the schema registry, and the five quantification sample properties
// (category "Quantification Analysis") with the experiment-model schema. The units, Cp-range and Cp-type classes
// and the display texts of the sample type come and go with this package.

namespace QuantModel {

inline constexpr const char* QuantPropertyCategory = "Quantification Analysis";

void RegisterCommonClasses();
void UnregisterCommonClasses();
// "Quantification Sample Type", "Concentration", "Units" (an analysis property), "Cp Low", "Cp High".
void RegisterCommonProperties();
void UnregisterCommonProperties();

} // namespace QuantModel
