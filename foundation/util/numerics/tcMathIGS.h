#pragma once
// Tables of the standard normal density and distribution at steps of 1/256, as doubles holding the values
// rounded to 14 significant digits. They are filled when the library loads.

#include <array>

namespace BaseRuntime::tcMathIGS {

// Element k (0..1280): the density phi(k/256) = exp(-(k/256)^2 / 2) / sqrt(2 pi).
extern const std::array<double, 1281> GS_arr;
// Element k (0..2560): the distribution Phi(k/256 - 5); element 0 is exactly 0 and element 2560 exactly 1.
extern const std::array<double, 2561> IGS_arr;

} // namespace BaseRuntime::tcMathIGS
