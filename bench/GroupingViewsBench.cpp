// The grouping panes' displays on 384 wells of 151 readings: a user's new call applied to every well of a
// melt-genotyping analysis (the grouping algorithm an instant scripted one) and a call of every well of a
// gene-scanning analysis to "Negative" with the invalidation it brings, each up to the refreshed table and charts
// (the recalculation between iterations is not timed: the libraries' share is in the scanning and melt-typing
// benches); the melt-genotyping melting-curve chart with the standard's curves and the scanning difference chart,
// each displayed and painted into an 800 x 600 image; and each grouping report section of 96 wells written to a PDF.
// Aims: 100 ms per re-grouping, 33 ms per repaint, 1 s per section.

#include "analysis/melting/grouping/views/impGroupingCharts.h"
#include "analysis/melting/meltgeno/panes/fMeltGenoAnalysisPane.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "analysis/melting/meltgeno/views/MeltGenoReport.h"
#include "analysis/melting/scanning/panes/fScanningAnalysisPane.h"
#include "analysis/melting/scanning/testsupport/ScanningKit.h"
#include "analysis/melting/scanning/views/ScanningReport.h"
#include "analysis/melting/scanning/views/impScanningCharts.h"
#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace {

using Rtl::Intf;

// Each benchmark builds a rig, TGenoBench or TScanBench, that starts the services, makes a plate
// and calculates its analysis; Ready tells whether that worked, and must be asked before NewPane,
// which uses the analysis unchecked. ShowPane brings a pane to the state of one in use, with every
// sample selected. The timed loops then either execute the pane's apply action or redraw a chart
// through its designer and Render. The report benchmarks need no pane and pass the rig's services
// and analysis root to ReportToPdf.
constexpr std::size_t Wells = 384;

// Handling pending work can queue more, so five rounds are run; work still queued after the fifth
// stays pending.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

void Render(BaseViews::TBaseDesignedChart* chart) {
    // One image for all calls, so its allocation is not part of each repaint; it is not cleared,
    // and a chart is painted over what the last one left.
    static QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    chart->Widget()->resize(800, 600);
    chart->Widget()->render(&image);
}

// The order matters: the pane gets its root and the size of its selection before it is initialized
// and its rights are evaluated, and the display is created from data already transferred. Samples
// are selected once the widget is shown, and the final Pump handles what this queued before a
// caller starts timing.
template <class P>
void ShowPane(P* pane, BaseStore::IEMRoot* root, std::int32_t samples) {
    pane->SetEMRoot(root);
    pane->SelectionList->UpdateDimensions(samples, 1);
    pane->Initialize();
    pane->EvaluateAccessRights();
    pane->DoTransferFromObject();
    pane->CreateDisplay();
    pane->Widget()->resize(1280, 900);
    pane->Widget()->show();
    for (std::int32_t i = 0; i < samples; ++i) pane->SelectionList->SetXItemSelected(i, true);
    Pump();
}

// ---- Melt genotyping

struct TGenoBench {
    TnTest::TServiceHarness Harness;
    Intf<BaseModel::IMatLabService> Bridge;
    std::unique_ptr<MeltGenoKit::TAliasSwap> Swap;
    Intf<BaseStore::IEMRoot> Root;
    // A plain pointer that holds no reference: it is used only while Root keeps the plate, and
    // stays null when the analysis could not be added.
    MeltGenoModel::TMeltGenoAnalysis* A = nullptr;
    Rtl::TOwned<MeltGenoPanes::TMeltGenoPane> Pane;

    explicit TGenoBench(std::size_t wells) {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Load("KORAL_QualMutDetectService");
        Bridge = MeltGenoKit::LoadMeltBridge(Harness);
        Harness.Manager->AfterLoad();
        Harness.Load("ShellTestRightsApplication");
        // A static list shared by the rigs, set before ShowPane has the pane evaluate its rights.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample"};
        // The script is static, so a fresh one clears the answers left by an earlier rig.
        MeltGenoKit::Typer = MeltGenoKit::TTyperScript();
        // From here until Swap is reset, the algorithm name stands for the scripted typer; it has
        // to be in place before Calculate.
        Swap = std::make_unique<MeltGenoKit::TAliasSwap>(MeltGenoKit::TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
        std::vector<MeltGenoKit::TWell> plate(wells);
        Root = MeltGenoKit::NewPlate(plate, MeltGenoKit::Axis(40, 96, 151), "Geno bench");
        A = MeltGenoKit::AddGenotyping(AnalysisKit::ObjectOf<AnalysisKit::TKitExperiment>(Root));
        if (!A) return;
        A->Prepare();
        std::vector<std::int32_t> groups(wells);
        // Wells 0, 2, 4 get group 1 and wells 1, 3, 5 get group 2: 192 of each on 384 wells, 48 of
        // each on 96.
        for (std::size_t i = 0; i < wells; ++i) groups[i] = static_cast<std::int32_t>(i % 2 + 1);
        MeltGenoKit::Typer.Answers = {{groups, {1, 2}}};
        A->Calculate(false);
    }
    // Taken down from the user inward: the pane first, then Pump for work its end has queued,
    // while the analysis still exists. The plate goes next, and only then the alias and the bridge
    // its calculation relied on. Harness is the first member and so is destroyed last.
    ~TGenoBench() {
        Pane = Rtl::TOwned<MeltGenoPanes::TMeltGenoPane>();
        Pump();
        A = nullptr;
        Root = nullptr;
        Swap.reset();
        Bridge = nullptr;
        BaseModel::ResetMathBridgeForTests();
    }
    bool Ready() const { return A && A->GetCalculated(); }
    // The pane stays owned by the rig: the pointer is good until the next NewPane or the end of
    // the rig.
    MeltGenoPanes::TMeltGenoPane* NewPane() {
        Pane = Rtl::TOwned<MeltGenoPanes::TMeltGenoPane>(Rtl::New<MeltGenoPanes::TMeltGenoPane>());
        ShowPane(Pane.get(), A->AsEMRoot(), Rtl::Supports<BaseStore::IEMList>(A->GetSampleList())->GetCount());
        Pane->AfterInsertIntoFrame(nullptr);
        // The casts give both charts one type, which the braced list needs to be deduced.
        for (BaseViews::TBaseDesignedChart* chart : {static_cast<BaseViews::TBaseDesignedChart*>(Pane->ZDMeltChart),
                                                     static_cast<BaseViews::TBaseDesignedChart*>(Pane->ZDPeakChart)})
            chart->SetIsDisplayed(true);
        return Pane.get();
    }
};

// Every well called into group "1", then "2", ...: each iteration changes all 384.
void BM_GenotypingNewCall384(benchmark::State& state) {
    TGenoBench bench(Wells);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    MeltGenoPanes::TMeltGenoPane* pane = bench.NewPane();
    int item = 1;
    for (auto _ : state) {
        pane->cbNewCall->SetItemIndex(item);
        pane->actApplyNewCall->Execute();
        item = item == 1 ? 2 : 1;
    }
    // 1 when the first sample carries a manual group after the loop, a sign that the action did
    // change calls.
    state.counters["manual"] = bench.A->GetGroupingSample(0)->GetIsManualGroup() ? 1 : 0;
}
BENCHMARK(BM_GenotypingNewCall384)->Unit(benchmark::kMillisecond);

void BM_GenotypingCurvesWithStandards384x151(benchmark::State& state) {
    TGenoBench bench(Wells);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    MeltGenoPanes::TMeltGenoPane* pane = bench.NewPane();
    pane->dsnrMeltCurve->SetShowStandards(true);
    BaseViews::IDesignerLink* link = pane->ZDMeltChart->DesignerLinks().Items(0);
    for (auto _ : state) {
        pane->dsnrMeltCurve->DisplayDesign(link, true);
        Render(pane->ZDMeltChart);
    }
    state.counters["series"] = pane->ZDMeltChart->SeriesCount();
    // Points of the first series only; 0 when there is no series, as Series(0) would then have
    // nothing to return.
    state.counters["points"] = pane->ZDMeltChart->SeriesCount() ? pane->ZDMeltChart->Series(0)->Count() : 0;
}
BENCHMARK(BM_GenotypingCurvesWithStandards384x151)->Unit(benchmark::kMillisecond);

// ---- Gene scanning

struct TScanBench {
    ScanKit::TScanFramework Kit;
    ScanModel::TScanningAnalysis* A = nullptr;
    Rtl::TOwned<ScanPanes::TScanningAnalysisPane> Pane;

    explicit TScanBench(std::size_t wells) {
        if (!Kit.Start()) return;
        Kit.Harness.Load("ShellTestRightsApplication");
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample"};
        A = Kit.Plate(wells);
        if (!A) return;
        // The charts page of the automatic mode (setting the mode asks for a new calculation).
        A->SetAnalysisMode(ScanModel::amAuto);
        A->Calculate(false);
    }
    // As in the other rig, the pane and its queued work go before the analysis; Stop comes last
    // because Kit holds the plate and services.
    ~TScanBench() {
        Pane = Rtl::TOwned<ScanPanes::TScanningAnalysisPane>();
        Pump();
        A = nullptr;
        Kit.Stop();
    }
    bool Ready() const { return A && A->GetCalculated(); }
    ScanPanes::TScanningAnalysisPane* NewPane() {
        // TYesPane is declared further down, which is allowed because member bodies are compiled
        // with the whole class known.
        Pane = Rtl::TOwned<ScanPanes::TScanningAnalysisPane>(Rtl::New<TYesPane>());
        ShowPane(Pane.get(), A->AsEMRoot(), Rtl::Supports<BaseStore::IEMList>(A->GetSampleList())->GetCount());
        for (BaseViews::TBaseDesignedChart* chart : {static_cast<BaseViews::TBaseDesignedChart*>(Pane->ZDMeltChart),
                                                     static_cast<BaseViews::TBaseDesignedChart*>(Pane->ZDPeakChart)})
            chart->SetIsDisplayed(true);
        return Pane.get();
    }
    // The pane with every question answered Yes.
    class TYesPane : public ScanPanes::TScanningAnalysisPane {
        TN_CLASS(TYesPane, ScanPanes::TScanningAnalysisPane)
    public:
        using ScanPanes::TScanningAnalysisPane::TScanningAnalysisPane;
        // Answered at once, so the timed action does not wait for a user.
        bool AskYesNo(const std::string&) override { return true; }
        int AskYesNoCancel(const std::string&) override { return BaseRuntime::QblForms::mrYes; }
    };
};

// Every well called "Negative": the question answered, the calls set, the calculation invalidated, the table and
// charts refreshed. The analysis is calculated again, untimed, before each iteration.
void BM_ScanningNegativeCall384(benchmark::State& state) {
    TScanBench bench(Wells);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    ScanPanes::TScanningAnalysisPane* pane = bench.NewPane();
    const int last = pane->cbNewCall->ItemCount() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Without clearing the manual groups the wells would still be "Negative" from the previous
        // iteration and the call would change nothing.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(Wells); ++i)
            ScanKit::TScanFramework::Sample(bench.A, i)->SetManualGroup(nullptr);
        bench.A->Calculate(false);
        pane->AfterCalculation();
        pane->cbNewCall->SetItemIndex(last);
        state.ResumeTiming();
        pane->actApplyNewCall->Execute();
    }
    state.counters["invalidated"] = bench.A->GetCalculated() ? 0 : 1;
}
// A fixed count, as the library otherwise chooses it from timed time alone, and each iteration
// also costs an untimed calculation of 384 wells.
BENCHMARK(BM_ScanningNegativeCall384)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ScanningDifferenceChart384x151(benchmark::State& state) {
    TScanBench bench(Wells);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    ScanPanes::TScanningAnalysisPane* pane = bench.NewPane();
    // The difference curves are drawn on the chart named for peaks; its first designer link is
    // fetched once, before the loop.
    BaseViews::IDesignerLink* link = pane->ZDPeakChart->DesignerLinks().Items(0);
    for (auto _ : state) {
        pane->DifferenceDesigner->DisplayDesign(link, true);
        Render(pane->ZDPeakChart);
    }
    state.counters["series"] = pane->ZDPeakChart->SeriesCount();
    state.counters["points"] = pane->ZDPeakChart->SeriesCount() ? pane->ZDPeakChart->Series(0)->Count() : 0;
}
BENCHMARK(BM_ScanningDifferenceChart384x151)->Unit(benchmark::kMillisecond);

// ---- The report sections of 96 wells

void ReportToPdf(benchmark::State& state, TnTest::TServiceHarness& harness, BaseStore::IEMRoot* analysis,
                 void (*registerReport)(BaseViews::IEMReportService*), void (*unregisterReport)(BaseViews::IEMReportService*)) {
    TnTest::TempFolder folder;
    // Set before the report service is loaded below, so the folder is there when it starts.
    harness.ConfigFolder("KORAL_Report_Service")->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    Intf<BaseViews::IEMReportService> reports = Rtl::Supports<BaseViews::IEMReportService>(harness.Load("KORAL_Report_Service"));
    Intf<BaseViews::IReportExportSvc> exporter = Rtl::Supports<BaseViews::IReportExportSvc>(harness.Load("KORAL_RptExport"));
    if (!reports || !exporter) {
        state.SkipWithError("no report service");
        return;
    }
    for (const char* name : {"KORAL_Report_Service", "KORAL_RptExport"}) harness.Manager->GetServiceByName(name)->AllServicesLoaded();
    registerReport(reports.get());
    const std::string file = folder.File("section.pdf");
    for (auto _ : state) {
        Intf<BaseViews::IEMReport> report;
        reports->GetReport(analysis, report);
        for (const Intf<BaseViews::IEMSection>& section : report->GetSections())
            for (const Intf<BaseViews::IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
        Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
        // Removing a file that does not exist is no error, so the first pass works too; the size
        // read after the loop is that of the last export.
        std::filesystem::remove(file);
        exporter->ExportReport(report.get(), file, "PDF");
    }
    state.counters["pdf_kbytes"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    unregisterReport(reports.get());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
}

void BM_GenotypingSection96ToPdf(benchmark::State& state) {
    TGenoBench bench(96);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    auto* e = AnalysisKit::ObjectOf<AnalysisKit::TKitExperiment>(bench.Root);
    Rtl::Supports<AnalysisModel::IReportSubsetAware>(bench.A->AsEMRoot())->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    ReportToPdf(state, bench.Harness, bench.A->AsEMRoot(), &MeltGenoViews::RegisterQualMutationReport,
                &MeltGenoViews::UnregisterQualMutationReport);
}
BENCHMARK(BM_GenotypingSection96ToPdf)->Unit(benchmark::kMillisecond);

void BM_ScanningSection96ToPdf(benchmark::State& state) {
    TScanBench bench(96);
    if (!bench.Ready()) {
        state.SkipWithError("the analysis was not calculated");
        return;
    }
    ReportToPdf(state, bench.Kit.Harness, bench.A->AsEMRoot(), &ScanViews::RegisterScanningReport,
                &ScanViews::UnregisterScanningReport);
}
BENCHMARK(BM_ScanningSection96ToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment; the variable must be
    // set before QApplication reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Core::setMainThread();
    // QApplication has already taken its own options out of argv, and its object outlives the
    // runs, which create widgets.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
