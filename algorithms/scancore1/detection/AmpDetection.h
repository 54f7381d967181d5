#pragma once
// The amplification and melt-curve detectors of the curve-detection family: the feature scores of one curve,
// the obvious-call screens, the spike filter and boundary test, the saturating fit, both amplification
// detectors and the melt-curve presence detector. Compiled once with the crossing-point routines and carried
// by every library that holds them; values are plain vectors (a matrix M rows by S columns, stored by
// columns).

#include "algorithms/scancore1/detection/DetectionRoutines.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ScanCore::Detection {

// A matrix of doubles stored by columns.
struct TMat {
    std::size_t M = 0, S = 0;
    TVec V;
    TMat() = default;
    TMat(std::size_t m, std::size_t s, double fill = 0) : M(m), S(s), V(m * s, fill) {}
    double& operator()(std::size_t i, std::size_t j) { return V[i + j * M]; }
    double operator()(std::size_t i, std::size_t j) const { return V[i + j * M]; }
    double* Col(std::size_t j) { return V.data() + j * M; }
    const double* Col(std::size_t j) const { return V.data() + j * M; }
    TVec Column(std::size_t j) const { return TVec(Col(j), Col(j) + M); }
};

// ---- small numerics shared by the detectors
struct TLine {
    double Slope, Intercept;
    double At(double x) const { return Slope * x + Intercept; }
};
TLine LineFit(const double* x, const double* y, std::size_t n); // least squares; NaN data give NaN
double SampleStd(const double* v, std::size_t n);               // normalised by n - 1; one value gives 0
double MedianOf(TVec v);                                        // NaN when any value is NaN
// The cubic smoothing spline (weights w, null for ones) through distinct ascending sites, valued at its
// sites.
TVec SmoothAtSites(const TVec& x, const TVec& y, const TVec* w, double p);
// The twelve-pass smoothing of every column (rows 1 and M kept).
TMat TwelvePass(const TMat& f);
// The 3 x 3 system a x = b (a by columns) for k right-hand sides (b 3 x k by columns), row pivoting; a
// singular system gives infinite or NaN values.
TVec Solve3(std::array<double, 9> a, TVec b, std::size_t k);
// Each column less its quadratic least-squares fit over 1 .. M.
TVec Detrend2(const double* f, std::size_t m);

// ---- feature scores of one curve
double Change(const TVec& f);
double NonLinearity(const TVec& f);
double Efficiency(const TVec& f);
double BrantTest(const TVec& f);
double Noise(const TVec& f);
double NoiseSignalRatio(const TVec& f);
TVec Inflection(const TVec& f); // empty when the curve is too short for a single window
struct TSmoothFit {
    TVec X, Y, W; // unique sites, run means and run lengths
};
TSmoothFit UniqueRuns(const TVec& x, const TVec& y);

// ---- obvious-call screens (Signal: NaN undecided, 1, -1, 0)
void DecreaseAll(const TMat& f, TVec& signal);
TMat LinearSignal(const TMat& f);
void SNCall(const TMat& f, TVec& signal);
TVec ObviousCall(const TMat& f, TVec& signal); // FluorChange
void D2Call(const TMat& f, TVec& signal);
struct TCPScore {
    double Score, Cp;
};
TCPScore CPScore(const TVec& cycle, const TVec& fluor, double deltaF);

// ---- spike filter and boundary test
bool FilterOutliers(const TVec& cycle, TVec& fluor, const TVec& smooth, double noise);
struct TBoundary {
    double Flag, Cout;
};
TBoundary BoundaryCp(const TVec& scaled);

// ---- the saturating fit
struct TSatFit {
    TVec Fit;
    double Rate = 0, Scales = 0, Z0 = 0;
    TVec Cp;
};
TSatFit SaturatingFit(const TVec& unscaled);
void Dfdt(double z0, double a, const TVec& x, double& vener, double& dVenergy);
TSatFit ProjectF(TVec f);

// ---- the detectors
struct TCalls {
    TVec Call, CallScore, Early;
    std::string ErrMsg;
    TVec T1, T2,
        NoiseMagnitude; // the current detector's two screening tests and noise per sample (not returned)
};
TCalls Detector2(const TMat& fluor);
// The leaning-negative rule's measure: the median distance of the smoothed curve from its straight line, in
// units of the curve's noise (above 100 the sample is made uncertain).
double LineDeparture(const double* smooth, std::size_t m, double noiseMagnitude);
TCalls Detector(const TVec& weights, const TMat& fluor);
// The weight row for a machine key and bias: 0 with the row, 1 for an unknown key, 2 for a row outside the
// table.
int ScoreWeights(const std::string& machine, double bias, TVec& weights);
// The amplification entry's work: the weight row, either detector, certainty and flags, and the numbered
// texts (6201 for an unknown key; 6200 with the run time's message for any error, Early as it stood). Each curve
// is screened on its own first (screenCurves): unsound readings leave it undecided and uncertain, a shape without
// reaction makes it negative, and a run of fewer than 11 cycles gets the user's text; a curve the one-by-one
// detector fails on is left undecided alone.
// beforeWork runs first inside the trap (the entry's debug file).
// The entry's texts: an unknown key, a trapped failure (followed by Separator and the run time's message). A
// library carrying the routines may define its own PcrTexts; the numbered texts are the default.
struct TPcrTexts {
    const char* Unknown;
    const char* Failure;
    const char* Separator;
};
extern const TPcrTexts PcrTexts;
struct TPcrResult {
    TVec Call, CallScore, Early, Certainty, SampleFlag;
    std::string ErrMsg;
};
TPcrResult PCRDetectorRun(const TMat& fluor, const std::string& machine, double bias, bool highConfidence,
                          const std::function<void()>& beforeWork = {}, bool screenCurves = true);
struct TMeltCalls {
    TVec NegFlag, NegDist, NegScore;
};
struct TMeltThresholds {
    double Curve, NegScore, WeakScore;
};
TMeltThresholds MeltThresholds(const std::string& chemistry);
TMeltCalls MeltCurveDetector(const TMat& realFlors, TMat flors, const TMeltThresholds& t, bool sybr);

// The entries' record for a library's routine table.
extern const mlfFunctionTableEntry AmpRoutines[];
extern const int AmpRoutineCount;

} // namespace ScanCore::Detection
