/*
 * Runs the program's main window: a tool bar, a navigator on the left and a host for object panes.
 * SetApplication ties the window to an application by installing the dialog hooks, subscribing to
 * its publisher and handing both to the navigator. Opening travels by published articles: a
 * navigator article is turned into a call on the application, and an application article makes or
 * re-activates a pane, which FOpened remembers beside its object. Login articles rebuild the
 * navigator, close panes and load or save the window's geometry. Once Quiesce has set FQuiet, the
 * window's own dialogs return at once as cancelled.
 */
#include "app/mainwindow/fMainWindow.h"

#include "app/ZDFormAdapters.h"
#include "app/basepanes/fBaseExportPane.h"
#include "app/basepanes/fObjectDialogs.h"
#include "app/kitrunner/impExpKitRunner.h"
#include "app/mainwindow/fMainDialogs.h"
#include "app/mainwindow/fNavigatorPane.h"
#include "app/mainwindow/fObjectPanes.h"
#include "app/navtools/fBaseProblemReport.h"
#include "app/navtools/impProblemReport.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/services/intService.h"
#include "instrument/intZDInstrument.h"
#include "model/support/intExperimentKit.h"
#include "model/support/intToolService.h"
#include "model/impAppProperty.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intZDMacro.h"
#include "ui/charts/uChartForms.h"
#include "ui/reports/intZDReport.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Owned.h"

#include <QWidget>

namespace BasePanes {

using BaseViews::IEMTreeNode;
using BaseViews::IViPane;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

namespace {
// Gives null until the Nelko runtime is installed, so callers test the result before they ask it
// for a service.
Intf<BaseRuntime::IServiceManager> Services() {
    return BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetServiceManager() : nullptr;
}

// The problem-report package's form, registered while a window is there; the windows count so that the last one
// to go takes it back, and a class that someone else registered is never replaced or taken back.
int GProblemReportWindows = 0;

// Null both when there is no service manager and when the manager has no such service; the two
// functions below then leave the form class alone.
Intf<BaseAppViews::IProblemReportService> ProblemReports() {
    Intf<BaseRuntime::IServiceManager> manager = Services();
    return manager ? Rtl::Supports<BaseAppViews::IProblemReportService>(
                         manager->GetService(BaseAppViews::IProblemReportService::IID))
                   : nullptr;
}

// The window is counted even when the service is missing, so that each call pairs with one of
// UnregisterPackageProblemReportForm. The form class is set only where none is set yet.
void RegisterPackageProblemReportForm() {
    ++GProblemReportWindows;
    Intf<BaseAppViews::IProblemReportService> service = ProblemReports();
    if (service && !service->GetFormClass()) service->SetFormClass(&BaseAppViews::TfrmProblemReport::StaticClass());
}

// With two windows the count goes 2, 1 at the first call, which returns early, and 1, 0 at the
// second, which goes on to clear the class. The class is cleared only if it is still this
// package's own form.
void UnregisterPackageProblemReportForm() {
    if (GProblemReportWindows > 0) --GProblemReportWindows;
    if (GProblemReportWindows > 0) return;
    Intf<BaseAppViews::IProblemReportService> service = ProblemReports();
    if (service && service->GetFormClass() == &BaseAppViews::TfrmProblemReport::StaticClass())
        service->SetFormClass(nullptr);
}
} // namespace

// The kit command: the person chooses a stored kit, and the kit runner makes its experiment (opened in its pane)
// and starts its run on the active instrument.
void MainWindowHooks::RunChosenKit(BaseAppViews::TEMApplication* application, TfrmMainWindow* window) {
    // Without an application the made experiment could not be opened, and without a window nothing
    // could be asked, so the command does nothing.
    if (!application || !window) return;
    // A null node means that the choice was cancelled or the window is quiet; the command then
    // ends without a message.
    Intf<IEMTreeNode> node = window->SelectNodeDlg({"ExperimentKit"}, "Run Experiment Kit", "");
    if (!node) return;
    // A folder has no entry to look at, so it ends up as a null kit and gets the same message as
    // an object of another kind.
    Intf<BaseStore::IObjectEntry> entry =
        node->GetIsFolder() ? nullptr : Rtl::Supports<BaseStore::IObjectEntry>(node->GetFolderEntry());
    Intf<BaseModelSupport::IEMExperimentKit> kit =
        entry ? Rtl::Supports<BaseModelSupport::IEMExperimentKit>(Intf<Rtl::IInterface>(entry->GetTargetObject()))
              : nullptr;
    if (!kit) {
        window->ShowMessageDlg("The chosen object is no experiment kit.");
        return;
    }
    namespace Instr = DeviceModel::intZDInstrument;
    // The instrument is looked up only after a kit was chosen. A missing manager, a missing
    // instrument service and no active instrument all lead to the one message below.
    Intf<BaseRuntime::IServiceManager> manager = Services();
    Intf<Instr::IInstrumentManager> instruments =
        manager ? Rtl::Supports<Instr::IInstrumentManager>(manager->GetService(Instr::IInstrumentManager::IID)) : nullptr;
    Intf<Instr::IEMInstrument> instrument = instruments ? instruments->GetActiveInstrument() : nullptr;
    if (!instrument) {
        window->ShowMessageDlg("No instrument is active: the experiment kit cannot run.");
        return;
    }
    BaseAppViews::TExpKitRunnerHandlers handlers;
    // The callback holds the application as a plain pointer, so the application has to outlive the
    // runner's calls to it. An experiment that is not an IEMRoot is left unopened, since
    // OpenObject takes a root.
    handlers.OnNewExperiment = [application](BaseAppViews::IEMExperimentKitRunner*, BaseModel::IEMExperiment* made) {
        if (Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(Intf<BaseModel::IEMExperiment>(made)))
            application->OpenObject(root.get());
    };
    BaseAppViews::impExpKitRunner::StartExperimentKit(kit.get(), instrument.get(), handlers);
}

namespace MainWindowHooks {
// These hooks can be replaced or emptied at run time. The window tests each one before calling it,
// so an empty hook means that the feature is not there.
std::function<void()> RegisterProblemReportForm = RegisterPackageProblemReportForm;
std::function<void()> UnregisterProblemReportForm = UnregisterPackageProblemReportForm;
std::function<void(BaseAppViews::TEMApplication*, TfrmMainWindow*)> StartExperimentKit = RunChosenKit;
} // namespace MainWindowHooks

namespace {
// Static objects, so both pane classes are registered during static initialisation. PaneKeyOf asks
// the factory for the name "Report" when it meets a report object, so that name has to stay the
// same in both places.
const BaseViews::TPaneClassRegistrar RegisterReportPane(UiKit::ComponentClass<TReportPane>(), "Report", "Report");
const BaseViews::TPaneClassRegistrar RegisterRtfPane(UiKit::ComponentClass<TRTFDocumentPane>(), "RTFdocument",
                                                     "Document");

// Format with "%s" (and "%d") filled in order by the arguments.
std::string FormatArgs(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The length test keeps a '%' at the very end from reading past the string; it is copied
        // as it stands. A '%' before another letter is copied too, and so takes no argument.
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                // A placeholder with no argument left becomes empty text, and surplus arguments
                // are ignored, so a mismatch never reads outside the list.
                out += next < args.size() ? args[next] : std::string();
                ++next;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
} // namespace

TfrmMainWindow::TfrmMainWindow(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmMainWindow");
    SetCaption("Thermion 7");
    // From here on this window is the screen's main form; BeforeDestruction takes that back.
    UiKit::TScreen::Instance().SetMainForm(this);
    // Wide enough for the navigator beside a report with its whole tool bar (its buttons and the page label).
    SetClientSize(1200, 760);
    FToolBar = Rtl::New<UiKit::TPanel>(this);
    FToolBar->SetParent(this);
    FToolBar->SetHeight(34);
    FToolBar->SetAlign(UiKit::alTop);
    // One button serves both ways and decides at the click from the real login state, not from its
    // caption, which UpdateCommands may not have refreshed yet.
    FLoginButton = AddToolButton("Log In", [this](Rtl::TObject*) {
        if (LoggedIn())
            LogOut();
        else
            LogIn();
    });
    AddToolButton("Open", [this](Rtl::TObject*) { OpenSelected(); });
    AddToolButton("Report", [this](Rtl::TObject*) { ReportSelected(); });
    FToolsMenu = Rtl::New<UiKit::TPopupMenu>(this);
    // The menu is filled only as it opens, so it reflects the services registered and the node
    // selected at that moment.
    FToolsMenu->OnPopup = [this](Rtl::TObject*) { BuildToolsMenu(); };
    // The button is made without a handler because its handler needs the button itself, to place
    // the menu directly below it.
    UiKit::TButton* tools = AddToolButton("Tools", nullptr);
    tools->OnClick = [this, tools](Rtl::TObject*) { FToolsMenu->Popup(tools, 0, tools->Height()); };
    AddToolButton("Run Kit...", [this](Rtl::TObject*) { StartKit(); });
    AddToolButton("Cont. Macro", [this](Rtl::TObject*) { ContinueMacro(); });
    AddToolButton("About", [this](Rtl::TObject*) { ShowAbout(); });

    // The panel, then the splitter, then the client panel: the splitter is aligned left after the
    // navigator panel so that it lies at that panel's right edge, and the pane host takes the
    // space that remains.
    FLeft = Rtl::New<UiKit::TPanel>(this);
    FLeft->SetName("NavigatorPanel");
    FLeft->SetParent(this);
    FLeft->SetWidth(280);
    FLeft->SetAlign(UiKit::alLeft);
    FSplitter = Rtl::New<UiKit::TSplitter>(this);
    FSplitter->SetParent(this);
    FSplitter->SetAlign(UiKit::alLeft);
    FPaneHost = Rtl::New<UiKit::TPanel>(this);
    FPaneHost->SetParent(this);
    FPaneHost->SetAlign(UiKit::alClient);

    FNavigator = Rtl::New<TNavigatorPane>(this);
    FNavigator->SetParent(FLeft);
    static_cast<UiKit::TControl*>(FNavigator)->SetAlign(UiKit::alClient);
    FPanes = Rtl::New<BaseViews::TExpPaneManager>(this);
    FPanes->SetFrameControl(FPaneHost);

    // The buttons' states are polled four times a second, so a new selection or a macro that has
    // just paused shows up within about 250 ms without any event from there.
    FUpdateTimer = Rtl::New<UiKit::TTimer>(this);
    FUpdateTimer->SetInterval(250);
    FUpdateTimer->OnTimer = [this](Rtl::TObject*) { UpdateCommands(); };

    // The package's dialogs that others start run as the window's dialogs.
    ModalDialogRunner() = fMainDialogs::Execute;
    // The flag records that this window was counted, so that BeforeDestruction gives back only a
    // registration that was really made.
    if (MainWindowHooks::RegisterProblemReportForm) {
        MainWindowHooks::RegisterProblemReportForm();
        FProblemReportRegistered = true;
    }
}

TfrmMainWindow::~TfrmMainWindow() = default;

// The window is detached here and not in the destructor, because SetApplication(nullptr) still
// works with the navigator and the panes. The base call comes last for the same reason.
void TfrmMainWindow::BeforeDestruction() {
    UiKit::TScreen::Instance().ForgetMainForm(this);
    if (FProblemReportRegistered && MainWindowHooks::UnregisterProblemReportForm)
        MainWindowHooks::UnregisterProblemReportForm();
    FProblemReportRegistered = false;
    SetApplication(nullptr);
    UiKit::TForm::BeforeDestruction();
}

UiKit::TButton* TfrmMainWindow::AddToolButton(const std::string& caption, UiKit::TNotifyEvent onClick) {
    auto* b = Rtl::New<UiKit::TButton>(this);
    b->SetParent(FToolBar);
    b->SetCaption(caption);
    b->SetWidth(96);
    // The count is taken before the button is added to the list: the first button gets 0, the
    // second 96, the third 192. Without rising positions the left alignment would have no order to
    // go by.
    b->SetLeft(static_cast<int>(FToolButtons.size()) * 96); // left-aligned in the order they were added
    b->SetAlign(UiKit::alLeft);
    b->OnClick = std::move(onClick);
    FToolButtons.push_back(b);
    return b;
}

// Buttons are found by their caption, so a changed caption has to be changed in UpdateCommands as
// well. The login button changes its caption while running and is therefore kept in a field of its
// own.
UiKit::TButton* TfrmMainWindow::ToolButton(const std::string& caption) {
    for (UiKit::TButton* b : FToolButtons)
        if (b->Caption() == caption) return b;
    return nullptr;
}

// ---- The application

void TfrmMainWindow::SetApplication(BaseAppViews::TEMApplication* application) {
    // Setting the same application again does nothing; going on would close the panes the person
    // has open.
    if (FApp.get() == application) return;
    // The old application is let go in full before the new one is stored: Subscribe(false) needs
    // the old publisher, and InstallHooks(false) works on the old FApp.
    if (FApp) {
        ClosePanes();
        Subscribe(false);
        FNavigator->SetApplication(nullptr, nullptr);
        // The hooks go only when they are still this window's (another window may have taken them over).
        if (FApp->GetGUIServices().get() == static_cast<BaseViews::IGUIServices*>(this)) {
            InstallHooks(false);
            FApp->SetGUIServices(nullptr);
        }
    }
    // Both fields change together, as the publisher belongs to the application. With no
    // application the login context is dropped too, and the window stays empty.
    FApp = application;
    FPublisher = application ? application->GetViPublisher() : nullptr;
    if (!FApp) {
        FLoginContext = nullptr;
        return;
    }
    // The window has to be the application's GUI services for the test above to recognise the
    // hooks as its own when it lets go.
    FApp->SetGUIServices(this);
    InstallHooks(true);
    Subscribe(true);
    FNavigator->SetApplication(static_cast<BaseViews::IEMApplication*>(FApp.get()), FPublisher.get());
    if (!FApp->GetTitle().empty()) SetCaption(FApp->GetTitle());
    UpdateCommands();
}

// FApp must be set, as it is used here without a test. The hooks capture this window, so they have
// to be cleared before it is destroyed, and each hook added below needs its line in the clearing
// part too.
void TfrmMainWindow::InstallHooks(bool install) {
    BaseAppViews::TEMApplication* app = FApp.get();
    if (!install) {
        app->ShowMessage = nullptr;
        app->ShowMessageFmt = nullptr;
        app->ShowImportMessages = nullptr;
        app->YesNo = nullptr;
        app->MessageDlg = nullptr;
        app->DisplayError = nullptr;
        app->OnSelectNode = nullptr;
        app->OnSelectNodeForSave = nullptr;
        app->OnOpenFromQueryDates = nullptr;
        app->OnOpenFromQueryPath = nullptr;
        app->CloseMainForm = nullptr;
        app->ShowBatchExportDialog = nullptr;
        return;
    }
    app->ShowMessage = [this](const std::string& message, bool) { ShowMessageDlg(message); };
    // The placeholders are filled here, so the dialog gets finished text and shows any '%' in an
    // argument literally.
    app->ShowMessageFmt = [this](const std::string& format, const std::vector<std::string>& args) {
        ShowMessageDlg(FormatArgs(format, args));
    };
    app->ShowImportMessages = [this](const std::string& summary, const std::vector<std::string>& lines) {
        ShowMessageListDlg(summary, lines);
    };
    app->YesNo = [this](const std::string& question, bool) { return AskYesNo(question); };
    app->MessageDlg = [this](const std::string& message, std::int32_t type, std::int32_t buttons, bool) {
        return ShowMessageDlgOf(message, type, buttons);
    };
    app->DisplayError = [this](BaseRuntime::INelkoLogItem* item) { DisplayErrorItem(item); };
    app->OnSelectNode = [this](const std::vector<std::string>& types, const std::string& title,
                               const std::string& path) { return SelectNodeDlg(types, title, path); };
    app->OnSelectNodeForSave = [this](std::string& name, BaseRuntime::IObjectClass* cls, const std::string& title) {
        return SelectNodeForSaveDlg(name, cls, title);
    };
    app->OnOpenFromQueryDates = [this](BaseViews::IEMApplication*, BaseStore::IQueryResults* results) {
        return SelectQueryResultDlg(results, "Open", "Choose the object to open.");
    };
    app->OnOpenFromQueryPath = [this](BaseViews::IEMApplication*, BaseStore::IQueryResults* results,
                                      const std::string& title, const std::string& description) {
        return SelectQueryResultDlg(results, title, description);
    };
    app->CloseMainForm = [this] { Close(); };
    app->ShowBatchExportDialog = [this](BaseRuntime::IObjectMigrator* migrator) { return ShowExportWizard(migrator); };
}

// Gives mrCancel without showing anything when the migrator is no batch exporter or the window is
// quiet, so the caller sees the same result as for a cancelled wizard. The wizard has no owner;
// TOwned frees it on return.
std::int32_t TfrmMainWindow::ShowExportWizard(BaseRuntime::IObjectMigrator* migrator) {
    auto exporter = Rtl::Supports<BaseModel::IBatchExporter>(Intf<BaseRuntime::IObjectMigrator>(migrator));
    if (!exporter || FQuiet) return mrCancel;
    Rtl::TOwned<TExportWizard> wizard(Rtl::New<TExportWizard>(nullptr));
    wizard->SetExporter(exporter.get());
    return fMainDialogs::Execute(wizard.get());
}

void TfrmMainWindow::Subscribe(bool on) {
    // FSubscribed makes repeated calls harmless: a second Subscribe(true) would otherwise have
    // each article handled twice.
    if (!FPublisher || on == FSubscribed) return;
    // The handlers are bound anew on each call, so unsubscribing counts on a handler of the same
    // method and window matching the one that was subscribed.
    auto open = BaseRuntime::TArticleHandler::Bind<&TfrmMainWindow::HandleOpenObject>(this);
    auto navOpen = BaseRuntime::TArticleHandler::Bind<&TfrmMainWindow::HandleNavOpenObject>(this);
    auto qaas = BaseRuntime::TArticleHandler::Bind<&TfrmMainWindow::HandleQAASArticle>(this);
    if (on) {
        FPublisher->Subscribe("AUT_ZDAPPLICATION", "ART_OPENOBJECT", open);
        FPublisher->Subscribe("AUT_NavApp", "ART_OPENOBJECT", navOpen);
        // The "*" brings in every article of this author; HandleQAASArticle picks out the ones it
        // knows by name.
        FPublisher->Subscribe("QAAS", "*", qaas);
    } else {
        FPublisher->Unsubscribe("AUT_ZDAPPLICATION", "ART_OPENOBJECT", open);
        FPublisher->Unsubscribe("AUT_NavApp", "ART_OPENOBJECT", navOpen);
        FPublisher->Unsubscribe("QAAS", "*", qaas);
    }
    FSubscribed = on;
}

// ---- Opened objects

std::string TfrmMainWindow::PaneKeyOf(Rtl::IInterface* object) {
    if (!object) return {};
    Intf<Rtl::IInterface> o(object);
    BaseViews::TPaneFactory& factory = BaseViews::PaneFactory();
    if (Rtl::Supports<BaseViews::IEMReport>(o) && factory.HasPaneForObjectType("Report")) return "Report";
    if (Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(o)) {
        if (Intf<BaseRuntime::IObjectClass> cls = root->GetObjectClass())
            if (factory.HasPaneForObjectType(cls->GetName())) return cls->GetName();
        if (Rtl::TObject* self = root->GetObject()) {
            const std::string native(self->ClassName());
            if (factory.HasPaneForObjectType(native)) return native;
            // A class id registered for the native class names its pane too.
            if (native.size() > 1 && native[0] == 'T' && factory.HasPaneForObjectType(native.substr(1)))
                return native.substr(1);
        }
    }
    return {};
}

// Objects are compared by pointer, not by id or content, so a second instance of the same stored
// object counts as another object and gets its own pane.
IViPane* TfrmMainWindow::PaneOf(Rtl::IInterface* object) {
    Intf<Rtl::IInterface> key(object);
    for (const TOpened& o : FOpened)
        if (o.Object.get() == key.get()) return o.Pane;
    return nullptr;
}

void TfrmMainWindow::ShowPane(IViPane* pane) {
    auto* child = dynamic_cast<BaseViews::IExpChildPane*>(pane);
    if (child) FPanes->ActivatePane(child, true);
}

// Each object has at most one pane: an open one is brought to the front, and a new one is made
// only for an object not yet in FOpened. Null means that there is no object, no registered pane,
// or a made pane that cannot be a child pane.
IViPane* TfrmMainWindow::OpenObjectPane(Rtl::IInterface* object) {
    if (!object) return nullptr;
    // Holds the object for the length of the call, since the caller passes only a plain pointer.
    Intf<Rtl::IInterface> key(object);
    if (IViPane* pane = PaneOf(key.get())) {
        ShowPane(pane);
        return pane;
    }
    const std::string paneKey = PaneKeyOf(key.get());
    if (paneKey.empty()) return nullptr;
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(key);
    int index = -1;
    // Only a root can go through the manager's own creation. Any other object, such as a report
    // that is not a root, has its pane made by the factory, placed by the manager without an
    // object, and then told what to show.
    if (root) {
        index = FPanes->CreatePaneForObject(root.get(), paneKey, "");
    } else {
        IViPane* made = BaseViews::PaneFactory().CreatePane(FPanes, paneKey, "");
        auto* child = dynamic_cast<BaseViews::IExpChildPane*>(made);
        if (!child) {
            // A pane that is no child pane cannot be placed by the manager, so it is freed here
            // rather than left in the window unseen.
            if (made) made->GetPaneControl()->Free();
            return nullptr;
        }
        index = FPanes->InitPane(nullptr, child);
        if (auto* shown = dynamic_cast<TObjectPane*>(child)) shown->SetShownObject(key.get());
    }
    IViPane* pane = dynamic_cast<IViPane*>(FPanes->GetPanes(index));
    if (pane) pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(FApp.get()));
    // Asks the pane to report its end, so that Notification can take it out of FOpened when it is
    // closed by other means than ClosePanes. Otherwise PaneOf would return a pane that is gone.
    if (auto* ui = dynamic_cast<UiKit::TUiComponent*>(pane)) FreeNotification(ui);
    // The entry holds a reference to the object, so the pointer that PaneOf compares stays valid
    // for as long as the entry exists.
    FOpened.push_back({key, pane});
    ShowPane(pane);
    return pane;
}

IViPane* TfrmMainWindow::ActivePane() { return dynamic_cast<IViPane*>(FPanes->GetActivePane()); }

void TfrmMainWindow::ClosePanes() {
    // The list is emptied before the panes are freed: each Free leads to Notification, which
    // erases from FOpened and would upset a loop running over it.
    std::vector<TOpened> opened;
    opened.swap(FOpened);
    for (TOpened& o : opened)
        if (auto* c = dynamic_cast<Rtl::TComponent*>(o.Pane)) c->Free();
}

void TfrmMainWindow::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    if (operation == UiKit::opRemove)
        for (auto it = FOpened.begin(); it != FOpened.end(); ++it)
            if (dynamic_cast<UiKit::TUiComponent*>(it->Pane) == component) {
                FOpened.erase(it);
                break;
            }
    UiKit::TForm::Notification(component, operation);
}

// The second half of opening: the article carries the root, and the pane made for it is handed
// back through the article when it is an editor, so that whoever published it can reach the
// editor.
void TfrmMainWindow::HandleOpenObject(BaseRuntime::IPubArticle* article) {
    auto* open = dynamic_cast<BaseAppViews::TOpenObjectArticle*>(article);
    if (!open) return;
    Intf<BaseStore::IEMRoot> root = open->GetEMRoot();
    if (!root) return;
    IViPane* pane = OpenObjectPane(root.get());
    if (!pane) {
        // Whoever asked (the navigator, an import, a report), the person learns why nothing opened.
        ShowMessageDlg(NoPaneText(root.get()));
        return;
    }
    if (auto* editor = dynamic_cast<BaseViews::IEMObjectEditor*>(pane)) open->SetEditor(editor);
}

// Opens no pane itself. It fetches the node's object and passes it to the application, so an
// object opened from the navigator takes the same way as one opened from elsewhere and arrives in
// HandleOpenObject.
void TfrmMainWindow::HandleNavOpenObject(BaseRuntime::IPubArticle* article) {
    Intf<BaseViews::IViTreeNodeArticle> a =
        Rtl::Supports<BaseViews::IViTreeNodeArticle>(Intf<BaseRuntime::IPubArticle>(article));
    Intf<IEMTreeNode> node = a ? Rtl::Supports<IEMTreeNode>(a->GetViTreeNode()) : nullptr;
    if (!node || node->GetIsFolder() || !FApp) return;
    // Getting the object may fail in the store; the person is told here, and the exception does
    // not travel back through the publisher.
    try {
        Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(node->GetTargetObj());
        if (!root) return;
        FApp->OpenObject(root.get());
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

namespace {
// The kind of an object as the person knows it: its class's description, else its class name.
std::string KindOf(BaseStore::IEMRoot* object) {
    Intf<BaseRuntime::IObjectClass> cls = object ? object->GetObjectClass() : nullptr;
    std::string kind = cls ? cls->GetDescription() : std::string();
    if (kind.empty() && cls) kind = cls->GetName();
    // The last resort, for an object without an object class: its native class name. A null object
    // gives empty text.
    if (kind.empty() && object && object->GetObject()) kind = object->GetObject()->ClassName();
    return kind;
}
} // namespace

std::string TfrmMainWindow::NoPaneText(BaseStore::IEMRoot* object) {
    return "Items of the kind \"" + KindOf(object) + "\" cannot be opened: the program has no window for them yet.";
}

std::string TfrmMainWindow::NoReportText(BaseStore::IEMRoot* object) {
    return "Items of the kind \"" + KindOf(object) + "\" have no report yet.";
}

// ---- Commands

Intf<IEMTreeNode> TfrmMainWindow::SelectedNode() { return Rtl::Supports<IEMTreeNode>(FNavigator->SelectedNode()); }

// A folder is expanded in place. Anything else is activated through the navigator, as if chosen
// there, so there is a single path for opening.
void TfrmMainWindow::OpenSelected() {
    Intf<IEMTreeNode> node = SelectedNode();
    if (!node || !FApp) return;
    if (node->GetIsFolder()) {
        FNavigator->ExpandNode(node.get());
        return;
    }
    FNavigator->ActivateNode(node.get());
}

void TfrmMainWindow::ReportSelected() {
    Intf<IEMTreeNode> node = SelectedNode();
    if (!node || node->GetIsFolder() || !FApp) return;
    try {
        Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(node->GetTargetObj());
        if (!root) return;
        // False from OpenReport means that there is no report for this kind of object; real
        // failures come as exceptions and are shown by the handler below.
        if (!FApp->OpenReport(root.get())) ShowMessageDlg(NoReportText(root.get()));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmMainWindow::BuildToolsMenu() {
    // Runs as the menu opens (its own handler): the menu is filled afresh, never replaced.
    FToolsMenu->Clear();
    // The tools held from the last filling are released together with the items that used them.
    FMenuTools.clear();
    Intf<BaseRuntime::IServiceManager> manager = Services();
    if (!manager) return;
    Intf<IEMTreeNode> node = SelectedNode();
    for (int i = 0; i < manager->GetRegisteredCount(); ++i) {
        Intf<BaseViews::IZDNavToolService> service;
        try {
            service = Rtl::Supports<BaseViews::IZDNavToolService>(manager->GetServices(i));
        } catch (const Rtl::Exception&) {
            // A service that cannot be supplied is passed over, so that one failing service does
            // not cost the menu all the others.
            continue;
        }
        if (!service) continue;
        Intf<BaseViews::IZDNavToolList> tools = service->GetTools();
        for (std::int32_t t = 0; tools && t < tools->GetCount(); ++t) {
            Intf<BaseViews::IZDNavTool> tool = tools->GetItem(t);
            if (!tool) continue;
            // Stays false when the question itself fails, so the tool is still listed but
            // disabled. Without a selected node every navigator tool is disabled this way.
            bool applies = false;
            try {
                applies = node && tool->AppliesTo(node.get()) && tool->GetEnabled();
            } catch (const std::exception& e) {
                ShowError(e);
            }
            FMenuTools.push_back(tool);
            // The handler keeps its own reference to the tool and asks for the selection again at
            // the click, so it works on the node selected then and does nothing if there is none.
            const int index = FToolsMenu->Add(tool->GetCaption(), [this, tool](Rtl::TObject*) {
                Intf<IEMTreeNode> selected = SelectedNode();
                if (!selected) return;
                try {
                    tool->Execute(selected.get());
                } catch (const std::exception& e) {
                    ShowError(e);
                }
            });
            FToolsMenu->Items(index).Enabled = applies;
        }
    }
    // The tool services are asked each time: a service may offer a command only to some users.
    for (int i = 0; i < manager->GetRegisteredCount(); ++i) {
        Intf<BaseModelSupport::IToolService> service;
        try {
            service = Rtl::Supports<BaseModelSupport::IToolService>(manager->GetServices(i));
            if (service) AddToolCommands(service->GetCommands().get(), "");
        } catch (const std::exception& e) {
            ShowError(e);
        }
    }
}

// Walks the command tree depth first and flattens it into one menu. A command "Limits" under
// "Setup" appears as "Setup / Limits". A command without a form factory gets no item, but its
// sub-commands are still visited. A null list ends the recursion.
void TfrmMainWindow::AddToolCommands(BaseModelSupport::ICommandList* commands, const std::string& group) {
    for (std::int32_t i = 0; commands && i < commands->GetCount(); ++i) {
        Intf<BaseModelSupport::ICommand> command = commands->GetCommand(i);
        const std::string caption = group.empty() ? command->GetName() : group + " / " + command->GetName();
        if (command->GetFormFactory())
            FToolsMenu->Add(caption, [this, command](Rtl::TObject*) { RunToolCommand(command.get()); });
        AddToolCommands(command->GetSubCommands().get(), caption);
    }
}

void TfrmMainWindow::RunToolCommand(BaseModelSupport::ICommand* command) {
    // FToolForm doubles as the lock: while one tool form is open, no second one starts.
    if (FQuiet || !command || FToolForm) return;
    // Keeps the command alive while its form is open, since the menu that held it may be filled
    // afresh in the meantime.
    Intf<BaseModelSupport::ICommand> keep(command);
    const BaseModelSupport::TFormFactory factory = command->GetFormFactory();
    if (!factory) return;
    try {
        // The form host's controls are the toolkit's widgets.
        auto controlOf = [](UiKit::TControl* c) { return reinterpret_cast<BaseModelSupport::TUiControl*>(c->Widget()); };
        BaseModelSupport::TUiControl* made = factory(controlOf(this), controlOf(FPaneHost));
        UiKit::TControl* control = made ? UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(made)) : nullptr;
        auto* form = dynamic_cast<UiKit::TForm*>(control);
        if (!form) {
            // The factory may return a control that is no form; it cannot be run modally and is
            // freed here.
            if (control) control->Free();
            return;
        }
        FToolForm = form;
        // Frees the form on every way out, an exception included. The field is cleared before the
        // free, so nobody finds a form there that is being destroyed.
        struct TFreeForm {
            TfrmMainWindow* Window;
            ~TFreeForm() {
                UiKit::TForm* f = std::exchange(Window->FToolForm, nullptr);
                if (f) f->Free();
            }
        } const freeForm{this};
        std::int32_t result = 0;
        BaseViews::ExecuteModal(form, result);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// True only if there is a model service with a macro engine whose active macro is paused. It runs
// on every timer tick, so a missing link or an exception counts as "no" and must not raise a
// message.
bool TfrmMainWindow::CanContinueMacro() {
    try {
        Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
        Intf<BaseModel::IEMMacroEngine> engine = model ? model->GetMacroEngine() : nullptr;
        Intf<BaseModel::IEMMacro> macro = engine ? engine->GetActiveMacro() : nullptr;
        return macro && macro->GetPaused();
    } catch (const std::exception&) {
        return false; // no model service
    }
}

void TfrmMainWindow::ContinueMacro() {
    // Asked again at the click, because the macro may have ended or gone on since the button was
    // last refreshed. It also makes sure that the chain of calls below has met no null just
    // before.
    if (!CanContinueMacro()) return;
    try {
        Intf<BaseModel::IEMMacro> macro = BaseModel::intDUDuvModelSvc::ExpModel()->GetMacroEngine()->GetActiveMacro();
        Rtl::As<BaseModel::IEMMacroImpl>(Intf<Rtl::IInterface>(macro))->Run(false);
    } catch (const std::exception& e) {
        ShowError(e);
    }
    // Refreshes the button at once instead of at the next tick, so that a macro now running is not
    // continued a second time.
    UpdateCommands();
}

void TfrmMainWindow::StartKit() {
    // The hook is called even without an application; the default one then returns without doing
    // anything.
    if (!MainWindowHooks::StartExperimentKit) {
        ShowMessageDlg("The experiment-kit runner is not installed.");
        return;
    }
    try {
        MainWindowHooks::StartExperimentKit(FApp.get(), this);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmMainWindow::ShowAbout() {
    if (FQuiet) return;
    // The global GUI service has precedence; the service manager is asked only when that one is
    // not set.
    Intf<BaseViews::IZD_GUIService> service(GUIService);
    if (!service && BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager())
            service = Rtl::Supports<BaseViews::IZD_GUIService>(manager->GetService(BaseViews::IZD_GUIService::IID));
    Rtl::TClass cls = service ? service->GetAboutDialogClass() : nullptr;
    try {
        Rtl::TOwned<BaseViews::TAboutDialog> dialog;
        if (cls && cls->CanCreate()) {
            Rtl::TObject* made = cls->Create();
            // The class comes from a service and may make something else than an about dialog;
            // such an object is freed and the package's own box is used instead.
            if (auto* about = dynamic_cast<BaseViews::TAboutDialog*>(made))
                dialog.reset(about);
            else if (made)
                made->Free();
        }
        // No family registered one (or it cannot be made): the package's own box.
        if (!dialog) dialog.reset(Rtl::New<TKORALAboutDialog>());
        dialog->Execute();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Called by the timer and after each login, logout and macro step. It only reads states and sets
// captions and enabled flags, so it may run at any time while the controls exist.
void TfrmMainWindow::UpdateCommands() {
    const bool loggedIn = LoggedIn();
    FLoginButton->SetCaption(loggedIn ? "Log Out" : "Log In");
    // Logged out, the node counts as none, whatever the navigator still has selected. "Open" also
    // accepts a folder, which it expands, while "Report" needs an object.
    Intf<IEMTreeNode> node = loggedIn ? SelectedNode() : nullptr;
    if (UiKit::TButton* b = ToolButton("Open")) b->SetEnabled(bool(node));
    if (UiKit::TButton* b = ToolButton("Report")) b->SetEnabled(node && !node->GetIsFolder());
    // The tool services' commands need no node; the navigator tools are disabled in the menu without one.
    if (UiKit::TButton* b = ToolButton("Tools")) b->SetEnabled(loggedIn);
    if (UiKit::TButton* b = ToolButton("Run Kit...")) b->SetEnabled(loggedIn);
    if (UiKit::TButton* b = ToolButton("Cont. Macro")) b->SetEnabled(CanContinueMacro());
}

void TfrmMainWindow::ShowError(const std::exception& e) { ShowMessageDlgOf(e.what(), 1, QF::mbOK); }

// ---- Login

bool TfrmMainWindow::LoggedIn() {
    Intf<BaseRuntime::IQALoginContext> context = FApp ? FApp->GetLoginContext() : nullptr;
    return context && context->GetLoggedIn();
}

bool TfrmMainWindow::LogIn() {
    // Already logged in counts as success without a dialog; a quiet window or one without an
    // application gives false.
    if (FQuiet || !FApp || LoggedIn()) return !FQuiet && LoggedIn();
    Intf<BaseStore::IPersistenceMgr> mgr = FApp->GetPersistenceMgr();
    if (!mgr || !BaseRuntime::NelkoInstalled()) {
        ShowMessageDlg("No persistence service is loaded: there is nothing to log on to.");
        return false;
    }
    // The context is held here as well: the program may end (and the window let go of it) while the login
    // dialog is open.
    Intf<BaseRuntime::IQALoginContext> context;
    try {
        context = BaseRuntime::Nelko()->GetQAAS()->CreateLoginContext(mgr->GetLoginContextName());
        FLoginContext = context;
        // Login calls this handler back for the dialog, so it must be set before. It is made for
        // this window and is therefore taken off the context again on both ways out, after success
        // and after an exception.
        Intf<BaseRuntime::IQALoginHandler> handler(Rtl::New<TLoginDialogHandler>(this));
        context->SetLoginHandler(handler.get());
        context->Login();
        context->SetLoginHandler(nullptr);
    } catch (const std::exception& e) {
        if (context) context->SetLoginHandler(nullptr);
        if (!FQuiet) ShowError(e);
    }
    // The window may have gone quiet while the dialog was open; the commands are then left alone
    // and the login counts as not done.
    if (FQuiet) return false;
    UpdateCommands();
    return LoggedIn();
}

void TfrmMainWindow::LogOut() {
    Intf<BaseRuntime::IQALoginContext> context = FApp ? FApp->GetLoginContext() : nullptr;
    // The context kept from LogIn stands in when the application no longer gives one, so a login
    // made by this window can still be ended.
    if (!context) context = FLoginContext;
    try {
        if (context && context->GetLoggedIn()) context->Logout();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    UpdateCommands();
}

void TfrmMainWindow::HandleQAASArticle(BaseRuntime::IPubArticle* article) {
    const std::string name = article->GetName();
    if (name == "ART_QAAS_LOGIN") {
        // The tree is rebuilt first, as what it shows depends on who is logged in; then the
        // window's stored geometry is applied.
        FNavigator->Rebuild();
        RestoreGeometry();
        // Offered once the login is through; a window gone by then offers nothing.
        if (Widget()->isVisible())
            Core::post([this, alive = std::weak_ptr<int>(FAlive)] {
                if (alive.lock()) OfferBackupRecovery();
            });
    } else if (name == "ART_QAAS_BEFORE_LOGOUT") {
        // Done before the logout, while the user's settings and the objects in the panes are still
        // within reach of the login.
        SaveGeometry();
        ClosePanes();
    } else if (name == "ART_QAAS_LOGOUT") {
        // Closes what was opened since, or everything if no article came before the logout; with
        // an empty list it does nothing.
        ClosePanes();
        FNavigator->Rebuild();
    }
    UpdateCommands();
}

// True only when a recovered experiment was passed on to be opened. No backup, a refusal, a backup
// without an experiment and an error all give false.
bool TfrmMainWindow::OfferBackupRecovery() {
    if (!FApp) return false;
    try {
        if (!FApp->AutoBackupExists()) return false;
        if (!AskYesNo("The program found the backup of a run that did not end. Do you want to recover its "
                      "experiment?")) {
            // A refused backup is reset, so that the same question does not come again at the next
            // login.
            FApp->ResetRecovery();
            return false;
        }
        FApp->CheckForAutoBackup();
        Intf<BaseModel::IEMExperiment> experiment = FApp->GetRecoveredExperiment();
        Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(experiment));
        if (!root) {
            ShowMessageDlg("The backup holds no experiment that could be recovered.");
            return false;
        }
        FApp->OpenObject(root.get());
        return true;
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
}

void TfrmMainWindow::RestoreGeometry() {
    try {
        Intf<BaseModel::IZDFormPropertyMgr> forms = BaseModel::intFormProperties::FormPropertyMgr();
        // The adapter lives only for this call and presents the window to the property manager.
        // The window also passes itself as property-aware, which is how LoadFormProperty gets to
        // add the navigator panel's share.
        BaseAppViews::TUiKitForm adapter(this, true, static_cast<BaseModel::IZDFormPropertyAware*>(this));
        forms->RestoreForm(&adapter);
    } catch (const std::exception& e) {
        if (BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
                handler->SilentError(0, BaseRuntime::NelkoES_Info, e.what(), 0);
    }
}

void TfrmMainWindow::SaveGeometry() {
    try {
        Intf<BaseModel::IZDFormPropertyMgr> forms = BaseModel::intFormProperties::FormPropertyMgr();
        // The counterpart of RestoreGeometry, built with the same arguments so that what is saved
        // here is found again there.
        BaseAppViews::TUiKitForm adapter(this, true, static_cast<BaseModel::IZDFormPropertyAware*>(this));
        forms->SaveForm(&adapter);
        // Stored now: the user's own saving at the logout may have run before this.
        forms->SaveFormPreferences();
    } catch (const std::exception& e) {
        if (BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
                handler->SilentError(0, BaseRuntime::NelkoES_Info, e.what(), 0);
    }
}

// Adds the navigator panel to the form's stored properties; SaveFormProperty has to wrap the same
// panel for the two to match.
void TfrmMainWindow::LoadFormProperty(BaseModel::IZDFormProperty* property) {
    BaseAppViews::TUiKitSplitPanel panel(FLeft);
    property->HelperLoadSplitterPanel(&panel);
}

void TfrmMainWindow::SaveFormProperty(BaseModel::IZDFormProperty* property) {
    BaseAppViews::TUiKitSplitPanel panel(FLeft);
    property->HelperSaveSplitterPanel(&panel);
}

bool TfrmMainWindow::CloseQuery() {
    // The panes are asked first, and a single refusal keeps the window open before the form's own
    // check is even made.
    if (!FPanes->CloseQuery()) return false;
    return UiKit::TForm::CloseQuery();
}

void TfrmMainWindow::DoClose() {
    // The window closed by the person ends the program; a window made by a test only hides.
    UiKit::TForm::DoClose();
    if (EndsProgram && Rtl::Application()) Rtl::Application()->Terminate();
}

// ---- The hooks' dialogs

void TfrmMainWindow::Quiesce() {
    // Set before the dialogs are cancelled: the code that was waiting on them goes on afterwards
    // and must not open the next one. Nothing in this class sets it back.
    FQuiet = true;
    fMainDialogs::CancelAllDialogs();
    // A tool form is a foreign form held in FToolForm, so it is closed separately; RunToolCommand
    // then frees it as its modal loop ends.
    if (FToolForm) FToolForm->Close();
}

void TfrmMainWindow::ShowMessageDlg(const std::string& message) {
    ShowMessageDlgOf(message, static_cast<std::int32_t>(QF::TMsgDlgType::Information), QF::mbOK);
}

void TfrmMainWindow::ShowMessageListDlg(const std::string& summary, const std::vector<std::string>& lines) {
    if (FQuiet) return;
    Rtl::TOwned<TfrmMessageList> dialog(Rtl::New<TfrmMessageList>(this));
    dialog->Setup(fMainDialogs::CaptionOfType(static_cast<std::int32_t>(QF::TMsgDlgType::Information)), summary, lines);
    dialog->ShowModal();
}

// Only an explicit Yes gives true. Closing the dialog and a quiet window, which answers mrCancel,
// both count as No.
bool TfrmMainWindow::AskYesNo(const std::string& question) {
    return ShowMessageDlgOf(question, static_cast<std::int32_t>(QF::TMsgDlgType::Confirmation),
                            QF::mbYes | QF::mbNo) == QF::mrYes;
}

// The one place where message boxes are made, so the quiet test here covers ShowMessageDlg,
// AskYesNo, ShowError and DisplayErrorItem as well.
std::int32_t TfrmMainWindow::ShowMessageDlgOf(const std::string& message, std::int32_t dlgType, std::int32_t buttons) {
    if (FQuiet) return QF::mrCancel;
    Rtl::TOwned<TfrmMessage> dialog(Rtl::New<TfrmMessage>(this));
    dialog->Setup(fMainDialogs::CaptionOfType(dlgType), message, static_cast<unsigned>(buttons));
    return dialog->ShowModal();
}

void TfrmMainWindow::DisplayErrorItem(BaseRuntime::INelkoLogItem* item) {
    if (!item) return;
    ShowMessageDlgOf(item->GetAsString(), static_cast<std::int32_t>(QF::TMsgDlgType::Error), QF::mbOK);
}

// Null stands for both a cancelled dialog and a quiet window; callers treat it as "nothing
// chosen".
Intf<IEMTreeNode> TfrmMainWindow::SelectNodeDlg(const std::vector<std::string>& classes, const std::string& title,
                                                const std::string& initialPath) {
    if (FQuiet) return nullptr;
    Rtl::TOwned<TfrmSelectNode> dialog(Rtl::New<TfrmSelectNode>(this));
    dialog->Setup(FApp.get(), classes, title, initialPath, false, "");
    if (fMainDialogs::Execute(dialog.get()) != mrOk) return nullptr;
    return dialog->Selected();
}

// The name goes both ways: it fills the dialog's name field and is overwritten only after OK, so a
// cancelled dialog leaves the caller's text as it was.
Intf<IEMTreeNode> TfrmMainWindow::SelectNodeForSaveDlg(std::string& objectName, BaseRuntime::IObjectClass* cls,
                                                       const std::string& title) {
    if (FQuiet) return nullptr;
    Rtl::TOwned<TfrmSelectNode> dialog(Rtl::New<TfrmSelectNode>(this));
    std::string start;
    if (cls && FApp)
        if (Intf<IEMTreeNode> folder = FApp->FindDefaultFolderNode(cls->GetName())) start = folder->GetPath();
    dialog->Setup(FApp.get(), {"Folder"}, title, "", true, objectName);
    // Comes after Setup, since the path can only be selected once the dialog has been given its
    // application and its tree.
    if (!start.empty()) dialog->SelectPath(start);
    if (fMainDialogs::Execute(dialog.get()) != mrOk) return nullptr;
    objectName = dialog->ObjectName();
    return dialog->Selected();
}

Intf<BaseStore::IEMPersistent> TfrmMainWindow::SelectQueryResultDlg(BaseStore::IQueryResults* results,
                                                                    const std::string& title,
                                                                    const std::string& description) {
    if (FQuiet) return nullptr;
    Rtl::TOwned<TfrmQueryResults> dialog(Rtl::New<TfrmQueryResults>(this));
    dialog->Setup(results, title, description);
    if (fMainDialogs::Execute(dialog.get()) != mrOk) return nullptr;
    // The dialog returns only a proxy of the stored object; the object itself is loaded below by
    // its id. A failure while loading is not caught here and reaches the caller.
    Intf<BaseStore::IPersistentProxy> proxy = dialog->Chosen();
    if (!proxy || !FApp) return nullptr;
    Intf<BaseStore::IPersistenceMgr> mgr = FApp->GetPersistenceMgr();
    if (!mgr) return nullptr;
    return Rtl::Supports<BaseStore::IEMPersistent>(mgr->LoadObject(proxy->GetObjectId()));
}

} // namespace BasePanes
