#pragma once
// The melt smoother algorithm: converts its inputs through the matrix bridge, calls the melt smoother library
// under the bridge's lock (one exchange) and converts the results back, rows being samples again. Its version is
// the library's file version.

#include "analysis/framework/intMeltSmootherAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace AnalysisModel {

class TMeltSmootherAlgorithm : public BaseModel::TEMAlgorithm, public IMeltSmootherAlgorithm {
    TN_CLASS(TMeltSmootherAlgorithm, BaseModel::TEMAlgorithm, IMeltSmootherAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcDoubleArray GetMeltNoise() override { return MeltNoise; }
    BaseRuntime::TtcFloatMatrix GetSmoothDFluors() override { return SmoothDFluors; }
    BaseRuntime::TtcFloatMatrix GetSmoothFluors() override { return SmoothFluors; }
    BaseRuntime::TtcDoubleArray GetSmoothTemps() override { return SmoothTemps; }
    void SetFluors(const BaseRuntime::TtcFloatMatrix& value) override { Fluors = value; }
    void SetNumPoints(std::int32_t value) override { NumPoints = value; }
    void SetSensitivity(std::int32_t value) override { Sensitivity = value; }
    void SetTemps(const BaseRuntime::TtcFloatMatrix& value) override { Temps = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcDoubleArray SmoothTemps;
    BaseRuntime::TtcFloatMatrix SmoothFluors;
    BaseRuntime::TtcFloatMatrix SmoothDFluors;
    BaseRuntime::TtcDoubleArray MeltNoise;
    BaseRuntime::TtcFloatMatrix Temps;
    BaseRuntime::TtcFloatMatrix Fluors;
    std::int32_t NumPoints = 0;
    std::int32_t Sensitivity = 0;
};

} // namespace AnalysisModel
