// libScanCore1.so: the melt-analysis library's record (its routine table and the start and stop of every
// module), its two library exports, and the toolbox routines it computes: the smoothing spline and its
// evaluation wrap the run time's (the others are in ToolboxEntries.cpp).

#include "algorithms/scancore1/ToolboxEntries.h"
#include "algorithms/scancore1/detection/AmpDetection.h"
#include "algorithms/scancore1/detection/DetectionRoutines.h"
#include "algorithms/scancore1/scanning/MeltEntryHelpers.h"
#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"
#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "platform/mx/mclVersion.h"

#include <climits>
#include <cstdarg>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace ScanCore {

const char LibraryName[] = "ScanCore1";

namespace Toolbox {

// Declared ahead because Csaps stores this function's address while the body itself names Csaps
// when it reads its inputs.
void CsapsBody(int, mxArray** out, mxArray* const* in);
const char* const CsapsIn[] = {"x", "y", "p", "xx", "w"};
const char* const CsapsOut[] = {"output", "p"};
// The 5 and 2 are the lengths of CsapsIn and CsapsOut and match the csaps row in Routines. A
// change to the inputs or outputs has to be made in all of these places and in the indexes that
// CsapsBody uses.
const TRoutine Csaps{LibraryName, "csaps", 1, 5, 2, CsapsOut, CsapsBody, CsapsIn};

void CsapsBody(int, mxArray** out, mxArray* const* in) {
    // x and y go through Input, which is given Csaps and the position; p, xx and w are read
    // straight from the array, so they may be null here.
    mxArray* x = Input(Csaps, in, 0);
    mxArray* y = Input(Csaps, in, 1);
    // An omitted p becomes an empty array, so both the spline call and the copy below have an
    // array to work on.
    mxArray* p = in[2] ? in[2] : mclCreateEmptyArray();
    Set(out[0], mclSmoothingSpline(x, y, p, in[3], in[4]));
    // The second output is a copy, so the caller can destroy it apart from the p that was passed
    // in.
    Set(out[1], mxDuplicateArray(p));
}

// The feval entry of a routine whose inputs are a variable list: only the outputs are counted.
void VariableInputs(const char* name, int declaredOut, int nlhs, int nrhs) {
    // Comes before the count check, so a call made before the library is started is caught first,
    // whatever its arguments.
    mclCheckLibStarted(LibraryName);
    // INT_MAX leaves the inputs without a practical upper limit; the lower limit is left to the
    // routine, as Fnval does with its own test for two.
    mclCheckArgCounts(name, 1, nlhs, declaredOut, nrhs, INT_MAX);
}

mxArray* Fnval(int nrhs, mxArray** prhs) {
    // The count is tested first, so prhs is not read when the list is empty or has one element.
    // Inputs after the second are ignored: three inputs give the same result as the first two
    // alone.
    if (nrhs < 2 || !prhs[0] || !prhs[1]) mlfError("Not enough input arguments.");
    return mclPpval(prhs[0], prhs[1]);
}

std::vector<mxArray*> NullTerminated(mxArray* first, va_list ap) {
    std::vector<mxArray*> v;
    // Stops at the first null, which is not stored. A null first argument gives an empty list
    // without reading the variable arguments; otherwise the caller must end the list with a null
    // pointer, or va_arg reads past the arguments.
    for (mxArray* a = first; a; a = va_arg(ap, mxArray*))
        v.push_back(a);
    return v;
}

} // namespace Toolbox

} // namespace ScanCore

using namespace ScanCore;
using namespace ScanCore::Toolbox;

// The names after the signature repeat its order, which is also the order CsapsBody indexes: x is
// in[0], y in[1], p in[2], xx in[3] and w in[4].
TN_FRAME_MLF(Csaps, Csaps, (mxArray * *p_out, mxArray* x, mxArray* y, mxArray* p, mxArray* xx, mxArray* w), p_out,
             x, y, p, xx, w)
TN_FRAME_MLX(Csaps, Csaps)

TN_CALIB_EXPORT mxArray* mlfFnval(mxArray* f, ...) {
    mclCheckLibStarted(LibraryName);
    va_list ap;
    va_start(ap, f);
    // f is the first element of the list, so mlfFnval(f, x, NULL) gives two inputs, while
    // mlfFnval(NULL) gives none and ends in the error of Fnval.
    std::vector<mxArray*> in = NullTerminated(f, ap);
    // The argument list is closed before the evaluation, which can leave through mlfError.
    va_end(ap);
    return Fnval(static_cast<int>(in.size()), in.data());
}

TN_CALIB_EXPORT void mlxFnval(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    // The output limit is 1, as in the fnval row of Routines, whose -2 means one named input and
    // then a list.
    VariableInputs("fnval", 1, nlhs, nrhs);
    mxArray* r = Fnval(nrhs, prhs);
    // The result is stored whenever there is an output array, even with nlhs 0, so a non-null plhs
    // needs room for one element. Without an array nobody would own the result, so it is
    // destroyed.
    if (plhs)
        plhs[0] = r;
    else
        mxDestroyArray(r);
}

// Declared at global scope with C linkage so that the wrapper below can call it. The returned
// array and three output pointers make the 4 outputs of its row in Routines, and Temps to
// DebugFileName make the 9 inputs.
extern "C" mxArray* mlfTmCalling_Interface(mxArray** NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps,
                                           mxArray* FluorsIn, mxArray* dFluorsIn, mxArray* Noise, mxArray* Call,
                                           mxArray* MaxPeaks, mxArray* Chemistry, mxArray* MaxPossibleSamples,
                                           mxArray* DebugFileName);

namespace ScanCore::MeltEntries {
namespace {
// The Tm steps of melt genotyping run this library's Tm calling, without a debug save.
mxArray* TmCallingWithoutDump(mxArray** NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps, mxArray* Fluors,
                              mxArray* dFluors, mxArray* Noise, mxArray* Call, mxArray* MaxPeaks, mxArray* Chemistry,
                              mxArray* MaxPossibleSamples) {
    // Passes on the eight inputs unchanged and gives null for the ninth, DebugFileName. The
    // wrapper is needed because its callers' function type has no place for that argument.
    return mlfTmCalling_Interface(NumMelts, CallOut, ErrMsg, Temps, Fluors, dFluors, Noise, Call, MaxPeaks, Chemistry,
                                  MaxPossibleSamples, nullptr);
}
} // namespace
// The extern matters: a const at namespace scope is otherwise local to its source file, and other
// files could not link to this pointer.
extern const TTmCalling LibraryTmCalling = TmCallingWithoutDump;
} // namespace ScanCore::MeltEntries

namespace ScanCore {

// Routine name, feval entry, declared inputs and outputs (-1 a variable list, -(k+1) k named then a list).
const mlfFunctionTableEntry Routines[] = {
    {"SNRNegativeFilter", mlxSNRNegativeFilter, 3, 1, nullptr},
    {"TempOffsetHigh2", mlxTempOffsetHigh2, 4, 3, nullptr},
    {"TempOffsetLow2", mlxTempOffsetLow2, 4, 3, nullptr},
    {"crossing2", mlxCrossing2, 4, 2, nullptr},
    {"MeltSmoother", mlxMeltSmoother, 2, 4, nullptr},
    {"MeltAnalysisParams", mlxMeltAnalysisParams, 4, 1, nullptr},
    {"VKTFindMelt", mlxVKTFindMelt, 3, 3, nullptr},
    {"ComputeShoulders", mlxComputeShoulders, 3, 1, nullptr},
    {"RescaleValidate", mlxRescaleValidate, 2, 5, nullptr},
    {"RescaleTmResults", mlxRescaleTmResults, 8, 1, nullptr},
    {"FitThisNumberOnly", mlxFitThisNumberOnly, 7, 6, nullptr},
    {"FitObjectiveFunction", mlxFitObjectiveFunction, 2, 1, nullptr},
    {"TmValidateResults", mlxTmValidateResults, 7, 5, nullptr},
    {"MeltCurveAnalysis", mlxMeltCurveAnalysis, 9, 9, nullptr},
    {"MeltCurveJiggle", mlxMeltCurveJiggle, 13, 5, nullptr},
    {"AdjustMelts", mlxAdjustMelts, 5, 3, nullptr},
    {"TmPairScorer", mlxTmPairScorer, 4, 2, nullptr},
    {"ScanPairScorer", mlxScanPairScorer, 4, 2, nullptr},
    {"TmGrouping", mlxTmGrouping, 6, 4, nullptr},
    {"TmCalling_Interface", mlxTmCalling_Interface, 9, 4, nullptr},
    {"csaps", mlxCsaps, 5, 2, nullptr},
    {"fnval", mlxFnval, -2, 1, nullptr},
    {"CPFinder2", mlxCPFinder2, 2, 2, Detection::CPFinder2Locals},
    {"SplineCalc2", mlxSplineCalc2, 5, 1, Detection::SplineCalc2Locals},
    {"AnalyzeStandards", mlxAnalyzeStandards, 4, 3, nullptr},
    {"AnalyzeStandards2", mlxAnalyzeStandards2, 3, 2, nullptr},
    {"ScoreCurves2", mlxScoreCurves2, 5, 1, nullptr},
    {"ExtractStdResults2", mlxExtractStdResults2, 7, 2, nullptr},
    {"ScoreNeg2", mlxScoreNeg2, 3, 2, nullptr},
    {"ComputeMaxShift2", mlxComputeMaxShift2, 4, 1, nullptr},
    {"ExtractDistVec2", mlxExtractDistVec2, 1, 1, nullptr},
    {"FindOutliers2", mlxFindOutliers2, 3, 2, nullptr},
    {"SortClusters2", mlxSortClusters2, 1, 1, nullptr},
    {"ChooseStds2", mlxChooseStds2, 6, 2, nullptr},
    {"GroupCurves2", mlxGroupCurves2, 9, 4, nullptr},
    {"TmGroupDivision2", mlxTmGroupDivision2, 6, 5, nullptr},
    {"TmGroupReCombination2", mlxTmGroupReCombination2, 8, 4, nullptr},
    {"MeltTyper_Interface2", mlxMeltTyper_Interface2, 14, 5, nullptr},
    {"GroupScanningCurves", mlxGroupScanningCurves, 9, 4, nullptr},
    {"ExtractScanningStdResults", mlxExtractScanningStdResults, 11, 4, nullptr},
    {"Scanning_Interface", mlxScanning_Interface, 15, 4, nullptr},
};
// Taken from the array itself, so a new row is counted without another edit; the 41 rows above
// give 41.
constexpr std::size_t OwnCount = sizeof(Routines) / sizeof(Routines[0]);

// The library's own routines (compiled once for several libraries, so their rows are given whole), then those
// that run elsewhere or not at all; the built-in part first, then one module per routine in table order.
const std::vector<CalibFrame::TEntryDecl> AllRows =
    CalibFrame::Joined(CalibFrame::Joined(CalibFrame::SharedRows(Routines, OwnCount),
                                          CalibFrame::SharedRows(Detection::AmpRoutines,
                                                                 static_cast<std::size_t>(Detection::AmpRoutineCount))),
                       CalibFrame::SharedRows(Toolbox::ByNameOnly, static_cast<std::size_t>(Toolbox::ByNameOnlyCount)));
// AllRows must stay defined above this record, because objects in one source file are initialised
// in order and the module list is sized from AllRows.size(). The modules are the built-in start
// and stop pair followed by one per row, so there is one more module than there are rows.
const CalibFrame::TLibraryDecl Declaration{
    LibraryName,
    AllRows,
    {},
    {},
    CalibFrame::Joined({{libmmfileInitialize, libmmfileTerminate}}, CalibFrame::PlainModules(AllRows.size())),
};

} // namespace ScanCore

// Stands outside the namespace, hence the qualified name, and after Declaration, which it uses.
TN_FRAME_START_STOP(ScanCore1, ScanCore::Declaration)
