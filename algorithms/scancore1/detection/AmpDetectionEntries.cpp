// The entries of the amplification and melt detectors and of the routines they build on (the array entry
// mlf..., the feval entry mlx... with its argument-count texts): values in and out of the run time's arrays.

#include "algorithms/scancore1/detection/AmpDetection.h"

#include <cmath>
#include <string>

namespace ScanCore::Detection {

namespace {

// Lets the run time call the numeric detector routines with its own arrays. Each routine has a
// body that turns input arrays into plain vectors or matrices, calls the numeric code and sets new
// arrays as outputs, and a constant record that ties this body to the routine's name, counts and
// argument names. The record serves two exported forms: the mlx form hands it to FevalEntry and
// the mlf form to ArrayEntry, so both share one body. Bodies address arguments by position, so the
// name lists and the argument arrays of the mlf forms must keep the same order.
TMat MatOf(mxArray* a) {
    TMat m;
    m.M = mxGetM(a);
    // Dividing the element count by the rows folds further dimensions into columns: 40 by 8 by 2
    // gives S = 16. An empty array may have no rows to divide by, so its column count is read
    // directly.
    m.S = mxGetNumberOfElements(a) ? mxGetNumberOfElements(a) / m.M : mxGetN(a);
    m.V = Doubles(a);
    return m;
}
mxArray* ArrayOf(const TMat& m) {
    return NewMatrix(m.M, m.S, m.V);
}

// Gives the text of a character array; a null pointer, an array of another type and an empty array
// all give an empty string, so callers may pass an optional argument straight in.
std::string TextOf(mxArray* a) {
    if (!a || !mxIsChar(a) || mxIsEmpty(a)) return "";
    char* s = mxArrayToString(a);
    // The text is copied into the string before the run time's buffer is freed, and a null buffer
    // becomes an empty string.
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

// Copies the incoming calls and insists on at least one for each of the s curves, because the
// screens index them by column. Surplus values are kept, so the result can still have the shape of
// the input.
TVec SignalOf(mxArray* a, std::size_t s) {
    TVec v = Doubles(a);
    if (v.size() < s) mlfError("Index exceeds matrix dimensions.");
    return v;
}

// A row of calls in the shape of the given one.
mxArray* SignalArray(const TVec& v, mxArray* like) {
    mxArray* a = NewRow(v);
    // The given shape is used only if the element count agrees, so an 8 by 1 signal comes back as
    // 8 by 1 and not as a row. The row made first is destroyed before its pointer is replaced.
    if (like && mxGetNumberOfElements(like) == v.size()) {
        mxDestroyArray(a);
        a = NewMatrix(mxGetM(like), mxGetN(like), v);
    }
    return a;
}

// The record goes along with the index, so that Input has the routine's name and argument names at
// hand.
mxArray* In(const TRoutine& r, mxArray* const* in, int k) {
    return Input(r, in, k);
}

// ---- one-curve feature scores

#define TN_FEATURE(name, line, expr)                                                                         \
    const char* const name##In[] = {"F"};                                                                    \
    const char* const name##Out[] = {"Score"};                                                               \
    void name##Body(int, mxArray** out, mxArray* const* in);                                                 \
    const TRoutine name##R{LibraryName, #name, line, 1, 1, name##Out, name##Body, name##In};                 \
    void name##Body(int, mxArray** out, mxArray* const* in) {                                                \
        const TVec f = Doubles(In(name##R, in, 0));                                                          \
        expr;                                                                                                \
    }

// Each use defines the name lists, the body and the record (the name with R added) of one feature.
// The macro declares the body before the record, since the record needs its address, and defines
// it afterwards, since the body reads the record. Inflection is the exception among the
// expressions: a curve too short for a window gives no scores, and out[0] is then left unset
// instead of receiving an empty row.
TN_FEATURE(Change, 1, Set(out[0], mlfScalar(Change(f))))
TN_FEATURE(NonLinearity, 1, Set(out[0], mlfScalar(NonLinearity(f))))
TN_FEATURE(Efficiency, 9, Set(out[0], mlfScalar(Efficiency(f))))
TN_FEATURE(BrantTest, 1, Set(out[0], mlfScalar(BrantTest(f))))
TN_FEATURE(Noise, 1, Set(out[0], mlfScalar(Noise(f))))
TN_FEATURE(NoiseSignalRatio, 1, Set(out[0], mlfScalar(NoiseSignalRatio(f))))
TN_FEATURE(Inflection, 8, {
    const TVec s = Inflection(f);
    if (!s.empty()) Set(out[0], NewRow(s));
})
#undef TN_FEATURE

const char* const GsfIn[] = {"X", "Y", "SmoothingParam"};
const char* const GsfOut[] = {"SmoothFit", "ErrMsg"};
void GsfBody(int, mxArray** out, mxArray* const* in);
const TRoutine Gsf{LibraryName, "GetSmoothFit", 1, 3, 2, GsfOut, GsfBody, GsfIn};
// Fits the smoothing spline and reports a run-time error as text instead of raising it. Repeated
// sites are merged first, with the run lengths as weights so that a merged point keeps its share:
// X = 1, 1, 2 with Y = 4, 6, 8 becomes sites 1, 2 with values 5, 8 and weights 2, 1.
void GsfBody(int, mxArray** out, mxArray* const* in) {
    std::string err;
    mxArray* fit = nullptr;
    // The token pairs this call with exactly one of two others: mclLeaveTryContext when the work
    // succeeds or mclCatchTryContext in the handler. A new early return inside the try block would
    // have to leave the context too.
    const int token = mclEnterTryContext();
    try {
        const TSmoothFit u = UniqueRuns(Doubles(In(Gsf, in, 0)), Doubles(In(Gsf, in, 1)));
        mxArray* p = In(Gsf, in, 2);
        mxArray* x = NewRow(u.X);
        mxArray* y = NewRow(u.Y);
        mxArray* w = NewRow(u.W);
        fit = mclSmoothingSpline(x, y, p, nullptr, w);
        // Only the three arrays made here are destroyed; p is an input and stays with the caller.
        mxDestroyArray(x);
        mxDestroyArray(y);
        mxDestroyArray(w);
        if (!mxIsStruct(fit)) mlfError("Could not construct smoothing spline fit.");
        fit = mlfReturnValue(fit);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        err = mlfLasterr();
        // When the struct check above raises the error, fit already points at a result that is no
        // spline. Clearing it keeps that result out of the output.
        fit = nullptr;
    }
    if (fit) Set(out[0], fit);
    // The message is set on both paths and is empty after a successful fit, so a caller can tell
    // the outcome from it.
    Set(out[1], mxCreateString(err.c_str()));
}

// ---- screens

#define TN_SCREEN(name, call)                                                                                \
    const char* const name##In[] = {"Fluor", "Signal"};                                                      \
    const char* const name##Out[] = {"Signal"};                                                              \
    void name##Body(int, mxArray** out, mxArray* const* in);                                                 \
    const TRoutine name##R{LibraryName, #name, 1, 2, 1, name##Out, name##Body, name##In};                    \
    void name##Body(int, mxArray** out, mxArray* const* in) {                                                \
        const TMat f = MatOf(In(name##R, in, 0));                                                            \
        mxArray* sa = In(name##R, in, 1);                                                                    \
        TVec s = SignalOf(sa, f.S);                                                                          \
        call(f, s);                                                                                          \
        Set(out[0], SignalArray(s, sa));                                                                     \
    }
// In each of these bodies the screen changes the copied signal in place, and the copy is then
// returned in the shape of the input signal. The caller's own array is not written to.
TN_SCREEN(DecreaseAll, DecreaseAll)
TN_SCREEN(SNCall, SNCall)
TN_SCREEN(D2Call, D2Call)
#undef TN_SCREEN

const char* const LinIn[] = {"Fluor", "Signal"};
const char* const LinOut[] = {"KeepFluor", "Signal"};
void LinBody(int, mxArray** out, mxArray* const* in);
const TRoutine Lin{LibraryName, "LinearSignal", 1, 2, 2, LinOut, LinBody, LinIn};
// The signal plays no part in the calculation: LinearSignal sees the fluorescence alone, and the
// second output merely hands the signal on.
void LinBody(int, mxArray** out, mxArray* const* in) {
    const TMat f = MatOf(In(Lin, in, 0));
    mxArray* sa = In(Lin, in, 1);
    Set(out[0], ArrayOf(LinearSignal(f)));
    // The output needs an array of its own, because the input still belongs to the caller.
    Set(out[1], mxDuplicateArray(sa));
}

const char* const ObvIn[] = {"Fluor", "Signal"};
const char* const ObvOut[] = {"Signal", "FluorChange"};
void ObvBody(int, mxArray** out, mxArray* const* in);
const TRoutine Obv{LibraryName, "ObviousCall", 1, 2, 2, ObvOut, ObvBody, ObvIn};
void ObvBody(int, mxArray** out, mxArray* const* in) {
    const TMat f = MatOf(In(Obv, in, 0));
    mxArray* sa = In(Obv, in, 1);
    TVec s = SignalOf(sa, f.S);
    // ObviousCall returns the change per curve and also updates s, so it has to run before the
    // signal output is built.
    const TVec change = ObviousCall(f, s);
    Set(out[0], SignalArray(s, sa));
    // The change is given as a column whatever the shape of the signal.
    Set(out[1], NewColumn(change));
}

const char* const CpsIn[] = {"Cycle", "Fluor", "DeltaF"};
const char* const CpsOut[] = {"Score", "Cp"};
void CpsBody(int, mxArray** out, mxArray* const* in);
const TRoutine Cps{LibraryName, "CPScore", 1, 3, 2, CpsOut, CpsBody, CpsIn};
// The score comes first and the crossing point second, as in CpsOut. mlfCPScore depends on this
// order: the first output is its return value and the second goes through its Cp pointer.
void CpsBody(int, mxArray** out, mxArray* const* in) {
    const TVec c = Doubles(In(Cps, in, 0)), f = Doubles(In(Cps, in, 1));
    const TCPScore r = CPScore(c, f, Scalar(In(Cps, in, 2), "DeltaF"));
    Set(out[0], mlfScalar(r.Score));
    Set(out[1], mlfScalar(r.Cp));
}

// ---- spike filter and boundary test

const char* const FoIn[] = {"Cycle", "Fluor", "SmoothFluor", "Noise"};
const char* const FoOut[] = {"Fluor", "Changed"};
void FoBody(int, mxArray** out, mxArray* const* in);
const TRoutine Fo{LibraryName, "FilterOutliers", 1, 4, 2, FoOut, FoBody, FoIn};
// The filter replaces spikes in f, a copy of the fluorescence, so the input array keeps its
// readings.
void FoBody(int, mxArray** out, mxArray* const* in) {
    mxArray* fa = In(Fo, in, 1);
    const TVec c = Doubles(In(Fo, in, 0)), s = Doubles(In(Fo, in, 2));
    TVec f = Doubles(fa);
    const bool changed = FilterOutliers(c, f, s, Scalar(In(Fo, in, 3), "Noise"));
    // The copy is returned with the rows and columns of the input, so a curve given as a row stays
    // a row.
    Set(out[0], NewMatrix(mxGetM(fa), mxGetN(fa), f));
    Set(out[1], mlfScalar(changed ? 1 : 0));
}

const char* const BcIn[] = {"ScaleFluors"};
const char* const BcOut[] = {"Flag", "Cout"};
void BcBody(int, mxArray** out, mxArray* const* in);
const TRoutine Bc{LibraryName, "BoundaryCp", 1, 1, 2, BcOut, BcBody, BcIn};
void BcBody(int, mxArray** out, mxArray* const* in) {
    const TBoundary b = BoundaryCp(Doubles(In(Bc, in, 0)));
    Set(out[0], mlfScalar(b.Flag));
    Set(out[1], mlfScalar(b.Cout));
}

// ---- the saturating fit

const char* const SfIn[] = {"unscaled"};
const char* const SfOut[] = {"Fit", "a_s", "Cp"};
void SfBody(int, mxArray** out, mxArray* const* in);
const TRoutine Sf{LibraryName, "SaturatingFit", 1, 1, 3, SfOut, SfBody, SfIn};
// Only three parts of the fit leave the routine: Rate goes out under the name a_s, while Scales
// and Z0 are dropped.
void SfBody(int, mxArray** out, mxArray* const* in) {
    const TSatFit r = SaturatingFit(Doubles(In(Sf, in, 0)));
    Set(out[0], NewColumn(r.Fit));
    Set(out[1], mlfScalar(r.Rate));
    Set(out[2], NewRow(r.Cp));
}

const char* const DfIn[] = {"z0", "a_s", "cleaned_xj"};
const char* const DfOut[] = {"Vener", "dVenergy"};
void DfBody(int, mxArray** out, mxArray* const* in);
// The run time knows this routine by the lower-case name, which the AmpRoutines row repeats, while
// the exported functions are mlxDfdt and mlfDfdt. A lookup by name depends on that spelling.
const TRoutine Df{LibraryName, "dfdt", 1, 3, 2, DfOut, DfBody, DfIn};
void DfBody(int, mxArray** out, mxArray* const* in) {
    double v = 0, dv = 0;
    Dfdt(Scalar(In(Df, in, 0), "z0"), Scalar(In(Df, in, 1), "a_s"), Doubles(In(Df, in, 2)), v, dv);
    Set(out[0], mlfScalar(v));
    Set(out[1], mlfScalar(dv));
}

const char* const PfIn[] = {"F"};
const char* const PfOut[] = {"Fit", "effic", "Cp"};
void PfBody(int, mxArray** out, mxArray* const* in);
const TRoutine Pf{LibraryName, "ProjectF", 1, 1, 3, PfOut, PfBody, PfIn};
// Returns the same kind of result as SfBody, but here Rate goes out under the name effic.
void PfBody(int, mxArray** out, mxArray* const* in) {
    const TSatFit r = ProjectF(Doubles(In(Pf, in, 0)));
    Set(out[0], NewColumn(r.Fit));
    Set(out[1], mlfScalar(r.Rate));
    Set(out[2], NewRow(r.Cp));
}

// ---- the detectors

const char* const DetIn[] = {"ScoreWeight", "Fluor"};
const char* const DetOut[] = {"Call", "CallScore", "Early", "ErrMsg"};
// Shared by both detectors, whose records use the same output names. The screening tests and the
// noise per sample, also held in TCalls, are not passed on.
void Calls(mxArray** out, const TCalls& c) {
    Set(out[0], NewRow(c.Call));
    Set(out[1], NewRow(c.CallScore));
    Set(out[2], NewRow(c.Early));
    Set(out[3], mxCreateString(c.ErrMsg.c_str()));
}
void D2Body(int, mxArray** out, mxArray* const* in);
const TRoutine D2{LibraryName, "Detector2", 1, 2, 4, DetOut, D2Body, DetIn};
void D2Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    // Detector2 takes no weights. The argument is still fetched, and its value dropped, so that
    // both detectors can be called with the same argument list.
    In(D2, in, 0);
    Calls(out, Detector2(MatOf(In(D2, in, 1))));
}
void D1Body(int, mxArray** out, mxArray* const* in);
const TRoutine D1{LibraryName, "Detector", 1, 2, 4, DetOut, D1Body, DetIn};
void D1Body(int, mxArray** out, mxArray* const* in) {
    mlfWarningState("off");
    // Here the weights do enter the calculation, unlike in D2Body.
    const TVec w = Doubles(In(D1, in, 0));
    Calls(out, Detector(w, MatOf(In(D1, in, 1))));
}

// These names also label the values in the debug file, so their order must match the input
// positions in two places: the reads in PcrBody and the array it saves.
const char* const PcrIn[] = {"Cycle",          "Fluor",        "MachineType", "Bias", "MaxPossibleSamples",
                             "HighConfidence", "DebugFileName"};
const char* const PcrOut[] = {"Call", "CallScore", "Early", "Certainty", "SampleFlag", "ErrMsg"};
void PcrBody(int, mxArray** out, mxArray* const* in);
const TRoutine Pcr{LibraryName, "PCRDetector_Interface", 1, 7, 6, PcrOut, PcrBody, PcrIn};
// Runs the amplification detection for all curves. Fluor alone is fetched through In; the other
// arguments are read straight from the array and may be null. Cycle and MaxPossibleSamples have no
// part in the calculation and go only into the debug file.
void PcrBody(int, mxArray** out, mxArray* const* in) {
    const TMat fluor = MatOf(In(Pcr, in, 1));
    mxArray* biasA = in[3];
    // A bias that is missing or is not a single number becomes NaN, so PCRDetectorRun has to cope
    // with NaN as a bias.
    const double bias = biasA && mxGetNumberOfElements(biasA) == 1 ? Doubles(biasA)[0] : NaN();
    // The null test comes first, so a missing flag counts as false and mlfTobool is not called for
    // it.
    const bool high = in[5] && mlfTobool(in[5]);
    const std::string debug = TextOf(in[6]);
    // The debug file is written from inside the detector's error trap, so a run-time error while
    // saving ends up in ErrMsg like a failure of the detection itself. The conversion of Fluor
    // above lies outside that trap.
    const TPcrResult r = PCRDetectorRun(fluor, TextOf(in[2]), bias, high, [&] {
        if (debug.empty()) return;
        // The pointers are copied because in is read-only and the save call gets a plain array of
        // them. The arrays themselves are not duplicated.
        mxArray* values[7];
        for (int k = 0; k < 7; ++k)
            values[k] = in[k];
        mlfSave(debug.c_str(), "w", 7, PcrIn, values);
    });
    Set(out[0], NewRow(r.Call));
    Set(out[1], NewRow(r.CallScore));
    Set(out[2], NewRow(r.Early));
    Set(out[3], NewRow(r.Certainty));
    Set(out[4], NewRow(r.SampleFlag));
    Set(out[5], mxCreateString(r.ErrMsg.c_str()));
}

const char* const McdIn[] = {"RealTemps",         "RealFlors",          "Flors",   "Noise", "CurveThreshold",
                             "NegScoreThreshold", "WeakScoreThreshold", "SYBRFlag"};
const char* const MeltOut[] = {"NegFlag", "NegDist", "NegScore"};
void McdBody(int, mxArray** out, mxArray* const* in);
const TRoutine Mcd{LibraryName, "MeltCurveDetector", 1, 8, 3, MeltOut, McdBody, McdIn};
// Shared by the two melt entries, whose outputs have the same order though the first one has a
// different name in each.
void MeltOutputs(mxArray** out, const TMeltCalls& r) {
    Set(out[0], NewRow(r.NegFlag));
    Set(out[1], NewRow(r.NegDist));
    Set(out[2], NewRow(r.NegScore));
}
// Takes its thresholds and the SYBR flag from the caller and lets run-time errors pass through.
// RealTemps and Noise belong to the argument list but are not read here.
void McdBody(int, mxArray** out, mxArray* const* in) {
    const TMat real = MatOf(In(Mcd, in, 1)), flors = MatOf(In(Mcd, in, 2));
    // The fields are filled by position in the order Curve, NegScore, WeakScore, and a braced list
    // is evaluated from left to right, so the thresholds are also read in that order.
    const TMeltThresholds t{Scalar(In(Mcd, in, 4), "CurveThreshold"),
                            Scalar(In(Mcd, in, 5), "NegScoreThreshold"),
                            Scalar(In(Mcd, in, 6), "WeakScoreThreshold")};
    MeltOutputs(out, MeltCurveDetector(real, flors, t, mlfTobool(In(Mcd, in, 7))));
}

// The body reads only RealFlors, Flors and Chemistry, at positions 1, 3 and 5. The remaining names
// hold the places of arguments that callers still have to pass.
const char* const MdiIn[] = {"RealTemps", "RealFlors", "input3", "Flors", "Noise", "Chemistry", "input7"};
const char* const MdiOut[] = {"NegativeFlag", "NegDist", "NegScore"};
void MdiBody(int, mxArray** out, mxArray* const* in);
const TRoutine Mdi{LibraryName, "MeltDetectorInterface", 1, 7, 3, MdiOut, MdiBody, MdiIn};
// Differs from McdBody in two ways: the thresholds are looked up from the chemistry text, with the
// SYBR flag fixed at false, and a run-time error gives three empty outputs instead of being
// raised.
void MdiBody(int, mxArray** out, mxArray* const* in) {
    TMeltCalls r;
    const int token = mclEnterTryContext();
    try {
        const TMeltThresholds t = MeltThresholds(TextOf(In(Mdi, in, 5)));
        r = MeltCurveDetector(MatOf(In(Mdi, in, 1)), MatOf(In(Mdi, in, 3)), t, false);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        // No output has been set when an error arrives here, since MeltOutputs runs only after the
        // try block, so a caller gets either all three results or three empty arrays.
        for (int k = 0; k < 3; ++k)
            Set(out[k], mclCreateEmptyArray());
        return;
    }
    MeltOutputs(out, r);
}

} // namespace

// The function names are put together by the preprocessor, so a text search for mlxCPScore finds
// its table row but not its definition. The second argument is the record, whose name often
// differs from the entry: Dfdt goes with Df, and Detector with D1.
#define TN_FEVAL(entry, routine)                                                                             \
    TN_CALIB_EXPORT void mlx##entry(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {                  \
        FevalEntry(routine, nlhs, plhs, nrhs, prhs);                                                         \
    }
// The feval entries of the two interface routines a library may replace by its own (see below).
#define TN_FEVAL_REPLACEABLE(entry, routine)                                                                 \
    TN_CALIB_EXPORT __attribute__((weak)) void mlx##entry(int nlhs, mxArray* plhs[], int nrhs,               \
                                                          mxArray* prhs[]) {                                 \
        FevalEntry(routine, nlhs, plhs, nrhs, prhs);                                                         \
    }
TN_FEVAL(Change, ChangeR)
TN_FEVAL(NonLinearity, NonLinearityR)
TN_FEVAL(Efficiency, EfficiencyR)
TN_FEVAL(BrantTest, BrantTestR)
TN_FEVAL(Noise, NoiseR)
TN_FEVAL(NoiseSignalRatio, NoiseSignalRatioR)
TN_FEVAL(Inflection, InflectionR)
TN_FEVAL(GetSmoothFit, Gsf)
TN_FEVAL(DecreaseAll, DecreaseAllR)
TN_FEVAL(LinearSignal, Lin)
TN_FEVAL(SNCall, SNCallR)
TN_FEVAL(ObviousCall, Obv)
TN_FEVAL(D2Call, D2CallR)
TN_FEVAL(CPScore, Cps)
TN_FEVAL(FilterOutliers, Fo)
TN_FEVAL(BoundaryCp, Bc)
TN_FEVAL(SaturatingFit, Sf)
TN_FEVAL(Dfdt, Df)
TN_FEVAL(ProjectF, Pf)
TN_FEVAL(Detector2, D2)
TN_FEVAL(Detector, D1)
TN_FEVAL_REPLACEABLE(PCRDetector_Interface, Pcr)
TN_FEVAL(MeltCurveDetector, Mcd)
TN_FEVAL_REPLACEABLE(MeltDetectorInterface, Mdi)
#undef TN_FEVAL
#undef TN_FEVAL_REPLACEABLE

const mlfFunctionTableEntry AmpRoutines[] = {
    {"Change", mlxChange, 1, 1, nullptr},
    {"NonLinearity", mlxNonLinearity, 1, 1, nullptr},
    {"Efficiency", mlxEfficiency, 1, 1, nullptr},
    {"BrantTest", mlxBrantTest, 1, 1, nullptr},
    {"Noise", mlxNoise, 1, 1, nullptr},
    {"NoiseSignalRatio", mlxNoiseSignalRatio, 1, 1, nullptr},
    {"Inflection", mlxInflection, 1, 1, nullptr},
    {"GetSmoothFit", mlxGetSmoothFit, 3, 2, nullptr},
    {"DecreaseAll", mlxDecreaseAll, 2, 1, nullptr},
    {"LinearSignal", mlxLinearSignal, 2, 2, nullptr},
    {"SNCall", mlxSNCall, 2, 1, nullptr},
    {"ObviousCall", mlxObviousCall, 2, 2, nullptr},
    {"D2Call", mlxD2Call, 2, 1, nullptr},
    {"CPScore", mlxCPScore, 3, 2, nullptr},
    {"FilterOutliers", mlxFilterOutliers, 4, 2, nullptr},
    {"BoundaryCp", mlxBoundaryCp, 1, 2, nullptr},
    {"SaturatingFit", mlxSaturatingFit, 1, 3, nullptr},
    {"dfdt", mlxDfdt, 3, 2, nullptr},
    {"ProjectF", mlxProjectF, 1, 3, nullptr},
    {"Detector2", mlxDetector2, 2, 4, nullptr},
    {"Detector", mlxDetector, 2, 4, nullptr},
    {"PCRDetector_Interface", mlxPCRDetector_Interface, 7, 6, nullptr},
    {"MeltCurveDetector", mlxMeltCurveDetector, 8, 3, nullptr},
    {"MeltDetectorInterface", mlxMeltDetectorInterface, 7, 3, nullptr},
};
// The count must be taken here, where the initialiser fixes the array's size; the header declares
// the array without one. The table has no end marker, so readers depend on this number, which
// follows by itself when a row is added. The two numbers in a row repeat the input and output
// counts of the routine's record and must be changed with them: CPScore has 3 and 2 in both
// places.
const int AmpRoutineCount = sizeof(AmpRoutines) / sizeof(AmpRoutines[0]);

} // namespace ScanCore::Detection

using namespace ScanCore::Detection;

// A library may bring its own form of these two entries (other counts, its own chemistry table): its definitions
// then take the place of these.
extern "C" {
// The weak attribute on a declaration carries over to the definition further down, so the linker
// drops that definition if it meets an ordinary one with the same name. The parameter lists must
// match the definitions: five output pointers and seven inputs here, two and seven in the next.
__attribute__((weak)) mxArray* mlfPCRDetector_Interface(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**,
                                                        mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                                        mxArray*);
__attribute__((weak)) mxArray* mlfMeltDetectorInterface(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                                        mxArray*, mxArray*, mxArray*);
}

// ArrayEntry returns the first output and takes pointers for the others. These routines have no
// others, and as an array cannot have length zero, a single null pointer stands in.
#define TN_ONE(entry, routine)                                                                               \
    TN_CALIB_EXPORT mxArray* mlf##entry(mxArray* a) {                                                        \
        mxArray** none[1] = {nullptr};                                                                       \
        mxArray* ins[1] = {a};                                                                               \
        return ArrayEntry(routine, none, ins);                                                               \
    }
TN_ONE(Change, ChangeR)
TN_ONE(NonLinearity, NonLinearityR)
TN_ONE(Efficiency, EfficiencyR)
TN_ONE(BrantTest, BrantTestR)
TN_ONE(Noise, NoiseR)
TN_ONE(NoiseSignalRatio, NoiseSignalRatioR)
TN_ONE(Inflection, InflectionR)
#undef TN_ONE

#define TN_SCREEN1(entry, routine)                                                                           \
    TN_CALIB_EXPORT mxArray* mlf##entry(mxArray* Fluor, mxArray* Signal) {                                   \
        mxArray** none[1] = {nullptr};                                                                       \
        mxArray* ins[2] = {Fluor, Signal};                                                                   \
        return ArrayEntry(routine, none, ins);                                                               \
    }
TN_SCREEN1(DecreaseAll, DecreaseAllR)
TN_SCREEN1(SNCall, SNCallR)
TN_SCREEN1(D2Call, D2CallR)
#undef TN_SCREEN1

TN_CALIB_EXPORT mxArray* mlfGetSmoothFit(mxArray** ErrMsg, mxArray* X, mxArray* Y, mxArray* SmoothingParam) {
    // The list starts with the second output, because the first, the fit, is the return value. The
    // same shift by one holds in the functions below.
    mxArray** outs[1] = {ErrMsg};
    mxArray* ins[3] = {X, Y, SmoothingParam};
    return ArrayEntry(Gsf, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfLinearSignal(mxArray** SignalOut, mxArray* Fluor, mxArray* Signal) {
    // KeepFluor is the return value here, and the signal comes back through the pointer; in
    // mlfObviousCall the signal is the return value.
    mxArray** outs[1] = {SignalOut};
    mxArray* ins[2] = {Fluor, Signal};
    return ArrayEntry(Lin, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfObviousCall(mxArray** FluorChange, mxArray* Fluor, mxArray* Signal) {
    mxArray** outs[1] = {FluorChange};
    mxArray* ins[2] = {Fluor, Signal};
    return ArrayEntry(Obv, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfCPScore(mxArray** Cp, mxArray* Cycle, mxArray* Fluor, mxArray* DeltaF) {
    mxArray** outs[1] = {Cp};
    mxArray* ins[3] = {Cycle, Fluor, DeltaF};
    return ArrayEntry(Cps, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfFilterOutliers(mxArray** Changed, mxArray* Cycle, mxArray* Fluor,
                                           mxArray* SmoothFluor, mxArray* Noise) {
    mxArray** outs[1] = {Changed};
    mxArray* ins[4] = {Cycle, Fluor, SmoothFluor, Noise};
    return ArrayEntry(Fo, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfBoundaryCp(mxArray** Cout, mxArray* ScaleFluors) {
    mxArray** outs[1] = {Cout};
    mxArray* ins[1] = {ScaleFluors};
    return ArrayEntry(Bc, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfSaturatingFit(mxArray** a_s, mxArray** Cp, mxArray* unscaled) {
    // The pointers follow SfOut after its first name. Swapping them would compile, as both have
    // the same type, but would exchange rate and crossing point.
    mxArray** outs[2] = {a_s, Cp};
    mxArray* ins[1] = {unscaled};
    return ArrayEntry(Sf, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfDfdt(mxArray** dVenergy, mxArray* z0, mxArray* a_s, mxArray* cleaned_xj) {
    mxArray** outs[1] = {dVenergy};
    mxArray* ins[3] = {z0, a_s, cleaned_xj};
    return ArrayEntry(Df, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfProjectF(mxArray** effic, mxArray** Cp, mxArray* F) {
    mxArray** outs[2] = {effic, Cp};
    mxArray* ins[1] = {F};
    return ArrayEntry(Pf, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfDetector2(mxArray** CallScore, mxArray** Early, mxArray** ErrMsg,
                                      mxArray* ScoreWeight, mxArray* Fluor) {
    mxArray** outs[3] = {CallScore, Early, ErrMsg};
    // ScoreWeight must be passed although Detector2 makes no use of it, because D2Body still
    // fetches position 0.
    mxArray* ins[2] = {ScoreWeight, Fluor};
    return ArrayEntry(D2, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfDetector(mxArray** CallScore, mxArray** Early, mxArray** ErrMsg,
                                     mxArray* ScoreWeight, mxArray* Fluor) {
    mxArray** outs[3] = {CallScore, Early, ErrMsg};
    mxArray* ins[2] = {ScoreWeight, Fluor};
    return ArrayEntry(D1, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfPCRDetector_Interface(mxArray** CallScore, mxArray** Early, mxArray** Certainty,
                                                  mxArray** SampleFlag, mxArray** ErrMsg, mxArray* Cycle,
                                                  mxArray* Fluor, mxArray* MachineType, mxArray* Bias,
                                                  mxArray* MaxPossibleSamples, mxArray* HighConfidence,
                                                  mxArray* DebugFileName) {
    mxArray** outs[5] = {CallScore, Early, Certainty, SampleFlag, ErrMsg};
    // PcrBody picks arguments by index and the debug file names them by index, so this order must
    // equal that of PcrIn; the compiler cannot notice a swap, since all have one type.
    mxArray* ins[7] = {Cycle, Fluor, MachineType, Bias, MaxPossibleSamples, HighConfidence, DebugFileName};
    return ArrayEntry(Pcr, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfMeltCurveDetector(mxArray** NegDist, mxArray** NegScore, mxArray* RealTemps,
                                              mxArray* RealFlors, mxArray* Flors, mxArray* Noise,
                                              mxArray* CurveThreshold, mxArray* NegScoreThreshold,
                                              mxArray* WeakScoreThreshold, mxArray* SYBRFlag) {
    mxArray** outs[2] = {NegDist, NegScore};
    // All eight places are filled, including the two that McdBody does not read, so that the
    // thresholds stay at positions 4 to 6 and the flag at 7.
    mxArray* ins[8] = {RealTemps,         RealFlors,          Flors,   Noise, CurveThreshold,
                       NegScoreThreshold, WeakScoreThreshold, SYBRFlag};
    return ArrayEntry(Mcd, outs, ins);
}
TN_CALIB_EXPORT mxArray* mlfMeltDetectorInterface(mxArray** NegDist, mxArray** NegScore, mxArray* RealTemps,
                                                  mxArray* RealFlors, mxArray* In3, mxArray* Flors,
                                                  mxArray* Noise, mxArray* Chemistry, mxArray* In7) {
    mxArray** outs[2] = {NegDist, NegScore};
    // In3 and In7 are passed along unread; leaving out In3 would move Flors and Chemistry away
    // from positions 3 and 5.
    mxArray* ins[7] = {RealTemps, RealFlors, In3, Flors, Noise, Chemistry, In7};
    return ArrayEntry(Mdi, outs, ins);
}
