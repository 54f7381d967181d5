#pragma once
// The genes of a relative quantification: per gene its subordinate quantification analysis over a subset of its
// own, the data source its samples come from, the gene info, and the samples classified by their role (target or
// reference; unknown, calibrator, standard or negative control). A gene also turns a Cp into the value a ratio is
// formed from: a concentration read off its standard curve, or the efficiency raised to the Cp.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/relquant/model/impRelQuantSampleInfo.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "model/impDUDuvModel.h"
#include "platform/core/MessageTarget.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace RelQuantModel {

// While one lives on a thread, every gene answers GetReplicatePositions from its replicate groups as they were at
// their first use in the pass, instead of walking all its samples for each group. Only for passes that read the
// groups many times and edit no sample: automatic pairing and the ratios. Passes nest.
class TReplicateGroupsHeld {
public:
    TReplicateGroupsHeld();
    ~TReplicateGroupsHeld();
    TReplicateGroupsHeld(const TReplicateGroupsHeld&) = delete;
    TReplicateGroupsHeld& operator=(const TReplicateGroupsHeld&) = delete;
    // The pass running on this thread; 0 outside one.
    static std::uint64_t Current();
};

// What the tests reach of a gene beyond its interface.
struct IRelQuantDataTestAccess : Rtl::IInterface {
    TN_INTERFACE(IRelQuantDataTestAccess, "{5E0B7C1D-2A8F-4F6B-9D3E-71C4A2B8E905}");
    virtual Rtl::Intf<IGeneInfo> GetGeneInfo() = 0;
};

class TRelQuantSample : public BaseModel::TEMRoot, public IRelQuantSample {
    TN_CLASS(TRelQuantSample, BaseModel::TEMRoot, IRelQuantSample)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void BeforeDestruction() override;

    std::int32_t GetBasePosition() override;
    bool GetIsCalibrator() override;
    bool GetIsNegativeControl() override;
    Rtl::Intf<QuantModel::IQuantAnalysisSample> GetQuantSample() override { return FQuantSample; }
    TRQSampleType GetSampleType() override;
    TRelQuantDataType GetTargetType() override;
    void Initialize(QuantModel::IQuantAnalysisSample* sample) override { FQuantSample = sample; }
    bool IsInvalidNegative() override;

    // The sample's "Target Type" property, fetched on first use; nil when it has none.
    Rtl::Intf<IRelQuantTargetTypeProperty> GetTargetProp();

private:
    Rtl::Intf<QuantModel::IQuantAnalysisSample> FQuantSample;
    Rtl::Intf<IRelQuantTargetTypeProperty> FTargetProp;
};

class TRelQuantData : public BaseModel::TEMRoot, public IRelQuantData, public IRelQuantDataTestAccess {
    TN_CLASS(TRelQuantData, BaseModel::TEMRoot, IRelQuantData, IRelQuantDataTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    std::uint16_t GetClassVersion() override { return 2; }
    void Constructed() override;
    // The gene's analysis leaves its data source while the source still lives.
    void BeforeDestruction() override;

    // IRelQuantData
    std::int32_t GetChannelIndex() override;
    std::string GetChannelRatio() override;
    // The efficiency of an efficiency curve; 0 for an internal or external curve.
    double GetEfficiency() override;
    Rtl::Intf<IGeneInfo> GetGeneInfo() override { return FGeneInfo; }
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> GetQuant() override { return FQuant; }
    Rtl::Intf<IRelQuantSample> GetSample(std::int32_t index) override;
    std::int32_t GetSampleCount() override;
    std::string GetStandardDesc() override;
    std::string GetTargetID() override;
    // EBaseAnalysis 7167 (Warning) unless the curve is an efficiency curve; nothing changes then.
    void SetEfficiency(double value) override;
    double GetValueForConcRatio(double cp, TRatioValueType& valueType, bool useEfficiency) override;
    Rtl::Intf<BaseRuntime::IIntegerList> GetReplicatePositions(std::int32_t basePosition, bool includedOnly) override;
    TRQSampleTypeSet GetSampleTypes() override;
    bool HasMultiTargetInternalStandard() override;
    void Initialize(IGeneInfo* geneInfo, IRelQuantSetup* setup) override;

    void SetQuant(QuantModel::IBaseQuantAnalysis* value);
    void AddSample(QuantModel::IQuantAnalysisSample* sample);
    void UpdateSampleList();
    // Through the experiment's "StdCurveCpCalc" over the gene's standard curve.
    double CalcConcentration(double cp);
    double CalcEfficiency(double cp);
    Rtl::Intf<BaseModel::IExperimentDataSource> GetDataSource() { return FDataSource; }

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    std::string GetSummaryRoot() override { return "SubordinateAnalysis"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

    // Only an object's settings are streamed under this reader option.
    static constexpr std::uint32_t SettingsOption = 16;

protected:
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName, BaseModel::TModificationType type) override;

private:
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> CreateSubordinateAnalysis(BaseModel::IAnalysisType* analysisType,
                                                                        std::int32_t programNo,
                                                                        const std::string& subsetName,
                                                                        IRelQuantSetup* setup);
    Rtl::Intf<QuantModel::IStdCurve> Curve();
    Rtl::Intf<Rtl::IInterface> CpCalculation(double cp);

    struct TReplicate {
        std::int32_t Position;
        bool Included;
    };
    // The replicate groups by base position, as read in the pass FHeldPass.
    std::mutex FHeldLock;
    std::uint64_t FHeldPass = 0;
    std::unordered_map<std::int32_t, std::vector<TReplicate>> FHeldGroups;

    Rtl::Intf<QuantModel::IBaseQuantAnalysis> FQuant;
    Rtl::Intf<BaseStore::IEMList> FSamples;
    Rtl::Intf<BaseModel::IExperimentDataSource> FDataSource;
    Rtl::Intf<IGeneInfo> FGeneInfo;
    Rtl::Intf<BaseModel::ISampleSubset> FSavedSubset;
};

struct IRelQuantResultImpl : Rtl::IInterface {
    TN_INTERFACE(IRelQuantResultImpl, "{2C7F4E91-6B3A-4D8E-A05F-93D1B6E4C728}");
    // The pairwise ratios of the last calculation; nil before the first.
    virtual Rtl::Intf<IBaseConcRatioInfo> GetConcRatioInfo() = 0;
};

// What the conversion of results stored in the older format sets directly.
struct IRelQuantResultConvert : Rtl::IInterface {
    TN_INTERFACE(IRelQuantResultConvert, "{8A1D5C37-F2E4-4B96-9C0D-6E7B3A52F814}");
    virtual void ConvertErrors() = 0;
    virtual void ConvertStatus() = 0;
    virtual void SetConcentrationRatio(double value) = 0;
    virtual void SetConcentrationRatioSTD(double value) = 0;
    virtual void SetNormalizedRatio(double value) = 0;
    virtual void SetNormalizedRatioSTD(double value) = 0;
    virtual void SetReferenceCall(QuantModel::TGroupedSampleCall value) = 0;
    virtual void SetReferenceCP(double value) = 0;
    virtual void SetTargetCall(QuantModel::TGroupedSampleCall value) = 0;
    virtual void SetTargetCP(double value) = 0;
};

// The ratio result of one pairing of target with reference samples: the Cp summaries and calls of both sides,
// the target-to-reference ratio and the normalised ratio with their deviations and statuses. The unknown and the
// calibrator results fill in the pairing, the analysis and the normalisation.
class TRelQuantResult : public AnalysisModel::TResult,
                        public virtual IRelQuantResult,
                        public IRelQuantResultImpl,
                        public IRelQuantResultConvert {
    TN_CLASS(TRelQuantResult, AnalysisModel::TResult, IRelQuantResult, IRelQuantResultImpl, IRelQuantResultConvert)
    TN_FORWARD_IINTERFACE(AnalysisModel::TResult)
public:
    static std::uint16_t StaticClassVersion() { return 7; }
    std::uint16_t GetClassVersion() override { return 7; }

    // IResult (TResult's)
    std::string GetStatus() override { return TResult::GetStatus(); }
    std::string GetStatusCodes() override { return TResult::GetStatusCodes(); }
    std::string GetStatusDesc() override { return TResult::GetStatusDesc(); }

    // IRelQuantResult; the abstract ones stop with an assertion.
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override;
    double GetCorrectionFactor() override;
    double GetMultiplicationFactor() override;
    double GetConcentrationRatio() override { return FConcentrationRatio; }
    double GetConcentrationRatioSTD() override { return FConcentrationRatioSTD; }
    TRatioStatus GetControlStatus(TRatioStatusType type) override { return FControlStatus[type]; }
    bool GetExtrapolatedCurve() override { return FExtrapolatedCurve; }
    bool GetHasError(TRatioStatusType type) override { return FHasError[type]; }
    bool GetInChart() override { return FInChart; }
    double GetNormalizedRatio() override { return FNormalizedRatio; }
    double GetNormalizedRatioSTD() override { return FNormalizedRatioSTD; }
    std::string GetPairingName() override { return {}; }
    QuantModel::TGroupedSampleCall GetReferenceCall() override { return FReferenceCall; }
    // 0 while the call is negative or invalid.
    double GetReferenceCp() override;
    std::string GetReferenceName() override { return {}; }
    double GetReferenceCpSTD() override;
    std::string GetSampleName() override { return {}; }
    QuantModel::TGroupedSampleCall GetTargetCall() override { return FTargetCall; }
    double GetTargetCp() override;
    double GetTargetCpSTD() override;
    std::string GetTargetName() override { return {}; }
    void SetInChart(bool value) override;
    void Calculate() override;
    void ClearCalculations() override;
    std::string ConcentrationRatioAsString(bool formatted) override;
    std::string ConcentrationRatioSTDAsString(bool formatted) override;
    std::string NormalizedRatioAsString(bool formatted) override;
    std::string NormalizedRatioSTDAsString(bool formatted) override;

    // IRelQuantResultImpl
    Rtl::Intf<IBaseConcRatioInfo> GetConcRatioInfo() override { return FConcRatioInfo; }

    // IRelQuantResultConvert
    void ConvertErrors() override;
    void ConvertStatus() override { CalculateStatus(); }
    void SetConcentrationRatio(double value) override { FConcentrationRatio = value; }
    void SetConcentrationRatioSTD(double value) override { FConcentrationRatioSTD = value; }
    void SetNormalizedRatio(double value) override { FNormalizedRatio = value; }
    void SetNormalizedRatioSTD(double value) override { FNormalizedRatioSTD = value; }
    void SetReferenceCall(QuantModel::TGroupedSampleCall value) override { FReferenceCall = value; }
    void SetReferenceCP(double value) override { FReferenceCp = value; }
    void SetTargetCall(QuantModel::TGroupedSampleCall value) override { FTargetCall = value; }
    void SetTargetCP(double value) override { FTargetCp = value; }

    void SetReferenceCPSTD(double value) { FReferenceCpSTD = value; }
    void SetTargetCPSTD(double value) { FTargetCpSTD = value; }
    void SetControlStatus(TRatioStatusType type, TRatioStatus status) { FControlStatus[type] = status; }
    void SetHasError(TRatioStatusType type, bool value) { FHasError[type] = value; }
    void CalculateStatus();
    static std::string RatioToString(TRatioStatus status, bool formatted, double value);

    // The target and reference samples of the result; abstract here.
    virtual Rtl::Intf<IPairingSampleInfoList> GetReferences();
    virtual Rtl::Intf<IPairingSampleInfoList> GetTargets();
    // Whether the result can be calculated; abstract here.
    virtual bool IsValid();
    virtual void CheckCp(double cp, QuantModel::TConcentrationState state, std::int32_t position,
                         std::int32_t dataIndex, TRelQuantDataType dataType);
    virtual void DoCalculateStatus();

    // The pairing of that name among the analysis' pairings; nil when none.
    static Rtl::Intf<IRelQuantPairing> FindPairing(IRelQuantAnalysis* owner, const std::string& name);
    // The experiment's sample information at the info's base position.
    Rtl::Intf<BaseModel::ISampleInfo> FindSampleInfo(IPairingSampleInfo* info);
    // The distinct names (case-insensitively, sorted), joined by ";".
    std::string FindSampleName(IPairingSampleInfoList* first, IPairingSampleInfoList* second);
    std::string FindTargets(IPairingSampleInfoList* list);

    // The ratio forms of the calculation.
    static double CalcConcRatio(double targetValue, double referenceValue, TRatioValueType targetType,
                                TRatioValueType referenceType);
    double CalcConcRatio(double targetCp, double referenceCp, IRelQuantData* targetData, IRelQuantData* referenceData);
    double CalcConcRatio(double targetCp, double referenceCp, bool useEfficiency);
    double CalcConcRatioTargetData(double targetCp, double referenceCp, IRelQuantData* targetData, bool useEfficiency);
    double CalcConcRatioRefData(double targetCp, double referenceCp, IRelQuantData* referenceData, bool useEfficiency);
    void GetConcRatioValue(double cp, IPairingSampleInfoList* list, bool useEfficiency, double& value,
                           TRatioValueType& valueType);
    const std::vector<double>& GetTargetCps() const { return FTargetCps; }
    const std::vector<double>& GetReferenceCps() const { return FReferenceCps; }

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    std::string GetSummaryRoot() override { return "RelQuantResult"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    static constexpr std::uint32_t SettingsOption = 16;

protected:
    void DoClear(bool notify, bool deep) override;
    // A replicate's Cp with the data index of its gene.
    struct TReplicateCp {
        double Cp;
        std::int32_t DataIndex;
    };
    struct TSide {
        std::vector<TReplicateCp> Cps;
        Rtl::Intf<IResultsInfoList> Results;
        QuantModel::TGroupedSampleCall Call = QuantModel::gcNone;
        double Cp = 0, CpSTD = 0;
    };
    TSide CollectReplicateCps(IPairingSampleInfoList* list, TRelQuantDataType dataType);
    Rtl::Intf<IRelQuantData> DataAt(std::int32_t index);
    double Statistic(std::vector<double> values);
    void CalculateMeanRule(bool toMean, const TSide& targets, const TSide& references);

    double FConcentrationRatio = 0, FConcentrationRatioSTD = 0, FNormalizedRatio = 0, FNormalizedRatioSTD = 0;
    double FReferenceCp = 0, FReferenceCpSTD = 0, FTargetCp = 0, FTargetCpSTD = 0;
    QuantModel::TGroupedSampleCall FReferenceCall = QuantModel::gcNone, FTargetCall = QuantModel::gcNone;
    std::array<TRatioStatus, 2> FControlStatus{rsNone, rsNone};
    std::array<bool, 2> FHasError{false, false};
    std::vector<double> FTargetCps, FReferenceCps;
    Rtl::Intf<IBaseConcRatioInfo> FConcRatioInfo;
    bool FInChart = true;
    bool FExtrapolatedCurve = false;
};

// Which samples are compared: target and reference unknowns and, to normalise, target and reference
// calibrators; the two factors of the normalisation; named after its first target and reference positions.
class TRelQuantPairing : public BaseModel::TEMNamedObject, public IRelQuantPairing {
    TN_CLASS(TRelQuantPairing, BaseModel::TEMNamedObject, IRelQuantPairing)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    void Constructed() override;
    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override { return Rtl::Intf<IRelQuantAnalysis>(FAnalysis); }
    Rtl::Intf<IPairingSampleInfoList> GetCalibratorReferences() override { return FCalibratorReferences; }
    Rtl::Intf<IPairingSampleInfoList> GetCalibratorTargets() override { return FCalibratorTargets; }
    double GetCorrectionFactor() override { return FCorrectionFactor; }
    double GetMultiplicationFactor() override { return FMultiplicationFactor; }
    Rtl::Intf<IRelQuantSampleInfoList> GetPairingSamples() override;
    Rtl::Intf<IPairingSampleInfoList> GetReferences() override { return FReferences; }
    Rtl::Intf<IPairingSampleInfoList> GetTargets() override { return FTargets; }
    void SetCorrectionFactor(double value) override;
    void SetMultiplicationFactor(double value) override;
    void AddSample(IRelQuantSample* sample, std::int32_t dataIndex) override;
    std::string GetUniqueName(const std::string& base) override;
    void Initialize(IRelQuantAnalysis* analysis) override { FAnalysis = analysis; }
    void SetAnalysis(IRelQuantAnalysis* analysis) { FAnalysis = analysis; }
    bool IsValid() override;
    bool IsValid(std::string& message) override;
    bool SamplesMakeValidPair(IPairingSampleInfoList* samples, std::string& message) override;
    void UpdateDataIndex(std::int32_t oldIndex, std::int32_t newIndex) override;
    void UpdateLocation(std::int32_t position, std::int32_t channel, std::int32_t dataIndex) override;
    // ENelkoException 7175 (Warning) for a choice that makes no valid pair; nothing changes then.
    void UpdateSamples(IPairingSampleInfoList* samples) override;

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IRelQuantData> DataAt(std::int32_t index);
    void UpdateName();
    std::string NamePart(IPairingSampleInfoList* list);
    bool CheckList(IPairingSampleInfoList* list, bool calibrators, TRelQuantDataType side, const std::string& label,
                   std::string& message);
    void AddSamples(IPairingSampleInfoList* samples);

    IRelQuantAnalysis* FAnalysis = nullptr; // not counted: the analysis owns its pairings
    Rtl::Intf<IPairingSampleInfoList> FCalibratorReferences, FCalibratorTargets, FReferences, FTargets;
    double FCorrectionFactor = 1.0;
    double FMultiplicationFactor = 1.0;
};

struct IRelQuantCalibratorResultImpl : Rtl::IInterface {
    TN_INTERFACE(IRelQuantCalibratorResultImpl, "{E6FC6D4F-A302-45BC-9F3A-039B60D611E9}");
    virtual Rtl::Intf<IRelQuantPairingList> GetPairings() = 0;
};

// The result of the unknown samples of one pairing, normalised by the pairing's calibrator result.
class TRelQuantUnknownResult : public TRelQuantResult, public virtual IRelQuantUnknownResult {
    TN_CLASS(TRelQuantUnknownResult, TRelQuantResult, IRelQuantUnknownResult)
    TN_FORWARD_IINTERFACE(TRelQuantResult)
public:
    Rtl::Intf<IRelQuantResult> GetCalibrator() override { return FCalibrator; }
    Rtl::Intf<IRelQuantPairing> GetPairing() override { return FPairing; }
    void SetCalibrator(IRelQuantResult* value) override { FCalibrator = value; }
    void SetPairing(IRelQuantPairing* value) override { FPairing = value; }

    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override;
    double GetCorrectionFactor() override { return FPairing ? FPairing->GetCorrectionFactor() : 0.0; }
    double GetMultiplicationFactor() override { return FPairing ? FPairing->GetMultiplicationFactor() : 0.0; }
    std::string GetPairingName() override;
    std::string GetReferenceName() override { return FPairing ? FindTargets(FPairing->GetReferences().get()) : std::string(); }
    std::string GetSampleName() override;
    std::string GetTargetName() override { return FPairing ? FindTargets(FPairing->GetTargets().get()) : std::string(); }
    Rtl::Intf<IPairingSampleInfoList> GetReferences() override { return FPairing ? FPairing->GetReferences() : nullptr; }
    Rtl::Intf<IPairingSampleInfoList> GetTargets() override { return FPairing ? FPairing->GetTargets() : nullptr; }
    bool IsValid() override { return FPairing && FPairing->IsValid(); }
    // ENelkoException 7169, 7170, 7171 (Warning) for a side that was not calculated.
    void Calculate() override;
    void DoCalculateStatus() override;

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IRelQuantPairing> FPairing;
    Rtl::Intf<IRelQuantResult> FCalibrator;
};

// The result of a calibrator, shared by the pairings of the same calibrator samples: its normalised ratio is 1,
// and a calibrator Cp outside the sample's Cp range makes it invalid.
class TRelQuantCalibratorResult : public TRelQuantResult,
                                  public virtual IRelQuantCalibratorResult,
                                  public IRelQuantCalibratorResultImpl {
    TN_CLASS(TRelQuantCalibratorResult, TRelQuantResult, IRelQuantCalibratorResult, IRelQuantCalibratorResultImpl)
    TN_FORWARD_IINTERFACE(TRelQuantResult)
public:
    void Constructed() override;
    Rtl::Intf<IPairingSampleInfoList> GetCalibratorReferences() override { return FCalibratorReferences; }
    Rtl::Intf<IPairingSampleInfoList> GetCalibratorTargets() override { return FCalibratorTargets; }
    void AddPairing(IRelQuantPairing* pairing) override;
    void DeletePairing(IRelQuantPairing* pairing) override;
    Rtl::Intf<IRelQuantPairingList> GetPairings() override { return FPairings; }
    void SetAnalysis(IRelQuantAnalysis* analysis) { FAnalysis = analysis; }

    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override { return Rtl::Intf<IRelQuantAnalysis>(FAnalysis); }
    double GetCorrectionFactor() override { return 1.0; }
    double GetMultiplicationFactor() override { return 1.0; }
    std::string GetPairingName() override;
    QuantModel::TGroupedSampleCall GetReferenceCall() override;
    QuantModel::TGroupedSampleCall GetTargetCall() override;
    std::string GetReferenceName() override { return FindTargets(FCalibratorReferences.get()); }
    std::string GetSampleName() override { return FindSampleName(FCalibratorTargets.get(), FCalibratorReferences.get()); }
    std::string GetTargetName() override { return FindTargets(FCalibratorTargets.get()); }
    Rtl::Intf<IPairingSampleInfoList> GetReferences() override { return FCalibratorReferences; }
    Rtl::Intf<IPairingSampleInfoList> GetTargets() override { return FCalibratorTargets; }
    bool IsValid() override;
    // ENelkoException 7172, 7173, 7174 (Warning) for a side that was not calculated.
    void Calculate() override;
    void ClearCalculations() override;
    void CheckCp(double cp, QuantModel::TConcentrationState state, std::int32_t position, std::int32_t dataIndex,
                 TRelQuantDataType dataType) override;
    void DoCalculateStatus() override;
    // Within the sample's "Cp Low" and "Cp High" of the gene's channel; a high of 0 or less sets no upper bound.
    bool IsCpInRange(double cp, std::int32_t position, std::int32_t dataIndex);

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IRelQuantPairingList> FPairings;
    Rtl::Intf<IPairingSampleInfoList> FCalibratorReferences, FCalibratorTargets;
    IRelQuantAnalysis* FAnalysis = nullptr; // not counted
    bool FReferenceCpOutOfRange = false;
    bool FTargetCpOutOfRange = false;
};

// ---- Lists

struct IRelQuantCalibratorList : Rtl::IInterface {
    TN_INTERFACE(IRelQuantCalibratorList, "{C98CFD26-DB79-4ED7-86E8-58FC52DC9ED6}");
    virtual bool HasPositionChannel(const std::string& position, std::int32_t channel, bool isExternal) = 0;
};

class TRelQuantList : public BaseModel::TEMList, public IRelQuantList {
    TN_CLASS(TRelQuantList, BaseModel::TEMList, IRelQuantList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<BaseStore::IEMList> GetEMList() override { return Rtl::Intf<BaseStore::IEMList>(static_cast<BaseStore::IEMList*>(this)); }
};

class TRelQuantPairingList : public TRelQuantList, public IRelQuantPairingList {
    TN_CLASS(TRelQuantPairingList, TRelQuantList, IRelQuantPairingList)
    TN_FORWARD_IINTERFACE(TRelQuantList)
public:
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<BaseStore::IEMList> GetEMList() override { return TRelQuantList::GetEMList(); }
    Rtl::Intf<IRelQuantPairing> GetPairing(std::int32_t index) override;
    // "Pairing n", passed over until no pairing has the name.
    std::string GetNewPairingName() override;
    std::int32_t IndexOfName(const std::string& name) override { return TEMList::IndexOfName(name); }
    std::int32_t GetNextNbr() const { return FNextNbr; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::int32_t FNextNbr = 0;
};

class TRelQuantResultList : public AnalysisModel::TResultList, public IRelQuantResultList {
    TN_CLASS(TRelQuantResultList, AnalysisModel::TResultList, IRelQuantResultList)
    TN_FORWARD_IINTERFACE(AnalysisModel::TResultList)
public:
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<BaseStore::IEMList> GetEMList() override { return Rtl::Intf<BaseStore::IEMList>(static_cast<BaseStore::IEMList*>(this)); }
    Rtl::Intf<IRelQuantResult> GetResults(std::int32_t index) override;
    // The in-chart results first x size .. first x size + size - 1 (counted among the in-chart ones), in a new
    // list of this class that does not own them.
    Rtl::Intf<IRelQuantResultList> GetGroup(std::int32_t first, std::int32_t second) override;
    std::int32_t IndexOfPairing(IRelQuantPairing* pairing) override;
    std::int32_t InChartCount() override;
    std::string GetSummaryRoot() override { return "RelQuantResults"; }
};

class TRelQuantDataList : public BaseModel::TEMList, public IRelQuantDataList {
    TN_CLASS(TRelQuantDataList, BaseModel::TEMList, IRelQuantDataList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IRelQuantData> GetData(std::int32_t index) override;
    std::int32_t AddData(IRelQuantSetup* setup, IGeneInfo* geneInfo) override;
    std::int32_t IndexOfPosition(std::int32_t position, std::int32_t channel) override;
    // From the end: of two entries of the same analysis the later answers.
    std::int32_t IndexOfQuant(QuantModel::IBaseQuantAnalysis* quant) override;
    std::string GetSummaryRoot() override { return "SubordinateAnalyses"; }
};

class TRelQuantCalibratorList : public BaseModel::TEMList, public IRelQuantCalibratorList {
    TN_CLASS(TRelQuantCalibratorList, BaseModel::TEMList, IRelQuantCalibratorList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    bool HasPositionChannel(const std::string& position, std::int32_t channel, bool isExternal) override;
};

// The analysis' own message target, through which it defers the update of its subordinate analyses to the main
// thread: the update is posted, never sent. The analysis clears the reference before it goes; a message that
// arrives after that, or after the handler is gone, does nothing.
class TRelQuantMessageHandler : public Rtl::TInterfacedObject, public Core::TMessageTarget {
    TN_CLASS(TRelQuantMessageHandler, Rtl::TInterfacedObject)
public:
    static constexpr std::uint32_t WM_DELAYED_SUBORDINATE_UPDATE = 0x400 + 300;
    IRelQuantAnalysis* GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(IRelQuantAnalysis* analysis) { FAnalysis = analysis; }
    // Queues the update for the main loop; false when it could not be queued.
    bool PostDelayedUpdate() { return Core::PostMessage(Handle(), WM_DELAYED_SUBORDINATE_UPDATE, 0, 0); }
    // Queues the update only while none is pending, so that a burst of edits gives one update.
    bool PostSingleMessage() {
        return Core::HasMessage(Handle(), WM_DELAYED_SUBORDINATE_UPDATE) || PostDelayedUpdate();
    }
    void HandleMessage(const Core::TMessage& message) override;

private:
    IRelQuantAnalysis* FAnalysis = nullptr; // not counted
};

} // namespace RelQuantModel
