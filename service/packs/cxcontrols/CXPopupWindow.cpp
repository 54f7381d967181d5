/*
 * Lends an existing control to a temporary top-level form and takes it back when that form closes.
 * Each Popup call goes through BeforePopup, which creates the form and timer and draws the window,
 * then computes a position, and ends in Show and AfterPopup, which hooks the application's
 * messages and starts the time-out. FWindow is non-null only from BeforePopup to OnFormClose and
 * so marks the popup as open. Keys, clicks and the time-out all close through CloseWindow, and the
 * form's OnClose leads to OnFormClose, where the client's old place is restored and everything
 * created for the popup is released.
 */
#include "service/packs/cxcontrols/CXPopupWindow.h"

#include "service/packs/cxcontrols/ApplicationMessageHook.h"
#include "service/packs/cxcontrols/CXResources.h"

#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace CXControls {

namespace {


QSize ScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The full size of the primary screen, or 1024 by 768 when there is none.
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

} // namespace

TCXPopupWindow::TCXPopupWindow(Rtl::TComponent* owner) : TPopupMenu(owner) {}

TCXPopupWindow::~TCXPopupWindow() {
    // Closing comes first because OnFormClose hands the client control back and releases the hook
    // and timer; the next two lines cover a hook or timer that is still there afterwards.
    CloseWindow();
    if (FHooked) RemoveApplicationMessageHook(TMessageHandler::Bind<&TCXPopupWindow::EventProc>(this));
    if (FTimer) FreeLater(FTimer);
}

const Rtl::TPropertyTable& TCXPopupWindow::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXPopupWindow;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("Alignment", &E::WindowAlignment, &E::SetWindowAlignment)
            .Default(palAuto)
            .Property("Caption", &E::Caption, &E::SetCaption)
            .Property("CloseStyle", &E::CloseStyle, &E::SetCloseStyle)
            .Default(pcsDlgLikeWhenFocused)
            .Property("FocusStyle", &E::FocusStyle, &E::SetFocusStyle)
            .Default(pfsWhenClicked)
            .Property("TimeOut", [](E& c) { return static_cast<std::int64_t>(c.TimeOut()); },
                      [](E& c, std::int64_t v) { c.SetTimeout(static_cast<std::uint32_t>(v)); })
            .Default(0)
            .Property("WindowStyle", &E::WindowStyle, &E::SetWndStyle)
            .Default(pwsToolWndWhenFocused)
            .Declared("OnClose", nullptr)
            .Declared("OnPopup", nullptr);
        return b.Build();
    }();
    return table;
}

void TCXPopupWindow::SetClientControl(UiKit::TWinControl* value) {
    // The client cannot be exchanged while a window is open; such a call is silently ignored,
    // because the saved parent and bounds belong to the current control.
    if (FWindow || value == FClientControl) return;
    if (FClientControl) RemoveFreeNotification(FClientControl);
    FClientControl = value;
    if (value) FreeNotification(value);
}

void TCXPopupWindow::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TPopupMenu::Notification(component, operation);
    if (operation == UiKit::opRemove && component == FClientControl) {
        // The control is being destroyed, so the pointer must go, and clearing FSaved keeps
        // OnFormClose from restoring it.
        FClientControl = nullptr;
        FSaved = false;
    }
}

void TCXPopupWindow::SetTimeout(std::uint32_t value) {
    FTimeOut = value;
    // The timer takes an int, so larger values are capped: 3000000000 becomes 2147483647. An open
    // popup gets the new interval, but its timer is neither started nor stopped here.
    if (FTimer) FTimer->SetInterval(static_cast<int>(std::min<std::uint32_t>(value, 0x7FFFFFFF)));
}

void TCXPopupWindow::SetWndStyle(TCXPopupWndStyle value) { FWindowStyle = value; }

void TCXPopupWindow::SetFocusStyle(TCXPopupWndFocusStyle value) {
    FFocusStyle = value;
    // The link works in one direction only: setting pfsNever and then pfsWhenClicked leaves the
    // close style at pcsPopupLike. The field is written directly, so the two setters do not call
    // each other.
    if (value == pfsNever) FCloseStyle = pcsPopupLike;
}

void TCXPopupWindow::SetCloseStyle(TCXPopupWndCloseStyle value) {
    FCloseStyle = value;
    if (value == pcsPopupLike) FFocusStyle = pfsNever;
}

void TCXPopupWindow::SetCaption(const std::string& value) {
    if (value == FCaption) return;
    FCaption = value;
    if (FWindow) FWindow->SetCaption(value);
}

bool TCXPopupWindow::TimerRunning() const { return FTimer && FTimer->Enabled(); }

void TCXPopupWindow::SetFocused(bool value) {
    if (value == FFocused) return;
    FFocused = value;
    // FActivated records the first focusing and stays set until the window closes, even if the
    // focus is taken away again. FFocused must be set before Draw, which reads it to choose the
    // tool window.
    if (value && !FActivated) {
        FActivated = true;
        if (FWindowStyle == pwsToolWndWhenFocused) Draw();
    }
}

void TCXPopupWindow::BeforePopup() {
    // The handler runs before the check and while FWindow is still null, so it can still assign
    // the client control.
    if (OnPopup) OnPopup(this);
    if (!FClientControl) throw Rtl::EAssertionFailed("No ClientControl assigned to " + Name());
    FWindow = Rtl::New<UiKit::TForm>();
    FWindow->SetCaption(FCaption);
    FWindow->Widget()->setProperty("helpContext", HelpContext);
    FWindow->OnClose = [this](Rtl::TObject* sender) { OnFormClose(sender); };
    FTimer = Rtl::New<UiKit::TTimer>();
    // The timer is created stopped; AfterPopup starts it only for a non-zero FTimeOut, so 0 means
    // no time-out.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(static_cast<int>(std::min<std::uint32_t>(FTimeOut, 0x7FFFFFFF)));
    FTimer->OnTimer = [this](Rtl::TObject* sender) { OnTimeOutTimer(sender); };
    Draw();
}

void TCXPopupWindow::Draw() {
    // pwsToolWnd gives a tool window from the start, pwsToolWndWhenFocused only once focused, and
    // pwsPopupWnd stays frameless.
    const bool tool = FWindowStyle == pwsToolWnd || (FWindowStyle == pwsToolWndWhenFocused && FFocused);
    if (tool)
        DrawToolWnd();
    else
        DrawPopupWnd();
}

void TCXPopupWindow::DrawPopupWnd() {
    QWidget* w = FWindow->Widget();
    // Visibility and geometry are read first because Qt hides a widget when its window flags
    // change; a window that was shown has to be placed and shown again.
    const bool shown = w->isVisible();
    const QRect g = w->geometry();
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    FToolDrawn = false;
    FWindow->SetClientSize(FClientControl->Width(), FClientControl->Height());
    MoveClientIn();
    if (shown) {
        w->setGeometry(g);
        w->show();
    }
}

void TCXPopupWindow::DrawToolWnd() {
    QWidget* w = FWindow->Widget();
    const bool shown = w->isVisible();
    // The client area stays where it is: the toolkit puts the small caption bar outside it.
    const QRect g = w->geometry();
    w->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    FToolDrawn = true;
    // Only a window not yet shown takes its size from the client. Later the client is already
    // aligned to the window, whose own geometry is kept instead.
    if (!shown) FWindow->SetClientSize(FClientControl->Width(), FClientControl->Height());
    MoveClientIn();
    if (shown) {
        w->setGeometry(g);
        w->show();
    }
}

void TCXPopupWindow::MoveClientIn() {
    if (!FClientControl) return;
    // Save only once per popup: when SetFocused redraws the window the client already sits in
    // FWindow, and saving again would record that temporary form as its home.
    if (!FSaved) {
        FSaved = true;
        FSavedVisible = FClientControl->Visible();
        FSavedParent = FClientControl->Parent();
        FSavedBounds = FClientControl->BoundsRect();
        FSavedAlign = FClientControl->Align();
    }
    FClientControl->SetParent(FWindow);
    FClientControl->SetAlign(UiKit::alClient);
    FClientControl->SetVisible(true);
    FWindow->Realign();
}

void TCXPopupWindow::Show(int left, int top, bool placed) {
    QWidget* w = FWindow->Widget();
    // With palNone and a point the window is not moved at all, and its position is left to the
    // window system.
    if (placed) w->move(left, top);
    // The attribute has to be set before show() to take effect; only pfsAlways lets the window
    // take the activation.
    w->setAttribute(Qt::WA_ShowWithoutActivating, FFocusStyle != pfsAlways);
    w->show();
    AfterPopup();
}

void TCXPopupWindow::AfterPopup() {
    if (!FHooked) {
        AddApplicationMessageHook(TMessageHandler::Bind<&TCXPopupWindow::EventProc>(this));
        FHooked = true;
    }
    if (FTimeOut != 0) FTimer->SetEnabled(true);
    // Shown without activation (see Show), the activation stays with the application's window.
    if (FFocusStyle == pfsAlways) FWindow->Widget()->activateWindow();
}

void TCXPopupWindow::Popup(int x, int y) {
    if (FWindow) return;
    BeforePopup();
    // BeforePopup must have run, since Draw gives the window the client's size, which the
    // placement needs.
    const int W = FWindow->Widget()->width(), H = FWindow->Widget()->height();
    const QSize screen = ScreenSize();
    const int SW = screen.width(), SH = screen.height();
    // Flips to the other side when the right edge would reach the screen's edge: at x 1700 with
    // width 300 on a 1920 screen, 2000 is too far, so left becomes 1400.
    auto flip = [&](int a, int b) { return a + W >= SW ? b : a; };
    // Moves the window up just enough to fit: y 1000 with height 200 on a 1080 screen gives 880.
    auto clamp = [&](int v) { return v + H >= SH ? SH - H : v; };
    int left = 0, top = 0;
    bool placed = true;
    switch (FAlignment) {
    case palNone: placed = false; break;
    // For a point, the alignment names the corner of the window that lies on it.
    case palTopLeft: left = x, top = y; break;
    case palTopRight: left = x - W, top = y; break;
    case palBottomLeft: left = x, top = y - H; break;
    case palBottomRight: left = x - W, top = y - H; break;
    case palTopDownAuto: left = flip(x, x - W), top = y; break;
    case palBottomUpAuto: left = flip(x, x - W), top = y - H; break;
    case palAuto: left = flip(x, x - W), top = clamp(y); break;
    }
    Show(left, top, placed);
}

void TCXPopupWindow::Popup(UiKit::TControl* control) {
    if (FWindow) return;
    // A null control is treated as a default rectangle and not as a control.
    PopupAt(control ? ScreenRectOf(control) : UiKit::TRect{}, control != nullptr);
}

void TCXPopupWindow::Popup(const UiKit::TRect& rect) {
    if (FWindow) return;
    PopupAt(rect, false);
}

void TCXPopupWindow::PopupAt(const UiKit::TRect& rect, bool control) {
    BeforePopup();
    const int W = FWindow->Widget()->width(), H = FWindow->Widget()->height();
    const QSize screen = ScreenSize();
    // Here the window goes beside the rectangle, not onto a corner. With Left 1500, Width 200 and
    // a window 300 wide on a 1920 screen, R is 1700, 2000 does not fit, and the automatic styles
    // use 1500 - 300 = 1200.
    const int L = rect.Left, T = rect.Top, R = rect.Left + rect.Width, B = rect.Top + rect.Height;
    auto flip = [&](int a, int b) { return a + W >= screen.width() ? b : a; };
    auto clamp = [&](int v) { return v + H >= screen.height() ? screen.height() - H : v; };
    int left = L, top = T;
    switch (FAlignment) {
    case palNone: break;
    case palTopLeft: left = L - W, top = T; break;
    case palTopRight: left = R, top = T; break;
    case palBottomLeft: left = L - W, top = B; break;
    case palBottomRight: left = R, top = B; break;
    case palTopDownAuto: left = flip(R, L - W), top = T; break;
    // Bottom-up: a control's top, a rectangle's bottom is the window's bottom.
    case palBottomUpAuto: left = flip(R, L - W), top = (control ? T : B) - H; break;
    case palAuto: left = flip(R, L - W), top = clamp(T); break;
    }
    Show(left, top, true);
}

UiKit::TRect TCXPopupWindow::WindowRect() {
    // The frame geometry includes caption bar and borders, so clicks on them count as inside.
    const QRect g = FWindow->Widget()->frameGeometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void TCXPopupWindow::CloseWindow() {
    if (FWindow) FWindow->Close();
}

void TCXPopupWindow::EventProc(Rtl::TMsg& msg, bool& handled) {
    // Once activated, the window is left to behave like an ordinary one and no message closes it
    // from here.
    if (handled || FActivated || !FWindow) return;
    switch (msg.Message) {
    case Rtl::WM_SYSKEYDOWN:
        handled = true;
        CloseWindow();
        break;
    case Rtl::WM_KEYDOWN:
        switch (msg.WParam) {
        // Escape closes the popup but is not marked as handled, unlike a system key above.
        case Rtl::VK_ESCAPE: CloseWindow(); break;
        case Rtl::VK_LEFT:
        case Rtl::VK_UP:
        case Rtl::VK_RIGHT:
        case Rtl::VK_DOWN:
            if (!FFocused) {
                // Left unhandled, so the arrow key still reaches the application after the popup
                // has closed.
                handled = false;
                CloseWindow();
            }
            break;
        case Rtl::VK_F1: Rtl::Application()->HelpContext(HelpContext); break;
        default: break;
        }
        break;
    case Rtl::WM_MOUSEWHEEL:
        if (!FFocused) {
            handled = false;
            CloseWindow();
        }
        break;
    case Rtl::WM_LBUTTONUP:
    case Rtl::WM_RBUTTONUP:
    case Rtl::WM_NCLBUTTONDOWN:
    case Rtl::WM_NCRBUTTONDOWN: {
        const UiKit::TRect r = WindowRect();
        const bool inside =
            msg.X >= r.Left && msg.X <= r.Left + r.Width && msg.Y >= r.Top && msg.Y <= r.Top + r.Height;
        if (inside) {
            if (FFocused) break;
            if (FFocusStyle == pfsNever) {
                // A window that never takes focus closes on a click inside it, and the click is
                // swallowed.
                handled = true;
                CloseWindow();
            } else {
                // The first click inside ends the time-out for this popup and focuses the window;
                // the message stays unhandled and goes on to the client.
                if (FTimer) FTimer->SetEnabled(false);
                SetFocused(true);
            }
        } else if (FCloseStyle == pcsDlgLike) {
            // pcsDlgLike swallows clicks outside and stays open, much as a modal dialog does; the
            // other styles close and let the click through.
            handled = true;
        } else {
            CloseWindow();
        }
        break;
    }
    default: break;
    }
}

void TCXPopupWindow::OnTimeOutTimer(Rtl::TObject*) {
    if (FTimer) FTimer->SetEnabled(false);
    CloseWindow();
}

void TCXPopupWindow::OnFormClose(Rtl::TObject*) {
    FFocused = false;
    FActivated = false;
    if (FTimer) FTimer->SetEnabled(false);
    if (FHooked) {
        // The handler is bound exactly as in AfterPopup so that it matches the one registered
        // there.
        RemoveApplicationMessageHook(TMessageHandler::Bind<&TCXPopupWindow::EventProc>(this));
        FHooked = false;
    }
    if (FTimer) {
        FTimer->OnTimer = nullptr;
        // Freed later, not at once, because a time-out arrives here from inside this timer's own
        // OnTimer.
        FreeLater(FTimer);
        FTimer = nullptr;
    }
    if (FSaved && FClientControl) {
        // The alignment goes back before the bounds, since alClient ties the control to its
        // parent's area. Visibility and bounds are set again after the parent change so that the
        // saved values have the last word.
        FClientControl->SetVisible(FSavedVisible);
        FClientControl->SetAlign(FSavedAlign);
        FClientControl->SetBounds(FSavedBounds.Left, FSavedBounds.Top, FSavedBounds.Width, FSavedBounds.Height);
        FClientControl->SetParent(FSavedParent);
        FClientControl->SetVisible(FSavedVisible);
        FClientControl->SetBounds(FSavedBounds.Left, FSavedBounds.Top, FSavedBounds.Width, FSavedBounds.Height);
    }
    FSaved = false;
    if (UiKit::TForm* window = FWindow) {
        // FWindow is cleared before the caller's OnClose runs, so that handler finds no open
        // window and may call Popup again. The form is freed later because its own Close is still
        // running.
        FWindow = nullptr;
        window->OnClose = nullptr;
        FreeLater(window);
    }
    FToolDrawn = false;
    if (OnClose) OnClose(this);
}

} // namespace CXControls
