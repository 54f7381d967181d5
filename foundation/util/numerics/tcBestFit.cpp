/*
 * Numerical fitting on arrays of doubles: a simplex search that works from function values alone,
 * an iterative damped least-squares fitter with numerical derivatives, and closed-form line and
 * correlation formulas built on one shared set of sums. In the iterative fitter the setters store
 * data, errors and parameters, and Fit asks ComputeCoefficients for the normal equations at each
 * trial point. FChiSquare carries the outcome between those two, so Fit saves it before a trial
 * and puts it back when the step is rejected. Sums and quotients that may leave the range of a
 * double go through Checked, which raises instead of letting them spread.
 */
#include "foundation/util/numerics/tcBestFit.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/numerics/FloatFaults.h"
#include "foundation/util/numerics/tcMatrix.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace BaseRuntime {

using FloatFaults::Checked;

namespace {

constexpr const char* kUnit = "tcBestFit";

void Log(const std::string& line) { tcLog::Log()->LogMessage(line); }

// The general number format of the log lines: up to 15 significant digits, fixed or scientific.
std::string G(double v) { return Rtl::FloatToStr(v, 15); }

// An empty span counts as equal, since the lambda with front() is then not run. A NaN anywhere
// gives false, because it does not compare equal even to itself.
bool AllEqual(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); });
}

// One pass collects the sums that LinearRegression and PearsonsR share. The loop runs over x and
// indexes y alike, so callers compare the lengths first.
struct TSums {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    TSums(std::span<const double> x, std::span<const double> y) : n(static_cast<double>(x.size())) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            sx += x[i];
            sy += y[i];
            sxx += x[i] * x[i];
            sxy += x[i] * y[i];
            syy += y[i] * y[i];
        }
        // Checking once after the loop is enough: an infinity or NaN that enters a running sum
        // stays in it.
        Checked(sxx);
        Checked(syy);
        Checked(sxy);
    }
};

} // namespace

// ---- TMarquardt

void TMarquardt::SetTolerance(double value) { FTolerance = value <= 0 ? 1e-10 : value; }

// The field starts at 0, and with that limit Fit would stop after its first pass.
void TMarquardt::SetMaxIterations(std::int32_t value) { FMaxIterations = value <= 0 ? 100 : value; }

void TMarquardt::SetX(const TtcDoubleArray& x) {
    // FPointCount is shared by both axes, so the check applies once the other axis holds data.
    // Replacing one axis afterwards is possible with the same number of points.
    if (!FYData.Empty() && x.Length() != FPointCount)
        throw Rtl::Exception("TMarquardt.SetX: There are " + std::to_string(x.Length()) + " points in the X data but " +
                             std::to_string(FYData.Length()) + " in the Y data.");
    FPointCount = x.Length();
    FXData = x.Copy();
}

void TMarquardt::SetY(const TtcDoubleArray& y) {
    if (!FXData.Empty() && y.Length() != FPointCount)
        throw Rtl::Exception("TMarquardt.SetY: There are " + std::to_string(FXData.Length()) +
                             " points in the X data but " + std::to_string(y.Length()) + " in the Y data.");
    FPointCount = y.Length();
    FYData = y.Copy();
}

void TMarquardt::SetParameters(const TtcDoubleArray& a) {
    FParamCount = a.Length();
    FParameters = a.Copy();
    for (double& p : FParameters)
        if (p == 0) p = 1e-10;
}

bool TMarquardt::SetErrors(const TtcDoubleArray& errors) {
    if (errors.Empty()) {
        // The ones are counted by FPointCount, so with empty errors this must run after SetX or
        // SetY.
        FErrors = tcMatrix::FillSeq(1, 0, FPointCount);
        return true;
    }
    // Only a complete set of zeros means equal weights. Errors of {0, 0.5} are kept as they are,
    // and the 0 then raises when ComputeCoefficients forms its weight.
    if (std::all_of(errors.begin(), errors.end(), [](double e) { return e == 0; })) {
        FErrors = tcMatrix::FillSeq(1, 0, errors.Length());
        return true;
    }
    FErrors = errors.Copy();
    return false;
}

TtcDoubleArray TMarquardt::EvaluateModel(const TtcDoubleArray& a) {
    TtcDoubleArray y;
    y.SetLength(FXData.Length());
    FModel(FXData, y, a);
    // A model value out of range is the fault its arithmetic would have raised on a trapping unit.
    for (double v : y) Checked(v);
    return y;
}

// Builds the normal equations at params: alpha sums w * dy_j * dy_k, beta sums w * residual *
// dy_j. FChiSquare is overwritten too, so a caller that may reject the point must save the old
// value first.
void TMarquardt::ComputeCoefficients(const TtcDoubleArray& params, TtcFloatMatrix& alpha, TtcDoubleArray& beta) {
    const std::int32_t np = params.Length();
    const std::int32_t n = FPointCount;
    // The entries below are accumulated with +=, so the matrix is emptied first to keep nothing
    // from an earlier use.
    tcMatrix::ResizeMatrix(alpha, 0, 0);
    tcMatrix::ResizeMatrix(alpha, np, np);
    beta = tcMatrix::FillSeq(0, 0, np);
    FChiSquare = 0;

    // The model and its numerical derivatives, on a copy of the parameters.
    TtcDoubleArray a = params.Copy();
    const TtcDoubleArray yModel = EvaluateModel(a);
    // One row per point, one column per parameter: with 3 parameters, point 2 and parameter 1 sit
    // at index 2 * 3 + 1 = 7.
    std::vector<double> dy(static_cast<std::size_t>(n) * np);
    for (std::int32_t k = 0; k < np; ++k) {
        double r = a[k];
        // Keeps the step, and so the divisor, away from zero. A tiny negative parameter also
        // becomes +1e-10 here.
        if (std::fabs(r) < 1e-10) r = 1e-10;
        if (FCentralDifferences) {
            // For r = 2 the model is evaluated at 1.998 and 2.002, and the difference is divided
            // by 0.004. This costs two evaluations per parameter, against one for the forward
            // form.
            a[k] = r * 0.999;
            const TtcDoubleArray y1 = EvaluateModel(a);
            a[k] = r * 1.001;
            const TtcDoubleArray y2 = EvaluateModel(a);
            for (std::int32_t i = 0; i < n; ++i) dy[i * np + k] = Checked((y2[i] - y1[i]) / (r * 2 * 0.001));
        } else {
            a[k] = r * 1.001;
            const TtcDoubleArray y2 = EvaluateModel(a);
            for (std::int32_t i = 0; i < n; ++i) dy[i * np + k] = Checked((y2[i] - yModel[i]) / (r * 0.001));
        }
        // Put back before the next parameter is stepped, so that each column reflects a change in
        // one parameter.
        a[k] = r;
    }

    for (std::int32_t i = 0; i < n; ++i) {
        const double sigma = FErrors[i];
        // The weight is 1 / sigma squared: an error of 0.5 gives its point weight 4.
        const double w = FloatFaults::Div(1.0, sigma * sigma);
        const double d = FYData[i] - yModel[i];
        for (std::int32_t j = 0; j < np; ++j) {
            const double t = dy[i * np + j] * w;
            // Only the lower triangle is summed; the loop after the points mirrors it, since the
            // inversion needs the full matrix.
            for (std::int32_t k = 0; k <= j; ++k) alpha[j][k] += t * dy[i * np + k];
            beta[j] += d * t;
        }
        FChiSquare += d * d * w;
    }
    Checked(FChiSquare);
    for (std::int32_t j = 0; j < np; ++j) {
        Checked(beta[j]);
        for (std::int32_t k = 0; k < j; ++k) alpha[k][j] = Checked(alpha[j][k]);
        Checked(alpha[j][j]);
    }
}

// Each pass solves the damped equations for a parameter change and evaluates the model there. An
// accepted step divides lambda by ten, a rejected one multiplies it by ten and tries again from
// the same parameters with a shorter step.
void TMarquardt::Fit() {
    FIterations = 0;
    double lambda = 0.01;
    double previous = 1.7e308;
    bool accepted = true;
    FChiSquare = 1.7e308;
    TtcFloatMatrix alpha;
    TtcDoubleArray beta;
    ComputeCoefficients(FParameters, alpha, beta);
    Log("Initial set of free parameters:");
    bool goOn = true;
    do {
        // Only passes that follow an accepted step count as iterations. Rejections are bounded by
        // lambda instead, which needs about 22 in a row to climb from 0.01 to 1e20.
        if (accepted) {
            ++FIterations;
            previous = FChiSquare;
        }
        FSavedChiSquare = FChiSquare;
        // The damped normal equations; a matrix that cannot be inverted makes the step a rejected one.
        bool failed = false;
        TtcDoubleArray trial;
        try {
            // The damping goes into a copy, because after a rejection the undamped alpha is used
            // again with a larger lambda. With lambda 0.01 a diagonal entry of 4 becomes 4.04.
            TtcFloatMatrix m = tcMatrix::CopyMatrix(alpha);
            for (std::int32_t j = 0; j < m.Length(); ++j) m[j][j] *= 1 + lambda;
            const TtcDoubleArray delta = tcMatrix::MultiplyMatrixVector(tcMatrix::InvertMatrix(m), beta);
            trial = tcMatrix::AddVectors(FParameters, delta);
        } catch (const std::exception&) {
            failed = true;
        }
        TtcFloatMatrix alphaTrial;
        TtcDoubleArray betaTrial;
        // This is outside the try block: a fault in the model at the trial point leaves Fit, while
        // FParameters still holds the last accepted set.
        if (!failed) ComputeCoefficients(trial, alphaTrial, betaTrial);
        if (!failed && StepAccepted()) {
            if (lambda > 1e-20) lambda /= 10;
            alpha = alphaTrial;
            beta = betaTrial;
            FParameters = trial;
            accepted = true;
        } else {
            lambda *= 10;
            FChiSquare = FSavedChiSquare;
            accepted = false;
        }
        // Near zero the relative change would divide by almost nothing, so the absolute change is
        // used. A rejected step leaves chi-square unchanged and must not pass for convergence,
        // hence the test of accepted.
        if (FChiSquare <= 1e-10)
            goOn = !accepted || previous - FChiSquare > FTolerance;
        else
            goOn = !accepted || (previous - FChiSquare) / FChiSquare > FTolerance;
    } while (lambda < 1e20 && FIterations <= FMaxIterations && goOn);

    Log("After " + std::to_string(FIterations) + " iterations the fit converged.");
    Log("Final sum of squares residuals = " + G(FChiSquare));
    if (FChiSquare <= 1e-10)
        Log("Abs. change during last iteration = " + G(FChiSquare - previous));
    else
        Log("Rel. change during last iteration = " + G((FChiSquare - previous) / FChiSquare));
}

namespace tcBestFit {

// Each pass ranks the vertices, tests for convergence and then tries to move the highest one. The
// ranking starts from Values[0] and Values[1], so at least one coordinate is required.
bool Amoeba(TtcFloatMatrix& simplex, TtcDoubleArray& values, double fTol, const TAmoebaFunction& func,
            std::int32_t& evaluations) {
    const std::int32_t n = simplex[0].Length();
    const std::int32_t m = simplex.Length();
    Rtl::Assert(m == n + 1, "Amoeba: A simplex of " + std::to_string(n) + " coordinates needs " +
                                std::to_string(n + 1) + " vertices, not " + std::to_string(m) + ".",
                kUnit);
    const std::int64_t limit = 1000LL * values.Length();
    evaluations = 0;
    std::vector<double> sums(n);
    auto computeSums = [&] {
        for (std::int32_t j = 0; j < n; ++j) {
            double s = 0;
            for (std::int32_t i = 0; i < m; ++i) s += simplex[i][j];
            sums[j] = s;
        }
    };
    computeSums();

    std::int32_t ilo = 0, ihi = 0, inhi = 0;
    // Moves the highest vertex through the opposite face by the factor F (-1 reflects, 2 expands, 0.5
    // contracts) and keeps the trial point when it is better.
    auto attempt = [&](double f) {
        // For coordinates 0, 1 and a highest vertex at 5 in each of n = 2 dimensions, f = -1 gives
        // f1 = 1 and f2 = 2, so the trial is 6 - 10 = -4, the mirror image of 5 about 0.5.
        const double f1 = (1 - f) / n;
        const double f2 = f1 - f;
        TtcDoubleArray t;
        t.SetLength(n);
        for (std::int32_t j = 0; j < n; ++j) t[j] = sums[j] * f1 - simplex[ihi][j] * f2;
        const double v = func(t);
        ++evaluations;
        if (v < values[ihi]) {
            values[ihi] = v;
            for (std::int32_t j = 0; j < n; ++j) {
                // The sum is adjusted by the vertex's change, which must be taken before the old
                // coordinate is overwritten.
                sums[j] += t[j] - simplex[ihi][j];
                simplex[ihi][j] = t[j];
            }
        }
        return v;
    };

    for (;;) {
        ilo = 0;
        if (values[0] > values[1]) {
            ihi = 0;
            inhi = 1;
        } else {
            ihi = 1;
            inhi = 0;
        }
        for (std::int32_t i = 0; i < m; ++i) {
            if (values[i] < values[ilo]) ilo = i;
            // With values 3, 7, 5 this ends with ihi = 1 and inhi = 2. The test i != ihi keeps the
            // highest vertex from also becoming the second highest.
            if (values[i] > values[ihi]) {
                inhi = ihi;
                ihi = i;
            } else if (values[i] > values[inhi] && i != ihi) {
                inhi = i;
            }
        }
        // Highest and lowest both exactly 0 agree perfectly: converged (the relative measure would be 0 / 0).
        const double hi = values[ihi], lo = values[ilo];
        const double rtol = hi == 0 && lo == 0 ? 0.0 : 2 * std::fabs(hi - lo) / (std::fabs(hi) + std::fabs(lo));
        if (rtol < fTol) {
            std::swap(values[0], values[ilo]);
            if (ilo != 0) {
                TtcDoubleArray best = simplex[ilo];
                simplex[ilo] = simplex[0];
                simplex[0] = best;
            }
            return true;
        }
        if (evaluations >= limit) return false;

        double v = attempt(-1);
        // The reflected point has already replaced the highest vertex, so factor 2 pushes it
        // further out in the same direction.
        if (v <= values[ilo]) {
            attempt(2);
        } else if (v >= values[inhi]) {
            // This may already be the reflected point's value, so the contraction is measured
            // against the better of the two.
            const double saved = values[ihi];
            v = attempt(0.5);
            if (v >= saved) {
                // Nothing helped: shrink every vertex halfway towards the best one.
                for (std::int32_t i = 0; i < m; ++i) {
                    if (i == ilo) continue;
                    for (std::int32_t j = 0; j < n; ++j) simplex[i][j] = (simplex[i][j] + simplex[ilo][j]) / 2;
                    values[i] = func(simplex[i]);
                }
                evaluations += n;
                // The shrink moved every vertex but the best, so the cached coordinate sums no
                // longer hold.
                computeSums();
            }
        }
    }
}

bool AmoebaEasy(TtcDoubleArray& x, double step, double fTol, const TAmoebaFunction& func, std::int32_t& evaluations) {
    evaluations = 0;
    const std::int32_t n = x.Length();
    if (n < 1) return false;
    TtcFloatMatrix simplex;
    simplex.SetLength(n + 1);
    TtcDoubleArray values;
    values.SetLength(n + 1);
    for (std::int32_t i = 0; i <= n; ++i) {
        simplex[i] = x.Copy();
        if (i > 0) simplex[i][i - 1] += step;
        values[i] = func(simplex[i]);
    }
    std::int32_t used = 0;
    const bool done = Amoeba(simplex, values, fTol, func, used);
    evaluations = used + n + 1;
    std::int32_t best = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        if (values[i] < values[best]) best = i;
    // Amoeba moves the best vertex to index 0 only on convergence; otherwise the scan above finds
    // it.
    x = simplex[done ? 0 : best].Copy();
    return done;
}

bool LinearRegression(std::span<const double> x, std::span<const double> y, double& slope, double& intercept,
                      double& meanX, double& meanY, double& residualSS) {
    slope = intercept = meanX = meanY = 0;
    residualSS = 1.7e308;
    if (x.size() != y.size() || x.size() < 2) return false;
    // All X (or all Y) equal make the determinant (or the spread of Y) zero in exact arithmetic, whatever
    // rounding leaves of the sums.
    if (AllEqual(x) || AllEqual(y)) return false;
    const TSums s(x, y);
    const double d = Checked(s.n * s.sxx - s.sx * s.sx);
    // Both factors are positive for usable data, so a product of zero or less means rounding has
    // swallowed the spread of X or Y.
    if (d == 0 || d * Checked(s.n * s.syy - s.sy * s.sy) <= 0) return false;
    // Points (0,1), (1,3), (2,5) give d = 3 * 5 - 9 = 6, slope (3 * 13 - 3 * 9) / 6 = 2 and
    // intercept (5 * 9 - 3 * 13) / 6 = 1.
    slope = Checked((s.n * s.sxy - s.sx * s.sy) / d);
    intercept = Checked((s.sxx * s.sy - s.sx * s.sxy) / d);
    meanX = s.sx / s.n;
    meanY = s.sy / s.n;
    double rss = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double r = y[i] - (slope * x[i] + intercept);
        rss += r * r;
    }
    residualSS = Checked(rss);
    return true;
}

void TwoPointRegression(double x1, double x2, double y1, double y2, double& slope, double& intercept, double& meanX,
                        double& meanY) {
    meanX = (x1 + x2) / 2;
    meanY = (y1 + y2) / 2;
    if (x1 == x2) throw Rtl::EOverflow("TwoPointRegression: Vertical line.");
    slope = Checked((y1 - y2) / (x1 - x2));
    intercept = y1 - slope * x1;
}

double PearsonsR(std::span<const double> x, std::span<const double> y) {
    if (x.size() != y.size() || x.empty()) return 0;
    if (AllEqual(x) || AllEqual(y)) return 0;
    const TSums s(x, y);
    // The product of both spreads. For (0,1), (1,3), (2,5) it is 6 * 24 = 144, and the result is
    // 12 / 12 = 1.
    const double g = Checked((s.n * s.sxx - s.sx * s.sx) * (s.n * s.syy - s.sy * s.sy));
    if (g <= 0) return 0;
    // Rounding can carry a perfect correlation a little beyond +-1.
    return std::clamp((s.n * s.sxy - s.sx * s.sy) / std::sqrt(g), -1.0, 1.0);
}

bool Marquardt(const TMarquardtModel& model, const TtcDoubleArray& x, const TtcDoubleArray& y,
               const TtcDoubleArray& errors, TtcDoubleArray& a, double tol, bool centralDifferences,
               std::int32_t maxIterations) {
    TMarquardt* fitter = Rtl::New<TMarquardt>();
    Rtl::TOwned<TMarquardt> guard(fitter); // freed however the routine is left
    fitter->SetTolerance(tol);
    fitter->SetX(x);
    fitter->SetY(y);
    fitter->SetParameters(a);
    fitter->SetModel(model);
    fitter->SetCentralDifferences(centralDifferences);
    fitter->SetMaxIterations(maxIterations);
    // Must follow SetX and SetY, whose point count sizes the default errors.
    const bool equal = fitter->SetErrors(errors);
    Log("Marquardt: " + std::to_string(x.Length()) + " data points. ");
    if (equal) Log("Marquardt: y-errors assumed equally distributed.");
    bool error = false;
    try {
        fitter->Fit();
    } catch (const std::exception&) {
        error = true;
    }
    // Taken after a failure as well. If no step was accepted, the start values come back, with
    // zeros turned into 1e-10.
    a = fitter->Parameters().Copy();
    return !error && fitter->WithinIterationLimit();
}

} // namespace tcBestFit
} // namespace BaseRuntime
