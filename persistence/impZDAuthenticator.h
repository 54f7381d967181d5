#pragma once
// The authenticators the persistence layer plugs into the authentication service: the password authenticator
// (a user name and password checked against the users stored on the chosen object server) and the
// operating-system account authenticators (trust the account the program runs as and only choose the server;
// the electronic-records form also holds the stored user to the login name, name and account id it first had).

#include "persistence/impUserFinder.h"
#include "persistence/intDUDuvProvider.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <string>

namespace BaseStore {

struct IZDAuthenticator : Rtl::IInterface {
    TN_INTERFACE(IZDAuthenticator, "{7E2D4A90-6C1B-4F3E-8A52-0D9B3C7E1F10}");
    // Whether a failed first login may be tried again with several / a single known server.
    virtual bool GetRetryMultipleLocations() = 0;
    virtual bool GetRetrySingleLocation() = 0;
    virtual void Initialize(IObjectServerInfo* aObjectServerInfo, const std::string& aLoginContextName) = 0;
    // Registers with the authentication service under the login-context name (ENelkoException 1812 without one).
    virtual void Loaded() = 0;
    virtual void Shutdown() = 0;
};

class TZDAuthenticator : public BaseRuntime::TNelkoIntfRoot,
                         public IZDAuthenticator,
                         public BaseRuntime::IQAAuthenticator {
    TN_CLASS(TZDAuthenticator, BaseRuntime::TNelkoIntfRoot, IZDAuthenticator, BaseRuntime::IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(BaseRuntime::TNelkoIntfRoot)
public:
    // IZDAuthenticator
    bool GetRetryMultipleLocations() override { return true; }
    bool GetRetrySingleLocation() override { return false; }
    void Initialize(IObjectServerInfo* aObjectServerInfo, const std::string& aLoginContextName) override;
    void Loaded() override;
    void Shutdown() override;
    // IQAAuthenticator
    void Abort() override;
    bool Commit(BaseRuntime::IQALoginContext* aLoginContext) override { return DoCommit(aLoginContext); }
    Rtl::Intf<BaseRuntime::IQALoginHandler> GetLoginHandler() override { return FLoginHandler; }
    // The base fails an assertion: every authenticator has its own.
    bool Login() override;
    bool Logout() override;
    void SetLoginHandler(BaseRuntime::IQALoginHandler* handler) override { FLoginHandler = handler; }

    bool GetSucceeded() const { return FSucceeded; }
    Rtl::Intf<IObjectServerInfo> GetObjectServerInfo() const { return FObjectServerInfo; }
    std::string GetLoginContextName() const { return FLoginContextName; }

protected:
    virtual bool DoCommit(BaseRuntime::IQALoginContext*) { return FSucceeded; }
    virtual void DoLogoutPrim() {}
    // The server record of the default server name (EPersistenceMgrOSRecMissing with the given numbers).
    TOServerRecord DefaultServerRecord(std::int32_t blankNo, std::int32_t missingNo);

    Rtl::Intf<BaseRuntime::IQALoginHandler> FLoginHandler;
    bool FSucceeded = false;
    Rtl::Intf<IObjectServerInfo> FObjectServerInfo;
    std::string FLoginContextName;
};

// The outcome of checking a user name and password against the users stored on one server.
namespace impZDAuthenticator {
// How the password callback carried the password.
enum class TPasswordForm { ClearText, Hash, Other };
// Checks the login of the server record (user found by login name, enabled, password credential matched);
// raises the authenticator errors 1818-1824 and stores an access record for every refused login. A credential
// still in the older digest form is saved in the salted form after a successful check. With MakeActive, the
// server becomes the configuration's active server as soon as it answered the user lookup, before the user is
// judged: a server that cannot be reached never becomes the one the next start offers.
void CheckUser(const TOServerRecord& server, const std::string& loginName, const std::string& password,
               TPasswordForm form, IObjectServerInfo* makeActive = nullptr);
} // namespace impZDAuthenticator

class TVantorAuthenticator : public TZDAuthenticator {
    TN_CLASS(TVantorAuthenticator, TZDAuthenticator)
public:
    bool GetRetrySingleLocation() override { return true; }
    bool Login() override;
    std::string GetUserLogin() const { return FUserLogin; }

protected:
    bool DoCommit(BaseRuntime::IQALoginContext* aLoginContext) override;
    void DoLogoutPrim() override { FUserLogin.clear(); }

private:
    std::string FUserLogin;
};

class TWindowsAuthenticator : public TZDAuthenticator {
    TN_CLASS(TWindowsAuthenticator, TZDAuthenticator)
public:
    bool Login() override;

protected:
    bool DoCommit(BaseRuntime::IQALoginContext* aLoginContext) override;
    virtual bool DoLogin(const std::string& aServiceName, const std::string& aServerName, const std::string& aLocation) {
        return true;
    }
    // The server named by the command line's "LoginTo" argument; empty when there is none.
    virtual std::string LoginToArgument();

private:
    bool ServerStep();
};

class TFDAWinAuthenticator : public TWindowsAuthenticator {
    TN_CLASS(TFDAWinAuthenticator, TWindowsAuthenticator)
protected:
    bool DoLogin(const std::string& aServiceName, const std::string& aServerName, const std::string& aLocation) override;
    virtual std::string GetSecurityFixerName() { return "windows administrator"; }
    virtual bool ValidateNewUser() { return true; }
    virtual bool ValidateUser(IEMUser*) { return true; }
    // The account's full name and comment (the account routines' answer; raises when the account has none).
    virtual void GetAccountFullNameAndComment(std::string& aFullName, std::string& aComment,
                                              const std::string& aLoginName, const std::string& aDomain);
};

} // namespace BaseStore
