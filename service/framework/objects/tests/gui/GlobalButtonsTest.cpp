/*
 * Checks the column of global buttons and the stack of visited pages behind the back button.
 * Buttons are described in XML, loaded by the manager and laid out when it gets its parent. From
 * then on the event properties that a page publishes decide which buttons are enabled, and a click
 * either runs the page's property accessor or reaches the program's global event handler. The
 * fixture stands in for the program and records the event names it receives. The navigation test
 * works without the fixture and drives the stack directly through a button and through an action.
 */
#include "service/framework/objects/GlobalButtonMgr.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/views/CUIBaseFra.h"

#include "platform/testsupport/TempFolder.h"

#include <QDir>
#include <QWidget>

#include <fstream>

#include <gtest/gtest.h>

using namespace AppFrameObjects;
using CUIControls::TTntCUIButton;

namespace {

// A page that offers printing: its "OnPrint" property's write accessor prints.
class TPrintingPage : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TPrintingPage, AppFrameBaseViews::TFraCUIBase)
public:
    using AppFrameBaseViews::TFraCUIBase::TFraCUIBase;
    static const Rtl::TPropertyTable& PublishedProperties();
    // Counts runs of the OnPrint accessor, so a test can tell a click that reached the page from
    // one that went to the program.
    int Printed = 0;
    // While this is empty, printing only counts and writes no file.
    std::string PdfFile;
};

const Rtl::TPropertyTable& TPrintingPage::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TPrintingPage>()
            .Add(Rtl::TPropInfo{"OnPrint", Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"), {},
                                [](Rtl::TObject* object, const Rtl::TPropValue&) {
                                    // The cast relies on the table being published by
                                    // TPrintingPage alone, so the object handed in is one of its
                                    // instances.
                                    auto* page = static_cast<TPrintingPage*>(object);
                                    ++page->Printed;
                                    if (!page->PdfFile.empty()) ViewsTest::PrintToPdf(page->PdfFile, "Service report");
                                }})
            .Build();
    return table;
}

// A page without event properties.
class TPlainPage : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TPlainPage, AppFrameBaseViews::TFraCUIBase)
public:
    using AppFrameBaseViews::TFraCUIBase::TFraCUIBase;
};

// Each button covers a case. btnPrint has no Auto attribute, so its caption is automatic and the
// given one is not applied. btnStart names a type and a scheme that do not exist. btnPrint2
// repeats the event of btnPrint. btnCustom has an event that neither page below publishes.
const char* const ButtonsXml = R"(<?xml version="1.0"?>
<DOM>
  <TabSheet Caption="Home" Name="tabHome"/>
  <GlobalButtonMgr>
    <Button Name="btnBack" Auto="0" Caption="Back" Event="OnBack" Type="btBack"/>
    <Button Name="btnPrint" Caption="Ignored" Event="OnPrint" Type="btPrint" Color="csCondAlarm"/>
    <Button Name="btnStart" Auto="0" Caption="Start" Event="OnStart" Type="NoSuchType" Color="csNoSuchScheme"/>
    <Button Name="btnPrint2" Auto="0" Caption="Print again" Event="OnPrint"/>
    <Button Name="btnCustom" Auto="0" Caption="Custom" Event="OnCalibrate"/>
  </GlobalButtonMgr>
</DOM>
)";

class GlobalButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(Temp.File("ui.xml")) << ButtonsXml;
        Main.SetName("MainForm");
    }
    // The order matters. The main form gets its height and is made known to the screen first, as
    // the rows depend on that height. The event handler is bound before SetParent, because
    // building the column already sends OnBack.
    void Build(int mainHeight) {
        Main.SetBounds(0, 0, 1280, mainHeight);
        UiKit::TScreen::Instance().SetMainForm(&Main);
        Manager.LoadFile(Temp.File("ui.xml"));
        Manager.SetOnGlobalEvent(ServiceDefinitions::TGlobalEvent::Bind<&GlobalButtonsTest::Global>(this));
        Manager.SetParent(&Main);
    }
    // Undoes SetMainForm from Build while Main still exists.
    void TearDown() override { UiKit::TScreen::Instance().ForgetMainForm(&Main); }
    void Global(const std::string& name, Rtl::TObject*) { Events.push_back(name); }
    // Returns null for an unknown name. The button that belongs to the GlobalButtonMgr element has
    // an empty name.
    TTntCUIButton* ByName(const char* name) {
        for (TTntCUIButton* b : Manager.Buttons())
            if (b->Name() == name) return b;
        return nullptr;
    }
    // Only for buttons that have an action; btnPrint2 has none and must not be asked about here.
    bool ActionEnabled(const char* button) { return ByName(button)->Action()->Enabled; }
    TnTest::TempFolder Temp;
    UiKit::TForm Main;
    // Declared after Main, so the manager is destroyed while the form holding its column is still
    // there.
    TGlobalButtonMgrUI Manager;
    std::vector<std::string> Events;
};

} // namespace

TEST_F(GlobalButtonsTest, ButtonsAreBuiltInRowsWithTheGeometryOfTheMainFormsHeight) {
    Build(768);
    ASSERT_NE(Manager.Column(), nullptr);
    EXPECT_EQ(Manager.Column()->Width(), 90);
    EXPECT_EQ(Manager.Column()->Color(), 0x02F7F7F7);
    EXPECT_EQ(Manager.Column()->Align(), UiKit::alRight);
    // The GlobalButtonMgr element's own button comes first, in row 1 with the second registered button.
    ASSERT_EQ(Manager.Buttons().size(), 6u);
    TTntCUIButton* own = Manager.Buttons()[0];
    EXPECT_EQ(own->Name(), "");
    struct TRow {
        const char* Name;
        int Top;
    };
    // The four registered buttons take rows 0 to 3. Rows 1 to 3 lie at multiples of 76, that is
    // 76, 152 and 228, while row 0 starts at 5. btnPrint2 is not registered and shares row 3 with
    // btnCustom.
    for (const TRow& r : {TRow{"btnBack", 5}, TRow{"btnPrint", 76}, TRow{"btnStart", 152}, TRow{"btnPrint2", 3 * 76},
                          TRow{"btnCustom", 3 * 76}}) {
        ASSERT_NE(ByName(r.Name), nullptr) << r.Name;
        EXPECT_EQ(ByName(r.Name)->Top(), r.Top) << r.Name;
        EXPECT_EQ(ByName(r.Name)->Left(), 12) << r.Name;
        EXPECT_EQ(ByName(r.Name)->Width(), 68) << r.Name;
    }
    EXPECT_EQ(own->Top(), 76);
    // Attributes: automatic caption decides whether Caption applies; unknown type and scheme names.
    EXPECT_EQ(ByName("btnBack")->Caption(), "Back");
    EXPECT_NE(ByName("btnPrint")->Caption(), "Ignored");
    EXPECT_EQ(ByName("btnPrint")->ButtonType(), CUIControls::btPrint);
    EXPECT_EQ(ByName("btnPrint")->GetCUI()->ColorScheme(), CUIControls::csCondAlarm);
    // An unknown type falls back to btCustom. An unknown scheme leaves the same colours as on
    // btnCustom, which names none.
    EXPECT_EQ(ByName("btnStart")->ButtonType(), CUIControls::btCustom);
    EXPECT_EQ(ByName("btnStart")->GetCUI()->ColorScheme(), ByName("btnCustom")->GetCUI()->ColorScheme());
    // The first registration of an event wins; the second button is still in the column.
    EXPECT_EQ(Manager.GetGlobalButton("OnPrint"), ByName("btnPrint"));
    // Six buttons exist, but the element's own button and the repeated OnPrint are not registered,
    // which leaves four.
    EXPECT_EQ(Manager.ButtonList().size(), 4u);
    // Without an action the second print button does not follow the active page.
    EXPECT_EQ(ByName("btnPrint2")->Action(), nullptr);
    EXPECT_EQ(ByName("btnPrint")->Action()->Name(), "actbtnPrint");
    // The back button was handed to the framework once the column was built.
    EXPECT_EQ(Events, (std::vector<std::string>{"OnBack"}));
    Main.Show();
    ViewsTest::Shot(Main, "global-buttons");
}

TEST_F(GlobalButtonsTest, TheTallMainFormMovesTheRowsDownAndApart) {
    Build(1024);
    // Everything starts 68 lower and the rows are 14 + 68 = 82 apart, which gives 73, 150 and 232
    // where the lower form has 5, 76 and 152.
    EXPECT_EQ(ByName("btnBack")->Top(), 68 + 5);
    EXPECT_EQ(ByName("btnPrint")->Top(), 68 + 1 * (14 + 68));
    EXPECT_EQ(ByName("btnStart")->Top(), 68 + 2 * (14 + 68));
}

TEST_F(GlobalButtonsTest, TheActiveFramesEventPropertiesEnableButtonsAndAClickRunsTheAccessor) {
    Build(768);
    TPlainPage plain;
    // A page without commands of its own: the program's buttons still work, the page's stay off.
    Manager.QueryGLobalButton(&plain, false);
    EXPECT_TRUE(ActionEnabled("btnStart"));
    EXPECT_TRUE(ActionEnabled("btnBack"));
    for (const char* b : {"btnPrint", "btnCustom"}) EXPECT_FALSE(ActionEnabled(b)) << b;
    // Build has already recorded OnBack; without this the comparison below would see two events.
    Events.clear();
    ByName("btnStart")->Click();
    EXPECT_EQ(Events, (std::vector<std::string>{"OnStart"}));
    // Compared with the call above, the second argument turns off only the back button; the start
    // button stays on.
    Manager.QueryGLobalButton(&plain, true);
    EXPECT_FALSE(ActionEnabled("btnBack")); // the first page: no way back yet
    EXPECT_TRUE(ActionEnabled("btnStart"));

    TPrintingPage page;
    Manager.QueryGLobalButton(&page, true);
    EXPECT_TRUE(ActionEnabled("btnPrint"));
    EXPECT_TRUE(ActionEnabled("btnStart"));
    EXPECT_FALSE(ActionEnabled("btnBack")); // the first frame: no way back yet
    EXPECT_FALSE(ActionEnabled("btnCustom"));
    // Making the page the current object enables the back button, which the query before had left
    // off.
    Manager.SetInterfacedObject(&page);
    EXPECT_TRUE(ActionEnabled("btnBack"));
    // Set before the click, because the accessor writes the file while the click is handled.
    page.PdfFile = Temp.File("print.pdf");
    ByName("btnPrint")->Click();
    EXPECT_EQ(page.Printed, 1);
    EXPECT_EQ(ViewsTest::PdfText(page.PdfFile), "Service report");
    Events.clear();
    // OnStart is not among the page's properties, so the click goes to the program's handler and
    // the page's print count stays at 1.
    ByName("btnStart")->Click();
    EXPECT_EQ(Events, (std::vector<std::string>{"OnStart"}));
    EXPECT_EQ(page.Printed, 1);

    // Changing to a page without OnPrint turns the print button off again, so the state is worked
    // out anew for each page.
    Manager.SetInterfacedObject(&plain);
    EXPECT_FALSE(ActionEnabled("btnPrint"));
    EXPECT_TRUE(ActionEnabled("btnStart"));
}

TEST(NavigationTest, BackButtonFollowsTheStackAndACaptionIsPushedOnce) {
    UiKit::TForm form;
    auto* pc = Rtl::New<UiKit::TPageControl>(&form);
    pc->SetParent(&form);
    // Each tab is owned by the page control, so the test deletes none of them.
    auto tab = [&](const char* caption) {
        auto* t = Rtl::New<UiKit::TTabSheet>(pc);
        t->SetPageControl(pc);
        t->SetCaption(caption);
        return t;
    };
    UiKit::TTabSheet* a = tab("A");
    UiKit::TTabSheet* b = tab("B");
    UiKit::TTabSheet* c = tab("C");
    TTntCUIButton back;
    TNavigationMgr nav;
    // Hands over the button to control. With nothing on the stack it is disabled at once.
    nav.Update(&back);
    EXPECT_FALSE(back.Enabled());
    nav.PushTab(a);
    EXPECT_FALSE(back.Enabled()); // the first push leaves it disabled
    nav.PushTab(b);
    EXPECT_TRUE(back.Enabled());
    nav.PushTab(a); // the same caption again: not pushed
    EXPECT_EQ(nav.Depth(), 2u);
    // Moves to a page that was never pushed, so that the return to B can be told from standing
    // still.
    pc->SetActivePageIndex(2);
    EXPECT_EQ(pc->ActivePage(), c);
    back.Click();
    EXPECT_EQ(pc->ActivePage(), b);
    EXPECT_EQ(nav.Captions(), (std::vector<std::string>{"A"}));
    // Only A is left, yet the button is on, whereas the first push left it off at the same depth.
    // One more step back is possible, and it empties the stack.
    EXPECT_TRUE(back.Enabled());
    back.Click();
    EXPECT_EQ(pc->ActivePage(), a);
    EXPECT_FALSE(back.Enabled());
    back.Click(); // empty: nothing
    EXPECT_EQ(pc->ActivePage(), a);

    CXControls::TCXAction action;
    TNavigationMgr byAction;
    // Here the stack drives an action instead of a button. One push of the same tab after the
    // other then counts twice, giving a depth of 2.
    byAction.Update(&action);
    EXPECT_FALSE(action.Enabled);
    byAction.PushTab(a);
    byAction.PushTab(a); // without a button the caption is not tested
    EXPECT_EQ(byAction.Depth(), 2u);
    EXPECT_TRUE(action.Enabled);
}
