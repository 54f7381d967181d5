// libMeltGenotyper2.so loaded by file name: the fixed-count fit of one melt curve of 128 points with one
// transition and the annealing term on (aim 50 us per well), one evaluation of the fit's objective through its
// feval entry, and the whole path of one curve (parameters, fit, rescaling, peak table, validation). The curves
// (model curves with one transition at varying positions and widths, small noise) are made before timing.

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

template <class F> F Entry(const char* name) {
    void* p = dlsym(Load(), name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
}

mxArray* Bound(mxArray* a) {
    mxArray* v = nullptr;
    mlfAssign(&v, a);
    return v;
}
mxArray* Column(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Bound(a);
}
mxArray* Row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return Bound(a);
}

struct TPlate {
    std::vector<double> Tau;
    std::vector<std::vector<double>> Curves; // on the unit scale
    std::vector<double> Starts;              // Tm starts, Tau units
};

const TPlate& Plate() {
    static const TPlate p = [] {
        TPlate r;
        for (int i = 0; i < 128; ++i) r.Tau.push_back(i / 127.0);
        std::mt19937 gen(69);
        std::uniform_real_distribution<double> tm(0.35, 0.75), w(1.0, 2.5), noise(-1e-3, 1e-3), off(-0.03, 0.03);
        for (int k = 0; k < 96; ++k) {
            const double t = tm(gen), width = w(gen);
            std::vector<double> f(128);
            for (int i = 0; i < 128; ++i) {
                const double melt = (std::tanh(width / 0.05 * (r.Tau[i] - t)) + 1) / 2;
                f[i] = (0.9 - 0.1 * r.Tau[i]) * (1 - melt) + (0.05 - 0.02 * r.Tau[i]) * melt + noise(gen);
            }
            r.Curves.push_back(f);
            r.Starts.push_back(t + off(gen));
        }
        return r;
    }();
    return p;
}

using TGlobal = mxArray* (*)(const char*, mxArray*);

void FitState(double maxAnneal) {
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    mxArray* values[] = {Column(Plate().Tau), Bound(mlfScalar(0)), Bound(mlfScalar(maxAnneal)), Row({10, 1})};
    const char* names[] = {"Tau", "TmFlag", "MaxAnneal", "SYBRSettings"};
    for (int k = 0; k < 4; ++k) {
        mxDestroyArray(global(names[k], values[k]));
        mxDestroyArray(values[k]);
    }
}

void BM_FitThisNumberOnly(benchmark::State& state) {
    const auto fit = Entry<mxArray* (*)(mxArray*, mxArray*, mxArray*)>("mlfFitThisNumberOnly");
    FitState(0.15);
    const TPlate& p = Plate();
    std::vector<mxArray*> curves, starts;
    for (std::size_t k = 0; k < p.Curves.size(); ++k) {
        curves.push_back(Column(p.Curves[k]));
        starts.push_back(Row({p.Starts[k], 1.5, 0.12}));
    }
    mxArray* tau = Column(p.Tau);
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    std::size_t k = 0;
    double evals = 0, fits = 0;
    for (auto _ : state) {
        mxArray* r = fit(tau, curves[k], starts[k]);
        benchmark::DoNotOptimize(r);
        mxDestroyArray(r);
        state.PauseTiming();
        mxArray* n = global("numFunEvals", nullptr);
        evals += mxGetScalar(n);
        fits += 1;
        mxDestroyArray(n);
        state.ResumeTiming();
        k = (k + 1) % curves.size();
    }
    state.counters["evaluations_per_fit"] = evals / fits;
    for (mxArray* a : curves) mxDestroyArray(a);
    for (mxArray* a : starts) mxDestroyArray(a);
    mxDestroyArray(tau);
    state.counters["per_well_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FitThisNumberOnly)->Unit(benchmark::kMicrosecond);

void BM_Objective(benchmark::State& state) {
    const auto mlx = Entry<void (*)(int, mxArray**, int, mxArray**)>("mlxFitObjectiveFunction");
    FitState(0.15);
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    mxArray* f = Column(Plate().Curves[0]);
    mxDestroyArray(global("F", f));
    mxArray* x = Row({0.5, 1.5, 0.12});
    mxArray* none = Bound(mxCreateDoubleMatrix(0, 0, mxREAL));
    for (auto _ : state) {
        mxArray* out[1] = {nullptr};
        mxArray* in[2] = {x, none};
        mlx(1, out, 2, in);
        mxDestroyArray(out[0]);
    }
    mxDestroyArray(f);
    mxDestroyArray(x);
    mxDestroyArray(none);
}
BENCHMARK(BM_Objective)->Unit(benchmark::kMicrosecond);

// Evaluations per fit: the minimiser's report over the plate, as a counter.
void BM_FminOrvaneEvaluations(benchmark::State& state) {
    const auto fmin = Entry<mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*)>("mlfFminOrvane");
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    FitState(0.15);
    const TPlate& p = Plate();
    mxArray* name = Bound(mxCreateString("FitObjectiveFunction"));
    double evals = 0, fits = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        mxArray* f = Column(p.Curves[k]);
        mxDestroyArray(global("F", f));
        mxArray* x0 = Row({p.Starts[k], 1.5, 0.12});
        mxArray* report = nullptr;
        mxArray* x = fmin(nullptr, nullptr, &report, name, x0);
        evals += mxGetScalar(mxGetField(report, 0, "funcCount"));
        fits += 1;
        mxDestroyArray(x);
        mxDestroyArray(report);
        mxDestroyArray(x0);
        mxDestroyArray(f);
        k = (k + 1) % p.Curves.size();
    }
    mxDestroyArray(name);
    state.counters["evaluations_per_fit"] = evals / fits;
}
BENCHMARK(BM_FminOrvaneEvaluations)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
