// Temperature offsets of a plate's melting curves and level crossings. TempOffsetHigh2 finds how far the top
// of the temperature axis lies beyond the population's last melting transition, TempOffsetLow2 the same at
// the bottom; both work from histograms, one degree wide, of the samples' peak rows. crossing2 gives where a
// curve crosses a level. Every search runs over a bounded number of rows, so NaN, flat or short curves end
// it.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <string>

namespace ScanCore {

std::vector<double> Crossings(const double* s, std::size_t n) {
    std::vector<double> ind;
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (s[k + 1] * s[k] <= 0) ind.push_back(static_cast<double>(k + 1));
    return ind;
}

namespace Offsets {

// v(k) for a 1-based k as the run time indexes it: a whole k in range is read at once, any other goes through the
// checked form for its error.
[[gnu::noinline]] double CheckedElement(const std::vector<double>& v, double k) { return At(v, k); }
inline double Element(const std::vector<double>& v, double k) {
    if (k >= 1 && k <= static_cast<double>(v.size())) {
        const auto i = static_cast<std::size_t>(k);
        if (static_cast<double>(i) == k) return v[i - 1];
    }
    return CheckedElement(v, k);
}

// Extreme<true> in one comparison per value: NaN before the first number are passed over, after it they never
// compare larger; all NaN gives NaN at 1, no values (NaN, 0).
std::pair<double, std::size_t> Largest(const double* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && std::isnan(p[i])) ++i;
    if (i == n) return {NaN(), n ? 1 : 0};
    double best = p[i];
    std::size_t at = i + 1;
    for (++i; i < n; ++i)
        if (p[i] > best) {
            best = p[i];
            at = i + 1;
        }
    return {best, at};
}

// a:1:b as Range gives it, written into r (whose room is kept from one range to the next).
void EdgesInto(double a, double b, std::vector<double>& r) {
    r.clear();
    if (!std::isfinite(a) || !std::isfinite(b) || b < a) return;
    const double count = std::floor((b - a) + 1e-10);
    if (count > 1e7) mlfError("Out of memory: a range is too long.");
    r.reserve(static_cast<std::size_t>(count) + 1);
    for (double k = 0; k <= count; ++k)
        r.push_back(a + k);
}

// The first k + 1 (1-based) where s(k + 1) * s(k) <= 0; 0 when there is none.
std::size_t FirstCrossing(const double* s, std::size_t n) {
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (s[k + 1] * s[k] <= 0) return k + 1;
    return 0;
}

// The curves as the offset routines read them: temperatures, the negated derivative by columns, the sizes.
struct TCurves {
    std::vector<double> T;  // Temps
    std::vector<double> ND; // -DFlors, M x K by columns
    std::size_t M = 0, K = 0;
    double Flag = 0;
    double NegD(std::size_t row, std::size_t col) const { return ND[(row - 1) + M * (col - 1)]; } // 1-based
    double Temp(double row) const { return Element(T, row); }
};

TCurves Read(const TRoutine& r, mxArray* const* in) {
    mxArray* temps = Input(r, in, 0);
    mxArray* flors = Input(r, in, 1);
    mxArray* dflors = Input(r, in, 2);
    mxArray* flag = Input(r, in, 3);
    TCurves c;
    c.T = Doubles(temps);
    c.M = mxGetM(flors);
    c.K = mxGetN(flors);
    // An empty flag is false in every test the routines make of it, as 0 is.
    c.Flag = mxIsEmpty(flag) ? 0 : Doubles(flag)[0];
    if (mxGetM(dflors) < c.M || mxGetN(dflors) < c.K) mlfError("Index exceeds matrix dimensions.");
    // Real double derivatives are read in place; other numbers through a copy.
    const bool plain = mxIsDouble(dflors) && !mxIsComplex(dflors);
    const std::vector<double> copy = plain ? std::vector<double>() : Doubles(dflors);
    const double* d = plain ? mxGetPr(dflors) : copy.data();
    const std::size_t md = mxGetM(dflors);
    c.ND.resize(c.M * c.K);
    for (std::size_t j = 0; j < c.K; ++j)
        for (std::size_t i = 0; i < c.M; ++i)
            c.ND[i + c.M * j] = -d[i + md * j];
    if (c.T.size() < 2) mlfError("Index exceeds matrix dimensions.");
    return c;
}

// What the routines answer: the offset and the peak (each empty or one value) and the zero.
struct TAnswer {
    std::vector<double> Offset, Peak;
    double Zero = 0;
};

// Rows per degree; a spacing that does not ascend would never end the searches.
double RowsPerDegree(const TCurves& c) {
    const double one = std::ceil(1 / (c.T[1] - c.T[0]));
    if (!(one >= 1)) mlfError("The temperatures must ascend in equal steps.");
    return one;
}

// The main peak of every sample: the largest value of -DFlors and its row.
void MainPeaks(const TCurves& c, std::vector<double>& height, std::vector<double>& row) {
    height.assign(c.K, 0);
    row.assign(c.K, 0);
    for (std::size_t i = 1; i <= c.K; ++i) {
        const auto [v, at] = Largest(&c.ND[c.M * (i - 1)], c.M);
        height[i - 1] = v;
        row[i - 1] = static_cast<double>(at);
    }
}

// An edge found by a histogram, or none.
struct TEdge {
    bool Found = false;
    double At = 0;
};

// The edge of the highest (lowest) one-degree bin of the rows' temperatures whose count exceeds the threshold
// (every row's temperature is read, in order, as the list of them would be); counts is working room.
TEdge Bin(const TCurves& c, const std::vector<double>& rows, const std::vector<double>& edges, double threshold,
          bool highest, std::vector<double>& counts) {
    counts.assign(edges.size(), 0.0);
    for (double r : rows) {
        const double x = c.Temp(r);
        if (edges.empty() || !(x >= edges.front()) || !(x <= edges.back())) continue;
        std::size_t lo = 0, hi = edges.size();
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (edges[mid] <= x)
                lo = mid;
            else
                hi = mid;
        }
        counts[lo] += 1;
    }
    if (highest) {
        for (std::size_t k = counts.size(); k-- > 0;)
            if (counts[k] - threshold > 0) return {true, edges[k]};
    } else {
        for (std::size_t k = 0; k < counts.size(); ++k)
            if (counts[k] - threshold > 0) return {true, edges[k]};
    }
    return {};
}

constexpr std::size_t Rows =
    128; // the library's melt-curve length, which the high routine addresses directly

void HighBody(int, mxArray** out, mxArray* const* in);
const char* const HighIn[] = {"Temps", "Flors", "DFlors", "TmFlag"};
const char* const HighOut[] = {"HighOffset", "MaxPeak", "MaxZero"};
const TRoutine High{LibraryName, "TempOffsetHigh2", 1, 4, 3, HighOut, HighBody, HighIn};

TAnswer HighValues(const TCurves& c) {
    const std::size_t M = c.M, K = c.K;
    if (M != Rows || c.T.size() != Rows)
        mlfError("TempOffsetHigh2: the curves must have 128 temperature rows.");
    std::vector<double> tm, ndx;
    MainPeaks(c, tm, ndx);
    // The peak moves up to the highest interior local maximum, at least 10 rows at a time.
    if (c.Flag != 0 && K < 10)
        for (std::size_t i = 1; i <= K; ++i)
            for (;;) {
                const double start = std::min(ndx[i - 1] + 10, static_cast<double>(M));
                const auto s = static_cast<std::size_t>(start);
                const auto [v, at] = Largest(&c.ND[(s - 1) + M * (i - 1)], M - s + 1);
                if (v != c.NegD(s, i) && static_cast<double>(at) <= static_cast<double>(M) - start) {
                    tm[i - 1] = v;
                    ndx[i - 1] = ndx[i - 1] + 10 + static_cast<double>(at) - 1;
                } else {
                    break;
                }
            }
    std::vector<double> edges, counts;
    EdgesInto(c.T[0], c.T[Rows - 1], edges);
    const TEdge maxTm = Bin(c, ndx, edges, 0.1 * static_cast<double>(K), true, counts);
    // The walks below stay on whole rows of the temperatures.
    std::size_t maxTmRow = Rows;
    while (maxTm.Found && maxTmRow > 1 && c.T[maxTmRow - 1] > maxTm.At)
        maxTmRow -= 1;
    const auto maxTmNdx = static_cast<double>(maxTmRow);
    const double one = RowsPerDegree(c);
    std::vector<double> peakNdx(K, maxTmNdx);
    for (std::size_t j = 1; j <= K; ++j) {
        bool searching = true;
        double ndxOld = Rows, search = Rows - one;
        const double end = -c.NegD(Rows, j); // DFlors(128, j)
        const double sampleTm = 0.1 * (tm[j - 1] + end);
        // The window grows down from the last row one degree per pass (at most 128 passes); its maximum is
        // kept as it grows: a row added below takes the place of an equal maximum, as the first on ties.
        double best = NaN();
        std::size_t bestRow = 0, scanned = Rows + 1;
        while (searching && search > maxTmNdx) {
            const auto s = static_cast<std::size_t>(search);
            for (; scanned > s; --scanned) {
                const double v = c.NegD(scanned - 1, j) + end;
                if (!std::isnan(v) && (std::isnan(best) || v >= best)) {
                    best = v;
                    bestRow = scanned - 1;
                }
            }
            // All NaN: the run time names the window's first row.
            const double row = std::isnan(best) ? search : static_cast<double>(bestRow);
            if (row == ndxOld && best >= sampleTm) {
                searching = false;
                peakNdx[j - 1] = row;
            } else {
                ndxOld = row;
            }
            search -= one;
        }
    }
    EdgesInto(c.Temp(maxTmNdx) - 1, c.T[Rows - 1] + 1, edges);
    const double kk = static_cast<double>(K);
    const double minThresh = (c.Flag != 0 && K > 5) ? std::max(1.0, 0.05 * kk) : 0.05 * kk;
    const TEdge maxPeak = Bin(c, peakNdx, edges, minThresh, true, counts);
    std::size_t maxPeakRow = Rows;
    while (maxPeak.Found && maxPeakRow > maxTmRow && c.T[maxPeakRow - 1] > maxPeak.At)
        maxPeakRow -= 1;
    const auto maxPeakNdx = static_cast<double>(maxPeakRow);
    double maxZero = c.T[M - 1];
    if (c.Flag != 0) {
        std::vector<double> z;
        const auto from = static_cast<std::size_t>(maxPeakNdx);
        for (std::size_t i = 1; i <= K; ++i) {
            const std::size_t cross = FirstCrossing(&c.ND[(from - 1) + M * (i - 1)], M - from + 1);
            if (cross != 0) z.push_back(static_cast<double>(cross) + maxPeakNdx);
        }
        if (z.empty()) z.assign(K, 1);
        EdgesInto(c.Temp(maxPeakNdx), c.T[M - 1], edges);
        if (edges.empty()) mlfError("Index exceeds matrix dimensions.");
        const TEdge first = Bin(c, z, edges, 0.02 * kk, false, counts);
        maxZero = !first.Found ? edges.back() : std::min(first.At, edges.back());
    }
    constexpr double wght = 0.625;
    TAnswer a;
    if (maxPeak.Found) {
        a.Offset.push_back(c.T[Rows - 1] - (wght * maxPeak.At + (1 - wght) * c.T[Rows - 1]));
        a.Peak.push_back(maxPeak.At);
    }
    a.Zero = maxZero;
    return a;
}

void HighBody(int, mxArray** out, mxArray* const* in) {
    const TAnswer a = HighValues(Read(High, in));
    Set(out[0], ScalarOrEmpty(a.Offset));
    Set(out[1], ScalarOrEmpty(a.Peak));
    Set(out[2], mlfScalar(a.Zero));
}

void LowBody(int, mxArray** out, mxArray* const* in);
const char* const LowOut[] = {"LowOffset", "MinPeak", "MinZero"};
const TRoutine Low{LibraryName, "TempOffsetLow2", 1, 4, 3, LowOut, LowBody, HighIn};

TAnswer LowValues(const TCurves& c) {
    const std::size_t M = c.M, K = c.K;
    if (c.T.size() < M) mlfError("Index exceeds matrix dimensions.");
    const double kk = static_cast<double>(K);
    const double percent1 = c.Flag > 0 ? 0.02 : 0.1, percent2 = c.Flag > 0 ? 0.02 : 0.075;
    std::vector<double> tm, ndx;
    MainPeaks(c, tm, ndx);
    // The peak moves down to the lowest interior local maximum at least 5 rows below.
    if (c.Flag > 0)
        for (std::size_t i = 1; i <= K; ++i)
            while (ndx[i - 1] > 5) {
                const auto last = static_cast<std::size_t>(ndx[i - 1] - 5);
                const auto [v, at] = Largest(&c.ND[M * (i - 1)], last);
                if (v != c.NegD(last, i) && at > 1) {
                    tm[i - 1] = v;
                    ndx[i - 1] = static_cast<double>(at);
                } else {
                    break;
                }
            }
    if (M < 1) mlfError("Index exceeds matrix dimensions.");
    std::vector<double> edges, counts;
    EdgesInto(c.T[0], c.T[M - 1], edges);
    const TEdge minTm = Bin(c, ndx, edges, percent1 * kk, false, counts);
    // The walks below stay on whole rows of the temperatures (at least M of them).
    std::size_t minTmRow = 1;
    while (minTm.Found && minTmRow < M && c.T[minTmRow - 1] < minTm.At)
        minTmRow += 1;
    const auto minTmNdx = static_cast<double>(minTmRow);
    const double one = RowsPerDegree(c);
    std::vector<double> peakNdx(K, minTmNdx);
    for (std::size_t i = 1; i <= K; ++i) {
        bool searching = true;
        double ndxOld = 1, search = 1;
        const double first = -c.NegD(1, i); // DFlors(1, i)
        const double sampleTm = (c.Flag == 2 ? 0.04 : 0.1) * (tm[i - 1] + first);
        // The window grows up from the first row one degree per pass (at most M passes); its maximum is kept
        // as it grows: a row added above replaces only a smaller maximum, as the first on ties.
        double best = NaN();
        std::size_t at = 1, scanned = 0;
        while (searching && search < minTmNdx) {
            search += one;
            if (search > static_cast<double>(M)) mlfError("Index exceeds matrix dimensions.");
            const auto s = static_cast<std::size_t>(search);
            for (; scanned < s; ++scanned) {
                const double v = c.NegD(scanned + 1, i) + first;
                if (!std::isnan(v) && (std::isnan(best) || v > best)) {
                    best = v;
                    at = scanned + 1;
                }
            }
            const auto row = static_cast<double>(at);
            if (row == ndxOld && best >= sampleTm) {
                searching = false;
                peakNdx[i - 1] = row;
            } else {
                ndxOld = row;
            }
        }
    }
    EdgesInto(c.T[0], c.Temp(minTmNdx) + 1, edges);
    const TEdge minPeak = Bin(c, peakNdx, edges, percent2 * kk, false, counts);
    std::size_t minPeakRow = 1;
    while (minPeak.Found && minPeakRow < minTmRow && c.T[minPeakRow - 1] < minPeak.At)
        minPeakRow += 1;
    const auto minPeakNdx = static_cast<double>(minPeakRow);
    std::vector<double> z;
    const auto upTo = static_cast<std::size_t>(minPeakNdx);
    for (std::size_t i = 1; i <= K; ++i) {
        const std::size_t cross = FirstCrossing(&c.ND[M * (i - 1)], upTo);
        if (cross != 0) z.push_back(static_cast<double>(cross));
    }
    if (z.empty()) z.assign(K, 1);
    EdgesInto(c.T[0], c.Temp(minTmNdx) + 1, edges);
    const TEdge zero = Bin(c, z, edges, 0.05 * kk, false, counts);
    const double minZero = !zero.Found ? c.T[0] : std::max(zero.At, c.T[0]);
    constexpr double wght = 0.5;
    TAnswer a;
    if (minPeak.Found) {
        a.Offset.push_back(wght * minZero + (1 - wght) * minPeak.At - c.T[0]);
        a.Peak.push_back(minPeak.At);
    }
    a.Zero = minZero;
    return a;
}

void LowBody(int, mxArray** out, mxArray* const* in) {
    const TAnswer a = LowValues(Read(Low, in));
    Set(out[0], ScalarOrEmpty(a.Offset));
    Set(out[1], ScalarOrEmpty(a.Peak));
    Set(out[2], mlfScalar(a.Zero));
}

std::pair<std::vector<double>, double> PeakAndZero(bool high, std::vector<double> temps, std::vector<double> negD,
                                                   std::size_t K, double flag) {
    TCurves c;
    c.M = temps.size();
    c.K = K;
    c.T = std::move(temps);
    c.ND = std::move(negD);
    c.Flag = flag;
    if (c.ND.size() != c.M * c.K) mlfError("Index exceeds matrix dimensions.");
    if (c.T.size() < 2) mlfError("Index exceeds matrix dimensions.");
    TAnswer a = high ? HighValues(c) : LowValues(c);
    return {std::move(a.Peak), a.Zero};
}

void CrossingBody(int, mxArray** out, mxArray* const* in);
const char* const CrossIn[] = {"S", "t", "level", "par"};
const char* const CrossOut[] = {"ind", "t0"};
const TRoutine Crossing{LibraryName, "crossing2", 1, 4, 2, CrossOut, CrossingBody, CrossIn};

void CrossingBody(int, mxArray** out, mxArray* const* in) {
    if (!in[0]) mlfError("Not enough input arguments.");
    mxArray* sIn = in[0];
    std::vector<double> s = Doubles(sIn);
    const std::size_t n = s.size();
    const bool row = mxGetNumberOfDimensions(sIn) == 2 && mxGetM(sIn) == 1;
    std::vector<double> t;
    bool tRow = true;
    if (!in[1] || mxIsEmpty(in[1])) {
        for (std::size_t k = 1; k <= n; ++k)
            t.push_back(static_cast<double>(k));
    } else {
        t = Doubles(in[1]);
        tRow = mxGetNumberOfDimensions(in[1]) == 2 && mxGetM(in[1]) == 1;
        if (t.size() != n) mlfError("t and S must be of identical length!");
    }
    std::string interpolation = "none";
    if (in[3]) {
        TVar field;
        field = mlfGetField(in[3], "interpolation");
        char* text = mxArrayToString(field);
        interpolation = text ? text : "";
        mxFree(text);
    }
    if (in[2]) {
        const std::vector<double> level = Doubles(in[2]);
        if (level.size() == 1) {
            for (double& x : s)
                x -= level[0];
        } else if (level.size() == n) {
            for (std::size_t k = 0; k < n; ++k)
                s[k] -= level[k];
        } else {
            mlfError("Nonconformant arguments: element-wise operands must have equal sizes or be scalars.");
        }
    }
    const std::vector<double> ind = Crossings(s.data(), n);
    std::vector<double> t0;
    for (double k : ind)
        t0.push_back(t[static_cast<std::size_t>(k) - 1]);
    if (interpolation == "linear")
        for (std::size_t i = 0; i < ind.size(); ++i) {
            const auto k = static_cast<std::size_t>(ind[i]) - 1;
            if (std::fabs(s[k]) > Eps) t0[i] = t0[i] - s[k] * (t[k + 1] - t[k]) / (s[k + 1] - s[k]);
        }
    // ind keeps the orientation of S; t0 = t(ind) takes that of t.
    Set(out[0], row ? NewRow(ind) : NewColumn(ind));
    Set(out[1], tRow ? NewRow(t0) : NewColumn(t0));
}

} // namespace Offsets

} // namespace ScanCore

using namespace ScanCore::Offsets;

TN_CALIB_EXPORT mxArray* mlfTempOffsetHigh2(mxArray** MaxPeak, mxArray** MaxZero, mxArray* Temps,
                                            mxArray* Flors, mxArray* DFlors, mxArray* TmFlag) {
    mxArray** outs[2] = {MaxPeak, MaxZero};
    mxArray* ins[4] = {Temps, Flors, DFlors, TmFlag};
    return ArrayEntry(High, outs, ins);
}

TN_CALIB_EXPORT mxArray* mlfTempOffsetLow2(mxArray** MinPeak, mxArray** MinZero, mxArray* Temps,
                                           mxArray* Flors, mxArray* DFlors, mxArray* TmFlag) {
    mxArray** outs[2] = {MinPeak, MinZero};
    mxArray* ins[4] = {Temps, Flors, DFlors, TmFlag};
    return ArrayEntry(Low, outs, ins);
}

TN_CALIB_EXPORT mxArray* mlfCrossing2(mxArray** t0, mxArray* S, mxArray* t, mxArray* level, mxArray* par) {
    mxArray** outs[1] = {t0};
    mxArray* ins[4] = {S, t, level, par};
    return ArrayEntry(Crossing, outs, ins);
}

TN_CALIB_EXPORT void mlxTempOffsetHigh2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(High, nlhs, plhs, nrhs, prhs);
}
TN_CALIB_EXPORT void mlxTempOffsetLow2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Low, nlhs, plhs, nrhs, prhs);
}
TN_CALIB_EXPORT void mlxCrossing2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Crossing, nlhs, plhs, nrhs, prhs);
}
