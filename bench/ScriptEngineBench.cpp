// The service scripts' interpreter: a 10^6-turn loop (target: within 0.5 s), and R&D commands to the plate
// simulator sent from a script (Ctrl.CtrlDcMotors.GetPosition with its response) beside the same commands sent
// from C++ through the script class (target: the script at 0.8 of C++'s rate or better).

#include "PlateSimulator.h"
#include "platform/rtl/Object.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/scripting/CompositeRoot.h"
#include "service/workbench/scripting/ScriptEngine.h"

#include <benchmark/benchmark.h>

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
class Instrument : public PlateSimulator::Simulator {
public:
    Instrument() : Simulator({"--rnd", "2 1051 0 0 5\\n6"}) {
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        for (int i = 0; i < 2000 && !Access->IsOnline(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Access->IsOnline()) throw std::runtime_error("the instrument did not come online");
    }
    ~Instrument() { Access->SetActive(false); }
    static Instrument& Get() {
        static Instrument instrument;
        return instrument;
    }
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
};

constexpr int kCommands = 50;

void BM_CommandsFromCpp(benchmark::State& state) {
    Instrument::Get();
    TCtrlDcMotors motors;
    for (auto _ : state) {
        for (int i = 0; i < kCommands; ++i) {
            Rtl::TPersistent* resp = nullptr;
            motors.Call("GetPosition", {0}, resp, 5);
            if (!resp) state.SkipWithError("no reply");
            resp->Free();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_CommandsFromCpp)->UseRealTime()->MinTime(1.0);

void BM_CommandsFromAScript(benchmark::State& state) {
    Instrument::Get();
    TCompositeRoot* root = Rtl::New<TCompositeRoot>();
    {
        Scripting::TScriptEngine e;
        Scripting::AddObjectTree(e, *root);
        Scripting::AddWorkbenchRoutines(e);
        e.Load("Bench", "var Sum;\nprocedure Go(N);\nvar i, r;\nbegin for i := 1 to N do begin "
                        "Ctrl.CtrlDcMotors.GetPosition(MAXMotor, r, 5); Sum := Sum + r.CurrentPosition; end; end;\n"
                        "begin Sum := 0; end.");
        e.Run();
        for (auto _ : state) e.CallRoutine("Go", {std::int32_t(kCommands)});
        if (std::get<std::int32_t>(e.Global("Sum")) != 5 * kCommands * static_cast<std::int32_t>(state.iterations()))
            state.SkipWithError("wrong replies");
    }
    root->Free();
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_CommandsFromAScript)->UseRealTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
