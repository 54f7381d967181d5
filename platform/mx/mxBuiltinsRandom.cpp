// Uniform random numbers of the run time's own generator. Each algorithm library reseeds it with the same fixed
// seed when it starts, so that results that draw random numbers repeat from one start to the next.

#include "platform/mx/mx.h"

#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

namespace {

constexpr std::uint64_t FixedSeed = 5489u;

std::mutex RandomLock;
std::mt19937_64& Generator() {
    static std::mt19937_64 g(FixedSeed);
    return g;
}

// 53 random bits placed in the middle of their cell: never 0, never 1.
double Draw(std::mt19937_64& g) {
    const std::uint64_t bits = g() >> 11;
    return (static_cast<double>(bits) + 0.5) / 9007199254740992.0;
}

mwSize Size(mxArray* a, const char* what) {
    if (!a) return 1;
    if (mxGetNumberOfElements(a) != 1) mlfError("rand: the sizes must be scalars.");
    const double v = mxGetScalar(a);
    if (!(v == v)) mlfError("rand: a size is NaN.");
    (void)what;
    return v <= 0 ? 0 : static_cast<mwSize>(v);
}

} // namespace

extern "C" {

void mclRandReseed(void) {
    std::lock_guard<std::mutex> lock(RandomLock);
    Generator().seed(FixedSeed);
}

mxArray* mlfRand(mxArray* m, mxArray* n) {
    const mwSize rows = Size(m, "m");
    const mwSize cols = n ? Size(n, "n") : rows;
    mxArray* r = mxCreateDoubleMatrix(rows, cols, mxREAL);
    std::lock_guard<std::mutex> lock(RandomLock);
    double* p = mxGetPr(r);
    for (mwSize i = 0; i < rows * cols; ++i) p[i] = Draw(Generator());
    return r;
}

} // extern "C"
