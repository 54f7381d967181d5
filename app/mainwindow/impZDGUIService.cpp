#include "app/mainwindow/impZDGUIService.h"

#include "app/mainwindow/fMainDialogs.h"
#include "app/mainwindow/fMainWindow.h"
#include "app/mainwindow/fNavigatorPane.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/config/intConfiguration.h"
#include "platform/rtl/Owned.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "persistence/impSession.h"
#include "persistence/impZDSecurityMgr.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Lists.h"
#include "platform/settings/SettingsStore.h"
#include "ui/shell/intNavApplication.h"
#include "ui/shell/uZDDialogs.h"

#include <QApplication>

#include <cstdio>

namespace BasePanes {

using BaseViews::IEMTreeNode;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

namespace {
const Rtl::TClassAliasRegistrar RegisterGUIService(TZDGUIService::StaticClass(), "KORAL_GUI");

Intf<BaseRuntime::IServiceManager> GUIServiceManager() {
    return BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetServiceManager() : nullptr;
}

// The open and save dialogs of stored objects, over the node selection dialog.
class TObjectDialog : public Rtl::TInterfacedObject, public BaseViews::IOpenObjectDialog, public BaseViews::ISaveObjectDialog {
    TN_CLASS(TObjectDialog, Rtl::TInterfacedObject, BaseViews::IOpenObjectDialog, BaseViews::ISaveObjectDialog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TObjectDialog(TZDGUIService* service, bool forSave) : FService(service), FForSave(forSave) {}
    bool Execute() override {
        Rtl::TOwned<TfrmSelectNode> dialog(Rtl::New<TfrmSelectNode>(nullptr));
        dialog->Setup(FService->Application(), {}, FTitle.empty() ? std::string(FForSave ? "Save" : "Open") : FTitle,
                      FStart ? FStart->GetPath() : std::string(), FForSave, FName);
        if (fMainDialogs::Execute(dialog.get()) != mrOk) return false;
        FSelected = dialog->Selected();
        if (FForSave) FName = dialog->ObjectName();
        else if (FSelected) FName = FSelected->GetName();
        return bool(FSelected);
    }
    std::string GetObjectName() override { return FName; }
    std::string GetObjectClassName() override { return FSelected ? FSelected->GetObjClassName() : std::string(); }
    Rtl::Intf<IEMTreeNode> GetSelectedNode() override { return FSelected; }
    void SetObjectName(const std::string& value) override { FName = value; }
    void SetTitle(const std::string& value) override { FTitle = value; }
    void SetStartNode(IEMTreeNode* value) override { FStart = value; }

private:
    TZDGUIService* FService;
    bool FForSave;
    std::string FName, FTitle;
    Intf<IEMTreeNode> FStart, FSelected;
};

// A line of the unattended session on the error stream, and in the event log unless the application records it
// there itself (the logins and logouts, of the window and of this session alike).
void LogLine(const std::string& line, bool toEventLog = true) {
    try {
        if (toEventLog && BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::INelkoEventLog> log = BaseRuntime::Nelko()->GetEventLog())
                log->Add(BaseRuntime::atInformation, "KORAL_GUI", line, "Session", 0);
    } catch (const std::exception&) {
        // A framework without an event log: the error stream alone carries the line.
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
TZDGUIService::TUnattendedWork& UnattendedWork() {
    static TZDGUIService::TUnattendedWork work;
    return work;
}
} // namespace

void TZDGUIService::SetUnattendedWork(TUnattendedWork work) { UnattendedWork() = std::move(work); }

TZDGUIService::~TZDGUIService() = default;

void TZDGUIService::SetAboutDialogClass(Rtl::TClass value) {
    if (value && !value->InheritsFrom(BaseViews::TAboutDialog::StaticClass()))
        throw Rtl::EConvertError(std::string(value->ClassName()) + " is no about dialog.");
    FAboutDialogClass = value;
}

void TZDGUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = "KORAL main window GUI service";
}

void TZDGUIService::TakeApplication() {
    Intf<BaseRuntime::IServiceManager> manager = GUIServiceManager();
    Intf<BaseRuntime::IService> service = manager ? manager->GetService(BaseViews::IEMApplication::IID) : nullptr;
    Intf<BaseViews::IEMApplication> app = Rtl::Supports<BaseViews::IEMApplication>(service);
    if (app) {
        FApp = Intf<BaseAppViews::TEMApplication>(dynamic_cast<BaseAppViews::TEMApplication*>(app.get()));
        if (FApp) return;
    }
    // Without the application service the window keeps an application object of its own, set up as that
    // service sets it up, so that the program still works.
    FApp = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
    FOwnApp = true;
    FApp->SetConfiguration(GetConfiguration().get());
    FApp->Initialize();
    Intf<BaseStore::IEMExpProvider> provider =
        manager ? Rtl::Supports<BaseStore::IEMExpProvider>(manager->GetService(BaseStore::IEMExpProvider::IID)) : nullptr;
    if (provider) FApp->SetExpProvider(provider.get());
    FApp->Loaded();
}

void TZDGUIService::DoAllServicesLoaded() {
    TakeApplication();
    BaseViews::intZDCoreUI::RegisterGUIResources(this);
    if (QApplication::instance() && dynamic_cast<QApplication*>(QApplication::instance())) {
        FWindow = Rtl::New<TfrmMainWindow>(nullptr);
        FWindow->EndsProgram = true;
        FWindow->GUIService = this;
        FWindow->SetApplication(FApp.get());
        FWindow->Show();
        // The end of the program while a dialog runs its loop waits until that loop has returned: the dialogs
        // are cancelled and the end is asked for again from the main loop.
        if (Rtl::Application())
            FTerminateProc = Rtl::Application()->AddTerminateProc([this, alive = std::weak_ptr<int>(FAlive)] {
                if (!alive.lock() || !FWindow || !fMainDialogs::ActiveDialog()) return true;
                FWindow->Quiesce();
                Core::post([] {
                    if (Rtl::Application()) Rtl::Application()->Terminate();
                });
                return false;
            });
        // The person logs in first.
        Core::post([this, alive = std::weak_ptr<int>(FAlive)] {
            if (alive.lock() && FWindow && LogInAtStart) FWindow->LogIn();
        });
        return;
    }
    // No display: the unattended session once the program runs its main loop.
    Core::post([this, alive = std::weak_ptr<int>(FAlive)] {
        if (!alive.lock()) return;
        int status = 0;
        try {
            RunUnattendedSession();
        } catch (const std::exception& e) {
            LogLine(std::string("Unattended session failed: ") + e.what());
            status = 1;
        }
        if (Rtl::Application()) {
            if (status) Rtl::Application()->SetExitCode(status);
            Rtl::Application()->Terminate();
        }
    });
}

void TZDGUIService::DoUnloading() {
    if (FTerminateProc && Rtl::Application()) Rtl::Application()->RemoveTerminateProc(FTerminateProc);
    FTerminateProc = 0;
    if (FWindow) {
        FWindow->EndsProgram = false;
        // A dialog still in its loop (the program told to end meanwhile) is cancelled; the window whose code
        // runs below that loop stays until the program is gone.
        const bool inDialog = fMainDialogs::ActiveDialog() != nullptr;
        FWindow->Quiesce();
        FWindow->SetApplication(nullptr);
        if (inDialog)
            FWindow->Hide();
        else
            FWindow->Free();
        FWindow = nullptr;
    }
    if (BaseViews::intZDCoreUI::GUIResources().get() == static_cast<BaseViews::IEMGUIResources*>(this))
        BaseViews::intZDCoreUI::UnregisterGUIResources();
    if (FOwnApp && FApp) FApp->Shutdown();
    FApp = nullptr;
    FOwnApp = false;
}

std::vector<std::string> TZDGUIService::RunUnattendedSession() {
    if (!FApp) TakeApplication();
    Intf<BaseStore::IEMExpProvider> provider = FApp->GetExpProvider();
    Intf<BaseStore::IPersistenceMgr> mgr = FApp->GetPersistenceMgr();
    if (!provider || !mgr) throw BaseViews::EEMApplication("No persistence service is loaded.", 0, BaseRuntime::NelkoES_Warning);
    // The administrator's password is the one the security manager keeps for a new database (its setting of the
    // machine-wide store); it is never written anywhere else.
    const std::string user = "admin";
    std::string password;
    {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        if (store.OpenKeyReadOnly(BaseStore::impZDSecurityMgr::FallbackPasswordKey) &&
            store.ValueExists(BaseStore::impZDSecurityMgr::FallbackPasswordValue))
            password = store.ReadString(BaseStore::impZDSecurityMgr::FallbackPasswordValue);
    }
    if (password.empty())
        throw BaseViews::EEMApplication("No administrator password is set in the machine's settings.", 0,
                                        BaseRuntime::NelkoES_Warning);
    std::string server;
    if (Intf<BaseStore::IObjectServerInfo> info = provider->GetObjectServerInfo()) server = info->GetDefServerName();
    Intf<BaseRuntime::IQALoginContext> context =
        BaseRuntime::Nelko()->GetQAAS()->CreateLoginContext(mgr->GetLoginContextName());
    Intf<BaseRuntime::IQALoginHandler> handler(Rtl::New<BaseStore::TLoginHandler>(user, password, server));
    password.assign(password.size(), '\0');
    context->SetLoginHandler(handler.get());
    context->Login();
    context->SetLoginHandler(nullptr);
    if (!context->GetLoggedIn()) throw BaseViews::EEMApplication("The login was refused.", 0, BaseRuntime::NelkoES_Warning);
    LogLine("Logged in as " + user, false);
    std::vector<std::string> names;
    if (Intf<BaseViews::IViTreeNode> root = FApp->GetRoot())
        for (std::int32_t i = 0; i < root->GetChildCount(); ++i) {
            Intf<BaseViews::IViTreeNode> child = root->GetChildren(i);
            if (!child || TNavigatorPane::NodeHidden(child.get())) continue;
            names.push_back(child->GetName());
        }
    for (const std::string& name : names) LogLine("Navigator folder: " + name);
    if (const TUnattendedWork work = UnattendedWork()) {
        try {
            work(FApp.get());
        } catch (...) {
            context->Logout();
            LogLine("Logged out", false);
            throw;
        }
    }
    context->Logout();
    LogLine("Logged out", false);
    return names;
}

// ---- IZD_GUIService

bool TZDGUIService::CanExportCategory(const std::string& category) {
    return !category.empty() && !Rtl::SameText(category, "Folder");
}

bool TZDGUIService::CanExportObject(BaseStore::IEMPersistent* object) {
    if (!object || !FApp) return false;
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(object));
    Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
    if (cls && !CanExportCategory(cls->GetCategory())) return false;
    Rtl::TOwned<Rtl::TStringList> list(Rtl::New<Rtl::TStringList>());
    std::int32_t defaultIndex = -1;
    FApp->GetFileExporters(object, list.get(), defaultIndex);
    return list->Count() > 0;
}

bool TZDGUIService::ExportObject(BaseStore::IEMPersistent* object) {
    if (!CanExportObject(object)) return false;
    Rtl::TOwned<Rtl::TStringList> list(Rtl::New<Rtl::TStringList>());
    std::int32_t defaultIndex = -1;
    FApp->GetFileExporters(object, list.get(), defaultIndex);
    // The registry lists its exporters as "description=extension".
    std::vector<std::string> exporters, extensions;
    for (int i = 0; i < list->Count(); ++i) {
        const std::string line = list->Strings(i);
        const std::size_t eq = line.find('=');
        exporters.push_back(line.substr(0, eq));
        extensions.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
    std::string fileName = object->GetName();
    int chosen = defaultIndex >= 0 && defaultIndex < static_cast<int>(exporters.size()) ? defaultIndex : 0;
    if (ChooseExportFile) {
        if (!ChooseExportFile(exporters, fileName, chosen)) return false;
    } else {
        Rtl::TOwned<BaseViews::TZDSaveDialog> dialog(Rtl::New<BaseViews::TZDSaveDialog>(nullptr));
        dialog->Title = "Export";
        std::string filter;
        for (std::size_t i = 0; i < exporters.size(); ++i) {
            std::string ext = extensions[i];
            if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
            const std::string pattern = ext.empty() ? std::string("*") : "*." + ext;
            filter += (filter.empty() ? "" : "|") + exporters[i] + " (" + pattern + ")|" + pattern;
        }
        dialog->Filter = filter;
        dialog->FilterIndex = chosen + 1;
        dialog->FileName = fileName;
        dialog->Options.Include(UiKit::ofOverwritePrompt);
        if (!dialog->Execute()) return false;
        fileName = dialog->FileName;
        chosen = dialog->FilterIndex - 1;
    }
    if (chosen < 0 || chosen >= static_cast<int>(exporters.size())) return false;
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(object));
    FApp->ExportFile(fileName, root.get(), exporters[static_cast<std::size_t>(chosen)]);
    return true;
}

// ---- IEMGUIResources

Intf<BaseViews::IOpenObjectDialog> TZDGUIService::GetOpenDialog() {
    return Intf<BaseViews::IOpenObjectDialog>(Rtl::New<TObjectDialog>(this, false));
}

Intf<BaseViews::ISaveObjectDialog> TZDGUIService::GetSaveDialog() {
    return Intf<BaseViews::ISaveObjectDialog>(Rtl::New<TObjectDialog>(this, true));
}

} // namespace BasePanes
