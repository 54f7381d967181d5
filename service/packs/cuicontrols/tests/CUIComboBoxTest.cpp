// The combo box: button geometry and pixels, opening and closing rules, the list's placement on the screen,
// item index rules, keys, mouse choice, read-only and drop-down-list styles; screenshots.
#include "service/packs/cuicontrols/CUIComboBox.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

QColor ComboRgb(TColor c) { return ToQColor(c); }

void Press(QWidget* w, QEvent::Type type, int x, int y) {
    const QPointF p(x, y);
    QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Type(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &e);
}

int ScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

class CUIComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override { cColorScheme = DefaultColorSchemes(); }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
    // A combo box as its own window at the place given.
    static void Place(TTntCUIComboBox& c, int x, int y, int width = 128) {
        c.SetBounds(x, y, width, 27);
        c.Widget()->show();
        QApplication::processEvents();
    }
    static void Fill(TTntCUIComboBox& c, int n) {
        for (int i = 0; i < n; ++i) c.GetItems()->Add("Item " + std::to_string(i));
    }
};

} // namespace

TEST_F(CUIComboBoxTest, CreationStoredValuesAndButtonGeometry) {
    TTntCUIComboBox c;
    EXPECT_EQ(c.Width(), 128);
    EXPECT_EQ(c.Height(), 27);
    EXPECT_EQ(c.BorderStyle(), bsNone);
    EXPECT_EQ(c.BorderWidth(), 3);
    EXPECT_EQ(c.ButtonWidth(), TSystemMetrics::VScrollWidth + 2);
    EXPECT_EQ(c.ButtonWidth(), 18);
    EXPECT_EQ(c.DropDownCount(), 7);
    EXPECT_EQ(c.DropDownWidth(), 0);
    EXPECT_EQ(c.GetItemIndex(), -1);
    EXPECT_EQ(c.Style(), csDropDown);
    EXPECT_TRUE(c.ListParentFont());
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_TRUE(c.List()->Widget()->isWindow());
    EXPECT_TRUE(c.ScrollControl()->Widget()->isWindow());
    EXPECT_EQ(c.ScrollBar()->Kind(), sbVertical);
    EXPECT_EQ(c.ButtonRect(), TEdges({128 - 18 - 3, 2, 128 - 2, 27 - 2}));
    // The text keeps out of the button: the client is (3, 3, W - 3 - BW, H - 3).
    const QMargins m = c.Widget()->contentsMargins();
    EXPECT_EQ(m.right(), 3 + 18);
    EXPECT_EQ(m.left(), 3);
    c.SetButtonWidth(0);
    EXPECT_EQ(c.EffectiveButtonWidth(), TSystemMetrics::VScrollWidth);
    EXPECT_EQ(c.ButtonRect().Left, 128 - 16 - 3);
    c.SetButtonWidth(18);
    // The CUI scroll-bar colours.
    EXPECT_EQ(c.ScrollBar()->StyleScroller()->Fill()->Color(asDown), 0x02AF5000);
    EXPECT_EQ(c.ScrollBar()->StyleTrack()->Fill()->Color(asHot), 0x02EADBCF);
    EXPECT_EQ(c.ScrollBar()->StyleArrow()->Fill()->Color(asDown), 0x02DCC5B3);

    // DropDownCount 8 is the declared default: not written, so the control reloads with 7. The list, its
    // container and the scroll bar belong to the combo box, not to the form, and are not written.
    const auto stored = [](int count) {
        TForm form;
        auto* combo = Rtl::New<TTntCUIComboBox>(&form);
        combo->SetName("Filter");
        combo->SetDropDownCount(count);
        combo->SetStyle(csDropDownList);
        Rtl::TStringStream stream("");
        Rtl::TWriter writer(&stream);
        writer.WriteRootComponent(&form);
        return stream.DataString();
    };
    const std::string eight = stored(8), six = stored(6);
    EXPECT_EQ(eight.find("DropDownCount"), std::string::npos);
    EXPECT_NE(eight.find("ButtonWidth"), std::string::npos);
    EXPECT_NE(eight.find("Style"), std::string::npos);
    EXPECT_EQ(eight.find("TTntCUIComboList"), std::string::npos);
    EXPECT_NE(six.find("DropDownCount"), std::string::npos);
    TTntCUIComboBox reloaded; // nothing in the stream changes its count
    EXPECT_EQ(reloaded.DropDownCount(), 7);
    // The items go with the form as a list of texts.
    TForm form;
    auto* combo = Rtl::New<TTntCUIComboBox>(&form);
    combo->SetName("Filter");
    combo->GetItems()->Add("Gr\xC3\xBCn");
    combo->GetItems()->Add("Blue");
    combo->SetDropDownCount(6);
    combo->SetItemIndex(1);
    Rtl::TStringStream stream("");
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(&form);
    EXPECT_NE(stream.DataString().find("Items.Strings"), std::string::npos);
    TForm other;
    auto* read = Rtl::New<TTntCUIComboBox>(&other);
    read->SetName("Filter");
    stream.SetPosition(0);
    Rtl::TReader reader(&stream);
    reader.ReadRootComponent(&other);
    ASSERT_EQ(read->GetItems()->Count(), 2);
    EXPECT_EQ(read->GetItems()->Get(0), "Gr\xC3\xBCn");
    EXPECT_EQ(read->DropDownCount(), 6);
    // The index comes before the items in the stream; it is applied once they are there.
    EXPECT_EQ(read->Text(), "Blue");
    EXPECT_EQ(read->GetItemIndex(), 1);
    EXPECT_EQ(read->List()->ItemIndex(), 1);
}

TEST_F(CUIComboBoxTest, ButtonPixels) {
    TTntCUIComboBox c;
    const auto draw = [&] { return CUIControlsTest::RenderOver(c.Widget(), Qt::black); };
    QImage img = draw();
    const TEdges r = c.ButtonRect(); // (107, 2, 126, 25); inner (108, 3, 125, 24); centre (116, 13)
    const QColor bg = ComboRgb(c.GetCUI()->ColorBackground()), fg = ComboRgb(c.GetCUI()->ColorForeground());
    EXPECT_EQ(img.pixelColor(r.Left + 2, r.Top + 2), bg);
    const int cx = 108 + 17 / 2, cy = 3 + 21 / 2;
    const int rows[] = {9, 7, 5, 3, 1};
    for (int i = 0; i < 5; ++i) {
        const int y = cy + i - 2, left = cx + i - 4;
        for (int x = left; x < left + rows[i]; ++x) EXPECT_EQ(img.pixelColor(x, y), fg) << x << "," << y;
        EXPECT_EQ(img.pixelColor(left - 1, y), bg);
        EXPECT_EQ(img.pixelColor(left + rows[i], y), bg);
    }
    EXPECT_EQ(img.pixelColor(r.Left, r.Top + 5), ComboRgb(cl3DLight)); // the raised edge
    EXPECT_EQ(img.pixelColor(r.Right - 1, r.Top + 5), ComboRgb(cl3DDkShadow));
    EXPECT_EQ(img.pixelColor(0, 5), ComboRgb(0x00000000)); // the edit's rings stay
    c.SetText("Filter A");
    Shoot(c.Widget(), "combobox");
    // Pressed: flat.
    Press(c.Widget(), QEvent::MouseButtonPress, r.Left + 5, r.Top + 5);
    EXPECT_TRUE(c.ButtonPressed());
    EXPECT_TRUE(c.ButtonTracking());
    img = draw();
    EXPECT_EQ(img.pixelColor(r.Left, r.Top + 5), ComboRgb(clBtnShadow));
    EXPECT_EQ(img.pixelColor(r.Right - 1, r.Top + 5), ComboRgb(clBtnShadow));
    Shoot(c.Widget(), "combobox-button-pressed");
    // Dragged out of the button: not pressed; released outside: no click.
    Press(c.Widget(), QEvent::MouseMove, 20, 10);
    EXPECT_FALSE(c.ButtonPressed());
    EXPECT_TRUE(c.ButtonTracking());
    int clicks = 0;
    c.OnButtonClick = [&](Rtl::TObject*) { ++clicks; };
    Press(c.Widget(), QEvent::MouseButtonRelease, 20, 10);
    EXPECT_FALSE(c.ButtonTracking());
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(c.DroppedDown());
    // Hot while the pointer is over it.
    Press(c.Widget(), QEvent::MouseMove, r.Left + 5, r.Top + 5);
    EXPECT_TRUE(c.ButtonHot());
    Press(c.Widget(), QEvent::MouseMove, 20, 10);
    EXPECT_FALSE(c.ButtonHot());
    c.SetEnabled(false);
    img = draw();
    EXPECT_EQ(img.pixelColor(r.Left, r.Top + 5), ComboRgb(clBtnShadow));
    Shoot(c.Widget(), "combobox-disabled");
}

TEST_F(CUIComboBoxTest, OpeningRulesAndPlacement) {
    // At most 20 pixels wide: never opens.
    TTntCUIComboBox narrow;
    Place(narrow, 10, 10, 20);
    narrow.DropDown();
    EXPECT_FALSE(narrow.DroppedDown());
    narrow.SetBounds(10, 10, 21, 27);
    narrow.DropDown();
    EXPECT_TRUE(narrow.DroppedDown());
    narrow.CloseUp();

    // Empty: one empty row, no scroll bar; OnDropDown once per opening.
    TTntCUIComboBox c;
    int drops = 0, closes = 0;
    c.OnDropDown = [&](Rtl::TObject*) { ++drops; };
    c.OnCloseUp = [&](Rtl::TObject*) { ++closes; };
    Place(c, 100, 100);
    c.DropDown();
    ASSERT_TRUE(c.DroppedDown());
    EXPECT_EQ(drops, 1);
    const int row = c.List()->ItemHeight();
    EXPECT_EQ(row, std::abs(c.List()->Font()->Height()) +
                       std::max(0, QFontMetrics(ToQFont(*c.List()->Font())).leading()));
    EXPECT_EQ(c.List()->Count(), 1);
    EXPECT_EQ(c.List()->ItemStrings()->Get(0), "");
    EXPECT_EQ(c.List()->Height(), row + 2 * TCustomListBox::FrameWidth);
    EXPECT_FALSE(c.ScrollControl()->Widget()->isVisible());
    const QPoint p = c.Widget()->mapToGlobal(QPoint(3, 3)) + QPoint(-3, 3);
    EXPECT_EQ(c.List()->Left(), p.x());
    EXPECT_EQ(c.List()->Top(), p.y() + 27 - 6);
    EXPECT_EQ(c.List()->Width(), 128 - 2);
    c.DropDown(); // already open
    EXPECT_EQ(drops, 1);
    Shoot(c.List()->Widget(), "combobox-list-empty");
    c.CloseUp();
    EXPECT_EQ(closes, 1);
    c.CloseUp();
    EXPECT_EQ(closes, 1);

    // 7 items at 7 rows: no scroll bar. 8: the list is ButtonWidth + edge narrower, the container beside it.
    c.GetItems()->Clear();
    Fill(c, 7);
    c.DropDown();
    EXPECT_FALSE(c.ScrollControl()->Widget()->isVisible());
    EXPECT_EQ(c.List()->Width(), 126);
    c.CloseUp();
    c.GetItems()->Add("Item 7");
    c.DropDown();
    ASSERT_TRUE(c.ScrollControl()->Widget()->isVisible());
    EXPECT_EQ(c.List()->Width(), 126 - 18 - 2);
    EXPECT_EQ(c.List()->Height(), 7 * row + 2 * TCustomListBox::FrameWidth);
    EXPECT_EQ(c.ScrollControl()->Left(), c.List()->Left() + 106);
    EXPECT_EQ(c.ScrollControl()->Top(), c.List()->Top());
    EXPECT_EQ(c.ScrollControl()->Width(), c.ButtonRect().Width() + 2);
    EXPECT_EQ(c.ScrollControl()->Height(), c.List()->Height());
    EXPECT_EQ(c.ScrollBar()->Height(), c.List()->Height());
    EXPECT_EQ(c.ScrollBar()->Max(), 1);
    EXPECT_EQ(c.ScrollBar()->LargeChange(), 7);
    Shoot(c.List()->Widget(), "combobox-list-8-items");
    Shoot(c.ScrollControl()->Widget(), "combobox-scroll-container");
    c.CloseUp();

    // Near the screen's bottom it opens above; without room above either, below.
    const int sh = ScreenHeight();
    c.SetBounds(100, sh - 40, 128, 27);
    QApplication::processEvents();
    c.DropDown();
    const QPoint q = c.Widget()->mapToGlobal(QPoint(3, 3)) + QPoint(-3, 3);
    EXPECT_EQ(c.List()->Top(), q.y() - c.List()->Height() - 6);
    c.CloseUp();
    c.GetItems()->Clear();
    const int many = sh / row + 2;
    Fill(c, many);
    c.SetDropDownCount(many);
    c.SetBounds(100, 100, 128, 27);
    QApplication::processEvents();
    c.DropDown();
    const QPoint t = c.Widget()->mapToGlobal(QPoint(3, 3)) + QPoint(-3, 3);
    EXPECT_EQ(c.List()->Top(), t.y() + 21);
    EXPECT_GT(c.List()->Top() + c.List()->Height(), sh);
    c.CloseUp();
}

TEST_F(CUIComboBoxTest, ItemIndexRules) {
    TTntCUIComboBox c;
    c.SetText("Beta");
    EXPECT_EQ(c.GetItemIndex(), -1); // no items
    for (const char* s : {"Alpha", "Beta", "Gamma"}) c.GetItems()->Add(s);
    EXPECT_EQ(c.GetItemIndex(), 1);
    c.SetText("beta");
    EXPECT_EQ(c.GetItemIndex(), -1); // exact comparison
    c.SetText("");
    for (QChar ch : QString("Gamma")) Type(c.Widget(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
    EXPECT_EQ(c.Text(), "Gamma");
    EXPECT_EQ(c.GetItemIndex(), 2);
    Type(c.Widget(), Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(c.GetItemIndex(), -1);

    c.SetItemIndex(1);
    EXPECT_EQ(c.Text(), "Beta");
    c.SetText("typed");
    c.SetItemIndex(1); // already chosen: the text stays
    EXPECT_EQ(c.Text(), "typed");
    c.SetItemIndex(7); // outside the items
    EXPECT_EQ(c.Text(), "");
    c.SetItemIndex(0);
    EXPECT_EQ(c.Text(), "Alpha");
    c.SetItemIndex(-1);
    EXPECT_EQ(c.Text(), "");
}

TEST_F(CUIComboBoxTest, KeysStylesAndMouseChoice) {
    TTntCUIComboBox c;
    for (const char* s : {"Alpha", "Beta", "Gamma"}) c.GetItems()->Add(s);
    Place(c, 100, 100);
    QWidget* w = c.Widget();
    // Drop-down list: typing changes nothing; Down opens nothing but chooses the next item.
    c.SetStyle(csDropDownList);
    c.SetText("Beta");
    Type(w, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(c.Text(), "Beta");
    c.SetItemIndex(-1);
    Type(w, Qt::Key_Down);
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(c.Text(), "Alpha");
    Type(w, Qt::Key_Down);
    EXPECT_EQ(c.Text(), "Beta");
    Type(w, Qt::Key_Up);
    EXPECT_EQ(c.Text(), "Alpha");
    // Alt+Down opens; Down inside the open list moves without copying; Enter copies and closes.
    Type(w, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(c.DroppedDown());
    Type(w, Qt::Key_Down);
    EXPECT_EQ(c.Text(), "Alpha");
    EXPECT_EQ(c.List()->ItemIndex(), 1);
    Type(w, Qt::Key_Return);
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(c.Text(), "Beta");
    // Escape closes and keeps the text.
    c.DropDown();
    Type(w, Qt::Key_Down);
    Type(w, Qt::Key_Escape);
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(c.Text(), "Beta");

    // Read-only: Enter and the arrows choose nothing, a click on an item is taken.
    c.SetStyle(csDropDown);
    c.SetReadOnly(true);
    c.SetItemIndex(0);
    Type(w, Qt::Key_Down);
    EXPECT_EQ(c.List()->ItemIndex(), 1);
    EXPECT_EQ(c.Text(), "Alpha");
    c.DropDown();
    Type(w, Qt::Key_Down);
    Type(w, Qt::Key_Return);
    EXPECT_EQ(c.Text(), "Alpha");
    int clicks = 0;
    Rtl::TObject* clickSender = nullptr;
    c.OnClick = [&](Rtl::TObject* s) {
        ++clicks;
        clickSender = s;
    };
    c.DropDown();
    ASSERT_TRUE(c.DroppedDown());
    QWidget* list = c.List()->Widget();
    const int row = c.List()->ItemHeight();
    QWidget* rows = static_cast<QAbstractScrollArea*>(list)->viewport();
    const int y = 2 * row + row / 2; // the third row
    Press(rows, QEvent::MouseButtonPress, 20, y);
    Press(rows, QEvent::MouseButtonRelease, 20, y);
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(c.Text(), "Gamma");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickSender, c.List());
}

TEST_F(CUIComboBoxTest, ButtonClicksCancelModeAndFocusLoss) {
    TForm form;
    form.SetBounds(50, 50, 400, 200);
    auto* c = Rtl::New<TTntCUIComboBox>(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 128, 27);
    for (const char* s : {"Alpha", "Beta"}) c->GetItems()->Add(s);
    auto* other = Rtl::New<TTntCUIEdit>(&form);
    other->SetParent(&form);
    other->SetBounds(10, 100, 128, 27);
    form.Show();
    QApplication::processEvents();
    int clicks = 0;
    c->OnButtonClick = [&](Rtl::TObject*) { ++clicks; };
    const TEdges r = c->ButtonRect();
    Press(c->Widget(), QEvent::MouseButtonPress, r.Left + 5, r.Top + 5);
    Press(c->Widget(), QEvent::MouseButtonRelease, r.Left + 5, r.Top + 5);
    EXPECT_TRUE(c->DroppedDown());
    EXPECT_EQ(clicks, 1);
    Shoot(form.Widget(), "combobox-open-form");
    Press(c->Widget(), QEvent::MouseButtonPress, r.Left + 5, r.Top + 5);
    Press(c->Widget(), QEvent::MouseButtonRelease, r.Left + 5, r.Top + 5);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(clicks, 2);
    // A press on another control closes the list (cancel mode); one on the list does not.
    c->DropDown();
    Press(c->List()->Widget(), QEvent::MouseButtonPress, 5, 5);
    EXPECT_TRUE(c->DroppedDown());
    Press(other->Widget(), QEvent::MouseButtonPress, 5, 5);
    EXPECT_FALSE(c->DroppedDown());
    Press(other->Widget(), QEvent::MouseButtonRelease, 5, 5);
    // Losing the focus closes it without taking the focus back.
    c->SetFocus();
    QApplication::processEvents();
    if (c->Focused()) {
        c->DropDown();
        other->SetFocus();
        QApplication::processEvents();
        EXPECT_FALSE(c->DroppedDown());
        EXPECT_TRUE(other->Focused());
        EXPECT_FALSE(c->Focused());
    }
    form.Hide();
}
