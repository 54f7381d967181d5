// The analysis base: a background calculation with Wait (the calculation thread's announcements delivered by the
// waiting main thread), the position index of 384 analysis samples rebuilt and every position looked up, the
// statuses of 384 samples folded, and the 384-sample list through the object stream and back; on a 384-well
// experiment of the tests' family, a channel analysis's sample list rebuilt, 384 output items taken, a numerator
// change moving every sample, the analysis through the object stream and back, and the colours and socket
// entries of all wells.
#include "analysis/framework/impZDAnalysis.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/framework/system/intSchema.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

namespace {

using namespace BaseModel;
using namespace AnalysisModel;

constexpr std::int32_t Wells = 384;

// An analysis whose calculation is empty: the benchmark measures the framework around it.
class TBenchAnalysis : public TBaseAnalysis {
    TN_CLASS(TBenchAnalysis, TBaseAnalysis)
};

// A sample that knows its own position (no experiment behind it).
class TBenchSample : public TAnalysisSample {
    TN_CLASS(TBenchSample, TAnalysisSample)
public:
    // Stays -1 until SampleList or the stream sets it.
    std::int32_t Pos = -1;
    std::int32_t GetPosition() override { return Pos; }
    std::string GetSampleTypeDesc() override { return "Bench"; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        // The base reads its own part first, and the extra field follows.
        TAnalysisSample::LoadFromStream(reader, owner, version);
        Pos = reader->ReadInteger("Pos", Pos);
    }
};

// These registrars run during static initialisation, before main, so the classes and the names
// used with CreateObject are known when the first benchmark starts.
const Rtl::TClassRegistrar RegisterBenchAnalysis(TBenchAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterBenchSample(TBenchSample::StaticClass());
const TModelClassIdsRegistrar BenchClassIds({
    {"BenchAnalysis", "Bench Analysis", "Other", &TBenchAnalysis::StaticClass()},
    {"BenchSample", "Bench Sample", "Other", &TBenchSample::StaticClass()},
});

// Brings up the services a benchmark needs, in a fixed order: the main thread is marked first, the
// schema is loaded before the experiment model, and AfterLoad runs once both are there. Service is
// declared after Harness, so it is released before the harness goes down.
struct TFramework {
    TFramework() {
        Core::setMainThread();
        Harness.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        Harness.Manager->AfterLoad();
    }
    TnTest::TServiceHarness Harness;
    Rtl::Intf<IEMExpModelService> Service;
};

// Makes 384 samples with positions in reverse and a repeating pattern of statuses. Sample 0 gets
// E2 and N3, sample 1 gets W1, and sample 5 gets W1 and N3. The returned reference keeps the list
// alive, and callers hold plain pointers into it.
Rtl::Intf<IEMRoot> SampleList(IEMExpModelService* service) {
    Rtl::Intf<IEMRoot> list = service->CreateObject("TAnalysisSampleList", nullptr, "");
    for (std::int32_t p = 0; p < Wells; ++p) {
        Rtl::Intf<IEMRoot> item = service->CreateObject("BenchSample", nullptr, "");
        auto* sample = dynamic_cast<TBenchSample*>(item->GetObject());
        // Item 0 sits at position 383 and item 383 at position 0. Index and position differ for
        // all items, so a look-up that simply returned its argument would not pass for a working
        // index.
        sample->Pos = Wells - 1 - p;
        // Every third sample, 128 in all, gets E2 and the other 256 get W1.
        sample->AddStatusPrim(p % 3 ? "W1" : "E2", p % 3 ? "late rise" : "no plateau", false);
        if (p % 5 == 0) sample->AddStatusPrim("N3", "noisy", false);
        Rtl::As<IEMList>(list)->Add(item.get(), false);
    }
    return list;
}

void BM_BackgroundCalculateWait(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> root = f.Service->CreateObject(&TBenchAnalysis::StaticClass(), nullptr, "");
    auto* a = dynamic_cast<TBenchAnalysis*>(root->GetObject());
    // Must be set before Calculate, since it selects the background thread that this benchmark is
    // about.
    a->SetUseBackgroundCalculation(true);
    for (auto _ : state) {
        a->Calculate(true);
        state.PauseTiming();
        // Runs the main loop until the calculation thread is gone, for at most 10000, so that the
        // state can be checked and the next round does not meet a thread still finishing.
        Core::pumpUntil([&] { return !a->GetCalcThread(); }, 10000);
        if (a->GetCalculationState() != csCalculated) state.SkipWithError("not calculated");
        // Drops the result so that the next Calculate has work to do again. It is done while
        // paused and does not count.
        a->InvalidateCalculation();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackgroundCalculateWait)->Unit(benchmark::kMicrosecond);

void BM_PositionIndex384(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> root = SampleList(f.Service.get());
    auto* list = dynamic_cast<TAnalysisSampleList*>(root->GetObject());
    // Holds item 0 for the whole loop, because the same object is put back in its slot each round.
    Rtl::Intf<IEMRoot> first = list->GetItems(0);
    std::int64_t found = 0;
    for (auto _ : state) {
        list->SetItems(0, first.get()); // makes the index stale: each round rebuilds it
        for (std::int32_t p = 0; p < Wells; ++p) found += list->IndexOfPosition(p) >= 0;
    }
    // Each round must find all 384 positions, so two iterations give 768. The cast makes the
    // product 64-bit before it is compared.
    if (found != static_cast<std::int64_t>(Wells) * state.iterations()) state.SkipWithError("a position was not found");
}
BENCHMARK(BM_PositionIndex384)->Unit(benchmark::kMicrosecond);

// The same look-ups on an index that stays valid, and the cost of the change that makes it stale, apart.
void BM_PositionLookup384(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> root = SampleList(f.Service.get());
    auto* list = dynamic_cast<TAnalysisSampleList*>(root->GetObject());
    std::int64_t found = 0;
    for (auto _ : state)
        for (std::int32_t p = 0; p < Wells; ++p) found += list->IndexOfPosition(p) >= 0;
    // Keeps the sum in use, so the compiler cannot drop the look-ups.
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_PositionLookup384)->Unit(benchmark::kMicrosecond);

void BM_ItemReplaced(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> root = SampleList(f.Service.get());
    auto* list = dynamic_cast<TAnalysisSampleList*>(root->GetObject());
    Rtl::Intf<IEMRoot> first = list->GetItems(0);
    // Putting the same item back leaves the contents unchanged however often it runs. No look-up
    // follows, so an index rebuild is not part of this time.
    for (auto _ : state) list->SetItems(0, first.get());
}
BENCHMARK(BM_ItemReplaced)->Unit(benchmark::kMicrosecond);

void BM_FoldStatuses384(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> root = SampleList(f.Service.get());
    Rtl::Intf<IResultList> list = Rtl::As<IResultList>(root);
    std::string folded;
    for (auto _ : state) {
        folded = list->GetStatus();
        benchmark::DoNotOptimize(folded.data());
    }
    // The 384 samples carry 461 status entries, 384 of E2 or W1 and 77 of N3, but only three
    // different ones. The fold must name each once, in code order. On a mismatch the text actually
    // folded becomes the error message.
    if (folded != "E2 - no plateau, N3 - noisy, W1 - late rise") state.SkipWithError(folded.c_str());
}
BENCHMARK(BM_FoldStatuses384)->Unit(benchmark::kMicrosecond);

void BM_SampleListStreamRoundTrip384(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> root = SampleList(f.Service.get());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, false, 0);
        // Each round reads into a new, empty list, so the count below shows what came out of the
        // stream and nothing left from an earlier round.
        Rtl::Intf<IEMRoot> back = f.Service->CreateObject("TAnalysisSampleList", nullptr, "");
        BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
        if (Rtl::As<IEMList>(back)->GetCount() != Wells) state.SkipWithError("samples lost");
        bytes = xml.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SampleListStreamRoundTrip384)->Unit(benchmark::kMillisecond);

// ---- A channel analysis on a 384-well experiment

struct TChannelFixture {
    // Registers the kit's types first, because the experiment and the analysis are both made by
    // class name. The sample count is set before the analysis is added, so that the default subset
    // covers 384 wells. E and A are plain pointers into objects that Experiment and Analysis keep
    // alive.
    TChannelFixture() {
        AnalysisKit::RegisterKitSampleAnalysisTypes();
        Experiment = F.Service->CreateObject("AnlsKitExperiment", nullptr, "Bench plate");
        E = dynamic_cast<AnalysisKit::TKitExperiment*>(Experiment->GetObject());
        E->GetAnlsAndSampleInfo()->SetSampleInfoCount(Wells);
        Rtl::Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(BaseRuntime::Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The inner cast picks one interface of the experiment, which settles which IInterface
        // base is passed on.
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(E)),
                          E->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        // The subset and program number must be in the setup before AddAnalysis takes it.
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = E->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        A = dynamic_cast<AnalysisKit::TKitChannelAnalysis*>(Rtl::As<IEMRoot>(Analysis)->GetObject());
    }
    // Members would be released only after this body, when the types are already unregistered.
    // They are therefore dropped by hand, the analysis before its experiment, and the types go
    // last. F is the first member and so is destroyed after all the others.
    ~TChannelFixture() {
        Analysis = nullptr;
        Experiment = nullptr;
        AnalysisKit::UnregisterKitSampleAnalysisTypes();
    }
    // Also false when the cast to the kit's analysis failed and A is null, so the list is not
    // touched in that case.
    bool Complete() { return A && Rtl::As<IEMList>(A->GetSampleList())->GetCount() == Wells; }
    TFramework F;
    Rtl::Intf<IEMRoot> Experiment;
    AnalysisKit::TKitExperiment* E = nullptr;
    Rtl::Intf<ICoreAnalysis> Analysis;
    AnalysisKit::TKitChannelAnalysis* A = nullptr;
};

void BM_UpdateSampleList384(benchmark::State& state) {
    TChannelFixture f;
    // An error set before the loop keeps the loop from running, so a null A is not used there.
    if (!f.Complete()) state.SkipWithError("no 384-sample analysis");
    for (auto _ : state) f.A->UpdateSampleList(true);
    if (!f.Complete()) state.SkipWithError("samples lost");
}
BENCHMARK(BM_UpdateSampleList384)->Unit(benchmark::kMillisecond);

void BM_UseOutput384(benchmark::State& state) {
    TChannelFixture f;
    auto* out = Rtl::New<TListOutput>();
    // The interface takes hold of the output before items are added, and out stays usable as long
    // as output lives.
    Rtl::Intf<ICalcOutput> output(static_cast<ICalcOutput*>(out));
    for (std::int32_t p = 0; p < Wells; ++p)
        out->Add(Rtl::New<TBaseOutputData>(p, true, p == 7 ? std::string("saturated") : std::string()));
    for (auto _ : state) f.A->UseOutput(output.get());
    // Only position 7 carries a message, "saturated". An error on the analysis after the loop
    // shows that this one item reached its sample.
    if (!f.A->GetHasError()) state.SkipWithError("the output did not reach the samples");
}
BENCHMARK(BM_UseOutput384)->Unit(benchmark::kMicrosecond);

void BM_NumeratorChangeMovesEverySample(benchmark::State& state) {
    TChannelFixture f;
    Rtl::Intf<IChannelRatio> ratio = f.A->GetChannelRatio();
    std::int32_t next = 0;
    for (auto _ : state) {
        // Goes 1, 2, 1, 2 and so on. The value always differs from the one before, so no iteration
        // sets a numerator that is already there.
        next = next == 1 ? 2 : 1;
        ratio->SetNumeratorIndex(next);
    }
    auto* last = dynamic_cast<TChannelAnalysisSample*>(
        Rtl::As<IEMRoot>(f.A->GetSampleList()->GetSample(Wells - 1))->GetObject());
    // The last sample, index 383, stands for the whole list: after three iterations next is 1, and
    // its channel must be 1 too. A failed cast counts as a failure as well.
    if (!last || last->GetCurrentChannel() != next) state.SkipWithError("a sample kept its channel");
}
BENCHMARK(BM_NumeratorChangeMovesEverySample)->Unit(benchmark::kMicrosecond);

void BM_ChannelAnalysisStreamRoundTrip384(benchmark::State& state) {
    TChannelFixture f;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(f.A->AsEMRoot(), false, true, false, 0);
        Rtl::Intf<IEMRoot> back = f.F.Service->CreateObject("AnlsKitChannelAnalysis", nullptr, "");
        // The experiment is passed along here, where the plain sample list was read with null,
        // because this analysis belongs to one.
        BaseStore::uZDXML::XMLStringToObject(xml, back.get(), f.E, true, false, true);
        if (Rtl::As<IEMList>(Rtl::As<ISampleAnalysis>(back)->GetSampleList())->GetCount() != Wells)
            state.SkipWithError("samples lost");
        bytes = xml.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChannelAnalysisStreamRoundTrip384)->Unit(benchmark::kMillisecond);

void BM_ColoursAndSocketEntries384(benchmark::State& state) {
    TChannelFixture f;
    // Puts the analysis in the calculated state without running a calculation, before the
    // controller and the list are attached to it.
    f.A->SetCalculatedForTest();
    Rtl::Intf<AnalysisKit::TKitFilterController> controller(Rtl::New<AnalysisKit::TKitFilterController>());
    controller->SetAnalysis(f.A);
    Rtl::Intf<AnalysisKit::TKitInfoList> list(Rtl::New<AnalysisKit::TKitInfoList>(f.A->GetSampleList().get()));
    // The list needs its controller before the loop reads the colours of its socket items.
    list->SetController(controller.get());
    std::int64_t coloured = 0;
    for (auto _ : state)
        for (std::int32_t p = 0; p < Wells; ++p) {
            // Each well adds up to two, one for the controller's colour and one for its first
            // socket item, so a round adds at most 768. The sum only keeps the calls from being
            // optimised away.
            coloured += controller->GetSampleColorByPosition(p) != clNoColor;
            coloured += list->GetSocketInfoItems(p)->GetSocketItems(0)->GetColor() != clNoColor;
        }
    benchmark::DoNotOptimize(coloured);
    // Detaches the controller while the analysis still exists. The fixture is destroyed after the
    // controller and list, as it was declared before them.
    controller->SetAnalysis(nullptr);
}
BENCHMARK(BM_ColoursAndSocketEntries384)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmarks further down are still run: they register during static initialisation, which is
// over before this main starts.
BENCHMARK_MAIN();

// ---- Replicate statistics over 384 samples in 96 groups, and the results export of 50 stored experiments
// with two analyses each from a running Vantor4 (query, load, transform, write).
#include "analysis/framework/impAnalysisBatchExporter.h"
#include "analysis/framework/impAnlsStat.h"
#include "analysis/framework/impBaseAnalysisService.h"
#if TN_ANALYSIS_BENCH_STORE
#include "model/impExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intQuery.h"
#include "persistence/intZDFolders.h"
#endif

namespace AnalysisServiceBench {

using namespace BaseModel;
using namespace AnalysisModel;

// Answers position and name questions from plain fields, so the statistics can be fed without an
// experiment. Base is the value that puts samples in one group.
class TStatBenchSample : public TAnalysisSample {
    TN_CLASS(TStatBenchSample, TAnalysisSample)
public:
    std::int32_t Base = 0;
    std::string PosText, Name;
    std::int32_t GetBasePosition() override { return Base; }
    std::string GetPosAsStr() override { return PosText; }
    std::string GetName() override { return Name; }
};
class TStatBenchStatistic : public TAnlsStatistic {
    TN_CLASS(TStatBenchStatistic, TAnlsStatistic)
};
class TStatBenchList : public TAnlsStatList {
    TN_CLASS(TStatBenchList, TAnlsStatList)
protected:
    // Must match the name registered for TStatBenchStatistic in StatBenchClassIds below.
    std::string GetStatClassName() override { return "StatBenchStatistic"; }
};
const Rtl::TClassRegistrar RegisterStatBenchSample(TStatBenchSample::StaticClass());
const Rtl::TClassRegistrar RegisterStatBenchStatistic(TStatBenchStatistic::StaticClass());
const Rtl::TClassRegistrar RegisterStatBenchList(TStatBenchList::StaticClass());
const TModelClassIdsRegistrar StatBenchClassIds({
    {"StatBenchStatistic", "Statistic of the benchmark", "Other", &TStatBenchStatistic::StaticClass()},
});

void BM_StatisticsAssignCalculate384In96(benchmark::State& state) {
    TFramework f;
    Rtl::Intf<IEMRoot> listRoot = f.Service->CreateObject("TAnalysisSampleList", nullptr, "");
    IEMList* samples = Rtl::As<IEMList>(listRoot).get();
    std::vector<Rtl::Intf<IEMRoot>> keep;
    for (std::int32_t p = 0; p < Wells; ++p) {
        Rtl::Intf<IEMRoot> s = f.Service->CreateObject(&TStatBenchSample::StaticClass(), nullptr, "");
        auto* sample = dynamic_cast<TStatBenchSample*>(s->GetObject());
        // Integer division puts four neighbours in one group: samples 0 to 3 get 0, 4 to 7 get 4,
        // and 380 to 383 get 380, which makes 96 groups.
        sample->Base = p / 4 * 4;
        // Lays the samples out on 16 rows of 24 columns: p = 0 is A1, p = 25 is B2 and p = 383 is
        // P24.
        sample->PosText = std::string(1, static_cast<char>('A' + p / 24)) + std::to_string(p % 24 + 1);
        sample->Name = "S" + std::to_string(p);
        samples->Add(s.get(), false);
        keep.push_back(s);
    }
    Rtl::Intf<IEMRoot> statsRoot = f.Service->CreateObject(&TStatBenchList::StaticClass(), nullptr, "");
    auto* stats = dynamic_cast<TStatBenchList*>(statsRoot->GetObject());
    for (auto _ : state) {
        stats->Assign(dynamic_cast<Rtl::TPersistent*>(listRoot->GetObject()));
        stats->Calculate();
    }
    // Assign runs once per iteration on the same list, yet the count must still be 96, so groups
    // must not pile up from round to round.
    if (stats->GetCount() != 96) state.SkipWithError("groups lost");
}
BENCHMARK(BM_StatisticsAssignCalculate384In96)->Unit(benchmark::kMicrosecond);

#if TN_ANALYSIS_BENCH_STORE
// Ties the general query tool to the kit's experiment and sample classes by their registered
// names.
class TBenchExperimentQuery : public TExpModelExperimentQueryTool {
    TN_CLASS(TBenchExperimentQuery, TExpModelExperimentQueryTool)
public:
    std::string GetObjectClassName() override { return "AnlsKitExperiment"; }
    std::string GetSampleClassName() override { return "AnlsKitSample"; }
};
const Rtl::TClassRegistrar RegisterBenchExperimentQuery(TBenchExperimentQuery::StaticClass());
const TModelClassIdsRegistrar BenchQueryClassIds({
    {"AnlsBenchExpQueryTool", "Experiment query tool of the benchmark", BaseStore::intQuery::QueryToolCategory,
     &TBenchExperimentQuery::StaticClass()},
});
class TBenchExportService : public TBaseAnalysisService {
    TN_CLASS(TBenchExportService, TBaseAnalysisService)
protected:
    // Registers two small text stylesheets for the export, then lets the base class do its own
    // registration. The first writes the heading, Name and Notes with a tab between; the second
    // writes a row with the number of elements in the input, a tab, "done" and a line end. For an
    // input of 12 elements the row starts with 12.
    void RegisterAnalysis() override {
        const std::string head = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/><xsl:template match=\"/\">";
        const std::string tail = "</xsl:template></xsl:stylesheet>";
        RegisterExportXSL("TKitAnalysis", head + "Name&#9;Notes" + tail,
                          head + "<xsl:value-of select=\"count(//*)\"/>&#9;done&#10;" + tail);
        TBaseAnalysisService::RegisterAnalysis();
    }
};
// This alias is the name under which the store harness is told to start the service.
const Rtl::TClassAliasRegistrar BenchExportServiceAlias(TBenchExportService::StaticClass(), "AnlsBenchExportService");

constexpr int StoredExperiments = 50;

void BM_ResultsExport50StoredExperiments(benchmark::State& state) {
    ModelTest::TStoreHarness store;
    // The services must be running and a user logged in before the folder is opened and entries
    // are added.
    store.Start({"SummaryGenerator", "AnlsBenchExportService", "ResultsExporter"});
    store.LoginAs("admin");
    AnalysisKit::RegisterKitAnalysisType();
    {
        // The inner block drops the folder reference once the 50 experiments are stored, before
        // the export starts.
        Rtl::Intf<BaseStore::IFolder> work = store.Folder("Data/Work");
        for (int n = 0; n < StoredExperiments; ++n) {
            Rtl::Intf<IEMRoot> root =
                intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run " + std::to_string(n));
            auto* e = dynamic_cast<AnalysisKit::TKitExperiment*>(root->GetObject());
            e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(8);
            for (int a = 0; a < 2; ++a) {
                Rtl::Intf<ISubsetSetupInfo> setup =
                    Rtl::As<ISubsetSetupInfo>(BaseRuntime::Schema()->CreateObject("SubsetSetup", nullptr, ""));
                setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(e)),
                                  e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
                setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
                e->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
            }
            // The flag is set after both analyses are in and before the experiment is stored, so
            // the stored copy carries it.
            e->SetisInitialized(true);
            work->AddEntry(root.get(), "made");
        }
    }
    Rtl::Intf<IBatchExporter> exporter =
        Rtl::Supports<IBatchExporter>(store.Framework.Manager->GetServiceByName("ResultsExporter"));
    // The same service is reached through two interfaces: exporter for folders and running,
    // results for the file name and analysis type.
    Rtl::Intf<IAnalysisBatchExporter> results = Rtl::Supports<IAnalysisBatchExporter>(exporter);
    const std::string out = store.Temp.File("bench-results.txt");
    for (auto _ : state) {
        // Every setting is given again after Reset, so no iteration depends on what the last one
        // left.
        exporter->Reset();
        results->SetFileName(out);
        results->SetAnalysisType(
            intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
        exporter->GetSourceFolders() = {"Data/Work"};
        // Each iteration writes to the same file, so the question about replacing it is answered
        // with yes.
        exporter->SetOnVerifyReplace([](const std::string&) { return true; });
        exporter->Execute();
        // The count is of experiments, not analyses: 50 are expected although 100 analyses are
        // stored.
        if (exporter->GetFilesExported() != StoredExperiments) state.SkipWithError("experiments not exported");
    }
    // The rate is 50 experiments per iteration over the measured time, and inverting it gives the
    // time for one. An iteration of 2 s gives 25 per second, which inverts to 0.04 s, or 40 ms.
    state.counters["ms_per_experiment"] =
        benchmark::Counter(StoredExperiments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Both references to the service are dropped before the types are unregistered and the store
    // is stopped.
    exporter = nullptr;
    results = nullptr;
    AnalysisKit::UnregisterKitAnalysisType();
    store.Stop();
}
// With the iterations fixed at three, the library need not call the function repeatedly to find a
// count, which would store the 50 experiments anew each time.
BENCHMARK(BM_ResultsExport50StoredExperiments)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace AnalysisServiceBench
