// CCApplyCheck1: checks an experiment's data and dye names against a colour-compensation object before the
// object is applied; every finding is reported in the validation lists, never raised.

#include "algorithms/calibration/CCValidateSample.h"
#include "platform/mx/mclVersion.h"

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace CCApplyCheck1 {

using namespace CalibFrame;

constexpr const char* Library = "CCApplyCheck1";

// The two 2s match the pair of inputs and the pair of outputs that ApplyBody passes through
// ArrayEntry: temperatures and readings in, code and message out.
const TRoutine Sample{Library, "ApplyCCValidateSample", 1, 2, 2, CCValidateSample::Outputs, CCValidateSample::Body<false>};

// Texts shared by all calls. They exist only between StartApply and StopApply, and a new one must
// be added to both, or it is used unmade or never dropped.
TConst Incompatible, TooFew, CCMismatch, ExpMismatch, Smaller, Larger, FailureText;
void StartApply() {
    Incompatible.Make(mxCreateString("Matlab error in ApplyColorCompObject: Channels incompatible"));
    TooFew.Make(mxCreateString("Matlab error in ApplyColorCompObject: Must compensate at least 2 channels"));
    CCMismatch.Make(mxCreateString("Matlab error in MakeColorCompObject: Dimension Mismatch in Color Compensation Data"));
    ExpMismatch.Make(mxCreateString("Matlab error in MakeColorCompObject: Dimension Mismatch in Experiment Data"));
    Smaller.Make(mxCreateString("Experiment temperatures are smaller than color compensation temperatures"));
    Larger.Make(mxCreateString("Experiment temperatures are larger than color compensation temperatures"));
    FailureText.Make(mxCreateString("Matlab Error in ApplyCCValidate"));
}
void StopApply() {
    for (TConst* c : {&Incompatible, &TooFew, &CCMismatch, &ExpMismatch, &Smaller, &Larger, &FailureText}) c->Drop();
}
// This module has no constants to make; the empty pair fills its place in the declaration's module
// table.
void StartSample() {}
void StopSample() {}

// Runs the checks one after another, each adding to the error or warning lists without ending the
// run, so one call can report several findings. Findings about the whole experiment carry index 1
// and code -1; those of a single curve carry its sample number and the code that Sample returned.
// The lists are handed out after the try block, so a failure midway keeps what was found before
// it.
void ApplyBody(int, mxArray** out, mxArray* const* in) {
    mxArray* expTempCube = in[0];
    mxArray* expFlorCube = in[1];
    mxArray* expDyeName = in[2];
    // The cubes come in a different order here: readings before temperatures, while the
    // experiment's temperatures come first.
    mxArray* ccFlorCube = in[3];
    mxArray* ccTempCube = in[4];
    mxArray* ccDyeName = in[5];
    mxArray* doCompensate = in[6];
    TVar errIdx, errCodes, errMsgs, warnIdx, warnCodes, warnMsgs, errCode, errMsg, temps, fluors, m, s, p, j, k,
        expDyeNum, ccDyeNum, map, tempAve, minExp, maxExp, minCC, maxCC;
    // The lists are made before the try block, so the catch has valid lists to append to even if
    // the first check raises.
    errIdx = mclCreateEmptyArray();
    errCodes = mclCreateEmptyArray();
    errMsgs = mxCreateCellMatrix(0, 0);
    warnIdx = mclCreateEmptyArray();
    warnCodes = mclCreateEmptyArray();
    warnMsgs = mxCreateCellMatrix(0, 0);
    const int t = mclEnterTryContext();
    try {
        expDyeNum = mlfSize(expDyeName, S(1));
        ccDyeNum = mlfSize(ccDyeName, S(1));
        // The mapping grows to the last matched experiment row; rows without a match below it hold 0.
        for (mwSize jr = 0; jr < static_cast<mwSize>(Num(expDyeNum)); ++jr)
            for (mwSize kr = 0; kr < static_cast<mwSize>(Num(ccDyeNum)); ++kr)
                if (SameName(expDyeName, jr, ccDyeName, kr)) {
                    // The loops count from 0 and the mapping from 1: experiment row 0 matching
                    // compensation row 1 stores map(1) = 2.
                    mxArray* idx[1] = {S(static_cast<double>(jr + 1))};
                    mlfIndexAssign(&map.A, 1, idx, S(static_cast<double>(kr + 1)));
                    // The first matching name wins; a repeat of it further down the compensation
                    // names is not looked at.
                    break;
                }
        // Without a single match the mapping was never created, and its size is taken as 0.
        const mwSize mapped = map.A ? mxGetNumberOfElements(map) : 0;
        if (mapped < 2) Append(errIdx, errCodes, errMsgs, S(1), S(-1), Incompatible);
        // The flags are summed: 1 0 0 gives 1 and is reported, 1 1 0 gives 2 and passes.
        if (mlfTobool(mlfLt(mlfSum(doCompensate, nullptr), S(2)))) Append(errIdx, errCodes, errMsgs, S(1), S(-1), TooFew);
        if (Num(mlfSize(ccTempCube, S(1))) != Num(mlfSize(ccFlorCube, S(1))))
            Append(errIdx, errCodes, errMsgs, S(1), S(-1), CCMismatch);
        // Rows, columns and pages are compared in turn. The break keeps it to one entry even if
        // several of them differ.
        for (double d = 1; d <= 3; ++d)
            if (Num(mlfSize(expTempCube, S(d))) != Num(mlfSize(expFlorCube, S(d)))) {
                Append(errIdx, errCodes, errMsgs, S(1), S(-1), ExpMismatch);
                break;
            }
        tempAve = mlfMean(expTempCube, S(3));
        // A null subscript takes everything along its dimension; used alone it flattens the
        // averages into one column, so the minimum and maximum below are single numbers.
        mxArray* all[1] = {nullptr};
        // Both ends are rounded inwards to whole numbers: averages from 39.4 to 95.7 give 40 and
        // 95.
        minExp = mlfCeil(mlfMin(nullptr, mlfIndexRef(tempAve, 1, all), nullptr));
        maxExp = mlfFloor(mlfMax(nullptr, mlfIndexRef(tempAve, 1, all), nullptr));
        minCC = mlfCeil(mlfMin(nullptr, ccTempCube, S(1)));
        maxCC = mlfFloor(mlfMax(nullptr, ccTempCube, S(1)));
        // At most one warning is given; when both conditions hold, the lower end is the one
        // reported.
        if (mlfTobool(mlfLt(minExp, mlfMinus(minCC, S(1))))) Append(warnIdx, warnCodes, warnMsgs, S(1), S(1), Smaller);
        else if (mlfTobool(mlfGt(maxExp, mlfPlus(maxCC, S(1))))) Append(warnIdx, warnCodes, warnMsgs, S(1), S(1), Larger);
        m = mlfSize(expFlorCube, S(1));
        s = mlfSize(expFlorCube, S(2));
        const auto dims = mxGetDimensions(expFlorCube);
        // All dimensions after the second are multiplied into one page count: 50x96x4 gives 4,
        // 50x96x2x3 gives 6, and a plain matrix 1. The three-subscript indexing below folds them
        // the same way.
        double pages = 1;
        for (mwSize d = 2; d < mxGetNumberOfDimensions(expFlorCube); ++d) pages *= static_cast<double>(dims[d]);
        p = S(pages);
        for (double js = 1; js <= Num(s); ++js) {
            j = S(js);
            for (double ks = 1; ks <= Num(p); ++ks) {
                k = S(ks);
                mxArray* idx[3] = {nullptr, j, k};
                // A size mismatch reported above does not stop this loop, so a page missing from
                // the temperatures raises here and ends in the catch.
                temps = mlfIndexRef(expTempCube, 3, idx);
                fluors = mlfIndexRef(expFlorCube, 3, idx);
                mxArray* msg = nullptr;
                mxArray** outs[1] = {&msg};
                mxArray* ins[2] = {temps, fluors};
                // The code comes back as the return value and the message through outs.
                errCode = ArrayEntry(Sample, outs, ins);
                errMsg = msg;
                // The entry names the sample but not the page, so a sample failing on several
                // pages appears once for each.
                if (Num(errCode) != 0) Append(errIdx, errCodes, errMsgs, j, errCode, errMsg);
            }
        }
        mclLeaveTryContext(t);
    } catch (const Mx::ERunTime&) {
        // The try context entered above is closed exactly once, here or by the leave call at the
        // end of the try block.
        mclCatchTryContext(t);
        // Saves the working variables as they stood at the failure. The names given a null have no
        // variable in this routine.
        WriteDump("ApplyCCValidate_Except.mat",
                  {{{"CCCDyeNum", ccDyeNum}, {"CCChan", nullptr}, {"CCDyeName", ccDyeName}, {"CCFlorCube", ccFlorCube},
                    {"CCTempCube", ccTempCube}, {"DoCompensate", doCompensate}, {"ErrCode", errCode},
                    {"ErrCodes", errCodes}, {"ErrIdx", errIdx}, {"ErrMsg", errMsg}, {"ErrMsgs", errMsgs},
                    {"ExpChan", nullptr}, {"ExpDyeFlag", nullptr}, {"ExpDyeName", expDyeName}, {"ExpDyeNum", expDyeNum}},
                   {{"ExpFlorCube", expFlorCube}, {"ExpTempCube", expTempCube}, {"Fluors", fluors}, {"M", m},
                    {"MapChannelToDye", map}, {"MaxCCTemp", maxCC}, {"MaxExpTemp", maxExp}, {"MinCCTemp", minCC},
                    {"MinExpTemp", minExp}, {"P", p}, {"S", s}, {"TempAve", tempAve}, {"Temps", temps},
                    {"WarnCodes", warnCodes}, {"WarnIdx", warnIdx}},
                   {{"WarnMsgs", warnMsgs}, {"ans", nullptr}, {"j", j}, {"k", k}}});
        // Added behind the earlier findings, which stay in the lists.
        Append(errIdx, errCodes, errMsgs, S(1), S(-1), FailureText);
    }
    Set(out[0], errIdx);
    Set(out[1], errCodes);
    Set(out[2], errMsgs);
    Set(out[3], warnIdx);
    Set(out[4], warnCodes);
    Set(out[5], warnMsgs);
}

// Same order as out[0] to out[5] in the body; the two must change together.
const char* const ApplyOutputs[] = {"ErrIdx", "ErrCodes", "ErrMsgs", "WarnIdx", "WarnCodes", "WarnMsgs"};
const TRoutine Apply{Library, "ApplyCCValidate", 1, 7, 6, ApplyOutputs, ApplyBody};

} // namespace CCApplyCheck1

using namespace CCApplyCheck1;

// ErrIdx is not among the parameters because the first output is the function's return value. The
// other outputs follow, then the inputs in the order in which the body reads them.
TN_FRAME_MLF(ApplyCCValidate, Apply,
             (mxArray * *ErrCodes, mxArray** ErrMsgs, mxArray** WarnIdx, mxArray** WarnCodes,
              mxArray** WarnMsgs, mxArray* ExpTempCube, mxArray* ExpFlorCube, mxArray* ExpDyeName,
              mxArray* CCFlorCube, mxArray* CCTempCube, mxArray* CCDyeName, mxArray* DoCompensate),
             ErrCodes, ErrMsgs, WarnIdx, WarnCodes, WarnMsgs, ExpTempCube, ExpFlorCube, ExpDyeName,
             CCFlorCube, CCTempCube, CCDyeName, DoCompensate)

TN_FRAME_MLF(ApplyCCValidateSample, Sample, (mxArray * *ErrMsg, mxArray* Temps, mxArray* Fluors), ErrMsg,
             Temps, Fluors)

TN_FRAME_MLX(ApplyCCValidate, Apply)

TN_FRAME_MLX(ApplyCCValidateSample, Sample)

namespace CCApplyCheck1 {
// The whole library from one table: routines, then its modules in table order.
const TLibraryDecl Declaration{
    Library,
    {{&Apply, mlxApplyCCValidate}, {&Sample, mlxApplyCCValidateSample}},
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate}, {StartApply, StopApply}, {StartSample, StopSample}},
};
} // namespace CCApplyCheck1

TN_FRAME_START_STOP(CCApplyCheck1, CCApplyCheck1::Declaration)
