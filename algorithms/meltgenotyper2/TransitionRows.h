#pragma once
// The transition of one melting peak on the samples (TransitionRows.cpp): out[j] = tanh(k (tau[j] - tm)), the same
// values to the last bit as the C library's tanh gives them one by one.

#include <cstddef>

namespace MeltGenotyper2 {

void TransitionRow(double k, double tm, const double* tau, std::size_t M, double* out);

// True when the rows are taken four samples at once (the machine has AVX2 and fused multiply-adds, and the check
// against the C library's tanh at first use found every value equal); false: one tanh call a sample.
bool TransitionRowsVectorised();

} // namespace MeltGenotyper2
