// AdjustMelts: the melt curves of one group prepared for the peak fit. Per sample the low-temperature background is
// removed (an exponential for SYBR, a straight line otherwise), the high-temperature tail may become a straight line,
// the junctions are smoothed with cubic pieces that keep value and slope, and the derivatives are recomputed; one 0/1
// weight per row masks both ends of the melt. Any failure hands the inputs back with weights all 1.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <string>

namespace ScanCore::Tm::Adjust {

// Declared ahead of its definition because the Routine record below takes its address, while Body
// itself needs Routine to fetch its inputs.
void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "FluorsIn", "dFluorsIn", "Grouped", "Chemistry"};
const char* const OutNames[] = {"Fluors", "dFluors", "Weight"};
// The 5 and 3 match the lengths of InNames and OutNames, and Body fetches inputs by their position
// in InNames. A change to either list must also reach Body and the arrays built in mlfAdjustMelts.
const TRoutine Routine{LibraryName, "AdjustMelts", 1, 5, 3, OutNames, Body, InNames};

// The whole text must be the four letters, in either case: "sybr" and "Sybr" pass, while "SYBR "
// has five characters and fails. An input that is not text, or text of several rows, counts as
// non-SYBR instead of raising an error.
bool IsSybr(mxArray* chemistry) {
    if (!mxIsChar(chemistry) || mxGetM(chemistry) > 1) return false;
    char* s = mxArrayToString(chemistry);
    std::string v = s ? s : "";
    mxFree(s);
    if (v.size() != 4) return false;
    for (auto& c : v) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return v == "SYBR";
}

// A working matrix of M rows (column order) with the run time's 1-based, checked subscripts.
struct TMatrix {
    TVec V;
    std::size_t M = 0, K = 0;
    // Subscripts are doubles because the callers compute row numbers in floating point. With M =
    // 10, (3, 2) reads V[2 + 10 * 1] = V[12]. A NaN fails the range comparison and so ends up in
    // CheckedRef.
    double& operator()(double row, double col) {
        // Whole subscripts in range are read at once; any other gets the checks below for its error.
        if (row >= 1 && col >= 1 && row <= static_cast<double>(M) && col <= static_cast<double>(K)) {
            const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
            if (static_cast<double>(r) == row && static_cast<double>(c) == col) return V[r - 1 + M * (c - 1)];
        }
        return CheckedRef(row, col);
    }
    [[gnu::noinline]] double& CheckedRef(double row, double col) {
        // The negated comparisons also catch NaN, for which row < 1 would be false. This check
        // comes before the upper bound, so 0 or 2.5 reports a bad subscript and not an index past
        // the end.
        if (!(row >= 1) || !(col >= 1) || row != std::floor(row) || col != std::floor(col))
            mlfError("Subscript indices must either be real positive integers or logicals.");
        if (row > static_cast<double>(M) || col > static_cast<double>(K)) mlfError("Index exceeds matrix dimensions.");
        return V[static_cast<std::size_t>(row) - 1 + M * (static_cast<std::size_t>(col) - 1)];
    }
    // Row 1 passing the subscript checks, every row of the column passes them.
    TVec Column(double col) {
        // Without this return a matrix of no rows would fail on the subscript (1, col).
        if (M == 0) return {};
        const double* p = &(*this)(1, col);
        return TVec(p, p + M);
    }
    // The vector must hold at least M values; any beyond M are ignored.
    void SetColumn(double col, const TVec& c) {
        if (M == 0) return;
        std::copy(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(M), &(*this)(1, col));
    }
};

[[gnu::noinline]] double CheckedAt(const TVec& v, double k) { return At(v, k); }
// The vector counterpart of TMatrix's subscripts: k is 1-based, and whatever is not a whole number
// within the size goes to CheckedAt.
inline double Checked(const TVec& v, double k) {
    if (k >= 1 && k <= static_cast<double>(v.size())) {
        const auto i = static_cast<std::size_t>(k);
        if (static_cast<double>(i) == k) return v[i - 1];
    }
    return CheckedAt(v, k);
}

// The first (last) 1-based row where pred holds; a run-time error when there is none.
template <class P> double FirstRow(const TVec& t, P pred) {
    // The scan assumes no sorted order, and a NaN temperature meets no bound. For 60, 60.5, 61 and
    // the bound t >= 60.3 the result is row 2.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (pred(t[i])) return static_cast<double>(i + 1);
    mlfError("Index exceeds matrix dimensions (no row meets the bound).");
}
template <class P> double LastRow(const TVec& t, P pred) {
    for (std::size_t i = t.size(); i-- > 0;)
        if (pred(t[i])) return static_cast<double>(i + 1);
    mlfError("Index exceeds matrix dimensions (no row meets the bound).");
}

// Outputs 2 and 3 of a temperature-offset routine over rows r0.. of the grouped columns.
std::pair<double, double> Offsets(bool high, const TVec& temps, TMatrix& F, TMatrix& dF, const TVec& grouped, double r0,
                                  double flag) {
    // The comparison keeps the unsigned subtraction from wrapping when r0 lies past the end. With
    // 200 temperatures and r0 = 10, 191 rows remain.
    const std::size_t rows = temps.size() >= static_cast<std::size_t>(r0) ? temps.size() - static_cast<std::size_t>(r0) + 1 : 0;
    if (r0 < 1 || r0 > static_cast<double>(temps.size())) mlfError("Index exceeds matrix dimensions.");
    TVec t(temps.begin() + static_cast<std::ptrdiff_t>(r0 - 1), temps.end()), nd(rows * grouped.size());
    double* to = nd.data();
    for (double g : grouped) {
        if (rows == 0) continue;
        // The subscripts are checked at both ends of the column's rows; those between are then in range too.
        (void)F(r0, g);
        (void)F(r0 + static_cast<double>(rows - 1), g);
        (void)dF(r0, g);
        (void)dF(r0 + static_cast<double>(rows - 1), g);
        // Column order keeps the rows of one sample next to each other, so a single pointer walks
        // them. The sign is turned so that falling fluorescence becomes a positive peak.
        const double* dc = &dF(r0, g);
        for (std::size_t r = 0; r < rows; ++r) *to++ = -dc[r];
    }
    // The routine reads only the derivatives' negation (the curves give their sizes), so it runs on plain values.
    const auto [peak, zero] = ScanCore::Offsets::PeakAndZero(high, std::move(t), std::move(nd), grouped.size(), flag);
    // Only the first peak value is passed on, so an empty result has to stop here before it is
    // indexed.
    if (peak.empty()) mlfError("Index exceeds matrix dimensions.");
    return {peak[0], zero};
}

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* tempsA = Input(Routine, in, 0);
    mxArray* fluorsIn = Input(Routine, in, 1);
    mxArray* dFluorsIn = Input(Routine, in, 2);
    const std::size_t rowsIn = mxGetM(fluorsIn);
    // Every output is set below: by the preparation, or as the inputs back when it fails.
    TVar failure;
    // An mlfError raised in the lambda leaves prepared false and leads to the fallback at the end.
    // The lambda therefore edits its own matrices F and dF and sets the outputs only as its last
    // steps.
    const bool prepared = RunProtected("Error 6153: ", "Matlab Error occured while adjusting Fluors", failure, [&] {
        const TVec temps = Doubles(tempsA);
        const TVec grouped = Doubles(Input(Routine, in, 3));
        const bool sybr = IsSybr(Input(Routine, in, 4));
        TMatrix F{Doubles(fluorsIn), rowsIn, mxGetN(fluorsIn)}, dF{Doubles(dFluorsIn), mxGetM(dFluorsIn), mxGetN(dFluorsIn)};
        const std::size_t M = F.M;
        const double Md = static_cast<double>(M);
        if (temps.size() < 2) mlfError("Index exceeds matrix dimensions.");
        // The first step stands for the whole scale: all derivatives use it, and 1 / dT serves as
        // the number of rows per degree, so the temperatures are expected to be evenly spaced.
        const double dT = temps[1] - temps[0];
        bool smoothSwitch2 = true;
        // Low-end start rows.
        TVec realStart = {1};
        if (sybr) {
            TVec peakNdx;
            bool anySet = false;
            for (std::size_t i = 0; i < grouped.size(); ++i) {
                // The derivative of dF is the second derivative of the curve. Its strongest
                // downward bend is sought in a window growing by about one degree per pass, until
                // two passes in a row name the same row. At dT = 0.5 the windows cover 3, 5, 7 and
                // more rows.
                const TVec dd = CentralDerivative(dF.Column(grouped[i]), dT);
                const double oneNdx = std::ceil(1 / dT);
                bool flag = true;
                double ndxOld = 1, search = 1;
                while (flag && search < 30) {
                    search += oneNdx;
                    // A zero step makes 1 / dT infinite and a NaN step makes it NaN; both are
                    // stopped here before search becomes a vector size.
                    if (search > Md || !(search >= 1)) mlfError("Index exceeds matrix dimensions.");
                    TVec neg(static_cast<std::size_t>(search));
                    for (std::size_t r = 0; r < neg.size(); ++r) neg[r] = -dd[r];
                    const double ndx = static_cast<double>(Extreme<true>(neg.data(), neg.size()).second);
                    if (ndx == ndxOld) {
                        flag = false;
                        // A sample whose search never settled leaves a gap that is filled with 0
                        // once a later sample settles; the start row derived from it is then 2 * 0
                        // + 2 = 2.
                        if (peakNdx.size() <= i) peakNdx.resize(i + 1, 0.0);
                        peakNdx[i] = ndx;
                        anySet = true;
                    } else {
                        ndxOld = ndx;
                    }
                }
            }
            if (!anySet) mlfError("Undefined function or variable 'Peak_ndx'.");
            realStart.clear();
            // The start lies at twice the row of the bend plus 2, so a bend at row 5 gives row 12.
            for (double p : peakNdx) realStart.push_back(2 * p + 2);
        }
        if (grouped.empty()) mlfError("Index exceeds matrix dimensions (no sample to prepare).");
        // One start row serves the whole group, so the latest one is taken.
        const double r0 = Max(realStart);
        double minPeak, minZero, maxPeak, maxZero;
        if (sybr) {
            // Only the low side starts at r0, which skips the early bend; the high side reads from
            // row 1. The last argument differs by chemistry: 2 and 0 here, 1 and 1 in the other
            // branch.
            std::tie(minPeak, minZero) = Offsets(false, temps, F, dF, grouped, r0, 2);
            std::tie(maxPeak, maxZero) = Offsets(true, temps, F, dF, grouped, 1, 0);
        } else {
            std::tie(maxPeak, maxZero) = Offsets(true, temps, F, dF, grouped, 1, 1);
            std::tie(minPeak, minZero) = Offsets(false, temps, F, dF, grouped, r0, 1);
        }
        const double wght = 0.5;
        const double t128 = Checked(temps, 128);
        // With both weights at one half this is the last temperature less half the distance from
        // maxPeak to t128. If the last temperature and t128 are both 95 and maxPeak is 85, the
        // result is 90.
        const double tempRange = temps.back() - (t128 - (wght * maxPeak + (1 - wght) * t128));
        double k = 1, bestD = HUGE_VAL;
        // Finds the row nearest to tempRange. The strict comparison keeps the earlier row on a
        // tie, and k stays 1 if no distance compares smaller.
        for (std::size_t i = 0; i < temps.size(); ++i)
            if (std::fabs(temps[i] - tempRange) < bestD) {
                bestD = std::fabs(temps[i] - tempRange);
                k = static_cast<double>(i + 1);
            }
        // Keeps the limit about one degree short of the end. With 128 rows, dT = 0.5 and k = 120,
        // the smaller of 126 and 120 less 1 gives 119.
        const double tRange = std::min(std::floor(static_cast<double>(temps.size()) - 1 / dT), k) - 1;
        // These four rows frame the work: tStart to tStop is the low side, from its zero point to
        // just past its peak, and tStop2 to tStart2 is the high side. A bound that no temperature
        // meets fails the whole preparation.
        double tStart = FirstRow(temps, [&](double t) { return t >= minZero; });
        const double tStop = LastRow(temps, [&](double t) { return t <= minPeak; }) + 1;
        const double tStop2 = FirstRow(temps, [&](double t) { return t >= maxPeak; }) + 1;
        double tStart2 = std::min(tRange, FirstRow(temps, [&](double t) { return t >= maxZero; })) + 4;
        // The high tail is straightened only when there is enough of it: at least half as many
        // rows as the low side, and at least a seventh of all rows after tStop2. With 128 rows,
        // tStop2 = 110 leaves 18, less than 18.3, and turns it off. SYBR does without it, as its
        // own branch flattens the tail.
        if ((tStart2 - tStop2) < 0.5 * (tStop - tStart) || Md - tStop2 < Md / 7 || sybr) smoothSwitch2 = false;
        // The row near which each sample's low and high replacements meet the measured curve; the
        // cubic junctions are placed around these rows later.
        TVec holder(grouped.size()), tStartUnique(grouped.size());
        const TMatrix dFIn = dF;
        for (std::size_t i = 0; i < grouped.size(); ++i) {
            const double g = grouped[i];
            if (sybr) {
                double backRangeMin = 200;
                TVec col = F.Column(g);
                const double fMin = Min(col), fMax = Max(col);
                TVec fN(M);
                // Scaling to 0..1 makes the fixed limits on the ratio spread below independent of
                // the sample's brightness.
                for (std::size_t r = 0; r < M; ++r) fN[r] = (col[r] - fMin) / (fMax - fMin);
                const TVec dFN = CentralDerivative(fN, dT);
                TVec ratio;
                ratio.reserve(7);
                for (double q = realStart.at(0) + 4; q <= tStop - 8; q += 1) {
                    ratio.clear();
                    // For a pure exponential, value over slope is the same at every row, so a
                    // small spread across the seven rows q - 3 to q + 3 marks where the curve
                    // behaves most like one.
                    for (double r = q - 3; r <= q + 3; r += 1) ratio.push_back(Checked(fN, r) / Checked(dFN, r));
                    const double range = Max(ratio) - Min(ratio);
                    // The smallest spread above 0.2 wins. tStart is declared outside the sample
                    // loop, so the value set here outlasts the sample and is read again for the
                    // weights.
                    if (std::fabs(range) < backRangeMin && std::fabs(range) > 0.2) {
                        tStart = q;
                        backRangeMin = std::fabs(range);
                    }
                }
                {
                    TVec tail;
                    // The comparison comes first because a negative count cast to an unsigned size
                    // would be invalid; the same guard precedes the other reservations.
                    if (Md >= tStop2) tail.reserve(static_cast<std::size_t>(Md - tStop2) + 1);
                    for (double r = tStop2; r <= Md; r += 1) tail.push_back(F(r, g));
                    if (tail.empty()) mlfError("Index exceeds matrix dimensions.");
                    // Takes the row of lowest fluorescence in the tail. Position 1 is row tStop2,
                    // so position 5 with tStop2 = 90 is row 94.
                    tStart2 = static_cast<double>(Extreme<false>(tail.data(), tail.size()).second) + tStop2 - 1;
                }
                holder[i] = tStart + 3;
                TVec tf, tt;
                if (tStart2 >= tStart) {
                    tf.reserve(static_cast<std::size_t>(tStart2 - tStart) + 1);
                    tt.reserve(static_cast<std::size_t>(tStart2 - tStart) + 1);
                }
                for (double r = tStart; r <= tStart2; r += 1) {
                    tf.push_back(F(r, g));
                    tt.push_back(Checked(temps, r));
                }
                const double Q = static_cast<double>(tf.size());
                // Slopes across the first three and last three rows, centred on positions 2 and Q
                // - 1. Both divide by the first temperature gap, which relies on the even spacing.
                const double p1 = (Checked(tf, 3) - Checked(tf, 1)) / (Checked(tt, 3) - Checked(tt, 1));
                const double p2 = (Checked(tf, Q) - Checked(tf, Q - 2)) / (Checked(tt, 3) - Checked(tt, 1));
                // No exponential background through these two slopes: the preparation fails.
                if (p1 == 0 || !(p2 / p1 > 0)) mlfError("AdjustMelts: the background slopes give no exponential.");
                TVar lg;
                lg = mlfLog(mlfScalar(p2 / p1));
                // The background is c * exp(a * (t - tt[1])), whose slope is p1 at position 2 and
                // p2 at position Q - 1. For p1 = -8 and p2 = -2 ten degrees apart, a = ln(0.25) /
                // 10 = -0.139 and c = -8 / -0.139, about 57.7.
                const double a = Num(lg) / (Checked(tt, Q - 1) - Checked(tt, 2));
                const double c = p1 / a;
                TVar arg, ex;
                TVec shifted(tt.size());
                for (std::size_t r = 0; r < tt.size(); ++r) shifted[r] = a * (tt[r] - tt[1]);
                ex = mlfExp(NewColumn(shifted));
                const double* e = mxGetPr(ex);
                TVec b(tt.size());
                for (std::size_t r = 0; r < tt.size(); ++r) b[r] = c * e[r];
                TVec normalized(tf.size());
                // Adding back the background at position Q - 1 leaves the curve unchanged there,
                // so the correction grows only towards the low end.
                for (std::size_t r = 0; r < tf.size(); ++r) normalized[r] = tf[r] + b[static_cast<std::size_t>(Q) - 2] - b[r];
                for (double r = tStart + 1; r <= tStart2 - 1; r += 1) F(r, g) = Checked(normalized, r - tStart + 1);
                // Only the rows strictly between tStart and tStart2 were corrected. Their end
                // values are read now and spread outwards, making both sides flat without a step.
                const double low = F(tStart + 1, g), high = F(tStart2 - 1, g);
                for (double r = 1; r <= tStart; r += 1) F(r, g) = low;
                for (double r = tStart2; r <= Md; r += 1) F(r, g) = high;
                // Copied first because the loop overwrites this row as well. Subtracting it brings
                // the flat tail to zero.
                const double end = F(tStart2, g);
                for (double r = 1; r <= Md; r += 1) F(r, g) -= end;
            } else {
                TVec win;
                if (tStop >= tStart) win.reserve(static_cast<std::size_t>(tStop - tStart) + 1);
                for (double r = tStart; r <= tStop; r += 1) win.push_back(F(r, g));
                if (win.empty()) mlfError("Index exceeds matrix dimensions.");
                // The row of highest fluorescence on the low side. Position 4 with tStart = 10
                // gives row 13, and the slope is then taken from rows 13 to 16.
                const double ta = static_cast<double>(Extreme<true>(win.data(), win.size()).second) + tStart - 1;
                holder[i] = ta + 3;
                double slope = (F(holder[i], g) - F(ta, g)) / (Checked(temps, holder[i]) - Checked(temps, ta));
                // A rising baseline is replaced by a level one, so the line before the melt never
                // climbs.
                if (slope > 0) slope = 0;
                if (!std::isnan(slope)) {
                    // The line passes through the curve at holder[i], so the value there stays as
                    // it was. Both anchors are copied because the loop rewrites that row too.
                    const double th = Checked(temps, holder[i]), fh = F(holder[i], g);
                    for (double r = 1; r <= holder[i]; r += 1) F(r, g) = slope * (Checked(temps, r) - th) + fh;
                }
            }
            if (smoothSwitch2) {
                TVec neg;
                if (tStart2 >= tStop2) neg.reserve(static_cast<std::size_t>(tStart2 - tStop2) + 1);
                for (double r = tStop2; r <= tStart2; r += 1) neg.push_back(-dFIn.V.at(static_cast<std::size_t>(r) - 1 + dFIn.M * (static_cast<std::size_t>(g) - 1)));
                if (neg.empty()) mlfError("Index exceeds matrix dimensions.");
                // The smallest negated derivative marks where the tail falls least or rises most.
                const auto [minval, p] = Extreme<false>(neg.data(), neg.size());
                // This is one row before that minimum: position 6 with tStop2 = 90 is row 95, so
                // the line starts at 94. Position 1 still gives a valid row, since tStop2 is at
                // least 2.
                tStartUnique[i] = static_cast<double>(p) + tStop2 - 2;
                double slope2 = -minval;
                // Where the tail rises, the line is made level and begins no later than the first
                // rising row. If that is row 92 and the start was 94, it moves to 92.
                if (slope2 > 0) {
                    slope2 = 0;
                    double first = 0;
                    for (std::size_t r = 0; r < neg.size(); ++r)
                        if (neg[r] < 0) {
                            first = static_cast<double>(r) + tStop2;
                            break;
                        }
                    if (first == 0) mlfError("=: nonconformant arguments (op1 is 1x1, op2 is 0x0)");
                    tStartUnique[i] = std::min(tStartUnique[i], first);
                }
                if (!std::isnan(slope2)) {
                    const double tu = tStartUnique[i], ft = F(tu, g), ttu = Checked(temps, tu);
                    for (double r = tu; r <= Md; r += 1) F(r, g) = slope2 * (Checked(temps, r) - ttu) + ft;
                }
            }
        }
        // Needed twice: the cubic junctions take their end slopes from dF, so it must follow the
        // new baselines, and the cubics then change the curves again.
        const auto derive = [&] {
            for (double g : grouped) dF.SetColumn(g, CentralDerivative(F.Column(g), dT));
        };
        derive();
        TVec weight(M, 1.0);
        {
            // One weight column serves all samples. With 128 rows, a chemistry other than SYBR,
            // tStart = 20 and tStart2 = 110, rows 1 to 15 and 115 to 128 get 0.
            const double to = std::max(10.0, tStart - 5);
            for (double r = 1; r <= to; r += 1) weight.at(static_cast<std::size_t>(r) - 1) = 0;
            const double e = static_cast<double>(temps.size()) - (sybr ? 2 : 10);
            for (double r = std::min(e, tStart2 + 5); r <= Md; r += 1) {
                if (r < 1) mlfError("Subscript indices must either be real positive integers or logicals.");
                weight[static_cast<std::size_t>(r) - 1] = 0;
            }
        }
        // Cubic junctions that keep value and slope at both ends.
        const auto cubic = [&](double g, double from, double to, double origin, double delta, double gamma, double beta,
                               double m, double a) {
            // With s running from 0 at the origin to 1 at the far end, the cubic gives gamma and
            // slope a at 0, and beta and slope m * delta at 1. a is already multiplied by delta, m
            // is per degree. For gamma = 0, beta = 1 and level ends, b = 3 and c = -2, which gives
            // 0.5 at s = 0.5.
            const double b = 3 * (beta - gamma) - 2 * a - m * delta;
            const double c = m * delta + a - 2 * (beta - gamma);
            for (double r = from; r <= to; r += 1) {
                const double s = (Checked(temps, r) - origin) / delta;
                F(r, g) = gamma + a * s + b * s * s + c * s * s * s;
            }
        };
        const double windowMin = 8;
        {
            const double windowMax = std::max(std::fabs(RoundAway((tStop - tStart) / 3)), 15.0);
            for (std::size_t i = 0; i < grouped.size(); ++i) {
                const double g = grouped[i];
                // The junction opens six rows before holder[i] and is first tried over eight rows.
                // For holder[i] = 16 and windowMax = 15, t1 is 10 and t2 runs from 17 up to 24.
                const double t1 = std::max(2.0, holder[i] - 6);
                double t2 = t1 + windowMin - 1;
                const double t2Max = t1 + windowMax - 1;
                bool search = true;
                double delta = 0;
                while (search && t2 <= t2Max) {
                    delta = Checked(temps, t2) - Checked(temps, t1);
                    // For a positive delta this is the same as b < 0 in cubic, so the first window
                    // whose piece bends downward at t1 is accepted. If none does, the junction
                    // stays unsmoothed.
                    if (dF(t2, g) > (3 * (F(t2, g) - F(t1, g)) - 2 * dF(t1, g) * delta) / delta) search = false;
                    else t2 += 1;
                }
                if (!search)
                    cubic(g, t1, t2, Checked(temps, t1), delta, F(t1, g), F(t2, g), dF(t2, g), dF(t1, g) * delta);
            }
        }
        if (smoothSwitch2) {
            const double windowMax = std::max(std::fabs(RoundAway((tStart2 - tStop2) / 3)), 15.0);
            for (std::size_t i = 0; i < grouped.size(); ++i) {
                const double g = grouped[i];
                // The mirror of the low side: t2 is fixed and t1 moves down. For tStartUnique[i] =
                // 94 and windowMax = 15, t2 is 100 and t1 goes from 92 to 86 at the lowest.
                const double t2 = std::min(127.0, tStartUnique[i] + 6);
                double t1 = t2 - windowMin;
                const double t1Min = t2 - windowMax + 1;
                bool search = true;
                double delta = 0;
                while (search && t1 >= t1Min) {
                    delta = Checked(temps, t1) - Checked(temps, t2);
                    // The origin is now t2, so delta is negative and the same comparison means b >
                    // 0: the piece must bend upward where it meets the straight tail.
                    if (dF(t1, g) > (3 * (F(t1, g) - F(t2, g)) - 2 * (dF(t2, g) * delta)) / delta) search = false;
                    else t1 -= 1;
                }
                if (!search)
                    cubic(g, t1, t2, Checked(temps, t2), delta, F(t2, g), F(t1, g), dF(t1, g), delta * dF(t2, g));
            }
        }
        derive();
        // Columns not listed in Grouped leave with the values they came in with, since only
        // grouped columns were written.
        Set(out[0], NewMatrix(F.M, F.K, F.V));
        Set(out[1], NewMatrix(dF.M, dF.K, dF.V));
        Set(out[2], NewColumn(weight));
    });
    if (!prepared) {
        // A failed preparation: the inputs back and every row weighted.
        Set(out[0], mxDuplicateArray(fluorsIn));
        Set(out[1], mxDuplicateArray(dFluorsIn));
        Set(out[2], NewColumn(TVec(rowsIn, 1.0)));
    }
}

} // namespace ScanCore::Tm::Adjust

using namespace ScanCore::Tm::Adjust;

TN_CALIB_EXPORT mxArray* mlfAdjustMelts(mxArray** dFluors, mxArray** Weight, mxArray* Temps, mxArray* FluorsIn,
                                        mxArray* dFluorsIn, mxArray* Grouped, mxArray* Chemistry) {
    // Fluors is the return value, so only the second and third outputs are passed here, in the
    // order of OutNames.
    mxArray** outs[2] = {dFluors, Weight};
    mxArray* ins[5] = {Temps, FluorsIn, dFluorsIn, Grouped, Chemistry};
    return ArrayEntry(Routine, outs, ins);
}

// The same routine for callers that pass argument counts and arrays.
TN_CALIB_EXPORT void mlxAdjustMelts(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
