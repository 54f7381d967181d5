// The relative quantification views offscreen: the ratio comparison chart of 384 results (bars, error bars and
// hints of both ratio kinds, logarithmic) repainted into an 800 x 600 image, alone and with the bars built
// (aim 16 ms); the amplification curves of 384 samples x 45 cycles of two genes, baselined, repainted and built
// (aim 16 ms); the report of a 96-well analysis (48 pairings and results, the two genes' quantification
// sections nested) generated and exported to a PDF (aim 1 s).

#include "analysis/quantification/absquant/views/AbsQuantReport.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/relquant/testsupport/RelQuantViewsKit.h"
#include "analysis/relquant/views/RelQuantReport.h"
#include "analysis/relquant/views/impRelQuantCharts.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/impZDGUIBroker.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>

namespace {

using namespace RelQuantViewsKit;
using QuantViewsKit::TQuantTestChart;

// Both chart benchmarks size their data and their checks with these two numbers, and the PDF
// benchmark takes only the cycles. Wells has to stay even, because the curve benchmark splits it
// into two halves of Wells / 2 samples.
constexpr std::int32_t Wells = 384;
constexpr std::int32_t Cycles = 45;

// State shared by the two chart benchmarks. The destructor body runs before the members are
// destroyed, so the forms are freed while Framework still exists.
struct TRig {
    TViewsFramework Framework;
    // One form per chart: the designers and charts of a form are named alike.
    std::vector<UiKit::TForm*> Forms;
    TRig() { Framework.Start(); }
    ~TRig() {
        for (UiKit::TForm* form : Forms) form->Free();
    }
    // The returned form stays in Forms and is freed by the rig, so callers must not free it.
    UiKit::TForm* NewForm() {
        auto* form = Rtl::New<UiKit::TForm>();
        form->SetBounds(0, 0, 1000, 700);
        Rtl::New<BaseViews::TSelectionList>(form)->SetName("Selections1");
        Forms.push_back(form);
        return form;
    }
};

// The rig is built on the first call, which comes from a running benchmark and so after main has
// created the QApplication.
TRig& Rig() {
    static TRig rig;
    return rig;
}

// Arg 0: the repaint alone; arg 1: the bars built by the designer, then repainted.
void BM_RelQuantComparisonChart384(benchmark::State& state) {
    TRig& rig = Rig();
    // The library may call this function several times per argument while it settles the iteration
    // count. The statics let all those calls, for both arguments, share one chart that is set up
    // once and outside the timed loop.
    static RelQuantViews::TRQResultsErrorComparisonDesigner* designer = nullptr;
    static TQuantTestChart* chart = nullptr;
    if (!designer) {
        TRelQuantAnalysis* a = rig.Framework.NewAnalysis(ctLog, {doConcRatio, doNormRatio});
        std::vector<TRatio> ratios;
        // Fixed formulas of i give every run the same data. Every eleventh result from 0 on is
        // invalid in its first ratio (35 of 384), and the ratio values never fall below 0.1, so
        // their logarithms exist. For example, i = 24 gives 1.1 with 0.2 and 11.5 with 0.1.
        for (std::int32_t i = 0; i < Wells; ++i)
            ratios.push_back({"R" + std::to_string(i), i % 11 ? rsValid : rsInvalid, 0.1 + i % 23, 0.05 * (i % 5),
                              rsValid, 0.5 + i % 13, 0.1});
        designer = QuantViewsKit::AttachDesigner<RelQuantViews::TRQResultsErrorComparisonDesigner>(rig.NewForm(), chart);
        // Keeps the legend out of the painted image and so out of the measured time.
        chart->Legend.Visible = false;
        designer->SetAnalysis(a);
        designer->SetResults(rig.Framework.Results(ratios).get());
        designer->SetActive(true);
        chart->SetLinkIndex(0);
        Pump();
    }
    // Built and painted once before timing, so that argument 0 repaints a finished chart and the
    // check below has series to count.
    designer->DisplayDesign(chart->DesignerLinks().Items(0), true);
    chart->PaintOffscreen(800, 600);
    // The first series must hold a point for each result, the invalid ones included. After
    // SkipWithError the timed loop runs no iterations.
    if (chart->SeriesCount() != 5 || chart->Series(0)->Count() != Wells) state.SkipWithError("the bars were not drawn");
    const bool build = state.range(0) != 0;
    for (auto _ : state) {
        // With argument 1 the time covers build and repaint together; subtracting the result of
        // argument 0 gives roughly the build alone.
        if (build) designer->DisplayDesign(chart->DesignerLinks().Items(0), true);
        chart->PaintOffscreen(800, 600);
    }
    state.counters["bars"] = chart->Series(0)->Count();
}
BENCHMARK(BM_RelQuantComparisonChart384)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RelQuantAmpCurves384x45(benchmark::State& state) {
    TRig& rig = Rig();
    static RelQuantViews::TRelQuantAmpCurveChartDesigner* designer = nullptr;
    static TQuantTestChart* chart = nullptr;
    if (!designer) {
        TKitExperiment* e = rig.Framework.NewExperiment(Wells, Cycles);
        TRelQuantAnalysis* a = rig.Framework.NewAnalysis(ctLog, {doConcRatio});
        a->SetExpData(e);
        std::vector<std::int32_t> first(Wells / 2), second(Wells / 2);
        // Gene A gets samples 0 to 191 and gene B 192 to 383, so each sample belongs to exactly
        // one gene and yields one curve.
        std::iota(first.begin(), first.end(), 0);
        std::iota(second.begin(), second.end(), Wells / 2);
        std::vector<Intf<IRelQuantData>> genes = {rig.Framework.AddGene(a, e, "A", dtTarget, first),
                                                  rig.Framework.AddGene(a, e, "B", dtReference, second)};
        Intf<IRelQuantSampleInfoList> list =
            Rtl::As<IRelQuantSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("RQSampleInfoList", nullptr, ""));
        // The designer is static and goes on using the list in later calls, while the local
        // reference ends with this block; Keep holds one for as long as the rig lives.
        rig.Framework.Keep.push_back(Rtl::As<IEMRoot>(list));
        // The samples go in gene by gene, each with its gene's index: 0 for A, 1 for B.
        for (std::size_t g = 0; g < genes.size(); ++g)
            for (std::int32_t i = 0; i < genes[g]->GetSampleCount(); ++i)
                list->AddSample(genes[g]->GetSample(i).get(), genes[g].get(), static_cast<std::int32_t>(g));
        UiKit::TForm* form = rig.NewForm();
        auto* rows = Rtl::New<BaseViews::TEMListObjectSource>(form);
        rows->SetActive(true);
        rows->SetEMList(Rtl::As<IEMList>(list).get());
        designer = QuantViewsKit::AttachDesigner<RelQuantViews::TRelQuantAmpCurveChartDesigner>(form, chart);
        chart->Legend.Visible = false;
        designer->SetAnalysis(a);
        designer->SetSampleObjectList(rows);
        designer->SetActive(true);
        chart->SetLinkIndex(0);
        Pump();
    }
    designer->DisplayDesign(chart->DesignerLinks().Items(0), true);
    chart->PaintOffscreen(800, 600);
    // One series per sample is expected, 384 over both genes, and the first must have a point for
    // each cycle.
    if (chart->SeriesCount() != Wells || chart->Series(0)->Count() != Cycles) state.SkipWithError("the curves were not drawn");
    const bool build = state.range(0) != 0;
    for (auto _ : state) {
        if (build) designer->DisplayDesign(chart->DesignerLinks().Items(0), true);
        chart->PaintOffscreen(800, 600);
    }
    state.counters["curves"] = chart->SeriesCount();
}
BENCHMARK(BM_RelQuantAmpCurves384x45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration builds the report of the analysis, generates it and writes the PDF.
void BM_RelQuantReport96ToPdf(benchmark::State& state) {
    // A framework of its own instead of the shared rig, as the report services are configured and
    // loaded before Start. It is set up anew on each call, outside the timed loop.
    TViewsFramework framework;
    // Set before the service is loaded below, so the template folder is already in place at that
    // point.
    framework.Harness.ConfigFolder("KORAL_Report_Service")
        ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(framework.Harness.Load("KORAL_Report_Service"));
    Intf<BaseViews::IReportExportSvc> exporter =
        Rtl::Supports<BaseViews::IReportExportSvc>(framework.Harness.Load("KORAL_RptExport"));
    framework.Start();
    // Leaves before anything is registered, so there is nothing to unregister on this path.
    if (!reports || !exporter) {
        state.SkipWithError("no report service");
        return;
    }
    RelQuantViews::RegisterRelQuantReport(reports.get());
    // The nested quantification sections of the genes need this second report registered too.
    AbsQuantViews::RegisterAbsQuantReport(reports.get());
    TKitExperiment* e = framework.NewExperiment(96, Cycles);
    TRelQuantAnalysis* a = framework.NewAnalysis(ctLog, {doConcRatio, doNormRatio, doRatioSTD});
    a->SetExpData(e);
    std::vector<std::int32_t> first(48), second(48);
    std::iota(first.begin(), first.end(), 0);
    std::iota(second.begin(), second.end(), 48);
    framework.AddGene(a, e, "A", dtTarget, first);
    framework.AddGene(a, e, "B", dtReference, second);
    std::vector<TRatio> ratios;
    // Pairs sample i of A with sample i + 48 of B: i = 5 gives the pairing "A5-B53" and a result
    // "A5" with the ratios 5.5 and 6.0.
    for (std::int32_t i = 0; i < 48; ++i) {
        Intf<IRelQuantPairing> p = a->CreatePairing("A" + std::to_string(i) + "-B" + std::to_string(i + 48));
        a->GetPairings()->GetEMList()->Add(Rtl::As<IEMRoot>(p).get(), true);
        ratios.push_back({"A" + std::to_string(i), rsValid, 0.5 + i % 9, 0.1, rsValid, 1.0 + i % 7, 0.2});
    }
    // Passes the analysis's own report results, because GetReport below receives nothing but the
    // analysis.
    framework.Results(ratios, a->GetReportResults().get(), a);
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(Intf<IRelQuantAnalysis>(static_cast<IRelQuantAnalysis*>(a)));
    TnTest::TempFolder folder;
    const std::string file = folder.File("relquant.pdf");
    for (auto _ : state) {
        Intf<BaseViews::IEMReport> report;
        reports->GetReport(root.get(), report);
        // Selects every subsection before generating, so that the full report is measured.
        for (const Intf<BaseViews::IEMSection>& section : report->GetSections())
            for (const Intf<BaseViews::IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
        Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
        // Removing a file that does not exist is no error, so the first iteration passes as well.
        // Each export then starts without the previous PDF.
        std::filesystem::remove(file);
        exporter->ExportReport(report.get(), file, "PDF");
    }
    // Size of the PDF from the last iteration, read while folder is still in scope.
    state.counters["pdf_kbytes"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    // Unregistered in reverse order, while the service and the framework are still alive.
    AbsQuantViews::UnregisterAbsQuantReport(reports.get());
    RelQuantViews::UnregisterRelQuantReport(reports.get());
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
}
BENCHMARK(BM_RelQuantReport96ToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already set in the environment, so another platform can be chosen
    // from outside. Qt reads the variable when the QApplication is constructed, so this must come
    // first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argv; the benchmark library now takes
    // its own from the rest.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
