// Relative quantification's model on one core: an efficiency edited on one of 384 samples that share a target,
// handed on to the other 383 (aim 50 ms), and 768 sample infos (384 samples in
// two channels) added to a sorted sample-info list (aim 2 ms). Tables, samples and gene data are made before
// timing.

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantSampleInfo.h"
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
        Harness.Manager->AfterLoad();
        RegisterCommonClasses();
        RegisterCommonProperties();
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

} // namespace

BENCHMARK_MAIN();
