#include "model/impAppProperty.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

TModificationEvent RelayOf(TAppProperty* p) { return TModificationEvent::Bind<&TAppProperty::ChildrenModified>(p); }
TModificationEvent RelayOf(TAppProperties* p) { return TModificationEvent::Bind<&TAppProperties::ItemModified>(p); }

Intf<IEMRoot> RootOf(IInterface* i) { return i ? Rtl::Supports<IEMRoot>(i) : nullptr; }

// A deep copy of a property: a new object of its class, assigned from it.
Intf<IAppProperty> DeepClone(IAppProperty* source) {
    Intf<IEMRoot> root = RootOf(source);
    if (!root) return nullptr;
    Intf<IEMRoot> made = root->CreateClone(nullptr);
    Intf<IAppProperty> clone = made ? Rtl::Supports<IAppProperty>(made) : nullptr;
    // Assignment keeps a property's own name; a clone is the same property, so it takes the name too.
    Intf<IEMNamedObject> named = clone ? Rtl::Supports<IEMNamedObject>(clone) : nullptr;
    if (named) named->SetName(source->GetPropertyName());
    return clone;
}

} // namespace

// ---- Property

TAppProperty::~TAppProperty() = default;

void TAppProperty::Constructed() {
    TEMPersistent::Constructed();
    ApplyDefaults(false);
}

void TAppProperty::BeforeDestruction() {
    if (FProperties) {
        if (Intf<IEMRoot> list = RootOf(FProperties.get())) list->RemoveModifiedHandler(RelayOf(this));
        FProperties = nullptr;
    }
    if (!FObservers.empty()) {
        // A programming error, told to the error handler: a destructor must not raise.
        std::string message = "TAppProperty's refresh events aren't all cleared!!\r\n";
        for (const TAppRefreshObserver& o : FObservers) message += " " + std::string(o.Object ? o.Object->ClassName() : std::string_view("(unknown)"));
        ReportSilentException(0, NelkoES_Error, std::make_exception_ptr(Rtl::EAssertionFailed(message)));
        FObservers.clear();
    }
    TEMPersistent::BeforeDestruction();
}

TAppProperties* TAppProperty::ChildList() {
    GetProperties();
    return dynamic_cast<TAppProperties*>(static_cast<IAppProperties*>(FProperties.get()));
}

Intf<IAppProperties> TAppProperty::GetProperties() {
    if (!FProperties) {
        FProperties = Intf<IAppProperties>(Rtl::New<TAppProperties>());
        RootOf(FProperties.get())->AddModifiedHandler(RelayOf(this));
    }
    return FProperties;
}

void TAppProperty::SetProperties(IAppProperties* value) {
    Intf<IIntfPersistent> target = Rtl::Supports<IIntfPersistent>(GetProperties());
    Intf<IIntfPersistent> source = value ? Rtl::Supports<IIntfPersistent>(Intf<IInterface>(value)) : nullptr;
    if (target && source) target->AssignIntf(source.get());
}

void TAppProperty::ChildrenModified(Rtl::TObject*, IEMRoot*, const std::string& propertyName, TModificationType type) {
    Modified(AsEMRoot(), propertyName, type);
}

void TAppProperty::AddRefreshNotification(const TAppRefreshObserver& observer) {
    for (const TAppRefreshObserver& o : FObservers)
        if (o == observer) return;
    FObservers.push_back(observer);
}

void TAppProperty::RemoveRefreshNotification(const TAppRefreshObserver& observer) {
    for (auto it = FObservers.begin(); it != FObservers.end(); ++it)
        if (*it == observer) {
            FObservers.erase(it);
            return;
        }
}

void TAppProperty::Refresh() {
    const std::vector<TAppRefreshObserver> observers = FObservers;
    for (const TAppRefreshObserver& o : observers) o.Method(this);
    if (!FProperties) return;
    for (std::int32_t i = 0; i < FProperties->GetCount(); ++i)
        if (Intf<IAppProperty> child = FProperties->GetItems(i)) child->Refresh();
}

void TAppProperty::ApplyDefaults(bool notify) {
    DoApplyDefaults(notify);
    if (FProperties)
        for (std::int32_t i = 0; i < FProperties->GetCount(); ++i)
            if (Intf<IAppProperty> child = FProperties->GetItems(i)) child->ApplyDefaults(notify);
    if (notify) Modified(AsEMRoot(), "", mtUpdate);
}

Intf<IAppProperty> TAppProperty::FindProperty(const std::string& name, const Rtl::TGUID& iid) {
    const bool nameMatches = name.empty() || name == GetName();
    const bool idMatches = iid == Rtl::TGUID{} || ClassType().Supports(iid);
    if (nameMatches && idMatches) return Intf<IAppProperty>(static_cast<IAppProperty*>(this));
    if (!FProperties) return nullptr;
    for (std::int32_t i = 0; i < FProperties->GetCount(); ++i)
        if (Intf<IAppProperty> child = FProperties->GetItems(i))
            if (Intf<IAppProperty> found = child->FindProperty(name, iid)) return found;
    return nullptr;
}

void TAppProperty::Assign(Rtl::TPersistent* source) {
    const std::string ownName = FName;
    TEMPersistent::Assign(source);
    FName = ownName; // the name is never copied
    if (auto* src = dynamic_cast<TAppProperty*>(source)) {
        Intf<IAppProperties> theirs = src->GetProperties();
        GetProperties()->AssignList(theirs.get());
    }
    Modified(AsEMRoot(), "", mtUpdate);
}

void TAppProperty::AssignProperty(IAppProperty* source) {
    Intf<IEMRoot> root = RootOf(source);
    Assign(root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr);
}

bool TAppProperty::Equals(IIntfPersistent* other) {
    if (TEMPersistent::Equals(other)) return true;
    Intf<IAppProperty> prop = other ? Rtl::Supports<IAppProperty>(Intf<IInterface>(other)) : nullptr;
    if (!prop) return false;
    Intf<IAppProperties> mine = GetProperties(), theirs = prop->GetProperties();
    if (mine->GetCount() != theirs->GetCount()) return false;
    for (std::int32_t i = 0; i < mine->GetCount(); ++i) {
        Intf<IIntfPersistent> a = Rtl::Supports<IIntfPersistent>(mine->GetItems(i));
        Intf<IIntfPersistent> b = Rtl::Supports<IIntfPersistent>(theirs->GetItems(i));
        if (!a || !b || !a->Equals(b.get())) return false;
    }
    return true;
}

void TAppProperty::ClearModified() {
    TEMPersistent::ClearModified();
    if (FProperties)
        if (Intf<IEMRoot> list = RootOf(FProperties.get())) list->ClearModified();
}

void TAppProperty::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    if (deep && FProperties)
        if (Intf<IEMRoot> list = RootOf(FProperties.get())) list->Clear(notify, deep);
}

void TAppProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    if (!FProperties || FProperties->GetCount() == 0) return;
    writer->WriteBoolean(true, "HasProperties");
    Intf<IQblStreamable> list = Rtl::Supports<IQblStreamable>(FProperties);
    writer->WriteObject(list.get(), this, GetName() + "_Properties");
}

void TAppProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Version 1 wrote the children always, without the key.
    const bool hasProperties = reader->ReadBoolean("HasProperties", version < 2);
    TAppProperties* list = ChildList();
    if (hasProperties)
        reader->ReadObject(static_cast<IQblStreamable*>(list), this, GetName() + "_Properties");
    else
        list->Clear(false, true);
}

// ---- Property list

TAppProperties::~TAppProperties() = default;

void TAppProperties::BeforeDestruction() {
    for (const Intf<IAppProperty>& item : FItems) Detach(item.get());
    FItems.clear();
    TEMPersistent::BeforeDestruction();
}

void TAppProperties::Attach(IAppProperty* item) {
    if (Intf<IEMRoot> root = RootOf(item)) root->AddModifiedHandler(RelayOf(this));
}

void TAppProperties::Detach(IAppProperty* item) {
    if (Intf<IEMRoot> root = RootOf(item)) root->RemoveModifiedHandler(RelayOf(this));
}

void TAppProperties::ItemModified(Rtl::TObject*, IEMRoot*, const std::string& propertyName, TModificationType type) {
    Modified(AsEMRoot(), propertyName, type);
}

void TAppProperties::CheckIndex(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

Intf<IAppProperty> TAppProperties::GetItems(std::int32_t index) {
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TAppProperties::SetItems(std::int32_t index, IAppProperty* value) {
    CheckIndex(index);
    Detach(FItems[static_cast<std::size_t>(index)].get());
    FItems[static_cast<std::size_t>(index)] = value;
    Attach(value);
}

std::int32_t TAppProperties::Add(IAppProperty* value, bool notify) {
    FItems.emplace_back(value);
    Attach(value);
    if (notify) Modified(AsEMRoot(), "", mtInsert);
    return GetCount() - 1;
}

void TAppProperties::Delete(std::int32_t index) {
    CheckIndex(index);
    Detach(FItems[static_cast<std::size_t>(index)].get());
    FItems.erase(FItems.begin() + index);
    Modified(AsEMRoot(), "", mtDelete);
}

std::int32_t TAppProperties::IndexOf(IAppProperty* value) {
    Intf<IInterface> wanted = value ? Rtl::As<IInterface>(Intf<IInterface>(value)) : nullptr;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (Rtl::As<IInterface>(Intf<IInterface>(FItems[i].get())) == wanted) return static_cast<std::int32_t>(i);
    return -1;
}

void TAppProperties::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    auto* src = dynamic_cast<TAppProperties*>(source);
    if (!src || src == this) return;
    const std::int32_t shared = std::min(GetCount(), src->GetCount());
    for (std::int32_t i = 0; i < shared; ++i) SetItems(i, DeepClone(src->FItems[static_cast<std::size_t>(i)].get()).get());
    while (GetCount() > src->GetCount()) Delete(GetCount() - 1);
    for (std::int32_t i = GetCount(); i < src->GetCount(); ++i)
        Add(DeepClone(src->FItems[static_cast<std::size_t>(i)].get()).get(), true);
}

void TAppProperties::AssignList(IAppProperties* source) {
    Intf<IEMRoot> root = RootOf(source);
    Assign(root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr);
}

void TAppProperties::ClearModified() {
    TEMPersistent::ClearModified();
    for (const Intf<IAppProperty>& item : FItems)
        if (Intf<IEMRoot> root = RootOf(item.get())) root->ClearModified();
}

void TAppProperties::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    for (const Intf<IAppProperty>& item : FItems) Detach(item.get());
    FItems.clear();
}

void TAppProperties::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteStartList(GetCount(), "emlist");
    for (const Intf<IAppProperty>& item : FItems)
        writer->WriteObject(Rtl::As<IQblStreamable>(Intf<IInterface>(item.get())).get(), owner, "item");
    writer->WriteEndList();
}

void TAppProperties::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    for (const Intf<IAppProperty>& item : FItems) Detach(item.get());
    FItems.clear();
    const bool wasTolerant = reader->OptionsAreSet(qsoTolerantCollections);
    Intf<IQblStreamErrorLog> log = reader->GetErrorLog();
    const int errorsBefore = log ? log->GetErrorCount() : 0;
    reader->IncludeOptions(qsoTolerantCollections);
    try {
        const std::int32_t count = reader->ReadStartList("emlist");
        for (std::int32_t i = 0; i < count; ++i) {
            try {
                Intf<IQblStreamable> s = reader->ReadObject(owner, "item", nullptr);
                if (Intf<IAppProperty> item = s ? Rtl::Supports<IAppProperty>(s) : nullptr) FItems.push_back(item);
            } catch (const Rtl::Exception&) {
                // A property that cannot be read is left out (the tolerant reading of the list).
                if (log) log->AddException(std::current_exception());
            }
        }
        if (count >= 0) reader->ReadEndList();
    } catch (...) {
        if (!wasTolerant) reader->ExcludeOptions(qsoTolerantCollections);
        throw;
    }
    if (!wasTolerant) reader->ExcludeOptions(qsoTolerantCollections);
    if (log && errorsBefore == 0 && log->GetErrorCount() > 0) log->Clear();
    for (const Intf<IAppProperty>& item : FItems) Attach(item.get());
}

// ---- Form property manager

namespace intFormProperties {

namespace {
Intf<IZDFormPropertyMgr>& Manager() {
    static Intf<IZDFormPropertyMgr> manager;
    return manager;
}
} // namespace

Rtl::TClass& FormPropertyMgrClass() {
    static Rtl::TClass cls = &TNullMgr::StaticClass();
    return cls;
}

Intf<IZDFormPropertyMgr> FormPropertyMgr() {
    if (Manager()) return Manager();
    Rtl::TClass cls = FormPropertyMgrClass();
    if (!cls)
        throw EEMException("The intFormProperties.FormPropertyMgrClass has not been assigned!", 1049, NelkoES_Warning);
    if (!cls->Supports(IZDFormPropertyMgr::IID) || !cls->CanCreate())
        throw EEMException("The intFormProperties.FormPropertyMgrClass did not implement the IZDFormPropertyMgr interface!",
                           1050, NelkoES_Warning);
    Rtl::TObject* made = cls->Create();
    Intf<IZDFormPropertyMgr> manager = made->GetInterface<IZDFormPropertyMgr>();
    Manager() = manager;
    return manager;
}

void ReleaseFormPropertyMgr() { Manager() = nullptr; }

namespace {
struct TUnitEnd {
    ~TUnitEnd() { ReleaseFormPropertyMgr(); }
} UnitEnd;
} // namespace

} // namespace intFormProperties

namespace {
const Rtl::TClassRegistrar RegisterAppPropertyClass(TAppProperty::StaticClass());
const Rtl::TClassRegistrar RegisterAppPropertiesClass(TAppProperties::StaticClass());
const Rtl::TClassRegistrar RegisterNullMgrClass(TNullMgr::StaticClass());
} // namespace

} // namespace BaseModel
