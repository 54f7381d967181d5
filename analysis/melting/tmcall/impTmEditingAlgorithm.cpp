#include "analysis/melting/tmcall/impTmEditingAlgorithm.h"

#include "analysis/melting/tmcall/DLLTmEditingAlgorithm.h"
#include "model/samples/intMatLabService.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseModel;
using namespace BaseRuntime;

namespace TmCallModel {

namespace {
const Rtl::TClassAliasRegistrar RegisterTmEditing(TTmEditingAlgorithm::StaticClass(), "TmEditingAlgorithm");
} // namespace

TtcFloatMatrix TTmEditingAlgorithm::Page(std::int32_t index) const {
    if (index >= Results.Length())
        throw Rtl::ERangeError("Page " + std::to_string(index + 1) + " of the Tm editing results is missing");
    return Results[index];
}

void TTmEditingAlgorithm::DoCalculate() {
    // One exchange: the bridge's lock and a context of its own; every bound array is destroyed, the context
    // restored and the lock left when it goes, also when a conversion or the library's load raises.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    // The axis as a column, one row per point as the curves have them (as the Tm caller takes it).
    mxArray* temps = call.Bind(b->FloatArrayToMxMatrix(SmoothTemps, false));
    // One column per sample.
    mxArray* flors = call.Bind(b->FloatMatrixToMxMatrix(SmoothFlors, true));
    mxArray* dFlors = call.Bind(b->FloatMatrixToMxMatrix(SmoothDFlors, true));
    // Already six rows, one column per sample.
    mxArray* tmValues = call.Bind(b->FloatMatrixToMxMatrix(TmValues, false));
    mxArray* maxPeaks = call.Bind(b->IntegerArrayToMxArray(&MaxPeaks, 1));
    mxArray* chemistry = call.Bind(b->StringToMxArray(Chemistry));
    mxArray* maxSamples = call.Bind(b->DoubleToPMxArray(MaxPossibleSamples));
    // Without debugging the name is the empty text, never a missing argument.
    mxArray* debugFile = call.Bind(b->StringToMxArray(GetDebugFile()));
    mxArray** numMelts = call.Output();
    mxArray** errMsg = call.Output();
    TTmEditingDll& library = TTmEditingDll::Binding();
    mxArray* results = call.Bind(library.TmEditing(numMelts, errMsg, temps, flors, dFlors, tmValues, maxPeaks,
                                                   chemistry, maxSamples, debugFile));
    // The error text is read first: with one, nothing else is taken.
    SetErrorMessage(b->MxArrayToStr(*errMsg));
    if (GetHasErrors()) return;
    Results = b->MxArrayToFloatCube(results);
    Shoulders = TtcBooleanMatrix();
    if (Results.Length() >= 5) {
        const TtcFloatMatrix& indicator = Results[4];
        Shoulders.SetLength(indicator.Length());
        for (std::int32_t i = 0; i < indicator.Length(); ++i) {
            Shoulders[i].SetLength(indicator[i].Length());
            for (std::int32_t j = 0; j < indicator[i].Length(); ++j) Shoulders[i][j] = indicator[i][j] > 0.5;
        }
    }
    NumMelts = b->MxArrayToIntegerArray(*numMelts);
}

std::string TTmEditingAlgorithm::DoGetVersion() { return TTmEditingDll::Binding().GetFileVersion(); }

} // namespace TmCallModel
