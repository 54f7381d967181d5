/*
 * Answers Windows-style questions about the system, such as folders, user and computer names,
 * temporary files, file versions and serial ports, with POSIX calls, XDG settings and the /dev and
 * /sys trees. Folder lookups go through EnvOr, Home and UserDir, each with a fallback when a
 * setting is absent. The port functions build on SerialDevices, which joins the devices found in
 * /dev with those named by the program or the environment, and then filter or probe them. Some of
 * them also append a trace to the shared LogStr, which nothing here clears.
 */
#include "foundation/base/strings/QblWin95.h"

#include "foundation/base/strings/FileSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/BuildInfo.h"
#include "platform/sys/OSError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace BaseRuntime::QblWin95 {

using namespace Rtl;

// Lines are ended with "\r" alone, and text is only ever appended here, so a caller who wants the
// trace of one call has to empty the string first.
std::string LogStr;

namespace {

// Guards gAdditionalPorts only.
std::mutex gPortsLock;
std::vector<std::string> gAdditionalPorts;

std::string Home() {
    const char* h = std::getenv("HOME");
    // An empty HOME counts as unset, as in EnvOr; the password entry of the effective user comes
    // next, and "/" is the last resort.
    if (h && *h) return h;
    if (passwd* pw = ::getpwuid(::geteuid())) return pw->pw_dir;
    return "/";
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// A folder of the user's XDG folder list (~/.config/user-dirs.dirs), or its default below the home folder.
std::string UserDir(const std::string& key, const std::string& fallback) {
    // When the file cannot be opened the loop does not run and the default is returned.
    std::ifstream in(EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 is a test for a prefix. Including "=" in it keeps a key from
        // matching a longer key that begins the same way.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string v = line.substr(key.size() + 1);
        // The quotes must go first, or the test for $HOME would not match. With the home folder
        // /home/me, the value "$HOME/Music" in quotes becomes /home/me/Music.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = Home() + v.substr(5);
        // An empty value is passed over and the search goes on; if nothing else matches, the
        // default below the home folder is used.
        if (!v.empty()) return v;
    }
    return Home() + "/" + fallback;
}

bool IsCharDevice(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a character device is accepted as well.
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string BaseName(const std::string& path) {
    std::size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// A built-in serial port exists only when the kernel knows its hardware type.
bool HasKnownUart(const std::string& device) {
    std::ifstream in("/sys/class/tty/" + BaseName(device) + "/type");
    int type = 0;
    // Devices without this file, such as many USB adapters, are therefore kept.
    if (!(in >> type)) return true; // no such information: take the device as it is
    return type != 0;
}

// Matches by the start of the name. "ttyUSB0" does not match, since it differs at the fourth
// letter.
bool IsBuiltInPort(const std::string& device) { return BaseName(device).rfind("ttyS", 0) == 0; }

std::vector<std::string> AdditionalPorts() {
    std::vector<std::string> r;
    {
        // The lock is held only for the copy; the environment is read and split outside it.
        std::lock_guard<std::mutex> g(gPortsLock);
        r = gAdditionalPorts;
    }
    std::string env = EnvOr("TN_SERIAL_PORTS", "");
    std::size_t start = 0;
    while (start < env.size()) {
        std::size_t end = env.find(':', start);
        if (end == std::string::npos) end = env.size();
        // Empty parts are skipped, so "/dev/a::/dev/b" adds two ports.
        if (end > start) r.push_back(env.substr(start, end - start));
        start = end + 1;
    }
    return r;
}

std::vector<std::string> SerialDevices() {
    std::vector<std::string> devices;
    if (DIR* dir = ::opendir("/dev")) {
        while (dirent* d = ::readdir(dir)) {
            const std::string name = d->d_name;
            if (name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
                devices.push_back("/dev/" + name);
        }
        ::closedir(dir);
    }
    // ttyS2 before ttyS10
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        auto split = [](const std::string& s) {
            // Splits a name into its stem and number: "/dev/ttyS10" becomes "/dev/ttyS" and 10. A
            // name without a number gets -1 and sorts before the numbered ones of the same stem.
            std::size_t p = s.find_last_not_of("0123456789") + 1;
            return std::make_pair(s.substr(0, p), p < s.size() ? std::atol(s.c_str() + p) : -1L);
        };
        return split(a) < split(b);
    });
    // Added after the sort, so these ports come last and in the order given. A name that is
    // already present is not added twice.
    for (const std::string& extra : AdditionalPorts())
        if (std::find(devices.begin(), devices.end(), extra) == devices.end()) devices.push_back(extra);
    return devices;
}

// Opens a port for reading and writing, for us alone; -1 when it cannot be had.
int OpenExclusive(const std::string& name) {
    // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
    // O_NONBLOCK keeps open from waiting for a carrier signal.
    int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The lock is advisory: it keeps out only programs that use flock too. It goes away when the
    // descriptor is closed, which is up to the caller.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Printf(const char* format, const std::string& a, const std::string& b = std::string()) {
    std::string out;
    int arg = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            out += arg++ == 0 ? a : b;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

// ---- Names and folders

std::string GetComputerName() {
    char buf[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the string even when
    // the name is cut.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return std::string(buf); // cut at the first NUL
}

std::string GetWin95UserName() {
    passwd pw;
    passwd* result = nullptr;
    char buf[4096];
    // Success with a null result means that the user has no entry, so both have to be tested.
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) != 0 || !result) return "Unknown";
    return result->pw_name;
}

std::string GetWindowsDir() {
    std::string p = detail::ProgramFolder();
    // Drops the final delimiter but leaves a path of one character alone, so that "/" does not
    // become empty.
    if (p.size() > 1) p.pop_back();
    return p;
}

std::string GetWinTempDir() { return detail::WithTrailingDelimiter(EnvOr("TMPDIR", "/tmp")); }

std::string GetWorkingDir() {
    std::string p = detail::CurrentFolder();
    if (p.size() > 1) p.pop_back();
    return p;
}

std::string GetEnvString(const std::string& name) { return EnvOr(name.c_str(), ""); }

std::string GetTempFile(const std::string& prefix) {
    std::string name = GetWinTempDir() + prefix + "XXXXXX.tmp";
    // The 4 is the length of ".tmp", which must stay behind the six X characters. mkstemps
    // replaces these in place and creates the file, which is left empty for the caller to use and
    // delete.
    int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) RaiseLastOSError();
    ::close(fd);
    return name;
}

std::string CreateTempFile(const std::string& folder, const std::string& prefix, const std::string& extension) {
    const std::string base = detail::WithTrailingDelimiter(detail::NormalisePath(folder)) + prefix;
    // Tries 65536 names in order. With the prefix "ab" and the extension ".tmp" the first is
    // "ab0000.tmp" and the 32nd "ab001F.tmp"; the extension must bring its own dot.
    for (unsigned counter = 0; counter <= 0xFFFF; ++counter) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", counter);
        const std::string name = base + digits + extension;
        // Created only when it did not exist, so that two callers never get the same name.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only an existing file is a reason to try the next number. Another error, such as a
        // missing folder, would come back for each name, so it is raised at once.
        if (errno != EEXIST) {
            // errno is saved first because building the message may change it.
            const int err = errno;
            throw Rtl::EInOutError(SysErrorMessage(err), err);
        }
    }
    throw Rtl::EInOutError(SysErrorMessage(EEXIST), EEXIST);
}

std::int32_t GetSpecialFolderPath(int folderId, std::string& path) {
    // Cleared first, so path is empty when the folder is unknown. Only the low byte chooses the
    // folder, which lets callers add flags in the higher bits. Whether the folder exists is not
    // checked.
    path.clear();
    switch (folderId & 0xFF) {
    case CSIDL_DESKTOP: path = UserDir("XDG_DESKTOP_DIR", "Desktop"); break;
    case CSIDL_PERSONAL: path = UserDir("XDG_DOCUMENTS_DIR", "Documents"); break;
    case CSIDL_MYMUSIC: path = UserDir("XDG_MUSIC_DIR", "Music"); break;
    case CSIDL_MYVIDEO: path = UserDir("XDG_VIDEOS_DIR", "Videos"); break;
    case CSIDL_MYPICTURES: path = UserDir("XDG_PICTURES_DIR", "Pictures"); break;
    case CSIDL_TEMPLATES: path = UserDir("XDG_TEMPLATES_DIR", "Templates"); break;
    case CSIDL_APPDATA: path = EnvOr("XDG_CONFIG_HOME", Home() + "/.config"); break;
    case CSIDL_LOCAL_APPDATA: path = EnvOr("XDG_DATA_HOME", Home() + "/.local/share"); break;
    case CSIDL_COMMON_APPDATA: {
        std::string dirs = EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
        // Takes the first folder of the list; without a colon, find returns npos and substr gives
        // the whole text.
        path = dirs.substr(0, dirs.find(':'));
        break;
    }
    case CSIDL_WINDOWS: path = GetWindowsDir(); break;
    case CSIDL_PROGRAM_FILES: path = GetWindowsDir(); break;
    case CSIDL_PROFILE: path = Home(); break;
    default: return E_INVALIDARG;
    }
    return S_OK;
}

std::string SHGetFolderPath(int folderId) {
    std::string path;
    std::int32_t code = GetSpecialFolderPath(folderId, path);
    // Turns the result code into an exception, so callers of this form and of the
    // GetSpecialFolderPath with one argument need not test for an empty path.
    if (code != S_OK) throw Sys::EOleSysError("The parameter is incorrect", code);
    return path;
}

std::string GetSpecialFolderPath(int folderId) { return SHGetFolderPath(folderId); }

std::string GetProgramFilesFoldername() { return detail::WithTrailingDelimiter(SHGetFolderPath(CSIDL_PROGRAM_FILES)); }

std::string GetDriveInfo(const std::string&) { return {}; }

void GetSubstTable(TStrings* list) {
    // The table is left empty, so a caller never sees old entries.
    if (list) list->Clear();
}

// Answers only for files that lie directly in the program folder, using the build data of the
// running program instead of reading the file. An item name not listed here still returns true,
// with an empty value.
bool GetFileVersionData(const std::string& fileName, const std::string& itemName, std::string& value) {
    value.clear();
    char full[PATH_MAX];
    // realpath fails for a file that does not exist. It also resolves links, which is why the
    // program folder is resolved the same way before the two are compared.
    if (!::realpath(detail::NormalisePath(fileName).c_str(), full)) return false;
    const std::string path = full;
    char program[PATH_MAX];
    const std::string folder = detail::ProgramFolder();
    const std::string programFolder =
        ::realpath(folder.c_str(), program) ? detail::WithTrailingDelimiter(program) : folder;
    // For the folder /opt/app/, "/opt/app/tool" passes, but "/opt/app/lib/x" has a further slash
    // and is refused. The slash at the end of the folder keeps "/opt/app2/tool" from matching.
    if (path.rfind(programFolder, 0) != 0 || path.find('/', programFolder.size()) != std::string::npos) return false;
    const std::string name = BaseName(path);
    if (itemName == "FileVersion" || itemName == "ProductVersion")
        value = Sys::BuildVersion();
    else if (itemName == "ProductName")
        value = Sys::ProductName();
    else if (itemName == "OriginalFilename")
        value = name;
    else if (itemName == "InternalName")
        value = name.substr(0, name.find('.'));
    return true;
}

// ---- Serial ports

void SetAdditionalComPorts(const std::vector<std::string>& devices) {
    std::lock_guard<std::mutex> g(gPortsLock);
    // Replaces the earlier list instead of adding to it; an empty vector removes these ports
    // again.
    gAdditionalPorts = devices;
}

std::vector<TPortInfo> GetPortArray(int& count) {
    std::vector<TPortInfo> ports;
    for (const std::string& d : SerialDevices()) {
        TPortInfo p;
        p.Name = d;
        const std::string base = BaseName(d);
        p.Description = base.rfind("ttyUSB", 0) == 0   ? "USB serial port"
                        : base.rfind("ttyACM", 0) == 0 ? "USB modem port"
                        : base.rfind("ttyS", 0) == 0   ? "Serial port"
                                                       : "Terminal device";
        ports.push_back(std::move(p));
    }
    // The same number as the size of the returned vector.
    count = static_cast<int>(ports.size());
    return ports;
}

TCPSStatus ProbeComPort(const std::string& name, bool useDefaultConfig, bool& isRS232) {
    // Set before the first return, so it is false whenever a status other than cpsOk comes back.
    isRS232 = false;
    // With the default configuration the port is only looked up, not opened, so a port in use by
    // another program still passes. Otherwise it must open, be free to lock and answer as a
    // terminal.
    if (useDefaultConfig) {
        if (!IsCharDevice(name)) return cpsCantGetConfig;
    } else {
        int fd = OpenExclusive(name);
        if (fd < 0) return cpsUnableToOpenPort;
        termios t;
        const bool ok = ::tcgetattr(fd, &t) == 0;
        ::close(fd);
        if (!ok) return cpsCantGetConfig;
    }
    // A built-in port without hardware still gives cpsOk but leaves isRS232 false, so callers have
    // to test both.
    isRS232 = !IsBuiltInPort(name) || HasKnownUart(name);
    return cpsOk;
}

void GetComPortNames(TStrings* list, bool useDefaultConfig) {
    if (!list) return;
    list->BeginUpdate();
    try {
        list->Clear();
        int count = 0;
        for (const TPortInfo& p : GetPortArray(count)) {
            bool rs232 = false;
            if (ProbeComPort(p.Name, useDefaultConfig, rs232) == cpsOk && rs232) list->Add(p.Name);
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the way out by exception too, or the list would stay
        // in its updating state.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

void GetComPortNamesFromRegistry(TStrings* list) {
    if (!list) return;
    list->BeginUpdate();
    try {
        list->Clear();
        LogStr += "  /sys/class/tty\r";
        // The built-in ports the kernel found hardware for.
        const std::string builtIn = "/sys/class/tty";
        // The folder is opened only to learn whether it can be read and is closed at once; the
        // names come from SerialDevices.
        if (DIR* d = ::opendir(builtIn.c_str())) {
            ::closedir(d);
            LogStr += Printf("  %s opened%s", builtIn, "\r");
            for (const std::string& dev : SerialDevices())
                if (IsBuiltInPort(dev) && HasKnownUart(dev)) {
                    list->Add(dev);
                    LogStr += Printf("    %s%s", dev, "\r");
                }
        } else {
            LogStr += Printf("  Unable to open %s%s", builtIn, "\r");
        }
        // Every serial device.
        const std::string all = "/dev";
        if (DIR* d = ::opendir(all.c_str())) {
            ::closedir(d);
        } else {
            LogStr += Printf("  Unable to open %s", all);
            // This return skips the end of the function, so the update has to be closed here.
            list->EndUpdate();
            return;
        }
        LogStr += Printf("  %s opened%s", all, "\r");
        for (const std::string& dev : SerialDevices()) {
            // The second pass meets the built-in ports again: those without hardware are left out,
            // and those added by the first pass are found by the test below.
            if (IsBuiltInPort(dev) && !HasKnownUart(dev)) continue;
            LogStr += "    " + dev;
            // IndexOf may ignore case, depending on the list, while device names differ by case,
            // so the entry found is compared exactly as well.
            if (list->IndexOf(dev) >= 0 && list->Get(list->IndexOf(dev)) == dev) {
                LogStr += " already in list\r";
            } else {
                list->Add(dev);
                LogStr += " added\r";
            }
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

// Lists the known ports, including those that cannot be opened. The object slot of an entry tells
// them apart: 1 for a usable port, 0 for the others.
void GetAvailableComPorts(TStrings* list) {
    if (!list) return;
    list->BeginUpdate();
    try {
        list->Clear();
        LogStr += "CommPorts\r";
        TStringList* ports = New<TStringList>();
        try {
            // Asks with the default configuration, so no port is opened yet and busy ports stay in
            // the list; the loop below opens them one by one.
            GetComPortNames(ports, true);
            LogStr += Printf("  %d Different CommPorts Found in Registry%s", std::to_string(ports->Count()), "\r");
            LogStr += "Opening Ports as a File\r";
            for (int i = 0; i < ports->Count(); ++i) {
                const std::string name = ports->Get(i);
                LogStr += "    " + name + ": ";
                std::intptr_t available = 0;
                int fd = OpenExclusive(name);
                if (fd < 0) {
                    LogStr += " Not lAvailable - INVALID_HANDLE_VALUE\r";
                } else {
                    termios t;
                    // A descriptor alone is not enough: the device must also answer as a terminal
                    // and, if built in, have known hardware.
                    if (::tcgetattr(fd, &t) == 0 && (!IsBuiltInPort(name) || HasKnownUart(name))) {
                        available = 1;
                        LogStr += "PST_RS232\r";
                    } else {
                        LogStr += Printf("dwProviderSubType: %d%s", "0", "\r");
                    }
                    ::close(fd);
                }
                // The number is stored in place of a pointer. It must be cast back to an integer
                // and never followed or freed as an object.
                list->AddObject(name, reinterpret_cast<TObject*>(available));
            }
        } catch (...) {
            // The inner handler frees the temporary list and the outer one ends the update, so
            // both happen when something throws in the loop.
            ports->Free();
            throw;
        }
        ports->Free();
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

std::string ExpandShortPathName(const std::string& shortName) {
    char full[PATH_MAX];
    // Gives the absolute path with links and ".." resolved. A path that cannot be resolved, for
    // instance because the file does not exist, comes back as it was passed.
    if (::realpath(detail::NormalisePath(shortName).c_str(), full)) return full;
    return shortName;
}

bool OSCheck(bool flag) {
    // Reports the last system error, so call it right after the operation it checks, before
    // another call can change that error.
    if (!flag) RaiseLastOSError();
    return flag;
}

} // namespace BaseRuntime::QblWin95
