#pragma once
// The sample table of an experiment: one sample information per container position with its sample-level
// properties and, per detection channel, its channel properties, all made on demand from the property types the
// experiment offers. The general properties every experiment has (position, replicate-of, name, notes, subsets,
// target name) and the propagation that keeps replicated values equal within a replicate group (a master
// sample and the samples naming it) live here too.

#include "model/intRun.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSample.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace BaseModel {

class TSampleInfo;
class TGeneralReplicateProperty;

struct IChannelPropertiesList : Rtl::IInterface {
    TN_INTERFACE(IChannelPropertiesList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA0}");
    // Nil when the channel has no list yet.
    virtual Rtl::Intf<IPropertyList> GetChannelProperties(std::int32_t channel) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual void SetChannelProperties(std::int32_t channel, IPropertyList* list) = 0;
};

struct ISampleInfoList : Rtl::IInterface {
    TN_INTERFACE(ISampleInfoList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA1}");
    virtual std::int32_t GetSampleCount() = 0;
    // Made on first use; EEMException 1074 outside 0 .. SampleCount - 1.
    virtual Rtl::Intf<ISampleInfo> GetSampleInfo(std::int32_t index) = 0;
    virtual std::int32_t GetActiveChannelCount() = 0;
    virtual Rtl::Intf<ISampleInfo> GetByPosAsStr(const std::string& text) = 0;
    virtual Rtl::Intf<ISampleInfo> GetByPosition(std::int32_t position) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetDefaultChannelPropertyTypes() = 0;
    virtual Rtl::Intf<IPropertyTypeList> GetDefaultSamplePropertyTypes() = 0;
    virtual void SetActiveChannelCount(std::int32_t value) = 0;
    virtual void SetDefaultChannelPropertyTypes(IPropertyTypeList* types) = 0;
    virtual void SetDefaultSamplePropertyTypes(IPropertyTypeList* types) = 0;
    virtual void SetSampleCount(std::int32_t value) = 0;
    virtual void ApplyDefault() = 0;
    virtual bool HasPosAsStr(const std::string& text) = 0;
};

struct IGeneralPositionProperty : Rtl::IInterface {
    TN_INTERFACE(IGeneralPositionProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA2}");
};
// A replicate reference the sample information refuses (a position outside the samples, or a chain).
TN_DECLARE_EXCEPTION(EInvalidReplicate, EEMException);
struct IGeneralReplicateProperty : Rtl::IInterface {
    TN_INTERFACE(IGeneralReplicateProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA3}");
    // -1: neither master nor replicate; the own position: a master; else the master's position.
    virtual std::int32_t GetReplOf() = 0;
    virtual void SetReplOf(std::int32_t value) = 0;
};
struct INameProperty : Rtl::IInterface {
    TN_INTERFACE(INameProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA4}");
};
struct IGeneralNameProperty : Rtl::IInterface {
    TN_INTERFACE(IGeneralNameProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA5}");
};
struct IGeneralNotesProperty : Rtl::IInterface {
    TN_INTERFACE(IGeneralNotesProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA6}");
};
struct IGeneralSubsetProperty : Rtl::IInterface {
    TN_INTERFACE(IGeneralSubsetProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA7}");
};
struct ITargetNameProperty : Rtl::IInterface {
    TN_INTERFACE(ITargetNameProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA8}");
};

// The properties of one model object (class id "PropertyList"), held in an owning model list whose changes
// reach the property list's owner.
class TPropertyList : public TEMRoot, public IPropertyList {
    TN_CLASS(TPropertyList, TEMRoot, IPropertyList)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IProperty> GetItems(std::int32_t index) override;
    Rtl::Intf<IProperty> GetValues(const std::string& typeName) override;
    std::int32_t AddProperty(IProperty* property) override;
    void ApplyDefaults() override;
    Rtl::Intf<IProperty> PropertyByType(IPropertyType* type) override;
    Rtl::Intf<IProperty> PropertyByTypeName(const std::string& typeName) override;
    void RemoveProperty(IProperty* property) override;
    bool GetSorted() override { return FSorted; }
    // Turning it on orders the properties by type name at once (stable for equal names).
    void SetSorted(bool value) override;
    Rtl::TDuplicates GetDuplicates() override { return FDuplicates; }
    // Checked when a property is added: dupIgnore keeps the present one, dupError raises EListError.
    void SetDuplicates(Rtl::TDuplicates value) override { FDuplicates = value; }
    void BeginUpdate() override { TEMRoot::BeginUpdate(); }
    void EndUpdate() override { TEMRoot::EndUpdate(); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // EEMException 1047 when an entry cannot be streamed (before anything is written).
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // Entry i as a sample property (nil where it is none).
    ISampleProperty* SamplePropertyAt(std::int32_t index) { return FSampleItems[static_cast<std::size_t>(index)].get(); }
    // Whether a property of the list wants to hear of changes outside its replicate group (asked when the
    // property joins the list).
    bool AnyWantsNotification() const { return FAnyWants; }
    // The same for changes that are not replicate changes.
    bool AnyWantsOtherNotification() const { return FAnyWantsOther; }
    // How many of the properties that want to hear of changes want only replicate changes, and the one of them
    // that is a plain replicate entry (nil unless it is the only one).
    std::int32_t ReplicateListeners() const { return FReplicateListeners; }
    TGeneralReplicateProperty* PlainReplicateListener() const { return FPlainReplicateListener; }
    // The sample whose list this is, told when the two above change (not counted; nil: none known).
    void SetWalkOwner(TSampleInfo* info) { FWalkOwner = info; }

private:
    void Reindex();
    // Announces a change of what the walks rely on unless told not to (a reindex announces once at its end).
    void Append(const Rtl::Intf<IEMRoot>& item, bool announce = true);
    Rtl::Intf<IEMList> FList;
    // The list's items as properties and as sample properties, for the walks every change makes.
    std::vector<Rtl::Intf<IProperty>> FItems;
    std::vector<Rtl::Intf<ISampleProperty>> FSampleItems;
    bool FAnyWants = false;
    bool FAnyWantsOther = false;
    std::int32_t FReplicateListeners = 0;
    TGeneralReplicateProperty* FPlainReplicateListener = nullptr;
    TSampleInfo* FWalkOwner = nullptr;
    // Insertion order unless sorted: the stored order of older files stays as it was written.
    bool FSorted = false;
    Rtl::TDuplicates FDuplicates = Rtl::dupAccept;
};

// A property list that hands the experiment's data to its properties (class id "ExpPropList").
class TExpAwarePropertyList : public TPropertyList, public IExpDataAware {
    TN_CLASS(TExpAwarePropertyList, TPropertyList, IExpDataAware)
    TN_FORWARD_IINTERFACE(TPropertyList)
public:
    IExperimentDataSource* GetExpData() { return FExpData; }
    void SetExpData(IExperimentDataSource* data) override;

private:
    // Not counted: the experiment outlives its lists.
    IExperimentDataSource* FExpData = nullptr;
};

class TChannelPropertiesList : public TEMRoot, public IChannelPropertiesList, public IExpDataAware {
    TN_CLASS(TChannelPropertiesList, TEMRoot, IChannelPropertiesList, IExpDataAware)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    void Constructed() override;
    Rtl::Intf<IPropertyList> GetChannelProperties(std::int32_t channel) override;
    std::int32_t GetCount() override { return FList->GetCount(); }
    void SetChannelProperties(std::int32_t channel, IPropertyList* list) override;
    void SetExpData(IExperimentDataSource* data) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // Channel's list as GetChannelProperties finds it, without a reference, and the same list as one of ours
    // (nil where it is another kind): the walks every change of a table makes over all its samples.
    std::int32_t ListCount() const { return static_cast<std::int32_t>(FLists.size()); }
    IPropertyList* ListAt(std::int32_t channel, TPropertyList*& own) const {
        own = nullptr;
        if (channel < 0 || channel >= static_cast<std::int32_t>(FLists.size())) return nullptr;
        own = FOwnLists[static_cast<std::size_t>(channel)];
        return FLists[static_cast<std::size_t>(channel)].get();
    }
    // The sample whose channel lists these are, told when they change (not counted).
    void SetWalkOwner(TSampleInfo* info) { FWalkOwner = info; }

private:
    void Reindex();
    Rtl::Intf<IEMList> FList;
    // The inner list's entries as property lists (nil where a channel has none).
    std::vector<Rtl::Intf<IPropertyList>> FLists;
    std::vector<TPropertyList*> FOwnLists;
    IExperimentDataSource* FExpData = nullptr; // not counted
    TSampleInfo* FWalkOwner = nullptr;
};

// One change as every sample information of a table sees it, worked out once per change.
struct TSampleChange {
    IProperty* Changed = nullptr;
    Rtl::Intf<ISampleProperty> Source;
    std::string TypeName;
    bool IsReplicateType = false; // the type names of replicate and position entries, compared once
    bool IsPositionType = false;
    bool IsReplicate = false;
    bool HasData = false;
    std::int32_t SourceBase = -1; // the base position of the changed property's sample
    std::int32_t Channel = -1;    // the changed property's channel; -1 for a sample-level property
    // A replicate entry's change: whether the changed entry is one (its position and new master as they were
    // when the change began).
    bool ReplicateKnown = false;
    std::int32_t SourcePosition = -1;
    std::int32_t NewReplOf = -1;
};

// What a table's walk over its samples knows of one sample without looking at it: whether a change made in another
// replicate group leaves the sample alone. For a change of a property that is neither a replicate nor a position
// entry that is a matter of the lists that hear of such changes; for a replicate entry's change, of the sample's
// own replicate entry, which acts only when the change names it as master, when it is the changed sample's entry
// or when it is a master itself (it may have lost its last replicate). Made by TSampleInfoList's walk index from
// the sample's state; every change of that state is announced (see TSampleInfo::WalkStateChanged), so that the
// entry is made again before it is used.
struct TSampleWalkEntry {
    Rtl::IInterface* Identity = nullptr; // the item as the table stores it (no reference)
    TSampleInfo* Own = nullptr;          // nil: an item of another kind or of other data, always told
    bool Always = true;                  // told of every change (nothing known of it)
    bool SampleQuiet = false;            // its sample-level list ignores changes of other groups
    bool ChannelsKnown = false;
    std::uint64_t QuietChannels = 0; // bit c: the list a change of channel c goes to ignores other groups
    std::int32_t Base = -1;
    // Of replicate changes only its replicate entry below hears (nil: none of its properties does).
    bool ReplicateQuiet = false;
    TGeneralReplicateProperty* Replicate = nullptr; // no reference: a change of the lists is announced
    // Whether telling the sample of the change would do nothing at all.
    bool Ignores(const TSampleChange& change) const;
};

class TSampleInfo : public TEMRoot,
                    public ISampleInfo,
                    public IEMSamplePosition,
                    public IExpDataAware,
                    public IEMComparable {
    TN_CLASS(TSampleInfo, TEMRoot, ISampleInfo, IEMSamplePosition, IExpDataAware, IEMComparable)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    ~TSampleInfo() override;
    void Constructed() override;

    // Announces that what a table's walk index knows of the sample may have changed (nil: of any sample).
    static void WalkStateChanged(TSampleInfo* info);
    // The walk index's entry for the sample (the caller fills Identity).
    void DescribeForWalk(TSampleWalkEntry& entry);

    std::int32_t GetBasePosition() override;
    Rtl::Intf<IPropertyList> GetChannelProperties(std::int32_t channel) override;
    std::int32_t GetChannelPropertiesCount() override { return FChannelPropertiesCount; }
    std::int32_t GetContainerPosition() override { return FContainerPosition; }
    Rtl::Intf<IPropertyTypeList> GetDefaultChannelPropertyTypes() override { return FDefaultChannelPropertyTypes; }
    Rtl::Intf<IPropertyTypeList> GetDefaultSamplePropertyTypes() override { return FDefaultSamplePropertyTypes; }
    IExperimentDataSource* GetExpData() override { return FExpData; }
    Rtl::Intf<IPropertyList> GetSampleProperties() override;
    void SetChannelPropertiesCount(std::int32_t value) override { FChannelPropertiesCount = value; }
    void SetContainerPosition(std::int32_t value) override;
    void SetDefaultChannelPropertyTypes(IPropertyTypeList* types) override { FDefaultChannelPropertyTypes = types; }
    void SetDefaultSamplePropertyTypes(IPropertyTypeList* types) override { FDefaultSamplePropertyTypes = types; }
    void SetExpData(IExperimentDataSource* data) override;
    void NotifyPropertyChanged(IProperty* changed, bool isReplicate) override;
    static TSampleChange MakeChange(IProperty* changed, bool isReplicate, IExperimentDataSource* data);
    void NotifyChange(const TSampleChange& change);
    Rtl::Intf<IProperty> PropertyByType(IPropertyType* type) override;
    Rtl::Intf<IProperty> PropertyByType(const std::string& typeName, std::int32_t channel) override;

    // IEMSamplePosition
    std::string GetName() override;
    std::string GetPosAsStr() override;
    std::int32_t GetPosition() override;

    // IEMComparable: the comparisons of the named property's type ("Position" for an empty name), taken from
    // the only selected channel or, with several channels selected, from the sample level; -1 and nil while no
    // channel is selected or the type offers none.
    std::int16_t GetComparableCounts(const std::string& name) override;
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;

    void ApplyDefault() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The position is flagged as holding no sample (a run's seek sets it; the sample facade reads and sets it).
    // Stored only while set and outside template streams, so experiments without empty positions keep their form.
    bool GetEmptyPosition() const { return FEmptyPosition; }
    void SetEmptyPosition(bool value);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    void InitProperty(IProperty* property);
    void NotifyList(IPropertyList* list, TPropertyList* own, IProperty* changed, bool isReplicate, bool sameGroup);
    std::int32_t ExistingChannelLists();
    Rtl::Intf<IEMComparable> ComparableTypeOf(const std::string& name);
    Rtl::Intf<IProperty> FindOrCreate(IPropertyList* list, bool channelTypes, const std::string& typeName,
                                      std::int32_t channel);

    std::int32_t FBasePosition = -1;
    std::int32_t FNotifyLock = 0;
    IExperimentDataSource* FExpData = nullptr; // not counted
    Rtl::Intf<IChannelPropertiesList> FChannelProperties;
    std::int32_t FChannelPropertiesCount = 0;
    std::int32_t FContainerPosition = -1;
    Rtl::Intf<IPropertyTypeList> FDefaultChannelPropertyTypes;
    Rtl::Intf<IPropertyTypeList> FDefaultSamplePropertyTypes;
    Rtl::Intf<IPropertyList> FSampleProperties;
    // The same two as our own classes (nil where they are other kinds), for the walks of changes.
    TChannelPropertiesList* FOwnChannels = nullptr;
    TPropertyList* FOwnSampleProperties = nullptr;
    bool FEmptyPosition = false;
};

class TSampleInfoList : public TEMList, public ISampleInfoList, public IExpDataAware {
    TN_CLASS(TSampleInfoList, TEMList, ISampleInfoList, IExpDataAware)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    void Constructed() override;
    std::int32_t GetSampleCount() override { return FSampleCount; }
    Rtl::Intf<ISampleInfo> GetSampleInfo(std::int32_t index) override;
    std::int32_t GetActiveChannelCount() override { return FActiveChannelCount; }
    Rtl::Intf<ISampleInfo> GetByPosAsStr(const std::string& text) override;
    Rtl::Intf<ISampleInfo> GetByPosition(std::int32_t position) override;
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<IPropertyTypeList> GetDefaultChannelPropertyTypes() override { return FDefaultChannelPropertyTypes; }
    Rtl::Intf<IPropertyTypeList> GetDefaultSamplePropertyTypes() override { return FDefaultSamplePropertyTypes; }
    void SetActiveChannelCount(std::int32_t value) override;
    void SetDefaultChannelPropertyTypes(IPropertyTypeList* types) override;
    void SetDefaultSamplePropertyTypes(IPropertyTypeList* types) override;
    void SetSampleCount(std::int32_t value) override;
    void ApplyDefault() override;
    bool HasPosAsStr(const std::string& text) override { return IndexOfPosAsStr(text) >= 0; }
    void SetExpData(IExperimentDataSource* data) override;

    std::int32_t IndexOfPosition(std::int32_t position);
    std::int32_t IndexOfPosAsStr(const std::string& text);

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // On by default; off, every change walks over all samples (tests compare both).
    static void SetWalkIndexUsed(bool used);

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    void HandSettingsTo(ISampleInfo* info);
    // A change that is neither of a replicate nor of a position entry reaches, in a table of many samples, few of
    // them: the walk index tells which may react, so that the others are not looked at. Gives the item from which
    // the full walk goes on (the count when the index told them all, 0 when it could not be used).
    std::int32_t NotifyThroughIndex(const TSampleChange& change);
    // Makes the entries of the samples that changed since the index was made (or all of them); false when that
    // itself changed something, and the full walk is taken this time.
    bool RefreshWalkIndex();
    void DescribeItem(std::int32_t index, TSampleWalkEntry& entry);
    // Whether the items from the index on are those the walk index was made for.
    bool SameItemsFrom(std::int32_t index);
    std::vector<TSampleWalkEntry> FWalk;
    std::vector<Rtl::IInterface*> FWalkIdentities; // the entries' identities, in the form the table compares
    std::uint64_t FWalkStamp = 0; // 0: no index
    // The position text of the item at the index; nil slots are filled as GetSampleInfo fills them when asked.
    std::string PosAsStrAt(std::int32_t index, bool fillEmpty);
    // Where each position text was last seen (first index of a text). A hint only: every answer taken from it is
    // checked against the sample's text of the moment, so changes of the table or its layout need no bookkeeping.
    std::unordered_map<std::string, std::int32_t> FPosTextHints;
    std::int32_t FActiveChannelCount = 0;
    Rtl::Intf<IPropertyTypeList> FDefaultChannelPropertyTypes;
    Rtl::Intf<IPropertyTypeList> FDefaultSamplePropertyTypes;
    IExperimentDataSource* FExpData = nullptr; // not counted
    std::int32_t FSampleCount = 0;
};

// ---- General properties

class TGeneralPositionProperty : public TSampleProperty, public IGeneralPositionProperty, public IColorAwareProperty {
    TN_CLASS(TGeneralPositionProperty, TSampleProperty, IGeneralPositionProperty, IColorAwareProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    std::string GetAsString() override;
    void SetAsString(const std::string&) override {}
    std::int32_t GetColor() override;
    bool GetReadOnly() override { return true; }
    bool GetIsDefault() override { return true; }
    bool GetIsReplicated() override { return false; }
    void updateDefault() override { FIsDefault = true; }
};

class TGeneralReplicateProperty : public TSampleProperty, public IGeneralReplicateProperty {
    TN_CLASS(TGeneralReplicateProperty, TSampleProperty, IGeneralReplicateProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    std::int32_t GetReplOf() override { return FReplOf; }
    void SetReplOf(std::int32_t value) override;
    std::string GetAsString() override;
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    bool GetReadOnly() override { return FReplOf >= 0 && FReplOf == FPosition; }
    bool GetIsReplicated() override { return false; }
    bool GetWantPropertyChangedNotification() override { return true; }
    bool GetWantsOnlyReplicateChanges() override { return true; }
    void PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) override;
    void updateDefault() override { FIsDefault = FReplOf == -1; }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Whether a sample other than the one at that position names it as its master.
    bool OthersName(std::int32_t position);
    std::int32_t FReplOf = -1;
};

class TNameProperty : public TTextProperty, public INameProperty {
    TN_CLASS(TNameProperty, TTextProperty, INameProperty)
    TN_FORWARD_IINTERFACE(TTextProperty)
public:
    std::string ForceConstraints(const std::string& text) override;
    std::string GetPropertyName() override { return "name"; }
};

class TGeneralNameProperty : public TNameProperty, public IGeneralNameProperty {
    TN_CLASS(TGeneralNameProperty, TNameProperty, IGeneralNameProperty)
    TN_FORWARD_IINTERFACE(TNameProperty)
public:
    std::string GetDefaultText() override { return "Sample " + std::to_string(FPosition + 1); }
    bool IsValidString(const std::string& text, std::string& message) override;

protected:
    void ChangedPosition() override;
};

class TGeneralNotesProperty : public TTextProperty, public IGeneralNotesProperty {
    TN_CLASS(TGeneralNotesProperty, TTextProperty, IGeneralNotesProperty)
    TN_FORWARD_IINTERFACE(TTextProperty)
public:
    std::string GetPropertyName() override { return "Notes"; }
};

class TGeneralSubsetProperty : public TSampleProperty, public IGeneralSubsetProperty {
    TN_CLASS(TGeneralSubsetProperty, TSampleProperty, IGeneralSubsetProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    std::string GetAsString() override;
    void SetAsString(const std::string& text) override;
    bool GetIsReplicated() override { return false; }
    bool GetIsDefault() override { return GetAsString().empty(); }
    void updateDefault() override { FIsDefault = GetAsString().empty(); }
};

class TTargetNameProperty : public TNameProperty, public ITargetNameProperty, public IChannelProperty {
    TN_CLASS(TTargetNameProperty, TNameProperty, ITargetNameProperty, IChannelProperty)
    TN_FORWARD_IINTERFACE(TNameProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

class TGeneralPositionPropertyType : public TSamplePropertyType {
    TN_CLASS(TGeneralPositionPropertyType, TSamplePropertyType)
public:
    bool GetCanConfigure() { return false; }
    // Compares the positions of two position properties.
    static int sortSamplePropertyAscending(IInterface* a, IInterface* b);
    // Compares two sample informations by the container's order key of their positions.
    static int sortPropertyDescending(IInterface* a, IInterface* b);
};

namespace impZDSampleInfo {
// A property list with one property per type of the list, each made by its type with that owner.
Rtl::Intf<IPropertyList> CreateProperties(IPropertyTypeList* types, IEMRoot* owner);
} // namespace impZDSampleInfo

} // namespace BaseModel

