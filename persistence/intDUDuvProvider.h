/*
 * Declares abstract interfaces and a few plain types, with no implementation here. The provider
 * service leads to the server list and to persistence managers, either the main one or a new one
 * for a given server. Beside it stand articles that carry object events, server notifications and
 * database events, and a request article that collects wanted folders and objects, which are read
 * back through a second interface. Interface results come back as counted references, while
 * setters take plain pointers.
 */
#pragma once
// The persistence service's contracts: the known object servers and their configuration, the service itself,
// the articles the persistence manager publishes, the descriptions of requested new folders and objects, the
// experiments folder's name and the provider's exceptions.

#include "foundation/framework/services/intService.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
struct IVodConfigFolder;
}

namespace BaseStore {

TN_DECLARE_NELKO_EXCEPTION(EExperimentProvider, BaseRuntime::ENelkoException, 1800);
// This and the next exception derive from EPersistenceMgr, so a handler for that type catches
// both. EExperimentProvider has a different base and needs its own handler.
TN_DECLARE_NELKO_EXCEPTION(EPersistenceMgrNoConnect, EPersistenceMgr, 1800);
TN_DECLARE_NELKO_EXCEPTION(EPersistenceMgrOSRecMissing, EPersistenceMgr, 1800);

// One known object server.
struct TOServerRecord {
    std::string Name;
    // The server's address as the database adapter reads it.
    std::string Location;
    // The database service to use; empty: the first that answers.
    std::string ServiceName;
};
using TObjectServerList = std::vector<TOServerRecord>;

// Servers are looked up and removed by name, and the default server, user name and password are
// kept as separate texts beside the list.
struct IObjectServerInfo : Rtl::IInterface {
    TN_INTERFACE(IObjectServerInfo, "{41AADFDA-A9A2-438D-990A-0282C35E973B}");
    virtual void AddObjectServer(TOServerRecord& record) = 0;
    // The result tells whether the name was found; the record is filled through the reference, so
    // read it only after true.
    virtual bool FindObjectServer(const std::string& name, TOServerRecord& record) = 0;
    virtual std::string GetDefPassword() = 0;
    virtual std::string GetDefServerName() = 0;
    virtual std::string GetDefUsername() = 0;
    // Returns the list by value. Changing the returned vector leaves the configuration as it was;
    // changes go through the add, remove and save methods.
    virtual TObjectServerList GetObjectServerList() = 0;
    virtual void LoadDefaultConfiguration() = 0;
    virtual void RemoveObjectServer(const std::string& name) = 0;
    virtual void SaveDefaultObjectServer(const std::string& name) = 0;
    // The name is passed apart from the record, which has a Name of its own, so the two can differ
    // in one call.
    virtual void SaveObjectServer(const std::string& name, TOServerRecord& record) = 0;
    virtual void SetDefPassword(const std::string& value) = 0;
    virtual void SetDefServerName(const std::string& value) = 0;
    virtual void SetDefUsername(const std::string& value) = 0;
};

// The persistence service: found through the service manager by this interface.
struct IEMExpProvider : BaseRuntime::IService {
    TN_INTERFACE(IEMExpProvider, "{B2AB74B3-5DB1-4DE2-AED3-24C84FDE2CC1}");
    virtual Rtl::Intf<IObjectServerInfo> GetObjectServerInfo() = 0;
    // The main persistence manager.
    virtual Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() = 0;
    // Takes the three fields of a TOServerRecord in their declared order. All are strings, so
    // swapped arguments still compile.
    virtual Rtl::Intf<IPersistenceMgr> NewPersistenceMgrInstance(const std::string& serverName,
                                                                 const std::string& location,
                                                                 const std::string& serviceName) = 0;
};

struct IPersistenceEventArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IPersistenceEventArticle, "{3CFD9B4C-D7A6-4235-BD87-1809342A0EC3}");
    virtual TObjectEvent GetEventType() = 0;
    virtual Rtl::Intf<IBasePersistenceCapable> GetExpObject() = 0;
    virtual void SetEventType(TObjectEvent value) = 0;
    virtual void SetExpObject(IBasePersistenceCapable* value) = 0;
};

// The object concerned can be given as an identifier text or as a reference; the two have separate
// setters, so a publisher must decide which to fill.
struct IPersistenceNotificationArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IPersistenceNotificationArticle, "{118E01DD-E239-4FEB-A93F-D70E45693AF9}");
    virtual std::string GetID() = 0;
    virtual TServerNotificationType GetNotificationType() = 0;
    virtual void SetID(const std::string& value) = 0;
    virtual void SetNotificationType(TServerNotificationType value) = 0;
    virtual Rtl::Intf<IBasePersistenceCapable> GetTarget() = 0;
    virtual void SetTarget(IBasePersistenceCapable* value) = 0;
};

// Carries only the kind of event and no object, unlike IPersistenceEventArticle.
struct IPersistenceDBEventArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IPersistenceDBEventArticle, "{8357439D-483F-4F31-BA69-9109254E0290}");
    virtual TDBObjectEvent GetEventType() = 0;
    virtual void SetEventType(TDBObjectEvent value) = 0;
};

// Holds what folder and object requests have in common; the derived interfaces add the folder's
// name or the object's file name.
struct INewItemInfo : Rtl::IInterface {
    TN_INTERFACE(INewItemInfo, "{9A8D509B-BE49-4B1E-AD74-905BD47524D2}");
    virtual std::string GetDestination() = 0;
    virtual std::string GetOwnerName() = 0;
};

struct INewObjectInfo : INewItemInfo {
    TN_INTERFACE(INewObjectInfo, "{70DDAD78-C67E-4FCC-AE82-BBF7A70A0BAD}");
    virtual std::string GetFileName() = 0;
};

struct INewFolderInfo : INewItemInfo {
    TN_INTERFACE(INewFolderInfo, "{53D0DC16-1283-4E4F-B912-D4EEC582B7EC}");
    virtual std::string GetName() = 0;
};

struct IRequestNewObjectsArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IRequestNewObjectsArticle, "{0D3B4A39-5110-4D16-B618-74A249BB417A}");
    // The arguments correspond to GetName, GetOwnerName and GetDestination of INewFolderInfo.
    // AddNewObject has the same order, with the file name first.
    virtual void AddNewFolder(const std::string& name, const std::string& ownerName, const std::string& destination) = 0;
    virtual void AddNewObject(const std::string& fileName, const std::string& ownerName,
                              const std::string& destination) = 0;
};

// The reading side of a request. It does not derive from the article interface, so code holding an
// article has to query the object for this one. Folders and objects are counted and indexed
// separately.
struct IRequestNewObjectsArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IRequestNewObjectsArticleImpl, "{E6596462-8632-49C3-A074-568ED3A8D0BB}");
    virtual std::int32_t GetRequestedFolderCount() = 0;
    virtual std::int32_t GetRequestedObjectCount() = 0;
    virtual Rtl::Intf<INewFolderInfo> GetRequestedFolderInfo(std::int32_t index) = 0;
    virtual Rtl::Intf<INewObjectInfo> GetRequestedObjectInfo(std::int32_t index) = 0;
};

struct INewObjectFailureArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(INewObjectFailureArticle, "{B0F417BE-DA66-42F7-9DFB-47C3E3B8F6BA}");
    // A plain pointer, not a counted reference: holding it does not keep the list alive.
    virtual Rtl::TStrings* GetErrors() = 0;
};

namespace intDUDuvProvider {
inline constexpr const char* PersistenceMgrAuthor = "PersistenceMgr";
// The value "ExperimentFolderName" of the persistence service's configuration folder; "Experiments" when it or
// the folder is missing.
std::string ExperimentFolderName();
} // namespace intDUDuvProvider

} // namespace BaseStore
