#pragma once
// Unit CXSysUtils: file, folder, host and account routines, a memory-status snapshot with its texts, and
// EExtException, whose message is a string resource of the pack filled with arguments.
//
// Paths are the system's ("/" between folders); "\" is accepted as well where a path is taken apart. The
// builtin groups of the original platform (544 administrators, 545 users, 546 guests, 547 power users) are local
// groups named by the machine-wide setting "CXSysUtils\BuiltinGroups" (values "544" to "547", group names
// separated by commas; defaults root,sudo,wheel; users; guest; adm).

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CXControls {

// ---- String resources of the pack, by number

// The text of the resource; empty when there is none.
std::string ResourceString(int id);
// Adds or replaces a resource (a program's own texts, a translation).
void SetResourceString(int id, std::string text);

// An exception whose message is the string resource of its number, with the arguments put into its
// placeholders (FormatFromList; arguments left over are appended). Without such a resource the raiser's text is
// the message. The error number is the help context as well.
class EExtException : public Rtl::Exception {
public:
    EExtException(int errorNumber, std::string text);
    EExtException(int errorNumber, std::vector<std::string> arguments, std::string text);
    const char* ClassName() const override { return "EExtException"; }
    int ErrorNumber() const { return FErrorNumber; }
    const std::string& Text() const { return FText; }
    const std::vector<std::string>& Arguments() const { return FArguments; }

protected:
    // For descendants that add arguments of their own: called by the constructors (not virtually).
    void LoadArguments() {}

private:
    void MakeMessage();
    int FErrorNumber;
    std::string FText;
    std::vector<std::string> FArguments;
};

namespace CXSysUtils {

bool CheckBit(int bit, std::uint32_t value);
// Every file the mask (folder and wildcard name) matches; errors are ignored.
void DeleteFiles(std::string_view mask);
// The same in every subfolder too (names beginning with "." are passed over).
void DeleteFilesEx(std::string_view mask);
// Every file in dir, its subfolders unless flat, then dir itself (which stays while anything is left in it).
void DeleteDir(std::string_view dir, bool flat);
// $TMPDIR, else a folder of the user's own (mode 0700) below the system's; with a trailing "/"; empty when no
// such folder can be had safely.
std::string GetWindowsTempDir();
// $XDG_DESKTOP_DIR, else ~/Desktop when it exists; empty otherwise.
std::string GetWindowsDesktopDir();
std::string GetComputerNameStr();
std::string GetComputerUserNameStr();
// The first IPv4 address of the host in dotted form; "0.0.0.0" when it does not resolve.
std::string GetComputerIPAddr(std::string_view host);
// 0 for a missing file; another failure raises EInOutError. 64-bit.
std::int64_t CXGetFileSize(std::string_view fileName);
// dir with a "/" appended unless it ends with "/" or "\" already ("" gives "/").
std::string NormalizeDir(std::string_view dir);
// Raises EOSError when the copy fails (also when the target exists and failIfExists).
void CXCopyFile(std::string_view source, std::string_view target, bool failIfExists);
// Off the main thread a plain sleep; on it, slices of 50 ms between which the main loop runs its pending work.
void CXSleep(std::uint32_t ms);
// The program's folder with a trailing "/".
std::string ApplicationPath();
bool IsTokenInBuiltinGroup(std::uint32_t rid);
bool IsAdmin();
bool IsUser();
bool IsGuest();
bool IsPowerUser();
// None of  " * / : < > ? \ |  in the name.
bool IsValidFileName(std::string_view name);
// A replacement that is itself one of them fails an assertion.
std::string ReplaceInvalidFileNameChars(std::string_view name, char replacement);

} // namespace CXSysUtils

// A snapshot of the memory status, taken when it is made; 64-bit byte counts.
class TCXMemStatus {
public:
    TCXMemStatus();
    std::uint64_t TotalPhys() const { return FTotalPhys; }
    std::uint64_t AvailPhys() const { return FAvailPhys; }
    std::uint64_t TotalVirtual() const { return FTotalVirtual; }
    std::uint64_t AvailVirtual() const { return FAvailVirtual; }
    std::uint32_t MemoryLoad() const { return FMemoryLoad; }
    // Whole kilobytes grouped in threes and " KB" ("16,384,000 KB"), by resource 65489.
    std::string GetTotalPhysMemStr() const { return KiloBytes(FTotalPhys); }
    std::string GetAvailPhysMemStr() const { return KiloBytes(FAvailPhys); }
    std::string GetTotalVirtMemStr() const { return KiloBytes(FTotalVirtual); }
    std::string GetAvailVirtMemStr() const { return KiloBytes(FAvailVirtual); }
    // "42% Load", by resource 65490.
    std::string GetMemLoadStr() const;
    static std::string KiloBytes(std::uint64_t bytes);

private:
    std::uint64_t FTotalPhys = 0, FAvailPhys = 0, FTotalVirtual = 0, FAvailVirtual = 0;
    std::uint32_t FMemoryLoad = 0;
};

} // namespace CXControls
