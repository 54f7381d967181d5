#pragma once
// The persistence service's small classes: the known object servers read from and written to its configuration
// folder, the object cache, the descriptions of requested new folders and objects, and the articles the
// persistence manager publishes. The default password of the configuration is kept in a protected form (see
// ProtectSecret).

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

class TObjectServerInfo : public Rtl::TInterfacedObject, public IObjectServerInfo {
    TN_CLASS(TObjectServerInfo, Rtl::TInterfacedObject, IObjectServerInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Keeps the folder and reads the defaults from it.
    explicit TObjectServerInfo(BaseRuntime::IVodConfigFolder* folder);
    ~TObjectServerInfo() override;

    virtual void AddObjectServer(TOServerRecord& record) override;
    virtual bool FindObjectServer(const std::string& name, TOServerRecord& record) override;
    std::string GetDefPassword() override { return FDefPassword; }
    std::string GetDefServerName() override { return FDefServerName; }
    std::string GetDefUsername() override { return FDefUsername; }
    virtual TObjectServerList GetObjectServerList() override;
    // The default password is read through UnprotectSecret: a plain value of an older file is taken as it is.
    void LoadDefaultConfiguration() override;
    // EExperimentProvider 1854 for an unknown name.
    virtual void RemoveObjectServer(const std::string& name) override;
    void SaveDefaultObjectServer(const std::string& name) override;
    // EExperimentProvider 1855 for an unknown name.
    virtual void SaveObjectServer(const std::string& name, TOServerRecord& record) override;
    void SetDefPassword(const std::string& value) override { FDefPassword = value; }
    void SetDefServerName(const std::string& value) override { FDefServerName = value; }
    void SetDefUsername(const std::string& value) override { FDefUsername = value; }

    // The server's folder: the first of "KnownServers" whose "Name" equals the name without regard to case.
    virtual Rtl::Intf<BaseRuntime::IVodConfigFolder> FindObjectServer(const std::string& name);
    void LoadObjectServerRecord(BaseRuntime::IVodConfigFolder* folder, TOServerRecord& record);
    // Writes "Name" and "Location" ("ServiceName" is not written).
    virtual void SaveObjectServerRecord(BaseRuntime::IVodConfigFolder* folder, const TOServerRecord& record);

private:
    Rtl::Intf<BaseRuntime::IVodConfigFolder> KnownServers();
    Rtl::Intf<BaseRuntime::IVodConfigFolder> FFolder;
    std::string FDefPassword, FDefServerName, FDefUsername;
};

// The objects a persistence manager holds, by object id (without regard to case); adding an id that is present
// replaces its entry.
class TEMObjectCache : public BaseRuntime::TQblIntfStringlist {
    TN_CLASS(TEMObjectCache, BaseRuntime::TQblIntfStringlist)
public:
    void AfterConstruction() override;
    // Rtl::EAssertionFailed for nil.
    Rtl::Intf<IBasePersistenceCapable> Add(IBasePersistenceCapable* obj);
    Rtl::Intf<IBasePersistenceCapable> FindObject(const std::string& id);
    // The index found (-1 when absent); another instance of the same id stays.
    std::int32_t Remove(IBasePersistenceCapable* obj);
    // By id (named apart from the string list's own Remove of a text); Rtl::EAssertionFailed for an empty id.
    std::int32_t RemoveId(const std::string& id);
    using Rtl::TStringList::Add;
};

class TBaseNewItemInfo : public TDebugNelkoIntfRoot, public INewItemInfo {
    TN_CLASS(TBaseNewItemInfo, TDebugNelkoIntfRoot, INewItemInfo)
    TN_FORWARD_IINTERFACE(TDebugNelkoIntfRoot)
public:
    TBaseNewItemInfo() = default;
    TBaseNewItemInfo(const std::string& ownerName, const std::string& destination)
        : FDestination(destination), FOwnerName(ownerName) {}
    std::string GetDestination() override { return FDestination; }
    std::string GetOwnerName() override { return FOwnerName; }

private:
    std::string FDestination, FOwnerName;
};

class TNewObjectInfo : public TBaseNewItemInfo, public INewObjectInfo {
    TN_CLASS(TNewObjectInfo, TBaseNewItemInfo, INewObjectInfo)
    TN_FORWARD_IINTERFACE(TBaseNewItemInfo)
public:
    TNewObjectInfo() = default;
    TNewObjectInfo(const std::string& fileName, const std::string& ownerName, const std::string& destination)
        : TBaseNewItemInfo(ownerName, destination), FFileName(fileName) {}
    std::string GetDestination() override { return TBaseNewItemInfo::GetDestination(); }
    std::string GetOwnerName() override { return TBaseNewItemInfo::GetOwnerName(); }
    std::string GetFileName() override { return FFileName; }

private:
    std::string FFileName;
};

class TNewFolderInfo : public TBaseNewItemInfo, public INewFolderInfo {
    TN_CLASS(TNewFolderInfo, TBaseNewItemInfo, INewFolderInfo)
    TN_FORWARD_IINTERFACE(TBaseNewItemInfo)
public:
    TNewFolderInfo() = default;
    TNewFolderInfo(const std::string& name, const std::string& ownerName, const std::string& destination)
        : TBaseNewItemInfo(ownerName, destination), FName(name) {}
    std::string GetDestination() override { return TBaseNewItemInfo::GetDestination(); }
    std::string GetOwnerName() override { return TBaseNewItemInfo::GetOwnerName(); }
    std::string GetName() override { return FName; }

private:
    std::string FName;
};

class TPersistenceEventArticle : public BaseRuntime::TPubArticle, public IPersistenceEventArticle {
    TN_CLASS(TPersistenceEventArticle, BaseRuntime::TPubArticle, IPersistenceEventArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TPersistenceEventArticle() : TPubArticle(intDUDuvProvider::PersistenceMgrAuthor, "ObjectEvent", 0) {}
    TObjectEvent GetEventType() override { return FEventType; }
    Rtl::Intf<IBasePersistenceCapable> GetExpObject() override { return FExpObject; }
    void SetEventType(TObjectEvent value) override { FEventType = value; }
    void SetExpObject(IBasePersistenceCapable* value) override { FExpObject = value; }

private:
    TObjectEvent FEventType = oeBeforeDelete;
    Rtl::Intf<IBasePersistenceCapable> FExpObject;
};

class TPersistenceNotificationArticle : public BaseRuntime::TPubArticle, public IPersistenceNotificationArticle {
    TN_CLASS(TPersistenceNotificationArticle, BaseRuntime::TPubArticle, IPersistenceNotificationArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TPersistenceNotificationArticle() : TPubArticle(intDUDuvProvider::PersistenceMgrAuthor, "ObjectNotification", 0) {}
    std::string GetID() override { return FID; }
    TServerNotificationType GetNotificationType() override { return FNotificationType; }
    void SetID(const std::string& value) override { FID = value; }
    void SetNotificationType(TServerNotificationType value) override { FNotificationType = value; }
    Rtl::Intf<IBasePersistenceCapable> GetTarget() override { return FTarget; }
    void SetTarget(IBasePersistenceCapable* value) override { FTarget = value; }

private:
    TServerNotificationType FNotificationType = snNone;
    std::string FID;
    Rtl::Intf<IBasePersistenceCapable> FTarget;
};

class TPersistenceDBEventArticle : public BaseRuntime::TPubArticle, public IPersistenceDBEventArticle {
    TN_CLASS(TPersistenceDBEventArticle, BaseRuntime::TPubArticle, IPersistenceDBEventArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TPersistenceDBEventArticle() : TPubArticle(intDUDuvProvider::PersistenceMgrAuthor, "DBEvent", 0) {}
    TDBObjectEvent GetEventType() override { return FEventType; }
    void SetEventType(TDBObjectEvent value) override { FEventType = value; }

private:
    TDBObjectEvent FEventType = dbeInitializeNewDB;
};

// Requested folders and objects, in the order subscribers added them.
class TRequestNewObjectsArticle : public BaseRuntime::TPubArticle,
                                  public IRequestNewObjectsArticle,
                                  public IRequestNewObjectsArticleImpl {
    TN_CLASS(TRequestNewObjectsArticle, BaseRuntime::TPubArticle, IRequestNewObjectsArticle,
             IRequestNewObjectsArticleImpl)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TRequestNewObjectsArticle() : TPubArticle(intDUDuvProvider::PersistenceMgrAuthor, "DBCreateNewObjects", 0) {}
    void AddNewFolder(const std::string& name, const std::string& ownerName, const std::string& destination) override;
    void AddNewObject(const std::string& fileName, const std::string& ownerName, const std::string& destination) override;
    std::int32_t GetRequestedFolderCount() override { return static_cast<std::int32_t>(FFolders.size()); }
    std::int32_t GetRequestedObjectCount() override { return static_cast<std::int32_t>(FObjects.size()); }
    Rtl::Intf<INewFolderInfo> GetRequestedFolderInfo(std::int32_t index) override;
    Rtl::Intf<INewObjectInfo> GetRequestedObjectInfo(std::int32_t index) override;

private:
    std::vector<Rtl::Intf<INewFolderInfo>> FFolders;
    std::vector<Rtl::Intf<INewObjectInfo>> FObjects;
};

class TNewObjectFailureArticle : public BaseRuntime::TPubArticle, public INewObjectFailureArticle {
    TN_CLASS(TNewObjectFailureArticle, BaseRuntime::TPubArticle, INewObjectFailureArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TNewObjectFailureArticle() : TPubArticle(intDUDuvProvider::PersistenceMgrAuthor, "DbCreateNewObjFailures", 0) {}
    Rtl::TStrings* GetErrors() override { return &FErrors; }

private:
    Rtl::TStringList FErrors;
};

class TNameOkayArticle : public BaseRuntime::TPubArticle, public INameOkayArticle {
    TN_CLASS(TNameOkayArticle, BaseRuntime::TPubArticle, INameOkayArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TNameOkayArticle() : TPubArticle(AUT_EXP_PROVIDER, ART_NAME_OKAY, 0) {}
    bool GetHandled() override { return FHandled; }
    bool GetNameOkay() override { return FNameOkay; }
    std::string GetObjectName() override { return FObjectName; }
    Rtl::Intf<IPersistenceMgr> GetRequestor() override { return FRequestor; }
    void SetHandled(bool value) override { FHandled = value; }
    void SetNameOkay(bool value) override { FNameOkay = value; }
    void SetObjectName(const std::string& value) override { FObjectName = value; }
    void SetRequestor(IPersistenceMgr* value) override { FRequestor = value; }

private:
    std::string FObjectName;
    Rtl::Intf<IPersistenceMgr> FRequestor;
    bool FHandled = false;
    bool FNameOkay = false;
};

namespace impDUDuvProvider {
// The protected form of a secret kept in a configuration file: "aesgcm:" and, in Base64, a 12-byte nonce, the
// AES-256-GCM cipher text and its 16-byte tag, under a key of the user's own ("persistence.key", 32 random bytes,
// mode 0600, made on first use in the user's settings folder). Only the user running the program can read it.
inline constexpr const char* ProtectedPrefix = "aesgcm:";
std::string ProtectSecret(const std::string& plain);
// The secret of a protected value; a value without the prefix (older files) as it stands. A protected value that
// cannot be opened (another user's key, damaged text) raises EExperimentProvider 1856, naming no part of it.
std::string UnprotectSecret(const std::string& stored);
// The key file's path (the user's settings folder; tests move the folder).
std::string KeyFileName();
} // namespace impDUDuvProvider

} // namespace BaseStore
