// The "Tm Calling" analysis on a plate of 384 wells x 151 temperatures (the peak model: one transition per
// well, a second one in every third well): the calculation through the Tm calculator and the three melt libraries
// (the smoothing already stored, as the pre-calculation leaves it; the Tm calculator's own results dropped before
// each run), the manual edit of all 384 wells through the Tm editor, and the analysis's stream written and read
// back. The library entries are timed apart on the same arrays: the analysis's own time is the difference.
// Aims: the calculation's own time 50 ms, the manual edit 100 ms, the stream round trip 30 ms.
// Beside it a grouping analysis of the bench's own on the same plate: the filter colours, the filter tests and the
// socket items of its 384 grouping samples (aim 1 ms); and "S_GenoTypeCalc" on its 384 smoothed curves of 128 points
// with four of them as standards, with MeltGenotyper2's entry timed apart on the same arrays (aim for the
// calculator's own time 20 ms).

#include "analysis/framework/intAnlsCalculator.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "analysis/melting/meltgeno/DLLMeltTyperAlgorithm.h"
#include "analysis/melting/meltgeno/impMeltGenoAnalysis.h"
#include "analysis/melting/meltgeno/intMeltGenoCalc.h"
#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"
#include "analysis/melting/tmcall/impZDMeltPeakAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/PlateCurves.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

using namespace BaseModel;
using namespace AnalysisModel;
using namespace AnalysisKit;
using Rtl::Intf;

constexpr std::size_t Wells = 384;
constexpr std::size_t Readings = 151;

// The plate shared by the benchmarks below. Its constructor brings up the services and the bridge,
// writes the readings and calculates once, which leaves the smoothing in its calculator's store
// and the libraries loaded for the entries that are timed alone.
struct TPlate {
    TPlate() {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Load("KORAL_MeltPeakService");
        Harness.Load("KORAL_QualMutDetectService");
        ResetMathBridgeForTests();
        // Packages are switched on just for registering and fetching the bridge, and off again
        // before AfterLoad.
        Harness.Manager->SetUsePackages(true);
        Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Harness.Manager->SetUsePackages(false);
        Harness.Manager->AfterLoad();
        Experiment = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench Tm");
        E = dynamic_cast<TKitExperiment*>(Experiment->GetObject());
        // The axis runs from 60.0 in steps of 0.2; the last of the 151 readings is 60.0 + 0.2 *
        // 150 = 90.0.
        for (std::size_t j = 0; j < Readings; ++j) T.push_back(60.0 + 0.2 * static_cast<double>(j));
        for (std::size_t p = 0; p < Wells; ++p) {
            // Transitions lie at 72 to 79 in a cycle of eight wells; well 9, for instance, gets
            // 73.
            const double tm = 72.0 + static_cast<double>(p % 8);
            // Wells 2, 5, 8 and so on get a second transition 8 degrees higher, and the two
            // weights 0.6 and 0.4 add up to the 1.0 of a single one. Well 5 has 77 and 85; the
            // highest possible is 79 + 8 = 87, still inside the axis that ends at 90.
            std::vector<TnTest::MeltModel::TTransition> tr = {{tm, 0.8, p % 3 == 2 ? 0.6 : 1.0}};
            if (p % 3 == 2) tr.push_back({tm + 8.0, 0.8, 0.4});
            Curves.push_back(TnTest::MeltModel::Curve(tr, T, static_cast<unsigned>(p + 1), 0.0005));
        }
        WriteMeltReadings(E, T, Curves, 1);
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The cast by way of IEMExperiment settles which IInterface base of the experiment is
        // handed over.
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType("Tm Peak Analysis").get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("Tm Peak Analysis").get(), setup.get());
        A = dynamic_cast<TmCallModel::TEMMeltPeakAnalysis*>(Rtl::As<IEMRoot>(Analysis)->GetObject());
        // This first run fills the calculators' stores. BM_TmCalling384 later drops the Tm results
        // alone and so finds the smoothing still there.
        A->Calculate(false);
        // A throw here leaves the static in Plate() unconstructed, so no benchmark can go on with
        // a plate that has no results.
        if (A->GetCalculationState() != csCalculated) throw std::runtime_error("the plate does not calculate");
    }
    // The analysis is released before its experiment, and the bridge before the reset. E and A
    // point into objects held by these references and must not be used afterwards.
    ~TPlate() {
        Analysis = nullptr;
        Experiment = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // Asks the experiment's own calculator manager, so the stores reached through the result
    // belong to this experiment.
    Intf<ICalculator> Calculator(const char* name) {
        return Rtl::As<ICalculatorMgrAware>(Intf<Rtl::IInterface>(static_cast<IEMExperiment*>(E)))
            ->GetCalculatorMgr()
            ->GetCalculator(name);
    }
    // The Tm calculator's kept results go, so that the next calculation runs the libraries again.
    void DropTmResults() {
        // Taken as a reference, so that the deletions reach the calculator's own store. The
        // interface from Calculator() ends with this statement; the store stays valid because the
        // manager goes on holding the calculator.
        TCalculationStore& kept = dynamic_cast<TCalculator*>(Calculator("TmCalculator").get())->Store();
        while (kept.GetDataCount() > 0) kept.Delete(0);
    }
    // Lets the analysis fill the input just as for its own calculation, so that the arrays given
    // to the libraries directly are the ones the analysis works with.
    Intf<ISmoothOutput> Smoothed() {
        Intf<ICalculator> smoother = Calculator("MeltSmoothCalculator");
        Intf<ICalcInput> input = smoother->CreateInput();
        A->SetCalcInputs(input.get());
        return Rtl::As<ISmoothOutput>(smoother->Calculate(input.get()));
    }
    // The first member and therefore the last destroyed: the services outlive the experiment, the
    // analysis and the bridge.
    TnTest::TServiceHarness Harness;
    Intf<IMatLabService> Bridge;
    Intf<IEMRoot> Experiment;
    TKitExperiment* E = nullptr;
    Intf<ICoreAnalysis> Analysis;
    // Not an owner, like E: the object is kept alive by the Analysis reference above it.
    TmCallModel::TEMMeltPeakAnalysis* A = nullptr;
    std::vector<double> T;
    std::vector<std::vector<double>> Curves;
};

// Built on the first call. The benchmarks call it ahead of their timing loops, so the set-up is
// not measured.
TPlate& Plate() {
    static TPlate plate;
    return plate;
}

// ---- the library entries alone

// A library the bindings loaded and started already.
void* Loaded(const std::string& base) {
    // The libraries are looked for beside the running program: "TmCaller1" becomes libTmCaller1.so
    // in the directory that /proc/self/exe points to, whatever the working directory is.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    // RTLD_NOLOAD gives a handle just for a library already in the process and null otherwise.
    // Without it, a library the bindings had not started could be loaded here and called
    // uninitialised.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) throw std::runtime_error(base + " is not loaded");
    return lib;
}

// The values are expected column by column, as mxArray stores them, and v may hold at most m * n
// of them, since the copy takes its length from v. An empty v leaves the zeros that
// mxCreateDoubleMatrix puts in.
mxArray* Matrix(std::size_t m, std::size_t n, const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

// Rows (one per sample) as the columns of an M x K matrix.
mxArray* Columns(const std::vector<std::vector<double>>& rows) {
    // Rows laid end to end are already in column order: {1, 2, 3} and {4, 5, 6} become a 3 x 2
    // matrix with those two columns. The height is taken from the first row, so all rows need the
    // same length.
    std::vector<double> v;
    for (const auto& r : rows) v.insert(v.end(), r.begin(), r.end());
    return Matrix(rows.empty() ? 0 : rows[0].size(), rows.size(), v);
}

// The inputs of the library entries, made once and used again in each pass, so that the loops time
// the calls and not the conversion of the plate.
struct TEntryArrays {
    TEntryArrays() {
        // Plate() has to come first: it brings up the bridge and makes the calculation whose
        // smoothed curves are read here.
        TPlate& p = Plate();
        Intf<ISmoothOutput> s = p.Smoothed();
        const std::vector<double> axis = s->GetMeltingTemps();
        const auto curves = s->GetMeltingCurves(), diff = s->GetDiffMeltingCurves();
        // The number of smoothed curves sets the width of the per-curve arrays, while the raw
        // arrays below take theirs from the plate.
        const std::size_t K = curves.size();
        SmoothTemps = Matrix(axis.size(), 1, axis);
        Flors = Columns(curves);
        DFlors = Columns(diff);
        Noise = Matrix(1, K, s->GetMeltNoise());
        Calls = Matrix(1, K, std::vector<double>(K, 0.0));
        // The one axis is repeated for each well, giving 151 x 384, the same shape as RawFlors.
        RawTemps = Columns(std::vector<std::vector<double>>(Wells, p.T));
        RawFlors = Columns(p.Curves);
        // The smoothed axis once per curve, to match Flors column for column; SmoothTemps holds
        // the same axis as a single column.
        AxisTemps = Columns(std::vector<std::vector<double>>(K, axis));
        // Six values per curve with just the first one set, to the temperature the plate was made
        // with. Column k starts at 6 * k, so curve 9 has 73 at index 54 and zeros in the five
        // places after it.
        std::vector<double> values(6 * K, 0.0);
        for (std::size_t k = 0; k < K; ++k) values[6 * k] = 72.0 + static_cast<double>(k % 8);
        TmValues = Matrix(6, K, values);
        MaxPeaks = mxCreateDoubleScalar(2);
        Chemistry = mxCreateString("Normal");
        MaxSamples = mxCreateDoubleScalar(384);
        NoFile = mxCreateString("");
    }
    mxArray *SmoothTemps, *Flors, *DFlors, *Noise, *Calls, *RawTemps, *RawFlors, *AxisTemps, *TmValues, *MaxPeaks,
        *Chemistry, *MaxSamples, *NoFile;
};

// Constructing this static runs Plate() first, so the plate is complete before the arrays and is
// destroyed after them.
TEntryArrays& Arrays() {
    static TEntryArrays arrays;
    return arrays;
}

// Null entries are passed over, because the output pointers start as null and an entry need not
// set each of them.
void Drop(std::initializer_list<mxArray*> arrays) {
    for (mxArray* a : arrays)
        if (a) mxDestroyArray(a);
}

// ---- the analysis

void BM_TmCalling384(benchmark::State& state) {
    TPlate& p = Plate();
    // The native fits the Tm caller ran: a calculation that was served from kept results would run none.
    const auto fits = reinterpret_cast<long (*)()>(dlsym(Loaded("TmCaller1"), "TnNativeFitCount"));
    // The symbol may be absent; the start is then 0 and no counter is written at the end. Reading
    // it here leaves the fits of the plate's first calculation out of the count.
    const long before = fits ? fits() : 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.DropTmResults();
        // Both resets are needed: the calculator keeps results in its store, and the analysis
        // keeps a calculated state of its own. Either one left standing could spare the run that
        // is to be timed.
        p.A->InvalidateCalculation();
        state.ResumeTiming();
        p.A->Calculate(false);
        if (p.A->GetCalculationState() != csCalculated) state.SkipWithError("not calculated");
    }
    // The total is divided by the number of iterations: 5000 fits over 10 iterations would be
    // shown as 500.
    if (fits) state.counters["fits"] = benchmark::Counter(static_cast<double>(fits() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TmCalling384)->Unit(benchmark::kMillisecond);

// Calls the three entries one after the other under the bridge's lock. The function types below
// are written by hand, outputs first as mxArray** and then the inputs; dlsym returns an untyped
// pointer, so the compiler cannot notice a signature that differs from the library's.
void BM_TmCallingLibraries384(benchmark::State& state) {
    TPlate& p = Plate();
    TEntryArrays& a = Arrays();
    using TCheck = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);
    using TPresence = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                   mxArray*);
    using TCaller = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                 mxArray*, mxArray*, mxArray*, mxArray*);
    const auto check = reinterpret_cast<TCheck>(dlsym(Loaded("MeltCurveCheck1"), "mlfMeltCurveValidate"));
    const auto presence = reinterpret_cast<TPresence>(dlsym(Loaded("MeltPresence1"), "mlfMeltDetectorInterface"));
    const auto caller = reinterpret_cast<TCaller>(dlsym(Loaded("TmCaller1"), "mlfTmCalling_Interface"));
    // The lock the bridge hands out for library work. It is taken and released in each pass, so
    // its cost is part of the measured time.
    Core::TCriticalSection* lock = p.Bridge->GetMatLabController();
    for (auto _ : state) {
        lock->Enter();
        // Opened with no outputs or inputs handed over, and closed below with the same two zeros;
        // the shared input arrays therefore stay with TEntryArrays.
        mlfEnterNewContext(0, 0);
        // Started as null, so that the entries find no stray pointer in an output and Drop can
        // skip what was not set.
        mxArray *codes = nullptr, *texts = nullptr, *dist = nullptr, *score = nullptr, *num = nullptr,
                *callOut = nullptr, *err = nullptr;
        // No call takes the output of another: each reads the prepared arrays, so the work is the
        // same in each pass.
        mxArray* idx = check(&codes, &texts, a.RawTemps, a.RawFlors);
        // The curves go in twice, once with an axis column per curve and once with the single axis
        // column.
        mxArray* flags = presence(&dist, &score, a.AxisTemps, a.Flors, a.SmoothTemps, a.Flors, a.Noise, a.Chemistry,
                                  a.MaxSamples);
        mxArray* results = caller(&num, &callOut, &err, a.SmoothTemps, a.Flors, a.DFlors, a.Noise, a.Calls,
                                  a.MaxPeaks, a.Chemistry, a.MaxSamples, a.NoFile);
        // The results of all three calls are freed inside the context and under the lock;
        // otherwise each pass would leave ten arrays behind.
        Drop({idx, codes, texts, flags, dist, score, results, num, callOut, err});
        mlfRestorePreviousContext(0, 0);
        lock->Leave();
    }
}
BENCHMARK(BM_TmCallingLibraries384)->Unit(benchmark::kMillisecond);

// Gives each of the wells 0 to 383 the single manual value 75.0 in one call, the way an edit of a
// selection arrives.
void BM_TmsChanged384(benchmark::State& state) {
    TPlate& p = Plate();
    std::vector<std::int32_t> all(Wells);
    for (std::size_t k = 0; k < Wells; ++k) all[k] = static_cast<std::int32_t>(k);
    for (auto _ : state) {
        // The edit stays on the shared plate. The stream benchmarks registered after this one
        // therefore write an analysis with manual values when all are run in order.
        p.A->TmsChanged(all, {75.0});
        // Sample 0 stands for the whole selection; a look at all 384 would add to the time.
        if (!p.A->GetTMSample(0)->GetManualTms()) state.SkipWithError("not edited");
    }
}
BENCHMARK(BM_TmsChanged384)->Unit(benchmark::kMillisecond);

// Times the editor's entry alone on the same smoothed curves, to be set against BM_TmsChanged384.
// Lock and context are handled as in BM_TmCallingLibraries384.
void BM_TmEditingLibrary384(benchmark::State& state) {
    TPlate& p = Plate();
    TEntryArrays& a = Arrays();
    using TEditor = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                 mxArray*, mxArray*);
    const auto editor = reinterpret_cast<TEditor>(dlsym(Loaded("TmEditor1"), "mlfTmEditing_Interface"));
    Core::TCriticalSection* lock = p.Bridge->GetMatLabController();
    for (auto _ : state) {
        lock->Enter();
        mlfEnterNewContext(0, 0);
        mxArray *num = nullptr, *err = nullptr;
        // TmValues takes the place of a user's edit: a 6 x K matrix with one temperature in the
        // first row of each column.
        mxArray* results = editor(&num, &err, a.SmoothTemps, a.Flors, a.DFlors, a.TmValues, a.MaxPeaks, a.Chemistry,
                                  a.MaxSamples, a.NoFile);
        Drop({results, num, err});
        mlfRestorePreviousContext(0, 0);
        lock->Leave();
    }
}
BENCHMARK(BM_TmEditingLibrary384)->Unit(benchmark::kMillisecond);

// The writing half alone; taken from the time of the round trip below, it leaves the cost of
// creating and reading the object.
void BM_StreamWrite384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state)
        benchmark::DoNotOptimize(BaseStore::uZDXML::ObjectToXMLString(p.A->AsEMRoot(), false, true, false, 0));
}
BENCHMARK(BM_StreamWrite384)->Unit(benchmark::kMillisecond);

void BM_StreamRoundTrip384(benchmark::State& state) {
    TPlate& p = Plate();
    for (auto _ : state) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(p.A->AsEMRoot(), false, true, false, 0);
        // A new object without a parent in each pass, so that reading starts from an empty
        // analysis and the plate's own one is left alone. Its release at the end of the pass is
        // timed too.
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Tm Peak Analysis", nullptr, "");
        BaseStore::uZDXML::XMLStringToObject(xml, root.get(), p.E, true, false, true);
        auto* back = dynamic_cast<TmCallModel::TEMMeltPeakAnalysis*>(root->GetObject());
        // The last well is looked at, because a stream that broke off early would be missing it.
        // The cast gives null if the object created is of another class.
        if (!back || back->GetTMSample(383)->GetTms().empty()) state.SkipWithError("not loaded");
    }
}
BENCHMARK(BM_StreamRoundTrip384)->Unit(benchmark::kMillisecond);

// ---- the grouping base: a grouping analysis of the bench's own on the same plate

class TBenchGroupFilter : public GroupingModel::TGroupingAnlsFilterController {
    TN_CLASS(TBenchGroupFilter, GroupingModel::TGroupingAnlsFilterController)
};
// Adds just the two class choices the base asks for, so the work measured is that of the grouping
// base itself.
class TBenchGrouping : public GroupingModel::TGroupingAnalysis {
    TN_CLASS(TBenchGrouping, GroupingModel::TGroupingAnalysis)
public:
    // Has to equal the id given in BenchGroupingIds, by which the sample class is registered.
    std::string GetSampleClass() override { return "BenchGroupSample"; }

protected:
    GroupingModel::TGroupingFilterControllerClass GetGroupingFilterControllerClass() override {
        // The address of the class object, which lasts for the whole program, so the pointer does
        // not go stale.
        return &TBenchGroupFilter::StaticClass();
    }
};
class TBenchGroupSample : public GroupingModel::TGroupingSample {
    TN_CLASS(TBenchGroupSample, GroupingModel::TGroupingSample)
protected:
    // The same name is passed to RegisterSampleChannelProperty in TGroupingPlate; if the two
    // differ, the sample asks for a property that was never registered.
    std::string GetSampleTypePropName() override { return "Bench Sample Type"; }
};
// These registrars run before main, in the order written, so the classes are known before their
// ids are and before TGroupingPlate looks them up by name.
const Rtl::TClassRegistrar RegisterBenchGroupFilter(TBenchGroupFilter::StaticClass());
const Rtl::TClassRegistrar RegisterBenchGrouping(TBenchGrouping::StaticClass());
const Rtl::TClassRegistrar RegisterBenchGroupSample(TBenchGroupSample::StaticClass());
const TModelClassIdsRegistrar BenchGroupingIds({
    {"BenchGrouping", "Bench Grouping", "Other", &TBenchGrouping::StaticClass()},
    {"BenchGroupSample", "Grouping sample of the bench", "Other", &TBenchGroupSample::StaticClass()},
});

// Four groups, every well in the group of its position modulo 4, every fourth well a negative control.
struct TGroupingPlate {
    TGroupingPlate() {
        // Brings up the services this constructor relies on, and supplies the curves that are
        // written again below.
        TPlate& p = Plate();
        Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        // The property and the analysis type are registered before the experiment is created, so
        // that FindAnalysisType can find "BenchGrouping" further down.
        Intf<ISamplePropertyType> type = schema->CreatePropertyType("GroupChannelTypeProp", "GroupSampleTypePropertyType");
        schema->RegisterSampleChannelProperty("BenchGrouping", "Bench Sample Type", type.get());
        schema->RegisterAnalysisType(BaseRuntime::Schema()->FindObjectClass("BenchGrouping").get(), "Bench Grouping",
                                     "AnlsKitExperiment", {});
        // An experiment of its own with the same readings, so that groups and sample types do not
        // touch the analysis on the first plate.
        Experiment = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench Grouping");
        E = dynamic_cast<TKitExperiment*>(Experiment->GetObject());
        WriteMeltReadings(E, p.T, p.Curves, 1);
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType("BenchGrouping").get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("BenchGrouping").get(), setup.get());
        A = dynamic_cast<TBenchGrouping*>(Rtl::As<IEMRoot>(Analysis)->GetObject());
        A->Prepare();
        // Makes the groups with indexes 0 to 3 that the loop below hands out; it has to come
        // before GetItems(i % 4).
        A->CreateDefaultGroups(4, false, false, false);
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(Wells); ++i) {
            auto* s = dynamic_cast<GroupingModel::TGroupingSample*>(
                Rtl::As<IEMRoot>(A->GetSampleList()->GetSample(i))->GetObject());
            // Well 5 goes to group 1 and well 7 to group 3. As the control test below uses the
            // same remainder, group 3 consists of the 96 negative controls and nothing else.
            s->SetGroup(Rtl::As<AnalysisModel::IGroupingGroup>(A->GetGroups()->GetItems(i % 4)).get());
            if (i % 4 == 3) s->GetSampleTypeProp()->SetSampleType(AnalysisModel::mstNegControl);
        }
        // Sets the calculated state without a calculation, since the filters and sockets are the
        // thing measured.
        A->SetCalculatedForTest();
        // The controllers are told apart by position: item 0 filters by group, item 1 by sample
        // type.
        Groups = A->GetItems(0);
        Types = A->GetItems(1);
        Sockets = A->GetSocketInfoList();
    }
    Intf<IEMRoot> Experiment;
    TKitExperiment* E = nullptr;
    Intf<ICoreAnalysis> Analysis;
    TBenchGrouping* A = nullptr;
    Intf<IAnalysisFilterController> Groups, Types;
    Intf<IAnlsSocketInfoList> Sockets;
};

TGroupingPlate& GroupingPlate() {
    static TGroupingPlate plate;
    return plate;
}

// Asks for each well what a display of the plate would: two colours, two filter tests and its
// socket texts.
void BM_GroupingFiltersAndSockets384(benchmark::State& state) {
    TGroupingPlate& g = GroupingPlate();
    // The colour interface is reached by a cast across the same object. Done once out here, it
    // does not count towards the 384 wells.
    auto* groupColors = dynamic_cast<BaseModel::ISampleColorAware*>(g.Groups.get());
    auto* typeColors = dynamic_cast<BaseModel::ISampleColorAware*>(g.Types.get());
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(Wells); ++i) {
            sum += groupColors->GetSampleColor(i) + typeColors->GetSampleColor(i);
            // Each well is tested against the filter of its own group, so the first test is the
            // including case; a bool adds 0 or 1 to the sum.
            sum += g.Groups->FilterIncludesSample(i % 4, i) + g.Types->FilterIncludesSample(2, i);
            Intf<ISocketInfo> info = g.Sockets->GetSocketInfoItems(i);
            for (std::int32_t k = 0; k < info->GetCount(); ++k) sum += static_cast<std::int64_t>(info->GetSocketItems(k)->GetValue().size());
        }
        // The sum takes in each answer, and handing it over here keeps the compiler from dropping
        // the calls.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GroupingFiltersAndSockets384)->Unit(benchmark::kMillisecond);

// ---- the genotype calculator on the smoothed curves of the plate

// One well's data as a genotype sample hands it in.
class TBenchGenoData : public TEMRoot, public MeltGenoModel::IGenotypeInputData {
    TN_CLASS(TBenchGenoData, TEMRoot, MeltGenoModel::IGenotypeInputData)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // Each well is reported positive, so no curve is left out for its call.
    MeltModel::TMeltDetectorCall GetCall() override { return MeltModel::mdcPositive; }
    std::vector<double> GetDiffMeltingCurve() override { return {}; }
    // The axis is handed out here and the curve by GetSmoothedMeltingCurve; the other curve and
    // peak getters return empty vectors.
    std::vector<double> GetDiffMeltingTemps() override { return Axis; }
    std::vector<double> GetHeights() override { return {}; }
    std::vector<double> GetMeltingCurve() override { return {}; }
    double GetMeltNoise() override { return Noise; }
    std::int32_t GetPosition() override { return Position; }
    std::vector<double> GetSmoothedMeltingCurve() override { return Curve; }
    std::vector<double> GetTms() override { return {}; }
    std::vector<double> Axis, Curve;
    double Noise = 0;
    std::int32_t Position = 0;
};

// The first four wells. BM_GenoTypeLibrary384 splits the curves at the same 4, and the check in
// BM_GenoTypeCalc384 subtracts it, so the three have to change together.
constexpr std::int32_t BenchStandards[] = {0, 1, 2, 3};

// Copies of the smoother's output for the first plate, shared by the calculator and the library
// benchmark so that their times can be compared.
struct TGenotypeArrays {
    TGenotypeArrays() {
        Intf<ISmoothOutput> s = Plate().Smoothed();
        Axis = s->GetMeltingTemps();
        Curves = s->GetMeltingCurves();
        Noise = s->GetMeltNoise();
    }
    std::vector<double> Axis, Noise;
    std::vector<std::vector<double>> Curves;
};

TGenotypeArrays& GenotypeArrays() {
    static TGenotypeArrays arrays;
    return arrays;
}

void BM_GenoTypeCalc384(benchmark::State& state) {
    TGroupingPlate& g = GroupingPlate();
    TGenotypeArrays& arrays = GenotypeArrays();
    // The calculator comes from the manager of the grouping experiment, because that experiment's
    // analysis fills the input below.
    Intf<ICalculator> calculator = Rtl::As<ICalculatorMgrAware>(Intf<Rtl::IInterface>(static_cast<IEMExperiment*>(g.E)))
                                       ->GetCalculatorMgr()
                                       ->GetCalculator("S_GenoTypeCalc");
    // Built once ahead of the loop. The vector holds the references, so the wells outlive each
    // input they are added to.
    std::vector<Intf<TBenchGenoData>> data;
    for (std::size_t p = 0; p < Wells; ++p) {
        Intf<TBenchGenoData> d(Rtl::New<TBenchGenoData>());
        d->Axis = arrays.Axis;
        d->Curve = arrays.Curves[p];
        d->Noise = arrays.Noise[p];
        d->Position = static_cast<std::int32_t>(p);
        data.push_back(d);
    }
    for (auto _ : state) {
        // A new input per pass: filling it with the 384 wells is part of the calculator's own
        // time, which the library benchmark does not have.
        Intf<ICalcInput> input = calculator->CreateInput();
        // The analysis sets the general part of the input first; the genotype part is then set
        // through the other interface of the same object.
        g.A->SetCalcInputs(input.get());
        Intf<MeltGenoModel::IGenotypeInput> genotype = Rtl::As<MeltGenoModel::IGenotypeInput>(input);
        for (const auto& d : data) genotype->GetInputSamples()->Add(d->AsEMRoot(), false);
        genotype->GetStandardLocations().assign(std::begin(BenchStandards), std::end(BenchStandards));
        genotype->SetMinTemp(0);
        genotype->SetMaxTemp(0);
        genotype->SetResThreshold(0.1);
        genotype->SetScoreThreshold(0.7);
        Intf<MeltGenoModel::IGenotypeOutput> out =
            Rtl::As<MeltGenoModel::IGenotypeOutput>(calculator->Calculate(input.get()));
        // The standards are not typed themselves, which leaves 384 - 4 = 380 results.
        if (out->GetCount() != static_cast<std::int32_t>(Wells) - 4) state.SkipWithError("not typed");
    }
}
BENCHMARK(BM_GenoTypeCalc384)->Unit(benchmark::kMillisecond);

void BM_GenoTypeLibrary384(benchmark::State& state) {
    // Called for its set-up alone, so that both genotype benchmarks start from the same state.
    GroupingPlate();
    // Makes the binding load and start MeltGenotyper2; Loaded() below does not load a library
    // itself and would throw.
    MeltGenoModel::TMeltTyperDLL::Binding();
    TGenotypeArrays& arrays = GenotypeArrays();
    // Test curves and noise are cut at the same place, so entry n of both belongs to well n + 4.
    std::vector<std::vector<double>> tests(arrays.Curves.begin() + 4, arrays.Curves.end());
    std::vector<std::vector<double>> standards(arrays.Curves.begin(), arrays.Curves.begin() + 4);
    const std::vector<double> noise(arrays.Noise.begin() + 4, arrays.Noise.end());
    using TTyper = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    const auto typer = reinterpret_cast<TTyper>(dlsym(Loaded("MeltGenotyper2"), "mlfMeltTyper_Interface2"));
    Core::TCriticalSection* lock = Plate().Bridge->GetMatLabController();
    // The fourteen inputs in the order of the entry's parameters. The axis is there twice, for the
    // 380 test curves and for the four standards. The pair of zeros, 0.7 and 0.1 repeat the
    // temperature limits, score threshold and resolution threshold that BM_GenoTypeCalc384 sets,
    // so both have to be changed together.
    mxArray* in[14] = {Matrix(arrays.Axis.size(), 1, arrays.Axis),
                       Columns(tests),
                       Matrix(noise.size(), 1, noise),
                       Matrix(1, tests.size(), std::vector<double>(tests.size(), 1.0)),
                       mxCreateDoubleMatrix(0, 0, mxREAL),
                       mxCreateDoubleMatrix(0, 0, mxREAL),
                       Matrix(arrays.Axis.size(), 1, arrays.Axis),
                       Columns(standards),
                       Matrix(1, 2, {0, 0}),
                       mxCreateDoubleScalar(0.7),
                       mxCreateDoubleScalar(0.1),
                       mxCreateDoubleScalar(3.0),
                       mxCreateDoubleScalar(384),
                       mxCreateString("")};
    for (auto _ : state) {
        lock->Enter();
        mlfEnterNewContext(0, 0);
        mxArray *groups = nullptr, *stdSet = nullptr, *range = nullptr, *err = nullptr;
        mxArray* info = typer(&groups, &stdSet, &range, &err, in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7],
                              in[8], in[9], in[10], in[11], in[12], in[13]);
        // The outputs are freed in each pass; the inputs are used again and go after the loop.
        Drop({info, groups, stdSet, range, err});
        mlfRestorePreviousContext(0, 0);
        lock->Leave();
    }
    Drop({in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], in[9], in[10], in[11], in[12], in[13]});
}
BENCHMARK(BM_GenoTypeLibrary384)->Unit(benchmark::kMillisecond);

// ---- the melt-genotyping analysis: its own time, with a grouping algorithm that answers at once

// Groups each curve by its level at the middle of the axis against the mean level: the plate's two genotypes melt
// two degrees apart. The first pass chooses every row as a standard, the later ones none.
class TBenchTyper : public TEMAlgorithm, public MeltGenoModel::IMeltTyperAlgorithm {
    TN_CLASS(TBenchTyper, TEMAlgorithm, MeltGenoModel::IMeltTyperAlgorithm)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    // Static, because the analysis creates the algorithm through its class alias and the benchmark
    // never holds the instance. It is a count of rows: INT32_MAX takes all of them, 24 the first
    // 24, and 0 none.
    inline static std::int32_t Chosen = 0;
    BaseRuntime::TtcFloatMatrix GetSampleInfo() override { return {}; }
    BaseRuntime::TtcIntegerArray GetGroup() override { return BaseRuntime::TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Groups)); }
    // One score per row, above both thresholds, 0.7 and 0.71, that BM_MeltGenoRegroup384 switches
    // between.
    BaseRuntime::TtcDoubleArray GetScore() override { return BaseRuntime::TtcDoubleArray::FromSpan(std::vector<double>(Groups.size(), 0.9)); }
    BaseRuntime::TtcDoubleArray GetResolution() override { return BaseRuntime::TtcDoubleArray::FromSpan(std::vector<double>(Groups.size(), 0.2)); }
    // Fixed at two, even if the curves handed in should all fall into one group.
    std::int32_t GetNumGroups() override { return 2; }
    BaseRuntime::TtcIntegerArray GetStdSet() override { return BaseRuntime::TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Standards)); }
    double GetOutMinTemp() override { return 0; }
    double GetOutMaxTemp() override { return 0; }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray&) override {}
    // The grouping is done here and not in DoCalculate, so the curves have to be set before the
    // results are read or the standards chosen.
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) override {
        // One level per curve: a row of 128 points gives its point 64, and an empty row counts as
        // 0.0.
        std::vector<double> levels;
        for (std::int32_t k = 0; k < value.Length(); ++k)
            levels.push_back(value[k].Length() > 0 ? value[k][value[k].Length() / 2] : 0.0);
        double mean = 0;
        for (double v : levels) mean += v / static_cast<double>(std::max<std::size_t>(levels.size(), 1));
        Groups.clear();
        // Levels of 0.2 and 0.8 have the mean 0.5 and give the groups 1 and 2; a level equal to
        // the mean goes to group 2.
        for (double v : levels) Groups.push_back(v < mean ? 1 : 2);
    }
    void SetMeltNoise(const BaseRuntime::TtcDoubleArray&) override {}
    void SetCall(const MeltModel::TMeltDetectorCallArray&) override {}
    void SetTm(const BaseRuntime::TtcFloatMatrix&) override {}
    void SetHeight(const BaseRuntime::TtcFloatMatrix&) override {}
    void SetStdFlors(const BaseRuntime::TtcFloatMatrix&) override {}
    void SetStdTemps(const BaseRuntime::TtcFloatMatrix&) override {}
    void SetMinTemp(double) override {}
    void SetMaxTemp(double) override {}
    void SetThreshold(double) override {}
    void SetResolution(double) override {}
    void SetSensitivity(double) override {}
    void SetMaxPossibleSamples(std::int32_t) override {}

protected:
    void DoCalculate() override {
        // Cleared first, so that a second run does not add to the standards of the one before.
        Standards.clear();
        // Row numbers count from 1, so Chosen = 24 gives 1 to 24. The smaller of Chosen and the
        // row count is the limit, which lets INT32_MAX stand for all rows.
        for (std::int32_t k = 1; k <= std::min<std::int32_t>(Chosen, static_cast<std::int32_t>(Groups.size())); ++k)
            Standards.push_back(k);
    }
    std::string DoGetVersion() override { return "B"; }

private:
    std::vector<std::int32_t> Groups, Standards;
};
const Rtl::TClassRegistrar RegisterBenchTyper(TBenchTyper::StaticClass());

// The bench's grouping algorithm under the alias for the time of one benchmark.
struct TTyperSwap {
    // Remembers the class that held the alias, which may be none, and puts the bench's class in
    // its place.
    TTyperSwap() : Previous(Rtl::GetClass("MeltTyperAlgorithm")) {
        if (Previous) Rtl::UnRegisterClassAlias(*Previous, "MeltTyperAlgorithm");
        Rtl::RegisterClassAlias(TBenchTyper::StaticClass(), "MeltTyperAlgorithm");
    }
    // Undoes the constructor in reverse order. As a destructor it also runs when a benchmark
    // returns early, so later benchmarks get the former algorithm back.
    ~TTyperSwap() {
        Rtl::UnRegisterClassAlias(TBenchTyper::StaticClass(), "MeltTyperAlgorithm");
        if (Previous) Rtl::RegisterClassAlias(*Previous, "MeltTyperAlgorithm");
    }
    Rtl::TClass Previous;
};

// 384 wells of two genotypes on 128 readings; wells 0 to 3 melt standards "A", "B", "A", "B".
struct TGenotypingPlate {
    TGenotypingPlate() {
        // Called for the services it loads; the curves of this plate are made afresh below.
        Plate();
        std::vector<double> T;
        // The axis runs from 40.0 to 96.0. Reading 64 lies at about 68.2, between the transitions
        // at 67.0 for even wells and 69.0 for odd ones, so the curves differ clearly near the
        // middle, where TBenchTyper looks.
        for (std::size_t j = 0; j < 128; ++j) T.push_back(40.0 + 56.0 * static_cast<double>(j) / 127.0);
        std::vector<std::vector<double>> curves;
        for (std::size_t p = 0; p < Wells; ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? 69.0 : 67.0, 0.8, 1.0}}, T, static_cast<unsigned>(p + 1), 0.0005));
        Experiment = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench Genotyping");
        E = dynamic_cast<TKitExperiment*>(Experiment->GetObject());
        WriteMeltReadings(E, T, curves, 1);
        // The standards and their genotypes are entered before the analyses are added, so that
        // Prepare finds them in place.
        for (std::int32_t p = 0; p < 4; ++p) {
            Intf<ISampleInfo> info = E->GetAnalysisAndSampleInfo()->GetSampleInfo(p);
            Rtl::As<AnalysisModel::IGroupingSampleTypeProperty>(info->PropertyByType("Melt Geno Sample Type", 0))
                ->SetSampleType(AnalysisModel::mstMeltStd);
            Rtl::As<AnalysisModel::IGenotypeSampleProperty>(info->PropertyByType("Melt Geno Genotype", 0))
                ->SetText(p % 2 ? "B" : "A");
        }
        // Two analyses of the same readings: Internal keeps the standard mode it was created with,
        // while Auto groups automatically and supplies the standard for the stream benchmark.
        Internal = Added();
        Auto = Added();
        Auto->SetStandardMode(GroupingModel::smAutoGroup);
    }
    // Each call adds one more analysis to the shared experiment. The pointer returned does not own
    // it; the reference kept in Analyses holds it as long as the plate lives.
    MeltGenoModel::TMeltGenoAnalysis* Added() {
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType("Qual_Mut_Detection").get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("Qual_Mut_Detection").get(), setup.get());
        Analyses.push_back(a);
        auto* analysis = dynamic_cast<MeltGenoModel::TMeltGenoAnalysis*>(Rtl::As<IEMRoot>(a)->GetObject());
        analysis->Prepare();
        return analysis;
    }
    Intf<IEMRoot> Experiment;
    TKitExperiment* E = nullptr;
    std::vector<Intf<ICoreAnalysis>> Analyses;
    MeltGenoModel::TMeltGenoAnalysis* Internal = nullptr;
    MeltGenoModel::TMeltGenoAnalysis* Auto = nullptr;
};

TGenotypingPlate& GenotypingPlate() {
    static TGenotypingPlate plate;
    return plate;
}

// A user's change of the score threshold, then both in-run passes over the 384 wells.
void BM_MeltGenoRegroup384(benchmark::State& state) {
    TGenotypingPlate& g = GenotypingPlate();
    // Stands ahead of the first Calculate, so that the grouping runs through TBenchTyper, and
    // lasts until the function ends.
    TTyperSwap swap;
    TBenchTyper::Chosen = INT32_MAX;
    // An untimed first run, so that the loop measures regrouping and not the first calculation of
    // the plate.
    g.Internal->Calculate(false);
    if (!g.Internal->GetCalculated()) state.SkipWithError(g.Internal->GetErrorList()->Count() ? g.Internal->GetErrorList()->Get(0).c_str() : "not calculated");
    bool high = false;
    for (auto _ : state) {
        // The threshold alternates, 0.71 in the first pass and 0.7 in the second, so each pass
        // sets a value different from the one before and there is something to recalculate.
        high = !high;
        g.Internal->SetScoreThreshold(high ? 0.71 : 0.7);
        g.Internal->Calculate(false);
        if (!g.Internal->GetCalculated()) {
            state.SkipWithError("not calculated");
            break;
        }
    }
}
BENCHMARK(BM_MeltGenoRegroup384)->Unit(benchmark::kMillisecond);

// The analysis of 384 wells with an external standard of 24 samples, written to the object stream and read back.
void BM_MeltGenoStreamRoundTrip384(benchmark::State& state) {
    TGenotypingPlate& g = GenotypingPlate();
    TTyperSwap swap;
    // The first 24 rows become standards, and these make up the standard created from Auto.
    TBenchTyper::Chosen = 24;
    g.Auto->Calculate(false);
    // Null if the calculation failed, so the test below covers both a failed run and a standard of
    // the wrong size.
    Intf<GroupingModel::IGroupingStandard> standard = g.Auto->GetCalculated() ? g.Auto->CreateStandard() : nullptr;
    if (!standard || Rtl::As<IStandard>(standard)->GetSampleCount() != 24) {
        state.SkipWithError("no standard of 24");
        return;
    }
    // A third kind of analysis, which takes its standard from outside. It is added anew in each
    // run of this function, so Internal and Auto stay as they were.
    MeltGenoModel::TMeltGenoAnalysis* a = g.Added();
    a->UseStandard(standard.get());
    // No rows are chosen from here on, so the 24 samples of the external standard are the ones in
    // use.
    TBenchTyper::Chosen = 0;
    a->Calculate(false);
    if (!a->GetCalculated()) state.SkipWithError("not calculated");
    for (auto _ : state) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Qual_Mut_Detection", nullptr, "");
        BaseStore::uZDXML::XMLStringToObject(xml, root.get(), g.E, true, false, true);
        auto* back = dynamic_cast<MeltGenoModel::TMeltGenoAnalysis*>(root->GetObject());
        // The standard has to come back with its 24 samples; an analysis read without them would
        // make the time look too short.
        if (!back || Rtl::As<IStandard>(back->GetStandard())->GetSampleCount() != 24) state.SkipWithError("not loaded");
    }
}
BENCHMARK(BM_MeltGenoStreamRoundTrip384)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
