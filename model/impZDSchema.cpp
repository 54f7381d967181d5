/*
 * Keeps the registry of analysis types and of the properties each analysis offers, and builds
 * lists from it on request. Registration enters through TEMSchema, which puts an analysis type
 * into a list ordered by description and into a named group, and puts properties into one of three
 * reference-counted registries keyed by analysis class name. Queries then read those registries:
 * the full type list is handed out live, while filtered lists, creation lists and property lists
 * are built as new objects. The merged property list over all analyses is cached until a property
 * is added or removed. Nearly all lookups by name ignore case and return null or -1 when nothing
 * matches.
 */
#include "model/impZDSchema.h"
#include "model/uModelClassIds.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <algorithm>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {
Intf<IEMRoot> NewModelObject(Rtl::TClass cls) {
    return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, std::string());
}
// A null entry gives an empty name, so callers can compare names without testing the class first.
std::string NameOf(IObjectClass* entry) { return entry ? entry->GetName() : std::string(); }
} // namespace

// ---- TEMAnalysisType

void TEMAnalysisType::Constructed() {
    TEMRoot::Constructed();
    FSetupInfoClasses = Schema()->CreateClassList();
    // Setup classes keep the order they were given in.
    FSetupInfoClasses->SetSorted(false);
}

Intf<IObjectClass> TEMAnalysisType::GetSetupInfoClass() {
    // The first setup class stands for the whole list; a missing or empty list gives null.
    if (!FSetupInfoClasses || FSetupInfoClasses->GetCount() == 0) return nullptr;
    return FSetupInfoClasses->GetObjectClassItems(0);
}

// The class description is taken over only while the type has none. A later call with another
// class changes the class but keeps the description, and a null class leaves the description
// alone.
void TEMAnalysisType::SetAnalysisClass(IObjectClass* value) {
    FAnalysisClass = value;
    if (FDescription.empty() && value) FDescription = value->GetDescription();
}

std::string TEMAnalysisType::AnalysisClassName() { return NameOf(FAnalysisClass.get()); }

// A source of another kind gets only what the base Assign copies. The class entries are shared
// with the source, but the setup list itself stays separate, so later additions to one type do not
// show in the other.
void TEMAnalysisType::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* other = dynamic_cast<TEMAnalysisType*>(source);
    if (!other) return;
    FAnalysisClass = other->FAnalysisClass;
    FExperimentClass = other->FExperimentClass;
    FDescription = other->FDescription;
    // The list normally comes from Constructed; it is made here, unsorted as there, when that has
    // not happened yet.
    if (!FSetupInfoClasses) {
        FSetupInfoClasses = Schema()->CreateClassList();
        FSetupInfoClasses->SetSorted(false);
    }
    // Emptied even when the source has no list, so the result then has no setup classes rather
    // than its old ones.
    FSetupInfoClasses->Clear();
    if (other->FSetupInfoClasses)
        for (std::int32_t i = 0; i < other->FSetupInfoClasses->GetCount(); ++i)
            FSetupInfoClasses->Add(other->FSetupInfoClasses->GetObjectClassItems(i).get());
}

namespace {
bool EquivalentEntries(IObjectClass* a, IObjectClass* b) {
    // Two missing entries are equal, and a missing one never equals a present one. Past this line
    // both pointers can be used.
    if (!a || !b) return a == b;
    return a->EquivalentTo(b);
}
std::int32_t CountOf(IObjectClassList* list) { return list ? list->GetCount() : 0; }
} // namespace

// Setup classes are compared position by position, so A, B is not equivalent to B, A. The
// description is not compared at this level. A missing setup list counts as an empty one.
bool TEMAnalysisType::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IAnalysisType> type = Rtl::Supports<IAnalysisType>(other);
    if (!type) return false;
    if (!EquivalentEntries(FAnalysisClass.get(), type->GetAnalysisClass().get())) return false;
    if (!EquivalentEntries(FExperimentClass.get(), type->GetExperimentClass().get())) return false;
    Intf<IObjectClassList> theirs = type->GetSetupInfoClasses();
    const std::int32_t count = CountOf(FSetupInfoClasses.get());
    // Equal counts are what allow one index to serve both lists below. With a count of 0 the loop
    // never runs, so neither list is touched when it is null.
    if (count != CountOf(theirs.get())) return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!EquivalentEntries(FSetupInfoClasses->GetObjectClassItems(i).get(), theirs->GetObjectClassItems(i).get()))
            return false;
    return true;
}

// ---- TEMAnalysisTypeList

int TEMAnalysisTypeList::Compare(IAnalysisType* a, IAnalysisType* b) {
    // Case is ignored, so descriptions that differ only in case count as equal and keep their
    // arrival order in Add.
    return Rtl::CompareText(a->GetDescription(), b->GetDescription());
}

// Must give the same order as Compare, with a bare description standing in for the first item.
int TEMAnalysisTypeList::CompareKey(const std::string& description, IAnalysisType* item) {
    return Rtl::CompareText(description, item->GetDescription());
}

// Keeps the list ordered by description with a linear search for the insertion point. With "Alpha"
// and "Beta" present, "Apple" compares above "Alpha" and below "Beta", so it goes to index 1. The
// order rests on the description at the time of adding; changing it afterwards does not move the
// item. Items that are not analysis types go straight to the base list.
std::int32_t TEMAnalysisTypeList::Add(IEMRoot* item, bool notify) {
    Intf<IAnalysisType> type = Rtl::Supports<IAnalysisType>(item);
    if (!type) return TEMList::Add(item, notify);
    // After every equal description, so that equal ones keep the order they came in.
    std::int32_t at = GetCount();
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IAnalysisType> present = GetItemsImpl(i);
        // Strictly less: stopping at an equal description would put the newcomer in front of it.
        if (present && Compare(type.get(), present.get()) < 0) {
            at = i;
            break;
        }
    }
    if (at == GetCount()) return TEMList::Add(item, notify);
    // Items after the insertion point move up by one, so positions remembered by name would no
    // longer hold.
    ClearNameIndex();
    // The item is inserted directly into the storage, bypassing the base Add, so membership and
    // the change notice have to be handled here as well.
    FItems->InsertInterface(at, item);
    MakeMember(item);
    if (notify) Modified(item, "Items", mtInsert);
    return at;
}

Intf<IAnalysisType> TEMAnalysisTypeList::GetItemsImpl(std::int32_t index) {
    return Rtl::Supports<IAnalysisType>(GetItems(index));
}

// The name is that of the analysis class, not the description the list is ordered by, hence the
// linear scan. An entry without an analysis class counts as having an empty name.
std::int32_t TEMAnalysisTypeList::IndexOfName(const std::string& name) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IAnalysisType> type = GetItemsImpl(i);
        if (type && Rtl::SameText(NameOf(type->GetAnalysisClass().get()), name)) return i;
    }
    return -1;
}

Intf<IAnalysisType> TEMAnalysisTypeList::FindAnalysisType(const std::string& name) {
    const std::int32_t index = IndexOfName(name);
    return index < 0 ? nullptr : GetItemsImpl(index);
}

// Builds a list with one entry for each way to create an analysis. A type with no more than one
// setup class is cloned as it is; one with several is split into an entry per setup class. Types
// with 0, 1 and 3 setup classes thus give 1 + 1 + 3 = 5 entries. The registered types are left
// unchanged.
Intf<IAnalysisTypeList> TEMAnalysisTypeList::GetCreateList(Rtl::IInterface*) {
    Intf<IEMList> result = Rtl::Supports<IEMList>(Schema()->CreateObject("TEMAnalysisTypeList", nullptr, ""));
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IAnalysisType> type = GetItemsImpl(i);
        if (!type) continue;
        Intf<IObjectClassList> setups = type->GetSetupInfoClasses();
        if (CountOf(setups.get()) <= 1) {
            result->Add(type->CreateClone(nullptr).get(), true);
            continue;
        }
        for (std::int32_t s = 0; s < setups->GetCount(); ++s) {
            Intf<IObjectClass> setup = setups->GetObjectClassItems(s);
            Intf<IAnalysisType> one =
                Rtl::Supports<IAnalysisType>(Schema()->CreateObject("AnalysisType", result.get(), ""));
            // The full copy comes first, since it may bring along all setup classes and the
            // original description; both are then narrowed to this one setup class.
            one->AssignIntf(Rtl::Supports<IIntfPersistent>(type).get());
            one->GetSetupInfoClasses()->Clear();
            one->GetSetupInfoClasses()->Add(setup.get());
            // Set before the entry is added, because the list places it by its description. This
            // is also what tells the split entries of one type apart.
            one->SetDescription(setup ? setup->GetDescription() : std::string());
            result->Add(one.get(), true);
        }
    }
    return Rtl::Supports<IAnalysisTypeList>(result);
}

// ---- Analysis groups

Intf<IAnalysisTypeList> TEMAnalysisGroup::GetAnalysisTypes() {
    // Made on first use and kept, so types added through the returned list stay in the group.
    if (!FTypes) FTypes = Intf<IEMList>(static_cast<IEMList*>(Rtl::New<TEMAnalysisTypeList>()));
    return Rtl::Supports<IAnalysisTypeList>(FTypes);
}

// Descendants decide which kind of group to create and pass it to AddGroupObject; calling this
// version throws.
std::int32_t TEMBaseAnalysisGroupList::AddGroup(const std::string&) {
    throw EEMAbstractException("TEMBaseAnalysisGroupList.AddGroup is abstract");
}

// Does not look for an existing group of that name. Callers check IndexOfGroup first, as a second
// group with the same name would never be found by it.
std::int32_t TEMBaseAnalysisGroupList::AddGroupObject(const std::string& name, IEMAnalysisGroup* group) {
    FGroups.emplace_back(name, Intf<IEMAnalysisGroup>(group));
    return GetCount() - 1;
}

Intf<IEMAnalysisGroup> TEMBaseAnalysisGroupList::GetGroups(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return FGroups[static_cast<std::size_t>(index)].second;
}

std::int32_t TEMBaseAnalysisGroupList::IndexOfGroup(const std::string& name) {
    for (std::size_t i = 0; i < FGroups.size(); ++i)
        if (Rtl::SameText(FGroups[i].first, name)) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TEMAnalysisGroupList::AddGroup(const std::string& name) {
    Intf<IEMAnalysisGroup> group(static_cast<IEMAnalysisGroup*>(Rtl::New<TEMAnalysisGroup>(name)));
    return AddGroupObject(name, group.get());
}

// ---- TPropertyTypeList

TPropertyTypeList::TPropertyTypeList() : FAliases(Rtl::New<Rtl::TStringList>()) {}

// The alias list is a plain object owned here; GetAliases hands it out without giving up
// ownership.
TPropertyTypeList::~TPropertyTypeList() { FAliases->Free(); }

// Returns the index of the new last item. When the list owns its items, the object at that index
// can be a copy and not the one passed in.
std::int32_t TPropertyTypeList::AddPropertyType(IPropertyType* type) {
    const std::int32_t position = GetCount();
    InsertProperty(type, position);
    return position;
}

Intf<IPropertyType> TPropertyTypeList::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

// Starts each lookup with an empty record of visited names, which the recursion fills.
Intf<IPropertyType> TPropertyTypeList::FindByName(const std::string& typeName) {
    std::vector<std::string> seen;
    return FindByNameFrom(typeName, seen);
}

// An alias chain that comes back to a name it has passed ends without a result.
Intf<IPropertyType> TPropertyTypeList::FindByNameFrom(const std::string& typeName, std::vector<std::string>& seen) {
    // A real type name wins over an alias of the same name.
    const std::int32_t index = IndexOfName(typeName);
    if (index >= 0) return FItems[static_cast<std::size_t>(index)];
    if (FAliases->Count() == 0) return nullptr;
    // With aliases A=B and B=A and no such types, looking up A visits A, then B, then meets A
    // again and returns null instead of recursing forever.
    for (const std::string& name : seen)
        if (Rtl::SameText(name, typeName)) return nullptr;
    seen.push_back(typeName);
    const int alias = FAliases->IndexOfName(typeName);
    if (alias < 0) return nullptr;
    return FindByNameFrom(FAliases->ValueFromIndex(alias), seen);
}

std::int32_t TPropertyTypeList::IndexOfName(const std::string& name) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] && Rtl::SameText(FItems[i]->GetName(), name)) return static_cast<std::int32_t>(i);
    return -1;
}

// Unlike names, the class id must match exactly, including case. The first match in list order is
// returned.
Intf<IPropertyType> TPropertyTypeList::FindByPropertyClass(const std::string& classId) {
    for (auto& item : FItems)
        if (item && item->GetPropertyClass() == classId) return item;
    return nullptr;
}

Intf<IPropertyType> TPropertyTypeList::DeleteProperty(const std::string& name) {
    // The name must match in case here, unlike in IndexOfName, and aliases are not followed.
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (*it && (*it)->GetName() == name) {
            // Holds a reference before the erase, so the removed type stays alive for the caller.
            Intf<IPropertyType> found = *it;
            FItems.erase(it);
            return found;
        }
    return nullptr;
}

// Stores the type itself, or a copy when the list owns its items. A null type is stored as a null
// entry, which the lookups skip.
void TPropertyTypeList::InsertProperty(IPropertyType* type, std::int32_t position) {
    Intf<IPropertyType> item(type);
    if (FOwnsItems && type) {
        // The list keeps a copy of its own, made from the type's class.
        auto objectOf = [](Rtl::IInterface* i) -> Rtl::TObject* {
            Intf<IIntfPersistent> p = Rtl::Supports<IIntfPersistent>(i);
            return p ? p->GetAsObject() : nullptr;
        };
        // If no object can be reached behind the interface, there is nothing to copy from and the
        // original is stored.
        if (Rtl::TObject* source = objectOf(type)) {
            Intf<IPropertyType> copy =
                Rtl::As<IPropertyType>(Schema()->CreateObject(&source->ClassType(), nullptr, std::string()));
            if (auto* dest = dynamic_cast<Rtl::TPersistent*>(objectOf(copy.get())))
                if (auto* src = dynamic_cast<Rtl::TPersistent*>(source)) dest->Assign(src);
            // Set explicitly so the copy has the right name even when either side is not a
            // TPersistent and no Assign ran.
            copy->SetName(type->GetName());
            item = copy;
        }
    }
    // An out-of-range position is moved to the nearest end: with 3 items, 7 becomes 3 and -1
    // becomes 0.
    position = std::clamp<std::int32_t>(position, 0, GetCount());
    FItems.insert(FItems.begin() + position, item);
}

// Merges by name: unknown types are added, known ones stay in place and are not replaced. A match
// that differs in case, or was reached through an alias, takes the spelling of the source, so "cp"
// here becomes "Cp" if the source says so.
void TPropertyTypeList::AddProperties(IPropertyTypeList* source) {
    if (!source) return;
    BeginUpdate();
    try {
        for (std::int32_t i = 0; i < source->GetCount(); ++i) {
            Intf<IPropertyType> type = source->GetItems(i);
            if (!type) continue;
            Intf<IPropertyType> found = FindByName(type->GetName());
            if (!found)
                AddPropertyType(type.get());
            else if (found->GetName() != type->GetName())
                found->SetName(type->GetName());
        }
    } catch (...) {
        // The update must be closed on the failing path too, or the list would stay in its
        // updating state.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Makes one property per type, in list order, all with the same owner as the list.
Intf<IPropertyList> TPropertyTypeList::CreateProperties(Rtl::IInterface* owner) {
    Intf<IPropertyList> list = Rtl::As<IPropertyList>(Schema()->CreateObject("PropertyList", owner, std::string()));
    for (auto& type : FItems)
        if (type) list->AddProperty(type->CreateProperty(owner).get());
    return list;
}

// This is the live list, not a copy: changes made through it affect the next FindByName.
Rtl::TStrings* TPropertyTypeList::GetAliases() { return FAliases; }

// ---- TAnlsPropertyTypeList

TAnlsPropertyTypeList::~TAnlsPropertyTypeList() {
    // The map entries hold plain pointers, so the alias lists have to be freed by hand.
    for (auto& entry : FAliases) entry.second->Free();
}

// The result points into the entry vector and is valid only until an entry is added or removed.
TAnlsPropertyTypeList::TAnalysisEntry* TAnlsPropertyTypeList::Find(const std::string& analysisClassName) {
    for (auto& entry : FEntries)
        if (Rtl::SameText(entry.Name, analysisClassName)) return &entry;
    return nullptr;
}

Rtl::TStringList* TAnlsPropertyTypeList::AliasesOf(const std::string& analysisClassName) {
    for (auto& entry : FAliases)
        if (Rtl::SameText(entry.first, analysisClassName)) return entry.second;
    return nullptr;
}

// Registrations are counted per analysis and property. Registering the same name again keeps the
// type object given first and only raises its count; the new object is not stored.
void TAnlsPropertyTypeList::Add(const std::string& analysisClassName, const std::string& propertyName,
                                Rtl::IInterface* propertyType) {
    // The merged list was built from the old set of properties, so it is dropped and rebuilt on
    // the next request.
    FCache = nullptr;
    TAnalysisEntry* entry = Find(analysisClassName);
    if (!entry) {
        FEntries.push_back({analysisClassName, {}});
        // Taken only after the push, which may move the whole vector.
        entry = &FEntries.back();
    }
    auto found = std::find_if(entry->Types.begin(), entry->Types.end(),
                              [&](const auto& p) { return Rtl::SameText(p.first, propertyName); });
    if (found == entry->Types.end()) {
        Intf<IRegisterable> registerable = Rtl::Supports<IRegisterable>(propertyType);
        if (!registerable)
            throw Rtl::Exception("Cannot register \"" + propertyName +
                                 "\". It does not support the IRegisterable interface.");
        entry->Types.emplace_back(propertyName, registerable);
        found = entry->Types.end() - 1;
    }
    // Reached for new and known properties alike. Two calls to Add therefore need two calls to
    // Remove before the property disappears.
    found->second->IncRegistrationCount();
}

// Undoes one Add; unknown names are ignored. Aliases stay registered even when the last property
// goes, so they apply again if the analysis comes back.
void TAnlsPropertyTypeList::Remove(const std::string& analysisClassName, const std::string& propertyName) {
    FCache = nullptr;
    TAnalysisEntry* entry = Find(analysisClassName);
    if (!entry) return;
    auto found = std::find_if(entry->Types.begin(), entry->Types.end(),
                              [&](const auto& p) { return Rtl::SameText(p.first, propertyName); });
    if (found == entry->Types.end()) return;
    if (found->second->DecRegistrationCount() > 0) return;
    entry->Types.erase(found);
    // An analysis without properties is dropped. Its index is the distance of the pointer from the
    // start of the vector, since Find returns a pointer and erase needs a position.
    if (entry->Types.empty())
        FEntries.erase(FEntries.begin() + (entry - FEntries.data()));
}

void TAnlsPropertyTypeList::AddAlias(const std::string& analysisClassName, const std::string& alias,
                                     const std::string& value) {
    // Aliases are stored apart from the properties, so they can be registered before the analysis
    // has any.
    Rtl::TStringList* aliases = AliasesOf(analysisClassName);
    if (!aliases) {
        aliases = Rtl::New<Rtl::TStringList>();
        FAliases.emplace_back(analysisClassName, aliases);
    }
    aliases->SetValues(alias, value);
}

void TAnlsPropertyTypeList::AddTypesOf(TAnalysisEntry& entry, IPropertyTypeList* list) {
    for (auto& [name, type] : entry.Types) {
        Intf<IPropertyType> propertyType = Rtl::Supports<IPropertyType>(type);
        // A class that names only the sample form of the interface is still a property type.
        if (!propertyType)
            if (Intf<ISamplePropertyType> sample = Rtl::Supports<ISamplePropertyType>(type))
                propertyType = Intf<IPropertyType>(static_cast<IPropertyType*>(sample.get()));
        if (propertyType) list->AddPropertyType(propertyType.get());
    }
    // The strings are copied, so later changes to the built list do not reach the registry.
    if (Rtl::TStringList* aliases = AliasesOf(entry.Name)) list->GetAliases()->Assign(aliases);
}

// An empty name asks for the properties of all analyses merged, without removing duplicates: one
// registered under two analyses appears twice. That list is shared between callers through the
// cache, while a named analysis gets a new list each time. An unknown name gives an empty list,
// not null.
Intf<IPropertyTypeList> TAnlsPropertyTypeList::CreatePropertyTypeList(const std::string& analysisClassName) {
    if (analysisClassName.empty() && FCache) return FCache;
    Intf<IPropertyTypeList> list = Rtl::Supports<IPropertyTypeList>(Schema()->CreateObject("PropertyTypeList", nullptr, ""));
    if (!list) Rtl::RaiseIntfCastError();
    list->BeginUpdate();
    try {
        if (analysisClassName.empty()) {
            for (auto& entry : FEntries) AddTypesOf(entry, list.get());
        } else if (TAnalysisEntry* entry = Find(analysisClassName)) {
            AddTypesOf(*entry, list.get());
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
    // Stored only once filling has succeeded, so an exception never leaves a partial list in the
    // cache.
    if (analysisClassName.empty()) FCache = list;
    return list;
}

// ---- TEMSchema

TEMSchema::TEMSchema()
    : FAnalysisProperties(static_cast<IAnlsPropertyTypeList*>(Rtl::New<TAnlsPropertyTypeList>())),
      FSampleProperties(static_cast<IAnlsPropertyTypeList*>(Rtl::New<TAnlsPropertyTypeList>())),
      FSampleChannelProperties(static_cast<IAnlsPropertyTypeList*>(Rtl::New<TAnlsPropertyTypeList>())) {
    FGroups = Intf<IEMAnalysisGroupList>(static_cast<IEMAnalysisGroupList*>(Rtl::New<TEMAnalysisGroupList>()));
    // These groups exist from the start and in this order; other names are appended when a type is
    // registered under them.
    for (const char* name : {"Quantification Analysis", "Melting Curve Analysis", "Other Methods"})
        FGroups->AddGroup(name);
}

TEMSchema::~TEMSchema() = default;

// Creates the list on first use. FTypes keeps the reference, so the returned plain pointer must
// not outlive it or be released by the caller.
TEMAnalysisTypeList* TEMSchema::TypeList() {
    if (!FTypes) FTypes = Intf<IEMList>(static_cast<IEMList*>(Rtl::New<TEMAnalysisTypeList>()));
    return static_cast<TEMAnalysisTypeList*>(FTypes->GetObject());
}

Intf<IAnalysisTypeList> TEMSchema::GetAnalysisTypes() {
    // Callers get the registry's own list, so changing it changes what is registered.
    return Intf<IAnalysisTypeList>(static_cast<IAnalysisTypeList*>(TypeList()));
}

// Selects the types usable with an experiment class. The result holds the registered type objects
// themselves, not clones as in GetCreateList. A null class gives an empty list.
Intf<IAnalysisTypeList> TEMSchema::CreateAnalysisTypeList(Rtl::TClass experimentClass) {
    Intf<IEMList> result = Rtl::Supports<IEMList>(NewModelObject(&TEMAnalysisTypeList::StaticClass()));
    if (!experimentClass) return Rtl::Supports<IAnalysisTypeList>(result);
    TEMAnalysisTypeList* types = TypeList();
    for (std::int32_t i = 0; i < types->GetCount(); ++i) {
        Intf<IAnalysisType> type = types->GetItemsImpl(i);
        Intf<IObjectClass> experiment = type ? type->GetExperimentClass() : nullptr;
        // A type whose experiment class is not known, or has no native class, cannot be matched
        // and is left out.
        if (!experiment || !experiment->GetNativeClass()) continue;
        // The requested class may be a descendant of the registered one, so a type registered for
        // a base experiment is also offered for experiments derived from it.
        if (experimentClass->InheritsFrom(*experiment->GetNativeClass())) result->Add(type.get(), true);
    }
    return Rtl::Supports<IAnalysisTypeList>(result);
}

// The second argument selects the class of the object to create, the first is only stored in it. A
// class without the sample property interface raises a cast error.
Intf<ISamplePropertyType> TEMSchema::CreatePropertyType(const std::string& propertyClass,
                                                        const std::string& typeClassId) {
    Intf<ISamplePropertyType> type = Rtl::Supports<ISamplePropertyType>(Schema()->CreateObject(typeClassId, nullptr, ""));
    if (!type) Rtl::RaiseIntfCastError();
    type->SetPropertyClass(propertyClass);
    return type;
}

Rtl::TClass TEMSchema::FindAcquisitionClass(const std::string& name) {
    for (auto& [key, cls] : FAcquisitionClasses)
        if (Rtl::SameText(key, name)) return cls;
    return nullptr;
}

void TEMSchema::RegisterAcquisitionType(Rtl::TClass cls) {
    if (!cls) return;
    const std::string name(cls->ClassName());
    // The first class registered under a name stays; repeating the registration has no effect.
    if (!FindAcquisitionClass(name)) FAcquisitionClasses.emplace_back(name, cls);
}

// The empty name selects the merged list over all analyses, here and in the two getters below.
Intf<IPropertyTypeList> TEMSchema::GetAnalysisProperties() { return FAnalysisProperties->CreatePropertyTypeList(""); }
Intf<IPropertyTypeList> TEMSchema::GetSampleProperties() { return FSampleProperties->CreatePropertyTypeList(""); }
Intf<IPropertyTypeList> TEMSchema::GetSampleChannelProperties() {
    return FSampleChannelProperties->CreatePropertyTypeList("");
}

void TEMSchema::RegisterSampleProperty(const std::string& analysisClassName, const std::string& propertyName,
                                       ISamplePropertyType* type) {
    // The type is marked before it is stored, so it already carries its analysis, name and kind
    // when a list is built from it. It must not be null.
    type->SetIsChannelProperty(false);
    type->SetAnalysisClass(analysisClassName);
    type->SetName(propertyName);
    FSampleProperties->Add(analysisClassName, propertyName, type);
}

void TEMSchema::RegisterSampleChannelProperty(const std::string& analysisClassName, const std::string& propertyName,
                                              ISamplePropertyType* type) {
    // Differs from the plain sample property in this mark and in the registry it goes to, so the
    // same name can exist in both.
    type->SetIsChannelProperty(true);
    type->SetAnalysisClass(analysisClassName);
    type->SetName(propertyName);
    FSampleChannelProperties->Add(analysisClassName, propertyName, type);
}

void TEMSchema::RegisterAnalysisProperty(const std::string& analysisClassName, const std::string& propertyName,
                                         IPropertyType* type) {
    type->SetName(propertyName);
    FAnalysisProperties->Add(analysisClassName, propertyName, type);
}

void TEMSchema::RegisterAnalysisPropertyAlias(const std::string& a, const std::string& alias, const std::string& v) {
    FAnalysisProperties->AddAlias(a, alias, v);
}
void TEMSchema::RegisterSamplePropertyAlias(const std::string& a, const std::string& alias, const std::string& v) {
    FSampleProperties->AddAlias(a, alias, v);
}
void TEMSchema::RegisterSampleChannelPropertyAlias(const std::string& a, const std::string& alias,
                                                   const std::string& v) {
    FSampleChannelProperties->AddAlias(a, alias, v);
}
void TEMSchema::UnregisterAnalysisProperty(const std::string& a, const std::string& p) {
    // Takes back one registration only; the property stays while others remain.
    FAnalysisProperties->Remove(a, p);
}
void TEMSchema::UnregisterSampleProperty(const std::string& a, const std::string& p) { FSampleProperties->Remove(a, p); }
void TEMSchema::UnregisterSampleChannelProperty(const std::string& a, const std::string& p) {
    FSampleChannelProperties->Remove(a, p);
}

// Registers an analysis type or refreshes the one already present under the same class name, then
// places it in its group. The returned index holds only until the list changes, as later
// insertions and deletions can shift it.
std::int32_t TEMSchema::RegisterAnalysisType(IObjectClass* analysisClass, const std::string& groupName,
                                             const std::string& experimentClassName,
                                             const std::vector<std::string>& setupClassNames) {
    Rtl::TClass native = analysisClass ? analysisClass->GetNativeClass() : nullptr;
    // Also catches a null class, which is dereferenced just below.
    Rtl::Assert(native && native->Supports(ICoreAnalysis::IID),
                "Invalid analysis type (doesn't support ICoreAnalysis)!", "impZDSchema");
    TEMAnalysisTypeList* types = TypeList();
    const std::string name = analysisClass->GetName();
    Intf<IAnalysisType> type;
    const std::int32_t present = types->IndexOfName(name);
    if (present < 0) {
        type = Rtl::Supports<IAnalysisType>(intDUDuvModelSvc::ExpModel()->CreateObject("AnalysisType", nullptr, ""));
        if (!type) Rtl::RaiseIntfCastError();
    } else {
        // The reference is taken before the entry is deleted, so the object survives. It is
        // removed and added again because its place depends on its description, which the update
        // may set.
        type = types->GetItemsImpl(present);
        types->Delete(present, true);
    }
    type->SetAnalysisClass(analysisClass);
    Intf<ISchema> schema = Schema();
    type->SetExperimentClass(schema->FindObjectClass(experimentClassName).get());
    // Order matters: for a new type, the first name becomes the one GetSetupInfoClass returns.
    for (const std::string& setup : setupClassNames)
        type->GetSetupInfoClasses()->Add(schema->FindObjectClass(setup).get());
    // Has to follow SetAnalysisClass, which can supply the description used for ordering.
    const std::int32_t index = types->Add(type.get(), true);

    std::int32_t groupIndex = FGroups->IndexOfGroup(groupName);
    if (groupIndex < 0) groupIndex = FGroups->AddGroup(groupName);
    Intf<IAnalysisTypeList> groupTypes = FGroups->GetGroups(groupIndex)->GetAnalysisTypes();
    Intf<IEMList> groupList = Rtl::Supports<IEMList>(groupTypes);
    // Removing an earlier entry keeps a repeated registration from listing the type twice in this
    // group.
    const std::int32_t inGroup = groupTypes->IndexOfName(name);
    if (inGroup >= 0) groupList->Delete(inGroup, true);
    groupList->Add(type.get(), true);
    return index;
}

// The group name has to be the one used at registration, as only that group is searched. If the
// type is not in the main list, the groups are not looked at.
void TEMSchema::UnregisterAnalysisType(const std::string& analysisClassName, const std::string& groupName) {
    TEMAnalysisTypeList* types = TypeList();
    const std::int32_t index = types->IndexOfName(analysisClassName);
    if (index < 0) return;
    types->Delete(index, true);
    const std::int32_t groupIndex = FGroups->IndexOfGroup(groupName);
    if (groupIndex < 0) return;
    Intf<IAnalysisTypeList> groupTypes = FGroups->GetGroups(groupIndex)->GetAnalysisTypes();
    const std::int32_t inGroup = groupTypes->IndexOfName(analysisClassName);
    if (inGroup >= 0) Rtl::Supports<IEMList>(groupTypes)->Delete(inGroup, true);
}

// ---- Unit start: the schema by class name, the type list by class id.

namespace {
// These objects are built during static initialisation, which makes the classes known before the
// schema is used.
const Rtl::TClassRegistrar RegisterSchemaClass(TEMSchema::StaticClass());
const Rtl::TClassRegistrar RegisterTypeListClass(TEMAnalysisTypeList::StaticClass());
const Rtl::TClassRegistrar RegisterTypeClass(TEMAnalysisType::StaticClass());
const Rtl::TClassRegistrar RegisterPropertyTypeListClass(TPropertyTypeList::StaticClass());

// The ids must match the strings passed to CreateObject in GetCreateList and
// CreatePropertyTypeList; changing one side alone breaks the creation of those lists.
const TModelClassIdsRegistrar SchemaClassIds({
    {"TEMAnalysisTypeList", "Analysis Type List", "Other", &TEMAnalysisTypeList::StaticClass()},
    {"PropertyTypeList", "Property Type List", "Other", &TPropertyTypeList::StaticClass()},
});
} // namespace

} // namespace BaseModel
