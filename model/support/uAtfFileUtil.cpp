/*
 * Finds, dates, reads and writes the files of a set and walks their text line by line. FindBeside
 * swaps the extension and searches the folder only when the exact name is not there. TLineCursor
 * hands out views without copying, so the text must outlive both the cursor and its lines. Failed
 * reads and writes raise errors, while failed lookups give an empty name or the no-date value.
 */
#include "model/support/uAtfFileUtil.h"

#include "model/support/intImpExpABT.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BaseModelSupport::uAtfFileUtil {

namespace {

std::size_t NameStart(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool IsRegularFile(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded; other bytes must be equal. The tests below 128 come
        // first, so bytes of multi-byte characters never reach tolower.
        if (x != y && !(x < 128 && y < 128 && std::tolower(x) == std::tolower(y))) return false;
    }
    return true;
}

[[noreturn]] void RaiseIO(const std::string& what, const std::string& fileName, int error) {
    throw Rtl::EInOutError(what + " \"" + fileName + "\": " + std::strerror(error), error);
}

} // namespace

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
    const std::size_t start = NameStart(fileName);
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the name part belongs to a folder: "/a.b/c" with ".abt" becomes "/a.b/c.abt".
    if (dot == std::string::npos || dot < start) return fileName + ext;
    return fileName.substr(0, dot) + ext;
}

std::string ExpandFileName(const std::string& fileName) {
    std::string path = fileName;
    if (path.empty() || path[0] != '/') {
        std::vector<char> buffer(4096);
        if (::getcwd(buffer.data(), buffer.size())) path = std::string(buffer.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        const std::size_t j = std::min(path.find('/', i), path.size());
        const std::string part = path.substr(i, j - i);
        if (part == "..") {
            // At the root ".." has nothing to drop and is ignored. From the folder "/data/set",
            // "../x/./y" gives "/data/x/y".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string result;
    for (const std::string& p : parts) result += "/" + p;
    return result.empty() ? "/" : result;
}

std::string FindBeside(const std::string& fileName, const std::string& ext) {
    const std::string exact = ChangeFileExt(fileName, ext);
    if (IsRegularFile(exact)) return exact;
    const std::size_t start = NameStart(exact);
    const std::string folder = start == 0 ? std::string(".") : exact.substr(0, start);
    const std::string wanted = exact.substr(start);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (SameIgnoringCase(name, wanted) && IsRegularFile(exact.substr(0, start) + name)) matches.push_back(name);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    // readdir gives names in no fixed order; sorting makes the choice repeatable when "RUN.abt"
    // and "Run.abt" both match.
    std::sort(matches.begin(), matches.end());
    return exact.substr(0, start) + matches.front();
}

Rtl::TDateTime FileDate(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return AbtNoDate;
    std::time_t seconds = st.st_mtim.tv_sec;
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return AbtNoDate;
    // The older platform's file dates count in steps of two seconds.
    const double localSeconds = std::floor((static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff)) / 2) * 2;
    // 25569 is the day number of 1 January 1970 in a TDateTime, and a day has 86400 seconds: local
    // second 43201 is cut to 43200 and gives 25569.5.
    return 25569.0 + localSeconds / 86400.0;
}

std::string ReadWholeFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseIO("Cannot open file", fileName, errno);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came, which is no failure of the file,
            // so it is tried again.
            if (errno == EINTR) continue;
            // close may change errno, so the cause of the failed read is kept first.
            const int error = errno;
            ::close(fd);
            RaiseIO("Cannot read file", fileName, error);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes) {
    std::FILE* out = std::fopen(fileName.c_str(), "wb");
    if (!out) RaiseIO("Cannot create file", fileName, errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fwrite may only fill a buffer, so a full disk can show up as late as fclose; both results
    // count. fclose can change errno, so the value left by the write is saved before it.
    const int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) RaiseIO("Cannot write file", fileName, written ? errno : error);
}

bool TLineCursor::Next(std::string_view& line) {
    if (FPos >= FText.size()) return false;
    std::size_t end = FPos;
    while (end < FText.size() && FText[end] != '\r' && FText[end] != '\n') ++end;
    line = FText.substr(FPos, end - FPos);
    // Without the CR LF case a pair would yield an extra empty line: "a\r\n\nb" gives "a", an
    // empty line and "b". FPos may end one past the text, hence the >= at the top.
    if (end < FText.size() && FText[end] == '\r' && end + 1 < FText.size() && FText[end + 1] == '\n') FPos = end + 2;
    else FPos = end + 1;
    return true;
}

std::size_t TLineCursor::Count(std::string_view text) {
    TLineCursor cursor(text);
    std::string_view line;
    std::size_t n = 0;
    while (cursor.Next(line)) ++n;
    return n;
}

void WriteSideFiles(const std::string& fileName, const std::string& imageBytes) {
    const std::string newest = fileName + "-a.iff";
    const std::string earlier = fileName + "-b.iff";
    // The earlier image is kept until someone removes it: the move never replaces it.
    if (::renameat2(AT_FDCWD, newest.c_str(), AT_FDCWD, earlier.c_str(), RENAME_NOREPLACE) != 0 && errno == EINVAL) {
        // EINVAL means the file system does not support RENAME_NOREPLACE; this existence check
        // then takes its place.
        struct stat st {};
        if (::stat(earlier.c_str(), &st) != 0) (void)::rename(newest.c_str(), earlier.c_str());
    }
    // Must follow the move, because writing truncates the "-a.iff" file. After three saves, the
    // first image is in "-b.iff", the second is overwritten and the third is in "-a.iff".
    WriteWholeFile(newest, imageBytes);
}

std::string BaseNameOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // The folder is already cut off, so its dots do not count: "/d.1/run.2.abt" gives "run.2".
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

} // namespace BaseModelSupport::uAtfFileUtil
