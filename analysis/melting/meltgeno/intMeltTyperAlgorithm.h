#pragma once
// The melt-genotyping algorithm as an algorithm object: smoothed curves, calls, Tms and peak heights of the
// samples (one row each) with the standards' curves give every sample a group, a score and a resolution, the
// number of groups, the samples chosen as standards and the temperature window used. Created by the alias
// "MeltTyperAlgorithm".

#include "analysis/melting/melt/intMelt.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>

namespace MeltGenoModel {

struct IMeltTyperAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IMeltTyperAlgorithm, "{E19112D9-E140-4EB6-90BE-6B6FC3F06E9E}");
    // Three rows (group, score, resolution), one column per sample.
    virtual BaseRuntime::TtcFloatMatrix GetSampleInfo() = 0;
    // Row 1 of the sample information to the nearest integers (halves to the even one); rows 1 to 3 and the two
    // window values missing are range errors.
    virtual BaseRuntime::TtcIntegerArray GetGroup() = 0;
    virtual BaseRuntime::TtcDoubleArray GetScore() = 0;
    virtual BaseRuntime::TtcDoubleArray GetResolution() = 0;
    virtual std::int32_t GetNumGroups() = 0;
    // The samples chosen as standards, as row numbers counted from 1.
    virtual BaseRuntime::TtcIntegerArray GetStdSet() = 0;
    virtual double GetOutMinTemp() = 0;
    virtual double GetOutMaxTemp() = 0;
    virtual void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetCall(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetTm(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetHeight(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetStdFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetStdTemps(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMinTemp(double value) = 0;
    virtual void SetMaxTemp(double value) = 0;
    virtual void SetThreshold(double value) = 0;
    virtual void SetResolution(double value) = 0;
    // 3.0 for the normal sensitivity, 1.0 for the high one.
    virtual void SetSensitivity(double value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
};

} // namespace MeltGenoModel
