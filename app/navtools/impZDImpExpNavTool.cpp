#include "app/navtools/impZDImpExpNavTool.h"

#include "app/application/impZDApplication.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/util/system/tcGUI.h"
#include "model/intDUDuvModel.h"
#include "model/uZDutils.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/Lists.h"

#include <QFileDialog>
#include <QStringList>

#include <filesystem>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseAppViews {

namespace {

constexpr const char* ServiceManagerAuthor = "ServiceManager";
constexpr const char* ServiceAnnouncement = "ART_SVC_ANNOUNCEMENT";

Intf<IServiceManager> ImpExpServiceManager() {
    return NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
}

Intf<IPublisher> Publisher() {
    return NelkoInstalled() ? Nelko()->GetPublisher() : nullptr;
}

// The same object whatever interface it was reached through.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    return Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(a)).get() ==
           Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(b)).get();
}

} // namespace

// ---- The import dialog

void TZDImportOpenDialog::TakeValues(QDialog* dialog) {
    BaseViews::TZDOpenDialog::TakeValues(dialog);
    Files.clear();
    for (const QString& file : static_cast<QFileDialog*>(dialog)->selectedFiles()) Files.push_back(file.toStdString());
}

void TZDImportOpenDialog::AcceptFiles(const std::vector<std::string>& files, int filterIndex) {
    if (!IsOpen()) return;
    Files = files;
    Accept(files.empty() ? std::string() : files.front(), filterIndex);
}

// ---- Import

TImportTool::TImportTool(IImpExpRegistry* registry) : TNavTool(registry) {
    FDialog = new TZDImportOpenDialog(nullptr);
    FDialog->SetName("dlgImport");
    FDialog->DefaultExt = "kxo";
    FDialog->Title = "Import File";
    // Read-only files, sharing and sizing are no choice in the toolkit's dialog; a path must exist when files must.
    FDialog->Options = UiKit::TOpenOptions{UiKit::ofAllowMultiSelect, UiKit::ofFileMustExist};
    if (Intf<IPublisher> publisher = Publisher()) {
        const TArticleHandler handler = TArticleHandler::Bind<&TImportTool::HandleQAASArticles>(this);
        publisher->Subscribe(QAASAuthor, ART_QAAS_LOGIN, handler);
        publisher->Subscribe(QAASAuthor, ART_QAAS_LOGOUT, handler);
        FSubscribed = true;
    }
}

TImportTool::~TImportTool() {
    if (FSubscribed)
        if (Intf<IPublisher> publisher = Publisher()) {
            const TArticleHandler handler = TArticleHandler::Bind<&TImportTool::HandleQAASArticles>(this);
            publisher->Unsubscribe(QAASAuthor, ART_QAAS_LOGIN, handler);
            publisher->Unsubscribe(QAASAuthor, ART_QAAS_LOGOUT, handler);
        }
    DropPreferences();
    if (FDialog) FDialog->Free();
    FDialog = nullptr;
}

Intf<BaseViews::IEMApplication> TImportTool::FindApplication() {
    if (!FApplication)
        if (Intf<IServiceManager> manager = ImpExpServiceManager())
            if (Intf<IService> service = manager->GetService(BaseViews::IEMApplication::IID))
                FApplication = Rtl::Supports<BaseViews::IEMApplication>(service);
    return FApplication;
}

bool TImportTool::IsEnabled(BaseViews::IEMTreeNode*) {
    return FindApplication() && FRegistry && FRegistry->GetImporterCount() > 0;
}

bool TImportTool::SameLoginContext(IQALoginContext* context) {
    Intf<BaseViews::IEMApplication> app = FindApplication();
    Intf<BaseStore::IEMExpProvider> provider = app ? app->GetExpProvider() : nullptr;
    Intf<BaseStore::IPersistenceMgr> manager = provider ? provider->GetPersistenceMgr() : nullptr;
    return manager && manager->LoginContextSame(context);
}

void TImportTool::HandleQAASArticles(IPubArticle* article) {
    Intf<IQAASLoginArticle> login = Rtl::Supports<IQAASLoginArticle>(article);
    if (!login || !FindApplication() || !SameLoginContext(login->GetLoginContext().get())) return;
    if (article->GetName() == ART_QAAS_LOGIN) {
        if (!FUserPreferences) {
            Intf<BaseStore::ISecurityMgr> security = FApplication->GetSecurityMgr();
            Intf<BaseStore::IEMUser> user = security ? security->GetActiveUser() : nullptr;
            Intf<BaseStore::IAppProperty> property = user ? user->GetPreferenceByName("User preferences") : nullptr;
            FUserPreferences = property ? Rtl::Supports<BaseStore::IZDUserProperty>(property) : nullptr;
            if (!FUserPreferences) return;
            if (auto root = Rtl::Supports<BaseStore::IEMRoot>(FUserPreferences))
                root->AddModifiedHandler(
                    BaseStore::TModificationEvent::Bind<&TImportTool::HandlePreferencesModified>(this));
            FImportDirectory = FUserPreferences->GetDirectoryImport();
        }
        FDialog->InitialDir = FUserPreferences->GetDirectoryImport();
    } else if (article->GetName() == ART_QAAS_LOGOUT) {
        FDialog->InitialDir.clear();
        DropPreferences();
    }
}

void TImportTool::HandlePreferencesModified(Rtl::TObject*, BaseStore::IEMRoot* target, const std::string&,
                                            BaseStore::TModificationType) {
    if (!FUserPreferences || !SameObject(target, FUserPreferences.get())) return;
    const std::string directory = FUserPreferences->GetDirectoryImport();
    if (directory == FImportDirectory) return;
    // A folder the user browsed to in the meantime is kept.
    if (FDialog->InitialDir == FImportDirectory) FDialog->InitialDir = directory;
    FImportDirectory = directory;
}

void TImportTool::DropPreferences() {
    if (!FUserPreferences) return;
    if (auto root = Rtl::Supports<BaseStore::IEMRoot>(FUserPreferences))
        root->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TImportTool::HandlePreferencesModified>(this));
    FUserPreferences = nullptr;
}

std::string TImportTool::MakeExtensionPattern(const std::string& extensions) {
    if (extensions.empty()) return {};
    // The file dialog reads patterns separated by blanks: "*.kxo,*.xml" would be one pattern that matches nothing.
    std::string pattern = "*.";
    for (char c : extensions) {
        if (c == ',') pattern += " *.";
        else pattern += c;
    }
    return pattern;
}

std::string TImportTool::MakeImportFilter(const Rtl::TStrings* importers, std::int32_t defaultIndex,
                                          std::int32_t& filterIndex) {
    std::vector<std::string> pairs;
    const std::int32_t count = importers ? importers->Count() : 0;
    std::int32_t removed = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = importers->Names(i);
        if (name.find("SAM") != std::string::npos) {
            const std::int32_t at = i - removed;
            if (defaultIndex > at) --defaultIndex;
            else if (defaultIndex == at) defaultIndex = 0;
            ++removed;
            continue;
        }
        const std::string pattern = MakeExtensionPattern(importers->ValueFromIndex(i));
        pairs.push_back(name + " (" + pattern + ")|" + pattern);
    }
    std::string filter;
    for (std::size_t i = 0; i < pairs.size(); ++i) filter += (i ? "|" : "") + pairs[i];
    filterIndex = defaultIndex + 1;
    return filter;
}

void TImportTool::Execute(BaseViews::IEMTreeNode*) {
    std::int32_t defaultIndex = -1;
    Rtl::TOwned<Rtl::TStringList> importers = Rtl::NewOwned<Rtl::TStringList>();
    if (FRegistry) FRegistry->GetFileImporters(importers.get(), defaultIndex);
    std::int32_t filterIndex = 1;
    FDialog->Filter = MakeImportFilter(importers.get(), defaultIndex, filterIndex);
    FDialog->FilterIndex = filterIndex;
    FDialog->FileName.clear();
    FDialog->Files.clear();
    Intf<BaseViews::IEMApplication> app = FindApplication();
    if (!app || !FDialog->Execute()) return;
    Intf<BaseModel::ISaveCursor> cursor = BaseModel::uZDutils::ChangeCursor(tcGUI::crHourGlass);
    FDialog->InitialDir = std::filesystem::path(FDialog->FileName).parent_path().string();
    std::vector<std::string> files = FDialog->Files;
    if (files.empty() && !FDialog->FileName.empty()) files.push_back(FDialog->FileName);
    auto* application = dynamic_cast<TEMApplication*>(app.get());
    if (!application)
        throw BaseModel::EEMException("The application object cannot import files.", 1091, NelkoES_Warning);
    application->ImportFiles(files);
}

// ---- Export

bool TExportTool::IsVisible(BaseViews::IEMTreeNode*) {
    return FRegistry && FRegistry->GetExporterCount() > 0;
}

bool TExportTool::IsEnabled(BaseViews::IEMTreeNode* node) {
    if (!node || node->GetIsFolder()) return false;
    if (!FGUIService)
        if (Intf<IServiceManager> manager = ImpExpServiceManager())
            if (Intf<IService> service = manager->GetService(BaseViews::IZD_GUIService::IID))
                FGUIService = Rtl::Supports<BaseViews::IZD_GUIService>(service);
    if (!FGUIService)
        throw BaseModel::EEMException("Experiment Application GUI Service was not available!", 1245, NelkoES_Error);
    if (!FRegistry) return false;
    Intf<IObjectClass> objectClass = Schema() ? Schema()->FindObjectClass(node->GetObjClassName()) : nullptr;
    if (!objectClass) return false;
    Rtl::TOwned<Rtl::TStringList> exporters = Rtl::NewOwned<Rtl::TStringList>();
    std::int32_t defaultIndex = -1;
    FRegistry->GetFileExporters(objectClass->GetNativeClass(), exporters.get(), defaultIndex);
    return exporters->Count() > 0 && FGUIService->CanExportCategory(node->GetObjCategory());
}

void TExportTool::Execute(BaseViews::IEMTreeNode* node) {
    Intf<Rtl::IInterface> target = node ? node->GetTargetObj() : nullptr;
    Intf<BaseStore::IEMPersistent> persistent = target ? Rtl::Supports<BaseStore::IEMPersistent>(target) : nullptr;
    if (persistent && FGUIService && FGUIService->CanExportObject(persistent.get())) {
        FGUIService->ExportObject(persistent.get());
        return;
    }
    if (NelkoInstalled())
        if (Intf<IErrorHandler> errors = Nelko()->GetErrorHandler())
            errors->SilentError(1367, NelkoES_Info, "Selected object cannot be exported.", 0);
}

// ---- The service

Intf<BaseViews::IZDNavTool> TZDImpExpNavTool::GetItem(std::int32_t index) {
    return FTools.at(static_cast<std::size_t>(index));
}

Intf<BaseViews::IZDNavToolList> TZDImpExpNavTool::GetTools() {
    return Intf<BaseViews::IZDNavToolList>(static_cast<BaseViews::IZDNavToolList*>(this));
}

void TZDImpExpNavTool::MakeTools() {
    Intf<IImpExpRegistry> registry = GetRegistry();
    if (!FTools.empty() || !registry) return;
    FTools.emplace_back(static_cast<BaseViews::IZDNavTool*>(Rtl::New<TImportTool>(registry.get())));
    FTools.emplace_back(static_cast<BaseViews::IZDNavTool*>(Rtl::New<TExportTool>(registry.get())));
    for (std::int32_t i = 0; i < registry->GetMigratorCount(); ++i)
        FTools.emplace_back(static_cast<BaseViews::IZDNavTool*>(Rtl::New<TMigratorTool>(registry->GetMigrators(i).get())));
}

void TZDImpExpNavTool::ClearTools() {
    FTools.clear();
}

void TZDImpExpNavTool::HandleServiceAnnouncements(IPubArticle* article) {
    Intf<IServiceLoadedArticle> announcement = Rtl::Supports<IServiceLoadedArticle>(article);
    if (!announcement) return;
    Intf<IService> service = announcement->GetService();
    Intf<IImpExpRegistry> registry = service ? Rtl::Supports<IImpExpRegistry>(service) : nullptr;
    if (!registry || !SameObject(registry.get(), GetRegistry().get())) return;
    if (announcement->GetLoaded()) MakeTools();
    else ClearTools();
}

void TZDImpExpNavTool::DoAllServicesLoaded() {
    TImpExpAwareService::DoAllServicesLoaded();
    if (Intf<IPublisher> publisher = Publisher()) {
        publisher->Subscribe(ServiceManagerAuthor, ServiceAnnouncement,
                             TArticleHandler::Bind<&TZDImpExpNavTool::HandleServiceAnnouncements>(this));
        FSubscribed = true;
    }
    MakeTools();
}

void TZDImpExpNavTool::DoUnloading() {
    if (FSubscribed)
        if (Intf<IPublisher> publisher = Publisher())
            publisher->Unsubscribe(ServiceManagerAuthor, ServiceAnnouncement,
                                   TArticleHandler::Bind<&TZDImpExpNavTool::HandleServiceAnnouncements>(this));
    FSubscribed = false;
    ClearTools();
    TImpExpAwareService::DoUnloading();
}

namespace {
const Rtl::TClassRegistrar RegisterNavToolService(TZDImpExpNavTool::StaticClass());
const Rtl::TClassAliasRegistrar RegisterNavToolAlias(TZDImpExpNavTool::StaticClass(), "KORAL_ImpExpNavTool");
} // namespace

} // namespace BaseAppViews
