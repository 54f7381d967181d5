#pragma once
// The melt vocabulary every melt analysis shares. The per-sample melt-presence call is what the melt detector
// answers and what the Tm caller refines; it crosses into the libraries as its ordinal.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>

namespace MeltModel {

// Stored as one byte; mdcNone: no call was made.
enum TMeltDetectorCall : std::uint8_t {
    mdcPositive = 0,
    mdcNegative = 1,
    mdcWeaklyPositive = 2,
    mdcNone = 3
};

// One call per sample position; copies share the storage, new elements are mdcPositive.
using TMeltDetectorCallArray = BaseRuntime::TtcDynArray<TMeltDetectorCall>;

} // namespace MeltModel
