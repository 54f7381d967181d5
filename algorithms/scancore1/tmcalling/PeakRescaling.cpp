// Peak rescaling. RescaleValidate decides whether a sample's melt curve can be fitted and maps temperatures
// and fluorescence onto [0, 1], the scale of the peak fit; RescaleTmResults maps fitted peaks back to degrees
// and fluorescence and builds the sample's 5 x 6 results block (Tm, width, area, height, shoulder code per
// peak).

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace ScanCore {

// Two table-described routines sit on either side of a peak fit, and the exported mlf and mlx
// functions reach their bodies through the TRoutine tables. ValidateBody refuses a curve or scales
// it by its own minimum and span. ResultsBody only unpacks arrays; RescaledResults sorts the
// peaks, decides whether there is any signal, and undoes the scaling with the minimum and range of
// the temperatures it is given. Heights come from CubicAt, a piecewise cubic that returns false
// and leaves its output alone when the nodes don't suit it, and then the run time's interpolation
// takes over. Nothing is kept between calls.
bool CubicAt(const double* x, const double* y, std::size_t n, std::size_t ny, const std::vector<double>& q,
             std::vector<double>& out) {
    if (n < 3 || ny != n) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isfinite(x[k]) || (k + 1 < n && !(x[k] < x[k + 1]))) return false;
    // The run time's own slope rule, node by node.
    const auto slope = [&](std::size_t k) { return mclHermiteSlope(x, y, n, k); };
    std::vector<double> v(q.size());
    for (std::size_t k = 0; k < q.size(); ++k) {
        const double t = q[k];
        // Written as a negated test so that a NaN query also lands here, along with queries
        // outside the nodes.
        if (!(t >= x[0] && t <= x[n - 1])) {
            v[k] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        std::size_t j = static_cast<std::size_t>(std::upper_bound(x, x + n, t) - x);
        // A query on the last node makes upper_bound return n, so the clamp puts it in the last
        // interval: with n = 5, j goes 5, 4, 3.
        j = std::min<std::size_t>(std::max<std::size_t>(j, 1), n - 1) - 1;
        const double dj = slope(j), dj1 = slope(j + 1);
        const double hj = x[j + 1] - x[j], s = t - x[j];
        const double dl = (y[j + 1] - y[j]) / hj;
        // These coefficients make the cubic meet both end values and both end slopes. With hj = 1,
        // dl = 1 and zero slopes, c2 = 3 and c3 = -2, so s = 0.5 gives half the rise.
        const double c2 = (3 * dl - 2 * dj - dj1) / hj, c3 = (dj - 2 * dl + dj1) / (hj * hj);
        v[k] = y[j] + s * (dj + s * (c2 + s * c3));
    }
    out = std::move(v);
    return true;
}

// Takes its own copy because nth_element reorders it. NaN is returned before that step, since NaN
// has no place in the ordering nth_element relies on.
double ColumnMedian(std::vector<double> s) {
    for (double x : s)
        if (std::isnan(x)) return x;
    if (s.empty()) return std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = s.size();
    const auto mid = s.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(s.begin(), mid, s.end());
    if (n % 2) return *mid;
    // For an even count the lower middle value is the largest one left of mid: {4, 1, 3, 2} has 3
    // at mid and 2 below it, giving 2.5.
    return (*std::max_element(s.begin(), mid) + *mid) / 2.0;
}

} // namespace ScanCore

namespace ScanCore::Rescaling {

constexpr double SqrtEps = 1.4901161193847656e-08, MinSpan = 5;
// A curve shorter than this leaves no two-step difference to judge (the first nine points never enter it).
constexpr std::size_t MinPoints = 10, MinDifferencePoints = 12;

void ValidateBody(int, mxArray** out, mxArray* const* in);
const char* const ValidateIn[] = {"Temps", "Fluors"};
const char* const ValidateOut[] = {"ReturnFlag", "ErrFlag", "ErrMsg", "Tau", "ScaleFluors"};
const TRoutine Validate{LibraryName, "RescaleValidate", 1, 2, 5, ValidateOut, ValidateBody, ValidateIn};

// Values read where they lie.
struct TValues {
    // Not owned: the array or vector behind it has to outlive the view.
    const double* P;
    std::size_t N;
    const double* data() const { return P; }
    std::size_t size() const { return N; }
    double operator[](std::size_t i) const { return P[i]; }
};

void ValidateBody(int, mxArray** out, mxArray* const* in) {
    mxArray* temps = Input(Validate, in, 0);
    mxArray* fluors = Input(Validate, in, 1);
    // Zero means accepted; refuse changes it to 1. The error flag and text keep these starting
    // values on every path through this body.
    Set(out[0], mlfScalar(0));
    Set(out[1], mlfScalar(0));
    Set(out[2], mxCreateString(""));
    // Real double inputs are read in place; other numbers through a copy.
    const bool plain = mxIsDouble(temps) && !mxIsComplex(temps) && mxIsDouble(fluors) && !mxIsComplex(fluors);
    // Declared at this level because t and f point into them until the end of the body.
    std::vector<double> tCopy, fCopy;
    if (!plain) {
        tCopy = Doubles(temps);
        fCopy = Doubles(fluors);
    }
    const TValues t = plain ? TValues{mxGetPr(temps), mxGetNumberOfElements(temps)} : TValues{tCopy.data(), tCopy.size()};
    const TValues f = plain ? TValues{mxGetPr(fluors), mxGetNumberOfElements(fluors)} : TValues{fCopy.data(), fCopy.size()};
    const auto [fMin, fMax] = Tm::MinMaxOf(f.data(), f.size());
    const auto [tMin, tMax] = Tm::MinMaxOf(t.data(), t.size());
    const auto refuse = [&](bool keep) {
        Set(out[0], mlfScalar(1));
        // A flat curve hands back empty arrays; the other refusals hand back the inputs unscaled.
        Set(out[3], keep ? mxDuplicateArray(temps) : mclCreateEmptyArray());
        Set(out[4], keep ? mxDuplicateArray(fluors) : mclCreateEmptyArray());
    };
    // Tested first because this span is the divisor when the fluorescence is scaled.
    if (fMax - fMin < SqrtEps) return refuse(false);
    // The row count is what is tested, so temperatures laid out as a row are refused. The length
    // test also keeps the unsigned f.size() - 11 below from wrapping.
    if (tMax - tMin < MinSpan || mxGetM(temps) < MinPoints || f.size() < MinDifferencePoints)
        return refuse(true);
    std::vector<double> d(f.size() - 11);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = f[i + 11] - f[i + 9];
    // A one-based start for the last tenth or so: 10 differences give 9, so the 9th and 10th are
    // averaged. A single difference gives 1, which keeps d[i - 1] in range.
    const auto from = static_cast<std::size_t>(std::round(0.9 * static_cast<double>(d.size())));
    double tail = 0;
    for (std::size_t i = from; i <= d.size(); ++i)
        tail += d[i - 1];
    tail /= static_cast<double>(d.size() - from + 1);
    // Only a rising tail is taken off. NaN is passed on explicitly because std::max(0.0, NaN)
    // would return 0.
    const double lift = std::isnan(tail) ? tail : std::max(0.0, tail);
    for (double& x : d)
        x -= lift;
    const auto [dMin, dMax] = Tm::MinMaxOf(d.data(), d.size());
    // The steepest fall must be at least as large as the steepest rise; extremes of -4 and 1 pass,
    // -1 and 4 are refused.
    if (std::fabs(dMax) > std::fabs(dMin)) return refuse(true);
    TVar tau, scaled;
    if (plain) {
        // (x - lo) / span per element, each step rounded as the run time's minus and right division round it.
        const auto rescaled = [](mxArray* a, const TValues& v, double lo, double span) {
            // Made with the input's dimensions, so a row stays a row and a column stays a column.
            mxArray* r = mclCreateDoubleArrayFrom(mxGetNumberOfDimensions(a), mxGetDimensions(a), nullptr);
            double* to = mxGetPr(r);
            for (std::size_t i = 0; i < v.size(); ++i) {
                const double shifted = v.data()[i] - lo;
                to[i] = shifted / span;
            }
            return r;
        };
        tau = rescaled(temps, t, tMin, tMax - tMin);
        scaled = rescaled(fluors, f, fMin, fMax - fMin);
    } else {
        tau = mlfRdivide(mlfMinus(temps, mlfScalar(tMin)), mlfScalar(tMax - tMin));
        scaled = mlfRdivide(mlfMinus(fluors, mlfScalar(fMin)), mlfScalar(fMax - fMin));
    }
    Move(out[3], tau);
    Move(out[4], scaled);
}

void ResultsBody(int, mxArray** out, mxArray* const* in);
const char* const ResultsIn[] = {"Tm", "Area", "Width", "Temps", "dFpeak", "dFbest", "dFluors", "TmFlag"};
const char* const ResultsOut[] = {"Results"};
const TRoutine Results{LibraryName, "RescaleTmResults", 1, 8, 1, ResultsOut, ResultsBody, ResultsIn};

double Mean(const std::vector<double>& v) {
    if (v.empty()) return NaN();
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

void ResultsBody(int, mxArray** out, mxArray* const* in) {
    const std::vector<double> tmIn = Doubles(Input(Results, in, 0));
    const std::vector<double> areaIn = Doubles(Input(Results, in, 1));
    const std::vector<double> widthIn = Doubles(Input(Results, in, 2));
    mxArray* tempsIn = Input(Results, in, 3);
    mxArray* dFpeakIn = Input(Results, in, 4);
    const std::vector<double> temps = Doubles(tempsIn), dFpeak = Doubles(dFpeakIn);
    const std::vector<double> dFbest = Doubles(Input(Results, in, 5)),
                              dFluors = Doubles(Input(Results, in, 6));
    const bool tmFlag = mlfTobool(Input(Results, in, 7));
    // Filled in by RescaledResults, so that call has to come before the matrix is made.
    std::size_t cols = 0;
    const std::vector<double> block =
        RescaledResults(tmIn, areaIn, widthIn, tempsIn, temps, dFpeakIn, dFpeak, dFbest, dFluors, tmFlag, cols);
    Set(out[0], NewMatrix(5, cols, block));
}

} // namespace ScanCore::Rescaling

namespace ScanCore {

std::vector<double> RescaledResults(const std::vector<double>& tmIn, const std::vector<double>& areaIn,
                                    const std::vector<double>& widthIn, mxArray* tempsIn,
                                    const std::vector<double>& temps, mxArray* dFpeakIn,
                                    const std::vector<double>& dFpeak, const std::vector<double>& dFbest,
                                    const std::vector<double>& dFluors, bool tmFlag, std::size_t& cols) {
    using namespace Rescaling;
    const std::size_t M = dFpeak.size();
    std::vector<std::size_t> order(tmIn.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ascending, with NaN last and ties in input order: {NaN, 0.7, 0.3} gives the order 2, 1, 0.
    // Handling NaN explicitly keeps the comparison a valid ordering for the sort.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::isnan(tmIn[b]) ? !std::isnan(tmIn[a]) : tmIn[a] < tmIn[b];
    });
    std::vector<double> tm, area;
    for (std::size_t i : order) {
        tm.push_back(tmIn[i]);
        area.push_back(At(areaIn, static_cast<double>(i + 1)));
        (void)At(widthIn, static_cast<double>(i + 1)); // reordered with the peaks, not used further
    }
    // Guards the fixed accesses below: temps[1], dFpeak[1], and the front and back of dFbest.
    if (temps.size() < 2 || M < 2 || dFbest.empty()) mlfError("Index exceeds matrix dimensions.");
    const auto [minT, maxT] = Tm::MinMax(temps);
    const double range = maxT - minT;
    const double dT = temps[1] - temps[0];
    double numPeaks = 0;
    for (double x : tm)
        if (x > 0) numPeaks += 1;
    // The larger edge value of dFbest, once per positive Tm: two peaks with edges -0.01 and 0.03
    // give 0.06.
    const double blend = numPeaks * std::max(std::fabs(dFbest.front()), std::fabs(dFbest.back()));
    const double slope = dFpeak[1] - dFpeak[0];
    // Moves dFbest to the mean of dFluors before the median of its absolute values is taken as
    // noise.
    const double shiftBy = -Mean(dFbest) + Mean(dFluors);
    std::vector<double> centred(dFbest.size());
    for (std::size_t i = 0; i < centred.size(); ++i)
        centred[i] = std::fabs(dFbest[i] + shiftBy);
    const double noise = ColumnMedian(std::move(centred));
    const double peakMax = Tm::MaxOf(dFpeak);
    double total = 0;
    // All four conditions must hold to discard the peaks, so a set tmFlag alone prevents it. If
    // noise is NaN, std::max returns blend and the test rests on that.
    const bool noPeak = peakMax < std::max(blend, noise) && slope < 1e-08 && numPeaks <= 2 && !tmFlag;
    if (!noPeak) {
        for (double v : dFpeak)
            total += v;
        // The sum times the first temperature step equals the area under the curve only when the
        // temperatures are evenly spaced.
        total *= temps[1] - temps[0];
    }
    const std::size_t n = tm.size();
    // At least six columns, the spare ones left zero; eight peaks widen the block to 5 x 8.
    cols = std::max<std::size_t>(6, n);
    std::vector<double> block(5 * cols, 0.0);
    // Reached when noPeak left total at zero, or when the curve itself sums to zero. cols is reset
    // because it may already exceed six.
    if (total == 0) {
        cols = 6;
        return std::vector<double>(30, 0.0);
    }
    // Must precede the conversion below: Shoulders is given the peak positions while they are
    // still on the fit's scale.
    const std::vector<double> shoulder = Shoulders(tm, dT, dFpeak);
    std::vector<double> height, width;
    if (n > 0) {
        // With temperatures from 60 to 95, a scaled Tm of 0.5 becomes 77.5. The height lookup
        // needs these degrees, as its nodes are temps.
        for (double& t : tm)
            t = minT + range * t;
        // The fitted areas act as shares of the whole peak curve's area: 0.25 of a total of 8
        // becomes 2.
        for (double& a : area)
            a *= total;
        // No peak array given: the peak curve is a column.
        const bool plain = mxIsDouble(tempsIn) && !mxIsComplex(tempsIn) &&
                           (!dFpeakIn || (mxIsDouble(dFpeakIn) && !mxIsComplex(dFpeakIn) &&
                                          mxGetNumberOfDimensions(dFpeakIn) == 2 &&
                                          (mxGetM(dFpeakIn) == 1 || mxGetN(dFpeakIn) == 1)));
        if (!plain || !CubicAt(temps.data(), dFpeak.data(), temps.size(), dFpeak.size(), tm, height)) {
            TVar h, column;
            if (!dFpeakIn) column = NewColumn(dFpeak);
            h = mlfInterp1Method(tempsIn, dFpeakIn ? dFpeakIn : column.A, NewRow(tm), "cubic");
            height = Doubles(h);
        }
        // The width is derived anew from area and height, so area 6 and height 2 give 3. A Tm
        // outside the temperatures has a NaN height from CubicAt, and its width is then NaN too.
        for (std::size_t i = 0; i < n; ++i)
            width.push_back(area[i] / height[i]);
        if (tmFlag) {
            const double span = temps.back() - temps.front();
            // An implausible peak keeps its Tm and column, but its three measures become one tiny
            // positive value. NaN fails every comparison here and stays as it is.
            for (std::size_t i = 0; i < n; ++i)
                if (height[i] < 0 || area[i] < 0 || width[i] < 0 || width[i] > span)
                    height[i] = area[i] = width[i] = 4.440892098500626e-16;
        }
    }
    // Column-major, five values per peak: the third peak fills elements 10 to 14.
    for (std::size_t i = 0; i < n; ++i) {
        block[0 + 5 * i] = tm[i];
        block[1 + 5 * i] = width[i];
        block[2 + 5 * i] = area[i];
        block[3 + 5 * i] = height[i];
        block[4 + 5 * i] = shoulder[i];
    }
    return block;
}

} // namespace ScanCore

using namespace ScanCore::Rescaling;

TN_CALIB_EXPORT mxArray* mlfRescaleValidate(mxArray** ErrFlag, mxArray** ErrMsg, mxArray** Tau,
                                            mxArray** ScaleFluors, mxArray* Temps, mxArray* Fluors) {
    // ReturnFlag is the function's return value, so this list starts at the second name in
    // ValidateOut and must keep that order.
    mxArray** outs[4] = {ErrFlag, ErrMsg, Tau, ScaleFluors};
    mxArray* ins[2] = {Temps, Fluors};
    return ArrayEntry(Validate, outs, ins);
}

TN_CALIB_EXPORT mxArray* mlfRescaleTmResults(mxArray* Tm, mxArray* Area, mxArray* Width, mxArray* Temps,
                                             mxArray* dFpeak, mxArray* dFbest, mxArray* dFluors,
                                             mxArray* TmFlag) {
    // The only output is the return value; the single null entry is there because C++ has no
    // zero-length arrays.
    mxArray** none[1] = {nullptr};
    mxArray* ins[8] = {Tm, Area, Width, Temps, dFpeak, dFbest, dFluors, TmFlag};
    return ArrayEntry(Results, none, ins);
}

TN_CALIB_EXPORT void mlxRescaleValidate(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Validate, nlhs, plhs, nrhs, prhs);
}
TN_CALIB_EXPORT void mlxRescaleTmResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Results, nlhs, plhs, nrhs, prhs);
}
