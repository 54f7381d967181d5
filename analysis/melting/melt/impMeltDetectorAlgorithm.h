#pragma once
// The melt detector algorithm: converts its inputs through the matrix bridge, calls the melt-presence library
// under the bridge's lock (one exchange) and converts the calls, distances and scores back. The library gives
// no error text, so the algorithm sets none. Its version is the library's file version.

#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace MeltModel {

class TMeltDetectorAlgorithm : public BaseModel::TEMAlgorithm, public IMeltDetectorAlgorithm {
    TN_CLASS(TMeltDetectorAlgorithm, BaseModel::TEMAlgorithm, IMeltDetectorAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TMeltDetectorCallArray GetCall() override { return Call; }
    BaseRuntime::TtcDoubleArray GetNegDist() override { return NegDist; }
    BaseRuntime::TtcDoubleArray GetNegScore() override { return NegScore; }
    void SetTemps(const BaseRuntime::TtcFloatMatrix& value) override { Temps = value; }
    void SetFluors(const BaseRuntime::TtcFloatMatrix& value) override { Fluors = value; }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) override { SmoothTemps = value; }
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothFlors = value; }
    void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) override { MeltNoise = value; }
    void SetChemistry(const std::string& value) override { Chemistry = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { MaxPossibleSamples = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcFloatMatrix Temps;
    BaseRuntime::TtcFloatMatrix Fluors;
    BaseRuntime::TtcDoubleArray SmoothTemps;
    BaseRuntime::TtcFloatMatrix SmoothFlors;
    BaseRuntime::TtcDoubleArray MeltNoise;
    std::string Chemistry;
    std::int32_t MaxPossibleSamples = 0;
    TMeltDetectorCallArray Call;
    BaseRuntime::TtcDoubleArray NegDist;
    BaseRuntime::TtcDoubleArray NegScore;
};

} // namespace MeltModel
