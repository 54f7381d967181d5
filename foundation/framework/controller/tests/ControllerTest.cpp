// The controller and the boot strap with real configuration files and service packages: start-up to Running,
// start-up failures and their explanations, shut-down in reverse order with the error handler last, the splash
// package, the error handler's article and the application event log.

#include "foundation/testsupport/FrameworkTesting.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/services/uServiceMgr.h"
#include "foundation/framework/system/uNelkoBootStrap.h"
#include "platform/core/MainLoop.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace BaseRuntime;
using FrameworkTesting::Controller;
using FrameworkTesting::TDebugLines;
using FrameworkTesting::TRecordingDialogs;
using FrameworkTesting::TTempFolder;
using Rtl::Intf;

namespace {

using TLines = std::vector<std::string>;

// Keeps each transition as an old/new pair in the order it happened. SetUp binds it straight to
// the controller's state-change event, so it needs no publisher and also sees transitions that no
// article can report.
struct TStateRecorder {
    std::vector<std::pair<TControllerState, TControllerState>> Changes;
    void Changed(TControllerState o, TControllerState n) { Changes.emplace_back(o, n); }
    std::vector<TControllerState> NewStates() const {
        std::vector<TControllerState> out;
        for (auto& c : Changes) out.push_back(c.second);
        return out;
    }
};

// A subscriber for two kinds of article. Both handlers append text to the one Seen list, so order
// and count can be compared as plain strings; Handle and Throw steer only the error handler.
struct TArticles {
    std::vector<std::string> Seen;
    bool Handle = false;
    bool Throw = false;
    // An article of another kind makes ASSERT_TRUE fail, which leaves this function only: the test
    // goes on, and Seen lacks the entry. A good article gives text such as
    // "ctrlsRunning->ctrlsShutdownPending".
    void StateChange(IPubArticle* a) {
        Intf<IControllerStateChangeArticle> s = Supports<IControllerStateChangeArticle>(a);
        ASSERT_TRUE(s);
        Seen.push_back(GetEnumName(Rtl::TypeInfo<TControllerState>(), s->GetOldState()) + "->" +
                       GetEnumName(Rtl::TypeInfo<TControllerState>(), s->GetNewState()));
    }
    // The entry is written before the flag is set and before the throw, so a call that ends in an
    // exception is still counted in Seen. Number 4711 with severity Warning and message "Lamp
    // failed" reads "4711 Warning Lamp failed".
    void Error(IPubArticle* a) {
        Intf<IErrorOccurredArticle> e = Supports<IErrorOccurredArticle>(a);
        ASSERT_TRUE(e);
        Seen.push_back(std::to_string(e->GetErrNo()) + " " + NelkoSeverityStrings[e->GetSeverity()] + " " +
                       e->GetLogItem()->GetErrorMessage());
        e->SetHandled(Handle);
        if (Throw) throw Rtl::Exception("subscriber broke");
    }
};

// Every test leaves the process's controller stopped and the program not asked to end.
class Framework : public ::testing::Test {
protected:
    // The title set here comes back in the message box caption, the event log's root element and
    // the splash text, so tests compare against it. The fatal handler is replaced so that a failed
    // start-up is collected and control returns to the test.
    void SetUp() override {
        Rtl::Application()->Title = "Thermion 7";
        OldFatal = TNelkoBootStrap::SetFatalStartupHandler([this](const std::string& message, bool terminating) {
            Fatal.push_back(message);
            FatalWhileTerminating.push_back(terminating);
        });
        Controller().SetOnStateChange(TControllerStateChangeEvent::Bind<&TStateRecorder::Changed>(&States));
    }
    // The order matters: the controller stops first, while the recorder and the collecting fatal
    // handler are still bound, then leftover messages go, then the settings are put back, and the
    // boot straps are freed last. The test is for "not stopped" rather than "running" because a
    // failed start-up leaves the controller in ctrlsInitializing or ctrlsStarting.
    void TearDown() override {
        if (Controller().GetState() != ctrlsStopped) Controller().Shutdown();
        // A shut-down request still queued would otherwise be delivered when the next test pumps
        // the loop, and would stop that test's controller. The quit request below is withdrawn for
        // the same reason.
        Core::RemoveMessage(static_cast<Core::TMessageHandle>(Controller().GetHandle()), WM_NELKO_SHUTDOWN);
        Rtl::Application()->RemoveQuit();
        // The bound recorder is a member of this fixture object, which is destroyed after
        // TearDown, while the controller lives on into the next test.
        Controller().SetOnStateChange(nullptr);
        Controller().SetUnloadOnShutdown(true);
        // One test turns this off; left off, later tests would start without reading their
        // configuration file.
        Controller().SetUseConfigurationFile(true);
        TNelkoBootStrap::SetFatalStartupHandler(OldFatal);
        for (TNelkoBootStrap* b : Boots) b->Free();
    }

    // A configuration file with the folders given (the text inside the root element).
    std::string Config(const std::string& body, const std::string& name = "Test.sxc") {
        // The default name is the same on each call, so a second call within one test replaces the
        // first file. A test that needs two files at once must pass another name.
        const std::string file = Temp.File(name);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a boot strap reads it. Binary mode keeps the \r\n pairs as written on
        // each platform.
        std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                 "<!-- Configuration File -->\r\n<Test>\r\n"
                                              << body << "</Test>\r\n";
        return file;
    }
    // Sends the event log to the temporary folder and defines $(Packages) for the service and
    // splash paths. The blank Empty entry is there for the test of empty values; extra goes inside
    // the Startup element, for example a SplashScreen entry.
    std::string StartupFolder(const std::string& extra = "") {
        return "<Startup><EventLogFile>" + Temp.File("Test_Eventlog.xml") + "</EventLogFile>" +
               "<EnvVars><Packages>" + Rtl::ProgramFolder() + "</Packages><Empty>  </Empty></EnvVars>" + extra +
               "</Startup>";
    }
    // Each entry gives its package path in a different form: a variable the file itself does not
    // define ($(Nelko)), one that it does, a bare name, a backslash, and an undefined variable
    // that expands to nothing and so leaves TnTestGamma.bpl. The order here is the load order that
    // the tests expect, and its reverse at shut-down.
    std::string TheServices() {
        return "<Services>"
               "<Publisher>$(Nelko)/BaseRuntime.bpl</Publisher>"
               "<NelkoLogService>$(Packages)/BaseRuntime.bpl</NelkoLogService>"
               "<Alpha>TnTestAlpha.bpl</Alpha>"
               "<Beta>$(Packages)\\TnTestBeta.bpl</Beta>"
               "<Gamma>$(Undefined)TnTestGamma.bpl</Gamma>"
               "</Services>";
    }
    // A boot strap as a launcher makes it, booted with the arguments.
    TNelkoBootStrap* Boot(const std::vector<std::string>& arguments, const std::string& defaultConfig = "",
                          bool haltOnError = true) {
        // Created without an owner, so nothing else frees it; Boots does so in TearDown.
        auto* boot = Rtl::New<TNelkoBootStrap>(nullptr);
        // Entered before booting, because with haltOnError false the call below can throw and the
        // caller then never gets the pointer.
        Boots.push_back(boot);
        boot->SetConfigFullName(defaultConfig);
        boot->SetConfigPackage("BaseRuntime.bpl");
        boot->SetHaltOnError(haltOnError);
        boot->NelkoBootStrap(arguments);
        return boot;
    }
    // The wait has a limit, so a lost shut-down message fails the test instead of hanging it. A
    // failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    void RunUntilStopped() {
        ASSERT_TRUE(Core::pumpUntil([] { return Controller().GetState() == ctrlsStopped; }, 5000));
    }

    TTempFolder Temp;
    TDebugLines Lines;
    TRecordingDialogs Dialogs;
    TStateRecorder States;
    // Both lists grow together, one entry for each fatal failure. A test that clears only one of
    // them can no longer match them by index.
    std::vector<std::string> Fatal;
    std::vector<bool> FatalWhileTerminating;
    std::vector<TNelkoBootStrap*> Boots;
    // The handler that was in place before SetUp, put back by TearDown.
    TNelkoBootStrap::TFatalStartupHandler OldFatal;
};

} // namespace

TEST_F(Framework, BootsFromItsConfigurationFileToRunningAndShutsDownInReverseOrder) {
    const std::string file = Config(StartupFolder("<SplashScreen>$(Packages)/TnTestSplash.bpl</SplashScreen>") +
                                    TheServices());
    TArticles articles;
    // Upper case with a dash here, lower case with a slash in the other tests: both spellings of
    // the switch must be accepted.
    TNelkoBootStrap* boot = Boot({"-CONF:" + file});
    // Fatal.front() is evaluated only when the check fails, that is when the list has an entry.
    // Stopping here matters, as the lines below use services that a failed start-up would not have
    // loaded.
    ASSERT_TRUE(Fatal.empty()) << Fatal.front();
    EXPECT_TRUE(boot->Active());
    EXPECT_EQ(Controller().GetState(), ctrlsRunning);
    EXPECT_EQ(States.NewStates(), (std::vector<TControllerState>{ctrlsInitializing, ctrlsStarting, ctrlsRunning}));
    // Lines.Of picks out the listed lines in the order they were written, so one comparison covers
    // presence, number and order. Every service gets DoStartup before the first gets DoLoaded, and
    // DoAllServicesLoaded comes only once the state is ctrlsRunning. The splash spans it all, from
    // ctrlsInitializing until its package is unloaded at the end.
    EXPECT_EQ(Lines.Of({"Splash shown while ctrlsInitializing", "Alpha.DoStartup", "Beta.DoStartup", "Gamma.DoStartup",
                        "Alpha.DoLoaded", "Beta.DoLoaded", "Gamma.DoLoaded", "Nelko: State = ctrlsRunning",
                        "Alpha.DoAllServicesLoaded", "Beta.DoAllServicesLoaded", "Gamma.DoAllServicesLoaded",
                        "Splash closed while ctrlsRunning", "TnTestSplash unloaded"}),
              (TLines{"Splash shown while ctrlsInitializing", "Alpha.DoStartup", "Beta.DoStartup", "Gamma.DoStartup",
                      "Alpha.DoLoaded", "Beta.DoLoaded", "Gamma.DoLoaded", "Nelko: State = ctrlsRunning",
                      "Alpha.DoAllServicesLoaded", "Beta.DoAllServicesLoaded", "Gamma.DoAllServicesLoaded",
                      "Splash closed while ctrlsRunning", "TnTestSplash unloaded"}));
    // The configuration service came first, the publisher as soon as it was registered.
    EXPECT_EQ(Lines.Starting("Loading service: ").at(0), "Loading service: Configuration");
    EXPECT_EQ(Lines.Starting("Loading service: ").at(1), "Loading service: Publisher");
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    ASSERT_TRUE(manager);
    // Five services from the file plus Configuration, which is loaded without being listed there.
    EXPECT_EQ(manager->GetLoadedCount(), 6);
    EXPECT_TRUE(Nelko()->GetPublisher());
    EXPECT_TRUE(Nelko()->GetErrorHandler());
    EXPECT_EQ(Nelko()->GetConfiguration()->GetFilename(), file);
    // A variable can be asked for as a reference, as here, or by its bare name, as with "Nelko"
    // below.
    EXPECT_EQ(Nelko()->GetEnvVariables()->GetValue("$(Packages)"), Rtl::ProgramFolder());
    // A value of blanks reads back as empty, and an empty value defines no variable.
    EXPECT_EQ(Nelko()->GetEnvVariables()->GetValue("Empty"), "");
    // The file does not define this variable, yet $(Nelko) in the Publisher entry depends on it.
    EXPECT_EQ(Nelko()->GetEnvVariables()->GetValue("Nelko"), Rtl::ProgramFolder());

    Intf<INelkoEventLog> log = Nelko()->GetEventLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->GetFilename(), Temp.File("Test_Eventlog.xml"));
    // The configuration gives no size, so this is the default: 1024 * 1024.
    EXPECT_EQ(log->GetMaxFileSize(), 1048576);
    // Asking twice must give the same log object, not a second one on the same file.
    EXPECT_EQ(log.get(), Nelko()->GetEventLog().get());

    // Subscribed only after start-up, so the articles begin with the first shut-down transition,
    // whereas States holds the whole run.
    Nelko()->GetPublisher()->Subscribe("NelkoController", "ART_CTRL_STATECHANGE",
                                       TArticleHandler::Bind<&TArticles::StateChange>(&articles));
    Lines.Clear();
    // A request changes the state at once but leaves the work to a message that the loop handles
    // later. The second request finds the shut-down pending and queues nothing more, hence the
    // single WM_NELKO_SHUTDOWN line below.
    Nelko()->RequestShutdown();
    Nelko()->RequestShutdown();
    EXPECT_EQ(Controller().GetState(), ctrlsShutdownPending);
    RunUntilStopped();
    EXPECT_EQ(Lines.Of({"TNelkoController: WM_NELKO_SHUTDOWN"}).size(), 1u);
    // Shut-down makes three full passes, each in reverse load order: Unloading for every service,
    // then Shutdown for every service, then the release of the services and their packages. No
    // service is therefore released while another still has its Shutdown call to come.
    // Configuration was loaded first and goes last in each pass.
    EXPECT_EQ(Lines.Of({"Calling Gamma Unloading", "Calling Beta Unloading", "Calling Alpha Unloading",
                        "Calling NelkoLogService Unloading", "Calling Publisher Unloading",
                        "Calling Configuration Unloading", "Calling Gamma Shutdown", "Calling Beta Shutdown",
                        "Calling Alpha Shutdown", "Calling NelkoLogService Shutdown", "Calling Publisher Shutdown",
                        "Calling Configuration Shutdown", "Unloading Gamma", "TnTestGamma unloaded", "Unloading Beta",
                        "Unloading Alpha", "TnTestAlpha unloaded", "Unloading NelkoLogService", "Unloading Publisher",
                        "Unloading Configuration", "Nelko: State = ctrlsStopped"}),
              (TLines{"Calling Gamma Unloading", "Calling Beta Unloading", "Calling Alpha Unloading",
                      "Calling NelkoLogService Unloading", "Calling Publisher Unloading",
                      "Calling Configuration Unloading", "Calling Gamma Shutdown", "Calling Beta Shutdown",
                      "Calling Alpha Shutdown", "Calling NelkoLogService Shutdown", "Calling Publisher Shutdown",
                      "Calling Configuration Shutdown", "Unloading Gamma", "TnTestGamma unloaded", "Unloading Beta",
                      "Unloading Alpha", "TnTestAlpha unloaded", "Unloading NelkoLogService", "Unloading Publisher",
                      "Unloading Configuration", "Nelko: State = ctrlsStopped"}));
    // The last step of the shut-down reaches no subscriber: the publisher went with the services.
    EXPECT_EQ(articles.Seen, (TLines{"ctrlsRunning->ctrlsShutdownPending", "ctrlsShutdownPending->ctrlsStopping"}));
    // The event is bound to the controller itself, so it still reports ctrlsStopped, which the
    // article list above lacks.
    EXPECT_EQ(States.NewStates(), (std::vector<TControllerState>{ctrlsInitializing, ctrlsStarting, ctrlsRunning,
                                                                 ctrlsShutdownPending, ctrlsStopping, ctrlsStopped}));
    // After the stop the getters give empty references, so code that can run after a shut-down
    // must test them before use.
    EXPECT_FALSE(Nelko()->GetServiceManager());
    EXPECT_FALSE(Nelko()->GetErrorHandler());
    EXPECT_FALSE(Nelko()->GetConfiguration());
    EXPECT_FALSE(Nelko()->GetPublisher());
    // The event log says when the framework ran and when it stopped.
    const std::string text = TnTest::ReadFile(Temp.File("Test_Eventlog.xml"));
    EXPECT_NE(text.find("<Description>Running</Description>"), std::string::npos);
    EXPECT_NE(text.find("<Description>Stopping</Description>"), std::string::npos);
    // Position 0 means that nothing, not even a byte order mark, stands before the XML
    // declaration.
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), 0u);
    EXPECT_NE(text.find("<ApplicationEventLog Title=\"Thermion 7\">\r\n"), std::string::npos);
    // Shutting down a stopped controller does nothing.
    Lines.Clear();
    Nelko()->Shutdown();
    Nelko()->RequestShutdown();
    EXPECT_TRUE(Lines.Get().empty());
    EXPECT_FALSE(Core::HasMessage(static_cast<Core::TMessageHandle>(Nelko()->GetHandle()), WM_NELKO_SHUTDOWN));
    // The component went inactive only by its own ShutDown; the controller's own shut-down leaves it as it was.
    EXPECT_TRUE(boot->Active());
}

// Follows one error through its stages: the article goes to the subscribers, then a box is shown
// unless one of them handled it, and the log gets its record either way. The counts of boxes and
// articles are cumulative, so the order of the steps below matters.
TEST_F(Framework, TheErrorHandlerPublishesItsArticleWritesTheEventLogAndStopsLast) {
    const std::string file = Config(StartupFolder() + TheServices());
    Boot({"/conf:" + file});
    ASSERT_TRUE(Fatal.empty()) << Fatal.front();
    TArticles articles;
    Nelko()->GetPublisher()->Subscribe("ErrorHandler", "ART_EH_ERROR", TArticleHandler::Bind<&TArticles::Error>(&articles));
    Intf<IErrorHandler> handler = Nelko()->GetErrorHandler();
    ASSERT_TRUE(handler);
    ASSERT_TRUE(handler->GetEventLog());

    handler->ErrorOccured(4711, NelkoES_Warning, "Lamp failed", 0);
    // Handle is still false, so the article is noted and the box appears as well.
    EXPECT_EQ(articles.Seen, (TLines{"4711 Warning Lamp failed"}));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Thermion 7");
    // A subscriber that handles the error keeps the box away; the log still gets the record.
    articles.Handle = true;
    // The message and the class name are taken from the exception object itself; both are looked
    // for in the log file further down.
    handler->ExceptionOccured(5, NelkoES_Error, std::make_exception_ptr(Rtl::EConvertError("bad value")), 0);
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    // A subscriber that fails does not keep the box away.
    articles.Handle = false;
    articles.Throw = true;
    handler->ErrorOccured(6, NelkoES_Info, "noted", 0);
    // Boxes so far come from errors 4711 and 6; error 5 was handled. Seen has all three, since the
    // subscriber records before it throws.
    EXPECT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(articles.Seen.size(), 3u);
    articles.Throw = false;
    // An unhandled exception of the main loop is reported like the others.
    Core::post([] { throw Rtl::EConvertError("in the loop"); });
    // The posted exception does not come out of this call. The loop catches it and hands it to the
    // error handler, which reports it with number 100 and severity Unknown.
    Core::processPending();
    EXPECT_EQ(articles.Seen.back(), "100 Unknown in the loop");
    EXPECT_EQ(Dialogs.Boxes.size(), 3u);
    // The handler is bound to a local object, so it is removed before that object goes out of
    // scope. Binding the same method and object again gives an equal handler, which is how the
    // publisher finds it.
    Nelko()->GetPublisher()->Unsubscribe("ErrorHandler", "ART_EH_ERROR", TArticleHandler::Bind<&TArticles::Error>(&articles));

    const std::string text = TnTest::ReadFile(Temp.File("Test_Eventlog.xml"));
    EXPECT_NE(text.find("<ErrorNo>4711</ErrorNo>"), std::string::npos);
    EXPECT_NE(text.find("<Description>bad value</Description>"), std::string::npos);
    EXPECT_NE(text.find("<Exception>EConvertError</Exception>"), std::string::npos);
    // Severity NelkoES_Info, used for error 6, is written to the file as "Information".
    EXPECT_NE(text.find("<Severity>Information</Severity>"), std::string::npos);
    // JCLDebug defaults to on: entries carry the stack.
    EXPECT_NE(text.find("Call stack:"), std::string::npos);

    // A damaged log file read back is reported as error 1362 with the parser's line.
    std::ofstream(Temp.File("damaged.xml")) << "<ApplicationEventLog>\n<AppEvent>\n</Wrong>\n</AppEvent>\n</ApplicationEventLog>\n";
    // The third line of the file closes an element that was never opened, so the parser's message
    // must end in " Line: 3)". The load does not throw; the failure comes as a fourth box.
    Nelko()->GetEventLog()->LoadFromFile(Temp.File("damaged.xml"));
    ASSERT_EQ(Dialogs.Boxes.size(), 4u);
    EXPECT_NE(Dialogs.Boxes[3].Text.find("Warning:\r\n\r\nError parsing log file - " + Temp.File("damaged.xml") + " ("),
              std::string::npos);
    EXPECT_NE(Dialogs.Boxes[3].Text.find(" Line: 3)"), std::string::npos) << Dialogs.Boxes[3].Text;

    // At shut-down the error handler is the last to go: it lives through the services' unloading and hears that
    // the log service went.
    struct TWatch {
        // Looks at the error handler from inside the state-change event, because after Shutdown
        // returns it can no longer be seen at which state the handler and its log went.
        std::vector<std::string> Seen;
        void Changed(TControllerState, TControllerState n) {
            Intf<IErrorHandler> h = Nelko()->GetErrorHandler();
            Seen.push_back(GetEnumName(Rtl::TypeInfo<TControllerState>(), n) + (h ? " with handler" : " without handler") +
                           (h && h->GetEventLog() ? " and log" : ""));
        }
    } watch;
    // The test gives up its own counted reference, so that it does not itself keep the handler
    // alive through the shut-down.
    handler = nullptr;
    // Takes the place of the recorder bound in SetUp. The shut-down below ends in ctrlsStopped, so
    // TearDown starts no further transition that could call this local object.
    Controller().SetOnStateChange(TControllerStateChangeEvent::Bind<&TWatch::Changed>(&watch));
    // The direct call goes from ctrlsRunning to ctrlsStopping without passing
    // ctrlsShutdownPending, so there are two entries and not three.
    Nelko()->Shutdown();
    EXPECT_EQ(watch.Seen, (TLines{"ctrlsStopping with handler and log", "ctrlsStopped without handler"}));
}

// The boots run one after another on the same controller. A failed start-up leaves it in a state
// between stopped and running, so it is shut down before the next boot.
TEST_F(Framework, StartUpFailuresAreExplained) {
    const std::string missing = Temp.File("missing.sxc");
    // Neither this file nor the one above is ever created; the two names differ so that the
    // message shows which of them was tried.
    const std::string defaultName = Temp.File("VKT1.sxc");
    const std::string tail = "\r\n\r\nThe application is terminating.";
    struct Case {
        std::vector<std::string> Args;
        std::string Default;
        std::string Expected;
    } cases[] = {
        {{"/conf:" + missing}, defaultName,
         "The application is unable to open its configuration file (" + missing + "). \r\n\r\n"
         "The configuration file specified on the command line (" + missing + ") with the \"conf\" command line "
         "parameter does not exist. Please provide a valid configuration file command line parameter." + tail},
        // An empty conf value keeps the launcher's name.
        {{"/conf:"}, defaultName,
         "The application is unable to open its configuration file (" + defaultName + "). \r\n\r\n"
         "The default configuration file (" + defaultName + ") does not exist.  Please either create a valid "
         "default configiguration file or provide a valid configuration file on the command line with the \"conf\" "
         "command line parameter." + tail},
    };
    for (const Case& c : cases) {
        Fatal.clear();
        Boot(c.Args, c.Default);
        ASSERT_EQ(Fatal.size(), 1u);
        EXPECT_EQ(Fatal[0], c.Expected);
        // The state tells how far the start-up came: a missing configuration file stops it in
        // ctrlsInitializing, a missing service package, further down, only in ctrlsStarting.
        EXPECT_EQ(Controller().GetState(), ctrlsInitializing);
        Controller().Shutdown();
    }

    // A package that is not there, and a package that does not hold the service's class.
    Fatal.clear();
    Boot({"/conf:" + Config(StartupFolder() + "<Services><Delta>$(Packages)/TnTestMissing.bpl</Delta></Services>")});
    ASSERT_EQ(Fatal.size(), 1u);
    // The message shows the path after expansion: $(Packages) has become the program folder.
    EXPECT_EQ(Fatal[0], "Service \"Delta\" not added due to package \"" + Rtl::ProgramFolder() +
                            "/TnTestMissing.bpl\" not found on path." + tail);
    EXPECT_EQ(Controller().GetState(), ctrlsStarting);
    Controller().Shutdown();
    Fatal.clear();
    // This package exists and loads elsewhere for the service Alpha. The class is looked up by the
    // service's name, so "Delta" finds none in it.
    Boot({"/conf:" + Config(StartupFolder() + "<Services><Delta>TnTestAlpha.bpl</Delta></Services>")});
    ASSERT_EQ(Fatal.size(), 1u);
    EXPECT_EQ(Fatal[0], "The class associated with service \"Delta\" has not been registered!" + tail);
    Controller().Shutdown();

    // Without HaltOnError the exception reaches the caller, an error lowered to a warning.
    Fatal.clear();
    try {
        Boot({"/conf:" + missing}, "", false);
        // ADD_FAILURE notes the failure and goes on, where FAIL would leave the test and skip the
        // checks below.
        ADD_FAILURE() << "nothing raised";
    } catch (const EConfigFileNotFound& e) {
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(e.ErrorNo(), 100);
    }
    EXPECT_TRUE(Fatal.empty());

    // While the application already terminates, the failure is shown without ending the program at once.
    Fatal.clear();
    // The boots above added entries here too, and only Fatal was cleared between them.
    FatalWhileTerminating.clear();
    // The pending quit is what makes the handler receive true. It is withdrawn right after the
    // boot.
    Rtl::Application()->PostQuit();
    Boot({"/conf:" + missing});
    Rtl::Application()->RemoveQuit();
    ASSERT_EQ(FatalWhileTerminating.size(), 1u);
    EXPECT_TRUE(FatalWhileTerminating[0]);
    Controller().Shutdown();
}

TEST_F(Framework, TheBaseSplashScreenOnlyCallsItsEvent) {
    // Counts the calls and keeps the sender as a plain pointer, which is only compared and holds
    // no reference.
    struct TSeen {
        int Count = 0;
        Rtl::IInterface* Sender = nullptr;
        void Started(Rtl::IInterface* sender) {
            ++Count;
            Sender = sender;
        }
    } seen;
    Intf<INelkoSplashScreen> plain(static_cast<INelkoSplashScreen*>(Rtl::New<TNelkoSplashScreen>()));
    plain->Show(); // no event: nothing
    // The typed pointer is needed to set the event, which is a field of the class. Ownership
    // passes to the interface reference made below, so the pointer is good only as long as that
    // lives.
    auto* splash = Rtl::New<TNelkoSplashScreen>();
    splash->OnStartSplashScreen = TNelkoNotifyEvent::Bind<&TSeen::Started>(&seen);
    Intf<INelkoSplashScreen> s(static_cast<INelkoSplashScreen*>(splash));
    s->Show();
    EXPECT_EQ(seen.Count, 1);
    // The sender is the framework's controller, not the splash screen. Both sides are cast to the
    // same interface type so that the pointers can be compared.
    EXPECT_EQ(seen.Sender, static_cast<Rtl::IInterface*>(Nelko().get()));
    // A package splash screen that showed nothing closes without a word.
    Intf<INelkoSplashScreen> package(static_cast<INelkoSplashScreen*>(Rtl::New<TPackageSplashScreen>(true)));
    Lines.Clear();
    package->Show();
    package->Close();
    EXPECT_TRUE(Lines.Get().empty());
}

TEST_F(Framework, FailureMessagesNameTheMissingConfiguration) {
    // Never booted and given no configuration name, which leads to the third explanation, besides
    // those for a missing file from the command line and a missing default file.
    auto* boot = Rtl::New<TNelkoBootStrap>(nullptr);
    Boots.push_back(boot);
    const auto failure = [&] {
        return boot->FailureMessage(std::make_exception_ptr(EConfigFileNotFound("x. ", NelkoES_Error)));
    };
    EXPECT_EQ(failure(), "x. \r\n\r\nNo configuration file was specified on the command line.  This is usually done "
                         "with the \"conf\" command line parameter in a shortcut.\r\n\r\nThe application is terminating.");
    // An exception of any other kind gets no explanation, only the closing sentence.
    EXPECT_EQ(boot->FailureMessage(std::make_exception_ptr(Rtl::EConvertError("other"))),
              "other\r\n\r\nThe application is terminating.");
}

TEST_F(Framework, TheSplashPackageIsOptional) {
    struct Case {
        std::string Startup;
        bool ShowSplash;
        TLines Expected;
    } cases[] = {
        // A package without StartSplashScreen shows nothing and is unloaded all the same.
        {StartupFolder("<SplashScreen>$(Packages)/TnTestNoSplash.bpl</SplashScreen>"), true,
         {"TnTestNoSplash loaded", "NoSplash stopped", "TnTestNoSplash unloaded"}},
        // No Startup folder: no splash, no error.
        {"", true, {}},
        // A splash package that cannot be loaded is none.
        {StartupFolder("<SplashScreen>$(Packages)/TnTestNowhere.bpl</SplashScreen>"), true, {}},
        // Without ShowSplashScreen no splash object exists.
        {StartupFolder("<SplashScreen>$(Packages)/TnTestSplash.bpl</SplashScreen>"), false, {}},
    };
    // Each case is a full start and stop on the same controller, so the shut-down at the end of
    // the loop is what allows the next case to start.
    for (const Case& c : cases) {
        Lines.Clear();
        Fatal.clear();
        // The Boot helper is not used here, because the splash setting has to be made before
        // booting.
        auto* boot = Rtl::New<TNelkoBootStrap>(nullptr);
        Boots.push_back(boot);
        boot->SetConfigPackage("BaseRuntime.bpl");
        boot->SetShowSplashScreen(c.ShowSplash);
        boot->NelkoBootStrap({"/conf:" + Config(c.Startup + "<Services><Publisher>BaseRuntime.bpl</Publisher></Services>")});
        ASSERT_TRUE(Fatal.empty()) << Fatal.front();
        // A splash package that cannot be loaded does not stop the start-up, unlike a missing
        // service package, which is fatal.
        EXPECT_EQ(Controller().GetState(), ctrlsRunning);
        // "TnTestSplash loaded" is in the filter though no case expects it: the last case fails if
        // the package is loaded in spite of ShowSplash being false.
        EXPECT_EQ(Lines.Of({"TnTestNoSplash loaded", "NoSplash stopped", "TnTestNoSplash unloaded", "TnTestSplash loaded"}),
                  c.Expected);
        // Stopping through the boot strap also makes the component inactive; stopping the
        // controller directly leaves it active.
        boot->ShutDown();
        EXPECT_FALSE(boot->Active());
        EXPECT_EQ(Controller().GetState(), ctrlsStopped);
    }
}

TEST_F(Framework, TheEventLogLiesBesideTheProgramUnlessTheConfigurationSaysOtherwise) {
    // The Startup folder is there but has no EventLogFile entry, so the default name has to be
    // used.
    Boot({"/conf:" + Config("<Startup><Other>1</Other></Startup><Services><NelkoLogService>BaseRuntime.bpl</NelkoLogService></Services>")});
    ASSERT_TRUE(Fatal.empty()) << Fatal.front();
    Intf<INelkoEventLog> log = Nelko()->GetEventLog();
    ASSERT_TRUE(log);
    const std::string program = Rtl::GetModuleFileName(Rtl::MainInstance());
    // The extension is cut from the program's name and the suffix added: a program /x/Demo.exe
    // gives /x/Demo_Eventlog.xml.
    const std::string expected = Rtl::ProgramFolder() + "/" + std::filesystem::path(program).stem().string() + "_Eventlog.xml";
    EXPECT_EQ(log->GetFilename(), expected);
    log = nullptr;
    // The log still writes an entry while the framework stops, so the file is removed only after
    // that. It lies outside the temporary folder, hence the explicit removal.
    Controller().Shutdown();
    std::filesystem::remove(expected);
}

TEST_F(Framework, ATestConfigurationNarrowsTheServices) {
    // Exclude takes Beta out of the list in the main file, and TestServices adds to that list.
    // AlphaTwin comes from the same package as Alpha, so one package can serve two services with
    // different names.
    std::ofstream(Temp.File("narrow.sxc")) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root><Exclude><Beta /></Exclude>"
                                              "<TestServices><AlphaTwin>TnTestAlpha.bpl</AlphaTwin></TestServices></Root>\r\n";
    Boot({"/conf:" + Config(StartupFolder() + TheServices()), "/test:" + Temp.File("narrow.sxc")});
    ASSERT_TRUE(Fatal.empty()) << Fatal.front();
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    EXPECT_FALSE(manager->GetServiceByName("Beta"));
    // Gamma is named in neither part of the test file, so it must still be loaded.
    EXPECT_TRUE(manager->GetServiceByName("Gamma"));
    EXPECT_TRUE(manager->GetServiceByName("AlphaTwin"));
}

TEST_F(Framework, WithoutFileAndPackagesThePublisherIsStillThere) {
    // With this off, the empty names passed to Startup are no error.
    Controller().SetUseConfigurationFile(false);
    Nelko()->Startup("", "", false, nullptr, "", nullptr);
    EXPECT_EQ(Controller().GetState(), ctrlsRunning);
    EXPECT_TRUE(Nelko()->GetPublisher());
    EXPECT_TRUE(Nelko()->GetConfiguration());
    // No service list was read, so there is no log service to supply a log.
    EXPECT_FALSE(Nelko()->GetEventLog());
    // Packages can only be switched while the controller is stopped.
    try {
        Controller().SetUsePackages(true);
        FAIL();
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.Message(), "Can only change the UsePackages property while controller is in the \"ctrlsStopped\" state!");
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
    }
    // Setting the value it already has is no change, so this is accepted even while the controller
    // runs.
    Controller().SetUsePackages(false);
}

TEST_F(Framework, TheBootStrapRefusesChangesWhileActiveAndTellsItsClients) {
    // Keeps the notifications in the order received, so that both the kind and the number of calls
    // can be checked.
    struct TClient : TNelkoBootStrapClient {
        using TNelkoBootStrapClient::TNelkoBootStrapClient;
        std::vector<TNSCNotification> Heard;
        void NSCNotification(TNSCNotification n) override { Heard.push_back(n); }
    };
    Rtl::TComponent* form = Rtl::New<Rtl::TComponent>(nullptr);
    // Owned by the form, so it must not be entered in Boots as well: TearDown would free it a
    // second time.
    auto* boot = Rtl::New<TNelkoBootStrap>(form);
    auto* client = Rtl::New<TClient>(form); // created after the boot strap, it attaches itself
    EXPECT_EQ(client->BootStrap(), boot);
    EXPECT_EQ(boot->ClientCount(), 1);
    int before = 0;
    // Counts through a pointer, so the number is read from the local variable before.
    struct TBefore {
        int* Count;
        void Call(Rtl::TObject*) { ++*Count; }
    } counter{&before};
    boot->BeforeStartup = TBootStrapNotifyEvent::Bind<&TBefore::Call>(&counter);
    boot->SetConfigPackage("BaseRuntime.bpl");
    boot->SetConfigFullName(Config(StartupFolder() + "<Services><Publisher>BaseRuntime.bpl</Publisher></Services>"));
    // The full name is split with the separator kept on the folder, so folder and file name can
    // simply be joined again.
    EXPECT_EQ(boot->ConfigFolder(), Temp.Path().string() + "/");
    EXPECT_EQ(boot->ConfigFileName(), "Test.sxc");
    // Switching Active on runs the whole start-up: BeforeStartup fires once and the attached
    // client hears zvStartup.
    boot->SetActive(true);
    EXPECT_TRUE(boot->Active());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(client->Heard, (std::vector<TNSCNotification>{zvStartup}));
    try {
        boot->SetConfigPackage("Other.bpl");
        FAIL();
    } catch (const ENelkoBootStrap& e) {
        EXPECT_EQ(e.Message(), "NelkoBootStrap must be inactive for this operation");
        EXPECT_EQ(e.ErrorNo(), 1225);
        EXPECT_EQ(e.Severity(), NelkoES_Info);
    }
    boot->SetConfigPackage("BaseRuntime.bpl"); // the same value is always allowed
    // The other settings are locked in the same way while active, and so is a second Startup.
    EXPECT_THROW(boot->SetTestConfigName("t.sxc"), ENelkoBootStrap);
    EXPECT_THROW(boot->SetConfigFullName("other.sxc"), ENelkoBootStrap);
    EXPECT_THROW(boot->Startup(), ENelkoBootStrap);
    // The state-change event is the controller's.
    EXPECT_EQ(boot->OnStateChange(), TControllerStateChangeEvent::Bind<&TStateRecorder::Changed>(&States));
    // Switching Active off stops the controller too, which unlocks the settings: the name set
    // further down is accepted.
    boot->SetActive(false);
    EXPECT_FALSE(boot->Active());
    EXPECT_EQ(client->Heard, (std::vector<TNSCNotification>{zvStartup, zvShutdown}));
    EXPECT_EQ(Controller().GetState(), ctrlsStopped);
    // A name without a folder stays relative.
    boot->SetConfigFullName("plain.sxc");
    EXPECT_EQ(boot->ConfigFullName(), "plain.sxc");
    form->Free(); // frees both; the client leaves the boot strap first or after, either way safely
}

// Works on a list of variables alone, with neither controller nor fixture. One list is used
// throughout, so the later checks depend on the order of the calls.
TEST(EnvVariables, ExpandReplacesReferencesOnce) {
    Intf<IEnvVariables> vars(static_cast<IEnvVariables*>(Rtl::New<TEnvVariables>()));
    vars->SetValue("Data", "/srv/data");
    // The name is stored without its $( ) wrapping, as GetName shows below, and the value is
    // stored unexpanded.
    vars->SetValue("$(Ref)", "$(Data)");
    vars->SetValue("DATA", "/opt/data"); // names without regard to case
    struct Case {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"$(Data)/runs", "/opt/data/runs"},
        {"$(data)$(DATA)", "/opt/data/opt/data"},
        {"$(Ref)/x", "$(Data)/x"},      // not expanded again
        {"$(Unknown)/x", "/x"},         // unknown: nothing
        {"a)b$(Data", "a)b"},           // ")" outside is copied; an open reference drops the rest
        {"$(Da$(ta)x", "x"},            // "$(" inside a reference belongs to the name "Da$(ta"
        {"plain", "plain"},
        {"", ""},
    };
    // The input text is added to the message, since the loop would otherwise not tell which case
    // failed.
    for (const Case& c : cases) EXPECT_EQ(vars->Expand(c.Text), c.Expected) << c.Text;
    EXPECT_EQ(vars->GetValue("$(Data)"), "/opt/data");
    // The assignment to "DATA" changed the existing entry: it kept its first position and its
    // first spelling.
    EXPECT_EQ(vars->GetName(0), "Data");
    // An empty value removes the entry, so "Ref" moves from index 1 to index 0.
    vars->SetValue("Data", "");
    EXPECT_EQ(vars->GetValue("Data"), "");
    EXPECT_EQ(vars->GetName(0), "Ref");
    // One entry is left, so index 5 is out of range and raises an error rather than giving an
    // empty name.
    EXPECT_THROW(vars->GetName(5), Rtl::EStringListError);
}

// Each body runs in a child process, of which the parent sees only the exit code and stderr; that
// is why debug output is sent there. The (.*\n)* parts allow other lines in between, so the
// patterns fix only the order. In the first, the state is ctrlsStopped before Run returns, as
// "loop ended stopped" is printed after it. In the second there is no loop, and the code 3 given
// to Halt must survive the shut-down.
TEST(ControllerExit, TheProgramsEndShutsDownWhatRuns) {
    // In this style the child starts the test program afresh and runs only this test, so it does
    // not inherit threads or state from the tests before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The end of the program asks for the shut-down, which the loop runs before it ends.
    EXPECT_EXIT(
        {
            Core::SetDebugOutputHandler([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
            Controller().SetUseConfigurationFile(false);
            Nelko()->Startup("", "", false, nullptr, "", nullptr);
            Core::post([] { Rtl::Application()->Terminate(); });
            Rtl::Application()->Run();
            std::fprintf(stderr, "loop ended %s\n", Controller().GetState() == ctrlsStopped ? "stopped" : "running");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "CallTerminateProcs: NelkoTerminateProc\n(.*\n)*Nelko: State = ctrlsShutdownPending\n(.*\n)*TNelkoController: "
        "WM_NELKO_SHUTDOWN\n(.*\n)*Nelko: State = ctrlsStopped\n(.*\n)*loop ended stopped");
    // Halting while the framework runs: the exit hook shuts it down.
    EXPECT_EXIT(
        {
            Core::SetDebugOutputHandler([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
            Controller().SetUseConfigurationFile(false);
            Nelko()->Startup("", "", false, nullptr, "", nullptr);
            Rtl::Halt(3);
        },
        ::testing::ExitedWithCode(3), "Call ExitProcs: NelkoExitProc\n(.*\n)*Nelko: State = ctrlsStopped");
}

TEST_F(Framework, TheFrameworksSplashWritesWhatItWouldShowWithoutADisplay) {
    const std::string file =
        Config(StartupFolder("<SplashScreen>NelkoSplash.bpl</SplashScreen>") +
               "<Services><Publisher>BaseRuntime.bpl</Publisher><Alpha>TnTestAlpha.bpl</Alpha></Services>");
    ::testing::internal::CaptureStderr();
    // Only what the boot itself writes to stderr falls within the capture, which ends on the next
    // line, before an assertion can leave the test.
    Boot({"/conf:" + file});
    const std::string text = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Fatal.empty()) << Fatal.front();
    // The comparison is exact, so nothing else may be written to stderr during start-up. The
    // publisher is listed in the file too but gets no line of its own; Alpha does.
    EXPECT_EQ(text, "Thermion 7: starting\nThermion 7: service Alpha loaded\nThermion 7: started\n");
}
