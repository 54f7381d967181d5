// CCApplyObject1: removes the crosstalk between detection channels from an experiment's fluorescence, step by
// step, with calibration data interpolated to each step's temperature.

#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <cmath>
#include <vector>

// Unmixes overlapping dye signals: a dye read in one channel also leaks into others, and this code
// solves for the amount of each dye. ApplyBody matches the experiment's dyes to the calibration's
// by name, cuts both data sets down to the channels to be compensated and hands them to
// IncrementalBody. That routine interpolates the calibration to each step's temperature, builds a
// channel-by-dye matrix per step and solves it for all samples at once. The solved pages then go
// back into a cube of the experiment's full size. The shared constants are made by the start
// functions, which must run before either routine.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace CCApplyObject1 {

using namespace CalibFrame;

constexpr const char* Library = "CCApplyObject1";
constexpr const char* FailureText = "6010: Matlab error in ApplyColorCompObject";

TConst FailureFlag, EmptyText, Tolerance, RootEps;

void StartApply() {
    FailureFlag.Make(mxCreateString(FailureText));
    EmptyText.Make(mxCreateString(""));
}
void StopApply() {
    FailureFlag.Drop();
    EmptyText.Drop();
}
void StartIncremental() {
    // Relative cut-off for the pseudo-inverse: IncrementalBody multiplies it by the matrix norm,
    // so singular values below 1 % of the largest count as zero.
    Tolerance.Make(mlfScalar(0.01));
    // About 1.5e-8; a calibration signal that rises less than this above the blank is treated as
    // no signal.
    RootEps.Make(mlfScalar(std::sqrt(mxGetEps())));
}
void StopIncremental() {
    Tolerance.Drop();
    RootEps.Drop();
}

// Expects ccFlor as temperatures x (blank + dyes) x channels and expFlor as steps x samples x
// channels. The result has the shape of expFlor, but its pages then hold dye amounts instead of
// channel readings.
void IncrementalBody(int, mxArray** out, mxArray* const* in) {
    mxArray* ccFlor = in[0];
    mxArray* ccTempIn = in[1];
    mxArray* expFlor = in[2];
    mxArray* expTemp = in[3];
    // Empty text means success; no path in this body writes another one.
    Set(out[1], mxCreateString(""));
    // Asks for each dimension by number, so an array that lost its third dimension because one
    // channel was selected still reports one page.
    const auto dimOf = [](mxArray* a, double k) { return static_cast<mwSize>(Num(mlfSize(a, S(k)))); };
    const mwSize U = dimOf(ccFlor, 1), dyeCols = dimOf(ccFlor, 2), pages = dimOf(ccFlor, 3);
    const mwSize T = dimOf(expFlor, 1), Sn = dimOf(expFlor, 2), n = dimOf(expFlor, 3);
    TVar result;
    result = mlfOnes(S(static_cast<double>(T)), S(static_cast<double>(Sn)), S(static_cast<double>(n)), nullptr);

    // The hottest sample of every step stands for the step.
    TVar tempMean, temps;
    tempMean = mlfMax(nullptr, expTemp, S(2));
    // A copy, because its end points may be moved below and the caller's calibration temperatures
    // must stay as they are.
    temps = mxDuplicateArray(ccTempIn);
    const double lowest = Num(mlfMin(nullptr, tempMean, S(1)));
    const double highest = Num(mlfMax(nullptr, tempMean, S(1)));
    const mwSize nTemps = mxGetNumberOfElements(temps);
    if (nTemps == 0) mlfError("Index exceeds matrix dimensions.");
    mxArray* first[1] = {S(1)};
    mxArray* last[1] = {S(static_cast<double>(nTemps))};
    // Stretches the calibration axis to cover all steps, since interpolation has no values outside
    // it. With a calibration of 40 to 90 degrees and steps of 38 to 95, the end points become 38
    // and 95 and keep their fluorescence. This relies on ascending temperatures, as it is the
    // first and last entries that are overwritten.
    if (lowest < Num(mlfMin(nullptr, temps, nullptr))) mlfIndexAssign(&temps.A, 1, first, S(lowest));
    if (highest > Num(mlfMax(nullptr, temps, nullptr))) mlfIndexAssign(&temps.A, 1, last, S(highest));

    // Calibration data at every step's temperature: T x dyeCols x pages.
    const mwSize steps = mxGetNumberOfElements(tempMean);
    // Column-major like the arrays it is filled from: step t, column i (0 is the blank) and
    // channel j lie at t + steps * (i + dyeCols * j).
    std::vector<double> smooth(steps * dyeCols * pages);
    for (mwSize i = 0; i < dyeCols; ++i)
        for (mwSize j = 0; j < pages; ++j) {
            mxArray* idx[3] = {nullptr, S(static_cast<double>(i + 1)), S(static_cast<double>(j + 1))};
            // One call interpolates a whole calibration curve, for one column and one channel, at
            // every step's temperature.
            mxArray* column = mlfInterp1(temps, mlfIndexRef(ccFlor, 3, idx), tempMean);
            const double* c = mxGetPr(column);
            for (mwSize t = 0; t < steps; ++t) smooth[t + steps * (i + dyeCols * j)] = c ? c[t] : 0.0;
        }
    (void)U;
    // The solving loop reads a row of smooth for each of the T fluorescence steps, so there must
    // be at least as many temperature rows; surplus ones are ignored.
    if (steps < T) mlfError("Index exceeds matrix dimensions.");
    // Each step's channel-by-dye matrix is the step's row reshaped to a square: pages and dye columns agree.
    if (dyeCols < 1 || (dyeCols - 1) * (dyeCols - 1) != (dyeCols - 1) * pages)
        mlfError("reshape: the number of elements must not change.");
    const mwSize m = pages;
    // The loops below read expFlor and write the result with m pages, while both arrays have n.
    if (m != n) mlfError("Nonconformant arguments: the calibration and experiment channels differ.");
    const double floorValue = Num(RootEps);
    const double* flor = mxGetPr(expFlor);
    double* res = mxGetPr(result);
    std::vector<double> water(m);
    for (mwSize t = 0; t < T; ++t) {
        mxArray* littleK = mxCreateDoubleMatrix(m, m, mxREAL);
        double* k = mxGetPr(littleK);
        // Column 0 is the blank: the background of each channel at this step's temperature, taken
        // off both the calibration and the readings.
        for (mwSize c = 0; c < m; ++c) water[c] = smooth[t + steps * (0 + dyeCols * c)];
        for (mwSize c = 0; c < m; ++c)
            for (mwSize d = 0; d < m; ++d) {
                const double v = smooth[t + steps * ((1 + d) + dyeCols * c)] - water[c];
                // Rows are channels, columns are dyes. A dye reading of 4.9 over a blank of 5.0
                // would give -0.1 and becomes 0, so noise cannot enter as negative leakage.
                k[c + m * d] = v < floorValue ? 0.0 : v;
            }
        // Scales each dye's column to a sum of 1, so that it holds the share of the dye's light
        // per channel: 3, 1, 0 becomes 0.75, 0.25, 0. The amounts then come out in fluorescence
        // units, independent of the calibration's dye strength. A column of zeros stays as it is,
        // which avoids dividing by zero.
        for (mwSize d = 0; d < m; ++d) {
            double sum = 0;
            for (mwSize c = 0; c < m; ++c) sum += k[c + m * d];
            if (sum > 0)
                for (mwSize c = 0; c < m; ++c) k[c + m * d] /= sum;
        }
        // One column per sample, so a single solve serves the whole step.
        mxArray* rhs = mxCreateDoubleMatrix(m, Sn, mxREAL);
        double* r = mxGetPr(rhs);
        for (mwSize c = 0; c < m; ++c)
            for (mwSize s = 0; s < Sn; ++s) r[c + m * s] = flor[t + T * (s + Sn * c)] - water[c];
        // Least-squares solution of littleK * amounts = rhs. A plain inverse would fail or give
        // huge opposing amounts when two dyes have nearly the same spectrum; the cut-off drops
        // such directions.
        mxArray* amounts = mlfMtimes(mlfPinv(littleK, mlfTimes(Tolerance, mlfNorm(littleK))), rhs);
        const double* a = mxGetPr(amounts);
        // Row d of the solution is dye d and goes to page d, the place of that dye's own channel.
        for (mwSize d = 0; d < m; ++d)
            for (mwSize s = 0; s < Sn; ++s) res[t + T * (s + Sn * d)] = a ? a[d + m * s] : 0.0;
        mxDestroyArray(amounts);
        mxDestroyArray(rhs);
        mxDestroyArray(littleK);
    }
    Move(out[0], result);
}

const char* const IncrementalOutputs[] = {"ExpCCFlorOut", "ErrFlag"};
const TRoutine Incremental{Library, "IncrementalColorCompensation", 1, 4, 2, IncrementalOutputs, IncrementalBody};

// Any Mx::ERunTime raised on the way ends in the catch block, so the caller sees an empty cube
// with the failure text instead of an exception.
void ApplyBody(int, mxArray** out, mxArray* const* in) {
    mxArray* expTempCube = in[0];
    mxArray* expFlorCube = in[1];
    mxArray* expDyeName = in[2];
    mxArray* processCCFlor = in[3];
    mxArray* processCCTemp = in[4];
    mxArray* ccDyeName = in[5];
    mxArray* doCompensate = in[6];
    mxArray* maxPossibleSamples = in[7];
    mxArray* debugFileName = in[8];
    TVar errMsg, ccExpFlorCube, errFlag, expDyeNum, ccDyeNum, map, channelSet, channelList, expFlorIn, expTempIn,
        selected, expCCFlorOut;
    const int t = mclEnterTryContext();
    try {
        errMsg = mxCreateString("");
        ccExpFlorCube = mclCreateEmptyArray();
        // Written before anything is calculated, so the variables not yet set are listed with
        // null.
        if (!mlfTobool(mlfIsempty(debugFileName))) {
            char* path = mxArrayToString(debugFileName);
            const std::string file = path ? path : "";
            // mxArrayToString allocates its result; the text has been copied into file, so the
            // buffer can go.
            mxFree(path);
            // The debug dump is an aid: one that cannot be written is logged and the calculation goes on.
            WriteDumpTo(file, {{{"CCCDyeNum", nullptr}, {"CCChan", nullptr}, {"CCDyeName", ccDyeName},
                                {"CCExpFlorCube", ccExpFlorCube}, {"ChannelList", nullptr}, {"ChannelSet", nullptr},
                                {"DebugFileName", debugFileName}, {"DoCompensate", doCompensate}, {"ErrFlag", nullptr},
                                {"ErrMsg", errMsg}, {"ExpCCFlorOut", nullptr}, {"ExpChan", nullptr},
                                {"ExpDyeFlag", nullptr}, {"ExpDyeName", expDyeName}, {"ExpDyeNum", nullptr}},
                               {{"ExpFlorCube", expFlorCube}, {"ExpFlorIn", nullptr}, {"ExpTempCube", expTempCube},
                                {"ExpTempIn", nullptr}, {"MapChannelToDye", nullptr},
                                {"MaxPossibleSamples", maxPossibleSamples}, {"ProcessCCFlor", processCCFlor},
                                {"ProcessCCTemp", processCCTemp}, {"ans", nullptr}, {"j", nullptr}, {"k", nullptr}}});
        }
        expDyeNum = mlfSize(expDyeName, S(1));
        ccDyeNum = mlfSize(ccDyeName, S(1));
        const auto nExp = static_cast<mwSize>(Num(expDyeNum));
        const auto nCC = static_cast<mwSize>(Num(ccDyeNum));
        map = mlfZeros(expDyeNum, S(1), nullptr);
        // map gets, for each experiment dye, the one-based position of the first calibration dye
        // of the same name; without a match it stays 0.
        for (mwSize j = 0; j < nExp; ++j)
            for (mwSize k = 0; k < nCC; ++k)
                if (SameName(expDyeName, j, ccDyeName, k)) {
                    mxArray* idx[1] = {S(static_cast<double>(j + 1))};
                    mlfIndexAssign(&map.A, 1, idx, S(static_cast<double>(k + 1)));
                    break;
                }
        // A channel takes part if it is switched on and its dye is known. With doCompensate 1 0 1
        // 1 and map 2 1 3 0 the product is 2 0 3 0, so channelList becomes 1 3 and channelSet is
        // later cut down to 2 3.
        channelSet = mlfTimes(doCompensate, map);
        channelList = mlfFind(mlfGt(channelSet, S(0)));
        mxArray* pagesOf[3] = {nullptr, nullptr, channelList};
        expFlorIn = mlfIndexRef(expFlorCube, 3, pagesOf);
        expTempIn = mlfIndexRef(expTempCube, 3, pagesOf);
        mxArray* listIdx[1] = {channelList};
        channelSet = mlfIndexRef(channelSet, 1, listIdx);
        // Blank column first, then the selected dyes in the experiment's channel order; their channel pages.
        mxArray* columns = mlfHorzcat(S(1), mlfTranspose(mlfReshape(mlfPlus(channelSet, S(1)), 2,
                                                                     std::vector<mwSize>{mxGetNumberOfElements(channelSet), 1}.data())));
        // For channelSet 2 3 this takes columns 1 3 4 and pages 2 3: calibration dye k sits in
        // column k + 1 behind the blank, and its channel is page k. Two dyes on two channels give
        // the square matrix that IncrementalBody demands.
        mxArray* sel[3] = {nullptr, columns, channelSet};
        selected = mlfIndexRef(processCCFlor, 3, sel);
        // Averages over the selected channels, leaving one temperature per step and sample.
        expTempIn = mlfMean(expTempIn, S(3));
        mxArray* errOut = nullptr;
        mxArray* incIn[4] = {selected, processCCTemp, expFlorIn, expTempIn};
        mxArray** incOut[1] = {&errOut};
        expCCFlorOut = ArrayEntry(Incremental, incOut, incIn);
        errFlag = errOut;
        const auto dims = mxGetDimensions(expFlorCube);
        const mwSize nd = mxGetNumberOfDimensions(expFlorCube);
        // Pages outside channelList keep the value 1; they do not carry over the experiment's
        // fluorescence.
        ccExpFlorCube = mlfOnes(S(static_cast<double>(dims[0])), S(static_cast<double>(dims[1])),
                                S(static_cast<double>(nd > 2 ? dims[2] : 1)), nullptr);
        mxArray* into[3] = {nullptr, nullptr, channelList};
        mlfIndexAssign(&ccExpFlorCube.A, 3, into, expCCFlorOut);
        mclLeaveTryContext(t);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(t);
        // Hands out a copy, as the constant itself must last until StopApply.
        errFlag = mxDuplicateArray(FailureFlag);
        ccExpFlorCube = mclCreateEmptyArray();
    }
    Move(out[0], ccExpFlorCube);
    Move(out[1], errFlag);
}

const char* const ApplyOutputs[] = {"CCExpFlorCube", "ErrFlag"};
const TRoutine Apply{Library, "ApplyColorCompObject", 1, 9, 2, ApplyOutputs, ApplyBody};

} // namespace CCApplyObject1

using namespace CCApplyObject1;

// By the mlf convention the first output is the return value, so ErrFlag alone appears as a
// pointer. The inputs must keep the order in which ApplyBody reads in[].
TN_FRAME_MLF(ApplyColorCompObject, Apply,
             (mxArray * *ErrFlag, mxArray* ExpTempCube, mxArray* ExpFlorCube, mxArray* ExpDyeName,
              mxArray* ProcessCCFlor, mxArray* ProcessCCTemp, mxArray* CCDyeName, mxArray* DoCompensate,
              mxArray* MaxPossibleSamples, mxArray* DebugFileName),
             ErrFlag, ExpTempCube, ExpFlorCube, ExpDyeName, ProcessCCFlor, ProcessCCTemp, CCDyeName,
             DoCompensate, MaxPossibleSamples, DebugFileName)

TN_FRAME_MLF(IncrementalColorCompensation, Incremental,
             (mxArray * *ErrFlag, mxArray* ProcessCCFlor, mxArray* ProcessCCTemp, mxArray* ExpFlorIn,
              mxArray* ExpTempIn),
             ErrFlag, ProcessCCFlor, ProcessCCTemp, ExpFlorIn, ExpTempIn)

TN_FRAME_MLX(ApplyColorCompObject, Apply)

TN_FRAME_MLX(IncrementalColorCompensation, Incremental)

namespace CCApplyObject1 {
// The whole library from one table: routines, then its modules in table order.
const TLibraryDecl Declaration{
    Library,
    {{&Apply, mlxApplyColorCompObject}, {&Incremental, mlxIncrementalColorCompensation}},
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate}, {StartApply, StopApply}, {StartIncremental, StopIncremental}},
};
} // namespace CCApplyObject1

TN_FRAME_START_STOP(CCApplyObject1, CCApplyObject1::Declaration)
