#include "analysis/melting/melt/impTmCallingAlgorithm.h"

#include "analysis/melting/melt/DLLTmCallingAlgorithm.h"
#include "analysis/melting/melt/MeltArrays.h"
#include "model/samples/intMatLabService.h"

#include <cmath>

using namespace BaseModel;
using namespace BaseRuntime;

namespace MeltModel {

namespace {
const Rtl::TClassAliasRegistrar RegisterTmCalling(TTmCallingAlgorithm::StaticClass(), "TmCallingAlgorithm");
} // namespace

void ReadMeltCalls(const TtcDoubleArray& values, TMeltDetectorCallArray& calls) {
    calls.resize(static_cast<std::size_t>(values.Length()));
    for (std::int32_t i = 0; i < values.Length(); ++i) {
        const double v = values[i];
        if (!std::isfinite(v)) continue;
        const double r = NearestEven(v);
        if (r == 0)
            calls[i] = mdcPositive;
        else if (r == 1)
            calls[i] = mdcNegative;
        else if (r == 2)
            calls[i] = mdcWeaklyPositive;
    }
}

void TTmCallingAlgorithm::DoCalculate() {
    // The exchange takes the bridge's lock and opens a context; every bound array is destroyed, the context
    // restored and the lock left when it goes, also when a conversion or the library's load raises.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    // The axis as a column, one row per point as the curves have them: the Tm caller takes a row of
    // temperatures for no melt at all and calls every sample negative without a word.
    mxArray* temps = call.Bind(b->FloatArrayToMxMatrix(SmoothTemps, false));
    // One column per sample.
    mxArray* flors = call.Bind(b->FloatMatrixToMxMatrix(SmoothFlors, true));
    mxArray* dFlors = call.Bind(b->FloatMatrixToMxMatrix(SmoothDFlors, true));
    mxArray* noise = call.Bind(b->FloatArrayToMxArray(MeltNoise));
    mxArray* chemistry = call.Bind(b->StringToMxArray(Chemistry));
    mxArray* maxSamples = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    // Without debugging the name is the empty text, never a missing argument.
    mxArray* debugFile = call.Bind(b->StringToMxArray(GetDebugFile()));
    // The calls cross as their ordinals: positive 0, negative 1, weakly positive 2.
    TtcDoubleArray calls;
    calls.SetLength(static_cast<std::int32_t>(Call.size()));
    for (std::size_t i = 0; i < Call.size(); ++i)
        calls[static_cast<std::int32_t>(i)] = static_cast<double>(Call[i]);
    mxArray* callIn = call.Bind(b->FloatArrayToMxArray(calls));
    mxArray* maxPeaks = call.Bind(b->IntegerArrayToMxArray(&MaxPeaks, 1));
    mxArray** numMelts = call.Output();
    mxArray** callOut = call.Output();
    mxArray** errMsg = call.Output();
    TTMCallingDLL& library = TTMCallingDLL::Binding();
    mxArray* results = call.Bind(library.TmCalling(numMelts, callOut, errMsg, temps, flors, dFlors, noise,
                                                   callIn, maxPeaks, chemistry, maxSamples, debugFile));
    // The error text is read first: with one, no other output is taken and the last results stay.
    SetErrorMessage(b->MxArrayToStr(*errMsg));
    if (GetHasErrors()) return;
    TtcFloatCube newResults = b->MxArrayToFloatCube(results);
    TtcBooleanMatrix newShoulder;
    if (newResults.Length() >= 5) {
        const TtcFloatMatrix& indicator = newResults[4];
        newShoulder.SetLength(indicator.Length());
        for (std::int32_t i = 0; i < indicator.Length(); ++i) {
            newShoulder[i].SetLength(indicator[i].Length());
            for (std::int32_t j = 0; j < indicator[i].Length(); ++j)
                newShoulder[i][j] = indicator[i][j] > 0.5;
        }
    }
    TMeltDetectorCallArray newCall = NewCall;
    ReadMeltCalls(b->MxArrayToFloatArray(*callOut), newCall);
    TtcIntegerArray newNumMelts = b->MxArrayToIntegerArray(*numMelts);
    Results = newResults;
    Shoulder = newShoulder;
    NewCall = newCall;
    NumMelts = newNumMelts;
}

std::string TTmCallingAlgorithm::DoGetVersion() {
    return TTMCallingDLL::Binding().GetFileVersion();
}

} // namespace MeltModel
