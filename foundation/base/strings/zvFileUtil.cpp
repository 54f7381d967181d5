/*
 * Finds, searches, copies, moves and deletes files on a POSIX system behind an interface of
 * DOS-style attributes and patterns. The finder walks folders through ReadFolder and reports hits
 * by callback; the copiers and the free FindFiles gather the hits in a TFindFileEvent and work on
 * the finished list afterwards. Copying goes through CopyList to CopyFileEx, whose buffer size and
 * time stamping follow two global settings. Folder paths are given a trailing delimiter because
 * names are simply appended to them. Lists and finders made with New are freed by hand, on the
 * normal path and on the exception path.
 */
#include "foundation/base/strings/zvFileUtil.h"

#include "foundation/base/strings/FileSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/sys/OSError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BaseRuntime {

using namespace Rtl;

namespace zvFileUtil {
// Read anew by each CopyFileEx call as its block size, and so also the distance between two
// progress reports. The type limits it to 65535; 0 is treated as 1.
std::uint16_t CopyBufLen = 32768;
// When true, CopyFileEx gives the copy the access and modification times of the source.
bool CopyDupDate = true;
} // namespace zvFileUtil

namespace {

// The bits of a numeric attribute mask as DOSattrib builds it, SSattrib reads it and InMask tests
// it.
constexpr std::uint16_t faReadOnly = 1, faHidden = 2, faSysFile = 4, faArchive = 32;

// Callers hand over errno as the argument, so its value is taken before the message is built and
// could change it. The same number is kept in the exception as its code.
[[noreturn]] void DosError(int code, const char* where) {
    throw Rtl::EInOutError("DOS I/O error " + std::to_string(code) + " in " + where, code);
}

// Closes a descriptor on every path.
struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

struct TEntry {
    std::string Name;
    bool IsDir = false;
    ZVTFileAttrs Attrs = 0;
    TDateTime Date = 0;
    std::int32_t Size = 0;
};

// Derives the attributes from the name and the file mode, since the file system stores none. A
// regular file ".profile" without owner write permission gets read-only, hidden and archive; a
// visible, writable folder gets none. A link is never called read-only, as its own mode bits say
// nothing about its target.
ZVTFileAttrs AttrsOf(const std::string& name, const struct stat& st) {
    ZVTFileAttrs a = 0;
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) a |= FileAttrs({zvfaReadOnly});
    if (!name.empty() && name[0] == '.') a |= FileAttrs({zvfaHidden});
    if (S_ISREG(st.st_mode)) a |= FileAttrs({zvfaArchive});
    else if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) a |= FileAttrs({zvfaSystem});
    return a;
}

// The entries of a folder in name order, links not followed. A folder that does not exist has none; other
// failures raise ZVEfileFinder with the system's message.
std::vector<TEntry> ReadFolder(const std::string& folder) {
    std::vector<TEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return entries;
        throw ZVEfileFinder(SysErrorMessage(err));
    }
    errno = 0;
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone meanwhile
        TEntry e;
        e.Name = name;
        e.IsDir = S_ISDIR(st.st_mode);
        e.Attrs = AttrsOf(name, st);
        e.Date = detail::UnixTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        // Sizes are reported in 32 bits. A file of 3 GB shows up as 2147483647 instead of a
        // negative number.
        e.Size = static_cast<std::int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
        entries.push_back(std::move(e));
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) throw ZVEfileFinder(SysErrorMessage(err));
    // readdir promises no order; sorting by bytes makes the order of callbacks and result lists
    // repeatable.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
    return entries;
}

// The system's rule for a search mask: hidden and system entries only when asked for.
bool InMask(ZVTFileAttrs entry, std::uint16_t mask) {
    if (HasFileAttr(entry, zvfaHidden) && !(mask & faHidden)) return false;
    if (HasFileAttr(entry, zvfaSystem) && !(mask & faSysFile)) return false;
    return true;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    // "*.*" means all names here, also those without a dot. fnmatch would insist on the dot and
    // miss "Makefile".
    if (pattern == "*.*" || pattern == "*") return true;
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// The delimiter stays with the folder, so FolderOf and NameOf put together give the full name
// again: "/a/b.txt" splits into "/a/" and "b.txt". Without a delimiter the folder is empty.
std::string FolderOf(const std::string& fileName) {
    std::size_t p = fileName.rfind('/');
    return p == std::string::npos ? std::string() : fileName.substr(0, p + 1);
}

std::string NameOf(const std::string& fileName) {
    std::size_t p = fileName.rfind('/');
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

// Folders count as well. stat follows links, so a link whose target is gone counts as absent.
bool Exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

// Inner quotes are doubled so that the end of the text stays recognisable: it's becomes 'it''s'.
std::string QuotedStr(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// Returns a copy, so the loops over it are not disturbed when a callback or a callee changes the
// list. Null gives an empty vector.
std::vector<std::string> ListOf(const TStrings* list) {
    std::vector<std::string> r;
    if (list)
        for (int i = 0; i < list->Count(); ++i) r.push_back(list->Get(i));
    return r;
}

// Collects the names a finder reports, after passing each to a forwarded handler.
class TFindFileEvent {
public:
    explicit TFindFileEvent(ZVTFileEvent forward = nullptr) : FForward(std::move(forward)) {}
    // The returned function holds a pointer to this object, which therefore has to stay in place
    // for as long as the finder may call it.
    ZVTFileEvent Handler() {
        return [this](const std::string& name, TDateTime date, ZVTFileAttrs attrs, std::int32_t size, bool& cont) {
            if (FForward) FForward(name, date, attrs, size, cont);
            // The name is kept even if the forwarded handler has just cleared cont; the stop takes
            // effect in the finder.
            Names.push_back(name);
        };
    }
    std::vector<std::string> Names;

private:
    ZVTFileEvent FForward;
};

// Copies a list of files below the destination folder, each into the folder that corresponds to its own.
bool CopyList(const std::vector<std::string>& files, const std::string& source, const std::string& dest,
              const ZVTCopyBlockEvent& progress, const ZVTCopyFileEvent& fileEvent) {
    for (const std::string& file : files) {
        bool cont = true;
        if (fileEvent) {
            fileEvent(file, cont);
            if (!cont) return false;
        }
        const std::string folder = FolderOf(file);
        // The cut starts at the delimiter that ends source. With source "/a/" and file
        // "/a/b/c.txt" the folder is "/a/b/", from is 2 and "/b/" remains; below "/d/" this gives
        // "/d//b/" and, after the loop, "/d/b/c.txt". The min keeps substr within range for a file
        // in a shorter folder.
        const std::size_t from = source.empty() ? 0 : std::min(source.size() - 1, folder.size());
        std::string target = dest + folder.substr(from);
        // dest ends with a delimiter and the folder part begins with one: keep one
        for (std::size_t p; (p = target.find("//")) != std::string::npos;) target.erase(p, 1);
        if (!zvFileUtil::CopyFileEx(file, target + NameOf(file), progress)) return false;
    }
    return true;
}

} // namespace

// ---- Published properties

TN_ENUM_TYPEINFO(ZVTFileAttr, "ZVTFileAttr", {"zvfaReadOnly", "zvfaHidden", "zvfaSystem", "zvfaArchive"})

namespace {

PTypeInfo FileAttrsTypeInfo() {
    // Static, because the property table keeps working with the address that is returned.
    static const TTypeInfo info = MakeSetTypeInfo("ZVTFileAttrs", TypeInfo<ZVTFileAttr>());
    return &info;
}

// Each instantiation has its own static table, so copier and mover publish the same properties,
// bound to their own class.
template <class Cls>
const TPropertyTable& CopierProperties() {
    static const TPropertyTable table =
        TPropertyTableBuilder<Cls>()
            .ReadOnly("FileList", [](Cls& c) { return c.FileList(); })
            .Property("DestPath", [](Cls& c) { return c.DestPath(); },
                      [](Cls& c, const std::string& v) { c.SetDestPath(v); })
            .Property("SourcePath", [](Cls& c) { return c.SourcePath(); },
                      [](Cls& c, const std::string& v) { c.SetSourcePath(v); })
            .Property("Pattern", [](Cls& c) { return c.Pattern(); },
                      [](Cls& c, const std::string& v) { c.SetPattern(v); })
            .Property("RecurseDirectories", [](Cls& c) { return c.RecurseDirectories(); },
                      [](Cls& c, bool v) { c.SetRecurseDirectories(v); })
            .Declared("OnBlockCopy", NamedTypeInfo(tkMethod, "ZVTCopyBlockEvent"))
            .Declared("OnFileCopy", NamedTypeInfo(tkMethod, "ZVTCopyFileEvent"))
            .Declared("OnFileFound", NamedTypeInfo(tkMethod, "ZVTFileEvent"))
            .Build();
    return table;
}

} // namespace

const TPropertyTable& ZVTFileFinder::PublishedProperties() {
    // Attributes passes its bits unchanged between the set and ZVTFileAttrs, so both have to use
    // the same bit for the same attribute.
    static const TPropertyTable table =
        TPropertyTableBuilder<ZVTFileFinder>()
            .Property("Attributes", FileAttrsTypeInfo(),
                      [](ZVTFileFinder& f) { return TSet<ZVTFileAttr>::FromBits(f.Attributes()); },
                      [](ZVTFileFinder& f, TSet<ZVTFileAttr> v) { f.SetAttributes(static_cast<ZVTFileAttrs>(v.Bits())); })
            .Property("Path", &ZVTFileFinder::Path, &ZVTFileFinder::SetPath)
            .Property("Pattern", &ZVTFileFinder::Pattern, &ZVTFileFinder::SetPattern)
            .Property("Patterns", &ZVTFileFinder::Patterns,
                      [](ZVTFileFinder& f, TStringList* list) { f.SetPatterns(list); })
            .Property("RecurseDirectories", &ZVTFileFinder::RecurseDirectories, &ZVTFileFinder::SetRecurseDirectories)
            .Declared("OnDirectoryEntry", NamedTypeInfo(tkMethod, "ZVTDirEvent"))
            .Declared("OnDirectoryExit", NamedTypeInfo(tkMethod, "ZVTDirEvent"))
            .Declared("OnFileFound", NamedTypeInfo(tkMethod, "ZVTFileEvent"))
            .Build();
    return table;
}

const TPropertyTable& ZVTFileCopier::PublishedProperties() { return CopierProperties<ZVTFileCopier>(); }
const TPropertyTable& ZVTFileMover::PublishedProperties() { return CopierProperties<ZVTFileMover>(); }

// ---- ZVTFileFinder

ZVTFileFinder::ZVTFileFinder(TComponent* owner) : TComponent(owner), FPatterns(New<TStringList>()) {}

ZVTFileFinder::~ZVTFileFinder() { FreeAndNil(FPatterns); }

// Walk appends entry names directly to the folder, hence the delimiter at the end.
void ZVTFileFinder::SetPath(const std::string& path) { FPath = detail::WithTrailingDelimiter(detail::NormalisePath(path)); }

// Pattern is a view of the first entry in Patterns, not a value of its own. Setting it replaces
// that entry and leaves further ones in place.
std::string ZVTFileFinder::Pattern() const { return FPatterns->Count() > 0 ? FPatterns->Get(0) : std::string(); }

void ZVTFileFinder::SetPattern(const std::string& pattern) {
    if (FPatterns->Count() > 0)
        FPatterns->Put(0, pattern);
    else
        FPatterns->Add(pattern);
}

// Null empties the list. Execute then has nothing to walk for and returns true without reporting a
// file.
void ZVTFileFinder::SetPatterns(const TStrings* patterns) {
    FPatterns->Clear();
    if (patterns) FPatterns->AddStrings(patterns);
}

bool ZVTFileFinder::DoDirStart(const std::string& dirName, TDateTime date) {
    bool cont = true;
    if (OnDirectoryEntry) OnDirectoryEntry(dirName, date, cont);
    return cont;
}

bool ZVTFileFinder::DoDirEnd(const std::string& dirName, TDateTime date) {
    bool cont = true;
    if (OnDirectoryExit) OnDirectoryExit(dirName, date, cont);
    return cont;
}

bool ZVTFileFinder::DoFileFound(const std::string& name, TDateTime date, ZVTFileAttrs attrs, std::int32_t size) {
    bool cont = true;
    if (OnFileFound) OnFileFound(name, date, attrs, size, cont);
    return cont;
}

// The whole tree is walked once per pattern. Hits are therefore grouped by pattern, and a file
// that fits two patterns is reported twice. False means that a handler stopped the search, which
// also drops the patterns still to come.
bool ZVTFileFinder::Execute() {
    const std::vector<std::string> patterns = ListOf(FPatterns);
    for (const std::string& p : patterns)
        if (!Walk(FPath, p)) return false;
    return true;
}

// Works depth first: the subfolders are finished before the files of the folder itself are
// reported. The entries are read completely beforehand, so files that a handler adds or deletes do
// not change the round through this folder. Links to folders are not entered but treated like
// files, as ReadFolder does not follow them.
bool ZVTFileFinder::Walk(const std::string& folder, const std::string& pattern) {
    const std::uint16_t mask = zvFileUtil::DOSattrib(FAttributes);
    const std::vector<TEntry> entries = ReadFolder(folder);
    bool cont = true;
    if (FRecurseDirectories) {
        for (const TEntry& e : entries) {
            if (!cont) break;
            if (!e.IsDir || !InMask(e.Attrs, mask)) continue;
            const std::string sub = folder + e.Name + "/";
            if (!DoDirStart(sub, e.Date)) continue; // this folder is skipped, the walk goes on
            cont = Walk(sub, pattern);
            // The exit handler is skipped once the walk below was stopped. Unlike the entry
            // handler, which skips a single folder, it ends the entire search by answering false.
            if (cont) cont = DoDirEnd(sub, e.Date);
        }
    }
    for (const TEntry& e : entries) {
        if (!cont) break;
        if (e.IsDir || !InMask(e.Attrs, mask) || !MatchesPattern(e.Name, pattern)) continue;
        cont = DoFileFound(folder + e.Name, e.Date, e.Attrs, e.Size);
    }
    return cont;
}

// ---- Copiers

ZVTCustomFileCopier::ZVTCustomFileCopier(TComponent* owner) : TComponent(owner), FFileList(New<TStringList>()) {}

ZVTCustomFileCopier::~ZVTCustomFileCopier() { FreeAndNil(FFileList); }

// An empty path stays empty, which keeps "not set" distinguishable from a real folder.
void ZVTCustomFileCopier::SetDestPath(const std::string& path) {
    FDestPath = path.empty() ? std::string() : detail::WithTrailingDelimiter(detail::NormalisePath(path));
}

void ZVTCustomFileCopier::SetSourcePath(const std::string& path) {
    FSourcePath = path.empty() ? std::string() : detail::WithTrailingDelimiter(detail::NormalisePath(path));
}

void ZVTCustomFileCopier::DoBlockCopy(std::int32_t bytesCopied, std::int32_t bytesInFile, bool& cont) {
    if (OnBlockCopy) OnBlockCopy(bytesCopied, bytesInFile, cont);
}

void ZVTCustomFileCopier::DoFileFound(const std::string& name, TDateTime date, ZVTFileAttrs attrs,
                                      std::int32_t size, bool& cont) {
    if (OnFileFound) OnFileFound(name, date, attrs, size, cont);
}

// Each hit travels from the finder through the collector to DoFileFound and so to OnFileFound, and
// its name is noted on the way. FFileList is replaced after a complete search; if a handler stops
// it or an error is raised, the previous list remains.
bool ZVTCustomFileCopier::CollectFiles() {
    TFindFileEvent collector([this](const std::string& name, TDateTime date, ZVTFileAttrs attrs, std::int32_t size,
                                    bool& cont) { DoFileFound(name, date, attrs, size, cont); });
    ZVTFileFinder* finder = New<ZVTFileFinder>();
    bool found = false;
    try {
        // Hidden and system files have to be asked for, or InMask would leave them out of the
        // copy.
        finder->SetAttributes(FileAttrs({zvfaReadOnly, zvfaHidden, zvfaSystem, zvfaArchive}));
        finder->SetPath(FSourcePath.empty() ? detail::CurrentFolder() : FSourcePath);
        finder->SetPattern(FPattern.empty() ? "*.*" : FPattern);
        finder->SetRecurseDirectories(FRecurseDirectories);
        finder->OnFileFound = collector.Handler();
        found = finder->Execute();
    } catch (...) {
        // The finder has no owner that would free it here, so it is freed before the exception
        // goes on.
        finder->Free();
        throw;
    }
    finder->Free();
    if (!found) return false;
    FFileList->BeginUpdate();
    FFileList->Clear();
    for (const std::string& n : collector.Names) FFileList->Add(n);
    FFileList->EndUpdate();
    return true;
}

bool ZVTCustomFileCopier::Execute() {
    // The list is complete before the first file is copied. Copies that land inside the source
    // folder are therefore not picked up again.
    if (!CollectFiles()) return false;
    ZVTCopyBlockEvent progress = [this](std::int32_t done, std::int32_t total, bool& cont) {
        DoBlockCopy(done, total, cont);
    };
    return CopyList(ListOf(FFileList), FSourcePath, FDestPath, progress, OnFileCopy);
}

// Sources are deleted after all copies have succeeded. If copying is stopped or raises an error,
// every source file is still there, next to the copies already made. A source that cannot be
// deleted does not change the result.
bool ZVTFileMover::Execute() {
    if (!ZVTCustomFileCopier::Execute()) return false;
    zvFileUtil::DeleteFiles(FileList());
    return true;
}

// ---- Free routines

namespace zvFileUtil {

// Counterpart of SSattrib. Read-only with archive gives 1 + 32 = 33, and SSattrib turns 33 back
// into the same two; mask bits without a counterpart are dropped there.
std::uint16_t DOSattrib(ZVTFileAttrs attrs) {
    std::uint16_t m = 0;
    if (HasFileAttr(attrs, zvfaReadOnly)) m |= faReadOnly;
    if (HasFileAttr(attrs, zvfaHidden)) m |= faHidden;
    if (HasFileAttr(attrs, zvfaSystem)) m |= faSysFile;
    if (HasFileAttr(attrs, zvfaArchive)) m |= faArchive;
    return m;
}

ZVTFileAttrs SSattrib(std::uint16_t mask) {
    ZVTFileAttrs a = 0;
    if (mask & faReadOnly) a |= FileAttrs({zvfaReadOnly});
    if (mask & faHidden) a |= FileAttrs({zvfaHidden});
    if (mask & faSysFile) a |= FileAttrs({zvfaSystem});
    if (mask & faArchive) a |= FileAttrs({zvfaArchive});
    return a;
}

ZVTFileAttrs GetAttribs(const std::string& fileName) {
    const std::string name = detail::NormalisePath(fileName);
    struct stat st;
    // A missing file yields 0, the same as a visible, writable folder, so 0 is no proof of
    // absence. lstat describes a link itself and not its target.
    if (::lstat(name.c_str(), &st) != 0) return 0;
    return AttrsOf(NameOf(name), st);
}

// Adds the hits to result without clearing it first. With null for patterns a temporary list is
// used; an empty list is filled in place, so the caller's own list comes back holding "*.*".
void FindFiles(TStrings* result, const std::string& path, TStrings* patterns, ZVTFileAttrs attributes,
               bool recurse) {
    TStringList* local = nullptr;
    if (!patterns) patterns = local = New<TStringList>();
    if (patterns->Count() == 0) patterns->Add("*.*");
    TFindFileEvent collector;
    ZVTFileFinder* finder = New<ZVTFileFinder>();
    try {
        finder->SetPath(path.empty() ? detail::CurrentFolder() : path);
        finder->SetPatterns(patterns);
        finder->SetAttributes(attributes);
        finder->SetRecurseDirectories(recurse);
        finder->OnFileFound = collector.Handler();
        // The result can be ignored: this collector forwards to no handler, so nothing stops the
        // search early.
        finder->Execute();
    } catch (...) {
        finder->Free();
        if (local) local->Free();
        throw;
    }
    finder->Free();
    if (local) local->Free();
    if (!result) return;
    result->BeginUpdate();
    for (const std::string& n : collector.Names) result->Add(n);
    result->EndUpdate();
}

// Wraps the single pattern in a list for the overload above; an empty pattern stands for all
// files.
void FindFiles(TStrings* result, const std::string& path, const std::string& pattern, ZVTFileAttrs attributes,
               bool recurse) {
    TStringList* patterns = New<TStringList>();
    patterns->Add(pattern.empty() ? "*.*" : pattern);
    try {
        FindFiles(result, path, patterns, attributes, recurse);
    } catch (...) {
        patterns->Free();
        throw;
    }
    patterns->Free();
}

bool FileContains(const std::string& fileName, const std::string& text) {
    constexpr std::size_t BlockSize = 4096;
    // Keeps the text shorter than a block, which bounds the window: at most 4094 bytes carried
    // over plus 4096 new ones.
    Assert(text.size() < BlockSize,
           "Cannot search for targets greater than " + std::to_string(BlockSize) + " bytes long.", "zvFileUtil");
    const std::string name = detail::NormalisePath(fileName);
    if (text.empty() || !Exists(name)) return false;
    TFd f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // open succeeds on a folder when reading, so folders are sorted out here and reported as an
    // open error with EISDIR. The descriptor is closed by TFd when the exception leaves.
    int err = f.fd < 0 ? errno : (::fstat(f.fd, &st) != 0 ? errno : (S_ISDIR(st.st_mode) ? EISDIR : 0));
    if (err != 0) throw EFOpenError(Format(Messages::FOpenError, name, SysErrorMessage(err)));
    // Each block is searched together with the end of the one before, so that a text across the border is
    // found; the file is never held whole.
    std::string window;
    std::vector<char> block(BlockSize);
    for (;;) {
        ssize_t n = ::read(f.fd, block.data(), BlockSize);
        // A signal interrupted the call before any data arrived; it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Rtl::EInOutError(SysErrorMessage(errno), errno);
        if (n == 0) return false;
        window.append(block.data(), static_cast<std::size_t>(n));
        if (window.find(text) != std::string::npos) return true;
        // The last text.size() - 1 bytes are enough: for "abc" two bytes stay, so "ab" at the end
        // of one block meets "c" at the start of the next. Keeping a byte more would gain nothing,
        // as a full match would have been found already. A window shorter than the text is kept
        // whole.
        if (window.size() >= text.size()) window.erase(0, window.size() - (text.size() - 1));
    }
}

// Both lists are cleared before anything else, so they hold no old entries even when there is
// nothing to search. A file that does not exist counts as not containing the text and leaves no
// error entry.
void SearchFiles(TStrings* result, const TStrings* fileList, const std::string& text, TStrings* errors) {
    Assert(result != nullptr, "ResultList must be assigned prior to calling SearchFiles.", "zvFileUtil");
    result->Clear();
    if (errors) errors->Clear();
    if (!fileList || text.empty()) return;
    for (const std::string& file : ListOf(fileList)) {
        try {
            if (FileContains(file, text)) result->Add(file);
        } catch (const EFOpenError& e) {
            // Without an error list the first file that cannot be opened ends the search. Read
            // errors are of another type and are passed on in either case.
            if (!errors) throw;
            errors->Add(QuotedStr(file) + ", " + QuotedStr(e.Message()));
        }
    }
}

// Failures are ignored, so files that are already gone or protected do not stop the rest. For a
// link, unlink removes the link and leaves its target.
void DeleteFiles(const TStrings* fileList) {
    for (const std::string& f : ListOf(fileList)) ::unlink(detail::NormalisePath(f).c_str());
}

namespace {
int RemoveEmptyFolder(const char* path, const struct stat*, int type, FTW*) {
    if (type == FTW_DP) ::rmdir(path); // only empty ones go; failures are ignored
    // Zero tells nftw to continue; another value would end the walk.
    return 0;
}
} // namespace

void DeleteDirectory(const std::string& folder) {
    const std::string dir = detail::NormalisePath(folder);
    TStringList* files = New<TStringList>();
    try {
        // Hidden and system files must be included, since a single one left behind would keep its
        // folder from being removed. Read-only and archive need no mention because InMask does not
        // filter by them.
        FindFiles(files, dir, "*.*", FileAttrs({zvfaHidden, zvfaSystem}), true);
        DeleteFiles(files);
        for (const std::string& f : ListOf(files)) {
            const std::string parent = FolderOf(f);
            // rmdir refuses a folder that still holds something, so trying it once per file does
            // no harm; folders that become empty later are caught by the walk below.
            if (!parent.empty() && Exists(parent)) ::rmdir(parent.c_str());
        }
    } catch (...) {
        files->Free();
        throw;
    }
    files->Free();
    // Folders that held no files: bottom up, links not followed.
    if (!dir.empty()) ::nftw(dir.c_str(), RemoveEmptyFolder, 16, FTW_DEPTH | FTW_PHYS);
    ::rmdir(dir.c_str());
}

bool CopyFile(const std::string& source, const std::string& dest) { return CopyFileEx(source, dest, nullptr); }

// Returns false when the progress handler stops the copy, and raises an exception for failures.
// After a stop the incomplete destination file stays on disk without the source's times.
bool CopyFileEx(const std::string& source, const std::string& dest, const ZVTCopyBlockEvent& progress) {
    if (source == dest) throw Rtl::EInOutError("Cannot copy file to itself", 0);
    if (source.empty() || dest.empty()) throw Rtl::EInOutError("Cannot copy from or to empty filename.", 0);
    const std::string src = detail::NormalisePath(source);
    const std::string dst = detail::NormalisePath(dest);
    // Tested separately to give a missing source its own message instead of a bare error number.
    if (!Exists(src)) throw Rtl::EInOutError("Source file does not exist.", ENOENT);
    TFd in, out;
    in.fd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) DosError(errno, "CopyFileEx");
    struct stat sst;
    if (::fstat(in.fd, &sst) != 0) DosError(errno, "CopyFileEx");
    // The same file under another name would be emptied by creating the copy.
    struct stat dstat;
    if (::stat(dst.c_str(), &dstat) == 0 && dstat.st_dev == sst.st_dev && dstat.st_ino == sst.st_ino)
        throw Rtl::EInOutError("Cannot copy file to itself", 0);
    // The total for the progress handler, capped like the running count, so that both stay valid
    // 32-bit numbers for larger files.
    const std::int32_t size = static_cast<std::int32_t>(std::min<off_t>(sst.st_size, INT32_MAX));
    // An existing destination is emptied. The folder must already exist, as open creates just the
    // file. A new file gets 0666 less the process's umask; the mode of the source is not carried
    // over.
    out.fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out.fd < 0) DosError(errno, "CopyFileEx");
    // With a length of 0 each read would return 0, the test 0 < 0 at the end of the loop would
    // fail and the loop would not finish.
    const std::size_t bufLen = std::max<std::size_t>(CopyBufLen, 1);
    std::vector<char> buffer(bufLen);
    std::int64_t total = 0;
    for (;;) {
        ssize_t n = ::read(in.fd, buffer.data(), bufLen);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) DosError(errno, "CopyFileEx");
        // write may accept fewer bytes than offered; the loop goes on with the rest so that no
        // part of the block is lost.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) DosError(errno, "CopyFileEx");
            done += w;
        }
        total += n;
        // Called once per read, also for a last empty one. With 32768-byte blocks a file of 65536
        // bytes reports 32768, 65536 and 65536 again, and an empty file reports 0 of 0 once.
        if (progress) {
            bool cont = true;
            progress(static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX)), size, cont);
            if (!cont) return false;
        }
        // A block that does not fill the buffer is the last: 70000 bytes arrive as 32768, 32768
        // and 4464.
        if (static_cast<std::size_t>(n) < bufLen) break;
    }
    // Has to follow the last write, which would set the modification time to the present again. A
    // failure here does not make the copy fail.
    if (CopyDupDate) {
        const timespec times[2] = {sst.st_atim, sst.st_mtim};
        ::futimens(out.fd, times);
    }
    return true;
}

void CopyFiles(const TStrings* fileList, const std::string& sourceFolder, const std::string& destFolder) {
    const std::string src = sourceFolder.empty() ? std::string() : detail::NormalisePath(sourceFolder);
    CopyList(ListOf(fileList), src, detail::WithTrailingDelimiter(detail::NormalisePath(destFolder)), nullptr,
             nullptr);
}

// Works from a list of files, so folders without files do not appear in the copy. The list is
// finished before copying starts.
void CopyDirectory(const std::string& sourceFolder, const std::string& destFolder) {
    TStringList* files = New<TStringList>();
    try {
        FindFiles(files, sourceFolder, "*.*", FileAttrs({zvfaHidden, zvfaSystem}), true);
        // The source is normalised in the same way as in the finder, so that it is a true prefix
        // of the names found. Its trailing delimiter is needed because CopyList cuts one character
        // before the end of the source.
        CopyFiles(files, detail::WithTrailingDelimiter(detail::NormalisePath(sourceFolder)), destFolder);
    } catch (...) {
        files->Free();
        throw;
    }
    files->Free();
}

// A name with a delimiter is checked as it stands. A plain name is looked for in the program
// folder, the current folder and then the entries of PATH, where empty entries are skipped.
// Folders count as found, and execute permission is not examined.
bool FileExistsInPath(const std::string& fileName) {
    if (fileName.empty()) return false;
    const std::string name = detail::NormalisePath(fileName);
    if (name.find('/') != std::string::npos) return Exists(name);
    if (Exists(detail::ProgramFolder() + name) || Exists(detail::CurrentFolder() + name)) return true;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    std::size_t start = 0;
    // Including the size lets an empty PATH run through once and stop. "/bin:/usr/bin" gives start
    // 0, then 5, then 14, which is beyond its size of 13.
    while (start <= rest.size()) {
        std::size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        const std::string folder = rest.substr(start, end - start);
        start = end + 1;
        if (!folder.empty() && Exists(detail::WithTrailingDelimiter(folder) + name)) return true;
    }
    return false;
}

// Inserts an ellipsis and then removes text beside it until the result fits. Either whole names
// go, delimiter included, or single characters backwards from pos. Without a width function the
// bytes are counted.
std::string TruncFilename(const std::string& path, ZVTEllipsisLoc location, const TTextWidthFunc& textWidth,
                          int maxWidth) {
    const TTextWidthFunc width = textWidth ? textWidth : [](std::string_view s) { return static_cast<int>(s.size()); };
    if (width(path) <= maxWidth) return path;
    const char sep = path.find('/') != std::string::npos ? '/' : '\\';
    const std::string ellipsis = std::string("...") + sep;
    std::string s = path;
    std::size_t pos = 1; // 1-based removal position
    bool wholeNames = true;
    switch (location) {
    // At most 11 wide, "a/bb/ccc.txt" becomes ".../a/bb/ccc.txt", then loses "a/" and "bb/" and
    // ends as ".../ccc.txt".
    case zvelFront:
        s = ellipsis + s;
        pos = ellipsis.size() + 1;
        break;
    // Keeps the first name and removes those behind the ellipsis: "a/bbbb/c.txt" at 11 becomes
    // "a/.../bbbb/c.txt" and then "a/.../c.txt".
    case zvelMiddleFront: {
        std::size_t p = s.find(sep);
        std::size_t at = p == std::string::npos ? 0 : p + 1;
        s.insert(at, ellipsis);
        pos = at + ellipsis.size() + 1;
        break;
    }
    // Keeps the file name and shortens the folder part from its end. "abcdefgh/x.c" at 11 becomes
    // "abcdefgh/.../x.c" with pos 8; removing h, g, f, e and d leaves "abc/.../x.c".
    case zvelMiddleBack: {
        std::size_t p = s.size() > 1 ? s.rfind(sep) : std::string::npos;
        if (p == 0) p = std::string::npos; // searched down to the second character only
        const std::size_t at = p == std::string::npos ? 1 : p + 1;
        s.insert(at, ellipsis);
        pos = p == std::string::npos ? 1 : p; // one before the delimiter (1-based)
        wholeNames = false;
        break;
    }
    // Removes characters in front of the dots: "abcdef" at 5 becomes "abcdef..." and, after four
    // removals, "ab...".
    case zvelBack:
        s += "...";
        pos = path.size();
        wholeNames = false;
        break;
    }
    // No characters can be taken in front of the first one, so removal switches to whole names
    // from the start of the text. The loop below makes the same switch when pos gets there.
    if (!wholeNames && pos <= 1) {
        wholeNames = true;
        pos = 1;
    }
    // The size test ends the loop when nothing is left behind pos. The result can then still be
    // wider than maxWidth, for example a bare ".../" when 3 is allowed.
    while (width(s) > maxWidth && s.size() > pos && pos >= 1) {
        if (wholeNames) {
            std::size_t next = s.find(sep, pos - 1);
            // The + 1 takes the delimiter along with the name. If no delimiter follows, the rest
            // of the text goes.
            s.erase(pos - 1, next == std::string::npos ? std::string::npos : next - (pos - 1) + 1);
        } else {
            s.erase(pos - 1, 1);
            if (--pos <= 1) {
                wholeNames = true;
                pos = 1;
            }
        }
    }
    return s;
}

// Asks the file system itself by creating an empty file of that name in the temporary folder and
// removing it again. The answer therefore also depends on that folder being writable.
bool ValidFilename(const std::string& fileName) {
    // A plain name only: anything that would reach outside the temporary folder is no file name.
    if (fileName.empty() || fileName.find_first_of(":/\\") != std::string::npos || fileName == "." ||
        fileName == "..")
        return false;
    const char* tmp = std::getenv("TMPDIR");
    const std::string full = detail::WithTrailingDelimiter(tmp && *tmp ? tmp : "/tmp") + fileName;
    // An existing entry proves that the name is possible, and returning here keeps it from being
    // removed by the unlink below.
    if (Exists(full)) return true;
    // O_EXCL makes open fail instead of using a file that appeared since the check, so only a file
    // created here is unlinked.
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(full.c_str());
    return true;
}

void SetAttribs(const std::string& fileName, ZVTFileAttrs attrs) {
    // Only read-only can be set here: hidden follows the name, system and archive the kind of file.
    const std::string name = detail::NormalisePath(fileName);
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) DosError(errno, "SetAttribs");
    // Keeps the permission bits and drops the file type. Setting read-only takes write permission
    // from all, clearing it gives it back to the owner alone: 0664 becomes 0444 and later 0644.
    mode_t mode = st.st_mode & 07777;
    if (HasFileAttr(attrs, zvfaReadOnly))
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    if (::chmod(name.c_str(), mode) != 0) DosError(errno, "SetAttribs");
}

// Missing files are passed over, whereas SetAttribs would raise an error for them. Other failures
// still end the loop.
void SetAttribsFiles(const TStrings* fileList, ZVTFileAttrs attrs) {
    for (const std::string& f : ListOf(fileList))
        if (Exists(detail::NormalisePath(f))) SetAttribs(f, attrs);
}

} // namespace zvFileUtil

namespace {
// These objects are there for their constructors, which register the three classes during static
// initialisation.
TClassRegistrar gFinderClass(ZVTFileFinder::StaticClass());
TClassRegistrar gCopierClass(ZVTFileCopier::StaticClass());
TClassRegistrar gMoverClass(ZVTFileMover::StaticClass());
} // namespace

} // namespace BaseRuntime
