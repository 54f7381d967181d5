#include "service/packs/cxcontrols/MMFile.h"

#include "service/packs/cxcontrols/CXSysUtils.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/TypInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace CXControls {

namespace {

std::mutex gPathLock;
std::string& DefaultFolder() {
    static std::string folder = CXSysUtils::GetWindowsTempDir();
    return folder;
}

const bool gTexts = [] {
    if (ResourceString(SMMFileTooLong).empty())
        SetResourceString(SMMFileTooLong, "An error occurred in trace-log: Message is too long!");
    if (ResourceString(SMMFileCouldNotSave).empty())
        SetResourceString(SMMFileCouldNotSave, "Couldn't save current trace-log as \"%s\"!");
    return true;
}();

// Small positive offsets: printable text and UTF-8 stay clear of 0, CR, LF and 255 once scrambled.
constexpr std::uint8_t ScrambleOffsets[20] = {3, 7, 1, 8, 5, 2, 9, 4, 6, 1, 7, 3, 8, 2, 5, 9, 4, 6, 2, 8};

// The box of the log's errors: shown by the form host on the main thread, whichever thread failed.
void ErrorBox(const std::string& text) {
    Core::send([text] {
        BaseRuntime::QblForms::FormHost().MessageDialog(text, BaseRuntime::QblForms::TMsgDlgType::Error,
                                                         BaseRuntime::QblForms::mbOK, -1, -1, nullptr);
    });
}

// Cuts the file after its text (its first zero byte).
void Truncate(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            const void* zero = std::memchr(p, 0, size);
            const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                                    static_cast<const char*>(p))
                                         : size;
            ::munmap(p, size);
            if (::ftruncate(fd, static_cast<off_t>(end)) != 0) {
            }
        }
    }
    ::close(fd);
}

bool CopyFileTo(const std::string& from, const std::string& to, bool replace) {
    std::error_code ec;
    const auto options = replace ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    return fs::copy_file(from, to, options, ec) && !ec;
}

} // namespace

struct TMMFile::TShared {
    std::mutex Lock;
    std::vector<IMMFileView*> Views;
    std::atomic<bool> NotifyPending{false};
};

TMMFile::TMMFile(Rtl::TComponent* owner) : Rtl::TComponent(owner), FShared(std::make_shared<TShared>()) {}

TMMFile::~TMMFile() {
    DetachViews();
    std::lock_guard lock(FShared->Lock);
    CloseLocked();
}

const Rtl::TPropertyTable& TMMFile::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using F = TMMFile;
        Rtl::TPropertyTableBuilder<F> b;
        b.Property("Path", [](F& f) { return f.Path; }, [](F& f, const std::string& v) { f.Path = v; })
            .Property("FileName", [](F& f) { return f.FileName; }, [](F& f, const std::string& v) { f.FileName = v; })
            .Property("FileSize", [](F& f) { return static_cast<int>(f.FileSize); },
                      [](F& f, int v) { f.FileSize = static_cast<std::uint32_t>(v); })
            .Default(1048576)
            .Property("Crypted", [](F& f) { return f.Crypted; }, [](F& f, bool v) { f.Crypted = v; })
            .Default(0)
            .Property("OnSaveReplace", [](F& f) { return f.OnSaveReplace; }, [](F& f, bool v) { f.OnSaveReplace = v; })
            .Declared("BeforeReplace", nullptr);
        return b.Build();
    }();
    return table;
}

std::uint32_t TMMFile::SizeAdjust(std::uint32_t size) {
    const std::uint64_t segments = (static_cast<std::uint64_t>(size) + SegmentSize - 1) / SegmentSize;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(segments, 2) * SegmentSize);
}

void TMMFile::SetDfltPath(const std::string& folder) {
    std::lock_guard lock(gPathLock);
    DefaultFolder() = folder;
}

std::string TMMFile::DfltPath() {
    std::lock_guard lock(gPathLock);
    return DefaultFolder();
}

std::string TMMFile::GetPath() const {
    if (IsDesigning()) return Path;
    std::string p = Path.empty() ? DfltPath() : Path;
    if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
    return p;
}

void TMMFile::Loaded() {
    Rtl::TComponent::Loaded();
    if (!IsDesigning()) Open();
}

bool TMMFile::Active() const { return FView != nullptr; }

void TMMFile::CloseLocked() {
    if (FView) {
        ::msync(FView, FViewSize, MS_SYNC);
        ::munmap(FView, FViewSize);
        FView = nullptr;
    }
    if (FFile >= 0) ::close(FFile);
    FFile = -1;
    FViewSize = FWritePos = 0;
}

void TMMFile::DetachViews() {
    std::vector<IMMFileView*> views;
    {
        std::lock_guard lock(FShared->Lock);
        views.swap(FShared->Views);
    }
    for (IMMFileView* v : views) v->MMFileDetached(this);
}

bool TMMFile::Open() {
    const std::string path = GetPath() + FileName;
    bool ok = false;
    {
        std::lock_guard lock(FShared->Lock);
        CloseLocked();
        FileSize = SizeAdjust(FileSize);
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > FileSize) {
            // An older, larger log is kept beside the new one, cut after its text.
            ::close(fd);
            const std::string kept = GetPath() + "~" + FileName;
            if (CopyFileTo(path, kept, true)) Truncate(kept);
            ::unlink(path.c_str());
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        if (fd >= 0 && ::ftruncate(fd, FileSize) == 0) {
            void* p = ::mmap(nullptr, FileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) {
                FFile = fd;
                FView = static_cast<char*>(p);
                FViewSize = FileSize;
                const void* zero = std::memchr(FView, 0, FViewSize);
                FWritePos = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - FView) : FViewSize;
                ok = true;
            }
        }
        if (!ok && fd >= 0) ::close(fd);
    }
    if (!ok) {
        DetachViews();
        return false;
    }
    NotifyViews();
    return true;
}

void TMMFile::Close() {
    {
        std::lock_guard lock(FShared->Lock);
        CloseLocked();
    }
    NotifyViews();
}

void TMMFile::Clear() {
    {
        std::lock_guard lock(FShared->Lock);
        if (FView) std::memset(FView, 0, FViewSize);
        FWritePos = 0;
    }
    NotifyViews();
}

void TMMFile::Flush() {
    std::lock_guard lock(FShared->Lock);
    if (FView) ::msync(FView, FViewSize, MS_SYNC);
}

void TMMFile::NotifyViews() {
    // One call is on its way at a time: a burst of lines repaints the views once.
    if (FShared->NotifyPending.exchange(true)) return;
    Core::post([weak = std::weak_ptr<TShared>(FShared)] {
        const auto shared = weak.lock();
        if (!shared) return;
        shared->NotifyPending = false;
        std::vector<IMMFileView*> views;
        {
            std::lock_guard lock(shared->Lock);
            views = shared->Views;
        }
        for (IMMFileView* v : views) {
            std::unique_lock lock(shared->Lock);
            // A view taken off meanwhile hears nothing more.
            if (std::find(shared->Views.begin(), shared->Views.end(), v) == shared->Views.end()) continue;
            lock.unlock();
            v->MMFileChanged();
        }
    });
}

void TMMFile::WriteLine(std::string_view line) {
    bool tooLong = false;
    {
        std::lock_guard lock(FShared->Lock);
        if (!FView) return;
        if (line.size() + 2 >= SegmentSize) {
            tooLong = true;
        } else {
            std::string scrambled;
            if (Crypted) {
                scrambled = ScrambleLine(line);
                line = scrambled;
            }
            if (line.size() + 2 >= FViewSize - FWritePos) ReplaceSegment();
            char* out = FView + FWritePos;
            std::memcpy(out, line.data(), line.size());
            // A zero byte would end the text where the file is read again.
            if (std::memchr(out, 0, line.size()))
                std::replace(out, out + line.size(), '\0', ' ');
            out[line.size()] = '\r';
            out[line.size() + 1] = '\n';
            FWritePos += line.size() + 2;
        }
    }
    if (tooLong) {
        ErrorBox(ResourceString(SMMFileTooLong));
        return;
    }
    NotifyViews();
}

void TMMFile::ReplaceSegment() {
    if (BeforeReplace) BeforeReplace(this);
    const std::size_t from = ForwardLineEnd(SegmentSize);
    const std::size_t rest = FWritePos - from;
    std::memmove(FView, FView + from, rest);
    std::memset(FView + rest, 0, FWritePos - rest);
    FWritePos = rest;
}

std::size_t TMMFile::ForwardLineEnd(std::size_t pos) const {
    if (pos >= FWritePos) return FWritePos;
    const char* p = FView + std::max<std::size_t>(pos, 1);
    const char* end = FView + FWritePos;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!p) break;
        if (p[-1] == '\r') return static_cast<std::size_t>(p - FView) + 1;
        ++p;
    }
    return FWritePos;
}

std::size_t TMMFile::BackwardLineEnd(std::size_t pos) const {
    for (std::size_t i = std::min(pos, FWritePos); i-- > 0;)
        if (FView[i] == '\r' && i + 1 < FWritePos && FView[i + 1] == '\n') return i;
    return 0;
}

std::string TMMFile::Trimmed(std::size_t from, std::size_t to) const {
    while (from < to && static_cast<unsigned char>(FView[from]) < 32) ++from;
    while (to > from && static_cast<unsigned char>(FView[to - 1]) < 32) --to;
    const std::string_view text(FView + from, to - from);
    return Crypted ? UnscrambleText(text) : std::string(text);
}

void TMMFile::ReadLastLines(int count, std::string& text) {
    std::lock_guard lock(FShared->Lock);
    text.clear();
    if (!FView) return;
    std::size_t pos = FWritePos;
    for (int i = 0; i <= count && pos > 0; ++i) pos = BackwardLineEnd(pos);
    text = Trimmed(pos, FWritePos);
}

std::string TMMFile::FirstLinesLocked(int count) const {
    std::size_t pos = 0;
    for (int i = 0; i < count && pos < FWritePos; ++i) pos = ForwardLineEnd(pos);
    return Trimmed(0, pos);
}

void TMMFile::ReadLines(double fraction, int count, std::string& text) {
    if (IsDesigning()) {
        text = "<Memory-mapped file assigned>";
        return;
    }
    std::lock_guard lock(FShared->Lock);
    text.clear();
    if (!FView) return;
    const std::size_t e = ForwardLineEnd(static_cast<std::size_t>(std::llround(fraction * static_cast<double>(FWritePos))));
    std::size_t pos = e;
    for (int i = 0; i <= count && pos > 0; ++i) pos = BackwardLineEnd(pos);
    text = pos == 0 ? FirstLinesLocked(count) : Trimmed(pos, e);
}

void TMMFile::ReadFirstLines(int count, std::string& text) {
    std::lock_guard lock(FShared->Lock);
    text = FView ? FirstLinesLocked(count) : std::string();
}

bool TMMFile::SaveAs(const std::string& fileName) {
    bool ok = false;
    {
        std::lock_guard lock(FShared->Lock);
        if (FView) {
            ::msync(FView, FViewSize, MS_SYNC);
            ok = CopyFileTo(GetPath() + FileName, fileName, OnSaveReplace);
            if (ok) {
                Truncate(fileName);
                if (Crypted) {
                    // The copy is plain text.
                    const std::string plain = UnscrambleText(std::string_view(FView, FWritePos));
                    const int fd = ::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    ok = fd >= 0 && ::write(fd, plain.data(), plain.size()) == static_cast<ssize_t>(plain.size());
                    if (fd >= 0) ::close(fd);
                }
            }
        }
    }
    if (!ok)
    {
        std::string text = ResourceString(SMMFileCouldNotSave);
        if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, fileName);
        ErrorBox(text);
    }
    return ok;
}

std::uint32_t TMMFile::GetFreeMem() {
    std::lock_guard lock(FShared->Lock);
    return FileSize - static_cast<std::uint32_t>(FWritePos);
}

std::uint32_t TMMFile::GetAbsFilePos(double fraction) {
    std::lock_guard lock(FShared->Lock);
    return static_cast<std::uint32_t>(std::llround(fraction * static_cast<double>(FWritePos)));
}

void TMMFile::AssignView(IMMFileView* view) {
    std::lock_guard lock(FShared->Lock);
    if (std::find(FShared->Views.begin(), FShared->Views.end(), view) == FShared->Views.end())
        FShared->Views.push_back(view);
}

void TMMFile::UnAssignView(IMMFileView* view) {
    std::lock_guard lock(FShared->Lock);
    std::erase(FShared->Views, view);
}

std::string TMMFile::ScrambleLine(std::string_view line) {
    if (line.size() < 2) return std::string(line);
    std::string out(1, ' ');
    out.reserve(line.size() + 1);
    std::size_t index = 0;
    for (char c : line) {
        if (c == '\r' || c == '\n') {
            out += c;
            index = 0;
            continue;
        }
        out += c == '\t' ? static_cast<char>(255) : static_cast<char>(static_cast<std::uint8_t>(c) + ScrambleOffsets[index]);
        index = (index + 1) % 20;
    }
    return out;
}

std::string TMMFile::UnscrambleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.size() > 1) {
            line.remove_prefix(1);
            std::size_t index = 0;
            for (char c : line) {
                out += static_cast<std::uint8_t>(c) == 255 ? '\t'
                                                           : static_cast<char>(static_cast<std::uint8_t>(c) - ScrambleOffsets[index]);
                index = (index + 1) % 20;
            }
        } else {
            out += line;
        }
        if (last) break;
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

} // namespace CXControls
