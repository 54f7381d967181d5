#pragma once
// The vocabulary of the fit-points crossing-point pipeline: its methods with their long and short names, the
// background and noise modes, the crossing-point statuses and records, and the states of the second-derivative
// method's cache.

#include "foundation/util/arrays/tcUtil.h"

#include <array>
#include <cstdint>
#include <string>

namespace FitPointsModel {

// The largest value the pipeline starts its searches from.
inline constexpr double MaxDouble = 1.7e308;

enum Ttn3_QVMethod : std::uint8_t {
    amThreshold, amFirstN, amRegion, am2ndDerivative, amPolygon, amUnknown, amFirstNAuto, am1stDerivative, amMany
};
enum Ttn3_QVBackground : std::uint8_t { bgNone, bgArithmetic, bgProportional, bgNormalized };
enum TQVNoiseBand : std::uint8_t { nbNone, nbHorizontal, nbLinear, nb0Copy };
enum Ttn3_cpStatus : std::uint8_t { cpsUnknown, cpsError, cpsNegative, cpsIncomplete, cpsComplete, cpsPunt };
enum TquantF2ReactionStatus : std::uint8_t { rsUnknown, rsPassed, rsFailed };
enum TquantF2CacheStatErr : std::uint8_t { cseOK, cseWarning, cseError };

// A set of crossing-point statuses.
class Ttn3_cpStatuses {
public:
    constexpr Ttn3_cpStatuses() = default;
    constexpr Ttn3_cpStatuses(std::initializer_list<Ttn3_cpStatus> items) {
        for (Ttn3_cpStatus s : items)
            FBits = static_cast<std::uint8_t>(FBits | (1u << s));
    }
    constexpr bool Has(Ttn3_cpStatus s) const { return (FBits >> s) & 1u; }
    constexpr bool operator==(const Ttn3_cpStatuses&) const = default;

private:
    std::uint8_t FBits = 0;
};

inline constexpr std::array<const char*, 9> MethodLongNames = {
    "Threshold", "Fit Points Above Threshold", "Region", "Second Derivative Maximum", "Polygon", "Unknown",
    "Auto Fit Points Above Threshold", "First Derivative Maximum", "Two or More Group Methods"};
inline constexpr std::array<const char*, 9> MethodShortNames = {"Thresh.", "Fit",     "Region", "2nd", "Polygon",
                                                                "Unknown", "Auto", "1st",    "Two"};

// Diagnostic data of the derivative methods.
struct Ttn3_CPDiagnosis {
    BaseRuntime::TtcDoubleArray D1, D2, D3, D4, D5;
    BaseRuntime::TtcFloatMatrix M1, M2;
    BaseRuntime::TtcDoubleArray D6;
    std::string Text;
};

struct Ttn3_CrossingPoint {
    double Value = 0;
    Ttn3_CPDiagnosis Diagnosis;
    Ttn3_cpStatuses Status;
    std::string Text;
};

// Shared by reference between the steps, as the dynamic arrays of the utility library are.
using Ttn3_CrossingPoints = BaseRuntime::TtcDynArray<Ttn3_CrossingPoint>;

// Length n; every record at Value 0, [cpsUnknown], texts and arrays emptied, the matrices at 11 empty rows.
void InitCrossingPoints(Ttn3_CrossingPoints& cps, std::int32_t n);

} // namespace FitPointsModel
