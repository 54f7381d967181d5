// The entries of the scoring against standards, the standard results, the negative scoring and the cluster
// helpers (the plain-value work is in ClusterHelpers.cpp).

#include "algorithms/scancore1/scanning/ClusterHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>
#include <set>

namespace ScanCore::Clustering {

namespace {

// Exposes the plain-value clustering functions as routines callable with MATLAB arrays. Each
// TRoutine record ties a name, argument names and counts to a body, and the mlf and mlx entries
// hand that record to ArrayEntry or FevalEntry. A body reads its inputs by position, calls the
// plain function and stores new arrays in out, so the name lists, the bodies and the ins arrays
// must keep one order. StdResultsBody also has logic of its own: it keeps the given calls when the
// standards are distinct and scores again otherwise. Scalar inputs are taken from the first
// element, and an empty one raises an index error.
double Scalar(const TRoutine& r, mxArray* const* in, int k) {
    const TVec v = Doubles(Input(r, in, k));
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

// ---- ScoreCurves2
void ScoreCurvesBody(int, mxArray** out, mxArray* const* in);
// NegScore keeps its place at position 2 although the body does not read it; dropping it would
// move the thresholds away from positions 3 and 4.
const char* const ScoreCurvesIn[] = {"StdSet", "PositionScoreMatrix", "NegScore", "ScoreThreshold", "ResThreshold"};
const char* const ScoreCurvesOut[] = {"SampleInfo"};
// The body is declared ahead because this record points to it, while the body needs the record to
// read its inputs. The 5 and the last 1 match the lengths of the two name lists.
const TRoutine ScoreCurvesR{LibraryName, "ScoreCurves2", 1, 5, 1, ScoreCurvesOut, ScoreCurvesBody, ScoreCurvesIn};

void ScoreCurvesBody(int, mxArray** out, mxArray* const* in) {
    const TVec stdSet = Doubles(Input(ScoreCurvesR, in, 0));
    const TMatrix scores = Of(Input(ScoreCurvesR, in, 1));
    Set(out[0], NewArray(ScoreCurves(stdSet, scores, Scalar(ScoreCurvesR, in, 3), Scalar(ScoreCurvesR, in, 4))));
}

// ---- ExtractStdResults2
void StdResultsBody(int, mxArray** out, mxArray* const* in);
// NegScore is not read here either. ScoreMatrix, Threshold and Resolution are read only when the
// scoring has to be repeated.
const char* const StdResultsIn[] = {"PosSampleInfo", "ScoreMatrix", "NegScore", "Threshold", "Resolution", "K", "Q"};
const char* const StdResultsOut[] = {"SampleInfo", "Status"};
const TRoutine StdResultsR{LibraryName, "ExtractStdResults2", 1, 7, 2, StdResultsOut, StdResultsBody, StdResultsIn};

// The distinct positive values of column 1 at rows from..to-1 (0-based).
std::set<double> Groups(const TMatrix& info, std::size_t from, std::size_t to) {
    // Zero and negative calls are left out, and so is NaN, which fails the comparison: calls 2, 0,
    // 2, 5 give {2, 5}.
    std::set<double> g;
    for (std::size_t i = from; i < to; ++i)
        if (info(i, 0) > 0) g.insert(info(i, 0));
    return g;
}

// Keeps the first count rows with all their columns; count must not exceed info.M. The column
// stride changes from info.M to count, so the values cannot be copied as one block.
TMatrix Rows(const TMatrix& info, std::size_t count) {
    TMatrix r{count, info.N, TVec(count * info.N)};
    for (std::size_t j = 0; j < info.N; ++j)
        for (std::size_t i = 0; i < count; ++i) r.V[i + count * j] = info(i, j);
    return r;
}

// The first K rows of the table are samples and the next Q rows are their standards. Status 1
// comes with a table of the K samples, status 0 with an empty one.
void StdResultsBody(int, mxArray** out, mxArray* const* in) {
    TMatrix pos = Of(Input(StdResultsR, in, 0));
    const double Kd = Scalar(StdResultsR, in, 5), Qd = Scalar(StdResultsR, in, 6);
    // The negated comparisons also refuse NaN. Zero is allowed for both counts, but fractions must
    // be stopped before the casts would cut them off.
    if (!(Kd >= 0) || !(Qd >= 0) || Kd != std::floor(Kd) || Qd != std::floor(Qd))
        mlfError("Subscript indices must either be real positive integers or logicals.");
    const auto K = static_cast<std::size_t>(Kd), Q = static_cast<std::size_t>(Qd);
    // Three columns are required because dissolving a group writes to columns 1 to 3. With K + Q =
    // 0 no row is touched, so a narrower table passes.
    if (K + Q > pos.M || (pos.N < 3 && K + Q > 0)) mlfError("Index exceeds matrix dimensions.");
    TVar sampleInfo, status;
    sampleInfo = mclCreateEmptyArray();
    status = mlfScalar(1);
    const std::set<double> stdGroups = Groups(pos, K, K + Q);
    // Equal sizes mean that every standard has a positive call of its own. With Q = 3, calls 1, 2,
    // 2 or 1, 2, 0 give only two groups and lead to rescoring; Q = 0 matches the empty set and
    // stays on this path.
    if (Q == stdGroups.size()) {
        const std::set<double> all = Groups(pos, 0, K);
        if (stdGroups.size() < all.size())
            for (double g : all) {
                if (stdGroups.count(g)) continue;
                // A group that holds no standard is dissolved.
                for (std::size_t i = 0; i < K; ++i)
                    if (pos(i, 0) == g) {
                        // The edit goes into pos, the local copy, before Rows takes the result
                        // from it, so the dissolved calls reach the output and the caller's matrix
                        // stays as it was.
                        pos.V[i] = 0;
                        pos.V[i + pos.M] = 1;
                        pos.V[i + 2 * pos.M] = 1;
                    }
            }
        TMatrix info = Rows(pos, K);
        for (std::size_t j = 0; j < Q; ++j) {
            // Calls are compared in pos and written to info, so one renumbering cannot feed the
            // next. With standards called 2 and 1, a sample called 2 becomes 1; comparing in info
            // would turn it back to 2 in the second pass.
            const double call = pos(K + j, 0);
            for (std::size_t i = 0; i < K; ++i)
                if (pos(i, 0) == call) info.V[i] = static_cast<double>(j + 1);
        }
        sampleInfo = NewArray(info);
    } else {
        // The standards follow the samples, so their 1-based numbers start at K + 1: K = 5 and Q =
        // 2 give 6 and 7, used as columns of the score matrix.
        TVec stdList(Q);
        for (std::size_t j = 0; j < Q; ++j) stdList[j] = static_cast<double>(K + j + 1);
        const TMatrix scores = Of(Input(StdResultsR, in, 1));
        const TMatrix rescored =
            ScoreCurves(stdList, scores, Scalar(StdResultsR, in, 3), Scalar(StdResultsR, in, 4));
        // The rescored table has one row per column of the score matrix, whose size need not agree
        // with the table checked above.
        if (K + Q > rescored.M) mlfError("Index exceeds matrix dimensions.");
        // ScoreCurves numbers groups by their place in stdList, so these calls already follow the
        // order of the standards and need no renumbering.
        if (Q == Groups(rescored, K, K + Q).size())
            sampleInfo = NewArray(Rows(rescored, K));
        else
            status = mlfScalar(0);
    }
    Move(out[0], sampleInfo);
    Move(out[1], status);
}

// ---- ScoreNeg2
void ScoreNegBody(int, mxArray** out, mxArray* const* in);
const char* const ScoreNegIn[] = {"TSet", "Flors", "ScoreFactor"};
const char* const ScoreNegOut[] = {"NegDist", "NegScore"};
const TRoutine ScoreNegR{LibraryName, "ScoreNeg2", 1, 3, 2, ScoreNegOut, ScoreNegBody, ScoreNegIn};

// Both outputs are rows with one value per column of Flors, whatever the length of TSet.
void ScoreNegBody(int, mxArray** out, mxArray* const* in) {
    const TVec tset = Doubles(Input(ScoreNegR, in, 0));
    const TMatrix flors = Of(Input(ScoreNegR, in, 1));
    TVec dist, score;
    ScoreNeg(tset, flors, Scalar(ScoreNegR, in, 2), dist, score);
    Set(out[0], NewRow(dist));
    Set(out[1], NewRow(score));
}

// ---- ComputeMaxShift2
void MaxShiftBody(int, mxArray** out, mxArray* const* in);
const char* const MaxShiftIn[] = {"TShift", "dT", "TSet", "M"};
const char* const MaxShiftOut[] = {"MaxShift"};
const TRoutine MaxShiftR{LibraryName, "ComputeMaxShift2", 1, 4, 1, MaxShiftOut, MaxShiftBody, MaxShiftIn};

// Only the ratio of TShift to dT is used, so the two must share a unit. TSet is read whole, the
// other inputs as scalars.
void MaxShiftBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], mlfScalar(ComputeMaxShift(Scalar(MaxShiftR, in, 0), Scalar(MaxShiftR, in, 1),
                                          Doubles(Input(MaxShiftR, in, 2)), Scalar(MaxShiftR, in, 3))));
}

// ---- ExtractDistVec2
void DistVecBody(int, mxArray** out, mxArray* const* in);
const char* const DistVecIn[] = {"DistMatrix"};
const char* const DistVecOut[] = {"DistVec"};
const TRoutine DistVecR{LibraryName, "ExtractDistVec2", 1, 1, 1, DistVecOut, DistVecBody, DistVecIn};

// A square matrix of m curves gives a row of m(m-1)/2 values, so 4 curves give 6; fewer than two
// rows raise an index error.
void DistVecBody(int, mxArray** out, mxArray* const* in) {
    Set(out[0], NewRow(ExtractDistVec(Of(Input(DistVecR, in, 0)))));
}

// ---- FindOutliers2
void OutliersBody(int, mxArray** out, mxArray* const* in);
const char* const OutliersIn[] = {"PositionScoreMatrix", "ScoreThreshold", "ResolutionThreshold"};
const char* const OutliersOut[] = {"GroupSet", "OutlierSet"};
const TRoutine OutliersR{LibraryName, "FindOutliers2", 1, 3, 2, OutliersOut, OutliersBody, OutliersIn};

// Each column number of the score matrix lands in exactly one of the two rows, in ascending order,
// and either row may be empty.
void OutliersBody(int, mxArray** out, mxArray* const* in) {
    TVec groupSet, outlierSet;
    FindOutliers(Of(Input(OutliersR, in, 0)), Scalar(OutliersR, in, 1), Scalar(OutliersR, in, 2), groupSet,
                 outlierSet);
    Set(out[0], NewRow(groupSet));
    Set(out[1], NewRow(outlierSet));
}

// ---- SortClusters2
void SortBody(int, mxArray** out, mxArray* const* in);
const char* const SortIn[] = {"Index"};
const char* const SortOut[] = {"SortedIndex"};
const TRoutine SortR{LibraryName, "SortClusters2", 1, 1, 1, SortOut, SortBody, SortIn};

void SortBody(int, mxArray** out, mxArray* const* in) {
    mxArray* index = Input(SortR, in, 0);
    // The renumbering comes first, so a bad label is refused before the duplicate is allocated.
    const TVec sorted = SortClusters(Doubles(index));
    // Duplicating the input gives the result its shape, so a row stays a row, and the caller's own
    // array is not written to.
    mxArray* r = mxDuplicateArray(index);
    // The labels are doubles, so a duplicate of another class cannot take them through mxGetPr and
    // is replaced by a new double matrix.
    if (!mxIsDouble(r)) {
        mxDestroyArray(r);
        r = NewMatrix(mxGetM(index), mxGetN(index), sorted);
    } else if (!sorted.empty()) {
        std::copy(sorted.begin(), sorted.end(), mxGetPr(r));
    }
    Set(out[0], r);
}

// ---- ChooseStds2
void ChooseBody(int, mxArray** out, mxArray* const* in);
// ResThreshold is accepted as the sixth input but is not read by the body.
const char* const ChooseIn[] = {"Clusters", "NumClusters", "DistanceMatrix", "ScoreMatrix", "ScoreThreshold",
                                "ResThreshold"};
const char* const ChooseOut[] = {"StdSet", "MaxSimilarity"};
const TRoutine ChooseR{LibraryName, "ChooseStds2", 1, 6, 2, ChooseOut, ChooseBody, ChooseIn};

void ChooseBody(int, mxArray** out, mxArray* const* in) {
    double maxSimilarity = 0;
    bool hasMax = false;
    const TVec stdSet = ChooseStds(Doubles(Input(ChooseR, in, 0)), Scalar(ChooseR, in, 1),
                                   Of(Input(ChooseR, in, 2)), Of(Input(ChooseR, in, 3)), Scalar(ChooseR, in, 4),
                                   maxSimilarity, hasMax);
    Set(out[0], NewColumn(stdSet));
    // An empty array says that no similarity exists, which keeps it apart from the 0 reported when
    // there was only one cluster.
    Set(out[1], hasMax ? mlfScalar(maxSimilarity) : mclCreateEmptyArray());
}

} // namespace

} // namespace ScanCore::Clustering

using namespace ScanCore::Clustering;

// The first output is the return value and further ones go through leading pointers. This routine
// has no further output, so a single null fills the array, which C++ does not allow to have zero
// length.
TN_CALIB_EXPORT mxArray* mlfScoreCurves2(mxArray* StdSet, mxArray* PositionScoreMatrix, mxArray* NegScore,
                                         mxArray* ScoreThreshold, mxArray* ResThreshold) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[5] = {StdSet, PositionScoreMatrix, NegScore, ScoreThreshold, ResThreshold};
    return ArrayEntry(ScoreCurvesR, none, ins);
}
// The mlx form takes counted argument arrays, so all routines share one signature and can be
// called by name through feval.
TN_CALIB_EXPORT void mlxScoreCurves2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(ScoreCurvesR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfExtractStdResults2(mxArray** Status, mxArray* PosSampleInfo, mxArray* ScoreMatrix,
                                               mxArray* NegScore, mxArray* Threshold, mxArray* Resolution,
                                               mxArray* K, mxArray* Q) {
    mxArray** outs[1] = {Status};
    // The order must be that of StdResultsIn, since the body finds K at position 5 and Q at
    // position 6.
    mxArray* ins[7] = {PosSampleInfo, ScoreMatrix, NegScore, Threshold, Resolution, K, Q};
    return ArrayEntry(StdResultsR, outs, ins);
}
TN_CALIB_EXPORT void mlxExtractStdResults2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(StdResultsR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfScoreNeg2(mxArray** NegScore, mxArray* TSet, mxArray* Flors, mxArray* ScoreFactor) {
    mxArray** outs[1] = {NegScore};
    mxArray* ins[3] = {TSet, Flors, ScoreFactor};
    return ArrayEntry(ScoreNegR, outs, ins);
}
TN_CALIB_EXPORT void mlxScoreNeg2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(ScoreNegR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfComputeMaxShift2(mxArray* TShift, mxArray* dT, mxArray* TSet, mxArray* M) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[4] = {TShift, dT, TSet, M};
    return ArrayEntry(MaxShiftR, none, ins);
}
TN_CALIB_EXPORT void mlxComputeMaxShift2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(MaxShiftR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfExtractDistVec2(mxArray* DistMatrix) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[1] = {DistMatrix};
    return ArrayEntry(DistVecR, none, ins);
}
TN_CALIB_EXPORT void mlxExtractDistVec2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(DistVecR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfFindOutliers2(mxArray** OutlierSet, mxArray* PositionScoreMatrix,
                                          mxArray* ScoreThreshold, mxArray* ResolutionThreshold) {
    mxArray** outs[1] = {OutlierSet};
    mxArray* ins[3] = {PositionScoreMatrix, ScoreThreshold, ResolutionThreshold};
    return ArrayEntry(OutliersR, outs, ins);
}
TN_CALIB_EXPORT void mlxFindOutliers2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(OutliersR, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfSortClusters2(mxArray* Index) {
    mxArray** none[1] = {nullptr};
    mxArray* ins[1] = {Index};
    return ArrayEntry(SortR, none, ins);
}
TN_CALIB_EXPORT void mlxSortClusters2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(SortR, nlhs, plhs, nrhs, prhs);
}

// MaxSimilarity is the second output although it is the first parameter; the standards themselves
// are returned.
TN_CALIB_EXPORT mxArray* mlfChooseStds2(mxArray** MaxSimilarity, mxArray* Clusters, mxArray* NumClusters,
                                        mxArray* DistanceMatrix, mxArray* ScoreMatrix, mxArray* ScoreThreshold,
                                        mxArray* ResThreshold) {
    mxArray** outs[1] = {MaxSimilarity};
    mxArray* ins[6] = {Clusters, NumClusters, DistanceMatrix, ScoreMatrix, ScoreThreshold, ResThreshold};
    return ArrayEntry(ChooseR, outs, ins);
}
TN_CALIB_EXPORT void mlxChooseStds2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(ChooseR, nlhs, plhs, nrhs, prhs);
}
