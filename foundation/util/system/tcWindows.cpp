/*
 * Fills Windows-style records for files, volumes, times and memory from Linux sources, and passes
 * screen and printer work to the GUI host. File times go from statx to 100-nanosecond ticks and
 * from there through LocalFromUnix to local date-time numbers. Volume information combines the
 * mount table, which gives type and options, with statvfs, which gives the id and name length; the
 * helpers at the top parse the table and classify the types. Failures mostly show as a record left
 * at its defaults, while errors raised during printing pass on to the caller after clean-up.
 */
#include "foundation/util/system/tcWindows.h"

#include "foundation/util/system/tcSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace BaseRuntime::tcWindows {

namespace {

constexpr std::int64_t FileTimeUnixEpochSeconds = 11644473600; // 1601-01-01 to 1970-01-01

// The calendar fields of a struct tm (and milliseconds) as a date-time number; 0 outside the calendar.
Rtl::TDateTime FromFields(int year, int month, int day, int hour, int minute, int second, int ms) {
    // Years the date encoding cannot take are answered with 0 before it is called.
    if (year < 1 || year > 9999) return 0;
    return Rtl::EncodeDate(year, month, day) + Rtl::EncodeTime(hour, minute, second, ms);
}

Rtl::TDateTime LocalFromUnix(std::int64_t seconds, int ms) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The conversion fails when the year does not fit the field of struct tm.
    if (!localtime_r(&t, &local)) return 0;
    // struct tm counts years from 1900 and months from 0. Its seconds may reach 60 in a leap
    // second, which is held at 59 for the time encoding.
    return FromFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      std::min(local.tm_sec, 59), ms);
}

TFileTime FileTimeOf(const statx_timestamp& ts) {
    // Seconds are moved to the 1601 epoch before scaling, so 1970-01-01 becomes 116444736000000000
    // ticks. A time before 1601 would be negative and becomes 0 below, because the file time is
    // unsigned.
    const std::int64_t ticks = (static_cast<std::int64_t>(ts.tv_sec) + FileTimeUnixEpochSeconds) * 10000000 +
                               static_cast<std::int64_t>(ts.tv_nsec) / 100;
    return TFileTime::From(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

// One line of /proc/self/mountinfo.
struct TMount {
    std::string Point, Type, Options;
};

// Mount points escape blanks, tabs, new lines and backslashes as octal.
std::string Unescape(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs three characters after the backslash: in "\040" the digits give 4 * 8 +
        // 0 = 32, a blank. A backslash without three octal digits behind it is kept as an ordinary
        // character.
        if (s[i] == '\\' && i + 3 < s.size()) {
            int v = 0;
            bool octal = true;
            for (int k = 1; k <= 3; ++k) {
                if (i + k >= s.size() || s[i + k] < '0' || s[i + k] > '7') {
                    octal = false;
                    break;
                }
                v = v * 8 + (s[i + k] - '0');
            }
            if (octal) {
                r += static_cast<char>(v);
                // Skips the digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

std::vector<TMount> Mounts(const std::string& table) {
    std::vector<TMount> mounts;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string w;
        while (fields >> w) f.push_back(w);
        // A varying number of optional fields precedes the "-", so what follows can only be found
        // from its position. In "25 1 8:1 / /data rw shared:3 - ext4 /dev/sdb1 rw,noacl" the dash
        // is field 7, the type field 8 and the file system's options field 10.
        std::size_t dash = 0;
        while (dash < f.size() && f[dash] != "-") ++dash;
        // Guarantees the mount point, the mount options and the type used below; shorter lines are
        // passed over.
        if (f.size() < 6 || dash + 1 >= f.size()) continue;
        TMount m;
        // Decoded only after the line was split, since a decoded blank would have broken the path
        // into two fields.
        m.Point = Unescape(f[4]);
        m.Options = f[5];
        m.Type = f[dash + 1];
        // The options of the mount and those of the file system are joined into one list, so
        // HasOption finds an option in either place.
        if (dash + 3 < f.size()) m.Options += "," + f[dash + 3];
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// The root of the process's view, or a folder on another device than its parent.
bool IsFileSystemRoot(const std::filesystem::path& canonical) {
    if (canonical == canonical.root_path()) return true;
    struct stat self {}, parent {};
    if (::stat(canonical.c_str(), &self) != 0 || ::stat(canonical.parent_path().c_str(), &parent) != 0)
        return false;
    // A folder bound from the same device has its parent's device number and is not recognised
    // here; only the mount table can show it.
    return self.st_dev != parent.st_dev;
}

// Names of the file-system magic numbers, as the mount table would name the types.
std::string FileSystemTypeName(long magic) {
    // The names must be spelled as in the mount table, because GetVolumeInfo compares both with
    // the same lists. ext2, ext3 and ext4 share one number and all come out as "ext4".
    static const struct {
        unsigned long Magic;
        const char* Name;
    } names[] = {{0xEF53, "ext4"},           {0x58465342, "xfs"},      {0x9123683E, "btrfs"},
                 {0x01021994, "tmpfs"},      {0x794C7630, "overlay"},  {0x9FA0, "proc"},
                 {0x62656572, "sysfs"},      {0x4D44, "vfat"},         {0x6969, "nfs"},
                 {0x2FC12FC1, "zfs"},        {0xF2F52010, "f2fs"},     {0x3153464A, "jfs"},
                 {0x52654973, "reiserfs"},   {0xFF534D42, "cifs"},     {0xFE534D42, "smb3"},
                 {0x65735546, "fuse"},       {0x73717368, "squashfs"}, {0x858458F6, "ramfs"},
                 {0x2011BAB0, "exfat"},      {0x9660, "iso9660"},      {0x01021997, "9p"}};
    // The number arrives signed, so it is compared as unsigned: a value with the top bit set could
    // be negative where long has 32 bits.
    for (const auto& n : names)
        if (n.Magic == static_cast<unsigned long>(magic)) return n.Name;
    return "unknown";
}

bool HasOption(const std::string& options, const std::string& prefix) {
    std::istringstream s(options);
    std::string o;
    while (std::getline(s, o, ','))
        if (o.rfind(prefix, 0) == 0) return true;
    return false;
}

bool OneOf(const std::string& type, std::initializer_list<const char*> types) {
    for (const char* t : types)
        if (type == t) return true;
    return false;
}

} // namespace

Rtl::TDateTime FileTimeToDateTime(const TFileTime& fileTime) {
    const std::uint64_t v = fileTime.Value();
    // The reverse of FileTimeOf: 116444736015000000 gives 11644473601 seconds, which is second 1
    // of 1970, and 500 milliseconds. The milliseconds are taken from the unsigned value, so they
    // stay positive for dates before 1970 too.
    const std::int64_t seconds = static_cast<std::int64_t>(v / 10000000) - FileTimeUnixEpochSeconds;
    const int ms = static_cast<int>(v / 10000 % 1000);
    return LocalFromUnix(seconds, ms);
}

Rtl::TDateTime SysTimeToDateTime(const TSystemTime& st, bool toLocal) {
    if (!toLocal)
        return Rtl::EncodeDate(st.Year, st.Month, st.Day) + Rtl::EncodeTime(st.Hour, st.Minute, st.Second, st.Milliseconds);
    std::tm utc{};
    utc.tm_year = st.Year - 1900;
    utc.tm_mon = st.Month - 1;
    utc.tm_mday = st.Day;
    utc.tm_hour = st.Hour;
    utc.tm_min = st.Minute;
    utc.tm_sec = st.Second;
    // Checked by the encoding first, so that invalid fields raise the platform's error instead of rolling over.
    Rtl::EncodeDate(st.Year, st.Month, st.Day);
    Rtl::EncodeTime(st.Hour, st.Minute, st.Second, st.Milliseconds);
    // timegm reads the fields as UTC whatever the local zone is. struct tm has no milliseconds, so
    // they are carried past the conversion.
    return LocalFromUnix(static_cast<std::int64_t>(timegm(&utc)), st.Milliseconds);
}

tcGUI::TUiWindow* FindSingleForm(const std::string& className) { return tcGUI::GuiHost().FindSingleForm(className); }

TtcFileInformation GetFileInfo(const std::string& fileName) {
    TtcFileInformation info;
    // statx follows links here, so a link is described by its target's data, while the hidden
    // attribute further down goes by the link's own name.
    struct statx sx {};
    if (fileName.empty() ||
        ::statx(AT_FDCWD, fileName.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return info;
    if (!S_ISREG(sx.stx_mode) && !S_ISCHR(sx.stx_mode) && !S_ISBLK(sx.stx_mode) && !S_ISFIFO(sx.stx_mode) &&
        !S_ISSOCK(sx.stx_mode))
        return info; // a folder is no file
    info.Exists = true;
    // Only the owner's write bit counts, not whether the calling process may write.
    if (!(sx.stx_mode & S_IWUSR)) info.Attributes |= faReadOnly;
    const std::string name = std::filesystem::path(fileName).filename().string();
    if (!name.empty() && name[0] == '.') info.Attributes |= faHidden;
    info.Attributes |= S_ISREG(sx.stx_mode) ? faArchive : faSysFile;
    // The mask tells whether the file system supplied a birth time; without that bit the field
    // holds nothing usable.
    info.Created = FileTimeToDateTime(FileTimeOf((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime));
    info.LastAccessed = FileTimeToDateTime(FileTimeOf(sx.stx_atime));
    info.LastWritten = FileTimeToDateTime(FileTimeOf(sx.stx_mtime));
    // Major and minor number are packed into one value: device 8:1 gives 8 * 1048576 + 1 =
    // 8388609.
    info.VolumeSerial = static_cast<std::uint32_t>((sx.stx_dev_major << 20) | sx.stx_dev_minor);
    info.Size = static_cast<std::int64_t>(sx.stx_size);
    info.Links = sx.stx_nlink;
    info.FileIndex = static_cast<std::int64_t>(sx.stx_ino);
    return info;
}

std::string GetLastErrorMessage() {
    // Read before anything else, because later calls may overwrite errno.
    const int code = errno;
    char buf[256];
    // This form of strerror_r returns the text, which need not lie in buf, so the returned pointer
    // is what counts.
    const char* text = strerror_r(code, buf, sizeof buf);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0)
        return "FormatMessage(... " + Rtl::IntToStr(code) + " ...) failed to return a value.";
    return text;
}

TMemoryStatus GetMemory() {
    TMemoryStatus m;
    m.Length = sizeof(TMemoryStatus);
    std::ifstream in("/proc/meminfo");
    std::string key, unit;
    std::uint64_t value = 0, swapTotal = 0, swapFree = 0;
    while (in >> key >> value) {
        // Takes the rest of the line, with the unit if there is one, so that the next read starts
        // at a key. The wanted values are in units of 1024 bytes.
        std::getline(in, unit);
        const std::uint64_t bytes = value * 1024;
        if (key == "MemTotal:") m.TotalPhys = bytes;
        else if (key == "MemAvailable:") m.AvailPhys = bytes;
        else if (key == "SwapTotal:") swapTotal = bytes;
        else if (key == "SwapFree:") swapFree = bytes;
    }
    m.TotalPageFile = m.TotalPhys + swapTotal;
    m.AvailPageFile = m.AvailPhys + swapFree;
    // Multiplied before dividing to keep the integer percentage: 16000 in total with 4000
    // available gives 75. Without readable data the total is 0 and the load stays 0.
    if (m.TotalPhys) m.MemoryLoad = static_cast<std::uint32_t>((m.TotalPhys - m.AvailPhys) * 100 / m.TotalPhys);
    TtcVirtualMemoryStatus v;
    tcSystem::GetVirtualMemoryStatus(v);
    m.TotalVirtual = static_cast<std::uint64_t>(v.Total);
    m.AvailVirtual = static_cast<std::uint64_t>(v.Available);
    return m;
}

TVolumeInformation GetVolumeInfo(const std::string& rootPath) {
    return GetVolumeInfo(rootPath, "/proc/self/mountinfo");
}

TVolumeInformation GetVolumeInfo(const std::string& rootPath, const std::string& mountTable) {
    namespace fs = std::filesystem;
    TVolumeInformation vi;
    std::error_code ec;
    // The path is filled in even when the record ends up not valid, except that a failure here
    // leaves nothing useful in it.
    vi.Path = fs::absolute(rootPath, ec).lexically_normal().string();
    if (ec || rootPath.empty()) return vi;
    // Resolves links and requires the path to exist; the comparisons use this form, while the
    // record keeps the path as the caller named it, made absolute.
    const fs::path canonical = fs::canonical(vi.Path, ec);
    if (ec) return vi;
    // It must name the root of a file system: the last mount at that place describes it.
    const TMount* found = nullptr;
    std::vector<TMount> mounts = Mounts(mountTable);
    // The search runs to the end on purpose of order: a later mount at the same place covers the
    // earlier ones.
    for (const TMount& m : mounts)
        if (fs::path(m.Point) == canonical) found = &m;
    // A chroot or a container may show no mount for its own root (or none at all): the file system itself
    // then says whether the path is a root and of which type it is.
    if (!found && IsFileSystemRoot(canonical)) {
        struct statfs sf {};
        if (::statfs(canonical.c_str(), &sf) != 0) return vi;
        // Adding an entry may move the vector's storage, which is harmless only because found is
        // still null; it is set afterwards. The entry has no options, so "noacl" and "compress"
        // cannot be seen on this path.
        mounts.push_back({canonical.string(), FileSystemTypeName(sf.f_type), ""});
        found = &mounts.back();
    }
    struct statvfs sv {};
    if (!found || ::statvfs(canonical.c_str(), &sv) != 0) return vi;
    vi.Valid = true;
    vi.SerialNumber = static_cast<std::uint32_t>(sv.f_fsid);
    vi.MaxComponentLength = static_cast<std::uint32_t>(sv.f_namemax);
    vi.FileSystem = found->Type;
    vi.Flags.Include(fsCaseIsPreserved).Include(fsUnicodeFileNames);
    // Types outside this list, "unknown" included, count as case-sensitive.
    if (!OneOf(found->Type, {"vfat", "msdos", "exfat", "cifs", "smb3", "smbfs", "hfs", "hfsplus"}))
        vi.Flags.Include(fsCaseSensitive);
    // These types count as using ACLs unless the options switch them off.
    if (OneOf(found->Type, {"ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "jfs", "f2fs", "reiserfs", "zfs", "nfs4",
                            "ocfs2"}) &&
        !HasOption(found->Options, "noacl"))
        vi.Flags.Include(fsUsesACLs);
    // The first flag follows from the type alone, the second from the mount options alone, so
    // either can be set without the other.
    if (OneOf(found->Type, {"btrfs", "zfs"})) vi.Flags.Include(fsCompressedFiles);
    if (HasOption(found->Options, "compress")) vi.Flags.Include(fsCompressed);
    return vi;
}

void ScreenDump(bool activeFormOnly, tcGUI::TPrintScale scale) {
    tcGUI::TGuiHost& host = tcGUI::GuiHost();
    // The picture belongs to this function from here on: PrintBitmap does not free it, so it is
    // released both after printing and when printing throws.
    tcGUI::TUiBitmap* picture = host.GrabScreen(activeFormOnly);
    if (!picture) return;
    try {
        PrintBitmap(picture, scale);
    } catch (...) {
        host.FreeBitmap(picture);
        throw;
    }
    host.FreeBitmap(picture);
}

void PrintBitmap(tcGUI::TUiBitmap* bitmap, tcGUI::TPrintScale scale) {
    tcGUI::TGuiHost& host = tcGUI::GuiHost();
    std::int32_t w = 0, h = 0;
    // The size is asked for before the print job begins, so an unusable picture starts no
    // document.
    if (!host.BitmapSize(bitmap, w, h)) return;
    tcGUI::TPrinterPage page;
    // Once this succeeds, EndPrint has to follow on both ways out, or the document would stay
    // open.
    if (!host.BeginPrint(page)) return;
    try {
        std::int32_t sx = 0, sy = 0;
        host.ScreenPixelsPerInch(sx, sy);
        const tcGUI::TPrintRect size = tcGUI::CalcPrintSize(w, h, scale, page.PixelsPerInchX, page.PixelsPerInchY, sx,
                                                            sy, page.PageWidth, page.PageHeight);
        host.StretchDraw(bitmap, size.Width, size.Height);
    } catch (...) {
        host.EndPrint();
        throw;
    }
    host.EndPrint();
}

bool ShellCopy(const std::string& source, const std::string& dest) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (source.empty() || dest.empty() || !fs::exists(source, ec)) return false;
    fs::path target = dest;
    // Copying "/a/x.txt" to an existing folder "/b" therefore writes "/b/x.txt"; a destination
    // that is no folder is taken as the new name itself.
    if (fs::is_directory(target, ec)) target /= fs::path(source).filename();
    // An error ends the copy with false, and what was already copied stays in place.
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

} // namespace BaseRuntime::tcWindows
