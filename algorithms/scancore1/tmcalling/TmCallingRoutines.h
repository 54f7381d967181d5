#pragma once
// The Tm-calling routines of the melt-analysis library: their feval entries (for the library's routine table)
// and what other routines of the library call directly.

#include "platform/mx/mx.h"

#include <vector>

extern "C" {
void mlxMeltAnalysisParams(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxVKTFindMelt(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxComputeShoulders(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxRescaleValidate(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxRescaleTmResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxFitThisNumberOnly(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxFitObjectiveFunction(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmValidateResults(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltCurveAnalysis(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxMeltCurveJiggle(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxAdjustMelts(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxScanPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmGrouping(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmCalling_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
}

namespace ScanCore {
// The shoulder code of every peak position tm (fractions of the range) on the peak curve dFpeak.
std::vector<double> Shoulders(const std::vector<double>& tm, double dT, const std::vector<double>& dFpeak);
} // namespace ScanCore

namespace ScanCore {
// The piecewise cubic Hermite interpolation (shape-preserving slopes) of the nodes x, y at the points q, as the run
// time's interp1 'cubic' gives it, from the slopes of the two nodes around each point only. False (out untouched)
// when the nodes are not at least three finite, strictly ascending values with as many y values: the run time's
// own routine then answers (or refuses).
bool CubicAt(const double* x, const double* y, std::size_t n, std::size_t ny, const std::vector<double>& q,
             std::vector<double>& out);
} // namespace ScanCore

namespace ScanCore {
// RescaleTmResults on plain values, as the routine answers when called with them (the peak curve dFpeakIn may be
// null: a column of dFpeak): the results block by columns of five, and its column count.
// The median of a column of values (at least one) as the run time's median gives it, found the same way: the first
// NaN when it holds one, else the middle value (the mean of the two middle ones for an even count) by selection.
double ColumnMedian(std::vector<double> values);
std::vector<double> RescaledResults(const std::vector<double>& tmIn, const std::vector<double>& areaIn,
                                    const std::vector<double>& widthIn, mxArray* tempsIn,
                                    const std::vector<double>& temps, mxArray* dFpeakIn,
                                    const std::vector<double>& dFpeak, const std::vector<double>& dFbest,
                                    const std::vector<double>& dFluors, bool tmFlag, std::size_t& cols);
} // namespace ScanCore
