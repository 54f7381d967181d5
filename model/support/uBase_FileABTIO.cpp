/*
 * Reads an ABT file by lines and sections and writes tagged rows back. After Open the caller
 * fetches the first line with GetNextLine, tests it with SectionMatches and passes it to
 * ReadSection, which leaves the first line it did not use as the current one for the next test.
 * Reader and writer report failures as codes in FIOError, and convert text at the file boundary:
 * UTF-8 in memory, Windows-1252 on disk.
 */
#include "model/support/uBase_FileABTIO.h"

#include "model/support/uAbtText.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <sys/stat.h>

namespace BaseModelSupport {

using namespace uAbtText;

namespace {

const std::string AbtIOLineEnd = "\r\n";

constexpr std::int32_t ioFileNotFound = 2;
constexpr std::int32_t ioPathNotFound = 3;
constexpr std::int32_t ioTooManyFiles = 4;
constexpr std::int32_t ioAccessDenied = 5;
constexpr std::int32_t ioReadError = 100;
constexpr std::int32_t ioWriteError = 101;
constexpr std::int32_t ioNotOpen = 103;

bool FolderOfFileExists(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return true;
    struct stat st {};
    return ::stat(fileName.substr(0, slash + 1).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The platform's I/O error code of a failed open.
std::int32_t OpenErrorCode(int error, const std::string& fileName) {
    switch (error) {
    // ENOENT covers both a missing file and a missing folder, so the folder is looked up to choose
    // between the two codes.
    case ENOENT: return FolderOfFileExists(fileName) ? ioFileNotFound : ioPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return ioPathNotFound;
    case EMFILE:
    case ENFILE: return ioTooManyFiles;
    default: return ioAccessDenied;
    }
}

// Needed because fopen can open a folder for reading on Linux, and only the first read would then
// fail.
bool IsFolder(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// ---- TBase_FileABTReader

TBase_FileABTReader::~TBase_FileABTReader() {
    if (FFile) std::fclose(FFile);
}

void TBase_FileABTReader::ClearState() {
    FCurrentLine.clear();
    FRaw.clear();
    FLineNumber = 0;
    // Stays true until GetNextLine delivers a line, since Open itself reads none.
    FIsDone = true;
    FIOError = 0;
}

bool TBase_FileABTReader::Open(const std::string& fileName) {
    if (FIsFileOpen) return false;
    ClearState();
    if (IsFolder(fileName)) {
        FIOError = ioAccessDenied;
    } else {
        FFile = std::fopen(fileName.c_str(), "rb");
        FIOError = FFile ? 0 : OpenErrorCode(errno, fileName);
    }
    FIsFileOpen = FIOError == 0;
    return FIsFileOpen;
}

void TBase_FileABTReader::Close() {
    if (FIsFileOpen && FFile) {
        // The result of closing replaces the code, so a read error has to be looked at before
        // Close.
        FIOError = std::fclose(FFile) == 0 ? 0 : ioReadError;
        FFile = nullptr;
    }
    FIsFileOpen = false;
}

bool TBase_FileABTReader::GetNextLine() {
    if (!FIsFileOpen || !FFile) {
        FIsDone = true;
        return false;
    }
    int c = std::fgetc(FFile);
    // The file ended before any byte of a new line, so a final LF makes no extra line, and a last
    // line without LF has already been delivered. FCurrentLine keeps the last line, so loops must
    // stop on the result or on FIsDone.
    if (c == EOF) {
        FIsDone = true;
        if (std::ferror(FFile)) FIOError = ioReadError;
        return false;
    }
    std::string bytes;
    while (c != EOF && c != '\n') {
        bytes += static_cast<char>(c);
        c = std::fgetc(FFile);
    }
    // Only a CR right before the LF belongs to the line end; one elsewhere stays in the line.
    if (c == '\n' && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    FCurrentLine = Win1252ToUtf8(bytes);
    ++FLineNumber;
    FRaw += FCurrentLine + AbtIOLineEnd;
    FIOError = std::ferror(FFile) ? ioReadError : 0;
    FIsDone = FIOError != 0;
    return !FIsDone;
}

bool TBase_FileABTReader::SectionMatches(const std::string& tag) {
    if (FCurrentLine.size() < tag.size()) return false;
    // This is a prefix test, so a short tag also matches longer ones: "^Sample" would take a
    // "^Sample Data:" line.
    return Rtl::UpperCase(std::string_view(FCurrentLine).substr(0, tag.size())) == Rtl::UpperCase(tag);
}

void TBase_FileABTReader::ReadSection(const std::string& tag, TAbtSectionConfig config, std::string& value) {
    const std::string rest = FCurrentLine.size() > tag.size() ? Rtl::Trim(FCurrentLine.substr(tag.size())) : "";
    if (config == abtSingleLine) {
        value = rest;
        GetNextLine();
        return;
    }
    // Tells an empty first line from none at all. When nothing follows the tag and the next lines
    // are "a" and "b", abtMultiLinePostTag gives an empty line, "a" and "b", while
    // abtMultiLineOptPostTag gives just "a" and "b".
    bool started = false;
    value.clear();
    switch (config) {
    case abtMultiLinePostTag:
        value = rest;
        started = true;
        break;
    case abtMultiLineOptPostTag:
        if (!rest.empty()) {
            value = rest;
            started = true;
        }
        break;
    case abtMultiLineFirstLine:
        value = FCurrentLine;
        started = true;
        break;
    default: break;
    }
    while (GetNextLine() && FirstChar() != '^') {
        if (started) {
            value += AbtIOLineEnd;
            value += FCurrentLine;
        } else {
            value = FCurrentLine;
            started = true;
        }
    }
}

Rtl::TDateTime TBase_FileABTReader::TryToGuessDateFormat(const std::string& text) { return ParseDate(text); }

Rtl::TDateTime TBase_FileABTReader::TryToGuessTimeFormat(const std::string& text) { return ParseTime(text); }

// ---- TBase_FileABTWriter

TBase_FileABTWriter::~TBase_FileABTWriter() {
    if (FFile) std::fclose(FFile);
}

bool TBase_FileABTWriter::Open(const std::string& fileName) {
    if (FIsFileOpen) return false;
    FIOError = 0;
    if (IsFolder(fileName)) {
        FIOError = ioAccessDenied;
    } else {
        FFile = std::fopen(fileName.c_str(), "wb");
        FIOError = FFile ? 0 : OpenErrorCode(errno, fileName);
    }
    FIsFileOpen = FIOError == 0;
    return FIsFileOpen;
}

void TBase_FileABTWriter::Close() {
    if (FIsFileOpen && FFile) {
        const bool failed = std::fclose(FFile) != 0;
        // The stream is gone even when fclose fails, so the pointer is dropped either way and the
        // destructor does not close it again.
        FFile = nullptr;
        if (failed && FIOError == 0) FIOError = ioWriteError;
    }
    FIsFileOpen = false;
}

void TBase_FileABTWriter::WriteStr(const std::string& tag, const std::string& value) {
    // Blank values are skipped before the file is checked, so they never set ioNotOpen. Other
    // values are written untrimmed.
    if (Rtl::Trim(value).empty()) return;
    if (!FIsFileOpen || !FFile) {
        if (FIOError == 0) FIOError = ioNotOpen;
        return;
    }
    // After the first error nothing more is written until a new Open resets the code.
    if (FIOError != 0) return;
    const std::string bytes = Utf8ToWin1252(tag + value + AbtIOLineEnd);
    if (std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size()) FIOError = ioWriteError;
}

void TBase_FileABTWriter::WriteDate(const std::string& tag, Rtl::TDateTime value, bool dateOnly, bool asText) {
    if (value == AbtNoDate) return;
    WriteStr(tag, asText ? (dateOnly ? FormatDate(value) : FormatDateTime(value)) : FormatG(value));
}

void TBase_FileABTWriter::WriteTime(const std::string& tag, Rtl::TDateTime value) {
    if (value == AbtNoDate) return;
    WriteStr(tag, FormatTime(value));
}

void TBase_FileABTWriter::WriteGain(const std::string& tag, const TtcDoubleArray& gains) {
    // The row needs exactly three gains, none of them 0; otherwise it is left out as a whole.
    if (gains.Length() != 3 || gains[0] == 0 || gains[1] == 0 || gains[2] == 0) return;
    WriteStr(tag, FormatG(gains[0]) + "\t" + FormatG(gains[1]) + "\t" + FormatG(gains[2]));
}

} // namespace BaseModelSupport
