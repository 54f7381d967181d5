#pragma once
// The amplification-curve check as an algorithm object (alias "QuantCurveValidateAlgorithm"): the cycles and
// fluorescence of every curve (one row per curve) give the findings, three parallel lists: the zero-based index of
// the curve, its code (negative: the data cannot be used at all) and its text.

#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

namespace AbsQuantModel {

struct IQuantCurveValidate : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IQuantCurveValidate, "{6F3E947D-7245-4575-B76F-4F073A0936CC}");
    virtual BaseRuntime::TtcIntegerArray GetSampleIdx() = 0;
    virtual BaseRuntime::TtcIntegerArray GetErrCodes() = 0;
    virtual BaseRuntime::TtcStringArray GetErrMsgs() = 0;
    virtual void SetCycles(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
};

} // namespace AbsQuantModel
