#pragma once
// The navigator over the database's folders: tree nodes that stand for folder entries and follow their folders,
// the visitors that find nodes by object id or entry, and the navigator application that binds the tree to the
// folder system and to the users' logins.

#include "app/impNavApplication.h"
#include "persistence/intDUDuvProvider.h"
#include "ui/shell/impViTree.h"
#include "ui/shell/intZDNavigator.h"

#include <string>

namespace BaseAppViews {

using BaseStore::IFolder;
using BaseStore::IFolderEntry;
using BaseStore::ISubFolderEntry;
using BaseViews::IEMTreeNode;
using BaseViews::TNodeReadable;

class TEMTreeNode : public BaseViews::TViTreeNode, public virtual BaseViews::IEMTreeNodeImpl {
    TN_CLASS(TEMTreeNode, BaseViews::TViTreeNode, BaseViews::IEMTreeNodeImpl, BaseViews::IEMTreeNode)
public:
    ~TEMTreeNode() override;
    void AfterConstruction() override;

    // The base node's slots.
    bool CanAdd(std::string& message) override;
    bool CanAdd() override { return TViTreeNode::CanAdd(); }
    bool CanDelete(std::string& message) override;
    bool CanMove(IViTreeNode* newParent, std::string& message) override;
    bool CanRename(std::string& message) override { return TViTreeNode::CanRename(message); }
    void Clear() override;
    Rtl::Intf<IViTreeNode> CreateNode(const std::string& name) override;
    void SetExtObject(Rtl::IInterface* value) override;
    void Finalize() override;

    // IEMTreeNode: every operation that reads the entry raises 8052 without one.
    Rtl::Intf<IFolderEntry> GetFolderEntry() override;
    bool GetHidden() override { return FHidden; }
    bool GetIsFolder() override;
    bool GetIsSystemFolder() override;
    bool GetIsTargetLoaded() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetObjectClass() override { return FObjectClass; }
    TNodeReadable GetNodeReadable() override { return FNodeReadable; }
    std::string GetObjCategory() override;
    std::string GetObjClassName() override;
    std::string GetOwnerUID() override;
    std::string GetUID() override;
    void SetHidden(bool value) override { FHidden = value; }
    void SetNodeReadable(TNodeReadable value) override { FNodeReadable = value; }
    Rtl::Intf<Rtl::IInterface> GetTargetObj() override;
    // IEMTreeNodeImpl
    void AssignFolderEntryEx(IFolderEntry* entry) override;
    void InitializeFolderEntry() override;
    void SetFolderEntry(IFolderEntry* entry) override { SetExtObject(entry); }

    Rtl::Intf<Rtl::IInterface> LoadTargetObj() { return GetTargetObj(); }
    // The node of the tree that stands for the entry, by the chain of object ids from the root (present nodes only).
    Rtl::Intf<IEMTreeNode> FindNodeByPath(IFolderEntry* entry);
    void HandleFolderChange(IFolder* folder, IFolderEntry* entry, BaseStore::TFolderChange change);
    void HandleFolderLoaded(ISubFolderEntry* entry);

private:
    Rtl::Intf<IViTreeNode> ChildOf(IFolderEntry* entry);
    // The folder events of the entry and its folder stop pointing here.
    void Unhook();

    TNodeReadable FNodeReadable = BaseViews::nrUnknown;
    Rtl::Intf<BaseRuntime::IObjectClass> FObjectClass;
    bool FHidden = false;
    Rtl::Intf<ISubFolderEntry> FHookedEntry;
    Rtl::Intf<IFolder> FHookedFolder;
};

// The node visitors that stop at the first node found, loading children on the way when asked to.
class TEMRootVisitor : public BaseViews::TViTreeVisitor {
    TN_CLASS(TEMRootVisitor, BaseViews::TViTreeVisitor)
public:
    bool Found = false;
    Rtl::Intf<IEMTreeNode> FoundNode;
    bool LoadChildren = false;

protected:
    // Found: stop there; otherwise load the node's children when asked to.
    void Check(IViTreeNode* node, bool found, bool& stop);
};

namespace impZDNavigator {

class TEMFindObjectVisitor : public TEMRootVisitor {
    TN_CLASS(TEMFindObjectVisitor, TEMRootVisitor)
public:
    std::string UID;
    void Visit(IViTreeNode* node, bool& stop) override;
};

class TEMFindFolderEntryVisitor : public TEMRootVisitor {
    TN_CLASS(TEMFindFolderEntryVisitor, TEMRootVisitor)
public:
    Rtl::Intf<IFolderEntry> Entry;
    void Visit(IViTreeNode* node, bool& stop) override;
};

} // namespace impZDNavigator

// Forwards a second copy of the navigator application's operations to the parent (the permission queries, the
// publisher and the shut-down are each class's own).
#define TN_FORWARD_INAVAPPLICATION(Parent)                                                                       \
    TN_FORWARD_IVIAPPLICATION(Parent)                                                                            \
public:                                                                                                          \
    void FocusSelectedObject() override { Parent::FocusSelectedObject(); }                                       \
    bool GetAutoOpen() override { return Parent::GetAutoOpen(); }                                                \
    Rtl::Intf<BaseViews::IViTreeFavorites> GetFavorites() override { return Parent::GetFavorites(); }            \
    Rtl::Intf<BaseViews::IViTreeHistory> GetHistory() override { return Parent::GetHistory(); }                 \
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() override { return Parent::GetNavigator(); }            \
    Rtl::Intf<BaseViews::IViTreeNode> GetRoot() override { return Parent::GetRoot(); }                           \
    Rtl::Intf<BaseViews::IViTree> GetTree() override { return Parent::GetTree(); }                               \
    void OpenObject(BaseViews::IViTreeNode* n) override { Parent::OpenObject(n); }                               \
    void RemoveFavorites() override { Parent::RemoveFavorites(); }                                               \
    void RemoveHistory() override { Parent::RemoveHistory(); }                                                   \
    void RemoveNavigationTrails() override { Parent::RemoveNavigationTrails(); }                                 \
    void SetAutoOpen(bool v) override { Parent::SetAutoOpen(v); }                                               \
                                                                                                                 \
private:

class TZDNavApplication : public TNavApplication, public BaseViews::IZDNavApplication {
    TN_CLASS(TZDNavApplication, TNavApplication, BaseViews::IZDNavApplication)
    TN_FORWARD_IINTERFACE(TNavApplication)
    TN_FORWARD_INAVAPPLICATION(TNavApplication)
public:
    TZDNavApplication();
    ~TZDNavApplication() override;

    // The framework's publisher.
    Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() override;
    // Logs the current login context out, unsubscribes, then the base's shut-down.
    void Shutdown() override;
    // The folder system answers for itself: yes to all three.
    bool CanDeleteNode(IViTreeNode*, std::string&) override { return true; }
    bool CanMoveNode(IViTreeNode*, IViTreeNode*, std::string&) override { return true; }
    bool CanRenameNode(IViTreeNode*, std::string&) override { return true; }
    void LoadChildrenHandler(IViTreeRoot* sender, const TViTreeMessage& msg) override;
    std::int32_t PredictChildCountHandler(BaseViews::IViTree* tree, IViTreeNode* node) override;
    virtual void HandleQAASArticles(BaseRuntime::IPubArticle* article);

    // IZDNavApplication
    Rtl::Intf<IEMTreeNode> FindTreeNode(BaseStore::IBasePersistenceCapable* object, IViTreeNode* startNode,
                                        bool loadChildren) override;
    Rtl::Intf<IEMTreeNode> FindTreeNode(const std::string& objectId, IViTreeNode* startNode,
                                        bool loadChildren) override;
    Rtl::Intf<IEMTreeNode> FindTreeNode(IFolderEntry* entry, IViTreeNode* startNode, bool loadChildren) override;
    Rtl::Intf<IEMTreeNode> GetExperimentsNode() override;
    Rtl::Intf<IFolder> GetExperimentsFolder() override;
    Rtl::Intf<BaseStore::IEMExpProvider> GetExpProvider() override { return FExpProvider; }
    void InitializeNavigator() override;
    void Loaded() override;
    Rtl::Intf<IEMTreeNode> GetUserHome() override;
    void SetExpProvider(BaseStore::IEMExpProvider* value) override { FExpProvider = value; }
    Rtl::Intf<BaseStore::IFolderSystem> GetFolderSystem() override;
    Rtl::Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr() override;
    Rtl::Intf<BaseStore::ISecurityMgr> GetSecurityMgr() override;
    Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() override;
    Rtl::Intf<Rtl::IInterface> GetUser() override;

    Rtl::Intf<ISubFolderEntry> GetExperimentsFolderEntry();

protected:
    void CreateDummyRootEntry();
    Rtl::Intf<IEMTreeNode> LoadChild(IViTreeNode* parent, IFolderEntry* entry);
    Rtl::Intf<IEMTreeNode> Visit(TEMRootVisitor* visitor, IViTreeNode* startNode);

private:
    Rtl::Intf<BaseStore::IEMExpProvider> FExpProvider;
    Rtl::Intf<IEMTreeNode> FUserHome;
    bool FSubscribed = false;
};

} // namespace BaseAppViews
