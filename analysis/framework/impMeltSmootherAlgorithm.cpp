#include "analysis/framework/impMeltSmootherAlgorithm.h"

#include "analysis/framework/DLLMeltSmootherAlgorithm.h"
#include "model/samples/intMatLabService.h"

using namespace BaseModel;

namespace AnalysisModel {

namespace {
const Rtl::TClassAliasRegistrar RegisterMeltSmoother(TMeltSmootherAlgorithm::StaticClass(), "MeltSmootherAlgorithm");
} // namespace

void TMeltSmootherAlgorithm::DoCalculate() {
    // The exchange takes the bridge's lock and opens a context; every bound array is destroyed, the context
    // restored and the lock left when it goes, also when a conversion raises.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* in1 = call.Bind(b->FloatMatrixToMxMatrix(Temps, true));
    mxArray* in2 = call.Bind(b->FloatMatrixToMxMatrix(Fluors, true));
    mxArray* in3 = call.Bind(b->DoubleToPMxArray(NumPoints));
    mxArray* in4 = call.Bind(b->DoubleToPMxArray(Sensitivity));
    mxArray* in5 = call.Bind(b->StringToMxArray(GetDebugFile()));
    mxArray** out2 = call.Output();
    mxArray** out3 = call.Output();
    mxArray** out4 = call.Output();
    mxArray** out5 = call.Output();
    TMeltSmootherDLL& library = TMeltSmootherDLL::Binding();
    mxArray* out1 = call.Bind(library.MeltSmoother(out2, out3, out4, out5, in1, in2, in3, in4, in5));
    // Set twice: a text of three lines leaves its middle line as the user's part and its last as the error.
    SetErrorMessage(b->MxArrayToStr(*out5));
    SetErrorMessage(GetErrorMessage());
    if (!GetErrorMessage().empty()) return;
    SmoothTemps = b->MxArrayToFloatArray(out1);
    SmoothFluors = b->MxArrayToFloatMatrix(*out2, true);
    SmoothDFluors = b->MxArrayToFloatMatrix(*out3, true);
    MeltNoise = b->MxArrayToFloatArray(*out4);
}

std::string TMeltSmootherAlgorithm::DoGetVersion() {
    return TMeltSmootherDLL::Binding().GetFileVersion();
}

} // namespace AnalysisModel
