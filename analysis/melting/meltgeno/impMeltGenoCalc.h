/*
 * Declares two calculators on the same base class, each with an input for its settings, a results
 * object to fill and an output that is read entry by entry. BeforeCalculate receives the input,
 * DoCalculate receives only the results reference, and CreateOutput is handed the results to turn
 * into an output. Settings therefore reach DoCalculate through fields of the calculator. Results
 * keep whole arrays, while the data objects of an output hold the values of one position. The
 * results objects and the genotype input also read and write themselves as streams.
 */
#pragma once
// The genotype detector calculator ("S_GenoDetectCalc") and the genotype calculator ("S_GenoTypeCalc") of melt
// genotyping, with their inputs, results, outputs and per-position data. Both use the smoothed melt data of 128
// points at sensitivity 2.

#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/melting/melt/impMeltCalculator.h"
#include "analysis/melting/meltgeno/intMeltGenoCalc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeltGenoModel {

// ---- the detector

class TGenoDetectInput : public AnalysisModel::TMeltInput, public IGenoDetectInput {
    // The arguments repeat the class, its base and its interfaces, so an interface added to the
    // base clause belongs here too. Classes that add interfaces also carry the forwarding line
    // below; the two calculators add none and do without it.
    TN_CLASS(TGenoDetectInput, AnalysisModel::TMeltInput, IGenoDetectInput)
    TN_FORWARD_IINTERFACE(AnalysisModel::TMeltInput)
public:
    MeltModel::TMeltChemistryType GetChemistry() override { return FChemistry; }
    void SetChemistry(MeltModel::TMeltChemistryType value) override { FChemistry = value; }
    // The argument is the general input interface, so its kind has to be established before the
    // chemistry can be compared.
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;

private:
    // Same starting value as the calculator's own copy, so an input whose chemistry was never set
    // means mcNormal.
    MeltModel::TMeltChemistryType FChemistry = MeltModel::mcNormal;
};

// Holds the detector's findings as separate arrays. The setters replace one array at a time and do
// not compare lengths, so whoever fills the object must keep the arrays in step.
class TGenoDetectResults : public BaseModel::TSampleResults, public IGenoDetectResults {
    TN_CLASS(TGenoDetectResults, BaseModel::TSampleResults, IGenoDetectResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    // This getter and the next three return by value: changing what they return leaves the results
    // untouched, and a loop should fetch the value once instead of on each pass.
    MeltModel::TMeltDetectorCallArray GetCalls() override { return FCalls; }
    TGenoMatrix GetDiffMeltingCurves() override { return FDiffCurves; }
    std::vector<double> GetDiffMeltingTemps() override { return FDiffTemps; }
    std::vector<double> GetMeltNoise() override { return FMeltNoise; }
    void SetCalls(const MeltModel::TMeltDetectorCallArray& value) override { FCalls = value; }
    void SetDiffMeltingCurves(const TGenoMatrix& value) override { FDiffCurves = value; }
    void SetDiffMeltingTemps(const std::vector<double>& value) override { FDiffTemps = value; }
    void SetMeltNoise(const std::vector<double>& value) override { FMeltNoise = value; }
    std::uint16_t GetClassVersion() override { return 2; }
    // A stream older than version 2 cannot be read: an assertion fails.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // The stream has no field names to go by in this interface, so fields must be written in the
    // order LoadFromStream reads them; a new field needs a change in both and a new class version.
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    MeltModel::TMeltDetectorCallArray FCalls;
    TGenoMatrix FDiffCurves;
    std::vector<double> FDiffTemps;
    std::vector<double> FMeltNoise;
};

class TGenoDetectData : public MeltModel::TTMData, public IGenoDetectData {
    TN_CLASS(TGenoDetectData, MeltModel::TTMData, IGenoDetectData)
    TN_FORWARD_IINTERFACE(MeltModel::TTMData)
public:
    // The base class receives empty lists and a 0 for the melt values that a detector entry does
    // not have. Only the call, the difference curve, its temperatures and the position details are
    // passed on; the noise has no place in that base call and is kept here.
    TGenoDetectData(MeltModel::TMeltDetectorCall call, const std::vector<double>& diffCurve,
                    const std::vector<double>& diffTemps, double noise, std::int32_t position, bool hasData,
                    const std::string& error)
        : TTMData({}, {}, {}, {}, {}, 0, call, diffCurve, diffTemps, position, hasData, error), FMeltNoise(noise) {}
    double GetMeltNoise() override { return FMeltNoise; }

private:
    double FMeltNoise = 0;
};

// A list with one TGenoDetectData for each position added. Readers get entries as IGenoDetectData,
// so they can reach the noise without knowing the concrete class.
class TGenoDetectOutput : public BaseModel::TListOutput,
                          public IGenoDetectOutput,
                          public IGenoDetectOutputImpl,
                          public IGenoDetectOutputTestAccess {
    TN_CLASS(TGenoDetectOutput, BaseModel::TListOutput, IGenoDetectOutput, IGenoDetectOutputImpl,
             IGenoDetectOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    // Naming TListOutput is essential: an unqualified GetCount() would call this override again
    // without end.
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<IGenoDetectData> GetData(std::int32_t index) override;
    // The arguments follow the order of the TGenoDetectData constructor. Noise and position are
    // neighbouring numbers that convert silently, so swapping them would still compile.
    void AddData(MeltModel::TMeltDetectorCall call, const std::vector<double>& diffCurve,
                 const std::vector<double>& diffTemps, double noise, std::int32_t position, bool hasData,
                 const std::string& error) override;
};

// Runs the detector on top of the base class that supplies the smoothed melt data. Its save state
// is cssCache, unlike the genotype calculator's cssNone.
class TGenoDetectorCalculator : public AnalysisModel::TNeedMeltSmoothCalculator {
    TN_CLASS(TGenoDetectorCalculator, AnalysisModel::TNeedMeltSmoothCalculator)
public:
    std::uint16_t GetClassVersion() override { return 2; }
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "S_GenoDetectCalc"; }
    // "Normal", "SYBR" or "Simple".
    std::string GetChemistryString() const;

protected:
    // The place to take over the chemistry, because DoCalculate has no input parameter.
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // Belongs to the calculator object and not to one run, so overlapping runs on the same object
    // would share it.
    MeltModel::TMeltChemistryType FChemistry = MeltModel::mcNormal;
};

// ---- the genotype calculator

class TGenotypeInput : public AnalysisModel::TMeltInput, public IGenotypeInput {
    TN_CLASS(TGenotypeInput, AnalysisModel::TMeltInput, IGenotypeInput)
    TN_FORWARD_IINTERFACE(AnalysisModel::TMeltInput)
public:
    void Constructed() override;
    bool GetInputFromSubset() override { return FInputFromSubset; }
    Rtl::Intf<BaseModel::IEMList> GetInputSamples() override { return FInputSamples; }
    // The window is in whole numbers here but in doubles in the results and the output; the
    // conversion in that direction is exact.
    std::int32_t GetMaxTemp() override { return FMaxTemp; }
    std::int32_t GetMinTemp() override { return FMinTemp; }
    double GetResThreshold() override { return FResThreshold; }
    double GetScoreThreshold() override { return FScoreThreshold; }
    TgtSensitivity GetSensitivity() override { return FSensitivity; }
    // Returns a reference, unlike the getters around it: callers fill or change the list in place,
    // and no setter sees the change.
    std::vector<std::int32_t>& GetStandardLocations() override { return FStandardLocations; }
    void SetInputFromSubset(bool value) override;
    void SetMaxTemp(std::int32_t value) override;
    void SetMinTemp(std::int32_t value) override;
    void SetResThreshold(double value) override;
    void SetScoreThreshold(double value) override;
    void SetSensitivity(TgtSensitivity value) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    bool ReadyToCalculate(std::string& message) override;
    // The melt input's rule, the window, both thresholds within 0.001, the sensitivity and the standard
    // locations; the input samples and the subset flag take no part.
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;

private:
    // The window and both thresholds start at -1, whereas the calculator's copies start at 0, so
    // -1 can mark a setting nobody has made.
    std::int32_t FMaxTemp = -1;
    std::int32_t FMinTemp = -1;
    double FResThreshold = -1.0;
    double FScoreThreshold = -1.0;
    TgtSensitivity FSensitivity = gsNormal;
    bool FInputFromSubset = false;
    std::vector<std::int32_t> FStandardLocations;
    // GetInputSamples hands out this same list, not a copy of its samples, so changes made through
    // it show here.
    Rtl::Intf<BaseModel::IEMList> FInputSamples;
};

// Holds the outcome of a genotype run as arrays, together with the window, the standard locations
// and the subset flag, so that an output can be built from the results.
class TGenotypeResults : public BaseModel::TSampleResults, public IGenotypeResults {
    TN_CLASS(TGenotypeResults, BaseModel::TSampleResults, IGenotypeResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    std::vector<std::int32_t> GetGroup() override { return FGroup; }
    bool GetInputFromSubset() override { return FInputFromSubset; }
    double GetMaxTemp() override { return FMaxTemp; }
    double GetMinTemp() override { return FMinTemp; }
    std::int32_t GetNumGroups() override { return FNumGroups; }
    std::vector<double> GetResolution() override { return FResolution; }
    std::vector<double> GetScore() override { return FScore; }
    TGenoMatrix GetSmoothedMeltCurves() override { return FSmoothedCurves; }
    std::vector<std::int32_t> GetStandardLocations() override { return FStandardLocations; }
    void SetGroup(const std::vector<std::int32_t>& value) override { FGroup = value; }
    void SetInputFromSubset(bool value) override { FInputFromSubset = value; }
    void SetMaxTemp(double value) override { FMaxTemp = value; }
    void SetMinTemp(double value) override { FMinTemp = value; }
    // The number of groups is stored separately; SetGroup does not update it, so both have to be
    // set together.
    void SetNumGroups(std::int32_t value) override { FNumGroups = value; }
    void SetResolution(const std::vector<double>& value) override { FResolution = value; }
    void SetScore(const std::vector<double>& value) override { FScore = value; }
    void SetSmoothedMeltCurves(const TGenoMatrix& value) override { FSmoothedCurves = value; }
    // Appends where the other setters replace: {1, 2} followed by {3} gives {1, 2, 3}. Adding the
    // same values twice keeps them twice, and nothing here empties the list.
    void AddStandardLocations(const std::vector<std::int32_t>& values) override {
        FStandardLocations.insert(FStandardLocations.end(), values.begin(), values.end());
    }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // Must write the fields in the order LoadFromStream reads them. This class declares no class
    // version of its own, so a changed layout needs one before older streams can be told apart.
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::vector<std::int32_t> FGroup;
    std::int32_t FNumGroups = 0;
    std::vector<double> FResolution;
    std::vector<double> FScore;
    std::vector<std::int32_t> FStandardLocations;
    bool FInputFromSubset = false;
    TGenoMatrix FSmoothedCurves;
    double FMinTemp = 0;
    double FMaxTemp = 0;
};

// One position of the genotype output: a single group, resolution, score and curve in place of the
// arrays in the results.
class TGenotypeData : public BaseModel::TBaseOutputData, public IGenotypeData {
    TN_CLASS(TGenotypeData, BaseModel::TBaseOutputData, IGenotypeData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    // The curve is taken by value and moved into the field, so a temporary costs no copy and a
    // named vector is copied once.
    TGenotypeData(std::int32_t group, double resolution, double score, std::vector<double> curve, std::int32_t position,
                  bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FGroup(group), FResolution(resolution), FScore(score),
          FSmoothedCurve(std::move(curve)) {}
    std::int32_t GetGroup() override { return FGroup; }
    double GetResolution() override { return FResolution; }
    double GetScore() override { return FScore; }
    std::vector<double> GetSmoothedCurve() override { return FSmoothedCurve; }

private:
    std::int32_t FGroup = 0;
    double FResolution = 0;
    double FScore = 0;
    std::vector<double> FSmoothedCurve;
};

// Combines the list of positions with values that hold for the whole run: the window, the number
// of groups and the standard locations. Adding an entry and setting these values are separate
// calls.
class TGenotypeOutput : public BaseModel::TListOutput,
                        public IGenotypeOutput,
                        public IGenotypeOutputImpl,
                        public IGenotypeOutputTestAccess {
    TN_CLASS(TGenotypeOutput, BaseModel::TListOutput, IGenotypeOutput, IGenotypeOutputImpl, IGenotypeOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<IGenotypeData> GetGenotypeData(std::int32_t index) override;
    double GetMaxTemp() override { return FMaxTemp; }
    double GetMinTemp() override { return FMinTemp; }
    std::int32_t GetNumGroups() override { return FNumGroups; }
    std::vector<std::int32_t> GetStandardLocations() override { return FStandardLocations; }
    // Resolution and score are both doubles side by side, so a swapped pair compiles without a
    // warning. The position is passed explicitly, so it need not equal the entry's index in the
    // list.
    void AddData(std::int32_t group, double resolution, double score, const std::vector<double>& curve,
                 std::int32_t position, bool hasData, const std::string& error) override;
    void SetMaxTemp(double value) override { FMaxTemp = value; }
    // The lower-case "t" comes from the interface; because of the override keyword, renaming it
    // here alone would not compile.
    void SetMintemp(double value) override { FMinTemp = value; }
    void SetNumGroups(std::int32_t value) override { FNumGroups = value; }
    // Not an override, so it can be called only through the concrete class and not through the
    // interfaces.
    void SetStandardLocations(const std::vector<std::int32_t>& value) { FStandardLocations = value; }

private:
    std::vector<std::int32_t> FStandardLocations;
    std::int32_t FNumGroups = 0;
    double FMaxTemp = 0;
    double FMinTemp = 0;
};

// Sorts out genotypes from smoothed melt data, with the settings and working arrays held as fields
// between the protected steps.
class TGenotypeCalculator : public AnalysisModel::TNeedMeltSmoothCalculator {
    TN_CLASS(TGenotypeCalculator, AnalysisModel::TNeedMeltSmoothCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "S_GenoTypeCalc"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // Working copies of the input's settings, needed because DoCalculate is not given the input.
    std::int32_t FMinTemp = 0;
    std::int32_t FMaxTemp = 0;
    double FResThreshold = 0;
    double FScoreThreshold = 0;
    TgtSensitivity FSensitivity = gsNormal;
    // The arrays from here on outlive a run: a reused calculator still holds the previous contents
    // until they are overwritten or cleared.
    MeltModel::TMeltDetectorCallArray FCalls;
    std::vector<double> FTemps;
    TGenoMatrix FSmoothedCurves;
    TGenoMatrix FStdTemps;
    TGenoMatrix FStdCurves;
    bool FInputFromSubset = false;
    TGenoMatrix FTms;
    TGenoMatrix FHeights;
    std::vector<double> FNoise;
};

} // namespace MeltGenoModel
