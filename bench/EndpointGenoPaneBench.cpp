// The endpoint genotyping pane on Qt's offscreen platform over a 384-sample analysis of the analysis tests' own
// family (45 cycles, three channels), calculated through the endpoint genotyping library:
//  - the scatter plot and both fluorescence histories (384 curves x 45 points each) repainted (aim: 16 ms);
//  - the sample table of 384 rows scrolled page by page, the slowest page's repaint reported (aim: 16 ms);
//  - the report of a 96-sample analysis generated and written as PDF (aim: 1 s).

#include "analysis/endpointgeno/panes/fEndptGenoPane.h"
#include "analysis/endpointgeno/testsupport/EndptGenoKit.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/TreeList.h"
#include "app/impZDReportService.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/intZDReport.h"
#include "ui/viewkit/CUIControls.h"

#include "bench/PageScroll.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace AnalysisKit;
using EndpointGenoModel::TEndptGenoAnalysis;
using Rtl::Intf;

struct TRig {
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IMatLabService> Bridge;
    Intf<BaseViews::IEMReportService> Reports;
    std::vector<Intf<IEMRoot>> Experiments;
    TRig() {
        Core::setMainThread();
        for (const char* name : {"Schema", "Publisher", "KORAL_Experiment_Model", "KORAL_EndptGenoService"})
            Framework.Load(name);
        Framework.ConfigFolder("KORAL_Report_Service")
            ->SetValueByName("ReportFilesDirectory", TN_REPORT_TEMPLATES);
        BaseViews::TReportBuilderIntf::ClearReportDirectory();
        Reports = Rtl::Supports<BaseViews::IEMReportService>(Framework.Load("KORAL_Report_Service"));
        Framework.Load("KORAL_EndptGeno_CUI");
        BaseModel::ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = BaseModel::MathBridge();
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
    }
    // Two clusters of end-point fluorescence, each reading rising with the cycle; calculated.
    TEndptGenoAnalysis* NewAnalysis(std::int32_t samples, std::uint32_t cycles) {
        EndptGenoKit::TKitAnalysisOptions options;
        options.Samples = samples;
        options.Cycles = cycles;
        options.Programs = 1;
        options.Melting = false;
        TEndptGenoAnalysis* a = EndptGenoKit::NewKitAnalysis(
            options,
            [cycles](std::int32_t p, std::int32_t ch, std::uint32_t c) {
                const bool wild = p % 2 == 0;
                const double top = ch == 2 ? 50.0 : (ch == 0) == wild ? 900.0 + p % 17 : 120.0 + p % 11;
                return top * c / cycles;
            },
            Experiments);
        a->Calculate(true);
        return a;
    }
};

TRig& Rig() {
    static TRig rig;
    return rig;
}

struct TPaneRig {
    TEndptGenoAnalysis* Analysis = nullptr;
    Rtl::TOwned<EndpointGenoPanes::TEndptGenoPane> Pane;
    TPaneRig() {
        Analysis = Rig().NewAnalysis(384, 45);
        Pane.reset(Rtl::New<EndpointGenoPanes::TEndptGenoPane>());
        Pane->SetEMRoot(Analysis->AsEMRoot());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        w->resize(1400, 800);
        w->show();
        Pane->AfterInsertIntoFrame(nullptr);
        for (int i = 0; i < 5; ++i) {
            Core::processPending();
            QApplication::processEvents();
        }
    }
};

// Made on first use and freed at the end of main, while the application's widgets still exist.
std::unique_ptr<TPaneRig>& PaneRigHolder() {
    static std::unique_ptr<TPaneRig> rig;
    return rig;
}
TPaneRig& PaneRig() {
    if (!PaneRigHolder()) PaneRigHolder() = std::make_unique<TPaneRig>();
    return *PaneRigHolder();
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        Core::processPending();
        QApplication::processEvents();
    }
}

// Each iteration paints the scatter plot and both histories once (the page switches are not timed).
void BM_PaneChartsRepaint(benchmark::State& state) {
    TPaneRig& rig = PaneRig();
    auto* pane = rig.Pane.get();
    QImage image(pane->pnlRight->Widget()->size(), QImage::Format_ARGB32_Premultiplied);
    double slowest = 0, wt = 0, var = 0, scatter = 0;
    int n = 0;
    for (auto _ : state) {
        pane->PlotPageCtl->SetActivePageIndex(0);
        Settle();
        const double a = BenchSupport::PaintInto(pane->FluorChart->Widget(), image);
        const double b = BenchSupport::PaintInto(pane->MutFluorChart->Widget(), image);
        pane->PlotPageCtl->SetActivePageIndex(1);
        Settle();
        const double c = BenchSupport::PaintInto(pane->ScatterChart->Widget(), image);
        slowest = std::max(slowest, a + b + c);
        wt += a;
        var += b;
        scatter += c;
        ++n;
        state.SetIterationTime((a + b + c) / 1000.0);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["allele_x_history_ms"] = n ? wt / n : 0;
    state.counters["allele_y_history_ms"] = n ? var / n : 0;
    state.counters["scatter_ms"] = n ? scatter / n : 0;
    state.counters["history_series"] = pane->FluorChart->SeriesCount();
    state.counters["history_points"] = pane->FluorChart->SeriesCount() ? pane->FluorChart->Series(0)->Count() : 0;
    state.counters["scatter_series"] = pane->ScatterChart->SeriesCount();
}
BENCHMARK(BM_PaneChartsRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Each iteration scrolls through the whole table page by page and paints every page.
void BM_ScrollPaneTable(benchmark::State& state) {
    TPaneRig& rig = PaneRig();
    UiKit::TTreeList* tree = rig.Pane->SampleTreeList;
    BenchSupport::TPageScroll scroll(tree);
    for (auto _ : state) scroll.Pass();
    scroll.Report(state);
}
BENCHMARK(BM_ScrollPaneTable)->Unit(benchmark::kMillisecond);

// Each iteration generates the report of a 96-sample analysis (every part chosen) and writes it as PDF.
void BM_ReportOf96SamplesToPdf(benchmark::State& state) {
    TRig& rig = Rig();
    TEndptGenoAnalysis* a = rig.NewAnalysis(96, 45);
    Intf<BaseViews::IReportExportSvc> exporter =
        Rtl::Supports<BaseViews::IReportExportSvc>(rig.Framework.Load("KORAL_RptExport"));
    Intf<BaseViews::IEMReport> report;
    if (rig.Reports) rig.Reports->GetReport(a->AsEMRoot(), report);
    if (!report || !exporter) {
        state.SkipWithError("no report");
        return;
    }
    for (const Intf<BaseViews::IEMSubSection>& sub : report->GetSections()[0]->GetSubSections()) sub->SetSelected(true);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "endpointgeno_pane_bench.pdf";
    for (auto _ : state) {
        std::filesystem::remove(file);
        Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
        exporter->ExportReport(report.get(), file.string(), "PDF");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_ReportOf96SamplesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PaneRigHolder().reset();
    return 0;
}
