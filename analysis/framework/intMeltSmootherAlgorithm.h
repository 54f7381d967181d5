#pragma once
// The melt smoother as an algorithm object: raw melt curves of a set of samples (temperatures and fluorescence,
// one row per sample) become smoothed curves on a common temperature grid, their derivatives and one noise
// value per sample. Created by the alias "MeltSmootherAlgorithm".

#include "model/samples/intZDAlgorithm.h"
#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>

namespace AnalysisModel {

struct IMeltSmootherAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IMeltSmootherAlgorithm, "{5C2B8E14-7A3D-4F61-9B0E-2D4C6A8F1E37}");
    virtual BaseRuntime::TtcDoubleArray GetMeltNoise() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetSmoothDFluors() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetSmoothFluors() = 0;
    virtual BaseRuntime::TtcDoubleArray GetSmoothTemps() = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetNumPoints(std::int32_t value) = 0;
    virtual void SetSensitivity(std::int32_t value) = 0;
    virtual void SetTemps(const BaseRuntime::TtcFloatMatrix& value) = 0;
};

} // namespace AnalysisModel
