#pragma once
// Unit tcSystem: computer and user name, new identifiers, command-line switches, the program version text,
// service ports and the process's virtual memory.

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TtcOSVersion : std::uint8_t { osUnknown, osWin95, osWinNT, osLinux };
enum TtcServiceProtocol : std::uint8_t { spTCP, spUDP, spAny };

struct TtcVirtualMemoryStatus {
    std::int64_t Available = 0; // bytes of free virtual address space of the process
    std::int64_t Total = 0;     // bytes of virtual address space
    double PercentFree = 0;
    double PercentUsed = 0;
};

namespace tcSystem {

// The host's name; empty when the system refuses.
std::string ComputerName();
// The name of the user the process runs as; empty when the system refuses.
std::string UserName();
// A new GUID as 32 upper-case hexadecimal digits without separators.
std::string CreateNewUUID();
// osLinux here.
TtcOSVersion GetOSVersion();
// Empty (tcFiles::ProgramPath gives the program's folder).
std::string GetProgramPath();
// The port of the named service from the system's services database; -1 when it has none. The protocol does not
// enter the look-up.
std::int32_t GetServiceByName(const std::string& name, TtcServiceProtocol protocol);
void GetVirtualMemoryStatus(TtcVirtualMemoryStatus& status);
// Every "/" replaced by "\".
std::string NormalizePath(const std::string& path);

// Command-line switches: a parameter (1 to the count) beginning with "-" or "/" whose remainder equals the name,
// ignoring case (simple Unicode case mapping). A parameter "/name:value" (or "-name:value") counts as the
// switch too.
bool ParameterExists(const std::string& name);
// The parameter after the first matching switch among parameters 1 to count - 1, or the value after the colon
// of a "/name:value" parameter, whichever comes first; Default when there is none.
std::string ParameterValue(const std::string& name, const std::string& defaultValue);

// The version data of a program file, as its version resource would give it.
struct TtcVersionInfo {
    std::string FileVersion;   // "1.2.3.4"; empty when the file has no version data
    std::uint32_t FileFlags = 0; // debug 1, pre-release 2, patched 4, private build 8, special build 32
    std::uint32_t FileType = 0;  // 2: a library
    std::string PrivateBuild;
    std::string SpecialBuild;
};
inline constexpr std::uint32_t VS_FF_DEBUG = 1;
inline constexpr std::uint32_t VS_FF_PRERELEASE = 2;
inline constexpr std::uint32_t VS_FF_PATCHED = 4;
inline constexpr std::uint32_t VS_FF_PRIVATEBUILD = 8;
inline constexpr std::uint32_t VS_FF_SPECIALBUILD = 32;
inline constexpr std::uint32_t VFT_DLL = 2;

// The version data of FileName (empty: the running program). The programs and libraries of this build carry the
// build's version (Sys::BuildVersion); a file of another origin has none (empty version).
TtcVersionInfo ReadVersionInfo(const std::string& fileName);
// The version text: without IncludeBuild the version without its last part and the suffix; with IncludeBuild and
// Detailed the same with " (build N)" before the suffix; with IncludeBuild alone the version unchanged. The
// suffix " [patched pre-release debug private "x" special "y" DLL]" lists what the flags say (when any). Empty
// when the file has no version.
std::string ProgramVersion(bool includeBuild, bool detailed, const std::string& fileName = "");
// The same from version data already read.
std::string FormatProgramVersion(const TtcVersionInfo& info, bool includeBuild, bool detailed);

} // namespace tcSystem
} // namespace BaseRuntime
