#pragma once
// The plate device's waits (the lost-connection limit, the drawer wait, read time-outs) run on this clock: a
// percentage that tests lower to scale them down; production keeps 100.

#include <atomic>
#include <cstdint>

namespace VKTModel::VKTClock {

inline std::atomic<std::int32_t>& PercentCell() {
    static std::atomic<std::int32_t> percent{100};
    return percent;
}
inline void SetPercent(std::int32_t aPercent) { PercentCell().store(aPercent < 1 ? 1 : aPercent); }
inline std::int32_t Percent() { return PercentCell().load(); }
// The wait in milliseconds on this clock; at least 1.
inline std::int32_t Ms(std::int64_t aMs) {
    const std::int64_t scaled = aMs * Percent() / 100;
    return static_cast<std::int32_t>(scaled < 1 ? 1 : scaled);
}

} // namespace VKTModel::VKTClock
