// The amplification-curve check loaded by file name: 384 curves of 45 cycles through mlfQuantCurveValidate, the
// frame's per-call cost included (aim 0.2 ms on one core); and the melt-curve check on 384 curves of 141 readings.
// The arrays are made before timing.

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

void* Load(const std::string& base) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    reinterpret_cast<void (*)()>(dlsym(lib, (base + "Initialize").c_str()))();
    return lib;
}

using TDriver = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);

// M x S readings and sigmoid curves; every 50th curve flat so that the lists are not empty.
void Make(std::size_t M, std::size_t S, double from, double step, mxArray*& x, mxArray*& y) {
    x = mxCreateDoubleMatrix(M, S, mxREAL);
    y = mxCreateDoubleMatrix(M, S, mxREAL);
    for (std::size_t j = 0; j < S; ++j)
        for (std::size_t i = 0; i < M; ++i) {
            mxGetPr(x)[j * M + i] = from + step * static_cast<double>(i);
            mxGetPr(y)[j * M + i] =
                j % 50 == 7 ? 1.0 : 100 + 5000 / (1 + std::exp(-(static_cast<double>(i) - 25.0 - j % 5) / 2.0));
        }
}

void Run(benchmark::State& state, const char* lib, const char* entry, std::size_t M, double from, double step) {
    void* handle = Load(lib);
    const auto driver = reinterpret_cast<TDriver>(dlsym(handle, entry));
    mxArray *x = nullptr, *y = nullptr;
    Make(M, 384, from, step, x, y);
    for (auto _ : state) {
        mxArray *codes = nullptr, *texts = nullptr;
        mxArray* idx = driver(&codes, &texts, x, y);
        benchmark::DoNotOptimize(idx);
        mxDestroyArray(idx);
        mxDestroyArray(codes);
        mxDestroyArray(texts);
    }
    mxDestroyArray(x);
    mxDestroyArray(y);
}

void BM_QuantCurveValidate384x45(benchmark::State& state) {
    Run(state, "QuantCurveCheck1", "mlfQuantCurveValidate", 45, 1, 1);
}
BENCHMARK(BM_QuantCurveValidate384x45)->Unit(benchmark::kMicrosecond);

void BM_MeltCurveValidate384x141(benchmark::State& state) {
    Run(state, "MeltCurveCheck1", "mlfMeltCurveValidate", 141, 60, 0.25);
}
BENCHMARK(BM_MeltCurveValidate384x141)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
