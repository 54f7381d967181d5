#pragma once
// Backup and restore of a database file through the engine's services manager, run in this process by the
// embedded engine: no outside program is started and no credential is put on a command line.

#include <string>
#include <vector>

namespace DbCompactor {

struct TServiceRun {
    // The services manager could be reached and the service was asked to start (it may still fail at once).
    bool Started = false;
    // The service ended without an error status.
    bool Succeeded = false;
    // The service's verbose output, one line each.
    std::vector<std::string> Lines;
    // The engine's error text when the service could not start or ended with an error status.
    std::string Error;
};

// A backup without garbage collection, verbose. The backup file must not exist yet.
TServiceRun BackupDatabase(const std::string& databaseFile, const std::string& backupFile, const std::string& user,
                           const std::string& password);
// A restore into a new file, verbose; never replaces an existing file.
TServiceRun RestoreDatabase(const std::string& backupFile, const std::string& newFile, const std::string& user,
                            const std::string& password);

} // namespace DbCompactor
