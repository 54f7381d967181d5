/*
 * Shows popup menus and information cards as controls inside a parent control rather than as
 * system menus. Popup has CreateControl build the panel, aligns it, shows it, and then takes over
 * the application's messages and help until the popup closes. Messages arrive in EventProc, which
 * moves the selection or calls CloseControl, and CloseControl undoes what Popup set up. The menu
 * runs the chosen item's handler after its panel has closed. The cards build their panel from data
 * set before Popup, close on a key, a mouse press or a time-out, and two of them also forget that
 * data on closing.
 */
#include "service/packs/cxcontrols/CXMenus.h"

#include "service/packs/cxcontrols/ApplicationMessageHook.h"
#include "service/packs/cxcontrols/CXResources.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/StdCtrls.h"

#include <QApplication>
#include <QDate>
#include <QListWidget>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace CXControls {

namespace {


// Adding and removing the hook both build their handler here, so the removal names the same method
// and object as the registration.
TMessageHandler HookOf(TCXCustomPopUpMenu* popup) {
    return TMessageHandler::Bind<&TCXCustomPopUpMenu::EventProc>(popup);
}

} // namespace

// ---- TCXCustomPopUpMenu

TCXCustomPopUpMenu::TCXCustomPopUpMenu(Rtl::TComponent* owner)
    : TPopupMenu(owner), FParentControl(dynamic_cast<UiKit::TWinControl*>(owner)) {}

TCXCustomPopUpMenu::~TCXCustomPopUpMenu() {
    // A popup freed while shown gives the hook and the help handler back.
    if (FControl) TCXCustomPopUpMenu::CloseControl();
}

UiKit::TRect TCXCustomPopUpMenu::ControlScreenRect() const {
    return FControl ? ScreenRectOf(FControl) : UiKit::TRect{};
}

// Takes screen coordinates. A call while the popup is shown does nothing, so there is one control
// and one hook per popup. OnPopup runs before CreateControl, so a handler can still change the
// data the control is built from.
void TCXCustomPopUpMenu::Popup(int x, int y) {
    if (FControl) return;
    if (OnPopup) OnPopup(this);
    UiKit::TWinControl* control = CreateControl(this);
    // FControl has to be set before AlignMenu, which reads the control's size through it. The free
    // notification lets Notification drop the pointer if something else destroys the control
    // first.
    FControl = control;
    FreeNotification(control);
    // The control stays hidden until it has its parent and its final place, so it does not appear
    // at a wrong position first.
    control->SetVisible(false);
    control->SetParent(FParentControl);
    TPoint p{x, y};
    if (FParentControl) {
        // Left and Top count from the parent's corner, so the screen point is converted. Without a
        // parent control the screen point is used as it is.
        const QPoint local = FParentControl->Widget()->mapFromGlobal(QPoint(x, y));
        p = {local.x(), local.y()};
    }
    AlignMenu(p);
    control->SetLeft(p.X);
    control->SetTop(p.Y);
    control->SetVisible(true);
    control->Widget()->raise();
    AddApplicationMessageHook(HookOf(this));
    Rtl::TApplication* app = Rtl::Application();
    // The previous help handler is kept so that Unhook can put it back. Replacing OnHelp without
    // saving it would lose the application's own help for good.
    FSavedHelp = app->OnHelp;
    app->OnHelp = Rtl::THelpEvent::Bind<&TCXCustomPopUpMenu::HelpProc>(this);
}

// Shifts the point for the alignment, then pulls the control back into the parent's client area.
// With a client 300 wide and a control 140 wide, a left-aligned popup at 250 would end at 390 and
// moves to 160, while a right-aligned one at 100 gives -40 and moves to 0.
void TCXCustomPopUpMenu::AlignMenu(TPoint& p) {
    if (!FControl || !FParentControl) return;
    const int w = FControl->Width(), h = FControl->Height();
    if (Alignment == UiKit::paRight) p.X -= w;
    if (Alignment == UiKit::paCenter) p.X -= w / 2;
    const UiKit::TRect client = FParentControl->ClientRect();
    if (client.Width < p.X + w)
        p.X = client.Width - w;
    else if (p.X < 0)
        p.X = 0;
    if (client.Height < p.Y + h) p.Y = client.Height - h;
}

// Decides for each message whether the popup stays, closes or takes the message for itself.
// Setting handled claims the message; Escape and the mouse messages here close the popup without
// claiming it. Derived classes may have closed the control before calling this, hence the test of
// FControl at the top.
void TCXCustomPopUpMenu::EventProc(Rtl::TMsg& msg, bool& handled) {
    if (handled || !FControl) return;
    switch (msg.Message) {
    case Rtl::WM_SYSKEYDOWN:
        handled = true;
        CloseControl();
        break;
    case Rtl::WM_NCLBUTTONDOWN:
    case Rtl::WM_NCRBUTTONDOWN: CloseControl(); break;
    case Rtl::WM_KEYDOWN:
        switch (msg.WParam) {
        // Return and the arrows are claimed even though nothing is done with them here, and the
        // popup stays open. TCXPopUpMenu gives them a meaning before it calls this method.
        case Rtl::VK_RETURN:
        case Rtl::VK_LEFT:
        case Rtl::VK_UP:
        case Rtl::VK_RIGHT:
        case Rtl::VK_DOWN: handled = true; break;
        case Rtl::VK_ESCAPE: CloseControl(); break;
        // The popup's own HelpContext wins, and PopupHelpContext serves when that is 0. HelpProc
        // lets both numbers through.
        case Rtl::VK_F1: Rtl::Application()->HelpContext(HelpContext ? HelpContext : PopupHelpContext); break;
        default: break;
        }
        break;
    case Rtl::WM_LBUTTONUP: {
        const UiKit::TRect r = ScreenRectOf(FControl);
        // The far edges count as inside: with Left 100 and Width 50 a release at 150 leaves the
        // popup open and one at 151 closes it.
        if (msg.X < r.Left || msg.X > r.Left + r.Width || msg.Y < r.Top || msg.Y > r.Top + r.Height) CloseControl();
        break;
    }
    case Rtl::WM_RBUTTONUP: CloseControl(); break;
    case Rtl::WM_ACTIVATEAPP:
        // A WParam of 0 means that the application is being deactivated; activation leaves the
        // popup alone.
        if (msg.WParam == 0) CloseControl();
        break;
    default: break;
    }
}

void TCXCustomPopUpMenu::Unhook() {
    RemoveApplicationMessageHook(HookOf(this));
    Rtl::TApplication* app = Rtl::Application();
    // The saved handler goes back only while this popup's handler is still installed. A handler
    // that other code has set in the meantime is left in place.
    if (app->OnHelp == Rtl::THelpEvent::Bind<&TCXCustomPopUpMenu::HelpProc>(this)) app->OnHelp = FSavedHelp;
    FSavedHelp = nullptr;
}

void TCXCustomPopUpMenu::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TPopupMenu::Notification(component, operation);
    // The control went with its parent (the form closing): the hook and the help handler go back.
    if (operation == UiKit::opRemove && component == FControl) {
        // Just the popup's own bookkeeping is undone. Hiding, detaching or freeing the control as
        // CloseControl does would touch an object that is already being destroyed.
        FControl = nullptr;
        Unhook();
    }
}

// The order matters. The hook goes first, so no further message reaches a popup that is half
// closed, and FControl is cleared before the control is touched, so a nested call returns at once.
// The notification is withdrawn because this popup now removes the control itself.
void TCXCustomPopUpMenu::CloseControl() {
    if (!FControl) return;
    Unhook();
    UiKit::TWinControl* control = FControl;
    FControl = nullptr;
    RemoveFreeNotification(control);
    control->SetVisible(false);
    control->SetParent(nullptr);
    // The owner gives the control up before it is handed to FreeLater, so the two do not both free
    // it. It is not deleted on the spot because closing can start from a message that is still
    // being processed.
    if (control->Owner()) control->Owner()->RemoveComponent(control);
    FreeLater(control);
}

// While the popup is shown, help is let through for its two contexts and held back for other
// numbers. Returning true reports the request as dealt with in both cases.
bool TCXCustomPopUpMenu::HelpProc(std::uint16_t, std::intptr_t data, bool& callHelp) {
    callHelp = data == HelpContext || data == PopupHelpContext;
    return true;
}

// ---- TCXPopUpMenu

TCXPopUpMenu::TCXPopUpMenu(Rtl::TComponent* owner) : TCXCustomPopUpMenu(owner) {}

const Rtl::TPropertyTable& TCXPopUpMenu::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXPopUpMenu;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("MenuHeight", &E::MenuHeight).Default(40).Property("AlignTo", &E::AlignTo, &E::SetAlignTo);
        return b.Build();
    }();
    return table;
}

// The free notification moves along with the pointer: the old control is released and the new one
// is watched, so that Notification can clear FAlignTo when that control is destroyed. Null is
// allowed and brings back the alignment by point.
void TCXPopUpMenu::SetAlignTo(UiKit::TWinControl* value) {
    if (value == FAlignTo) return;
    if (FAlignTo) RemoveFreeNotification(FAlignTo);
    FAlignTo = value;
    if (value) FreeNotification(value);
}

void TCXPopUpMenu::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TCXCustomPopUpMenu::Notification(component, operation);
    if (operation == UiKit::opRemove && component == FAlignTo) FAlignTo = nullptr;
}

UiKit::TWinControl* TCXPopUpMenu::CreateControl(Rtl::TComponent*) { return Rtl::New<TCXMenuPanel>(this); }

// The cast relies on CreateControl above making a TCXMenuPanel. A derived class that creates
// another kind of control must not use this method or the EventProc that calls it. The result is
// null while nothing is shown.
TCXMenuPanel* TCXPopUpMenu::Panel() const { return static_cast<TCXMenuPanel*>(Control()); }

// With FAlignTo set, the point passed in is ignored and the menu is placed beside or below that
// control. The result is used as a position in the parent control, so FAlignTo's bounds have to be
// in the same coordinates.
void TCXPopUpMenu::AlignMenu(TPoint& p) {
    if (!FAlignTo) {
        TCXCustomPopUpMenu::AlignMenu(p);
        return;
    }
    const UiKit::TRect b = FAlignTo->BoundsRect();
    const int w = Control()->Width();
    switch (Alignment) {
    case UiKit::paLeft: p = {b.Left + b.Width, b.Top}; break;
    // The menu goes to the left of the control if it fits there. With the control at 30 and a menu
    // 140 wide the result would be -110, so the menu goes to the control's right side instead.
    case UiKit::paRight:
        p = {b.Left - w, b.Top};
        if (p.X < 0) p.X = b.Left + b.Width;
        break;
    case UiKit::paCenter:
        p = {b.Left - std::abs(w - FAlignTo->Width()) / 2, b.Top + b.Height};
        if (p.X < 0) p.X = 0;
        break;
    }
}

// Handles moves, keys and clicks of the menu first, then passes the message to the base class. The
// chosen item and its handler are held in local variables, because the panel that knows them is
// closed before the handler may run.
void TCXPopUpMenu::EventProc(Rtl::TMsg& msg, bool& handled) {
    const UiKit::TMenuItem* taken = nullptr;
    UiKit::TNotifyEvent handler;
    if (TCXMenuPanel* panel = Panel()) {
        const UiKit::TRect r = ScreenRectOf(panel);
        switch (msg.Message) {
        case Rtl::WM_MOUSEMOVE: {
            const bool outside =
                msg.X < r.Left || msg.X > r.Left + r.Width || msg.Y < r.Top || msg.Y > r.Top + r.Height;
            // The selection is cleared once, on the first move outside. Later moves outside leave
            // it alone, so a selection made with the arrow keys survives them;
            // TCXMenuItem::MouseMove resets the flag when the mouse is over a button again.
            if (outside && !panel->MouseOutside) {
                panel->ClearItemSelection();
                panel->MouseOutside = true;
            }
            break;
        }
        case Rtl::WM_KEYDOWN:
            switch (msg.WParam) {
            case Rtl::VK_UP:
            case Rtl::VK_DOWN:
            case Rtl::VK_RIGHT:
            case Rtl::VK_LEFT: {
                // The key is read before the message is wiped. Up and Down are claimed but move
                // nothing, as the entries lie side by side.
                const auto key = msg.WParam;
                msg.WParam = 0;
                msg.LParam = 0;
                handled = true;
                if (key == Rtl::VK_RIGHT) panel->SelectNextItem();
                if (key == Rtl::VK_LEFT) panel->SelectPreviousItem();
                break;
            }
            case Rtl::VK_RETURN:
                // Must come before CloseControl, which clears FControl and gives the panel up.
                // With nothing selected, Return just closes the menu.
                panel->TakeSelectedClick(taken, handler);
                CloseControl();
                handled = true;
                break;
            default: break;
            }
            break;
        case Rtl::WM_LBUTTONUP:
            // The click goes to the selected entry, not to the one found at the mouse position;
            // moving over a button has already selected it. The comparison is strict here, so a
            // release exactly on the edge takes no click, and the base class leaves the menu open
            // for it too.
            if (msg.X > r.Left && msg.X < r.Left + r.Width && msg.Y > r.Top && msg.Y < r.Top + r.Height) {
                panel->TakeSelectedClick(taken, handler);
                CloseControl();
                handled = true;
            }
            break;
        default: break;
        }
    }
    // After a close above this returns at once, since handled is set and FControl is null. A
    // release outside the panel is not claimed above and closes the menu here.
    TCXCustomPopUpMenu::EventProc(msg, handled);
    if (taken && handler) {
        // The handler runs last, with the menu gone and the hook removed, so it can show this
        // popup again. FClicked names the chosen item just for the length of that call.
        FClicked = taken;
        handler(this);
        FClicked = nullptr;
    }
}

// ---- TCXMenuPanel

TCXMenuPanel::TCXMenuPanel(TCXCustomPopUpMenu* owner, bool withItems) : TCustomControl(owner) {
    SetVisible(false);
    SetParent(owner ? owner->ParentControl() : nullptr);
    // With items, the owner has to be a TCXPopUpMenu, since MenuHeight is read through an
    // unchecked cast. Without items the panel starts almost empty, and the information cards set
    // its size themselves.
    const int height = withItems ? static_cast<TCXPopUpMenu*>(owner)->MenuHeight : 8;
    SetBounds(0, 0, 2, height);
    if (!withItems || !owner) return;
    // The starting width of 2 is the left and right edge, and entries start at width - 1 to stay
    // inside it. For a height of 40 a button is 38 square: the first sits at 1 and makes the width
    // 40, the second sits at 39 and makes it 78.
    int width = 2;
    for (int i = 0; i < owner->Count(); ++i) {
        const UiKit::TMenuItem& item = owner->Items(i);
        UiKit::TControl* entry;
        if (item.Caption == "-") {
            entry = Rtl::New<TCXMenuSeparator>(this);
            entry->SetParent(this);
            entry->SetBounds(width - 1, 1, 2, height - 2);
        } else {
            auto* button = Rtl::New<TCXMenuItem>(this);
            button->SetParent(this);
            button->SetBounds(width - 1, 1, height - 2, height - 2);
            button->SetMenuItem(&item);
            entry = button;
        }
        width += entry->Width();
        FEntries.push_back(entry);
    }
    SetWidth(width);
}

TCXMenuPanel::~TCXMenuPanel() = default;

// Keeps aligned children, such as the sections of a card, off the one-pixel edge that Paint draws.
void TCXMenuPanel::AdjustClientRect(UiKit::TRect& r) {
    r.Left += 1;
    r.Top += 1;
    r.Width -= 2;
    r.Height -= 2;
}

void TCXMenuPanel::Paint() {
    UiKit::TCanvas& c = Canvas();
    const int w = Width(), h = Height();
    c.Brush().SetColor(Color());
    c.FillRect({0, 0, w, h});
    // The raised one-pixel edge.
    c.Pen().SetColor(UiKit::clBtnHighlight);
    c.MoveTo(0, h - 1);
    c.LineTo(0, 0);
    c.LineTo(w - 1, 0);
    c.Pen().SetColor(UiKit::clBtnShadow);
    c.LineTo(w - 1, h - 1);
    // Runs to -1, one past the panel, so that the bottom-left pixel gets the shadow colour as
    // well.
    c.LineTo(-1, h - 1);
}

void TCXMenuPanel::SetHint(const std::string& hint) { Widget()->setToolTip(QString::fromStdString(hint)); }

std::string TCXMenuPanel::Hint() { return Widget()->toolTip().toStdString(); }

// Null means that the entry is a separator, so callers test the result before using it. An index
// out of range throws from at().
TCXMenuItem* TCXMenuPanel::ItemAt(int index) const {
    return dynamic_cast<TCXMenuItem*>(FEntries.at(static_cast<std::size_t>(index)));
}

// The selection is not stored in the panel; it is found from the buttons' own flags. Keyboard and
// mouse both clear the old selection before setting a new one, which keeps it to one button.
int TCXMenuPanel::SelectedItemIndex() const {
    for (int i = EntryCount() - 1; i >= 0; --i)
        if (TCXMenuItem* item = ItemAt(i); item && item->Selected()) return i;
    return -1;
}

void TCXMenuPanel::ClearItemSelection() {
    if (const int i = SelectedItemIndex(); i >= 0) ItemAt(i)->SetSelected(false);
}

// With nothing selected the first button is taken.
void TCXMenuPanel::SelectNextItem() {
    const int n = EntryCount();
    int i = SelectedItemIndex();
    if (i < 0) {
        for (int k = 0; k < n; ++k)
            if (TCXMenuItem* item = ItemAt(k)) return item->SetSelected(true);
        return; // no button at all
    }
    ItemAt(i)->SetSelected(false);
    // Steps over separators and wraps at the end. With button, separator, button the step from 0
    // passes 1 and stops at 2, and from 2 it wraps to 0. The loop must end, because the starting
    // entry is itself a button.
    do i = (i + 1) % n;
    while (!ItemAt(i));
    ItemAt(i)->SetSelected(true);
}

void TCXMenuPanel::SelectPreviousItem() {
    const int n = EntryCount();
    int i = SelectedItemIndex();
    if (i < 0) {
        for (int k = n - 1; k >= 0; --k)
            if (TCXMenuItem* item = ItemAt(k)) return item->SetSelected(true);
        return;
    }
    ItemAt(i)->SetSelected(false);
    // Adding n before taking 1 off keeps the remainder from going negative: from 0 with three
    // entries, (0 + 3 - 1) % 3 is 2.
    do i = (i + n - 1) % n;
    while (!ItemAt(i));
    ItemAt(i)->SetSelected(true);
}

// Both results stay untouched when nothing is selected, so the caller must pass them in empty and
// can read a null item as no click.
void TCXMenuPanel::TakeSelectedClick(const UiKit::TMenuItem*& item, UiKit::TNotifyEvent& handler) const {
    const int i = SelectedItemIndex();
    if (i < 0) return;
    item = ItemAt(i)->MenuItem();
    if (item) handler = item->OnClick;
}

// ---- TCXMenuItem

TCXMenuItem::TCXMenuItem(Rtl::TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 40, 40);
    // Qt reports moves without a pressed button only when tracking is on, and selecting by
    // hovering in MouseMove depends on them.
    Widget()->setMouseTracking(true);
}

void TCXMenuItem::SetSelected(bool value) {
    if (value == FSelected) return;
    FSelected = value;
    Invalidate();
}

// Keeps a pointer to the item and does not own it, so the item has to outlive this button. Null
// drops the link but leaves the caption, hint and colour as they were.
void TCXMenuItem::SetMenuItem(const UiKit::TMenuItem* item) {
    FMenuItem = item;
    if (!item) return;
    SetCaption(item->Caption);
    if (!item->Hint.empty()) {
        FHint = item->Hint;
        Widget()->setToolTip(QString::fromStdString(item->Hint));
    }
    // ImageIndex picks a background colour here, not an image. Colours hold red in the lowest
    // byte, so 1 gives yellow, 2 gives red, and other values give the menu colour.
    FColor = item->ImageIndex == 1 ? UiKit::TColor(0x0000FFFF)
             : item->ImageIndex == 2 ? UiKit::TColor(0x000000FF)
                                     : UiKit::clMenu;
    Invalidate();
}

// The caption doubles as the name of a package bitmap. If there is none by that name, the caption
// is drawn as centred text.
void TCXMenuItem::Paint() {
    UiKit::TCanvas& c = Canvas();
    const int w = Width(), h = Height();
    const UiKit::TColor brush = FSelected ? UiKit::clActiveCaption : FColor;
    c.Brush().SetColor(brush);
    c.Font().SetColor(FSelected ? UiKit::clWhite : UiKit::clBlack);
    c.FillRect({0, 0, w, h});
    const QImage bitmap = LoadPackageBitmap(Caption());
    if (bitmap.isNull()) {
        UiKit::TEdges r{0, 0, w, h};
        c.DrawText(Caption(), r, UiKit::DT_CENTER | UiKit::DT_VCENTER | UiKit::DT_SINGLELINE);
        return;
    }
    // The whole bitmap stretched over the button, its transparent colour (the bottom-left pixel's) in the brush.
    const QImage scaled = bitmap.convertToFormat(QImage::Format_RGB32).scaled(w, h, Qt::IgnoreAspectRatio);
    // The key colour is read from the unscaled bitmap. Scaling in Qt's default fast mode picks
    // existing pixels and blends none, so the scaled copy can still be compared with the key
    // exactly.
    const QRgb key = bitmap.convertToFormat(QImage::Format_RGB32).pixel(0, bitmap.height() - 1);
    UiKit::TBitmap out;
    out.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = scaled.pixel(x, y);
            // The masks leave the alpha byte out of the comparison. Qt keeps red in the high byte
            // and TColor in the low one, so the channels are repacked: red 0x10, green 0x20, blue
            // 0x30 becomes 0x302010.
            out.SetPixel(x, y, (p & 0xFFFFFF) == (key & 0xFFFFFF) ? UiKit::ColorToRGB(brush)
                                                                   : UiKit::TColor(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
        }
    c.Draw(0, 0, out);
}

// The early return spares a repaint on each move within the selected button. Otherwise the panel
// drops the old selection before this button takes it, and its outside flag is reset so that
// leaving the panel clears the selection again.
void TCXMenuItem::MouseMove(UiKit::TShiftState, int, int) {
    if (FSelected) return;
    if (auto* panel = dynamic_cast<TCXMenuPanel*>(Parent())) {
        panel->ClearItemSelection();
        panel->MouseOutside = false;
    }
    SetSelected(true);
}

// ---- TCXMenuSeparator

TCXMenuSeparator::TCXMenuSeparator(Rtl::TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 2, 40); }

void TCXMenuSeparator::Paint() {
    UiKit::TCanvas& c = Canvas();
    const int h = Height();
    // The lowered edge.
    c.Pen().SetColor(UiKit::clBtnShadow);
    c.MoveTo(0, 0);
    c.LineTo(0, h);
    c.Pen().SetColor(UiKit::clBtnHighlight);
    c.MoveTo(1, 0);
    c.LineTo(1, h);
}

// ---- TCXCardImage, TCXCardSection

TCXCardImage::TCXCardImage(Rtl::TComponent* owner) : TGraphicControl(owner), FPicture(Rtl::New<UiKit::TBitmap>()) {
    SetBounds(0, 0, 16, 16);
}

TCXCardImage::~TCXCardImage() { delete FPicture; }

// Scales the bitmap to 16 by 16 whatever its proportions. A missing bitmap empties the picture, so
// no image from an earlier load stays visible, and returns false.
bool TCXCardImage::LoadFromResource(const std::string& name) {
    const QImage image = LoadPackageBitmap(name);
    if (image.isNull()) {
        Clear();
        return false;
    }
    const QImage scaled = image.convertToFormat(QImage::Format_RGB32).scaled(16, 16, Qt::IgnoreAspectRatio);
    FPicture->SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = scaled.pixel(x, y);
            FPicture->SetPixel(x, y, UiKit::TColor(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
        }
    Invalidate();
    return true;
}

bool TCXCardImage::Empty() const { return FPicture->Empty(); }

void TCXCardImage::Clear() {
    FPicture->SetSize(0, 0);
    Invalidate();
}

void TCXCardImage::Paint() {
    if (!FPicture->Empty()) Canvas().DrawTransparent(0, 0, *FPicture);
}

void TCXCardSection::SetHint(const std::string& hint) { Widget()->setToolTip(QString::fromStdString(hint)); }

std::string TCXCardSection::Hint() { return Widget()->toolTip().toStdString(); }

// Insets aligned children by BorderWidth on all four sides. Code that changes BorderWidth after
// creation calls Realign to have the children placed again.
void TCXCardSection::AdjustClientRect(UiKit::TRect& r) {
    r.Left += BorderWidth;
    r.Top += BorderWidth;
    r.Width -= 2 * BorderWidth;
    r.Height -= 2 * BorderWidth;
}

// ---- TCXRackInfo

TCXRackInfo::TCXRackInfo(Rtl::TComponent* owner) : TCXCustomPopUpMenu(owner) {}

TCXRackInfo::~TCXRackInfo() {
    // Closing has to happen here: the base destructor would close with its own CloseControl, which
    // knows nothing of the timer.
    if (Shown()) TCXRackInfo::CloseControl();
}

const Rtl::TPropertyTable& TCXRackInfo::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXRackInfo;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("TimeOut", [](E& c) { return static_cast<std::int64_t>(c.TimeOut); },
                   [](E& c, std::int64_t v) { c.TimeOut = static_cast<std::uint32_t>(v); })
            .Default(8000);
        return b.Build();
    }();
    return table;
}

void TCXRackInfo::Popup(int x, int y) {
    if (Shown()) return;
    TCXCustomPopUpMenu::Popup(x, y);
    // The timer starts after the card is up. A TimeOut of 0 starts none, and the card then stays
    // until input or deactivation closes it.
    if (TimeOut != 0 && !FTimer) {
        FTimer = Rtl::New<UiKit::TTimer>();
        // SetInterval gets an int while TimeOut has 32 unsigned bits. A value of 3000000000 would
        // turn negative in the cast, so it is held at 2147483647.
        FTimer->SetInterval(static_cast<int>(std::min<std::uint32_t>(TimeOut, 0x7FFFFFFF)));
        FTimer->OnTimer = [this](Rtl::TObject* sender) { OnTimeOutTimer(sender); };
    }
}

void TCXRackInfo::OnTimeOutTimer(Rtl::TObject*) { CloseControl(); }

// Stops the timer before closing the card, so a late tick cannot reach a later popup. The timer is
// freed later and not deleted here, because this can be running inside its own tick.
void TCXRackInfo::CloseControl() {
    if (FTimer) {
        FTimer->SetEnabled(false);
        FTimer->OnTimer = nullptr;
        FreeLater(FTimer);
        FTimer = nullptr;
    }
    TCXCustomPopUpMenu::CloseControl();
}

// A key or a mouse press closes the card wherever it happens, and the message is not claimed. The
// base method is not called, so its handling of F1 and the arrows does not apply to cards. Presses
// count and releases do not, so the release of a click that opened the card leaves it open.
void TCXRackInfo::EventProc(Rtl::TMsg& msg, bool&) {
    switch (msg.Message) {
    case Rtl::WM_SYSKEYDOWN:
    case Rtl::WM_NCLBUTTONDOWN:
    case Rtl::WM_NCRBUTTONDOWN:
    case Rtl::WM_KEYDOWN:
    case Rtl::WM_LBUTTONDOWN:
    case Rtl::WM_RBUTTONDOWN: CloseControl(); break;
    case Rtl::WM_ACTIVATEAPP:
        if (msg.WParam == 0) CloseControl();
        break;
    default: break;
    }
}

// Empty text gives no label and a null result, so callers can pass optional fields without testing
// them but must check the result before using it. The label belongs to the given owner and goes
// with it.
UiKit::TCustomLabel* TCXRackInfo::CreateLabel(UiKit::TWinControl* owner, int x, int y, const std::string& text,
                                              const std::string& hint) {
    if (text.empty()) return nullptr;
    auto* label = Rtl::New<UiKit::TCustomLabel>(owner);
    label->SetParent(owner);
    label->SetCaption(text);
    label->SetLeft(x);
    label->SetTop(y);
    if (!hint.empty()) label->Widget()->setToolTip(QString::fromStdString(hint));
    return label;
}

UiKit::TCustomLabel* TCXRackInfo::CreateBoldLabel(UiKit::TWinControl* owner, int x, int y, const std::string& text,
                                                  const std::string& hint) {
    UiKit::TCustomLabel* label = CreateLabel(owner, x, y, text, hint);
    if (label) {
        UiKit::TFontStyles bold;
        bold.Include(UiKit::fsBold);
        label->Font()->SetStyle(bold);
    }
    return label;
}

TCXCardImage* TCXRackInfo::CreateImage16(UiKit::TWinControl* owner, int x, int y, const std::string& resName) {
    if (resName.empty()) return nullptr;
    auto* image = Rtl::New<TCXCardImage>(owner);
    image->SetParent(owner);
    image->SetBounds(x, y, 16, 16);
    image->LoadFromResource(resName); // a missing bitmap leaves the image empty
    return image;
}

// This image belongs to the popup, not to one card, and is used again each time. It stays hidden
// until ShowImage16 puts it into a card, and the popup's CloseControl has to take it out before
// that card is freed.
TCXCardImage* TCXRackInfo::CreateImage16(Rtl::TComponent* owner) {
    auto* image = Rtl::New<TCXCardImage>(owner);
    image->SetVisible(false);
    return image;
}

void TCXRackInfo::ShowImage16(TCXCardImage* image, UiKit::TWinControl* parent, int x, int y) {
    image->SetParent(parent);
    image->SetBounds(x, y, 16, 16);
    image->SetVisible(true);
}

UiKit::TBevel* TCXRackInfo::CreateTopLine(UiKit::TWinControl* owner, int x, int y, int width) {
    auto* bevel = Rtl::New<UiKit::TBevel>(owner);
    bevel->SetParent(owner);
    bevel->SetShape(UiKit::bsTopLine);
    bevel->SetBounds(x, y, width, 2);
    return bevel;
}

TCXCardSection* TCXRackInfo::CreateSection(UiKit::TWinControl* panel, int height, UiKit::TAlign align) {
    auto* section = Rtl::New<TCXCardSection>(panel);
    section->SetParent(panel);
    // Far down, so that each new section goes below those made before it.
    section->SetBounds(1, 1000, panel->Width() - 2, height);
    section->SetAlign(align);
    return section;
}

TCXTabListBox* TCXRackInfo::CreateTabList(TCXCardSection* section, int tabStop, Rtl::TStrings* lines) {
    auto* list = Rtl::New<TCXTabListBox>(section);
    list->SetParent(section);
    list->SetAlign(UiKit::alClient);
    list->SetIntegralHeight(true);
    QPalette p = list->Widget()->palette();
    // Qt paints a list's background in the palette's Base colour, so setting that to the section's
    // colour makes the list blend into the card.
    p.setColor(QPalette::Base, UiKit::ToQColor(section->Color()));
    list->Widget()->setPalette(p);
    list->TabStops()->Add(tabStop);
    // The lines are copied, so the card does not follow later changes to the caller's list.
    for (int i = 0; i < lines->Count(); ++i) list->ItemStrings()->Add(lines->Get(i));
    return list;
}

// ---- TCXReagentRackInfo

TCXReagentRackInfo::~TCXReagentRackInfo() { ClearEntries(); }

void TCXReagentRackInfo::AddEntry(int position, const std::string& imageName, const std::string& text) {
    Entries.push_back(std::make_unique<TCXReagentRackEntry>(TCXReagentRackEntry{position, imageName, text}));
}

void TCXReagentRackInfo::ClearEntries() { Entries.clear(); }

// Height grows with each row, and positions count back from it. With a rack number the height
// starts at 28; the first entry makes it 44 and puts its text at 24 and its image at 22. An entry
// with position 0 and no text takes no row, while one with a position but no text shows just the
// number.
UiKit::TWinControl* TCXReagentRackInfo::CreateControl(Rtl::TComponent*) {
    auto* panel = Rtl::New<TCXMenuPanel>(this, false);
    int height = 8;
    panel->SetBounds(0, 0, 140, height);
    if (RackNumber != 0) {
        CreateBoldLabel(panel, 18, 4, "Rack " + std::to_string(RackNumber));
        height += 20;
    }
    for (const auto& e : Entries) {
        if (e->Position == 0 && e->Text.empty()) continue;
        height += 16;
        if (e->Position != 0) CreateLabel(panel, 6, height - 20, std::to_string(e->Position));
        if (!e->Text.empty()) {
            if (!e->ImageName.empty()) CreateImage16(panel, 18, height - 22, e->ImageName);
            CreateLabel(panel, 36, height - 20, e->Text);
        }
    }
    panel->SetHeight(height);
    return panel;
}

// ---- TCXReagentCassetteInfo

TCXReagentCassetteInfo::TCXReagentCassetteInfo(Rtl::TComponent* owner)
    : TCXRackInfo(owner), Entries(new Rtl::TStringList) {}

TCXReagentCassetteInfo::~TCXReagentCassetteInfo() {
    if (Shown()) CloseControl();
    delete Entries;
}

UiKit::TWinControl* TCXReagentCassetteInfo::CreateControl(Rtl::TComponent*) {
    auto* panel = Rtl::New<TCXMenuPanel>(this, false);
    // The 188 is the top section's 186 plus the two edge pixels. The list adds 66 for up to four
    // entries and 13 for each further one: seven entries give 188 + 66 + 39 = 293. The height must
    // be final here, because the popup is aligned with it before Popup adds the contents.
    int height = 188;
    if (Entries->Count() > 0) {
        height += 66;
        if (Entries->Count() > 4) height += (Entries->Count() - 4) * 13;
    }
    panel->SetBounds(0, 0, 207, height);
    return panel;
}

void TCXReagentCassetteInfo::Popup(int x, int y) {
    if (Shown()) return;
    TCXRackInfo::Popup(x, y);
    UiKit::TWinControl* panel = Control();
    // Nothing is added if the card is gone again by the time the base method returns.
    if (!panel) return;
    TCXCardSection* top = CreateSection(panel, 186, UiKit::alTop);
    CreateBoldLabel(top, 6, 8, Title);
    CreateBoldLabel(top, 6, 32, Subtitle);
    CreateLabel(top, 102, 32, RackPosition, "Slot RackID - Position");
    CreateLabel(top, 6, 56, InfoLine1);
    CreateLabel(top, 6, 72, InfoLine2);
    CreateLabel(top, 102, 72, InfoValue2);
    CreateLabel(top, 6, 88, InfoLine3);
    // The values are held by pointer next to their captions, so the loop reads the current fields.
    // An empty value gives no label but still uses its row: the five rows stay at 104, 120, 136,
    // 152 and 168.
    const std::pair<std::string, std::string*> rows[] = {{"Opened:", &Opened},
                                                         {"Expires", &Expires},
                                                         {LotCaption, &LotNumber},
                                                         {"Cassette Number:", &CassetteNumber},
                                                         {"Cassette ID:", &CassetteID}};
    int rowY = 104;
    for (const auto& [caption, value] : rows) {
        CreateLabel(top, 6, rowY, caption);
        CreateLabel(top, 102, rowY, *value);
        rowY += 16;
    }
    if (Entries->Count() > 0) {
        // The 66 is a starting height; alClient then gives the list whatever the top section
        // leaves of the panel.
        TCXCardSection* rest = CreateSection(panel, 66, UiKit::alClient);
        rest->BorderWidth = 5;
        CreateTabList(rest, 16, Entries);
        rest->Realign();
    }
    panel->Realign();
}

// ---- TCXQMTubeInfo

TCXQMTubeInfo::TCXQMTubeInfo(Rtl::TComponent* owner)
    : TCXRackInfo(owner), AddInfo(new Rtl::TStringList), SpecimenImage(CreateImage16(this)) {}

TCXQMTubeInfo::~TCXQMTubeInfo() {
    // Has to come before the delete, because CloseControl still clears AddInfo.
    if (Shown()) CloseControl();
    delete AddInfo;
}

const Rtl::TPropertyTable& TCXQMTubeInfo::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXQMTubeInfo;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("OrderDetailsStyle", &E::OrderDetailsStyle)
            .Default(dvsAll)
            .Property("PatientDetailsStyle", &E::PatientDetailsStyle)
            .Default(dvsAll)
            .Property("ShowHeader", &E::ShowHeader)
            .Default(1)
            .Property("ShowResult", &E::ShowResult)
            .Default(1);
        return b.Build();
    }();
    return table;
}

// Appends one line to the hint and skips empty values altogether. "Sex:" with "F" gives "Sex:
// F", and a later pair starts on a new line.
void TCXQMTubeInfo::FormatHint(std::string& hint, const std::string& caption, const std::string& value) {
    if (value.empty()) return;
    if (!hint.empty()) hint += "\r\n";
    if (!caption.empty()) hint += caption + "   ";
    hint += value;
}

// Adds a row below the last one, where y is that row's label position. In a section 20 high with y
// at 4, the height becomes 36 and the labels go to 20. An empty value changes neither, so rows
// close up without gaps.
void TCXQMTubeInfo::AddLabels(UiKit::TWinControl* parent, int& y, const std::string& caption,
                              const std::string& value) {
    if (value.empty()) return;
    parent->SetHeight(parent->Height() + 16);
    y += 16;
    CreateLabel(parent, 6, y, caption);
    CreateLabel(parent, 126, y, value);
}

namespace {

std::string ShortDate(Rtl::TDateTime value) {
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(value);
    return QLocale().toString(QDate(p.Year, p.Month, p.Day), QLocale::ShortFormat).toStdString();
}

} // namespace

// Makes a section, lets the given builder fill it and returns its height for the card's total. A
// builder fails by throwing or returning a negative height; the exception ends here, so the card
// appears without that section. A height of 0 also drops the section, except for the two specimen
// builders, whose empty section is kept.
int TCXQMTubeInfo::Section(UiKit::TWinControl* panel, int (TCXQMTubeInfo::*build)(TCXCardSection*)) {
    TCXCardSection* s = CreateSection(panel, 0, build == &TCXQMTubeInfo::BuildAddInfo ? UiKit::alBottom : UiKit::alTop);
    int height = 0;
    try {
        height = (this->*build)(s);
    } catch (...) {
        height = -1;
    }
    if (height < 0 || (height == 0 && build != &TCXQMTubeInfo::BuildSpecimen &&
                       build != &TCXQMTubeInfo::BuildRackPlateSpecimen)) {
        // No section (or a failed one): it goes, and counts nothing.
        s->SetParent(nullptr);
        delete s;
        return 0;
    }
    // The section pointers are set just for sections that were kept, so a null pointer tells that
    // the card has none of that kind.
    if (build == &TCXQMTubeInfo::BuildSpecimen || build == &TCXQMTubeInfo::BuildRackPlateSpecimen) SpecimenSection = s;
    if (build == &TCXQMTubeInfo::BuildOrder) OrderSection = s;
    if (build == &TCXQMTubeInfo::BuildPatient) PatientSection = s;
    if (build == &TCXQMTubeInfo::BuildResult) ResultSection = s;
    if (build == &TCXQMTubeInfo::BuildAddInfo) AddInfoSection = s;
    return height;
}

int TCXQMTubeInfo::CreateSpecimenPanel(UiKit::TWinControl* panel) {
    return ShowHeader ? Section(panel, &TCXQMTubeInfo::BuildSpecimen) : 0;
}

int TCXQMTubeInfo::CreateSpecimenRackPlatePanel(UiKit::TWinControl* panel) {
    return ShowHeader ? Section(panel, &TCXQMTubeInfo::BuildRackPlateSpecimen) : 0;
}

int TCXQMTubeInfo::CreateOrderPanel(UiKit::TWinControl* panel) {
    // The order number decides for the whole section: without it the date and the other order
    // values are not shown either. The patient ID does the same for the patient section.
    if (OrderDetailsStyle == dvsNone || OrderNumber.empty()) return 0;
    return Section(panel, &TCXQMTubeInfo::BuildOrder);
}

int TCXQMTubeInfo::CreatePatientPanel(UiKit::TWinControl* panel) {
    if (PatientDetailsStyle == dvsNone || PatientID.empty()) return 0;
    return Section(panel, &TCXQMTubeInfo::BuildPatient);
}

int TCXQMTubeInfo::CreateResultPanel(UiKit::TWinControl* panel) {
    if (!ShowResult || ResultText.empty()) return 0;
    return Section(panel, &TCXQMTubeInfo::BuildResult);
}

int TCXQMTubeInfo::CreateAddInfoPanel(UiKit::TWinControl* panel) {
    if (AddInfo->Count() == 0) return 0;
    return Section(panel, &TCXQMTubeInfo::BuildAddInfo);
}

// Builds up to three rows and returns their total height, 0 if there is nothing to show. Title,
// clip number and specimen ID give 20 + 16 + 18 = 54, with labels at 4, 22 and 38. A missing row
// moves the later ones up.
int TCXQMTubeInfo::SpecimenRows(TCXCardSection* s, bool rackPlate) {
    int h = 0;
    if (!SpecimenTitle.empty()) {
        const int y = h;
        h += 20;
        s->SetHeight(h);
        CreateBoldLabel(s, 6, y + 4, SpecimenTitle);
    }
    const std::string& second = rackPlate ? RackPlateID : ClipNumber;
    if (!second.empty()) {
        const int y = h;
        h += 16;
        s->SetHeight(h);
        CreateLabel(s, 6, y + 2, rackPlate ? "Rack Plate ID:" : "Clip#:");
        CreateLabel(s, 126, y + 2, second);
    }
    // The specimen ID and the rack position share one row, so either of them is enough to create
    // it.
    if (!SpecimenID.empty() || !RackPosition.empty()) {
        const int y = h;
        h += 18;
        s->SetHeight(h);
        if (!SpecimenID.empty()) {
            ShowImage16(SpecimenImage, s, 6, y);
            CreateBoldLabel(s, 26, y + 2, SpecimenID);
        }
        if (!RackPosition.empty()) CreateLabel(s, 126, y + 2, RackPosition, rackPlate ? "" : "Slot RackID - Position");
    }
    s->SetHeight(h);
    return h;
}

namespace {

// A section's details: caption and value lines (dvsAll), or the section's hint.
template <std::size_t N>
void AddDetails(TCXCardSection* s, TDetailViewStyle style, int& y,
                const std::pair<std::string, std::string> (&details)[N]) {
    if (style == dvsAll) {
        for (const auto& [caption, value] : details) TCXQMTubeInfo::AddLabels(s, y, caption, value);
        return;
    }
    // In the hint style the section keeps its height and y does not move; the same details go into
    // the tooltip instead.
    std::string hint;
    for (const auto& [caption, value] : details) TCXQMTubeInfo::FormatHint(hint, caption, value);
    s->SetHint(hint);
}

} // namespace

int TCXQMTubeInfo::BuildOrder(TCXCardSection* s) {
    s->SetHeight(20);
    CreateLabel(s, 6, 4, "Order Number:");
    CreateLabel(s, 126, 4, OrderNumber);
    // Pairs with an empty value are dropped later together with their caption, so an unset date or
    // field leaves no trace. A date of 0 counts as not set. Two filled details in the full style
    // make the section 20 + 32 = 52 high.
    const std::pair<std::string, std::string> details[] = {
        {"Order Date:", OrderDate != 0 ? ShortDate(OrderDate) : std::string()},
        {OrderCaption1 + ":", OrderValue1},
        {OrderCaption2 + ":", OrderValue2},
        {OrderCaption3 + ":", OrderValue3}};
    int y = 4;
    AddDetails(s, OrderDetailsStyle, y, details);
    return s->Height();
}

int TCXQMTubeInfo::BuildPatient(TCXCardSection* s) {
    s->SetHeight(24);
    CreateTopLine(s, 6, 0, s->ClientWidth() - 12);
    CreateLabel(s, 6, 8, "Patient ID:");
    CreateLabel(s, 126, 8, PatientID);
    int y = 8;
    // The name is added directly and not through the details, so it appears as a row even when the
    // details go into the hint.
    AddLabels(s, y, "Name:", PatientName);
    const std::pair<std::string, std::string> details[] = {
        {"Date of Birth:", DateOfBirth != 0 ? ShortDate(DateOfBirth) : std::string()},
        {"Sex:", PatientSex},
        {PatientCaption1 + ":", PatientValue1},
        {PatientCaption2 + ":", PatientValue2}};
    AddDetails(s, PatientDetailsStyle, y, details);
    return s->Height();
}

int TCXQMTubeInfo::BuildResult(TCXCardSection* s) {
    s->SetHeight(24);
    CreateTopLine(s, 6, 0, s->ClientWidth() - 12);
    CreateLabel(s, 6, 8, "Result:");
    CreateLabel(s, 126, 8, ResultText);
    return 24;
}

int TCXQMTubeInfo::BuildAddInfo(TCXCardSection* s) {
    const int n = AddInfo->Count();
    // Four lines by the formula give 4 * 13 + 14 = 66, so 66 acts as the smallest height; five
    // lines give 79.
    s->SetHeight(n > 4 ? n * 13 + 14 : 66);
    s->BorderWidth = 5;
    CreateTabList(s, 20, AddInfo);
    s->Realign();
    return s->Height();
}

// Builds the sections from top to bottom and adds up their heights, where an absent one counts 0.
// The starting 2 is the panel's edge, so a title of 20 and a result of 24 make a card 46 high. The
// height is set before Realign, which places the sections within it.
UiKit::TWinControl* TCXQMTubeInfo::CreateControl(Rtl::TComponent*) {
    SpecimenSection = OrderSection = PatientSection = ResultSection = AddInfoSection = nullptr;
    auto* panel = Rtl::New<TCXMenuPanel>(this, false);
    panel->SetBounds(0, 0, 231, 2);
    int height = (RackPlate ? CreateSpecimenRackPlatePanel(panel) : CreateSpecimenPanel(panel)) + 2;
    height += CreateOrderPanel(panel);
    height += CreatePatientPanel(panel);
    height += CreateResultPanel(panel);
    height += CreateAddInfoPanel(panel);
    panel->SetHeight(height);
    panel->Realign();
    return panel;
}

// Forgets the specimen, order, patient and result data, so they have to be set again before the
// next Popup; RackPlate, ShowHeader and the detail styles stay. The test at the top keeps a call
// on a closed popup from wiping data already set for the next one.
void TCXQMTubeInfo::CloseControl() {
    if (!Shown()) return;
    // The image belongs to the popup and must leave the panel before the base class gives the
    // panel up, or it could not be shown again.
    SpecimenImage->SetVisible(false);
    SpecimenImage->SetParent(nullptr);
    for (std::string* s : {&SpecimenTitle, &SpecimenID, &ClipNumber, &RackPosition, &RackPlateID, &OrderNumber,
                           &OrderValue1, &OrderValue2, &OrderValue3, &OrderCaption1, &OrderCaption2, &OrderCaption3,
                           &PatientID, &PatientName, &PatientSex, &PatientValue1, &PatientValue2, &PatientCaption1,
                           &PatientCaption2})
        s->clear();
    AddInfo->Clear();
    OrderDate = 0;
    DateOfBirth = 0;
    ResultText.clear();
    SpecimenSection = OrderSection = PatientSection = ResultSection = AddInfoSection = nullptr;
    TCXRackInfo::CloseControl();
}

// ---- TCXQM24RackInfo

TCXQM24RackInfo::TCXQM24RackInfo(Rtl::TComponent* owner) : TCXRackInfo(owner) {
    for (auto& image : FTestImage) image = CreateImage16(this);
}

TCXQM24RackInfo::~TCXQM24RackInfo() {
    if (Shown()) CloseControl();
}

// Turns a position counted from 1 into an array index and throws EListError outside 1 to
// Positions. The accessors below rely on it for their range check.
std::size_t TCXQM24RackInfo::Slot(int index) {
    if (index < 1 || index > Positions) throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", index));
    return static_cast<std::size_t>(index - 1);
}

std::string TCXQM24RackInfo::GetTestName(int index) const { return FTestName[Slot(index)]; }
void TCXQM24RackInfo::SetTestName(int index, const std::string& value) { FTestName[Slot(index)] = value; }
TCXCardImage* TCXQM24RackInfo::GetTestImage(int index) const { return FTestImage[Slot(index)]; }
std::string TCXQM24RackInfo::GetOrderID(int index) const { return FOrderID[Slot(index)]; }
void TCXQM24RackInfo::SetOrderID(int index, const std::string& value) { FOrderID[Slot(index)] = value; }

UiKit::TWinControl* TCXQM24RackInfo::CreateControl(Rtl::TComponent*) {
    auto* panel = Rtl::New<TCXMenuPanel>(this, false);
    panel->SetBounds(0, 0, 231, InfoPanelHeight);
    return panel;
}

// The title area takes the top 29 pixels, so the card starts 29 above y and its rows begin level
// with y. A height of 312 gives a panel of 342.
void TCXQM24RackInfo::PopupInfoPanel(int x, int y, int height) {
    InfoPanelHeight = height + 30;
    Popup(x, y - 29);
}

// The panel already has its final height from CreateControl; the rows are fitted into it here,
// after the card is placed.
void TCXQM24RackInfo::Popup(int x, int y) {
    if (Shown()) return;
    TCXRackInfo::Popup(x, y);
    UiKit::TWinControl* panel = Control();
    if (!panel) return;
    const int h = panel->Height();
    CreateBoldLabel(panel, 5, 8, Title);
    CreateTopLine(panel, 5, 28, panel->Width() - 10);
    // Rounded to the nearest, halves to the even one.
    const double row = (h - 29) / 24.0;
    // A panel 389 high gives a row of (389 - 29) / 24 = 15. A row of 12.5 would become 12.
    RowHeight = static_cast<int>(std::nearbyint(row));
    // Half of what a row has beyond 13 goes above the first text, worked out from the unrounded
    // row: 15 gives 1 + 29 = 30, and 14 gives 0.5, which rounds to 0 and leaves 29.
    RowBase = static_cast<int>(std::nearbyint((row - 13) / 2)) + 29;
    for (int i = 1; i <= Positions; ++i) {
        const int y = RowBase + (i - 1) * RowHeight;
        const std::size_t k = Slot(i);
        // Without a test name the order ID moves to the left edge and the position's image stays
        // hidden. A position with neither text still keeps its place, since y follows from i
        // alone.
        if (FTestName[k].empty()) {
            CreateLabel(panel, 5, y, FOrderID[k]);
        } else {
            ShowImage16(FTestImage[k], panel, 5, y - 2);
            CreateLabel(panel, 25, y, FTestName[k]);
            CreateLabel(panel, 121, y, FOrderID[k]);
        }
    }
}

// Clears the title, names and order IDs, so they must be set again before the next Popup, and
// takes the images out of the panel before it goes. On a closed popup it does nothing, which
// preserves data prepared for the next one.
void TCXQM24RackInfo::CloseControl() {
    if (!Shown()) return;
    Title.clear();
    for (int i = 0; i < Positions; ++i) {
        FTestImage[static_cast<std::size_t>(i)]->SetVisible(false);
        FTestImage[static_cast<std::size_t>(i)]->SetParent(nullptr);
        FTestName[static_cast<std::size_t>(i)].clear();
        FOrderID[static_cast<std::size_t>(i)].clear();
    }
    TCXRackInfo::CloseControl();
}

} // namespace CXControls
