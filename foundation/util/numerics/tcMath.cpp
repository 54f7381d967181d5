/*
 * Fits polynomials and Gaussian curves to sampled data and offers small routines for means,
 * differences and diffusion smoothing. The polynomial object chooses a fitting method by its
 * order, and the Savitzky-Golay filter drives one such object through a sliding window, fitting,
 * differentiating and evaluating at each point. The Gaussian object takes its parameters from
 * moments, a refining fit or setters, and then recomputes its height and limits from them. Results
 * pass through the FloatFaults helpers in many places; the Gaussian object catches the resulting
 * math errors in its setters and moment estimates and reports them through its valid flag.
 */
#include "foundation/util/numerics/tcMath.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/numerics/FloatFaults.h"
#include "foundation/util/numerics/tcBestFit.h"
#include "foundation/util/numerics/tcMathIGS.h"
#include "foundation/util/numerics/tcMatrix.h"
#include "foundation/util/numerics/tcSoG.h"
#include "foundation/util/numerics/tcUtilScalar.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace BaseRuntime {

using FloatFaults::Checked;
using FloatFaults::Op;

namespace {

constexpr const char* kMathUnit = "tcMath";

[[noreturn]] void RaiseRangeError(const std::string& message) { throw Rtl::ERangeError(message); }

// ---- Least squares on a point set

// Whether every value equals the first: then the spread that a fit divides by is zero in exact arithmetic,
// whatever rounding would make of the sums.
bool AllValuesEqual(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); });
}

// Sorting a copy comes first because std::unique removes only neighbouring duplicates: 2, 1, 2
// counts as 2.
std::int32_t DistinctCount(std::span<const double> x) {
    std::vector<double> s(x.begin(), x.end());
    std::sort(s.begin(), s.end());
    return static_cast<std::int32_t>(std::unique(s.begin(), s.end()) - s.begin());
}

// Straight line: slope into Coeff[1], intercept into Coeff[2]. Equal X or equal Y values fail.
bool FitLine(std::span<const double> x, std::span<const double> y, double* coeff) {
    // Cleared up front, so a failed fit leaves both coefficients 0.
    coeff[1] = coeff[2] = 0;
    // The empty test must stay first, since AllValuesEqual is meant for data with a first element.
    // Y is read up to the length of X, so the caller has to pass equal lengths.
    if (x.empty() || AllValuesEqual(x) || AllValuesEqual(y)) return false;
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
        syy += y[i] * y[i];
    }
    const double d = Checked(n * sxx - sx * sx);
    // Both factors are n squared times a variance, so a product that is not positive means
    // rounding has swallowed the spread. Points (0,1) and (1,3) give d = 1 and 4 for Y, then slope
    // 2 and intercept 1.
    if (d == 0 || d * Checked(n * syy - sy * sy) <= 0) return false;
    coeff[1] = Checked((n * sxy - sx * sy) / d);
    coeff[2] = Checked((sxx * sy - sx * sxy) / d);
    return true;
}

// Forsythe's orthogonal polynomials: p_0 = 1, p_j(x) = (x - alpha_(j-1)) p_(j-1)(x) - beta_(j-1) p_(j-2)(x),
// orthogonal over the points, so the least-squares fit is sum c_j p_j with c_j = (y . p_j) / (p_j . p_j) and
// no system of equations to solve. The power-basis coefficients (highest power first) go into Coeff[1..Order+1].
bool FitOrthogonal(std::span<const double> x, std::span<const double> y, std::int32_t order, double* coeff) {
    const std::size_t n = x.size();
    if (n == 0) return false;
    // p_j vanishes at every point once j reaches the number of distinct abscissae: its sum of squares is zero
    // in exact arithmetic, however rounding leaves it.
    const std::int32_t distinct = DistinctCount(x);
    std::vector<double> alpha(order + 1), beta(order + 1), c(order + 1);
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    // With p_0 = 1 the general quotients reduce to the mean of X for alpha and the mean of Y for
    // the first coefficient.
    alpha[0] = Checked(sx / n);
    beta[0] = 0;
    c[0] = Checked(sy / n);
    // The zero vector stands in for p_(-1), and beta[0] = 0 removes it from the first step of the
    // recurrence.
    std::vector<double> pPrev(n, 0.0), pCur(n, 1.0), pNext(n);
    for (std::int32_t j = 1; j <= order; ++j) {
        double a = 0, b = 0, cc = 0, e = 0;
        for (std::size_t i = 0; i < n; ++i) {
            pNext[i] = (x[i] - alpha[j - 1]) * pCur[i] - beta[j - 1] * pPrev[i];
            a += x[i] * pNext[i] * pNext[i];
            b += pNext[i] * pNext[i];
            cc += pCur[i] * pCur[i];
            e += y[i] * pNext[i];
        }
        // Three points on two distinct abscissae carry a line but no parabola: distinct is 2, so j
        // = 2 fails. The zero tests also protect the divisions below. Coeff has not been written
        // yet at this point, so the caller must clear it.
        if (j >= distinct || b == 0 || cc == 0) return false;
        alpha[j] = Checked(a / b);
        beta[j] = Checked(b / cc);
        c[j] = Checked(e / b);
        // Two swaps rotate the three buffers: the current values become the previous ones, the new
        // ones become current, and the oldest buffer is overwritten in the next round.
        std::swap(pPrev, pCur);
        std::swap(pCur, pNext);
    }
    // The same recurrence on coefficient vectors (ascending powers) turns sum c_j p_j into powers of x.
    std::vector<double> qPrev(order + 1, 0.0), qCur(order + 1, 0.0), qNext(order + 1), sum(order + 1, 0.0);
    qCur[0] = 1;
    sum[0] = c[0];
    for (std::int32_t j = 1; j <= order; ++j) {
        // Multiplying by x moves each coefficient up one power, hence the k-1 term. The new vector
        // has degree j, so the sum below needs to go no further than k = j.
        for (std::int32_t k = 0; k <= order; ++k)
            qNext[k] = (k > 0 ? qCur[k - 1] : 0.0) - alpha[j - 1] * qCur[k] - beta[j - 1] * qPrev[k];
        for (std::int32_t k = 0; k <= j; ++k) sum[k] += c[j] * qNext[k];
        std::swap(qPrev, qCur);
        std::swap(qCur, qNext);
    }
    // Turns ascending powers into the stored order: for order 2 the constant goes to Coeff[3] and
    // the x squared term to Coeff[1].
    for (std::int32_t k = 0; k <= order; ++k) coeff[order + 1 - k] = Checked(sum[k]);
    return true;
}

// ---- Polynomial

class TmathPolynomial;

// Reaches the implementing object behind a polynomial reference, so that Assign can read its coefficients.
struct ImathPolynomialAccess : Rtl::IInterface {
    TN_INTERFACE(ImathPolynomialAccess, "{EC1C4345-A961-D511-8684-00105A260E60}");
    virtual TmathPolynomial* GetImplementation() = 0;
};

// Coefficients are stored highest power first in elements 1 to FOrder+1; element 0 is unused. The
// array must hold at least FOrder+2 elements, which the constructor and SetOrder arrange.
// Derivative lowers the order without shrinking the array. Fitting uses the current order, so the
// order has to be set before a fit and set again after a derivative.
class TmathPolynomial : public Rtl::TInterfacedObject, public ImathPolynomial, public ImathPolynomialAccess {
    TN_CLASS(TmathPolynomial, Rtl::TInterfacedObject, ImathPolynomial, ImathPolynomialAccess)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TmathPolynomial() { FCoefficients.SetLength(2); }

    TmathPolynomial* GetImplementation() override { return this; }

    void Assign(ImathPolynomial* source) override {
        // The source is read before the reset, so that assigning a polynomial to itself keeps it.
        TmathPolynomial* other = nullptr;
        if (source) other = Rtl::As<ImathPolynomialAccess>(Rtl::Intf<ImathPolynomial>(source))->GetImplementation();
        const std::int32_t order = other ? other->FOrder : 0;
        // A separate copy, so that later changes to one polynomial do not reach the other.
        const TtcDoubleArray coefficients = other ? other->FCoefficients.Copy() : TtcDoubleArray();
        Reset();
        if (!other) return;
        FOrder = order;
        FCoefficients = coefficients;
    }

    bool BestFit(std::span<const double> x, std::span<const double> y) override {
        // Empty X yields a high index of -1, which does no harm because the range version returns
        // false before it checks the indexes.
        return BestFitXYRange(x, y, 0, static_cast<std::int32_t>(x.size()) - 1);
    }

    bool BestFitXYRange(std::span<const double> x, std::span<const double> y, std::int32_t lowIndex,
                        std::int32_t highIndex) override {
        // Clearing before the checks means a rejected call leaves zeros rather than the previous
        // fit. The order is kept.
        Clear();
        if (x.empty()) return false;
        const auto highX = static_cast<std::int64_t>(x.size()) - 1, highY = static_cast<std::int64_t>(y.size()) - 1;
        const std::string cls(ClassName());
        if (highX != highY)
            throw Rtl::EInvalidCast(cls + ".BestFitXYRange: X and Y array sizes differ." + "X = " + "0" + ".." +
                                    std::to_string(highX) + " and " + "Y = " + "0" + ".." + std::to_string(highY) +
                                    "; " + "all results are incorrect.");
        if (lowIndex < 0 || lowIndex > highX || highIndex < 0 || highIndex > highX)
            RaiseRangeError(cls + ".BestFitXYRange: Indices are not in the range [" + "0" + ".." +
                            std::to_string(highX) + "].");
        if (highIndex < lowIndex)
            RaiseRangeError(cls + ".BestFitXYRange: LowIndex is higher than HighIndex. (" + std::to_string(lowIndex) +
                            " vs. " + std::to_string(highIndex) + ").");
        // Both ends are included: indexes 2 to 5 make 4 points. The check above ensures at least
        // one.
        const auto count = static_cast<std::size_t>(highIndex - lowIndex + 1);
        return FitPoints(x.subspan(static_cast<std::size_t>(lowIndex), count),
                         y.subspan(static_cast<std::size_t>(lowIndex), count));
    }

    void BestFitValid(std::span<const double> data, std::span<const bool> valid) override {
        Clear();
        auto num = [](std::int64_t v) { return tcUtil::PrettyNum(static_cast<double>(v), 1, 0); };
        const auto highData = static_cast<std::int64_t>(data.size()) - 1;
        const auto highValid = static_cast<std::int64_t>(valid.size()) - 1;
        Rtl::Assert(highData == highValid,
                    std::string("INTERNAL ERROR") + "Data and valid-point array sized differ." + "Data = " + num(0) +
                        ".." + num(highData) + "Data = " + num(0) + ".." + num(highValid) +
                        "All results are incorrect.",
                    kMathUnit);
        std::vector<double> x, y;
        for (std::size_t i = 0; i < data.size(); ++i)
            if (valid[i]) {
                // The sample's own index serves as abscissa, so gaps keep their width: with the
                // middle one of three points invalid, the fit sees 0 and 2.
                x.push_back(static_cast<double>(i));
                y.push_back(data[i]);
            }
        // No valid point leaves the coefficients 0.
        if (!x.empty()) FitPoints(x, y);
    }

    void Clear() override {
        for (double& c : FCoefficients) c = 0;
    }

    void Reset() override {
        SetOrder(0);
        Clear();
    }

    // Each step multiplies by the exponent and lowers the order. For 2x^2 + 3x + 4 the stored 2,
    // 3, 4 become 4, 3, 0 with order 1, which is 4x + 3. At order 0 the constant becomes 0 and
    // stays so for the remaining steps.
    void Derivative(std::int32_t n) override {
        Rtl::Assert(n >= 0,
                    std::string(ClassName()) + ".Derivative: \"" + std::to_string(n) + "th\" derivative is nonsense.",
                    kMathUnit);
        for (std::int32_t step = 0; step < n; ++step) {
            if (FOrder == 0) {
                FCoefficients[1] = 0;
                continue;
            }
            // The old constant falls outside the lowered order, but GetCoefficient can still read
            // its element, so it is zeroed.
            FCoefficients[FOrder + 1] = 0;
            for (std::int32_t k = 1; k <= FOrder; ++k)
                FCoefficients[k] = Checked((FOrder - k + 1) * FCoefficients[k]);
            --FOrder;
        }
    }

    double GetCoefficient(std::int32_t index) override { return index < 1 ? 0.0 : FCoefficients[index]; }
    std::int32_t GetOrder() override { return FOrder; }

    void SetCoefficient(std::int32_t index, double value) override {
        Rtl::Assert(index >= 1, std::string(ClassName()) + ".SetCoefficient: Index must be 1 or more.", kMathUnit);
        FCoefficients[index] = value;
    }

    void SetOrder(std::int32_t newOrder) override {
        Rtl::Assert(newOrder >= 0, std::string(ClassName()) + ".SetOrder: Order must not be negative.", kMathUnit);
        FOrder = newOrder;
        // Widened before adding, so that an order near the 32-bit limit does not overflow. The 2
        // covers the unused element 0 and the constant term.
        FCoefficients.SetLength(static_cast<std::ptrdiff_t>(newOrder) + 2);
    }

    // Horner's scheme from the highest power down: coefficients 2, 3, 4 at x = 2 give 2, then 7,
    // then 18. Product and sum go through Op separately, each with its own operands.
    double Evaluate(double x) override {
        double s = 0;
        for (std::int32_t k = 1; k <= FOrder + 1; ++k) {
            const double p = Op(s * x, s, x);
            s = Op(p + FCoefficients[k], p, FCoefficients[k]);
        }
        return s;
    }

private:
    // Needs at least one point, which both callers ensure. Order 0 stores the mean of Y; order 1
    // clears its own coefficients on failure, while the orthogonal fit leaves that to this method.
    bool FitPoints(std::span<const double> x, std::span<const double> y) {
        double* coeff = FCoefficients.Data();
        if (FOrder == 0) {
            double s = 0;
            for (double v : y) s += v;
            coeff[1] = Checked(s / static_cast<double>(y.size()));
            return true;
        }
        if (FOrder == 1) return FitLine(x, y, coeff);
        if (!FitOrthogonal(x, y, FOrder, coeff)) {
            Clear();
            return false;
        }
        return true;
    }

    TtcDoubleArray FCoefficients;
    std::int32_t FOrder = 0;
};

// ---- Savitzky-Golay filter

class TmathSavitzkyGolay : public Rtl::TInterfacedObject, public ImathSavitzkyGolay {
    TN_CLASS(TmathSavitzkyGolay, Rtl::TInterfacedObject, ImathSavitzkyGolay)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void SmoothY(const TtcDoubleArray& y, TtcDoubleArray& result) override {
        // The abscissae are the sample indexes; the fits use 0..Window-1 inside each window.
        const TtcDoubleArray source = y; // Result may be the caller's Y
        FDone = false;
        // The fits read Source while Run writes Result. With shared storage, points already
        // smoothed would feed the windows that follow.
        result = source.Copy();
        if (!FEnabled) {
            FDone = true;
            return;
        }
        if (!CanFilter(source.Length())) return;
        std::vector<double> local(FWindow);
        for (std::int32_t k = 0; k < FWindow; ++k) local[k] = k;
        Run(source.Length(), [&](std::int32_t i, std::int32_t start, ImathPolynomial* p) {
            p->BestFit(local, std::span<const double>(source.Data() + start, FWindow));
            // The position inside the window, matching the abscissae in Local: with window 5,
            // point 1 uses the window at 0 and is evaluated at 1, point 4 uses the window at 2 and
            // is evaluated at 2.
            return static_cast<double>(i - start);
        }, result);
    }

    void Calc(const TtcDoubleArray& x, const TtcDoubleArray& y, TtcDoubleArray& result) override {
        const TtcDoubleArray sx = x, sy = y; // Result may be the caller's X or Y
        FDone = false;
        Rtl::Assert(sx.Length() == sy.Length(), "mathSavitzkyGolay.Calc: Source X and Y array boundaries to not match.",
                    kMathUnit);
        result = sy.Copy();
        if (!FEnabled) {
            FDone = true;
            return;
        }
        if (!CanFilter(sx.Length())) return;
        Run(sx.Length(), [&](std::int32_t i, std::int32_t start, ImathPolynomial* p) {
            // The fit uses the real abscissae, so derivatives come out per unit of X. A window
            // with fewer than Order+1 distinct X values cannot be fitted, which leaves the
            // coefficients, and so this point, at 0.
            p->BestFit(std::span<const double>(sx.Data() + start, FWindow),
                       std::span<const double>(sy.Data() + start, FWindow));
            return sx.Data()[i];
        }, result);
    }

    void Clear() override {
        FEnabled = false;
        FOrder = FDerivative = FWindow = 0;
        FDone = false;
    }

    bool GetEnabled() override { return FEnabled; }
    std::uint16_t GetOrder() override { return FOrder; }
    std::uint16_t GetDerivative() override { return FDerivative; }
    bool GetDone() override { return FDone; }
    std::uint16_t GetWindow() override { return FWindow; }
    // The setters store values unchecked; whether they suit each other is decided by CanFilter
    // when a filter call runs.
    void SetEnabled(bool value) override { FEnabled = value; }
    void SetOrder(std::uint16_t value) override { FOrder = value; }
    void SetDerivative(std::uint16_t value) override { FDerivative = value; }
    void SetWindow(std::uint16_t value) override { FWindow = value; }

private:
    bool CanFilter(std::int32_t length) const {
        // Order 2 needs a window of at least 5 and as many samples. The 16-bit settings are
        // promoted to int, so doubling the order cannot wrap.
        return FOrder >= 2 && FWindow >= 2 * FOrder + 1 && length >= FWindow;
    }

    // For each point: place the window (centred where the data allow, else against the nearer end), let Fit fit
    // the working polynomial to it and name the abscissa to evaluate at, differentiate, evaluate.
    template <class F>
    void Run(std::int32_t length, F fit, TtcDoubleArray& result) {
        auto poly = ComathPolynomial::CreateInstance();
        const std::int32_t lastStart = std::max(0, length - FWindow);
        for (std::int32_t i = 0; i < length; ++i) {
            // With 10 samples and window 5 the last start is 5: point 0 uses 0, point 5 uses 3,
            // and point 9 would want 7 but gets 5.
            const std::int32_t start = std::clamp(i - FWindow / 2, 0, lastStart);
            // Set again for every point because Derivative has lowered the order of the shared
            // polynomial.
            poly->SetOrder(FOrder);
            const double at = fit(i, start, poly.get());
            if (FDerivative > 0) poly->Derivative(FDerivative);
            result[i] = poly->Evaluate(at);
        }
        FDone = true;
    }

    bool FEnabled = false;
    std::uint16_t FOrder = 0;
    std::uint16_t FDerivative = 0;
    bool FDone = false;
    std::uint16_t FWindow = 0;
};

// ---- Gaussian curve

class TmathGaussianCurve : public Rtl::TInterfacedObject, public ImathGaussianCurve {
    TN_CLASS(TmathGaussianCurve, Rtl::TInterfacedObject, ImathGaussianCurve)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Assign(ImathGaussianCurve* source) override {
        if (!source) return;
        FArea = source->GetArea();
        FCV = source->GetCV();
        FMean = source->GetMean();
        FSD = source->GetSD();
        FLower3SD = source->GetLower3SD();
        FUpper3SD = source->GetUpper3SD();
        FLower5SD = source->GetLower5SD();
        FUpper5SD = source->GetUpper5SD();
        FValid = source->GetValid();
        // The height has not been copied from the source, so it is rebuilt here; the limits are
        // recomputed along with it.
        Recalc();
    }

    // Moments with the sample index as abscissa and Y as weight. Values 0, 1, 2, 1, 0 give area 4,
    // mean 8/4 = 2 and variance 2/4, so an SD of about 0.707.
    void EstimateFromSamples(std::int32_t lo, std::int32_t hi, std::span<const double> y) override {
        Clear();
        CheckRange(lo, hi, y.size());
        double s0 = 0, s1 = 0;
        for (std::int32_t i = lo; i <= hi; ++i) {
            s0 += y[i];
            s1 += i * y[i];
        }
        FArea = s0;
        // Written as a negation so that a NaN sum is turned away too. The area keeps the sum, but
        // FValid stays false.
        if (!(s0 > 0)) return;
        try {
            FMean = Checked(s1 / s0);
            double v = 0;
            for (std::int32_t i = lo; i <= hi; ++i) v += (i - FMean) * (i - FMean) * y[i];
            FSD = FloatFaults::Sqrt(Checked(v / s0));
            FCV = FMean == 0 ? 100000 : FloatFaults::Div(100 * FSD, FMean);
            FValid = true;
        } catch (const Rtl::EMathError&) {
        }
        // Runs after a caught error as well, so height and limits agree with the parameters that
        // were reached.
        Recalc();
    }

    void EstimateFromXY(std::int32_t lo, std::int32_t hi, std::span<const double> x, std::span<const double> y) override {
        Clear();
        CheckRange(lo, hi, std::min(x.size(), y.size()));
        // Starts near the lowest double, so that ordinary negative data can still set the maximum.
        double s0 = 0, s1 = 0, top = -1.7e308;
        for (std::int32_t i = lo; i <= hi; ++i) {
            s0 += y[i];
            s1 += x[i] * y[i];
            if (y[i] > top) top = y[i];
        }
        if (!(s0 > 0)) return;
        try {
            FMean = Checked(s1 / s0);
            double v = 0;
            for (std::int32_t i = lo; i <= hi; ++i) v += (x[i] - FMean) * (x[i] - FMean) * y[i];
            // Negative Y values act as negative weights and can turn the sum negative, hence the
            // absolute value before the root.
            FSD = FloatFaults::Sqrt(Checked(std::fabs(v) / s0));
            // The height formula of Recalc solved for the area, taking the largest Y as the
            // height.
            FArea = Checked(top * FSD / tcMath::InvSqrt2Pi);
            FCV = FMean == 0 ? 100000 : FloatFaults::Div(100 * FSD, FMean);
            FValid = true;
        } catch (const Rtl::EMathError&) {
        }
        // Refined by a least-squares fit of one Gaussian to the same points; the moments stay when it fails.
        TtcDoubleArray a{FArea, FMean, FSD};
        if (tcBestFit::Marquardt(tcSoG::CreateSOGCurveFromAMS, tcMatrix::SliceVector(x, lo, hi),
                                 tcMatrix::SliceVector(y, lo, hi), TtcDoubleArray(), a, 0, false, 0)) {
            FArea = a[0];
            FMean = a[1];
            FSD = a[2];
        }
        Recalc();
    }

    void Clear() override {
        FHeight = FArea = FCV = FMean = FSD = 0;
        FValid = false;
        FUpper3SD = FLower3SD = FUpper5SD = FLower5SD = 0;
    }

    Rtl::Intf<ImathGaussianCurve> Clone() override {
        auto c = ComathGaussianCurve::CreateInstance();
        c->Assign(this);
        return c;
    }

    double GetArea() override { return FArea; }
    double GetCV() override { return FCV; }
    double GetMean() override { return FMean; }
    double GetSD() override { return FSD; }
    bool GetValid() override { return FValid; }

    // Table lookup in steps of 1/256 between -5 and 5: x = 0 reads element 1280 and x = 1 reads
    // 1536. NaN must be caught first, as it would pass both comparisons and reach the index
    // calculation.
    double GS(double x) override {
        if (std::isnan(x)) FloatFaults::RaiseInvalidOp();
        if (x <= -5) return 0;
        if (x >= 5) return 1;
        return tcMathIGS::IGS_arr[static_cast<std::size_t>(Rtl::RoundHalfEven(256 * x) + 1280)];
    }

    // Inverse lookup by bisection, which relies on the table ascending. Y outside 0 to 1 raises a
    // range error.
    double igs1(double y) override {
        if (std::isnan(y)) FloatFaults::RaiseInvalidOp();
        if (y < 0) RaiseRangeError("igs1: y<0; must be 0<=y<=1");
        if (y > 1) RaiseRangeError("igs1: y>1; must be 0<=y<=1");
        std::int32_t lo = -1280, hi = 1280;
        while (lo < hi) {
            const std::int32_t mid = (lo + hi) / 2; // truncates toward zero
            if (tcMathIGS::IGS_arr[static_cast<std::size_t>(mid + 1280)] > y)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        // The bounds may end crossed by one, and the mean then falls half a step between entries:
        // lo = 4 and hi = 3 give 3.5/256. Dividing by 2.0 keeps that half.
        return (lo + hi) / 2.0 / 256;
    }

    double GetLower5SD() override { return FLower5SD; }
    double GetLower3SD() override { return FLower3SD; }
    double GetUpper5SD() override { return FUpper5SD; }
    double GetUpper3SD() override { return FUpper3SD; }

    void SetArea(double value) override {
        Update([&] { FArea = value; });
    }
    // CV is a percentage of the mean, so mean 50 and CV 10 set SD 5. Area and mean stay as they
    // are.
    void SetCV(double value) override {
        Update([&] {
            FCV = value;
            FSD = Checked(FCV * FMean / 100);
        });
    }
    // Keeps the SD and lets the CV follow the new mean.
    void SetMean(double value) override {
        Update([&] {
            FMean = value;
            UpdateCV();
        });
    }
    void SetSD(double value) override {
        Update([&] {
            FSD = value;
            UpdateCV();
        });
    }

    // Records its own outcome in FValid, so evaluating changes the object's state. An SD of 0
    // returns before that and leaves the flag alone.
    double Evaluate(double x) override {
        if (FSD == 0) return 0;
        FValid = false;
        try {
            // Zero means no height is stored, as Recalc leaves it for an SD that is not positive;
            // it is then computed on demand.
            if (FHeight == 0) FHeight = FloatFaults::Div(FArea * tcMath::InvSqrt2Pi, FSD);
            const double z = FloatFaults::Div(x - FMean, FSD);
            // From here every floating-point exception is masked: a far tail simply underflows to 0.
            const double r = FHeight * std::exp(-z * z / 2);
            FValid = true;
            return r;
        } catch (const Rtl::EMathError&) {
            return 0;
        }
    }

private:
    static void CheckRange(std::int32_t lo, std::int32_t hi, std::size_t size) {
        // An empty range, hi below lo, passes on purpose: the sums stay 0 and the estimate ends as
        // not valid.
        if (hi >= lo && (lo < 0 || static_cast<std::size_t>(hi) >= size)) RaiseRangeError(Rtl::Messages::RangeError);
    }

    void Recalc() {
        // The SD test avoids dividing by zero. For mean 100 and SD 2 the limits become 94 and 106,
        // then 90 and 110.
        FHeight = FSD > 0 ? Checked(FArea * tcMath::InvSqrt2Pi / FSD) : 0;
        FLower3SD = FMean - 3 * FSD;
        FUpper3SD = FMean + 3 * FSD;
        FLower5SD = FMean - 5 * FSD;
        FUpper5SD = FMean + 5 * FSD;
    }

    // A mean of 0 has no CV, and -1 marks that here, whereas the two estimates store 100000
    // instead.
    void UpdateCV() { FCV = FMean == 0 ? -1 : FloatFaults::Div(100 * FSD, FMean); }

    // A setter: the value and what depends on it, Valid only when all of it could be computed.
    template <class F>
    void Update(F change) {
        FValid = false;
        try {
            change();
            Recalc();
            FValid = true;
        } catch (const Rtl::EMathError&) {
        }
    }

    double FHeight = 0;
    double FArea = 0;
    double FCV = 0;
    double FMean = 0;
    double FSD = 0;
    bool FValid = false;
    double FUpper3SD = 0;
    double FLower3SD = 0;
    double FUpper5SD = 0;
    double FLower5SD = 0;
};

} // namespace

// The implementing classes are local to this file, so other code obtains them through these
// factories and sees only the interfaces.
Rtl::Intf<ImathPolynomial> ComathPolynomial::CreateInstance() { return Rtl::Intf<ImathPolynomial>(Rtl::New<TmathPolynomial>()); }

Rtl::Intf<ImathSavitzkyGolay> ComathSavitzkyGolay::CreateInstance() {
    return Rtl::Intf<ImathSavitzkyGolay>(Rtl::New<TmathSavitzkyGolay>());
}

Rtl::Intf<ImathGaussianCurve> ComathGaussianCurve::CreateInstance() {
    return Rtl::Intf<ImathGaussianCurve>(Rtl::New<TmathGaussianCurve>());
}

// ---- Sampled-signal routines

namespace tcMath {

std::int32_t GCD(std::int32_t a, std::int32_t b) {
    // Widened first, because the magnitude of the smallest 32-bit integer does not fit in 32 bits.
    std::int64_t x = std::llabs(a), y = std::llabs(b);
    // A zero B gives 0 whatever A is, where the loop alone would give |A|. For 12 and 18 the
    // remainders 12, 6, 0 lead to 6.
    if (y == 0) return 0;
    while (y != 0) {
        const std::int64_t r = x % y;
        x = y;
        y = r;
    }
    return static_cast<std::int32_t>(x);
}

// Both ends count, and an empty range gives 0 before the bounds are looked at.
double MeanIndexed(std::span<const double> a, std::int32_t lo, std::int32_t hi) {
    if (hi < lo) return 0;
    if (lo < 0 || static_cast<std::size_t>(hi) >= a.size()) RaiseRangeError(Rtl::Messages::RangeError);
    double s = 0;
    for (std::int32_t i = lo; i <= hi; ++i) s = Op(s + a[i], s, a[i]);
    return s / (hi - lo + 1);
}

bool PairedMeanSD(std::span<const double> values, std::span<const double> weights, double& mean, double& sd) {
    if (values.size() != weights.size()) return false;
    double w = 0;
    for (double x : weights) w += x;
    if (w == 0) return false;
    double s = 0;
    for (std::size_t i = 0; i < values.size(); ++i) s += weights[i] * values[i];
    mean = Checked(s / w);
    double v = 0;
    for (std::size_t i = 0; i < values.size(); ++i) v += weights[i] * (values[i] - mean) * (values[i] - mean);
    v = Checked(v / w);
    // Negative weights can make the variance negative; SD then holds that variance and the result
    // is false.
    sd = v;
    if (v < 0) return false;
    sd = std::sqrt(v);
    return true;
}

// Each pass moves a point towards its neighbours by the coefficient times the second difference:
// 0, 4, 0 with 0.25 gives 0, 2, 0. The end points never change, and zero or negative passes return
// a plain copy.
TtcDoubleArray DifusionFilter(std::span<const double> a, std::int32_t passes, double coefficient) {
    TtcDoubleArray result = TtcDoubleArray::FromSpan(a);
    const std::size_t n = a.size();
    if (n < 3) return result;
    std::vector<double> p(n);
    double* r = result.Data();
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        // The pass reads from this snapshot, so a point already updated does not influence its
        // right-hand neighbour.
        std::copy(r, r + n, p.begin());
        for (std::size_t i = 1; i + 1 < n; ++i) r[i] = p[i] + coefficient * (p[i - 1] - 2 * p[i] + p[i + 1]);
    }
    return result;
}

namespace {
template <class F>
TtcDoubleArray Differences(std::span<const double> a, F term) {
    TtcDoubleArray r;
    const std::size_t n = a.size();
    r.SetLength(static_cast<std::ptrdiff_t>(n));
    if (n <= 2) return r;
    for (std::size_t i = 1; i + 1 < n; ++i) r.Data()[i] = term(a[i - 1], a[i], a[i + 1]);
    // The ends have only one neighbour and take over the nearest inner value; with three samples
    // all three results are equal.
    r.Data()[0] = r.Data()[1];
    r.Data()[n - 1] = r.Data()[n - 2];
    return r;
}
} // namespace

TtcDoubleArray SampledFirstDerivative(std::span<const double> a) {
    // Central difference for samples one unit apart: 1, 4, 9 gives (9 - 1) / 2 = 4.
    return Differences(a, [](double prev, double, double next) { return (next - prev) / 2; });
}

TtcDoubleArray SampledSecondDerivative(std::span<const double> a) {
    // For 1, 4, 9 this gives 1 - 8 + 9 = 2.
    return Differences(a, [](double prev, double cur, double next) { return prev - 2 * cur + next; });
}

double SampledSNRatio(std::span<const double> a) {
    if (a.empty()) RaiseRangeError(Rtl::Messages::RangeError);
    // The sums run with every floating-point exception masked (a noisy series may hold anything), in both
    // directions, and the smaller ratio wins, so that the summation order does not decide.
    const std::size_t n = a.size();
    // The ratio compares the path travelled with the net change: 0, 2, 1, 3 travels 5 for a net 3,
    // giving about 1.67, while a steadily rising series gives about 1. Equal first and last values
    // make the net 0, which is left to SafeDiv.
    const double net = std::fabs(a[n - 1] - a[0]);
    double forward = 0, backward = 0;
    for (std::size_t i = 1; i < n; ++i) forward += std::fabs(a[i] - a[i - 1]);
    // The index is unsigned, so the loop stops at 1; a single sample skips it altogether.
    for (std::size_t i = n - 1; i >= 1; --i) backward += std::fabs(a[i] - a[i - 1]);
    return std::min(tcUtil::SafeDiv(forward, net), tcUtil::SafeDiv(backward, net));
}

} // namespace tcMath
} // namespace BaseRuntime
