#pragma once
// The Tm editor as an algorithm object: the smoothed melt curves of the samples to refit (one row per sample, on
// one temperature axis) and the Tm values the user placed (six rows, one column per sample, 0 for none) become
// the peaks refitted at those values (Tm, width, area, height, shoulder) and their number per sample. Created by
// the alias "TmEditingAlgorithm".

#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>
#include <string>

namespace TmCallModel {

struct ITmEditingAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(ITmEditingAlgorithm, "{261A88FB-5A72-4C8C-B112-2B897A2F19E8}");
    // Pages 1 to 4 of the results; a missing page is a range error.
    virtual BaseRuntime::TtcFloatMatrix GetTm() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetArea() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetWidth() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetHeight() = 0;
    virtual BaseRuntime::TtcBooleanMatrix GetShoulder() = 0;
    virtual BaseRuntime::TtcIntegerArray GetNumMelts() = 0;
    virtual void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetSmoothDFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetTmValues(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMaxPeaks(std::int32_t value) = 0;
    // "Normal", "SYBR" or "Simple".
    virtual void SetChemistry(const std::string& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
    // Five pages (Tm, width, area, height, shoulder indicator), one row per peak, one column per sample.
    virtual BaseRuntime::TtcFloatCube GetResults() = 0;
};

} // namespace TmCallModel
