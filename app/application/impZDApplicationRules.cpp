// The application object's rules for creating and deleting objects, its default folders, the navigator's read
// filter, and its searches of the navigator's present nodes.

#include "app/application/impZDApplication.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/security/intQAAS.h"
#include "model/intDUDuvModelSvc.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "persistence/intZDUserProperty.h"
#include "persistence/uZDSystem.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace BaseAppViews {

using Rtl::Intf;
using BaseStore::IFolderEntry;
namespace Instr = DeviceModel::intZDInstrument;

namespace impZDApplication {

// Sizes are compared first, so std::equal never reads past the end of b. The cast to unsigned char
// matters because tolower is undefined for negative char values. Folding goes byte by byte, so
// multi-byte characters are not folded as a whole.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The same object behind two interfaces.
bool SameInstance(Rtl::IInterface* a, Rtl::IInterface* b) {
    // A null on either side gives false, so two nulls do not count as the same object.
    if (!a || !b) return false;
    // One object can show a different address for each interface it implements, so both pointers
    // are resolved to IInterface before their addresses are compared.
    return Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(a)).get() ==
           Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(b)).get();
}

// The visitors of the searches: on a match Found and FoundNode are set and, when collecting, the node is added.
class TEMCollectingVisitor : public TEMRootVisitor {
    TN_CLASS(TEMCollectingVisitor, TEMRootVisitor)
public:
    // Borrowed pointer to the caller's vector, which must outlive the visit. It is used just when
    // CollectAll is set.
    std::vector<Intf<IEMTreeNode>>* List = nullptr;
    bool CollectAll = false;

protected:
    // Without CollectAll the first match ends the walk. With it the walk goes on and FoundNode is
    // overwritten on each hit: after three matches List holds three nodes and FoundNode is the
    // last of them.
    void Match(IEMTreeNode* node, bool& stop) {
        Found = true;
        FoundNode = node;
        if (CollectAll && List) List->emplace_back(node);
        stop = !CollectAll;
    }
};

// Matches the class name without regard to case. A visited tree node with an empty class name
// raises an exception, which ends the search instead of skipping the node.
class TEMFindClassVisitor : public TEMCollectingVisitor {
    TN_CLASS(TEMFindClassVisitor, TEMCollectingVisitor)
public:
    std::string ClassName;
    void Visit(IViTreeNode* node, bool& stop) override {
        Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
        if (!em) return;
        const std::string cls = em->GetObjClassName();
        if (cls.empty())
            throw BaseViews::EEMApplication("TEMFindClassVisitor.Visit: lNode.ObjClassName = \"\"!", 1092,
                                            BaseRuntime::NelkoES_Warning);
        if (SameText(cls, ClassName)) Match(em.get(), stop);
    }
};

// Matches the name without regard to case, and the class too when ClassName is set. An empty
// ClassName accepts any class.
class TEMFindNameVisitor : public TEMCollectingVisitor {
    TN_CLASS(TEMFindNameVisitor, TEMCollectingVisitor)
public:
    std::string Name, ClassName;
    void Visit(IViTreeNode* node, bool& stop) override {
        Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
        if (!em || !SameText(em->GetName(), Name)) return;
        if (!ClassName.empty() && !SameText(em->GetObjClassName(), ClassName)) return;
        Match(em.get(), stop);
    }
};

// Compares UIDs exactly, case included, unlike the name and class visitors.
class TEMFindUIDVisitor : public TEMCollectingVisitor {
    TN_CLASS(TEMFindUIDVisitor, TEMCollectingVisitor)
public:
    std::string UID;
    void Visit(IViTreeNode* node, bool& stop) override {
        Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
        if (em && em->GetUID() == UID) Match(em.get(), stop);
    }
};

// Finds the node whose folder entry holds the given object, by identity and not by name or UID.
class TEMFindObjectVisitor : public TEMCollectingVisitor {
    TN_CLASS(TEMFindObjectVisitor, TEMCollectingVisitor)
public:
    Intf<IEMRoot> Object;
    Intf<Rtl::IInterface> Application;
    void Visit(IViTreeNode* node, bool& stop) override {
        Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
        if (!em || em->GetIsFolder()) return;
        Intf<BaseStore::IObjectEntry> entry = Rtl::Supports<BaseStore::IObjectEntry>(em->GetFolderEntry());
        // Entries with an unloaded target are passed over before GetTargetObject is called, so an
        // object is found here only once its entry reports it as loaded.
        if (!entry || !entry->GetIsTargetLoaded()) return;
        if (SameInstance(entry->GetTargetObject().get(), Object.get())) Match(em.get(), stop);
    }
};

// Picks the login context for permission checks: the active one from the QAAS service if Nelko is
// installed and supplies it, otherwise the application's own. The result can be null, and callers
// here treat that as no permission.
Intf<BaseRuntime::IQALoginContext> LoginContext(TEMApplication* app) {
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IQAAS> qaas = BaseRuntime::Nelko()->GetQAAS())
            if (Intf<BaseRuntime::IQALoginContext> context = qaas->GetActiveLoginContext()) return context;
    return app->GetLoginContext();
}

} // namespace impZDApplication

using namespace impZDApplication;

// ---- Createable classes

void TEMApplication::RegisterCreateableObjectClass(const std::string& className) {
    // The class must already be in the schema. An unknown name is written to the debug output and
    // ignored, so the caller gets no error.
    Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(className);
    if (!cls) {
        Core::OutputDebugString("Unable to register GUI object class \"" + className + "\"!");
        return;
    }
    // The lookup uses the schema's own name for the class, so registering a class twice leaves one
    // entry.
    if (FCreateableClasses && FCreateableClasses->IndexOfObjectClass(cls->GetName()) < 0) FCreateableClasses->Add(cls.get());
}

std::vector<std::string> TEMApplication::CreateableClasses() const {
    std::vector<std::string> names;
    if (FCreateableClasses)
        for (std::int32_t i = 0; i < FCreateableClasses->GetCount(); ++i)
            names.push_back(FCreateableClasses->GetObjectClassItems(i)->GetName());
    return names;
}

// Builds a new list on each call from the registered classes. Without a registered list or a
// security manager the result is empty, not null.
Intf<BaseRuntime::IObjectClassList> TEMApplication::ObjectClassesTheUserCanCreate() {
    Intf<BaseRuntime::IObjectClassList> result = BaseStore::uZDSystem::CreateObjectClassList();
    Intf<BaseStore::ISecurityMgr> security = GetSecurityMgr();
    if (!FCreateableClasses || !security) return result;
    for (std::int32_t i = 0; i < FCreateableClasses->GetCount(); ++i) {
        Intf<BaseRuntime::IObjectClass> cls = FCreateableClasses->GetObjectClassItems(i);
        // Both the category and the class itself must be permitted; a right on one does not stand
        // in for the other.
        if (security->CanCreate(cls->GetCategory()) && security->CanCreate(cls->GetName())) result->Add(cls.get());
    }
    return result;
}

// The comparison is exact and case-sensitive, so "User" gives true and "user" gives false.
bool TEMApplication::NoCreateStandalone(const std::string& className) {
    for (const char* name : {"User", "Role", "Group", "Instrument", "Analysis", "Report", "Standard Curve", "Policy", "Other"})
        if (className == name) return true;
    return false;
}

// Tells whether the user may create anything at all. It tests the categories of the whole schema,
// not the registered createable classes, and stops at the first one permitted.
bool TEMApplication::UserCanCreateObjects(IEMTreeNode* node) {
    if (!node) return false;
    BaseModel::intDUDuvModelSvc::ExpModel(); // raises without the model
    Intf<BaseStore::ISecurityMgr> security = GetSecurityMgr();
    if (!security) return false;
    Intf<BaseRuntime::ISchema> schema = BaseRuntime::Schema();
    for (std::int32_t i = 0; i < schema->GetClassCount(); ++i)
        if (security->CanCreate(schema->GetObjectClasses(i)->GetCategory())) return true;
    return false;
}

// ---- Deletion

void TEMApplication::ValidateObjectDeletion(IEMTreeNode* node) {
    // This lambda always throws, so the lines after a call to it can rely on the tested condition
    // being false.
    auto refuse = [](const char* text) {
        throw BaseStore::ECannotDeleteObject(text, 1702, BaseRuntime::NelkoES_Warning);
    };
    // A null node yields a null parent and is refused along with the root, which makes the later
    // uses of node valid.
    Intf<IViTreeNode> parent = node ? node->GetParent() : nullptr;
    if (!parent) refuse("The root object cannot be deleted!");
    if (node->GetIsSystemFolder()) refuse("System folders cannot be deleted!");
    Intf<IEMTreeNode> parentNode = Rtl::Supports<IEMTreeNode>(parent);
    if (!parentNode || !parentNode->GetIsFolder()) refuse("This object cannot be deleted!");
    // The right is checked on the target object itself, so this step applies to a non-folder node
    // whose target is already loaded. A missing login context counts as a refusal.
    if (!node->GetIsFolder() && node->GetIsTargetLoaded()) {
        Intf<BaseRuntime::IQALoginContext> context = LoginContext(this);
        Intf<Rtl::IInterface> target = node->GetTargetObj();
        if (!context ||
            !context->CheckObjectPermission("Object Rights", target.get(),
                                            BaseStore::intZDSecurity::AccessTypeToQAASString(BaseStore::atDelete)))
            refuse("This object cannot be deleted!");
    }
}

// Asks the subscribers whether the node may go, by publishing an article that carries their answer
// back. message is written only on a refusal; otherwise the caller's text stays as it was.
bool TEMApplication::RequestObjectDeletion(IEMTreeNode* node, std::string& message) {
    Intf<BaseRuntime::IPublisher> publisher = GetViPublisher();
    if (!publisher) throw BaseViews::EEMApplication("The application has no publisher", 0, BaseRuntime::NelkoES_Warning);
    auto* article = Rtl::New<TEMDeleteObjectArticle>("AUT_APPLICATION", "ART_DELETE_OBJECT_REQUEST", node);
    // This reference keeps the article alive through Publish, so the raw pointer can still be read
    // for the answer afterwards.
    Intf<BaseViews::IEMTreeNodeArticle> keep(static_cast<BaseViews::IEMTreeNodeArticle*>(article));
    publisher->Publish(keep.get());
    // The answer is read as soon as Publish returns, so a subscriber has to decide during that
    // call.
    if (!article->GetCanDelete()) message = article->GetErrorMessage();
    return article->GetCanDelete();
}

// ---- Folders

Intf<IEMTreeNode> TEMApplication::RequestFolderDesignation(BaseRuntime::IObjectClass* objectClass) {
    if (!objectClass) return nullptr;
    Intf<BaseStore::IFolderSystem> folders = GetFolderSystem();
    if (!folders) return nullptr;
    const std::string category = objectClass->GetCategory();
    Intf<BaseStore::IFolder> folder;
    // Four categories have a fixed folder; for any other the folder system is asked by category
    // name.
    if (category == "Group")
        folder = folders->GetGroupsFolder();
    else if (category == "Role")
        folder = folders->GetRolesFolder();
    else if (category == "User")
        folder = folders->GetUsersFolder();
    else if (category == "Instrument")
        folder = folders->GetInstrumentsFolder();
    else
        folder = folders->RequestFolderDesignation(category);
    if (!folder) return nullptr;
    Intf<BaseStore::ISubFolderEntry> entry = folder->GetEntry();
    return entry ? FindTreeNode(Intf<IFolderEntry>(entry.get()).get(), GetRoot().get(), true) : nullptr;
}

// Tries the folder set in the user's preferences, then, for "Preferences", the child of that name
// in the user's home, then the navigator's selected node. Whatever is found is finally raised to
// the nearest enclosing folder.
Intf<IEMTreeNode> TEMApplication::FindDefaultFolderNode(const std::string& className) {
    Intf<IEMTreeNode> node;
    Intf<BaseStore::ISecurityMgr> security = GetSecurityMgr();
    Intf<BaseStore::IEMUser> user = security ? security->GetActiveUser() : nullptr;
    Intf<BaseStore::IZDUserProperty> prefs =
        user ? Rtl::Supports<BaseStore::IZDUserProperty>(user->GetPreferenceByName("User preferences")) : nullptr;
    if (prefs) {
        std::string path;
        // Stays true for class names that have a preference. For "Macro" and "ExperimentKit" that
        // is the same macros folder.
        bool known = true;
        if (className == "Experiment")
            path = prefs->GetFolderExperiment();
        else if (className == "Template")
            path = prefs->GetFolderTemplates();
        else if (className == "Macro" || className == "ExperimentKit")
            path = prefs->GetFolderExperimentMacros();
        else if (className == "ColorCompensation")
            path = prefs->GetFolderColorComp();
        else if (className == "Standard Curve")
            path = prefs->GetFolderStdCurve();
        else if (className == "Query")
            path = prefs->GetFolderQuery();
        else if (className == "Melt Standard")
            path = prefs->GetFolderMeltStd();
        else
            known = false;
        // An empty path must not reach FindNodeByPath, which would answer with the root and so
        // block the fallbacks below.
        if (known && !path.empty()) node = FindNodeByPath(path, nullptr);
    }
    if (className == "Preferences")
        if (Intf<IEMTreeNode> home = GetUserHome())
            for (std::int32_t i = 0; i < home->GetChildCount() && !node; ++i)
                if (home->GetChildren(i)->GetName() == "Preferences")
                    node = Rtl::Supports<IEMTreeNode>(home->GetChildren(i));
    if (!node)
        if (Intf<BaseViews::IViTreeNavigator> navigator = GetNavigator()) node = Rtl::Supports<IEMTreeNode>(navigator->GetSelected());
    while (node && !node->GetIsFolder()) node = Rtl::Supports<IEMTreeNode>(node->GetParent());
    // Here node is a folder or null. With an experiment selected inside a folder, the climb has
    // moved from the experiment to that folder; null means no folder was met on the way up.
    return node;
}

bool TEMApplication::IsFolder(const std::string& className) {
    return SameText(className, "Folder");
}

// Decides whether the navigator may show a node. Nodes that are not IEMTreeNode pass unchecked,
// and for the others the answer is stored on the node, so the permission check is not repeated on
// each query.
bool TEMApplication::HandlePassQuery(BaseViews::IViTreeNavigator*, IViTreeNode* node) {
    if (!node) return false;
    Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
    if (!em) return true;
    switch (em->GetNodeReadable()) {
    case BaseViews::nrYes:
        return true;
    case BaseViews::nrNo:
        return false;
    default:
        break;
    }
    Intf<BaseRuntime::IQALoginContext> context = LoginContext(this);
    Intf<IFolderEntry> entry = em->GetFolderEntry();
    const bool readable = context && context->CheckObjectPermission("Object Rights", entry.get(), "Read");
    // A refusal is stored too, including one caused by a missing login context. A later change of
    // rights shows up only after the node's stored state is reset.
    em->SetNodeReadable(readable ? BaseViews::nrYes : BaseViews::nrNo);
    return readable;
}

// ---- Searches

Intf<IEMTreeNode> TEMApplication::FindNodeByName(const std::string& name, IEMTreeNode* start) {
    if (name.empty()) return nullptr;
    Intf<TEMFindNameVisitor> visitor(Rtl::New<TEMFindNameVisitor>());
    visitor->Name = name;
    return Visit(visitor.get(), start);
}

std::vector<Intf<IEMTreeNode>> TEMApplication::FindNodesByClass(const std::string& className, IEMTreeNode* start) {
    std::vector<Intf<IEMTreeNode>> list;
    if (className.empty()) return list;
    Intf<TEMFindClassVisitor> visitor(Rtl::New<TEMFindClassVisitor>());
    visitor->ClassName = className;
    visitor->CollectAll = true;
    // The visitor writes straight into this local vector, so it must not be used again after this
    // method returns.
    visitor->List = &list;
    Visit(visitor.get(), start);
    return list;
}

std::vector<Intf<IEMTreeNode>> TEMApplication::FindNodesByName(const std::string& name, const std::string& className,
                                                               IEMTreeNode* start) {
    std::vector<Intf<IEMTreeNode>> list;
    if (name.empty()) return list;
    Intf<TEMFindNameVisitor> visitor(Rtl::New<TEMFindNameVisitor>());
    visitor->Name = name;
    // An empty className leaves the class unchecked.
    visitor->ClassName = className;
    visitor->CollectAll = true;
    visitor->List = &list;
    Visit(visitor.get(), start);
    return list;
}

// Resolves a path from start, or from the root if start is null and the path is relative. An empty
// path returns the starting node itself.
Intf<IEMTreeNode> TEMApplication::FindNodeByPath(const std::string& path, IEMTreeNode* start) {
    Intf<BaseViews::IViTree> tree = GetTree();
    const char delimiter = tree ? tree->GetPathDelimiter() : '/';
    Intf<IViTreeNode> from(start);
    // With '/' as delimiter and no start, "A/B" is resolved from the root, while "/A/B" goes to
    // the navigator with a null start, since a leading delimiter already marks it as absolute.
    if (!from && (path.empty() || path.front() != delimiter)) from = GetRoot();
    if (path.empty()) return Rtl::Supports<IEMTreeNode>(from);
    Intf<BaseViews::IViTreeNavigator> navigator = GetNavigator();
    if (!navigator) return nullptr;
    return Rtl::Supports<IEMTreeNode>(navigator->NavigatePath(path, from.get(), false));
}

// Finds the node of an object by identity, among entries whose target is loaded.
Intf<IEMTreeNode> TEMApplication::FindEMRootNode(IEMRoot* object, IEMTreeNode* start, bool keepApplication) {
    if (!object) return nullptr;
    Intf<TEMFindObjectVisitor> visitor(Rtl::New<TEMFindObjectVisitor>());
    visitor->Object = object;
    if (keepApplication) visitor->Application = Intf<Rtl::IInterface>(static_cast<BaseViews::IEMApplication*>(this));
    return Visit(visitor.get(), start);
}

Intf<IEMTreeNode> TEMApplication::GetInstrumentsNode() {
    Intf<BaseStore::IFolderSystem> folders = GetFolderSystem();
    Intf<BaseStore::IFolder> instruments = folders ? folders->GetInstrumentsFolder() : nullptr;
    Intf<BaseStore::ISubFolderEntry> entry = instruments ? instruments->GetEntry() : nullptr;
    return entry ? FindTreeNode(Intf<IFolderEntry>(entry.get()).get(), nullptr, false) : nullptr;
}

// The search starts at the instruments node, so an instrument shown elsewhere in the tree is not
// found. Without that node the result is null.
Intf<IEMTreeNode> TEMApplication::FindInstrumentNode(const std::string& uid) {
    Intf<IEMTreeNode> instruments = GetInstrumentsNode();
    if (!instruments) return nullptr;
    Intf<TEMFindUIDVisitor> visitor(Rtl::New<TEMFindUIDVisitor>());
    visitor->UID = uid;
    return Visit(visitor.get(), instruments.get());
}

namespace {
// Gives null for a null node, for an entry that is not an object entry and for a target that is
// not an instrument, so callers can pass search results without checking them.
Intf<Instr::IEMInstrument> InstrumentOf(IEMTreeNode* node) {
    Intf<BaseStore::IObjectEntry> entry = node ? Rtl::Supports<BaseStore::IObjectEntry>(node->GetFolderEntry()) : nullptr;
    if (!entry) return nullptr;
    return Rtl::Supports<Instr::IEMInstrument>(Intf<Rtl::IInterface>(entry->GetTargetObject().get()));
}
} // namespace

Intf<Instr::IEMInstrument> TEMApplication::FindInstrument(const std::string& uid) {
    return InstrumentOf(FindInstrumentNode(uid).get());
}

// Collects the nodes of the class from the root down, then returns the first whose instrument has
// this id. The class name ignores case, but the id must match exactly.
Intf<Instr::IEMInstrument> TEMApplication::FindInstrumentByID(const std::string& className, const std::string& id) {
    for (const auto& node : FindNodesByClass(className, Rtl::Supports<IEMTreeNode>(GetRoot()).get()))
        if (Intf<Instr::IEMInstrument> instrument = InstrumentOf(node.get()))
            if (instrument->GetId() == id) return instrument;
    return nullptr;
}

Intf<Instr::IEMInstrument> TEMApplication::FindInstrumentByNameAndID(const std::string& name, const std::string& id) {
    // The empty class name lets nodes of any class through; those that share the name but hold no
    // instrument are dropped by InstrumentOf.
    for (const auto& node : FindNodesByName(name, "", Rtl::Supports<IEMTreeNode>(GetRoot()).get()))
        if (Intf<Instr::IEMInstrument> instrument = InstrumentOf(node.get()))
            if (instrument->GetId() == id) return instrument;
    return nullptr;
}

Intf<IEMTreeNode> TEMApplication::GetAutoOpenNode() {
    // A set path takes precedence over the stored node and is resolved anew on each call. If it
    // cannot be resolved the result is null, without falling back to FAutoOpenNode.
    if (FAutoOpenPath.empty()) return FAutoOpenNode;
    Intf<BaseViews::IViTreeNavigator> navigator = GetNavigator();
    return navigator ? Rtl::Supports<IEMTreeNode>(navigator->NavigatePath(FAutoOpenPath, nullptr, true)) : nullptr;
}

// ---- Selection hooks

Intf<IEMTreeNode> TEMApplication::SelectNode(const std::vector<std::string>& objectClassNames, const std::string& title,
                                             const std::string& initialPath) {
    // A handler is required here, so a missing one raises an error, whereas the query selections
    // below just return null.
    if (!OnSelectNode) throw Rtl::EAssertionFailed("The OnSelectNode event has not been assigned!");
    return OnSelectNode(objectClassNames, title, initialPath);
}

Intf<IEMTreeNode> TEMApplication::SelectFolder(const std::string& title, const std::string& initialPath) {
    return SelectNode({"Folder"}, title, initialPath);
}

// objectName is passed on by reference, so the handler can hand back a changed name along with the
// chosen node.
Intf<IEMTreeNode> TEMApplication::SelectNodeForSave(std::string& objectName, BaseRuntime::IObjectClass* objectClass,
                                                    const std::string& title) {
    if (!OnSelectNodeForSave) throw Rtl::EAssertionFailed("The OnSelectNodeForSave event has not been assigned!");
    return OnSelectNodeForSave(objectName, objectClass, title);
}

Intf<IEMPersistent> TEMApplication::SelectFromQueryDates(BaseStore::IQueryResults* results) {
    // With no results there is nothing to choose from, so the handler is not called. Null
    // therefore does not tell the caller whether the results were empty or no handler was
    // assigned.
    if (!results || results->GetCount() <= 0 || !OnOpenFromQueryDates) return nullptr;
    return OnOpenFromQueryDates(this, results);
}

Intf<IEMPersistent> TEMApplication::SelectFromQueryPath(BaseStore::IQueryResults* results, const std::string& title,
                                                        const std::string& description) {
    if (!results || results->GetCount() <= 0 || !OnOpenFromQueryPath) return nullptr;
    return OnOpenFromQueryPath(this, results, title, description);
}

} // namespace BaseAppViews
