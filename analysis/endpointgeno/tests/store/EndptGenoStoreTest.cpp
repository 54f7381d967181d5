// The endpoint genotyping analysis with a store: a Vantor4 daemon in the test's process (database in a temporary
// folder, 127.0.0.1) behind the persistence service. A template that needs an external baseline experiment finds
// the stored one by the experiment's reference; a reference to nothing ends the check with the store's message;
// the analysis is filed with its experiment and loaded back by another session; the results export writes the
// analysis's rows, and only the header for an analysis without samples.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/endpointgeno/impEndptGenoCalc.h"
#include "analysis/framework/impAnalysisBatchExporter.h"
#include "analysis/framework/impAnalysisQuery.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/impExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intQuery.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace EndptGenoStoreTests {

using namespace AnalysisKit;
using namespace EndpointGenoModel;

// A run of the tests whose readings are filed with it, so that a stored experiment brings them back.
class TGenoStoreRun : public TKitRun {
    // The class macro names the parent class as well. The run is registered below, because a
    // stored experiment names its run's class and the loading session has to make one.
    TN_CLASS(TGenoStoreRun, TKitRun)
public:
    // The order is the parent's part, the HasStore flag, then the store itself when there is one.
    // LoadFromStream reads the same names in the same order, so the two methods must change
    // together.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TKitRun::SaveToStream(w, owner);
        w->WriteBoolean(Store.get() != nullptr, "HasStore");
        if (Store) w->WriteObject(Rtl::Supports<IQblStreamable>(Store).get(), this, "Store");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TKitRun::LoadFromStream(r, owner, version);
        // With a false flag the method ends here: no store was written, so reading one would take
        // whatever follows in the stream.
        if (!r->ReadBoolean("HasStore", false)) return;
        // The object comes back as a plain streamable and is asked for the acquisition store
        // interface. When nothing comes back, Store becomes null.
        Intf<IQblStreamable> stored = r->ReadObject(this, "Store", nullptr);
        Store = stored ? Rtl::Supports<IBaseAcquisitionStore>(stored) : nullptr;
    }
};
class TGenoStoreExperiment : public TKitExperiment {
    TN_CLASS(TGenoStoreExperiment, TKitExperiment)
protected:
    // Makes the run by its class, with this experiment's root as its owner, so that the experiment
    // gets the run that files its readings instead of the kit's own run.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TGenoStoreRun::StaticClass(), AsEMRoot(), "Run"));
    }
};
// Their experiments' names are searchable, as the results export finds experiments by name and analysis type.
class TGenoStoreQuery : public TExpModelExperimentQueryTool {
    // GetObjectClassName must give the same string under which StoreClassIds lists the experiment
    // class and by which NewExperiment creates it.
    TN_CLASS(TGenoStoreQuery, TExpModelExperimentQueryTool)
public:
    std::string GetObjectClassName() override { return "EndptStoreExperiment"; }
    std::string GetSampleClassName() override { return "EndPtGenoSample"; }
};
// These constants register the classes while the program's static objects are built, so the
// classes are known before the first test starts.
const Rtl::TClassRegistrar RegisterStoreRun(TGenoStoreRun::StaticClass());
const Rtl::TClassRegistrar RegisterStoreExperiment(TGenoStoreExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterStoreQuery(TGenoStoreQuery::StaticClass());
// Ties the names used in CreateObject and in queries to the classes. NewExperiment asks for
// "EndptStoreExperiment" by this name, so a change here has to be made there and in the query tool
// too.
const TModelClassIdsRegistrar StoreClassIds({
    {"EndptStoreExperiment", "Experiment of the endpoint store tests", "Experiment", &TGenoStoreExperiment::StaticClass()},
    {"EndptStoreRun", "Run of the endpoint store tests", "Other", &TGenoStoreRun::StaticClass()},
    {"EndptStoreQueryTool", "Experiment query tool of the endpoint store tests", BaseStore::intQuery::QueryToolCategory,
     &TGenoStoreQuery::StaticClass()},
});

using TReading = std::function<double(std::int32_t sample, std::int32_t channel)>;

// Starts a store for each test and logs in. The usual path of a test is NewExperiment,
// NewAnalysis, then File, and only after File can the store find the experiment by path, name or
// UID.
class EndptGenoStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start({"SummaryGenerator", "KORAL_EndptGenoService", "ResultsExporter"});
        Store.LoginAs("admin");
        // A failed assertion in SetUp keeps the test body from running, so no test works without a
        // login.
        ASSERT_TRUE(Store.Context->GetLoggedIn());
    }
    // The order matters: the other sessions are closed first, then the references to the
    // experiments are dropped, and the store stops last. Experiments would otherwise hold model
    // objects beyond the end of the store they belong to.
    void TearDown() override {
        Store.CloseOthers();
        Experiments.clear();
        Store.Stop();
    }
    // An experiment of three samples with one cycle of readings of its first program.
    TGenoStoreExperiment* NewExperiment(const std::string& name, const TReading& value) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("EndptStoreExperiment", nullptr, name);
        auto* e = ObjectOf<TGenoStoreExperiment>(root);
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(3);
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        // Three samples and three channels, the same bounds as the two loops below.
        acquisitions->Initialize(3, 3);
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = 1;
        for (std::uint32_t p = 0; p < 3; ++p)
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = p;
                reading->Channel = ch;
                // With value 10 * s + ch, for example, sample 2 gets 20, 21 and 22 in channels 0,
                // 1 and 2.
                reading->Fluor = value(static_cast<std::int32_t>(p), static_cast<std::int32_t>(ch));
                cycle->AddAcquisition(reading);
            }
        acquisitions->AddCycle(cycle, false);
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        // Program index 0 is the same one the cycle carries above and the one NewAnalysis selects,
        // so the three places must agree for the readings to be found.
        e->Run()->CompletedProgramNo = 0;
        // The vector holds the reference that keeps the experiment alive. The plain pointer
        // returned is good until TearDown clears the vector.
        Experiments.push_back(root);
        return e;
    }
    // Adds an analysis of the first program through a setup object, as the framework expects.
    // Without a subset it takes the experiment's default one; a test passes its own to get an
    // analysis without samples.
    TEndptGenoAnalysis* NewAnalysis(TGenoStoreExperiment* e, ISampleSubset* subset = nullptr) {
        Intf<IEndptGenoSetup> setup = Rtl::As<IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
        // The inner cast picks the base through which the experiment is turned into IInterface, as
        // the parameter takes that plain interface.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
        setup->SetSubset(subset ? subset : e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        // Channel 0 becomes X and channel 1 becomes Y. Channel 2 has readings too, but neither
        // ratio uses it.
        setup->GetWtChannelRatio()->SetNumeratorIndex(0);
        setup->GetMutChannelRatio()->SetNumeratorIndex(1);
        return ObjectOf<TEndptGenoAnalysis>(e->AddAnalysis(Schema()->FindObjectClass("EndPtGenotyping").get(), setup.get()));
    }
    // Marks the experiment as initialized before it is added to the work folder. A failed
    // assertion here leaves only this helper: the test is marked as failed, but its body goes on
    // after the call.
    void File(TGenoStoreExperiment* e) {
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        ASSERT_TRUE(work && work->AddEntry(e->AsEMRoot(), "made"));
    }
    Intf<IEMTemplate> TemplateOf(TEndptGenoAnalysis* a) {
        Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Tpl"));
        tpl->ExtractFrom(a->AsEMRoot(), "Endpoint");
        return tpl;
    }
    // Writes the reference to the external experiment into the experiment's own analysis
    // properties, not into the template. The path is the folder followed by the experiment's name,
    // as in "Data/Work/Baselines".
    static void Refer(TGenoStoreExperiment* e, const std::string& path) {
        Intf<IProperty> property = e->GetAnlsAndSampleInfo()->GetAnalysisProperties()->GetValues("Endpt External Experiment");
        ASSERT_TRUE(property);
        Rtl::As<AnalysisModel::IExtExpProperty>(property)->SetExtExpPath(path);
    }
    // The experiment as another client's session loads it from the server.
    Intf<IEMRoot> LoadStored(TEMExperiment* e) {
        // The UID is looked up in a second session, so the result is built from what was filed and
        // not from the object the test still holds.
        return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    }
    ModelTest::TStoreHarness Store;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(EndptGenoStore, AStoredExternalExperimentIsFoundByTheExperimentsReference) {
    // The readings differ by sample and channel, so that a swapped row or column would show in the
    // checks below.
    TGenoStoreExperiment* baseline = NewExperiment("Baselines", [](std::int32_t s, std::int32_t ch) { return 10.0 * s + ch; });
    File(baseline);
    TGenoStoreExperiment* source = NewExperiment("Source", [](std::int32_t, std::int32_t) { return 1.0; });
    TEndptGenoAnalysis* model = NewAnalysis(source);
    // The template's own analysis has an external experiment with 1.0 in each reading. Had those
    // been used for the target, X of sample 2 would be 502 - 1 = 501 and not 482, so the numbers
    // below tell the two sources apart.
    model->SetEPGenoExtExp(model->SetupEPGenoExperiment(source).get());
    TGenoStoreExperiment* e = NewExperiment("Target", [](std::int32_t s, std::int32_t ch) { return 500.0 + s + 100.0 * ch; });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    File(e);
    // Set after NewAnalysis and File, so the reference is read from the live experiment when the
    // template is checked.
    Refer(e, "Data/Work/Baselines");
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    Intf<IEMTemplate> tpl = TemplateOf(model);
    ASSERT_TRUE(a->CanApplyTemplate(tpl.get(), reasons.get())) << (reasons->Count() ? reasons->Get(0) : "");
    // The check alone already leaves the found experiment pending on the analysis, before the
    // template is applied.
    ASSERT_TRUE(a->GetPendingExperiment());
    e->ApplyTemplateToAnalysis(a, tpl.get());
    ASSERT_TRUE(a->GetHasExtExp());
    EXPECT_EQ(a->GetEPGenoExtExp()->GetExpName(), "Baselines");
    // The stored experiment's first readings, one row per sample of the target's subset.
    ASSERT_EQ(a->GetEPGenoExtExp()->GetExpAcqs().size(), 3u);
    // Row 2 is 10 * 2 + ch for channels 0 to 2. The third channel is kept in the row although no
    // ratio uses it.
    EXPECT_EQ(a->GetEPGenoExtExp()->GetExpAcqs()[2], (std::vector<double>{20, 21, 22}));
    // Sample 2: X = 502 - 20, Y = 602 - 21.
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(2)->GetPeakWtFluor(), 482);
    EXPECT_DOUBLE_EQ(a->GetEndptGenoSample(2)->GetPeakMutFluor(), 581);

    // Only the reference changes; analysis and template stay the same, so the exception can come
    // only from the failed search.
    Refer(e, "Data/Work/Nowhere");
    try {
        a->CanApplyTemplate(tpl.get(), reasons.get());
        ADD_FAILURE() << "no exception";
    } catch (const AnalysisModel::EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7156);
        EXPECT_STREQ(x.what(), "Didn't find an experiment named \"Data/Work/Nowhere\".");
    }
}

// An external experiment whose run was compensated: the stored calibration object its compensation came from is
// loaded through the store and handed to the analysis, which refuses one of another instrument.
TEST_F(EndptGenoStore, TheExternalExperimentsCompensationIsLoadedFromTheStore) {
    Intf<IExternalCC> calibration =
        Rtl::As<IExternalCC>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
    Rtl::As<IEMPersistent>(calibration)->SetName("Calibration of another cycler");
    Intf<IFolder> work = Store.Folder("Data/Work");
    // The calibration has to be in the store, since the run's compensation knows it only by its
    // UID.
    ASSERT_TRUE(work && work->AddEntry(Rtl::As<IEMRoot>(calibration).get(), "calibration"));
    // This experiment is not filed. It is given to the setup directly below, so the calibration is
    // the only object that must come from the store.
    TGenoStoreExperiment* baseline = NewExperiment("Compensated", [](std::int32_t s, std::int32_t ch) { return 1.0 * s + ch; });
    Intf<TKitCC> cc = NewCC(Rtl::As<IEMPersistent>(calibration)->GetUID());
    baseline->Run()->CC = cc.get();
    TGenoStoreExperiment* e = NewExperiment("Target C", [](std::int32_t, std::int32_t) { return 5.0; });
    File(e);
    // The setup is built by hand because NewAnalysis takes no external experiment, and the refusal
    // is expected from AddAnalysis itself.
    Intf<IEndptGenoSetup> setup = Rtl::As<IEndptGenoSetup>(Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    setup->SetExtExperiment(baseline);
    try {
        e->AddAnalysis(Schema()->FindObjectClass("EndPtGenotyping").get(), setup.get());
        ADD_FAILURE() << "no exception";
    } catch (const AnalysisModel::EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7259);
        EXPECT_STREQ(x.what(), "Cannot apply a CC with a different instrument ID.");
    }
}

// Gives each sample a different call and score, files the experiment and compares what another
// session loads, so a mix-up of samples would be seen.
TEST_F(EndptGenoStore, TheAnalysisIsFiledWithItsExperimentAndLoadedBack) {
    TGenoStoreExperiment* e = NewExperiment("Plate G", [](std::int32_t s, std::int32_t ch) { return 100.0 * ch + s; });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    a->SetReagent(rHydrolix);
    // The experiment serves as its own external baseline, so each peak is a reading less itself.
    a->SetEPGenoExtExp(a->SetupEPGenoExperiment(e).get());
    // The scores are 0.25, 0.5 and 0.75 for samples 0, 1 and 2.
    for (auto [s, call] : {std::pair{0, epgcWT}, std::pair{1, epgcHet}, std::pair{2, epgcVar}})
        ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(s))
            ->Assign(Intf<TEndptGenoData>(Rtl::New<TEndptGenoData>(call, 0.25 * (s + 1), s, true, std::string())).get());
    // The manual call takes the place of the heterozygous call in GetCall, while the score of 0.5
    // stays. The loaded sample must show both.
    a->GetEndptGenoSample(1)->SetManualCall(epgcNeg);
    File(e);
    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TGenoStoreExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    // A different address shows that the session built its own object, without which the
    // comparisons below would prove nothing.
    ASSERT_NE(loaded, e);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    auto* back = ObjectOf<TEndptGenoAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetReagent(), rHydrolix);
    EXPECT_EQ(back->GetWtChannelRatio()->GetNumeratorIndex(), 0);
    EXPECT_EQ(back->GetMutChannelRatio()->GetNumeratorIndex(), 1);
    ASSERT_TRUE(back->GetHasExtExp());
    EXPECT_EQ(back->GetEPGenoExtExp()->GetExpAcqs(), a->GetEPGenoExtExp()->GetExpAcqs());
    const TEndptGenoCall calls[] = {epgcWT, epgcNeg, epgcVar};
    for (std::int32_t s = 0; s < 3; ++s) {
        auto* sample = ObjectOf<TEndptGenoAnalysisSample>(back->GetEndptGenoSample(s));
        EXPECT_EQ(sample->GetCall(), calls[s]) << s;
        EXPECT_DOUBLE_EQ(sample->GetScore(), 0.25 * (s + 1)) << s;
        // Peaks from the loaded readings less the external baselines (the same readings): 0.
        EXPECT_DOUBLE_EQ(sample->GetPeakWtFluor(), 0.0) << s;
    }
    EXPECT_EQ(ObjectOf<TEndptGenoAnalysisSample>(back->GetEndptGenoSample(1))->GetManualCallName(), "Negative");
    EXPECT_EQ(ObjectOf<TEndptGenoAnalysisSample>(back->GetEndptGenoSample(2))->GetCallName(), "Allele Y");
}

// The header line of the export, then one line per sample of each analysis, each behind its experiment's name.
TEST_F(EndptGenoStore, TheResultsExportWritesTheSamplesAndOnlyTheHeaderWithoutSamples) {
    TGenoStoreExperiment* bare = NewExperiment("Plate E", [](std::int32_t, std::int32_t) { return 1.0; });
    // The experiment has three samples but this subset is left empty, so the analysis built on it
    // has none to export.
    Intf<ISampleSubset> none = bare->SampleSubsets()->AddNewItem("None", true, false, false);
    NewAnalysis(bare, none.get());
    File(bare);
    // One service is used through two interfaces: IBatchExporter runs the export,
    // IAnalysisBatchExporter takes the file name and the analysis type.
    Intf<IBatchExporter> exporter = Rtl::Supports<IBatchExporter>(Store.Framework.Manager->GetServiceByName("ResultsExporter"));
    Intf<AnalysisModel::IAnalysisBatchExporter> results = Rtl::Supports<AnalysisModel::IAnalysisBatchExporter>(exporter);
    ASSERT_TRUE(exporter && results);
    Intf<AnalysisModel::IAnalysisQueryTool> tool =
        Rtl::As<AnalysisModel::IAnalysisQueryTool>(Store.Mgr->GetQueryTool("AnalysisQueryTool"));
    auto indexed = [&](const std::string& name, const std::string& uid) {
        // Repeats the query while the main loop runs, until the result holds the UID or the time
        // limit is reached. Exporting before that could miss an experiment that was just filed.
        return Core::pumpUntil([&] { return tool->ExecuteExpNameAnalysisTypeQuery(name, "EndPtGenotyping")->Contains(uid); },
                               10000);
    };
    ASSERT_TRUE(indexed("Plate E", bare->GetUID()));
    const std::string header = "\"Experiment Name\"\t\"Analysis Name\"\tIncluded\tPosition\t\"Sample Name\"\tX-Fluor\t"
                               "Y-Fluor\tManualCall\tCall\tScore\tStatus Codes\tStatus Desc\r\n";
    // Runs one export and returns the file's bytes as text. Reset comes before the settings, since
    // the same exporter serves both runs. The checks inside are EXPECT, because ASSERT cannot be
    // used in a function that returns a value.
    auto run = [&](const std::string& file) {
        exporter->Reset();
        results->SetFileName(file);
        results->SetAnalysisType(
            intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("EndPtGenotyping").get());
        exporter->GetSourceFolders() = {"Data/Work"};
        std::string reason;
        EXPECT_TRUE(exporter->ReadyToExport(reason)) << reason;
        Store.SettleQueries();
        exporter->Execute();
        EXPECT_EQ(exporter->GetExportState(), esDone);
        // Binary mode keeps the "\r\n" line ends as they were written, which the comparison with
        // the header relies on.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // This run must come before Plate F is filed: both experiments go to the same folder, and the
    // rows of Plate F would end up in this file.
    EXPECT_EQ(run(Store.Temp.File("bare.txt")), header);

    TGenoStoreExperiment* e = NewExperiment("Plate F", [](std::int32_t s, std::int32_t ch) { return 10.0 * s + ch; });
    TEndptGenoAnalysis* a = NewAnalysis(e);
    a->SetName("Geno F");
    // Only sample 0 gets a call and a score; the other two stay as created and must still have
    // their rows.
    ObjectOf<TEndptGenoAnalysisSample>(a->GetEndptGenoSample(0))
        ->Assign(Intf<TEndptGenoData>(Rtl::New<TEndptGenoData>(epgcVar, 0.5, 0, true, std::string())).get());
    a->GetEndptGenoSample(0)->SetCallName("Allele Y");
    File(e);
    ASSERT_TRUE(indexed("Plate F", e->GetUID()));
    const std::string text = run(Store.Temp.File("rows.txt"));
    EXPECT_EQ(text.rfind(header, 0), 0u) << text;
    std::vector<std::string> lines;
    // Splits what follows the header into lines. A line end moves the position two characters on;
    // a last line without one is taken up to the end of the text and ends the loop.
    for (std::size_t at = header.size(); at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    // Three rows for Plate F's three samples. Plate E is in the same folder and adds none.
    ASSERT_EQ(lines.size(), 3u) << text;
    const std::string pos = a->GetEndptGenoSample(0)->GetPosAsStr(), name = a->GetEndptGenoSample(0)->GetName();
    // X and Y are the raw readings of sample 0: 10 * 0 + 0 = 0 and 10 * 0 + 1 = 1, as no external
    // baseline was set. The 0 after them is the ManualCall column, and the two status columns hold
    // a quoted blank.
    EXPECT_EQ(lines[0], "\"Plate F\"\t\"Geno F\"\t1\t" + pos + "\t\"" + name + "\"\t0\t1\t0\tAllele Y\t0.5\t\" \"\t\" \"");
}

} // namespace EndptGenoStoreTests
