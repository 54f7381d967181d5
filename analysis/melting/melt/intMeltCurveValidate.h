#pragma once
// The melt-curve validation as an algorithm object: the raw melt curves of a set of samples (one row per
// sample) give the samples whose curves cannot be analysed or are doubtful, each with a code (negative: an
// error, else a warning) and a text. Created by the alias "MeltCurveValidateAlgorithm".

#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

namespace MeltModel {

struct IMeltCurveValidate : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IMeltCurveValidate, "{93C61A44-FB3E-4955-9AE8-6D93845CE652}");
    // Indexes of the flagged samples, counted from 0.
    virtual BaseRuntime::TtcIntegerArray GetSampleIdx() = 0;
    virtual BaseRuntime::TtcIntegerArray GetErrCodes() = 0;
    virtual BaseRuntime::TtcStringArray GetErrMsgs() = 0;
    virtual void SetTemps(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
};

} // namespace MeltModel
