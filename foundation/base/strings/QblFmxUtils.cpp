/*
 * Copies, moves, finds, measures and starts files through direct POSIX calls. The routines that
 * reach the file system first bring a name to "/" form with NormalisePath or Expand, so callers
 * may pass either slash. MoveFile falls back on CopyFile, and FindPath builds on the name that
 * ExistOnPath leaves in its output argument. CopyFile, MoveFile and FileDateTime raise EOSError on
 * failure, whereas DirectoryExists, ExistOnPath, HasAttr and GetFileSize answer false or -1. No
 * state is kept between calls, but relative names depend on the current folder at the time of the
 * call.
 */
#include "foundation/base/strings/QblFmxUtils.h"

#include "foundation/base/strings/FileSupport.h"
#include "foundation/base/strings/QblStrings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/OSError.h"
#include "platform/sys/Spawn.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BaseRuntime::QblFmxUtils {

using namespace Rtl;

namespace {

// The OS error of the copy and move routines: the system's text, then the user message.
[[noreturn]] void RaiseOSError(int code, const std::string& userMessage) {
    throw EOSError(Sys::OSErrorText(code) + "\r\nUser message: " + userMessage, code);
}

// Owns one descriptor and closes it on scope exit, so the throws in CopyFile leak nothing. It must
// not be copied: both copies would close the same descriptor.
struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

// CurrentFolder is joined without adding a slash, so it has to end with one. An empty name stays
// empty, and "." or ".." parts are not resolved here.
std::string Expand(const std::string& name) {
    std::string n = detail::NormalisePath(name);
    if (!n.empty() && n[0] != '/') n = detail::CurrentFolder() + n;
    return n;
}

// Follows symbolic links, so a dangling link counts as missing. A folder counts as existing, and a
// stat that fails for lack of access counts as missing.
bool Exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

// Looks for "/" only, so the path must be normalised first: "/a/b.txt" gives "b.txt", and "/a/"
// gives an empty name.
std::string FileNameOf(const std::string& path) {
    std::size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

} // namespace

void CopyFile(const std::string& source, const std::string& dest) {
    const std::string src = detail::NormalisePath(source);
    std::string dst = Expand(dest);
    struct stat dstStat;
    if (::stat(dst.c_str(), &dstStat) == 0 && S_ISDIR(dstStat.st_mode))
        dst = detail::WithTrailingDelimiter(dst) + FileNameOf(src);
    TFd in, out;
    in.fd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        // Saved before the message is built, because the calls that format it may change errno.
        const int err = errno;
        RaiseOSError(err, Format(Messages::FOpenError, src, SysErrorMessage(err)));
    }
    struct stat st;
    // Taken from the open descriptor, so the times and mode set at the end belong to the very file
    // whose data is read.
    if (::fstat(in.fd, &st) != 0) RaiseLastOSError();
    // Creating the destination would empty the source when both name the same file.
    if (::stat(dst.c_str(), &dstStat) == 0 && dstStat.st_dev == st.st_dev && dstStat.st_ino == st.st_ino)
        RaiseOSError(EINVAL, Format(Messages::FCreateError, dst, "Cannot copy a file onto itself"));
    out.fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out.fd < 0) {
        const int err = errno;
        RaiseOSError(err, Format(Messages::FCreateError, dst, SysErrorMessage(err)));
    }
    std::vector<char> buffer(8192);
    for (;;) {
        ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseLastOSError();
        // A write may take only part of the block, so the loop goes on from done until all n bytes
        // are out. An interrupted write leaves done unchanged and is repeated.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) RaiseLastOSError();
            done += w;
        }
        // A block that does not fill the buffer is the last. A file of 16384 bytes gives two full
        // blocks, then a read of 0, which skips the write loop and ends here.
        if (static_cast<std::size_t>(n) < buffer.size()) break;
    }
    // The times must follow the last write, which would set the modification time anew. The mode
    // comes after the data too, since writing can clear the set-user-ID and set-group-ID bits.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.fd, times) != 0) RaiseLastOSError();
    if (::fchmod(out.fd, st.st_mode & 07777) != 0) RaiseLastOSError();
}

void MoveFile(const std::string& source, const std::string& dest, bool copyIfRenameFails) {
    const std::string src = detail::NormalisePath(source);
    const std::string dst = Expand(dest);
    // A rename never replaces a file here, as on the platform this comes from.
    int rc = ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // file systems without that flag
        if (Exists(dst)) errno = EEXIST;
        else rc = ::rename(src.c_str(), dst.c_str());
    }
    if (rc == 0) return;
    // Kept before the stat below, which may overwrite errno; the error raised must be that of the
    // rename.
    const int err = errno;
    struct stat st;
    const bool readOnly = ::stat(src.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
    if (readOnly) RaiseOSError(err, "Cannot move file " + source);
    if (!copyIfRenameFails) RaiseOSError(err, "Can't rename " + source + ". The file " + dest + " already exists!");
    CopyFile(src, dst);
    // Reached only when CopyFile has returned normally; if it throws, the source stays in place.
    if (::unlink(src.c_str()) != 0) RaiseLastOSError();
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(detail::NormalisePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ExistOnPath(const std::string& fileName, std::string& fullName) {
    // Set before any search, so the caller gets the name as given both when nothing is found and
    // when that name itself exists. FindPath relies on this.
    fullName = fileName;
    if (fileName.empty()) return false;
    const std::string name = detail::NormalisePath(fileName);
    if (Exists(name)) return true;
    std::string candidate = detail::ProgramFolder() + name;
    if (Exists(candidate)) {
        fullName = candidate;
        return true;
    }
    // An unset PATH is searched like an empty one. In "/usr/bin::/bin" the empty part between the
    // colons is skipped rather than taken as the current folder.
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find_first_of(";:", start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) continue;
        candidate = detail::WithTrailingDelimiter(detail::NormalisePath(folder)) + name;
        if (Exists(candidate)) {
            fullName = candidate;
            return true;
        }
    }
    return false;
}

std::string FindPath(const std::string& fileName) {
    std::string full;
    ExistOnPath(fileName, full);
    char buf[PATH_MAX];
    // realpath resolves links and ".." but fails for a name that does not exist; then the name is
    // only made absolute by Expand.
    if (::realpath(detail::NormalisePath(full).c_str(), buf)) return buf;
    return Expand(full);
}

std::int32_t GetFileSize(const std::string& fileName) {
    const std::string name = Expand(fileName);
    const std::size_t slash = name.rfind('/');
    // Without a slash, npos + 1 wraps to 0, so folder is empty and pattern is the whole name.
    const std::string folder = name.substr(0, slash + 1), pattern = name.substr(slash + 1);
    std::string found;
    if (pattern.find_first_of("*?") == std::string::npos) {
        found = name;
    } else if (DIR* d = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            // "*.*" is handled apart because fnmatch would demand a dot, while here it must also
            // match a name such as "README". Case is ignored for wildcards only; a plain name is
            // looked up as written.
            if (n != "." && n != ".." && (pattern == "*.*" || ::fnmatch(pattern.c_str(), n.c_str(), FNM_CASEFOLD) == 0))
                names.push_back(n);
        }
        ::closedir(d);
        if (names.empty()) return -1;
        // readdir gives no fixed order, so the smallest name by byte value is taken to make the
        // result repeatable.
        found = folder + *std::min_element(names.begin(), names.end());
    } else {
        return -1;
    }
    struct stat st;
    // A symbolic link is measured itself, not its target. Folders give 0, and sizes beyond 32 bits
    // are capped: a 3 GB file gives 2147483647.
    if (::lstat(found.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
}

TDateTime FileDateTime(const std::string& fileName) {
    struct stat st;
    if (::stat(detail::NormalisePath(fileName).c_str(), &st) != 0) RaiseLastOSError();
    return detail::UnixTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// True only when all bits of the mask are set, so a mask of 0 is true for any entry that exists. A
// read-only regular file ".x" has 0x01 + 0x02 + 0x20 = 0x23: mask 0x03 matches, mask 0x11 does
// not. A symbolic link is judged itself and can only be hidden.
bool HasAttr(const std::string& fileName, std::uint16_t attributeMask) {
    const std::string name = detail::NormalisePath(fileName);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return false;
    std::uint16_t attrs = 0;
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) attrs |= faReadOnly;
    const std::string base = FileNameOf(name);
    if (!base.empty() && base[0] == '.') attrs |= faHidden;
    if (S_ISDIR(st.st_mode)) attrs |= faDirectory;
    else if (S_ISREG(st.st_mode)) attrs |= faArchive;
    else if (!S_ISLNK(st.st_mode)) attrs |= faSysFile;
    return (attrs & attributeMask) == attributeMask;
}

int ExecuteFile(const std::string& file, const std::string& parameters, const std::string& defaultDir,
                std::uint16_t) {
    const std::string name = detail::NormalisePath(file);
    Sys::SpawnRequest r;
    r.WorkDir = detail::NormalisePath(defaultDir);
    struct stat st;
    const bool found = ::stat(name.c_str(), &st) == 0;
    // The regular-file test is needed because folders carry the execute bit too. Everything that
    // fails these tests, a missing file included, goes to xdg-open.
    if (found && S_ISREG(st.st_mode) && ::access(name.c_str(), X_OK) == 0) {
        r.Argv = Sys::SplitCommandLine(parameters);
        // The program goes in front of its arguments as argument 0; "./" makes a bare name a path
        // in the current folder.
        r.Argv.insert(r.Argv.begin(), name.find('/') == std::string::npos ? "./" + name : name);
    } else {
        r.Argv = {"xdg-open", name};
    }
    try {
        const pid_t pid = Sys::Spawn(r);
        // The child is waited for on a detached thread, so the caller gets its answer without
        // waiting for the exit. Exceptions are swallowed there because one leaving the thread
        // would terminate the process.
        std::thread([pid] {
            try {
                Sys::WaitForExit(pid);
            } catch (...) {
            }
        }).detach();
        return 42;
    } catch (const EOSError& e) {
        switch (e.ErrorCode) {
        case ENOTDIR: return 3;
        case EACCES: return 5;
        case ENOMEM: return 8;
        default: return 2;
        }
    }
}

int GetFileLineCount(const std::string& fileName) {
    const std::string name = detail::NormalisePath(fileName);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        const int err = errno;
        throw Rtl::EInOutError(SysErrorMessage(err), err);
    }
    int lines = 0;
    bool open = false; // characters after the last line end
    char buf[8192];
    std::size_t n;
    // Kept across blocks, so a CR LF split between two reads still counts once. For "a\r\nb" CR
    // counts 1, LF is skipped, and the open "b" adds 1, giving 2. An empty file gives 0.
    char prev = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\n') {
                if (prev != '\r') ++lines; // CR LF is one line end
                open = false;
            } else if (c == '\r') {
                ++lines;
                open = false;
            } else {
                open = true;
            }
            prev = c;
        }
    }
    const bool failed = std::ferror(f) != 0;
    // Read before fclose, which may change errno.
    const int err = errno;
    std::fclose(f);
    if (failed) throw Rtl::EInOutError(SysErrorMessage(err), err);
    return lines + (open ? 1 : 0);
}

std::string RemoveExtension(const std::string& text) { return QblStrings::RemoveExtension(text); }

std::string UnixDir(const std::string& path) {
    std::string r = path;
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

std::string Win95Dir(const std::string& path) {
    std::string r = path;
    std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// Any value but fsUnix gives backslashes. Just one trailing delimiter is cut, so "a//" becomes
// "a/".
std::string CleanDir(const std::string& path, TFileSystem fileSystem) {
    std::string r = fileSystem == TFileSystem::fsUnix ? UnixDir(path) : Win95Dir(path);
    if (!r.empty() && (r.back() == '/' || r.back() == '\\')) r.pop_back();
    return r;
}

} // namespace BaseRuntime::QblFmxUtils
