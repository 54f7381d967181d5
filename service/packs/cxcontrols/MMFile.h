#pragma once
// Unit MMFile: a text log of fixed size kept in a file mapped into memory. Writing a line is a copy into the
// mapping, so the file always holds the latest text; when it is full the oldest segment (65,536 bytes) is
// dropped. Lines end with CR LF; zero bytes follow the text up to the file's size. Any thread may write and
// read; views hear of changes on the main thread.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace CXControls {

class TMMFile;

// What a log's view hears, on the main thread: the text changed (written, cleared, opened, closed); the log it
// shows is going away.
class IMMFileView {
public:
    virtual ~IMMFileView() = default;
    virtual void MMFileChanged() = 0;
    virtual void MMFileDetached(TMMFile* file) = 0;
};

// The text of the "too long" and "couldn't save" boxes (string resources of the pack).
inline constexpr int SMMFileTooLong = 65474;
inline constexpr int SMMFileCouldNotSave = 65473;

class TMMFile : public Rtl::TComponent {
    TN_CLASS(TMMFile, Rtl::TComponent)
public:
    // The granularity of the segments: a multiple of the page size, so that every mapped offset stays aligned.
    static constexpr std::uint32_t SegmentSize = 65536;
    static constexpr const char* DefaultFileName = "trace.log";

    explicit TMMFile(Rtl::TComponent* owner = nullptr);
    ~TMMFile() override;
    // "Path", "FileName", "FileSize", "Crypted", "OnSaveReplace", "BeforeReplace".
    static const Rtl::TPropertyTable& PublishedProperties();

    std::string Path;
    std::string FileName = DefaultFileName;
    std::uint32_t FileSize = 1048576;
    // Scrambles the lines in the file. This is obfuscation against a casual look, not protection: the offsets
    // are fixed and anyone with this code reads the text.
    bool Crypted = false;
    bool OnSaveReplace = false;
    Rtl::TNotifyEvent BeforeReplace;

    // The smallest multiple of the segment size that holds size, at least two segments.
    static std::uint32_t SizeAdjust(std::uint32_t size);
    // The folder of logs without a path of their own (at first the temporary folder).
    static void SetDfltPath(const std::string& folder);
    static std::string DfltPath();
    // Path, or the default folder when it is empty, with a trailing "/" (in a designer: Path as it is).
    std::string GetPath() const;

    // False when the file could not be opened or mapped: the log stays closed and its views are detached.
    bool Open();
    void Close();
    bool Active() const;
    void Clear();
    void Flush();
    // A line as long as a segment (with its CR LF) is not written: the "too long" box says so.
    void WriteLine(std::string_view line);
    void ReadLastLines(int count, std::string& text);
    void ReadLines(double fraction, int count, std::string& text);
    void ReadFirstLines(int count, std::string& text);
    // False (and the "couldn't save" box) when the copy failed or the target exists without OnSaveReplace.
    bool SaveAs(const std::string& fileName);
    std::uint32_t GetFreeMem();
    std::uint32_t GetAbsFilePos(double fraction);
    void AssignView(IMMFileView* view);
    void UnAssignView(IMMFileView* view);
    // Opened once a form has loaded it (not in a designer).
    void Loaded() override;

    // The scrambling of the lines in the file, and its reverse over a text of lines.
    static std::string ScrambleLine(std::string_view line);
    static std::string UnscrambleText(std::string_view text);

private:
    struct TShared;
    void CloseLocked();
    void DetachViews();
    void NotifyViews();
    std::size_t Written() const { return FWritePos; }
    std::size_t ForwardLineEnd(std::size_t pos) const;
    std::size_t BackwardLineEnd(std::size_t pos) const;
    std::string Trimmed(std::size_t from, std::size_t to) const;
    std::string FirstLinesLocked(int count) const;
    void ReplaceSegment();

    std::shared_ptr<TShared> FShared;
    int FFile = -1;
    char* FView = nullptr;
    std::size_t FViewSize = 0;
    std::size_t FWritePos = 0;
};

} // namespace CXControls
