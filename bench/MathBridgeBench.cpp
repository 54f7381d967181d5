// The matrix bridge and the calculators: a 384 x 45 x 6 cube converted to a run-time array and back (aim:
// within 10 ms), a result served from a calculation store of 1,000 entries (aim: within 1 ms), and the after-load
// merge of a calculator manager whose calculator holds 1,000 stored inputs (the duplicate walk over them).

#include "mathbridge/uMatLabUtils.h"
#include "model/samples/impCalculator.h"
#include "model/samples/impCalculatorMgr.h"

#include <benchmark/benchmark.h>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

void BM_CubeToMxArrayAndBack(benchmark::State& state) {
    TtcFloatCube cube;
    cube.SetLength(384);
    for (int i = 0; i < 384; ++i) {
        cube[i].SetLength(45);
        for (int j = 0; j < 45; ++j) {
            cube[i][j].SetLength(6);
            for (int k = 0; k < 6; ++k) cube[i][j][k] = i + j * 0.5 + k * 0.25;
        }
    }
    for (auto _ : state) {
        mxArray* a = MathBridge::uMatLabUtils::FloatCubeToMxArray(cube);
        TtcFloatCube back = MathBridge::uMatLabUtils::MxArrayToFloatCube(a);
        mxDestroyArray(a);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_CubeToMxArrayAndBack)->Unit(benchmark::kMillisecond);

// An input whose compare data are fixed: 96 sample positions, the program number telling inputs apart.
class TBenchInput : public TProgramCalcInput {
    TN_CLASS(TBenchInput, TProgramCalcInput)
public:
    bool ReadyToCalculate(std::string& message) override {
        message.clear();
        return true;
    }
    void GetCompareData() override {
        TCalcInput::GetCompareData();
        TPositions positions(96);
        for (int i = 0; i < 96; ++i) positions[static_cast<std::size_t>(i)] = i;
        SetComparePositions(positions, positions);
    }
};

class TBenchCalculator : public TProgramCalculator {
    TN_CLASS(TBenchCalculator, TProgramCalculator)
public:
    std::string RegistrationName() override { return "BenchCalculator"; }
    TCalcSaveState GetSaveState() override { return cssCacheStore; }
    std::string GetDataVersion() override { return "1"; }
    Intf<ICalcInput> CreateInput() override {
        return Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TBenchInput>()));
    }

protected:
    void DoCalculate(Intf<ICalcResults>& results) override {
        auto* r = Rtl::New<TSampleResults>();
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(r));
        r->SetPositions(SubsetPositions());
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        return Intf<ICalcOutput>(static_cast<ICalcOutput*>(Rtl::New<TCalcOutput>()));
    }
};
const Rtl::TClassRegistrar RegisterBenchCalculator(TBenchCalculator::StaticClass());
const Rtl::TClassAliasRegistrar AliasBenchCalculator(TBenchCalculator::StaticClass(), "BenchCalculator");

Intf<ICalcInput> ProgramInput(ICalculator* c, int program) {
    Intf<ICalcInput> input = c->CreateInput();
    Rtl::As<IProgramCalcInput>(input)->SetProgramNo(program);
    return input;
}

Intf<ICalculatorMgr> FilledManager(int entries) {
    Intf<ICalculatorMgr> m(static_cast<ICalculatorMgr*>(Rtl::New<TCalculatorMgr>()));
    Intf<ICalculator> c = m->GetCalculator("BenchCalculator");
    for (int p = 0; p < entries; ++p) c->Calculate(ProgramInput(c.get(), p).get());
    return m;
}

void BM_ResultFromAStoreOf1000(benchmark::State& state) {
    Intf<ICalculatorMgr> m = FilledManager(1000);
    Intf<ICalculator> c = m->GetCalculator("BenchCalculator");
    for (auto _ : state) {
        // The last entry stored: the reuse rule is asked of every stored input before it.
        Intf<ICalcOutput> out = c->Calculate(ProgramInput(c.get(), 999).get());
        benchmark::DoNotOptimize(out);
    }
    if (Rtl::As<ICalculatorImpl>(c)->GetData()->GetDataCount() != 1000) state.SkipWithError("the store grew");
}
BENCHMARK(BM_ResultFromAStoreOf1000)->Unit(benchmark::kMicrosecond);

void BM_AfterLoadMergeOf1000StoredInputs(benchmark::State& state) {
    Intf<ICalculatorMgr> m = FilledManager(1000);
    auto* manager = dynamic_cast<TCalculatorMgr*>(m.get());
    for (auto _ : state) manager->AfterLoad(nullptr, nullptr, 1);
    Intf<ICalculator> c = m->GetCalculator("BenchCalculator");
    if (Rtl::As<ICalculatorImpl>(c)->GetData()->GetDataCount() != 1000) state.SkipWithError("inputs were dropped");
}
BENCHMARK(BM_AfterLoadMergeOf1000StoredInputs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
