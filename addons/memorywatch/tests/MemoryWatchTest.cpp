// The memory monitor and its window: interval texts, samples and their counters, the monitor service and the
// window's service loaded as packages by a real service manager, the window's series, legend, labels and
// placement (offscreen).

#include "addons/memorywatch/fMemoryMonitor.h"
#include "addons/memorywatch/impMemMonitor.h"
#include "addons/memorywatch/impMemMonitorGUIservice.h"

#include "app/ZDFormAdapters.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impAppProperty.h"
#include "model/intAppPropertyContracts.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/chartkit/Chart.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

namespace MemoryWatchTests {

using namespace MemoryWatch;
using Rtl::Intf;

// ---- Interval texts, counters and samples

TEST(MemoryWatchInterval, TextsGiveMilliseconds) {
    struct TCase {
        const char* Text;
        std::int32_t Expected;
    };
    // ParseInterval cuts after the last digit. "5S" leaves the unit "S", which is not "s", so 5
    // counts as milliseconds, as does "10ms" with its unit "ms". "s" and "abc" have no digit; the
    // cut stops after the first character, which does not parse, and the default comes back.
    const TCase cases[] = {{"1s", 1000},   {"2.5s", 2500},          {"2m", 120000},  {"500", 500},
                           {"5S", 5},      {"s", 77},               {"abc", 77},     {"", 77},
                           {"-1s", -1000}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
                           {"0.0004", 0},  {"2.5", 2} /* half to even */, {"1.5", 2}, {"10ms", 10}};
    // The default of 77 equals no other expected value, so a fallback cannot pass for a parsed
    // number.
    for (const TCase& c : cases) EXPECT_EQ(ParseInterval(c.Text, 77), c.Expected) << c.Text;
    // The first two lie one beyond either end of the range. 35792 minutes are 2147520000 ms, just
    // over 2147483647, while 35791 would still fit. "1e12s" scales to 1e15, which is beyond the
    // limit for rounding and is replaced by that limit, itself out of range.
    for (const char* text : {"2147483648", "-2147483649", "35792m", "1e12s"})
        EXPECT_THROW(ParseInterval(text, 77), Rtl::ERangeError) << text;
}

TEST(MemoryWatchSnapshot, CountersNamesAndIndexErrors) {
    // The largest value that fits passes unchanged; one more would become 0 in a plain cast to 32
    // bits.
    EXPECT_EQ(SaturatedCounter(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(SaturatedCounter(0x100000000ull), 0xFFFFFFFFu) << "saturates rather than wraps";
    EXPECT_EQ(SaturatedCounter(12345), 12345u);

    THeapStatus status{};
    // Gives the counters distinct values, 100 to 109, so a getter that reads the wrong slot shows
    // up.
    for (int i = 0; i < MemoryCounterCount; ++i) status[static_cast<std::size_t>(i)] = 100u + static_cast<std::uint32_t>(i);
    Intf<IMemorySnapshot> s(static_cast<IMemorySnapshot*>(Rtl::New<TMemorySnapshot>(45000.25, status)));
    EXPECT_EQ(s->GetCount(), 10);
    EXPECT_DOUBLE_EQ(s->GetTimeStamp(), 45000.25);
    const char* names[] = {"FreeBig",        "FreeSmall",      "HeapErrorCode", "Overhead",         "TotalAddrSpace",
                           "TotalAllocated", "TotalCommitted", "TotalFree",     "TotalUncommitted", "Unused"};
    IMemorySnapshot& m = *s;
    // Listed in the order of the counter enumeration, so that position i can be compared with
    // GetItem(i).
    const std::uint32_t byName[] = {m.GetFreeBig(),        m.GetFreeSmall(),      m.GetHeapErrorCode(),
                                    m.GetOverhead(),       m.GetTotalAddrSpace(), m.GetTotalAllocated(),
                                    m.GetTotalCommitted(), m.GetTotalFree(),      m.GetTotalUncommitted(),
                                    m.GetUnused()};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s->GetCounterName(i), names[i]);
        EXPECT_EQ(s->GetItem(i), 100u + static_cast<std::uint32_t>(i));
        EXPECT_EQ(byName[i], s->GetItem(i)) << names[i];
    }
    EXPECT_THROW(s->GetCounterName(10), Rtl::ERangeError);
    EXPECT_THROW(s->GetCounterName(-1), Rtl::ERangeError);
    for (int index : {-1, 10}) {
        // The message is checked as well as the type, hence a catch block; ADD_FAILURE reports the
        // case where nothing is thrown.
        try {
            s->GetItem(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const Rtl::EListError& e) {
            EXPECT_EQ(e.Message(), "Out of range index: " + std::to_string(index));
        }
    }
}

TEST(MemoryWatchSnapshot, HeapStatusFollowsTheAllocator) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's: mallinfo2 does not see it";
#endif
    const THeapStatus before = ReadHeapStatus();
    // 64 MiB is above the largest size at which glibc's malloc moves its mapping threshold by
    // itself, so by default the block is mapped separately. It then counts in hblkhd, which
    // ReadHeapStatus adds to both the allocated and the address space figure.
    constexpr std::size_t size = 64u << 20;
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    // Read while the block is still held; once freed, a mapped block leaves the figures again.
    const THeapStatus during = ReadHeapStatus();
    std::free(block);
    EXPECT_GE(std::uint64_t(during[mcTotalAllocated]), std::uint64_t(before[mcTotalAllocated]) + size);
    EXPECT_GE(during[mcTotalAddrSpace], during[mcTotalAllocated] - during[mcTotalFree]);
    EXPECT_EQ(during[mcHeapErrorCode], 0u);
    EXPECT_EQ(during[mcOverhead], 0u);
    EXPECT_EQ(during[mcTotalUncommitted], 0u);
    Intf<IMemorySnapshot> now(static_cast<IMemorySnapshot*>(Rtl::New<TMemorySnapshot>()));
    // The stamp counts days; one that was not set would be 0.
    EXPECT_GT(now->GetTimeStamp(), 40000.0) << "a local date-time";
}

// ---- Listeners

struct TCall {
    // Tells which listener was called, as the listeners of a test write to one common list.
    char Name;
    // Holds the snapshot beyond its pass, so that its identity and counters can be checked
    // afterwards.
    Intf<IMemorySnapshot> Snapshot;
    bool OnMainThread;
};

// Records its calls in a list shared with other listeners, which makes the order between them
// visible. OnSnapshot lets a test act in the middle of a pass, for example to remove the listener
// or to throw.
class TListener : public Rtl::TInterfacedObject, public IMemoryMonitorListener {
    TN_CLASS(TListener, Rtl::TInterfacedObject, IMemoryMonitorListener)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TListener(char name, std::vector<TCall>* calls) : FName(name), FCalls(calls) {}
    std::function<void()> OnSnapshot;
    // Needs no lock: the passes run on the main thread, where the tests read it too.
    int Count = 0;
    void Snapshot(IMemorySnapshot* snapshot) override {
        FCalls->push_back({FName, Intf<IMemorySnapshot>(snapshot), Core::isMainThread()});
        ++Count;
        // Runs last, so the hook finds its own call at the end of the list, and a hook that throws
        // has still been recorded and counted.
        if (OnSnapshot) OnSnapshot();
    }

private:
    char FName;
    // Not owned; the vector must outlive the calls made to this listener.
    std::vector<TCall>* FCalls;
};

// Returns the concrete type so that a test can reach Count and OnSnapshot while a monitor holds
// the same object through its interface.
Intf<TListener> MakeListener(char name, std::vector<TCall>* calls) {
    return Intf<TListener>(Rtl::New<TListener>(name, calls));
}

// A thread with a list of its own, not the service's: its passes one at a time.
TEST(MemoryWatchThread, NoSampleWithoutListenersAndANegativeIntervalMakesOnePass) {
    // The thread keeps a plain pointer to this list, so the list must live until the thread is
    // freed at the end.
    TListenerList list;
    std::vector<TCall> calls;
    Intf<TListener> a = MakeListener('A', &calls);
    // Does not run before Resume, so the direct TakeSample calls below do not compete with passes
    // of its own.
    auto* thread = Rtl::New<TMonitorThread>(&list);
    EXPECT_FALSE(thread->TakeSample()) << "nothing sampled without listeners";
    list.Add(a.get());
    EXPECT_TRUE(thread->TakeSample());
    EXPECT_EQ(a->Count, 1);
    // Execute samples first and looks at the interval afterwards, so -1 still lets one pass
    // through. Together with the direct call above that makes a count of 2.
    thread->SetInterval(-1);
    thread->Resume();
    // The thread waits in Core::send until the main thread has run its pass, so the test has to
    // pump here; a plain blocking wait would hold up both.
    ASSERT_TRUE(Core::pumpUntil([&] { return thread->Finished(); }, 10000));
    EXPECT_EQ(a->Count, 2) << "one pass, then the range error ends the thread";
    try {
        // Rethrown to find out its type: the range error is expected, and anything else fails the
        // test.
        std::rethrow_exception(thread->FatalException());
    } catch (const Rtl::ERangeError&) {
    } catch (...) {
        ADD_FAILURE() << "another error ended the thread";
    }
    thread->Free();
}

// ---- The services loaded as packages

class MemoryWatchServices : public ::testing::Test {
protected:
    TnTest::TServiceHarness Framework;
    // Set before a test loads anything, since the services are to come from packages.
    void SetUp() override { Framework.Manager->SetUsePackages(true); }
    // Also ends the monitor thread of a test that left its service loaded.
    void TearDown() override { Framework.Manager->UnloadServices(); }

    TMemoryMonitorService* LoadMonitor(const char* interval) {
        // Written before loading because DoStartup reads the interval once. With null nothing is
        // written, and the service falls back to "1s".
        if (interval) Framework.ConfigFolder("ApplicationMemoryMonitor")->SetValueByName("Interval", interval);
        Intf<BaseRuntime::IService> service =
            Framework.Manager->RegisterAndLoadService("ApplicationMemoryMonitor", "MemoryWatch.bpl");
        // A plain pointer, good until the service is unloaded: the local reference ends here, and
        // the manager keeps the service.
        return dynamic_cast<TMemoryMonitorService*>(service.get());
    }
    Intf<IMemoryMonitor> Monitor() {
        return Rtl::Supports<IMemoryMonitor>(Framework.Manager->FindService(IMemoryMonitor::IID));
    }
};

TEST_F(MemoryWatchServices, IntervalsFromTheServicesFolder) {
    TMemoryMonitorService* service = LoadMonitor(nullptr);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->MonitorThread()->Interval(), 1000) << "\"1s\" without a value";
    // The interval is read at start-up, so a new value needs the service to be loaded afresh.
    Framework.Unload("ApplicationMemoryMonitor");
    EXPECT_EQ(LoadMonitor("250")->MonitorThread()->Interval(), 250);
    Framework.Unload("ApplicationMemoryMonitor");
    // The value does not fit 32 bits, so ParseInterval raises inside DoStartup, before the thread
    // is resumed.
    EXPECT_THROW(LoadMonitor("99999999999"), Rtl::ERangeError) << "the service cannot start";
    // "-1s" parses to -1000, so this service does start. Its thread then ends by itself at the
    // interval check, after a first pass that samples nothing for lack of listeners.
    TMemoryMonitorService* negative = LoadMonitor("-1s");
    ASSERT_TRUE(Core::pumpUntil([&] { return negative->MonitorThread()->Finished(); }, 10000));
}

TEST_F(MemoryWatchServices, PassesReachListenersInOrderOnTheMainThread) {
    LoadMonitor("250");
    std::vector<TCall> calls;
    Intf<TListener> a = MakeListener('A', &calls), b = MakeListener('B', &calls);
    Intf<IMemoryMonitor> monitor = Monitor();
    monitor->AddListener(a.get());
    monitor->AddListener(b.get());
    std::vector<double> stamps;
    // The hook runs after B's call was recorded, so calls.back() is that call.
    b->OnSnapshot = [&] { stamps.push_back(calls.back().Snapshot->GetTimeStamp()); };
    ASSERT_TRUE(Core::pumpUntil([&] { return b->Count >= 3; }, 20000));
    monitor->RemoveListener(a.get());
    monitor->RemoveListener(b.get());
    // A pass may come between the two additions and reach A alone: the passes from B's first one on count.
    const auto firstB = std::find_if(calls.begin(), calls.end(), [](const TCall& c) { return c.Name == 'B'; });
    ASSERT_NE(firstB, calls.end());
    // A was added first and precedes B within a pass, so the call just before B's first one is A's
    // from the same pass. Cutting up to there turns A A B A B into A B A B, which the loop can
    // read in pairs.
    ASSERT_NE(firstB, calls.begin());
    calls.erase(calls.begin(), firstB - 1);
    ASSERT_EQ(calls.size() % 2, 0u);
    for (std::size_t i = 0; i + 1 < calls.size(); i += 2) {
        EXPECT_EQ(calls[i].Name, 'A');
        EXPECT_EQ(calls[i + 1].Name, 'B');
        EXPECT_EQ(calls[i].Snapshot.get(), calls[i + 1].Snapshot.get()) << "one snapshot per pass";
        EXPECT_TRUE(calls[i].OnMainThread && calls[i + 1].OnMainThread);
        // The samples are read long after their passes, through the references the records hold.
        EXPECT_EQ(calls[i].Snapshot->GetCounterName(9), "Unused");
    }
    // The difference is in days, and 86400000 is the number of milliseconds in a day. The limit of
    // 240 leaves 10 ms of slack below the interval of 250.
    for (std::size_t i = 1; i < stamps.size(); ++i)
        EXPECT_GE((stamps[i] - stamps[i - 1]) * 86400000.0, 240.0) << "at least the interval between passes";
}

TEST_F(MemoryWatchServices, AListenerRemovingItselfAndARaisingListener) {
    TMemoryMonitorService* service = LoadMonitor("250");
    std::vector<TCall> calls;
    Intf<TListener> a = MakeListener('A', &calls), b = MakeListener('B', &calls);
    Intf<IMemoryMonitor> monitor = Monitor();
    // Removing itself during a pass is possible because Notify walks the pass's own copy of the
    // list; B is still reached, and A is missing from later copies.
    a->OnSnapshot = [&] { monitor->RemoveListener(a.get()); };
    monitor->AddListener(a.get());
    monitor->AddListener(b.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return b->Count >= 3; }, 20000));
    EXPECT_EQ(a->Count, 1) << "served its pass, then no more";

    // A raising listener: the rest of its pass is skipped and the sampling ends.
    Intf<TListener> c = MakeListener('C', &calls);
    // Thrown on the main thread, the error travels back through Core::send into the monitor
    // thread, where it leaves Execute and ends the sampling.
    c->OnSnapshot = [] { throw Rtl::Exception("listener failed"); };
    // B is taken out and added again behind C, so that it comes after the listener that throws.
    monitor->RemoveListener(b.get());
    monitor->AddListener(c.get());
    monitor->AddListener(b.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return service->MonitorThread()->Finished(); }, 20000));
    // The thread hands its passes over and waits for them: ended, it has nothing left on the way.
    Core::processPending();
    EXPECT_EQ(c->Count, 1) << "no further samples";
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().Name, 'C') << "the listener after the raising one is skipped, and nothing follows";
    monitor->RemoveListener(c.get());
    monitor->RemoveListener(b.get());
}

TEST_F(MemoryWatchServices, ShutdownWakesASleepingMonitor) {
    TMemoryMonitorService* service = LoadMonitor("2m");
    std::vector<TCall> calls;
    Intf<TListener> a = MakeListener('A', &calls);
    Monitor()->AddListener(a.get());
    // The condition stays false, so this just pumps for 100 ms, giving the first pass time to run
    // and the thread time to go to sleep.
    Core::pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(service->MonitorThread()->Finished()) << "sleeping";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Framework.Unload("ApplicationMemoryMonitor"));
    // Half of the interval: to stay below it the thread must have been woken by Terminate, not by
    // the end of its wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "did not sleep out the 2 minutes";
}

// ---- The window

class TFakeMonitor : public Rtl::TInterfacedObject, public IMemoryMonitor {
    TN_CLASS(TFakeMonitor, Rtl::TInterfacedObject, IMemoryMonitor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<Intf<IMemoryMonitorListener>> Listeners;
    // Counted apart from the list, so that a repeated registration shows even after the entries
    // have gone.
    int Adds = 0, Removes = 0;
    void AddListener(IMemoryMonitorListener* l) override {
        ++Adds;
        Listeners.emplace_back(l);
    }
    void RemoveListener(IMemoryMonitorListener* l) override {
        ++Removes;
        // Takes out the first match and no more, as the real monitor's list does.
        for (auto it = Listeners.begin(); it != Listeners.end(); ++it)
            if (it->get() == l) {
                Listeners.erase(it);
                return;
            }
    }
};

// Spaces the counters 1000 apart from the base: with base 30, counter 2 is 2030. A point drawn
// into the wrong series is thus noticed.
Intf<IMemorySnapshot> Sample(double stamp, std::uint32_t base) {
    THeapStatus status{};
    for (std::size_t i = 0; i < status.size(); ++i) status[i] = base + static_cast<std::uint32_t>(i) * 1000;
    return Intf<IMemorySnapshot>(static_cast<IMemorySnapshot*>(Rtl::New<TMemorySnapshot>(stamp, status)));
}

struct TWindowRig {
    TfrmMemoryMonitor* Window = Rtl::New<TfrmMemoryMonitor>(nullptr);
    // Frees the window even when an ASSERT leaves the test early.
    ~TWindowRig() {
        if (Window) Window->Free();
    }
    ChartKit::TCustomChart& Chart() { return *Window->chartMemoryUsage; }
};

TEST(MemoryWatchWindow, SeriesAppearWithTheFirstSnapshotAndTakeEveryOne) {
    TWindowRig rig;
    EXPECT_EQ(rig.Window->Caption(), "Memory monitor");
    EXPECT_EQ(rig.Window->Width(), 455);
    EXPECT_EQ(rig.Window->Height(), 350);
    EXPECT_TRUE(rig.Window->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(rig.Window->Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(rig.Chart().Title.Text, "Memory");
    EXPECT_EQ(rig.Chart().LeftAxis().Title.Text, "Used");
    EXPECT_EQ(rig.Chart().BottomAxis().Title.Text, "Time");
    EXPECT_EQ(rig.Chart().BoundsRect().Left, 10) << "a border of 10 pixels";
    EXPECT_FALSE(rig.Chart().Legend.Visible);
    // Returns at once without snapshots, before GetSeries could create a series.
    rig.Window->UpdateChart();
    EXPECT_EQ(rig.Chart().SeriesCount(), 0) << "nothing without snapshots";

    const double t0 = 46000.5;
    rig.Window->Snapshot(Sample(t0, 10).get());
    ASSERT_EQ(rig.Chart().SeriesCount(), 10);
    EXPECT_TRUE(rig.Chart().Legend.Visible);
    // Serves for its counter names alone, which do not depend on the stamp or the values.
    Intf<IMemorySnapshot> names = Sample(0, 0);
    for (int i = 0; i < 10; ++i) {
        // GetSeries would create a missing series, so the count of ten is asserted before it is
        // used here.
        EXPECT_EQ(rig.Chart().Series(i), rig.Window->GetSeries(i)) << "in index order";
        EXPECT_EQ(rig.Chart().Series(i)->Title, names->GetCounterName(i));
        EXPECT_EQ(rig.Chart().Series(i)->Count(), 1);
    }
    // Stamps are in days, so 1/86400 is one second.
    rig.Window->Snapshot(Sample(t0 + 1.0 / 86400, 20).get());
    rig.Window->Snapshot(Sample(t0 + 2.0 / 86400, 30).get());
    EXPECT_EQ(rig.Window->GetSnapshots().size(), 3u);
    for (int i = 0; i < 10; ++i) {
        const ChartKit::TChartSeries* s = rig.Chart().Series(i);
        // Drawing the whole history again on each snapshot would give 1 + 2 + 3 = 6 points.
        ASSERT_EQ(s->Count(), 3) << "each snapshot drawn once";
        EXPECT_LT(s->XValue(0), s->XValue(1));
        EXPECT_LT(s->XValue(1), s->XValue(2));
        EXPECT_DOUBLE_EQ(s->YValue(2), 30 + i * 1000);
    }
    EXPECT_THROW(rig.Window->GetSeries(10), Rtl::ERangeError);
    EXPECT_THROW(rig.Window->GetSeries(-1), Rtl::ERangeError);
}

TEST(MemoryWatchWindow, LegendCheckBoxHidesASeriesThatStillCollects) {
    TWindowRig rig;
    rig.Window->Snapshot(Sample(46000.5, 10).get());
    ChartKit::TCustomChart& chart = rig.Chart();
    ASSERT_TRUE(chart.Legend.CheckBoxes);
    // Lays the chart out explicitly, as the check box rectangle is needed here without waiting for
    // a paint.
    chart.Layout(chart.Width(), chart.Height());
    const auto box = chart.LegendCheckBoxRect(3);
    chart.MouseDown(ChartKit::mbLeft, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    chart.MouseUp(ChartKit::mbLeft, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    EXPECT_FALSE(chart.Series(3)->Visible);
    EXPECT_TRUE(chart.Series(2)->Visible);
    rig.Window->Snapshot(Sample(46000.6, 20).get());
    // UpdateChart pays no heed to Visible, so a series that is shown again has no gap.
    EXPECT_EQ(chart.Series(3)->Count(), 2) << "points keep arriving";
}

TEST(MemoryWatchWindow, BottomAxisLabelsAreShortTimes) {
    TWindowRig rig;
    ChartKit::TCustomChart& chart = rig.Chart();
    struct TCase {
        const char* Text;
        const char* Label;
    };
    // Half a day is 12:00 and three quarters are 18:00; 0.58681 of 1440 minutes is 845, or 14:05.
    // The comma in the second text is a thousands separator, and "abc" does not parse and stays.
    const TCase cases[] = {{"46000.5", "12:00"}, {"46,000.75", "18:00"}, {"0.58681", "14:05"}, {"abc", "abc"}};
    for (const TCase& c : cases) {
        std::string text = c.Text;
        // The value is passed as 0 because the handler ignores it and works from the text.
        rig.Window->chartMemoryUsageGetAxisLabel(chart.BottomAxis(), 0, text);
        EXPECT_EQ(text, c.Label) << c.Text;
    }
    std::string left = "46000.5";
    rig.Window->chartMemoryUsageGetAxisLabel(chart.LeftAxis(), 0, left);
    EXPECT_EQ(left, "46000.5") << "other axes keep their labels";

    rig.Window->Snapshot(Sample(46000.5, 10).get());
    // 600 seconds later, which gives the bottom axis a range of ten minutes.
    rig.Window->Snapshot(Sample(46000.5 + 600.0 / 86400, 20).get());
    chart.Layout(455, 350);
    ASSERT_FALSE(chart.BottomAxis().Labels().empty());
    // These labels come through the axis event set in the constructor, not from a direct call as
    // above.
    for (const auto& label : chart.BottomAxis().Labels())
        EXPECT_TRUE(std::regex_match(label.second, std::regex("\\d\\d:\\d\\d"))) << label.second;
    EXPECT_FALSE(std::regex_match(chart.LeftAxis().Labels().front().second, std::regex("\\d\\d:\\d\\d")));
}

TEST(MemoryWatchWindow, ListensThroughACountedListenerItDetaches) {
    Intf<TFakeMonitor> first(Rtl::New<TFakeMonitor>()), second(Rtl::New<TFakeMonitor>());
    Intf<IMemoryMonitorListener> kept;
    {
        // The inner scope frees the window at its end, while the listener reference in kept lives
        // on.
        TWindowRig rig;
        rig.Window->SetMemoryMonitor(first.get());
        // The same monitor again returns early, so no second registration is made.
        rig.Window->SetMemoryMonitor(first.get());
        EXPECT_EQ(first->Adds, 1) << "the monitor held already";
        rig.Window->SetMemoryMonitor(second.get());
        EXPECT_EQ(first->Removes, 1);
        EXPECT_TRUE(first->Listeners.empty());
        ASSERT_EQ(second->Listeners.size(), 1u);
        kept = second->Listeners.front(); // as a pass copies it
        kept->Snapshot(Sample(46000.5, 1).get());
        EXPECT_EQ(rig.Window->GetSnapshots().size(), 1u);
    }
    EXPECT_TRUE(second->Listeners.empty()) << "freeing the window detaches it";
    // The window's BeforeDestruction has called Detach, which leaves the listener alive but
    // without a target.
    EXPECT_EQ(static_cast<TMemoryMonitorListener*>(kept.get())->Window(), nullptr);
    kept->Snapshot(Sample(46000.6, 2).get()); // reaches no freed window
}

// The placement store of the tests: the window's bounds by its name.
class TTestFormMgr : public Rtl::TInterfacedObject, public BaseModel::IZDFormPropertyMgr {
    TN_CLASS(TTestFormMgr, Rtl::TInterfacedObject, BaseModel::IZDFormPropertyMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Static, because the manager object is created from its class reference and the test has no
    // hold on that instance.
    static inline std::vector<std::string> Calls;
    static inline BaseModel::TZDFormRect Stored;
    bool RestoreForm(BaseModel::IZDForm* form) override {
        Calls.push_back("Restore " + form->ComponentName());
        // Applies whatever was stored last, so a test can preset Stored and see the window take
        // those bounds.
        form->SetBounds(Stored);
        return true;
    }
    bool RestoreComponent(Rtl::IInterface*) override { return false; }
    void SaveForm(BaseModel::IZDForm* form) override {
        Calls.push_back("Save " + form->ComponentName());
        Stored = form->Bounds();
    }
    void SaveComponent(Rtl::IInterface*) override {}
    void SaveFormPreferences() override {}
};

TEST_F(MemoryWatchServices, TheWindowsServiceShowsSamplesAndKeepsThePlacement) {
    LoadMonitor("250");
    Intf<BaseRuntime::IService> gui =
        Framework.Manager->RegisterAndLoadService("ApplicationMemoryMonitorGUI", "MemoryWatchViews.bpl");
    auto* service = dynamic_cast<TMemoryMonitorGUIService*>(gui.get());
    ASSERT_NE(service, nullptr);
    TfrmMemoryMonitor* window = service->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Widget()->isVisible());
    EXPECT_EQ(window->MemoryMonitor(), Monitor().get());
    // Two samples show that the monitor's passes keep reaching the window through the real
    // services.
    ASSERT_TRUE(Core::pumpUntil([&] { return window->GetSnapshots().size() >= 2; }, 20000));
    EXPECT_EQ(window->chartMemoryUsage->SeriesCount(), 10);

    Rtl::TClass saved = BaseModel::intFormProperties::FormPropertyMgrClass();
    // The current manager is released before the class is replaced, so that the next request
    // creates a TTestFormMgr instead of returning the old object.
    BaseModel::intFormProperties::ReleaseFormPropertyMgr();
    BaseModel::intFormProperties::FormPropertyMgrClass() = &TTestFormMgr::StaticClass();
    TTestFormMgr::Calls.clear();
    TTestFormMgr::Stored = {30, 40, 500, 380};
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    // Published too early on purpose: the service subscribes in DoAllServicesLoaded, which
    // AfterLoad triggers below.
    publisher->PublishSimple(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_AFTER_LOGIN);
    EXPECT_TRUE(TTestFormMgr::Calls.empty()) << "subscribed once all services are loaded";
    Framework.Manager->AfterLoad();
    publisher->PublishSimple(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_AFTER_LOGIN);
    EXPECT_EQ(window->BoundsRect().Width, 500);
    EXPECT_EQ(window->BoundsRect().Height, 380);
    // A size unlike the restored 500 by 380, so the saved values can only come from the window as
    // it is now.
    window->SetBounds(window->BoundsRect().Left, window->BoundsRect().Top, 420, 300);
    publisher->PublishSimple(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_BEFORE_LOGOUT);
    EXPECT_EQ(TTestFormMgr::Calls, std::vector<std::string>({"Restore frmMemoryMonitor", "Save frmMemoryMonitor"}));
    EXPECT_EQ(TTestFormMgr::Stored.Width, 420);
    EXPECT_EQ(TTestFormMgr::Stored.Height, 300);

    // Screenshot for a person to look at (the build folder's test output).
    window->Widget()->grab().save("sub38_memory_monitor.png");

    // The monitor service stays loaded when the window's service goes, so its listener list can
    // still be read after that.
    TMemoryMonitorService* monitor = dynamic_cast<TMemoryMonitorService*>(
        Framework.Manager->FindServiceByName("ApplicationMemoryMonitor").get());
    // Lets go of the test's reference first, so that it does not keep the service alive across the
    // unloading.
    gui = nullptr;
    service = nullptr;
    EXPECT_TRUE(Framework.Unload("ApplicationMemoryMonitorGUI"));
    EXPECT_EQ(monitor->GetListeners().Count(), 0) << "the window left the monitor";
    publisher->PublishSimple(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_BEFORE_LOGOUT);
    EXPECT_EQ(TTestFormMgr::Calls.size(), 2u) << "unsubscribed at shut-down";
    // Released before the class is put back, so that no test manager is left for later users.
    BaseModel::intFormProperties::ReleaseFormPropertyMgr();
    BaseModel::intFormProperties::FormPropertyMgrClass() = saved;
}

TEST_F(MemoryWatchServices, TheWindowsServiceNeedsTheMonitor) {
    // The message is compared too, as it must name the interface that was looked for.
    try {
        Framework.Manager->RegisterAndLoadService("ApplicationMemoryMonitorGUI", "MemoryWatchViews.bpl");
        ADD_FAILURE() << "started without the monitor";
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Service " + BaseRuntime::GUIDtoStr(IMemoryMonitor::IID) + " not found.");
    }
    // DoStartup creates the window before it looks for the monitor, so a window did exist for a
    // while; the error must have come before Show.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Memory monitor") << "the window was not shown";
}

} // namespace MemoryWatchTests
