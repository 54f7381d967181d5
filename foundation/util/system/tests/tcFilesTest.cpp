/*
 * Runs the file helpers against the real file system, mostly inside a temporary folder that a test
 * makes for itself, so no test relies on files another one left. Results are checked from outside
 * the helpers: bytes are read back with a plain stream, and existence and mode bits come from
 * std::filesystem and stat. Where a helper depends on an environment variable, a scoped object
 * sets it and puts it back, because the environment belongs to the whole process. Within a test
 * the steps build on one another, so their order matters.
 */
#include "foundation/util/system/tcFiles.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace BaseRuntime;
using namespace BaseRuntime::tcFiles;
namespace fs = std::filesystem;

namespace {
// Binary mode keeps bytes such as NUL and line ends as they are. A file that cannot be opened
// reads as an empty string, so a comparison with expected text fails instead of throwing.
std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds an environment variable at a given value for the object's lifetime. The destructor also
// runs when an ASSERT leaves the test early, so the change does not reach later tests.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : FName(name) {
        const char* old = std::getenv(name);
        // Remembered apart from the text, so that a variable set to an empty value is restored as
        // such and not removed.
        FHad = old != nullptr;
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (old) FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (FHad)
            setenv(FName, FOld.c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* FName;
    bool FHad = false;
    std::string FOld;
};
} // namespace

TEST(tcFiles, ExistenceSizesAndFolders) {
    TnTest::TempFolder dir;
    const std::string f = dir.File("f.txt");
    EXPECT_FALSE(GetFileExists(f));
    EXPECT_EQ(GetFileSize(f), 0);
    // The length is given because a plain literal would end at the NUL; the size of 3 below shows
    // the write goes by length.
    ASSERT_TRUE(StringToFile(f, std::string("a\0b", 3)));
    EXPECT_TRUE(GetFileExists(f));
    EXPECT_EQ(GetFileSize(f), 3);
    EXPECT_EQ(Read(f), std::string("a\0b", 3));
    EXPECT_TRUE(StringToFile(f, "")); // truncated
    EXPECT_EQ(GetFileSize(f), 0);
    // Missing parent folders are not created; the write reports false.
    EXPECT_FALSE(StringToFile(dir.File("no/such/folder/x"), "x"));

    EXPECT_FALSE(GetFileExists(dir.Path().string()));
    EXPECT_TRUE(GetDirectoryExists(dir.Path().string()));
    EXPECT_FALSE(GetDirectoryExists(f));
    EXPECT_FALSE(GetDirectoryExists(""));
    EXPECT_EQ(CountSubdirectories(dir.Path().string()), 0);
    fs::create_directories(dir.File("a/deeper"));
    fs::create_directory(dir.File("b"));
    // Counts a and b but neither a/deeper nor the file f.txt, so only direct subfolders matter.
    EXPECT_EQ(CountSubdirectories(dir.Path().string() + "/"), 2);
    EXPECT_EQ(CountSubdirectories(dir.File("missing")), 0);
}

TEST(tcFiles, WholeFileThroughAMemoryMap) {
    TnTest::TempFolder dir;
    const std::string f = dir.File("m.bin");
    StringToFile(f, "mapped\n");
    EXPECT_EQ(FileAsString(f), "mapped\n");
    EXPECT_THROW(FileAsString(dir.File("missing")), Rtl::Exception);
    // An empty file throws just like a missing one, since POSIX has no mapping of length zero.
    StringToFile(f, "");
    EXPECT_THROW(FileAsString(f), Rtl::Exception);
}

TEST(tcFiles, NamesMatchFindAndLongForms) {
    TnTest::TempFolder dir;
    const std::string base = dir.Path().string();
    // Neither y.txt nor the folder x exists yet, so these first matches must come from the path
    // text.
    EXPECT_TRUE(FilenamesMatch(base + "/x/../y.txt", base + "/./y.txt"));
    EXPECT_TRUE(FilenamesMatch(base + "\\y.txt", base + "/y.txt"));
    EXPECT_FALSE(FilenamesMatch(base + "/Y.txt", base + "/y.txt")); // file names differ by case here
    StringToFile(dir.File("y.txt"), "y");
    fs::create_symlink(dir.File("y.txt"), dir.File("link"));
    EXPECT_TRUE(FilenamesMatch(dir.File("link"), dir.File("y.txt")));

    fs::create_directory(dir.File("one"));
    fs::create_directory(dir.File("two"));
    StringToFile(dir.File("two/cfg.ini"), "");
    StringToFile(dir.File("one/other.ini"), "");
    const std::vector<std::string> names{"cfg.ini", "other.ini"};
    const std::vector<std::string> dirs{dir.File("one"), dir.File("two") + "/"};
    // The first folder holds other.ini, yet cfg.ini in the second one wins: the order of names
    // ranks above the order of folders.
    EXPECT_EQ(FindFile(names, dirs), dir.File("two/cfg.ini"));
    EXPECT_EQ(FindFile(std::vector<std::string>{"none"}, dirs), "");

    const std::string cwd = fs::current_path().string();
    // The current folder is shared by the process and is put back below; the checks in between are
    // EXPECTs, which do not leave the test early.
    fs::current_path(dir.Path());
    EXPECT_EQ(GetLongFilename("./one/../y.txt"), (fs::path(base) / "y.txt").string());
    // A name without a file comes back unchanged, not made absolute.
    EXPECT_EQ(GetLongFilename("missing.txt"), "missing.txt");
    fs::current_path(cwd);
}

TEST(tcFiles, ProgramPathIsTheProgramsFolder) {
    const std::string p = ProgramPath();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), '/');
    // Ties the test to the name of its executable; renaming that program means changing this line.
    EXPECT_TRUE(fs::exists(p + "sub2_tests")) << p;
    EXPECT_EQ(ProgramPath(), p);
}

TEST(tcFiles, ReadOnlyAttribute) {
    TnTest::TempFolder dir;
    const std::string f = dir.File("r.txt");
    EXPECT_FALSE(SetFileReadOnly(f, true));
    StringToFile(f, "r");
    chmod(f.c_str(), 0664);
    EXPECT_TRUE(SetFileReadOnly(f, false)); // already so
    EXPECT_TRUE(SetFileReadOnly(f, true));
    struct stat st {};
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(SetFileReadOnly(f, true));
    EXPECT_TRUE(SetFileReadOnly(f, false));
    stat(f.c_str(), &st);
    // Clearing the attribute gives write permission back to the owner alone: 0664 became 0444 and
    // returns as 0644, without the group's bit.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(tcFiles, NewAndTemporaryNames) {
    TnTest::TempFolder dir;
    const std::string chars = "0123456789BCDFGHJKLMNPQRSTVWXYZ$%'-_@~`!(){}^#&+,;=[]";
    for (int i = 0; i < 50; ++i) {
        const std::string name = GetNewFileName(dir.Path().string(), "TMP");
        ASSERT_EQ(name.size(), 12u) << name;
        EXPECT_EQ(name[8], '.');
        EXPECT_EQ(name.substr(9), "TMP");
        EXPECT_EQ(name.substr(0, 8).find_first_not_of(chars), std::string::npos) << name;
        EXPECT_FALSE(fs::exists(dir.Path() / name));
        // Creating the file makes the next rounds check that a name already in use is not handed
        // out again.
        StringToFile((dir.Path() / name).string(), ""); // taken from now on
    }
    {
        EnvVar tmp("TMPDIR", dir.Path().string());
        const std::string t = GetTemporaryFileName();
        EXPECT_EQ(fs::path(t).parent_path(), dir.Path());
        EXPECT_EQ(fs::path(t).extension(), ".TMP");
        EXPECT_FALSE(fs::exists(t));
    }
    {
        // This folder is never created, and the result is then an empty name.
        EnvVar tmp("TMPDIR", dir.File("gone"));
        EXPECT_EQ(GetTemporaryFileName(), "");
    }
}

TEST(tcFiles, TrashAndDeleteForGood) {
    TnTest::TempFolder dir;
    // Must come before the first TrashFile, or the test would fill the real trash of the user
    // running it.
    EnvVar data("XDG_DATA_HOME", dir.File("data"));
    EXPECT_EQ(TrashFolder(), dir.File("data/Trash"));
    const std::string f = dir.File("old report.txt");
    StringToFile(f, "old");
    TrashFile(f + "/", true);
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(Read(dir.File("data/Trash/files/old report.txt")), "old");
    const std::string info = Read(dir.File("data/Trash/info/old report.txt.trashinfo"));
    // The space in the path is stored as %20. The date's value is left out of the comparison
    // because it changes with each run.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + dir.Path().string() + "/old%20report.txt\nDeletionDate="),
              std::string::npos)
        << info;
    // A second file of that name gets a name of its own in the trash.
    StringToFile(f, "newer");
    TrashFile(f, true);
    EXPECT_EQ(Read(dir.File("data/Trash/files/old report.txt.2")), "newer");
    try {
        TrashFile(dir.File("missing"), true);
        ADD_FAILURE();
    } catch (const EtcFile& e) {
        EXPECT_EQ(e.Message(), "Could not delete file.");
    }

    fs::create_directories(dir.File("tree/inner"));
    StringToFile(dir.File("tree/inner/ro.txt"), "x");
    // On POSIX, removing a file needs write permission on its folder, not on the file, so mode
    // 0444 must not stop the deletion.
    chmod(dir.File("tree/inner/ro.txt").c_str(), 0444);
    StringToFile(dir.File("tree/.hidden"), "x");
    TrashFile(dir.File("tree"), false);
    EXPECT_FALSE(fs::exists(dir.File("tree")));
    StringToFile(dir.File("single"), "x");
    chmod(dir.File("single").c_str(), 0444);
    TrashFile(dir.File("single"), false);
    EXPECT_FALSE(fs::exists(dir.File("single")));
    // Deleting for good ignores a missing file, while moving it to the trash throws EtcFile.
    EXPECT_NO_THROW(TrashFile(dir.File("missing"), false));
}
