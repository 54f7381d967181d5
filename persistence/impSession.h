#pragma once
// Persistence sessions: a persistence manager logged in for a named user without the login dialog (programs and
// tests). The session chooses its own authenticator at the login service, answers the login questions itself
// with the name, password and server it was given, and logs in and out on request. It uses the application's
// main manager or a manager of its own for a given server location.

#include "persistence/impLoginService.h"
#include "persistence/intZDSecurityMgr.h"

#include <string>

namespace BaseStore {

struct IPersSession : Rtl::IInterface {
    TN_INTERFACE(IPersSession, "{22257C21-1AB4-4E61-B802-54DA84138DBE}");
    virtual Rtl::Intf<IFolderSystem> GetFolderSystem() = 0;
    virtual bool GetIsLoggedIn() = 0;
    virtual Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() = 0;
    virtual Rtl::Intf<ISecurityMgr> GetSecurityMgr() = 0;
    virtual bool Login(const std::string& userName, const std::string& password) = 0;
    virtual bool Logout() = 0;
};

// Answers the login questions with what it was given; without a confirmation question it answers nothing.
class TLoginHandler : public Rtl::TInterfacedObject, public BaseRuntime::IQALoginHandler {
    TN_CLASS(TLoginHandler, Rtl::TInterfacedObject, BaseRuntime::IQALoginHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TLoginHandler(std::string userName, std::string password, std::string serverName)
        : FUserName(std::move(userName)), FPassword(std::move(password)), FServerName(std::move(serverName)) {}
    void HandleCallbacks(const BaseRuntime::TQALoginCallbacks& callbacks) override;

private:
    std::string FUserName, FPassword, FServerName;
};

// The session's authenticator ("SessionAuthenticator"): the password check of the password authenticator, no
// dialog; the entered server becomes the default one.
class TSessionAuthenticator : public TZDAuthenticator {
    TN_CLASS(TSessionAuthenticator, TZDAuthenticator)
public:
    bool Login() override;

protected:
    bool DoCommit(BaseRuntime::IQALoginContext* aLoginContext) override;
    void DoLogoutPrim() override { FUserName.clear(); }

private:
    std::string FUserName;
};

class TPersSession : public Rtl::TInterfacedObject, public IPersSession {
    TN_CLASS(TPersSession, Rtl::TInterfacedObject, IPersSession)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The main persistence manager of the persistence service.
    TPersSession();
    // A manager of its own for the server location.
    explicit TPersSession(const std::string& location);
    ~TPersSession() override;

    Rtl::Intf<IFolderSystem> GetFolderSystem() override;
    bool GetIsLoggedIn() override;
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return FPersistenceMgr; }
    Rtl::Intf<ISecurityMgr> GetSecurityMgr() override;
    bool Login(const std::string& userName, const std::string& password) override;
    bool Logout() override;
    std::string GetServerName() const { return FServerName; }

protected:
    virtual void Setup();
    Rtl::Intf<ILoginService> GetLoginService();

private:
    Rtl::Intf<IPersistenceMgr> FPersistenceMgr;
    Rtl::Intf<BaseRuntime::IQALoginContext> FLoginContext;
    std::string FServerName;
    Rtl::Intf<Rtl::IInterface> FAuthenticator;
    Rtl::Intf<ILoginService> FLoginService;
};

} // namespace BaseStore
