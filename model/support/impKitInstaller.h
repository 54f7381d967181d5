#pragma once
// The kit installer. It reads the experiment-kit file and checks the developer's certificate and the file's
// signature before it does anything else; only a file that passes opens a connection of its own to the object
// server, logs in as the kit's developer (the store creates the developer's account when it lacks it) and stores
// every kit, sealed and owned by the developer, below the developer's home folder. An account it created is
// removed again when storing fails.

#include "model/support/intKitInstaller.h"

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/uServiceForward.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/Classes.h"

#include <string>

namespace BaseModelSupport {

class TKitInstaller : public BaseRuntime::TNelkoIntfRoot, public IKitInstaller, public BaseRuntime::IQAAuthenticator {
    TN_CLASS(TKitInstaller, BaseRuntime::TNelkoIntfRoot, IKitInstaller, BaseRuntime::IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(BaseRuntime::TNelkoIntfRoot)
public:
    std::string GetDefaultFile() override { return "*.tnkit"; }
    std::string GetDefaultFilter() override { return "Thermion Experiment Kit|*.tnkit"; }
    std::string GetDefaultExt() override { return ".tnkit"; }
    Rtl::Intf<IEMExperimentKitList> GetKits() override { return FKits; }
    std::string GetPath() override { return FPath; }
    Rtl::Intf<IKitDeveloper> GetUser() override { return FUser; }
    void SetKits(IEMExperimentKitList* value) override { FKits = Rtl::Intf<IEMExperimentKitList>(value); }
    void SetPath(const std::string& value) override { FPath = value; }
    void SetUser(IKitDeveloper* value) override { FUser = Rtl::Intf<IKitDeveloper>(value); }
    bool InstallKit(const std::string& serverLocation, const std::string& fileName) override;
    // Reads the experiment-kit file and checks its developer's certificate and its signature, as InstallKit does
    // before it reaches the store; raises what InstallKit would (1383, 1381, 1382).
    void CheckKitFile(const std::string& fileName);

    // IQAAuthenticator: the installer vouches for the developer named by the checked file.
    void Abort() override {}
    bool Commit(BaseRuntime::IQALoginContext* context) override;
    Rtl::Intf<BaseRuntime::IQALoginHandler> GetLoginHandler() override { return nullptr; }
    bool Login() override { return true; }
    bool Logout() override { return true; }
    void SetLoginHandler(BaseRuntime::IQALoginHandler*) override {}

    void HandleUserNeeded(BaseRuntime::IPubArticle* article);
    // Whether the last account request found the developer missing (and so asked for the account).
    bool GetUserAdded() const { return FUserAdded; }

private:
    void ReadFile(const std::string& fileName);
    void CheckFile();
    void StoreKits(BaseStore::IPersistenceMgr* mgr);
    void RemoveAddedUser(BaseStore::IPersistenceMgr* mgr);

    bool FUserAdded = false;
    Rtl::Intf<ISignedData> FSignedData;
    Rtl::Intf<IEMExperimentKitList> FKits;
    std::string FPath;
    Rtl::Intf<IKitDeveloper> FUser;
    // The installer's own manager, while a installation runs.
    Rtl::Intf<BaseStore::IPersistenceMgr> FMgr;
};

// Answers the login's questions from the experiment-kit file; texts go to a message box of the form host.
class TKitInstallerLoginHandler : public Rtl::TInterfacedObject, public BaseRuntime::IQALoginHandler {
    TN_CLASS(TKitInstallerLoginHandler, Rtl::TInterfacedObject, BaseRuntime::IQALoginHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TKitInstallerLoginHandler(std::string serverLocation, std::string passwordHash, std::string loginName)
        : FServerLocation(std::move(serverLocation)), FPasswordHash(std::move(passwordHash)),
          FLoginName(std::move(loginName)) {}
    void HandleCallbacks(const BaseRuntime::TQALoginCallbacks& callbacks) override;

private:
    std::string FServerLocation;
    std::string FPasswordHash;
    std::string FLoginName;
};

} // namespace BaseModelSupport
