// Relative quantification's model on one core: an efficiency edited on one of 384 samples that share a target,
// handed on to the other 383 (aim 50 ms), and 768 sample infos (384 samples in
// two channels) added to a sorted sample-info list (aim 2 ms). Tables, samples and gene data are made before
// timing. The analysis itself, over an experiment of the analysis tests with the second-derivative type: automatic
// pairing of 192 target and 192 reference wells in duplicates (aim 10 ms), the regrouping after a batch renamed
// the targets of 384 samples (aim 50 ms), and the ratios of 96 pairings (aim 5 ms). The older model: an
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
#include "analysis/relquant/testsupport/RelQuantStandIns.h"
#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"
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

} // namespace

BENCHMARK_MAIN();
