#pragma once
// The main window of the operation software: the navigator pane on the left, the panes of opened objects on the
// right (one pane per object, made by the pane factory under the object's class, one on show at a time), and a
// tool bar with the commands: open, report, the navigator tools menu, the experiment-kit command and "Cont.
// Macro". It installs the application object's hooks as real dialogs, answers "ART_OPENOBJECT", offers the
// recovery of a backup at login and keeps its geometry per user.

#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "model/intAppPropertyContracts.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/shell/intZDGUIService.h"
#include "ui/shell/uPaneFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BaseModelSupport {
struct ICommand;
struct ICommandList;
} // namespace BaseModelSupport

namespace BasePanes {

class TNavigatorPane;
class TfrmMainWindow;

// What other packages fill in while they are loaded (the main window calls them; unset, the command says that
// the part is not installed).
namespace MainWindowHooks {
// Registers the problem-report form with the problem-report service when the window starts, and takes it back
// when the window goes. By default the problem-report package's form is registered with the loaded
// "ProblemReporting" service (a form class someone else registered is left alone).
extern std::function<void()> RegisterProblemReportForm;
extern std::function<void()> UnregisterProblemReportForm;
// Starts an experiment kit for the user (the kit runner's command), with the window as the dialogs' owner. By
// default RunChosenKit.
extern std::function<void(BaseAppViews::TEMApplication* application, TfrmMainWindow* window)> StartExperimentKit;
// The person chooses a stored kit in the node dialog; the kit runner makes its experiment (opened in its pane) and
// starts its run on the instrument manager's active instrument. Without a kit chosen nothing happens; an object
// that is no kit, or no active instrument, is said in a message.
void RunChosenKit(BaseAppViews::TEMApplication* application, TfrmMainWindow* window);
} // namespace MainWindowHooks

class TfrmMainWindow : public UiKit::TForm, public BaseViews::IGUIServices, public BaseModel::IZDFormPropertyAware {
    TN_CLASS(TfrmMainWindow, UiKit::TForm, BaseViews::IGUIServices, BaseModel::IZDFormPropertyAware)
    TN_FORWARD_IINTERFACE(UiKit::TForm)
public:
    explicit TfrmMainWindow(Rtl::TComponent* owner = nullptr);
    ~TfrmMainWindow() override;
    void BeforeDestruction() override;

    // The application the window works for: hooks installed, articles subscribed, the navigator shown. Nil
    // takes everything down again (the hooks are cleared).
    void SetApplication(BaseAppViews::TEMApplication* application);
    BaseAppViews::TEMApplication* Application() const { return FApp.get(); }

    // ---- Opened objects
    // The pane of the object (made when there is none, else brought to the front), or null when no pane class
    // is registered for it. An IEMRoot goes through the experiment pane manager; a report of the report tool
    // that is no stored object gets a report pane of its own.
    BaseViews::IViPane* OpenObjectPane(Rtl::IInterface* object);
    // The pane factory's key for the object: "Report" for reports, else its schema class name or native class
    // name, whichever has a pane; empty when none has.
    static std::string PaneKeyOf(Rtl::IInterface* object);
    BaseViews::IViPane* ActivePane();
    int OpenPaneCount() const { return static_cast<int>(FOpened.size()); }
    BaseViews::IViPane* PaneOf(Rtl::IInterface* object);
    void ClosePanes();
    TNavigatorPane* Navigator() const { return FNavigator; }
    UiKit::TPanel* PaneHost() const { return FPaneHost; }

    // ---- Commands
    // Opens the object of the selected navigator node; opens the report of the selected object.
    // Where the item's kind has no window (or no report) yet, the person is told so instead of nothing happening.
    void OpenSelected();
    void ReportSelected();
    // What the person is told when an item of the object's kind cannot be opened, or has no report.
    static std::string NoPaneText(BaseStore::IEMRoot* object);
    static std::string NoReportText(BaseStore::IEMRoot* object);
    // The navigator tools of the loaded tool services, for the selected node; then the commands of every loaded
    // tool service (a group's commands under the group's name, "Group / Command").
    void BuildToolsMenu();
    // Makes the command's form through its factory (the window as owner, the pane host as parent), shows it as
    // the window's dialog until it is closed and frees it. A command without a factory does nothing.
    void RunToolCommand(BaseModelSupport::ICommand* command);
    UiKit::TPopupMenu* ToolsMenu() const { return FToolsMenu; }
    bool CanContinueMacro();
    void ContinueMacro();
    void StartKit();
    UiKit::TButton* ToolButton(const std::string& caption);
    // The button that logs on, and off while a user is logged on.
    UiKit::TButton* LoginButton() const { return FLoginButton; }
    // The node selected in the navigator as the application's node, or none.
    Rtl::Intf<BaseViews::IEMTreeNode> SelectedNode();
    // Updates the tool bar's buttons (the idle-time update).
    void UpdateCommands();
    // The program ends: open dialogs are cancelled and no new one opens (their callers get the cancelled answer).
    void Quiesce();
    bool Quiet() const { return FQuiet; }
    // Closing the window ends the program (the program's own window; a test's window only hides).
    bool EndsProgram = false;
    // The GUI service that made the window (else the loaded one is asked): its about dialog class.
    BaseViews::IZD_GUIService* GUIService = nullptr;
    // "About": the about dialog of the class the GUI service keeps, else the package's own about box.
    void ShowAbout();

    // ---- Login
    // Logs on through the login dialog (the application's login context); false when the user cancelled or the
    // login was refused (the reason is shown).
    bool LogIn();
    void LogOut();
    bool LoggedIn();
    void HandleQAASArticle(BaseRuntime::IPubArticle* article);
    // Offers the recovery of a backup at login: true when an experiment was recovered and opened.
    bool OfferBackupRecovery();
    void RestoreGeometry();
    void SaveGeometry();

    // ---- The hooks' dialogs (public for the GUI service and for tests)
    void ShowMessageDlg(const std::string& message);
    // The summary over lines to read whole (an import's messages).
    void ShowMessageListDlg(const std::string& summary, const std::vector<std::string>& lines);
    bool AskYesNo(const std::string& question);
    std::int32_t ShowMessageDlgOf(const std::string& message, std::int32_t dlgType, std::int32_t buttons);
    void DisplayErrorItem(BaseRuntime::INelkoLogItem* item);
    Rtl::Intf<BaseViews::IEMTreeNode> SelectNodeDlg(const std::vector<std::string>& classes, const std::string& title,
                                                    const std::string& initialPath);
    Rtl::Intf<BaseViews::IEMTreeNode> SelectNodeForSaveDlg(std::string& objectName, BaseRuntime::IObjectClass* cls,
                                                           const std::string& title);
    Rtl::Intf<BaseStore::IEMPersistent> SelectQueryResultDlg(BaseStore::IQueryResults* results,
                                                             const std::string& title, const std::string& description);
    // The export wizard of a batch exporter (a page per step), run as the window's dialog; its modal result
    // (mrCancel for a migrator that is no batch exporter, or while the program ends).
    std::int32_t ShowExportWizard(BaseRuntime::IObjectMigrator* migrator);

    // IZDFormPropertyAware: the navigator's width is kept with the window.
    void LoadFormProperty(BaseModel::IZDFormProperty* property) override;
    void SaveFormProperty(BaseModel::IZDFormProperty* property) override;

protected:
    void DoClose() override;
    bool CloseQuery() override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    struct TOpened {
        Rtl::Intf<Rtl::IInterface> Object;
        BaseViews::IViPane* Pane = nullptr;
    };
    void InstallHooks(bool install);
    void Subscribe(bool on);
    void HandleOpenObject(BaseRuntime::IPubArticle* article);
    void HandleNavOpenObject(BaseRuntime::IPubArticle* article);
    void ShowPane(BaseViews::IViPane* pane);
    UiKit::TButton* AddToolButton(const std::string& caption, UiKit::TNotifyEvent onClick);
    void AddToolCommands(BaseModelSupport::ICommandList* commands, const std::string& group);
    void ShowError(const std::exception& e);

    Rtl::Intf<BaseAppViews::TEMApplication> FApp;
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    UiKit::TPanel* FToolBar = nullptr;
    UiKit::TButton* FLoginButton = nullptr;
    UiKit::TPanel* FLeft = nullptr;
    UiKit::TSplitter* FSplitter = nullptr;
    UiKit::TPanel* FPaneHost = nullptr;
    TNavigatorPane* FNavigator = nullptr;
    BaseViews::TExpPaneManager* FPanes = nullptr;
    UiKit::TPopupMenu* FToolsMenu = nullptr;
    UiKit::TTimer* FUpdateTimer = nullptr;
    std::vector<UiKit::TButton*> FToolButtons;
    std::vector<TOpened> FOpened;
    std::vector<Rtl::Intf<BaseViews::IZDNavTool>> FMenuTools;
    // The tool command's form on show, closed when the program ends.
    UiKit::TForm* FToolForm = nullptr;
    Rtl::Intf<BaseRuntime::IQALoginContext> FLoginContext;
    bool FSubscribed = false;
    bool FQuiet = false;
    // Calls queued on the main loop hold it weakly: they do nothing once the window is gone.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    bool FProblemReportRegistered = false;
};

} // namespace BasePanes
