// libMeltGenotyper2.so loaded by file name: the first-generation melt typing of 384 curves of 128 points (four
// shapes, small noise), preset 3, threshold 0.7 (aim 100 ms with the pair scoring); the pair scoring alone over
// the same window, to show its share. The curves are made before timing.

#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void* Load() {
    static void* h = [] {
        const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libMeltGenotyper2.so";
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) throw std::runtime_error(dlerror());
        reinterpret_cast<void (*)()>(dlsym(lib, "MeltGenotyper2Initialize"))();
        return lib;
    }();
    return h;
}

mxArray* Kept(mxArray* a) {
    mxArray* v = nullptr;
    mlfAssign(&v, a);
    return v;
}
mxArray* Matrix(std::size_t m, std::size_t n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Kept(a);
}

constexpr std::size_t M = 128, S = 384;

struct TPlate {
    std::vector<double> T, F;
};

// Four shapes: one transition at 72 or 84 degrees, two transitions (72 and 84), one broad transition at 78.
const TPlate& Plate() {
    static const TPlate p = [] {
        TPlate r;
        for (std::size_t i = 0; i < M; ++i) r.T.push_back(60 + 35.0 * static_cast<double>(i) / (M - 1));
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0, 0.003);
        for (std::size_t s = 0; s < S; ++s) {
            const std::size_t shape = s % 4;
            for (double t : r.T) {
                double v = 0.2 - 0.004 * (t - 60);
                if (shape == 0) v += 1 / (1 + std::exp((t - 72) / 1.1));
                if (shape == 1) v += 1 / (1 + std::exp((t - 84) / 0.9));
                if (shape == 2) v += 0.5 / (1 + std::exp((t - 72) / 1.0)) + 0.5 / (1 + std::exp((t - 84) / 1.0));
                if (shape == 3) v += 1 / (1 + std::exp((t - 78) / 2.5));
                r.F.push_back(v + noise(rng));
            }
        }
        return r;
    }();
    return p;
}

void BM_MeltTyper(benchmark::State& state) {
    Load();
    const TPlate& p = Plate();
    mxArray* in[10] = {Matrix(M, 1, p.T),         Matrix(M, S, p.F),       Matrix(1, S, std::vector<double>(S, 0)),
                       Kept(mxCreateDoubleMatrix(0, 0, mxREAL)),  Kept(mxCreateDoubleMatrix(0, 0, mxREAL)),
                       Matrix(1, 2, {60, 95}), Kept(mlfScalar(0.7)), Kept(mlfScalar(0)), Kept(mlfScalar(3)),
                       Kept(mlfScalar(384))};
    double groups = 0;
    for (auto _ : state) {
        mxArray* out[4] = {};
        mclFeval("MeltTyper_Interface", 4, out, 10, in);
        groups = mxGetScalar(out[1]);
        for (mxArray* a : out) mxDestroyArray(a);
    }
    // Starting from one group, every count up to the final one is tried.
    state.counters["groups"] = groups;
    for (mxArray* a : in) mxDestroyArray(a);
}
BENCHMARK(BM_MeltTyper)->Unit(benchmark::kMillisecond);

// The pair scoring over the typing's window (rows 5..123 for 128 points over 35 degrees) with the typing's shift
// limit (3 degrees, lowered to the 4 rows the window leaves).
void BM_PairScorer(benchmark::State& state) {
    Load();
    const TPlate& p = Plate();
    std::vector<double> tset;
    for (double r = 5; r <= 123; ++r) tset.push_back(r);
    mxArray* in[4] = {Matrix(tset.size(), 1, tset), Matrix(M, S, p.F), Kept(mlfScalar(4)), Kept(mlfScalar(1.5))};
    for (auto _ : state) {
        mxArray* out[2] = {};
        mclFeval("PairScorer", 2, out, 4, in);
        for (mxArray* a : out) mxDestroyArray(a);
    }
    for (mxArray* a : in) mxDestroyArray(a);
}
BENCHMARK(BM_PairScorer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
