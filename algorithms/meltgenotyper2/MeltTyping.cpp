// The first-generation melt typing of the library: curves grouped by shape (single-linkage clusters of the pair
// scores, one group more per try), a standard per group, every curve scored against the standards; optional
// standard curves name the groups. On it stand the fit evaluation (data and fit typed together), the Tm-value
// check of a group against its standard and the chemistry-dependent melt-curve presence call. The scoring,
// clustering and detection routines are the shared ones of the melt-analysis routines, compiled into this library.

#include "algorithms/meltgenotyper2/MeltTyping.h"
#include "algorithms/scancore1/detection/AmpDetection.h"
#include "algorithms/scancore1/scanning/ClusterHelpers.h"
#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"

#include <map>
#include <set>
#include <string>

namespace ScanCore {
// The shared routines compiled into this library check that it started under its own name.
const char LibraryName[] = "MeltGenotyper2";
} // namespace ScanCore

// The return value is the list of positive standards, whose element count MeltTyper uses as kpos.
// The negative list and the standards' curves come back through the first two pointers.
extern "C" mxArray* mlfAnalyzeStandards(mxArray** NegStdList, mxArray** SFluors, mxArray* StdTemps,
                                        mxArray* StdFluors, mxArray* Temps, mxArray* MaxPossibleSamples);
// The fit comes back as a cell array. FitEvalBody takes the fitted curve from its fourth cell and
// needs at least four.
extern "C" mxArray* mlfFitNPeaks(mxArray** NormResidues, mxArray** NumMelts, mxArray* Tau, mxArray* ScaleFluors,
                                 mxArray* Temps, mxArray* Fluors, mxArray* dFluors, mxArray* N, mxArray* TmResults,
                                 mxArray* Parameter);

namespace MeltGenotyper2::Typing {

namespace Cl = ScanCore::Clustering;

namespace {

// Raises the runtime's own indexing message. Inside Protected the failure becomes a false result;
// elsewhere it goes on to the caller. As it does not return, code after a failed check can rely on
// the checked condition.
[[noreturn]] void TypingIndexError() {
    mlfError("Index exceeds matrix dimensions.");
}

// The values lie column by column, the layout that Ref, the appending of whole columns and the
// native scorer's arrays share.
Cl::TMatrix Zeros(std::size_t m, std::size_t n) {
    return Cl::TMatrix{m, n, TVec(m * n, 0.0)};
}

// Writable access with 0-based row and column. Nothing is checked here, so a caller must first
// test numbers that come from 1-based inputs: row 2, column 1 of a 10-row matrix is V[12].
double& Ref(Cl::TMatrix& a, std::size_t i, std::size_t j) {
    return a.V[i + a.M * j];
}

// Builds a new matrix from the listed 1-based columns, in list order: {3, 1} puts column 3 first
// and column 1 second. An empty list gives a matrix with the same row count and no columns.
Cl::TMatrix Columns(const Cl::TMatrix& a, const TVec& cols) {
    Cl::TMatrix r = Zeros(a.M, cols.size());
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const double k = cols[c];
        // The test is written as a negated comparison so that NaN fails it too, before the number
        // is cast to an index.
        if (!(k >= 1) || k > static_cast<double>(a.N)) TypingIndexError();
        for (std::size_t i = 0; i < a.M; ++i) Ref(r, i, c) = a(i, static_cast<std::size_t>(k) - 1);
    }
    return r;
}

// The 1-based position of the value nearest to x (the first on ties).
std::size_t Nearest(const TVec& v, double x) {
    // Position 0 means nothing found, which is possible because real positions start at 1.
    std::size_t at = 0;
    double best = NaN();
    for (std::size_t k = 0; k < v.size(); ++k) {
        const double d = std::fabs(v[k] - x);
        // A NaN best is replaced by whatever comes next, so a NaN at the start of the list does
        // not block later values. The strict comparison keeps the first of two equal distances:
        // for 60, 60.5, 61 and x = 60.25 the result is 1.
        if (std::isnan(best) || d < best) {
            best = d;
            at = k + 1;
        }
    }
    // This is reached with an empty list, since the first element sets a position whatever its
    // value.
    if (at == 0) TypingIndexError();
    return at;
}

// The preset table fills these fields by position, so their order must match the braces there:
// {3.5, 9, 3, 0} is a score factor of 3.5, at most 9 groups, a shift of 3 and no minimum.
struct TPreset {
    double ScoreFactor, MaxGroups, TShift, MinGroups;
};

// The lookup needs an exact listed number; 2, for example, has no entry and raises an error. The
// table is static, so the returned reference stays valid after the call.
const TPreset& PresetOf(double sensitivity) {
    static const std::map<double, TPreset> presets = {
        {1, {3.5, 9, 3, 0}}, {3, {1.5, 7, 3, 0}}, {4, {7, 9, 3, 0}}, {5, {15, 9, 3, 0}}};
    const auto it = presets.find(sensitivity);
    // An unlisted preset leaves the grouping parameters without a value: reading them is an error.
    if (it == presets.end()) mlfError("Undefined function or variable 'ScoreFactor'.");
    return it->second;
}

// A run of the typing with a try context of its own: false after a run-time error (closed again).
template <class F>
bool Protected(F&& work) {
    // The token ties the context to its closing: a normal end leaves it, a run-time error closes
    // it through the catch call. Work passed in must not close it itself.
    const int token = mclEnterTryContext();
    try {
        work();
        mclLeaveTryContext(token);
        return true;
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        return false;
    }
}

} // namespace

// Returns one standard for each group number from 1 to numGroups, as 1-based curve positions that
// index both matrices. maxSimilarity comes back with one value or empty, where empty means that no
// pair of standards gave a usable score.
TVec ChooseStds(const TVec& clusters, std::size_t numGroups, const Cl::TMatrix& dist, const Cl::TMatrix& scores,
                TVec& maxSimilarity) {
    TVec stdSet(numGroups, 0.0);
    for (std::size_t k = 1; k <= numGroups; ++k) {
        TVec jset;
        for (std::size_t i = 0; i < clusters.size(); ++i)
            if (clusters[i] == static_cast<double>(k)) jset.push_back(static_cast<double>(i + 1));
        // A cluster number the cut did not give has no standard to store.
        if (jset.empty()) mlfError("In an assignment A(I) = B, the number of elements in B and I must be the same.");
        // A lone member stands for its group without a look at the distances.
        if (jset.size() == 1) {
            stdSet[k - 1] = jset[0];
            continue;
        }
        TVec positive;
        for (double a : jset) {
            double sum = 0;
            // The sum runs over the curve's own group, its distance to itself included; curves of
            // other groups play no part.
            for (double b : jset) sum += dist(static_cast<std::size_t>(a) - 1, static_cast<std::size_t>(b) - 1);
            if (sum > 0) positive.push_back(sum);
        }
        // No sum above zero, as with curves at distance 0 from each other or with NaN distances,
        // leaves nothing to rank, so the first member is taken.
        if (positive.empty()) {
            stdSet[k - 1] = jset[0];
            continue;
        }
        std::size_t jmin = 0;
        for (std::size_t p = 1; p < positive.size(); ++p)
            if (positive[p] < positive[jmin]) jmin = p;
        stdSet[k - 1] = jset[jmin];
    }
    maxSimilarity.clear();
    // One group has no second standard to resemble. The value 0 lets the similarity test in
    // GroupCurves pass for any threshold of 0 or more.
    if (numGroups == 1) {
        maxSimilarity.push_back(0);
    } else {
        for (double a : stdSet)
            for (double b : stdSet) {
                // The loops also pair a standard with itself. Scores of exactly 1 are left out,
                // and so are NaN scores; if nothing else remains, maxSimilarity stays empty and
                // GroupCurves raises an error.
                const double s = scores(static_cast<std::size_t>(a) - 1, static_cast<std::size_t>(b) - 1);
                if (s != 1 && !std::isnan(s) && (maxSimilarity.empty() || s > maxSimilarity[0])) maxSimilarity = {s};
            }
    }
    return stdSet;
}

// Scores the curves pairwise, then tries one group more per round until each curve finds a
// standard and the standards are different enough, or the maximum is reached. Curves are the
// columns of flors. tRange holds 1-based row positions, not temperatures; MeltTyper makes that
// conversion.
TGrouping GroupCurves(const TVec& T, const Cl::TMatrix& flors, const TVec& tRange, double tShift,
                      double scoreThreshold, double resThreshold, double minGroups, double maxGroupsIn,
                      double scoreFactor) {
    const std::size_t M = flors.M, K = flors.N;
    if (T.size() < 2 || tRange.size() < 2) TypingIndexError();
    // There cannot be more groups than curves: a maximum of 9 with 4 curves becomes 4.
    const auto maxGroups = static_cast<std::size_t>(std::min(maxGroupsIn, static_cast<double>(K)));
    const TVec tset = ScanCore::Range(tRange[0], tRange[1]);
    // The row numbers are tested here, before the scoring routines use them as indexes into the
    // curves.
    for (double r : tset)
        if (!(r >= 1) || r > static_cast<double>(M)) TypingIndexError();
    TGrouping g;
    TVec negDist;
    Cl::ScoreNeg(tset, flors, scoreFactor, negDist, g.NegScore);
    // The temperature step comes from the first two temperatures, so the axis has to be evenly
    // spaced.
    const double maxShift = Cl::ComputeMaxShift(tShift, T[1] - T[0], tset, static_cast<double>(M));
    {
        // The pair scores of the native scorer, run by name.
        TVar tsetA, florsA, shiftA, factorA, distA, scoreA;
        tsetA = NewColumn(tset);
        florsA = Cl::NewArray(flors);
        shiftA = mlfScalar(maxShift);
        factorA = mlfScalar(scoreFactor);
        mxArray* in[4] = {tsetA, florsA, shiftA, factorA};
        mxArray* out[2] = {nullptr, nullptr};
        mclCallNative("PairScorer", 2, out, 4, in);
        distA = out[0];
        scoreA = out[1];
        // The results are copied into the grouping's own matrices, so nothing in g depends on the
        // arrays of this block after it ends.
        g.Dist = Cl::Of(distA);
        g.Scores = Cl::Of(scoreA);
    }
    // Curve positions index both matrices from here on without further checks, so each must be
    // exactly K by K.
    if (g.Dist.M != K || g.Dist.N != K || g.Scores.M != K || g.Scores.N != K) TypingIndexError();
    TVec tree;
    // The tree holds K - 1 joins of three values, 12 numbers for 5 curves. One or two curves need
    // no tree, because the loop below assigns their groups directly.
    if (K > 2) {
        const TVec d = Cl::ExtractDistVec(g.Dist);
        tree.assign((K - 1) * 3, 0.0);
        mclSingleLinkage(d.data(), K, tree.data());
    }
    // The loop raises the number before use, so it starts one below the first try. A minimum of 3
    // gives 2 here and a first try with 3 groups; a minimum of 0 or 1 starts with one group.
    const std::size_t start = minGroups > 1 ? static_cast<std::size_t>(minGroups) - 1 : 0;
    std::size_t numGroups = start;
    bool success = false;
    // Both lists are indexed by the number of groups itself, so slot 0 stays unused. NaN in
    // unknown marks a number of groups that was not tried.
    std::vector<TVec> keepers(maxGroups + 1);
    std::vector<double> unknown(maxGroups + 1, NaN());
    g.Tries = 0;
    while (true) {
        ++numGroups;
        ++g.Tries;
        // Everything starts in group 1, which is already the answer for the one-group try. Two
        // curves split into two groups need no tree cut.
        TVec clusters(K, 1.0);
        if (numGroups > 1 && K > 2) {
            mclClusterCut(tree.data(), K, numGroups, clusters.data());
        } else if (numGroups > 1 && K == 2) {
            clusters = {1, 2};
        }
        const TVec index = Cl::SortClusters(clusters);
        TVec maxSimilarity;
        const TVec stdSet = ChooseStds(index, numGroups, g.Dist, g.Scores, maxSimilarity);
        // MaxSimilarity without a value cannot be stored.
        if (maxSimilarity.empty())
            mlfError("In an assignment A(I) = B, the number of elements in B and I must be the same.");
        // A minimum above the maximum leads here: with 4 curves and a minimum of 6, the first try
        // has no slot in a list that ends at 4.
        if (numGroups >= keepers.size()) TypingIndexError();
        keepers[numGroups] = stdSet;
        const Cl::TMatrix info = Cl::ScoreCurves(stdSet, g.Scores, scoreThreshold, resThreshold);
        double count = 0;
        for (std::size_t i = 0; i < info.M; ++i)
            if (info(i, 0) == 0) ++count;
        // Counts the curves that ScoreCurves left at group 0. The number serves both the stop test
        // and the fallback choice after the loop.
        unknown[numGroups] = count;
        // Both conditions are needed: no curve without a group, and no two standards scoring above
        // the threshold. At a threshold of 0.7, a highest similarity of 0.65 ends the search and
        // 0.75 leads to a try with one more group.
        if (count == 0 && maxSimilarity[0] <= scoreThreshold) {
            success = true;
            break;
        }
        // At the maximum the search ends in either case. It counts as a success only if the
        // minimum equals the maximum, since the caller then fixed the number of groups and the
        // single try must stand.
        if (numGroups >= maxGroups) {
            success = static_cast<double>(maxGroups) == minGroups;
            break;
        }
    }
    if (success) {
        g.StdSet = keepers[numGroups];
    } else {
        // No try passed, so the one with the fewest unplaced curves is used. Equal counts go to
        // the smaller number of groups: counts of 2, 1, 1 for one, two and three groups choose
        // two. Untried numbers are NaN and are skipped.
        std::size_t best = 0;
        for (std::size_t n = 1; n < unknown.size(); ++n)
            if (!std::isnan(unknown[n]) && (best == 0 || unknown[n] < unknown[best])) best = n;
        if (best == 0) TypingIndexError();
        g.StdSet = keepers[best];
    }
    // The standards' curves are stored in the order of StdSet, so column n belongs to group n.
    g.SFlors = Columns(flors, g.StdSet);
    return g;
}

// Turns group numbers into standard numbers. The first K rows of posInfoIn are the samples in
// nonNegs order and the last kpos rows the positive standards, the order in which MeltTyper joined
// the curves. The result has its rows in the original sample order. With nonNegs {1, 3} and two
// standards, input row 1 lands in the row of sample 3.
TTyping ExtractStdResults(const Cl::TMatrix& posInfoIn, const TVec& nonNegs, const TVec& negs, std::size_t kpos,
                          const TVec& negStdList) {
    if (posInfoIn.M < kpos || posInfoIn.N < 3) TypingIndexError();
    const std::size_t K = posInfoIn.M - kpos;
    // The number of sample rows must agree with nonNegs, or rows would be written to the wrong
    // samples.
    if (K != nonNegs.size()) TypingIndexError();
    // The table reaches up to the highest sample number in either list, not the count of samples.
    // A number in neither list keeps a row of zeros.
    std::size_t rows = 0;
    for (const TVec* v : {&nonNegs, &negs})
        for (double p : *v) rows = std::max(rows, static_cast<std::size_t>(p));
    Cl::TMatrix info = Zeros(rows, 3);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t c = 0; c < 3; ++c) Ref(info, static_cast<std::size_t>(nonNegs[k]) - 1, c) = posInfoIn(k, c);
    for (double p : negs) {
        const std::size_t r = static_cast<std::size_t>(p) - 1;
        // Without a negative standard, negatives get the code -3. A single negative standard gives
        // them its own value from the list. With several, nothing tells which one applies, so the
        // row stays at 0.
        if (negStdList.empty()) {
            Ref(info, r, 0) = -3;
            Ref(info, r, 1) = Ref(info, r, 2) = 1;
        } else if (negStdList.size() == 1) {
            Ref(info, r, 0) = negStdList[0];
            Ref(info, r, 1) = Ref(info, r, 2) = 1;
        } else {
            Ref(info, r, 0) = Ref(info, r, 1) = Ref(info, r, 2) = 0;
        }
    }
    // Both sets hold the numbers given by the grouping, not yet the standards' numbers. A group
    // found among the samples alone has no standard to name it, and rows carrying its number are
    // cleared.
    std::set<double> stdGroups, sampleGroups;
    for (std::size_t q = 0; q < kpos; ++q) stdGroups.insert(posInfoIn(K + q, 0));
    for (std::size_t k = 0; k < K; ++k) sampleGroups.insert(posInfoIn(k, 0));
    for (double g : sampleGroups) {
        if (stdGroups.count(g)) continue;
        for (std::size_t r = 0; r < rows; ++r)
            if (info(r, 0) == g) Ref(info, r, 0) = Ref(info, r, 1) = Ref(info, r, 2) = 0;
    }
    for (std::size_t q = 0; q < kpos; ++q) {
        const double group = posInfoIn(K + q, 0);
        // Counts how many standards share this group. More than one makes the name ambiguous. If
        // standards 1 and 3 both fall in group 2, its samples get 0; if standard 2 is alone in
        // group 1, those samples get 2.
        std::size_t repeats = 0;
        for (std::size_t p = 0; p < kpos; ++p)
            if (posInfoIn(K + p, 0) == group) ++repeats;
        // Membership is read from the typing's own numbering, not from names given in earlier turns.
        for (std::size_t k = 0; k < K; ++k) {
            if (posInfoIn(k, 0) != group) continue;
            const std::size_t r = static_cast<std::size_t>(nonNegs[k]) - 1;
            if (repeats > 1) {
                Ref(info, r, 0) = Ref(info, r, 1) = Ref(info, r, 2) = 0;
            } else {
                // The name is the standard's 1-based place among the positive standards. The two
                // scores are copied from the typing unchanged.
                Ref(info, r, 0) = static_cast<double>(q + 1);
                Ref(info, r, 1) = posInfoIn(k, 1);
                Ref(info, r, 2) = posInfoIn(k, 2);
            }
        }
    }
    TTyping t;
    t.SampleInfo = info;
    // The count is of distinct positive numbers in the final table, so groups without a name (0)
    // and the code -3 add nothing.
    std::set<double> named;
    for (std::size_t r = 0; r < rows; ++r)
        if (info(r, 0) > 0) named.insert(info(r, 0));
    t.NGroups = static_cast<double>(named.size());
    return t;
}

// Types a plate in one protected run: negatives are set aside, the remaining curves are joined by
// the positive standards, normalised, grouped and scored, and the rows are put back in sample
// order. A call of 1 means negative, any other value not. The two standards inputs and
// maxPossibleSamples may be null.
TTyping MeltTyper(const TVec& temps, const Cl::TMatrix& florsIn, const TVec& call, mxArray* stdTemps,
                  mxArray* stdFlors, const TVec& tempRange, double threshold, double resolution, double sensitivity,
                  mxArray* maxPossibleSamples) {
    TTyping t;
    const bool ok = Protected([&] {
        TVec negs, nonNegs;
        // A curve holding a value that is not a number is compared with no other: negative, as called so, before
        // the grouping looks at the plate, so that the others are grouped as they would be without it.
        const auto unreadable = [&](std::size_t s) {
            // A call without a column is not judged here. If it is not called negative, Columns
            // refuses it with an index error.
            if (s >= florsIn.N) return false;
            for (std::size_t r = 0; r < florsIn.M; ++r)
                if (!std::isfinite(florsIn(r, s))) return true;
            return false;
        };
        // Sample numbers are 1-based and ascending in both lists. From here column k of the
        // working matrix is sample nonNegs[k], and results are taken back through that list.
        for (std::size_t s = 0; s < call.size(); ++s)
            (call[s] == 1 || unreadable(s) ? negs : nonNegs).push_back(static_cast<double>(s + 1));
        Cl::TMatrix flors = Columns(florsIn, nonNegs);
        const std::size_t M = flors.M, K = flors.N;
        const TPreset& preset = PresetOf(sensitivity);
        if (temps.size() < 2 || tempRange.size() < 2) TypingIndexError();
        const double dT = temps[1] - temps[0];
        const std::size_t i = Nearest(temps, tempRange[0]), j = Nearest(temps, tempRange[1]);
        // The window is in 1-based rows and stays one degree (1/dT rows) and one further row
        // inside the axis. For 81 temperatures from 60 in steps of 0.5 and a range of 65 to 95,
        // the nearest rows are 11 and 71, and the window is 12 to 70. Over the full range it is 3
        // to 78.
        const TVec window = {std::max(std::ceil(1 / dT), static_cast<double>(i)) + 1,
                             std::min(std::floor(static_cast<double>(temps.size()) - 1 / dT), static_cast<double>(j)) - 1};
        // A null and an empty standards array both mean typing without standards.
        const std::size_t Q = stdFlors && !mxIsEmpty(stdFlors) ? mxGetN(stdFlors) : 0;
        TVec negStdList;
        std::size_t kpos = 0;
        if (Q > 0) {
            TVar pos, neg, sflors, tempsA;
            tempsA = NewColumn(temps);
            mxArray *n = nullptr, *sf = nullptr;
            TVar maxPossible;
            // A missing limit is passed on as an empty array and a given one as a copy, so the
            // caller's own array is not the one held here.
            maxPossible = maxPossibleSamples ? mxDuplicateArray(maxPossibleSamples) : mclCreateEmptyArray();
            pos = mlfAnalyzeStandards(&n, &sf, stdTemps, stdFlors, tempsA, maxPossible);
            neg = n;
            sflors = sf;
            kpos = mxGetNumberOfElements(pos);
            negStdList = ArrayValues::Doubles(neg);
            const Cl::TMatrix s = Cl::Of(sflors);
            // Columns are appended to the flat value list, so a different row count would shift
            // each value after the join. With no positive standard nothing is appended and the
            // check is skipped.
            if (kpos > 0 && s.M != M) mlfError("All matrices on a row in the bracketed expression must have the same number of rows.");
            // Every standard is reported positive: its curve joins the samples'.
            flors.V.insert(flors.V.end(), s.V.begin(), s.V.begin() + static_cast<std::ptrdiff_t>(M * kpos));
            // The column count must follow the values just appended. Columns 0 to K - 1 remain the
            // samples and the standards come after them, as ExtractStdResults expects.
            flors.N += kpos;
        }
        // The positions i and j come from the temperatures; the curves may have fewer rows, so
        // they are tested before being used on them.
        if (M < i || M < j) TypingIndexError();
        for (std::size_t c = 0; c < flors.N; ++c) {
            // Both reference values are read before the loop because the loop overwrites their
            // cells. The start of the range goes to about 1 and the end to 0: with 90 and 10
            // there, a reading of 50 becomes about 0.5.
            const double hi = flors(i - 1, c), lo = flors(j - 1, c);
            for (std::size_t r = 0; r < M; ++r) Ref(flors, r, c) = (flors(r, c) - lo) / (ScanCore::Eps + hi - lo);
        }
        Cl::TMatrix results;
        double nGroups = 0;
        // Setting kpos to 0 sends the plate through the plain branch below, where the negatives
        // get the code -3 even if negative standards were given.
        if (K == 0) {
            // No sample to type: the standards name nothing.
            kpos = 0;
            t.StdSet.clear();
            t.HasStdSet = true;
        } else if (K + kpos == 1) {
            // A single curve has nothing to be compared with, so it forms a group of its own with
            // full scores and the pair scorer is not run. Of the four columns the first three are
            // read later.
            nGroups = 1;
            t.StdSet = {1};
            t.HasStdSet = true;
            results = Cl::TMatrix{1, 4, {1, 1, 1, 1}};
        } else {
            const TGrouping g = GroupCurves(temps, flors, window, preset.TShift, threshold, resolution,
                                            preset.MinGroups, preset.MaxGroups, preset.ScoreFactor);
            t.StdSet = g.StdSet;
            t.HasStdSet = true;
            // The curves are scored again with the chosen standards, because the grouping may have
            // fallen back to an earlier try than its last one.
            results = Cl::ScoreCurves(g.StdSet, g.Scores, threshold, resolution);
            // With positive standards the groups are named by them, so no sample is reported as a
            // standard. Without them, positions among the typed curves become sample numbers: with
            // nonNegs {1, 3, 4}, position 2 becomes sample 3.
            if (kpos > 0) {
                t.StdSet.clear();
            } else {
                for (double& s : t.StdSet) s = nonNegs[static_cast<std::size_t>(s) - 1];
            }
            // Used only when no positive standard names the groups; otherwise ExtractStdResults
            // supplies the count.
            nGroups = static_cast<double>(g.StdSet.size());
            t.Tries = g.Tries;
        }
        if (kpos > 0) {
            const TTyping named = ExtractStdResults(results, nonNegs, negs, kpos, negStdList);
            t.SampleInfo = named.SampleInfo;
            t.NGroups = named.NGroups;
        } else {
            std::size_t rows = 0;
            for (const TVec* v : {&nonNegs, &negs})
                for (double p : *v) rows = std::max(rows, static_cast<std::size_t>(p));
            // With no sample to type the results are empty by design, so the row check applies
            // only when there are samples.
            if (K > 0 && results.M < K) TypingIndexError();
            Cl::TMatrix info = Zeros(rows, 3);
            for (std::size_t k = 0; k < K; ++k)
                for (std::size_t c = 0; c < 3; ++c) Ref(info, static_cast<std::size_t>(nonNegs[k]) - 1, c) = results(k, c);
            // Negatives get the group code -3 with both scores at 1, the same row
            // ExtractStdResults writes when there is no negative standard.
            for (double p : negs) {
                const std::size_t r = static_cast<std::size_t>(p) - 1;
                Ref(info, r, 0) = -3;
                Ref(info, r, 1) = Ref(info, r, 2) = 1;
            }
            t.SampleInfo = info;
            t.NGroups = nGroups;
        }
    });
    // A failed run reports no groups and an empty table, so callers must test the row count before
    // reading rows. Other fields keep what was set before the error.
    if (!ok) {
        t.ErrMsg = "Matlab error in Genotyping";
        t.NGroups = 0;
        t.SampleInfo = Cl::TMatrix{};
    }
    return t;
}

// Rates how well two curves agree, from a typing of both. In one group it is the lowest
// second-column score: 0.98 and 0.95 give 0.95. Otherwise it is 1 minus the highest third-column
// score: 0.3 and 0.4 give 0.6. A failed typing has no rows and gives an empty result.
TVec FitScore(const TTyping& t) {
    const Cl::TMatrix& s = t.SampleInfo;
    if (s.M == 0 || s.N < 3) return {};
    double v = t.NGroups == 1 ? s(0, 1) : s(0, 2);
    for (std::size_t r = 1; r < s.M; ++r) v = t.NGroups == 1 ? std::min(v, s(r, 1)) : std::max(v, s(r, 2));
    return {t.NGroups == 1 ? v : 1 - v};
}

// Runs four tests over the curves of a group and rejects a curve that fails one of them: same
// group as the standard, Tm values near the standard's, fit and data in one group, and small fit
// error. Column k of the curve matrices belongs to grouped[k], and sampleTms holds P values per
// curve.
void ValidateTmValues(const TVec& temps, const Cl::TMatrix& fitFluor, const Cl::TMatrix& fluor, const TVec& stdFluor,
                      double stdError, const TVec& sampleTms, std::size_t P, const TVec& stdTms, double tmThreshold,
                      const TVec& grouped, TVec& accepted, TVec& rejected) {
    const std::size_t G = grouped.size();
    if (temps.empty()) TypingIndexError();
    double lo = temps[0], hi = temps[0];
    for (double x : temps) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    // The first three degrees of the axis are left out of the typing: 60 to 95 becomes 63 to 95.
    const TVec tRange = {lo + 3, hi};
    if (fitFluor.N < G || fluor.N < G || stdFluor.size() != fitFluor.M || fluor.M != fitFluor.M)
        TypingIndexError();
    // A set, because one curve can fail several tests and must be listed once.
    std::set<std::size_t> reject; // 0-based positions in grouped
    {
        // The standard's curve is added as the last column, so its result is row G. Cutting the
        // values to G columns first puts it directly behind them even if fitFluor has more.
        Cl::TMatrix augmented = fitFluor;
        augmented.N = G + 1;
        augmented.V.resize(fitFluor.M * G);
        augmented.V.insert(augmented.V.end(), stdFluor.begin(), stdFluor.end());
        const TTyping t = MeltTyper(temps, augmented, TVec(G + 1, 0.0), nullptr, nullptr, tRange, 0.7, 0, 3, nullptr);
        // A failed group test leaves no standard's row to compare with.
        if (t.SampleInfo.M < G + 1) TypingIndexError();
        // Group numbers mean something only within one typing, so they are compared with the
        // standard's row of the same run. A curve with a non-finite value gets -3 there and so
        // differs from a typed standard.
        for (std::size_t k = 0; k < G; ++k)
            if (t.SampleInfo(k, 0) != t.SampleInfo(G, 0)) reject.insert(k);
    }
    // The loops below read P values per curve without checks, so the sizes are settled here.
    if (sampleTms.size() != P * G || stdTms.size() != P)
        mlfError("Matrix dimensions must agree.");
    for (std::size_t k = 0; k < G; ++k) {
        double worst = 0;
        for (std::size_t p = 0; p < P; ++p) {
            // The P values of curve k lie together, starting at P * k. With standard values 80.0
            // and 85.0, a curve with 80.1 and 85.6 has a worst difference of 0.6 and fails at a
            // threshold of 0.5.
            const double d = std::fabs(sampleTms[p + P * k] - stdTms[p]);
            if (d > worst) worst = d; // the largest value, NaN ignored
        }
        if (worst > tmThreshold) reject.insert(k);
    }
    // The fitted and the measured curve are typed as if they were two samples. The strict
    // threshold of 0.99 makes even a small difference in shape split them, and two groups mean the
    // fit does not follow the data.
    for (std::size_t k = 0; k < G; ++k) {
        Cl::TMatrix pair = Zeros(fitFluor.M, 2);
        for (std::size_t r = 0; r < fitFluor.M; ++r) {
            Ref(pair, r, 0) = fitFluor(r, k);
            Ref(pair, r, 1) = fluor(r, k);
        }
        const TTyping t = MeltTyper(temps, pair, {0, 0}, nullptr, nullptr, tRange, 0.99, 0, 3, nullptr);
        if (t.NGroups > 1) reject.insert(k);
    }
    for (std::size_t k = 0; k < G; ++k) {
        double worst = 0;
        for (std::size_t r = 0; r < fitFluor.M; ++r) {
            const double d = std::fabs(fitFluor(r, k) - fluor(r, k));
            if (d > worst) worst = d; // the largest value, NaN ignored
        }
        // The largest gap between fit and data is measured in units of stdError: a gap of 3.2 with
        // an error of 2 gives 1.6 and rejects the curve, while exactly 1.5 still passes.
        if (worst / stdError > 1.5) reject.insert(k);
    }
    rejected.clear();
    for (std::size_t k : reject) rejected.push_back(grouped[k]);
    // The two outputs are ordered differently: rejected follows the order of grouped, accepted is
    // sorted without repeats. Comparing by value keeps a number rejected at one position from
    // being accepted through another.
    std::set<double> rejectedSet(rejected.begin(), rejected.end()), acceptedSet;
    for (double g : grouped)
        if (!rejectedSet.count(g)) acceptedSet.insert(g);
    accepted.assign(acceptedSet.begin(), acceptedSet.end());
}

} // namespace MeltGenotyper2::Typing

// ---- the entries
namespace MeltGenotyper2 {

using namespace Typing;
namespace Cl = ScanCore::Clustering;

namespace {

// Takes the first value of input k, counted from 0, and ignores further ones. An empty input is an
// error, so the bodies below need no check of their own.
double InputScalar(const TRoutine& r, mxArray* const* in, int k) {
    const TVec v = ArrayValues::Doubles(Input(r, in, k));
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

// Gives a failed or empty typing the runtime's plain empty array instead of a matrix with a zero
// dimension.
mxArray* MatrixOrEmpty(const Cl::TMatrix& m) {
    return m.M == 0 || m.N == 0 ? mclCreateEmptyArray() : Cl::NewArray(m);
}

// ---- GroupCurves
const char* const GroupIn[] = {"T", "Flors", "TRange", "TShift", "ScoreThreshold", "ResThreshold",
                               "MinGroups", "MaxGroups", "ScoreFactor"};
// The names stand in the order in which the body fills out[]. The mlf entries return the first one
// and hand over the rest in this order.
const char* const GroupOut[] = {"SFlors", "PositionScoreMatrix", "NegScore", "StdSet"};
// Declared ahead because the two refer to each other: the routine record holds the body, and the
// body passes the record to Input. The other routines below follow the same pattern.
void GroupBody(int, mxArray** out, mxArray* const* in);
// The 9 and 4 are the lengths of the input and output name lists and must change with them.
const TRoutine GroupR{LibraryName, "GroupCurves", 1, 9, 4, GroupOut, GroupBody, GroupIn};
void GroupBody(int, mxArray** out, mxArray* const* in) {
    const TGrouping g =
        GroupCurves(ArrayValues::Doubles(Input(GroupR, in, 0)), Cl::Of(Input(GroupR, in, 1)),
                    ArrayValues::Doubles(Input(GroupR, in, 2)), InputScalar(GroupR, in, 3),
                    InputScalar(GroupR, in, 4), InputScalar(GroupR, in, 5), InputScalar(GroupR, in, 6),
                    InputScalar(GroupR, in, 7), InputScalar(GroupR, in, 8));
    // The scores are K by K, the negative scores go out as a row and the standards as a column.
    // The distance matrix and the number of tries stay inside.
    Set(out[0], Cl::NewArray(g.SFlors));
    Set(out[1], Cl::NewArray(g.Scores));
    Set(out[2], NewRow(g.NegScore));
    Set(out[3], NewColumn(g.StdSet));
}

// ---- ChooseStds
const char* const ChooseIn[] = {"Clusters", "NumGroups", "DistanceMatrix", "ScoreMatrix"};
const char* const ChooseOut[] = {"StdSet", "MaxSimilarity"};
void ChooseBody(int, mxArray** out, mxArray* const* in);
const TRoutine ChooseR{LibraryName, "ChooseStds", 1, 4, 2, ChooseOut, ChooseBody, ChooseIn};
void ChooseBody(int, mxArray** out, mxArray* const* in) {
    const double n = InputScalar(ChooseR, in, 1);
    // The number is cast to an unsigned size next, so negative, fractional and NaN values are
    // refused first. Zero is allowed and gives an empty StdSet and an empty MaxSimilarity.
    if (!(n >= 0) || n != std::floor(n)) mlfError("Subscript indices must either be real positive integers or logicals.");
    TVec maxSimilarity;
    const TVec stdSet = ChooseStds(ArrayValues::Doubles(Input(ChooseR, in, 0)), static_cast<std::size_t>(n),
                                   Cl::Of(Input(ChooseR, in, 2)), Cl::Of(Input(ChooseR, in, 3)), maxSimilarity);
    Set(out[0], NewColumn(stdSet));
    Set(out[1], maxSimilarity.empty() ? mclCreateEmptyArray() : mlfScalar(maxSimilarity[0]));
}

// ---- ExtractStdResults
const char* const ExtractIn[] = {"PosSampleInfo", "NGroups", "NonNegs", "Negs", "PosStdList", "NegStdList"};
const char* const ExtractOut[] = {"SampleInfo", "NGroups"};
void ExtractBody(int, mxArray** out, mxArray* const* in);
const TRoutine ExtractR{LibraryName, "ExtractStdResults", 1, 6, 2, ExtractOut, ExtractBody, ExtractIn};
void ExtractBody(int, mxArray** out, mxArray* const* in) {
    // The value read here is not used: the group count is worked out anew from the finished table.
    Input(ExtractR, in, 1);
    // Of the positive standards list only the number of elements counts, since the names are
    // positions in that list.
    const TTyping t = ExtractStdResults(Cl::Of(Input(ExtractR, in, 0)), ArrayValues::Doubles(Input(ExtractR, in, 2)),
                                        ArrayValues::Doubles(Input(ExtractR, in, 3)),
                                        mxGetNumberOfElements(Input(ExtractR, in, 4)),
                                        ArrayValues::Doubles(Input(ExtractR, in, 5)));
    Set(out[0], MatrixOrEmpty(t.SampleInfo));
    Set(out[1], mlfScalar(t.NGroups));
}

// ---- MeltTyper_Interface
const char* const TyperIn[] = {"Temps",    "FlorsIn",   "Call",       "StdTemps",    "StdFlors",
                               "TempRange", "Threshold", "Resolution", "Sensitivity", "MaxPossibleSamples"};
const char* const TyperOut[] = {"SampleInfo", "NGroups", "StdSet", "ErrMsg"};
void TyperBody(int, mxArray** out, mxArray* const* in);
const TRoutine TyperR{LibraryName, "MeltTyper_Interface", 1, 10, 4, TyperOut, TyperBody, TyperIn};
void TyperBody(int, mxArray** out, mxArray* const* in) {
    TVec temps, call, range;
    Cl::TMatrix flors;
    double threshold = NaN(), resolution = NaN(), sensitivity = NaN();
    TTyping t;
    // Reading the inputs belongs to the protected work: a missing one is the typing's failure too.
    bool read = false;
    {
        const int token = mclEnterTryContext();
        try {
            temps = ArrayValues::Doubles(Input(TyperR, in, 0));
            flors = Cl::Of(Input(TyperR, in, 1));
            call = ArrayValues::Doubles(Input(TyperR, in, 2));
            range = ArrayValues::Doubles(Input(TyperR, in, 5));
            threshold = InputScalar(TyperR, in, 6);
            resolution = InputScalar(TyperR, in, 7);
            sensitivity = InputScalar(TyperR, in, 8);
            if (call.size() > flors.N) TypingIndexError(); // columns beyond the calls are not typed
            mclLeaveTryContext(token);
            read = true;
        } catch (const Mx::ERunTime&) {
            mclCatchTryContext(token);
        }
    }
    // The standards and the sample limit are passed on as they came, without Input, because
    // MeltTyper accepts null for these three.
    if (read)
        t = MeltTyper(temps, flors, call, in[3], in[4], range, threshold, resolution, sensitivity, in[9]);
    else
        t.ErrMsg = "Matlab error in Genotyping";
    Set(out[0], MatrixOrEmpty(t.SampleInfo));
    Set(out[1], mlfScalar(t.NGroups));
    // An output the routine never assigned stays unset (the frame reports it when it is asked for).
    if (t.HasStdSet) Set(out[2], t.StdSet.empty() ? mclCreateEmptyArray() : NewColumn(t.StdSet));
    Set(out[3], t.ErrMsg.empty() ? mclCreateEmptyArray() : mxCreateString(t.ErrMsg.c_str()));
}

// ---- FitEval
const char* const FitEvalIn[] = {"Tau", "ScaleFluors", "Temps", "Fluors", "dFluors", "N", "TmGuess", "Parameter"};
const char* const FitEvalOut[] = {"CurrentFit", "NumMelts", "NGroups", "Score"};
void FitEvalBody(int, mxArray** out, mxArray* const* in);
const TRoutine FitEvalR{LibraryName, "FitEval", 1, 8, 4, FitEvalOut, FitEvalBody, FitEvalIn};

// Reads the first value of a field of the parameter structure. A null or non-structure argument is
// reported like a missing field, and an empty field raises an index error.
double Field(mxArray* s, const char* name) {
    mxArray* f = s && mxIsStruct(s) ? mxGetField(s, 0, name) : nullptr;
    if (!f) mlfError((std::string("Reference to non-existent field '") + name + "'.").c_str());
    const TVec v = ArrayValues::Doubles(f);
    if (v.empty()) TypingIndexError();
    return v[0];
}

// Fits the peaks, then types the measured and the fitted curve together as two samples. One group
// means the fit has the shape of the data, and FitScore turns the typing into a number. An error
// in the fit itself leaves this routine, while a failed typing gives an empty score.
void FitEvalBody(int, mxArray** out, mxArray* const* in) {
    mxArray* parameter = Input(FitEvalR, in, 7);
    TVar fit, residues, numMelts;
    {
        mxArray *r = nullptr, *n = nullptr;
        fit = mlfFitNPeaks(&r, &n, Input(FitEvalR, in, 0), Input(FitEvalR, in, 1), Input(FitEvalR, in, 2),
                           Input(FitEvalR, in, 3), Input(FitEvalR, in, 4), Input(FitEvalR, in, 5),
                           Input(FitEvalR, in, 6), parameter);
        residues = r;
        numMelts = n;
    }
    // The range is fetched apart from the other settings because Field gives just one value and
    // both ends are needed.
    mxArray* tr = parameter && mxIsStruct(parameter) ? mxGetField(parameter, 0, "TRange") : nullptr;
    if (!tr) mlfError("Reference to non-existent field 'TRange'.");
    const double threshold = Field(parameter, "Threshold1"), resolution = Field(parameter, "Resolution"),
                 sensitivity = Field(parameter, "Sensitivity");
    if (!mxIsCell(fit) || mxGetNumberOfElements(fit) < 4) TypingIndexError();
    const Cl::TMatrix data = Cl::Of(Input(FitEvalR, in, 1));
    const Cl::TMatrix curve = Cl::Of(mxGetCell(fit, 3));
    // The element counts are compared, not the shapes, so a row and a column vector of equal
    // length can still be put side by side.
    if (data.V.size() != curve.V.size())
        mlfError("All matrices on a row in the bracketed expression must have the same number of rows.");
    // Column 0 holds the data and column 1 the fit, copied as two runs because storage is by
    // column.
    Cl::TMatrix both = Zeros(data.V.size(), 2);
    std::copy(data.V.begin(), data.V.end(), both.V.begin());
    std::copy(curve.V.begin(), curve.V.end(), both.V.begin() + static_cast<std::ptrdiff_t>(data.V.size()));
    const TTyping t = MeltTyper(ArrayValues::Doubles(Input(FitEvalR, in, 2)), both, {0, 0}, nullptr, nullptr,
                                ArrayValues::Doubles(tr), threshold, resolution, sensitivity, nullptr);
    // The fit leaves its local holder here, so its fourth cell has to be read before this point,
    // as is done above.
    Move(out[0], fit);
    Move(out[1], numMelts);
    Set(out[2], mlfScalar(t.NGroups));
    const TVec score = FitScore(t);
    Set(out[3], score.empty() ? mclCreateEmptyArray() : mlfScalar(score[0]));
}

// ---- ValidateTmValues
const char* const ValidateTmIn[] = {"Temps",           "FitFluor",      "Fluor",       "StdFluor", "StdError",
                                  "SampleMeltTemps", "StdMeltTemps", "TmThreshold", "Grouped"};
const char* const ValidateTmOut[] = {"Accepted", "Rejected"};
void ValidateTmBody(int, mxArray** out, mxArray* const* in);
const TRoutine ValidateR{LibraryName,   "ValidateTmValues", 1,           9, 2,
                         ValidateTmOut, ValidateTmBody,     ValidateTmIn};
void ValidateTmBody(int, mxArray** out, mxArray* const* in) {
    mxArray* sample = Input(ValidateR, in, 5);
    const mwSize nd = mxGetNumberOfDimensions(sample);
    const mwSize* dims = mxGetDimensions(sample);
    // The second dimension is the number of Tm values per curve. For a 1 x 2 x 5 array it is 2,
    // and value p of curve k lies at p + 2 * k, the place ValidateTmValues reads.
    const std::size_t P = nd >= 2 ? dims[1] : 1;
    TVec accepted, rejected;
    ValidateTmValues(ArrayValues::Doubles(Input(ValidateR, in, 0)), Cl::Of(Input(ValidateR, in, 1)),
                     Cl::Of(Input(ValidateR, in, 2)), ArrayValues::Doubles(Input(ValidateR, in, 3)),
                     InputScalar(ValidateR, in, 4), ArrayValues::Doubles(sample), P,
                     ArrayValues::Doubles(Input(ValidateR, in, 6)), InputScalar(ValidateR, in, 7),
                     ArrayValues::Doubles(Input(ValidateR, in, 8)), accepted, rejected);
    // An empty list goes out as a 1 by 0 row, so the result keeps its row shape when no curve was
    // accepted or rejected.
    Set(out[0], accepted.empty() ? mxCreateDoubleMatrix(1, 0, mxREAL) : NewRow(accepted));
    Set(out[1], rejected.empty() ? mxCreateDoubleMatrix(1, 0, mxREAL) : NewRow(rejected));
}

// ---- MeltDetectorInterface: this library's chemistry table
struct TChemistry {
    const char* Key;
    ScanCore::Detection::TMeltThresholds Thresholds;
    bool Sybr;
};
// The entry with the null key ends the table and also serves as the fallback: its values are those
// of Normal. New chemistries must go before it, as the search stops there.
const TChemistry Chemistries[] = {
    {"Normal", {0.95, 0.59, 0.59}, false},     {"SYBR", {1.0, 0.83, 0.29}, true},
    {"Simple", {1.0, 0.59, 0.59}, false},      {"DyvoraPlus", {0.9, 0.96, 0.96}, false},
    {"DyvoraPlus_Restriction", {0.9, 0.4, 0.4}, false}, {"Scanning", {0.95, 0.8, 0.8}, false},
    {nullptr, {0.95, 0.59, 0.59}, false},
};

// The column count is the number of elements divided by the rows, which folds further dimensions
// into columns. An array without elements may have 0 rows, so the division is skipped for it.
ScanCore::Detection::TMat MatOf(mxArray* a) {
    ScanCore::Detection::TMat m;
    m.M = mxGetM(a);
    m.S = mxGetNumberOfElements(a) ? mxGetNumberOfElements(a) / m.M : mxGetN(a);
    m.V = ArrayValues::Doubles(a);
    return m;
}

// The names fix the positions of seven inputs, but the body reads just RealFlors, Flors and
// Chemistry.
const char* const MdiIn[] = {"RealTemps", "RealFlors", "input3", "Flors", "Noise", "Chemistry", "input7"};
const char* const MdiOut[] = {"NegativeFlag", "NegDist", "NegScore"};
void MdiBody(int, mxArray** out, mxArray* const* in);
const TRoutine MdiR{LibraryName, "MeltDetectorInterface", 1, 7, 3, MdiOut, MdiBody, MdiIn};
void MdiBody(int, mxArray** out, mxArray* const* in) {
    ScanCore::Detection::TMeltCalls r;
    const bool ok = Protected([&] {
        mxArray* key = Input(MdiR, in, 5);
        std::string text;
        if (mxIsChar(key)) {
            // The runtime allocates this string, so it is copied into text and then released. A
            // failed conversion gives null and is treated as no name.
            char* s = mxArrayToString(key);
            text = s ? s : "";
            mxFree(s);
        }
        // The names must match exactly, upper and lower case included. An unknown name, or a key
        // that is not text, runs to the last entry, so c points to usable thresholds in each case.
        const TChemistry* c = Chemistries;
        for (; c->Key; ++c)
            if (text == c->Key) break;
        r = ScanCore::Detection::MeltCurveDetector(MatOf(Input(MdiR, in, 1)), MatOf(Input(MdiR, in, 3)),
                                                   c->Thresholds, c->Sybr);
    });
    // A run-time error in the detection does not reach the caller; it shows as three empty
    // outputs.
    if (!ok) {
        for (int k = 0; k < 3; ++k) Set(out[k], mclCreateEmptyArray());
        return;
    }
    Set(out[0], NewRow(r.NegFlag));
    Set(out[1], NewRow(r.NegDist));
    Set(out[2], NewRow(r.NegScore));
}

// ---- the shared scoring and clustering routines under their names in this library
const char* const ScoreCurvesIn[] = {"StdSet", "PositionScoreMatrix", "NegScore", "ScoreThreshold", "ResThreshold"};
const char* const ScoreCurvesOut[] = {"SampleInfo"};
void ScoreCurvesBody(int, mxArray** out, mxArray* const* in);
const TRoutine ScoreCurvesR{LibraryName, "ScoreCurves", 1, 5, 1, ScoreCurvesOut, ScoreCurvesBody, ScoreCurvesIn};
// NegScore keeps its place in the input list, but the scoring does not read it, which is why the
// index goes from 1 to 3.
void ScoreCurvesBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], Cl::NewArray(Cl::ScoreCurves(
                    ArrayValues::Doubles(Input(ScoreCurvesR, in, 0)), Cl::Of(Input(ScoreCurvesR, in, 1)),
                    InputScalar(ScoreCurvesR, in, 3), InputScalar(ScoreCurvesR, in, 4))));
}

const char* const ScoreNegIn[] = {"TSet", "Flors", "ScoreFactor"};
const char* const ScoreNegOut[] = {"NegDist", "NegScore"};
void ScoreNegBody(int, mxArray** out, mxArray* const* in);
const TRoutine ScoreNegR{LibraryName, "ScoreNeg", 1, 3, 2, ScoreNegOut, ScoreNegBody, ScoreNegIn};
void ScoreNegBody(int, mxArray** out, mxArray* const* in) {
    TVec dist, score;
    Cl::ScoreNeg(ArrayValues::Doubles(Input(ScoreNegR, in, 0)), Cl::Of(Input(ScoreNegR, in, 1)),
                 InputScalar(ScoreNegR, in, 2), dist, score);
    Set(out[0], NewRow(dist));
    Set(out[1], NewRow(score));
}

const char* const MaxShiftIn[] = {"TShift", "dT", "TSet", "M"};
const char* const MaxShiftOut[] = {"MaxShift"};
void MaxShiftBody(int, mxArray** out, mxArray* const* in);
const TRoutine MaxShiftR{LibraryName, "ComputeMaxShift", 1, 4, 1, MaxShiftOut, MaxShiftBody, MaxShiftIn};
void MaxShiftBody(int, mxArray** out, mxArray* const* in) {
    // The set is read first so that an empty one is refused before the shift is computed from it.
    const TVec tset = ArrayValues::Doubles(Input(MaxShiftR, in, 2));
    if (tset.empty()) TypingIndexError();
    Set(out[0], mlfScalar(Cl::ComputeMaxShift(InputScalar(MaxShiftR, in, 0), InputScalar(MaxShiftR, in, 1),
                                              tset, InputScalar(MaxShiftR, in, 3))));
}

const char* const DistVecIn[] = {"DistMatrix"};
const char* const DistVecOut[] = {"DistVec"};
void DistVecBody(int, mxArray** out, mxArray* const* in);
const TRoutine DistVecR{LibraryName, "ExtractDistVec", 1, 1, 1, DistVecOut, DistVecBody, DistVecIn};
void DistVecBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], NewRow(Cl::ExtractDistVec(Cl::Of(Input(DistVecR, in, 0)))));
}

const char* const SortIn[] = {"Index"};
const char* const SortOut[] = {"SortedIndex"};
void SortBody(int, mxArray** out, mxArray* const* in);
const TRoutine SortR{LibraryName, "SortClusters", 1, 1, 1, SortOut, SortBody, SortIn};
void SortBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], NewColumn(Cl::SortClusters(ArrayValues::Doubles(Input(SortR, in, 0)))));
}

} // namespace

// The routine records above are local to this source, so the entries below reach them through
// these pointers. The last two point to the shared linkage and cluster routines, which have no
// record of their own here.
const TRoutine *const GroupCurvesRoutine = &GroupR, *const ChooseStdsRoutine = &ChooseR,
               *const ExtractStdResultsRoutine = &ExtractR, *const MeltTyperRoutine = &TyperR,
               *const FitEvalRoutine = &FitEvalR, *const ValidateTmValuesRoutine = &ValidateR,
               *const MeltDetectorInterfaceRoutine = &MdiR, *const ScoreCurvesRoutine = &ScoreCurvesR,
               *const ScoreNegRoutine = &ScoreNegR, *const ComputeMaxShiftRoutine = &MaxShiftR,
               *const ExtractDistVecRoutine = &DistVecR, *const SortClustersRoutine = &SortR,
               *const LinkageRoutine = &ScanCore::Toolbox::Linkage,
               *const ClusterRoutine = &ScanCore::Toolbox::Cluster;

} // namespace MeltGenotyper2

using namespace MeltGenotyper2;

// Defines the exported mlx entry of a routine. It does no work itself: the frame gets the
// routine's record together with the caller's argument lists and counts.
#define TN_TYPING_MLX(name, routine)                                                                          \
    TN_CALIB_EXPORT void mlx##name(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {                   \
        CalibFrame::FevalEntry(*routine, nlhs, plhs, nrhs, prhs);                                            \
    }
// The first argument becomes part of the exported symbol after the mlx prefix, so changing it
// changes the name callers link to.
TN_TYPING_MLX(GroupCurves, GroupCurvesRoutine)
TN_TYPING_MLX(ChooseStds, ChooseStdsRoutine)
TN_TYPING_MLX(ExtractStdResults, ExtractStdResultsRoutine)
TN_TYPING_MLX(MeltTyper_Interface, MeltTyperRoutine)
TN_TYPING_MLX(FitEval, FitEvalRoutine)
TN_TYPING_MLX(ValidateTmValues, ValidateTmValuesRoutine)
TN_TYPING_MLX(MeltDetectorInterface, MeltDetectorInterfaceRoutine)
TN_TYPING_MLX(ScoreCurves, ScoreCurvesRoutine)
TN_TYPING_MLX(ScoreNeg, ScoreNegRoutine)
TN_TYPING_MLX(ComputeMaxShift, ComputeMaxShiftRoutine)
TN_TYPING_MLX(ExtractDistVec, ExtractDistVecRoutine)
TN_TYPING_MLX(SortClusters, SortClustersRoutine)

TN_CALIB_EXPORT mxArray* mlfMeltTyper_Interface(mxArray** NGroups, mxArray** StdSet, mxArray** ErrMsg, mxArray* Temps,
                                                mxArray* FlorsIn, mxArray* Call, mxArray* StdTemps, mxArray* StdFlors,
                                                mxArray* TempRange, mxArray* Threshold, mxArray* Resolution,
                                                mxArray* Sensitivity, mxArray* MaxPossibleSamples) {
    // The first output, SampleInfo, is the return value and so is missing from this list. The
    // others must follow the order of TyperOut, and the inputs that of TyperIn, because the
    // routine knows them by position.
    mxArray** outs[3] = {NGroups, StdSet, ErrMsg};
    mxArray* ins[10] = {Temps,     FlorsIn,   Call,       StdTemps,    StdFlors,
                        TempRange, Threshold, Resolution, Sensitivity, MaxPossibleSamples};
    return CalibFrame::ArrayEntry(*MeltTyperRoutine, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfFitEval(mxArray** NumMelts, mxArray** NGroups, mxArray** Score, mxArray* Tau,
                                    mxArray* ScaleFluors, mxArray* Temps, mxArray* Fluors, mxArray* dFluors, mxArray* N,
                                    mxArray* TmGuess, mxArray* Parameter) {
    // CurrentFit is the return value; these three follow it in the order of FitEvalOut.
    mxArray** outs[3] = {NumMelts, NGroups, Score};
    mxArray* ins[8] = {Tau, ScaleFluors, Temps, Fluors, dFluors, N, TmGuess, Parameter};
    return CalibFrame::ArrayEntry(*FitEvalRoutine, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfValidateTmValues(mxArray** Rejected, mxArray* Temps, mxArray* FitFluor, mxArray* Fluor,
                                             mxArray* StdFluor, mxArray* StdError, mxArray* SampleMeltTemps,
                                             mxArray* StdMeltTemps, mxArray* TmThreshold, mxArray* Grouped) {
    // Accepted is the return value, which leaves Rejected as the one output passed by pointer.
    mxArray** outs[1] = {Rejected};
    mxArray* ins[9] = {Temps, FitFluor, Fluor, StdFluor, StdError, SampleMeltTemps, StdMeltTemps, TmThreshold, Grouped};
    return CalibFrame::ArrayEntry(*ValidateTmValuesRoutine, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfMeltDetectorInterface(mxArray** NegDist, mxArray** NegScore, mxArray* RealTemps,
                                                  mxArray* RealFlors, mxArray* In3, mxArray* Flors, mxArray* Noise,
                                                  mxArray* Chemistry, mxArray* In7) {
    // NegativeFlag is the return value. The inputs the detector does not read still have to be
    // listed, or Chemistry would move from its position.
    mxArray** outs[2] = {NegDist, NegScore};
    mxArray* ins[7] = {RealTemps, RealFlors, In3, Flors, Noise, Chemistry, In7};
    return CalibFrame::ArrayEntry(*MeltDetectorInterfaceRoutine, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfGroupCurves(mxArray** PositionScoreMatrix, mxArray** NegScore, mxArray** StdSet, mxArray* T,
                                        mxArray* Flors, mxArray* TRange, mxArray* TShift, mxArray* ScoreThreshold,
                                        mxArray* ResThreshold, mxArray* MinGroups, mxArray* MaxGroups,
                                        mxArray* ScoreFactor) {
    // SFlors is the return value. The nine inputs below follow GroupIn, which the body reads by
    // index.
    mxArray** outs[3] = {PositionScoreMatrix, NegScore, StdSet};
    mxArray* ins[9] = {T, Flors, TRange, TShift, ScoreThreshold, ResThreshold, MinGroups, MaxGroups, ScoreFactor};
    return CalibFrame::ArrayEntry(*GroupCurvesRoutine, outs, ins);
}

// The pair scorer: the native library of that name, run by name with the caller's inputs and output count.
TN_CALIB_EXPORT void mlxPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    // This entry has no routine record and does not go through the frame, so it checks for itself
    // that the library was started before the native call.
    mclCheckLibStarted(MeltGenotyper2::LibraryName);
    mclCallNative("PairScorer", nlhs, plhs, nrhs, prhs);
}
