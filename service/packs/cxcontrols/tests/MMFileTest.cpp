// The memory-mapped log: sizes, dropping the oldest segment, reading lines back, scrambling, saving, keeping an
// old larger log, writers on several threads, the boxes and the views.
#include "service/packs/cxcontrols/MMFile.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace MMFileTests {

using namespace CXControls;
namespace fs = std::filesystem;
namespace QF = BaseRuntime::QblForms;

// Takes the place of the form host so that message boxes are recorded and answered with OK at
// once, without a user. Boxes and Types grow together, so equal indexes describe the same box.
class TBoxHost : public QF::THeadlessFormHost {
public:
    QF::TModalResult MessageDialog(const std::string& message, QF::TMsgDlgType type, QF::TMsgDlgButtons, int, int,
                                   bool*) override {
        Boxes.push_back(message);
        Types.push_back(type);
        return QF::mrOk;
    }
    std::vector<std::string> Boxes;
    std::vector<QF::TMsgDlgType> Types;
};

struct TCountingView : IMMFileView {
    int Changes = 0;
    TMMFile* Detached = nullptr;
    void MMFileChanged() override { ++Changes; }
    void MMFileDetached(TMMFile* f) override { Detached = f; }
};

// Binary mode and the stream copy keep CR LF pairs and zero bytes, on which the size and tail
// checks depend.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh folder and a closed log in it. The recording host is installed globally,
// so TearDown must put the previous one back before Host is destroyed. Log is declared last and
// therefore destroyed first, while its folder still exists.
struct MMFileFixture : ::testing::Test {
    void SetUp() override {
        Previous = QF::SetFormHost(&Host);
        Log.Path = Dir.Path().string();
    }
    void TearDown() override { QF::SetFormHost(Previous); }
    std::string LogPath() const { return Dir.File("trace.log"); }
    TnTest::TempFolder Dir;
    TBoxHost Host;
    QF::TFormHost* Previous = nullptr;
    TMMFile Log;
};

} // namespace MMFileTests
using namespace MMFileTests;

// A segment is 65536 bytes. Sizes round up to whole segments: 131073 is one byte over two segments
// and becomes three, 196608, while 0 and 1 are raised to the minimum of two.
TEST(MMFile, SizesAreWholeSegmentsAtLeastTwo) {
    struct {
        std::uint32_t Asked, Expected;
    } const cases[] = {{100000, 131072}, {1, 131072}, {0, 131072}, {131072, 131072}, {131073, 196608},
                       {1048576, 1048576}};
    for (const auto& c : cases) EXPECT_EQ(TMMFile::SizeAdjust(c.Asked), c.Expected) << c.Asked;
    // mmap accepts only file offsets that are multiples of the page size, so a segment can start a
    // mapping only while this holds.
    EXPECT_EQ(TMMFile::SegmentSize % static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE)), 0u);
}

TEST(MMFile, DefaultsAndPaths) {
    TMMFile log;
    EXPECT_EQ(log.FileName, "trace.log");
    EXPECT_EQ(log.FileSize, 1048576u);
    EXPECT_FALSE(log.Crypted);
    EXPECT_EQ(log.GetPath(), TMMFile::DfltPath());
    // The default path is shared by all logs, so it is saved here and restored at the end to keep
    // other tests unaffected.
    const std::string saved = TMMFile::DfltPath();
    TMMFile::SetDfltPath("/tmp/elsewhere");
    // An empty Path is resolved on each call, so the existing log follows the new default. A
    // missing final slash is added, and one already there is not doubled.
    EXPECT_EQ(log.GetPath(), "/tmp/elsewhere/");
    log.Path = "/var/log/x/";
    EXPECT_EQ(log.GetPath(), "/var/log/x/");
    // While designing, an empty Path stays empty instead of giving the default, and reading
    // returns a placeholder text.
    log.SetDesigning(true);
    log.Path = "";
    EXPECT_EQ(log.GetPath(), "");
    std::string text;
    log.ReadLines(0.5, 3, text);
    EXPECT_EQ(text, "<Memory-mapped file assigned>");
    TMMFile::SetDfltPath(saved);
}

TEST_F(MMFileFixture, FileIsMappedAtItsAdjustedSize) {
    Log.FileSize = 100000;
    ASSERT_TRUE(Log.Open());
    EXPECT_EQ(Log.FileSize, 131072u);
    EXPECT_EQ(fs::file_size(LogPath()), 131072u);
    EXPECT_EQ(Log.GetFreeMem(), 131072u);
    Log.WriteLine("hello");
    // Five letters plus CR LF take 7 bytes.
    EXPECT_EQ(Log.GetFreeMem(), 131072u - 7);
    Log.Flush();
    // The eighth byte is zero: the unused rest of the file is zero-filled, and closing does not
    // cut it off.
    EXPECT_EQ(ReadAll(LogPath()).substr(0, 8), std::string("hello\r\n\0", 8));
    Log.Close();
    EXPECT_FALSE(Log.Active());
    EXPECT_EQ(fs::file_size(LogPath()), 131072u);
    // Opened again, it goes on behind its text.
    ASSERT_TRUE(Log.Open());
    Log.WriteLine("world");
    std::string text;
    Log.ReadLastLines(5, text);
    EXPECT_EQ(text, "hello\r\nworld");
}

TEST_F(MMFileFixture, LastAndFirstLines) {
    ASSERT_TRUE(Log.Open());
    // The old content shows that a read from an empty log clears the result rather than leaving it
    // alone.
    std::string text = "x";
    Log.ReadLastLines(3, text);
    EXPECT_EQ(text, "");
    for (const char* l : {"A", "B", "C", "D"}) Log.WriteLine(l);
    Log.ReadLastLines(3, text);
    EXPECT_EQ(text, "B\r\nC\r\nD");
    Log.ReadLastLines(1, text);
    EXPECT_EQ(text, "D");
    Log.ReadLastLines(10, text);
    EXPECT_EQ(text, "A\r\nB\r\nC\r\nD");
    Log.ReadFirstLines(2, text);
    EXPECT_EQ(text, "A\r\nB");
    Log.ReadLines(0.0, 2, text);
    EXPECT_EQ(text, "A\r\nB");
    // At the far end the position is moved back, so that the two requested lines still fit.
    Log.ReadLines(1.0, 2, text);
    EXPECT_EQ(text, "C\r\nD");
    // Each line takes 3 bytes with its CR LF, so the text is 12 bytes long and its middle is 6.
    EXPECT_EQ(Log.GetAbsFilePos(0.5), 6u);
    Log.Clear();
    Log.ReadLastLines(3, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Log.GetFreeMem(), Log.FileSize);
}

// The 240000 bytes written exceed the 131072 available, so old text has to be dropped on the way.
// The checks then look at the raw file: it must start on a whole line, end with the last line
// written and hold nothing but zeros after that.
TEST_F(MMFileFixture, FullLogDropsItsOldestSegment) {
    Log.FileSize = 1;
    ASSERT_TRUE(Log.Open());
    EXPECT_EQ(Log.FileSize, 2 * TMMFile::SegmentSize);
    int replaced = 0;
    Log.BeforeReplace = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, &Log);
        ++replaced;
    };
    const std::string pad(70, '.');
    const int lines = 3000; // 3000 lines of 80 bytes: more than the two segments hold
    for (int i = 0; i < lines; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "%08d", i);
        Log.WriteLine(head + pad);
    }
    EXPECT_GE(replaced, 1);
    Log.Flush();
    const std::string file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 131072u);
    // 65536 is not a multiple of 80, so a segment border cuts through a line. The padding sits at
    // offset 8 only if the remainder of the cut line was dropped too.
    EXPECT_EQ(file.substr(8, 70), pad); // the first line is a whole line
    const std::size_t end = file.find('\0');
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end, 131072u);
    // The last line starts 80 bytes before the end of the text, and its first 8 bytes are its
    // number.
    EXPECT_EQ(file.substr(end - 80, 8), "00002999");
    EXPECT_EQ(file.find_first_not_of('\0', end), std::string::npos);
    // The lines are consecutive from the first one kept.
    const int first = std::stoi(file.substr(0, 8));
    EXPECT_GT(first, 0);
    // With no gap, the lines kept number 3000 minus the first one: a file starting at 1500 would
    // have to hold 1500 lines.
    EXPECT_EQ(static_cast<int>(end / 80), lines - first);
    std::string last;
    Log.ReadLastLines(1, last);
    EXPECT_EQ(last, "00002999" + pad);
}

TEST_F(MMFileFixture, TooLongLineIsRefusedWithABox) {
    ASSERT_TRUE(Log.Open());
    // 65533 characters and CR LF make 65535 bytes, the longest line accepted. One character more
    // fills the whole segment and is refused with a box; nothing of it is written, so the free
    // space stays the same.
    Log.WriteLine(std::string(TMMFile::SegmentSize - 3, 'x')); // with CR LF one short of a segment
    EXPECT_TRUE(Host.Boxes.empty());
    const std::uint32_t free = Log.GetFreeMem();
    Log.WriteLine(std::string(TMMFile::SegmentSize - 2, 'x'));
    EXPECT_EQ(Log.GetFreeMem(), free);
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0], "An error occurred in trace-log: Message is too long!");
    EXPECT_EQ(Host.Types[0], QF::TMsgDlgType::Error);
}

TEST_F(MMFileFixture, CryptedLogReadsBackAndSavesAsPlainText) {
    Log.Crypted = true;
    ASSERT_TRUE(Log.Open());
    // The samples include tabs, an empty line, which must survive as a line of its own, and
    // characters outside ASCII.
    const std::vector<std::string> lines{"first line", "tab\there\tand there", "x", "", "Grüße ~!@#$%^&*()"};
    for (const auto& l : lines) Log.WriteLine(l);
    Log.Flush();
    const std::string raw = ReadAll(LogPath());
    EXPECT_EQ(raw.find("first line"), std::string::npos); // scrambled in the file
    std::string text;
    Log.ReadLastLines(static_cast<int>(lines.size()), text);
    EXPECT_EQ(text, "first line\r\ntab\there\tand there\r\nx\r\n\r\nGrüße ~!@#$%^&*()");
    const std::string copy = Dir.File("saved.txt");
    ASSERT_TRUE(Log.SaveAs(copy));
    // The saved file ends with CR LF after its last line, unlike the text from ReadLastLines.
    EXPECT_EQ(ReadAll(copy), "first line\r\ntab\there\tand there\r\nx\r\n\r\nGrüße ~!@#$%^&*()\r\n");
    EXPECT_EQ(TMMFile::UnscrambleText(TMMFile::ScrambleLine("ab")), "ab");
    // Scrambling makes the two characters one byte longer, and unscrambling removes that byte
    // again.
    EXPECT_EQ(TMMFile::ScrambleLine("ab").size(), 3u);
}

TEST_F(MMFileFixture, SaveAsKeepsAnExistingFileUnlessAllowed) {
    ASSERT_TRUE(Log.Open());
    Log.WriteLine("line");
    const std::string copy = Dir.File("saved.txt");
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // SaveAs looks at the file.
    std::ofstream(copy) << "keep me";
    EXPECT_FALSE(Log.SaveAs(copy));
    EXPECT_EQ(ReadAll(copy), "keep me");
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0], "Couldn't save current trace-log as \"" + copy + "\"!");
    // Despite its name this is a plain flag, not an event; while it is off, SaveAs returns false
    // for an existing file and shows a box.
    Log.OnSaveReplace = true;
    EXPECT_TRUE(Log.SaveAs(copy));
    EXPECT_EQ(ReadAll(copy), "line\r\n");
}

TEST_F(MMFileFixture, OldLargerLogIsKeptAsTilde) {
    {
        // The inner block closes the file before Open reads it. Its 18 bytes of text and 300000
        // zeros exceed the 131072 asked for, so only the text goes into the tilde copy and the new
        // log starts empty.
        std::ofstream out(LogPath(), std::ios::binary);
        out << "old one\r\nold two\r\n";
        out << std::string(300000, '\0');
    }
    Log.FileSize = 131072;
    ASSERT_TRUE(Log.Open());
    EXPECT_EQ(ReadAll(Dir.File("~trace.log")), "old one\r\nold two\r\n");
    std::string text;
    Log.ReadLastLines(5, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(fs::file_size(LogPath()), 131072u);
}

TEST_F(MMFileFixture, FailedOpenDetachesTheViews) {
    TCountingView view;
    Log.AssignView(&view);
    // The missing folders are not created, so Open returns false. It also lets go of the view,
    // which therefore needs no UnAssignView before it goes out of scope.
    Log.Path = Dir.File("no/such/folder");
    EXPECT_FALSE(Log.Open());
    EXPECT_FALSE(Log.Active());
    EXPECT_EQ(view.Detached, &Log);
    std::string text = "x";
    Log.ReadLastLines(2, text);
    EXPECT_EQ(text, "");
}

TEST_F(MMFileFixture, WritersOnSeveralThreads) {
    ASSERT_TRUE(Log.Open());
    constexpr int threads = 4, each = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < each; ++i) Log.WriteLine("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    std::string text;
    // One more line than was written is requested, so a surplus line would show in the count. The
    // 8000 lines of at most 20 bytes fit the default size, so no segment is dropped.
    Log.ReadFirstLines(threads * each + 1, text);
    std::istringstream in(text);
    std::string line;
    std::vector<int> next(threads, 0);
    int count = 0;
    while (std::getline(in, line)) {
        // getline splits at LF and leaves the CR behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        // The threads may interleave freely; only the order within each thread is checked, with
        // next holding the number expected from it.
        ASSERT_EQ(i, next[static_cast<std::size_t>(t)]++); // each writer's lines whole and in order
        ++count;
    }
    EXPECT_EQ(count, threads * each);
}

TEST_F(MMFileFixture, ViewsHearOnTheMainLoop) {
    TCountingView a, b;
    Log.AssignView(&a);
    // Assigning the same view twice has no further effect: a still hears each change once.
    Log.AssignView(&a);
    Log.AssignView(&b);
    ASSERT_TRUE(Log.Open());
    Core::pumpUntil([&] { return a.Changes > 0; }, 2000);
    EXPECT_EQ(a.Changes, 1);
    EXPECT_EQ(b.Changes, 1);
    std::thread([this] { Log.WriteLine("from a worker"); }).join();
    // The change is already pending when b is removed, yet b stays at 1: a view must still be
    // assigned when the main loop delivers.
    Log.UnAssignView(&b);
    Core::pumpUntil([&] { return a.Changes > 1; }, 2000);
    EXPECT_EQ(a.Changes, 2);
    EXPECT_EQ(b.Changes, 1);
    Log.Close();
    Core::pumpUntil([&] { return a.Changes > 2; }, 2000);
    EXPECT_EQ(a.Changes, 3);
    // The view is local and dies before the fixture's log, so it has to be taken off first.
    Log.UnAssignView(&a);
}
