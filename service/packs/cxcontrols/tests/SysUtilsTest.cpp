#include "service/packs/cxcontrols/CXSysUtils.h"

#include "platform/core/MainLoop.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace CXSysUtilsTests {

using namespace CXControls;
using namespace CXControls::CXSysUtils;
using TnTest::MessageOf;
namespace fs = std::filesystem;

void Touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

TEST(CXSysUtils, BitsNamesAndFolders) {
    EXPECT_TRUE(CheckBit(0, 1));
    EXPECT_TRUE(CheckBit(33, 2)); // bit mod 32
    EXPECT_FALSE(CheckBit(31, 0x7FFFFFFF));
    EXPECT_TRUE(CheckBit(31, 0x80000000u));
    EXPECT_FALSE(IsValidFileName("a:b"));
    EXPECT_TRUE(IsValidFileName(""));
    EXPECT_TRUE(IsValidFileName("plain name.txt"));
    for (char c : std::string("\"*/:<>?\\|")) EXPECT_FALSE(IsValidFileName(std::string("a") + c)) << c;
    EXPECT_EQ(ReplaceInvalidFileNameChars("a:b?", '_'), "a_b_");
    EXPECT_THROW(ReplaceInvalidFileNameChars("a:b", '?'), Rtl::EAssertionFailed);
    EXPECT_EQ(NormalizeDir("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(NormalizeDir("/tmp/x/"), "/tmp/x/");
    EXPECT_EQ(NormalizeDir("C:\\temp"), "C:\\temp/");
    EXPECT_EQ(NormalizeDir("C:\\temp\\"), "C:\\temp\\");
    EXPECT_EQ(NormalizeDir(""), "/");
    EXPECT_EQ(ApplicationPath(), fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
    EXPECT_FALSE(GetComputerNameStr().empty());
    EXPECT_FALSE(GetComputerUserNameStr().empty());
    EXPECT_EQ(GetComputerIPAddr("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(GetComputerIPAddr("localhost"), "127.0.0.1");
    EXPECT_EQ(GetComputerIPAddr("no-such-host.invalid"), "0.0.0.0");
    EXPECT_EQ(GetComputerIPAddr(""), "0.0.0.0");
}

TEST(CXSysUtils, TheTempFolderIsTheUsersOwn) {
    const char* saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    TnTest::TempFolder folder;
    setenv("TMPDIR", folder.Path().c_str(), 1);
    EXPECT_EQ(GetWindowsTempDir(), folder.Path().string() + "/");
    unsetenv("TMPDIR");
    const std::string own = GetWindowsTempDir();
    ASSERT_FALSE(own.empty());
    struct stat st {};
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(own.back(), '/');
    if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

TEST(CXSysUtils, FilesAreDeletedByMaskSizedAndCopied) {
    TnTest::TempFolder folder;
    const fs::path root = folder.Path();
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / ".hidden");
    for (const fs::path& p : {root / "a.log", root / "b.txt", root / "sub" / "c.log", root / "sub" / "deeper" / "d.log",
                              root / ".hidden" / "e.log"})
        Touch(p);
    DeleteFiles((root / "*.log").string());
    EXPECT_FALSE(fs::exists(root / "a.log"));
    EXPECT_TRUE(fs::exists(root / "b.txt"));
    EXPECT_TRUE(fs::exists(root / "sub" / "c.log"));
    DeleteFilesEx((root / "*.log").string());
    EXPECT_FALSE(fs::exists(root / "sub" / "c.log"));
    EXPECT_FALSE(fs::exists(root / "sub" / "deeper" / "d.log"));
    EXPECT_TRUE(fs::exists(root / ".hidden" / "e.log")); // folders beginning with "." are passed over
    Touch(root / "sub" / "f.bin");
    DeleteDir((root / "sub").string(), true); // flat: the subfolder keeps it standing
    EXPECT_FALSE(fs::exists(root / "sub" / "f.bin"));
    EXPECT_TRUE(fs::exists(root / "sub"));
    DeleteDir((root / "sub").string(), false);
    EXPECT_FALSE(fs::exists(root / "sub"));

    EXPECT_EQ(CXGetFileSize((root / "missing").string()), 0);
    Touch(root / "five", "12345");
    EXPECT_EQ(CXGetFileSize((root / "five").string()), 5);
    // Sizes beyond 32 bits (a sparse file).
    fs::resize_file(root / "five", (std::uint64_t{5} << 30));
    EXPECT_EQ(CXGetFileSize((root / "five").string()), std::int64_t{5} << 30);
    fs::resize_file(root / "five", 5);
    CXCopyFile((root / "five").string(), (root / "copy").string(), false);
    EXPECT_EQ(CXGetFileSize((root / "copy").string()), 5);
    EXPECT_THROW(CXCopyFile((root / "five").string(), (root / "copy").string(), true), Rtl::EOSError);
    EXPECT_THROW(CXCopyFile((root / "missing").string(), (root / "copy2").string(), false), Rtl::EOSError);
}

TEST(CXSysUtils, SleepOnTheMainThreadKeepsTheLoopGoing) {
    Core::setMainThread();
    // A call that queues itself again runs once per round of the loop.
    int rounds = 0;
    bool stop = false;
    std::function<void()> again = [&] {
        ++rounds;
        if (!stop) Core::post(again);
    };
    Core::post(again);
    const auto start = std::chrono::steady_clock::now();
    CXSleep(120);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(rounds, 3); // two 50 ms slices and the rest
    EXPECT_GE(ms.count(), 120);
    stop = true;
    Core::processPending(); // the last one queued
    // Off the main thread a plain sleep, without touching the loop.
    int before = rounds;
    std::thread([] { CXSleep(10); }).join();
    EXPECT_EQ(rounds, before);
}

struct GroupsFixture : ::testing::Test {
    void SetUp() override { Settings::SetFolder(Settings::TRootKey::LocalMachine, Folder.Path().string()); }
    void TearDown() override { Settings::SetFolder(Settings::TRootKey::LocalMachine, ""); }
    TnTest::TempFolder Folder;
};

TEST_F(GroupsFixture, BuiltinGroupsAreTheGroupsASettingNames) {
    const group* own = getgrgid(getegid());
    ASSERT_NE(own, nullptr);
    const std::string name = own->gr_name;
    {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(store.OpenKey("CXSysUtils\\BuiltinGroups", true));
        store.WriteString("544", "nosuchgroup-x, " + name);
        store.WriteString("546", "nosuchgroup-y");
    }
    EXPECT_TRUE(IsAdmin());
    EXPECT_FALSE(IsGuest());
    EXPECT_FALSE(IsTokenInBuiltinGroup(999)); // no names: no group
}

TEST(EExtException, MessageFromTheResourceWithItsArguments) {
    SetResourceString(61001, "Port %s of %s failed");
    EExtException e(61001, {"COM1", "board", "extra"}, "raiser's text");
    EXPECT_EQ(e.Message(), "Port COM1 of board failed\r\nextra");
    EXPECT_EQ(e.HelpContext(), 61001);
    EXPECT_EQ(e.Text(), "raiser's text");
    EXPECT_EQ(EExtException(61001, "t").Message(), "Port %s of %s failed");
    EXPECT_EQ(EExtException(61999, "only the text").Message(), "only the text");
}

TEST(TCXMemStatus, SixtyFourBitValuesAndTheirTexts) {
    TCXMemStatus m;
    EXPECT_GT(m.TotalPhys(), 0u);
    EXPECT_LE(m.AvailPhys(), m.TotalPhys());
    EXPECT_GT(m.TotalVirtual(), std::uint64_t{1} << 32); // more than 32 bits hold
    EXPECT_LE(m.MemoryLoad(), 100u);
    EXPECT_EQ(TCXMemStatus::KiloBytes(std::uint64_t{16384000} * 1024), "16,384,000 KB");
    EXPECT_EQ(TCXMemStatus::KiloBytes(std::uint64_t{5} << 40), "5,368,709,120 KB");
    EXPECT_EQ(TCXMemStatus::KiloBytes(999 * 1024 + 1023), "999 KB");
    EXPECT_EQ(TCXMemStatus::KiloBytes(1000 * 1024), "1,000 KB");
    EXPECT_EQ(TCXMemStatus::KiloBytes(1023), " KB");
    EXPECT_EQ(m.GetMemLoadStr(), std::to_string(m.MemoryLoad()) + "% Load");
    EXPECT_EQ(m.GetTotalPhysMemStr(), TCXMemStatus::KiloBytes(m.TotalPhys()));
}

} // namespace CXSysUtilsTests
