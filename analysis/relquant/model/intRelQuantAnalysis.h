/*
 * Declares the contracts by which an analysis is set up, paired, calculated and shown. A set-up
 * describes the wanted analysis; from it come gene infos and, at the same indexes, the gene data
 * with their subordinate quantifications. Pairings refer to samples by base position and data
 * index instead of holding them, and results are calculated from pairings. Because so much hangs
 * on indexes and ordinals, the order of lists and enumerators matters throughout. Articles carry
 * questions and notices to subscribers.
 */
#pragma once
// The relative-quantification vocabulary: the enumerations and sets shared by the analysis, its set-up, sample
// properties, results and views, the conversions between the sample types of the quantification and the roles
// of relative quantification, their texts, and every interface through which the parts of relative
// quantification (and the panes, charts, reports and the converter of the older format) reach each other.
//
// Interfaces whose natural parent is a model-object, property or article interface derive from IInterface and
// are found by interface query beside it (as the quantification package's property interfaces are): the
// implementing classes already answer the parent through their bases.

#include "analysis/framework/intCycling.h"
#include "analysis/framework/intZDAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "analysis/quantification/quant/intQuantStatistics.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impDataStruct.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {
// Names are enough here, since these types are passed by pointer or Intf only. A source that calls
// into them must include the defining header itself.
struct IAnalysisType;
struct IAnalysisTypeList;
struct IChannelRatio;
struct IDetectionFormat;
struct IEMExperiment;
struct IExperimentDataSource;
struct ISampleList;
struct ISampleSubset;
} // namespace BaseModel

namespace RelQuantModel {

// The enumerations here are unscoped, so their enumerators share one namespace and must differ
// across all of them; rtInternal below already shares its prefix with the sample roles.
enum TSampleGroupStatus : std::uint8_t { sgsPositive, sgsUncertain, sgsUncertainMixed, sgsNegative, sgsNegativeMixed };
// The names are matched to the values by position, so a new enumerator needs its text at the same
// place in this list. The same goes for the lists below.
TN_ENUM_TYPEINFO(TSampleGroupStatus, "TSampleGroupStatus",
                 {"sgsPositive", "sgsUncertain", "sgsUncertainMixed", "sgsNegative", "sgsNegativeMixed"})

enum TRelQuantDataType : std::uint8_t { dtTarget, dtReference, dtNone };
// The ordinals 0, 1 and 2 are used as factors in SampleTargetTypeOf; reordering would move whole
// blocks of the combined type.
TN_ENUM_TYPEINFO(TRelQuantDataType, "TRelQuantDataType", {"dtTarget", "dtReference", "dtNone"})

// Ordinal = 4 x data type + quantification sample type.
enum TRelQuantSampleTargetType : std::uint8_t {
    // Each block of four keeps the order unknown, calibrator, negative, standard, which is that of
    // TQuantSampleType. Only this makes the sum of block start and sample type come out right.
    sttTargetUnknown,
    sttTargetPosCalibrator,
    sttTargetNegative,
    sttTargetStandard,
    sttReferenceUnknown,
    sttReferencePosCalibrator,
    sttReferenceNegative,
    sttReferenceStandard,
    sttNoneUnknown,
    sttNonePosCalibrator,
    sttNoneNegative,
    sttNoneStandard
};
TN_ENUM_TYPEINFO(TRelQuantSampleTargetType, "TRelQuantSampleTargetType",
                 {"sttTargetUnknown", "sttTargetPosCalibrator", "sttTargetNegative", "sttTargetStandard",
                  "sttReferenceUnknown", "sttReferencePosCalibrator", "sttReferenceNegative", "sttReferenceStandard",
                  "sttNoneUnknown", "sttNonePosCalibrator", "sttNoneNegative", "sttNoneStandard"})

enum TRatioStatus : std::uint8_t { rsValid, rsUncertain, rsInvalid, rsZero, rsUncertainZero, rsNone, rsInvalidStandard };
// rsValid is the zero value, so a status that is merely zero-initialized reads as valid; set it
// explicitly where that is not meant.
TN_ENUM_TYPEINFO(TRatioStatus, "TRatioStatus",
                 {"rsValid", "rsUncertain", "rsInvalid", "rsZero", "rsUncertainZero", "rsNone", "rsInvalidStandard"})

enum TRatioStatusType : std::uint8_t { rstConcentration, rstNormalized };
// Picks which of a result's two ratios is meant when it is asked for its control status or error.
TN_ENUM_TYPEINFO(TRatioStatusType, "TRatioStatusType", {"rstConcentration", "rstNormalized"})

// Standard stands before negative here, unlike TRelQuantSampleTargetType and TQuantSampleType: convert through
// RQSampleTypeOf, never by ordinal arithmetic.
enum TRQSampleType : std::uint8_t {
    // The blocks 0-3 for target and 4-7 for reference agree with the combined type, so
    // DataTypeOfRole works for both. Only the order within a block differs: 2 is a standard here
    // and a negative there.
    rtTargetUnknown,
    rtTargetCalibrator,
    rtTargetStandard,
    rtTargetNegative,
    rtReferenceUnknown,
    rtReferenceCalibrator,
    rtReferenceStandard,
    rtReferenceNegative,
    rtInvalid
};
TN_ENUM_TYPEINFO(TRQSampleType, "TRQSampleType",
                 {"rtTargetUnknown", "rtTargetCalibrator", "rtTargetStandard", "rtTargetNegative",
                  "rtReferenceUnknown", "rtReferenceCalibrator", "rtReferenceStandard", "rtReferenceNegative",
                  "rtInvalid"})

enum TReferenceType : std::uint8_t { rtInternal, rtExternal, rtNotSet };
// A set-up rebuilt from a template is given rtInternal or rtExternal, according to whether a
// reference experiment was found.
TN_ENUM_TYPEINFO(TReferenceType, "TReferenceType", {"rtInternal", "rtExternal", "rtNotSet"})

enum TPairingRule : std::uint8_t { prOneToOne, prAllToAll, prAllToMean, prMeanToAll, prNone, prNotSet };
// prNone and prNotSet are separate values, so a test for one does not cover the other. Applying a
// template copies the stored rule unchanged.
TN_ENUM_TYPEINFO(TPairingRule, "TPairingRule",
                 {"prOneToOne", "prAllToAll", "prAllToMean", "prMeanToAll", "prNone", "prNotSet"})

enum TRatioValueType : std::uint8_t { rvConcentration, rvEfficiency };
TN_ENUM_TYPEINFO(TRatioValueType, "TRatioValueType", {"rvConcentration", "rvEfficiency"})

enum TRQDisplayOptions : std::uint8_t { doConcRatio, doNormRatio, doMedianCP, doMedianCpSTD, doRatioSTD };
// Kept as a set in the analysis, so several of these can be on at the same time.
TN_ENUM_TYPEINFO(TRQDisplayOptions, "TRQDisplayOptions",
                 {"doConcRatio", "doNormRatio", "doMedianCP", "doMedianCpSTD", "doRatioSTD"})

enum TRQResultChartType : std::uint8_t { ctLinear, ctLog };
TN_ENUM_TYPEINFO(TRQResultChartType, "TRQResultChartType", {"ctLinear", "ctLog"})

using TRQSampleTypeSet = Rtl::TSet<TRQSampleType>;
using TRQDisplayOptionsSet = Rtl::TSet<TRQDisplayOptions>;
using TQuantSampleTypeArray = std::vector<QuantModel::TQuantSampleType>;

// The role of a sample of that quantification sample type measured as that data type; rtInvalid for dtNone.
TRQSampleType RQSampleTypeOf(QuantModel::TQuantSampleType sampleType, TRelQuantDataType dataType);
// The data type of a role ordinal (0-3 target, 4-7 reference, anything else none); the same answer for the
// ordinals of TRelQuantSampleTargetType.
TRelQuantDataType DataTypeOfRole(std::int32_t ordinal);
// 4 x data type + sample type.
TRelQuantSampleTargetType SampleTargetTypeOf(TRelQuantDataType dataType, QuantModel::TQuantSampleType sampleType);

// The texts of the amplification call, indexed by TPCRDetectorCall.
extern const std::array<const char*, 4> S_PCR_CALL_DESC;
// The data type in the gene-info list's messages ("Not Set" for dtNone, where the registered map says
// "Unassigned").
std::string DataTypeMessageText(TRelQuantDataType dataType);
// The sample-editor texts of the combined column, by ordinal; empty outside 0..11.
std::string SampleTargetTypeDescription(std::int32_t ordinal);
// Three data types times four sample types. The description table has this size, so a value added
// to either enumeration means changing the number, the table and the combined type together.
constexpr std::int32_t SampleTargetTypeCount = 12;

// The identifier maps of TRelQuantDataType, TRQSampleType and TPCRDetectorCall as the integer-constant
// registry holds them; the service registers the data-type map a second time while it is loaded.
void RegisterDataTypeTexts();
// Names the type, not the map, and so pairs with the call above only by convention. The unit's own
// static object withdraws the same type when the package unloads.
void UnregisterDataTypeTexts();

// ---- Interfaces

struct IRelQuantAnalysis;
// Declared ahead because the interfaces refer to one another in circles: the analysis hands out
// pairings and results, and both lead back to the analysis.
struct IRelQuantSetup;
struct IRelQuantSample;
struct IRelQuantData;
struct IGeneInfo;
struct IRelQuantPairing;
struct IRelQuantPairingList;
struct IRelQuantResult;
struct IRelQuantResultList;
struct IRelQuantDataList;
struct IGeneInfoList;
struct IPairingSampleInfoList;
struct IRelQuantSampleInfoList;
struct IRelQuantDataVisitor;
struct INegativeSampleInfoList;

// Model objects (model roots: their IEMRoot is answered beside them).

struct IRelQuantSample : Rtl::IInterface {
    // A quantification sample seen in its role for relative quantification. The object is made
    // first and receives its sample through Initialize. The braces hold the id by which an
    // interface query finds the interface, so it must stay unique.
    TN_INTERFACE(IRelQuantSample, "{6FA6C592-3128-4D22-8661-89997E054685}");
    virtual std::int32_t GetBasePosition() = 0;
    virtual bool GetIsCalibrator() = 0;
    virtual bool GetIsNegativeControl() = 0;
    virtual Rtl::Intf<QuantModel::IQuantAnalysisSample> GetQuantSample() = 0;
    // The combined role, sample type and data type in one value, not the quantification sample
    // type; that one has to be asked of the quantification sample.
    virtual TRQSampleType GetSampleType() = 0;
    virtual TRelQuantDataType GetTargetType() = 0;
    virtual void Initialize(QuantModel::IQuantAnalysisSample* sample) = 0;
    virtual bool IsInvalidNegative() = 0;
};

// What identifies a gene is the target name together with the numerator channel, the data type and
// the external mark. One name measured in two channels therefore makes two genes, and the same
// name may stand once as target and once as reference.
struct IGeneInfo : Rtl::IInterface {
    TN_INTERFACE(IGeneInfo, "{32A44676-C416-4AEB-8171-A3B9A03BA58E}");
    // Test both the ratio and its numerator for null before use, as AfterApplyTemplate does.
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio() = 0;
    virtual TRelQuantDataType GetDataType() = 0;
    virtual bool GetExternalData() = 0;
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetSamplePositions() = 0;
    virtual std::string GetTargetName() = 0;
    // The values behind these three setters are what the gene list searches by, so changing one
    // also changes which lookups find the gene.
    virtual void SetDataType(TRelQuantDataType value) = 0;
    virtual void SetExternalData(bool value) = 0;
    virtual void SetTargetName(const std::string& value) = 0;
};

// Ties a gene info to the subordinate quantification that measures it. Its place in the data list
// is the data index that pairings and sample infos carry.
struct IRelQuantData : Rtl::IInterface {
    TN_INTERFACE(IRelQuantData, "{4F2FC04E-1170-410F-94BE-A52CC1819A9B}");
    virtual std::int32_t GetChannelIndex() = 0;
    // A text here, whereas the gene info returns the ratio as an object under the same name.
    virtual std::string GetChannelRatio() = 0;
    virtual double GetEfficiency() = 0;
    virtual Rtl::Intf<IGeneInfo> GetGeneInfo() = 0;
    // A template is applied gene by gene, and the first gene's quantification supplies the
    // settings for the rebuilt set-up.
    virtual Rtl::Intf<QuantModel::IBaseQuantAnalysis> GetQuant() = 0;
    virtual Rtl::Intf<IRelQuantSample> GetSample(std::int32_t index) = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual std::string GetStandardDesc() = 0;
    virtual std::string GetTargetID() = 0;
    virtual void SetEfficiency(double value) = 0;
    // valueType is passed by reference, so the call can tell whether the returned number is a
    // concentration or an efficiency. Read it after the call, not before.
    virtual double GetValueForConcRatio(double value, TRatioValueType& valueType, bool flag) = 0;
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetReplicatePositions(std::int32_t basePosition, bool includeBase) = 0;
    virtual TRQSampleTypeSet GetSampleTypes() = 0;
    virtual bool HasMultiTargetInternalStandard() = 0;
    virtual void Initialize(IGeneInfo* geneInfo, IRelQuantSetup* setup) = 0;
};

// A place in the experiment rather than a sample object, so the pairings of a template can be
// checked against an experiment that has none of the template's samples. The base position stands
// for the whole replicate group.
struct IPairingSampleInfo : Rtl::IInterface {
    TN_INTERFACE(IPairingSampleInfo, "{CE8D34B9-69B9-4E13-8CC7-C3F0A9D5327D}");
    virtual std::int32_t GetBasePosition() = 0;
    virtual std::int32_t GetChannelIndex() = 0;
    virtual std::int32_t GetDataIndex() = 0;
    // All three arguments have the same type, so a mixed-up order compiles. Here it is position,
    // data index, channel; UpdateLocation of the pairing puts the channel second.
    virtual void Initialize(std::int32_t basePosition, std::int32_t dataIndex, std::int32_t channelIndex) = 0;
    virtual void SetChannelIndex(std::int32_t value) = 0;
    // The data index is a place in a list and not a link, so it has to be corrected when the gene
    // data move.
    virtual void SetDataIndex(std::int32_t value) = 0;
};

// Holds plain values given in a single call, with no reference to the sample or gene they
// describe; it does not follow later changes of those.
struct IRelQuantCalibratorInfo : Rtl::IInterface {
    TN_INTERFACE(IRelQuantCalibratorInfo, "{8C00498C-0FF7-4BE4-AE58-4C7CEE7F2D63}");
    virtual std::int32_t GetChannel() = 0;
    virtual std::int32_t GetCpHigh() = 0;
    virtual std::int32_t GetCpLow() = 0;
    virtual bool GetIsExternal() = 0;
    virtual std::string GetSampleName() = 0;
    virtual std::string GetSamplePosition() = 0;
    virtual std::string GetTargetName() = 0;
    // High before low.
    virtual void Initialize(const std::string& samplePosition, const std::string& sampleName,
                            const std::string& targetName, std::int32_t cpHigh, std::int32_t cpLow,
                            std::int32_t channel, bool isExternal) = 0;
};

// One row for display: a sample joined with the gene data it belongs to and the index of those
// data.
struct IRelQuantSampleInfo : Rtl::IInterface {
    TN_INTERFACE(IRelQuantSampleInfo, "{4F75A8E8-AC7E-48C1-B841-2E2CA5C9CDDB}");
    virtual std::string GetChannelRatio() = 0;
    // This is the role as a value. GetSampleType below returns a text, although the method of that
    // name in IRelQuantSample returns the role itself.
    virtual TRQSampleType GetCombinedType() = 0;
    virtual double GetCp() = 0;
    virtual Rtl::Intf<IRelQuantData> GetData() = 0;
    virtual std::int32_t GetDataIndex() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual Rtl::Intf<IRelQuantSample> GetSample() = 0;
    virtual std::string GetSampleType() = 0;
    virtual std::string GetTargetName() = 0;
    virtual TRelQuantDataType GetTargetType() = 0;
    virtual void Initialize(IRelQuantData* data, IRelQuantSample* sample, std::int32_t dataIndex) = 0;
};

// Stands between pairings and results: pairings are added, removed or reported as changed here,
// while calculating and clearing apply to the results held.
struct IRelQuantResultContainer : Rtl::IInterface {
    TN_INTERFACE(IRelQuantResultContainer, "{B8868203-CF39-45FB-AFAE-AE3885CD5269}");
    virtual Rtl::Intf<IRelQuantResultList> GetList() = 0;
    virtual Rtl::Intf<IRelQuantResultList> AddPairing(IRelQuantPairing* pairing, bool flag) = 0;
    virtual void Calculate() = 0;
    virtual void ClearCalculations() = 0;
    virtual void DeletePairing(IRelQuantPairing* pairing) = 0;
    virtual void PairingCalibratorChanged(IRelQuantPairing* pairing) = 0;
};

// Common base of the pairing and result lists only. The gene, data and location lists do not offer
// GetCount; the template code counts them through ItemCountOf.
struct IRelQuantList : Rtl::IInterface {
    TN_INTERFACE(IRelQuantList, "{DA5E5C29-EACA-4BC7-9AF1-BD5F2B5BBF37}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetEMList() = 0;
};

// Named objects and lists.

struct IRelQuantPairing : Rtl::IInterface {
    // Four location lists make up a pairing: calibrators and unknowns, each for target and
    // reference. CheckTemplateLocations relies on this division and expects qsPosCalibrator in the
    // calibrator lists and qsUnknown in the others. With an external reference the two reference
    // lists describe samples of the other experiment.
    TN_INTERFACE(IRelQuantPairing, "{D2505844-9FA1-4687-BEC6-83CF97267A0F}");
    virtual Rtl::Intf<IRelQuantAnalysis> GetAnalysis() = 0;
    virtual Rtl::Intf<IPairingSampleInfoList> GetCalibratorReferences() = 0;
    virtual Rtl::Intf<IPairingSampleInfoList> GetCalibratorTargets() = 0;
    // The factors exist on the pairing, on the analysis and, read-only, on the result, so take
    // care which level a change is meant for.
    virtual double GetCorrectionFactor() = 0;
    virtual double GetMultiplicationFactor() = 0;
    virtual Rtl::Intf<IRelQuantSampleInfoList> GetPairingSamples() = 0;
    virtual Rtl::Intf<IPairingSampleInfoList> GetReferences() = 0;
    virtual Rtl::Intf<IPairingSampleInfoList> GetTargets() = 0;
    virtual void SetCorrectionFactor(double value) = 0;
    virtual void SetMultiplicationFactor(double value) = 0;
    virtual void AddSample(IRelQuantSample* sample, std::int32_t dataIndex) = 0;
    virtual std::string GetUniqueName(const std::string& base) = 0;
    virtual void Initialize(IRelQuantAnalysis* analysis) = 0;
    virtual bool IsValid() = 0;
    // The variant that can also say why a pairing is not valid, through the text passed by
    // reference.
    virtual bool IsValid(std::string& message) = 0;
    // Takes a list of candidates from outside, so a choice can be tested before UpdateSamples puts
    // it into the pairing.
    virtual bool SamplesMakeValidPair(IPairingSampleInfoList* samples, std::string& message) = 0;
    // Needed because locations store the data index as a number: if gene data move from index 3 to
    // 2, a pairing still holding 3 would point at another gene.
    virtual void UpdateDataIndex(std::int32_t oldIndex, std::int32_t newIndex) = 0;
    // Position, then channel, then data index, unlike AddSampleInfo, where the data index comes
    // second. All are plain integers, so the compiler will not notice an exchange.
    virtual void UpdateLocation(std::int32_t position, std::int32_t channel, std::int32_t dataIndex) = 0;
    virtual void UpdateSamples(IPairingSampleInfoList* samples) = 0;
};

// In a template check the pairings are taken in list order and the first that does not fit ends
// the check.
struct IRelQuantPairingList : IRelQuantList {
    TN_INTERFACE(IRelQuantPairingList, "{DF1E3225-B316-4505-AAD5-FC4660BDD377}");
    virtual Rtl::Intf<IRelQuantPairing> GetPairing(std::int32_t index) = 0;
    virtual std::string GetNewPairingName() = 0;
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
};

struct IRelQuantResultList : IRelQuantList {
    TN_INTERFACE(IRelQuantResultList, "{911C054C-5B08-4FCF-8A81-A946966DA4A5}");
    virtual Rtl::Intf<IRelQuantResult> GetResults(std::int32_t index) = 0;
    virtual Rtl::Intf<IRelQuantResultList> GetGroup(std::int32_t first, std::int32_t second) = 0;
    virtual std::int32_t IndexOfPairing(IRelQuantPairing* pairing) = 0;
    virtual std::int32_t InChartCount() = 0;
};

// Must stay parallel to the gene info list: AfterApplyTemplate looks a gene up there and uses the
// index to fetch the data from here.
struct IRelQuantDataList : Rtl::IInterface {
    TN_INTERFACE(IRelQuantDataList, "{1C326978-D17F-46FC-B987-FC501FFE652E}");
    virtual Rtl::Intf<IRelQuantData> GetData(std::int32_t index) = 0;
    virtual std::int32_t AddData(IRelQuantSetup* setup, IGeneInfo* geneInfo) = 0;
    virtual std::int32_t IndexOfPosition(std::int32_t position, std::int32_t channel) = 0;
    virtual std::int32_t IndexOfQuant(QuantModel::IBaseQuantAnalysis* quant) = 0;
};

// Searching uses the same four values that identify a gene. A negative index means that the gene
// is not listed, in which case AfterApplyTemplate leaves the stored gene out.
struct IGeneInfoList : Rtl::IInterface {
    TN_INTERFACE(IGeneInfoList, "{E6314896-55BD-4368-BC54-B4AF82271705}");
    virtual Rtl::Intf<IGeneInfo> GetGeneInfo(std::int32_t index) = 0;
    // EBaseAnalysis 7179 (Warning) when the same gene is listed already.
    virtual std::int32_t AddGeneInfo(const std::string& targetName, BaseModel::IDetectionFormat* format,
                                     std::int32_t numeratorIndex, TRelQuantDataType dataType, bool externalData) = 0;
    virtual Rtl::Intf<IGeneInfo> FindGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                              TRelQuantDataType dataType, bool externalData) = 0;
    // Searched from the end: of two equal entries the later one answers.
    virtual std::int32_t IndexOfGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                         TRelQuantDataType dataType, bool externalData) = 0;
    // Finds the numerator by its wavelength text instead of its number. This suits comparisons
    // between a template and another experiment, where the channel numbering need not agree. A
    // gene without a numerator is looked up with an empty text.
    virtual std::int32_t IndexOfGeneInfo(const std::string& targetName, const std::string& numeratorName,
                                         TRelQuantDataType dataType, bool externalData) = 0;
};

// An entry is identified by base position and data index; the channel is carried along but is not
// part of the key. Position 4 may thus appear twice if the data indexes differ.
struct IPairingSampleInfoList : Rtl::IInterface {
    TN_INTERFACE(IPairingSampleInfoList, "{F82A0603-7529-4FD2-8614-37C44B6B8AA2}");
    virtual Rtl::Intf<IPairingSampleInfo> GetPairingSampleInfo(std::int32_t index) = 0;
    // EBaseAnalysis 7181 (Warning) for a second entry of the base position and data index.
    virtual std::int32_t AddSampleInfo(std::int32_t basePosition, std::int32_t dataIndex, std::int32_t channelIndex) = 0;
    virtual std::int32_t IndexOfSampleInfo(std::int32_t basePosition, std::int32_t dataIndex) = 0;
};

struct IRelQuantSampleInfoList : Rtl::IInterface {
    TN_INTERFACE(IRelQuantSampleInfoList, "{4D9CF6A1-EA2B-4071-A8CB-A33B1CAF5694}");
    virtual Rtl::Intf<IRelQuantSampleInfo> GetSampleInfo(std::int32_t index) = 0;
    virtual void AddResult(IRelQuantResult* result) = 0;
    virtual void AddSample(IRelQuantSample* sample, IRelQuantData* data, std::int32_t dataIndex) = 0;
};

// Analysis, set-up and results.

struct IRelQuantAnalysis : virtual AnalysisModel::IProgramAnalysis {
    // Derives virtually, so an implementation that reaches IProgramAnalysis by several paths has
    // one such base and not several.
    TN_INTERFACE(IRelQuantAnalysis, "{DA7914FD-D5B2-4953-8636-3FE6D80A3B1C}");
    virtual bool GetAutoCalc() = 0;
    virtual double GetCorrectionFactor() = 0;
    virtual Rtl::Intf<IRelQuantDataList> GetData() = 0;
    virtual TRQDisplayOptionsSet GetDisplayOptions() = 0;
    // True when the reference genes come from another experiment. Applying such a template needs
    // that experiment, its subset and its program, and compares the reference genes there instead
    // of here.
    virtual bool GetExtRef() = 0;
    virtual std::string GetExtRefName() = 0;
    virtual Rtl::Intf<IGeneInfoList> GetGeneInfo() = 0;
    virtual bool GetInConversion() = 0;
    // Decides two things when a template is applied: the class of the rebuilt set-up, and whether
    // AutoPair runs at the end.
    virtual bool GetManualPairing() = 0;
    virtual double GetMultiplicationFactor() = 0;
    virtual bool GetMultiTarget() = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetPairableReferenceSamples() = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetPairableTargetSamples() = 0;
    virtual TPairingRule GetPairingRule() = 0;
    virtual Rtl::Intf<IRelQuantPairingList> GetPairings() = 0;
    // Nothing when there is no gene data.
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetQuantType() = 0;
    // Still usable when there is no gene data and GetQuantType has nothing to return. The template
    // code then compares it for equality with the class descriptions, so the text acts as a key
    // and not only as a caption.
    virtual std::string GetQuantTypeDesc() = 0;
    virtual Rtl::Intf<IRelQuantPairingList> GetReportPairings() = 0;
    virtual Rtl::Intf<IRelQuantResultList> GetReportResults() = 0;
    virtual TRQResultChartType GetResultChartType() = 0;
    virtual Rtl::Intf<IRelQuantResultList> GetResults() = 0;
    virtual QuantModel::TQuantStatMethod GetStatMethod() = 0;
    virtual void SetCorrectionFactor(double value) = 0;
    virtual void SetDisplayOptions(TRQDisplayOptionsSet value) = 0;
    virtual void SetInConversion(bool value) = 0;
    virtual void SetManualPairing(bool value) = 0;
    virtual void SetMultiplicationFactor(double value) = 0;
    virtual void SetPairingRule(TPairingRule value) = 0;
    virtual void SetResultChartType(TRQResultChartType value) = 0;
    virtual void SetStatMethod(QuantModel::TQuantStatMethod value) = 0;
    virtual void AddPairing(IRelQuantPairing* pairing, bool first, bool second) = 0;
    virtual void AddPairToResults(IRelQuantPairing* pairing) = 0;
    // Call ClearPairs first when pairing anew, as AfterApplyTemplate does, and only after the
    // genes have their settings.
    virtual void AutoPair() = 0;
    virtual void ClearPairs() = 0;
    virtual Rtl::Intf<IRelQuantPairing> CopyPairing(IRelQuantPairing* pairing) = 0;
    virtual Rtl::Intf<IRelQuantPairing> CreatePairing(const std::string& name) = 0;
    virtual void DeletePairing(IRelQuantPairing* pairing) = 0;
    // The target and the reference calibrator counts.
    virtual void GetCalibratorCount(std::int32_t& targetCount, std::int32_t& referenceCount) = 0;
    virtual Rtl::Intf<BaseStore::IEMList> GetCalibratorInfo() = 0;
    virtual void GetPairableSamples(TRelQuantDataType dataType, std::int32_t index, BaseModel::ISampleList* list) = 0;
    virtual Rtl::Intf<IRelQuantSampleInfoList> GetSamplesInPairing(IRelQuantPairing* pairing) = 0;
    virtual Rtl::Intf<IRelQuantPairing> NewBlankPairing() = 0;
    virtual void PairingCalibratorChanged(IRelQuantPairing* pairing) = 0;
    // The visitor sees the gene data together with the locations passed here, between its
    // BeforeVisit and AfterVisit.
    virtual void VisitData(IRelQuantDataVisitor* visitor, IPairingSampleInfoList* samples) = 0;
    // Brings the genes' subordinate analyses up to date; on the main thread.
    virtual void UpdateSubordinateAnalyses() = 0;
};

// Describes an analysis before it exists. BeforeApplyTemplate shows the order of use: Initialize
// with experiment data and type, then the analysis type and its nested set-up, pairing, reference,
// program and subset, and finally Initialize of the analysis with the finished set-up.
struct IRelQuantSetup : virtual AnalysisModel::IProgramSetupInfo {
    TN_INTERFACE(IRelQuantSetup, "{AE613076-EDA4-49CE-81C8-346BB0B17ACA}");
    // The nested set-up for the genes' quantification; it may be null, so test it before copying
    // settings into it.
    virtual Rtl::Intf<AnalysisModel::IProgramSetupInfo> GetAnalysisSetup() = 0;
    virtual Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() = 0;
    // Has no setter: the mode goes with the class of the set-up, "RelQuantSetup" for manual
    // pairing and "EasyRelQuantSetup" otherwise.
    virtual bool GetManualPairing() = 0;
    virtual bool GetMultiTarget() = 0;
    virtual TPairingRule GetPairingRule() = 0;
    virtual Rtl::Intf<BaseModel::IExperimentDataSource> GetReferenceData() = 0;
    virtual std::int32_t GetReferenceProgramNo() = 0;
    // Has to be a subset of the reference data set here, not one of the same name from another
    // copy of the experiment. It may be null if no such name was found.
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetReferenceSubset() = 0;
    virtual TReferenceType GetReferenceType() = 0;
    virtual bool GetSkipAutoPair() = 0;
    virtual bool GetUseExternalStdCurve() = 0;
    virtual Rtl::Intf<BaseModel::IAnalysisTypeList> GetValidAnalysisTypes() = 0;
    virtual void SetAnalysisType(BaseModel::IAnalysisType* value) = 0;
    virtual void SetMultiTarget(bool value) = 0;
    virtual void SetPairingRule(TPairingRule value) = 0;
    virtual void SetReferenceData(BaseModel::IExperimentDataSource* value) = 0;
    // Counted from 0; a negative number means that no program was determined.
    virtual void SetReferenceProgramNo(std::int32_t value) = 0;
    virtual void SetReferenceSubset(BaseModel::ISampleSubset* value) = 0;
    virtual void SetReferenceType(TReferenceType value) = 0;
    // Set when pairing has to wait for a later step, as it does while a template is applied.
    virtual void SetSkipAutoPair(bool value) = 0;
    virtual void SetUseExternalStdCurve(bool value) = 0;
};

// Carries two ratios with their deviations, concentration and normalized. Status and error are
// asked for each by TRatioStatusType, so one may be in error while the other is not.
struct IRelQuantResult : virtual AnalysisModel::IResult {
    TN_INTERFACE(IRelQuantResult, "{9FDCBC26-F3F0-4ECA-8A11-1D6E5DFC00C5}");
    virtual Rtl::Intf<IRelQuantAnalysis> GetAnalysis() = 0;
    virtual double GetConcentrationRatio() = 0;
    virtual double GetConcentrationRatioSTD() = 0;
    virtual double GetCorrectionFactor() = 0;
    virtual TRatioStatus GetControlStatus(TRatioStatusType type) = 0;
    virtual bool GetExtrapolatedCurve() = 0;
    virtual bool GetHasError(TRatioStatusType type) = 0;
    virtual bool GetInChart() = 0;
    virtual double GetMultiplicationFactor() = 0;
    virtual double GetNormalizedRatio() = 0;
    virtual double GetNormalizedRatioSTD() = 0;
    virtual std::string GetPairingName() = 0;
    virtual QuantModel::TGroupedSampleCall GetReferenceCall() = 0;
    virtual double GetReferenceCp() = 0;
    virtual std::string GetReferenceName() = 0;
    virtual double GetReferenceCpSTD() = 0;
    virtual std::string GetSampleName() = 0;
    virtual QuantModel::TGroupedSampleCall GetTargetCall() = 0;
    virtual double GetTargetCp() = 0;
    virtual double GetTargetCpSTD() = 0;
    virtual std::string GetTargetName() = 0;
    virtual void SetInChart(bool value) = 0;
    virtual void Calculate() = 0;
    virtual void ClearCalculations() = 0;
    virtual std::string ConcentrationRatioAsString(bool flag) = 0;
    virtual std::string ConcentrationRatioSTDAsString(bool flag) = 0;
    virtual std::string NormalizedRatioAsString(bool flag) = 0;
    virtual std::string NormalizedRatioSTDAsString(bool flag) = 0;
};

// Belongs to one pairing and points to the calibrator's result. IRelQuantResult is inherited
// virtually, which keeps it a single base in classes that also get it by another path.
struct IRelQuantUnknownResult : virtual IRelQuantResult {
    TN_INTERFACE(IRelQuantUnknownResult, "{E4E02A13-A220-46FA-8076-C4D421ED4170}");
    virtual Rtl::Intf<IRelQuantResult> GetCalibrator() = 0;
    virtual Rtl::Intf<IRelQuantPairing> GetPairing() = 0;
    // Accepts the general result type; code that needs the calibrator's lists must query for
    // IRelQuantCalibratorResult.
    virtual void SetCalibrator(IRelQuantResult* value) = 0;
    virtual void SetPairing(IRelQuantPairing* value) = 0;
};

// Can serve several pairings, which are added and removed one at a time, whereas an unknown's
// result has a single pairing to set.
struct IRelQuantCalibratorResult : virtual IRelQuantResult {
    TN_INTERFACE(IRelQuantCalibratorResult, "{89F8828F-CB19-483C-A7F0-B087AB141400}");
    virtual Rtl::Intf<IPairingSampleInfoList> GetCalibratorReferences() = 0;
    virtual Rtl::Intf<IPairingSampleInfoList> GetCalibratorTargets() = 0;
    virtual void AddPairing(IRelQuantPairing* pairing) = 0;
    virtual void DeletePairing(IRelQuantPairing* pairing) = 0;
};

struct IBaseConcRatioInfo : Rtl::IInterface {
    TN_INTERFACE(IBaseConcRatioInfo, "{C4D4C444-C33A-45F1-920F-7A900E4E1BA6}");
    virtual double GetError() = 0;
    virtual bool GetHasError() = 0;
    virtual void Clear() = 0;
};

// Visitors, services and conversion.

struct IRelQuantDataVisitor : Rtl::IInterface {
    // The two outer calls receive the analysis, so a visitor can prepare and finish there. The
    // call in between gets the gene data with their index, which is needed to match them with the
    // locations.
    TN_INTERFACE(IRelQuantDataVisitor, "{DFEC34BB-73CE-4EAE-9E08-AE965BCB7596}");
    virtual void BeforeVisit(IRelQuantAnalysis* analysis) = 0;
    virtual void VisitData(IRelQuantData* data, std::int32_t dataIndex, IPairingSampleInfoList* samples) = 0;
    virtual void AfterVisit(IRelQuantAnalysis* analysis) = 0;
};

// Marks the relative-quantification model service.
struct IRelQuantService : Rtl::IInterface {
    // Has no methods; the interface query itself is the test.
    TN_INTERFACE(IRelQuantService, "{0943DDE4-CE1D-4C55-B85C-273688ABFE5C}");
};

// Reads an analysis stream older than version 8; implemented by the older format's conversion service.
struct IRelQuantConverter : Rtl::IInterface {
    TN_INTERFACE(IRelQuantConverter, "{ECBEC0A7-4C84-422C-AF42-19228A89C741}");
    virtual void ConvertOldRelQuant(IRelQuantAnalysis* analysis, BaseRuntime::IQblStreamReader* reader,
                                    Rtl::TObject* context, std::uint16_t version) = 0;
};

// Sample properties (sample properties: their ISampleProperty is answered beside them).

struct IRelQuantTargetTypeProperty : Rtl::IInterface {
    // Kept per channel: CheckTemplateLocations reads it as "Target Type" for the channel of a
    // location. A sample without the property is not held against the template.
    TN_INTERFACE(IRelQuantTargetTypeProperty, "{C69E9679-C3E3-4295-B7B9-389110B385CC}");
    virtual TRelQuantDataType GetTargetType() = 0;
    virtual void SetTargetType(TRelQuantDataType value) = 0;
};

// Can only be read through this interface; the value joins data type and sample type as
// SampleTargetTypeOf computes it.
struct IRelQuantSampleTargetTypeProperty : Rtl::IInterface {
    TN_INTERFACE(IRelQuantSampleTargetTypeProperty, "{E45BB7CE-B430-436D-80D7-6CF195506D7E}");
    virtual TRelQuantSampleTargetType GetSampleTargetType() = 0;
};

// Goes with the path, which the same "ExtRef" property gives through IExtExpProperty. A negative
// program number leads to the first valid program, and a subset name that is not found to the
// template's own subset name.
struct IRelQuantExtRefProperty : Rtl::IInterface {
    TN_INTERFACE(IRelQuantExtRefProperty, "{16C9509E-B936-4B0D-B8A6-0E7FDD9F44DA}");
    virtual std::int32_t GetExtExpProgNo() = 0;
    virtual std::string GetExtExpSubset() = 0;
    virtual void SetExtExpProgNo(std::int32_t value) = 0;
    virtual void SetExtExpSubset(const std::string& value) = 0;
};

struct IRelQuantEfficiencyProperty : Rtl::IInterface {
    TN_INTERFACE(IRelQuantEfficiencyProperty, "{0D345F57-B769-45A6-9781-6B736FD65238}");
    virtual double GetEfficiency() = 0;
    virtual void SetEfficiency(double value) = 0;
};

// Publisher articles (articles: their IPubArticle is answered beside them).

struct IRelQuantInvalidPairingsArticle : Rtl::IInterface {
    // The subscriber must give its answer before it marks the article as handled, because
    // SetOkayToDelete is refused afterwards.
    TN_INTERFACE(IRelQuantInvalidPairingsArticle, "{A2A366BD-C6F8-4E0E-B4DF-75AFB1F51E28}");
    virtual Rtl::Intf<IRelQuantAnalysis> GetAnalysis() = 0;
    virtual bool GetHandled() = 0;
    virtual bool GetOkayToDelete() = 0;
    virtual void SetHandled(bool value) = 0;
    // EBaseAnalysis 7176 (Warning) once the article is handled.
    virtual void SetOkayToDelete(bool value) = 0;
    virtual void SetAnalysis(IRelQuantAnalysis* value) = 0;
};

// Has no handled mark and nothing to answer: it tells subscribers which negative samples are
// concerned and expects no decision.
struct IRelQuantNegativeFailureArticle : Rtl::IInterface {
    TN_INTERFACE(IRelQuantNegativeFailureArticle, "{1ABCE930-7875-4F13-A425-1454C2927A41}");
    virtual Rtl::Intf<IRelQuantAnalysis> GetAnalysis() = 0;
    virtual Rtl::Intf<INegativeSampleInfoList> GetSampleInfo() = 0;
    virtual void SetAnalysis(IRelQuantAnalysis* value) = 0;
};

// Asks for an external reference experiment when none is recorded. BeforeApplyTemplate accepts the
// answer only if it is handled and has an experiment, a subset and a program number of at least 0;
// otherwise it raises an exception naming what is missing.
struct IRQExternalRefArticle : Rtl::IInterface {
    TN_INTERFACE(IRQExternalRefArticle, "{1AFD84ED-3499-48D3-A384-FE98839BFB00}");
    virtual bool GetHandled() = 0;
    virtual std::int32_t GetProgramNo() = 0;
    virtual Rtl::Intf<BaseModel::IEMExperiment> GetSelected() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSubset() = 0;
    virtual void SetHandled(bool value) = 0;
    virtual void SetProgramNo(std::int32_t value) = 0;
    virtual void SetSelected(BaseModel::IEMExperiment* value) = 0;
    virtual void SetSubset(BaseModel::ISampleSubset* value) = 0;
};

// The list of names is returned as a plain pointer and is valid only as long as the article, so
// keep a reference to the article while reading it.
struct IRelQuantStdCurveWarning : Rtl::IInterface {
    TN_INTERFACE(IRelQuantStdCurveWarning, "{1236EB8D-A6C3-40BD-836F-7BEA18DEFD1E}");
    virtual bool GetHandled() = 0;
    // Owned by the article.
    virtual Rtl::TStrings* GetQuantNames() = 0;
    virtual void SetHandled(bool value) = 0;
};

// The description can only be read here; a subscriber can do no more than mark the warning as
// handled.
struct IRelQuantAutoPairWarning : Rtl::IInterface {
    TN_INTERFACE(IRelQuantAutoPairWarning, "{B759CFE9-6971-4EDB-9556-0E5D7EBCAAC4}");
    virtual bool GetHandled() = 0;
    virtual std::string GetErrorDescription() = 0;
    virtual void SetHandled(bool value) = 0;
};

// Negative-control bookkeeping.

struct INegativeSampleInfo : Rtl::IInterface {
    // Like a pairing location, this refers to a sample by numbers, so it is meaningful only
    // together with the analysis whose data list the index belongs to.
    TN_INTERFACE(INegativeSampleInfo, "{C4AC66EE-44C7-433F-B3F4-B493696E2B14}");
    virtual std::int32_t GetDataIndex() = 0;
    virtual std::int32_t GetSamplePosition() = 0;
};

struct INegativeSampleInfoList : Rtl::IInterface {
    TN_INTERFACE(INegativeSampleInfoList, "{8B85FF2D-D853-4D4F-B8F2-F8E08EE0A036}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<INegativeSampleInfo> GetItems(std::int32_t index) = 0;
    // The data index comes first here, the reverse of AddSampleInfo, which starts with the
    // position. Both are integers, so an exchange goes unnoticed.
    virtual std::int32_t AddSample(std::int32_t dataIndex, std::int32_t samplePosition) = 0;
};

} // namespace RelQuantModel
