/*
 * Carries end-point fluorescence from a run to a genotype call and on to its display. Acquisitions
 * are fetched into cubes held by the analysis, reduced to one peak per channel in the samples, and
 * the range of those peaks is kept beside them. The sample holds the algorithm's call, the score
 * and an optional manual call that takes precedence. Baselines rest on the program's own readings
 * or on an external experiment object kept by the analysis. The setup object carries the channel
 * ratios and the optional external experiment chosen before the analysis exists, while statistics,
 * filters and plate information work on the results.
 */
#pragma once
// The endpoint genotyping analysis: every sample of a subset is called from the baseline-corrected end-point
// fluorescence it reached in two channels (X, the wild-type channel, and Y, the mutant channel) through the
// endpoint genotyping calculator. With it: its sample class, its setup, the external baseline experiment it
// keeps, the article by which it asks the user interface for one, its replicate statistics, its two filter
// controllers, its plate information and the sample-type property type of its standards.

#include "analysis/endpointgeno/intEndptGenoAnalysis.h"
#include "analysis/framework/impGrouping.h"
#include "analysis/framework/impZDAnalysis.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace EndpointGenoModel {

// Declared ahead because GenoSamples returns pointers to the sample class, which is defined after
// the analysis; the analysis body here can therefore use it only as an incomplete type.
class TEndptGenoAnalysisSample;

// The analysis is its own source of filter controllers, so a caller can ask the same object for
// results and for the filters over them. Ratios, names, reagent, standard mode and external
// experiment are settings; cubes, peaks' range and statistics are derived from the run and the
// settings.
class TEndptGenoAnalysis : public AnalysisModel::TSampleProgramAnalysis,
                           public virtual IEndptGenoAnalysis,
                           public AnalysisModel::IAnalysisFilterControllerSource {
    TN_CLASS(TEndptGenoAnalysis, AnalysisModel::TSampleProgramAnalysis, IEndptGenoAnalysis,
             AnalysisModel::IAnalysisFilterControllerSource)
    TN_FORWARD_IINTERFACE(AnalysisModel::TSampleProgramAnalysis)
public:
    static constexpr std::int32_t TemplateOption = 16;

    void Constructed() override;
    void BeforeDestruction() override;

    // IEndptGenoAnalysis
    bool BaselineAvailable() override;
    // Takes the sample's position, whereas the private BaselineOf takes the index in the sample
    // list. The two numberings can differ for a subset, so convert before passing one on to the
    // other.
    BaseStore::TFloatArray GetBaselineCorrectionArray(std::int32_t position, const TAcquisitionRows& acquisitions) override;
    // Looks up by place in the sample list, unlike GetEndptGenoSampleByPosition, which looks up by
    // position. In a subset holding positions 5 and 9, the second sample has index 1 but position
    // 9.
    Rtl::Intf<IEndptGenoAnalysisSample> GetEndptGenoSample(std::int32_t index) override;
    Rtl::Intf<IEndptGenoAnalysisSample> GetEndptGenoSampleByPosition(std::int32_t position) override;
    // Gives the kept object itself, or nil when there is none; GetHasExtExp tests the same
    // reference, so the two answers agree.
    Rtl::Intf<IEndptGenoExtExperiment> GetEPGenoExtExp() override { return FExtExperiment; }
    // The call is used directly as an index into the name table without a range check, so it must
    // be a real enumeration value.
    std::string GetCallNames(TEndptGenoCall call) override { return FCallNames[call]; }
    bool GetHasExtExp() override { return FExtExperiment.get() != nullptr; }
    TReagent GetReagent() override { return FReagent; }
    TEndptGenoStandardMode GetStandardMode() override { return FStandardMode; }
    Rtl::Intf<IEndptGenoStatistics> GetStatistics() override;
    TEndptGenoStatMethod GetStatMethod() override { return FStatMethod; }
    // Nil is possible until a ratio has been set, which is why the description getter tests the
    // reference and answers an empty string in that case.
    Rtl::Intf<BaseModel::IChannelRatio> GetMutChannelRatio() override { return FMutRatio; }
    std::string GetMutChanneLRatioDesc() override { return FMutRatio ? FMutRatio->AsString() : std::string(); }
    // The four range getters report figures over the samples' peaks, not over the raw
    // acquisitions, so they are meaningful only once the peaks have been set.
    double GetMutMaxFluor() override;
    double GetMutMinFluor() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetWtChannelRatio() override { return FWtRatio; }
    std::string GetWtChanneLRatioDesc() override { return FWtRatio ? FWtRatio->AsString() : std::string(); }
    double GetWtMaxFluor() override;
    double GetWtMinFluor() override;
    // The ratio setters below merely swap references. Reacting to a new ratio is a separate step,
    // made through this method.
    void ChannelRatioChanged() override;
    // Stores the name without comparing it with the others. If two calls are given the same name,
    // StrToCall resolves it to the one that comes first in the enumeration.
    void SetCallNames(TEndptGenoCall call, const std::string& name) override { FCallNames[call] = name; }
    // Passing nil removes the external experiment, and GetHasExtExp turns false with it. Nothing
    // is recalculated by the assignment itself.
    void SetEPGenoExtExp(IEndptGenoExtExperiment* value) override { FExtExperiment = value; }
    void SetReagent(TReagent value) override;
    void SetStandardMode(TEndptGenoStandardMode value) override;
    // Only records the method. The statistics list and its items keep their own copies of it, so
    // this assignment alone leaves existing figures as they are.
    void SetStatMethod(TEndptGenoStatMethod value) override { FStatMethod = value; }
    // A plain replacement of the reference, with no notification and no recalculation from here;
    // nil is accepted and leaves the analysis without a mutant ratio.
    void SetMutChannelRatio(BaseModel::IChannelRatio* value) override { FMutRatio = value; }
    void SetWtChannelRatio(BaseModel::IChannelRatio* value) override { FWtRatio = value; }
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> GetSocketInfoList() override;

    // IAnalysisFilterControllerSource: the call filter (0) and the sample-type filter (1).
    std::int32_t GetCount() override { return 2; }
    // Valid indexes are 0 and 1, in step with the fixed count above. Adding a filter means
    // changing both methods.
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetItems(std::int32_t index) override;

    // The first call, in enumeration order, named exactly so; else epgcNone.
    TEndptGenoCall StrToCall(const std::string& name);
    // Static, so the default names can be read without an analysis, for example to compare them
    // with the names a user has changed.
    static const TEndptGenoCallNames& DefaultCallNames();
    // A new external experiment made from another experiment: its active channels' wavelength descriptions and
    // the first reading of every sample of this analysis's subset in its first program with acquisitions.
    Rtl::Intf<IEndptGenoExtExperiment> SetupEPGenoExperiment(BaseModel::IEMExperiment* experiment);
    // The standards check: empty when the standards are usable, else the message of error 7019.
    std::string CheckStandards();
    Rtl::Intf<BaseModel::IEMExperiment> GetPendingExperiment() { return FPendingExperiment; }
    // Returns a reference to the member, not a copy. It must not outlive the analysis, and its
    // contents change when the data are fetched again.
    const BaseStore::TFloatCube& FluorescenceCube() const { return FFluorCube; }

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    std::string GetInformation() override;
    void Initialize(Rtl::IInterface* setupInfo) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    // This class name is a string of its own and is not the C++ name TEndptGenoAnalysisSample;
    // renaming the C++ class does not change it, and the reverse holds too.
    std::string GetSampleClass() override { return "EndPtGenoSample"; }
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;
    // Acquisitions in quantification or melting-curve mode.
    static bool ValidEndptProgram(BaseModel::IEMRunProgram* program);

protected:
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    void AfterUseOutput(BaseModel::ICalcOutput* output) override;
    void DoCalculate() override;
    void DoInvalidateCalculation() override;
    void ExpDataChanged() override;
    void DoCCChanged() override;
    void DoSubsetChanged() override;
    // Per-sample counterpart of AfterUseOutput: it receives one sample together with the output
    // data that belong to it.
    void AfterUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample, std::int32_t index,
                            BaseModel::IBaseOutputData* data) override;
    void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                 BaseModel::TModificationType type) override;
    bool IsSamplePropertyUsed(BaseModel::ISampleProperty* property) override;

public:
    // Data preparation: the program's acquisitions for the subset fetched, then the peak values and their range.
    void InitializeData();

private:
    // Has to run before CalcMinMaxFlors, which takes its range from the peaks set here; in the
    // other order the range would describe the previous data.
    void SetPeakFluors();
    // Must be repeated whenever peaks change, since the four limits are stored and not worked out
    // when they are read.
    void CalcMinMaxFlors();
    Rtl::Intf<BaseModel::IEMRunProgram> SelectedRunProgram();
    std::string SelectedAnalysisMode();
    Rtl::Intf<BaseModel::IDetectionFormat> RunFormat();
    // What every baseline of one pass over the samples shares: the active channels and their wavelength
    // descriptions, whether the program's own readings give baselines, the external data.
    struct TBaselineContext {
        std::vector<std::string> Descriptions;
        // Starts false, so a context that nobody has filled does not claim that the program can
        // supply baselines itself.
        bool OwnReadings = false;
    };
    // Built once before a pass and handed to BaselineOf for the samples, so the channel and
    // program lookups are not repeated for them. A context goes stale when channels, program or
    // external data change, so build a new one for a new pass.
    TBaselineContext BaselineContext();
    BaseStore::TFloatArray BaselineOf(const TBaselineContext& context, std::int32_t index,
                                      const TAcquisitionRows& acquisitions);
    // Whether the template's ratio fits this experiment's channels and agrees on the background denominator.
    bool TemplateRatioValid(BaseModel::IChannelRatio* own, BaseModel::IChannelRatio* theirs, const std::string& name,
                            Rtl::TStrings* reasons);
    void TakeColorCompensationOf(BaseModel::IEMExperiment* experiment);
    std::int32_t SampleCount();
    // The samples of the list in order, for one pass (the list keeps them; samples of another class are nil).
    std::vector<TEndptGenoAnalysisSample*> GenoSamples();

    // Both ratios may be nil, and code that uses them has to test first, as the description
    // getters do.
    Rtl::Intf<BaseModel::IChannelRatio> FMutRatio;
    Rtl::Intf<BaseModel::IChannelRatio> FWtRatio;
    // Indexed by the call enumeration. A new call value needs an entry here as well as in
    // DefaultCallNames.
    TEndptGenoCallNames FCallNames;
    TReagent FReagent = rVeltra;
    TEndptGenoStandardMode FStandardMode = epNotSet;
    TEndptGenoStatMethod FStatMethod = epMean;
    Rtl::Intf<IEndptGenoStatistics> FStatistics;
    // Nil means that no external baseline is in use; there is no separate flag in the analysis, in
    // contrast to the setup object.
    Rtl::Intf<IEndptGenoExtExperiment> FExtExperiment;
    Rtl::Intf<BaseModel::IEMExperiment> FPendingExperiment;
    // The limits start inverted, maximum at minus infinity and minimum at plus infinity, so the
    // first finite peak replaces both: with 3.2 alone, both become 3.2. As long as no peak has
    // been counted the minimum is above the maximum, so a difference of the two is not a usable
    // width.
    double FMutMax = -std::numeric_limits<double>::infinity();
    double FMutMin = std::numeric_limits<double>::infinity();
    double FWtMax = -std::numeric_limits<double>::infinity();
    double FWtMin = std::numeric_limits<double>::infinity();
    BaseStore::TFloatCube FFluorCube;
    BaseStore::TFloatCube FTempCube;
    BaseStore::TSampleNoArray FSampleNumbers;
    // Handed out as item 0 of GetItems; the sample-type filter below is item 1.
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FCallFilter;
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> FSampleTypeFilter;
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> FSocketInfoList;
};

// Keeps the calculated and the manual call side by side, so a manual decision never overwrites the
// algorithm's and can be withdrawn. Peaks and score are stored as they are given, with no check in
// the setters.
class TEndptGenoAnalysisSample : public AnalysisModel::TAnalysisSample, public virtual IEndptGenoAnalysisSample {
    TN_CLASS(TEndptGenoAnalysisSample, AnalysisModel::TAnalysisSample, IEndptGenoAnalysisSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TAnalysisSample)
public:
    // After the base's: PeakMutFluor, PeakWtFluor, Call (the effective call, read only), Score.
    static const Rtl::TPropertyTable& PublishedProperties();

    // The calculated call even when a manual one is in force; use GetCall for the one that counts.
    TEndptGenoCall GetAlgoCall() override { return FAlgoCall; }
    // The manual call wins unless it is epgcNone, so epgcNone cannot serve as a manual verdict:
    // setting it brings back the algorithm's call.
    TEndptGenoCall GetCall() override { return FManualCall != epgcNone ? FManualCall : FAlgoCall; }
    std::string GetGenotype() override;
    // True for the two control types only; an unknown or any other sample type counts as not a
    // control. The sample type is fetched again for the second test when the first one fails.
    bool GetIsControl() override { return GetIsNegControl() || GetIsStdControl(); }
    bool GetIsManualGroup() override { return FManualCall != epgcNone; }
    bool GetIsNegControl() override { return GetSampleType() == AnalysisModel::mstNegControl; }
    // Standards of this analysis are recognised by the type value mstMeltStd, so a change to that
    // shared constant reaches this code too.
    bool GetIsStdControl() override { return GetSampleType() == AnalysisModel::mstMeltStd; }
    TEndptGenoCall GetManualCall() override { return FManualCall; }
    double GetPeakMutFluor() override { return FPeakMutFluor; }
    double GetPeakWtFluor() override { return FPeakWtFluor; }
    std::int32_t GetSampleType() override;
    double GetScore() override { return FScore; }
    // Goes through SetManualCall instead of writing the field, so clearing takes the same path as
    // setting a manual call.
    void ClearManualGroup() override { SetManualCall(epgcNone); }
    // The text is kept with the sample and is not linked to the analysis's name table; renaming a
    // call there does not by itself alter it here.
    void SetCallName(const std::string& value) override { FCallName = value; }
    void SetManualCallName(const std::string& value) override { FManualCallName = value; }
    void SetManualCall(TEndptGenoCall value) override;
    void SetPeakMutFluor(double value) override { FPeakMutFluor = value; }
    void SetPeakWtFluor(double value) override { FPeakWtFluor = value; }
    void SetScore(double value) override { FScore = value; }
    // Not part of the overrides, as is GetManualCallName: both are reached through the class,
    // while the interface offers the setters.
    std::string GetCallName() const { return FCallName; }
    std::string GetManualCallName() const { return FManualCallName; }

    void Assign(Rtl::TPersistent* source) override;
    // LoadFromStream receives a version to tell stored layouts apart, so a change to what
    // SaveToStream writes has to be considered together with this number.
    std::uint16_t GetClassVersion() override { return 2; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void ClearCalculations() override;
    std::string GetSampleTypeDesc() override;
    // Static so that a type can be described without a sample that has it.
    static std::string SampleTypeDesc(std::int32_t type);
    // The two sample properties are looked up once and kept until the sample information changes.
    void ClearSampleProperties() override;

private:
    // The analysis whose list holds the sample (nil for a sample on its own).
    TEndptGenoAnalysis* OwnerAnalysis();
    // Fills the two property references in one go and is governed by FGenotypingLooked, so both
    // are looked up and dropped together.
    void LookupGenotypingProperties();
    Rtl::Intf<AnalysisModel::IGroupingSampleTypeProperty> FSampleTypeProperty;
    Rtl::Intf<AnalysisModel::IGenotypeSampleProperty> FGenotypeProperty;
    // A separate flag is needed because nil references alone cannot tell "not looked up yet" from
    // "looked up and not found". It has to be reset along with the references, or an outdated
    // result would be kept.
    bool FGenotypingLooked = false;

    // Unlike the peaks and the score it has no setter in this class. epgcNone stands until a call
    // is known.
    TEndptGenoCall FAlgoCall = epgcNone;
    std::string FCallName;
    TEndptGenoCall FManualCall = epgcNone;
    std::string FManualCallName;
    double FPeakWtFluor = 0;
    double FPeakMutFluor = 0;
    double FScore = 0;
};

// Collects the choices made before an analysis exists and is filled in by Initialize, after which
// a caller may replace the default ratios.
class TEndptGenoSetup : public AnalysisModel::TProgramSetupInfo, public virtual IEndptGenoSetup {
    TN_CLASS(TEndptGenoSetup, AnalysisModel::TProgramSetupInfo, IEndptGenoSetup)
    TN_FORWARD_IINTERFACE(AnalysisModel::TProgramSetupInfo)
public:
    void Constructed() override;
    using TProgramSetupInfo::Initialize;
    // After the base, both ratios take the default channels of the run's detection format.
    void Initialize(BaseModel::IExperimentDataSource* data, BaseModel::IAnalysisType* analysisType,
                    BaseModel::ICoreAnalysisList* analyses) override;
    Rtl::Intf<BaseModel::IEMExperiment> GetExtExperiment() override { return FExtExperiment; }
    // The flag and the experiment are set independently, so an experiment may be present while the
    // flag is false, and the flag may be true with no experiment; a reader has to look at both.
    bool GetUseExtExperiment() override { return FUseExtExperiment; }
    Rtl::Intf<BaseModel::IChannelRatio> GetMutChannelRatio() override { return FMutRatio; }
    Rtl::Intf<BaseModel::IChannelRatio> GetWtChannelRatio() override { return FWtRatio; }
    void SetExtExperiment(BaseModel::IEMExperiment* value) override { FExtExperiment = value; }
    void SetUseExtExperiment(bool value) override { FUseExtExperiment = value; }

private:
    Rtl::Intf<BaseModel::IEMExperiment> FExtExperiment;
    Rtl::Intf<BaseModel::IChannelRatio> FMutRatio;
    Rtl::Intf<BaseModel::IChannelRatio> FWtRatio;
    bool FUseExtExperiment = false;
};

// A reduced stand-alone copy of the external data: a name, wavelength descriptions and readings.
// With these stored, the analysis can be saved with its baseline source and need not hold the full
// experiment.
class TEndptGenoExtExperiment : public BaseModel::TEMRoot, public IEndptGenoExtExperiment {
    TN_CLASS(TEndptGenoExtExperiment, BaseModel::TEMRoot, IEndptGenoExtExperiment)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    ~TEndptGenoExtExperiment() override;
    void Constructed() override;
    std::string GetExpName() override { return FExpName; }
    // Returns the matrix by value; inside the module ExpAcqs gives the same data by reference and
    // spares the copy in loops.
    TDoubleDynMatrix GetExpAcqs() override { return FExpAcqs; }
    Rtl::TStrings* GetWLDescs() override;
    void SetExpName(const std::string& value) override { FExpName = value; }
    void SetExpAcqs(const TDoubleDynMatrix& value) override { FExpAcqs = value; }
    void SetWLDescs(Rtl::TStrings* value) override;
    const TDoubleDynMatrix& ExpAcqs() const { return FExpAcqs; }

    // Exactly the three keys, nothing of the base.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FExpName;
    // A raw pointer, not a counted reference, so its lifetime has to be managed by hand; this is
    // why the class declares a destructor.
    Rtl::TStringList* FWLDescs = nullptr;
    TDoubleDynMatrix FExpAcqs;
};

// Works as a request and its answer in one object: the detection format and query results describe
// what is asked, while the handled flag and the selected experiment carry the reply. The selection
// stays nil if nobody answers or nothing is chosen.
class TEndptGenoExtExpArticle : public BaseRuntime::TPubArticle, public IEndptGenoExtExpArticle {
    TN_CLASS(TEndptGenoExtExpArticle, BaseRuntime::TPubArticle, IEndptGenoExtExpArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    Rtl::Intf<BaseModel::IChannelList> GetDetectionFormat() override { return FDetectionFormat; }
    bool GetHandled() override { return FHandled; }
    Rtl::Intf<BaseStore::IQueryResults> GetQueryResults() override;
    Rtl::Intf<BaseModel::IEMExperiment> GetSelected() override { return FSelected; }
    void SetDetectionFormat(BaseModel::IChannelList* value) override { FDetectionFormat = value; }
    void SetHandled(bool value) override { FHandled = value; }
    void SetQueryResults(BaseStore::IQueryResults* value) override;
    void SetSelected(BaseModel::IEMExperiment* value) override { FSelected = value; }

private:
    Rtl::Intf<BaseModel::IChannelList> FDetectionFormat;
    bool FHandled = false;
    // Held as the general interface although the accessors speak IQueryResults, so the getter has
    // to obtain the specific interface again.
    Rtl::Intf<Rtl::IInterface> FQueryResults;
    Rtl::Intf<BaseModel::IEMExperiment> FSelected;
};

// ---- Statistics, filters, plate information and the sample-type property type

class TEndptGenoStatistics : public AnalysisModel::TAnlsStatList, public IEndptGenoStatistics {
    TN_CLASS(TEndptGenoStatistics, AnalysisModel::TAnlsStatList, IEndptGenoStatistics)
    TN_FORWARD_IINTERFACE(AnalysisModel::TAnlsStatList)
public:
    TEndptGenoStatMethod GetStatMethod() override { return FStatMethod; }
    void SetStatMethod(TEndptGenoStatMethod value) override;
    std::int32_t Add(BaseModel::IEMRoot* item, bool notify = true) override;

protected:
    // Names the item class as a string, which differs from the C++ name TEndptGenoStatistic.
    std::string GetStatClassName() override { return "EndptGenoStat"; }

private:
    TEndptGenoStatMethod FStatMethod = epMean;
};

// Summarises a group of replicates separately for the two channels, as a centre and a deviation
// for each; the centre is called a mean even when the median is selected.
class TEndptGenoStatistic : public AnalysisModel::TAnlsStatistic, public IEndptGenoStatistic {
    TN_CLASS(TEndptGenoStatistic, AnalysisModel::TAnlsStatistic, IEndptGenoStatistic)
    TN_FORWARD_IINTERFACE(AnalysisModel::TAnlsStatistic)
public:
    // After the base's: WTMean, WTDeviation, VarMean, VarDeviation (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    BaseRuntime::Extended GetWTMean() override { return FWTMean; }
    BaseRuntime::Extended GetWTDeviation() override { return FWTDeviation; }
    BaseRuntime::Extended GetVarMean() override { return FVarMean; }
    BaseRuntime::Extended GetVarDeviation() override { return FVarDeviation; }
    // Only stores the choice; figures already calculated stay until the next calculation. For 1, 2
    // and 9 the centre is 4 with the mean and 2 with the median.
    void SetStatMethod(TEndptGenoStatMethod value) override { FMethod = value; }
    TEndptGenoStatMethod GetStatMethod() const { return FMethod; }
    // The mean (or median) and sample standard deviation of a series; none gives 0 and 0, one value deviation 0.
    static void SeriesFigures(const std::vector<double>& values, TEndptGenoStatMethod method,
                              BaseRuntime::Extended& centre, BaseRuntime::Extended& deviation);

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoCalculate() override;
    void DoClearCalculations() override;

private:
    TEndptGenoStatMethod FMethod = epMean;
    BaseRuntime::Extended FWTMean = 0;
    // A sample deviation divides by n - 1: 2 and 4 give the square root of 2/1, about 1.41. For a
    // single value that divisor would be 0, hence the fixed result 0.
    BaseRuntime::Extended FWTDeviation = 0;
    BaseRuntime::Extended FVarMean = 0;
    BaseRuntime::Extended FVarDeviation = 0;
};

// Filters and colours samples by their call. Since calls change with calculation and manual edits,
// it follows both a change of analysis and modifications within one.
class TEndptGenoFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TEndptGenoFilterController, AnalysisModel::TBaseFilterController)
public:
    std::string GetDescription() override { return "Endpoint Genotype results"; }
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;

protected:
    void AnalysisChanged() override;
    // Receives both the list index and the position of the sample; they are different numberings
    // and must not be swapped.
    bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) override;
    void HandleAnalysisModifications(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                                     BaseModel::TModificationType type) override;

private:
    void updateFilters();
    // The base controller is not specific to this kind of analysis, so this gives the typed
    // interface; be prepared for nil when no suitable analysis is attached.
    Rtl::Intf<IEndptGenoAnalysis> GenoAnalysis();
};

// Works from the sample type instead of the call. It overrides no change handlers, unlike the call
// filter, and leaves those to the base class.
class TEndPtSampleTypeFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TEndPtSampleTypeFilterController, AnalysisModel::TBaseFilterController)
public:
    TEndPtSampleTypeFilterController();
    std::string GetDescription() override { return "Sample types"; }
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;

protected:
    bool FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) override;
};

class TEndPtGenoInfo : public AnalysisModel::TAnalysisInfo {
    TN_CLASS(TEndPtGenoInfo, AnalysisModel::TAnalysisInfo)
public:
    TEndPtGenoInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller);
    // Offers three items when the sample supports the genotyping interface and none otherwise, so
    // a foreign or nil sample gives an empty list instead of a failure. Keep the 3 in step with
    // GetSocketItems.
    std::int32_t GetCount() override { return FSample ? 3 : 0; }
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override;

private:
    Rtl::Intf<IEndptGenoAnalysisSample> FSample;
};

class TEndPtGenoInfoList : public AnalysisModel::TAnalysisInfoList {
    TN_CLASS(TEndPtGenoInfoList, AnalysisModel::TAnalysisInfoList)
public:
    using TAnalysisInfoList::TAnalysisInfoList;

protected:
    // Hands the base list a creation function, so the list can make TEndPtGenoInfo objects without
    // knowing the type.
    AnalysisModel::TAnalysisInfoClass GetAnalysisInfoClass() override {
        return &AnalysisModel::TAnalysisInfo::Create<TEndPtGenoInfo>;
    }
};

// Changes only the set of sample types on offer, with their descriptions and colours; the rest of
// the behaviour comes from the base property type.
class TEndptGenoSampleTypePropertyType : public AnalysisModel::TGroupingSampleTypeNoPosPropertyType {
    TN_CLASS(TEndptGenoSampleTypePropertyType, AnalysisModel::TGroupingSampleTypeNoPosPropertyType)
protected:
    void InitProperties(Rtl::TStringList* descriptions, std::vector<std::int32_t>& colors) override;
};

} // namespace EndpointGenoModel
