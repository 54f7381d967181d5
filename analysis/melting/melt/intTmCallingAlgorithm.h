#pragma once
// The Tm caller as an algorithm object: the smoothed melt curves of a set of samples (one row per sample, on
// one temperature axis), their noise and melt-presence calls become, per sample, the melting peaks found (Tm,
// width, area, height and whether each is a shoulder), their number and a refined call. Created by the alias
// "TmCallingAlgorithm".

#include "analysis/melting/melt/intMelt.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>
#include <string>

namespace MeltModel {

struct ITmCallingAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(ITmCallingAlgorithm, "{78F93E81-B6FA-4D9E-8E6D-38F0E7969E75}");
    // Five pages (Tm, width, area, height, shoulder indicator), each one row per peak and one column per
    // sample.
    virtual BaseRuntime::TtcFloatCube GetResults() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetTm() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetArea() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetWidth() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetHeight() = 0;
    virtual BaseRuntime::TtcBooleanMatrix GetShoulder() = 0;
    virtual BaseRuntime::TtcIntegerArray GetNumMelts() = 0;
    virtual TMeltDetectorCallArray GetNewCall() = 0;
    virtual void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetSmoothDFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetCall(const TMeltDetectorCallArray& value) = 0;
    virtual void SetMaxPeaks(std::int32_t value) = 0;
    // "Normal", "SYBR" or "Simple".
    virtual void SetChemistry(const std::string& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
};

} // namespace MeltModel
