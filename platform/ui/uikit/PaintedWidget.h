#pragma once
// Inside the kit only: the widget of a painted control. It paints through the control's canvas and tells it of
// focus, pointer, button and key changes. Over a Qt control (a push button, a radio button) the Qt control keeps
// its own handling (click, check, focus) after the control has heard of the event, and the control either paints
// the whole face or paints over what the Qt control drew.

#include "platform/ui/uikit/Canvas.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <type_traits>

namespace UiKit {

enum class TFacePaint { Owner, OverPlatform };

// The virtual-key code of a Qt key (32 space, 13 Enter, 27 Escape, 33 to 40 the page, end, home and arrow keys;
// letters and digits as their characters; 0 for the others).
inline std::uint16_t VirtualKeyOf(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return key >= 0x20 && key <= 0x5A ? static_cast<std::uint16_t>(key) : 0;
    }
}

inline TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton) {
    TShiftState s;
    if (mods & Qt::ShiftModifier) s.Include(ssShift);
    if (mods & Qt::AltModifier) s.Include(ssAlt);
    if (mods & Qt::ControlModifier) s.Include(ssCtrl);
    if (buttons & Qt::LeftButton) s.Include(ssLeft);
    if (buttons & Qt::RightButton) s.Include(ssRight);
    if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

template <class Base>
class TPaintedWidgetOf : public Base {
    static constexpr bool PlainWidget = std::is_same_v<Base, QWidget>;

public:
    TPaintedWidgetOf(TPaintTarget* target, bool focusable, TFacePaint face = TFacePaint::Owner)
        : FTarget(target), FFace(face) {
        this->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
        this->setAutoFillBackground(false);
        this->setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if constexpr (!PlainWidget)
            if (FFace == TFacePaint::OverPlatform) Base::paintEvent(e);
        QPainter painter(this);
        const TColor back = FTarget->BackgroundColor();
        if (FFace == TFacePaint::Owner && !FTarget->FPaintTransparent && back != clNone)
            painter.fillRect(this->rect(), ToQColor(back));
        TCanvas& canvas = FTarget->FCanvas;
        canvas.Begin(&painter);
        try {
            FTarget->Paint();
        } catch (...) {
            canvas.End();
            throw;
        }
        canvas.End();
    }
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        FTarget->DoEnter();
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        FTarget->DoFocusLost();
    }
    static TMouseButton Button(Qt::MouseButton b) {
        return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
    }
    // A plain widget takes the pointer's events itself (they do not go on to the parent).
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        FTarget->MouseDown(Button(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if constexpr (!PlainWidget) Base::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        FTarget->MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if constexpr (!PlainWidget) Base::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        FTarget->MouseUp(Button(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if constexpr (!PlainWidget) Base::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!e->isAutoRepeat()) FTarget->KeyDown(VirtualKeyOf(e->key()), ShiftOf(e->modifiers()));
        Base::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!e->isAutoRepeat()) FTarget->KeyUp(VirtualKeyOf(e->key()), ShiftOf(e->modifiers()));
        Base::keyReleaseEvent(e);
    }
    void enterEvent(QEnterEvent* e) override {
        FTarget->MouseEnter();
        if constexpr (!PlainWidget) Base::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        FTarget->MouseLeave();
        if constexpr (!PlainWidget) Base::leaveEvent(e);
    }
    void changeEvent(QEvent* e) override {
        Base::changeEvent(e);
        if (e->type() == QEvent::EnabledChange) FTarget->EnabledChanged();
    }

private:
    TPaintTarget* FTarget;
    TFacePaint FFace;
};

} // namespace UiKit
