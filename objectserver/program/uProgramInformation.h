#pragma once
// What the server window needs around a backup and before a start: where backups go and how they are named, the
// access rights of the database folder and file, the creation of a missing local database and the upgrade of a
// database of store version 5.0 to 5.2. Everything here runs on the main thread.
//
// Access rights: the database folder and file belong to the server's user alone (modes 0700 and 0600). The
// original opened them to every authenticated user of the machine for the time of a backup with an outside ACL
// tool; here nobody but the server's user ever needs them (the copy runs in the server's own process), so both
// "opening" and "restoring" set the owner-only modes.

#include "platform/rtl/RtlTypes.h"

#include <string>

namespace Vantor4::uProgramInformation {

// The settings keys these routines read (of the settings store that stands for the registry).
inline constexpr const char* VolatileEnvironmentKey = "\\Volatile Environment";
inline constexpr const char* HomePathValue = "HOMEPATH";
inline constexpr const char* MachineKey = "\\SOFTWARE\\Veltra\\Vantor4";
inline constexpr const char* ClientPathValue = "Vantor_Client_Path";
// The failure text when an outside tool is missing.
inline constexpr const char* NoToolText = "Could not locate ACL program.";

// Modes of the database folder and file.
inline constexpr unsigned DatabaseFolderMode = 0700;
inline constexpr unsigned DatabaseFileMode = 0600;

// Opens the machine-wide key read-only: true and the value's text when the value exists.
bool ReadMachineRegistryText(const std::string& key, const std::string& valueName, std::string& text);
// The folder outside tools are looked for in, with a trailing "/": the program's folder, or the machine-wide
// "Vantor_Client_Path" value followed by "/" when that value exists.
std::string GetToolFolder();
// Runs Folder + Name with the arguments (split like a command line, never through a shell), its output and error
// streams captured, and waits for its end. Found: the error text followed by the output text. Not found (no such
// executable file): false and empty.
bool RunTool(const std::string& folder, const std::string& name, const std::string& arguments, std::string& output);

// The backup folder of a database file: the user's "HOMEPATH" setting (of "\Volatile Environment") followed by
// "/Backup", made absolute and created when missing; when there is no such setting or the folder cannot be
// created, the folder "Backup" beside the database file's folder, with a trailing "/", not created.
std::string GetBackupFolder(const std::string& databaseFile);
// The database file's name without folder and extension, "-", the local time as yyyymmddThhnnss, then the file's
// own extension: "STORE-20240131T142530.IB".
std::string GetBackupFileName(const std::string& databaseFile);
std::string GetBackupFileName(const std::string& databaseFile, Rtl::TDateTime when);

// Gives the server's user alone full access to the database folder (0700) and file (0600). The failure text:
// empty when both were set, else what went wrong.
std::string OpenDatabaseAccess(const std::string& databaseFile);
// The access the database keeps while the server runs: the same owner-only modes.
std::string RestoreDatabaseAccess(const std::string& databaseFile);

// For a configuration whose "HalvernDaemon"/"xdmInit"/"dbType"/"ibx" names a local database file that does not
// exist: creates its folder (0700) and the store database in it (0600). True when a database was created;
// raises when the creation failed.
bool CreateMissingDatabase(const std::string& configurationText);

// The upgrade of a database of store version 5.0 (schema 41) to 5.2 (schema 42), when the configuration asks for
// it with an "AutoUpdate50To52" element beside "HalvernDaemon" (or among its elements). Never raises and reports
// nothing: any failure ends it and the start goes on.
void UpgradeDatabase(const std::string& configurationText);

} // namespace Vantor4::uProgramInformation
