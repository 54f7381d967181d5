/*
 * Gives the compaction tool its terminal mode. The parameters decide between help, a batch run and
 * the window, and a batch run puts a stream-writing host in the window's place and drives one
 * TDbCompactor through it. StartUp has to come first, because it sets the paths that the Compact
 * state and the messages rest on. Refusals found before RunCompaction end with status 2; after it
 * the status is 0 or 1.
 */
#include "tools/dbcompactor/DbCompactorCommandLine.h"

#include "foundation/util/system/tcSystem.h"
#include "platform/sys/CommandLine.h"
#include "platform/sys/TextCase.h"
#include "tools/dbcompactor/DbCompactor.h"

#include <cstdlib>
#include <ostream>

namespace DbCompactor {

const char* const UsageText =
    "usage: DbCompactor [-f DATABASE] [-b BACKUP-FOLDER] [-t TEMPORARY-FOLDER] [-r]\n"
    "       DbCompactor -batch -y [-f DATABASE] [-b BACKUP-FOLDER] [-t TEMPORARY-FOLDER]\n"
    "\n"
    "Compacts the object server's Firebird database while the server is stopped: it purges orphaned rows, writes\n"
    "a backup with the engine's backup service, restores it into a new file and puts that file in the database's\n"
    "place (the original comes back if that fails). The backup file and the new file are removed afterwards:\n"
    "back the database up yourself before.\n"
    "\n"
    "  -f DATABASE   the database file (default: ZAVI_T.IB in the server's data folder of the machine settings)\n"
    "  -b FOLDER     where the backup file is written for the run (default: TMP, else TEMP, else /tmp)\n"
    "  -t FOLDER     where the new file is restored (same default)\n"
    "  -r            with the window: start at once, once the window is shown\n"
    "  -batch        no window: compact at once and write what happens to the terminal; needs no display\n"
    "  -y            with -batch: yes, the database is backed up (without it nothing is done)\n"
    "  --help        this text\n"
    "\n"
    "Exit status of -batch: 0 compacted, 1 the run failed (the database is as it was), 2 nothing was done.\n";

namespace {

// A variable that is set but empty counts as not set, so DISPLAY="" alone does not promise a
// display.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// What the window would show, written instead; the question is answered by the switch.
class TConsoleHost : public IDbCompactorHost {
public:
    // The streams are held by reference and must outlive the host.
    TConsoleHost(std::ostream& out, std::ostream& err, bool confirmed) : FOut(out), FErr(err), FConfirmed(confirmed) {}
    bool Confirm(const std::string& text) override {
        FOut << text << (FConfirmed ? " Yes (-y)." : " No: -y was not given.") << std::endl;
        return FConfirmed;
    }
    void ShowBox(TBoxKind kind, const std::string& text) override {
        (kind == TBoxKind::Error ? FErr : FOut) << text << std::endl;
    }
    // The stage is the index into the messages: 3 prints "Preparing to clean up.". Stage 0 is idle
    // and prints nothing, and the range check keeps other numbers out of the array.
    void SetStage(int stage) override {
        static const char* const messages[] = {"", "Examining data.", "Removing extra space.", "Preparing to clean up.",
                                               "Cleaning up."};
        if (stage > 0 && stage <= 4) FOut << messages[stage] << std::endl;
    }

private:
    std::ostream& FOut;
    std::ostream& FErr;
    bool FConfirmed;
};

} // namespace

bool HelpRequested() {
    // The whole parameter has to match, at any position, so a "-h" given as the value of another
    // switch also brings the help.
    for (std::int32_t i = 1; i <= Sys::ParamCount(); ++i)
        for (const char* form : {"--help", "-help", "/help", "-h", "/h", "-?", "/?"})
            if (Sys::AnsiSameText(Sys::ParamStr(i), form)) return true;
    return false;
}

bool BatchRequested() { return BaseRuntime::tcSystem::ParameterExists("batch"); }

bool WindowPossible() {
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM");
}

int RunWithoutWindow(std::ostream& out, std::ostream& err) {
    TConsoleHost host(out, err, BaseRuntime::tcSystem::ParameterExists("y"));
    TDbCompactor tool(host);
    // The returned auto-run flag is not needed here, since a batch run starts at once anyway.
    tool.StartUp();
    if (!tool.CompactEnabled()) {
        // The window would keep Compact disabled: say which path is wrong instead.
        if (tool.DatabaseFile().empty())
            err << "No database file: give it with -f (the machine settings name none that exists)." << std::endl;
        else
            err << "Nothing to compact: \"" << tool.DatabaseFile() << "\" must be a database file, \""
                << tool.BackupDirectory() << "\" and \"" << tool.TempDirectory() << "\" existing folders." << std::endl;
        return 2;
    }
    // Testing the switch here gives a missing -y status 2; past RunCompaction it could only count
    // as a failed run. Confirm is called just to print the question with its answer.
    if (!BaseRuntime::tcSystem::ParameterExists("y")) {
        host.Confirm(BackupQuestion);
        err << BackupFirst << std::endl;
        return 2;
    }
    tool.RunCompaction();
    // The log is printed after failed runs too, where it helps most.
    if (!tool.RunLog().empty()) {
        out << "Execution Log:" << std::endl;
        for (const std::string& line : tool.RunLog()) out << "  " << line << std::endl;
    }
    // A failed connection: the window would ask for the SYSDBA password, which is never taken from a command line.
    if (tool.PasswordFieldShown())
        err << "The database's own login was refused: run DbCompactor with its window to give the SYSDBA password."
            << std::endl;
    // Whatever ended the run short of success, a refused login included, gives 1.
    return tool.Succeeded() ? 0 : 1;
}

} // namespace DbCompactor
