/*
 * Ties the bevel, label and single-line edit to the pack's styling. The label and the edit each
 * own a TTntCUI and listen to it: a style update arrives in DoUpdate, which sets the colours, and
 * a change of the CUI font arrives in DoFontChange, which hands that font to the base class for
 * drawing. Setting a parent refreshes the colours again, because they can depend on it. The rest
 * serves the other data controls: scroll-bar colours, text conversion and registration by class
 * name.
 */
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cuicontrols/CUIListViews.h"
#include "service/packs/cuicontrols/CUIStringGrid.h"
#include "service/packs/cuicontrols/FatScrollBar.h"

#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/EditControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

namespace CUIControls {

using namespace UiKit;

namespace {

// The low byte is red and the third byte blue, so InnerEdge is red 206, green 216, blue 255, a
// light blue.
constexpr TColor Dark = 0x00000000;
constexpr TColor Light = 0x00FFFFFF;
constexpr TColor InnerEdge = 0x00FFD8CE;
constexpr TColor BoxShade = 0x00EBE2E0;
constexpr TColor Flat = 0x028E8985;

// C is the concrete control, so Font and SetFont bind to its own versions, which reach the CUI
// font, and not to the base class's that they hide.
template <class C>
Rtl::TPropertyTableBuilder<C>& DataCUIAndFont(Rtl::TPropertyTableBuilder<C>& b) {
    return b.Property("CUI", &C::GetCUI, &C::SetCUI).Property("Font", &C::Font, &C::SetFont);
}

// The classes the data controls' registration lists, in its order.
std::vector<TComponentClass> DataControlClasses() {
    // Register and Unregister both walk this list, so a class added here is also taken out again.
    return {ComponentClass<TTntCUIEdit>(), ComponentClass<TTntCUILabel>(), ComponentClass<TTntCUIComboBox>(),
            ComponentClass<TTntCUIMemo>(), ComponentClass<TTntCUITreeView>(), ComponentClass<TTntCUIStringGrid>(),
            ComponentClass<TTntCUIListView>()};
}

} // namespace

// Colours go in as cold, down, hot. The pressed arrow takes the button's cold colour to stand out
// on the darker pressed button; the track has one colour in all three states and so never reacts
// to the mouse.
void ApplyCUIScrollBarColors(TFatScrollBar* bar) {
    const auto set = [](TStyleProperty* style, TColor cold, TColor down, TColor hot) {
        style->Fill()->SetColor(asCold, cold);
        style->Fill()->SetColor(asDown, down);
        style->Fill()->SetColor(asHot, hot);
    };
    set(bar->StyleArrow(), 0x00000000, 0x02DCC5B3, 0x00000000);
    set(bar->StyleArrowButton(), 0x02DCC5B3, 0x02AF5000, 0x02E0AD80);
    set(bar->StyleScroller(), 0x02DCC5B3, 0x02AF5000, 0x02E0AD80);
    set(bar->StyleTrack(), 0x02EADBCF, 0x02EADBCF, 0x02EADBCF);
}

std::string WideStringToString(const std::string& text) {
    std::string result;
    const QString wide = QString::fromStdString(text);
    for (qsizetype i = 0; i < wide.size(); ++i) {
        // A character outside the basic plane is its two halves together.
        const qsizetype n = wide[i].isHighSurrogate() && i + 1 < wide.size() ? 2 : 1;
        result += wide.mid(i, n).toStdString();
        // The loop adds the other step. For one letter and a surrogate pair the size is 3: i is 0,
        // then 1, is moved to 2 here and ends at 3.
        i += n - 1;
    }
    return result;
}

void Register() {
    for (TComponentClass c : DataControlClasses()) RegisterComponentClass(c);
}

void Unregister() {
    for (TComponentClass c : DataControlClasses()) UnregisterComponentClass(c);
}

// ---- Bevel

void TTntCUIBevel::SetCtl3D(bool value) {
    FCtl3D = value;
    Invalidate();
}

void TTntCUIBevel::Paint() {
    TCanvas& c = Canvas();
    c.Pen().SetStyle(psSolid);
    c.Pen().SetColor(clBlack);
    c.Brush().SetStyle(bsSolid);
    c.Pen().SetWidth(1);
    if (Shape() == bsSpacer) return; // outlined only in a form designer
    // Without Ctl3D both colours are Flat, so every shape becomes a plain two-pixel line. With it,
    // c1 is the top or left side and c2 the bottom or right one; swapping them turns lowered into
    // raised.
    TColor c1 = Flat, c2 = Flat;
    if (FCtl3D) {
        c1 = Style() == bsLowered ? Dark : Light;
        c2 = Style() == bsLowered ? Light : Dark;
    }
    auto line = [&](TColor color, std::vector<std::pair<int, int>> points) {
        c.Pen().SetColor(color);
        c.Polyline(points);
    };
    // Draws two nested one-pixel rectangles. The arguments are the outer lines' own coordinates,
    // so callers pass w - 1 and not w.
    auto doubleEdge = [&](int l, int t, int r, int b, TColor first, TColor second) {
        line(first, {{l, b}, {l, t}, {r, t}});
        line(first, {{l + 1, b - 1}, {l + 1, t + 1}, {r - 1, t + 1}});
        line(second, {{r, t}, {r, b}, {l, b}});
        line(second, {{r - 1, t + 1}, {r - 1, b - 1}, {l + 1, b - 1}});
    };
    const int w = Width(), h = Height();
    switch (Shape()) {
    case bsBox:
        doubleEdge(0, 0, w - 1, h - 1, c1, c2);
        // Goes over the inner bottom and right lines that doubleEdge has just drawn, so it has to
        // come after it.
        if (FCtl3D) {
            line(BoxShade, {{1, h - 2}, {w - 1, h - 2}});
            line(BoxShade, {{w - 2, 1}, {w - 2, h - 1}});
        }
        break;
    case bsFrame:
        // The order makes the groove. At width 100 the c2 frame covers columns 1, 2, 98 and 99 and
        // the c1 frame 0, 1, 97 and 98; c1 wins on 1 and 98, leaving c2 visible beside it on 2 and
        // 99.
        doubleEdge(1, 1, w - 1, h - 1, c2, c2);
        doubleEdge(0, 0, w - 2, h - 2, c1, c1);
        break;
    case bsTopLine:
        line(c1, {{0, 0}, {w, 0}});
        line(c2, {{0, 1}, {w, 1}});
        break;
    case bsBottomLine:
        line(c1, {{0, h - 2}, {w, h - 2}});
        line(c2, {{0, h - 1}, {w, h - 1}});
        break;
    case bsLeftLine:
        line(c1, {{0, 0}, {0, h}});
        line(c2, {{1, 0}, {1, h}});
        break;
    case bsRightLine:
        line(c1, {{w - 2, 0}, {w - 2, h}});
        line(c2, {{w - 1, 0}, {w - 1, h}});
        break;
    case bsSpacer: break;
    }
}

// ---- Label

TTntCUICustomLabel::TTntCUICustomLabel(Rtl::TComponent* owner) : TCustomLabel(owner) {
    SetBounds(0, 0, 128, 27);
    FCUI = Rtl::New<TTntCUI>(this);
    // Both handlers are in place before InitControlCUI, so an update it raises already reaches the
    // control.
    FCUI->OnUpdateCtrl = [this](Rtl::TObject* s, bool r, TColor fg, TColor bg) { DoUpdate(s, r, fg, bg); };
    FCUI->Font()->OnChange = [this](Rtl::TObject* s) { DoFontChange(s); };
    InitControlCUI(FCUI, csAreaTabSelected);
    DoFontChange(this);
}

TTntCUICustomLabel::~TTntCUICustomLabel() {
    // The handlers capture this; they are cleared first so that nothing raised while the CUI is
    // freed calls into a control being destroyed.
    FCUI->OnUpdateCtrl = nullptr;
    FCUI->Font()->OnChange = nullptr;
    Rtl::FreeAndNil(FCUI);
}

const Rtl::TPropertyTable& TTntCUICustomLabel::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TTntCUICustomLabel> b;
        DataCUIAndFont(b);
        return b.Build();
    }();
    return table;
}

void TTntCUICustomLabel::SetParent(TWinControl* parent) {
    // The base class goes first, so that AdjustColor runs with the new parent in place.
    TCustomLabel::SetParent(parent);
    FCUI->AdjustColor();
}

void TTntCUICustomLabel::SetFont(TFont* value) {
    if (!value || value == Font()) return;
    Font()->Assign(value);
    Invalidate();
}

void TTntCUICustomLabel::DoFontChange(Rtl::TObject*) {
    // The base class's Font has to be named in full: the plain Font() is the CUI font itself, and
    // the comparison would never find a difference.
    if (FCUI && FCUI->Font() != TCustomLabel::Font()) TCustomLabel::SetFont(FCUI->Font());
    Invalidate();
}

void TTntCUICustomLabel::DoUpdate(Rtl::TObject*, bool, TColor, TColor) {
    // The colours passed in are ignored; both are read from the CUI.
    FCUI->Font()->SetColor(FCUI->ColorForeground());
    SetColor(FCUI->ColorBackground());
}

// ---- Edit

TTntCUICustomEdit::TTntCUICustomEdit(Rtl::TComponent* owner) : TCustomEdit(owner) {
    SetBounds(0, 0, 128, 27);
    SetBorderStyle(bsNone);
    // Room for the three one-pixel rings of PaintFrame.
    SetBorderWidth(3);
    FCUI = Rtl::New<TTntCUI>(this);
    FCUI->OnUpdateCtrl = [this](Rtl::TObject* s, bool r, TColor fg, TColor bg) { DoUpdate(s, r, fg, bg); };
    FCUI->Font()->OnChange = [this](Rtl::TObject* s) { DoFontChange(s); };
    InitControlCUI(FCUI, csAreaTabSelected);
    CreateWnd();
}

TTntCUICustomEdit::~TTntCUICustomEdit() {
    FCUI->OnUpdateCtrl = nullptr;
    FCUI->Font()->OnChange = nullptr;
    Rtl::FreeAndNil(FCUI);
}

const Rtl::TPropertyTable& TTntCUICustomEdit::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TTntCUICustomEdit> b;
        DataCUIAndFont(b);
        return b.Build();
    }();
    return table;
}

void TTntCUICustomEdit::SetParent(TWinControl* parent) {
    TCustomEdit::SetParent(parent);
    FCUI->AdjustColor();
    // A read-only edit shows its parent's colour, so a new parent needs a full update.
    DoUpdate(this, true, FCUI->ColorForeground(), FCUI->ColorBackground());
}

void TTntCUICustomEdit::SetFont(TFont* value) {
    if (!value || value == Font()) return;
    Font()->Assign(value);
    // The font height may be negative; -13 gives a control height of 24.
    if (AutoSize()) SetHeight(std::abs(Font()->Height()) + 11);
    Invalidate();
}

void TTntCUICustomEdit::DoFontChange(Rtl::TObject*) {
    if (FCUI && FCUI->Font() != TCustomEdit::Font()) TCustomEdit::SetFont(FCUI->Font());
    Invalidate();
}

void TTntCUICustomEdit::DoUpdate(Rtl::TObject*, bool, TColor, TColor) {
    // Later lines override earlier ones: an edit that is both read-only and disabled ends with the
    // CUI background.
    SetColor(Light);
    if (ReadOnly()) SetColor(ParentBrushColor(this));
    if (FCUI) {
        FCUI->Font()->SetColor(FCUI->ColorForeground());
        if (!Enabled()) SetColor(FCUI->ColorBackground());
    }
}

// Window creation: the scheme's colours again, then the control's colours from them.
void TTntCUICustomEdit::CreateWnd() {
    if (!FCUI) return;
    FCUI->Reload();
    DoUpdate(this, true, FCUI->ColorForeground(), FCUI->ColorBackground());
}

void TTntCUICustomEdit::PaintFrame(TCanvas& c) {
    const bool enabled = Enabled();
    const TColor c1 = enabled ? Dark : Flat, c2 = enabled ? Light : Flat, c3 = enabled ? InnerEdge : Flat;
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    // At width 128, inset 0 puts the vertical lines on columns 0 and 127, inset 1 on 1 and 126.
    auto ring = [&](int inset, TColor topLeft, TColor bottomRight) {
        const int l = inset, t = inset, r = Width() - inset, b = Height() - inset;
        c.Pen().SetColor(topLeft);
        c.Polyline({{l, b - 1}, {l, t}, {r, t}});
        c.Pen().SetColor(bottomRight);
        c.Polyline({{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
    };
    ring(0, c1, c2);
    ring(1, c1, c3);
    const int l = 2, t = 2, r = Width() - 2, b = Height() - 2;
    // The third ring has the control's own colour and so looks like a margin around the text.
    c.Pen().SetColor(Color());
    c.Polyline({{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}});
}

void TTntCUICustomEdit::DoEnter() {
    // With the left button down the focus came from a click, which should place the caret and not
    // select everything.
    if (AutoSelect() && !(QApplication::mouseButtons() & Qt::LeftButton)) SelectAll();
    TCustomEdit::DoEnter();
}

void TTntCUICustomEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // Tested after the base class, which gets the key by reference and may have changed it. 37 and
    // 39 are the left and right arrows.
    if ((key != 37 && key != 39) || !Parent()) return;
    // The check boxes and radio buttons of the parent show the arrow key's effect at once.
    TWinControl* parent = Parent();
    for (int i = 0; i < parent->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(parent->Components(i));
        if (dynamic_cast<TCustomCheckBox*>(control) || dynamic_cast<TRadioButton*>(control) ||
            dynamic_cast<TCheckBox*>(control))
            if (QWidget* w = control->Widget()) w->repaint();
    }
}

} // namespace CUIControls
