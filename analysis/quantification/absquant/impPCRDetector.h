#pragma once
// The amplification detector through AmpDetector13: curves one column per curve, the instrument type as text, the
// bias, the largest sample count and the mode (1 high confidence, 0 high sensitivity) as numbers, in one exchange
// under the matrix bridge's lock. Calls come back rounded (-1 negative, 0 uncertain, 1 positive, anything else
// negative). A library error text fails the calculation and keeps the earlier outputs. Its version is the
// library's file version.

#include "analysis/quantification/absquant/intPCRDetector.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace AbsQuantModel {

class TPCRDetector : public BaseModel::TEMAlgorithm, public IPCRDetector {
    TN_CLASS(TPCRDetector, BaseModel::TEMAlgorithm, IPCRDetector)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    AnalysisModel::TPCRCallArray GetCall() override { return Call; }
    BaseRuntime::TtcDoubleArray GetCallScore() override { return CallScore; }
    BaseRuntime::TtcIntegerArray GetEarly() override { return Early; }
    BaseRuntime::TtcDoubleArray GetCertainty() override { return Certainty; }
    BaseRuntime::TtcBooleanArray GetSampleFlag() override { return SampleFlag; }
    void SetCycles(const BaseRuntime::TtcFloatMatrix& value) override { Cycles = value; }
    void SetFluors(const BaseRuntime::TtcFloatMatrix& value) override { Fluors = value; }
    void SetMachineType(const std::string& value) override { MachineType = value; }
    void SetBias(std::int32_t value) override { Bias = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { MaxPossibleSamples = value; }
    void SetHighConfidence(bool value) override { HighConfidence = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcFloatMatrix Cycles;
    BaseRuntime::TtcFloatMatrix Fluors;
    std::string MachineType;
    std::int32_t Bias = 0;
    std::int32_t MaxPossibleSamples = 0;
    bool HighConfidence = false;
    AnalysisModel::TPCRCallArray Call;
    BaseRuntime::TtcDoubleArray CallScore;
    BaseRuntime::TtcIntegerArray Early;
    BaseRuntime::TtcDoubleArray Certainty;
    BaseRuntime::TtcBooleanArray SampleFlag;
};

} // namespace AbsQuantModel
