// Relative quantification's model on one core: an efficiency edited on one of 384 samples that share a target,
// handed on to the other 383 (aim 50 ms), and 768 sample infos (384 samples in
// two channels) added to a sorted sample-info list (aim 2 ms). Tables, samples and gene data are made before
// timing. The analysis itself, over an experiment of the analysis tests with the second-derivative type: automatic
// pairing of 192 target and 192 reference wells in duplicates (aim 10 ms), the regrouping after a batch renamed
// the targets of 384 samples (aim 50 ms), the ratios of 96 pairings (aim 5 ms), and the recalculation of a
// 384-well plate in two channels by the real libraries, its genes' analyses included, for each pairing rule (aim
// 50 ms of the model's own time; the libraries' share is counted apart). The older model: an
// experiment copy of 384 samples with a 45-cycle, 2-channel plate acquisition store, written and read back
// through its compressed blocks (aim 50 ms for both).

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantSampleInfo.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/intMatLabService.h"
#include "analysis/relquant/testsupport/RelQuantStandIns.h"
#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"
#include "analysis/relquant/transfer/testsupport/OlderAnalysisWriter.h"
#include "analysis/relquant/transfer/testsupport/OlderGroupStandIn.h"
#include "analysis/quantification/quant/impBaseQuantCalculators.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "instrument/plate/impVKTAcquisitionStore.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/samples/impAcquisitionStore.h"
#include "persistence/uZDXML.h"
#include "persistence/uZDXMLFiler.h"
#include "platform/rtl/Streams.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/samples/testsupport/SampleTable.h"
#include "platform/core/MainLoop.h"

#include "analysis/relquant/model/impRelQuantAnalysis.h"
#include "analysis/relquant/panes/fRQExternalRef.h"
#include "analysis/relquant/panes/fRelQuantAnalysisPane.h"
#include "app/basepanes/fExpModelPanes.h"
#include "platform/ui/uikit/TreeList.h"
#include "platform/ui/uikit/TreeView.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/viewkit/CUIControls.h"

#include <benchmark/benchmark.h>

#include "bench/PageScroll.h"

#include <QApplication>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseStore;
using namespace QuantModel;
using namespace RelQuantModel;
using Rtl::Intf;
using RelQuantModel::TestSupport::TStandInData;
using RelQuantModel::TestSupport::TStandInSample;

constexpr std::int32_t Samples = 384;

struct TRelQuantFixture {
    TRelQuantFixture() {
        Core::setMainThread();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        // The second-derivative service registers the quantification classes and properties; its package is the
        // bench's own, named so that the link keeps it.
        if (&AbsQuantModel::TTN3AbsQuantService::StaticClass() != nullptr) Harness.Load("KORAL_TN3AbsQuantService");
        // The plate model, for the older copies' plate acquisitions.
        Harness.Load("VKT_Experiment_Model");
        Harness.Manager->AfterLoad();
        RegisterRelQuantProperties();
        Experiment = Intf<SampleTableSupport::TInfoExperiment>(Rtl::New<SampleTableSupport::TInfoExperiment>());
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), Samples);
        for (std::int32_t s = 0; s < Samples; ++s) {
            Intf<ISampleInfo> info = Experiment->Table->GetSampleInfo(s);
            info->PropertyByType("Target Name", 0)->SetAsString("GAPDH");
            Intf<IEMRoot> root = Service->CreateObject("QuantSampleB", nullptr, "");
            auto* quant = dynamic_cast<TQuantAnalysisSample*>(root->GetObject());
            quant->Initialize(nullptr, info.get());
            quant->SetCurrentChannelPrim(0, true);
            Keep.push_back(root);
            RQSamples.emplace_back(static_cast<IRelQuantSample*>(Rtl::New<TStandInSample>(Rtl::As<IQuantAnalysisSample>(root).get(), rtTargetUnknown)));
        }
        First = Rtl::As<IRelQuantEfficiencyProperty>(Experiment->Table->GetSampleInfo(0)->PropertyByType("Efficiency", 0));
        Last = Rtl::As<IRelQuantEfficiencyProperty>(
            Experiment->Table->GetSampleInfo(Samples - 1)->PropertyByType("Efficiency", 0));
        Data[0] = Intf<IRelQuantData>(static_cast<IRelQuantData*>(Rtl::New<TStandInData>("FAM")));
        Data[1] = Intf<IRelQuantData>(static_cast<IRelQuantData*>(Rtl::New<TStandInData>("cy5")));
    }
    TnTest::TServiceHarness Harness;
    Intf<IEMExpModelService> Service;
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
    std::vector<Intf<IEMRoot>> Keep;
    std::vector<Intf<IRelQuantSample>> RQSamples;
    Intf<IRelQuantEfficiencyProperty> First, Last;
    Intf<IRelQuantData> Data[2];
};

TRelQuantFixture& Fixture() {
    static TRelQuantFixture fixture;
    return fixture;
}

void BM_EfficiencyEditPropagatedToTheTarget(benchmark::State& state) {
    TRelQuantFixture& f = Fixture();
    double value = 1.9;
    for (auto _ : state) {
        value = value == 1.9 ? 1.95 : 1.9;
        f.First->SetEfficiency(value);
    }
    if (f.Last->GetEfficiency() != value) state.SkipWithError("the edit did not reach the last sample");
}
BENCHMARK(BM_EfficiencyEditPropagatedToTheTarget)->Unit(benchmark::kMillisecond);

void BM_SampleInfosAddedSorted(benchmark::State& state) {
    TRelQuantFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IRelQuantSampleInfoList> list = Rtl::As<IRelQuantSampleInfoList>(f.Service->CreateObject("RQSampleInfoList", nullptr, ""));
        state.ResumeTiming();
        // Channels and positions arrive out of order, as the samples of two genes are collected.
        for (std::int32_t s = Samples - 1; s >= 0; --s)
            for (const Intf<IRelQuantData>& data : f.Data)
                list->AddSample(f.RQSamples[static_cast<std::size_t>(s)].get(), data.get(), 0);
        benchmark::DoNotOptimize(list.get());
        state.PauseTiming();
        list = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SampleInfosAddedSorted)->Unit(benchmark::kMicrosecond);

// ---- The analysis

// 384 wells: targets A in 0 .. 191 and references B in 192 .. 383, duplicates (each odd well a replicate of the
// well before it), sample names S0 .. S95 on each side.
struct TAnalysisFixture {
    explicit TAnalysisFixture(bool duplicates) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench run");
        E = dynamic_cast<AnalysisKit::TKitExperiment*>(root->GetObject());
        Keep.push_back(root);
        AnalysisKit::WriteKitAmplification(E, Samples, 40, 0, [](std::int32_t s, std::int32_t a) { return 100.0 * s + a; });
        E->Run()->Programs[0]->Mode = "Quantification";
        Intf<IAnlsAndSampleInfo> infos = E->GetAnlsAndSampleInfo();
        for (std::int32_t w = 0; w < Samples; ++w) {
            Intf<ISampleInfo> info = infos->GetSampleInfo(w);
            const bool target = w < Samples / 2;
            info->PropertyByType("Target Name", 0)->SetAsString(target ? "A" : "B");
            Rtl::As<IRelQuantTargetTypeProperty>(info->PropertyByType("Target Type", 0))->SetTargetType(target ? dtTarget : dtReference);
            info->PropertyByType("Sample Name", -1)->SetAsString("S" + std::to_string((w % (Samples / 2)) / 2));
            if (duplicates && w % 2) Rtl::As<IGeneralReplicateProperty>(info->PropertyByType("Replicate of", -1))->SetReplOf(w - 1);
        }
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        Keep.push_back(made);
        A = dynamic_cast<TRelQuantAnalysis*>(made->GetObject());
        A->SetExpData(E);
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                              AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        setup->SetReferenceType(rtInternal);
        setup->SetPairingRule(prOneToOne);
        setup->SetSkipAutoPair(true);
        A->Initialize(setup.get());
    }
    AnalysisKit::TKitExperiment* E = nullptr;
    TRelQuantAnalysis* A = nullptr;
    std::vector<Intf<IEMRoot>> Keep;
};

TAnalysisFixture& Analysis(bool duplicates = true) {
    Fixture();
    if (duplicates) {
        static TAnalysisFixture withDuplicates(true);
        return withDuplicates;
    }
    static TAnalysisFixture single(false);
    return single;
}

void BM_AutoPairOf192TargetAnd192ReferenceWells(benchmark::State& state) {
    TAnalysisFixture& f = Analysis();
    for (auto _ : state) {
        state.PauseTiming();
        f.A->ClearPairs();
        state.ResumeTiming();
        f.A->AutoPair();
    }
    if (f.A->GetPairings()->GetCount() != Samples / 4) state.SkipWithError("not one pairing per duplicate pair");
}
BENCHMARK(BM_AutoPairOf192TargetAnd192ReferenceWells)->Unit(benchmark::kMillisecond);

void BM_RegroupingAfterABatchRenamedTheTargetsOf384Samples(benchmark::State& state) {
    TAnalysisFixture& f = Analysis(false);
    f.A->ClearPairs();
    Intf<IAnlsAndSampleInfo> infos = f.E->GetAnlsAndSampleInfo();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string suffix = ++round % 2 ? "x" : "";
        impDUDuvModel::RunBatch(f.A->AsEMRoot(), [&] {
            for (std::int32_t w = 0; w < Samples; ++w)
                infos->GetSampleInfo(w)->PropertyByType("Target Name", 0)->SetAsString((w < Samples / 2 ? "A" : "B") + suffix);
        });
        state.ResumeTiming();
        Core::processPending();
    }
    if (f.A->PendingUpdateCount() != 0 || Rtl::As<IEMList>(f.A->GetData())->GetCount() != 2)
        state.SkipWithError("the regrouping did not run");
}
BENCHMARK(BM_RegroupingAfterABatchRenamedTheTargetsOf384Samples)->Unit(benchmark::kMillisecond);

void BM_RatiosOf96Pairings(benchmark::State& state) {
    TAnalysisFixture& f = Analysis();
    f.A->ClearPairs();
    f.A->AutoPair();
    // The genes count as calculated; their curves are efficiency curves.
    for (std::int32_t g = 0; g < Rtl::As<IEMList>(f.A->GetData())->GetCount(); ++g)
        Rtl::As<IBaseAnalysisTestAccess>(f.A->GetData()->GetData(g)->GetQuant())->SetCalculatedForTest();
    Intf<IRelQuantResultContainer> container = f.A->GetResultContainer();
    if (f.A->GetPairings()->GetCount() != Samples / 4) state.SkipWithError("not 96 pairings");
    for (auto _ : state) {
        state.PauseTiming();
        container->ClearCalculations();
        state.ResumeTiming();
        container->Calculate();
    }
}
BENCHMARK(BM_RatiosOf96Pairings)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Recalculating a 384-well plate with the real libraries

// The exchanges with the algorithm libraries, timed: each one opens a run-time context of the matrix library
// first and restores it last (the bridge's lock held between), so the span from an outermost opening to its
// restoring is the exchange, the arguments' conversions to and from matrices included. The bench's own
// definitions come before the matrix library's in the process and hand on to them.
namespace LibraryClock {
using TClock = std::chrono::steady_clock;
using TContextEntry = void (*)(int, int, ...);
int Depth = 0;
std::int64_t Exchanges = 0;
TClock::duration Spent{};
TClock::time_point Opened;
// The matrix library is loaded with the bridge's package, out of the bench's own lookup scope.
TContextEntry Next(const char* name) {
    void* library = dlopen("libmx.so", RTLD_NOW | RTLD_NOLOAD);
    auto* entry = library ? reinterpret_cast<TContextEntry>(dlsym(library, name)) : nullptr;
    if (!entry) std::abort();
    return entry;
}
} // namespace LibraryClock

extern "C" void mlfEnterNewContext(int nout, int nin, ...) {
    // The matrix library names no variables of its callers: only the counts are handed on.
    static const LibraryClock::TContextEntry next = LibraryClock::Next("mlfEnterNewContext");
    if (LibraryClock::Depth++ == 0) {
        ++LibraryClock::Exchanges;
        LibraryClock::Opened = LibraryClock::TClock::now();
    }
    next(nout, nin);
}

extern "C" void mlfRestorePreviousContext(int nout, int nin, ...) {
    static const LibraryClock::TContextEntry next = LibraryClock::Next("mlfRestorePreviousContext");
    next(nout, nin);
    if (LibraryClock::Depth > 0 && --LibraryClock::Depth == 0) LibraryClock::Spent += LibraryClock::TClock::now() - LibraryClock::Opened;
}

namespace {

constexpr std::int32_t PlateCycles = 45;

// 384 wells in two channels of an analysis tests' experiment: the target gene "GOI" in the first, the reference
// gene "REF" in the second, each well a sigmoid amplification; 128 samples in triplicates, the first one the
// calibrator. The math bridge and the libraries beside the bench are loaded once.
Intf<IMatLabService> LoadedBridge() {
    static const Intf<IMatLabService> bridge = [] {
        TRelQuantFixture& base = Fixture();
        ResetMathBridgeForTests();
        base.Harness.Manager->SetUsePackages(true);
        base.Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Intf<IMatLabService> loaded = MathBridge();
        base.Harness.Manager->SetUsePackages(false);
        return loaded;
    }();
    return bridge;
}

struct TPlateFixture {
    TPlateFixture() {
        Bridge = LoadedBridge();
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Recalculated plate");
        E = dynamic_cast<AnalysisKit::TKitExperiment*>(root->GetObject());
        Keep.push_back(root);
        E->GetAnlsAndSampleInfo()->SetSampleInfoCount(Samples);
        E->Run()->Store = NewStore(0);
        E->Run()->CompletedProgramNo = 1;
        E->Run()->Programs[0]->Mode = "Quantification";
        Intf<IAnlsAndSampleInfo> infos = E->GetAnlsAndSampleInfo();
        for (std::int32_t w = 0; w < Samples; ++w) {
            Intf<ISampleInfo> info = infos->GetSampleInfo(w);
            const bool calibrator = w < 3;
            for (std::int32_t c = 0; c < 2; ++c) {
                info->PropertyByType("Target Name", c)->SetAsString(c == 0 ? "GOI" : "REF");
                Rtl::As<IRelQuantTargetTypeProperty>(info->PropertyByType("Target Type", c))->SetTargetType(c == 0 ? dtTarget : dtReference);
                Rtl::As<IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", c))
                    ->SetSampleType(calibrator ? qsPosCalibrator : qsUnknown);
            }
            char name[16];
            std::snprintf(name, sizeof name, "S%d", static_cast<int>(w / 3));
            info->PropertyByType("Sample Name", -1)->SetAsString(calibrator ? "Cal" : name);
            if (w % 3) Rtl::As<IGeneralReplicateProperty>(info->PropertyByType("Replicate of", -1))->SetReplOf(w - w % 3);
        }
    }
    // The plate's readings.
    static Intf<IBaseAcquisitionStore> NewStore(std::uint32_t first) {
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(intDUDuvModelSvc::ExpModel()->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        store->Initialize(Samples, 3);
        for (std::int32_t a = 0; a < PlateCycles; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            for (std::int32_t w = 0; w < Samples; ++w)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(w);
                    r->Channel = c;
                    r->Time = first + static_cast<std::uint32_t>(a);
                    // Each sample a little later than the last, the reference gene three cycles earlier.
                    const double mid = 24.0 + (w / 3) % 16 * 0.5 + (w % 3) * 0.05 - (c == 1 ? 3.0 : 0.0);
                    r->Fluor = c < 2 ? 200.0 + 0.5 * a + 8000.0 / (1.0 + std::exp(-(a + 1 - mid) / 1.6)) : 0.0;
                    cycle->AddAcquisition(r);
                }
            store->AddCycle(cycle, false);
        }
        return Rtl::As<IBaseAcquisitionStore>(store);
    }
    // The analysis of a pairing rule, automatically paired (a pairing per sample group).
    TRelQuantAnalysis* Analysis(TPairingRule rule) {
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        Keep.push_back(made);
        auto* a = dynamic_cast<TRelQuantAnalysis*>(made->GetObject());
        a->SetExpData(E);
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        Intf<IAnalysisType> quant = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
            AbsQuantModel::TTN3AbsQuantService::AnalysisName);
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)), quant.get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        setup->SetAnalysisType(quant.get());
        setup->SetReferenceType(rtInternal);
        setup->SetPairingRule(rule);
        setup->SetSkipAutoPair(false);
        a->Initialize(setup.get());
        a->SetManualPairing(false);
        return a;
    }
    Intf<IMatLabService> Bridge;
    AnalysisKit::TKitExperiment* E = nullptr;
    std::vector<Intf<IEMRoot>> Keep;
};

TPlateFixture& Plate() {
    static TPlateFixture fixture;
    return fixture;
}

constexpr TPairingRule Rules[] = {prOneToOne, prAllToAll, prAllToMean, prMeanToAll};

// The timed calculations' split: "library_ms" is the exchanges' share of an iteration, "model_ms" the rest.
struct TCalculationClock {
    void Time(TRelQuantAnalysis* a) {
        const std::int64_t exchangesBefore = LibraryClock::Exchanges;
        const LibraryClock::TClock::duration before = LibraryClock::Spent;
        const auto start = LibraryClock::TClock::now();
        a->Calculate(true);
        Total += LibraryClock::TClock::now() - start;
        Library += LibraryClock::Spent - before;
        Exchanges += LibraryClock::Exchanges - exchangesBefore;
    }
    void Report(benchmark::State& state, TRelQuantAnalysis* a) const {
        if (a->GetCalculationState() != csCalculated) state.SkipWithError("the analysis did not calculate");
        else if (a->GetPairingRule() != Rules[state.range(0)]) state.SkipWithError("not the rule asked for");
        else if (a->GetPairings()->GetCount() != Samples / 3 - 1) state.SkipWithError("not a pairing per sample group");
        else if (a->GetResults()->GetCount() == 0) state.SkipWithError("no results");
        const double n = static_cast<double>(state.iterations());
        const auto ms = [n](LibraryClock::TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
        state.counters["library_ms"] = ms(Library);
        state.counters["model_ms"] = ms(Total - Library);
        state.counters["exchanges"] = static_cast<double>(Exchanges) / n;
        state.counters["results"] = static_cast<double>(a->GetResults()->GetCount());
    }
    std::int64_t Exchanges = 0;
    LibraryClock::TClock::duration Library{}, Total{};
};

// Every gene's analysis and the relative quantification made again after a first calculation: the genes'
// calculators answer the library calls from the results they keep per input, so no exchange is made and the
// whole time is the model's own (the aim's measure).
void BM_RecalculationOf384WellsInTwoChannels(benchmark::State& state) {
    TPlateFixture& f = Plate();
    TRelQuantAnalysis* a = f.Analysis(Rules[state.range(0)]);
    a->Calculate(true);
    TCalculationClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::int32_t g = 0; g < Rtl::As<IEMList>(a->GetData())->GetCount(); ++g) a->GetData()->GetData(g)->GetQuant()->InvalidateCalculation();
        a->InvalidateCalculation();
        state.ResumeTiming();
        clock.Time(a);
    }
    clock.Report(state, a);
    if (clock.Exchanges != 0) state.SkipWithError("the libraries were called again");
}
BENCHMARK(BM_RecalculationOf384WellsInTwoChannels)->DenseRange(0, 3)->ArgName("rule")->Unit(benchmark::kMillisecond);

// The first calculation of a new plate, the libraries run for each gene: their share apart from the model's.
void BM_FirstCalculationOf384WellsInTwoChannels(benchmark::State& state) {
    std::unique_ptr<TPlateFixture> plate;
    TRelQuantAnalysis* a = nullptr;
    TCalculationClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        plate = std::make_unique<TPlateFixture>();
        a = plate->Analysis(Rules[state.range(0)]);
        state.ResumeTiming();
        clock.Time(a);
    }
    clock.Report(state, a);
    if (clock.Exchanges == 0) state.SkipWithError("no library exchange");
}
BENCHMARK(BM_FirstCalculationOf384WellsInTwoChannels)->DenseRange(0, 3)->ArgName("rule")->Unit(benchmark::kMillisecond);

// ---- The older model's experiment copy

// A copy of 384 sample records of two channels whose acquisitions are a plate store of 45 cycles in two channels:
// the copy is written once with an empty store block, which is then replaced by the store's packed block, and read.
struct TOlderCopyFixture {
    TOlderCopyFixture() {
        TRelQuantFixture& base = Fixture(); // the framework and the model service
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
        Intf<IEMRoot> root = base.Service->CreateObject("RelQuantExperiment", nullptr, "");
        Copy = dynamic_cast<RelQuantTransfer::TRQExp*>(root->GetObject());
        Keep = root;
        Intf<IEMList> data = Copy->GetSampleDataList();
        for (std::int32_t s = 0; s < Samples; ++s) {
            Intf<IEMRoot> d = base.Service->CreateObject("RelQuantSampleData", Rtl::As<IEMRoot>(data).get(), "S" + std::to_string(s));
            dynamic_cast<RelQuantTransfer::TRQSampleData*>(d->GetObject())->SetChannelCount(2);
            Rtl::As<RelQuantTransfer::IRQSampleData>(d)->SetSampleType(1, s % 2 ? rtTargetUnknown : rtTargetCalibrator);
            Rtl::As<RelQuantTransfer::IRQSampleData>(d)->SetSampleType(2, rtReferenceUnknown);
            data->Add(d.get());
        }
        namespace acq = VKTModel::impVKTAcquisitionStore;
        Intf<acq::IVKTAcquisitionStore> store(Rtl::New<acq::TVKTAcquisitionStore>());
        store->Initialize(Samples, 2);
        for (std::int32_t c = 0; c < 45; ++c) {
            auto* cycle = Rtl::New<TCycle>();
            cycle->CycleNo = static_cast<std::uint32_t>(c + 1);
            for (std::int32_t ch = 0; ch < 2; ++ch) {
                auto* a = Rtl::New<acq::TVKTFloAcquisition>();
                a->ChannelNo = static_cast<std::uint32_t>(ch);
                a->IntegrationTime = 500;
                a->ReferenceValue = 1.25;
                a->Temperature = 60.0;
                a->IsValid = true;
                a->SetFloPointCount(Samples);
                for (std::int32_t w = 0; w < Samples; ++w)
                    a->FloPoints[static_cast<std::size_t>(w)] = 1000.0F + static_cast<float>((w * 31 + c * 7 + ch * 13) % 997);
                cycle->AddAcquisition(a);
            }
            store->AddCycle(cycle, false);
        }
        std::string xml = uZDXML::ObjectToXMLString(Copy->AsEMRoot(), false, true, false, 0);
        Rtl::TMemoryStream plain, packed;
        uZDXML::ObjectToXMLStream(store.get(), &plain, true, false, false, 0);
        plain.SetPosition(0);
        impAcquisitionStore::CompressStream(&plain, &packed);
        packed.SetPosition(0);
        std::string bytes(static_cast<std::size_t>(packed.Size()), '\0');
        packed.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // The store block replaces the empty one; a writer that leaves empty blocks out gets it before the
        // compensations.
        const std::string key = "<prop name=\"RQExpAcqStore\">";
        if (const std::size_t at = xml.find(key); at != std::string::npos) {
            const std::size_t end = xml.find("</prop>", at);
            xml.replace(at + key.size(), end - at - key.size(), uZDXMLFiler::Base64Encode(bytes));
        } else if (const std::size_t cc = xml.find("<prop name=\"ColorCompensationList\">"); cc != std::string::npos) {
            xml.insert(cc, key + uZDXMLFiler::Base64Encode(bytes) + "</prop>");
        }
        uZDXML::XMLStringToObject(xml, Copy->AsEMRoot(), nullptr, true, false, true);
        Text = uZDXML::ObjectToXMLString(Copy->AsEMRoot(), false, true, false, 0);
    }
    bool Complete(RelQuantTransfer::TRQExp* copy) const {
        Intf<IAcquisitionStore> store =
            copy && copy->GetAcquisitionStore() ? Rtl::Supports<IAcquisitionStore>(copy->GetAcquisitionStore()) : nullptr;
        return copy && copy->GetSampleDataCount() == Samples && store && store->CalcMaxAcquisitionCount() > 0;
    }
    Intf<IEMRoot> Keep;
    RelQuantTransfer::TRQExp* Copy = nullptr;
    std::string Text;
};

TOlderCopyFixture& OlderCopy() {
    static TOlderCopyFixture fixture;
    return fixture;
}

void BM_OlderCopyWrittenThroughItsBlocks(benchmark::State& state) {
    TOlderCopyFixture& f = OlderCopy();
    if (!f.Complete(f.Copy)) state.SkipWithError("the copy has no acquisitions");
    std::size_t size = 0;
    for (auto _ : state) size = uZDXML::ObjectToXMLString(f.Copy->AsEMRoot(), false, true, false, 0).size();
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_OlderCopyWrittenThroughItsBlocks)->Unit(benchmark::kMillisecond);

void BM_OlderCopyReadThroughItsBlocks(benchmark::State& state) {
    TOlderCopyFixture& f = OlderCopy();
    Intf<IEMRoot> root = Fixture().Service->CreateObject("RelQuantExperiment", nullptr, "");
    auto* copy = dynamic_cast<RelQuantTransfer::TRQExp*>(root->GetObject());
    for (auto _ : state) uZDXML::XMLStringToObject(f.Text, copy->AsEMRoot(), nullptr, true, false, true);
    if (!f.Complete(copy)) state.SkipWithError("the copy read back is incomplete");
}
BENCHMARK(BM_OlderCopyReadThroughItsBlocks)->Unit(benchmark::kMillisecond);

// The aim's measure: written and read back.
void BM_OlderCopyWrittenAndRead(benchmark::State& state) {
    TOlderCopyFixture& f = OlderCopy();
    Intf<IEMRoot> root = Fixture().Service->CreateObject("RelQuantExperiment", nullptr, "");
    auto* copy = dynamic_cast<RelQuantTransfer::TRQExp*>(root->GetObject());
    for (auto _ : state)
        uZDXML::XMLStringToObject(uZDXML::ObjectToXMLString(f.Copy->AsEMRoot(), false, true, false, 0), copy->AsEMRoot(), nullptr,
                                  true, false, true);
    if (!f.Complete(copy)) state.SkipWithError("the copy read back is incomplete");
}
BENCHMARK(BM_OlderCopyWrittenAndRead)->Unit(benchmark::kMillisecond);

// ---- The older model's single-colour pairings: the ratios and errors of 128 pairings of triplicates on a 384-well
// group (aim 5 ms without the library's time) and their result rows (aim 5 ms).

// A copy of a 384-well plate run whose records hold 128 samples in triplicates, each well's target type on the
// first channel and its reference type on the second; the target side reads the first channel, the reference side
// the second, in a stand-in group. 128 pairings, one per triplicate, the first triplicate also every pairing's
// calibrator on both sides. Cps rise along the plate. The standards are the efficiency ones (no library), or each
// side's curve made the copy of one of real shape over three standards of another run, whose concentrations come
// from the fit library through the bridge: that share is counted apart.
namespace OlderPairings {

using namespace RelQuantTransfer;

constexpr std::int32_t Triplicates = Samples / 3;

struct TSide {
    Intf<IEMRoot> Root;
    TRQScGroupData* Data = nullptr;
};

// A copy of a plate run with the given record types per channel, its subset "Bench" over a plate of as many
// samples, and the two sides over it; each side's samples take the Cp the function gives their position.
struct TCopy {
    TCopy(std::int32_t wells, const std::function<void(IRQSampleData*, std::int32_t)>& record,
          const std::function<double(std::int32_t)>& cp) {
        IEMExpModelService* service = Fixture().Service.get();
        Intf<IEMRoot> empty = PlateRunKit::NewAmplificationExperiment("Bench run", "SYBR", 40, 2);
        Intf<IEMRoot> root = service->CreateObject("RelQuantExperiment", nullptr, "");
        Copy = dynamic_cast<TRQExp*>(root->GetObject());
        Keep = {empty, root};
        // A record refuses to be made from a sample: the copy is made of a run without samples and filled after.
        Rtl::As<IEMExperiment>(empty)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(0);
        Copy->Initialize(Rtl::As<IEMExperiment>(empty).get(), "UID-B", 45100, 0, "", "");
        Intf<IEMList> data = Copy->GetSampleDataList();
        for (std::int32_t w = 0; w < wells; ++w) {
            Intf<IEMRoot> d = service->CreateObject("RelQuantSampleData", Rtl::As<IEMRoot>(data).get(), "S" + std::to_string(w));
            auto* r = dynamic_cast<TRQSampleData*>(d->GetObject());
            r->SetChannelCount(2);
            r->SetPosition(w);
            r->SetPosAsStr(std::string(1, static_cast<char>('A' + w % 16)) + std::to_string(w / 16 + 1));
            record(r, w);
            data->Add(d.get());
        }
        Intf<IEMRoot> plate = PlateRunKit::NewAmplificationExperiment("Wells", "SYBR", 40, 2);
        Keep.push_back(plate);
        Rtl::As<IEMExperiment>(plate)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(wells);
        Intf<IEMList> samples = dynamic_cast<TEMExperiment*>(plate->GetObject())->GetSamples();
        Intf<ISampleSubset> subset = Copy->GetSubsetList()->AddNewItem("Bench", true, true, false);
        subset->SetMasterList(Rtl::As<ISampleList>(samples).get());
        for (std::int32_t i = 0; i < samples->GetCount(); ++i)
            subset->AddSample(Rtl::As<IEMSample>(samples->GetItems(i))->GetPosition(), false);
        for (TGroupDataType type : {gtTarget, gtReference}) {
            TSide& side = type == gtTarget ? Target : Reference;
            side.Root = service->CreateObject("TRQScGroupData", nullptr, "");
            side.Data = dynamic_cast<TRQScGroupData*>(side.Root->GetObject());
            side.Data->SetGroupType(type);
            side.Data->ImportExperiment(Copy, subset.get());
            if (type == gtReference) side.Data->GetChannelRatio()->SetNumeratorIndex(1);
            Intf<IRQSampleList> list = side.Data->GetSampleList();
            for (std::int32_t i = 0; i < list->GetSampleCount(); ++i) {
                Intf<IRQSample> sample = list->GetSample(i);
                auto* output = Rtl::New<QuantModel::TCyclingData>(pdcPositive, cp(sample->GetPosition()), cpsSmall, false,
                                                                  sample->GetPosition(), true, "");
                Intf<QuantModel::ICyclingData> keep(static_cast<QuantModel::ICyclingData*>(output));
                dynamic_cast<TRQSCSample*>(Rtl::As<IEMRoot>(sample)->GetObject())->Assign(output);
            }
        }
    }
    std::vector<Intf<IEMRoot>> Keep;
    TRQExp* Copy = nullptr;
    TSide Target, Reference;
};

// A curve of each side's three standards (a decade per 3.32 cycles), extracted for import; the curve keeps
// reading its standards, so their copy stays.
Intf<QuantModel::IStdCurve> ExtractedCurve(bool target, std::vector<std::unique_ptr<TCopy>>& keep) {
    keep.push_back(std::make_unique<TCopy>(3, [target](IRQSampleData* r, std::int32_t w) {
        r->SetSampleType(1, target ? rtTargetStandard : rtInvalid);
        r->SetSampleType(2, target ? rtInvalid : rtReferenceStandard);
        r->SetConcentration(target ? 1 : 2, 1e6 / std::pow(10.0, w));
    }, [](std::int32_t w) { return 15.0 + w * std::log2(10.0); }));
    TRQScGroupData* side = target ? keep.back()->Target.Data : keep.back()->Reference.Data;
    side->GetRQStandard()->SetStandardType(rstCurve);
    side->Calculate();
    Intf<QuantModel::IStdCurve> curve;
    side->ExtractExternalCurve(curve);
    return curve;
}

struct TPairingsFixture {
    explicit TPairingsFixture(bool curves)
        : Plate(Samples,
                [](IRQSampleData* r, std::int32_t w) {
                    r->SetSampleType(1, rtTargetUnknown);
                    r->SetSampleType(2, rtReferenceUnknown);
                    r->SetReplicateOf(w % 3 ? w / 3 * 3 + 1 : 0);
                },
                [](std::int32_t w) { return 18.0 + 0.03 * w + 0.1 * (w % 3); }) {
        if (curves) {
            LoadedBridge();
            for (bool target : {true, false}) {
                Intf<QuantModel::IStdCurve> curve = ExtractedCurve(target, Standards);
                TRQScGroupData* side = (target ? Plate.Target : Plate.Reference).Data;
                side->GetRQStandard()->SetStandardType(rstCurve);
                if (curve) Rtl::As<BaseRuntime::IIntfPersistent>(side->GetStandard()->GetStdCurve())
                                   ->AssignIntf(Rtl::As<BaseRuntime::IIntfPersistent>(curve).get());
            }
        }
        Group = Intf<RelQuantTransfer::TestSupport::TStandInGroup>(Rtl::New<RelQuantTransfer::TestSupport::TStandInGroup>());
        Group->Target = Rtl::As<IRQSCGroupData>(Plate.Target.Root);
        Group->Reference = Rtl::As<IRQSCGroupData>(Plate.Reference.Root);
        Group->Pairings = Rtl::As<IRQPairingList>(Fixture().Service->CreateObject(&TRQPairingList::StaticClass(), nullptr, ""));
        Intf<IRQSampleList> targets = Plate.Target.Data->GetSampleList(), references = Plate.Reference.Data->GetSampleList();
        for (std::int32_t g = 0; g < Triplicates; ++g) {
            Intf<IEMRoot> root = Fixture().Service->CreateObject("RelQuantResultSet", nullptr, "");
            auto* p = dynamic_cast<TRQSCPairing*>(root->GetObject());
            p->Initialize(static_cast<IRQSCGroup*>(Group.get()));
            for (std::int32_t w = 3 * g; w < 3 * g + 3; ++w) {
                p->AddSample(targets->GetSample(targets->IndexOfPosition(w)).get());
                p->AddSample(references->GetSample(references->IndexOfPosition(w)).get());
            }
            p->GetCalibratorTargets()->AddInteger(0);
            p->GetCalibratorReferences()->AddInteger(0);
            p->SetState(psPositive);
            Pairings.push_back(root);
        }
        Rows = Intf<IEMRoot>(Fixture().Service->CreateObject(&TRQScDisplayResultList::StaticClass(), nullptr, ""));
    }
    bool Complete() const {
        for (const Intf<IEMRoot>& root : Pairings) {
            auto* p = dynamic_cast<TRQSCPairing*>(root->GetObject());
            if (!p->GetIsValid() || !std::isfinite(p->GetNormalizedRatio()) || p->GetNormalizedRatio() <= 0 ||
                p->GetConcentrationRatioError() <= 0 || p->GetNormalizedRatioError() <= 0)
                return false;
        }
        return true;
    }
    TCopy Plate;
    std::vector<std::unique_ptr<TCopy>> Standards;
    Intf<RelQuantTransfer::TestSupport::TStandInGroup> Group;
    std::vector<Intf<IEMRoot>> Pairings;
    Intf<IEMRoot> Rows;
};

TPairingsFixture& Pairings(bool curves) {
    static TPairingsFixture efficiency(false);
    if (!curves) return efficiency;
    static TPairingsFixture curve(true);
    return curve;
}

void BM_OlderRatiosAndErrorsOf128Pairings(benchmark::State& state) {
    const bool curves = state.range(0) == 1;
    TPairingsFixture& f = Pairings(curves);
    if (curves && !f.Plate.Target.Data->GetStandard()->GetStdCurve()->GetIsValid()) state.SkipWithError("no valid curve");
    const auto libraryBefore = LibraryClock::Spent;
    const std::int64_t exchangesBefore = LibraryClock::Exchanges;
    LibraryClock::TClock::duration total{};
    for (auto _ : state) {
        const auto start = LibraryClock::TClock::now();
        for (const Intf<IEMRoot>& root : f.Pairings) Rtl::As<IRQPairing>(root)->CalculateRatios();
        total += LibraryClock::TClock::now() - start;
    }
    if (!f.Complete()) state.SkipWithError("a pairing has no ratio or no spread");
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](LibraryClock::TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["library_ms"] = ms(LibraryClock::Spent - libraryBefore);
    state.counters["model_ms"] = ms(total - (LibraryClock::Spent - libraryBefore));
    state.counters["exchanges"] = static_cast<double>(LibraryClock::Exchanges - exchangesBefore) / n;
}
BENCHMARK(BM_OlderRatiosAndErrorsOf128Pairings)->DenseRange(0, 1)->ArgName("curves")->Unit(benchmark::kMillisecond);

// The rows of the result table for the 128 pairings: calibrator rows, then each pairing's rows.
void BM_OlderDisplayRowsOf128Pairings(benchmark::State& state) {
    TPairingsFixture& f = Pairings(false);
    for (const Intf<IEMRoot>& root : f.Pairings) Rtl::As<IRQPairing>(root)->CalculateRatios();
    auto* rows = dynamic_cast<TRQScDisplayResultList*>(f.Rows->GetObject());
    for (auto _ : state) {
        state.PauseTiming();
        rows->Clear(false, true);
        state.ResumeTiming();
        rows->AddCalibratorPairing(Rtl::As<IRQPairing>(f.Pairings.front()).get());
        for (const Intf<IEMRoot>& root : f.Pairings) rows->AddPairing(Rtl::As<IRQPairing>(root).get());
    }
    // Two calibrator rows, then one target and one reference row per pairing.
    if (rows->GetCount() != 2 + 2 * Triplicates) state.SkipWithError("not a row per role and pairing");
    state.counters["rows"] = static_cast<double>(rows->GetCount());
}
BENCHMARK(BM_OlderDisplayRowsOf128Pairings)->Unit(benchmark::kMillisecond);

} // namespace OlderPairings

} // namespace

// ---- The analysis pane and the reference dialog, offscreen

namespace {

void PumpEvents() {
    for (int i = 0; i < 3; ++i) {
        Core::processPending();
        QApplication::processEvents();
    }
}

// A result whose ratios the bench sets and whose analysis is the pane's.
class TBenchResult : public TRelQuantResult {
    TN_CLASS(TBenchResult, TRelQuantResult)
public:
    std::string GetPairingName() override { return Name; }
    Intf<IRelQuantAnalysis> GetAnalysis() override { return Analysis; }
    std::string Name;
    Intf<IRelQuantAnalysis> Analysis;
};

// The pane over the plate's all-to-all analysis, manual pairing on, shown at 1200 by 800.
struct TPaneFixture {
    TPaneFixture() {
        A = Plate().Analysis(prOneToOne);
        A->SetManualPairing(true);
        Pane = Rtl::New<RelQuantPanes::TRelQuantAnalysisPane>();
        Pane->SetEMRoot(A->AsEMRoot());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        Pane->Widget()->resize(1200, 800);
        Pane->Widget()->show();
        Pane->AfterInsertIntoFrame(nullptr);
        PumpEvents();
    }
    TRelQuantAnalysis* A = nullptr;
    RelQuantPanes::TRelQuantAnalysisPane* Pane = nullptr;
};

TPaneFixture& PaneFixture() {
    static TPaneFixture fixture;
    return fixture;
}

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The results table of 384 results scrolled from the top to the last page, each page painted into an image: the
// aim is no page over 16 ms ("slowest_page_ms").
void BM_ResultsTableOf384Scrolled(benchmark::State& state) {
    TPaneFixture& f = PaneFixture();
    Intf<IRelQuantResultList> list =
        Rtl::As<IRelQuantResultList>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultList", nullptr, ""));
    for (std::int32_t i = 0; i < Samples; ++i) {
        auto* r = Rtl::New<TBenchResult>();
        r->Name = "Pair " + std::to_string(i + 1);
        r->Analysis = f.A;
        r->SetConcentrationRatio(0.5 + i * 0.01);
        r->SetConcentrationRatioSTD(0.02);
        r->SetNormalizedRatio(1.0 + i * 0.005);
        r->SetNormalizedRatioSTD(0.01);
        list->GetEMList()->Add(Rtl::As<IEMRoot>(Intf<IRelQuantResult>(static_cast<IRelQuantResult*>(r))).get(), true);
    }
    f.Pane->MainPageControl->SetActivePageIndex(RelQuantPanes::TRelQuantAnalysisPane::ResultsPage);
    f.Pane->ResultsObjectSource->SetEMList(list->GetEMList().get());
    f.Pane->ResultsTreeList->Refresh();
    PumpEvents();
    if (f.Pane->ResultsTreeList->NodeCount() != Samples) {
        state.SkipWithError("the table does not hold the results");
        return;
    }
    BenchSupport::TPageScroll scroll(f.Pane->ResultsTreeList);
    for (auto _ : state) scroll.Pass();
    scroll.Report(state);
    f.Pane->ResultsObjectSource->SetEMList(f.A->GetResults()->GetEMList().get());
}
BENCHMARK(BM_ResultsTableOf384Scrolled)->Unit(benchmark::kMillisecond);

// Selecting the pairings of the 384-well analysis in turn: the working list, both plates' lists and the
// pairable tables marked (aim 16 ms, "max_ms" the slowest).
void BM_PairingOf384WellsSelected(benchmark::State& state) {
    TPaneFixture& f = PaneFixture();
    f.Pane->MainPageControl->SetActivePageIndex(RelQuantPanes::TRelQuantAnalysisPane::PairingPage);
    PumpEvents();
    const std::int32_t pairings = f.A->GetPairings()->GetCount();
    if (pairings == 0) {
        state.SkipWithError("no pairings");
        return;
    }
    std::int32_t next = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.Pane->SelectedPairChanged(f.A->GetPairings()->GetPairing(next).get());
        worst = std::max(worst, Milliseconds(std::chrono::steady_clock::now() - start));
        next = (next + 1) % pairings;
    }
    state.counters["max_ms"] = worst;
    state.counters["pairings"] = pairings;
    state.counters["pairable_rows"] = f.Pane->tlPairTargetSamples->NodeCount() + f.Pane->tlPairReferenceSamples->NodeCount();
    state.counters["working_entries"] = Rtl::As<IEMList>(f.Pane->WorkingPairList)->GetCount();
}
BENCHMARK(BM_PairingOf384WellsSelected)->Unit(benchmark::kMillisecond);

// A navigator node of the reference dialog: every second one an experiment, the others readable folders.
class TBenchNode : public ShellTest::TFolderNode {
    TN_CLASS(TBenchNode, ShellTest::TFolderNode)
public:
    std::string GetObjCategory() override { return Experiment ? "Experiment" : std::string(); }
    bool GetIsFolder() override { return !Experiment; }
    bool Experiment = false;
};

// The reference dialog's tree filled through its pass query from a navigator of 10,000 nodes (100 folders of
// 99 entries under the root; aim 100 ms).
void BM_ReferenceDialogPassing10000Nodes(benchmark::State& state) {
    Rtl::TOwned<RelQuantPanes::TRQExternalRef> dialog(Rtl::New<RelQuantPanes::TRQExternalRef>());
    Intf<BaseViews::IViTree> tree(Rtl::New<BaseViews::TViTree>(&TBenchNode::StaticClass()));
    Intf<BaseViews::IViTreeNode> root = tree->GetRoot();
    std::int32_t nodes = 1;
    for (int f = 0; f < 100; ++f) {
        Intf<BaseViews::IViTreeNode> folder = root->Add("Folder " + std::to_string(f));
        dynamic_cast<TBenchNode*>(folder.get())->SetNodeReadable(BaseViews::nrYes);
        ++nodes;
        for (int e = 0; e < 99 && nodes < 10000; ++e, ++nodes) {
            Intf<BaseViews::IViTreeNode> entry = folder->Add("Run " + std::to_string(e));
            dynamic_cast<TBenchNode*>(entry.get())->Experiment = e % 2 == 0;
        }
    }
    Intf<BaseViews::IViTreeNavigator> navigator = root->CreateNavigator();
    navigator->SetOnPassQuery(BaseViews::TViTreeQueryEvent::Bind<&RelQuantPanes::TRQExternalRef::HandlePassQuery>(dialog.get()));
    dialog->TreePane->SetNavigator(navigator.get());
    for (auto _ : state) dialog->TreePane->DoTransferFromObject();
    state.counters["nodes"] = nodes;
    state.counters["shown"] = dialog->TreePane->tvObjects->NodeCount();
    dialog->TreePane->SetNavigator(nullptr);
    tree->Finalize();
}
BENCHMARK(BM_ReferenceDialogPassing10000Nodes)->Unit(benchmark::kMillisecond);

// ---- The older single-colour analysis opened and converted: 384 wells in two channels, 128 pairings of
// triplicates (the first triplicate every pairing's calibrator), stored uncalculated under the current analysis'
// class id at version 7 inside a plate experiment of 384 samples, read into the current analysis (aim 100 ms).
// Nothing of an uncalculated older analysis goes to the numerical libraries; their time is counted apart all the
// same, and stays 0.
namespace OlderConversion {

using namespace RelQuantTransfer;

struct TConversionFixture {
    TConversionFixture() {
        TRelQuantFixture& base = Fixture();
        // The current analysis' type is registered once every service is loaded: the base fixture is loaded already.
        if (Intf<BaseRuntime::IService> current = base.Harness.Load("KORAL_RelQuantService")) current->AllServicesLoaded();
        Loaded = static_cast<bool>(base.Harness.Load("KORAL_RelQuantConversion"));
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
        IEMExpModelService* service = base.Service.get();
        // The copy of the older run, its records each well's target type on the first channel, reference on the
        // second, in triplicates.
        Intf<IEMRoot> empty = PlateRunKit::NewAmplificationExperiment("Older run", "SYBR", 40, 2);
        Rtl::As<IEMExperiment>(empty)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(0);
        Intf<IEMRoot> copyRoot = service->CreateObject("RelQuantExperiment", nullptr, "");
        auto* copy = dynamic_cast<TRQExp*>(copyRoot->GetObject());
        copy->Initialize(Rtl::As<IEMExperiment>(empty).get(), "UID-C", 45100, 0, "", "");
        std::vector<RelQuantTransfer::TestSupport::TOlderRecord> records;
        for (std::int32_t w = 0; w < Samples; ++w) {
            const bool calibrator = w < 3;
            records.push_back({calibrator ? rtTargetCalibrator : rtTargetUnknown,
                               calibrator ? rtReferenceCalibrator : rtReferenceUnknown, 0, 0,
                               w % 3 == 0 ? 0 : w - w % 3 + 1});
        }
        RelQuantTransfer::TestSupport::AddOlderRecords(service, copy, records, 16);
        // The experiment it was stored in, with the subset the sides read.
        Plate = PlateRunKit::NewAmplificationExperiment("Wells", "SYBR", 40, 2);
        Intf<VKTModel::intVKTExpModel::IVKTBlockType> block = PlateRunKit::ProgramsOf(Plate.get())->GetBlockType();
        block->SetRowCount(16);
        block->SetColCount(24);
        Rtl::As<IEMExperiment>(Plate)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(Samples);
        auto* experiment = dynamic_cast<TEMExperiment*>(Plate->GetObject());
        Intf<IEMList> samples = experiment->GetSamples();
        Intf<ISampleSubset> subset = RelQuantTransfer::TestSupport::OlderSubsetOver(copy, samples.get(), "Bench");
        Intf<ISampleSubset> own = experiment->SampleSubsets()->AddNewItem("Bench", true, true, false);
        for (std::int32_t i = 0; i < samples->GetCount(); ++i) own->AddSample(Rtl::As<IEMSample>(samples->GetItems(i))->GetPosition(), false);
        // The older analysis: the copy, one group over it, its pairings; 127 unknown triplicates, the last pairing
        // takes the first again.
        std::vector<RelQuantTransfer::TestSupport::TOlderPairing> pairings;
        for (std::int32_t p = 0; p < 128; ++p) {
            const std::int32_t t = p % (Samples / 3 - 1) + 1;
            const std::vector<std::int32_t> wells{0, 1, 2, 3 * t, 3 * t + 1, 3 * t + 2};
            pairings.emplace_back(wells, wells);
        }
        Intf<IEMRoot> root = RelQuantTransfer::TestSupport::OlderAnalysis(service, copy, subset.get(), pairings);
        Pairings = Rtl::As<IEMList>(dynamic_cast<TEMRelQuantSCAnalysis*>(root->GetObject())->GetGroup(0)->GetPairings())->GetCount();
        Text = RelQuantTransfer::TestSupport::OlderStream(root.get());
        Keep = {empty, copyRoot, root};
    }
    bool Loaded = false;
    std::int32_t Pairings = 0;
    Intf<IEMRoot> Plate;
    std::vector<Intf<IEMRoot>> Keep;
    std::string Text;
};

void BM_OlderAnalysisOf384WellsAnd128PairingsOpenedAndConverted(benchmark::State& state) {
    static TConversionFixture f;
    if (!f.Loaded) state.SkipWithError("the conversion service is not configured");
    std::int32_t pairings = 0;
    const LibraryClock::TClock::duration libraryBefore = LibraryClock::Spent;
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = Fixture().Service->CreateObject(&RelQuantModel::TRelQuantAnalysis::StaticClass(), nullptr, "");
        state.ResumeTiming();
        uZDXML::XMLStringToObject(f.Text, root.get(), f.Plate->GetObject(), true, false, true);
        state.PauseTiming();
        pairings = RelQuantModel::ItemCountOf(Rtl::As<IRelQuantAnalysis>(root)->GetPairings().get());
        root = nullptr;
        state.ResumeTiming();
    }
    if (pairings != f.Pairings || pairings != 128) state.SkipWithError("the pairings were not all converted");
    state.counters["pairings"] = pairings;
    state.counters["library_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(LibraryClock::Spent - libraryBefore).count(),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OlderAnalysisOf384WellsAnd128PairingsOpenedAndConverted)->Unit(benchmark::kMillisecond);

} // namespace OlderConversion

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
