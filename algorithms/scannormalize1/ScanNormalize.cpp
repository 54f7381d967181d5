// Normalisation between temperature windows, its fit objective and the automatic window search.

#include "algorithms/scannormalize1/ScanNormalize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScanNormalize {

// Goes into Err when every column is singular, or when there are no columns at all. The search
// below only tests whether Err is empty and never compares the text.
const char CannotNormalize[] = "Normalization cannot be computed";

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
const char IndexExceeds[] = "Index exceeds matrix dimensions.";
const char BadSubscript[] = "Subscript indices must either be real positive integers or logicals.";

double NaN() {
    return std::numeric_limits<double>::quiet_NaN();
}
// The run time's two-operand max and min: a NaN operand gives the other value.
double Max2(double a, double b) {
    // When both operands are NaN the result is NaN, so a width or point computed from Max2 is a
    // number as soon as one side is.
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}
double Min2(double a, double b) {
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
}
// Largest and smallest value ignoring NaN; NaN when every value is NaN. First position on ties.
std::pair<double, std::size_t> Largest(const double* v, std::size_t n) {
    // Starting from NaN rather than from v[0] lets the first real value win whatever its size. The
    // position is 0-based and stays 0 when nothing qualifies, so a position alone does not prove
    // that a value was found.
    double best = NaN();
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(v[i]) && (std::isnan(best) || v[i] > best)) {
            best = v[i];
            at = i;
        }
    return {best, at};
}
std::pair<double, std::size_t> Smallest(const double* v, std::size_t n) {
    double best = NaN();
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(v[i]) && (std::isnan(best) || v[i] < best)) {
            best = v[i];
            at = i;
        }
    return {best, at};
}
// The run time's median of a list: NaN when a value is NaN; no value for an empty list.
std::optional<double> Median(TVec v) {
    if (v.empty()) return std::nullopt;
    // NaN has no place in the ordering nth_element relies on, so it has to be caught before the
    // partial sort.
    for (double x : v)
        if (std::isnan(x)) return NaN();
    const std::size_t n = v.size(), h = n / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
    const double upper = v[h];
    if (n % 2) return upper;
    // After nth_element everything left of h is no larger than v[h], so the lower middle value is
    // the maximum of that part. For {4, 1, 3, 2}, h is 2, upper is 3, lower is 2 and the median is
    // 2.5.
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h));
    return (lower + upper) / 2.0;
}
// a:step:b of whole point numbers (step non-zero).
std::vector<double> Range(double a, double step, double b) {
    std::vector<double> r;
    if (std::isnan(a) || std::isnan(b)) return r;
    if (step > 0)
        for (double v = a; v <= b; v += step)
            r.push_back(v);
    else
        for (double v = a; v >= b; v += step)
            r.push_back(v);
    return r;
}
// The element at a 1-based point number, as the run time indexes it.
double At(const TVec& v, double k) {
    // Writing the test as !(k >= 1) also refuses NaN, for which a plain k < 1 would be false.
    if (!(k >= 1) || k != std::floor(k)) mlfError(BadSubscript);
    if (k > static_cast<double>(v.size())) mlfError(IndexExceeds);
    return v[static_cast<std::size_t>(k) - 1];
}

// The least-squares line (intercept, slope) of every column over the given rows through the normal equations,
// solved by elimination with row pivoting.
TMat Baselines(const std::vector<std::size_t>& rows, const TVec& temps, const TMat& f) {
    double s0 = 0, s1 = 0, s2 = 0;
    for (std::size_t n : rows) {
        s0 += 1;
        s1 += temps[n];
        s2 += temps[n] * temps[n];
    }
    TMat c(2, f.S);
    for (std::size_t k = 0; k < f.S; ++k) {
        double r0 = 0, r1 = 0;
        for (std::size_t n : rows) {
            r0 += f(n, k);
            r1 += temps[n] * f(n, k);
        }
        double a11 = s0, a12 = s1, a21 = s1, a22 = s2, b1 = r0, b2 = r1;
        // The larger of the two first-column entries becomes the pivot. Temperatures 60 and 62
        // with values 100 and 96 give s0 = 2 and s1 = 122, so the rows swap; the slope comes out
        // as -2 and the intercept as 220.
        if (std::fabs(a21) > std::fabs(a11)) {
            std::swap(a11, a21);
            std::swap(a12, a22);
            std::swap(b1, b2);
        }
        const double l = a21 / a11;
        const double u22 = a22 - l * a12, y2 = b2 - l * b1;
        c(1, k) = y2 / u22;
        c(0, k) = (b1 - a12 * c(1, k)) / a11;
    }
    return c;
}

} // namespace

// Fits one baseline per window and column, then maps each curve to 1 on the low baseline and 0 on
// the high one. The four limits are temperatures, not point numbers. A column whose baselines
// cross inside the span is left all zero, which is how ZeroColumns later recognises it.
TNormalized NormalizeFluors(const TVec& limits, const TVec& temps, const TMat& fluors) {
    TNormalized r;
    const std::size_t M = fluors.M, K = fluors.S;
    if (temps.size() < 2 || limits.size() < 4) mlfError(IndexExceeds);
    const double dT = temps[1] - temps[0];
    // Windows out of increasing order would leave the blend without a width that fits: refused.
    double gap = Inf;
    for (std::size_t i = 1; i < limits.size(); ++i) {
        const double d = limits[i] - limits[i - 1];
        // The negated comparison also refuses a NaN limit. Equal neighbours pass and give a gap of
        // 0.
        if (!(d >= 0)) mlfError("Normalization windows must be given in increasing order of temperature.");
        gap = std::min(gap, d);
    }
    double half = std::round(gap / 2 / dT);
    // A spacing of zero or NaN shows up here as an infinite or NaN width.
    if (!std::isfinite(half) || half < 0)
        mlfError("Normalization needs an ascending, evenly spaced temperature axis.");
    // The width is kept odd so that quarter is a whole number: 4 becomes 5 and quarter 3. tMin and
    // tMax are built from quarter and later used as point numbers, and At refuses fractions.
    if (std::fmod(half, 2) == 0) half += 1;
    double quarter = (half + 1) / 2;
    std::vector<std::size_t> low, high;
    for (std::size_t n = 0; n < temps.size(); ++n) {
        const double t = temps[n];
        // The first three points never enter the low window and the last four never enter the high
        // one. This also keeps the neighbours n - 1 and n + 1 of the central difference at the end
        // inside the matrix. The sum n + 1 + 3 avoids an unsigned subtraction that would wrap for
        // a small M.
        if (t >= limits[0] && t <= limits[1] && n + 1 > 3) low.push_back(n);
        if (t >= limits[2] && t <= limits[3] && n + 1 + 3 < M) high.push_back(n);
    }
    // temps may be longer than fluors has rows, so the rows are checked before Baselines reads f
    // with them.
    if ((!low.empty() && low.back() >= M) || (!high.empty() && high.back() >= M)) mlfError(IndexExceeds);
    const TMat lowC = Baselines(low, temps, fluors), highC = Baselines(high, temps, fluors);
    if (low.empty() || high.empty()) mlfError(IndexExceeds);
    // tMin and tMax are 1-based point numbers. They bound the span in which crossing baselines
    // count as singular, and they use the quarter from before any halving below.
    const double tMax = std::min(static_cast<double>(high.back() + 1), static_cast<double>(M) - quarter - 1);
    const double tMin = std::max(static_cast<double>(low.front() + 1), quarter + 1);
    // The blend weights: from 1 down to 0 over half points around the start of the low window, halved until
    // they fit; where even a single point does not fit, 1 up to the point before tMin and 0 from it on.
    TVec lowBlend(M, 0.0);
    for (;;) {
        const auto h = static_cast<std::size_t>(half);
        TVec blend(h);
        for (std::size_t i = 0; i < h; ++i) {
            // A single point has no spacing, and half - 1 would be zero, so it takes the value at
            // -1, a weight of about 0.002.
            const double xi = h == 1 ? -1.0 : -1.0 + static_cast<double>(i) * (2.0 / (half - 1));
            blend[i] = (std::tanh(3 * xi) + 1) / 2;
        }
        // br1 counts the leading points of weight 1, br2 the points left after the blend. With
        // tMin 10, half 5 and quarter 3, points 1 to 7 get 1 and points 8 to 12 fall towards 0,
        // reaching exactly 0.5 at point 10.
        const double br1 = tMin - quarter, br2 = static_cast<double>(M) - br1 - half;
        if (br1 > 0 && br2 > 0) {
            const auto n1 = static_cast<std::size_t>(br1);
            for (std::size_t n = 0; n < n1; ++n)
                lowBlend[n] = 1;
            for (std::size_t i = 0; i < h; ++i)
                lowBlend[n1 + i] = blend[h - 1 - i];
            break;
        }
        if (quarter == 1) {
            for (std::size_t n = 0; n < M; ++n)
                lowBlend[n] = static_cast<double>(n + 1) <= tMin - 1 ? 1 : 0;
            break;
        }
        // The width shrinks as 5, 3, 2, with quarter going 3, 2, 1. The test for quarter == 1
        // above therefore ends the loop at the latest there.
        half = quarter;
        quarter = std::floor((half + 1) / 2);
    }
    const double tLo = At(temps, tMin), tHi = At(temps, tMax);
    std::vector<bool> singular(K, false);
    std::size_t nSingular = 0;
    for (std::size_t k = 0; k < K; ++k) {
        // The temperature at which the two lines are equal. Parallel lines give an infinity or
        // NaN, both comparisons then fail and the column is not singular.
        const double meet = (highC(0, k) - lowC(0, k)) / (lowC(1, k) - highC(1, k));
        singular[k] = meet > tLo && meet < tHi;
        nSingular += singular[k] ? 1 : 0;
    }
    TMat nf(M, K, 0.0);
    if (nSingular < K) {
        if (temps.size() != M) mlfError("Matrix dimensions must agree.");
        for (std::size_t k = 0; k < K; ++k) {
            if (singular[k]) continue;
            for (std::size_t n = 0; n < M; ++n) {
                const double lw = lowC(0, k) * 1 + temps[n] * lowC(1, k);
                const double hw = highC(0, k) * 1 + temps[n] * highC(1, k);
                // At a crossing lw - hw is zero, which is why singular columns are skipped. With
                // lw 100, hw 20 and a reading of 60 the result is 0.5.
                const double v = (fluors(n, k) - hw) / (lw - hw);
                // The weight draws the early points to 1: where it is 1 the measured value has no
                // influence, where it is 0 the value stands unchanged.
                nf(n, k) = (1 - lowBlend[n]) * v + lowBlend[n];
            }
        }
    } else {
        r.Err = CannotNormalize;
    }
    // The result covers only the span from the first low-window point to the last high-window
    // point, so its row 0 is point first of the input. When all columns are singular it still has
    // this shape, filled with zeros.
    const std::size_t first = low.front(), last = high.back();
    const std::size_t rows = last >= first ? last - first + 1 : 0;
    r.Temps.assign(temps.begin() + static_cast<std::ptrdiff_t>(first),
                   temps.begin() + static_cast<std::ptrdiff_t>(first + rows));
    r.Fluors = TMat(rows, K);
    r.DFluors = TMat(rows, K);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t i = 0; i < rows; ++i) {
            const std::size_t n = first + i;
            r.Fluors(i, k) = nf(n, k);
            r.DFluors(i, k) = (nf(n + 1, k) - nf(n - 1, k)) / (2 * dT);
        }
    return r;
}

// Scores how far the curves are from a clean fall from 1 to 0; lower is better. Only the values of
// df are read, so it may have fewer rows than f. No value is returned for an empty matrix or when
// no row counts as transition.
std::optional<double> FitObjective(const TMat& f, const TMat& df) {
    const std::size_t M = f.M, K = f.S;
    if (M == 0 || K == 0) return std::nullopt;
    const double mk = static_cast<double>(M) * static_cast<double>(K);
    // Dividing by mk turns the sums into averages, so windows giving spans of different length can
    // be compared. The squared differences in t[0] have weight 0.
    const double coefs[6] = {0 / mk, 1 / mk, 10 / mk, 1 / mk, 4 / mk, 1 / mk};
    double t[6] = {0, 0, 0, 0, 0, 0};
    for (double v : df.V) {
        // Falling curves have negative differences, so t[1] charges only for stretches that rise.
        t[0] += v * v;
        if (v > 0) t[1] += v;
    }
    double over = 0;
    for (double v : f.V) {
        if (v > 1) over += v - 1;
        if (v < 0) t[3] += v;
    }
    t[2] = std::fabs(over);
    t[3] = -t[3];
    // The first two fifths of the rows should be near 1 and roughly the last fifth near 0. For 40
    // rows m5 is 8, so rows 1 to 16 and the last 9 are charged.
    const auto m5 = static_cast<std::size_t>(std::round(static_cast<double>(M) / 5));
    if (2 * m5 > M || m5 + 1 > M) mlfError(IndexExceeds);
    double s5 = 0, s6 = 0;
    for (std::size_t k = 0; k < K; ++k) {
        for (std::size_t n = 0; n < 2 * m5; ++n)
            s5 += std::fabs(1 - f(n, k));
        for (std::size_t n = M - m5 - 1; n < M; ++n)
            s6 += std::fabs(f(n, k));
    }
    t[4] = 5 * s5;
    t[5] = 5 * s6;
    TVec row(K), transition;
    double spread = 0;
    for (std::size_t n = 0; n < M; ++n) {
        for (std::size_t k = 0; k < K; ++k)
            row[k] = f(n, k);
        const double med = *Median(row);
        // A row is in transition when the median over the samples is strictly between 0.02 and
        // 0.98. A NaN in the row makes the median NaN, and the row is then not counted.
        if (med > 0.02 && med < 0.98) transition.push_back(static_cast<double>(n + 1));
        spread += Largest(row.data(), K).first - Smallest(row.data(), K).first;
    }
    const std::optional<double> middle = Median(transition);
    if (!middle) return std::nullopt;
    const double medTrans = *middle / static_cast<double>(M);
    const double rangeTrans = static_cast<double>(transition.size()) / static_cast<double>(M);
    // The penalty is zero when the middle of the transition lies at 60 % of the rows and, for
    // length, when half of the rows are in transition. A middle at row 28 of 40 is 0.7 and costs
    // about 4; a transition of 16 rows is 0.4 and also costs about 4.
    const double position = ((medTrans - 0.6) / 0.05) * ((medTrans - 0.6) / 0.05);
    const double length = ((rangeTrans - 0.5) / 0.05) * ((rangeTrans - 0.5) / 0.05);
    const double diff = std::fabs(spread) / static_cast<double>(M);
    double dot = 0;
    for (int i = 0; i < 6; ++i)
        dot += t[i] * coefs[i];
    return dot + position + length + diff;
}

namespace {

// The differences of normalised curves divided by the spacing (rows 2 .. end-1), as the search scores them.
TMat Differences(const TMat& f, double dT) {
    const std::size_t rows = f.M >= 2 ? f.M - 2 : 0;
    TMat d(rows, f.S);
    for (std::size_t k = 0; k < f.S; ++k)
        for (std::size_t i = 0; i < rows; ++i)
            d(i, k) = (f(i + 2, k) - f(i, k)) / dT;
    return d;
}

// Column j of the result is column cols[j] of f, so the same list maps positions back. The indices
// are not checked here.
TMat Columns(const TMat& f, const std::vector<std::size_t>& cols) {
    TMat r(f.M, cols.size());
    for (std::size_t j = 0; j < cols.size(); ++j)
        std::copy(f.Col(cols[j]), f.Col(cols[j]) + f.M, r.Col(j));
    return r;
}

std::vector<std::size_t> ZeroColumns(const TMat& f) {
    std::vector<std::size_t> z;
    for (std::size_t k = 0; k < f.S; ++k) {
        double s = 0;
        for (std::size_t n = 0; n < f.M; ++n)
            s += f(n, k);
        // Matches columns left at zero by NormalizeFluors. A column containing NaN has a NaN sum
        // and is not reported.
        if (s == 0) z.push_back(k);
    }
    return z;
}

// The columns of f that are not among the zero columns given (both in increasing order).
std::vector<std::size_t> OtherColumns(const TMat& f, const std::vector<std::size_t>& zero) {
    std::vector<std::size_t> kept;
    for (std::size_t c = 0, z = 0; c < f.S; ++c)
        if (z < zero.size() && zero[z] == c)
            ++z;
        else
            kept.push_back(c);
    return kept;
}

// The first point whose temperature is nearest to t.
double Nearest(const TVec& temps, double t) {
    TVec d(temps.size());
    for (std::size_t n = 0; n < temps.size(); ++n)
        d[n] = std::fabs(temps[n] - t);
    if (d.empty()) mlfError(IndexExceeds);
    return static_cast<double>(Smallest(d.data(), d.size()).second + 1);
}

TVec Pick(const TVec& temps, const std::vector<double>& points) {
    TVec r;
    // Goes through At, so a fractional or out-of-range point raises an error instead of reading
    // outside the axis.
    for (double p : points)
        r.push_back(At(temps, p));
    return r;
}

} // namespace

TAutoWindows AutoNormalizeFluors(const TVec& temps, bool tempsColumn, const TMat& fluorsIn,
                                 const TMat& dFluorsIn) {
    TAutoWindows r;
    r.LimitsAsColumn = tempsColumn;
    r.TmRangeAsColumn = tempsColumn;
    // The token has to be handed back on both ways out: to mclLeaveTryContext on success and to
    // mclCatchTryContext in the handler.
    const int token = mclEnterTryContext();
    try {
        const std::size_t M = fluorsIn.M, K = fluorsIn.S;
        double dT = NaN();
        if (temps.size() >= 2) {
            double s = 0;
            for (std::size_t n = 1; n < temps.size(); ++n)
                s += temps[n] - temps[n - 1];
            dT = s / static_cast<double>(temps.size() - 1);
        }
        // Widths in whole points, each with a minimum. A spacing of 0.2 gives 3, 5, 10 and 15
        // points; a spacing of 0.5 gives the minimums 3, 3, 7 and 10. With fewer than two
        // temperatures dT is NaN and Max2 falls back to the minimums.
        const double halfDegree = std::round(Max2(0.5 / dT, 3)), oneDegree = std::round(Max2(1 / dT, 3));
        const double twoDegree = std::round(Max2(2 / dT, 7)), threeDegree = std::round(Max2(3 / dT, 10));
        // Stage 1: samples of small fluorescence range are set aside.
        TVec negs(K, 0.0), deltaF(K);
        for (std::size_t k = 0; k < K; ++k)
            deltaF[k] = Largest(fluorsIn.Col(k), M).first - Smallest(fluorsIn.Col(k), M).first;
        if (const std::optional<double> med = Median(deltaF))
            for (std::size_t k = 0; k < K; ++k)
                if (deltaF[k] < *med / 4) negs[k] = -1;
        std::vector<std::size_t> pos;
        // pos[j] is the original column of reduced column j; stage 4 needs it to write its
        // findings back into negs.
        for (std::size_t k = 0; k < K; ++k)
            if (negs[k] == 0) pos.push_back(k);
        if (!pos.empty() && pos.back() >= dFluorsIn.S) mlfError(IndexExceeds);
        const TMat fluors = Columns(fluorsIn, pos);
        TMat dF = Columns(dFluorsIn, pos);
        // Stage 2: melting peaks above 71 degrees, dominant extremum positive.
        if (!dF.V.empty()) {
            const double hi = Largest(dF.V.data(), dF.V.size()).first,
                         lo = Smallest(dF.V.data(), dF.V.size()).first;
            // The sign is decided once over all samples together, so every column is flipped or
            // none is.
            if (hi < std::fabs(lo))
                for (double& v : dF.V)
                    v = -v;
        }
        std::vector<std::size_t> ndx;
        for (std::size_t n = 0; n < temps.size(); ++n)
            if (temps[n] > 71) ndx.push_back(n);
        if (ndx.empty()) mlfError(IndexExceeds);
        if (ndx.back() >= dF.M) mlfError(IndexExceeds);
        const double lowRange = static_cast<double>(ndx.front() + 1);
        const auto range = static_cast<std::size_t>(oneDegree);
        // Starts as the widest reversed range, so the first accepted peak replaces both ends
        // through Min2 and Max2.
        double peakRange[2] = {static_cast<double>(M), lowRange};
        const std::size_t MM = ndx.size(), KK = pos.size();
        TMat cut(MM, KK);
        for (std::size_t k = 0; k < KK; ++k)
            for (std::size_t i = 0; i < MM; ++i)
                cut(i, k) = dF(ndx[i], k);
        TMat maxIndex(MM, KK, 0.0);
        for (std::size_t m = range + 1; m + range <= MM; ++m)
            for (std::size_t k = 0; k < KK; ++k) {
                // m is a 1-based row and the window reaches range rows to either side. With range
                // 3 and m 10 it covers rows 7 to 13; a maximum at offset 4 is stored as row 11.
                const std::size_t at = Largest(cut.Col(k) + (m - range - 1), 2 * range + 1).second;
                maxIndex(m - 1, k) = static_cast<double>(m - range + at);
            }
        if (MM < range + 1) mlfError(IndexExceeds);
        for (std::size_t k = 0; k < KK; ++k) {
            for (std::size_t i = 0; i < range; ++i)
                maxIndex(i, k) = maxIndex(range, k);
            if (MM - range < 1) mlfError(BadSubscript);
            for (std::size_t i = MM - range; i < MM; ++i)
                maxIndex(i, k) = maxIndex(MM - range - 1, k);
        }
        double wide = 0;
        bool hasWide = true; // an empty median leaves the width without a value for good
        double wideN = 0;
        for (std::size_t k = 0; k < KK; ++k) {
            std::vector<double> climb(MM);
            for (std::size_t i = 0; i < MM; ++i)
                climb[i] = static_cast<double>(i + 1);
            // Each row climbs to the row of the local maximum it reaches (every step rises or moves left on a
            // tie, so at most MM steps).
            const TVec target = maxIndex.Column(k);
            for (std::size_t pass = 0; pass <= MM; ++pass) {
                bool moved = false;
                for (double& e : climb) {
                    const double next = At(target, e);
                    if (next != e) moved = true;
                    e = next;
                }
                if (!moved) break;
            }
            // Rows under the same maximum have all ended on the same number, so sorting and
            // dropping duplicates leaves one entry per local maximum.
            std::sort(climb.begin(), climb.end());
            climb.erase(std::unique(climb.begin(), climb.end()), climb.end());
            std::vector<double> peaks;
            for (double p : climb)
                if (p > static_cast<double>(range) + 1 &&
                    p < static_cast<double>(M) - static_cast<double>(range))
                    peaks.push_back(p);
            TVec heights;
            for (double p : peaks)
                heights.push_back(At(cut.Column(k), p));
            const double top = Largest(heights.data(), heights.size()).first;
            std::vector<double> allowed;
            // Keeps peaks above 35 % of the sample's highest: with a top of 8, those above 2.8.
            // Without peaks top is NaN, but this loop then has nothing to visit.
            for (std::size_t i = 0; i < peaks.size(); ++i)
                if (heights[i] / top > 0.35) allowed.push_back(peaks[i]);
            if (allowed.size() == 1) {
                const double half = 0.5 * At(cut.Column(k), allowed[0]);
                double below = 0;
                for (std::size_t i = 0; i < MM; ++i)
                    if (cut(i, k) < half) below += 1;
                if (hasWide) wide += below;
            } else {
                // With several peaks the width is the median distance between neighbours. With no
                // accepted peak there is no distance and so no width, for the whole search and not
                // just for this sample.
                TVec gaps;
                for (std::size_t i = 1; i < allowed.size(); ++i)
                    gaps.push_back(allowed[i] - allowed[i - 1]);
                const std::optional<double> g = Median(gaps);
                if (hasWide && g)
                    wide += *g;
                else
                    hasWide = false;
            }
            wideN += 1;
            for (double a : allowed) {
                // Row a of cut is point a + lowRange - 1 of the full axis, which relies on the
                // rows above 71 being consecutive. With lowRange 43, row 10 is point 52.
                peakRange[0] = Min2(peakRange[0], a + lowRange - 1);
                peakRange[1] = Max2(peakRange[1], a + lowRange - 1);
            }
        }
        if (hasWide) wide = Min2(std::trunc(wide / wideN), twoDegree);
        const TVec tempRange = Pick(temps, {peakRange[0], peakRange[1]});
        r.TmRange = tempRange;
        // Stage 3: inner edges and the grid of candidates.
        std::optional<double> lowT;
        // The lower bound leaves room for an outer edge oneDegree points further down that is
        // still at least point 1; highT is held back from the upper end in the same way.
        if (hasWide) lowT = Max2(Nearest(temps, tempRange[0]) - wide, oneDegree + 1);
        const double highT =
            Min2(Nearest(temps, tempRange[1]) + oneDegree, static_cast<double>(M) - oneDegree - 1);
        const double increment = std::trunc(Max2(oneDegree, static_cast<double>(M) / 20));
        std::vector<double> lowList, highList;
        if (lowT) {
            lowList = Range(Max2(*lowT, halfDegree + 1), -increment,
                            Max2(Max2(*lowT - threeDegree, halfDegree + 1), 65));
            // Range is empty when its start is already below its end; lowT itself is then the only
            // candidate.
            if (lowList.empty()) lowList = {*lowT};
        }
        const double edge = static_cast<double>(M) - halfDegree - 1;
        // The increment is never below oneDegree, so this holds highT and at most one further
        // point.
        highList = Range(Min2(highT, edge), increment, Min2(highT + oneDegree, edge));
        if (highList.empty()) highList = {highT};
        std::vector<double> startIndex;
        // Without lowT only two limits follow, and NormalizeFluors refuses fewer than four, so the
        // search ends in the handler below.
        if (lowT) startIndex = {Max2(*lowT - oneDegree, 1), *lowT};
        startIndex.push_back(highT);
        startIndex.push_back(Min2(highT + oneDegree, static_cast<double>(M)));
        r.TempLimits = Pick(temps, startIndex);
        // If the starting windows normalise but get no score, best stays empty and no grid
        // candidate can replace them.
        std::optional<double> best;
        {
            const TNormalized s = NormalizeFluors(r.TempLimits, temps, fluors);
            if (s.Err.empty())
                best = FitObjective(s.Fluors, Differences(s.Fluors, dT));
            else
                best = 4503599627370496.0;
        }
        for (double j : lowList) {
            // With oneDegree 5, threeDegree 15, an increment of 10 and j at 80, the outer edges
            // tried are 75 and 65. The list may be empty near the start of the axis, and that j is
            // then passed over.
            const std::vector<double> lowOuter =
                Range(j - oneDegree, -increment, Max2(j - threeDegree, oneDegree));
            for (double k : highList) {
                const std::vector<double> highOuter = Range(
                    k + oneDegree, increment, Min2(k + threeDegree, static_cast<double>(M) - oneDegree));
                for (double p : lowOuter)
                    for (double q : highOuter) {
                        const TVec tryLimits = Pick(temps, {p, j, k, q});
                        const TNormalized s = NormalizeFluors(tryLimits, temps, fluors);
                        if (!s.Err.empty()) continue;
                        const TMat d = Differences(s.Fluors, dT);
                        const std::vector<std::size_t> zero = ZeroColumns(s.Fluors);
                        const std::vector<std::size_t> kept = OtherColumns(s.Fluors, zero);
                        std::optional<double> score = FitObjective(Columns(s.Fluors, kept), Columns(d, kept));
                        // Zero columns are left out of the objective, where they would distort the
                        // medians and spreads, and cost 10 each instead. If all columns are zero
                        // there is no score and the candidate is dropped.
                        if (score) *score += 10 * static_cast<double>(zero.size());
                        if (score && best && *score < *best) {
                            best = score;
                            r.TempLimits = tryLimits;
                        }
                    }
            }
        }
        // The grid reaches only a degree or so around the peak range: where a melt ends later than that, the
        // winner's high window still lies on the melt of some samples, and where the pre-melt baseline falls
        // steeply (it then also puts the range's low end early) its line meets the high window's inside the
        // span. Those samples' baselines cross and they would be set aside though they melt like the others.
        // Other windows are then tried, half a degree apart, one degree wide: the high window from the winner's
        // upwards, the low window anywhere from the axis' start to three degrees below the high window. The pair
        // that sets aside the fewest samples wins, the objective deciding between equals. A winner that sets
        // none aside stays as it is.
        {
            const TNormalized w = NormalizeFluors(r.TempLimits, temps, fluors);
            std::size_t fewest = ZeroColumns(w.Fluors).size();
            if (w.Err.empty() && fewest > 0) {
                const double step = halfDegree, width = oneDegree, lastPoint = static_cast<double>(M);
                const double highFrom = Nearest(temps, r.TempLimits[2]);
                std::optional<double> bestScore;
                // Once no sample is set aside the outer loop stops, but the low windows left for
                // the current k are still tried and compete on score.
                for (double k = highFrom; k + width <= lastPoint - oneDegree && fewest > 0; k += step)
                    for (double j = oneDegree + 1 + width; j <= k - threeDegree; j += step) {
                        const TVec tryLimits = Pick(temps, {j - width, j, k, k + width});
                        const TNormalized s = NormalizeFluors(tryLimits, temps, fluors);
                        if (!s.Err.empty()) continue;
                        const std::vector<std::size_t> zero = ZeroColumns(s.Fluors);
                        if (zero.size() > fewest) continue;
                        const std::vector<std::size_t> kept = OtherColumns(s.Fluors, zero);
                        const std::optional<double> score =
                            FitObjective(Columns(s.Fluors, kept), Differences(Columns(s.Fluors, kept), dT));
                        if (!score) continue;
                        // bestScore starts empty, so the first scored candidate that merely equals
                        // the winner's count replaces it without comparing the two scores.
                        if (zero.size() < fewest || !bestScore || *score < *bestScore) {
                            fewest = zero.size();
                            bestScore = score;
                            r.TempLimits = tryLimits;
                        }
                    }
            }
        }
        // Stage 4: the winner once more; samples it cannot normalise are set aside.
        const TNormalized w = NormalizeFluors(r.TempLimits, temps, fluors);
        r.Err = w.Err;
        // When Err is set all columns are zero, so every sample still in play is marked here as
        // well.
        for (std::size_t z : ZeroColumns(w.Fluors))
            negs[pos[z]] = -1;
        r.Negs = negs;
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        r.Failed = true;
        r.Err = std::string("Auto-Normalization Error = ") + mlfLasterr();
        r.Negs.clear();
        r.LimitsAsColumn = false;
        r.TempLimits.clear();
        if (!temps.empty()) {
            const double lo = Smallest(temps.data(), temps.size()).first,
                         hi = Largest(temps.data(), temps.size()).first;
            // Stand-by windows one degree wide near both ends of the axis: temperatures from 25 to
            // 95 give 26, 27, 93 and 94. Without temperatures the limits stay empty.
            r.TempLimits = {lo + 1, lo + 2, hi - 2, hi - 1};
        }
    }
    return r;
}

} // namespace ScanNormalize
