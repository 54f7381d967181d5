// The native numerical libraries at plate scale, called by name through the array run time (the crosstalk
// library through its C entry), as the analyses call them.

#include "algorithms/native/CrosstalkCalc.h"
#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// readlink does not terminate the text, so the length it returns sets the string's size. On
// failure the path is empty and so is the result. For a program at /a/b/prog the result is /a/b,
// without a trailing slash.
std::string ProgramFolder() {
    char buf[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// Copies rows * cols values, so a non-empty v must hold at least that many, column by column: one
// curve after another.
mxArray* Matrix(std::size_t rows, std::size_t cols, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(rows, cols, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), rows * cols * sizeof(double));
    return a;
}

// The outputs are freed here, within the timed call. The inputs stay with the caller, which passes
// the same arrays on every pass and releases them with FreeAll.
void CallAndFree(const char* name, int nlhs, std::vector<mxArray*>& in) {
    std::vector<mxArray*> out(static_cast<std::size_t>(nlhs), nullptr);
    mclCallNative(name, nlhs, out.data(), static_cast<int>(in.size()), in.data());
    for (mxArray* a : out) mxDestroyArray(a);
}

// The vector keeps its old pointers, so it must not be used for a call afterwards.
void FreeAll(std::vector<mxArray*>& in) {
    for (mxArray* a : in) mxDestroyArray(a);
}

// A linear congruential generator giving -0.5 to 0.499 in steps of 0.001. The unsigned product
// wraps by definition, and the upper bits are used because the low ones repeat quickly. The
// caller's seed moves on with each call, so a fixed start gives the same data every run.
double Noise(unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) % 1000) / 1000.0 - 0.5;
}

std::vector<double> AmplificationCurves(int curves, int cycles) {
    std::vector<double> v;
    unsigned seed = 5;
    // Every fourth curve, from curve 0 on, has no rise, which makes 96 of 384 flat. The others
    // reach half height at cycle 20 + c % 9: curve 1 at cycle 21 is 100 + 4.2 + 750 = 854.2, give
    // or take 1 of noise.
    for (int c = 0; c < curves; ++c)
        for (int i = 1; i <= cycles; ++i)
            v.push_back(100 + 0.2 * i + (c % 4 ? 1500.0 / (1 + std::exp(-(i - 20 - c % 9) / 1.7)) : 0.0) + 2 * Noise(seed));
    return v;
}

void BM_CTCrosstalk(benchmark::State& state) {
    void* lib = ::dlopen((ProgramFolder() + "/libCrosstalkCalc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // The pointer type comes from the declaration in the header, so a changed signature shows up
    // here at compile time although the symbol is looked up at run time.
    auto fn = lib ? reinterpret_cast<decltype(&CTCrosstalk)>(::dlsym(lib, "CTCrosstalk")) : nullptr;
    if (!fn) {
        state.SkipWithError("libCrosstalkCalc.so not found");
        return;
    }
    std::vector<double> plate(384);
    unsigned seed = 1;
    // Values from 750 to 1249.5.
    for (double& v : plate) v = 1000 + 500 * Noise(seed);
    std::vector<double> work;
    for (auto _ : state) {
        // The call gets a writable buffer, so the plate is copied back first and each pass starts
        // from the same values. After the first pass the copy needs no new allocation, but it is
        // still timed.
        work = plate;
        // 16 times 24 must equal the 384 values in the buffer.
        benchmark::DoNotOptimize(fn(0.02, 0.005, 5, 16, 24, work.data()));
    }
}
BENCHMARK(BM_CTCrosstalk)->Unit(benchmark::kMicrosecond);

void BM_CurveSpotter(benchmark::State& state) {
    std::vector<double> ic;
    // One pair per curve, in the column order of the 2 x 384 matrix.
    for (int s = 0; s < 384; ++s) ic.insert(ic.end(), {0, 1});
    std::vector<mxArray*> in = {Matrix(1, 10, {2, 1, 1, 0.5, -1, -0.2, 1, 0.5, 0.001, 1}),
                                Matrix(45, 384, AmplificationCurves(384, 45)), Matrix(2, 384, ic)};
    for (auto _ : state) CallAndFree("CurveSpotter", 5, in);
    FreeAll(in);
}
BENCHMARK(BM_CurveSpotter)->Unit(benchmark::kMillisecond);

void BM_SplineCross(benchmark::State& state) {
    const int P = 45, C = 384;
    std::vector<double> x, guess;
    // Each curve gets its own column of cycles 1 to 45 and its own pair of starting values, the
    // same for all curves.
    for (int c = 0; c < C; ++c) {
        for (int i = 1; i <= P; ++i) x.push_back(i);
        guess.insert(guess.end(), {16, 27});
    }
    std::vector<mxArray*> in = {Matrix(2, C, guess), Matrix(P, C, x), Matrix(P, C, AmplificationCurves(C, P)),
                                Matrix(P, C, std::vector<double>(static_cast<std::size_t>(P * C), 1.0))};
    for (auto _ : state) CallAndFree("SplineCross", 1, in);
    FreeAll(in);
}
BENCHMARK(BM_SplineCross)->Unit(benchmark::kMillisecond);

void BM_CMeltRegridResample(benchmark::State& state) {
    const int P = 151, C = 384;
    std::vector<double> temps, flors, grid;
    unsigned seed = 3;
    // 60 to 90 degrees. The grid below runs from 62 to 62 + 0.225 * 120 = 89, so it stays inside
    // the measured range.
    for (int i = 0; i < P; ++i) temps.push_back(60 + 0.2 * i);
    for (int c = 0; c < C; ++c)
        for (int i = 0; i < P; ++i) flors.push_back(1000 / (1 + std::exp((temps[static_cast<std::size_t>(i)] - 80 - c % 5) / 1.3)) + Noise(seed));
    // The spacing 0.225 is also passed as the last argument, so the two must change together.
    for (int i = 0; i < 121; ++i) grid.push_back(62 + 0.225 * i);
    std::vector<mxArray*> in = {mxCreateString("Resample"), Matrix(P, 1, temps), Matrix(P, C, flors),
                                mxCreateDoubleScalar(0.6), Matrix(grid.size(), 1, grid), mxCreateDoubleScalar(0.225)};
    for (auto _ : state) CallAndFree("CMeltRegrid", 3, in);
    FreeAll(in);
}
BENCHMARK(BM_CMeltRegridResample)->Unit(benchmark::kMillisecond);

void BM_PairScorer(benchmark::State& state) {
    const int M = 60, n = 96;
    std::vector<double> fl, tset;
    unsigned seed = 9;
    // Falling curves with their midpoints at rows 30 to 36, seven shapes in turn.
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < M; ++r) fl.push_back(1 / (1 + std::exp((r - 30 - c % 7) / 3.0)) + 0.01 * Noise(seed));
    // Rows 6 to 55 of 60 leave five rows free at each end, as many as the shift limit of 5 passed
    // below. A wider window needs a smaller limit.
    for (int r = 6; r <= 55; ++r) tset.push_back(r);
    std::vector<mxArray*> in = {Matrix(1, tset.size(), tset), Matrix(M, n, fl), mxCreateDoubleScalar(5),
                                mxCreateDoubleScalar(0.1)};
    for (auto _ : state) CallAndFree("PairScorer", 2, in);
    FreeAll(in);
}
BENCHMARK(BM_PairScorer)->Unit(benchmark::kMillisecond);

void BM_CMeltPeakTm2ThreeTransitions(benchmark::State& state) {
    std::vector<double> tau, flors;
    unsigned seed = 11;
    // The three fractions add up to 1, so m below runs from about 0 to about 1.
    const double Tm[3] = {0.3, 0.55, 0.75}, W[3] = {0.4, 0.5, 0.6}, frac[3] = {0.3, 0.3, 0.4};
    for (int j = 0; j < 128; ++j) {
        const double t = j / 127.0;
        tau.push_back(t);
        double m = 0;
        // Each tanh step goes from 0 to its fraction and is at half of it where t equals Tm[k].
        for (int k = 0; k < 3; ++k) m += frac[k] * (1 + std::tanh((10 + 19.4 * W[k]) * (t - Tm[k]))) / 2;
        // Without the noise this falls from about 1000 at t = 0 to about -900 - 50 + 1000 = 50 at
        // t = 1.
        flors.push_back((-100 * t - 800) * m - 50 * t + 1000 + 0.5 * Noise(seed));
    }
    // The start values lie near the true ones but not on them, so there is something left to
    // minimise: 0.28, 0.5 and 0.7 against Tm of 0.3, 0.55 and 0.75.
    std::vector<mxArray*> in = {mxCreateString("MinimizeOF"), Matrix(1, 8, {0.28, 0.5, 0.7, 0.5, 0.5, 0.5, 0.33, 0.33}),
                                Matrix(1, 128, flors), Matrix(1, 128, tau), mxCreateDoubleScalar(0),
                                mxCreateDoubleMatrix(0, 0, mxREAL), Matrix(1, 3, {0, 0, 0}), mxCreateDoubleScalar(20)};
    for (auto _ : state) CallAndFree("CMeltPeakTm_2", 7, in);
    FreeAll(in);
}
BENCHMARK(BM_CMeltPeakTm2ThreeTransitions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
