#pragma once
// The cycling calculation mode's type information; while the package is loaded its values have the texts
// "Not Set", "High Sensitivity" and "High Confidence" (identifier to integer and back).

#include "analysis/framework/intCycling.h"
#include "platform/rtl/TypInfo.h"

namespace AnalysisModel {
TN_ENUM_TYPEINFO(TCyclingCalcMode, "TCyclingCalcMode", {"cmNotSet", "cmSensitivity", "cmConfidence"})
}
