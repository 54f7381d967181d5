#pragma once
// The carousel family's fixed waits (the idle wait of the frame reader, the quiet window after a processor
// switch, and the waits later parts add) run on this clock: a percentage that tests lower to scale them down;
// production keeps 100. Waits a caller passes in (answer time-outs) are the caller's and are not scaled.

#include <atomic>
#include <cstdint>

namespace TNModel::TNClock {

inline std::atomic<std::int32_t>& PercentCell() {
    static std::atomic<std::int32_t> percent{100};
    return percent;
}
inline void SetPercent(std::int32_t aPercent) { PercentCell().store(aPercent < 1 ? 1 : aPercent); }
inline std::int32_t Percent() { return PercentCell().load(); }
// The wait in milliseconds on this clock; at least 1.
inline std::int32_t Ms(std::int64_t aMs) {
    const std::int64_t scaled = aMs * Percent() / 100;
    return static_cast<std::int32_t>(scaled < 1 ? 1 : (scaled > 0x7FFFFFFF ? 0x7FFFFFFF : scaled));
}

// A wait for the instrument's answer: scaled like the others, but never shorter than the floor (0 in production,
// so the scaled value), because the answer depends on the other side being scheduled, which no clock speeds up.
inline std::atomic<std::int32_t>& AnswerFloorCell() {
    static std::atomic<std::int32_t> floor{0};
    return floor;
}
inline void SetAnswerFloor(std::int32_t aMs) { AnswerFloorCell().store(aMs < 0 ? 0 : aMs); }
inline std::int32_t AnswerMs(std::int64_t aMs) {
    const std::int64_t floor = AnswerFloorCell().load() < aMs ? AnswerFloorCell().load() : aMs;
    const std::int32_t scaled = Ms(aMs);
    return scaled < floor ? static_cast<std::int32_t>(floor) : scaled;
}

} // namespace TNModel::TNClock
