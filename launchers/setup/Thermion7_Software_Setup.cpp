// The setup program on the installation medium: it shows a small waiting window (when there is a display),
// records where it was started from, copies the installer it carries to the temporary folder, starts it and ends.

#include "launchers/setup/uVKT_Setup.h"
#include "platform/core/MainLoop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* WindowCaption = "Thermion\xC2\xAE 7 Software Install File Transfer";
constexpr const char* WaitText = "File Transfer in progress... Please wait.";
constexpr const char* ApplicationTitle = "Thermion\xC2\xAE 7 Software";

// An X or Wayland display, or a Qt platform chosen explicitly that shows windows (not offscreen or minimal).
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) return false;
    const std::string p = platform;
    return p.rfind("offscreen", 0) != 0 && p.rfind("minimal", 0) != 0;
}

Setup::TSetupOutcome Transfer() {
    return Setup::RunSetup(Setup::EmbeddedInstaller(), Setup::InstallerPath(), Setup::SetupInfoFileName(),
                           Setup::ProgramFolderWithDelimiter());
}

} // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::printf("%s\n", WaitText);
        std::fflush(stdout);
        Setup::TSetupOutcome outcome = Transfer();
        if (!outcome.Succeeded) std::fprintf(stderr, "%s: %s\n", ApplicationTitle, outcome.Message.c_str());
        return outcome.Succeeded ? 0 : 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QWidget window;
    window.setObjectName("Form1");
    window.setWindowTitle(QString::fromUtf8(WindowCaption));
    window.setFixedSize(413, 236);
    auto* label = new QLabel(QString::fromUtf8(WaitText), &window);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, 413, 236);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    int exitCode = 0;
    // The work starts once the window is on screen.
    QTimer::singleShot(0, &window, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window.repaint();
        Setup::TSetupOutcome outcome = Transfer();
        QApplication::restoreOverrideCursor();
        if (!outcome.Succeeded) {
            exitCode = 1;
            QMessageBox::critical(&window, QString::fromUtf8(ApplicationTitle), QString::fromStdString(outcome.Message));
        }
        window.close();
        QApplication::quit();
    });
    app.exec();
    return exitCode;
}
