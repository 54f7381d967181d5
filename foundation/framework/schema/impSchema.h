#pragma once
// The schema registry: registry entries of model classes (TObjectClass), sorted lists of entries, the category
// list, the one registry (installed when the framework library loads, so packages can register while they load)
// and the schema service "Schema" that looks classes up and creates objects by name.

#include "foundation/base/objects/QblDataList.h" // TN_FORWARD_IINTFPERSISTENT
#include "foundation/base/objects/VodRoot30.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace BaseRuntime {

class TObjectClass : public TVodRoot, public IObjectClass, public IRegisterable {
    TN_CLASS(TObjectClass, TVodRoot, IObjectClass, IRegisterable)
    TN_FORWARD_IINTFPERSISTENT(TVodRoot)
public:
    TObjectClass() = default;
    // Reads the property names of the class's published properties.
    TObjectClass(const std::string& name, const std::string& description, Rtl::TClass nativeClass,
                 const std::string& category, bool templateable, const std::string& ownerServiceName);
    ~TObjectClass() override;

    void Assign(Rtl::TPersistent* source) override { TVodRoot::Assign(source); }
    // The inherited comparison, and the other is an entry of the same class, name and category (exactly).
    bool EquivalentTo(IIntfPersistent* other) override;

    std::string GetCategory() override { return FCategory; }
    Rtl::TClass GetNativeClass() override { return FNativeClass; }
    std::string GetDescription() override { return FDescription; }
    std::string GetName() override { return FName; }
    Rtl::Intf<IService> GetOwnerService() override;
    std::string GetOwnerServiceName() override { return FOwnerServiceName; }
    std::int32_t GetPropertyCount() override { return static_cast<std::int32_t>(FPropertyNames.size()); }
    std::string GetPropertyNames(std::int32_t index) override;
    std::string GetShortName() override { return FShortName; }
    bool GetTemplateable() override { return FTemplateable; }
    void SetShortName(const std::string& value) override { FShortName = value; }
    void SetTemplateable(bool value) override { FTemplateable = value; }

    std::int32_t GetRegistrationCount() override { return FRegistrationCount; }
    std::int32_t DecRegistrationCount() override { return --FRegistrationCount; }
    std::int32_t IncRegistrationCount() override { return ++FRegistrationCount; }

    bool Subscribed() const { return FSubscribed; }
    // Whether the registry put the class into the platform's class registry (and so takes it out again).
    bool RegisteredWithPlatform() const { return FRegisteredWithPlatform; }
    void SetRegisteredWithPlatform(bool value) { FRegisteredWithPlatform = value; }

private:
    void HandleServiceAnnouncement(IPubArticle* article);

    std::string FName;
    std::string FShortName;
    std::string FDescription;
    std::string FCategory;
    Rtl::TClass FNativeClass = nullptr;
    bool FTemplateable = false;
    std::string FOwnerServiceName;
    Rtl::Intf<IService> FOwnerService;
    std::vector<std::string> FPropertyNames;
    std::int32_t FRegistrationCount = 0;
    bool FSubscribed = false;
    // The publisher the entry subscribed with, so that it can unsubscribe when it goes.
    Rtl::Intf<IPublisher> FPublisher;
    bool FRegisteredWithPlatform = false;
};

class TObjectClassList : public Rtl::TInterfacedObject, public IObjectClassList, public IObjectClassListImpl {
    TN_CLASS(TObjectClassList, Rtl::TInterfacedObject, IObjectClassList, IObjectClassListImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TObjectClassList() = default;

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::TDuplicates GetDuplicates() override { return FDuplicates; }
    bool GetSorted() override { return FSorted; }
    void SetDuplicates(Rtl::TDuplicates value) override { FDuplicates = value; }
    // Switching sorting on sorts the entries by name.
    void SetSorted(bool value) override;
    std::int32_t AddObjectClass(const std::string& name, const std::string& description, Rtl::TClass nativeClass,
                                const std::string& category, bool templateable,
                                const std::string& ownerServiceName) override;
    // Sorted: after the entries of an equal name (dupAccept), or the present one's position (dupIgnore), or
    // Rtl::EListError (dupError). Unsorted: appended.
    std::int32_t Add(IObjectClass* objectClass) override;
    void Clear() override;
    Rtl::Intf<IObjectClass> FindObjectClass(const std::string& name) override;
    Rtl::Intf<IObjectClass> FindObjectClass(Rtl::TClass nativeClass) override;
    std::int32_t IndexOfObjectClass(const std::string& name) override;
    Rtl::Intf<IObjectClass> GetObjectClassItems(std::int32_t index) override;
    Rtl::Intf<IObjectClass> RemoveObjectClass(const std::string& name) override;

    // Whether the class-name index is built (it is built on the first look-up by class, dropped by changes).
    bool ClassIndexBuilt() const { return FClassIndexBuilt; }

private:
    void Changed() {
        FClassIndex.clear();
        FClassIndexBuilt = false;
        std::lock_guard lock(FNameIndexLock);
        FClassMemo.clear();
    }
    // The entries by name: the first entry of each name (any case), made on the first look-up by name and kept
    // up to date from then on (streams create their objects by class name many times over).
    // Names hashed and compared as CompareText compares them (ASCII letters in any case).
    struct TNameHash {
        std::size_t operator()(const std::string& name) const noexcept;
    };
    struct TNameEqual {
        bool operator()(const std::string& a, const std::string& b) const noexcept;
    };
    void NameAdded(IObjectClass* objectClass);
    Rtl::Intf<IObjectClass> FindObjectClassByName(Rtl::TClass nativeClass);
    void NameRemoved(const std::string& name);
    void NamesReordered();
    std::vector<Rtl::Intf<IObjectClass>> FItems;
    std::vector<std::pair<std::string, std::int32_t>> FClassIndex; // class name -> position, sorted by name
    bool FClassIndexBuilt = false;
    std::mutex FNameIndexLock; // look-ups by name may come from several threads
    // Name -> first entry of that name (held by FItems).
    std::unordered_map<std::string, IObjectClass*, TNameHash, TNameEqual> FNameIndex;
    bool FNameIndexBuilt = false;
    // What the look-up by class gave for each class asked for since the last change (null: none).
    std::unordered_map<Rtl::TClass, IObjectClass*> FClassMemo;
    bool FSorted = true;
    Rtl::TDuplicates FDuplicates = Rtl::dupAccept;
};

class TObjectCategoryList : public Rtl::TInterfacedObject, public IObjectCategoryList {
    TN_CLASS(TObjectCategoryList, Rtl::TInterfacedObject, IObjectCategoryList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TObjectCategoryList() = default;
    void Add(const std::string& name, const std::string& description) override;
    void Clear() override { FItems.clear(); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    std::string GetItems(std::int32_t index) override;
    std::int32_t IndexOf(const std::string& name) override;
    std::string Descriptions(std::int32_t index);

private:
    std::vector<std::pair<std::string, std::string>> FItems;
};

class TSchemaRegistry : public Rtl::TInterfacedObject, public ISchemaRegistry, public ISchemaRegistryImpl {
    TN_CLASS(TSchemaRegistry, Rtl::TInterfacedObject, ISchemaRegistry, ISchemaRegistryImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TSchemaRegistry();
    ~TSchemaRegistry() override;

    std::int32_t GetObjectClassCount() override { return FClasses->GetCount(); }
    void RegisterObjectCategory(const std::string& name, const std::string& description) override;
    Rtl::Intf<IObjectClass> RegisterObjectClass(const std::string& name, const std::string& description,
                                                Rtl::TClass nativeClass, const std::string& category,
                                                bool templateable, const std::string& ownerServiceName) override;
    Rtl::Intf<IObjectClass> RegisterObjectClassAlias(const std::string& aliasName, const std::string& name) override;
    void UnregisterObjectClass(const std::string& name) override;

    void Clear() override;
    Rtl::TStringList* GetAliasList() override { return FAliases; }
    Rtl::Intf<IObjectClassList> GetClassList() override { return FClasses; }
    Rtl::Intf<IObjectCategoryList> GetObjectCategories() override { return FCategories; }

private:
    // Takes the entry's class out of the platform's class registry when the registry put it there.
    static void ReleasePlatformClass(IObjectClass* entry);

    Rtl::Intf<IObjectClassList> FClasses;
    Rtl::Intf<IObjectCategoryList> FCategories;
    Rtl::TStringList* FAliases;
};

class TSchema : public TService, public ISchema {
    TN_CLASS(TSchema, TService, ISchema)
    TN_FORWARD_ISERVICE(TService)
public:
    TSchema() = default;

    void Clear() override;
    std::int32_t GetClassCount() override;
    Rtl::Intf<IObjectCategoryList> GetObjectCategories() override;
    Rtl::Intf<IObjectClass> GetObjectClasses(std::int32_t index) override;
    TObjectCreationEvent GetOnObjectCreation() override { return FOnObjectCreation; }
    void SetOnObjectCreation(TObjectCreationEvent value) override { FOnObjectCreation = value; }
    Rtl::Intf<IObjectClassList> CreateClassList() override;
    Rtl::Intf<Rtl::IInterface> CreateObject(Rtl::TClass nativeClass, Rtl::IInterface* parent,
                                            const std::string& name) override;
    Rtl::Intf<Rtl::IInterface> CreateObject(IObjectClass* objectClass, Rtl::IInterface* parent,
                                            const std::string& name) override;
    Rtl::Intf<Rtl::IInterface> CreateObject(const std::string& className, Rtl::IInterface* parent,
                                            const std::string& name) override;
    Rtl::Intf<Rtl::IInterface> CreateObject(Rtl::TClass nativeClass, const std::string& className,
                                            Rtl::IInterface* parent) override;
    Rtl::Intf<IObjectClass> FindObjectClass(const std::string& name) override;
    Rtl::Intf<IObjectClass> FindObjectClass(Rtl::TClass nativeClass) override;
    std::int32_t GetAliasCount() override;
    TAliasRecord GetAliasRecords(std::int32_t index) override;
    Rtl::Intf<IObjectClassList> GetObjectClassList(const std::string& category) override;

protected:
    // The inherited step, then the whole registry is cleared and the kept ISchema forgotten.
    void DoUnloading() override;

private:
    // The registry's ISchemaRegistryImpl, kept once found; ESchema 1015 when the registry has none.
    ISchemaRegistryImpl* RegistryImpl();

    Rtl::Intf<ISchemaRegistryImpl> FRegistryImpl;
    TObjectCreationEvent FOnObjectCreation;
};

} // namespace BaseRuntime
