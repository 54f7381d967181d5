// R&D commands on the plate simulator from four threads: a command object's text sent as exe-run 1000
// (ExecuteCmd), its reply fetched by sequence id (GetRespStr), the header checked (ExtractCommonResp) and the
// values parsed into a typed response; beside it, in the same run, the raw exe-run round trips of the shared
// access object's connection handler that the controller-access benchmark measures.

#include "ServiceInstrument.h"
#include "service/workbench/commands/Command.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace CommandWorkbench;

// The shared access object online on the simulator, which answers command 7 of component 1 with three values.
PlateSimulator::ServiceInstrument& Instrument() {
    static PlateSimulator::ServiceInstrument instrument({"--rnd", "1 7 0 0 5\\n255\\nready"});
    return instrument;
}

class TBenchCmd : public TCommand {
    TN_CLASS(TBenchCmd, TCommand)
public:
    TBenchCmd() : TCommand(nullptr, 1, 7, "Bench") {}
};

class TBenchResp : public TCmdResp {
    TN_CLASS(TBenchResp, TCmdResp)
public:
    TBenchResp(const TExeRunRespRec& rec, const std::string& text) : TCmdResp(rec) {
        CXControls::StringManipulation::ExtractFix(text, "%d\n%d\n%s\n", {Count, State, Text});
    }
    std::int32_t Count = 0, State = 0;
    std::string Text;
};

void BM_RawExeRunRoundTrips(benchmark::State& state) {
    PlateSimulator::ServiceInstrument& in = Instrument();
    std::string reply;
    for (auto _ : state) {
        in.Basic->Handler().TransmitExeRunMessage(200, " ", reply, 5);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawExeRunRoundTrips)->Threads(4)->UseRealTime()->MinTime(1.0);

void BM_CommandRoundTrips(benchmark::State& state) {
    Instrument();
    TBenchCmd cmd;
    for (auto _ : state) {
        const std::int32_t seq = cmd.ExecuteCmd(7, "%d\n%d\n", {3, -20}, true);
        std::string text = GetRespStr(seq, 5);
        TExeRunRespRec rec;
        ExtractCommonResp(text, rec);
        TBenchResp resp(rec, text);
        if (resp.Count != 5) state.SkipWithError("wrong reply");
        benchmark::DoNotOptimize(resp.Text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommandRoundTrips)->Threads(4)->UseRealTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
