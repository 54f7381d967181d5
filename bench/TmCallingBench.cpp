// The first-generation Tm calling of libMeltGenotyper2.so on a plate of 384 model curves of 128 points (one
// transition at positions spread over the range, two kinds of width; aim 50 ms a plate), and the Tm editing of
// libTmEditor1.so per well (one user value; aim 50 us a well beside the native minimiser's own time, which
// BM_MeltPeakFit measures through the same library's single fit). Curves are made before timing.

#include "bench/HeldCores.h"
#include "platform/mx/mx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void* Load(const char* base) {
    // The library is looked for beside the running program, so the working directory does not
    // matter.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + std::string(base) + ".so");
    // RTLD_NOW reports unresolved symbols here instead of in the middle of a measurement, and
    // RTLD_LOCAL keeps each library's symbols from serving later loaded ones.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    // The initialiser's name is built from the library's, for example MeltGenotyper2Initialize. It
    // has to run before any entry of the library is called.
    reinterpret_cast<void (*)()>(dlsym(lib, (std::string(base) + "Initialize").c_str()))();
    return lib;
}
void* Genotyper() {
    // The static loads and initialises the library once, on first use. The handle is never closed,
    // so entries taken from it stay valid.
    static void* h = Load("MeltGenotyper2");
    return h;
}
void* Editor() {
    static void* h = Load("TmEditor1");
    return h;
}
// The cast cannot check the signature: F must match the exported function's parameters exactly, or
// the call goes wrong without a compile error.
template <class F> F Entry(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
}

// Arrays fresh from a creating function count as temporary, and the math library's functions may
// delete temporary arguments. Assigning one to a variable binds it, so it survives repeated calls
// until mxDestroyArray.
mxArray* Bound(mxArray* a) {
    mxArray* v = nullptr;
    mlfAssign(&v, a);
    return v;
}
// The values are copied in column order, so v must list the first column completely before the
// second, and must not hold more than m x n values. An empty v leaves the matrix at zero.
mxArray* Matrix(std::size_t m, std::size_t n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Bound(a);
}

// F and D hold the curves one after another, 128 values each, so curve s starts at index 128 * s.
// That is also the column order Matrix expects. T is shared by all curves, and Tm has one value
// per curve.
struct TPlate {
    std::vector<double> T, F, D, Tm;
    std::size_t S = 0;
};

TPlate MakePlate(std::size_t S) {
    TPlate p;
    p.S = S;
    // The temperatures run from 60 to 95 inclusive in steps of 35 / 127, about 0.276.
    for (int i = 0; i < 128; ++i) p.T.push_back(60 + 35.0 * i / 127);
    for (std::size_t s = 0; s < S; ++s) {
        // Positions go from 72 to 84 in steps of 0.8; curve 5 gets 72 + 12 * 5 / 15 = 76 and width
        // 1.0. Both values repeat after 16 curves, so a plate of 384 holds 16 different curves, 24
        // times each.
        const double tm = 72 + 12.0 * static_cast<double>(s % 16) / 15, width = s % 2 ? 1.0 : 0.8;
        p.Tm.push_back(tm);
        std::vector<double> f(128);
        for (std::size_t j = 0; j < 128; ++j) {
            // The melted share rises from 0 to 1 and is exactly one half at tm. A smaller width
            // makes the step steeper.
            const double melt = 1 / (1 + std::exp(-(p.T[j] - tm) / (0.5 * width)));
            // Two sloping base lines are mixed by the melted share: the upper one starts at 1.0,
            // the lower one at 0.05, and both fall slowly with temperature.
            f[j] = (1.0 - 0.004 * (p.T[j] - 60)) * (1 - melt) + (0.05 - 0.001 * (p.T[j] - 60)) * melt;
        }
        std::vector<double> d(128);
        // The slope is taken across both neighbours, so the first and last points are left out
        // here and copy the value next to them. The sign is kept: D is negative where the signal
        // falls.
        for (std::size_t j = 1; j + 1 < 128; ++j) d[j] = (f[j + 1] - f[j - 1]) / (p.T[j + 1] - p.T[j - 1]);
        d[0] = d[1];
        d[127] = d[126];
        p.D.insert(p.D.end(), d.begin(), d.end());
        p.F.insert(p.F.end(), f.begin(), f.end());
    }
    return p;
}

using TCalling = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*);
using TEditing = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*);
using TFit = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                          mxArray*, mxArray*, mxArray*);

void BM_FirstGenerationTmCallingPlate(benchmark::State& state) {
    // The object lives until the function ends and so covers the whole measurement. It receives
    // the state, while the one_core argument is not read here.
    THeldCores held(state);
    const TPlate p = MakePlate(384);
    const auto entry = Entry<TCalling>(Genotyper(), "mlfTmCalling_Interface");
    mxArray *T = Matrix(128, 1, p.T), *F = Matrix(128, 384, p.F), *D = Matrix(128, 384, p.D);
    mxArray *noise = Matrix(1, 384, std::vector<double>(384, 0.0)), *call = Matrix(1, 384, std::vector<double>(384, 0.0));
    mxArray *peaks = Bound(mlfScalar(6)), *chem = Bound(mxCreateString("Normal")), *samples = Bound(mlfScalar(-1));
    for (auto _ : state) {
        // The outputs start as null in each iteration, since the arrays of the previous one have
        // been destroyed.
        mxArray *n = nullptr, *c = nullptr, *e = nullptr;
        mxArray* r = entry(&n, &c, &e, T, F, D, noise, call, peaks, chem, samples);
        // An empty error array means success; any element in it marks a failure.
        if (mxGetNumberOfElements(e) != 0) state.SkipWithError("the Tm calling failed");
        // The results belong to the caller and are freed within the loop, otherwise each iteration
        // would leave a plate's results behind. Freeing them is therefore part of the measured
        // time.
        mxDestroyArray(r);
        mxDestroyArray(n);
        mxDestroyArray(c);
        mxDestroyArray(e);
    }
    for (mxArray* a : {T, F, D, noise, call, peaks, chem, samples}) mxDestroyArray(a);
}
// The benchmark is run twice, with one_core at 0 and at 1.
BENCHMARK(BM_FirstGenerationTmCallingPlate)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TmEditingWell(benchmark::State& state) {
    // Sixteen wells are enough to cover each different curve that MakePlate can produce.
    const TPlate p = MakePlate(16);
    const auto entry = Entry<TEditing>(Editor(), "mlfTmEditing_Interface");
    std::vector<mxArray*> F, D, V;
    for (std::size_t s = 0; s < 16; ++s) {
        // This cuts one curve out of the joined data: well 2 takes the values 256 to 383.
        F.push_back(Matrix(128, 1, std::vector<double>(p.F.begin() + 128 * s, p.F.begin() + 128 * (s + 1))));
        D.push_back(Matrix(128, 1, std::vector<double>(p.D.begin() + 128 * s, p.D.begin() + 128 * (s + 1))));
        // The user value is the very Tm the curve was built with.
        V.push_back(Matrix(1, 1, {p.Tm[s]}));
    }
    mxArray *T = Matrix(128, 1, p.T), *peaks = Bound(mlfScalar(2)), *chem = Bound(mxCreateString("Normal")),
            *samples = Bound(mlfScalar(96)), *debug = Bound(mxCreateString(""));
    std::size_t s = 0;
    for (auto _ : state) {
        mxArray *n = nullptr, *e = nullptr;
        mxArray* r = entry(&n, &e, T, F[s], D[s], V[s], peaks, chem, samples, debug);
        if (mxGetNumberOfElements(e) != 0) {
            // The text is a copy that must be released with mxFree, and it can be null, which
            // gives an empty message. SkipWithError is called before the release because the
            // message is built from it.
            char* t = mxArrayToString(e);
            state.SkipWithError((std::string("the Tm editing failed: ") + (t ? t : "")).c_str());
            mxFree(t);
        }
        mxDestroyArray(r);
        mxDestroyArray(n);
        mxDestroyArray(e);
        // The wells take turns, so the time is an average over all positions and both widths
        // instead of that of one curve.
        s = (s + 1) % 16;
    }
    for (std::size_t k = 0; k < 16; ++k) {
        mxDestroyArray(F[k]);
        mxDestroyArray(D[k]);
        mxDestroyArray(V[k]);
    }
    for (mxArray* a : {T, peaks, chem, samples, debug}) mxDestroyArray(a);
}
BENCHMARK(BM_TmEditingWell)->Unit(benchmark::kMicrosecond);

// The same 16 wells edited in one call: the settings and the call's own set-up shared (items: wells).
void BM_TmEditingPlateOf16(benchmark::State& state) {
    const TPlate p = MakePlate(16);
    const auto entry = Entry<TEditing>(Editor(), "mlfTmEditing_Interface");
    // Here the wells are the columns of one matrix, and V is a row with one user value per column,
    // in the same order.
    mxArray *T = Matrix(128, 1, p.T), *F = Matrix(128, 16, p.F), *D = Matrix(128, 16, p.D), *V = Matrix(1, 16, p.Tm),
            *peaks = Bound(mlfScalar(2)), *chem = Bound(mxCreateString("Normal")), *samples = Bound(mlfScalar(96)),
            *debug = Bound(mxCreateString(""));
    for (auto _ : state) {
        mxArray *n = nullptr, *e = nullptr;
        mxArray* r = entry(&n, &e, T, F, D, V, peaks, chem, samples, debug);
        if (mxGetNumberOfElements(e) != 0) state.SkipWithError("the Tm editing failed");
        mxDestroyArray(r);
        mxDestroyArray(n);
        mxDestroyArray(e);
    }
    // Each iteration counts as 16 items, which makes the rate comparable with single calls of
    // BM_TmEditingWell.
    state.SetItemsProcessed(16 * static_cast<std::int64_t>(state.iterations()));
    for (mxArray* a : {T, F, D, V, peaks, chem, samples, debug}) mxDestroyArray(a);
}
BENCHMARK(BM_TmEditingPlateOf16)->Unit(benchmark::kMicrosecond);

// The single fit with the native minimiser (one peak held at its Tm), as the editing's refit runs it.
void BM_MeltPeakFit(benchmark::State& state) {
    const auto fit = Entry<TFit>(Editor(), "mlfFitThisNumberOnly");
    std::vector<double> tau(128), data(128);
    for (std::size_t j = 0; j < 128; ++j) {
        // The temperature axis is scaled to 0 to 1.
        tau[j] = static_cast<double>(j) / 127;
        // The curve falls smoothly from almost 1 to almost 0 and passes one half at tau = 0.5.
        data[j] = 1 - (1 + std::tanh(10 * (tau[j] - 0.5))) / 2;
    }
    // Some inputs repeat numbers of the curve above: spec is its midpoint 0.5, and the first value
    // of sybr is its steepness 10. The 0.4 in x lies off the midpoint. A change to the curve
    // should keep these in step.
    mxArray *d = Matrix(128, 1, data), *x = Matrix(1, 1, {0.4}), *t = Matrix(128, 1, tau), *range = Bound(mlfScalar(35)),
            *flag = Bound(mlfScalar(1)), *spec = Matrix(1, 1, {0.5}), *sybr = Matrix(1, 2, {10, 1});
    for (auto _ : state) {
        mxArray *w = nullptr, *a = nullptr, *fb = nullptr, *fk = nullptr, *e = nullptr;
        mxArray* tm = fit(&w, &a, &fb, &fk, &e, d, x, t, range, flag, spec, sybr);
        if (mxGetNumberOfElements(e) != 0) state.SkipWithError("the fit failed");
        // The returned array and the five outputs are all freed here, in each iteration.
        for (mxArray* v : {tm, w, a, fb, fk, e}) mxDestroyArray(v);
    }
    for (mxArray* v : {d, x, t, range, flag, spec, sybr}) mxDestroyArray(v);
}
BENCHMARK(BM_MeltPeakFit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
