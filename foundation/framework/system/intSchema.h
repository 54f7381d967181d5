#pragma once
// The schema registry's contracts: model classes registered by name (the class id stored with persisted
// objects) with a description, a category, a templateable flag and the name of the service that owns them;
// sorted lists of such entries; categories; aliases; and the schema service through which the running system
// looks classes up and creates objects by name. Plus the two global accessors.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Lists.h" // TDuplicates
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(ESchema, ENelkoException);

// Something registered as often as it is unregistered; it goes with the last unregistration.
struct IRegisterable : Rtl::IInterface {
    TN_INTERFACE(IRegisterable, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F01}");
    virtual std::int32_t GetRegistrationCount() = 0;
    virtual std::int32_t DecRegistrationCount() = 0;
    virtual std::int32_t IncRegistrationCount() = 0;
};

// One registered model class.
struct IObjectClass : IIntfPersistent {
    TN_INTERFACE(IObjectClass, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F02}");
    virtual std::string GetCategory() = 0;
    // The implementing class.
    virtual Rtl::TClass GetNativeClass() = 0;
    virtual std::string GetDescription() = 0;
    // The class id, unique in the registry without regard to case.
    virtual std::string GetName() = 0;
    // The owning service, found by its name on demand and then kept until it is unloaded.
    virtual Rtl::Intf<IService> GetOwnerService() = 0;
    virtual std::string GetOwnerServiceName() = 0;
    virtual std::int32_t GetPropertyCount() = 0;
    // The implementing class's published properties, in the order its type information lists them.
    virtual std::string GetPropertyNames(std::int32_t index) = 0;
    virtual std::string GetShortName() = 0;
    virtual bool GetTemplateable() = 0;
    virtual void SetShortName(const std::string& value) = 0;
    virtual void SetTemplateable(bool value) = 0;
};

// Entries sorted by name without regard to case (equal names allowed), with an index by class name.
struct IObjectClassList : Rtl::IInterface {
    TN_INTERFACE(IObjectClassList, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F03}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::TDuplicates GetDuplicates() = 0;
    virtual bool GetSorted() = 0;
    virtual void SetDuplicates(Rtl::TDuplicates value) = 0;
    virtual void SetSorted(bool value) = 0;
    // Creates the entry and inserts it; returns its position.
    virtual std::int32_t AddObjectClass(const std::string& name, const std::string& description,
                                        Rtl::TClass nativeClass, const std::string& category, bool templateable,
                                        const std::string& ownerServiceName) = 0;
    virtual std::int32_t Add(IObjectClass* objectClass) = 0;
    virtual void Clear() = 0;
    virtual Rtl::Intf<IObjectClass> FindObjectClass(const std::string& name) = 0;
    // The entry whose implementing class has the same class name.
    virtual Rtl::Intf<IObjectClass> FindObjectClass(Rtl::TClass nativeClass) = 0;
    virtual std::int32_t IndexOfObjectClass(const std::string& name) = 0;
    virtual Rtl::Intf<IObjectClass> GetObjectClassItems(std::int32_t index) = 0;
    // Returns the removed entry; none when there was none.
    virtual Rtl::Intf<IObjectClass> RemoveObjectClass(const std::string& name) = 0;
};

struct IObjectClassListImpl : Rtl::IInterface {
    TN_INTERFACE(IObjectClassListImpl, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F04}");
    virtual void Clear() = 0;
};

// Category names with descriptions; names without regard to case.
struct IObjectCategoryList : Rtl::IInterface {
    TN_INTERFACE(IObjectCategoryList, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F05}");
    // Adds the category or sets the description of an existing one.
    virtual void Add(const std::string& name, const std::string& description) = 0;
    virtual void Clear() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::string GetItems(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(const std::string& name) = 0;
};

struct ISchemaRegistry : Rtl::IInterface {
    TN_INTERFACE(ISchemaRegistry, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F06}");
    virtual std::int32_t GetObjectClassCount() = 0;
    virtual void RegisterObjectCategory(const std::string& name, const std::string& description) = 0;
    // Registering a name again with the same class counts one more registration (1007, 1008, 1009).
    virtual Rtl::Intf<IObjectClass> RegisterObjectClass(const std::string& name, const std::string& description,
                                                        Rtl::TClass nativeClass, const std::string& category,
                                                        bool templateable, const std::string& ownerServiceName) = 0;
    // The alias leads to a class registered by name (1010, 1011, 1012).
    virtual Rtl::Intf<IObjectClass> RegisterObjectClassAlias(const std::string& aliasName,
                                                             const std::string& name) = 0;
    // One registration less; the entry and its aliases go with the last. Unknown names are ignored.
    virtual void UnregisterObjectClass(const std::string& name) = 0;
};

struct ISchemaRegistryImpl : Rtl::IInterface {
    TN_INTERFACE(ISchemaRegistryImpl, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F07}");
    // Forgets every class, category and alias.
    virtual void Clear() = 0;
    // alias=registered class name, in the order the aliases were made; aliases without regard to case.
    virtual Rtl::TStringList* GetAliasList() = 0;
    virtual Rtl::Intf<IObjectClassList> GetClassList() = 0;
    virtual Rtl::Intf<IObjectCategoryList> GetObjectCategories() = 0;
};

// An alias and the entry its registered class name leads to.
struct TAliasRecord {
    std::string Alias;
    Rtl::Intf<IObjectClass> ObjectClass;
};

using TObjectCategory = std::string;
using TObjectCatArray = std::vector<TObjectCategory>;

// Told about every object the schema service creates.
using TObjectCreationEvent = Rtl::TMethod<void(Rtl::IInterface* aObject, Rtl::IInterface* aParent,
                                               IObjectClass* aObjectClass, const std::string& aName)>;

// The schema service (class alias "Schema").
struct ISchema : IService {
    TN_INTERFACE(ISchema, "{6A1F0B30-2C4D-4E5F-8A71-9B0C1D2E3F08}");
    virtual void Clear() = 0;
    virtual std::int32_t GetClassCount() = 0;
    virtual Rtl::Intf<IObjectCategoryList> GetObjectCategories() = 0;
    virtual Rtl::Intf<IObjectClass> GetObjectClasses(std::int32_t index) = 0;
    virtual TObjectCreationEvent GetOnObjectCreation() = 0;
    virtual void SetOnObjectCreation(TObjectCreationEvent value) = 0;
    virtual Rtl::Intf<IObjectClassList> CreateClassList() = 0;
    // Registers a class never registered on the spot (its class name, category "Unknown").
    virtual Rtl::Intf<Rtl::IInterface> CreateObject(Rtl::TClass nativeClass, Rtl::IInterface* parent,
                                                    const std::string& name) = 0;
    virtual Rtl::Intf<Rtl::IInterface> CreateObject(IObjectClass* objectClass, Rtl::IInterface* parent,
                                                    const std::string& name) = 0;
    // By registered name or alias, else by the platform's class registry.
    virtual Rtl::Intf<Rtl::IInterface> CreateObject(const std::string& className, Rtl::IInterface* parent,
                                                    const std::string& name) = 0;
    // By class name when one is given, else by class; none when neither is.
    virtual Rtl::Intf<Rtl::IInterface> CreateObject(Rtl::TClass nativeClass, const std::string& className,
                                                    Rtl::IInterface* parent) = 0;
    // By name, else by alias; none when neither is registered.
    virtual Rtl::Intf<IObjectClass> FindObjectClass(const std::string& name) = 0;
    virtual Rtl::Intf<IObjectClass> FindObjectClass(Rtl::TClass nativeClass) = 0;
    virtual std::int32_t GetAliasCount() = 0;
    virtual TAliasRecord GetAliasRecords(std::int32_t index) = 0;
    // A new list of the entries of exactly that category, in name order.
    virtual Rtl::Intf<IObjectClassList> GetObjectClassList(const std::string& category) = 0;
};

// ---- Global accessors

// The registry every package registers with; ESchema 1005 until one is installed.
Rtl::Intf<ISchemaRegistry> SchemaRegistry();
// Installs the registry; a second call raises ESchema 1006.
void SetSchemaRegistryImplementor(ISchemaRegistry* registry);
// The ISchema of the first loaded service that offers it (kept once found); ESchema 1004 when there is none.
Rtl::Intf<ISchema> Schema();
// Forgets the kept ISchema.
void ClearSchemaGlobalVar();

namespace intSchema {
// Raises ESchema with the number and message, severity warning.
[[noreturn]] void SchemaError(std::int32_t errorNo, const std::string& message);
} // namespace intSchema

} // namespace BaseRuntime
