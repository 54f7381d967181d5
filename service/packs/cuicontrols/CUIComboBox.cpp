/*
 * Extends the styled edit with a painted drop-down button and a list that opens in its own window,
 * beside a second window for the scroll bar. Mouse and key events arrive through EditMouse and
 * PreviewKey, which open or close the list or pass keys on to it; the list writes the chosen item
 * back as the edit's text. The visibility of the list window is the open state, with no separate
 * flag. DropDown installs an application-wide event filter that CloseUp and the destructor remove,
 * so opening and closing must go through these two methods.
 */
#include "service/packs/cuicontrols/CUIComboBox.h"

#include "platform/rtl/Lists.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

namespace CUIControls {

using namespace UiKit;

// While the list is open: a press anywhere but on the combo box, the list or the scroll container closes it (the
// platform's cancel mode).
class TComboCancelFilter : public QObject {
public:
    explicit TComboCancelFilter(TTntCUICustomComboBox* combo) : FCombo(combo) {}

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress) return false;
        auto* w = qobject_cast<QWidget*>(object);
        // An application filter also sees events for objects that are not widgets; those are
        // passed over.
        if (!w) return false;
        // The combo box itself is exempt because its button toggles on release: if the press
        // closed the list, the release would open it again.
        for (TControl* c : {static_cast<TControl*>(FCombo), static_cast<TControl*>(FCombo->List()),
                            static_cast<TControl*>(FCombo->ScrollControl())})
            if (c->Widget() == w || c->Widget()->isAncestorOf(w)) return false;
        FCombo->CloseUp();
        // The press is not consumed, so the control under the pointer still receives it.
        return false;
    }

private:
    TTntCUICustomComboBox* FCombo;
};

// ---- The list

TTntCUIComboList::TTntCUIComboList(TTntCUICustomComboBox* combo) : TCustomListBox(combo), FCombo(combo) {
    // The keyboard focus belongs to the edit; the list gets its keys through ForwardKey.
    SetTabStop(false);
    SetIntegralHeight(true);
}

void TTntCUIComboList::CopySelection() {
    const int i = ItemIndex();
    if (i >= 0 && i < Count()) FCombo->SetText(ItemStrings()->Get(i));
}

void TTntCUIComboList::KeyDown(std::uint16_t key, TShiftState) {
    // Virtual key codes 33 to 40 are the page, end, home and arrow keys.
    const bool navigation = key >= 33 && key <= 40;
    if (ItemIndex() >= 0 && !FCombo->ReadOnly()) {
        if (key == 13) CopySelection();
        // With the list closed, moving the selection changes the text at once. With it open, only
        // the highlight moves and the text waits for Return or a click.
        if (navigation && !FCombo->DroppedDown()) CopySelection();
    }
    if (navigation) UpdateScrollBar();
}

void TTntCUIComboList::MouseDown(int, int) {
    if (ItemIndex() >= 0 && !FCombo->ReadOnly()) CopySelection();
}

// A read-only combo box takes the clicked item too: it refuses typing and keyboard choice only.
void TTntCUIComboList::MouseUp(int, int) {
    // CloseUp raises OnCloseUp before this copy is made, while OnClick comes after it and can rely
    // on the new text. OnClick gets the list as sender, not the combo box.
    FCombo->CloseUp();
    CopySelection();
    if (FCombo->OnClick) FCombo->OnClick(this);
}

void TTntCUIComboList::UpdateScrollBar() {
    TFatScrollBar* bar = FCombo->ScrollBar();
    if (!bar) return;
    bar->SetLargeChange(FCombo->DropDownCount());
    // The bar's range is the number of rows that do not fit: 20 items with 8 visible give 12. The
    // lower limit of 1 keeps the range from becoming empty or negative when all items fit.
    bar->SetMax(std::max(Count() - FCombo->DropDownCount(), 1));
    // The last item maps to the end of the range, since its index is larger than Max whenever more
    // than one row is visible.
    bar->SetPosition(ItemIndex() == Count() - 1 ? bar->Max() : ItemIndex());
}

void TTntCUIComboList::ScrollVertical(Rtl::TObject*) {
    if (!FCombo->ParentForm()) return;
    TFatScrollBar* bar = FCombo->ScrollBar();
    // The item count may have changed since UpdateScrollBar, so the range is set again before the
    // position is used as the top row. Position 12 of 20 items with 8 visible shows items 12 to
    // 19.
    bar->SetMax(std::max(Count() - FCombo->DropDownCount(), 1));
    SetTopIndex(bar->Position());
}

// ---- The combo box

TTntCUICustomComboBox::TTntCUICustomComboBox(Rtl::TComponent* owner)
    : TTntCUICustomEdit(owner), FList(Rtl::New<TTntCUIComboList>(this)),
      FScrollControl(Rtl::New<TTntCUIScrollControl>(this)), FScrollBar(Rtl::New<TFatScrollBar>(this)),
      FCancel(new TComboCancelFilter(this)) {
    MakeToolWindow(FList, this);
    FList->SetFont(TCustomEdit::Font());
    FList->SetBounds(Left(), Top(), Width(), 10);
    MakeToolWindow(FScrollControl, this);
    FScrollControl->SetBounds(Left(), Top(), EffectiveButtonWidth(), 10);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetParent(FScrollControl);
    FScrollBar->SetBounds(0, 0, FButtonWidth, 10);
    FScrollBar->OnChange = [this](Rtl::TObject* sender) { FList->ScrollVertical(sender); };
    ApplyCUIScrollBarColors(FScrollBar);
    Apply();
    CloseUp();
}

TTntCUICustomComboBox::~TTntCUICustomComboBox() {
    // The combo box can be destroyed while its list is open, so the filter must leave the
    // application before it is deleted.
    qApp->removeEventFilter(FCancel);
    delete FCancel;
    // The handler captures this object; clearing it keeps a late change of the bar from reaching a
    // half-destroyed combo box.
    FScrollBar->OnChange = nullptr;
}

const Rtl::TPropertyTable& TTntCUICustomComboBox::PublishedProperties() {
    // Built once, at the first call. The three events are declared by name and type only, without
    // accessors.
    static const Rtl::TPropertyTable table = [] {
        using C = TTntCUICustomComboBox;
        const auto notify = Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent");
        Rtl::TPropertyTableBuilder<C> b;
        b.Property("ButtonWidth", &C::ButtonWidth, &C::SetButtonWidth)
            .Property("DropDownCount", &C::DropDownCount, &C::SetDropDownCount)
            .Default(8)
            .Property("DropDownWidth", &C::DropDownWidth, &C::SetDropDownWidth)
            .Default(0)
            .Property("ItemIndex", [](C& c) { return c.GetItemIndex(); }, [](C& c, int v) { c.SetItemIndex(v); })
            .Property("Items", &C::GetItems, &C::SetItems)
            .Property("ListFont", &C::ListFont, &C::SetListFont)
            .Property("ListParentFont", &C::ListParentFont, &C::SetListParentFont)
            .Default(1)
            .Property("Style", &C::Style, &C::SetStyle)
            .Declared("OnButtonClick", notify)
            .Declared("OnCloseUp", notify)
            .Declared("OnDropDown", notify);
        return b.Build();
    }();
    return table;
}

int TTntCUICustomComboBox::EffectiveButtonWidth() const {
    // A width of 0 stands for the system's scroll bar width.
    return FButtonWidth == 0 ? TSystemMetrics::VScrollWidth : FButtonWidth;
}

void TTntCUICustomComboBox::SetListParentFont(bool value) {
    if (value == FListParentFont) return;
    FListParentFont = value;
    // Switching on copies the edit's font at once; switching off leaves the list with the font it
    // has.
    if (value) FList->SetFont(TCustomEdit::Font());
}

bool TTntCUICustomComboBox::DroppedDown() { return FList->Widget()->isVisible(); }

int TTntCUICustomComboBox::GetItemIndex() {
    if (FList->Count() == 0) return -1;
    // The index is derived from the text, not from the list's selection, so typing over a chosen
    // item changes the result.
    return FList->IndexOfExact(Text());
}

void TTntCUICustomComboBox::SetItemIndex(int value) {
    if (IsLoading()) {
        // During loading the items may not have been read yet, so the index is kept and applied in
        // Loaded.
        FLoadedItemIndex = value;
        return;
    }
    if (FList->ItemIndex() == value) return;
    FList->SetItemIndex(value);
    // An index outside the list, such as -1, clears the text.
    SetText(value >= 0 && value < FList->Count() ? FList->ItemStrings()->Get(value) : std::string());
}

void TTntCUICustomComboBox::Loaded() {
    TTntCUICustomEdit::Loaded();
    if (FLoadedItemIndex) SetItemIndex(*FLoadedItemIndex);
    FLoadedItemIndex.reset();
}

TEdges TTntCUICustomComboBox::ButtonRect() {
    const int bw = EffectiveButtonWidth(), w = Width(), h = Height(), b = BorderWidth();
    // The client grown by one pixel; the button takes its right end.
    const TEdges client{b, b, w - b - bw, h - b};
    // With width 121, height 21, border 2 and button width 17, the client is {2, 2, 102, 19} and
    // right is 120. The button becomes {102, 1, 120, 20}, one pixel wider than the nominal 17.
    const int right = client.Right + bw + 1;
    return {right - bw - 1, client.Top - 1, right, client.Bottom + 1};
}

// Reserves the button's width so that the text does not run beneath it.
void TTntCUICustomComboBox::AdjustTextMargins(int&, int&, int& right, int&) { right += EffectiveButtonWidth(); }

void TTntCUICustomComboBox::PaintFrame(TCanvas& c) {
    TTntCUICustomEdit::PaintFrame(c);
    const TEdges r = ButtonRect();
    const bool flat = FPressed || !Enabled();
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    // The platform's combo-box button: a raised edge, flat when pressed or disabled; inside the scheme's colours.
    if (flat) {
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clBtnShadow);
        c.FrameRect(r);
    } else {
        c.Pen().SetColor(cl3DLight);
        c.Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right, r.Top}});
        c.Pen().SetColor(cl3DDkShadow);
        c.Polyline({{r.Left, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top - 1}});
    }
    // The fill is inset by half an edge so that the frame drawn above stays visible.
    const int e = TSystemMetrics::EdgeWidth / 2;
    const TEdges inner{r.Left + e, r.Top + e, r.Right - e, r.Bottom - e};
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(GetCUI()->ColorBackground());
    c.FillRect(inner);
    const int cx = inner.Left + inner.Width() / 2, cy = inner.Top + inner.Height() / 2;
    c.Pen().SetColor(GetCUI()->ColorForeground());
    // Five lines from cy - 2 to cy + 2 form the arrow. Their spans shrink by two each, from 9 at
    // the top (cx - 4 to cx + 5) to 1 at the tip.
    for (int i = 0; i <= 4; ++i) c.Polyline({{cx + i - 4, cy + i - 2}, {cx - i + 5, cy + i - 2}});
}

void TTntCUICustomComboBox::RepaintButton() { Invalidate(); }

// Returns true when the button consumes the event and false when the edit should handle it. A
// press inside starts tracking; until the release, FPressed follows the pointer in and out of the
// button, and only a release inside counts as a click.
bool TTntCUICustomComboBox::EditMouse(TEditMouse kind, int x, int y) {
    const TEdges r = ButtonRect();
    const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    switch (kind) {
    case emLeave:
        if (FHot) {
            FHot = false;
            RepaintButton();
        }
        return false;
    case emMove:
        if (inside != FHot) {
            FHot = inside;
            RepaintButton();
        }
        if (FTracking && inside != FPressed) {
            FPressed = inside;
            RepaintButton();
        }
        return false;
    case emDown:
        if (!inside) return false;
        FPressed = FTracking = true;
        SetFocus();
        RepaintButton();
        return true;
    case emUp:
        if (!FTracking) return false;
        FTracking = false;
        if (inside) {
            // Cleared before the click is handled, so the button is already up if a handler causes
            // a repaint.
            FPressed = false;
            DoButtonClick();
        }
        RepaintButton();
        return true;
    }
    return false;
}

void TTntCUICustomComboBox::DoButtonClick() {
    if (DroppedDown())
        CloseUp();
    else
        DropDown();
    if (OnButtonClick) OnButtonClick(this);
}

void TTntCUICustomComboBox::DropDown() {
    if (DroppedDown() || Width() <= 20) return;
    // Raised before the items are counted, so a handler can fill the list just in time.
    if (OnDropDown) OnDropDown(this);
    const bool needScroll = FList->Count() > FDropDownCount;
    FList->SetTopIndex(FList->ItemIndex());
    constexpr int cxe = TSystemMetrics::EdgeWidth, cye = TSystemMetrics::EdgeHeight;
    const int b = BorderWidth();
    QPoint p = Widget()->mapToGlobal(QPoint(b, b));
    // An empty list gets one blank row, so that the window has a row to show.
    if (FList->Count() == 0) FList->ItemStrings()->Add("");
    p.rx() -= 2 * cxe - 1;
    p.ry() += 2 * cye - 1;
    const int rowH = FList->ItemHeight();
    int h = rowH * (needScroll ? FDropDownCount : FList->Count());
    FList->UpdateScrollBar();
    FList->SetListHeight(h);
    // Integral height can leave the list lower than requested. One more row is then asked for, and
    // the height actually reached is used for the placement.
    if (FList->Height() < h) FList->SetListHeight(h + rowH);
    h = FList->Height();
    const int clientHeight = Height() - 2 * b;
    int y = p.y() + clientHeight;
    QScreen* screen = Widget()->screen() ? Widget()->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    // A list that does not fit below goes above the edit, unless that would put it past the top;
    // then it stays below. With screen height 1080, y 1000 and h 160, the bottom would be 1160, so
    // the upper place is tried.
    if (screenHeight < y + h) {
        y = p.y() - h - 3 * cye;
        if (y < 0) y = p.y() + clientHeight;
    }
    // A drop-down width of 0 follows the combo box. When scrolling is needed, the list gives up
    // room for the scroll container, which is placed directly at its right edge.
    int wd = FDropDownWidth ? FDropDownWidth : Width() - 2;
    if (needScroll) wd -= FButtonWidth + cxe;
    FList->SetBounds(p.x(), y, wd, h);
    FList->Widget()->show();
    const int cw = ButtonRect().Width() + 2;
    FScrollControl->SetBounds(p.x() + wd, y, cw, h);
    FScrollBar->SetBounds(0, 0, cw, h);
    FScrollControl->Widget()->setVisible(needScroll);
    qApp->installEventFilter(FCancel);
}

void TTntCUICustomComboBox::CloseUp() {
    // Makes repeated calls harmless: the filter, a lost focus and a click may each ask for
    // closing, and OnCloseUp is not raised for a list that is already closed.
    if (!DroppedDown()) return;
    // A mouse grab left in place would keep sending mouse events to a window that is about to be
    // hidden.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    qApp->removeEventFilter(FCancel);
    // Leaving the combo box closes the list without taking the focus back.
    if (!FClosingOnFocusLoss) SetFocus();
    FList->Widget()->hide();
    FScrollControl->Widget()->hide();
    if (AutoSelect()) SelectAll();
    if (OnCloseUp) OnCloseUp(this);
}

void TTntCUICustomComboBox::DoFocusLost() {
    // Tells CloseUp not to call SetFocus, which would pull the focus back from the control the
    // user has moved to.
    FClosingOnFocusLoss = true;
    CloseUp();
    FClosingOnFocusLoss = false;
}

void TTntCUICustomComboBox::ForwardKey(int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    // sendEvent delivers synchronously, so the event can live on the stack and the list has
    // finished with the key on return. PreviewKey relies on this: Return copies the selection
    // before CloseUp hides the list.
    QApplication::sendEvent(FList->Widget(), &press);
}

// Returns true when the key must not reach the edit. Return and Escape are taken only while the
// list is open; Up and Down go to the list even when it is closed, which steps through the items
// in place. With Alt held, only Down is handled, to open the list.
bool TTntCUICustomComboBox::PreviewKey(std::uint16_t key, TShiftState shift, bool character) {
    if (!shift.Contains(ssAlt)) {
        switch (key) {
        case 13:
            if (!DroppedDown()) break;
            ForwardKey(Qt::Key_Return);
            CloseUp();
            return true;
        case 27:
            if (!DroppedDown()) break;
            CloseUp();
            return true;
        case 38:
        case 40: ForwardKey(key == 38 ? Qt::Key_Up : Qt::Key_Down); return true;
        default: break;
        }
    } else if (key == 40 && !DroppedDown()) {
        DropDown();
        return true;
    }
    // In the csDropDownList style typed characters are swallowed, so the text can be chosen but
    // not typed.
    return character && FStyle == csDropDownList;
}

void TTntCUICustomComboBox::DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background) {
    TTntCUICustomEdit::DoUpdate(sender, repainting, foreground, background);
    // The bar takes its colours by copy, so they are applied again after each change reported by
    // the CUI object.
    if (FScrollBar) ApplyCUIScrollBarColors(FScrollBar);
}

void TTntCUICustomComboBox::DoFontChange(Rtl::TObject* sender) {
    TTntCUICustomEdit::DoFontChange(sender);
    if (FList) FList->SetFont(TCustomEdit::Font());
}

} // namespace CUIControls
