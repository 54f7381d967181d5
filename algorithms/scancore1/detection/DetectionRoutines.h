#pragma once
// The crossing-point routines of the curve-detection family (CPFinder2 with its preparation, saturation
// estimate and curve checks; SplineCalc2 with its filters and its own simplex minimiser): compiled once and
// carried by every library that holds them (ScanCore1, CrossPoint12, AmpDetector13). The values work as plain
// vectors (one curve a column); the entries wrap them in the run time's arrays.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"

#include <functional>
#include <string>
#include <vector>

extern "C" {
void mlxCPFinder2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxSplineCalc2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxCPFinder(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxSplineCalc(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
}

namespace ScanCore::Detection {

using TVec = std::vector<double>;

// ---- filters of the spline method
TVec ExpandArray(const TVec& data);
TVec ContractArray(const TVec& data, double n);
TVec FourierSmoothingThreshhold(const TVec& data, double threshhold);
TVec FourierSmoothingNodes(const TVec& data, double numNodes);
TVec DiffusionFilter(const TVec& data, double iter, double scale);
TVec SampledSecondDerivative(const TVec& v);

// ---- the spline method: parameter vectors are (m1, b1, m2, b2, x1, x2)
double ErrorFunction(const double* s, const double* x, const double* y, const double* weight, std::size_t m);
// No real maximum: minus infinity, or plus infinity with noMaximumPositive (the crossing-point library's build).
double D2Max(const double* s, bool noMaximumPositive = false);
double C2Fit(double x, const double* s);
// Method text as given ("Calc1", "Calc2" or a leading part); special < 0 for an empty flag.
double SplineCalc2(const std::string& whichCall, const TVec& x, const TVec& y, int special, const double* newX1,
                   bool noMaximumPositive = false);
// The crossing-point library's build of the spline method: plus infinity where the blend has no maximum.
double SplineCalc(const std::string& whichCall, const TVec& x, const TVec& y, int special, const double* newX1);

// ---- the simplex minimiser carried beside the method. p holds mpts rows of ndim values by columns.
struct TAmoebaData {
    const double* X;
    const double* Y;
    const double* Weight;
    std::size_t M;
    bool Ascending = false; // X finite and ascending: the misfit may take its readings by runs
};
using TObjective = double (*)(const double* s, const TAmoebaData& data);
struct TAmoebaResult {
    int Result = 0;
    double NumIterations = 0;
    double Passes = 0;
};
TAmoebaResult Amoeba(TVec& p, std::size_t mpts, std::size_t ndim, TVec& y, double tolerance, TObjective shrink,
                     const TAmoebaData& data);
double AmoTry(double fac, TVec& p, std::size_t mpts, TVec& psum, TVec& y, std::size_t ndim, std::size_t ihi,
              double& numIterations, const TAmoebaData& data);
TVec GetSums(const TVec& p, std::size_t mpts, std::size_t ndim);
double SplineObjective(const double* s, const TAmoebaData& data);

// ---- the finder's preparation, saturation estimate and curve checks (one sample a column of M values)
struct TPrepared {
    std::size_t M = 0, S = 0;
    TVec Fx, Fraw, Fy, F1y, F2y; // M x S by columns
    TVec BGStart, BGStop;        // S values
    double AllSampleBGSD = 0;
};
void PseudoSavitzkyGolay(const double* y, std::size_t m, int degree, int frame, double* sY, double* sYp,
                         double* sYpp);
// Its two derivatives alone (sYp, sYpp), for a caller that has the smoothed curve or does not need it.
void SavitzkyGolayDerivatives(const double* y, std::size_t m, int degree, int frame, double* sYp, double* sYpp);
double SampledSNRatio(const double* y, std::size_t n);
TVec DiffusionFilter2(const TVec& data, double iter, double scale);
TPrepared CachePrepare(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s);
// The same into r, whose buffers are reused (every field is set).
void CachePrepare(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s, TPrepared& r);
// The same, with aside() done beside the first pass over the samples when the plate is shared among threads (work
// of the caller's that needs none of the preparation and raises no error here). Whether aside() was done: when
// not (one thread, or it failed), the caller does it in its own place.
bool CachePrepare(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s, TPrepared& r,
                  const std::function<void()>& aside);
void Dydt(const TVec& scale, double eff, double& energy, const TVec& fdata, std::size_t m, std::size_t s,
          TVec& dScale, double& dEff);
void ScaleSample(const TVec& fluor, std::size_t m, std::size_t s, TVec& saturation, TVec& sn);

struct TMinMax {
    double FMin, FMax, F1Max, F2Min, F2Max;
};
TVec TrimInitialGarbage(const double* data, std::size_t m, double& index);
TMinMax CalculateMinMax(const double* fy, const double* f1y, const double* f2y, std::size_t m);
// F2Max is NaN when the status given was not 0 (the value is not produced).
double CheckCompleteReaction(double& status, const double* fy, const double* f1y, const double* f2y, std::size_t m,
                             bool relaxed);
struct TPulse {
    double Result, Status, CP;
};
TPulse FitF2Pulse(const double* fx, const double* f2y, std::size_t m, double f2Max);
double CheckSignificance(const double* fx, const double* fraw, const double* fy, const double* f1y,
                         const double* f2y, std::size_t m, double bgStart, double bgStop, double allSampleBGSD);
// A curve (cycle numbers and readings) whose departure from a straight line stays within its own reading noise
// shows no reaction, whatever the other curves of its plate; false where the noise cannot be measured.
bool RiseWithinNoise(const double* fx, const double* fraw, std::size_t m);
void CheckAgainstMaximum(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s, TVec& cp);

// The finder: an empty text and the crossing points, or the text of the check that failed (points empty), or
// the trapped failure's text with the points as they stood.
struct TFinderResult {
    TVec CP;
    std::vector<TVec> Status; // per sample: one code, or the pair (cpsPunt, cpsComplete)
    bool Empty = true;
    std::string ErrMsg;
    std::string Trapped; // the run time's text of the trapped failure (empty when none)
};
TFinderResult CPFinder2(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s, std::size_t cycleM,
                        std::size_t cycleS);
// The crossing-point library's build: the same method and checks, its spline build, and the bare trap text
// "Matlab error in Cp Finder" (no run-time message appended).
TFinderResult CPFinder(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s, std::size_t cycleM,
                       std::size_t cycleS);

// Status codes and the finder's module values.
constexpr double cpsIncomplete = 1, cpsNegative = 2, cpsPunt = 3, cpsUnknown = 5, cpsComplete = 6;
constexpr double NumStdDev = 4, WindowSize2 = 4;

// A local routine's feval entry: its own argument-count texts ("<module>/<local>", its declaration line),
// a variable side (count < 0) unchecked.
struct TLocal {
    const char* Module;
    const char* Name;
    int Line;
    int NIn, NOut;
    TBody Body;
};
void LocalEntry(const TLocal& r, int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
// A local routine of CPFinder2 or SplineCalc2 by name (null when there is none): the builds of the crossing-point
// library name the same routines under their own.
const TLocal* LocalOf(const char* name);

// Values of an array as a vector; a scalar input; results back as arrays.
TVec Vec(mxArray* a);
double Scalar(mxArray* a, const char* name);

} // namespace ScanCore::Detection

namespace ScanCore::Detection {
// The local-routine tables of the two routines (ended by an entry without a name), for the library's record.
extern const mlfFunctionTableEntry CPFinder2Locals[];
extern const mlfFunctionTableEntry SplineCalc2Locals[];
// The same local routines under CPFinder and SplineCalc (their count texts name those; D2Max's answer without a
// maximum is plus infinity there).
extern const mlfFunctionTableEntry CPFinderLocals[];
extern const mlfFunctionTableEntry SplineCalcLocals[];
} // namespace ScanCore::Detection
