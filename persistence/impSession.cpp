#include "persistence/impSession.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseStore {

namespace {

Intf<IServiceManager> Services() { return NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr; }

Intf<IEMExpProvider> RequireProvider() {
    Intf<IServiceManager> manager = Services();
    Intf<IEMExpProvider> provider =
        manager ? Rtl::Supports<IEMExpProvider>(manager->GetService(IEMExpProvider::IID)) : nullptr;
    if (!provider) throw ENelkoException("No Experiment Provider available, unable to create test session");
    return provider;
}

} // namespace

// ---- TLoginHandler

void TLoginHandler::HandleCallbacks(const TQALoginCallbacks& callbacks) {
    Intf<IQANameCallback> name;
    Intf<IQAPasswordCallback> password;
    Intf<IQAServerCallback> server;
    Intf<IQAConfirmationCallback> confirm;
    for (const Intf<IQALoginCallback>& c : callbacks) {
        if (!name) name = Rtl::Supports<IQANameCallback>(c);
        if (!password) password = Rtl::Supports<IQAPasswordCallback>(c);
        if (!server) server = Rtl::Supports<IQAServerCallback>(c);
        if (!confirm) confirm = Rtl::Supports<IQAConfirmationCallback>(c);
    }
    if (!confirm) return;
    confirm->SetConfirmation(1);
    if (name) name->SetName(FUserName);
    if (password) password->SetPassword(FPassword);
    if (server) server->SetServer(FServerName);
}

// ---- TSessionAuthenticator

bool TSessionAuthenticator::Login() {
    if (!FLoginHandler) throw Rtl::EAssertionFailed("No login handler available");
    FUserName.clear();
    FSucceeded = false;
    Intf<IQAAS> qaas = Nelko()->GetQAAS();
    Intf<IQANameCallback> name = qaas->CreateNameCallback();
    name->SetPrompt("&User name:");
    Intf<IQAPasswordCallback> password = qaas->CreatePasswordCallback();
    password->SetPrompt("&Password:");
    Intf<IQAServerCallback> server = qaas->CreateServerCallback();
    server->SetPrompt("Location");
    Intf<IQAConfirmationCallback> confirm = qaas->CreateConfirmationCallback();
    FLoginHandler->HandleCallbacks({Intf<IQALoginCallback>(name.get()), Intf<IQALoginCallback>(password.get()),
                                    Intf<IQALoginCallback>(server.get()), Intf<IQALoginCallback>(confirm.get())});
    if (confirm->GetConfirmation() != 1) return false;
    TOServerRecord record;
    const std::string serverName = server->GetServer();
    if (!FObjectServerInfo || !FObjectServerInfo->FindObjectServer(serverName, record)) {
        if (serverName.empty()) throw EPersistenceMgrOSRecMissing("Server name cannot be blank.", 1825, NelkoES_Warning);
        throw EPersistenceMgrOSRecMissing(NelkoFmt, "Unable to find the server record for \"%s\"!", {serverName}, 1826,
                                          NelkoES_Warning);
    }
    const impZDAuthenticator::TPasswordForm form = password->GetPasswordType() == qaptClearText
                                                       ? impZDAuthenticator::TPasswordForm::ClearText
                                                       : impZDAuthenticator::TPasswordForm::Hash;
    impZDAuthenticator::CheckUser(record, name->GetName(), password->GetPassword(), form);
    FUserName = name->GetName();
    FObjectServerInfo->SetDefServerName(serverName);
    try {
        FObjectServerInfo->SaveDefaultObjectServer(serverName);
    } catch (...) {
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
            handler->SilentError(1320, NelkoES_Info, "Unable to modify configuration file", 0);
    }
    FSucceeded = true;
    return true;
}

bool TSessionAuthenticator::DoCommit(IQALoginContext* aLoginContext) {
    const bool result = TZDAuthenticator::DoCommit(aLoginContext);
    if (result) aLoginContext->GetSubject()->AddPrincipal("VantorUser", FUserName, "");
    return result;
}

// ---- TPersSession

TPersSession::TPersSession() {
    Intf<IEMExpProvider> provider = RequireProvider();
    FPersistenceMgr = provider->GetPersistenceMgr();
    Intf<IObjectServerInfo> info = provider->GetObjectServerInfo();
    FServerName = info ? info->GetDefServerName() : std::string();
    if (FServerName.empty()) {
        const TObjectServerList servers = info ? info->GetObjectServerList() : TObjectServerList{};
        if (servers.empty())
            throw ENelkoException("No object server info available, unable to create test session");
        FServerName = servers.front().Name;
    }
    Setup();
}

TPersSession::TPersSession(const std::string& location) {
    Intf<IEMExpProvider> provider = RequireProvider();
    Intf<IServiceManager> manager = Services();
    Intf<IQblInterfaceList> services = manager ? manager->GetServicesList(IDatabaseService::IID) : nullptr;
    if (!services || services->GetCount() == 0) throw ENelkoException("No Database Services Available");
    if (services->GetCount() > 1) throw ENelkoException("More than 1 database service available");
    Intf<IService> service = Rtl::Supports<IService>(services->GetInterfaces(0));
    FPersistenceMgr = provider->NewPersistenceMgrInstance("VantorForSession", location,
                                                          service ? service->GetServiceName() : std::string());
    FServerName = "VantorForSession";
    Setup();
    FAuthenticator = GetLoginService()->NewAuthenticator(FPersistenceMgr.get(), "");
}

TPersSession::~TPersSession() {
    FLoginService = nullptr;
    try {
        Logout();
    } catch (...) {
    }
    if (Intf<IZDAuthenticator> own = Rtl::Supports<IZDAuthenticator>(FAuthenticator)) {
        try {
            own->Shutdown();
        } catch (...) {
        }
    }
}

void TPersSession::Setup() {
    GetLoginService()->ChooseAuthenticator("SessionAuthenticator");
    FLoginContext = Nelko()->GetQAAS()->CreateLoginContext(FPersistenceMgr->GetLoginContextName());
}

Intf<ILoginService> TPersSession::GetLoginService() {
    if (!FLoginService) {
        Intf<IServiceManager> manager = Services();
        FLoginService = manager ? Rtl::Supports<ILoginService>(manager->GetService(ILoginService::IID)) : nullptr;
        if (!FLoginService) throw ENelkoException("no login service, unable to run test");
    }
    return FLoginService;
}

bool TPersSession::Login(const std::string& userName, const std::string& password) {
    Intf<IQALoginHandler> handler(Rtl::New<TLoginHandler>(userName, password, FServerName));
    if (!FLoginContext || !FPersistenceMgr || GetIsLoggedIn()) return false;
    Intf<IQALoginHandler> previous = FLoginContext->GetLoginHandler();
    FLoginContext->SetLoginHandler(handler.get());
    try {
        FLoginContext->Login();
    } catch (...) {
        FLoginContext->SetLoginHandler(previous.get());
        throw;
    }
    FLoginContext->SetLoginHandler(previous.get());
    return FLoginContext->GetLoggedIn();
}

bool TPersSession::Logout() {
    if (!GetIsLoggedIn()) return true;
    return FLoginContext->Logout();
}

bool TPersSession::GetIsLoggedIn() { return FLoginContext && FLoginContext->GetLoggedIn(); }

Intf<ISecurityMgr> TPersSession::GetSecurityMgr() { return Rtl::Supports<ISecurityMgr>(FPersistenceMgr); }

Intf<IFolderSystem> TPersSession::GetFolderSystem() { return FPersistenceMgr->GetFolderSystem(); }

const Rtl::TClassAliasRegistrar SessionAuthenticatorAlias(TSessionAuthenticator::StaticClass(), "SessionAuthenticator");

} // namespace BaseStore
