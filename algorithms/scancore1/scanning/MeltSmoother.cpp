// MeltSmoother: raw melting curves, each at its own (possibly irregular or repeated) temperatures, become smooth
// curves on one grid of 128 temperatures 0.1 degree inside the narrowest common span, with their derivatives
// and a noise figure per curve (the misfit of the smoothing spline to the curve scaled to 0..1). It never fails
// towards its caller: any error writes its variables to "MeltSmootherErrorData.mat" in the run time's dump folder
// and gives four empty outputs.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <map>
#include <string>

namespace ScanCore::Smoother {

constexpr std::size_t NumPoints = 128;
constexpr double SmoothParam = 0.2, Margin = 0.1;
constexpr const char* DumpName = "MeltSmootherErrorData.mat";

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"temps", "flors"};
const char* const OutNames[] = {"SmoothedTemps", "SmoothedFlors", "SmoothedDFlors", "MeltNoise"};
const TRoutine Routine{LibraryName, "MeltSmoother", 1, 2, 4, OutNames, Body, InNames};

// The routine's variables by name, for the dump of a failed call (unset ones are saved as []).
struct TVariables {
    std::map<std::string, TVar> Vars;
    TVar& operator[](const std::string& name) { return Vars[name]; }
};

// A spline fit of one curve over the points whose temperature and value are numbers, evaluated at the points at.
mxArray* Smooth(const std::vector<double>& t, const std::vector<double>& y, mxArray* at) {
    std::vector<double> x, v;
    for (std::size_t i = 0; i < t.size() && i < y.size(); ++i)
        if (!std::isnan(t[i]) && !std::isnan(y[i])) {
            x.push_back(t[i]);
            v.push_back(y[i]);
        }
    if (t.size() != y.size()) mlfError("csaps: the data sites and the values differ in length.");
    TVar xs, ys, w;
    xs = NewColumn(x);
    ys = NewColumn(v);
    w = NewColumn(std::vector<double>(x.size(), 1.0));
    return mclSmoothingSpline(xs, ys, mlfScalar(1 - SmoothParam), at, w);
}

void Work(TVariables& var, mxArray* const* in) {
    var["NumPoints"] = mlfScalar(NumPoints);
    var["SmoothParam"] = mlfScalar(SmoothParam);
    if (in[0]) var["temps"] = mxDuplicateArray(in[0]);
    if (in[1]) var["flors"] = mxDuplicateArray(in[1]);
    mxArray* florsIn = Input(Routine, in, 1);
    mxArray* tempsIn = Input(Routine, in, 0);
    const std::size_t M = mxGetM(florsIn), K = mxGetN(florsIn);
    var["M"] = mlfScalar(static_cast<double>(M));
    var["K"] = mlfScalar(static_cast<double>(K));
    std::vector<double> grid(NumPoints, 0.0), smoothed(NumPoints * K, 0.0), noise(K, 0.0);
    const std::size_t Mt = mxGetM(tempsIn), Kt = mxGetN(tempsIn);
    var["Mt"] = mlfScalar(static_cast<double>(Mt));
    var["Kt"] = mlfScalar(static_cast<double>(Kt));
    std::vector<double> temps = Doubles(tempsIn);
    std::size_t cols = Kt;
    if (Kt == 1) { // one column for every curve
        std::vector<double> wide;
        for (std::size_t k = 0; k < K; ++k) wide.insert(wide.end(), temps.begin(), temps.end());
        temps = std::move(wide);
        cols = K;
    }
    for (double& t : temps)
        if (t <= 0) t = NaN();
    var["temps"] = NewMatrix(Mt, cols, temps);
    if (cols == 0 || Mt == 0) mlfError("MeltSmoother: no temperatures.");
    double tMin = NaN(), tMax = NaN();
    for (std::size_t k = 0; k < cols; ++k) {
        const double lo = Extreme<false>(&temps[Mt * k], Mt).first, hi = Extreme<true>(&temps[Mt * k], Mt).first;
        if (!std::isnan(lo) && (std::isnan(tMin) || lo > tMin)) tMin = lo;
        if (!std::isnan(hi) && (std::isnan(tMax) || hi < tMax)) tMax = hi;
    }
    tMin += Margin;
    tMax -= Margin;
    var["Tmin"] = mlfScalar(tMin);
    var["Tmax"] = mlfScalar(tMax);
    const double dT = (tMax - tMin) / static_cast<double>(NumPoints - 1);
    var["dT"] = mlfScalar(dT);
    if (!(dT != 0) || !std::isfinite(dT)) mlfError("MeltSmoother: the curves share no span of temperatures.");
    for (std::size_t i = 0; i < NumPoints; ++i) grid[i] = tMin + static_cast<double>(i) * dT;
    var["SmoothedTemps"] = NewColumn(grid);
    const std::vector<double> flors = Doubles(florsIn);
    std::vector<double> shifted(M * K);
    for (std::size_t k = 0; k < K; ++k) {
        const double shift = Extreme<false>(&flors[M * k], M).first;
        const double scale = Extreme<true>(&flors[M * k], M).first - shift;
        for (std::size_t i = 0; i < M; ++i) shifted[i + M * k] = (flors[i + M * k] - shift) / (scale + Eps);
    }
    var["ShiftFlors"] = NewMatrix(M, K, shifted);
    for (std::size_t k = 0; k < K; ++k) {
        var["k"] = mlfScalar(static_cast<double>(k + 1));
        if (k >= cols) mlfError("Index exceeds matrix dimensions.");
        const std::vector<double> column(temps.begin() + static_cast<std::ptrdiff_t>(Mt * k),
                                         temps.begin() + static_cast<std::ptrdiff_t>(Mt * (k + 1)));
        std::vector<double> T = column, F(flors.begin() + static_cast<std::ptrdiff_t>(M * k),
                                          flors.begin() + static_cast<std::ptrdiff_t>(M * (k + 1)));
        std::vector<double> S(shifted.begin() + static_cast<std::ptrdiff_t>(M * k),
                              shifted.begin() + static_cast<std::ptrdiff_t>(M * (k + 1)));
        if (Mt != M) mlfError("csaps: the data sites and the values differ in length.");
        // Repeated temperatures: the distinct ones, ascending, with the reading at each one's last occurrence.
        {
            TVar col, last, distinct;
            col = NewColumn(column);
            mxArray* lastIdx = nullptr;
            distinct = mlfUnique(&lastIdx, col);
            last = lastIdx;
            if (mxGetNumberOfElements(distinct) < column.size()) {
                const std::vector<double> pick = Doubles(last);
                T = Doubles(distinct);
                std::vector<double> f, s;
                for (double p : pick) {
                    f.push_back(F[static_cast<std::size_t>(p) - 1]);
                    s.push_back(S[static_cast<std::size_t>(p) - 1]);
                }
                F = f;
                S = s;
            }
        }
        var["TEMPS"] = NewColumn(T);
        var["FLORS"] = NewColumn(F);
        var["SHIFTFLORS"] = NewColumn(S);
        var["Weight"] = NewColumn(std::vector<double>(F.size(), 1.0));
        // A curve needs two readings at distinct temperatures, flat or not, to be a curve at all.
        std::size_t usable = 0;
        for (std::size_t i = 0; i < T.size() && i < F.size(); ++i)
            if (!std::isnan(T[i]) && !std::isnan(F[i])) ++usable;
        if (usable < 2) mlfError("csaps: at least two data sites are needed.");
        const double hi = Extreme<true>(F.data(), F.size()).first, lo = Extreme<false>(F.data(), F.size()).first;
        if (hi == lo) { // a flat curve
            for (std::size_t i = 0; i < NumPoints; ++i) smoothed[i + NumPoints * k] = hi;
            noise[k] = 0;
            continue;
        }
        TVar fitted, resampled;
        fitted = Smooth(T, F, var["SmoothedTemps"]);
        const std::vector<double> f = Doubles(fitted);
        std::copy(f.begin(), f.end(), smoothed.begin() + static_cast<std::ptrdiff_t>(NumPoints * k));
        resampled = Smooth(T, S, NewColumn(column));
        var["ResampleShiftFlors"] = mxDuplicateArray(resampled);
        const std::vector<double> r = Doubles(resampled);
        // The misfit over the measured points whose temperature and value are numbers.
        double scale = 0, sum = 0;
        for (std::size_t i = 0; i < M; ++i) {
            const double d = r[i] - shifted[i + M * k];
            if (std::isnan(d)) continue;
            const double a = std::fabs(d);
            if (a > scale) {
                sum = sum * (scale / a) * (scale / a) + 1;
                scale = a;
            } else if (a > 0) {
                sum += (a / scale) * (a / scale);
            }
        }
        noise[k] = static_cast<double>(NumPoints) * (scale * std::sqrt(sum)) / static_cast<double>(NumPoints);
    }
    std::vector<double> deriv(NumPoints * K);
    for (std::size_t k = 0; k < K; ++k) {
        const double* s = &smoothed[NumPoints * k];
        double* d = &deriv[NumPoints * k];
        for (std::size_t r = 1; r + 1 < NumPoints; ++r) d[r] = s[r + 1] - s[r - 1];
        d[0] = d[1];
        d[NumPoints - 1] = d[NumPoints - 2];
        for (std::size_t r = 0; r < NumPoints; ++r) d[r] /= 2 * dT;
    }
    var["SmoothedFlors"] = NewMatrix(NumPoints, K, smoothed);
    var["SmoothedDFlors"] = NewMatrix(NumPoints, K, deriv);
    var["MeltNoise"] = NewColumn(noise);
}

void Body(int, mxArray** out, mxArray* const* in) {
    TVariables var;
    const int token = mclEnterTryContext();
    try {
        mlfEnterNewContext(0, 0);
        try {
            Work(var, in);
        } catch (...) {
            mlfRestorePreviousContext(0, 0);
            throw;
        }
        mlfRestorePreviousContext(0, 0);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        // Every variable under its own name, in character-code order: a first save makes the file, a second adds.
        for (const char* name : {"FLORS", "K", "Kt", "M", "MeltNoise", "Mt", "NumPoints", "ResampleShiftFlors", "SHIFTFLORS",
                                 "Scale", "Shift", "ShiftFlors", "SmoothParam", "SmoothedDFlors", "SmoothedFlors",
                                 "SmoothedTemps", "TEMPS", "Tmax", "Tmin", "Weight", "dT", "flors", "k", "temps"})
            (void)var[name];
        std::vector<TNamed> first, second;
        std::size_t i = 0;
        for (auto& [name, value] : var.Vars) (i++ < var.Vars.size() / 2 ? first : second).push_back({name.c_str(), value.A});
        WriteDump(DumpName, {first, second});
        for (int k = 0; k < 4; ++k) Set(out[k], mclCreateEmptyArray());
        return;
    }
    Move(out[0], var["SmoothedTemps"]);
    Move(out[1], var["SmoothedFlors"]);
    Move(out[2], var["SmoothedDFlors"]);
    Move(out[3], var["MeltNoise"]);
}

} // namespace ScanCore::Smoother

using namespace ScanCore::Smoother;

TN_CALIB_EXPORT mxArray* mlfMeltSmoother(mxArray** SmoothedFlors, mxArray** SmoothedDFlors, mxArray** MeltNoise,
                                         mxArray* temps, mxArray* flors) {
    mxArray** outs[3] = {SmoothedFlors, SmoothedDFlors, MeltNoise};
    mxArray* ins[2] = {temps, flors};
    return ArrayEntry(Routine, outs, ins);
}

TN_CALIB_EXPORT void mlxMeltSmoother(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
