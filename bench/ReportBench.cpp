// The report of a 96-well experiment (header, run, protocol with programs and segments, 96 samples through the
// display adjuster, instrument, history and three analyses) generated from the shipped templates and written
// as a PDF file (target: 1 s). The experiment's sources are stood in for by the report tests' own sources.

#include "ui/reports/ReportExportSvc.h"
#include "ui/reports/testsupport/ReportFakes.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace ReportsTestSupport;

void BM_GenerateExperimentReport(benchmark::State& state) {
    TReportFramework framework(TemplateFolder());
    TExperimentReport report(96, "Exp 96", 3);
    for (auto _ : state) report.tool()->GenerateReport();
    state.counters["pages"] = report.tool()->GetPageCount();
}
BENCHMARK(BM_GenerateExperimentReport)->Unit(benchmark::kMillisecond);

void BM_GenerateAndExportPdf(benchmark::State& state) {
    TReportFramework framework(TemplateFolder());
    Rtl::Intf<BaseViews::IReportExportSvc> svc =
        Rtl::Supports<BaseViews::IReportExportSvc>(framework.Harness.Load("KORAL_RptExport"));
    TExperimentReport report(96, "Exp 96", 3);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "report_bench.pdf";
    for (auto _ : state) {
        std::filesystem::remove(file);
        report.tool()->GenerateReport();
        svc->ExportReport(report.model.get(), file.string(), "PDF");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_GenerateAndExportPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
