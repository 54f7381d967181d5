/*
 * Declares the classes that carry a fit-points calculation from its settings to its output. The
 * calculator creates a TFitPointsInput, which the caller fills with settings and samples; the run
 * copies them, leaves a TFitPointsResults with one row per input sample, and converts that into a
 * TFitPointsOutput holding TFitPointsData items. Results are ordered by input sample, whereas
 * output items follow the requested subset of positions. The classes pair an implementation base
 * with an interface, which is why several methods only forward to the base.
 */
#pragma once
// The fit-points calculator ("FitPointsCalculator"): one background-corrected curve per input sample over the
// analysed cycle range, through the crossing-point pipeline with the first-N-points method; a call, a crossing
// point and the fit points per sample, and the threshold used (the automatic one when asked for). Its results are
// neither kept for reuse nor stored with the experiment.

#include "analysis/quantification/fitpoints/intFitPointsCalculator.h"
#include "analysis/quantification/quant/impBaseQuantCalculators.h"
#include "model/samples/impCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FitPointsModel {

// Settings and sample list of one calculation. The defaults are deliberately not a valid input:
// ReadyToCalculate refuses them until offsets, noise band, threshold, number of fit points and at
// least one sample have been set.
class TFitPointsInput : public BaseModel::TChannelCalcInput, public IFitPointsInput {
    TN_CLASS(TFitPointsInput, BaseModel::TChannelCalcInput, IFitPointsInput)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelCalcInput)
public:
    bool GetAutoFitThreshold() override { return FAutoFitThreshold; }
    std::int32_t GetBackgroundOffsetStart() override { return FBackgroundOffsetStart; }
    std::int32_t GetBackgroundOffsetStop() override { return FBackgroundOffsetStop; }
    std::int32_t GetCycleCount() override { return FCycleCount; }
    std::int32_t GetFirstCycle() override { return FFirstCycle; }
    std::int32_t GetInputCount() override { return static_cast<std::int32_t>(FInputs.size()); }
    Rtl::Intf<IFitPointsInputData> GetInputData(std::int32_t index) override;
    std::int32_t GetLastCycle() override { return FLastCycle; }
    bool GetMinimizeError() override { return FMinimizeError; }
    double GetNoiseband() override { return FNoiseband; }
    std::int32_t GetNumFitPoints() override { return FNumFitPoints; }
    // Null until a curve is set; the calculator tests for that before asking whether the curve is
    // external.
    Rtl::Intf<QuantModel::IStdCurve> GetStdCurve() override { return FStdCurve; }
    double GetThreshold() override { return FThreshold; }
    void SetAutoFitThreshold(bool value) override;
    void SetBackgroundOffsetStart(std::int32_t value) override;
    void SetBackgroundOffsetStop(std::int32_t value) override;
    void SetCycleCount(std::int32_t value) override;
    void SetFirstCycle(std::int32_t value) override;
    void SetLastCycle(std::int32_t value) override;
    void SetMinimizeError(bool value) override;
    void SetNoiseband(double value) override;
    void SetNumFitPoints(std::int32_t value) override;
    void SetStdCurve(QuantModel::IStdCurve* value) override;
    void SetThreshold(double value) override;
    void AddSample(IFitPointsInputData* sample) override;
    bool ReadyToCalculate(std::string& message) override;

private:
    bool FAutoFitThreshold = false;
    // Start must be below stop, so the two zeros count as not set.
    std::int32_t FBackgroundOffsetStart = 0, FBackgroundOffsetStop = 0;
    // Cycle numbers count from 1, and FLastCycle may not exceed FCycleCount.
    std::int32_t FCycleCount = 0, FFirstCycle = 0, FLastCycle = 0;
    bool FMinimizeError = false;
    double FNoiseband = 0, FThreshold = 0;
    // Zero lies outside the permitted 2 to 10, so a forgotten setting is caught by
    // ReadyToCalculate.
    std::int32_t FNumFitPoints = 0;
    Rtl::Intf<QuantModel::IStdCurve> FStdCurve;
    // The order of the AddSample calls fixes the row number of each sample in the calculator's
    // arrays and in the results. Duplicate positions are not filtered out; a lookup by position
    // then finds the first.
    std::vector<Rtl::Intf<IFitPointsInputData>> FInputs;
};

// Calls, crossing points and fit points run in parallel, one row per input sample; the matching
// positions are set through the inherited part. The setters do not compare lengths, so
// CreateOutput tests its index against each of the three.
class TFitPointsResults : public BaseModel::TSampleResults, public IFitPointsResults {
    TN_CLASS(TFitPointsResults, BaseModel::TSampleResults, IFitPointsResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    AnalysisModel::TPCRCallArray GetCalls() override { return FCalls; }
    std::vector<double> GetCps() override { return FCps; }
    Rtl::Intf<BaseRuntime::ItcDataSet> GetFitPoints() override { return FFitPoints; }
    double GetThreshold() override { return FThreshold; }
    void SetCalls(const AnalysisModel::TPCRCallArray& value) override { FCalls = value; }
    void SetCps(const std::vector<double>& value) override { FCps = value; }
    // The plain pointer is kept in a counted reference, so the data set outlives the local one in
    // DoCalculate.
    void SetFitPoints(BaseRuntime::ItcDataSet* value) override { FFitPoints = value; }
    void SetThreshold(double value) override { FThreshold = value; }

private:
    AnalysisModel::TPCRCallArray FCalls;
    std::vector<double> FCps;
    // May hold more points per sample than were asked for; CreateOutput does the trimming.
    Rtl::Intf<BaseRuntime::ItcDataSet> FFitPoints;
    double FThreshold = 0;
};

// One output item: the inherited cycling data plus the matrix of fit points.
class TFitPointsData : public QuantModel::TCyclingData, public IFitPointsData {
    TN_CLASS(TFitPointsData, QuantModel::TCyclingData, IFitPointsData)
    TN_FORWARD_IINTERFACE(QuantModel::TCyclingData)
public:
    TFitPointsData() = default;
    // AddData carries no crossing-point state, so cpsNormal and false are passed to the base as
    // fixed values for each item.
    TFitPointsData(AnalysisModel::TPCRDetectorCall call, double cp, const BaseRuntime::TtcFloatMatrix& fitPoints,
                   std::int32_t position, bool hasData, const std::string& error)
        : TCyclingData(call, cp, AnalysisModel::cpsNormal, false, position, hasData, error), FFitPoints(fitPoints) {}
    // The base name in these forwards is essential: an unqualified call would resolve to the
    // override itself and recurse without end.
    std::string GetError() override { return TCyclingData::GetError(); }
    bool GetHasData() override { return TCyclingData::GetHasData(); }
    std::int32_t GetPosition() override { return TCyclingData::GetPosition(); }
    AnalysisModel::TPCRDetectorCall GetCall() override { return TCyclingData::GetCall(); }
    double GetCp() override { return TCyclingData::GetCp(); }
    AnalysisModel::TCpState GetCpState() override { return TCyclingData::GetCpState(); }
    bool GetCpUncertain() override { return TCyclingData::GetCpUncertain(); }
    BaseRuntime::TtcFloatMatrix GetFitPoints() override { return FFitPoints; }

private:
    BaseRuntime::TtcFloatMatrix FFitPoints;
};

// Serves readers through IFitPointsOutput and the filling side through IFitPointsOutputImpl. Items
// are kept by the inherited list; only the threshold is stored here.
class TFitPointsOutput : public QuantModel::TCyclingOutput, public IFitPointsOutput, public IFitPointsOutputImpl {
    TN_CLASS(TFitPointsOutput, QuantModel::TCyclingOutput, IFitPointsOutput, IFitPointsOutputImpl)
    TN_FORWARD_IINTERFACE(QuantModel::TCyclingOutput)
public:
    std::int32_t GetCount() override { return TCyclingOutput::GetCount(); }
    Rtl::Intf<QuantModel::ICyclingData> GetData(std::int32_t index) override { return TCyclingOutput::GetData(index); }
    Rtl::Intf<IFitPointsData> GetFitPointsData(std::int32_t index) override;
    // Both interfaces declare this method, and the single override answers for both.
    double GetThreshold() override { return FThreshold; }
    void SetThreshold(double value) override { FThreshold = value; }
    void AddData(AnalysisModel::TPCRDetectorCall call, double cp, const BaseRuntime::TtcFloatMatrix& fitPoints,
                 std::int32_t position, bool hasData, const std::string& error) override;

private:
    double FThreshold = 0;
};

// Keeps the state of one run in its fields: BeforeCalculate rewrites them, and the later steps
// read them. Output must therefore be created while the fields still belong to the run that
// produced the results.
class TFitPointsCalculator : public QuantModel::TBaseCyclingCalculator {
    TN_CLASS(TFitPointsCalculator, QuantModel::TBaseCyclingCalculator)
public:
    std::string RegistrationName() override { return "FitPointsCalculator"; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
    // Null until BeforeCalculate has run, and replaced by a new data set on the next run. The
    // reference is to the field itself, so copy it to hold on to one run's curves.
    const Rtl::Intf<BaseRuntime::ItcDataSet>& DataSet() const { return FDataSet; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;

private:
    // FNumFitPoints is used twice: as the least number of points for a positive call and as the
    // most rows an output item receives.
    std::int32_t FFirstCycle = 0, FLastCycle = 0, FNumFitPoints = 0;
    std::int32_t FBackgroundOffsetStart = 0, FBackgroundOffsetStop = 0, FCycleCount = 0;
    double FNoiseband = 0, FThreshold = 0;
    bool FMinimizeError = false, FAutoFitThreshold = false;
    // One curve per input sample, empty where the sample has no data.
    Rtl::Intf<BaseRuntime::ItcDataSet> FDataSet;
    std::vector<double> FConcentrations;
    // FHasData goes to the quantification as the list of active samples.
    std::vector<bool> FIsStandard, FHasData;
    // Null unless the input's standard curve is external.
    Rtl::Intf<BaseRuntime::ItcVecFloatPair> FExternalCurve;
};

} // namespace FitPointsModel
