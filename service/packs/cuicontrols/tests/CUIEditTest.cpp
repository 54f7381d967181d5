// Labels, bevels and edits: colours from the CUI object and the parent, the font alias, the edit's rings, the bevel
// shapes, keys and focus; the unit's constants, routines and registration.
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

// Draws labels, edits and bevels into images and compares single pixels with expected colours,
// alongside checks of properties, stored streams and paint counts. EditRgb turns the controls'
// colour values into the form the images return, and Draw renders a control over a known backdrop.
// The scheme table behind the colours is global, so the fixture resets it around each test. The
// key test needs a shown form and processed events before its paint counts mean anything.
QColor EditRgb(TColor c) { return ToQColor(c); }

// The default backdrop differs from every colour the tests expect of a control, so a pixel left
// unpainted cannot pass for a frame or background pixel.
QImage Draw(TControl& c, QColor under = QColor(0x12, 0x34, 0x56)) { return CUIControlsTest::RenderOver(c.Widget(), under); }

class CUIEditTest : public ::testing::Test {
protected:
    // Resetting before as well as after keeps a test independent of whatever ran earlier in the
    // same process.
    void SetUp() override { cColorScheme = DefaultColorSchemes(); }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
};

// Counts its paints.
class TCountedCheckBox : public TCustomCheckBox {
    TN_CLASS(TCountedCheckBox, TCustomCheckBox)
public:
    using TCustomCheckBox::TCustomCheckBox;
    // Showing the form paints too, so tests compare differences from a saved count, not absolute
    // values.
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TCustomCheckBox::Paint();
    }
};

} // namespace

// The order matters: the lookup must fail before Register and again after Unregister, which leaves
// the class registry as the test found it.
TEST_F(CUIEditTest, ConstantsRoutinesAndRegistration) {
    EXPECT_EQ(VK_NONE, 0);
    EXPECT_EQ(MINSCROLLERWIDTH, 6);
    EXPECT_STREQ(DataControlsPalettePage, "TNT-CUI");
    EXPECT_EQ(WideStringToString(""), "");
    // The text holds a two-byte and a four-byte UTF-8 character; the latter lies outside the
    // 16-bit range and would need a surrogate pair in UTF-16. Both must come back byte for byte.
    EXPECT_EQ(WideStringToString("Z\xC3\xA4hler \xF0\x9D\x84\x9E"), "Z\xC3\xA4hler \xF0\x9D\x84\x9E");
    EXPECT_EQ(FindComponentClass("TTntCUIEdit"), nullptr);
    Register();
    ASSERT_NE(FindComponentClass("TTntCUIEdit"), nullptr);
    // The lower-case name must find the class as well, so lookup ignores case.
    ASSERT_NE(FindComponentClass("ttntcuilabel"), nullptr);
    // Created without an owner, so the test has to free it itself.
    TUiComponent* made = FindComponentClass("TTntCUILabel")->Create(nullptr);
    EXPECT_NE(dynamic_cast<TTntCUILabel*>(made), nullptr);
    made->Free();
    Unregister();
    EXPECT_EQ(FindComponentClass("TTntCUIEdit"), nullptr);
}

TEST_F(CUIEditTest, LabelColoursFontAliasAndCopiedCUI) {
    TTntCUILabel label;
    EXPECT_EQ(label.Width(), 128);
    EXPECT_EQ(label.Height(), 27);
    EXPECT_EQ(label.GetCUI()->ColorScheme(), csAreaTabSelected);
    EXPECT_TRUE(label.GetCUI()->AutoColorScheme());
    EXPECT_EQ(label.GetCUI()->FontScheme(), fsProportional);
    // Compares pointers: the label's Font is the CUI object's own font, not an equal copy. The
    // font used for drawing is a separate one, reached through TCustomLabel::Font.
    EXPECT_EQ(label.Font(), label.GetCUI()->Font());
    EXPECT_EQ(label.Font()->Name(), "Arial");
    EXPECT_EQ(label.Font()->Size(), 12);
    EXPECT_TRUE(label.Font()->Style().Contains(fsBold));
    // The drawing font follows the CUI font; the colours come from the CUI object.
    EXPECT_EQ(label.TCustomLabel::Font()->Name(), "Arial");
    EXPECT_EQ(label.Color(), 0x02DCC5B3);
    EXPECT_EQ(label.Font()->Color(), 0x00000000);
    label.SetCaption("Temperature");
    Shoot(label.Widget(), "label");
    const QImage img = Draw(label);
    EXPECT_EQ(img.pixelColor(label.Width() - 1, 1), EditRgb(0x02DCC5B3));

    // Another control's CUI object: its settings are copied, the objects stay apart.
    TTntCUIEdit edit;
    edit.GetCUI()->SetColorScheme(csCondWarn);
    label.SetCUI(edit.GetCUI());
    EXPECT_NE(label.GetCUI(), edit.GetCUI());
    EXPECT_EQ(label.GetCUI()->ColorScheme(), csCondWarn);
    EXPECT_EQ(label.Color(), 0x0233CCFF);
    // Changing the source after the assignment shows that the label kept its own settings: it
    // stays at csCondWarn.
    edit.GetCUI()->SetColorScheme(csCondAlarm);
    EXPECT_EQ(label.GetCUI()->ColorScheme(), csCondWarn);
    TFont f;
    f.SetName("Courier New");
    f.SetSize(9);
    label.SetFont(&f);
    EXPECT_EQ(label.GetCUI()->Font()->Name(), "Courier New");
    // SetFont has to reach both fonts: the CUI font, checked by name, and the drawing font,
    // checked by size.
    EXPECT_EQ(label.TCustomLabel::Font()->Size(), 9);

    // Stored as CUI.* and Font.* entries, read back.
    label.SetName("TempLabel");
    Rtl::TStringStream stream("");
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(&label);
    const std::string bytes = stream.DataString();
    EXPECT_NE(bytes.find("CUI.ColorScheme"), std::string::npos);
    EXPECT_NE(bytes.find("CUI.Font.Name"), std::string::npos);
    EXPECT_NE(bytes.find("Font.Name"), std::string::npos);
    // A fresh label starts with csAreaTabSelected, so the csCondWarn found below can only come
    // from the stream.
    TTntCUILabel copy;
    // Writing leaves the position at the end of the data, so the stream is rewound before reading.
    stream.SetPosition(0);
    Rtl::TReader reader(&stream);
    reader.ReadRootComponent(&copy);
    EXPECT_EQ(copy.GetCUI()->ColorScheme(), csCondWarn);
    EXPECT_EQ(copy.Color(), 0x0233CCFF);
    EXPECT_EQ(copy.Font()->Name(), "Courier New");
}

TEST_F(CUIEditTest, EditColoursAndRings) {
    // The panel supplies the parent background that the edit takes over when it is read-only.
    TTntCUIPanel panel;
    panel.SetBounds(0, 0, 300, 100);
    auto* edit = Rtl::New<TTntCUIEdit>(&panel);
    edit->SetParent(&panel);
    edit->SetBounds(10, 10, 128, 27);
    EXPECT_EQ(edit->BorderStyle(), bsNone);
    EXPECT_EQ(edit->BorderWidth(), 3);
    EXPECT_EQ(edit->Color(), 0x00FFFFFF); // editable: white
    const int w = 128, h = 27;
    QImage img = Draw(*edit);
    // Three one-pixel rings are sampled from the outside in. The outer is black at left and top
    // and white at right and bottom; the second is black and 0x00FFD8CE; the innermost has the
    // edit's own colour. With a width of 128 the right-hand columns are 127, 126 and 125.
    EXPECT_EQ(img.pixelColor(0, 5), EditRgb(0x00000000));
    EXPECT_EQ(img.pixelColor(5, 0), EditRgb(0x00000000));
    EXPECT_EQ(img.pixelColor(w - 1, 5), EditRgb(0x00FFFFFF));
    EXPECT_EQ(img.pixelColor(5, h - 1), EditRgb(0x00FFFFFF));
    EXPECT_EQ(img.pixelColor(1, 5), EditRgb(0x00000000));
    EXPECT_EQ(img.pixelColor(5, 1), EditRgb(0x00000000));
    EXPECT_EQ(img.pixelColor(w - 2, 5), EditRgb(0x00FFD8CE));
    EXPECT_EQ(img.pixelColor(5, h - 2), EditRgb(0x00FFD8CE));
    EXPECT_EQ(img.pixelColor(2, 5), EditRgb(0x00FFFFFF));
    EXPECT_EQ(img.pixelColor(w - 3, h - 3), EditRgb(0x00FFFFFF));
    edit->SetText("-");
    Shoot(edit->Widget(), "edit-editable");

    // Read-only: the parent's background; editable again: white.
    edit->SetReadOnly(true);
    EXPECT_EQ(edit->Color(), 0x02DCC5B3);
    img = Draw(*edit);
    EXPECT_EQ(img.pixelColor(2, 5), EditRgb(0x02DCC5B3));
    EXPECT_EQ(img.pixelColor(w - 10, 13), EditRgb(0x02DCC5B3));
    Shoot(edit->Widget(), "edit-readonly");
    edit->SetReadOnly(false);
    EXPECT_EQ(edit->Color(), 0x00FFFFFF);

    // Disabled: the CUI background and a flat frame, the innermost ring in the control's colour.
    edit->GetCUI()->SetColorScheme(csCondWarn);
    edit->SetEnabled(false);
    EXPECT_EQ(edit->Color(), 0x0233CCFF);
    img = Draw(*edit);
    // Naming std::pair in the first element fixes the list's element type, so the others can be
    // plain braces. The points cover the two outer rings, which lose their light and dark sides
    // when disabled.
    for (const auto& [x, y] : {std::pair{0, 5}, {5, 0}, {w - 1, 5}, {5, h - 1}, {1, 5}, {w - 2, 5}, {5, h - 2}})
        EXPECT_EQ(img.pixelColor(x, y), EditRgb(0x028E8985)) << x << "," << y;
    EXPECT_EQ(img.pixelColor(2, 5), EditRgb(0x0233CCFF));
    EXPECT_EQ(img.pixelColor(w - 3, 5), EditRgb(0x0233CCFF));
    Shoot(edit->Widget(), "edit-disabled");
    // A disabled read-only edit still takes the CUI background.
    edit->SetReadOnly(true);
    EXPECT_EQ(edit->Color(), 0x0233CCFF);
    // ReadOnly is still set, so enabling falls back to the parent's colour and not to white.
    // Disabled outranks read-only, and read-only outranks the editable white.
    edit->SetEnabled(true);
    EXPECT_EQ(edit->Color(), 0x02DCC5B3);
}

TEST_F(CUIEditTest, EditFontAliasAutoSizeFocusAndKeys) {
    TForm form;
    form.SetBounds(0, 0, 300, 150);
    auto* panel = Rtl::New<TTntCUIPanel>(&form);
    panel->SetParent(&form);
    panel->SetAlign(alClient);
    auto* edit = Rtl::New<TTntCUIEdit>(&form);
    edit->SetParent(panel);
    edit->SetBounds(10, 10, 128, 27);
    edit->SetText("42.0");
    auto* box = Rtl::New<TCountedCheckBox>(panel); // owned by the edit's parent
    box->SetParent(panel);
    box->SetBounds(10, 50, 100, 20);
    auto* stranger = Rtl::New<TCountedCheckBox>(&form); // on the same parent, owned elsewhere
    stranger->SetParent(panel);
    stranger->SetBounds(10, 80, 100, 20);
    form.Widget()->show();
    // Delivers the pending first paints, so that they are not counted against the font assignment
    // below.
    QApplication::processEvents();

    // The edit's own font object back into Font: nothing changes, nothing is painted.
    const int painted = edit->PaintCount();
    const int height = edit->Height();
    edit->SetFont(edit->Font());
    QApplication::processEvents();
    EXPECT_EQ(edit->PaintCount(), painted);
    EXPECT_EQ(edit->Height(), height);
    TFont f;
    f.SetName("Arial");
    f.SetHeight(-20);
    edit->SetFont(&f);
    // A font height of -20 gives 20 + 11 = 31.
    EXPECT_EQ(edit->Height(), 31); // |font height| + 11
    EXPECT_EQ(edit->TCustomEdit::Font()->Height(), -20);
    QApplication::processEvents();
    EXPECT_GT(edit->PaintCount(), painted);
    edit->SetAutoSize(false);
    f.SetHeight(-30);
    edit->SetFont(&f);
    // With AutoSize off the height stays; otherwise a font height of -30 would have made it 30 +
    // 11 = 41.
    EXPECT_EQ(edit->Height(), 31);

    // Entering selects all the text; the arrow keys repaint the parent's own check boxes at once.
    edit->SetFocus();
    QApplication::processEvents();
    // Whether the window gets the focus depends on the platform the tests run on, so the selection
    // is checked only when it did.
    if (edit->Focused()) {
        EXPECT_EQ(edit->SelText(), "42.0");
    }
    const int boxPaints = box->Paints, strangerPaints = stranger->Paints;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // sendEvent returns after the key is handled, and no events are processed before the counts
    // are read. A higher count therefore means the box was repainted within the key handler, not
    // merely scheduled for it.
    QApplication::sendEvent(edit->Widget(), &right);
    EXPECT_GT(box->Paints, boxPaints);
    EXPECT_EQ(stranger->Paints, strangerPaints);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(edit->Widget(), &letter);
    // Still measured from the count before the arrow key: that key painted the box exactly once
    // and the letter added nothing.
    EXPECT_EQ(box->Paints, boxPaints + 1);
    form.Widget()->hide();
}

TEST_F(CUIEditTest, BevelShapes) {
    const QColor under(0x12, 0x34, 0x56);
    const QColor black = EditRgb(0x00000000), white = EditRgb(0x00FFFFFF), flat = EditRgb(0x028E8985),
                 shade = EditRgb(0x00EBE2E0);
    struct Row {
        TBevelShape Shape;
        TBevelStyle Style;
        bool Ctl3D;
        // Each entry is x, y and the expected colour. The backdrop colour marks points the shape
        // must leave unpainted: bsTopLine fills rows 0 and 1, so row 2 still shows it.
        std::vector<std::tuple<int, int, QColor>> Pixels; // W = 40, H = 30
        const char* Shot;
    } rows[] = {
        {bsBox, bsRaised, true,
         {{0, 5, white}, {1, 5, white}, {5, 0, white}, {39, 5, black}, {5, 29, black}, {38, 5, shade}, {5, 28, shade},
          {20, 15, under}},
         "bevel-box-raised-3d"},
        {bsBox, bsLowered, true, {{0, 5, black}, {39, 5, white}, {38, 5, shade}}, "bevel-box-lowered-3d"},
        {bsBox, bsLowered, false, {{0, 5, flat}, {39, 5, flat}, {38, 5, flat}, {5, 28, flat}}, "bevel-box-flat"},
        {bsFrame, bsLowered, true,
         {{0, 5, black}, {1, 5, black}, {2, 5, white}, {38, 5, black}, {39, 5, white}, {37, 5, black}},
         "bevel-frame"},
        {bsTopLine, bsLowered, true, {{5, 0, black}, {5, 1, white}, {5, 2, under}}, "bevel-topline"},
        {bsBottomLine, bsLowered, true, {{5, 28, black}, {5, 29, white}, {5, 27, under}}, "bevel-bottomline"},
        {bsLeftLine, bsRaised, true, {{0, 5, white}, {1, 5, black}, {2, 5, under}}, "bevel-leftline"},
        {bsRightLine, bsLowered, false, {{38, 5, flat}, {39, 5, flat}, {37, 5, under}}, "bevel-rightline"},
        {bsSpacer, bsLowered, true, {{0, 0, under}, {5, 0, under}}, "bevel-spacer"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Shot);
        // A new bevel for each row keeps one row's shape, style or Ctl3D from carrying over into
        // the next.
        TTntCUIBevel bevel;
        EXPECT_FALSE(bevel.Ctl3D());
        bevel.SetBounds(0, 0, 40, 30);
        bevel.SetShape(r.Shape);
        bevel.SetStyle(r.Style);
        bevel.SetCtl3D(r.Ctl3D);
        const QImage img = Draw(bevel, under);
        for (const auto& [x, y, color] : r.Pixels) EXPECT_EQ(img.pixelColor(x, y), color) << x << "," << y;
        Shoot(bevel.Widget(), r.Shot);
    }
}
