#pragma once
// File copy and move, path search, file size, time and line count, and folder-name cleaning.
// Paths may be written with "\" or "/"; the file system is reached with "/".

#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum class TFileSystem { fsDOS = 0, fsWin95 = 1, fsUnix = 2 };

namespace QblFmxUtils {

// Attribute bits of HasAttr.
inline constexpr std::uint16_t faReadOnly = 0x01;
inline constexpr std::uint16_t faHidden = 0x02;
inline constexpr std::uint16_t faSysFile = 0x04;
inline constexpr std::uint16_t faDirectory = 0x10;
inline constexpr std::uint16_t faArchive = 0x20;

// Copies a file, onto a folder's file of the same name when the destination is a folder; the copy gets the
// source's time stamp and permissions. Failures raise EOSError with the system's code and a user message.
void CopyFile(const std::string& source, const std::string& dest);
// Renames, never replacing an existing file; with copyIfRenameFails a rename that cannot be done (another
// file system) becomes a copy and a delete.
void MoveFile(const std::string& source, const std::string& dest, bool copyIfRenameFails);
bool DirectoryExists(const std::string& path);
// The name as given, in the program folder, or in a folder of PATH (";" or ":" separated).
bool ExistOnPath(const std::string& fileName, std::string& fullName);
std::string FindPath(const std::string& fileName);
// The size of the first entry matching the name (which may hold wildcards); -1 when none.
std::int32_t GetFileSize(const std::string& fileName);
// The last modification; a missing file raises EOSError.
Rtl::TDateTime FileDateTime(const std::string& fileName);
bool HasAttr(const std::string& fileName, std::uint16_t attributeMask);
// Runs an executable file with the parameters, or opens any other file with the desktop's handler
// (xdg-open); a result above 32 is success, else the failure code (2 not found, 3 no folder, 5 no access).
int ExecuteFile(const std::string& file, const std::string& parameters, const std::string& defaultDir,
                std::uint16_t show);
// The number of lines of a text file; a read failure raises EInOutError.
int GetFileLineCount(const std::string& fileName);
std::string RemoveExtension(const std::string& text);
std::string UnixDir(const std::string& path);
std::string Win95Dir(const std::string& path);
std::string CleanDir(const std::string& path, TFileSystem fileSystem);

} // namespace QblFmxUtils

} // namespace BaseRuntime
