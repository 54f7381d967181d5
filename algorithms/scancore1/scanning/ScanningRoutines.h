#pragma once
// The scanning-side routines of the melt-analysis library: their feval entries (for the library's routine
// table) and what other routines of the library call directly.

#include "platform/mx/mx.h"

#include <vector>

extern "C" {
void mlxSNRNegativeFilter(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTempOffsetHigh2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTempOffsetLow2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxCrossing2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltSmoother(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxAnalyzeStandards(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxAnalyzeStandards2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxScoreCurves2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxExtractStdResults2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxScoreNeg2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxComputeMaxShift2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxExtractDistVec2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxFindOutliers2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxSortClusters2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxChooseStds2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxGroupCurves2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmGroupDivision2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmGroupReCombination2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltTyper_Interface2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxGroupScanningCurves(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxExtractScanningStdResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxScanning_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxLinkage(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxCluster(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
}

namespace ScanCore {
// The 1-based positions k of a curve S (level 0) where S(k+1) * S(k) <= 0, ascending.
std::vector<double> Crossings(const double* s, std::size_t n);
} // namespace ScanCore

#include <utility>

namespace ScanCore::Offsets {
// Outputs 2 and 3 of TempOffsetHigh2 (high) or TempOffsetLow2 on plain values, as a call by name gives them: the
// temperature column, the negated derivatives (a column of the temperatures' length per sample, K samples) and the
// flag; the peak is empty or one value. A failure raises the run time's error as the routine does.
std::pair<std::vector<double>, double> PeakAndZero(bool high, std::vector<double> temps, std::vector<double> negD,
                                                   std::size_t K, double flag);
} // namespace ScanCore::Offsets

#include <cstddef>
#include <vector>

namespace ScanCore::Smoother {
// The melt smoother with a grid of numPoints temperatures and the spline parameter 1 - smoothParam (the library
// entry uses 128 and 0.2): the grid column, the smoothed and derivative curves (numPoints by curves) and the
// noise column, in that order; a failure raises the run time's error.
void Smooth(mxArray* temps, mxArray* flors, std::size_t numPoints, double smoothParam,
            std::vector<mxArray*>& outputs);
} // namespace ScanCore::Smoother
