// The service scripts' interpreter: a 10^6-turn loop (target: within 0.5 s), and R&D commands to the plate
// simulator sent from a script (Ctrl.CtrlDcMotors.GetPosition with its response) beside the same commands sent
// from C++ through the script class (target: the script at 0.8 of C++'s rate or better).

#include "ServiceInstrument.h"
#include "platform/rtl/Object.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/scripting/CompositeRoot.h"
#include "service/workbench/scripting/ScriptEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace CommandWorkbench;

void BM_ScriptLoopOfAMillionTurns(benchmark::State& state) {
    Scripting::TScriptEngine e;
    e.Load("Bench", "var s, i;\nbegin s := 0; for i := 1 to 1000000 do s := s + 1; end.");
    for (auto _ : state) {
        e.Run();
        if (std::get<std::int32_t>(e.Global("s")) != 1000000) state.SkipWithError("wrong sum");
    }
}
BENCHMARK(BM_ScriptLoopOfAMillionTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shared access object online on the simulator, which answers GetPosition of the motors controller.
void Instrument() { static PlateSimulator::ServiceInstrument instrument({"--rnd", "2 1051 0 0 5\\n6"}); }

constexpr int kCommands = 20;

// Blocks of C++ and script commands in turn, so that both see the same load: the counters are both rates and the
// script's rate over C++'s.
void BM_CommandsFromAScriptBesideCpp(benchmark::State& state) {
    Instrument();
    TCtrlDcMotors motors;
    TCompositeRoot* root = Rtl::New<TCompositeRoot>();
    {
        Scripting::TScriptEngine e;
        Scripting::AddObjectTree(e, *root);
        Scripting::AddWorkbenchRoutines(e);
        e.Load("Bench", "var Sum;\nprocedure Go(N);\nvar i, r;\nbegin for i := 1 to N do begin "
                        "Ctrl.CtrlDcMotors.GetPosition(MAXMotor, r, 5); Sum := Sum + r.CurrentPosition; end; end;\n"
                        "begin Sum := 0; end.");
        e.Run();
        using Clock = std::chrono::steady_clock;
        Clock::duration cpp{}, script{};
        for (auto _ : state) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kCommands; ++i) {
                Rtl::TPersistent* resp = nullptr;
                motors.Call("GetPosition", {0}, resp, 5);
                if (!resp) state.SkipWithError("no reply");
                resp->Free();
            }
            const auto t1 = Clock::now();
            e.CallRoutine("Go", {std::int32_t(kCommands)});
            script += Clock::now() - t1;
            cpp += t1 - t0;
        }
        if (std::get<std::int32_t>(e.Global("Sum")) != 5 * kCommands * static_cast<std::int32_t>(state.iterations()))
            state.SkipWithError("wrong replies");
        const double n = static_cast<double>(state.iterations() * kCommands);
        const double cppRate = n / std::chrono::duration<double>(cpp).count();
        const double scriptRate = n / std::chrono::duration<double>(script).count();
        state.counters["cpp_per_s"] = cppRate;
        state.counters["script_per_s"] = scriptRate;
        state.counters["script_over_cpp"] = scriptRate / cppRate;
    }
    root->Free();
}
BENCHMARK(BM_CommandsFromAScriptBesideCpp)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
