/*
 * Checks time conversion, file and volume information, error texts, copying and printing. Times
 * are tested under a fixed time zone set for a block, since the conversions depend on the
 * process's zone. File and copy tests work in temporary folders, while volume tests query the
 * running system's mounts. Printing goes through a fake host that counts calls and records the
 * drawn size, so picture, page and scaling can be followed without a printer. A registered host
 * serves until its registration goes out of scope.
 */
#include "foundation/util/system/tcWindows.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace BaseRuntime;
using namespace BaseRuntime::tcWindows;

namespace {

// Runs the test body in a given time zone and restores the one before.
class InZone {
public:
    explicit InZone(const char* tz) {
        const char* old = std::getenv("TZ");
        FHad = old != nullptr;
        // Copied before setenv, which may invalidate the pointer from getenv.
        if (old) FOld = old;
        setenv("TZ", tz, 1);
        // The C library keeps its own copy of the zone, and tzset makes it read the changed
        // variable.
        tzset();
    }
    ~InZone() {
        if (FHad)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        // Needed again after the restore, or later local times would still use the test's zone.
        tzset();
    }

private:
    bool FHad = false;
    std::string FOld;
};

// File times count 100 ns steps from 1601-01-01, which lies 11644473600 seconds before the Unix
// epoch. For 946684800 s and 123 ms this gives 12591158400 * 10000000 + 1230000 =
// 125911584001230000.
TFileTime FileTimeAt(std::int64_t unixSeconds, int ms) {
    return TFileTime::From(static_cast<std::uint64_t>((unixSeconds + 11644473600LL) * 10000000LL + ms * 10000LL));
}

} // namespace

TEST(tcWindows, FileAndSystemTimes) {
    const Rtl::TDateTime y2k = Rtl::EncodeDate(2000, 1, 1) + Rtl::EncodeTime(0, 0, 0, 123);
    {
        InZone utc("UTC0");
        // The unit is days, so 1e-9 is about 0.09 ms and a wrong millisecond would fail.
        EXPECT_NEAR(FileTimeToDateTime(FileTimeAt(946684800, 123)), y2k, 1e-9);
    }
    {
        // POSIX zone strings have the sign reversed: CET-1 is one hour ahead of UTC, hence the
        // added 1/24 day.
        InZone cet("CET-1");
        EXPECT_NEAR(FileTimeToDateTime(FileTimeAt(946684800, 123)), y2k + 1.0 / 24, 1e-9);
        // The third field is the day of the week, 6 for Saturday, and the fourth is the day of the
        // month.
        TSystemTime st{2000, 1, 6, 1, 0, 0, 0, 123};
        EXPECT_NEAR(SysTimeToDateTime(st, false), y2k, 1e-9);
        EXPECT_NEAR(SysTimeToDateTime(st, true), y2k + 1.0 / 24, 1e-9);
        // Month 13 must raise a conversion error and not roll over into the next year.
        TSystemTime bad{2000, 13, 0, 1, 0, 0, 0, 0};
        EXPECT_THROW(SysTimeToDateTime(bad, true), Rtl::EConvertError);
    }
    EXPECT_EQ(TFileTime::From(0x123456789ABCDEF0ull).HighDateTime, 0x12345678u);
    EXPECT_EQ(TFileTime::From(0x123456789ABCDEF0ull).Value(), 0x123456789ABCDEF0ull);
}

TEST(tcWindows, FileInformation) {
    TnTest::TempFolder dir;
    const std::string file = dir.File("data.bin");
    // The temporary stream closes at the end of the statement, so the five bytes are written
    // before the file is queried.
    std::ofstream(file) << "12345";
    const auto info = GetFileInfo(file);
    EXPECT_TRUE(info.Exists);
    EXPECT_EQ(info.Size, 5);
    EXPECT_EQ(info.Links, 1u);
    EXPECT_EQ(info.Attributes, faArchive);
    EXPECT_NE(info.FileIndex, 0);
    // The difference is in days; times 86400 it is seconds, and two minutes are allowed.
    EXPECT_LT(std::fabs(info.LastWritten - Rtl::Now()) * 86400, 120.0);
    EXPECT_GT(info.Created, 0);
    EXPECT_GT(info.LastAccessed, 0);

    chmod(file.c_str(), 0444);
    EXPECT_EQ(GetFileInfo(file).Attributes, faReadOnly | faArchive);
    const std::string hidden = dir.File(".hidden");
    std::ofstream(hidden) << "";
    // A leading dot in the name makes a file hidden.
    EXPECT_EQ(GetFileInfo(hidden).Attributes, faHidden | faArchive);
    // A device counts as existing but has the system attribute alone, without the archive one.
    EXPECT_EQ(GetFileInfo("/dev/null").Attributes, faSysFile);
    EXPECT_TRUE(GetFileInfo("/dev/null").Exists);

    std::filesystem::create_directory(dir.File("sub"));
    const auto folder = GetFileInfo(dir.File("sub"));
    // Exists speaks of files: a folder that is there still reports false and size 0.
    EXPECT_FALSE(folder.Exists);
    EXPECT_EQ(folder.Size, 0);
    EXPECT_FALSE(GetFileInfo(dir.File("missing")).Exists);
    EXPECT_FALSE(GetFileInfo("").Exists);
}

TEST(tcWindows, LastErrorTexts) {
    // Set right before the call, as a library call in between could change errno.
    errno = ENOENT;
    EXPECT_EQ(GetLastErrorMessage(), "No such file or directory");
    errno = 123456;
    // A number the system has no text for gives this fallback with the number in it.
    EXPECT_EQ(GetLastErrorMessage(), "FormatMessage(... 123456 ...) failed to return a value.");
}

TEST(tcWindows, MemoryAndVolumes) {
    const TMemoryStatus m = GetMemory();
    EXPECT_EQ(m.Length, sizeof(TMemoryStatus));
    EXPECT_GT(m.TotalPhys, 0u);
    EXPECT_LE(m.AvailPhys, m.TotalPhys);
    EXPECT_LE(m.MemoryLoad, 100u);
    EXPECT_GE(m.TotalPageFile, m.TotalPhys);
    EXPECT_GT(m.TotalVirtual, m.AvailVirtual);

    const TVolumeInformation root = GetVolumeInfo("/");
    EXPECT_TRUE(root.Valid);
    EXPECT_EQ(root.Path, "/");
    EXPECT_FALSE(root.FileSystem.empty());
    EXPECT_GT(root.MaxComponentLength, 0u);
    EXPECT_TRUE(root.Flags.Contains(fsCaseIsPreserved));
    // A trailing slash on the mount point is accepted.
    const TVolumeInformation proc = GetVolumeInfo("/proc/");
    EXPECT_TRUE(proc.Valid);
    EXPECT_EQ(proc.FileSystem, "proc");
    EXPECT_TRUE(proc.Flags.Contains(fsCaseSensitive));

    TnTest::TempFolder dir; // a folder is not the root of a file system
    EXPECT_FALSE(GetVolumeInfo(dir.Path().string()).Valid);
    EXPECT_FALSE(GetVolumeInfo("/no/such/folder").Valid);
    // The sublanguage sits above the lower 10 bits: 1 * 1024 + 9 = 0x0409.
    EXPECT_EQ(MAKELANGID(9, 1), 0x0409);
}

// A chroot or container may list no mount for its root: the file system itself decides.
TEST(tcWindows, VolumesWithoutMountEntries) {
    TnTest::TempFolder dir;
    const std::string emptyTable = dir.File("mountinfo");
    // Opening the stream is enough to create the file, which gives a mount table without entries.
    std::ofstream(emptyTable).flush();
    // An empty table and one that cannot be opened must lead to the same answers.
    for (const std::string& table : {emptyTable, dir.File("missing")}) {
        SCOPED_TRACE(table);
        const TVolumeInformation root = GetVolumeInfo("/", table);
        EXPECT_TRUE(root.Valid);
        EXPECT_EQ(root.Path, "/");
        EXPECT_FALSE(root.FileSystem.empty());
        EXPECT_GT(root.MaxComponentLength, 0u);
        EXPECT_TRUE(root.Flags.Contains(fsCaseIsPreserved));
        const TVolumeInformation proc = GetVolumeInfo("/proc", table);
        EXPECT_TRUE(proc.Valid);
        EXPECT_EQ(proc.FileSystem, "proc");
        // Even without a table, an ordinary folder must be told apart from the root of a file
        // system.
        EXPECT_FALSE(GetVolumeInfo(dir.Path().string(), table).Valid);
        EXPECT_FALSE(GetVolumeInfo("/no/such/folder", table).Valid);
    }
}

TEST(tcWindows, ShellCopy) {
    TnTest::TempFolder dir;
    const std::string a = dir.File("a.txt");
    std::ofstream(a) << "A";
    EXPECT_TRUE(ShellCopy(a, dir.File("b.txt")));
    std::filesystem::create_directories(dir.File("tree/inner"));
    std::ofstream(dir.File("tree/inner/x")) << "X";
    std::filesystem::create_directory(dir.File("into"));
    // The target is an existing folder, so the file lands inside it under its own name.
    EXPECT_TRUE(ShellCopy(a, dir.File("into")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("into/a.txt")));
    // The target does not exist, so the folder tree itself becomes copy, with inner directly
    // below.
    EXPECT_TRUE(ShellCopy(dir.File("tree"), dir.File("copy")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("copy/inner/x")));
    std::ofstream(a) << "A2";
    EXPECT_TRUE(ShellCopy(a, dir.File("b.txt"))); // replaces
    std::ifstream in(dir.File("b.txt"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "A2");
    EXPECT_FALSE(ShellCopy(dir.File("missing"), dir.File("c")));
}

namespace {
// A host that records what printing did, with a 200 x 100 picture.
class TPrintHost : public tcGUI::THeadlessGuiHost {
public:
    tcGUI::TUiBitmap* GrabScreen(bool activeFormOnly) override {
        GrabbedActive = activeFormOnly;
        ++Pictures;
        // The host's own address serves as the picture handle. No bitmap lies behind it, so
        // callers may only hand it back to the host.
        return reinterpret_cast<tcGUI::TUiBitmap*>(this);
    }
    void FreeBitmap(tcGUI::TUiBitmap* b) override {
        // Balances the count from GrabScreen; zero at the end means that each grabbed picture was
        // freed.
        if (b) --Pictures;
    }
    bool BitmapSize(tcGUI::TUiBitmap* b, std::int32_t& w, std::int32_t& h) override {
        if (!b) return false;
        w = 200;
        h = 100;
        return true;
    }
    void ScreenPixelsPerInch(std::int32_t& x, std::int32_t& y) override { x = y = 100; }
    bool BeginPrint(tcGUI::TPrinterPage& page) override {
        // Page width and height, then the resolution across and down. The two resolutions differ
        // so that mixed-up axes show in the drawn size.
        page = {1000, 1500, 300, 600};
        // Counts attempts, including those that then report no printer.
        ++Begun;
        return HasPrinter;
    }
    void StretchDraw(tcGUI::TUiBitmap*, std::int32_t w, std::int32_t h) override { Drawn = {w, h}; }
    void EndPrint() override { ++Ended; }

    bool HasPrinter = true;
    bool GrabbedActive = false;
    int Pictures = 0, Begun = 0, Ended = 0;
    tcGUI::TPrintRect Drawn;
};
} // namespace

TEST(tcWindows, PrintingThroughTheHost) {
    // Headless: nothing to grab, nothing to print on.
    EXPECT_NO_THROW(ScreenDump(true, tcGUI::poPrintToFit));
    EXPECT_NO_THROW(PrintBitmap(nullptr, tcGUI::poNone));
    EXPECT_EQ(FindSingleForm("TMainForm"), nullptr);

    TPrintHost host;
    tcGUI::TGuiHostRegistration reg(&host);
    ScreenDump(true, tcGUI::poProportional);
    EXPECT_TRUE(host.GrabbedActive);
    EXPECT_EQ(host.Pictures, 0); // freed
    // Scaled per axis by printer over screen resolution: 200 * 300 / 100 = 600 and 100 * 600 / 100
    // = 600.
    EXPECT_EQ(host.Drawn, (tcGUI::TPrintRect{600, 600}));
    EXPECT_EQ(host.Begun, 1);
    EXPECT_EQ(host.Ended, 1);
    ScreenDump(false, tcGUI::poPrintToFit);
    EXPECT_FALSE(host.GrabbedActive);
    // The width fills the page's 1000 and the height keeps the picture's ratio: 100 * 1000 / 200 =
    // 500.
    EXPECT_EQ(host.Drawn, (tcGUI::TPrintRect{1000, 500}));
    PrintBitmap(reinterpret_cast<tcGUI::TUiBitmap*>(&host), tcGUI::poNone);
    EXPECT_EQ(host.Drawn, (tcGUI::TPrintRect{200, 100}));
    host.HasPrinter = false;
    host.Drawn = {};
    PrintBitmap(reinterpret_cast<tcGUI::TUiBitmap*>(&host), tcGUI::poNone);
    // BeginPrint returned false, so nothing may be drawn and the cleared size stays.
    EXPECT_EQ(host.Drawn, (tcGUI::TPrintRect{}));
}

// Arguments are the picture size, the option, printer and screen resolution per axis, and the page
// size. In the first case 200 * 600 / 96 is 1250, and 100 * 300 / 96 is 312.5, expected as 312.
TEST(tcWindows, PrintSizes) {
    using tcGUI::CalcPrintSize;
    using tcGUI::TPrintRect;
    // Proportional: printer over screen resolution, per axis.
    EXPECT_EQ(CalcPrintSize(200, 100, tcGUI::poProportional, 600, 300, 96, 96, 5000, 7000), (TPrintRect{1250, 312}));
    // Print to fit: a wide picture takes the page width, a tall one the page height.
    EXPECT_EQ(CalcPrintSize(200, 100, tcGUI::poPrintToFit, 600, 600, 96, 96, 4000, 6000), (TPrintRect{4000, 2000}));
    // Filling the width would need a height of 16000 on a page of 6000, so the height decides: 100
    // * 6000 / 400 = 1500.
    EXPECT_EQ(CalcPrintSize(100, 400, tcGUI::poPrintToFit, 600, 600, 96, 96, 4000, 6000), (TPrintRect{1500, 6000}));
    EXPECT_EQ(CalcPrintSize(200, 100, tcGUI::poNone, 600, 600, 96, 96, 4000, 6000), (TPrintRect{200, 100}));
    // A picture without width gives an empty size, as the ratio would divide by it.
    EXPECT_EQ(CalcPrintSize(0, 100, tcGUI::poPrintToFit, 600, 600, 96, 96, 4000, 6000), (TPrintRect{}));
    // The screen resolution is a divisor in this mode, so zero must also give an empty size.
    EXPECT_EQ(CalcPrintSize(10, 10, tcGUI::poProportional, 600, 600, 0, 0, 4000, 6000), (TPrintRect{}));
}
