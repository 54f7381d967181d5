/*
 * Appends request chunks to numbered IFF files in a log folder. Setting the folder reads its
 * index, derives the current file name from the number there and opens or creates that file; from
 * then on chunks are turned into bytes and written at the end, with the size field at the front
 * rewritten after each successful write. When a chunk would reach the size limit, the file is
 * closed, the index is advanced and the same read-and-open path runs again. The private helpers
 * take no lock themselves and rely on their callers holding the one shared by the whole unit.
 */
#include "objectserver/server/haldLog.h"

#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor4 {

namespace {

// The unit's lock: every command log operation, and the creation of the process's log, take it.
std::recursive_mutex& UnitLock()
{
    static std::recursive_mutex lock;
    return lock;
}

constexpr char HeaderMagic[] = "CAT ";
constexpr char TypeMagic[] = "SLOG";
// The size field counts what follows the first 8 bytes, so a file without chunks has 4 (the type
// "SLOG") and is 12 bytes long.
constexpr std::uint32_t EmptySize = 4;

// Highest byte first, as IFF sizes are stored: 260 (0x00000104) becomes 00 00 01 04.
void PutBigEndian(std::uint32_t value, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// Writes at the handle's current position. A write may take fewer bytes than asked, so the loop
// goes on with the rest, and an interrupted call is repeated.
bool WriteAllAt(int handle, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(handle, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reaching the end of the file early counts as failure, which is how a file shorter than its
// 12-byte header is found out.
bool ReadAll(int handle, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(handle, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The log holds request data: its files are the owner's alone, whatever the process's umask.
constexpr mode_t FileMode = 0600;
constexpr mode_t FolderMode = 0700;

// The mode given to open applies only when the file is created and is cut by the umask, hence the
// fchmod before any text is written. A failing close raises too, since it can report a write error
// that came late.
void WriteTextFile(const std::string& fileName, const std::string& text)
{
    const int handle = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FileMode);
    const bool written = handle >= 0 && ::fchmod(handle, FileMode) == 0 && WriteAllAt(handle, text.data(), text.size());
    if (handle >= 0 && ::close(handle) != 0) throw Rtl::EInOutError("Could not write \"" + fileName + "\"");
    if (!written) throw Rtl::EInOutError("Could not write \"" + fileName + "\"");
}

// The log's own file names: "index" and eight hexadecimal digits with ".iff".
bool IsLogFileName(const std::string& name)
{
    if (name == "index") return true;
    // In "0000001A.iff" the first character that is no hexadecimal digit is the dot at position 8;
    // in "0000001G.iff" it is the G at 7, so that name is not matched.
    if (name.size() != 12 || name.compare(8, 4, ".iff") != 0) return false;
    return name.find_first_not_of("0123456789ABCDEFabcdef") == 8;
}

// A log folder made earlier with wider rights is narrowed to the owner's, and so are the log's files in it
// (links are left alone).
void MakePrivate(const std::string& folder)
{
    // Masking can take rights away but adds none: a folder with 0755 becomes 0700, a file with
    // 0644 becomes 0600.
    struct stat info{};
    if (::stat(folder.c_str(), &info) == 0 && (info.st_mode & 077) != 0) ::chmod(folder.c_str(), info.st_mode & FolderMode);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (!IsLogFileName(entry.path().filename().string())) continue;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) == 0) continue;
        ::chmod(path.c_str(), info.st_mode & FileMode);
    }
}

// The whole text as a decimal integer (surrounding white space allowed); -1 when it is not one.
std::int64_t DecimalOrMinusOne(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return -1;
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string digits = text.substr(first, last - first + 1);
    std::size_t at = 0;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        at = 1;
    }
    // At most ten digits are read, so the sum stays far inside 64 bits before it is compared with
    // the 32-bit maximum. Leading zeros count towards the ten.
    if (at >= digits.size() || digits.size() - at > 10) return -1;
    std::int64_t value = 0;
    for (; at < digits.size(); ++at) {
        if (digits[at] < '0' || digits[at] > '9') return -1;
        value = value * 10 + (digits[at] - '0');
    }
    if (value > 0x7FFFFFFF) return -1;
    // "-5" comes back as -5, so a caller that wants a number from 0 must test for below zero, not
    // just for -1.
    return negative ? -value : value;
}

} // namespace

ThaldCommandLog::ThaldCommandLog(std::uint32_t sizeLimit) : FSizeLimit(sizeLimit) {}

ThaldCommandLog::~ThaldCommandLog()
{
    std::lock_guard<std::recursive_mutex> guard(UnitLock());
    CloseFile();
}

bool ThaldCommandLog::IsOpen()
{
    return FOpen;
}

// Clearing the directory as well makes the next SetDirectory with the same path read the index
// again instead of taking it as already known.
void ThaldCommandLog::Reset()
{
    CloseFile();
    FDirectory.clear();
    FIndexFile.clear();
    FCurrentFile.clear();
    FFileNumber = -1;
    FSize = 0;
}

void ThaldCommandLog::SetDirectory(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(UnitLock());
    CloseFile();
    // The stored form ends in a slash. Given "logs/" twice, the second call just reopens the
    // current file; given "logs" again, the texts differ and the index is read anew.
    if (path != FDirectory) {
        CloseFile();
        FDirectory = path;
        if (FDirectory.empty() || FDirectory.back() != '/') FDirectory += '/';
        ReadIndex();
    }
    OpenFile();
}

// Makes the folder and an index of "0" where they are missing, then takes the file number from the
// index. Reading it back even after writing it keeps one path for a first start, a later start and
// a roll-over.
void ThaldCommandLog::ReadIndex()
{
    try {
        namespace fs = std::filesystem;
        FIndexFile = FDirectory + "index";
        std::error_code ec;
        if (!fs::is_directory(FDirectory, ec)) {
            fs::create_directories(FDirectory, ec);
            if (!fs::is_directory(FDirectory, ec))
                throw Rtl::EInOutError("Could not create log directory \"" + FDirectory + "\"");
            ::chmod(FDirectory.c_str(), FolderMode);
            WriteTextFile(FIndexFile, "0");
        } else if (!fs::exists(FIndexFile, ec)) {
            MakePrivate(FDirectory);
            WriteTextFile(FIndexFile, "0");
        } else {
            MakePrivate(FDirectory);
            ::chmod(FIndexFile.c_str(), FileMode);
        }
        std::ifstream in(FIndexFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::int64_t number = DecimalOrMinusOne(text.str());
        if (number < 0) throw Rtl::EInOutError("Control file full of garbage.");
        FFileNumber = static_cast<std::int32_t>(number);
        char name[16];
        // Index 26 names the file "0000001A.iff"; the twelve characters and the terminator fit the
        // buffer.
        std::snprintf(name, sizeof name, "%08X.iff", static_cast<unsigned>(FFileNumber));
        FCurrentFile = FDirectory + name;
    } catch (...) {
        // A half-set state must not outlive the error: the log ends up closed and without a
        // directory, and AppendChunk does nothing until SetDirectory succeeds.
        Reset();
        throw;
    }
}

// Failure is not raised here but shows in FOpen staying false. An existing file is continued only
// if its header and length agree; otherwise it is left as it is.
void ThaldCommandLog::OpenFile()
{
    if (FOpen || FCurrentFile.empty()) return;
    struct stat info{};
    if (::stat(FCurrentFile.c_str(), &info) == 0) {
        const int handle = ::open(FCurrentFile.c_str(), O_RDWR | O_CLOEXEC);
        if (handle < 0) return;
        ::fchmod(handle, FileMode);
        unsigned char header[12];
        bool valid = ReadAll(handle, header, sizeof header) && std::memcmp(header, HeaderMagic, 4) == 0 &&
                     std::memcmp(header + 8, TypeMagic, 4) == 0;
        std::uint32_t size = 0;
        if (valid) {
            size = (std::uint32_t(header[4]) << 24) | (std::uint32_t(header[5]) << 16) |
                   (std::uint32_t(header[6]) << 8) | std::uint32_t(header[7]);
            // The length must be exactly the size field plus 8, for example 112 bytes for a size
            // of 104. The seek to the end matters because Append writes at the current position.
            valid = std::uint64_t(info.st_size) == std::uint64_t(size) + 8 && ::lseek(handle, 0, SEEK_END) >= 0;
        }
        if (!valid) {
            ::close(handle);
            return;
        }
        FHandle = handle;
        FSize = size;
        FOpen = true;
        return;
    }
    // O_EXCL makes the call fail if something has taken the name since the stat, rather than
    // writing a header over it.
    const int handle = ::open(FCurrentFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (handle < 0) return;
    ::fchmod(handle, FileMode);
    unsigned char header[12];
    std::memcpy(header, HeaderMagic, 4);
    PutBigEndian(EmptySize, header + 4);
    std::memcpy(header + 8, TypeMagic, 4);
    if (!WriteAllAt(handle, header, sizeof header)) {
        ::close(handle);
        ::unlink(FCurrentFile.c_str());
        return;
    }
    FHandle = handle;
    FSize = EmptySize;
    FOpen = true;
}

// The field lies at offset 4, after "CAT ". The position goes back to the end even when the write
// failed, or the next chunk would land inside the file.
bool ThaldCommandLog::WriteSizeField()
{
    unsigned char field[4];
    PutBigEndian(FSize, field);
    const bool ok = ::lseek(FHandle, 4, SEEK_SET) == 4 && WriteAllAt(FHandle, field, sizeof field);
    return ::lseek(FHandle, 0, SEEK_END) >= 0 && ok;
}

void ThaldCommandLog::CloseFile()
{
    if (!FOpen) return;
    WriteSizeField();
    ::close(FHandle);
    FHandle = -1;
    FOpen = false;
}

bool ThaldCommandLog::Append(const std::string& bytes, bool mayRollOver)
{
    // Added in 64 bits so the sum cannot wrap. The bound is exclusive: with a limit of 100 and a
    // size of 4, 95 bytes still fit and 96 do not.
    if (std::uint64_t(FSize) + bytes.size() < FSizeLimit) {
        if (WriteAllAt(FHandle, bytes.data(), bytes.size())) {
            FSize += static_cast<std::uint32_t>(bytes.size());
            WriteSizeField();
            return true;
        }
        // A chunk written only in part would leave the file's length and size field disagreeing, and the
        // file refused on the next start: cut it back to what the size field covers.
        if (::ftruncate(FHandle, off_t(FSize) + 8) != 0) CloseFile();
        else ::lseek(FHandle, 0, SEEK_END);
        return false;
    }
    if (!mayRollOver) return false; // a chunk too large for even a fresh file
    CloseFile();
    // The new number has to be on disk before ReadIndex, which derives the next file name from the
    // index alone.
    ++FFileNumber;
    WriteTextFile(FIndexFile, std::to_string(FFileNumber));
    ReadIndex();
    OpenFile();
    // Passing false ends the recursion after one fresh file.
    return FOpen && Append(bytes, false);
}

void ThaldCommandLog::AppendChunk(BaseRuntime::ItcIFF* chunk)
{
    std::lock_guard<std::recursive_mutex> guard(UnitLock());
    if (!FOpen || !chunk) return;
    const std::string bytes = haldLog::LoggedBytes(chunk);
    if (bytes.empty()) return;
    // The log serves the commands; a failure to log one must not stop it.
    try {
        Append(bytes, true);
    } catch (const std::exception&) {
    }
}

Rtl::Intf<IhaldCommandLog> GetCommandLog()
{
    // The lock is made first so that it outlives the log, whose closing at the end of the process takes it.
    UnitLock();
    static Rtl::Intf<IhaldCommandLog> log(static_cast<IhaldCommandLog*>(Rtl::New<ThaldCommandLog>()));
    return log;
}

namespace haldLog {
std::string LoggedBytes(BaseRuntime::ItcIFF* chunk)
{
    if (!chunk) return {};
    std::string bytes = pirnUtil::ChunkBytes(chunk);
    // Four identifier bytes and a size of zero form a complete, empty chunk, so the chunks after
    // it can still be found by their sizes.
    if (bytes.size() >= 8 && bytes.compare(0, 4, pirnHeaders::IFF_LOGIN) == 0)
        return std::string(pirnHeaders::IFF_LOGIN) + std::string(4, '\0');
    return bytes;
}
} // namespace haldLog

} // namespace Vantor4
