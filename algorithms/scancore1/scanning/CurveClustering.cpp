// GroupCurves2: the normalised melting curves of a plate sorted into genotype groups, one standard curve per
// group. Every pair of curves is scored by the native pair scorer (allowing a small shift), curves that resemble
// no other are set aside as outliers, and a single-linkage tree of the rest is cut into one, two, three ...
// clusters until the standards chosen for them leave no curve unassigned (or the group limit is reached, when
// the count that left the fewest unassigned wins). The outliers follow the standards, the last one first.

#include "algorithms/scancore1/scanning/ClusterHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <map>

extern "C" void mlfNPairScorer(int nargout, mlfVarargoutList* varargout, mxArray* first, ...);

namespace ScanCore::Clustering::Grouping {

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"T",           "Flors",     "TRange",      "TShift",     "ScoreThreshold",
                               "ResThreshold", "MinGroups", "MaxInGroups", "ScoreFactor"};
const char* const OutNames[] = {"SFlors", "SavePositionScoreMatrix", "NegScore", "StdSet"};
const TRoutine Routine{LibraryName, "GroupCurves2", 1, 9, 4, OutNames, Body, InNames};

double Scalar(mxArray* const* in, int k) {
    const TVec v = Doubles(Input(Routine, in, k));
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

TMatrix Restrict(const TMatrix& m, const TVec& set) {
    const std::size_t n = set.size();
    TMatrix r{n, n, TVec(n * n)};
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            r.V[i + n * j] = m(static_cast<std::size_t>(set[i]) - 1, static_cast<std::size_t>(set[j]) - 1);
    return r;
}

// The standards (positions within the clustered set) of the tree's passes.
TVec Cluster(const TMatrix& dist, const TMatrix& scores, const TVec& negScore, double minGroups, double maxGroups,
             double scoreThreshold, double resThreshold) {
    (void)negScore; // handed to the scoring, which does not read it
    const std::size_t K = dist.M;
    const TVec distVec = ExtractDistVec(dist);
    std::vector<double> tree((K - 1) * 3);
    mclSingleLinkage(distVec.data(), K, tree.data());
    double numGroups = std::max(minGroups - 1, 0.0);
    bool success = false;
    std::map<double, TVec> keepers;
    std::map<double, double> totalUnknowns;
    TVec stdSet, clusters(K);
    for (;;) {
        numGroups += 1;
        double numCluster = numGroups, maxSimilarity = 0;
        bool hasMax = false, found = false;
        for (;;) {
            if (numGroups > 1)
                mclClusterCut(tree.data(), K, static_cast<mwSize>(std::min(numCluster, static_cast<double>(K))),
                              clusters.data());
            else
                std::fill(clusters.begin(), clusters.end(), 1.0);
            clusters = SortClusters(clusters);
            stdSet = ChooseStds(clusters, numCluster, dist, scores, scoreThreshold, maxSimilarity, hasMax);
            if (static_cast<double>(stdSet.size()) == numGroups) {
                keepers[numGroups] = stdSet;
                found = true;
                break;
            }
            numCluster += 1;
            if (numCluster > static_cast<double>(K)) break;
        }
        if (!found) {
            success = false;
            for (double n = numGroups; n <= maxGroups; n += 1) totalUnknowns[n] = static_cast<double>(K);
            break;
        }
        double unknown = static_cast<double>(K);
        if (!(hasMax && maxSimilarity > scoreThreshold)) {
            const TMatrix info = ScoreCurves(stdSet, scores, scoreThreshold, resThreshold);
            unknown = 0;
            for (std::size_t i = 0; i < info.M; ++i)
                if (info.V[i] == 0) unknown += 1;
        }
        totalUnknowns[numGroups] = unknown;
        if (unknown == 0) {
            success = true;
            break;
        }
        // At the limit (or beyond it, when the smallest count asked for lies above the limit: the passes would
        // otherwise go on through every larger count) the passes end.
        if (numGroups >= maxGroups) {
            success = minGroups == maxGroups;
            break;
        }
    }
    if (!success) {
        // The count with the fewest unassigned samples (the smaller count on ties); counts never tried count 0,
        // as the unset elements of a grown row do.
        double best = 0, fewest = 0;
        bool any = false;
        const double last = totalUnknowns.empty() ? 0 : totalUnknowns.rbegin()->first;
        for (double n = 1; n <= last; n += 1) {
            const auto it = totalUnknowns.find(n);
            const double u = it == totalUnknowns.end() ? 0 : it->second;
            if (!any || u < fewest) {
                fewest = u;
                best = n;
                any = true;
            }
        }
        const auto kept = keepers.find(best);
        // A count that was never kept has a column of zeros, which names no sample.
        if (kept == keepers.end()) mlfError("Subscript indices must either be real positive integers or logicals.");
        stdSet = kept->second;
    }
    return stdSet;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* florsIn = Input(Routine, in, 1);
    const TVec T = Doubles(Input(Routine, in, 0));
    const TMatrix flors = Of(florsIn);
    const TVec tRange = Doubles(Input(Routine, in, 2));
    const double tShift = Scalar(in, 3), scoreThreshold = Scalar(in, 4), resThreshold = Scalar(in, 5),
                 minGroups = Scalar(in, 6), maxInGroups = Scalar(in, 7), scoreFactor = Scalar(in, 8);
    if (tRange.size() < 2 || T.size() < 2) mlfError("Index exceeds matrix dimensions.");
    const double M = static_cast<double>(flors.M);
    double maxGroups = std::min(maxInGroups, static_cast<double>(flors.N));
    const TVec tset = Range(tRange[0], tRange[1]);
    TVec negDist, negScore;
    ScoreNeg(tset, flors, scoreFactor, negDist, negScore);
    const double maxShift = ComputeMaxShift(tShift, T[1] - T[0], tset, M);
    TVar tsetA, shiftA, factorA, dist, scores;
    tsetA = NewColumn(tset);
    shiftA = mlfScalar(maxShift);
    factorA = mlfScalar(scoreFactor);
    {
        // The outputs come back as temporaries of this context, bound here.
        mxArray *d = nullptr, *s = nullptr;
        mlfNPairScorer(0, mlfVarargout(&d, &s, nullptr), tsetA.A, florsIn, shiftA.A, factorA.A, nullptr);
        dist = d;
        scores = s;
    }
    const TMatrix allDist = Of(dist), allScores = Of(scores);
    if (allDist.M != flors.N || allDist.N != flors.N || allScores.M != flors.N || allScores.N != flors.N)
        mlfError("GroupCurves2: the pair scorer's matrices do not match the curves.");
    TVec groupSet, outlierSet;
    FindOutliers(allScores, scoreThreshold, resThreshold, groupSet, outlierSet);
    const TMatrix posDist = Restrict(allDist, groupSet), posScores = Restrict(allScores, groupSet);
    const std::size_t K = groupSet.size();
    maxGroups = std::min(maxGroups, static_cast<double>(K));
    TVec stdSet;
    if (K == 2)
        stdSet = posScores(0, 1) > scoreThreshold ? TVec{groupSet[0]} : TVec{groupSet[0], groupSet[1]};
    else if (K == 1)
        stdSet = {groupSet[0]};
    else if (K >= 3)
        for (double p : Cluster(posDist, posScores, negScore, minGroups, maxGroups, scoreThreshold, resThreshold))
            stdSet.push_back(groupSet[static_cast<std::size_t>(p) - 1]);
    stdSet.insert(stdSet.end(), outlierSet.rbegin(), outlierSet.rend());
    if (static_cast<double>(stdSet.size()) > maxInGroups)
        stdSet.resize(maxInGroups > 0 ? static_cast<std::size_t>(maxInGroups) : 0);
    TMatrix sflors{flors.M, stdSet.size(), TVec(flors.M * stdSet.size())};
    for (std::size_t g = 0; g < stdSet.size(); ++g)
        std::copy_n(flors.V.begin() + static_cast<std::ptrdiff_t>(flors.M * (static_cast<std::size_t>(stdSet[g]) - 1)),
                    flors.M, sflors.V.begin() + static_cast<std::ptrdiff_t>(flors.M * g));
    Set(out[0], NewArray(sflors));
    Move(out[1], scores);
    Set(out[2], NewRow(negScore));
    Set(out[3], NewRow(stdSet));
}

} // namespace ScanCore::Clustering::Grouping

using namespace ScanCore::Clustering::Grouping;

TN_CALIB_EXPORT mxArray* mlfGroupCurves2(mxArray** SavePositionScoreMatrix, mxArray** NegScore, mxArray** StdSet,
                                         mxArray* T, mxArray* Flors, mxArray* TRange, mxArray* TShift,
                                         mxArray* ScoreThreshold, mxArray* ResThreshold, mxArray* MinGroups,
                                         mxArray* MaxInGroups, mxArray* ScoreFactor) {
    mxArray** outs[3] = {SavePositionScoreMatrix, NegScore, StdSet};
    mxArray* ins[9] = {T, Flors, TRange, TShift, ScoreThreshold, ResThreshold, MinGroups, MaxInGroups, ScoreFactor};
    return ArrayEntry(Routine, outs, ins);
}
TN_CALIB_EXPORT void mlxGroupCurves2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
