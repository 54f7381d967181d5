/*
 * Tests the dispatcher thread, the event queues and the future thread, with the test's own thread
 * acting as the main thread. Dispatcher tests create the dispatcher suspended, queue events from a
 * worker that is joined, and then resume it, so the queue's content is known before anything runs.
 * The events write to a shared journal, which the test compares with the expected order. Events
 * from a worker run only when the main thread serves the calls sent to it, so a test has to pump
 * or wait through the platform after Resume.
 */
#include "foundation/base/threads/QblDispatcherThread.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace BaseRuntime;
using namespace std::chrono_literals;

namespace {

// Keeps serving main-thread calls while it waits; a plain sleep here would leave the dispatcher
// stuck on its first event.
bool Eventually(const std::function<bool()>& cond) { return Core::pumpUntil(cond, 5000); }

// Shared by all tests in the process and never reset, so a test compares it with a value taken
// beforehand.
std::atomic<int> g_eventsFreed{0};

// What the events did, in order, and on which thread.
struct TJournal {
    std::mutex m;
    std::vector<std::string> ran;
    std::vector<std::uint32_t> threads;
    // Both lists grow under one lock, so the entry and the thread at the same index belong
    // together.
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        ran.push_back(s);
        threads.push_back(Core::GetCurrentThreadId());
    }
    std::vector<std::string> Ran() {
        std::lock_guard<std::mutex> g(m);
        return ran;
    }
};

class TNoteEvent : public TQblThreadEvent {
    TN_CLASS(TNoteEvent, TQblThreadEvent)
public:
    TNoteEvent(TJournal& journal, std::string name, bool raise = false)
        : FJournal(journal), FName(std::move(name)), FRaise(raise) {}
    ~TNoteEvent() override { ++g_eventsFreed; }
    // The prefix lets a test tell a cleared event from one that ran.
    void Clear() override { FJournal.Add("clear " + FName); }

protected:
    void DoDispatchEvent() override {
        // Noted before the throw, so a failing event still appears in the journal as run.
        FJournal.Add(FName);
        if (FRaise) throw Rtl::EConvertError(FName + " failed");
    }

private:
    TJournal& FJournal;
    std::string FName;
    bool FRaise;
};

// A dispatcher that notes where event exceptions were handed to it.
class TNotingDispatcher : public TQblDispatcherThread {
    TN_CLASS(TNotingDispatcher, TQblDispatcherThread)
public:
    using TQblDispatcherThread::TQblDispatcherThread;
    std::atomic<int> handled{0};
    std::atomic<std::uint32_t> handledOn{0};

protected:
    // Only counts and notes the thread; it does not call the inherited handler.
    void HandleEventException(IQblThreadEvent*, const std::exception&) override {
        ++handled;
        handledOn = Core::GetCurrentThreadId();
    }
};

using TnTest::TTraceCapture;

// Ends a dispatcher at the end of a test: terminate, then the last reference waits for it.
struct TDispatcher {
    Rtl::Intf<IQblDispatcherThread> d;
    explicit TDispatcher(bool suspended) : d(Rtl::New<TNotingDispatcher>(suspended, "Dispatcher")) {}
    ~TDispatcher() {
        d->Terminate();
        d = nullptr;
    }
    IQblDispatcherThread* operator->() const { return d.get(); }
    // The cast holds because the constructor creates a TNotingDispatcher and nothing else.
    TNotingDispatcher* obj() const { return static_cast<TNotingDispatcher*>(d->GetSelf()); }
};

} // namespace

TEST(DispatcherThread, EventsFromAWorkerRunInOrderOnTheMainThreadAfterOneWakeUp) {
    TJournal journal;
    std::atomic<int> batches{0};
    TDispatcher d(true);
    d->SetOnDoneDispatching([&](Rtl::TObject*) { ++batches; });
    // Queued from another thread because AddEvent on the main thread would run each event
    // immediately instead of leaving it in the queue.
    std::thread worker([&] {
        for (const char* name : {"one", "two", "three"}) d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, name)).get());
    });
    worker.join();
    EXPECT_EQ(d->GetEventCount(), 3);
    EXPECT_TRUE(d->GetMoreEvents());
    d->Resume();
    ASSERT_TRUE(Eventually([&] { return batches.load() == 1; }));
    EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"one", "two", "three"}));
    for (std::uint32_t t : journal.threads) EXPECT_EQ(t, Core::GetCurrentThreadId());
    // The condition is never true, so this pumps for the full time and gives an unwanted second
    // batch the chance to show up.
    Core::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(batches.load(), 1);
    EXPECT_FALSE(d->GetMoreEvents());
}

TEST(DispatcherThread, AnEventAddedOnTheMainThreadRunsAtOnce) {
    TJournal journal;
    TDispatcher d(true);
    Rtl::Intf<IQblThreadEvent> e = Rtl::New<TNoteEvent>(journal, "now");
    d->AddEvent(e.get());
    EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"now"}));
    EXPECT_EQ(d->GetEventCount(), 0);
    // A null event is accepted without an exception.
    d->AddEvent(nullptr);
    // Its exception reaches the caller, after the dispatcher's handler saw it.
    Rtl::Intf<IQblThreadEvent> bad = Rtl::New<TNoteEvent>(journal, "bad", true);
    EXPECT_THROW(d->AddEvent(bad.get()), Rtl::EConvertError);
    EXPECT_EQ(d.obj()->handled.load(), 1);
    EXPECT_TRUE(bad->GetOnException());
}

TEST(DispatcherThread, AFailingEventIsTracedAndTheNextOneStillRuns) {
    TTraceCapture trace;
    TJournal journal;
    std::atomic<int> batches{0};
    TDispatcher d(true);
    d->SetOnDoneDispatching([&](Rtl::TObject*) { ++batches; });
    std::thread worker([&] {
        d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "first", true)).get());
        d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "second")).get());
    });
    worker.join();
    d->Resume();
    ASSERT_TRUE(Eventually([&] { return batches.load() == 1; }));
    EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"first", "second"}));
    // The text after the prefix is the exception's message, built from the event's name: "first"
    // gives "first failed".
    EXPECT_TRUE(trace.Has("Dispatcher Exception: first failed"));
    EXPECT_EQ(d.obj()->handled.load(), 1);
    EXPECT_EQ(d.obj()->handledOn.load(), Core::GetCurrentThreadId()); // where the event ran
    std::uint32_t code;
    EXPECT_FALSE(d->WaitFor(0, code)); // still alive
}

namespace {
std::atomic<int> g_reraiseCalls{0};
void AskToReraise(IQblDispatcherThread*, const std::exception&, bool& reraise) {
    ++g_reraiseCalls;
    reraise = true;
}
} // namespace

TEST(DispatcherThread, AskingToReraiseEndsTheDispatcherWhichKeepsTheException) {
    // Reset so that repeating the test in the same process starts from zero.
    g_reraiseCalls = 0;
    TJournal journal;
    TDispatcher d(true);
    d.obj()->OnDispatchException = &AskToReraise;
    std::thread worker([&] {
        d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "fatal", true)).get());
        d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "never")).get());
    });
    worker.join();
    d->Resume();
    std::uint32_t code;
    // Nothing else pumps here, so "fatal" can run only if this wait itself serves the calls sent
    // to the main thread.
    ASSERT_TRUE(d->WaitFor(5000, code));
    EXPECT_EQ(g_reraiseCalls.load(), 1);
    EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"fatal"}));
    ASSERT_TRUE(d->GetExceptionRaised());
    // Rethrowing the kept exception shows that its original type survived the end of the thread.
    EXPECT_THROW(std::rethrow_exception(d->GetExceptObj()), Rtl::EConvertError);
}

TEST(DispatcherThread, TerminateLeavesTheRestQueuedUntilTheDispatcherGoes) {
    TJournal journal;
    int before = g_eventsFreed;
    {
        TDispatcher d(true);
        std::thread worker([&] {
            // Each temporary reference ends with its statement, so afterwards the queue alone
            // keeps the events alive.
            for (const char* name : {"a", "b", "c"}) d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, name)).get());
        });
        worker.join();
        d->Resume();
        // The first event waits for the main thread; terminate before serving it (so no pumping here).
        auto until = std::chrono::steady_clock::now() + 5s;
        // The count falls from 3 to 2 once "a" has been taken off the queue, and the pending call
        // shows that the dispatcher has sent it to this thread.
        while (!(d->GetEventCount() == 2 && Core::hasPending()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(Core::hasPending());
        d->Terminate();
        Core::processPending(); // the current event finishes
        std::uint32_t code;
        ASSERT_TRUE(d->WaitFor(5000, code));
        EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"a"}));
        EXPECT_EQ(d->GetEventCount(), 2);
        // Only "a" has been freed; "b" and "c" still belong to the queue.
        EXPECT_EQ(g_eventsFreed, before + 1);
    }
    EXPECT_EQ(g_eventsFreed, before + 3); // released with the queue, never run
    EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"a"}));
}

TEST(DispatcherThread, ClearEventsDropsTheQueueWithoutRunningIt) {
    TJournal journal;
    TDispatcher d(true);
    std::thread([&] {
        d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "x")).get());
        d->AddEvent(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "y")).get());
    }).join();
    d->ClearEvents();
    EXPECT_EQ(d->GetEventCount(), 0);
    d->Resume();
    Core::pumpUntil([] { return false; }, 10);
    // An empty journal proves more than that nothing ran: TNoteEvent::Clear would have left "clear
    // x", so dropping the queue does not call Clear either.
    EXPECT_TRUE(journal.Ran().empty());
}

TEST(EventQueues, HandOutThreadEventsInOrderAndRefuseWhenEmpty) {
    TJournal journal;
    // This queue is freed by hand below, while the list queue further down is held by an interface
    // reference.
    auto* queue = Rtl::New<TQblEventQueue>(2);
    Rtl::Intf<IQblThreadEvent> a = Rtl::New<TNoteEvent>(journal, "a"), b = Rtl::New<TNoteEvent>(journal, "b");
    queue->Enqueue(a.get());
    queue->Enqueue(b.get());
    EXPECT_EQ(queue->DequeueEvent(), a);
    EXPECT_EQ(queue->DequeueEvent(), b);
    try {
        queue->DequeueEvent();
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Queue is empty!\r\nMethod: Dequeue");
    }
    queue->Free();

    Rtl::Intf<Rtl::IInterface> listQueueRef;
    auto* list = Rtl::New<TInterfaceListQueue>();
    listQueueRef = static_cast<Rtl::TInterfacedObject*>(list);
    list->EnQueue(a.get());
    list->EnQueue(b.get());
    EXPECT_EQ(list->DeQueue(), a);
    EXPECT_EQ(list->DeQueue(), b);
    // The list queue reports emptiness with another exception type than the event queue above.
    EXPECT_THROW(list->DeQueue(), Rtl::EListError);
}

TEST(EventQueues, TheEventListClearsEveryEventBeforeEmptying) {
    TJournal journal;
    Rtl::Intf<Rtl::IInterface> ref;
    auto* list = Rtl::New<TQblThreadEventList>();
    ref = static_cast<Rtl::TInterfacedObject*>(list);
    list->Add(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "p")).get());
    list->Add(Rtl::Intf<IQblThreadEvent>(Rtl::New<TNoteEvent>(journal, "q")).get());
    list->ClearItems();
    // The entries show that Clear was called on both events, in list order, and that neither was
    // dispatched.
    EXPECT_EQ(journal.Ran(), (std::vector<std::string>{"clear p", "clear q"}));
    EXPECT_EQ(list->Count(), 0);
}

namespace {
class TSlowSquare : public TQblFutureThread {
    TN_CLASS(TSlowSquare, TQblFutureThread)
public:
    TSlowSquare(int n, bool fail) : TQblFutureThread(true, "Future"), FN(n), FFail(fail) {}
    std::atomic<int> evaluations{0};
    // Holds Evaluate back until the test sets it, which makes "not finished yet" a state the test
    // can check without racing the computation.
    Core::THandle gate = Core::CreateEvent(true, false);
    // Evaluate must be past the gate by now, because this body runs before the base class
    // destructor.
    ~TSlowSquare() override { Core::CloseHandle(gate); }

protected:
    Rtl::Variant Evaluate() override {
        ++evaluations;
        // The result is ignored: if the gate is never set, the computation goes on after the
        // time-out instead of hanging the test.
        Core::WaitForSingleObject(gate, 5000);
        if (FFail) throw std::domain_error("no square");
        return Rtl::Variant(FN * FN);
    }

private:
    int FN;
    bool FFail;
};
} // namespace

TEST(FutureThread, GetValueWaitsForTheComputationAndGivesItToEveryCaller) {
    // The plain pointer is there to reach the gate and the counter; the interface reference below
    // owns the object.
    auto* obj = Rtl::New<TSlowSquare>(7, false);
    Rtl::Intf<IQblFutureThread> f = obj;
    f->SetTimeout(250);
    EXPECT_EQ(f->GetTimeout(), 250u);
    EXPECT_FALSE(f->GetDispatcher());
    f->Resume();
    std::atomic<bool> got{false};
    std::thread reader([&] {
        Rtl::Variant v = f->GetValue();
        got = v.AsInteger() == 49;
    });
    std::this_thread::sleep_for(10ms);
    // Cannot be true yet, however slow the machine, because the gate is still closed.
    EXPECT_FALSE(got.load());
    Core::SetEvent(obj->gate);
    reader.join();
    EXPECT_TRUE(got.load());
    // A second call from another thread gets the same 7 * 7 = 49, and the counter below shows that
    // it was not computed again.
    EXPECT_EQ(f->GetValue().AsInteger(), 49);
    EXPECT_EQ(obj->evaluations.load(), 1);
}

TEST(FutureThread, AFailedComputationRaisesInGetValue) {
    auto* obj = Rtl::New<TSlowSquare>(3, true);
    Rtl::Intf<IQblFutureThread> f = obj;
    // Opened before the thread starts, so Evaluate goes straight on to its exception.
    Core::SetEvent(obj->gate);
    f->Resume();
    EXPECT_THROW(f->GetValue(), std::domain_error);
    // Asked twice because the failure has to be kept and raised for later callers too, not used up
    // by the first.
    EXPECT_THROW(f->GetValue(), std::domain_error);
}

TEST(DispatcherAwareThread, CarriesItsDispatcher) {
    TDispatcher d(true);
    Rtl::Intf<IQblDispatcherAwareThread> t = Rtl::New<TQblDispatcherAwareThread>(true, "Aware");
    t->SetDispatcher(d.d.get());
    EXPECT_EQ(t->GetDispatcher(), d.d);
    // Seen only through the more general interface, the thread must still reveal that it is
    // dispatcher-aware.
    Rtl::Intf<IQblSafeThread> asSafe = t;
    EXPECT_TRUE(Rtl::Supports<IQblDispatcherAwareThread>(asSafe));
    t->SetDispatcher(nullptr);
    EXPECT_FALSE(t->GetDispatcher());
}
