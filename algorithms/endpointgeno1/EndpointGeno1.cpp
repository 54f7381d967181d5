// libEndpointGeno1.so: genotype calls of a two-colour end-point run. EndPointGenotyping_Interface splits the
// channels and traps every failure; EPDataClassify normalises the run, places the negative cutoff, asks
// EPFindModes for one line through the origin per genotype class, assigns the samples to the nearest line
// with EPCalcClassFromLine and checks the standards and negative controls against the calls. EPFindModes
// finds the cluster directions from two angular sweeps (window sums of the radii over angle) and, when
// neither sweep decides, from a three-class search over per-class angle windows.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"
#include "algorithms/common/LocalRoutine.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

// Turns the readings of two channels into one call per sample: 1 to 3 for the nearest class line,
// 4 for a negative, 0 for undetermined. Readings become radii and angles; the radii give the
// cutoff, the samples beyond it give the lines, and the calls, scores and check of the standards
// follow in that order. Positions in grids, peak lists and class lists count from 1 and are often
// held as doubles, so reads subtract 1. A slope of -1 means that a class has no line. The Body
// functions wrap the plain C++ steps for callers that pass mxArray values and rely on the module
// constants having been made.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace EndpointGeno1 {

using namespace CalibFrame;
using namespace ArrayValues;
using TVec = std::vector<double>;

const char Library[] = "EndpointGeno1";
constexpr double Pi = 3.141592653589793;
// The gap between 1 and the next larger double. A window width, slope or distance below it counts
// as zero here, which keeps quotients such as 0/0 out of the results.
constexpr double Eps = 2.220446049250313e-16;

// ---- module constants
TConst IfCode, IfContext, Empty, EmptyText;
TConst StdUnknown, NegPositive, Conflicting, Common, FirstFormat, NextFormat;
TConst SearchRangeVeltra, SearchRangeHydrolix;

// The constants made here are read when InterfaceBody reports a failure, so they have to exist
// before the first call. StopInterface drops them in reverse order.
void StartInterface() {
    IfCode.Make(mxCreateString("6275:  Matlab error in PCR End Point Genotyping"));
    IfContext.Make(mxCreateString("Error occured in EndPointGenotyping_Interface"));
    Empty.Make(mclCreateEmptyArray());
    EmptyText.Make(mxCreateString(""));
}
void StopInterface() {
    EmptyText.Drop();
    Empty.Drop();
    IfContext.Drop();
    IfCode.Drop();
}
// The first four texts belong to the codes 1 to 4 that CheckStandards returns, in the same order.
// Their leading numbers are part of the message that reaches the caller.
void StartClassify() {
    StdUnknown.Make(mxCreateString("6280: Standards were called negative or unknown"));
    NegPositive.Make(mxCreateString("6281: Negative controls were called positive"));
    Conflicting.Make(mxCreateString("6282: Conflicting Standards called in same group"));
    Common.Make(mxCreateString("6283: Common Standards called in different groups"));
    FirstFormat.Make(mxCreateString("%s: %s"));
    NextFormat.Make(mxCreateString("%s, %s"));
}
void StopClassify() {
    NextFormat.Drop();
    FirstFormat.Drop();
    Common.Drop();
    Conflicting.Drop();
    NegPositive.Drop();
    StdUnknown.Drop();
}
// The per-class angle windows as fractions of a right angle (3 x 4 by columns; entries in ninetieths).
mxArray* Windows(const double (&deg)[12]) {
    // NewMatrix fills by columns, so the first three entries are the first bounds of classes 1 to
    // 3. Class 2 therefore owns entries 1, 4, 7 and 10, which in the first range of StartModes are
    // 20, 25, 60 and 65 degrees.
    TVec v(12);
    for (int k = 0; k < 12; ++k)
        v[static_cast<std::size_t>(k)] = deg[k] / 90;
    return NewMatrix(3, 4, v);
}
// FindModes takes SearchRangeVeltra for a chemistry above 0 and SearchRangeHydrolix otherwise. In
// each row the weight of a class rises from column 1 to column 2, stays full up to column 3 and
// falls to zero at column 4, so neighbouring classes may overlap: in the first range class 1
// reaches 47 degrees while class 2 starts at 20.
void StartModes() {
    SearchRangeVeltra.Make(Windows({0, 20, 35, 0, 25, 40, 46, 60, 90, 47, 65, 90}));
    SearchRangeHydrolix.Make(Windows({0, 35, 55, 0, 40, 60, 44, 68, 90, 45, 69, 90}));
}
void StopModes() {
    SearchRangeHydrolix.Drop();
    SearchRangeVeltra.Drop();
}
void StartNothing() {}
void StopNothing() {}

// ---- values as the run time computes with them

// min and max skipping NaN (NaN when every value is NaN; empty lists give NaN here, callers guard them).
double Least(const TVec& v) {
    double r = NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(r) || x < r)) r = x;
    return r;
}
double Largest(const TVec& v) {
    double r = NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(r) || x > r)) r = x;
    return r;
}
// max with its first position (1-based) over v[from..to] (1-based, inclusive), NaN skipped; all NaN: NaN at
// from.
std::pair<double, std::size_t> MaxAt(const TVec& v, std::size_t from, std::size_t to) {
    // The strict comparison below keeps the first of several equal maxima. The bounds are not
    // tested here, so the caller must pass from >= 1 and to <= v.size().
    double best = NaN();
    std::size_t at = from;
    for (std::size_t k = from; k <= to; ++k) {
        const double x = v[k - 1];
        if (!std::isnan(x) && (std::isnan(best) || x > best)) {
            best = x;
            at = k;
        }
    }
    return {best, at};
}
// Halves move away from zero, not to the even neighbour: 2.5 gives 3 and -2.5 gives -3. The
// flat-top position in LocalMinB and the peak separation in CalcSweep depend on this.
double RoundHalfAway(double x) {
    return std::round(x);
}
// Column 1 holds the slopes of classes 1 to 3 and column 2 their intercepts. The intercepts are
// zero because every line found here runs through the origin; ClassFromLine still reads them,
// since its callers may pass others.
mxArray* LinesArray(const TVec& slopes) {
    return NewMatrix(3, 2, {slopes[0], slopes[1], slopes[2], 0, 0, 0});
}
// Takes the first element of whatever array is passed, so a larger array is accepted, while an
// empty one raises the index error.
double ScalarOf(mxArray* a) {
    const TVec v = Doubles(a);
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

// ---- the angular sweep and its peak pickers

struct TSweep {
    double ModeSeparation = 0;
    TVec MaxLoc; // 1-based grid positions, ascending
    double XCut = NaN(), YCut = NaN();
    TVec Sweep, Edges;
    double MinAngle = NaN(), MaxAngle = NaN(), Wid = NaN();
};

// The first-mode picker: strictly higher than the L values before, not lower than the L values after.
TVec LocalMinA(const TVec& X, double Ld) {
    // Despite the name this finds maxima. With L = 2 the values 0, 0, 1, 3, 2, 1, 0 give position
    // 4: 3 is above the two values before it and not below the two after it. Of two equal tops
    // within L positions the first wins, because the test backwards is strict and the one forwards
    // is not.
    const std::size_t M = X.size();
    const long L = static_cast<long>(Ld);
    TVec loc;
    std::size_t i = 1;
    const auto at = [&](std::size_t k) {
        if (k < 1 || k > M) mlfError("Index exceeds matrix dimensions.");
        return X[k - 1];
    };
    // Skips a flat start, such as the zeros before the first sample enters the window. Both values
    // are read before the length is tested, so a list with fewer than two values ends in the index
    // error.
    while (at(i) == at(i + 1) && i + 1 < M)
        ++i;
    const std::size_t start = i;
    while (i < M) {
        bool isLocalMax = true;
        // The point where the flat start ends has only equal values before it and would fail the
        // strict test, so it is judged by the values after it alone.
        if (i != start) {
            const long from = std::max(1L, static_cast<long>(i) - L),
                       to = std::max(0L, static_cast<long>(i) - 1);
            for (long k = from; k <= to; ++k)
                if (X[i - 1] <= X[static_cast<std::size_t>(k) - 1]) isLocalMax = false;
        }
        const long from = std::min(static_cast<long>(M), static_cast<long>(i) + 1);
        const long to = std::min(static_cast<long>(M), static_cast<long>(i) + L);
        for (long k = from; k <= to; ++k)
            if (X[i - 1] < X[static_cast<std::size_t>(k) - 1]) isLocalMax = false;
        if (isLocalMax) {
            loc.push_back(static_cast<double>(i));
            // Positions within L of an accepted peak are skipped, which keeps peaks at least L
            // apart. For L <= 0 the extra step below is what moves the loop on. The last position
            // is not tested as a peak, since the loop stops before M.
            i += static_cast<std::size_t>(std::max(L, 0L));
            if (L <= 0) ++i;
        } else {
            ++i;
        }
    }
    return loc;
}

// The second-mode picker: a flat top counts at its middle when the first value after it is not exceeded
// within L positions.
TVec LocalMinB(const TVec& X, double Ld) {
    // Unlike LocalMinA this compares each point with L neighbours on both sides at once and lets
    // equal values pass, then settles flat stretches in a second step.
    const long M = static_cast<long>(X.size());
    const long L = static_cast<long>(Ld);
    TVec loc;
    long i = 1;
    const auto x = [&](long k) { return X[static_cast<std::size_t>(k - 1)]; };
    while (i < M) {
        const long low = std::max(1L, i - L);
        long high = std::min(M, i + L);
        bool isLocalMax = true, isEqual = false;
        for (long k = low; k <= high; ++k) {
            if (x(i) < x(k)) isLocalMax = false;
            if (x(i) == x(k) && k != i) isEqual = true;
        }
        // An equal neighbour means a possible flat top. k moves to the first value that differs,
        // and the values after k must not exceed the one at k. This rejects the flat floor between
        // two peaks: it passes the first test, but the sweep goes on climbing after k. If the flat
        // part runs to the end, k is M + 1 and the loop over j is empty, so x(k) is not read.
        if (isLocalMax && isEqual) {
            long k = i + 1;
            while (k <= M && x(k) == x(i))
                ++k;
            high = std::min(M, k + L);
            isLocalMax = true;
            for (long j = k + 1; j <= high; ++j)
                if (x(j) > x(k)) isLocalMax = false;
            // k is one past the flat part. A top at positions 2 to 5 has k = 6 and is recorded at
            // (2 + 6) / 2 = 4.
            if (isLocalMax) i = static_cast<long>(RoundHalfAway(static_cast<double>(i + k) / 2));
        }
        if (isLocalMax) {
            loc.push_back(static_cast<double>(i));
            // high was moved to k + L for a flat top, so the search resumes beyond the whole top
            // and its neighbourhood instead of finding the same top again.
            i = high + 1;
        } else {
            ++i;
        }
    }
    return loc;
}

// The window sum of the radii over angle on a grid, and its peaks. firstMode: the fixed grid over the
// quadrant. Grid angles outside the sweep's nodes carry no sample within the window: their sum is 0
// (interpolation alone would give NaN there, and a NaN point would count as a peak that outranks every real
// one).
TSweep CalcSweep(const TVec& theta, const TVec& r, double numSweepPoints, double numPeaks, bool firstMode) {
    TSweep s;
    const std::size_t M = theta.size();
    const bool any = M > 0;
    s.MinAngle = any ? Least(theta) : NaN();
    s.MaxAngle = any ? Largest(theta) : NaN();
    // The window is a share of the angle basis that shrinks as samples grow, between the two
    // limits. With 30 samples it is 3/30 = 0.1 of the largest angle in the first mode and 5.5/30 =
    // 0.183 of the angle span in the second; with 5 samples both modes reach the upper limit of
    // 0.5.
    const double minWidFraction = firstMode ? 0.05 : 0.1, maxWidFraction = 0.5;
    const double expectWidPoints = firstMode ? 3 : 5.5;
    const double basis = firstMode ? s.MaxAngle : s.MaxAngle - s.MinAngle;
    s.Wid =
        basis * std::min(std::max(minWidFraction, expectWidPoints / static_cast<double>(M)), maxWidFraction);
    TVec comb;
    const auto P = static_cast<std::size_t>(numSweepPoints);
    if (firstMode) {
        comb = {0, Pi / 2};
    } else if (any) {
        comb.resize(P + 1);
        for (std::size_t k = 0; k <= P; ++k)
            comb[k] = s.MinAngle + ((s.MaxAngle - s.MinAngle) * static_cast<double>(k)) / numSweepPoints;
    }
    const double lower = firstMode ? 10 : 13;
    // The least distance between peaks in grid positions: wide for a narrow span of angles, since
    // the second grid then covers few radians. With 180 points a span of 0.6 gives 12.6 / 0.6 =
    // 21, a span of 0.3 gives 42 and is capped at 180 / 5 = 36, and a span of 1.5 gives 8, which
    // is raised to 10 or 13. A span of 0 gives infinity, which the cap also catches.
    s.ModeSeparation =
        std::min(numSweepPoints / 5,
                 std::max(lower, RoundHalfAway(0.07 * numSweepPoints / (s.MaxAngle - s.MinAngle))));
    if (!any)
        s.ModeSeparation = numSweepPoints / 5; // no angles: an empty quotient, the cap decides nothing later
    if (firstMode) {
        s.YCut = 50 * Pi / 180;
        s.XCut = 40 * Pi / 180;
    }
    // A window without width, as when all angles are equal in the second mode, would hold no
    // sample. It is replaced by a quarter of pi, and the reported angle limits move to a quarter
    // of pi on either side, so the caller then sees a span of pi/2 and not the samples' own.
    if (s.Wid < Eps) {
        const double least = Least(theta);
        s.MinAngle = least - Pi / 4;
        s.MaxAngle = least + Pi / 4;
        s.Wid = Pi / 4;
    }
    // Breakpoints: the distinct values of the fixed ones and of every angle plus and minus half the window.
    TVec edges = comb;
    edges.reserve(comb.size() + 2 * M);
    for (double t : theta)
        edges.push_back(t + s.Wid / 2);
    for (double t : theta)
        edges.push_back(t - s.Wid / 2);
    TVar all, distinct;
    all = NewRow(edges);
    distinct = mlfUnique(nullptr, all);
    // mlfUnique returns the values ascending. The nodes built from them therefore ascend too,
    // which the moving window and the interpolation below both need.
    const TVec temp = Doubles(distinct);
    TVec nodes;
    for (std::size_t i = 0; i + 1 < temp.size(); ++i)
        nodes.push_back((temp[i + 1] + temp[i]) / 2);
    // Node sums over the samples in sample order, those of one node found among the angles sorted ascending.
    std::vector<std::size_t> order(M);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // NaN angles compare as larger than any number and end up last, which gives std::stable_sort a
    // consistent order and lets valid cut them off. They contribute to no sum.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        return std::isnan(theta[q]) ? !std::isnan(theta[p]) : theta[p] < theta[q];
    });
    TVec sorted(M);
    for (std::size_t k = 0; k < M; ++k)
        sorted[k] = theta[order[k]];
    std::size_t valid = M;
    while (valid > 0 && std::isnan(sorted[valid - 1]))
        --valid;
    // The nodes ascend, so both window bounds move forward through the sorted angles: the members (kept in
    // sample order) change by the samples that enter and leave.
    TVec sums(nodes.size(), 0.0);
    // The sample numbers inside the window, ascending. Adding the radii in sample order makes each
    // sum independent of how the window got there; adding and subtracting on a running total would
    // leave rounding residue, and that could turn equal sums into unequal ones and change which
    // peak wins.
    std::vector<std::size_t> members;
    std::size_t from = 0, to = 0; // the window's range of sorted positions
    // Stops at the first sorted angle not below x. Used for both ends, it makes the window include
    // an angle equal to lo and exclude one equal to hi.
    const auto bound = [&](std::size_t at, double x) {
        while (at < valid && sorted[at] < x)
            ++at;
        return at;
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double lo = nodes[i] - s.Wid / 2, hi = nodes[i] + s.Wid / 2;
        const std::size_t newTo = bound(to, hi);
        // Samples must enter before others leave. The removal below looks its sample up with
        // lower_bound and erases what it finds, so each sample passed by from has to be in members
        // already.
        for (; to < newTo; ++to)
            members.insert(std::lower_bound(members.begin(), members.end(), order[to]), order[to]);
        const std::size_t newFrom = bound(from, lo); // never beyond newTo: lo < hi
        for (; from < newFrom; ++from)
            members.erase(std::lower_bound(members.begin(), members.end(), order[from]));
        double sum = 0;
        for (std::size_t k : members)
            sum += r[k];
        sums[i] = sum;
    }
    // The grid, evaluated in exactly this order (equal grid values decide ties between peaks).
    s.Edges.resize(P);
    if (firstMode) {
        // Position p stands for (p - 1) half degrees when there are 180 points: position 1 is 0,
        // position 101 is 50 degrees, and the last is 89.5, so the tangent of a grid angle stays
        // finite.
        for (std::size_t k = 0; k < P; ++k)
            s.Edges[k] = (Pi / 2 * static_cast<double>(k)) / numSweepPoints;
    } else {
        // The second grid includes both the first and the last node, hence the division by one
        // less than the number of points. Its step depends on the samples, so its positions cannot
        // be compared with those of the first grid.
        const double lo = nodes.empty() ? NaN() : Least(nodes), hi = nodes.empty() ? NaN() : Largest(nodes);
        for (std::size_t k = 0; k < P; ++k)
            s.Edges[k] = lo + ((hi - lo) * static_cast<double>(k)) / (numSweepPoints - 1);
    }
    TVar x, y, xi, yi;
    x = NewRow(nodes);
    y = NewRow(sums);
    xi = NewRow(s.Edges);
    yi = mlfInterp1(x, y, xi);
    s.Sweep = Doubles(yi);
    const double firstNode = nodes.front(), lastNode = nodes.back();
    // Only points beyond the outer nodes are set to 0. A NaN between them, for instance from a
    // radius that is NaN, stays as it is.
    for (std::size_t k = 0; k < P; ++k)
        if (std::isnan(s.Sweep[k]) && (s.Edges[k] < firstNode || s.Edges[k] > lastNode)) s.Sweep[k] = 0;
    s.MaxLoc = firstMode ? LocalMinA(s.Sweep, s.ModeSeparation) : LocalMinB(s.Sweep, s.ModeSeparation);
    if (static_cast<double>(s.MaxLoc.size()) > numPeaks) {
        // The highest peaks survive: stable ascending order of their values (NaN last), the last ones kept.
        std::vector<std::size_t> byValue(s.MaxLoc.size());
        std::iota(byValue.begin(), byValue.end(), std::size_t{0});
        const auto value = [&](std::size_t p) { return s.Sweep[static_cast<std::size_t>(s.MaxLoc[p]) - 1]; };
        std::stable_sort(byValue.begin(), byValue.end(), [&](std::size_t p, std::size_t q) {
            return std::isnan(value(q)) ? !std::isnan(value(p)) : value(p) < value(q);
        });
        TVec kept;
        // With peaks of height 5, 2, 2 and 7 and three to keep, the ascending order is 2, 2, 5, 7
        // and the first of the two equal ones is dropped, so among equal peaks the one at the
        // larger angle survives.
        for (std::size_t k = byValue.size() - static_cast<std::size_t>(numPeaks); k < byValue.size(); ++k)
            kept.push_back(s.MaxLoc[byValue[k]]);
        // Back to ascending positions, because FindModes and CheckTwoPeak read the list as lowest
        // to highest angle.
        std::sort(kept.begin(), kept.end());
        s.MaxLoc = kept;
    }
    return s;
}

// ---- the three-class line search

TVec FindLines(const TVec& edges, const TVec& sweep, const TVec& sr /* 3 x 4 by columns */, double Ld) {
    // Picks one position per class so that the summed scores are largest, with neighbouring
    // classes at least L positions apart. It works in passes: a score table per class, the best
    // chain ending in class 2, the best chain ending in class 3, and then the way back through the
    // stored positions. The weight of 1.1 gives class 2 a slightly larger bonus.
    const double PW[3] = {1, 1.1, 1};
    const std::size_t M = edges.size();
    if (sweep.size() < M) mlfError("Index exceeds matrix dimensions.");
    const long L = static_cast<long>(Ld);
    std::vector<TVec> MS(3, TVec(M, 0.0)), PS(3, TVec(M, 0.0)), A(3, TVec(M, 0.0));
    const auto put = [&](std::vector<TVec>& t, int c, long x, double v) {
        if (x < 1 || x > static_cast<long>(M)) mlfError("Index exceeds matrix dimensions.");
        t[static_cast<std::size_t>(c)][static_cast<std::size_t>(x - 1)] = v;
    };
    // MS is a factor on the sweep and PS a bonus added to it. With bounds 10, 20, 40 and 50 the
    // factor is 0.5 at 15, 1 from 20 to 40 and 0.5 at 45; the bonus is 0 at 20 and 40 and reaches
    // PW at 30. The comparison before each loop avoids a division by zero when two bounds
    // coincide, and put raises the index error for a position outside the grid.
    for (int c = 0; c < 3; ++c) {
        const double s1 = sr[static_cast<std::size_t>(c)], s2 = sr[static_cast<std::size_t>(c + 3)];
        const double s3 = sr[static_cast<std::size_t>(c + 6)], s4 = sr[static_cast<std::size_t>(c + 9)];
        if (s2 > s1)
            for (double x = s1; x <= s2; ++x)
                put(MS, c, static_cast<long>(x), 1 - (s2 - x) / (s2 - s1));
        if (s4 > s3)
            for (double x = s3; x <= s4; ++x)
                put(MS, c, static_cast<long>(x), 1 - (x - s3) / (s4 - s3));
        if (s3 > s2)
            for (double x = s2; x <= s3; ++x) {
                put(PS, c, static_cast<long>(x), PW[c] * (1 - 2 * std::fabs(x - (s2 + s3) / 2) / (s3 - s2)));
                put(MS, c, static_cast<long>(x), 1);
            }
    }
    // A is the score of putting the line of a class at a grid position. Outside its window both
    // tables are 0, so a position there adds nothing however high the sweep is.
    for (int c = 0; c < 3; ++c)
        for (std::size_t x = 0; x < M; ++x)
            A[static_cast<std::size_t>(c)][x] =
                MS[static_cast<std::size_t>(c)][x] * sweep[x] + PS[static_cast<std::size_t>(c)][x];
    const long Mi = static_cast<long>(M);
    TVec max2v(M, 0.0), max2i(M, 0.0), max3v(M, 0.0), max3j(M, 0.0);
    // Up to position L there is no room for a class 1 line at the required distance. Class 2
    // stands alone there, and -1 marks that the chain starts with it.
    for (long j = 1; j <= std::min(L, Mi); ++j) {
        max2v[static_cast<std::size_t>(j - 1)] = A[1][static_cast<std::size_t>(j - 1)];
        max2i[static_cast<std::size_t>(j - 1)] = -1;
    }
    // For each position j of class 2, the best class 1 position at least L below it is stored in
    // max2i. With L = 20 and j = 50, i runs from 1 to 30. The first of equal scores is kept.
    for (long j = L + 1; j <= Mi; ++j) {
        double best = NaN();
        long at = 1;
        for (long i = 1; i <= j - L; ++i) {
            const double v = A[0][static_cast<std::size_t>(i - 1)] + A[1][static_cast<std::size_t>(j - 1)];
            if (!std::isnan(v) && (std::isnan(best) || v > best)) {
                best = v;
                at = i;
            }
        }
        max2v[static_cast<std::size_t>(j - 1)] = best;
        max2i[static_cast<std::size_t>(j - 1)] = static_cast<double>(at);
    }
    // A class 3 position needs 2 * L positions below it to hold both other classes. Without them
    // it stands alone, again marked by -1.
    for (long k = 1; k <= std::min(2 * L, Mi); ++k) {
        max3v[static_cast<std::size_t>(k - 1)] = A[2][static_cast<std::size_t>(k - 1)];
        max3j[static_cast<std::size_t>(k - 1)] = -1;
    }
    // Extends the chains of the previous pass: max2v already contains the best class 1 partner, so
    // one search over j is enough for all three classes. k - L keeps class 3 at least L above
    // class 2.
    for (long k = 2 * L + 1; k <= Mi; ++k) {
        double best = NaN();
        long at = L + 1;
        for (long j = L + 1; j <= k - L; ++j) {
            const double v = max2v[static_cast<std::size_t>(j - 1)] + A[2][static_cast<std::size_t>(k - 1)];
            if (!std::isnan(v) && (std::isnan(best) || v > best)) {
                best = v;
                at = j;
            }
        }
        max3v[static_cast<std::size_t>(k - 1)] = best;
        max3j[static_cast<std::size_t>(k - 1)] = static_cast<double>(at);
    }
    // The three maxima compare chains that end in class 3, class 2 and class 1. Class 1 must be
    // strictly best to stand alone, and on a tie between the other two the chain ending in class 3
    // is followed.
    const auto [best1, bestK0] = MaxAt(max3v, 1, M);
    const auto [best2, bestJ0] = MaxAt(max2v, 1, M);
    const auto [best3, bestI0] = MaxAt(A[0], 1, M);
    // These positions start as the separate maxima of each table. The branches below overwrite
    // those on the chosen chain; the rest keep their separate maximum, and the valley tests read
    // them as well.
    double bestI = static_cast<double>(bestI0), bestJ = static_cast<double>(bestJ0);
    const double bestK = static_cast<double>(bestK0);
    const auto tanAt = [&](double p) { return std::tan(edges[static_cast<std::size_t>(p) - 1]); };
    TVec lines{-1, -1, -1};
    if (best3 > best1 && best3 > best2) {
        lines[0] = tanAt(bestI);
    } else if (best2 > best1) {
        // The way back: the stored position gives the class 1 partner of the chosen class 2
        // position, or -1 if it has none. The branch for class 3 does the same in two steps.
        bestI = max2i[static_cast<std::size_t>(bestJ) - 1];
        if (bestI < 0) {
            lines[1] = tanAt(bestJ);
        } else {
            lines[0] = tanAt(bestI);
            lines[1] = tanAt(bestJ);
        }
    } else {
        bestJ = max3j[static_cast<std::size_t>(bestK) - 1];
        if (bestJ < 0) {
            lines[2] = tanAt(bestK);
        } else {
            bestI = max2i[static_cast<std::size_t>(bestJ) - 1];
            if (bestI < 0) {
                lines[1] = tanAt(bestJ);
                lines[2] = tanAt(bestK);
            } else {
                lines[0] = tanAt(bestI);
                lines[1] = tanAt(bestJ);
                lines[2] = tanAt(bestK);
            }
        }
    }
    // Valley tests: a line on no separate peak of the sweep is dropped, the outer class first. The minimum of
    // an empty range is empty and compares false.
    const auto at = [&](double p) { return sweep[static_cast<std::size_t>(p) - 1]; };
    // The range includes both line positions, so the minimum cannot exceed the sweep at either of
    // them. It equals the outer one only if the sweep does not dip below it in between. Sweep
    // values 4, 6, 9 drop the outer class at 4; values 4, 1, 9 keep both; values 9, 7, 4, with
    // class 2 at the 4, drop class 2.
    const auto valleyTest = [&](double from, double to, int outer, double outerPos) {
        if (from > to) return;
        const double valley =
            Least(TVec(sweep.begin() + static_cast<long>(from) - 1, sweep.begin() + static_cast<long>(to)));
        if (valley >= at(outerPos))
            lines[static_cast<std::size_t>(outer)] = -1;
        else if (valley >= at(bestJ))
            lines[1] = -1;
    };
    if (bestI > 0 && bestJ > 0) valleyTest(bestI, bestJ, 0, bestI);
    if (bestK > 0 && bestJ > 0) valleyTest(bestJ, bestK, 2, bestK);
    return lines;
}

// ---- two peaks of the second sweep: which class has no line (Loc) and the lines of the other two

struct TTwoPeak {
    double Loc = 0;
    TVec Lines{-1, -1, -1};
};
TTwoPeak CheckTwoPeak(const TVec& maxLoc, const TVec& edges, double xRange, double yRange, double chemistry) {
    if (maxLoc.size() < 2) mlfError("Index exceeds matrix dimensions.");
    const auto edge = [&](double p) {
        if (p < 1 || p > static_cast<double>(edges.size())) mlfError("Index exceeds matrix dimensions.");
        return edges[static_cast<std::size_t>(p) - 1];
    };
    TTwoPeak t;
    // The cutoffs below are in degrees, so the two peak angles are converted first. maxLoc must be
    // ascending: a1 is the lower peak and a2 the upper one.
    const double a1 = 180 * edge(maxLoc[0]) / Pi, a2 = 180 * edge(maxLoc[1]) / Pi;
    double yCutoff = 65, xCutoff = NaN(); // an unset cutoff reads as [], which compares false
    if (chemistry > 0) {
        yCutoff = 51;
        xCutoff = 25;
    }
    // An upper peak below the cutoff is too low for class 3, so the two peaks become classes 1 and
    // 2.
    if (a2 < yCutoff) {
        t.Lines[0] = std::tan(edge(maxLoc[0]));
        t.Lines[1] = std::tan(edge(maxLoc[1]));
        t.Loc = 3;
        return t;
    }
    // The upper peak is class 3 and the lower one is class 1 or 2. For chemistry 0 the lower angle
    // is scaled by the ratio of the channel ranges: with a1 = 20 and equal ranges d is 20 and
    // class 1 is chosen, but with yRange half of xRange d is 40 and class 2 is chosen. For a
    // positive chemistry a1 itself is held against 25.
    const double d = xRange * a1 / yRange;
    t.Lines[2] = std::tan(edge(maxLoc[1]));
    const bool lowerIsClass1 = chemistry == 0 ? d < 25 : a1 < xCutoff;
    if (lowerIsClass1) {
        t.Lines[0] = std::tan(edge(maxLoc[0]));
        t.Loc = 2;
    } else {
        t.Lines[1] = std::tan(edge(maxLoc[0]));
        t.Loc = 1;
    }
    return t;
}

// ---- the cluster directions

double Mean(const TVec& v) {
    double s = 0;
    for (double x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

TVec FindModes(const TVec& theta, const TVec& r, double cutoff, double xRange, double yRange,
               double chemistry) {
    // minSep counts grid positions, which are half a degree wide in the first sweep, so peaks must
    // lie more than 8 degrees apart.
    const double numSweepPoints = 180, numPeaks = 3, minSep = 16;
    if (r.size() != theta.size()) mlfError("Index exceeds matrix dimensions.");
    TVec thetaPos, rPos;
    // Samples at or below the cutoff do not shape the classes. In ClassifyReadings this also
    // removes a sample at the origin, whose radius is 0 and whose angle is NaN from 0/0.
    for (std::size_t k = 0; k < r.size(); ++k)
        if (r[k] > cutoff) {
            thetaPos.push_back(theta[k]);
            rPos.push_back(r[k]);
        }
    TSweep s = CalcSweep(thetaPos, rPos, numSweepPoints, numPeaks, true);
    const auto edge = [&](double p) { return s.Edges[static_cast<std::size_t>(p) - 1]; };
    // The first sweep is accepted only if it is clear: three peaks, a span above 0.29 radians,
    // enough distance between neighbours, the highest peak above 50 degrees and the lowest below
    // 40. If one condition fails, its peaks are discarded and the second sweep starts from the
    // same samples.
    if (s.MaxLoc.size() == 3 && s.MaxAngle - s.MinAngle > 0.29 && s.MaxLoc[2] - s.MaxLoc[1] > minSep &&
        s.MaxLoc[1] - s.MaxLoc[0] > minSep && edge(s.MaxLoc[2]) > s.YCut && edge(s.MaxLoc[0]) < s.XCut) {
        TVec slopes{std::tan(edge(s.MaxLoc[0])), std::tan(edge(s.MaxLoc[1])), std::tan(edge(s.MaxLoc[2]))};
        std::sort(slopes.begin(), slopes.end(),
                  [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
        return slopes;
    }
    s = CalcSweep(thetaPos, rPos, numSweepPoints, numPeaks, false);
    const std::size_t N = s.MaxLoc.size();
    const double yCutoff = chemistry > 0 ? 0.63 : 1.13, xCutoff = chemistry > 0 ? 0.5 : 0.63;
    // One cluster. Its slope comes from the mean angle of the samples, not from the peak, and its
    // class from where the whole cluster lies. For chemistry 0, angles from 0.7 to 0.8 are neither
    // all below 0.63 nor all above 1.13, and their span of 0.1 is under 0.17, so they form class
    // 2. A cluster that meets none of the three tests goes on to the searches below.
    if (s.MaxAngle - s.MinAngle < 0.247 || N == 1) {
        const double slope = std::tan(Mean(thetaPos));
        if (s.MaxAngle < xCutoff) return {slope, -1, -1};
        if (s.MinAngle > yCutoff) return {-1, -1, slope};
        if (s.MaxAngle - s.MinAngle < 0.17) return {-1, slope, -1};
    }
    // Two peaks are settled by fixed angle rules. Any other count left at this point goes to the
    // search over the class windows.
    if (N == 2) return CheckTwoPeak(s.MaxLoc, s.Edges, xRange, yRange, chemistry).Lines;
    // Three-class search over the per-class windows, as absolute angles on the second sweep's grid.
    const TVec range = Doubles(chemistry > 0 ? SearchRangeVeltra : SearchRangeHydrolix);
    const double minAngle = 0, maxAngle = Pi / 2;
    const std::size_t P = s.Edges.size();
    TVec sr(12, 1.0);
    for (std::size_t c = 0; c < 3; ++c) {
        // The stored fractions times pi/2 give the window bounds in radians: 20/90 becomes 20
        // degrees.
        const auto bound = [&](std::size_t col) {
            return minAngle + (maxAngle - minAngle) * range[c + 3 * col];
        };
        // Turns a lower bound into a grid position: the last one below it, or 1 if the whole grid
        // lies at or above it.
        const auto lastBelow = [&](double b) {
            double last = 0;
            for (std::size_t k = 0; k < P; ++k)
                if (s.Edges[k] < b) last = static_cast<double>(k + 1);
            return last > 0 ? last : 1.0;
        };
        // Turns an upper bound into a grid position. If the whole grid lies below the bound the
        // result is P + 1, and the callers subtract 1, so the window ends at P and stays inside
        // the tables of FindLines.
        const auto firstAtOrAbove = [&](double b) {
            for (std::size_t k = 0; k < P; ++k)
                if (s.Edges[k] >= b) return static_cast<double>(k + 1);
            return static_cast<double>(P + 1);
        };
        sr[c] = lastBelow(bound(0));
        sr[c + 3] = lastBelow(bound(1));
        // The third bound is held at 1 or more, while the fourth may become 0 when the grid starts
        // above it. FindLines then finds s4 below s3 and draws no falling edge, so position 0 is
        // not written.
        sr[c + 6] = std::max(1.0, firstAtOrAbove(bound(2)) - 1);
        sr[c + 9] = firstAtOrAbove(bound(3)) - 1;
    }
    return FindLines(s.Edges, s.Sweep, sr, s.ModeSeparation);
}

// ---- class assignment

struct TCalls {
    TVec Call, Score;
};
TCalls ClassFromLine(mxArray* inLines, mxArray* florX, mxArray* florY, double negCutoff, mxArray* rArray,
                     double doUnknowns, double unknownCutoff) {
    const TVec lines = Doubles(inLines), x = Doubles(florX), y = Doubles(florY), r = Doubles(rArray);
    const std::size_t M = x.size();
    // Readings and radii must be single columns of equal length; a row vector is refused even if
    // its element count fits.
    if (y.size() != M || r.size() != M || mxGetN(florX) != 1 || mxGetN(florY) != 1 || mxGetN(rArray) != 1)
        mlfError("Matrix dimensions must agree.");
    const std::size_t rows = mxGetM(inLines);
    if (mxGetN(inLines) < 2 && rows > 0) mlfError("Index exceeds matrix dimensions.");
    // Collects the class numbers that have a line. The marker -1 fails the comparison, and so does
    // NaN, so neither takes part in the distances.
    std::vector<std::size_t> lineIndex;
    for (std::size_t c = 0; c < rows; ++c)
        if (lines[c] > -1) lineIndex.push_back(c + 1);
    const std::size_t n = lineIndex.size();
    TCalls t;
    // Without lines every sample is undetermined with score 1. This return comes before the
    // negative cutoff is applied, so no call of 4 is made in this case.
    if (n == 0) {
        t.Call.assign(M, 0.0);
        t.Score.assign(M, 1.0);
        return t;
    }
    TVec slope(n), intercept(n), lf(n);
    for (std::size_t c = 0; c < n; ++c) {
        const double s = lines[lineIndex[c] - 1];
        slope[c] = s;
        intercept[c] = lines[lineIndex[c] - 1 + rows];
        // Algebraically this is 1 / (1 + s * s), and its root turns the vertical distance to a
        // line into the perpendicular one. For s = 1 it is 2 / 4 = 0.5, giving a factor of 0.707.
        // At slope 0 the quotient 1 / s breaks down, so slopes below Eps use 1, which is the right
        // factor for a horizontal line.
        const double f = (1 + 1 / (s * s)) / ((s + 1 / s) * (s + 1 / s));
        lf[c] = std::sqrt(s < Eps ? 1.0 : f);
    }
    // Dist(k, c) = |Y - s X - b| * LF over the tiled columns.
    TVar yTiled, lfTiled, rowsA, ones, cols;
    rowsA = mlfScalar(1);
    cols = mlfScalar(static_cast<double>(n));
    yTiled = mlfRepmat(florY, rowsA, cols);
    TVar lfRow, mRows;
    lfRow = NewRow(lf);
    mRows = mlfScalar(static_cast<double>(M));
    lfTiled = mlfRepmat(lfRow, mRows, rowsA);
    const TVec yt = Doubles(yTiled), lt = Doubles(lfTiled);
    TVec dist(M * n);
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t k = 0; k < M; ++k)
            dist[k + M * c] = std::fabs(yt[k + M * c] - x[k] * slope[c] - intercept[c]) * lt[k + M * c];
    // With a single line every sample starts with its class, and the search for the nearest line
    // is skipped. With several lines the first one wins a tie.
    t.Call.assign(M, static_cast<double>(lineIndex[0]));
    t.Score.assign(M, 0.0);
    if (n > 1)
        for (std::size_t k = 0; k < M; ++k) {
            double best = NaN();
            std::size_t at = 0;
            for (std::size_t c = 0; c < n; ++c) {
                const double d = dist[k + M * c];
                if (!std::isnan(d) && (std::isnan(best) || d < best)) {
                    best = d;
                    at = c;
                }
            }
            t.Call[k] = static_cast<double>(lineIndex[at]);
        }
    // The score compares the nearest alternative with the second nearest. The extra column, the
    // distance of the radius above the negative cutoff, makes the negatives one of the
    // alternatives and ensures a second value even with one line. It is held at 0 or more, because
    // a sorted negative distance would distort the quotient.
    if (doUnknowns > 0) {
        TVec withNeg(dist);
        withNeg.resize(M * (n + 1));
        for (std::size_t k = 0; k < M; ++k) {
            const double d = r[k] - negCutoff;
            withNeg[k + M * n] = std::isnan(d) ? 0.0 : std::max(0.0, d);
        }
        TVar all, sorted, two;
        all = NewMatrix(M, n + 1, withNeg);
        two = mlfScalar(2);
        sorted = mlfSortDim(nullptr, all, two);
        const TVec sd = Doubles(sorted);
        for (std::size_t k = 0; k < M; ++k) {
            const double s1 = sd[k], s2 = sd[k + M];
            // Distances of 0.02 and 0.30 give 1 - 0.067 = 0.933, a clear call. Distances of 0.1
            // and 0.2 give 0.5, below both cutoffs that ClassifyReadings passes, so the call
            // becomes 0. If the second distance is practically 0 the quotient has no meaning and
            // the score is set to 1.
            t.Score[k] = 1 - s1 / s2;
            if (s2 < Eps) t.Score[k] = 1;
            if (t.Score[k] < unknownCutoff) t.Call[k] = 0;
        }
    }
    // Has to come last: a sample under the cutoff is a negative whatever line it is near and
    // whatever its score was, so this overrides both the class and the 0 set above.
    for (std::size_t k = 0; k < M; ++k)
        if (r[k] < negCutoff) {
            t.Call[k] = 4;
            t.Score[k] = 0;
        }
    return t;
}

// ---- the classification's local routines

double FindNegCutoff(mxArray* rArray) {
    // Climbs from the smallest radius in steps of 1 % of the range and stops at the first level
    // with a tight group at or below it and a nearly empty gap above it. The cutoff is put in the
    // middle of that gap.
    const TVec r = Doubles(rArray);
    const double negSpaceFraction = 0.05, numSearchPoints = 50, stdDevNegFraction = 0.08;
    const double spaceTotalFraction = 0.1, absSpaceMax = 10, spaceNegFraction = 0.5;
    if (r.empty()) return 0; // nothing to place a cutoff in; the sweep then fails on its own
    const double least = Least(r), range = Largest(r) - least;
    const double negSpace = range * negSpaceFraction;
    // The value returned if no level fits. It is not above any radius, so the strict comparison in
    // ClassFromLine then calls no sample negative.
    double cutoff = std::isnan(least) ? 0.0 : std::min(least, 0.0);
    const double M = static_cast<double>(r.size());
    TVec search(static_cast<std::size_t>(numSearchPoints));
    for (std::size_t i = 0; i < search.size(); ++i)
        search[i] = least + 0.5 * range * static_cast<double>(i + 1) / numSearchPoints;
    TVec neg;
    // Tries the levels from 1 % to 49 % of the range above the smallest radius, so a cutoff is not
    // searched for in the upper half.
    for (std::size_t i = 1; i < static_cast<std::size_t>(numSearchPoints); ++i) {
        const double level = search[i - 1];
        neg.clear();
        double space = 0;
        for (double x : r) {
            if (x <= level) neg.push_back(x);
            if (x > level && x < level + negSpace) ++space;
        }
        TVar negArray, sd;
        negArray = NewColumn(neg);
        sd = mlfStd(negArray);
        const double stdNeg = neg.empty() ? NaN() : Num(sd);
        // The spread of the group must stay below 8 % of the range, and the gap must hold fewer
        // samples than each of three limits. With 96 samples and 8 at or below the level the
        // limits are 9.6, 10 and 4, so at most 3 samples may lie in the gap. If all radii are
        // equal the range is 0, the strict comparison fails and the default stays.
        if (stdNeg < range * stdDevNegFraction &&
            space < std::min({M * spaceTotalFraction, absSpaceMax,
                              static_cast<double>(neg.size()) * spaceNegFraction})) {
            // The gap is 5 % of the range wide, so this places the cutoff 2.5 % of the range above
            // the level.
            cutoff = level + negSpace / 2;
            break;
        }
    }
    return cutoff;
}

// The text and the rows of the samples found, each row of the name matrix as it stands (padding included).
std::string CreateErrorMsg(const std::string& msg, const TVec& idx, mxArray* names) {
    if (idx.empty()) return msg;
    // The name matrix stores one name per row but its characters by columns, so the characters of
    // one name lie rows apart in codes. A sample number beyond the rows raises the index error
    // instead of reading another name.
    const std::size_t rows = mxGetM(names), cols = rows ? mxGetNumberOfElements(names) / rows : 0;
    const TVec codes = Doubles(names);
    const auto row = [&](double i) {
        if (!(i >= 1) || i > static_cast<double>(rows)) mlfError("Index exceeds matrix dimensions.");
        std::string s;
        for (std::size_t c = 0; c < cols; ++c)
            s.push_back(static_cast<char>(codes[static_cast<std::size_t>(i) - 1 + rows * c]));
        return s;
    };
    // The first name follows a colon and the others commas, as in "text: A1, A2".
    std::string list = msg + ": " + row(idx[0]);
    for (std::size_t j = 1; j < idx.size(); ++j)
        list += ", " + row(idx[j]);
    return list;
}

// Code 0 means that all checks passed; ErrMsg is then empty.
struct TCheck {
    double Code = 0;
    std::string ErrMsg;
};
// Compares the calls with the expected classes, where 1 to 3 are standards and 4 is a negative
// control. Samples with an expected class of 0 take no part. The first check that fails decides
// the code and the message, so later conflicts are not reported.
TCheck CheckStandards(mxArray* callArray, mxArray* stdArray, mxArray* names) {
    const TVec call = Doubles(callArray), std0 = Doubles(stdArray);
    // A single value on either side is applied to all samples; otherwise the shapes must match
    // exactly, so a row against a column is refused.
    const bool sameShape = DimsOf(callArray) == DimsOf(stdArray);
    const bool scalarStd = std0.size() == 1, scalarCall = call.size() == 1;
    if (!sameShape && !scalarStd && !scalarCall) mlfError("Matrix dimensions must agree.");
    const std::size_t K = std::max(call.size(), std0.size());
    const auto c = [&](std::size_t k) { return scalarCall ? call[0] : call[k]; };
    const auto s = [&](std::size_t k) { return scalarStd ? std0[0] : std0[k]; };
    const auto found = [&](auto pred) {
        TVec idx;
        for (std::size_t k = 0; k < K; ++k)
            if (pred(k)) idx.push_back(static_cast<double>(k + 1));
        return idx;
    };
    const auto distinct = [&](const TVec& values) {
        TVar v, u;
        v = NewColumn(values);
        u = mlfUnique(nullptr, v);
        return mxGetNumberOfElements(u);
    };
    TCheck t;
    const auto fail = [&](double code, TConst& text, const TVec& idx) {
        t.Code = code;
        t.ErrMsg = CreateErrorMsg(Text(text), idx, names);
    };
    // A standard has to receive one of the classes 1 to 3. Being undetermined counts as a failure
    // here just as being called negative does.
    TVec idx = found([&](std::size_t k) { return s(k) > 0 && s(k) < 4 && (c(k) == 0 || c(k) == 4); });
    if (!idx.empty()) {
        fail(1, StdUnknown, idx);
        return t;
    }
    // Any call other than 4 fails a negative control, including 0 for undetermined.
    idx = found([&](std::size_t k) { return s(k) == 4 && c(k) < 4; });
    if (!idx.empty()) {
        fail(2, NegPositive, idx);
        return t;
    }
    // Looks at each called class: standards of different kinds must not fall into one group. If
    // standards 1 and 2 are both called 1, the code is 3 and the message lists all standards in
    // that group.
    for (double i = 1; i <= 3; ++i) {
        idx = found([&](std::size_t k) { return s(k) > 0 && s(k) < 4 && c(k) == i; });
        TVec classes;
        for (double p : idx)
            classes.push_back(s(static_cast<std::size_t>(p) - 1));
        if (distinct(classes) > 1) {
            fail(3, Conflicting, idx);
            return t;
        }
    }
    // The opposite view: standards of one kind must not be spread over several groups. If two
    // standards of class 1 are called 1 and 3, the code is 4.
    for (double i = 1; i <= 3; ++i) {
        idx = found([&](std::size_t k) { return s(k) == i && c(k) >= 1 && c(k) <= 3; });
        TVec calls;
        for (double p : idx)
            calls.push_back(c(static_cast<std::size_t>(p) - 1));
        if (distinct(calls) > 1) {
            fail(4, Common, idx);
            return t;
        }
    }
    return t;
}

// ---- EPDataClassify (7 inputs, 3 outputs)

void ClassifyBody(int nargout, mxArray** out, mxArray* const* in);
// The order of the names is the order of the arguments, and the Input calls in ClassifyBody use
// these positions counted from 0.
const char* const ClassifyIn[] = {"FlorX", "BaseX", "FlorY", "BaseY", "StdClass", "SampleNames", "Chemistry"};
const char* const ClassifyOut[] = {"Call", "Score", "ErrMsg"};
const TRoutine Classify{Library, "EPDataClassify", 1, 7, 3, ClassifyOut, ClassifyBody, ClassifyIn};

// The calls of the samples given: normalised together, the negative cutoff and the class lines found from them.
TCalls ClassifyReadings(TVec x, TVec y, mxArray* chemistryIn) {
    // Each channel loses its own minimum, but both are divided by the same maximum. That keeps the
    // ratio between the channels, which the angles depend on, while the thresholds on the radii
    // work on a common scale. For x from 100 to 1100 and y from 50 to 550 the results run from 0
    // to 1 and from 0 to 0.5.
    const double minX = Least(x), minY = Least(y);
    if (!x.empty()) {
        for (double& v : x)
            v -= minX;
        for (double& v : y)
            v -= minY;
    }
    const double maxFluor = Largest(TVec{Largest(x), Largest(y)});
    for (double& v : x)
        v /= maxFluor;
    for (double& v : y)
        v /= maxFluor;
    const std::size_t K = x.size();
    TVec r(K), ratio(K);
    for (std::size_t k = 0; k < K; ++k) {
        r[k] = std::sqrt(std::pow(x[k], 2) + std::pow(y[k], 2));
        // A sample with x = 0 and y above 0 gives infinity, and its arctangent is pi/2, so it lies
        // on the y axis as it should.
        ratio[k] = y[k] / x[k];
    }
    TVar florX, florY, rArray, ratioArray, thetaArray;
    florX = NewColumn(x);
    florY = NewColumn(y);
    rArray = NewColumn(r);
    ratioArray = NewColumn(ratio);
    thetaArray = mlfAtan(ratioArray);
    const TVec theta = Doubles(thetaArray);
    // The cutoff is needed twice: FindModes leaves out the samples at or below it, and
    // ClassFromLine calls those below it negative. Both must get the same value.
    const double cutoff = FindNegCutoff(rArray);
    const double chemistry = ScalarOf(chemistryIn);
    TVar lines;
    lines = LinesArray(FindModes(theta, r, cutoff, Largest(x), Largest(y), chemistry));
    // A positive chemistry accepts calls of slightly lower score than the others.
    const double unknownCutoff = chemistry > 0 ? 0.54 : 0.6;
    return ClassFromLine(lines, florX, florY, cutoff, rArray, 1, unknownCutoff);
}

void ClassifyBody(int, mxArray** out, mxArray* const* in) {
    mxArray* florXIn = Input(Classify, in, 0);
    mxArray* florYIn = Input(Classify, in, 2);
    const TVec x = Doubles(florXIn), y = Doubles(florYIn);
    if (x.size() != y.size()) mlfError("Matrix dimensions must agree.");
    // A sample without a reading of either colour (not a number, infinite) cannot be placed: it is left out of
    // the normalisation and the search for the classes, which the others then get as without it on the plate,
    // and is undetermined itself (call and score 0).
    std::vector<std::size_t> readable;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (std::isfinite(x[k]) && std::isfinite(y[k])) readable.push_back(k);
    TCalls calls;
    if (readable.size() == x.size()) {
        calls = ClassifyReadings(x, y, Input(Classify, in, 6));
    } else {
        // readable maps the shortened lists back to the plate: result j belongs to sample
        // readable[j]. The lists start out as zeros, so the samples left out keep call and score
        // 0.
        TVec xs, ys;
        for (std::size_t k : readable) {
            xs.push_back(x[k]);
            ys.push_back(y[k]);
        }
        const TCalls some = ClassifyReadings(xs, ys, Input(Classify, in, 6));
        calls.Call.assign(x.size(), 0.0);
        calls.Score.assign(x.size(), 0.0);
        for (std::size_t j = 0; j < readable.size() && j < some.Call.size(); ++j) {
            calls.Call[readable[j]] = some.Call[j];
            calls.Score[readable[j]] = some.Score[j];
        }
    }
    TVar callArray;
    callArray = NewColumn(calls.Call);
    // The check covers all samples, including those left out above. A standard or negative control
    // without a usable reading has call 0 and therefore fails the run with code 1 or 2.
    const TCheck check = CheckStandards(callArray, Input(Classify, in, 4), Input(Classify, in, 5));
    // A failed check withholds all calls and scores: both outputs are empty and only the message
    // is filled. On success the message is an empty text, so the caller can tell the cases apart
    // by it.
    if (check.Code > 0) {
        Set(out[0], mclCreateEmptyArray());
        Set(out[1], mclCreateEmptyArray());
        Set(out[2], mxCreateString(check.ErrMsg.c_str()));
        return;
    }
    Move(out[0], callArray);
    Set(out[1], NewColumn(calls.Score));
    Set(out[2], mxCreateString(""));
}

// ---- EPCalcClassFromLine (8 inputs, 2 outputs)

void ClassBody(int nargout, mxArray** out, mxArray* const* in);
const char* const ClassIn[] = {"InLines", "FlorX", "FlorY",      "NegCutoff",
                               "R",       "Theta", "DoUnknowns", "UnknownCutoff"};
const char* const ClassOut[] = {"Call", "Score"};
const TRoutine Class{Library, "EPCalcClassFromLine", 1, 8, 2, ClassOut, ClassBody, ClassIn};

// Passes its arguments on without normalising them, so the readings, the radii and the cutoff must
// already be on one scale.
void ClassBody(int, mxArray** out, mxArray* const* in) {
    const TCalls t = ClassFromLine(Input(Class, in, 0), Input(Class, in, 1), Input(Class, in, 2),
                                   ScalarOf(Input(Class, in, 3)), Input(Class, in, 4),
                                   ScalarOf(Input(Class, in, 6)), ScalarOf(Input(Class, in, 7)));
    Set(out[0], NewColumn(t.Call));
    Set(out[1], NewColumn(t.Score));
}

// ---- EPFindModes (6 inputs, 1 output)

void ModesBody(int nargout, mxArray** out, mxArray* const* in);
const char* const ModesIn[] = {"Theta", "R", "RModeCutoff", "XRange", "YRange", "Chemistry"};
const char* const ModesOut[] = {"Lines"};
const TRoutine Modes{Library, "EPFindModes", 1, 6, 1, ModesOut, ModesBody, ModesIn};

void ModesBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], LinesArray(FindModes(Doubles(Input(Modes, in, 0)), Doubles(Input(Modes, in, 1)),
                                     ScalarOf(Input(Modes, in, 2)), ScalarOf(Input(Modes, in, 3)),
                                     ScalarOf(Input(Modes, in, 4)), ScalarOf(Input(Modes, in, 5)))));
}

// ---- EndPointGenotyping_Interface (7 inputs, 3 outputs)

void InterfaceBody(int nargout, mxArray** out, mxArray* const* in);
const char* const InterfaceIn[] = {"EP_Flors",    "Baseline",           "Chemistry",    "StdClass",
                                   "SampleNames", "MaxPossibleSamples", "DebugFileName"};
const char* const InterfaceOut[] = {"Call", "Score", "ErrMsg"};
const TRoutine Interface{Library,    "EndPointGenotyping_Interface", 1, 7, 3, InterfaceOut, InterfaceBody,
                         InterfaceIn};

// Row `row` (1-based) of a matrix as a column; a row beyond the matrix is the run time's index error.
mxArray* RowAsColumn(mxArray* a, std::size_t row) {
    // Testing the row first also covers a matrix without rows, which would otherwise lead to a
    // division by zero in the next step. Row j of the matrix lies m elements apart in v.
    const std::size_t m = mxGetM(a);
    if (row > m) mlfError("Index exceeds matrix dimensions.");
    const std::size_t n = mxGetNumberOfElements(a) / m;
    const TVec v = Doubles(a);
    TVec c(n);
    for (std::size_t j = 0; j < n; ++j)
        c[j] = v[row - 1 + m * j];
    return NewColumn(c);
}

// Everything that can raise a run-time error happens inside the try block, so a bad input reaches
// the caller as a message in ErrMsg and not as an exception.
void InterfaceBody(int, mxArray** out, mxArray* const* in) {
    const int token = mclEnterTryContext();
    try {
        mlfWarningState("off");
        mxArray* debug = Input(Interface, in, 6);
        // With a file name given, the seven inputs are saved under their own names. This comes
        // before they are used, so the inputs of a run that fails later are in the file as well.
        if (!mxIsEmpty(debug)) {
            if (!mxIsChar(debug)) mlfError("save: the file name must be a character row.");
            std::vector<TNamed> vars;
            for (int k = 0; k < 7; ++k)
                vars.push_back({InterfaceIn[k], in[k]});
            SaveVariables(Text(debug).c_str(), vars);
        }
        mxArray* flors = Input(Interface, in, 0);
        mxArray* baseline = Input(Interface, in, 1);
        TVar florX, florY, baseX, baseY;
        // Row 1 of both matrices is the X channel and row 2 the Y channel; each column is a
        // sample.
        florX = RowAsColumn(flors, 1);
        florY = RowAsColumn(flors, 2);
        baseX = RowAsColumn(baseline, 1);
        baseY = RowAsColumn(baseline, 2);
        mxArray* results[3] = {};
        // The first result of Classify is the return value of ArrayEntry, so only the second and
        // third need pointers.
        mxArray** ptrs[2] = {&results[1], &results[2]};
        // The arguments must follow the order of ClassifyIn, which differs from that of
        // InterfaceIn: Chemistry moves from third to last place.
        mxArray* args[7] = {florX,
                            baseX,
                            florY,
                            baseY,
                            Input(Interface, in, 3),
                            Input(Interface, in, 4),
                            Input(Interface, in, 2)};
        results[0] = ArrayEntry(Classify, ptrs, args);
        Set(out[0], results[0]);
        Set(out[1], results[1]);
        Set(out[2], results[2]);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        // The text has three parts on separate lines: the fixed code, the fixed context and the
        // message of the last error. The two other outputs become copies of Empty, since the
        // constant itself stays with the module until StopInterface.
        const std::string text = Text(IfCode) + "\r\n" + Text(IfContext) + "\r\n" + mlfLasterr();
        Set(out[2], mxCreateString(text.c_str()));
        Set(out[0], mxDuplicateArray(Empty));
        Set(out[1], mxDuplicateArray(Empty));
    }
}

// ---- the local routines (feval entries through their routine's table)

void Lines3(mxArray*& slot, const TVec& lines) {
    Set(slot, LinesArray(lines));
}

// CheckTwoPeak(MaxLoc, Sweep, Edges, XRange, YRange, Chemistry) -> [Loc, NewLines]
void TwoPeakBody(int, mxArray** out, mxArray* const* in) {
    const TTwoPeak t =
        CheckTwoPeak(Doubles(mclReadInput(in[0], "MaxLoc")), Doubles(mclReadInput(in[2], "Edges")),
                     ScalarOf(mclReadInput(in[3], "XRange")), ScalarOf(mclReadInput(in[4], "YRange")),
                     ScalarOf(mclReadInput(in[5], "Chemistry")));
    Set(out[0], mlfScalar(t.Loc));
    Lines3(out[1], t.Lines);
}
// FindLines(Edges, Sweep, sr, ModeSeparation) -> Lines (the second output is never set)
void FindLinesBody(int, mxArray** out, mxArray* const* in) {
    mxArray* sr = mclReadInput(in[2], "sr");
    // FindLines indexes the window table as 3 x 4 by columns without testing its length, so the
    // shape is tested here.
    if (mxGetM(sr) != 3 || mxGetN(sr) != 4) mlfError("Index exceeds matrix dimensions.");
    Lines3(out[0], FindLines(Doubles(mclReadInput(in[0], "Edges")), Doubles(mclReadInput(in[1], "Sweep")),
                             Doubles(sr), ScalarOf(mclReadInput(in[3], "ModeSeparation"))));
}
// CalcSweep(ThetaPos, RPos, NumSweepPoints, NumPeaks, Chemistry) -> the nine values
void CalcSweepBody(int, mxArray** out, mxArray* const* in) {
    // The fifth argument selects the sweep: a value above 0 runs the first mode with its fixed
    // grid, any other value the second.
    const TSweep s =
        CalcSweep(Doubles(mclReadInput(in[0], "ThetaPos")), Doubles(mclReadInput(in[1], "RPos")),
                  ScalarOf(mclReadInput(in[2], "NumSweepPoints")), ScalarOf(mclReadInput(in[3], "NumPeaks")),
                  ScalarOf(mclReadInput(in[4], "Chemistry")) > 0);
    Set(out[0], mlfScalar(s.ModeSeparation));
    Set(out[1], NewRow(s.MaxLoc));
    // The cuts exist only in the first mode. In the second these two outputs are left unset.
    if (!std::isnan(s.XCut)) {
        Set(out[2], mlfScalar(s.XCut));
        Set(out[3], mlfScalar(s.YCut));
    }
    Set(out[4], NewColumn(s.Sweep));
    Set(out[5], NewRow(s.Edges));
    Set(out[6], mlfScalar(s.MinAngle));
    Set(out[7], mlfScalar(s.MaxAngle));
    Set(out[8], mlfScalar(s.Wid));
}
// Shared by both peak pickers: the first output is the number of peaks, the second their positions
// counted from 1.
void PickerBody(int, mxArray** out, mxArray* const* in, bool first) {
    const TVec x = Doubles(mclReadInput(in[0], "X"));
    const double l = ScalarOf(mclReadInput(in[1], "L"));
    const TVec loc = first ? LocalMinA(x, l) : LocalMinB(x, l);
    Set(out[0], mlfScalar(static_cast<double>(loc.size())));
    Set(out[1], NewRow(loc));
}
void LocalMinABody(int n, mxArray** out, mxArray* const* in) {
    PickerBody(n, out, in, true);
}
void LocalMinBBody(int n, mxArray** out, mxArray* const* in) {
    PickerBody(n, out, in, false);
}
// CheckStandards(Call, StdClass, SampleNames) -> [code, ErrMsg]
void CheckStandardsBody(int, mxArray** out, mxArray* const* in) {
    const TCheck t = CheckStandards(mclReadInput(in[0], "Call"), mclReadInput(in[1], "StdClass"),
                                    mclReadInput(in[2], "SampleNames"));
    Set(out[0], mlfScalar(t.Code));
    Set(out[1], mxCreateString(t.ErrMsg.c_str()));
}
// CreateErrorMsg(msg, idx, SampleNames) -> PosList
void CreateErrorMsgBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0],
        mxCreateString(CreateErrorMsg(Text(mclReadInput(in[0], "msg")), Doubles(mclReadInput(in[1], "idx")),
                                      mclReadInput(in[2], "SampleNames"))
                           .c_str()));
}
// EPFindNegCutoff(R) -> RModeCutoff
void NegCutoffBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], mlfScalar(FindNegCutoff(mclReadInput(in[0], "R"))));
}

// The counts of inputs and outputs here must agree with what the body reads and sets, and with the
// entry of the same name in the local tables below.
const TLocalRoutine LocalTwoPeak{Library, "EPFindModes", "CheckTwoPeak", 86, 6, 2, TwoPeakBody};
const TLocalRoutine LocalFindLines{Library, "EPFindModes", "FindLines", 132, 4, 2, FindLinesBody};
const TLocalRoutine LocalCalcSweep{Library, "EPFindModes", "CalcSweep", 227, 5, 9, CalcSweepBody};
const TLocalRoutine LocalMinAR{Library, "EPFindModes", "localMinA", 307, 2, 2, LocalMinABody};
const TLocalRoutine LocalMinBR{Library, "EPFindModes", "localMinB", 343, 2, 2, LocalMinBBody};
const TLocalRoutine LocalCheckStandards{Library, "EPDataClassify",  "CheckStandards", 52, 3,
                                        2,       CheckStandardsBody};
const TLocalRoutine LocalCreateErrorMsg{Library, "EPDataClassify",  "CreateErrorMsg", 94, 3,
                                        1,       CreateErrorMsgBody};
const TLocalRoutine LocalNegCutoff{Library, "EPDataClassify", "EPFindNegCutoff", 106, 1, 1, NegCutoffBody};

// Defines one entry function per local routine with the plain argument signature that the function
// tables hold; each passes its own routine description to LocalEntry. The name is built from the
// variable's name, so LocalCalcSweep yields LxLocalCalcSweep.
#define TN_EP_LOCAL(var)                                                                                     \
    void Lx##var(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {                                     \
        LocalEntry(var, nlhs, plhs, nrhs, prhs);                                                             \
    }
TN_EP_LOCAL(LocalTwoPeak)
TN_EP_LOCAL(LocalFindLines)
TN_EP_LOCAL(LocalCalcSweep)
TN_EP_LOCAL(LocalMinAR)
TN_EP_LOCAL(LocalMinBR)
TN_EP_LOCAL(LocalCheckStandards)
TN_EP_LOCAL(LocalCreateErrorMsg)
TN_EP_LOCAL(LocalNegCutoff)
#undef TN_EP_LOCAL

const mlfFunctionTableEntry ModesLocals[] = {
    {"CheckTwoPeak", LxLocalTwoPeak, 6, 2, nullptr}, {"FindLines", LxLocalFindLines, 4, 2, nullptr},
    {"CalcSweep", LxLocalCalcSweep, 5, 9, nullptr},  {"localMinA", LxLocalMinAR, 2, 2, nullptr},
    {"localMinB", LxLocalMinBR, 2, 2, nullptr},      {nullptr, nullptr, 0, 0, nullptr},
};
// The names are the ones used when a routine is called by name. The row of nulls ends the table,
// as nothing else states its length.
const mlfFunctionTableEntry ClassifyLocals[] = {
    {"CheckStandards", LxLocalCheckStandards, 3, 2, nullptr},
    {"CreateErrorMsg", LxLocalCreateErrorMsg, 3, 1, nullptr},
    {"EPFindNegCutoff", LxLocalNegCutoff, 1, 1, nullptr},
    {nullptr, nullptr, 0, 0, nullptr},
};

} // namespace EndpointGeno1

using namespace EndpointGeno1;

// The typed list and the plain list must name the same arguments in the same order. Call is absent
// from both because an mlf function returns its first output as its value.
TN_FRAME_MLF(EndPointGenotyping_Interface, Interface,
             (mxArray * *Score, mxArray** ErrMsg, mxArray* EP_Flors, mxArray* Baseline, mxArray* Chemistry,
              mxArray* StdClass, mxArray* SampleNames, mxArray* MaxPossibleSamples, mxArray* DebugFileName),
             Score, ErrMsg, EP_Flors, Baseline, Chemistry, StdClass, SampleNames, MaxPossibleSamples,
             DebugFileName)
TN_FRAME_MLX(EndPointGenotyping_Interface, Interface)

TN_FRAME_MLF(EPDataClassify, Classify,
             (mxArray * *Score, mxArray** ErrMsg, mxArray* FlorX, mxArray* BaseX, mxArray* FlorY,
              mxArray* BaseY, mxArray* StdClass, mxArray* SampleNames, mxArray* Chemistry),
             Score, ErrMsg, FlorX, BaseX, FlorY, BaseY, StdClass, SampleNames, Chemistry)
TN_FRAME_MLX(EPDataClassify, Classify)

TN_FRAME_MLF(EPCalcClassFromLine, Class,
             (mxArray * *Score, mxArray* InLines, mxArray* FlorX, mxArray* FlorY, mxArray* NegCutoff,
              mxArray* R, mxArray* Theta, mxArray* DoUnknowns, mxArray* UnknownCutoff),
             Score, InLines, FlorX, FlorY, NegCutoff, R, Theta, DoUnknowns, UnknownCutoff)
TN_FRAME_MLX(EPCalcClassFromLine, Class)

TN_FRAME_MLF(EPFindModes, Modes,
             (mxArray * Theta, mxArray* R, mxArray* RModeCutoff, mxArray* XRange, mxArray* YRange,
              mxArray* Chemistry),
             Theta, R, RModeCutoff, XRange, YRange, Chemistry)
TN_FRAME_MLX(EPFindModes, Modes)

namespace EndpointGeno1 {

// The two routines whose local routines are called by name carry their local tables in their rows.
const mlfFunctionTableEntry ClassifyRow{"EPDataClassify", mlxEPDataClassify, 7, 3, ClassifyLocals};
// Has to follow the frame macros above, because it takes the address of mlxEPFindModes, which they
// introduce.
const mlfFunctionTableEntry ModesRow{"EPFindModes", mlxEPFindModes, 6, 1, ModesLocals};

// The whole library from one table: the math library's module first, then one module per routine.
const TLibraryDecl Declaration{
    Library,
    Joined(Joined({{&Interface, mlxEndPointGenotyping_Interface}}, SharedRows(&ClassifyRow, 1)),
           Joined({{&Class, mlxEPCalcClassFromLine}}, SharedRows(&ModesRow, 1))),
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate},
     {StartInterface, StopInterface},
     {StartClassify, StopClassify},
     {StartNothing, StopNothing},
     {StartModes, StopModes}},
};

} // namespace EndpointGeno1

// Declaration pairs each module's Start with its Stop. The texts and window tables exist only
// between the two, so the routines can be called only in that time.
TN_FRAME_START_STOP(EndpointGeno1, EndpointGeno1::Declaration)
