/*
 * Two layers work over one set of data. The info object holds counted references to its property
 * lists, sample information, selected channels and detection format, and caches two lists of
 * visible property types. The facades keep no sample values in fields of their own: a list facade
 * refers to one info object and holds a vector of row facades, and each row facade refers to one
 * sample information. Reads therefore go from list to row to sample information. A facade has
 * nothing to read until its source has been handed to it through its setter, and the two facade
 * interfaces let a caller get back from a classic view to the source behind it.
 */
#pragma once
// The analysis-and-sample information of an experiment: its analysis properties, the sample information per
// position following the detection format's active channels, the selected channels and the available property
// types with their display settings; and the facades through which code that expects the classic sample list
// reads the same information.

#include "model/impCompressable.h"
#include "model/intChannel.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

// Combines the root object's modification, template and streaming behaviour with two interfaces.
// Change reports pass through the protected hooks, with a nested counter for holding back parent
// notification. The detection format, lists and channel set are kept alive by counted references,
// whereas the experiment data source is just pointed at.
class TAnlsAndSampleInfo : public TEMRoot, public IAnlsAndSampleInfo, public IExpDataAware {
    TN_CLASS(TAnlsAndSampleInfo, TEMRoot, IAnlsAndSampleInfo, IExpDataAware)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;
    void BeforeDestruction() override;

    // IAnlsAndSampleInfo
    std::int32_t GetSampleInfoCount() override;
    void SetSampleInfoCount(std::int32_t count) override;
    // A list error "Index %d out of bounds." outside 0 .. count - 1.
    Rtl::Intf<ISampleInfo> GetSampleInfo(std::int32_t index) override;
    // Hands out the held list itself, not a copy, so a change made through the result is a change
    // to this object's list. The other one-line getters that return an interface work the same
    // way.
    Rtl::Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() override { return FAvailableAnalysisPropertyTypes; }
    Rtl::Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() override { return FAvailableSamplePropertyTypes; }
    Rtl::Intf<ISampleInfo> FindSampleInfo(const std::string& positionText) override;
    Rtl::Intf<IEMIntegerSet> GetSelectedChannels() override;
    // The qualified call matters: an unqualified BeginUpdate here would call this override again
    // and never end. The same holds for EndUpdate and for the forwards in the list facade.
    void BeginUpdate() override { TEMRoot::BeginUpdate(); }
    void EndUpdate() override { TEMRoot::EndUpdate(); }
    std::int32_t GetActiveChannelCount() override;
    std::string GetActiveChannelName(std::int32_t index) override;
    Rtl::Intf<IPropertyList> GetAnalysisProperties() override { return FAnalysisProperties; }
    Rtl::Intf<IDetectionFormat> GetDetectionFormat() override { return FDetectionFormat; }
    Rtl::Intf<Rtl::IInterface> GetSampleInfoList() override { return FSampleInfoList; }
    std::string GetVisibleSelectorFilter() override { return FVisibleSelectorFilter; }
    std::string GetVisibleWorkflow() override { return FVisibleWorkflow; }
    void SetDetectionFormat(IDetectionFormat* format) override;
    void SetVisibleSelectorFilter(const std::string& value) override;
    // Stores the text and nothing else: no modification is reported from here and the
    // visible-types caches stay as they are.
    void SetVisibleWorkflow(const std::string& value) override { FVisibleWorkflow = value; }
    void EnableParentNotification() override {
        // Inhibit and enable calls nest, so two inhibits followed by one enable leave the counter
        // at 1, still inhibited. The test keeps a surplus enable from taking the counter to -1,
        // where the next inhibit would only bring it back to 0 and have no effect.
        if (FParentNotificationInhibit > 0) --FParentNotificationInhibit;
    }
    void InhibitParentNotification() override { ++FParentNotificationInhibit; }
    Rtl::Intf<ISampleInfo> FindSampleInfoByProperty(const std::string& typeName, const std::string& text,
                                                    std::int32_t channel) override;
    Rtl::Intf<ISampleInfo> FindSampleInfoAt(std::int32_t position) override;
    bool HasPosAsStr(const std::string& text) override;
    void UpdatePropertyTypeReadOnly(bool checkExperiment) override;
    // Slot 0 is the selector's list and slot 1 the table's, the same numbering that
    // HasVisibleTypes uses.
    Rtl::Intf<IPropertyTypeList> VisibleSelectorSamplePropertyTypes() override { return VisibleTypes(0); }
    Rtl::Intf<IPropertyTypeList> VisibleTableSamplePropertyTypes() override { return VisibleTypes(1); }

    // IExpDataAware
    void SetExpData(IExperimentDataSource* data) override;
    // Returns a borrowed pointer, which is null while no data source is set. The caller gets no
    // reference with it and must not release it.
    IExperimentDataSource* GetExpData() const { return FExpData; }

    // The root's operations that this class changes.
    void ApplyDefault() override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void AfterApplyTemplate(IEMTemplate* aTemplate) override;
    // EEMException 1046 without an object class; a deep clone also takes the detection format.
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool deep) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Whether a visible-types cache is built (0: selector, 1: table); for the tests.
    bool HasVisibleTypes(int index) const { return static_cast<bool>(FVisibleTypes[index]); }

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    void OnFormatChanged(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName, TModificationType type);
    void SyncAnalysisProperties();
    void FollowFormat();
    // The index picks an entry of FVisibleTypes, so 0 and 1 are the valid values.
    Rtl::Intf<IPropertyTypeList> VisibleTypes(int index);
    // Gives the concrete set as a bare pointer, without a reference for the caller. Use it within
    // a call and don't store it, since FSelectedChannels is what keeps the object alive.
    TEMIntegerSet* Selected();
    // Typed access to the list that FSampleInfoList holds as a plain interface. The pointer
    // carries no reference, so it must not outlive that field's hold on the list.
    ISampleInfoList* InfoList();

    // An empty slot means that the list has not been built, which is what HasVisibleTypes reports.
    // Anything that alters which types are visible has to empty the slots, or callers go on
    // getting the old list.
    Rtl::Intf<IPropertyTypeList> FVisibleTypes[2];
    // Depth of nested inhibit calls; 0 means that parent notification is not held back. It never
    // goes below 0.
    std::int32_t FParentNotificationInhibit = 0;
    Rtl::Intf<IPropertyList> FAnalysisProperties;
    Rtl::Intf<IPropertyTypeList> FAvailableAnalysisPropertyTypes;
    Rtl::Intf<IPropertyTypeList> FAvailableSamplePropertyTypes;
    Rtl::Intf<IDetectionFormat> FDetectionFormat;
    // Nothing here keeps the data source alive, so the pointer must be replaced or cleared through
    // SetExpData before the source is destroyed.
    IExperimentDataSource* FExpData = nullptr; // not counted
    // Held as the base interface, the form in which GetSampleInfoList hands it out; code in this
    // class that needs the list's own operations goes through InfoList.
    Rtl::Intf<Rtl::IInterface> FSampleInfoList;
    Rtl::Intf<IEMRoot> FSelectedChannels;
    std::string FVisibleSelectorFilter;
    std::string FVisibleWorkflow;
};

// Lets code that holds a classic sample row query for the sample information behind it, or point
// the row at another one.
struct ISampleFacade : Rtl::IInterface {
    TN_INTERFACE(ISampleFacade, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED4}");
    virtual Rtl::Intf<ISampleInfo> GetSampleInfo() = 0;
    virtual void SetSampleInfo(ISampleInfo* info) = 0;
};

// The same way back for the whole list: from the classic list to the info object that supplies its
// rows.
struct ISampleListFacade : Rtl::IInterface {
    TN_INTERFACE(ISampleListFacade, "{FD21136D-A9D8-4A8E-83D2-F95AED3D3703}");
    virtual Rtl::Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() = 0;
    virtual void SetAnlsAndSampleInfo(IAnlsAndSampleInfo* info) = 0;
};

// One sample information as a classic sample (class TSampleFacade).
class TSampleFacade : public TEMRoot, public ISampleFacade, public IEMSample, public IEMSamplePosition {
    TN_CLASS(TSampleFacade, TEMRoot, ISampleFacade, IEMSample, IEMSamplePosition)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // The names a classic sample publishes, so that lists and reports bind a facade row like a sample row.
    static const Rtl::TPropertyTable& PublishedProperties();
    Rtl::Intf<ISampleInfo> GetSampleInfo() override { return FSampleInfo; }
    void SetSampleInfo(ISampleInfo* info) override;

    std::string GetName() override;
    void SetName(const std::string& value);
    // A row keeps no summary or run results, so there is nothing to clear. For the same reason the
    // run error getters answer 0 and the matching value and temperature changes come back empty.
    void ClearSummaryInfo() override {}
    bool GetEmptyPosition() override;
    std::uint8_t GetFirstRunError() override { return 0; }
    std::string GetMatchingValue() override { return {}; }
    std::vector<double> GetMaxTempChange() override { return {}; }
    std::string GetNotes() override;
    std::string GetPosAsStr() override;
    std::int32_t GetPosition() override;
    std::int32_t GetReplicateOf() override;
    std::int32_t GetRunErrorCount() override { return 0; }
    // Always null, as is _Acquisitions, so a caller that walks targets or acquisitions must test
    // the result before using it.
    Rtl::Intf<IEMList> GetSampleTargets() override { return nullptr; }
    bool NameOK(const std::string& name, std::string& message) override;
    std::int32_t Order(TSampleListSortOrder sortOrder) override;
    void SetEmptyPosition(bool value) override;
    void SetNotes(const std::string& value) override;
    // Writes to the position, as text or as number, are accepted and dropped without an exception.
    // A caller that sets a position and reads it back gets whatever the getter delivers, not the
    // value it wrote.
    void SetPosAsStr(const std::string&) override {}
    void SetPosition(std::int32_t) override {}
    Rtl::Intf<IEMList> _Acquisitions() override { return nullptr; }

private:
    Rtl::Intf<IProperty> Prop(const char* typeName);
    // The counted reference keeps the sample information alive for as long as the row exists, even
    // if the list it came from lets go of it.
    Rtl::Intf<ISampleInfo> FSampleInfo;
};

// The sample information of an analysis-and-sample info as a classic, read-only sample list.
class TSampleListFacade : public TEMRoot, public ISampleListFacade, public IEMList, public ISampleList, public ISamplePosList {
    TN_CLASS(TSampleListFacade, TEMRoot, ISampleListFacade, IEMList, ISampleList, ISamplePosList)
    TN_EMROOT_FORWARDS_ONLY(TEMRoot)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMRoot::QueryInterface(iid, obj); }
    // Every interface of this object shares the root's single reference count, so a reference
    // taken through any one of them keeps the whole object alive.
    std::int32_t _AddRef() override { return TEMRoot::_AddRef(); }
    std::int32_t _Release() override { return TEMRoot::_Release(); }
    void AssignTo(Rtl::TPersistent* dest) override { TEMRoot::AssignTo(dest); }
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TEMRoot::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TEMRoot::AssignIntfTo(dest); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TEMRoot::Clone(copy); }
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return TEMRoot::Equals(other); }
    Rtl::TObject* GetAsObject() override { return this; }
    // Compares addresses against this object. The overload for interfaces is left to the root,
    // because pointers to different interfaces of one object can differ.
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TEMRoot::SameInstance(other); }
    using BaseRuntime::TIntfPersistent::SameInstance;
    void ApplyTemplate(IEMTemplate* t) override { TEMRoot::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* t, Rtl::TStrings* r) override { return TEMRoot::CanApplyTemplate(t, r); }
    void ClearModified() override { TEMRoot::ClearModified(); }
    void Finalize() override { TEMRoot::Finalize(); }
    void BeforeDestruction() override;

    // ISampleListFacade
    Rtl::Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return FInfo; }
    void SetAnlsAndSampleInfo(IAnlsAndSampleInfo* info) override;

    // IEMList: reading only; the changing operations raise.
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    Rtl::Intf<IEMRoot> ByObjectName(const std::string& name) override;
    void Delete(std::int32_t index, bool notify = true) override;
    void Exchange(std::int32_t i, std::int32_t j) override;
    // No spare room is reported: with 96 rows both capacity and count are 96.
    std::int32_t GetCapacity() override { return GetCount(); }
    std::int32_t GetCount() override;
    Rtl::TDuplicates GetDuplicates() override { return Rtl::dupAccept; }
    Rtl::Intf<IEMRoot> GetItems(std::int32_t index) override;
    bool GetOwnsItems() override { return false; }
    bool GetSorted() override { return false; }
    std::string GetTemplateDisabler() override { return {}; }
    std::int32_t IndexOf(IEMRoot* item) override;
    std::int32_t IndexOfName(const std::string& name) override;
    void InitNewObject(IEMRoot* item) override;
    void Insert(std::int32_t index, IEMRoot* item) override;
    void Move(std::int32_t from, std::int32_t to) override;
    std::int32_t Remove(IEMRoot* item) override;
    void SetCapacity(std::int32_t value) override;
    void SetDuplicates(Rtl::TDuplicates value) override;
    void SetItems(std::int32_t index, IEMRoot* item) override;
    // Ignored without an exception, like the two setters after it. After SetSorted(true),
    // GetSorted still answers false, so callers can't rely on the setting having taken effect.
    void SetOwnsItems(bool) override {}
    void SetSorted(bool) override {}
    void SetTemplateDisabler(const std::string&) override {}

    // ISampleList
    std::vector<std::int32_t> GetSamplePositions() override;
    std::int32_t IndexOfPosition(std::int32_t position) override;
    Rtl::Intf<IEMSample> GetByPosition(std::int32_t position) override;
    Rtl::Intf<IEMSample> GetSampleItems(std::int32_t index) override;
    Rtl::Intf<IEMSample> GetByPositionAsStr(const std::string& text) override;
    // A constant that is not worked out from the rows' names, so it can't be used to size a name
    // column.
    std::int32_t MaxNameLength() override { return 0; }
    void SetSampleItems(std::int32_t index, IEMSample* sample) override;

    // ISamplePosList
    Rtl::Intf<IEMSamplePosition> GetPosItem(std::int32_t index) override;

private:
    // Has the same parameters as the info object's OnFormatChanged, the shape of a change
    // notification: who sent it, which object and property changed, and how.
    void OnInfoChanged(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName, TModificationType type);
    Rtl::Intf<TSampleFacade> Facade(std::int32_t index);
    // Counted, so the info object can't disappear while this list still reads from it.
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
    // Counted references to the row objects; a row that a caller still holds survives its removal
    // from this vector.
    std::vector<Rtl::Intf<TSampleFacade>> FFacades;
};

} // namespace BaseModel
