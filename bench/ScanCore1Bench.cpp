// libScanCore1.so loaded by file name as the scanning analysis loads it: the melt smoother on 384 curves of
// 151 irregular temperatures (aim 50 us per curve), and the noise filter and both temperature offsets on 384
// curves of 128 points (aim 1 ms each); the crossing-point finder on 384 curves of 45 cycles (aim 3 ms) and the spline
// estimate (aim 50 us per curve); the smoother with Tm calling on a plate of 384 x 151 (aim 50 ms) and one peak
// fit (aim 50 us); the amplification detector entry on 384 curves of 45 cycles with either detector (aim 50 us per
// well), the saturating fit (aim 50 us per curve) and the melt presence detector on 384 curves of 151 points (aim
// 10 ms); the curve clustering on 384 normalised curves of 128 points (aim 100 ms). The arrays are made before
// timing.

#include "platform/mx/mx.h"

#include "bench/HeldCores.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The library is looked for beside the running binary, which /proc/self/exe resolves to, so the
// working directory does not matter. The static local runs the lambda once. If dlopen fails the
// exception leaves h unset, and a later call tries again.
void* Load() {
    static void* h = [] {
        const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libScanCore1.so";
        // RTLD_NOW resolves the symbols here, so lazy binding does not fall into a timed loop.
        // RTLD_LOCAL keeps the exports out of the global scope, so they have to be fetched through
        // this handle, as Entry does.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) throw std::runtime_error(dlerror());
        // Runs inside the static's initialiser, so the library is initialised exactly once and
        // before Entry hands out a pointer from it.
        reinterpret_cast<void (*)()>(dlsym(lib, "ScanCore1Initialize"))();
        return lib;
    }();
    return h;
}

// F must be the exact pointer type of the export called name, because the cast from dlsym checks
// neither argument count nor types. Going through Load means the first Entry call also loads and
// initialises the library.
template <class F> F Entry(const char* name) {
    return reinterpret_cast<F>(dlsym(Load(), name));
}

constexpr mwSize Wells = 384;

// One melting transition per well (Tm spread over 4 degrees), a background slope and a ripple.
double Melt(double t, mwSize well) {
    // Wells 37 apart share a tm (0, 37 and 74 all get 80) and differ only in the ripple. The
    // largest value is 80 + 4 * 36 / 37, about 83.9.
    const double tm = 80 + 4.0 * static_cast<double>(well % 37) / 37;
    // The logistic term falls from 1000 to 0 as t rises and is 500 at t = tm. The background is
    // 300 at 60 degrees and 240 at 90. The ripple stays within 3 and takes its phase from the
    // well, so no random state is needed.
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
            // The jitter is at most 0.02 either way against a step of 0.2, so neighbouring
            // readings stay at least 0.16 apart and each column keeps rising. Well 0 has i * k = 0
            // throughout and so gets the regular grid.
            const double t = 60 + 0.2 * static_cast<double>(i) + 0.02 * std::sin(static_cast<double>(i * k));
            // Matrices are column-major with one well per column: reading i of well k sits at i +
            // 151 * k. The other plates here use the same layout.
            mxGetPr(temps)[i + 151 * k] = t;
            mxGetPr(flors)[i + 151 * k] = Melt(t, k);
        }
    for (auto _ : state) {
        mxArray *f = nullptr, *d = nullptr, *n = nullptr;
        mxArray* grid = smoother(&f, &d, &n, temps, flors);
        // SkipWithError does not leave the loop body; it only stops further iterations. The
        // outputs of a failed call are therefore still freed below.
        if (mxGetNumberOfElements(grid) != 128) state.SkipWithError("the smoother failed");
        for (mxArray* a : {grid, f, d, n})
            mxDestroyArray(a);
    }
    // The flags multiply the value by the iteration count, divide by the elapsed time and invert,
    // which leaves seconds per curve. An iteration of 19.2 ms over 384 curves gives 0.0192 / 384,
    // shown as 50u.
    state.counters["us_per_curve"] =
        benchmark::Counter(static_cast<double>(Wells),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    mxDestroyArray(temps);
    mxDestroyArray(flors);
}
BENCHMARK(BM_MeltSmoother)->Unit(benchmark::kMillisecond);

// Input shared by the noise filter and the offset benchmarks: one temperature column for all
// wells, then one column per well of signal and slope, and one noise value and one call per well.
// The plate owns the arrays and outlives the timed loop, so the benchmarks free only what the
// library returns.
struct TPlate {
    mxArray *Temps, *Flors, *DFlors, *Noise, *Calls;
    TPlate() {
        Temps = mxCreateDoubleMatrix(128, 1, mxREAL);
        Flors = mxCreateDoubleMatrix(128, Wells, mxREAL);
        DFlors = mxCreateDoubleMatrix(128, Wells, mxREAL);
        Noise = mxCreateDoubleMatrix(Wells, 1, mxREAL);
        Calls = mxCreateDoubleMatrix(Wells, 1, mxREAL);
        // 128 points have 127 gaps, so the grid runs from 60 to 95 degrees with both ends
        // included.
        const double step = 35.0 / 127;
        for (mwSize i = 0; i < 128; ++i)
            mxGetPr(Temps)[i] = 60 + step * static_cast<double>(i);
        for (mwSize k = 0; k < Wells; ++k) {
            for (mwSize i = 0; i < 128; ++i)
                mxGetPr(Flors)[i + 128 * k] = Melt(mxGetPr(Temps)[i], k);
            // Central difference over two steps, which needs a neighbour on each side and so
            // covers rows 1 to 126. It reads Flors, which must be filled for this well first. The
            // sign is kept: a melt shows as a dip, near -229 at the transition (-1000 / 4.4 from
            // the logistic, -2 from the background) before the ripple.
            for (mwSize i = 1; i + 1 < 128; ++i)
                mxGetPr(DFlors)[i + 128 * k] =
                    (mxGetPr(Flors)[i + 1 + 128 * k] - mxGetPr(Flors)[i - 1 + 128 * k]) / (2 * step);
            // The end rows lack a neighbour and take the slope of the row next to them, so this
            // has to follow the loop above.
            mxGetPr(DFlors)[128 * k] = mxGetPr(DFlors)[1 + 128 * k];
            mxGetPr(DFlors)[127 + 128 * k] = mxGetPr(DFlors)[126 + 128 * k];
            // Wells 0, 50, ... 350, eight in all, get a noise of 8000; the others get 5 to 11. The
            // filter thus sees both very noisy and quiet wells in one call.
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
    // The three inputs are reused in each iteration, and the returned array is freed inside the
    // loop so that memory does not grow with the iteration count. The free is part of the measured
    // time.
    for (auto _ : state)
        mxDestroyArray(filter(p.Flors, p.Noise, p.Calls));
}
BENCHMARK(BM_SNRNegativeFilter)->Unit(benchmark::kMicrosecond);

// Both offset exports are called through one signature, so a single body serves them and High only
// selects the name to look up.
template <bool High> void BM_TempOffset(benchmark::State& state) {
    const auto offset = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*)>(
        High ? "mlfTempOffsetHigh2" : "mlfTempOffsetLow2");
    TPlate p;
    // The benchmark argument, 0 or 1, is passed on as the last input, so each offset is timed with
    // both flag values.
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
// Name replaces the template spelling, so that reports and filters see a plain name for each of
// the two instantiations.
BENCHMARK(BM_TempOffset<true>)->Name("BM_TempOffsetHigh2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TempOffset<false>)->Name("BM_TempOffsetLow2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Amplification curves for the crossing-point routines: 45 cycles, logistic growth with its crossing point spread
// over cycles 16..30, a background slope and a deterministic ripple standing for noise.
double Amplification(double c, mwSize well) {
    // The crossing point repeats every 29 wells and runs from 16 to 16 + 14 * 28 / 29, about 29.5.
    const double cp = 16 + 14.0 * static_cast<double>(well % 29) / 29;
    // n grows 1.9-fold per cycle and is 1 at c = cp, where the growth term below is 3000 * 1 / 2 =
    // 1500. Later n / (1 + n) levels off towards 1. The largest exponent used is 45 - 16 = 29, far
    // from overflow.
    const double n = std::pow(1.9, c - cp);
    return 800 + 2 * c + 3000 * n / (1 + n) + 4 * std::sin(3.7 * c + static_cast<double>(well));
}

// Holds cycle numbers and fluorescence as two matrices of equal shape, 45 rows by one column per
// well. The well count is a parameter so that the slower per-curve benchmarks can use fewer
// curves. Wells beyond the first column repeat the same cycle numbers.
struct TAmpPlate {
    static constexpr mwSize Cycles = 45;
    mxArray *Cycle, *Fluor;
    explicit TAmpPlate(mwSize wells) {
        Cycle = mxCreateDoubleMatrix(Cycles, wells, mxREAL);
        Fluor = mxCreateDoubleMatrix(Cycles, wells, mxREAL);
        for (mwSize k = 0; k < wells; ++k)
            for (mwSize i = 0; i < Cycles; ++i) {
                // Rows count from 0 but cycles from 1, so row 0 holds cycle 1 and row 44 holds
                // cycle 45.
                mxGetPr(Cycle)[i + Cycles * k] = static_cast<double>(i + 1);
                mxGetPr(Fluor)[i + Cycles * k] = Amplification(static_cast<double>(i + 1), k);
            }
    }
    ~TAmpPlate() {
        mxDestroyArray(Cycle);
        mxDestroyArray(Fluor);
    }
};

// The crossing points of a whole plate in one call (aim 3 ms for 384 wells of 45 cycles, one channel).
void BM_CPFinder2(benchmark::State& state) {
    const auto finder = Entry<mxArray* (*)(mxArray**, mxArray*, mxArray*)>("mlfCPFinder2");
    TAmpPlate p(Wells);
    // The 0 or 1 argument is not read in this body; it reaches THeldCores with the state. The
    // object stays in scope for the whole timed loop.
    THeldCores held(state);
    for (auto _ : state) {
        mxArray* err = nullptr;
        mxArray* cp = finder(&err, p.Cycle, p.Fluor);
        // A good call returns one crossing point per well and leaves err empty; either condition
        // failing ends the run as an error.
        if (mxGetNumberOfElements(cp) != Wells || !mxIsEmpty(err)) state.SkipWithError("the finder failed");
        mxDestroyArray(cp);
        mxDestroyArray(err);
    }
    state.counters["us_per_curve"] =
        benchmark::Counter(static_cast<double>(Wells),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
// UseRealTime bases both the iteration count and the us_per_curve counter on wall time. The
// default is the CPU time of the calling thread, which would miss work done on other threads.
BENCHMARK(BM_CPFinder2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The finder as the detector calls it: one curve per call (the saturation fit then runs per curve).
void BM_CPFinder2PerCurve(benchmark::State& state) {
    const auto finder = Entry<mxArray* (*)(mxArray**, mxArray*, mxArray*)>("mlfCPFinder2");
    TAmpPlate p(Wells);
    // Each column is copied into its own 45 x 1 array before timing, so the loop measures the
    // calls and not the slicing of the plate.
    std::vector<mxArray*> cycles, fluors;
    for (mwSize k = 0; k < Wells; ++k) {
        mxArray* c = mxCreateDoubleMatrix(TAmpPlate::Cycles, 1, mxREAL);
        mxArray* f = mxCreateDoubleMatrix(TAmpPlate::Cycles, 1, mxREAL);
        for (mwSize i = 0; i < TAmpPlate::Cycles; ++i) {
            mxGetPr(c)[i] = mxGetPr(p.Cycle)[i + TAmpPlate::Cycles * k];
            mxGetPr(f)[i] = mxGetPr(p.Fluor)[i + TAmpPlate::Cycles * k];
        }
        cycles.push_back(c);
        fluors.push_back(f);
    }
    // One iteration is a pass over all 384 curves, which is why the counter below still divides by
    // Wells. The result and err are new for each call and are freed before the next.
    for (auto _ : state)
        for (mwSize k = 0; k < Wells; ++k) {
            mxArray* err = nullptr;
            mxDestroyArray(finder(&err, cycles[k], fluors[k]));
            mxDestroyArray(err);
        }
    for (mwSize k = 0; k < Wells; ++k) {
        mxDestroyArray(cycles[k]);
        mxDestroyArray(fluors[k]);
    }
    state.counters["us_per_curve"] =
        benchmark::Counter(static_cast<double>(Wells),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_CPFinder2PerCurve)->Unit(benchmark::kMillisecond);

// One spline estimate (aim 50 us per curve): "Calc1" with the Fourier start (arg 1), the diffusion start (0), and
// "Calc2" from a given start (2).
void BM_SplineCalc2(benchmark::State& state) {
    const auto spline = Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*)>("mlfSplineCalc2");
    // 64 curves cover all 29 crossing points that Amplification produces at least twice, while an
    // iteration stays short.
    constexpr mwSize Curves = 64;
    TAmpPlate p(Curves);
    std::vector<mxArray*> ys;
    mxArray* x = mxCreateDoubleMatrix(TAmpPlate::Cycles, 1, mxREAL);
    for (mwSize i = 0; i < TAmpPlate::Cycles; ++i)
        mxGetPr(x)[i] = static_cast<double>(i + 1);
    for (mwSize k = 0; k < Curves; ++k) {
        mxArray* y = mxCreateDoubleMatrix(TAmpPlate::Cycles, 1, mxREAL);
        for (mwSize i = 0; i < TAmpPlate::Cycles; ++i)
            mxGetPr(y)[i] = mxGetPr(p.Fluor)[i + TAmpPlate::Cycles * k];
        ys.push_back(y);
    }
    const int mode = static_cast<int>(state.range(0));
    // The mode decides three inputs together. Modes 0 and 1 give "Calc1" with the mode as flag and
    // an empty start; mode 2 gives "Calc2" with an empty flag and a start of 20. Change them as a
    // set, since each name goes with its own filled input.
    mxArray* which = mxCreateString(mode == 2 ? "Calc2" : "Calc1");
    mxArray* flag = mode == 2 ? mclCreateEmptyArray() : mlfScalar(mode);
    mxArray* start = mode == 2 ? mlfScalar(20) : mclCreateEmptyArray();
    // x, which, flag and start are shared by all the curves and only y changes, so they are freed
    // once, after the loop.
    for (auto _ : state)
        for (mxArray* y : ys)
            mxDestroyArray(spline(which, x, y, flag, start));
    for (mxArray* a : ys)
        mxDestroyArray(a);
    for (mxArray* a : {x, which, flag, start})
        mxDestroyArray(a);
    state.counters["us_per_curve"] =
        benchmark::Counter(static_cast<double>(Curves),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SplineCalc2)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The amplification detector entry on a whole plate, as the instrument software calls it: every fourth well is
// flat noise (a negative), the rest amplify. Arg 0: the first-generation detector, 1: the current detector.
void BM_PCRDetector(benchmark::State& state) {
    using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*, mxArray*);
    const auto entry = Entry<TPcr>("mlfPCRDetector_Interface");
    TAmpPlate p(Wells);
    // Overwrites wells 0, 4, ... 380, 96 of the 384, with a signal that stays within 5 of 900.
    // This has to come after the plate is built, which fills each well with growth.
    for (mwSize k = 0; k < Wells; k += 4)
        for (mwSize i = 0; i < TAmpPlate::Cycles; ++i)
            mxGetPr(p.Fluor)[i + TAmpPlate::Cycles * k] = 900 + 5 * std::sin(2.3 * static_cast<double>(i * (k + 1)));
    // The detector gets a single 45 x 1 cycle column for the whole plate, unlike the finder, which
    // is given the full p.Cycle matrix.
    mxArray* cycle = mxCreateDoubleMatrix(TAmpPlate::Cycles, 1, mxREAL);
    for (mwSize i = 0; i < TAmpPlate::Cycles; ++i) mxGetPr(cycle)[i] = static_cast<double>(i + 1);
    mxArray* machine = mxCreateString("TN 1.2");
    mxArray* bias = mlfScalar(0);
    mxArray* max = mlfScalar(384);
    mxArray* high = mlfScalar(static_cast<double>(state.range(0)));
    mxArray* debug = mxCreateString("");
    for (auto _ : state) {
        // Five outputs come back through pointers and the calls as the return value, so six arrays
        // are freed per iteration.
        mxArray *score = nullptr, *early = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* call = entry(&score, &early, &cert, &flag, &err, cycle, p.Fluor, machine, bias, max, high, debug);
        if (mxGetNumberOfElements(call) != Wells) state.SkipWithError("the detector failed");
        for (mxArray* a : {call, score, early, cert, flag, err}) mxDestroyArray(a);
    }
    for (mxArray* a : {cycle, machine, bias, max, high, debug}) mxDestroyArray(a);
    state.counters["us_per_well"] =
        benchmark::Counter(static_cast<double>(Wells),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PCRDetector)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The saturating fit of one scaled curve (aim 50 us per curve).
void BM_SaturatingFit(benchmark::State& state) {
    using TSf = mxArray* (*)(mxArray**, mxArray**, mxArray*);
    const auto fit = Entry<TSf>("mlfSaturatingFit");
    constexpr mwSize Curves = 64;
    TAmpPlate p(Curves);
    std::vector<mxArray*> ys;
    for (mwSize k = 0; k < Curves; ++k) {
        mxArray* y = mxCreateDoubleMatrix(TAmpPlate::Cycles, 1, mxREAL);
        // The limits start far outside the data, so the first reading replaces both.
        double lo = 1e300, hi = -1e300;
        for (mwSize i = 0; i < TAmpPlate::Cycles; ++i) {
            const double v = mxGetPr(p.Fluor)[i + TAmpPlate::Cycles * k];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Scales the curve to 0..1 by its own limits, in a second pass because both must be final
        // first. With lo = 805 and hi = 3895, a reading of 2350 becomes 1545 / 3090 = 0.5. The
        // growth of the generated curves keeps hi - lo well above zero.
        for (mwSize i = 0; i < TAmpPlate::Cycles; ++i)
            mxGetPr(y)[i] = (mxGetPr(p.Fluor)[i + TAmpPlate::Cycles * k] - lo) / (hi - lo);
        ys.push_back(y);
    }
    for (auto _ : state)
        for (mxArray* y : ys) {
            mxArray *a = nullptr, *cp = nullptr;
            mxDestroyArray(fit(&a, &cp, y));
            mxDestroyArray(a);
            mxDestroyArray(cp);
        }
    for (mxArray* a : ys) mxDestroyArray(a);
    state.counters["us_per_curve"] =
        benchmark::Counter(static_cast<double>(Curves),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SaturatingFit)->Unit(benchmark::kMicrosecond);

// The melt presence detector on a plate of 384 melt curves of 151 points (aim 10 ms).
void BM_MeltDetector(benchmark::State& state) {
    using TMdi = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*);
    const auto entry = Entry<TMdi>("mlfMeltDetectorInterface");
    constexpr mwSize Points = 151;
    mxArray* temps = mxCreateDoubleMatrix(Points, Wells, mxREAL);
    mxArray* flors = mxCreateDoubleMatrix(Points, Wells, mxREAL);
    for (mwSize k = 0; k < Wells; ++k)
        for (mwSize i = 0; i < Points; ++i) {
            // A regular grid from 60 to 97.5 degrees, the same in each column, without the jitter
            // used for the smoother.
            const double t = 60 + 0.25 * static_cast<double>(i);
            mxGetPr(temps)[i + Points * k] = t;
            mxGetPr(flors)[i + Points * k] = Melt(t, k);
        }
    mxArray* empty = mclCreateEmptyArray();
    mxArray* noise = mlfScalar(0);
    mxArray* chem = mxCreateString("SYBR");
    for (auto _ : state) {
        mxArray *dist = nullptr, *score = nullptr;
        // flors and empty are each passed in two positions. They are still one array each, so the
        // clean-up below lists them once; listing them per position would free them twice.
        mxArray* flag = entry(&dist, &score, temps, flors, empty, flors, noise, chem, empty);
        if (mxGetNumberOfElements(flag) != Wells) state.SkipWithError("the detector failed");
        for (mxArray* a : {flag, dist, score}) mxDestroyArray(a);
    }
    for (mxArray* a : {temps, flors, empty, noise, chem}) mxDestroyArray(a);
}
BENCHMARK(BM_MeltDetector)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Tm calling: the smoother and the entry on a plate of 384 wells x 151 readings, one peak fit alone.

// One or two melting transitions per well (seeded), a sloped background and noise, at 151 slightly irregular
// temperatures from 60 degrees in steps of about 0.2.
struct TMeltPlate {
    // Both matrices are 151 x 384, each well with its own temperature column, and belong to the
    // plate.
    mxArray *Temps, *Flors;
    explicit TMeltPlate(unsigned seed) {
        Temps = mxCreateDoubleMatrix(151, Wells, mxREAL);
        Flors = mxCreateDoubleMatrix(151, Wells, mxREAL);
        unsigned r = seed;
        const auto next = [&r] {
            // Unsigned arithmetic wraps modulo 2^32, which is well defined, so a seed gives the
            // same plate on each run. The upper bits are used because the low bits of such a
            // generator repeat quickly. Seed 11 first gives r = 3548745448, then 54149 after the
            // shift, and so 0.4149.
            r = r * 1103515245u + 12345u;
            return static_cast<double>((r >> 16) % 10000) / 10000.0;
        };
        for (mwSize k = 0; k < Wells; ++k) {
            const bool two = k % 3 == 0;
            // The declarators are evaluated left to right, so the draws have a fixed order. With
            // seed 11, well 0 gets tm1 = 76 + 6 * 0.4149, about 78.49. tm2 lies 6 to 9 degrees
            // above tm1, and is drawn even for wells with one transition. Adding or removing a
            // draw shifts the values of the wells that follow.
            const double tm1 = 76 + 6 * next(), tm2 = tm1 + 6 + 3 * next(), share = two ? 0.4 + 0.2 * next() : 1.0;
            for (mwSize i = 0; i < 151; ++i) {
                const double t = 60 + 0.2 * static_cast<double>(i) + 0.02 * std::sin(static_cast<double>(i * k));
                // melt is the melted fraction, rising from 0 towards 1. With two transitions the
                // shares add up to 1, so the curve still ends near 1.
                double melt = share / (1 + std::exp(-(t - tm1) / 0.8));
                if (two) melt += (1 - share) / (1 + std::exp(-(t - tm2) / 0.8));
                mxGetPr(Temps)[i + 151 * k] = t;
                // Blends the line for the unmelted state with the one for the melted state by
                // melt, then adds noise within 1 of zero. At 80 degrees with melt = 0.5 this is
                // 940 * 0.5 + 80 * 0.5 = 510 before noise.
                mxGetPr(Flors)[i + 151 * k] = (1000 - 3 * (t - 60)) * (1 - melt) + (100 - (t - 60)) * melt + 2 * (next() - 0.5);
            }
        }
    }
    ~TMeltPlate() {
        mxDestroyArray(Temps);
        mxDestroyArray(Flors);
    }
};

using TTmEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*);

// The smoother, then the entry ("SYBR", at most 2 peaks), as the melt analysis runs them.
void BM_TmCallingPlate(benchmark::State& state) {
    THeldCores held(state);
    const auto smoother = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*)>("mlfMeltSmoother");
    const auto entry = Entry<TTmEntry>("mlfTmCalling_Interface");
    const auto fits = Entry<long (*)()>("TnNativeFitCount");
    const TMeltPlate plate(11);
    mxArray* calls = mxCreateDoubleMatrix(1, Wells, mxREAL);
    // This run passes "Normal" as chemistry, while the public-plate benchmark below passes "SYBR",
    // so the two timings differ in more than their curves.
    mxArray* chemistry = mxCreateString("Normal");
    mxArray* maxPeaks = mxCreateDoubleScalar(2);
    mxArray* noName = mxCreateString("");
    // The counter is read before and after the loop and only the difference is used, which leaves
    // out fits made before this run.
    const long before = fits();
    long plates = 0;
    double peaks = 0;
    for (auto _ : state) {
        mxArray *f = nullptr, *d = nullptr, *n = nullptr;
        mxArray* grid = smoother(&f, &d, &n, plate.Temps, plate.Flors);
        mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
        // The smoother's grid, f and d go straight into the entry, and n goes through mlfTranspose
        // first. maxPeaks fills two positions but is one array, freed once after the loop.
        mxArray* res = entry(&num, &callOut, &err, grid, f, d, mlfTranspose(n), calls, maxPeaks, chemistry, maxPeaks, noName);
        if (!mxIsEmpty(err)) {
            // mxArrayToString allocates the text, so it is released with mxFree once SkipWithError
            // has taken its own copy.
            char* text = mxArrayToString(err);
            state.SkipWithError(text);
            mxFree(text);
        }
        // Reset for each plate, so peaks_per_plate reports the last plate and not a sum over the
        // iterations.
        peaks = 0;
        for (mwSize k = 0; k < mxGetNumberOfElements(num); ++k) peaks += mxGetPr(num)[k];
        for (mxArray* a : {grid, f, d, n, num, callOut, err, res}) mxDestroyArray(a);
        ++plates;
    }
    state.counters["native_fits_per_plate"] = static_cast<double>(fits() - before) / static_cast<double>(plates);
    state.counters["peaks_per_plate"] = peaks;
    for (mxArray* a : {calls, chemistry, maxPeaks, noName}) mxDestroyArray(a);
}
BENCHMARK(BM_TmCallingPlate)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One fit of two peaks to one normalised curve, through the peak-fit routine and the native minimiser.
void BM_FitThisNumberOnly(benchmark::State& state) {
    using TFit = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*);
    const auto fit = Entry<TFit>("mlfFitThisNumberOnly");
    mxArray* data = mxCreateDoubleMatrix(128, 1, mxREAL);
    mxArray* tau = mxCreateDoubleMatrix(128, 1, mxREAL);
    for (mwSize j = 0; j < 128; ++j) {
        // The abscissa is scaled to 0..1, with both ends included.
        const double t = static_cast<double>(j) / 127;
        mxGetPr(tau)[j] = t;
        // Two falling tanh steps of height 0.45 and 0.55, centred at 0.35 and 0.7. The curve is
        // near 1 before both, near 0.55 between them and near 0 after, with a small ripple so that
        // the fit cannot be exact.
        mxGetPr(data)[j] = 1 - 0.45 * (1 + std::tanh(12 * (t - 0.35))) / 2 - 0.55 * (1 + std::tanh(14 * (t - 0.7))) / 2 +
                           0.002 * std::sin(40 * t);
    }
    mxArray* x = mxCreateDoubleMatrix(1, 5, mxREAL);
    // The first two start values lie close to the step centres 0.35 and 0.7 but not on them, so
    // the minimiser has some way to go.
    const double start[5] = {0.33, 0.68, 0.5, 0.5, 0.5};
    std::copy(start, start + 5, mxGetPr(x));
    mxArray* trange = mxCreateDoubleScalar(35);
    mxArray* zero = mxCreateDoubleScalar(0);
    mxArray* sybr = mxCreateDoubleMatrix(1, 2, mxREAL);
    mxGetPr(sybr)[0] = 10;
    mxGetPr(sybr)[1] = 1;
    for (auto _ : state) {
        mxArray *w = nullptr, *a = nullptr, *fb = nullptr, *fk = nullptr, *e = nullptr;
        mxArray* tm = fit(&w, &a, &fb, &fk, &e, data, x, tau, trange, zero, zero, sybr);
        if (!mxIsEmpty(e)) state.SkipWithError("the fit failed");
        for (mxArray* v : {tm, w, a, fb, fk, e}) mxDestroyArray(v);
    }
    for (mxArray* v : {data, tau, x, trange, zero, sybr}) mxDestroyArray(v);
}
BENCHMARK(BM_FitThisNumberOnly)->Unit(benchmark::kMicrosecond);

// The same on a public plate (C316, melting curves of 96 replicate wells at 0.2-degree steps) tiled four times to
// 384 wells, "SYBR" as the instrument ran it.
void BM_TmCallingPublicPlate(benchmark::State& state) {
    THeldCores held(state);
    const std::filesystem::path file = std::filesystem::path(TN_SOURCE_DIR) / "testdata" / "public-curves" / "C316.melt.hr.tsv";
    std::ifstream in(file);
    // Without the data file the benchmark reports an error and returns before any mxArray exists,
    // so there is nothing to free.
    if (!in) {
        state.SkipWithError(("missing test data: " + file.string()).c_str());
        return;
    }
    std::vector<double> temps;
    std::vector<std::vector<double>> wells;
    std::string line;
    // Drops the first line, which is taken as column titles and never parsed.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string cell;
        std::vector<double> row;
        while (std::getline(l, cell, '\t')) row.push_back(std::strtod(cell.c_str(), nullptr));
        // Lines with fewer than two cells, such as blank ones, hold no reading and are passed
        // over.
        if (row.size() < 2) continue;
        // The first data row fixes the number of wells: one temperature cell, then one cell per
        // well. Extra cells in later rows are ignored by the bound in the loop below.
        if (wells.empty()) wells.resize(row.size() - 1);
        temps.push_back(row[0]);
        for (std::size_t w = 1; w < row.size() && w - 1 < wells.size(); ++w) wells[w - 1].push_back(row[w]);
    }
    const mwSize m = temps.size();
    // One m x 1 temperature column serves all the wells here, whereas TMeltPlate gives the
    // smoother a full matrix.
    mxArray* T = mxCreateDoubleMatrix(m, 1, mxREAL);
    std::copy(temps.begin(), temps.end(), mxGetPr(T));
    mxArray* F = mxCreateDoubleMatrix(m, Wells, mxREAL);
    // Wells repeat once the file's columns run out: with 96 of them, k = 96 takes column 0 again.
    // The copy relies on each column holding m readings, which rows of equal width give.
    for (mwSize k = 0; k < Wells; ++k) std::copy(wells[k % wells.size()].begin(), wells[k % wells.size()].end(), mxGetPr(F) + m * k);
    const auto smoother = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*)>("mlfMeltSmoother");
    const auto entry = Entry<TTmEntry>("mlfTmCalling_Interface");
    const auto fits = Entry<long (*)()>("TnNativeFitCount");
    mxArray* calls = mxCreateDoubleMatrix(1, Wells, mxREAL);
    mxArray* chemistry = mxCreateString("SYBR");
    mxArray* maxPeaks = mxCreateDoubleScalar(2);
    mxArray* noName = mxCreateString("");
    const long before = fits();
    long plates = 0;
    for (auto _ : state) {
        mxArray *f = nullptr, *d = nullptr, *n = nullptr;
        mxArray* grid = smoother(&f, &d, &n, T, F);
        mxArray *num = nullptr, *callOut = nullptr, *err = nullptr;
        mxArray* res = entry(&num, &callOut, &err, grid, f, d, mlfTranspose(n), calls, maxPeaks, chemistry, maxPeaks, noName);
        if (!mxIsEmpty(err)) state.SkipWithError("the entry failed");
        for (mxArray* a : {grid, f, d, n, num, callOut, err, res}) mxDestroyArray(a);
        ++plates;
    }
    // plates stays 0 if the loop body never ran, and the test avoids dividing 0 by 0.
    if (plates) state.counters["native_fits_per_plate"] = static_cast<double>(fits() - before) / static_cast<double>(plates);
    for (mxArray* a : {T, F, calls, chemistry, maxPeaks, noName}) mxDestroyArray(a);
}
BENCHMARK(BM_TmCallingPublicPlate)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The curve clustering on 384 normalised curves of 128 points: three genotypes (Tm 80, 82 and both), seeded noise,
// shift 2 degrees, factor 2.65, at most 9 groups (aim 100 ms with the pair scorer); split into the native pair
// scorer alone and the negative scores alone.
struct TGenotypePlate {
    // These initialisers run before the constructor body, which fills both arrays.
    mxArray* T = mxCreateDoubleMatrix(128, 1, mxREAL);
    mxArray* F = mxCreateDoubleMatrix(128, Wells, mxREAL);
    TGenotypePlate() {
        // The fixed seed repeats the same curves on each run with one standard library. The output
        // of normal_distribution may differ between library implementations, so timings and group
        // counts need not match across them.
        std::mt19937 random(65);
        std::normal_distribution<double> noise(0, 0.003);
        for (mwSize r = 0; r < 128; ++r) mxGetPr(T)[r] = 70 + 20.0 * static_cast<double>(r) / 127;
        for (mwSize k = 0; k < Wells; ++k) {
            double* f = mxGetPr(F) + 128 * k;
            for (mwSize r = 0; r < 128; ++r) {
                const double t = mxGetPr(T)[r];
                const double a = 1 / (1 + std::exp((t - 80) / 0.6)), b = 1 / (1 + std::exp((t - 82) / 0.6));
                // Wells cycle through three shapes, 128 of each: a fall at 80, a fall at 82, and
                // the mean of the two, which drops in two steps.
                f[r] = (k % 3 == 0 ? a : k % 3 == 1 ? b : (a + b) / 2) + noise(random);
            }
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            // The limits come from rows 9 to 117 only, the same window that the benchmarks pass
            // counted from 1 as 10 to 118. Change them together. Points outside the window may
            // fall slightly outside 0..1.
            for (mwSize r = 9; r < 118; ++r) {
                lo = std::min(lo, f[r]);
                hi = std::max(hi, f[r]);
            }
            // The added machine epsilon keeps the divisor above zero for a flat curve near 1,
            // where hi - lo alone would be 0. lo and hi are fixed beforehand, so the curve can be
            // rescaled in place.
            for (mwSize r = 0; r < 128; ++r) f[r] = (f[r] - lo) / ((2.220446049250313e-16 + hi) - lo);
        }
    }
    ~TGenotypePlate() {
        mxDestroyArray(T);
        mxDestroyArray(F);
    }
};

void BM_GroupCurves2(benchmark::State& state) {
    using TGroup = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*);
    const auto group = Entry<TGroup>("mlfGroupCurves2");
    TGenotypePlate plate;
    mxArray* range = mxCreateDoubleMatrix(1, 2, mxREAL);
    mxGetPr(range)[0] = 10;
    mxGetPr(range)[1] = 118;
    // Passed by position as the last six inputs, so the order matters: the shift of 2 degrees
    // comes first, the limit of 9 groups fifth and the factor 2.65 last.
    std::vector<mxArray*> scalars = {mlfScalar(2), mlfScalar(0.7), mlfScalar(0.1), mlfScalar(0), mlfScalar(9),
                                     mlfScalar(2.65)};
    double groups = 0;
    for (auto _ : state) {
        mxArray *scores = nullptr, *neg = nullptr, *stds = nullptr;
        mxArray* sf = group(&scores, &neg, &stds, plate.T, plate.F, range, scalars[0], scalars[1], scalars[2],
                            scalars[3], scalars[4], scalars[5]);
        // The number of groups is read from the length of stds and overwritten each time, so the
        // counter shows the last iteration.
        groups = static_cast<double>(mxGetNumberOfElements(stds));
        for (mxArray* a : {sf, scores, neg, stds}) mxDestroyArray(a);
    }
    state.counters["groups"] = groups;
    mxDestroyArray(range);
    for (mxArray* a : scalars) mxDestroyArray(a);
}
BENCHMARK(BM_GroupCurves2)->Unit(benchmark::kMillisecond);

void BM_GroupCurves2PairScorer(benchmark::State& state) {
    // Called for its effect alone. No Entry is fetched here, so when this benchmark runs by itself
    // nothing else would load and initialise the library before mclCallNative asks for
    // "PairScorer".
    Load();
    TGenotypePlate plate;
    // 118 - 10 + 1 = 109 row numbers, counted from 1, covering the window over which the plate was
    // normalised.
    mxArray* tset = mxCreateDoubleMatrix(109, 1, mxREAL);
    for (mwSize r = 0; r < 109; ++r) mxGetPr(tset)[r] = static_cast<double>(r + 10);
    // 2 / 0.157 is about 12.7, which rounds up to 13, but only rows 1 to 9 lie before the window
    // and 119 to 128 after it. The smaller side allows 9.
    mxArray* shift = mlfScalar(9); // ceil(2 / 0.157), held to the rows left beside 10..118
    mxArray* factor = mlfScalar(2.65);
    for (auto _ : state) {
        // The native call takes counted arrays of outputs and inputs in place of named parameters.
        // plate.F is only lent to it and stays with the plate, so it is absent from the clean-up
        // list.
        mxArray* in[4] = {tset, plate.F, shift, factor};
        mxArray* out[2] = {nullptr, nullptr};
        mclCallNative("PairScorer", 2, out, 4, in);
        mxDestroyArray(out[0]);
        mxDestroyArray(out[1]);
    }
    for (mxArray* a : {tset, shift, factor}) mxDestroyArray(a);
}
BENCHMARK(BM_GroupCurves2PairScorer)->Unit(benchmark::kMillisecond);

void BM_ScoreNeg2(benchmark::State& state) {
    const auto neg = Entry<mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*)>("mlfScoreNeg2");
    TGenotypePlate plate;
    // The same 109 rows and the same factor as for the pair scorer, but without a shift, so the
    // two parts can be compared on equal data.
    mxArray* tset = mxCreateDoubleMatrix(109, 1, mxREAL);
    for (mwSize r = 0; r < 109; ++r) mxGetPr(tset)[r] = static_cast<double>(r + 10);
    mxArray* factor = mlfScalar(2.65);
    for (auto _ : state) {
        mxArray* score = nullptr;
        mxArray* dist = neg(&score, tset, plate.F, factor);
        mxDestroyArray(dist);
        mxDestroyArray(score);
    }
    mxDestroyArray(tset);
    mxDestroyArray(factor);
}
BENCHMARK(BM_ScoreNeg2)->Unit(benchmark::kMillisecond);

// The library is loaded by the first benchmark body that runs and not at start-up, so listing the
// benchmarks does not need it.
BENCHMARK_MAIN();
