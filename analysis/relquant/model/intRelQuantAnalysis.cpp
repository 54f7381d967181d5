/*
 * Converts between quantification sample types, data types and the combined roles, and supplies
 * their texts. The conversions rest on ordinals: tables or arithmetic in blocks of four, so the
 * order of the enumerations is part of the logic. The identifier maps are registered by a static
 * object when the package loads and withdrawn when it unloads; the data-type map can also be
 * registered and withdrawn by separate calls.
 */
#include "analysis/relquant/model/intRelQuantAnalysis.h"

using QuantModel::TQuantSampleType;

namespace RelQuantModel {

namespace {

const std::array<Rtl::TIdentMapEntry, 3> DataTypeTexts{{{0, "Target"}, {1, "Reference"}, {2, "Unassigned"}}};
// Numbered as in TRQSampleType, with standard at 2 and negative at 3.
const std::array<Rtl::TIdentMapEntry, 9> RQSampleTypeTexts{{{0, "Target Unknown"},
                                                            {1, "Target Calibrator"},
                                                            {2, "Target Standard"},
                                                            {3, "Target Negative"},
                                                            {4, "Reference Unknown"},
                                                            {5, "Reference Calibrator"},
                                                            {6, "Reference Standard"},
                                                            {7, "Reference Negative"},
                                                            {8, "Invalid"}}};
const std::array<Rtl::TIdentMapEntry, 4> CallTexts{
    {{0, "Negative"}, {1, "Indeterminate"}, {2, "Positive"}, {3, "Not Calculated"}}};

// Follows TRelQuantSampleTargetType, with negative before standard: index 6 is 4 x 1 + 2, "Ref
// Negative".
const std::array<const char*, SampleTargetTypeCount> SampleTargetTypeDescriptions{
    "Target Unknown",     "Target PosCalibrator", "Target Negative",  "Target Standard",
    "Ref Unknown",        "Ref PosCalibrator",    "Ref Negative",     "Ref Standard",
    "Unassigned Unknown", "Unassigned PosCal",    "Unassigned Neg",   "Unassigned Std"};

// The registered functions keep a reference to the map, so it must outlive the registration; pass
// only arrays of static lifetime.
template <std::size_t N>
void RegisterMap(Rtl::PTypeInfo type, const std::array<Rtl::TIdentMapEntry, N>& map) {
    Rtl::RegisterIntegerConsts(
        type, [&map](std::string_view ident, std::int64_t& value) { return Rtl::IdentToInt(ident, value, map.data(), N); },
        [&map](std::int64_t value, std::string& ident) { return Rtl::IntToIdent(value, ident, map.data(), N); });
}

// The unit's own registrations, made when the package loads and taken back when it unloads.
struct TUnitMaps {
    // The object stands below the arrays in the same unit, so they are initialized before it and
    // destroyed after it.
    TUnitMaps() {
        RegisterMap(Rtl::TypeInfo<TRelQuantDataType>(), DataTypeTexts);
        RegisterMap(Rtl::TypeInfo<TRQSampleType>(), RQSampleTypeTexts);
        RegisterMap(Rtl::TypeInfo<AnalysisModel::TPCRDetectorCall>(), CallTexts);
    }
    ~TUnitMaps() {
        Rtl::UnregisterIntegerConsts(Rtl::TypeInfo<AnalysisModel::TPCRDetectorCall>());
        Rtl::UnregisterIntegerConsts(Rtl::TypeInfo<TRQSampleType>());
        Rtl::UnregisterIntegerConsts(Rtl::TypeInfo<TRelQuantDataType>());
    }
} UnitMaps;

} // namespace

const std::array<const char*, 4> S_PCR_CALL_DESC{"Negative", "Indeterminate", "Positive", "Not Calculated"};

// A table is needed because the orders differ: a negative target sample has index 2 but yields
// rtTargetNegative, ordinal 3. Sample types beyond the fourth give rtInvalid.
TRQSampleType RQSampleTypeOf(TQuantSampleType sampleType, TRelQuantDataType dataType) {
    static constexpr TRQSampleType Target[4] = {rtTargetUnknown, rtTargetCalibrator, rtTargetNegative, rtTargetStandard};
    static constexpr TRQSampleType Reference[4] = {rtReferenceUnknown, rtReferenceCalibrator, rtReferenceNegative,
                                                   rtReferenceStandard};
    const auto index = static_cast<std::size_t>(sampleType);
    if (index >= 4) return rtInvalid;
    if (dataType == dtTarget) return Target[index];
    if (dataType == dtReference) return Reference[index];
    return rtInvalid;
}

TRelQuantDataType DataTypeOfRole(std::int32_t ordinal) {
    if (ordinal >= 0 && ordinal <= 3) return dtTarget;
    if (ordinal >= 4 && ordinal <= 7) return dtReference;
    return dtNone;
}

// Not range-checked. Reference (1) and standard (3) give 7, sttReferenceStandard.
TRelQuantSampleTargetType SampleTargetTypeOf(TRelQuantDataType dataType, TQuantSampleType sampleType) {
    return static_cast<TRelQuantSampleTargetType>(4 * static_cast<int>(dataType) + static_cast<int>(sampleType));
}

std::string DataTypeMessageText(TRelQuantDataType dataType) {
    switch (dataType) {
    case dtTarget: return "Target";
    case dtReference: return "Reference";
    default: return "Not Set";
    }
}

// The range is tested while the number is still signed; after the cast a negative one would be
// huge.
std::string SampleTargetTypeDescription(std::int32_t ordinal) {
    if (ordinal < 0 || ordinal >= SampleTargetTypeCount) return {};
    return SampleTargetTypeDescriptions[static_cast<std::size_t>(ordinal)];
}

void RegisterDataTypeTexts() { RegisterMap(Rtl::TypeInfo<TRelQuantDataType>(), DataTypeTexts); }

void UnregisterDataTypeTexts() { Rtl::UnregisterIntegerConsts(Rtl::TypeInfo<TRelQuantDataType>()); }

} // namespace RelQuantModel
