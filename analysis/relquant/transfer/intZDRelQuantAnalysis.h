#pragma once
// The vocabulary of the older relative-quantification model: its enumerations, callbacks, interfaces and
// exceptions, and the free routines several of its classes share. The model exists to read analyses stored by
// earlier versions; the sample types and their sets are the current model's.

#include "analysis/framework/intCycling.h"
#include "analysis/framework/intZDAnalysis.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/util/numerics/tcData.h"
#include "model/intChannel.h"
#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseModel {
struct IBaseAcquisitionStore;
struct IColorCompensationList;
struct ISampleSubsetList;
struct ICalculator;
struct ICalculatorMgr;
struct IEMExperiment;
struct IAcquisitionProvider;
struct IColorCompensation;
struct ISampleSubset;
} // namespace BaseModel

namespace BaseStore {
struct IPersistenceMgr;
}

namespace RelQuantTransfer {

using RelQuantModel::TRQSampleType;
using RelQuantModel::TRQSampleTypeSet;

// ---- Enumerations (stored by ordinal)

enum TStandardImportSource : std::uint8_t { sisExperiment, sisStandardCurve };
TN_ENUM_TYPEINFO(TStandardImportSource, "TStandardImportSource", {"sisExperiment", "sisStandardCurve"})

enum TGroupDataType : std::uint8_t { gtReference, gtTarget, gtNone };
TN_ENUM_TYPEINFO(TGroupDataType, "TGroupDataType", {"gtReference", "gtTarget", "gtNone"})

enum TRQSampleProperty : std::uint8_t {
    spName,
    spConcentration,
    spCpRangeLow,
    spCpRangeHigh,
    spSampleType,
    spReplicateOf,
    spNone,
    spMatchingValue
};
TN_ENUM_TYPEINFO(TRQSampleProperty, "TRQSampleProperty",
                 {"spName", "spConcentration", "spCpRangeLow", "spCpRangeHigh", "spSampleType", "spReplicateOf",
                  "spNone", "spMatchingValue"})

enum TRQStandardType : std::uint8_t { rstEfficiency, rstCurve, rstCOF, rstNone };
TN_ENUM_TYPEINFO(TRQStandardType, "TRQStandardType", {"rstEfficiency", "rstCurve", "rstCOF", "rstNone"})

enum TRQCurveType : std::uint8_t { rctQuant, rctCof, rctNone };
TN_ENUM_TYPEINFO(TRQCurveType, "TRQCurveType", {"rctQuant", "rctCof", "rctNone"})

enum TSampleStatus : std::uint8_t { ssNegativeInvalid, ssCalibratorInvalid, ssCalibratorOutOfRange, ssValid };
TN_ENUM_TYPEINFO(TSampleStatus, "TSampleStatus",
                 {"ssNegativeInvalid", "ssCalibratorInvalid", "ssCalibratorOutOfRange", "ssValid"})

enum TRQPairingState : std::uint8_t {
    psUnusable,
    psInvalid,
    psIndeterminateNegative,
    psNegative,
    psIndeterminate,
    psCalibratorIndeterminate,
    psPositive,
    psNotCalculated,
    psNegativeUncertain,
    psNegativePositive
};
TN_ENUM_TYPEINFO(TRQPairingState, "TRQPairingState",
                 {"psUnusable", "psInvalid", "psIndeterminateNegative", "psNegative", "psIndeterminate",
                  "psCalibratorIndeterminate", "psPositive", "psNotCalculated", "psNegativeUncertain",
                  "psNegativePositive"})

enum TRQResultDisplayType : std::uint8_t { rdConcentration, rdNormalizedRatio, rdCrossingPoints };
TN_ENUM_TYPEINFO(TRQResultDisplayType, "TRQResultDisplayType",
                 {"rdConcentration", "rdNormalizedRatio", "rdCrossingPoints"})
using TRQResultDisplayTypeSet = Rtl::TSet<TRQResultDisplayType>;

enum TGroupStatus : std::uint8_t {
    gsNegativeInvalid,
    gsCalibratorInvalid,
    gsCalibratorOutOfRange,
    gsInvalidStandard,
    gsValid,
    gsNotCalculated,
    gsNone
};
TN_ENUM_TYPEINFO(TGroupStatus, "TGroupStatus",
                 {"gsNegativeInvalid", "gsCalibratorInvalid", "gsCalibratorOutOfRange", "gsInvalidStandard",
                  "gsValid", "gsNotCalculated", "gsNone"})

enum TRQCalibratorState : std::uint8_t { csNone, csOne, csMultiple };
TN_ENUM_TYPEINFO(TRQCalibratorState, "TRQCalibratorState", {"csNone", "csOne", "csMultiple"})

// ---- Callbacks

struct IRQExp;
using TOnCopyExperimentEvent = std::function<Rtl::Intf<IRQExp>(BaseModel::IEMExperiment* aExperiment)>;
using TNoParamMethod = std::function<void()>;
using TOnNeedAnalysisNotes = std::function<std::string()>;
using TOnNeedPersistenceMgr = std::function<Rtl::Intf<BaseStore::IPersistenceMgr>()>;
using TOnNeedIgnoreTemplateCC = std::function<bool()>;

// ---- Exceptions (all raised with severity Warning)

TN_DECLARE_NELKO_EXCEPTION(ERelQuantException, AnalysisModel::EBaseAnalysis, 7000);
TN_DECLARE_NELKO_EXCEPTION(ERQInvalidProgram, ERelQuantException, 7200);
TN_DECLARE_NELKO_EXCEPTION(ERQInvalidExperiment, ERelQuantException, 7195);
TN_DECLARE_NELKO_EXCEPTION(ERQSampleError, ERelQuantException, 7000);
TN_DECLARE_NELKO_EXCEPTION(ERQCalculation, AnalysisModel::ECalculation, 7000);

// ---- Interfaces of the older classes (model roots: their IEMRoot is answered beside them)

struct IRQExp : Rtl::IInterface {
    TN_INTERFACE(IRQExp, "{E2711B6B-7C43-4546-847F-68CCCAF8892E}");
    virtual Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() = 0;
    virtual std::string GetChemistryTag() = 0;
    virtual Rtl::Intf<BaseModel::IColorCompensationList> GetColorCompensations() = 0;
    virtual std::int32_t GetDefaultCCIndex() = 0;
    virtual Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() = 0;
    virtual double GetExperimentRunEndTime() = 0;
    virtual std::int32_t GetIndex() = 0;
    virtual double GetInstrumentCalibrationDate() = 0;
    virtual std::string GetInstrumentID() = 0;
    virtual std::string GetName() = 0;
    virtual std::int32_t GetLastQuantificationProgram() = 0;
    virtual std::string GetLotNo() = 0;
    virtual std::int32_t GetMaxPossibleSamples() = 0;
    virtual std::string GetOriginalUID() = 0;
    virtual std::int32_t GetProgramCount() = 0;
    virtual Rtl::Intf<BaseModel::IEMRunProgram> GetProgram(std::int32_t index) = 0;
    virtual std::int32_t GetSampleDataCount() = 0;
    virtual Rtl::Intf<struct IRQSampleData> GetSampleData(std::int32_t index) = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetSelectorInfo() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubsetList> GetSubsetList() = 0;
    virtual std::string GetTechnician() = 0;
    virtual Rtl::Intf<BaseModel::ICalculator> GetCalculator(const std::string& name) = 0;
    virtual void ReleaseExperiment() = 0;
    virtual void UseExperiment() = 0;
    virtual double GetLastModified() = 0;
    // The same as GetOriginalUID.
    virtual std::string GetReferencedUID() = 0;
};

// What the experiment copy adds for the analysis that keeps it (the copy answers IRQExp beside it): filling it
// from an experiment, rebuilding experiment data from it, and its run information.
struct IRQExpImpl : Rtl::IInterface {
    TN_INTERFACE(IRQExpImpl, "{9843171D-78EE-483C-9E46-CFC31A65E103}");
    virtual bool GetRefreshSamples() = 0;
    virtual std::int32_t GetUseCount() = 0;
    virtual void CopySampleInformation(BaseModel::IEMExperiment* exp, const std::string& sampleText,
                                       const std::string& extraText) = 0;
    // New experiment data (not kept by the copy) whose run is of the schema class runClass.
    virtual Rtl::Intf<BaseModel::IExperimentDataSource> ExportExpData(const std::string& runClass) = 0;
    virtual void Initialize(BaseModel::IEMExperiment* exp, const std::string& originalUID, double lastModified,
                            std::int32_t index, const std::string& sampleText, const std::string& extraText) = 0;
    virtual void SetExperimentIndex(std::int32_t value) = 0;
    virtual void SetCalculatorMgr(BaseModel::ICalculatorMgr* value) = 0;
    virtual void SetChemistryTag(const std::string& value) = 0;
    virtual void SetInstrumentID(const std::string& value) = 0;
    virtual void SetInstrumentCalibrationDate(double value) = 0;
    virtual void SetLotNo(const std::string& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
    virtual void SetTechnician(const std::string& value) = 0;
};

// One record per sample position of an older experiment: per-channel types, concentrations and Cp ranges.
// Per-channel getters take an index from 0 and answer 0 (rtInvalid for the type) beyond the arrays; setters take
// a channel number from 1 and act only when the arrays hold that many channels.
struct IRQSampleData : Rtl::IInterface {
    TN_INTERFACE(IRQSampleData, "{3BC535C2-FDFA-4BAB-A48E-F316A51EDFA5}");
    virtual std::int32_t GetChannelCount() = 0;
    virtual double GetConcentration(std::int32_t index) = 0;
    virtual std::int32_t GetCPRangeHigh(std::int32_t index) = 0;
    virtual std::int32_t GetCPRangeLow(std::int32_t index) = 0;
    virtual std::uint8_t GetFirstRunError() = 0;
    virtual std::string GetMatchingValue() = 0;
    virtual std::vector<std::int32_t> GetMissingAcquisitionCount() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::int32_t GetReplicateOf() = 0;
    virtual std::int32_t GetRunErrorCount() = 0;
    virtual std::int32_t GetSampleNo() = 0;
    virtual TRQSampleType GetSampleType(std::int32_t index) = 0;
    virtual void Initialize(Rtl::IInterface* sample, const std::string& name) = 0;
    virtual void AddRunError(std::uint8_t code) = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetOldAcquisitions() = 0;
    virtual void SetConcentration(std::int32_t channel, double value) = 0;
    virtual void SetCpRangeHigh(std::int32_t channel, std::int32_t value) = 0;
    virtual void SetCpRangeLow(std::int32_t channel, std::int32_t value) = 0;
    virtual void SetMatchingValue(const std::string& value) = 0;
    virtual void SetMissingAcquisitionCount(const std::vector<std::int32_t>& value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetPosition(std::int32_t value) = 0;
    virtual void SetReplicateOf(std::int32_t value) = 0;
    virtual void SetSampleType(std::int32_t channel, TRQSampleType value) = 0;
};

// One sample of a group: its roles (a set of sample types), inclusion, replicate link and matching value.
struct IRQSample : Rtl::IInterface {
    TN_INTERFACE(IRQSample, "{84C4CA4C-C98F-4DEF-A3D9-8674E7060ABB}");
    virtual std::int32_t GetBasePosition() = 0;
    virtual std::string GetErrorMsg() = 0;
    virtual bool GetHasError() = 0;
    virtual bool GetIsIncluded() = 0;
    virtual bool GetIsCalibrator() = 0;
    virtual bool GetIsNegativeControl() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetMatchingValue() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::int32_t GetReplicateOf() = 0;
    virtual std::int32_t GetSampleNo() = 0;
    virtual TRQSampleTypeSet GetSampleType() = 0;
    virtual void SetIsIncluded(bool value) = 0;
    virtual void Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types) = 0;
    virtual void Invalidate(bool announce) = 0;
    virtual std::string SampleTypeSetToStr() = 0;
    virtual void SetMatchingValue(const std::string& value) = 0;
    virtual void SetReplicateOf(std::int32_t value) = 0;
    virtual void SetSampleType(const TRQSampleTypeSet& value) = 0;
};

// The samples of a group, kept sorted by position with duplicate positions refused.
struct IRQSampleList : Rtl::IInterface {
    TN_INTERFACE(IRQSampleList, "{891DD577-9E7F-47F1-B239-10228B105F27}");
    virtual std::int32_t GetCalibratorCount() = 0;
    virtual Rtl::Intf<IRQSample> GetSample(std::int32_t index) = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual void AddSample(IRQSample* sample, bool announce) = 0;
    virtual void GetReplicateGroup(std::int32_t position, bool onlyIncluded, Rtl::Intf<IRQSampleList>& list) = 0;
    virtual void GetReplicateInfo(Rtl::TStrings* info) = 0;
    virtual bool GetSamplesWithMatchingValue(const std::string& value, Rtl::Intf<IRQSampleList>& list) = 0;
    virtual bool HasMatchingValues() = 0;
    virtual bool HasStandardSamples() = 0;
    virtual std::int32_t IndexOfPosition(std::int32_t position) = 0;
    virtual bool UpdateSampleInformation(IRQSampleData* sampleData, const Rtl::Variant& position,
                                         const Rtl::Variant& value, TRQSampleProperty property) = 0;
    virtual void UpdateSampleTypes(const TRQSampleTypeSet& types) = 0;
};

// Whether a group's ratios use efficiencies, a standard curve or a COF standard.
struct IRQStandard : Rtl::IInterface {
    TN_INTERFACE(IRQStandard, "{F3C6C4F0-156E-46D1-A4E9-9BF5B015212E}");
    virtual TRQCurveType GetCurveType() = 0;
    virtual bool GetIsExternalCurve() = 0;
    virtual bool GetIsValid() = 0;
    virtual TRQStandardType GetStandardType() = 0;
    virtual void SetMaxCycle(std::int32_t maxCycle) = 0;
    virtual void SetStandardType(TRQStandardType value) = 0;
    virtual std::string ErrorMessage() = 0;
    virtual void ResetCurveAfterChange() = 0;
    virtual void SetInternal() = 0;
    virtual void VerifyCurveAfterCC(bool flag, Rtl::IInterface* cc) = 0;
};

struct IRQGroupData;
// Where an older group finds the experiment copies of its analysis.
struct IRQExpFinder : Rtl::IInterface {
    TN_INTERFACE(IRQExpFinder, "{5B7E21C4-3D86-4F1A-9C0E-7A42D8B6E913}");
    virtual Rtl::Intf<IRQExp> GetRQExp(std::int32_t index) = 0;
    virtual Rtl::Intf<IRQExp> GetRQExp(const std::string& uid, double lastModified) = 0;
};

// What one group of an older analysis knows about its data: the experiment copy it reads, the program, the
// subset, its samples with their roles, the standard, the colour compensation and the calculation state.
struct IRQGroupData : Rtl::IInterface {
    TN_INTERFACE(IRQGroupData, "{D0C7B588-9572-4743-9691-177696B5459B}");
    virtual Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() = 0;
    virtual BaseModel::TEMCalculationState GetCalculationState() = 0;
    virtual Rtl::Intf<BaseModel::IColorCompensation> GetCC() = 0;
    virtual bool GetCCEnabled() = 0;
    virtual bool GetHasCC() = 0;
    virtual std::string GetCCId() = 0;
    virtual std::int32_t GetCycleCount() = 0;
    virtual std::int32_t GetNumPrograms() = 0;
    virtual std::string GetProgramDescriptions(std::int32_t index) = 0;
    virtual std::vector<std::int32_t> GetProgramNumbers() = 0;
    virtual Rtl::Intf<IRQSampleList> GetReportSamples() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() = 0;
    virtual Rtl::Intf<IRQStandard> GetRQStandard() = 0;
    virtual Rtl::Intf<IRQExp> GetSampleExperiment() = 0;
    virtual Rtl::Intf<IRQSampleList> GetSampleList() = 0;
    // One settings object per calibrator sample; nil when the group data has no settings class.
    virtual Rtl::Intf<BaseStore::IEMList> GetSampleSettings() = 0;
    virtual std::int32_t GetSelectedProgramNumber() = 0;
    virtual bool GetStandardSame() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSubset() = 0;
    virtual void SetOnCopyExperiment(const TOnCopyExperimentEvent& value) = 0;
    virtual void SetOnNeedAnalysisNotes(const TOnNeedAnalysisNotes& value) = 0;
    virtual void SetOnNeedPersistenceMgr(const TOnNeedPersistenceMgr& value) = 0;
    virtual void SetOnNeedIgnoreTemplateCC(const TOnNeedIgnoreTemplateCC& value) = 0;
    virtual void SetReportSubset(BaseModel::ISampleSubset* value) = 0;
    virtual void SetSubset(BaseModel::ISampleSubset* value) = 0;
    virtual void AfterTemplate(IRQGroupData* aTemplate) = 0;
    virtual void ApplyNewCC(BaseModel::IColorCompensation* cc) = 0;
    virtual void Calculate() = 0;
    virtual bool CanApplyTemplateGroupData(IRQGroupData* aTemplate, std::string& whyNot) = 0;
    virtual bool CanImport(IRQExp* exp, std::string& whyNot) = 0;
    virtual TSampleStatus GetSampleStatus() = 0;
    virtual void ImportExperiment(IRQExp* exp, BaseModel::ISampleSubset* subset) = 0;
    virtual void ImportExperiment(IRQExp* exp, const std::string& subsetName) = 0;
    virtual void ImportExperiment(BaseModel::IEMExperiment* exp, BaseModel::ISampleSubset* subset) = 0;
    virtual void ImportExperiment(BaseModel::IEMExperiment* exp, const std::string& subsetName) = 0;
    virtual void InvalidateCalculation() = 0;
    virtual bool IsValidCalibrator(IRQSample* sample, TSampleStatus& status) = 0;
    virtual bool IsValidPolicy(IRQGroupData* other) = 0;
    virtual void SelectProgramNumber(std::int32_t value) = 0;
    virtual void SelectCC(BaseModel::IColorCompensation* cc) = 0;
    virtual void SelectSubset(const std::string& name) = 0;
    virtual bool StandardSamplesValid() = 0;
    virtual bool UpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                         const Rtl::Variant& value, TRQSampleProperty property) = 0;
    virtual void UseInternalStandard() = 0;
};

struct IRQGroupDataImpl : Rtl::IInterface {
    TN_INTERFACE(IRQGroupDataImpl, "{2E9A6B37-81C4-4D05-B7F2-63A0C9E1D845}");
    virtual double GetExpModDate() = 0;
    virtual std::string GetExpUID() = 0;
    // Whether the other group data was attached to another experiment.
    virtual bool SampleExperimentsDifferent(IRQGroupData* other) = 0;
};

// The pairings of a group; items answer the pairing interface and their names.
struct IRQPairingList : Rtl::IInterface {
    TN_INTERFACE(IRQPairingList, "{D1F9C39C-D918-4437-BFCF-1480B5E3EAAA}");
    virtual Rtl::Intf<BaseStore::IEMNamedObject> GetPairing(std::int32_t index) = 0;
    virtual void SetPairing(std::int32_t index, BaseStore::IEMNamedObject* value) = 0;
    virtual std::string NewPairingName() = 0;
    virtual std::int32_t GetResultSetCount() = 0;
};

struct IRQPairing;
struct IRQResultDisplayList;
struct IRQGroupSettings;
using TOnInformationChanged = std::function<void(Rtl::TObject* sender)>;

// An older group: one target gene against one reference gene, with the pairings whose ratios it calculates. A
// pairing read inside one takes it as its group.
struct IRQGroup : Rtl::IInterface {
    TN_INTERFACE(IRQGroup, "{9B35BCF2-A5DE-40A5-9B2A-48ABDC947918}");
    virtual BaseModel::TEMCalculationState GetCalculationState() = 0;
    virtual TRQCalibratorState GetCalibratorState() = 0;
    virtual double GetCorrectionFactor() = 0;
    // The screen's rows, built when the group is calculated and valid and the list is empty.
    virtual Rtl::Intf<IRQResultDisplayList> GetDisplayResults() = 0;
    virtual TGroupStatus GetGroupStatus() = 0;
    virtual std::string GetInformation() = 0;
    virtual bool GetIsValid() = 0;
    virtual AnalysisModel::TCyclingCalcMode GetMode() = 0;
    virtual double GetMultiplicationFactor() = 0;
    virtual TOnInformationChanged GetOnInformationChanged() = 0;
    virtual Rtl::Intf<IRQPairingList> GetPairings() = 0;
    // A new plain model list of the pairing samples of the pairings the report uses.
    virtual Rtl::Intf<BaseStore::IEMList> GetPairingSamples() = 0;
    virtual Rtl::Intf<IRQResultDisplayList> GetReportDisplayResults() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() = 0;
    virtual Rtl::Intf<IRQGroupSettings> GetSettings() = 0;
    // EBaseAnalysis 7202 for a factor that is not finite and above 0.
    virtual void SetCorrectionFactor(double value) = 0;
    virtual void SetMode(AnalysisModel::TCyclingCalcMode value) = 0;
    virtual void SetMultiplicationFactor(double value) = 0;
    virtual void SetOnCopyExperiment(const TOnCopyExperimentEvent& value) = 0;
    virtual void SetOnInformationChanged(const TOnInformationChanged& value) = 0;
    virtual void SetOnNeedAnalysisNotes(const TOnNeedAnalysisNotes& value) = 0;
    virtual void SetOnNeedIgnoreTemplateCC(const TOnNeedIgnoreTemplateCC& value) = 0;
    virtual void SetOnNeedPersistenceMgr(const TOnNeedPersistenceMgr& value) = 0;
    virtual void SetReportSubset(BaseModel::ISampleSubset* value) = 0;
    virtual void AfterTemplate(IRQGroup* source, Rtl::IInterface* root) = 0;
    virtual void ApplyNewCC(BaseModel::IColorCompensation* cc) = 0;
    virtual void AutoCreatePairings() = 0;
    virtual bool CanApplyTemplateGroup(IRQGroup* source, Rtl::TStrings* whyNot) = 0;
    virtual bool CanChangeCorrectionFactor() = 0;
    virtual void Calculate() = 0;
    virtual void ClearDisplayResults() = 0;
    virtual void DeletePairing(std::int32_t index) = 0;
    virtual bool HasCC() = 0;
    virtual void Initialize(IRQExp* exp, bool noImport) = 0;
    virtual bool IsSubsetUsed(BaseModel::ISampleSubset* subset) = 0;
    virtual bool IsValidPolicy(IRQGroup* other) = 0;
    virtual Rtl::Intf<IRQPairing> NewPairing() = 0;
    virtual void SetDefaultProgram(std::int32_t program) = 0;
    virtual bool UpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                         const Rtl::Variant& value, TRQSampleProperty property) = 0;
    virtual void SelectCC(BaseModel::IColorCompensation* cc) = 0;
};

// For tests that need a calculated group without calculating it.
struct IRelQuantTestAccess : Rtl::IInterface {
    TN_INTERFACE(IRelQuantTestAccess, "{4C8E2D71-95B3-4A6F-8E10-3B7D5F92C6A4}");
    virtual void SetCalculatedForTest() = 0;
};

// What an older analysis offers the groups read inside it: copies of the experiments they import.
struct IRQExpCopier : Rtl::IInterface {
    TN_INTERFACE(IRQExpCopier, "{A1D37C5E-62B8-4F09-9C4A-D8E51F7B2036}");
    virtual Rtl::Intf<IRQExp> CopyExperiment(BaseModel::IEMExperiment* experiment) = 0;
};

// One pairing of an older group: target and reference unknowns with their calibrators, and their ratios.
struct IRQPairing : Rtl::IInterface {
    TN_INTERFACE(IRQPairing, "{12F056BE-D049-4F43-B9EF-89F28C51BD64}");
    virtual double GetCalibratorConcentrationRatio() = 0;
    virtual double GetCalibratorConcentrationRatioError() = 0;
    virtual TRQPairingState GetCalibratorState() = 0;
    virtual double GetConcentrationRatio() = 0;
    virtual double GetConcentrationRatioError() = 0;
    virtual double GetCorrectionFactor() = 0;
    virtual bool GetHasCalibrator() = 0;
    virtual bool GetIsValid() = 0;
    virtual double GetMultiplicationFactor() = 0;
    virtual double GetNormalizedRatio() = 0;
    virtual double GetNormalizedRatioError() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetRQGroup() = 0;
    virtual AnalysisModel::TPCRDetectorCall GetReferenceCall() = 0;
    virtual TRQPairingState GetState() = 0;
    virtual AnalysisModel::TPCRDetectorCall GetTargetCall() = 0;
    virtual void SetCorrectionFactor(double value) = 0;
    virtual void SetMultiplicationFactor(double value) = 0;
    // Adds one pairing-sample view per included sample of the pairing to the plain model list.
    virtual void AddPairingSamples(BaseStore::IEMList* list) = 0;
    virtual void AddSample(IRQSample* sample) = 0;
    virtual void AfterTemplate(IRQPairing* source) = 0;
    virtual bool CalibratorsSame(IRQPairing* pairing) = 0;
    virtual void CalculateRatios() = 0;
    virtual bool IncludesSample(IRQSample* sample) = 0;
    virtual void Initialize(Rtl::IInterface* group) = 0;
    virtual void InvalidateCalculation() = 0;
    virtual bool ReferenceCallsSame() = 0;
    virtual void SetRQGroup(Rtl::IInterface* group) = 0;
    virtual void SetState(TRQPairingState value) = 0;
    virtual bool TargetCallsSame() = 0;
};

// What the pairing list needs of a pairing before the list goes: leaving its group.
struct IRQPairingGroupLink : Rtl::IInterface {
    TN_INTERFACE(IRQPairingGroupLink, "{B54E0F27-6C19-4A3D-8E72-D0A94C61F35B}");
    virtual void SetRQGroup(Rtl::IInterface* group) = 0;
};

// ---- Result displays, settings views and articles

// One row of a group's result table: a pairing's values on its first row, its calibrator on a calibrator line.
// The chart values are what a chart plots for the row; the plain ones are what a table shows (0 or empty on rows
// that do not show the values).
struct IRQResultDisplay : Rtl::IInterface {
    TN_INTERFACE(IRQResultDisplay, "{F5CF90FF-E8E4-4177-AAF7-CE55F6CB3DBA}");
    virtual bool GetCalibratorLine() = 0;
    virtual double GetChartConcentrationRatio() = 0;
    virtual double GetChartConcentrationRatioError() = 0;
    virtual double GetChartNormalizedRatio() = 0;
    virtual double GetChartNormalizedRatioError() = 0;
    virtual std::string GetChartPairingName() = 0;
    virtual double GetConcentrationRatio() = 0;
    virtual double GetConcentrationRatioError() = 0;
    virtual std::string GetCorrMultFactors() = 0;
    virtual TRQResultDisplayTypeSet GetDisplayType() = 0;
    virtual double GetNormalizedRatio() = 0;
    virtual double GetNormalizedRatioError() = 0;
    virtual std::string GetPosition() = 0;
    virtual Rtl::Intf<IRQPairing> GetPairing() = 0;
    virtual std::string GetPairingName() = 0;
    virtual std::string GetSampleDescription() = 0;
    virtual std::string GetSampleName() = 0;
    virtual TRQPairingState GetState() = 0;
};

// The rows of a result table; the same object answers the model list.
struct IRQResultDisplayList : Rtl::IInterface {
    TN_INTERFACE(IRQResultDisplayList, "{545576C4-44AD-4783-BDB8-7317DA64046C}");
    virtual Rtl::Intf<IRQResultDisplay> GetResultDisplay(std::int32_t index) = 0;
    virtual void SetResultDisplay(std::int32_t index, IRQResultDisplay* display) = 0;
    virtual void AddBlankDisplay() = 0;
    virtual void AddCalibratorPairing(IRQPairing* pairing) = 0;
    virtual void AddPairing(IRQPairing* pairing) = 0;
};

// The experiment copies of an older analysis; the same object answers the model list.
struct IRQExpList : Rtl::IInterface {
    TN_INTERFACE(IRQExpList, "{FEC955B5-5550-4FB2-9594-80C0F967CFC5}");
    virtual Rtl::Intf<IRQExpImpl> GetRQExp(std::int32_t index) = 0;
    // The first copy of exactly that identifier modified at that date (0: at any date); -1 when none.
    virtual std::int32_t IndexOfRQExp(const std::string& identifier, double date) = 0;
    virtual bool HasExp(IRQExp* experiment) = 0;
};

struct IRQSampleSettings : Rtl::IInterface {
    TN_INTERFACE(IRQSampleSettings, "{B8C89234-5C5C-4420-B378-17F961099E12}");
    virtual std::string GetName() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual TRQSampleTypeSet GetSampleType() = 0;
};

struct IRQGroupSettings : Rtl::IInterface {
    TN_INTERFACE(IRQGroupSettings, "{E0FC2F18-0F0F-454A-92D9-662C35B50109}");
    virtual std::int32_t GetChannelCount() = 0;
    virtual double GetCorrectionFactor() = 0;
    virtual double GetMultiplicationFactor() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetReferenceRatio() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetTargetRatio() = 0;
};

// Published by a group that found invalid pairings before calculating: a subscriber sets OkayToDelete, then
// Handled.
struct IRQInvalidPairingsArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IRQInvalidPairingsArticle, "{62973EFB-9445-43CF-A5CA-7512B43C7B53}");
    virtual Rtl::Intf<IRQGroup> GetGroup() = 0;
    virtual bool GetHandled() = 0;
    virtual bool GetOkayToDelete() = 0;
    virtual void SetHandled(bool value) = 0;
    // ERelQuantException 7201 once the article is handled.
    virtual void SetOkayToDelete(bool value) = 0;
    virtual void SetGroup(IRQGroup* value) = 0;
};

// One sample of a pairing, for the pairing-samples table.
struct IRQPairingSample : Rtl::IInterface {
    TN_INTERFACE(IRQPairingSample, "{6563A373-0BF2-4114-9E9D-C91FB4C2381F}");
    virtual Rtl::Intf<IRQPairing> GetPairing() = 0;
    virtual std::string GetPairingName() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual Rtl::Intf<IRQSample> GetSample() = 0;
    virtual std::string GetSampleName() = 0;
    virtual std::string GetSampleType() = 0;
    virtual void SetPairing(IRQPairing* value) = 0;
    virtual void SetSample(IRQSample* value) = 0;
};

// The older analysis: its groups, the experiment copies their samples come from, and a few settings.
struct IEMRelQuantAnalysis : Rtl::IInterface {
    TN_INTERFACE(IEMRelQuantAnalysis, "{3E6F0B94-7A21-4C58-B1D3-92E4A0C7F615}");
    virtual bool GetAllowCCChange() = 0;
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetContainingExperiment() = 0;
    virtual Rtl::Intf<IRQGroup> GetGroup(std::int32_t index) = 0;
    virtual std::int32_t GetGroupCount() = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetGroupList() = 0;
    virtual std::string GetInformation() = 0;
    virtual bool GetInTemplateApply() = 0;
    // The containing experiment when there is one, else the analysis.
    virtual Rtl::Intf<Rtl::IInterface> GetTarget() = 0;
    virtual Rtl::Intf<IRQGroup> AddNewGroup(bool noImport) = 0;
    virtual void DeleteGroup(std::int32_t index) = 0;
    virtual TOnInformationChanged GetOnInformationChanged() = 0;
    virtual std::int32_t IndexOfGroup(IRQGroup* group) = 0;
    virtual void SetOnInformationChanged(TOnInformationChanged handler) = 0;
};

struct IEMRelQuantAnalysisImpl : IEMRelQuantAnalysis {
    TN_INTERFACE(IEMRelQuantAnalysisImpl, "{C75A19E2-4D8B-4F36-A0E9-1B6D3F8254C7}");
    virtual Rtl::Intf<IRQExpList> GetExperimentList() = 0;
    virtual std::int32_t GetNextGroupNumber() = 0;
    // Taken only while fewer groups exist and none is named "Group " with that number.
    virtual void SetNextGroupNumber(std::int32_t value) = 0;
};

// ---- Free routines

// Splits a set into its one target and one reference type (rtInvalid where none); EBaseAnalysis 7185 or 7186
// when the set holds two of a side, the out values keeping what was assigned before.
void SplitSampleTypes(const TRQSampleTypeSet& types, TRQSampleType& targetType, TRQSampleType& referenceType);
// Whether the format's active channels hold the ratio's numerator filters and, when it has one, its denominator's.
bool FiltersCompatible(BaseModel::IDetectionFormat* detectionFormat, BaseModel::IChannelRatio* channelRatio);
// The median of an already sorted vector; 0 when it is empty.
double FindMedianCrossingPoint(BaseRuntime::ItcVecFloat* values);
// The registered identifier of the type, else its enumeration name.
std::string GetTRQSampleTypeName(TRQSampleType sampleType);
bool IsCalibratorSample(const TRQSampleTypeSet& types);
bool IsNegativeSample(const TRQSampleTypeSet& types);
std::string NoFinderError(const std::string& className);

} // namespace RelQuantTransfer
