/*
 * Declares two linked chains of calculators for melt data: one that sorts readings by temperature
 * and one that smooths the sorted curves. Each chain has an input with the settings, a results
 * class that holds the computed data, and an output whose items give one position each.
 * TMeltCalculator joins them by running the sorter and keeping its output for derived classes.
 * TNeedMeltSmoothCalculator goes one step further and lets later analyses ask for smoothed data.
 * Calculators keep the state of the current request in fields, so their protected methods depend
 * on the order in which they are called.
 */
#pragma once
// The melt data sorting calculator with its input, results and output.

#include "analysis/framework/intAnlsCalculator.h"
#include "model/samples/impCalculator.h"

namespace AnalysisModel {

// A channel input with one extra choice: whether the output lists every sample with data or just
// the positions of the subset.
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

// Holds one sorted series per sample; the inherited positions say which sample each series belongs
// to.
class TSortMeltResults : public BaseModel::TSampleResults, public ISortMeltResults {
    TN_CLASS(TSortMeltResults, BaseModel::TSampleResults, ISortMeltResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    // Returns a reference into this object, so the results must outlive its use.
    const TMeltSeriesList& GetData() override { return FData; }
    void SetData(TMeltSeriesList data) override { FData = std::move(data); }

private:
    TMeltSeriesList FData;
};

// One position of the sorted output. A position without readings is kept with empty arrays and its
// data flag off, so callers should test GetHasData before using the curves.
class TSortMeltData : public BaseModel::TBaseOutputData, public ISortMeltData {
    TN_CLASS(TSortMeltData, BaseModel::TBaseOutputData, ISortMeltData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TSortMeltData() = default;
    TSortMeltData(const BaseRuntime::TtcDoubleArray& meltingCurve, const BaseRuntime::TtcDoubleArray& temperatures,
                  std::int32_t position, bool hasData)
        : TBaseOutputData(position, hasData, std::string()), FMeltingCurve(meltingCurve), FTemperatures(temperatures) {}
    // This and the next two methods forward to the base class, so that the accessors of
    // ISortMeltData and of TBaseOutputData give the same answer.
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

// The list of sorted curves, together with the temperature limits taken over all series in the
// results.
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

// Sorts the readings of all samples in the master list. BeforeCalculate must have filled the cubes
// before DoCalculate reads them.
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
    // Sorting covers all samples, so that one set of results can serve different subsets;
    // CreateOutput makes the choice between them.
    bool UseSubset() override { return false; }

private:
    // Indexed by sample, then reading, then channel. Row i belongs to entry i of the positions
    // with data.
    BaseModel::TFloatCube FFluors;
    // Has the same layout and the same number of rows as FFluors once BeforeCalculate is done.
    BaseModel::TFloatCube FTemps;
    // Set from the request on both the fresh and the already calculated path, and read by
    // CreateOutput.
    bool FOutputAllSamples = false;
};

} // namespace AnalysisModel

// ---- Melt calculators
namespace AnalysisModel {

// Adds no data of its own. The interface marks an input as meant for melt calculators, and
// CopySources rejects inputs without it.
class TMeltInput : public BaseModel::TChannelCalcInput, public IMeltInput {
    TN_CLASS(TMeltInput, BaseModel::TChannelCalcInput, IMeltInput)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelCalcInput)
};

// The input of the smoothing calculator. Both settings have to be nonzero before a calculation,
// and both take part in deciding whether two inputs are the same.
class TSmoothInput : public TMeltInput, public ISmoothInputImpl {
    TN_CLASS(TSmoothInput, TMeltInput, ISmoothInputImpl, ISmoothInput)
    TN_FORWARD_IINTERFACE(TMeltInput)
public:
    void Constructed() override;
    std::int32_t GetNumPoints() override { return FNumPoints; }
    std::int32_t GetSensitivity() override { return FSensitivity; }
    void SetNumPoints(std::int32_t value) override;
    void SetSensitivity(std::int32_t value) override;
    // The Prim setters skip the check for a calculated input. VerifyStreamedData needs that to
    // correct the settings of loaded data; ordinary callers should use SetNumPoints and
    // SetSensitivity.
    void SetNumPointsPrim(std::int32_t value) override { FNumPoints = value; }
    void SetSensitivityPrim(std::int32_t value) override { FSensitivity = value; }
    void SetPositionsWithData(const BaseModel::TPositions& positions) override { FPositionsWithData = positions; }
    BaseModel::TPositions GetPositionsWithData() override { return FPositionsWithData; }
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    bool DoCanUseOutput(BaseModel::ICalcInput* input) override;

private:
    std::int32_t FNumPoints = 0;
    std::int32_t FSensitivity = 0;
    // Positions that have stored curves, recorded when loaded data does not match the master list.
    // Empty means no restriction, not that there is no data.
    BaseModel::TPositions FPositionsWithData;
};

// The stored form of a smoothing run. The matrix getters return copies, so callers do better to
// fetch a matrix once than to call the getter inside a loop.
class TMeltSmoothResults : public BaseModel::TSampleResults, public IMeltSmoothResults {
    TN_CLASS(TMeltSmoothResults, BaseModel::TSampleResults, IMeltSmoothResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    TMeltMatrix GetDiffMeltingCurves() override { return FDiff; }
    void SetDiffMeltingCurves(const TMeltMatrix& value) override { FDiff = value; }
    void SetMeltingCurves(const TMeltMatrix& value) override { FCurves = value; }
    TMeltMatrix GetMeltingCurves() override { return FCurves; }
    void SetMeltingTemps(const std::vector<double>& value) override { FTemps = value; }
    std::vector<double> GetMeltingTemps() override { return FTemps; }
    std::vector<double> GetMeltNoise() override { return FNoise; }
    void SetMeltNoise(const std::vector<double>& value) override { FNoise = value; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // One row per stored position. The derivative keeps the sign the algorithm gave it.
    TMeltMatrix FDiff, FCurves;
    // FTemps is a single grid shared by all curves, while FNoise has one value per sample.
    std::vector<double> FTemps, FNoise;
};

// One position of the smoothed output. The constructor turns the sign of the derivative, so
// GetDiffMeltingCurve gives positive peaks where the fluorescence falls.
class TSmoothedData : public BaseModel::TBaseOutputData, public ISmoothedData {
    TN_CLASS(TSmoothedData, BaseModel::TBaseOutputData, ISmoothedData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TSmoothedData() = default;
    TSmoothedData(const std::vector<double>& derivative, const std::vector<double>& grid,
                  const std::vector<double>& curve, std::int32_t position, bool hasData);
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::vector<double> GetDiffMeltingCurve() override { return FDiff; }
    std::vector<double> GetDiffMeltingTemps() override { return FTemps; }
    std::vector<double> GetSmoothedCurve() override { return FCurve; }

private:
    std::vector<double> FDiff, FTemps, FCurve;
};

// Offers the same data in two forms: items by position, and whole matrices with one row per
// position. The derivative has opposite signs in the two forms.
class TSmoothOutput : public BaseModel::TListOutput, public ISmoothOutput, public ISmoothOutputImpl {
    TN_CLASS(TSmoothOutput, BaseModel::TListOutput, ISmoothOutput, ISmoothOutputImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t Count() override { return GetCount(); }
    Rtl::Intf<ISmoothedData> GetData(std::int32_t index) override;
    TMeltMatrix GetDiffMeltingCurves() override { return Diff; }
    TMeltMatrix GetMeltingCurves() override { return Curves; }
    std::vector<double> GetMeltingTemps() override { return Temps; }
    std::vector<double> GetMeltNoise() override { return Noise; }
    void AddData(const std::vector<double>& derivative, const std::vector<double>& grid,
                 const std::vector<double>& curve, std::int32_t position, bool hasData) override;
    // Public because TMeltSmoothCalculator::CreateOutput fills these directly; AddData adds items
    // and does not touch them.
    TMeltMatrix Diff, Curves;
    std::vector<double> Temps, Noise;
};

// The base of every melt calculator: before each calculation it runs the sorting calculator for the same
// acquisitions and keeps its output.
class TMeltCalculator : public BaseModel::TChannelCalculator, public BaseModel::IMgrAware {
    TN_CLASS(TMeltCalculator, BaseModel::TChannelCalculator, BaseModel::IMgrAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    void SetMgr(BaseModel::ICalculatorMgr* manager) override { FMgr = manager; }
    BaseModel::ICalculatorMgr* GetCalcMgr() const { return FMgr; }
    // Reads the copied source fields, so it gives a meaningful answer only after CopySources has
    // run.
    Rtl::Intf<ISortMeltDataOutput> GetSortOutput();
    // Reads FSortOutput, which BeforeCalculate sets; both matrices come back empty without it.
    void GetFluorTemp(TMeltMatrix& fluor, TMeltMatrix& temp);

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    void DoAlreadyCalculated(BaseModel::ICalcInput* input, BaseModel::ICalcResults* results) override;
    void CopySources(BaseModel::ICalcInput* input);
    // Set by BeforeCalculate and not by DoAlreadyCalculated, so methods that run on existing
    // results should not count on it.
    Rtl::Intf<ISortMeltDataOutput> FSortOutput;
    BaseModel::ICalculatorMgr* FMgr = nullptr; // not counted: the manager owns the calculator
    // This and the following fields are the sources of the current request, copied by CopySources
    // and passed on unchanged to the sorting and smoothing requests.
    Rtl::Intf<BaseModel::IAcquisitionProvider> FProvider;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    Rtl::Intf<BaseModel::IDetectionFormat> FFormat;
    Rtl::Intf<BaseModel::IChannel> FNumerator, FDenominator;
    std::int32_t FProgram = 0;
    std::int32_t FMaxSamples = 0;
};

// Smooths the sorted curves of all samples and stores the results with the experiment data it can
// later reload. Loaded data passes through VerifyStreamedData, which derives the settings from the
// curve length.
class TMeltSmoothCalculator : public TMeltCalculator {
    TN_CLASS(TMeltSmoothCalculator, TMeltCalculator)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCacheStoreOld; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    bool Obsolete() override;
    std::string RegistrationName() override { return "MeltSmoothCalculator"; }
    bool UseDataFrom(const std::string& name) override;
    void VerifyStreamedData(BaseModel::ICalcInput* input, BaseModel::ICalcResults* results, bool& keep) override;
    std::string GetDataVersion() override;

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoAlreadyCalculated(BaseModel::ICalcInput* input, BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    bool IsOldData(BaseModel::ICalcInput* input) override;
    // All samples are smoothed together, which makes GetSortOutput ask for every sample with data;
    // CreateOutput then picks out the wanted positions.
    bool UseSubset() override { return false; }

private:
    void TakeSettings(BaseModel::ICalcInput* input);
    // Copies of the request's settings, refreshed by TakeSettings and passed to the algorithm in
    // DoCalculate.
    std::int32_t FNumPoints = 0;
    std::int32_t FSensitivity = 0;
};

// Obsolete: kept so that experiments stored by the older smoothing calculator load; its data passes to a
// "MeltSmoothCalculator".
class T13MeltSmoothCalculator : public TMeltSmoothCalculator {
    TN_CLASS(T13MeltSmoothCalculator, TMeltSmoothCalculator)
public:
    // Always true, whatever the store holds, unlike the base class, which looks at the names of
    // the stored inputs.
    bool Obsolete() override { return true; }
    std::string RegistrationName() override { return "TMeltSmooth13Calculator"; }
    // Nothing may move into this calculator, not even data saved under its own name.
    bool UseDataFrom(const std::string&) override { return false; }
};

// The base for calculators of the melting analyses that need smoothed data.
class TNeedMeltSmoothCalculator : public TMeltCalculator {
    TN_CLASS(TNeedMeltSmoothCalculator, TMeltCalculator)
public:
    // Call it after the sources have been copied, that is, from code that runs after
    // BeforeCalculate or DoAlreadyCalculated of the base.
    Rtl::Intf<ISmoothOutput> GetSmoothedData(std::int32_t numPoints, std::int32_t sensitivity);
};

} // namespace AnalysisModel
