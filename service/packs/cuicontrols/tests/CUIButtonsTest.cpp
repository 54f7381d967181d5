// Buttons, check boxes and radio buttons: the type names, glyphs and captions, colour-blind layout, clicks,
// corners, indicators, the disabled look, the mark pixels and screenshots; the kit's buttons beneath them.
#include "service/packs/cuicontrols/CUIButtons.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

QColor ButtonRgb(TColor c) { return ToQColor(c); }

QImage Render(TControl& c, QColor under = QColor(0x12, 0x34, 0x56)) { return CUIControlsTest::RenderOver(c.Widget(), under); }

void Mouse(TControl& c, QEvent::Type type, int x = 10, int y = 10) {
    const QPointF p(x, y);
    QMouseEvent e(type, p, c.Widget()->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.Widget(), &e);
}

void Click(TControl& c) {
    Mouse(c, QEvent::MouseButtonPress);
    Mouse(c, QEvent::MouseButtonRelease);
}

void Key(TControl& c, QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(c.Widget(), &e);
}

void Pointer(TControl& c, bool enter) {
    if (enter) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), c.Widget()->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(c.Widget(), &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(c.Widget(), &e);
    }
}

class CUIButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { cColorScheme = DefaultColorSchemes(); }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
};

// A parent whose colour is no scheme's, so that the buttons keep their own.
TCustomControl* WhiteParent(TTntCUICustomButton& b) {
    auto* parent = Rtl::New<TCustomControl>(&b);
    parent->SetColor(clWhite);
    parent->SetBounds(0, 0, 200, 100);
    b.SetParent(parent);
    return parent;
}

} // namespace

TEST_F(CUIButtonsTest, TypeNamesAndEnumerationsBothWays) {
    ASSERT_EQ(BtnTypeNames.size(), 21u);
    for (int i = 0; i < ButtonTypeCount; ++i) {
        const auto t = static_cast<TButtonType>(i);
        EXPECT_EQ(Rtl::GetEnumName(Rtl::TypeInfo<TButtonType>(), i), BtnTypeNames[static_cast<std::size_t>(i)]);
        EXPECT_EQ(ButtonTypeFromName(BtnTypeNames[static_cast<std::size_t>(i)]), t);
    }
    EXPECT_EQ(ButtonTypeFromName("btPageDown"), 20);
    EXPECT_EQ(ButtonTypeFromName("btStop"), btStop);
    EXPECT_EQ(ButtonTypeFromName("btpagedown"), btCustom); // equal texts only
    EXPECT_EQ(ButtonTypeFromName("btNothing"), btCustom);
    EXPECT_EQ(ButtonTypeFromName(""), btCustom);
    EXPECT_EQ(Rtl::GetEnumValue(Rtl::TypeInfo<TButtonClass>(), "bcTab"), 3);
    EXPECT_EQ(Rtl::GetEnumValue(Rtl::TypeInfo<TColorBlindButtonType>(), "cbYes"), 4);
    EXPECT_EQ(Rtl::GetEnumValue(Rtl::TypeInfo<TButtonIndicator>(), "biJump"), 3);
    EXPECT_EQ(Rtl::GetEnumValue(Rtl::TypeInfo<TButtonAttachmentKind>(), "baBottom"), 3);
}

TEST_F(CUIButtonsTest, CreationValuesAndStoredProperties) {
    TTntCUIButton b;
    EXPECT_EQ(b.Width(), 120);
    EXPECT_EQ(b.Height(), 40);
    EXPECT_TRUE(b.AutoCaption());
    EXPECT_EQ(b.ButtonClass(), bcWork);
    EXPECT_EQ(b.ButtonType(), btGlobal);
    EXPECT_EQ(b.ButtonIndicator(), biNone);
    EXPECT_TRUE(b.ButtonAttachment().Empty());
    EXPECT_FALSE(b.ColorBlind());
    EXPECT_EQ(b.ColorBlindeButtonType(), cbAlarm);
    EXPECT_FALSE(b.Transparent());
    EXPECT_TRUE(b.Opaque());
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_EQ(b.GetCUI()->ColorScheme(), csAreaActivatable);
    EXPECT_TRUE(b.GetCUI()->AutoColorScheme());
    EXPECT_EQ(b.GetCUI()->FontScheme(), fsProportional);
    EXPECT_EQ(b.Font()->Name(), "Arial");
    EXPECT_EQ(b.Font()->Size(), 12);
    EXPECT_TRUE(b.Font()->Style().Contains(fsBold));
    EXPECT_TRUE(b.GetRoundCorners());
    EXPECT_EQ(b.CornerSize(), 24);
    b.SetRoundCorners(false);
    EXPECT_EQ(b.CornerSize(), 0);
    b.SetRoundCorners(true);
    // Font: reading answers the CUI font, writing copies into it.
    TFont f;
    f.SetName("Courier New");
    b.SetFont(&f);
    EXPECT_EQ(b.GetCUI()->Font()->Name(), "Courier New");
    b.SetTransparent(true);
    EXPECT_FALSE(b.Opaque());
    b.SetTransparent(false);

    b.SetName("StartButton");
    b.SetButtonIndicator(biOpen);
    b.SetButtonAttachment({baLeft, baTop});
    Rtl::TStringStream stream("");
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(&b);
    const std::string bytes = stream.DataString();
    EXPECT_NE(bytes.find("Transparent"), std::string::npos); // False differs from the declared True
    EXPECT_NE(bytes.find("AutoCaption"), std::string::npos); // no declared default: always written
    EXPECT_EQ(bytes.find("Down"), std::string::npos);
    EXPECT_EQ(bytes.find("Checked"), std::string::npos);
    TTntCUIButton copy;
    copy.SetTransparent(true);
    stream.SetPosition(0);
    Rtl::TReader reader(&stream);
    reader.ReadRootComponent(&copy);
    EXPECT_EQ(copy.Name(), "StartButton");
    EXPECT_EQ(copy.ButtonIndicator(), biOpen);
    EXPECT_EQ(copy.ButtonAttachment(), TButtonAttachment({baLeft, baTop}));
    EXPECT_FALSE(copy.Transparent());
    EXPECT_EQ(copy.Font()->Name(), "Courier New");
}

TEST_F(CUIButtonsTest, GlyphSizesCaptionsAndFont) {
    struct Row {
        int Width, Height;
        TButtonType Type;
        int Glyph; // 0: none
        const char* Caption;
    } rows[] = {
        {120, 40, btStop, 36, "Stop"},       {120, 27, btStop, 0, "Stop"},       {120, 28, btStart, 24, "Start"},
        {120, 39, btLogon, 24, "Log on"},    {51, 80, btOnOff, 36, "On / Off"},  {52, 52, btPageDown, 48, "Pg. Down"},
        {72, 72, btHelp, 48, "Help"},        {10001, 10001, btYes, 0, "Yes"},    {10000, 10000, btNo, 48, "No"},
        {120, 40, btGlobal, 0, "Kept"},      {120, 40, btCustom, 0, "Kept"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(BtnTypeNames[r.Type]);
        TTntCUIButton b;
        b.SetCaption("Kept");
        b.SetBounds(0, 0, r.Width, r.Height);
        b.SetButtonType(r.Type);
        EXPECT_EQ(b.Caption(), r.Caption);
        EXPECT_EQ(b.Glyph()->Width(), r.Glyph);
        EXPECT_EQ(b.Glyph()->Height(), r.Glyph);
        EXPECT_EQ(b.DisabledGlyph()->Width(), r.Glyph);
        // Every type but btGlobal draws its caption in 11 points, not bold.
        EXPECT_EQ(b.Font()->Size(), r.Type == btGlobal ? 12 : 11);
        EXPECT_EQ(b.Font()->Style().Contains(fsBold), r.Type == btGlobal);
    }
    // The 36-pixel STOP glyph is the package's image, its top-left white left out when drawn.
    TTntCUIButton b;
    b.SetButtonType(btStop);
    TBitmap* stop = LoadPackageBitmap("stop36x36");
    ASSERT_EQ(stop->Width(), 36);
    EXPECT_EQ(b.Glyph()->Pixel(18, 18), stop->Pixel(18, 18));
    EXPECT_EQ(stop->Pixel(18, 18), 0x00000000);
    EXPECT_EQ(stop->Pixel(0, 0), 0x00FFFFFF);
    Rtl::FreeAndNil(stop);
    // AutoCaption off keeps the caption; it takes effect at the next glyph insertion.
    b.SetAutoCaption(false);
    b.SetCaption("Halt");
    b.SetButtonType(btStart);
    EXPECT_EQ(b.Caption(), "Halt");
    // Every glyph of the package is there in each size with its disabled image.
    for (const char* name : {"ALARM", "BACK", "DMS", "EXIT", "FORWARD", "HELP", "HOME", "LOGON", "INFO", "NO",
                             "ONOFF", "PRINT", "SAVE", "STANDBY", "START", "STOP", "YES", "PAGEUP", "PAGEDOWN"})
        for (int size : {24, 36, 48})
            for (const char* d : {"", "D"}) {
                const std::string n = std::string(name) + std::to_string(size) + "x" + std::to_string(size) + d;
                TBitmap* g = LoadPackageBitmap(n);
                EXPECT_EQ(g->Width(), size) << n;
                Rtl::FreeAndNil(g);
            }
}

TEST_F(CUIButtonsTest, ColorBlindLayoutAndClassRules) {
    TTntCUIButton b;
    b.SetButtonType(btStart);
    EXPECT_EQ(b.Caption(), "Start");
    EXPECT_EQ(b.Glyph()->Width(), 36);
    b.SetLayout(blGlyphRight);
    b.SetColorBlindeButtonType(cbYes);
    b.SetColorBlind(true);
    EXPECT_EQ(b.Layout(), blGlyphBottom);
    EXPECT_EQ(b.Glyph()->Width(), 16);
    EXPECT_EQ(b.DisabledGlyph()->Width(), 16);
    EXPECT_EQ(b.Caption(), "Start");
    TBitmap* yes = LoadPackageBitmap("YES16x16");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(b.Glyph()->Pixel(x, y), yes->Pixel(x, y));
    Rtl::FreeAndNil(yes);
    // The glyph sits at the bottom, the margin 6 above the edge.
    (void)Render(b);
    EXPECT_EQ(b.GlyphRect(), TEdges({(120 - 16) / 2, 40 - 16 - 6, (120 - 16) / 2 + 16, 40 - 6}));
    Shoot(b.Widget(), "button-colorblind");
    b.SetColorBlind(false);
    EXPECT_EQ(b.Layout(), blGlyphRight);
    EXPECT_EQ(b.Glyph()->Width(), 36);
    (void)Render(b);
    EXPECT_EQ(b.GlyphRect().Left, 120 - 36 - 6);

    // A global button is 72 pixels square with its glyph on top; a tab button has no glyph nor indicator.
    TTntCUIButton g;
    g.SetButtonClass(bcGlobal);
    EXPECT_EQ(g.Width(), 72);
    EXPECT_EQ(g.Height(), 72);
    EXPECT_EQ(g.Layout(), blGlyphTop);
    g.SetButtonType(btHome);
    EXPECT_EQ(g.Glyph()->Width(), 48);
    (void)Render(g);
    EXPECT_EQ(g.GlyphRect(), TEdges({12, 6, 60, 54}));
    Shoot(g.Widget(), "button-global-home");
    g.SetButtonIndicator(biJump);
    g.SetButtonClass(bcTab);
    EXPECT_TRUE(g.Glyph()->Empty());
    EXPECT_EQ(g.ButtonIndicator(), biNone);
    // Checked belongs to toggle and tab buttons.
    TTntCUIButton w;
    w.SetChecked(true);
    EXPECT_FALSE(w.GetChecked());
    EXPECT_FALSE(w.Down());
}

TEST_F(CUIButtonsTest, ToggleTabAndWorkClicks) {
    TTntCUIButton t;
    t.SetButtonClass(bcToggle);
    int clicks = 0;
    t.OnClick = [&](Rtl::TObject*) { ++clicks; };
    Click(t);
    EXPECT_TRUE(t.Down());
    EXPECT_TRUE(t.GetChecked());
    EXPECT_EQ(t.CaptionState(), bsExclusive);
    Shoot(t.Widget(), "button-toggle-down");
    Mouse(t, QEvent::MouseButtonPress);
    EXPECT_FALSE(t.GetChecked());
    EXPECT_TRUE(t.Down()); // stays down until the release
    Mouse(t, QEvent::MouseButtonRelease);
    EXPECT_FALSE(t.Down());
    EXPECT_EQ(t.CaptionState(), bsUp);
    EXPECT_EQ(clicks, 2);
    // The space key works as the left button.
    Key(t, QEvent::KeyPress);
    Key(t, QEvent::KeyRelease);
    EXPECT_TRUE(t.Down());
    EXPECT_EQ(clicks, 3);
    t.SetChecked(false);
    EXPECT_FALSE(t.Down());

    TTntCUIButton tab;
    tab.SetButtonClass(bcTab);
    tab.SetCaption("Plate");
    Click(tab);
    EXPECT_TRUE(tab.Down());
    EXPECT_TRUE(tab.GetChecked());
    QImage img = Render(tab);
    EXPECT_EQ(tab.GetCUI()->ColorScheme(), csAreaTabSelected);
    EXPECT_EQ(img.pixelColor(10, 20), ButtonRgb(0x02DCC5B3));
    EXPECT_EQ(img.pixelColor(1, 20), ButtonRgb(0x00FFFFFF)); // the white left line
    Shoot(tab.Widget(), "button-tab-selected");
    Click(tab);
    EXPECT_TRUE(tab.Down()); // stays down until the code clears it
    tab.SetChecked(false);
    EXPECT_FALSE(tab.Down());
    img = Render(tab);
    EXPECT_EQ(tab.GetCUI()->ColorScheme(), csAreaTabUnselected);
    EXPECT_EQ(img.pixelColor(10, 20), ButtonRgb(0x02C5BEBB));
    Shoot(tab.Widget(), "button-tab-unselected");

    TTntCUIButton work;
    Mouse(work, QEvent::MouseButtonPress);
    EXPECT_TRUE(work.Down());
    img = Render(work);
    EXPECT_EQ(img.pixelColor(60, 20), ButtonRgb(cColorScheme[csAreaActivatable].ActivatedBackgroundColor));
    Shoot(work.Widget(), "button-work-down");
    Pointer(work, false);
    EXPECT_FALSE(work.Down()); // leaving lets it up
    Pointer(work, true);
    EXPECT_TRUE(work.Down()); // back with the button held
    Mouse(work, QEvent::MouseButtonRelease);
    EXPECT_FALSE(work.Down());
    Pointer(work, false);
    Pointer(work, true);
    EXPECT_FALSE(work.Down()); // no button held
    img = Render(work);
    EXPECT_EQ(img.pixelColor(60, 20), ButtonRgb(cColorScheme[csAreaActivatable].BackgroundColor));
}

TEST_F(CUIButtonsTest, CornersIndicatorsAndDisabledLook) {
    TTntCUIButton b;
    WhiteParent(b);
    const QColor under(0x12, 0x34, 0x56);
    QImage img = Render(b, under);
    const QColor pen = ButtonRgb(0x00000000), back = ButtonRgb(cColorScheme[csAreaActivatable].BackgroundColor);
    EXPECT_EQ(img.pixelColor(0, 0), under); // chamfered: the parent shows
    EXPECT_EQ(img.pixelColor(0, 3), under);
    EXPECT_EQ(img.pixelColor(3, 0), under);
    EXPECT_EQ(img.pixelColor(2, 3), pen);   // a smoothing pixel
    EXPECT_EQ(img.pixelColor(5, 1), pen);
    EXPECT_EQ(img.pixelColor(5, 0), pen);   // the outer outline starts at x0 + 5
    EXPECT_EQ(img.pixelColor(4, 0), under);
    EXPECT_EQ(img.pixelColor(119, 39), under);
    EXPECT_EQ(img.pixelColor(60, 20), back);
    // The bottom-right smoothing pixels between the two chamfer lines.
    EXPECT_EQ(img.pixelColor(117, 36), pen);
    EXPECT_EQ(img.pixelColor(116, 37), pen);
    Shoot(b.Widget(), "button-work");
    b.SetButtonAttachment({baLeft, baTop});
    img = Render(b, under);
    // Square corners at the left and top sides: top-left, and top-right too (it touches at the top).
    EXPECT_EQ(img.pixelColor(0, 0), pen);
    EXPECT_EQ(img.pixelColor(0, 3), pen);
    EXPECT_EQ(img.pixelColor(3, 0), pen);
    EXPECT_EQ(img.pixelColor(119, 0), pen);
    EXPECT_EQ(img.pixelColor(119, 3), pen);
    EXPECT_EQ(img.pixelColor(0, 39), pen);
    // The bottom-right corner stays chamfered, with its smoothing pixels.
    EXPECT_EQ(img.pixelColor(119, 39), under);
    EXPECT_EQ(img.pixelColor(117, 36), pen);
    Shoot(b.Widget(), "button-attached-left-top");
    // Attached at the right and bottom: the bottom-right corner is square, without its smoothing pixels.
    b.SetButtonAttachment({baRight, baBottom});
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(119, 39), pen);
    EXPECT_EQ(img.pixelColor(116, 37), back);
    EXPECT_EQ(img.pixelColor(0, 0), under);
    b.SetButtonAttachment({});

    // Indicators of a work button in the corners, in the border's pen colour.
    b.SetButtonIndicator(biOpen);
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(110, 4), pen); // R = 117, s = 38 / 2 = 19: the top-right triangle
    EXPECT_EQ(img.pixelColor(117 - 19 + 2, 0), pen);
    EXPECT_EQ(img.pixelColor(117 - 19 - 2, 2), back);
    Shoot(b.Widget(), "button-indicator-open");
    b.SetButtonIndicator(biClose);
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(9, 38 - 4), pen); // the bottom-left triangle
    EXPECT_EQ(img.pixelColor(110, 4), back);
    Shoot(b.Widget(), "button-indicator-close");
    b.SetButtonIndicator(biJump);
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(117 - 7, 19), pen); // inside the chevron before its tip (112, 19)
    Shoot(b.Widget(), "button-indicator-jump");
    b.SetButtonIndicator(biNone);

    // Disabled: the disabled glyph, gray border and text, no background.
    b.SetButtonType(btStop);
    b.SetEnabled(false);
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(60, 3), under);                   // no fill
    EXPECT_EQ(img.pixelColor(60, 0), ButtonRgb(0x00808080));         // gray border
    const TBitmap* d = b.DisabledGlyph();
    const TEdges g = b.GlyphRect();
    ASSERT_EQ(g.Width(), 36);
    int grayPixels = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
            if (d->Pixel(x, y) == 0x00808080) {
                ++grayPixels;
                EXPECT_EQ(img.pixelColor(g.Left + x, g.Top + y), ButtonRgb(0x00808080));
            }
    EXPECT_GT(grayPixels, 20);
    EXPECT_EQ(img.pixelColor(g.Left, g.Top), under); // the glyph's background colour is left out
    bool grayText = false;
    const TEdges t = b.TextRect();
    for (int y = t.Top; y < t.Bottom; ++y)
        for (int x = t.Left; x < t.Right; ++x) grayText = grayText || img.pixelColor(x, y) == ButtonRgb(0x00808080);
    EXPECT_TRUE(grayText);
    Shoot(b.Widget(), "button-disabled");
    b.SetEnabled(true);
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(g.Left + 18, g.Top + 18), pen); // the enabled STOP glyph is black
    EXPECT_EQ(b.TextRect().Left >= 36, true);
    Shoot(b.Widget(), "button-stop");
    // A transparent button leaves its face unfilled.
    b.SetTransparent(true);
    img = Render(b, under);
    EXPECT_EQ(img.pixelColor(60, 3), under);
}

TEST_F(CUIButtonsTest, FocusFrame) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* b = Rtl::New<TTntCUIButton>(&form);
    b->SetParent(&form);
    b->SetBounds(10, 10, 120, 40);
    form.Widget()->show();
    b->SetFocus();
    QApplication::processEvents();
    if (!b->Focused()) GTEST_SKIP() << "no focus on this platform";
    EXPECT_EQ(b->StateOf(b->BackDef()), b->BackDef()->Focused());
    const QImage img = Render(*b);
    const QColor back = img.pixelColor(60, 20);
    // Every other pixel of the dotted frame at (4, 4) is inverted.
    EXPECT_NE(img.pixelColor(10, 4), back);
    EXPECT_EQ(img.pixelColor(11, 4), back);
    Shoot(b->Widget(), "button-focused");
    form.Widget()->hide();
}

TEST_F(CUIButtonsTest, CheckBoxGrowsWithItsFont) {
    TTntCUICheckBox box;
    EXPECT_EQ(box.Width(), 120);
    EXPECT_EQ(box.Height(), 25);
    EXPECT_EQ(box.CUI()->ColorScheme(), csAreaTabSelected);
    EXPECT_EQ(box.Font()->Name(), "Arial");
    EXPECT_EQ(box.Link().SquareX, 2);
    TFont f;
    f.SetName("Arial");
    f.SetHeight(-20);
    box.SetFont(&f);
    EXPECT_EQ(box.Height(), 25); // 20 + 2 * 2 = 24 fits
    f.SetHeight(-24);
    box.SetFont(&f);
    EXPECT_EQ(box.Height(), 28);
    f.SetHeight(-10);
    box.SetFont(&f);
    EXPECT_EQ(box.Height(), 28); // never shrinks
    // The square's x is the one of the last paint.
    box.SetAlignment(taLeftJustify);
    (void)Render(box);
    EXPECT_EQ(box.Link().SquareX, 120 - 16);
    f.SetHeight(-24);
    box.SetHeight(20);
    box.SetFont(&f);
    EXPECT_EQ(box.Height(), 24 + 2 * 104);
    // The radio button does not grow.
    TTntCUIRadioButton radio;
    radio.SetFont(&f);
    EXPECT_EQ(radio.Height(), 25);
}

TEST_F(CUIButtonsTest, CheckBoxAndRadioButtonPixels) {
    TTntCUICheckBox box;
    box.SetCaption("Lid closed");
    const QColor back = ButtonRgb(cColorScheme[csAreaTabSelected].BackgroundColor);
    QImage img = Render(box);
    const int x = 2, y = (25 - 14) / 2, r = x + 13, b = y + 13;
    EXPECT_EQ(box.Link().SquareY, y);
    EXPECT_EQ(img.pixelColor(0, 0), back);
    EXPECT_EQ(img.pixelColor(x, y), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(x + 1, y + 5), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(r, y + 5), ButtonRgb(0x00FFFFFF));
    EXPECT_EQ(img.pixelColor(r - 1, y + 5), ButtonRgb(0x00EBE2E0));
    EXPECT_EQ(img.pixelColor(x + 5, b), ButtonRgb(0x00FFFFFF));
    EXPECT_EQ(img.pixelColor(x + 5, b - 1), ButtonRgb(0x00EBE2E0));
    EXPECT_EQ(img.pixelColor(x + 6, y + 6), ButtonRgb(0x00FFFFFF)); // the white square, unchecked
    EXPECT_EQ(box.Link().TextRect.Left, 21);
    Shoot(box.Widget(), "checkbox-unchecked");
    // Anywhere on the control, also right of its caption.
    Mouse(box, QEvent::MouseButtonPress, 115, 20);
    Mouse(box, QEvent::MouseButtonRelease, 115, 20);
    EXPECT_TRUE(box.Checked());
    img = Render(box);
    // Column i = x + 3: v = top + 2 + 1; black from v to v + 2, gray at v + 3.
    const int v0 = y + 3 + 2 + 1;
    EXPECT_EQ(img.pixelColor(x + 3, v0), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(x + 3, v0 + 2), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(x + 3, v0 + 3), ButtonRgb(0x00808080));
    EXPECT_EQ(img.pixelColor(x + 3, v0 - 1), ButtonRgb(0x00FFFFFF));
    // The lowest point after three columns, then up again.
    EXPECT_EQ(img.pixelColor(x + 5, v0 + 2 + 2), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(x + 10, v0 - 3), ButtonRgb(clBlack));
    Shoot(box.Widget(), "checkbox-checked");
    box.SetEnabled(false);
    img = Render(box);
    EXPECT_EQ(img.pixelColor(x + 3, v0), ButtonRgb(0x00808080));
    EXPECT_EQ(img.pixelColor(x + 3, v0 + 3), back); // no gray line under a disabled mark: the square's fill
    Shoot(box.Widget(), "checkbox-disabled");

    TTntCUIRadioButton radio;
    radio.SetCaption("Block A");
    img = Render(radio);
    EXPECT_EQ(img.pixelColor(x - 1, y + 5), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(x + 5, y + 13), ButtonRgb(0x00FFFFFF));
    EXPECT_EQ(img.pixelColor(x + 5, y + 12), ButtonRgb(0x00EBE2E0));
    EXPECT_EQ(img.pixelColor(x + 5, y + 6), ButtonRgb(0x00FFFFFF));
    Shoot(radio.Widget(), "radio-unchecked");
    Click(radio);
    EXPECT_TRUE(radio.Checked());
    img = Render(radio);
    // The dot: columns x+2 .. x+9; at column x+5 from t = y+2+4-3 to u (exclusive) = y+10-2+3.
    EXPECT_EQ(img.pixelColor(x + 5, y + 6), ButtonRgb(clBlack));
    EXPECT_EQ(img.pixelColor(x + 5, y + 3), ButtonRgb(0x00808080)); // the gray outline at T + 1
    Shoot(radio.Widget(), "radio-checked");
    radio.SetEnabled(false);
    img = Render(radio);
    EXPECT_EQ(img.pixelColor(x + 5, y + 6), ButtonRgb(0x00808080));
    EXPECT_EQ(img.pixelColor(x + 1, y + 7), back); // the square of a disabled radio button
    Shoot(radio.Widget(), "radio-disabled");
}

// ---- The kit's buttons

TEST(KitButtonsTest, GlyphAndCaptionLayout) {
    QImage img(100, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    TCanvas c;
    c.Begin(&painter);
    c.Font().SetName("Arial");
    c.Font().SetHeight(-12);
    TBitmap glyph;
    glyph.SetSize(16, 16, clWhite);
    glyph.SetPixel(8, 8, clBlack);
    const int tw = c.TextWidth("Go"), th = c.TextHeight("Go");
    // Margin -1: glyph, spacing and caption centred together.
    TEdges r = DrawButtonGlyph(c, {0, 0, 100, 40}, 0, 0, "Go", blGlyphLeft, -1, 4, bsUp, true, 0, &glyph);
    const int margin = (100 - (16 + 4 + tw)) / 2;
    EXPECT_EQ(r.Left, margin + 16 + 4);
    EXPECT_EQ(r.Top, (40 - th) / 2);
    EXPECT_EQ(img.pixelColor(margin + 8, 12 + 8), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(margin, 12), QColor(Qt::white)); // top-left colour left out
    // A margin from the glyph's side; right and top layouts; the offset.
    r = DrawButtonGlyph(c, {0, 0, 100, 40}, 0, 0, "Go", blGlyphRight, 5, 2, bsUp, true, 0, &glyph);
    EXPECT_EQ(r.Right, 100 - 5 - 16 - 2);
    r = DrawButtonGlyph(c, {0, 0, 100, 40}, 1, 2, "Go", blGlyphTop, 3, 0, bsUp, true, 0, &glyph);
    EXPECT_EQ(r.Top, 3 + 16 + 2);
    EXPECT_EQ(r.Left, (100 - tw) / 2 + 1);
    // Without a glyph the spacing does not count.
    r = DrawButtonGlyph(c, {0, 0, 100, 40}, 0, 0, "Go", blGlyphLeft, -1, 10, bsUp, true, 0);
    EXPECT_EQ(r.Left, (100 - tw) / 2);
    c.End();
}

TEST(KitButtonsTest, CanvasRoundRectFocusAndTransparentCopy) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    TCanvas c;
    c.Begin(&painter);
    c.Pen().SetColor(clBlack);
    c.Brush().SetColor(clRed);
    c.RoundRect({0, 0, 40, 30}, 12, 12);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white)); // the corner is rounded away
    EXPECT_EQ(img.pixelColor(20, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(20, 29), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(20, 15), QColor(Qt::red));
    c.DrawFocusRect({2, 2, 38, 28});
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::cyan)); // red inverted
    EXPECT_EQ(img.pixelColor(3, 2), QColor(Qt::red));
    c.DrawFocusRect({2, 2, 38, 28});
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::red)); // twice takes it away
    c.End();
    c.Font().SetName("Arial");
    EXPECT_GE(c.LineHeight(), c.TextHeight("X"));
}

TEST(KitButtonsTest, BitBtnRadioAndCheckBoxBehaviour) {
    TBitBtn button;
    EXPECT_EQ(button.Margin(), -1);
    EXPECT_EQ(button.Spacing(), 4);
    EXPECT_EQ(button.Layout(), blGlyphLeft);
    int clicks = 0;
    button.OnClick = [&](Rtl::TObject*) { ++clicks; };
    button.SetCaption("OK");
    Click(button);
    EXPECT_EQ(clicks, 1);
    Key(button, QEvent::KeyPress);
    EXPECT_TRUE(button.Pressed());
    Key(button, QEvent::KeyRelease);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(button.EventByName("OnClick"));
    Shoot(button.Widget(), "kit-bitbtn");
    // A linked action gives its caption and runs on a click.
    TAction action;
    action.Caption = "Run";
    int runs = 0;
    action.OnExecute = [&](Rtl::TObject*) { ++runs; };
    TBitBtn linked;
    linked.SetAction(&action);
    EXPECT_EQ(linked.Caption(), "Run");
    Click(linked);
    EXPECT_EQ(runs, 1);

    // The radio buttons of one parent exclude each other.
    TPanel panel;
    auto* a = Rtl::New<TRadioButton>(&panel);
    auto* b = Rtl::New<TRadioButton>(&panel);
    a->SetParent(&panel);
    b->SetParent(&panel);
    a->SetChecked(true);
    Click(*b);
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
    a->SetChecked(true); // by code as by a click: the sibling lets go
    EXPECT_TRUE(a->Checked());
    EXPECT_FALSE(b->Checked());
    a->SetChecked(false);
    EXPECT_FALSE(a->Checked()); // code may clear the last one
    b->SetCaption("Second");
    Shoot(b->Widget(), "kit-radio");

    TCustomCheckBox box;
    box.SetCaption("Grayed");
    EXPECT_EQ(box.State(), cbUnchecked);
    box.SetState(cbGrayed);
    EXPECT_EQ(box.State(), cbGrayed);
    EXPECT_FALSE(box.Checked());
    box.SetAllowGrayed(false);
    box.SetChecked(true);
    Click(box);
    EXPECT_EQ(box.State(), cbUnchecked);
    Shoot(box.Widget(), "kit-checkbox");
}
