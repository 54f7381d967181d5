/*
 * Drives a service manager through registering, loading, starting, shutting down and releasing
 * services, against a controller made of fakes. The services come from small test packages, named
 * as .bpl files and found as shared libraries in the program folder. Services and manager write
 * lines to the debug output, and the captured lines are the main evidence for what ran and in
 * which order. SetUp wires a fresh controller; TearDown unloads the services while the fakes still
 * exist and then removes leftover libraries. References a test takes to a service have to be gone
 * before it is unloaded, unless the leftover reference is the point.
 */
#include "foundation/base/objects/QblDataList.h"
#include "foundation/framework/services/sPublisher.h"
#include "foundation/testsupport/FrameworkFakes.h"
#include "foundation/framework/services/uServiceMgr.h"
#include "platform/core/DebugOutput.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace ServiceManagerTests {

using namespace BaseRuntime;
using namespace FrameworkFakes;
using Rtl::Intf;

namespace {

// A service linked into the test program, for runs without packages.
class TLocalService : public TService {
    TN_CLASS(TLocalService, TService)
protected:
    // The name in the line is the service's own, so the same class can be told apart under its two
    // aliases.
    void DoStartup() override { Core::OutputDebugString(GetServiceName() + ".DoStartup"); }
    void DoUnloading() override { Core::OutputDebugString(GetServiceName() + ".DoUnloading"); }
};
Rtl::TClassAliasRegistrar regLocal(TLocalService::StaticClass(), "Local");
// Stands in for the configuration service unless the real one is linked in (the first registration wins).
Rtl::TClassAliasRegistrar regConfiguration(TLocalService::StaticClass(), "Configuration");

// Records the announcements of the service manager.
struct TAnnouncements : Rtl::TObject {
    std::vector<std::string> Seen;
    bool ThrowOnUnload = false;
    void Handle(IPubArticle* article) {
        Intf<IServiceLoadedArticle> a = Rtl::Supports<IServiceLoadedArticle>(article);
        // A failed assertion leaves this handler only, and the calls below need the interface.
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetAuthor(), "ServiceManager");
        EXPECT_EQ(a->GetArticleType(), 0u);
        // Gives lines such as "Alpha loaded from TnTestAlpha.bpl".
        Seen.push_back(a->GetService()->GetServiceName() + (a->GetLoaded() ? " loaded from " : " unloaded from ") +
                       a->GetPackage());
        // Raised after the line is recorded. As a standard exception it is not held back by the
        // publisher, so it comes out at whoever published the announcement.
        if (ThrowOnUnload && !a->GetLoaded()) throw std::runtime_error("listener broke");
    }
    TArticleHandler Handler() { return TArticleHandler::Bind<&TAnnouncements::Handle>(this); }
};

class ServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Wiring comes before the capture starts, so what it writes does not appear in the trace
        // of a test.
        Wire();
        Trace.emplace();
        // The display hook belongs to the application and outlives the fixture, so the old one is
        // kept and put back in TearDown.
        OldShow = Rtl::Application()->ShowExceptionProc;
        Rtl::Application()->ShowExceptionProc = [this](const std::string& m) { Shown.push_back(m); };
    }
    void TearDown() override {
        // Unloading comes first, while the display hook still points to a living fixture and the
        // output is still captured.
        Unwire();
        Trace.reset();
        Rtl::Application()->ShowExceptionProc = OldShow;
        // A package that a test left loaded goes, so that the next test in this process starts clean.
        for (const char* pkg : {"libTnTestAlpha.so", "libTnTestBeta.so", "libTnTestGamma.so"}) {
            // With RTLD_NOLOAD this only finds a library that is already in the process, and a
            // successful call adds a reference of its own.
            Rtl::HMODULE h = dlopen((Rtl::ProgramFolder() + "/" + pkg).c_str(), RTLD_NOLOAD | RTLD_LAZY);
            if (!h) continue;
            while (Rtl::PackageUseCount(h) > 0) Rtl::UnloadPackage(h);
            // Gives back the reference taken above. The unloading loop releases only the package
            // uses, so without this call the library would stay in the process.
            dlclose(h);
        }
    }
    // A fresh controller: new manager, configuration, error handler and variables.
    void Wire() {
        // Drops the former fakes before new ones are made, because the controller object itself is
        // shared by all tests.
        N.Reset();
        // The plain pointer gives access to methods that the interface lacks. The controller's
        // reference owns the object, so Manager is valid only as long as that reference, or
        // another, exists.
        Manager = Rtl::New<TServiceManager>();
        N.Manager = Intf<IServiceManager>(static_cast<IServiceManager*>(Manager));
        Config = Rtl::New<TFakeConfiguration>();
        N.Configuration = Intf<INelkoConfiguration>(static_cast<INelkoConfiguration*>(Config));
        Errors = Rtl::New<TFakeErrorHandler>();
        N.ErrorHandler = Intf<IErrorHandler>(static_cast<IErrorHandler*>(Errors));
        Variables = Rtl::New<TFakeEnvVariables>();
        N.Variables = Intf<IEnvVariables>(static_cast<IEnvVariables*>(Variables));
    }
    void Unwire() {
        // Services are unloaded before the reset because unloading still reports to the error
        // handler and publishes announcements. The manager can be null when a test has dropped it
        // or has already unwired.
        if (N.Manager) N.Manager->UnloadServices();
        N.Reset();
    }

    IServiceManager* Mgr() { return N.Manager.get(); }
    // The lines written so far that are in the list, in their order.
    std::vector<std::string> LinesOf(std::initializer_list<std::string> wanted) { return Trace->Of(wanted); }
    // The lines written so far that begin with the prefix.
    std::vector<std::string> LinesStarting(const std::string& prefix) { return Trace->Starting(prefix); }
    bool Wrote(const std::string& line) { return Trace->Wrote(line); }
    void SubscribeAnnouncements(TAnnouncements& a) {
        // Works only once the publisher service is loaded, so tests register that one before they
        // call this.
        N.GetPublisher()->Subscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT", a.Handler());
    }

    TTestNelko& N = TestNelko();
    TServiceManager* Manager = nullptr;
    TFakeConfiguration* Config = nullptr;
    TFakeErrorHandler* Errors = nullptr;
    TFakeEnvVariables* Variables = nullptr;
    std::optional<TnTest::TTraceCapture> Trace; // the debug output while a test runs
    // Messages that would have gone to the user through the application's exception display.
    std::vector<std::string> Shown;
    std::function<void(const std::string&)> OldShow;
};

// Runs f and returns a copy of what it raised, so that a test can check several properties of it.
// Derived classes are caught as well but copied as a plain E, which loses their own type. Other
// exceptions pass through to the test. If nothing is raised, the test is marked as failed and an
// empty E comes back, so E must be constructible from a string.
template <class E>
E Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return E("");
}

} // namespace

TEST_F(ServiceManagerTest, ThePublisherIsLoadedFirstWhereverItIsListed) {
    TFakeFolder* services = Config->Folder("Services");
    services->AddValue("Alpha", "TnTestAlpha.bpl");
    // Four values are listed but three services get registered: an entry named like this one is
    // skipped.
    services->AddValue("<Comment>", "not a service");
    services->AddValue("Beta", "TnTestBeta.bpl");
    services->AddValue("Publisher", "BaseRuntime.bpl");
    Manager->RegisterServices();
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 3);
    // Registering already loads the publisher, although it is listed last, so that it is there for
    // the announcements of the others.
    EXPECT_EQ(Mgr()->GetLoadedCount(), 1);
    EXPECT_EQ(LinesStarting("Loading service: "), (std::vector<std::string>{"Loading service: Publisher"}));
    // Being loaded early does not move it: it keeps its place at the end of the list.
    EXPECT_EQ(Manager->RegisteredName(2), "Publisher");
    EXPECT_TRUE(N.GetPublisher());
    Mgr()->LoadServices();
    // LoadServices goes through the whole list in order, and the line is written again for the
    // publisher, which is loaded already.
    EXPECT_EQ(LinesStarting("Loading service: "),
              (std::vector<std::string>{"Loading service: Publisher", "Loading service: Alpha", "Loading service: Beta",
                                        "Loading service: Publisher"}));
    // Beta listened from its start and so saw nothing of Alpha, which came before it.
    EXPECT_FALSE(Wrote("Beta saw Alpha loaded"));
}

TEST_F(ServiceManagerTest, ServicesLoadStartAndStopInListOrderAndUnloadBackwards) {
    TFakeFolder* services = Config->Folder("Services");
    services->AddValue("Publisher", "$(Nelko)/BaseRuntime.bpl");
    services->AddValue("Alpha", "TnTestAlpha.bpl");
    services->AddValue("Beta", "$(Nelko)\\TnTestBeta.bpl");
    services->AddValue("Gamma", "TnTestGamma.bpl");
    // Has to be set before RegisterServices, which loads the publisher at once and needs the
    // variable for its path.
    Variables->SetValue("Nelko", Rtl::ProgramFolder());
    Manager->RegisterServices();
    TAnnouncements announcements;
    // Possible only now that the publisher is loaded, which is why its own loading is missing from
    // the announcements below.
    SubscribeAnnouncements(announcements);
    Mgr()->LoadServices();
    N.State = ctrlsRunning;
    // Makes the two later passes: Loaded for the services in list order, then the word that all
    // are loaded. Starting had happened one by one in LoadServices.
    Manager->AfterLoad();

    // The same lines are wanted and expected, so only their order and completeness are tested;
    // other output is ignored. A library's own line comes right before the start of its service:
    // "TnTestAlpha loaded", then "Alpha.DoStartup".
    EXPECT_EQ(LinesOf({"TnTestAlpha loaded", "Alpha.DoStartup", "Beta.DoStartup", "TnTestGamma loaded", "Gamma.DoStartup",
                       "Alpha.DoLoaded", "Beta.DoLoaded", "Gamma.DoLoaded", "Alpha.DoAllServicesLoaded",
                       "Beta.DoAllServicesLoaded", "Gamma.DoAllServicesLoaded"}),
              (std::vector<std::string>{"TnTestAlpha loaded", "Alpha.DoStartup", "Beta.DoStartup", "TnTestGamma loaded",
                                        "Gamma.DoStartup", "Alpha.DoLoaded", "Beta.DoLoaded", "Gamma.DoLoaded",
                                        "Alpha.DoAllServicesLoaded", "Beta.DoAllServicesLoaded",
                                        "Gamma.DoAllServicesLoaded"}));
    EXPECT_EQ(LinesStarting("Calling "), (std::vector<std::string>{"Calling Publisher.Loaded", "Calling Alpha.Loaded",
                                                                   "Calling Beta.Loaded", "Calling Gamma.Loaded"}));
    EXPECT_TRUE(Wrote("Beta saw Gamma loaded"));
    // The announcements name the package as registered, variables unexpanded.
    EXPECT_EQ(announcements.Seen,
              (std::vector<std::string>{"Alpha loaded from TnTestAlpha.bpl", "Beta loaded from $(Nelko)\\TnTestBeta.bpl",
                                        "Gamma loaded from TnTestGamma.bpl"}));
    EXPECT_EQ(Mgr()->GetLoadedCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Mgr()->GetServices(i)->GetState(), zvLoaded);
    Intf<IService> gamma = Mgr()->GetServiceByName("GAMMA");
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->GetServiceName(), "Gamma");
    // For a library that is already open dlopen returns the same handle, so comparing handles
    // shows which library the service came from.
    EXPECT_EQ(gamma->GetHandle(), dlopen((Rtl::ProgramFolder() + "/libTnTestGamma.so").c_str(), RTLD_NOLOAD | RTLD_LAZY));
    // Gives back the reference that the dlopen above added, through the equal handle. Without it
    // the library would stay in the process and "TnTestGamma unloaded" would not appear later.
    dlclose(gamma->GetHandle());
    EXPECT_EQ(gamma->GetVersionPackageName(), Rtl::ProgramFolder() + "/libTnTestGamma.so");
    // Must go before UnloadServices: a service with a second reference is reported and its package
    // kept.
    gamma = nullptr;
    // Gamma wrote into its configuration folder, which the manager made for it.
    EXPECT_EQ(Config->Folder("Gamma")->GetValueByName("StartedBy"), "Gamma");

    // From here on only the output and announcements of unloading count.
    Trace->Clear();
    announcements.Seen.clear();
    N.State = ctrlsStopping;
    Mgr()->UnloadServices();
    // Three separate passes, each from the last service to the first: Unloading for all, Shutdown
    // for all, then the release one by one. No service is destroyed before all have been shut
    // down. In the release pass the object goes before its library, as in "Gamma.Destroy" and then
    // "TnTestGamma unloaded", because its destructor is code of that library.
    EXPECT_EQ(LinesOf({"Calling Gamma Unloading", "Gamma.DoUnloading", "Calling Beta Unloading", "Beta.DoUnloading",
                       "Calling Alpha Unloading", "Alpha.DoUnloading", "Calling Publisher Unloading",
                       "Calling Gamma Shutdown", "Gamma.DoShutdown", "Calling Beta Shutdown", "Beta.DoShutdown",
                       "Calling Alpha Shutdown", "Alpha.DoShutdown", "Calling Publisher Shutdown", "Unloading Gamma",
                       "Gamma.Destroy", "TnTestGamma unloaded", "Unloading Beta", "Beta.Destroy", "Unloading Alpha",
                       "Alpha.Destroy", "TnTestAlpha unloaded", "Unloading Publisher"}),
              (std::vector<std::string>{"Calling Gamma Unloading", "Gamma.DoUnloading", "Calling Beta Unloading",
                                        "Beta.DoUnloading", "Calling Alpha Unloading", "Alpha.DoUnloading",
                                        "Calling Publisher Unloading", "Calling Gamma Shutdown", "Gamma.DoShutdown",
                                        "Calling Beta Shutdown", "Beta.DoShutdown", "Calling Alpha Shutdown",
                                        "Alpha.DoShutdown", "Calling Publisher Shutdown", "Unloading Gamma",
                                        "Gamma.Destroy", "TnTestGamma unloaded", "Unloading Beta", "Beta.Destroy",
                                        "Unloading Alpha", "Alpha.Destroy", "TnTestAlpha unloaded",
                                        "Unloading Publisher"}));
    // The publisher goes last, so it can still deliver the news of the others, and even its own
    // release is announced.
    EXPECT_EQ(announcements.Seen,
              (std::vector<std::string>{"Gamma unloaded from TnTestGamma.bpl",
                                        "Beta unloaded from $(Nelko)\\TnTestBeta.bpl",
                                        "Alpha unloaded from TnTestAlpha.bpl",
                                        "Publisher unloaded from $(Nelko)/BaseRuntime.bpl"}));
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 0);
    // The packages are gone, and the service names their registrars had registered with them.
    EXPECT_EQ(Rtl::GetClass("Alpha"), nullptr);
    EXPECT_EQ(Rtl::GetClass("Gamma"), nullptr);
    // A null result means that the library has really left the process, not just that the manager
    // has forgotten it.
    EXPECT_EQ(dlopen((Rtl::ProgramFolder() + "/libTnTestAlpha.so").c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr);
    // The framework's own package stays, and so does its publisher class.
    EXPECT_EQ(Rtl::GetClass("Publisher"), &TPublisherService::StaticClass());
    EXPECT_TRUE(Errors->Reports.empty());
}

TEST_F(ServiceManagerTest, WithPackageUnloadingOffThePackagesStay) {
    Mgr()->SetUnloadOnShutdown(false);
    EXPECT_FALSE(Mgr()->GetUnloadOnShutdown());
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    EXPECT_TRUE(Mgr()->UnloadService("Alpha"));
    // The service object itself is destroyed as usual; only its library, and with it the
    // registered class, stays. TearDown removes the library afterwards.
    EXPECT_TRUE(Wrote("Alpha.Destroy"));
    EXPECT_FALSE(Wrote("TnTestAlpha unloaded"));
    EXPECT_NE(Rtl::GetClass("Alpha"), nullptr);
}

TEST_F(ServiceManagerTest, AServiceLoadedWhileRunningIsLoadedAtOnceButNotToldAllAreLoaded) {
    N.State = ctrlsRunning;
    // This reference ends with the test body, before TearDown unloads the service.
    Intf<IService> alpha = Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    // With the controller running nobody calls AfterLoad for a latecomer, so loading itself has to
    // carry the service on to the loaded state.
    EXPECT_EQ(alpha->GetState(), zvLoaded);
    EXPECT_TRUE(Wrote("Alpha.DoLoaded"));
    EXPECT_FALSE(Wrote("Alpha.DoAllServicesLoaded"));
    // Loading it again hands out the same service.
    EXPECT_EQ(Mgr()->LoadService("alpha"), alpha);
}

TEST_F(ServiceManagerTest, PackagesAndClassesThatAreMissingOrWrong) {
    struct Case {
        const char* Name;
        const char* Package;
        int Number;
        std::string Message;
    };
    // The three cases fail one step later each time: no package file, a package without a class of
    // that name, and a class that is no service. The first message quotes just the file name,
    // without the variable in front of it.
    const Case cases[] = {
        {"Ghost", "$(Nowhere)NoSuchPkg.bpl", 1233,
         "Service \"Ghost\" not added due to package \"NoSuchPkg.bpl\" not found on path."},
        {"Delta", "TnTestAlpha.bpl", 1232, "The class associated with service \"Delta\" has not been registered!"},
        {"NotAService", "TnTestAlpha.bpl", 1230,
         "The NotAService service (TNotAService class) must implement the IService interface!"},
    };
    for (const Case& c : cases) {
        Mgr()->RegisterService(c.Name, c.Package);
        EServiceMgrError e = Raised<EServiceMgrError>([&] { Mgr()->LoadService(c.Name); });
        EXPECT_EQ(e.ErrorNo(), c.Number) << c.Name;
        EXPECT_EQ(e.Message(), c.Message);
        EXPECT_EQ(e.Severity(), NelkoES_Error);
    }
    // Raised above returns copies of the base class, so the exact classes are checked here. A
    // failed load can be repeated and fails in the same way.
    EXPECT_THROW(Mgr()->LoadService("Ghost"), EServiceMgrPackageNotFound);
    EXPECT_THROW(Mgr()->LoadService("Delta"), EServiceMgrNotFound);
    EXPECT_THROW(Mgr()->LoadService("NotAService"), EServiceNotImplemented);
    // The entries stay registered, without a service.
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 3);
    EXPECT_EQ(Mgr()->GetLoadedCount(), 0);
    // An entry whose service is not loaded answers null, while an index outside the list raises:
    // with three entries, 3 is the first such index.
    EXPECT_EQ(Mgr()->GetServices(1), nullptr);

    EServiceMgrNotRegistered nr = Raised<EServiceMgrNotRegistered>([&] { Mgr()->LoadService("Nope"); });
    EXPECT_EQ(nr.Message(), "Service Nope not registered.");
    EXPECT_EQ(nr.ErrorNo(), 1235);
    EXPECT_THROW(Mgr()->UnloadService("Nope"), EServiceMgrNotRegistered);
    EXPECT_THROW(Mgr()->GetServices(3), Rtl::EListError);
}

TEST_F(ServiceManagerTest, APackageThatFailsToLoadQuotesTheLoadersMessage) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("svcmgr-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The file has to exist, or the search for the package would fail before the loader is asked.
    // The stream is a temporary, so the text is written out and the file closed at the end of this
    // statement.
    std::ofstream(folder / "libBroken.so") << "no library at all";
    std::string path = (folder / "Broken.bpl").string();
    Mgr()->RegisterService("Broken", path);
    EServiceMgrNotLoaded e = Raised<EServiceMgrNotLoaded>([&] { Mgr()->LoadService("Broken"); });
    std::string head = "Service \"Broken\" not added due to package \"" + path +
                       "\" loading failure.\nOriginal error message: \"Can't load package " +
                       (folder / "libBroken.so").string() + ".\n";
    // What follows the head is the system loader's own wording, which differs between systems, so
    // only the head and the closing quote are compared.
    EXPECT_EQ(e.Message().substr(0, head.size()), head);
    EXPECT_EQ(e.Message().back(), '"');
    EXPECT_EQ(e.ErrorNo(), 1234);
    fs::remove_all(folder);
}

TEST_F(ServiceManagerTest, AServiceWhoseStartFailsStaysUnloaded) {
    Mgr()->RegisterService("BetaFailing", "TnTestBeta.bpl");
    // What the service raises in its start comes out of LoadService unchanged, with its own
    // message and number.
    ENelkoException e = Raised<ENelkoException>([&] { Mgr()->LoadService("BetaFailing"); });
    EXPECT_EQ(e.Message(), "Beta cannot start");
    EXPECT_EQ(e.ErrorNo(), 4711);
    EXPECT_EQ(Mgr()->GetLoadedCount(), 0);
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 1);
    // False because there was no service to unload; the failed start had left only the
    // registration.
    EXPECT_FALSE(Mgr()->UnloadService("BetaFailing"));
}

TEST_F(ServiceManagerTest, ReRegisteringWithAnotherPathReloadsAndMovesTheService) {
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    Mgr()->RegisterService("Gamma", "TnTestGamma.bpl");
    Trace->Clear();
    EXPECT_EQ(Mgr()->RegisterService("ALPHA", "tntestalpha.BPL"), 0); // same path in other letters: nothing
    EXPECT_TRUE(Trace->Get().empty());
    // The path is compared as text, so the full path counts as a new one even though it leads to
    // the same file. The old entry is removed and a new one added at the end: Gamma moves from 1
    // to 0, and Alpha gets index 1.
    EXPECT_EQ(Mgr()->RegisterService("Alpha", Rtl::ProgramFolder() + "/TnTestAlpha.bpl"), 1);
    EXPECT_EQ(Manager->RegisteredName(0), "Gamma");
    EXPECT_EQ(Manager->RegisteredName(1), "Alpha");
    EXPECT_EQ(Manager->RegisteredPackage(1), Rtl::ProgramFolder() + "/TnTestAlpha.bpl");
    // "Alpha.DoUnloading" is asked for but not expected: this reload goes straight to shutdown,
    // destruction and a new start.
    EXPECT_EQ(LinesOf({"Alpha.DoUnloading", "Alpha.DoShutdown", "Alpha.Destroy", "Alpha.DoStartup"}),
              (std::vector<std::string>{"Alpha.DoShutdown", "Alpha.Destroy", "Alpha.DoStartup"}));
    EXPECT_TRUE(Mgr()->GetServices(1));
    // A service that was not loaded is registered again without being loaded.
    EXPECT_EQ(Mgr()->RegisterService("Gamma", "Elsewhere.bpl"), 1);
    EXPECT_FALSE(Mgr()->GetServices(1));
}

TEST_F(ServiceManagerTest, UnloadingAnUnloadedServiceRemovesItsRegistration) {
    Mgr()->RegisterService("Alpha", "TnTestAlpha.bpl");
    // The result tells whether a service was unloaded, not whether an entry was removed: here it
    // is false, and yet the entry goes.
    EXPECT_FALSE(Mgr()->UnloadService("alpha"));
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 0);
    EXPECT_THROW(Mgr()->LoadService("Alpha"), EServiceMgrNotRegistered);
}

TEST_F(ServiceManagerTest, LookingServicesUpByInterface) {
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    Mgr()->RegisterAndLoadService("Publisher", "BaseRuntime.bpl");
    Mgr()->RegisterAndLoadService("Gamma", "TnTestGamma.bpl");
    // The service's IService comes back, not the interface asked for.
    Intf<IService> pub = Mgr()->GetService(IPublisher::IID);
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->GetServiceName(), "Publisher");
    // Each of the three services has this interface, so the first in list order is returned.
    EXPECT_EQ(Mgr()->FindService(IService::IID)->GetServiceName(), "Alpha");
    // The Get methods answer null when nothing matches; the Find methods raise EServiceMgrNotFound
    // in the same case.
    EXPECT_EQ(Mgr()->GetService(IErrorHandler::IID), nullptr);
    EServiceMgrNotFound e = Raised<EServiceMgrNotFound>([&] { Mgr()->FindService(IErrorHandler::IID); });
    EXPECT_EQ(e.Message(), "Service " + GUIDtoStr(IErrorHandler::IID) + " not found.");
    EXPECT_EQ(e.ErrorNo(), 1231);
    EXPECT_EQ(Raised<EServiceMgrNotFound>([&] { Mgr()->FindServiceByName("Zeta"); }).Message(), "Service Zeta not found.");
    EXPECT_EQ(Mgr()->FindServiceByName("publisher"), pub);

    Intf<IQblInterfaceList> all = Mgr()->GetServicesList(IService::IID);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->GetCount(), 3);
    // The list keeps the order of registration, so index 1 is the publisher.
    Intf<IService> second = Rtl::Supports<IService>(all->GetInterfaces(1));
    EXPECT_EQ(second->GetServiceName(), "Publisher");
    // The publisher service answers this interface with its inner publisher, so the list entry
    // must be that object's pointer and not the service's.
    Intf<IQblInterfaceList> publishers = Mgr()->FindServicesList(IPublisher::IID);
    ASSERT_EQ(publishers->GetCount(), 1);
    // The list holds the interface asked for.
    EXPECT_EQ(static_cast<void*>(publishers->GetInterfaces(0).get()),
              static_cast<void*>(Rtl::Supports<IPublisher>(pub).get()));
    // No match gives a null list and not an empty one, so callers have to test the list before
    // they count it.
    EXPECT_EQ(Mgr()->GetServicesList(IErrorHandler::IID), nullptr);
    EXPECT_THROW(Mgr()->FindServicesList(IErrorHandler::IID), EServiceMgrNotFound);
}

TEST_F(ServiceManagerTest, AServiceStillReferencedAtUnloadIsReportedAndItsPackageStays) {
    N.State = ctrlsRunning;
    Mgr()->RegisterAndLoadService("GammaClingy", "TnTestGamma.bpl");
    // The leftover reference does not make unloading fail: the manager lets go of the service,
    // reports a warning and returns true.
    EXPECT_TRUE(Mgr()->UnloadService("GammaClingy"));
    ASSERT_EQ(Errors->Reports.size(), 1u);
    // The count should be 1, the manager's own reference. This service has one more, which the
    // exported function called below gives up.
    EXPECT_EQ(Errors->Reports[0].ErrorNo, 1361u);
    EXPECT_EQ(Errors->Reports[0].Severity, NelkoES_Warning);
    EXPECT_TRUE(Errors->Reports[0].Silent) << "a developer's check is logged, not shown to the user";
    std::string text = "ServiceManager.UnloadService: Service GammaClingy (TGammaClingyService class) RefCount should be 1 "
                       "but is 2!";
    EXPECT_EQ(Errors->Reports[0].Message, text);
    EXPECT_TRUE(Wrote(text));
    // Its code is still needed by the object that lives on.
    EXPECT_FALSE(Wrote("TnTestGamma unloaded"));
    EXPECT_NE(Rtl::GetClass("GammaClingy"), nullptr);
    // The library must still be in the process, and this reference keeps it there while the test
    // calls into it.
    Rtl::HMODULE gamma = dlopen((Rtl::ProgramFolder() + "/libTnTestGamma.so").c_str(), RTLD_NOLOAD | RTLD_LAZY);
    ASSERT_NE(gamma, nullptr);
    auto release = reinterpret_cast<void (*)()>(dlsym(gamma, "TnTestGammaReleaseClingy"));
    ASSERT_NE(release, nullptr);
    // Gives up the last reference, so the destructor runs now, in code of the library. Closing the
    // handle therefore has to come after it.
    release();
    EXPECT_TRUE(Wrote("GammaClingy.Destroy"));
    dlclose(gamma);
}

TEST_F(ServiceManagerTest, FailuresOfTheUnloadingAndShutdownPassesAreShownAndShutdownGoesOn) {
    N.State = ctrlsRunning;
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    Mgr()->RegisterAndLoadService("BetaBadShutdown", "TnTestBeta.bpl");
    Mgr()->RegisterAndLoadService("Gamma", "TnTestGamma.bpl");
    N.State = ctrlsStopping;
    Mgr()->UnloadServices();
    // The failure is shown with the service's name and class added, and does not come out of
    // UnloadServices.
    EXPECT_EQ(Shown, (std::vector<std::string>{"shutdown failed\nService: BetaBadShutdown (class TBetaBadShutdownService)"}));
    // Gamma is shut down before the failing service and Alpha after it, so Alpha's lines prove
    // that the pass went on and that the release followed.
    EXPECT_EQ(LinesOf({"Gamma.DoShutdown", "Alpha.DoShutdown", "Alpha.Destroy"}),
              (std::vector<std::string>{"Gamma.DoShutdown", "Alpha.DoShutdown", "Alpha.Destroy"}));
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 0);
}

TEST_F(ServiceManagerTest, AFailureInTheReleasePassEndsIt) {
    Mgr()->RegisterAndLoadService("Publisher", "BaseRuntime.bpl");
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    Mgr()->RegisterAndLoadService("Gamma", "TnTestGamma.bpl");
    TAnnouncements listener;
    listener.ThrowOnUnload = true;
    SubscribeAnnouncements(listener);
    // Unlike a failure in shutdown, one in the release pass reaches the caller and leaves the
    // remaining services registered.
    EXPECT_THROW(Mgr()->UnloadServices(), std::runtime_error);
    // Gamma's registration went with the failure; Alpha and the publisher were not reached.
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 2);
    EXPECT_EQ(LinesStarting("Unloading "), (std::vector<std::string>{"Unloading Gamma"}));
    // A second call finishes the work, since the list holds only what is left. It has to happen
    // here: TearDown would otherwise announce Alpha's release to a listener that no longer exists.
    listener.ThrowOnUnload = false;
    Mgr()->UnloadServices();
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 0);
}

TEST_F(ServiceManagerTest, UnloadingTheConfigurationServiceFirstLetsTheControllerDropIt) {
    Mgr()->RegisterAndLoadService("Configuration", "BaseRuntime.bpl");
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    Mgr()->LoadServices();
    EXPECT_EQ(N.ConfigurationReleases, 0);
    N.State = ctrlsStopping;
    Mgr()->UnloadServices();
    // The controller is asked exactly once to let go of the configuration, although Alpha is
    // unloaded in the same run.
    EXPECT_EQ(N.ConfigurationReleases, 1);
    EXPECT_EQ(N.Configuration, nullptr);
}

TEST_F(ServiceManagerTest, WithoutPackagesTheClassesOfTheProgramAreUsed) {
    // The package path is then not looked up at all, which is why a file that does not exist will
    // do below.
    Manager->SetUsePackages(false);
    EXPECT_FALSE(Manager->GetUsePackages());
    Intf<IService> local = Mgr()->RegisterAndLoadService("Local", "Anything.bpl");
    // The service counts as part of the program, so its handle and file name are those of the
    // program itself.
    EXPECT_EQ(local->GetHandle(), Rtl::MainInstance());
    EXPECT_EQ(local->GetVersionPackageName(), Rtl::GetModuleFileName(Rtl::MainInstance()));
    // A package class is not there without its package.
    Mgr()->RegisterService("Alpha", "TnTestAlpha.bpl");
    // The missing class is reported and not the package, because without packages the class lookup
    // is the first thing that can fail.
    EXPECT_THROW(Mgr()->LoadService("Alpha"), EServiceMgrNotFound);
    // Lets the manager hold the only reference again before it unloads.
    local = nullptr;
    Mgr()->UnloadServices();
    EXPECT_TRUE(Wrote("Local.DoStartup"));
    EXPECT_NE(Rtl::GetClass("Local"), nullptr); // nothing of the program is unregistered
}

TEST_F(ServiceManagerTest, ManagerDestructionUnloadsWhatIsLeft) {
    Mgr()->RegisterAndLoadService("Alpha", "TnTestAlpha.bpl");
    // The controller had the manager's only reference, so its destructor runs here and unloads
    // Alpha. The Manager pointer is dead from now on, and Unwire finds no manager to ask.
    N.Manager = nullptr;
    EXPECT_TRUE(Wrote("Alpha.Destroy"));
    EXPECT_TRUE(Wrote("TnTestAlpha unloaded"));
}

// ---- Registration from the configuration and the test manager

TEST_F(ServiceManagerTest, WithoutAServicesFolderNothingIsRegisteredNotEvenTestServices) {
    Config->TestRoot()->CreateFolder("TestServices");
    static_cast<TFakeFolder*>(Config->TestRoot()->GetFolderByName("TestServices").get())->AddValue("Alpha", "TnTestAlpha.bpl");
    // Without a Services folder the registration ends before the test services are looked at, so
    // Alpha is not added either.
    Manager->RegisterServices();
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 0);
}

TEST_F(ServiceManagerTest, IncludeAndExcludeNarrowTheServicesAndTestServicesAreAdded) {
    struct Case {
        std::vector<std::string> Include;
        std::vector<std::string> Exclude;
        std::vector<std::string> Registered;
    };
    // An empty Include list sets no limit, and Exclude wins over Include. In the last case Alpha
    // and Gamma are included, Gamma is taken out again, and Alpha remains. Names match without
    // regard to case, as "beta" shows. Extra is appended after the others each time, since neither
    // list touches test services.
    const Case cases[] = {
        {{}, {}, {"Alpha", "Beta", "Gamma", "Extra"}},
        {{}, {"beta"}, {"Alpha", "Gamma", "Extra"}},
        {{"Alpha", "Gamma"}, {}, {"Alpha", "Gamma", "Extra"}},
        {{"Alpha", "Gamma"}, {"Gamma"}, {"Alpha", "Extra"}},
    };
    for (const Case& c : cases) {
        // Each case needs an empty manager and an empty configuration; otherwise the entries of
        // the case before would still be there.
        Wire();
        TFakeFolder* services = Config->Folder("Services");
        services->AddValue("Alpha", "a.bpl");
        services->AddValue("Beta", "b.bpl");
        services->AddValue("Gamma", "c.bpl");
        auto* test = Config->TestRoot();
        auto* include = static_cast<TFakeFolder*>(test->CreateFolder("Include").get());
        // Only the names of the values matter here; their contents are not used.
        for (auto& n : c.Include) include->AddValue(n, "ignored");
        auto* exclude = static_cast<TFakeFolder*>(test->CreateFolder("Exclude").get());
        for (auto& n : c.Exclude) exclude->AddValue(n, "");
        static_cast<TFakeFolder*>(test->CreateFolder("TestServices").get())->AddValue("Extra", "x.bpl");
        // The package files named above do not exist. That does no harm because registering loads
        // nothing but the publisher, which is not listed.
        Manager->RegisterServices();
        std::vector<std::string> registered;
        for (int i = 0; i < Mgr()->GetRegisteredCount(); ++i) registered.push_back(Manager->RegisteredName(i));
        EXPECT_EQ(registered, c.Registered);
        // Active means that a list narrows the services. A test service alone, as in the first
        // case, does not make it true.
        EXPECT_EQ(Manager->TestManager()->Active(), !c.Include.empty() || !c.Exclude.empty());
        Unwire();
    }
}

TEST_F(ServiceManagerTest, EmptyPackagePathsAreRefused) {
    Config->Folder("Services")->AddValue("Empty", "");
    // The empty path is refused while registering, before any attempt to load.
    EServiceMgrNotLoaded e = Raised<EServiceMgrNotLoaded>([&] { Manager->RegisterServices(); });
    EXPECT_EQ(e.Message(), "Service \"Empty\" not added due to package \"\" loading failure.\nOriginal error message: "
                           "\"No package associated with this service\"");
    EXPECT_EQ(e.ErrorNo(), 1234);

    // The first configuration still holds the bad entry, which would raise again before the test
    // services are reached.
    Wire();
    // The folder can be empty but has to exist, or the test services would be ignored.
    Config->Folder("Services");
    static_cast<TFakeFolder*>(Config->TestRoot()->CreateFolder("TestServices").get())->AddValue("T", "");
    e = Raised<EServiceMgrNotLoaded>([&] { Manager->RegisterServices(); });
    EXPECT_EQ(e.Message(), "Service \"T\" not added due to package \"\" loading failure.\nOriginal error message: "
                           "\"No package associated with this test service\"");
}

TEST_F(ServiceManagerTest, WithoutATestConfigurationTheTestManagerStaysAsItWas) {
    // Ordinary services are registered all the same; only the narrowing and the test services need
    // this configuration.
    Config->HasTestConfig = false;
    Config->Folder("Services")->AddValue("Alpha", "a.bpl");
    Manager->RegisterServices();
    EXPECT_FALSE(Manager->TestManager()->Active());
    EXPECT_EQ(Mgr()->GetRegisteredCount(), 1);
}

TEST_F(ServiceManagerTest, ServiceConfigurationFoldersComeFromTheirTree) {
    static_cast<TFakeFolder*>(Config->TestRoot()->CreateFolder("TestServices").get())->AddValue("Probe", "p.bpl");
    Config->Folder("Services");
    // Has to run before the lookups, because it is how the manager learns that Probe is a test
    // service.
    Manager->RegisterServices();
    // An ordinary service: its folder of the shared tree, made when missing.
    Intf<IVodConfigFolder> shared = Mgr()->LookupServiceConfiguration("Alpha");
    // Comparing pointers shows that the folder is the one in the tree and not a copy. The lookup
    // in other letters below must find it again and not make a second one.
    EXPECT_EQ(shared.get(), Config->SharedRoot()->GetFolderByName("Alpha").get());
    EXPECT_EQ(Mgr()->LookupServiceConfiguration("alpha"), shared);
    // A test service: its folder of the test tree's root, made when missing.
    Intf<IVodConfigFolder> test = Mgr()->LookupServiceConfiguration("Probe");
    EXPECT_EQ(test.get(), Config->TestRoot()->GetFolderByName("Probe").get());
    EXPECT_EQ(Mgr()->LookupServiceConfiguration("PROBE"), test);
    // Looking up a test service leaves no trace in the shared tree.
    EXPECT_EQ(Config->SharedRoot()->GetFolderByName("Probe"), nullptr);
}

} // namespace ServiceManagerTests
