#pragma once
// Test aid of the window tests: acts on a window once it is up, from the event loop of whatever waits for it
// (a modal dialog's own loop). When it does not come up in time, every open dialog is closed, so that a failing
// test ends instead of hanging.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace TnTest {

inline void WhenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, act] {
        if (QWidget* window = find()) {
            timer->stop();
            timer->deleteLater();
            act(window);
        } else if (clock->elapsed() > 3000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the window did not come up";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        }
    });
    timer->start(5);
}

// The same for the active modal window.
inline void WhenModal(std::function<void(QWidget*)> act) {
    WhenUp([] { return QApplication::activeModalWidget(); }, std::move(act));
}

} // namespace TnTest
