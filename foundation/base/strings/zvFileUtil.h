#pragma once
// Walking folder trees, and copying, moving, deleting and searching files.
//
// On this platform the attributes mean: read-only - the owner may not write the file; hidden - the name
// starts with "."; system - not a regular file, folder or link (devices, sockets, pipes); archive - a regular
// file. Paths are written with "/" (a "\" given in a path is taken as "/"). Symbolic links are reported as
// entries of their own and never followed into other folders.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Rtl {
struct TPropertyTable;
class TStrings;
class TStringList;
} // namespace Rtl

namespace BaseRuntime {

enum ZVTFileAttr { zvfaReadOnly = 0, zvfaHidden = 1, zvfaSystem = 2, zvfaArchive = 3 };
// A set of ZVTFileAttr: bit n for member n.
using ZVTFileAttrs = std::uint8_t;
constexpr ZVTFileAttrs FileAttrs(std::initializer_list<ZVTFileAttr> members) {
    ZVTFileAttrs s = 0;
    for (ZVTFileAttr a : members) s = static_cast<ZVTFileAttrs>(s | (1u << a));
    return s;
}
constexpr bool HasFileAttr(ZVTFileAttrs set, ZVTFileAttr a) { return (set >> a) & 1u; }

enum ZVTEllipsisLoc { zvelFront = 0, zvelMiddleFront = 1, zvelMiddleBack = 2, zvelBack = 3 };

// Events: clearing `cont` stops the operation. The date is the entry's last modification.
using ZVTDirEvent = std::function<void(const std::string& dirName, Rtl::TDateTime createDate, bool& cont)>;
using ZVTFileEvent = std::function<void(const std::string& foundName, Rtl::TDateTime createDate,
                                        ZVTFileAttrs fileAttr, std::int32_t bytesInFile, bool& cont)>;
using ZVTCopyFileEvent = std::function<void(const std::string& copyName, bool& cont)>;
using ZVTCopyBlockEvent = std::function<void(std::int32_t bytesCopied, std::int32_t bytesInFile, bool& cont)>;

// Enumeration failures.
class ZVEfileFinder : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "ZVEfileFinder"; }
};

namespace zvFileUtil {
// Unit settings shared by all callers: the block size of CopyFileEx and whether a copy gets the source's
// time stamp.
extern std::uint16_t CopyBufLen;
extern bool CopyDupDate;
} // namespace zvFileUtil

// Walks a folder, depth first: every sub-folder (announced before and after its contents) comes before the
// folder's own matching files.
class ZVTFileFinder : public Rtl::TComponent {
    TN_CLASS(ZVTFileFinder, Rtl::TComponent)
public:
    explicit ZVTFileFinder(Rtl::TComponent* owner = nullptr);
    ~ZVTFileFinder() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    // False when a handler stopped the walk.
    bool Execute();

    ZVTFileAttrs Attributes() const { return FAttributes; }
    void SetAttributes(ZVTFileAttrs value) { FAttributes = value; }
    const std::string& Path() const { return FPath; }
    // A trailing "/" is added when missing (so an empty path becomes the root "/").
    void SetPath(const std::string& path);
    std::string Pattern() const;
    void SetPattern(const std::string& pattern);
    Rtl::TStringList* Patterns() const { return FPatterns; }
    void SetPatterns(const Rtl::TStrings* patterns);
    bool RecurseDirectories() const { return FRecurseDirectories; }
    void SetRecurseDirectories(bool value) { FRecurseDirectories = value; }

    ZVTDirEvent OnDirectoryEntry;
    ZVTDirEvent OnDirectoryExit;
    ZVTFileEvent OnFileFound;

protected:
    virtual bool DoDirStart(const std::string& dirName, Rtl::TDateTime date);
    virtual bool DoDirEnd(const std::string& dirName, Rtl::TDateTime date);
    virtual bool DoFileFound(const std::string& name, Rtl::TDateTime date, ZVTFileAttrs attrs, std::int32_t size);

private:
    bool Walk(const std::string& folder, const std::string& pattern);
    ZVTFileAttrs FAttributes = 0;
    std::string FPath = "/";
    Rtl::TStringList* FPatterns = nullptr;
    bool FRecurseDirectories = true;
};

class ZVTCustomFileCopier : public Rtl::TComponent {
    TN_CLASS(ZVTCustomFileCopier, Rtl::TComponent)
public:
    explicit ZVTCustomFileCopier(Rtl::TComponent* owner = nullptr);
    ~ZVTCustomFileCopier() override;

    // Finds the files of SourcePath matching Pattern and copies them below DestPath; false when a handler
    // stopped it. Destination sub-folders must exist.
    virtual bool Execute();

    Rtl::TStringList* FileList() const { return FFileList; }
    const std::string& DestPath() const { return FDestPath; }
    // A trailing "/" is added to a non-empty path that has none.
    void SetDestPath(const std::string& path);
    const std::string& SourcePath() const { return FSourcePath; }
    void SetSourcePath(const std::string& path);
    const std::string& Pattern() const { return FPattern; }
    void SetPattern(const std::string& pattern) { FPattern = pattern; }
    bool RecurseDirectories() const { return FRecurseDirectories; }
    void SetRecurseDirectories(bool value) { FRecurseDirectories = value; }

    ZVTCopyBlockEvent OnBlockCopy;
    ZVTCopyFileEvent OnFileCopy;
    ZVTFileEvent OnFileFound;

protected:
    virtual void DoBlockCopy(std::int32_t bytesCopied, std::int32_t bytesInFile, bool& cont);
    virtual void DoFileFound(const std::string& name, Rtl::TDateTime date, ZVTFileAttrs attrs, std::int32_t size,
                             bool& cont);
    // The finding part of Execute: fills FileList; false when a handler stopped it.
    bool CollectFiles();

private:
    Rtl::TStringList* FFileList = nullptr;
    std::string FDestPath;
    std::string FSourcePath;
    std::string FPattern;
    bool FRecurseDirectories = true;
};

class ZVTFileCopier : public ZVTCustomFileCopier {
    TN_CLASS(ZVTFileCopier, ZVTCustomFileCopier)
public:
    using ZVTCustomFileCopier::ZVTCustomFileCopier;
    // FileList, DestPath, SourcePath, Pattern, RecurseDirectories and the three events.
    static const Rtl::TPropertyTable& PublishedProperties();
};

// Copies as the copier does, then deletes the copied files.
class ZVTFileMover : public ZVTCustomFileCopier {
    TN_CLASS(ZVTFileMover, ZVTCustomFileCopier)
public:
    using ZVTCustomFileCopier::ZVTCustomFileCopier;
    static const Rtl::TPropertyTable& PublishedProperties();
    bool Execute() override;
};

// Measures the width of a text as it would be shown (for TruncFilename); the default counts characters.
using TTextWidthFunc = std::function<int(std::string_view text)>;

namespace zvFileUtil {

// Appends the names found to `result` (not cleared). An empty path means the current folder; an empty pattern
// list gets the entry "*.*".
void FindFiles(Rtl::TStrings* result, const std::string& path, Rtl::TStrings* patterns, ZVTFileAttrs attributes,
               bool recurse);
void FindFiles(Rtl::TStrings* result, const std::string& path, const std::string& pattern, ZVTFileAttrs attributes,
               bool recurse);
// The files of the list that contain the text. Files that cannot be opened are listed in `errors` when given
// ("'name', 'message'"), else raised.
void SearchFiles(Rtl::TStrings* result, const Rtl::TStrings* fileList, const std::string& text, Rtl::TStrings* errors);
void DeleteFiles(const Rtl::TStrings* fileList);
// Deletes every file below the folder, then its sub-folders and the folder itself.
void DeleteDirectory(const std::string& folder);
bool CopyFile(const std::string& source, const std::string& dest);
bool CopyFileEx(const std::string& source, const std::string& dest, const ZVTCopyBlockEvent& progress);
void CopyFiles(const Rtl::TStrings* fileList, const std::string& sourceFolder, const std::string& destFolder);
void CopyDirectory(const std::string& sourceFolder, const std::string& destFolder);
// Whether the file holds the text (at most 4095 bytes); false for a missing file or an empty text.
bool FileContains(const std::string& fileName, const std::string& text);
// Looked up as given, then in the program folder, the current folder and the folders of PATH.
bool FileExistsInPath(const std::string& fileName);
std::string TruncFilename(const std::string& path, ZVTEllipsisLoc location, const TTextWidthFunc& textWidth,
                          int maxWidth);
// Whether a file of that plain name (no folder part, no ":") can exist in the temporary folder.
bool ValidFilename(const std::string& fileName);
void SetAttribs(const std::string& fileName, ZVTFileAttrs attrs);
void SetAttribsFiles(const Rtl::TStrings* fileList, ZVTFileAttrs attrs);
std::uint16_t DOSattrib(ZVTFileAttrs attrs);
ZVTFileAttrs SSattrib(std::uint16_t mask);
// The attributes of an existing entry (0 when it cannot be read).
ZVTFileAttrs GetAttribs(const std::string& fileName);

} // namespace zvFileUtil

} // namespace BaseRuntime
