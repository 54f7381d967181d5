#pragma once
// Unit tcFiles: file existence and size, long names, new random file names, temporary files, whole files as
// text, deleting to the trash or for good, the program's folder.

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <span>
#include <string>

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(EtcFile, Rtl::Exception);

namespace tcFiles {

// tcWindows::GetFileInfo(FileName).Exists: false for a folder.
bool GetFileExists(const std::string& fileName);
// 0 when absent.
std::int64_t GetFileSize(const std::string& fileName);
// Never raises.
bool GetDirectoryExists(const std::string& dir);
// The folders in Dir, "." and ".." not counted; 0 when there is nothing.
std::int32_t CountSubdirectories(const std::string& dir);
// The file's bytes, through a read-only memory map; a missing or empty file raises the map's error.
std::string FileAsString(const std::string& fileName);
// Creates or truncates the file and writes S; true when all of it was written, false on any failure.
bool StringToFile(const std::string& fileName, const std::string& s);
// Both names lead to the same file: equal in their absolute, normalised forms, or the same existing file.
bool FilenamesMatch(const std::string& a, const std::string& b);
// For each name in order, for each folder in order: the absolute form of the folder joined with the name when
// that file exists; empty when none does.
std::string FindFile(std::span<const std::string> names, std::span<const std::string> dirs);
// The absolute, normalised form of an existing name; the name unchanged otherwise.
std::string GetLongFilename(const std::string& fileName);
// The folder of the running program, with a trailing separator; worked out once.
std::string ProgramPath();
// False when the file does not exist; true when it already is (not) read-only; else the result of the change.
// Read-only means without write permission.
bool SetFileReadOnly(const std::string& fileName, bool readOnly);
// A name of 8 characters drawn from "0123456789BCDFGHJKLMNPQRSTVWXYZ$%'-_@~`!(){}^#&+,;=[]", a point and Ext,
// that does not exist in Dir (returned without Dir).
std::string GetNewFileName(const std::string& dir, const std::string& ext);
// The system's temporary folder (TMPDIR, else /tmp) joined with a new name ending ".TMP"; empty when there is no
// such folder. The file is not created.
std::string GetTemporaryFileName();
// With the recycle bin: moved to the user's trash (the desktop's trash folder, with its information file);
// EtcFile "Could not delete file." when that fails. Without: deleted for good (a folder with everything in it,
// read-only files too); failures are ignored.
void TrashFile(const std::string& fileName, bool useRecycleBin);
// The user's trash folder ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
std::string TrashFolder();

} // namespace tcFiles
} // namespace BaseRuntime
