#pragma once
// The first-generation melt typing on plain values (MeltTyping.cpp): curve grouping with its standards, the typing
// of samples with optional standard curves, the fit score and the Tm-value check of a group. Matrices by columns;
// sample numbers and positions are 1-based doubles.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"
#include "algorithms/scancore1/scanning/ClusterHelpers.h"

namespace MeltGenotyper2::Typing {

struct TGrouping {
    ScanCore::Clustering::TMatrix SFlors, Dist, Scores;
    TVec NegScore, StdSet;
    std::size_t Tries = 0; // group counts tried
};

struct TTyping {
    ScanCore::Clustering::TMatrix SampleInfo; // S x 3 (empty after a failure)
    double NGroups = 0;
    TVec StdSet;
    bool HasStdSet = false; // false: the typing failed before it chose standards
    std::string ErrMsg;
    std::size_t Tries = 0;
};

TVec ChooseStds(const TVec& clusters, std::size_t numGroups, const ScanCore::Clustering::TMatrix& dist,
                const ScanCore::Clustering::TMatrix& scores, TVec& maxSimilarity);
TGrouping GroupCurves(const TVec& T, const ScanCore::Clustering::TMatrix& flors, const TVec& tRange, double tShift,
                      double scoreThreshold, double resThreshold, double minGroups, double maxGroups,
                      double scoreFactor);
TTyping ExtractStdResults(const ScanCore::Clustering::TMatrix& posInfo, const TVec& nonNegs, const TVec& negs,
                          std::size_t kpos, const TVec& negStdList);
// Never raises: a failure is ErrMsg "Matlab error in Genotyping" with NGroups 0 and no rows.
TTyping MeltTyper(const TVec& temps, const ScanCore::Clustering::TMatrix& flors, const TVec& call, mxArray* stdTemps,
                  mxArray* stdFlors, const TVec& tempRange, double threshold, double resolution, double sensitivity,
                  mxArray* maxPossibleSamples);
// The fit's score from the typing of data and fit: empty when the typing failed.
TVec FitScore(const TTyping& t);
void ValidateTmValues(const TVec& temps, const ScanCore::Clustering::TMatrix& fitFluor,
                      const ScanCore::Clustering::TMatrix& fluor, const TVec& stdFluor, double stdError,
                      const TVec& sampleTms, std::size_t P, const TVec& stdTms, double tmThreshold,
                      const TVec& grouped, TVec& accepted, TVec& rejected);

} // namespace MeltGenotyper2::Typing

namespace MeltGenotyper2 {
extern const TRoutine *const GroupCurvesRoutine, *const ChooseStdsRoutine, *const ExtractStdResultsRoutine,
    *const MeltTyperRoutine, *const FitEvalRoutine, *const ValidateTmValuesRoutine, *const MeltDetectorInterfaceRoutine,
    *const ScoreCurvesRoutine, *const ScoreNegRoutine, *const ComputeMaxShiftRoutine, *const ExtractDistVecRoutine,
    *const SortClustersRoutine, *const LinkageRoutine, *const ClusterRoutine;
} // namespace MeltGenotyper2

extern "C" {
void mlxGroupCurves(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxChooseStds(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxExtractStdResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltTyper_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxFitEval(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxValidateTmValues(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltDetectorInterface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxScoreCurves(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxScoreNeg(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxComputeMaxShift(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxExtractDistVec(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxSortClusters(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxAnalyzeStandards(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltSmoother(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
}
