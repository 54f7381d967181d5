// TmValidateResults: which fitted melt peaks of one sample are kept. Unless the sample is a standard, fixed rules by
// chemistry reject peaks (non-positive area or height, Tm outside the range, too small relative to the others, a
// nearly straight neighbourhood for SYBR, too low for their width); the kept peaks move to the left of a fresh 5 x 6
// block. Peaks too wide but not rejected are listed apart; four flags say which groups of rules fired.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"

namespace ScanCore::Tm::Validate {

// Routine below stores the address of this function, so it has to be declared first. The two
// exported entries at the end hand Routine on and never call it directly.
void Body(int, mxArray** out, mxArray* const* in);
// The order is binding: Body reads its inputs by these positions, 0 to 6, and fills out[0] to
// out[4] in the order of OutNames.
const char* const InNames[] = {"Parameter", "ScaledResults", "Noise", "StdFlag", "dFluors", "dFluorsIn", "Tm_ndx"};
const char* const OutNames[] = {"NumMelts", "Results", "Keep", "TooWide", "WarningFlags"};
const TRoutine Routine{LibraryName, "TmValidateResults", 1, 7, 5, OutNames, Body, InNames};

using TList = std::vector<double>; // 1-based peak numbers

// The norm of the residuals of the least-squares line through (k, y(k)) for the samples k of the window (the
// residual norm polyfit reports, from the same fit without its structure around it).
double LineResidualNorm(const TVec& y, double from, double to) {
    // Both ends of the window belong to it. Body passes at most nine samples, for example 59..67;
    // near the start of the curve the window shrinks, so position 1 leaves only 1..4.
    TVec xs, ys;
    xs.reserve(16);
    ys.reserve(16);
    for (double k = from; k <= to; k += 1) {
        xs.push_back(k);
        ys.push_back(At(y, k));
    }
    double p[2], normr = 0;
    mclPolyfit(xs.data(), ys.data(), xs.size(), 1, p, &normr);
    return normr;
}

// union(a, []) of peak numbers: ascending, without repeats.
TList Union(TList a) {
    // Sorting comes first because unique drops only neighbouring repeats. Body's binary search
    // over the rejected peaks also depends on this ascending order.
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// An input read in place: a numeric (or logical or character) array passes; any other raises what Doubles raises.
void CheckNumbers(const mxArray* a) {
    // Doubles is called for its error alone and its result is dropped. A bad dFluorsIn therefore
    // fails in every call, although its values are read in one branch only.
    if (!mxIsDouble(a) && !mxIsLogical(a) && !mxIsChar(a)) (void)Doubles(a);
}

// The run time's min over -v (NaN ignored, all NaN gives NaN), without forming -v.
double MinNegated(const mxArray* a) {
    // The result equals minus the largest number of a: for -0.2 and 0.5 it is -0.5.
    if (!mxIsDouble(a)) {
        TVec neg = Doubles(a);
        for (double& x : neg) x = -x;
        return Min(neg);
    }
    const double* p = mxGetPr(a);
    // NaN marks that no number has been met yet; the first one replaces it through the isnan(best)
    // test.
    double best = NaN();
    for (std::size_t i = 0, n = mxGetNumberOfElements(a); i < n; ++i) {
        const double x = -p[i];
        if (std::isnan(x)) continue;
        if (std::isnan(best) || x < best) best = x;
    }
    return best;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* P = Input(Routine, in, 0);
    mxArray* scaledIn = Input(Routine, in, 1);
    const double noise = Doubles(Input(Routine, in, 2)).at(0);
    const TVec stdFlag = Doubles(Input(Routine, in, 3));
    mxArray* dFluorsA = Input(Routine, in, 4);
    CheckNumbers(dFluorsA);
    mxArray* dFluorsInA = Input(Routine, in, 5);
    CheckNumbers(dFluorsInA);
    TVec tmNdx = Doubles(Input(Routine, in, 6));
    const TVec scaled = Doubles(scaledIn);
    const std::size_t cols = mxGetN(scaledIn);
    // Rows 1 to 5 are all read through at, which does no check of its own, so this test must come
    // before its first use.
    if (mxGetM(scaledIn) < 5) mlfError("Index exceeds matrix dimensions.");
    const auto at = [&](std::size_t row, std::size_t col) { return scaled[row + mxGetM(scaledIn) * col]; };
    // N counts the columns with a positive Tm, and the loop below then takes the first N columns.
    // Peaks therefore have to be packed to the left: a first row of 78, 84, 0, 0, 0, 0 gives N =
    // 2.
    std::size_t N = 0;
    for (std::size_t c = 0; c < cols; ++c)
        if (at(0, c) > 0) ++N;
    TVec Tm(N), Wide(N), Area(N), High(N);
    // Heights are measured from the lowest point of the negated derivative. If the largest value
    // of dFluors is 0.02, lift is -0.02 and a height of 0.5 counts as 0.52. Only the rules see
    // these adjusted numbers; the results are copied from the input block.
    const double lift = MinNegated(dFluorsA);
    for (std::size_t c = 0; c < N; ++c) {
        Tm[c] = at(0, c);
        // The small addition keeps a width of 0 from becoming a zero divisor in the rel / Wide
        // tests.
        Wide[c] = at(1, c) + 1.4901161193847656e-08;
        Area[c] = at(2, c) + Eps;
        High[c] = at(3, c) + Eps - lift;
    }
    // NaN is ordered last explicitly, since a plain < on NaN would break the ordering std::sort
    // requires. The positions are fractions of a 128-point curve, so 0.5 becomes sample 64.
    std::sort(tmNdx.begin(), tmNdx.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    for (double& t : tmNdx) t = RoundAway(128 * t);
    // The unfiltered curve scaled to 0..1 (only the line-fit rule reads it).
    const auto normalize = [&] {
        // The highest reading maps to 0 and the lowest to -1: for readings from 2 to 6, the value
        // 4 gives -0.5. What matters to the line fit is the span of 1, because a constant shift
        // leaves the residual norm unchanged.
        const TVec dFluorsIn = Doubles(dFluorsInA);
        TVec normalized(dFluorsIn.size());
        const double mx = Max(dFluorsIn), mn = Min(dFluorsIn);
        for (std::size_t i = 0; i < normalized.size(); ++i) normalized[i] = -(dFluorsIn[i] - mx) / (mn - mx);
        return normalized;
    };
    TList index, index1, index2, index3, indexTooWide;
    const auto where = [&](auto pred) {
        TList r;
        for (std::size_t k = 0; k < N; ++k)
            if (pred(k)) r.push_back(static_cast<double>(k + 1));
        return r;
    };
    const auto append = [](TList& to, const TList& more) { to.insert(to.end(), more.begin(), more.end()); };
    // The rules run only when StdFlag has elements and all of them are 0. An empty flag or a
    // single nonzero element skips them, so every peak is kept and all four warning flags stay 0.
    bool rules = !stdFlag.empty();
    for (double f : stdFlag)
        if (f != 0) rules = false;
    if (rules) {
        append(index, where([&](std::size_t k) { return Area[k] <= 0; }));
        append(index, where([&](std::size_t k) { return High[k] <= 0; }));
        // Parameter fields are read only where a rule needs them, so a standard passes even with
        // an incomplete structure. The order of the reads decides which missing field the error
        // names.
        const double minTm = Field(P, "MinTmRange"), maxTm = Field(P, "MaxTmRange");
        append(index1, where([&](std::size_t k) { return Tm[k] < minTm; }));
        append(index1, where([&](std::size_t k) { return Tm[k] > maxTm; }));
        const double maxWidth = Field(P, "MaxWidth");
        indexTooWide = where([&](std::size_t k) { return Wide[k] > maxWidth; });
        // Written as a negation rather than <=, so that a NaN width lands here and each peak is in
        // exactly one of the two lists.
        const TList notTooWide = where([&](std::size_t k) { return !(Wide[k] > maxWidth); });
        if (noise > Field(P, "NoiseThresh")) {
            // Peaks rejected for area or height have no warning flag of their own; copying them
            // here makes them raise the second flag, but only when the noise exceeds its
            // threshold.
            index2 = index;
            TVec areas;
            // Too-wide peaks neither set the scale nor fall to this rule. With areas 0.6 and 0.03
            // and MinRelArea 0.1, the second has a share of 0.05 and is rejected. areas[i] belongs
            // to peak notTooWide[i].
            for (double k : notTooWide) areas.push_back(Area[static_cast<std::size_t>(k) - 1]);
            const double largest = Max(areas), minRelArea = Field(P, "MinRelArea");
            for (std::size_t i = 0; i < areas.size(); ++i)
                if (areas[i] / largest < minRelArea) index2.push_back(notTooWide[i]);
        }
        const double sybr = Field(P, "SYBR");
        const double highest = Max(High);
        TVec rel(N);
        for (std::size_t k = 0; k < N; ++k) rel[k] = High[k] / highest;
        const double minRel = Min(rel);
        // All columns are scanned, not just the first N, so a mark in a column beyond the peaks
        // makes select raise the index error. others stays within 1..N.
        const auto shoulders = [&] {
            TList s;
            for (std::size_t c = 0; c < cols; ++c)
                if (at(4, c) >= 1) s.push_back(static_cast<double>(c + 1));
            return s;
        };
        const auto others = [&](const TList& sh) {
            TList o;
            for (std::size_t k = 1; k <= N; ++k)
                if (std::find(sh.begin(), sh.end(), static_cast<double>(k)) == sh.end()) o.push_back(static_cast<double>(k));
            return o;
        };
        const auto select = [&](const TList& from, auto pred) {
            TList r;
            for (double k : from) {
                const std::size_t i = static_cast<std::size_t>(k) - 1;
                if (i >= N) mlfError("Index exceeds matrix dimensions.");
                if (pred(i)) r.push_back(k);
            }
            return r;
        };
        if (sybr == 0) {
            const double minRelHigh = Field(P, "MinRelHigh");
            append(index2, where([&](std::size_t k) { return rel[k] < 0.8 * minRelHigh; }));
            append(index2, where([&](std::size_t k) { return High[k] < 1.5 * noise * highest; }));
            // The height-for-width tests run only if the weakest peak is small beside the tallest.
            // With MinRelHigh 0.1 and a tallest peak well above the noise, a weakest share below
            // 0.2 leads here and one from 0.2 to below 0.6 leads to the next block. Shoulders and
            // other peaks get separate limits here, while the next block treats them alike.
            if (N > 1 && highest > 1.5 * noise && minRel < 2 * minRelHigh) {
                const double hw = Field(P, "HeightWidth"), scale1 = Field(P, "Scale1");
                const TList sh = shoulders(), pk = others(sh);
                append(index3, select(sh, [&](std::size_t i) { return rel[i] / Wide[i] < hw && rel[i] < 0.7; }));
                append(index3, select(pk, [&](std::size_t i) { return rel[i] / Wide[i] < scale1 * hw && rel[i] < 0.4; }));
            } else if (N > 1 && minRel < 6 * minRelHigh) {
                const double hw = Field(P, "HeightWidth"), scale2 = Field(P, "Scale2");
                append(index3, where([&](std::size_t k) { return rel[k] / Wide[k] < scale2 * hw && rel[k] < 0.6; }));
            }
        } else if (sybr == 1 && Field(P, "Method") >= 2) {
            const double method = Field(P, "Method");
            if (N > 1) {
                const double filter = Field(P, "LinFitFilter");
                const TVec normalized = normalize();
                // The j-th smallest position is taken as peak j + 1, so this rule relies on the
                // block's columns being in ascending Tm.
                for (std::size_t j = 0; j < tmNdx.size(); ++j) {
                    const double t = tmNdx[j];
                    // Two nine-sample windows, one shifted left by a sample: for t = 64 they are
                    // 59..67 and 60..68, cut off at 1 and 128. One nearly straight window is
                    // enough to reject the peak.
                    const double a = LineResidualNorm(normalized, std::max(1.0, t - 5), std::min(128.0, t + 3));
                    const double b = LineResidualNorm(normalized, std::max(1.0, t - 4), std::min(128.0, t + 4));
                    if (std::min(a, b) < filter) index2.push_back(static_cast<double>(j + 1));
                }
            }
            // With more peaks than Method allows, only the lowest goes, together with any of
            // exactly equal height. Four peaks under Method 2 thus lose one here, not two.
            if (static_cast<double>(N) > method) {
                const double lowest = Min(High);
                append(index2, where([&](std::size_t k) { return High[k] == lowest; }));
            }
            const double minRelHigh = Field(P, "MinRelHigh");
            append(index2, where([&](std::size_t k) { return rel[k] < minRelHigh; }));
            if (N > 1) {
                const double minRelHigh2 = Field(P, "MinRelHigh2");
                append(index2, select(shoulders(), [&](std::size_t i) { return rel[i] < minRelHigh2; }));
            }
            const double hcs = Field(P, "HighCutoffScale");
            // With HighCutoffScale 3 and MinRelHigh 0.1, a weakest share below 0.3 leads here. One
            // from 0.3 to below 0.7 reaches the next block, and only when the noise is above 0.01.
            if (N > 1 && minRel < hcs * minRelHigh) {
                const double hw = Field(P, "HeightWidth"), scale = Field(P, "Scale");
                const TList sh = shoulders(), pk = others(sh);
                const double limit = hcs * minRelHigh;
                append(index3, select(sh, [&](std::size_t i) { return rel[i] / Wide[i] < hw && rel[i] < limit; }));
                append(index3, select(pk, [&](std::size_t i) { return rel[i] / Wide[i] < scale * hw && rel[i] < limit; }));
            } else if (N > 1 && minRel < (hcs + 4) * minRelHigh && noise > 0.01) {
                const double hw = Field(P, "HeightWidth"), scale2 = Field(P, "Scale2");
                const double limit = (hcs + 4) * minRelHigh;
                append(index3, where([&](std::size_t k) { return rel[k] / Wide[k] < scale2 * hw && rel[k] < limit; }));
            }
        } else {
            // Reached for SYBR 1 with Method below 2 and for SYBR values other than 0 and 1. A
            // peak must be both low and flat for its width to be rejected.
            const double minRelHigh = Field(P, "MinRelHigh"), hw = Field(P, "HeightWidth");
            append(index3, where([&](std::size_t k) { return rel[k] < minRelHigh && rel[k] / Wide[k] < hw; }));
        }
    }
    // The fourth flag reports any peak over the width limit, even one that another rule rejects as
    // well.
    const TVec flags = {index1.empty() ? 0.0 : 1.0, index2.empty() ? 0.0 : 1.0, index3.empty() ? 0.0 : 1.0,
                        indexTooWide.empty() ? 0.0 : 1.0};
    TList all = index;
    append(all, index1);
    append(all, index2);
    append(all, index3);
    const TList rejected = Union(all);
    TVar tooWide;
    tooWide = mlfScalar(0);
    // TooWide stays the scalar 0, which is no valid peak number, when no peak is too wide or all
    // such peaks are rejected anyway. With 1 and 3 too wide and 3 rejected, it becomes 1.
    if (!indexTooWide.empty()) {
        TVar member;
        member = mlfIsmember(nullptr, NewRow(indexTooWide), NewRow(rejected));
        if (!mlfTobool(member)) tooWide = mlfSetdiff(NewRow(indexTooWide), NewRow(rejected));
    }
    // setdiff(1:N, rejected): the peaks not rejected, ascending.
    TList keep;
    // Rejected numbers above N have no effect here, since only 1..N are looked up.
    for (std::size_t k = 1; k <= N; ++k)
        if (!std::binary_search(rejected.begin(), rejected.end(), static_cast<double>(k))) keep.push_back(static_cast<double>(k));
    // The block has at least six columns and grows if more peaks are kept. Keeping peaks 1 and 3
    // puts their columns in places 1 and 2 and leaves the rest zero.
    const std::size_t outCols = std::max<std::size_t>(6, keep.size());
    TVec results(5 * outCols, 0.0);
    for (std::size_t i = 0; i < keep.size(); ++i)
        for (std::size_t r = 0; r < 5; ++r) results[r + 5 * i] = at(r, static_cast<std::size_t>(keep[i]) - 1);
    Set(out[0], mlfScalar(static_cast<double>(keep.size())));
    Set(out[1], NewBlock(results, outCols));
    Set(out[2], NewRow(keep));
    Set(out[3], tooWide);
    Set(out[4], NewRow(flags));
}

} // namespace ScanCore::Tm::Validate

using namespace ScanCore::Tm::Validate;

TN_CALIB_EXPORT mxArray* mlfTmValidateResults(mxArray** Results, mxArray** Keep, mxArray** TooWide,
                                              mxArray** WarningFlags, mxArray* Parameter, mxArray* ScaledResults,
                                              mxArray* Noise, mxArray* StdFlag, mxArray* dFluors, mxArray* dFluorsIn,
                                              mxArray* Tm_ndx) {
    // NumMelts is the return value, so this list starts at the second name of OutNames and must
    // keep that order.
    mxArray** outs[4] = {Results, Keep, TooWide, WarningFlags};
    mxArray* ins[7] = {Parameter, ScaledResults, Noise, StdFlag, dFluors, dFluorsIn, Tm_ndx};
    return ArrayEntry(Routine, outs, ins);
}

// The call by name with argument counts uses the same Routine, so both entries run the same Body.
TN_CALIB_EXPORT void mlxTmValidateResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
