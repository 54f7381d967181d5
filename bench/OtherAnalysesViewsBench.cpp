// The colour-compensation, basic-fluorescence and user-defined analysis windows on Qt's offscreen platform over
// analyses of the analysis tests' own family:
//  - the colour compensation pane's raw and compensated charts, 384 samples x 151 readings each, repainted
//    (aim: both within 33 ms);
//  - the basic fluorescence pane's derivative chart of 384 melts of 151 readings repainted (aim: 33 ms);
//  - the user-defined analysis pane's grid of 384 rows and 20 typed columns scrolled page by page, the slowest
//    page's repaint reported (aim: 16 ms).

#include "analysis/basicfluor/impBasicFluorAnalysis.h"
#include "analysis/basicfluor/panes/fBasicFluorAnalysisPane.h"
#include "analysis/colorcomp/views/impCCAnalysisChart.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/userdef/impUsrDefAnalysis.h"
#include "analysis/userdef/panes/fUserDefinedAnalysisPane.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"

#include "bench/PageScroll.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace AnalysisKit;
using namespace AnalysisModel;
using Rtl::Intf;

constexpr std::int32_t Samples = 384;
constexpr std::int32_t Readings = 151;

void Settle() {
    for (int i = 0; i < 5; ++i) {
        Core::processPending();
        QApplication::processEvents();
    }
}

// The temperature history's bar belongs to the instrument panes: a stand-in of that name.
class TTempHistChartBar : public BaseViews::TZDChartBarFrame {
    TN_CLASS(TTempHistChartBar, BaseViews::TZDChartBarFrame)
public:
    using BaseViews::TZDChartBarFrame::TZDChartBarFrame;
};

class TBenchChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TBenchChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};
const Rtl::TClassRegistrar RegisterBenchChart(TBenchChart::StaticClass());

// A melt falling steepest at tm over 151 readings from 60 to 90 degrees.
double Melt(double t, double tm, double high) { return 100 + high / (1 + std::exp((t - tm) / 1.2)); }

// A run of the family: 384 samples, 151 readings per sample and channel, melts of Tm spread over the plate.
Intf<IAcquisitionStore> WriteRun(IEMExpModelService* service, TKitExperiment* e, std::uint32_t channels) {
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(Samples);
    Intf<IAcquisitionStore> store =
        Rtl::As<IAcquisitionStore>(service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
    store->Initialize(Samples, 3);
    for (std::int32_t a = 0; a < Readings; ++a) {
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
        for (std::int32_t s = 0; s < Samples; ++s)
            for (std::uint32_t c = 0; c < 3; ++c) {
                auto* r = Rtl::New<TFloatFloAcquisition>();
                r->SampleNo = static_cast<std::uint32_t>(s);
                r->Channel = c;
                r->Temperature = 60 + 0.2 * a + 0.05 * c;
                r->Time = static_cast<std::uint32_t>(a);
                r->Fluor = c < channels ? Melt(r->Temperature, 70 + (s % 17) * 0.5, 900.0 - 100 * c) : 0.0;
                cycle->AddAcquisition(r);
            }
        store->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 1;
    return store;
}

struct TRig {
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
    TRig() {
        Core::setMainThread();
        for (const char* name : {"Schema", "Publisher", "SummaryGenerator"}) Framework.Load(name);
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Load("KORAL_BasicFluorService");
        Framework.Load("KORAL_UserDefinedAnalysisService");
        Framework.Manager->AfterLoad();
        TKitRun::ProgramCount = 2;
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TTempHistChartBar>());
    }
    TKitExperiment* NewExperiment(const std::string& name) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, name);
        Experiments.push_back(root);
        return ObjectOf<TKitExperiment>(root);
    }
    Intf<ICoreAnalysis> AddAnalysis(TKitExperiment* e, const std::string& type) {
        Intf<IAnalysisType> t = e->GetAnalysisTypes()->FindAnalysisType(type);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), t.get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return e->AddAnalysis(t->GetAnalysisClass().get(), setup.get());
    }
};

TRig& Rig() {
    static TRig rig;
    return rig;
}

// A pane of that class on the analysis, shown at 1400 x 800 as the frame would show it.
template <class P>
void OpenPane(Rtl::TOwned<P>& pane, IEMRoot* analysis) {
    pane.reset(Rtl::New<P>());
    pane->SetEMRoot(analysis);
    pane->Initialize();
    pane->EvaluateAccessRights();
    pane->Widget()->resize(1400, 800);
    pane->Widget()->show();
    pane->AfterInsertIntoFrame(nullptr);
}

// The colour compensation pane's two charts, raw and compensated, side by side as the pane holds them. The
// compensated chart draws matrices of the same size (the readings less a tenth of the next channel's).
struct TCCRig {
    Rtl::TOwned<UiKit::TForm> Form;
    TBenchChart* Raw = nullptr;
    TBenchChart* Compensated = nullptr;
    Intf<ISampleList> SampleList;
    TCCRig() {
        TRig& rig = Rig();
        TKitExperiment* e = rig.NewExperiment("Calibration run");
        for (std::int32_t c = 0; c < 3; ++c) Rtl::As<IChannelList>(e->Run()->Format)->GetChannelItems(c)->SetActive(true);
        Intf<IAcquisitionStore> store = WriteRun(rig.Service.get(), e, 3);
        Form.reset(Rtl::New<UiKit::TForm>());
        Form->SetBounds(0, 0, 1200, 500);
        auto* selections = Rtl::New<BaseViews::TSelectionList>(Form.get());
        selections->SetName("Selections1");
        SampleList = e->GetMasterList();
        auto* rows = Rtl::New<BaseViews::TEMListObjectSource>(Form.get());
        rows->SetActive(true);
        rows->SetEMList(Rtl::As<BaseStore::IEMList>(SampleList).get());
        int k = 0;
        for (TBenchChart** chart : {&Raw, &Compensated}) {
            const std::string n = std::to_string(++k);
            auto* designer = Rtl::New<ColorCompViews::TColorCompFluorTimeChartDesigner>(Form.get());
            designer->SetName("Designer" + n);
            designer->SetTitle(k == 1 ? "Raw Data" : "Compensated Data");
            *chart = Rtl::New<TBenchChart>(Form.get());
            (*chart)->SetName("Chart" + n);
            (*chart)->SetParent(Form.get());
            (*chart)->SetBounds(k == 1 ? 0 : 600, 0, 600, 500);
            (*chart)->Loading = true;
            BaseViews::TDesignerLink* link = (*chart)->DesignerLinks().Add();
            link->Designer_ = "Designer" + n;
            link->Selections_ = "Selections1";
            (*chart)->Loaded();
            (*chart)->SetLinkIndex(0);
            store->GetFluorTemp(0, SampleList.get(), designer->Fluorescence, designer->Temperatures,
                                designer->SampleNumbers, -1);
            if (k == 2)
                for (auto& sample : designer->Fluorescence)
                    for (std::size_t c = 0; c + 1 < sample.size(); ++c)
                        for (std::size_t r = 0; r < sample[c].size() && r < sample[c + 1].size(); ++r)
                            sample[c][r] -= 0.1 * sample[c + 1][r];
            designer->SetSamples(SampleList.get());
            designer->SetSampleObjectList(rows);
            designer->SetDetectionFormat(e->Run()->Format.get());
            designer->SetActive(true);
            designer->DisplayAllDesigns();
        }
        Form->Show();
        Settle();
    }
};

struct TFluorRig {
    Rtl::TOwned<BasicFluorPanes::TBasicFluorAnalysisPane> Pane;
    TFluorRig() {
        TRig& rig = Rig();
        TKitExperiment* e = rig.NewExperiment("Fluor run");
        WriteRun(rig.Service.get(), e, 1);
        auto* a = ObjectOf<BasicFluorModel::TBasicFluorAnalysis>(rig.AddAnalysis(e, "Basic Fluorescence"));
        a->Calculate(true);
        OpenPane(Pane, a->AsEMRoot());
        Pane->chrtTop->SetActiveDesigner(Pane->DerivativeDesigner());
        Pane->DerivativeDesigner()->DisplayAllDesigns();
        Settle();
    }
};

struct TGridRig {
    Rtl::TOwned<UserDefPanes::TUserDefinedAnalysisPane> Pane;
    TGridRig() {
        TRig& rig = Rig();
        TKitExperiment* e = rig.NewExperiment("Typed run");
        WriteRun(rig.Service.get(), e, 1);
        auto* a = ObjectOf<UserDefModel::TUserDefinedAnalysis>(rig.AddAnalysis(e, "User-defined analysis"));
        OpenPane(Pane, a->AsEMRoot());
        Pane->SelectionList->UpdateDimensions(Samples, 1);
        Pane->SelectionList->SelectAll(BaseViews::sdAll);
        const std::int32_t channel = a->GetChannelRatio()->GetNumeratorIndex();
        for (int c = 0; c < 20; ++c) {
            Intf<UserDefModel::IUserDefinedColumn> column = a->GetColumns()->Add("String");
            for (std::int32_t s = 0; s < Samples; ++s)
                Rtl::As<UserDefModel::IUserDefinedSample>(a->GetSampleList()->GetSample(s))
                    ->SetData(column->GetName(), channel, "value " + std::to_string(s * 20 + c));
        }
        Pane->GetDataTblBroker()->Refresh();
        Settle();
    }
};

// Made on first use and freed at the end of main, while the application's widgets still exist.
template <class R>
std::unique_ptr<R>& Holder() {
    static std::unique_ptr<R> rig;
    return rig;
}
template <class R>
R& Made() {
    if (!Holder<R>()) Holder<R>() = std::make_unique<R>();
    return *Holder<R>();
}

// Each iteration paints the raw and the compensated chart once.
void BM_CCRawAndCompensatedRepaint(benchmark::State& state) {
    TCCRig& rig = Made<TCCRig>();
    QImage image(rig.Raw->Widget()->size(), QImage::Format_ARGB32_Premultiplied);
    double slowest = 0;
    for (auto _ : state) {
        const double ms = BenchSupport::PaintInto(rig.Raw->Widget(), image) + BenchSupport::PaintInto(rig.Compensated->Widget(), image);
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    ChartKit::TCustomChart& chart = *rig.Compensated->GetChartObject();
    state.counters["slowest_ms"] = slowest;
    state.counters["series"] = chart.SeriesCount();
    state.counters["points"] = chart.SeriesCount() ? chart.Series(0)->Count() : 0;
}
BENCHMARK(BM_CCRawAndCompensatedRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Each iteration paints the derivative chart once.
void BM_DerivativeChartRepaint(benchmark::State& state) {
    TFluorRig& rig = Made<TFluorRig>();
    QWidget* chart = rig.Pane->chrtTop->Widget();
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    double slowest = 0;
    for (auto _ : state) {
        const double ms = BenchSupport::PaintInto(chart, image);
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    ChartKit::TCustomChart& c = *rig.Pane->chrtTop->GetChartObject();
    state.counters["slowest_ms"] = slowest;
    state.counters["series"] = c.SeriesCount();
    state.counters["points"] = c.SeriesCount() ? c.Series(0)->Count() : 0;
}
BENCHMARK(BM_DerivativeChartRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Each iteration scrolls the grid from top to bottom page by page and paints every page. With first_time, the
// grid is refreshed before each pass, so every page is painted as the first time it is shown.
void BM_UserDefinedGridScroll(benchmark::State& state) {
    const bool firstTime = state.range(0) != 0;
    TGridRig& rig = Made<TGridRig>();
    UiKit::TTreeList* tree = rig.Pane->dtlSampleData;
    BenchSupport::TPageScroll scroll(tree);
    for (auto _ : state) {
        if (firstTime) {
            state.PauseTiming();
            tree->Refresh();
            state.ResumeTiming();
        }
        scroll.Pass();
    }
    scroll.Report(state);
}
BENCHMARK(BM_UserDefinedGridScroll)->ArgName("first_time")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Holder<TGridRig>().reset();
    Holder<TFluorRig>().reset();
    Holder<TCCRig>().reset();
    return 0;
}
