/*
 * Runs one melt detection per calculation and registers the class under an alias when the module
 * loads. The inputs set beforehand become bridge arrays, the bound library fills two output slots
 * and returns the flags, and these are decoded into locals. The outputs change only in the last
 * three assignments, so an exception from a conversion leaves the previous call, distance and
 * score together.
 */
#include "analysis/melting/melt/impMeltDetectorAlgorithm.h"

#include "analysis/melting/melt/DLLMeltDetectorAlgorithm.h"
#include "analysis/melting/melt/impTmCallingAlgorithm.h"
#include "model/samples/intMatLabService.h"

using namespace BaseModel;
using namespace BaseRuntime;

namespace MeltModel {

namespace {
const Rtl::TClassAliasRegistrar RegisterMeltDetector(TMeltDetectorAlgorithm::StaticClass(),
                                                     "MeltDetectorAlgorithm");
} // namespace

void TMeltDetectorAlgorithm::DoCalculate() {
    // One exchange (see TTmCallingAlgorithm::DoCalculate): curves one column per sample.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* temps = call.Bind(b->FloatMatrixToMxMatrix(Temps, true));
    mxArray* fluors = call.Bind(b->FloatMatrixToMxMatrix(Fluors, true));
    mxArray* smoothTemps = call.Bind(b->FloatArrayToMxArray(SmoothTemps));
    mxArray* smoothFlors = call.Bind(b->FloatMatrixToMxMatrix(SmoothFlors, true));
    mxArray* noise = call.Bind(b->FloatArrayToMxArray(MeltNoise));
    mxArray* chemistry = call.Bind(b->StringToMxArray(Chemistry));
    mxArray* maxSamples = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    mxArray** negDist = call.Output();
    mxArray** negScore = call.Output();
    TMeltDetectorDLL& library = TMeltDetectorDLL::Binding();
    mxArray* flags = call.Bind(library.MeltDetector(negDist, negScore, temps, fluors, smoothTemps,
                                                    smoothFlors, noise, chemistry, maxSamples));
    // Starts from the old calls because ReadMeltCalls skips values it does not know: with flags 1,
    // 7 the first sample becomes mdcNegative and the second keeps its earlier call.
    TMeltDetectorCallArray newCall = Call;
    ReadMeltCalls(b->MxArrayToFloatArray(flags), newCall);
    TtcDoubleArray newDist = b->MxArrayToFloatArray(*negDist);
    TtcDoubleArray newScore = b->MxArrayToFloatArray(*negScore);
    Call = newCall;
    NegDist = newDist;
    NegScore = newScore;
}

std::string TMeltDetectorAlgorithm::DoGetVersion() {
    return TMeltDetectorDLL::Binding().GetFileVersion();
}

} // namespace MeltModel
