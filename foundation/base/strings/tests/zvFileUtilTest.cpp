/*
 * Runs the file helpers on real folders: finding, copying, moving and deleting files, searching
 * their contents, shortening and checking names, and handling attributes. Input is built in
 * temporary folders, and many tests compare whole lists, so the order in which a walk delivers its
 * entries is part of the check. The finder, copier and mover report through handlers that can
 * clear a closing flag to skip a folder or to stop the run, and a stopped run makes Execute return
 * false. Paths set as properties gain a closing delimiter, which lets results be written as root
 * plus relative name.
 */
#include "foundation/base/strings/zvFileUtil.h"

#include "foundation/base/strings/tests/StringsTestSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/TypInfo.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/sys/OSError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ZvFileUtilTests {

using namespace BaseRuntime;
using namespace BaseRuntime::zvFileUtil;
namespace fs = std::filesystem;

namespace {

template <class T>
using Owned = Rtl::TOwned<T>;

Owned<Rtl::TStringList> NewList() { return Owned<Rtl::TStringList>(Rtl::New<Rtl::TStringList>()); }

// Copies the list into a vector so that one expectation can compare all entries and their order.
std::vector<std::string> Lines(const Rtl::TStrings* list) {
    std::vector<std::string> r;
    for (int i = 0; i < list->Count(); ++i) r.push_back(list->Get(i));
    return r;
}

// root/A/x, root/A/B/x, root/r
struct Tree {
    // This member has to stay ahead of root, because members are initialised in the order of
    // declaration and root is built from the folder's path. The slash that root ends with lets
    // tests cut it off with substr and keep a clean relative name.
    TnTest::TempFolder tmp;
    std::string root = tmp.Path().string() + "/";
    Tree() {
        fs::create_directories(tmp.Path() / "A" / "B");
        // The three files hold 2, 3 and 1 bytes, so a reported size or content also tells which of
        // them was meant, although two share the name x.
        StringsTest::WriteAll(root + "A/x", "ax");
        StringsTest::WriteAll(root + "A/B/x", "abx");
        StringsTest::WriteAll(root + "r", "r");
    }
};

} // namespace

TEST(FileFinder, WalksDepthFirstWithFolderEvents) {
    Tree t;
    Owned<ZVTFileFinder> f(Rtl::New<ZVTFileFinder>());
    EXPECT_TRUE(f->RecurseDirectories());
    EXPECT_EQ(f->Attributes(), 0);
    f->SetPath(t.tmp.Path().string()); // the delimiter is added
    EXPECT_EQ(f->Path(), t.root);
    f->SetPattern("*.*");
    std::vector<std::string> events;
    f->OnDirectoryEntry = [&](const std::string& d, Rtl::TDateTime date, bool&) {
        // The folder was made a moment ago, so a lower limit is enough; an unset date of zero
        // would fail.
        EXPECT_GT(date, 40000.0);
        events.push_back("start " + d.substr(t.root.size()));
    };
    f->OnDirectoryExit = [&](const std::string& d, Rtl::TDateTime, bool&) { events.push_back("end " + d.substr(t.root.size())); };
    f->OnFileFound = [&](const std::string& n, Rtl::TDateTime, ZVTFileAttrs attrs, std::int32_t size, bool&) {
        // Plain files carry the archive attribute even though the finder was asked for no
        // attributes.
        EXPECT_TRUE(HasFileAttr(attrs, zvfaArchive));
        events.push_back("file " + n.substr(t.root.size()) + " " + std::to_string(size));
    };
    EXPECT_TRUE(f->Execute());
    // Subfolders are finished before the files beside them: A/B/ is opened, listed and closed
    // before A/x is reported, and r comes last. The starting folder has no start or end event of
    // its own.
    EXPECT_EQ(events, (std::vector<std::string>{"start A/", "start A/B/", "file A/B/x 3", "end A/B/", "file A/x 2",
                                                "end A/", "file r 1"}));

    // With two patterns the folders are walked once per pattern.
    f->Patterns()->Add("r*");
    events.clear();
    EXPECT_TRUE(f->Execute());
    // The first pattern gives the seven events above. The second repeats the four folder events
    // and adds only r, because x does not match "r*": 4 + 1 = 5.
    EXPECT_EQ(events.size(), 7u + 5u);
    // With several patterns in the list, Pattern still gives the first.
    EXPECT_EQ(f->Pattern(), "*.*");
}

TEST(FileFinder, HandlersSkipFoldersOrStopTheWalk) {
    Tree t;
    Owned<ZVTFileFinder> f(Rtl::New<ZVTFileFinder>());
    f->SetPath(t.root);
    f->SetPattern("*");
    std::vector<std::string> files;
    // Clearing the flag on entry leaves out that one folder: A/B/x is missing, the walk goes on to
    // A/x and r, and Execute still returns true.
    f->OnDirectoryEntry = [&](const std::string& d, Rtl::TDateTime, bool& cont) { cont = d != t.root + "A/B/"; };
    f->OnFileFound = [&](const std::string& n, Rtl::TDateTime, ZVTFileAttrs, std::int32_t, bool&) { files.push_back(n); };
    EXPECT_TRUE(f->Execute());
    EXPECT_EQ(files, (std::vector<std::string>{t.root + "A/x", t.root + "r"}));

    files.clear();
    f->OnDirectoryEntry = nullptr;
    f->OnFileFound = [&](const std::string& n, Rtl::TDateTime, ZVTFileAttrs, std::int32_t, bool& cont) {
        files.push_back(n);
        // Cleared in the file handler, the same flag ends the whole walk, so a single file is
        // reported although three would match.
        cont = false;
    };
    EXPECT_FALSE(f->Execute());
    EXPECT_EQ(files.size(), 1u);

    f->SetRecurseDirectories(false);
    // No handler is set any more, and the walk must still run to its end and return true.
    f->OnFileFound = nullptr;
    EXPECT_TRUE(f->Execute());
}

TEST(FileFinder, HiddenAndSpecialEntriesOnlyWhenAskedFor) {
    Tree t;
    StringsTest::WriteAll(t.root + ".hidden", "h");
    fs::create_directories(t.tmp.Path() / ".dir");
    StringsTest::WriteAll(t.root + ".dir/in", "i");
    // A named pipe is neither a file nor a folder, which makes it a special entry that any user
    // can create.
    ASSERT_EQ(::mkfifo((t.root + "fifo").c_str(), 0600), 0);
    // Walks recursively with the given attributes and returns the names relative to the root, in
    // the order found.
    auto names = [&](ZVTFileAttrs attrs) {
        Owned<Rtl::TStringList> found = NewList();
        FindFiles(found.get(), t.root, "*", attrs, true);
        std::vector<std::string> r;
        for (const std::string& n : Lines(found.get())) r.push_back(n.substr(t.root.size()));
        return r;
    };
    EXPECT_EQ(names(0), (std::vector<std::string>{"A/B/x", "A/x", "r"}));
    // Asking for hidden entries also opens hidden folders: .dir/in is found although its own name
    // has no leading dot. Files of the root follow those of the folders, so .hidden comes after
    // A/x.
    EXPECT_EQ(names(FileAttrs({zvfaHidden})), (std::vector<std::string>{".dir/in", "A/B/x", "A/x", ".hidden", "r"}));
    // An attribute widens the result and does not filter it: the three plain files stay, the pipe
    // joins them, and the hidden entries remain out.
    EXPECT_EQ(names(FileAttrs({zvfaSystem})), (std::vector<std::string>{"A/B/x", "A/x", "fifo", "r"}));
    EXPECT_TRUE(HasFileAttr(GetAttribs(t.root + "fifo"), zvfaSystem));
    EXPECT_TRUE(HasFileAttr(GetAttribs(t.root + ".hidden"), zvfaHidden));
}

TEST(FileFinder, FindFilesFillsAnEmptyPatternListAndAppends) {
    Tree t;
    Owned<Rtl::TStringList> result = NewList();
    // This entry must survive the call, since results are appended; a caller that wants only new
    // ones clears the list first.
    result->Add("kept");
    Owned<Rtl::TStringList> patterns = NewList();
    FindFiles(result.get(), t.root, patterns.get(), 0, false);
    // The default pattern is written into the caller's own list. It also matches r, which has no
    // dot in its name.
    EXPECT_EQ(Lines(patterns.get()), (std::vector<std::string>{"*.*"}));
    EXPECT_EQ(Lines(result.get()), (std::vector<std::string>{"kept", t.root + "r"}));
    result->Clear();
    // A folder that does not exist gives no entries and raises nothing.
    FindFiles(result.get(), t.root + "nonexistent", "*", 0, true);
    EXPECT_EQ(result->Count(), 0);
    FindFiles(result.get(), t.root, "X", 0, true); // case-insensitive patterns
    EXPECT_EQ(Lines(result.get()), (std::vector<std::string>{t.root + "A/B/x", t.root + "A/x"}));
    // an empty path is the current folder
    const fs::path old = fs::current_path();
    // The current folder belongs to the whole process. It is put back right after the call and
    // ahead of ASSERT_EQ, which could leave the test early and let later tests run from inside the
    // temporary folder.
    fs::current_path(t.tmp.Path() / "A");
    result->Clear();
    FindFiles(result.get(), "", "", 0, false);
    fs::current_path(old);
    ASSERT_EQ(result->Count(), 1);
    EXPECT_EQ(fs::path(result->Get(0)).filename(), "x");
}

TEST(FileCopy, CopyFileExChecksAndProgress) {
    TnTest::TempFolder tmp;
    const std::string src = tmp.File("src.bin"), dst = tmp.File("dst.bin");
    StringsTest::WriteAll(src, std::string(100000, 'q'));
    try {
        CopyFileEx(src, src, nullptr);
        // Reached only if nothing was thrown. The try form is used instead of EXPECT_THROW because
        // the message is checked as well.
        FAIL();
    } catch (const Rtl::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Cannot copy file to itself");
    }
    // the same file under another name is refused too, and stays whole
    fs::create_directories(tmp.Path() / "d");
    // The folder d has to exist, as the system resolves "d/../src.bin" by going through it.
    // Comparing the two names as text would not reveal that they are one file.
    EXPECT_THROW(CopyFileEx(src, tmp.File("d/../src.bin"), nullptr), Rtl::EInOutError);
    EXPECT_EQ(fs::file_size(src), 100000u);
    try {
        CopyFileEx("", dst, nullptr);
        FAIL();
    } catch (const Rtl::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Cannot copy from or to empty filename.");
    }
    try {
        CopyFileEx(tmp.File("missing"), dst, nullptr);
        FAIL();
    } catch (const Rtl::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Source file does not exist.");
    }
    try {
        CopyFileEx(src, tmp.File("no/such/folder/x"), nullptr);
        FAIL();
    } catch (const Rtl::EInOutError& e) {
        // ENOENT is 2, the number that appears in the message. A missing destination folder is
        // thus an error and is not created on the way.
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_STREQ(e.what(), "DOS I/O error 2 in CopyFileEx");
    }

    std::vector<std::pair<int, int>> reports;
    EXPECT_TRUE(CopyFileEx(src, dst, [&](std::int32_t done, std::int32_t total, bool&) { reports.push_back({done, total}); }));
    // A report follows each block and carries the running total: three blocks of 32768 bytes make
    // 98304, and the remaining 1696 bring it to 100000.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{32768, 100000}, {65536, 100000}, {98304, 100000}, {100000, 100000}}));
    EXPECT_EQ(StringsTest::ReadAll(dst), std::string(100000, 'q'));
    EXPECT_EQ(fs::last_write_time(dst), fs::last_write_time(src)); // the copy keeps the time stamp

    EXPECT_FALSE(CopyFileEx(src, dst, [](std::int32_t, std::int32_t, bool& cont) { cont = false; }));
    // Stopping at the first report leaves one block in the destination, and the full copy that was
    // there before is gone. The unfinished file is not removed, but the next copy replaces it.
    EXPECT_EQ(fs::file_size(dst), 32768u);
    EXPECT_TRUE(CopyFile(src, dst));
    EXPECT_EQ(fs::file_size(dst), 100000u);
}

TEST(FileCopy, CopierAndMoverWithTheirEvents) {
    Tree t;
    TnTest::TempFolder out;
    const std::string dest = out.Path().string() + "/";
    fs::create_directories(out.Path() / "A" / "B"); // destination folders must exist

    Owned<ZVTFileCopier> c(Rtl::New<ZVTFileCopier>());
    c->SetSourcePath(t.tmp.Path().string());
    c->SetDestPath(out.Path().string());
    EXPECT_EQ(c->SourcePath(), t.root);
    EXPECT_EQ(c->DestPath(), dest);
    std::vector<std::string> found, copied;
    int blocks = 0;
    c->OnFileFound = [&](const std::string& n, Rtl::TDateTime, ZVTFileAttrs, std::int32_t, bool&) { found.push_back(n); };
    c->OnFileCopy = [&](const std::string& n, bool&) { copied.push_back(n); };
    c->OnBlockCopy = [&](std::int32_t, std::int32_t, bool&) { ++blocks; };
    EXPECT_TRUE(c->Execute());
    // FileList keeps the names in the order they were found, and the copying below follows the
    // same order.
    EXPECT_EQ(found, Lines(c->FileList()));
    EXPECT_EQ(copied, found);
    // Each of the three files fits into one block and reports once.
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(StringsTest::ReadAll(dest + "A/B/x"), "abx");
    EXPECT_EQ(StringsTest::ReadAll(dest + "A/x"), "ax");
    EXPECT_EQ(StringsTest::ReadAll(dest + "r"), "r");

    // a handler that stops the finding abandons the copy
    c->OnFileFound = [](const std::string&, Rtl::TDateTime, ZVTFileAttrs, std::int32_t, bool& cont) { cont = false; };
    EXPECT_FALSE(c->Execute());
    c->OnFileFound = nullptr;
    c->OnFileCopy = [](const std::string&, bool& cont) { cont = false; };
    // This time the finding runs to its end and the copy handler refuses the first file; the
    // result is false as before.
    EXPECT_FALSE(c->Execute());

    TnTest::TempFolder moved;
    Owned<ZVTFileMover> m(Rtl::New<ZVTFileMover>());
    m->SetSourcePath(t.root + "A");
    m->SetDestPath(moved.Path().string());
    m->SetPattern("x");
    // Only A/x is moved, to the top of the destination; A/B/x stays where it is.
    m->SetRecurseDirectories(false);
    EXPECT_TRUE(m->Execute());
    EXPECT_EQ(StringsTest::ReadAll(moved.File("x")), "ax");
    EXPECT_FALSE(fs::exists(t.root + "A/x"));
    EXPECT_TRUE(fs::exists(t.root + "A/B/x"));
}

TEST(FileCopy, CopyDirectoryAndDeleteDirectory) {
    Tree t;
    StringsTest::WriteAll(t.root + ".hidden", "h");
    fs::create_directories(t.tmp.Path() / "empty" / "deeper");
    TnTest::TempFolder out;
    // Only A/B is prepared here. The source's empty/deeper holds no file to copy, so the call gets
    // by without it in the destination.
    fs::create_directories(out.Path() / "A" / "B");
    CopyDirectory(t.root, out.Path().string());
    EXPECT_EQ(StringsTest::ReadAll(out.File("A/B/x")), "abx");
    // Hidden files are copied too, unlike a plain search with attributes 0, which passes them
    // over.
    EXPECT_EQ(StringsTest::ReadAll(out.File(".hidden")), "h");

    Owned<Rtl::TStringList> list = NewList();
    list->Add(t.root + "r");
    TnTest::TempFolder out2;
    // The second argument is the base folder of the names: what follows it in each name, here "r",
    // is the place under the destination.
    CopyFiles(list.get(), t.root, out2.Path().string());
    EXPECT_TRUE(fs::exists(out2.File("r")));

    // A whole tree goes, empty folders and hidden files included; a link to a folder elsewhere is removed,
    // not followed.
    TnTest::TempFolder work, outside;
    const std::string dir = work.File("victim");
    fs::create_directories(dir + "/A/B");
    fs::create_directories(dir + "/empty/deeper");
    StringsTest::WriteAll(dir + "/A/B/x", "x");
    StringsTest::WriteAll(dir + "/.hidden", "h");
    StringsTest::WriteAll(outside.File("keep"), "k");
    fs::create_directory_symlink(outside.Path(), dir + "/A/link");
    DeleteDirectory(dir);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::exists(outside.File("keep")));
}

TEST(FileSearch, FileContainsAcrossBlocks) {
    TnTest::TempFolder tmp;
    std::string content(8000, '.');
    // The text fills bytes 4090 to 4101 and so lies across offset 4096. A search that read 4096
    // bytes at a time and did not carry over the end of one block would miss it.
    content.replace(4090, 12, "needle-12345");
    StringsTest::WriteAll(tmp.File("big"), content);
    EXPECT_TRUE(FileContains(tmp.File("big"), "needle-12345"));
    EXPECT_FALSE(FileContains(tmp.File("big"), "needle-123456"));
    // Empty text is never found, and a missing file gives false instead of an error, so false does
    // not prove that the file was read.
    EXPECT_FALSE(FileContains(tmp.File("big"), ""));
    EXPECT_FALSE(FileContains(tmp.File("missing"), "x"));
    StringsTest::WriteAll(tmp.File("exact"), "exact");
    EXPECT_TRUE(FileContains(tmp.File("exact"), "exact")); // a file that is just the text holds it
    std::string edge(4096, 'a');
    edge += "b";
    StringsTest::WriteAll(tmp.File("edge"), edge);
    // The match starts at offset 4094 and only its last byte, the b at 4096, lies past the first
    // 4096 bytes.
    EXPECT_TRUE(FileContains(tmp.File("edge"), "aab"));
    // The text sought has to be shorter than 4096 bytes: this length fails an assertion, one byte
    // less is accepted.
    EXPECT_THROW(FileContains(tmp.File("big"), std::string(4096, 'x')), Rtl::EAssertionFailed);
    EXPECT_NO_THROW(FileContains(tmp.File("big"), std::string(4095, 'x')));
}

TEST(FileSearch, SearchFilesCollectsOpenFailures) {
    TnTest::TempFolder tmp;
    StringsTest::WriteAll(tmp.File("a"), "alpha beta");
    StringsTest::WriteAll(tmp.File("b"), "gamma");
    // A folder exists but cannot be opened as a file, which makes it the open failure of this
    // test; the apostrophe in its name checks the quoting.
    fs::create_directories(tmp.Path() / "it's a folder");
    Owned<Rtl::TStringList> files = NewList(), result = NewList(), errors = NewList();
    files->Add(tmp.File("a"));
    files->Add(tmp.File("b"));
    files->Add(tmp.File("it's a folder"));
    files->Add(tmp.File("missing"));
    errors->Add("old");
    SearchFiles(result.get(), files.get(), "beta", errors.get());
    EXPECT_EQ(Lines(result.get()), (std::vector<std::string>{tmp.File("a")}));
    // The old entry is gone, so the error list is emptied first. The missing file leaves no entry
    // either, only the folder does.
    ASSERT_EQ(errors->Count(), 1);
    // An entry is the quoted name, a comma and the quoted message, with an apostrophe inside the
    // name doubled. Searching backwards from position 0 can match only at the start, so this
    // checks the beginning and leaves the rest of the message open.
    EXPECT_EQ(errors->Get(0).rfind("'" + tmp.File("it''s a folder") + "', 'Cannot open file", 0), 0u) << errors->Get(0);
    // With no list to collect them, open failures are raised to the caller. The result list, by
    // contrast, is always required.
    EXPECT_THROW(SearchFiles(result.get(), files.get(), "beta", nullptr), Rtl::EFOpenError);
    EXPECT_THROW(SearchFiles(nullptr, files.get(), "beta", nullptr), Rtl::EAssertionFailed);
    SearchFiles(result.get(), files.get(), "", errors.get());
    EXPECT_EQ(result->Count(), 0);
}

TEST(FileNames, TruncValidAndAttributes) {
    const std::string path = "/home/user/projects/analysis/run-0042/plate.xml";
    // The path has 47 characters, so a limit of 100 leaves it as it is.
    EXPECT_EQ(TruncFilename(path, zvelFront, nullptr, 100), path);
    for (ZVTEllipsisLoc loc : {zvelFront, zvelMiddleFront, zvelMiddleBack, zvelBack}) {
        const std::string s = TruncFilename(path, loc, nullptr, 30);
        EXPECT_LE(s.size(), 30u) << loc << " " << s;
        EXPECT_NE(s.find("..."), std::string::npos) << loc << " " << s;
    }
    // Cutting at the front keeps whole folder names: this result has 22 characters, and keeping
    // "/analysis" as well would make 31, one over the limit. Cutting at the back goes by
    // characters and fills the limit exactly, 27 and the three dots.
    EXPECT_EQ(TruncFilename(path, zvelFront, nullptr, 30), ".../run-0042/plate.xml");
    EXPECT_EQ(TruncFilename(path, zvelBack, nullptr, 30), "/home/user/projects/analysi...");

    EXPECT_FALSE(ValidFilename("c:name"));
    EXPECT_TRUE(ValidFilename("report 2024.txt"));
    EXPECT_FALSE(ValidFilename("../escape"));
    EXPECT_FALSE(ValidFilename(""));

    // The DOS bits are 1 for read-only, 2 for hidden, 4 for system and 32 for archive, together
    // 39.
    EXPECT_EQ(DOSattrib(FileAttrs({zvfaReadOnly, zvfaHidden, zvfaSystem, zvfaArchive})), 39);
    // Bits 8 and 16 have no counterpart in the resulting set and are dropped.
    EXPECT_EQ(SSattrib(39 | 16 | 8), FileAttrs({zvfaReadOnly, zvfaHidden, zvfaSystem, zvfaArchive}));
    EXPECT_EQ(SSattrib(2), FileAttrs({zvfaHidden}));

    TnTest::TempFolder tmp;
    StringsTest::WriteAll(tmp.File("f"), "x");
    SetAttribs(tmp.File("f"), FileAttrs({zvfaReadOnly}));
    EXPECT_TRUE(HasFileAttr(GetAttribs(tmp.File("f")), zvfaReadOnly));
    Owned<Rtl::TStringList> list = NewList();
    list->Add(tmp.File("f"));
    list->Add(tmp.File("missing"));
    // The list form passes over the missing file, while the single call below raises an error for
    // it. The empty set takes the read-only mark away again.
    SetAttribsFiles(list.get(), 0);
    EXPECT_FALSE(HasFileAttr(GetAttribs(tmp.File("f")), zvfaReadOnly));
    try {
        SetAttribs(tmp.File("missing"), 0);
        FAIL();
    } catch (const Rtl::EInOutError& e) {
        EXPECT_STREQ(e.what(), "DOS I/O error 2 in SetAttribs");
    }
    EXPECT_TRUE(FileExistsInPath("sh"));
    EXPECT_FALSE(FileExistsInPath("no-such-program-here"));
}

TEST(FileFinder, PropertiesArePublishedByName) {
    Owned<ZVTFileFinder> f(Rtl::New<ZVTFileFinder>());
    // Sets are written and read as text that names their members, in brackets.
    Rtl::SetSetProp(f.get(), Rtl::GetPropInfo(f.get(), "Attributes"), "[zvfaHidden,zvfaSystem]");
    EXPECT_EQ(f->Attributes(), FileAttrs({zvfaHidden, zvfaSystem}));
    EXPECT_EQ(Rtl::GetSetProp(f.get(), Rtl::GetPropInfo(f.get(), "Attributes"), true), "[zvfaHidden,zvfaSystem]");
    Rtl::SetStrProp(f.get(), Rtl::GetPropInfo(f.get(), "Path"), "/data");
    // The added delimiter shows that writing by name goes through the same setter as SetPath.
    EXPECT_EQ(f->Path(), "/data/");
    Owned<ZVTFileMover> m(Rtl::New<ZVTFileMover>());
    Rtl::SetStrProp(m.get(), Rtl::GetPropInfo(m.get(), "SourcePath"), "/src");
    EXPECT_EQ(m->SourcePath(), "/src/");
    EXPECT_TRUE(Rtl::GetPropInfo(m.get(), "FileList")->IsReadOnly());
    EXPECT_NE(Rtl::GetPropInfo(ZVTFileCopier::StaticClass(), "OnBlockCopy"), nullptr);
    EXPECT_EQ(Rtl::FindClass("ZVTFileFinder"), &ZVTFileFinder::StaticClass());
}

} // namespace ZvFileUtilTests
