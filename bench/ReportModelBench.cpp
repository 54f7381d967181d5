// The report model: the report of a 96-well experiment with three analyses built by the report service (sections,
// subsections and their sources; the tool only records), its stored report applied as a template to a new report,
// and a 384-row list source sorted on an additional numeric column.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/ui/AnalysisReport.h"
#include "analysis/ui/ExperimentReport.h"
#include "app/impZDReportService.h"
#include "platform/core/MainLoop.h"
#include "ui/reports/impZDRootObjectSourceExt.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <map>
#include <stdexcept>

namespace {

using namespace AnalysisKit;
using namespace AnalysisViews;
using namespace BaseViews;
using namespace ReportsTestSupport;

// Sets up what must exist before a report can be asked for, and takes it down again in order. The
// constructor loads the report service, registers report classes and object interfaces under the
// names of the model classes, and then builds an experiment of those classes with its analyses.
// The two report benchmarks each make their own world outside the timed loop and reach the service
// and the experiment through it; the sorting benchmark does without it and fills a list of its
// own.
struct TBenchWorld {
    TBenchWorld() {
        Core::setMainThread();
        // The service's package is linked for its registration, which the cast below asks for.
        Service = Rtl::Supports<IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
        // Throwing here skips the destructor, which is harmless because nothing has been
        // registered yet; the members built so far are still destroyed.
        if (!dynamic_cast<BaseAppViews::TEMReportService*>(Service.get())) throw std::runtime_error("no report service");
        RegisterKitSampleAnalysisTypes();
        RegisterAnalysisCommon(Service.get(), "AnlsKitChannelAnalysis", true);
        Service->RegisterObjectIntf("AnlsKitChannelAnalysis", &TAnalysisReportIntf::StaticClass());
        RegisterExperimentReports(Service.get(), "AnlsKitExperiment", "Run Data");
        Service->RegisterObjectIntf("AnlsKitExperiment", &TExperimentReportIntf::StaticClass());
        Service->RegisterReportClass("AnlsKitExperiment", "ExperimentReport");
        Root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench run");
        Experiment = ObjectOf<TKitExperiment>(Root);
        Experiment->GetAnlsAndSampleInfo()->SetSampleInfoCount(96);
        // The three analyses share type, subset and program, but each gets a setup object of its
        // own.
        for (int a = 0; a < 3; ++a) {
            Intf<AnalysisModel::IProgramSetupInfo> setup =
                Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
            // The inner cast picks the IEMExperiment base, so the IInterface passed on is the one
            // belonging to that interface.
            setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(Experiment)),
                              Experiment->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
            setup->SetSubset(Experiment->SampleSubsets()->GetDefaultSubset().get());
            setup->SetProgramNo(0);
            Experiment->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        }
    }
    ~TBenchWorld() {
        // The experiment is let go before its interfaces and types are unregistered, and the
        // service goes last because the unregistering calls need it.
        Experiment = nullptr;
        Root = nullptr;
        Service->UnregisterObjectIntf("AnlsKitExperiment");
        Service->UnregisterObjectIntf("AnlsKitChannelAnalysis");
        UnregisterKitSampleAnalysisTypes();
        Service = nullptr;
    }
    // Declared first, so it is built before the other members and destroyed after them.
    TModelFramework Framework;
    TToolAlias Alias;
    Intf<IEMReportService> Service;
    Intf<IEMRoot> Root;
    // Plain pointer to the object behind Root, which holds the reference; use it only while Root
    // is set.
    TKitExperiment* Experiment = nullptr;
};

void BM_GetExperimentReport(benchmark::State& state) {
    TBenchWorld world;
    std::size_t sections = 0;
    for (auto _ : state) {
        // Declared inside the loop, so releasing the report is part of the measured time.
        Intf<IEMReport> report;
        world.Service->GetReport(world.Root.get(), report);
        sections = report->GetSections().size();
    }
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_GetExperimentReport)->Unit(benchmark::kMillisecond);

void BM_ApplyStoredReportAsTemplate(benchmark::State& state) {
    TBenchWorld world;
    Intf<IEMReport> stored;
    // Built once before the loop, so only applying the stored report is timed, not making it.
    world.Service->GetReport(world.Root.get(), stored);
    for (auto _ : state) {
        Intf<IEMReport> report = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("ExperimentReport", nullptr, ""));
        Intf<IEMReportObjectIntf> objectIntf = world.Service->GetObjectIntf(world.Root.get());
        // The temporary recording tool lives until the end of this statement, so its pointer is
        // valid for the whole call.
        Rtl::Supports<IEMReportExt>(report)->Initialize(objectIntf.get(), world.Root.get(), NewRecordingTool().get(), "",
                                                        stored.get());
        benchmark::DoNotOptimize(report->GetSections().size());
    }
}
BENCHMARK(BM_ApplyStoredReportAsTemplate)->Unit(benchmark::kMillisecond);

class TScoredRows : public TEMListObjectSourceExt {
    TN_CLASS(TScoredRows, TEMListObjectSourceExt)
public:
    using TEMListObjectSourceExt::TEMListObjectSourceExt;
    // Keyed by the item's IEMRoot pointer. Filling and lookup must use that same interface, as
    // another base of the same object can have a different address. The map holds no reference to
    // the items.
    std::map<const void*, std::string> Scores;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override { names = {"Score"}; }
    // The index is ignored because Score is the one additional property; an item without a score
    // gives Null.
    Rtl::Variant DoGetPropertyValue(BaseModel::IEMRoot* item, int) override {
        auto it = Scores.find(item);
        return it == Scores.end() ? Rtl::Variant::Null() : Rtl::Variant(it->second);
    }
};

void BM_SortListOnAdditionalNumericColumn(benchmark::State& state) {
    TModelFramework framework;
    Intf<IEMList> items =
        Rtl::Supports<IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), nullptr, ""));
    // Declared after the list and the framework, so it is destroyed while both still exist.
    Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
    auto* source = Rtl::New<TScoredRows>(owner.get());
    for (int i = 0; i < 384; ++i) {
        Intf<IEMRoot> item = impZDReport::CreateReportObject("Report SubSection", nullptr, "S" + std::to_string(i));
        // 7919 shares no factor with 384, so the whole parts are 0 to 383 in mixed order, each
        // once. Items 1 and 2 get "239.1" and "94.2": as text 239.1 would come first, as numbers
        // 94.2 does, so the two ways of sorting differ.
        source->Scores[item.get()] = std::to_string((i * 7919) % 384) + "." + std::to_string(i % 10);
        items->Add(item.get());
    }
    source->SetEMList(items.get());
    source->SetMetaClassName("Report SubSection");
    for (auto _ : state) benchmark::DoNotOptimize(source->ChangeSortOrder("Score")); // each call turns the order round
    state.counters["rows"] = source->GetRowCount();
}
BENCHMARK(BM_SortListOnAdditionalNumericColumn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform when the application object is built, so this must come first. It
    // replaces a value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
