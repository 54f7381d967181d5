#pragma once
// What the routines of MeltGenotyper2 share: the library's name (every entry checks that the library started),
// its global arrays, its routines' frames and small value helpers as the run time computes them.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace MeltGenotyper2 {

using namespace CalibFrame;
using ArrayValues::At;
using ArrayValues::Doubles;
using ArrayValues::NaN;
using ArrayValues::NewColumn;
using ArrayValues::NewMatrix;
using ArrayValues::NewRow;
using TVec = std::vector<double>;

inline constexpr char LibraryName[] = "MeltGenotyper2";

// The library's global arrays, in the order of its record.
extern const TGlobalDecl GF, GFapprox, GFback, GMaxAnneal, GNumStdDev, GSYBRSettings, GT, GTau, GTmFlag,
    GTmSpecified, GUseCMeltPeakTm, GWindowSize, GWindowSize2, Gcps2ndDer, GcpsComplete, GcpsIncomplete,
    GcpsNegative, GcpsPunt, GcpsUnknown, GnumFunEvals;
// The library's globals as one run of slots (a piece of a plate's work running on a thread keeps its own copies).
constexpr std::size_t GlobalCount = 20;
mxArray** GlobalSlots();

// The routines built so far, each with its module's start and stop.
extern const TRoutine MeltAnalysisParamsRoutine, FitThisNumberOnlyRoutine, FitObjectiveRoutine, FminRoutine,
    RescaleBestFitRoutine, RescaleTmResultsRoutine, ComputeShouldersRoutine, TmValidateResultsRoutine;
void StartMeltAnalysisParams();
void StopMeltAnalysisParams();
void StartFitThisNumberOnly();
void StopFitThisNumberOnly();
void StartFitObjective();
void StopFitObjective();
void StartFmin();
void StopFmin();
void StartRescaleBestFit();
void StopRescaleBestFit();
void StartRescaleTmResults();
void StopRescaleTmResults();
void StartComputeShoulders();
void StopComputeShoulders();
void StartTmValidateResults();
void StopTmValidateResults();

// The fit drivers and the start values of the melt-curve analysis.
extern const TRoutine MeltCurveFitRoutine, FitNPeaksRoutine, CombinePeaksRoutine, AbandonFitRoutine,
    VKTFindMeltRoutine, TmValidateInputRoutine, CompareToMeltRoutine, CheckNextSYBRRoutine;
void StartMeltCurveFit();
void StopMeltCurveFit();
void StartFitNPeaks();
void StopFitNPeaks();
void StartCombinePeaks();
void StopCombinePeaks();
void StartAbandonFit();
void StopAbandonFit();
void StartVKTFindMelt();
void StopVKTFindMelt();
void StartTmValidateInput();
void StopTmValidateInput();
void StartCompareToMelt();
void StopCompareToMelt();
void StartCheckNextSYBR();
void StopCheckNextSYBR();

// The first-generation Tm calling: the analysis of one curve, the block of at most 96 curves and the entry.
extern const TRoutine MeltCurveAnalysisRoutine, FastTmFinderRoutine, TmCallingRoutine;
void StartTmCalling();
void StopTmCalling();

// The peak candidates of a scaled melt curve: positions (point index / M) and relative areas, largest first, in
// MaxNumMelts + 1 places; FailFlag 1 when that many or more were found; Found: every candidate position (points).
// Largest and LargestAreas: the places filled in the same way whatever the count (the largest shares first).
struct TPeakCandidates {
    TVec Temps, Areas, Found, Largest, LargestAreas;
    double FailFlag = 1;
};
TPeakCandidates FindMeltCandidates(const TVec& data, double maxNumMelts, bool sybr);
// 1 when the curve's largest rise (from point 10 on, a rising tail taken off) exceeds its largest fall.
double RisingCurve(const TVec& flors);
// The built-in melt shapes (128 points each, curve after curve) and their melt positions (six places, NaN unused).
struct TKnownShapes {
    TVec Curves;
    std::vector<std::vector<double>> Positions;
};
TKnownShapes SyntheticMeltShapes();
// The melt positions of the known shape that matches the curve, {NaN} when none does or the shape file cannot be
// read from the working folder; bestError (may be null) receives the smallest error.
TVec CompareToKnownMelts(const TVec& scaleFluors, double* bestError);

// The run time's max and min of a list: NaN ignored, NaN when all are NaN, empty gives NaN here (callers check).
inline double Max(const TVec& v) {
    double m = NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(m) || x > m)) m = x;
    return m;
}
inline double Min(const TVec& v) {
    double m = NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(m) || x < m)) m = x;
    return m;
}
// max(a, b) and min(a, b) of two scalars: a NaN operand gives the other value.
inline double MaxPair(double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
inline double MinPair(double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}
inline double Sum(const TVec& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}
// Nearest integer, halves away from zero.
inline double RoundAway(double v) {
    return std::round(v);
}
// True when an if or while takes the value as true: not empty and every element nonzero.
inline bool IsTrue(const TVec& v) {
    return ArrayValues::IsTrue(v);
}
// v == s element by element, decided as an if decides it.
inline bool Equals(const TVec& v, double s) {
    if (v.empty()) return false;
    for (double x : v)
        if (!(x == s)) return false;
    return true;
}

// A field of a structure (the run time's error for a field that does not exist).
inline TVec Field(mxArray* s, const char* name) {
    TVar v;
    v = mlfGetField(s, name);
    return Doubles(v);
}
inline double ScalarField(mxArray* s, const char* name) {
    const TVec v = Field(s, name);
    if (v.empty()) mlfError("Index exceeds matrix dimensions.");
    return v[0];
}

// A global as a routine that declares it sees it: [] until first assigned (declaring it creates it empty).
inline mxArray* GlobalArray(const TGlobalDecl& g) {
    mxArray* v = *Place(g);
    return v ? v : mclCreateEmptyArray();
}
inline TVec GlobalValues(const TGlobalDecl& g) {
    mxArray* v = *Place(g);
    return v ? Doubles(v) : TVec{};
}

// Central difference with spacing h: (y(r+1) - y(r-1)) / 2h inside, the end samples copy their neighbours; fewer
// than two samples index outside the curve.
inline TVec CentralDifference(const TVec& y, double h) {
    const std::size_t m = y.size();
    TVec d(m, 0.0);
    for (std::size_t r = 1; r + 1 < m; ++r) d[r] = (y[r + 1] - y[r - 1]) / (2 * h);
    if (m < 2) mlfError("Index exceeds matrix dimensions.");
    d[0] = d[1];
    d[m - 1] = d[m - 2];
    return d;
}

// The value of FitObjectiveFunction for X against the given fit state; fapprox and fback receive the model
// curve and its background slope (M values each). Raises the run time's errors for a state the model cannot use.
struct TFitState {
    const double* F;
    const double* Tau;
    std::size_t M;
    double MaxAnneal;
    double TmFlag;
    TVec TmSpecified;
    double SybrLimit; // SYBRSettings(1)
};
bool ObjectiveValue(const TFitState& s, const TVec& X, double& err, double* fapprox, double* fback);
double ReciprocalCondition(const double* a, std::size_t n); // n <= 5
void SolveLU(const double* a, std::size_t n, const double* b, double* x);

} // namespace MeltGenotyper2
