// Service traces: the instrument tracer written from 4 threads into a 10,000-slot ring (aim: at least 20,000
// entries/s), a viewer counting a full ring of three-chunk messages and filling its page (aim: within 100 ms),
// and one scroll step of that viewer, painted (aim: within 16 ms). Real files in a private temporary folder; its
// own main: QApplication first, on the offscreen platform.

#include "platform/core/MainLoop.h"
#include "service/framework/trace/TraceGeneral.h"
#include "service/framework/trace/WindowMessages.h"
#include "service/framework/trace/backend/Tracers.h"
#include "service/framework/trace/views/TraceViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int RingSlots = 10000;
std::string Folder;

std::string NewRing(const std::string& name) {
    const std::string file = (fs::path(Folder) / name).string();
    TraceKit::TTraceFile f;
    if (!TraceKit::CreateTraceFile(f, file, RingSlots)) std::abort();
    return file;
}

// Each iteration 4 threads write 500 one-record entries each, as the instrument access traces its commands.
void BM_AddTraceEntryFourThreads(benchmark::State& state) {
    constexpr int Threads = 4, PerThread = 500;
    TraceBackend::TInstrumentTracer tracer;
    tracer.SetTraceFileLocation(NewRing("tracer.log"));
    const std::string text = "SEND: GETSTATUS BLOCK 60.0 LID 105.0 DRAWER CLOSED";
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < PerThread; ++i) tracer.AddTraceEntry(46000.5, text, "IOSystem", 50);
            });
        for (auto& th : threads) th.join();
    }
    state.SetItemsProcessed(state.iterations() * Threads * PerThread);
}
BENCHMARK(BM_AddTraceEntryFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10,000-slot ring gone round once with 250-character messages (three records each): its oldest messages lost
// their heads, so the count walks every slot.
std::string FullRingOfThreeChunkMessages() {
    static const std::string file = [] {
        const std::string name = NewRing("viewer.log");
        TraceKit::TLocalTrace writer;
        writer.SetFileName(name);
        if (!writer.OpenTraceFile()) std::abort();
        for (int i = 0; i < RingSlots / 3 + 100; ++i)
            writer.WriteMsg(2, 3, 50, 46000.5 + i / 86400.0,
                            "message " + std::to_string(i) + " " + std::string(235, 'a' + i % 26), "bench", "IOSystem");
        return name;
    }();
    return file;
}

std::unique_ptr<TraceScreens::TTraceViewer> Viewer(const std::string& file) {
    auto v = std::make_unique<TraceScreens::TTraceViewer>();
    v->OnError = [](const std::string&) { std::abort(); };
    v->Widget()->resize(900, 500);
    v->Widget()->show();
    v->SetFileName(file);
    return v;
}

// Opening the file: the count of the whole ring and the first page.
void BM_CountFullRingAndFillPage(benchmark::State& state) {
    auto v = Viewer(FullRingOfThreeChunkMessages());
    for (auto _ : state) {
        v->SetActive(true);
        benchmark::DoNotOptimize(v->Maximum());
        state.PauseTiming();
        v->SetActive(false);
        state.ResumeTiming();
    }
    v->SetActive(true);
    state.counters["entries"] = v->Maximum();
}
BENCHMARK(BM_CountFullRingAndFillPage)->Unit(benchmark::kMillisecond);

// One step down (the Down key, the wheel's notch), the page refilled and painted.
void BM_ScrollStep(benchmark::State& state) {
    auto v = Viewer(FullRingOfThreeChunkMessages());
    v->SetActive(true);
    QWidget* w = v->Widget();
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    const int last = v->Maximum() - 1;
    int position = 0;
    for (auto _ : state) {
        position = position < last ? position + 1 : 0;
        v->NewPosition(position);
        QPainter p(&image);
        w->render(&p);
        benchmark::DoNotOptimize(image.bits());
    }
    if (v->Cell(TraceScreens::tcText, 1).rfind("message ", 0) != 0) state.SkipWithError("no message shown");
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Core::setMainThread();
    std::string pattern = (fs::temp_directory_path() / "trace-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    Folder = pattern;
    TraceKit::SetBusFolder((fs::path(Folder) / "bus").string());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TraceKit::SetBusFolder("");
    std::error_code ec;
    fs::remove_all(Folder, ec);
    return 0;
}
