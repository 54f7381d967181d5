#pragma once
// The melt vocabulary of the melting analyses: the probe chemistry of a melt experiment, the melt-presence call
// of a sample, and the test that decides whether a run program holds a melt the analyses can work on. Each value
// is one byte, as the analyses store them.

#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {
struct IEMRunProgram;
}

namespace MeltModel {

enum TMeltChemistryType : std::uint8_t { mcNormal = 0, mcSyberGreen = 1, mcSolomark = 2 };
enum TMeltDetectorCall : std::uint8_t { mdcPositive = 0, mdcNegative = 1, mdcWeaklyPositive = 2, mdcNone = 3 };
TN_ENUM_TYPEINFO(TMeltDetectorCall, "TMeltDetectorCall", {"mdcPositive", "mdcNegative", "mdcWeaklyPositive", "mdcNone"})

// One call per sample position; a new element holds mdcPositive.
using TMeltDetectorCallArray = std::vector<TMeltDetectorCall>;

// The description of a chemistry as the analyses show it ("Twinmark", "SYBR Green", "Solomark"); empty for a
// value outside the type.
std::string ChemistryDescription(TMeltChemistryType chemistry);
// The text of a call as it is shown and edited ("Positive", "Negative", "Weakly Positive", "No Call"), through
// the identifiers registered for the type while the package is loaded.
std::string MeltCallText(TMeltDetectorCall call);

// True for a program in the analysis mode "Melting Curves" or "Color Compensation" (case-sensitive) that has
// acquisitions; the acquisitions are asked about only for such a program. No program is not valid.
bool ValidMeltProgram(BaseModel::IEMRunProgram* program);

} // namespace MeltModel
