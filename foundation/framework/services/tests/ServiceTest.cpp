/*
 * Drives service objects through their life cycle and checks three things: the state after each
 * step, the hooks that ran, and the texts and dates the version getters return. A probe service
 * records its hooks and throws on request, so the tests can follow both the normal path and the
 * failing one. Publisher tests go through the shared test controller, which they reset before use.
 * The main-form tests watch a form's own handlers through a log while a service takes them over
 * and gives them back. The application's main form is process-wide state, so tests that set it
 * also check that it is empty afterwards.
 */
#include "foundation/base/strings/QblWin95.h"
#include "foundation/framework/services/sPublisher.h"
#include "foundation/testsupport/FrameworkFakes.h"
#include "foundation/framework/services/uService.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ServiceTests {

using namespace BaseRuntime;
using namespace FrameworkFakes;
using Rtl::Intf;

namespace {

// A service whose hooks can be told to fail.
class TProbeService : public TService {
    // The class name declared here shows up in GetVersionClassName and in the text that Shutdown
    // adds to a failing exception.
    TN_CLASS(TProbeService, TService)
public:
    // Each hook adds its name before it can throw, so a failed call is recorded too.
    std::vector<std::string> Calls;
    // With 0 no hook fails. Tests change the value between calls, so the same object can fail,
    // recover and fail elsewhere.
    int FailIn = 0; // 1 DoStartup, 2 DoUnloading, 3 DoShutdown with the library's exception, 4 DoShutdown foreign

protected:
    void DoStartup() override {
        Calls.push_back("DoStartup");
        if (FailIn == 1) throw Rtl::Exception("no start");
    }
    void DoLoaded() override { Calls.push_back("DoLoaded"); }
    void DoAllServicesLoaded() override { Calls.push_back("DoAllServicesLoaded"); }
    void DoUnloading() override {
        Calls.push_back("DoUnloading");
        if (FailIn == 2) throw Rtl::Exception("no unloading");
    }
    void DoShutdown() override {
        Calls.push_back("DoShutdown");
        if (FailIn == 3) throw Rtl::Exception("no shutdown");
        if (FailIn == 4) throw std::runtime_error("foreign");
    }
};

// Returns the counted reference and hands out the bare object through impl. The bare pointer adds
// no count, so it may be used only while the returned reference or a copy of it is alive.
Intf<IService> MakeProbe(TProbeService*& impl) {
    impl = Rtl::New<TProbeService>();
    return Intf<IService>(static_cast<IService*>(impl));
}

} // namespace

// Walks one service from stopped to started, loaded, back to started and stopped, then starts it
// again.
TEST(Service, TheLifeCycleRunsTheHooksAndMovesTheState) {
    TProbeService* p;
    Intf<IService> s = MakeProbe(p);
    s->SetServiceName("Probe");
    EXPECT_EQ(s->GetState(), zvStopped);
    // Initialize is expected to run the start hook as well: it accounts for the first DoStartup in
    // the list below.
    s->Initialize();
    EXPECT_EQ(s->GetState(), zvStarted);
    s->Loaded();
    EXPECT_EQ(s->GetState(), zvLoaded);
    s->AllServicesLoaded();
    // AllServicesLoaded runs its hook but leaves the state alone, so it is still loaded.
    EXPECT_EQ(s->GetState(), zvLoaded);
    s->Unloading();
    EXPECT_EQ(s->GetState(), zvStarted);
    s->Shutdown();
    EXPECT_EQ(s->GetState(), zvStopped);
    s->StartUp();
    // Six entries: the first DoStartup comes from Initialize, the last from StartUp after the
    // shutdown, which shows that a stopped service can be started again.
    EXPECT_EQ(p->Calls, (std::vector<std::string>{"DoStartup", "DoLoaded", "DoAllServicesLoaded", "DoUnloading",
                                                  "DoShutdown", "DoStartup"}));
    EXPECT_EQ(s->GetServiceName(), "Probe");
    EXPECT_EQ(s->GetVersionClassName(), "TProbeService");
    EXPECT_EQ(s->GetSubVersionCount(), 0);
    // The count is 0, so index 0 is already out of range. An empty record is expected, not an
    // exception.
    TSubVersionInfo sub = s->GetSubVersions(0);
    EXPECT_EQ(sub.VersionDate, 0);
    EXPECT_EQ(sub.VersionDescription, "");
    // Only s counts; the bare pointer p does not.
    EXPECT_EQ(s->GetRefCount(), 1);
}

// The state after an exception depends on the step. StartUp sets it after the hook, so a failure
// changes nothing, while Unloading and Shutdown move it on even when their hook throws.
TEST(Service, FailingHooksLeaveTheStatesThePartsPromise) {
    TProbeService* p;
    Intf<IService> s = MakeProbe(p);
    s->SetServiceName("Probe");
    p->FailIn = 1;
    EXPECT_THROW(s->StartUp(), Rtl::Exception);
    EXPECT_EQ(s->GetState(), zvStopped); // unchanged
    p->FailIn = 0;
    s->StartUp();
    s->Loaded();
    p->FailIn = 2;
    EXPECT_THROW(s->Unloading(), Rtl::Exception);
    // The service was loaded before the failing hook and still drops back to started.
    EXPECT_EQ(s->GetState(), zvStarted);
    p->FailIn = 3;
    try {
        s->Shutdown();
        FAIL();
    } catch (const Rtl::Exception& e) {
        // Shutdown extends the message of the library's exception in place and rethrows the same
        // object, so the hook's text comes first and the service's name and class follow on a
        // second line.
        EXPECT_EQ(e.Message(), "no shutdown\nService: Probe (class TProbeService)");
    }
    EXPECT_EQ(s->GetState(), zvStopped);
    s->StartUp();
    // An exception from outside the library passes through with its text unchanged, yet the state
    // must still become stopped.
    p->FailIn = 4;
    try {
        s->Shutdown();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "foreign");
    }
    EXPECT_EQ(s->GetState(), zvStopped);
}

// No handle is set here, so there is no file to ask: the date stays 0 and the texts fall back to
// N/A.
TEST(Service, VersionDataWithoutAModuleIsNotAvailable) {
    TProbeService* p;
    Intf<IService> s = MakeProbe(p);
    EXPECT_EQ(s->GetVersionDate(), 0);
    EXPECT_EQ(s->GetVersionDescription(), "N/A");
    EXPECT_EQ(s->GetVersionNumber(), "N/A");
    EXPECT_EQ(s->GetVersionPackageName(), "N/A");
}

TEST(Service, VersionDataOfTheProgramModule) {
    TProbeService* p;
    Intf<IService> s = MakeProbe(p);
    s->SetHandle(Rtl::MainInstance());
    std::string exe = Rtl::GetModuleFileName(Rtl::MainInstance());
    EXPECT_EQ(s->GetVersionPackageName(), exe);
    std::string number;
    // The expected number is read directly from the program file, so the test holds for whatever
    // version the program carries.
    ASSERT_TRUE(QblWin95::GetFileVersionData(exe, "FileVersion", number));
    EXPECT_EQ(s->GetVersionNumber(), number);
    EXPECT_FALSE(number.empty());
    // The date is the file's modification time, which differs from build to build, so only a lower
    // bound can be checked.
    EXPECT_GT(s->GetVersionDate(), 36526.0);
    EXPECT_EQ(s->GetHandle(), Rtl::MainInstance());
}

TEST(Service, AVersionDateThatCannotBeReadIsAskedForAgain) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    fs::path folder = fs::temp_directory_path() / ("svcdate-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path copy = folder / "libTnTestAlpha.so";
    fs::copy_file(fs::path(Rtl::ProgramFolder()) / "libTnTestAlpha.so", copy, fs::copy_options::overwrite_existing);
    Rtl::HMODULE module = Rtl::LoadPackage(copy.string());
    // A loaded library stays mapped after its file is removed, so the module handle still works
    // while its path no longer leads to a file.
    fs::remove(copy);

    TProbeService* p;
    Intf<IService> s = MakeProbe(p);
    s->SetHandle(module);
    // The lookup fails and gives 0, which is also the value for "not yet known", so the next call
    // tries again.
    EXPECT_EQ(s->GetVersionDate(), 0);
    EXPECT_EQ(s->GetVersionPackageName(), copy.string());
    // Outside the program folder there is no version data to read.
    EXPECT_EQ(s->GetVersionDescription(), "Cannot read file.");
    // Unlike the date, these failure texts are kept once they have been returned.
    EXPECT_EQ(s->GetVersionNumber(), "Cannot read file.");
    // The temporary stream closes at the end of this statement, so the file exists before the date
    // is read. Its content does not matter, because only the modification time is used.
    std::ofstream(copy) << "back again";
    double date = s->GetVersionDate();
    EXPECT_GT(date, 36526.0);
    fs::remove(copy);
    // The file is gone again, so the same date can only come from the service's own field.
    EXPECT_EQ(s->GetVersionDate(), date); // now remembered
    // The service is let go first, while the module whose handle it was given is still loaded.
    s = nullptr;
    Rtl::UnloadPackage(module);
    fs::remove_all(folder);
}

// No handle is set, yet real values come back instead of N/A, so the service must supply them
// itself.
TEST(Service, ThePublisherServicePresetsItsVersionAndHandsOutItsPublishers) {
    TestNelko().Reset();
    Intf<IService> s(static_cast<IService*>(Rtl::New<TPublisherService>()));
    EXPECT_EQ(s->GetVersionDate(), Rtl::EncodeDate(2002, 5, 28));
    EXPECT_EQ(s->GetVersionDescription(), "Nelko Publisher");
    EXPECT_EQ(s->GetVersionNumber(), "1.5.0.0");
    EXPECT_EQ(s->GetVersionPackageName(), "svcPublisher15");
    Intf<IPublisher> pub = Rtl::Supports<IPublisher>(s);
    Intf<IPublisher1> pub1 = Rtl::Supports<IPublisher1>(s);
    ASSERT_TRUE(pub);
    ASSERT_TRUE(pub1);
    EXPECT_TRUE(Rtl::Supports<IService>(s));
    // The class is also registered under the short name, so it can be found without naming the
    // type.
    EXPECT_EQ(Rtl::GetClass("Publisher"), &TPublisherService::StaticClass());
}

namespace {
// Counts before it throws, so a test can tell that the handler was reached.
struct TThrowingSubscriber : Rtl::TObject {
    int Calls = 0;
    void Handle(IPubArticle*) {
        ++Calls;
        throw ENelkoException("subscriber failed");
    }
};
} // namespace

// One subscriber's exception must neither reach the publishing caller nor keep the next subscriber
// from being called.
TEST(Service, SubscriberExceptionsOfThePublisherServiceGoToTheErrorHandler) {
    TTestNelko& n = TestNelko();
    n.Reset();
    auto* errors = Rtl::New<TFakeErrorHandler>();
    n.ErrorHandler = Intf<IErrorHandler>(static_cast<IErrorHandler*>(errors));
    Intf<IService> s(static_cast<IService*>(Rtl::New<TPublisherService>()));
    Intf<IPublisher> pub = Rtl::Supports<IPublisher>(s);
    TThrowingSubscriber a, b;
    pub->Subscribe("Au", "Nm", TArticleHandler::Bind<&TThrowingSubscriber::Handle>(&a));
    pub->Subscribe("Au", "Nm", TArticleHandler::Bind<&TThrowingSubscriber::Handle>(&b));
    // Both handlers throw and both still count as served.
    EXPECT_EQ(pub->PublishSimple("Au", "Nm"), 2);
    EXPECT_EQ(b.Calls, 1);
    ASSERT_EQ(errors->Reports.size(), 2u);
    // The exception was built from a text alone; the report is still expected to carry number 100
    // and the unknown severity.
    EXPECT_EQ(errors->Reports[0].ErrorNo, 100u);
    EXPECT_EQ(errors->Reports[0].Severity, NelkoES_Unknown);
    EXPECT_EQ(errors->Reports[0].Message, "subscriber failed");
    n.Reset();
}

// The controller is made once per process and earlier tests have made it: a fresh process of this program
// (started afresh, not forked) runs the case and tells what it found on its error output. The controller's
// library assigns its class when it loads and takes it back when it unloads; without a class there is no
// controller.
TEST(Service, NelkoNeedsAControllerClass) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [] {
        // Read before the class is cleared, since it tells whether the controller's library had
        // assigned its class at load time.
        const bool loaded = NelkoInstalled();
        NelkoClass = nullptr;
        std::string message = "none";
        try {
            Nelko();
        } catch (const Rtl::Exception& e) {
            message = e.Message();
        }
        // The failed attempt must not leave a half-made controller behind.
        const bool stillNone = !NelkoInstalled();
        // After the failure the test controller can still be made, and a second call must return
        // the same object.
        TTestNelko& n = TestNelko();
        const bool made = NelkoInstalled() && &TestNelko() == &n && Nelko()->GetName() == "Nelko";
        std::fprintf(stderr, "loaded %d; raised: %s; none %d; made %d\n", loaded, message.c_str(), stillNone, made);
        std::fflush(stderr);
        // Leaves without running static destructors or exit handlers, which is why the output is
        // flushed first.
        std::_Exit(0);
    };
    // The child exits with 0 whatever it found, so the verdict lies in its error output, which is
    // matched against this pattern.
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
                "loaded 1; raised: The NelkoClass variable was unassigned when attempting to instantiate Nelko!; "
                "none 1; made 1");
}

// ---- The main-form service

namespace {

// Plays the part of a form's own handlers. The log shows whether they still run, and in which
// order, while a service has its handlers installed.
struct TFormEvents : Rtl::TObject {
    std::vector<std::string> Log;
    void Close(Rtl::TObject*, Rtl::TCloseAction& action) { Log.push_back("close"); }
    void Destroy(Rtl::TObject*) { Log.push_back("destroy"); }
};

class TFormService : public TMainFormService {
    TN_CLASS(TFormService, TMainFormService)
};

// The form's handlers point at events, so events must outlive the form. The caller has to free the
// form or leave that to a service.
Rtl::TCustomForm* NewForm(TFormEvents& events) {
    Rtl::TCustomForm* form = Rtl::New<Rtl::TCustomForm>();
    form->OnClose = Rtl::TCloseEvent::Bind<&TFormEvents::Close>(&events);
    form->OnDestroy = Rtl::TNotifyMethod::Bind<&TFormEvents::Destroy>(&events);
    return form;
}

} // namespace

TEST(MainFormService, ClosingIsNotedAndTheFormsOwnHandlerStillRuns) {
    TFormEvents events;
    Rtl::TCustomForm* form = NewForm(events);
    auto* svc = Rtl::New<TFormService>();
    Intf<IService> ref(static_cast<IService*>(svc));
    svc->RegisterMainForm(form);
    EXPECT_FALSE(svc->MainFormClosed());
    form->Close();
    EXPECT_TRUE(svc->MainFormClosed());
    // A single entry shows that the service passed the close on to the form's handler exactly
    // once.
    EXPECT_EQ(events.Log, (std::vector<std::string>{"close"}));
    svc->UnRegisterMainForm();
    EXPECT_FALSE(svc->MainFormClosed());
    // Unregistering puts the original handler back, so the form no longer calls into the service.
    EXPECT_EQ(form->OnClose, Rtl::TCloseEvent::Bind<&TFormEvents::Close>(&events));
    form->Free();
    EXPECT_EQ(events.Log.back(), "destroy");
}

// Registering a form first unregisters the previous one, so at most one form at a time carries the
// service's handlers.
TEST(MainFormService, RegisteringASecondFormRestoresTheFirstFormsHandlers) {
    TFormEvents first, second;
    Rtl::TCustomForm* a = NewForm(first);
    Rtl::TCustomForm* b = NewForm(second);
    auto* svc = Rtl::New<TFormService>();
    Intf<IService> ref(static_cast<IService*>(svc));
    svc->RegisterMainForm(a);
    EXPECT_NE(a->OnDestroy, Rtl::TNotifyMethod::Bind<&TFormEvents::Destroy>(&first));
    svc->RegisterMainForm(b);
    EXPECT_EQ(a->OnDestroy, Rtl::TNotifyMethod::Bind<&TFormEvents::Destroy>(&first));
    EXPECT_EQ(a->OnClose, Rtl::TCloseEvent::Bind<&TFormEvents::Close>(&first));
    EXPECT_EQ(svc->MainForm(), b);
    // A registered form that goes by itself is forgotten after its own destroy handler ran.
    b->Free();
    // Freeing a form does not close it first, so the log holds no "close".
    EXPECT_EQ(second.Log, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(svc->MainForm(), nullptr);
    a->Free();
}

// The service frees a registered form only if the application also regards it as its main form.
// The first half shows the form left alone, the second shows it freed.
TEST(MainFormService, ShutdownFreesTheFormOnlyWhenItIsTheApplicationsMainForm) {
    TFormEvents events;
    Rtl::TCustomForm* form = NewForm(events);
    auto* svc = Rtl::New<TFormService>();
    Intf<IService> ref(static_cast<IService*>(svc));
    svc->RegisterMainForm(form);
    ref->StartUp();
    ref->Shutdown();
    EXPECT_EQ(svc->MainForm(), form); // not the application's main form: left alone
    EXPECT_TRUE(events.Log.empty());

    Rtl::Application()->SetMainForm(form);
    ref->StartUp();
    ref->Loaded();
    ref->Unloading();
    // Unloading already frees the form, without waiting for Shutdown.
    EXPECT_EQ(events.Log, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(svc->MainForm(), nullptr);
    EXPECT_EQ(Rtl::Application()->MainForm(), nullptr);
}

// The inner block drops the last reference, so the service's destructor runs there with the form
// still registered and must free it.
TEST(MainFormService, DestroyingTheServiceDestroysItsMainForm) {
    TFormEvents events;
    Rtl::TCustomForm* form = NewForm(events);
    Rtl::Application()->SetMainForm(form);
    {
        auto* svc = Rtl::New<TFormService>();
        Intf<IService> ref(static_cast<IService*>(svc));
        svc->RegisterMainForm(form);
    }
    EXPECT_EQ(events.Log, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(Rtl::Application()->MainForm(), nullptr);
}

} // namespace ServiceTests
