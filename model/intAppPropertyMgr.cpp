/*
 * Keeps a list of application properties, each filed under a slash-separated path, and uses the
 * paths as a tree without storing parent links. Registering a property also subscribes the manager
 * to its modifications when it is a model object, so a change refreshes that property and then the
 * entries whose paths start with its path. Lookups run the other way, from a property up through
 * its registered ancestors until one answers. One shared manager is created on demand and can be
 * released.
 */
#include "model/intAppPropertyMgr.h"

#include "persistence/uZDXML.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

namespace BaseModel {

using BaseStore::IEMRoot;

namespace {

// An object with several interfaces can be reached through different pointers, so both sides are
// asked for the base interface before comparing. The result carries no reference: the caller must
// keep the object alive.
Rtl::IInterface* Identity(Rtl::IInterface* obj) {
    if (!obj) return nullptr;
    Rtl::Intf<Rtl::IInterface> id = Rtl::Supports<Rtl::IInterface>(obj);
    return id.get();
}

// Plain text prefix regardless of (ASCII) case.
bool StartsTextNoCase(const std::string& prefix, const std::string& text) {
    return text.size() >= prefix.size() && Rtl::LowerCase(text.substr(0, prefix.size())) == Rtl::LowerCase(prefix);
}

Rtl::Intf<IAppPropertyMgr>& TheMgr() {
    static Rtl::Intf<IAppPropertyMgr> mgr;
    return mgr;
}

} // namespace

// The handlers are bound to this object, so they are taken off before it goes; a property may
// outlive the manager.
TAppPropertyMgr::~TAppPropertyMgr() {
    for (auto& info : FItems) Detach(*info);
    FItems.clear();
}

// Subscribing and unsubscribing both build the event here, so removal names the same method and
// object as the registration did.
BaseStore::TModificationEvent TAppPropertyMgr::Handler() {
    return BaseStore::TModificationEvent::Bind<&TAppPropertyMgr::PropertyModified>(this);
}

void TAppPropertyMgr::Detach(TAppPropertyMgrInfo& info) {
    if (!info.FProperty) return;
    if (Rtl::Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(info.FProperty)) root->RemoveModifiedHandler(Handler());
}

Rtl::Intf<IAppPropertyMgrInfo> TAppPropertyMgr::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return Rtl::Intf<IAppPropertyMgrInfo>(FItems[static_cast<std::size_t>(index)].get());
}

// A known path keeps its index and has its caption and property replaced; a new one is appended.
// The old property is detached before the new one is attached, so registering the same object
// again leaves no second subscription.
std::int32_t TAppPropertyMgr::Register(const std::string& path, const std::string& caption, IAppProperty* property) {
    if (!property) throw EAppProperty("Cannot add a nil property.");
    std::int32_t index = IndexOfPath(path);
    if (index < 0) {
        Rtl::Intf<TAppPropertyMgrInfo> info(Rtl::New<TAppPropertyMgrInfo>());
        info->FPath = path;
        FItems.push_back(info);
        index = GetCount() - 1;
    }
    TAppPropertyMgrInfo& info = *FItems[static_cast<std::size_t>(index)];
    info.FCaption = caption;
    Detach(info);
    info.FProperty = property;
    if (Rtl::Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(property)) root->AddModifiedHandler(Handler());
    return index;
}

// Later entries move down by one, so indices obtained earlier are no longer valid. An unknown path
// is ignored.
void TAppPropertyMgr::Unregister(const std::string& path) {
    const std::int32_t index = IndexOfPath(path);
    if (index < 0) return;
    Rtl::Intf<TAppPropertyMgrInfo> info = FItems[static_cast<std::size_t>(index)];
    Detach(*info);
    FItems.erase(FItems.begin() + index);
}

// The match is exact, including case; -1 when absent.
std::int32_t TAppPropertyMgr::IndexOfPath(const std::string& path) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->FPath == path) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TAppPropertyMgr::IndexOfProperty(IAppProperty* property) {
    Rtl::IInterface* wanted = Identity(property);
    if (!wanted) return -1;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (Identity(FItems[i]->FProperty.get()) == wanted) return static_cast<std::int32_t>(i);
    return -1;
}

std::string TAppPropertyMgr::ParentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void TAppPropertyMgr::PropertyModified(Rtl::TObject*, IEMRoot* target, const std::string&,
                                       BaseStore::TModificationType) {
    Rtl::Intf<IAppProperty> property = Rtl::Supports<IAppProperty>(target);
    if (!property) return;
    property->Refresh();
    // Looked up after the refresh, which may itself have changed the list.
    const std::int32_t index = IndexOfProperty(property.get());
    if (index < 0) return;
    const std::string path = FItems[static_cast<std::size_t>(index)]->FPath;
    // A copy: a refresh may register or unregister.
    const std::vector<Rtl::Intf<TAppPropertyMgrInfo>> items = FItems;
    for (const auto& info : items)
        if (info->FPath != path && StartsTextNoCase(path, info->FPath) && info->FProperty) info->FProperty->Refresh();
}

Rtl::Intf<IAppProperty> TAppPropertyMgr::FindFrom(std::int32_t index, const std::string& name, const Rtl::TGUID& iid) {
    // With an interface id, only the starting property is asked for the name as well; ancestors
    // are asked by id alone.
    const std::string askedName = iid.IsNull() ? name : std::string();
    std::string path = FItems[static_cast<std::size_t>(index)]->FPath;
    Rtl::Intf<IAppProperty> found = FItems[static_cast<std::size_t>(index)]->FProperty->FindProperty(name, iid);
    while (!found) {
        path = ParentPath(path);
        if (path.empty()) break;
        const std::int32_t ancestor = IndexOfPath(path);
        // An unregistered level is skipped: with "/A/B/C" and "/A" registered, the search goes
        // from the first to the second.
        if (ancestor < 0) continue;
        found = FItems[static_cast<std::size_t>(ancestor)]->FProperty->FindProperty(askedName, iid);
    }
    return found;
}

Rtl::Intf<IAppProperty> TAppPropertyMgr::FindProperty(IAppProperty* property, const std::string& name,
                                                      const Rtl::TGUID& iid) {
    if (!property) return nullptr;
    const std::int32_t index = IndexOfProperty(property);
    // An unregistered property has no path, hence no ancestors to fall back on.
    if (index < 0) return property->FindProperty(name, iid);
    return FindFrom(index, name, iid);
}

// Nearest first: "/A/B/C" at index 4 and "/A" at 0, with "/A/B" unregistered, give 4, 0. The list
// is left empty for an unregistered property.
void TAppPropertyMgr::GetPathIndices(IAppProperty* property, TPathIndices& indices) {
    indices.clear();
    const std::int32_t index = IndexOfProperty(property);
    if (index < 0) return;
    indices.push_back(index);
    std::string path = ParentPath(FItems[static_cast<std::size_t>(index)]->FPath);
    while (!path.empty()) {
        const std::int32_t ancestor = IndexOfPath(path);
        if (ancestor >= 0) indices.push_back(ancestor);
        path = ParentPath(path);
    }
}

void TAppPropertyMgr::DumpToFile(const std::string& fileName) {
    Rtl::TStringList lines;
    for (const auto& info : FItems) {
        lines.Add(info->FPath + ": " + info->FCaption);
        lines.Add("");
        lines.Add(BaseStore::uZDXML::ObjectToXMLString(info->FProperty.get(), false, false, false, 0));
        lines.Add("----------------------------");
    }
    lines.SaveToFile(fileName);
}

Rtl::Intf<IAppPropertyMgr> AppPropertyMgr() {
    Rtl::Intf<IAppPropertyMgr>& mgr = TheMgr();
    if (!mgr) mgr = Rtl::Intf<IAppPropertyMgr>(Rtl::New<TAppPropertyMgr>());
    return mgr;
}

// Drops only the shared reference; the next AppPropertyMgr call creates a new, empty manager.
void ReleaseAppPropertyMgr() { TheMgr() = nullptr; }

} // namespace BaseModel
