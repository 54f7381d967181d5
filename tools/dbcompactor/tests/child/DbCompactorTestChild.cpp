// Runs one compaction in a process of its own, for the tests that end it abruptly or that hold the database in
// another process.
//
//   DbCompactorTestChild DATABASE BACKUP-FOLDER TEMP-FOLDER [STEP]
//
// With STEP, the process ends at once (exit code 3, no clean-up of any kind) after that step. Otherwise: 0 when
// the run succeeded, 1 when it failed; the boxes and the run log go to standard output.

#include "tools/dbcompactor/DbCompactor.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

class TAnswerYes : public DbCompactor::IDbCompactorHost {
public:
    bool Confirm(const std::string&) override { return true; }
    void ShowBox(DbCompactor::TBoxKind, const std::string& text) override { std::printf("BOX: %s\n", text.c_str()); }
    void SetStage(int) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    if (!std::freopen("/dev/null", "r", stdin)) return 2;
    TAnswerYes host;
    DbCompactor::TDbCompactor tool(host);
    tool.SetDatabaseFile(argv[1]);
    tool.SetBackupDirectory(argv[2]);
    tool.SetTempDirectory(argv[3]);
    const std::string stopAfter = argc > 4 ? argv[4] : "";
    tool.StepHook = [&](DbCompactor::TStep step) {
        if (stopAfter == DbCompactor::StepName(step)) {
            std::fflush(stdout);
            ::_exit(3);
        }
    };
    tool.RunCompaction();
    for (const std::string& line : tool.RunLog()) std::printf("LOG: %s\n", line.c_str());
    std::fflush(stdout);
    return tool.Succeeded() ? 0 : 1;
}
