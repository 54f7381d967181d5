// Relative quantification's model on one core: an efficiency edited on one of 384 samples that share a target,
// carried by the sample table's change walk to the other 383 (aim 50 ms), and 768 sample infos (384 samples in
// two channels) added to a sorted sample-info list (aim 2 ms). Tables, samples and gene data are made before
// timing.

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantSampleInfo.h"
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

constexpr std::int32_t Samples = 384;

// A relative-quantification sample over a quantification sample; its gene data knows its channel text only.
class TBenchSample : public Rtl::TInterfacedObject, public IRelQuantSample {
    TN_CLASS(TBenchSample, Rtl::TInterfacedObject, IRelQuantSample)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TBenchSample(IQuantAnalysisSample* quant) : Quant(quant) {}
    std::int32_t GetBasePosition() override { return Quant->GetBasePosition(); }
    bool GetIsCalibrator() override { return false; }
    bool GetIsNegativeControl() override { return false; }
    Intf<IQuantAnalysisSample> GetQuantSample() override { return Quant; }
    TRQSampleType GetSampleType() override { return rtTargetUnknown; }
    TRelQuantDataType GetTargetType() override { return dtTarget; }
    void Initialize(IQuantAnalysisSample* sample) override { Quant = sample; }
    bool IsInvalidNegative() override { return false; }
    Intf<IQuantAnalysisSample> Quant;
};

class TBenchData : public Rtl::TInterfacedObject, public IRelQuantData {
    TN_CLASS(TBenchData, Rtl::TInterfacedObject, IRelQuantData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TBenchData(std::string channel) : Channel(std::move(channel)) {}
    std::int32_t GetChannelIndex() override { return 0; }
    std::string GetChannelRatio() override { return Channel; }
    double GetEfficiency() override { return 2; }
    Intf<IGeneInfo> GetGeneInfo() override { return nullptr; }
    Intf<IBaseQuantAnalysis> GetQuant() override { return nullptr; }
    Intf<IRelQuantSample> GetSample(std::int32_t) override { return nullptr; }
    std::int32_t GetSampleCount() override { return 0; }
    std::string GetStandardDesc() override { return {}; }
    std::string GetTargetID() override { return {}; }
    void SetEfficiency(double) override {}
    double GetValueForConcRatio(double value, TRatioValueType&, bool) override { return value; }
    Intf<BaseRuntime::IIntegerList> GetReplicatePositions(std::int32_t, bool) override { return nullptr; }
    TRQSampleTypeSet GetSampleTypes() override { return {}; }
    bool HasMultiTargetInternalStandard() override { return false; }
    void Initialize(IGeneInfo*, IRelQuantSetup*) override {}
    std::string Channel;
};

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
            RQSamples.emplace_back(static_cast<IRelQuantSample*>(Rtl::New<TBenchSample>(Rtl::As<IQuantAnalysisSample>(root).get())));
        }
        First = Rtl::As<IRelQuantEfficiencyProperty>(Experiment->Table->GetSampleInfo(0)->PropertyByType("Efficiency", 0));
        Last = Rtl::As<IRelQuantEfficiencyProperty>(
            Experiment->Table->GetSampleInfo(Samples - 1)->PropertyByType("Efficiency", 0));
        Data[0] = Intf<IRelQuantData>(static_cast<IRelQuantData*>(Rtl::New<TBenchData>("FAM")));
        Data[1] = Intf<IRelQuantData>(static_cast<IRelQuantData*>(Rtl::New<TBenchData>("cy5")));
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
