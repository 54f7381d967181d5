// The scoring of curves against standards, the negative scoring and the small routines that the curve
// clustering strings together: the largest row shift, the condensed distances, the outliers, the renumbering of
// clusters by size and the choice of one standard per cluster (merging clusters whose standards score alike).

#include "algorithms/scancore1/scanning/ClusterHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace ScanCore::Clustering {

// Scores curves against standards, sets outliers apart, picks a standard per cluster and measures
// how far each curve departs from a quadratic. Matrices enter through Of as column-ordered values,
// and the functions share no state except the fit that ScoreNeg keeps per thread. Sample numbers
// travel between functions as 1-based doubles, which Position checks and turns into 0-based
// indices. In clustering, ExtractDistVec feeds the tree, and the labels of each cut pass through
// SortClusters before ChooseStds, which needs every number from 1 to numClusters to be in use;
// ScoreCurves then assigns the samples to the chosen standards.
TMatrix Of(const mxArray* a) {
    TMatrix m;
    m.M = mxGetM(a);
    // Dimensions past the second are folded into the columns, so 4 x 3 x 2 becomes 4 x 6. An empty
    // array keeps its own column count, and the max avoids a division by zero.
    m.N = mxGetNumberOfElements(a) ? mxGetNumberOfElements(a) / std::max<std::size_t>(m.M, 1) : mxGetN(a);
    m.V = Doubles(a);
    return m;
}

mxArray* NewArray(const TMatrix& m) {
    return NewMatrix(m.M, m.N, m.V);
}

namespace {

[[noreturn]] void IndexError() {
    mlfError("Index exceeds matrix dimensions.");
}

// Turns a 1-based subscript into a 0-based index, so 3 of 5 gives 2. NaN, fractions and values
// below 1 fail the first test; the range test must precede the cast, as a huge or infinite value
// has no size_t form.
std::size_t Position(double k, std::size_t n) {
    if (!(k >= 1) || k != std::floor(k)) mlfError("Subscript indices must either be real positive integers or logicals.");
    if (k > static_cast<double>(n)) IndexError();
    return static_cast<std::size_t>(k) - 1;
}

// The largest of n values, NaN ignored, with its 0-based position (the first on ties; all NaN: NaN at 0).
std::pair<double, std::size_t> Largest(const double* p, std::size_t n, std::size_t stride) {
    // Extreme counts positions from 1, and its 0 must not be decremented, since the unsigned
    // result would wrap round to a huge index.
    const auto [v, at] = Extreme<true>(p, n, stride);
    return {v, at ? at - 1 : 0};
}

} // namespace

// Rounds toward minus infinity, not toward zero: 0.98769 gives 0.9876, but -0.00001 gives -0.0001.
double Truncate4(double x) {
    return std::floor(x * 10000) / 10000;
}

TMatrix ScoreCurves(const TVec& stdSet, const TMatrix& scores, double scoreThreshold, double resThreshold) {
    const std::size_t K = scores.N, G = stdSet.size();
    std::vector<std::size_t> cols(G);
    for (std::size_t g = 0; g < G; ++g) cols[g] = Position(stdSet[g], scores.N);
    // One row is read per column of the score matrix, so there must be at least as many rows as
    // columns. Without standards no score is read and the shape does not matter.
    if (K > scores.M && G > 0) IndexError();
    TMatrix info{K, 3 + G, TVec(K * (3 + G), 0.0)};
    TVec row(G);
    for (std::size_t i = 0; i < K; ++i) {
        for (std::size_t g = 0; g < G; ++g) row[g] = scores(i, cols[g]);
        const auto [best, at] = G ? Largest(row.data(), G, 1) : std::pair<double, std::size_t>{NaN(), 0};
        double resolution = best;
        if (G > 1) {
            // Blanking the winner lets the same search find the runner-up. The blank is 0, so a
            // runner-up below zero counts as 0. With one standard the resolution is the best score
            // itself.
            row[at] = 0;
            resolution = best - Largest(row.data(), G, 1).first;
        }
        // The thresholds are compared with the truncated values: 0.89999 becomes 0.8999 and misses
        // 0.9, while a value equal to its threshold passes.
        const double score = Truncate4(best), res = Truncate4(resolution);
        double group = static_cast<double>(at + 1);
        if (score < scoreThreshold) group = 0;
        if (res < resThreshold) group = 0;
        // Without standards the score is NaN, which passes both threshold tests, so the 0 has to
        // be set explicitly.
        info.V[i] = G ? group : 0;
        info.V[i + K] = score;
        info.V[i + 2 * K] = res;
        for (std::size_t g = 0; g < G; ++g) info.V[i + K * (3 + g)] = scores(i, cols[g]);
    }
    return info;
}

// Gives the largest whole number of rows the window can move either way within rows 1 to M. Only
// the ends of tset are read, so it must ascend. For rows 3 to 40 of 41, a wanted shift of 5 is cut
// to 2 by the start and then to 1 by the end; the second cut only lowers the shift, so the first
// still holds.
double ComputeMaxShift(double tShift, double dT, const TVec& tset, double M) {
    if (tset.empty()) IndexError();
    double shift = std::ceil(tShift / dT);
    if (tset.front() - shift < 1) shift = tset.front() - 1;
    if (tset.back() + shift > M) shift = M - tset.back();
    return shift;
}

TVec ExtractDistVec(const TMatrix& dist) {
    const std::size_t m = dist.M;
    // A matrix of fewer than two rows has no pair: its first index already lies beyond it.
    if (m < 2 || dist.N < m) IndexError();
    TVec v;
    v.reserve(m * (m - 1) / 2);
    // Walks below the diagonal column by column, the condensed order the linkage reads: three
    // curves give (1,0), (2,0), (2,1) in 0-based indices.
    for (std::size_t j = 0; j + 1 < m; ++j)
        for (std::size_t i = j + 1; i < m; ++i) v.push_back(dist(i, j));
    return v;
}

void FindOutliers(const TMatrix& scores, double scoreThreshold, double resThreshold, TVec& groupSet,
                  TVec& outlierSet) {
    const std::size_t K = scores.N;
    groupSet.clear();
    outlierSet.clear();
    TVec column(scores.M);
    for (std::size_t j = 0; j < K; ++j) {
        // Taking 1 off the diagonal turns a curve's perfect score with itself into 0, so that it
        // does not hide the lack of a real partner.
        for (std::size_t i = 0; i < scores.M; ++i) column[i] = scores(i, j) - (i == j ? 1.0 : 0.0);
        const double best = Largest(column.data(), column.size(), 1).first;
        // 1 minus the best score, as the smallest of 1 minus every score.
        for (double& c : column) c = 1 - c;
        const double least = Extreme<false>(column.data(), column.size()).first;
        // Both conditions must hold. Scores of 0.25 and 0.5 with the other curves give best 0.5
        // and least 0.5, an outlier for thresholds 0.9 and 0.1.
        if (best < scoreThreshold && least > resThreshold)
            outlierSet.push_back(static_cast<double>(j + 1));
        else
            groupSet.push_back(static_cast<double>(j + 1));
    }
}

// Renumbers clusters by falling size, the lower old label first on ties. Labels 2, 2, 1, 2, 3 have
// sizes 1, 3, 1 and become 1, 1, 2, 1, 3.
TVec SortClusters(const TVec& index) {
    double maxIndex = 0;
    for (double c : index) {
        if (!(c >= 1) || c != std::floor(c)) mlfError("Subscript indices must either be real positive integers or logicals.");
        maxIndex = std::max(maxIndex, c);
    }
    const auto n = static_cast<std::size_t>(maxIndex);
    TVec length(n, 0.0), list(n, 0.0);
    for (double c : index) length[static_cast<std::size_t>(c) - 1] += 1;
    for (std::size_t k = 1; k <= n; ++k) {
        const auto at = static_cast<std::size_t>(std::max_element(length.begin(), length.end()) - length.begin());
        // Once the used labels are spent, only zero lengths remain and nothing more is numbered.
        // Gaps therefore close up: labels 1 and 3 become 1 and 2.
        if (length[at] > 0) {
            list[at] = static_cast<double>(k);
            length[at] = 0;
        }
    }
    TVec sorted(index.size());
    for (std::size_t i = 0; i < index.size(); ++i) sorted[i] = list[static_cast<std::size_t>(index[i]) - 1];
    return sorted;
}

namespace {

// Cuts the score matrix down to the standards in set, so row and column s of the result belong to
// set[s]. It must be rebuilt whenever the set changes.
TMatrix Between(const TMatrix& scores, const TVec& set) {
    TMatrix r{set.size(), set.size(), TVec(set.size() * set.size())};
    for (std::size_t j = 0; j < set.size(); ++j)
        for (std::size_t i = 0; i < set.size(); ++i)
            r.V[i + set.size() * j] =
                scores(Position(set[i], scores.M), Position(set[j], scores.N));
    return r;
}

// The largest entry that is not exactly 1 (NaN ignored); false when there is none.
bool LargestBelowOne(const TMatrix& m, double& value) {
    bool any = false;
    for (double x : m.V)
        if (x != 1 && !std::isnan(x) && (!any || x > value)) {
            value = x;
            any = true;
        }
    return any;
}

} // namespace

// First takes the most central member of each cluster as its standard, then merges standards that
// score above the threshold with each other. The result can therefore be shorter than numClusters,
// and callers must check its size.
TVec ChooseStds(const TVec& clusters, double numClusters, const TMatrix& dist, const TMatrix& scores,
                double scoreThreshold, double& maxSimilarity, bool& hasMax) {
    TVec stdSet;
    for (double k = 1; k <= numClusters; ++k) {
        TVec jset;
        for (std::size_t i = 0; i < clusters.size(); ++i)
            if (clusters[i] == k) jset.push_back(static_cast<double>(i + 1));
        // A cluster number without members is an error, so the labels must cover 1 to numClusters.
        if (jset.empty()) IndexError();
        if (jset.size() == 1) {
            stdSet.push_back(jset[0]);
            continue;
        }
        double best = 0;
        std::size_t at = 0;
        bool found = false;
        for (std::size_t a = 0; a < jset.size(); ++a) {
            double sum = 0;
            const std::size_t r = Position(jset[a], dist.M);
            for (double b : jset) sum += dist(r, Position(b, dist.N));
            // The smallest positive sum of distances wins: pair distances 1, 4 and 2 give sums 5,
            // 3 and 6, so the second member is chosen. Zero or NaN sums are passed over, and if no
            // sum qualifies the first member stands.
            if (sum > 0 && (!found || sum < best)) {
                best = sum;
                at = a;
                found = true;
            }
        }
        stdSet.push_back(jset[at]);
    }
    TMatrix stdScore = Between(scores, stdSet);
    maxSimilarity = 0;
    hasMax = true;
    // A single standard has no partner, so its similarity stays at 0 and counts as a value.
    if (stdSet.size() > 1) hasMax = LargestBelowOne(stdScore, maxSimilarity);
    if (hasMax && maxSimilarity > scoreThreshold) {
        const std::size_t M = scores.M;
        double clustersLeft = static_cast<double>(stdSet.size());
        // Each pass takes the standard with the next-highest count of samples above the threshold
        // as pivot. Counts and order are rebuilt because the previous pass may have removed
        // standards.
        for (std::size_t stdIndex = 1;; ++stdIndex) {
            TVec grouped(stdSet.size(), 0.0);
            for (std::size_t s = 0; s < stdSet.size(); ++s) {
                const std::size_t c = Position(stdSet[s], scores.N);
                for (std::size_t i = 0; i < M; ++i)
                    if (scores(i, c) > scoreThreshold) grouped[s] += 1;
            }
            std::vector<std::size_t> sortOrder(stdSet.size());
            std::iota(sortOrder.begin(), sortOrder.end(), std::size_t{0});
            std::stable_sort(sortOrder.begin(), sortOrder.end(),
                             [&](std::size_t a, std::size_t b) { return grouped[a] > grouped[b]; });
            if (stdIndex > sortOrder.size()) IndexError();
            const std::size_t pivot = sortOrder[stdIndex - 1];
            std::vector<std::size_t> ball;
            for (std::size_t s = 0; s < stdSet.size(); ++s)
                if (stdScore(s, pivot) > scoreThreshold) ball.push_back(s);
            if (ball.size() > 1) {
                // Only the first standard of the ball survives, which need not be the pivot: from
                // 4, 9, 12 with 4 and 9 alike, 4 and 12 remain. The ball is filled in ascending
                // order, as the binary search requires.
                TVec kept;
                for (std::size_t s = 0; s < stdSet.size(); ++s)
                    if (s == ball[0] || !std::binary_search(ball.begin(), ball.end(), s)) kept.push_back(stdSet[s]);
                stdSet = kept;
                stdScore = Between(scores, stdSet);
                clustersLeft = static_cast<double>(stdSet.size());
            }
            // The set never grows while stdIndex rises by one each pass, so the loop must end.
            if (static_cast<double>(stdIndex) >= clustersLeft) break;
        }
        stdScore = Between(scores, stdSet);
        maxSimilarity = 0;
        // If merging leaves one standard whose score with itself is exactly 1, there is no value
        // and hasMax becomes false, unlike the 0 given to a set that began with one.
        hasMax = LargestBelowOne(stdScore, maxSimilarity);
    }
    return stdSet;
}

namespace {

// The least-squares quadratic over one set of abscissae, fitted to many curves: the Householder reflectors of
// the Vandermonde matrix depend on the abscissae alone, so they are formed once and only the right-hand sides
// are reflected per curve, with the very operations (and their order) of the library's polynomial fit.
class TQuadraticFit {
public:
    explicit TQuadraticFit(const TVec& x) : M(x.size()) {
        if (M < C) {
            // Too few points only set the flag; the error is raised by Fit, so a window that is
            // never fitted causes none.
            Singular = true;
            return;
        }
        std::vector<double> A(M * C);
        for (std::size_t i = 0; i < M; ++i) {
            double v = 1;
            // Columns are filled from the constant term leftwards, which puts the highest power
            // first: x = 2 gives the row 4, 2, 1.
            for (std::size_t j = C; j-- > 0;) {
                A[j * M + i] = v;
                v *= x[i];
            }
        }
        Reflectors.assign(M * C, 0.0);
        double largest = 0;
        for (std::size_t k = 0; k < C; ++k) {
            double* ak = &A[k * M];
            double norm = 0;
            for (std::size_t i = k; i < M; ++i) norm = std::hypot(norm, ak[i]);
            if (k == 0) largest = norm;
            // Written as a negated test so that a NaN norm also counts as singular. The limit
            // scales with the norm of the first column, as later columns shrink to almost nothing
            // when points coincide.
            if (!(norm > largest * 64 * static_cast<double>(M) * 2.220446049250313e-16) || norm == 0) {
                Singular = true;
                return;
            }
            // Giving alpha the opposite sign to the pivot avoids cancellation in the subtraction.
            // A column 3, 4 has norm 5 and alpha -5, so the reflector is 8, 4 with vv = 80, and it
            // maps the column to -5, 0.
            const double alpha = ak[k] > 0 ? -norm : norm;
            ak[k] -= alpha;
            double vv = 0;
            for (std::size_t i = k; i < M; ++i) vv += ak[i] * ak[i];
            for (std::size_t j = k + 1; j < C; ++j) {
                double* aj = &A[j * M];
                double s = 0;
                for (std::size_t i = k; i < M; ++i) s += ak[i] * aj[i];
                s = 2 * s / vv;
                for (std::size_t i = k; i < M; ++i) aj[i] -= s * ak[i];
            }
            // The reflector must be saved before alpha replaces its head in A, where the diagonal
            // entry of R belongs.
            std::copy(ak + k, ak + M, Reflectors.begin() + static_cast<std::ptrdiff_t>(k * M + k));
            Norms[k] = vv;
            ak[k] = alpha;
        }
        for (std::size_t j = 0; j < C; ++j)
            for (std::size_t i = 0; i <= j; ++i) R[i][j] = A[j * M + i];
    }

    // The coefficients, highest power first, of the fit to y (M values, overwritten).
    void Fit(double* y, double* p) const {
        if (Singular) mlfError("polyfit: fewer distinct points than coefficients (the fit is not unique).");
        // The reflectors must be applied in the order in which they were formed, or y would no
        // longer match R.
        for (std::size_t k = 0; k < C; ++k) {
            const double* v = &Reflectors[k * M];
            double s = 0;
            for (std::size_t i = k; i < M; ++i) s += v[i] * y[i];
            s = 2 * s / Norms[k];
            for (std::size_t i = k; i < M; ++i) y[i] -= s * v[i];
        }
        // Solves from the last coefficient back to the first, as each row of R needs the
        // coefficients after it. Only the first three values of y are used.
        for (std::size_t k = C; k-- > 0;) {
            double s = y[k];
            for (std::size_t j = k + 1; j < C; ++j) s -= R[k][j] * y[j];
            y[k] = s / R[k][k];
        }
        for (std::size_t j = 0; j < C; ++j) p[j] = y[j];
    }

private:
    static constexpr std::size_t C = 3;
    std::size_t M;
    bool Singular = false;
    std::vector<double> Reflectors;
    // Holds the squared lengths of the reflectors, not their lengths; Fit divides by them.
    double Norms[C] = {};
    double R[C][C] = {};
};

} // namespace

// Fits a quadratic to each curve over the window and turns the size of the residual into a
// distance and a score. A curve the quadratic matches exactly has distance 0 and score 1.
void ScoreNeg(const TVec& tset, const TMatrix& flors, double scoreFactor, TVec& negDist, TVec& negScore) {
    const std::size_t K = flors.N, W = tset.size();
    if (W == 0) IndexError();
    const double top = *std::max_element(tset.begin(), tset.end());
    TVec tau(W), window(W), work(W), p(3);
    std::vector<std::size_t> rows(W);
    for (std::size_t k = 0; k < W; ++k) {
        rows[k] = Position(tset[k], flors.M);
        // Dividing by the largest row number keeps the abscissae at 1 or below, so that their
        // squares do not dwarf the constant column: rows 10 to 40 become 0.25 to 1.
        tau[k] = tset[k] / top;
    }
    negDist.assign(K, 0.0);
    negScore.assign(K, 0.0);
    // Plates are typed group after group over one window: the reflectors of the last window are kept.
    thread_local TVec lastTau;
    thread_local std::optional<TQuadraticFit> lastFit;
    if (!lastFit || lastTau != tau) {
        // The fit is replaced before its key is stored. Should building it throw, the optional is
        // left empty and the next call builds again.
        lastFit.emplace(tau);
        lastTau = tau;
    }
    const TQuadraticFit& quadratic = *lastFit;
    for (std::size_t s = 0; s < K; ++s) {
        bool missing = false;
        for (std::size_t k = 0; k < W; ++k) {
            window[k] = flors(rows[k], s);
            missing = missing || std::isnan(window[k]);
        }
        if (missing) { // a reading that is not a number leaves the distance not a number, as the fit would
            negDist[s] = negScore[s] = NaN();
            continue;
        }
        // Fit overwrites its input, while the residuals below still need the original readings.
        std::copy(window.begin(), window.end(), work.begin());
        quadratic.Fit(work.data(), p.data());
        double big = 0, sum = 0; // the norm without overflow
        for (std::size_t k = 0; k < W; ++k) {
            const double a = std::fabs(window[k] - mclPolyval(p.data(), 2, tau[k]));
            if (std::isnan(a)) {
                big = a;
                break;
            }
            if (a > big) {
                // Here big is the largest residual so far and sum the squares relative to it.
                // Residuals 3 and 4 give sum 1, then 9/16 + 1 = 1.5625 with big 4, and 4 * 1.25 =
                // 5.
                sum = sum * (big / a) * (big / a) + 1;
                big = a;
            } else if (a > 0) {
                sum += (a / big) * (a / big);
            }
        }
        negDist[s] = 128 * (big * std::sqrt(sum)) / static_cast<double>(flors.M);
        // The score falls from 1 towards 0 as the distance grows; a product of 1 gives exp(-1),
        // about 0.368. The sign of scoreFactor drops out in the square.
        const double x = scoreFactor * negDist[s];
        negScore[s] = std::exp(-(x * x));
    }
}

} // namespace ScanCore::Clustering
