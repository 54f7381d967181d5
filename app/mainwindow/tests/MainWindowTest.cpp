// The main window offscreen on a real Vantor4 in the test's process over an embedded store: the login and the
// navigator's tree, objects opened in their panes, the hooks' dialogs answered from inside their modal loops, a
// report previewed and exported, the tools menu, the kit and problem-report hooks, the recovery of a backup at
// login, the geometry kept per user, and the GUI service with its unattended session.

#include "app/mainwindow/fMainDialogs.h"
#include "app/mainwindow/fMainWindow.h"
#include "app/mainwindow/fNavigatorPane.h"
#include "app/mainwindow/fObjectPanes.h"
#include "app/mainwindow/impZDGUIService.h"
#include "app/application/impZDApplicationSvc.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fBaseExportPane.h"
#include "app/basepanes/fBasePane.h"
#include "app/basepanes/fObjectDialogs.h"
#include "app/intZDGUI.h"
#include "app/navtools/fBaseProblemReport.h"
#include "app/navtools/impProblemReport.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/base/objects/QblForms.h"
#include "instrument/impZDRun.h"
#include "model/impDUDuvModel.h"
#include "platform/ui/reportkit/Devices.h"
#include "model/impTemperatureLog.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/support/impToolService.h"
#include "model/support/impZDXMLImpExpService.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/impVantor2Database.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/intSummaries.h"
#include "model/intZDMacro.h"
#include "platform/core/MainLoop.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/BuildInfo.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Dialogs.h"
#include "ui/reports/testsupport/ReportFakes.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

namespace MainWindowTests {

using namespace BasePanes;
using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

// ---- Objects and panes of the tests' own

class TMwTestDoc : public BaseModel::TEMPersistent {
    TN_CLASS(TMwTestDoc, BaseModel::TEMPersistent)
};
// The registrars in this part are namespace-scope constants, so they run during static
// initialisation, before any fixture starts a store. Their value is never read; constructing them
// is what matters.
const Rtl::TClassRegistrar RegisterDoc(TMwTestDoc::StaticClass());
// The first string is the id that StoredDoc, Stored, the macro source and the pane registration
// use to reach this class. The second is the wording that comes back in the "have no report yet"
// message and as a type caption in the export wizard, so changing either string means changing
// those tests too.
const BaseModel::TModelClassIdsRegistrar DocClassIds({{"MwTestDoc", "main window test document", "Other",
                                                       &TMwTestDoc::StaticClass()}});

// A stored kind no pane is registered for.
class TMwTestNote : public BaseModel::TEMPersistent {
    TN_CLASS(TMwTestNote, BaseModel::TEMPersistent)
};
const Rtl::TClassRegistrar RegisterNote(TMwTestNote::StaticClass());
// The kind's wording is quoted in full in the message expected when "Open" is pressed on a note.
// The id has no entry among the pane registrars below, and that absence is what the test relies
// on.
const BaseModel::TModelClassIdsRegistrar NoteClassIds({{"MwTestNote", "main window test note", "Other",
                                                        &TMwTestNote::StaticClass()}});

// An experiment over the instrument model's run (the backup's object).
class TMwTestExperiment : public BaseModel::TEMExperiment {
    TN_CLASS(TMwTestExperiment, BaseModel::TEMExperiment)
protected:
    // The run is made by the model service under the id "EMRun", with this experiment passed along
    // as AsEMRoot(). The cast to IBaseRun fixes the type handed back to the base class.
    Intf<BaseModel::IBaseRun> InstantiateRunObject() override {
        return Rtl::As<BaseModel::IBaseRun>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMRun", AsEMRoot(), "Run"));
    }
};
const Rtl::TClassRegistrar RegisterExperiment(TMwTestExperiment::StaticClass());
const BaseModel::TModelClassIdsRegistrar ExperimentClassIds(
    {{"MwTestExperiment", "main window test experiment", "Experiment", &TMwTestExperiment::StaticClass()}});
// Nothing reads this constant. Initialising it refers to the class, which makes the linker take in
// the code that defines StaticClass() when that code sits in a static library, together with the
// registrations that live beside it. Removing it as unused could leave the object-file service
// unknown at run time.
[[maybe_unused]] const Rtl::TClass ObjectFileService = &BaseModelSupport::TZDXMLImportExportService::StaticClass();
// The run class of the experiment comes with the instrument model's package.
[[maybe_unused]] const Rtl::TClass RunClass = &DeviceModel::impZDRun::TEMRun::StaticClass();

// The test pane: it counts its transfers.
class TMwTestPane : public TObjectPane {
    // One pane class serves both registered kinds. Tests recognise it by a dynamic_cast on the
    // active pane and then ask it for the object it shows.
    TN_CLASS(TMwTestPane, TObjectPane)
public:
    using TObjectPane::TObjectPane;
    // The base method is not called, so nothing is copied into controls. A count of 1 after
    // opening shows that the window asked for the transfer exactly once.
    void TransferFromObject() override { ++Transfers; }
    int Transfers = 0;
};
const TPaneClassRegistrar RegisterTestPane(UiKit::ComponentClass<TMwTestPane>(), "MwTestDoc", "Test document");
// The backup test needs this entry: a recovered experiment is expected to appear in a TMwTestPane,
// and without a pane registered for its id there would be none to find.
const TPaneClassRegistrar RegisterExperimentPane(UiKit::ComponentClass<TMwTestPane>(), "MwTestExperiment",
                                                 "Test experiment");

// A navigator tool service: one tool for objects, one for folders.
class TMwTool : public Rtl::TInterfacedObject, public IZDNavTool {
    TN_CLASS(TMwTool, Rtl::TInterfacedObject, IZDNavTool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TMwTool(std::string caption, bool folders) : FCaption(std::move(caption)), FFolders(folders) {}
    std::string GetCaption() override { return FCaption; }
    void Execute(IEMTreeNode* node) override { Executed.push_back(FCaption + ":" + node->GetName()); }
    bool ShowsDialog() override { return false; }
    // A missing node gives false because the null test comes first. Otherwise the node's folder
    // state must equal the flag: for the document "Doc 3", GetIsFolder() is false, so the tool
    // made with false applies and the one made with true does not.
    bool AppliesTo(IEMTreeNode* node) override { return node && node->GetIsFolder() == FFolders; }
    bool GetEnabled() override { return true; }
    // The log is shared by the instances because the service below makes a new tool for every
    // GetItem call, so a per-object log would be lost with its tool. It also survives from test to
    // test, which is why tests clear it before they read it.
    static inline std::vector<std::string> Executed;

private:
    std::string FCaption;
    bool FFolders;
};

// The service acts as its own tool list, so GetTools hands out another interface of the same
// object rather than a separate list.
class TMwToolService : public BaseRuntime::TService, public IZDNavToolService, public IZDNavToolList {
    TN_CLASS(TMwToolService, BaseRuntime::TService, IZDNavToolService, IZDNavToolList)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    Intf<IZDNavToolList> GetTools() override { return Intf<IZDNavToolList>(static_cast<IZDNavToolList*>(this)); }
    std::int32_t GetCount() override { return 2; }
    // A new tool is built on each call, so callers cannot rely on getting the same object twice.
    // Index 0 gives the tool for objects and index 1 the one for folders; GetCount limits the
    // range to these two.
    Intf<IZDNavTool> GetItem(std::int32_t index) override {
        return Intf<IZDNavTool>(Rtl::New<TMwTool>(index == 0 ? "Object Tool" : "Folder Tool", index == 1));
    }
};
// The alias is the name under which MainWindowStore::SetUp asks the harness to load this service;
// the two spellings have to agree.
const Rtl::TClassAliasRegistrar RegisterTools(TMwToolService::StaticClass(), "MwTestNavTools");

// A tool service with one command and a group of one; the command's form notes what it was made with.
class TMwToolForm : public UiKit::TForm {
    TN_CLASS(TMwToolForm, UiKit::TForm)
public:
    using UiKit::TForm::TForm;
    // Set by MakeForm and cleared on destruction, so a timer callback inside the modal loop can
    // find the form that the window is showing. Null means that no such form is alive.
    static inline TMwToolForm* Shown = nullptr;
    // The count runs on for the whole process. A test takes its value first and compares against
    // that, not against zero.
    static inline int Freed = 0;
    static inline QWidget* Parent = nullptr;
    // Destruction is counted here to prove that the window frees a form once it has closed. The
    // pointer is cleared only when it still names this form, so the end of an older form cannot
    // wipe out the record of a newer one.
    void BeforeDestruction() override {
        ++Freed;
        if (Shown == this) Shown = nullptr;
        UiKit::TForm::BeforeDestruction();
    }
};

class TMwToolCommands : public BaseRuntime::TService, public BaseModelSupport::IToolService {
    TN_CLASS(TMwToolCommands, BaseRuntime::TService, BaseModelSupport::IToolService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // Every call builds a new list. Joined to the two navigator tools, it makes a menu of four:
    // indexes 0 and 1 are the tools, 2 is "Bench Tool" and 3 is the group's command, shown as
    // "Group / Inner Tool".
    Intf<BaseModelSupport::ICommandList> GetCommands() override {
        using BaseModelSupport::TFormFactory;
        Intf<BaseModelSupport::ICommandList> list(Rtl::New<BaseModelSupport::TCommandList>());
        list->NewCommand("Bench Tool", TFormFactory::Bind<&TMwToolCommands::MakeForm>(this), "The bench's tool");
        // The group gets an empty factory, as it opens no form itself. Its caption shows up in the
        // menu as the prefix of the command inside it, not as an item of its own.
        Intf<BaseModelSupport::ICommandList> group = list->NewCommand("Group", {}, "")->GetSubCommands();
        group->NewCommand("Inner Tool", TFormFactory::Bind<&TMwToolCommands::MakeForm>(this), "");
        return list;
    }
    // Owner and parent arrive as opaque control pointers that are really QWidgets, hence the casts
    // in both directions. The owner is turned back into its control to become the form's owner,
    // while the parent is merely noted for the test. What is returned is the form's widget, not
    // the form object.
    BaseModelSupport::TUiControl* MakeForm(BaseModelSupport::TUiControl* owner, BaseModelSupport::TUiControl* parent) {
        TMwToolForm::Parent = reinterpret_cast<QWidget*>(parent);
        auto* form = Rtl::New<TMwToolForm>(UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(owner)));
        form->SetCaption("Bench Tool");
        TMwToolForm::Shown = form;
        return reinterpret_cast<BaseModelSupport::TUiControl*>(form->Widget());
    }
};
const Rtl::TClassAliasRegistrar RegisterToolCommands(TMwToolCommands::StaticClass(), "MwTestToolCommands");

// ---- Helpers

// Runs the answer once the innermost modal dialog runs its loop (a queued call inside that loop).
void WhenModal(std::function<void(UiKit::TForm*)> answer) {
    auto attempts = std::make_shared<int>(0);
    // The function object refers to itself weakly and the pending timer holds the strong
    // reference. A strong capture of itself would form a cycle that is never released; this way
    // the poll is freed as soon as no further round is queued.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, attempts, weak = std::weak_ptr<std::function<void()>>(poll)] {
        UiKit::TForm* form = fMainDialogs::ActiveDialog();
        if (form) {
            answer(form);
            return;
        }
        // With 10 ms between rounds, 500 rounds give a dialog about five seconds to appear. After
        // that the poll ends quietly without calling the answer, so the test has to notice the
        // missing result through its own checks.
        if (++*attempts > 500) return;
        if (auto again = weak.lock()) QTimer::singleShot(10, [again] { (*again)(); });
    };
    // The first round is queued, not run here, so it fires in the next event loop to turn. When
    // the caller goes straight on to open a dialog, that is the dialog's own loop.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// An object that does not offer IEMNamedObject gives an empty string, so a comparison with an
// expected name fails plainly instead of going through a null interface.
std::string NameOf(const Intf<IEMRoot>& object) {
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(object);
    return named ? named->GetName() : std::string();
}

// The folder lies under the working directory of the test run. Creating it again when it exists is
// no error, so every picture can ask for it without a check.
std::filesystem::path ShotFolder() {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "mainwindow";
    std::filesystem::create_directories(folder);
    return folder;
}

// The widget is rendered into a pixmap, which works on the offscreen platform too. The pictures
// are for a person to look at; no expectation depends on them.
void Shot(UiKit::TControl* control, const std::string& name) {
    control->Widget()->grab().save(QString::fromStdString((ShotFolder() / name).string()));
}

// The command goes through the shell, so callers put quotes around the paths they pass. Standard
// output alone is captured: a program that is not installed yields an empty string, and the
// caller's search for its text then fails.
std::string RunTool(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// Types the text into the field as a person does: the field takes the focus, its text is selected and typed over.
void TypeInto(QLineEdit* field, const std::string& text) {
    field->setFocus(Qt::OtherFocusReason);
    auto key = [field](int code, Qt::KeyboardModifiers modifiers, const QString& typed) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, typed);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, typed);
        QCoreApplication::sendEvent(field, &release);
    };
    // Ctrl+A selects what the field holds, so the first typed character replaces it. Without this,
    // typing "Lab 2" into a field showing "Lab" would add to the old text.
    key(Qt::Key_A, Qt::ControlModifier, QString());
    for (char ch : text) {
        const bool upper = ch >= 'A' && ch <= 'Z';
        // Qt's letter key codes equal the capital letters, so 'd' becomes Key_D by its distance
        // from 'a', while 'A', digits and signs such as '#' already equal their codes. Capitals
        // also carry Shift. The text inserted comes from the third argument, and one char per
        // character means that this works for plain ASCII.
        const int code = ch >= 'a' && ch <= 'z' ? ch - 'a' + Qt::Key_A : static_cast<unsigned char>(ch);
        key(code, upper ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(ch)));
    }
}

// The label's text as a person reads it (the marks of its keys left out).
std::string ShownText(const QLabel* label) { return label->text().remove('&').toStdString(); }

// The field a person takes for a label's: the line edit right under it, overlapping it sideways.
QLineEdit* FieldUnder(const QLabel* label) {
    for (QLineEdit* field : label->parentWidget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        const QRect l = label->geometry(), f = field->geometry();
        if (field->isVisible() && f.top() == l.bottom() + 1 && f.left() < l.right() && l.left() < f.right())
            return field;
    }
    return nullptr;
}

// The popup menus the window has (its own and those of its parts).
void CollectMenus(Rtl::TComponent* owner, std::vector<UiKit::TPopupMenu*>& menus) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        Rtl::TComponent* c = owner->Components(i);
        if (auto* menu = dynamic_cast<UiKit::TPopupMenu*>(c)) menus.push_back(menu);
        CollectMenus(c, menus);
    }
}

class MainWindowStore : public ::testing::Test {
protected:
    // The harness supplies the store, its services and the temporary folder that the rest of the
    // fixture builds on, so it is started before the application and stopped after it.
    ModelTest::TStoreHarness Store;
    Intf<BaseAppViews::TEMApplication> App;
    TfrmMainWindow* Window = nullptr;
    // The size the window asks for as it opens, before the screen has its say.
    QSize AskedSize;
    // Extra services for a derived fixture. They must be filled in its constructor, because SetUp
    // reads the list when it starts the store and later additions would have no effect.
    std::vector<std::string> Services;
    std::string BackupFolder;

    // The order matters: settings first, then the store with its services, then the application,
    // and the window last, since each step uses the one before it. GoogleTest runs this afresh for
    // every test, so no window or store is shared between tests.
    void SetUp() override {
        ReportsTestSupport::TReportService::Directory = ReportsTestSupport::TemplateFolder();
        TReportBuilderIntf::ClearReportDirectory();
        BackupFolder = Store.Temp.File("backup");
        std::filesystem::create_directories(BackupFolder);
        // The backup test writes its acquisition and temperature files into this folder by hand
        // and looks for the application's own backup file there, so the setting and BackupFolder
        // must name the same path.
        Store.Framework.ConfigFolder("KORAL_Experiment_Model")->SetValueByName("BackupDir", BackupFolder);
        std::vector<std::string> services = {"TestReportService", "KORAL_RptExport", "MwTestNavTools", "KORAL_XML_ImpExp"};
        services.insert(services.end(), Services.begin(), Services.end());
        Store.Start(services);
        // NewApp is virtual and is called here, not in a constructor, so a derived fixture's
        // override takes effect. The interface variable then keeps the application alive, while
        // the window is given a bare pointer.
        App = Intf<BaseAppViews::TEMApplication>(NewApp());
        App->Initialize();
        App->Loaded();
        Window = Rtl::New<TfrmMainWindow>(nullptr);
        Window->SetApplication(App.get());
        AskedSize = Window->Widget()->size();
        Window->Show();
    }
    // Taken down in the reverse of the order in SetUp: the window goes before the application it
    // points to, and the application shuts down before the store beneath it stops. The null checks
    // cover a SetUp that ended early.
    void TearDown() override {
        if (Window) Window->Free();
        Window = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        Store.Stop();
        TReportBuilderIntf::ClearReportDirectory();
    }
    // Changes in the store reach the window through queued work, so each round drains the core
    // queue and Qt's events before it tests the condition. With up to 200 rounds and 25 ms between
    // them, it waits about five seconds before it gives up with false. A condition that already
    // holds still costs one round of processing.
    template <class F>
    bool Eventually(F condition) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            Core::processPending();
            QCoreApplication::processEvents();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The new object is put into the folder and then looked up again by name, so the caller gets
    // the folder's entry, with its ids, rather than the loose object. The matching tree path is
    // "Data/Work/" plus the name.
    Intf<IObjectEntry> StoredDoc(const std::string& name) {
        Intf<IFolder> work = Store.Folder("Data/Work");
        Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("MwTestDoc", nullptr, name);
        work->AddEntry(made.get(), "");
        return Rtl::As<IObjectEntry>(work->GetEntryByName(name));
    }
    // Gives the navigator's node for a slash-separated path. Tests check the result before use,
    // because an object stored a moment ago may not have reached the tree yet.
    Intf<IViTreeNode> Node(const std::string& path) { return Window->Navigator()->NodeOfPath(path); }
    virtual BaseAppViews::TEMApplication* NewApp() { return Rtl::New<BaseAppViews::TEMApplication>(); }
};

// An application whose notes have a report (a document standing in for it); nothing else has one.
class TMwReportingApp : public BaseAppViews::TEMApplication {
    TN_CLASS(TMwReportingApp, BaseAppViews::TEMApplication)
protected:
    // No object, no class or any other kind gives null, which leads the window to say that the
    // kind has no report. A note gets a new, unstored document named "Report"; a pane is
    // registered for documents, so that report can open although the note itself cannot.
    Intf<IEMRoot> GetReportFor(IEMRoot* object) override {
        Intf<BaseRuntime::IObjectClass> cls = object ? object->GetObjectClass() : nullptr;
        if (!cls || cls->GetName() != "MwTestNote") return nullptr;
        return Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("MwTestDoc", nullptr, "Report"));
    }
};

class MainWindowReports : public MainWindowStore {
protected:
    BaseAppViews::TEMApplication* NewApp() override { return Rtl::New<TMwReportingApp>(); }
};

// ---- Login and tree

TEST_F(MainWindowStore, TheLoginShowsTheFoldersAndTheTreeFollowsTheNavigator) {
    // Nothing is listed before a user has logged in, and the kit command is off. These two checks
    // are the baseline for the changes below.
    EXPECT_TRUE(Window->Navigator()->TopNames().empty());
    EXPECT_FALSE(Window->ToolButton("Run Kit...")->Enabled());
    // The window's own login (the tests' authenticator of the harness takes it without a dialog).
    Store.Authenticator->LoginName = "admin";
    Window->LoginButton()->Click();
    ASSERT_TRUE(Window->LoggedIn());
    EXPECT_EQ(Window->LoginButton()->Caption(), "Log Out");
    const std::vector<std::string> top = Window->Navigator()->TopNames();
    ASSERT_FALSE(top.empty());
    EXPECT_NE(std::find(top.begin(), top.end(), "Data"), top.end());
    // The instrument folder is hidden at the login.
    EXPECT_EQ(std::find(top.begin(), top.end(), "Instruments"), top.end());
    // The buttons' states are brought up to date by this call, so the test makes it before it
    // reads Enabled() rather than waiting for the window to refresh itself.
    Window->UpdateCommands();
    EXPECT_TRUE(Window->ToolButton("Run Kit...")->Enabled());
    // Opening a folder loads it; an object stored afterwards appears by the navigator's article.
    Intf<IViTreeNode> work = Node("Data/Work");
    ASSERT_TRUE(work);
    // The folder is empty at this point, so the name that turns up afterwards can only come from
    // the change notice and not from the first load.
    EXPECT_TRUE(Window->Navigator()->ChildNames(work.get()).empty());
    StoredDoc("Plate A");
    ASSERT_TRUE(Eventually([&] {
        const auto names = Window->Navigator()->ChildNames(work.get());
        return std::find(names.begin(), names.end(), "Plate A") != names.end();
    }));
    // Renamed and removed in the store: the item follows.
    Intf<IFolder> folder = Store.Folder("Data/Work");
    // The entry is looked up by its old name first. The check that follows compares the whole
    // child list, so it also proves that "Plate A" is gone and that "Plate B" was not added beside
    // it.
    folder->RenameEntry(folder->GetEntryByName("Plate A").get(), "Plate B");
    ASSERT_TRUE(Eventually([&] { return Window->Navigator()->ChildNames(work.get()) == std::vector<std::string>{"Plate B"}; }));
    // The selection moves the navigator.
    Intf<IViTreeNode> doc = Node("Data/Work/Plate B");
    ASSERT_TRUE(doc);
    Window->Navigator()->SelectNode(doc.get());
    EXPECT_EQ(App->GetNavigator()->GetSelected().get(), doc.get());
    Window->UpdateCommands();
    EXPECT_TRUE(Window->ToolButton("Report")->Enabled());
    Shot(Window, "main-window-tree.png");
    // The logout empties the tree.
    Window->LoginButton()->Click();
    EXPECT_FALSE(Window->LoggedIn());
    EXPECT_EQ(Window->LoginButton()->Caption(), "Log In");
    // The old node is still held here, which makes it possible to ask whether the navigator has
    // dropped its item.
    EXPECT_TRUE(Eventually([&] { return !Window->Navigator()->HasItem(work.get()); }));
}

TEST_F(MainWindowStore, TheLoginDialogAnswersTheAuthenticatorsCallbacks) {
    Intf<BaseRuntime::IQAAS> qaas = BaseRuntime::Nelko()->GetQAAS();
    struct TCase {
        bool confirm;
        std::int32_t confirmation;
        const char* known;  // the name the callback already has
        const char* typeIn; // where typing starts
    };
    // Each label names the field right under it and takes the focus there; what the person types there reaches
    // the callback of that label's kind.
    const std::vector<std::string> captions = {"User name:", "Password:", "Log on to:"};
    // Two runs of the dialog. In the first the name is known, OK is pressed, and the callbacks
    // must receive what was typed. In the second no name is known and Cancel is pressed, so each
    // callback must keep the value it had before, although the same text was typed.
    for (const TCase c : {TCase{true, 1, "operator", "Password:"}, TCase{false, 0, "", "User name:"}}) {
        SCOPED_TRACE(c.confirm);
        Intf<BaseRuntime::IQANameCallback> name = qaas->CreateNameCallback();
        name->SetName(c.known);
        Intf<BaseRuntime::IQAPasswordCallback> password = qaas->CreatePasswordCallback();
        Intf<BaseRuntime::IQAServerCallback> server = qaas->CreateServerCallback();
        server->SetServer("Lab");
        Intf<BaseRuntime::IQAConfirmationCallback> confirm = qaas->CreateConfirmationCallback();
        // Starts at -1, which neither ending of the dialog produces, so both the 1 for OK and the
        // 0 for Cancel are shown to have been written by the handler.
        confirm->SetConfirmation(-1);
        std::map<std::string, std::string> shown;
        std::vector<std::string> labels;
        std::string passwordShown;
        qsizetype passwordMarks = 0;
        bool masked = false;
        // Kept apart from the callback below because a failing ASSERT returns from the enclosing
        // function. Here it leaves just this lambda, and the caller can still close the dialog so
        // that the modal loop ends.
        auto answer = [&](TfrmLogin* dlg) {
            QList<QLabel*> found = dlg->Widget()->findChildren<QLabel*>();
            // findChildren follows the order of creation. Sorting by height on the form gives the
            // order in which a person reads the labels, which is then compared with the captions.
            std::sort(found.begin(), found.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
            std::map<std::string, QLineEdit*> fields;
            for (QLabel* label : found) {
                QLineEdit* field = FieldUnder(label);
                if (!field) continue;
                labels.push_back(ShownText(label));
                EXPECT_EQ(label->buddy(), field) << ShownText(label);
                EXPECT_EQ(label->x(), field->x()) << ShownText(label);
                fields[ShownText(label)] = field;
                shown[ShownText(label)] = field->text().toStdString();
            }
            ASSERT_EQ(labels, captions);
            // Typing starts in the name, or in the password where the name is known.
            EXPECT_EQ(dlg->Widget()->focusWidget(), fields[c.typeIn]);
            masked = fields["Password:"]->echoMode() == QLineEdit::Password;
            EXPECT_EQ(fields["User name:"]->echoMode(), QLineEdit::Normal);
            EXPECT_EQ(fields["Log on to:"]->echoMode(), QLineEdit::Normal);
            TypeInto(fields["User name:"], "admin");
            TypeInto(fields["Password:"], "Admin#2026");
            TypeInto(fields["Log on to:"], "Lab 2");
            // displayText() is what the field paints, not what it holds. For a masked field it is
            // a row of marks, so its length can be compared while the typed word must not occur in
            // it.
            passwordShown = fields["Password:"]->displayText().toStdString();
            passwordMarks = fields["Password:"]->displayText().size();
            Shot(dlg, "login.png");
            if (c.confirm)
                dlg->btnOK->Click();
            else
                dlg->btnCancel->Click();
        };
        WhenModal([&](UiKit::TForm* form) {
            auto* dlg = dynamic_cast<TfrmLogin*>(form);
            // A dialog of another type is cancelled at once, so the login call returns and the
            // later expectations fail, instead of the test hanging in a modal loop.
            if (!dlg) return fMainDialogs::CancelDialog(form);
            answer(dlg);
            // A failed check leaves the dialog open: it is cancelled, and the test goes on.
            if (dlg->ModalResult() == mrNone) dlg->ClickCancel();
        });
        Intf<BaseRuntime::IQALoginHandler> handler(Rtl::New<TLoginDialogHandler>(Window));
        // The call blocks while the dialog is open and returns after it has closed, so the labels,
        // texts and flags gathered by the callback are complete from here on.
        handler->HandleCallbacks({Intf<BaseRuntime::IQALoginCallback>(name.get()),
                                  Intf<BaseRuntime::IQALoginCallback>(password.get()),
                                  Intf<BaseRuntime::IQALoginCallback>(server.get()),
                                  Intf<BaseRuntime::IQALoginCallback>(confirm.get())});
        EXPECT_EQ(labels, captions);
        EXPECT_EQ(shown["User name:"], c.known);
        EXPECT_EQ(shown["Password:"], "");
        EXPECT_EQ(shown["Log on to:"], "Lab");
        EXPECT_TRUE(masked);
        EXPECT_EQ(passwordShown.find("Admin"), std::string::npos) << passwordShown;
        EXPECT_EQ(passwordMarks, qsizetype(std::string("Admin#2026").size())) << "a mark for each character typed";
        EXPECT_EQ(confirm->GetConfirmation(), c.confirmation);
        EXPECT_EQ(name->GetName(), c.confirm ? std::string("admin") : std::string(c.known));
        EXPECT_EQ(password->GetPassword(), c.confirm ? "Admin#2026" : "");
        EXPECT_EQ(server->GetServer(), c.confirm ? "Lab 2" : "Lab");
    }
}

// ---- Opened objects

TEST_F(MainWindowStore, AnObjectOpensInItsPaneOnceAndItsEditorIsAnswered) {
    Store.LoginAs("admin");
    StoredDoc("Doc 1");
    Intf<IViTreeNode> node = Node("Data/Work/Doc 1");
    ASSERT_TRUE(node);
    // Activated in the navigator: the application publishes "ART_OPENOBJECT" and the window answers it.
    Window->Navigator()->ActivateNode(node.get());
    ASSERT_EQ(Window->OpenPaneCount(), 1);
    auto* pane = dynamic_cast<TMwTestPane*>(Window->ActivePane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(NameOf(pane->GetModelObject()), "Doc 1");
    // The pane has been filled once. A second transfer on opening would raise the count and fail
    // here.
    EXPECT_EQ(pane->Transfers, 1);
    EXPECT_EQ(pane->Parent(), Window->PaneHost());
    // Opened again through the application: the same pane, whose editor the article carries.
    Intf<IEMRoot> object = pane->GetModelObject();
    Intf<IEMObjectEditor> editor = App->OpenObject(object.get());
    // The editor is compared by address through the pane's IEMObjectEditor base, because a pointer
    // to that base may differ from the pane's own address.
    EXPECT_EQ(editor.get(), static_cast<IEMObjectEditor*>(pane));
    EXPECT_EQ(Window->OpenPaneCount(), 1);
    // An object of a class without a pane opens nothing, and the person is told why, whoever asked.
    Intf<IEMRoot> other = Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("TemperatureLog", nullptr, "Log"));
    // An empty key is how the window finds that no pane is registered for the class of an object.
    EXPECT_EQ(TfrmMainWindow::PaneKeyOf(other.get()), "");
    std::string told;
    WhenModal([&](UiKit::TForm* form) {
        if (auto* message = dynamic_cast<TfrmMessage*>(form)) {
            told = message->Text();
            message->Press("OK");
        }
    });
    // The call returns no editor, and it returns only after the message has been pressed away. The
    // callback queued above must therefore be in place first.
    EXPECT_FALSE(App->OpenObject(other.get()));
    EXPECT_EQ(told, TfrmMainWindow::NoPaneText(other.get()));
    EXPECT_EQ(Window->OpenPaneCount(), 1);
    Shot(Window, "main-window-object.png");
}

TEST_F(MainWindowReports, OpenAndReportOpenWhatThereIsAndSaySoWhenTheKindHasNone) {
    Store.LoginAs("admin");
    StoredDoc("Doc 5");
    // The note goes in directly because StoredDoc makes documents only. It can be stored and
    // listed like any other object although no pane is registered for its kind.
    Store.Folder("Data/Work")->AddEntry(BaseRuntime::Schema()->CreateObject("MwTestNote", nullptr, "Note 1").get(), "");
    struct TCase {
        std::string item, command, told;
        int panesAdded;
        std::string opened; // the name of the object the new pane shows
    };
    // The cases that tell something come first: a poll for a message that never comes ends by itself later.
    const TCase cases[] = {
        {"Data/Work/Note 1", "Open",
         "Items of the kind \"main window test note\" cannot be opened: the program has no window for them yet.", 0, ""},
        {"Data/Work/Doc 5", "Report", "Items of the kind \"main window test document\" have no report yet.", 0, ""},
        {"Data/Work/Note 1", "Report", "", 1, "Report"},
        {"Data/Work/Doc 5", "Open", "", 1, "Doc 5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command + " " + c.item);
        ASSERT_TRUE(Eventually([&] { return bool(Node(c.item)); }));
        Window->Navigator()->SelectNode(Node(c.item).get());
        Window->UpdateCommands();
        ASSERT_TRUE(Window->ToolButton(c.command)->Enabled());
        // Shared rather than local, because in the cases without a message the poll goes on after
        // this round of the loop has ended. It then writes to memory it owns a share of, not to a
        // variable that is gone.
        auto told = std::make_shared<std::string>();
        WhenModal([told](UiKit::TForm* form) {
            if (auto* message = dynamic_cast<TfrmMessage*>(form)) {
                *told = message->Text();
                message->Press("OK");
            }
        });
        // Panes stay open from one case to the next, so each case compares with the count taken
        // just before its click.
        const int before = Window->OpenPaneCount();
        Window->ToolButton(c.command)->Click();
        // Waiting is limited to the cases that expect a text. In the others an empty string is the
        // right answer, and waiting for one to come would just use up the whole time limit.
        if (!c.told.empty()) {
            EXPECT_TRUE(Eventually([&] { return !told->empty(); }));
        }
        EXPECT_EQ(*told, c.told);
        EXPECT_EQ(Window->OpenPaneCount(), before + c.panesAdded);
        if (c.panesAdded == 0) continue;
        auto* pane = dynamic_cast<TMwTestPane*>(Window->ActivePane());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(NameOf(pane->GetModelObject()), c.opened);
    }
}

TEST_F(MainWindowStore, AnImportsMessagesAreShownWholeUnderTheirSummary) {
    std::vector<std::string> lines;
    // Each line carries its own number twice, so a lost, repeated or reordered line shows up when
    // the list is compared as a whole. The length makes a line wider than the dialog, which the
    // check of the horizontal scroll bar needs.
    for (int i = 1; i <= 40; ++i)
        lines.push_back("plate" + std::to_string(i) + ".kxo: sample " + std::to_string(i) +
                        " was not taken: its position is already used by another sample of the plate");
    std::string summary;
    std::vector<std::string> shown;
    bool resizable = false, scrolls = false, readOnly = false, summaryAbove = false;
    WhenModal([&](UiKit::TForm* form) {
        auto* dialog = dynamic_cast<TfrmMessageList*>(form);
        ASSERT_NE(dialog, nullptr);
        summary = dialog->Summary();
        shown = dialog->Lines();
        QWidget* window = dialog->Widget();
        // A window of fixed size has equal minimum and maximum sizes, so a difference between them
        // means that a person can resize it.
        resizable = window->minimumSize() != window->maximumSize();
        auto* text = dynamic_cast<QPlainTextEdit*>(dialog->Memo()->Widget());
        ASSERT_NE(text, nullptr);
        readOnly = text->isReadOnly();
        // Forty long lines do not fit: the text scrolls both ways to reach every one whole.
        scrolls = text->verticalScrollBar()->maximum() > 0 && text->horizontalScrollBar()->maximum() > 0;
        summaryAbove = dialog->SummaryLabel()->Widget()->geometry().bottom() <= text->geometry().top();
        Shot(dialog, "import-messages.png");
        dialog->Press("OK");
    });
    App->ShowImportMessages("Message generated during import. See the Messages for detailed information.", lines);
    EXPECT_EQ(summary, "Message generated during import. See the Messages for detailed information.");
    EXPECT_EQ(shown, lines);
    EXPECT_TRUE(resizable);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(scrolls);
    EXPECT_TRUE(summaryAbove);
}

TEST_F(MainWindowStore, ATextDocumentIsShownAndEditedAsPlainText) {
    Store.LoginAs("admin");
    struct TCase {
        std::string stored, shown;
        bool readOnly;
    };
    // Plain text can be edited. Rich text is shown as its bare words: the font table and the bold
    // marks vanish and \par becomes a line break, which gives "Hello bold\nWorld". That pane is
    // read-only, since writing the plain words back would destroy the stored formatting.
    for (const TCase& c : {TCase{"Line one\nLine two", "Line one\nLine two", false},
                           TCase{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0\\par World}",
                                 "Hello bold\nWorld", true}}) {
        SCOPED_TRACE(c.stored);
        Intf<IEMRoot> doc = Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("RTFdocument", nullptr, "Notes"));
        // The document's own class is needed to set and read the stored text directly, without
        // going through the pane under test.
        auto* raw = dynamic_cast<BaseModel::TRTFdocument*>(doc->GetObject());
        ASSERT_NE(raw, nullptr);
        raw->SetText(c.stored);
        EXPECT_EQ(TfrmMainWindow::PaneKeyOf(doc.get()), "RTFdocument");
        App->OpenObject(doc.get());
        auto* pane = dynamic_cast<TRTFDocumentPane*>(Window->PaneOf(doc.get()));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->Text(), c.shown);
        EXPECT_EQ(pane->ReadOnly(), c.readOnly);
        // Both cases try the same edit and transfer. The plain document takes "Edited", while the
        // rich one must still hold its original markup, so the transfer has to respect the
        // read-only state.
        pane->SetText("Edited");
        pane->TransferToObject();
        EXPECT_EQ(raw->GetText(), c.readOnly ? c.stored : "Edited");
    }
    Shot(Window, "main-window-text.png");
}

// ---- The hooks' dialogs, answered from inside their modal loops

TEST_F(MainWindowStore, MessagesAndQuestionsAreAnsweredInTheirModalLoop) {
    struct TCase {
        std::string press;
        bool expected;
    };
    // The same question is answered both ways, so the result is shown to come from the button
    // pressed and not from a default.
    for (const TCase& c : {TCase{"Yes", true}, TCase{"No", false}}) {
        std::vector<std::string> buttons;
        WhenModal([&](UiKit::TForm* form) {
            auto* message = dynamic_cast<TfrmMessage*>(form);
            ASSERT_NE(message, nullptr);
            buttons = message->ButtonCaptions();
            EXPECT_EQ(message->Text(), "Continue?");
            message->Press(c.press);
        });
        EXPECT_EQ(App->YesNo("Continue?", true), c.expected);
        EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "No"}));
    }
    // The formatted message of a paused macro.
    std::string text;
    WhenModal([&](UiKit::TForm* form) {
        text = dynamic_cast<TfrmMessage*>(form)->Text();
        Shot(form, "message.png");
        dynamic_cast<TfrmMessage*>(form)->Press("OK");
    });
    App->ShowMessageFmt("Macro execution paused. Press the \"%s\" button on the global toolbar to continue execution!",
                        {"Cont. Macro"});
    EXPECT_EQ(text, "Macro execution paused. Press the \"Cont. Macro\" button on the global toolbar to continue execution!");
    // A message reads whole however long it is: a short one keeps the least box, a long one wraps within the
    // widest box and the box grows until the last line shows; a line break is kept.
    const std::string longLine(40, 'x');
    // Three shapes of text: one far shorter than the least width, one long enough to wrap, and one
    // with line breaks of its own around a long middle line.
    for (const std::string& message :
         {std::string("Saved."), "Items of the kind \"Database Policy\" cannot be opened: the program has no window for "
                                 "them yet. " + std::string(30, '.') + " " + longLine + " " + longLine + " " + longLine,
          "First line\n" + longLine + " " + longLine + " " + longLine + "\nlast line"}) {
        SCOPED_TRACE(message);
        int textWidth = 0, labelHeight = 0, neededHeight = 0, formWidth = 0;
        bool wraps = false;
        WhenModal([&](UiKit::TForm* form) {
            auto* box = dynamic_cast<TfrmMessage*>(form);
            auto* label = static_cast<QLabel*>(box->TextLabel()->Widget());
            // Pending layout work has to run before the label is measured; otherwise the sizes
            // read below could be those from before the box was fitted to its text.
            QApplication::processEvents();
            wraps = label->wordWrap();
            // The width the message would need on a single line. For the long texts it must exceed
            // the widest box, which proves that wrapping was really put to the test.
            textWidth = label->fontMetrics().horizontalAdvance(QString::fromStdString(message));
            labelHeight = label->height();
            // The height that the wrapped text needs at the label's present width. A label lower
            // than this would hide its last lines.
            neededHeight = label->heightForWidth(label->width());
            formWidth = form->ClientWidth();
            box->Press("OK");
        });
        App->ShowMessage(message, true);
        EXPECT_TRUE(wraps);
        EXPECT_GE(labelHeight, neededHeight) << "the last lines are cut off";
        EXPECT_GE(formWidth, TfrmMessage::MinWidth);
        EXPECT_LE(formWidth, TfrmMessage::MaxWidth);
        if (message == "Saved.") {
            EXPECT_EQ(formWidth, TfrmMessage::MinWidth);
        } else {
            EXPECT_GT(textWidth, TfrmMessage::MaxWidth);
            EXPECT_EQ(formWidth, TfrmMessage::MaxWidth);
        }
    }
    // A message dialog with OK and Cancel answers the button's result.
    WhenModal([](UiKit::TForm* form) { dynamic_cast<TfrmMessage*>(form)->Press("Cancel"); });
    // The button set is a combination of flags, and the answer is a modal result code rather than
    // a yes or no. It is the code of the button that was pressed.
    EXPECT_EQ(App->MessageDlg("Overwrite?", static_cast<std::int32_t>(QF::TMsgDlgType::Warning),
                              static_cast<std::int32_t>(QF::mbOK | QF::mbCancel), true),
              QF::mrCancel);
    // Without a kit runner the command says so.
    std::string kitText;
    WhenModal([&](UiKit::TForm* form) {
        kitText = dynamic_cast<TfrmMessage*>(form)->Text();
        dynamic_cast<TfrmMessage*>(form)->Press("OK");
    });
    // The hook belongs to the whole process, so its value is kept and put back after the click.
    // Leaving it empty would switch off the kit command for later tests.
    const auto savedKit = MainWindowHooks::StartExperimentKit;
    MainWindowHooks::StartExperimentKit = nullptr;
    Window->ToolButton("Run Kit...")->Click();
    MainWindowHooks::StartExperimentKit = savedKit;
    EXPECT_EQ(kitText, "The experiment-kit runner is not installed.");
    // The program ends while a question is open: it is cancelled, and no further dialog opens.
    WhenModal([&](UiKit::TForm*) { Window->Quiesce(); });
    EXPECT_FALSE(App->YesNo("Still there?", true));
    EXPECT_TRUE(Window->Quiet());
    EXPECT_FALSE(fMainDialogs::ActiveDialog());
    // No answer is queued for this call. If it did open a dialog, nothing would close it, so the
    // fact that it returns shows that a quiet window refuses at once. LogIn is held to the same
    // rule.
    EXPECT_FALSE(App->YesNo("And now?", true)); // answered at once
    EXPECT_FALSE(Window->LogIn());
}

TEST_F(MainWindowStore, TheNodeAndSaveLocationDialogsChooseFromTheNavigator) {
    Store.LoginAs("admin");
    StoredDoc("Doc 2");
    // A folder chosen: OK needs a folder.
    std::vector<std::string> steps;
    // The OK button's state is noted twice, before a selection and after one, which gives "no" and
    // then "ok". The expectation comes after the dialog has closed, when the whole sequence is
    // known.
    WhenModal([&](UiKit::TForm* form) {
        auto* dlg = dynamic_cast<TfrmSelectNode*>(form);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Caption(), "Choose a folder");
        steps.push_back(dlg->OkButton()->Enabled() ? "ok" : "no");
        EXPECT_TRUE(dlg->SelectPath("Data/Work"));
        steps.push_back(dlg->OkButton()->Enabled() ? "ok" : "no");
        Shot(dlg, "select-node.png");
        dlg->OkButton()->Click();
    });
    Intf<IEMTreeNode> folder = App->SelectFolder("Choose a folder", "");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->GetName(), "Work");
    EXPECT_EQ(steps, (std::vector<std::string>{"no", "ok"}));
    // An object of a class chosen.
    WhenModal([&](UiKit::TForm* form) {
        auto* dlg = dynamic_cast<TfrmSelectNode*>(form);
        EXPECT_TRUE(dlg->SelectPath("Data/Work/Doc 2"));
        dlg->OkButton()->Click();
    });
    // The list of class ids narrows what may be chosen; the result is the tree node, from which
    // the name is read.
    Intf<IEMTreeNode> doc = App->SelectNode({"MwTestDoc"}, "Open", "");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetName(), "Doc 2");
    // Cancelled: none.
    WhenModal([](UiKit::TForm* form) { fMainDialogs::CancelDialog(form); });
    EXPECT_FALSE(App->SelectNode({"MwTestDoc"}, "Open", ""));
    // Save: a folder and a name; no name, no OK.
    WhenModal([&](UiKit::TForm* form) {
        auto* dlg = dynamic_cast<TfrmSelectNode*>(form);
        EXPECT_TRUE(dlg->SelectPath("Data/Work"));
        // Two blanks count as no name: OK is switched off and the reason is shown in its place. A
        // real name brings the button back without a new choice of folder.
        dlg->SetObjectName("  ");
        EXPECT_FALSE(dlg->OkButton()->Enabled());
        EXPECT_EQ(dlg->ReasonText(), "Type a name.");
        dlg->SetObjectName("Saved Doc");
        EXPECT_TRUE(dlg->OkButton()->Enabled());
        dlg->OkButton()->Click();
    });
    // The name goes in as a suggestion and comes out as what the person typed, while the return
    // value is the folder. The caller thus needs both to know where to save.
    std::string name = "Untitled";
    Intf<IEMTreeNode> target = App->SelectNodeForSave(name, nullptr, "Save As");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetName(), "Work");
    EXPECT_EQ(name, "Saved Doc");
}

TEST_F(MainWindowStore, AQueryResultIsChosenAndLoaded) {
    Store.LoginAs("admin");
    Intf<IObjectEntry> first = StoredDoc("Found 1");
    Intf<IObjectEntry> second = StoredDoc("Found 2");
    Intf<IQueryResults> results(static_cast<IQueryResults*>(Rtl::New<TQueryResults>()));
    for (const auto& entry : {first, second}) {
        // A proxy stands for the stored object by its target id, its parent id and its entry,
        // without the object being loaded yet. The persistence manager set on the next line is
        // there for fetching the real one after a choice.
        auto* proxy = Rtl::New<TEMPersistentProxy>(entry->GetEntryTargetId(), entry->GetEntryParentId(), entry.get());
        proxy->SetPersistenceMgr(Store.Mgr.get());
        results->Add(Intf<IPersistentProxy>(static_cast<IPersistentProxy*>(proxy)).get());
    }
    std::vector<std::string> lines;
    std::string description;
    WhenModal([&](UiKit::TForm* form) {
        auto* dlg = dynamic_cast<TfrmQueryResults*>(form);
        ASSERT_NE(dlg, nullptr);
        lines = dlg->List()->Items();
        description = dlg->Description();
        // Index 1 is the second line. Picking the first would prove less, because a dialog that
        // ignored the selection might return that one anyway.
        dlg->List()->SetItemIndex(1);
        Shot(dlg, "query-results.png");
        EXPECT_TRUE(dlg->ClickOK());
    });
    Intf<IEMPersistent> chosen = App->SelectFromQueryPath(results.get(), "Results", "Objects found");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->GetName(), "Found 2");
    ASSERT_EQ(lines.size(), 2u);
    // rfind with start position 0 can match at the beginning only, so this is a "starts with"
    // test. The rest of the line is left open.
    EXPECT_EQ(lines[0].rfind("Found 1", 0), 0u);
    EXPECT_EQ(description, "Objects found");
    // Cancelled: none is loaded.
    WhenModal([](UiKit::TForm* form) { fMainDialogs::CancelDialog(form); });
    EXPECT_FALSE(App->SelectFromQueryDates(results.get()));
}

// ---- Reports

TEST_F(MainWindowStore, AReportIsPreviewedPagedZoomedAndExportedAsPdf) {
    // An empty printer list makes the outcome of "Print" the same on every machine. The provider
    // is global, so the test resets it with nullptr at its end.
    ReportKit::SetPrinterListProvider([] { return std::vector<std::string>{}; });
    ReportsTestSupport::TExperimentReport report(96, "Exp 2026-12-17", 2);
    IViPane* opened = Window->OpenObjectPane(report.model.get());
    auto* pane = dynamic_cast<TReportPane*>(opened);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Window->OpenPaneCount(), 1);
    const int pages = pane->PageCount();
    // At least three pages are needed so that "Next" lands on a page that is neither the first nor
    // the last; otherwise the two buttons could not be told apart.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pane->CurrentPage(), 1);
    pane->Button("Next")->Click();
    EXPECT_EQ(pane->CurrentPage(), 2);
    pane->Button("Last")->Click();
    EXPECT_EQ(pane->CurrentPage(), pages);
    EXPECT_EQ(pane->PageText(), "  Page " + std::to_string(pages) + " of " + std::to_string(pages));
    pane->Button("First")->Click();
    pane->Button("Whole Page")->Click();
    Shot(Window, "report-whole-page.png");
    pane->Button("100 %")->Click();
    Shot(Window, "report-100.png");
    // "Print" clicked with no printer installed: the program says so and goes on.
    std::vector<std::string> reported;
    struct TCatcher {
        std::vector<std::string>* Out;
        void Handle(Rtl::TObject*, const std::exception_ptr& e) { Out->push_back(Rtl::TApplication::ExceptionMessage(e)); }
    } catcher{&reported};
    // The application's handler is bound to a catcher on this stack frame, so it must be unbound
    // before the test ends. It is reset right after the click.
    Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&TCatcher::Handle>(&catcher);
    auto* print = dynamic_cast<QAbstractButton*>(pane->Button("Print")->Widget());
    ASSERT_NE(print, nullptr);
    // The click goes to the Qt button itself, so it takes the same path as a person's click. An
    // exception must not travel out through Qt's code; it has to end in the application's handler,
    // where the catcher collects its text.
    EXPECT_NO_THROW(print->click());
    Rtl::Application()->OnException = Rtl::TExceptionEvent();
    EXPECT_EQ(reported, std::vector<std::string>{"No printers installed; unable to print."});
    EXPECT_EQ(Window->OpenPaneCount(), 1);
    EXPECT_EQ(pane->CurrentPage(), 1);
    // The same report again: the same pane.
    EXPECT_EQ(Window->OpenObjectPane(report.model.get()), opened);
    // Exported to a PDF file chosen in the save dialog.
    TnTest::TempFolder folder;
    // Named without an extension on purpose, so that the file found below shows that the export
    // added ".pdf".
    const std::string file = folder.File("report");
    // The hook answers the save dialog as it appears, and the call returns the hook that was there
    // before. That one is put back after each use, so other dialogs are not answered by accident.
    auto previous = UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        if (auto* save = dynamic_cast<UiKit::TSaveDialog*>(dialog)) save->Accept(file, 1);
    });
    pane->Button("PDF...")->Click();
    UiKit::SetDialogShownHook(previous);
    ASSERT_TRUE(std::filesystem::exists(file + ".pdf"));
    std::filesystem::copy_file(file + ".pdf", ShotFolder() / "report.pdf", std::filesystem::copy_options::overwrite_existing);
    const std::string info = RunTool("pdfinfo '" + file + ".pdf'");
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    // The 6 is the length of "Pages:", so reading starts right after it. atoi skips the blanks
    // that pdfinfo puts before the number, and the count must match that of the preview.
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), pages);
    const std::string text = RunTool("pdftotext -layout '" + file + ".pdf' -");
    EXPECT_NE(text.find("Exp 2026-12-17"), std::string::npos);
    // A cancelled dialog writes nothing.
    previous = UiKit::SetDialogShownHook([](UiKit::TCommonDialog* dialog) { dialog->EndDialog(false); });
    EXPECT_FALSE(pane->ExportPdfAsked());
    UiKit::SetDialogShownHook(previous);
    Window->ClosePanes();
    EXPECT_EQ(Window->OpenPaneCount(), 0);
    ReportKit::SetPrinterListProvider(nullptr);
}

TEST_F(MainWindowStore, TheWindowOpensWideEnoughForTheNavigatorBesideAReportsWholeToolBar) {
    ReportKit::SetPrinterListProvider([] { return std::vector<std::string>{}; });
    ReportsTestSupport::TExperimentReport report(96, "Exp 2026-12-18", 2);
    auto* pane = dynamic_cast<TReportPane*>(Window->OpenObjectPane(report.model.get()));
    ASSERT_NE(pane, nullptr);
    // Lets the layout of the new pane settle, since the positions read below are meaningless
    // before it has been laid out.
    QCoreApplication::processEvents();
    QWidget* pdf = pane->Button("PDF...")->Widget();
    QWidget* bar = pdf->parentWidget();
    // The page text is measured with the font of the tool bar and not read from a widget's width,
    // as a label squeezed by a narrow window would report too little.
    const int pageLabel = QFontMetrics(bar->font()).horizontalAdvance(QString::fromStdString(pane->PageText()));
    const int besideTheBar = bar->mapTo(Window->Widget(), QPoint(0, 0)).x(); // the navigator and its splitter
    // The sum is the space left of the bar, plus the bar up to the end of its last button, plus
    // the page text. QRect::right() is the last column inside, hence the + 1: a button at x 400
    // with width 60 gives 459, and the text may start at 460. AskedSize was taken in SetUp, before
    // the window was shown.
    EXPECT_GE(AskedSize.width(), besideTheBar + pdf->geometry().right() + 1 + pageLabel);
    Window->ClosePanes();
    ReportKit::SetPrinterListProvider(nullptr);
}

// ---- Tools, kit runner, problem reports, "Cont. Macro"

TEST_F(MainWindowStore, TheToolsMenuOffersTheToolsOfTheSelectedNode) {
    Store.LoginAs("admin");
    StoredDoc("Doc 3");
    TMwTool::Executed.clear();
    struct TCase {
        std::string path;
        std::vector<bool> enabled;
        int click;
        std::string executed;
    };
    // The document enables the first tool and disables the second; the folder does the reverse.
    // Both items stay listed in either case, so their positions do not shift with the selection.
    for (const TCase& c : {TCase{"Data/Work/Doc 3", {true, false}, 0, "Object Tool:Doc 3"},
                           TCase{"Data/Work", {false, true}, 1, "Folder Tool:Work"}}) {
        SCOPED_TRACE(c.path);
        Intf<IViTreeNode> node = Node(c.path);
        ASSERT_TRUE(node);
        Window->Navigator()->SelectNode(node.get());
        // The items are built for the node selected at this moment, so preparing has to come after
        // the selection.
        Window->ToolsMenu()->Prepare();
        UiKit::TPopupMenu* menu = Window->ToolsMenu();
        ASSERT_EQ(menu->Count(), 2);
        EXPECT_EQ(menu->Items(0).Caption, "Object Tool");
        EXPECT_EQ(menu->Items(1).Caption, "Folder Tool");
        EXPECT_EQ((std::vector<bool>{menu->Items(0).Enabled, menu->Items(1).Enabled}), c.enabled);
        EXPECT_TRUE(menu->Click(c.click));
        // With two items, 1 - c.click is the other one, which is disabled here. Clicking it must
        // return false and run nothing; the total of two executions after the loop confirms that.
        EXPECT_FALSE(menu->Click(1 - c.click));
        ASSERT_FALSE(TMwTool::Executed.empty());
        EXPECT_EQ(TMwTool::Executed.back(), c.executed);
    }
    EXPECT_EQ(TMwTool::Executed.size(), 2u);
}

class MainWindowTools : public MainWindowStore {
protected:
    // Set in the constructor because it runs before SetUp, which hands the list to the store.
    MainWindowTools() { Services = {"MwTestToolCommands"}; }
};

TEST_F(MainWindowTools, TheToolServicesCommandsOpenTheirFormsAsTheWindowsDialogs) {
    // Without a user nothing is offered.
    Window->UpdateCommands();
    EXPECT_FALSE(Window->ToolButton("Tools")->Enabled());
    Store.LoginAs("admin");
    // The commands need no node: the button is on, the navigator's tools are off in the menu.
    Window->UpdateCommands();
    EXPECT_TRUE(Window->ToolButton("Tools")->Enabled());
    UiKit::TPopupMenu* menu = Window->ToolsMenu();
    menu->Prepare();
    ASSERT_EQ(menu->Count(), 4);
    EXPECT_EQ(menu->Items(0).Caption, "Object Tool");
    EXPECT_FALSE(menu->Items(0).Enabled);
    EXPECT_EQ(menu->Items(2).Caption, "Bench Tool");
    EXPECT_EQ(menu->Items(3).Caption, "Group / Inner Tool");
    EXPECT_TRUE(menu->Items(3).Enabled);
    // The form counter is process-wide, so the later expectations are built on this starting
    // value.
    const int freed = TMwToolForm::Freed;
    bool modal = false;
    Rtl::TComponent* owner = nullptr;
    // Queued before the menu click, because the click stays in the form's modal loop until the
    // form is closed. The callback runs inside that loop, reads the form's state while it is on
    // show, and closes it to let the click return.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(TMwToolForm::Shown, nullptr);
        modal = TMwToolForm::Shown->Widget()->isVisible() && TMwToolForm::Shown->Widget()->isModal();
        owner = TMwToolForm::Shown->Owner();
        Shot(TMwToolForm::Shown, "tool-command.png");
        TMwToolForm::Shown->Close();
    });
    EXPECT_TRUE(menu->Click(2));
    EXPECT_TRUE(modal) << "shown as the window's dialog";
    // The owner shows that the factory was given the window, while the parent recorded by MakeForm
    // shows that it was given the pane host.
    EXPECT_EQ(owner, Window);
    EXPECT_EQ(TMwToolForm::Parent, Window->PaneHost()->Widget());
    EXPECT_EQ(TMwToolForm::Freed, freed + 1) << "freed once closed";
    // The program ending closes a tool form still open.
    QTimer::singleShot(0, [&] { Window->Quiesce(); });
    EXPECT_TRUE(menu->Click(3));
    EXPECT_EQ(TMwToolForm::Freed, freed + 2);
    EXPECT_EQ(TMwToolForm::Shown, nullptr);
}

TEST_F(MainWindowStore, EveryMenuOfTheWindowOpensAgainAndAgain) {
    Store.LoginAs("admin");
    StoredDoc("Doc 4");
    Intf<IViTreeNode> node = Node("Data/Work/Doc 4");
    ASSERT_TRUE(node);
    Window->Navigator()->SelectNode(node.get());
    Window->UpdateCommands();
    TMwTool::Executed.clear();
    // Every menu of the window, by the button that opens it; each opens, is closed or opened once more while
    // on show, and at last an item is chosen.
    struct TCase {
        std::string button;
        std::vector<std::string> shown;
        std::string choose;
        std::string executed;
    };
    const TCase cases[] = {{"Tools", {"Object Tool", "Folder Tool"}, "Object Tool", "Object Tool:Doc 4"}};
    std::vector<UiKit::TPopupMenu*> menus;
    CollectMenus(Window, menus);
    // Compares the menus found in the component tree with the table, so a menu added to the window
    // later makes this test fail until it gets a case of its own.
    EXPECT_EQ(menus.size(), std::size(cases)) << "a menu of the window without its case here";
    // Menus are collected anew on each call, so one created by a click is seen too. A menu counts
    // as shown when it reports captions on display.
    auto shownMenus = [&] {
        std::vector<UiKit::TPopupMenu*> now, shown;
        CollectMenus(Window, now);
        for (UiKit::TPopupMenu* m : now)
            if (!m->ShownCaptions().empty()) shown.push_back(m);
        return shown;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.button);
        UiKit::TButton* button = Window->ToolButton(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->Enabled());
        UiKit::TPopupMenu* first = nullptr;
        // Four openings in a row: a first one, a second click while the menu is still up, one
        // after closing with Escape, and again a click on an open menu. Each time exactly one menu
        // must be on show, and it must be the same object as at first.
        for (const bool closeFirst : {false, false, true, false}) {
            if (closeFirst)
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    // Escape is sent to the active popup itself, as the keyboard would do while a
                    // popup has the grab, and events are then processed so that its closing takes
                    // effect.
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(popup, &escape);
                    QCoreApplication::processEvents();
                    EXPECT_TRUE(shownMenus().empty());
                }
            button->Click();
            QCoreApplication::processEvents();
            const std::vector<UiKit::TPopupMenu*> shown = shownMenus();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]->ShownCaptions(), c.shown);
            if (!first) first = shown[0];
            EXPECT_EQ(shown[0], first) << "the menu on show is the one opened first";
        }
        EXPECT_TRUE(first->ChooseShown(c.choose));
        QCoreApplication::processEvents();
        EXPECT_TRUE(shownMenus().empty());
        ASSERT_FALSE(TMwTool::Executed.empty());
        EXPECT_EQ(TMwTool::Executed.back(), c.executed);
    }
}

TEST_F(MainWindowStore, TheKitCommandAndTheProblemReportFormAreTheHooksOfTheirPackages) {
    std::vector<std::string> calls;
    // The package's own registration comes back after the test.
    const auto savedRegister = MainWindowHooks::RegisterProblemReportForm;
    const auto savedUnregister = MainWindowHooks::UnregisterProblemReportForm;
    const auto savedKit = MainWindowHooks::StartExperimentKit;
    // The hooks have to be replaced before the second window is made, since its creation already
    // calls the registration. They are put back after it has been freed, because freeing it calls
    // the other one.
    MainWindowHooks::RegisterProblemReportForm = [&] { calls.push_back("register"); };
    MainWindowHooks::UnregisterProblemReportForm = [&] { calls.push_back("unregister"); };
    // Declared ahead of the hook so that the lambda, which captures it by reference, can compare
    // it with the window it receives. It gets its value before the hook is first called.
    TfrmMainWindow* second = nullptr;
    MainWindowHooks::StartExperimentKit = [&](BaseAppViews::TEMApplication* app, TfrmMainWindow* window) {
        calls.push_back(app == App.get() && window == second ? "kit" : "kit?");
    };
    second = Rtl::New<TfrmMainWindow>(nullptr);
    second->SetApplication(App.get());
    Store.LoginAs("admin");
    second->ToolButton("Run Kit...")->Click();
    second->Free();
    MainWindowHooks::RegisterProblemReportForm = savedRegister;
    MainWindowHooks::UnregisterProblemReportForm = savedUnregister;
    MainWindowHooks::StartExperimentKit = savedKit;
    // The exact list checks the order and that nothing ran twice. A hook called with the wrong
    // application or window would show up as "kit?".
    EXPECT_EQ(calls, (std::vector<std::string>{"register", "kit", "unregister"}));
    // The second window took the hooks over and gave them up when it went.
    EXPECT_FALSE(App->ShowMessage);
    EXPECT_FALSE(App->GetGUIServices());
}

TEST_F(MainWindowStore, TheKitCommandRunsTheChosenKitOnTheActiveInstrument) {
    Store.LoginAs("admin");
    Intf<IFolder> work = Store.Folder("Data/Work");
    Intf<IEMRoot> kit = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, "Kit 1");
    work->AddEntry(kit.get(), "");
    StoredDoc("Not a kit");
    // The node dialog is answered with the path, then the message that follows is recorded.
    struct TCase {
        std::string path;
        std::string message;
    };
    // One case chooses a kit and gets as far as the message about the instrument. The other has an
    // empty path, cancels the choice, and must bring no message at all.
    for (const TCase& c : {TCase{"Data/Work/Kit 1", "No instrument is active: the experiment kit cannot run."},
                           TCase{"", ""}}) {
        SCOPED_TRACE(c.path);
        // Held by shared pointer because the poll can still have a round queued when this pass of
        // the loop ends, above all after a cancelled choice, where no message comes to stop it.
        auto answers = std::make_shared<std::vector<std::string>>();
        auto chosen = std::make_shared<bool>(false);
        auto attempts = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [answers, chosen, attempts, path = c.path, weak = std::weak_ptr<std::function<void()>>(poll)] {
            UiKit::TForm* form = fMainDialogs::ActiveDialog();
            // The flag makes sure that the node dialog is answered once. Later rounds that still
            // find it closing do nothing but wait for the message that may follow.
            if (auto* dlg = dynamic_cast<TfrmSelectNode*>(form); dlg && !*chosen) {
                *chosen = true;
                answers->push_back(dlg->Caption());
                if (path.empty() || !dlg->SelectPath(path))
                    fMainDialogs::CancelDialog(dlg);
                else
                    dlg->OkButton()->Click();
            } else if (auto* message = dynamic_cast<TfrmMessage*>(form)) {
                answers->push_back(message->Text());
                message->Press("OK");
                return;
            }
            // About three seconds at 10 ms a round. The test raises the counter far above this
            // limit when it is done, so a round still queued ends instead of carrying on into the
            // next case.
            if (++*attempts > 300) return;
            if (auto again = weak.lock()) QTimer::singleShot(10, [again] { (*again)(); });
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
        Window->ToolButton("Run Kit...")->Click();
        std::vector<std::string> expected{"Run Experiment Kit"};
        if (!c.message.empty()) expected.push_back(c.message);
        EXPECT_EQ(*answers, expected);
        *attempts = 1000; // the poll stops
    }
}

TEST_F(MainWindowStore, ContMacroIsEnabledOnlyWhileAMacroIsPaused) {
    Window->UpdateCommands();
    EXPECT_FALSE(Window->CanContinueMacro());
    EXPECT_FALSE(Window->ToolButton("Cont. Macro")->Enabled());
    // A macro of three statements that pauses before its second one, as a breakpoint does.
    Intf<BaseModel::IEMMacroEngine> engine = BaseModel::intDUDuvModelSvc::ExpModel()->GetMacroEngine();
    Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Macro", nullptr, "Macro");
    Intf<BaseModel::IEMMacro> macro = Rtl::As<BaseModel::IEMMacro>(made);
    macro->SetSource("Macro 'x'\nBegin\n  a = New('MwTestDoc', 'One')\n  b = New('MwTestDoc', 'Two')\n"
                     "  c = New('MwTestDoc', 'Three')\nEnd");
    int steps = 0;
    // The callback counts statements just before they run, so the number tells how far the macro
    // has got without looking at the objects it makes.
    macro->SetBeforeStep([&](BaseModel::IEMMacro*, BaseModel::IStatement*) { ++steps; });
    engine->RunMacro(macro.get(), true, true); // the first step only: the macro stays active
    EXPECT_FALSE(Window->CanContinueMacro()); // active, not paused
    macro->Pause();
    Window->UpdateCommands();
    EXPECT_TRUE(Window->CanContinueMacro());
    EXPECT_TRUE(Window->ToolButton("Cont. Macro")->Enabled());
    // Continuing runs the macro to its end: one step before the pause and two after it give the 3
    // expected below. The engine then has no active macro, which switches the button off again.
    Window->ToolButton("Cont. Macro")->Click();
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(engine->GetActiveMacro());
    Window->UpdateCommands();
    EXPECT_FALSE(Window->ToolButton("Cont. Macro")->Enabled());
}

// ---- Backup recovery at login

TEST_F(MainWindowStore, ABackupIsOfferedAndRecoveredOrDeleted) {
    Store.LoginAs("admin");
    Core::processPending(); // the offer made at the login (no backup yet: no question)
    EXPECT_FALSE(Window->OfferBackupRecovery());
    // Builds a complete backup: the application writes the experiment, and the acquisition data
    // and the temperature log are put beside it by hand. Used twice, because declining the first
    // offer deletes the files.
    auto writeBackup = [&] {
        Intf<IEMRoot> experiment =
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("MwTestExperiment", nullptr, "Crashed run");
        App->AutoBackupExperiment(experiment.get());
        std::string bytes;
        // Appends the value's raw bytes in the machine's own order and without padding, so the
        // type named in each call sets the file's layout. Five 4-byte integers, one double and one
        // more 4-byte integer give 32 bytes.
        auto put = [&](const auto& v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
        put(std::int32_t(0));
        put(std::int32_t(1));
        put(std::int32_t(3));
        put(std::int32_t(0));
        put(std::int32_t(1));
        put(60.0);
        put(std::uint32_t(100));
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before anything reads it.
        std::ofstream(BackupFolder + "/AutoBackupA.acq", std::ios::binary) << bytes;
        Intf<IEMRoot> log = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TemperatureLog", nullptr, "");
        Rtl::As<BaseModel::IEMTemperatureLog>(log)->SaveToFile(BackupFolder + "/AutoBackupA.tem");
        ASSERT_TRUE(App->AutoBackupExists());
    };
    // Declined: the backup goes.
    writeBackup();
    std::string question;
    WhenModal([&](UiKit::TForm* form) {
        question = dynamic_cast<TfrmMessage*>(form)->Text();
        dynamic_cast<TfrmMessage*>(form)->Press("No");
    });
    // False covers both "nothing to recover" and "declined". The checks below tell them apart: the
    // question was asked, and the backup is gone afterwards.
    EXPECT_FALSE(Window->OfferBackupRecovery());
    EXPECT_NE(question.find("recover"), std::string::npos);
    EXPECT_FALSE(App->AutoBackupExists());
    EXPECT_FALSE(std::filesystem::exists(BackupFolder + "/AutoBackup.kxo"));
    // Accepted: the experiment is rebuilt and opened in its pane.
    writeBackup();
    WhenModal([](UiKit::TForm* form) { dynamic_cast<TfrmMessage*>(form)->Press("Yes"); });
    // The recovered object is recognised by the name given in writeBackup, which proves that it
    // came from the files and is not an empty new experiment.
    EXPECT_TRUE(Window->OfferBackupRecovery());
    EXPECT_EQ(App->GetRecoverBackupState(), BaseAppViews::rbRecovered);
    auto* pane = dynamic_cast<TMwTestPane*>(Window->ActivePane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(NameOf(pane->GetModelObject()), "Crashed run");
}

// ---- Geometry per user

TEST_F(MainWindowStore, TheWindowsGeometryIsKeptPerUser) {
    Store.LoginAs("admin");
    // (sizes that fit the test screen: a window on show is kept wholly on it)
    Window->SetBounds(40, 50, 620, 460);
    Window->Navigator()->Parent()->SetWidth(333);
    Store.Context->Logout(); // saved before the logout
    // Other values are set while nobody is logged in. If the login did not restore the saved ones,
    // these would still be there and the checks would fail.
    Window->SetBounds(0, 0, 500, 400);
    Window->Navigator()->Parent()->SetWidth(100);
    Store.LoginAs("admin"); // restored after the login
    // Width, height and the navigator's width are compared but not the position, as a shown window
    // may be moved to keep it on the screen.
    const UiKit::TRect r = Window->BoundsRect();
    EXPECT_EQ(r.Width, 620);
    EXPECT_EQ(r.Height, 460);
    EXPECT_EQ(Window->Navigator()->Parent()->Width(), 333);
}

// ---- The experiment's parts handed to a pane of the base panes' chain

TEST_F(MainWindowStore, ABasePaneTakesTheExperimentsDataFromInitMiscAwarePane) {
    Intf<IEMRoot> experiment =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("MwTestExperiment", nullptr, "Panes");
    Intf<BaseModel::IEMExperiment> em = Rtl::As<BaseModel::IEMExperiment>(experiment);
    // The same object seen through another interface. The pane is expected to hand back exactly
    // this pointer once it has been given the experiment.
    Intf<BaseModel::IExperimentDataSource> data = Rtl::As<BaseModel::IExperimentDataSource>(experiment);
    // A pane over an object of its own that is no part of any experiment: no data until it is handed some.
    Intf<IEMRoot> doc = Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("MwTestDoc", nullptr, "Loose"));
    // The pane has no owner component, so the holder frees it at the end of the test.
    Rtl::TOwned<TExpChildPane> pane(Rtl::New<TExpChildPane>(nullptr));
    pane->SetEMRoot(doc.get());
    EXPECT_FALSE(pane->GetExpData());
    // The cast selects the IExpChildPane base, the interface through which the helper passes the
    // experiment on. The same call with nullptr takes it away again.
    BaseAppViews::intZDGUI::InitMiscAwarePane(static_cast<BaseViews::IExpChildPane*>(pane.get()), em.get());
    EXPECT_EQ(pane->GetExpData().get(), data.get());
    // Handed none, it falls back to its own object's owners again.
    BaseAppViews::intZDGUI::InitMiscAwarePane(static_cast<BaseViews::IExpChildPane*>(pane.get()), nullptr);
    EXPECT_FALSE(pane->GetExpData());
    // A template-aware pane, the chain's end, takes it the same way.
    Rtl::TOwned<TTemplateAwarePane> templated(Rtl::New<TTemplateAwarePane>(nullptr));
    BaseAppViews::intZDGUI::InitMiscAwarePane(static_cast<BaseViews::IExpChildPane*>(templated.get()), em.get());
    EXPECT_EQ(templated->GetExpData().get(), data.get());
}

// ---- The GUI service

class GUIServiceStore : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    void TearDown() override { Store.Stop(); }
};

TEST_F(GUIServiceStore, TheServiceShowsTheWindowAnswersExportsAndRunsTheUnattendedSession) {
    // The flag is static and is read while the services start, where a login would open a dialog
    // with nobody to answer it. It is set back right after the start, so later users of the
    // service find the normal value.
    TZDGUIService::LogInAtStart = false;
    Store.Start({"KORAL_XML_ImpExp", "KORAL_GUI"});
    TZDGUIService::LogInAtStart = true;
    Intf<IZD_GUIService> service =
        Rtl::Supports<IZD_GUIService>(Store.Framework.Manager->GetService(IZD_GUIService::IID));
    ASSERT_TRUE(service);
    // The concrete class is needed for the window, the application and the export hook, which the
    // tests reach directly and not through the service interface.
    auto* impl = dynamic_cast<TZDGUIService*>(service.get());
    ASSERT_NE(impl, nullptr);
    // With the display (offscreen) the window is shown over an application of the service's own (no
    // application service is loaded here).
    ASSERT_NE(impl->MainWindow(), nullptr);
    EXPECT_TRUE(impl->MainWindow()->Widget()->isVisible());
    EXPECT_TRUE(impl->OwnsApplication());
    EXPECT_EQ(impl->MainWindow()->Application(), impl->Application());
    EXPECT_EQ(intZDCoreUI::GUIResources().get(), static_cast<IEMGUIResources*>(impl));
    EXPECT_TRUE(Rtl::Supports<IEMGUIResources>(Intf<Rtl::IInterface>(service.get())));
    // Export checks.
    EXPECT_FALSE(service->CanExportCategory("Folder"));
    EXPECT_FALSE(service->CanExportCategory(""));
    EXPECT_TRUE(service->CanExportCategory("Experiment"));
    EXPECT_FALSE(service->CanExportObject(nullptr));
    // A stored object exported to the file the user chose with the exporter the user chose; cancelled, nothing.
    Intf<IEMPersistent> doc = Rtl::As<IEMPersistent>(BaseRuntime::Schema()->CreateObject("MwTestDoc", nullptr, "Doc"));
    ASSERT_TRUE(service->CanExportObject(doc.get()));
    const std::string file = Store.Temp.File("exported.kxo");
    std::vector<std::string> offered;
    // Takes the place of the file dialog. The name comes in as the object's own name and leaves as
    // the chosen path; the index picks one of the offered exporters. Returning false means
    // cancelled, and also covers a list without the wanted exporter.
    impl->ChooseExportFile = [&](const std::vector<std::string>& exporters, std::string& name, int& index) {
        offered = exporters;
        EXPECT_EQ(name, "Doc");
        const auto it = std::find(exporters.begin(), exporters.end(), "Object .kxo files");
        if (it == exporters.end()) return false;
        index = static_cast<int>(it - exporters.begin());
        name = file;
        return true;
    };
    EXPECT_TRUE(service->ExportObject(doc.get()));
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Object .kxo files"), offered.end());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    // Removed so that the cancelled export that follows can be checked by the file's absence.
    std::filesystem::remove(file);
    impl->ChooseExportFile = [](const std::vector<std::string>&, std::string&, int&) { return false; };
    EXPECT_FALSE(service->ExportObject(doc.get()));
    EXPECT_FALSE(std::filesystem::exists(file));
    impl->ChooseExportFile = nullptr;
    // The unattended session needs the administrator's password from the settings store.
    try {
        // No password is stored yet, so the session has to be refused with an exception. Coming
        // back normally is counted as a failure.
        impl->RunUnattendedSession();
        ADD_FAILURE() << "no password, yet a session";
    } catch (const BaseViews::EEMApplication& e) {
        EXPECT_NE(std::string(e.what()).find("No administrator password"), std::string::npos) << e.what();
    }
    {
        // The block closes the settings store before the session starts. Key and value name are
        // the security manager's own constants, so the test and the program look in the same
        // place.
        Settings::TSettingsStore settings(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(settings.OpenKey(BaseStore::impZDSecurityMgr::FallbackPasswordKey, true));
        settings.WriteString(BaseStore::impZDSecurityMgr::FallbackPasswordValue, "Admin#2026");
    }
    const std::vector<std::string> top = impl->RunUnattendedSession();
    EXPECT_NE(std::find(top.begin(), top.end(), "Data"), top.end());
    // The session must leave nobody logged in. A missing login context counts as logged out, and
    // testing for it first avoids a call through null.
    EXPECT_FALSE(impl->Application()->GetLoginContext() && impl->Application()->GetLoginContext()->GetLoggedIn());
}

// An about dialog of a family: it notes that it was shown.
class TMwFamilyAbout : public BaseViews::TAboutDialog {
    TN_CLASS(TMwFamilyAbout, BaseViews::TAboutDialog)
public:
    static inline int Shown = 0;
    // Shows nothing and returns at once, so the case with the family's class needs no one to
    // answer a dialog.
    void Execute() override { ++Shown; }
};

TEST_F(GUIServiceStore, AboutShowsTheAboutDialogOfTheClassTheServiceKeepsElseThePackagesBox) {
    TZDGUIService::LogInAtStart = false;
    Store.Start({"KORAL_GUI"});
    TZDGUIService::LogInAtStart = true;
    Intf<IZD_GUIService> service =
        Rtl::Supports<IZD_GUIService>(Store.Framework.Manager->GetService(IZD_GUIService::IID));
    ASSERT_TRUE(service);
    auto* impl = dynamic_cast<TZDGUIService*>(service.get());
    ASSERT_NE(impl, nullptr);
    TfrmMainWindow* window = impl->MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(service->GetAboutDialogClass(), nullptr);
    EXPECT_EQ(service->GetOverviewPaneClassName(), "");
    service->SetOverviewPaneClassName("FamilyOverview");
    EXPECT_EQ(service->GetOverviewPaneClassName(), "FamilyOverview");
    // A class that is no about dialog is refused and the kept one stays.
    EXPECT_THROW(service->SetAboutDialogClass(&TfrmMainWindow::StaticClass()), Rtl::EConvertError);
    EXPECT_EQ(service->GetAboutDialogClass(), nullptr);
    struct TCase {
        Rtl::TClass Registered;
        int FamilyShown;     // how often the family's dialog has been shown afterwards
        std::string BoxText; // the package's box, answered in its loop; empty when it did not show
    };
    // The second row of the family's class shows that it is used every time and not just once.
    // Going back to null in the last row must bring the package's box back while the family's
    // count stays at 2.
    const TCase cases[] = {
        {nullptr, 0, Sys::ProductName()},
        {&TMwFamilyAbout::StaticClass(), 1, ""},
        {&TMwFamilyAbout::StaticClass(), 2, ""},
        {nullptr, 2, Sys::ProductName()},
    };
    TMwFamilyAbout::Shown = 0;
    for (const TCase& c : cases) {
        service->SetAboutDialogClass(c.Registered);
        EXPECT_EQ(service->GetAboutDialogClass(), c.Registered);
        std::string boxText = "";
        // Queued ahead of the click because the box runs its own modal loop. When the family's
        // dialog is used there is no box, and the callback leaves without touching the text.
        QTimer::singleShot(0, [&] {
            TKORALAboutBox* box = TKORALAboutDialog::ShownBox();
            if (!box) return;
            // It runs as the window's dialog: the end of the program cancels it.
            EXPECT_EQ(fMainDialogs::ActiveDialog(), box);
            boxText = box->ProgramName();
            box->btnOK->Click();
        });
        window->ToolButton("About")->Click();
        // Lets the queued callback run now if no modal loop did so, because it refers to variables
        // of this pass of the loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(TMwFamilyAbout::Shown, c.FamilyShown);
        EXPECT_EQ(boxText, c.BoxText);
        EXPECT_EQ(fMainDialogs::ActiveDialog(), nullptr);
    }
}

// ---- The program's services together: the window over the application service's object, the problem-report
// form with its notes typed in the window's text pane, and the migrators' wizard from the tools menu

class WiredStore : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    TZDGUIService* Gui = nullptr;
    TfrmMainWindow* Window = nullptr;
    BaseAppViews::TEMApplication* App = nullptr;
    std::string SavedTmp;
    bool HadTmp = false;

    void SetUp() override {
        // The value is copied because a later setenv may invalidate the pointer that getenv
        // returned. HadTmp keeps "not set" apart from "set to nothing", so TearDown can restore
        // either state.
        if (const char* tmp = std::getenv("TMPDIR")) {
            HadTmp = true;
            SavedTmp = tmp;
        }
        // The tests log in themselves (the window's own login would wait for a person).
        TZDGUIService::LogInAtStart = false;
        // The application service comes before the GUI service, which then works on that service's
        // application instead of making its own; the first test below checks this through
        // OwnsApplication().
        Store.Start({"KORAL_XML_ImpExp", "BatchExport", "ResultsExporter", "KORAL_Application", "KORAL_ImpExpNavTool",
                     "ProblemReporting", "KORAL_GUI"});
        // The pointer is bare. It is valid while the framework keeps the service loaded, so a test
        // that unloads the GUI must not use Gui or Window afterwards.
        Gui = dynamic_cast<TZDGUIService*>(Store.Framework.Manager->GetServiceByName("KORAL_GUI").get());
        ASSERT_NE(Gui, nullptr);
        Window = Gui->MainWindow();
        App = Gui->Application();
        ASSERT_NE(Window, nullptr);
        ASSERT_NE(App, nullptr);
    }
    // The form hook and the event log are global or outlive a test's locals, so both are cleared
    // before the store stops. The login flag and TMPDIR are then put back for the tests that
    // follow.
    void TearDown() override {
        BaseAppViews::TProblemReportService::FormShowing = nullptr;
        Store.Framework.N.EventLog = nullptr;
        Store.Stop();
        TZDGUIService::LogInAtStart = true;
        if (HadTmp) ::setenv("TMPDIR", SavedTmp.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    Intf<IObjectEntry> Stored(const std::string& folderPath, const std::string& name) {
        Intf<IFolder> folder = Store.Folder(folderPath);
        Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("MwTestDoc", nullptr, name);
        folder->AddEntry(made.get(), "");
        return Rtl::As<IObjectEntry>(folder->GetEntryByName(name));
    }
    // A message the window shows (an error of the tool) is recorded and closed, so that the test fails instead
    // of waiting for a person.
    std::shared_ptr<std::vector<std::string>> Messages = std::make_shared<std::vector<std::string>>();
    void RecordMessages() {
        // The list is captured by value as a shared pointer, so a poll that outlives the test
        // still has somewhere to write. It takes one dialog and no more; if that one is not a
        // message, nothing is recorded.
        WhenModal([messages = Messages](UiKit::TForm* form) {
            if (auto* message = dynamic_cast<TfrmMessage*>(form)) {
                messages->push_back(message->Text());
                message->Press("OK");
            }
        });
    }
    // Selects the node and prepares the tools menu; the index of the item of that caption (-1: none).
    int ToolItem(const std::string& path, const std::string& caption) {
        // A path that is not in the tree gives -1, the same as a missing caption, so the caller's
        // check for 0 or more covers both.
        Intf<IViTreeNode> node = Window->Navigator()->NodeOfPath(path);
        if (!node) return -1;
        Window->Navigator()->SelectNode(node.get());
        Window->ToolsMenu()->Prepare();
        for (int i = 0; i < Window->ToolsMenu()->Count(); ++i)
            if (Window->ToolsMenu()->Items(i).Caption == caption) return i;
        return -1;
    }
};

TEST_F(WiredStore, TheWindowWorksForTheApplicationServicesObject) {
    auto* service = dynamic_cast<BaseAppViews::TZDApplicationService*>(
        Store.Framework.Manager->GetServiceByName("KORAL_Application").get());
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(Gui->OwnsApplication());
    // Both sides are compared as IEMApplication pointers, which shows that the window works on the
    // very object the service holds and not on a second application.
    EXPECT_EQ(static_cast<IEMApplication*>(App), service->GetApplication().get());
    EXPECT_EQ(Window->Application(), App);
    EXPECT_EQ(App->GetGUIServices().get(), static_cast<IGUIServices*>(Window));
    // The hook is set while the window is connected and must be empty again after the GUI service
    // has been unloaded, so that nothing calls into a window that is gone.
    EXPECT_TRUE(App->ShowBatchExportDialog);
    // The problem-report service has the package's form while the window is there.
    auto* reports = dynamic_cast<BaseAppViews::TProblemReportService*>(
        Store.Framework.Manager->GetServiceByName("ProblemReporting").get());
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->GetFormClass(), &BaseAppViews::TfrmProblemReport::StaticClass());
    // The unattended session works through the same object.
    {
        Settings::TSettingsStore settings(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(settings.OpenKey(BaseStore::impZDSecurityMgr::FallbackPasswordKey, true));
        settings.WriteString(BaseStore::impZDSecurityMgr::FallbackPasswordValue, "Admin#2026");
    }
    const std::vector<std::string> top = Gui->RunUnattendedSession();
    EXPECT_NE(std::find(top.begin(), top.end(), "Data"), top.end());
    EXPECT_EQ(Gui->Application(), App);
    // Unloaded, the window goes and takes the form back.
    Store.Framework.Unload("KORAL_GUI");
    EXPECT_EQ(reports->GetFormClass(), nullptr);
    EXPECT_FALSE(App->ShowBatchExportDialog);
}

TEST_F(WiredStore, AProblemReportOfTheSelectedObjectCarriesTheNotesTypedInTheTextPane) {
    TnTest::TempFolder files;
    // The report is gathered under TMPDIR, so pointing that at a folder of the test's own makes it
    // possible to check at the end that nothing was left behind.
    std::filesystem::create_directories(files.File("tmp"));
    std::filesystem::create_directories(files.File("logs"));
    ::setenv("TMPDIR", files.File("tmp").c_str(), 1);
    auto* reports = dynamic_cast<BaseAppViews::TProblemReportService*>(
        Store.Framework.Manager->GetServiceByName("ProblemReporting").get());
    ASSERT_NE(reports, nullptr);
    reports->SetLogsFolder(files.File("logs"));
    // The program's event log goes into the report.
    std::filesystem::create_directories(files.File("events"));
    std::ofstream(files.File("events/Events.log")) << "<events/>";
    Intf<BaseRuntime::INelkoEventLog> events(
        static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>("MwEvents")));
    events->SetFilename(files.File("events/Events.log"));
    Store.Framework.N.EventLog = events;
    Store.LoginAs("admin");
    Stored("Data/Work", "Plate A");
    const int item = ToolItem("Data/Work/Plate A", "Problem Reporting");
    ASSERT_GE(item, 0);
    EXPECT_TRUE(Window->ToolsMenu()->Items(item).Enabled);
    const std::string target = files.File("report.ipr");
    std::string shownFirst, typedInto;
    std::vector<std::string> listed;
    bool inPlace = false;
    // Called when the form is about to be shown, and therefore the place for setting its file name
    // and notes. What needs the visible form is queued from here and runs inside its modal loop.
    BaseAppViews::TProblemReportService::FormShowing = [&](Rtl::TObject* object) {
        auto* form = dynamic_cast<BaseAppViews::TfrmProblemReport*>(object);
        ASSERT_NE(form, nullptr);
        listed = form->lbInformation->Items();
        form->SetFilename(target);
        // What the service put into the notes before the form is shown reaches the pane when it is shown.
        form->SetNotesText("Gathered before the form showed.");
        // The form is captured by value because the parameter of the outer callback is gone when
        // the timer fires. The other captures refer to the test's locals, which outlive the modal
        // call.
        QTimer::singleShot(0, [&, form] {
            auto* pane = dynamic_cast<TRTFDocumentPane*>(form->Editor());
            ASSERT_NE(pane, nullptr);
            inPlace = pane->EditsInPlace();
            shownFirst = pane->Text();
            // The person types into the pane; the form's document follows each change.
            QPlainTextEdit* edit = pane->Widget()->findChild<QPlainTextEdit*>();
            ASSERT_NE(edit, nullptr);
            // The cursor is moved to the end first, so the new line is added after the gathered
            // text and neither splits nor replaces it.
            edit->moveCursor(QTextCursor::End);
            edit->insertPlainText("\nThe plate was read twice.");
            typedInto = form->NotesText();
            Shot(form, "problem-report.png");
            form->btnOK->Click();
        });
    };
    RecordMessages();
    EXPECT_TRUE(Window->ToolsMenu()->Click(item));
    EXPECT_EQ(*Messages, std::vector<std::string>{});
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(shownFirst, "Gathered before the form showed.");
    EXPECT_EQ(typedInto, "Gathered before the form showed.\nThe plate was read twice.");
    // The list names the selected object and the event log. The notes are not in it, yet the
    // archive is expected to hold three entries, because they are added as a document of their
    // own.
    EXPECT_EQ(listed, (std::vector<std::string>{"Plate A", "Events.log"}));
    // The archive holds the object and the notes document with the typed text.
    ASSERT_TRUE(std::filesystem::exists(target));
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* archive = zip_open(target.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        // libzip owns this string, so it is copied before the archive is closed.
        const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        if (zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        // Keyed by the bare file name, so the folders inside the archive do not matter. Two
        // entries of the same name in different folders would fall together and fail the count of
        // three.
        entries[std::filesystem::path(name).filename().string()] = bytes;
    }
    zip_close(archive);
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries.count("Plate A.kxo"));
    EXPECT_EQ(entries["Events.log"], "<events/>");
    ASSERT_TRUE(entries.count("User notes.kxo"));
    // The notes read back through the object-file importer: the text as typed.
    const std::string notesFile = files.File("User notes.kxo");
    // The temporary stream is closed at the end of the statement, so the importer below reads a
    // finished file. Binary mode keeps the bytes as they were in the archive.
    std::ofstream(notesFile, std::ios::binary) << entries["User notes.kxo"];
    auto registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(
        Store.Framework.Manager->GetService(BaseRuntime::IImpExpRegistry::IID));
    ASSERT_TRUE(registry);
    Intf<IEMRoot> notes = Rtl::Supports<IEMRoot>(registry->ImportFile(notesFile, false));
    ASSERT_TRUE(notes);
    auto* document = dynamic_cast<BaseModel::TRTFdocument*>(notes->GetObject());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetText(), "Gathered before the form showed.\nThe plate was read twice.");
    EXPECT_TRUE(std::filesystem::is_empty(files.File("tmp"))) << "the collection folder is removed";
}

TEST_F(WiredStore, TheBatchExportToolRunsTheExportWizardToItsEnd) {
    Store.LoginAs("admin");
    Intf<IFolder> src = Store.Folder("Data/Work")->AddSubFolder("Src", false, "");
    // Two objects make it possible to check the order of the status lines and that the export does
    // not stop after the first one.
    for (const char* name : {"A", "B"}) Stored("Data/Work/Src", name);
    const std::string out = Store.Temp.File("export");
    const int item = ToolItem("Data/Work", "Batch Export");
    ASSERT_GE(item, 0);
    std::vector<std::string> steps;
    std::string status;
    bool wasWindowsDialog = false;
    WhenModal([&](UiKit::TForm* form) {
        auto* wizard = dynamic_cast<TExportWizard*>(form);
        ASSERT_NE(wizard, nullptr);
        wasWindowsDialog = wizard->Widget()->isVisible();
        // The steps are copied out and compared after the dialog has closed, when their whole
        // order can be checked in a single expectation.
        steps = wizard->PageSteps();
        ASSERT_EQ(wizard->PageCount(), 6);
        // Next goes to the following page; on the last one it finishes the wizard.
        auto next = [wizard](int page) {
            wizard->ClickNext();
            EXPECT_EQ(wizard->PageIndex(), page);
        };
        // Pages are reached by their position, so this callback depends on the order of steps
        // checked further down: folders, directory, options, start, status and done.
        dynamic_cast<TExportSelectFoldersPane*>(wizard->Pages(0))->AddFolder("Data/Work/Src");
        next(1);
        dynamic_cast<TExportSelectDirectoryPane*>(wizard->Pages(1))->edOutputPath->SetText(out);
        next(2);
        auto* options = dynamic_cast<TExportOptionsPane*>(wizard->Pages(2));
        // The kinds are those of stored objects, each under a caption of its own: no part of another object
        // (the schema's analysis types and their list) is offered.
        std::vector<std::string> captions;
        for (int i = 0; i < options->TypeCount(); ++i) captions.push_back(options->TypeChecks(i)->Caption());
        EXPECT_NE(std::find(captions.begin(), captions.end(), "main window test document"), captions.end());
        EXPECT_EQ(std::find(captions.begin(), captions.end(), "AnalysisType List"), captions.end());
        // Sorting puts equal captions next to each other, so adjacent_find meets a duplicate if
        // there is one. The list is a copy, and the check boxes keep their order.
        std::sort(captions.begin(), captions.end());
        EXPECT_EQ(std::adjacent_find(captions.begin(), captions.end()), captions.end()) << "two kinds share a caption";
        for (int i = 0; i < options->TypeCount(); ++i)
            if (options->TypeChecks(i)->Caption() == "main window test document")
                options->TypeChecks(i)->SetChecked(true);
        next(3);
        next(4); // the export runs
        // Read on the status page before going on, with one line for each exported object. The
        // paths are expected with a leading slash, although the folder was added without one.
        status = dynamic_cast<TExportStatusPane*>(wizard->Pages(4))->memStatus->Text();
        next(5);
        Shot(wizard, "export-wizard-done.png");
        EXPECT_TRUE(wizard->ClickNext()); // finish
    });
    EXPECT_TRUE(Window->ToolsMenu()->Click(item));
    EXPECT_TRUE(wasWindowsDialog);
    EXPECT_EQ(steps, (std::vector<std::string>{"SelectFolders", "SelectDirectory", "Options", "Start",
                                               "ObjectExportStatus", "Done"}));
    EXPECT_EQ(status, "Exported: /Data/Work/Src/A\nExported: /Data/Work/Src/B");
    for (const char* name : {"A.kxo", "B.kxo"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(out) / name));
    }
    EXPECT_EQ(fMainDialogs::ActiveDialog(), nullptr);
    // A migrator that is no batch exporter gets no wizard.
    EXPECT_EQ(Window->ShowExportWizard(nullptr), mrCancel);
}

// The services the program's configuration loads, in their order.
std::vector<std::string> ConfiguredServices() {
    // The root is found from this source file's own path: the four parent_path calls drop the file
    // name, "tests", "mainwindow" and "app". Moving the file to another depth means adjusting
    // their number.
    const std::filesystem::path root =
        std::filesystem::absolute(std::filesystem::path(__FILE__)).parent_path().parent_path().parent_path().parent_path();
    std::ifstream in(root / "launchers" / "demo" / "VKT1.sxc");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> services;
    const std::size_t open = text.find("<Services");
    const std::size_t end = text.find("</Services>");
    if (open == std::string::npos || end == std::string::npos) return services;
    // Starts behind the opening tag and stops at the closing one. For "<A>x</A><B>y</B>" it finds
    // "<A", stores A, jumps to "</A>", and the ++at steps past that bracket, so the next one found
    // is "<B".
    for (std::size_t at = text.find('>', open) + 1; (at = text.find('<', at)) < end; ++at) {
        if (text[at + 1] == '!' || text[at + 1] == '/') continue;
        const std::size_t close = text.find('>', at);
        // The name is everything between the angle brackets, so this fits entries written without
        // attributes.
        services.push_back(text.substr(at + 1, close - at - 1));
        at = text.find("</", close);
    }
    return services;
}

TEST_F(WiredStore, TheProgramsConfigurationLoadsTheSummaryGeneratorTheResultsExportAsksFor) {
    const std::vector<std::string> services = ConfiguredServices();
    ASSERT_NE(std::find(services.begin(), services.end(), "KORAL_GUI"), services.end()) << "the configuration was read";
    // Gives the position in the list, or the list's size for a name that is missing. The check
    // against count therefore has to come first: it proves that the generator is present before
    // its position is compared with the others.
    auto at = [&](const std::string& name) { return std::find(services.begin(), services.end(), name) - services.begin(); };
    const auto count = static_cast<std::ptrdiff_t>(services.size());
    // The results export, the object files' summaries and the stored objects' summaries ask the service manager
    // for the summary generator: it is loaded before the services that use it.
    ASSERT_LT(at("SummaryGenerator"), count);
    EXPECT_LT(at("SummaryGenerator"), at("KORAL_XML_ImpExp"));
    EXPECT_LT(at("SummaryGenerator"), at("ResultsExporter"));
    EXPECT_LT(at("ResultsExporter"), at("KORAL_ImpExpNavTool"));
    // Loaded under the configuration's name, it answers what the export asks for.
    EXPECT_FALSE(Store.Framework.Manager->GetService(BaseStore::ISummaryGenerator::IID));
    Store.Framework.Load("SummaryGenerator");
    EXPECT_TRUE(Store.Framework.Manager->GetService(BaseStore::ISummaryGenerator::IID));
}

TEST_F(WiredStore, TheResultsExportToolRunsItsWizardWithTheAnalysisPages) {
    Store.LoginAs("admin");
    Stored("Data/Work", "Plate A");
    const int item = ToolItem("Data/Work", "Results Batch Export");
    ASSERT_GE(item, 0);
    EXPECT_TRUE(Window->ToolsMenu()->Items(item).Enabled);
    std::vector<std::string> steps;
    std::string caption, fileTitle;
    int pageAfterNext = -1;
    // The wizard is taken just past its first page and then cancelled. The test is about which
    // pages it has and in what order; no results are exported.
    WhenModal([&](UiKit::TForm* form) {
        auto* wizard = dynamic_cast<TExportWizard*>(form);
        ASSERT_NE(wizard, nullptr);
        steps = wizard->PageSteps();
        caption = wizard->Caption();
        ASSERT_EQ(wizard->PageCount(), 6);
        dynamic_cast<TExportSelectFoldersPane*>(wizard->Pages(0))->AddFolder("Data/Work");
        // The first page needs a folder before the wizard moves on, so the index of 1 noted
        // afterwards also shows that the added folder was accepted.
        wizard->ClickNext();
        pageAfterNext = wizard->PageIndex();
        fileTitle = wizard->CurrentPage()->GetTitle();
        Shot(wizard, "results-export-wizard-file.png");
        wizard->ClickCancel();
    });
    // Queued after the wizard's own callback. It records a text if the tool shows a message
    // instead, and the empty list expected below would then fail with that text in the output.
    RecordMessages();
    Window->ToolsMenu()->Click(item);
    EXPECT_EQ(*Messages, std::vector<std::string>{});
    EXPECT_EQ(caption, "Results Batch Export");
    EXPECT_EQ(steps, (std::vector<std::string>{"SelectFolders", "File", "Analysis Type", "Start", "ExportStatus", "Done"}));
    EXPECT_EQ(pageAfterNext, 1);
    EXPECT_EQ(fileTitle, "Target");
    EXPECT_EQ(fMainDialogs::ActiveDialog(), nullptr);
}

} // namespace MainWindowTests
