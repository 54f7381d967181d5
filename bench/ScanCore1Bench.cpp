// libScanCore1.so loaded by file name as the scanning analysis loads it: the melt smoother on 384 curves of
// 151 irregular temperatures (aim 50 us per curve), and the noise filter and both temperature offsets on 384
// curves of 128 points (aim 1 ms each). The arrays are made before timing.

#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

void* Load() {
    static void* h = [] {
        const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libScanCore1.so";
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) throw std::runtime_error(dlerror());
        reinterpret_cast<void (*)()>(dlsym(lib, "ScanCore1Initialize"))();
        return lib;
    }();
    return h;
}

template <class F> F Entry(const char* name) {
    return reinterpret_cast<F>(dlsym(Load(), name));
}

constexpr mwSize Wells = 384;

// One melting transition per well (Tm spread over 4 degrees), a background slope and a ripple.
double Melt(double t, mwSize well) {
    const double tm = 80 + 4.0 * static_cast<double>(well % 37) / 37;
    return 1000 / (1 + std::exp((t - tm) / 1.1)) + 300 - 2 * (t - 60) +
           3 * std::sin(7 * t + static_cast<double>(well));
}

void BM_MeltSmoother(benchmark::State& state) {
    const auto smoother =
        Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*)>("mlfMeltSmoother");
    mxArray* temps = mxCreateDoubleMatrix(151, Wells, mxREAL);
    mxArray* flors = mxCreateDoubleMatrix(151, Wells, mxREAL);
    for (mwSize k = 0; k < Wells; ++k)
        for (mwSize i = 0; i < 151; ++i) {
            const double t = 60 + 0.2 * static_cast<double>(i) + 0.02 * std::sin(static_cast<double>(i * k));
            mxGetPr(temps)[i + 151 * k] = t;
            mxGetPr(flors)[i + 151 * k] = Melt(t, k);
        }
    for (auto _ : state) {
        mxArray *f = nullptr, *d = nullptr, *n = nullptr;
        mxArray* grid = smoother(&f, &d, &n, temps, flors);
        if (mxGetNumberOfElements(grid) != 128) state.SkipWithError("the smoother failed");
        for (mxArray* a : {grid, f, d, n})
            mxDestroyArray(a);
    }
    state.counters["us_per_curve"] =
        benchmark::Counter(static_cast<double>(Wells),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    mxDestroyArray(temps);
    mxDestroyArray(flors);
}
BENCHMARK(BM_MeltSmoother)->Unit(benchmark::kMillisecond);

struct TPlate {
    mxArray *Temps, *Flors, *DFlors, *Noise, *Calls;
    TPlate() {
        Temps = mxCreateDoubleMatrix(128, 1, mxREAL);
        Flors = mxCreateDoubleMatrix(128, Wells, mxREAL);
        DFlors = mxCreateDoubleMatrix(128, Wells, mxREAL);
        Noise = mxCreateDoubleMatrix(Wells, 1, mxREAL);
        Calls = mxCreateDoubleMatrix(Wells, 1, mxREAL);
        const double step = 35.0 / 127;
        for (mwSize i = 0; i < 128; ++i)
            mxGetPr(Temps)[i] = 60 + step * static_cast<double>(i);
        for (mwSize k = 0; k < Wells; ++k) {
            for (mwSize i = 0; i < 128; ++i)
                mxGetPr(Flors)[i + 128 * k] = Melt(mxGetPr(Temps)[i], k);
            for (mwSize i = 1; i + 1 < 128; ++i)
                mxGetPr(DFlors)[i + 128 * k] =
                    (mxGetPr(Flors)[i + 1 + 128 * k] - mxGetPr(Flors)[i - 1 + 128 * k]) / (2 * step);
            mxGetPr(DFlors)[128 * k] = mxGetPr(DFlors)[1 + 128 * k];
            mxGetPr(DFlors)[127 + 128 * k] = mxGetPr(DFlors)[126 + 128 * k];
            mxGetPr(Noise)[k] = k % 50 == 0 ? 8000 : 5 + static_cast<double>(k % 7);
            mxGetPr(Calls)[k] = 1;
        }
    }
    ~TPlate() {
        for (mxArray* a : {Temps, Flors, DFlors, Noise, Calls})
            mxDestroyArray(a);
    }
};

void BM_SNRNegativeFilter(benchmark::State& state) {
    const auto filter = Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*)>("mlfSNRNegativeFilter");
    TPlate p;
    for (auto _ : state)
        mxDestroyArray(filter(p.Flors, p.Noise, p.Calls));
}
BENCHMARK(BM_SNRNegativeFilter)->Unit(benchmark::kMicrosecond);

template <bool High> void BM_TempOffset(benchmark::State& state) {
    const auto offset = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*)>(
        High ? "mlfTempOffsetHigh2" : "mlfTempOffsetLow2");
    TPlate p;
    mxArray* flag = mlfScalar(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        mxArray *peak = nullptr, *zero = nullptr;
        mxArray* o = offset(&peak, &zero, p.Temps, p.Flors, p.DFlors, flag);
        if (mxIsEmpty(o)) state.SkipWithError("no offset");
        for (mxArray* a : {o, peak, zero})
            mxDestroyArray(a);
    }
    mxDestroyArray(flag);
}
BENCHMARK(BM_TempOffset<true>)->Name("BM_TempOffsetHigh2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TempOffset<false>)->Name("BM_TempOffsetLow2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
