/*
 * Hands the cycle and fluorescence matrices to the curve-check library and takes back curve
 * numbers, error codes and messages. The inputs are bound to the call object first, the library
 * then fills the two output slots, and the results become plain arrays before they reach the
 * fields.
 */
#include "analysis/quantification/absquant/impQuantCurveValidate.h"

#include "analysis/quantification/absquant/DLLQuantCurveValidate.h"
#include "model/samples/intMatLabService.h"

using namespace BaseModel;
using namespace BaseRuntime;

namespace AbsQuantModel {

namespace {
const Rtl::TClassAliasRegistrar RegisterCurveValidate(TQuantCurveValidate::StaticClass(),
                                                      "QuantCurveValidateAlgorithm");
} // namespace

void TQuantCurveValidate::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* cycle = call.Bind(b->FloatMatrixToMxMatrix(Cycles, true));
    mxArray* fluor = call.Bind(b->FloatMatrixToMxMatrix(Fluors, true));
    mxArray** errCodes = call.Output();
    mxArray** errMsgs = call.Output();
    mxArray* sampleIdx = call.Bind(TQuantCurveValidateDLL::Binding().QuantCurveValidate(errCodes, errMsgs, cycle, fluor));
    TtcIntegerArray indices = b->MxArrayToIntegerArray(sampleIdx);
    // The library's curve 1 becomes index 0.
    for (std::int32_t& i : indices) --i;
    TtcIntegerArray codes = b->MxArrayToIntegerArray(*errCodes);
    TtcStringArray texts = b->MxArrayToStringArray(*errMsgs);
    // The fields are set only after all three conversions, so an exception in the call or a
    // conversion leaves the earlier results as they were.
    SampleIdx = indices;
    ErrCodes = codes;
    ErrMsgs = texts;
}

std::string TQuantCurveValidate::DoGetVersion() { return TQuantCurveValidateDLL::Binding().GetFileVersion(); }

} // namespace AbsQuantModel
