/*
 * Declares the objects that one endpoint genotyping calculation passes along. A caller fills a
 * TEndptGenoInput, TEndptGenoCalc reduces it to the included samples and stores the algorithm's
 * answer in a TEndptGenoResult, and a TEndptGenoDataOutput then lists a TEndptGenoData per
 * position. The input is indexed by location, the result by place in the included list, and each
 * output entry carries its position, so an index from one must not be used in another without
 * translation.
 */
#pragma once
// The endpoint genotyping calculator with its input, results and output: the included samples' end-point
// fluorescences, baselines, standard classes and names go to the endpoint genotyping algorithm, and one call
// and one score per calculated sample come back, spread over the positions of the input's subset.

#include "analysis/endpointgeno/intEndptGenoCalc.h"
#include "model/samples/impCalculator.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

namespace EndpointGenoModel {

// Index i names the same sample in the fluorescences, baselines, groups, names and positions. The
// included locations are such indexes and may leave samples out.
class TEndptGenoInput : public BaseModel::TChannelCalcInput, public IEndptGenoInput {
    TN_CLASS(TEndptGenoInput, BaseModel::TChannelCalcInput, IEndptGenoInput)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelCalcInput)
public:
    void Constructed() override;
    BaseRuntime::TtcFloatMatrix GetEpFluors() override { return FEpFluors; }
    // Returns the list itself, so adding to it changes this input; the group and position lists
    // work the same way.
    Rtl::Intf<BaseRuntime::IIntegerList> GetIncludedLocations() override { return FIncludedLocations; }
    Rtl::Intf<BaseModel::IChannel> GetMutDenominator() override { return FMutDenominator; }
    Rtl::Intf<BaseModel::IChannel> GetMutNumerator() override { return FMutNumerator; }
    BaseRuntime::TtcFloatMatrix GetSampleBaselines() override { return FSampleBaselines; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetSampleGroups() override { return FSampleGroups; }
    // The input keeps ownership: the caller may fill the list but must not delete it or use it
    // after the input is gone.
    Rtl::TStringList* GetSampleNames() override { return FSampleNames.get(); }
    Rtl::Intf<BaseRuntime::IIntegerList> GetSamplePositionList() override { return FSamplePositions; }
    TReagent GetReagent() override { return FReagent; }
    void SetEpFluors(const BaseRuntime::TtcFloatMatrix& value) override { FEpFluors = value; }
    // Null is allowed and means that no denominator channel is used.
    void SetMutDenominator(BaseModel::IChannel* value) override { FMutDenominator = value; }
    void SetMutNumerator(BaseModel::IChannel* value) override { FMutNumerator = value; }
    void SetSampleBaselines(const BaseRuntime::TtcFloatMatrix& value) override { FSampleBaselines = value; }
    void SetReagent(TReagent value) override { FReagent = value; }

    bool ReadyToCalculate(std::string& message) override;
    // Accepts any input that offers IEndptGenoInput, whereas SameComputation asks for this class
    // or one derived from it.
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;

private:
    // The comparison of the fields this input adds (the base's comparison apart).
    bool SameEndptGenoFields(IEndptGenoInput* other);

    // One row per sample location, included or not; the calculator picks the rows it needs.
    BaseRuntime::TtcFloatMatrix FEpFluors;
    // Holds indexes into the other per-sample data, not positions.
    Rtl::Intf<BaseRuntime::IIntegerList> FIncludedLocations;
    Rtl::Intf<BaseModel::IChannel> FMutNumerator;
    Rtl::Intf<BaseModel::IChannel> FMutDenominator;
    BaseRuntime::TtcFloatMatrix FSampleBaselines;
    Rtl::Intf<BaseRuntime::IIntegerList> FSampleGroups;
    Rtl::TOwned<Rtl::TStringList> FSampleNames;
    // The position belonging to each location, which is what the output reports.
    Rtl::Intf<BaseRuntime::IIntegerList> FSamplePositions;
    TReagent FReagent = rHydrolix;
};

// Plain storage for the algorithm's answer. Entry k of the calls and scores belongs to the k-th
// included sample, and no position is stored, so the results can be spread over the positions of
// another equal input.
class TEndptGenoResult : public BaseModel::TSampleResults, public IEndptGenoResults {
    TN_CLASS(TEndptGenoResult, BaseModel::TSampleResults, IEndptGenoResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    void SetCalls(const TEndptGenoCallDynArray& value) override { FCalls = value; }
    void SetPeakMutFluors(const std::vector<double>& value) override { FPeakMutFluors = value; }
    void SetPeakWtFluors(const std::vector<double>& value) override { FPeakWtFluors = value; }
    void SetResolutions(const std::vector<double>& value) override { FResolutions = value; }
    void SetScores(const std::vector<double>& value) override { FScores = value; }
    TEndptGenoCallDynArray GetCalls() override { return FCalls; }
    std::vector<double> GetPeakMutFluors() override { return FPeakMutFluors; }
    std::vector<double> GetPeakWtFluors() override { return FPeakWtFluors; }
    std::vector<double> GetResolutions() override { return FResolutions; }
    std::vector<double> GetScores() override { return FScores; }

private:
    TEndptGenoCallDynArray FCalls;
    // TEndptGenoCalc sets calls and scores only, so after its calculation the peak and resolution
    // arrays are empty.
    std::vector<double> FPeakMutFluors;
    std::vector<double> FPeakWtFluors;
    std::vector<double> FResolutions;
    std::vector<double> FScores;
};

// One position's entry in the output. Its values are given at construction and the class adds no
// setters.
class TEndptGenoData : public BaseModel::TBaseOutputData, public IEndptGenoData {
    TN_CLASS(TEndptGenoData, BaseModel::TBaseOutputData, IEndptGenoData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TEndptGenoData() = default;
    TEndptGenoData(TEndptGenoCall call, double score, std::int32_t position, bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FCall(call), FScore(score) {}
    // The interface and the base class both declare these getters, so they are overridden here to
    // join the two. The qualified call is needed, as an unqualified one would call this method
    // again without end.
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    TEndptGenoCall GetCall() override { return FCall; }
    // Tests for anything but epgcNeg, so epgcNone answers true as well; read it together with
    // GetHasData.
    bool GetIsPositive() override { return FCall != epgcNeg; }
    double GetScore() override { return FScore; }

private:
    TEndptGenoCall FCall = epgcNone;
    double FScore = 0;
};

// The entries sit in the base's list as general items; GetData asks each for its IEndptGenoData
// interface.
class TEndptGenoDataOutput : public BaseModel::TListOutput, public IEndptGenoDataOutput, public IEndptGenoDataOutputImpl {
    TN_CLASS(TEndptGenoDataOutput, BaseModel::TListOutput, IEndptGenoDataOutput, IEndptGenoDataOutputImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<IEndptGenoData> GetData(std::int32_t index) override;
    // This calculator records no error of the calculation as a whole.
    bool GetHasCalculationError() override { return false; }
    std::string GetCalculationError() override { return {}; }
    void AddData(TEndptGenoCall call, double score, std::int32_t position, bool hasData,
                 const std::string& error) override;
};

// Holds the state of the current calculation between the protected steps. BeforeCalculate has to
// run before DoCalculate, and CreateOutput relies on the inherited FSamplesWithData, set by either
// BeforeCalculate or DoAlreadyCalculated.
class TEndptGenoCalc : public BaseModel::TChannelCalculator {
    TN_CLASS(TEndptGenoCalc, BaseModel::TChannelCalculator)
public:
    void Constructed() override;
    // Equal inputs are answered from the results kept in memory.
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    // Must stay equal to the class name, since that is the name the calculator is registered
    // under.
    std::string RegistrationName() override { return "TEndptGenoCalc"; }

    // An index among the detection format's active channels, or -1 if the channel was not found
    // there.
    std::int32_t GetMutNumeratorIndex() const { return FMutNumeratorIndex; }
    std::int32_t GetMutDenominatorIndex() const { return FMutDenominatorIndex; }
    BaseRuntime::TtcFloatMatrix GetSampleBaselines() const { return FSampleBaselines; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetSampleGroups() const { return FSampleGroups; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoAlreadyCalculated(BaseModel::ICalcInput* input, BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // The calculated positions of an input: the position of each included location, in list order.
    void TakeCalculatedPositions(IEndptGenoInput* input);

    std::int32_t FMutNumeratorIndex = -1;
    std::int32_t FMutDenominatorIndex = -1;
    // Unlike the input's matrix of the same name, this one has rows for the included samples
    // alone, in included order.
    BaseRuntime::TtcFloatMatrix FEpFluors;
    BaseRuntime::TtcFloatMatrix FSampleBaselines;
    Rtl::Intf<BaseRuntime::IIntegerList> FSampleGroups;
    Rtl::TOwned<Rtl::TStringList> FSampleNames;
    TReagent FReagent = rHydrolix;
};

} // namespace EndpointGenoModel
