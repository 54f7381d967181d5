// The splash package offscreen: the window as laid out (places, anchors, colours, font), the version line, the
// service names it shows while the framework's own controller loads the service test packages, unloads that
// change nothing, the package loaded through the framework's splash path by its configuration value, starts and
// stops in any order, and the package's finalisation closing a window that is still open.

#include "foundation/testsupport/FrameworkTesting.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/uNelkoBootStrap.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/CmdLine.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Packages.h"
#include "platform/sys/BuildInfo.h"
#include "ui/instrument/splash/fVKTsplash.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace BaseRuntime;
using FrameworkTesting::Controller;
using FrameworkTesting::TTempFolder;
using Rtl::Intf;
using VKTSplash::SplashForm;
using VKTSplash::StartSplashScreen;
using VKTSplash::StopSplashScreen;
using VKTSplash::TfrmVKTSplash;
using ViewKit::RGB;

namespace {

using TNames = std::vector<std::string>;

// Calls its function when it is freed; owned by a window, it tells when the window goes.
class TFreedSignal : public Rtl::TComponent {
public:
    TFreedSignal(Rtl::TComponent* owner, std::function<void()> freed) : Rtl::TComponent(owner), FFreed(std::move(freed)) {}
    ~TFreedSignal() override {
        if (FFreed) FFreed();
    }

private:
    std::function<void()> FFreed;
};

// What the action line of a splash window showed each time it was painted with a new text: the texts a person
// saw, in order.
class TActionLineWatcher : public QObject {
public:
    TActionLineWatcher() { qApp->installEventFilter(this); }
    ~TActionLineWatcher() override { qApp->removeEventFilter(this); }
    TNames Seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* label = qobject_cast<QLabel*>(watched);
        UiKit::TControl* control = widget ? UiKit::TControl::OfWidget(widget) : nullptr;
        if (!label || !control || control->Name() != "lblAction") return false;
        if (!dynamic_cast<TfrmVKTSplash*>(control->ParentForm())) return false;
        const std::string text = label->text().toStdString();
        if (Seen.empty() || Seen.back() != text) Seen.push_back(text);
        return false;
    }
};

// The splash windows on the screen.
int SplashWindowsShown() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<TfrmVKTSplash*>(UiKit::TControl::OfWidget(w))) ++count;
    return count;
}

// A splash window that states the version of the file it is given instead of the program's.
class TSplashOfFile : public TfrmVKTSplash {
public:
    explicit TSplashOfFile(std::string file) : TfrmVKTSplash(nullptr), FFile(std::move(file)) {}

protected:
    std::string ApplicationFileName() override { return FFile; }

private:
    std::string FFile;
};

struct TFreeObject {
    void operator()(Rtl::TObject* o) const { o->Free(); }
};
using TFormPtr = std::unique_ptr<TfrmVKTSplash, TFreeObject>;

// Every test leaves the process's controller stopped and no splash window open.
class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        Rtl::Application()->Title = "Splash test";
        OldFatal = TNelkoBootStrap::SetFatalStartupHandler(
            [this](const std::string& message, bool) { Fatal.push_back(message); });
    }
    void TearDown() override {
        StopSplashScreen();
        if (Controller().GetState() != ctrlsStopped) Controller().Shutdown();
        Core::RemoveMessage(static_cast<Core::TMessageHandle>(Controller().GetHandle()), WM_NELKO_SHUTDOWN);
        Rtl::Application()->RemoveQuit();
        TNelkoBootStrap::SetFatalStartupHandler(OldFatal);
        for (TNelkoBootStrap* b : Boots) b->Free();
    }

    // A configuration file: the services (name and package) and, when given, the splash package's value.
    std::string Config(const std::vector<std::pair<std::string, std::string>>& services, const std::string& splash) {
        const std::string file = Temp.File("Splash.sxc");
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Test>\r\n<Startup><EventLogFile>"
            << Temp.File("Splash_Eventlog.xml") << "</EventLogFile><EnvVars><Packages>" << Rtl::ProgramFolder()
            << "</Packages></EnvVars>";
        if (!splash.empty()) out << "<SplashScreen>" << splash << "</SplashScreen>";
        out << "</Startup>\r\n<Services><Publisher>BaseRuntime.bpl</Publisher>";
        for (const auto& [name, package] : services) out << "<" << name << ">" << package << "</" << name << ">";
        out << "</Services>\r\n</Test>\r\n";
        return file;
    }
    void Boot(const std::string& file) {
        auto* boot = Rtl::New<TNelkoBootStrap>(nullptr);
        Boots.push_back(boot);
        boot->SetConfigPackage("BaseRuntime.bpl");
        boot->NelkoBootStrap({"/conf:" + file});
        ASSERT_TRUE(Fatal.empty()) << Fatal.front();
        ASSERT_EQ(Controller().GetState(), ctrlsRunning);
    }
    // How many handlers a service announcement reaches now (an unload of the publisher's service, which changes
    // nothing on a splash window).
    static int AnnouncementHandlers() {
        Intf<IPublisher> publisher = Nelko()->GetPublisher();
        if (!publisher) return -1;
        auto* article = Rtl::New<TServiceLoadedArticle>("ServiceManager", "ART_SVC_ANNOUNCEMENT", 0);
        Intf<IPubArticle> ref(static_cast<IPubArticle*>(static_cast<TPubArticle*>(article)));
        article->SetService(Nelko()->GetServiceManager()->GetServiceByName("Publisher").get());
        article->SetLoaded(false);
        return publisher->Publish(ref.get());
    }

    TTempFolder Temp;
    std::vector<std::string> Fatal;
    std::vector<TNelkoBootStrap*> Boots;
    TNelkoBootStrap::TFatalStartupHandler OldFatal;
};

} // namespace

TEST_F(Splash, TheWindowIsLaidOutAsDesigned) {
    TFormPtr form(Rtl::New<TfrmVKTSplash>());
    EXPECT_EQ(form->ClientWidth(), 430);
    EXPECT_EQ(form->ClientHeight(), 397);
    EXPECT_TRUE(form->Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
    struct Place {
        UiKit::TControl* Control;
        const char* Name;
        const char* Parent;
        UiKit::TRect Bounds;
        bool Visible;
    } places[] = {
        {form->pnlBorder, "pnlBorder", "frmVKTSplash", {0, 0, 430, 397}, true},
        {form->pnlMain, "pnlMain", "pnlBorder", {2, 2, 426, 393}, true},
        {form->imgSplash, "imgSplash", "pnlMain", {80, 64, 262, 262}, true},
        {form->CUILogo1, "CUILogo1", "pnlMain", {354, 8, 60, 34}, true},
        {form->lblVersion, "lblVersion", "pnlMain", {8, 339, 257, 22}, false},
        {form->lblAction, "lblAction", "pnlMain", {8, 362, 407, 22}, true},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.Name);
        ASSERT_TRUE(p.Control);
        EXPECT_EQ(p.Control->Name(), p.Name);
        ASSERT_TRUE(p.Control->Parent());
        EXPECT_EQ(p.Control->Parent()->Name(), p.Parent);
        EXPECT_EQ(p.Control->BoundsRect(), p.Bounds);
        EXPECT_EQ(p.Control->Widget()->isVisibleTo(form->Widget()), p.Visible);
    }
    EXPECT_EQ(form->pnlBorder->BorderWidth(), 2);
    EXPECT_EQ(form->pnlBorder->Color(), RGB(0, 110, 199));
    EXPECT_TRUE(form->pnlBorder->CustomColorScheme());
    EXPECT_EQ(form->pnlMain->BorderWidth(), 1);
    // The border widths keep a frame of the panels free of aligned parts.
    EXPECT_EQ(form->pnlBorder->AlignRect(), (UiKit::TRect{2, 2, 426, 393}));
    EXPECT_EQ(form->pnlMain->AlignRect(), (UiKit::TRect{1, 1, 424, 391}));
    EXPECT_EQ(form->CUILogo1->LogoName(), "LOGO");
    EXPECT_EQ(form->CUILogo1->LogoSize(), 48);
    EXPECT_TRUE(form->imgSplash->Transparent());
    EXPECT_TRUE(form->imgSplash->AutoSize());
    // The panel's font as the form asks for it (what the machine draws it with is the font system's choice),
    // taken over by the lines.
    for (UiKit::TControl* c : std::initializer_list<UiKit::TControl*>{form->pnlMain, form->lblVersion, form->lblAction}) {
        SCOPED_TRACE(c->Name());
        const QFont font = c->Widget()->font();
        EXPECT_EQ(font.family().toStdString(), "Arial");
        EXPECT_EQ(font.pixelSize(), 16);
        EXPECT_TRUE(font.bold());
        EXPECT_EQ(c->Widget()->palette().color(QPalette::WindowText).rgba(), RGB(0, 110, 199));
    }
    for (ViewKit::TZtCUILabel* l : {form->lblVersion, form->lblAction}) {
        SCOPED_TRACE(l->Name());
        EXPECT_EQ(l->Color(), RGB(247, 247, 247));
        EXPECT_EQ(static_cast<QLabel*>(l->Widget())->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }

    // What a person sees, away from any text: the blue frame, the panel, the action line, the logo's plate.
    form->lblAction->SetCaption("");
    const QImage shot = form->Widget()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(430, 397));
    struct Pixel {
        const char* What;
        int X, Y;
        std::uint32_t Colour;
    } pixels[] = {
        {"frame, top left", 0, 0, RGB(0, 110, 199)},
        {"frame, inner edge", 1, 1, RGB(0, 110, 199)},
        {"frame, bottom right", 429, 396, RGB(0, 110, 199)},
        {"panel", 20, 20, RGB(255, 255, 255)},
        {"action line", 2 + 8 + 300, 2 + 362 + 2, RGB(247, 247, 247)},
        {"logo plate", 2 + 354 + 30, 2 + 8 + 4, RGB(0, 110, 199)},
        {"below the hidden version line", 2 + 8 + 100, 2 + 339 + 11, RGB(255, 255, 255)},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(shot.pixel(p.X, p.Y), p.Colour) << p.What << " at " << p.X << "," << p.Y;
    // The picture is drawn, and transparent at its corners.
    const QImage picture = form->imgSplash->Picture();
    ASSERT_EQ(picture.size(), QSize(262, 262));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(131, 131)), 255);
}

TEST_F(Splash, AnchoredPartsFollowTheWindowsSize) {
    TFormPtr form(Rtl::New<TfrmVKTSplash>());
    struct Follow {
        UiKit::TControl* Control;
        int DLeft, DTop, DWidth, DHeight; // per pixel the window grows (1) in width and (2) in height
    } follows[] = {
        {form->pnlMain, 0, 0, 1, 2},  {form->imgSplash, 0, 0, 0, 0},  {form->CUILogo1, 1, 0, 0, 0},
        {form->lblVersion, 0, 2, 0, 0}, {form->lblAction, 0, 2, 1, 0},
    };
    std::vector<UiKit::TRect> before;
    for (const Follow& f : follows) before.push_back(f.Control->BoundsRect());
    const int dx = 100, dy = 50;
    form->SetClientSize(430 + dx, 397 + dy);
    for (std::size_t i = 0; i < std::size(follows); ++i) {
        const Follow& f = follows[i];
        SCOPED_TRACE(f.Control->Name());
        const auto grow = [&](int kind) { return kind == 1 ? dx : kind == 2 ? dy : 0; };
        const UiKit::TRect expected{before[i].Left + grow(f.DLeft), before[i].Top + grow(f.DTop),
                                    before[i].Width + grow(f.DWidth), before[i].Height + grow(f.DHeight)};
        EXPECT_EQ(f.Control->BoundsRect(), expected);
    }
    // Moved by code, a part follows from its new place.
    form->CUILogo1->SetBounds(300, 10, 60, 34);
    form->lblAction->SetBounds(20, 400, 300, 22);
    form->SetClientSize(430, 397);
    EXPECT_EQ(form->CUILogo1->BoundsRect(), (UiKit::TRect{300 - dx, 10, 60, 34}));
    EXPECT_EQ(form->lblAction->BoundsRect(), (UiKit::TRect{20, 400 - dy, 300 - dx, 22}));
}

TEST_F(Splash, TheVersionLineNamesTheProgramsVersionOrSaysNotFound) {
    const std::string bare = Temp.File("bare-program");
    std::ofstream(bare) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(bare, std::filesystem::perms::owner_all);
    struct Case {
        const char* What;
        std::string File; // empty: the program itself
        std::string Expected;
    } cases[] = {
        {"the program itself", "", "Version: " + Sys::BuildVersion()},
        {"a program without version data", bare, "Version: not found"},
        {"a program file that is gone", Temp.File("gone"), "Version: not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TFormPtr form(c.File.empty() ? Rtl::New<TfrmVKTSplash>() : Rtl::New<TSplashOfFile>(c.File));
        EXPECT_EQ(form->lblVersion->Caption(), c.Expected);
        EXPECT_FALSE(form->lblVersion->Visible());
    }
    EXPECT_EQ(Sys::BuildVersion().empty(), false);
}

TEST_F(Splash, ShowsEachServiceAsTheFrameworkLoadsItAndClosesAfterwards) {
    struct Case {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Services;
        TNames Expected;
    } cases[] = {
        {"three packages",
         {{"Alpha", "TnTestAlpha.bpl"}, {"Beta", "$(Packages)/TnTestBeta.bpl"}, {"Gamma", "TnTestGamma.bpl"}},
         {"Alpha", "Beta", "Gamma"}},
        {"another order, a second name of one class",
         {{"Gamma", "TnTestGamma.bpl"}, {"AlphaTwin", "TnTestAlpha.bpl"}, {"Beta", "TnTestBeta.bpl"}},
         {"Gamma", "AlphaTwin", "Beta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Who else listens to the announcements with these services (the test service Beta does).
        Boot(Config(c.Services, ""));
        const int listeners = AnnouncementHandlers();
        Controller().Shutdown();
        TActionLineWatcher watcher;
        // The package named as a configuration names it, found through the variable of the program's folder.
        Boot(Config(c.Services, "$(Packages)\\VKTSplash.bpl"));
        // Painted at once with each name, though the framework never let the event loop run.
        TNames seen = watcher.Seen;
        if (!seen.empty() && seen.front().empty()) seen.erase(seen.begin());
        EXPECT_EQ(seen, c.Expected);
        // Closed at the end of the start-up, and no longer listening.
        EXPECT_EQ(SplashForm(), nullptr);
        EXPECT_EQ(SplashWindowsShown(), 0);
        EXPECT_EQ(AnnouncementHandlers(), listeners);
        Controller().Shutdown();
    }
}

TEST_F(Splash, UnloadedServicesLeaveTheLineAsItWas) {
    Boot(Config({{"Alpha", "TnTestAlpha.bpl"}, {"Beta", "TnTestBeta.bpl"}}, ""));
    const int handlers = AnnouncementHandlers();
    StartSplashScreen(Nelko().get());
    ASSERT_TRUE(SplashForm());
    EXPECT_TRUE(SplashForm()->Subscribed());
    EXPECT_EQ(AnnouncementHandlers(), handlers + 1);
    EXPECT_EQ(SplashWindowsShown(), 1);
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    struct Step {
        const char* What;
        std::function<void()> Act;
        std::string Expected;
    } steps[] = {
        {"Beta unloaded", [&] { EXPECT_TRUE(manager->UnloadService("Beta")); }, ""},
        {"Gamma registered and loaded", [&] { EXPECT_TRUE(manager->RegisterAndLoadService("Gamma", "TnTestGamma.bpl")); },
         "Gamma"},
        {"Alpha unloaded", [&] { EXPECT_TRUE(manager->UnloadService("Alpha")); }, "Gamma"},
        {"Beta loaded again", [&] { EXPECT_TRUE(manager->RegisterAndLoadService("Beta", "TnTestBeta.bpl")); }, "Beta"},
        {"Gamma unloaded", [&] { EXPECT_TRUE(manager->UnloadService("Gamma")); }, "Beta"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        s.Act();
        EXPECT_EQ(SplashForm()->GetActionText(), s.Expected);
    }
    // The text set directly reads back, and the window goes with its subscription.
    SplashForm()->SetActionText("Starting the instrument");
    EXPECT_EQ(SplashForm()->GetActionText(), "Starting the instrument");
    StopSplashScreen();
    EXPECT_EQ(AnnouncementHandlers(), handlers);
}

TEST_F(Splash, WithoutAPublisherItNamesNothingAndRaisesNothing) {
    ASSERT_EQ(Controller().GetState(), ctrlsStopped);
    ASSERT_FALSE(Nelko()->GetPublisher());
    TActionLineWatcher watcher;
    ASSERT_NO_THROW(StartSplashScreen(nullptr));
    ASSERT_TRUE(SplashForm());
    EXPECT_FALSE(SplashForm()->Subscribed());
    // The framework starts while the window is up: its announcements do not reach the window.
    Boot(Config({{"Alpha", "TnTestAlpha.bpl"}, {"Beta", "TnTestBeta.bpl"}}, ""));
    EXPECT_EQ(SplashForm()->GetActionText(), "");
    for (const std::string& text : watcher.Seen) EXPECT_EQ(text, "");
    const int listeners = AnnouncementHandlers();
    EXPECT_NO_THROW(StopSplashScreen());
    EXPECT_EQ(AnnouncementHandlers(), listeners);
    EXPECT_EQ(SplashForm(), nullptr);
}

TEST_F(Splash, StopWithoutStartDoesNothingAndTwiceFreesTheWindowOnce) {
    EXPECT_NO_THROW(StopSplashScreen());
    EXPECT_EQ(SplashForm(), nullptr);
    int freed = 0;
    struct Step {
        const char* What;
        std::function<void()> Act;
        int Windows, Freed;
    } steps[] = {
        {"started", [&] {
             StartSplashScreen(nullptr);
             Rtl::New<TFreedSignal>(SplashForm(), [&] { ++freed; });
         }, 1, 0},
        {"started again: the first window goes", [&] {
             StartSplashScreen(nullptr);
             Rtl::New<TFreedSignal>(SplashForm(), [&] { ++freed; });
         }, 1, 1},
        {"stopped", [] { StopSplashScreen(); }, 0, 2},
        {"stopped again", [] { StopSplashScreen(); }, 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        ASSERT_NO_THROW(s.Act());
        EXPECT_EQ(SplashWindowsShown(), s.Windows);
        EXPECT_EQ(SplashForm() != nullptr, s.Windows > 0);
        EXPECT_EQ(freed, s.Freed);
    }
}

TEST_F(Splash, TheWindowOpensOverTheMainWindow) {
    std::unique_ptr<UiKit::TForm, TFreeObject> main(Rtl::New<UiKit::TForm>());
    main->SetBounds(40, 30, 900, 700);
    main->Show();
    // Long on show, as a main window is when a splash comes up: placed and framed by the window system.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 200 || (!main->Widget()->windowHandle()->isExposed() && shown.elapsed() < 3000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    UiKit::TScreen::Instance().SetMainForm(main.get());
    StartSplashScreen(nullptr);
    UiKit::TScreen::Instance().ForgetMainForm(main.get());
    ASSERT_TRUE(SplashForm());
    const QRect splash = SplashForm()->Widget()->frameGeometry();
    const QRect window = main->Widget()->frameGeometry();
    EXPECT_LE(std::abs(splash.center().x() - window.center().x()), 1);
    EXPECT_LE(std::abs(splash.center().y() - window.center().y()), 1);
}

TEST_F(Splash, UnloadingThePackageClosesAnOpenWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartSplashScreen(nullptr);
            Rtl::New<TFreedSignal>(SplashForm(), [] { std::fprintf(stderr, "splash window freed\n"); });
            // The package's finalisation runs as the process ends.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "splash window freed");
}
