// Bitmap button, radio button and owner-drawn check box over Qt's buttons, and the glyph-and-caption layout.

#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/PaintedWidget.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace UiKit {

namespace {

Rtl::PTypeInfo ClickEventType() { return Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"); }

// The inherited properties every button publishes.
template <class B>
Rtl::TPropertyTableBuilder<B>& CommonProperties(Rtl::TPropertyTableBuilder<B>& b) {
    // Each Default applies to the property just before it. The builder is returned so that the
    // button class can append its own properties to the same chain.
    return b
        .Property("Caption", [](B& c) { return c.Caption(); }, [](B& c, const std::string& v) { c.SetCaption(v); })
        .Property("Enabled", [](B& c) { return c.Enabled(); }, [](B& c, bool v) { c.SetEnabled(v); })
        .Default(1)
        .Property("TabOrder", [](B& c) { return c.TabOrder(); }, [](B& c, int v) { c.SetTabOrder(v); })
        .Property("Visible", [](B& c) { return c.Visible(); }, [](B& c, bool v) { c.SetVisible(v); })
        .Default(1)
        .Property("WordWrap", [](B& c) { return c.WordWrap(); }, [](B& c, bool v) { c.SetWordWrap(v); })
        .Default(0);
}

// A Qt button whose whole rectangle takes the clicks (Qt's check and radio buttons take them on the mark and text
// only).
template <class B>
class TPaintedButton : public TPaintedWidgetOf<B> {
public:
    using TPaintedWidgetOf<B>::TPaintedWidgetOf;

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

} // namespace

// Places glyph and caption inside client and draws them, returning the caption's box in canvas
// coordinates with the offset included. For a width of 100, glyph 16, caption 40, spacing 4 and
// margin -1 on a left layout, the total is 60, the margin becomes 20, the glyph starts at 20 and
// the caption at 40.
TEdges DrawButtonGlyph(TCanvas& canvas, const TEdges& client, int offsetX, int offsetY, const std::string& caption,
                       TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent,
                       unsigned textFlags, const TBitmap* glyph) {
    const int w = client.Width(), h = client.Height();
    // A null bitmap and an empty one both count as no glyph, with size 0 in the sums below.
    const bool hasGlyph = glyph && !glyph->Empty();
    const int gw = hasGlyph ? glyph->Width() : 0, gh = hasGlyph ? glyph->Height() : 0;
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    TEdges text{0, 0, 0, 0};
    if (!caption.empty()) {
        // A breaking caption measures inside the width the glyph leaves.
        text.Right = (textFlags & DT_WORDBREAK) ? std::max(1, across ? w - gw : w) : 0;
        // DT_CALCRECT only measures: it sets the rectangle to the caption's size and draws
        // nothing.
        canvas.DrawText(caption, text, DT_CALCRECT | (textFlags & DT_WORDBREAK));
    }
    const int tw = text.Width(), th = text.Height();
    // Spacing separates two parts; with only one present it would push that part off centre.
    if (tw == 0 || gw == 0) spacing = 0;
    // Everything starts centred. The switch then replaces only the positions along the layout's
    // direction, so the other direction stays centred.
    int gx = (w - gw) / 2, gy = (h - gh) / 2, tx = (w - tw) / 2, ty = (h - th) / 2;
    const int room = across ? w : h;
    const int total = across ? gw + spacing + tw : gh + spacing + th;
    // A negative margin centres the pair as a whole. If it is larger than the room, the margin
    // stays negative and the excess is split over both sides: room 50 and total 60 give -5.
    if (margin < 0) margin = (room - total) / 2;
    switch (layout) {
    case blGlyphLeft:
        gx = margin;
        tx = gx + gw + spacing;
        break;
    case blGlyphRight:
        // Here the margin counts from the right edge: width 100, margin 5 and glyph 16 put the
        // glyph at 79, and a 40 wide caption with spacing 4 at 35.
        gx = w - margin - gw;
        tx = gx - spacing - tw;
        break;
    case blGlyphTop:
        gy = margin;
        ty = gy + gh + spacing;
        break;
    case blGlyphBottom:
        gy = h - margin - gh;
        ty = gy - spacing - th;
        break;
    }
    const int dx = client.Left + offsetX, dy = client.Top + offsetY;
    if (hasGlyph) canvas.DrawTransparent(gx + dx, gy + dy, *glyph);
    TEdges r{tx + dx, ty + dy, tx + dx + tw, ty + dy + th};
    if (!caption.empty()) {
        // The brush stays clear after the call; only the font colour is put back.
        if (transparent) canvas.Brush().SetStyle(bsClear);
        const TColor keep = canvas.Font().Color();
        if (state == bsDisabled) canvas.Font().SetColor(clGrayText);
        // DrawText takes its rectangle by reference, so it gets a copy and r can be returned as
        // calculated.
        TEdges box = r;
        // DT_CALCRECT is masked out, since with it the call would measure again instead of
        // drawing.
        canvas.DrawText(caption, box, DT_CENTER | (textFlags & ~DT_CALCRECT));
        canvas.Font().SetColor(keep);
    }
    return r;
}

// ---- TButtonControl

TButtonControl::TButtonControl(Rtl::TComponent* owner) : TControl(owner) {}

// Signs off from the action, whose client callback captures this button.
TButtonControl::~TButtonControl() { SetAction(nullptr); }

void TButtonControl::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Invalidate();
}

void TButtonControl::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    Invalidate();
}

void TButtonControl::SetCaption(const std::string& value) {
    TControl::SetCaption(value);
    // Qt's own text: what the radio button's platform face shows, and what accessibility tools read.
    if (auto* b = qobject_cast<QAbstractButton*>(Widget())) b->setText(QString::fromStdString(value));
    Invalidate();
}

void TButtonControl::Invalidate() {
    // Until CreateWidget has marked the widget as made there is nothing to repaint, so property
    // setters may call this at any time.
    if (FWidgetMade) Widget()->update();
}

void TButtonControl::RepaintNow() {
    // Unlike Invalidate, which queues a repaint, this paints before it returns.
    if (FWidgetMade) Widget()->repaint();
}

TEdges TButtonControl::ClientEdges() {
    // Only the size is taken from the bounds; painting uses the button's own coordinates, which
    // start at 0, 0.
    const TRect r = BoundsRect();
    return {0, 0, r.Width, r.Height};
}

void TButtonControl::SetPaintTransparent(bool value) {
    FPaintTransparent = value;
    Invalidate();
}

// Leaves the old action before joining the new one, so the button is a client of one action at
// most. A new action's caption and states are taken over at once; passing null detaches and leaves
// the last ones in place.
void TButtonControl::SetAction(TAction* action) {
    if (FAction == action) return;
    if (FAction) FAction->RemoveClient(this);
    FAction = action;
    if (FAction) {
        FAction->AddClient(this, [this] { ActionChanged(); });
        ActionChanged();
    }
}

void TButtonControl::ActionChanged() {
    if (!FAction) return;
    SetCaption(FAction->Caption);
    SetEnabled(FAction->Enabled);
    SetVisible(FAction->Visible);
}

void TButtonControl::Notification(TUiComponent* component, TOperation operation) {
    TControl::Notification(component, operation);
    // The action is going away, so the pointer is just dropped. Otherwise the destructor would
    // call RemoveClient on a freed object.
    if (operation == opRemove && component == FAction) FAction = nullptr;
}

void TButtonControl::Click() {
    // A handler of the button's own takes precedence: the action runs only when OnClick is empty.
    if (FAction && !OnClick) {
        FAction->Execute();
        return;
    }
    if (OnClick) OnClick(this);
}

TEventSlot TButtonControl::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnClick")) return {&OnClick, nullptr};
    return TControl::EventSlot(name);
}

// ---- TBitBtn

TBitBtn::TBitBtn(Rtl::TComponent* owner) : TButtonControl(owner), FGlyph(Rtl::New<TBitmap>()) {
    // The constructor created FGlyph as an empty bitmap that belongs to the button until the
    // destructor frees it.
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

TBitBtn::~TBitBtn() { Rtl::FreeAndNil(FGlyph); }

const Rtl::TPropertyTable& TBitBtn::PublishedProperties() {
    // Built on the first call and shared by all buttons of the class afterwards.
    static const Rtl::TPropertyTable table = [] {
        using B = TBitBtn;
        Rtl::TPropertyTableBuilder<B> b;
        CommonProperties(b)
            .Property("Action", [](B& c) { return static_cast<Rtl::TObject*>(c.Action()); },
                      [](B& c, Rtl::TObject* v) { c.SetAction(dynamic_cast<TAction*>(v)); })
            .Property("Cancel", &B::Cancel, &B::SetCancel)
            .Default(0)
            .Property("Default", &B::Default, &B::SetDefault)
            .Default(0)
            .Property("Glyph", &B::Glyph, &B::SetGlyph)
            .Property("Layout", &B::Layout, &B::SetLayout)
            .Default(blGlyphLeft)
            .Property("Margin", &B::Margin, &B::SetMargin)
            .Default(-1)
            .Property("ModalResult", &B::ModalResult, &B::SetModalResult)
            .Default(0)
            .Property("Spacing", &B::Spacing, &B::SetSpacing)
            .Default(4)
            .Declared("OnClick", ClickEventType());
        return b.Build();
    }();
    return table;
}

// The button assigns into its own bitmap and does not take over the caller's pointer. Null shrinks
// that bitmap to 0 by 0, so FGlyph itself stays valid for Paint.
void TBitBtn::SetGlyph(TBitmap* value) {
    if (value)
        FGlyph->Assign(value);
    else
        FGlyph->SetSize(0, 0);
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

void TBitBtn::SetMargin(int value) {
    // -1 is the lowest accepted value and asks DrawButtonGlyph to centre; anything below it is
    // ignored.
    if (FMargin == value || value < -1) return;
    FMargin = value;
    Invalidate();
}

void TBitBtn::SetSpacing(int value) {
    if (FSpacing == value) return;
    FSpacing = value;
    Invalidate();
}

void TBitBtn::SetDefault(bool value) {
    FDefault = value;
    static_cast<QPushButton*>(Widget())->setDefault(value);
}

bool TBitBtn::Pressed() { return static_cast<QPushButton*>(Widget())->isDown(); }

QWidget* TBitBtn::CreateWidget() {
    MarkWidgetMade();
    auto* button = new TPaintedButton<QPushButton>(this, true);
    // In a dialog Qt would let a focused button become the default by itself; with this off, only
    // SetDefault decides.
    button->setAutoDefault(false);
    // The button is also the context object, so Qt drops the connection together with the widget.
    QObject::connect(button, &QPushButton::clicked, button, [this] { HandleEvent(this, [this] { Click(); }); });
    return button;
}

// The platform's face: raised frame (sunk while held), glyph and caption, the focus frame.
void TBitBtn::Paint() {
    TCanvas& c = Canvas();
    const TEdges r = ClientEdges();
    const bool down = Pressed();
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    // Light on the top and left edges and shadow on the other two looks raised; swapping the
    // colours while held looks sunk.
    c.Pen().SetColor(down ? clBtnShadow : clBtnHighlight);
    c.Polyline({{0, r.Bottom - 1}, {0, 0}, {r.Right - 1, 0}});
    c.Pen().SetColor(down ? clBtnHighlight : clBtnShadow);
    // The line ends at -1, one pixel beyond the edge, so the bottom left corner is covered even if
    // the end point itself is not drawn.
    c.Polyline({{r.Right - 1, 0}, {r.Right - 1, r.Bottom - 1}, {-1, r.Bottom - 1}});
    c.Font().SetColor(clBtnText);
    const int shift = down ? 1 : 0;
    // The content area lies 2 pixels inside the frame, and glyph and caption move by 1 pixel right
    // and down while the button is held.
    DrawButtonGlyph(c, {2, 2, r.Right - 2, r.Bottom - 2}, shift, shift, Caption(), FLayout, FMargin, FSpacing,
                    Enabled() ? (down ? bsDown : bsUp) : bsDisabled, true, WordWrap() ? DT_WORDBREAK : 0, FGlyph);
    if (Focused()) c.DrawFocusRect({3, 3, r.Right - 3, r.Bottom - 3});
}

// ---- TRadioButton

TRadioButton::TRadioButton(Rtl::TComponent* owner) : TButtonControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 113, 17);
}

const Rtl::TPropertyTable& TRadioButton::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using B = TRadioButton;
        Rtl::TPropertyTableBuilder<B> b;
        CommonProperties(b)
            .Property("Alignment", &B::Alignment, &B::SetAlignment)
            .Default(taRightJustify)
            .Property("Checked", [](B& c) { return c.Checked(); }, [](B& c, bool v) { c.SetChecked(v); })
            .Default(0)
            .Property("Color", ColorTypeInfo(), &B::Color, &B::SetColor)
            .Default(clBtnFace)
            .Declared("OnClick", ClickEventType());
        return b.Build();
    }();
    return table;
}

// The state is kept only in the Qt button, so there is no second copy to hold in step.
bool TRadioButton::Checked() { return static_cast<QRadioButton*>(Widget())->isChecked(); }

void TRadioButton::SetChecked(bool value) {
    auto* b = static_cast<QRadioButton*>(Widget());
    if (b->isChecked() == value) return;
    if (value) {
        b->setChecked(true); // its siblings let go, as for a click
        // Qt emits clicked for user clicks but not for setChecked, so the handler is run from
        // here. Unchecking in code, below, runs none.
        Click();
        return;
    }
    // Qt keeps one button of an exclusive group checked: unchecking the last is the code's own choice.
    b->setAutoExclusive(false);
    b->setChecked(false);
    // Exclusive mode has to come back, or later clicks would no longer release the other buttons
    // of the group.
    b->setAutoExclusive(true);
}

void TRadioButton::SetAlignment(TAlignment value) {
    // The mark can stand on the left or the right only, so a centred alignment is ignored.
    if (value == taCenter || FAlignment == value) return;
    FAlignment = value;
    // Text to the left means the mark on the right, which Qt does for a right-to-left layout.
    Widget()->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    Invalidate();
}

QWidget* TRadioButton::CreateWidget() {
    MarkWidgetMade();
    auto* button = new TPaintedButton<QRadioButton>(this, true, TFacePaint::OverPlatform);
    button->setAutoExclusive(true);
    QObject::connect(button, &QRadioButton::clicked, button, [this] { HandleEvent(this, [this] { Click(); }); });
    return button;
}

// ---- TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(Rtl::TComponent* owner) : TButtonControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

const Rtl::TPropertyTable& TCustomCheckBox::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using B = TCustomCheckBox;
        Rtl::TPropertyTableBuilder<B> b;
        CommonProperties(b)
            .Property("Alignment", &B::Alignment, &B::SetAlignment)
            .Default(taRightJustify)
            .Property("AllowGrayed", &B::AllowGrayed, &B::SetAllowGrayed)
            .Default(0)
            .Property("Checked", [](B& c) { return c.Checked(); }, [](B& c, bool v) { c.SetChecked(v); })
            .Default(0)
            .Property("Color", ColorTypeInfo(), &B::Color, &B::SetColor)
            .Default(clBtnFace)
            .Property("State", [](B& c) { return c.State(); }, [](B& c, TCheckBoxState v) { c.SetState(v); })
            .Default(cbUnchecked)
            .Declared("OnClick", ClickEventType());
        return b.Build();
    }();
    return table;
}

TCheckBoxState TCustomCheckBox::State() {
    switch (static_cast<QCheckBox*>(Widget())->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

// A real change runs Click, also when it comes from code and in either direction; setting the
// present state again does nothing. The Qt box is updated first, so a handler that reads State
// gets the new value.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (State() == value) return;
    auto* b = static_cast<QCheckBox*>(Widget());
    if (value == cbGrayed) b->setTristate(true);
    b->setCheckState(value == cbChecked ? Qt::Checked : value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    Invalidate();
    Click();
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
    FAllowGrayed = value;
    // With tristate on, user clicks step through the grayed state as well.
    static_cast<QCheckBox*>(Widget())->setTristate(value);
}

void TCustomCheckBox::SetAlignment(TAlignment value) {
    if (value == taCenter || FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TCustomCheckBox::Paint() {
    TCanvas& c = Canvas();
    const TEdges r = ClientEdges();
    const bool right = FAlignment == taRightJustify;
    // The box is 13 pixels square and centred in height: at the initial 97 by 17 it starts at y =
    // 2, and at x = 84 when it stands on the right.
    const int x = right ? 0 : r.Right - 13, y = (r.Height() - 13) / 2;
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clBtnShadow);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Enabled() ? clWindow : clBtnFace);
    c.Rectangle({x, y, x + 13, y + 13});
    const TCheckBoxState state = State();
    if (state == cbGrayed) {
        c.Brush().SetColor(clBtnShadow);
        // The grayed mark is a 7 by 7 block with 3 pixels free on each side of the box.
        c.FillRect({x + 3, y + 3, x + 10, y + 10});
    } else if (state == cbChecked) {
        c.Pen().SetColor(Enabled() ? clWindowText : clGrayText);
        // The same tick is drawn twice, one pixel lower the second time, to make it thicker.
        for (int d = 0; d < 2; ++d) c.Polyline({{x + 3, y + 5 + d}, {x + 5, y + 7 + d}, {x + 10, y + 2 + d}});
    }
    c.Brush().SetStyle(bsClear);
    c.Font().SetColor(Enabled() ? clWindowText : clGrayText);
    // Leaves 4 pixels between box and caption on either side: the text starts at 13 + 4 = 17, or
    // ends at 84 - 4 = 80 for a box at 84.
    TEdges text = right ? TEdges{x + 17, 0, r.Right, r.Bottom} : TEdges{0, 0, x - 4, r.Bottom};
    c.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | (right ? DT_LEFT : DT_RIGHT));
    if (Focused()) c.DrawFocusRect(text);
}

QWidget* TCustomCheckBox::CreateWidget() {
    MarkWidgetMade();
    auto* box = new TPaintedButton<QCheckBox>(this, true);
    QObject::connect(box, &QCheckBox::clicked, box, [this] {
        // Qt has already changed the check state when clicked arrives, so the queued repaint and
        // the handler both see the new one.
        Widget()->update();
        HandleEvent(this, [this] { Click(); });
    });
    return box;
}

} // namespace UiKit
