#pragma once
// The melt data sorting calculator with its input, results and output.

#include "analysis/framework/intAnlsCalculator.h"
#include "model/samples/impCalculator.h"

namespace AnalysisModel {

class TSortMeltInput : public BaseModel::TChannelCalcInput, public ISortMeltInput {
    TN_CLASS(TSortMeltInput, BaseModel::TChannelCalcInput, ISortMeltInput)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelCalcInput)
public:
    void Constructed() override;
    bool GetOutputAllSamples() override { return FOutputAllSamples; }
    void SetOutputAllSamples(bool value) override;

private:
    bool FOutputAllSamples = false;
};

class TSortMeltResults : public BaseModel::TSampleResults, public ISortMeltResults {
    TN_CLASS(TSortMeltResults, BaseModel::TSampleResults, ISortMeltResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    const TMeltSeriesList& GetData() override { return FData; }
    void SetData(TMeltSeriesList data) override { FData = std::move(data); }

private:
    TMeltSeriesList FData;
};

class TSortMeltData : public BaseModel::TBaseOutputData, public ISortMeltData {
    TN_CLASS(TSortMeltData, BaseModel::TBaseOutputData, ISortMeltData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TSortMeltData() = default;
    TSortMeltData(const BaseRuntime::TtcDoubleArray& meltingCurve, const BaseRuntime::TtcDoubleArray& temperatures,
                  std::int32_t position, bool hasData)
        : TBaseOutputData(position, hasData, std::string()), FMeltingCurve(meltingCurve), FTemperatures(temperatures) {}
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    BaseRuntime::TtcDoubleArray GetMeltingCurve() override { return FMeltingCurve; }
    BaseRuntime::TtcDoubleArray GetTemperatures() override { return FTemperatures; }
    bool DataSame(ISortMeltData* other) override;

private:
    BaseRuntime::TtcDoubleArray FMeltingCurve;
    BaseRuntime::TtcDoubleArray FTemperatures;
};

class TSortMeltDataOutput : public BaseModel::TListOutput, public ISortMeltDataOutput, public ISortMeltDataOutputImpl {
    TN_CLASS(TSortMeltDataOutput, BaseModel::TListOutput, ISortMeltDataOutput, ISortMeltDataOutputImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t Count() override { return GetCount(); }
    Rtl::Intf<ISortMeltData> GetData(std::int32_t index) override;
    double GetMaxTemp() override { return FMaxTemp; }
    double GetMinTemp() override { return FMinTemp; }
    void AddData(const BaseRuntime::TtcDoubleArray& meltingCurve, const BaseRuntime::TtcDoubleArray& temperatures,
                 std::int32_t position, bool hasData) override;
    void SetMinMaxTemp(double minTemp, double maxTemp) override;

private:
    double FMinTemp = 0;
    double FMaxTemp = 0;
};

class TSortMeltDataCalculator : public BaseModel::TChannelCalculator {
    TN_CLASS(TSortMeltDataCalculator, BaseModel::TChannelCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "SortMeltCalculator"; }
    std::string GetDataVersion() override { return "1.0"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoAlreadyCalculated(BaseModel::ICalcInput* input, BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    bool UseSubset() override { return false; }

private:
    BaseModel::TFloatCube FFluors;
    BaseModel::TFloatCube FTemps;
    bool FOutputAllSamples = false;
};

} // namespace AnalysisModel
