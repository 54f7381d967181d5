// The quantification views on a 384-well run, offscreen: the amplification chart of a second-derivative analysis
// (384 curves x 45 cycles, each less its baseline) built by its designer and repainted into an 800 x 600 image, and
// the repaint alone (aim 16 ms); the analysis's sample table (384 quantification rows with the Cp, concentration,
// standard, call and status columns) scrolled page by page, the slowest page's repaint reported (aim 16 ms); the
// report of a 96-well plate the real libraries calculated, its section with every sub-section, generated and
// exported to a PDF (aim 1 s).

#include "analysis/quantification/absquant/views/AbsQuantReport.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/quantification/quant/views/impCyclingCharts.h"
#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include "bench/KeptRigs.h"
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
#include <filesystem>
#include <memory>

namespace {

using namespace QuantViewsKit;
using Rtl::Intf;

constexpr std::int32_t Wells = 384;
constexpr std::int32_t Cycles = 45;

// One framework and one analysis of 384 sigmoid curves for every case, with results given to the samples.
struct TRig {
    TQuantFramework Framework;
    IBaseQuantAnalysis* Analysis = nullptr;
    UiKit::TForm* Form = nullptr;
    TRig() {
        Framework.Start();
        Analysis = Framework.NewAnalysis(
            Wells, [](std::int32_t s, std::int32_t c) { return 10 + 1000 / (1 + std::exp(-(c - 20.0 - s % 17))); },
            Cycles);
        for (std::int32_t i = 0; i < Wells; ++i)
            GiveResults(QuantSampleOf(Analysis, i), 20.0 + i % 17 + 0.01 * i, std::pow(10.0, 1 + i % 7) * 1.5);
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 1000, 700);
    }
    ~TRig() { Form->Free(); }
    BaseViews::TEMListObjectSource* Samples() {
        auto* source = Rtl::New<QuantViews::TQuantObjectSource>(Form, false);
        source->SetMetaClassName("QuantSampleB");
        source->SetEMList(Rtl::As<BaseStore::IEMList>(Analysis->GetSampleList()).get());
        source->SetActive(true);
        return source;
    }
};

TRig& Rig() { return BenchSupport::Kept<TRig>(); }

struct TChart {
    QuantViews::TCyclingAmpCurveDesigner* Designer = nullptr;
    TQuantTestChart* Chart = nullptr;
    explicit TChart(TRig& rig) {
        auto* selections = Rtl::New<BaseViews::TSelectionList>(rig.Form);
        selections->SetName("Selections1");
        Designer = AttachDesigner<QuantViews::TCyclingAmpCurveDesigner>(rig.Form, Chart);
        Chart->Legend.Visible = false;
        Intf<BaseModel::IExperimentDataSource> data = rig.Analysis->GetExpData();
        Designer->SetDetectionFormat(data->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get());
        Designer->SetSampleObjectList(rig.Samples());
        Designer->SetAnalysis(rig.Analysis);
        Designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
    }
};

// Arg 0: the repaint alone; arg 1: the lines built by the designer from the cycle data, then repainted.
void BM_QuantAmplificationChart384x45(benchmark::State& state) {
    TRig& rig = Rig();
    TChart* chart = &BenchSupport::Kept<TChart>(rig);
    chart->Chart->PaintOffscreen(800, 600);
    if (chart->Chart->SeriesCount() != Wells || chart->Chart->Series(0)->Count() != Cycles)
        state.SkipWithError("the curves were not drawn");
    const bool build = state.range(0) != 0;
    for (auto _ : state) {
        if (build) chart->Designer->DisplayDesign(chart->Chart->DesignerLinks().Items(0), true);
        chart->Chart->PaintOffscreen(800, 600);
    }
    state.counters["series"] = chart->Chart->SeriesCount();
    state.counters["points"] = chart->Chart->SeriesCount() ? chart->Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_QuantAmplificationChart384x45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The sample table on the rig's form (owned by the form).
struct TTable {
    UiKit::TTreeList* Tree = nullptr;
    explicit TTable(TRig& rig) {
        Tree = Rtl::New<UiKit::TTreeList>(rig.Form);
        Tree->SetParent(rig.Form);
        Tree->SetBounds(0, 0, 700, 600);
        const char* columns[][2] = {{"tlcPosition", "Pos"},   {"tlcName", "Name"},        {"tlcCrossingPoint", "Cp"},
                                    {"tlcCalcConc", "Concentration"}, {"tlcStandard", "Standard"},
                                    {"tlcCall", "Call"},      {"tlcStatus", "Status"}};
        for (auto& c : columns) {
            UiKit::TTreeListColumn column;
            column.Name = c[0];
            column.Caption = c[1];
            column.Width = 90;
            column.ReadOnly = true;
            Tree->AddColumn(column);
        }
        auto* broker = Rtl::New<BaseViews::TColumnHighlightTableBroker>(rig.Form);
        broker->SetObjectSource(rig.Samples());
        broker->Columns = {"tlcPosition=PosAsStr", "tlcName=Name",          "tlcCrossingPoint=CPdisplay",
                           "tlcCalcConc=ConcDisplay", "tlcStandard=Concentration", "tlcCall=Call",
                           "tlcStatus=StatusDisplay"};
        broker->RebuildColumnMap();
        broker->SetTreeList(Tree);
        rig.Form->Show();
        Pump();
        QApplication::processEvents();
    }
};

// Each iteration scrolls through the whole table page by page and paints every page into an image.
void BM_ScrollQuantSampleTable384(benchmark::State& state) {
    UiKit::TTreeList* tree = BenchSupport::Kept<TTable>(Rig()).Tree;
    BenchSupport::TPageScroll scroll(tree);
    for (auto _ : state) scroll.Pass();
    if (tree->NodeCount() != Wells) state.SkipWithError("the rows are missing");
    scroll.Report(state);
}
BENCHMARK(BM_ScrollQuantSampleTable384)->Unit(benchmark::kMillisecond);

// Each iteration builds the report of the plate, generates it and writes the PDF.
void BM_QuantReport96ToPdf(benchmark::State& state) {
    // The report has a framework of its own, and the process has one test controller: the charts' and table's
    // rig goes first, while the services its objects need are still loaded.
    BenchSupport::FreeKept();
    TQuantFramework framework;
    framework.Harness.ConfigFolder("KORAL_Report_Service")
        ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(framework.Harness.Load("KORAL_Report_Service"));
    Intf<BaseViews::IReportExportSvc> exporter =
        Rtl::Supports<BaseViews::IReportExportSvc>(framework.Harness.Load("KORAL_RptExport"));
    framework.Start();
    IBaseQuantAnalysis* a = framework.Ready() ? framework.NewCalculatedPlate(96, 12) : nullptr;
    if (!reports || !exporter || !a) {
        state.SkipWithError("no report service or the plate was not calculated");
        return;
    }
    AbsQuantViews::RegisterAbsQuantReport(reports.get());
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(Intf<IBaseQuantAnalysis>(a));
    auto* e = dynamic_cast<TKitExperiment*>(framework.Keep.back()->GetObject());
    Rtl::As<AnalysisModel::IReportSubsetAware>(root)->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    TnTest::TempFolder folder;
    const std::string file = folder.File("absquant.pdf");
    for (auto _ : state) {
        Intf<BaseViews::IEMReport> report;
        reports->GetReport(root.get(), report);
        for (const Intf<BaseViews::IEMSection>& section : report->GetSections())
            for (const Intf<BaseViews::IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
        Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
        std::filesystem::remove(file);
        exporter->ExportReport(report.get(), file, "PDF");
    }
    state.counters["pdf_kbytes"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    AbsQuantViews::UnregisterAbsQuantReport(reports.get());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
}
BENCHMARK(BM_QuantReport96ToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSupport::FreeKept(); // the rigs' windows go before the application object
    return 0;
}
