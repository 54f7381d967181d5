#pragma once
// The older sample editor and its generic parts: sample targets, target siblings (with their weak
// back-reference to the target that owns them), the Tm-peak sibling, the sample modules and their list with its
// name index, and the editors of the two instrument families. Registered with the schema by name while the
// library is loaded (EnsureSampleEditorClasses puts back what a schema service that unloaded took away).

#include "model/conversion/sampleeditor/intSampleEditor.h"

#include "foundation/base/objects/QblMultiCastEvents.h"
#include "model/impDUDuvModel.h"
#include "model/impCompressable.h"
#include "model/intChannel.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impZDSample.h"

#include <cstdint>
#include <map>
#include <string>

namespace SampleEditConversion {

// ---- Sample targets and siblings

class TEMBaseSampleTarget : public BaseModel::TEMNamedObject, public IEMBaseSampleTarget {
    TN_CLASS(TEMBaseSampleTarget, BaseModel::TEMNamedObject, IEMBaseSampleTarget)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TEMBaseSampleTarget() override;
    void BeforeDestruction() override;

    void AddDestructionNotification(const TDestructionEvent& handler) override;
    void ApplyConcentration(double) override {}
    void ApplyOldSampleType(TTNSampleEnum) override {}
    std::int32_t GetChannel() override { return FChannel; }
    void MakeReplicate(IEMBaseSampleTarget* other) override;
    void RemoveDestructionNotification(const TDestructionEvent& handler) override;
    void SetChannel(std::int32_t value) override;
    // Copies the channel (and, in descendants, what the analysis needs) into the other target.
    virtual void AssignSimplePropsTo(IEMBaseSampleTarget* other);
    std::int32_t DestructionHandlerCount() const;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    std::int32_t FChannel = 0;

private:
    BaseRuntime::TMulticastEvents* FDestructionHandlers = nullptr;
};

class TEMSampleTarget : public TEMBaseSampleTarget, public IEMSampleTarget {
    TN_CLASS(TEMSampleTarget, TEMBaseSampleTarget, IEMSampleTarget)
    TN_FORWARD_IINTERFACE(TEMBaseSampleTarget)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Constructed() override;
    Rtl::Intf<IEMTargetSiblingList> GetSiblings() override;
    void ClearModified() override;
    void Assign(Rtl::TPersistent* source) override;
    void ApplyConcentration(double value) override;
    void ApplyOldSampleType(TTNSampleEnum value) override;
    void MakeReplicate(IEMBaseSampleTarget* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IEMList> FSiblings;
};

class TEMTargetSibling : public TEMBaseSampleTarget, public IEMTargetSibling {
    TN_CLASS(TEMTargetSibling, TEMBaseSampleTarget, IEMTargetSibling)
    TN_FORWARD_IINTERFACE(TEMBaseSampleTarget)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TEMTargetSibling() override;
    void BeforeDestruction() override;
    // The shared target's name and channel (empty and -1 without one).
    std::string GetName() override;
    void SetName(const std::string& value) override;
    std::int32_t GetChannel() override;
    void SetChannel(std::int32_t value) override;
    Rtl::Intf<IEMBaseSampleTarget> GetSharedSibling() override;
    void SetSharedSibling(IEMBaseSampleTarget* target) override;
    virtual void InitSharedSibling(IEMBaseSampleTarget* target) { SetSharedSibling(target); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    void handleSiblingDestruction(IEMRoot* dying);
    IEMBaseSampleTarget* FSharedSibling = nullptr; // not counted: the target owns this sibling
};

class TEMTypedTargetSibling : public TEMTargetSibling, public IEMTypedTargetSibling {
    TN_CLASS(TEMTypedTargetSibling, TEMTargetSibling, IEMTypedTargetSibling)
    TN_FORWARD_IINTERFACE(TEMTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    static std::uint16_t StaticClassVersion() { return 2; }
    std::string GetSampleTypeDesc() override;
    std::string GetSampleTypeName() override;
    std::uint8_t GetSampleTypeOrd() override;
    void SetSampleTypeDesc(const std::string& value) override;
    void SetSampleTypeName(const std::string& value) override;
    void SetSampleTypeOrd(std::uint8_t value) override;
    const Rtl::TTypeInfo* GetSampleTypeInfo() override;
    virtual void LoadOldSampleType(const std::string& text) { SetSampleTypeName(text); }
    void AssignSimplePropsTo(IEMBaseSampleTarget* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

class TEMTmPeakTargetSibling : public TEMTypedTargetSibling, public IEMTmPeakTargetSibling {
    TN_CLASS(TEMTmPeakTargetSibling, TEMTypedTargetSibling, IEMTmPeakTargetSibling)
    TN_FORWARD_IINTERFACE(TEMTypedTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    TTmPeakSampleType GetSampleType() override { return FSampleType; }
    void SetSampleType(TTmPeakSampleType value) override;
    std::uint8_t GetSampleTypeOrd() override { return FSampleType; }
    // Values above the enumeration are ignored.
    void SetSampleTypeOrd(std::uint8_t value) override;
    const Rtl::TTypeInfo* GetSampleTypeInfo() override { return Rtl::TypeInfo<TTmPeakSampleType>(); }
    void ApplyOldSampleType(TTNSampleEnum value) override;
    void LoadOldSampleType(const std::string&) override { SetSampleType(mtUnknown); }

private:
    TTmPeakSampleType FSampleType = mtUnknown;
};

// ---- Lists

class TEMSampleTargetList : public BaseModel::TEMList, public IEMSampleTargetList {
    TN_CLASS(TEMSampleTargetList, BaseModel::TEMList, IEMSampleTargetList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    void Constructed() override;
    Rtl::Intf<IEMSampleTarget> GetTargetItems(std::int32_t index) override;
    Rtl::Intf<IEMSampleTarget> GetTargetsByChannel(std::int32_t channel) override;
    void MakeReplicate(IEMSampleTargetList* other) override;
    void SetTargetItems(std::int32_t index, IEMSampleTarget* target) override;
};

class TEMTargetSiblingList : public BaseModel::TEMList, public IEMTargetSiblingList {
    TN_CLASS(TEMTargetSiblingList, BaseModel::TEMList, IEMTargetSiblingList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IEMTargetSibling> GetSiblings(std::int32_t index) override;
    void MakeReplicate(IEMTargetSiblingList* other) override;
    void SetSiblings(std::int32_t index, IEMTargetSibling* sibling) override;
    Rtl::Intf<IEMTargetSibling> SiblingByType(const std::string& name) override;
};

// ---- Sample modules

class TEMSampleModule : public BaseModel::TEMRoot, public IEMSampleModule {
    TN_CLASS(TEMSampleModule, BaseModel::TEMRoot, IEMSampleModule)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() override { return FAnalysisType; }
    void SampleListChanged(Rtl::TObject*, const std::string&, BaseStore::TModificationType) override {}
    void SetAnalysisType(BaseModel::IAnalysisType* value) override { FAnalysisType = value; }
    // The name of the analysis type's analysis object class; empty without one.
    std::string AnalysisClassName();
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<BaseModel::IAnalysisType> FAnalysisType;
};

class TEMSampleModuleList : public BaseModel::TEMList, public IEMSampleModuleList {
    TN_CLASS(TEMSampleModuleList, BaseModel::TEMList, IEMSampleModuleList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    // Only sample modules (EEMException 7123); the module's analysis class name enters the name index, where a
    // name already present is refused with the text list's duplicate error (the module stays in the list).
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    // Removes the module's name and moves the positions of the modules after it down by one.
    void Delete(std::int32_t index, bool notify = true) override;
    void ApplyDefault() override;
    std::int32_t IndexOfAnalysisClassName(const std::string& name) override;
    Rtl::Intf<IEMSampleModule> GetModules(std::int32_t index) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::map<std::string, std::int32_t> FNameIndex; // upper-case analysis class name -> position
};

// ---- The editors

class TSampleEditor : public BaseModel::TSampleList, public BaseModel::IExpDataAware {
    TN_CLASS(TSampleEditor, BaseModel::TSampleList, BaseModel::IExpDataAware)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleList)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    static std::uint16_t StaticClassVersion() { return 5; }
    static constexpr std::uint32_t TemplateOption = 16;
    static constexpr std::uint32_t CollectErrorsOption = 32;

    void Constructed() override;
    void BeforeDestruction() override;

    // ISampleEditor
    void ClearSummaryInfo() override;
    Rtl::Intf<IEMRoot> CreateSample() override;
    Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() override { return FDetectionFormat; }
    std::string GetChemistryTag() override { return FChemistryTag; }
    std::string GetColorCompID() override { return FColorCompID; }
    std::string GetContainerId() override { return FContainerId; }
    std::string GetLotNo() override { return FLotNo; }
    Rtl::Intf<IEMList> GetSampleModules() override { return FSampleModules; }
    void InitDetectionFormat(BaseModel::IDetectionFormat* format) override;
    void SetChemistryTag(const std::string& value) override;
    void SetColorCompId(const std::string& value) override;
    void SetContainerId(const std::string& value) override;
    bool SetDetectionFormat(BaseModel::IDetectionFormat* format) override;
    void SetLotNo(const std::string& value) override;
    Rtl::Intf<BaseModel::IEMIntegerSet> GetSelectedChannels() override;
    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() override { return FExpData; }
    // IExpDataAware
    void SetExpData(BaseModel::IExperimentDataSource* data) override { FExpData = data; }

    virtual void ContainerIdChanged() {}
    // A new target of that channel; the name (the channel's wavelength description, or the channel number
    // when that is empty) is given to it, and one sibling per module when modules are given.
    virtual Rtl::Intf<IEMSampleTarget> CreateSampleTarget(IEMRoot* sample, std::int32_t channel, const std::string& name,
                                                          IEMSampleModuleList* modules);

    void InitNewObject(IEMRoot* item) override;
    void Assign(Rtl::TPersistent* source) override;
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool deep) override;
    void ApplyDefault() override;
    void ClearModified() override;
    void Delete(std::int32_t index, bool notify = true) override { TSampleList::Delete(index, notify); }
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void SaveSummary(BaseStore::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    Rtl::Intf<BaseModel::TEMIntegerSet> SelectedChannelSet() { return FSelectedChannels; }
    BaseRuntime::IQblStreamable* Streamable() { return static_cast<BaseRuntime::IQblStreamable*>(this); }

    // Whether two formats offer the same wavelengths; details names the first difference.
    static bool FormatsMatch(BaseModel::IDetectionFormat* templateFormat, BaseModel::IDetectionFormat* own,
                             std::string& details);

protected:
    void DoClear(bool notify, bool deep) override;
    // The schema name of the editor's sample class.
    virtual std::string SampleClassName();

    std::string FChemistryTag;
    std::string FColorCompID;
    std::string FContainerId;
    std::string FLotNo;

private:
    Rtl::Intf<BaseModel::IDetectionFormat> FDetectionFormat;
    Rtl::Intf<BaseModel::IDetectionFormat> FRememberedFormat;
    Rtl::Intf<IEMList> FSampleModules;
    Rtl::Intf<BaseModel::TEMIntegerSet> FSelectedChannels;
    Rtl::Intf<BaseModel::IExperimentDataSource> FExpData;
};

class TATSampleEditor : public TSampleEditor, public IATSampleEditor {
    TN_CLASS(TATSampleEditor, TSampleEditor, IATSampleEditor)
    TN_FORWARD_IINTERFACE(TSampleEditor)
public:
    void ApplyDefault() override { TSampleEditor::ApplyDefault(); }
};

class TVKTSampleEditor : public TATSampleEditor, public IVKTSampleEditor {
    TN_CLASS(TVKTSampleEditor, TATSampleEditor, IVKTSampleEditor)
    TN_FORWARD_IINTERFACE(TATSampleEditor)

protected:
    std::string SampleClassName() override { return "VKTSample"; }
};

class TTNSampleEditor : public TATSampleEditor, public ITNSampleEditor {
    TN_CLASS(TTNSampleEditor, TATSampleEditor, ITNSampleEditor)
    TN_FORWARD_IINTERFACE(TATSampleEditor)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string GetKestrelBatchId() override { return FKestrelBatchId; }
    bool GetValidCarouselId() override { return true; }
    void SetKestrelBatchId(const std::string& value) override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    std::string SampleClassName() override { return "EMSample"; }

private:
    std::string FKestrelBatchId;
};

namespace impSampleEditor {
// Registers the editor's schema names, aliases and short names that the schema does not hold (a schema service
// that unloaded empties the registry).
void EnsureSampleEditorClasses();
void EnsureRelQuantClasses();
void EnsureGroupingClasses();
// Raises an EEMException of severity Warning.
[[noreturn]] void RaiseWarning(const std::string& text, std::int32_t errorNo);
// Reports through the framework's error handler without a dialog (the debug output without a framework).
void ReportSilentError(std::uint32_t errorNo, BaseRuntime::TNelkoExceptionSeverity severity, const std::string& text);
} // namespace impSampleEditor

} // namespace SampleEditConversion
