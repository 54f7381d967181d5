/*
 * Lets a user lay out a live form with the mouse: an event filter takes mouse events from the
 * form's widgets and turns them into placing, selecting, moving and sizing. SetDesigned must come
 * first, as it puts the form on the surface, installs the filter and makes the selection marker.
 * Mouse positions are mapped to the form's coordinates, so a press, the moves after it and the
 * release share one frame even while the control under the mouse moves. The selection and drag
 * state link these steps, and edits report through OnChange.
 */
#include "platform/ui/uikit/FormDesigner.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace UiKit {

namespace {
constexpr int kGrip = 8; // the corner that sizes
}

// Takes the mouse off the designed window's widgets and hands it to the designer.
class TFormDesigner::TFilter : public QObject {
public:
    explicit TFilter(TFormDesigner* owner) : FOwner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        // Without a designed form the event is left to the widget, so the filter is inert after
        // SetDesigned(nullptr).
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !FOwner->FDesigned) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = w->mapTo(FOwner->FDesigned->Widget(), me->position().toPoint());
        if (type == QEvent::MouseButtonPress) FOwner->MouseDown(p.x(), p.y());
        if (type == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) FOwner->MouseMove(p.x(), p.y());
        if (type == QEvent::MouseButtonRelease) FOwner->MouseUp(p.x(), p.y());
        // Consumes the event, so a designed button is not pressed. Double clicks and moves without
        // the left button are swallowed too, with no action.
        return true;
    }

private:
    TFormDesigner* FOwner;
};

TFormDesigner::TFormDesigner(TWinControl* surface) : FSurface(surface), FFilter(new TFilter(this)) {}

TFormDesigner::~TFormDesigner() {
    // Removes the marker and clears the designed form before the filter goes; Qt then detaches a
    // deleted filter from the objects it watched.
    SetDesigned(nullptr);
    delete FFilter;
}

// The result points into Palette, so do not keep it across changes to Palette.
const TPaletteEntry* TFormDesigner::FindClass(const std::string& className) const {
    for (const auto& e : Palette)
        if (Rtl::SameText(e.ClassName, className)) return &e;
    return nullptr;
}

void TFormDesigner::SetDesigned(TForm* form) {
    if (FMarker) {
        delete FMarker;
        FMarker = nullptr;
    }
    FSelected = nullptr;
    FDesigned = form;
    FDrag = dragNone;
    if (!form) return;
    form->SetParent(FSurface);
    form->SetBounds(0, 0, form->Width(), form->Height());
    // The surface is drawn darker than the window, so the window's extent shows where its controls may go.
    // (Each colour is set as a role of its own: a palette without set roles would take the surface's.)
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    QWidget* surface = FSurface->Widget();
    QPalette dark = surface->palette();
    // darker(150) divides the brightness by 1.5, so a value of 240 becomes 160.
    dark.setColor(QPalette::Window, window.darker(150));
    surface->setPalette(dark);
    surface->setAutoFillBackground(true);
    QPalette light = form->Widget()->palette();
    light.setColor(QPalette::Window, window);
    form->Widget()->setPalette(light);
    form->Widget()->setAutoFillBackground(true);
    Watch(form);
    // Watch(form) has already covered the widgets below the form. Installing the same filter again
    // does not make it run twice, because Qt keeps one entry per filter.
    for (Rtl::TComponent* c : Components()) Adopt(c);
    FMarker = new QFrame(form->Widget());
    static_cast<QFrame*>(FMarker)->setFrameStyle(QFrame::Box);
    FMarker->setStyleSheet("border: 2px dashed #202080; background: transparent;");
    // Lets the mouse through to the control under the marker; otherwise the frame would cover the
    // sizing corner.
    FMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
    FMarker->hide();
    form->Widget()->show();
}

void TFormDesigner::Watch(TControl* control) {
    QWidget* w = control->Widget();
    w->installEventFilter(FFilter);
    // Composite controls have inner widgets that receive the mouse themselves, so each existing
    // descendant needs the filter. Widgets created later are not covered until Watch runs again.
    for (QWidget* kid : w->findChildren<QWidget*>()) kid->installEventFilter(FFilter);
}

void TFormDesigner::Adopt(Rtl::TComponent* component) {
    if (auto* c = dynamic_cast<TControl*>(component)) Watch(c);
}

std::vector<Rtl::TComponent*> TFormDesigner::Components() const {
    std::vector<Rtl::TComponent*> all;
    if (!FDesigned) return all;
    for (int i = 0; i < FDesigned->ComponentCount(); ++i) all.push_back(FDesigned->Components(i));
    return all;
}

Rtl::TComponent* TFormDesigner::Place(const std::string& className, int x, int y, TWinControl* container) {
    const TPaletteEntry* entry = FindClass(className);
    // Both checks come before anything is created, so a throw leaves the form unchanged.
    if (!entry) throw std::runtime_error("Class " + className + " not found");
    if (!FDesigned) throw std::runtime_error("No window is designed");
    std::string base = entry->ClassName;
    // Names drop the leading T and take the first free number: TButton gives Button1, or Button2
    // if Button1 exists.
    if (!base.empty() && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
    int n = 1;
    while (FDesigned->FindComponent(base + std::to_string(n))) ++n;
    Rtl::TComponent* made = entry->Create(FDesigned);
    made->SetName(base + std::to_string(n));
    if (entry->Control) {
        auto* control = static_cast<TControl*>(made);
        if (!container) container = FDesigned;
        control->SetParent(container);
        // x and y are relative to the container, while the size stays the one the control was
        // created with.
        control->SetBounds(x, y, control->Width(), control->Height());
        control->Widget()->show();
        Watch(control);
    }
    Select(made);
    if (OnChange) OnChange();
    return made;
}

void TFormDesigner::Select(Rtl::TComponent* component) {
    FSelected = component;
    ShowMarker();
    if (OnSelect) OnSelect(component);
}

void TFormDesigner::ShowMarker() {
    if (!FMarker) return;
    auto* c = dynamic_cast<TControl*>(FSelected);
    if (!c || c == FDesigned) {
        FMarker->hide();
        return;
    }
    const QWidget* w = c->Widget();
    // pos() is relative to the parent widget, so it is mapped from there to the form, where the
    // marker lives.
    const QPoint p = w->parentWidget()->mapTo(FDesigned->Widget(), w->pos());
    // Leaves two pixels on each side: a control at (20, 30) of 75 by 25 gets a marker at (18, 28)
    // of 79 by 29. raise() then keeps it above controls added since.
    FMarker->setGeometry(p.x() - 2, p.y() - 2, w->width() + 4, w->height() + 4);
    FMarker->raise();
    FMarker->show();
}

void TFormDesigner::MoveSelected(int dx, int dy) {
    auto* c = dynamic_cast<TControl*>(FSelected);
    // The form itself stays at the surface's origin, and a zero move returns early so that a plain
    // click does not report a change.
    if (!c || c == FDesigned || (dx == 0 && dy == 0)) return;
    c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    ShowMarker();
    if (OnChange) OnChange();
}

void TFormDesigner::SizeSelected(int dw, int dh) {
    auto* c = dynamic_cast<TControl*>(FSelected);
    if (!c || (dw == 0 && dh == 0)) return;
    // Neither side goes below 4 pixels: width 10 with dw -20 gives 4, not -10. Unlike moving,
    // sizing is allowed for the form too.
    c->SetBounds(c->Left(), c->Top(), std::max(4, c->Width() + dw), std::max(4, c->Height() + dh));
    ShowMarker();
    if (OnChange) OnChange();
}

void TFormDesigner::DeleteSelected() {
    if (!FSelected || FSelected == FDesigned) return;
    // The selection is cleared before the component is freed, so nothing reached from Free() finds
    // a dead pointer in FSelected.
    Rtl::TComponent* gone = std::exchange(FSelected, nullptr);
    gone->Free();
    Select(FDesigned);
    if (OnChange) OnChange();
}

TControl* TFormDesigner::ControlAt(int x, int y) const {
    if (!FDesigned) return nullptr;
    QWidget* root = FDesigned->Widget();
    TControl* found = FDesigned;
    // The deepest placed control whose rectangle holds the point.
    for (Rtl::TComponent* comp : Components()) {
        auto* c = dynamic_cast<TControl*>(comp);
        // Visibility is tested relative to the form, so controls on a hidden parent are passed
        // over even if they are not hidden themselves.
        if (!c || !c->Widget()->isVisibleTo(root)) continue;
        const QPoint p = c->Widget()->parentWidget()->mapTo(root, c->Widget()->pos());
        // The last match in component order is kept: a button placed in a panel after the panel
        // was created wins over it. With no match the form is returned.
        if (QRect(p, c->Widget()->size()).contains(x, y)) found = c;
    }
    return found;
}

void TFormDesigner::MouseDown(int x, int y) {
    FDragX = x;
    FDragY = y;
    FDragged = false;
    TControl* hit = ControlAt(x, y);
    if (!Placing.empty()) {
        // Placing is emptied before Place runs, so one press places one component and a throw does
        // not leave the class armed.
        const std::string cls = std::exchange(Placing, std::string());
        // Null when the hit control cannot hold others; Place then uses the form, for which x and
        // y are already right.
        auto* container = dynamic_cast<TWinControl*>(hit);
        int left = x, top = y;
        if (container && container != FDesigned) {
            const QPoint p = container->Widget()->mapFrom(FDesigned->Widget(), QPoint(x, y));
            left = p.x();
            top = p.y();
        }
        Place(cls, left, top, container);
        FDrag = dragNone;
        return;
    }
    Select(hit);
    FDrag = dragNone;
    if (hit && hit != FDesigned) {
        const QPoint p = hit->Widget()->parentWidget()->mapTo(FDesigned->Widget(), hit->Widget()->pos());
        // The last 8 pixels in both directions size the control: at (20, 30) with 75 by 25, a
        // press from x 87 and y 47 on sizes, anything else moves.
        const bool corner = x >= p.x() + hit->Width() - kGrip && y >= p.y() + hit->Height() - kGrip;
        FDrag = corner ? dragSize : dragMove;
    }
}

void TFormDesigner::MouseMove(int x, int y) {
    if (FDrag == dragNone) return;
    const int dx = x - FDragX, dy = y - FDragY;
    // The start point follows the mouse, so each call applies only the new distance: from 50 to 53
    // and then 55 gives steps of 3 and 2.
    FDragX = x;
    FDragY = y;
    FDragged = true;
    if (FDrag == dragMove)
        MoveSelected(dx, dy);
    else
        SizeSelected(dx, dy);
}

void TFormDesigner::MouseUp(int x, int y) {
    // Applies the distance left since the last move event before the drag ends.
    if (FDrag != dragNone) MouseMove(x, y);
    FDrag = dragNone;
}

} // namespace UiKit
