/*
 * Lets tests steer and observe code that reaches its application through a service lookup:
 * settings and records are static, so they hold for whichever instance is asked. Paths given by a
 * test, as a default folder, a selection or a dialog answer, all end in TFolderTree::Find, which
 * walks down from the root and loads each level from the folder entries. The nodes found lead back
 * to the stored objects through their entries. A test sets Mgr and Folders before using these
 * answers and calls Reset between tests; without a tree, the path lookups give null.
 */
#pragma once
// The application object of the shell's tests: answers IEMApplication over a persistence manager, with a
// navigator tree whose nodes are bound to the database's folder entries and load their children from them; and
// the GUI resources with a save dialog that plays a script of answers. Header only.

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/Classes.h"
#include "ui/shell/impViTree.h"
#include "ui/shell/intZDCoreUI.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ShellTest {

// A navigator node bound to a folder entry.
class TFolderNode : public BaseViews::TViTreeNode, public virtual BaseViews::IEMTreeNode {
    TN_CLASS(TFolderNode, BaseViews::TViTreeNode, BaseViews::IEMTreeNode)
public:
    // Filled in by TFolderTree after the node has been created, so it is null for a moment and the
    // methods that use it directly check for that.
    Rtl::Intf<BaseStore::IFolderEntry> Entry;

    Rtl::Intf<BaseStore::IFolderEntry> GetFolderEntry() override { return Entry; }
    bool GetHidden() override { return FHidden; }
    // Decided by the kind of entry, not by whether the node has children: an empty folder is still
    // a folder.
    bool GetIsFolder() override { return bool(Rtl::Supports<BaseStore::ISubFolderEntry>(Entry)); }
    bool GetIsSystemFolder() override {
        auto sub = Rtl::Supports<BaseStore::ISubFolderEntry>(Entry);
        return sub && sub->GetIsSystemFolder();
    }
    bool GetIsTargetLoaded() override { return Entry && Entry->GetIsTargetLoaded(); }
    // This and the class, category and owner getters below give no information; what a node stands
    // for is learned from its entry or its target object.
    Rtl::Intf<BaseRuntime::IObjectClass> GetObjectClass() override { return nullptr; }
    BaseViews::TNodeReadable GetNodeReadable() override { return FReadable; }
    std::string GetObjCategory() override { return {}; }
    std::string GetObjClassName() override { return {}; }
    std::string GetOwnerUID() override { return {}; }
    // The identifier of the object the entry points to, not of the entry, so it can be compared
    // with the object's own GetUID.
    std::string GetUID() override { return Entry ? Entry->GetEntryTargetId() : std::string(); }
    void SetHidden(bool value) override { FHidden = value; }
    void SetNodeReadable(BaseViews::TNodeReadable value) override { FReadable = value; }
    // A folder entry yields its folder and another entry the stored object, so a caller learns
    // what was selected by asking the result for an interface. A node without an entry yields
    // null.
    Rtl::Intf<Rtl::IInterface> GetTargetObj() override {
        if (auto sub = Rtl::Supports<BaseStore::ISubFolderEntry>(Entry)) return Rtl::Intf<Rtl::IInterface>(sub->GetFolder().get());
        if (!Entry) return nullptr;
        return Rtl::Intf<Rtl::IInterface>(Entry->GetTargetObject().get());
    }

private:
    bool FHidden = false;
    BaseViews::TNodeReadable FReadable = BaseViews::nrUnknown;
};

// A tree of folder nodes over a root folder: children are loaded from the entries when first asked for.
class TFolderTree {
public:
    // The tree is told to create TFolderNode objects; the casts in Root and LoadChildren depend on
    // that. As a member initialiser this runs before the constructor body, which already needs the
    // root node.
    Rtl::Intf<BaseViews::IViTree> Tree{Rtl::New<BaseViews::TViTree>(&TFolderNode::StaticClass())};

    // The root gets its entry before the handler is attached, so a load can find the folder from
    // the start. The handler is bound to this object's address, so a TFolderTree has to stay where
    // it was made and must not be copied.
    explicit TFolderTree(BaseStore::ISubFolderEntry* rootEntry) {
        Root()->Entry = Rtl::Intf<BaseStore::IFolderEntry>(rootEntry);
        Tree->SetOnLoadChildren(BaseViews::TViTreeEvent::Bind<&TFolderTree::LoadChildren>(this));
    }
    // Ends the tree explicitly, because GetTree hands out further references and dropping this one
    // need not be the last.
    ~TFolderTree() { Tree->Finalize(); }
    // The pointer does not own the node; the tree keeps it alive.
    TFolderNode* Root() { return dynamic_cast<TFolderNode*>(Tree->GetRoot().get()); }
    // The node of a path of entry names, loading on the way.
    Rtl::Intf<BaseViews::IEMTreeNode> Find(const std::string& path) {
        // For "Data/Work" the first round takes "Data" (cut at 4) and moves start to 5; the second
        // finds no further slash, takes "Work" and ends. An empty path gives the root itself.
        Rtl::Intf<BaseViews::IViTreeNode> node = Tree->GetRoot();
        std::size_t start = 0;
        // A name that is not found makes node null, which ends the walk; the result is then null
        // and not the last folder reached.
        while (node && start < path.size()) {
            const std::size_t cut = path.find('/', start);
            const std::string name = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            // Has to come before FindNode, because the nodes of a level do not exist until they
            // are loaded.
            node->LoadChildren();
            node = node->FindNode("/" + name);
            // Needed after the last name: cut is then npos, and adding 1 would wrap start round to
            // 0 and walk the path again.
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        return Rtl::Supports<BaseViews::IEMTreeNode>(node);
    }

private:
    void LoadChildren(BaseViews::IViTreeRoot*, const BaseViews::TViTreeMessage& msg) {
        // Runs when the tree wants the children of a node. It reads the entries as they are at
        // that moment, so an entry added to the folder later has no node yet.
        auto node = Rtl::Supports<BaseViews::IViTreeNode>(msg.Node);
        auto* folderNode = dynamic_cast<TFolderNode*>(node.get());
        auto sub = folderNode ? Rtl::Supports<BaseStore::ISubFolderEntry>(folderNode->Entry) : nullptr;
        Rtl::Intf<BaseStore::IFolder> folder = sub ? sub->GetFolder() : nullptr;
        // Nodes of stored objects have no folder behind them and stay leaves.
        if (!folder) return;
        for (std::int32_t i = 0; i < folder->GetEntryCount(); ++i) {
            Rtl::Intf<BaseStore::IFolderEntry> entry = folder->GetEntries(i);
            Rtl::Intf<BaseViews::IViTreeNode> child = node->CreateNode(entry->GetName());
            // The entry is set before the node is added, so the node is complete when it joins the
            // tree.
            dynamic_cast<TFolderNode*>(child.get())->Entry = entry;
            node->Add(child.get());
        }
    }
};

// The application object: IEMApplication over the persistence manager it is given.
class TTestEMApplication : public BaseRuntime::TService, public BaseViews::IEMApplication {
    TN_CLASS(TTestEMApplication, BaseRuntime::TService, BaseViews::IEMApplication, BaseViews::IZDNavApplication,
             BaseViews::INavApplication, BaseViews::IViApplication)
    TN_FORWARD_INELKOINTFROOT(BaseRuntime::TService)
public:
    // What the tests set: shared by every instance the service manager makes.
    static inline Rtl::Intf<BaseStore::IPersistenceMgr> Mgr;
    // Stays null unless a test sets it, and GetSecurityMgr passes that on.
    static inline Rtl::Intf<BaseStore::ISecurityMgr> Security;
    // Not owned: the test that made the tree also destroys it, and this pointer has to be cleared
    // along with it.
    static inline TFolderTree* Folders = nullptr;
    static inline std::map<std::string, std::string> DefaultFolders; // object class -> path
    static inline std::string SelectNodePath;                        // "" = cancelled
    // One text per recorded call, in the order made: the method's name, then its arguments divided
    // by bars.
    static inline std::vector<std::string> Calls;
    // Clears the settings declared further down as well. A new static member has to be added here,
    // or its value would carry over from one test to the next.
    static void Reset() {
        Mgr = nullptr;
        Security = nullptr;
        Folders = nullptr;
        DefaultFolders.clear();
        SelectNodePath.clear();
        QueryPathPick.clear();
        Calls.clear();
        OnInitNewPersistentObject = nullptr;
        Opened.clear();
    }

    // IViApplication
    Rtl::Intf<BaseViews::IGUIServices> GetGUIServices() override { return nullptr; }
    std::string GetName() override { return "test"; }
    std::string GetNameAndVersion() override { return "test 1"; }
    BaseViews::TViApplicationState GetApplicationState() override { return BaseViews::asRunning; }
    std::string GetTitle() override { return "test"; }
    std::string GetVersion() override { return "1"; }
    Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() override { return nullptr; }
    void Initialize() override {}
    // The setters and the start and stop calls have no effect, so name, title, version and state
    // keep their fixed answers whatever a caller does.
    void SetGUIServices(BaseViews::IGUIServices*) override {}
    void SetName(const std::string&) override {}
    void SetApplicationState(BaseViews::TViApplicationState) override {}
    void SetTitle(const std::string&) override {}
    void SetVersion(const std::string&) override {}
    void Shutdown() override {}
    // INavApplication
    bool CanDeleteNode(BaseViews::IViTreeNode*, std::string&) override { return true; }
    // Deleting, moving and renaming are all allowed, and the string parameter is left as the
    // caller passed it.
    bool CanMoveNode(BaseViews::IViTreeNode*, BaseViews::IViTreeNode*, std::string&) override { return true; }
    bool CanRenameNode(BaseViews::IViTreeNode*, std::string&) override { return true; }
    void FocusSelectedObject() override {}
    bool GetAutoOpen() override { return false; }
    Rtl::Intf<BaseViews::IViTreeFavorites> GetFavorites() override { return nullptr; }
    Rtl::Intf<BaseViews::IViTreeHistory> GetHistory() override { return nullptr; }
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() override { return nullptr; }
    // Follows Folders at the time of the call, so root and tree can be null before a test has set
    // one up.
    Rtl::Intf<BaseViews::IViTreeNode> GetRoot() override { return Folders ? Folders->Tree->GetRoot() : nullptr; }
    Rtl::Intf<BaseViews::IViTree> GetTree() override { return Folders ? Folders->Tree : nullptr; }
    // Opening through a node leaves no trace; only the overload for an object fills Opened.
    void OpenObject(BaseViews::IViTreeNode*) override {}
    // The objects handed over to be opened, in order.
    static inline std::vector<Rtl::Intf<Rtl::IInterface>> Opened;
    void OpenObject(Rtl::IInterface* object) override {
        // Keeps a reference, so the object stays alive for the test to examine; a null object is
        // not recorded.
        if (object) Opened.emplace_back(object);
    }
    void RemoveFavorites() override {}
    void RemoveHistory() override {}
    void RemoveNavigationTrails() override {}
    void SetAutoOpen(bool) override {}
    // The node of a path of entry names, loading on the way.
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(const std::string& path) {
        // A helper of this class and not part of an interface; FindDefaultFolderNode and
        // SelectNode turn the tests' paths into nodes with it.
        return Folders ? Folders->Find(path) : nullptr;
    }
    // IZDNavApplication
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(BaseStore::IBasePersistenceCapable*, BaseViews::IViTreeNode*,
                                                   bool) override {
        return nullptr;
    }
    // Differs from the helper above by its two further parameters and does no search. The three
    // overloads with three parameters all find nothing, whether asked by object, by text or by
    // entry.
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(const std::string&, BaseViews::IViTreeNode*, bool) override {
        return nullptr;
    }
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(BaseStore::IFolderEntry*, BaseViews::IViTreeNode*, bool) override {
        return nullptr;
    }
    Rtl::Intf<BaseViews::IEMTreeNode> GetExperimentsNode() override { return nullptr; }
    Rtl::Intf<BaseStore::IFolder> GetExperimentsFolder() override { return nullptr; }
    Rtl::Intf<BaseStore::IEMExpProvider> GetExpProvider() override { return nullptr; }
    void InitializeNavigator() override {}
    void Loaded() override {}
    Rtl::Intf<BaseViews::IEMTreeNode> GetUserHome() override { return nullptr; }
    void SetExpProvider(BaseStore::IEMExpProvider*) override {}
    Rtl::Intf<BaseStore::IFolderSystem> GetFolderSystem() override { return Mgr ? Mgr->GetFolderSystem() : nullptr; }
    Rtl::Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr() override { return Mgr; }
    Rtl::Intf<BaseStore::ISecurityMgr> GetSecurityMgr() override { return Security; }
    Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return nullptr; }
    Rtl::Intf<Rtl::IInterface> GetUser() override { return nullptr; }
    // IEMApplication
    Rtl::Intf<BaseViews::IEMTreeNode> FindDefaultFolderNode(const std::string& objectClassName) override {
        // Recorded before the lookup, so a request for a class without a default folder shows up
        // too.
        Calls.push_back("FindDefaultFolderNode " + objectClassName);
        auto at = DefaultFolders.find(objectClassName);
        // The result is null both when the class has no path and when the path leads to no node.
        return at == DefaultFolders.end() ? nullptr : FindTreeNode(at->second);
    }
    Rtl::Intf<BaseViews::IEMTreeNode> SelectNode(const std::vector<std::string>& classes, const std::string& title,
                                                 const std::string& initialPath) override {
        // Of the classes only the first is recorded, and an empty list gives empty text. The start
        // path is recorded but does not influence the selection.
        Calls.push_back("SelectNode " + (classes.empty() ? std::string() : classes[0]) + "|" + title + "|" + initialPath);
        // The classes are not checked against the node, so a test can select something unsuitable,
        // such as a folder.
        return SelectNodePath.empty() ? nullptr : FindTreeNode(SelectNodePath);
    }
    // Picks the newest result.
    Rtl::Intf<BaseStore::IEMPersistent> SelectFromQueryDates(BaseStore::IQueryResults* results) override {
        Calls.push_back("SelectFromQueryDates " + std::to_string(results->GetCount()));
        // Item 0 is the first candidate, so the result set must hold at least one item. Only a
        // strictly later date replaces it: of items created at 10, 12 and 12 the second is taken.
        std::int32_t best = 0;
        for (std::int32_t i = 1; i < results->GetCount(); ++i)
            if (results->GetItems(i)->GetCreated() > results->GetItems(best)->GetCreated()) best = i;
        // A result carries only the object's id, so the object is loaded through Mgr, which must
        // be set by then.
        return Rtl::Supports<BaseStore::IEMPersistent>(Mgr->LoadObject(results->GetItems(best)->GetObjectId()));
    }
    // Picks the result named QueryPathPick (none when it is empty or names no result).
    static inline std::string QueryPathPick;
    Rtl::Intf<BaseStore::IEMPersistent> SelectFromQueryPath(BaseStore::IQueryResults* results, const std::string& title,
                                                            const std::string& description) override {
        Calls.push_back("SelectFromQueryPath " + std::to_string(results->GetCount()) + "|" + title + "|" + description);
        // The first result with the name wins if several share it. The check for an empty pick
        // keeps a result without a name from being chosen by accident.
        for (std::int32_t i = 0; i < results->GetCount(); ++i)
            if (!QueryPathPick.empty() && results->GetItems(i)->GetName() == QueryPathPick)
                return Rtl::Supports<BaseStore::IEMPersistent>(Mgr->LoadObject(results->GetItems(i)->GetObjectId()));
        return nullptr;
    }
    void InitNewPersistentObject(Rtl::IInterface*) override {
        // Recorded before the callback runs, so a callback that looks at Calls already finds this
        // call in it.
        Calls.push_back("InitNewPersistentObject");
        // Calling an empty std::function throws, hence the check; most tests leave it unset.
        if (OnInitNewPersistentObject) OnInitNewPersistentObject();
    }
    // Lets a test look at the state of the program while an object is being stored.
    static inline std::function<void()> OnInitNewPersistentObject;
};

// A save dialog that plays its answers: each run confirms (with a node path and a name) or cancels.
class TScriptedSaveDialog : public Rtl::TInterfacedObject, public BaseViews::ISaveObjectDialog {
    TN_CLASS(TScriptedSaveDialog, Rtl::TInterfacedObject, BaseViews::ISaveObjectDialog, BaseViews::IEMObjectDialog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The order of the fields matters, as tests write answers in the form {true, "Data/Work", "CC
    // one"}.
    struct TAnswer {
        bool Confirm = false;
        std::string NodePath;
        std::string Name;
    };
    std::deque<TAnswer> Script;
    // What the calling code set on the dialog, kept for the test to compare. None of it influences
    // the answers.
    std::string Title, ProposedName, StartPath;
    // Counts cancelled runs and runs with an empty script too, so a repeated dialog shows as 2.
    int Runs = 0;

    bool Execute() override {
        ++Runs;
        // A script that has run out counts as a cancel, so code that repeats the dialog after an
        // error still comes to an end. FCurrent then keeps the previous answer.
        if (Script.empty()) return false;
        // Copied before pop_front destroys it, since the name and the node are asked for after
        // Execute has returned.
        FCurrent = Script.front();
        Script.pop_front();
        return FCurrent.Confirm;
    }
    std::string GetObjectName() override { return FCurrent.Name; }
    std::string GetObjectClassName() override { return "ColorCompensation"; }
    // The path is looked up when the node is asked for, not when the answer was scripted, so the
    // state of the tree at that time decides. A path that does not exist gives null.
    Rtl::Intf<BaseViews::IEMTreeNode> GetSelectedNode() override {
        return TTestEMApplication::Folders ? TTestEMApplication::Folders->Find(FCurrent.NodePath) : nullptr;
    }
    // Goes to ProposedName and not to the answer, so GetObjectName still returns the scripted
    // name. A test can thus tell a proposal from the name finally used.
    void SetObjectName(const std::string& value) override { ProposedName = value; }
    void SetTitle(const std::string& value) override { Title = value; }
    void SetStartNode(BaseViews::IEMTreeNode* value) override { StartPath = value ? value->GetPath() : "<none>"; }

private:
    TAnswer FCurrent;
};

class TTestGUIResources : public Rtl::TInterfacedObject, public BaseViews::IEMGUIResources {
    TN_CLASS(TTestGUIResources, Rtl::TInterfacedObject, BaseViews::IEMGUIResources)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Made together with the resources and kept as the concrete class, so a test can reach Script
    // and Runs, which the dialog interface does not offer.
    Rtl::Intf<TScriptedSaveDialog> Dialog{Rtl::New<TScriptedSaveDialog>()};
    Rtl::Intf<BaseViews::IEMCategoryImages> GetCategoryImages() override { return nullptr; }
    Rtl::Intf<BaseViews::IOpenObjectDialog> GetOpenDialog() override { return nullptr; }
    Rtl::Intf<BaseViews::ISelectOneOfManyDlg> GetSelectOneOfManyDlg() override { return nullptr; }
    Rtl::Intf<BaseViews::ISelectManyOfManyDlg> GetSelectManyOfManyDlg() override { return nullptr; }
    // Hands out the same dialog each time, so its script, run count and last title carry over from
    // one save to the next.
    Rtl::Intf<BaseViews::ISaveObjectDialog> GetSaveDialog() override {
        return Rtl::Intf<BaseViews::ISaveObjectDialog>(Dialog.get());
    }
    Rtl::Intf<BaseViews::IShortcutUpdateForm> GetShortcutUpdateForm() override { return nullptr; }
    Rtl::Intf<BaseViews::IObjectDialogPlugin> GetObjectDialogPlugin() override { return nullptr; }
};

// A login whose GUI rights the test sets: a right is granted when its target is named in Granted; every check is
// recorded in Asked as "class:target".
class TGrantedRights : public Rtl::TInterfacedObject, public BaseRuntime::IQALoginContext {
    TN_CLASS(TGrantedRights, Rtl::TInterfacedObject, BaseRuntime::IQALoginContext)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Static, because GetLoginContext makes a new login on each call. Reset of the application
    // does not touch these two lists, so a test that uses them has to clear them itself.
    inline static std::vector<std::string> Granted;
    inline static std::vector<std::string> Asked;
    bool GetLoggedIn() override { return true; }
    Rtl::Intf<BaseRuntime::IQALoginHandler> GetLoginHandler() override { return nullptr; }
    std::string GetName() override { return "Tester"; }
    Rtl::Intf<BaseRuntime::IQASecurityPolicy> GetSecurityPolicy() override { return nullptr; }
    Rtl::Intf<BaseRuntime::IQASubject> GetSubject() override { return nullptr; }
    // This check and CheckObjectPermission refuse regardless of Granted; only CheckPermission
    // reads the list.
    bool HasPermission(BaseRuntime::IQAPermission*) override { return false; }
    // The class is recorded but has no say in the decision. With "Save" in Granted, a check of
    // class "Menu" and target "Save" adds "Menu:Save" to Asked and returns true; the third
    // argument is ignored.
    bool CheckPermission(const std::string& permissionClass, const std::string& target, const std::string&) override {
        Asked.push_back(permissionClass + ":" + target);
        return std::find(Granted.begin(), Granted.end(), target) != Granted.end();
    }
    bool CheckObjectPermission(const std::string&, Rtl::IInterface*, const std::string&) override { return false; }
    void Login() override {}
    bool Logout() override { return true; }
    void SetLoginHandler(BaseRuntime::IQALoginHandler*) override {}
    void SetSecurityPolicy(BaseRuntime::IQASecurityPolicy*) override {}
};

// The shell's test application with that login, loaded as the service "ShellTestRightsApplication".
class TRightsApplication : public TTestEMApplication {
    TN_CLASS(TRightsApplication, TTestEMApplication)
public:
    // Each call creates another login object, which works because its rights and records are
    // static. The rest of the behaviour, including the static settings, is shared with the base
    // class.
    Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() override {
        return Rtl::Intf<BaseRuntime::IQALoginContext>(static_cast<BaseRuntime::IQALoginContext*>(Rtl::New<TGrantedRights>()));
    }
};
// Declared inline so that the header can be included in several source files and the program still
// has one registrar.
inline const Rtl::TClassAliasRegistrar RegisterRightsApplication(TRightsApplication::StaticClass(),
                                                                 "ShellTestRightsApplication");

} // namespace ShellTest
