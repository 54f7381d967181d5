// libMeltGenotyper2.so loaded by file name: the fixed-count fit of one melt curve of 128 points with one
// transition and the annealing term on (aim 50 us per well), one evaluation of the fit's objective through its
// feval entry, and the whole path of one curve (parameters, fit, rescaling, peak table, validation). The curves
// (model curves with one transition at varying positions and widths, small noise) are made before timing.

#include "platform/mx/mx.h"
#include "platform/testsupport/PlateCurves.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Opens the library beside the running executable and runs its initialiser on the first call only;
// later calls return the stored handle. A failed open throws and leaves the static unset, so
// another call would try again.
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

// A missing name throws here, before timing starts, rather than failing at the first call through
// a null pointer. F must match the entry's real signature, which the cast can't verify.
template <class F> F Entry(const char* name) {
    void* p = dlsym(Load(), name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
}

// Assigning to a null variable makes the array a variable's value rather than a temporary in the
// math library's sense. The benchmarks depend on this: they pass the same arrays to entries
// repeatedly and destroy them by hand.
mxArray* Bound(mxArray* a) {
    mxArray* v = nullptr;
    mlfAssign(&v, a);
    return v;
}
// Copies the values into an n-by-1 array, so the vector may go away afterwards; the caller
// destroys the result. Row does the same for a 1-by-n array.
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

// Curves and Starts run in parallel: entry k of one belongs to entry k of the other, and all
// curves share Tau.
struct TPlate {
    std::vector<double> Tau;
    std::vector<std::vector<double>> Curves; // on the unit scale
    std::vector<double> Starts;              // Tm starts, Tau units
};

// Built on first use and shared read-only by the benchmarks, so they fit the same 96 curves; the
// fixed seed keeps them equal between runs.
const TPlate& Plate() {
    static const TPlate p = [] {
        TPlate r;
        for (int i = 0; i < 128; ++i) r.Tau.push_back(i / 127.0);
        std::mt19937 gen(69);
        std::uniform_real_distribution<double> tm(0.35, 0.75), w(1.0, 2.5), noise(-1e-3, 1e-3), off(-0.03, 0.03);
        for (int k = 0; k < 96; ++k) {
            // All draws come from one generator: position, width, 128 noise values, then the start
            // offset. Changing this order or adding a draw changes the later curves too.
            const double t = tm(gen), width = w(gen);
            std::vector<double> f(128);
            for (int i = 0; i < 128; ++i) {
                // The melted fraction, 0.5 at t. The factor width / 0.05 runs from 20 to 50, so a
                // larger width value means a steeper transition.
                const double melt = (std::tanh(width / 0.05 * (r.Tau[i] - t)) + 1) / 2;
                // The baseline falls from 0.9 to 0.8 before melting and from 0.05 to 0.03 after
                // it, with uniform noise of at most 0.001.
                f[i] = (0.9 - 0.1 * r.Tau[i]) * (1 - melt) + (0.05 - 0.02 * r.Tau[i]) * melt + noise(gen);
            }
            r.Curves.push_back(f);
            // The start misses the true position by up to 0.03, which is about one degree on the
            // 35-degree scale of ModelWells, so the fit has some distance to cover.
            r.Starts.push_back(t + off(gen));
        }
        return r;
    }();
    return p;
}

using TGlobal = mxArray* (*)(const char*, mxArray*);

// Puts the settings into the library's globals, where the fit and its objective find them instead
// of in their arguments. It has to run before those entries are called.
void FitState(double maxAnneal) {
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    // Paired by index with the names below; a new setting needs an entry in both arrays and a
    // higher loop limit.
    mxArray* values[] = {Column(Plate().Tau), Bound(mlfScalar(0)), Bound(mlfScalar(maxAnneal)), Row({10, 1})};
    const char* names[] = {"Tau", "TmFlag", "MaxAnneal", "SYBRSettings"};
    for (int k = 0; k < 4; ++k) {
        // The call returns an array of its own, which is destroyed separately from the value
        // passed in.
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
        // Only the first of the three start values depends on the curve; the other two are the
        // same for the whole plate.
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
        // Reading the evaluation count is kept off the clock. With a null value the accessor is
        // used to read the global, not to set it.
        state.PauseTiming();
        mxArray* n = global("numFunEvals", nullptr);
        evals += mxGetScalar(n);
        fits += 1;
        mxDestroyArray(n);
        state.ResumeTiming();
        // Wraps round after the last curve, so the averages cover the plate evenly only when the
        // iterations are a multiple of 96 or far more than that.
        k = (k + 1) % curves.size();
    }
    state.counters["evaluations_per_fit"] = evals / fits;
    for (mxArray* a : curves) mxDestroyArray(a);
    for (mxArray* a : starts) mxDestroyArray(a);
    mxDestroyArray(tau);
    // kIsRate divides the value by the elapsed seconds and kInvert turns the quotient over, giving
    // microseconds per curve. For example, 20000 iterations in one second give 0.02, inverted to
    // 50.
    state.counters["per_well_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FitThisNumberOnly)->Unit(benchmark::kMicrosecond);

// Uses the calling form with counts and arrays of outputs and inputs. The objective receives just
// the parameter row and an empty array, so the curve must already be in the global F and the
// settings in place from FitState.
void BM_Objective(benchmark::State& state) {
    const auto mlx = Entry<void (*)(int, mxArray**, int, mxArray**)>("mlxFitObjectiveFunction");
    FitState(0.15);
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    mxArray* f = Column(Plate().Curves[0]);
    mxDestroyArray(global("F", f));
    mxArray* x = Row({0.5, 1.5, 0.12});
    mxArray* none = Bound(mxCreateDoubleMatrix(0, 0, mxREAL));
    for (auto _ : state) {
        // Cleared on each pass because the entry stores a newly made result there, which is
        // destroyed before the next one.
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
    // The minimiser is given the objective by name, as text, and not as a function pointer.
    mxArray* name = Bound(mxCreateString("FitObjectiveFunction"));
    double evals = 0, fits = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        mxArray* f = Column(p.Curves[k]);
        // The curve changes with each pass, so F is set again before the minimiser runs. This and
        // the array building are inside the timed part; the time shown is therefore more than the
        // minimiser's alone.
        mxDestroyArray(global("F", f));
        mxArray* x0 = Row({p.Starts[k], 1.5, 0.12});
        mxArray* report = nullptr;
        // The two outputs that aren't wanted are passed as null; only the report is asked for.
        mxArray* x = fmin(nullptr, nullptr, &report, name, x0);
        // mxGetField returns a pointer into the report, so the count is read before the report is
        // destroyed and the field is not destroyed by itself.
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

// ---- the fit drivers: the melt-curve fit with one peak held (aim 50 us per well), the N-peak fit with two peaks
// (aim 150 us per well), the free melt-curve fit of the public melt curves per well.

std::vector<double> Temps128(double lo, double hi) {
    // Both ends are included: 60 to 95 gives 128 values about 0.276 degrees apart.
    std::vector<double> t(128);
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / 127.0;
    return t;
}
// Central differences for evenly spaced samples h apart; the two ends have only one neighbour and
// copy the value next to them. With h = 1, the values 0, 1, 4 give (4 - 0) / 2 = 2 in the middle
// and so 2 throughout. Needs at least two samples.
std::vector<double> Derivative(const std::vector<double>& y, double h) {
    std::vector<double> d(y.size(), 0.0);
    for (std::size_t r = 1; r + 1 < y.size(); ++r) d[r] = (y[r + 1] - y[r - 1]) / (2 * h);
    d[0] = d[1];
    d.back() = d[d.size() - 2];
    return d;
}

// Four parallel lists with one array per well in each. The destructor frees them all, so the
// object is filled and passed by reference and must outlive the fits.
struct TWells {
    std::vector<mxArray*> Temps, Fluors, dFluors, Tm;
    ~TWells() {
        for (auto* list : {&Temps, &Fluors, &dFluors, &Tm})
            for (mxArray* a : *list) mxDestroyArray(a);
    }
};

// The model plate in instrument units (60 to 95 degrees C), with the Tm starts in degrees.
void ModelWells(TWells& w) {
    const TPlate& p = Plate();
    const std::vector<double> t = Temps128(60, 95);
    for (std::size_t k = 0; k < p.Curves.size(); ++k) {
        std::vector<double> f = p.Curves[k];
        // Maps the unit scale to 1000 at 0 and 10000 at 1, so the 0.9 baseline becomes 9100.
        for (double& v : f) v = 1000 + 9000 * v;
        w.Temps.push_back(Column(t));
        w.Fluors.push_back(Column(f));
        w.dFluors.push_back(Column(Derivative(f, t[1] - t[0])));
        // The same mapping that takes Tau 0 to 60 degrees and Tau 1 to 95, which keeps the start
        // in line with its curve: 0.5 becomes 77.5.
        w.Tm.push_back(Row({60 + 35 * p.Starts[k]}));
    }
}

using TCurveFit = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);

// The shared loop of both melt-curve benchmarks; they differ only in their wells and in the two
// scalars, 1 and 0 for the held peak, 0 and 1 for the free fit. The peak count returned by the
// entry is averaged over the fits.
void RunCurveFits(benchmark::State& state, TWells& w, double method, double sybr) {
    const auto fit = Entry<TCurveFit>("mlfMeltCurveFit");
    mxArray* m = Bound(mlfScalar(method));
    mxArray* s = Bound(mlfScalar(sybr));
    std::size_t k = 0;
    double peaks = 0, fits = 0;
    for (auto _ : state) {
        mxArray* resampled = nullptr;
        mxArray* results = nullptr;
        mxArray* n = fit(&resampled, &results, w.Temps[k], w.Fluors[k], w.dFluors[k], w.Tm[k], m, s);
        peaks += mxGetScalar(n);
        fits += 1;
        mxDestroyArray(n);
        mxDestroyArray(resampled);
        mxDestroyArray(results);
        k = (k + 1) % w.Temps.size();
    }
    mxDestroyArray(m);
    mxDestroyArray(s);
    state.counters["peaks_per_well"] = peaks / fits;
    state.counters["per_well_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MeltCurveFitHeldOnePeak(benchmark::State& state) {
    TWells w;
    ModelWells(w);
    RunCurveFits(state, w, 1, 0);
}
BENCHMARK(BM_MeltCurveFitHeldOnePeak)->Unit(benchmark::kMicrosecond);

void BM_FitNPeaksTwo(benchmark::State& state) {
    using TParams = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*);
    using TNPeaks = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                 mxArray*, mxArray*);
    const auto params = Entry<TParams>("mlfMeltAnalysisParams");
    const auto npeaks = Entry<TNPeaks>("mlfFitNPeaks");
    const auto global = Entry<TGlobal>("TnLibraryGlobal");
    const std::vector<double> t = Temps128(60, 95);
    std::mt19937 gen(70);
    // The second transition lies 0.2 to 0.35 above the first, so it stays below 0.8 and well
    // inside the Tau range.
    std::uniform_real_distribution<double> tm1(0.3, 0.45), gap(0.2, 0.35), noise(-5, 5);
    struct TWell {
        mxArray *Temps, *Fluors, *dFluors, *P, *Tau, *Scaled, *Start;
    };
    std::vector<TWell> wells;
    mxArray* six = Bound(mlfScalar(6));
    mxArray* zero = Bound(mlfScalar(0));
    for (int k = 0; k < 48; ++k) {
        const double a = tm1(gen), b = a + gap(gen);
        std::vector<double> f(128);
        for (std::size_t i = 0; i < 128; ++i) {
            const double tau = i / 127.0;
            // Two transitions of equal weight: the melted fraction is about 0.5 between them and
            // reaches 1 after the second.
            const double melt = 0.5 * (std::tanh(1.5 / 0.05 * (tau - a)) + 1) / 2 + 0.5 * (std::tanh(1.5 / 0.05 * (tau - b)) + 1) / 2;
            f[i] = 1000 + 9000 * ((0.9 - 0.1 * tau) * (1 - melt) + (0.05 - 0.02 * tau) * melt) + noise(gen);
        }
        TWell w{Column(t), Column(f), Column(Derivative(f, t[1] - t[0])), nullptr, nullptr, nullptr, nullptr};
        mxArray *tau = nullptr, *scaled = nullptr;
        // Parameters, Tau and the rescaled curve are prepared here, outside the timing, and bound
        // because the loop passes them to the fit many times.
        w.P = Bound(params(&tau, &scaled, w.Temps, w.Fluors, six, zero));
        w.Tau = Bound(tau);
        w.Scaled = Bound(scaled);
        // The cell holds three rows with one value per peak. The positions start 0.02 inside the
        // true ones, for example 0.42 and 0.63 for 0.40 and 0.65. The cell owns its rows once they
        // are set, so destroying Start frees them too.
        mxArray* cell = mxCreateCellMatrix(1, 3);
        mxSetCell(cell, 0, Row({a + 0.02, b - 0.02}));
        mxSetCell(cell, 1, Row({1, 1}));
        mxSetCell(cell, 2, Row({0.5, 0.5}));
        w.Start = Bound(cell);
        wells.push_back(w);
    }
    // One Tau serves all 48 wells because they were built on the same temperature grid.
    mxDestroyArray(global("Tau", wells[0].Tau));
    mxArray* settings = Row({10, 1});
    mxDestroyArray(global("SYBRSettings", settings));
    mxArray* two = Bound(mlfScalar(2));
    std::size_t k = 0;
    double peaks = 0, fits = 0;
    for (auto _ : state) {
        const TWell& w = wells[k];
        mxArray *norm = nullptr, *count = nullptr;
        mxArray* best = npeaks(&norm, &count, w.Tau, w.Scaled, w.Temps, w.Fluors, w.dFluors, two, w.Start, w.P);
        peaks += mxGetScalar(count);
        fits += 1;
        mxDestroyArray(best);
        mxDestroyArray(norm);
        mxDestroyArray(count);
        k = (k + 1) % wells.size();
    }
    // The cleanup runs over all seven arrays of a well; an array added to TWell has to be added to
    // this list as well.
    for (TWell& w : wells)
        for (mxArray* a : {w.Temps, w.Fluors, w.dFluors, w.P, w.Tau, w.Scaled, w.Start}) mxDestroyArray(a);
    for (mxArray* a : {six, zero, two, settings}) mxDestroyArray(a);
    state.counters["peaks_per_well"] = peaks / fits;
    state.counters["per_well_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FitNPeaksTwo)->Unit(benchmark::kMicrosecond);

// The public melt curves of testdata/, resampled to 128 points, free fit started at the largest -dF/dT sample.
void BM_MeltCurveFitPublicWell(benchmark::State& state) {
    const std::string file = TnTest::PublicDataPath(__FILE__, "public-curves/C317.melt.hr.tsv");
    const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
    std::vector<double> temps;
    {
        // Reads the temperatures from the first column: the header line is dropped, and strtod
        // stops at the first character that isn't part of the number. They must line up with the
        // samples in plate.Curves, since both are indexed by j below.
        std::istringstream in(TnTest::ReadFile(file));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            if (!line.empty()) temps.push_back(std::strtod(line.c_str(), nullptr));
    }
    const std::vector<double> grid = Temps128(temps.front(), temps.back());
    TWells w;
    for (const std::vector<double>& c : plate.Curves) {
        std::vector<double> f(128);
        // Marks the left end of the interval around a grid point. It only moves forward, as grid
        // and temperatures both rise, and its limit keeps j + 1 a valid index even at the last
        // grid point.
        std::size_t j = 0;
        for (std::size_t i = 0; i < 128; ++i) {
            while (j + 2 < temps.size() && temps[j + 1] < grid[i]) ++j;
            // Linear interpolation: a grid point of 60.05 between readings at 60.0 and 60.2 gives
            // u = 0.25, a quarter of the way to the next value.
            const double u = (grid[i] - temps[j]) / (temps[j + 1] - temps[j]);
            f[i] = c[j] + u * (c[j + 1] - c[j]);
        }
        const std::vector<double> d = Derivative(f, grid[1] - grid[0]);
        // Finds the steepest fall in the curve; of equal values the first is kept. Its temperature
        // becomes the only Tm start of the well.
        std::size_t at = 0;
        for (std::size_t i = 1; i < d.size(); ++i)
            if (-d[i] > -d[at]) at = i;
        w.Temps.push_back(Column(grid));
        w.Fluors.push_back(Column(f));
        w.dFluors.push_back(Column(d));
        w.Tm.push_back(Row({grid[at]}));
    }
    RunCurveFits(state, w, 0, 1);
}
BENCHMARK(BM_MeltCurveFitPublicWell)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
