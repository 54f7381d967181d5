/*
 * Translates the enumerations to the words used in XML and descriptions, and the XML words back.
 * Most types use a table indexed by ordinal, shared by both directions, so a table's order must
 * follow its enumeration. The quantification methods use explicit cases instead, since only some
 * of them have a word.
 */
#include "model/support/uAbtCommon.h"

#include <array>
#include <cstddef>

namespace BaseModelSupport {

namespace {

template <std::size_t N>
std::string TokenOf(const std::array<const char*, N>& tokens, std::uint8_t ordinal) {
    // The ordinal is unsigned, so this one comparison covers every value outside the table.
    return ordinal < N ? tokens[ordinal] : "unknown";
}

// The index of an exact match among the tokens, or -1; "unknown" itself is never matched.
template <std::size_t N>
int IndexOfToken(const std::array<const char*, N>& tokens, const std::string& token) {
    for (std::size_t i = 0; i < N; ++i)
        if (token == tokens[i] && token != "unknown") return static_cast<int>(i);
    // -1 lets each caller choose its own unknown value, which is not at the same ordinal in every
    // enumeration.
    return -1;
}

const std::array<const char*, 5> SegmentModeTokens = {"none", "single", "continuous", "step", "unknown"};
const std::array<const char*, 5> ProgramFluorTokens = {"1", "F1", "F2", "F3", "unknown"};
const std::array<const char*, 6> ProgramTypeTokens = {"regular",       "autorun",     "meltingcurves",
                                                      "quantification", "calibration", "unknown"};
// Used for descriptions only and not read back; ordinal 0 is "None" here but "regular" in the XML.
const std::array<const char*, 6> ProgramTypeNames = {"None",        "Autorun",     "Melting Curves",
                                                     "Quantification", "Calibration", "Unknown"};
// Position is the ordinal: "F1/F2" is 3, "F2/backF1" is 9 and "none" is 11. An entry inserted in
// the middle would shift the meaning of stored values.
const std::array<const char*, 13> YAxisTokens = {"F1",    "F2",    "F3",        "F1/F2",     "F1/F3",
                                                 "F2/F1", "F2/F3", "F3/F1",     "F3/F2",     "F2/backF1",
                                                 "F3/backF1", "none", "unknown"};
// Here "unknown" comes first, as abtstUnknown is ordinal 0.
const std::array<const char*, 4> SampleTypeTokens = {"unknown", "standard", "negative", "positive"};

} // namespace

std::string SegmentModeToken(TAbtSegmentMode value) { return TokenOf(SegmentModeTokens, value); }

TAbtSegmentMode SegmentModeFromToken(const std::string& token) {
    const int i = IndexOfToken(SegmentModeTokens, token);
    // "step" is found at 3 and gives abtsmStep; "Step" is not found, because case counts, and
    // gives abtsmUnknown.
    return i < 0 ? abtsmUnknown : static_cast<TAbtSegmentMode>(i);
}

std::string ProgramFluorToken(TAbtProgramFluor value) { return TokenOf(ProgramFluorTokens, value); }

TAbtProgramFluor ProgramFluorFromToken(const std::string& token) {
    const int i = IndexOfToken(ProgramFluorTokens, token);
    return i < 0 ? abtpfUnknown : static_cast<TAbtProgramFluor>(i);
}

std::string ProgramTypeToken(TAbtProgramType value) { return TokenOf(ProgramTypeTokens, value); }

TAbtProgramType ProgramTypeFromToken(const std::string& token) {
    const int i = IndexOfToken(ProgramTypeTokens, token);
    return i < 0 ? abtptUnknown : static_cast<TAbtProgramType>(i);
}

std::string ProgramTypeName(TAbtProgramType value) {
    // Ordinals come from files without a range check, so the size is tested before indexing: 6
    // gives "Unknown".
    return value < ProgramTypeNames.size() ? ProgramTypeNames[value] : "Unknown";
}

std::string YAxisToken(TAbtYAxis value) { return TokenOf(YAxisTokens, value); }

TAbtYAxis YAxisFromToken(const std::string& token) {
    const int i = IndexOfToken(YAxisTokens, token);
    return i < 0 ? abt_frUnknown : static_cast<TAbtYAxis>(i);
}

// Only three methods have a token of their own.
std::string QVMethodToken(TAbtQVMethod value) {
    // Methods without a word share "unknown", so abtmThreshold written to XML comes back as
    // abtmUnknown.
    switch (value) {
    case abtmFirstN: return "FirstN";
    case abtm2ndDerivative: return "2ndDerivative";
    case abtmFirstNAuto: return "FirstNAuto";
    default: return "unknown";
    }
}

TAbtQVMethod QVMethodFromToken(const std::string& token) {
    if (token == "FirstN") return abtmFirstN;
    if (token == "2ndDerivative") return abtm2ndDerivative;
    if (token == "FirstNAuto") return abtmFirstNAuto;
    return abtmUnknown;
}

std::string SampleTypeToken(TAbtSampleType value) { return TokenOf(SampleTypeTokens, value); }

TAbtSampleType SampleTypeFromToken(const std::string& token) {
    const int i = IndexOfToken(SampleTypeTokens, token);
    return i < 0 ? abtstUnknown : static_cast<TAbtSampleType>(i);
}

char SampleTypeLetter(TAbtSampleType value) {
    // The default takes abtstUnknown as well as ordinals outside the enumeration.
    switch (value) {
    case abtstStandard: return 'S';
    case abtstNegative: return 'N';
    case abtstPositive: return 'P';
    default: return 'U';
    }
}

} // namespace BaseModelSupport
