// Controls over Qt Widgets: each control's widget carries a pointer back to its control; one event filter tells
// the controls of resizes, showing and closing, and the application's focus signal drives the screen.

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/WindowPlacement.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>

namespace UiKit {

namespace {

// Dynamic property that holds a control's address as a void*. AttachWidget writes it, the event
// filter, FromWidget and OfWidget read it, and the control's destructor nulls it so a dying widget
// no longer leads back to its control.
const char* const ControlProperty = "tnControl";

// A function-local static, so the map exists at the first registration even if that runs during
// static initialisation. Keys are class names in lower case, which makes every lookup ignore ASCII
// case.
std::map<std::string, TComponentClass>& ClassRegistry() {
    static std::map<std::string, TComponentClass> registry;
    return registry;
}

// Folds A to Z only, whatever the locale; other bytes, such as those of UTF-8 sequences, stay as
// they are. "TEdit" becomes "tedit".
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The living action lists: the TActionList constructor adds to it, the destructor removes, and
// ProcessIdle walks it.
std::vector<TActionList*>& ActionLists() {
    static std::vector<TActionList*> lists;
    return lists;
}
int IdlePasses = 0;
bool IdleHooked = false;
bool InIdle = false;

// Called by each TActionList constructor. Without an application or a dispatcher it returns with
// IdleHooked still false, so a later list tries again. Once hooked, ProcessIdle runs each time the
// event loop is about to wait, when pending events are done.
void HookIdle() {
    if (IdleHooked || !QCoreApplication::instance()) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher) return;
    IdleHooked = true;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { ProcessIdle(); });
}

} // namespace

// A hidden widget hears of its new size only when it is shown; controls need it at once to lay out their children.
static void SetWidgetGeometry(QWidget* w, const QRect& r) {
    // The old size must be read before setGeometry, after which size() already gives the new one.
    const QSize old = w->size();
    w->setGeometry(r);
    // A visible widget gets its resize event from setGeometry itself, so sending one here too
    // would lay out twice. A pure move sends nothing. The event passes through TWidgetHooks, which
    // calls Resized and thereby realigns the children.
    if (!w->isVisible() && old != r.size()) {
        QResizeEvent e(r.size(), old);
        QCoreApplication::sendEvent(w, &e);
    }
}

// A second class registered under the same name, in whatever case, replaces the first one.
void RegisterComponentClass(TComponentClass cls) {
    if (cls && cls->Class) ClassRegistry()[Lower(cls->ClassName())] = cls;
}

void UnregisterComponentClass(TComponentClass cls) {
    if (!cls) return;
    // The entry goes only if it still belongs to this class; if another class has taken over the
    // name since, that registration stays.
    auto it = ClassRegistry().find(Lower(cls->ClassName()));
    if (it != ClassRegistry().end() && it->second == cls) ClassRegistry().erase(it);
}

TComponentClass FindComponentClass(std::string_view name) {
    auto it = ClassRegistry().find(Lower(name));
    return it == ClassRegistry().end() ? nullptr : it->second;
}

// ---- TUiComponent

TUiComponent::~TUiComponent() {
    // Does the work only if BeforeDestruction has not run; FDestroying keeps the notice from being
    // given twice.
    if (!FDestroying) BeforeDestructionNotice();
}

void TUiComponent::BeforeDestruction() {
    BeforeDestructionNotice();
    Rtl::TComponent::BeforeDestruction();
}

// Tells every linked component that this one is going. The list is swapped out first, so handlers
// that call RemoveFreeNotification cannot change the vector being walked, and each back link is
// cut before the call, so the other side no longer lists this component.
void TUiComponent::BeforeDestructionNotice() {
    if (FDestroying) return;
    FDestroying = true;
    std::vector<TUiComponent*> others;
    others.swap(FFreeNotifies);
    for (TUiComponent* other : others) {
        auto& list = other->FFreeNotifies;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        other->Notification(this, opRemove);
    }
}

// Links both ways, so whichever of the two dies first tells the other. The link is not counted:
// asking twice keeps one entry on each side, and a single RemoveFreeNotification ends it for both.
void TUiComponent::FreeNotification(TUiComponent* other) {
    if (!other || other == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end())
        FFreeNotifies.push_back(other);
    auto& theirs = other->FFreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TUiComponent::RemoveFreeNotification(TUiComponent* other) {
    if (!other) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), other), FFreeNotifies.end());
    auto& theirs = other->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

// ---- Widget hooks

struct TWidgetHooks : QObject {
    static void KeepOnScreen(TForm* form) { form->PlaceOnScreen(); }
    // Allocated once and not deleted, so the filter stays valid for widgets that are destroyed as
    // late as program exit.
    static TWidgetHooks& Instance() {
        static TWidgetHooks* hooks = new TWidgetHooks;
        return *hooks;
    }
    // Sees a control's widget events before the widget does. Returning true ends the event here;
    // false lets the widget handle it as usual, which is the result for most cases below. Widgets
    // without a control pass untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        TControl* control = static_cast<TControl*>(widget->property(ControlProperty).value<void*>());
        if (!control) return false;
        switch (event->type()) {
        case QEvent::Resize:
            control->Resized();
            break;
        case QEvent::FocusIn:
            if (TControl::OfWidget(widget) == control) control->DoFocusEnter();
            break;
        case QEvent::FocusOut:
            if (TControl::OfWidget(widget) == control) control->DoExit();
            break;
        case QEvent::KeyPress:
            // Enter that no field took presses the window's default button, Escape its cancel button, as they
            // do in a dialog box.
            if (widget->isWindow()) {
                auto* key = static_cast<QKeyEvent*>(event);
                // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out.
                // Shift+Enter or Ctrl+Escape is not plain and goes on to the shortcut search.
                const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
                const bool enter = plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
                const bool escape = plain && key->key() == Qt::Key_Escape;
                if (enter || escape)
                    for (QPushButton* button : widget->findChildren<QPushButton*>()) {
                        // isVisibleTo asks whether the button would be seen inside this window, so
                        // a button on a hidden page is not pressed.
                        if (!button->isEnabled() || !button->isVisibleTo(widget)) continue;
                        const auto* bitBtn = dynamic_cast<const TBitBtn*>(TControl::OfWidget(button));
                        // Enter looks for Qt's default flag on any push button, while Escape needs
                        // a TBitBtn whose Cancel is set. The first match wins and consumes the
                        // key, so shortcuts are searched only when no button matched.
                        if (enter ? button->isDefault() : bitBtn && bitBtn->Cancel()) {
                            button->click();
                            return true;
                        }
                    }
                // A key no field took runs the action of the form's lists that has it as shortcut.
                if (auto* form = dynamic_cast<TForm*>(control); form && !form->ActionLists().empty()) {
                    // Both sides go through QKeySequence and are compared as its normal text, so a
                    // ShortCut written "ctrl+s" matches the pressed "Ctrl+S".
                    const QString pressed = QKeySequence(key->keyCombination()).toString();
                    for (TActionList* list : form->ActionLists())
                        for (int i = 0; i < list->ActionCount(); ++i) {
                            TAction* action = list->Actions(i);
                            if (action->ShortCut.empty() || !action->Enabled || !action->Visible) continue;
                            if (QKeySequence(QString::fromStdString(action->ShortCut)).toString() != pressed) continue;
                            // The first match in list order takes the key. Execute calls Update
                            // first and may then decline to run the handler, but the key still
                            // counts as handled.
                            action->Execute();
                            return true;
                        }
                }
            }
            break;
        case QEvent::KeyRelease:
            if (TControl::OfWidget(widget) == control) {
                auto* key = static_cast<QKeyEvent*>(event);
                // A held key produces releases marked as auto-repeat; skipping them leaves one
                // OnKeyUp for the real release.
                if (!key->isAutoRepeat()) {
                    // Key codes as the platform gives them: Enter is 13, letters and digits their ASCII codes.
                    std::uint16_t code = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                                             ? std::uint16_t(13)
                                             : static_cast<std::uint16_t>(key->key() & 0xFFFF);
                    control->DoKeyUp(code);
                }
            }
            break;
        case QEvent::Show:
            if (auto* form = dynamic_cast<TForm*>(control); form && widget->isWindow()) form->WidgetShown();
            break;
        case QEvent::Close:
            if (auto* form = dynamic_cast<TForm*>(control)) {
                // An ignored close event leaves the window open, and returning true keeps the
                // widget's own handler from accepting it after all. When the form agrees, normal
                // handling goes on and hides the window.
                if (!form->WidgetCloseRequested()) {
                    event->ignore();
                    return true;
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

// ---- TControl

TControl::~TControl() {
    // The parent is left while this control still has its widget; RemoveControl also realigns the
    // siblings into the freed room.
    if (FParent) FParent->RemoveControl(this);
    // FWidget is cleared before the delete. The property is nulled so events sent by the dying
    // widget find no control, and the destroyed signal is disconnected so WidgetDestroyed is not
    // called on an object that is itself being destroyed.
    if (QWidget* w = std::exchange(FWidget, nullptr)) {
        w->setProperty(ControlProperty, QVariant::fromValue<void*>(nullptr));
        QObject::disconnect(w, &QObject::destroyed, nullptr, nullptr);
        delete w;
    }
}

void TControl::BeforeDestruction() {
    TUiComponent::BeforeDestruction();
}

QWidget* TControl::CreateWidget() { return new QWidget; }

// Maps an event name to the address of its handler member. The first pointer of the pair is for
// notify events, the second for key events; an unknown name gives an empty pair.
TEventSlot TControl::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnEnter")) return {&OnEnter, nullptr};
    if (Rtl::SameText(name, "OnExit")) return {&OnExit, nullptr};
    if (Rtl::SameText(name, "OnKeyUp")) return {nullptr, &OnKeyUp};
    if (Rtl::SameText(name, "OnResize")) return {&OnResize, nullptr};
    return {};
}

// The name must first be found in the class's property table with the kind tkMethod, and only then
// is the member looked up. An event known to EventSlot but not in that table therefore gives an
// empty slot.
TEventSlot TControl::EventByName(std::string_view name) {
    const Rtl::TPropInfo* info = Rtl::GetPropInfo(this, name);
    if (!info || !info->PropType || info->PropType->Kind != Rtl::tkMethod) return {};
    return EventSlot(info->Name);
}

void TControl::DoFocusEnter() {
    if (OnEnter) OnEnter(this);
}

void TControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TControl::DoKeyUp(std::uint16_t& key) {
    if (OnKeyUp) OnKeyUp(this, key);
}

// Ties widget and control together. The property is set before the filter is installed, so the
// first filtered event already finds its control. The destroyed signal covers a widget deleted by
// Qt, for instance along with its parent widget.
void TControl::AttachWidget(QWidget* widget) {
    FWidget = widget;
    widget->setProperty(ControlProperty, QVariant::fromValue<void*>(this));
    widget->installEventFilter(&TWidgetHooks::Instance());
    QObject::connect(widget, &QObject::destroyed, widget, [this] { WidgetDestroyed(); });
    if (!FCaption.empty()) widget->setWindowTitle(QString::fromStdString(FCaption));
}

// The widget is made on first demand, not in the constructor, because CreateWidget is virtual and
// a descendant's version could not run there. A control in destruction gets no new widget, so
// callers must be ready for null. After Qt has deleted a widget, the next call makes a fresh one.
QWidget* TControl::Widget() {
    if (!FWidget) {
        if (Destroying()) return nullptr;
        AttachWidget(CreateWidget());
        if (FTabStop) FWidget->setFocusPolicy(Qt::StrongFocus);
    }
    return FWidget;
}

// Reached only when something other than the control's destructor deletes the widget. FWidget is
// nulled first so the widget is not deleted twice. With FFreeWithWidget the control frees itself,
// so nothing may touch this object after that call.
void TControl::WidgetDestroyed() {
    FWidget = nullptr;
    if (FFreeWithWidget && !Destroying()) Free();
}

// Climbs from the widget to the nearest ancestor with a control, so an inner widget such as the
// tool button of a splitter answers the TSplitter around it. OfWidget looks at the given widget
// alone.
TControl* TControl::FromWidget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (void* p = w->property(ControlProperty).value<void*>()) return static_cast<TControl*>(p);
    return nullptr;
}

TControl* TControl::OfWidget(QWidget* widget) {
    return widget ? static_cast<TControl*>(widget->property(ControlProperty).value<void*>()) : nullptr;
}

TForm* TControl::ParentForm() {
    for (TControl* c = this; c; c = c->FParent)
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (FParent) FParent->RemoveControl(this);
    FParent = parent;
    QWidget* w = Widget();
    if (!w) return;
    // Must be read before setParent, which hides the widget. A widget that was never shown also
    // reports isHidden, so only one hidden by an explicit call counts as hidden here and stays so
    // under its new parent.
    const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    w->setParent(parent ? parent->Widget() : nullptr);
    if (parent) {
        parent->InsertControl(this);
        if (!hidden) w->show();
    }
}

// Before the parent lays out again, the control is moved past those already on its new edge;
// otherwise its old position would decide its rank among them.
void TControl::SetAlign(TAlign value) {
    if (value == FAlign) return;
    FAlign = value;
    if (FParent) FParent->PlaceAfterAligned(this);
    RequestParentAlign();
}

TRect TControl::BoundsRect() {
    QWidget* w = Widget();
    if (!w) return {};
    QRect g = w->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

// All position and size setters come through here. Negative sizes become 0. For an aligned control
// the parent then lays out again and keeps only part of the request: an alTop control keeps its
// height, but its left, top and width come from the parent's free area.
void TControl::SetBounds(int left, int top, int width, int height) {
    QWidget* w = Widget();
    if (!w) return;
    // Compared before the geometry is set, since afterwards old and new position would be equal. A
    // mere size change does not count as placing.
    const bool moved = left != w->x() || top != w->y();
    SetWidgetGeometry(w, QRect(left, top, std::max(0, width), std::max(0, height)));
    if (moved) PlacedByCode();
    // A window on show that code moves (a saved place restored, say) stays wholly on the screen, frame included.
    if (auto* form = dynamic_cast<TForm*>(this); form && w->isWindow() && w->isVisible()) TWidgetHooks::KeepOnScreen(form);
    RequestParentAlign();
}

void TControl::SetLeft(int v) {
    TRect r = BoundsRect();
    SetBounds(v, r.Top, r.Width, r.Height);
}
void TControl::SetTop(int v) {
    TRect r = BoundsRect();
    SetBounds(r.Left, v, r.Width, r.Height);
}
void TControl::SetWidth(int v) {
    TRect r = BoundsRect();
    SetBounds(r.Left, r.Top, v, r.Height);
}
void TControl::SetHeight(int v) {
    TRect r = BoundsRect();
    SetBounds(r.Left, r.Top, r.Width, v);
}

// The control's own state: it stays true while only an ancestor is hidden. Showing is true only if
// all ancestors are on show as well.
bool TControl::Visible() {
    QWidget* w = Widget();
    return w && !w->isHidden();
}

void TControl::SetVisible(bool value) {
    QWidget* w = Widget();
    if (!w || value == !w->isHidden()) return;
    w->setVisible(value);
    // Hidden controls take no room in Realign, so siblings close the gap or make room again.
    RequestParentAlign();
}

bool TControl::Showing() {
    QWidget* w = Widget();
    return w && w->isVisible();
}

bool TControl::Enabled() {
    QWidget* w = Widget();
    return w && w->isEnabled();
}

void TControl::SetEnabled(bool value) {
    if (QWidget* w = Widget()) w->setEnabled(value);
}

void TControl::SetTabStop(bool value) {
    FTabStop = value;
    // A widget not made yet takes the tab stop when it is made; so a constructor may set it before a
    // descendant's CreateWidget can run.
    if (value && !FWidget) return;
    if (QWidget* w = Widget()) w->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

bool TControl::Focused() {
    QWidget* w = Widget();
    return w && w->hasFocus();
}

bool TControl::CanFocus() {
    QWidget* w = Widget();
    return w && w->isEnabled() && !w->isHidden() && w->focusPolicy() != Qt::NoFocus;
}

// Activates the window only if it is on show. The form remembers the control in either case, so
// focus asked for before the window appears is given by WidgetShown.
void TControl::SetFocus() {
    QWidget* w = Widget();
    if (!w) return;
    if (QWidget* window = w->window(); window->isVisible()) window->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    if (TForm* form = ParentForm()) form->SetActiveControlSilently(this);
}

void TControl::SetCaption(const std::string& value) {
    FCaption = value;
    if (QWidget* w = Widget()) w->setWindowTitle(QString::fromStdString(value));
}

void TControl::Repaint() {
    if (QWidget* w = Widget()) w->update();
}

void TControl::Resized() {
    if (OnResize) OnResize(this);
}

// An alNone control takes no part in the layout, so its changes need no new one.
void TControl::RequestParentAlign() {
    if (FParent && FAlign != alNone) FParent->Realign();
}

// ---- TWinControl

TWinControl::~TWinControl() {
    // Child controls go with their parent, the last one first.
    while (!FControls.empty()) {
        // The child is unlinked before it is freed, so its destructor does not call RemoveControl
        // on a parent already being destroyed. Its widget is detached because Qt would otherwise
        // delete it along with the parent's widget. A child already in destruction is only
        // unlinked.
        TControl* c = FControls.back();
        FControls.pop_back();
        c->FParent = nullptr;
        if (QWidget* w = c->FWidget) w->setParent(nullptr);
        if (!c->Destroying()) c->Free();
    }
}

QWidget* TWinControl::CreateWidget() { return new QWidget; }

// A control already in the list is not added again, but the layout runs in both cases.
void TWinControl::InsertControl(TControl* control) {
    if (std::find(FControls.begin(), FControls.end(), control) == FControls.end()) {
        PlaceAfterAligned(control);
        FControls.push_back(control);
    }
    Realign();
}

// Moves a control inward past the siblings already aligned to the same edge, so that Realign,
// which sorts by position, ranks it last. With two alTop siblings ending at y 50, a new one at y 0
// moves to 50; one already at y 80 stays there.
void TWinControl::PlaceAfterAligned(TControl* control) {
    const TAlign align = control->FAlign;
    QWidget* w = control->FWidget;
    if (!w || (align != alTop && align != alBottom && align != alLeft && align != alRight)) return;
    // The layout orders the controls of an edge by their positions: a control that has not been laid out yet
    // sits at the origin and would slip in before (or between) the ones laid out already.
    QRect g = w->geometry();
    bool any = false;
    int edge = 0;
    for (TControl* c : FControls) {
        if (c == control || c->FAlign != align || !c->FWidget) continue;
        const QRect o = c->FWidget->geometry();
        int e = 0;
        switch (align) {
        case alTop: e = o.y() + o.height(); break;
        case alBottom: e = o.y(); break;
        case alLeft: e = o.x() + o.width(); break;
        default: e = o.x(); break;
        }
        // Searches for the innermost edge: the largest value for top and left, the smallest for
        // bottom and right.
        const bool further = align == alTop || align == alLeft ? e > edge : e < edge;
        // The first sibling's edge is taken without comparison, since the initial 0 is no real
        // edge and would always win for alBottom and alRight.
        if (!any || further) edge = e;
        any = true;
    }
    if (!any) return;
    switch (align) {
    case alTop: g.moveTop(std::max(g.y(), edge)); break;
    // QRect's bottom is y + height - 1, hence the - 1. With the innermost sibling at y 270, a
    // control at y 280 and 25 high gets bottom 269, so it moves to y 245 and ends where the
    // sibling begins.
    case alBottom: g.moveBottom(std::min(g.y() + g.height(), edge) - 1); break;
    case alLeft: g.moveLeft(std::max(g.x(), edge)); break;
    default: g.moveRight(std::min(g.x() + g.width(), edge) - 1); break;
    }
    // Left alone when nothing changed, so no needless geometry change or resize event follows.
    if (g != w->geometry()) SetWidgetGeometry(w, g);
}

// Takes the control off the list and clears its parent pointer, but does not touch its widget;
// SetParent or the control's destructor deals with that.
void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end()) return;
    FControls.erase(it);
    control->FParent = nullptr;
    Realign();
}

// Counts down nested disables: only the last one triggers a layout, and a surplus call does
// nothing.
void TWinControl::EnableAlign() {
    if (FAlignDisabled > 0 && --FAlignDisabled == 0) Realign();
}

TRect TWinControl::ClientRect() {
    QWidget* w = Widget();
    if (!w) return {};
    QRect r = w->contentsRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

TRect TWinControl::AlignRect() {
    TRect r = ClientRect();
    AdjustClientRect(r);
    return r;
}

// Adds the difference between outer and inner height to the wanted value: with bounds 200 high and
// a client area of 180, asking for 100 sets a height of 120.
void TWinControl::SetClientHeight(int value) {
    TRect b = BoundsRect(), c = ClientRect();
    SetHeight(value + (b.Height - c.Height));
}

void TWinControl::SetClientWidth(int value) {
    TRect b = BoundsRect(), c = ClientRect();
    SetWidth(value + (b.Width - c.Width));
}

// Children are laid out before OnResize runs, so its handler sees them in their new places.
void TWinControl::Resized() {
    Realign();
    TControl::Resized();
}

// Top, bottom, left and right controls each cut a strip off the free rectangle, in that order, and
// alClient gets the rest. In a 300 x 200 area, a top control of 30, a bottom one of 20 and a left
// one of 50 leave 250 x 150 at (50, 30). FAligning stops the calls that come back while children
// are being resized.
void TWinControl::Realign() {
    if (FAligning || FAlignDisabled > 0 || Destroying() || !Widget()) return;
    FAligning = true;
    TRect r = AlignRect();
    int left = r.Left, top = r.Top, right = r.Left + r.Width, bottom = r.Top + r.Height;
    // Collects the visible controls of one alignment, the one nearest to its edge first. The
    // result is a separate list, sorted before anything is moved; the stable sort keeps insertion
    // order for equal positions.
    auto take = [&](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->FAlign == align && c->FWidget && !c->FWidget->isHidden()) list.push_back(c);
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            QRect ga = a->FWidget->geometry(), gb = b->FWidget->geometry();
            switch (align) {
            case alTop: return ga.y() < gb.y();
            // Bottom and right compare the far edge, so the control closest to the parent's border
            // comes first even when sizes differ.
            case alBottom: return ga.y() + ga.height() > gb.y() + gb.height();
            case alLeft: return ga.x() < gb.x();
            case alRight: return ga.x() + ga.width() > gb.x() + gb.width();
            default: return false;
            }
        });
        return list;
    };
    for (TControl* c : take(alTop)) {
        int h = c->FWidget->height();
        // Only the height is the control's own; position and width come from the free area. When
        // the area is used up, the width stops at 0 instead of going negative.
        SetWidgetGeometry(c->FWidget, QRect(left, top, std::max(0, right - left), h));
        top += h;
    }
    for (TControl* c : take(alBottom)) {
        int h = c->FWidget->height();
        bottom -= h;
        SetWidgetGeometry(c->FWidget, QRect(left, bottom, std::max(0, right - left), h));
    }
    for (TControl* c : take(alLeft)) {
        int w = c->FWidget->width();
        SetWidgetGeometry(c->FWidget, QRect(left, top, w, std::max(0, bottom - top)));
        left += w;
    }
    for (TControl* c : take(alRight)) {
        int w = c->FWidget->width();
        right -= w;
        SetWidgetGeometry(c->FWidget, QRect(right, top, w, std::max(0, bottom - top)));
    }
    // Every alClient control gets the same remaining rectangle, so several visible ones lie on top
    // of each other.
    for (TControl* c : take(alClient))
        SetWidgetGeometry(c->FWidget, QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)));
    FAligning = false;
}

// Appends depth first: a control comes before its children, and siblings follow TabOrder, with
// insertion order for equal values. A container that is no tab stop itself is still searched.
// Disabled or hidden controls are listed too; FindFirstTabStop skips them with CanFocus.
void TWinControl::GetTabOrderList(std::vector<TControl*>& list) {
    std::vector<TControl*> children = FControls;
    std::stable_sort(children.begin(), children.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* c : children) {
        if (c->TabStop()) list.push_back(c);
        if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->GetTabOrderList(list);
    }
}

TControl* TWinControl::FindFirstTabStop() {
    std::vector<TControl*> list;
    GetTabOrderList(list);
    for (TControl* c : list)
        if (c->CanFocus()) return c;
    return nullptr;
}

// A control counts as containing itself; null gives false.
bool TWinControl::ContainsControl(TControl* control) {
    for (TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

// ---- TGroupBox

QWidget* TGroupBox::CreateWidget() { return new QGroupBox; }

void TGroupBox::SetCaption(const std::string& value) {
    TControl::SetCaption(value);
    if (auto* box = qobject_cast<QGroupBox*>(Widget())) box->setTitle(QString::fromStdString(value));
}

// ---- TForm

TForm::TForm(Rtl::TComponent* owner) : TWinControl(owner) {}

TForm::~TForm() = default;

QWidget* TForm::CreateWidget() {
    auto* w = new QWidget(nullptr, Qt::Window);
    // Closing only hides the window, so the form can be shown again with the same widget.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

void TForm::Show() {
    FClosed = false;
    QWidget* w = Widget();
    if (!w->isVisible()) {
        // Done before the window is shown, so it appears at its final place rather than jumping
        // there.
        PlaceOnScreen();
        // A window that opens while a modal one is up belongs to that one (a message of a dialog's work); else
        // to its owner's window. The window manager keeps it in front of that window: a message that opened
        // behind the dialog it answers would leave the user waiting for nothing.
        QWidget* above = QApplication::activeModalWidget();
        // A modal window counts only if it is visible and not this very form; otherwise the
        // nearest visible window along the owner chain is taken.
        if (!above || above == w || !above->isVisible()) above = OwnerWindow();
        if (above && above != w) {
            // windowHandle is null until the native window exists, and winId forces its creation.
            // Both windows need one before the transient parent can be set.
            w->winId();
            above->winId();
            if (QWindow* window = w->windowHandle()) window->setTransientParent(above->windowHandle());
        }
    }
    w->show();
    w->activateWindow();
}

// Follows owners, not parents, and answers the window of the first owning control whose window is
// visible and is not this form's own. Owners that are no controls, or are being destroyed, are
// passed over.
QWidget* TForm::OwnerWindow() {
    QWidget* own = Widget();
    for (Rtl::TComponent* o = Owner(); o; o = o->Owner())
        if (auto* c = dynamic_cast<TControl*>(o))
            if (QWidget* cw = c->Destroying() ? nullptr : c->Widget())
                if (QWidget* window = cw->window(); window != own && window->isVisible()) return window;
    return nullptr;
}

// The first call centres the window over its owner's window or else on the screen; later calls
// only bring it back inside the available area. A form whose widget sits inside another window is
// left alone.
void TForm::PlaceOnScreen() {
    QWidget* w = Widget();
    if (!w || !w->isWindow()) return;
    QWidget* owner = FPlaced ? nullptr : OwnerWindow();
    // The frame's margins are known once the window was on show; before that those of another window of the
    // program on show stand for them.
    QMargins margins = FrameMargins(w);
    if (margins.isNull())
        if (QWidget* other = owner ? owner : QApplication::activeWindow(); other && other != w)
            margins = FrameMargins(other);
    QScreen* screen = owner ? owner->screen() : nullptr;
    // A window placed before is judged by the screen under its centre. When that point is on no
    // screen, the one Qt assigns to the widget is used.
    if (!screen && FPlaced) screen = QGuiApplication::screenAt(w->geometry().marginsAdded(margins).center());
    if (!screen) screen = w->screen();
    const bool centre = !FPlaced;
    FPlaced = true;
    FitWindowOnScreen(w, margins, screen, centre, owner);
}

// The widths of the window frame on each side, all 0 while no frame is known. A frame at (100,
// 100) around a client area at (108, 131) gives 8 on the left and 31 on top.
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return QMargins(client.x() - frame.x(), client.y() - frame.y(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Works on the frame rectangle, client area plus margins, so title bar and borders stay on the
// screen as well. A null screen means the primary one, and centreOn matters only when centre is
// set.
void FitWindowOnScreen(QWidget* w, const QMargins& margins, QScreen* screen, bool centre, QWidget* centreOn) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!w || !screen) return;
    const QRect area = screen->availableGeometry();
    const QRect client = w->geometry();
    QRect frame = client.marginsAdded(margins);
    const QPoint was = frame.topLeft();
    if (centre) frame.moveCenter(centreOn ? centreOn->frameGeometry().center() : area.center());
    // Wholly inside the available area: a window larger than it is made smaller.
    if (frame.width() > area.width() || frame.height() > area.height()) {
        frame.setSize(frame.size().boundedTo(area.size()));
        // The margins come off again, since a widget's geometry excludes its frame. A 1000 x 1200
        // frame in a 1920 x 1040 area becomes 1000 x 1040; with margins of 8, 31, 8 and 8 the
        // client area is 984 x 1001.
        SetWidgetGeometry(w, QRect(client.topLeft(), frame.size().shrunkBy(margins)));
    }
    // std::clamp needs its lower limit not above the upper one, which holds because the frame was
    // cut to the area's size just before. In an area from 0 to 1920, a frame 1000 wide at x 1500
    // moves to 920.
    frame.moveLeft(std::clamp(frame.x(), area.x(), area.x() + area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.y(), area.y(), area.y() + area.height() - frame.height()));
    // The window's own position is that of its frame; a window where it may stay is not moved.
    if (frame.topLeft() != was) w->move(frame.topLeft());
}

void TForm::Hide() {
    if (QWidget* w = Widget()) w->hide();
}

void TForm::Close() {
    if (QWidget* w = Widget()) {
        // A form not on show is asked directly, so OnCloseQuery and OnClose run for it too. A
        // visible one gets there through the close event and the filter.
        if (!w->isVisible()) {
            if (WidgetCloseRequested()) w->hide();
            return;
        }
        w->close();
    }
}

void TForm::WidgetShown() {
    // The control chosen to start with takes the keyboard as the window appears.
    if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
    DoShow();
}

void TForm::DoShow() {
    if (OnShow) OnShow(this);
}

// The handler gets true and may set it to false to keep the form open; without a handler the form
// may close.
bool TForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(can);
    return can;
}

// Asks first, then runs OnClose, and marks the form closed last. A refusal leaves everything as it
// was, and false makes the event filter ignore the close.
bool TForm::WidgetCloseRequested() {
    if (!CloseQuery()) return false;
    DoClose();
    FClosed = true;
    return true;
}

void TForm::DoClose() {
    if (OnClose) OnClose(this);
}

TControl* TForm::ActiveControl() { return FActiveControl; }

// Keeps a free notification on the control, so the pointer is nulled when the control dies. Focus
// moves at once only in a visible window; otherwise WidgetShown gives it later.
void TForm::SetActiveControl(TControl* control) {
    if (FActiveControl) RemoveFreeNotification(FActiveControl);
    FActiveControl = control;
    if (control) {
        FreeNotification(control);
        if (control->CanFocus() && Widget()->isVisible()) control->SetFocus();
    }
}

// Only records the control, without moving focus. SetFocus and the focus signal call it after the
// fact, so setting focus here would go round in a circle.
void TForm::SetActiveControlSilently(TControl* control) {
    if (control == FActiveControl) return;
    if (FActiveControl) RemoveFreeNotification(FActiveControl);
    FActiveControl = control;
    if (control) FreeNotification(control);
}

void TForm::SetClientSize(int width, int height) {
    QWidget* w = Widget();
    SetWidgetGeometry(w, QRect(w->pos(), QSize(width, height)));
}

void TForm::Notification(TUiComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == FActiveControl) FActiveControl = nullptr;
    if (operation == opRemove)
        FActionLists.erase(std::remove(FActionLists.begin(), FActionLists.end(), component), FActionLists.end());
}

// ---- TSplitter

namespace {
// The splitter's bar. Its shape decides the direction: at least as wide as high, it is dragged up
// and down, otherwise left and right. Mouse moves become pixel steps for TSplitter::DragBy, which
// does the sizing.
class TSplitterWidget : public QWidget {
public:
    explicit TSplitterWidget(TSplitter* owner) : FOwner(owner) {
        FButton = new QToolButton(this);
        FButton->setAutoRaise(true);
        FButton->setFocusPolicy(Qt::NoFocus);
        // HandleEvent passes an exception from the click to the application's handler, so it does
        // not travel out through Qt's signal code.
        QObject::connect(FButton, &QToolButton::clicked, this, [this] { HandleEvent(FOwner, [this] { FOwner->ClickButton(); }); });
    }
    QToolButton* Button() const { return FButton; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const bool horizontal = width() >= height();
        const int len = 40;
        if (horizontal)
            FButton->setGeometry((width() - len) / 2, 0, len, height());
        else
            FButton->setGeometry(0, (height() - len) / 2, width(), len);
        setCursor(horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window().color().darker(110));
    }
    // Global coordinates are needed because the bar itself moves as the drag resizes its
    // neighbour, which would shift local positions.
    void mousePressEvent(QMouseEvent* e) override { FLast = e->globalPosition().toPoint(), FDragging = true; }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!FDragging) return;
        QPoint now = e->globalPosition().toPoint();
        int delta = width() >= height() ? now.y() - FLast.y() : now.x() - FLast.x();
        // Moved up with every event, so delta is the step since the last one and not the distance
        // from where the button was pressed.
        FLast = now;
        if (delta) FOwner->DragBy(delta);
    }
    void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

private:
    TSplitter* FOwner;
    QToolButton* FButton;
    QPoint FLast;
    bool FDragging = false;
};
} // namespace

TSplitter::TSplitter(Rtl::TComponent* owner) : TControl(owner) {}

QWidget* TSplitter::CreateWidget() {
    auto* w = new TSplitterWidget(this);
    // The layout keeps only one of the two, the height for top and bottom or the width for left
    // and right, and stretches the other. Either way the bar is 5 pixels thick.
    w->resize(5, 5);
    w->Button()->setVisible(FButtonVisible);
    return w;
}

void TSplitter::SetButtonVisible(bool value) {
    FButtonVisible = value;
    if (auto* w = dynamic_cast<TSplitterWidget*>(Widget())) w->Button()->setVisible(value);
}

// Finds the control the splitter sizes: the nearest visible sibling with the same alignment on the
// side towards the parent's edge. A score of -1 means it does not qualify, so with no candidate
// the answer is null.
TControl* TSplitter::FindControl() {
    if (!Parent()) return nullptr;
    TRect me = BoundsRect();
    TControl* best = nullptr;
    int bestEdge = -1;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c == this || c->Align() != Align() || !c->Visible()) continue;
        TRect r = c->BoundsRect();
        int edge = -1;
        switch (Align()) {
        case alTop: edge = r.Top + r.Height <= me.Top ? r.Top + r.Height : -1; break;
        case alLeft: edge = r.Left + r.Width <= me.Left ? r.Left + r.Width : -1; break;
        // Subtracting turns the smallest Top into the largest score. For a splitter ending at 205,
        // siblings at 205 and 260 score 99795 and 99740, so the adjacent one wins.
        case alBottom: edge = r.Top >= me.Top + me.Height ? 100000 - r.Top : -1; break;
        case alRight: edge = r.Left >= me.Left + me.Width ? 100000 - r.Left : -1; break;
        default: break;
        }
        if (edge > bestEdge) bestEdge = edge, best = c;
    }
    return best;
}

void TSplitter::DragBy(int delta) {
    TControl* c = FindControl();
    if (!c) return;
    const bool vertical = Align() == alTop || Align() == alBottom;
    // A top or left control grows as the bar moves down or right; a bottom or right one shrinks.
    // Dragging 10 pixels down takes a bottom control from 100 to 90.
    const int sign = (Align() == alTop || Align() == alLeft) ? 1 : -1;
    int size = vertical ? c->Height() : c->Width();
    // MinSize is the lower limit for drags. Setting the size realigns the parent, which moves the
    // splitter along with it.
    size = std::max(MinSize, size + sign * delta);
    if (vertical)
        c->SetHeight(size);
    else
        c->SetWidth(size);
    // After a drag the size is the user's own, so the next SetMaximized(true) saves it as the size
    // to return to.
    FMaximized = false;
    if (OnMoved) OnMoved(this);
}

int TSplitter::Position() {
    TControl* c = FindControl();
    if (!c) return -1;
    return Align() == alTop || Align() == alBottom ? c->Height() : c->Width();
}

// The limit here is 0, not MinSize, and neither OnMoved nor the maximized state is touched.
void TSplitter::SetPosition(int value) {
    TControl* c = FindControl();
    if (!c) return;
    if (Align() == alTop || Align() == alBottom)
        c->SetHeight(std::max(0, value));
    else
        c->SetWidth(std::max(0, value));
}

void TSplitter::SetMaximized(bool value) {
    if (value == FMaximized) return;
    TControl* c = FindControl();
    // The state changes even when there is no control to size; then nothing is resized and OnMoved
    // is not called.
    FMaximized = value;
    if (!c || !Parent()) return;
    const bool vertical = Align() == alTop || Align() == alBottom;
    if (value) {
        FRestoreSize = vertical ? c->Height() : c->Width();
        // The room is the parent's client size less the other visible controls on the same axis,
        // this splitter included. With a height of 600, a splitter of 5 and a status bar of 20,
        // the control gets 575. alClient controls are not subtracted, since they give way.
        int room = vertical ? Parent()->ClientHeight() : Parent()->ClientWidth();
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            TControl* o = Parent()->Controls(i);
            if (o == c || !o->Visible() || o->Align() == alClient || o->Align() == alNone) continue;
            if (vertical && (o->Align() == alTop || o->Align() == alBottom)) room -= o->Height();
            if (!vertical && (o->Align() == alLeft || o->Align() == alRight)) room -= o->Width();
        }
        FMaximizedSize = std::max(0, room);
        if (vertical)
            c->SetHeight(FMaximizedSize);
        else
            c->SetWidth(FMaximizedSize);
    } else if (FRestoreSize >= 0) {
        if (vertical)
            c->SetHeight(FRestoreSize);
        else
            c->SetWidth(FRestoreSize);
    }
    if (OnMoved) OnMoved(this);
}

// ---- TListBox, TLabel

QWidget* TListBox::CreateWidget() {
    auto* list = new QListWidget;
    // itemClicked comes from the mouse only, so SetItemIndex does not run OnClick.
    QObject::connect(list, &QListWidget::itemClicked, list, [this] {
        if (OnClick) HandleEvent(this, [this] { OnClick(this); });
    });
    return list;
}

void TListBox::SetItems(const std::vector<std::string>& items) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return;
    list->clear();
    for (const std::string& s : items) list->addItem(QString::fromStdString(s));
}

std::vector<std::string> TListBox::Items() {
    std::vector<std::string> r;
    if (auto* list = qobject_cast<QListWidget*>(Widget()))
        for (int i = 0; i < list->count(); ++i) r.push_back(list->item(i)->text().toStdString());
    return r;
}

TEdit::TEdit(Rtl::TComponent* owner) : TControl(owner) { SetTabStop(true); }

// Built once, at the first call. The two events are declared with their type but no accessors;
// that is enough for EventByName, which checks the kind here and gets the handler's address from
// EventSlot.
const Rtl::TPropertyTable& TEdit::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TEdit>()
            .Property("Text", [](TEdit& e) { return e.Text(); }, [](TEdit& e, std::string v) { e.SetText(v); })
            .Declared("OnExit", Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"))
            .Declared("OnKeyUp", Rtl::NamedTypeInfo(Rtl::tkMethod, "TKeyEvent"))
            .Build();
    return table;
}

const Rtl::TPropertyTable& TLabel::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TLabel>()
            .Property("Caption", [](TLabel& l) { return l.Caption(); },
                      [](TLabel& l, std::string v) { l.SetCaption(v); })
            .Build();
    return table;
}

QWidget* TEdit::CreateWidget() {
    auto* edit = new QLineEdit;
    // Qt sends editingFinished on Enter as well as on loss of focus.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] {
        if (OnEditingDone) OnEditingDone(this);
    });
    // textChanged also follows a SetText from code, not only typing. Setting the text it already
    // has sends no signal, so a handler that writes back a corrected text settles after one more
    // call.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] {
        if (OnChange) OnChange(this);
    });
    return edit;
}

// Like the other TEdit methods, this works only on a QLineEdit. With a different widget, or none
// because the control is being destroyed, reads give an empty or false result and writes do
// nothing.
std::string TEdit::Text() {
    auto* edit = qobject_cast<QLineEdit*>(Widget());
    return edit ? edit->text().toStdString() : std::string();
}

void TEdit::SetText(const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setText(QString::fromStdString(text));
}

bool TEdit::ReadOnly() {
    auto* edit = qobject_cast<QLineEdit*>(Widget());
    return edit && edit->isReadOnly();
}

void TEdit::SetReadOnly(bool value) {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setReadOnly(value);
}

void TEdit::CutToClipboard() {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->cut();
}
void TEdit::CopyToClipboard() {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->copy();
}
void TEdit::PasteFromClipboard() {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->paste();
}
void TEdit::SelectAll() {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->selectAll();
}
std::string TEdit::SelText() {
    auto* edit = qobject_cast<QLineEdit*>(Widget());
    return edit ? edit->selectedText().toStdString() : std::string();
}

// -1 when no row is current; SetItemIndex(-1) clears the current row in turn.
int TListBox::ItemIndex() {
    auto* list = qobject_cast<QListWidget*>(Widget());
    return list ? list->currentRow() : -1;
}

void TListBox::SetItemIndex(int index) {
    if (auto* list = qobject_cast<QListWidget*>(Widget())) list->setCurrentRow(index);
}

QWidget* TLabel::CreateWidget() { return new QLabel; }

// The buddy is the widget that gets the focus when the label's mnemonic key is pressed. The free
// notification nulls FFocusControl when that control dies.
void TLabel::SetFocusControl(TControl* control) {
    if (FFocusControl) RemoveFreeNotification(FFocusControl);
    FFocusControl = control;
    if (control) FreeNotification(control);
    if (auto* label = qobject_cast<QLabel*>(Widget())) label->setBuddy(control ? control->Widget() : nullptr);
}

void TLabel::Notification(TUiComponent* component, TOperation operation) {
    TControl::Notification(component, operation);
    if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TLabel::SetCaption(const std::string& value) {
    TControl::SetCaption(value);
    if (auto* label = qobject_cast<QLabel*>(Widget())) label->setText(QString::fromStdString(value));
}

// ---- TScreen

TScreen::TScreen() = default;

TScreen& TScreen::Instance() {
    static TScreen screen;
    // The focus signal can be connected only once the application exists. Earlier calls return the
    // screen unconnected, and the first call after that makes the connection, once.
    if (!screen.FConnected && qApp) {
        screen.FConnected = true;
        // The form records its active control before the handler runs, so the handler sees the new
        // state. When focus leaves the program, now is null: no form changes, but the handler
        // still runs.
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
            if (TControl* c = TControl::FromWidget(now))
                if (TForm* form = c->ParentForm()) form->SetActiveControlSilently(c);
            TScreen::Instance().FocusChanged();
        });
    }
    return screen;
}

TControl* TScreen::ActiveControl() { return TControl::FromWidget(QApplication::focusWidget()); }

TForm* TScreen::ActiveForm() {
    TControl* c = TControl::FromWidget(QApplication::activeWindow());
    return c ? c->ParentForm() : nullptr;
}

// There is one handler at a time, and a new one replaces the old. The holder serves only as a
// token to be compared on clearing; with an empty handler it is dropped too.
void TScreen::SetOnActiveControlChange(void* holder, std::function<void()> handler) {
    FHolder = handler ? holder : nullptr;
    FHandler = std::move(handler);
}

// Only the present holder can clear the handler. One whose handler has been replaced gets false
// and leaves the newer one in place.
bool TScreen::ClearOnActiveControlChange(void* holder) {
    if (FHolder != holder || !FHandler) return false;
    FHandler = nullptr;
    FHolder = nullptr;
    return true;
}

void TScreen::FocusChanged() {
    if (FHandler) {
        // Runs a copy, because the handler may clear or replace FHandler while it is running.
        auto handler = FHandler;
        handler();
    }
}

// Calls nest: Qt stacks override cursors, so only the outermost pair sets and restores one. A
// surplus EndBusy is ignored.
void TScreen::BeginBusy() {
    if (FBusy++ == 0 && qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TScreen::UpdateMainForm() {
    if (!FMainForm) return;
    // repaint draws at once, where update would wait for the event loop, so the form is redrawn
    // even in the middle of long work.
    if (QWidget* w = FMainForm->Widget(); w && w->isVisible()) w->repaint();
}

void TScreen::EndBusy() {
    if (FBusy == 0) return;
    if (--FBusy == 0 && qApp) QApplication::restoreOverrideCursor();
}

// ---- TTimer

TTimer::TTimer(Rtl::TComponent* owner) : TUiComponent(owner) {
    // The timer has no Qt parent; the destructor deletes it, which also ends the connection.
    FTimer = new QTimer;
    QObject::connect(FTimer, &QTimer::timeout, FTimer, [this] { Tick(); });
    Update();
}

TTimer::~TTimer() { delete FTimer; }

void TTimer::SetInterval(int ms) {
    FInterval = ms;
    Update();
}

void TTimer::SetEnabled(bool value) {
    FEnabled = value;
    Update();
}

void TTimer::Tick() {
    if (OnTimer) OnTimer(this);
}

// Starting a running timer begins its interval anew, so each SetInterval or SetEnabled(true)
// restarts the wait. An interval of 0 or less stops the timer even when it is enabled.
void TTimer::Update() {
    if (FEnabled && FInterval > 0)
        FTimer->start(FInterval);
    else
        FTimer->stop();
}

// ---- Actions

TActionList::TActionList(Rtl::TComponent* owner) : TUiComponent(owner) {
    ActionLists().push_back(this);
    HookIdle();
}

TActionList::~TActionList() {
    auto& lists = ActionLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    // Actions may outlive their list. Clearing the pointer keeps a later SetActionList, also
    // called by the action's destructor, from reaching into a list that is gone.
    for (TAction* a : FActions) a->FList = nullptr;
}

void TActionList::UpdateActions() {
    // Walks a copy, since an update handler may add an action or move one to another list.
    std::vector<TAction*> actions = FActions;
    for (TAction* a : actions) a->Update();
}

TAction::~TAction() { SetActionList(nullptr); }

// An action is in at most one list, so it leaves the old one before joining the new one at the
// end. Null only takes it out.
void TAction::SetActionList(TActionList* list) {
    if (list == FList) return;
    if (FList) FList->FActions.erase(std::remove(FList->FActions.begin(), FList->FActions.end(), this),
                                     FList->FActions.end());
    FList = list;
    if (list) list->FActions.push_back(this);
}

// Updates first, so Enabled reflects this moment and not the last idle pass. False means the
// action was disabled or had no handler.
bool TAction::Execute() {
    Update();
    if (!Enabled || !OnExecute) return false;
    OnExecute(this);
    return true;
}

// Runs OnUpdate, then tells every client, whether or not anything changed. The result says only
// that there is an OnUpdate handler.
bool TAction::Update() {
    const bool handled = static_cast<bool>(OnUpdate);
    if (OnUpdate) OnUpdate(this);
    // A client's handler may remove clients.
    std::vector<TUiComponent*> clients;
    for (auto& c : FClients) clients.push_back(c.first);
    for (TUiComponent* client : clients) {
        // Each client is looked up again, as an earlier callback may have removed it. The callback
        // is copied before the call because it may erase its own entry.
        auto it = std::find_if(FClients.begin(), FClients.end(), [client](auto& c) { return c.first == client; });
        if (it != FClients.end() && it->second) {
            std::function<void()> changed = it->second;
            changed();
        }
    }
    return handled;
}

// Adding a client again replaces its callback instead of adding a second. The free notification
// drops the entry when the client dies.
void TAction::AddClient(TUiComponent* client, std::function<void()> changed) {
    if (!client) return;
    RemoveClient(client);
    FClients.emplace_back(client, std::move(changed));
    FreeNotification(client);
}

void TAction::RemoveClient(TUiComponent* client) {
    auto it = std::find_if(FClients.begin(), FClients.end(), [client](auto& c) { return c.first == client; });
    if (it == FClients.end()) return;
    FClients.erase(it);
    RemoveFreeNotification(client);
}

void TAction::Notification(TUiComponent* component, TOperation operation) {
    TUiComponent::Notification(component, operation);
    if (operation != opRemove) return;
    // Erases directly instead of calling RemoveClient, since the dying component has already cut
    // the link on both sides.
    FClients.erase(std::remove_if(FClients.begin(), FClients.end(),
                                  [component](auto& c) { return c.first == component; }),
                   FClients.end());
}

// Only a TEdit shown by a QLineEdit qualifies; null gives false.
bool TEditAction::HandlesTarget(Rtl::TObject* target) {
    auto* edit = dynamic_cast<TEdit*>(target);
    return edit && qobject_cast<QLineEdit*>(edit->Widget());
}

void TEditAction::ExecuteTarget(Rtl::TObject* target) {
    auto* edit = dynamic_cast<TEdit*>(target);
    if (!edit) return;
    switch (Kind) {
    case eaCut: edit->CutToClipboard(); break;
    case eaCopy: edit->CopyToClipboard(); break;
    case eaPaste: edit->PasteFromClipboard(); break;
    case eaSelectAll: edit->SelectAll(); break;
    }
}

// Cut needs a selection and a writable field, copy only a selection, paste only a writable field,
// and select all some text. A target that is no TEdit leaves Enabled as it was.
void TEditAction::UpdateTarget(Rtl::TObject* target) {
    auto* edit = dynamic_cast<TEdit*>(target);
    if (!edit) return;
    const bool selected = !edit->SelText().empty();
    switch (Kind) {
    case eaCut: Enabled = selected && !edit->ReadOnly(); break;
    case eaCopy: Enabled = selected; break;
    case eaPaste: Enabled = !edit->ReadOnly(); break;
    case eaSelectAll: Enabled = !edit->Text().empty(); break;
    }
}

void ProcessIdle() {
    // An update handler may run an event loop of its own, for a message box say, which would reach
    // this point again; the nested call returns without counting as a pass.
    if (InIdle) return;
    InIdle = true;
    ++IdlePasses;
    // Walks a copy and checks each list against the live one, so a list destroyed by an earlier
    // handler in the same pass is skipped.
    std::vector<TActionList*> lists = ActionLists();
    for (TActionList* l : lists)
        if (std::find(ActionLists().begin(), ActionLists().end(), l) != ActionLists().end()) l->UpdateActions();
    InIdle = false;
}

int IdlePassCount() { return IdlePasses; }

// Runs a handler called from Qt and catches everything it throws, because exceptions must not pass
// through Qt's signal delivery. They go to the application's HandleException along with the
// sender; without an application object they end here.
void HandleEvent(Rtl::TObject* sender, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        if (Rtl::TApplication* program = Rtl::Application())
            program->HandleException(sender, std::current_exception());
    }
}

} // namespace UiKit
