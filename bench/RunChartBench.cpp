// The run charts as a run pane redraws them: the current fluorescence of 384 samples in 6 channels from a
// 45-cycle store (bars displayed and painted, and the 384-well tray of 16 x 24 cells), the run-following temperature history of the demonstration run's
// 10,225 logged temperatures, and the run-following fluorescence history of 384 curves of 45 points; each drawn
// into an 800 x 600 offscreen image.

#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/impDemoLegacyData.h"
#include "ui/charts/uDemoData.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/instrument/views/impRunCharts.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>

namespace {

using Rtl::Intf;

// Draws run charts offscreen from the parts a form would hold: a designer, a selection list and a
// chart whose link names both. TRunChartBench makes the form and the samples, Attach adds the
// designer and the chart, and each benchmark then repeats DisplayDesign and PaintOffscreen, so the
// timing covers rebuilding and painting but not the setup. This chart class only empties the hook
// for the select and zoom buttons, so none are made through it.
class TBenchChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TBenchChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The model service, a form with one chart and its link to the designer, 384 samples.
struct TRunChartBench {
    // Declared first and so destroyed last, after the sample list has been released.
    TnTest::TServiceHarness Framework;
    UiKit::TForm* Form = nullptr;
    // Null until Attach has run; created with the form as its owner.
    TBenchChart* Chart = nullptr;
    Intf<BaseStore::IEMList> SampleList;

    TRunChartBench() {
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Form = Rtl::New<UiKit::TForm>();
        // Attach refers to this list by its name, so the two strings must stay the same.
        Rtl::New<BaseViews::TSelectionList>(Form)->SetName("Selections1");
        SampleList = Rtl::Supports<BaseStore::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        for (std::int32_t i = 0; i < 384; ++i) {
            Intf<BaseModel::IEMSample> s = Rtl::Supports<BaseModel::IEMSample>(
                BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "Sample " + std::to_string(i + 1)));
            SampleList->Add(Rtl::Supports<BaseStore::IEMRoot>(s).get(), true);
            // Positions count from 0 and names from 1: "Sample 1" is at position 0 and "Sample
            // 384" at 383.
            s->SetPosition(i);
        }
    }
    ~TRunChartBench() {
        // The form goes first, then the main loop is drained while the samples and the services
        // still exist. Several passes are made because work handled in one may post more.
        Form->Free();
        for (int i = 0; i < 5; ++i) Core::processPending();
    }
    template <class D>
    D* Attach(const std::function<void(D*)>& prepare) {
        auto* designer = Rtl::New<D>(Form);
        designer->SetName("Designer1");
        prepare(designer);
        Chart = Rtl::New<TBenchChart>(Form);
        Chart->SetName("Chart1");
        // The chart is marked as loading while its link is filled in; Loaded() is called only once
        // the link has both names.
        Chart->Loading = true;
        BaseViews::TDesignerLink* link = Chart->DesignerLinks().Add();
        // Must equal the name given to the designer above, as the link holds names and not
        // pointers.
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        // Handles what the setup has posted, so that it does not fall into the first timed
        // iteration.
        for (int i = 0; i < 5; ++i) Core::processPending();
        return designer;
    }
    // The single link added by Attach; call it only after Attach, since Chart is null before.
    BaseViews::IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
};

// 384 samples, 6 channels, 45 cycles of one reading.
Intf<BaseModel::IAcquisitionStore> CyclingRun() {
    Intf<BaseModel::IAcquisitionStore> store(
        static_cast<BaseModel::IAcquisitionStore*>(Rtl::New<BaseModel::TFloatAcquisitionStore>()));
    // The sizes must match the loops below, whose sample numbers run to 383 and channels to 5.
    store->Initialize(384, 6);
    for (std::uint32_t n = 1; n <= 45; ++n) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = n;
        for (std::uint32_t s = 0; s < 384; ++s)
            for (std::uint32_t c = 0; c < 6; ++c) {
                auto* acq = Rtl::New<BaseModel::TFloatFloAcquisition>();
                acq->SampleNo = s;
                acq->Channel = c;
                acq->Time = 40000 * n;
                acq->Temperature = 60;
                // An S-shaped curve rising by 1000 from a baseline of 10 + c, with its midpoint at
                // cycle 20 + s % 17, so between 20 and 36. Sample 0 in channel 0 reads 10 + 1000 /
                // 2 = 510 at cycle 20. The cast to double matters: in unsigned arithmetic n - 20
                // would wrap round for the cycles before 20.
                acq->Fluor = 10 + c + 1000 / (1 + std::exp(-(static_cast<double>(n) - 20 - s % 17)));
                cycle->AddAcquisition(acq);
            }
        // Added only when all 2,304 readings of the cycle are in it.
        store->AddCycle(cycle, false);
    }
    return store;
}

Intf<BaseModel::IDetectionFormat> SixChannels() {
    Intf<BaseModel::IDetectionFormat> format = Rtl::As<BaseModel::IDetectionFormat>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
    // One channel for each channel number in CyclingRun's store; the names count from 1, the store
    // from 0.
    for (int c = 0; c < 6; ++c) Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("Channel " + std::to_string(c + 1));
    return format;
}

void BM_CurrentFluorescence384x6(benchmark::State& state) {
    TRunChartBench bench;
    Intf<BaseModel::IAcquisitionStore> store = CyclingRun();
    Intf<BaseModel::IDetectionFormat> format = SixChannels();
    auto* designer = bench.Attach<DeviceViews::TZDCurFluorDesigner>([&](DeviceViews::TZDCurFluorDesigner* d) {
        d->SetDetectionFormat(format.get());
        d->SetAcquisitionStore(store.get());
        d->SetSamples(Rtl::As<BaseModel::ISampleList>(bench.SampleList).get());
    });
    DeviceViews::TChannelSet all;
    // Sets bits 1 to 6 and leaves bit 0 clear, unlike the store, whose readings number their
    // channels 0 to 5.
    for (int n = 1; n <= 6; ++n) all.set(static_cast<std::size_t>(n));
    // The settings belong to the chart's link, so they can be changed only after Attach has made
    // it.
    Rtl::As<DeviceViews::IChartCurFluorSettings>(bench.Link()->GetSettings())->SetSelectedChannels(all);
    for (auto _ : state) {
        designer->DisplayDesign(bench.Link(), true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["series"] = bench.Chart->SeriesCount();
    // Counts the first series only, and gives 0 when the chart has no series to ask.
    state.counters["bars"] = bench.Chart->SeriesCount() ? bench.Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_CurrentFluorescence384x6)->Unit(benchmark::kMillisecond);

void BM_Tray384(benchmark::State& state) {
    TRunChartBench bench;
    Intf<BaseModel::IAcquisitionStore> store = CyclingRun();
    Intf<BaseModel::IDetectionFormat> format = SixChannels();
    auto* designer = bench.Attach<DeviceViews::TZDTrayCurFluorDesigner>([&](DeviceViews::TZDTrayCurFluorDesigner* d) {
        d->SetDetectionFormat(format.get());
        d->SetAcquisitionStore(store.get());
        d->SetSamples(Rtl::As<BaseModel::ISampleList>(bench.SampleList).get());
        // 16 x 24 = 384, one cell for each sample; change the sample count and these two together.
        d->SetRows(16);
        d->SetCols(24);
        d->SetMinColor(0x00FF00);
        d->SetMaxColor(0x0000FF);
    });
    Rtl::As<DeviceViews::IChartCurFluorSettings>(bench.Link()->GetSettings())->SetAcqNumber(44);
    for (auto _ : state) {
        designer->DisplayDesign(bench.Link(), true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["cells"] = bench.Chart->SeriesCount() ? bench.Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_Tray384)->Unit(benchmark::kMillisecond);

void BM_RunTemperatureHistory(benchmark::State& state) {
    TRunChartBench bench;
    Intf<BaseModel::IEMTemperatureLog> log(Rtl::New<BaseModel::TEMTemperatureLog>());
    // The table is flat, two numbers to an entry: entry 3 is read from places 6 and 7. The first
    // number is turned into an unsigned integer, the second is passed as it is.
    for (std::int32_t i = 0; i < BaseViews::demoTempCount; ++i)
        log->Add(static_cast<std::uint32_t>(BaseViews::demoTempInfo[2 * i]), BaseViews::demoTempInfo[2 * i + 1]);
    Intf<BaseModel::IAcquisitionStore> store(
        static_cast<BaseModel::IAcquisitionStore*>(Rtl::New<BaseModel::TFloatAcquisitionStore>()));
    Intf<BaseModel::ILegacyData> demo(Rtl::New<BaseViews::TDemoLegacyData>());
    // Filled from the demonstration data and not by CyclingRun, so that the store and the
    // temperature log describe the same run.
    store->LoadLegacyData(demo.get());
    auto* designer = bench.Attach<DeviceViews::TZDTempHistDesigner>([&](DeviceViews::TZDTempHistDesigner* d) {
        d->SetTemperatureLog(log.get());
        d->SetAcquisitionStore(store.get());
    });
    for (auto _ : state) {
        designer->DisplayDesign(bench.Link(), true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["line"] = bench.Chart->Series(0)->Count();
}
BENCHMARK(BM_RunTemperatureHistory)->Unit(benchmark::kMillisecond);

void BM_RunFluorescenceHistory384x45(benchmark::State& state) {
    TRunChartBench bench;
    Intf<BaseModel::IAcquisitionStore> store = CyclingRun();
    Intf<BaseModel::IAcquisitionProvider> provider(Rtl::New<BaseModel::TAcquisitionProvider>());
    // This designer reads through a provider, where the other benchmarks hand the store to the
    // designer directly.
    provider->SetAcquisitionStore(store.get());
    // Created with the form as its owner, like the designer that is given a pointer to it.
    auto* source = Rtl::New<BaseViews::TEMListObjectSource>(bench.Form);
    source->SetActive(true);
    source->SetEMList(bench.SampleList.get());
    auto* designer = bench.Attach<DeviceViews::TZDFluorHistDesigner>(
        [&](DeviceViews::TZDFluorHistDesigner* d) { d->SetSampleObjectList(source); });
    // Program 0 is the number CyclingRun writes into its cycles.
    Rtl::As<BaseViews::IFluorHistSettings>(bench.Link()->GetSettings())->AddProgram(true, false, 0, "Amplification", true);
    // Set after the program has been added to the link's settings, and still before the timed
    // loop.
    designer->SetAcquisitionProvider(provider.get());
    for (auto _ : state) {
        designer->DisplayDesign(bench.Link(), true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["series"] = bench.Chart->SeriesCount();
    state.counters["points"] = bench.Chart->SeriesCount() ? bench.Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_RunFluorescenceHistory384x45)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment, so the charts can be
    // run on another one. It has to come before QApplication, which reads the variable when it is
    // built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
