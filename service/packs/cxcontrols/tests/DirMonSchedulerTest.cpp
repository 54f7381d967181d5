#include "service/packs/cxcontrols/CXScheduler.h"
#include "service/packs/cxcontrols/DirMon.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Filer.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace DirMonSchedulerTests {

using namespace CXControls;
namespace fs = std::filesystem;

// Records what a monitor reports, as "created a", "renamed a>b" ...
struct TRecorder {
    std::vector<std::string> Seen;
    void Created(Rtl::TObject*, const std::string& n) { Seen.push_back("created " + n); }
    void Deleted(Rtl::TObject*, const std::string& n) { Seen.push_back("deleted " + n); }
    void Modified(Rtl::TObject*, const std::string& n) { Seen.push_back("modified " + n); }
    void Renamed(Rtl::TObject*, const std::string& a, const std::string& b) { Seen.push_back("renamed " + a + ">" + b); }
    bool Has(const std::string& what) const { return std::find(Seen.begin(), Seen.end(), what) != Seen.end(); }
    // Pumps the main loop until the report came (or a generous time passed).
    bool WaitFor(const std::string& what) {
        return Core::pumpUntil([&] { return Has(what); }, 10000);
    }
};

struct DirMonFixture : ::testing::Test {
    void SetUp() override {
        Core::setMainThread();
        Mon.OnCreated = TFileChangedEvent::Bind<&TRecorder::Created>(&Rec);
        Mon.OnDeleted = TFileChangedEvent::Bind<&TRecorder::Deleted>(&Rec);
        Mon.OnModified = TFileChangedEvent::Bind<&TRecorder::Modified>(&Rec);
        Mon.OnRenamed = TFileRenamedEvent::Bind<&TRecorder::Renamed>(&Rec);
        Mon.SetPath(Folder.Path().string());
    }
    fs::path At(const std::string& name) const { return Folder.Path() / name; }
    TnTest::TempFolder Folder;
    TRecorder Rec;
    TDirMon Mon;
};

TEST_F(DirMonFixture, ReportsCreateModifyRenameAndDelete) {
    EXPECT_EQ(Mon.Path(), Folder.Path().string() + "/");
    Mon.SetActive(true);
    ASSERT_TRUE(Mon.Active());
    std::ofstream(At("a.txt")) << "one";
    EXPECT_TRUE(Rec.WaitFor("created a.txt"));
    EXPECT_TRUE(Rec.WaitFor("modified a.txt"));
    fs::rename(At("a.txt"), At("b.txt"));
    EXPECT_TRUE(Rec.WaitFor("renamed a.txt>b.txt"));
    fs::remove(At("b.txt"));
    EXPECT_TRUE(Rec.WaitFor("deleted b.txt"));
    // Without the subtree a file of a subfolder is not reported; the folder itself is.
    fs::create_directory(At("sub"));
    EXPECT_TRUE(Rec.WaitFor("created sub"));
    std::ofstream(At("sub/inner.txt")) << "x";
    std::ofstream(At("marker")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created marker"));
    EXPECT_FALSE(Rec.Has("created sub/inner.txt"));
    // A move out of the folder is a deletion, a move into it a creation.
    TnTest::TempFolder outside;
    fs::rename(At("marker"), outside.Path() / "marker");
    EXPECT_TRUE(Rec.WaitFor("deleted marker"));
    std::ofstream(outside.Path() / "in") << "x";
    fs::rename(outside.Path() / "in", At("in"));
    EXPECT_TRUE(Rec.WaitFor("created in"));
    Mon.SetActive(false);
    EXPECT_FALSE(Mon.Active());
    const std::size_t seen = Rec.Seen.size();
    std::ofstream(At("late.txt")) << "x";
    Core::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(Rec.Seen.size(), seen);
}

// Stops its monitor from inside the monitor's own event.
struct TStopper {
    TDirMon* Mon = nullptr;
    std::string Refused;
    void Created(Rtl::TObject*, const std::string&) {
        try {
            Mon->Stop();
        } catch (const EDirMonError& e) {
            Refused = e.Message();
        }
    }
};

TEST_F(DirMonFixture, StoppingFromItsOwnEventIsRefused) {
    TStopper stopper{&Mon, {}};
    Mon.OnCreated = TFileChangedEvent::Bind<&TStopper::Created>(&stopper);
    Mon.Start();
    std::ofstream(At("x")) << "x";
    EXPECT_TRUE(Core::pumpUntil([&] { return !stopper.Refused.empty(); }, 10000));
    EXPECT_EQ(stopper.Refused, "The monitor cannot be stopped from inside its own event");
    EXPECT_TRUE(Mon.Active());
    Mon.Stop(); // outside the event it stops
    EXPECT_FALSE(Mon.Active());
}

TEST_F(DirMonFixture, TheSubtreeFollowsNewFolders) {
    fs::create_directories(At("old/deep"));
    Mon.WatchSubtree = true;
    Mon.Start();
    std::ofstream(At("old/deep/f")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created old/deep/f"));
    fs::create_directory(At("new"));
    EXPECT_TRUE(Rec.WaitFor("created new"));
    std::ofstream(At("new/g")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created new/g"));
    // A renamed folder keeps being watched under its new name.
    fs::rename(At("new"), At("renamed"));
    EXPECT_TRUE(Rec.WaitFor("renamed new>renamed"));
    std::ofstream(At("renamed/h")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created renamed/h"));
    fs::remove(At("old/deep/f"));
    EXPECT_TRUE(Rec.WaitFor("deleted old/deep/f"));
}

TEST_F(DirMonFixture, FiltersPathsAndStartingRules) {
    // No filter: starting does nothing.
    Mon.WatchFilters = {};
    Mon.SetActive(true);
    EXPECT_FALSE(Mon.Active());
    EXPECT_EQ(FilterWord(TDirMon::DefaultFilters), 0x001u | 0x002u | 0x010u | 0x040u);
    // Names of files only: folders and writes are not reported.
    Mon.WatchFilters = {nfFILE_NAME};
    Mon.SetActive(true);
    ASSERT_TRUE(Mon.Active());
    fs::create_directory(At("d"));
    std::ofstream(At("f")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created f"));
    Core::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(Rec.Has("created d"));
    EXPECT_FALSE(Rec.Has("modified f"));
    // A missing folder leaves the path as it was, and the active monitor restarts on it.
    const std::string path = Mon.Path();
    Mon.SetPath((Folder.Path() / "missing").string());
    EXPECT_EQ(Mon.Path(), path);
    EXPECT_TRUE(Mon.Active());
    std::ofstream(At("after-restart")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created after-restart"));
    Mon.Stop();
    // A folder that cannot be watched raises and leaves the monitor inactive.
    TDirMon other;
    EXPECT_THROW(other.Start(), EDirMonError); // no path at all
    EXPECT_FALSE(other.Active());
    // In a form designer Active does nothing.
    TDirMon designed;
    designed.SetPath(Folder.Path().string());
    designed.SetDesigning(true);
    designed.SetActive(true);
    EXPECT_FALSE(designed.Active());
}

TEST_F(DirMonFixture, StoredActiveStartsOnceThePathIsRead) {
    // Active comes before Path in the stream.
    TDirMon stored;
    stored.SetName("Mon");
    stored.SetPath(Folder.Path().string());
    stored.WatchSubtree = true;
    Rtl::TMemoryStream s;
    {
        Rtl::TWriter w(&s);
        w.WriteStr("TDirMon");
        w.WriteStr("Mon");
        w.WritePropName("Active");
        w.WriteBoolean(true);
        w.WritePropName("Path");
        w.WriteString(Folder.Path().string());
        w.WriteListEnd();
        w.WriteListEnd();
    }
    s.SetPosition(0);
    TDirMon loaded;
    loaded.OnCreated = TFileChangedEvent::Bind<&TRecorder::Created>(&Rec);
    Rtl::TReader r(&s);
    r.ReadRootComponent(&loaded);
    EXPECT_TRUE(loaded.Active());
    std::ofstream(At("seen")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created seen"));
    // The defaults are left out of a form: only the path is written.
    Rtl::TMemoryStream out;
    Rtl::TWriter w(&out);
    TDirMon plain;
    plain.SetPath(Folder.Path().string());
    w.WriteRootComponent(&plain);
    const std::string text(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
    EXPECT_NE(text.find("Path"), std::string::npos);
    EXPECT_EQ(text.find("WatchFilters"), std::string::npos);
    EXPECT_EQ(text.find("Active"), std::string::npos);
}

TEST_F(DirMonFixture, AFullQueueLosesChangesButReportingGoesOn) {
    int queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued > 200000) GTEST_SKIP() << "the system queues " << queued << " changes";
    Mon.WatchFilters = {nfFILE_NAME};
    Mon.Start();
    // The main loop does not run meanwhile: the waiting thread stays in its first hand-over, the queue fills.
    std::ofstream(At("first")) << "x";
    // More than the queue holds beside what the thread took before it began to wait.
    const int files = queued + 5000;
    for (int i = 0; i < files; ++i) std::ofstream(At("n" + std::to_string(i)));
    EXPECT_TRUE(Rec.WaitFor("created first"));
    // Some of them were lost...
    Core::pumpUntil([] { return false; }, 200);
    EXPECT_LT(Rec.Seen.size(), static_cast<std::size_t>(files) + 1);
    // ... but the monitor still reports.
    std::ofstream(At("after-overflow")) << "x";
    EXPECT_TRUE(Rec.WaitFor("created after-overflow"));
    EXPECT_TRUE(Mon.Active());
}

// ---- Scheduler

// Days of the test weeks: 2024-01-01 was a Monday.
Rtl::TDateTime Day(int y, unsigned m, unsigned d) {
    return static_cast<double>(Rtl::DaysFromCivil(y, m, d) + Rtl::UnixEpochDays);
}
Rtl::TDateTime At(int h, int min, int s = 0) { return (h * 3600.0 + min * 60.0 + s) / 86400.0; }

struct ClockFixture : ::testing::Test {
    void SetUp() override {
        FSaved = CXScheduler::SetClock([this] { return NowValue; });
    }
    void TearDown() override { CXScheduler::SetClock(FSaved); }
    Rtl::TDateTime NowValue = 0;
    CXScheduler::TClock FSaved;
};

TEST_F(ClockFixture, EntriesPlanTheirNextRun) {
    TWeekScheduleEntry daily;
    daily.SetDay(dtDayly);
    daily.SetTime(Day(2001, 5, 5) + At(8, 0)); // only the time is kept
    EXPECT_EQ(daily.Time(), At(8, 0));
    const Rtl::TDateTime mon = Day(2024, 1, 1);
    EXPECT_EQ(daily.GetNextDateTime(mon + At(7, 59)), mon + At(8, 0));
    EXPECT_EQ(daily.GetNextDateTime(mon + At(8, 0)), mon + 1 + At(8, 0)); // equal counts as passed
    TWeekScheduleEntry monday;
    monday.SetDay(dtMon);
    monday.SetTime(At(8, 0));
    EXPECT_EQ(monday.GetNextDateTime(mon + 2 + At(10, 0)), mon + 7 + At(8, 0)); // from a Wednesday
    EXPECT_EQ(monday.GetNextDateTime(mon + At(7, 0)), mon + At(8, 0));
    EXPECT_EQ(monday.GetNextDateTime(mon + At(9, 0)), mon + 7 + At(8, 0));
    TWeekScheduleEntry saturday;
    saturday.SetDay(dtSat);
    saturday.SetTime(At(6, 30));
    EXPECT_EQ(saturday.GetNextDateTime(mon - 1 + At(12, 0)), mon + 5 + At(6, 30)); // from a Sunday
    TWeekScheduleEntry sunday;
    sunday.SetDay(dtSun);
    sunday.SetTime(At(6, 30));
    EXPECT_EQ(sunday.GetNextDateTime(mon + 5 + At(12, 0)), mon + 6 + At(6, 30)); // from a Saturday
    TWeekScheduleEntry none;
    EXPECT_EQ(none.GetNextDateTime(mon), -1.0);
    EXPECT_EQ(monday.AsString(), "Mondays 08:00:00");
    EXPECT_EQ(daily.DayAsString(), "Daily");
    EXPECT_EQ(none.DayAsString(), "Not Defined");
}

TEST_F(ClockFixture, ADefinitionPlansItsEarliestEntry) {
    const Rtl::TDateTime mon = Day(2024, 1, 1);
    NowValue = mon + At(9, 0);
    TCXSchedulerDefinition def;
    EXPECT_EQ(def.GetNextExecutionString(), "No Schedule Entry found");
    auto* tue = Rtl::New<TWeekScheduleEntry>();
    tue->SetDay(dtTue);
    tue->SetTime(At(7, 0));
    def.AddScheduleEntry(tue);
    EXPECT_EQ(def.NextExecution, mon + 1 + At(7, 0));
    auto* daily = Rtl::New<TWeekScheduleEntry>();
    daily->SetDay(dtDayly);
    daily->SetTime(At(18, 0));
    def.AddScheduleEntry(daily);
    EXPECT_EQ(def.NextExecution, mon + At(18, 0));
    // An entry without a day plans nothing and takes no part.
    def.AddScheduleEntry(Rtl::New<TWeekScheduleEntry>());
    EXPECT_EQ(def.NextExecution, mon + At(18, 0));
    EXPECT_EQ(def.GetNextExecutionString(), "01/01/2024 18:00:00");
    def.DeleteScheduleEntry(1);
    EXPECT_EQ(def.NextExecution, mon + 1 + At(7, 0));
    def.ClearScheduleEntries();
    EXPECT_EQ(def.GetScheduleEntryCount(), 0);
    EXPECT_EQ(def.GetNextExecutionString(), "01/02/2024 07:00:00"); // the last plan stays
    EXPECT_EQ(def.GetNextExecution(), -1.0);
    EXPECT_THROW(def.AddScheduleEntry(nullptr), Rtl::EAssertionFailed);
}

// A task that records its events.
class TRecordingTask : public TCXSchedulerTask {
public:
    TRecordingTask() : TCXSchedulerTask("Backup") {
        OnBeforeExecute = TExecuteEvent::Bind<&TRecordingTask::Before>(this);
        OnAfterExecute = TExecuteEvent::Bind<&TRecordingTask::After>(this);
    }
    std::vector<std::string> Log;
    bool RunLate = true;
    bool Fail = false;

protected:
    void DoExecute(Rtl::TObject*) override {
        Log.push_back("execute");
        if (Fail) throw Rtl::Exception("failed");
    }
    void DoDelayed(Rtl::TObject*, bool& execute) override {
        Log.push_back("delayed");
        execute = RunLate;
    }
    void DoSaveSettings(Rtl::TObject*) override { Log.push_back("save"); }

private:
    void Before(Rtl::TObject*) { Log.push_back("before"); }
    void After(Rtl::TObject*) { Log.push_back("after"); }
};

TEST_F(ClockFixture, TasksRunOnTimeLateOrSkipped) {
    const Rtl::TDateTime mon = Day(2024, 1, 1);
    NowValue = mon + At(7, 0);
    TCXSchedulerDefinition def;
    auto* daily = Rtl::New<TWeekScheduleEntry>();
    daily->SetDay(dtDayly);
    daily->SetTime(At(8, 0));
    def.AddScheduleEntry(daily);
    TRecordingTask task;
    task.SetSettings(&def);
    using Log = std::vector<std::string>;
    task.Check(); // not yet due
    EXPECT_EQ(task.Log, Log{});
    NowValue = mon + At(8, 0, 3); // 3 seconds late: on time
    task.Check();
    EXPECT_EQ(task.Log, (Log{"before", "execute", "after", "save"}));
    EXPECT_EQ(def.NextExecution, mon + 1 + At(8, 0));
    task.Log.clear();
    task.Check(); // at most once per due moment
    EXPECT_EQ(task.Log, Log{});
    NowValue = mon + 1 + At(8, 0, 4); // just inside the tolerance
    task.Check();
    EXPECT_EQ(task.Log, (Log{"before", "execute", "after", "save"}));
    task.Log.clear();
    NowValue = mon + 2 + At(8, 0, 6); // 6 seconds late: asked first
    task.Check();
    EXPECT_EQ(task.Log, (Log{"delayed", "before", "execute", "after", "save"}));
    task.Log.clear();
    task.RunLate = false;
    NowValue = mon + 3 + At(9, 0);
    task.Check(); // skipped, and planned anew
    EXPECT_EQ(task.Log, (Log{"delayed", "save"}));
    EXPECT_EQ(def.NextExecution, mon + 4 + At(8, 0));
    task.Log.clear();
    // A failing run still has its after-event, and passes the failure on unplanned.
    task.Fail = true;
    NowValue = mon + 4 + At(8, 0);
    EXPECT_THROW(task.Check(), Rtl::Exception);
    EXPECT_EQ(task.Log, (Log{"before", "execute", "after"}));
    EXPECT_EQ(def.NextExecution, mon + 4 + At(8, 0));
}

TEST_F(ClockFixture, AWeeklyPlanRunsOnItsDay) {
    const Rtl::TDateTime mon = Day(2024, 1, 1);
    NowValue = mon + At(12, 0);
    TCXSchedulerDefinition def;
    auto* wed = Rtl::New<TWeekScheduleEntry>();
    wed->SetDay(dtWed);
    wed->SetTime(At(22, 30));
    def.AddScheduleEntry(wed);
    TRecordingTask task;
    task.SetSettings(&def);
    using Log = std::vector<std::string>;
    NowValue = mon + 1 + At(23, 0); // Tuesday: not yet
    task.Check();
    EXPECT_EQ(task.Log, Log{});
    NowValue = mon + 2 + At(22, 30, 1); // Wednesday, on time
    task.Check();
    EXPECT_EQ(task.Log, (Log{"before", "execute", "after", "save"}));
    EXPECT_EQ(def.NextExecution, mon + 9 + At(22, 30)); // a week on
    task.Log.clear();
    task.RunLate = false;
    NowValue = mon + 10 + At(8, 0); // the next Wednesday passed unchecked: late, and skipped
    task.Check();
    EXPECT_EQ(task.Log, (Log{"delayed", "save"}));
    EXPECT_EQ(def.NextExecution, mon + 16 + At(22, 30));
}

TEST_F(ClockFixture, EntriesWithoutADayNeverMakeATaskDue) {
    NowValue = Day(2024, 1, 1) + At(12, 0);
    TCXSchedulerDefinition def;
    def.AddScheduleEntry(Rtl::New<TWeekScheduleEntry>());
    TRecordingTask task;
    task.SetSettings(&def);
    task.Check();
    task.Check();
    EXPECT_EQ(task.Log, (std::vector<std::string>{"save", "save"})); // planned (to nothing), never run
    // The base class's own handlers are abstract.
    TCXSchedulerTask plain("plain");
    EXPECT_THROW(plain.OnExecute(&plain), EAbstractError);
    bool execute = true;
    EXPECT_THROW(plain.OnDelayed(&plain, execute), EAbstractError);
    TCXSchedulerTaskList list;
    list.Add(Rtl::New<TCXSchedulerTask>("one"));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->TaskName(), "one");
    EXPECT_THROW(list.Add(nullptr), Rtl::EAssertionFailed);
    EXPECT_TRUE(def.Save());
    EXPECT_FALSE(def.Load());
}

} // namespace DirMonSchedulerTests
