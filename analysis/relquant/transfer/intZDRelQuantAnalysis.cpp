/*
 * Sorts sample type sets into roles, names a sample type, checks a channel ratio against a
 * detection format and takes a median. The routines share no state and none calls another, so they
 * need no order of calls. Bad input is met in different ways: a doubled sample type throws, a nil
 * ratio or format is asserted, and a null vector gives 0.0.
 */
#include "analysis/relquant/transfer/intZDRelQuantAnalysis.h"

namespace RelQuantTransfer {

using namespace BaseModel;

void SplitSampleTypes(const TRQSampleTypeSet& types, TRQSampleType& targetType, TRQSampleType& referenceType) {
    targetType = RelQuantModel::rtInvalid;
    referenceType = RelQuantModel::rtInvalid;
    // Ordinals 0 to 3 are the target side and 4 to 7 the reference side; 8 is visited but fills
    // neither. A set of ordinals 1 and 5 gives target 1 and reference 5, while 1 and 2 throws at
    // 2. Renumbering the enumeration would break this.
    for (int ordinal = 0; ordinal <= 8; ++ordinal) {
        const auto type = static_cast<TRQSampleType>(ordinal);
        if (!types.Contains(type)) continue;
        if (ordinal <= 3) {
            if (targetType != RelQuantModel::rtInvalid)
                throw AnalysisModel::EBaseAnalysis("Cannot pass a TRQSampleTypeSet containing more than one Target "
                                                   "sample type to SplitSampleTypes.",
                                                   7185, BaseRuntime::NelkoES_Warning);
            targetType = type;
        } else if (ordinal <= 7) {
            if (referenceType != RelQuantModel::rtInvalid)
                throw AnalysisModel::EBaseAnalysis("Cannot pass a TRQSampleTypeSet containing more than one "
                                                   "Reference sample type to SplitSampleTypes.",
                                                   7186, BaseRuntime::NelkoES_Warning);
            referenceType = type;
        }
    }
}

bool FiltersCompatible(IDetectionFormat* detectionFormat, IChannelRatio* channelRatio) {
    Rtl::Assert(channelRatio != nullptr, "Can't pass a nil aChannelRatio to FiltersCompatiable", __FILE__);
    Rtl::Intf<IChannel> numerator = channelRatio->GetNumerator();
    Rtl::Assert(numerator != nullptr, "ChannelRatio has no numerator", __FILE__);
    Rtl::Assert(detectionFormat != nullptr, "Can't pass a nil detection format to FiltersCompatiable", __FILE__);
    // The format's channels answer for its filters.
    Rtl::Intf<IChannelList> channels = Rtl::Supports<IChannelList>(detectionFormat);
    // A format that offers no channel list counts as incompatible, not as an error.
    if (!channels || channels->ActiveIndexOfFilter(numerator->GetEmissionWL(), numerator->GetExcitationWL()) < 0)
        return false;
    Rtl::Intf<IChannel> denominator = channelRatio->GetDenominator();
    if (!denominator) return true;
    return channels->ActiveIndexOfFilter(denominator->GetEmissionWL(), denominator->GetExcitationWL()) >= 0;
}

double FindMedianCrossingPoint(BaseRuntime::ItcVecFloat* values) {
    if (!values) return 0.0;
    BaseRuntime::TtcDoubleArray data;
    values->GetData(data);
    const std::int32_t n = data.Length();
    if (n <= 0) return 0.0;
    const std::int32_t h = n / 2;
    if (n % 2 == 1 || h == 0) return data[h];
    // With four values h is 2, so elements 1 and 2 are averaged; five values take element 2 alone.
    return (data[h - 1] + data[h]) / 2.0;
}

std::string GetTRQSampleTypeName(TRQSampleType sampleType) {
    const Rtl::PTypeInfo info = Rtl::TypeInfo<TRQSampleType>();
    if (Rtl::TIntToIdent convert = Rtl::FindIntToIdent(info)) {
        std::string ident;
        // A converter that refuses the value falls through to the enumeration name.
        if (convert(static_cast<std::int64_t>(sampleType), ident)) return ident;
    }
    return Rtl::GetEnumName(info, static_cast<std::int64_t>(sampleType));
}

bool IsCalibratorSample(const TRQSampleTypeSet& types) {
    const std::uint32_t bits = types.Bits();
    // The whole mask must match: 34 is 2 and 32 together, and one further type in the set makes
    // the answer false.
    return bits == 34 || bits == 2 || bits == 32;
}

bool IsNegativeSample(const TRQSampleTypeSet& types) {
    const std::uint32_t bits = types.Bits();
    // Exact match again, with 136 as 8 plus 128.
    return bits == 136 || bits == 8 || bits == 128;
}

std::string NoFinderError(const std::string& className) {
    return className + ".LoadFromStream needs a IRQExpFinder interface";
}

} // namespace RelQuantTransfer
