#pragma once
// The detector calculator ("DetectorCalc") and the crossing-point calculator ("2ndDerivCalc") of the
// second-derivative analysis, their common input and the detector's results and output. The detector works on
// the subset's full sample list, so that analyses of different subsets share its results, which are also stored
// with the experiment under the detector library's version; the crossing-point calculator takes the detector's
// output (the manager's shared detector, or a private one without a manager) and finds the crossing points of the
// subset's samples.

#include "analysis/quantification/absquant/intQuantCalculators.h"
#include "analysis/quantification/quant/impBaseQuantCalculators.h"
#include "model/samples/impCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AbsQuantModel {

class TCyclingInput : public BaseModel::TChannelCalcInput,
                      public ICyclingInput,
                      public ICyclingInputImpl,
                      public ICyclingInputTestAccess {
    TN_CLASS(TCyclingInput, BaseModel::TChannelCalcInput, ICyclingInput, ICyclingInputImpl, ICyclingInputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelCalcInput)
public:
    std::int32_t GetBias() override { return FBias; }
    bool GetCallsPerAssay() const { return FCallsPerAssay; }
    double GetDefaultSignalToNoise() override { return FDefaultSignalToNoise; }
    AnalysisModel::TCyclingCalcMode GetMode() override { return FMode; }
    // Kept for the detector's callers; no calculator reads it.
    const std::string& GetMachineType() const { return FMachineType; }
    BaseModel::TPositions GetControlPositions() override { return FControlPositions; }
    void SetBias(std::int32_t value) override;
    void SetCallsPerAssay(bool value) override;
    void SetDefaultSignalToNoise(double value) override;
    void SetMachineType(const std::string& value);
    void SetMode(AnalysisModel::TCyclingCalcMode value) override { FMode = value; }
    void ClearInhibitionControls() override;
    void SetInhibitionControls(const std::vector<std::int32_t>& values) override;

    // "Mode not set" while the mode is not set.
    bool ReadyToCalculate(std::string& message) override;
    // The channel input's rule, the bias, the default signal-to-noise within 0.001, the control positions and
    // the mode; the calls per assay and the instrument type take no part.
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    bool SameSettings(std::int32_t bias, double signalToNoise, const BaseModel::TPositions& controls,
                      AnalysisModel::TCyclingCalcMode mode) const;

    std::int32_t FBias = 0;
    bool FCallsPerAssay = false;
    double FDefaultSignalToNoise = 0.0;
    AnalysisModel::TCyclingCalcMode FMode = AnalysisModel::cmNotSet;
    BaseModel::TPositions FControlPositions;
    std::string FMachineType = "VKT";
};

class TDetectorResults : public BaseModel::TSampleResults, public IDetectorResults {
    TN_CLASS(TDetectorResults, BaseModel::TSampleResults, IDetectorResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    AnalysisModel::TPCRCallArray GetCalls() override { return FCalls; }
    std::vector<bool> GetCpUncertain() override { return FCpUncertain; }
    std::vector<std::int32_t> GetEarly() override { return FEarly; }
    void SetCalls(const AnalysisModel::TPCRCallArray& value) override { FCalls = value; }
    void SetCpUncertain(const std::vector<bool>& value) override { FCpUncertain = value; }
    void SetEarly(const std::vector<std::int32_t>& value) override { FEarly = value; }

    std::uint16_t GetClassVersion() override { return 2; }
    // A stream older than version 2 cannot be read: an assertion fails.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    AnalysisModel::TPCRCallArray FCalls;
    std::vector<std::int32_t> FEarly;
    std::vector<bool> FCpUncertain;
};

class TDetectorOutput : public BaseModel::TCalcOutput, public IDetectorOutputImpl, public IDetectorOutput {
    TN_CLASS(TDetectorOutput, BaseModel::TCalcOutput, IDetectorOutputImpl, IDetectorOutput)
    TN_FORWARD_IINTERFACE(BaseModel::TCalcOutput)
public:
    std::vector<bool> GetCpUncertain() override { return FCpUncertain; }
    AnalysisModel::TPCRCallArray GetCalls() override { return FCalls; }
    std::vector<std::int32_t> GetEarly() override { return FEarly; }
    BaseModel::TPositions GetErrorPositions() override { return FErrorPositions; }
    std::vector<std::string> GetErrors() override { return FErrors; }
    BaseModel::TPositions GetSamplesWithData() override { return FSamplesWithData; }
    void SetCpUncertain(const std::vector<bool>& value) override { FCpUncertain = value; }
    void SetCalls(const AnalysisModel::TPCRCallArray& value) override { FCalls = value; }
    void SetEarly(const std::vector<std::int32_t>& value) override { FEarly = value; }
    // The lists, filled by the detector calculator.
    BaseModel::TPositions& ErrorPositions() { return FErrorPositions; }
    std::vector<std::string>& Errors() { return FErrors; }
    BaseModel::TPositions& SamplesWithData() { return FSamplesWithData; }

private:
    AnalysisModel::TPCRCallArray FCalls;
    std::vector<std::int32_t> FEarly;
    std::vector<bool> FCpUncertain;
    BaseModel::TPositions FErrorPositions;
    std::vector<std::string> FErrors;
    BaseModel::TPositions FSamplesWithData;
};

// The base of both: bias, default signal-to-noise, mode and control positions copied from the input. Outputs
// are keyed by the subset's samples' own positions (those the store gives the samples with data by), in subset
// order, also when the results come from the cache.
class TQuantCalculator : public QuantModel::TBaseCyclingCalculator {
    TN_CLASS(TQuantCalculator, QuantModel::TBaseCyclingCalculator)
public:
    std::int32_t Bias() const { return FBias; }
    AnalysisModel::TCyclingCalcMode Mode() const { return FMode; }
    const BaseModel::TPositions& SubsetSamplePositions() const { return FSubsetSamplePositions; }

protected:
    // The input must be a cycling input (1122 naming "ICyclingInput").
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    void DoAlreadyCalculated(BaseModel::ICalcInput* input, BaseModel::ICalcResults* results) override;

    std::int32_t FBias = 0;
    double FDefaultSignalToNoise = 0.0;
    AnalysisModel::TCyclingCalcMode FMode = AnalysisModel::cmNotSet;
    BaseModel::TPositions FControlPositions;

private:
    void TakeSubsetSamplePositions(BaseModel::ICalcInput* input);
    BaseModel::TPositions FSubsetSamplePositions;
};

class TDetectorCalculator : public TQuantCalculator {
    TN_CLASS(TDetectorCalculator, TQuantCalculator)
public:
    std::string RegistrationName() override { return "DetectorCalc"; }
    std::uint16_t GetClassVersion() override { return 2; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCacheStore; }
    // The amplification detector's library version.
    std::string GetDataVersion() override;

protected:
    bool UseSubset() override { return false; }
    // At least one curve, the first of more than 10 cycles (7133).
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
};

class T2ndDerivCalculator : public TQuantCalculator, public BaseModel::IMgrAware {
    TN_CLASS(T2ndDerivCalculator, TQuantCalculator, BaseModel::IMgrAware)
    TN_FORWARD_IINTERFACE(TQuantCalculator)
public:
    std::string RegistrationName() override { return "2ndDerivCalc"; }
    std::uint16_t GetClassVersion() override { return 2; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    void SetMgr(BaseModel::ICalculatorMgr* manager) override { FMgr = manager; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;

private:
    Rtl::Intf<IDetectorOutput> DetectorOutput();

    BaseModel::ICalculatorMgr* FMgr = nullptr; // not counted: the manager owns the calculator
    Rtl::Intf<BaseModel::IAcquisitionProvider> FProvider;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    Rtl::Intf<BaseModel::IDetectionFormat> FFormat;
    Rtl::Intf<BaseModel::IChannel> FNumerator;
    Rtl::Intf<BaseModel::IChannel> FDenominator;
};

} // namespace AbsQuantModel
