#pragma once
// Aids of the extended controls' widget tests: screenshots, keys and mouse events sent through the application
// (so that the Qt host's filter and the widgets' event hooks see them), pumping the event loop, and a windowed
// control that counts what reaches it.

#include "platform/ui/uikit/Controls.h"
#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace CxGuiTestAids {

// Saves a picture of the widget for a person to look at.
inline void Shot(QWidget* w, const char* name) { CXControlsTest::Shoot(w, name); }

// A key pressed and released, with the text it types.
inline void Key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// A key pressed (no text).
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

inline void Pump(int ms, const std::function<bool()>& until = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(until && until())) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A widget that counts the presses, releases and keys that reach it.
class TCountingWidget : public QWidget {
public:
    int Presses = 0, Releases = 0, Keys = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++Presses;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        ++Releases;
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        ++Keys;
        e->accept();
    }
};

class TCountingPanel : public UiKit::TWinControl {
public:
    using TWinControl::TWinControl;
    TCountingWidget* Counter() { return static_cast<TCountingWidget*>(Widget()); }

protected:
    QWidget* CreateWidget() override { return new TCountingWidget; }
};

} // namespace CxGuiTestAids
