/*
 * Checks how the frame manager turns a user interface XML file into page controls, tabs and
 * frames, and how the form manager, the form collection and the framework's start-up work with the
 * result. The fixture writes the XML into a temporary folder and registers the page classes,
 * because frames are created from the class names in the file. The tests do not construct those
 * pages themselves, so the probe page reports starts and activations through a static log that the
 * tests compare. Failures arrive in two places: the manager's OnError event and the log of a
 * headless form host. Later tests resize the main form to check tab widths and scrolling.
 */
#include "service/framework/objects/FrameManager.h"
#include "service/framework/objects/GlobalButtonMgr.h"

#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/base/ApplicationFramework.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/framework/views/CUIBaseFrm.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Buttons.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <fstream>

#include <gtest/gtest.h>

using namespace AppFrameObjects;
using AppFrameBaseViews::TFraCUIBase;
using UiKit::TTabSheet;

namespace {

// A page that counts its starts and activations.
class TProbePage : public TFraCUIBase {
    TN_CLASS(TProbePage, TFraCUIBase)
public:
    // Ids start at 1 and run on from test to test, since the counter is never reset; tests must
    // look an id up instead of expecting a fixed number.
    explicit TProbePage(Rtl::TComponent* owner) : TFraCUIBase(owner), Id(++Made) {}
    // Offers printing, so that the global buttons follow it.
    static const Rtl::TPropertyTable& PublishedProperties() {
        // The write accessor does nothing. What matters is that the property exists. The table is
        // built on the first call and shared by all pages of the class.
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TProbePage>()
                .Add(Rtl::TPropInfo{"OnPrint", Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"), {},
                                    [](Rtl::TObject*, const Rtl::TPropValue&) {}})
                .Build();
        return table;
    }
    // Static, because the manager creates the pages and a test has no instance at hand. A page
    // started before it has a tab logs its id, as in "start 3"; one started later logs the tab, as
    // in "start tabChecks". SetUp empties the log for each test.
    static inline std::vector<std::string> Log;
    static inline int Made = 0;
    const int Id;
    // Immediate starts come before the frame has its tab.
    void StartUp() override { Log.push_back("start " + (Parent() ? Parent()->Name() : std::to_string(Id))); }
    // Needs the parent tab, unlike StartUp, so it may run only once the frame has been placed. The
    // suffix tells an activation with a sender from one with a null sender.
    void DoActivate(Rtl::TObject* sender) override {
        Log.push_back("show " + Parent()->Name() + (sender ? " by sender" : ""));
    }
};

// A page with a control placed beyond the window that shows it, and one laid out by alignment.
class TBigPage : public TFraCUIBase {
    TN_CLASS(TBigPage, TFraCUIBase)
public:
    explicit TBigPage(Rtl::TComponent* owner) : TFraCUIBase(owner) {
        SetBounds(0, 0, 1000, 800);
        auto* placed = Rtl::New<UiKit::TPanel>(this);
        placed->SetParent(this);
        // Its far corner lies at 600 + 300 = 900 and 500 + 200 = 700. The scrolling test uses
        // these two numbers as the least size the page must keep.
        placed->SetBounds(600, 500, 300, 200);
        auto* aligned = Rtl::New<UiKit::TPanel>(this);
        aligned->SetParent(this);
        aligned->SetHeight(40);
        // Takes its place and width from the bottom edge of the page, so only the height was set.
        aligned->SetAlign(UiKit::alBottom);
    }
};

// Throws while it is being started. The manager is expected to survive this, keep the frame in its
// tab and leave it marked as not started.
class TFailingPage : public TFraCUIBase {
    TN_CLASS(TFailingPage, TFraCUIBase)
public:
    using TFraCUIBase::TFraCUIBase;
    void StartUp() override { throw Rtl::Exception("no instrument"); }
};

// Registers the page classes for as long as the object lives, so that the Frame attributes in the
// XML can be resolved by name. TNoSuchPage is left out on purpose: it stands for a class the
// manager cannot find.
struct TPageClasses {
    TPageClasses() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TProbePage>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TFailingPage>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TBigPage>());
    }
    ~TPageClasses() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TProbePage>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TFailingPage>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TBigPage>());
    }
};

// The order of attributes is part of the test data. Only tabChecks names its StartUpMode before
// its Frame, and only its page is started late; tabLate and tabNewMessages carry the same mode
// after the Frame and start at once. TabTrace is the tab that depends on the logged-in user, and
// the last two tabs fail in different ways. The button at the end must not turn into a tab.
const char* const UiXml = R"(<?xml version="1.0"?>
<DOM>
  <PageControl Caption="Service" Name="PageService">
    <TabSheet Caption="Overview" Name="tabOverview" Frame="TProbePage"/>
    <TabSheet Caption="Checks" Name="tabChecks" Active="1" StartUpMode="sumOnTabActivation" Frame="TProbePage"/>
    <TabSheet Caption="Late" Name="tabLate" Frame="TProbePage" StartUpMode="sumOnTabActivation"/>
  </PageControl>
  <PageControl Caption="Messages" Name="PageMessage" Active="1">
    <TabSheet Caption="New" Name="tabNewMessages" Frame="TProbePage" StartUpMode="sumOnTabActivation"/>
    <TabSheet Caption="History" Name="tabHistory" Frame="TProbePage"/>
  </PageControl>
  <TabSheet Caption="Trace" Name="TabTrace" Frame="TProbePage"/>
  <TabSheet Caption="Broken" Name="tabBroken" Frame="TNoSuchPage"/>
  <TabSheet Caption="Failing" Name="tabFailing" Frame="TFailingPage"/>
  <GlobalButtonMgr>
    <Button Name="btnBack" Caption="Back" Event="OnBack"/>
  </GlobalButtonMgr>
</DOM>
)";

class FrameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        TProbePage::Log.clear();
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a test loads it.
        std::ofstream(Temp.File("ui.xml")) << UiXml;
        Main.SetClientSize(900, 600);
        // Created with Main as its owner, which is why the fixture keeps a plain pointer and does
        // not delete it.
        Panel = Rtl::New<UiKit::TPanel>(&Main);
        Panel->SetName("pnlMain");
        Panel->SetParent(&Main);
        Panel->SetAlign(UiKit::alClient);
    }
    // Resets only the machine root. A test that also redirects the user root has to put that one
    // back itself.
    void TearDown() override { Settings::SetFolder(Settings::TRootKey::LocalMachine, ""); }
    static void Machine(const char* key, const char* name, const std::string& value) {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        store.OpenKey(key, true);
        store.WriteString(name, value);
    }
    // Both parents are set before LoadFile, since the pages are built inside the parent during the
    // load. The tests that load a file of their own keep to this order.
    void Load(TFrameManager& manager) {
        manager.SetParentCtrl(&Main);
        manager.SetParent(Panel);
        manager.LoadFile(Temp.File("ui.xml"));
    }
    std::vector<std::string> Captions(UiKit::TPageControl* pc) {
        std::vector<std::string> captions;
        for (int i = 0; i < pc->PageCount(); ++i) captions.push_back(pc->Pages(i)->Caption());
        return captions;
    }
    TnTest::TempFolder Temp;
    // Declared before Main and therefore destroyed after it: the classes stay registered until the
    // form and the components it owns are gone.
    TPageClasses Classes;
    UiKit::TForm Main;
    UiKit::TPanel* Panel = nullptr;
    // Collects the lines reported to the form host, so that a test can look for an exception
    // message without a dialog.
    BaseRuntime::QblForms::THeadlessFormHost Host{[this](const std::string& line) { HostLog.push_back(line); }};
    // Takes the address of Host, so it has to be declared after it; it is then also destroyed
    // first.
    BaseRuntime::QblForms::TFormHostRegistration HostRegistration{&Host};
    std::vector<std::string> HostLog;
};

} // namespace

TEST_F(FrameManagerTest, UserInterfaceXmlBuildsNestedPagesWithCaptionsNamesActiveTabsAndStartModes) {
    TFrameManager manager;
    std::vector<std::string> errors;
    struct TErrors {
        std::vector<std::string>* Out;
        void Report(Rtl::TObject*, const std::string& msg, const std::string&, const std::string& provider,
                    const std::vector<std::string>& params) {
            // Records the message as it arrives, with its placeholder unfilled, and adds the first
            // parameter in brackets: "FrameManager: Could not load UI Frame : %s [TNoSuchPage]".
            Out->push_back(provider + ": " + msg + " [" + (params.empty() ? "" : params[0]) + "]");
        }
    } sink{&errors};
    // Bound before Load, because the error about the unknown class is reported while the file is
    // being loaded.
    manager.OnError = ServiceDefinitions::TErrorEvent::Bind<&TErrors::Report>(&sink);
    Load(manager);
    UiKit::TPageControl* mainPc = manager.MainPageControl();
    ASSERT_NE(mainPc, nullptr);
    EXPECT_EQ(mainPc->TabHeight(), 27);
    EXPECT_EQ(manager.MainPageControl()->Font()->Name(), "@Arial Unicode MS");
    // The research tab is gone for the ordinary user (no LoggedInUser at all).
    EXPECT_EQ(Captions(mainPc), (std::vector<std::string>{"Service", "Messages", "Broken", "Failing"}));
    // The second page is active because the XML marks it with Active="1"; without regard to that
    // mark the first one would be expected.
    EXPECT_EQ(mainPc->ActivePage()->Name(), "PageMessage");
    TTabSheet* checks = manager.FindTab("tabChecks");
    ASSERT_NE(checks, nullptr);
    // Each page control keeps an active tab of its own. This one is set although the page that
    // holds it is not the one showing.
    EXPECT_EQ(checks->PageControl()->ActivePage(), checks);
    EXPECT_EQ(Captions(checks->PageControl()), (std::vector<std::string>{"Overview", "Checks", "Late"}));
    EXPECT_EQ(manager.FindTab("TabTrace"), nullptr);
    // The outer page is entered in the list before the tabs nested in it.
    EXPECT_EQ(manager.TabList().front().first, "PageService");
    // Two page controls, their three and two nested tabs, and the tabs Broken and Failing make 2 +
    // 5 + 2 = 9. The removed TabTrace is not counted, while a tab whose frame could not be made
    // is.
    EXPECT_EQ(manager.TabList().size(), 9u);
    // Immediate starts at creation in document order; "Frame" before "StartUpMode" still starts at once; the
    // global buttons' attributes reach no tab.
    auto idOf = [&](const char* tab) {
        // Reads the id from the frame that the tab really holds, as ids depend on how many pages
        // earlier tests have made.
        return std::to_string(dynamic_cast<TProbePage*>(manager.GetActiveFrame(manager.FindTab(tab)))->Id);
    };
    // Four immediate starts and one activation; tabChecks is the probe page missing from the
    // starts. The assertion stops the test here if the count is off, since the lines below index
    // into the log.
    ASSERT_EQ(TProbePage::Log.size(), 5u) << testing::PrintToString(TProbePage::Log);
    EXPECT_EQ(TProbePage::Log[0], "start " + idOf("tabOverview"));
    EXPECT_EQ(TProbePage::Log[1], "start " + idOf("tabLate"));
    EXPECT_EQ(TProbePage::Log[2], "start " + idOf("tabNewMessages"));
    EXPECT_EQ(TProbePage::Log[3], "start " + idOf("tabHistory"));
    // The active page's frame is activated once the tabs are built.
    EXPECT_EQ(TProbePage::Log[4], "show tabNewMessages by sender");
    auto* deferred = dynamic_cast<TProbePage*>(manager.GetActiveFrame(manager.FindTab("tabChecks")));
    EXPECT_FALSE(deferred->Started);
    EXPECT_EQ(manager.FindTab("btnBack"), nullptr);
    // Only the unknown class is reported through OnError. The exception thrown by TFailingPage
    // goes to the form host's log instead, which is checked next.
    EXPECT_EQ(errors, (std::vector<std::string>{"FrameManager: Could not load UI Frame : %s [TNoSuchPage]"}));
    ASSERT_EQ(HostLog.size(), 1u);
    EXPECT_NE(HostLog[0].find("Exception in FrameFactory: no instrument"), std::string::npos);
    // The innermost visible frame is the active one, activated (and started, being deferred) on the first show.
    auto* active = dynamic_cast<TProbePage*>(manager.ActiveFrame);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Parent()->Name(), "tabNewMessages");
    EXPECT_TRUE(active->Active());
    EXPECT_TRUE(active->Started);
    // The frame whose start failed is still found in its tab and merely stays unstarted.
    auto* failing = dynamic_cast<TFraCUIBase*>(manager.GetActiveFrame(manager.FindTab("tabFailing")));
    ASSERT_NE(failing, nullptr);
    EXPECT_FALSE(failing->Started);

    Main.Show();
    ViewsTest::Shot(Main, "frame-manager");
    // Every page control the manager built shares its width out among its tabs, also after a resize, instead of
    // the kit's narrow default that cuts longer captions.
    auto spread = [](UiKit::TPageControl* pc) {
        // The width left between the two edges, divided evenly among the pages; the integer
        // division drops the remainder.
        return (pc->Width() - 2 * UiKit::TPageControl::EdgeHeight) / pc->PageCount();
    };
    // Belongs to the Service page while Messages is showing, so the checks below also cover a page
    // control that is hidden during the resize.
    UiKit::TPageControl* nested = checks->PageControl();
    EXPECT_GT(mainPc->Width(), 600);
    EXPECT_EQ(mainPc->TabWidth(), spread(mainPc));
    EXPECT_EQ(nested->TabWidth(), spread(nested));
    Main.SetClientSize(500, 600);
    EXPECT_EQ(mainPc->TabWidth(), spread(mainPc));
    // An upper bound that does not rely on the formula above: four main pages in 500 pixels get at
    // most 125 each.
    EXPECT_LE(mainPc->TabWidth(), 500 / 4);
    EXPECT_EQ(nested->TabWidth(), spread(nested));
}

TEST_F(FrameManagerTest, ResearchTabsShowForAutoLoginAndTheSecondAccountOnly) {
    // Shown is the expected answer both of MaySeeResearchTabs and of the tab's presence after a
    // load.
    struct TCase {
        const char* User;
        const char* Second;
        bool Shown;
    };
    // AutoLogin sees the tab even with no second account set. Otherwise the user must be the
    // second account: Technician against Expert fails, Expert against Expert passes, and an empty
    // user does not match Expert.
    for (const TCase& c : {TCase{"Technician", "Expert", false}, TCase{"AutoLogin", "", true},
                           TCase{"Expert", "Expert", true}, TCase{"", "Expert", false}}) {
        // Stored before the manager loads the file, because the decision falls while the tabs are
        // built.
        Machine(ApplicationSettingsKey, LoggedInUserValue, c.User);
        Machine(ServiceAccountsKey, SecondAccountValue, c.Second);
        EXPECT_EQ(MaySeeResearchTabs(), c.Shown) << c.User;
        // Each case gets its own form and manager, so that no tab of the case before can be found.
        UiKit::TForm main;
        auto* panel = Rtl::New<UiKit::TPanel>(&main);
        panel->SetParent(&main);
        TFrameManager manager;
        manager.SetParent(panel);
        manager.LoadFile(Temp.File("ui.xml"));
        EXPECT_EQ(manager.FindTab("TabTrace") != nullptr, c.Shown) << c.User;
    }
}

TEST_F(FrameManagerTest, FindTabsWithSenderRunsTheHandlersAndRecordsOnlyTheFirstStep) {
    TFrameManager manager;
    Load(manager);
    // Notes which page is active at the moment of each call. This shows the timing: the
    // deactivation handler still sees the old page, the activation handler already the new one.
    // The word "find" is added when the findTab flag is set.
    struct TNav {
        std::vector<std::string> Events;
        void Deactivated(Rtl::TComponent* frame, AppFrameBase::TFramePageControl* pc, bool& findTab) {
            Events.push_back(std::string("off ") + (findTab ? "find " : "") + pc->ActivePage()->Name());
        }
        void Activated(Rtl::TComponent* frame, AppFrameBase::TFramePageControl* pc, bool& findTab) {
            Events.push_back(std::string("on ") + (findTab ? "find " : "") + pc->ActivePage()->Name());
        }
    } nav;
    manager.OnDeActivatedFrame = AppFrameBase::TOnNavEvent::Bind<&TNav::Deactivated>(&nav);
    manager.OnActivatedFrameAfter = AppFrameBase::TOnNavEvent::Bind<&TNav::Activated>(&nav);
    // Loading has already logged starts and an activation; from here on the log holds only what
    // FindTabs causes.
    TProbePage::Log.clear();

    manager.FindTabs("PageService", &Main); // no "/": nothing
    EXPECT_TRUE(nav.Events.empty());
    EXPECT_EQ(manager.MainPageControl()->ActivePage()->Name(), "PageMessage");

    // Two steps, each with a pair of events. Going from PageMessage to PageService comes without
    // the findTab flag, going from tabChecks to tabLate comes with it. A handler can therefore
    // record the first step alone, so that one step back undoes the whole jump.
    manager.FindTabs("PageService/tabLate", &Main);
    EXPECT_EQ(nav.Events, (std::vector<std::string>{"off PageMessage", "on PageService", "off find tabChecks",
                                                     "on find tabLate"}));
    EXPECT_EQ(manager.MainPageControl()->ActivePage()->Name(), "PageService");
    EXPECT_EQ(manager.FindTab("tabLate")->PageControl()->ActivePage()->Name(), "tabLate");
    // The active frame has moved down to the innermost tab of the path.
    EXPECT_EQ(dynamic_cast<TProbePage*>(manager.ActiveFrame)->Parent()->Name(), "tabLate");
    // The deferred page started on its first showing, once.
    EXPECT_EQ(std::count(TProbePage::Log.begin(), TProbePage::Log.end(), "start tabChecks"), 1);

    // Without sender: no change events, the page is shown as found.
    nav.Events.clear();
    TProbePage::Log.clear();
    // The slash at the end adds no further step. With no sender given, the pages are activated
    // with a null one, so the log entries below lack "by sender".
    manager.FindTabs("PageMessage/tabHistory/");
    EXPECT_TRUE(nav.Events.empty());
    EXPECT_EQ(manager.MainPageControl()->ActivePage()->Name(), "PageMessage");
    // A tab that holds a page control gives the last frame found below it.
    EXPECT_EQ(TProbePage::Log, (std::vector<std::string>{"show tabHistory", "show tabHistory"}));
}

TEST_F(FrameManagerTest, PopUpFormsDisableTheMainPanelAndReEnableOnlyWhatWasEnabled) {
    // The screen keeps referring to the fixture's form until ForgetMainForm at the end of the
    // test.
    UiKit::TScreen::Instance().SetMainForm(&Main);
    auto* enabled = Rtl::New<UiKit::TBitBtn>(&Main);
    enabled->SetParent(Panel);
    auto* disabled = Rtl::New<UiKit::TBitBtn>(&Main);
    disabled->SetParent(Panel);
    disabled->SetEnabled(false);
    auto* box = Rtl::New<UiKit::TPanel>(&Main);
    box->SetParent(Panel);
    // Sits one level deeper than the other buttons, to show that disabling reaches through a
    // nested panel.
    auto* inner = Rtl::New<UiKit::TBitBtn>(&Main);
    inner->SetParent(box);
    Main.Show();
    // Declared before the two dialogs, so it is still there when they are destroyed.
    TFormMgr forms;
    forms.MainPanel = Panel;
    AppFrameBaseViews::TfrmCUIDialog first, second;
    first.SetName("First");
    second.SetName("Second");
    auto* firstButton = Rtl::New<UiKit::TBitBtn>(&first);
    firstButton->SetParent(first.pnlBack);

    forms.ShowForm(&first);
    EXPECT_FALSE(enabled->Enabled());
    EXPECT_FALSE(inner->Enabled());
    EXPECT_TRUE(firstButton->Enabled());
    // One pop-up gives two entries. The count stays one above the number of open pop-ups all the
    // way through: 3 with both open, and 1 once they are closed.
    EXPECT_EQ(forms.Forms().Count(), 2);
    forms.ShowForm(&second); // the first pop-up goes under
    EXPECT_FALSE(firstButton->Enabled());
    EXPECT_EQ(forms.Forms().Count(), 3);
    // Uncovers only the layer directly below: the first dialog works again, while the main panel
    // stays disabled until that dialog is closed too.
    forms.HideForm(&second);
    EXPECT_TRUE(firstButton->Enabled());
    EXPECT_FALSE(enabled->Enabled());
    first.Close(); // closing runs the manager's close handler
    EXPECT_EQ(forms.Forms().Count(), 1);
    EXPECT_TRUE(enabled->Enabled());
    EXPECT_TRUE(inner->Enabled());
    EXPECT_FALSE(disabled->Enabled()); // disabled before, stays so
    UiKit::TScreen::Instance().ForgetMainForm(&Main);
}

TEST(FormCollectionTest, PositionsFollowAddFindStepAndRemove) {
    TFormCollection c;
    UiKit::TForm a, b, d;
    EXPECT_EQ(c.CurrentForm(), nullptr);
    c.Add("a", &a);
    c.Add("b", &b);
    c.Add("d", &d);
    // Adding makes the new entry current, so after three additions the position is the last index,
    // 2.
    EXPECT_EQ(c.Position(), 2);
    c.Add("a", &a); // present: becomes current, not added
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Position(), 0);
    // At the first entry a step back changes nothing.
    c.Prev();
    EXPECT_EQ(c.Position(), 0);
    // From 0 the three steps give 1, 2 and again 2: stepping stops at the last entry and does not
    // wrap round.
    c.Next();
    c.Next();
    c.Next();
    EXPECT_EQ(c.Position(), 2);
    // A search without a hit leaves the position where it was.
    EXPECT_EQ(c.Find("x"), nullptr);
    EXPECT_EQ(c.Position(), 2);
    // The order is a, b, d with d current at 2. Removing index 0 leaves b at 0 and d at 1 and
    // makes b current, so the position does not follow d to its new index.
    c.RemoveForm("a"); // below the position: the position moves to the removed index
    EXPECT_EQ(c.Position(), 0);
    c.RemoveForm("d"); // at or above: one less
    EXPECT_EQ(c.Position(), 0);
    EXPECT_EQ(c.CurrentForm()->Form, &b);
    // One entry, b, was still current before this call, so the null result comes from Reset and
    // not from an empty collection.
    c.Reset();
    EXPECT_EQ(c.CurrentForm(), nullptr);
}

TEST_F(FrameManagerTest, InitializeUserInterfaceBuildsPagesButtonsAndAlarmsWithTheManagersOfThePackages) {
    // The framework's start-up is run with the user root redirected as well, which the fixture
    // does not do; the last line of the test resets it.
    Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
    {
        // The framework is not handed a file name: it finds the user interface file through this
        // stored value. The block closes the store before the framework starts.
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        store.OpenKey("\\Software\\Veltra Diagnostics\\QTR\\Application Settings", true);
        store.WriteString("Configuration Datas UI", Temp.File("ui.xml"));
    }
    UiKit::TScreen::Instance().SetMainForm(&Main);
    {
        // Kept in a block so that the framework is destroyed before the alarm manager is freed and
        // the screen forgets the main form.
        AppFrameBase::TApplicationFramework framework;
        framework.MainForm = &Main;
        framework.InitializeUserInterface();
        AppFrameBase::TApplicationFrameworkController& c = *framework.Controller();
        // The controller holds its managers under more general types. The casts prove that the
        // classes of this package were created for them.
        auto* frames = dynamic_cast<TFrameManager*>(c.FrameManager);
        auto* buttons = dynamic_cast<TGlobalButtonMgrUI*>(c.GlobalButtonMgr);
        auto* nav = dynamic_cast<TNavigationMgr*>(c.NavigationMgr);
        ASSERT_NE(frames, nullptr);
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(nav, nullptr);
        ASSERT_NE(dynamic_cast<TFormMgr*>(c.FormMgr), nullptr);
        ASSERT_NE(c.AlarmMgrUI, nullptr);
        EXPECT_EQ(c.FormMgr->MainPanel, Panel);
        EXPECT_EQ(frames->MainPageControl()->ActivePage()->Name(), "PageMessage");
        // The form manager and the frame manager have to agree on the active frame after start-up.
        EXPECT_EQ(c.FormMgr->ActiveFrame, frames->ActiveFrame);
        auto* back = dynamic_cast<CUIControls::TTntCUIButton*>(buttons->GetGlobalButton("OnBack"));
        ASSERT_NE(back, nullptr);
        // Nothing has been left yet, so there is no page to go back to.
        EXPECT_FALSE(back->Enabled());

        // The alarm strip's path: the first step is remembered for the way back, once per caption.
        frames->FindTabs("PageService/tabLate", &Main);
        EXPECT_EQ(frames->MainPageControl()->ActivePage()->Name(), "PageService");
        // The path has two steps but the depth is 1: only the change between the main pages is
        // recorded. The caption kept is that of the page left, Messages, not of the one reached.
        EXPECT_EQ(nav->Depth(), 1u);
        EXPECT_EQ(nav->Captions(), (std::vector<std::string>{"Messages"}));
        EXPECT_TRUE(back->Enabled());
        Main.Show();
        ViewsTest::Shot(Main, "service-main-window");
        // Goes back to the remembered page and takes it off the stack, which disables the button
        // again.
        back->Click();
        EXPECT_EQ(frames->MainPageControl()->ActivePage()->Name(), "PageMessage");
        EXPECT_EQ(nav->Depth(), 0u);
        EXPECT_FALSE(back->Enabled());
        framework.ShutDown();
    }
    // The alarm manager is one shared instance that is freed separately from the framework; left
    // alive, it would carry over into the next test.
    AppFrameBase::TAlarmMgr::FreeInstance();
    UiKit::TScreen::Instance().ForgetMainForm(&Main);
    Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
}

TEST_F(FrameManagerTest, APageLargerThanItsTabScrollsInsteadOfBeingCutAndStaysTheTabsControl) {
    std::ofstream(Temp.File("big.xml")) << R"(<?xml version="1.0"?>
<DOM>
  <PageControl Caption="Service" Name="PageService" Active="1">
    <TabSheet Caption="Big" Name="tabBig" Active="1" Frame="TBigPage"/>
  </PageControl>
</DOM>
)";
    TFrameManager manager;
    manager.SetParentCtrl(&Main);
    manager.SetParent(Panel);
    manager.LoadFile(Temp.File("big.xml"));
    UiKit::TTabSheet* tab = manager.FindTab("tabBig");
    ASSERT_NE(tab, nullptr);
    // Starts at the outermost page control and still gets the page two levels down, as the lookup
    // follows the active tabs inwards.
    auto* page = dynamic_cast<TBigPage*>(manager.GetActiveFrame(manager.MainPageControl()));
    ASSERT_NE(page, nullptr);
    // For the component tree the page is a direct child of its tab, although its widget sits
    // inside a scroll area. Code that asks a frame for its parent depends on this.
    EXPECT_EQ(page->Parent(), tab);
    auto* area = tab->Widget()->findChild<QScrollArea*>("FrameScrollArea");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget(), page->Widget());
    // Both sides are smaller than the 900 by 700 that the placed panel of TBigPage needs.
    Main.SetClientSize(500, 400);
    Main.Show();
    // Lets Qt deliver the pending resize and layout events; the scroll ranges read below would
    // otherwise be stale.
    QApplication::processEvents();
    // Smaller than the page: scroll bars, and the page keeps its size.
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    // A maximum above 0 means that part of the page lies outside the viewport and can be scrolled
    // to.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(page->Widget()->width(), 900);
    EXPECT_GE(page->Widget()->height(), 700);
    ViewsTest::Shot(Main, "frame-manager-scrolled");
    // Larger: no scroll bars, and the page fills the tab.
    Main.SetClientSize(1100, 900);
    // At 1100 by 900 the form is larger than the page, so after the layout has run both scroll
    // ranges must drop to 0.
    QApplication::processEvents();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page->Widget()->width(), area->viewport()->width());
}

TEST_F(FrameManagerTest, APageLaidOutByAlignmentAloneFollowsItsTabWithoutScrolling) {
    std::ofstream(Temp.File("probe.xml")) << R"(<?xml version="1.0"?>
<DOM>
  <PageControl Caption="Service" Name="PageService" Active="1">
    <TabSheet Caption="Probe" Name="tabProbe" Active="1" Frame="TProbePage"/>
  </PageControl>
</DOM>
)";
    // TProbePage places no control at fixed coordinates, so nothing sets a least size that could
    // call for scroll bars.
    TFrameManager manager;
    manager.SetParentCtrl(&Main);
    manager.SetParent(Panel);
    manager.LoadFile(Temp.File("probe.xml"));
    UiKit::TTabSheet* tab = manager.FindTab("tabProbe");
    ASSERT_NE(tab, nullptr);
    auto* area = tab->Widget()->findChild<QScrollArea*>("FrameScrollArea");
    ASSERT_NE(area, nullptr);
    // Far smaller than the form's starting size of 900 by 600, and still no scroll range may
    // appear: the page has to shrink with its tab.
    Main.SetClientSize(300, 200);
    Main.Show();
    QApplication::processEvents();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
}
