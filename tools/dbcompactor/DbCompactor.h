#pragma once
// The compaction tool's logic, without widgets: the three paths and the enabled state of Compact, the run log,
// the connection check, the purge of orphaned rows, the backup and restore through the engine's services in
// this process, and the swap of the restored file into the database's place.
//
// Safety of the swap: at every moment a database that opens stands at the database's path. The original gets
// the ".old" name as a second link (the path keeps it); the restored file is completed on disk with the
// original's owner and mode, opened and counted beside the database, and only then renamed over the path in
// one step. Once the tool has let the original go, the path is opened and counted again; if that fails the
// ".old" link is renamed back. ".old" is removed last. The folder is synced after each step, so a crash at any
// point leaves either file whole at the path.
//
// The tool keeps its attachment to the database from the purge until the swap is done, so the object server
// cannot open the file meanwhile; a file another process holds is refused at once with a clear message.
//
// Credentials never reach a command line or the log: they go only to the engine's connection and service
// parameter blocks.

#include "objectserver/store/tcDatabase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DbCompactor {

// Outcome texts and log lines of a run.
inline constexpr const char* M1 = "Could not locate gbak utility. Aborting.";
inline constexpr const char* M2 = "Error encountered during stage one (data extraction). Aborting.";
inline constexpr const char* M3 = "Error encountered during stage two (data restoration). Aborting.";
inline constexpr const char* M4 = "Could not move the current database. Aborting.";
inline constexpr const char* M5 = "Could not move the new database file. Aborting.";
inline constexpr const char* M6 = "Database has been compacted successfully.";
inline constexpr const char* L1 = "------------------------------- BACKUP ------------------------------";
inline constexpr const char* L2 = "------------------------------- RESTORE ------------------------------";
inline constexpr const char* L3 = "Attempting to move current database out of the way.";
inline constexpr const char* L4 = "Attempt to move the new IB file to original database name.";
inline constexpr const char* L5 = "Attempt to clean up.";
inline constexpr const char* L6 = "DONE";
inline constexpr const char* LogIsEmpty = "Log is empty.";
inline constexpr const char* BackupQuestion = "Have you backed up the database?";
inline constexpr const char* BackupFirst = "Please back up your data before proceeding.";
inline constexpr const char* NoConnection = "Could not connect to database.\nPlease supply a correct password.";

// The machine-wide settings the tool shares with the object server.
inline constexpr const char* SettingsProgram = "Vantor4";
inline constexpr const char* InstallationKey = "\\SOFTWARE\\Veltra\\Vantor4\\4.0";
inline constexpr const char* InstallationValue = "InstallationDataDir";
inline constexpr const char* ServerKey = "\\SOFTWARE\\Veltra\\Vantor4";
inline constexpr const char* DatabasePathValue = "Vantor_Database_Path";
inline constexpr const char* DefaultDatabaseName = "ZAVI_T.IB";

enum class TBoxKind { Error, Information };

// What the tool shows a person; the window implements it, tests script it.
class IDbCompactorHost {
public:
    virtual ~IDbCompactorHost() = default;
    // A question with Yes and No: true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    virtual void ShowBox(TBoxKind kind, const std::string& text) = 0;
    // 0 idle, 1 examining, 2 backup and restore, 3 preparing the swap, 4 the swap and clean-up.
    virtual void SetStage(int stage) = 0;
    // Lets the windows repaint between stages.
    virtual void ProcessMessages() {}
    // The run has started or ended: the window disables or enables its actions and shows or hides its
    // progress window.
    virtual void SetRunning(bool running) {}
    // The password field and its label are to be shown (they stay shown).
    virtual void ShowPasswordField() {}
};

// The points of a run after which a test may stop it, in the order they are passed.
enum class TStep : std::uint8_t {
    Purged,       // orphaned rows deleted and committed
    BackedUp,     // backup file written
    Restored,     // new file restored
    Prepared,     // restored file beside the database, synced, owner and mode set, opened and counted
    OldLinked,    // the original also under the ".old" name
    Swapped,      // the restored file renamed over the database's path
    Verified,     // the database's path opened and counted once the original was let go
    CleanedUp,    // backup and new file removed
    OldRemoved    // the ".old" link removed
};
const char* StepName(TStep step);

// What the swap checks of a database: its schema version (the "RARADE" row, empty without one) and the row
// counts of its object tables.
struct TRowCounts {
    std::string Schema;
    std::int64_t Entity = -1, Link = -1, Archive = -1, Data = -1;
    bool operator==(const TRowCounts&) const = default;
};

class TDbCompactor {
public:
    explicit TDbCompactor(IDbCompactorHost& host);
    ~TDbCompactor();
    TDbCompactor(const TDbCompactor&) = delete;
    TDbCompactor& operator=(const TDbCompactor&) = delete;

    // Reads the switches f, b, t and r from the program's command line and sets the paths; returns the auto-run
    // flag (then the caller runs RunCompaction when Compact is enabled, after the window is shown).
    bool StartUp();
    // The folder used when b or t is not given: TMP, else TEMP, else /tmp.
    static std::string DefaultFolder();
    // The first of the two machine-wide folders that holds the default database file; empty when none does.
    static std::string DefaultDatabaseFile();

    const std::string& DatabaseFile() const { return FDatabaseFile; }
    const std::string& BackupDirectory() const { return FBackupDirectory; }
    const std::string& TempDirectory() const { return FTempDirectory; }
    // Each setter changes the path only when it differs and then evaluates Compact's enabled state; with
    // evaluate off it only takes the path (the window evaluates the state itself, for every text of its fields
    // and every chosen path, changed or not).
    void SetDatabaseFile(const std::string& value, bool evaluate = true);
    void SetBackupDirectory(const std::string& value, bool evaluate = true);
    void SetTempDirectory(const std::string& value, bool evaluate = true);
    // The password field's text (empty while the field is hidden).
    void SetPassword(const std::string& value) { FPassword = value; }
    bool PasswordFieldShown() const { return FPasswordShown; }

    bool CompactEnabled() const { return FCompactEnabled; }
    void UpdateCompactEnabled();
    bool Running() const { return FRunning; }

    const std::vector<std::string>& RunLog() const { return FLog; }
    // The log's text, one line each; empty when the log has no lines.
    std::string LogText() const;

    // The whole run with its question, connection check, compaction and closing steps.
    void RunCompaction();
    // The outcome of the last run.
    bool Succeeded() const { return FSuccess; }
    const std::string& OutcomeText() const { return FOutcome; }
    TBoxKind OutcomeKind() const { return FOutcomeKind; }

    // Called after each step of a run; an exception thrown from it counts as that step's failure.
    std::function<void(TStep)> StepHook;

    // Derived paths of a run.
    std::string BackupFile() const;
    std::string NewFile() const;
    std::string OldFile() const;

private:
    struct TRun;
    bool ConnectDatabase();
    void CompactDatabase(TRun& run);
    void PurgeOrphanedRecords(TRun& run);
    void UnlockDatabaseFiles();
    void LockDatabaseFiles();
    void Log(const std::string& line) { FLog.push_back(line); }
    void Step(TStep step);

    IDbCompactorHost& FHost;
    // The connection ConnectDatabase opened; the run takes it over and keeps it until the swap is done.
    Rtl::Intf<Vantor4::ItcDatabase> FAttachment;
    bool FInUse = false;
    std::string FDatabaseFile, FBackupDirectory, FTempDirectory, FPassword;
    std::string FUserName, FKeptPassword;
    bool FPasswordShown = false;
    bool FCompactEnabled = false;
    bool FRunning = false;
    bool FSuccess = false;
    std::string FOutcome;
    TBoxKind FOutcomeKind = TBoxKind::Error;
    std::vector<std::string> FLog;
};

} // namespace DbCompactor
