// Relative quantification's model on one core: an efficiency edited on one of 384 samples that share a target,
// handed on to the other 383 (aim 50 ms), and 768 sample infos (384 samples in
// two channels) added to a sorted sample-info list (aim 2 ms). Tables, samples and gene data are made before
// timing. The analysis itself, over an experiment of the analysis tests with the second-derivative type: automatic
// pairing of 192 target and 192 reference wells in duplicates (aim 10 ms), the regrouping after a batch renamed
// the targets of 384 samples (aim 50 ms), and the ratios of 96 pairings (aim 5 ms).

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
#include "analysis/relquant/testsupport/RelQuantStandIns.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModel.h"
#include "model/samples/testsupport/SampleTable.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
