/*
 * Keeps a catalogue of object classes and creates objects from it. One registry, installed when
 * the library loads, holds the class entries, the categories and the aliases. The schema service
 * fetches that registry on first use, resolves a name, an alias or a native class to an entry,
 * creates the object from the entry's native class and passes it to an optional creation hook.
 * Class lists build their lookups by name and by class on demand, so code that changes the items
 * must also call Changed and the matching name method. Class and category lists match names
 * without regard to case.
 */
#include "foundation/framework/schema/impSchema.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;
using intSchema::SchemaError;

namespace {

// Subscribe and Unsubscribe must be given the same author and announcement, so both take them from
// here.
constexpr const char* ServiceManagerAuthor = "ServiceManager";
constexpr const char* ServiceAnnouncement = "ART_SVC_ANNOUNCEMENT";

// The same object behind two interfaces.
bool SameObject(IInterface* a, IInterface* b) {
    // Null equals only null; without this test the line below would query a null pointer.
    if (!a || !b) return a == b;
    // One object can have a different address behind each of its interfaces, so the pointers
    // passed in cannot be compared directly. Both are first brought to IInterface.
    return Supports<IInterface>(a).get() == Supports<IInterface>(b).get();
}

// The object as its base interface: by its class's interface tables, else through the one IInterface base it has
// (classes that add no interface of their own beside the platform's counted object).
Intf<IInterface> BaseInterfaceOf(TObject* object) {
    if (Intf<IInterface> intf = object->GetInterface<IInterface>()) return intf;
    if (auto* intf = dynamic_cast<IInterface*>(object)) return Supports<IInterface>(intf);
    return {};
}

} // namespace

// ---- TObjectClass

TObjectClass::TObjectClass(const std::string& name, const std::string& description, TClass nativeClass,
                           const std::string& category, bool templateable, const std::string& ownerServiceName)
    : FName(name), FDescription(description), FCategory(category), FNativeClass(nativeClass),
      FTemplateable(templateable), FOwnerServiceName(ownerServiceName) {
    // The property names are copied once, here. With no native class, or with a class that has no
    // property table, the list stays empty.
    if (const TPropertyTable* table = nativeClass ? GetPropertyTable(*nativeClass) : nullptr)
        for (const TPropInfo* prop : table->Items()) FPropertyNames.push_back(prop->Name);
}

// The subscription is bound to this object's address, so it has to end before the object does, or
// a later announcement would call into freed memory. FPublisher is the publisher that was
// subscribed to, not one looked up again now.
TObjectClass::~TObjectClass() {
    if (FSubscribed && FPublisher)
        FPublisher->Unsubscribe(ServiceManagerAuthor, ServiceAnnouncement,
                                TArticleHandler::Bind<&TObjectClass::HandleServiceAnnouncement>(this));
}

// Stricter than the list lookups: name and category must agree in case too, and the native class
// must be the same one. Description, owner service and the templateable flag are not compared.
bool TObjectClass::EquivalentTo(IIntfPersistent* other) {
    if (!TVodRoot::EquivalentTo(other)) return false;
    Intf<IObjectClass> entry = Supports<IObjectClass>(other);
    return entry && entry->GetNativeClass() == FNativeClass && entry->GetName() == FName &&
           entry->GetCategory() == FCategory;
}

std::string TObjectClass::GetPropertyNames(std::int32_t index) {
    if (index < 0 || index >= GetPropertyCount()) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FPropertyNames[static_cast<std::size_t>(index)];
}

// Looks the owner up by name on first use and keeps it. While no service manager or no such
// service exists, the result is empty and nothing is stored, so the next call tries again.
Intf<IService> TObjectClass::GetOwnerService() {
    if (!FOwnerService) {
        Intf<IServiceManager> manager = Nelko()->GetServiceManager();
        Intf<IService> service = manager ? manager->GetServiceByName(FOwnerServiceName) : Intf<IService>();
        if (service) {
            FOwnerService = service;
            // The subscription outlives the owner: after an unload FOwnerService is empty but
            // FSubscribed is still true, so finding the owner again does not subscribe a second
            // time.
            if (!FSubscribed) {
                // Told when the owner goes, so that the entry does not keep it alive.
                if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) {
                    publisher->Subscribe(ServiceManagerAuthor, ServiceAnnouncement,
                                         TArticleHandler::Bind<&TObjectClass::HandleServiceAnnouncement>(this));
                    FPublisher = publisher;
                    FSubscribed = true;
                }
            }
        }
    }
    return FOwnerService;
}

// Reacts to the unloading of this entry's own owner; loading announcements and other services are
// passed over. Once the reference is dropped, the next GetOwnerService looks the name up afresh.
void TObjectClass::HandleServiceAnnouncement(IPubArticle* article) {
    Intf<IServiceLoadedArticle> announcement = Supports<IServiceLoadedArticle>(article);
    if (!announcement || announcement->GetLoaded() || !FOwnerService) return;
    if (SameObject(announcement->GetService().get(), FOwnerService.get())) FOwnerService = nullptr;
}

// ---- TObjectClassList

namespace {
int CompareNames(IObjectClass* a, IObjectClass* b) { return CompareText(a->GetName(), b->GetName()); }
} // namespace

// The stable sort keeps entries of equal name in their earlier order, so the first of them stays
// the one a lookup finds: b, A, a becomes A, a, b. Switching sorting off leaves the items where
// they are; later additions then go to the end.
void TObjectClassList::SetSorted(bool value) {
    if (value && !FSorted) {
        std::stable_sort(FItems.begin(), FItems.end(), [](const Intf<IObjectClass>& a, const Intf<IObjectClass>& b) {
            return CompareNames(a.get(), b.get()) < 0;
        });
        Changed();
        NamesReordered();
    }
    FSorted = value;
}

// The index returned need not be that of the new entry: in a sorted list with dupIgnore, Add gives
// the position of the entry already there and the new one is not stored.
std::int32_t TObjectClassList::AddObjectClass(const std::string& name, const std::string& description,
                                              TClass nativeClass, const std::string& category, bool templateable,
                                              const std::string& ownerServiceName) {
    Intf<IObjectClass> entry(New<TObjectClass>(name, description, nativeClass, category, templateable,
                                               ownerServiceName));
    return Add(entry.get());
}

// FDuplicates counts only in a sorted list. An unsorted one appends whatever it is given, equal
// names included.
std::int32_t TObjectClassList::Add(IObjectClass* objectClass) {
    if (!FSorted) {
        FItems.emplace_back(objectClass);
        Changed();
        NameAdded(objectClass);
        return GetCount() - 1;
    }
    const std::string name = objectClass->GetName();
    auto first = std::lower_bound(FItems.begin(), FItems.end(), name,
                                  [](const Intf<IObjectClass>& e, const std::string& n) {
                                      return CompareText(e->GetName(), n) < 0;
                                  });
    // At this point first is the earliest entry whose name is not below the new one, so one
    // comparison settles whether the name is taken.
    if (first != FItems.end() && CompareText((*first)->GetName(), name) == 0) {
        if (FDuplicates == dupIgnore) return static_cast<std::int32_t>(first - FItems.begin());
        if (FDuplicates == dupError) throw Rtl::EListError("Object class list does not allow duplicates (" + name + ")");
    }
    // Searching on from first finds the end of the run of equal names. With A, b, B, c and a
    // further B, first is 1 and the new entry goes in at 3, before c.
    auto at = std::upper_bound(first, FItems.end(), name, [](const std::string& n, const Intf<IObjectClass>& e) {
        return CompareText(n, e->GetName()) < 0;
    });
    at = FItems.emplace(at, objectClass);
    Changed();
    NameAdded(objectClass); // after the entries of an equal name: the first stays the first
    return static_cast<std::int32_t>(at - FItems.begin());
}

void TObjectClassList::Clear() {
    FItems.clear();
    Changed();
    NamesReordered();
}

namespace {
char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

// Names that SameText calls equal must hash alike, or the index would miss them. Upper-casing each
// byte first gives Task and TASK the same hash.
std::size_t TObjectClassList::TNameHash::operator()(const std::string& name) const noexcept {
    std::size_t h = 14695981039346656037ull; // FNV-1a over the upper-cased bytes
    for (char c : name) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed, which
        // would flip the high bits of the hash as well.
        h ^= static_cast<unsigned char>(UpperAsciiChar(c));
        h *= 1099511628211ull;
    }
    return h;
}

bool TObjectClassList::TNameEqual::operator()(const std::string& a, const std::string& b) const noexcept {
    return SameText(a, b);
}

// Before the index is built there is nothing to do, since building reads FItems and meets the new
// entry there. Afterwards emplace leaves an existing key alone, so an earlier entry of the same
// name keeps its place.
void TObjectClassList::NameAdded(IObjectClass* objectClass) {
    std::lock_guard lock(FNameIndexLock);
    if (FNameIndexBuilt && objectClass) FNameIndex.emplace(objectClass->GetName(), objectClass);
}

// Call this after the entry has left FItems, or the loop would put it straight back. If another
// entry has an equal name, the first one left takes over: after removing Task from Task, TASK, the
// name leads to TASK.
void TObjectClassList::NameRemoved(const std::string& name) {
    std::lock_guard lock(FNameIndexLock);
    if (!FNameIndexBuilt) return;
    FNameIndex.erase(name);
    for (const Intf<IObjectClass>& e : FItems)
        if (SameText(e->GetName(), name)) {
            FNameIndex.emplace(e->GetName(), e.get());
            break;
        }
}

// Throws the index away instead of repairing it, because a new order can change which of several
// equal names comes first. The next FindObjectClass by name builds it again.
void TObjectClassList::NamesReordered() {
    std::lock_guard lock(FNameIndexLock);
    FNameIndex.clear();
    FNameIndexBuilt = false;
}

// Searches the items themselves, not the name index, because the caller needs a position. Both
// branches give the first of several equal names, and -1 when there is none.
std::int32_t TObjectClassList::IndexOfObjectClass(const std::string& name) {
    if (FSorted) {
        auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                                   [](const Intf<IObjectClass>& e, const std::string& n) {
                                       return CompareText(e->GetName(), n) < 0;
                                   });
        if (it != FItems.end() && CompareText((*it)->GetName(), name) == 0)
            return static_cast<std::int32_t>(it - FItems.begin());
        return -1;
    }
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (CompareText(FItems[i]->GetName(), name) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

// The first lookup pays for building the index; the lock is held throughout, so two callers cannot
// both build it.
Intf<IObjectClass> TObjectClassList::FindObjectClass(const std::string& name) {
    std::lock_guard lock(FNameIndexLock);
    if (!FNameIndexBuilt) {
        FNameIndex.reserve(FItems.size());
        for (const Intf<IObjectClass>& e : FItems) FNameIndex.emplace(e->GetName(), e.get()); // first kept
        FNameIndexBuilt = true;
    }
    const auto it = FNameIndex.find(name);
    return it == FNameIndex.end() ? Intf<IObjectClass>() : Intf<IObjectClass>(it->second);
}

Intf<IObjectClass> TObjectClassList::FindObjectClass(TClass nativeClass) {
    if (!nativeClass) return {};
    {
        std::lock_guard lock(FNameIndexLock);
        // A class that was not found is remembered too, with a null pointer, so a hit in the memo
        // can still give an empty result.
        if (const auto memo = FClassMemo.find(nativeClass); memo != FClassMemo.end())
            return Intf<IObjectClass>(memo->second);
    }
    Intf<IObjectClass> found = FindObjectClassByName(nativeClass);
    std::lock_guard lock(FNameIndexLock);
    FClassMemo.emplace(nativeClass, found.get());
    return found;
}

// Matches by class name without regard to case, not by the class pointer. The index holds
// positions in FItems, so it is good only as long as the items stay where they are.
Intf<IObjectClass> TObjectClassList::FindObjectClassByName(TClass nativeClass) {
    if (!FClassIndexBuilt) {
        for (std::size_t i = 0; i < FItems.size(); ++i) {
            TClass cls = FItems[i]->GetNativeClass();
            FClassIndex.emplace_back(cls ? std::string(cls->ClassName()) : std::string(), static_cast<std::int32_t>(i));
        }
        // The stable sort leaves equal class names in list order, so lower_bound finds the
        // earliest entry. Items TTask, TLink, ttask give TLink 1, TTask 0, ttask 2, and a search
        // for TTask ends at item 0.
        std::stable_sort(FClassIndex.begin(), FClassIndex.end(),
                         [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
        FClassIndexBuilt = true;
    }
    const std::string className(nativeClass->ClassName());
    auto it = std::lower_bound(FClassIndex.begin(), FClassIndex.end(), className,
                               [](const auto& e, const std::string& n) { return CompareText(e.first, n) < 0; });
    if (it == FClassIndex.end() || CompareText(it->first, className) != 0) return {};
    return FItems[static_cast<std::size_t>(it->second)];
}

Intf<IObjectClass> TObjectClassList::GetObjectClassItems(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FItems[static_cast<std::size_t>(index)];
}

Intf<IObjectClass> TObjectClassList::RemoveObjectClass(const std::string& name) {
    const std::int32_t index = IndexOfObjectClass(name);
    if (index < 0) return {};
    // This reference keeps the entry alive once it is erased from the list; its name is still
    // needed below and the caller receives it.
    Intf<IObjectClass> removed = FItems[static_cast<std::size_t>(index)];
    FItems.erase(FItems.begin() + index);
    Changed();
    NameRemoved(removed->GetName());
    return removed;
}

// ---- TObjectCategoryList

void TObjectCategoryList::Add(const std::string& name, const std::string& description) {
    // Adding a known name again replaces its description but keeps its position and its first
    // spelling. Case is ignored, so Task and TASK are one category.
    const std::int32_t index = IndexOf(name);
    if (index >= 0)
        FItems[static_cast<std::size_t>(index)].second = description;
    else
        FItems.emplace_back(name, description);
}

std::string TObjectCategoryList::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FItems[static_cast<std::size_t>(index)].first;
}

std::string TObjectCategoryList::Descriptions(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FItems[static_cast<std::size_t>(index)].second;
}

std::int32_t TObjectCategoryList::IndexOf(const std::string& name) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (SameText(FItems[i].first, name)) return static_cast<std::int32_t>(i);
    return -1;
}

// ---- TSchemaRegistry

TSchemaRegistry::TSchemaRegistry()
    : FClasses(static_cast<IObjectClassList*>(New<TObjectClassList>())),
      FCategories(static_cast<IObjectCategoryList*>(New<TObjectCategoryList>())), FAliases(New<TStringList>()) {}

// Clear has to run while the alias list still exists, because it empties that list too. FAliases
// is a plain pointer and is freed by hand.
TSchemaRegistry::~TSchemaRegistry() {
    Clear();
    FAliases->Free();
}

// Takes back only a platform registration that RegisterObjectClass made and flagged. Classes
// already known to the platform beforehand stay registered, and resetting the flag makes a second
// call harmless.
void TSchemaRegistry::ReleasePlatformClass(IObjectClass* entry) {
    auto* obj = dynamic_cast<TObjectClass*>(entry->GetAsObject());
    if (obj && obj->RegisteredWithPlatform() && entry->GetNativeClass()) {
        UnRegisterClass(*entry->GetNativeClass());
        obj->SetRegisteredWithPlatform(false);
    }
}

void TSchemaRegistry::RegisterObjectCategory(const std::string& name, const std::string& description) {
    FCategories->Add(name, description);
}

Intf<IObjectClass> TSchemaRegistry::RegisterObjectClass(const std::string& name, const std::string& description,
                                                        TClass nativeClass, const std::string& category,
                                                        bool templateable, const std::string& ownerServiceName) {
    if (!nativeClass) SchemaError(1007, "Cannot register an object class with a nil aNativeClass.");
    if (name.empty()) SchemaError(1008, "Cannot register an object class with a blank aName.");
    Intf<IObjectClass> entry = FClasses->FindObjectClass(name);
    if (entry) {
        // The same name with the same class is a repeated registration and passes: the entry stays
        // as it was first made, and the new description, category and owner are ignored. Another
        // class under that name is refused.
        if (entry->GetNativeClass() != nativeClass)
            throw ESchema(NelkoFmt,
                          "Object class \"%s\" is already defined as type \"%s\" when attempted to be defined as "
                          "\"%s\".",
                          {name, std::string(entry->GetNativeClass()->ClassName()), std::string(nativeClass->ClassName())},
                          1009, NelkoES_Warning);
    } else {
        const std::int32_t index =
            FClasses->AddObjectClass(name, description, nativeClass, category, templateable, ownerServiceName);
        entry = FClasses->GetObjectClassItems(index);
        // Persistent classes become known by their class name; one known already stays as its library made it.
        if (nativeClass->InheritsFrom(TPersistent::StaticClass()) && GetClass(nativeClass->ClassName()) == nullptr) {
            RegisterClass(*nativeClass);
            if (auto* obj = dynamic_cast<TObjectClass*>(entry->GetAsObject())) obj->SetRegisteredWithPlatform(true);
        }
    }
    // Counted for new and repeated registrations alike. UnregisterObjectClass counts down once per
    // call and removes the entry when nothing remains.
    Supports<IRegisterable>(entry)->IncRegistrationCount();
    return entry;
}

Intf<IObjectClass> TSchemaRegistry::RegisterObjectClassAlias(const std::string& aliasName, const std::string& name) {
    if (name.empty()) SchemaError(1010, "Cannot register an object class alias with a blank aAliasName.");
    if (aliasName.empty()) SchemaError(1011, "Cannot register an object class alias with a blank aName.");
    // The target has to be a registered class name. Aliases are not resolved here, so an alias
    // cannot be made for another alias.
    Intf<IObjectClass> entry = FClasses->FindObjectClass(name);
    if (!entry) throw ESchema(NelkoFmt, "Alias class \"%s\" not registered", {name}, 1012, NelkoES_Warning);
    const int index = FAliases->IndexOfName(aliasName);
    // An alias that already exists is pointed at the new name, so it never leads to two classes.
    if (index >= 0)
        FAliases->SetValueFromIndex(index, name);
    else
        FAliases->Add(aliasName + "=" + name);
    return entry;
}

// An unknown name is ignored. The local reference keeps the entry usable after the list has let go
// of it, for the platform class and the alias check below.
void TSchemaRegistry::UnregisterObjectClass(const std::string& name) {
    Intf<IObjectClass> entry = FClasses->FindObjectClass(name);
    if (!entry) return;
    if (Supports<IRegisterable>(entry)->DecRegistrationCount() > 0) return;
    FClasses->RemoveObjectClass(name);
    ReleasePlatformClass(entry.get());
    // Aliases name the class exactly as it was registered.
    const std::string registered = entry->GetName();
    // Runs backwards because Delete moves the later aliases down by one; going forwards would skip
    // the one after each deletion.
    for (int i = FAliases->Count() - 1; i >= 0; --i)
        if (FAliases->ValueFromIndex(i) == registered) FAliases->Delete(i);
}

void TSchemaRegistry::Clear() {
    // Must come before the list is emptied, since the entries record which classes to take back
    // from the platform. Registration counts are not consulted here.
    for (std::int32_t i = 0; i < FClasses->GetCount(); ++i) ReleasePlatformClass(FClasses->GetObjectClassItems(i).get());
    FClasses->Clear();
    FCategories->Clear();
    FAliases->Clear();
}

// ---- TSchema

ISchemaRegistryImpl* TSchema::RegistryImpl() {
    // The registry is fetched once and the reference kept in FRegistryImpl, so the plain pointer
    // returned is good for as long as that field holds it.
    if (!FRegistryImpl) {
        FRegistryImpl = Supports<ISchemaRegistryImpl>(SchemaRegistry());
        if (!FRegistryImpl)
            SchemaError(1015, "SchemaRegistry does not support ISchemaRegistryImpl. Schema will not work correctly.");
    }
    return FRegistryImpl.get();
}

void TSchema::Clear() { RegistryImpl()->Clear(); }

std::int32_t TSchema::GetClassCount() { return RegistryImpl()->GetClassList()->GetCount(); }

Intf<IObjectCategoryList> TSchema::GetObjectCategories() { return RegistryImpl()->GetObjectCategories(); }

Intf<IObjectClass> TSchema::GetObjectClasses(std::int32_t index) {
    return RegistryImpl()->GetClassList()->GetObjectClassItems(index);
}

Intf<IObjectClassList> TSchema::CreateClassList() {
    return Intf<IObjectClassList>(static_cast<IObjectClassList*>(New<TObjectClassList>()));
}

// A class's own name wins over an alias spelled the same. With the alias Job=Task, Job is not
// found as a class, its value Task is, and the entry for Task comes back.
Intf<IObjectClass> TSchema::FindObjectClass(const std::string& name) {
    ISchemaRegistryImpl* registry = RegistryImpl();
    Intf<IObjectClass> entry = registry->GetClassList()->FindObjectClass(name);
    if (!entry) {
        TStringList* aliases = registry->GetAliasList();
        const int index = aliases->IndexOfName(name);
        if (index >= 0) entry = registry->GetClassList()->FindObjectClass(aliases->ValueFromIndex(index));
    }
    return entry;
}

Intf<IObjectClass> TSchema::FindObjectClass(TClass nativeClass) {
    return RegistryImpl()->GetClassList()->FindObjectClass(nativeClass);
}

std::int32_t TSchema::GetAliasCount() { return RegistryImpl()->GetAliasList()->Count(); }

TAliasRecord TSchema::GetAliasRecords(std::int32_t index) {
    ISchemaRegistryImpl* registry = RegistryImpl();
    TStringList* aliases = registry->GetAliasList();
    if (index < 0 || index >= aliases->Count()) throw EStringListError(Format(Messages::ListIndexError, index));
    TAliasRecord record;
    record.Alias = aliases->Names(index);
    // Stays empty if the alias's target is not in the class list, so callers should test it.
    record.ObjectClass = registry->GetClassList()->FindObjectClass(aliases->ValueFromIndex(index));
    return record;
}

// Builds a new list that refers to the registry's own entries, not to copies. The category is
// compared exactly, case included, and one without classes gives an empty list.
Intf<IObjectClassList> TSchema::GetObjectClassList(const std::string& category) {
    Intf<IObjectClassList> result = CreateClassList();
    Intf<IObjectClassList> all = RegistryImpl()->GetClassList();
    for (std::int32_t i = 0; i < all->GetCount(); ++i) {
        Intf<IObjectClass> entry = all->GetObjectClassItems(i);
        if (entry->GetCategory() == category) result->Add(entry.get());
    }
    return result;
}

// The other overloads end here when they create something. Parent and name are not applied to the
// object by this method; they are just handed to the creation hook, if one is set.
Intf<IInterface> TSchema::CreateObject(IObjectClass* objectClass, IInterface* parent, const std::string& name) {
    if (!objectClass) SchemaError(1014, "aObjectClass = nil in TZDExpModelService.CreateObject");
    TClass cls = objectClass->GetNativeClass();
    TObject* object = cls->Create();
    Intf<IInterface> result = BaseInterfaceOf(object);
    if (!result) {
        // Nothing could ever reach it: it must not stay behind.
        object->Free();
        RaiseIntfCastError();
    }
    if (FOnObjectCreation) FOnObjectCreation(result.get(), parent, objectClass, name);
    return result;
}

// Registered names and aliases come first. Failing those, a class known to the platform by that
// name is used, and the overload for native classes enters it in the registry if needed.
Intf<IInterface> TSchema::CreateObject(const std::string& className, IInterface* parent, const std::string& name) {
    if (Intf<IObjectClass> entry = FindObjectClass(className)) return CreateObject(entry.get(), parent, name);
    TClass cls = GetClass(className);
    if (!cls) throw EClassNotFound("Class \"" + className + "\" not found (TZDExpModelService.CreateObject)");
    return CreateObject(cls, parent, name);
}

Intf<IInterface> TSchema::CreateObject(TClass nativeClass, IInterface* parent, const std::string& name) {
    if (!nativeClass) SchemaError(1013, "aClass = nil in TZDExpModelService.CreateObject");
    Intf<IObjectClass> entry = FindObjectClass(nativeClass);
    // A class without an entry is registered on the spot under its class name, in the category
    // Unknown, not templateable and with no owner service.
    if (!entry)
        entry = SchemaRegistry()->RegisterObjectClass(std::string(nativeClass->ClassName()), std::string(),
                                                      nativeClass, "Unknown", false, std::string());
    return CreateObject(entry.get(), parent, name);
}

// The name takes precedence when both are given, and the class is then not looked at. With
// neither, the result is empty instead of an error.
Intf<IInterface> TSchema::CreateObject(TClass nativeClass, const std::string& className, IInterface* parent) {
    if (!className.empty()) return CreateObject(className, parent, std::string());
    if (nativeClass) return CreateObject(nativeClass, parent, std::string());
    return {};
}

// The registry is created at library load, not by this service, so it does not empty itself when
// the service goes. Clearing it also takes back the platform classes it registered.
void TSchema::DoUnloading() {
    TService::DoUnloading();
    RegistryImpl()->Clear();
    ClearSchemaGlobalVar();
}

// ---- Unit start

namespace {
// The schema service is created by its alias; the registry exists from the moment the library is loaded.
const TClassAliasRegistrar RegisterSchemaService(TSchema::StaticClass(), "Schema");
// The constant exists so that its initialiser runs at load time; its value carries no information.
// The temporary interface holds the new registry until the call has returned.
const bool RegistryInstalled = [] {
    SetSchemaRegistryImplementor(Intf<ISchemaRegistry>(static_cast<ISchemaRegistry*>(New<TSchemaRegistry>())).get());
    return true;
}();
} // namespace

} // namespace BaseRuntime
