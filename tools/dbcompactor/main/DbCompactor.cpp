// DbCompactor: compacts the stopped object server's database file (orphan purge, backup, restore, swap).
//
//   DbCompactor [-f DATABASE] [-b BACKUP-FOLDER] [-t TEMPORARY-FOLDER] [-r]
//   DbCompactor -batch -y [-f DATABASE] [-b BACKUP-FOLDER] [-t TEMPORARY-FOLDER]
//   DbCompactor --help
//
// The machine-wide settings are the object server's. No credential is taken from the command line: the
// database's own login is tried first, then the password typed into the window.

#include "platform/settings/SettingsStore.h"
#include "tools/dbcompactor/DbCompactorCommandLine.h"
#include "tools/dbcompactor/qt/fDbCompactorWindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    if (DbCompactor::HelpRequested()) {
        std::fputs(DbCompactor::UsageText, stdout);
        return 0;
    }
    // The engine's restore code may ask on standard input for another volume of a damaged backup: it gets
    // nothing to read and fails instead of waiting for a person at a terminal.
    if (!std::freopen("/dev/null", "r", stdin)) return 1;
    Settings::SetProgramName(DbCompactor::SettingsProgram);
    if (DbCompactor::BatchRequested()) return DbCompactor::RunWithoutWindow(std::cout, std::cerr);
    if (!DbCompactor::WindowPossible()) {
        std::fputs("DbCompactor: no display for its window. Without one: DbCompactor -batch -y ... "
                   "(DbCompactor --help)\n",
                   stderr);
        return 2;
    }
    QApplication application(argc, argv);
    DbCompactor::TfrmMain window;
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.StartUp(); });
    return application.exec();
}
