// The gene-scanning calculators on a plate of 384 melting curves of 512 points (two genotypes 2 degrees apart,
// seeded noise), sorted and smoothed (512 points) once as the pre-calculation leaves them: the normalisation between
// the windows the automatic normalisation found, the temperature shift at level 5, the automatic grouping, the
// difference curves against well 0, and the sameness test of two normalisation inputs. Each calculator is timed
// whole and its algorithm object apart on the same arrays (conversions and library entry): the calculator's own
// time is the difference. Aims for the own times: normalisation 20 ms, shift 10 ms, grouping 20 ms, difference
// curves 5 ms (no library), input sameness 5 ms.
// The gene-scanning analysis on the same plate: re-grouping after a user's edit within 100 ms of its own time (a
// new sensitivity grouped again from the cached shift; a manual "Negative" that rebuilds the positive/negative
// groups), and one sample's shifted curve after a window change, the chain run on demand. The libraries' share is
// the algorithm rows above.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/melt/MeltArrays.h"
#include "analysis/melting/scanning/DLLScanAlgorithms.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/impScanningAnalysis.h"
#include "analysis/melting/scanning/intScanAlgorithms.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace BaseModel;
using namespace AnalysisModel;
using namespace AnalysisKit;
using namespace ScanModel;
using MeltModel::ToTc;
using Rtl::Intf;

constexpr std::size_t Wells = 384;
constexpr std::size_t Points = 512;

// A concrete melt analysis made only for the bench. It supplies the sorted and smoothed data that
// the scanning calculators take as input, and its SetCalcInputs fills every calculator input the
// plate builds.
class TScanBenchMelt : public MeltModel::TEMBaseMeltAnalysis {
    TN_CLASS(TScanBenchMelt, MeltModel::TEMBaseMeltAnalysis)
public:
    // The sample class is named by string, so this text has to stay equal to the identifier given
    // for TScanBenchMeltSample in BenchIds.
    std::string GetSampleClass() override { return "ScanBenchMeltSample"; }
};
class TScanBenchMeltSample : public MeltModel::TMeltAnalysisSample {
    TN_CLASS(TScanBenchMeltSample, MeltModel::TMeltAnalysisSample)
};
// These registrars are namespace statics, so both classes and their identifiers are registered
// before main runs and the plate's constructor can find the classes by name.
const Rtl::TClassRegistrar RegisterBenchMelt(TScanBenchMelt::StaticClass());
const Rtl::TClassRegistrar RegisterBenchMeltSample(TScanBenchMeltSample::StaticClass());
const TModelClassIdsRegistrar BenchIds({
    {"ScanBenchMelt", "Bench Scan Melt", "Other", &TScanBenchMelt::StaticClass()},
    {"ScanBenchMeltSample", "Melt sample of the scanning bench", "Other", &TScanBenchMeltSample::StaticClass()},
});

// The data shared by all the benchmarks. The constructor runs the chain once, each step reading
// the outputs stored by the steps before it: sort, smooth, find the windows, normalise, shift. It
// then builds a full scanning analysis on the same experiment. The input builders below read these
// members, so a builder works only once the outputs it uses have been stored.
struct TPlate {
    TPlate() {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Load("KORAL_ScanningService");
        ResetMathBridgeForTests();
        // Packages are switched on just for registering the service and fetching the bridge, and
        // are off again before AfterLoad.
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        Harness.Manager->AfterLoad();
        // The three libraries loaded before anything is timed.
        TScanNormalizeDLL::Binding();
        TScanTempShiftDLL::Binding();
        TScanningDLL::Binding();
        // The type has to be registered for the experiment's class first, because the setup below
        // looks it up by name among the experiment's analysis types.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(
            BaseRuntime::Schema()->FindObjectClass("ScanBenchMelt").get(), "Bench Scan Melt", "AnlsKitExperiment", {});
        // Experiment holds the reference and E is a plain pointer to the same object, so E is good
        // only as long as Experiment is held.
        Experiment = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench Scan");
        E = dynamic_cast<TKitExperiment*>(Experiment->GetObject());
        std::vector<double> T;
        // The grid runs from 65 at j = 0 to 95 at j = 511, in steps of 30 / 511, about 0.059
        // degrees. Dividing by Points - 1 rather than Points puts the last point exactly on 95.
        for (std::size_t j = 0; j < Points; ++j) T.push_back(65.0 + 30.0 * static_cast<double>(j) / (Points - 1));
        std::vector<std::vector<double>> curves;
        // Even wells melt at 79 and odd wells at 81, which makes the two groups that
        // BM_Scanning384 checks for. The seed is the well number plus one, so the noise differs
        // from well to well but is the same in every run.
        for (std::size_t p = 0; p < Wells; ++p)
            curves.push_back(
                TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T, static_cast<unsigned>(p + 1), 0.0005));
        // The readings are written before the analysis is added, so the sort below finds them in
        // the experiment.
        WriteMeltReadings(E, T, curves, 1);
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The cast goes through IEMExperiment to fix which of the object's interfaces is passed on
        // as the plain IInterface.
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType("ScanBenchMelt").get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("ScanBenchMelt").get(), setup.get());
        A = dynamic_cast<TScanBenchMelt*>(Rtl::As<IEMRoot>(Analysis)->GetObject());
        // The sorted data comes first because NormInput hands it to both normalisation calculators
        // together with the smoothed data.
        Sorted = A->SortData();
        Intf<ICalcInput> smoothing = Input("MeltSmoothCalculator");
        Rtl::As<ISmoothInput>(smoothing)->SetNumPoints(static_cast<std::int32_t>(Points));
        Rtl::As<ISmoothInput>(smoothing)->SetSensitivity(1);
        Smoothed = Rtl::As<ISmoothOutput>(Calculator("MeltSmoothCalculator")->Calculate(smoothing.get()));
        // The automatic calculator takes the same kind of input as the manual one. Its four
        // windows are passed as zeros here, since finding them is the purpose of this call.
        Intf<IScanAutoNormalizeOutput> automatic = Rtl::As<IScanAutoNormalizeOutput>(
            Calculator("ScanAutoNormalizeCalculator")->Calculate(NormInput("ScanAutoNormalizeCalculator", {0, 0, 0, 0}).get()));
        // The order is premelt minimum, premelt maximum, postmelt minimum, postmelt maximum.
        // NormInput, ScanningInput and the algorithm benchmarks index the vector by these
        // positions, so the order must not change.
        Windows = {automatic->GetPremeltMinTemp(), automatic->GetPremeltMaxTemp(), automatic->GetPostmeltMinTemp(),
                   automatic->GetPostmeltMaxTemp()};
        // Normalized has to be stored before the next statement, because ShiftInput reads it from
        // the member.
        Normalized = Rtl::As<IScanNormalizeOutput>(
            Calculator("ScanNormalizeCalculator")->Calculate(NormInput("ScanNormalizeCalculator", Windows).get()));
        Shifted = Rtl::As<IScanTmShiftOutput>(Calculator("ScanTmShiftCalculator")->Calculate(ShiftInput().get()));
        // The analysis benchmarks use the real scanning analysis instead of single calculators, so
        // its type is registered and set up in the same way as the melt analysis above, on the
        // same default subset and program.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(BaseRuntime::Schema()->FindObjectClass("Scanning").get(),
                                                                "Bench Scanning", "AnlsKitExperiment", {});
        Intf<IProgramSetupInfo> scanSetup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        scanSetup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                              E->GetAnalysisTypes()->FindAnalysisType("Scanning").get());
        scanSetup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        scanSetup->SetProgramNo(0);
        ScanAnalysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("Scanning").get(), scanSetup.get());
        S = dynamic_cast<TScanningAnalysis*>(Rtl::As<IEMRoot>(ScanAnalysis)->GetObject());
        S->Prepare();
        S->Calculate(false);
        // Without this check the analysis benchmarks would time an analysis that holds no results.
        // The exception leaves the constructor and so the first call of Plate().
        if (S->GetCalculationState() != csCalculated) throw std::runtime_error("the scanning analysis did not calculate");
    }
    // Every interface is let go by hand, the results and analyses before the experiment and the
    // bridge last, so that none is still held when the bridge is reset. Harness is destroyed after
    // this body has run. E, A and S own nothing and need no release.
    ~TPlate() {
        ScanAnalysis = nullptr;
        Normalized = nullptr;
        Shifted = nullptr;
        Smoothed = nullptr;
        Sorted = nullptr;
        Analysis = nullptr;
        Experiment = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // The manager and the calculator are looked up anew on each call, so the benchmarks that call
    // this inside their loop include the lookup in their time.
    Intf<ICalculator> Calculator(const char* name) {
        return Rtl::As<ICalculatorMgrAware>(Intf<Rtl::IInterface>(static_cast<IEMExperiment*>(E)))
            ->GetCalculatorMgr()
            ->GetCalculator(name);
    }
    // The calculator creates its own kind of input and the melt analysis fills in its part. The
    // caller then casts the result to the specific interface and sets the rest.
    Intf<ICalcInput> Input(const char* calculator) {
        Intf<ICalcInput> input = Calculator(calculator)->CreateInput();
        A->SetCalcInputs(input.get());
        return input;
    }
    // The windows vector must hold four values, as the indexes are not checked. A null smoothed
    // stands for the plate's own smoothed output; BM_NormalizeInputSame384 passes a copy instead.
    Intf<ICalcInput> NormInput(const char* calculator, const std::vector<double>& windows,
                               ISmoothOutput* smoothed = nullptr) {
        Intf<ICalcInput> input = Input(calculator);
        Intf<IScanNormalizeInput> n = Rtl::As<IScanNormalizeInput>(input);
        n->SetCalls(MeltModel::TMeltDetectorCallArray(Wells, MeltModel::mdcPositive));
        // The length is set before the loop writes through the index. Each position then maps to
        // itself, 0 to 383, so all wells take part in plate order.
        n->SetPositionsLength(static_cast<std::int32_t>(Wells));
        for (std::size_t i = 0; i < Wells; ++i) n->GetPositions()[i] = static_cast<std::int32_t>(i);
        n->SetSortOutput(Sorted.get());
        n->SetSmoothOutput(smoothed ? smoothed : Smoothed.get());
        n->SetPremeltMinTemp(windows[0]);
        n->SetPremeltMaxTemp(windows[1]);
        n->SetPostmeltMinTemp(windows[2]);
        n->SetPostmeltMaxTemp(windows[3]);
        return input;
    }
    Intf<ICalcInput> ShiftInput() {
        Intf<ICalcInput> input = Input("ScanTmShiftCalculator");
        Intf<IScanTmShiftInput> s = Rtl::As<IScanTmShiftInput>(input);
        s->SetNormalizedOutput(Normalized.get());
        s->SetCalls(MeltModel::TMeltDetectorCallArray(Wells, MeltModel::mdcPositive));
        s->SetTmShiftLevel(5.0);
        return input;
    }
    Intf<ICalcInput> ScanningInput() {
        Intf<ICalcInput> input = Input("ScanningCalculator");
        Intf<IScanningInput> s = Rtl::As<IScanningInput>(input);
        s->SetCalls(MeltModel::TMeltDetectorCallArray(Wells, MeltModel::mdcPositive));
        for (std::size_t i = 0; i < Wells; ++i) s->GetIncludedLocations().push_back(static_cast<std::int32_t>(i));
        s->SetKindOfStandard(GroupingModel::smAutoGroup);
        // The grouping range spans from the start of the premelt window to the end of the postmelt
        // window. BM_ScanningAlgorithm384 uses the same range, sensitivity and method, and these
        // have to be changed together or the difference of the two times loses its meaning.
        s->SetMinTemp(Windows[0]);
        s->SetMaxTemp(Windows[3]);
        s->SetSensitivity(0.3);
        s->SetTmShiftOutput(Shifted.get());
        return input;
    }
    // Declared first and therefore destroyed last: the members below refer to objects of the model
    // that the harness has loaded.
    TnTest::TServiceHarness Harness;
    Intf<IMatLabService> Bridge;
    Intf<IEMRoot> Experiment;
    TKitExperiment* E = nullptr;
    Intf<ICoreAnalysis> Analysis;
    TScanBenchMelt* A = nullptr;
    Intf<ISortMeltDataOutput> Sorted;
    Intf<ISmoothOutput> Smoothed;
    std::vector<double> Windows;
    Intf<IScanNormalizeOutput> Normalized;
    Intf<IScanTmShiftOutput> Shifted;
    Intf<ICoreAnalysis> ScanAnalysis;
    TScanningAnalysis* S = nullptr;
};

// The plate is built on the first call. Each benchmark makes that call before its timing loop, so
// the whole chain stays out of the measured times, whichever benchmark runs first or is selected
// by a filter.
TPlate& Plate() {
    static TPlate plate;
    return plate;
}

// The shifted curves of the plate, one row each, as the grouping's algorithm object takes them.
std::vector<std::vector<double>> ShiftedRows() {
    std::vector<std::vector<double>> rows;
    for (std::int32_t i = 0; i < Plate().Shifted->GetCount(); ++i)
        rows.push_back(Plate().Shifted->GetShiftedData(i)->GetShiftedMeltCurve());
    return rows;
}

void BM_ScanNormalize384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state) {
        // The input is built anew in each turn, so its cost, including the 384 positions, is part
        // of the calculator's time.
        Intf<IScanNormalizeOutput> out = Rtl::As<IScanNormalizeOutput>(
            p.Calculator("ScanNormalizeCalculator")->Calculate(p.NormInput("ScanNormalizeCalculator", p.Windows).get()));
        if (out->GetCount() != static_cast<std::int32_t>(Wells)) state.SkipWithError("not normalised");
    }
}
BENCHMARK(BM_ScanNormalize384)->Unit(benchmark::kMillisecond);

void BM_ScanNormalizeAlgorithm384(benchmark::State& state) {
    TPlate& p = Plate();
    std::vector<std::vector<double>> raw;
    // The raw curves are converted here, ahead of the loop, so that the loop times just the
    // algorithm object: its creation, its setters and Calculate.
    for (std::int32_t i = 0; i < p.Sorted->Count(); ++i) raw.push_back(MeltModel::FromTc(p.Sorted->GetData(i)->GetMeltingCurve()));
    const BaseRuntime::TtcFloatMatrix flors = ToTc(raw), smooth = ToTc(p.Smoothed->GetMeltingCurves()),
                                      dflors = ToTc(p.Smoothed->GetDiffMeltingCurves());
    // The temperatures of the first sample serve for all rows, which holds because every well was
    // written on the same grid.
    const BaseRuntime::TtcDoubleArray temps = p.Sorted->GetData(0)->GetTemperatures(),
                                      smoothTemps = ToTc(p.Smoothed->GetMeltingTemps()),
                                      noise = ToTc(p.Smoothed->GetMeltNoise());
    for (auto _ : state) {
        // A new object in each turn keeps results of the previous turn from being reused.
        Intf<IScanNormalizeAlgorithm> a = Rtl::As<IScanNormalizeAlgorithm>(CreateAlgorithm("ScanNormalizeAlgorithm"));
        a->SetCall(MeltModel::TMeltDetectorCallArray(Wells, MeltModel::mdcPositive));
        a->SetSmoothFlors(smooth);
        a->SetSmoothTemps(smoothTemps);
        a->SetDFlors(dflors);
        a->SetMeltNoise(noise);
        a->SetPremeltMinTemp(p.Windows[0]);
        a->SetPremeltMaxTemp(p.Windows[1]);
        a->SetPostmeltMinTemp(p.Windows[2]);
        a->SetPostmeltMaxTemp(p.Windows[3]);
        a->SetTemps(temps);
        a->SetFlors(flors);
        a->SetMaxSamples(96);
        if (!a->Calculate()) state.SkipWithError(a->GetErrorMessage().c_str());
    }
}
BENCHMARK(BM_ScanNormalizeAlgorithm384)->Unit(benchmark::kMillisecond);

void BM_ScanTmShift384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state) {
        Intf<IScanTmShiftOutput> out =
            Rtl::As<IScanTmShiftOutput>(p.Calculator("ScanTmShiftCalculator")->Calculate(p.ShiftInput().get()));
        if (out->GetCount() != static_cast<std::int32_t>(Wells)) state.SkipWithError("not shifted");
    }
}
BENCHMARK(BM_ScanTmShift384)->Unit(benchmark::kMillisecond);

void BM_ScanTempShiftAlgorithm384(benchmark::State& state) {
    TPlate& p = Plate();
    std::vector<std::vector<double>> rows;
    for (std::int32_t i = 0; i < p.Normalized->GetCount(); ++i)
        rows.push_back(p.Normalized->GetNormalizedData(i)->GetNormalizedMeltCurve());
    const BaseRuntime::TtcFloatMatrix flors = ToTc(rows);
    const BaseRuntime::TtcDoubleArray temps = ToTc(p.Normalized->GetNormalizedData(0)->GetNormalizedMeltTemps());
    for (auto _ : state) {
        Intf<IScanTempShiftAlgorithm> a = Rtl::As<IScanTempShiftAlgorithm>(CreateAlgorithm("ScanTempShiftAlgorithm"));
        a->SetCall(MeltModel::TMeltDetectorCallArray(Wells, MeltModel::mdcPositive));
        // The level has to equal the one in ShiftInput, since this row is subtracted from
        // BM_ScanTmShift384.
        a->SetShiftLevel(5.0);
        a->SetTemps(temps);
        a->SetNormalizedFlors(flors);
        a->SetMaxSamples(96);
        if (!a->Calculate()) state.SkipWithError(a->GetErrorMessage().c_str());
    }
}
BENCHMARK(BM_ScanTempShiftAlgorithm384)->Unit(benchmark::kMillisecond);

void BM_Scanning384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state) {
        Intf<IScanningOutput> out =
            Rtl::As<IScanningOutput>(p.Calculator("ScanningCalculator")->Calculate(p.ScanningInput().get()));
        if (out->GetNumGroups() != 2) state.SkipWithError("not two groups");
    }
}
BENCHMARK(BM_Scanning384)->Unit(benchmark::kMillisecond);

void BM_ScanningAlgorithm384(benchmark::State& state) {
    TPlate& p = Plate();
    const BaseRuntime::TtcFloatMatrix flors = ToTc(ShiftedRows());
    const BaseRuntime::TtcDoubleArray temps = ToTc(p.Shifted->GetShiftedData(0)->GetShiftedMeltTemps());
    for (auto _ : state) {
        Intf<IScanningAlgorithm> a = Rtl::As<IScanningAlgorithm>(CreateAlgorithm("ScanningAlgorithm"));
        a->SetTemps(temps);
        a->SetFlors(flors);
        a->SetCall(MeltModel::TMeltDetectorCallArray(Wells, MeltModel::mdcPositive));
        a->SetMinTemp(p.Windows[0]);
        a->SetMaxTemp(p.Windows[3]);
        a->SetSensitivity(0.3);
        a->SetMethod(GroupingModel::smAutoGroup);
        a->SetMaxSamples(96);
        if (!a->Calculate()) state.SkipWithError(a->GetErrorMessage().c_str());
    }
}
BENCHMARK(BM_ScanningAlgorithm384)->Unit(benchmark::kMillisecond);

void BM_Difference384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state) {
        Intf<ICalcInput> input = p.Input("DifferenceCalculator");
        // Every curve is compared with well 0, which melts at 79 like all the even wells.
        Rtl::As<IDifferenceInput>(input)->SetBasisIndex(0);
        Rtl::As<IDifferenceInput>(input)->SetTmShiftOutput(p.Shifted.get());
        Intf<IDifferenceOutput> out =
            Rtl::As<IDifferenceOutput>(p.Calculator("DifferenceCalculator")->Calculate(input.get()));
        if (out->GetCount() != static_cast<std::int32_t>(Wells)) state.SkipWithError("no differences");
    }
}
BENCHMARK(BM_Difference384)->Unit(benchmark::kMillisecond);

// Two inputs over equal smoothed data held by two outputs: every curve is compared.
void BM_NormalizeInputSame384(benchmark::State& state) {
    TPlate& p = Plate();
    // The copy is a separate object with equal contents. It is held here for the whole benchmark,
    // so the plain pointer passed to the second input stays good.
    Intf<TSmoothOutput> copy(Rtl::New<TSmoothOutput>());
    copy->Curves = p.Smoothed->GetMeltingCurves();
    copy->Diff = p.Smoothed->GetDiffMeltingCurves();
    copy->Temps = p.Smoothed->GetMeltingTemps();
    copy->Noise = p.Smoothed->GetMeltNoise();
    Intf<ICalcInput> one = p.NormInput("ScanNormalizeCalculator", p.Windows);
    Intf<ICalcInput> two = p.NormInput("ScanNormalizeCalculator", p.Windows, static_cast<ISmoothOutput*>(copy.get()));
    // The casts are done once outside the loop, which leaves SameComputation alone in the measured
    // time.
    auto* first = dynamic_cast<TCalcInput*>(one.get());
    auto* second = dynamic_cast<TCalcInput*>(two.get());
    for (auto _ : state)
        if (!first->SameComputation(*second)) state.SkipWithError("not the same");
}
BENCHMARK(BM_NormalizeInputSame384)->Unit(benchmark::kMillisecond);

// ---- The analysis

// A new sensitivity, grouped again: the shift stays cached, so only the grouping runs (its library share is
// BM_ScanningAlgorithm384).
void BM_AnalysisRegroupAfterSensitivity384(benchmark::State& state) {
    TScanningAnalysis* a = Plate().S;
    bool high = false;
    for (auto _ : state) {
        // The flag flips before it is read, so the turns go 0.4, 0.3, 0.4 and so on. Within a run
        // each turn after the first thus brings a changed value; with a constant one there might
        // be nothing to group again.
        a->SetSensitivity((high = !high) ? 0.4 : 0.3);
        a->Calculate(false);
        if (a->GetCalculationState() != csCalculated || !a->GetShiftOutput()) state.SkipWithError("not regrouped");
    }
}
BENCHMARK(BM_AnalysisRegroupAfterSensitivity384)->Unit(benchmark::kMillisecond);

// The user puts a calculated sample into "Negative": the calculation is invalidated and the positive/negative
// groups are rebuilt with the manual groups carried over (no library).
void BM_AnalysisManualNegative384(benchmark::State& state) {
    TScanningAnalysis* a = Plate().S;
    Intf<GroupingModel::IGroupingSample> s = a->GetSample(5);
    for (auto _ : state) {
        // The previous turn ended with an invalidated calculation, so the calculated state is put
        // back outside the measured time. The target group is also fetched again in each turn,
        // because the rebuild may have replaced the group objects. It is taken by position as the
        // last in the list, index 1 of two.
        state.PauseTiming();
        a->SetCalculatedForTest();
        Intf<IGroupingGroup> negative = Rtl::As<IGroupingGroup>(a->GetGroups()->GetItems(a->GetGroups()->GetCount() - 1));
        state.ResumeTiming();
        s->SetManualGroup(negative.get());
        a->InvalidateCalculation();
        // Both halves matter: the sample must still be marked as manually grouped after the
        // rebuild, and the rebuild must give exactly two groups.
        if (!s->GetIsManualGroup() || a->GetGroups()->GetCount() != 2) state.SkipWithError("not rebuilt");
    }
}
BENCHMARK(BM_AnalysisManualNegative384)->Unit(benchmark::kMillisecond);

// A window moved, then one sample's shifted curve read: normalisation and shift run on demand (their library share
// is BM_ScanNormalizeAlgorithm384 and BM_ScanTempShiftAlgorithm384).
void BM_AnalysisShiftedCurveAfterWindow384(benchmark::State& state) {
    TScanningAnalysis* a = Plate().S;
    // The plain pointer outlives the temporary interface it came from and relies on the analysis
    // keeping its samples.
    auto* sample = dynamic_cast<TScanningSample*>(Rtl::As<IEMRoot>(a->GetSample(0))->GetObject());
    const double start = a->GetPremeltMinTemp();
    bool moved = false;
    for (auto _ : state) {
        // Each value is computed from the start read before the loop, so the window does not
        // drift: from 70.0 it would go 70.1, 70.0, 70.1. The move makes the stored normalisation
        // and shift out of date.
        a->SetPremeltMinTemp((moved = !moved) ? start + 0.1 : start);
        // Reading the curve is what sets off the calculation, so this call belongs to the measured
        // work and is more than a check.
        if (sample->GetShiftedCurve().empty()) state.SkipWithError("no shifted curve");
    }
}
BENCHMARK(BM_AnalysisShiftedCurveAfterWindow384)->Unit(benchmark::kMillisecond);

} // namespace

// The plate is a static of Plate(), so its destructor runs after main has returned.
BENCHMARK_MAIN();
