#pragma once
// The plain-value forms of the curve-scoring and clustering routines, for the routines of the library that
// string them together. Matrices are by columns; sample numbers and positions are 1-based doubles.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"

#include <vector>

namespace ScanCore::Clustering {

using TVec = std::vector<double>;

struct TMatrix {
    std::size_t M = 0, N = 0;
    TVec V;
    double operator()(std::size_t i, std::size_t j) const { return V[i + M * j]; } // 0-based
};

TMatrix Of(const mxArray* a);
mxArray* NewArray(const TMatrix& m);

// The row truncated to 4 decimals: floor(x * 10^4) / 10^4.
double Truncate4(double x);
// SampleInfo (K x (3 + groups)) of every row of the score matrix against the standards at stdSet.
TMatrix ScoreCurves(const TVec& stdSet, const TMatrix& scores, double scoreThreshold, double resThreshold);
double ComputeMaxShift(double tShift, double dT, const TVec& tset, double M);
TVec ExtractDistVec(const TMatrix& dist);
void FindOutliers(const TMatrix& scores, double scoreThreshold, double resThreshold, TVec& groupSet,
                  TVec& outlierSet);
TVec SortClusters(const TVec& index);
// hasMax false: MaxSimilarity has no value.
TVec ChooseStds(const TVec& clusters, double numClusters, const TMatrix& dist, const TMatrix& scores,
                double scoreThreshold, double& maxSimilarity, bool& hasMax);
// NegDist and NegScore of every column of flors over the rows tset.
void ScoreNeg(const TVec& tset, const TMatrix& flors, double scoreFactor, TVec& negDist, TVec& negScore);

} // namespace ScanCore::Clustering
