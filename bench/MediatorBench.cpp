// Notify(name, value) from a worker thread to an item's handler on the main loop: how many notifications per
// second reach the handler, in order.

#include "service/framework/mediators/Subject.h"

#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Next is both the value expected and the number handled. It advances on a mismatch too: 0, 2, 1
// clears InOrder yet ends at 3, so the waiting loop still finishes.
struct TCounter {
    std::int64_t Next = 0;
    bool InOrder = true;
    void Update(const std::string&, Rtl::Variant& value) {
        if (value.AsInt64() != Next) InOrder = false;
        ++Next;
    }
};

void BM_NotifyFromWorkerToMainLoop(benchmark::State& state) {
    Core::setMainThread();
    const std::int64_t count = state.range(0);
    MediatorKit::TModelGUIMediator mediator;
    TCounter counter;
    mediator.Observers()->Add()->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TCounter::Update>(&counter);
    MediatorKit::TSubject subject;
    subject.Attach(mediator.Observers());
    for (auto _ : state) {
        // Assigned in place: the handler is bound to this object's address, so it has to stay the
        // same object throughout.
        counter = TCounter{};
        std::thread worker([&] {
            for (std::int64_t i = 0; i < count; ++i) subject.Notify("Value", Rtl::Variant(static_cast<long long>(i)));
        });
        while (counter.Next < count) Core::pumpUntil([&] { return counter.Next >= count; }, 1000);
        // The worker uses the subject and count by reference, so it is joined before the next pass
        // resets the counter.
        worker.join();
        if (!counter.InOrder) state.SkipWithError("notifications out of order");
    }
    subject.Detach(mediator.Observers());
    state.SetItemsProcessed(state.iterations() * count);
}

// Real time, because the work is shared between two threads and the main thread's CPU time would
// miss the worker's part.
BENCHMARK(BM_NotifyFromWorkerToMainLoop)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
