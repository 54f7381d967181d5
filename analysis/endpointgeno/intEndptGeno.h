#pragma once
// The enumerations of endpoint genotyping: the genotype call of a sample, the chemistry of the run, how
// standards are used and how replicate groups are summarised, with the dynamic arrays of calls and reagents.

#include "platform/rtl/TypInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace EndpointGenoModel {

// The order is stored with analyses: do not reorder.
enum TEndptGenoCall : std::uint8_t { epgcWT, epgcHet, epgcVar, epgcUnknown, epgcNeg, epgcNone };
enum TReagent : std::uint8_t { rHydrolix, rVeltra };
enum TEndptGenoStandardMode : std::uint8_t { epNotSet, epUseInternal, epNoStds };
enum TEndptGenoStatMethod : std::uint8_t { epMean, epMedian };
TN_ENUM_TYPEINFO(TEndptGenoCall, "TEndptGenoCall", {"epgcWT", "epgcHet", "epgcVar", "epgcUnknown", "epgcNeg", "epgcNone"})
TN_ENUM_TYPEINFO(TReagent, "TReagent", {"rHydrolix", "rVeltra"})
TN_ENUM_TYPEINFO(TEndptGenoStandardMode, "TEndptGenoStandardMode", {"epNotSet", "epUseInternal", "epNoStds"})

using TEndptGenoCallDynArray = std::vector<TEndptGenoCall>;
using TEndptGenoReagentArray = std::vector<TReagent>;
using TEndptGenoCallNames = std::array<std::string, epgcNone + 1>;

// The display text of each reagent.
inline constexpr std::array<const char*, rVeltra + 1> kEndptGenoReagentStr = {"Analysis Mode 2", "Analysis Mode 1"};

} // namespace EndpointGenoModel
