/*
 * Sees the events Qt delivers in the application's thread before their receivers do, and calls the
 * stored callback for the types that count as activity. The watch owns the filter, which holds the
 * callback; construction installs it and destruction takes it out.
 */
#include "qt/activity/ActivityFilterQt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace ActivityQt {

struct TActivityWatch::TFilter : QObject {
    std::function<void()> OnActivity;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event && IsActivity(event->type()) && OnActivity) OnActivity();
        return QObject::eventFilter(watched, event); // never handled here: the event goes on as usual
    }
};

TActivityWatch::TActivityWatch(std::function<void()> onActivity) : FFilter(std::make_unique<TFilter>()) {
    FFilter->OnActivity = std::move(onActivity);
    // Without an application object nothing is installed and the callback never runs, so the watch
    // must be created after the application.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(FFilter.get());
}

TActivityWatch::~TActivityWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(FFilter.get());
}

bool TActivityWatch::IsActivity(int eventType) {
    switch (static_cast<QEvent::Type>(eventType)) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<void> InstallActivityWatch(std::function<void()> onActivity) {
    // The shared pointer remembers the real type's deleter, so dropping the last untyped handle
    // still runs the destructor.
    return std::make_shared<TActivityWatch>(std::move(onActivity));
}

} // namespace ActivityQt
