#include "persistence/impZDAuthenticator.h"

#include "persistence/intCredentials.h"
#include "persistence/intZDSecurity.h"
#include "persistence/uWindowsUtils.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDSystem.h"
#include "foundation/base/strings/QblWin95.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseStore {

namespace {

Intf<IEMExpProvider> ExpProvider() {
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    return manager ? Rtl::Supports<IEMExpProvider>(manager->GetService(IEMExpProvider::IID)) : nullptr;
}

Intf<IQAAS> QAAS() { return NelkoInstalled() ? Nelko()->GetQAAS() : nullptr; }

std::string NamedObjectName(Rtl::IInterface* obj) {
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(obj)) return named->GetName();
    return {};
}

// A persistence manager of its own for one server, connected for the check and unloaded after it.
class TCheckManager {
public:
    explicit TCheckManager(const TOServerRecord& server) {
        Intf<IEMExpProvider> provider = ExpProvider();
        if (!provider) throw EPersistenceMgr("No Experiment Provider available", 1800, NelkoES_Warning);
        Mgr = provider->NewPersistenceMgrInstance(server.Name, server.Location, server.ServiceName);
        Impl = Rtl::As<IPersistenceMgrImpl>(Mgr);
        Impl->ConnectToDatabase(server.ServiceName, server.Name, server.Location);
    }
    ~TCheckManager() {
        try {
            if (Impl) Impl->Unload();
        } catch (...) {
        }
    }
    TCheckManager(const TCheckManager&) = delete;
    TCheckManager& operator=(const TCheckManager&) = delete;
    Intf<IPersistenceMgr> Mgr;
    Intf<IPersistenceMgrImpl> Impl;
};

// The server that answered becomes the configuration's active one. A configuration that cannot be written does
// not stop the login: it is reported without a dialog.
void SaveActiveServer(IObjectServerInfo* info, const std::string& serverName) {
    try {
        info->SaveDefaultObjectServer(serverName);
    } catch (...) {
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
            handler->SilentError(1320, NelkoES_Info, "Unable to modify configuration file", 0);
    }
}

// One record per refused login: who, why and when, stored without a folder entry.
void StoreAccessRecord(IDatabase* database, const std::string& name, TUserAccessFailure failure) {
    Intf<IUserAccess> access = Rtl::Supports<IUserAccess>(Schema()->CreateObject("UserAccess", nullptr, ""));
    if (!access) return;
    access->Initialize(name, failure);
    access->SetLoginTime(Rtl::Now());
    if (Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(access)) impl->SetObjectId(uZDSystem::CreateGUID());
    database->SaveIndependentObject(Rtl::As<IBasePersistenceCapable>(access).get(), "", false);
}

Intf<IEMSecurityPolicy> LoadSecurityPolicy(IVantorConnection* connection, IDatabase* database) {
    Intf<IFolder> admin;
    try {
        admin = connection->GetAdminFolder();
    } catch (const EObjectNotFound&) {
    }
    if (!admin) throw EQALogin("Database is not setup correctly", 1819, NelkoES_Warning);
    Intf<IFolderEntry> entry = admin->GetEntryByName("Security Policy");
    if (!entry) throw EQALogin("Database is not setup correctly", 1818, NelkoES_Warning);
    return Rtl::Supports<IEMSecurityPolicy>(database->LoadObject(entry->GetEntryTargetId(), -1));
}

// A user read straight from the database: put under the check's manager and marked as stored, so that saving it
// updates the stored user.
void ManageAsStored(IPersistenceMgr* mgr, IEMUser* user) {
    mgr->ManageObject(user);
    if (Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(user))
        if (TPersistentState* state = pc->GetPTState()) state->Saved(pc.get());
}

// Saved straight into the database, under a write lock of the check's session.
void SaveStored(IDatabase* database, IEMUser* user) {
    Intf<IBasePersistenceCapable> pc = Rtl::As<IBasePersistenceCapable>(Intf<IEMUser>(user));
    database->LockObject(pc.get(), lmWrite);
    try {
        database->SaveObject(pc.get(), "", false);
    } catch (...) {
        database->UnlockObject(pc.get());
        throw;
    }
    database->UnlockObject(pc.get());
}

} // namespace

// ---- TZDAuthenticator

void TZDAuthenticator::Initialize(IObjectServerInfo* aObjectServerInfo, const std::string& aLoginContextName) {
    FObjectServerInfo = aObjectServerInfo;
    FLoginContextName = aLoginContextName;
}

void TZDAuthenticator::Loaded() {
    Intf<IQAAS> qaas = QAAS();
    if (!qaas)
        throw ENelkoException("Nelko.QAAS service not found by the KORAL authenticator.", 1812, NelkoES_Error,
                              "Nelko QAAS service required but not found.");
    qaas->RegisterAuthenticator(static_cast<IQAAuthenticator*>(this), FLoginContextName);
}

void TZDAuthenticator::Shutdown() {
    if (Intf<IQAAS> qaas = QAAS()) qaas->UnregisterAuthenticator(static_cast<IQAAuthenticator*>(this));
}

void TZDAuthenticator::Abort() {
    FSucceeded = false;
    DoLogoutPrim();
}

bool TZDAuthenticator::Logout() {
    FSucceeded = false;
    DoLogoutPrim();
    return true;
}

bool TZDAuthenticator::Login() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override Login method");
}

TOServerRecord TZDAuthenticator::DefaultServerRecord(std::int32_t blankNo, std::int32_t missingNo) {
    const std::string name = FObjectServerInfo ? FObjectServerInfo->GetDefServerName() : std::string();
    TOServerRecord record;
    if (!FObjectServerInfo || !FObjectServerInfo->FindObjectServer(name, record)) {
        if (name.empty()) throw EPersistenceMgrOSRecMissing("Server name cannot be blank.", blankNo, NelkoES_Warning);
        throw EPersistenceMgrOSRecMissing(NelkoFmt, "Unable to find the server record for \"%s\"!", {name}, missingNo,
                                          NelkoES_Warning);
    }
    return record;
}

// ---- The check of a user name and password

void impZDAuthenticator::CheckUser(const TOServerRecord& server, const std::string& loginName,
                                   const std::string& password, TPasswordForm form, IObjectServerInfo* makeActive) {
    TCheckManager check(server);
    Intf<IDatabase> database = check.Impl->GetDatabase();
    Intf<IVantorConnection> connection(Rtl::New<TVantorConnection>(database.get()));
    Intf<IUserFinder> finder(Rtl::New<TUserFinder>(connection.get()));
    Intf<IEMUser> user = finder->FindUserByLoginName(loginName);
    if (makeActive) SaveActiveServer(makeActive, server.Name);
    if (!user) {
        StoreAccessRecord(database.get(), loginName, acInvalidUser);
        throw ENotAuthenticatedBadUser(NelkoFmt, "Cannot find a user with the login name \"%s\"", {loginName}, 1824,
                                       NelkoES_Warning);
    }
    if (!user->GetEnabled()) {
        StoreAccessRecord(database.get(), user->GetLoginName(), acAccessDisabled);
        throw ENotAuthenticatedBadUser(NelkoFmt,
                                       "User \"%s\" has been disabled, unable to login - Your access has been "
                                       "disabled, contact the system administrator",
                                       {user->GetLoginName()}, 1823, NelkoES_Warning);
    }
    Intf<IEMCredentialList> credentials = user->GetCredientialList();
    Intf<IPasswordCredential> credential =
        credentials ? Rtl::Supports<IPasswordCredential>(credentials->GetCredential(IPasswordCredential::IID)) : nullptr;
    if (!credential)
        throw ENotAuthenticatedBadUser(NelkoFmt,
                                       "There is no password set for User \"%s\", contact the system administrator",
                                       {user->GetLoginName()}, 1822, NelkoES_Info);
    // A stored hash is readable by every client of the server: a password handed in as a hash is refused.
    const bool matches = form == TPasswordForm::ClearText && credential->IsUserPassword(password);
    if (!matches) {
        Intf<IEMSecurityPolicy> policy = LoadSecurityPolicy(connection.get(), database.get());
        Intf<IEMLoginSettings> settings = policy ? policy->GetLoginSettings() : nullptr;
        if (settings && settings->GetEnabled()) {
            ManageAsStored(check.Mgr.get(), user.get());
            user->LoginFailed();
            if (user->GetLoginAttempts() >= settings->GetMaxLoginAttempts()) user->Disable();
            SaveStored(database.get(), user.get());
        }
        StoreAccessRecord(database.get(), NamedObjectName(user.get()), acInvalidPassword);
        throw ENotAuthenticatedBadPassword(NelkoFmt, "The supplied password does not match user %s!", {loginName},
                                           1821, NelkoES_Warning);
    }
    // Checked once against the older digest; kept from now on in the salted form.
    if (credential->GetHoldsOlderDigest()) {
        ManageAsStored(check.Mgr.get(), user.get());
        SaveStored(database.get(), user.get());
    }
}

// ---- TVantorAuthenticator

bool TVantorAuthenticator::Login() {
    FSucceeded = false;
    FUserLogin.clear();
    if (!FLoginHandler) throw EQALogin("No login handler available!", 1820, NelkoES_Warning);
    Intf<IQAAS> qaas = QAAS();
    Intf<IQANameCallback> name = qaas->CreateNameCallback();
    name->SetPrompt("&User name:");
    name->SetName(FObjectServerInfo->GetDefUsername());
    Intf<IQAPasswordCallback> pass = qaas->CreatePasswordCallback();
    pass->SetPrompt("&Password:");
    pass->SetPassword(FObjectServerInfo->GetDefPassword());
    Intf<IQAServerCallback> server = qaas->CreateServerCallback();
    server->SetPrompt("Lo&g on to:");
    server->SetServer(FObjectServerInfo->GetDefServerName());
    Intf<IQAConfirmationCallback> confirm = qaas->CreateConfirmationCallback();
    FLoginHandler->HandleCallbacks({Intf<IQALoginCallback>(name.get()), Intf<IQALoginCallback>(pass.get()),
                                    Intf<IQALoginCallback>(server.get()), Intf<IQALoginCallback>(confirm.get())});
    if (confirm->GetConfirmation() != 1) {
        FObjectServerInfo->SetDefPassword("");
        FObjectServerInfo->SetDefUsername("");
        throw EQALoginCancelled("Login cancelled!", 1827, NelkoES_Warning);
    }
    try {
        FObjectServerInfo->SetDefServerName(server->GetServer());
        FObjectServerInfo->SetDefUsername(name->GetName());
        FObjectServerInfo->SetDefPassword(pass->GetPassword());
        const TOServerRecord record = DefaultServerRecord(1825, 1826);
        const impZDAuthenticator::TPasswordForm form = pass->GetPasswordType() == qaptClearText
                                                           ? impZDAuthenticator::TPasswordForm::ClearText
                                                           : impZDAuthenticator::TPasswordForm::Hash;
        impZDAuthenticator::CheckUser(record, name->GetName(), pass->GetPassword(), form, FObjectServerInfo.get());
        FSucceeded = true;
        FUserLogin = FObjectServerInfo->GetDefUsername();
    } catch (ENotAuthenticatedBadUser&) {
        FObjectServerInfo->SetDefUsername("");
        FObjectServerInfo->SetDefPassword("");
        throw;
    } catch (ENotAuthenticatedBadPassword&) {
        FObjectServerInfo->SetDefPassword("");
        throw;
    } catch (EDatabase& e) {
        e.SetMessage("Error getting user information from Vantor");
        throw;
    }
    return true;
}

bool TVantorAuthenticator::DoCommit(IQALoginContext* aLoginContext) {
    const bool result = TZDAuthenticator::DoCommit(aLoginContext);
    if (result) aLoginContext->GetSubject()->AddPrincipal("VantorUser", FUserLogin, "");
    return result;
}

// ---- TWindowsAuthenticator

bool TWindowsAuthenticator::ServerStep() {
    const TOServerRecord record = DefaultServerRecord(1829, 1830);
    try {
        return DoLogin(record.ServiceName, record.Name, record.Location);
    } catch (const EQAAS& e) {
        if (FObjectServerInfo->GetObjectServerList().size() > 1) return false;
        throw EQALoginFailure(e.Message(), 1828, e.Severity(), e.UserMessage());
    }
}

std::string TWindowsAuthenticator::LoginToArgument() { return FindParameterString("LoginTo", ""); }

bool TWindowsAuthenticator::Login() {
    FSucceeded = false;
    const std::string loginTo = LoginToArgument();
    TOServerRecord record;
    if (!loginTo.empty() && FObjectServerInfo->FindObjectServer(loginTo, record)) {
        FObjectServerInfo->SetDefServerName(loginTo);
        FObjectServerInfo->SaveDefaultObjectServer(loginTo);
    } else if (FObjectServerInfo->GetObjectServerList().size() >= 2) {
        if (!FLoginHandler) throw EQALogin("No login handler available!", 1831, NelkoES_Warning);
        Intf<IQAAS> qaas = QAAS();
        Intf<IQAServerCallback> server = qaas->CreateServerCallback();
        server->SetPrompt("Lo&g on to:");
        server->SetServer(FObjectServerInfo->GetDefServerName());
        Intf<IQAConfirmationCallback> confirm = qaas->CreateConfirmationCallback();
        FLoginHandler->HandleCallbacks({Intf<IQALoginCallback>(server.get()), Intf<IQALoginCallback>(confirm.get())});
        if (confirm->GetConfirmation() != 1) throw EQALoginCancelled("Login cancelled!", 1832, NelkoES_Warning);
        FObjectServerInfo->SetDefServerName(server->GetServer());
        FObjectServerInfo->SaveDefaultObjectServer(server->GetServer());
    }
    FSucceeded = ServerStep();
    return true;
}

bool TWindowsAuthenticator::DoCommit(IQALoginContext* aLoginContext) {
    const bool result = TZDAuthenticator::DoCommit(aLoginContext);
    if (result) aLoginContext->GetSubject()->AddPrincipal("WindowsUser", QblWin95::GetWin95UserName(), "");
    return result;
}

// ---- TFDAWinAuthenticator

void TFDAWinAuthenticator::GetAccountFullNameAndComment(std::string& aFullName, std::string& aComment,
                                                        const std::string& aLoginName, const std::string& aDomain) {
    uWindowsUtils::GetUserFullNameAndComment(aFullName, aComment, aLoginName, aDomain);
}

bool TFDAWinAuthenticator::DoLogin(const std::string& aServiceName, const std::string& aServerName,
                                   const std::string& aLocation) {
    if (!TWindowsAuthenticator::DoLogin(aServiceName, aServerName, aLocation)) return false;
    std::string sid, loginName, domain;
    uWindowsUtils::GetCurrentUserInfo(sid, loginName, domain);
    if (loginName != QblWin95::GetWin95UserName())
        throw ENotAuthenticated("User name conflict, unable to login.", 0, NelkoES_Warning);
    std::string fullName, comment;
    try {
        GetAccountFullNameAndComment(fullName, comment, loginName, domain);
    } catch (const Rtl::Exception&) {
        if (domain != QblWin95::GetComputerName())
            throw ENotAuthenticatedBadUser("Unable to get user  information from your domain.  FDA restrictions "
                                           "prevent the software from running",
                                           0, NelkoES_Warning);
        throw ENotAuthenticatedBadUser("Unable to get user  information from windows.  FDA restrictions prevent the "
                                       "software from running",
                                       0, NelkoES_Warning);
    }
    if (fullName == loginName) fullName = comment;
    const std::string fixer = GetSecurityFixerName();
    try {
        Intf<IVantorConnection> connection(Rtl::New<TVantorConnection>(aServiceName, aServerName, aLocation));
        Intf<IUserFinder> finder(Rtl::New<TUserFinder>(connection.get()));
        // Stored account credentials hold the numeric user id; the text form is asked as well.
        const std::string numeric = sid.substr(std::string(uWindowsUtils::AccountIdPrefix).size());
        Intf<IEMUser> user = finder->FindUserBySID(numeric);
        if (!user) user = finder->FindUserBySID(sid);
        if (user) {
            if (user->GetLoginName() != loginName)
                throw ENotAuthenticatedBadUser(NelkoFmt,
                                               "Your login name has changed, FDA restrictions prohibit this.  Please "
                                               "ask the %s to change your login name back to it's value when you "
                                               "first ran the software",
                                               {fixer}, 0, NelkoES_Warning);
            if (NamedObjectName(user.get()) != fullName)
                throw ENotAuthenticatedBadUser(NelkoFmt,
                                               "Your user name has changed, FDA restrictions prohibit this.  Please "
                                               "ask the %s to change your name back to it's value when you first "
                                               "ran the software.",
                                               {fixer}, 0, NelkoES_Warning);
            return ValidateUser(user.get());
        }
        if (finder->FindUserByLoginName(loginName))
            throw ENotAuthenticatedBadUser(NelkoFmt,
                                           "Another user with the login name %s already exists.  Please ask the %s to "
                                           "change your login name to one not already used by the software",
                                           {loginName, fixer}, 0, NelkoES_Warning);
        if (finder->FindUserByName(fullName))
            throw ENotAuthenticatedBadUser(NelkoFmt,
                                           "Another user with the name \"%s\" already exists. Please ask the %s to "
                                           "change your name to one not already used by the software",
                                           {fullName, fixer}, 0, NelkoES_Warning);
        if (!ValidateNewUser())
            throw ENotAuthenticatedBadUser("Unable to create user information required to run the software", 0,
                                           NelkoES_Warning);
        return true;
    } catch (const EDatabase& e) {
        if (FObjectServerInfo && FObjectServerInfo->GetObjectServerList().size() > 1) throw;
        throw EQALoginFailure(e.Message(), 0, e.Severity(), e.UserMessage());
    }
}

// ---- Registration

const Rtl::TClassAliasRegistrar VantorAuthenticatorAlias(TVantorAuthenticator::StaticClass(), "VantorAuthenticator");
const Rtl::TClassAliasRegistrar WindowsAuthenticatorAlias(TWindowsAuthenticator::StaticClass(), "WindowsAuthenticator");
const Rtl::TClassAliasRegistrar FDAWinAuthenticatorAlias(TFDAWinAuthenticator::StaticClass(), "FDAWindowsAuthenicator");

} // namespace BaseStore
