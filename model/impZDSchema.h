/*
 * Declares a catalogue that is filled through Register calls and read back through lists.
 * TEMSchema sits in front: it holds one list of analysis types, one list of named groups, a vector
 * of acquisition classes, and three property tables of the same interface for analyses, samples
 * and sample channels. Each table is keyed by analysis class name and can build an
 * IPropertyTypeList for one such name. Objects are held through counted Intf references, while the
 * string lists used for aliases are raw pointers and need explicit release.
 */
#pragma once
// The model schema: the process-wide catalogue beside the framework's schema registry that holds what only the
// experiment model needs: analysis types and their groups, the property types of analyses, samples and sample
// channels with their aliases, and the acquisition classes known by class name.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"

#include <string>
#include <utility>
#include <vector>

namespace BaseModel {

// Ties an analysis class to an experiment class and a set of setup info classes. The model object
// behaviour comes from TEMRoot, and the schema's view of it from IAnalysisType.
class TEMAnalysisType : public TEMRoot, public IAnalysisType {
    TN_CLASS(TEMAnalysisType, TEMRoot, IAnalysisType)
    TN_EMROOT_FORWARDS(TEMRoot)
public:
    // The qualified TEMRoot:: call, here and in the next three overrides, is needed: an
    // unqualified call would be virtual and come back to the override itself without end.
    void Finalize() override { TEMRoot::Finalize(); }
    void ApplyTemplate(IEMTemplate* t) override { TEMRoot::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* t, Rtl::TStrings* r) override { return TEMRoot::CanApplyTemplate(t, r); }
    void ClearModified() override { TEMRoot::ClearModified(); }
    void Constructed() override;

    Rtl::Intf<BaseRuntime::IObjectClass> GetAnalysisClass() override { return FAnalysisClass; }
    std::string GetDescription() override { return FDescription; }
    Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentClass() override { return FExperimentClass; }
    Rtl::Intf<BaseRuntime::IObjectClass> GetSetupInfoClass() override;
    // Hands out the held list itself, so a caller that adds to it changes this analysis type too.
    Rtl::Intf<BaseRuntime::IObjectClassList> GetSetupInfoClasses() override { return FSetupInfoClasses; }
    // Takes the class's description while the type has none.
    void SetAnalysisClass(BaseRuntime::IObjectClass* value) override;
    // Only stores the text. Nothing here tells a list that holds the type, so the description
    // should be final before the type goes into a list ordered by it.
    void SetDescription(const std::string& value) override { FDescription = value; }
    void SetExperimentClass(BaseRuntime::IObjectClass* value) override { FExperimentClass = value; }

    // The analysis class's name; empty without one.
    std::string AnalysisClassName();

private:
    Rtl::Intf<BaseRuntime::IObjectClass> FAnalysisClass;
    Rtl::Intf<BaseRuntime::IObjectClass> FExperimentClass;
    Rtl::Intf<BaseRuntime::IObjectClassList> FSetupInfoClasses;
    std::string FDescription;
};

// Kept in description order (without regard to case); equal descriptions stay in the order they came.
class TEMAnalysisTypeList : public TEMList, public IAnalysisTypeList {
    TN_CLASS(TEMAnalysisTypeList, TEMList, IAnalysisTypeList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // By the order stated for the class, adding "beta" to a list of "Alpha" and "Gamma" belongs at
    // index 1, since case does not count. A later "BETA" goes behind it at index 2.
    std::int32_t Add(IEMRoot* item, bool notify = true) override;

    Rtl::Intf<IAnalysisType> FindAnalysisType(const std::string& name) override;
    std::int32_t IndexOfName(const std::string& name) override;
    Rtl::Intf<IAnalysisType> GetItemsImpl(std::int32_t index) override;
    Rtl::Intf<IAnalysisTypeList> GetCreateList(Rtl::IInterface* loginContext) override;

protected:
    // Orders two items, while CompareKey orders a bare description against an item. Both are
    // virtual, and a subclass that changes one has to change the other to match, or placing and
    // searching would follow different orders.
    virtual int Compare(IAnalysisType* a, IAnalysisType* b);
    virtual int CompareKey(const std::string& description, IAnalysisType* item);
};

// A named list of analysis types. No setter for the name is declared, so a group keeps the name it
// was constructed with.
class TEMAnalysisGroup : public TEMRoot, public IEMAnalysisGroup {
    TN_CLASS(TEMAnalysisGroup, TEMRoot, IEMAnalysisGroup)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // Leaves the name empty, so a group that is to be found by name has to be made with the
    // constructor below.
    TEMAnalysisGroup() = default;
    explicit TEMAnalysisGroup(std::string name) : FName(std::move(name)) {}

    Rtl::Intf<IAnalysisTypeList> GetAnalysisTypes() override;
    std::string GetName() override { return FName; }

private:
    std::string FName;
    // Held as IEMList although GetAnalysisTypes returns IAnalysisTypeList, so the reference has to
    // be converted each time it is handed out.
    Rtl::Intf<IEMList> FTypes; // a TEMAnalysisTypeList, made directly
};

// Analysis groups by name in the order they were added; AddGroup makes the group.
class TEMBaseAnalysisGroupList : public Rtl::TInterfacedObject, public IEMAnalysisGroupList {
    TN_CLASS(TEMBaseAnalysisGroupList, Rtl::TInterfacedObject, IEMAnalysisGroupList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t AddGroup(const std::string& name) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FGroups.size()); }
    Rtl::Intf<IEMAnalysisGroup> GetGroups(std::int32_t index) override;
    std::int32_t IndexOfGroup(const std::string& name) override;

protected:
    // Takes a ready-made group, so a subclass can supply its own kind of group. FGroups is
    // private, which makes the base's methods the way in for subclasses.
    std::int32_t AddGroupObject(const std::string& name, IEMAnalysisGroup* group);

private:
    // A vector of pairs keeps the order of adding, which a map by name would lose. No removal is
    // declared, so the index of a group stays good for as long as the list lives.
    std::vector<std::pair<std::string, Rtl::Intf<IEMAnalysisGroup>>> FGroups;
};

// Differs from its base in one point, how AddGroup makes the group; counting and lookup are
// inherited unchanged.
class TEMAnalysisGroupList : public TEMBaseAnalysisGroupList {
    TN_CLASS(TEMAnalysisGroupList, TEMBaseAnalysisGroupList)
public:
    std::int32_t AddGroup(const std::string& name) override;
};

// The plain property-type list (class id "PropertyTypeList").
class TPropertyTypeList : public Rtl::TInterfacedObject, public IPropertyTypeList {
    TN_CLASS(TPropertyTypeList, Rtl::TInterfacedObject, IPropertyTypeList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TPropertyTypeList();
    ~TPropertyTypeList() override;

    std::int32_t AddPropertyType(IPropertyType* type) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IPropertyType> GetItems(std::int32_t index) override;
    Rtl::Intf<IPropertyType> FindByName(const std::string& typeName) override;
    Rtl::Intf<IPropertyType> FindByPropertyClass(const std::string& classId) override;
    Rtl::TStrings* GetAliases() override;
    // Calls nest: two BeginUpdate calls followed by one EndUpdate leave the count at 1, so the
    // update still counts as open.
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override {
        // The test keeps a surplus EndUpdate from taking the count to -1, where the next
        // BeginUpdate would bring it only to 0 and look as if no update were open.
        if (FUpdateCount > 0) --FUpdateCount;
    }
    // Not part of the interface overrides, so it is reached through the class and not through an
    // IPropertyTypeList pointer.
    int UpdateCount() const { return FUpdateCount; }
    void AddProperties(IPropertyTypeList* source) override;
    Rtl::Intf<IPropertyList> CreateProperties(Rtl::IInterface* owner) override;
    Rtl::Intf<IPropertyType> DeleteProperty(const std::string& name) override;
    std::int32_t IndexOfName(const std::string& name) override;
    void InsertProperty(IPropertyType* type, std::int32_t position) override;
    bool GetOwnsItems() override { return FOwnsItems; }
    void SetOwnsItems(bool value) override { FOwnsItems = value; }

private:
    // The vector is passed by reference, so names that one call adds are also seen by its caller
    // and by later calls given the same vector.
    Rtl::Intf<IPropertyType> FindByNameFrom(const std::string& typeName, std::vector<std::string>& seen);
    std::vector<Rtl::Intf<IPropertyType>> FItems;
    bool FOwnsItems = false;
    // Has no initialiser here, unlike the flag and the counter, so the constructor must set it
    // before any method reads it.
    Rtl::TStringList* FAliases;
    int FUpdateCount = 0;
};

// Property types keyed by analysis class name, then property name; registrations are counted.
class TAnlsPropertyTypeList : public Rtl::TInterfacedObject, public IAnlsPropertyTypeList {
    TN_CLASS(TAnlsPropertyTypeList, Rtl::TInterfacedObject, IAnlsPropertyTypeList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TAnlsPropertyTypeList() override;

    // The type comes in as a plain IInterface but is stored as IRegisterable, so the object has to
    // support that interface to be kept.
    void Add(const std::string& analysisClassName, const std::string& propertyName,
             Rtl::IInterface* propertyType) override;
    void AddAlias(const std::string& analysisClassName, const std::string& alias, const std::string& value) override;
    Rtl::Intf<IPropertyTypeList> CreatePropertyTypeList(const std::string& analysisClassName) override;
    void Remove(const std::string& analysisClassName, const std::string& propertyName) override;

private:
    using TInner = std::vector<std::pair<std::string, Rtl::Intf<BaseRuntime::IRegisterable>>>;
    // One analysis class with its property types. The inner vector pairs each property name with
    // its type and keeps them in sequence.
    struct TAnalysisEntry {
        std::string Name;
        TInner Types;
    };
    // Yields a plain pointer to an entry. Entries live in a vector, and adding one may move them
    // all, so do not keep the pointer across a call that adds.
    TAnalysisEntry* Find(const std::string& analysisClassName);
    Rtl::TStringList* AliasesOf(const std::string& analysisClassName);
    void AddTypesOf(TAnalysisEntry& entry, IPropertyTypeList* list);

    std::vector<TAnalysisEntry> FEntries;
    // analysis class name -> its alias table (name=value pairs); made on first use.
    std::vector<std::pair<std::string, Rtl::TStringList*>> FAliases;
    // A single slot, not one per analysis class, so at most one list is held here at a time.
    Rtl::Intf<IPropertyTypeList> FCache;
};

// Front of the catalogue: each kind of registration has its own member behind it, and callers
// reach them through IEMSchema.
class TEMSchema : public BaseRuntime::TVodRoot, public IEMSchema {
    TN_CLASS(TEMSchema, BaseRuntime::TVodRoot, IEMSchema)
    TN_FORWARD_IINTERFACE(BaseRuntime::TVodRoot)
public:
    TEMSchema();
    ~TEMSchema() override;

    Rtl::Intf<IAnalysisTypeList> CreateAnalysisTypeList(Rtl::TClass experimentClass) override;
    Rtl::Intf<ISamplePropertyType> CreatePropertyType(const std::string& propertyClass,
                                                      const std::string& typeClassId) override;
    Rtl::TClass FindAcquisitionClass(const std::string& name) override;
    // Returns the schema's own list, so groups added through the result become part of the schema.
    Rtl::Intf<IEMAnalysisGroupList> GetAnalysisGroups() override { return FGroups; }
    Rtl::Intf<IPropertyTypeList> GetAnalysisProperties() override;
    Rtl::Intf<IAnalysisTypeList> GetAnalysisTypes() override;
    Rtl::Intf<IPropertyTypeList> GetSampleChannelProperties() override;
    Rtl::Intf<IPropertyTypeList> GetSampleProperties() override;
    void RegisterAcquisitionType(Rtl::TClass cls) override;
    std::int32_t RegisterAnalysisType(BaseRuntime::IObjectClass* analysisClass, const std::string& groupName,
                                      const std::string& experimentClassName,
                                      const std::vector<std::string>& setupClassNames) override;
    void RegisterAnalysisProperty(const std::string& analysisClassName, const std::string& propertyName,
                                  IPropertyType* type) override;
    // Aliases have no matching unregister call, here or in the two sample families, whereas
    // property types do.
    void RegisterAnalysisPropertyAlias(const std::string& analysisClassName, const std::string& alias,
                                       const std::string& value) override;
    // Sample and sample channel properties take the narrower ISamplePropertyType, where analysis
    // properties accept any IPropertyType.
    void RegisterSampleProperty(const std::string& analysisClassName, const std::string& propertyName,
                                ISamplePropertyType* type) override;
    void RegisterSamplePropertyAlias(const std::string& analysisClassName, const std::string& alias,
                                     const std::string& value) override;
    void RegisterSampleChannelProperty(const std::string& analysisClassName, const std::string& propertyName,
                                       ISamplePropertyType* type) override;
    void RegisterSampleChannelPropertyAlias(const std::string& analysisClassName, const std::string& alias,
                                            const std::string& value) override;
    void UnregisterAnalysisProperty(const std::string& analysisClassName, const std::string& propertyName) override;
    void UnregisterSampleProperty(const std::string& analysisClassName, const std::string& propertyName) override;
    void UnregisterSampleChannelProperty(const std::string& analysisClassName,
                                         const std::string& propertyName) override;
    // Works from names alone, so the caller does not need the class object that
    // RegisterAnalysisType was given.
    void UnregisterAnalysisType(const std::string& analysisClassName, const std::string& groupName) override;

private:
    // Gives access to the list as its class. FTypes is typed as IEMList and does not offer the
    // sorted list's own methods.
    TEMAnalysisTypeList* TypeList();

    Rtl::Intf<IEMList> FTypes; // a TEMAnalysisTypeList, made directly
    Rtl::Intf<IEMAnalysisGroupList> FGroups;
    std::vector<std::pair<std::string, Rtl::TClass>> FAcquisitionClasses;
    // Separate tables let an analysis, a sample and a sample channel each have a property of the
    // same name under one analysis class without clashing.
    Rtl::Intf<IAnlsPropertyTypeList> FAnalysisProperties;
    Rtl::Intf<IAnlsPropertyTypeList> FSampleProperties;
    Rtl::Intf<IAnlsPropertyTypeList> FSampleChannelProperties;
};

} // namespace BaseModel
