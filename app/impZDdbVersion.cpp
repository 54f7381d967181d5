#include "app/impZDdbVersion.h"

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Lists.h"

using Rtl::Intf;

namespace BaseAppViews {

using namespace BaseStore;

namespace {

const Rtl::TClassRegistrar RegisterVersionObject(TVersionObject::StaticClass());
const BaseModel::TModelClassIdsRegistrar VersionClassIds({{"Database version", "Database version", "Other",
                                                           &TVersionObject::StaticClass()}});
const Rtl::TClassAliasRegistrar RegisterService(TZDdbVersionService::StaticClass(), "KORAL_Database_Version");

Intf<IEMExpProvider> FindProvider() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    if (!manager) return nullptr;
    try {
        return Rtl::Supports<IEMExpProvider>(manager->FindService(IEMExpProvider::IID));
    } catch (const Rtl::Exception&) {
        return nullptr;
    }
}

} // namespace

// ---- Version object

TVersionObject::~TVersionObject() {
    if (FQueryVersions) FQueryVersions->Free();
}

void TVersionObject::SetVersionDate(double value) {
    if (value == FVersionDate) return;
    FVersionDate = value;
    Modified(AsEMRoot(), "VersionDate", mtUpdate);
}

void TVersionObject::SetVersionDesc(const std::string& value) {
    if (value == FVersionDesc) return;
    FVersionDesc = value;
    Modified(AsEMRoot(), "VersionDesc", mtUpdate);
}

void TVersionObject::SetVersionNumber(const std::string& value) {
    if (value == FVersionNumber) return;
    FVersionNumber = value;
    Modified(AsEMRoot(), "VersionNumber", mtUpdate);
}

Rtl::TStrings* TVersionObject::GetQueryVersions() {
    if (FQueryVersions) return FQueryVersions;
    FQueryVersions = Rtl::New<Rtl::TStringList>();
    if (Intf<IEMExpProvider> provider = FindProvider())
        if (Intf<IPersistenceMgrImpl> mgr = Rtl::Supports<IPersistenceMgrImpl>(provider->GetPersistenceMgr()))
            if (Intf<IVantor2Utilities> utilities = Rtl::Supports<IVantor2Utilities>(mgr->GetDatabase()))
                if (Intf<IQueryVersionMgr> versions = utilities->GetQueryVersionMgr())
                    versions->GetVersions(FQueryVersions);
    return FQueryVersions;
}

void TVersionObject::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteDateTime(FVersionDate, "VersionDate");
    writer->WriteString(FVersionDesc, "VersionDesc");
    writer->WriteString(FVersionNumber, "VersionNumber");
}

void TVersionObject::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                    std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    FVersionDate = reader->ReadDateTime("VersionDate", FVersionDate);
    FVersionDesc = reader->ReadString("VersionDesc", FVersionDesc);
    FVersionNumber = reader->ReadString("VersionNumber", FVersionNumber);
}

// ---- Service

void TZDdbVersionService::AfterConstruction() {
    TService::AfterConstruction();
    ClearVersionInfo();
}

void TZDdbVersionService::ClearVersionInfo() {
    FVersionDescription = "KORAL Database Version";
    FVersionNumber = "n/a";
    FVersionDate = Rtl::Now();
}

void TZDdbVersionService::DoLoaded() {
    TService::DoLoaded();
    if (Intf<BaseRuntime::IPublisher> publisher = GetPublisher()) {
        publisher->Subscribe("QAAS", "*",
                             BaseRuntime::TArticleHandler::Bind<&TZDdbVersionService::HandleQAASArticles>(this));
        FSubscribed = true;
    }
}

void TZDdbVersionService::DoUnloading() {
    DropManager();
    if (FSubscribed)
        if (Intf<BaseRuntime::IPublisher> publisher = GetPublisher())
            publisher->Unsubscribe("QAAS", "*",
                                   BaseRuntime::TArticleHandler::Bind<&TZDdbVersionService::HandleQAASArticles>(this));
    FSubscribed = false;
    TService::DoUnloading();
}

void TZDdbVersionService::DropManager() {
    if (!FPersistenceMgr) return;
    if (Intf<IPersistenceMgrImpl> impl = Rtl::Supports<IPersistenceMgrImpl>(FPersistenceMgr))
        impl->UnregisterObserver(static_cast<IPersistenceMgrObserver*>(this));
    FPersistenceMgr = nullptr;
}

void TZDdbVersionService::HandleQAASArticles(BaseRuntime::IPubArticle* article) {
    Intf<IEMExpProvider> provider = FindProvider();
    if (!provider) return;
    Intf<BaseRuntime::IQAASLoginArticle> login =
        Rtl::Supports<BaseRuntime::IQAASLoginArticle>(Intf<BaseRuntime::IPubArticle>(article));
    Intf<IPersistenceMgr> mgr = provider->GetPersistenceMgr();
    if (!login || !mgr || !mgr->LoginContextSame(login->GetLoginContext().get())) return;
    const std::string name = article->GetName();
    if (name == "ART_QAAS_LOGIN") {
        FPersistenceMgr = mgr;
        LoadVersionInfo();
        Rtl::As<IPersistenceMgrImpl>(mgr)->RegisterObserver(static_cast<IPersistenceMgrObserver*>(this));
    } else if (name == "ART_QAAS_LOGOUT" && FPersistenceMgr) {
        DropManager();
        ClearVersionInfo();
    }
}

void TZDdbVersionService::LoadVersionInfo() {
    if (!FPersistenceMgr) return;
    Intf<IFolder> admin = FPersistenceMgr->GetFolderSystem()->GetAdminFolder();
    Intf<IObjectEntry> entry = admin->GetObjectEntryByName(EntryName);
    if (!entry) {
        CreateDefaultVersion();
        entry = admin->GetObjectEntryByName(EntryName);
    }
    if (!entry) return;
    Intf<BaseViews::IVersionObject> version = Rtl::As<BaseViews::IVersionObject>(entry->GetTargetObject());
    FVersionNumber = version->GetVersionNumber();
    FVersionDate = version->GetVersionDate();
    FVersionDescription = version->GetVersionDesc();
}

void TZDdbVersionService::CreateDefaultVersion() {
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(FPersistenceMgr);
    security->DisableSecurity();
    try {
        Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass("Database version");
        Intf<BaseStore::IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(cls.get(), nullptr, EntryName);
        Intf<BaseViews::IVersionObject> version = Rtl::As<BaseViews::IVersionObject>(made);
        ClearVersionInfo();
        version->SetVersionDate(FVersionDate);
        version->SetVersionDesc(FVersionDescription);
        version->SetVersionNumber(FVersionNumber);
        Rtl::As<IEMPersistent>(made)->ClearOwner();
        if (Intf<IEMUser> admin = security->GetSystemAdmin())
            Rtl::As<IBasePCImpl>(made)->SetOwnerId(Rtl::As<IBasePersistenceCapable>(admin)->GetObjectId());
        FPersistenceMgr->GetFolderSystem()->GetAdminFolder()->AddEntry(made.get(), "");
    } catch (...) {
        security->EnableSecurity();
        throw;
    }
    security->EnableSecurity();
}

void TZDdbVersionService::DB_AfterSave(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    if (FPersistenceMgr && Rtl::Supports<BaseViews::IVersionObject>(Intf<IBasePersistenceCapable>(obj)))
        LoadVersionInfo();
}

} // namespace BaseAppViews
