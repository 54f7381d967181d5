// The "Abs Quant/2nd Derivative Max" analysis on a plate of 384 wells x 45 cycles with 24 standards, on the real
// libraries: the whole calculation (the calculators' kept results dropped before each run, so the curve check, the
// detector, the crossing-point finder and the standard-curve fit all run), the four library entries timed apart
// through their algorithm objects on the analysis's own matrices (the analysis's own time is the difference), and
// the recalculation after a standard's concentration changed, with the detector's results and the crossing points
// served from the calculators' caches. Aims: the time outside the four entries 3 ms, the recalculation 3 ms.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impQuantCalculators.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/absquant/intCPFinder.h"
#include "analysis/quantification/absquant/intPCRDetector.h"
#include "analysis/quantification/absquant/intQuantCurveValidate.h"
#include "analysis/quantification/quant/intStdCurveAlgorithm.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace AbsQuantModel;
using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace QuantModel;
using Rtl::Intf;

constexpr std::int32_t Wells = 384, Cycles = 45, StandardWells = 24;

// Well w crosses near cycle 16 + 14 (w mod 29) / 29 with an efficiency of 1.9.
double CpOf(std::int32_t w) { return 16 + 14.0 * static_cast<double>(w % 29) / 29; }
double Amplification(double c, std::int32_t w) {
    const double n = std::pow(1.9, c - CpOf(w));
    return 800 + 2 * c + 3000 * n / (1 + n) + 4 * std::sin(3.7 * c + static_cast<double>(w));
}

struct TPlate {
    TPlate() {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Load("KORAL_TN3AbsQuantService");
        ResetMathBridgeForTests();
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        Harness.Manager->AfterLoad();
        Experiment = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench quantification");
        E = dynamic_cast<TKitExperiment*>(Experiment->GetObject());
        WriteKitAmplification(E, Wells, Cycles, 0, [](std::int32_t s, std::int32_t a) { return Amplification(a + 1.0, s); });
        E->Run()->Programs[0]->Cycles = Cycles;
        // The first 24 wells are standards whose concentrations follow their crossing points.
        for (std::int32_t w = 0; w < StandardWells; ++w) {
            Intf<ISampleInfo> info = E->GetAnlsAndSampleInfo()->GetSampleInfo(w);
            Rtl::As<IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", 0))->SetSampleType(qsStandard);
            Concentration(w)->SetConcentration(1e6 * std::pow(1.9, 16 - CpOf(w)));
        }
        Intf<I2ndDerivativeSetup> setup =
            Rtl::As<I2ndDerivativeSetup>(BaseRuntime::Schema()->CreateObject("2ndDerivSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType(TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass(TTN3AbsQuantService::AnalysisName).get(),
                                  setup.get());
        A = dynamic_cast<TTN3AbsQuantAnalysis*>(Rtl::As<IEMRoot>(Analysis)->GetObject());
        A->Calculate(false);
        if (A->GetCalculationState() != csCalculated) throw std::runtime_error("the plate does not calculate");
        if (!A->GetStandardCurve()->GetIsValid()) throw std::runtime_error("the standards make no curve");
    }
    ~TPlate() {
        Analysis = nullptr;
        Experiment = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    Intf<IBaseQuantConcProperty> Concentration(std::int32_t w) {
        return Rtl::As<IBaseQuantConcProperty>(E->GetAnlsAndSampleInfo()->GetSampleInfo(w)->PropertyByType("Concentration", 0));
    }
    Intf<ICalculator> Calculator(const char* name) {
        return Rtl::As<ICalculatorMgrAware>(Intf<Rtl::IInterface>(static_cast<IEMExperiment*>(E)))
            ->GetCalculatorMgr()
            ->GetCalculator(name);
    }
    // The calculators' kept results go, so that the next calculation runs every library again.
    void DropResults() {
        for (const char* name : {"DetectorCalc", "2ndDerivCalc", "StdCurveCalc"}) {
            TCalculationStore& kept = dynamic_cast<TCalculator*>(Calculator(name).get())->Store();
            while (kept.GetDataCount() > 0) kept.Delete(0);
        }
    }
    TnTest::TServiceHarness Harness;
    Intf<IMatLabService> Bridge;
    Intf<IEMRoot> Experiment;
    TKitExperiment* E = nullptr;
    Intf<ICoreAnalysis> Analysis;
    TTN3AbsQuantAnalysis* A = nullptr;
};

TPlate& Plate() {
    static TPlate plate;
    return plate;
}

void Calculated(benchmark::State& state, TTN3AbsQuantAnalysis* a) {
    if (a->GetCalculationState() != csCalculated) state.SkipWithError("not calculated");
}

void BM_AbsQuantCalculate384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state) {
        state.PauseTiming();
        p.DropResults();
        p.A->InvalidateCalculation();
        state.ResumeTiming();
        p.A->Calculate(false);
        Calculated(state, p.A);
    }
}
BENCHMARK(BM_AbsQuantCalculate384)->Unit(benchmark::kMillisecond);

// The four entries on the matrices the crossing-point calculator gathered, the standards' Cps and concentrations
// as the curve has them.
struct TEntries {
    TEntries() {
        TPlate& p = Plate();
        auto* calculator = dynamic_cast<T2ndDerivCalculator*>(p.Calculator("2ndDerivCalc").get());
        CyclesM = calculator->Cycles();
        FluorsM = calculator->Fluors();
        Intf<IStdCurve> curve = p.A->GetStandardCurve();
        for (std::int32_t i = 0; i < curve->GetSampleCount(); ++i) {
            KnownCps.push_back(curve->GetStdCurveSample(i)->GetCp());
            KnownConcs.push_back(curve->GetStdCurveSample(i)->GetConcentration());
        }
        for (std::int32_t w = 0; w < Wells; ++w) Cps.push_back(p.A->GetQuantSample(w)->GetCp());
    }
    BaseRuntime::TtcFloatMatrix CyclesM, FluorsM;
    std::vector<double> KnownCps, KnownConcs, Cps;
};

void BM_AbsQuantLibraries384(benchmark::State& state) {
    Plate();
    static TEntries e;
    Intf<IQuantCurveValidate> check = Rtl::As<IQuantCurveValidate>(CreateAlgorithm("QuantCurveValidateAlgorithm"));
    Intf<IPCRDetector> detector = Rtl::As<IPCRDetector>(CreateAlgorithm("PCRDetectorAlgorithm"));
    Intf<ICpFinder> finder = Rtl::As<ICpFinder>(CreateAlgorithm("CrossingPointFinderAlgorithm"));
    Intf<IStdCurveAlgorithm> fit = Rtl::As<IStdCurveAlgorithm>(CreateAlgorithm("StdCurveAlgorithm"));
    for (auto _ : state) {
        check->SetCycles(e.CyclesM);
        check->SetFluors(e.FluorsM);
        if (!check->Calculate()) state.SkipWithError("curve check");
        detector->SetCycles(e.CyclesM);
        detector->SetFluors(e.FluorsM);
        detector->SetMachineType("TN 1.3");
        detector->SetMaxPossibleSamples(96);
        detector->SetHighConfidence(true);
        if (!detector->Calculate()) state.SkipWithError("detector");
        finder->SetCycles(e.CyclesM);
        finder->SetFluors(e.FluorsM);
        finder->SetCall(detector->GetCall());
        finder->SetEarly(detector->GetEarly());
        finder->SetMaxPossibleSamples(96);
        if (!finder->Calculate()) state.SkipWithError("crossing points");
        fit->SetMethod(scmNonLinear);
        fit->SetKnownCrossingPoints(e.KnownCps);
        fit->SetKnownConcentrations(e.KnownConcs);
        fit->SetCrossingPointsToCalculate(e.Cps);
        if (!fit->Calculate()) state.SkipWithError("fit");
    }
}
BENCHMARK(BM_AbsQuantLibraries384)->Unit(benchmark::kMillisecond);

// The crossing-point entry alone (the largest of the four).
void BM_AbsQuantCrossingPointEntry384(benchmark::State& state) {
    Plate();
    static TEntries e;
    Intf<IPCRDetector> detector = Rtl::As<IPCRDetector>(CreateAlgorithm("PCRDetectorAlgorithm"));
    detector->SetCycles(e.CyclesM);
    detector->SetFluors(e.FluorsM);
    detector->SetMachineType("TN 1.3");
    detector->SetMaxPossibleSamples(96);
    detector->SetHighConfidence(true);
    if (!detector->Calculate()) state.SkipWithError("detector");
    Intf<ICpFinder> finder = Rtl::As<ICpFinder>(CreateAlgorithm("CrossingPointFinderAlgorithm"));
    for (auto _ : state) {
        finder->SetCycles(e.CyclesM);
        finder->SetFluors(e.FluorsM);
        finder->SetCall(detector->GetCall());
        finder->SetEarly(detector->GetEarly());
        finder->SetMaxPossibleSamples(96);
        if (!finder->Calculate()) state.SkipWithError("crossing points");
    }
}
BENCHMARK(BM_AbsQuantCrossingPointEntry384)->Unit(benchmark::kMillisecond);

// A standard's concentration changed: the analysis calculates again, its detector results and crossing points
// from the calculators' caches, the curve fitted anew.
void BM_AbsQuantRecalcAfterConcentration384(benchmark::State& state) {
    TPlate& p = Plate();
    Intf<IBaseQuantConcProperty> conc = p.Concentration(3);
    const double original = conc->GetConcentration();
    bool up = false;
    for (auto _ : state) {
        state.PauseTiming();
        up = !up;
        conc->SetConcentration(original * (up ? 1.01 : 1.0));
        p.A->InvalidateCalculation();
        state.ResumeTiming();
        p.A->Calculate(false);
        Calculated(state, p.A);
    }
    conc->SetConcentration(original);
}
BENCHMARK(BM_AbsQuantRecalcAfterConcentration384)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
