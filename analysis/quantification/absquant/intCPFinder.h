#pragma once
// The crossing-point finder as an algorithm object (alias "CrossingPointFinderAlgorithm"): the cycles and
// fluorescence of every curve (one row per curve), its call and early flag give each curve its crossing point
// and Cp state.

#include "analysis/framework/intCycling.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>

namespace AbsQuantModel {

struct ICpFinder : BaseModel::IEMAlgorithm {
    TN_INTERFACE(ICpFinder, "{75F8786A-E8D1-4473-AAF8-29252514D505}");
    virtual BaseRuntime::TtcDoubleArray GetCrossingPoints() = 0;
    virtual AnalysisModel::TCpStateArray GetCpState() = 0;
    virtual void SetCycles(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetCall(const AnalysisModel::TPCRCallArray& value) = 0;
    virtual void SetEarly(const BaseRuntime::TtcIntegerArray& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
};

} // namespace AbsQuantModel
