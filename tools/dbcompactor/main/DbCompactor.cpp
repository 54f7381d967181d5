// DbCompactor: compacts the stopped object server's database file (orphan purge, backup, restore, swap).
//
//   DbCompactor [-f DATABASE] [-b BACKUP-FOLDER] [-t TEMPORARY-FOLDER] [-r]
//
// The machine-wide settings are the object server's. No credential is taken from the command line: the
// database's own login is tried first, then the password typed into the window.

#include "platform/settings/SettingsStore.h"
#include "tools/dbcompactor/qt/fDbCompactorWindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    // The engine's restore code may ask on standard input for another volume of a damaged backup: it gets
    // nothing to read and fails instead of waiting for a person at a terminal.
    if (!std::freopen("/dev/null", "r", stdin)) return 1;
    Settings::SetProgramName(DbCompactor::SettingsProgram);
    QApplication application(argc, argv);
    DbCompactor::TfrmMain window;
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.StartUp(); });
    return application.exec();
}
