#pragma once
// The grouping analysis base over the melt analysis base: groups, standard mode and grouping standard, the
// temperature window, per-sample groups with their sample type and genotype properties, the two filter
// controllers (by group, by sample type), the socket information, the channel properties and sample-editor
// importers of the grouping families, and the text export's data-row style sheet.

#include "analysis/framework/impGrouping.h"
#include "analysis/framework/impStandard.h"
#include "analysis/framework/impStandardSampleSource.h"
#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace GroupingModel {

using BaseModel::IChannelProperty;
using BaseModel::TOwnedChannel;
class TGroupingAnlsFilterController;
using TGroupingFilterControllerClass = Rtl::TClass;

class TGroupingAnalysis : public MeltModel::TEMBaseMeltAnalysis,
                          public virtual IGroupingAnalysis,
                          public AnalysisModel::IAnalysisFilterControllerSource {
    TN_CLASS(TGroupingAnalysis, MeltModel::TEMBaseMeltAnalysis, IGroupingAnalysis,
             AnalysisModel::IAnalysisFilterControllerSource)
public:
    // The socket information list answers for the analysis as its own interface.
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TEMBaseMeltAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TEMBaseMeltAnalysis::_Release(); }

    ~TGroupingAnalysis() override;
    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 9; }

    // IGroupingAnalysis
    bool GetAlgoOptimizeMeltTemp() override { return FAlgoOptimizeMeltTemp; }
    void SetAlgoOptimizeMeltTemp(bool value) override;
    Rtl::Intf<BaseModel::IEMList> GetGroups() override { return FGroups; }
    Rtl::Intf<IGroupingSample> GetGroupingSample(std::int32_t index) override;
    double GetMaxMeltTemp() override;
    double GetMinMeltTemp() override;
    std::string GetSampleClass() override { return "GenotypeSample"; }
    Rtl::Intf<IGroupingStandard> GetStandard() override { return FStandard; }
    TgrStandardMode GetStandardMode() override { return FStandardMode; }
    void SetStandardMode(TgrStandardMode value) override;

    // IAnalysisFilterControllerSource: 0 the group filter, 1 the sample-type filter; another index is a range
    // error.
    std::int32_t GetCount() override { return 2; }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetItems(std::int32_t index) override;
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> GetSocketInfoList();

    // Used by the derived analyses and their calculators.
    void AddGroup(const std::string& name, bool notify);
    void CreateDefaultGroups(std::int32_t count, bool weakPositive, bool positiveOrUnknown, bool negative);
    // Binds every standard sample to the group its genotype names; the version does not matter.
    void ResolveStandardSamples(std::uint16_t version);
    void CalculateMinMaxMeltTemp();
    // Stores the reference; derived analyses may react to a new standard.
    virtual void SetStandard(IGroupingStandard* value) { FStandard = value; }

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Derived analyses must answer their subclass of TGroupingAnlsFilterController.
    virtual TGroupingFilterControllerClass GetGroupingFilterControllerClass();
    // The last class version of the derived analysis whose streams hold no group list.
    virtual std::uint16_t GetGroupVersion() { return 0; }
    void DoClear(bool notify, bool deep) override;
    void DoSubsetChanged() override;
    void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                 BaseModel::TModificationType type) override;

private:
    void Announce(const std::string& name) { Modified(AsEMRoot(), name, BaseModel::mtUpdate); }
    void RestoreDefaults();
    std::array<Rtl::Intf<AnalysisModel::IAnalysisFilterController>, 2> FFilterControllers;
    bool FAlgoOptimizeMeltTemp = true;
    Rtl::Intf<BaseModel::IEMList> FGroups;
    double FMaxMeltTemp = -1.0;
    double FMinMeltTemp = -1.0;
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> FSocketInfoList;
    Rtl::Intf<IGroupingStandard> FStandard;
    TgrStandardMode FStandardMode = smNotSet;
};

class TGroupingSample : public MeltModel::TMeltAnalysisSample,
                        public virtual IGroupingSample,
                        public AnalysisModel::IStdSampleSource {
    TN_CLASS(TGroupingSample, MeltModel::TMeltAnalysisSample, IGroupingSample, AnalysisModel::IStdSampleSource)
    TN_FORWARD_IINTERFACE(MeltModel::TMeltAnalysisSample)
public:
    // Read-only, for the panes' columns: "GroupName" and "DisplayGroupName" (both the shown group's name),
    // "Score", "Resolution".
    static const Rtl::TPropertyTable& PublishedProperties();
    // IGroupingSample
    MeltModel::TMeltDetectorCall GetCall() override { return TMeltAnalysisSample::GetCall(); }
    std::string GetGenotype() override;
    Rtl::Intf<AnalysisModel::IGroupingGroup> GetGroup() override { return FGroup; }
    std::string GetGroupName() override;
    bool GetIsControl() override { return GetIsPositiveControl() || GetIsNegativeControl() || GetIsStandardControl(); }
    bool GetIsManualGroup() override { return FManualGroup != nullptr; }
    bool GetIsNegativeControl() override { return GetSampleType() == AnalysisModel::mstNegControl; }
    bool GetIsPositiveControl() override { return GetSampleType() == AnalysisModel::mstPosControl; }
    bool GetIsStandard() override { return FIsStandard; }
    bool GetIsStandardControl() override { return GetSampleType() == AnalysisModel::mstMeltStd; }
    Rtl::Intf<AnalysisModel::IGroupingGroup> GetManualGroup() override { return FManualGroup; }
    double GetResolution() override { return FResolution; }
    double GetScore() override { return FScore; }
    void ClearManualGroup() override;
    AnalysisModel::TGroupingSampleType GetSampleType() override;
    void SetManualGroup(AnalysisModel::IGroupingGroup* group) override;
    void SetIsStandard(bool value) override { FIsStandard = value; }
    // IStdSampleSource
    bool GetIsIncluded() override { return TMeltAnalysisSample::GetIsIncluded(); }
    std::int32_t GetPosition() override { return TMeltAnalysisSample::GetPosition(); }
    std::string GetPosAsStr() override { return TMeltAnalysisSample::GetPosAsStr(); }

    // Only store.
    void SetGroup(AnalysisModel::IGroupingGroup* group) { FGroup = group; }
    void SetResolution(double value) { FResolution = value; }
    void SetScore(double value) { FScore = value; }
    Rtl::Intf<AnalysisModel::IGroupingSampleTypeProperty> GetSampleTypeProp();
    Rtl::Intf<AnalysisModel::IGenotypeSampleProperty> GetGenoProp();

    void ClearCalculations() override;
    std::string GetSampleTypeDesc() override;
    void ClearSampleProperties() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    // The genotype property of the family; none by default.
    virtual std::string GetGenoPropName() { return std::string(); }
    // Derived samples must name the sample-type property of their family.
    virtual std::string GetSampleTypePropName();

private:
    Rtl::Intf<AnalysisModel::IGroupingGroup> FGroup;
    Rtl::Intf<AnalysisModel::IGroupingGroup> FManualGroup;
    double FResolution = 0;
    double FScore = 0;
    bool FIsStandard = false;
    Rtl::Intf<AnalysisModel::IGenotypeSampleProperty> FGenoProp;
    Rtl::Intf<AnalysisModel::IGroupingSampleTypeProperty> FSampleTypeProp;
    bool FGenoPropLooked = false;
    bool FSampleTypePropLooked = false;
};

class TGroupingStandard : public AnalysisModel::TStandard, public IGroupingStandard {
    TN_CLASS(TGroupingStandard, AnalysisModel::TStandard, IGroupingStandard)
    TN_FORWARD_IINTERFACE(AnalysisModel::TStandard)
public:
    std::uint16_t GetClassVersion() override { return 3; }
    // The standard's sample Index; another kind is a cast error, an index beyond the count a range error.
    Rtl::Intf<IGroupingStandardSample> GetStdSample(std::int32_t index) override;
};

class TGroupingStandardSample : public AnalysisModel::TStandardSample, public IGroupingStandardSample {
    TN_CLASS(TGroupingStandardSample, AnalysisModel::TStandardSample, IGroupingStandardSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TStandardSample)
public:
    ~TGroupingStandardSample() override;
    std::vector<double> GetDiffMeltingCurve() override { return FDiffCurve; }
    std::vector<double> GetDiffMeltingTemps() override { return FDiffTemps; }
    std::string GetGenotype() override;
    std::vector<double> GetMeltingCurve() override { return FMeltingCurve; }
    std::vector<double> GetTemperatures() override { return FTemperatures; }
    void SetGroup(AnalysisModel::IGroupingGroup* group) override;
    Rtl::Intf<AnalysisModel::IGroupingGroup> GetGroup() { return FGroup; }

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    void Unbind();
    void handleGroupChange(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                           BaseModel::TModificationType type);
    BaseModel::TModificationEvent GroupHandler() {
        return BaseModel::TModificationEvent::Bind<&TGroupingStandardSample::handleGroupChange>(this);
    }
    std::vector<double> FMeltingCurve;
    std::vector<double> FDiffCurve;
    std::vector<double> FDiffTemps;
    Rtl::Intf<AnalysisModel::IGroupingGroup> FGroup;
    // Whether this sample put its handler on the bound group.
    bool FHandlerInstalled = false;
    std::vector<double> FTemperatures;
    std::string FGenotype;
};

// ---- Per-channel sample properties of the grouping families

class TGroupingChannelSampleTypeProperty : public AnalysisModel::TGroupingSampleTypeProperty,
                                           public BaseModel::IChannelProperty {
    TN_CLASS(TGroupingChannelSampleTypeProperty, AnalysisModel::TGroupingSampleTypeProperty, BaseModel::IChannelProperty)
    TN_FORWARD_IINTERFACE(AnalysisModel::TGroupingSampleTypeProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

class TGenotypeChannelSampleProperty : public AnalysisModel::TGenotypeSampleProperty, public BaseModel::IChannelProperty {
    TN_CLASS(TGenotypeChannelSampleProperty, AnalysisModel::TGenotypeSampleProperty, BaseModel::IChannelProperty)
    TN_FORWARD_IINTERFACE(AnalysisModel::TGenotypeSampleProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

// ---- Sample-editor importers; the prefix is the family's column prefix.

class TGroupingSESampleTypeImporter : public BaseModel::TChannelEnumPropertyImporter,
                                      public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TGroupingSESampleTypeImporter, BaseModel::TChannelEnumPropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelEnumPropertyImporter)
public:
    std::string GetColumnName() override { return FColumnPrefix + ":Sample Type"; }
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<AnalysisModel::TGroupingSampleType>(); }
    std::string GetColumnPrefix() override { return FColumnPrefix; }
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }

private:
    std::string FColumnPrefix;
};

class TGroupingSEGenotypeImporter : public BaseModel::TChannelPropertyImporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TGroupingSEGenotypeImporter, BaseModel::TChannelPropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelPropertyImporter)
public:
    std::string GetColumnName() override { return FColumnPrefix + ":Genotype"; }
    // Any text is a genotype.
    BaseModel::TColumnImportScore DataValidityScore(const BaseModel::TColumnTexts&) override { return BaseModel::cisGood; }
    // A replicate imported with the genotype it already has is no conflict.
    bool ShowReplicateError(const std::string& value, BaseModel::IProperty* property) override;
    std::string GetColumnPrefix() override { return FColumnPrefix; }
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }

private:
    std::string FColumnPrefix;
};

// ---- Filter controllers

class TGroupingAnlsFilterController : public AnalysisModel::TGroupingFilterController {
    TN_CLASS(TGroupingAnlsFilterController, AnalysisModel::TGroupingFilterController)
public:
    std::int32_t GetSampleColor(std::int32_t index) override;
    // The grouping sample at the index of the analysis's sample list; nil outside it or for another kind.
    Rtl::Intf<IGroupingSample> GroupingSample(std::int32_t index);
    // The colour of the caption row of the sample's group name, else the default.
    std::int32_t GroupingSampleColor(std::int32_t index, std::int32_t defaultColor);

protected:
    bool FilterIncludesSamplePrim(std::int32_t row, std::int32_t position) override;

private:
    // The colour of the sample's group row; false when the sample has none.
    bool GroupColor(std::int32_t index, std::int32_t& color);
};

class TGroupingSampleTypeFilterController : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TGroupingSampleTypeFilterController, AnalysisModel::TBaseFilterController)
public:
    void AfterConstruction() override;
    std::string GetDescription() override { return "Sample types"; }
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;
    Rtl::Intf<IGroupingSample> GroupSample(std::int32_t index);
    void updateFilters();

protected:
    bool FilterIncludesSamplePrim(std::int32_t row, std::int32_t position) override;
};

// ---- Socket information: sample name, group, sample type

class TGroupingInfo : public AnalysisModel::TAnalysisInfo {
    TN_CLASS(TGroupingInfo, AnalysisModel::TAnalysisInfo)
public:
    TGroupingInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller);
    std::int32_t GetCount() override { return FSample ? 3 : 0; }
    // Another index than 0..2, or any index of a sample that is no grouping sample, is a range error.
    Rtl::Intf<BaseModel::ISocketInfoItem> GetSocketItems(std::int32_t index) override;

private:
    Rtl::Intf<IGroupingSample> FSample;
};

class TGroupingInfoList : public AnalysisModel::TAnalysisInfoList {
    TN_CLASS(TGroupingInfoList, AnalysisModel::TAnalysisInfoList)
public:
    using TAnalysisInfoList::TAnalysisInfoList;

protected:
    AnalysisModel::TAnalysisInfoClass GetAnalysisInfoClass() override {
        return &AnalysisModel::TAnalysisInfo::Create<TGroupingInfo>;
    }
};

// The captions of the sample types in their order: "Unknown", "PosControl", "NegControl", "MeltStd".
const std::vector<std::string>& SampleTypeCaptions();

// The data-row style sheet of the grouping analyses' text export, for the summary's root element name.
std::string GroupingAnalysisXSL(const std::string& rootName);

} // namespace GroupingModel
