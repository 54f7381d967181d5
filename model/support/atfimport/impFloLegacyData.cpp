/*
 * Serves single rows out of the column arrays of a FLO file object, which it keeps alive through a
 * counted reference. Sample, cycle and segment numbers pass through one shared helper that shifts
 * them, while program numbers, times and temperatures go out as stored. Fluorescence is answered
 * from copies taken on the first request; the other columns are fetched from the file object at
 * each call.
 */
#include "model/support/atfimport/impFloLegacyData.h"

#include "platform/rtl/Exceptions.h"

namespace BaseModelSupport {

namespace {
[[noreturn]] void FloRangeError() { throw Rtl::ERangeError("Range check error"); }

// A number the file counts from 1, counted from 0.
std::int32_t FromOne(const TtcWordArray& numbers, std::int32_t record) {
    const std::uint16_t stored = numbers[record];
    // A stored 1 becomes 0; a stored 0 would come out as -1, so it raises instead.
    if (stored == 0) FloRangeError();
    return static_cast<std::int32_t>(stored) - 1;
}
} // namespace

TFloLegacyData::TFloLegacyData(IatfFileFLO* flo, std::int32_t sampleCount, std::int32_t totalChannelCount)
    : FFlo(flo), FSampleCount(sampleCount), FTotalChannelCount(totalChannelCount) {}

std::int32_t TFloLegacyData::GetChannelCount(std::int32_t) { return FFlo->GetChannelCount(); }

std::int32_t TFloLegacyData::GetCount() { return FFlo->GetCount(); }

std::int32_t TFloLegacyData::GetCycleNo(std::int32_t record) { return FromOne(FFlo->GetCycleNumbers(), record); }

double TFloLegacyData::GetGains(std::int32_t record, std::int32_t channel) {
    if (channel < 0 || channel >= FFlo->GetChannelCount()) FloRangeError();
    return FFlo->GetGains(channel)[record];
}

std::int32_t TFloLegacyData::GetProgramNo(std::int32_t record) { return FFlo->GetProgramNumbers()[record]; }

double TFloLegacyData::GetRawFluor(std::int32_t record, std::int32_t channel) {
    // An empty cache means not yet filled. The columns are gathered in a local vector and moved
    // over at the end, so a copy that throws leaves the cache empty and the next read starts
    // afresh.
    if (FCache.empty()) {
        const std::int32_t channels = FFlo->GetChannelCount();
        std::vector<TtcDoubleArray> cache(static_cast<std::size_t>(channels > 0 ? channels : 0));
        for (std::int32_t c = 0; c < channels; ++c) cache[static_cast<std::size_t>(c)] = FFlo->GetItem(c).Copy();
        FCache = std::move(cache);
    }
    if (channel < 0 || static_cast<std::size_t>(channel) >= FCache.size()) FloRangeError();
    return FCache[static_cast<std::size_t>(channel)][record];
}

std::int32_t TFloLegacyData::GetSampleNo(std::int32_t record) { return FromOne(FFlo->GetSampleNumbers(), record); }

std::int32_t TFloLegacyData::GetSegmentNo(std::int32_t record) { return FromOne(FFlo->GetSegmentNumbers(), record); }

double TFloLegacyData::GetTemp(std::int32_t record) { return FFlo->GetTemperatures()[record]; }

double TFloLegacyData::GetTime(std::int32_t record) { return FFlo->GetTimes()[record]; }

} // namespace BaseModelSupport
