#pragma once
// The folder navigator: tree nodes bound to folder entries of the database, the folder navigator application and
// its tools. The application services implement them.

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "ui/shell/intNavApplication.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseViews {

enum TNodeReadable { nrYes, nrNo, nrUnknown };

struct IEMTreeNode : virtual IViTreeNode {
    TN_INTERFACE(IEMTreeNode, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50401}");
    virtual Rtl::Intf<BaseStore::IFolderEntry> GetFolderEntry() = 0;
    virtual bool GetHidden() = 0;
    virtual bool GetIsFolder() = 0;
    virtual bool GetIsSystemFolder() = 0;
    virtual bool GetIsTargetLoaded() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetObjectClass() = 0;
    virtual TNodeReadable GetNodeReadable() = 0;
    virtual std::string GetObjCategory() = 0;
    virtual std::string GetObjClassName() = 0;
    virtual std::string GetOwnerUID() = 0;
    virtual std::string GetUID() = 0;
    virtual void SetHidden(bool value) = 0;
    virtual void SetNodeReadable(TNodeReadable value) = 0;
    // The entry's target: the folder for a folder node, the stored object for an object node.
    virtual Rtl::Intf<Rtl::IInterface> GetTargetObj() = 0;
};

struct IEMTreeNodeImpl : virtual IEMTreeNode {
    TN_INTERFACE(IEMTreeNodeImpl, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50402}");
    // Stores the entry as the node's external object without binding the node to it.
    virtual void AssignFolderEntryEx(BaseStore::IFolderEntry* entry) = 0;
    virtual void InitializeFolderEntry() = 0;
    virtual void SetFolderEntry(BaseStore::IFolderEntry* entry) = 0;
};

struct IZDNavApplication : INavApplication {
    TN_INTERFACE(IZDNavApplication, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50403}");
    // The node of the stored object, of the object id or of the folder entry below the start node (the root
    // when none); with loadChildren the nodes on the way are filled, else only nodes present are searched.
    virtual Rtl::Intf<IEMTreeNode> FindTreeNode(BaseStore::IBasePersistenceCapable* object, IViTreeNode* startNode,
                                                bool loadChildren) = 0;
    virtual Rtl::Intf<IEMTreeNode> FindTreeNode(const std::string& objectId, IViTreeNode* startNode,
                                                bool loadChildren) = 0;
    virtual Rtl::Intf<IEMTreeNode> FindTreeNode(BaseStore::IFolderEntry* entry, IViTreeNode* startNode,
                                                bool loadChildren) = 0;
    virtual Rtl::Intf<IEMTreeNode> GetExperimentsNode() = 0;
    virtual Rtl::Intf<BaseStore::IFolder> GetExperimentsFolder() = 0;
    virtual Rtl::Intf<BaseStore::IEMExpProvider> GetExpProvider() = 0;
    virtual void InitializeNavigator() = 0;
    virtual void Loaded() = 0;
    virtual Rtl::Intf<IEMTreeNode> GetUserHome() = 0;
    virtual void SetExpProvider(BaseStore::IEMExpProvider* value) = 0;
    virtual Rtl::Intf<BaseStore::IFolderSystem> GetFolderSystem() = 0;
    virtual Rtl::Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr() = 0;
    virtual Rtl::Intf<BaseStore::ISecurityMgr> GetSecurityMgr() = 0;
    virtual Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetUser() = 0;
};

// Implemented outside this package: declared for their identity.
struct IEMTreePane : Rtl::IInterface {
    TN_INTERFACE(IEMTreePane, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50404}");
};
// A tool the navigator offers on its tree nodes.
struct IZDNavTool : Rtl::IInterface {
    TN_INTERFACE(IZDNavTool, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50405}");
    virtual std::string GetCaption() = 0;
    // Runs the tool on the node.
    virtual void Execute(IEMTreeNode* node) = 0;
    virtual bool ShowsDialog() = 0;
    virtual bool AppliesTo(IEMTreeNode* node) = 0;
    virtual bool GetEnabled() = 0;
};
struct IZDNavToolList;
// A service that offers navigator tools (the service operations are those of the same object's IService).
struct IZDNavToolService : Rtl::IInterface {
    TN_INTERFACE(IZDNavToolService, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50406}");
    virtual Rtl::Intf<IZDNavToolList> GetTools() = 0;
};
struct IZDNavToolList : Rtl::IInterface {
    TN_INTERFACE(IZDNavToolList, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50407}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IZDNavTool> GetItem(std::int32_t index) = 0;
};
struct ICreatedInfo : Rtl::IInterface {
    TN_INTERFACE(ICreatedInfo, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50408}");
};
// The database's version object.
struct IVersionObject : Rtl::IInterface {
    TN_INTERFACE(IVersionObject, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D50409}");
    virtual double GetVersionDate() = 0;
    virtual std::string GetVersionDesc() = 0;
    virtual std::string GetVersionNumber() = 0;
    // The installed query tools, "name=version" a line; filled once.
    virtual Rtl::TStrings* GetQueryVersions() = 0;
    virtual void SetVersionDate(double value) = 0;
    virtual void SetVersionDesc(const std::string& value) = 0;
    virtual void SetVersionNumber(const std::string& value) = 0;
};
struct IEMdbVersionService : Rtl::IInterface {
    TN_INTERFACE(IEMdbVersionService, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D5040A}");
};
struct IToolsGUIService : Rtl::IInterface {
    TN_INTERFACE(IToolsGUIService, "{7A3C1E50-2D6B-4098-C4E3-8BA1F2D5040B}");
};

} // namespace BaseViews
