// The application object on a real Vantor4 in the test's process over an embedded store, with a second
// persistence manager as another client holding locks: pane requests, replace checks, edit objects, the title,
// the registry's forwarding, the dispatcher thread, run events, firmware dialogs, error display and renames.

#include "app/application/impZDApplication.h"
#include "app/impNavApplication.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "model/impTemperatureLog.h"
#include "model/intDUDuvModelSvc.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/xrl/impXRL.h"
#include "model/intObjectConversionManager.h"
#include "platform/testsupport/TestData.h"
#include "model/samples/impAcquisitionStore.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/uPaneFactory.h"
#include "model/support/impZDXMLImpExpService.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/rtl/DateTimeFormat.h"
#include "qt/activity/ActivityFilterQt.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "ui/reports/intZDReport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <thread>

namespace ApplicationStoreTests {

using namespace BaseAppViews;
using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;

// A persistent class that adds nothing to its base, so what a test sees of a stored document comes
// from the application and the store. NewDoc creates it through the schema under the id
// "AppTestDoc", without naming the C++ class.
class TAppTestDoc : public BaseModel::TEMPersistent {
    TN_CLASS(TAppTestDoc, BaseModel::TEMPersistent)
};
// Objects at namespace scope in one source file are constructed in the order they are written, so
// the class is registered before the class id below refers to it. Keep the pair in this order,
// here and for the other registered classes.
const Rtl::TClassRegistrar RegisterDoc(TAppTestDoc::StaticClass());
const BaseModel::TModelClassIdsRegistrar DocClassIds({{"AppTestDoc", "application test document", "Other",
                                                       &TAppTestDoc::StaticClass()}});

// An instrument log of the tests' own (the report settings are the report package's own "RptSettings").
class TAppTestInstrLog : public BaseModel::TEMPersistent {
    TN_CLASS(TAppTestInstrLog, BaseModel::TEMPersistent)
};
const Rtl::TClassRegistrar RegisterInstrLog(TAppTestInstrLog::StaticClass());
// Apart from the names, the third string is what sets this class off from TAppTestDoc:
// "InstrumentLog" here, "Other" there. The login test depends on that difference: the entry "Log
// 1" of this class is hidden at the next login, while the entry "Notes" of TAppTestDoc keeps its
// attributes.
const BaseModel::TModelClassIdsRegistrar LoginClassIds(
    {{"AppTestInstrLog", "application test instrument log", "InstrumentLog", &TAppTestInstrLog::StaticClass()}});

// The report service as far as the login uses it: it takes the settings.
class TTestReportService : public BaseRuntime::TService, public BaseViews::IEMReportService {
    TN_CLASS(TTestReportService, BaseRuntime::TService, BaseViews::IEMReportService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // Static because the service is started by name and the tests hold no pointer to its instance.
    // It keeps the settings in the order they were handed over and holds a reference to them, so
    // the login fixture clears it before and after each test.
    static inline std::vector<Intf<Rtl::IInterface>> Given;
    std::string GetReportFilesDirectory() override { return {}; }
    std::vector<std::string> GetClassFields(const std::string&) override { return {}; }
    Intf<BaseViews::IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string&) override { return nullptr; }
    void GetChartDesignIntfList(std::vector<std::string>&) override {}
    // A null argument is recorded too, as an empty entry. The login test counts on it: after
    // login, logout and login the list holds settings, an empty entry, settings.
    void SetReportSettings(BaseViews::IReportSettings* settings) override { Given.emplace_back(settings); }
};
// The alias is the name ApplicationLogin puts into Services before the store starts; the two
// strings must stay equal or the login finds no service to hand its settings to.
const Rtl::TClassAliasRegistrar RegisterReportService(TTestReportService::StaticClass(), "AppTestReportService");

// An editor without behaviour. The tests compare its address with what OpenObject answers, or need
// some editor to be set so that an opening counts as taken.
class TTestEditor : public Rtl::TInterfacedObject, public IEMObjectEditor {
    TN_CLASS(TTestEditor, Rtl::TInterfacedObject, IEMObjectEditor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
};

// The application with a report lookup of the tests' own.
class TTestApplication : public TEMApplication {
    TN_CLASS(TTestApplication, TEMApplication)
public:
    // Called by GetReportFor with the object to report on. While it is empty the lookup answers
    // null; a function that throws lets a test send a chosen failure through OpenReport.
    std::function<Intf<IEMRoot>(IEMRoot*)> Report;
    // The number the application gets when it asks for active instruments. The idle test sets it
    // to 1 to hold back an automatic logout without starting a run.
    std::int32_t ActiveInstruments = 0;

protected:
    Intf<IEMRoot> GetReportFor(IEMRoot* object) override { return Report ? Report(object) : nullptr; }
    std::int32_t GetActiveInstrumentCount() override { return ActiveInstruments; }
};

// The panes of the tests: record every article of the application and answer as told.
struct TPanes {
    std::vector<std::string> Names;
    // Stands for a pane that already shows the experiment. Any open request sets it, with or
    // without an editor, so a request the application repeats after opening finds its window the
    // second time.
    bool ExperimentOpen = false;
    Intf<IEMObjectEditor> Editor;
    // Records first and answers afterwards, so Count includes requests that no pane took. The
    // article class decides the answer: an open request gets the editor if a test has set one, a
    // window request gets its found mark if the experiment is open.
    void Handle(BaseRuntime::IPubArticle* article) {
        Names.push_back(article->GetName());
        if (auto* open = dynamic_cast<TOpenObjectArticle*>(article)) {
            if (Editor) open->SetEditor(Editor.get());
            ExperimentOpen = true;
        }
        // A removal is left unanswered even when the experiment is open. That lets the remove test
        // show that the application opens nothing when it is told of no window.
        if (auto* request = dynamic_cast<TEMExpWindowArticle*>(article))
            if (ExperimentOpen && article->GetName() != "ART_REMOVEANALYSIS") request->SetFoundWindow(true);
    }
    std::int32_t Count(const std::string& name) const {
        return static_cast<std::int32_t>(std::count(Names.begin(), Names.end(), name));
    }
};

class ApplicationStore : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    Intf<TTestApplication> App;
    TPanes Panes;

    // The service names handed to Store.Start. A derived fixture has to fill the list before it
    // calls this SetUp, because the store starts them there; later additions have no effect on the
    // test.
    std::vector<std::string> Services;
    // Null leaves the application without a configuration of the fixture's. A derived fixture sets
    // it before calling this SetUp, as ApplicationAutoOpen does, since it is passed on ahead of
    // Initialize.
    BaseRuntime::IVodConfigFolder* Config = nullptr;
    // The order matters: the store runs before the application that uses its services, the panes
    // subscribe before the application can publish, and the configuration is in place before
    // Initialize and Loaded read it.
    void SetUp() override {
        Store.Start(Services);
        Store.Publisher->Subscribe("AUT_ZDAPPLICATION", "*", BaseRuntime::TArticleHandler::Bind<&TPanes::Handle>(&Panes));
        App = Intf<TTestApplication>(Rtl::New<TTestApplication>());
        if (Config) App->SetConfiguration(Config);
        App->Initialize();
        App->Loaded();
    }
    // Takes things down in reverse: the panes stop listening, the application shuts down while the
    // store still runs, and its last reference here goes before the store stops. A test may have
    // set App to null already. Shutdown must also bear a second call, since ApplicationPlateRun
    // shuts the same object down before it comes here.
    void TearDown() override {
        Store.Publisher->Unsubscribe("AUT_ZDAPPLICATION", "*", BaseRuntime::TArticleHandler::Bind<&TPanes::Handle>(&Panes));
        if (App) App->Shutdown();
        App = nullptr;
        Store.Stop();
    }
    // The error numbers and messages logged so far.
    std::vector<std::uint32_t> ErrorNumbers() {
        std::vector<std::uint32_t> numbers;
        for (const auto& r : Store.Framework.Errors->Reports) numbers.push_back(r.ErrorNo);
        return numbers;
    }
    // With nothing logged the answer is an empty string, so a test that searches it for a text
    // fails in its expectation instead of reading the last element of an empty list.
    std::string LastErrorMessage() {
        return Store.Framework.Errors->Reports.empty() ? std::string() : Store.Framework.Errors->Reports.back().Message;
    }
    template <class F>
    bool Eventually(F condition) {
        // Pumps the main loop before each check, because queued events run on this thread and
        // sleeping alone would never deliver them. 200 rounds of 25 ms give about 5 seconds before
        // the answer is false. The condition runs many times, so it must bear being repeated.
        for (int attempt = 0; attempt < 200; ++attempt) {
            Core::processPending();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The document has no owner and lies in no folder; it lives as long as the caller holds it.
    Intf<IEMRoot> NewDoc(const std::string& name) {
        return Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("AppTestDoc", nullptr, name));
    }
    // Stores a document in Data/Work and answers the folder's entry for it, not the document. The
    // tests reach the object through the entry, as the application does. The callers log in first.
    Intf<IObjectEntry> StoredDoc(const std::string& name) {
        Intf<IFolder> work = Store.Folder("Data/Work");
        Intf<IEMRoot> doc = NewDoc(name);
        work->AddEntry(doc.get(), "");
        return Rtl::As<IObjectEntry>(work->GetEntryByName(name));
    }
};

// ---- Pane requests

TEST_F(ApplicationStore, OpenObjectAsksThePanesAndAnswersTheEditorOfThePaneThatTookIt) {
    // A null object is answered with null before anything is published, which the empty list of
    // names on the next line shows.
    EXPECT_FALSE(App->OpenObject(static_cast<IEMRoot*>(nullptr)));
    EXPECT_TRUE(Panes.Names.empty());
    Intf<IEMRoot> doc = NewDoc("Doc");
    EXPECT_FALSE(App->OpenObject(doc.get())); // no pane sets an editor
    EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 1);
    Panes.Editor = Intf<IEMObjectEditor>(Rtl::New<TTestEditor>());
    EXPECT_EQ(App->OpenObject(doc.get()).get(), Panes.Editor.get());
}

// The counts follow from the panes' answers. With the experiment closed, the first ART_STARTRUN
// finds no window, the application publishes ART_OPENOBJECT, the panes set ExperimentOpen, and the
// second ART_STARTRUN is taken: 2 requests and 1 opening. With it open, the first request is
// taken: 1 and 0.
TEST_F(ApplicationStore, RunAndAddPublishAgainAfterOpeningRemoveNeverOpens) {
    Intf<IEMRoot> experiment = NewDoc("Experiment");
    struct TCase {
        bool open;
        std::int32_t requests, opens;
    };
    for (const TCase c : {TCase{true, 1, 0}, TCase{false, 2, 1}}) {
        SCOPED_TRACE(c.open);
        // Assigned in place rather than replaced by another object: the subscription made in SetUp
        // is bound to the address of Panes and goes on working. The flag is set again before each
        // call because the call before may have opened the experiment.
        Panes = TPanes();
        Panes.ExperimentOpen = c.open;
        App->RunExperiment(experiment.get());
        EXPECT_EQ(Panes.Count("ART_STARTRUN"), c.requests);
        EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), c.opens);
        Panes = TPanes();
        Panes.ExperimentOpen = c.open;
        // The answer is null in both cases, since the panes mark the window as found but put no
        // analysis into the article.
        EXPECT_FALSE(App->AddAnalysis(experiment.get(), "Abs Quant"));
        EXPECT_EQ(Panes.Count("ART_ADDANALYSIS"), c.requests);
        EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), c.opens);
        Panes = TPanes();
        Panes.ExperimentOpen = c.open;
        App->RemoveAnalysis(experiment.get(), nullptr);
        EXPECT_EQ(Panes.Count("ART_REMOVEANALYSIS"), 1);
        EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 0);
    }
}

TEST_F(ApplicationStore, AReportErrorIsShownAndLoggedAndNothingOpens) {
    std::vector<std::string> shown;
    App->ShowMessage = [&](const std::string& text, bool) { shown.push_back(text); };
    // The return type is spelled out because a lambda whose body only throws would be deduced to
    // return void, which does not fit the type of Report.
    App->Report = [](IEMRoot*) -> Intf<IEMRoot> { throw EReportException("The report has no template", 0); };
    App->OpenReport(NewDoc("Doc").get());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The report has no template");
    EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 0);
    EXPECT_NE(LastErrorMessage().find("The report has no template"), std::string::npos);
    // A report that can be built is opened.
    Intf<IEMRoot> report = NewDoc("Report");
    App->Report = [&](IEMRoot*) { return report; };
    App->OpenReport(NewDoc("Doc").get());
    EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 1);
    // Other failures go on to the caller.
    App->Report = [](IEMRoot*) -> Intf<IEMRoot> { throw std::runtime_error("broken"); };
    // Only the report's own exception class is turned into a message. A std::runtime_error passes
    // through OpenReport, so its callers must expect it.
    EXPECT_THROW(App->OpenReport(NewDoc("Doc").get()), std::runtime_error);
}

// ---- Stored objects

TEST_F(ApplicationStore, CanReplaceGivesItsThreeAnswers) {
    // Goes through the states of one entry in order: free, locked by this client, locked by
    // another. Each lock is released before the next state, or the following answer would be about
    // the earlier lock.
    Store.LoginAs("admin");
    Intf<IObjectEntry> entry = StoredDoc("Plate A");
    Intf<IEMTreeNode> node = App->FindTreeNode(Intf<IFolderEntry>(entry.get()).get(), nullptr, true);
    ASSERT_TRUE(node);
    // Filled beforehand to show that a positive answer empties the text; a caller never sees the
    // reason of an earlier refusal.
    std::string message = "stale";
    // Unlocked.
    EXPECT_TRUE(App->CanReplace(node.get(), message));
    EXPECT_EQ(message, "");
    // Locked here.
    Intf<IBasePersistenceCapable> object = Rtl::As<IBasePersistenceCapable>(node->GetTargetObj());
    // Locked through the store's own manager, so the application sees the lock as one of this
    // client and says that the object is open, without speaking of another user.
    Store.Mgr->LockObject(object.get(), lmWrite);
    EXPECT_FALSE(App->CanReplace(node.get(), message));
    EXPECT_EQ(message, "\"Plate A\" is open, cannot replace.");
    Store.Mgr->UnlockObject(object.get());
    // Locked by another client: the node's target is loaded here without a lock of ours.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    // The second manager loads its own copy by id. The lock has to be taken on that copy, since
    // each client locks the objects it has loaded itself.
    Intf<IBasePersistenceCapable> theirs = Rtl::As<IBasePersistenceCapable>(other->LoadObject(entry->GetEntryTargetId()));
    other->LockObject(theirs.get(), lmWrite);
    // Refusal and text are checked together, so a refusal for some other reason does not end the
    // wait. It is repeated for up to about 5 seconds, and the last text is printed if the time
    // runs out.
    ASSERT_TRUE(Eventually([&] {
        return !App->CanReplace(node.get(), message) && message == "Another user has \"Plate A\" open, cannot replace.";
    })) << message;
    other->UnlockObject(theirs.get());
}

TEST_F(ApplicationStore, CancelChangesEditObjectsAndNewObjects) {
    Store.LoginAs("admin");
    Intf<IObjectEntry> entry = StoredDoc("Doc");
    Intf<IEMPersistent> doc = Rtl::As<IEMPersistent>(entry->GetTargetObject());
    // Reloading drops the unsaved change.
    const std::string stored = doc->GetSWVersion();
    doc->SetSWVersion("changed");
    App->CancelChanges(doc.get(), true);
    Intf<IEMPersistent> reloaded = Rtl::As<IEMPersistent>(Store.Mgr->LoadObject(entry->GetEntryTargetId()));
    EXPECT_EQ(reloaded->GetSWVersion(), stored);
    // Without reload the object is detached from its entry and is no longer persistent.
    App->CancelChanges(reloaded.get(), false);
    EXPECT_FALSE(reloaded->GetIsPersistent());
    // A new object: managed and stamped with the program's name and version.
    App->SetName("Thermion");
    App->SetVersion("7.1");
    Intf<IEMPersistent> fresh = Rtl::As<IEMPersistent>(NewDoc("New"));
    App->InitNewPersistentObject(fresh.get());
    EXPECT_EQ(fresh->GetSWVersion(), "Thermion 7.1");
    EXPECT_TRUE(fresh->GetIsManaged());
    // Null is accepted and ignored; the test would end here with an exception otherwise.
    App->InitNewPersistentObject(nullptr);
    // Any other object is edited itself.
    Intf<IEMRoot> object = Rtl::As<IEMRoot>(fresh), edit;
    App->GetEditObjects(object, edit);
    EXPECT_EQ(edit.get(), object.get());
}

// ---- Title, registry, pools

TEST_F(ApplicationStore, TheTitleTakesTheBuildOnlyWhenConfigured) {
    // Each case gives two configuration values, where a null pointer means that the value is not
    // written at all. The build number is added when the switch is "1" or missing; "0" and also
    // "yes" leave it out. A missing title falls back to the program's name.
    struct TCase {
        const char* include;
        const char* title;
        std::string expected;
    };
    // The title expected where the configuration has none, as in the last two cases. It is written
    // out here, so it has to change together with the name the application falls back to.
    const std::string program = "sub29_application";
    for (const TCase& c : {TCase{"1", "Thermion", "Thermion (build 7.1)"}, TCase{"0", "Thermion", "Thermion"},
                           TCase{"yes", "Thermion", "Thermion"}, TCase{"0", nullptr, program},
                           TCase{nullptr, nullptr, program + " (build 7.1)"}}) {
        SCOPED_TRACE(c.expected);
        // The folder name is built from the case, such as "App1Thermion" or "App--", so each case
        // gets a folder of its own and no value written for one case is still there for the next.
        auto* config = Store.Framework.ConfigFolder(std::string("App") + (c.include ? c.include : "-") +
                                                    (c.title ? c.title : "-"));
        config->SetValueByName("Version", "7.1");
        if (c.include) config->SetValueByName("IncludeBuildNoInTitle", c.include);
        if (c.title) config->SetValueByName("Title", c.title);
        // A separate application for each case: the fixture's has been through Initialize and
        // Loaded already, and the title is worked out on that way. The title is emptied first so
        // that what is read at the end comes from the configuration or the fallback.
        Intf<TTestApplication> app(Rtl::New<TTestApplication>());
        app->SetTitle("");
        app->SetConfiguration(config);
        app->Initialize();
        app->Loaded();
        EXPECT_EQ(app->GetTitle(), c.expected);
        // The same rule as in the titles, read from the property: a missing value counts as "1",
        // and any other text than "1" as off.
        EXPECT_EQ(app->GetIncludeBuildNoInTitle(), !c.include || std::string(c.include) == "1");
        app->Shutdown();
    }
    // Without a configuration there is no build number.
    EXPECT_FALSE(App->GetIncludeBuildNoInTitle());
}

// A migrator of the registry whose dialog is the application's hook.
class TAppTestMigrator : public Rtl::TInterfacedObject, public BaseRuntime::IObjectMigrator {
    TN_CLASS(TAppTestMigrator, Rtl::TInterfacedObject, BaseRuntime::IObjectMigrator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TAppTestMigrator(std::string name) : FName(std::move(name)) {}
    std::string GetDisplayName() override { return FName; }
    std::string GetName() override { return FName; }
    BaseRuntime::TMigratorShowModalEvent GetOnShowModal() override { return FShow; }
    void SetOnShowModal(BaseRuntime::TMigratorShowModalEvent value) override { FShow = value; }
    // Passes itself to the hook and returns its result, or -1 while no hook is set. The test calls
    // this to find out whether the application has put its own dialog call into the migrator.
    std::int32_t ShowModal() override { return FShow ? FShow(this) : -1; }

private:
    std::string FName;
    BaseRuntime::TMigratorShowModalEvent FShow;
};

TEST_F(ApplicationStore, AtItsShutdownTheApplicationLetsGoOfTheImportExportRegistry) {
    // The registry is unloaded after the application; its manager checks that nobody else holds it then.
    Intf<BaseRuntime::IService> registry = Rtl::Supports<BaseRuntime::IService>(App->GetImpExpRegistry());
    ASSERT_TRUE(registry);
    // Includes the reference held by this test, so the figure means nothing by itself. What counts
    // is the difference: the shutdown has to give up exactly one, that of the application.
    const std::int32_t held = registry->GetRefCount();
    App->Shutdown();
    EXPECT_EQ(registry->GetRefCount(), held - 1);
    // Drops the application here, so TearDown finds null and skips its own Shutdown.
    App = nullptr;
}

TEST_F(ApplicationStore, LoadedHooksTheBatchMigratorsAndFiltersInfoErrorsFromTheLogFile) {
    // The migrators and the event log are put in place before a second application is created,
    // because Loaded hooks what it finds at that time. The fixture's own application was loaded
    // before they existed and cannot show this.
    Intf<BaseRuntime::IImpExpRegistry> registry = App->GetImpExpRegistry();
    Intf<BaseRuntime::IObjectMigrator> exporter(static_cast<BaseRuntime::IObjectMigrator*>(Rtl::New<TAppTestMigrator>("BatchExport")));
    Intf<BaseRuntime::IObjectMigrator> importer(static_cast<BaseRuntime::IObjectMigrator*>(Rtl::New<TAppTestMigrator>("BatchImport")));
    registry->RegisterObjectMigrator(exporter.get());
    registry->RegisterObjectMigrator(importer.get());
    Intf<BaseRuntime::INelkoEventLog> log(static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>("AppEvents")));
    Store.Framework.N.EventLog = log;
    Intf<TTestApplication> app(Rtl::New<TTestApplication>());
    app->Initialize();
    app->Loaded();
    std::vector<std::string> shown;
    // The two dialog hooks belong to the namespace, not to an application object, and they capture
    // a local list by reference. They are set back to null below, before that list goes out of
    // scope.
    BaseViews::intZDApplication::OnShowModalBatchExporter = [&] { shown.push_back("export"); };
    BaseViews::intZDApplication::OnShowModalBatchImporter = [&] { shown.push_back("import"); };
    exporter->ShowModal();
    importer->ShowModal();
    EXPECT_EQ(shown, (std::vector<std::string>{"export", "import"}));
    BaseViews::intZDApplication::OnShowModalBatchExporter = nullptr;
    BaseViews::intZDApplication::OnShowModalBatchImporter = nullptr;
    // The file filter: error entries of severity Info stay out, every other entry goes in.
    ASSERT_TRUE(log->GetOnFilterFileItem());
    // The three cases take the two conditions apart: an Info error is kept out, a Warning error
    // shows that severity matters, and an Info entry that is no error shows that the kind of entry
    // matters.
    struct TCase {
        BaseRuntime::TNelkoExceptionSeverity severity;
        bool error;
        bool written;
    };
    for (const TCase c : {TCase{BaseRuntime::NelkoES_Info, true, false}, TCase{BaseRuntime::NelkoES_Warning, true, true},
                          TCase{BaseRuntime::NelkoES_Info, false, true}}) {
        Intf<BaseRuntime::INelkoLogItem> item;
        if (c.error) {
            auto* e = Rtl::New<BaseRuntime::TErrorLogItem>();
            // Wrapped in a counted reference at once, so the new object has an owner; the raw
            // pointer is used afterwards just to set the severity.
            item = Intf<BaseRuntime::INelkoLogItem>(static_cast<BaseRuntime::IErrorLogItem*>(e));
            e->SetSeverity(c.severity);
        } else {
            item = Intf<BaseRuntime::INelkoLogItem>(log->Add(BaseRuntime::atInformation, "test", "plain", "", 0).get());
        }
        // Starts at the opposite of the expected result, so a filter that leaves the flag alone
        // fails. For the Info error it starts as true and must become false; for the other two it
        // starts as false and must become true.
        bool include = !c.written;
        log->GetOnFilterFileItem()(log.get(), item.get(), include);
        EXPECT_EQ(include, c.written);
    }
    app->Shutdown();
    EXPECT_FALSE(log->GetOnFilterFileItem()) << "the filter goes with the application";
    // Taken out after the application has shut down. The registry outlives this test's
    // application, and the migrators are local to the test.
    registry->UnregisterObjectMigrator(exporter.get());
    registry->UnregisterObjectMigrator(importer.get());
    Store.Framework.N.EventLog = nullptr;
}

TEST_F(ApplicationStore, WithoutARegistryImportAndExportRaise1091AndTheQueriesAnswerEmpty) {
    EXPECT_TRUE(App->GetImpExpRegistry());
    // Takes away the registry that the line before has shown to be there. The calls that have to
    // do something raise an error from here on, while the calls that ask for something give an
    // empty answer.
    App->SetImpExpRegistry(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { App->CreateImporter("x.kxo"); }), 1091);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { App->ExportFile("x.kxo", NewDoc("Doc").get(), "Object .kxo files"); }), 1091);
    // Without a registry the counts are -1 and not 0, so code that loops up to the count still
    // does nothing, but code that tests for 0 does not catch this case.
    EXPECT_EQ(App->GetExporterCount(), -1);
    EXPECT_EQ(App->GetImporterCount(), -1);
    EXPECT_EQ(App->GetDefaultExporter(), "");
    Rtl::TStringList list;
    // List and index start with leftovers to show that the call resets both: the list is cleared,
    // and the index of 3 becomes -1, which selects nothing.
    list.Add("stale");
    std::int32_t index = 3;
    App->GetFileImporters(&list, index);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(ApplicationStore, CreateableClassesAreSortedAndHeldOnceAndFilteredByRights) {
    // The second registration of the same name and the unknown name are both ignored without an
    // error. What remains is one "AppTestDoc" among the names the application brings itself, in
    // alphabetical order.
    App->RegisterCreateableObjectClass("AppTestDoc");
    App->RegisterCreateableObjectClass("AppTestDoc");
    App->RegisterCreateableObjectClass("No such class");
    EXPECT_EQ(App->CreateableClasses(), (std::vector<std::string>{"AppTestDoc", "Group", "Query", "Role", "User"}));
    Store.LoginAs("admin");
    // The list for the logged-in user is a subset of the registered names in the same order. The
    // test checks sorting and membership but no fixed names, so it does not depend on the exact
    // rights of the admin.
    Intf<BaseRuntime::IObjectClassList> allowed = App->ObjectClassesTheUserCanCreate();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < allowed->GetCount(); ++i) names.push_back(allowed->GetObjectClassItems(i)->GetName());
    EXPECT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const auto& name : names) EXPECT_NE(std::find(App->CreateableClasses().begin(), App->CreateableClasses().end(), name),
                                             App->CreateableClasses().end()) << name;
    EXPECT_TRUE(TEMApplication::NoCreateStandalone("Standard Curve"));
    // The check on "Standard Curve" and the one on "fOLDER" pass for different reasons: the first
    // is a class that is not created by itself, the second shows that the folder test ignores
    // letter case.
    EXPECT_FALSE(TEMApplication::NoCreateStandalone("user"));
    EXPECT_TRUE(TEMApplication::IsFolder("fOLDER"));
    EXPECT_TRUE(App->UserCanCreateObjects(Rtl::As<IEMTreeNode>(App->GetRoot()).get()));
    EXPECT_FALSE(App->UserCanCreateObjects(nullptr));
}

TEST_F(ApplicationStore, APoolHandsBackTheRecycledArticle) {
    // The pool is made for one article class; names are given with each request, so a recycled
    // object can go out under the name asked for next.
    TArticleFactory pool(&DeviceModel::impZDRun::TEMRunArticle::StaticClass());
    Intf<BaseRuntime::IPubArticle> first = pool.CreateArticle("AUT_RUN", "ART_RUN");
    Intf<BaseRuntime::IPubArticle> second = pool.CreateArticle("AUT_RUN", "ART_RUN");
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetName(), "ART_RUN");
    pool.Recycle(second.get());
    // The variable still holds the second article, so equal pointers mean the same object and not
    // a new one at a freed address. The pool holds nothing afterwards: the recycled article is out
    // again, and the first was never given back.
    EXPECT_EQ(pool.CreateArticle("AUT_RUN", "ART_RUN").get(), second.get());
    EXPECT_EQ(pool.Count(), 0u);
}

// ---- Dispatcher thread

class TRaisingEvent : public BaseRuntime::TQblThreadEvent {
    TN_CLASS(TRaisingEvent, BaseRuntime::TQblThreadEvent)
public:
    // Points to the test's counter and is not owned. It has to be set before an event that does
    // not raise is queued, and the counter has to outlive the event.
    std::atomic<int>* Ran = nullptr;
    bool Raise = false;

protected:
    // Raises before it counts, so the counter gives the number of events that ran to their end.
    void DoDispatchEvent() override {
        if (Raise) throw BaseRuntime::ENelkoException("event failed", 0);
        ++*Ran;
    }
};

TEST_F(ApplicationStore, AnEventThatRaisesIsLoggedTwiceAndTheNextEventStillRuns) {
    std::atomic<int> ran{0};
    auto event = [&](bool raise) {
        auto* e = Rtl::New<TRaisingEvent>();
        e->Ran = &ran;
        e->Raise = raise;
        return Intf<BaseRuntime::IQblThreadEvent>(static_cast<BaseRuntime::IQblThreadEvent*>(e));
    };
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher = App->GetDispatcher();
    ASSERT_TRUE(dispatcher);
    // Queued from a second thread on purpose: on the main thread AddEvent runs the event at once
    // in the caller, as the end of this test shows. The null event is ignored; it adds neither a
    // run nor a report.
    std::thread worker([&] {
        dispatcher->AddEvent(nullptr);
        dispatcher->AddEvent(event(true).get());
        dispatcher->AddEvent(event(false).get());
    });
    // Joining here works because AddEvent on a worker queues the event and returns. Had it waited
    // for the event to run, this thread could not pump it and both would stand still.
    worker.join();
    // One counted run is enough to wait for: events run in the order they were queued, so the
    // raising one before it has been handled and its two reports are there.
    ASSERT_TRUE(Eventually([&] { return ran.load() == 1; }));
    const auto& reports = Store.Framework.Errors->Reports;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].ErrorNo, 1359u);
    EXPECT_EQ(reports[0].Severity, BaseRuntime::NelkoES_Warning);
    EXPECT_EQ(reports[0].Message, "Dispatcher Exception: event failed");
    EXPECT_EQ(reports[1].ErrorNo, 1360u);
    EXPECT_EQ(reports[1].Severity, BaseRuntime::NelkoES_Warning);
    // On the main thread the event runs in the caller, and its failure reaches it after 1359.
    EXPECT_THROW(dispatcher->AddEvent(event(true).get()), BaseRuntime::ENelkoException);
    // The first two numbers come from the queued event. The event run directly adds a single 1359,
    // since its exception reaches the caller and there is no second report.
    EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint32_t>{1359, 1360, 1359}));
}

TEST_F(ApplicationStore, ThePaneRemoteControllerKeepsOnePolicyOfEach) {
    Intf<TPaneRemoteController> controller(Rtl::New<TPaneRemoteController>());
    EXPECT_EQ(controller->GetPolicies(), 0);
    // Adds "b", "a", "b": the repeated name is dropped without an error, which leaves 2, and the
    // list keeps itself sorted, so "a" is first.
    controller->Policies()->Add("b");
    controller->Policies()->Add("a");
    controller->Policies()->Add("b");
    EXPECT_EQ(controller->GetPolicies(), 2);
    EXPECT_EQ(controller->Policies()->Strings(0), "a");
}

// ---- Run events

// A run of the instrument model whose end the tests count.
class TCountingRun : public DeviceModel::impZDRun::TEMRun {
    TN_CLASS(TCountingRun, DeviceModel::impZDRun::TEMRun)
public:
    int Finished = 0;
    // Counts without calling the base method, so the object stays usable and a test can send
    // several ends to the same run.
    void Finish() override { ++Finished; }
};

// The run articles in order: name, event type, elapsed time, temperature, table index, article object.
struct TRunArticles {
    struct TEntry {
        std::string Name;
        Instr::TEMRunEventType Type = Instr::retStart;
        double Elapsed = 0, Temperature = 0;
        std::int32_t Index = 0;
        // Kept for comparing addresses, to see whether two events used the same pooled article. It
        // holds no reference, so do not read through it after the handler has returned.
        BaseRuntime::IPubArticle* Article = nullptr;
    };
    std::vector<TEntry> Entries;
    bool RaiseAtEnd = false;
    // Asks the article for each interface in turn and copies what it offers; fields it has no
    // interface for keep their defaults. The values must be copied here because a pooled article
    // is filled again for the next event.
    void Handle(BaseRuntime::IPubArticle* article) {
        TEntry e{article->GetName()};
        e.Article = article;
        Intf<BaseRuntime::IPubArticle> a(article);
        if (auto run = Rtl::Supports<Instr::IEMRunArticle>(a)) e.Type = run->GetEventType();
        if (auto acq = Rtl::Supports<Instr::IEMRunAcquisitionArticle>(a)) {
            e.Elapsed = acq->GetElapsedTime();
            e.Temperature = acq->GetTemperature();
        }
        if (auto sample = Rtl::Supports<Instr::IEMRunSampleAcqArticle>(a)) e.Index = sample->GetAcqTblIndex();
        // Stored before the exception is raised, so a test can still see that the end was
        // published.
        Entries.push_back(e);
        if (RaiseAtEnd && e.Type == Instr::retComplete) throw std::runtime_error("chart failed");
    }
};

class ApplicationRunEvents : public ApplicationStore {
protected:
    TRunArticles Articles;
    Intf<Rtl::IInterface> RunObject;
    // The same object as RunObject, which owns it. This typed pointer gives access to the counter
    // and is not valid once RunObject is released.
    TCountingRun* Run = nullptr;
    void SetUp() override {
        ApplicationStore::SetUp();
        Store.Publisher->Subscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TRunArticles::Handle>(&Articles));
        Run = Rtl::New<TCountingRun>();
        // Cast to one named interface first, because the run carries several and the conversion to
        // the common base has to take a definite path.
        RunObject = Intf<Rtl::IInterface>(static_cast<Instr::IEMRun*>(Run));
        App->SetupRunEvents(Rtl::As<BaseModel::IBaseRun>(RunObject).get());
    }
    // The application lets go of the run before the run is released, and the subscription ends
    // while the publisher still exists. The base fixture then shuts down the application and the
    // store.
    void TearDown() override {
        App->ResetRunEvents(Rtl::As<BaseModel::IBaseRun>(RunObject).get());
        Store.Publisher->Unsubscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TRunArticles::Handle>(&Articles));
        RunObject = nullptr;
        ApplicationStore::TearDown();
    }
    // Packs two doubles at byte offsets 0 and 8, the layout the acquisition article is filled
    // from: Data(12.5, 60.25) arrives as elapsed time 12.5 and temperature 60.25.
    static Instr::TEMRunEventData Data(double a, double b) {
        Instr::TEMRunEventData data;
        data.Set<double>(0, a);
        data.Set<double>(8, b);
        return data;
    }
    // Packs one 32-bit integer at offset 0, so Index(7) arrives as table index 7. The event type
    // tells the receiver which layout to read, so the type and this helper have to match.
    static Instr::TEMRunEventData Index(std::int32_t index) {
        Instr::TEMRunEventData data;
        data.Set<std::int32_t>(0, index);
        return data;
    }
    // Queued on a worker thread at the application's dispatcher, as the instrument's activity threads do.
    void Queue(const std::vector<std::pair<Instr::TEMRunEventType, Instr::TEMRunEventData>>& events) {
        // Fetched on the main thread and then used by the worker. The call returns when everything
        // is queued, not when it has been handled; callers have to pump, for instance with
        // Eventually.
        Intf<BaseRuntime::IQblDispatcherThread> dispatcher = App->GetDispatcher();
        std::thread worker([&] {
            for (const auto& [type, data] : events)
                DeviceModel::impZDRun::PublishRunEvent(dispatcher.get(), Run, type, data);
        });
        worker.join();
    }
};

// Eight events go in and seven articles come out. The pools exist from the start event to the end
// event, which is why the first line finds none and the checks after the end find none again.
TEST_F(ApplicationRunEvents, ARunsEventsBecomeRunArticlesOnTheMainThreadAndTheEndFreesThePools) {
    EXPECT_FALSE(App->RunPool());
    Queue({{Instr::retStart, {}},
           {Instr::retAcquisition, Data(12.5, 60.25)},
           {Instr::retAcquisition, Data(13.5, 95.0)},
           {Instr::retSampleAcquisition, Index(7)},
           {Instr::retSegment, {}},
           {Instr::retAborting, {}},
           {Instr::retMessage, {}},
           {Instr::retComplete, {}}});
    // Waits for Finish and not for the number of articles. The end is handled last, so once the
    // run is finished the earlier articles have been recorded as well.
    ASSERT_TRUE(Eventually([&] { return Run->Finished == 1; }));
    const auto& e = Articles.Entries;
    ASSERT_EQ(e.size(), 7u) << "retAborting publishes nothing";
    EXPECT_EQ(e[0].Name, "ART_RUN");
    EXPECT_EQ(e[0].Type, Instr::retStart);
    EXPECT_EQ(e[1].Name, "ART_PROT_ACQUISITION");
    EXPECT_EQ(e[1].Elapsed, 12.5);
    EXPECT_EQ(e[1].Temperature, 60.25);
    EXPECT_EQ(e[2].Temperature, 95.0);
    // This holds because the first acquisition article went back to its pool before the second
    // event asked for one. It shows that subscribers must not keep an article to read its values
    // later.
    EXPECT_EQ(e[1].Article, e[2].Article) << "two acquisitions in a row reuse the pooled article";
    EXPECT_EQ(e[3].Name, "ART_SAMPLE_ACQUISITION");
    EXPECT_EQ(e[3].Index, 7);
    EXPECT_EQ(e[4].Type, Instr::retSegment);
    EXPECT_EQ(e[5].Type, Instr::retMessage);
    EXPECT_EQ(e[6].Name, "ART_RUN");
    EXPECT_EQ(e[6].Type, Instr::retComplete);
    EXPECT_FALSE(App->RunPool());
    EXPECT_FALSE(App->AcquisitionPool());
    // After the end an acquisition finds no pool and publishes nothing.
    Queue({{Instr::retAcquisition, Data(1, 2)}});
    // An empty queue does not mean that the last event has been handled, so the loop is pumped
    // once more before the number of articles is compared. The count stays at 7.
    EXPECT_TRUE(Eventually([&] { return App->GetDispatcher()->GetEventCount() == 0; }));
    Core::processPending();
    EXPECT_EQ(Articles.Entries.size(), 7u);
}

TEST_F(ApplicationRunEvents, AnEndWhoseSubscriberRaisesStillFreesThePoolsAndFinishesTheRun) {
    Articles.RaiseAtEnd = true;
    Instr::TEMRunEventData none;
    // Called directly on the main thread without the dispatcher, so each event is finished when
    // the call returns and nothing has to be pumped.
    App->HandleRunEvents(Run, Instr::retStart, none);
    EXPECT_TRUE(App->RunPool());
    // The publisher reports a subscriber's failure rather than raising it; either way the end completes.
    try {
        App->HandleRunEvents(Run, Instr::retComplete, none);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(Run->Finished, 1);
    EXPECT_FALSE(App->RunPool());
    ASSERT_EQ(Articles.Entries.size(), 2u);
    EXPECT_EQ(Articles.Entries[1].Type, Instr::retComplete);
    // Abort and error are ends like completion. Each round starts the run again to create the
    // pools, and with the completion before, the count reaches 1 + 1 + 1 = 3.
    for (const auto type : {Instr::retAbort, Instr::retError}) {
        App->HandleRunEvents(Run, Instr::retStart, none);
        App->HandleRunEvents(Run, type, none);
    }
    EXPECT_EQ(Run->Finished, 3);
}

// ---- Firmware dialog

class TTestFirmwareDialog : public Rtl::TComponent, public IFirmwareLoaderDlg, public ISelfAwareUI {
    TN_CLASS(TTestFirmwareDialog, Rtl::TComponent, IFirmwareLoaderDlg, ISelfAwareUI)
public:
    // Calls and Alive are static because the application creates the dialog from its class and the
    // test never gets the instance. Calls keeps the order of the setters, which the test compares
    // as a whole, so it has to be cleared before use.
    static inline std::vector<std::string> Calls;
    static inline int Alive = 0;
    TTestFirmwareDialog() { ++Alive; }
    ~TTestFirmwareDialog() override { --Alive; }
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return Rtl::TComponent::QueryInterface(iid, obj); }
    // Returning -1 turns reference counting off: the dialog is not destroyed when the last
    // interface reference goes. Alive, changed in constructor and destructor, shows whether it has
    // really been deleted.
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }
    void Display() override { Calls.push_back("Display"); }
    std::string GetCaption() override { return {}; }
    std::string GetFWName() override { return {}; }
    void SetFWName(const std::string& v) override { Calls.push_back("FWName=" + v); }
    std::string GetMsg() override { return {}; }
    void SetMsg(const std::string& v) override { Calls.push_back("Msg=" + v); }
    std::string GetSource() override { return {}; }
    void SetSource(const std::string& v) override { Calls.push_back("Source=" + v); }
    std::int32_t GetStep() override { return 0; }
    void SetStep(std::int32_t v) override { Calls.push_back("Step=" + std::to_string(v)); }
    std::int32_t GetStepCount() override { return 0; }
    void SetStepCount(std::int32_t v) override { Calls.push_back("StepCount=" + std::to_string(v)); }
    std::string GetVersion() override { return {}; }
    void SetCaption(const std::string& v) override { Calls.push_back("Caption=" + v); }
    void SetVersion(const std::string& v) override { Calls.push_back("Version=" + v); }
    // Gives the object behind the interface. As references are not counted, a holder that has just
    // an interface needs this to delete the dialog.
    Rtl::TObject* GetSelf() override { return this; }
};

TEST_F(ApplicationStore, FirmwareStagesOpenUpdateAndCloseTheLoaderDialog) {
    // Tells the application which class to create for the loader dialog. The variable is global,
    // so it is set back to null at the end of the test.
    BaseViews::intZDCoreUI::FirmwareLoaderClass = &TTestFirmwareDialog::StaticClass();
    TTestFirmwareDialog::Calls.clear();
    using DeviceModel::intXRL::TFirmwareLoadStage;
    // The queue is empty as soon as the dispatcher takes its last event, before that event's handler has run:
    // each step waits for what its last event brings about as well.
    auto queue = [&](std::vector<Intf<BaseRuntime::IQblThreadEvent>> events, std::function<bool()> handled = nullptr) {
        Intf<BaseRuntime::IQblDispatcherThread> dispatcher = App->GetDispatcher();
        std::thread worker([&] {
            for (auto& e : events) dispatcher->AddEvent(e.get());
        });
        worker.join();
        EXPECT_TRUE(Eventually([&] { return dispatcher->GetEventCount() == 0 && (!handled || handled()); }));
        Core::processPending();
    };
    // The step count is fixed at 3, with "Loader" and "Board" as texts. They come back in the
    // recorded calls as StepCount=3, Caption=Loader and FWName=Board.
    auto status = [](TFirmwareLoadStage stage, std::int32_t step, std::string msg) {
        return Intf<BaseRuntime::IQblThreadEvent>(static_cast<BaseRuntime::IQblThreadEvent*>(
            Rtl::New<Instr::TEMFirmwareStatusEventObject>("AUT_FIRMWARE", stage, step, 3, "Loader", "Board", msg)));
    };
    // Progress and end without a start: nothing.
    queue({status(DeviceModel::intXRL::fwLoading, 1, "early"), status(DeviceModel::intXRL::fwAfterLoad, 3, "")});
    EXPECT_TRUE(TTestFirmwareDialog::Calls.empty());
    // Another class of event object is ignored.
    queue({Intf<BaseRuntime::IQblThreadEvent>(
        static_cast<BaseRuntime::IQblThreadEvent*>(Rtl::New<BaseModel::TEMNelkoPublishEventObject>("AUT_FIRMWARE")))});
    EXPECT_FALSE(App->GetFirmwareLoader());
    // Waits for 11 calls: 8 from opening the dialog, "Display" to "Source=Application", and 3 from
    // the progress event, namely step, step count and text. Waiting for fewer could compare the
    // list before it is complete.
    queue({status(DeviceModel::intXRL::fwBeforeLoad, 0, "starting"), status(DeviceModel::intXRL::fwLoading, 2, "loading")},
          [] { return TTestFirmwareDialog::Calls.size() >= 11; });
    EXPECT_EQ(TTestFirmwareDialog::Calls,
              (std::vector<std::string>{"Display", "Caption=Loader", "FWName=Board", "Version=", "Step=0", "StepCount=3",
                                        "Msg=starting", "Source=Application", "Step=2", "StepCount=3", "Msg=loading"}));
    EXPECT_EQ(TTestFirmwareDialog::Alive, 1);
    // The end stage deletes the dialog. The test waits for Alive to reach 0, because the
    // application's own reference could be gone before the object is.
    queue({status(DeviceModel::intXRL::fwAfterLoad, 3, "done")}, [&] { return TTestFirmwareDialog::Alive == 0; });
    EXPECT_FALSE(App->GetFirmwareLoader());
    EXPECT_EQ(TTestFirmwareDialog::Alive, 0);
    BaseViews::intZDCoreUI::FirmwareLoaderClass = nullptr;
}

// ---- Error display

TEST_F(ApplicationStore, ErrorArticlesAreShownOnceOnTheMainThreadOnly) {
    std::vector<std::string> displayed;
    App->DisplayError = [&](BaseRuntime::INelkoLogItem* item) { 
        auto error = Rtl::Supports<BaseRuntime::IErrorLogItem>(Intf<BaseRuntime::INelkoLogItem>(item));
        displayed.push_back(error ? error->GetDescription() : "");
    };
    bool terminating = false;
    App->Terminated = [&] { return terminating; };
    int closed = 0;
    App->CloseMainForm = [&] { ++closed; };
    // Builds an unpublished error article. The local reference keeps the item alive until the
    // article has taken it over. An exception copy is set when one is given, so an article without
    // it shows that the text alone is enough for the display.
    auto article = [](const std::string& text, bool suppressDialog, std::exception_ptr copy = nullptr) {
        auto* item = Rtl::New<BaseRuntime::TErrorLogItem>();
        Intf<BaseRuntime::IErrorLogItem> keep(static_cast<BaseRuntime::IErrorLogItem*>(item));
        item->SetDescription(text);
        if (copy) item->SetExceptionCopy(copy);
        auto* a = Rtl::New<BaseRuntime::TErrorOccurredArticle2>("ErrorHandler", "ART_EH_ERROR",
                                                                 static_cast<BaseRuntime::IErrorLogItem*>(item),
                                                                 suppressDialog, false);
        return Intf<BaseRuntime::IErrorOccurredArticle>(static_cast<BaseRuntime::IErrorOccurredArticle*>(a));
    };
    // Shown and marked.
    auto shown = article("disk full", false);
    Store.Publisher->Publish(shown.get());
    EXPECT_EQ(displayed, (std::vector<std::string>{"disk full"}));
    EXPECT_TRUE(shown->GetHandled());
    // Handled already, a suppressed dialog, a terminating program: nothing.
    Store.Publisher->Publish(shown.get());
    Store.Publisher->Publish(article("quiet", true).get());
    terminating = true;
    auto late = article("late", false);
    Store.Publisher->Publish(late.get());
    terminating = false;
    EXPECT_EQ(displayed.size(), 1u);
    EXPECT_FALSE(late->GetHandled());
    // On another thread without a hook: left for the error handler.
    auto elsewhere = article("elsewhere", false);
    std::thread worker([&] { Store.Publisher->Publish(elsewhere.get()); });
    worker.join();
    EXPECT_FALSE(elsewhere->GetHandled());
    EXPECT_EQ(displayed.size(), 1u);
    // The hook replaces the display, on any thread.
    std::vector<std::string> hooked;
    App->OnErrorArticle = [&](BaseRuntime::IPubArticle* a) { hooked.push_back(a->GetName()); };
    std::thread hookedWorker([&] { Store.Publisher->Publish(elsewhere.get()); });
    hookedWorker.join();
    EXPECT_EQ(hooked.size(), 1u);
    EXPECT_TRUE(elsewhere->GetHandled());
    EXPECT_EQ(displayed.size(), 1u);
    // An access violation in the system library closes the main form; another exception naming it does not.
    Store.Publisher->Publish(article("fault in ntdll.dll", false,
                                     std::make_exception_ptr(BaseRuntime::ENelkoException("fault in ntdll.dll"))).get());
    EXPECT_EQ(closed, 0);
    Store.Publisher->Publish(article("fault in ntdll.dll", false,
                                     std::make_exception_ptr(BaseRuntime::EAccessViolation("Access violation in ntdll.dll"))).get());
    EXPECT_EQ(closed, 1);
}

// ---- Navigator renames

TEST_F(ApplicationStore, ARenameInTheNavigatorIsStoredAndAMoveChangesNothing) {
    Store.LoginAs("admin");
    Intf<IObjectEntry> entry = StoredDoc("Before");
    Intf<IEMTreeNode> node = App->FindTreeNode(Intf<IFolderEntry>(entry.get()).get(), nullptr, true);
    ASSERT_TRUE(node);
    // A node over the same entry, outside the tree, named otherwise.
    Intf<IViTreeNode> loose = App->GetRoot()->CreateNode("Elsewhere");
    Rtl::As<IEMTreeNodeImpl>(loose)->AssignFolderEntryEx(Intf<IFolderEntry>(entry.get()).get());
    auto publish = [&](const char* name) {
        Intf<BaseViews::IViTreeNodeArticle> article(static_cast<BaseViews::IViTreeNodeArticle*>(
            Rtl::New<TViTreeNodeArticle>("AUT_Navigator", name, nullptr, loose.get(), nullptr)));
        Store.Publisher->Publish(article.get());
    };
    // Both articles carry a node named "Elsewhere", so an application that stored the name on any
    // navigator article would change the entry here. Only the rename may do that.
    publish("ART_MOVE");
    publish("ART_REMOVE");
    EXPECT_EQ(entry->GetName(), "Before");
    publish("ART_RENAME");
    EXPECT_EQ(entry->GetName(), "Elsewhere");
    // A rename of the navigator's own node reaches the folder the same way.
    node->SetName("After");
    EXPECT_EQ(entry->GetName(), "After");
    // Stored: another client reads the new name.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    std::string name;
    EXPECT_TRUE(other->FindNameOfObject(entry->GetEntryTargetId(), name));
    Intf<IFolder> theirs = Rtl::As<ISubFolderEntry>(other->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Work", "/"))->GetFolder();
    EXPECT_TRUE(theirs->GetEntryByName("After"));
}

// ---- Login and inactivity

class ApplicationLogin : public ApplicationStore {
protected:
    void SetUp() override {
        Services = {"AppTestReportService"};
        TTestReportService::Given.clear();
        ApplicationStore::SetUp();
    }
    void TearDown() override {
        // The installer is static and would stay in force for later tests, which expect no event
        // filter. It is cleared even if a test did not set it.
        TEMApplication::ActivityWatchInstaller = nullptr;
        ApplicationStore::TearDown();
        // Cleared a second time after the application and the store are down, because the shutdown
        // may still hand something to the service.
        TTestReportService::Given.clear();
    }
    // The context is tested first, so the question can also be asked while there is none, and is
    // then answered with no.
    bool LoggedIn() { return Store.Context && Store.Context->GetLoggedIn(); }
    void Logout() { Store.Context->Logout(); }
    // Counts by name, where the comparison adds 1 or 0. A lookup by name would find one entry and
    // hide that a second login had created another.
    static std::int32_t NamedCount(IFolder* folder, const std::string& name) {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < folder->GetEntryCount(); ++i) n += folder->GetEntries(i)->GetName() == name;
        return n;
    }
    // The settings belong to the protected policy, so security is switched off while they are
    // written and on again afterwards. The application reads them when the timer is handled, so no
    // new login is needed.
    void Inactivity(bool on, std::int32_t minutes) {
        Intf<ISecurityMgr> security = App->GetSecurityMgr();
        Intf<IEMInactivitySettings> settings = security->GetSecurityPolicy()->GetInactivitySettings();
        security->DisableSecurity();
        settings->SetLogoutOnInactivity(on);
        settings->SetLogoutMinutes(minutes);
        security->EnableSecurity();
    }
    // Times are counted in days and a day has 1440 minutes, so 10.5 minutes is about 0.0073.
    // Moving the last activity back replaces the waiting, and the tests call HandleActivityTimer
    // themselves.
    void IdleFor(double minutes) { App->SetLastActivity(Rtl::Now() - minutes / 1440.0); }
};

// The number of settings handed over follows the session: 1 after the login, 2 after the logout
// with an empty second one, 3 after the next login. The watch timer runs from login to logout.
TEST_F(ApplicationLogin, ALoginMakesTheReportSettingsOnceHidesInstrumentsAndStartsTheWatch) {
    EXPECT_FALSE(App->GetActivityTimerEnabled());
    Store.LoginAs("admin");
    ASSERT_TRUE(LoggedIn());
    Intf<IFolder> admin = Store.Mgr->GetFolderSystem()->GetAdminFolder();
    Intf<IFolderEntry> settings = admin->GetEntryByName("ReportSettings");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->GetAttributes().Contains(eaHidden));
    ASSERT_EQ(TTestReportService::Given.size(), 1u);
    EXPECT_TRUE(TTestReportService::Given[0]);
    EXPECT_TRUE(App->GetReportSettings());
    EXPECT_TRUE(App->GetActivityTimerEnabled());
    EXPECT_FALSE(App->GetActivityWatched()) << "no event filter without a GUI host";
    // Entries of the instruments folder: the logs are hidden at the next login, other entries keep theirs.
    Intf<IFolder> instruments = Store.Mgr->GetFolderSystem()->GetInstrumentsFolder();
    EXPECT_TRUE(instruments->GetEntry()->GetAttributes().Contains(eaHidden));
    // Both entries are added after the login has dealt with the folder, so neither is hidden yet.
    // The second login has to tell them apart by class.
    instruments->AddEntry(BaseRuntime::Schema()->CreateObject("AppTestInstrLog", nullptr, "Log 1").get(), "");
    instruments->AddEntry(BaseRuntime::Schema()->CreateObject("AppTestDoc", nullptr, "Notes").get(), "");
    Logout();
    EXPECT_FALSE(App->GetActivityTimerEnabled());
    EXPECT_FALSE(App->GetReportSettings());
    ASSERT_EQ(TTestReportService::Given.size(), 2u);
    EXPECT_FALSE(TTestReportService::Given[1]);
    // The second login finds the settings of the first.
    Store.LoginAs("admin");
    admin = Store.Mgr->GetFolderSystem()->GetAdminFolder();
    EXPECT_EQ(NamedCount(admin.get(), "ReportSettings"), 1);
    ASSERT_EQ(TTestReportService::Given.size(), 3u);
    // The same object id as the stored entry: the settings are loaded from the folder and not made
    // anew, so what a user saved in them outlives the logout.
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(TTestReportService::Given[2])->GetObjectId(),
              admin->GetEntryByName("ReportSettings")->GetEntryTargetId());
    instruments = Store.Mgr->GetFolderSystem()->GetInstrumentsFolder();
    EXPECT_TRUE(instruments->GetEntryByName("Log 1")->GetAttributes().Contains(eaHidden));
    EXPECT_FALSE(instruments->GetEntryByName("Notes")->GetAttributes().Contains(eaHidden));
}

class ApplicationAutoOpen : public ApplicationLogin {
protected:
    void SetUp() override {
        // Both lines come before the base SetUp, which passes Config to the application ahead of
        // Initialize. The path is not taken over until a user logs in, which the test checks with
        // an empty path first.
        Config = Store.Framework.ConfigFolder("KORAL_Application");
        Config->SetValueByName("AutoOpenPath", "Data/Work");
        ApplicationLogin::SetUp();
    }
};

TEST_F(ApplicationAutoOpen, TheLoginTakesTheAutoOpenPath) {
    EXPECT_EQ(App->GetAutoOpenPath(), "");
    Store.LoginAs("admin");
    EXPECT_EQ(App->GetAutoOpenPath(), "Data/Work");
}

TEST_F(ApplicationLogin, EveryLoginLogoutAndRefusedLoginReachesTheEventLog) {
    Intf<BaseRuntime::INelkoEventLog> log(
        static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>("AppEvents")));
    // Saving is off and the list in memory is on, so the records can be read back through GetItems
    // and no log file has to be parsed.
    log->SetAutoSave(false);
    log->SetUseInMemoryList(true);
    Store.Framework.N.EventLog = log;
    // The login records of the application: (alert type, description).
    auto records = [&] {
        std::vector<std::pair<BaseRuntime::TEventAlertType, std::string>> found;
        // Other parts may write to the same log, so entries are picked by interface, source and
        // category. The order is kept, and the test compares by position.
        for (int i = 0; i < log->GetCount(); ++i)
            if (auto event = Rtl::Supports<BaseRuntime::INelkoAppEvent>(log->GetItems(i));
                event && event->GetSource() == "Application" && event->GetCategory() == "Login")
                found.emplace_back(event->GetAlertType(), event->GetDescription());
        return found;
    };
    Store.LoginAs("admin");
    ASSERT_TRUE(LoggedIn());
    Logout();
    // A login name the database does not know is refused: the refusal and its reason are recorded.
    EXPECT_THROW(Store.LoginAs("nobody"), std::exception);
    EXPECT_FALSE(LoggedIn());
    // Copied before the log is taken away from the framework, so that a failing assertion below
    // leaves no log behind for what follows.
    const auto found = records();
    Store.Framework.N.EventLog = nullptr;
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], std::make_pair(BaseRuntime::atInformation, std::string("Logged in as admin")));
    EXPECT_EQ(found[1], std::make_pair(BaseRuntime::atInformation, std::string("Logged out (admin)")));
    EXPECT_EQ(found[2].first, BaseRuntime::atWarning);
    // Searching backwards from position 0 is a test for the beginning of the text; the reason may
    // go on after this sentence. The full text is printed when the check fails.
    EXPECT_EQ(found[2].second.rfind("Login failed: No User name \"nobody\", unable to login.", 0), 0u) << found[2].second;
}

// Whole minutes count against the limit of 10: an idle time of 9.5 counts as 9 and keeps the
// session, 10.5 counts as 10 and ends it. The limit itself is therefore enough for a logout.
TEST_F(ApplicationLogin, AnIdleUserIsLoggedOutAfterTheTimeOfThePolicy) {
    Store.LoginAs("admin");
    Inactivity(true, 10);
    IdleFor(9.5);
    App->HandleActivityTimer();
    EXPECT_TRUE(LoggedIn()) << "9 idle minutes";
    EXPECT_TRUE(App->GetActivityTimerEnabled());
    // A run postpones the logout however long the user is idle.
    App->ActiveInstruments = 1;
    // 600 minutes is far beyond the limit, so what keeps the user logged in here is the active
    // instrument alone. The idle time is set anew afterwards, so the last step does not depend on
    // what the handler did to it.
    IdleFor(600);
    App->HandleActivityTimer();
    EXPECT_TRUE(LoggedIn());
    App->ActiveInstruments = 0;
    IdleFor(10.5);
    App->HandleActivityTimer();
    EXPECT_FALSE(LoggedIn()) << "10 idle minutes";
    EXPECT_FALSE(App->GetActivityTimerEnabled());
}

TEST_F(ApplicationLogin, ARefusedLogoutGivesANewFullPeriodAndLogoutOffDoesNothing) {
    Store.LoginAs("admin");
    struct TRefuse {
        int Asked = 0;
        void Handle(BaseRuntime::IPubArticle* article) {
            ++Asked;
            // A subscriber can refuse the logout by marking the article; the counter tells how
            // often the application asked. With logout on inactivity switched off it does not even
            // ask.
            if (auto a = Rtl::Supports<IAutoLogoutArticle>(Intf<BaseRuntime::IPubArticle>(article))) a->SetAutoLogoutNotAllowed();
        }
    } refuse;
    Store.Publisher->Subscribe("SecurityMgr", "BeforeAutoLogout", BaseRuntime::TArticleHandler::Bind<&TRefuse::Handle>(&refuse));
    Inactivity(false, 10);
    IdleFor(30);
    App->HandleActivityTimer();
    EXPECT_EQ(refuse.Asked, 0) << "logout on inactivity is off";
    Inactivity(true, 10);
    // The 30 idle minutes set above still stand, because the call made while the setting was off
    // left the last activity alone. Now they exceed the limit of 10, and the subscriber is asked
    // once.
    App->HandleActivityTimer();
    EXPECT_EQ(refuse.Asked, 1);
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(App->GetActivityTimerEnabled());
    EXPECT_LT((Rtl::Now() - App->GetLastActivity()) * 1440.0, 1.0) << "a new full period";
    // The refusal has moved the last activity to the present, so this call finds less than one
    // idle minute and asks nobody. Otherwise the user would be asked again at every tick of the
    // timer.
    App->HandleActivityTimer();
    EXPECT_EQ(refuse.Asked, 1);
    Store.Publisher->Unsubscribe("SecurityMgr", "BeforeAutoLogout",
                                 BaseRuntime::TArticleHandler::Bind<&TRefuse::Handle>(&refuse));
}

TEST_F(ApplicationLogin, TheGuiHostsFilterStampsActivityButNotAKeyRelease) {
    // Set before the login, since the login starts the watch and uses the installer it finds then.
    TEMApplication::ActivityWatchInstaller = ActivityQt::InstallActivityWatch;
    Store.LoginAs("admin");
    ASSERT_TRUE(App->GetActivityWatched());
    QObject target;
    struct TCase {
        QEvent::Type type;
        bool activity;
    };
    // The table checks the classification by itself, apart from the filter. The key release is
    // left out because a key pressed before the login would otherwise count when it comes up;
    // painting happens without a user.
    for (const TCase c : {TCase{QEvent::KeyRelease, false}, TCase{QEvent::KeyPress, true}, TCase{QEvent::Paint, false},
                          TCase{QEvent::MouseMove, true}, TCase{QEvent::Wheel, true},
                          TCase{QEvent::NonClientAreaMouseMove, true}, TCase{QEvent::Move, true}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(ActivityQt::TActivityWatch::IsActivity(c.type), c.activity);
    }
    // Zero serves as a mark: a filter that lets the event pass leaves it, one that counts the
    // event replaces it with the current time. sendEvent delivers at once, so nothing has to be
    // pumped.
    App->SetLastActivity(0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&target, &release);
    EXPECT_EQ(App->GetLastActivity(), 0.0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_GT(App->GetLastActivity(), 0.0);
    // After the logout the filter is gone.
    Logout();
    EXPECT_FALSE(App->GetActivityWatched());
    App->SetLastActivity(0);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_EQ(App->GetLastActivity(), 0.0);
}

// ---- Automatic backup and recovery

// An experiment of the tests' own over the instrument model's run.
class TAppTestExperiment : public BaseModel::TEMExperiment {
    TN_CLASS(TAppTestExperiment, BaseModel::TEMExperiment)
protected:
    // The base experiment asks for its run here. The run is created by the model under "EMRun"
    // with the experiment as its owner, so recovery has a real run to load the backups into.
    Intf<BaseModel::IBaseRun> InstantiateRunObject() override {
        return Rtl::As<BaseModel::IBaseRun>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMRun", AsEMRoot(), "Run"));
    }
};
const Rtl::TClassRegistrar RegisterExperiment(TAppTestExperiment::StaticClass());
const BaseModel::TModelClassIdsRegistrar ExperimentClassIds(
    {{"AppTestExperiment", "application test experiment", "Experiment", &TAppTestExperiment::StaticClass()}});

// The object-file service comes with its package, which the test executable links.
[[maybe_unused]] const Rtl::TClass ObjectFileService = &BaseModelSupport::TZDXMLImportExportService::StaticClass();

class ApplicationBackup : public ApplicationStore {
protected:
    std::string Folder;
    // Folder and service names are set before the base SetUp, because the application takes the
    // backup folder when it starts and the store starts the object-file service.
    void SetUp() override {
        Folder = Store.Temp.File("backup");
        std::filesystem::create_directories(Folder);
        Store.Framework.ConfigFolder("KORAL_Experiment_Model")->SetValueByName("BackupDir", Folder);
        Services = {"KORAL_XML_ImpExp"};
        ApplicationStore::SetUp();
    }
    std::string File(const std::string& name) { return Folder + "/" + name; }
    // Appends the bytes of the value as they lie in memory, so the type of the argument decides
    // the length. That is why the callers write std::int32_t(0) and not a plain number.
    static void Put(std::string& s, const auto& value) {
        s.append(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    // An acquisition backup: one cycle header (program, cycle, segment) and acquisitions of the temperatures.
    void WriteAcq(const std::string& name, std::int32_t cycle, const std::vector<double>& temperatures,
                  std::filesystem::file_time_type when) {
        // The header takes four 32-bit integers, 16 bytes, and every acquisition 4 + 8 + 4 = 16
        // bytes. Two temperatures thus make a file of 48 bytes. The fields follow each other
        // without padding because they are appended one by one.
        std::string bytes;
        Put(bytes, std::int32_t(0));
        Put(bytes, std::int32_t(1));
        Put(bytes, cycle);
        Put(bytes, std::int32_t(0));
        for (double t : temperatures) {
            Put(bytes, std::int32_t(1));
            Put(bytes, t);
            Put(bytes, std::uint32_t(100));
        }
        WriteBytes(name, bytes, when);
    }
    void WriteBytes(const std::string& name, const std::string& bytes, std::filesystem::file_time_type when) {
        // The stream is a temporary and is closed at the end of this statement. The time is set
        // after that, as closing later would write the file again and replace the time that
        // recovery goes by.
        std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
        std::filesystem::last_write_time(File(name), when);
    }
    // A temperature backup of n points, written by a temperature log.
    void WriteTem(const std::string& name, std::int32_t n, std::filesystem::file_time_type when) {
        Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TemperatureLog", nullptr, "");
        Intf<BaseModel::IRWTemperatureLog> rw = Rtl::As<BaseModel::IRWTemperatureLog>(made);
        // The arrays are filled between lock and unlock, and the count comes first because it
        // sizes them. For n = 4 the times are 0, 10, 20, 30 and the temperatures 50 to 53.
        rw->LockProperties();
        rw->SetCount(n);
        for (std::int32_t i = 0; i < n; ++i) {
            rw->GetTimesArray()[i] = static_cast<std::uint32_t>(i * 10);
            rw->GetTemperaturesArray()[i] = 50.0 + i;
        }
        rw->UnlockProperties();
        // Written by the model's own method and not byte by byte, so the file follows the format
        // the recovery reads. The point count is what the test recognises it by.
        Rtl::As<BaseModel::IEMTemperatureLog>(made)->SaveToFile(File(name));
        std::filesystem::last_write_time(File(name), when);
    }
    Intf<IEMRoot> Experiment(const std::string& name) {
        return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AppTestExperiment", nullptr, name);
    }
    static Intf<BaseModel::IBaseRun> RunOf(BaseModel::IEMExperiment* experiment) {
        return Rtl::As<BaseModel::IExperimentDataSource>(Intf<BaseModel::IEMExperiment>(experiment))->GetRun();
    }
};

TEST_F(ApplicationBackup, AnExperimentIsRecoveredFromTheNewestReadableBackups) {
    EXPECT_EQ(App->GetBackupFolder(), Folder + "/");
    Intf<IEMRoot> experiment = Experiment("Crashed run");
    // Only the object file: no backup to recover.
    App->AutoBackupExperiment(experiment.get());
    ASSERT_TRUE(std::filesystem::exists(File("AutoBackup.kxo")));
    EXPECT_FALSE(App->AutoBackupExists());
    EXPECT_FALSE(App->RecoverAutoBackup());
    App->CheckForAutoBackup();
    EXPECT_EQ(App->GetRecoverBackupState(), rbNoData);
    // The run's pairs: the newer acquisition file is damaged, so the older one is loaded; the newer temperature
    // file is read.
    const auto now = std::filesystem::file_time_type::clock::now();
    // The values tell the files apart: cycle 5 is in the older acquisition file, 3 and 4 points
    // are in the older and the newer temperature file. The explicit times one minute apart fix
    // which one is newer.
    WriteAcq("AutoBackupA.acq", 5, {60.0, 61.0}, now - std::chrono::minutes(2));
    WriteTem("AutoBackupA.tem", 3, now - std::chrono::minutes(2));
    // The length of 11 is given because the text contains zero bytes and would end at the first
    // one: 4 bytes ahead of the 7 letters.
    WriteBytes("AutoBackupB.acq", std::string("\x07\0\0\0garbage", 11), now - std::chrono::minutes(1));
    WriteTem("AutoBackupB.tem", 4, now - std::chrono::minutes(1));
    std::ofstream(File("AutoBackupC.txt")) << "not ours";
    // The four files are the .acq and .tem pairs A and B. Neither the object file nor the text
    // file counts, although both names begin with "AutoBackup".
    EXPECT_EQ(TEMApplication::CreateAutoBackupAuxFileList(Folder).size(), 4u);
    EXPECT_TRUE(App->AutoBackupExists());
    App->CheckForAutoBackup();
    EXPECT_EQ(App->GetRecoverBackupState(), rbRecovered);
    Intf<BaseModel::IEMExperiment> recovered = App->GetRecoveredExperiment();
    ASSERT_TRUE(recovered);
    EXPECT_EQ(Rtl::As<IEMPersistent>(recovered)->GetUID(), Rtl::As<IEMPersistent>(experiment)->GetUID())
        << "the object ids of the file are kept";
    Intf<BaseModel::IBaseRun> run = RunOf(recovered.get());
    Intf<BaseModel::IBaseAcquisitionStore> store = Rtl::As<BaseModel::IRunAcquisitions>(run)->GetAcquisitionStore();
    Intf<BaseModel::IAcquisitionStore> acquisitions = Rtl::As<BaseModel::IAcquisitionStore>(store);
    ASSERT_EQ(acquisitions->GetCycleCount(), 1);
    EXPECT_EQ(acquisitions->GetCycles(0)->CycleNo, 5u) << "the older acquisition backup";
    // Four points come from the newer temperature file although the acquisitions came from the
    // older generation: each kind of file is chosen by itself, and a damaged file of one kind does
    // not rule out its partner.
    EXPECT_EQ(run->GetTemperatureLog()->GetCount(), 4);
    // A pane edits the run of an experiment whose run has not completed.
    Intf<IEMRoot> object = Rtl::As<IEMRoot>(recovered), edit;
    App->GetEditObjects(object, edit);
    EXPECT_EQ(edit.get(), Rtl::As<IEMRoot>(run).get());
    EXPECT_EQ(object.get(), Rtl::As<IEMRoot>(recovered).get());
    // A new backup deletes the earlier run's files first, so they never mix with the new object file.
    App->AutoBackupExperiment(experiment.get());
    // The run data of the earlier run is gone and the object file has been written anew. The text
    // file stays, because the clean-up goes by the same list that leaves it out.
    EXPECT_TRUE(TEMApplication::CreateAutoBackupAuxFileList(Folder).empty());
    EXPECT_TRUE(std::filesystem::exists(File("AutoBackup.kxo")));
    EXPECT_TRUE(std::filesystem::exists(File("AutoBackupC.txt")));
    // Forgetting the recovery deletes the backup.
    App->ResetRecovery();
    EXPECT_EQ(App->GetRecoverBackupState(), rbNoData);
    EXPECT_FALSE(std::filesystem::exists(File("AutoBackup.kxo")));
}

TEST_F(ApplicationBackup, AnObjectFileOfAnotherKindOrADamagedOneRecoversNothing) {
    const auto now = std::filesystem::file_time_type::clock::now();
    // An object that is not an experiment: nil, and no run data is loaded.
    App->AutoBackupExperiment(NewDoc("Not an experiment").get());
    WriteAcq("AutoBackupA.acq", 1, {60.0}, now);
    WriteTem("AutoBackupA.tem", 2, now);
    EXPECT_TRUE(App->AutoBackupExists());
    EXPECT_FALSE(App->RecoverAutoBackup());
    // A damaged object file: the backup is deleted and the failure reaches the caller; the state stays.
    App->SetRecoveredExperiment(nullptr);
    WriteBytes("AutoBackup.kxo", "no object file", now);
    // The files are deleted although the call fails, so the same damaged backup does not stop the
    // next start as well. The caller still has to handle the exception.
    EXPECT_ANY_THROW(App->CheckForAutoBackup());
    EXPECT_EQ(App->GetRecoverBackupState(), rbNoData);
    EXPECT_FALSE(std::filesystem::exists(File("AutoBackup.kxo")));
    EXPECT_TRUE(TEMApplication::CreateAutoBackupAuxFileList(Folder).empty());
    // A backup that cannot be written is logged and the run goes on.
    std::filesystem::create_directories(File("AutoBackup.kxo/in the way"));
    const std::size_t before = Store.Framework.Errors->Reports.size();
    EXPECT_NO_THROW(App->AutoBackupExperiment(Experiment("Unwritable").get()));
    EXPECT_EQ(Store.Framework.Errors->Reports.size(), before + 1);
}

// ---- Deletion rules, folders and searches

class ApplicationTree : public ApplicationStore {
protected:
    // The tree below Data/Work: the document "Plate A", the folder "Sub", and in it a second
    // document "plate a". The names differ in letter case alone, which the searches make use of.
    Intf<IEMTreeNode> WorkNode, DocNode, OtherNode, SubNode;
    Intf<IObjectEntry> Doc;
    void SetUp() override {
        ApplicationStore::SetUp();
        Store.LoginAs("admin");
        Intf<IFolder> work = Store.Folder("Data/Work");
        Intf<IFolder> sub = work->AddSubFolder("Sub", false, "");
        Doc = StoredDoc("Plate A");
        sub->AddEntry(NewDoc("plate a").get(), "");
        WorkNode = App->FindTreeNode(Intf<IFolderEntry>(work->GetEntry().get()).get(), nullptr, true);
        ASSERT_TRUE(WorkNode);
        // Children are loaded before they are looked up, here and for "Sub", because finding a
        // node does not load anything. Without this the lookups would come back empty.
        WorkNode->LoadChildren();
        DocNode = Rtl::As<IEMTreeNode>(WorkNode->FindNode("/Plate A"));
        SubNode = Rtl::As<IEMTreeNode>(WorkNode->FindNode("/Sub"));
        SubNode->LoadChildren();
        OtherNode = Rtl::As<IEMTreeNode>(SubNode->FindNode("/plate a"));
    }
};

TEST_F(ApplicationTree, DeletionIsRefusedForTheRootSystemFoldersAndChildrenOfObjects) {
    // Turns the outcome into a text, the refusal's message or "allowed", so each rule is one line
    // below. Every refusal is also checked to carry the number 1702.
    auto message = [&](IEMTreeNode* node) {
        try {
            App->ValidateObjectDeletion(node);
        } catch (const BaseStore::ECannotDeleteObject& e) {
            EXPECT_EQ(e.ErrorNo(), 1702);
            return e.Message();
        }
        return std::string("allowed");
    };
    EXPECT_EQ(message(Rtl::As<IEMTreeNode>(App->GetRoot()).get()), "The root object cannot be deleted!");
    Intf<IEMTreeNode> system;
    Intf<IViTreeNode> top = App->GetRoot();
    // Takes the first system folder under the root, whichever it is, so the test does not depend
    // on a folder's name.
    for (std::int32_t i = 0; i < top->GetChildCount() && !system; ++i)
        if (Intf<IEMTreeNode> n = Rtl::Supports<IEMTreeNode>(top->GetChildren(i)); n && n->GetIsSystemFolder()) system = n;
    ASSERT_TRUE(system);
    EXPECT_EQ(message(system.get()), "System folders cannot be deleted!");
    // A node under a document does not come about by itself, so it is built by hand with the entry
    // of another document. The refusal then rests on the parent being an object and not a folder.
    Intf<IViTreeNode> below = DocNode->CreateNode("Below");
    Rtl::As<IEMTreeNodeImpl>(below)->AssignFolderEntryEx(Intf<IFolderEntry>(OtherNode->GetFolderEntry()).get());
    DocNode->Add(below.get());
    EXPECT_EQ(message(Rtl::As<IEMTreeNode>(below).get()), "This object cannot be deleted!");
    EXPECT_EQ(message(SubNode.get()), "allowed") << "a folder passes the rights check";
    DocNode->GetTargetObj();
    EXPECT_EQ(message(DocNode.get()), "allowed");
    // The subscribers are asked.
    std::string why;
    // Nobody has subscribed yet, and without an objection the deletion is allowed. Any subscriber
    // may object later by clearing the permission and giving the reason, which comes back in the
    // second argument.
    EXPECT_TRUE(App->RequestObjectDeletion(DocNode.get(), why));
    struct TRefuse {
        void Handle(BaseRuntime::IPubArticle* article) {
            if (auto* a = dynamic_cast<TEMDeleteObjectArticle*>(article)) {
                a->SetCanDelete(false);
                a->SetErrorMessage("in use by a report");
            }
        }
    } refuse;
    Store.Publisher->Subscribe("AUT_APPLICATION", "ART_DELETE_OBJECT_REQUEST",
                               BaseRuntime::TArticleHandler::Bind<&TRefuse::Handle>(&refuse));
    EXPECT_FALSE(App->RequestObjectDeletion(DocNode.get(), why));
    EXPECT_EQ(why, "in use by a report");
    Store.Publisher->Unsubscribe("AUT_APPLICATION", "ART_DELETE_OBJECT_REQUEST",
                                 BaseRuntime::TArticleHandler::Bind<&TRefuse::Handle>(&refuse));
}

TEST_F(ApplicationTree, TheDefaultFolderFallsBackToTheSelectedNodesFolder) {
    // The selection is the document inside "Sub", so the fallback has to go up to its folder. The
    // two lookups below find no default folder for their class names and both end there.
    App->GetNavigator()->MoveTo(OtherNode.get());
    EXPECT_EQ(App->FindDefaultFolderNode("experiment").get(), SubNode.get()) << "class names are case-sensitive";
    EXPECT_EQ(App->FindDefaultFolderNode("Unknown").get(), SubNode.get());
    Intf<IEMTreeNode> users = App->RequestFolderDesignation(BaseRuntime::Schema()->FindObjectClass("User").get());
    ASSERT_TRUE(users);
    // Node and folder are different objects, so they are compared by id: the node designated for
    // users carries the object id of the users folder.
    EXPECT_EQ(users->GetUID(), Rtl::As<IBasePersistenceCapable>(Store.Mgr->GetFolderSystem()->GetUsersFolder())->GetObjectId());
    EXPECT_FALSE(App->RequestFolderDesignation(nullptr));
}

TEST_F(ApplicationTree, TheReadFilterAsksTheLoginContextOnce) {
    EXPECT_FALSE(App->HandlePassQuery(nullptr, nullptr));
    // The admin may read this document, yet the answer is no: a mark already set on the node
    // decides, without asking the login context. After a change of rights the mark has to go back
    // to nrUnknown to be worked out again.
    DocNode->SetNodeReadable(nrNo);
    EXPECT_FALSE(App->HandlePassQuery(nullptr, DocNode.get()));
    EXPECT_EQ(DocNode->GetNodeReadable(), nrNo);
    DocNode->SetNodeReadable(nrUnknown);
    EXPECT_TRUE(App->HandlePassQuery(nullptr, DocNode.get()));
    EXPECT_EQ(DocNode->GetNodeReadable(), nrYes);
}

TEST_F(ApplicationTree, SearchesFindPresentNodesByNameClassPathObjectAndUID) {
    Intf<IEMTreeNode> root = Rtl::As<IEMTreeNode>(App->GetRoot());
    // Depth first in child order: the first match is the first of all matches.
    Intf<IEMTreeNode> first = App->FindNodeByName("PLATE A", WorkNode.get());
    ASSERT_TRUE(first) << "names ignore letter case";
    EXPECT_TRUE(first.get() == DocNode.get() || first.get() == OtherNode.get());
    EXPECT_FALSE(App->FindNodeByName("", WorkNode.get()));
    const auto both = App->FindNodesByName("plate A", "", WorkNode.get());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].get(), first.get());
    EXPECT_NE(both[1].get(), first.get());
    // The order of the children is not fixed by this test, so it is read from the tree. If "Sub"
    // comes first, depth-first search meets "plate a" in it before "Plate A"; otherwise the
    // document comes first.
    const bool subFirst = WorkNode->GetChildren(0).get() == Intf<IViTreeNode>(SubNode).get();
    EXPECT_EQ(first.get(), subFirst ? OtherNode.get() : DocNode.get());
    // The class filter narrows the matches by name: both nodes have the name, neither is a folder.
    // An empty class, as in the call above, means no filter, while an empty class in
    // FindNodesByClass finds nothing.
    EXPECT_TRUE(App->FindNodesByName("Plate A", "Folder", WorkNode.get()).empty());
    const auto docs = App->FindNodesByClass("apptestdoc", WorkNode.get());
    EXPECT_EQ(docs.size(), 2u);
    EXPECT_TRUE(App->FindNodesByClass("", WorkNode.get()).empty());
    // An empty path means the starting node itself, and the root if no start is given. Other paths
    // are relative to the start and ignore letter case, so "sub/PLATE A" reaches the inner
    // document.
    EXPECT_EQ(App->FindNodeByPath("", nullptr).get(), root.get());
    EXPECT_EQ(App->FindNodeByPath("", SubNode.get()).get(), SubNode.get());
    EXPECT_EQ(App->FindNodeByPath("sub/PLATE A", WorkNode.get()).get(), OtherNode.get());
    EXPECT_EQ(App->FindEMRootNode(Rtl::As<IEMRoot>(DocNode->GetTargetObj()).get(), WorkNode.get(), true).get(),
              DocNode.get());
    EXPECT_FALSE(App->FindEMRootNode(nullptr, nullptr, false));
    // Nodes that are not in the tree are not searched: a search never loads children.
    EXPECT_FALSE(App->FindNodeByName("Plate A", Rtl::As<IEMTreeNode>(App->GetRoot()->CreateNode("Loose")).get()));
    // Instruments: nothing under another letter case of the id.
    EXPECT_FALSE(App->FindInstrumentNode(Doc->GetEntryTargetId()));
    // The dialogs: refused without hooks, empty results never reach the hook.
    EXPECT_THROW(App->SelectFolder("Pick", ""), Rtl::EAssertionFailed);
    std::vector<std::string> asked;
    // The hook replaces the dialog and answers with a fixed node. The list it receives shows that
    // SelectFolder restricts the choice to the type "Folder".
    App->OnSelectNode = [&](const std::vector<std::string>& types, const std::string&, const std::string&) {
        asked = types;
        return WorkNode;
    };
    EXPECT_EQ(App->SelectFolder("Pick", "").get(), WorkNode.get());
    EXPECT_EQ(asked, (std::vector<std::string>{"Folder"}));
    int hooked = 0;
    // Counts its calls, since its null answer could not be told from the application returning
    // null without asking. The count stays at 0 for missing results.
    App->OnOpenFromQueryDates = [&](IEMApplication*, IQueryResults*) -> Intf<IEMPersistent> {
        ++hooked;
        return nullptr;
    };
    EXPECT_FALSE(App->SelectFromQueryDates(nullptr));
    EXPECT_EQ(hooked, 0);
}

// ---- Import and conversion

// A stored object whose consistency check reports what its name asks for: "finding" adds a line and answers
// consistent, "broken" adds a line and answers inconsistent.
class TAppTestChecked : public BaseModel::TEMPersistent {
    TN_CLASS(TAppTestChecked, BaseModel::TEMPersistent)
public:
    // The name chooses the outcome, so an import file can order it: "with finding" adds a line and
    // passes, "broken one" adds a line and fails. The two tests are independent; a name with both
    // words adds both lines and fails.
    bool ValidateConsistency(Rtl::TStrings* messages) override {
        const std::string name = GetName();
        if (name.find("finding") != std::string::npos) messages->Add("finding in " + name);
        if (name.find("broken") != std::string::npos) {
            messages->Add("broken " + name);
            return false;
        }
        return true;
    }
};
// The source class of the conversion test. It is given no pane, so showing such an object needs a
// converter.
class TAppTestOld : public BaseModel::TEMPersistent {
    TN_CLASS(TAppTestOld, BaseModel::TEMPersistent)
};
const Rtl::TClassRegistrar RegisterChecked(TAppTestChecked::StaticClass());
const Rtl::TClassRegistrar RegisterOld(TAppTestOld::StaticClass());
const BaseModel::TModelClassIdsRegistrar ImportClassIds(
    {{"AppTestChecked", "application test checked object", "Other", &TAppTestChecked::StaticClass()},
     {"AppTestOld", "application test old object", "Other", &TAppTestOld::StaticClass()}});

// The importer of ".apptest" files: one object per line ("name"), none for an empty file, a registry failure for a
// file that says "fail", a plain failure for "crash".
class TAppTestImporter : public Rtl::TInterfacedObject, public BaseRuntime::IObjectImporter {
    TN_CLASS(TAppTestImporter, Rtl::TInterfacedObject, BaseRuntime::IObjectImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Goes through the same reading as ExecuteMulti and hands out the first object, so a file with
    // several lines is read to its end and a failure in a later line still raises.
    Intf<Rtl::IInterface> Execute(const std::string& fileName) override {
        Intf<BaseRuntime::IQblInterfaceList> all = ExecuteMulti(fileName);
        return all->GetCount() ? all->GetInterfaces(0) : nullptr;
    }
    Intf<BaseRuntime::IQblInterfaceList> ExecuteMulti(const std::string& fileName) override {
        Intf<BaseRuntime::IQblInterfaceList> list(Rtl::New<BaseRuntime::TQblInterfaceList>());
        std::ifstream in(fileName);
        std::string line;
        while (std::getline(in, line)) {
            // The three failures differ in class because the application treats them differently:
            // the first and the third are logged and the import goes on with the next file, while
            // the std::runtime_error ends it.
            if (line == "fail") throw BaseRuntime::EImpExpRegistry("unreadable import file", 1240, BaseRuntime::NelkoES_Warning);
            if (line == "crash") throw std::runtime_error("importer crashed");
            if (line == "foreign") throw BaseModel::EImport("foreign import file", 1331, BaseRuntime::NelkoES_Warning);
            if (line == "plain") {
                // Adds something that is no model object, namely another importer. It tests what
                // the application does with an import result it cannot use.
                list->AddInterface(Intf<Rtl::IInterface>(static_cast<BaseRuntime::IObjectImporter*>(Rtl::New<TAppTestImporter>())).get());
                continue;
            }
            list->AddInterface(BaseRuntime::Schema()->CreateObject("AppTestChecked", nullptr, line).get());
        }
        return list;
    }
    bool GetKeepUID() override { return false; }
    void SetKeepUID(bool) override {}
};
const Rtl::TClassRegistrar RegisterImporter(TAppTestImporter::StaticClass());

class TAppTestConverter : public BaseModel::TObjectConverter {
    TN_CLASS(TAppTestConverter, BaseModel::TObjectConverter)
public:
    // Leaves the source unread and creates an object of the class asked for, so one converter
    // class serves several destinations and the result's class shows which destination was chosen.
    void Convert(Rtl::IInterface*, const std::string& targetClassId, Intf<Rtl::IInterface>& target) override {
        target = BaseRuntime::Schema()->CreateObject(targetClassId, nullptr, "converted");
    }
};
const Rtl::TClassRegistrar RegisterConverterClass(TAppTestConverter::StaticClass());

class TAppTestPane : public UiKit::TControl {
    TN_CLASS(TAppTestPane, UiKit::TControl)
public:
    using TControl::TControl;
};

class ApplicationImport : public ApplicationStore {
protected:
    std::vector<std::string> Shown, Formatted;
    Intf<BaseRuntime::IImpExpRegistry> Registry;
    void SetUp() override {
        ApplicationStore::SetUp();
        Registry = App->GetImpExpRegistry();
        // Ties the extension "apptest" to the importer by its class name, so the string has to
        // match the class registered above.
        Registry->RegisterFileImporter("App test files", "TAppTestImporter", {"apptest"}, false);
        App->ShowMessage = [this](const std::string& text, bool) { Shown.push_back(text); };
        App->ShowMessageFmt = [this](const std::string& format, const std::vector<std::string>& args) {
            Formatted.push_back(format + "|" + (args.empty() ? std::string() : args[0]));
        };
        // With an editor set, each open request is answered as taken, which the import reports as
        // "imported and opened".
        Panes.Editor = Intf<IEMObjectEditor>(Rtl::New<TTestEditor>());
    }
    void TearDown() override {
        // The registration and the reference go before the base TearDown, because the registry is
        // checked for remaining holders when it is unloaded.
        if (Registry) Registry->UnregisterFileImporter("App test files");
        Registry = nullptr;
        ApplicationStore::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string file = Store.Temp.File(name);
        std::ofstream(file) << text;
        return file;
    }
    std::vector<std::string> Opened;
};

TEST_F(ApplicationImport, FilesAreImportedCheckedAndOpenedAndFailuresGoOn) {
    const std::string empty = Write("empty.apptest", "");
    const std::string mixed = Write("mixed.apptest", "Plain one\nwith finding\nbroken one\n");
    const std::string failing = Write("failing.apptest", "fail\n");
    const std::string foreign = Write("foreign.apptest", "foreign\n");
    const std::string last = Write("last.apptest", "Last one\n");
    // The order puts a good file last, to show that an empty file and two failing ones before it
    // do not stop the import.
    App->ImportFiles({empty, mixed, failing, foreign, last});
    EXPECT_EQ(Formatted, (std::vector<std::string>{"No objects were created by the import service during import of %s!|" + empty}));
    // Opened: the consistent objects, the one with a finding too; not the inconsistent one.
    EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 3);
    std::vector<std::uint32_t> numbers = ErrorNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1330u), 2);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1240u), 1) << "the registry's failure is logged and the import goes on";
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1331u), 1) << "an import failure is logged and the import goes on";
    EXPECT_EQ(Shown, (std::vector<std::string>{"Message generated during import. See the Messages for detailed information."}));
    // Other failures end the import.
    Shown.clear();
    // The good file after the crashing one is not reached, and no summary is shown, since the
    // exception leaves the import at once.
    EXPECT_THROW(App->ImportFiles({Write("crash.apptest", "crash\n"), last}), std::runtime_error);
    EXPECT_TRUE(Shown.empty());
    EXPECT_THROW(App->ImportFiles({Write("plain.apptest", "plain\n")}), Rtl::EAssertionFailed);
    // One object: a model object, or 1093.
    EXPECT_EQ(Rtl::As<IEMPersistent>(App->ImportFile(last))->GetName(), "Last one");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { App->ImportFile(Write("plain2.apptest", "plain\n")); }), 1093);
    // Gives back everything the file yielded, the inconsistent object included: checking and
    // opening belong to ImportFiles, not to this call.
    EXPECT_EQ(App->ImportFileMulti(mixed)->GetCount(), 3);
    App->SetImpExpRegistry(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { App->ImportFiles({last}); }), 1091);
}

TEST_F(ApplicationImport, TheImportsMessagesGoWholeToTheMessageViewUnderTheSummary) {
    const std::string mixed = Write("mixed.apptest", "Plain one\nwith finding\nbroken one\n");
    const std::string failing = Write("failing.apptest", "fail\n");
    const std::string foreign = Write("foreign.apptest", "foreign\n");
    const std::string clean = Write("clean.apptest", "Clean one\n");
    const std::string last = Write("last.apptest", "Last one\n");
    const std::string empty = Write("empty.apptest", "");
    std::vector<std::pair<std::string, std::vector<std::string>>> views;
    // With this hook set, summary and lines go to it together and ShowMessage stays silent. The
    // test before, without the hook, gets the summary alone through ShowMessage.
    App->ShowImportMessages = [&](const std::string& summary, const std::vector<std::string>& lines) {
        views.push_back({summary, lines});
    };
    struct TCase {
        std::vector<std::string> files;
        std::vector<std::string> lines; // empty: nothing is shown
    };
    // The lines come in the order of the files, and within a file a check's finding stands before
    // the result of its object. Each line begins with the file name without its folder.
    const TCase cases[] = {
        {{mixed, failing, foreign},
         {"mixed.apptest: \"Plain one\" was imported and opened.", "mixed.apptest: finding in with finding",
          "mixed.apptest: \"with finding\" was imported and opened.", "mixed.apptest: broken broken one",
          "mixed.apptest: \"broken one\" was imported but not opened: it did not pass its checks.",
          "failing.apptest: not imported: unreadable import file", "foreign.apptest: not imported: foreign import file"}},
        // An import that went well is said so too.
        {{clean, last}, {"clean.apptest: \"Clean one\" was imported and opened.", "last.apptest: \"Last one\" was imported and opened."}},
        // A file that yields nothing has its own box, and nothing else is shown.
        {{empty}, {}},
    };
    for (const TCase& c : cases) {
        views.clear();
        Shown.clear();
        App->ImportFiles(c.files);
        EXPECT_TRUE(Shown.empty()) << "the summary goes with the messages, not alone";
        if (c.lines.empty()) {
            EXPECT_TRUE(views.empty());
            continue;
        }
        ASSERT_EQ(views.size(), 1u);
        // The number of files picks the expected summary: the case with two files is the one
        // without trouble, and its two files hold one object each. A further case with two files
        // would have to go equally well.
        EXPECT_EQ(views[0].first, c.files.size() == 2 ? std::string("The import is done: 2 objects were imported.")
                                                       : std::string("Message generated during import. See the Messages "
                                                                     "for detailed information."));
        EXPECT_EQ(views[0].second, c.lines);
    }
}

TEST_F(ApplicationImport, ConversionsGoToTheFirstDestinationWithAPane) {
    Intf<BaseModel::IObjectConversionManager> manager = BaseModel::ConversionManager();
    // The order of registration is the order in which destinations are tried. "AppTestDoc" comes
    // first but never gets a pane in this test, so the choice has to move on to "AppTestChecked".
    manager->RegisterConverter("AppTestOld", "AppTestDoc", &TAppTestConverter::StaticClass());
    manager->RegisterConverter("AppTestOld", "AppTestChecked", &TAppTestConverter::StaticClass());
    auto convert = [&](IEMRoot* object) {
        Intf<BaseModel::TConversionNeeded> article(Rtl::New<BaseModel::TConversionNeeded>());
        article->SetSource(object);
        Store.Publisher->Publish(static_cast<BaseRuntime::IPubArticle*>(article.get()));
        return article->GetResult();
    };
    auto needs = [&](IEMRoot* object) {
        Intf<BaseModel::TConversionQuery> article(Rtl::New<BaseModel::TConversionQuery>());
        article->SetQueryObject(object);
        Store.Publisher->Publish(static_cast<BaseRuntime::IPubArticle*>(article.get()));
        return article->GetNeedsConversion();
    };
    Intf<IEMRoot> old = Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("AppTestOld", nullptr, "old"));
    // No destination has a pane: 1094. The publisher hands a subscriber's failure to the error handler.
    auto failure = [&](IEMRoot* object) {
        const std::size_t before = Store.Framework.Errors->Reports.size();
        try {
            convert(object);
        } catch (const BaseRuntime::ENelkoException& e) {
            return std::to_string(e.ErrorNo()) + " " + e.Message();
        }
        return Store.Framework.Errors->Reports.size() > before ? Store.Framework.Errors->Reports.back().Message
                                                               : std::string("none");
    };
    EXPECT_EQ(failure(old.get()), "No conversion destination types for object of type \"AppTestOld\" support an editor.");
    {
        UiKit::TComponentClass pane = UiKit::ComponentClass<TAppTestPane>();
        // The pane is registered for this block only. After it the class is without a pane again,
        // which the check for 1094 at the end relies on.
        BaseViews::TPaneClassRegistrar registered(pane, "AppTestChecked", "checked");
        Intf<Rtl::IInterface> converted = convert(old.get());
        ASSERT_TRUE(converted);
        EXPECT_TRUE(Rtl::Supports<IEMRoot>(converted));
        EXPECT_EQ(Rtl::As<IEMRoot>(converted)->GetObjectClass()->GetName(), "AppTestChecked")
            << "the second destination, the first with a pane";
        EXPECT_FALSE(needs(Rtl::As<IEMRoot>(converted).get())) << "a class with a pane needs no conversion";
        EXPECT_TRUE(needs(old.get()));
    }
    // No converter at all: 1095.
    EXPECT_EQ(failure(NewDoc("doc").get()), "No editor or converter for object type \"AppTestDoc\".");
    // The handler is called directly, because the publisher passes a failure on to the error
    // handler and the caller would not see its number.
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  Intf<BaseModel::TConversionNeeded> article(Rtl::New<BaseModel::TConversionNeeded>());
                  article->SetSource(NewDoc("doc").get());
                  App->handleConversionNeeded(static_cast<BaseRuntime::IPubArticle*>(article.get()));
              }),
              1095);
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  Intf<BaseModel::TConversionNeeded> article(Rtl::New<BaseModel::TConversionNeeded>());
                  article->SetSource(old.get());
                  App->handleConversionNeeded(static_cast<BaseRuntime::IPubArticle*>(article.get()));
              }),
              1094);
    // The conversion manager is shared, so both converters are taken out again for the tests that
    // follow.
    manager->UnregisterConverter("AppTestOld", "AppTestDoc");
    manager->UnregisterConverter("AppTestOld", "AppTestChecked");
}

// ---- A plate run on the simulated instrument

class ApplicationPlateRun : public ApplicationBackup {
protected:
    TnTest::TempFolder Logs;
    Intf<Instr::IInstrumentManager> Manager;
    void SetUp() override {
        // Fast runs and the plate model come first, since the services started in SetUp rely on
        // them. The names of this fixture replace those of ApplicationBackup, which is why the
        // base of that class is called and not its own SetUp.
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Folder = Store.Temp.File("backup");
        PlateRunKit::SetBackupFolder(Store.Framework.ConfigFolder("KORAL_Experiment_Model"), Folder);
        Services = {"KORAL_XML_ImpExp", "KORAL_Instrument_Mgr", "VKT_Experiment_Model"};
        ApplicationStore::SetUp();
        Manager = Rtl::Supports<Instr::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        // Made after the store is running, and kept here as well as in the framework, so TearDown
        // has to give up both references.
        Events = PlateRunKit::MemoryEventLog("PlateEvents", Logs.Path().string());
        Store.Framework.N.EventLog = Events;
        PlateRunKit::AddInstrumentSubClass(Manager.get());
    }
    Intf<BaseRuntime::INelkoEventLog> Events;
    // The manager's reference goes first, then the application shuts down while the event log is
    // still there. The fast settings are left last, when nothing of the run remains.
    void TearDown() override {
        Manager = nullptr;
        if (App) App->Shutdown();
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        ApplicationStore::TearDown();
        PlateRunKit::LeaveFastRuns();
    }
};

TEST_F(ApplicationPlateRun, ARunBacksUpThroughTheApplicationAndADroppedApplicationsExperimentIsRecovered) {
    Store.LoginAs("admin");
    // Declared before the plate that uses it, so it is destroyed after it.
    std::unique_ptr<ControllerTestKit::PlateSim> sim;
    PlateRunKit::TSimulatedPlate plate =
        PlateRunKit::ConnectSimulatedPlate(sim, "Application plate", "SN-700", Manager.get(), App->GetDispatcher().get(),
                                           Store.Mgr->GetFolderSystem()->GetInstrumentsFolder().get());
    Intf<Instr::IEMInstrument> entity = plate.Entity;
    ASSERT_TRUE(plate.Connected) << entity->GetId() << " " << static_cast<int>(entity->GetState()) << " "
                                 << LastErrorMessage();
    Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Application plate run", "Application run", 6);
    auto* r = PlateRunKit::RunOf(root.get());
    ASSERT_NE(r, nullptr);
    ASSERT_NE(PlateRunKit::ProgramsOf(root.get()), nullptr);
    // The experiment is stored and locked for writing before the run starts, and the run gets the
    // store's manager, so that it can save into the experiment while it goes on.
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(root).get(), lmWrite);
    r->SetRunPersistenceMgr(Store.Mgr.get());
    // The application: the run's backup handler, its dispatcher, its run events.
    r->SetAutoBackupHandler(static_cast<BaseModel::IAutoBackupHandler*>(App.get()));
    r->SetRunDispatcher(App->GetDispatcher().get());
    App->SetupRunEvents(static_cast<BaseModel::IBaseRun*>(static_cast<Instr::IEMRun*>(r)));
    TRunArticles articles;
    Store.Publisher->Subscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TRunArticles::Handle>(&articles));
    r->Execute(entity->GetId(), "", entity->GetIOPortName(), entity->GetSubClass().get());
    // Mid-run: the object file and a backup pair are there; a copy of the folder is what a crash would leave.
    const std::string crashed = Store.Temp.File("crashed");
    // Both generations of both kinds hold measured data (an empty temperature log is a header of 34 bytes).
    auto withData = [&](const std::string& extension) {
        int n = 0;
        std::error_code ec;
        for (const auto& f : TEMApplication::CreateAutoBackupAuxFileList(Folder)) {
            if (std::filesystem::path(f).extension() != extension) continue;
            if (std::filesystem::file_size(f, ec) <= (extension == ".tem" ? 34u : 0u)) return false;
            ++n;
        }
        return n == 2;
    };
    // Waits up to 60 seconds while pumping. The copy is taken after this, so the rebuilt
    // experiment is sure to have cycles and temperatures to check.
    ASSERT_TRUE(Core::pumpUntil([&] { return withData(".acq") && withData(".tem"); }, 60000));
    std::filesystem::create_directories(crashed);
    for (const auto& f : std::filesystem::directory_iterator(Folder)) {
        const auto copy = std::filesystem::path(crashed) / f.path().filename();
        std::filesystem::copy_file(f.path(), copy);
        // A copied file gets the present time, and recovery picks the newest by time. The original
        // times are carried over so that the copies keep their order.
        std::filesystem::last_write_time(copy, std::filesystem::last_write_time(f.path()));
    }
    const bool ended = Core::pumpUntil([&] {
        return !articles.Entries.empty() && articles.Entries.back().Type == Instr::retComplete;
    }, 60000);
    // Subscription and run events are removed before the result is asserted: a failing ASSERT
    // leaves the function, and the handler is bound to a local object.
    Store.Publisher->Unsubscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TRunArticles::Handle>(&articles));
    App->ResetRunEvents(static_cast<BaseModel::IBaseRun*>(static_cast<Instr::IEMRun*>(r)));
    ASSERT_TRUE(ended);
    EXPECT_EQ(articles.Entries.front().Type, Instr::retStart);
    EXPECT_GT(std::count_if(articles.Entries.begin(), articles.Entries.end(),
                            [](const auto& e) { return e.Name == "ART_PROT_ACQUISITION"; }), 0);
    EXPECT_FALSE(App->RunPool()) << "the pools end with the run";
    Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(root).get());
    entity->Disconnect(false);
    EXPECT_TRUE(Core::pumpUntil([&] { return entity->GetState() == Instr::isDisconnected; }, 10000));
    // The application is dropped; the next one finds the crashed run's files and rebuilds the experiment.
    App->Shutdown();
    App = nullptr;
    // Points the next application to the copied folder. It has to be set before Initialize and
    // Loaded, because the run has gone on in the first folder and the copy alone shows the state
    // in the middle of it.
    Store.Framework.ConfigFolder("KORAL_Experiment_Model")->SetValueByName("BackupDir", crashed);
    App = Intf<TTestApplication>(Rtl::New<TTestApplication>());
    App->Initialize();
    App->Loaded();
    ASSERT_TRUE(App->AutoBackupExists());
    App->CheckForAutoBackup();
    EXPECT_EQ(App->GetRecoverBackupState(), rbRecovered);
    Intf<BaseModel::IEMExperiment> recovered = App->GetRecoveredExperiment();
    ASSERT_TRUE(recovered);
    // The same UID shows that the experiment was rebuilt as itself. Cycles and temperatures are
    // checked to be more than 0, as the moment of the copy, and with it the amount of data,
    // differs from run to run.
    EXPECT_EQ(Rtl::As<IEMPersistent>(recovered)->GetUID(), Rtl::As<IEMPersistent>(root)->GetUID());
    Intf<BaseModel::IBaseRun> again = RunOf(recovered.get());
    Intf<BaseModel::IAcquisitionStore> store =
        Rtl::As<BaseModel::IAcquisitionStore>(Rtl::As<BaseModel::IRunAcquisitions>(again)->GetAcquisitionStore());
    EXPECT_GT(store->GetCycleCount(), 0);
    EXPECT_GT(again->GetTemperatureLog()->GetCount(), 0);
    App->ResetRecovery();
    EXPECT_FALSE(App->AutoBackupExists());
}

} // namespace ApplicationStoreTests
