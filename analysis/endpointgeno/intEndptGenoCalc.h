#pragma once
// The endpoint genotyping calculator's input, results and output. Every per-sample array of the input is indexed
// by the sample's location (its index in the analysis's sample list); the results hold one call and one score
// per calculated sample; the output holds one datum per position of the input's subset.
// The input is a channel input (IChannelCalcInput) and the results are sample results (ISampleResults) too.

#include "analysis/endpointgeno/intEndptGeno.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace EndpointGenoModel {

struct IEndptGenoInput : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoInput, "{2B7C9E41-6A83-4D15-9F2E-3C8A1B5D7E62}");
    // Per location two values: X (the wild-type peak) then Y (the mutant peak).
    virtual BaseRuntime::TtcFloatMatrix GetEpFluors() = 0;
    // The locations to calculate, in the order added; the caller fills the list in place.
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetIncludedLocations() = 0;
    virtual Rtl::Intf<BaseModel::IChannel> GetMutDenominator() = 0;
    virtual Rtl::Intf<BaseModel::IChannel> GetMutNumerator() = 0;
    // Per location the baselines of X and of Y.
    virtual BaseRuntime::TtcFloatMatrix GetSampleBaselines() = 0;
    // Per location the standard class: 0 sample, 1 to 3 a genotype standard's class, 4 a negative control.
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetSampleGroups() = 0;
    // Per location the name handed to the algorithm; owned by the input.
    virtual Rtl::TStringList* GetSampleNames() = 0;
    // Per location the sample position (named apart from the subset input's own list of positions).
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetSamplePositionList() = 0;
    virtual TReagent GetReagent() = 0;
    virtual void SetEpFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMutDenominator(BaseModel::IChannel* value) = 0;
    virtual void SetMutNumerator(BaseModel::IChannel* value) = 0;
    virtual void SetSampleBaselines(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetReagent(TReagent value) = 0;
};

struct IEndptGenoResults : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoResults, "{2B7C9E41-6A83-4D15-9F2E-3C8A1B5D7E63}");
    virtual void SetCalls(const TEndptGenoCallDynArray& value) = 0;
    virtual void SetPeakMutFluors(const std::vector<double>& value) = 0;
    virtual void SetPeakWtFluors(const std::vector<double>& value) = 0;
    virtual void SetResolutions(const std::vector<double>& value) = 0;
    virtual void SetScores(const std::vector<double>& value) = 0;
    virtual TEndptGenoCallDynArray GetCalls() = 0;
    virtual std::vector<double> GetPeakMutFluors() = 0;
    virtual std::vector<double> GetPeakWtFluors() = 0;
    virtual std::vector<double> GetResolutions() = 0;
    virtual std::vector<double> GetScores() = 0;
};

struct IEndptGenoData : BaseModel::IBaseOutputData {
    TN_INTERFACE(IEndptGenoData, "{2B7C9E41-6A83-4D15-9F2E-3C8A1B5D7E64}");
    virtual TEndptGenoCall GetCall() = 0;
    // True unless the call is negative.
    virtual bool GetIsPositive() = 0;
    virtual double GetScore() = 0;
};

struct IEndptGenoDataOutput : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoDataOutput, "{2B7C9E41-6A83-4D15-9F2E-3C8A1B5D7E65}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IEndptGenoData> GetData(std::int32_t index) = 0;
    virtual bool GetHasCalculationError() = 0;
    virtual std::string GetCalculationError() = 0;
};

struct IEndptGenoDataOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IEndptGenoDataOutputImpl, "{2B7C9E41-6A83-4D15-9F2E-3C8A1B5D7E66}");
    virtual void AddData(TEndptGenoCall call, double score, std::int32_t position, bool hasData,
                         const std::string& error) = 0;
};

} // namespace EndpointGenoModel
