// The trace viewer over real trace files written by a trace component: opening, live update, holding a copy,
// the display filter, columns, selection and copy, export of selected rows and clearing for every viewer; the
// application and instrument trace pages over them.
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/trace/LocalTrace.h"
#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/trace/views/TraceScreens.h"
#include "service/framework/trace/views/TraceViewer.h"
#include "service/framework/views/CUIMessageDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TraceKit;
using namespace TraceScreens;

namespace {

// Runs the Core queue and the Qt event loop from the test's own thread until the condition holds,
// and returns whether it did. The condition is tried once more after the deadline. With a
// condition that is false throughout, the call is a timed wait: it gives a message time to arrive
// before a test claims that nothing changed.
bool Pump(const std::function<bool()>& done, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        Core::processPending();
        QCoreApplication::processEvents();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Empty parts are skipped, so a line end after the last row adds no entry and the size equals the
// number of rows copied.
std::vector<std::string> Lines(const QString& text) {
    std::vector<std::string> out;
    for (const auto& l : text.split('\n', Qt::SkipEmptyParts)) out.push_back(l.toStdString());
    return out;
}

class TraceViewerTest : public ::testing::Test {
protected:
    // The bus folder and the writer's file both lie in this test's own temporary folder. The file
    // is opened here, so it exists before a viewer looks for it. The shorter reopen delay is a
    // static value shared by the viewers, which is why TearDown has to put 2000 back.
    void SetUp() override {
        Core::setMainThread();
        SetBusFolder(Temp.File("bus"));
        TTraceViewer::ReopenDelayMs = 200;
        Writer.SetFileName(Temp.File("view.trc"));
        ASSERT_TRUE(Writer.OpenTraceFile());
    }
    void TearDown() override {
        TTraceViewer::ReopenDelayMs = 2000;
        SetBusFolder("");
    }
    // Written goes on counting across calls, so each entry is 1/10000 of a day, or 8.64 seconds,
    // later than the one before: the first is stamped 46000.5001, the second 46000.5002. The
    // numbers 2, 3, 7 are class, type and level; the viewer shows them as "Info", "ServEvt" and
    // "7".
    void Write(const std::string& text, int n = 1, const std::string& traceId = "T") {
        for (int i = 0; i < n; ++i) Writer.WriteMsg(2, 3, 7, 46000.5 + (++Written) / 10000.0, text, "user", traceId);
    }
    // The error handler and the file name must be set before SetActive, because activation is what
    // opens the file and may already report an error. The handler refers to the fixture, so a
    // viewer must end before the fixture does; the tests keep theirs as locals.
    std::unique_ptr<TTraceViewer> Viewer(const std::string& file = {}) {
        auto v = std::make_unique<TTraceViewer>();
        v->OnError = [this](const std::string& text) { Errors.push_back(text); };
        v->Widget()->resize(700, 400);
        v->Widget()->show();
        v->SetFileName(file.empty() ? Writer.FileName() : file);
        v->SetActive(true);
        return v;
    }

    // Declared before Writer, so it is destroyed after it: the writer is gone before the folder
    // that holds its file.
    TnTest::TempFolder Temp;
    TLocalTrace Writer;
    int Written = 0;
    std::vector<std::string> Errors;
};

} // namespace

TEST_F(TraceViewerTest, TextsOfTypesClassesAndTheBufferLength) {
    // 0 and 6 give an empty text, while 1, 14 and -1 come back as their own digits. A type without
    // a name is therefore still visible in the list.
    const std::pair<int, const char*> types[] = {{0, ""},          {1, "1"},           {2, "SysEvt"},  {5, "DiagEvt"},
                                                 {6, ""},          {7, "SysExc"},      {10, "SysSwRngErr"},
                                                 {13, "SysHwModErr"}, {14, "14"},       {-1, "-1"}};
    for (const auto& [t, text] : types) EXPECT_EQ(MsgTypeText(t), text) << t;
    EXPECT_EQ(MsgClassText(1), "Hint");
    EXPECT_EQ(MsgClassText(4), "Error");
    // Unlike a type, a class without a name gives an empty text and not its number.
    EXPECT_EQ(MsgClassText(5), "");
    EXPECT_EQ(MsgClassText(0), "");
    // The literal is split because "\x15d" would be read as one longer hex escape. Tab and
    // carriage return each become a space, the control character 0x15 vanishes, and the line feed
    // stays.
    EXPECT_EQ(CleanTraceText("a\tb\rc\x15" "d\ne"), "a b cd\ne");
    // The 7 is a marker: it must survive the three refused texts, which shows that a failed parse
    // leaves the caller's value alone. 100 is the smallest length accepted, and "1e3" is refused
    // although it could be read as a number.
    int length = 7;
    EXPECT_FALSE(ParseTraceBuffLen("99", length));
    EXPECT_FALSE(ParseTraceBuffLen("1e3", length));
    EXPECT_FALSE(ParseTraceBuffLen("", length));
    EXPECT_EQ(length, 7);
    EXPECT_TRUE(ParseTraceBuffLen("100", length));
    EXPECT_EQ(length, 100);
}

TEST_F(TraceViewerTest, ForeignHeaderIsNeverShownAndAMissingFileIsQuiet) {
    Write("one");
    {
        // Opening for both input and output keeps the existing contents, so just the first five
        // bytes change and the records behind them stay in place.
        std::fstream f(Writer.FileName(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.write("Xx#07", 5);
    }
    auto v = Viewer();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Invalid trace format or version!");
    EXPECT_FALSE(v->FileOpen());
    EXPECT_EQ(v->FileLabel(), "Closed");
    v->SetActive(true); // no change: no second attempt
    EXPECT_EQ(Errors.size(), 1u);
    // Going inactive and active again is a real change, so the file is tried again and the same
    // error is reported a second time.
    v->SetActive(false);
    v->SetActive(true);
    EXPECT_EQ(Errors.size(), 2u);

    TTraceViewer missing;
    missing.OnError = [this](const std::string& text) { Errors.push_back(text); };
    missing.SetFileName(Temp.File("none.trc"));
    missing.SetActive(true);
    // The count stays at 2: a file that does not exist gives no message, in contrast to one with a
    // foreign header.
    EXPECT_EQ(Errors.size(), 2u);
    EXPECT_EQ(missing.FileLabel(), "Closed");
}

TEST_F(TraceViewerTest, NewEntryShowsAtOnceWhileTheCountWaits) {
    Write("old", 3);
    auto v = Viewer();
    ASSERT_TRUE(v->FileOpen());
    EXPECT_EQ(v->FileLabel(), Writer.FileName());
    EXPECT_EQ(v->CountLabel(), "3");
    // Row 1 is the newest entry and higher rows are older. A row beyond the last entry, such as 4
    // of 3 here, gives an empty text.
    EXPECT_EQ(v->Cell(tcText, 1), "old");
    EXPECT_EQ(v->Cell(tcMsgType, 1), "ServEvt");
    EXPECT_EQ(v->Cell(tcMsgClass, 1), "Info");
    EXPECT_EQ(v->Cell(tcTraceLevel, 1), "7");
    EXPECT_EQ(v->Cell(tcUserName, 1), "user");
    EXPECT_TRUE(v->Cell(tcText, 4).empty());
    // a new name takes effect only at the next opening
    v->SetFileName(Temp.File("other.trc"));
    // The entry goes to the file opened earlier. That it appears shows the viewer still reads that
    // file although its name is already set to another one.
    Write("new");
    ASSERT_TRUE(Pump([&] { return v->Cell(tcText, 1) == "new"; }));
    EXPECT_EQ(v->CountLabel(), "3");
    v->NewPosition(1); // the scroll bar's change recounts, back at the top
    EXPECT_EQ(v->CountLabel(), "4");
    EXPECT_EQ(v->Position(), 0);
    // The scroll range runs up to the number of entries, here 3 old ones and 1 new, and not to the
    // start of the last page.
    EXPECT_EQ(v->Maximum(), 4);
    // close and open orders; a close for another file is ignored
    const std::uint16_t id = GetUniqueFileID(Writer.FileName());
    ASSERT_TRUE(PostBusMessage(v->BusHandle(), WM_CLOSETRACE, 0, id + 1));
    // Nothing is expected to happen, so the wait gives the order for the other file id time to be
    // delivered. Without it the next check would pass even if the viewer obeyed.
    Pump([] { return false; }, 50);
    EXPECT_TRUE(v->FileOpen());
    ASSERT_TRUE(PostBusMessage(v->BusHandle(), WM_CLOSETRACE, 0, id));
    ASSERT_TRUE(Pump([&] { return !v->FileOpen(); }));
    EXPECT_EQ(v->CountLabel(), "0");
    v->SetFileName(Writer.FileName()); // the other name would have opened nothing
    ASSERT_TRUE(PostBusMessage(v->BusHandle(), WM_OPENTRACE, 0, 0));
    ASSERT_TRUE(Pump([&] { return v->FileOpen(); }));
    EXPECT_EQ(v->Cell(tcText, 1), "new");
}

TEST_F(TraceViewerTest, HoldingViewsACopyUntilOnlineAgain) {
    Write("first");
    auto v = Viewer();
    EXPECT_TRUE(v->OnlineChecked());
    EXPECT_FALSE(v->GetHoldOnTrace());
    v->SetHoldOnTrace(true);
    EXPECT_TRUE(v->GetHoldOnTrace());
    // The remaining checks take the copy's path for granted, so an empty one ends the test here.
    ASSERT_FALSE(v->HeldCopy().empty());
    EXPECT_TRUE(std::filesystem::exists(v->HeldCopy()));
    EXPECT_EQ(std::filesystem::path(v->HeldCopy()).filename(), "Trace.tmp");
    // in a private folder of its own, not under a fixed name in the shared one; a second viewer has another
    const std::filesystem::path folder = std::filesystem::path(v->HeldCopy()).parent_path();
    EXPECT_NE(folder, std::filesystem::path(QDir::tempPath().toStdString()));
    // The mask compares all permission bits at once: the owner has read, write and search, while
    // group and others have nothing.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    {
        // This viewer goes out of scope while still holding, so its destructor has to remove its
        // own copy and must leave the first viewer's alone.
        auto other = Viewer();
        other->SetHoldOnTrace(true);
        EXPECT_NE(other->HeldCopy(), v->HeldCopy());
    }
    EXPECT_TRUE(std::filesystem::exists(v->HeldCopy())); // the other viewer's end removed only its own
    Write("second");
    Pump([] { return false; }, 100);
    EXPECT_EQ(v->Cell(tcText, 1), "first");
    // The path is kept now because the viewer forgets it when the hold ends, and the checks for
    // the removed file and folder still need it.
    const std::string copy = v->HeldCopy();
    v->SetHoldOnTrace(false);
    EXPECT_TRUE(v->HeldCopy().empty());
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(folder));
    // No Pump comes before this check: ending the hold rereads the live file within the call,
    // including the entry written meanwhile, and recounts as well.
    EXPECT_EQ(v->Cell(tcText, 1), "second");
    EXPECT_EQ(v->CountLabel(), "2");
}

TEST_F(TraceViewerTest, LongTextIsOneGrowingRowAndTabsBecomeSpaces) {
    Write("short");
    Write(std::string(230, 'w') + "\tend of a text over three records");
    auto v = Viewer();
    const std::string text = v->Cell(tcText, 1);
    EXPECT_EQ(text, std::string(230, 'w') + " end of a text over three records");
    EXPECT_EQ(v->Cell(tcText, 2), "short");
    EXPECT_GE(v->RowHeight(2), 16);
    // Measured against the one-line row, as the height depends on the font. If that row is 16
    // pixels high, the long one must have at least 28.
    EXPECT_GE(v->RowHeight(1), 2 * v->RowHeight(2) - 4); // wrapped into at least two lines
}

TEST_F(TraceViewerTest, FilterLabelAndColumns) {
    Write("a", 2, "KEEP");
    Write("b", 2, "DROP");
    auto v = Viewer();
    EXPECT_EQ(v->FilterLabel(), "No Filter");
    EXPECT_FALSE(v->FilterLabelRed());
    TTraceFilterProperties p;
    p.FilterActive = true;
    // The quotes are part of the filter text. Of the four entries only the two older ones match,
    // and they are numbered afresh as rows 1 and 2, so row 3 is empty.
    p.TraceID = "\"KEEP\"";
    v->ApplyDisplayFilter(p);
    EXPECT_EQ(v->FilterLabel(), "Filter active");
    EXPECT_TRUE(v->FilterLabelRed());
    EXPECT_EQ(v->CountLabel(), "2");
    EXPECT_EQ(v->Cell(tcTraceID, 1), "KEEP");
    EXPECT_TRUE(v->Cell(tcText, 3).empty());

    EXPECT_EQ(v->GetColWidths(tcTraceID), 70);
    v->SetDisplayedCols(ColBit(tcUserName));
    // A width of -1 stands for a hidden column. The date column keeps its 110 although its bit is
    // not in the set, and the text column widens into the freed space.
    EXPECT_EQ(v->GetColWidths(tcTraceID), -1);
    EXPECT_EQ(v->GetColWidths(tcTraceLevel), -1);
    EXPECT_EQ(v->GetColWidths(tcDateTime), 110); // never hidden
    EXPECT_EQ(v->GetColWidths(tcUserName), 100);
    const int wide = v->GetColWidths(tcText);
    v->SetDisplayedCols(AllTracerCols);
    EXPECT_EQ(v->GetColWidths(tcTraceID), 70);
    EXPECT_LT(v->GetColWidths(tcText), wide); // the text column takes what the others leave
    EXPECT_GE(v->GetColWidths(tcText), 20);
}

TEST_F(TraceViewerTest, SelectAllCopiesTheWholeFileAndAClickOnlyTheSelection) {
    Write("entry", 120);
    auto v = Viewer();
    // A precondition of the test: if one page could show all 120 rows, copying the page and
    // copying the file would give the same number of lines and the later comparison would prove
    // nothing.
    ASSERT_LT(v->PageStep() + 2, 120); // one page holds far fewer rows
    v->SelectAll();
    v->Copy();
    EXPECT_EQ(Lines(QApplication::clipboard()->text()).size(), 120u);
    // A click in the grid ends the state set by SelectAll, so the same Copy call now yields just
    // the selected rows of the page.
    v->ClickGrid();
    v->Copy(); // the selection: the page's rows down to the last one shown
    const auto page = Lines(QApplication::clipboard()->text());
    ASSERT_FALSE(page.empty());
    EXPECT_LT(page.size(), 120u);
    // Finding the text at position 0 means the line starts with it: the row number without quotes,
    // then the separator, then the fields in quotes.
    EXPECT_EQ(page[0].rfind("1\t\"", 0), 0u);
    EXPECT_NE(page[0].find("\t\"entry\"\t\"user\""), std::string::npos);
    // a ".CSV" target makes later copies comma-separated
    ASSERT_TRUE(v->ExportTo(2, Temp.File("sel.Csv")));
    // The extension is matched without regard to case, as "sel.Csv" shows. The separator stays
    // with the viewer after the export, so the next Copy starts with "1," instead of "1" and a
    // tab.
    EXPECT_EQ(v->ExportSeparator, ',');
    v->Copy();
    EXPECT_EQ(Lines(QApplication::clipboard()->text())[0].rfind("1,\"", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(Temp.File("sel.Csv")));
    // The export goes by the name now set, not by the file the viewer opened. It therefore fails
    // with a message although the writer's file is still there.
    v->SetFileName(Temp.File("gone.trc"));
    EXPECT_FALSE(v->ExportTo(0, Temp.File("all.txt")));
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.back(), "Trace Export failed: Tracefile not found " + Temp.File("gone.trc"));
}

TEST_F(TraceViewerTest, ClearingClosesEveryViewerForTheDelay) {
    Write("x", 5);
    auto a = Viewer();
    auto b = Viewer();
    ASSERT_TRUE(a->FileOpen() && b->FileOpen());
    // The viewer that clears closes its file within the call. The other one learns of it over the
    // bus, so its state can be checked only after pumping.
    a->ClearTrace(300);
    EXPECT_TRUE(a->Clearing());
    EXPECT_FALSE(a->FileOpen());
    ASSERT_TRUE(Pump([&] { return b->Clearing(); }));
    EXPECT_FALSE(b->FileOpen());
    // Both viewers come back by themselves once the reopen delay, 200 ms in this fixture, has
    // passed and the loop has run.
    ASSERT_TRUE(Pump([&] { return !a->Clearing() && !b->Clearing(); }));
    EXPECT_TRUE(a->FileOpen() && b->FileOpen());
    EXPECT_EQ(a->CountLabel(), "1"); // the clear record only
    EXPECT_NE(a->Cell(tcText, 1), "x");
    // The header is read straight from the file, so the check does not depend on a viewer: the
    // length given to ClearTrace must have been stored there as MaxRec.
    TTraceFile f;
    ASSERT_TRUE(f.Open(Writer.FileName(), false, true));
    TTraceHeader h;
    ReadTraceHeader(f, h);
    EXPECT_EQ(h.MaxRec, 300);
}

TEST_F(TraceViewerTest, WriterInAnotherProcessIsFollowedHeldAndPausedByAClear) {
    // The other process: a trace component on its own main loop, acting on one letter at a time.
    int down[2], up[2];
    // Letters go to the child through down, and its answers return through up. Each process keeps
    // both ends of both pipes open, so neither sees an end of file when the other stops; the
    // limited wait in next is what ends such a wait.
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    const std::string file = Temp.File("other.trc"); // made by the other process's writer
    // Waits for one letter for about five seconds, 1000 rounds of 5 ms, and pumps before each
    // round so that bus messages are handled meanwhile. It returns 0 on a timeout or a failed
    // read, which matches none of the letters used.
    const auto next = [](int fd, const std::function<void()>& pump) -> char {
        for (int i = 0; i < 1000; ++i) {
            pump();
            pollfd p{fd, POLLIN, 0};
            char c = 0;
            if (poll(&p, 1, 5) > 0) return read(fd, &c, 1) == 1 ? c : 0;
        }
        return 0;
    };
    // The fork comes before this test makes a viewer, so the child inherits no open one. The child
    // uses the Core loop alone and stays clear of Qt events.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto say = [&](char c) { return write(up[1], &c, 1) == 1; };
        // Gives up after about three seconds, 600 rounds of 5 ms, and returns the condition's last
        // state.
        const auto until = [](const std::function<bool()>& done) {
            for (int i = 0; i < 600 && !done(); ++i) {
                Core::processPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return done();
        };
        Core::setMainThread();
        // After the fork this static belongs to the child alone; the parent's value does not
        // change.
        TLocalTrace::ReopenDelayMs = 200;
        TLocalTrace w;
        w.SetFileName(file);
        // Each failure has its own exit code, which the parent prints at the end: 2 for opening
        // the file, 3 for an answer that could not be sent, 4 for a pause that did not begin, 5
        // for one that did not end. The child leaves by _exit throughout, so it does not run the
        // destructors of the fixture it inherited, which would affect the parent's folder.
        if (!w.OpenTraceFile()) _exit(2);
        int n = 0;
        w.WriteMsg(2, 3, 7, 46000.5, "other 0", "child", "T");
        if (!say('a')) _exit(3);
        // A timeout ends this loop just as 'q' does, so the parent has to send its next letter
        // within about five seconds.
        for (char c; (c = next(down[0], [] { Core::processPending(); })) != 0;) {
            if (c == 'w') {
                ++n;
                w.WriteMsg(2, 3, 7, 46000.5 + n / 10000.0, "other " + std::to_string(n), "child", "T");
            } else if (c == 'c') {
                // the viewer's clear pauses this writer: what it writes meanwhile is dropped
                if (!until([&] { return w.Deleting(); })) _exit(4);
                // If this entry reached the file, the count the parent checks at the end would be
                // 3 instead of 2.
                w.WriteMsg(2, 3, 7, 46000.6, "lost in the pause", "child", "T");
                if (!until([&] { return !w.Deleting() && w.TraceFileIsOpen(); })) _exit(5);
                w.WriteMsg(2, 3, 7, 46000.7, "after the clear", "child", "T");
            } else {
                break;
            }
            // The letter is sent back only when its work is done, so a parent that has heard 'w'
            // knows the entry is already written.
            if (!say(c)) _exit(3);
        }
        _exit(0);
    }
    // ASSERT_EQ needs a function returning nothing, and a failure here leaves just this lambda,
    // not the test.
    const auto say = [&](char c) { ASSERT_EQ(write(down[1], &c, 1), 1); };
    // Both loops are pumped while waiting, so the viewer keeps handling bus messages from the
    // child.
    const auto heard = [&] { return next(up[0], [] { Core::processPending(); QCoreApplication::processEvents(); }); };
    ASSERT_EQ(heard(), 'a');
    auto v = Viewer(file);
    ASSERT_TRUE(v->FileOpen());
    EXPECT_EQ(v->Cell(tcText, 1), "other 0");
    EXPECT_EQ(v->Cell(tcUserName, 1), "child");

    // live: the other process's entry shows at once
    say('w');
    ASSERT_EQ(heard(), 'w');
    EXPECT_TRUE(Pump([&] { return v->Cell(tcText, 1) == "other 1"; }));
    // held: its next entry does not show until online again
    v->SetHoldOnTrace(true);
    say('w');
    ASSERT_EQ(heard(), 'w');
    // Time for the child's notification to arrive; the held view must still show the older entry
    // afterwards.
    Pump([] { return false; }, 100);
    EXPECT_EQ(v->Cell(tcText, 1), "other 1");
    v->SetHoldOnTrace(false);
    EXPECT_EQ(v->Cell(tcText, 1), "other 2");

    // cleared here: the other process pauses, reopens after its delay and goes on in the cleared file
    v->ClearTrace(300);
    say('c');
    ASSERT_EQ(heard(), 'c');
    EXPECT_TRUE(Pump([&] { return !v->Clearing() && v->FileOpen() && v->Cell(tcText, 1) == "after the clear"; }));
    // Entries arriving live do not update the count, so it is brought up to date before the check.
    v->UpdateCount(false);
    EXPECT_EQ(v->CountLabel(), "2"); // the clear record and the entry after the pause
    // Any letter other than 'w' and 'c' ends the child's loop. It exits with 0 and sends no
    // answer, so waitpid comes next and not heard.
    say('q');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
}

TEST_F(TraceViewerTest, SearchGoesOlderAndStopsFollowingWithoutACopy) {
    Write("needle one");
    Write("hay", 3);
    Write("NEEDLE two");
    Write("hay", 2);
    auto v = Viewer();
    // The last argument starts the search at the newest entry; false goes on from the last hit
    // towards older ones. From the top the entries are two "hay", "NEEDLE two", three "hay" and
    // "needle one", so the hits are at positions 2 and 6.
    ASSERT_TRUE(v->Find("needle", false, true));
    EXPECT_EQ(v->Position(), 2);
    EXPECT_EQ(v->Cell(tcText, 1), "NEEDLE two");
    ASSERT_TRUE(v->Find("needle", false, false));
    EXPECT_EQ(v->Position(), 6);
    EXPECT_FALSE(v->Find("needle", false, false));
    // With case respected, "NEEDLE one" matches nothing, since the entry is written in small
    // letters.
    EXPECT_FALSE(v->Find("NEEDLE one", true, true));
    // the view no longer follows new entries, yet the live file stays open
    v->NewPosition(0);
    Write("latest");
    Pump([] { return false; }, 100);
    EXPECT_NE(v->Cell(tcText, 1), "latest");
    EXPECT_TRUE(v->HeldCopy().empty());
}

TEST_F(TraceViewerTest, KeysMoveThePageAndTheBufferLengthDialogChecksItsText) {
    Write("e", 200);
    auto v = Viewer();
    const int visible = v->PageStep() + 2;
    // The event is sent straight to the grid and handled before the call returns, so neither
    // keyboard focus nor pumping is needed.
    auto key = [&](Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(v->Widget()->findChild<QAbstractItemView*>(), &e);
    };
    key(Qt::Key_Down);
    EXPECT_EQ(v->Position(), 1);
    key(Qt::Key_PageDown);
    // A page step keeps about a sixth of the rows in view. With 20 visible rows it moves 20 - 3 =
    // 17, so the position goes from 1 to 18, and the following Up makes it 17.
    EXPECT_EQ(v->Position(), 1 + visible - visible / 6);
    key(Qt::Key_Up);
    EXPECT_EQ(v->Position(), visible - visible / 6);
    key(Qt::Key_End);
    EXPECT_EQ(v->Position(), 200);
    key(Qt::Key_Home);
    EXPECT_EQ(v->Position(), 0);

    TDlgTraceBuffLen dlg(nullptr, Writer.FileName(), 10000);
    EXPECT_TRUE(dlg.OkEnabled());
    EXPECT_EQ(dlg.WarningText(), "Tracefile will be deleted when changing  buffer size!");
    // The same lower limit of 100 applies as in ParseTraceBuffLen. "-100" is an integer but below
    // it, so OK is disabled for that text too.
    const std::pair<const char*, bool> texts[] = {{"99", false}, {"100", true}, {"abc", false}, {"", false},
                                                  {"5000", true}, {"-100", false}};
    for (const auto& [text, ok] : texts) {
        dlg.SetNewLengthText(text);
        EXPECT_EQ(dlg.OkEnabled(), ok) << text;
    }
    dlg.SetNewLengthText("abc");
    EXPECT_EQ(dlg.Result(), 10000); // no integer: the current length
    dlg.SetNewLengthText("250");
    EXPECT_EQ(dlg.Result(), 250);
}

// ---- The application and instrument trace pages

namespace {

// The settings manager of these tests: the two values of a page's section, nothing, or a failure.
class TTracerSettingsProbe : public AppFrameBase::TSettingsManagerIF {
    TN_CLASS(TTracerSettingsProbe, AppFrameBase::TSettingsManagerIF)
public:
    enum TAnswer { Values, Nothing, Fails };
    // The tests do not create this object themselves, it is reached through its class alias, so
    // the answer and the record of questions are static.
    static inline TAnswer Answer = Values;
    static inline std::string Path, Name;
    static inline std::vector<std::string> Asked;
    void SetSettings(const std::string&, Rtl::TStrings*) override {}
    Rtl::TStringList* GetConnection(const std::string& section) override {
        // Recorded before the answer is chosen, so a request that fails or returns nothing is
        // counted too.
        Asked.push_back(section);
        if (Answer == Fails) throw AppFrameBase::ESettingsNotFound("Could not find " + section + " Settings");
        if (Answer == Nothing) return nullptr;
        const TTraceScreenKind& kind = section == "ApplicationTracer" ? ApplicationTraceScreen : InstrumentTraceScreen;
        // A new list for each call, to which the probe keeps no pointer; releasing it is up to the
        // caller.
        auto* lines = new Rtl::TStringList;
        lines->Add(std::string(kind.PathKey) + "=" + Path);
        lines->Add(std::string(kind.NameKey) + "=" + Name);
        return lines;
    }
};

class TraceScreensTest : public TraceViewerTest {
protected:
    void SetUp() override {
        TraceViewerTest::SetUp();
        TTracerSettingsProbe::Answer = TTracerSettingsProbe::Values;
        TTracerSettingsProbe::Asked.clear();
        AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = [this](AppFrameBaseViews::TDlgCUIMessage& d) {
            // The hook runs before the dialog does, so it only notes the message and sets timers.
            // They are bound to the dialog's widget and lapse when it is destroyed.
            Messages.push_back(d.Msg);
            // pressed once the dialog runs; one left open is closed after a while, so a broken rule fails
            QTimer::singleShot(3000, d.Widget(), [w = d.Widget()] { w->close(); });
            QTimer::singleShot(0, d.Widget(), [&d] { d.Button(ServiceDefinitions::mbOK)->Click(); });
        };
    }
    void TearDown() override {
        AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = nullptr;
        // The instance is freed while the alias is still registered, since Alias goes only with
        // the fixture. The next test then starts with a fresh one.
        AppFrameBase::TSettingsManagerIF::FreeInstance();
        TraceViewerTest::TearDown();
    }
    // A page over the writer's file, its viewer's errors collected.
    template <class Screen>
    std::unique_ptr<Screen> Page() {
        const std::filesystem::path file(Writer.FileName());
        // Path and name must be in place before the page is constructed, because its constructor
        // reads the settings. The two are joined without a separator, so the slash is added here.
        TTracerSettingsProbe::Path = file.parent_path().string() + "/";
        TTracerSettingsProbe::Name = file.filename().string();
        auto page = std::make_unique<Screen>();
        // Early enough although the page already exists: it does not open the file until it is
        // activated.
        page->Viewer()->OnError = [this](const std::string& text) { Errors.push_back(text); };
        page->Widget()->resize(700, 400);
        page->Widget()->show();
        return page;
    }
    ViewsTest::TClassAlias Alias{TTracerSettingsProbe::StaticClass(), "TSettingsManager"};
    std::vector<std::string> Messages;
};

} // namespace

TEST_F(TraceScreensTest, SettingsNameTheFileOrTellWhyNot) {
    const std::string folder = Temp.File("traces") + "/";
    struct {
        TTracerSettingsProbe::TAnswer Answer;
        std::string Path, Name;
        bool App; // else the instrument page
        std::string File, Message;
    } cases[] = {
        // joined as they are: a folder ending in its separator and a name, or two halves of one name
        {TTracerSettingsProbe::Values, folder, "app.log", true, folder + "app.log", ""},
        {TTracerSettingsProbe::Values, "/var/tr", "ace.log", false, "/var/trace.log", ""},
        {TTracerSettingsProbe::Values, "", "", true, "ApplicationTrace_Default.log",
         "No Filename for ApplicationTracer not defined"},
        {TTracerSettingsProbe::Values, "  ", "", false, "InstrumentTrace_Default.log",
         "No Filename for InstrumentTracer defined"},
        {TTracerSettingsProbe::Nothing, "", "", true, "", ""},
        {TTracerSettingsProbe::Fails, folder, "app.log", true, "", "Could not Read ApplicationTracer Settings"},
        {TTracerSettingsProbe::Fails, folder, "i.log", false, "", "Could not Read InstrumentTracer Settings"},
    };
    // A new page is made for each case because the settings are read at construction. Blanks count
    // as no name, so "  " leads to the default file with a message; a missing list leaves the name
    // empty without one, and a failure leaves it empty with one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File + " / " + c.Message);
        Messages.clear();
        TTracerSettingsProbe::Asked.clear();
        TTracerSettingsProbe::Answer = c.Answer;
        TTracerSettingsProbe::Path = c.Path;
        TTracerSettingsProbe::Name = c.Name;
        std::unique_ptr<TFraTraceScreen> page;
        if (c.App) page = std::make_unique<TFraApplicationTraceViewer>();
        else page = std::make_unique<TFraInstrumentViewer>();
        EXPECT_EQ(page->Viewer()->FileName(), c.File);
        EXPECT_EQ(Messages, c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
        // Comparing the whole list also shows that the page asked exactly once, and for its own
        // section.
        EXPECT_EQ(TTracerSettingsProbe::Asked,
                  std::vector<std::string>{c.App ? "ApplicationTracer" : "InstrumentTracer"});
    }
    // Without a settings manager the page comes up on no file, quietly.
    Messages.clear();
    // Both steps are needed: freeing alone would let a new instance be made through the alias, and
    // removing the alias alone would leave the present instance in use.
    AppFrameBase::TSettingsManagerIF::FreeInstance();
    Rtl::UnRegisterClassAlias(TTracerSettingsProbe::StaticClass(), "TSettingsManager");
    {
        TFraInstrumentViewer page;
        EXPECT_EQ(page.Viewer()->FileName(), "");
    }
    // Restores the registration the fixture made, after the page without a manager is gone.
    Rtl::RegisterClassAlias(TTracerSettingsProbe::StaticClass(), "TSettingsManager");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TraceScreensTest, ViewerFollowsThePageOnlyWhileShown) {
    Write("first entry");
    auto page = Page<TFraApplicationTraceViewer>();
    TTraceViewer* v = page->ApplicationTraceViewer;
    ASSERT_EQ(v, page->Viewer());
    EXPECT_EQ(v->FileName(), Writer.FileName());
    EXPECT_EQ(v->DisplayedCols(),
              ColBit(tcDateTime) | ColBit(tcText) | ColBit(tcUserName) | ColBit(tcTraceID) | ColBit(tcTraceLevel));
    EXPECT_EQ(v->GetDefaultRowHeight(), 18);
    // 120 pixels, or what a date and time need in the font at hand
    EXPECT_GE(v->GetColWidths(tcDateTime), 120);
    EXPECT_GT(v->GetColWidths(tcDateTime),
              QFontMetrics(v->Widget()->font()).horizontalAdvance(QString::fromStdString(Rtl::DateTimeToStr(46000.99999))));
    EXPECT_EQ(v->GetColWidths(tcMsgClass), -1);
    EXPECT_TRUE(v->JumpToNewMsg());
    EXPECT_FALSE(v->GetHoldOnTrace());
    EXPECT_FALSE(v->FileOpen()); // read only while the page is shown
    EXPECT_EQ(page->ActionList->ActionCount(), 3);
    EXPECT_EQ(page->TabActivateAction->Name(), "TabActivateAction");

    int activated = 0;
    page->BaseTabActivatedAction->OnExecute = [&](Rtl::TObject*) { ++activated; };
    page->SetActive(true);
    EXPECT_EQ(activated, 1);
    ASSERT_TRUE(v->FileOpen());
    EXPECT_EQ(v->Cell(tcText, 1), "first entry");
    Write("second entry");
    ASSERT_TRUE(Pump([&] { return v->Cell(tcText, 1) == "second entry"; }));

    // a search clears the online mark; showing the page again sets it
    EXPECT_TRUE(v->Find("first", false, true));
    // The search has switched off following new entries, which prepares the later check that
    // activating the page switches it on again.
    EXPECT_FALSE(v->JumpToNewMsg());
    int deactivated = 0;
    page->BaseTabDeactivatedAction->OnExecute = [&](Rtl::TObject*) { ++deactivated; };
    page->SetActive(false);
    EXPECT_EQ(deactivated, 1);
    EXPECT_FALSE(v->FileOpen());
    EXPECT_EQ(v->FileLabel(), "Closed");
    page->SetActive(true);
    EXPECT_TRUE(v->FileOpen());
    EXPECT_TRUE(v->JumpToNewMsg());

    // the page's end closes the viewer's file first: its window leaves the file's list
    page.reset();
    // The writer still has the file open, so its list of handles can be read after the page has
    // gone. A slot is in use when its handle is not 0, and those with AppType 0 are counted as
    // viewers.
    TTraceFile f;
    ASSERT_TRUE(f.Open(Writer.FileName(), false, true));
    THandleList list;
    ReadHandleList(f, list);
    int viewers = 0;
    for (int i = 0; i < HandleSlots; ++i) viewers += list.Handles[i] != 0 && list.AppType[i] == 0;
    EXPECT_EQ(viewers, 0);
}

TEST_F(TraceScreensTest, ShowingThePageTwiceOpensTheFileOnce) {
    // a foreign file: every opening attempt tells so, and showing the page twice makes one attempt
    {
        std::ofstream out(Temp.File("foreign.log"), std::ios::binary);
        out << std::string(600, 'x');
    }
    TTracerSettingsProbe::Path = std::filesystem::path(Temp.File("foreign.log")).parent_path().string() + "/";
    TTracerSettingsProbe::Name = "foreign.log";
    TFraApplicationTraceViewer page;
    page.Viewer()->OnError = [this](const std::string& text) { Errors.push_back(text); };
    page.SetActive(true);
    page.SetActive(true);
    // One message after two calls: the second SetActive(true) changes nothing and makes no
    // attempt. Only hiding and showing the page again brings the second message.
    EXPECT_EQ(Errors, std::vector<std::string>{InvalidTraceText});
    page.SetActive(false);
    page.SetActive(true);
    EXPECT_EQ(Errors.size(), 2u);
}

TEST_F(TraceScreensTest, BothPagesAreFoundByName) {
    for (const char* name : {"TFraApplicationTraceViewer", "TFraInstrumentViewer"}) {
        // Each page must be known under its name in two separate registries, the general class
        // list and the one for user interface components.
        EXPECT_NE(Rtl::GetClass(name), nullptr) << name;
        EXPECT_NE(UiKit::FindComponentClass(name), nullptr) << name;
    }
    auto page = Page<TFraInstrumentViewer>();
    EXPECT_EQ(page->InstrumentTraceViewer, page->Viewer());
    page->SetActive(true);
    EXPECT_TRUE(page->Viewer()->FileOpen());
}
