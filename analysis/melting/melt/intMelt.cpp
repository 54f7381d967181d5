/*
 * Turns melt chemistries and calls into text and decides which run programs count as melts.
 * Chemistry names come from a table indexed by ordinal. Call names take a detour through the
 * run-time type registry, where a static registrar has put a two-way mapping between text and
 * value.
 */
#include "analysis/melting/melt/intMelt.h"

#include "model/intRun.h"

#include <array>

namespace MeltModel {

// Calls cross library borders as ordinals, so a change in the size of either enum stops the build
// here.
static_assert(sizeof(TMeltChemistryType) == 1 && sizeof(TMeltDetectorCall) == 1);

namespace {
// The position is the chemistry's ordinal, so entries must keep the order of the enum.
constexpr std::array<const char*, 3> ChemistryDescriptions = {"Twinmark", "SYBR Green", "Solomark"};
constexpr std::array<Rtl::TIdentMapEntry, 4> MeltCallTexts = {{
    {mdcPositive, "Positive"},
    {mdcNegative, "Negative"},
    {mdcWeaklyPositive, "Weakly Positive"},
    {mdcNone, "No Call"},
}};

// Registered while the package is loaded, so property editors and tables show calls by their texts.
const Rtl::TIntegerConstsRegistrar MeltCallTextsRegistrar(
    Rtl::TypeInfo<TMeltDetectorCall>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, MeltCallTexts.data(), MeltCallTexts.size());
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, MeltCallTexts.data(), MeltCallTexts.size());
    });
} // namespace

std::string ChemistryDescription(TMeltChemistryType chemistry) {
    const auto i = static_cast<std::size_t>(chemistry);
    // An ordinal past the table, such as 3, gives an empty text instead of reading beyond the end.
    return i < ChemistryDescriptions.size() ? ChemistryDescriptions[i] : std::string();
}

std::string MeltCallText(TMeltDetectorCall call) {
    std::string text;
    // Without a registered converter, or for a value it doesn't know, the result is empty, which
    // differs from "No Call".
    if (Rtl::TIntToIdent toIdent = Rtl::FindIntToIdent(Rtl::TypeInfo<TMeltDetectorCall>()))
        if (toIdent(static_cast<std::int64_t>(call), text)) return text;
    return std::string();
}

bool ValidMeltProgram(BaseModel::IEMRunProgram* program) {
    if (!program) return false;
    const std::string mode = program->GetAnalysisMode();
    // The mode must match exactly, and a matching program without acquisitions is still rejected,
    // as it measures no curve.
    return (mode == "Melting Curves" || mode == "Color Compensation") && program->GetHasAcquisitions();
}

} // namespace MeltModel
