// The basic access's machinery: aggregation and its counters, subjects and observers by event number, the
// event buffer's placement rules and signals, the event thread's handling of every kind of event, and frames
// of the plate simulator's message channel handled by observers before they are acknowledged.

#include "instrument/controller/IaSocket.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/Raises.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/basic/AggObjOrNot.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/basic/EventThread.h"
#include "service/access/testsupport/ServiceAccessTestKit.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace BasicDeviceAccessTests {

using namespace BasicDeviceAccess;
using ServiceAccessTestKit::TEventAccess;
using T = TCXEventType;
using P = TCXEventPriority;
using O = TCXEventOccurrence;

// ---- aggregation

// A controller that aggregates one inner object and answers the queries for it.
class TOuter : public TAggObjOrNot {
public:
    // Passing this as controller makes the inner object aggregated: it counts its references on
    // the outer one.
    explicit TOuter(Rtl::IInterface* controller) : TAggObjOrNot(controller), Inner(new TBasicIAObserver(this)) {}
    // Inner is a plain pointer whose references are counted on the outer object, so nothing else
    // frees it and the outer one deletes it here.
    ~TOuter() override { delete Inner; }
    TBasicIAObserver* const Inner;

protected:
    // Queries made through the inner object end up here, so an interface that the outer object
    // does not name or inherit is not found.
    bool GetOwnInterface(const Rtl::TGUID& iid, void** obj) override {
        if (iid == IBasicIAObserver::IID) {
            *obj = static_cast<IBasicIAObserver*>(Inner);
            return true;
        }
        return TAggObjOrNot::GetOwnInterface(iid, obj);
    }
};

TEST(Aggregation, StandaloneAndAggregatedObjectsCountAndAnswerAsTheirControllerSays) {
    EXPECT_EQ("Pass Controller as parameter for Create", TnTest::MessageOf<EAggregatedError>([] { TAggObjOrNot(); }));
    // The counters are global to the process, so the checks compare with the values read here
    // instead of with zero.
    const int objects = gTotalObjects, inner = gTotalInnerObjects, outer = gTotalOuterObjects;
    {
        Rtl::Intf<TOuter> o = TAggObjOrNot::Create<TOuter>();
        // One TOuter creates two counted objects, itself and its Inner, hence plus 2 in total but
        // plus 1 in each of the other two counters.
        EXPECT_EQ(objects + 2, gTotalObjects);
        EXPECT_EQ(inner + 1, gTotalInnerObjects);
        EXPECT_EQ(outer + 1, gTotalOuterObjects);
        EXPECT_EQ(1, o->InnerObjects());
        EXPECT_EQ(1, o->RefCount());
        // The inner object counts on its controller and answers through it.
        Rtl::Intf<IBasicIAObserver> viaInner(static_cast<IBasicIAObserver*>(o->Inner));
        // The reference was taken on the inner pointer, yet the outer count went from 1 to 2.
        EXPECT_EQ(2, o->RefCount());
        // Compared by address, so the outer object is cast by way of IAggObjOrNot to the
        // IInterface it hands out as controller.
        EXPECT_EQ(static_cast<Rtl::IInterface*>(static_cast<IAggObjOrNot*>(o.get())), o->Inner->Controller_Get().get());
        EXPECT_FALSE(Rtl::Supports<IBasicIASubject>(viaInner)); // the controller offers no subject
        EXPECT_TRUE(Rtl::Supports<IAggObjOrNot>(viaInner));
        // Contained, it answers for itself.
        o->Inner->SetAggregationType(TAggregationType::atContained);
        EXPECT_TRUE(Rtl::Supports<IBasicIAObserver>(viaInner));
        EXPECT_EQ(o.get(), o->Controller_Get().get() ? o.get() : nullptr);
    }
    // Both references went out of scope with the block, so each counter must be back at the value
    // read at the start.
    EXPECT_EQ(objects, gTotalObjects);
    EXPECT_EQ(inner, gTotalInnerObjects);
    EXPECT_EQ(outer, gTotalOuterObjects);
}

// Eight threads each create and free 4000 outer objects, 32000 in all and 64000 with the inner
// ones. A counter changed without atomic steps would be likely to end away from its starting
// value.
TEST(Aggregation, TheCountersLoseNothingWhenThreadsCreateAndFreeAtOnce) {
    const int objects = gTotalObjects, outer = gTotalOuterObjects, inner = gTotalInnerObjects;
    std::vector<std::thread> threads;
    std::atomic<int> peak{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 4000; ++i) {
                Rtl::Intf<TOuter> o = TAggObjOrNot::Create<TOuter>();
                // Read while this thread still holds its object, so the value is above the
                // starting count by at least that object and its inner one. It shows that the loop
                // really created something.
                peak = std::max(peak.load(), int(gTotalObjects));
            }
        });
    // The counters may be compared only after the join, when no thread can still be creating or
    // freeing.
    for (auto& t : threads) t.join();
    EXPECT_GT(peak, objects);
    EXPECT_EQ(objects, gTotalObjects);
    EXPECT_EQ(outer, gTotalOuterObjects);
    EXPECT_EQ(inner, gTotalInnerObjects);
}

// ---- subject and observers

struct Seen {
    // Callbacks add entries on the event thread while the test thread reads them, so both sides
    // take this lock.
    std::mutex Lock;
    std::vector<std::string> Calls; // "name:number:data"
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> g(Lock);
        Calls.push_back(s);
    }
    // Returns a copy made under the lock, so a test can compare or walk it while further calls
    // come in.
    std::vector<std::string> All() {
        std::lock_guard<std::mutex> g(Lock);
        return Calls;
    }
};

// The callback keeps seen by reference, so the record must outlive any notification of this
// observer; the name is copied. The caller gets a reference of its own, apart from the one a
// subject takes on Attach.
Rtl::Intf<IBasicIAObserver> Observer(Seen& seen, const std::string& name) {
    Rtl::Intf<IBasicIAObserver> o = TAggObjOrNot::Create<TBasicIAObserver>();
    o->OnUpdateSet([&seen, name](const Rtl::Intf<Rtl::IInterface>&, std::int32_t nr, const std::string& data) {
        seen.Add(name + ":" + std::to_string(nr) + ":" + data);
    });
    return o;
}

TEST(Observers, EachObserverOncePerNumberAndInOneSubjectAtATime) {
    Seen seen;
    Rtl::Intf<TBasicIASubject> first = TAggObjOrNot::Create<TBasicIASubject>();
    Rtl::Intf<TBasicIASubject> second = TAggObjOrNot::Create<TBasicIASubject>();
    Rtl::Intf<IBasicIAObserver> a = Observer(seen, "a"), b = Observer(seen, "b");
    first->Attach(11, a);
    // The same observer under the same number again: the count of 2 below is a and b, not a twice.
    first->Attach(11, a);
    first->Attach(11, b);
    first->Attach(12, a);
    EXPECT_EQ(2, first->ObserverCount(11));
    EXPECT_EQ(static_cast<IBasicIASubject*>(first.get()), a->SubjectGet().get());
    first->Notify(11, "x");
    // No list exists for 13, so the notification ends without a call and without an error.
    first->Notify(13, "nobody");
    EXPECT_EQ((std::vector<std::string>{"a:11:x", "b:11:x"}), seen.All());
    // Detached under 11 only: still under 12, but without a subject.
    first->Detach(11, a);
    EXPECT_EQ(1, first->ObserverCount(11));
    EXPECT_EQ(1, first->ObserverCount(12));
    EXPECT_FALSE(a->SubjectGet());
    // Attached to another subject: it leaves the first one wholly.
    first->Attach(12, b);
    // The subject of b is still first, so this Attach makes first drop it under both 11 and 12.
    // The list of 11 becomes empty and disappears, while 12 keeps a.
    second->Attach(20, b);
    EXPECT_EQ(0, first->ObserverCount(11));
    EXPECT_EQ(1, first->ObserverCount(12)); // a
    EXPECT_EQ(static_cast<IBasicIASubject*>(second.get()), b->SubjectGet().get());
    // Only numbers with observers left are listed: 11 lost its list together with its last
    // observer.
    EXPECT_EQ(std::vector<std::int32_t>{12}, first->EventNumbers());
    // A nil observer is refused by the assertion before any list is touched, so number 1 does not
    // appear afterwards.
    EXPECT_THROW(first->Attach(1, nullptr), Rtl::EAssertionFailed);
    // The form without a number removes b wherever it is attached, which empties the second
    // subject.
    second->Detach(b);
    EXPECT_TRUE(second->EventNumbers().empty());
    // Takes out a, still listed under 12. Its subject was already cleared by the Detach under 11,
    // so no back reference remains on it.
    first->DetachAll();
    EXPECT_TRUE(first->EventNumbers().empty());
}

TEST(Observers, AnObserverMayAttachAndDetachOnTheSameSubjectInsideItsUpdate) {
    Seen seen;
    Rtl::Intf<TBasicIASubject> subject = TAggObjOrNot::Create<TBasicIASubject>();
    Rtl::Intf<IBasicIAObserver> late = Observer(seen, "late"), last = Observer(seen, "last");
    Rtl::Intf<IBasicIAObserver> self = TAggObjOrNot::Create<TBasicIAObserver>();
    // A plain pointer, because a counted reference held by the callback would keep the observer
    // alive and defeat the point of the test.
    IBasicIAObserver* raw = self.get();
    // Turns the list of 5 from self, last into last, late and then into late alone, all while the
    // notification is running. The snapshot still holds self and last, so self is not freed under
    // its own callback and last is called once more.
    self->OnUpdateSet([&](const Rtl::Intf<Rtl::IInterface>&, std::int32_t nr, const std::string&) {
        seen.Add("self:" + std::to_string(nr));
        subject->Detach(Rtl::Intf<IBasicIAObserver>(raw)); // its only reference is the subject's
        subject->Attach(nr, late);
        subject->Detach(nr, last);
    });
    subject->Attach(5, self);
    subject->Attach(5, last);
    // Gives up the test's reference, so that during Notify the observer lives only through the
    // subject's list and the snapshot.
    self = nullptr;
    subject->Notify(5, "one");
    // The notification ran over the list as it was: "last" still had its turn, "late" waits for the next.
    EXPECT_EQ((std::vector<std::string>{"self:5", "last:5:one"}), seen.All());
    subject->Notify(5, "two");
    // Only late is left in the list, so the second notification adds exactly this one entry.
    EXPECT_EQ("late:5:two", seen.All().back());
    EXPECT_EQ(1, subject->ObserverCount(5));
}

// ---- event buffer

struct PlacementCase {
    P Priority;
    O Occurrence;
    std::vector<std::pair<T, int>> After; // front first
};

TEST(EventBuffer, PlacementOfTheFourPriorityAndOccurrencePairs) {
    // Queued, front first: (2,5) (2,6) (2,5 again, with other data).
    const PlacementCase cases[] = {
        {P::cepHigh, O::ceoSingle, {{T::cetEvent, 5}, {T::cetEvent, 6}, {T::cetEvent, 5}}},
        {P::cepHigh, O::ceoMultiple, {{T::cetEvent, 5}, {T::cetEvent, 5}, {T::cetEvent, 6}, {T::cetEvent, 5}}},
        {P::cepNormal, O::ceoMultiple, {{T::cetEvent, 5}, {T::cetEvent, 6}, {T::cetEvent, 5}, {T::cetEvent, 5}}},
        {P::cepNormal, O::ceoSingle, {{T::cetEvent, 5}, {T::cetEvent, 6}, {T::cetEvent, 5}}},
    };
    // Each case starts with a fresh buffer, so no event or signal carries over from the case
    // before.
    for (const PlacementCase& c : cases) {
        TCXEventBuffer b;
        // Normal pushes go to the back, so after these three the queue is 5 with old, 6, then 5
        // with older. The first match from the front is therefore the one with old.
        b.PushNewEvent(T::cetEvent, 5, 0, "old", P::cepNormal, O::ceoMultiple);
        b.PushNewEvent(T::cetEvent, 6, 0, "", P::cepNormal, O::ceoMultiple);
        b.PushNewEvent(T::cetEvent, 5, 0, "older", P::cepNormal, O::ceoMultiple);
        // High single removes old and leads with new; high multiple leads with new and keeps old
        // behind it. Normal multiple puts new last, and normal single puts it in the place of old.
        // The two single cases therefore keep three events and the two multiple cases have four.
        b.PushNewEvent(T::cetEvent, 5, 0, "new", c.Priority, c.Occurrence);
        EXPECT_EQ(c.After, b.Queued()) << int(c.Priority) << "/" << int(c.Occurrence);
        // The numbers alone cannot tell which of the equal events was replaced, so the data is
        // collected in the order of handling.
        std::vector<std::string> order;
        while (TCXEventPtr e = b.PopNewEvent()) order.push_back(e->Parameters);
        const bool high = c.Priority == P::cepHigh;
        const bool replaced = c.Priority == P::cepNormal && c.Occurrence == O::ceoSingle;
        // Where the new event went: first for high priority, in the first match's place when it replaced it.
        EXPECT_EQ(high || replaced ? "new" : "old", order.front());
        // The loop above emptied the queue, so the signal must be reset and a wait of zero must
        // time out.
        EXPECT_EQ(Core::WAIT_TIMEOUT, b.WaitForNewEvent(0));
    }
    // A second high single push replaces the one at the front instead of adding another.
    TCXEventBuffer b;
    b.PushNewEvent(T::cetEvent, 1, 0, "", P::cepNormal, O::ceoMultiple);
    b.PushNewEvent(T::cetEvent, 3, 0, "", P::cepNormal, O::ceoMultiple);
    // High priority puts -2 ahead of 1 and 3, which were queued earlier.
    b.PushNewEvent(T::cetEvent, -2, 0, "a", P::cepHigh, O::ceoSingle);
    b.PushNewEvent(T::cetEvent, -2, 0, "b", P::cepHigh, O::ceoSingle);
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetEvent, -2}, {T::cetEvent, 1}, {T::cetEvent, 3}}), b.Queued());
    // The data shows that the later push won; the null on the next pop shows that the earlier
    // event did not stay behind it.
    EXPECT_EQ("b", b.PopNewEvent(T::cetEvent, -2)->Parameters);
    EXPECT_EQ(nullptr, b.PopNewEvent(T::cetEvent, -2));
}

// Covers both ends of a connection: what Start clears from the last one, and how Stop frees a
// thread blocked on a handled event.
TEST(EventBuffer, StartKeepsLifetimeEventsAndStopReleasesAWaitingFrame) {
    TCXEventBuffer b;
    b.PushNewEvent(T::cetEvent, 1, 0, "", P::cepNormal, O::ceoMultiple);
    b.PushNewEvent(T::cetEventLifetime, 2, 0, "kept", P::cepNormal, O::ceoMultiple);
    b.PushHandledSystemEvent(TCXEventBuffer::CreateEventInfo(T::cetSystemEvent, 14, 0, ""));
    b.Start();
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetEventLifetime, 2}}), b.Queued());
    // The lifetime event still in the queue keeps the signal set, while the handled list was
    // emptied and its signal reset.
    EXPECT_EQ(Core::WAIT_OBJECT_0, b.WaitForNewEvent(0));
    EXPECT_EQ(Core::WAIT_TIMEOUT, b.WaitForHandledSystemEvent(0));
    b.PopNewEvent();
    // With nothing left to keep, Start must leave the signal of new events reset as well.
    b.Start();
    EXPECT_EQ(Core::WAIT_TIMEOUT, b.WaitForNewEvent(0));
    // A frame waits for its handled event; Stop hands it the terminate marker.
    auto frame = std::async(std::launch::async, [&] {
        const std::uint32_t r = b.WaitForHandledSystemEvent(Core::INFINITE);
        TCXEventPtr e = b.PopHandledSystemEvent();
        // A missing event is turned into cetEvent, so that the type check below fails instead of
        // the thread reading through a null pointer.
        return std::make_pair(r, e ? e->EventType : T::cetEvent);
    });
    // After 50 ms the other thread must still be blocked: nothing but a handled event may release
    // it.
    EXPECT_EQ(std::future_status::timeout, frame.wait_for(std::chrono::milliseconds(50)));
    // A new event sets only the other signal, so the waiting frame stays blocked until Stop.
    b.PushNewEvent(T::cetEvent, 3, 0, "", P::cepNormal, O::ceoMultiple);
    b.Stop();
    const auto [result, type] = frame.get();
    EXPECT_EQ(Core::WAIT_OBJECT_0, result);
    EXPECT_EQ(T::cetTerminateEvent, type);
    // The other thread took the only marker, which emptied the handled list and reset its signal.
    EXPECT_EQ(Core::WAIT_TIMEOUT, b.WaitForHandledSystemEvent(0));
    // The marker queued behind what was waiting.
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetEvent, 3}, {T::cetTerminateEvent, 1}}), b.Queued());
    // Ahead of a handled event already waiting.
    b.PushHandledSystemEvent(TCXEventBuffer::CreateEventInfo(T::cetSystemEvent, 14, 0, ""));
    // The terminate event in the new queue is replaced by this second Stop, but the handled list
    // gets a fresh marker at its start, before the system event pushed above.
    b.Stop();
    EXPECT_EQ(T::cetTerminateEvent, b.PopHandledSystemEvent()->EventType);
    EXPECT_EQ(T::cetSystemEvent, b.PopHandledSystemEvent()->EventType);
    EXPECT_EQ(nullptr, b.PopHandledSystemEvent());
}

// ---- event thread, without a connection

class EventThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Access = TAggObjOrNot::Create<TEventAccess>();
        Access->UnexpectedPauseMs = 20;
    }
    // Attaches a separate observer for each number, all recorded under the name o, so the entries
    // differ only in number and data. Kept holds them so that TearDown can reset their subjects.
    void Watch(std::initializer_list<int> numbers) {
        for (int n : numbers) {
            Rtl::Intf<IBasicIAObserver> o = Observer(S, "o");
            Access->Subject->Attach(n, o);
            Kept.push_back(o);
        }
    }
    void Run() {
        Thread = Rtl::New<TCXEventThread>(&Access->Handler, &Access->Buffer, Rtl::Intf<IBasicIA>(Access.get()));
        // Set before Start, while the thread is still suspended, since Execute may read it as soon
        // as it runs. It shortens the pause of 1000 ms after a failure.
        Thread->UnexpectedPauseMs = 20;
        Thread->Start();
    }
    void Finish() {
        // The lock spans the stop, the offline event and the terminate request. The event thread
        // cannot pop anything in between, so when it leaves its loop the offline event is already
        // queued and gets delivered.
        Access->Buffer.Lock();
        Access->Buffer.Stop();
        Access->Buffer.PushNewEvent(T::cetEvent, kEventOffline, 0, "", P::cepNormal, O::ceoSingle);
        Thread->Terminate();
        Access->Buffer.Unlock();
        // The thread is not freed when it ends, so it is waited for first and then freed here; the
        // null tells TearDown that nothing is left to stop.
        Thread->WaitFor();
        Thread->Free();
        Thread = nullptr;
    }
    void TearDown() override {
        // A test that already called Finish left Thread null, and one that never called Run has no
        // thread to stop.
        if (Thread) Finish();
        Access->Subject->DetachAll();
        // DetachAll clears only the subject's lists; without this loop each observer would keep
        // its reference to the subject.
        for (auto& o : Kept) o->SubjectSet(nullptr);
    }
    // For a system event the number is the message type and the body is the frame's text, which
    // ProcessSystemEvent gives to the parser.
    void System(int type, const std::string& body) {
        Access->Buffer.PushNewEvent(T::cetSystemEvent, type, 0, body, P::cepNormal, O::ceoMultiple);
    }
    // Count adds up over the whole test, so n is a total: Handled(5) followed by Handled(7) waits
    // for two more frames. Popping is needed, as the buffer keeps handled events until someone
    // takes them.
    bool Handled(int n = 1) {
        return TEventAccess::WaitUntil([&] {
            int got = 0;
            while (TCXEventPtr e = Access->Buffer.PopHandledSystemEvent()) ++got;
            Count += got;
            return Count >= n;
        });
    }

    Seen S;
    int Count = 0;
    std::vector<Rtl::Intf<IBasicIAObserver>> Kept;
    Rtl::Intf<TEventAccess> Access;
    TCXEventThread* Thread = nullptr;
};

TEST_F(EventThreadTest, TheOnlineNotificationComesFirstAndTheOfflineOneAfterEverythingQueued) {
    Watch({kEventOnline, kEventOffline, 5, 6});
    Access->Buffer.PushNewEvent(T::cetEvent, 5, 0, "five", P::cepNormal, O::ceoMultiple);
    Access->Buffer.PushNewEvent(T::cetEventLifetime, 6, 0, "six", P::cepNormal, O::ceoMultiple);
    // Pushed last but with high priority, so the queue is -2, 5, 6 when the thread starts.
    Access->Buffer.PushNewEvent(T::cetEvent, kEventOnline, 0, "", P::cepHigh, O::ceoSingle);
    Run();
    // Waiting for all three calls makes sure that the late event below is queued on a running
    // thread with an empty queue.
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return S.All().size() == 3; }));
    // Queued while the thread runs, before the buffer stops: handled before the offline notification.
    Access->Buffer.PushNewEvent(T::cetEvent, 5, 0, "late", P::cepNormal, O::ceoMultiple);
    // Stop queues its terminate event behind the late one, so the late event is handled in the
    // loop and the offline event only after it.
    Finish();
    EXPECT_EQ((std::vector<std::string>{"o:-2:", "o:5:five", "o:6:six", "o:5:late", "o:-1:"}), S.All());
    EXPECT_TRUE(Access->Traced("TCXEventThread started"));
    EXPECT_TRUE(Access->Traced("TCXEventThread terminated"));
}

TEST_F(EventThreadTest, EveryMessageTypeGoesWhereItBelongsAndAnUnreadableDateIsReportedFirst) {
    Watch({11});
    Access->Handler.OnTraceMessage = nullptr; // instrument traces only with a trace callback
    Run();
    // Each body is a sequence number, this line with the date, and then the content that belongs
    // to the message type.
    const std::string dated = "\n01.02.2026_10:11:12\n";
    System(11, "1" + dated + "boom\nline 2");
    System(12, "2" + dated + "701\nsoftware\ndetail");
    // The date cannot be read, so error 2 is reported first; the message is then still delivered
    // as event 11 with 6 as its data.
    System(14, "3\nnot a date\n11\n6");
    System(15, "4" + dated + "900\nadvice");
    // With no trace callback set, this text must not show up among the traces, which is checked at
    // the end.
    System(16, "5" + dated + "42\nno callback");
    // All five frames must be done before the callback is set: it keeps the fifth from being
    // traced and the event thread from reading the callback while it changes.
    ASSERT_TRUE(Handled(5));
    // The callback does nothing; its presence alone is what lets instrument traces through.
    Access->Handler.OnTraceMessage = [](void*, const std::string&) {};
    System(16, "6" + dated + "43\nrt trace");
    System(20, "7" + dated + "801\n3\nmodule\ndetails");
    ASSERT_TRUE(Handled(7));
    const auto errors = Access->Errors();
    // Types 11, 12 and 20 and the bad date give the four reports. The advice, the event and the
    // traces add none.
    ASSERT_EQ(4u, errors.size());
    EXPECT_EQ(0, errors[0].Id); // an exception carries no number
    EXPECT_EQ("boom\r\nline 2", errors[0].Text);
    EXPECT_EQ(701, errors[1].Id);
    EXPECT_EQ("software", errors[1].Text);
    EXPECT_EQ(2, errors[2].Id);
    EXPECT_EQ("Invalid DateTime received", errors[2].Text);
    EXPECT_EQ("", errors[2].Detail);
    EXPECT_EQ(801, errors[3].Id);
    // Line ends in the text come out as a carriage return and a line feed, and one is added after
    // the last line.
    EXPECT_EQ((std::vector<std::string>{"o:11:6\r\n"}), S.All()); // after the report, as every event
    EXPECT_EQ(0, Access->CountTraced("no callback"));
    for (const auto& t : Access->Traces())
        if (t.Text == "rt trace") {
            EXPECT_EQ("RTSystem", t.Detail);
            EXPECT_EQ(70, t.Id);
            // The date is read as day, month, year. The time part is 36000 + 660 + 12 = 36672
            // seconds, about 0.4244 of a day, and the tolerance of 1e-6 days is below a tenth of a
            // second.
            EXPECT_NEAR(Rtl::EncodeDate(2026, 2, 1) + (10 * 3600 + 11 * 60 + 12) / 86400.0, t.When, 1e-6);
        }
    EXPECT_EQ(1, Access->CountTraced("rt trace"));
}

TEST_F(EventThreadTest, AnUnexpectedFailureCostsOneEventAndTheThreadGoesOn) {
    Watch({11});
    Run();
    // No message type has the number 99, so ProcessSystemEvent throws after parsing and the
    // general handler of Execute takes over.
    System(99, "1\n01.02.2026_10:11:12\nx");
    System(14, "2\n01.02.2026_10:11:12\n11\n6");
    ASSERT_TRUE(Handled(2)); // the failed frame comes back handled too
    const auto errors = Access->Errors();
    // One failure gives exactly one report, under number 1, with the text that was also traced.
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(1, errors[0].Id);
    // The second line names the event that failed, with its data as received, including the plain
    // line feeds.
    EXPECT_EQ("TCXEventThread exception EBasicIAError - Unknown Message Type (99) received\r\n"
              "(EvtType: cetSystemEvent, EvtNr: 99, Params: 1\n01.02.2026_10:11:12\nx)",
              errors[0].Text);
    EXPECT_EQ(1, Access->CountTraced("Unknown Message Type (99) received"));
    EXPECT_EQ((std::vector<std::string>{"o:11:6\r\n"}), S.All());
}

TEST_F(EventThreadTest, AConnectionFailureInsideAnUpdateSignalsTheLostConnectionOnceAndKeepsALifetimeEvent) {
    Rtl::Intf<IBasicIAObserver> failing = TAggObjOrNot::Create<TBasicIAObserver>();
    std::atomic<int> calls{0};
    failing->OnUpdateSet([&](const Rtl::Intf<Rtl::IInterface>&, std::int32_t, const std::string&) {
        ++calls;
        // Thrown inside the callback, it passes through Update and the subject's Notify up to
        // Execute, which tells it from other failures by its type.
        ControllerAccess::TIaSocket::RaiseSocketError(10053);
    });
    Access->Subject->Attach(7, failing);
    // Kept is walked in TearDown, which clears this observer's reference to the subject.
    Kept.push_back(failing);
    // The lifetime event is handled first and fails. It is then queued again at the back, so the
    // order changes from life, second to second, life.
    Access->Buffer.PushNewEvent(T::cetEventLifetime, 7, 0, "life", P::cepNormal, O::ceoMultiple);
    Access->Buffer.PushNewEvent(T::cetEvent, 7, 0, "second", P::cepNormal, O::ceoMultiple);
    EXPECT_FALSE(Access->Handler.ConnectionLost());
    Run();
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->Handler.ConnectionLost(); }));
    // Gives the thread time to make a wrong second call: if it went on with the queue, the event
    // with second would raise calls to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1, calls.load()); // the thread idles until it is stopped
    EXPECT_EQ(1, Access->CountTraced("TCXEventThread online failed: EIaSocketError - WINSOCK ERROR 10053"));
    // A lost connection is signalled to the handler and traced, but it is not an error message.
    EXPECT_TRUE(Access->Errors().empty());
    const auto queued = Access->Buffer.Queued();
    EXPECT_EQ((std::pair<T, int>{T::cetEvent, 7}), queued.front());
    EXPECT_EQ((std::pair<T, int>{T::cetEventLifetime, 7}), queued.back()); // kept for the next connection
    // Called inside the test, so the thread has ended before the local counter used by the
    // callback goes out of scope.
    Finish();
    // The idle thread left the rest queued, the terminate marker behind it.
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetEvent, 7}, {T::cetEventLifetime, 7}, {T::cetTerminateEvent, 1}}),
              Access->Buffer.Queued());
    // The next connection begins with Start, which drops the ordinary event and the terminate
    // event and leaves the lifetime event to be delivered.
    Access->Buffer.Start();
    EXPECT_EQ((std::vector<std::pair<T, int>>{{T::cetEventLifetime, 7}}), Access->Buffer.Queued());
}

// ---- the plate simulator's message channel

TEST(EventMachinery, FramesOfEveryTypeAreHandledBeforeTheyAreAcknowledged) {
    TnTest::TempFolder dir;
    const std::string ip = ControllerTestKit::LoopbackAddress();
    // The simulator is running before the access object is made active, so the connection finds a
    // partner at that address.
    ControllerTestKit::ChannelSim sim(ip, dir.File("spool"));
    Rtl::Intf<TEventAccess> access = TAggObjOrNot::Create<TEventAccess>();
    Seen seen;
    Rtl::Intf<IBasicIAObserver> online = Observer(seen, "net"), events = Observer(seen, "ev");
    access->Subject->Attach(kEventOnline, online);
    access->Subject->Attach(kEventOffline, online);
    access->Subject->Attach(101, events);
    access->SetInstrIPAddress(ip);
    access->SetActive(true);
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return access->IsOnline(); }));
    // The frames below are sent only after the simulator has recorded this, so they do not mix
    // with the steps of connecting.
    ASSERT_TRUE(sim.WaitFor("CLOCK"));
    // Ten frames, one per type from 11 to 20. Type 14 names event 101, for which an observer is
    // attached; the others carry 500 plus their type, so that a report can be traced back to its
    // frame.
    for (int type = 11; type <= 20; ++type)
        sim.Say("MSG " + std::to_string(type) + " " +
                (type == 14 ? "101\\nevent text" : std::to_string(500 + type) + "\\ntext " + std::to_string(type) + "\\ndetail"));
    // Sent with a sequence number of its own, 99, and an unreadable date, to show that such a
    // frame is reported, delivered and acknowledged too.
    sim.Say("RAW 14 99\\nno date\\n101\\nraw");
    // Ten frames from the loop and the raw one make 11.
    ASSERT_TRUE(sim.WaitFor("ACK", 11));
    const auto acks = sim.JournalLines("ACK");
    // Each frame was acknowledged with its own sequence number, after the event thread had handled it.
    EXPECT_EQ("ACK 11 " + sim.JournalLines("MSG 11").front().substr(7, sim.JournalLines("MSG 11").front().find("\\n") - 7),
              acks.front());
    EXPECT_EQ("ACK 14 99", acks.back());
    const auto errors = access->Errors();
    std::vector<int> ids;
    for (const auto& e : errors) ids.push_back(e.Id);
    // Type 11 gives 0 as it has no number, and 12, 13 and 17 to 20 give 500 plus the type. Types
    // 14, 15 and 16 report nothing, and the final 2 is the bad date of the raw frame.
    EXPECT_EQ((std::vector<int>{0, 512, 513, 517, 518, 519, 520, 2}), ids);
    EXPECT_EQ("text 12", errors[1].Text);
    EXPECT_EQ((std::vector<std::string>{"net:-2:", "ev:101:event text\r\n", "ev:101:raw\r\n"}), seen.All());
    EXPECT_EQ(1, access->CountTraced("text 16"));
    access->SetActive(false);
    // Read right after SetActive returns, without a wait: the offline notification has to be
    // delivered by then.
    EXPECT_EQ("net:-1:", seen.All().back());
    access->Subject->DetachAll();
    // DetachAll leaves the observers' references to the subject in place, so they are cleared one
    // by one.
    online->SubjectSet(nullptr);
    events->SubjectSet(nullptr);
}

// ---- the access object

// The access object over a channel simulator of its own, with what it traced and reported.
class BasicIATest : public ::testing::Test {
protected:
    void SetUp() override {
        Access = TAggObjOrNot::Create<TBasicIA>();
        // Traces and errors go into the same record as the notifications, each with a prefix of
        // its own, so that Count can pick out one kind.
        Access->OnAddTraceEntry = [this](Rtl::TDateTime, const std::string& text, const std::string& id, std::int32_t level) {
            S.Add("trace:" + text + ":" + id + ":" + std::to_string(level));
        };
        Access->OnErrorMessage = [this](void* sender, int id, const std::string& msg, const std::string& debug) {
            // The suffix shows whether the report named the access object itself as its sender.
            S.Add("error:" + std::to_string(id) + ":" + msg + ":" + debug + (sender == Access.get() ? ":self" : ""));
        };
        Net = Observer(S, "net");
        Access->Subject().Attach(kEventOnline, Net);
        Access->Subject().Attach(kEventOffline, Net);
    }
    void TearDown() override {
        // The connection is closed first, so that the offline notification still finds its
        // observer attached.
        Access->SetActive(false);
        Access->Subject().DetachAll();
        Net->SubjectSet(nullptr);
    }
    // A test whose connection never gets online passes false, as the waits below would otherwise
    // fail.
    void Connect(const std::vector<std::string>& args = {}, bool online = true) {
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), args);
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        if (!online) return;
        ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->IsOnline(); }));
        ASSERT_TRUE(Sim->WaitFor("CLOCK"));
    }
    int Count(const std::string& prefix) {
        const auto all = S.All();
        // Searching backwards from position 0 can match only at the start, so this counts entries
        // that begin with the prefix.
        return int(std::count_if(all.begin(), all.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // Every state query in order: unknown, standby, initialize, R&D, service, halted, maintenance.
    std::vector<bool> States() {
        return {Access->IsUnknown(), Access->IsStandby(), Access->IsInitialize(), Access->InRndMode(),
                Access->InServiceMode(), Access->IsInSystemHaltedMode(), Access->IsInWaitForMaintenanceMode()};
    }
    // Sends a state message and waits until it was acknowledged.
    void State(const std::string& text) {
        // Counted before the message is sent, so the wait below needs one acknowledgement more
        // than before. It follows the handling, so the state queries may be read right after it.
        const std::size_t acks = Sim->JournalLines("ACK").size();
        Sim->Say("MSG 14 11\\n" + text);
        ASSERT_TRUE(Sim->WaitFor("ACK", acks + 1));
    }
    Seen S; // outlives the access object, which traces while it goes
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<TBasicIA> Access;
    Rtl::Intf<IBasicIAObserver> Net;
};

TEST_F(BasicIATest, AFreshObjectIsUnknownAndOffline) {
    // Only the first query, the unknown state, is true before any connection.
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false, false, false}), States());
    EXPECT_FALSE(Access->IsOnline());
    EXPECT_EQ("", Access->GetInstrControllerVersion());
    EXPECT_TRUE(Rtl::Supports<IBasicIASubject>(Rtl::Intf<IBasicIA>(Access.get())));
    // Without handlers traces and reports go nowhere.
    Access->OnAddTraceEntry = nullptr;
    Access->OnErrorMessage = nullptr;
    Access->AddTraceEntry(0, "x", "IOSystem", 50);
    Access->AddErrorMessage(nullptr, 1, "x", "");
    EXPECT_TRUE(S.All().empty());
}

TEST_F(BasicIATest, TheStateFollowsTheStateRequestAndEveryStateMessageWhileOnline) {
    Connect();
    // The simulator answers the request with 6.
    EXPECT_EQ((std::vector<bool>{false, true, false, false, false, false, false}), States());
    State("9");
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true, false, false}), States());
    // Each row is sent in turn to the same connection, so a state must also clear the one before
    // it: 5 follows 4 and must leave all seven queries false, as must 7, 8 and -3. The last row
    // returns to standby for the check after the disconnect.
    const std::vector<std::pair<std::string, std::vector<bool>>> table{
        {"1", {false, false, false, true, false, false, false}}, {"2", {false, false, false, false, false, true, false}},
        {"3", {false, false, true, false, false, false, false}}, {"4", {false, false, false, false, false, false, true}},
        {"5", {false, false, false, false, false, false, false}}, {"7", {false, false, false, false, false, false, false}},
        {"8", {false, false, false, false, false, false, false}}, {"0", {true, false, false, false, false, false, false}},
        {"-3", {false, false, false, false, false, false, false}}, {"6", {false, true, false, false, false, false, false}}};
    for (const auto& [text, states] : table) {
        State(text);
        EXPECT_EQ(states, States()) << text;
    }
    // State messages do not repeat the online notification, and none of them ends the connection.
    EXPECT_EQ(1, Count("net:-2"));
    EXPECT_EQ(0, Count("net:-1"));
    Access->SetActive(false);
    EXPECT_EQ(1, Count("net:-1"));
    // The flag stays set, the connection is gone.
    EXPECT_EQ((std::vector<bool>{false, false, false, false, false, false, false}), States());
}

TEST_F(BasicIATest, AStateAnswerOfFiveAtConnectClearsEveryFlag) {
    // The number at the start of the answer is enough: the word after it does not make the request
    // fail, and the object still goes online.
    Connect({"--reply", "47=5 busy"});
    EXPECT_EQ((std::vector<bool>{false, false, false, false, false, false, false}), States());
    EXPECT_TRUE(Access->IsOnline());
}

TEST_F(BasicIATest, ModeCommandsTraceAndSendTheirOrdersAndTheStateComesAsEvent11) {
    Connect();
    Access->EnterRnDMode();
    // The new state arrives later as an event, so each command waits for its effect before the
    // next one is given.
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->InRndMode(); }));
    Access->ExitRnDMode();
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->IsStandby(); }));
    Access->EnterServiceMode();
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->InServiceMode(); }));
    Access->ExitServiceMode();
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->IsStandby(); }));
    Access->ForceEnterRnDMode();
    ASSERT_TRUE(TEventAccess::WaitUntil([&] { return Access->InRndMode(); }));
    // The sequence number behind the order goes up by one with each command, from 1 to 5,
    // whichever order is sent.
    EXPECT_EQ((std::vector<std::string>{"EXERUN 111 1\\n?", "EXERUN 112 2\\n1", "EXERUN 113 3\\n?",
                                        "EXERUN 114 4\\n1", "EXERUN 963 5\\n?"}),
              Sim->JournalLines("EXERUN "));
    std::vector<std::string> traces;
    // Keeps only the traces of the mode commands; the thread's own entries have the same source
    // and level but no Mode in their text.
    for (const auto& c : S.All())
        if (c.rfind("trace:", 0) == 0 && c.find(":IOSystem:50") != std::string::npos && c.find("Mode") != std::string::npos)
            traces.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"trace:EnterRnDMode:IOSystem:50", "trace:ExitRnDMode:IOSystem:50",
                                        "trace:EnterServiceMode:IOSystem:50", "trace:ExitServiceMode(NoInit):IOSystem:50",
                                        "trace:ForceEnterRnDMode:IOSystem:50"}),
              traces);
}

TEST_F(BasicIATest, ExeRunOrdersWithAndWithoutSequenceIdsBufferedRepliesAndTimeOuts) {
    Connect();
    EXPECT_EQ(1, Access->SendExeRunMessage(1000, ""));
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000"));
    // An empty text is sent as a question mark, and the first order gets the sequence number 1.
    EXPECT_EQ("EXERUN 1000 1\\n?", Sim->JournalLines("EXERUN 1000").front());
    // The reply came before the wait began: it is taken at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string reply;
    const auto before = std::chrono::steady_clock::now();
    // The wait may last up to 5, so returning in under a second shows that the reply was kept from
    // before the call.
    Access->RecvExeRunMessage(1000, 1, reply, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ("0\n1\n?", reply);
    // Never answered: a time-out.
    const int silent = Access->SendExeRunMessage(9998, "x");
    EXPECT_EQ(2, silent);
    // The order still used up sequence number 2, and its missing reply does not disturb the orders
    // that follow.
    EXPECT_THROW(Access->RecvExeRunMessage(9998, silent, reply, 1), ControllerAccess::EIaSocketTimeoutError);
    // 50 replies are kept; the oldest goes beyond.
    std::vector<int> ids;
    // One order more than the number of replies kept, so exactly the first of these, ids[0], is
    // pushed out.
    for (int i = 0; i < 51; ++i) ids.push_back(Access->SendExeRunMessage(1000, std::to_string(i)));
    // The first order of the test and these 51 make 52; the one for 9998 does not match this text.
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000", 52));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The newest reply is asked for before an older one: replies are found by sequence number, not
    // by the order in which they came.
    Access->RecvExeRunMessage(1000, ids.back(), reply, 1);
    EXPECT_EQ("0\n" + std::to_string(ids.back()) + "\n50", reply);
    Access->RecvExeRunMessage(1000, ids[1], reply, 1);
    EXPECT_EQ("0\n" + std::to_string(ids[1]) + "\n1", reply);
    EXPECT_THROW(Access->RecvExeRunMessage(1000, ids[0], reply, 1), ControllerAccess::EIaSocketTimeoutError);
    // Without sequence ids.
    Access->SetExeRunChannelWithSequenceId(false);
    // Without sequence ids there is no number to match, so -1 is returned and used again for the
    // receive.
    EXPECT_EQ(-1, Access->SendExeRunMessage(1000, "plain"));
    Access->RecvExeRunMessage(1000, -1, reply, 5);
    EXPECT_EQ("0\n-1\nplain", reply);
}

TEST_F(BasicIATest, AFailedStateRequestIsReportedAndTheConnectionStartsAgainWithoutAFrameWaiting) {
    Connect({"--reply", "47=no state"}, false);
    // A second report of the same error shows that the connection was tried again after the first
    // failure.
    EXPECT_TRUE(TEventAccess::WaitUntil([&] { return Count("error:611000001") >= 2; }));
    const auto all = S.All();
    const auto error = std::find_if(all.begin(), all.end(), [](const std::string& c) { return c.rfind("error:", 0) == 0; });
    // Ends the test here when no error was recorded, as the iterator is read through below.
    ASSERT_NE(all.end(), error);
    EXPECT_EQ("error:611000001:Get instrument state failed. 'no state' contains not a valid Integer. Restart "
              "instrument.::self",
              *error);
    // No online notification was given, and a frame said now does not hold the disconnect.
    Sim->Say("MSG 14 11\\n9");
    // Time for the frame to reach the access object, so that the disconnect is measured with it
    // outstanding.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = std::chrono::steady_clock::now();
    Access->SetActive(false);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    // The state request failed before the object was online, so there is no online notification to
    // see, and the state 9 sent above does not show either.
    EXPECT_EQ(0, Count("net:-2"));
    EXPECT_TRUE(Access->IsUnknown());
}

TEST_F(BasicIATest, NewerControllerSoftwareIsRefusedWhileTheBootSystemRunsAndWhenTheCommandTimesOut) {
    {
        // In a block of its own, so that this simulator is gone before the next one starts at the
        // same address.
        ControllerTestKit::PlateSim boot(Ip, {"--boot-only"});
        Access->SetInstrIPAddress(Ip);
        Access->ControlPort = boot.ControlPort();
        EXPECT_EQ("Bootsystem running !\r\nThe Controller Software Versions Check can only be changed when the RT "
                  "Application is running.",
                  TnTest::MessageOf<EBasicIAError>([&] { Access->SetAllowNewerCtrlSW(true); }));
    }
    ControllerTestKit::PlateSim app(Ip, {});
    Access->ControlPort = app.ControlPort();
    Access->SetAllowNewerCtrlSW(true); // the application takes it
    // Static, so that the hook can read it without capturing anything.
    static int port = 0;
    port = app.ControlPort();
    // Pretends that connecting to the control port times out; other ports get 0 and connect as
    // usual.
    ControllerAccess::TIaSocket::ConnectResultHook = [](const std::string&, int p) { return p == port ? 10060 : 0; };
    const std::string message =
        TnTest::MessageOf<EBasicIAError>([&] { Access->SetAllowNewerCtrlSW(false); });
    // The hook is shared by all sockets, so it is taken away before the check, and later
    // connections are not affected even when the check fails.
    ControllerAccess::TIaSocket::ConnectResultHook = nullptr;
    EXPECT_EQ("Command not supported in the current RT Software version\r\nor the System is sill booting up.", message);
}

TEST(BasicIA, ControllerVersionsAreJoinedBySemicolons) {
    Rtl::Intf<TBasicIA> access = TAggObjOrNot::Create<TBasicIA>();
    auto& controllers = access->Handler().VersionInfo().Controllers();
    auto& a = controllers.CreateItem();
    a.ControllerName = "A";
    a.SWVersion = "1.2";
    auto& b = controllers.CreateItem();
    b.ControllerName = "B";
    b.SWVersion = "3.4";
    // Name and version are separated by a space and the controllers follow in the order of their
    // creation, with no semicolon after the last.
    EXPECT_EQ("A 1.2;B 3.4", access->GetInstrControllerVersion());
}

} // namespace BasicDeviceAccessTests
