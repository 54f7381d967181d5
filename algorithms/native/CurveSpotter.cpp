// Amplification curve detector: every curve is cleaned (spikes, smoothing, linear drift), judged by a few hard
// rules, and otherwise scored on nine shape features of its normalised form.

#include "algorithms/native/MatlabInterface.h"
#include "algorithms/native/SmoothingSpline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Gives each fluorescence curve a call of 1, 0 or -1, a score, the size of its rise and, if asked,
// its nine feature values. mexFunction enters the frame of CMatlabInterface, whose steps fill the
// members of TCurveSpotterInterface in order, and Compute runs Curve once per curve. In Curve the
// rules set a decision that stays NaN while none has spoken, and the weighted features settle the
// call only in that case. One TDetector, built per call, serves all curves; the free functions
// supply fits, extremes and deviations.
class CCurveSpotter {
public:
    CCurveSpotter() {}
    CCurveSpotter& operator=(const CCurveSpotter&) { return *this; }
};

struct Quadfitter {
    int n;
    double* x;
    double* y;
    double* fit;
};

extern "C" {

int nCurveSpotter = 0;
int fnCurveSpotter(void) { return 42; }

// Least squares from running sums over first to last, both included. A null x stands for 1-based
// positions: samples 3, 5, 7 at indices 0 to 2 give slope 2 and intercept 1, and the line must
// then be evaluated at i + 1. A zero divisor, as with one sample, gives slope 0 and the mean as
// intercept.
void LinearFitRange(const double* x, const double* y, int first, int last, double* slope, double* intercept) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = last - first + 1;
    for (int i = first; i <= last; ++i) {
        const double xi = x ? x[i] : i + 1.0;
        sx += xi;
        sy += y[i];
        sxx += xi * xi;
        sxy += xi * y[i];
    }
    const double d = n * sxx - sx * sx;
    const double b = d != 0.0 ? (n * sxy - sx * sy) / d : 0.0;
    if (slope) *slope = b;
    if (intercept) *intercept = n > 0 ? (sy - b * sx) / n : 0.0;
}

void LinearFit(const double* x, const double* y, int n, double* slope, double* intercept) {
    LinearFitRange(x, y, 0, n - 1, slope, intercept);
}

double MinRange(const double* v, int first, int last) {
    double m = v[first];
    for (int i = first + 1; i <= last; ++i) m = std::min(m, v[i]);
    return m;
}
double Min(const double* v, int n) { return MinRange(v, 0, n - 1); }

double MaxRange(const double* v, int first, int last) {
    double m = v[first];
    for (int i = first + 1; i <= last; ++i) m = std::max(m, v[i]);
    return m;
}
double Max(const double* v, int n) { return MaxRange(v, 0, n - 1); }

double SumRange(const double* v, int first, int last) {
    double s = 0;
    for (int i = first; i <= last; ++i) s += v[i];
    return s;
}
double MeanRange(const double* v, int first, int last) { return SumRange(v, first, last) / (last - first + 1); }
double Mean(const double* v, int n) { return MeanRange(v, 0, n - 1); }

double SumSqRange(const double* v, int first, int last) {
    double s = 0;
    for (int i = first; i <= last; ++i) s += v[i] * v[i];
    return s;
}
double SumSq(const double* v, int n) { return SumSqRange(v, 0, n - 1); }

double LpDistRange(const double* a, const double* b, int first, int last, double p) {
    double s = 0;
    for (int i = first; i <= last; ++i) s += std::pow(a[i] - b[i], p);
    return std::pow(s, 1.0 / p);
}
double LpDist(const double* a, const double* b, int n, double p) { return LpDistRange(a, b, 0, n - 1, p); }

// Uses the divisor m - 1. Rounding can push the variance of a nearly constant range below zero, so
// that case returns 0 and never reaches sqrt.
double StdDevRange(const double* v, int first, int last) {
    const double m = last - first + 1;
    if (m < 2) return 0.0;
    const double s = SumRange(v, first, last), ss = SumSqRange(v, first, last);
    const double var = (ss - s * s / m) / (m - 1);
    return var > 0 ? std::sqrt(var) : 0.0;
}
double StdDev(const double* v, int n) { return StdDevRange(v, 0, n - 1); }

int Round(double x) { return static_cast<int>(std::floor(x + 0.5)); }

void FillArithmetic(int* values, int start, int n, int step) {
    for (int i = 0; i < n; ++i) values[i] = start + step * i;
}

int Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Returns the sign because a difference such as 0.3 would become 0 as an int and count as equal.
int CompareDouble(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

void SortDouble(double* values, int n) {
    if (n > 1) std::qsort(values, static_cast<std::size_t>(n), sizeof(double), CompareDouble);
}

// The window starts at i, so a caller passes the centre minus 2 and keeps i + 4 inside the array.
// Sorting a copy leaves the curve in order.
double Median5(const double* values, int i) {
    double v[5] = {values[i], values[i + 1], values[i + 2], values[i + 3], values[i + 4]};
    SortDouble(v, 5);
    return v[2];
}

// Each array gets at least one zeroed element, even for n = 0. The fitter owns them until
// FreeQuadfitter, so filling it again without that call loses the earlier arrays.
void FillQuadfitter(Quadfitter* fitter, int n) {
    fitter->n = n;
    fitter->x = new double[static_cast<std::size_t>(std::max(n, 1))]();
    fitter->y = new double[static_cast<std::size_t>(std::max(n, 1))]();
    fitter->fit = new double[static_cast<std::size_t>(std::max(n, 1))]();
}

void FreeQuadfitter(Quadfitter* fitter) {
    delete[] fitter->x;
    delete[] fitter->y;
    delete[] fitter->fit;
    fitter->x = fitter->y = fitter->fit = nullptr;
    fitter->n = 0;
}

// Returns the largest absolute distance from the least-squares parabola. A null x means 0-based
// positions here, unlike in LinearFitRange. If the determinant is 0, the coefficients stay 0 and
// the result is the largest absolute y.
double CalcMaxQuadResidue(const double* x, const double* y, int n) {
    if (n < 1) return 0.0;
    double s0 = n, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (int i = 0; i < n; ++i) {
        const double xi = x ? x[i] : i, x2 = xi * xi;
        s1 += xi;
        s2 += x2;
        s3 += x2 * xi;
        s4 += x2 * x2;
        t0 += y[i];
        t1 += xi * y[i];
        t2 += x2 * y[i];
    }
    // Cramer's rule on the normal equations of c0 + c1 x + c2 x^2.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
        return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    };
    const double D = det3(s0, s1, s2, s1, s2, s3, s2, s3, s4);
    double c0 = 0, c1 = 0, c2 = 0;
    if (D != 0.0) {
        c0 = det3(t0, s1, s2, t1, s2, s3, t2, s3, s4) / D;
        c1 = det3(s0, t0, s2, s1, t1, s3, s2, t2, s4) / D;
        c2 = det3(s0, s1, t0, s1, s2, t1, s2, s3, t2) / D;
    }
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        const double xi = x ? x[i] : i;
        worst = std::max(worst, std::fabs(y[i] - (c0 + c1 * xi + c2 * xi * xi)));
    }
    return worst;
}

} // extern "C"

namespace {

// Bounds in the index order shared by Features, the weights and the Tests output; Curve clamps to
// them so that one extreme feature cannot swamp the sum.
constexpr double Lower[9] = {-0.9088, 0.002438, 0, 0.000164, 2.0735e-07, 1, 0.0008367, 0.04447, 17.66};
constexpr double Upper[9] = {0.9945, 0.3339, 1.119, 9.211, 0.1719, 25.09, 0.3981, 4.233, 2115};
// A marked feature enters as log(value - Lower + 1), which is 0 at its lower bound; feature 7 then
// tops out at log(5.18853), about 1.65.
constexpr bool LogTransform[9] = {false, false, false, true, true, false, false, true, false};

// The detector's state for one call.
class TDetector {
public:
    TDetector(int n, double eps, double nan) : N(n), Eps(eps), NaN(nan), X(static_cast<std::size_t>(n)) {
        for (int i = 0; i < n; ++i) X[static_cast<std::size_t>(i)] = i;
    }

    // The spline receives s / (1 - s), about 2.33 for 0.7 and 1 for 0.5, so s must stay below 1.
    void Smooth(const std::vector<double>& y, double s, std::vector<double>& out) {
        FSpline.Fit(X.data(), y.data(), N, s / (1.0 - s));
        out = FSpline.KnotValues();
    }

    static double Distance(const std::vector<double>& a, const std::vector<double>& b) {
        double s = 0;
        for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(s);
    }

    // In each of twelve passes an inner sample becomes 3/4 of itself plus 1/8 of each neighbour,
    // while both ends stay fixed. A straight line survives apart from rounding, so the residuals
    // measure the roughness taken away.
    void Diffuse(const std::vector<double>& v, std::vector<double>& out, double& meanResidual, double& residualNorm) {
        out = v;
        std::vector<double> prev;
        for (int pass = 0; pass < 12; ++pass) {
            // A pass must read only the previous pass; updating in place would mix new left
            // neighbours with old right ones.
            prev = out;
            for (int i = 1; i + 1 < N; ++i) out[static_cast<std::size_t>(i)] = prev[static_cast<std::size_t>(i)] + (prev[static_cast<std::size_t>(i - 1)] - 2 * prev[static_cast<std::size_t>(i)] + prev[static_cast<std::size_t>(i + 1)]) / 8.0;
        }
        double sa = 0, ss = 0;
        for (int i = 0; i < N; ++i) {
            const double d = out[static_cast<std::size_t>(i)] - v[static_cast<std::size_t>(i)];
            sa += std::fabs(d);
            ss += d * d;
        }
        meanResidual = sa / N;
        residualNorm = std::sqrt(ss);
    }

    // Replaces a sample by its five-point median when the curvature signs around it are mixed and
    // it lies over four noise units from the smooth curve. An upward spike gives +1, -1, +1, sum
    // 1; a steady bend gives 3 or -3 and is kept. Medians come from v, so one replacement does not
    // influence the next.
    std::vector<double> RemoveSpikes(const std::vector<double>& v, const std::vector<double>& smooth, double noise) const {
        std::vector<double> out = v;
        std::vector<int> sgn(static_cast<std::size_t>(N), 0);
        for (int i = 1; i + 1 < N; ++i) sgn[static_cast<std::size_t>(i)] = Sign(v[static_cast<std::size_t>(i + 1)] - 2 * v[static_cast<std::size_t>(i)] + v[static_cast<std::size_t>(i - 1)]);
        for (int i = 2; i <= N - 3; ++i) {
            const int s = sgn[static_cast<std::size_t>(i - 1)] + sgn[static_cast<std::size_t>(i)] + sgn[static_cast<std::size_t>(i + 1)];
            if (std::abs(s) == 1 && std::fabs(v[static_cast<std::size_t>(i)] - smooth[static_cast<std::size_t>(i)]) > 4 * noise)
                out[static_cast<std::size_t>(i)] = Median5(v.data(), i - 2);
        }
        return out;
    }

    // Finds the strongest upward bend: the largest second difference from index 5 on with positive
    // neighbours, the earliest on a tie. With none it returns 1, which Curve treats as no rise
    // because it is not above 5.
    double PeakPosition(const std::vector<double>& v) const {
        std::vector<double> d(static_cast<std::size_t>(N), 0.0);
        for (int i = 1; i + 1 < N; ++i) d[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i - 1)] - 2 * v[static_cast<std::size_t>(i)] + v[static_cast<std::size_t>(i + 1)];
        // d is defined for 1 .. N - 2: a neighbour beyond that is never positive.
        auto at = [&](int i) { return i >= 1 && i <= N - 2 ? d[static_cast<std::size_t>(i)] : 0.0; };
        int b = -1;
        for (int i = 5; i <= N - 2; ++i)
            if (at(i - 1) > 0 && at(i) > 0 && at(i + 1) > 0 && (b < 0 || at(i) > at(b))) b = i;
        if (b < 0) return 1.0;
        // Refines the position between b and b + 1: at(b) = 4, dp = 1 and dn = 2 give b + 3 / 5. A
        // result outside that interval, or NaN from 0 / 0, falls back to b.
        const double dn = (b + 2 <= N - 2 && at(b + 2) >= 0) ? at(b + 1) : 0.0;
        const double dp = (b - 2 >= 7 && at(b - 2) >= 0) ? at(b - 1) : 0.0;
        const double pos = b + (at(b) - dp) / ((at(b) - dp) - (dn - at(b)));
        return (pos >= b && pos <= b + 1) ? pos : b;
    }

    // The nine features of the normalised curve P.
    void Features(const std::vector<double>& P, double f[9]) {
        const double* p = P.data();
        const double maxP = Max(p, N), minP = Min(p, N);
        // Late level minus early level over seven samples each; with N = 9 both windows are 1 to 7
        // and the result is 0.
        f[0] = MeanRange(p, N - 8, N - 2) - MeanRange(p, 1, 7);
        {
            double a, b;
            LinearFit(X.data(), p, N, &a, &b);
            std::vector<double> r(static_cast<std::size_t>(N));
            for (int i = 0; i < N; ++i) r[static_cast<std::size_t>(i)] = p[i] - (a * i + b);
            f[1] = StdDev(r.data(), N);
        }
        {
            // The steepest logit slope among eight-sample windows with at least six usable points,
            // floored at 0. Only samples with z between about 0.018 and 0.982 are usable, which
            // keeps the logarithm away from both ends of the scale.
            const double range = maxP - minP;
            f[2] = 0;
            if (range != 0.0) {
                std::vector<double> logit(static_cast<std::size_t>(N), 0.0);
                std::vector<char> valid(static_cast<std::size_t>(N), 0);
                int count = 0;
                for (int i = 0; i < N; ++i) {
                    const double z = Eps + (p[i] - minP) / (range - 2 * Eps);
                    const double odds = z / (1 - z);
                    if (odds > std::exp(-4.0) && odds < std::exp(4.0)) {
                        valid[static_cast<std::size_t>(i)] = 1;
                        logit[static_cast<std::size_t>(i)] = std::log(odds);
                        ++count;
                    }
                }
                if (count >= 7) {
                    for (int i = 0; i + 7 < N; ++i) {
                        double sx = 0, sy = 0, sxx = 0, sxy = 0;
                        int m = 0;
                        for (int j = i; j <= i + 7; ++j)
                            if (valid[static_cast<std::size_t>(j)]) {
                                sx += j;
                                sy += logit[static_cast<std::size_t>(j)];
                                sxx += static_cast<double>(j) * j;
                                sxy += j * logit[static_cast<std::size_t>(j)];
                                ++m;
                            }
                        if (m < 6) continue;
                        const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
                        f[2] = std::max(f[2], slope);
                    }
                }
            }
        }
        {
            // Takes the flattest nine-sample window as baseline, the first on a tie. If no slope
            // beats the start value, the first nine samples serve.
            double best = 10 * maxP + 1000 * Eps, a = 0, b = 0;
            int start = 0;
            for (int i = 0; i + 8 < N; ++i) {
                double s, c;
                LinearFitRange(X.data(), p, i, i + 8, &s, &c);
                if (std::fabs(s) < best) {
                    best = std::fabs(s);
                    start = i;
                    a = s;
                    b = c;
                }
            }
            if (best == 10 * maxP + 1000 * Eps) LinearFitRange(X.data(), p, 0, 8, &a, &b);
            std::vector<double> r(static_cast<std::size_t>(N));
            for (int i = 0; i < N; ++i) r[static_cast<std::size_t>(i)] = p[i] - (a * i + b);
            // The largest excess over the extended baseline, in units of the scatter inside its
            // window; 1000 * Eps prevents division by 0 when that window is perfectly straight.
            f[3] = MaxRange(r.data(), start + 8, N - 1) / (StdDevRange(r.data(), start, start + 8) + 1000 * Eps);
        }
        {
            std::vector<double> s;
            Smooth(P, 0.5, s);
            std::vector<double> r(static_cast<std::size_t>(N));
            for (int i = 0; i < N; ++i) r[static_cast<std::size_t>(i)] = p[i] - s[static_cast<std::size_t>(i)];
            f[4] = StdDev(r.data(), N);
        }
        {
            bool any = false;
            double best = 0;
            // Path length over net rise across seven samples, keeping the smallest ratio: 1 means
            // a purely rising stretch, while 0, 1, 2, 1, 2, 3, 4 gives 6 / 4 = 1.5.
            for (int i = 3; i <= N - 5; ++i) {
                const double rise = p[i + 3] - p[i - 3];
                if (!(rise > 0)) continue;
                double path = 0;
                for (int j = i - 3; j <= i + 2; ++j) path += std::fabs(p[j + 1] - p[j]);
                const double ratio = path / rise;
                if (!any || ratio < best) best = ratio;
                any = true;
            }
            f[5] = any ? best : 100000 * maxP + 100000;
        }
        {
            // Tries each s as a corner shared by a five-sample line on either side. f6 is the
            // sharpest upward turn as an angle, f7 the largest gap between the lines at s + 4
            // relative to their scatter, and f8 that same gap times the 1-based position, so f7
            // and f8 must be updated together.
            double f6 = -10, f7 = -100 * maxP, f8 = Lower[8];
            for (int s = 4; s <= N - 5; ++s) {
                double sa, ca, sb, cb;
                LinearFitRange(X.data(), p, s - 4, s, &sa, &ca);
                LinearFitRange(X.data(), p, s, s + 4, &sb, &cb);
                f6 = std::max(f6, std::atan(sb - sa));
                const double jump = (sb * (s + 4) + cb) - (sa * (s + 4) + ca);
                double r[10];
                for (int j = 0; j <= 4; ++j) {
                    r[j] = p[s + j] - (sb * (s + j) + cb);
                    r[5 + j] = p[s - j] - (sa * (s - j) + ca);
                }
                const double sd = StdDev(r, 10);
                if (sd > 0) {
                    const double z = jump / sd;
                    if (z > f7) {
                        f7 = z;
                        f8 = (s + 1) * z;
                    }
                }
            }
            f[6] = f6;
            f[7] = f7;
            f[8] = f8;
        }
    }

    int N;
    double Eps, NaN;
    std::vector<double> X;
    NativeMath::TSmoothingSpline FSpline;
};

class TCurveSpotterInterface : public CMatlabInterface {
public:
    int IsKnownCommand() override { mexErrMsgTxt("CurveSpotter takes no command."); }

    void PrintUsage(int) override {
        mexPrintf("\t [Call,CallScore,FluorChange,ErrMsg, <Tests>] = ");
        mexPrintf("\t CurveSpotter(ScoreWeight,Fluor,ICFlag, <Thresholds>)\n");
    }

    // Fail takes the 0-based argument index and the expected size. The count is tested first
    // because the later tests index prhs, and ReadInputs and Curve rely on these shapes without
    // checking again.
    e_error CheckInputs(int nrhs, const mxArray* prhs[]) override {
        if (nrhs > 4) return Fail(e_TooManyInputs, 0);
        if (nrhs < 3) return Fail(e_TooFewInputs, 0);
        for (int i = 0; i < nrhs; ++i)
            if (!mxIsDouble(prhs[i])) return Fail(e_IllegalValue, i);
        if (mxGetN(prhs[0]) != 10) return Fail(e_WrongCols, 0, 10);
        if (mxGetM(prhs[0]) != 1) return Fail(e_WrongRows, 0, 1);
        // The windows of the features need 9 cycles; a fourth dimension has no place in the outputs.
        if (mxGetM(prhs[1]) < 9 || mxGetNumberOfDimensions(prhs[1]) > 3) return Fail(e_WrongRows, 1, 9);
        if (mxGetM(prhs[2]) != 2) return Fail(e_WrongRows, 2, 2);
        // The second dimension is read directly because mxGetN multiplies together all dimensions
        // after the first.
        if (mxGetN(prhs[2]) != mxGetDimensions(prhs[1])[1]) return Fail(e_SameCols, 1, 2);
        if (nrhs == 4) {
            if (mxGetN(prhs[3]) == 5 && mxGetM(prhs[3]) != 1) return Fail(e_WrongRows, 3, 1);
            if (mxGetN(prhs[3]) != 5) return Fail(e_WrongCols, 3, 5);
        }
        return e_NoError;
    }

    e_error CheckOutputs(int nlhs, mxArray*[]) override {
        if (nlhs > 5) return Fail(e_TooManyOutputs, 0);
        if (nlhs < 4) return Fail(e_TooFewOutputs, 0);
        return e_NoError;
    }

    // The pointers are borrowed from the input arrays, not copied; without a fourth argument FT
    // keeps its defaults.
    void ReadInputs(int nrhs, const mxArray* prhs[]) override {
        const mwSize* d = mxGetDimensions(prhs[1]);
        FN = static_cast<int>(d[0]);
        FS = static_cast<int>(d[1]);
        FK = mxGetNumberOfDimensions(prhs[1]) == 3 ? static_cast<int>(d[2]) : 1;
        FWeights = mxGetPr(prhs[0]);
        FFluor = mxGetPr(prhs[1]);
        FIC = mxGetPr(prhs[2]);
        if (nrhs == 4) std::copy(mxGetPr(prhs[3]), mxGetPr(prhs[3]) + 5, FT);
        FEps = mxGetEps();
        FNaN = mxGetNaN();
    }

    void Allocate() override {
        const auto n = static_cast<std::size_t>(FS) * static_cast<std::size_t>(FK);
        FCall.assign(n, 0.0);
        FScore.assign(n, 0.0);
        FChange.assign(n, 0.0);
        FTests.assign(9 * n, 0.0);
        FDetector = new TDetector(FN, FEps, FNaN);
    }

    void Compute() override {
        for (int s = 0; s < FS; ++s)
            for (int k = 0; k < FK; ++k) Curve(s, k);
    }

    void WriteOutputs(int nlhs, mxArray* plhs[]) override {
        auto out = [&](const std::vector<double>& v, mwSize r, mwSize c) {
            mxArray* a = mxCreateDoubleMatrix(r, c, mxREAL);
            if (!v.empty()) std::copy(v.begin(), v.end(), mxGetPr(a));
            return a;
        };
        const auto S = static_cast<mwSize>(FS), K = static_cast<mwSize>(FK);
        plhs[0] = out(FCall, K, S);
        plhs[1] = out(FScore, K, S);
        plhs[2] = out(FChange, S, K);
        plhs[3] = mxCreateString("");
        if (nlhs == 5) {
            // Features, then s, then k: the order in which Curve fills FTests, so a flat copy is
            // enough.
            const mwSize dims[3] = {9, S, K};
            plhs[4] = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
            if (!FTests.empty()) std::copy(FTests.begin(), FTests.end(), mxGetPr(plhs[4]));
        }
    }

    void Release() override {
        delete FDetector;
        FDetector = nullptr;
    }

private:
    void Curve(int s, int k) {
        TDetector& d = *FDetector;
        const int N = FN;
        const std::size_t at = static_cast<std::size_t>(s) + static_cast<std::size_t>(k) * static_cast<std::size_t>(FS);
        const double* src = FFluor + at * static_cast<std::size_t>(N);
        const std::vector<double> y(src, src + N);
        const bool ic = static_cast<int>(FIC[2 * s]) != 0;
        const double F = FIC[2 * s + 1];
        double decision = FNaN;

        std::vector<double> sm, g, g2;
        d.Smooth(y, 0.7, sm);
        const double noise = 2 * TDetector::Distance(y, sm) / N;
        const std::vector<double> y1 = d.RemoveSpikes(y, sm, noise);
        double m1, e1;
        d.Diffuse(y1, g, m1, e1);
        // The drift line is fitted to the diffused curve from index 4 on, so the first four
        // samples cannot tilt it. The null x makes positions 1-based, hence i + 1 below.
        double slope, intercept;
        LinearFitRange(nullptr, g.data(), 4, N - 1, &slope, &intercept);
        double ss = 0;
        for (int i = 4; i < N; ++i) {
            const double r = y1[static_cast<std::size_t>(i)] - (slope * (i + 1) + intercept);
            ss += r * r;
        }
        std::vector<double> y2 = y1;
        // Subtracts the line only if it describes the curve nearly as well as diffusion does. For
        // N = 40 the line's residual norm must be below 0.4 * 36 = 14.4 times e1.
        if (16 * e1 / N > std::sqrt(ss) / (N - 4))
            for (int i = 0; i < N; ++i) y2[static_cast<std::size_t>(i)] -= slope * (i + 1) + intercept;
        double m2, e2;
        d.Diffuse(y2, g2, m2, e2);

        std::vector<double> xs(static_cast<std::size_t>(N - 4));
        for (int i = 4; i < N; ++i) xs[static_cast<std::size_t>(i - 4)] = i + 1;
        // Departure from a parabola in units of m2. A small ratio shows just a smooth bend and
        // gives -1: by default below 8, or below 32 * F for a flagged curve. A zero m2 skips the
        // test, as the quotient is then meaningless.
        const double ratio = CalcMaxQuadResidue(xs.data(), g2.data() + 4, N - 4) / m2;
        if (m2 != 0.0 && ((ic && F * FT[3] > ratio) || (!ic && ratio < FT[4]))) decision = -1;

        double change = 0;
        if (Max(g2.data(), N) == Min(g2.data(), N)) {
            decision = -1;
        } else {
            const double c = d.PeakPosition(g2);
            double lo, hi;
            // This close to the end the window of the next branch would not fit, so the rise is
            // taken up to the last sample and the decision becomes 0, replacing an earlier -1.
            if (c > N - 5) {
                lo = g2[static_cast<std::size_t>(Round(c - 1))];
                hi = g2[static_cast<std::size_t>(N - 1)];
                decision = 0;
            } else if (c > 5) {
                // Finds the extremes of eight samples around the bend. If the highest comes before
                // the lowest, the curve falls there and the rise is set to 0.
                const int first = Round(c) - 3, last = std::min(Round(c) + 4, N - 1);
                int iMin = first, iMax = first;
                for (int i = first; i <= last; ++i) {
                    if (g2[static_cast<std::size_t>(i)] < g2[static_cast<std::size_t>(iMin)]) iMin = i;
                    if (g2[static_cast<std::size_t>(i)] > g2[static_cast<std::size_t>(iMax)]) iMax = i;
                }
                lo = g2[static_cast<std::size_t>(iMin)];
                hi = g2[static_cast<std::size_t>(iMax)];
                if (iMax < iMin) lo = hi;
            } else {
                lo = hi = g2[0];
            }
            const double v = (hi - lo) / m2;
            change = v > 0 ? v : 0.0;
            const double limit = ic ? F * FT[1] : FT[0];
            // Only an undecided curve can become 1. The minimum rise FT[2] must follow, since it
            // overrides whatever was decided before.
            if (change > limit && std::isnan(decision)) decision = 1;
            if (hi - lo < FT[2]) decision = -1;
        }
        // A 1 or 0 needs one eight-sample window rising by more than 0.02 per sample, else it
        // becomes -1; an undecided curve goes on to the score.
        if (!std::isnan(decision) && decision != -1) {
            bool steep = false;
            for (int i = 0; i + 8 < N + 0 && !steep; ++i) {
                double sl;
                LinearFitRange(nullptr, g2.data(), i, i + 7, &sl, nullptr);
                steep = sl > 0.02;
            }
            if (!steep) decision = -1;
        }
        if (ic && decision == 0) decision = -1;

        std::vector<double> p0 = y2, sm2;
        // Scaling to 0..1 lets fixed feature bounds serve curves of different height; a constant
        // curve is left alone to avoid dividing by 0.
        const double lo = Min(p0.data(), N), hi = Max(p0.data(), N);
        if (hi != lo)
            for (double& v : p0) v = (v - lo) / (hi - lo);
        d.Smooth(p0, 0.7, sm2);
        const std::vector<double> P = d.RemoveSpikes(p0, sm2, 2 * TDetector::Distance(p0, sm2) / N);
        double f[9];
        // Runs even for a decided curve, because the transformed features are also an output.
        d.Features(P, f);
        double score = -FWeights[9];
        for (int i = 0; i < 9; ++i) {
            double gi = std::clamp(f[i], Lower[i], Upper[i]);
            if (LogTransform[i]) gi = std::log(gi - Lower[i] + 1);
            FTests[9 * at + static_cast<std::size_t>(i)] = gi;
            score += FWeights[i] * gi;
        }
        score = std::clamp(score, -5.0, 5.0);
        double call;
        // Without a decision, scores beyond 1 or -1 settle the call; between them it is 0, or -1
        // with score -5 for a flagged curve. A decision replaces the score by 5, 0 or -5.
        if (std::isnan(decision)) {
            if (score > 1) call = 1;
            else if (score < -1) call = -1;
            else if (ic) {
                call = -1;
                score = -5;
            } else {
                call = 0;
            }
        } else {
            call = decision;
            score = 5 * decision;
        }
        FCall[at] = call;
        FScore[at] = score;
        FChange[at] = change;
    }

    int FN = 0, FS = 0, FK = 1;
    const double *FWeights = nullptr, *FFluor = nullptr, *FIC = nullptr;
    // Defaults in order: change limit without and with the flag, minimum rise, parabola limit with
    // and without the flag. Entries 1 and 3 are multiplied by F.
    double FT[5] = {25, 50, 0.1, 32, 8};
    double FEps = 0, FNaN = 0;
    std::vector<double> FCall, FScore, FChange, FTests;
    TDetector* FDetector = nullptr;
};

} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    TCurveSpotterInterface call;
    call.Call(nlhs, plhs, nrhs, prhs);
}
