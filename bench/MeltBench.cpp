// Melt calculation: a "MeltSmoothCalculator" request for 384 wells x 151 temperatures from a floating-point
// acquisition store, sorted and smoothed to 128 points by the melt smoother library (a new calculator each time),
// and the same request served from the stored results.
#include "analysis/framework/DLLMeltSmootherAlgorithm.h"
#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace BaseModel;
using namespace AnalysisModel;

// Sets the size of the synthetic store and the SampleInfo count, and Smoothed compares the
// output's count with it, so all three stay in step.
constexpr std::int32_t Wells = 384;
constexpr std::int32_t Readings = 151;

struct TMeltFixture {
    TMeltFixture() {
        // Loading order matters for what follows: the schema and the model service are loaded,
        // AfterLoad runs, and only then are the math bridge and the experiment made from them.
        Core::setMainThread();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        Harness.Manager->AfterLoad();
        ResetMathBridgeForTests();
        // Package use is on only while the library is registered and MathBridge() is called, and
        // is off again before the experiment is created. The reset just before drops the bridge
        // state of an earlier fixture, as both benchmarks build one in the same process.
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        AnalysisKit::RegisterKitSampleAnalysisTypes();
        Experiment = Service->CreateObject("AnlsKitExperiment", nullptr, "Bench melt");
        E = dynamic_cast<AnalysisKit::TKitExperiment*>(Experiment->GetObject());
        E->GetAnlsAndSampleInfo()->SetSampleInfoCount(Wells);
        Rtl::Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Rtl::Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(Wells, 1);
        // One cycle per temperature, holding a reading for each well. CycleNo counts from 1, while
        // ProgramNo and SampleNo count from 0.
        for (std::int32_t j = 0; j < Readings; ++j) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(j + 1);
            // Steps of 0.2 degrees from 60 at j = 0 to 90 at j = 150.
            const double t = 60 + 0.2 * j;
            for (std::int32_t p = 0; p < Wells; ++p) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = static_cast<std::uint32_t>(p);
                reading->Temperature = t;
                // A falling sigmoid of height 1000 on a background of 50, with a ripple of at most
                // 1 whose phase differs by well. The midpoint moves by 0.01 degrees per well, from
                // 75 in well 0 to 78.83 in well 383; well 0 reads about 550 at 75 degrees.
                reading->Fluor = 1000 / (1 + std::exp((t - 75 - 0.01 * p) / 1.2)) + 50 + std::sin(7 * t + p);
                cycle->AddAcquisition(reading);
            }
            acquisitions->AddCycle(cycle, false);
        }
        // The filled store is handed to the run before the analysis is added, and program 0, the
        // one its cycles carry, is the one the setup selects below.
        E->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        E->Run()->CompletedProgramNo = 1;
        Rtl::Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        A = dynamic_cast<AnalysisKit::TKitChannelAnalysis*>(Rtl::As<IEMRoot>(Analysis)->GetObject());
    }
    // Lets go in reverse order of building: the analysis before its experiment, both before their
    // types are unregistered, and the bridge reference before the bridge is reset. E and A point
    // into the released objects and must not be used after the first two lines. Harness is the
    // first member, so it is destroyed last.
    ~TMeltFixture() {
        Analysis = nullptr;
        Experiment = nullptr;
        AnalysisKit::UnregisterKitSampleAnalysisTypes();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // The analysis fills the input first; the point count and sensitivity are set afterwards so
    // that they hold whatever it put there. The 128 must agree with the size tested in Smoothed.
    Rtl::Intf<ICalcInput> Request(Rtl::Intf<ICalculator>& calculator) {
        Rtl::Intf<ICalcInput> input = calculator->CreateInput();
        A->SetCalcInputs(input.get());
        Rtl::As<ISmoothInput>(input)->SetNumPoints(128);
        Rtl::As<ISmoothInput>(input)->SetSensitivity(2);
        return input;
    }
    static Rtl::Intf<ICalculator> NewCalculator() {
        return Rtl::Intf<ICalculator>(static_cast<ICalculator*>(Rtl::New<TMeltSmoothCalculator>()));
    }
    TnTest::TServiceHarness Harness;
    Rtl::Intf<IEMExpModelService> Service;
    Rtl::Intf<IMatLabService> Bridge;
    Rtl::Intf<IEMRoot> Experiment;
    AnalysisKit::TKitExperiment* E = nullptr;
    Rtl::Intf<ICoreAnalysis> Analysis;
    AnalysisKit::TKitChannelAnalysis* A = nullptr;
};

// False for a null output, for one without ISmoothOutput, and for a wrong well count or curve
// length, so a failed calculation can't pass as a fast one.
bool Smoothed(ICalcOutput* output) {
    Rtl::Intf<ISmoothOutput> out = output ? Rtl::Supports<ISmoothOutput>(Rtl::Intf<ICalcOutput>(output)) : nullptr;
    return out && out->Count() == Wells && out->GetMeltingTemps().size() == 128;
}

// The fixture is built outside the loop; the timed part covers creating the calculator, filling
// the input and calculating.
void BM_MeltSmooth384(benchmark::State& state) {
    TMeltFixture f;
    for (auto _ : state) {
        Rtl::Intf<ICalculator> calculator = TMeltFixture::NewCalculator();
        Rtl::Intf<ICalcInput> input = f.Request(calculator);
        if (!Smoothed(calculator->Calculate(input.get()).get())) state.SkipWithError("not smoothed");
    }
}
BENCHMARK(BM_MeltSmooth384)->Unit(benchmark::kMillisecond);

void BM_MeltSmoothStored384(benchmark::State& state) {
    TMeltFixture f;
    Rtl::Intf<ICalculator> calculator = TMeltFixture::NewCalculator();
    Rtl::Intf<ICalcInput> first = f.Request(calculator);
    // This untimed calculation leaves its results in the calculator that the loop reuses. The
    // loop's inputs are new objects but carry the same settings from Request.
    if (!Smoothed(calculator->Calculate(first.get()).get())) state.SkipWithError("not smoothed");
    for (auto _ : state) {
        Rtl::Intf<ICalcInput> input = f.Request(calculator);
        if (!Smoothed(calculator->Calculate(input.get()).get())) state.SkipWithError("not served");
    }
}
BENCHMARK(BM_MeltSmoothStored384)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
