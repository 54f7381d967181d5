#include "analysis/endpointgeno/impEndPointGenotypingAlgorithm.h"

#include "analysis/endpointgeno/DLLEndPointGenotypingAlgorithm.h"
#include "model/samples/intMatLabService.h"

#include <cmath>

using namespace BaseModel;
using namespace BaseRuntime;

namespace EndpointGenoModel {

namespace {
const Rtl::TClassRegistrar RegisterAlgorithm(TEndPointGenotypingAlgorithm::StaticClass());
const Rtl::TClassAliasRegistrar AlgorithmAlias(TEndPointGenotypingAlgorithm::StaticClass(),
                                               "EndPointGenotypingAlgorithm");

const char* const InputNotSet = "Algorithm input not set.";
} // namespace

// The arrays of one library call: the exchange takes the bridge's lock and opens a context, and every array of
// it (the seven inputs and the three outputs) is destroyed, the context restored and the lock left when the
// helper goes, also when a conversion or the library raises.
class TEndPointGenotypingAlgorithm::TMatLabHelper {
    TMatLabCall FCall;
    IMatLabService* FBridge = FCall.Bridge();

public:

    void SetEPFlors(const TtcFloatMatrix& m) { EPFlors = FCall.Bind(FBridge->FloatMatrixToMxMatrix(m, true)); }
    void SetBaseline(const TtcFloatMatrix& m) { Baseline = FCall.Bind(FBridge->FloatMatrixToMxMatrix(m, true)); }
    void SetChemistry(TReagent r) { Chemistry = FCall.Bind(FBridge->DoubleToPMxArray(static_cast<double>(r))); }
    void SetStdClass(IIntegerList* classes) {
        TtcDoubleArray values;
        const std::int32_t n = classes ? classes->GetCount() : 0;
        values.SetLength(n);
        for (std::int32_t i = 0; i < n; ++i) values[i] = static_cast<double>(classes->GetItems(i));
        // A column, one row per sample, as the library's calls are: the library compares the two element by
        // element and refuses arrays of other shapes (the bridge's plain array conversion makes a row).
        StdClass = FCall.Bind(FBridge->FloatArrayToMxMatrix(values, false));
    }
    void SetSampleNames(const Rtl::TStringList* names) {
        TtcStringArray values;
        const int n = names ? names->Count() : 0;
        values.SetLength(n);
        for (int i = 0; i < n; ++i) values[i] = names->Get(i);
        SampleNames = FCall.Bind(FBridge->StringArrayToMxArray(values));
    }
    void SetMaxSamples(std::int32_t n) { MaxSamples = FCall.Bind(FBridge->DoubleToPMxArray(n)); }
    void SetDebugFileName(const std::string& name) { DebugFileName = FCall.Bind(FBridge->StringToMxArray(name)); }

    // The library called with every input present; else its error output says an input is missing.
    void Run() {
        if (!EPFlors || !Baseline || !Chemistry || !StdClass || !SampleNames || !MaxSamples || !DebugFileName) {
            *ErrMsg = FBridge->AssignMxArray(FBridge->StringToMxArray(InputNotSet));
            return;
        }
        Calls = FCall.Bind(TEndPointGenotypingDLL::Binding().EndPointGenotyping(
            Scores, ErrMsg, EPFlors, Baseline, Chemistry, StdClass, SampleNames, MaxSamples, DebugFileName));
    }

    IMatLabService* Bridge() const { return FBridge; }

    mxArray* EPFlors = nullptr;
    mxArray* Baseline = nullptr;
    mxArray* Chemistry = nullptr;
    mxArray* StdClass = nullptr;
    mxArray* SampleNames = nullptr;
    mxArray* MaxSamples = nullptr;
    mxArray* DebugFileName = nullptr;
    mxArray* Calls = nullptr;
    mxArray** Scores = FCall.Output();
    mxArray** ErrMsg = FCall.Output();
};

TEndptGenoCall TEndPointGenotypingAlgorithm::CallOfLibraryValue(double value) {
    if (!std::isfinite(value)) return epgcNone;
    double r = std::round(value); // halves away from zero ...
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2 * std::round(value / 2); // ... but to the even one
    if (r == 0) return epgcUnknown;
    if (r == 1) return epgcWT;
    if (r == 2) return epgcHet;
    if (r == 3) return epgcVar;
    if (r == 4) return epgcNeg;
    return epgcNone;
}

void TEndPointGenotypingAlgorithm::DoCalculate() {
    TMatLabHelper helper;
    helper.SetEPFlors(FEPFlors);
    helper.SetBaseline(FBaseline);
    helper.SetChemistry(FReagent);
    helper.SetStdClass(FStdClass.get());
    helper.SetSampleNames(FSampleNames);
    helper.SetMaxSamples(FMaxSamples);
    helper.SetDebugFileName(GetDebug() ? GetDebugFile() : std::string());
    helper.Run();
    IMatLabService* b = helper.Bridge();
    SetErrorMessage(b->MxArrayToStr(*helper.ErrMsg));
    if (!GetErrorMessage().empty()) return;
    const TtcDoubleArray values = b->MxArrayToFloatArray(helper.Calls);
    TEndptGenoCallDynArray calls;
    calls.reserve(static_cast<std::size_t>(values.Length()));
    for (double v : values) calls.push_back(CallOfLibraryValue(v));
    FScores = b->MxArrayToFloatArray(*helper.Scores);
    FCalls = std::move(calls);
}

std::string TEndPointGenotypingAlgorithm::DoGetVersion() {
    return TEndPointGenotypingDLL::Binding().GetFileVersion();
}

} // namespace EndpointGenoModel
