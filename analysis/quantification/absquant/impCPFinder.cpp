/*
 * Runs one crossing-point calculation: the inputs kept by the setters become bridge arrays, the
 * bound library function is called with them, and its results are converted into CrossingPoints
 * and CpState. The library's error text is tested before any result is converted. Calls go in and
 * states come out as plain numbers, and the two helpers hold the number code shared with the
 * library.
 */
#include "analysis/quantification/absquant/impCPFinder.h"

#include "analysis/quantification/absquant/DLLCpFinder.h"
#include "analysis/quantification/absquant/LibraryErrorText.h"
#include "model/samples/intMatLabService.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;

namespace AbsQuantModel {

namespace {
// T2ndDerivCalculator::DoCalculate creates the finder by this alias, so both strings must stay
// equal.
const Rtl::TClassAliasRegistrar RegisterCpFinder(TCpFinder::StaticClass(), "CrossingPointFinderAlgorithm");

double CallValue(TPCRDetectorCall call) {
    switch (call) {
    case pdcUncertain: return 0;
    case pdcPositive: return 1;
    default: return -1; // negative and not calculated alike
    }
}

// Truncation drops the fraction toward zero: -0.7 and 0.9 give cpsNormal, 1.9 gives cpsLarge and
// -2 raises. NaN equals none of the four numbers and raises too.
TCpState StateOf(double flag) {
    const double t = std::trunc(flag);
    if (t == -1) return cpsSmall;
    if (t == 0) return cpsNormal;
    if (t == 1) return cpsLarge;
    if (t == 2) return cpsNone;
    throw Rtl::ERangeError(Rtl::Messages::RangeError);
}
} // namespace

void TCpFinder::DoCalculate() {
    TtcDoubleArray calls;
    calls.SetLength(static_cast<std::ptrdiff_t>(Call.size()));
    for (std::size_t i = 0; i < Call.size(); ++i) calls[static_cast<std::ptrdiff_t>(i)] = CallValue(Call[i]);
    // The exchange takes the bridge's lock and opens a context; every bound array is destroyed, the context
    // restored and the lock left when it goes, also when a conversion or a state raises.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* cycle = call.Bind(b->FloatMatrixToMxMatrix(Cycles, true));
    mxArray* fluor = call.Bind(b->FloatMatrixToMxMatrix(Fluors, true));
    mxArray* callIn = call.Bind(b->FloatArrayToMxArray(calls));
    mxArray* early = call.Bind(b->IntegerArrayToMxArray(Early));
    mxArray* maxSamples = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    // No debugging: an empty array.
    mxArray* debugFile = call.Bind(b->StringToMxArray(GetDebugFile()));
    mxArray** sampleFlag = call.Output();
    mxArray** errMsg = call.Output();
    mxArray* cp = call.Bind(
        TCpFinderDLL::Binding().CPFinder(sampleFlag, errMsg, cycle, fluor, callIn, early, maxSamples, debugFile));
    if (TakeLibraryError(*this, b->MxArrayToStr(*errMsg))) return;
    CrossingPoints = b->MxArrayToFloatArray(cp);
    const TtcDoubleArray flags = b->MxArrayToFloatArray(*sampleFlag);
    // The length follows the flags, not the crossing points; T2ndDerivCalculator::CreateOutput
    // tests its index against both.
    CpState.assign(static_cast<std::size_t>(flags.Length()), cpsNone);
    for (std::int32_t i = 0; i < flags.Length(); ++i) CpState[static_cast<std::size_t>(i)] = StateOf(flags[i]);
}

std::string TCpFinder::DoGetVersion() { return TCpFinderDLL::Binding().GetFileVersion(); }

} // namespace AbsQuantModel
