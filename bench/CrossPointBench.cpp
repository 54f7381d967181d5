// The crossing-point and amplification-detector libraries loaded by file name, as the absolute-quantification
// analysis calls them: the crossing-point entry on 384 curves of 45 cycles (aim 3 ms, with the cores the process
// may use and with one), one spline estimate
// (aim 50 us per curve), the detector entry on 384 wells (aim 50 us per well). Arrays are made before timing.

#include "platform/mx/mx.h"

#include "bench/HeldCores.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each library once, started once.
void* Load(const std::string& base) {
    // Google Benchmark enters a benchmark function several times, for each argument and while it
    // settles the iteration count, so the handles outlive a single call and later calls get the
    // stored one.
    static std::map<std::string, void*> loaded;
    if (auto it = loaded.find(base); it != loaded.end()) return it->second;
    // The library is looked for beside the executable, whatever the working directory. As the path
    // holds a slash, dlopen does not go through its search path.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    // The initializer's name comes from the library's, so CrossPoint12 must export
    // CrossPoint12Initialize. It runs before the handle is stored, so a handle found in the map
    // has been started.
    reinterpret_cast<void (*)()>(dlsym(lib, (base + "Initialize").c_str()))();
    loaded[base] = lib;
    return lib;
}

// F is the full function pointer type. Nothing compares it with the library's own signature, so
// the caller must state the argument count and types exactly.
template <class F> F Entry(const char* lib, const char* name) {
    void* h = Load(lib);
    void* p = dlsym(h, name);
    if (!p) throw std::runtime_error(std::string("missing ") + name);
    return reinterpret_cast<F>(p);
}

constexpr mwSize Wells = 384, Cycles = 45;

// A sigmoid on a slowly rising background. The wells' midpoints run from 16 to about 29.5 and
// repeat every 29 wells, while the ripple takes its phase from the well number, so wells with the
// same midpoint still differ. For well 0 at cycle 16, n is 1 and the value is 800 + 32 + 1500,
// give or take 4.
double Amplification(double c, mwSize well) {
    const double cp = 16 + 14.0 * static_cast<double>(well % 29) / 29;
    const double n = std::pow(1.9, c - cp);
    return 800 + 2 * c + 3000 * n / (1 + n) + 4 * std::sin(3.7 * c + static_cast<double>(well));
}

// Owns two matrices with one column per well. Storage is column by column, so cycle index 2 of
// well 1 sits at 2 + 45 * 1 = 47.
struct TPlate {
    mxArray *Cycle, *Fluor;
    explicit TPlate(mwSize wells) {
        Cycle = mxCreateDoubleMatrix(Cycles, wells, mxREAL);
        Fluor = mxCreateDoubleMatrix(Cycles, wells, mxREAL);
        for (mwSize k = 0; k < wells; ++k)
            for (mwSize i = 0; i < Cycles; ++i) {
                mxGetPr(Cycle)[i + Cycles * k] = static_cast<double>(i + 1);
                mxGetPr(Fluor)[i + Cycles * k] = Amplification(static_cast<double>(i + 1), k);
            }
    }
    ~TPlate() {
        mxDestroyArray(Cycle);
        mxDestroyArray(Fluor);
    }
};

// Turns the time of one iteration into time per item: the rate flag gives items per second over
// all iterations, and the invert flag flips it. With 384 curves in 3 ms the counter shows about
// 7.8 us.
benchmark::Counter PerItem(mwSize n) {
    return benchmark::Counter(static_cast<double>(n),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                              benchmark::Counter::kIs1000);
}

// Every curve computed (calls 1, no early or late flags); all the cores the process may use (arg 0) or one (1).
void BM_CpFinderInterface(benchmark::State& state) {
    using TIf = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    const auto entry = Entry<TIf>("CrossPoint12", "mlfCpFinder_Interface");
    TPlate p(Wells);
    mxArray* call = mxCreateDoubleMatrix(1, Wells, mxREAL);
    mxArray* early = mxCreateDoubleMatrix(1, Wells, mxREAL);
    for (mwSize k = 0; k < Wells; ++k) mxGetPr(call)[k] = 1;
    mxArray* max = mlfScalar(384);
    mxArray* debug = mxCreateString("");
    THeldCores held(state);
    for (auto _ : state) {
        // The entry hands back new arrays on each call, so the pointers start as null and the
        // arrays are destroyed inside the loop. That cost is part of the measured time.
        mxArray *flag = nullptr, *err = nullptr;
        mxArray* cp = entry(&flag, &err, p.Cycle, p.Fluor, call, early, max, debug);
        // Success means one value per curve and an empty error array. SkipWithError does not leave
        // the loop body, so the line below still frees this call's results.
        if (mxGetNumberOfElements(cp) != Wells || !mxIsEmpty(err)) state.SkipWithError("the entry failed");
        for (mxArray* a : {cp, flag, err}) mxDestroyArray(a);
    }
    for (mxArray* a : {call, early, max, debug}) mxDestroyArray(a);
    state.counters["us_per_curve"] = PerItem(Wells);
}
// Wall time is needed here because CPU time of the benchmark's thread would miss work done on
// other cores.
BENCHMARK(BM_CpFinderInterface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Calc1" with the Fourier start (arg 1), the diffusion start (0), and "Calc2" from a given start (2).
void BM_SplineCalc(benchmark::State& state) {
    const auto spline = Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*)>("CrossPoint12",
                                                                                             "mlfSplineCalc");
    constexpr mwSize Curves = 64;
    TPlate p(Curves);
    std::vector<mxArray*> ys;
    mxArray* x = mxCreateDoubleMatrix(Cycles, 1, mxREAL);
    // One cycle column serves all the curves. Only the fluorescence of the plate is used in this
    // benchmark.
    for (mwSize i = 0; i < Cycles; ++i) mxGetPr(x)[i] = static_cast<double>(i + 1);
    for (mwSize k = 0; k < Curves; ++k) {
        mxArray* y = mxCreateDoubleMatrix(Cycles, 1, mxREAL);
        // The entry takes a single curve per call, so column k is copied out into an array of its
        // own.
        for (mwSize i = 0; i < Cycles; ++i) mxGetPr(y)[i] = mxGetPr(p.Fluor)[i + Cycles * k];
        ys.push_back(y);
    }
    const int mode = static_cast<int>(state.range(0));
    mxArray* which = mxCreateString(mode == 2 ? "Calc2" : "Calc1");
    // Exactly one of the last two arguments is filled: modes 0 and 1 pass the mode as the flag
    // with an empty start, mode 2 passes an empty flag and the start 20.
    mxArray* flag = mode == 2 ? mclCreateEmptyArray() : mlfScalar(mode);
    mxArray* start = mode == 2 ? mlfScalar(20) : mclCreateEmptyArray();
    for (auto _ : state)
        for (mxArray* y : ys) mxDestroyArray(spline(which, x, y, flag, start));
    for (mxArray* a : ys) mxDestroyArray(a);
    for (mxArray* a : {x, which, flag, start}) mxDestroyArray(a);
    state.counters["us_per_curve"] = PerItem(Curves);
}
// The reported time covers all 64 curves of an iteration; the aim per curve is to be compared with
// the us_per_curve counter.
BENCHMARK(BM_SplineCalc)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every fourth well flat noise; arg 0 the first-generation detector per well, 1 the current detector; the second
// argument 1 holds the benchmark to one core.
void BM_PCRDetectorInterface(benchmark::State& state) {
    using TPcr = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*, mxArray*);
    const auto entry = Entry<TPcr>("AmpDetector13", "mlfPCRDetector_Interface");
    TPlate p(Wells);
    // Overwrites wells 0, 4, up to 380, which is 96 of the 384, with values between 895 and 905
    // that have no rise.
    for (mwSize k = 0; k < Wells; k += 4)
        for (mwSize i = 0; i < Cycles; ++i)
            mxGetPr(p.Fluor)[i + Cycles * k] = 900 + 5 * std::sin(2.3 * static_cast<double>(i * (k + 1)));
    mxArray* cycle = mxCreateDoubleMatrix(Cycles, 1, mxREAL);
    for (mwSize i = 0; i < Cycles; ++i) mxGetPr(cycle)[i] = static_cast<double>(i + 1);
    mxArray* machine = mxCreateString("TN 1.2");
    mxArray* bias = mlfScalar(0);
    mxArray* max = mlfScalar(384);
    mxArray* high = mlfScalar(static_cast<double>(state.range(0)));
    mxArray* debug = mxCreateString("");
    // The 1 is the position of the core argument, since position 0 already selects the detector.
    THeldCores held(state, 1);
    for (auto _ : state) {
        mxArray *score = nullptr, *early = nullptr, *cert = nullptr, *flag = nullptr, *err = nullptr;
        mxArray* call = entry(&score, &early, &cert, &flag, &err, cycle, p.Fluor, machine, bias, max, high, debug);
        if (mxGetNumberOfElements(call) != Wells) state.SkipWithError("the detector failed");
        for (mxArray* a : {call, score, early, cert, flag, err}) mxDestroyArray(a);
    }
    for (mxArray* a : {cycle, machine, bias, max, high, debug}) mxDestroyArray(a);
    state.counters["us_per_well"] = PerItem(Wells);
}
BENCHMARK(BM_PCRDetectorInterface)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
