/*
 * Covers two containers of bound handlers: the multicast event, which calls its handlers in order,
 * and the handler collection, which hands out iterators over a fixed snapshot. Listeners write
 * every call into a log owned by the test, so the log shows both who was called and in what order.
 * Handlers may change the event they are called from, and the tests pin down that a pass works
 * through the handlers present when it began. The containers treat a duplicate differently: the
 * event returns the old index, the collection raises. Listeners are declared before the event that
 * refers to them.
 */
#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/objects/QblMultiCastEvents.h"

#include "platform/rtl/Owned.h"
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace BaseRuntime;

namespace {

using TChange = Rtl::TMethod<void(int)>;

// Records the calls of its handlers; a handler may change the event it is called from.
class TListener {
public:
    TListener(std::string name, std::vector<std::string>& log) : Name(std::move(name)), Log(log) {}
    // The call is logged before anything else, so it shows even when the handler then throws.
    // Events must be set together with AddOnCall, since only the latter is tested.
    void OnChange(int value) {
        Log.push_back(Name + ":" + std::to_string(value));
        if (RemoveSelfFrom) RemoveSelfFrom->Remove(Handler());
        if (AddOnCall) Events->Add(AddOnCall->Handler());
        if (Throw) throw Rtl::Exception("handler failed");
    }
    void OnOther(int value) { Log.push_back(Name + "/other:" + std::to_string(value)); }
    // Builds a new value on each call. That is enough to find or remove an earlier one, because
    // handlers compare by code and object.
    TChange Handler() { return TChange::Bind<&TListener::OnChange>(this); }
    TChange Other() { return TChange::Bind<&TListener::OnOther>(this); }

    std::string Name;
    std::vector<std::string>& Log;
    TMulticastEventsOf<int>* RemoveSelfFrom = nullptr;
    TMulticastEventsOf<int>* Events = nullptr;
    TListener* AddOnCall = nullptr;
    bool Throw = false;
};

// Owns a fresh event for the length of a test, so the tests using it need no Free of their own.
struct TEvents : Rtl::TOwned<TMulticastEventsOf<int>> {
    TEvents() : Rtl::TOwned<TMulticastEventsOf<int>>(Rtl::New<TMulticastEventsOf<int>>()) {}
};

} // namespace

TEST(MulticastEvents, AddingAPresentHandlerKeepsItsPlace) {
    std::vector<std::string> log;
    TListener h1("h1", log), h2("h2", log);
    TEvents ev;
    EXPECT_EQ(ev->Add(h1.Handler()), 0);
    EXPECT_EQ(ev->Add(h2.Handler()), 1);
    // h1 is already at index 0, so that index comes back and the count stays at 2.
    EXPECT_EQ(ev->Add(h1.Handler()), 0);
    EXPECT_EQ(ev->GetCount(), 2);
    EXPECT_EQ(ev->IndexOfHandler(h2.Handler()), 1);
    EXPECT_TRUE(ev->GetEventHandlers(1) == TMethodRecord(h2.Handler()));
    EXPECT_THROW(ev->GetEventHandlers(2), Rtl::ERangeError);
    EXPECT_THROW(ev->GetEventHandlers(-1), Rtl::ERangeError);
}

TEST(MulticastEvents, HandlersAreEqualOnlyWhenCodeAndObjectAre) {
    std::vector<std::string> log;
    TListener a("a", log), b("b", log);
    TEvents ev;
    ev->Add(a.Handler());
    ev->Add(b.Handler()); // same code, other object
    ev->Add(a.Other());   // same object, other code
    EXPECT_EQ(ev->GetCount(), 3);
    // Remove returns the index the handler had, here 1, or -1 when it is not present.
    EXPECT_EQ(ev->Remove(b.Handler()), 1);
    EXPECT_EQ(ev->Remove(b.Handler()), -1);
    EXPECT_EQ(ev->GetCount(), 2);
    ev->Broadcast(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "a/other:7"}));
}

TEST(MulticastEvents, AHandlerRemovingItselfIsCalledOnceInThatPass) {
    std::vector<std::string> log;
    TListener a("a", log), b("b", log);
    TEvents ev;
    a.RemoveSelfFrom = ev.get();
    ev->Add(a.Handler());
    ev->Add(b.Handler());
    // When a leaves during its own call, b slides from index 1 to 0. It must be neither skipped
    // nor called twice.
    ev->Broadcast(1);
    ev->Broadcast(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
}

TEST(MulticastEvents, AHandlerRemovedByAnEarlierOneIsStillCalledInThatPass) {
    std::vector<std::string> log;
    TListener a("a", log), b("b", log);
    TEvents ev;
    // Run writes nothing to the log, so the entries below come from a and b alone.
    struct TRemover {
        TMulticastEventsOf<int>* Ev;
        TListener* Victim;
        void Run(int) { Ev->Remove(Victim->Handler()); }
    } remover{ev.get(), &b};
    ev->Add(TChange::Bind<&TRemover::Run>(&remover));
    ev->Add(b.Handler());
    ev->Add(a.Handler());
    ev->Broadcast(1); // b is removed before its turn and still called in this pass
    // The remover runs again, finds b gone, and its second Remove changes nothing.
    ev->Broadcast(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1", "a:2"}));
    EXPECT_EQ(ev->GetCount(), 2);
}

TEST(MulticastEvents, AHandlerAddedDuringAPassWaitsForTheNext) {
    std::vector<std::string> log;
    TListener a("a", log), h3("h3", log);
    TEvents ev;
    a.Events = ev.get();
    a.AddOnCall = &h3;
    ev->Add(a.Handler());
    ev->Broadcast(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
    // Here a tries to add h3 a second time. As h3 is already present it keeps its one place, and
    // the log holds h3:2 once.
    ev->Broadcast(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "h3:2"}));
}

TEST(MulticastEvents, AnExceptionEndsThePassAndReachesTheCaller) {
    std::vector<std::string> log;
    TListener a("a", log), b("b", log);
    a.Throw = true;
    TEvents ev;
    ev->Add(a.Handler());
    ev->Add(b.Handler());
    EXPECT_THROW(ev->Broadcast(1), Rtl::Exception);
    // The entry of a was written before it threw; b was never reached.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
}

TEST(MulticastEvents, PlainEventsBroadcastThroughOnBroadcast) {
    std::vector<std::string> log;
    TListener a("a", log);
    TMulticastEvents* ev = Rtl::New<TMulticastEvents>();
    ev->BroadcastAllEvents(nullptr); // nothing to call, nothing missing
    ev->Add(a.Handler());
    try {
        ev->BroadcastAllEvents(nullptr);
        ADD_FAILURE();
    } catch (const ENonFatalError& e) {
        EXPECT_EQ(e.Message(), "Can't broadcast an event when the OnBroadcast is unassigned!");
    }
    // The error came before any handler was called.
    EXPECT_TRUE(log.empty());

    // The event passes handlers and data without their types. Dispatch restores both, so the
    // signature named here must match the bound handler and data must point to an int.
    struct TDispatcher {
        void Dispatch(TMulticastEvents* sender, const TMethodRecord& handler, const void* data) {
            handler.As<void(int)>()(*static_cast<const int*>(data));
        }
    } dispatcher;
    ev->SetOnBroadcast(TBroadcastMethod::Bind<&TDispatcher::Dispatch>(&dispatcher));
    const int value = 42;
    ev->BroadcastAllEvents(&value);
    EXPECT_EQ(log, (std::vector<std::string>{"a:42"}));
    ev->Free();
}

// ---- THandlerCollection

namespace {

void Handle(void*) {}
// The code is the same for every handler, so the object's address alone tells them apart. It
// serves purely as an identity and is not read, which is why uninitialised variables will do.
TMethodRecord HandlerOf(void* obj) {
    return TMethodRecord(Rtl::TMethod<void()>(&Handle, obj));
}

} // namespace

TEST(HandlerCollection, AddAndRemoveRefuseWhatTheyCannotDo) {
    int o1, o2;
    Rtl::Intf<IHandlerCollection> c(Rtl::New<THandlerCollection>());
    c->Add(HandlerOf(&o1));
    try {
        c->Add(HandlerOf(&o1));
        ADD_FAILURE();
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.Message(), "Method already exists in HandlerCollection.");
    }
    try {
        c->Remove(HandlerOf(&o2));
        ADD_FAILURE();
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.Message(), "Method doesn't exist in HandlerCollection.");
    }
    // Neither refused call changed the collection.
    EXPECT_EQ(c->Size(), 1);
    EXPECT_TRUE(c->Contains(HandlerOf(&o1)));
    EXPECT_FALSE(c->Contains(HandlerOf(&o2)));
}

TEST(HandlerCollection, AnIteratorSeesTheHandlersOfItsMomentAndOutlivesTheCollection) {
    int o1, o2, o3;
    Rtl::Intf<IHandlerCollection> c(Rtl::New<THandlerCollection>());
    c->Add(HandlerOf(&o1));
    Rtl::Intf<IHandlerIterator> it = c->Iterator();
    c->Add(HandlerOf(&o2));
    EXPECT_EQ(it->GetCount(), 1);
    EXPECT_TRUE(it->HasHandler(HandlerOf(&o1)));
    EXPECT_FALSE(it->HasHandler(HandlerOf(&o2)));
    c->Add(HandlerOf(&o3));
    c->Remove(HandlerOf(&o2)); // the order of the rest is kept
    Rtl::Intf<IHandlerIterator> now = c->Iterator();
    TMethodRecord h;
    // After the removal the order is o1, o3, so o3 has moved from index 2 to index 1.
    now->GetItem(1, h);
    EXPECT_TRUE(h == HandlerOf(&o3));

    // Drops the last reference to the collection; the older iterator must hold its handlers by
    // itself.
    c = nullptr;
    it->GetItem(0, h);
    EXPECT_TRUE(h == HandlerOf(&o1));
    try {
        it->GetItem(1, h);
        ADD_FAILURE();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Index 1 is out of range. Bounds 0 to 0. (QblMultiCastEvents)");
    }
    EXPECT_THROW(it->GetItem(-1, h), Rtl::EAssertionFailed);
}

TEST(HandlerCollection, ThreadsAddRemoveAndIterateAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Gives 800 distinct addresses, one row per thread. No thread ever adds a handler twice or
    // removes another's, either of which would raise, and an exception leaving a thread ends the
    // program.
    static char objects[kThreads][kPerThread];
    Rtl::Intf<IHandlerCollection> c(Rtl::New<THandlerCollection>());
    std::atomic<bool> stop{false};
    std::atomic<int> snapshots{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);

    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            // Time is checked between rounds only. A round once begun removes all it added, so the
            // final size is 0 even if the deadline cuts the rounds short.
            for (int round = 0; round < 3 && std::chrono::steady_clock::now() < deadline; ++round) {
                for (int i = 0; i < kPerThread; ++i) c->Add(HandlerOf(&objects[t][i]));
                for (int i = 0; i < kPerThread; ++i) EXPECT_TRUE(c->Contains(HandlerOf(&objects[t][i])));
                for (int i = 0; i < kPerThread; ++i) c->Remove(HandlerOf(&objects[t][i]));
            }
        });
    std::thread reader([&] {
        // At least one snapshot, even when the writers are done before this thread first runs.
        do {
            Rtl::Intf<IHandlerIterator> it = c->Iterator();
            TMethodRecord h;
            // Count and items come from the same snapshot, so the index stays valid and every
            // handler is found while writers go on removing.
            for (int i = 0; i < it->GetCount(); ++i) {
                it->GetItem(i, h);
                EXPECT_TRUE(it->HasHandler(h));
            }
            ++snapshots;
        } while (!stop && std::chrono::steady_clock::now() < deadline);
    });
    // Writers are joined before stop is set, so the reader overlaps with their work; without stop
    // it would go on until the deadline.
    for (auto& w : writers) w.join();
    stop = true;
    reader.join();
    EXPECT_EQ(c->Size(), 0);
    EXPECT_GT(snapshots.load(), 0);
}

TEST(MulticastEvents, PublishesCountAndOnBroadcast) {
    std::vector<std::string> log;
    TListener a("a", log);
    TEvents ev;
    ev->Add(a.Handler());
    const Rtl::TPropInfo* count = Rtl::GetPropInfo(ev.get(), "Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(Rtl::GetOrdProp(ev.get(), count), 1);
    const Rtl::TPropInfo* onBroadcast = Rtl::GetPropInfo(ev.get(), "OnBroadcast");
    ASSERT_NE(onBroadcast, nullptr);
    EXPECT_EQ(onBroadcast->PropType->Kind, Rtl::tkMethod);
}
