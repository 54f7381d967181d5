// libMeltGenotyper2.so: the first-generation melt-fitting library. Its record: the routine table with the
// declared counts, its twenty global arrays, the folder in which it looks for MEX libraries (its own) and the
// start/stop pairs (the file-based built-in part first, then one module per routine in table order). The
// minimiser's helper routines keep their entries and count checks and report that the fit does not use them.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"
#include "algorithms/meltgenotyper2/MeltTyping.h"
#include "algorithms/scancore1/detection/AmpDetection.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"
#include "platform/mx/mclVersion.h"

#include <dlfcn.h>

#include <climits>
#include <cstdarg>
#include <filesystem>

// Builds the single declaration that describes the library to its start and stop code, and defines
// exported entries for a large part of its routines. A literal list of routines, globals, MEX
// folder and module pairs goes through WithTyping, which appends the typing, carried genotyping
// and detection routines, each with a start/stop pair that does nothing. The result is built once
// when the library loads and is read by the start/stop frame and by the two query functions at the
// end. The globals live in one slot array, which the fitting code and those queries share. The
// library has to be started before a helper entry or TnLibraryGlobal is called, since both check
// for that first.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace MeltGenotyper2 {

namespace {
// Storage behind the library's globals. Static initialisation leaves every slot null, and a null
// slot means the global was never assigned; TnLibraryGlobal turns that into an empty array.
mxArray* Slots[GlobalCount] = {};
} // namespace

// Hands out the array itself, not a copy, so a write through the result changes the global seen by
// the declarations below. An index has to stay below GlobalCount.
mxArray** GlobalSlots() {
    return Slots;
}

// Ties each global's name to a fixed slot. The indices run from 0 to 19, so GlobalCount must be at
// least 20, and two names must not share an index or they would overwrite each other. A new global
// needs a slot here and an entry in the globals list of Declaration; without the latter,
// TnLibraryGlobal does not find it.
const TGlobalDecl GF{"F", &Slots[0]}, GFapprox{"Fapprox", &Slots[1]}, GFback{"Fback", &Slots[2]},
    GMaxAnneal{"MaxAnneal", &Slots[3]}, GNumStdDev{"NumStdDev", &Slots[4]}, GSYBRSettings{"SYBRSettings", &Slots[5]},
    GT{"T", &Slots[6]}, GTau{"Tau", &Slots[7]}, GTmFlag{"TmFlag", &Slots[8]}, GTmSpecified{"TmSpecified", &Slots[9]},
    GUseCMeltPeakTm{"UseCMeltPeakTm", &Slots[10]}, GWindowSize{"WindowSize", &Slots[11]},
    GWindowSize2{"WindowSize2", &Slots[12]}, Gcps2ndDer{"cps2ndDer", &Slots[13]},
    GcpsComplete{"cpsComplete", &Slots[14]}, GcpsIncomplete{"cpsIncomplete", &Slots[15]},
    GcpsNegative{"cpsNegative", &Slots[16]}, GcpsPunt{"cpsPunt", &Slots[17]}, GcpsUnknown{"cpsUnknown", &Slots[18]},
    GnumFunEvals{"numFunEvals", &Slots[19]};

namespace {

// ---- the minimiser's helpers: entries and count checks, then a run-time error naming the routine

[[noreturn]] void NotUsed(const char* name) {
    // The started check comes first, so a call made too early is reported as such and not as an
    // unused helper. The function is marked noreturn, which holds only because mlfError leaves by
    // raising the error; the mlf entries below rely on this and have no return statement.
    mclCheckLibStarted(LibraryName);
    mlfError((std::string("Run-time Error: ") + name +
              ": this helper of the minimiser is not called in this library (fminOrvane runs its own search).")
                 .c_str());
}

// Name and declared counts of one helper, as the generic mlx entry needs them for its count check.
struct THelper {
    const char* Name;
    // With eight fixed inputs and a list, k is 8 and the value is -(8+1) = -9, as for BFGS. A
    // helper without a list holds its plain count.
    int NIn; // -(k+1): k fixed inputs, then a list
    int NOut;
};
// The order matters: the mlx entries pick their row by number, from 0 for BFGS to 5 for quadi. The
// counts appear again in the TRoutine records below, so a change has to be made in both places.
const THelper Helpers[] = {{"BFGS", -9, 6}, {"cubici1", 5, 1}, {"cubici2", 3, 1},
                           {"cubici3", 5, 2}, {"searchq", 9, 6}, {"quadi", 2, 1}};

// Common path of the six mlx helper entries: started check, count check, then the error that names
// the helper. A call with wrong counts therefore gets the count error before it learns that the
// helper is not used.
void HelperMlx(const THelper& h, int nlhs, int nrhs) {
    mclCheckLibStarted(LibraryName);
    // A negative NIn means an open-ended list, so the upper limit on inputs becomes INT_MAX. For
    // BFGS, -9 gives INT_MAX, while cubici1 keeps its limit of 5.
    mclCheckArgCounts(h.Name, 1, nlhs, h.NOut, nrhs, h.NIn < 0 ? INT_MAX : h.NIn);
    NotUsed(h.Name);
}

// Fills the body field that a TRoutine record carries. The helper entries in this file go to
// NotUsed and do not run it, so reaching it means that something called the record's body
// directly.
void HelperBody(int, mxArray**, mxArray* const*) {
    mlfError("Run-time Error: a helper of the minimiser ran without its entry.");
}
// Six names cover the largest helper output count, that of BFGS and searchq. The records share
// this array, so a helper with more outputs needs more names here.
const char* const HelperOut[] = {"out1", "out2", "out3", "out4", "out5", "out6"};
// This record holds the eight fixed inputs only. The open-ended form, -9, is given separately in
// this routine's row of Declaration.
const TRoutine BFGSRoutine{LibraryName, "BFGS", 1, 8, 6, HelperOut, HelperBody};
const TRoutine Cubici1Routine{LibraryName, "cubici1", 1, 5, 1, HelperOut, HelperBody};
const TRoutine Cubici2Routine{LibraryName, "cubici2", 1, 3, 1, HelperOut, HelperBody};
const TRoutine Cubici3Routine{LibraryName, "cubici3", 1, 5, 2, HelperOut, HelperBody};
const TRoutine SearchqRoutine{LibraryName, "searchq", 1, 9, 6, HelperOut, HelperBody};
const TRoutine QuadiRoutine{LibraryName, "quadi", 1, 2, 1, HelperOut, HelperBody};

// One constant shared by all six helper modules, not one for each.
TConst HelperText;
// The same start/stop pair is listed six times in Declaration, once for each helper. The test on A
// lets the first start create the string and makes the following ones do nothing; without it each
// start would make another array.
void StartHelper() {
    if (!HelperText.A) HelperText.Make(mxCreateString("fminOrvane"));
}
// Listed six times like its partner, so Drop has to accept a constant that was already dropped. A
// later restart creates the string again only if A is null after the drop.
void StopHelper() {
    HelperText.Drop();
}

// The folder of this library's own file: where its MEX libraries are looked for.
const char* OwnFolder() {
    // Worked out on the first call and kept in a static string. Declaration stores the bare
    // character pointer in its paths, so the string must outlive it; a local string would leave
    // that pointer dangling.
    static const std::string folder = [] {
        Dl_info info{};
        // dladdr finds the loaded file that contains a given address. Passing this function's own
        // address gives this library's file and not the host program's. For example, a file name
        // of /opt/melt/libMeltGenotyper2.so gives /opt/melt, while a name without any slash gives
        // an empty string.
        if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) && info.dli_fname)
            return std::filesystem::path(info.dli_fname).parent_path().string();
        // Used when the lookup fails or gives no file name: the current working directory of the
        // process at the time of use.
        return std::string(".");
    }();
    return folder.c_str();
}

} // namespace

} // namespace MeltGenotyper2

using namespace MeltGenotyper2;

// ---- exports

TN_FRAME_MLF(MeltAnalysisParams, MeltAnalysisParamsRoutine,
             (mxArray * *Tau, mxArray** ScaleFlors, mxArray* Temps, mxArray* Flors, mxArray* Method,
              mxArray* SYBRFlag),
             Tau, ScaleFlors, Temps, Flors, Method, SYBRFlag)
TN_FRAME_MLX(MeltAnalysisParams, MeltAnalysisParamsRoutine)
TN_FRAME_MLF(FitThisNumberOnly, FitThisNumberOnlyRoutine, (mxArray * Tau, mxArray* Flors, mxArray* X), Tau, Flors, X)
TN_FRAME_MLX(FitThisNumberOnly, FitThisNumberOnlyRoutine)
TN_FRAME_MLF(FitObjectiveFunction, FitObjectiveRoutine, (mxArray * X, mxArray* Dummy), X, Dummy)
TN_FRAME_MLX(FitObjectiveFunction, FitObjectiveRoutine)
TN_FRAME_MLF(FminOrvane, FminRoutine,
             (mxArray * *FVAL, mxArray** EXITFLAG, mxArray** OUTPUT, mxArray* FUN, mxArray* x), FVAL, EXITFLAG,
             OUTPUT, FUN, x)
TN_FRAME_MLX(FminOrvane, FminRoutine)
TN_FRAME_MLF(RescaleBestFit, RescaleBestFitRoutine,
             (mxArray * *dFbest, mxArray** dFpeak, mxArray** Norms, mxArray* Flors, mxArray* Fbest, mxArray* Fback,
              mxArray* ScaleFlors, mxArray* dTau, mxArray* dT),
             dFbest, dFpeak, Norms, Flors, Fbest, Fback, ScaleFlors, dTau, dT)
TN_FRAME_MLX(RescaleBestFit, RescaleBestFitRoutine)
TN_FRAME_MLF(RescaleTmResults, RescaleTmResultsRoutine,
             (mxArray * TmResults, mxArray* Temps, mxArray* dFpeak, mxArray* dFbest, mxArray* dFluors,
              mxArray* MaxAnneal, mxArray* SkipFilter),
             TmResults, Temps, dFpeak, dFbest, dFluors, MaxAnneal, SkipFilter)
TN_FRAME_MLX(RescaleTmResults, RescaleTmResultsRoutine)
TN_FRAME_MLF(ComputeShoulders, ComputeShouldersRoutine, (mxArray * Tm, mxArray* dT, mxArray* dFpeak), Tm, dT, dFpeak)
TN_FRAME_MLX(ComputeShoulders, ComputeShouldersRoutine)
TN_FRAME_MLF(TmValidateResults, TmValidateResultsRoutine,
             (mxArray * *Results, mxArray* Parameter, mxArray* ScaledResults, mxArray* MaxAnneal, mxArray* Noise),
             Results, Parameter, ScaledResults, MaxAnneal, Noise)
TN_FRAME_MLX(TmValidateResults, TmValidateResultsRoutine)

TN_FRAME_MLF(MeltCurveFit, MeltCurveFitRoutine,
             (mxArray * *ResampledData, mxArray** Results, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
              mxArray* TmValues, mxArray* Method, mxArray* SYBRFlag),
             ResampledData, Results, Temps, Fluors, dFluors, TmValues, Method, SYBRFlag)
TN_FRAME_MLX(MeltCurveFit, MeltCurveFitRoutine)
TN_FRAME_MLF(FitNPeaks, FitNPeaksRoutine,
             (mxArray * *NormResidues, mxArray** NumMelts, mxArray* Tau, mxArray* ScaleFluors, mxArray* Temps,
              mxArray* Fluors, mxArray* dFluors, mxArray* N, mxArray* TmResults, mxArray* Parameter),
             NormResidues, NumMelts, Tau, ScaleFluors, Temps, Fluors, dFluors, N, TmResults, Parameter)
TN_FRAME_MLX(FitNPeaks, FitNPeaksRoutine)
TN_FRAME_MLF(CombinePeaks, CombinePeaksRoutine,
             (mxArray * *NumMelts, mxArray* TmResults, mxArray* N, mxArray* Parameter, mxArray* Tau,
              mxArray* ScaleFluors, mxArray* Temps, mxArray* Fluors, mxArray* dFluors),
             NumMelts, TmResults, N, Parameter, Tau, ScaleFluors, Temps, Fluors, dFluors)
TN_FRAME_MLX(CombinePeaks, CombinePeaksRoutine)
TN_FRAME_MLF(AbandonFit, AbandonFitRoutine,
             (mxArray * *ResampledData, mxArray** Results, mxArray* Temps, mxArray* Fluors, mxArray* dFluors,
              mxArray* SYBR),
             ResampledData, Results, Temps, Fluors, dFluors, SYBR)
TN_FRAME_MLX(AbandonFit, AbandonFitRoutine)
TN_FRAME_MLF(VKTFindMelt, VKTFindMeltRoutine,
             (mxArray * *MeltAreas, mxArray** FailFlag, mxArray* Data, mxArray* MaxNumMelts, mxArray* SYBR),
             MeltAreas, FailFlag, Data, MaxNumMelts, SYBR)
TN_FRAME_MLX(VKTFindMelt, VKTFindMeltRoutine)
TN_FRAME_MLF(TmValidateInput, TmValidateInputRoutine,
             (mxArray * *ErrFlag, mxArray** ErrMsg, mxArray* Temps, mxArray* Flors), ErrFlag, ErrMsg, Temps, Flors)
TN_FRAME_MLX(TmValidateInput, TmValidateInputRoutine)
TN_FRAME_MLF(CompareToMelt, CompareToMeltRoutine, (mxArray * ScaleFluors, mxArray* SYBRFlag), ScaleFluors, SYBRFlag)
TN_FRAME_MLX(CompareToMelt, CompareToMeltRoutine)
TN_FRAME_MLF(CheckNextSYBR, CheckNextSYBRRoutine,
             (mxArray * CurrentFit, mxArray* TmValues, mxArray* AreaValues, mxArray* WidthValues, mxArray* N,
              mxArray* Method),
             CurrentFit, TmValues, AreaValues, WidthValues, N, Method)
TN_FRAME_MLX(CheckNextSYBR, CheckNextSYBRRoutine)
extern "C" {
// These three entries have no frame macro above, yet Declaration needs their addresses. The
// declarations must keep C linkage and this signature to match the definitions at link time.
void mlxMeltCurveAnalysis(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxFastTmFinder(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
void mlxTmCalling_Interface(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]);
}

// The minimiser's helpers: output pointers for outputs 2..n, then the inputs (BFGS: eight, then a list ending
// with a null pointer).
TN_CALIB_EXPORT mxArray* mlfBFGS(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                 mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, ...) {
    // The inputs and the trailing list are not read, so a missing null terminator does no harm
    // here. No return follows because NotUsed does not come back.
    NotUsed("BFGS");
}
TN_CALIB_EXPORT mxArray* mlfCubici1(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) { NotUsed("cubici1"); }
TN_CALIB_EXPORT mxArray* mlfCubici2(mxArray*, mxArray*, mxArray*) { NotUsed("cubici2"); }
TN_CALIB_EXPORT mxArray* mlfCubici3(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) { NotUsed("cubici3"); }
TN_CALIB_EXPORT mxArray* mlfSearchq(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*,
                                    mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*) {
    NotUsed("searchq");
}
TN_CALIB_EXPORT mxArray* mlfQuadi(mxArray*, mxArray*) { NotUsed("quadi"); }
// The number passed by each of these six entries is the row in Helpers. Reordering that table
// without changing these numbers would check against, and report, the wrong helper.
TN_CALIB_EXPORT void mlxBFGS(int nlhs, mxArray*[], int nrhs, mxArray*[]) { HelperMlx(Helpers[0], nlhs, nrhs); }
TN_CALIB_EXPORT void mlxCubici1(int nlhs, mxArray*[], int nrhs, mxArray*[]) { HelperMlx(Helpers[1], nlhs, nrhs); }
TN_CALIB_EXPORT void mlxCubici2(int nlhs, mxArray*[], int nrhs, mxArray*[]) { HelperMlx(Helpers[2], nlhs, nrhs); }
TN_CALIB_EXPORT void mlxCubici3(int nlhs, mxArray*[], int nrhs, mxArray*[]) { HelperMlx(Helpers[3], nlhs, nrhs); }
TN_CALIB_EXPORT void mlxSearchq(int nlhs, mxArray*[], int nrhs, mxArray*[]) { HelperMlx(Helpers[4], nlhs, nrhs); }
TN_CALIB_EXPORT void mlxQuadi(int nlhs, mxArray*[], int nrhs, mxArray*[]) { HelperMlx(Helpers[5], nlhs, nrhs); }

namespace MeltGenotyper2 {
namespace {
// Placeholder for routines that need no set-up of their own. Adding it with every appended routine
// keeps the module list in step with the routine table.
void StartNothing() {}
void StopNothing() {}

// Output names shared by the records of borrowed and carried routines. There are eight, so a
// record with a larger fixed output count would need this array extended.
const char* const BorrowedOut[] = {"out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8"};
// Stands in as the body of routines that are reached through their own mlx function. It raises an
// error if it is run through the record instead.
void BorrowedBody(int, mxArray**, mxArray* const*) {
    mlfError("Run-time Error: a shared routine ran without its entry.");
}
const TRoutine AnalyzeStandardsRoutine{LibraryName, "AnalyzeStandards", 1, 4, 3, BorrowedOut, BorrowedBody};
// The counts of -1 follow the MATLAB convention for variable argument lists: with no fixed
// arguments, -(0+1) = -1.
const TRoutine PairScorerRoutine{LibraryName, "PairScorer", 1, -1, -1, BorrowedOut, BorrowedBody};

// Each row gives name, mlx function, input count and output count. WithTyping reads the table
// twice, once to build the records and once to fetch the functions, and matches the two by
// position.
const mlfFunctionTableEntry CarriedGenotyping[] = {
    {"MeltTyper_Interface2", mlxMeltTyper_Interface2, 14, 5, nullptr},
    {"TmGroupDivision2", mlxTmGroupDivision2, 6, 5, nullptr},
    {"TmGroupReCombination2", mlxTmGroupReCombination2, 8, 4, nullptr},
    {"GroupCurves2", mlxGroupCurves2, 9, 4, nullptr},
    {"ScoreCurves2", mlxScoreCurves2, 5, 1, nullptr},
    {"ExtractStdResults2", mlxExtractStdResults2, 7, 2, nullptr},
    {"ScoreNeg2", mlxScoreNeg2, 3, 2, nullptr},
    {"ComputeMaxShift2", mlxComputeMaxShift2, 4, 1, nullptr},
    {"ExtractDistVec2", mlxExtractDistVec2, 1, 1, nullptr},
    {"FindOutliers2", mlxFindOutliers2, 3, 2, nullptr},
    {"SortClusters2", mlxSortClusters2, 1, 1, nullptr},
    {"ChooseStds2", mlxChooseStds2, 6, 2, nullptr},
    {"AnalyzeStandards2", mlxAnalyzeStandards2, 3, 2, nullptr},
    {"SNRNegativeFilter", mlxSNRNegativeFilter, 3, 1, nullptr},
    {"TempOffsetHigh2", mlxTempOffsetHigh2, 4, 3, nullptr},
    {"TempOffsetLow2", mlxTempOffsetLow2, 4, 3, nullptr},
    {"crossing2", mlxCrossing2, 4, 2, nullptr},
};

// The typing's routines, then the shared scoring, clustering and detection routines compiled into the library
// (the detection routines' own presence entry gives way to this library's).
TLibraryDecl WithTyping(TLibraryDecl d) {
    // Pairs each record with its mlx entry. Most rows use record pointers defined elsewhere;
    // AnalyzeStandards uses the record built above, hence the address operator in that row.
    const std::pair<const TRoutine*, mlxFunctionPtr> typing[] = {
        {GroupCurvesRoutine, mlxGroupCurves},
        {ChooseStdsRoutine, mlxChooseStds},
        {MeltTyperRoutine, mlxMeltTyper_Interface},
        {ExtractStdResultsRoutine, mlxExtractStdResults},
        {FitEvalRoutine, mlxFitEval},
        {ValidateTmValuesRoutine, mlxValidateTmValues},
        {MeltDetectorInterfaceRoutine, mlxMeltDetectorInterface},
        {&AnalyzeStandardsRoutine, mlxAnalyzeStandards},
        {ScoreCurvesRoutine, mlxScoreCurves},
        {ScoreNegRoutine, mlxScoreNeg},
        {ComputeMaxShiftRoutine, mlxComputeMaxShift},
        {ExtractDistVecRoutine, mlxExtractDistVec},
        {SortClustersRoutine, mlxSortClusters},
        {LinkageRoutine, mlxLinkage},
        {ClusterRoutine, mlxCluster},
    };
    // Routine and module are appended together in each step. Adding one without the other would
    // shift the match between table order and start/stop order for everything after it.
    for (const auto& [routine, mlx] : typing) {
        d.Routines.push_back({routine, mlx});
        d.Modules.push_back({StartNothing, StopNothing});
    }
    d.Routines.push_back({&PairScorerRoutine, mlxPairScorer});
    d.Modules.push_back({StartNothing, StopNothing});
    // The melt-genotyping entry with its Tm steps (run on this library's Tm calling), the grouping and scoring it
    // calls and the noise filter and temperature offsets it runs by name: the melt-analysis routines, carried.
    static const std::vector<TRoutine> genotyping = [] {
        // The vector is filled completely before the address of any element is taken. It is static
        // because the routine table keeps pointers to its elements: it must neither go away when
        // this function returns nor grow later, since growth could move the elements.
        std::vector<TRoutine> v;
        for (const mlfFunctionTableEntry& e : CarriedGenotyping)
            v.push_back({LibraryName, e.name, 1, e.nin, e.nout, BorrowedOut, BorrowedBody});
        return v;
    }();
    // Record k was built from row k without skipping any, so the same index gives the matching
    // function.
    for (std::size_t k = 0; k < genotyping.size(); ++k) {
        d.Routines.push_back({&genotyping[k], CarriedGenotyping[k].function});
        d.Modules.push_back({StartNothing, StopNothing});
    }
    // Static for the same reason as the genotyping records: the routine table points into it.
    static std::vector<TRoutine> detection = [] {
        std::vector<TRoutine> v;
        for (int k = 0; k < ScanCore::Detection::AmpRoutineCount; ++k) {
            const mlfFunctionTableEntry& e = ScanCore::Detection::AmpRoutines[k];
            // The typing list above has already added this library's own MeltDetectorInterface
            // routine. Taking the detection one as well would put the name in the table twice.
            // Wrapping the name in a string compares the text and not the pointers.
            if (std::string(e.name) == "MeltDetectorInterface") continue;
            v.push_back({LibraryName, e.name, 1, e.nin, e.nout, BorrowedOut, BorrowedBody});
        }
        return v;
    }();
    for (const TRoutine& r : detection) {
        // The function is looked up by name because the skipped row shifts the positions. If the
        // row left out were number 3, record 3 here would come from row 4 of AmpRoutines. Should a
        // name occur twice, the last match wins.
        mlxFunctionPtr mlx = nullptr;
        for (int k = 0; k < ScanCore::Detection::AmpRoutineCount; ++k)
            if (ScanCore::Detection::AmpRoutines[k].name == r.Name) mlx = ScanCore::Detection::AmpRoutines[k].function;
        // The loop variable is a reference, so this stores the address of the element in the
        // static vector. With a copy it would be the address of a local that ends with each pass.
        d.Routines.push_back({&r, mlx});
        d.Modules.push_back({StartNothing, StopNothing});
    }
    return d;
}

// Built while the library is being loaded, before any start call. The literal part has 25 routines
// and 26 modules, the extra one being the file-based pair in front, so routine k belongs to module
// k + 1. WithTyping adds 15 typing routines, PairScorer and 17 carried ones, giving 58 routines
// and 59 modules before the detection routines, and the difference of one remains. A new row in
// the routine list needs its pair at the same place in the module list.
const TLibraryDecl Declaration = WithTyping({
    LibraryName,
    {
        {&MeltAnalysisParamsRoutine, mlxMeltAnalysisParams},
        {&FitThisNumberOnlyRoutine, mlxFitThisNumberOnly},
        {&RescaleBestFitRoutine, mlxRescaleBestFit},
        {&RescaleTmResultsRoutine, mlxRescaleTmResults},
        {&ComputeShouldersRoutine, mlxComputeShoulders},
        {&TmValidateResultsRoutine, mlxTmValidateResults},
        {&FitObjectiveRoutine, mlxFitObjectiveFunction},
        {&FminRoutine, mlxFminOrvane},
        {&BFGSRoutine, mlxBFGS, {}, -9, 0},
        {&Cubici1Routine, mlxCubici1},
        {&Cubici2Routine, mlxCubici2},
        {&Cubici3Routine, mlxCubici3},
        {&SearchqRoutine, mlxSearchq},
        {&QuadiRoutine, mlxQuadi},
        {&MeltCurveFitRoutine, mlxMeltCurveFit},
        {&FitNPeaksRoutine, mlxFitNPeaks},
        {&CombinePeaksRoutine, mlxCombinePeaks},
        {&AbandonFitRoutine, mlxAbandonFit},
        {&VKTFindMeltRoutine, mlxVKTFindMelt},
        {&TmValidateInputRoutine, mlxTmValidateInput},
        {&CompareToMeltRoutine, mlxCompareToMelt},
        {&CheckNextSYBRRoutine, mlxCheckNextSYBR},
        {&MeltCurveAnalysisRoutine, mlxMeltCurveAnalysis},
        {&FastTmFinderRoutine, mlxFastTmFinder},
        {&TmCallingRoutine, mlxTmCalling_Interface},
    },
    {GF, GFapprox, GFback, GMaxAnneal, GNumStdDev, GSYBRSettings, GT, GTau, GTmFlag, GTmSpecified, GUseCMeltPeakTm,
     GWindowSize, GWindowSize2, Gcps2ndDer, GcpsComplete, GcpsIncomplete, GcpsNegative, GcpsPunt, GcpsUnknown,
     GnumFunEvals},
    {OwnFolder()},
    {
        {libmmfileInitialize, libmmfileTerminate},
        {StartMeltAnalysisParams, StopMeltAnalysisParams},
        {StartFitThisNumberOnly, StopFitThisNumberOnly},
        {StartRescaleBestFit, StopRescaleBestFit},
        {StartRescaleTmResults, StopRescaleTmResults},
        {StartComputeShoulders, StopComputeShoulders},
        {StartTmValidateResults, StopTmValidateResults},
        {StartFitObjective, StopFitObjective},
        {StartFmin, StopFmin},
        {StartHelper, StopHelper},
        {StartHelper, StopHelper},
        {StartHelper, StopHelper},
        {StartHelper, StopHelper},
        {StartHelper, StopHelper},
        {StartHelper, StopHelper},
        {StartMeltCurveFit, StopMeltCurveFit},
        {StartFitNPeaks, StopFitNPeaks},
        {StartCombinePeaks, StopCombinePeaks},
        {StartAbandonFit, StopAbandonFit},
        {StartVKTFindMelt, StopVKTFindMelt},
        {StartTmValidateInput, StopTmValidateInput},
        {StartCompareToMelt, StopCompareToMelt},
        {StartCheckNextSYBR, StopCheckNextSYBR},
        {StartTmCalling, StopTmCalling},
        {StartTmCalling, StopTmCalling},
        {StartTmCalling, StopTmCalling},
    },
});
} // namespace
} // namespace MeltGenotyper2

// Declaration sits in an unnamed namespace and cannot be reached from another source file, so this
// line has to stay here, below it.
TN_FRAME_START_STOP(MeltGenotyper2, MeltGenotyper2::Declaration)

// The record's counts and its MEX folder, for checks of the library as loaded.
TN_CALIB_EXPORT int TnLibraryRecord(int* globals, int* modules, const char** folder) {
    // Each output pointer may be null, and that value is then left out. There is no started check,
    // so the record can be read before the library is started.
    if (globals) *globals = static_cast<int>(MeltGenotyper2::Declaration.Globals.size());
    // One more than the returned routine count, because of the file-based pair at the front of the
    // list.
    if (modules) *modules = static_cast<int>(MeltGenotyper2::Declaration.Modules.size());
    // The text belongs to the library: the caller must not free it and must not use it after the
    // library is unloaded. An empty path list gives an empty string, not a null pointer.
    if (folder) *folder = MeltGenotyper2::Declaration.Paths.empty() ? "" : MeltGenotyper2::Declaration.Paths[0];
    return static_cast<int>(MeltGenotyper2::Declaration.Routines.size());
}

// A global of the library by name: value (when not null) is assigned to it, and the global's current value comes
// back as a new array ([] when never assigned). The callers that set the fit state are later routines of this
// library; until then this is how a host or a test sets it. An unknown name is a run-time error.
TN_CALIB_EXPORT mxArray* TnLibraryGlobal(const char* name, mxArray* value) {
    // Comes before any slot is touched, so a call before the start ends in an error and neither
    // reads nor changes a global.
    mclCheckLibStarted(MeltGenotyper2::LibraryName);
    for (const CalibFrame::TGlobalDecl& g : MeltGenotyper2::Declaration.Globals)
        if (name && std::string(g.Name) == name) {
            // Assigns a duplicate, so the global does not depend on the caller's array, which
            // stays the caller's to free. A null value skips this step and makes the call a plain
            // read.
            if (value) CalibFrame::AssignGlobal(g, mxDuplicateArray(value));
            // Read after the assignment, so a call that sets a value returns the new value and not
            // the previous one.
            mxArray* v = *CalibFrame::Place(g);
            // The caller gets its own array in both cases and has to destroy it; changing it does
            // not alter the global.
            return v ? mxDuplicateArray(v) : mclCreateEmptyArray();
        }
    // Reached when no name matched. A null name matches nothing in the loop and also ends here,
    // shown as an empty name in the message.
    mlfError((std::string("Run-time Error: MeltGenotyper2 has no global named ") + (name ? name : "") + ".").c_str());
    // Only completes the function for the compiler, since mlfError raises the error and does not
    // come back.
    return nullptr;
}
