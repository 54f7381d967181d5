// The endpoint genotyping analysis of a 384-well made run calculated end to end through the real library: data
// preparation (the program's readings fetched, peaks and baselines), the standards check, the calculator's input,
// the calculator with the library, the output taken into the samples and the statistics. Beside it the library's
// share alone: the algorithm object called with the same 384 samples. Each iteration has an experiment of its
// own, made while the clock stands, so the calculator never answers from the results it keeps.
#include "analysis/endpointgeno/DLLEndPointGenotypingAlgorithm.h"
#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/endpointgeno/intEndPointGenotypingAlgorithm.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/GenotypeRuns.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace AnalysisKit;
using namespace EndpointGenoModel;

constexpr std::int32_t Wells = 384;
constexpr std::int32_t Cycles = 40;

// The calculation step itself, on the benchmark's thread.
struct TOpenAnalysis : TEndptGenoAnalysis {
    using TEndptGenoAnalysis::DoCalculate;
};

// Sets up the services that a benchmark needs and takes them down again. Members are destroyed in
// reverse order, so the interface pointers are released before the harness.
struct TFramework {
    TFramework() {
        Core::setMainThread();
        // Both benchmarks in this process make a framework of their own, so the bridge is reset
        // here as well as at the end, and neither starts with the other's.
        ResetMathBridgeForTests();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        // Packages are switched on just for registering and fetching the math bridge, and off
        // again before the genotyping service is loaded.
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        Harness.Load("KORAL_EndptGenoService");
        Harness.Manager->AfterLoad();
        TKitRun::ProgramCount = 1;
    }
    ~TFramework() {
        // The bridge reference is dropped first, then the genotyping library is released, and the
        // bridge is reset last. The harness is still alive during all three.
        Bridge = nullptr;
        TEndPointGenotypingDLL::Release();
        ResetMathBridgeForTests();
    }
    TnTest::TServiceHarness Harness;
    Rtl::Intf<IEMExpModelService> Service;
    Rtl::Intf<IMatLabService> Bridge;
};

// Three clusters of 120 and 24 negatives; the first sample of each cluster a standard, two negative controls.
const TnTest::TGenotypeRun& Run() {
    // Made once and shared, so both benchmarks work on the same values. The counts must add up to
    // Wells: 3 * 120 + 24 = 384.
    static const TnTest::TGenotypeRun run = TnTest::MakeGenotypeRun({{12, 120, 0.9}, {45, 120, 0.7}, {77, 120, 0.85}}, 24);
    return run;
}

// A quantification run of 40 cycles: a flat background, then the end point.
Intf<IEMRoot> MakeExperiment(IEMExpModelService* service) {
    const TnTest::TGenotypeRun& run = Run();
    Intf<IEMRoot> root = service->CreateObject("AnlsKitExperiment", nullptr, "Bench");
    auto* e = ObjectOf<TKitExperiment>(root);
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(Wells);
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(Wells, 3);
    // Cycle numbers start at 1, whereas programs, samples and channels count from 0. One
    // experiment gets 40 * 384 * 3 = 46,080 readings.
    for (std::int32_t c = 1; c <= Cycles; ++c) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = static_cast<std::uint32_t>(c);
        for (std::int32_t p = 0; p < Wells; ++p)
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = static_cast<std::uint32_t>(p);
                reading->Channel = ch;
                // Channels 0 and 1 carry the two coordinates of the sample; channel 2 stays at its
                // background throughout.
                const double end = ch == 0 ? run.X[static_cast<std::size_t>(p)] : (ch == 1 ? run.Y[static_cast<std::size_t>(p)] : 0);
                // For channel 1 with an end value of 0.5, cycles 1 to 39 read 301 and cycle 40
                // reads 301.5.
                reading->Fluor = 300.0 + ch + (c == Cycles ? end : 0.0);
                cycle->AddAcquisition(reading);
            }
        acquisitions->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 0;
    const char* genotypes[] = {"wt/wt", "wt/mut", "mut/mut"};
    for (std::int32_t p = 0; p < Wells; ++p) {
        const int truth = run.Truth[static_cast<std::size_t>(p)];
        // A standard is a sample whose cluster differs from that of the sample before it. This
        // relies on each cluster being one unbroken block; with blocks of 120, the standards are
        // samples 0, 120 and 240.
        const bool first = truth < 4 && (p == 0 || run.Truth[static_cast<std::size_t>(p) - 1] != truth);
        // Only the last two samples, 382 and 383, can become negative controls. The other
        // negatives keep the properties they were created with.
        const bool control = truth == 4 && p >= Wells - 2;
        if (!first && !control) continue;
        Intf<ISampleInfo> info = e->GetAnlsAndSampleInfo()->GetSampleInfo(p);
        Rtl::As<AnalysisModel::IGroupingSampleTypeProperty>(info->PropertyByType("EndPt Sample Type", -1))
            ->SetSampleType(first ? AnalysisModel::mstMeltStd : AnalysisModel::mstNegControl);
        // Controls get no genotype. Truth runs from 1 to 3 for the clusters, so truth 2 picks
        // entry 1, "wt/mut".
        if (first)
            Rtl::As<AnalysisModel::IGenotypeSampleProperty>(info->PropertyByType("EndPt Genotype", -1))
                ->SetText(genotypes[truth - 1]);
    }
    return root;
}

// The setup is completed before AddAnalysis receives it. The returned pointer is a plain one and
// is used only while the experiment is held.
TEndptGenoAnalysis* AddAnalysis(TKitExperiment* e) {
    Intf<IEndptGenoSetup> setup = Rtl::As<IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    // Numerators 0 and 1 match the two channels that MakeExperiment gives end values.
    setup->GetWtChannelRatio()->SetNumeratorIndex(0);
    setup->GetMutChannelRatio()->SetNumeratorIndex(1);
    return ObjectOf<TEndptGenoAnalysis>(e->AddAnalysis(Schema()->FindObjectClass("EndPtGenotyping").get(), setup.get()));
}

void BM_AnalysisEndToEnd(benchmark::State& state) {
    TFramework f;
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = MakeExperiment(f.Service.get());
        TEndptGenoAnalysis* a = AddAnalysis(ObjectOf<TKitExperiment>(root));
        state.ResumeTiming();
        // The data must be initialized before the calculation. The member pointer on the next line
        // is named through TOpenAnalysis, whose using declaration makes the step reachable, yet
        // its type belongs to the base class, so it works on this object without a cast.
        a->InitializeData();
        (a->*(&TOpenAnalysis::DoCalculate))();
        benchmark::DoNotOptimize(a->GetEndptGenoSample(Wells - 1)->GetCall());
        state.PauseTiming();
        // Sample 0 is the "wt/wt" standard, so any other call means the calculation went wrong.
        // The check runs with the clock stopped.
        if (a->GetEndptGenoSample(0)->GetCall() != epgcWT) state.SkipWithError("the first standard is not called X");
        // Lets go of the experiment while the clock is stopped, so its release is not measured;
        // the analysis pointer is not used after this.
        root = nullptr;
        state.ResumeTiming();
    }
}
// A fixed count keeps the untimed work bounded, as each iteration builds a whole experiment.
BENCHMARK(BM_AnalysisEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(40);

// The library's share: the algorithm object with the 384 samples the analysis hands over.
void BM_LibraryOnly(benchmark::State& state) {
    TFramework f;
    const TnTest::TGenotypeRun& run = Run();
    TtcFloatMatrix fluors, baselines;
    fluors.SetLength(Wells);
    baselines.SetLength(Wells);
    auto* groups = Rtl::New<TIntegerList>();
    // This reference keeps the list alive, while the plain pointer is used to fill it.
    Intf<IIntegerList> classes(static_cast<IIntegerList*>(groups));
    // Position in the list is the sample number and the classes repeat, so the list must neither
    // sort its values nor drop duplicates.
    groups->SetSorted(false);
    groups->SetDuplicates(Rtl::dupAccept);
    Rtl::TOwned<Rtl::TStringList> names = Rtl::NewOwned<Rtl::TStringList>();
    for (std::int32_t p = 0; p < Wells; ++p) {
        const std::vector<double> xy = {run.X[static_cast<std::size_t>(p)], run.Y[static_cast<std::size_t>(p)]};
        fluors[p] = TtcDoubleArray::FromSpan(std::span<const double>(xy));
        // The end values go in without the 300 background that the made run has, hence baselines
        // of zero.
        const std::vector<double> zero = {0, 0};
        baselines[p] = TtcDoubleArray::FromSpan(std::span<const double>(zero));
        const int truth = run.Truth[static_cast<std::size_t>(p)];
        // The same choice of standards and controls as in MakeExperiment; the two must change
        // together for the timings to stay comparable.
        const bool first = truth < 4 && (p == 0 || run.Truth[static_cast<std::size_t>(p) - 1] != truth);
        // Classes 1 to 3 mark a cluster's standard, 4 a negative control and 0 any other sample:
        // sample 0 gives 1, sample 1 gives 0 and sample 383 gives 4.
        groups->AddInteger(first ? truth : (truth == 4 && p >= Wells - 2 ? 4 : 0));
        char name[16];
        std::snprintf(name, sizeof name, "S%d", static_cast<int>(p));
        names->Add(name);
    }
    for (auto _ : state) {
        // A fresh object for each iteration, so creating it and handing over the inputs count
        // towards the time.
        Intf<IEndPointGenotypingAlgorithm> algorithm =
            Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
        algorithm->SetEPFlors(fluors);
        algorithm->SetBaseline(baselines);
        algorithm->SetReagent(rVeltra);
        algorithm->SetStdClass(classes.get());
        algorithm->SetSampleNames(names.get());
        algorithm->SetMaxSamples(Wells);
        if (!algorithm->Calculate()) state.SkipWithError(algorithm->GetErrorMessage().c_str());
        benchmark::DoNotOptimize(algorithm->GetCall().size());
    }
}
BENCHMARK(BM_LibraryOnly)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

BENCHMARK_MAIN();
