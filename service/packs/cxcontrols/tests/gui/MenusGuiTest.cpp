/*
 * Drives pop-up menus and information cards with synthetic Qt events and checks their layout,
 * selection, closing and which events still reach the control beneath. While a popup is shown, the
 * application message hook sees input meant for other widgets first; it may close the popup, and
 * swallows the event or lets it go on, which the counters of Target reveal. A Popup call on a menu
 * already shown is ignored, so the tests close it before showing it elsewhere. CardFixture builds
 * on MenuFixture for the cards, which share Popup, Control and CloseControl with the menu.
 */
#include "service/packs/cxcontrols/ApplicationMessageHook.h"
#include "service/packs/cxcontrols/CXMenus.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/StdCtrls.h"
#include "qt/apphost/AppHostQt.h"
#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace MenusGuiTests {

using namespace CXControls;

using namespace CxGuiTestAids;

void Mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton b = Qt::LeftButton) {
    // Qt reports here what is still held after the event: nothing for a release or a plain move,
    // the button itself for a press. A move has no causing button either.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : b;
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), type == QEvent::MouseMove ? Qt::NoButton : b,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A release at a screen point, given to the widget under test.
void ReleaseAt(QWidget* w, QPoint global) {
    // The point may lie outside w. Receiver and position then disagree, which lets a test check
    // that the popup judges by the screen point.
    const QPoint local = w->mapFromGlobal(global);
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct MenuFixture : ::testing::Test {
    void SetUp() override {
        // A hook left by an earlier test would bring its registrations along, so the fixture
        // begins without one.
        DestroyApplicationMessageHook();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(40, 40, 500, 400);
        Target = Rtl::New<TCountingPanel>(Form);
        Target->SetParent(Form);
        Target->SetBounds(300, 250, 150, 100);
        Form->Show();
        Menu = Rtl::New<TCXPopUpMenu>(Form);
        Menu->Add("A", [this](Rtl::TObject* s) { Clicked.push_back({"A", s}); });
        Menu->Add("-");
        Menu->Add("B", [this](Rtl::TObject* s) {
            Clicked.push_back({"B", s});
            ShownInHandler = Menu->Shown();
            ClickedInHandler = Menu->ClickedItem();
        });
    }
    void TearDown() override {
        // The form goes first and takes the menus, cards and panels it owns along; the hook is
        // destroyed after them.
        delete Form;
        Pump(20);
        DestroyApplicationMessageHook();
        // HelpWhileShown binds these two to its own locals, so they must be cleared before a later
        // test can ask for help.
        Rtl::Application()->ShowHelpProc = nullptr;
        Rtl::Application()->OnHelp = nullptr;
    }
    QWidget* FormWidget() { return Form->Widget(); }
    QPoint Global(int x, int y) { return FormWidget()->mapToGlobal(QPoint(x, y)); }
    void PopupAt(int x, int y) {
        const QPoint g = Global(x, y);
        Menu->Popup(g.x(), g.y());
    }
    // The cast is unchecked: pass an index that holds a button, which in the fixture's menu means
    // 0 or 2, as 1 is the separator.
    TCXMenuItem* Button(int i) { return static_cast<TCXMenuItem*>(Menu->Panel()->Entry(i)); }
    // A member, so the host exists before SetUp runs and outlives the form deleted in TearDown.
    AppHostQt::TQtApplicationHost Host;
    UiKit::TForm* Form = nullptr;
    TCountingPanel* Target = nullptr;
    TCXPopUpMenu* Menu = nullptr;
    std::vector<std::pair<std::string, Rtl::TObject*>> Clicked;
    // Starts as true, so that false afterwards proves B's handler ran and found the menu closed.
    bool ShownInHandler = true;
    const UiKit::TMenuItem* ClickedInHandler = nullptr;
};

TEST_F(MenuFixture, ButtonsStandLeftToRightAndThePanelIs80Wide) {
    PopupAt(20, 30);
    TCXMenuPanel* panel = Menu->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Width(), 80);
    EXPECT_EQ(panel->Height(), 40);
    EXPECT_EQ(panel->Left(), 20);
    EXPECT_EQ(panel->Top(), 30);
    ASSERT_EQ(panel->EntryCount(), 3);
    EXPECT_EQ(Button(0)->Caption(), "A");
    // Rects read left, top, width, height. Border 1, button 38, separator 2, button 38 and border
    // 1 add up to the panel's 80.
    EXPECT_EQ(Button(0)->BoundsRect(), (UiKit::TRect{1, 1, 38, 38}));
    EXPECT_NE(dynamic_cast<TCXMenuSeparator*>(panel->Entry(1)), nullptr);
    EXPECT_EQ(panel->Entry(1)->BoundsRect(), (UiKit::TRect{39, 1, 2, 38}));
    EXPECT_EQ(Button(2)->BoundsRect(), (UiKit::TRect{41, 1, 38, 38}));
    // Separators count as entries, so an index in the panel is the same index in the menu.
    EXPECT_EQ(Button(2)->MenuItem(), &Menu->Items(2));
    Shot(panel->Widget(), "menupanel");
}

TEST_F(MenuFixture, ArrowsWrapOverSeparatorsAndEnterRunsAfterClosing) {
    Target->SetFocus();
    PopupAt(20, 30);
    TCXMenuPanel* panel = Menu->Panel();
    // Keys are sent to the focused Target and not to the menu. The menu must pick them up from
    // there and leave Target's count at 0.
    QWidget* focus = Target->Widget();
    EXPECT_EQ(panel->SelectedItemIndex(), -1);
    Key(focus, Qt::Key_Right);
    EXPECT_EQ(panel->SelectedItemIndex(), 0);
    Key(focus, Qt::Key_Right);
    EXPECT_EQ(panel->SelectedItemIndex(), 2);
    // From 2, Right wraps round to 0; the step before it has already jumped the separator at 1.
    Key(focus, Qt::Key_Right);
    EXPECT_EQ(panel->SelectedItemIndex(), 0);
    Key(focus, Qt::Key_Left);
    EXPECT_EQ(panel->SelectedItemIndex(), 2);
    EXPECT_TRUE(Button(2)->Selected());
    EXPECT_FALSE(Button(0)->Selected());
    // Up and Down leave the selection alone, yet they are swallowed like Left and Right.
    Key(focus, Qt::Key_Up);
    Key(focus, Qt::Key_Down);
    EXPECT_EQ(panel->SelectedItemIndex(), 2);
    EXPECT_EQ(Target->Counter()->Keys, 0);
    Shot(panel->Widget(), "menupanel-selected");
    Key(focus, Qt::Key_Return);
    EXPECT_FALSE(Menu->Shown());
    ASSERT_EQ(Clicked.size(), 1u);
    EXPECT_EQ(Clicked[0].first, "B");
    EXPECT_EQ(Clicked[0].second, Menu);
    // The menu closes first and runs the handler afterwards. ClickedItem() is set during that call
    // and null again after it.
    EXPECT_FALSE(ShownInHandler);
    EXPECT_EQ(ClickedInHandler, &Menu->Items(2));
    EXPECT_EQ(Menu->ClickedItem(), nullptr);
    EXPECT_EQ(Target->Counter()->Keys, 0); // Enter swallowed
    // Enter without a selection closes without running anything.
    PopupAt(20, 30);
    Key(focus, Qt::Key_Return);
    EXPECT_FALSE(Menu->Shown());
    EXPECT_EQ(Clicked.size(), 1u);
}

TEST_F(MenuFixture, ReleasesOnTheBorderInsideAndOutside) {
    PopupAt(20, 30);
    TCXMenuPanel* panel = Menu->Panel();
    const UiKit::TRect r = Menu->ControlScreenRect();
    Mouse(Button(2)->Widget(), QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(panel->SelectedItemIndex(), 2);
    // Exactly on the border line: no item, not closed.
    ReleaseAt(FormWidget(), QPoint(r.Left, r.Top + 10));
    EXPECT_TRUE(Menu->Shown());
    EXPECT_TRUE(Clicked.empty());
    // Moving over the separator keeps the last selection: a release there runs B.
    Mouse(panel->Entry(1)->Widget(), QEvent::MouseMove, QPoint(1, 5));
    EXPECT_EQ(panel->SelectedItemIndex(), 2);
    // 40 lies on the separator, which covers 39 and 40. The click follows the selection and not
    // the position, so B runs.
    ReleaseAt(FormWidget(), QPoint(r.Left + 40, r.Top + 10));
    EXPECT_FALSE(Menu->Shown());
    ASSERT_EQ(Clicked.size(), 1u);
    EXPECT_EQ(Clicked[0].first, "B");
    // A release outside closes and goes on.
    PopupAt(20, 30);
    Mouse(Target->Widget(), QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_FALSE(Menu->Shown());
    EXPECT_EQ(Target->Counter()->Releases, 1);
    EXPECT_EQ(Clicked.size(), 1u);
}

TEST_F(MenuFixture, MouseOutClearsTheSelectionOnce) {
    PopupAt(20, 30);
    TCXMenuPanel* panel = Menu->Panel();
    Mouse(Button(0)->Widget(), QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(panel->SelectedItemIndex(), 0);
    // The first move outside drops the selection and sets MouseOutside. Further moves outside must
    // not clear again, or a selection made by key would vanish at the next small movement of the
    // mouse.
    Mouse(Target->Widget(), QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(panel->SelectedItemIndex(), -1);
    EXPECT_TRUE(panel->MouseOutside);
    Key(FormWidget(), Qt::Key_Right); // a selection by key stays while the mouse is out
    Mouse(Target->Widget(), QEvent::MouseMove, QPoint(6, 6));
    EXPECT_EQ(panel->SelectedItemIndex(), 0);
    Mouse(Button(2)->Widget(), QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(panel->SelectedItemIndex(), 2);
    EXPECT_FALSE(Button(0)->Selected());
    EXPECT_FALSE(panel->MouseOutside);
}

TEST_F(MenuFixture, ClosingKeysClicksAndDeactivation) {
    Target->SetFocus();
    PopupAt(20, 30);
    Key(Target->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(Menu->Shown());
    EXPECT_EQ(Target->Counter()->Keys, 1); // Escape goes on
    PopupAt(20, 30);
    Key(Target->Widget(), Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(Menu->Shown());
    EXPECT_EQ(Target->Counter()->Keys, 1); // Alt is swallowed
    PopupAt(20, 30);
    // A y of -5 is above the client area, as for a press on the title bar, which Qt reports as a
    // non-client event.
    QMouseEvent title(QEvent::NonClientAreaMouseButtonPress, QPointF(5, -5), QPointF(Global(5, -5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FormWidget(), &title);
    EXPECT_FALSE(Menu->Shown());
    PopupAt(20, 30);
    Mouse(Target->Widget(), QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
    EXPECT_FALSE(Menu->Shown());
    PopupAt(20, 30);
    // This event goes to the application object and not to a widget, so the popup has to be told
    // of it from there.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(Menu->Shown());
    EXPECT_TRUE(Clicked.empty());
}

TEST_F(MenuFixture, ColourCodesSelectionColourAndStretchedBitmap) {
    Menu->Clear();
    Menu->Add("Y");
    // ImageIndex serves as a colour code here: 1 gives yellow, 2 red, and 5 leaves the menu
    // colour.
    Menu->Items(0).ImageIndex = 1;
    Menu->Items(0).Hint = "yellow one";
    Menu->Add("R");
    Menu->Items(1).ImageIndex = 2;
    Menu->Add("N");
    Menu->Items(2).ImageIndex = 5;
    Menu->Add("WARNING");
    PopupAt(20, 30);
    // TColor keeps red in the lowest byte: 0x0000FFFF is full red and full green, hence the pixel
    // 255, 255, 0 below.
    EXPECT_EQ(Button(0)->Color(), UiKit::TColor(0x0000FFFF));
    EXPECT_EQ(Button(0)->Hint(), "yellow one");
    EXPECT_EQ(Button(0)->Widget()->toolTip(), QStringLiteral("yellow one"));
    EXPECT_EQ(Button(1)->Color(), UiKit::TColor(0x000000FF));
    EXPECT_EQ(Button(2)->Color(), UiKit::clMenu);
    EXPECT_EQ(Button(3)->Color(), UiKit::clMenu);
    QImage img = Button(0)->Widget()->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(255, 255, 0));
    img = Button(1)->Widget()->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(255, 0, 0));
    // Selection wins over the colour code: the red button is now painted in the active caption
    // colour.
    Button(1)->SetSelected(true);
    img = Button(1)->Widget()->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(2, 2)), UiKit::ToQColor(UiKit::clActiveCaption));
    bool white = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) white = white || QColor(img.pixel(x, y)) == QColor(Qt::white);
    EXPECT_TRUE(white); // the caption
    // The warning bitmap over the whole button, its transparent colour in the button's colour.
    img = Button(3)->Widget()->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(0, img.height() - 1)), UiKit::ToQColor(UiKit::clMenu));
    // Loose bounds for much red, some green and little blue, since stretching a bitmap can blend
    // neighbouring pixels.
    const QColor middle(img.pixel(img.width() / 2, img.height() / 4));
    EXPECT_GT(middle.red(), 200);
    EXPECT_GT(middle.green(), 100);
    EXPECT_LT(middle.blue(), 60);
    Shot(Menu->Panel()->Widget(), "menupanel-colours");
}

TEST_F(MenuFixture, BaseAlignmentAndAlignTo) {
    Menu->Alignment = UiKit::paCenter;
    PopupAt(100, 30);
    // Centred, 100 less half of the panel's 80 is 60. Right alignment below takes off the full 80
    // and gives 20.
    EXPECT_EQ(Menu->Panel()->Left(), 60);
    Menu->CloseControl();
    Menu->Alignment = UiKit::paRight;
    PopupAt(100, 30);
    EXPECT_EQ(Menu->Panel()->Left(), 20);
    Menu->CloseControl();
    // Against the bottom of the client area.
    Menu->Alignment = UiKit::paLeft;
    // From 390 a panel 40 high would end at 430, past a form 400 high, so it is moved up to end at
    // the bottom of the client area.
    PopupAt(10, 390);
    EXPECT_EQ(Menu->Panel()->Top(), Form->ClientHeight() - 40);
    Menu->CloseControl();
    // A client area narrower than the panel.
    auto* narrow = Rtl::New<UiKit::TPanel>(Form);
    narrow->SetParent(Form);
    narrow->SetBounds(10, 10, 50, 100);
    ASSERT_EQ(narrow->ClientWidth(), 50);
    // Created on narrow, so the client area of narrow and not that of the form limits the panel.
    auto* small = Rtl::New<TCXPopUpMenu>(narrow);
    small->Add("A");
    small->Add("-");
    small->Add("B");
    small->Alignment = UiKit::paCenter;
    for (int x : {100, 25, 50}) {
        const QPoint g = narrow->Widget()->mapToGlobal(QPoint(x, 10));
        small->Popup(g.x(), g.y());
        // A panel of 80 cannot fit into 50, so it is set against the right edge, 50 - 80 = -30,
        // whichever of the three x was asked for.
        EXPECT_EQ(small->Control()->Left(), -30) << x;
        small->CloseControl();
    }
    // AlignTo at left 10, 50 wide, right alignment: -70 is off the client area, so its right edge (60).
    auto* anchor = Rtl::New<UiKit::TPanel>(Form);
    anchor->SetParent(Form);
    anchor->SetBounds(10, 100, 50, 20);
    Menu->SetAlignTo(anchor);
    Menu->Alignment = UiKit::paRight;
    // With AlignTo set the popup point no longer counts: 300, 300 is asked for and the panel
    // stands beside the anchor, level with its top.
    PopupAt(300, 300);
    EXPECT_EQ(Menu->Panel()->Left(), 60);
    EXPECT_EQ(Menu->Panel()->Top(), 100);
    Menu->CloseControl();
    Menu->Alignment = UiKit::paLeft;
    PopupAt(300, 300);
    // Left alignment puts the panel at the anchor's right edge too, 10 + 50 = 60.
    EXPECT_EQ(Menu->Panel()->Left(), 60);
    Menu->CloseControl();
    Menu->Alignment = UiKit::paCenter;
    anchor->SetLeft(200);
    PopupAt(300, 300);
    // Centred under the anchor: its middle is 200 + 25 = 225, less half of 80 gives 185, and its
    // bottom is 100 + 20 = 120.
    EXPECT_EQ(Menu->Panel()->Left(), 200 - 15);
    EXPECT_EQ(Menu->Panel()->Top(), 120);
    Menu->CloseControl();
    // The menu must forget a freed anchor, or the next popup would use a dangling pointer.
    delete anchor;
    EXPECT_EQ(Menu->AlignTo(), nullptr);
}

TEST_F(MenuFixture, HelpWhileShown) {
    std::vector<std::intptr_t> shown;
    Rtl::Application()->ShowHelpProc = [&](std::intptr_t c) { shown.push_back(c); };
    int before = 0;
    // Plays a help handler that was installed before the menu is shown. It counts its calls and
    // answers true.
    struct THolder {
        int* Count;
        bool Help(std::uint16_t, std::intptr_t, bool&) { return ++*Count, true; }
    } holder{&before};
    // Kept as a named value, because OnHelp is compared with it later to see that closing put the
    // same handler back.
    const Rtl::THelpEvent previous = Rtl::THelpEvent::Bind<&THolder::Help>(&holder);
    Rtl::Application()->OnHelp = previous;
    // The widget's own help context, which F1 asks for when no popup is shown.
    Target->Widget()->setProperty("helpContext", 77);
    PopupAt(20, 30);
    Key(Target->Widget(), Qt::Key_F1);
    EXPECT_EQ(shown, (std::vector<std::intptr_t>{PopupHelpContext})); // the control's 77 is swallowed
    EXPECT_EQ(before, 0);
    Menu->CloseControl();
    EXPECT_TRUE(Rtl::Application()->OnHelp == previous);
    Key(Target->Widget(), Qt::Key_F1);
    EXPECT_EQ(shown.back(), 77);
    EXPECT_EQ(before, 1);
    // A context of its own.
    shown.clear();
    Menu->HelpContext = 12;
    PopupAt(20, 30);
    Key(Target->Widget(), Qt::Key_F1);
    EXPECT_EQ(shown, (std::vector<std::intptr_t>{12}));
    Menu->CloseControl();
    // Without any message handler the host still asks for the widget's help, by F1 and by What's This.
    DestroyApplicationMessageHook();
    ASSERT_FALSE(Rtl::Application()->OnMessage);
    shown.clear();
    Key(Target->Widget(), Qt::Key_F1);
    // F1 and the What's This event ask once each, hence two entries of 77.
    QEvent whatsThis(QEvent::WhatsThis);
    QApplication::sendEvent(Target->Widget(), &whatsThis);
    EXPECT_EQ(shown, (std::vector<std::intptr_t>{77, 77}));
}

TEST_F(MenuFixture, HookAndHelpHandlerInstalledOnceAndGivenBack) {
    int popups = 0;
    // Counts real showings: the second Popup below is ignored and must not raise the event.
    Menu->OnPopup = [&](Rtl::TObject*) { ++popups; };
    Menu->CloseControl(); // nothing shown: nothing happens
    EXPECT_FALSE(Rtl::Application()->OnHelp);
    PopupAt(20, 30);
    TCXMenuPanel* first = Menu->Panel();
    PopupAt(100, 100); // ignored while shown
    EXPECT_EQ(Menu->Panel(), first);
    EXPECT_EQ(popups, 1);
    Menu->CloseControl();
    EXPECT_FALSE(Rtl::Application()->OnHelp);
    // One close took the one registration: the hook does not see the next key.
    Target->SetFocus();
    // Right is a key a shown menu swallows, so a count of 1 proves that it went straight through.
    Key(Target->Widget(), Qt::Key_Right);
    EXPECT_EQ(Target->Counter()->Keys, 1);
    // Freed while shown.
    PopupAt(20, 30);
    EXPECT_TRUE(Rtl::Application()->OnHelp);
    // Freeing a shown menu has to undo what showing did: clear OnHelp and leave the hook, so that
    // the next key reaches Target.
    delete Menu;
    Menu = nullptr;
    EXPECT_FALSE(Rtl::Application()->OnHelp);
    Key(Target->Widget(), Qt::Key_Right);
    EXPECT_EQ(Target->Counter()->Keys, 2);
    // A panel without items: Right and Left do nothing.
    auto* empty = Rtl::New<TCXPopUpMenu>(Form);
    const QPoint g = Global(20, 30);
    empty->Popup(g.x(), g.y());
    Key(Target->Widget(), Qt::Key_Right);
    Key(Target->Widget(), Qt::Key_Left);
    EXPECT_EQ(static_cast<TCXPopUpMenu*>(empty)->Panel()->SelectedItemIndex(), -1);
    // Without entries just the two borders of 1 remain.
    EXPECT_EQ(empty->Control()->Width(), 2);
    empty->CloseControl();
}

// ---- Information cards

std::vector<UiKit::TCustomLabel*> LabelsOf(UiKit::TWinControl* c) {
    // Looks at direct children. Labels inside a section of a card are found by passing that
    // section.
    std::vector<UiKit::TCustomLabel*> out;
    for (int i = 0; i < c->ControlCount(); ++i)
        if (auto* l = dynamic_cast<UiKit::TCustomLabel*>(c->Controls(i))) out.push_back(l);
    return out;
}

UiKit::TCustomLabel* LabelAt(UiKit::TWinControl* c, int x, int y) {
    // The position must match exactly. nullptr means that no label stands there, which the tests
    // also use to show that an empty field gets none.
    for (UiKit::TCustomLabel* l : LabelsOf(c))
        if (l->Left() == x && l->Top() == y) return l;
    return nullptr;
}

struct CardFixture : MenuFixture {
    template <class T>
    T* Card() {
        T* card = Rtl::New<T>(Form);
        return card;
    }
    void Show(TCXRackInfo* card, int x = 20, int y = 30) {
        const QPoint g = Global(x, y);
        card->Popup(g.x(), g.y());
    }
};

TEST_F(CardFixture, ReagentRack) {
    auto* rack = Card<TCXReagentRackInfo>();
    EXPECT_EQ(rack->TimeOut, 8000u);
    rack->RackNumber = 3;
    rack->AddEntry(1, "", "A");
    // An entry without number, image and text takes no row: B, the third entry, stands in the
    // second row at 40.
    rack->AddEntry(0, "", "");
    rack->AddEntry(0, "INFORMATION", "B");
    Show(rack);
    UiKit::TWinControl* panel = rack->Control();
    EXPECT_EQ(panel->Width(), 140);
    // Heading and margins take 28 and two visible rows 16 each, together 60. The entry added later
    // makes it 76.
    EXPECT_EQ(panel->Height(), 60);
    UiKit::TCustomLabel* heading = LabelAt(panel, 18, 4);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->Caption(), "Rack 3");
    EXPECT_TRUE(heading->Font()->Style().Contains(UiKit::fsBold));
    EXPECT_TRUE(heading->Widget()->font().bold());
    ASSERT_NE(LabelAt(panel, 6, 24), nullptr);
    EXPECT_EQ(LabelAt(panel, 6, 24)->Caption(), "1");
    EXPECT_EQ(LabelAt(panel, 36, 24)->Caption(), "A");
    EXPECT_EQ(LabelAt(panel, 36, 40)->Caption(), "B");
    // Heading, 1, A and B: the number 0 gets no label.
    EXPECT_EQ(LabelsOf(panel).size(), 4u);
    TCXCardImage* image = nullptr;
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* im = dynamic_cast<TCXCardImage*>(panel->Controls(i))) image = im;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundsRect(), (UiKit::TRect{18, 38, 16, 16}));
    EXPECT_FALSE(image->Empty());
    Shot(panel->Widget(), "card-reagentrack");
    rack->CloseControl();
    // The reagent rack keeps its data; a missing image leaves that image empty.
    EXPECT_EQ(rack->EntryCount(), 3);
    rack->AddEntry(2, "NOSUCHBITMAP", "C");
    Show(rack);
    EXPECT_EQ(rack->Control()->Height(), 76);
    rack->CloseControl();
    rack->ClearEntries();
    EXPECT_EQ(rack->EntryCount(), 0);
}

TEST_F(CardFixture, CassetteHeights) {
    auto* cassette = Card<TCXReagentCassetteInfo>();
    EXPECT_EQ(cassette->LotCaption, "Lot Number:");
    cassette->Title = "Reagent";
    cassette->RackPosition = "3 R1 - 2";
    cassette->Opened = "2026/01";
    for (int n : {6, 3, 0}) {
        // The cassette keeps its entries after closing, so without this the rounds would add up.
        cassette->Entries->Clear();
        for (int i = 0; i < n; ++i) cassette->Entries->Add("line\t" + std::to_string(i));
        Show(cassette);
        EXPECT_EQ(cassette->Control()->Width(), 207);
        // The top section of 186 and 2 more give 188. Three entries add 66 to that and six add 92.
        EXPECT_EQ(cassette->Control()->Height(), n == 6 ? 280 : n == 3 ? 254 : 188) << n;
        if (n == 6) Shot(cassette->Control()->Widget(), "card-cassette");
        cassette->CloseControl();
    }
    Show(cassette);
    // The labels belong to this section and not to the panel, so they are looked up in it.
    auto* top = dynamic_cast<TCXCardSection*>(cassette->Control()->Controls(0));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Height(), 186);
    EXPECT_EQ(LabelAt(top, 6, 8)->Caption(), "Reagent");
    EXPECT_EQ(LabelAt(top, 102, 32)->Widget()->toolTip(), QStringLiteral("Slot RackID - Position"));
    EXPECT_EQ(LabelAt(top, 6, 104)->Caption(), "Opened:");
    EXPECT_EQ(LabelAt(top, 102, 104)->Caption(), "2026/01");
    EXPECT_EQ(LabelAt(top, 6, 136)->Caption(), "Lot Number:");
    EXPECT_EQ(LabelAt(top, 102, 136), nullptr); // no lot number
    EXPECT_EQ(LabelAt(top, 6, 32), nullptr);    // no subtitle
    cassette->CloseControl();
    EXPECT_EQ(cassette->Title, "Reagent"); // the cassette keeps its data
}

TEST_F(CardFixture, TubeSectionsHintsAndForgetting) {
    auto* tube = Card<TCXQMTubeInfo>();
    EXPECT_EQ(tube->OrderDetailsStyle, dvsAll);
    EXPECT_TRUE(tube->ShowHeader);
    // All empty: an empty specimen section, a panel 2 high.
    Show(tube);
    ASSERT_NE(tube->SpecimenSection, nullptr);
    EXPECT_EQ(tube->SpecimenSection->Height(), 0);
    EXPECT_EQ(tube->Control()->Height(), 2);
    EXPECT_EQ(tube->Control()->Width(), 231);
    tube->CloseControl();
    for (int n : {3, 6}) {
        // Closing empties AddInfo, so the second round has six lines and not nine.
        for (int i = 0; i < n; ++i) tube->AddInfo->Add("info\t" + std::to_string(i));
        Show(tube);
        ASSERT_NE(tube->AddInfoSection, nullptr);
        EXPECT_EQ(tube->AddInfoSection->Height(), n == 3 ? 66 : 92);
        EXPECT_EQ(tube->Control()->Height(), 2 + (n == 3 ? 66 : 92));
        tube->CloseControl();
        EXPECT_EQ(tube->AddInfo->Count(), 0);
    }
    // Order details in the hint.
    tube->OrderDetailsStyle = dvsHint;
    tube->OrderNumber = "O-1";
    tube->OrderDate = Rtl::EncodeDate(2026, 3, 4);
    tube->OrderCaption1 = "Test";
    tube->OrderValue1 = "X";
    Show(tube);
    ASSERT_NE(tube->OrderSection, nullptr);
    // With the details in the hint the section stays one line high, 20. Shown as lines, a single
    // detail makes it 36 further down.
    EXPECT_EQ(tube->OrderSection->Height(), 20);
    // Built from the running locale instead of a fixed text, so the test does not depend on the
    // machine's date format.
    const std::string date = QLocale().toString(QDate(2026, 3, 4), QLocale::ShortFormat).toStdString();
    EXPECT_EQ(tube->OrderSection->Hint(), "Order Date:   " + date + "\r\nTest:   X");
    tube->CloseControl();
    // A second showing without new data is empty.
    Show(tube);
    EXPECT_EQ(tube->OrderSection, nullptr);
    EXPECT_EQ(tube->Control()->Height(), 2);
    tube->CloseControl();
    EXPECT_EQ(tube->OrderDetailsStyle, dvsHint); // the styles stay
    // A value without caption (all details as lines).
    tube->OrderDetailsStyle = dvsAll;
    tube->OrderNumber = "O-2";
    tube->OrderValue1 = "V";
    tube->SpecimenTitle = "Tube 7";
    tube->SpecimenID = "S-7";
    tube->RackPosition = "1 A - 3";
    tube->SpecimenImage->LoadFromResource("INFORMATION");
    tube->PatientID = "P-1";
    tube->PatientName = "Doe";
    tube->ResultText = "positive";
    Show(tube);
    ASSERT_NE(tube->OrderSection, nullptr);
    EXPECT_EQ(tube->OrderSection->Height(), 36);
    // A missing caption still leaves its colon, and the value keeps its column at 126.
    EXPECT_EQ(LabelAt(tube->OrderSection, 6, 20)->Caption(), ":");
    EXPECT_EQ(LabelAt(tube->OrderSection, 126, 20)->Caption(), "V");
    EXPECT_EQ(tube->SpecimenSection->Height(), 38);
    // The card lends its image object to the section while shown; after closing, Parent is null
    // again and the object remains with the card.
    EXPECT_EQ(tube->SpecimenImage->Parent(), tube->SpecimenSection);
    EXPECT_EQ(tube->SpecimenImage->BoundsRect(), (UiKit::TRect{6, 20, 16, 16}));
    EXPECT_EQ(LabelAt(tube->SpecimenSection, 126, 22)->Widget()->toolTip(), QStringLiteral("Slot RackID - Position"));
    EXPECT_EQ(tube->PatientSection->Height(), 40);
    EXPECT_EQ(tube->ResultSection->Height(), 24);
    // Specimen 38, order 36, patient 40, result 24 and the 2 of an empty card: 140.
    EXPECT_EQ(tube->Control()->Height(), 38 + 2 + 36 + 40 + 24);
    EXPECT_LT(tube->SpecimenSection->Top(), tube->OrderSection->Top());
    EXPECT_LT(tube->OrderSection->Top(), tube->PatientSection->Top());
    Shot(tube->Control()->Widget(), "card-tube");
    tube->CloseControl();
    EXPECT_EQ(tube->SpecimenImage->Parent(), nullptr);
    // Unlike the reagent rack and the cassette, the tube card forgets its data on closing, so it
    // must be filled anew before each showing.
    EXPECT_TRUE(tube->SpecimenTitle.empty());
    EXPECT_EQ(tube->OrderDate, 0);
}

TEST_F(CardFixture, Rack24Rows) {
    auto* rack = Card<TCXQM24RackInfo>();
    rack->Title = "Rack 24";
    rack->SetTestName(1, "HBV");
    rack->SetOrderID(1, "O-1");
    rack->GetTestImage(1)->LoadFromResource("WARNING");
    rack->SetOrderID(24, "O-24");
    // Positions count from 1 to 24; 0 and 25 lie just outside and throw.
    EXPECT_THROW(rack->SetTestName(0, "x"), Rtl::EListError);
    EXPECT_THROW(rack->GetOrderID(25), Rtl::EListError);
    const QPoint g = Global(20, 500);
    // 480 is the height for the rows alone: 480 / 24 = 20 for one row, and the panel adds 30 to
    // reach 510.
    rack->PopupInfoPanel(g.x(), g.y(), 480);
    UiKit::TWinControl* panel = rack->Control();
    EXPECT_EQ(panel->Width(), 231);
    EXPECT_EQ(panel->Height(), 510);
    EXPECT_EQ(rack->InfoPanelHeight, 510);
    EXPECT_EQ(rack->RowHeight, 20);
    EXPECT_EQ(rack->RowBase, 33);
    // The panel would like to stand 29 above the point, at 471. The form is 400 high, so the
    // second value is smaller and the top ends up above the client area.
    EXPECT_EQ(panel->Top(), std::min(500 - 29, Form->ClientHeight() - 510));
    // Row 24 is at 33 + 23 * 20 = 493. Its order ID stands alone and moves to the left at 5; in
    // row 1 image, name and order ID are at 5, 25 and 121.
    ASSERT_NE(LabelAt(panel, 5, 493), nullptr);
    EXPECT_EQ(LabelAt(panel, 5, 493)->Caption(), "O-24");
    EXPECT_EQ(LabelAt(panel, 25, 33)->Caption(), "HBV");
    EXPECT_EQ(LabelAt(panel, 121, 33)->Caption(), "O-1");
    EXPECT_EQ(rack->GetTestImage(1)->BoundsRect(), (UiKit::TRect{5, 31, 16, 16}));
    EXPECT_EQ(LabelAt(panel, 5, 8)->Caption(), "Rack 24");
    Shot(panel->Widget(), "card-rack24");
    rack->CloseControl();
    EXPECT_TRUE(rack->Title.empty());
    EXPECT_TRUE(rack->GetTestName(1).empty());
    EXPECT_EQ(rack->GetTestImage(1)->Parent(), nullptr);
}

TEST_F(CardFixture, TimeOutsAndPressesClose) {
    auto* rack = Card<TCXReagentRackInfo>();
    rack->RackNumber = 1;
    rack->TimeOut = 0;
    Show(rack);
    // A time-out of 0 means no timer, so the card stays until some input closes it.
    EXPECT_FALSE(rack->TimerRunning());
    Pump(50);
    EXPECT_TRUE(rack->Shown());
    // A press elsewhere closes it and still reaches the control under the pointer.
    Mouse(Target->Widget(), QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_FALSE(rack->Shown());
    EXPECT_EQ(Target->Counter()->Presses, 1);
    rack->TimeOut = 8000;
    Show(rack);
    EXPECT_TRUE(rack->TimerRunning());
    EXPECT_EQ(rack->TimerInterval(), 8000);
    // A press on the card closes it.
    UiKit::TControl* label = rack->Control()->Controls(0);
    Mouse(label->Widget(), QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_FALSE(rack->Shown());
    EXPECT_FALSE(rack->TimerRunning());
    // The time-out runs out.
    rack->TimeOut = 40;
    Show(rack);
    // 2000 is a generous limit against a time-out of 40, so that a slow machine does not fail the
    // test.
    Pump(2000, [&] { return !rack->Shown(); });
    EXPECT_FALSE(rack->Shown());
    // Any key closes it and goes on, and a handled message closes it too.
    Target->SetFocus();
    Show(rack);
    // TimeOut is still 40 here. The key follows at once, without pumping in between, so it is the
    // key and not the timer that closes the card.
    Key(Target->Widget(), Qt::Key_Right);
    EXPECT_FALSE(rack->Shown());
    EXPECT_EQ(Target->Counter()->Keys, 1);
}

} // namespace MenusGuiTests
