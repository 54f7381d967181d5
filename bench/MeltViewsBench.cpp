// The Tm-calling pane's displays on analyses the melt libraries calculated: the "Melting Curves" and "Melting
// Peaks" charts of 384 samples of 151 readings, each displayed and painted into an 800 x 600 offscreen image; the
// 384-row sample list with every peak column shown, scrolled page by page and repainted (the slowest repaint is
// reported); and the "Tm Peak Analysis" report of a 96-well analysis generated and written to a PDF.

#include "analysis/melting/melt/views/impMeltCharts.h"
#include "analysis/melting/tmcall/panes/fZDMeltPeakAnalysisPane.h"
#include "analysis/melting/tmcall/panes/impTMCallingCUI.h"
#include "analysis/melting/tmcall/testsupport/TmCallKit.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace TmCallTests;
using TmCallModel::TEMMeltPeakAnalysis;

// The framework with the melt libraries, one calculated analysis of the wells and, on request, its pane.
struct TMeltViewsBench {
    // Declared first and so destroyed last, after the interfaces and the pane that depend on it.
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    Intf<IEMRoot> Root;
    // A plain pointer into the experiment held by Root, not an owner. It stays null when the
    // framework does not load or the analysis cannot be added, which Ready() reports.
    TEMMeltPeakAnalysis* Analysis = nullptr;
    Rtl::TOwned<TmCallPanes::TEMMeltPeakPane> Pane;

    // Setup stops quietly at the first failure, so callers must test Ready() before they use the
    // analysis or ask for a pane.
    explicit TMeltViewsBench(std::size_t wells, std::int32_t maxPeaks = 2) {
        if (!LoadTmCallFramework(Framework, Bridge)) return;
        Framework.Load("ShellTestRightsApplication");
        // A static list shared by the whole process; it has to be filled before NewPane()
        // evaluates the access rights.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample"};
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Melt run");
        auto* e = ObjectOf<TKitExperiment>(Root);
        const std::vector<double> T = MeltAxis();
        // The readings must be in the experiment before Calculate below, and the peak limit must
        // be set before it as well.
        WriteMeltReadings(e, T, ModelCurves(wells, T));
        Analysis = AddTmCalling(e);
        if (!Analysis) return;
        Analysis->SetMaxPeaks(maxPeaks);
        Analysis->Calculate(false);
    }
    // The order matters: the pane goes first because it shows the analysis, then pending work is
    // run while the experiment still exists, then the experiment is released, and the math bridge
    // last. Analysis is cleared before Root because it would otherwise dangle.
    ~TMeltViewsBench() {
        Pane = Rtl::TOwned<TmCallPanes::TEMMeltPeakPane>();
        for (int i = 0; i < 5; ++i) Core::processPending();
        Analysis = nullptr;
        Root = nullptr;
        ReleaseMathBridge(Bridge);
    }
    bool Ready() const { return Analysis && Analysis->GetCalculationState() == csCalculated; }
    // Brings a pane up step by step: bind the analysis, size the selection, initialise, apply the
    // rights, load the values, create the display. An earlier pane is released by the assignment.
    // The bench keeps ownership, so the returned pointer is good only until the next call or the
    // end of the bench.
    TmCallPanes::TEMMeltPeakPane* NewPane() {
        Pane = Rtl::TOwned<TmCallPanes::TEMMeltPeakPane>(Rtl::New<TmCallPanes::TEMMeltPeakPane>());
        TmCallPanes::TEMMeltPeakPane* pane = Pane.get();
        pane->SetEMRoot(Analysis->AsEMRoot());
        // One row per sample, set before the pane is initialised and its charts and list are
        // created.
        pane->SelectionList->UpdateDimensions(Rtl::Supports<IEMList>(Analysis->GetSampleList())->GetCount(), 1);
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        pane->CreateDisplay();
        // The size and the show matter even offscreen: they give the child widgets a real layout,
        // and the scroll benchmark takes its page length from that.
        pane->Widget()->resize(1280, 900);
        pane->Widget()->show();
        // Runs work queued while the pane was being set up, so that it does not fall into the
        // timed loop.
        for (int i = 0; i < 5; ++i) Core::processPending();
        return pane;
    }
};

void ChartRepaint(benchmark::State& state, bool peaks) {
    TMeltViewsBench bench(384);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    TmCallPanes::TEMMeltPeakPane* pane = bench.NewPane();
    BaseViews::TBaseDesignedChart* chart = peaks ? pane->ZDPeakChart : pane->ZDMeltChart;
    // The two designers have different types, so both are cast to their common base to let the
    // conditional have one type.
    BaseViews::TSampleObjListAwareDesigner* designer =
        peaks ? static_cast<BaseViews::TSampleObjListAwareDesigner*>(pane->MeltPeakDesigner)
              : static_cast<BaseViews::TSampleObjListAwareDesigner*>(pane->MeltCurveDesigner);
    BaseViews::IDesignerLink* link = chart->DesignerLinks().Items(0);
    for (auto _ : state) {
        // Each pass both rebuilds the display and paints it, so the time covers the two together.
        designer->DisplayDesign(link, true);
        chart->PaintOffscreen(800, 600);
    }
    // Reported to show that something was drawn; the points are those of the first series only,
    // and 0 when there is none.
    state.counters["series"] = chart->SeriesCount();
    state.counters["points"] = chart->SeriesCount() ? chart->Series(0)->Count() : 0;
}

void BM_MeltingCurves384x151(benchmark::State& state) { ChartRepaint(state, false); }
BENCHMARK(BM_MeltingCurves384x151)->Unit(benchmark::kMillisecond);

void BM_MeltingPeaks384x151(benchmark::State& state) { ChartRepaint(state, true); }
BENCHMARK(BM_MeltingPeaks384x151)->Unit(benchmark::kMillisecond);

// One iteration scrolls the whole list down page by page, repainting after each step.
void BM_SampleTableScroll384AllPeakColumns(benchmark::State& state) {
    // Asks for up to six peaks instead of the default two.
    TMeltViewsBench bench(384, 6);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    TmCallPanes::TEMMeltPeakPane* pane = bench.NewPane();
    // A click toggles the box, so one that is already checked must be left alone.
    for (ViewKit::TCUICheckBox* box : {pane->cbPeakArea, pane->cbPeakHeight, pane->cbPeakWidth})
        if (!box->Checked()) box->Click();
    // Every peak column, also of the peaks these curves do not have.
    UiKit::TTreeList* list = pane->SampleTreeList;
    // Columns and their band are switched separately: first every column of band 1, then the band
    // itself.
    for (int i = 0; i < list->ColumnCount(); ++i)
        if (list->Column(i).Band == 1) list->SetColumnVisible(i, true);
    list->SetBandVisible(1, true);
    auto* view = list->Widget()->findChild<QTreeView*>();
    if (!view) {
        state.SkipWithError("no tree view");
        return;
    }
    QScrollBar* bar = view->verticalScrollBar();
    double slowest = 0;
    int shown = 0;
    for (int i = 0; i < list->ColumnCount(); ++i) shown += list->ColumnShown(i) ? 1 : 0;
    for (auto _ : state) {
        bar->setValue(0);
        // The page step is raised to at least 1, since a step of 0 would never end the loop.
        for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep())) {
            QElapsedTimer clock;
            clock.start();
            bar->setValue(value);
            // Rendering the viewport paints every visible cell, as the screen does.
            benchmark::DoNotOptimize(view->viewport()->grab());
            // Nanoseconds to milliseconds. The maximum is kept across all passes of this run,
            // while the benchmark's own time is that of a whole scroll.
            slowest = std::max(slowest, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["slowest_repaint_ms"] = slowest;
    state.counters["shown_columns"] = shown;
    // With a maximum of 100 and a page step of 30 the positions are 0, 30, 60 and 90, and 100 / 30
    // + 1 gives 4.
    state.counters["steps"] = bar->maximum() / std::max(1, bar->pageStep()) + 1;
}
BENCHMARK(BM_SampleTableScroll384AllPeakColumns)->Unit(benchmark::kMillisecond);

void BM_Report96ToPdf(benchmark::State& state) {
    TMeltViewsBench bench(96);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    TnTest::TempFolder folder;
    // The template folder is written to the configuration before the report service is loaded, so
    // that it is in place whenever the service reads it.
    bench.Framework.ConfigFolder("KORAL_Report_Service")
        ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(bench.Framework.Load("KORAL_Report_Service"));
    Intf<BaseViews::IReportExportSvc> exporter =
        Rtl::Supports<BaseViews::IReportExportSvc>(bench.Framework.Load("KORAL_RptExport"));
    bench.Framework.Load(TmCallPanes::TMCallingCUIAlias);
    if (!reports || !exporter) {
        state.SkipWithError("no report service");
        return;
    }
    // Told only after all three services are loaded, so that each can find the others.
    for (const char* name : {"KORAL_Report_Service", "KORAL_RptExport", TmCallPanes::TMCallingCUIAlias})
        bench.Framework.Manager->GetServiceByName(name)->AllServicesLoaded();
    auto* e = ObjectOf<TKitExperiment>(bench.Root);
    Rtl::Supports<AnalysisModel::IReportSubsetAware>(bench.Analysis->AsEMRoot())
        ->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    const std::string file = folder.File("tmcall.pdf");
    for (auto _ : state) {
        Intf<BaseViews::IEMReport> report;
        reports->GetReport(bench.Analysis->AsEMRoot(), report);
        // Selects every subsection before generation, so that the timed report is the full one.
        for (const Intf<BaseViews::IEMSection>& section : report->GetSections())
            for (const Intf<BaseViews::IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
        Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
        // Deletes the previous pass's file so that each export writes a new one; on the first pass
        // there is nothing to remove, which is not an error. The last file stays for the size
        // below.
        std::filesystem::remove(file);
        exporter->ExportReport(report.get(), file, "PDF");
    }
    // Must be read before the temporary folder goes out of scope; file_size throws if no file was
    // written.
    state.counters["pdf_kbytes"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
}
BENCHMARK(BM_Report96ToPdf)->Unit(benchmark::kMillisecond);

} // namespace

// Replaces the library's standard main because a QApplication must exist before any widget is
// made.
int main(int argc, char** argv) {
    // Set before QApplication, which reads it on construction. The last argument 0 keeps a
    // platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Core::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
