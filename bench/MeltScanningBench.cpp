// The melt-presence, scanning-normalisation and temperature-shift libraries loaded by file name, on 384 melt
// curves of 151 points (65 to 95 degrees in steps of 0.2): mlfMeltDetectorInterface with "Normal" (aim 10
// ms), mlfScanningNorm_Interface with automatic windows (aim 50 ms) and mlfScanningTShift_Interface at level
// 50 on the normalised curves (aim 5 ms). The arrays are made before timing.

#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Finds the library next to the executable through /proc/self/exe, so the working directory does
// not matter. Its "<base>Initialize" export runs before the handle is returned, ahead of any entry
// point lookup. RTLD_LOCAL keeps the symbols out of the global scope, so callers must look them up
// with dlsym on this handle. Each benchmark keeps the handle in a function static, because the
// benchmark library may call the function several times and the initialisation should run once.
void* Load(const std::string& base) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    reinterpret_cast<void (*)()>(dlsym(lib, (base + "Initialize").c_str()))();
    return lib;
}

// The number of bytes copied comes from v, not from m and n, so v must hold no more than m * n
// values, laid out column by column. An empty v leaves the zeros of the new matrix. The caller
// owns the result.
mxArray* Matrix(std::size_t m, std::size_t n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
// The C string is a separate allocation that must go back through mxFree once copied; a null
// result becomes an empty string.
std::string Text(const mxArray* a) {
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

constexpr std::size_t M = 151, K = 384;

// 384 melts on sloping baselines with melting temperatures spread over a degree, and their derivatives.
struct TRun {
    // F and D are column-major like the mx matrices they are copied into: reading n of curve k is
    // at n + k * M.
    std::vector<double> T, F, D;
    TRun() : T(M), F(M * K), D(M * K) {
        for (std::size_t n = 0; n < M; ++n)
            T[n] = 65 + 0.2 * static_cast<double>(n);
        for (std::size_t k = 0; k < K; ++k) {
            // The melting temperature stays between 79.5 and 80.5: curve 0 melts at 80, curve 1 at
            // about 80.5.
            const double tm = 80 + 0.5 * std::sin(1.7 * static_cast<double>(k));
            for (std::size_t n = 0; n < M; ++n) {
                // The melted share s rises from 0 to 1 and is exactly 0.5 at tm.
                const double t = T[n], s = 1 / (1 + std::exp(-(t - tm) / 0.7));
                // Two falling baselines are blended by s: at 65 degrees the value is near 1000, at
                // 95 degrees near 150 - 60 = 90. The ripple is a sine rather than a random number,
                // so each run times the same data.
                F[n + k * M] = (1000 - 8 * (t - 65)) * (1 - s) + (150 - 2 * (t - 65)) * s +
                               0.3 * std::sin(3.7 * t + static_cast<double>(k));
            }
            // Central difference: two steps of 0.2 degrees give the divisor 0.4. The sign is not
            // turned, so D is negative through the melt.
            for (std::size_t n = 1; n + 1 < M; ++n)
                D[n + k * M] = (F[n + 1 + k * M] - F[n - 1 + k * M]) / 0.4;
            // The end readings have a neighbour on one side only, so they take the value of the
            // reading next to them.
            D[k * M] = D[1 + k * M];
            D[M - 1 + k * M] = D[M - 2 + k * M];
        }
    }
};
const TRun& Run() {
    // Built on the first call; the benchmarks make that call while preparing their inputs, outside
    // the timed loop.
    static const TRun r;
    return r;
}

void BM_MeltDetectorInterface384(benchmark::State& state) {
    static void* lib = Load("MeltPresence1");
    using TMdi = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*);
    // dlsym gives an untyped address, so the alias above must match the library's entry: the extra
    // outputs first, then the inputs, with the first output as the return value.
    const auto entry = reinterpret_cast<TMdi>(dlsym(lib, "mlfMeltDetectorInterface"));
    mxArray* t = Matrix(M, 1, Run().T);
    mxArray* f = Matrix(M, K, Run().F);
    mxArray* noise = Matrix(K, 1, std::vector<double>(K, 0.3));
    mxArray* chem = mxCreateString("Normal");
    mxArray* max = mxCreateDoubleScalar(384);
    for (auto _ : state) {
        mxArray *dist = nullptr, *score = nullptr;
        // The same axis and curves are passed twice. The three results are destroyed inside the
        // loop, so freeing them is part of the measured time.
        mxArray* flag = entry(&dist, &score, t, f, t, f, noise, chem, max);
        // SkipWithError only marks the run as failed; the rest of the body still executes, so the
        // arrays are freed on this path too.
        if (mxGetNumberOfElements(flag) != K) state.SkipWithError("no calls");
        mxDestroyArray(flag);
        mxDestroyArray(dist);
        mxDestroyArray(score);
    }
    for (mxArray* a : {t, f, noise, chem, max})
        mxDestroyArray(a);
}
BENCHMARK(BM_MeltDetectorInterface384)->Unit(benchmark::kMillisecond);

void BM_ScanningNormAutomatic384(benchmark::State& state) {
    static void* lib = Load("ScanNormalize1");
    using TEntry =
        mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                     mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto entry = reinterpret_cast<TEntry>(dlsym(lib, "mlfScanningNorm_Interface"));
    mxArray* limits = Matrix(1, 4, {0, 0, 0, 0});
    mxArray* t = Matrix(M, 1, Run().T);
    mxArray* f = Matrix(M, K, Run().F);
    mxArray* d = Matrix(M, K, Run().D);
    mxArray* noise = Matrix(K, 1, std::vector<double>(K, 0.3));
    mxArray* call = Matrix(1, K, std::vector<double>(K, 1));
    mxArray* max = mxCreateDoubleScalar(384);
    mxArray* debug = mxCreateString("");
    for (auto _ : state) {
        mxArray *nf = nullptr, *ndf = nullptr, *tl = nullptr, *tr = nullptr, *calls = nullptr, *err = nullptr;
        mxArray* nt =
            entry(&nf, &ndf, &tl, &tr, &calls, &err, limits, t, f, t, f, d, noise, call, max, debug);
        // An empty message means success. The arrays are destroyed below only after the text has
        // been copied out for the report.
        if (!Text(err).empty()) state.SkipWithError(Text(err).c_str());
        for (mxArray* a : {nt, nf, ndf, tl, tr, calls, err})
            mxDestroyArray(a);
    }
    for (mxArray* a : {limits, t, f, d, noise, call, max, debug})
        mxDestroyArray(a);
}
BENCHMARK(BM_ScanningNormAutomatic384)->Unit(benchmark::kMillisecond);

void BM_ScanningTShift384(benchmark::State& state) {
    static void* lib = Load("ScanTempShift1");
    using TShift = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    const auto entry = reinterpret_cast<TShift>(dlsym(lib, "mlfScanningTShift_Interface"));
    // Curves normalised to 100 before and 0 after the melt.
    std::vector<double> n(M * K);
    // These use the melting temperatures of TRun, so curve k passes 50 exactly at its own tm: for
    // k = 0 at 80 degrees the exponent is 0 and the value 100 / 2. The level of 50 below therefore
    // meets the curves up to a degree apart.
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t i = 0; i < M; ++i)
            n[i + k * M] =
                100 / (1 + std::exp((Run().T[i] - 80 - 0.5 * std::sin(1.7 * static_cast<double>(k))) / 0.7));
    mxArray* t = Matrix(M, 1, Run().T);
    mxArray* f = Matrix(M, K, n);
    mxArray* level = mxCreateDoubleScalar(50);
    mxArray* call = Matrix(1, K, std::vector<double>(K, 1));
    mxArray* max = mxCreateDoubleScalar(384);
    mxArray* debug = mxCreateString("");
    for (auto _ : state) {
        mxArray *sf = nullptr, *sdf = nullptr, *err = nullptr;
        mxArray* st = entry(&sf, &sdf, &err, t, f, level, call, max, debug);
        if (!Text(err).empty()) state.SkipWithError(Text(err).c_str());
        for (mxArray* a : {st, sf, sdf, err})
            mxDestroyArray(a);
    }
    for (mxArray* a : {t, f, level, call, max, debug})
        mxDestroyArray(a);
}
BENCHMARK(BM_ScanningTShift384)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
