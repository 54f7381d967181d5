#include "analysis/melting/meltgeno/impMeltTyperAlgorithm.h"

#include "analysis/melting/meltgeno/DLLMeltTyperAlgorithm.h"
#include "analysis/melting/melt/MeltArrays.h"
#include "model/samples/intMatLabService.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>

using namespace BaseModel;
using namespace BaseRuntime;

namespace MeltGenoModel {

namespace {
const Rtl::TClassAliasRegistrar RegisterMeltTyper(TMeltTyperAlgorithm::StaticClass(), "MeltTyperAlgorithm");
using MeltModel::NearestEven;

// The calls as the library reads them: positive 1, negative -1, weakly positive and no call 0.
double CallValue(MeltModel::TMeltDetectorCall call) {
    switch (call) {
    case MeltModel::mdcPositive: return 1.0;
    case MeltModel::mdcNegative: return -1.0;
    default: return 0.0;
    }
}
} // namespace

TtcDoubleArray TMeltTyperAlgorithm::InfoRow(std::int32_t row) {
    if (row >= SampleInfo.Length())
        throw Rtl::ERangeError("Range check error: row " + std::to_string(row + 1) + " of the sample information of " +
                               std::to_string(SampleInfo.Length()) + " rows");
    return SampleInfo[row];
}

TtcIntegerArray TMeltTyperAlgorithm::GetGroup() {
    const TtcDoubleArray groups = InfoRow(0);
    TtcIntegerArray r;
    r.SetLength(groups.Length());
    for (std::int32_t i = 0; i < groups.Length(); ++i) r[i] = static_cast<std::int32_t>(NearestEven(groups[i]));
    return r;
}

double TMeltTyperAlgorithm::RangeValue(std::int32_t index) {
    if (index >= OutTempRange.Length())
        throw Rtl::ERangeError("Range check error: value " + std::to_string(index + 1) + " of a temperature window of " +
                               std::to_string(OutTempRange.Length()));
    return OutTempRange[index];
}

void TMeltTyperAlgorithm::DoCalculate() {
    // The exchange takes the bridge's lock and opens a context; every bound array is destroyed, the context
    // restored and the lock left when it goes, also when a conversion or the library's load raises.
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    TtcDoubleArray calls;
    calls.SetLength(static_cast<std::int32_t>(Call.size()));
    for (std::size_t i = 0; i < Call.size(); ++i) calls[static_cast<std::int32_t>(i)] = CallValue(Call[i]);
    TtcDoubleArray window;
    window.SetLength(2);
    window[0] = MinTemp;
    window[1] = MaxTemp;
    // Curves one column per sample; no standards are empty matrices, never missing arguments. The axis and the
    // noise go as columns, one row per point and per sample as the curves have them: the library finds no
    // group on a row of temperatures and refuses a row of noise as nonconformant.
    mxArray* const in[14] = {
        call.Bind(b->FloatArrayToMxMatrix(SmoothTemps, false)),
        call.Bind(b->FloatMatrixToMxMatrix(SmoothFlors, true)),
        call.Bind(b->FloatArrayToMxMatrix(MeltNoise, false)),
        call.Bind(b->FloatArrayToMxArray(calls)),
        call.Bind(b->FloatMatrixToMxMatrix(Tm, true)),
        call.Bind(b->FloatMatrixToMxMatrix(Height, true)),
        call.Bind(b->FloatMatrixToMxMatrix(StdTemps, true)),
        call.Bind(b->FloatMatrixToMxMatrix(StdFlors, true)),
        call.Bind(b->FloatArrayToMxArray(window)),
        call.Bind(b->DoubleToPMxArray(Threshold)),
        call.Bind(b->DoubleToPMxArray(Resolution)),
        call.Bind(b->DoubleToPMxArray(Sensitivity)),
        call.Bind(b->DoubleToPMxArray(MaxPossibleSamples)),
        call.Bind(b->StringToMxArray(GetDebugFile())),
    };
    mxArray** nGroups = call.Output();
    mxArray** stdSet = call.Output();
    mxArray** outRange = call.Output();
    mxArray** errMsg = call.Output();
    TMeltTyperDLL& library = TMeltTyperDLL::Binding();
    mxArray* info = call.Bind(library.MeltTyper(nGroups, stdSet, outRange, errMsg, in));
    // The error text is read first: with one, no other output is taken and the last results stay.
    SetErrorMessage(b->MxArrayToStr(*errMsg));
    if (GetHasErrors()) return;
    TtcFloatMatrix newInfo = b->MxArrayToFloatMatrix(info, true);
    const auto newGroups = static_cast<std::int32_t>(NearestEven(b->MxArrayToDouble(*nGroups)));
    TtcIntegerArray newStdSet = b->MxArrayToIntegerArray(*stdSet);
    TtcDoubleArray newRange = b->MxArrayToFloatArray(*outRange);
    SampleInfo = newInfo;
    NumGroups = newGroups;
    StdSet = newStdSet;
    OutTempRange = newRange;
}

std::string TMeltTyperAlgorithm::DoGetVersion() {
    return TMeltTyperDLL::Binding().GetFileVersion();
}

} // namespace MeltGenoModel
