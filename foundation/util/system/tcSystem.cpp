/*
 * Answers questions about the host, the user, the process and its command line from Linux system
 * calls, /proc and the platform layer. Nothing is kept between calls, so the functions can be
 * called in any order. A failed look-up shows as an empty text, an empty record or -1. Both switch
 * queries walk the parameters through IsSwitch, which alone decides what matches. The version text
 * takes two steps: ReadVersionInfo decides whether a file belongs to this build and fills a
 * record, and FormatProgramVersion turns the record into text.
 */
#include "foundation/util/system/tcSystem.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/numerics/tcUtilScalar.h"
#include "platform/rtl/RtlTypes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/BuildInfo.h"
#include "platform/sys/CommandLine.h"
#include "platform/sys/TextCase.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace BaseRuntime::tcSystem {

std::string ComputerName() {
    char buf[256] = {};
    // A name that is cut off may come back without a terminator; the last byte of the zeroed
    // buffer is held back so that the text always ends.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string UserName() {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd pw{};
    passwd* found = nullptr;
    // A user id without an entry gives result 0 with found still null, so both are tested. The
    // name points into buf and must be copied into the returned string before buf goes.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

std::string CreateNewUUID() {
    const Rtl::TGUID g = Rtl::TGUID::Create();
    // 8 + 4 + 4 digits and eight bytes of two digits make 32, plus the terminator.
    char buf[33];
    std::snprintf(buf, sizeof buf, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", g.D1, g.D2, g.D3, g.D4[0], g.D4[1],
                  g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

TtcOSVersion GetOSVersion() { return osLinux; }

std::string GetProgramPath() { return {}; }

std::int32_t GetServiceByName(const std::string& name, TtcServiceProtocol) {
    servent entry{};
    servent* found = nullptr;
    char buf[4096];
    // With a null protocol the first entry of that name matches, whatever its protocol. An entry
    // too large for the buffer also ends as -1.
    if (::getservbyname_r(name.c_str(), nullptr, &entry, buf, sizeof buf, &found) != 0 || !found) return -1;
    // The port is stored in network byte order: on a little-endian machine port 80 reads as 0x5000
    // until ntohs swaps it.
    return ntohs(static_cast<std::uint16_t>(found->s_port));
}

void GetVirtualMemoryStatus(TtcVirtualMemoryStatus& status) {
    status = {};
    // The user part of the address space (47 bits on x86-64), or the process's limit when one is set.
    std::int64_t total = std::int64_t(1) << 47;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(total))
        total = static_cast<std::int64_t>(limit.rlim_cur);
    std::int64_t pages = 0;
    // The first number in statm is the size of the process's address space in pages. If it cannot
    // be read, pages stays 0 and the whole total counts as available.
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    const std::int64_t used = pages * ::sysconf(_SC_PAGESIZE);
    status.Total = total;
    // A limit lowered after the memory was mapped can lie below what is in use, so the difference
    // stops at 0.
    status.Available = used < total ? total - used : 0;
    // Total is 0 under a limit of 0, so the divisor can be zero here.
    status.PercentFree = tcUtil::SafeDiv(static_cast<double>(status.Available), static_cast<double>(status.Total)) * 100;
    status.PercentUsed = 100 - status.PercentFree;
}

std::string NormalizePath(const std::string& path) {
    std::string r = path;
    for (char& c : r)
        if (c == '/') c = '\\';
    return r;
}

namespace {

// Whether the parameter is the switch; Value receives what follows a colon ("/name:value"), HasValue whether
// there is one.
bool IsSwitch(const std::string& param, const std::string& name, std::string& value, bool& hasValue) {
    // Reset on each call because callers reuse the variable for all parameters; value is left as
    // it was unless a colon form matches.
    hasValue = false;
    if (param.empty() || (param[0] != '-' && param[0] != '/')) return false;
    const std::string rest = param.substr(1);
    if (Sys::AnsiSameText(rest, name)) return true;
    // Only the first colon separates, so "/file:C:\a" gives the value "C:\a". "/file:" has a value
    // too, the empty one.
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos && Sys::AnsiSameText(rest.substr(0, colon), name)) {
        value = rest.substr(colon + 1);
        hasValue = true;
        return true;
    }
    return false;
}

} // namespace

bool ParameterExists(const std::string& name) {
    const std::int32_t count = Sys::ParamCount();
    std::string value;
    bool hasValue;
    // Parameter 0 is the program itself and is not searched.
    for (std::int32_t i = 1; i <= count; ++i)
        if (IsSwitch(Sys::ParamStr(i), name, value, hasValue)) return true;
    return false;
}

std::string ParameterValue(const std::string& name, const std::string& defaultValue) {
    const std::int32_t count = Sys::ParamCount();
    std::string value;
    bool hasValue;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (!IsSwitch(Sys::ParamStr(i), name, value, hasValue)) continue;
        // An empty value after the colon is returned as it is and does not fall back to the
        // default.
        if (hasValue) return value;
        // The next parameter is taken whatever it looks like: with "-a -b" the value of "a" is
        // "-b". A match in last place has no successor, so the loop ends and the default applies.
        if (i < count) return Sys::ParamStr(i + 1);
    }
    return defaultValue;
}

namespace {

std::string ProgramFile() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

bool IsElf(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A file shorter than four bytes leaves the stream failed and so is no ELF file.
    return in && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

} // namespace

TtcVersionInfo ReadVersionInfo(const std::string& fileName) {
    TtcVersionInfo info;
    namespace fs = std::filesystem;
    const std::string program = ProgramFile();
    const std::string file = fileName.empty() ? program : fileName;
    std::error_code ec;
    // The test for a regular file comes before IsElf opens it, since opening a pipe for reading
    // could block.
    if (file.empty() || !fs::is_regular_file(file, ec) || !IsElf(file)) return info;
    // The programs and libraries of this build lie together in the program folder.
    const fs::path folder = fs::weakly_canonical(fs::path(program).parent_path(), ec);
    // Both folders are made canonical so that links and relative paths compare equal. The parent
    // is taken first, so a link counts by the folder it lies in, not by that of its target.
    const fs::path where = fs::weakly_canonical(fs::absolute(file, ec).parent_path(), ec);
    if (!fileName.empty() && where != folder) return info;
    info.FileVersion = Sys::BuildVersion();
#ifndef NDEBUG
    // This tells how this unit was compiled; it is not read from the file.
    info.FileFlags |= VS_FF_DEBUG;
#endif
    const std::string name = fs::path(file).filename().string();
    // Versioned names such as "libx.so.1" count as libraries as well; a file called just ".so"
    // does not.
    if (name.size() > 3 && (name.ends_with(".so") || name.find(".so.") != std::string::npos)) info.FileType = VFT_DLL;
    return info;
}

std::string FormatProgramVersion(const TtcVersionInfo& info, bool includeBuild, bool detailed) {
    if (info.FileVersion.empty()) return {};
    if (includeBuild && !detailed) return info.FileVersion;
    TtcStringArray parts = tcUtil::Split(".", info.FileVersion, 0);
    std::string build;
    if (parts.Length() > 0) {
        build = parts[parts.High()];
        parts.SetLength(parts.Length() - 1);
    }
    std::string r = tcUtil::Join(parts, ".");
    if (includeBuild) r += " (build " + build + ")";
    std::string suffix;
    if (info.FileFlags & VS_FF_PATCHED) suffix += " patched";
    if (info.FileFlags & VS_FF_PRERELEASE) suffix += " pre-release";
    if (info.FileFlags & VS_FF_DEBUG) suffix += " debug";
    if (info.FileFlags & VS_FF_PRIVATEBUILD) suffix += " private \"" + info.PrivateBuild + "\"";
    if (info.FileFlags & VS_FF_SPECIALBUILD) suffix += " special \"" + info.SpecialBuild + "\"";
    if (info.FileType & VFT_DLL) suffix += " DLL";
    // Each piece brings its own leading blank; trimming removes the one before the first piece.
    suffix = Rtl::Trim(suffix);
    if (!suffix.empty()) r += " [" + suffix + "]";
    return r;
}

std::string ProgramVersion(bool includeBuild, bool detailed, const std::string& fileName) {
    return FormatProgramVersion(ReadVersionInfo(fileName), includeBuild, detailed);
}

} // namespace BaseRuntime::tcSystem
