#pragma once
// The platform's shared pseudo-random generator: one per process, seeded from the clock when the platform
// library loads, safe to draw from on any thread.

#include <cstdint>

namespace Rtl {

// A uniform draw from [0, 1).
double Random();
// A uniform integer from 0 to range - 1; 0 when range <= 0.
std::int32_t Random(std::int32_t range);
// Seeds the generator from the clock again.
void Randomize();
// Seeds the generator with a fixed value, so that a sequence of draws can be repeated.
void SetRandSeed(std::uint64_t seed);

} // namespace Rtl
