#pragma once
// The endpoint genotyping algorithm as an algorithm object: the two end-point fluorescences of each sample (X,
// the wild-type channel, then Y, the mutant channel), their baselines, the chemistry, the standard class of each
// sample (0 sample, 1 to 3 a genotype standard, 4 a negative control), the sample names and the plate size
// become one call and one score per sample. Created by the alias "EndPointGenotypingAlgorithm".

#include "analysis/endpointgeno/intEndptGeno.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>

namespace Rtl {
class TStringList;
}

namespace EndpointGenoModel {

struct IEndPointGenotypingAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IEndPointGenotypingAlgorithm, "{8E1F4A27-3C59-4B6D-A0E2-7F93C1D5B468}");
    // The calls and scores of the last successful calculation.
    virtual TEndptGenoCallDynArray GetCall() = 0;
    virtual BaseRuntime::TtcDoubleArray GetScore() = 0;
    virtual void SetEPFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetBaseline(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetReagent(TReagent value) = 0;
    virtual void SetStdClass(BaseRuntime::IIntegerList* value) = 0;
    // The list stays the caller's: it must outlive the calculation.
    virtual void SetSampleNames(Rtl::TStringList* value) = 0;
    virtual void SetMaxSamples(std::int32_t value) = 0;
};

} // namespace EndpointGenoModel
