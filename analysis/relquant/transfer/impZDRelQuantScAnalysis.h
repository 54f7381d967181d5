#pragma once
// The single-colour classes of the older relative-quantification model: a side's samples with their Cps, calls
// and concentrations, the sample list that combines replicate groups, and the standard that turns a Cp into a
// concentration or an efficiency.

#include "analysis/framework/impStandard.h"
#include "analysis/framework/impZDAnalysis.h"
#include "analysis/framework/intCycling.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"
#include "foundation/base/objects/QblDataList.h"
#include "model/samples/intCalculator.h"

namespace RelQuantTransfer {

using AnalysisModel::TCpState;
using AnalysisModel::TPCRDetectorCall;

// What a single-colour sample adds to IRQSample, which the same object answers.
struct IRQSCSample : Rtl::IInterface {
    TN_INTERFACE(IRQSCSample, "{2F6A9C14-8B3D-4E57-A1C0-D94E7B2F5863}");
    virtual TPCRDetectorCall GetCall() = 0;
    virtual double GetConcentration() = 0;
    virtual double GetCP() = 0;
    virtual TCpState GetCpState() = 0;
    virtual bool GetCpUncertain() = 0;
    virtual double GetDisplayCp() = 0;
    virtual void Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types, double concentration) = 0;
    virtual void SetConcentration(double value) = 0;
};

// What a single-colour list adds to IRQSampleList, which the same object answers.
struct IRQSCSampleList : Rtl::IInterface {
    TN_INTERFACE(IRQSCSampleList, "{6D1B3E85-0A2C-4F79-9E46-B8C57A1D2E90}");
    virtual Rtl::Intf<IRQSCSample> GetSCSample(std::int32_t index) = 0;
    virtual void GetAllCPs(BaseRuntime::IIntegerList* positions, Rtl::Intf<BaseRuntime::ItcVecFloat>& cps) = 0;
    virtual void GetBaseSamples(TRQSampleType sampleType, Rtl::Intf<IRQSCSampleList>& list) = 0;
    virtual TPCRDetectorCall GetCallFromBasePositions(BaseRuntime::IIntegerList* positions) = 0;
    virtual double GetMedianCrossingPoint(BaseRuntime::IIntegerList* positions) = 0;
    virtual bool UpdateSample(IRQSampleData* sampleData, TRQSampleType sampleType, double concentration) = 0;
};

// What a single-colour standard adds to IRQStandard, which the same object answers.
struct IRQScStandard : Rtl::IInterface {
    TN_INTERFACE(IRQScStandard, "{A83E5D27-4C61-4B0F-8D92-3E7F1C6A0B54}");
    virtual TRQSampleType GetSampleType() = 0;
    virtual Rtl::Intf<QuantModel::IStdCurve> GetStdCurve() = 0;
    virtual void SetSampleType(TRQSampleType value) = 0;
    virtual double GetConcentration(double cp) = 0;
    virtual double GetEfficiency(double cp) = 0;
    virtual void ImportStdCurve(QuantModel::IStdCurve* curve) = 0;
};

// What a single-colour side adds to IRQGroupData, which the same object answers.
struct IRQSCGroupData : Rtl::IInterface {
    TN_INTERFACE(IRQSCGroupData, "{C4E72A19-5B3D-4F86-9A0E-1D7B63F2C845}");
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio() = 0;
    virtual TGroupDataType GetGroupType() = 0;
    virtual AnalysisModel::TCyclingCalcMode GetMode() = 0;
    virtual Rtl::Intf<IRQSCSampleList> GetSamples() = 0;
    virtual Rtl::Intf<IRQScStandard> GetStandard() = 0;
    virtual void SetMode(AnalysisModel::TCyclingCalcMode value) = 0;
    virtual bool CalibratorInRange(std::int32_t sampleNo) = 0;
    virtual void ExtractExternalCurve(Rtl::Intf<QuantModel::IStdCurve>& curve) = 0;
    virtual void GetPairTypes(Rtl::Intf<BaseRuntime::IIntegerList>& types) = 0;
    virtual void ImportStandard(QuantModel::IStdCurve* curve) = 0;
    virtual bool PositionsValid(BaseRuntime::IIntegerList* positions, TRQSampleType sampleType, IRQSCGroupData* other) = 0;
    virtual void SetGroupType(TGroupDataType value) = 0;
};

// What a single-colour pairing adds to IRQPairing, which the same object answers: the base positions of its
// samples by role.
struct IRQSCPairing : Rtl::IInterface {
    TN_INTERFACE(IRQSCPairing, "{8E41C7D2-3B9A-4F05-A6D8-52C0E1F7B934}");
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetCalibratorReferences() = 0;
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetCalibratorTargets() = 0;
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetReferences() = 0;
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetTargets() = 0;
    // A programming error for single-colour pairings: it asserts.
    virtual bool ReferenceExpValid(IRQExp* experiment, std::int32_t programNo) = 0;
};

// What the single-colour group adds to the older group: its two sides. The group answers both interfaces.
struct IRQSCGroup : Rtl::IInterface {
    TN_INTERFACE(IRQSCGroup, "{7F8A57BC-BD87-43E5-9DE8-3E99B837440F}");
    virtual Rtl::Intf<IRQSCGroupData> GetReferenceData() = 0;
    virtual std::string GetReferenceExperimentDescription() = 0;
    virtual Rtl::Intf<IRQSCGroupData> GetTargetData() = 0;
    virtual bool SampleExperimentsDifferent() = 0;
};

// What the single-colour analysis adds to the older analysis, which the same object answers.
struct IEMRelQuantSCAnalysis : Rtl::IInterface {
    TN_INTERFACE(IEMRelQuantSCAnalysis, "{C5F0AFE8-2BBB-4A03-B4DC-22BC5E683B83}");
    virtual std::string GetRefExpPath() = 0;
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetTemplateRefExp() = 0;
};

// A standard curve assigned a side's sample list takes its standards through IStdCurveSampleSource.
class TRQSCSample : public TRQSample, public IRQSCSample, public QuantModel::IStdCurveSampleSource {
    TN_CLASS(TRQSCSample, TRQSample, IRQSCSample, QuantModel::IStdCurveSampleSource, AnalysisModel::IStdSampleSource)
    TN_FORWARD_IINTERFACE(TRQSample)
public:
    // Call, Concentration, CP, DisplayCp, Incomplete (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    void Constructed() override;

    // IRQSample, the single-colour way
    bool GetIsCalibrator() override;
    bool GetIsNegativeControl() override;
    bool GetIsValid() override;
    void Invalidate(bool announce) override;

    // IRQSCSample
    TPCRDetectorCall GetCall() override { return FCall; }
    double GetConcentration() override { return FConcentration; }
    double GetCP() override { return FCrossingPoint; }
    TCpState GetCpState() override { return FCpState; }
    bool GetCpUncertain() override { return FCpUncertain; }
    double GetDisplayCp() override;
    using TRQSample::Initialize;
    void Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types, double concentration) override;
    void SetConcentration(double value) override;

    // IStdCurveSampleSource
    double GetCp() override { return FCrossingPoint; }
    std::string GetTargetName() override { return {}; }
    bool GetIsIncluded() override { return TRQSample::GetIsIncluded(); }
    std::int32_t GetPosition() override { return TRQSample::GetPosition(); }
    std::string GetPosAsStr() override { return TRQSample::GetPosAsStr(); }

    bool GetIncomplete() { return FIncomplete; }
    void SetIncomplete(bool value);
    bool GetIsStandard() override;
    std::int32_t GetCpRangeHigh() { return FCpRangeHigh; }
    std::int32_t GetCpRangeLow() { return FCpRangeLow; }
    void SetCpRangeHigh(std::int32_t value) { FCpRangeHigh = value; }
    void SetCpRangeLow(std::int32_t value) { FCpRangeLow = value; }
    std::string SetupErrorMessage();

    // From a quantification calculator's output for the sample, else as the older sample.
    void Assign(Rtl::TPersistent* source) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

    // Under this stream option a sample leaves its results out.
    static constexpr BaseRuntime::TQblStreamOptions TemplateOption = 0x10;

private:
    double FCrossingPoint = 0;
    TPCRDetectorCall FCall = AnalysisModel::pdcNegative;
    std::int32_t FCpRangeHigh = 0;
    std::int32_t FCpRangeLow = 0;
    double FConcentration = 0;
    bool FIncomplete = false;
    TCpState FCpState = AnalysisModel::cpsNone;
    bool FCpUncertain = false;
};

class TRQSCSampleList : public TRQSampleList, public IRQSCSampleList {
    TN_CLASS(TRQSCSampleList, TRQSampleList, IRQSCSampleList)
    TN_FORWARD_IINTERFACE(TRQSampleList)
public:
    Rtl::Intf<IRQSCSample> GetSCSample(std::int32_t index) override;
    void GetAllCPs(BaseRuntime::IIntegerList* positions, Rtl::Intf<BaseRuntime::ItcVecFloat>& cps) override;
    void GetBaseSamples(TRQSampleType sampleType, Rtl::Intf<IRQSCSampleList>& list) override;
    TPCRDetectorCall GetCallFromBasePositions(BaseRuntime::IIntegerList* positions) override;
    double GetMedianCrossingPoint(BaseRuntime::IIntegerList* positions) override;
    bool UpdateSample(IRQSampleData* sampleData, TRQSampleType sampleType, double concentration) override;

private:
    // Members() as single-colour samples (nil where a member is not one of this model's samples), so that the Cp
    // walks ask no member for its interface.
    const std::vector<IRQSCSample*>& ScMembers();
    // The member at a walk's index as a single-colour sample.
    IRQSCSample* ScMember(const std::vector<IRQSCSample*>& members, std::size_t index, IRQSample* sample) {
        return members[index] ? members[index] : dynamic_cast<IRQSCSample*>(sample);
    }
    std::vector<IRQSCSample*> FScMembers;
    std::uint64_t FScMembersOf = 0;
};

class TRQScStandard : public TRQStandard, public IRQScStandard {
    TN_CLASS(TRQScStandard, TRQStandard, IRQScStandard)
    TN_FORWARD_IINTERFACE(TRQStandard)
public:
    // SampleType.
    static const Rtl::TPropertyTable& PublishedProperties();

    bool GetIsExternalCurve() override;
    std::string ErrorMessage() override;
    void SetInternal() override;
    void VerifyCurveAfterCC(bool flag, Rtl::IInterface* cc) override;

    TRQSampleType GetSampleType() override { return FSampleType; }
    Rtl::Intf<QuantModel::IStdCurve> GetStdCurve() override;
    // The standard and negative types and rtInvalid; EBaseAnalysis 7150 for an unknown or calibrator type.
    void SetSampleType(TRQSampleType value) override;
    // EBaseAnalysis 7148 (concentration) or 7149 (efficiency) for a COF standard or none.
    double GetConcentration(double cp) override;
    // The concentrations of several Cps in their order: one calculation of a curve for all of them.
    std::vector<double> GetConcentrations(const std::vector<double>& cps);
    double GetEfficiency(double cp) override;
    void ImportStdCurve(QuantModel::IStdCurve* curve) override;

    void Assign(Rtl::TPersistent* source) override;
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void AfterSetStandardType() override;
    void BeforeSetStandardType() override;
    bool DoIsCurveValid() override;
    void DoSetMaxCycle(std::int32_t) override {}
    void DoClear(bool notify, bool deep) override;

private:
    void CreateInternalCurve();
    Rtl::Intf<Rtl::IInterface> CalculateCp(const std::vector<double>& cps);

    TRQSampleType FSampleType = RelQuantModel::rtTargetUnknown;
    Rtl::Intf<QuantModel::IStdCurve> FStdCurve;
    Rtl::Intf<BaseModel::ICalculator> FCalculator;
};

// One side (target or reference) of a single-colour group: the side's channel, which experiment samples are its
// own, its calibrator and negative checks, and the source of a standard curve extracted for other analyses.
class TRQScGroupData : public TRQGroupData, public IRQSCGroupData, public AnalysisModel::IExternalStandardSource {
    TN_CLASS(TRQScGroupData, TRQGroupData, IRQSCGroupData, AnalysisModel::IExternalStandardSource)
    TN_FORWARD_IINTERFACE(TRQGroupData)
public:
    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 4; }

    // IRQSCGroupData
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio() override { return FChannelRatio; }
    TGroupDataType GetGroupType() override { return FGroupType; }
    AnalysisModel::TCyclingCalcMode GetMode() override { return FMode; }
    Rtl::Intf<IRQSCSampleList> GetSamples() override;
    Rtl::Intf<IRQScStandard> GetStandard() override;
    void SetMode(AnalysisModel::TCyclingCalcMode value) override { FMode = value; }
    bool CalibratorInRange(std::int32_t sampleNo) override;
    void ExtractExternalCurve(Rtl::Intf<QuantModel::IStdCurve>& curve) override;
    // Target 0, unknown 1, replicate of an unknown 2, no unknown 3, per sample of the subset in its order.
    void GetPairTypes(Rtl::Intf<BaseRuntime::IIntegerList>& types) override;
    void ImportStandard(QuantModel::IStdCurve* curve) override;
    bool PositionsValid(BaseRuntime::IIntegerList* positions, TRQSampleType sampleType, IRQSCGroupData* other) override;
    void SetGroupType(TGroupDataType value) override;

    // IExternalStandardSource
    std::string GetAnalysisNotes() override { return TRQGroupData::GetAnalysisNotes(); }
    std::string GetCCID() override { return GetCCId(); }
    std::string GetCCName() override;
    bool GetCCUsed() override { return static_cast<bool>(GetCC()); }
    std::string GetChemistryTag() override;
    Rtl::Intf<BaseModel::IChannel> GetDenominator() override;
    std::string GetInstrumentID() override;
    std::string GetLotNo() override;
    Rtl::Intf<BaseModel::IChannel> GetNumerator() override;
    std::string GetSourceExpName() override;
    double GetSourceExpRunTime() override;
    std::string GetTechnician() override;

    bool UseSampleType(TRQSampleType type);
    TRQSampleType GetSampleType(const TRQSampleTypeSet& types);
    bool IsValidCalibrator(IRQSample* sample, TSampleStatus& status) override;
    bool CanApplyTemplateGroupData(IRQGroupData* aTemplate, std::string& whyNot) override;
    void AfterTemplate(IRQGroupData* aTemplate) override;
    Rtl::Intf<IRQSample> CreateSample(IRQSampleData* sampleData);

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoModified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;
    void BeforeImportExperiment(IRQExp* exp, bool formatChanged) override;
    Rtl::Intf<IRQSampleList> CreateSampleList() override;
    Rtl::Intf<IRQStandard> CreateStandard() override;
    bool DoUpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                   const Rtl::Variant& channel, TRQSampleProperty property) override;
    bool IsSampleStandard(IRQSample* sample) override;
    bool IsValidNegative(IRQSample* sample) override;
    bool SampleAffectsPolicy(IRQSample* sample) override;
    TSampleSettingsFactory SampleSettingsClass() override;
    void SetupStandardCurve() override;
    void UpdateSampleList() override;

private:
    std::int32_t NumeratorIndex();
    Rtl::Intf<IRQSampleData> SampleDataAt(std::int32_t sampleNo);

    Rtl::Intf<BaseModel::IChannelRatio> FChannelRatio;
    TGroupDataType FGroupType = gtNone;
    AnalysisModel::TCyclingCalcMode FMode = AnalysisModel::cmNotSet;
};

// One pairing of a single-colour group: target and reference unknowns and calibrators by base position, their Cps
// turned into concentrations by each side's standard.
class TRQSCPairing : public TRQPairing, public IRQSCPairing {
    TN_CLASS(TRQSCPairing, TRQPairing, IRQSCPairing)
    TN_FORWARD_IINTERFACE(TRQPairing)
public:
    void Constructed() override;
    void BeforeDestruction() override;
    std::uint16_t GetClassVersion() override { return 2; }

    // IRQSCPairing
    Rtl::Intf<BaseRuntime::IIntegerList> GetCalibratorReferences() override { return FCalibratorReferences; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetCalibratorTargets() override { return FCalibratorTargets; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetReferences() override { return FReferences; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetTargets() override { return FTargets; }
    bool ReferenceExpValid(IRQExp* experiment, std::int32_t programNo) override;

    // IRQPairing, the single-colour way
    void AddPairingSamples(BaseStore::IEMList* list) override;
    void AddSample(IRQSample* sample) override;
    bool CalibratorsSame(IRQPairing* pairing) override;
    TRQPairingState GetCalibratorState() override;
    bool GetHasCalibrator() override;
    bool GetIsValid() override;
    TPCRDetectorCall GetReferenceCall() override;
    TPCRDetectorCall GetTargetCall() override;
    TPCRDetectorCall GetCalibratorReferenceCall() override;
    TPCRDetectorCall GetCalibratorTargetCall() override;
    bool IncludesSample(IRQSample* sample) override;
    bool ReferenceCallsSame() override;
    bool TargetCallsSame() override;
    // Each side's curve values of the Cps the ratios and errors ask for are worked out first, in one calculation
    // per side.
    void CalculateRatios() override;

    // The target side's value over the reference side's; efficiencies the other way round. 0 for a Cp of 0; a zero
    // divisor gives IEEE infinity or NaN.
    double CalculateConcentration(double targetCp, double referenceCp);
    // "<first target>/<first reference>", with " (2)", " (3)" ... while the group has a pairing of that name.
    void UpdateName();
    Rtl::Intf<IRQSCGroup> GetSCGroup();

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    void DoAfterTemplate(IRQPairing* source) override;
    void DoCalculateErrors() override;
    void DoCalculateRatios() override;

private:
    Rtl::Intf<IRQSCSampleList> TargetSamples();
    Rtl::Intf<IRQSCSampleList> ReferenceSamples();
    // Whether every included sample of each position's replicate group has the call of the first; 7147 for a
    // member that is not single-colour.
    static bool CallsSame(BaseRuntime::IIntegerList* positions, IRQSCSampleList* samples);
    // CalculateConcentration of every pair of the two sides' Cps over the positions, targets outermost.
    std::vector<double> AllRatios(BaseRuntime::IIntegerList* targets, BaseRuntime::IIntegerList* references);

    Rtl::Intf<BaseRuntime::IIntegerList> FCalibratorReferences;
    Rtl::Intf<BaseRuntime::IIntegerList> FCalibratorTargets;
    Rtl::Intf<BaseRuntime::IIntegerList> FReferences;
    Rtl::Intf<BaseRuntime::IIntegerList> FTargets;
    // While CalculateRatios runs: each side's values by Cp, sorted by Cp (empty for a side not worked out first).
    struct TKnownValues {
        std::vector<std::pair<double, double>> Target, Reference;
    };
    const TKnownValues* FKnown = nullptr;
};

// ---- Result rows, settings views and the set-up of a single-colour analysis

struct IRQScResultDisplay : Rtl::IInterface {
    TN_INTERFACE(IRQScResultDisplay, "{3D5B8E17-A2C4-4F69-8B01-C7E94F2A6D35}");
    virtual double GetCpMedian() = 0;
    virtual TPCRDetectorCall GetCall() = 0;
};

struct IRQScSampleSettings : Rtl::IInterface {
    TN_INTERFACE(IRQScSampleSettings, "{B7A02E64-91D3-4C58-A6F1-2E8D05C3B947}");
    virtual double GetCpRangeHigh() = 0;
    virtual double GetCpRangeLow() = 0;
};

struct IRQScGroupSettings : Rtl::IInterface {
    TN_INTERFACE(IRQScGroupSettings, "{5E9C14A8-7F2B-4D36-B0E5-83A61D7C2F40}");
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetReferenceRatio() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetTargetRatio() = 0;
    virtual std::string GetReferenceSubSetName() = 0;
    virtual std::string GetTargetSubSetName() = 0;
    virtual Rtl::Intf<BaseModel::IColorCompensation> GetReferenceCC() = 0;
    virtual std::string GetReferenceExpName() = 0;
    virtual std::string GetReferenceProgramName() = 0;
    virtual bool GetShowReferenceExp() = 0;
    virtual Rtl::Intf<BaseModel::IColorCompensation> GetTargetCC() = 0;
    virtual std::string GetTargetProgramName() = 0;
};

// How the reference of a new single-colour analysis is provided.
enum TCCRefSetupType : std::uint8_t { stRefInRun, stCCOn, stExtRef, stNone };
TN_ENUM_TYPEINFO(TCCRefSetupType, "TCCRefSetupType", {"stRefInRun", "stCCOn", "stExtRef", "stNone"})

// The details of a set-up type.
struct ISetupDetails : Rtl::IInterface {
    TN_INTERFACE(ISetupDetails, "{0A6F3C92-D84E-4B17-9E25-61B7C0F8A3D4}");
};

struct ICCSetupDetails : ISetupDetails {
    TN_INTERFACE(ICCSetupDetails, "{C2E85D31-6B0A-4F94-8D7C-19A3E6F5B208}");
    virtual Rtl::Intf<BaseStore::IEMRoot> GetCC() = 0;
    virtual bool GetCCIsExternal() = 0;
    virtual void SetCC(BaseStore::IEMRoot* value) = 0;
    virtual void SetCCIsExternal(bool value) = 0;
};

struct IExtRefSetupDetails : ISetupDetails {
    TN_INTERFACE(IExtRefSetupDetails, "{94B1E7F0-2C5D-4A83-B6E9-D07A35C18F62}");
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() = 0;
    virtual std::int32_t GetProgramNo() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSubset() = 0;
    virtual void SetExperiment(BaseModel::IEMExperiment* value) = 0;
    virtual void SetProgramNo(std::int32_t value) = 0;
    virtual void SetSubset(BaseModel::ISampleSubset* value) = 0;
};

struct IRqSCSetup : Rtl::IInterface {
    TN_INTERFACE(IRqSCSetup, "{6B3D9A05-E71C-4F28-A4B6-58C2F0E917D3}");
    virtual bool GetAutoPair() = 0;
    virtual Rtl::Intf<ISetupDetails> GetDetails() = 0;
    virtual TCCRefSetupType GetSetupType() = 0;
    virtual void SetAutoPair(bool value) = 0;
    // A new details object of the type when the type changes (none for stRefInRun and stNone).
    virtual void SetSetupType(TCCRefSetupType value) = 0;
};

class TRQScResultDisplay : public TRQResultDisplay, public IRQScResultDisplay {
    TN_CLASS(TRQScResultDisplay, TRQResultDisplay, IRQScResultDisplay)
    TN_FORWARD_IINTERFACE(TRQResultDisplay)
public:
    // The base's columns, then CpMedian.
    static const Rtl::TPropertyTable& PublishedProperties();
    TRQScResultDisplay() = default;
    // A calibrator line without a positive call shows no median Cp.
    TRQScResultDisplay(IRQPairing* pairing, const std::string& position, const std::string& sampleDescription,
                       const std::string& sampleName, double cpMedian, TPCRDetectorCall call,
                       const TRQResultDisplayTypeSet& displayType, bool showValues, bool calibratorLine);
    double GetCpMedian() override { return FCpMedian; }
    TPCRDetectorCall GetCall() override { return FCall; }

private:
    double FCpMedian = 0;
    TPCRDetectorCall FCall = AnalysisModel::pdcNegative;
};

// The rows of a single-colour group's result table, built per pairing: one row per position of each role, the
// pairing's values on the first target row.
class TRQScDisplayResultList : public TRQDisplayResultList {
    TN_CLASS(TRQScDisplayResultList, TRQDisplayResultList)
public:
    void AddBlankDisplay() override;
    void AddCalibratorPairing(IRQPairing* pairing) override;
    void AddPairing(IRQPairing* pairing) override;
    void CreateDisplayItems(IRQSCSampleList* samples, BaseRuntime::IIntegerList* positions, IRQPairing* pairing,
                            const std::string& sampleDescription, TPCRDetectorCall call,
                            const TRQResultDisplayTypeSet& displayType, IRQExp* experiment, bool showValues,
                            bool calibratorLine);
};

class TRQScSampleSettings : public TRQSampleSettings, public IRQScSampleSettings {
    TN_CLASS(TRQScSampleSettings, TRQSampleSettings, IRQScSampleSettings)
    TN_FORWARD_IINTERFACE(TRQSampleSettings)
public:
    // The base's, then CpRangeHigh and CpRangeLow.
    static const Rtl::TPropertyTable& PublishedProperties();
    TRQScSampleSettings() = default;
    // The Cp range of the sample's record at the group data's numerator channel.
    TRQScSampleSettings(IRQSample* sample, IRQGroupData* groupData);
    double GetCpRangeHigh() override { return FCpRangeHigh; }
    double GetCpRangeLow() override { return FCpRangeLow; }

private:
    double FCpRangeHigh = 0;
    double FCpRangeLow = 0;
};

class TRQScGroupSettings : public TRQGroupSettings, public IRQScGroupSettings {
    TN_CLASS(TRQScGroupSettings, TRQGroupSettings, IRQScGroupSettings)
    TN_FORWARD_IINTERFACE(TRQGroupSettings)
public:
    // Mode, ReferenceCC, ReferenceExpName, ReferenceProgramName, ShowReferenceExp, TargetCC, TargetProgramName,
    // ReferenceSubSetName, TargetSubSetName (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    TRQScGroupSettings() = default;
    explicit TRQScGroupSettings(IRQGroup* group) : TRQGroupSettings(group) {}

    AnalysisModel::TCyclingCalcMode GetMode();
    Rtl::Intf<BaseModel::IChannelRatio> GetReferenceRatio() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetTargetRatio() override;
    std::string GetReferenceSubSetName() override;
    std::string GetTargetSubSetName() override;
    Rtl::Intf<BaseModel::IColorCompensation> GetReferenceCC() override;
    std::string GetReferenceExpName() override;
    std::string GetReferenceProgramName() override;
    bool GetShowReferenceExp() override;
    Rtl::Intf<BaseModel::IColorCompensation> GetTargetCC() override;
    std::string GetTargetProgramName() override;

private:
    Rtl::Intf<IRQSCGroup> SCGroup();
    Rtl::Intf<IRQSCGroupData> Side(bool target);
};

class TCCSetupDetails : public Rtl::TInterfacedObject, public ICCSetupDetails {
    TN_CLASS(TCCSetupDetails, Rtl::TInterfacedObject, ICCSetupDetails, ISetupDetails)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<BaseStore::IEMRoot> GetCC() override { return FCC; }
    bool GetCCIsExternal() override { return FCCIsExternal; }
    void SetCC(BaseStore::IEMRoot* value) override { FCC = value; }
    void SetCCIsExternal(bool value) override { FCCIsExternal = value; }

private:
    Rtl::Intf<BaseStore::IEMRoot> FCC;
    bool FCCIsExternal = false;
};

class TExtRefSetupDetails : public Rtl::TInterfacedObject, public IExtRefSetupDetails {
    TN_CLASS(TExtRefSetupDetails, Rtl::TInterfacedObject, IExtRefSetupDetails, ISetupDetails)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() override { return FExperiment; }
    std::int32_t GetProgramNo() override { return FProgramNo; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override { return FSubset; }
    void SetExperiment(BaseModel::IEMExperiment* value) override { FExperiment = value; }
    void SetProgramNo(std::int32_t value) override { FProgramNo = value; }
    void SetSubset(BaseModel::ISampleSubset* value) override { FSubset = value; }

private:
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    std::int32_t FProgramNo = 0;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
};

// The set-up with which a single-colour analysis is created.
class TRqSCSetup : public AnalysisModel::TProgramSetupInfo, public IRqSCSetup {
    TN_CLASS(TRqSCSetup, AnalysisModel::TProgramSetupInfo, IRqSCSetup)
    TN_FORWARD_IINTERFACE(AnalysisModel::TProgramSetupInfo)
public:
    void AfterConstruction() override;
    bool GetAutoPair() override { return FAutoPair; }
    Rtl::Intf<ISetupDetails> GetDetails() override { return FDetails; }
    TCCRefSetupType GetSetupType() override { return FSetupType; }
    void SetAutoPair(bool value) override { FAutoPair = value; }
    void SetSetupType(TCCRefSetupType value) override;

private:
    bool FAutoPair = false;
    TCCRefSetupType FSetupType = stNone;
    Rtl::Intf<ISetupDetails> FDetails;
};

// The group of the single-colour analysis: a target and a reference side, each a single-colour group data, and
// their pairings. Every group-level setting reaches both sides.
class TRQSCGroup : public TRQGroup, public IRQSCGroup {
    TN_CLASS(TRQSCGroup, TRQGroup, IRQSCGroup)
    TN_FORWARD_IINTERFACE(TRQGroup)
public:
    void Constructed() override;
    void BeforeDestruction() override;

    // IRQSCGroup
    Rtl::Intf<IRQSCGroupData> GetReferenceData() override { return FReferenceData; }
    std::string GetReferenceExperimentDescription() override;
    Rtl::Intf<IRQSCGroupData> GetTargetData() override { return FTargetData; }
    bool SampleExperimentsDifferent() override;

    // IRQGroup, the single-colour way
    TRQCalibratorState GetCalibratorState() override;
    std::string GetInformation() override;
    bool GetIsValid() override;
    Rtl::Intf<IRQGroupSettings> GetSettings() override;
    void SetMode(AnalysisModel::TCyclingCalcMode value) override;
    void SetOnCopyExperiment(const TOnCopyExperimentEvent& value) override;
    void ApplyNewCC(BaseModel::IColorCompensation* cc) override;
    void AutoCreatePairings() override;
    bool CanApplyTemplateGroup(IRQGroup* source, Rtl::TStrings* whyNot) override;
    bool CanChangeCorrectionFactor() override;
    bool HasCC() override;
    bool IsSubsetUsed(BaseModel::ISampleSubset* subset) override;
    bool IsValidPolicy(IRQGroup* other) override;
    void SelectCC(BaseModel::IColorCompensation* cc) override;
    void SetDefaultProgram(std::int32_t program) override;

    Rtl::Intf<IRQSCSampleList> GetTargetSamples();
    Rtl::Intf<BaseStore::IEMList> GetTargetSampleSettings();
    Rtl::Intf<IRQScStandard> GetTargetStandard();
    Rtl::Intf<IRQSCSampleList> GetReferenceSamples();
    Rtl::Intf<BaseStore::IEMList> GetReferenceSampleSettings();
    Rtl::Intf<IRQScStandard> GetReferenceStandard();
    void ComputeInformationHint(Rtl::TStrings* lines);
    // Equal once the codes that are neither 1 nor 2 are stripped from both ends.
    static bool LayoutsMatch(BaseRuntime::IIntegerList* target, BaseRuntime::IIntegerList* reference);

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

    // The hooks of the group's life cycle that tests and the conversion ask directly.
    TRQPairingState CpState(IRQPairing* pairing) override;
    TGroupStatus DetermineGroupStatus() override;
    // ERelQuantException 7146 for a pairing of another kind.
    bool PairingCalibratorValid(IRQPairing* pairing) override;
    bool PairingPositionsValid(IRQPairing* pairing, Rtl::TStrings* whyNot, IRQGroup* templateGroup) override;
    bool UsePairingForReport(IRQPairing* pairing) override;

protected:
    void DoModified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;
    Rtl::Intf<IRQResultDisplayList> CreateDisplayResultList() override;
    Rtl::Intf<IRQPairing> CreatePairing(const std::string& name) override;
    void DoAfterTemplate(IRQGroup* source, Rtl::IInterface* root) override;
    void DoCalculate() override;
    void DoInitialize(IRQExp* exp, bool noImport) override;
    void DoInvalidate() override;
    bool DoUpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                   const Rtl::Variant& value, TRQSampleProperty property) override;
    bool IsNumeratorProperty(const std::string& name) override { return name == "RQGroupDataRatioNumerator"; }
    void ReportSubsetChanged() override;

private:
    Rtl::Intf<IRQSCGroupData> NewSide(TGroupDataType type);
    // A new pairing of the samples (nil ones skipped), under the name unless it is empty.
    void AddPairing(const std::vector<Rtl::Intf<IRQSample>>& samples, const std::string& name = "");

    Rtl::Intf<IRQSCGroupData> FReferenceData;
    Rtl::Intf<IRQSCGroupData> FTargetData;
};

// The analysis of the older single-colour relative quantification: read from older streams and converted, never
// set up. Its groups are single-colour groups; the rest is the older analysis.
class TEMRelQuantSCAnalysis : public TEMRelQuantAnalysis, public IEMRelQuantSCAnalysis {
    TN_CLASS(TEMRelQuantSCAnalysis, TEMRelQuantAnalysis, IEMRelQuantSCAnalysis)
    TN_FORWARD_IINTERFACE(TEMRelQuantAnalysis)
public:
    // IEMRelQuantSCAnalysis
    std::string GetRefExpPath() override { return FRefExpPath; }
    Rtl::Intf<BaseModel::IEMExperiment> GetTemplateRefExp() override { return FTemplateRefExp; }

    std::string GetSampleModuleName() override { return "Rel. Quant. Analysis"; }
    std::string GetSampleSiblingName() override { return "RelQuantTargetSibling"; }
    // The analysis' own subset, else the target subset of the first group.
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override;
    Rtl::Intf<IRQGroup> CreateGroup(const std::string& name) override;
    // EBaseAnalysis 7145: an older analysis is only ever read.
    void Initialize(Rtl::IInterface* setupInfo) override;
    // For a template whose first group measured the reference in another experiment: asks for that experiment
    // ("SelectRefExp") and checks it against the template (7139, 7143, 7144).
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;

private:
    Rtl::Intf<BaseModel::IEMExperiment> FTemplateRefExp;
    std::string FRefExpPath;
};

} // namespace RelQuantTransfer
