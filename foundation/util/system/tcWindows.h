#pragma once
// Unit tcWindows: file information, file and system times, volume information, error texts, memory status,
// screen dumps and picture printing, and the file copy of the desktop shell.

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/RtlTypes.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

// A file time: 100-nanosecond intervals since 1601-01-01 UTC, in two halves.
struct TFileTime {
    std::uint32_t LowDateTime = 0;
    std::uint32_t HighDateTime = 0;
    std::uint64_t Value() const { return (std::uint64_t(HighDateTime) << 32) | LowDateTime; }
    static TFileTime From(std::uint64_t value) {
        return {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    }
};

struct TSystemTime {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;
    std::uint16_t DayOfWeek = 0; // 0 = Sunday
    std::uint16_t Day = 0;
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Milliseconds = 0;
};

// The platform's file attribute bits.
inline constexpr std::uint32_t faReadOnly = 0x01;
inline constexpr std::uint32_t faHidden = 0x02;
inline constexpr std::uint32_t faSysFile = 0x04;
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faArchive = 0x20;
inline constexpr std::uint32_t faNormal = 0x80;

// What GetFileInfo tells; all zero when the file cannot be opened.
struct TtcFileInformation {
    bool Exists = false;
    std::uint32_t Attributes = 0; // faReadOnly without write permission for the owner, faHidden for a dot name,
                                  // faArchive for a regular file, faSysFile for devices, pipes and sockets
    Rtl::TDateTime Created = 0;   // local times; created: the file system's birth time where it keeps one,
    Rtl::TDateTime LastAccessed = 0; // else the time of the last status change
    Rtl::TDateTime LastWritten = 0;
    std::uint32_t VolumeSerial = 0; // the device number
    std::int64_t Size = 0;
    std::uint32_t Links = 0;
    std::int64_t FileIndex = 0; // the inode number
};

enum TVolumeInformationFlag : std::uint8_t {
    fsCaseIsPreserved,
    fsCaseSensitive,
    fsUnicodeFileNames,
    fsUsesACLs,
    fsCompressedFiles,
    fsCompressed
};
TN_ENUM_TYPEINFO(TVolumeInformationFlag, "TVolumeInformationFlag",
                 {"fsCaseIsPreserved", "fsCaseSensitive", "fsUnicodeFileNames", "fsUsesACLs", "fsCompressedFiles",
                  "fsCompressed"})
using TVolumeInformationFlags = Rtl::TSet<TVolumeInformationFlag>;

struct TVolumeInformation {
    bool Valid = false;
    std::string Path;
    std::uint32_t SerialNumber = 0; // the file system's id
    std::uint32_t MaxComponentLength = 0;
    TVolumeInformationFlags Flags;
    std::string FileSystem; // "ext4", "tmpfs", ...
};

// The memory status of the system and the process, in bytes.
struct TMemoryStatus {
    std::uint32_t Length = 0; // the record's size
    std::uint32_t MemoryLoad = 0; // percent of physical memory in use
    std::uint64_t TotalPhys = 0;
    std::uint64_t AvailPhys = 0;
    std::uint64_t TotalPageFile = 0; // memory and swap
    std::uint64_t AvailPageFile = 0;
    std::uint64_t TotalVirtual = 0; // the process's address space
    std::uint64_t AvailVirtual = 0;
};

namespace tcWindows {

// The UTC file time as local time.
Rtl::TDateTime FileTimeToDateTime(const TFileTime& fileTime);
// The system time (from UTC to the local zone first when ToLocal) as a date-time number.
Rtl::TDateTime SysTimeToDateTime(const TSystemTime& systemTime, bool toLocal);
// The first window of the application of that class or a descendant (through the GUI host); null when none.
tcGUI::TUiWindow* FindSingleForm(const std::string& className);
// A folder is not a file: its record says it does not exist.
TtcFileInformation GetFileInfo(const std::string& fileName);
// The system's text for the calling thread's last error (errno); "FormatMessage(... <code> ...) failed to return a
// value." when the system has none.
std::string GetLastErrorMessage();
TMemoryStatus GetMemory();
// Valid when RootPath names the root of a mounted file system.
TVolumeInformation GetVolumeInfo(const std::string& rootPath);
// The same, reading the mount table from the given file (in the form of /proc/self/mountinfo).
TVolumeInformation GetVolumeInfo(const std::string& rootPath, const std::string& mountTable);
constexpr std::uint16_t MAKELANGID(std::uint16_t primary, std::uint16_t sub) {
    return static_cast<std::uint16_t>((sub << 10) | primary);
}
// Prints the active window's client area, or the whole desktop, through the GUI host.
void ScreenDump(bool activeFormOnly, tcGUI::TPrintScale scale);
// Prints the picture as one document, sized by CalcPrintSize; nothing without a printer.
void PrintBitmap(tcGUI::TUiBitmap* bitmap, tcGUI::TPrintScale scale);
// Copies the file or folder (with what it holds) to Dest, into it when Dest is a folder; existing files are
// replaced. True when everything was copied.
bool ShellCopy(const std::string& source, const std::string& dest);

} // namespace tcWindows
} // namespace BaseRuntime
