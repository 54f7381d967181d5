#pragma once
// The melt detector as an algorithm object: the raw and smoothed melt curves of a set of samples (one row per
// sample) give each sample its melt-presence call with the distance and score it was judged by. Created by
// the alias "MeltDetectorAlgorithm".

#include "analysis/melting/melt/intMelt.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>
#include <string>

namespace MeltModel {

struct IMeltDetectorAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IMeltDetectorAlgorithm, "{12D63A7F-3F49-4D20-AE3C-B531C62AC0AD}");
    virtual TMeltDetectorCallArray GetCall() = 0;
    virtual BaseRuntime::TtcDoubleArray GetNegDist() = 0;
    virtual BaseRuntime::TtcDoubleArray GetNegScore() = 0;
    virtual void SetTemps(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetChemistry(const std::string& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
};

} // namespace MeltModel
