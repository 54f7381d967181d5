/*
 * Serves all draws from one 64-bit Mersenne Twister behind a mutex, which reseeding takes as well,
 * so no draw sees a half-seeded state.
 */
#include "platform/rtl/Random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace Rtl {

namespace {

std::uint64_t ClockSeed() {
    // Two clocks are combined by XOR, so the seed depends on both.
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

struct TRandomSource {
    std::mutex Lock;
    std::mt19937_64 Gen{ClockSeed()};
};

TRandomSource& Source() {
    static TRandomSource s;
    return s;
}

// Seeded while the library loads, not at the first draw.
[[maybe_unused]] const bool g_seeded = (Source(), true);

} // namespace

double Random() {
    TRandomSource& s = Source();
    std::lock_guard<std::mutex> guard(s.Lock);
    return std::generate_canonical<double, 53>(s.Gen);
}

std::int32_t Random(std::int32_t range) {
    if (range <= 0) return 0;
    TRandomSource& s = Source();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Both ends of the distribution are included: a range of 6 draws from 0 to 5.
    return std::uniform_int_distribution<std::int32_t>(0, range - 1)(s.Gen);
}

void Randomize() { SetRandSeed(ClockSeed()); }

void SetRandSeed(std::uint64_t seed) {
    TRandomSource& s = Source();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Gen.seed(seed);
}

} // namespace Rtl
