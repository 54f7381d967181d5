#include "foundation/util/system/tcFiles.h"

#include "foundation/util/memory/tcMemoryMap.h"
#include "foundation/util/system/tcWindows.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Random.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BaseRuntime::tcFiles {

namespace fs = std::filesystem;

bool GetFileExists(const std::string& fileName) { return tcWindows::GetFileInfo(fileName).Exists; }

std::int64_t GetFileSize(const std::string& fileName) { return tcWindows::GetFileInfo(fileName).Size; }

bool GetDirectoryExists(const std::string& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec);
}

std::int32_t CountSubdirectories(const std::string& dir) {
    std::error_code ec;
    std::int32_t count = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) ++count;
    return count;
}

std::string FileAsString(const std::string& fileName) {
    auto map = CotcMemoryMap::CreateInstance(fileName, true); // a missing or empty file raises here
    if (!map->GetIsValid() || map->GetSize() <= 0) return {};
    return std::string(static_cast<const char*>(map->GetData()), static_cast<std::size_t>(map->GetSize()));
}

bool StringToFile(const std::string& fileName, const std::string& s) {
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

namespace {
// Names from configuration files may use "\" as well.
fs::path Expanded(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    std::error_code ec;
    fs::path p = fs::absolute(s, ec);
    return ec ? fs::path(s) : p.lexically_normal();
}
} // namespace

bool FilenamesMatch(const std::string& a, const std::string& b) {
    if (Expanded(a) == Expanded(b)) return true;
    std::error_code ec;
    return fs::equivalent(Expanded(a), Expanded(b), ec) && !ec;
}

std::string FindFile(std::span<const std::string> names, std::span<const std::string> dirs) {
    for (const std::string& name : names)
        for (const std::string& dir : dirs) {
            const std::string candidate = (Expanded(dir) / name).lexically_normal().string();
            if (GetFileExists(candidate)) return candidate;
        }
    return {};
}

std::string GetLongFilename(const std::string& fileName) {
    std::error_code ec;
    if (fileName.empty() || !fs::exists(Expanded(fileName), ec)) return fileName;
    return Expanded(fileName).string();
}

std::string ProgramPath() {
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) path = exe.parent_path().string() + "/";
    });
    return path;
}

bool SetFileReadOnly(const std::string& fileName, bool readOnly) {
    struct stat st {};
    if (!GetFileExists(fileName) || ::stat(fileName.c_str(), &st) != 0) return false;
    const bool isReadOnly = (st.st_mode & S_IWUSR) == 0;
    if (isReadOnly == readOnly) return true;
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    return ::chmod(fileName.c_str(), mode & 07777) == 0;
}

std::string GetNewFileName(const std::string& dir, const std::string& ext) {
    static constexpr char chars[] = "0123456789BCDFGHJKLMNPQRSTVWXYZ$%'-_@~`!(){}^#&+,;=[]";
    static_assert(sizeof chars - 1 == 53);
    for (;;) {
        std::string name;
        for (int i = 0; i < 8; ++i) name += chars[Rtl::Random(53)];
        name += "." + ext;
        std::error_code ec;
        if (!fs::exists(Expanded(dir) / name, ec) && !ec) return name;
    }
}

std::string GetTemporaryFileName() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (!GetDirectoryExists(folder)) return {};
    return (Expanded(folder) / GetNewFileName(folder, "TMP")).string();
}

std::string TrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return (fs::path(data) / "Trash").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : "/") / ".local" / "share" / "Trash").string();
}

namespace {

// Percent-encodes what the trash's information file may not hold plainly.
std::string UrlPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

// Moves the file or folder into the trash with its information file (the desktop's trash layout).
bool MoveToTrash(const fs::path& item) {
    std::error_code ec;
    const fs::path trash = TrashFolder();
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    if (!fs::is_directory(trash / "files", ec) || !fs::is_directory(trash / "info", ec)) return false;
    // A name that neither part of the trash holds yet; the information file is made first and exclusively.
    const std::string base = item.filename().string();
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const fs::path info = trash / "info" / (name + ".trashinfo");
        if (fs::exists(trash / "files" / name, ec)) continue;
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const std::string text = "[Trash Info]\nPath=" + UrlPath(item.string()) +
                                 "\nDeletionDate=" + Rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", Rtl::Now()) + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        const fs::path target = trash / "files" / name;
        if (written) {
            fs::rename(item, target, ec);
            if (ec == std::errc::cross_device_link) {
                // Another file system: copied into the trash, then removed here.
                ec.clear();
                fs::copy(item, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
                if (!ec) fs::remove_all(item, ec);
            }
            if (!ec) return true;
        }
        fs::remove(info, ec);
        return false;
    }
    return false;
}

void DeleteForGood(const fs::path& item) {
    std::error_code ec;
    const auto status = fs::symlink_status(item, ec);
    if (ec) return;
    if (fs::is_directory(status)) {
        for (fs::directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec)) DeleteForGood(it->path());
        fs::remove(item, ec);
        return;
    }
    // Read-only files go as well (and hidden ones have no attribute to clear here).
    if (fs::is_regular_file(status))
        fs::permissions(item, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(item, ec);
}

} // namespace

void TrashFile(const std::string& fileName, bool useRecycleBin) {
    std::string name = fileName;
    while (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    const fs::path item = Expanded(name);
    if (useRecycleBin) {
        std::error_code ec;
        if (name.empty() || !fs::exists(fs::symlink_status(item, ec)) || !MoveToTrash(item))
            throw EtcFile("Could not delete file.");
        return;
    }
    DeleteForGood(item);
}

} // namespace BaseRuntime::tcFiles
