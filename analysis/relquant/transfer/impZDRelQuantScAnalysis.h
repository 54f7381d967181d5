#pragma once
// The single-colour classes of the older relative-quantification model: a side's samples with their Cps, calls
// and concentrations, the sample list that combines replicate groups, and the standard that turns a Cp into a
// concentration or an efficiency.

#include "analysis/framework/impStandard.h"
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

struct IRQSCGroup;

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
    Rtl::Intf<Rtl::IInterface> CalculateCp(double cp);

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
};

} // namespace RelQuantTransfer
