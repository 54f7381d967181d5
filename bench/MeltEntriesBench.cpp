// libScanCore1.so loaded by file name: the melt-genotyping entry with preset 20 on 384 curves of 128 points and an
// automatic window (aim 100 ms), the same plate with preset 1 (the Tm split: the Tm caller on the representatives,
// the regrouping and recombination of the multi-peak groups), and the scanning entry on 384 curves of 512 points
// (preset 201, whose variants are genotyped, and preset 1). The arrays are made before timing.

#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The static is set by the first call, so the library is opened and its initialiser run once,
// before an entry is looked up. The path is taken from the running executable's own directory,
// which makes the working directory irrelevant. If opening throws, the static stays unset and the
// next call tries again.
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

// Going through Load means the library is initialised before the lookup. F must repeat the entry's
// exact parameter list, because the cast can't check it.
template <class F> F Entry(const char* name) {
    return reinterpret_cast<F>(dlsym(Load(), name));
}

constexpr mwSize Wells = 384;

// Raw melting curves: genotypes at 80 and 82 degrees and the heterozygote with a low heteroduplex (three in four
// wells of the first kind when variants is false; for scanning, variants at 82.5 and 84 degrees in one well of
// twelve each), sloped baselines, seeded noise.
struct TPlate {
    // The plate owns both arrays and frees them in its destructor; the benchmarks pass them to the
    // entry on pass after pass without giving them up.
    mxArray* T;
    mxArray* F;
    TPlate(mwSize points, bool scanning) {
        T = mxCreateDoubleMatrix(points, 1, mxREAL);
        F = mxCreateDoubleMatrix(points, Wells, mxREAL);
        // A fixed seed gives the same plate on each run, so timings and group counts can be
        // compared.
        std::mt19937 random(66);
        std::normal_distribution<double> noise(0, 0.0008);
        // Runs from 65 to 95 degrees with both ends included, hence the division by points - 1:
        // about 0.236 degrees apart for 128 points and 0.059 for 512.
        for (mwSize r = 0; r < points; ++r) mxGetPr(T)[r] = 65 + 30.0 * static_cast<double>(r) / static_cast<double>(points - 1);
        // The melted fraction, rising from 0 to 1 and equal to 0.5 at tm.
        const auto melt = [](double t, double tm) { return (1 + std::tanh((t - tm) / 0.8)) / 2; };
        for (mwSize k = 0; k < Wells; ++k) {
            // Matrices are stored column by column, so well k starts points * k values into F.
            double* f = mxGetPr(F) + points * k;
            for (mwSize r = 0; r < points; ++r) {
                const double t = mxGetPr(T)[r];
                // For scanning, 32 wells melt at 82.5, 32 at 84 and the other 320 at 80. Otherwise
                // 192 melt at 80, 96 at 82, and 96 are a mixture whose shares 0.2, 0.4 and 0.4 add
                // up to 1.
                double m = 0;
                if (scanning) m = k % 12 == 5 ? melt(t, 82.5) : k % 12 == 7 ? melt(t, 84) : melt(t, 80);
                else m = k % 4 == 1 ? melt(t, 82) : k % 4 == 3 ? 0.2 * melt(t, 77.5) + 0.4 * melt(t, 80) + 0.4 * melt(t, 82) : melt(t, 80);
                // Baselines of the unmelted and melted state: 1.0 and 0.05 at 65 degrees, falling
                // to 0.88 and 0.02 at 95.
                const double upper = 1.0 - 0.004 * (t - 65), lower = 0.05 - 0.001 * (t - 65);
                // The gain runs from 1 to 1.15 with k % 4, so wells of one kind can differ in
                // height. Noise is added after the gain and has the same spread in all wells.
                f[r] = (1 + 0.05 * static_cast<double>(k % 4)) * (upper * (1 - m) + lower * m) + noise(random);
            }
        }
    }
    ~TPlate() {
        mxDestroyArray(T);
        mxDestroyArray(F);
    }
};

mxArray* Filled(mwSize n, double v) {
    mxArray* a = mxCreateDoubleMatrix(n, 1, mxREAL);
    for (mwSize i = 0; i < n; ++i) mxGetPr(a)[i] = v;
    return a;
}

void BM_MeltTyperInterface2(benchmark::State& state) {
    using TTyper = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    const auto typer = Entry<TTyper>("mlfMeltTyper_Interface2");
    TPlate plate(128, false);
    // Made once and reused by all passes. The first column repeats the noise deviation of TPlate
    // for each well, the empty matrix at index 2 serves four arguments, and index 6 carries the
    // preset from Arg.
    std::vector<mxArray*> in = {Filled(Wells, 0.0008), Filled(Wells, 1), mxCreateDoubleMatrix(0, 0, mxREAL),
                                mxCreateDoubleMatrix(1, 2, mxREAL), mlfScalar(0.7), mlfScalar(0.1),
                                mlfScalar(static_cast<double>(state.range(0))), mlfScalar(384), mxCreateString("")};
    double groups = 0;
    std::string err;
    for (auto _ : state) {
        // The entry hands back new arrays through these pointers and its return value; they are
        // destroyed within the pass, so that cost is part of the timing.
        mxArray *n = nullptr, *s = nullptr, *r = nullptr, *e = nullptr;
        mxArray* info = typer(&n, &s, &r, &e, plate.T, plate.F, in[0], in[1], in[2], in[2], in[2], in[2], in[3], in[4],
                              in[5], in[6], in[7], in[8]);
        groups = mxGetScalar(n);
        // mxArrayToString allocates a copy that mxFree must release, and gives null when the array
        // holds no text; the error then counts as empty.
        char* t = mxArrayToString(e);
        err = t ? t : "";
        mxFree(t);
        for (mxArray* a : {info, n, s, r, e}) mxDestroyArray(a);
    }
    // Judged after the loop, so the message and group count are those of the last pass.
    if (!err.empty()) state.SkipWithError(err.c_str());
    state.counters["groups"] = groups;
    for (mxArray* a : in) mxDestroyArray(a);
}
BENCHMARK(BM_MeltTyperInterface2)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond);

// Unlike the typer benchmark, this one passes an explicit window, 72 to 90 degrees, which takes in
// the melting points of all three kinds of well.
void BM_ScanningInterface(benchmark::State& state) {
    using TScan = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*);
    const auto scan = Entry<TScan>("mlfScanning_Interface");
    TPlate plate(512, true);
    mxArray* range = mxCreateDoubleMatrix(1, 2, mxREAL);
    mxGetPr(range)[0] = 72;
    mxGetPr(range)[1] = 90;
    mxArray* empty = mxCreateDoubleMatrix(0, 0, mxREAL);
    std::vector<mxArray*> in = {Filled(Wells, 1), mlfScalar(static_cast<double>(state.range(0))), mlfScalar(0.7),
                                mlfScalar(0.1), mlfScalar(0), mlfScalar(0.2), mlfScalar(384), mxCreateString("")};
    double main = 0;
    std::string err;
    for (auto _ : state) {
        mxArray *n = nullptr, *s = nullptr, *e = nullptr;
        mxArray* info = scan(&n, &s, &e, plate.T, plate.F, in[0], empty, empty, empty, empty, range, in[1], in[2], in[3],
                             in[4], in[5], in[6], in[7]);
        // An empty count array has no first element to read, so it is reported as 0.
        main = mxIsEmpty(n) ? 0 : mxGetPr(n)[0];
        char* t = mxArrayToString(e);
        err = t ? t : "";
        mxFree(t);
        for (mxArray* a : {info, n, s, e}) mxDestroyArray(a);
    }
    state.counters["groups"] = main;
    // A message does not fail this benchmark: its first 11 characters become the label, and
    // "grouped" stands for a pass without one.
    state.SetLabel(err.empty() ? "grouped" : err.substr(0, 11));
    mxDestroyArray(range);
    mxDestroyArray(empty);
    for (mxArray* a : in) mxDestroyArray(a);
}
BENCHMARK(BM_ScanningInterface)->Arg(201)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
