#pragma once
// The amplification detector as an algorithm object (alias "PCRDetectorAlgorithm"): the cycles and fluorescence
// of every curve (one row per curve) give each curve its call, score, early flag, certainty and uncertainty flag,
// judged for an instrument type, a bias and the calculation mode.

#include "analysis/framework/intCycling.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>
#include <string>

namespace AbsQuantModel {

struct IPCRDetector : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IPCRDetector, "{8CCBE80C-F088-4086-A28D-5EAA5F5A08CD}");
    virtual AnalysisModel::TPCRCallArray GetCall() = 0;
    virtual BaseRuntime::TtcDoubleArray GetCallScore() = 0;
    virtual BaseRuntime::TtcIntegerArray GetEarly() = 0;
    virtual BaseRuntime::TtcDoubleArray GetCertainty() = 0;
    virtual BaseRuntime::TtcBooleanArray GetSampleFlag() = 0;
    virtual void SetCycles(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMachineType(const std::string& value) = 0;
    virtual void SetBias(std::int32_t value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
    virtual void SetHighConfidence(bool value) = 0;
};

} // namespace AbsQuantModel
