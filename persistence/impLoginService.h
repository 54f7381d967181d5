#pragma once
// The login service ("KORAL_LoginService"): chooses the authenticator that serves the application's logins,
// makes it by its registered alias, sets it up for the application's persistence manager and registers it with
// the authentication service. The first login of a run may use another authenticator; after it the regular one
// takes over, and a final failure of that first login is reported and ends the application.

#include "persistence/impZDAuthenticator.h"
#include "foundation/framework/services/uService.h"

#include <string>

namespace BaseStore {

struct ILoginService : Rtl::IInterface {
    TN_INTERFACE(ILoginService, "{7E2D4A90-6C1B-4F3E-8A52-0D9B3C7E1F20}");
    // Both aliases (first and later logins) for the rest of the run; the authenticator is replaced.
    virtual void ChooseAuthenticator(const std::string& aName) = 0;
    // A further authenticator for another persistence manager (not the active one), registered under that
    // manager's login-context name.
    virtual Rtl::Intf<BaseRuntime::IQAAuthenticator> NewAuthenticator(IPersistenceMgr* aPersistenceMgr,
                                                                      const std::string& aName) = 0;
    virtual void UpdateAuthenticator() = 0;
};

class TLoginService : public BaseRuntime::TService, public ILoginService {
    TN_CLASS(TLoginService, BaseRuntime::TService, ILoginService)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    void ChooseAuthenticator(const std::string& aName) override;
    Rtl::Intf<BaseRuntime::IQAAuthenticator> NewAuthenticator(IPersistenceMgr* aPersistenceMgr,
                                                              const std::string& aName) override;
    void UpdateAuthenticator() override;

    void HandleQAASArticles(BaseRuntime::IPubArticle* aArticle);
    Rtl::Intf<IZDAuthenticator> GetAuthenticator() const { return FAuthenticator; }
    bool GetFirstLogin() const { return FFirstLogin; }

protected:
    void DoAllServicesLoaded() override { UpdateAuthenticator(); }
    void DoLoaded() override;
    void DoUnloading() override;

private:
    Rtl::Intf<IZDAuthenticator> CreateAuthenticator(const std::string& aName);
    Rtl::Intf<IZDAuthenticator> FAuthenticator;
    std::string FFirstLoginAuthenticator;
    std::string FAuthenticatorName;
    bool FFirstLogin = true;
    bool FSubscribed = false;
};

namespace impLoginService {
// What ends the application after a final failure of its first login (posted on the main loop); tests replace
// it. The default asks the application to terminate.
void SetTerminateRequest(void (*request)());
} // namespace impLoginService

} // namespace BaseStore
