// libFrameProbe1.so: a small library declared from one frame table, for the frame's own tests: a debug save of
// its inputs, random draws, a global kept between calls, a routine of variable outputs (mlfN / mlfV), a local
// routine, a native routine run by name and a routine that takes its input into a variable.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace FrameProbe1 {

using namespace CalibFrame;
using ArrayValues::Text;

const char Library[] = "FrameProbe1";
mxArray* CallsSlot = nullptr;
const TGlobalDecl Calls{"Calls", &CallsSlot};

TConst Code, Context;
void StartProbe() {
    Code.Make(mxCreateString("Error 1: "));
    Context.Make(mxCreateString("Matlab Error occured in Probe"));
}
void StopProbe() {
    Context.Drop();
    Code.Drop();
}

const char* const ProbeIn[] = {"Values", "DebugFileName"};
const char* const ProbeOut[] = {"Total", "Draw", "CallCount", "ErrMsg"};
void ProbeBody(int nargout, mxArray** out, mxArray* const* in);
const TRoutine Probe{Library, "Probe_Interface", 1, 2, 4, ProbeOut, ProbeBody, ProbeIn};
const char* const TwiceOut[] = {"y"};
void TwiceBody(int, mxArray** out, mxArray* const* in) { Set(out[0], mlfTimes(in[0], mlfScalar(2))); }
const TRoutine Twice{Library, "Probe_Interface/Twice", 7, 1, 1, TwiceOut, TwiceBody};

const char* const SpreadIn[] = {"x"};
const char* const SpreadOut[] = {"a", "b", "c"};
void SpreadBody(int nargout, mxArray** out, mxArray* const* in);
const TRoutine Spread{Library, "Spread", 1, 1, 3, SpreadOut, SpreadBody, SpreadIn};

const char* const BumpIn[] = {"x"};
const char* const BumpOut[] = {"y", "same"};
void BumpBody(int, mxArray** out, mxArray* const* in);
const TRoutine Bump{Library, "Bump", 1, 1, 2, BumpOut, BumpBody, BumpIn};

const char* const NativeOut[] = {"ErrMsg"};
void NativeBody(int, mxArray** out, mxArray* const* in);
const TRoutine Native{Library, "RunNative", 1, 1, 1, NativeOut, NativeBody};

void ProbeBody(int, mxArray** out, mxArray* const* in) {
    TVar err;
    err = mxCreateString("");
    RunProtected(Text(Code).c_str(), Text(Context).c_str(), err, [&] {
        mxArray* values = Input(Probe, in, 0);
        mxArray* file = Input(Probe, in, 1);
        if (!mxIsEmpty(file)) {
            char* name = mxArrayToString(file);
            const std::string path = name ? name : "";
            mxFree(name);
            // One name per chunk, so that the save takes both modes.
            SaveVariables(path.c_str(), {{"Values", values}, {"DebugFileName", file}}, 1);
        }
        AssignGlobal(Calls, mlfPlus(mxIsEmpty(ReadGlobal(Calls)) ? mlfScalar(0) : ReadGlobal(Calls), mlfScalar(1)));
        Set(out[0], mlfSum(values, nullptr));
        Set(out[1], mlfRand(mlfScalar(1), mlfScalar(3)));
        Set(out[2], mxDuplicateArray(CallsSlot));
    });
    Set(out[3], mxDuplicateArray(err));
}

void SpreadBody(int nargout, mxArray** out, mxArray* const* in) {
    mxArray* x = Input(Spread, in, 0);
    for (int k = 0; k < nargout && k < 3; ++k)
        Set(out[k], mlfTimes(x, mlfScalar(k + 1)));
}

// Takes its input into a variable and changes it there, and hands the input back as it came.
void BumpBody(int, mxArray** out, mxArray* const* in) {
    TVar v;
    v = Input(Bump, in, 0);
    if (mxGetNumberOfElements(v) > 0) mxGetPr(v)[0] += 1;
    Set(out[0], v);
    Set(out[1], in[0]);
}

// Runs the named native routine with no arguments; the outcome's text (empty when it ran).
void NativeBody(int, mxArray** out, mxArray* const* in) {
    TVar err;
    err = mxCreateString("");
    const int token = mclEnterTryContext();
    try {
        char* name = mxArrayToString(in[0]);
        const std::string routine = name ? name : "";
        mxFree(name);
        mclCallNative(routine.c_str(), 0, nullptr, 0, nullptr);
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        err = mxCreateString(mlfLasterr());
    }
    Set(out[0], mxDuplicateArray(err));
}

} // namespace FrameProbe1

using namespace FrameProbe1;

TN_FRAME_MLF(Probe_Interface, Probe,
             (mxArray * *Draw, mxArray** CallCount, mxArray** ErrMsg, mxArray* Values, mxArray* DebugFileName), Draw,
             CallCount, ErrMsg, Values, DebugFileName)
TN_FRAME_MLX(Probe_Interface, Probe)
TN_FRAME_MLF(Spread, Spread, (mxArray * *b, mxArray** c, mxArray* x), b, c, x)
TN_FRAME_MLX(Spread, Spread)
TN_CALIB_EXPORT mxArray* mlfNSpread(int nargout, mxArray** b, mxArray** c, mxArray* x) {
    return CalibFrame::MlfN(Spread, nargout, b, c, x);
}
TN_CALIB_EXPORT void mlfVSpread(mxArray* x) { CalibFrame::MlfV(Spread, x); }
TN_FRAME_MLF(Bump, Bump, (mxArray * *same, mxArray* x), same, x)
TN_FRAME_MLX(Bump, Bump)
TN_FRAME_MLF(RunNative, Native, (mxArray * Name), Name)
TN_FRAME_MLX(RunNative, Native)

namespace FrameProbe1 {
const TLibraryDecl Declaration{
    Library,
    {{&Probe, mlxProbe_Interface, {&Twice}}, {&Spread, mlxSpread, {}, 0, -1}, {&Native, mlxRunNative},
     {&Bump, mlxBump}},
    {Calls},
    {"/build/machine/bin"},
    {{libmmfileInitialize, libmmfileTerminate}, {StartProbe, StopProbe}},
};
} // namespace FrameProbe1

TN_FRAME_START_STOP(FrameProbe1, FrameProbe1::Declaration)
