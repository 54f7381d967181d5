// MeltSmoother: raw melting curves, each at its own (possibly irregular or repeated) temperatures, become
// smooth curves on one grid of 128 temperatures 0.1 degree inside the narrowest common span, with their
// derivatives and a noise figure per curve (the misfit of the smoothing spline to the curve scaled to 0..1).
// It never fails towards its caller: any error writes its variables to "MeltSmootherErrorData.mat" in the run
// time's dump folder and gives four empty outputs. A curve that cannot be smoothed (fewer than two readings) is
// no error while another can be: it comes back as NaN and leaves the others as they would be without it.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

namespace ScanCore::Smoother {

// The library's own grid size and smoothing; a caller of Smooth chooses its own.
constexpr std::size_t DefaultNumPoints = 128;
constexpr double DefaultSmoothParam = 0.2, Margin = 0.1;
constexpr const char* DumpName = "MeltSmootherErrorData.mat";

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"temps", "flors"};
const char* const OutNames[] = {"SmoothedTemps", "SmoothedFlors", "SmoothedDFlors", "MeltNoise"};
const TRoutine Routine{LibraryName, "MeltSmoother", 1, 2, 4, OutNames, Body, InNames};

// The routine's variables as it computes them; they become arrays under their own names only for the dump of
// a failed call (one never set is saved as []).
struct TMatrixVar {
    bool Set = false;
    std::size_t M = 0, N = 0;
    std::vector<double> V;
    void Assign(std::size_t m, std::size_t n, std::vector<double> v) {
        Set = true;
        M = m;
        N = n;
        V = std::move(v);
    }
    void Scalar(double x) { Assign(1, 1, {x}); }
    void Column(std::vector<double> v) {
        const std::size_t n = v.size();
        Assign(n, 1, std::move(v));
    }
};

struct TVariables {
    std::map<std::string, TMatrixVar> Vars;
    TMatrixVar& operator[](const std::string& name) { return Vars[name]; }
};

// The smallest and the largest of n values, NaN ignored (all NaN: NaN), as the run time's min and max give them;
// an infinite reading is a broken one and is ignored as well (it would make every scaled value of its curve NaN).
std::pair<double, double> MinMax(const double* p, std::size_t n) {
    double lo = NaN(), hi = NaN();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = p[i];
        if (!std::isfinite(x)) continue;
        if (std::isnan(lo) || x < lo) lo = x;
        if (std::isnan(hi) || x > hi) hi = x;
    }
    return {lo, hi};
}

// A reading the spline takes: its temperature and its value are finite numbers (a missing temperature is NaN).
bool Reading(double t, double f) {
    return std::isfinite(t) && std::isfinite(f);
}

// Which of the K curves have two readings at distinct temperatures. Empty (every curve taken as it is) when the
// sizes do not match, which the loop below reports, or when no curve has them, which the spline then reports.
std::vector<bool> SmoothableCurves(const std::vector<double>& temps, std::size_t cols, const double* flors,
                                   std::size_t Mt, std::size_t M, std::size_t K) {
    if (Mt != M || cols < K) return {};
    std::vector<bool> usable(K, false);
    bool any = false;
    for (std::size_t k = 0; k < K; ++k) {
        double first = NaN();
        for (std::size_t i = 0; i < M && !usable[k]; ++i) {
            const double t = temps[Mt * k + i];
            if (!Reading(t, flors[M * k + i])) continue;
            if (std::isnan(first)) first = t;
            else if (t != first) usable[k] = true;
        }
        any = any || usable[k];
    }
    if (!any) return {};
    return usable;
}

void WorkBody(TVariables& var, mxArray* const* in, std::vector<mxArray*>& outputs, const std::size_t NumPoints,
              const double SmoothParam) {
    var["NumPoints"].Scalar(NumPoints);
    var["SmoothParam"].Scalar(SmoothParam);
    TMatrixVar& tempsVar = var["temps"];
    if (in[0] && mxIsDouble(in[0])) tempsVar.Assign(mxGetM(in[0]), mxGetN(in[0]), Doubles(in[0]));
    // The readings are read in place (the call never changes them); they are written under their name only
    // for the dump of a failed call.
    const bool florsRaw = in[1] && mxIsDouble(in[1]);
    mxArray* florsIn = Input(Routine, in, 1);
    mxArray* tempsIn = Input(Routine, in, 0);
    const std::size_t M = mxGetM(florsIn), K = mxGetN(florsIn);
    var["M"].Scalar(static_cast<double>(M));
    var["K"].Scalar(static_cast<double>(K));
    std::vector<double> grid(NumPoints, 0.0), smoothed(NumPoints * K, 0.0), noise(K, 0.0);
    const std::size_t Mt = mxGetM(tempsIn), Kt = mxGetN(tempsIn);
    var["Mt"].Scalar(static_cast<double>(Mt));
    var["Kt"].Scalar(static_cast<double>(Kt));
    {
        // The inputs' values were taken once above (when they are numbers): the working copies are those.
        std::vector<double> t = tempsVar.Set ? std::move(tempsVar.V) : Doubles(tempsIn);
        std::size_t cols = Kt;
        if (Kt == 1) { // one column for every curve
            std::vector<double> wide;
            wide.reserve(Mt * K);
            for (std::size_t k = 0; k < K; ++k)
                wide.insert(wide.end(), t.begin(), t.end());
            t = std::move(wide);
            cols = K;
        }
        for (double& v : t)
            if (v <= 0) v = NaN();
        tempsVar.Assign(Mt, cols, std::move(t));
    }
    const std::vector<double>& temps = tempsVar.V;
    const std::size_t cols = tempsVar.N;
    if (cols == 0 || Mt == 0) mlfError("MeltSmoother: no temperatures.");
    std::vector<double> florsOwn;
    if (!florsRaw) florsOwn = Doubles(florsIn);
    const double* flors = florsRaw ? mxGetPr(florsIn) : florsOwn.data();
    // A curve without two readings at distinct temperatures cannot be smoothed: it gets NaN in all its outputs and
    // takes no part in the grid, so that the other curves come out as they would without it. Only when no curve
    // can be smoothed does the call fail.
    const std::vector<bool> usable = SmoothableCurves(temps, cols, flors, Mt, M, K);
    double tMin = NaN(), tMax = NaN();
    for (std::size_t k = 0; k < cols; ++k) {
        if (k < usable.size() && !usable[k]) continue;
        const auto [lo, hi] = MinMax(&temps[Mt * k], Mt);
        if (!std::isnan(lo) && (std::isnan(tMin) || lo > tMin)) tMin = lo;
        if (!std::isnan(hi) && (std::isnan(tMax) || hi < tMax)) tMax = hi;
    }
    tMin += Margin;
    tMax -= Margin;
    var["Tmin"].Scalar(tMin);
    var["Tmax"].Scalar(tMax);
    const double dT = (tMax - tMin) / static_cast<double>(NumPoints - 1);
    var["dT"].Scalar(dT);
    if (!(dT != 0) || !std::isfinite(dT)) mlfError("MeltSmoother: the curves share no span of temperatures.");
    for (std::size_t i = 0; i < NumPoints; ++i)
        grid[i] = tMin + static_cast<double>(i) * dT;
    var["SmoothedTemps"].Column(grid);
    std::vector<double> shifted(M * K), shift(K), scale(K);
    for (std::size_t k = 0; k < K; ++k) {
        const auto [lo, hi] = MinMax(&flors[M * k], M);
        shift[k] = lo;
        scale[k] = hi - shift[k];
        for (std::size_t i = 0; i < M; ++i)
            shifted[i + M * k] = (flors[i + M * k] - shift[k]) / (scale[k] + Eps);
    }
    var["Shift"].Assign(1, K, shift);
    var["Scale"].Assign(1, K, scale);
    TMatrixVar& shiftedVar = var["ShiftFlors"];
    shiftedVar.Assign(M, K, std::move(shifted));
    const std::vector<double>& shiftedV = shiftedVar.V;
    const double parameter = 1 - SmoothParam;
    // The grid, then the curve's own temperatures: the fit is evaluated at both at once.
    std::vector<double> points(NumPoints + Mt), values(NumPoints + Mt);
    std::copy(grid.begin(), grid.end(), points.begin());
    std::vector<std::size_t> order(Mt);
    std::vector<double> x, y, resampled;
    x.reserve(Mt);
    y.reserve(Mt);
    // The variables the loop changes on every curve are written under their names only when a call fails (the
    // dump): the current curve's number and data, and the last misfit that was measured.
    double curve = 0;
    bool dataSet = false, resampledSet = false;
    const auto note = [&] {
        if (curve != 0) var["k"].Scalar(curve);
        if (dataSet) {
            var["TEMPS"].Column(x);
            var["FLORS"].Column(y);
            var["Weight"].Column(std::vector<double>(x.size(), 1.0));
        }
        if (resampledSet) var["ResampleShiftFlors"].Column(resampled);
    };
    try {
        for (std::size_t k = 0; k < K; ++k) {
            curve = static_cast<double>(k + 1);
            if (k >= cols) mlfError("Index exceeds matrix dimensions.");
            if (Mt != M) mlfError("csaps: the data sites and the values differ in length.");
            if (k < usable.size() && !usable[k]) {
                std::fill_n(smoothed.begin() + static_cast<std::ptrdiff_t>(NumPoints * k), NumPoints, NaN());
                noise[k] = NaN();
                continue;
            }
            const double* column = &temps[Mt * k];
            const double* F = &flors[M * k];
            // The distinct temperatures, ascending, each with the reading at its last occurrence (NaN are all
            // distinct and sort last); a column without repeats gives the same spline in any order.
            std::iota(order.begin(), order.end(), std::size_t{0});
            const auto before = [&](std::size_t a, std::size_t b) {
                return std::isnan(column[b]) ? !std::isnan(column[a]) : column[a] < column[b];
            };
            if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
            x.clear();
            y.clear();
            for (std::size_t j = 0; j < Mt; ++j) {
                const std::size_t at = order[j];
                if (j + 1 < Mt && column[order[j + 1]] == column[at])
                    continue; // a later reading of the same temperature
                // The spline skips readings whose temperature or value is missing.
                if (!Reading(column[at], F[at])) continue;
                x.push_back(column[at]);
                y.push_back(F[at]);
            }
            dataSet = true;
            // A curve needs two readings at distinct temperatures, flat or not, to be a curve at all.
            if (x.size() < 2 && !usable.empty()) { // only repeated temperatures whose last reading is missing
                std::fill_n(smoothed.begin() + static_cast<std::ptrdiff_t>(NumPoints * k), NumPoints, NaN());
                noise[k] = NaN();
                continue;
            }
            if (x.size() < 2) mlfError("csaps: at least two data sites are needed.");
            const auto [lo, hi] = MinMax(y.data(), y.size());
            if (hi == lo) { // a flat curve
                for (std::size_t i = 0; i < NumPoints; ++i)
                    smoothed[i + NumPoints * k] = hi;
                noise[k] = 0;
                continue;
            }
            // One fit, evaluated on the grid and at the curve's own temperatures. The spline is linear in the
            // values and keeps constants, so the spline of the scaled curve is the scaled spline of the curve.
            std::copy(column, column + Mt, points.begin() + static_cast<std::ptrdiff_t>(NumPoints));
            mclSmoothingSplineValues(x.size(), x.data(), y.data(), nullptr, parameter, points.size(), points.data(),
                                     values.data());
            const double* v = values.data();
            std::copy(v, v + NumPoints, smoothed.begin() + static_cast<std::ptrdiff_t>(NumPoints * k));
            // Outside the span of the curve's own readings (its readings stop short of the grid's ends, as when
            // its last ones are missing) the spline would only extrapolate: no value there.
            for (std::size_t i = 0; i < NumPoints; ++i)
                if (grid[i] < x.front() || grid[i] > x.back()) smoothed[i + NumPoints * k] = NaN();
            resampled.resize(Mt);
            for (std::size_t i = 0; i < Mt; ++i)
                resampled[i] = (v[NumPoints + i] - shift[k]) / (scale[k] + Eps);
            resampledSet = true;
            // The misfit over the measured points whose temperature and value are numbers.
            double big = 0, sum = 0;
            const double* sh = &shiftedV[M * k];
            for (std::size_t i = 0; i < M; ++i) {
                const double d = resampled[i] - sh[i];
                if (!std::isfinite(d)) continue;
                const double a = std::fabs(d);
                if (a > big) {
                    sum = sum * (big / a) * (big / a) + 1;
                    big = a;
                } else if (a > 0) {
                    sum += (a / big) * (a / big);
                }
            }
            noise[k] = static_cast<double>(DefaultNumPoints) * (big * std::sqrt(sum)) / static_cast<double>(NumPoints);
        }
    } catch (...) {
        note();
        throw;
    }
    std::vector<double> deriv(NumPoints * K);
    for (std::size_t k = 0; k < K; ++k) {
        const double* sm = &smoothed[NumPoints * k];
        double* d = &deriv[NumPoints * k];
        if (NumPoints >= 3) { // each difference divided as it is made; the ends copy their divided neighbours
            for (std::size_t r = 1; r + 1 < NumPoints; ++r)
                d[r] = (sm[r + 1] - sm[r - 1]) / (2 * dT);
            d[0] = d[1];
            d[NumPoints - 1] = d[NumPoints - 2];
            continue;
        }
        for (std::size_t r = 1; r + 1 < NumPoints; ++r)
            d[r] = sm[r + 1] - sm[r - 1];
        d[0] = d[1];
        d[NumPoints - 1] = d[NumPoints - 2];
        for (std::size_t r = 0; r < NumPoints; ++r)
            d[r] /= 2 * dT;
    }
    outputs = {NewColumn(grid), NewMatrix(NumPoints, K, smoothed), NewMatrix(NumPoints, K, deriv),
               NewColumn(noise)};
}

void Work(TVariables& var, mxArray* const* in, std::vector<mxArray*>& outputs,
          const std::size_t NumPoints = DefaultNumPoints, const double SmoothParam = DefaultSmoothParam) {
    try {
        WorkBody(var, in, outputs, NumPoints, SmoothParam);
    } catch (...) {
        // The readings as they came, for the dump.
        TMatrixVar& florsVar = var["flors"];
        if (in[1] && mxIsDouble(in[1]) && !florsVar.Set) florsVar.Assign(mxGetM(in[1]), mxGetN(in[1]), Doubles(in[1]));
        throw;
    }
}

void Smooth(mxArray* temps, mxArray* flors, std::size_t numPoints, double smoothParam,
            std::vector<mxArray*>& outputs) {
    TVariables var;
    mxArray* in[2] = {temps, flors};
    Work(var, in, outputs, numPoints, smoothParam);
}

void Body(int, mxArray** out, mxArray* const* in) {
    TVariables var;
    std::vector<mxArray*> outputs;
    const int token = mclEnterTryContext();
    try {
        Work(var, in, outputs);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        // Every variable under its own name, in character-code order: a first save makes the file, a second
        // adds.
        for (const char* name : {"FLORS",
                                 "K",
                                 "Kt",
                                 "M",
                                 "MeltNoise",
                                 "Mt",
                                 "NumPoints",
                                 "ResampleShiftFlors",
                                 "SHIFTFLORS",
                                 "Scale",
                                 "Shift",
                                 "ShiftFlors",
                                 "SmoothParam",
                                 "SmoothedDFlors",
                                 "SmoothedFlors",
                                 "SmoothedTemps",
                                 "TEMPS",
                                 "Tmax",
                                 "Tmin",
                                 "Weight",
                                 "dT",
                                 "flors",
                                 "k",
                                 "temps"})
            (void)var[name];
        std::vector<TVar> arrays(var.Vars.size());
        std::vector<TNamed> first, second;
        std::size_t i = 0;
        for (auto& [name, value] : var.Vars) {
            if (value.Set) arrays[i] = NewMatrix(value.M, value.N, value.V);
            (i < var.Vars.size() / 2 ? first : second).push_back({name.c_str(), arrays[i].A});
            ++i;
        }
        WriteDump(DumpName, {first, second});
        for (int k = 0; k < 4; ++k)
            Set(out[k], mclCreateEmptyArray());
        return;
    }
    for (int k = 0; k < 4; ++k)
        Set(out[k], outputs[static_cast<std::size_t>(k)]);
}

} // namespace ScanCore::Smoother

using namespace ScanCore::Smoother;

TN_CALIB_EXPORT mxArray* mlfMeltSmoother(mxArray** SmoothedFlors, mxArray** SmoothedDFlors,
                                         mxArray** MeltNoise, mxArray* temps, mxArray* flors) {
    mxArray** outs[3] = {SmoothedFlors, SmoothedDFlors, MeltNoise};
    mxArray* ins[2] = {temps, flors};
    return ArrayEntry(Routine, outs, ins);
}

TN_CALIB_EXPORT void mlxMeltSmoother(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
