/*
 * Registers, during static initialisation, two converters for TCyclingCalcMode that search one
 * shared table, so a mode added to the enum needs its own row there and a larger array size before
 * it converts either way.
 */
#include "analysis/quantification/quant/impCycling.h"

#include <array>

namespace AnalysisModel {

namespace {
constexpr std::array<Rtl::TIdentMapEntry, 3> CyclingCalcModeNames = {{
    {cmNotSet, "Not Set"},
    {cmSensitivity, "High Sensitivity"},
    {cmConfidence, "High Confidence"},
}};

const Rtl::TIntegerConstsRegistrar CyclingCalcModeNamesRegistrar(
    Rtl::TypeInfo<TCyclingCalcMode>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, CyclingCalcModeNames.data(), CyclingCalcModeNames.size());
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, CyclingCalcModeNames.data(), CyclingCalcModeNames.size());
    });
} // namespace

} // namespace AnalysisModel
