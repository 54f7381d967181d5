#pragma once
// The Qt Widgets host of a GUI program: while it lives, Qt's event loop drives the platform's main loop (posted
// calls, sent calls and timers), the application object runs and quits through Qt, exceptions that nobody caught
// are shown in a message box, the lower layers show their forms and error boxes with Qt Widgets, the program's
// hint switch shows or suppresses tool-tips, and every input event passes the application's message event
// (Rtl::TApplication::OnMessage) before it is delivered.
//
//     QApplication app(argc, argv);
//     AppHostQt::TQtApplicationHost host;
//     ... Rtl::Application()->Run();

#include "qt/errors/ErrorDialogsQt.h"
#include "qt/forms/QblFormsQt.h"

#include <functional>
#include <string>

class QObject;

namespace AppHostQt {

// Whether the program has a display to show windows on: an X or Wayland display, or a Qt platform chosen
// explicitly (QT_QPA_PLATFORM) that is not one of those drawing into memory only (offscreen, minimal): nobody
// could answer a box there.
bool HasDisplay();

class TQtApplicationHost {
public:
    // Needs the QApplication.
    TQtApplicationHost();
    ~TQtApplicationHost();
    TQtApplicationHost(const TQtApplicationHost&) = delete;
    TQtApplicationHost& operator=(const TQtApplicationHost&) = delete;

    QblFormsQt::TQtFormHost& Forms() { return FForms.Host(); }

private:
    QObject* FDriver;
    QblFormsQt::TQtFormsRegistration FForms;
    ErrorDialogsQt::TQtErrorDialogsRegistration FErrors;
    std::function<void()> FOldWake;
    std::function<int()> FOldRun;
    std::function<void(int)> FOldQuit;
    std::function<void(const std::string&)> FOldShow;
    std::function<void(bool)> FOldShowHint;
};

} // namespace AppHostQt
