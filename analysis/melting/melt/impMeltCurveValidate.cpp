/*
 * Passes temperatures and fluorescence to the validation library in one exchange and keeps the
 * returned sample indexes, codes and messages as members.
 */
#include "analysis/melting/melt/impMeltCurveValidate.h"

#include "analysis/melting/melt/DLLMeltCurveValidate.h"
#include "model/samples/intMatLabService.h"

using namespace BaseModel;
using namespace BaseRuntime;

namespace MeltModel {

namespace {
// TTMCalculator asks for the algorithm by this alias, so the text must match there.
const Rtl::TClassAliasRegistrar RegisterMeltCurveValidate(TMeltCurveValidate::StaticClass(),
                                                          "MeltCurveValidateAlgorithm");
} // namespace

void TMeltCurveValidate::DoCalculate() {
    // One exchange (see TTmCallingAlgorithm::DoCalculate): curves one column per sample.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* temps = call.Bind(b->FloatMatrixToMxMatrix(Temps, true));
    mxArray* fluors = call.Bind(b->FloatMatrixToMxMatrix(Fluors, true));
    // The library call fills both output slots, so they may be read only after it.
    mxArray** errCodes = call.Output();
    mxArray** errMsgs = call.Output();
    TMeltCurveValidateDLL& library = TMeltCurveValidateDLL::Binding();
    mxArray* sampleIdx = call.Bind(library.MeltCurveValidate(errCodes, errMsgs, temps, fluors));
    // Library index 3 becomes 2 below, matching rows counted from 0.
    TtcIntegerArray newIdx = b->MxArrayToIntegerArray(sampleIdx);
    // The library counts samples from 1.
    for (std::int32_t& i : newIdx)
        --i;
    TtcIntegerArray newCodes = b->MxArrayToIntegerArray(*errCodes);
    TtcStringArray newMsgs = b->MxArrayToStringArray(*errMsgs);
    // Members are set last, so a conversion that throws leaves the earlier findings unchanged.
    SampleIdx = newIdx;
    ErrCodes = newCodes;
    ErrMsgs = newMsgs;
}

std::string TMeltCurveValidate::DoGetVersion() {
    return TMeltCurveValidateDLL::Binding().GetFileVersion();
}

} // namespace MeltModel
