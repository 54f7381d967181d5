#include "persistence/impUserFinder.h"

#include "persistence/impVantor2Database.h"
#include "persistence/impZDFolders.h"
#include "persistence/intCredentials.h"
#include "persistence/intQuery.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/sys/TextCase.h"

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseStore {

namespace {

const char* const RootFolderId = "C7A81BB9C5F34926AA59A00434057169";
const char* const NotInitialised = "The database has not been initialized for use";

std::string NameOf(IEMUser* user) {
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(user)) return named->GetName();
    return {};
}

} // namespace

// ---- TVantorConnection

TVantorConnection::TVantorConnection(std::string serviceName, std::string serverName, std::string location)
    : FServiceName(std::move(serviceName)), FServerName(std::move(serverName)), FLocation(std::move(location)) {}

TVantorConnection::TVantorConnection(IDatabase* database) : FDatabase(database) {}

Intf<IDatabase> TVantorConnection::GetDatabase() {
    if (FDatabase) return FDatabase;
    if (!FServiceName.empty() && FServiceName != "Vantor_Database")
        throw EDatabase("Cannot use Vantor Authenticator with another database service", 1815, NelkoES_Warning);
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    Intf<IService> service = manager ? manager->GetService(IVantor2DatatabaseSvc::IID) : nullptr;
    Intf<IDatabaseService> databases = Rtl::Supports<IDatabaseService>(service);
    if (!databases) return nullptr;
    Intf<IDatabase> database = databases->RequestDatabase(FLocation);
    if (!database) return nullptr;
    try {
        database->GetParams()->Clear();
        database->Connect();
        database->SetFolderFactory(Intf<IFolderFactory>(Rtl::New<TFolderFactory>()).get());
    } catch (const EDatabaseConnect&) {
        throw EDatabaseConnect(NelkoFmt, "%s: Unable to connect to server \"%s\" at location \"%s\"!",
                               {service->GetServiceName(), FServerName, FLocation}, 1816, NelkoES_Warning);
    } catch (const EDatabase& e) {
        throw EDatabaseConnect(e.Message(), 1817, e.Severity(), e.UserMessage());
    }
    FDatabase = database;
    return FDatabase;
}

Intf<IFolder> TVantorConnection::LoadFolder(const std::string& id) {
    Intf<IDatabase> database = GetDatabase();
    Intf<IFolder> folder = database->LoadFolder(id);
    if (!folder) return nullptr;
    if (Intf<IFolderImpl> impl = Rtl::Supports<IFolderImpl>(folder)) impl->SetFolderObjectId(id);
    database->LoadFolderEntries(folder.get());
    return folder;
}

Intf<IFolder> TVantorConnection::GetAdminFolder() {
    Intf<IFolder> root = LoadFolder(RootFolderId);
    Intf<IFolderEntry> entry;
    if (root)
        for (std::int32_t i = 0; i < root->GetEntryCount() && !entry; ++i)
            if (Sys::AnsiSameText(root->GetEntries(i)->GetName(), "Administration")) entry = root->GetEntries(i);
    if (!entry) throw EObjectNotFound("Admin Folder not found", 1814, NelkoES_Warning, NotInitialised);
    return LoadFolder(entry->GetEntryTargetId());
}

// ---- Visitors

void TUserVisitor::VisitObject(IObjectEntry* aEntry, bool& aContinue) {
    Intf<IBasePersistenceCapable> loaded = FDatabase->LoadObject(aEntry->GetEntryTargetId(), -1);
    Intf<IEMUser> user = Rtl::Supports<IEMUser>(loaded);
    if (user && Matches(user.get())) {
        FUser = user;
        aContinue = false;
    }
}

bool TUserNameVisitor::Matches(IEMUser* user) { return Sys::AnsiSameText(NameOf(user), FValue); }

bool TLoginNameVisitor::Matches(IEMUser* user) { return Sys::AnsiSameText(user->GetLoginName(), FValue); }

bool TSidVisitor::Matches(IEMUser* user) {
    Intf<IEMCredentialList> credentials = user->GetCredientialList();
    if (!credentials) return false;
    Intf<IWindowsCredential> account = Rtl::Supports<IWindowsCredential>(credentials->GetCredential(IWindowsCredential::IID));
    return account && account->GetSID() == FValue;
}

// ---- TUserFinder

Intf<IEMUser> TUserFinder::FindUserByName(const std::string& name) { return Find(TKey::Name, name, "FindUserByName"); }

Intf<IEMUser> TUserFinder::FindUserByLoginName(const std::string& loginName) {
    return Find(TKey::LoginName, loginName, "FindUserByLoginName");
}

Intf<IEMUser> TUserFinder::FindUserBySID(const std::string& sid) { return Find(TKey::Sid, sid, "FindUserBySID"); }

Intf<IEMUser> TUserFinder::FindByQuery(TKey key, const std::string& value) {
    Intf<IDatabase> database = FConnection->GetDatabase();
    if (!database || database->GetIsQueryBusy()) return nullptr;
    Intf<ISecurityQueryTool> tool = Rtl::Supports<ISecurityQueryTool>(Schema()->CreateObject("SecurityQueryTool", nullptr, ""));
    if (!tool) return nullptr;
    Intf<IBaseQuery> query = key == TKey::LoginName ? tool->GetUserLoginQuery(value)
                             : key == TKey::Name    ? tool->GetUserNameQuery(value)
                                                    : tool->GetUserSIDQuery(value);
    try {
        Intf<IQueryResults> results = database->Query(query->GetQueryString(), false, true);
        if (!results || results->GetCount() != 1) return nullptr;
        return Rtl::Supports<IEMUser>(database->LoadObject(results->GetItems(0)->GetObjectId(), -1));
    } catch (const EBadQuery&) {
        return nullptr;
    }
}

Intf<IEMUser> TUserFinder::Find(TKey key, const std::string& value, const char* operation) {
    if (!FConnection)
        throw EDatabase(NelkoFmt, "No Connection has been assigned, cannot call %s", {std::string(operation)}, 1813,
                        NelkoES_Warning);
    if (value.empty()) return nullptr;
    if (Intf<IEMUser> user = FindByQuery(key, value)) return user;
    Intf<IDatabase> database = FConnection->GetDatabase();
    Intf<IUserVisitor> visitor;
    switch (key) {
    case TKey::Name: visitor = Intf<IUserVisitor>(Rtl::New<TUserNameVisitor>(database.get(), value)); break;
    case TKey::LoginName: visitor = Intf<IUserVisitor>(Rtl::New<TLoginNameVisitor>(database.get(), value)); break;
    case TKey::Sid: visitor = Intf<IUserVisitor>(Rtl::New<TSidVisitor>(database.get(), value)); break;
    }
    return FindUserInFolderSystem(visitor.get());
}

Intf<IEMUser> TUserFinder::FindUserInFolderSystem(IUserVisitor* visitor) {
    if (!FConnection)
        throw EDatabase(NelkoFmt, "No Connection has been assigned, cannot call %s", {std::string("FindUserInFolderSystem")},
                        1813, NelkoES_Warning);
    try {
        Intf<IFolder> admin = FConnection->GetAdminFolder();
        Intf<IFolderEntry> users = admin ? admin->GetEntryByName("Users") : nullptr;
        if (users) {
            Intf<IFolder> folder = FConnection->LoadFolder(users->GetEntryTargetId());
            bool goOn = true;
            if (folder) folder->VisitItems(visitor, false, goOn);
        }
    } catch (EObjectNotFound& e) {
        e.SetMessage(NotInitialised);
        throw;
    }
    return visitor->GetUser();
}

} // namespace BaseStore
