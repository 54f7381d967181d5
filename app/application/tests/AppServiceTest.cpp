// The application service on a real Vantor4 in the test's process: the application it answers from start-up
// to unloading, the missing provider, the provider's unloading, the dispatcher it lends; the macro procedures
// with their errors and descriptions, Run waiting for a run of the simulated plate instrument; and the GUI
// helper routines (channel menu, concentration caption, pane wiring, the action-update error).

#include "app/application/impZDApplicationSvc.h"
#include "app/intZDGUI.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/xrl/impXRL.h"
#include "instrument/xrl/intZTLog.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "instrument/intZDInstrument.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intExperimentAware.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/reports/intZDReport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>

#include <filesystem>

#include <string>
#include <vector>

namespace AppServiceTests {

using namespace BaseAppViews;
using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;

// A stored document of the tests' own that records the templates applied to it.
class TSvcTestDoc : public BaseModel::TEMPersistent {
    // The override only records the call and leaves the document as it was, so the tests prove
    // which template reached which object and not what a template changes in it.
    TN_CLASS(TSvcTestDoc, BaseModel::TEMPersistent)
public:
    // One entry per call, in call order, with "(none)" for a nil template. The size of the list is
    // therefore the number of ApplyTemplate calls, which the tests read as 1, 2 and 3 after the
    // three ways of naming a template.
    std::vector<std::string> Applied;
    void ApplyTemplate(IEMTemplate* t) override { Applied.push_back(t ? t->GetName() : std::string("(none)")); }
};
// Both registrations run while the program's static objects are built, before the first test,
// because NewDoc creates the document through the schema by the id "SvcTestDoc".
const Rtl::TClassRegistrar RegisterSvcDoc(TSvcTestDoc::StaticClass());
// The second text is the display name. The description of AddAnalysis(e, 'SvcTestDoc') shows it as
// "service test document", while an id without an entry leaves only " to e".
const BaseModel::TModelClassIdsRegistrar SvcDocClassIds(
    {{"SvcTestDoc", "service test document", "Other", &TSvcTestDoc::StaticClass()}});

// Another service, whose unloading the application ignores.
class TSvcTestOther : public BaseRuntime::TService {
    TN_CLASS(TSvcTestOther, BaseRuntime::TService)
};
// The alias is the name the tests give to the framework's Load and Unload.
const Rtl::TClassAliasRegistrar RegisterSvcOther(TSvcTestOther::StaticClass(), "AppSvcTestOther");

// The report service as far as the Report procedure reaches it: it records the objects asked for (and makes no
// report).
class TSvcReportService : public BaseRuntime::TService, public BaseViews::IEMReportService {
    TN_CLASS(TSvcReportService, BaseRuntime::TService, BaseViews::IEMReportService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // Static because the framework creates the service object and the tests hold no pointer to it.
    // The list outlives a single test and its references keep the recorded objects alive, so the
    // fixture empties it in SetUp and the Report test empties it again after its checks.
    static inline std::vector<Intf<Rtl::IInterface>> Asked;
    std::string GetReportFilesDirectory() override { return {}; }
    std::vector<std::string> GetClassFields(const std::string&) override { return {}; }
    Intf<BaseViews::IEMReportChartDesignerIntf> GetChartDesignIntf(const std::string&) override { return nullptr; }
    void GetChartDesignIntfList(std::vector<std::string>&) override {}
    // The object is recorded before the answer, and the out parameter is set to nil explicitly, so
    // the Report procedure has to get by without a report.
    void GetReport(IEMRoot* object, Intf<BaseViews::IEMReport>& report) override {
        Asked.emplace_back(object);
        report = nullptr;
    }
};
const Rtl::TClassAliasRegistrar RegisterSvcReport(TSvcReportService::StaticClass(), "AppSvcTestReportService");

// The panes of the tests: every article of the application, answered as told.
struct TSvcPanes {
    // Names of the articles in the order they arrived, repeats included; Count works on this list.
    std::vector<std::string> Names;
    std::vector<Intf<IEMRoot>> Objects;
    std::vector<std::string> AnalysisTypes;
    // The answer to an article asking for an analysis. It stays nil until a test sets it, and the
    // article is marked as handled either way.
    Intf<BaseModel::ICoreAnalysis> Analysis;
    // What a run pane would do with the experiment. While it is empty, the start article still
    // counts as taken by a window although no run begins, which is how the tests bring about a run
    // that does not start.
    std::function<void(IEMRoot*)> OnStartRun;
    // The three casts are independent and not alternatives: an AddAnalysis article is recorded
    // both in Objects and in AnalysisTypes. Objects grows only for object articles, so its
    // positions do not match those of Names.
    void Handle(BaseRuntime::IPubArticle* article) {
        Names.push_back(article->GetName());
        if (auto* object = dynamic_cast<BaseModel::TEMObjectArticle*>(article)) Objects.push_back(object->GetEMRoot());
        if (auto* add = dynamic_cast<TEMAddAnalysisArticle*>(article)) {
            AnalysisTypes.push_back(add->GetAnalysisType());
            add->SetAnalysis(Analysis.get());
            add->SetFoundWindow(true);
        }
        // The window flag is set before the callback runs. A callback that throws therefore leaves
        // an article already marked as taken, and its exception passes out of this handler to
        // whoever published the article. The test of a failing pane depends on both.
        if (auto* start = dynamic_cast<TEMStartRunArticle*>(article)) {
            start->SetFoundWindow(true);
            if (OnStartRun) OnStartRun(start->GetEMRoot().get());
        }
    }
    std::int32_t Count(const std::string& name) const {
        return static_cast<std::int32_t>(std::count(Names.begin(), Names.end(), name));
    }
};

// An analysis without behaviour. Only its identity counts: the object the pane answers with must
// come back as the value of the macro variable.
class TSvcTestAnalysis : public Rtl::TInterfacedObject, public BaseModel::ICoreAnalysis {
    TN_CLASS(TSvcTestAnalysis, Rtl::TInterfacedObject, BaseModel::ICoreAnalysis)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
};

// The hooks of the main window as the tests answer them.
struct TSvcHooks {
    // Filled by both message hooks: plain dialogs add their text, formatted messages add the raw
    // format, a bar and the first argument.
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    // The reply to yes/no questions. It is read when a question is asked, so a test can set it at
    // any time before that.
    bool Answer = false;
    // Shared by the open and the save selection. Nil stands for a user who cancelled, and it is
    // the default.
    Intf<IEMTreeNode> Selected;
    std::vector<std::string> SelectTypes;
    std::string SelectTitle;
    std::string SaveName;
    // -1 means that no dialog has been shown yet.
    std::int32_t DlgType = -1, DlgButtons = -1;
    // The hooks capture this object by address, so it has to exist for as long as the application
    // may call them. The fixture holds it as a member and stops the store in TearDown, before its
    // members are destroyed.
    void Install(TEMApplication* app) {
        app->MessageDlg = [this](const std::string& m, std::int32_t type, std::int32_t buttons, bool) {
            Messages.push_back(m);
            DlgType = type;
            DlgButtons = buttons;
            return 0;
        };
        app->YesNo = [this](const std::string& m, bool) {
            Questions.push_back(m);
            return Answer;
        };
        // The format is kept unresolved so that a test can check the text and its argument
        // separately. For example, "Press %s" with "Go" becomes "Press %s|Go", and without
        // arguments the entry ends in the bar.
        app->ShowMessageFmt = [this](const std::string& format, const std::vector<std::string>& args) {
            Messages.push_back(format + "|" + (args.empty() ? std::string() : args[0]));
        };
        app->OnSelectNode = [this](const std::vector<std::string>& types, const std::string& title, const std::string&) {
            SelectTypes = types;
            SelectTitle = title;
            return Selected;
        };
        // The name goes in and out: it is replaced only when SaveName has text, otherwise the
        // object keeps the name it came with. The wanted class and the last argument play no part
        // in the answer.
        app->OnSelectNodeForSave = [this](std::string& name, BaseRuntime::IObjectClass*, const std::string&) {
            if (!SaveName.empty()) name = SaveName;
            return Selected;
        };
    }
};

// Subscribing and unsubscribing each build their handler here, so both name the same method on the
// same object.
BaseRuntime::TArticleHandler PanesHandler(TSvcPanes* panes) {
    return BaseRuntime::TArticleHandler::Bind<&TSvcPanes::Handle>(panes);
}

// Base of the tests that need a running application. It starts the store with the services of the
// list, listens to the application's articles through Panes and answers its dialogs through Hooks,
// so no test waits for a user.
class AppService : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    // Read once, when SetUp starts the store. A derived fixture has to replace the list before it
    // calls this SetUp; a later change has no effect.
    std::vector<std::string> Services = {"KORAL_Application"};
    TSvcPanes Panes;
    TSvcHooks Hooks;

    // The order matters. The configuration is written before the services start because the
    // application takes its name from it at start-up. The subscription needs the started store's
    // publisher, and the hooks need an application to be set on.
    void SetUp() override {
        Core::setMainThread();
        auto* config = Store.Framework.ConfigFolder("KORAL_Application");
        config->SetValueByName("Name", "Service Test");
        config->SetValueByName("Title", "Service Test Window");
        config->SetValueByName("IncludeBuildNoInTitle", "0");
        Store.Start(Services);
        Store.Publisher->Subscribe("AUT_ZDAPPLICATION", "*", PanesHandler(&Panes));
        // A service list without the application leaves App() nil, and the hooks are then skipped.
        if (TEMApplication* app = App()) Hooks.Install(app);
    }
    // GoogleTest also calls this after a SetUp that failed half way, hence the check of the
    // publisher. The panes are unsubscribed first because the publisher belongs to the store that
    // is stopped next.
    void TearDown() override {
        if (Store.Publisher) Store.Publisher->Unsubscribe("AUT_ZDAPPLICATION", "*", PanesHandler(&Panes));
        Store.Stop();
    }
    // The loaded service (no reference kept: the framework unloads it).
    TZDApplicationService* Svc() {
        Intf<BaseRuntime::IService> service = Store.Framework.Manager->GetServiceByName("KORAL_Application");
        return service ? dynamic_cast<TZDApplicationService*>(service.get()) : nullptr;
    }
    // Nil when the service is not loaded and also when it is loaded but has no application. The
    // pointer is borrowed: the reference behind it is gone when this returns, so ask again after
    // unloading anything instead of keeping it.
    TEMApplication* App() {
        TZDApplicationService* svc = Svc();
        return svc ? dynamic_cast<TEMApplication*>(svc->GetApplication().get()) : nullptr;
    }
    Intf<BaseModel::IEMMacroEngine> Engine() { return BaseModel::intDUDuvModelSvc::ExpModel()->GetMacroEngine(); }
    // Wraps statements separated by line breaks into a whole macro: "View(d)" becomes the four
    // lines Macro 'm', Begin, View(d), End. Parsing here is what makes the variables available, so
    // a test can look one up and set its value before the macro runs.
    Intf<BaseModel::IEMMacro> NewMacro(const std::string& body) {
        Intf<BaseModel::IEMMacro> macro =
            Rtl::As<BaseModel::IEMMacro>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Macro", nullptr, "M"));
        macro->SetSource("Macro 'm'\nBegin\n" + body + "\nEnd");
        macro->Parse();
        return macro;
    }
    // An exception raised by a step passes through to the caller, on which ErrorOf and the abort
    // tests depend. Calling this again on a paused macro continues it.
    void Run(const Intf<BaseModel::IEMMacro>& macro) { Rtl::As<BaseModel::IEMMacroImpl>(macro)->Run(false); }
    // Nil for a variable the macro does not have and also for one that holds no root object, so a
    // nil answer alone does not tell the two apart.
    Intf<IEMRoot> ValueOf(const Intf<BaseModel::IEMMacro>& macro, const std::string& variable) {
        Intf<BaseModel::IVariable> v = macro->GetVariable(variable);
        return v ? Rtl::Supports<IEMRoot>(v->GetValue()->GetAsObject()) : nullptr;
    }
    // The document has no owner and is not stored anywhere. The returned reference is what the
    // caller holds it by.
    Intf<IEMRoot> NewDoc(const std::string& name) {
        return Rtl::As<IEMRoot>(BaseRuntime::Schema()->CreateObject("SvcTestDoc", nullptr, name));
    }
    // The node's path from the navigator's root, as the macros write it.
    static std::string PathOf(IViTreeNode* node) {
        // The walk ends at the node without a parent, so the root's own name is left out. A node
        // Plate A in Work, in Data, directly below the root gives "/Data/Work/Plate A"; the root
        // itself gives an empty path.
        std::string path;
        for (Intf<IViTreeNode> n(node); n && n->GetParent(); n = n->GetParent()) path = "/" + n->GetName() + path;
        return path;
    }
};

// ---- The service

TEST_F(AppService, TheApplicationIsAnsweredFromStartUpToUnloading) {
    // A service of the tests' own hand, driven step by step (the loaded one is unloaded first).
    ASSERT_TRUE(Store.Framework.Unload("KORAL_Application"));
    // Made directly and not by the framework, so that the test decides when each step of the
    // service's life happens and can look at it in between. The reference keeps the object alive
    // until the end of the test.
    Intf<BaseRuntime::IService> service(static_cast<BaseRuntime::IService*>(Rtl::New<TZDApplicationService>()));
    // The same name as the configuration folder filled in SetUp, from which the name "Service
    // Test" checked below comes.
    service->SetServiceName("KORAL_Application");
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Application Service");
    EXPECT_FALSE(Rtl::Supports<IEMApplication>(service));
    EXPECT_FALSE(Rtl::Supports<BaseModel::IAutoBackupHandler>(service));
    // Start-up is the step that creates the application; just before it, both interfaces are still
    // refused.
    service->StartUp();
    Intf<IEMApplication> app = Rtl::Supports<IEMApplication>(service);
    ASSERT_TRUE(app);
    auto* svc = dynamic_cast<TZDApplicationService*>(service.get());
    ASSERT_NE(svc, nullptr);
    EXPECT_EQ(app.get(), svc->GetApplication().get());
    // Both sides are cast to the class before they are compared, because two interfaces of one
    // object may have different addresses.
    EXPECT_EQ(dynamic_cast<TEMApplication*>(Rtl::Supports<BaseModel::IAutoBackupHandler>(service).get()),
              dynamic_cast<TEMApplication*>(app.get()));
    EXPECT_EQ(app->GetName(), "Service Test") << "configured before it was initialised";
    EXPECT_FALSE(app->GetExpProvider()) << "no provider before loading";
    // The macro procedures come with Loaded and not with StartUp, so the engine does not know View
    // yet.
    EXPECT_FALSE(Engine()->IsProcedure("View"));
    // Loading brings three things at once: the provider, the application's title and the
    // registered procedures.
    service->Loaded();
    EXPECT_EQ(svc->GetProviderServiceName(), "KORAL_ObjectPersistence");
    EXPECT_EQ(app->GetExpProvider().get(), Store.Provider.get());
    EXPECT_EQ(app->GetTitle(), "Service Test Window") << "loaded";
    for (const std::string& name : TZDApplicationService::MacroNames()) EXPECT_TRUE(Engine()->IsProcedure(name)) << name;
    service->AllServicesLoaded(); // no instrument manager: nothing to lend, no error
    EXPECT_EQ(svc->HandleRequestDispatcher().get(), dynamic_cast<TEMApplication*>(app.get())->GetDispatcher().get());
    // The service gives up its application here while the test's own reference keeps the object
    // alive, so its state can still be read below. The procedures leave the macro engine in the
    // same step.
    service->Unloading();
    EXPECT_FALSE(Rtl::Supports<IEMApplication>(service));
    EXPECT_FALSE(Rtl::Supports<BaseModel::IAutoBackupHandler>(service));
    EXPECT_FALSE(svc->HandleRequestDispatcher());
    EXPECT_EQ(app->GetApplicationState(), asShutdown);
    for (const std::string& name : TZDApplicationService::MacroNames()) EXPECT_FALSE(Engine()->IsProcedure(name)) << name;
    // By now the service has no application any more, and shutting down has to work in that state
    // too.
    service->Shutdown();
}

TEST_F(AppService, TheServiceManagerFindsTheApplicationThroughTheService) {
    // The manager is asked for an interface and not for a name. The service is found because its
    // QueryInterface answers for the application object it holds.
    Intf<BaseRuntime::IService> found = Store.Framework.Manager->GetService(IEMApplication::IID);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetServiceName(), "KORAL_Application");
    EXPECT_EQ(Rtl::Supports<IEMApplication>(found).get(), Svc()->GetApplication().get());
    EXPECT_TRUE(Store.Framework.Manager->GetService(BaseModel::IAutoBackupHandler::IID));
    // The test still holds a reference to the service, so the empty answer that follows shows that
    // the manager has let it go and not merely that the object was destroyed.
    ASSERT_TRUE(Store.Framework.Unload("KORAL_Application"));
    EXPECT_FALSE(Store.Framework.Manager->GetService(IEMApplication::IID));
}

TEST_F(AppService, UnloadingTheProviderLeavesTheApplicationWithoutOneOtherServicesChangeNothing) {
    TEMApplication* app = App();
    ASSERT_TRUE(app);
    // The unrelated service is unloaded first, as a control: the application must react to the
    // provider's unloading only, not to just any service that goes.
    Store.Framework.Load("AppSvcTestOther");
    ASSERT_TRUE(Store.Framework.Unload("AppSvcTestOther"));
    EXPECT_EQ(app->GetExpProvider().get(), Store.Provider.get());
    // The harness's own references to the manager and the provider are given up before their
    // service is unloaded, so that the test does not hold on to them beyond it.
    Store.Mgr = nullptr;
    Store.Provider = nullptr;
    ASSERT_TRUE(Store.Framework.Unload("KORAL_ObjectPersistence"));
    EXPECT_FALSE(App()->GetExpProvider());
}

TEST(AppServiceAlone, WithoutAProviderLoadingRaises1277AndRegistersNoProcedure) {
    // A bare harness without a store, so nothing here provides experiments. The model is loaded
    // all the same because its macro engine is asked at the end whether View was registered.
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    framework.Load("KORAL_Experiment_Model");
    Intf<BaseRuntime::IService> service(static_cast<BaseRuntime::IService*>(Rtl::New<TZDApplicationService>()));
    service->StartUp();
    std::string message;
    // ErrorNoOf answers the number alone. The inner handler therefore copies the message on the
    // way and throws the same exception again.
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  try {
                      service->Loaded();
                  } catch (const Rtl::Exception& e) {
                      message = e.Message();
                      throw;
                  }
              }),
              1277);
    EXPECT_NE(message.find("Unable to find the Experiment Provider service. Please make sure that the startup "
                           "configuration file contains an Experiment Provider service!"),
              std::string::npos)
        << message;
    Intf<IEMApplication> app = Rtl::Supports<IEMApplication>(service);
    ASSERT_TRUE(app) << "the application stays created";
    EXPECT_FALSE(app->GetExpProvider());
    // The provider is looked for before the procedures are registered, so the failed loading
    // leaves none behind in the engine.
    EXPECT_FALSE(BaseModel::intDUDuvModelSvc::ExpModel()->GetMacroEngine()->IsProcedure("View"));
    // The test's reference goes first, so that it does not keep the application beyond the
    // service's shutdown.
    app = nullptr;
    service->Shutdown();
}

class AppServiceInstruments : public AppService {
protected:
    void SetUp() override {
        // Set before the base SetUp, which passes the list to the store. With the manager among
        // the services, the application's service has someone to lend its dispatcher to once all
        // services are loaded.
        Services = {"KORAL_Instrument_Mgr", "KORAL_Application"};
        AppService::SetUp();
    }
};

TEST_F(AppServiceInstruments, TheInstrumentManagerBorrowsTheApplicationsDispatcherUntilTheServiceGoes) {
    namespace Instr = DeviceModel::intZDInstrument;
    Intf<Instr::IInstrumentManager> manager =
        Rtl::Supports<Instr::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
    ASSERT_TRUE(manager);
    // What the manager holds is a method and not the dispatcher itself: the dispatcher is looked
    // up each time the method is called. That is why the same method can give a different answer
    // after the service has gone.
    Instr::TGetDispatcherMethod lent = manager->GetOnGetDispatcher();
    ASSERT_TRUE(lent);
    EXPECT_EQ(lent().get(), App()->GetDispatcher().get());
    ASSERT_TRUE(Store.Framework.Unload("KORAL_Application"));
    // The method is still set in the manager and is called after the service was unloaded. It has
    // to answer nil rather than reach for the old object.
    EXPECT_FALSE(manager->GetOnGetDispatcher()()) << "a gone service lends nothing";
    // Released before TearDown stops the services.
    manager = nullptr;
}

TEST_F(AppService, TheCreatorComparesNamesExactly) {
    struct TCase {
        const char* name;
        const std::type_info* type;
    };
    // The exact class is compared through typeid, which sees the real type of the object behind
    // the base reference. A cast would also accept a class derived from the expected one.
    for (const TCase& c : {TCase{"View", &typeid(TMacroFunction_View)}, TCase{"Open", &typeid(TMacroFunction_Open)},
                           TCase{"Run", &typeid(TMacroFunction_Run)},
                           TCase{"ApplyTemplate", &typeid(TMacroFunction_ApplyTemplate)},
                           TCase{"AddAnalysis", &typeid(TMacroFunction_AddAnalysis)},
                           TCase{"Breakpoint", &typeid(TMacroFunction_Breakpoint)},
                           TCase{"Save", &typeid(TMacroFunction_Save)}, TCase{"Report", &typeid(TMacroFunction_Report)}}) {
        SCOPED_TRACE(c.name);
        // The call is made by the engine's factory and not by the service directly, so this covers
        // the registration as well as the creation.
        Intf<BaseModel::IProcedureCall> call = Engine()->GetFactory()->CreateProcedureCall(c.name);
        ASSERT_TRUE(call);
        auto* made = dynamic_cast<TMacroFunction*>(call.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeid(*made), *c.type);
        EXPECT_EQ(made->GetName(), c.name);
        EXPECT_EQ(made->GetApplication().get(), Svc()->GetApplication().get());
    }
    // Two rules meet here. The engine knows "view" because it ignores case, but the service's
    // creator compares exactly and answers nil, so creating the call through the factory ends in
    // error 1174.
    EXPECT_FALSE(Svc()->CreateMacroFunction("view"));
    EXPECT_TRUE(Engine()->IsProcedure("view")) << "the engine finds names whatever their case";
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Engine()->GetFactory()->CreateProcedureCall("view"); }), 1174);
}

// ---- Macro procedures

class AppServiceMacros : public AppService {
protected:
    // The folder Data/Work and the stored document Plate A in it, each with its tree node and
    // path. The tests treat DocPath as something that can be opened and WorkPath as a node that
    // exists but cannot.
    Intf<IEMTreeNode> WorkNode, DocNode;
    Intf<IEMRoot> Doc;
    std::string WorkPath, DocPath;
    void SetUp() override {
        Services = {"AppSvcTestReportService", "KORAL_Application"};
        // The list is static and may still hold objects of an earlier test.
        TSvcReportService::Asked.clear();
        AppService::SetUp();
        // The login comes before the folder is used, and the document has to be stored before its
        // tree node can be found.
        Store.LoginAs("admin");
        Intf<IFolder> work = Store.Folder("Data/Work");
        ASSERT_TRUE(work);
        work->AddEntry(NewDoc("Plate A").get(), "");
        WorkNode = App()->FindTreeNode(Intf<IFolderEntry>(work->GetEntry().get()).get(), nullptr, true);
        ASSERT_TRUE(WorkNode);
        // The children are loaded after the document was added, so that the lookup below finds its
        // node.
        WorkNode->LoadChildren();
        DocNode = Rtl::As<IEMTreeNode>(WorkNode->FindNode("/Plate A"));
        ASSERT_TRUE(DocNode);
        // Taken from the node and not from the object created above, because the macros reach the
        // document through its path and the tests compare pointers with what they get.
        Doc = Rtl::As<IEMRoot>(DocNode->GetTargetObj());
        WorkPath = PathOf(WorkNode.get());
        DocPath = PathOf(DocNode.get());
        // Checks the fixture itself: the path built by PathOf must lead back to the same node,
        // since the macros below are written with such paths.
        ASSERT_EQ(App()->FindNodeByPath(DocPath, nullptr).get(), DocNode.get()) << DocPath;
    }
    // The number of the error a macro of these statements raises, with its message.
    std::int32_t ErrorOf(const std::string& body, std::string* message = nullptr) {
        // Answers 0 when the macro ran to its end, and the message is then left untouched. Only
        // numbered errors are turned into a result; another kind of exception goes on to the test
        // and fails it.
        try {
            Run(NewMacro(body));
        } catch (const BaseRuntime::ENelkoException& e) {
            if (message) *message = e.Message();
            return e.ErrorNo();
        }
        return 0;
    }
    // Adds the quotes only and escapes nothing, so the text itself must not contain a single
    // quote.
    std::string Quote(const std::string& text) { return "'" + text + "'"; }
};

TEST_F(AppServiceMacros, EachProcedureRaisesItsErrors) {
    // Put in front of the statements that need a real document, so that the check of parameter 1
    // passes and the error comes from the second parameter.
    const std::string doc = "d = Open(" + Quote(DocPath) + ")\n";
    struct TCase {
        std::string body;
        std::int32_t number;
        std::string message;
    };
    // The order of the checks shows in the table. Save('x') has one parameter where two are needed
    // and gives 1808, although 'x' would also fail as an object; with a second parameter it gives
    // 1284. An empty path leads to the selection dialog, which the hooks cancel. The messages are
    // compared whole, spacing included.
    const std::vector<TCase> cases = {
        {"View()", 1808, "Not enough parameters (0) to callmethod View. 1 parameter(s) expected!"},
        {"Save(" + Quote("x") + ")", 1808, "Not enough parameters (1) to callmethod Save. 2 parameter(s) expected!"},
        {"ApplyTemplate(" + Quote("x") + ")", 1808,
         "Not enough parameters (1) to callmethod ApplyTemplate. 2 parameter(s) expected!"},
        {"View(" + Quote("x") + ")", 1275,
         "The object associated with parameter 1 is not an objectthat can be viewed in the application!"},
        {"Open(" + Quote("/No/Such") + ")", 1274, "Unable to load object from path \"/No/Such\"!"},
        {"Open(" + Quote(WorkPath) + ")", 1274, "Unable to load object from path \"" + WorkPath + "\"!"},
        {"Open(" + Quote("") + ")", 1274, "Unable to load object from path \"\"!"},
        {"Run(" + Quote("x") + ")", 1276, "The object associated with parameter 1 is not an experiment!"},
        {"ApplyTemplate(" + Quote("x") + ", " + Quote("") + ")", 1279,
         "The object associated with parameter 1 is not an objectthat a template can be applied to!"},
        {doc + "ApplyTemplate(d, " + Quote("/No/Such") + ")", 1278,
         "Unable to load object from path \"/No/Such\" (the path is invalid)!"},
        {doc + "ApplyTemplate(d, " + Quote(WorkPath) + ")", 1278,
         "Unable to load object from path \"" + WorkPath + "\" (the path is invalid)!"},
        {doc + "ApplyTemplate(d, " + Quote(DocPath) + ")", 1942,
         "The object identified by \"" + DocPath + "\" is not a template."},
        {"AddAnalysis(" + Quote("x") + ", " + Quote("y") + ")", 1280,
         "The object associated with parameter 1 is not an experiment!"},
        {"Save(" + Quote("x") + ", " + Quote("") + ")", 1284,
         "The object associated with parameter 1 is not an object that can be stored in the database!"},
        {"Report(" + Quote("x") + ")", 1285, "Unable to create report on object (must implement IEMRoot interface)!"},
    };
    // After the loop the last selection title must still be Open's. ApplyTemplate('x', '') comes
    // later in the table but fails on its first parameter with 1279 before it asks for a template,
    // so it does not replace the title.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.body);
        std::string message;
        EXPECT_EQ(ErrorOf(c.body, &message), c.number);
        EXPECT_EQ(message, c.message);
    }
    // A cancelled selection: the hooks answered no node, with the titles and types of the procedures.
    EXPECT_EQ(Hooks.SelectTitle, "Select Object to Open") << "Open asked the user, who cancelled";
}

TEST_F(AppServiceMacros, SaveRefusesPathsForStoredObjectsAndNeedsAFolderForNewOnes) {
    // A stored object without changes: nothing happens, whatever the path.
    EXPECT_EQ(ErrorOf("d = Open(" + Quote(DocPath) + ")\nSave(d, " + Quote("/No/Such") + ")"), 0);
    Intf<IEMPersistent> stored = Rtl::As<IEMPersistent>(Doc);
    // The object is locked for writing before it is marked as modified, and the lock is kept until
    // the last Save of it is done.
    Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(stored).get(), lmWrite);
    stored->Modified(nullptr, "", BaseStore::mtUpdate);
    // A precondition of the next check: without a pending change, Save does nothing and would not
    // object to the path.
    ASSERT_TRUE(stored->GetIsModified());
    std::string message;
    // The path is a valid folder, so the refusal comes from the object being stored already and
    // not from the path.
    EXPECT_EQ(ErrorOf("d = Open(" + Quote(DocPath) + ")\nSave(d, " + Quote(WorkPath) + ")", &message), 1281);
    EXPECT_EQ(message, "Can only specify a path if the object never has been saved before!");
    // With an empty path the stored object is saved where it is, and no folder is asked for.
    EXPECT_EQ(ErrorOf("d = Open(" + Quote(DocPath) + ")\nSave(d, " + Quote("") + ")", &message), 0) << message;
    EXPECT_FALSE(stored->GetIsModified()) << "saved";
    Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(stored).get());
    // New objects: no folder chosen, an object node as parent, then a folder.
    auto fresh = [&](const std::string& name) {
        // Marked as modified although it was never stored, so that Save has something to do and
        // goes on to look for a folder.
        Intf<IEMRoot> doc = NewDoc(name);
        doc->Modified(nullptr, "", BaseStore::mtUpdate);
        return doc;
    };
    // The document is put into the variable n from outside, since an object that was never stored
    // has no path by which Open could load it. The macro has to be parsed first, or n would not
    // exist yet.
    auto save = [&](IEMRoot* doc, const std::string& path) {
        Intf<BaseModel::IEMMacro> macro = NewMacro("Save(n, " + Quote(path) + ")");
        macro->GetVariable("n")->GetValue()->SetAsObject(doc);
        Run(macro);
    };
    // The empty path asks the user, and Hooks.Selected is still nil here, so the dialog counts as
    // cancelled and Save ends with 1283.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { save(fresh("Fresh").get(), ""); }), 1283);
    // The path leads to a node, but to a document and not a folder. The macro error is caught
    // first so that it cannot be taken for the model's exception expected below.
    try {
        save(fresh("Fresh").get(), DocPath);
        ADD_FAILURE() << "an object node is no parent";
    } catch (const BaseModel::EEMMacro&) {
        ADD_FAILURE() << "1282 is the model's exception, not a macro error";
    } catch (const BaseModel::EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1282);
        EXPECT_EQ(e.Message(), "Unable to find the object's parent folder node!");
    }
    // A new object each time; the two attempts above failed, so "Fresh" is first stored here.
    save(fresh("Fresh").get(), WorkPath);
    EXPECT_TRUE(Store.Folder("Data/Work")->GetEntryByName("Fresh"));
    // Without a path the user chooses the folder and may rename the object.
    Hooks.Selected = WorkNode;
    // The save hook writes this over the name "Other", so the entry must appear as Renamed and no
    // entry may appear under the old name.
    Hooks.SaveName = "Renamed";
    save(fresh("Other").get(), "");
    EXPECT_TRUE(Store.Folder("Data/Work")->GetEntryByName("Renamed"));
    EXPECT_FALSE(Store.Folder("Data/Work")->GetEntryByName("Other"));
}

TEST_F(AppServiceMacros, OpenViewReportApplyTemplateAndBreakpointActThroughTheApplication) {
    // Open by path, and by the user's choice.
    Intf<BaseModel::IEMMacro> macro = NewMacro("d = Open(" + Quote(DocPath) + ")\nView(d)\nReport(d)");
    Run(macro);
    // The variables keep their values after the run, so the result of Open can be read from the
    // macro afterwards.
    EXPECT_EQ(ValueOf(macro, "d").get(), Doc.get());
    ASSERT_EQ(Panes.Count("ART_OPENOBJECT"), 1);
    EXPECT_EQ(Panes.Objects.back().get(), Doc.get());
    ASSERT_EQ(TSvcReportService::Asked.size(), 1u) << "Report asked the report service for the object's report";
    EXPECT_EQ(Rtl::Supports<IEMRoot>(TSvcReportService::Asked[0]).get(), Doc.get());
    TSvcReportService::Asked.clear();
    // From here on the selection dialogs answer with the document's node, as if the user had
    // picked it.
    Hooks.Selected = DocNode;
    macro = NewMacro("e = Open('')");
    Run(macro);
    EXPECT_EQ(ValueOf(macro, "e").get(), Doc.get());
    EXPECT_EQ(Hooks.SelectTitle, "Select Object to Open");
    // Open puts no limit on the types offered, unlike ApplyTemplate, which asks for folders and
    // templates.
    EXPECT_TRUE(Hooks.SelectTypes.empty());
    // Templates: by database path, by the user's choice, and by name next to a stored macro.
    Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Tpl"));
    // The template takes its content from a throwaway document before it is stored. The tests only
    // check that its name reaches the target.
    tpl->ExtractFrom(NewDoc("Source").get(), "");
    Store.Folder("Data/Work")->AddEntry(tpl.get(), "");
    // The template was added after the folder's children had been loaded, so they are loaded again
    // before its node is looked up.
    WorkNode->LoadChildren();
    Intf<IEMTreeNode> tplNode = Rtl::As<IEMTreeNode>(WorkNode->FindNode("/Tpl"));
    ASSERT_TRUE(tplNode);
    // The macro works on the object behind Doc. The cast to the test's class gives access to the
    // list in which that object records its templates.
    auto* target = dynamic_cast<TSvcTestDoc*>(Doc->GetObject());
    ASSERT_NE(target, nullptr);
    Run(NewMacro("d = Open(" + Quote(DocPath) + ")\nApplyTemplate(d, " + Quote(PathOf(tplNode.get())) + ")"));
    EXPECT_EQ(target->Applied, std::vector<std::string>{"Tpl"});
    Hooks.Selected = tplNode;
    Run(NewMacro("d = Open(" + Quote(DocPath) + ")\nApplyTemplate(d, '')"));
    EXPECT_EQ(target->Applied.size(), 2u);
    EXPECT_EQ(Hooks.SelectTitle, "Select Template to Open");
    EXPECT_EQ(Hooks.SelectTypes, (std::vector<std::string>{"Folder", "Template"}));
    // The bare name is looked up as a path in a macro never stored ...
    EXPECT_EQ(ErrorOf("d = Open(" + Quote(DocPath) + ")\nApplyTemplate(d, 'Tpl')"), 1278);
    // ... and next to the macro once it is stored there.
    Intf<BaseModel::IEMMacro> stored = NewMacro("d = Open(" + Quote(DocPath) + ")\nApplyTemplate(d, 'Tpl')");
    // The text is the same as the one that just failed with 1278. What has changed is that the
    // macro now lies in the folder that also holds Tpl, and the bare name is resolved there.
    Store.Folder("Data/Work")->AddEntry(stored.get(), "");
    ASSERT_TRUE(Rtl::As<IEMPersistent>(stored)->GetIsPersistent());
    Run(stored);
    EXPECT_EQ(target->Applied.size(), 3u);
    // Breakpoint tells the user how to go on and pauses the macro, whatever its parameters.
    Hooks.Messages.clear();
    Intf<BaseModel::IEMMacro> paused = NewMacro("Breakpoint(1, 2)\nd = Open(" + Quote(DocPath) + ")");
    Run(paused);
    // Run returns normally at a breakpoint; the pause is a state of the macro and not an
    // exception.
    EXPECT_TRUE(paused->GetPaused());
    EXPECT_FALSE(ValueOf(paused, "d")) << "the step after the breakpoint waits";
    ASSERT_EQ(Hooks.Messages.size(), 1u);
    EXPECT_EQ(Hooks.Messages[0], "Macro execution paused. Press the \"%s\" button on the global toolbar to continue "
                                 "execution!|Cont. Macro");
    // The same macro object goes on after the breakpoint. If it started from the top, the
    // breakpoint would pause it again and d would stay empty.
    Run(paused);
    EXPECT_EQ(ValueOf(paused, "d").get(), Doc.get()) << "continued";
}

TEST_F(AppServiceMacros, DescriptionsNameTheirVariablesAndLiterals) {
    struct TCase {
        std::string statement;
        std::string description;
    };
    // Each part of a description comes from the parameter's first factor. A variable gives its
    // name, a literal its text and a nested call its own description, as in
    // ApplyTemplate(Open('x'), 'T'), which ends with the text of Open. Other factors give the
    // wording for an unknown object or for a choice at runtime.
    const std::vector<TCase> cases = {
        {"View(d)", "Open window to view/edit \"d\"."},
        {"View('x')", "Open window to view/edit unknown object!"},
        {"View(Open('x'))", "Open window to view/edit unknown object!"},
        {"Open('/Data/Work/A')", "Open object using \"/Data/Work/A\"."},
        {"Open('')", "Open dialog and select object at runtime."},
        {"Open(d)", "Open dialog and select object at runtime."},
        {"Run(e)", "Open window and run experiment \"e\"."},
        {"Run(1)", "Open window and run unknown experiment!"},
        {"ApplyTemplate(d, 'T')", "Apply template \"T\" to d"},
        {"ApplyTemplate(d, '')", "Select template at runtime and apply to d"},
        {"ApplyTemplate(d)", " d"},
        {"ApplyTemplate(Open('x'), 'T')", "Apply template \"T\" to Open object using \"x\"."},
        {"AddAnalysis(e, 'SvcTestDoc')", "Add \"service test document\" analysis to e"},
        {"AddAnalysis(e, 'NoSuchClass')", " to e"},
        {"AddAnalysis('x', 'SvcTestDoc')", "Add \"service test document\" analysis"},
        {"Save(d, '/Data/Work')", "Save changes to d to the database. If it is a new object, use the \"/Data/Work\" path."},
        {"Save(d, '')", "Save changes to d to the database. If it is a new object, ask for database path at runtime."},
        {"Save('x', p)", "Save changes to <undefined object> to the database. If it is a new object, ask for database path "
                         "at runtime."},
        {"Save(d)", "Save changes to d to the database."},
        {"Report(d)", "View report on \"d\"."},
        {"Report(2)", "View report on unknown experiment!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.statement);
        // The macro is parsed but not run, so the names in the table need not stand for existing
        // objects or paths.
        Intf<BaseModel::IEMMacro> macro = NewMacro(c.statement);
        auto& statements = macro->GetMainBlock()->GetCompoundStatement()->GetStatements();
        ASSERT_EQ(statements.size(), 1u);
        Intf<BaseModel::IDesignator> call = Rtl::As<BaseModel::ISimpleStatement>(statements[0])->GetDesignator();
        ASSERT_TRUE(Rtl::Supports<BaseModel::IProcedureCall>(call));
        EXPECT_EQ(call->GetDescription(), c.description);
    }
    // Breakpoint keeps the description of its macro text.
    Intf<BaseModel::IEMMacro> macro = NewMacro("Breakpoint()");
    auto& statements = macro->GetMainBlock()->GetCompoundStatement()->GetStatements();
    Intf<BaseModel::IDesignator> call = Rtl::As<BaseModel::ISimpleStatement>(statements[0])->GetDesignator();
    EXPECT_EQ(call->GetDescription(), BaseModel::DescribeBySource(call.get()));
    EXPECT_NE(call->GetDescription().find("Breakpoint"), std::string::npos);
}

// ---- Run on the simulated plate instrument, and AddAnalysis

namespace PlateRunOfTheService {

// Copies values and subfolders recursively into a folder that may already have content. A value of
// the same name is overwritten, a subfolder of the same name is reused and filled up, and whatever
// else the target holds stays.
void CopyFolder(BaseRuntime::IVodConfigFolder* from, BaseRuntime::IVodConfigFolder* to) {
    for (int i = 0; i < from->GetValueCount(); ++i) to->SetValueByName(from->GetValueNames(i), from->GetValues(i));
    for (int i = 0; i < from->GetFolderCount(); ++i) {
        Intf<BaseRuntime::IVodConfigFolder> source = from->GetFolders(i);
        Intf<BaseRuntime::IVodConfigFolder> target = to->GetFolderByName(source->GetName());
        if (!target) target = to->CreateFolder(source->GetName());
        CopyFolder(source.get(), target.get());
    }
}

} // namespace PlateRunOfTheService

namespace Instr = DeviceModel::intZDInstrument;

class AppServicePlateRun : public AppService {
protected:
    // Takes both the instrument's log files and the event log of the test.
    TnTest::TempFolder Logs;
    Intf<Instr::IInstrumentManager> Manager;
    Intf<BaseRuntime::INelkoEventLog> Events;
    Intf<Instr::IEMInstrument> Entity;
    std::unique_ptr<ControllerTestKit::PlateSim> Sim;
    // The program object is shared by the whole test process, so its handler is kept here and put
    // back in TearDown.
    std::function<void(const std::string&)> OldShowException;
    std::vector<std::string> Shown;

    // What applies to the whole process, such as the clock, the log folder and the port service,
    // is set before the services start, and so is their configuration. The instrument versions and
    // the subclass follow the start because they need the manager or the model.
    void SetUp() override {
        Core::setMainThread();
        // The clock's percentage is one setting for the whole process; TearDown sets it to 100
        // again.
        VKTModel::VKTClock::SetPercent(1);
        DeviceModel::intZTLog::SetLogFolder(Logs.Path().string());
        VKTModel::impVKTDevice::UseControllerAccess();
        VKTModel::impVKTPort::RegisterPortService();
        Intf<BaseRuntime::IVodConfiguration> config(Rtl::New<BaseRuntime::TVodConfiguration>());
        config->LoadFromFile(TnTest::DataPath(__FILE__, "PlateModel.sxc"));
        PlateRunOfTheService::CopyFolder(config->GetRoot()->GetFolderByName("VKT_Experiment_Model").get(),
                                         Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        // The backup folder is created before its path goes into the configuration, so it exists
        // when the services start.
        const std::string backup = Store.Temp.File("backup");
        std::filesystem::create_directories(backup);
        Store.Framework.ConfigFolder("KORAL_Experiment_Model")->SetValueByName("BackupDir", backup);
        Services = {"KORAL_XML_ImpExp", "KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_Application"};
        AppService::SetUp();
        Manager = Rtl::Supports<Instr::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        // The events are kept in memory, neither saved automatically nor published, so they do not
        // mix with the articles the panes count.
        Events = Intf<BaseRuntime::INelkoEventLog>(
            static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>("ServiceEvents")));
        Events->SetFilePath(Logs.Path().string());
        Events->SetAutoSave(false);
        Events->SetPublishLogItems(false);
        Events->SetUseInMemoryList(true);
        Store.Framework.N.EventLog = Events;
        // The instrument's subclass is created and entered in the manager's list by hand, before
        // an instrument is connected.
        Intf<IEMRoot> sub =
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrumentSubClass", nullptr, "VKT_VER_10");
        Manager->GetInstrumentSubClasses()->Add(sub.get(), false);
        Store.LoginAs("admin");
        // There may be no program object, hence the check here and in TearDown. The replacement
        // collects the messages instead of showing them, and it captures this fixture, so it must
        // not stay in place after the test.
        if (Rtl::TApplication* program = Rtl::Application()) {
            OldShowException = program->ShowExceptionProc;
            program->ShowExceptionProc = [this](const std::string& message) { Shown.push_back(message); };
        }
    }
    // The order is the reverse of the set-up. The instrument is disconnected while the application
    // and its dispatcher still exist, and the references are released before the services stop.
    // The simulator goes only after that, so the instrument has its counterpart to the end.
    void TearDown() override {
        if (Rtl::TApplication* program = Rtl::Application()) program->ShowExceptionProc = OldShowException;
        if (Entity) {
            // The manager connects its active instrument again when it goes (from the main loop, once the
            // disconnect has ended); the test's instrument is to stay down, as a logout keeps it.
            Manager->SetAutoConnectActiveInstrument(false);
            // Disconnecting is not finished when the call returns, so the main loop is driven
            // until the state changes, for ten seconds at most.
            Entity->Disconnect(false);
            Core::pumpUntil([&] { return Entity->GetState() == Instr::isDisconnected; }, 10000);
            Entity = nullptr;
        }
        Manager = nullptr;
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        AppService::TearDown();
        Sim.reset();
        VKTModel::impVKTPort::UnregisterPortService();
        DeviceModel::intZTLog::SetLogFolder("");
        VKTModel::VKTClock::SetPercent(100);
    }
    // The simulated instrument, connected through the application's dispatcher.
    void Connect() {
        const std::string ip = ControllerTestKit::LoopbackAddress();
        // The simulator has to be up before the instrument connects to its address. Its serial
        // number, SN-710, is what the instrument later reports as its id, and its 96 wells match
        // the 8 by 12 block of the experiment.
        Sim = std::make_unique<ControllerTestKit::PlateSim>(
            ip, std::vector<std::string>{"--control", "5100", "--channels", "--run", "--wells", "96", "--values-per-packet",
                                         "100", "--step-ms", "5", "--serial", "SN-710"});
        Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrument", nullptr, "Macro plate");
        Rtl::As<VKTModel::intVKTExpModel::IVKTInstrument>(made)->SetIPAddress(ip);
        Entity = Rtl::As<Instr::IEMInstrument>(made);
        Entity->GetOperationLog()->Append(false);
        // The instrument is stored in the instruments folder before it is connected.
        Store.Mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(made.get(), "");
        Entity->Connect(Manager->GetComputer().get(), App()->GetDispatcher().get(), true, false, false);
        // Both conditions are needed: the id shows that this simulator answered, the state that
        // connecting is complete. A timeout after 20 seconds fails the test but leaves only this
        // helper, so the caller's next statements still run.
        ASSERT_TRUE(Core::pumpUntil([&] { return Entity->GetId() == "SN-710" && Entity->GetState() == Instr::isConnected; },
                                    20000));
        Manager->SetActiveInstrument(Entity.get());
    }
    // A stored plate experiment of one short amplification program, locked for its run.
    Intf<IEMRoot> NewExperiment(const std::string& name) {
        namespace run = VKTModel::impVKTRun;
        using namespace VKTModel::intVKTExpModel;
        // The order of the steps below counts. The experiment is built first, then stored, then
        // locked, and only then is the run given its store, backup handler and dispatcher. The
        // lock stays with the caller, who has to call Unlock at the end.
        Intf<IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, name);
        auto* r = RunObject(root.get());
        auto* list = dynamic_cast<run::TVKTRunProgramList*>(r->GetProtocol()->GetPrograms().get());
        Intf<IVKTBlockType> block = list->GetBlockType();
        // 8 rows by 12 columns make 96 wells, the same number as the sample entries set below and
        // the wells of the simulator.
        block->SetRowCount(8);
        block->SetColCount(12);
        block->SetId("bt96TC5");
        Intf<BaseModel::IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Macro run");
        // The new format is made the default before the program is created, and its one active
        // channel is the one the run measures.
        list->GetDetectionFormats()->SetDefaultFormat(format.get());
        Intf<BaseModel::IChannel> ch = Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("Green");
        ch->SetActive(true);
        ch->SetExcitationWL(450);
        ch->SetEmissionWL(500);
        Rtl::As<IVKTChannel>(ch)->SetIntegrationTime(200);
        Rtl::As<IVKTChannel>(ch)->SetMaxIntegrationTime(800);
        while (list->GetCount() > 0) list->Delete(0);
        // The list was emptied just before, so this program is the whole protocol and the run
        // stays short.
        Intf<BaseModel::IEMRunProgram> quant = list->CreateProgram();
        // Cleared first, since clearing after the settings below could take them away again.
        Rtl::As<IEMRoot>(quant)->Clear(false, true);
        Rtl::As<BaseStore::IEMNamedObject>(quant)->SetName("Amplification");
        quant->SetAnalysisMode("Quantification");
        quant->SetCycles(4);
        list->Add(Rtl::As<IEMRoot>(quant).get(), false);
        // The program's first segment: target 60, hold 1 and a single acquisition. With the four
        // cycles above, this one segment is passed four times.
        Intf<run::IVKTRunSegment> q0 = Rtl::As<run::IVKTRunSegment>(quant->GetSegments()->GetSegments(0));
        q0->SetTarget(60);
        q0->SetHold(1);
        q0->SetAcquisitionMode(DeviceModel::intXRL::amSingle);
        Rtl::As<BaseModel::IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
        Store.Folder("Data/Work")->AddEntry(root.get(), "made");
        // The lock is taken after the experiment was stored and held while it runs.
        Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(root).get(), lmWrite);
        r->SetRunPersistenceMgr(Store.Mgr.get());
        r->SetAutoBackupHandler(static_cast<BaseModel::IAutoBackupHandler*>(App()));
        r->SetRunDispatcher(App()->GetDispatcher().get());
        return root;
    }
    // The pointer is borrowed and stays usable only while the experiment holds its run. It is nil
    // when the run is of another class.
    static VKTModel::impVKTRun::TVKTRun* RunObject(IEMRoot* experiment) {
        return dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(
            Rtl::As<BaseModel::IExperimentDataSource>(Intf<IEMRoot>(experiment))->GetRun().get());
    }
    // The run pane of the tests: starts the experiment's run on the simulated instrument.
    void StartRunsOnTheSimulator() {
        // The instrument is read when the start article arrives and not when this is set, so
        // Connect only has to come before the macro runs. The run is started inside the article's
        // handler, that is, before publishing the article returns to the macro's Run step.
        Panes.OnStartRun = [this](IEMRoot* experiment) {
            RunObject(experiment)->Execute(Entity->GetId(), "", Entity->GetIOPortName(), Entity->GetSubClass().get());
        };
    }
    // The body has to mention e: the variable comes from parsing and is filled here, before the
    // macro runs.
    Intf<BaseModel::IEMMacro> MacroWith(const std::string& body, IEMRoot* experiment) {
        Intf<BaseModel::IEMMacro> macro = NewMacro(body);
        macro->GetVariable("e")->GetValue()->SetAsObject(experiment);
        return macro;
    }
    void Unlock(IEMRoot* experiment) {
        Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(Intf<IEMRoot>(experiment)).get());
    }
    // Runs "Run(e)" then "View(e)" on an experiment whose run the user aborts once it is under way; the question
    // that follows is answered with goOn.
    void AbortedRun(bool goOn) {
        Connect();
        StartRunsOnTheSimulator();
        Intf<IEMRoot> experiment = NewExperiment("Aborted");
        // Limits the timer to a single Abort, since it keeps firing every 20 ms while the run is
        // winding down.
        bool abortAsked = false;
        // The timer can fire while the macro is busy because the Run step keeps the main loop
        // going as it waits. It aborts only once the run is active, so the macro has already seen
        // it start.
        Core::TTimerId timer = Core::startTimer(20, [&] {
            auto* r = RunObject(experiment.get());
            if (r && r->GetState() == BaseModel::rsActive && !abortAsked) {
                abortAsked = true;
                r->Abort();
            }
        });
        // The reply is set beforehand because the question comes up in the middle of the macro's
        // run.
        Hooks.Answer = goOn;
        Intf<BaseModel::IEMMacro> macro = MacroWith("Run(e)\nView(e)", experiment.get());
        // With yes, the macro goes on to View and ends normally. With no, Rtl::EAbort leaves the
        // macro and View is not reached, which is why the number of opened objects below is 1 or
        // 0.
        if (goOn)
            EXPECT_NO_THROW(Run(macro));
        else
            EXPECT_THROW(Run(macro), Rtl::EAbort);
        // Stopped before this function ends, since the callback refers to its local variables.
        Core::killTimer(timer);
        EXPECT_TRUE(abortAsked);
        EXPECT_NE(RunObject(experiment.get())->GetState(), BaseModel::rsCompleted);
        EXPECT_EQ(Hooks.Questions, std::vector<std::string>{"The run was not completed! Do you want to continue the macro?"});
        EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), goOn ? 1 : 0);
        // The run may still be ending after the abort. The lock is given back only when it is no
        // longer active or ten seconds have passed.
        Core::pumpUntil([&] { return RunObject(experiment.get())->GetState() != BaseModel::rsActive; }, 10000);
        Unlock(experiment.get());
    }
};

TEST_F(AppServicePlateRun, RunWaitsForTheSimulatedRunAndACompletedRunGoesOnWithoutAQuestion) {
    Connect();
    Intf<IEMRoot> experiment = NewExperiment("Macro run");
    StartRunsOnTheSimulator();
    Intf<BaseModel::IEMMacro> macro = MacroWith("Run(e)\nView(e)", experiment.get());
    Run(macro);
    // Checked straight after the macro, without driving the main loop again, so the waiting must
    // have happened inside the Run step.
    EXPECT_EQ(RunObject(experiment.get())->GetState(), BaseModel::rsCompleted) << "Run returned after the run's end";
    EXPECT_EQ(Panes.Count("ART_STARTRUN"), 1);
    EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 1) << "the next step ran";
    EXPECT_TRUE(Hooks.Questions.empty());
    EXPECT_TRUE(Hooks.Messages.empty());
    // The step tells the run panes which run it started.
    auto& statements = macro->GetMainBlock()->GetCompoundStatement()->GetStatements();
    // The procedure object belongs to the macro's statement and keeps its run after the step has
    // ended, so it can still be asked here.
    Intf<BaseViews::IMacroFunction_Run> step =
        Rtl::As<BaseViews::IMacroFunction_Run>(Rtl::As<BaseModel::ISimpleStatement>(statements[0])->GetDesignator());
    // Both sides are brought to the same class before they are compared, as the step answers
    // through an interface.
    EXPECT_EQ(dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(step->GetRun().get()), RunObject(experiment.get()));
    Unlock(experiment.get());
}

TEST_F(AppServicePlateRun, AnAbortedRunAsksWhetherTheMacroGoesOnAndNoStopsIt) {
    AbortedRun(false);
}

TEST_F(AppServicePlateRun, AnAbortedRunAsksWhetherTheMacroGoesOnAndYesGoesOn) {
    AbortedRun(true);
}

TEST_F(AppServicePlateRun, ARunThatDoesNotStartOrFailsStopsTheMacroSilently) {
    // No simulator is connected in this test, because neither attempt gets as far as a run. The
    // experiment is used for both.
    Intf<IEMRoot> experiment = NewExperiment("Never started");
    // No pane starts it: the warning, then the silent abort.
    EXPECT_THROW(Run(MacroWith("Run(e)\nView(e)", experiment.get())), Rtl::EAbort);
    // The macro reports this itself through the dialog hook, and the exception it raises
    // afterwards carries no further message.
    EXPECT_EQ(Hooks.Messages, std::vector<std::string>{"The macro was unable to start the run and was stopped."});
    EXPECT_EQ(Hooks.DlgType, static_cast<std::int32_t>(BaseRuntime::QblForms::TMsgDlgType::Warning));
    EXPECT_EQ(Hooks.DlgButtons, static_cast<std::int32_t>(BaseRuntime::QblForms::mbOK));
    EXPECT_EQ(Panes.Count("ART_OPENOBJECT"), 0);
    // A pane that fails: its message is shown below the macro's, then the silent abort.
    Panes.OnStartRun = [](IEMRoot*) { throw std::runtime_error("no instrument selected"); };
    // The pane's exception is caught by the step, shown through the program's exception handler
    // and replaced by the silent abort, so the caller does not see the runtime error itself.
    EXPECT_THROW(Run(MacroWith("Run(e)", experiment.get())), Rtl::EAbort);
    ASSERT_NE(Rtl::Application(), nullptr);
    // One entry for two failed macros: the run that did not start went through the dialog hook and
    // not through this handler.
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "The macro was unable to complete the run and was stopped.\r\n\r\nno instrument selected");
    Unlock(experiment.get());
}

TEST_F(AppServicePlateRun, AddAnalysisAnswersTheAnalysisThePaneAdded) {
    Intf<IEMRoot> experiment = NewExperiment("Analysed");
    // The panes hand out this object when the article asks for an analysis. It needs no run and no
    // instrument.
    Panes.Analysis = Intf<BaseModel::ICoreAnalysis>(Rtl::New<TSvcTestAnalysis>());
    Intf<BaseModel::IEMMacro> macro = MacroWith("a = AddAnalysis(e, 'Abs Quant')", experiment.get());
    Run(macro);
    EXPECT_EQ(Panes.AnalysisTypes, std::vector<std::string>{"Abs Quant"});
    EXPECT_EQ(Panes.Objects.back().get(), experiment.get());
    Intf<Rtl::IInterface> value = macro->GetVariable("a")->GetValue()->GetAsObject();
    // The interfaces are compared, so the macro must have received the pane's own object and not
    // another one.
    EXPECT_EQ(Rtl::Supports<BaseModel::ICoreAnalysis>(value).get(), Panes.Analysis.get());
    Unlock(experiment.get());
}

// ---- GUI helper routines

class AppServiceGui : public ::testing::Test {
protected:
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IDetectionFormat> Format;
    Intf<BaseModel::IChannelRatio> Ratio;
    UiKit::TPopupMenu Menu;
    // The item index of each click that reached the handler; clicks that choose nothing leave no
    // entry.
    std::vector<std::int32_t> Clicked;
    void SetUp() override {
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        auto model = BaseModel::intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<BaseModel::IDetectionFormat>(model->CreateObject("DetectionFormat", nullptr, ""));
        Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(Format);
        const char* names[] = {"Green", "Orange", "Red"};
        const char* waves[] = {"470-530", "470-640", "470-705"};
        for (int i = 0; i < 3; ++i) channels->AddNewChannel(names[i])->SetWaveLengthsDescription(waves[i]);
        Ratio = Rtl::As<BaseModel::IChannelRatio>(model->CreateObject("ChannelRatio", nullptr, ""));
        // The ratio is tied to the format after the channels were added, so their indexes 0 to 2
        // are the ones it works with.
        Ratio->Initialize(Format.get(), false, false);
    }
    // Released while the framework that created them is still loaded.
    void TearDown() override {
        Ratio = nullptr;
        Format = nullptr;
    }
    // The index is read inside the handler because it only holds a position during a click;
    // afterwards it is -1 again.
    UiKit::TNotifyEvent OnClick() {
        return [this](Rtl::TObject*) {
            Clicked.push_back(Menu.ClickedIndex());
            intZDGUI::HandleChannelMenuClick(&Menu, Menu.ClickedIndex(), Ratio.get());
        };
    }
    // Building replaces the menu's content, so a test can call this repeatedly on one menu and
    // still count exactly the new items.
    void Build(bool showRatio = true, bool showBackOne = true) {
        intZDGUI::BuildChannelMenu(Ratio.get(), &Menu, showRatio, OnClick(), showBackOne);
    }
    // The group is part of the text because None and the channel names appear in both groups:
    // "1:None" is the numerator's and "2:None" the denominator's.
    std::vector<std::string> Marked() {
        std::vector<std::string> marked;
        for (int i = 0; i < Menu.Count(); ++i)
            if (Menu.Items(i).Checked) marked.push_back(std::to_string(Menu.Items(i).GroupIndex) + ":" + Menu.Items(i).Caption);
        return marked;
    }
    // The group is needed for the same reason, as a caption alone can fit two items. Answers -1
    // when nothing fits.
    int IndexOf(const std::string& caption, std::int32_t group) {
        for (int i = 0; i < Menu.Count(); ++i)
            if (Menu.Items(i).Caption == caption && Menu.Items(i).GroupIndex == group) return i;
        return -1;
    }
};

TEST_F(AppServiceGui, TheChannelMenuHasTwelveItemsWithTheirTagsAndGroups) {
    Ratio->SetUseChannelNames(true);
    Build();
    struct TItem {
        std::string caption;
        std::int32_t tag, group;
        bool selectable;
    };
    // The tags carry the choice. A numerator's tag is its index plus 2, times 100, with -1 for
    // None: None 100, Green 200, Red 400. A denominator's tag is its index plus 2: None 1, Green
    // 2, Red 4. Back 1 follows the last channel with 5. Headers and the separator have -1.
    const std::vector<TItem> expected = {
        {"Select channel", -1, 0, false}, {"None", 100, 1, true},    {"Green", 200, 1, true},
        {"Orange", 300, 1, true},         {"Red", 400, 1, true},      {"-", -1, 0, false},
        {"Select channel denominator", -1, 0, false},                 {"None", 1, 2, true},
        {"Green", 2, 2, true},            {"Orange", 3, 2, true},     {"Red", 4, 2, true},
        {"Back 1", 5, 2, true}};
    ASSERT_EQ(Menu.Count(), 12);
    for (int i = 0; i < Menu.Count(); ++i) {
        SCOPED_TRACE(i);
        const UiKit::TMenuItem& item = Menu.Items(i);
        EXPECT_EQ(item.Caption, expected[std::size_t(i)].caption);
        EXPECT_EQ(item.Tag, expected[std::size_t(i)].tag);
        EXPECT_EQ(item.GroupIndex, expected[std::size_t(i)].group);
        EXPECT_EQ(item.RadioItem, expected[std::size_t(i)].selectable);
        EXPECT_EQ(bool(item.OnClick), expected[std::size_t(i)].selectable);
    }
    // Wavelengths when the ratio does not use names; without the ratio part only the numerator's channels.
    Ratio->SetUseChannelNames(false);
    Build(false, true);
    EXPECT_EQ(Menu.VisibleCaptions(), (std::vector<std::string>{"470-530", "470-640", "470-705"}));
    Build(true, false);
    // The full menu has 12 items; leaving out Back 1 makes 11.
    EXPECT_EQ(Menu.Count(), 11);
    // Without a ratio the items of the last build are removed and none are added.
    intZDGUI::BuildChannelMenu(nullptr, &Menu, true, OnClick(), true);
    EXPECT_EQ(Menu.Count(), 0);
}

TEST_F(AppServiceGui, TheMarksFollowTheRatio) {
    struct TCase {
        std::int32_t numerator, denominator;
        bool reciprocal, backOne;
        std::vector<std::string> marked;
    };
    Ratio->SetUseChannelNames(true);
    // Index -1 marks None in its group. The last case shows the exception: with the back-one flag
    // set, the denominator is still -1 but the mark moves to Back 1.
    for (const TCase& c : {TCase{0, 2, false, false, {"1:Green", "2:Red"}},
                           TCase{1, -1, false, false, {"1:Orange", "2:None"}},
                           TCase{-1, -1, true, false, {"1:None", "2:None"}},
                           TCase{2, -1, false, true, {"1:Red", "2:Back 1"}}}) {
        // The two indexes as one number to tell the cases apart in a failure: 0 and 2 give 2, 1
        // and -1 give 9, -1 and -1 give -11, 2 and -1 give 19.
        SCOPED_TRACE(c.numerator * 10 + c.denominator);
        // All four values are set for each case, since the same ratio is used throughout and would
        // otherwise keep settings of the case before.
        Ratio->SetUseReciprocal(c.reciprocal);
        Ratio->SetNumeratorIndex(c.numerator);
        Ratio->SetDenominatorIndex(c.denominator);
        Ratio->SetDenominatorIsBackOne(c.backOne);
        Build();
        EXPECT_EQ(Marked(), c.marked);
    }
}

TEST_F(AppServiceGui, ClicksChangeTheRatioAndNoneClearsBackOne) {
    Ratio->SetUseChannelNames(true);
    Build();
    // None as numerator means the reciprocal: the flag is set and the index becomes -1. Choosing a
    // channel afterwards takes the flag back.
    ASSERT_TRUE(Menu.Click(IndexOf("None", 1)));
    EXPECT_TRUE(Ratio->GetUseReciprocal());
    EXPECT_EQ(Ratio->GetNumeratorIndex(), -1);
    ASSERT_TRUE(Menu.Click(IndexOf("Orange", 1)));
    EXPECT_FALSE(Ratio->GetUseReciprocal());
    EXPECT_EQ(Ratio->GetNumeratorIndex(), 1);
    ASSERT_TRUE(Menu.Click(IndexOf("Back 1", 2)));
    EXPECT_TRUE(Ratio->GetDenominatorIsBackOne());
    EXPECT_EQ(Ratio->GetDenominatorIndex(), -1);
    // The menu was not rebuilt since the first Build, so the click itself must have moved the
    // marks, in each group separately.
    EXPECT_EQ(Marked(), (std::vector<std::string>{"1:Orange", "2:Back 1"}));
    ASSERT_TRUE(Menu.Click(IndexOf("Green", 2)));
    EXPECT_FALSE(Ratio->GetDenominatorIsBackOne());
    EXPECT_EQ(Ratio->GetDenominatorIndex(), 0);
    // Back 1 is chosen again so that there is a flag for None to clear.
    ASSERT_TRUE(Menu.Click(IndexOf("Back 1", 2)));
    ASSERT_TRUE(Menu.Click(IndexOf("None", 2)));
    EXPECT_FALSE(Ratio->GetDenominatorIsBackOne()) << "no denominator at all";
    EXPECT_EQ(Ratio->GetDenominatorIndex(), -1);
    // Building again shows that the ratio itself now stands for no denominator and that the mark
    // was not merely moved in the menu.
    Build();
    EXPECT_EQ(Marked(), (std::vector<std::string>{"1:Orange", "2:None"}));
    EXPECT_FALSE(Menu.Click(IndexOf("Select channel", 0))) << "headers choose nothing";
    // The six clicks on selectable items: None, Orange, Back 1, Green, Back 1 and None. The click
    // on the header did not reach the handler.
    EXPECT_EQ(Clicked.size(), 6u);
    EXPECT_EQ(Menu.ClickedIndex(), -1);
    // Without a ratio the item is only marked.
    intZDGUI::HandleChannelMenuClick(&Menu, IndexOf("Red", 1), nullptr);
    EXPECT_TRUE(Menu.Items(IndexOf("Red", 1)).Checked);
    EXPECT_FALSE(Menu.Items(IndexOf("Orange", 1)).Checked);
    // The call without a ratio moved the mark to Red but left the ratio at Orange, index 1.
    EXPECT_EQ(Ratio->GetNumeratorIndex(), 1);
}

TEST_F(AppServiceGui, APersonSeesTheMarksAndChoosesFromTheShownMenu) {
    Ratio->SetUseChannelNames(true);
    Ratio->SetNumeratorIndex(0);
    Ratio->SetDenominatorIsBackOne(true);
    Build();
    // Created without an owner, so the test frees it itself at the end.
    auto* form = Rtl::New<UiKit::TForm>(nullptr);
    form->SetClientSize(300, 200);
    form->Show();
    // The call returns while the menu is still open, so the test can go on to look at it and
    // choose from it.
    Menu.Popup(form, 10, 10);
    // The popup does not hand out its Qt menu, so it is found as the visible menu among the
    // program's top-level widgets.
    QMenu* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) shown = m;
    ASSERT_NE(shown, nullptr);
    const QList<QAction*> actions = shown->actions();
    // One action per menu item, in the same order, which is why the positions below can be taken
    // from the list of twelve items.
    ASSERT_EQ(actions.size(), 12);
    std::vector<std::string> marked;
    for (QAction* a : actions)
        if (a->isChecked()) marked.push_back(a->text().toStdString());
    EXPECT_EQ(marked, (std::vector<std::string>{"Green", "Back 1"}));
    EXPECT_TRUE(actions[1]->isCheckable()) << "choices are radio items";
    EXPECT_TRUE(actions[5]->isSeparator());
    // A picture of the menu for people to look at (build folder, screenshots/appsvc).
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "appsvc";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(shown->grab().toImage().save(QString::fromStdString((shots / "channel-menu.png").string())));
    // Position 9 in the twelve items: 6 is the denominator's header, 7 None, 8 Green and 9 Orange.
    // Triggering it does what a user's click would do.
    actions[9]->trigger(); // the denominator's "Orange"
    EXPECT_FALSE(Ratio->GetDenominatorIsBackOne());
    EXPECT_EQ(Ratio->GetDenominatorIndex(), 1);
    shown->hide();
    form->Free();
}

TEST_F(AppServiceGui, ConcentrationCaptionAndActionError) {
    EXPECT_EQ(intZDGUI::MakeConcCaption("ng/ul"), "Conc (ng/ul)");
    // An empty unit gives the full word instead of empty brackets.
    EXPECT_EQ(intZDGUI::MakeConcCaption(""), "Concentration");
    // The routine does not return but raises a new exception. It keeps the original text as the
    // message and puts the action's name and the advice into the text for the user, with the
    // severity of a warning.
    try {
        intZDGUI::HandleActionListError(Rtl::Exception("list index out of bounds"), "actSave");
        ADD_FAILURE() << "no exception";
    } catch (const BaseModel::EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 8009);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(e.Message(), "list index out of bounds");
        EXPECT_EQ(e.UserMessage(), "An error occurred while updating the status of actSave.  \r\n\r\nIt is recommended "
                                   "you restart the application.");
    }
}

// A pane of the tests that takes some of the experiment's parts.
class TSvcAwarePane : public Rtl::TInterfacedObject,
                      public BaseModel::IExperimentAware,
                      public ISubsetAwarePane,
                      public IDetectionFormatAwarePane,
                      public BaseModel::IExpDataAware,
                      public IContainerAware {
    TN_CLASS(TSvcAwarePane, Rtl::TInterfacedObject, BaseModel::IExperimentAware, ISubsetAwarePane,
             IDetectionFormatAwarePane, BaseModel::IExpDataAware, IContainerAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The order of the setters as they were called. A nil part is recorded like any other, so the
    // list shows that a setter was called even if it brought nothing.
    std::vector<std::string> Calls;
    Intf<BaseModel::IEMExperiment> Experiment;
    Intf<BaseModel::ISampleSubsetList> Subsets;
    Intf<BaseModel::IDetectionFormat> Format;
    Intf<BaseModel::IExperimentDataSource> Data;
    Intf<BaseModel::IEMContainer> Container;
    Intf<BaseModel::IEMExperiment> GetExperiment() override { return Experiment; }
    // Each setter notes its call before it takes the value, so both the order and the parts can be
    // checked afterwards.
    void SetExperiment(BaseModel::IEMExperiment* v) override { Calls.push_back("experiment"); Experiment = v; }
    Intf<BaseModel::ISampleSubsetList> GetSubsets() override { return Subsets; }
    void SetSubsets(BaseModel::ISampleSubsetList* v) override { Calls.push_back("subsets"); Subsets = v; }
    Intf<BaseModel::IDetectionFormat> GetDetectionFormat() override { return Format; }
    void SetDetectionFormat(BaseModel::IDetectionFormat* v) override { Calls.push_back("format"); Format = v; }
    void SetExpData(BaseModel::IExperimentDataSource* v) override { Calls.push_back("data"); Data = v; }
    Intf<BaseModel::IEMContainer> GetInstrumentContainer() override { return Container; }
    void SetInstrumentContainer(BaseModel::IEMContainer* v) override { Calls.push_back("container"); Container = v; }
};

// Implements none of the interfaces that take a part of the experiment, so there is nothing to
// hand to it.
class TSvcPlainPane : public Rtl::TInterfacedObject {
    TN_CLASS(TSvcPlainPane, Rtl::TInterfacedObject)
};

// The main window's GUI service with resources whose image store takes large images.
class TSvcImageStore : public Rtl::TInterfacedObject, public IEMCategoryImages, public IEMLargeImageStore {
    TN_CLASS(TSvcImageStore, Rtl::TInterfacedObject, IEMCategoryImages, IEMLargeImageStore)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Static because the GUI service makes a new store for each request, and the tests never see
    // that object. The list components are plain pointers, kept only to be compared.
    static inline std::vector<std::pair<Rtl::TObject*, std::vector<std::string>>> Added;
    void AddImages(Rtl::TObject* list, const std::vector<std::string>& names) override { Added.emplace_back(list, names); }
};
// The image store is the one thing this service really answers with. The dialogs and forms are
// nil, and nothing can be exported.
class TSvcGUIService : public BaseRuntime::TService, public IZD_GUIService, public IEMGUIResources {
    TN_CLASS(TSvcGUIService, BaseRuntime::TService, IZD_GUIService, IEMGUIResources)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    bool CanExportObject(IEMPersistent*) override { return false; }
    bool CanExportCategory(const std::string&) override { return false; }
    bool ExportObject(IEMPersistent*) override { return false; }
    Intf<IEMCategoryImages> GetCategoryImages() override {
        return Intf<IEMCategoryImages>(static_cast<IEMCategoryImages*>(Rtl::New<TSvcImageStore>()));
    }
    Intf<IOpenObjectDialog> GetOpenDialog() override { return nullptr; }
    Intf<ISelectOneOfManyDlg> GetSelectOneOfManyDlg() override { return nullptr; }
    Intf<ISelectManyOfManyDlg> GetSelectManyOfManyDlg() override { return nullptr; }
    Intf<ISaveObjectDialog> GetSaveDialog() override { return nullptr; }
    Intf<IShortcutUpdateForm> GetShortcutUpdateForm() override { return nullptr; }
    Intf<IObjectDialogPlugin> GetObjectDialogPlugin() override { return nullptr; }
};
// The service exists for the framework only under this alias and only after a test loads it, so
// the same test can check the case without a GUI service first.
const Rtl::TClassAliasRegistrar RegisterSvcGUI(TSvcGUIService::StaticClass(), "AppSvcTestGUI");

TEST_F(AppServiceGui, LargeImagesGoToTheImageListThroughTheGUIServicesResources) {
    // The record is static and could still hold entries from elsewhere in the process.
    TSvcImageStore::Added.clear();
    UiKit::TPopupMenu list; // any component of the caller's stands for the image list
    intZDGUI::RegisterLargeImages(&list, {"Experiment"});
    EXPECT_TRUE(TSvcImageStore::Added.empty()) << "no GUI service: nothing happens";
    Framework.Load("AppSvcTestGUI");
    intZDGUI::RegisterLargeImages(&list, {"Experiment", "Macro"});
    // One entry shows that only the second call arrived, with both names passed on together in
    // their order.
    ASSERT_EQ(TSvcImageStore::Added.size(), 1u);
    EXPECT_EQ(TSvcImageStore::Added[0].first, &list);
    EXPECT_EQ(TSvcImageStore::Added[0].second, (std::vector<std::string>{"Experiment", "Macro"}));
}

TEST_F(AppServiceGui, APaneWithoutAnExperimentGetsEmptyPartsAndAPlainPaneNothing) {
    Intf<TSvcAwarePane> pane(Rtl::New<TSvcAwarePane>());
    // Given a format beforehand, so that the check below can tell a part that was cleared from one
    // that was never touched.
    pane->Format = Format;
    intZDGUI::InitMiscAwarePane(static_cast<BaseModel::IExperimentAware*>(pane.get()), nullptr);
    // All five setters are called even without an experiment, so a pane does not go on showing the
    // parts of an earlier one.
    EXPECT_EQ(pane->Calls, (std::vector<std::string>{"experiment", "subsets", "format", "data", "container"}));
    EXPECT_FALSE(pane->Format);
    Intf<TSvcPlainPane> plain(Rtl::New<TSvcPlainPane>());
    EXPECT_NO_THROW(intZDGUI::InitMiscAwarePane(static_cast<Rtl::IInterface*>(plain.get()), nullptr));
}

TEST_F(AppServicePlateRun, APaneIsHandedTheExperimentsParts) {
    // Uses the plate fixture for its complete experiment with programs, format and container. No
    // instrument is connected, since nothing is run.
    Intf<IEMRoot> experiment = NewExperiment("Panes");
    Intf<TSvcAwarePane> pane(Rtl::New<TSvcAwarePane>());
    Intf<BaseModel::IEMExperiment> em = Rtl::As<BaseModel::IEMExperiment>(experiment);
    intZDGUI::InitMiscAwarePane(static_cast<BaseModel::IExperimentAware*>(pane.get()), em.get());
    EXPECT_EQ(pane->Calls, (std::vector<std::string>{"experiment", "subsets", "format", "data", "container"}));
    Intf<BaseModel::IExperimentDataSource> data = Rtl::As<BaseModel::IExperimentDataSource>(experiment);
    // The format and the container both come from the run's list of programs, not from the
    // experiment directly.
    Intf<BaseModel::IBaseRunProgramList> programs = data->GetRun()->GetProtocol()->GetPrograms();
    EXPECT_EQ(pane->Experiment.get(), em.get());
    // Checked for nil first: two nil pointers would be equal and would let the comparison pass
    // without a part having been handed over.
    ASSERT_TRUE(pane->Subsets);
    EXPECT_EQ(pane->Subsets.get(), Rtl::Supports<BaseModel::ISampleSubsetList>(data->GetSubsets()).get());
    ASSERT_TRUE(pane->Format);
    EXPECT_EQ(pane->Format.get(), programs->GetDetectionFormat().get());
    EXPECT_EQ(pane->Data.get(), data.get());
    EXPECT_EQ(pane->Container.get(), programs->GetContainer().get());
    Unlock(experiment.get());
}

} // namespace AppServiceTests
