/*
 * Runs the amplification detector once over the stored curves: the inputs are converted to bridge
 * arrays, the library call fills five outputs besides its return value, and the results are
 * converted back unless an error text came. The calls, scores, early values, certainties and flags
 * are replaced together, so the getters give values of one and the same calculation.
 */
#include "analysis/quantification/absquant/impPCRDetector.h"

#include "analysis/quantification/absquant/DLLPCRDetector.h"
#include "analysis/quantification/absquant/LibraryErrorText.h"
#include "model/samples/intMatLabService.h"

#include <cmath>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;

namespace AbsQuantModel {

namespace {
// TDetectorCalculator asks for this alias both to calculate and to read the version.
const Rtl::TClassAliasRegistrar RegisterPCRDetector(TPCRDetector::StaticClass(), "PCRDetectorAlgorithm");

// For example, 0.4 and the tie 0.5 round to 0 and are uncertain, 0.6 and 1.4 are positive, while
// the tie 1.5 rounds to 2 and is negative.
TPCRDetectorCall CallOf(double value) {
    const double r = std::nearbyint(value); // to nearest, ties to even
    if (r == 0) return pdcUncertain;
    if (r == 1) return pdcPositive;
    return pdcNegative; // -1, and every value the detector does not give (NaN too)
}
} // namespace

void TPCRDetector::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* cycle = call.Bind(b->FloatMatrixToMxMatrix(Cycles, true));
    mxArray* fluor = call.Bind(b->FloatMatrixToMxMatrix(Fluors, true));
    mxArray* machineType = call.Bind(b->StringToMxArray(MachineType));
    mxArray* bias = call.Bind(b->DoubleToPMxArray(Bias));
    mxArray* maxSamples = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    mxArray* highConfidence = call.Bind(b->DoubleToPMxArray(HighConfidence ? 1 : 0));
    mxArray* debugFile = call.Bind(b->StringToMxArray(GetDebugFile()));
    mxArray** callScore = call.Output();
    mxArray** early = call.Output();
    mxArray** certainty = call.Output();
    mxArray** sampleFlag = call.Output();
    mxArray** errMsg = call.Output();
    mxArray* calls = call.Bind(TPCRDetectorDLL::Binding().PCRDetector(callScore, early, certainty, sampleFlag, errMsg,
                                                                     cycle, fluor, machineType, bias, maxSamples,
                                                                     highConfidence, debugFile));
    if (TakeLibraryError(*this, b->MxArrayToStr(*errMsg))) return;
    // Everything is converted into locals first and the members are assigned only after the last
    // conversion, so one that raises leaves the earlier outputs as they were.
    const TtcDoubleArray values = b->MxArrayToFloatArray(calls);
    TPCRCallArray newCall;
    newCall.reserve(static_cast<std::size_t>(values.Length()));
    for (double v : values) newCall.push_back(CallOf(v));
    TtcDoubleArray newScore = b->MxArrayToFloatArray(*callScore);
    TtcIntegerArray newEarly = b->MxArrayToIntegerArray(*early);
    TtcDoubleArray newCertainty = b->MxArrayToFloatArray(*certainty);
    TtcBooleanArray newFlag = b->MxArrayToBooleanArray(*sampleFlag);
    Call = std::move(newCall);
    CallScore = newScore;
    Early = newEarly;
    Certainty = newCertainty;
    SampleFlag = newFlag;
}

std::string TPCRDetector::DoGetVersion() { return TPCRDetectorDLL::Binding().GetFileVersion(); }

} // namespace AbsQuantModel
