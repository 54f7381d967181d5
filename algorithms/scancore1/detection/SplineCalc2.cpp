// SplineCalc2: the crossing point of one curve as the abscissa where a fitted smooth model has its largest
// second derivative. The model is a baseline line before x1 and a plateau line after x2, joined by a quintic
// blend that matches both lines' values and slopes with zero curvature at the joins; it is fitted to the raw
// signal by weighted absolute residuals with the simplex search, from a start built on a smoothed copy, and
// the blend's third derivative is solved in closed form.

#include "algorithms/scancore1/detection/DetectionRoutines.h"
#include "algorithms/scancore1/detection/WellWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace ScanCore::Detection {

namespace {

// Blend polynomials in t (coefficients of t^5 .. 1) and their third derivatives (t^2 .. 1).
constexpr double p0[6] = {-6, 15, -10, 0, 0, 1};
constexpr double p1[6] = {-3, 8, -6, 0, 1, 0};
constexpr double p3[6] = {6, -15, 10, 0, 0, 0};
constexpr double p4[6] = {-3, 7, -4, 0, 0, 0};
constexpr double p0ppp[3] = {-360, 360, -60};
constexpr double p1ppp[3] = {-180, 192, -36};
constexpr double p3ppp[3] = {360, -360, 60};
constexpr double p4ppp[3] = {-180, 168, -24};

constexpr double NODES_TO_KEEP = 7, TOLERANCE = 1e-6, DiffusionPasses = 10, DiffusionStep = 0.125;
constexpr double MaxIter = 100, MaxFunEvals = 500;

// Horner's scheme of a quintic (as the run time's polyval), here inline: the fit evaluates it most.
inline double Quintic(const double* p, double t) {
    double v = 0;
    for (int k = 0; k < 6; ++k) v = v * t + p[k];
    return v;
}

double Blend(double x, double m1, double b1, double m2, double b2, double x1, double x2) {
    const double left = m1 * x1 + b1, right = m2 * x2 + b2, h = x2 - x1, t = (x - x1) / h;
    return left * Quintic(p0, t) + m1 * Quintic(p1, t) * h + right * Quintic(p3, t) + m2 * Quintic(p4, t) * h;
}

// A method test: the text equals the method's name or a leading part of it.
bool Method(const std::string& whichCall, const char* name) {
    return whichCall.size() <= std::strlen(name) && std::strncmp(whichCall.c_str(), name, whichCall.size()) == 0;
}

// Index into a 1-based position list as the run time does.
std::size_t Position(double k, std::size_t m) {
    if (!(k >= 1) || k != std::floor(k)) mlfError("Subscript indices must either be real positive integers or logicals.");
    if (k > static_cast<double>(m)) mlfError("Index exceeds matrix dimensions.");
    return static_cast<std::size_t>(k);
}

} // namespace

double ErrorFunction(const double* s, const double* x, const double* y, const double* weight, std::size_t m) {
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(s[k])) return std::numeric_limits<double>::infinity();
    const double m1 = s[0], b1 = s[1], m2 = s[2], b2 = s[3], x1 = s[4], x2 = s[5];
    // The blend as one quintic in t (its four parts summed once per parameter vector, not per abscissa).
    const double left = m1 * x1 + b1, right = m2 * x2 + b2, h = x2 - x1;
    double q[6];
    for (int k = 0; k < 6; ++k) q[k] = left * p0[k] + m1 * h * p1[k] + right * p3[k] + m2 * h * p4[k];
    double error = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const double X = x[k];
        double approx = 0;
        if (x1 <= X && X <= x2)
            approx = Quintic(q, (X - x1) / h);
        else if (X > x2)
            approx = m2 * X + b2;
        else if (X < x1)
            approx = m1 * X + b1;
        error += std::fabs(weight[k] * (y[k] - approx));
    }
    if (x2 < x1) error += std::fabs(x2 - x1);
    if (m > 0 && x1 < x[0]) error += std::fabs(x1 - x[0]);
    if (m > 0 && x2 > x[m - 1]) error += std::fabs(x2 - x[m - 1]);
    return error;
}

namespace {

// Readings the ordered misfit takes at most (a run's cycles; longer ones take the general path).
constexpr std::size_t MaxOrderedReadings = 256;

// Abscissae finite and ascending (as a run's cycles are): the baseline, blend and plateau parts of the model are
// then three runs of them.
bool Ascending(const double* x, std::size_t m) {
    if (m > MaxOrderedReadings) return false;
    for (std::size_t k = 0; k < m; ++k)
        if (!std::isfinite(x[k]) || (k > 0 && !(x[k - 1] <= x[k]))) return false;
    return true;
}

// ErrorFunction on ascending abscissae: the same terms, each from the part of the model its abscissa falls in,
// found once for the runs of readings instead of tested reading by reading, so that the terms can be worked out
// side by side; they are then added up one after the other from the first, as ErrorFunction adds them.
// Where the processor has 256-bit vectors the terms are worked out four at a time (each term's arithmetic the
// same: no fused steps). Under the thread sanitizer there is one build: the choice between builds is made while
// the program is being loaded, before the sanitizer's run time is set up, and its instrumented chooser crashes
// the program linked with these routines before main.
#if defined(__SANITIZE_THREAD__)
#define TN_AVX2_CLONES
#else
#define TN_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
TN_AVX2_CLONES double OrderedErrorFunction(const double* s, const double* x, const double* y, const double* weight,
                                           std::size_t m) {
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(s[k])) return std::numeric_limits<double>::infinity();
    const double m1 = s[0], b1 = s[1], m2 = s[2], b2 = s[3], x1 = s[4], x2 = s[5];
    const double left = m1 * x1 + b1, right = m2 * x2 + b2, h = x2 - x1;
    double q[6];
    for (int k = 0; k < 6; ++k) q[k] = left * p0[k] + m1 * h * p1[k] + right * p3[k] + m2 * h * p4[k];
    // Readings after x2 are on the plateau line; of those before, the ones from x1 on are in the blend. The
    // abscissae ascend, so the runs' ends are counts (taken without a branch per reading).
    std::size_t i2 = 0, below = 0;
    for (std::size_t k = 0; k < m; ++k) {
        i2 += x[k] > x2 ? 0 : 1;
        below += x[k] < x1 ? 1 : 0;
    }
    const std::size_t i1 = std::min(below, i2);
    double term[MaxOrderedReadings];
    for (std::size_t k = 0; k < i1; ++k) term[k] = std::fabs(weight[k] * (y[k] - (m1 * x[k] + b1)));
    for (std::size_t k = i1; k < i2; ++k) term[k] = std::fabs(weight[k] * (y[k] - Quintic(q, (x[k] - x1) / h)));
    for (std::size_t k = i2; k < m; ++k) term[k] = std::fabs(weight[k] * (y[k] - (m2 * x[k] + b2)));
    double error = 0;
    for (std::size_t k = 0; k < m; ++k) error += term[k];
    if (x2 < x1) error += std::fabs(x2 - x1);
    if (m > 0 && x1 < x[0]) error += std::fabs(x1 - x[0]);
    if (m > 0 && x2 > x[m - 1]) error += std::fabs(x2 - x[m - 1]);
    return error;
}

} // namespace

double D2Max(const double* s, bool noMaximumPositive) {
    const double A1 = s[0], B1 = s[1], A2 = s[2], B2 = s[3], X1 = s[4], X2 = s[5];
    const double left = A1 * X1 + B1, right = A2 * X2 + B2;
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = left * p0ppp[k] + A1 * p1ppp[k] + right * p3ppp[k] + A2 * p4ppp[k];
    double rad = c[1] * c[1] - 4 * c[0] * c[2];
    if (rad < 0) return noMaximumPositive ? std::numeric_limits<double>::infinity()
                                          : -std::numeric_limits<double>::infinity();
    rad = std::sqrt(rad);
    double r;
    if (c[0] == 0) {
        r = -c[2] / c[1];
    } else {
        const double r1 = -(c[1] + rad) / (2 * c[0]), r2 = -(c[1] - rad) / (2 * c[0]);
        r = 2 * c[0] * r1 + c[1] < 0 ? r1 : r2;
    }
    return X1 + r * (X2 - X1);
}

double C2Fit(double x, const double* s) {
    const double m1 = s[0], b1 = s[1], m2 = s[2], b2 = s[3], x1 = s[4], x2 = s[5];
    if (x < x1) return m1 * x + b1;
    if (x > x2) return m2 * x + b2;
    return Blend(x, m1, b1, m2, b2, x1, x2);
}

double SplineObjective(const double* s, const TAmoebaData& d) {
    return d.Ascending ? OrderedErrorFunction(s, d.X, d.Y, d.Weight, d.M) : ErrorFunction(s, d.X, d.Y, d.Weight, d.M);
}

namespace {
double FminsearchObjective(const double* s, void* data) {
    return SplineObjective(s, *static_cast<const TAmoebaData*>(data));
}
} // namespace

double SplineCalc2(const std::string& whichCall, const TVec& x, const TVec& y, int special, const double* newX1,
                   bool noMaximumPositive) {
    const std::size_t m = x.size();
    if (y.size() < m) mlfError("Index exceeds matrix dimensions.");
    // Residual weights: where the resampled signal bends strongly. They depend on the readings alone, and a
    // curve's second estimate (started elsewhere) fits the same readings: the last weights are kept per thread.
    struct TWeights {
        TVec Y, Weight;
    };
    thread_local TWeights last;
    if (last.Y.size() != y.size() || last.Weight.size() != m ||
        (!y.empty() && std::memcmp(last.Y.data(), y.data(), y.size() * sizeof(double)) != 0)) {
        last.Y.clear();
        TVec weight = SampledSecondDerivative(FourierSmoothingThreshhold(y, 0));
        if (weight.size() != m) mlfError("Matrix dimensions must agree.");
        weight[0] = 0;
        weight[m - 2] = weight[m - 3] / 2;
        weight[m - 1] = 0;
        double sum = 0;
        for (double& w : weight) {
            w = std::fabs(w);
            sum += w;
        }
        const double lift = sum / static_cast<double>(m) / 4;
        for (double& w : weight) w += lift;
        last.Weight = std::move(weight);
        last.Y = y;
    }
    const TVec weight = last.Weight;

    const bool calc1 = Method(whichCall, "Calc1"), calc2 = Method(whichCall, "Calc2");
    if (calc2) special = 0;
    if (special < 0) special = 0;
    const TVec fa = special ? FourierSmoothingNodes(y, NODES_TO_KEEP) : DiffusionFilter(y, DiffusionPasses, DiffusionStep);
    double x1;
    if (calc1) {
        const TVec d2 = SampledSecondDerivative(fa);
        x1 = static_cast<double>(Extreme<true>(d2.data(), d2.size()).second) - 1;
    } else {
        if (!newX1) mlfError("SplineCalc2: the start of the blend (NewX1) must be a scalar.");
        x1 = *newX1;
    }
    const double xm = x[m - 1];
    const double x2 = (x1 + xm) / 2;
    const double i = std::trunc(0.75 * x1) + 1, j = std::trunc(0.25 * (x2 + xm)) + 1;
    double p1[2] = {0, 0}, p2[2];
    const std::size_t ii = Position(i, m), jj = Position(j, fa.size());
    if (ii == jj) mclPolyfit(x.data(), fa.data(), ii, 1, p1, nullptr);
    mclPolyfit(x.data() + (jj - 1), fa.data() + (jj - 1), m - (jj - 1), 1, p2, nullptr);
    double guess[6] = {p1[0], p1[1], p2[0], p2[1], x1, x2};
    TAmoebaData data{x.data(), y.data(), weight.data(), m, Ascending(x.data(), m)};
    const mclFminsearchOptions options{MaxIter, MaxFunEvals, TOLERANCE, 1e-4};
    {
        TFitWarningsOff off;
        mclFminsearch(FminsearchObjective, &data, 6, guess, &options, nullptr, nullptr, nullptr);
    }
    return D2Max(guess, noMaximumPositive);
}

double SplineCalc(const std::string& whichCall, const TVec& x, const TVec& y, int special, const double* newX1) {
    return SplineCalc2(whichCall, x, y, special, newX1, true);
}

} // namespace ScanCore::Detection
