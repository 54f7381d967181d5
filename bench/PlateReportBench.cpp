// The plate family's experiment report on Qt's offscreen platform: a 96-well experiment of one 40-cycle
// amplification program with its readings and plate ID, every part of its report generated and written as PDF
// (aim: 1 s).

#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "platform/core/MainLoop.h"
#include "ui/instrument/plate/VKTReport.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/intZDReport.h"
// The plate kit reaches the experiment, declared above.
#include "instrument/plate/testsupport/PlateRunKit.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rtl::Intf;

// Made once, as a static local of the benchmark, because the library may call the benchmark
// function several times while it settles the iteration count; loading the services then stays out
// of the timed loop.
struct TRig {
    // Declared first and so destroyed last: the two service references below are released while
    // the framework still exists.
    TnTest::TServiceHarness Framework;
    Intf<BaseViews::IEMReportService> Reports;
    Intf<BaseViews::IReportExportSvc> Exporter;
    TRig() {
        Core::setMainThread();
        PlateRunKit::LoadPlateModel(TN_PLATE_MODEL_CONFIG, Framework.ConfigFolder("VKT_Experiment_Model"));
        for (const char* name : {"Schema", "Publisher", "KORAL_Experiment_Model", "KORAL_Instrument_Mgr", "VKT_Experiment_Model"})
            Framework.Load(name);
        Framework.ConfigFolder("KORAL_Report_Service")->SetValueByName("ReportFilesDirectory", TN_REPORT_TEMPLATES);
        BaseViews::TReportBuilderIntf::ClearReportDirectory();
        Reports = Rtl::Supports<BaseViews::IEMReportService>(Framework.Load("KORAL_Report_Service"));
        Exporter = Rtl::Supports<BaseViews::IReportExportSvc>(Framework.Load("KORAL_RptExport"));
        Framework.Manager->AfterLoad();
        VKTPanes::RegisterVKTReports(Reports.get());
    }
};

void BM_PlateReportOf96WellsToPdf(benchmark::State& state) {
    static TRig rig;
    Intf<BaseStore::IEMRoot> experiment = PlateRunKit::NewAmplificationExperiment("Plate report", "Green only", 40, 1);
    std::vector<std::vector<double>> wells(96);
    // Well w reads 100 + w + 20c at cycle c, so well 0 starts at 100 and well 95 ends at 100 + 95
    // + 780 = 975.
    for (std::size_t w = 0; w < wells.size(); ++w)
        for (int c = 0; c < 40; ++c) wells[w].push_back(100.0 + double(w) + 20.0 * c);
    PlateRunKit::WriteAmplificationReadings(experiment.get(), wells);
    PlateRunKit::ProgramsOf(experiment.get())->SetPlateID("PLATE-BENCH");
    Intf<BaseViews::IEMReport> report;
    if (rig.Reports) rig.Reports->GetReport(experiment.get(), report);
    if (!report || !rig.Exporter) {
        state.SkipWithError("no report");
        return;
    }
    // Done once before the timing: the same report object serves each pass with its sections
    // already selected.
    for (const auto& section : report->GetSections())
        for (const auto& sub : section->GetSubSections()) sub->SetSelected(true);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "plate_report_bench.pdf";
    for (auto _ : state) {
        // The old file goes first, so that the size read after the loop is that of the last
        // export; on the first pass a missing file is no error.
        std::filesystem::remove(file);
        Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
        rig.Exporter->ExportReport(report.get(), file.string(), "PDF");
    }
    // file_size throws when there is no file, so an export that wrote nothing can't be reported as
    // a size.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_PlateReportOf96WellsToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, which picks the platform then; the 0 lets a value already
    // in the environment win.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
