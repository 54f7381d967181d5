#pragma once
// The type information of the Cp state and the cycling calculation mode; while the package is loaded its values have the texts
// "Not Set", "High Sensitivity" and "High Confidence" (identifier to integer and back).

#include "analysis/framework/intCycling.h"
#include "platform/rtl/TypInfo.h"

namespace AnalysisModel {
TN_ENUM_TYPEINFO(TCyclingCalcMode, "TCyclingCalcMode", {"cmNotSet", "cmSensitivity", "cmConfidence"})
TN_ENUM_TYPEINFO(TCpState, "TCpState", {"cpsNone", "cpsNormal", "cpsSmall", "cpsLarge"})
}
