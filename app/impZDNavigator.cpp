/*
 * Binds a navigation tree to a folder system. Each node carries a folder entry as its external
 * object, and a folder node hooks the events of its entry and folder so that additions, deletions,
 * renames and moves show up in the tree. The application starts with a placeholder root entry and
 * swaps in the real one at login; initializing the root then loads children, and each child gets
 * its entry, joins its parent and is initialized in that order. Asking for an unloaded folder
 * comes back through the node's loaded event, which starts the child load again. Searches send
 * visitors over the tree.
 */
#include "app/impZDNavigator.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModel.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "persistence/intZDUserProperty.h"

#include <algorithm>
#include <vector>

using BaseModel::EEMException;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace BaseAppViews {

using namespace BaseStore;
using namespace BaseViews;

namespace {

// Two references to one object.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    // A null on either side means not the same object, so two nulls compare unequal as well.
    if (!a || !b) return false;
    // Different interfaces of one object can have different addresses, so both sides are first
    // brought to the base interface and only those pointers are compared.
    return Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(a)).get() ==
           Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(b)).get();
}

std::string ObjectIdOf(IFolderEntry* entry) {
    // An entry without the persistence interface gives an empty id instead of an error.
    Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(Intf<IFolderEntry>(entry));
    return pc ? pc->GetObjectId() : std::string();
}

// The entry's own entry in its parent's parent: the folder it is in, as an entry.
Intf<IFolderEntry> ParentEntryOf(IFolderEntry* entry) {
    // Null for an entry without a parent folder; this is what ends the upward walk in
    // FindNodeByPath.
    Intf<IFolder> folder = entry->GetParentFolder();
    if (!folder) return nullptr;
    return Intf<IFolderEntry>(folder->GetEntry().get());
}

} // namespace

// ---- Node

TEMTreeNode::~TEMTreeNode() { Unhook(); }

void TEMTreeNode::AfterConstruction() {
    TViTreeNode::AfterConstruction();
    FNodeReadable = nrUnknown;
}

void TEMTreeNode::Finalize() {
    // The hooks go before the base finalizes, because the handlers are bound to this node's raw
    // address and must not fire on a node that is being taken down.
    Unhook();
    TViTreeNode::Finalize();
}

// Removes a handler only while it still points to this node: an event holds one handler, and
// another node may have hooked the same entry or folder since. Both references are dropped even
// when the folder system throws, so a repeated call does nothing.
void TEMTreeNode::Unhook() {
    try {
        if (FHookedEntry &&
            FHookedEntry->GetOnFolderLoaded() == TLoadFolderEvent::Bind<&TEMTreeNode::HandleFolderLoaded>(this))
            FHookedEntry->SetOnFolderLoaded({});
        if (FHookedFolder &&
            FHookedFolder->GetOnChange() == TFolderChangeEvent::Bind<&TEMTreeNode::HandleFolderChange>(this))
            FHookedFolder->SetOnChange({});
    } catch (...) {
        // The folder system is going away: nothing of it points here any more.
    }
    FHookedEntry = nullptr;
    FHookedFolder = nullptr;
}

void TEMTreeNode::Clear() {
    // Unhooked first, so that a folder event raised while the base clears cannot add or delete
    // children here.
    Unhook();
    TViTreeNode::Clear();
    FObjectClass = nullptr;
    FNodeReadable = nrUnknown;
}

// Only nrNo is handed down to new children. Under a parent with another value the child keeps the
// nrUnknown it got in AfterConstruction.
Intf<IViTreeNode> TEMTreeNode::CreateNode(const std::string& name) {
    Intf<IViTreeNode> node = TViTreeNode::CreateNode(name);
    if (FNodeReadable == nrNo)
        if (Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(node)) em->SetNodeReadable(nrNo);
    return node;
}

void TEMTreeNode::SetExtObject(Rtl::IInterface* value) {
    // Setting the same object again, even through another of its interfaces, keeps the hooks and
    // children as they are.
    if (value == FExtObject.get() || (value && SameObject(value, FExtObject.get()))) return;
    Unhook();
    TViTreeNode::SetExtObject(value);
    if (!value) {
        FObjectClass = nullptr;
        return;
    }
    // A value that is not a folder entry raises 8052 here, after the former object has been
    // unhooked.
    InitializeFolderEntry();
}

// Stores the entry without hooking it or loading anything, so the caller must follow with
// InitializeFolderEntry. The split lets LoadChild add the node to its parent, and
// InitializeNavigator announce the root, between the two steps.
void TEMTreeNode::AssignFolderEntryEx(IFolderEntry* entry) {
    if (!SameObject(entry, FExtObject.get())) Unhook();
    TViTreeNode::SetExtObject(entry);
}

Intf<IFolderEntry> TEMTreeNode::GetFolderEntry() {
    Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(FExtObject);
    if (!entry)
        throw EEMException(NelkoFmt, "Tree node \"%s's FolderEntry is not available!", {GetName()}, 8052,
                           NelkoES_Warning);
    return entry;
}

bool TEMTreeNode::GetIsFolder() { return GetFolderEntry()->GetEntryType() == fitFolder; }

bool TEMTreeNode::GetIsSystemFolder() {
    Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(GetFolderEntry());
    return sub && sub->GetIsSystemFolder();
}

bool TEMTreeNode::GetIsTargetLoaded() { return GetFolderEntry()->GetIsTargetLoaded(); }

std::string TEMTreeNode::GetObjClassName() {
    Intf<IFolderEntry> entry = GetFolderEntry();
    // The persistence interface is asked first and the implementation interface second; an entry
    // with neither has an empty class name.
    if (Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(entry)) return pc->GetObjClass();
    if (Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(entry)) return impl->GetObjClass();
    return {};
}

// Folders answer without the schema. For others the class is looked up once and kept in
// FObjectClass; a lookup that finds nothing is not remembered and runs again on the next call.
std::string TEMTreeNode::GetObjCategory() {
    if (GetIsFolder()) return "Folder";
    if (!FObjectClass) FObjectClass = BaseRuntime::Schema()->FindObjectClass(GetObjClassName());
    return FObjectClass ? FObjectClass->GetCategory() : std::string();
}

std::string TEMTreeNode::GetUID() { return GetFolderEntry()->GetEntryTargetId(); }

std::string TEMTreeNode::GetOwnerUID() {
    Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(GetFolderEntry());
    return pc ? pc->GetOwnerId() : std::string();
}

Intf<Rtl::IInterface> TEMTreeNode::GetTargetObj() {
    return Intf<Rtl::IInterface>(GetFolderEntry()->GetTargetObject().get());
}

// Connects the node to the entry it already holds. A folder that is loaded gets its children at
// once; for an unloaded one only the loaded event is hooked, and the children come later through
// HandleFolderLoaded.
void TEMTreeNode::InitializeFolderEntry() {
    Intf<IFolderEntry> entry = GetFolderEntry();
    switch (entry->GetEntryType()) {
    case fitFolder: {
        Intf<ISubFolderEntry> sub = Rtl::As<ISubFolderEntry>(entry);
        // Must come before FHookedEntry is assigned, since Unhook works on the old references and
        // then sets them to null.
        Unhook();
        FHookedEntry = sub;
        sub->SetOnFolderLoaded(TLoadFolderEvent::Bind<&TEMTreeNode::HandleFolderLoaded>(this));
        FObjectClass = nullptr;
        // Tested before GetFolder, which would load the folder. Without the test, initializing one
        // node would pull in the whole tree below it, level by level.
        if (sub->GetIsTargetLoaded()) {
            FHookedFolder = sub->GetFolder();
            FHookedFolder->SetOnChange(TFolderChangeEvent::Bind<&TEMTreeNode::HandleFolderChange>(this));
            LoadChildren();
        }
        break;
    }
    case fitObject:
        if (!FObjectClass)
            if (const std::string cls = GetObjClassName(); !cls.empty()) FObjectClass = BaseRuntime::Schema()->FindObjectClass(cls);
        break;
    default: FObjectClass = nullptr; break;
    }
}

// Runs when the entry's folder has been loaded. If the folder is another object than the one
// hooked before, the old one lets go of this node first. LoadChildren then reaches the
// application's LoadChildrenHandler, which now finds the target loaded and creates the nodes.
void TEMTreeNode::HandleFolderLoaded(ISubFolderEntry* entry) {
    Intf<IFolder> folder = entry->GetFolder();
    if (FHookedFolder && !SameObject(FHookedFolder.get(), folder.get()) &&
        FHookedFolder->GetOnChange() == TFolderChangeEvent::Bind<&TEMTreeNode::HandleFolderChange>(this))
        FHookedFolder->SetOnChange({});
    FHookedFolder = folder;
    folder->SetOnChange(TFolderChangeEvent::Bind<&TEMTreeNode::HandleFolderChange>(this));
    LoadChildren();
}

// Searches the direct children only, by object identity, and returns null when none stands for the
// entry.
Intf<IViTreeNode> TEMTreeNode::ChildOf(IFolderEntry* entry) {
    for (std::int32_t i = 0; i < GetChildCount(); ++i) {
        Intf<IViTreeNode> child = GetChildren(i);
        if (SameObject(child->GetExtObject().get(), entry)) return child;
    }
    return nullptr;
}

void TEMTreeNode::HandleFolderChange(IFolder* folder, IFolderEntry* entry, TFolderChange change) {
    // Keeps the entry alive to the end of the handler, because deleting its node may release a
    // reference to it.
    Intf<IFolderEntry> hold(entry);
    switch (change) {
    case fcEntryAdded: AddObject(entry->GetName(), entry); return;
    // A deletion for an entry that has no node is ignored, while a rename or move of such an entry
    // raises 8053 below.
    case fcEntryDeleted:
        if (Intf<IViTreeNode> child = ChildOf(entry)) DeleteNode(child.get());
        return;
    case fcEntryRenamed:
    case fcEntryMoved: break;
    }
    Intf<IViTreeNode> child = ChildOf(entry);
    if (!child)
        throw EEMException(NelkoFmt, "Unable to find Navigator node for folder entry %s!", {entry->GetName()}, 8053,
                           NelkoES_Warning);
    if (change == fcEntryRenamed) {
        child->SetName(entry->GetName());
        return;
    }
    // The entry's present parent folder is taken as the destination, so the move event has to
    // arrive after the entry has changed folders.
    Intf<IFolderEntry> newParentEntry = ParentEntryOf(entry);
    Intf<IEMTreeNode> newParent = newParentEntry ? FindNodeByPath(newParentEntry.get()) : nullptr;
    // A new parent that is not in the tree, or not filled yet, shows the entry when it is opened: the node goes.
    if (newParent && newParent->GetChildrenLoaded())
        child->MoveTo(newParent.get(), newParent->GetChildCount());
    else
        DeleteNode(child.get());
}

// Collects object ids from the entry up to the root, then walks the tree down by them. For entry C
// in folder B under root A the ids are {C, B, A}: A is checked against the root node, k = 1 finds
// B among the root's children and k = 0 finds C among B's. Nothing is loaded on the way, so a
// missing step gives null.
Intf<IEMTreeNode> TEMTreeNode::FindNodeByPath(IFolderEntry* entry) {
    if (!entry) return nullptr;
    std::vector<std::string> ids{ObjectIdOf(entry)};
    for (Intf<IFolderEntry> current = ParentEntryOf(entry); current; current = ParentEntryOf(current.get()))
        ids.push_back(ObjectIdOf(current.get()));
    // An entry without a parent yields a chain of one id and is answered with null before the tree
    // is looked at.
    if (ids.size() < 2) return nullptr;
    Intf<IViTree> tree = GetOwner();
    Intf<IEMTreeNode> node = tree ? Rtl::Supports<IEMTreeNode>(tree->GetRoot()) : nullptr;
    if (!node) return nullptr;
    Intf<IFolderEntry> rootEntry = Rtl::Supports<IFolderEntry>(node->GetExtObject());
    if (!rootEntry || ObjectIdOf(rootEntry.get()) != ids.back()) return nullptr;
    // The index is unsigned, so it is tested before it is lowered: with three ids the body sees 1
    // and 0 and then stops.
    for (std::size_t k = ids.size() - 1; k-- > 0;) {
        Intf<IEMTreeNode> next;
        for (std::int32_t i = 0; i < node->GetChildCount() && !next; ++i) {
            Intf<IEMTreeNode> child = Rtl::Supports<IEMTreeNode>(node->GetChildren(i));
            Intf<IFolderEntry> childEntry = child ? Rtl::Supports<IFolderEntry>(child->GetExtObject()) : nullptr;
            if (childEntry && ObjectIdOf(childEntry.get()) == ids[k]) next = child;
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// The base decides first, then the security manager behind the entry's persistence manager.
// Without a security manager the base's consent is enough, and message is replaced only when the
// security manager refuses.
bool TEMTreeNode::CanAdd(std::string& message) {
    if (!TViTreeNode::CanAdd(message)) return false;
    Intf<IFolderEntry> entry = GetFolderEntry();
    Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(entry);
    Intf<ISecurityMgr> security = pc ? Rtl::Supports<ISecurityMgr>(pc->GetPersistenceMgr()) : nullptr;
    if (!security) return true;
    std::string refusal;
    if (security->CanAdd(entry.get(), refusal)) return true;
    message = refusal;
    return false;
}

// Only a node under a folder node may go: a folder's own entry is what a deletion removes.
bool TEMTreeNode::CanDelete(std::string& message) {
    if (!TViTreeNode::CanDelete(message)) return false;
    // Called only for its check: a node without an entry raises 8052 here.
    GetFolderEntry();
    Intf<IEMTreeNode> parent = Rtl::Supports<IEMTreeNode>(GetParent());
    // The parent's entry is tested before GetIsFolder, which would raise 8052 for a parent without
    // one.
    if (parent && Rtl::Supports<IFolderEntry>(parent->GetExtObject()) && parent->GetIsFolder()) return true;
    message = "Only objects that are children of folders can be deleted!";
    return false;
}

bool TEMTreeNode::CanMove(IViTreeNode* newParent, std::string& message) {
    if (Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(FExtObject); entry && entry->GetIsTargetLoaded())
        return true;
    return TViTreeNode::CanMove(newParent, message);
}

// ---- Visitors

void TEMRootVisitor::Check(IViTreeNode* node, bool found, bool& stop) {
    Found = found;
    // Each call overwrites stop and Found, so both reflect the node visited last. When there is no
    // match, the children are loaded during the visit to their parent, so that a walk going down
    // afterwards can reach them.
    stop = found;
    if (found)
        FoundNode = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
    else if (LoadChildren)
        node->LoadChildren();
}

namespace impZDNavigator {

void TEMFindObjectVisitor::Visit(IViTreeNode* node, bool& stop) {
    if (!node) return;
    Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
    if (!em) return;
    // Compares the id of the entry's target, not of the entry itself; a node without an entry
    // raises 8052 and ends the search.
    Check(node, em->GetFolderEntry()->GetEntryTargetId() == UID, stop);
}

void TEMFindFolderEntryVisitor::Visit(IViTreeNode* node, bool& stop) {
    if (!node) return;
    Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
    if (!em) return;
    // Matches the entry object itself, so a different entry with the same target does not count.
    Check(node, SameObject(em->GetFolderEntry().get(), Entry.get()), stop);
}

} // namespace impZDNavigator

// ---- Application

TZDNavApplication::TZDNavApplication() { FNodeClass = &TEMTreeNode::StaticClass(); }

// Unsubscribes only if Shutdown has not done so already, as Shutdown resets FSubscribed. The
// handler is bound to this object's address, so it must not outlive it, and exceptions are
// swallowed because one leaving a destructor ends the program.
TZDNavApplication::~TZDNavApplication() {
    if (FSubscribed) {
        try {
            if (Intf<BaseRuntime::IPublisher> publisher = GetViPublisher())
                publisher->Unsubscribe("QAAS", "*",
                                       BaseRuntime::TArticleHandler::Bind<&TZDNavApplication::HandleQAASArticles>(this));
        } catch (...) {
        }
    }
}

Intf<BaseRuntime::IPublisher> TZDNavApplication::GetViPublisher() {
    // The framework object is touched only when it is installed; callers here test the result for
    // null.
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    return BaseRuntime::Nelko()->GetPublisher();
}

// The folder system, security manager, login context and user are all reached through this
// provider, so they answer null while no provider is set.
Intf<IPersistenceMgr> TZDNavApplication::GetPersistenceMgr() {
    return FExpProvider ? FExpProvider->GetPersistenceMgr() : nullptr;
}

Intf<IFolderSystem> TZDNavApplication::GetFolderSystem() {
    Intf<IPersistenceMgr> mgr = GetPersistenceMgr();
    return mgr ? mgr->GetFolderSystem() : nullptr;
}

Intf<ISecurityMgr> TZDNavApplication::GetSecurityMgr() { return Rtl::Supports<ISecurityMgr>(GetPersistenceMgr()); }

Intf<BaseRuntime::IQALoginContext> TZDNavApplication::GetLoginContext() {
    Intf<IPersistenceMgr> mgr = GetPersistenceMgr();
    return mgr ? mgr->GetLoginContext() : nullptr;
}

Intf<Rtl::IInterface> TZDNavApplication::GetUser() {
    Intf<ISecurityMgr> security = GetSecurityMgr();
    return security ? Intf<Rtl::IInterface>(security->GetActiveUser().get()) : nullptr;
}

void TZDNavApplication::Loaded() {
    // The provider has to be in place before CreateDummyRootEntry, which gets its entry from the
    // provider's folder system.
    FExpProvider = Rtl::As<IEMExpProvider>(BaseRuntime::Nelko()->GetServiceManager()->FindService(IEMExpProvider::IID));
    if (Intf<BaseRuntime::IPublisher> publisher = GetViPublisher()) {
        publisher->Subscribe("QAAS", "*", BaseRuntime::TArticleHandler::Bind<&TZDNavApplication::HandleQAASArticles>(this));
        // Set only after Subscribe has returned, so that Unsubscribe is tried only for a
        // subscription that was made.
        FSubscribed = true;
    }
    CreateDummyRootEntry();
}

// Gives the root a fresh folder entry before anyone has logged in, so that operations reading the
// root's entry do not raise 8052.
void TZDNavApplication::CreateDummyRootEntry() {
    if (!FExpProvider) return;
    Intf<IFolderFactory> factory = Rtl::As<IFolderFactory>(GetFolderSystem());
    Intf<IFolderEntry> entry = factory->CreateSubFolderEntry();
    GetRoot()->SetExtObject(entry.get());
}

void TZDNavApplication::InitializeNavigator() {
    Intf<IEMTreeNodeImpl> root = Rtl::As<IEMTreeNodeImpl>(GetRoot());
    Intf<ISubFolderEntry> rootEntry = GetFolderSystem()->GetRootEntry();
    // The real entry is assigned, the navigator is told, and only then is the root initialized and
    // its children loaded. The home node comes last because GetUserHome looks only at nodes
    // already present.
    root->AssignFolderEntryEx(rootEntry.get());
    GetNavigator()->Changed(hctAdd, static_cast<IViTreeRoot*>(static_cast<IViTreeNode*>(root.get())), nullptr);
    root->InitializeFolderEntry();
    if (Intf<IEMTreeNode> home = GetUserHome()) GetNavigator()->MoveTo(home.get());
}

void TZDNavApplication::HandleQAASArticles(BaseRuntime::IPubArticle* article) {
    Intf<BaseRuntime::IQAASLoginArticle> login =
        Rtl::Supports<BaseRuntime::IQAASLoginArticle>(Intf<BaseRuntime::IPubArticle>(article));
    // The subscription takes every QAAS article, so those that are not about a login, or belong to
    // another login context, are dropped here.
    if (!login) return;
    Intf<IPersistenceMgr> mgr = GetPersistenceMgr();
    if (!mgr || !mgr->LoginContextSame(login->GetLoginContext().get())) return;
    const std::string name = article->GetName();
    if (name == "ART_QAAS_LOGIN") {
        InitializeNavigator();
    } else if (name == "ART_QAAS_LOGOUT") {
        // The cached home node belongs to the tree being reset; kept, it would be handed out again
        // after the next login.
        FUserHome = nullptr;
        InitializeTree();
    }
}

void TZDNavApplication::LoadChildrenHandler(IViTreeRoot* sender, const TViTreeMessage& msg) {
    TNavApplication::LoadChildrenHandler(sender, msg);
    Intf<IEMTreeNode> parent = Rtl::Supports<IEMTreeNode>(msg.Node);
    if (!parent) return;
    Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(parent->GetFolderEntry());
    if (!sub) return;
    if (!sub->GetIsTargetLoaded()) {
        // Loading the folder tells the node, which loads its children again from the loaded folder.
        sub->GetFolder();
        // The nested load has already created the children; going on from here would add them a
        // second time.
        return;
    }
    Intf<IFolder> folder = sub->GetFolder();
    const std::int32_t count = folder->GetEntryCount();
    // Batches are used from two entries up; a single child is simply added.
    if (count <= 1) {
        for (std::int32_t i = 0; i < count; ++i) LoadChild(parent.get(), folder->GetEntries(i).get());
        return;
    }
    std::vector<Intf<IViTreeNode>> added(static_cast<std::size_t>(count));
    parent->BeginBatchOperation();
    try {
        for (std::int32_t i = 0; i < count; ++i)
            added[static_cast<std::size_t>(i)] = Intf<IViTreeNode>(LoadChild(parent.get(), folder->GetEntries(i).get()).get());
    } catch (...) {
        // Slots not reached are still null and are removed before the batch is reported. If the
        // third of five entries fails, two nodes remain in the list, the batch is closed with
        // those two, and the exception goes on.
        added.erase(std::remove(added.begin(), added.end(), Intf<IViTreeNode>()), added.end());
        parent->EndBatchOperation(hctAdd, &added);
        throw;
    }
    parent->EndBatchOperation(hctAdd, &added);
}

// The entry is assigned before Add, so the node is never in the tree without one, and initialized
// after it, because that step may load grandchildren under the node at once.
Intf<IEMTreeNode> TZDNavApplication::LoadChild(IViTreeNode* parent, IFolderEntry* entry) {
    Intf<IEMTreeNodeImpl> child = Rtl::As<IEMTreeNodeImpl>(parent->CreateNode(entry->GetName()));
    child->AssignFolderEntryEx(entry);
    parent->Add(child.get());
    child->InitializeFolderEntry();
    return Intf<IEMTreeNode>(child.get());
}

// Reads the external object directly, so a node without an entry gives -1 instead of raising 8052,
// which keeps it apart from a folder predicted to hold 0 entries.
std::int32_t TZDNavApplication::PredictChildCountHandler(IViTree*, IViTreeNode* node) {
    Intf<IEMTreeNode> em = Rtl::Supports<IEMTreeNode>(Intf<IViTreeNode>(node));
    Intf<IFolderEntry> entry = em ? Rtl::Supports<IFolderEntry>(em->GetExtObject()) : nullptr;
    return entry ? entry->PredictChildEntryCount() : -1;
}

// Starts at the root when no start node is given. The result is read back from the visitor, which
// should be new for each search because it keeps its findings.
Intf<IEMTreeNode> TZDNavApplication::Visit(TEMRootVisitor* visitor, IViTreeNode* startNode) {
    Intf<IViTreeNode> start = startNode ? Intf<IViTreeNode>(startNode) : GetRoot();
    if (!start) return nullptr;
    start->Visit(visitor, true);
    return visitor->Found ? visitor->FoundNode : nullptr;
}

Intf<IEMTreeNode> TZDNavApplication::FindTreeNode(const std::string& objectId, IViTreeNode* startNode,
                                                  bool loadChildren) {
    // An empty id would match the first node whose target id is empty, so it finds nothing.
    if (objectId.empty()) return nullptr;
    Intf<impZDNavigator::TEMFindObjectVisitor> visitor(Rtl::New<impZDNavigator::TEMFindObjectVisitor>());
    visitor->UID = objectId;
    visitor->LoadChildren = loadChildren;
    return Visit(visitor.get(), startNode);
}

Intf<IEMTreeNode> TZDNavApplication::FindTreeNode(IBasePersistenceCapable* object, IViTreeNode* startNode,
                                                  bool loadChildren) {
    return object ? FindTreeNode(object->GetObjectId(), startNode, loadChildren) : nullptr;
}

Intf<IEMTreeNode> TZDNavApplication::FindTreeNode(IFolderEntry* entry, IViTreeNode* startNode, bool loadChildren) {
    if (!entry) return nullptr;
    Intf<impZDNavigator::TEMFindFolderEntryVisitor> visitor(Rtl::New<impZDNavigator::TEMFindFolderEntryVisitor>());
    visitor->Entry = entry;
    visitor->LoadChildren = loadChildren;
    return Visit(visitor.get(), startNode);
}

// Matches the home folder's object id against the nodes' target ids, among loaded nodes only. Only
// a hit is cached, so a call made before the home folder is in the tree is repeated later; logout
// and Shutdown clear the cache.
Intf<IEMTreeNode> TZDNavApplication::GetUserHome() {
    if (!FUserHome)
        if (Intf<ISecurityMgr> security = GetSecurityMgr())
            if (Intf<IEMUser> user = security->GetActiveUser())
                if (Intf<IFolder> home = user->GetHomeFolder())
                    FUserHome = FindTreeNode(Rtl::Supports<IBasePersistenceCapable>(home).get(), nullptr, false);
    return FUserHome;
}

// The user's preference holds a path with slashes, which is resolved from the root of the folder
// system. The result is null without a user, without the preference, or when the path does not
// lead to a subfolder.
Intf<ISubFolderEntry> TZDNavApplication::GetExperimentsFolderEntry() {
    Intf<ISecurityMgr> security = GetSecurityMgr();
    Intf<IEMUser> user = security ? security->GetActiveUser() : nullptr;
    if (!user) return nullptr;
    Intf<IZDUserProperty> prefs = Rtl::Supports<IZDUserProperty>(user->GetPreferenceByName("User preferences"));
    if (!prefs) return nullptr;
    return Rtl::Supports<ISubFolderEntry>(GetFolderSystem()->GetRoot()->FindEntryByPath(prefs->GetFolderExperiment(), "/"));
}

Intf<IFolder> TZDNavApplication::GetExperimentsFolder() {
    Intf<ISubFolderEntry> entry = GetExperimentsFolderEntry();
    return entry ? entry->GetFolder() : nullptr;
}

Intf<IEMTreeNode> TZDNavApplication::GetExperimentsNode() {
    Intf<ISubFolderEntry> entry = GetExperimentsFolderEntry();
    // Nothing is loaded for the search, so a folder whose node is not in the tree yet gives null.
    return entry ? FindTreeNode(entry.get(), nullptr, false) : nullptr;
}

void TZDNavApplication::Shutdown() {
    if (BaseRuntime::NelkoInstalled()) {
        if (Intf<BaseRuntime::IQAAS> qaas = BaseRuntime::Nelko()->GetQAAS())
            if (Intf<BaseRuntime::IQALoginContext> context = qaas->GetActiveLoginContext()) {
                // Logout runs while the subscription and the provider still exist, so a logout
                // article can still be matched to this login context. A failure is reported
                // silently so that the rest of the shut-down goes on.
                try {
                    context->Logout();
                } catch (...) {
                    if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
                        handler->SilentException(std::current_exception(), 0);
                }
            }
    }
    if (FSubscribed) {
        if (Intf<BaseRuntime::IPublisher> publisher = GetViPublisher())
            publisher->Unsubscribe("QAAS", "*", BaseRuntime::TArticleHandler::Bind<&TZDNavApplication::HandleQAASArticles>(this));
        // Keeps the destructor from unsubscribing a second time.
        FSubscribed = false;
    }
    FExpProvider = nullptr;
    FUserHome = nullptr;
    TNavApplication::Shutdown();
}

} // namespace BaseAppViews
