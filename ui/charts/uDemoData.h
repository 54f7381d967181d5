#pragma once
// The fixed demonstration tables the chart preference previews are drawn from (made once by
// demodata/make_demo_data.py and compiled as constant arrays).

#include <cstdint>

namespace BaseViews {

inline constexpr std::int32_t demoSampleCount = 32;
inline constexpr std::int32_t demoAcqCount = 200;
inline constexpr std::int32_t demoColumnCount = 17;
inline constexpr std::int32_t demoTempCount = 10225;
inline constexpr std::int32_t demoStandardCount = 21;

// Sample-major rows of 17 columns: program, segment, cycle, time (ms), temperature (degrees C), then raw
// fluorescence and gain of channels 1 to 6.
extern const double demoAcqInfo[demoSampleCount * demoAcqCount * demoColumnCount];
// Pairs of time (ms) and temperature (degrees C) of a logged run.
extern const double demoTempInfo[demoTempCount * 2];
extern const double demoConcentrations[demoStandardCount];
extern const double demoCrossingPoints[demoStandardCount];

} // namespace BaseViews
