// CCMakeCheck1: checks the melt data of a colour-compensation calibration run before an object is made from
// it; every finding is reported in the validation lists, never raised.

#include "algorithms/calibration/CCValidateSample.h"
#include "platform/mx/mclVersion.h"

// Runs the shared per-sample check over every sample and page of a temperature cube and the
// matching fluorescence cube. MakeBody cuts out one column of each at a time, passes the pair to
// the Sample routine and appends each non-zero code to three parallel lists: sample index, code
// and message. A row mismatch or a caught runtime error becomes an entry of its own with index 1
// and code -1. The message constants must have been made by StartMake first.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace CCMakeCheck1 {

using namespace CalibFrame;

constexpr const char* Library = "CCMakeCheck1";

// The making variant tests the temperature range (code 6) and gaps (code 7), and leaves out the
// tests for readings that are not a number or infinite.
const TRoutine Sample{Library, "MakeCCValidateSample", 1, 2, 2, CCValidateSample::Outputs, CCValidateSample::Body<true>};

TConst MismatchText, FailureText;
void StartMake() {
    MismatchText.Make(mxCreateString("Matlab error in MakeColorCompObject: Dimension Mismatch"));
    FailureText.Make(mxCreateString("Matlab Error in MakeCCValidate"));
}
void StopMake() {
    MismatchText.Drop();
    FailureText.Drop();
}
void StartSample() {}
void StopSample() {}

void MakeBody(int, mxArray** out, mxArray* const* in) {
    mxArray* ccTempCube = in[0];
    mxArray* ccFlorCube = in[1];
    TVar errIdx, errCodes, errMsgs, warnIdx, warnCodes, warnMsgs, errCode, errMsg, temps, fluors, m, s, p, j, k;
    // All six lists exist before the try block, so the catch block can append to them and the
    // outputs are valid on either path.
    errIdx = mclCreateEmptyArray();
    errCodes = mclCreateEmptyArray();
    errMsgs = mxCreateCellMatrix(0, 0);
    warnIdx = mclCreateEmptyArray();
    warnCodes = mclCreateEmptyArray();
    warnMsgs = mxCreateCellMatrix(0, 0);
    const int t = mclEnterTryContext();
    try {
        // Compares the row counts alone; the numbers of samples and pages are taken from the
        // temperature cube.
        if (Num(mlfSize(ccTempCube, S(1))) != Num(mlfSize(ccFlorCube, S(1)))) {
            Append(errIdx, errCodes, errMsgs, S(1), S(-1), MismatchText);
        } else {
            m = mlfSize(ccTempCube, S(1));
            s = mlfSize(ccTempCube, S(2));
            const auto dims = mxGetDimensions(ccTempCube);
            double pages = 1;
            // Folds all dimensions from the third on into one page count, as indexing with three
            // subscripts does: 50 x 96 x 2 x 3 gives 6 pages, and a plain matrix gives 1.
            for (mwSize d = 2; d < mxGetNumberOfDimensions(ccTempCube); ++d) pages *= static_cast<double>(dims[d]);
            p = S(pages);
            for (double js = 1; js <= Num(s); ++js) {
                // The one-based counters are kept as arrays too, so they can serve as subscripts
                // and show in the dump which column was being checked.
                j = S(js);
                for (double ks = 1; ks <= Num(p); ++ks) {
                    k = S(ks);
                    // The null subscript selects all rows, hence one sample's full melt curve on
                    // one page.
                    mxArray* idx[3] = {nullptr, j, k};
                    temps = mlfIndexRef(ccTempCube, 3, idx);
                    fluors = mlfIndexRef(ccFlorCube, 3, idx);
                    mxArray* msg = nullptr;
                    mxArray** outs[1] = {&msg};
                    mxArray* ins[2] = {temps, fluors};
                    errCode = ArrayEntry(Sample, outs, ins);
                    errMsg = msg;
                    // Records the sample but not the page, so a sample that fails on two pages is
                    // listed twice with the same index.
                    if (Num(errCode) != 0) Append(errIdx, errCodes, errMsgs, j, errCode, errMsg);
                }
            }
        }
        mclLeaveTryContext(t);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(t);
        // Saves the inputs and the state at the moment of failure; variables not reached yet are
        // still unset.
        WriteDump("MakeCCValidate_Except.mat",
                  {{{"CCFlorCube", ccFlorCube}, {"CCTempCube", ccTempCube}, {"DominantDye", in[2]}, {"DyeName", in[3]},
                    {"ErrCode", errCode}, {"ErrCodes", errCodes}, {"ErrIdx", errIdx}, {"ErrMsg", errMsg},
                    {"ErrMsgs", errMsgs}, {"Fluors", fluors}, {"M", m}, {"P", p}, {"S", s}, {"Temps", temps},
                    {"WarnCodes", warnCodes}},
                   {{"WarnIdx", warnIdx}, {"WarnMsgs", warnMsgs}, {"ans", nullptr}, {"j", j}, {"k", k}}});
        // Appended behind the findings gathered before the failure, which stay in the lists.
        Append(errIdx, errCodes, errMsgs, S(1), S(-1), FailureText);
    }
    Set(out[0], errIdx);
    Set(out[1], errCodes);
    Set(out[2], errMsgs);
    // Nothing in this body adds a warning, so the three warning lists go out empty.
    Set(out[3], warnIdx);
    Set(out[4], warnCodes);
    Set(out[5], warnMsgs);
}

const char* const MakeOutputs[] = {"ErrIdx", "ErrCodes", "ErrMsgs", "WarnIdx", "WarnCodes", "WarnMsgs"};
const TRoutine Make{Library, "MakeCCValidate", 1, 4, 6, MakeOutputs, MakeBody};

} // namespace CCMakeCheck1

using namespace CCMakeCheck1;

TN_FRAME_MLF(MakeCCValidate, Make,
             (mxArray * *ErrCodes, mxArray** ErrMsgs, mxArray** WarnIdx, mxArray** WarnCodes,
              mxArray** WarnMsgs, mxArray* CCTempCube, mxArray* CCFlorCube, mxArray* DominantDye,
              mxArray* DyeName),
             ErrCodes, ErrMsgs, WarnIdx, WarnCodes, WarnMsgs, CCTempCube, CCFlorCube, DominantDye, DyeName)

TN_FRAME_MLF(MakeCCValidateSample, Sample, (mxArray * *ErrMsg, mxArray* Temps, mxArray* Fluors), ErrMsg,
             Temps, Fluors)

TN_FRAME_MLX(MakeCCValidate, Make)

TN_FRAME_MLX(MakeCCValidateSample, Sample)

namespace CCMakeCheck1 {
// The whole library from one table: routines, then its modules in table order.
const TLibraryDecl Declaration{
    Library,
    {{&Make, mlxMakeCCValidate}, {&Sample, mlxMakeCCValidateSample}},
    {},
    {},
    {{StartMake, StopMake}, {StartSample, StopSample}},
};
// No file-based built-in is used here, so the built-in part is not started.
} // namespace CCMakeCheck1

// Starting the library makes the two message constants, which MakeBody also needs on its failure
// path.
TN_FRAME_START_STOP(CCMakeCheck1, CCMakeCheck1::Declaration)
