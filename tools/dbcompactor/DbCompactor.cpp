/*
 * Shrinks a database by purging rows that nothing refers to, backing it up, restoring the backup
 * into a new file and putting that file in the original's place. The setters, or StartUp from the
 * command line, supply the paths; RunCompaction then asks for confirmation, logs in through
 * ConnectDatabase and passes the attachment to CompactDatabase inside a TRun. The order of steps
 * protects the original: it stays at its path until a single rename, and afterwards keeps its
 * ".old" name until the restored file has been opened and its row counts compared. A failing step
 * leaves its reason in the log and its outcome in FOutcome, which RunCompaction shows once the
 * files are locked again.
 */
#include "tools/dbcompactor/DbCompactor.h"

#include "foundation/util/system/tcSystem.h"
#include "objectserver/store/pirnDatabaseLogin.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "platform/settings/SettingsStore.h"
#include "tools/dbcompactor/DbServices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace DbCompactor {

using namespace Vantor4;

namespace {

std::string Upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which plain
    // char gives for bytes above 127 where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool IsFile(const std::string& path) {
    // The error_code overload keeps a failing lookup from throwing; an unreadable or missing path
    // simply counts as no file.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}
bool Exists(const std::string& path) {
    struct stat st{};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing and its name is not taken for free.
    return ::lstat(path.c_str(), &st) == 0;
}
std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent part; "." keeps the result usable for stat, access and open,
    // which fail on an empty path.
    return parent.empty() ? std::string(".") : parent.string();
}
// Gives the first path when both name the same file or folder on disk, else an empty string, also
// when either is missing. Comparing on disk instead of by text finds a folder reached through a
// link or a differently written path.
std::string SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) ? a : std::string();
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The folder's entries reach the disk: a rename or link is durable only then.
bool SyncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail for anything but a folder, so the caller gets false instead
    // of syncing some other file.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Reads one text value from the machine-wide settings. False means that the key or value is
// missing or the store threw, and text is then empty; a value that exists but is empty still gives
// true.
bool ReadMachineText(const char* key, const char* value, std::string& text) {
    text.clear();
    try {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        if (!store.OpenKeyReadOnly(key) || !store.ValueExists(value)) return false;
        text = store.ReadString(value);
        return true;
    } catch (const Rtl::Exception&) {
        text.clear();
        return false;
    }
}

// The database object comes back unconnected: the caller adds the user and password, either
// directly as CheckDatabase does or through the login attempts of ConnectDatabase.
Rtl::Intf<ItcDatabase> NewDatabase(const std::string& path) {
    Rtl::Intf<ItcDatabase> db(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
    db->SetDatabaseName(path);
    return db;
}

// The table name goes into the SQL as it stands, since a parameter cannot stand for a table; pass
// fixed names, as CountAll does.
std::int64_t CountRows(ItcDatabase* db, const char* table) {
    Rtl::Intf<ItcQuery> q = db->Query(std::string("select count(*) from ") + table);
    return q->GetEof() ? 0 : q->GetFields()->Fields(0)->AsInt64();
}

std::string SchemaVersion(ItcDatabase* db) {
    Rtl::Intf<ItcQuery> q =
        db->Query("select * from version_information where object=:id", {"id"}, {std::string("RARADE")});
    return q->GetEof() ? std::string() : q->FieldByName("version")->AsString();
}

// Takes the figures by which CheckDatabase recognises a complete copy. The schema text is compared
// untrimmed there, so it must match to the last space.
TRowCounts CountAll(ItcDatabase* db) {
    TRowCounts c;
    c.Schema = SchemaVersion(db);
    c.Entity = CountRows(db, "entity");
    c.Link = CountRows(db, "link");
    c.Archive = CountRows(db, "archive");
    c.Data = CountRows(db, "data");
    return c;
}


bool SchemaIs42(ItcDatabase* db) {
    std::string version = SchemaVersion(db);
    // Padding is cut off both ends: " 42 " becomes "42 " and then "42". A text of spaces alone is
    // emptied by the first erase, and the second then starts at npos + 1, which is 0, and does
    // nothing.
    version.erase(0, version.find_first_not_of(' '));
    version.erase(version.find_last_not_of(' ') + 1);
    return version == "42";
}

std::string CountsText(const TRowCounts& c) {
    return "schema \"" + c.Schema + "\", entity " + std::to_string(c.Entity) + ", link " + std::to_string(c.Link) + ", archive " +
           std::to_string(c.Archive) + ", data " + std::to_string(c.Data);
}

// Opens a database file through the store's layer and checks it against the purged original: empty when it
// opens with the same schema version (42 for the store's databases) and the same row counts, else what differs.
std::string CheckDatabase(const std::string& path, const std::string& user, const std::string& password,
                          const TRowCounts& expected) {
    // Exceptions become the returned text, so the caller has one kind of failure to handle. The
    // handle is local to this block, so the check gives up its connection on return.
    try {
        Rtl::Intf<ItcDatabase> db = NewDatabase(path);
        db->SetUserName(user);
        db->SetPassword(password);
        db->SetConnected(true);
        if (!db->GetConnected()) return "it does not open";
        const TRowCounts counts = CountAll(db.get());
        if (!(counts == expected)) return "it holds " + CountsText(counts) + " instead of " + CountsText(expected);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Copies a file to a path that must not exist yet; the copy is synced. False and the reason on failure (a
// partial copy is removed: the run made it).
bool CopyNew(const std::string& from, const std::string& to, std::string& reason) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = ErrnoText(errno);
        return false;
    }
    // O_EXCL makes creation fail if the name is taken, even by a link. The copy stays private to
    // its owner with mode 0600 until TakeOwnerAndMode gives it the original's rights.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        reason = ErrnoText(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A write may take fewer bytes than asked. If 65536 were read and the first write took
        // 40000, the next one starts at offset 40000 with the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // Without the sync, a full disk or device error could show up only after the copy had been
    // accepted.
    if (ok && ::fsync(out) != 0) ok = false;
    // errno is read before the closes and the unlink, which may overwrite it.
    if (!ok) reason = ErrnoText(errno);
    ::close(out);
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// Gives a file the owner and mode of the original and brings it to the disk.
bool TakeOwnerAndMode(const std::string& path, const struct stat& original, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return false;
    }
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    // The owner is changed only where it differs, because giving a file to another user normally
    // needs privileges. It comes before the mode since a change of owner can clear the set-user-ID
    // and set-group-ID bits.
    if (ok && (st.st_uid != original.st_uid || st.st_gid != original.st_gid))
        ok = ::fchown(fd, original.st_uid, original.st_gid) == 0;
    // The mask keeps the permission bits and drops the file type: 0100640 & 07777 is 0640.
    if (ok) ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (!ok) reason = ErrnoText(errno);
    ::close(fd);
    return ok;
}

} // namespace

const char* StepName(TStep step) {
    switch (step) {
    case TStep::Purged: return "Purged";
    case TStep::BackedUp: return "BackedUp";
    case TStep::Restored: return "Restored";
    case TStep::Prepared: return "Prepared";
    case TStep::OldLinked: return "OldLinked";
    case TStep::Swapped: return "Swapped";
    case TStep::Verified: return "Verified";
    case TStep::CleanedUp: return "CleanedUp";
    case TStep::OldRemoved: return "OldRemoved";
    }
    return "?";
}

// What one run holds: its attachment to the original (kept until the swap is done), the purged original's row
// counts and the files the run made, which alone it may remove.
struct TDbCompactor::TRun {
    Rtl::Intf<ItcDatabase> Attachment;
    TRowCounts Counts;
    std::unordered_set<std::string> Made;
    // Paths are matched as text, so a file must be removed under the same spelling it was recorded
    // with. A path that is not recorded, or was removed before, is passed over, which lets callers
    // list files that may not exist yet.
    void Remove(const std::string& path) {
        if (Made.erase(path)) ::unlink(path.c_str());
    }
};

TDbCompactor::TDbCompactor(IDbCompactorHost& host) : FHost(host) {}
TDbCompactor::~TDbCompactor() = default;

std::string TDbCompactor::DefaultFolder() {
    // TMP wins over TEMP, and a variable set to an empty text counts as unset. Whether the folder
    // exists is left to UpdateCompactEnabled.
    for (const char* name : {"TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/tmp";
}

std::string TDbCompactor::DefaultDatabaseFile() {
    const std::pair<const char*, const char*> places[] = {{InstallationKey, InstallationValue},
                                                          {ServerKey, DatabasePathValue}};
    // The installation's folder is tried before the server's. A place counts only if the database
    // file is really there, so a stale setting falls through to the next one; with no hit the
    // result is empty and compaction stays disabled.
    for (const auto& [key, value] : places) {
        std::string folder;
        if (!ReadMachineText(key, value, folder)) continue;
        const std::string candidate = (fs::path(folder) / DefaultDatabaseName).string();
        if (IsFile(candidate)) return candidate;
    }
    return {};
}

bool TDbCompactor::StartUp() {
    using namespace BaseRuntime;
    const bool autoRun = tcSystem::ParameterExists("r");
    const std::string folder = DefaultFolder();
    SetBackupDirectory(tcSystem::ParameterValue("b", folder));
    SetTempDirectory(tcSystem::ParameterValue("t", folder));
    // The default is looked up before ParameterValue is called, so the settings are read even when
    // "f" is given.
    SetDatabaseFile(tcSystem::ParameterValue("f", DefaultDatabaseFile()));
    return autoRun;
}

void TDbCompactor::SetDatabaseFile(const std::string& value, bool evaluate) {
    // An unchanged value returns before the evaluation, so setting the same path again does not
    // notice a file that has appeared or gone since; UpdateCompactEnabled does that.
    if (value == FDatabaseFile) return;
    FDatabaseFile = value;
    if (evaluate) UpdateCompactEnabled();
}
void TDbCompactor::SetBackupDirectory(const std::string& value, bool evaluate) {
    if (value == FBackupDirectory) return;
    FBackupDirectory = value;
    if (evaluate) UpdateCompactEnabled();
}
void TDbCompactor::SetTempDirectory(const std::string& value, bool evaluate) {
    if (value == FTempDirectory) return;
    FTempDirectory = value;
    if (evaluate) UpdateCompactEnabled();
}

// Reflects the disk at the moment of the call. RunCompaction calls it again at its end because the
// run replaces the database file.
void TDbCompactor::UpdateCompactEnabled() {
    FCompactEnabled = IsFile(FDatabaseFile) && IsFolder(FTempDirectory) && IsFolder(FBackupDirectory);
}

std::string TDbCompactor::LogText() const {
    std::string text;
    for (const std::string& line : FLog) text += line + "\n";
    return text;
}

// The three derived names follow from the database's own. With /data/store.db, backup folder /b
// and working folder /t they are /b/store.bak, /t/store.db and /data/store.old. The new file keeps
// the database's full name, which is why the working folder must not be the database's folder.
std::string TDbCompactor::BackupFile() const {
    return (fs::path(FBackupDirectory) / fs::path(FDatabaseFile).filename().replace_extension(".bak")).string();
}
std::string TDbCompactor::NewFile() const {
    return (fs::path(FTempDirectory) / fs::path(FDatabaseFile).filename()).string();
}
std::string TDbCompactor::OldFile() const { return fs::path(FDatabaseFile).replace_extension(".old").string(); }

void TDbCompactor::Step(TStep step) {
    // The hook may throw to stop the run; CompactDatabase catches that and treats it as a failure
    // of the step just done.
    if (StepHook) StepHook(step);
}

bool TDbCompactor::ConnectDatabase() {
    // Both results of an earlier attempt are cleared first, so after a failure FInUse describes
    // this attempt and no old attachment lingers.
    FInUse = false;
    FAttachment = nullptr;
    // The typed password is used only once the password field has been shown, which RunCompaction
    // does after a first failed login.
    const TpirnUsernamePasswords records{{"sysdba", FPasswordShown ? FPassword : std::string(), true}};
    Rtl::Intf<ItcDatabase> db = NewDatabase(FDatabaseFile);
    try {
        pirnDatabaseLogin::TryDatabaseLogins(db.get(), true, records);
    } catch (const std::exception& e) {
        // Another process has the file open: the engine of this process cannot share it.
        FInUse = Upper(e.what()).find("ALREADY OPENED") != std::string::npos;
        return false;
    } catch (...) {
        return false;
    }
    if (!db->GetConnected()) return false;
    // The login that worked is kept: the backup, the restore and both checks of the restored file
    // use it again.
    FUserName = db->GetUserName();
    FKeptPassword = db->GetPassword();
    FAttachment = db;
    return true;
}

void TDbCompactor::RunCompaction() {
    // The host processes messages during the stages, so a second start can arrive while a run is
    // under way; it is ignored.
    if (FRunning) return;
    if (!FHost.Confirm(BackupQuestion)) {
        FHost.ShowBox(TBoxKind::Error, BackupFirst);
        return;
    }
    if (!ConnectDatabase()) {
        // A file held by another program is no matter of passwords, so the password field stays
        // hidden and the user is told what to stop.
        if (FInUse) {
            FHost.ShowBox(TBoxKind::Error, "The database file \"" + FDatabaseFile +
                                               "\" is in use by another program. Stop Vantor4 (the object "
                                               "server) before compacting its database.");
            return;
        }
        FPasswordShown = true;
        FHost.ShowPasswordField();
        FHost.ShowBox(TBoxKind::Error, NoConnection);
        return;
    }
    FLog.clear();
    Log("Unlocking files");
    FSuccess = false;
    FOutcome.clear();
    FOutcomeKind = TBoxKind::Error;
    FRunning = true;
    FHost.SetRunning(true);
    FHost.SetStage(0);
    try {
        UnlockDatabaseFiles();
        TRun run;
        // The run takes over the attachment and the member lets go. If both held it, clearing
        // run.Attachment after the swap would not detach this process, and the check would still
        // see the original.
        run.Attachment = FAttachment;
        FAttachment = nullptr;
        CompactDatabase(run);
    } catch (const std::exception& e) {
        FSuccess = false;
        FOutcomeKind = TBoxKind::Error;
        FOutcome = e.what();
        Log(FOutcome);
    }
    // Still holds the attachment if UnlockDatabaseFiles threw before the hand-over; it is released
    // before the files are locked.
    FAttachment = nullptr;
    FHost.SetStage(0);
    FRunning = false;
    FHost.SetRunning(false);
    Log("Locking files");
    LockDatabaseFiles();
    UpdateCompactEnabled();
    FHost.ShowBox(FOutcomeKind, FOutcome);
}

void TDbCompactor::UnlockDatabaseFiles() {
    // Nothing is opened to others: the tool only makes sure it can do its work.
    const std::string folder = FolderOf(FDatabaseFile);
    // Linking, renaming and deleting need write and search rights on the folder, not just on the
    // file. Testing this first stops the run before the purge has changed anything.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("The tool cannot write the database's folder \"" + folder + "\".");
    if (::access(FDatabaseFile.c_str(), R_OK | W_OK) != 0)
        throw std::runtime_error("The tool cannot write the database file \"" + FDatabaseFile + "\".");
}

// Runs after failed compactions too. A refused chmod is only logged, since the outcome of the run
// is already settled.
void TDbCompactor::LockDatabaseFiles() {
    // The object server's own access: its user alone. A shared folder with the sticky bit (as the system's
    // temporary folder) is not the database's own and keeps its rights.
    const std::string folder = FolderOf(FDatabaseFile);
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_ISVTX)) {
        if (::chmod(folder.c_str(), 0700) != 0)
            Log("Could not restrict access to \"" + folder + "\": " + ErrnoText(errno));
    }
    // Whatever mode the swap carried over from the original, the database ends with 0600 if this
    // succeeds.
    if (IsFile(FDatabaseFile) && ::chmod(FDatabaseFile.c_str(), 0600) != 0)
        Log("Could not restrict access to \"" + FDatabaseFile + "\": " + ErrnoText(errno));
}

// Deletes archive rows whose entity or link is gone, then data rows without a reference. The order
// matters: an archive row deleted first no longer keeps its data alive, so if it alone referred to
// data 7, that row goes in the same run.
void TDbCompactor::PurgeOrphanedRecords(TRun& run) {
    ItcDatabase* db = run.Attachment.get();
    // With another schema version nothing is purged and the run goes on to compact the database as
    // it is.
    if (!SchemaIs42(db)) return;
    // The same few statements run once per orphan: prepared once. Nobody changes the schema while the tool
    // holds the database.
    if (auto* ib = dynamic_cast<TtcIBDatabase*>(db)) ib->SetStatementCaching(true);
    const std::pair<char, const char*> kinds[] = {{'E', "entity"}, {'L', "link"}};
    for (const auto& [type, table] : kinds) {
        const std::string where = std::string("from archive where object_type=:type and uuid not in (select uuid from ") +
                                  table + ") ";
        Rtl::Intf<ItcQuery> q = db->Query("select count(*) " + where, {"type"}, {type});
        // The count serves the log alone; the delete applies the same condition again by itself.
        const std::int32_t count = q->GetEof() ? 0 : q->GetFields()->Fields(0)->AsInteger();
        q = nullptr;
        Log("Purging " + std::to_string(count) + " record(s) from archive table which have no active " + table + ".");
        Rtl::Intf<ItcQuerySetup> setup;
        db->Execute("delete " + where, {"type"}, {type}, setup);
    }

    // Every data row that nothing refers to, found in one pass over each table: the archive's note and metadata
    // columns have no index, so asking per data row would scan the archive for each.
    std::unordered_set<std::int64_t> referenced;
    const char* references[] = {"select data_id from entity", "select data_id from link",
                                "select data_id from archive", "select change_note_id from archive",
                                "select object_metadata_id from archive"};
    for (const char* sql : references) {
        for (Rtl::Intf<ItcQuery> q = db->Query(sql); !q->GetEof(); q->Next()) {
            TtcField* field = q->GetFields()->Fields(0);
            // NULL means that the column refers to nothing, so it must not enter the set as a
            // number.
            if (!field->IsNull()) referenced.insert(field->AsInt64());
        }
    }
    // The ids are collected first and deleted after the reading loop has ended, so no row is
    // removed under the open query. With data rows 7, 8 and 9 and references to 7 and 9, the list
    // holds 8 and the log says 1 of 3.
    std::vector<std::string> orphans;
    std::int64_t rows = 0;
    for (Rtl::Intf<ItcQuery> q = db->Query("select id from data"); !q->GetEof(); q->Next()) {
        ++rows;
        TtcField* field = q->FieldByName("id");
        if (!referenced.count(field->AsInt64())) orphans.push_back(field->AsString());
    }
    if (!orphans.empty()) {
        // One commit for the whole step: forced writes make every commit wait for the disk.
        Rtl::Intf<ItcDatabaseTransaction> transaction = Rtl::Supports<ItcDatabaseTransaction>(run.Attachment);
        if (transaction) transaction->StartTransaction();
        try {
            for (const std::string& id : orphans) {
                Log("Purging data record " + id);
                for (const char* sql :
                     {"delete from data where id=:id", "delete from data_binary where id=:id",
                      "delete from data_text where id=:id"}) {
                    Rtl::Intf<ItcQuerySetup> setup;
                    db->Execute(sql, {"id"}, {id}, setup);
                }
            }
            if (transaction) transaction->CommitTransaction();
        } catch (...) {
            // A failure undoes the data deletions together and passes the error on to
            // RunCompaction. The archive deletions above ran before this transaction began and are
            // not part of it.
            if (transaction) transaction->Rollback();
            throw;
        }
    }
    Log("Purged " + std::to_string(orphans.size()) + " of " + std::to_string(rows) + " data record(s).");
}

// Carries out the steps in order and leaves at the first failure through fail, which gets the
// files made so far. Exceptions thrown here go to RunCompaction.
void TDbCompactor::CompactDatabase(TRun& run) {
    FSuccess = false;
    FOutcomeKind = TBoxKind::Error;
    auto fail = [&](const char* outcome, std::initializer_list<std::string> remove) {
        // Remove skips paths that the run did not record, so a list may name a file whose creation
        // failed. The box kind is already Error and success already false from the top of the
        // method.
        for (const std::string& path : remove) run.Remove(path);
        FOutcome = outcome;
        Log(FOutcome);
    };
    auto stage = [&](int n) {
        FHost.SetStage(n);
        FHost.ProcessMessages();
    };
    // A step's hook may stop the run like a failure of that step.
    auto hook = [&](TStep step, std::string& reason) {
        try {
            Step(step);
            return true;
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason = "stopped";
        }
        Log(std::string("Stopped after step ") + StepName(step) + ": " + reason);
        return false;
    };
    // Shared by the helpers and the hooks; each failure fills it just before it is logged.
    std::string reason;

    stage(0);
    const std::string database = FDatabaseFile, backup = BackupFile(), fresh = NewFile(), old = OldFile();
    const std::string folder = FolderOf(database);
    // The new file has the database's file name, so in the same folder both would be one path. The
    // throw comes before the purge, while the database is still untouched.
    if (!SameFile(FolderOf(fresh), folder).empty())
        throw std::runtime_error("The temporary working directory \"" + FTempDirectory +
                                 "\" is the database's own folder; choose another one.");
    if (!SameFile(FolderOf(backup), folder).empty() && fs::path(database).extension() == ".bak")
        throw std::runtime_error("The backup file would be the database file \"" + database + "\" itself.");

    stage(1);
    PurgeOrphanedRecords(run);
    // Counted after the purge, because the backup is taken from the purged state. With 10 data
    // rows of which 3 are purged, the restored file must hold 7; a count of 10 would make a good
    // copy fail.
    run.Counts = CountAll(run.Attachment.get());
    if (!hook(TStep::Purged, reason)) return fail(M2, {});

    // Backup.
    if (Exists(backup)) {
        Log("The backup file \"" + backup + "\" exists already and is left as it is.");
        return fail(M2, {});
    }
    {
        const TServiceRun result = BackupDatabase(database, backup, FUserName, FKeptPassword);
        // Recorded before the result is looked at, so that a partial file from a failed backup is
        // removed as well.
        if (Exists(backup)) run.Made.insert(backup);
        if (!result.Started) {
            Log(result.Error);
            return fail(M1, {backup});
        }
        Log(L1);
        std::string text;
        for (const std::string& line : result.Lines) {
            Log(line);
            text += line + "\n";
        }
        if (!result.Succeeded) Log(result.Error);
        // A service may end normally and still report trouble in its output, so the word "error"
        // in any line and in any case fails the step.
        if (!result.Succeeded || Upper(text).find("ERROR") != std::string::npos) return fail(M2, {backup});
    }
    if (!hook(TStep::BackedUp, reason)) return fail(M2, {backup});

    // Restore.
    stage(2);
    if (Exists(fresh)) {
        Log("The new file \"" + fresh + "\" exists already and is left as it is.");
        return fail(M3, {backup});
    }
    {
        const TServiceRun result = RestoreDatabase(backup, fresh, FUserName, FKeptPassword);
        if (Exists(fresh)) run.Made.insert(fresh);
        if (!result.Started) {
            Log(result.Error);
            return fail(M1, {backup, fresh});
        }
        Log(L2);
        std::string text;
        for (const std::string& line : result.Lines) {
            Log(line);
            text += line + "\n";
        }
        if (!result.Succeeded) Log(result.Error);
        if (!result.Succeeded || Upper(text).find("ERROR") != std::string::npos) return fail(M3, {backup, fresh});
    }
    if (!hook(TStep::Restored, reason)) return fail(M3, {backup, fresh});

    // The restored file beside the database, whole on disk, with the original's owner and mode, checked.
    stage(3);
    struct stat original{};
    if (::stat(database.c_str(), &original) != 0) {
        Log("Cannot read \"" + database + "\": " + ErrnoText(errno));
        return fail(M3, {backup, fresh});
    }
    std::string beside = fresh;
    struct stat freshStat{};
    // A rename works only within one file system. If the working folder is on another device, the
    // restored file is first copied next to the database as ".new", and that copy is swapped in;
    // otherwise the restored file itself is.
    if (::stat(fresh.c_str(), &freshStat) != 0 || freshStat.st_dev != original.st_dev) {
        beside = fs::path(database).replace_extension(".new").string();
        if (Exists(beside)) {
            Log("The file \"" + beside + "\" exists already and is left as it is.");
            return fail(M3, {backup, fresh});
        }
        // CopyNew removes its own partial copy, so the failure list leaves out the ".new" file,
        // which is recorded only after success.
        if (!CopyNew(fresh, beside, reason)) {
            Log("Could not copy \"" + fresh + "\" to \"" + beside + "\": " + reason);
            return fail(M3, {backup, fresh});
        }
        run.Made.insert(beside);
    }
    if (!TakeOwnerAndMode(beside, original, reason)) {
        Log("Could not give \"" + beside + "\" the owner and mode of the database: " + reason);
        return fail(M3, {backup, fresh, beside});
    }
    // Checked while the original is still in place, so an incomplete restore ends the run without
    // touching the database's path.
    reason = CheckDatabase(beside, FUserName, FKeptPassword, run.Counts);
    if (!reason.empty()) {
        Log("The restored database \"" + beside + "\" is not usable: " + reason);
        return fail(M3, {backup, fresh, beside});
    }
    if (!SyncFolder(folder) || !hook(TStep::Prepared, reason)) return fail(M3, {backup, fresh, beside});

    // The original keeps its path and gets the ".old" name besides; an existing ".old" is never replaced.
    Log(L3);
    Log("Rename(\"" + database + "\", \"" + old + "\")");
    // link fails if the name exists, so testing and creating are one step. The name is recorded
    // only afterwards, and an ".old" file from elsewhere therefore stays.
    if (::link(database.c_str(), old.c_str()) != 0) {
        Log("Could not link \"" + old + "\": " + ErrnoText(errno));
        return fail(M4, {backup, fresh, beside});
    }
    run.Made.insert(old);
    if (!SyncFolder(folder) || !hook(TStep::OldLinked, reason)) {
        // The original still stands at its path: only the second name goes.
        return fail(M4, {backup, fresh, beside, old});
    }

    // The swap: one rename puts the restored file over the path.
    stage(4);
    Log(L4);
    Log("Rename(\"" + beside + "\", \"" + database + "\")");
    auto rollBack = [&] {
        Log("Rename(\"" + old + "\", \"" + database + "\")");
        // The rename replaces the restored file and uses up the ".old" name in one step. If it
        // fails, ".old" is missing from the removal list on purpose: it is then the remaining name
        // of the original data.
        if (::rename(old.c_str(), database.c_str()) == 0) {
            run.Made.erase(old);
            SyncFolder(folder);
        } else {
            Log("Could not move \"" + old + "\" back: " + ErrnoText(errno));
        }
        fail(M5, {backup, fresh});
    };
    // A failed rename leaves the original at its path, so the restored file and the ".old" name
    // can both go.
    if (::rename(beside.c_str(), database.c_str()) != 0) {
        Log("Could not rename: " + ErrnoText(errno));
        return fail(M5, {backup, fresh, beside, old});
    }
    // The restored file is the database now. Without this, a working-folder file that was renamed
    // directly would still count as one to remove.
    run.Made.erase(beside);
    // The rename also took an entry out of the working folder, so that folder is synced too.
    if (beside == fresh) SyncFolder(FolderOf(fresh));
    if (!SyncFolder(folder) || !hook(TStep::Swapped, reason)) return rollBack();

    // The engine gives the original for the path while this process is attached to it: let it go, then the
    // path must open as the restored database.
    run.Attachment = nullptr;
    reason = CheckDatabase(database, FUserName, FKeptPassword, run.Counts);
    if (!reason.empty()) {
        Log("The database at \"" + database + "\" is not usable after the swap: " + reason);
        return rollBack();
    }
    if (!hook(TStep::Verified, reason)) return rollBack();

    // Clean-up; the ".old" name goes last.
    Log(L5);
    for (const std::string& path : {backup, fresh}) {
        Log("DeleteFile(\"" + path + "\")");
        run.Remove(path);
    }
    SyncFolder(FolderOf(backup));
    SyncFolder(FolderOf(fresh));
    // The new database is already verified, so a hook that throws from here on is logged but no
    // longer turns the run into a failure.
    hook(TStep::CleanedUp, reason);
    Log("DeleteFile(\"" + old + "\")");
    // Removes the last name of the original; after this there is no way back, which is why the
    // backup and the working file go before it.
    run.Remove(old);
    SyncFolder(folder);
    hook(TStep::OldRemoved, reason);
    Log(L6);
    FSuccess = true;
    FOutcomeKind = TBoxKind::Information;
    FOutcome = M6;
}

} // namespace DbCompactor
