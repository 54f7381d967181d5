#include "service/packs/cxcontrols/CXSysUtils.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include <arpa/inet.h>
#include <fnmatch.h>
#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace CXControls {

// ---- String resources

namespace {
std::mutex gResourceLock;
std::map<int, std::string>& Resources() {
    static std::map<int, std::string> r{{65489, "#,###,### ' KB'"}, {65490, "%d%% Load"}};
    return r;
}
} // namespace

std::string ResourceString(int id) {
    std::lock_guard lock(gResourceLock);
    auto it = Resources().find(id);
    return it == Resources().end() ? std::string() : it->second;
}

void SetResourceString(int id, std::string text) {
    std::lock_guard lock(gResourceLock);
    Resources()[id] = std::move(text);
}

EExtException::EExtException(int errorNumber, std::string text)
    : Rtl::Exception("", errorNumber), FErrorNumber(errorNumber), FText(std::move(text)) {
    LoadArguments();
    MakeMessage();
}

EExtException::EExtException(int errorNumber, std::vector<std::string> arguments, std::string text)
    : Rtl::Exception("", errorNumber), FErrorNumber(errorNumber), FText(std::move(text)),
      FArguments(std::move(arguments)) {
    LoadArguments();
    MakeMessage();
}

void EExtException::MakeMessage() {
    const std::string resource = ResourceString(FErrorNumber);
    if (resource.empty()) {
        SetMessage(FText);
        return;
    }
    if (FArguments.empty()) {
        SetMessage(resource);
        return;
    }
    SetMessage(StringManipulation::FormatFromStringArray(resource, FArguments));
}

namespace CXSysUtils {

namespace {

// The folder and the name of a path, "\" counting as a separator too.
void SplitPath(std::string_view path, std::string& folder, std::string& name) {
    const std::size_t at = path.find_last_of("/\\");
    if (at == std::string_view::npos) {
        folder = ".";
        name = std::string(path);
    } else {
        folder = std::string(path.substr(0, at));
        if (folder.empty()) folder = "/";
        name = std::string(path.substr(at + 1));
    }
}

void DeleteMatching(const std::string& folder, const std::string& pattern) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2)) continue;
        const std::string name = it->path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) fs::remove(it->path(), e2);
    }
}

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> dirs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2) && !it->is_symlink(e2) && it->path().filename().string().rfind('.', 0) != 0)
            dirs.push_back(it->path().string());
    }
    return dirs;
}

void DeleteFilesIn(const std::string& folder, const std::string& pattern, bool recursive) {
    DeleteMatching(folder, pattern);
    if (recursive)
        for (const std::string& d : SubFolders(folder)) DeleteFilesIn(d, pattern, true);
}

std::vector<std::string> GroupNames(std::uint32_t rid) {
    const char* defaults = rid == 544 ? "root,sudo,wheel" : rid == 545 ? "users" : rid == 546 ? "guest" : "adm";
    std::string text = defaults;
    try {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        if (store.OpenKeyReadOnly("CXSysUtils\\BuiltinGroups") && store.ValueExists(std::to_string(rid)))
            text = store.ReadString(std::to_string(rid));
    } catch (const Rtl::Exception&) {
        // a damaged settings file leaves the defaults
    }
    std::vector<std::string> names;
    std::string part;
    for (char c : text + ",") {
        if (c == ',') {
            if (!Rtl::Trim(part).empty()) names.push_back(Rtl::Trim(part));
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return names;
}

constexpr std::string_view kInvalidFileNameChars = "\"*/:<>?\\|";

} // namespace

bool CheckBit(int bit, std::uint32_t value) {
    const int b = ((bit % 32) + 32) % 32;
    return (value >> b) & 1u;
}

void DeleteFiles(std::string_view mask) {
    std::string folder, name;
    SplitPath(mask, folder, name);
    DeleteFilesIn(folder, name, false);
}

void DeleteFilesEx(std::string_view mask) {
    std::string folder, name;
    SplitPath(mask, folder, name);
    DeleteFilesIn(folder, name, true);
}

void DeleteDir(std::string_view dir, bool flat) {
    const std::string d(dir);
    if (!flat)
        for (const std::string& sub : SubFolders(d)) DeleteDir(sub, false);
    DeleteMatching(d, "*");
    std::error_code ec;
    fs::remove(d, ec); // stays while not empty
}

std::string GetWindowsTempDir() {
    std::string dir;
    if (const char* t = std::getenv("TMPDIR"); t && *t) {
        dir = t;
    } else {
        // A folder of the user's own: made with 0700, and used only when it is ours and nobody else may enter.
        dir = "/tmp/cx-" + std::to_string(geteuid());
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
            return {};
    }
    if (dir.size() > 1024) return {};
    return NormalizeDir(dir);
}

std::string GetWindowsDesktopDir() {
    if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) return d;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    std::error_code ec;
    const fs::path desktop = fs::path(home) / "Desktop";
    return fs::is_directory(desktop, ec) ? desktop.string() : std::string();
}

std::string GetComputerNameStr() {
    char buf[257] = {};
    if (gethostname(buf, 256) != 0) return {};
    return buf;
}

std::string GetComputerUserNameStr() {
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) != 0 || !result) return {};
    return std::string(pw.pw_name).substr(0, 256);
}

std::string GetComputerIPAddr(std::string_view host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string h(host);
    if (h.empty() || getaddrinfo(h.c_str(), nullptr, &hints, &found) != 0 || !found) return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}

std::int64_t CXGetFileSize(std::string_view fileName) {
    const std::string f(fileName);
    struct stat st {};
    if (stat(f.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;
        throw Rtl::EInOutError("I/O error on '" + f + "': " + Rtl::SysErrorMessage(errno), errno);
    }
    return static_cast<std::int64_t>(st.st_size);
}

std::string NormalizeDir(std::string_view dir) {
    std::string d(dir);
    if (d.empty() || (d.back() != '/' && d.back() != '\\')) d += '/';
    return d;
}

void CXCopyFile(std::string_view source, std::string_view target, bool failIfExists) {
    std::error_code ec;
    fs::copy_file(fs::path(std::string(source)), fs::path(std::string(target)),
                  failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    if (ec) Rtl::RaiseLastOSError(ec.value() ? ec.value() : EIO);
}

void CXSleep(std::uint32_t ms) {
    if (!Core::isMainThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    for (std::uint32_t i = 0; i < ms / 50; ++i) {
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Core::processPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms % 50));
}

std::string ApplicationPath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : NormalizeDir(exe.parent_path().string());
}

bool IsTokenInBuiltinGroup(std::uint32_t rid) {
    const std::vector<std::string> wanted = GroupNames(rid);
    if (wanted.empty()) return false;
    const int n = getgroups(0, nullptr);
    if (n < 0) return false;
    std::vector<gid_t> gids(static_cast<std::size_t>(n) + 1);
    const int got = getgroups(n, gids.data());
    if (got < 0) return false;
    gids.resize(static_cast<std::size_t>(got));
    gids.push_back(getegid());
    for (gid_t gid : gids) {
        struct group gr {};
        struct group* result = nullptr;
        char buf[8192];
        if (getgrgid_r(gid, &gr, buf, sizeof buf, &result) != 0 || !result) continue;
        for (const std::string& name : wanted)
            if (name == gr.gr_name) return true;
    }
    return false;
}

bool IsAdmin() { return IsTokenInBuiltinGroup(544); }
bool IsUser() { return IsTokenInBuiltinGroup(545); }
bool IsGuest() { return IsTokenInBuiltinGroup(546); }
bool IsPowerUser() { return IsTokenInBuiltinGroup(547); }

bool IsValidFileName(std::string_view name) { return name.find_first_of(kInvalidFileNameChars) == std::string_view::npos; }

std::string ReplaceInvalidFileNameChars(std::string_view name, char replacement) {
    Rtl::Assert(kInvalidFileNameChars.find(replacement) == std::string_view::npos,
                "The replacement is itself not allowed in file names", "CXSysUtils");
    std::string r(name);
    StringManipulation::ReplaceChars(r, StringManipulation::CharSet(kInvalidFileNameChars), replacement);
    return r;
}

} // namespace CXSysUtils

// ---- TCXMemStatus

TCXMemStatus::TCXMemStatus() {
    struct sysinfo si {};
    if (sysinfo(&si) == 0) {
        FTotalPhys = static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
        FAvailPhys = static_cast<std::uint64_t>(si.freeram) * si.mem_unit;
    }
    // What a program could still have: the kernel's own estimate of available memory when it gives one.
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        std::uint64_t kb = 0;
        meminfo >> kb;
        if (key == "MemAvailable:") {
            FAvailPhys = kb * 1024;
            break;
        }
        meminfo.ignore(256, '\n');
    }
    // The address space: the process's limit, else what a 64-bit user space spans (47 bits).
    struct rlimit rl {};
    const std::uint64_t span = std::uint64_t{1} << 47;
    FTotalVirtual = getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? rl.rlim_cur : span;
    std::uint64_t used = 0;
    std::ifstream statm("/proc/self/statm");
    if (statm >> used) used *= static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    FAvailVirtual = FTotalVirtual > used ? FTotalVirtual - used : 0;
    if (FTotalPhys > 0 && FAvailPhys <= FTotalPhys)
        FMemoryLoad = static_cast<std::uint32_t>((FTotalPhys - FAvailPhys) * 100 / FTotalPhys);
}

std::string TCXMemStatus::KiloBytes(std::uint64_t bytes) {
    const std::string digits = std::to_string(bytes / 1024);
    std::string grouped;
    // "#,###,###": no digit for zero, groups of three.
    if (digits != "0")
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
            grouped += digits[i];
        }
    return grouped + " KB";
}

std::string TCXMemStatus::GetMemLoadStr() const {
    std::string pattern = ResourceString(65490);
    const std::size_t d = pattern.find("%d");
    if (d != std::string::npos) pattern.replace(d, 2, std::to_string(FMemoryLoad));
    const std::size_t pp = pattern.find("%%");
    if (pp != std::string::npos) pattern.replace(pp, 2, "%");
    return pattern;
}

} // namespace CXControls
