#include "persistence/impLoginService.h"

#include "persistence/impZDPersistenceMgr.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseStore {

namespace {

void TerminateApplication() {
    if (Rtl::TApplication* app = Rtl::Application()) app->Terminate();
}

void (*TerminateRequest)() = &TerminateApplication;

Intf<IEMExpProvider> ExpProvider() {
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    return manager ? Rtl::Supports<IEMExpProvider>(manager->GetService(IEMExpProvider::IID)) : nullptr;
}

} // namespace

void impLoginService::SetTerminateRequest(void (*request)()) {
    TerminateRequest = request ? request : &TerminateApplication;
}

Intf<IZDAuthenticator> TLoginService::CreateAuthenticator(const std::string& aName) {
    std::string alias = aName;
    if (alias.empty())
        alias = FFirstLogin && !FFirstLoginAuthenticator.empty() ? FFirstLoginAuthenticator : FAuthenticatorName;
    if (alias == "Vantor") alias = "VantorAuthenticator";
    if (alias == "Windows") alias = "WindowsAuthenticator";
    Rtl::TClass cls = Rtl::GetClass(alias);
    if (!cls || !cls->CanCreate())
        throw ENelkoException(NelkoFmt, "The Authenticator \"%s\" is not registered", {alias}, 1834, NelkoES_Warning);
    Rtl::TObject* made = cls->Create();
    Intf<IInterface> any = made->GetInterface<IInterface>();
    if (!any) {
        delete made;
        throw ENelkoException(NelkoFmt, "%s does not support the IZDAuthenticator interface.",
                              {std::string(cls->ClassName())}, 1833, NelkoES_Warning);
    }
    Intf<IZDAuthenticator> result = Rtl::Supports<IZDAuthenticator>(any);
    if (!result)
        throw ENelkoException(NelkoFmt, "%s does not support the IZDAuthenticator interface.",
                              {std::string(cls->ClassName())}, 1833, NelkoES_Warning);
    return result;
}

void TLoginService::UpdateAuthenticator() {
    if (FAuthenticator) FAuthenticator->Shutdown();
    Intf<IEMExpProvider> provider = ExpProvider();
    if (!provider) return;
    FAuthenticator = CreateAuthenticator("");
    FAuthenticator->Initialize(provider->GetObjectServerInfo().get(), provider->GetPersistenceMgr()->GetLoginContextName());
    FAuthenticator->Loaded();
}

void TLoginService::ChooseAuthenticator(const std::string& aName) {
    FFirstLoginAuthenticator = aName;
    FAuthenticatorName = aName;
    UpdateAuthenticator();
}

Intf<IQAAuthenticator> TLoginService::NewAuthenticator(IPersistenceMgr* aPersistenceMgr, const std::string& aName) {
    Intf<IZDAuthenticator> made = CreateAuthenticator(aName);
    Intf<IQAAuthenticator> result = Rtl::Supports<IQAAuthenticator>(made);
    if (!result)
        throw ENelkoException("Authenticator does not support the IQAAuthenticator interface.", 1836, NelkoES_Warning);
    auto* mgr = dynamic_cast<TPersistenceMgr*>(aPersistenceMgr);
    Intf<IObjectServerInfo> info = mgr ? mgr->GetObjectServerInfo() : nullptr;
    if (!info)
        throw ENelkoException("PersistenceMgr has no object server information, unable to create authenticator.", 1835,
                              NelkoES_Warning);
    made->Initialize(info.get(), aPersistenceMgr->GetLoginContextName());
    made->Loaded();
    return result;
}

void TLoginService::DoLoaded() {
    if (Intf<IPublisher> publisher = GetPublisher()) {
        publisher->Subscribe("QAAS", "*", TArticleHandler::Bind<&TLoginService::HandleQAASArticles>(this));
        FSubscribed = true;
    }
    Intf<IVodConfigFolder> config = GetConfiguration();
    FFirstLoginAuthenticator = config ? config->DefaultValueByName("FirstLoginAuthenticator", "") : "";
    FAuthenticatorName = config ? config->DefaultValueByName("Authenticator", "VantorAuthenticator")
                                : "VantorAuthenticator";
    UpdateAuthenticator();
}

void TLoginService::DoUnloading() {
    if (FSubscribed) {
        if (Intf<IPublisher> publisher = GetPublisher())
            publisher->Unsubscribe("QAAS", "*", TArticleHandler::Bind<&TLoginService::HandleQAASArticles>(this));
        FSubscribed = false;
    }
    if (FAuthenticator) FAuthenticator->Shutdown();
}

void TLoginService::HandleQAASArticles(IPubArticle* aArticle) {
    const std::string name = aArticle->GetName();
    if (!FFirstLogin || (name != ART_QAAS_LOGIN && name != ART_QAAS_LOGIN_FAILURE)) return;
    FFirstLogin = false;
    bool final = false;
    if (name == ART_QAAS_LOGIN_FAILURE && FFirstLoginAuthenticator == FAuthenticatorName && FAuthenticator) {
        Intf<IEMExpProvider> provider = ExpProvider();
        const std::size_t servers = provider ? provider->GetObjectServerInfo()->GetObjectServerList().size() : 0;
        final = !(servers > 1 ? FAuthenticator->GetRetryMultipleLocations() : FAuthenticator->GetRetrySingleLocation());
    }
    if (!final) {
        UpdateAuthenticator();
        return;
    }
    Intf<IQAASLoginFailureArticle> failure = Rtl::Supports<IQAASLoginFailureArticle>(aArticle);
    std::exception_ptr error = failure ? failure->GetException() : nullptr;
    std::string message;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const EQALoginCancelled&) {
            UpdateAuthenticator();
            return;
        } catch (const Rtl::Exception& e) {
            message = e.Message();
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
    }
    if (message.empty()) message = "Unable to login - Contact your local administrator.";
    if (Intf<IErrorHandler> handler = GetErrorHandler()) handler->ErrorOccured(1895, NelkoES_Error, message, 0);
    if (failure) failure->SetHandled(true);
    Core::post([] { TerminateRequest(); });
}

const Rtl::TClassAliasRegistrar LoginServiceAlias(TLoginService::StaticClass(), "KORAL_LoginService");

} // namespace BaseStore
