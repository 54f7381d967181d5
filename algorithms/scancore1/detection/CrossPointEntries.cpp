// The crossing-point library's builds of the finder and the spline method (CPFinder, SplineCalc): the same
// routines as CPFinder2 and SplineCalc2 with their own names and count texts, the bare trap text of the finder
// and plus infinity from a blend without a second-derivative maximum. Their local routines are those of the
// routines they are built from, reached under the builds' names.

#include "algorithms/scancore1/detection/DetectionRoutines.h"

#include <string>

namespace ScanCore::Detection {

namespace {

// Turns the method argument into text: a null or empty array gives no text and a non-character
// array raises the error. The characters are copied into t before mxFree releases s.
std::string MethodText(mxArray* a) {
    if (!a || mxIsEmpty(a)) return "";
    if (!mxIsChar(a)) mlfError("The method must be a character string.");
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

// True when which is a leading part of method, so abbreviations count: "Calc" matches both "Calc1"
// and "Calc2", "Calc2" matches only the second, and "Calc12" fails on its length.
bool Names(const std::string& which, const char* method) {
    const std::string m(method);
    return which.size() <= m.size() && m.compare(0, which.size(), which) == 0;
}

const char* const FinderIn[] = {"Cycle", "Fluor"};
const char* const FinderOut[] = {"CP", "ErrMsg"};
// Declared ahead because the two need each other: Finder stores the address of FinderBody, and
// FinderBody passes Finder to Input.
void FinderBody(int, mxArray** out, mxArray* const* in);
const TRoutine Finder{LibraryName, "CPFinder", 1, 2, 2, FinderOut, FinderBody, FinderIn};

void FinderBody(int, mxArray** out, mxArray* const* in) {
    mxArray* cycle = Input(Finder, in, 0);
    mxArray* fluor = Input(Finder, in, 1);
    // The data go in as Cycle then Fluor, but the sizes as Fluor then Cycle, rows before columns.
    // Swapped sizes would still compile.
    const TFinderResult r = CPFinder(Doubles(cycle), Doubles(fluor), mxGetM(fluor), mxGetN(fluor), mxGetM(cycle),
                                     mxGetN(cycle));
    Set(out[0], r.Empty ? mclCreateEmptyArray() : NewRow(r.CP));
    Set(out[1], mxCreateString(r.ErrMsg.c_str()));
}

const char* const SplineIn[] = {"WhichCall", "XData", "YData", "SpecialTreatment", "NewX1"};
const char* const SplineOut[] = {"CP"};
void SplineBody(int, mxArray** out, mxArray* const* in);
const TRoutine Spline{LibraryName, "SplineCalc", 10, 5, 1, SplineOut, SplineBody, SplineIn};

void SplineBody(int, mxArray** out, mxArray* const* in) {
    const std::string which = MethodText(Input(Spline, in, 0));
    const TVec x = Doubles(Input(Spline, in, 1)), y = Doubles(Input(Spline, in, 2));
    // Both flags are true for a shared abbreviation such as "Calc". Then neither SpecialTreatment
    // nor NewX1 is read, and SplineCalc gets 0 and a null start.
    const bool calc1 = Names(which, "Calc1"), calc2 = Names(which, "Calc2");
    int special = 0;
    if (!calc2) {
        mxArray* st = Input(Spline, in, 3);
        // Three states: -1 for empty, 1 for true, 0 for false. Empty is tested first so that it
        // stays distinct from false.
        special = mxIsEmpty(st) ? -1 : (mlfTobool(st) ? 1 : 0);
    }
    double newX1 = 0;
    const double* start = nullptr;
    if (!calc1) {
        newX1 = Scalar(Input(Spline, in, 4), "NewX1");
        start = &newX1;
    }
    Set(out[0], mlfScalar(SplineCalc(which, x, y, special, start)));
}

// ---- the local routines under the builds' names

TLocal Renamed(const char* module, const char* name) {
    // The copy keeps the line, counts and body of the shared entry and changes only the module
    // that LocalEntry prints, so an error names "SplineCalc/Xchg" instead of "SplineCalc2/Xchg".
    const TLocal* l = LocalOf(name);
    if (!l) mlfError((std::string("Undefined function or variable '") + name + "'.").c_str());
    TLocal r = *l;
    r.Module = module;
    return r;
}

// The renamed entry is a function-local static, built at the first call. The lookup therefore does
// not depend on the order in which the constants of different source files are initialised, and an
// unknown name raises its error at the call, not at load time.
#define TN_RENAMED(module, name)                                                                                 \
    void Rn##name(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {                                        \
        static const TLocal local = Renamed(module, #name);                                                      \
        LocalEntry(local, nlhs, plhs, nrhs, prhs);                                                               \
    }
TN_RENAMED("SplineCalc", ErrorFunction)
TN_RENAMED("SplineCalc", C2Fit)
TN_RENAMED("SplineCalc", FourierSmoothingThreshhold)
TN_RENAMED("SplineCalc", FourierSmoothingNodes)
TN_RENAMED("SplineCalc", ExpandArray)
TN_RENAMED("SplineCalc", ContractArray)
TN_RENAMED("SplineCalc", DiffusionFilter)
TN_RENAMED("SplineCalc", SampledSecondDerivative)
TN_RENAMED("SplineCalc", Amoeba)
TN_RENAMED("SplineCalc", AmoTry)
TN_RENAMED("SplineCalc", GetSums)
TN_RENAMED("SplineCalc", Xchg)
TN_RENAMED("CPFinder", Cache_Prepare)
TN_RENAMED("CPFinder", PseudoSavitzkyGolay)
TN_RENAMED("CPFinder", SampledSNRatio)
TN_RENAMED("CPFinder", DiffusionFilter2)
TN_RENAMED("CPFinder", ScaleSample)
TN_RENAMED("CPFinder", dydt)
TN_RENAMED("CPFinder", CalculateMinMax)
TN_RENAMED("CPFinder", TrimInitialGarbage)
TN_RENAMED("CPFinder", CheckCompleteReaction)
TN_RENAMED("CPFinder", FitF2Pulse)
TN_RENAMED("CPFinder", CheckSignificance)
TN_RENAMED("CPFinder", CheckAgainstMaximum)
#undef TN_RENAMED

void D2MaxBody(int, mxArray** out, mxArray* const* in) {
    const TVec s = Vec(mclReadInput(in[0], "input"));
    // D2Max gets a bare pointer without a length, so six coefficients must be present. The second
    // argument, true, is what sets this body apart from the one that LocalOf("D2Max") holds.
    if (s.size() < 6) mlfError("Index exceeds matrix dimensions.");
    Set(out[0], mlfScalar(D2Max(s.data(), true)));
}
void RnD2Max(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    // Only the line number comes from the shared entry. The pointer is used without a null test,
    // so D2Max has to stay in LocalOf's list.
    static const TLocal local{"SplineCalc", "D2Max", LocalOf("D2Max")->Line, 1, 1, D2MaxBody};
    LocalEntry(local, nlhs, plhs, nrhs, prhs);
}

} // namespace

// Each row gives name, entry, input count and output count, and the null row ends the table. A
// negative input count means a variable tail after the named inputs: -5 for Amoeba is four named
// inputs and then more, -8 for AmoTry is seven.
const mlfFunctionTableEntry SplineCalcLocals[] = {
    {"ErrorFunction", RnErrorFunction, 4, 1, nullptr},
    {"D2Max", RnD2Max, 1, 1, nullptr},
    {"C2Fit", RnC2Fit, 2, 1, nullptr},
    {"FourierSmoothingThreshhold", RnFourierSmoothingThreshhold, 2, 1, nullptr},
    {"FourierSmoothingNodes", RnFourierSmoothingNodes, 2, 1, nullptr},
    {"ExpandArray", RnExpandArray, 1, 1, nullptr},
    {"ContractArray", RnContractArray, 2, 1, nullptr},
    {"DiffusionFilter", RnDiffusionFilter, 3, 1, nullptr},
    {"SampledSecondDerivative", RnSampledSecondDerivative, 1, 1, nullptr},
    {"Amoeba", RnAmoeba, -5, 3, nullptr},
    {"AmoTry", RnAmoTry, -8, 5, nullptr},
    {"GetSums", RnGetSums, 3, 1, nullptr},
    {"Xchg", RnXchg, 2, 2, nullptr},
    {nullptr, nullptr, 0, 0, nullptr},
};

const mlfFunctionTableEntry CPFinderLocals[] = {
    {"Cache_Prepare", RnCache_Prepare, 2, 8, nullptr},
    {"PseudoSavitzkyGolay", RnPseudoSavitzkyGolay, 4, 3, nullptr},
    {"SampledSNRatio", RnSampledSNRatio, 1, 1, nullptr},
    {"DiffusionFilter2", RnDiffusionFilter2, 3, 1, nullptr},
    {"ScaleSample", RnScaleSample, 1, 2, nullptr},
    {"dydt", Rndydt, 4, 3, nullptr},
    {"CalculateMinMax", RnCalculateMinMax, 3, 5, nullptr},
    {"TrimInitialGarbage", RnTrimInitialGarbage, 1, 2, nullptr},
    {"CheckCompleteReaction", RnCheckCompleteReaction, 5, 2, nullptr},
    {"FitF2Pulse", RnFitF2Pulse, 3, 3, nullptr},
    {"CheckSignificance", RnCheckSignificance, 8, 1, nullptr},
    {"CheckAgainstMaximum", RnCheckAgainstMaximum, 3, 1, nullptr},
    {nullptr, nullptr, 0, 0, nullptr},
};

} // namespace ScanCore::Detection

using namespace ScanCore::Detection;

TN_CALIB_EXPORT mxArray* mlfCPFinder(mxArray** ErrMsg, mxArray* Cycle, mxArray* Fluor) {
    // CP is the return value, so only the second output, ErrMsg, needs a slot here.
    mxArray** outs[1] = {ErrMsg};
    mxArray* ins[2] = {Cycle, Fluor};
    return ArrayEntry(Finder, outs, ins);
}

TN_CALIB_EXPORT void mlxCPFinder(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Finder, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfSplineCalc(mxArray* WhichCall, mxArray* XData, mxArray* YData, mxArray* SpecialTreatment,
                                       mxArray* NewX1) {
    // The one output is the return value; the single null only fills an array that cannot have
    // length zero.
    mxArray** none[1] = {nullptr};
    mxArray* ins[5] = {WhichCall, XData, YData, SpecialTreatment, NewX1};
    return ArrayEntry(Spline, none, ins);
}

TN_CALIB_EXPORT void mlxSplineCalc(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Spline, nlhs, plhs, nrhs, prhs);
}
