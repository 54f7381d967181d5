#pragma once
// The main window's GUI service ("KORAL_GUI"): when the services are loaded it takes the application object from
// the application service and, with a display, shows the main window; without a display it runs the unattended
// session instead (it logs in as the administrator, writes the navigator's top folders to the event log and ends
// the program). It answers the navigator's export checks and the GUI resources (the open and save dialogs of
// stored objects).

#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "ui/shell/intZDGUIService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BasePanes {

class TfrmMainWindow;

class TZDGUIService : public BaseRuntime::TService, public BaseViews::IZD_GUIService, public BaseViews::IEMGUIResources {
    TN_CLASS(TZDGUIService, BaseRuntime::TService, BaseViews::IZD_GUIService, BaseViews::IEMGUIResources)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    TZDGUIService() = default;
    ~TZDGUIService() override;
    void AfterConstruction() override;

    // IZD_GUIService
    bool CanExportObject(BaseStore::IEMPersistent* object) override;
    bool CanExportCategory(const std::string& category) override;
    bool ExportObject(BaseStore::IEMPersistent* object) override;
    // The about dialog's class; EConvertError-like Exception for a class that is no about dialog.
    Rtl::TClass GetAboutDialogClass() override { return FAboutDialogClass; }
    void SetAboutDialogClass(Rtl::TClass value) override;
    std::string GetOverviewPaneClassName() override { return FOverviewPaneClassName; }
    void SetOverviewPaneClassName(const std::string& value) override { FOverviewPaneClassName = value; }

    // IEMGUIResources
    Rtl::Intf<BaseViews::IEMCategoryImages> GetCategoryImages() override { return nullptr; }
    Rtl::Intf<BaseViews::IOpenObjectDialog> GetOpenDialog() override;
    Rtl::Intf<BaseViews::ISelectOneOfManyDlg> GetSelectOneOfManyDlg() override { return nullptr; }
    Rtl::Intf<BaseViews::ISelectManyOfManyDlg> GetSelectManyOfManyDlg() override { return nullptr; }
    Rtl::Intf<BaseViews::ISaveObjectDialog> GetSaveDialog() override;
    Rtl::Intf<BaseViews::IShortcutUpdateForm> GetShortcutUpdateForm() override { return nullptr; }
    Rtl::Intf<BaseViews::IObjectDialogPlugin> GetObjectDialogPlugin() override { return nullptr; }

    BaseAppViews::TEMApplication* Application() const { return FApp.get(); }
    TfrmMainWindow* MainWindow() const { return FWindow; }
    // Whether the service made the application object itself (no application service was loaded).
    bool OwnsApplication() const { return FOwnApp; }

    // The unattended session: logs in as the administrator ("admin") with the password the security manager
    // keeps for a new database in the machine's settings, writes the navigator's top folders to the event log
    // (and the error stream) and logs out. The names of the top folders; raises when the login fails.
    std::vector<std::string> RunUnattendedSession();
    // Work of another package that the unattended session does while it is logged in, after the top folders
    // (empty: none); it raises to fail the session. Kept in this package (one copy whatever loads it).
    using TUnattendedWork = std::function<void(BaseAppViews::TEMApplication*)>;
    static void SetUnattendedWork(TUnattendedWork work);
    // Whether the window asks for the login as soon as it is shown (tests log in themselves).
    static inline bool LogInAtStart = true;
    // The file name, chosen by the user, of an export (tests replace the choice).
    std::function<bool(const std::vector<std::string>& exporters, std::string& fileName, int& exporterIndex)>
        ChooseExportFile;

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    void TakeApplication();
    Rtl::Intf<BaseAppViews::TEMApplication> FApp;
    bool FOwnApp = false;
    TfrmMainWindow* FWindow = nullptr;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    int FTerminateProc = 0;
    Rtl::TClass FAboutDialogClass = nullptr;
    std::string FOverviewPaneClassName;
};

} // namespace BasePanes
