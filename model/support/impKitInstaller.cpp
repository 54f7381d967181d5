#include "model/support/impKitInstaller.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/util/xml/tcXML.h"
#include "model/support/impKitDeveloper.h"
#include "model/support/impSignature.h"
#include "model/support/intKitBuilder.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Streams.h"

namespace BaseModelSupport {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

namespace {

bool IsFormatError(const Rtl::Exception& e) {
    return dynamic_cast<const EQblXMLFiler*>(&e) || dynamic_cast<const EtcXML*>(&e) ||
           dynamic_cast<const Rtl::EConvertError*>(&e) || dynamic_cast<const Rtl::EReadError*>(&e);
}

[[noreturn]] void InvalidFile() { throw EKIInvalidFile("The file does not have a valid format.", 1383, NelkoES_Warning); }

Intf<IEMExpProvider> Provider() {
    Intf<IService> service = Nelko()->GetServiceManager()->FindService(IEMExpProvider::IID);
    return Rtl::As<IEMExpProvider>(service);
}

// Security switched off for a scope, and on again however the scope ends.
class TSecurityOff {
public:
    explicit TSecurityOff(ISecurityMgr* security) : FSecurity(security) {
        if (FSecurity) FSecurity->DisableSecurity();
    }
    ~TSecurityOff() {
        if (FSecurity) FSecurity->EnableSecurity();
    }
    TSecurityOff(const TSecurityOff&) = delete;
    TSecurityOff& operator=(const TSecurityOff&) = delete;

private:
    ISecurityMgr* FSecurity;
};

} // namespace

// ---- Reading and checking the file

void TKitInstaller::ReadFile(const std::string& fileName) {
    Rtl::TFileStream file(fileName, Rtl::fmOpenRead | Rtl::fmShareDenyWrite);
    Intf<ISignedData> signedData = impSignature::NewSignedData();
    Intf<IKitInstallerInfo> info = impKitDeveloper::NewInstallerInfo();
    try {
        uZDXML::XMLStreamToObject(&file, signedData.get(), nullptr, true, false, true);
        uZDXML::XMLStringToObject(signedData->GetData(), info.get(), nullptr, true, false, true);
    } catch (const Rtl::Exception& e) {
        if (IsFormatError(e)) InvalidFile();
        throw;
    }
    FSignedData = signedData;
    FUser = info->GetUser();
    FPath = info->GetPath();
    FKits = info->GetKits();
}

void TKitInstaller::CheckFile() {
    impKitTools::EnsureTrustAnchors();
    Intf<ICertificateMgr> manager = CertificateManager();
    Intf<ICertificate> certificate = FUser ? FUser->GetCertificate() : nullptr;
    if (!certificate) throw EKIInvalidCert("The Kit Installer certificate was not valid.", 1381, NelkoES_Warning);
    const Rtl::TGUID id = certificate->GetCertificateID();
    // Held for the checks; a certificate of that id held already is left as it is (only its adder removes it).
    const bool added = manager->Add(certificate.get());
    bool valid = false;
    try {
        valid = certificate->IsValid();
    } catch (const ESignature&) {
        valid = false;
    } catch (...) {
        if (added) manager->Delete(id);
        throw;
    }
    if (valid && !added) {
        // The manager holds another certificate of that id: the file's own must be the same one.
        Intf<ICertificate> held = manager->Find(id);
        valid = held && held->GetPublicKey() == certificate->GetPublicKey() && held->IsValid();
    }
    if (!valid) {
        if (added) manager->Delete(id);
        throw EKIInvalidCert("The Kit Installer certificate was not valid.", 1381, NelkoES_Warning);
    }
    bool matches = false;
    try {
        // The signature must be the developer's own, not that of another valid signer.
        matches = FSignedData->GetSignature()->GetCertificate() == id && FSignedData->GetIsValidData();
    } catch (const ESignature&) {
        matches = false;
    } catch (...) {
        if (added) manager->Delete(id);
        throw;
    }
    if (!matches) {
        if (added) manager->Delete(id);
        FUser = nullptr;
        FPath.clear();
        FKits = nullptr;
        throw EKIInvalidData("The Kit Installer data and the signature do not match.", 1382, NelkoES_Warning);
    }
}

// ---- Installing

bool TKitInstaller::Commit(IQALoginContext* context) {
    context->GetSubject()->AddPrincipal("VantorUser", FUser ? FUser->GetLoginName() : std::string(), "Kit developer");
    return true;
}

void TKitInstaller::HandleUserNeeded(IPubArticle* article) {
    Intf<IUserRequestArticle> request = Rtl::Supports<IUserRequestArticle>(article);
    Intf<ISecurityMgr> security = FMgr ? Rtl::Supports<ISecurityMgr>(FMgr) : nullptr;
    if (!request || !security || !FUser) return;
    FUserAdded = security->GetUsers()->IndexOfLoginName(FUser->GetLoginName()) < 0;
    if (!FUserAdded) return;
    TStringDynArray groups;
    Rtl::TStrings* names = FUser->GetGroupNames();
    for (std::int32_t i = 0; names && i < names->Count(); ++i) groups.push_back(names->Get(i));
    request->AddUserInfo(FUser->GetUser(), FUser->GetLoginName(), FUser->GetPasswordHash(), FUser->GetRoleName(), groups,
                         FUser->GetHidden(), false, false, nullptr);
}

void TKitInstaller::StoreKits(IPersistenceMgr* mgr) {
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Intf<IPersistenceMgr>(mgr));
    TSecurityOff off(security.get());
    Intf<IEMUser> user = security->GetActiveUser();
    if (!user) throw EKitInstaller("The kit developer is not logged in.", 1380, NelkoES_Warning);
    Intf<IFolder> folder = user->GetHomeFolder()->ForceFolder(FPath, "/", "");
    for (std::int32_t i = 0; FKits && i < FKits->GetCount(); ++i) {
        Intf<IEMExperimentKit> kit = FKits->GetItems(i);
        Rtl::As<IEMPersistent>(kit)->SetUID("");
        Rtl::As<IBasePCImpl>(kit)->SetOwnerId("");
        security->AssignOwner(Rtl::As<IBasePersistenceCapable>(kit).get());
        if (auto sealable = Rtl::Supports<IEMExperimentKitEx>(kit)) sealable->SetSealedKit(true);
        folder->AddEntry(kit.get(), "");
    }
}

void TKitInstaller::RemoveAddedUser(IPersistenceMgr* mgr) {
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Intf<IPersistenceMgr>(mgr));
    TSecurityOff off(security.get());
    Intf<IEMUser> user = security->GetActiveUser();
    if (!user) return;
    user->Deactivate();
    user->Disable();
    mgr->SaveObject(Rtl::As<IBasePersistenceCapable>(user).get(), "", false);
    if (Intf<IFolder> home = user->GetHomeFolder())
        if (Intf<IFolder> parent = home->GetParentFolder()) parent->DeleteSubFolder(home.get(), true);
    if (Intf<IFolder> users = mgr->GetFolderSystem()->GetUsersFolder())
        if (Intf<IFolderEntry> entry = Rtl::As<IFSCapable>(user)->GetBaseFolderEntry()) users->DeleteEntry(entry.get());
}

void TKitInstaller::CheckKitFile(const std::string& fileName) {
    ReadFile(fileName);
    CheckFile();
}

bool TKitInstaller::InstallKit(const std::string& serverLocation, const std::string& fileName) {
    FUserAdded = false;
    // Checked before anything reaches the store: a refused file leaves no session and no account.
    CheckKitFile(fileName);

    const TArticleHandler handler = TArticleHandler::Bind<&TKitInstaller::HandleUserNeeded>(this);
    Intf<IPublisher> publisher = Nelko()->GetPublisher();
    Intf<IQAAS> qaas = Nelko()->GetQAAS();
    Intf<IQALoginContext> context;
    bool registered = false;
    bool result = false;
    std::exception_ptr failure;
    publisher->Subscribe("SecurityMgr", "UsersNeeded", handler);
    try {
        // The installer's own connection, on a server record of its own (the account comes from the settings of
        // that location); the persistence service's known servers stay as they are.
        FMgr = Provider()->NewPersistenceMgrInstance("KitInstaller", serverLocation, "");
        const std::string contextName = FMgr->GetLoginContextName();
        context = qaas->CreateLoginContext(contextName);
        context->SetLoginHandler(Intf<IQALoginHandler>(Rtl::New<TKitInstallerLoginHandler>(
                                     serverLocation, FUser->GetPasswordHash(), FUser->GetLoginName()))
                                     .get());
        qaas->RegisterAuthenticator(static_cast<IQAAuthenticator*>(this), contextName);
        registered = true;
        context->Login();
        if (!context->GetLoggedIn())
            throw EEMException("The kit developer could not log in to the object server.", 1000, NelkoES_Warning);
        try {
            StoreKits(FMgr.get());
            result = true;
        } catch (...) {
            if (FUserAdded) {
                try {
                    RemoveAddedUser(FMgr.get());
                } catch (...) {
                    // The original failure is the one reported.
                }
            }
            throw;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleanup, in reverse order, whatever happened.
    try {
        if (context && context->GetLoggedIn()) context->Logout();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (registered) qaas->UnregisterAuthenticator(static_cast<IQAAuthenticator*>(this));
    if (context) {
        try {
            qaas->FreeLoginContext(context.get());
        } catch (...) {
        }
    }
    publisher->Unsubscribe("SecurityMgr", "UsersNeeded", handler);
    if (FMgr) {
        try {
            Rtl::As<IPersistenceMgrImpl>(FMgr)->Unload();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        FMgr = nullptr;
    }
    if (failure) {
        if (FUser && FUser->GetCertificate() && !result) {
            // The certificate added for the checks goes again when nothing was installed.
            Intf<ICertificateMgr> manager = CertificateManager();
            Intf<ICertificate> held = manager->Find(FUser->GetCertificate()->GetCertificateID());
            if (held.get() == FUser->GetCertificate().get()) manager->Delete(held->GetCertificateID());
        }
        std::rethrow_exception(failure);
    }
    return result;
}

// ---- The login handler

void TKitInstallerLoginHandler::HandleCallbacks(const TQALoginCallbacks& callbacks) {
    bool name = false, password = false, server = false, confirmation = false;
    for (const auto& callback : callbacks) {
        if (auto text = Rtl::Supports<IQATextOutputCallback>(callback)) {
            QblForms::FormHost().MessageDialog("Login\n\n" + text->GetText(), QblForms::TMsgDlgType::Warning,
                                                QblForms::mbOK, -1, -1, nullptr);
        } else if (auto n = Rtl::Supports<IQANameCallback>(callback); n && !name) {
            n->SetName(FLoginName);
            name = true;
        } else if (auto p = Rtl::Supports<IQAPasswordCallback>(callback); p && !password) {
            p->SetPassword(FPasswordHash);
            p->SetPasswordType(qaptMD5hash);
            password = true;
        } else if (auto s = Rtl::Supports<IQAServerCallback>(callback); s && !server) {
            s->SetServer("KitInstaller");
            server = true;
        } else if (auto c = Rtl::Supports<IQAConfirmationCallback>(callback); c && !confirmation) {
            c->SetConfirmation(1);
            confirmation = true;
        }
    }
}

namespace {
const Rtl::TClassRegistrar RegisterInstaller(TKitInstaller::StaticClass());
} // namespace

} // namespace BaseModelSupport
