// Stored experiments found by their name and the type of an analysis they hold, through the analysis query tool
// of a persistence manager on a Vantor4 daemon in the test's process (store database in a temporary folder), and
// the results export of an analysis type over them into one text file.

#include "analysis/framework/impAnalysisBatchExporter.h"
#include "analysis/framework/impAnalysisQuery.h"
#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/impExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace AnalysisExportTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// The experiment query tool of the tests' instrument family: its experiments' names become searchable.
class TExportKitExperimentQuery : public TExpModelExperimentQueryTool {
    TN_CLASS(TExportKitExperimentQuery, TExpModelExperimentQueryTool)
public:
    // The two names tie the tool to the kit's experiment and sample classes, the same class names
    // that File passes when it creates experiments.
    std::string GetObjectClassName() override { return "AnlsKitExperiment"; }
    std::string GetSampleClassName() override { return "AnlsKitSample"; }
};
// Both registrars are namespace-scope objects, so the class and its id are registered before a
// test body runs. The second one files the id under the query tool category.
const Rtl::TClassRegistrar RegisterExportKitExperimentQuery(TExportKitExperimentQuery::StaticClass());
const TModelClassIdsRegistrar ExportKitQueryClassIds({
    {"AnlsKitExpQueryTool", "Experiment query tool of the analysis tests", BaseStore::intQuery::QueryToolCategory,
     &TExportKitExperimentQuery::StaticClass()},
});

// The tests' analysis package: a header and a row style sheet for the kit analysis class.
class TExportTestService : public TBaseAnalysisService {
    TN_CLASS(TExportTestService, TBaseAnalysisService)
protected:
    // The two style sheets are registered for TKitAnalysis only, then the base class does its own
    // registration. The channel analysis type gets none here, which the fallback test at the end
    // relies on.
    void RegisterAnalysis() override {
        // Head and tail wrap a plain text template, so each sheet emits fixed text whatever its
        // input. The output method is text, so no markup reaches the result.
        const std::string head = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/><xsl:template match=\"/\">";
        const std::string tail = "</xsl:template></xsl:stylesheet>";
        // The row text holds the cases the exporter has to treat: an empty quoted field, a
        // two-byte UTF-8 letter, a lone line feed and a CR LF ending. The tests expect the field
        // as a quoted blank, the letter as the single byte E9, both breaks as CR LF, and the
        // quoted experiment name in front of both lines.
        RegisterExportXSL("TKitAnalysis", head + "Col A&#9;Col B" + tail,
                          head + "\"r1\"&#9;\"\"&#9;\xC3\xA9&#10;second&#13;&#10;" + tail);
        TBaseAnalysisService::RegisterAnalysis();
    }
};
// SetUp starts the service by this alias, so the two strings must stay equal.
const Rtl::TClassAliasRegistrar ExportTestServiceAlias(TExportTestService::StaticClass(), "AnlsExportTestService");

// Fixture that runs a fresh store for each test. File builds and saves experiments, Indexed waits
// for the query to see them, and Ids reduces query results to a comparable set.
class AnalysisQueryStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The summary generator is started along with the exporter because the export raises error
        // 7074 without it; one test unloads it to show this.
        Store.Start({"SummaryGenerator", "AnlsExportTestService", "ResultsExporter"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitAnalysisType();
        RegisterKitSampleAnalysisTypes();
        // Behaviour is static and outlives a test, so it is reset here to keep one test's settings
        // out of the next.
        TKitAnalysis::Behaviour.Reset();
    }
    void TearDown() override {
        // The references to the kit experiments are dropped first, while their types are still
        // registered and the store is still running.
        Experiments.clear();
        UnregisterKitAnalysisType();
        UnregisterKitSampleAnalysisTypes();
        Store.Stop();
    }
    // A stored experiment of the name with the given number of kit analyses.
    std::string File(const std::string& name, int analyses) {
        // The root reference keeps the object alive; the pointer e below is a plain one into the
        // same object.
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4);
        for (int i = 0; i < analyses; ++i) {
            Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
            // The cast goes through IEMExperiment to name which IInterface base of the experiment
            // is handed over.
            setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                              e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
            setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
            e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        }
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        // A failed save is only a recorded expectation: File carries on and still returns the id.
        EXPECT_TRUE(work && work->AddEntry(root.get(), "made"));
        // Appending keeps the order of creation, so Experiments.back() is the experiment of the
        // latest File call.
        Experiments.push_back(root);
        // An experiment without analyses matches no analysis type, so waiting for it would use up
        // the whole time limit and then fail.
        if (analyses > 0) {
            EXPECT_TRUE(Indexed(name, "AnlsKitAnalysis", e->GetUID()));
        }
        return e->GetUID();
    }
    // The store indexes each saved object in the background: waits until the query finds the experiment.
    bool Indexed(const std::string& name, const std::string& analysisType, const std::string& uid) {
        // The query is run again at each check, and the match is by id, so another experiment of
        // the same name would not end the wait.
        return Core::pumpUntil([&] { return Ids(Tool()->ExecuteExpNameAnalysisTypeQuery(name, analysisType)).count(uid) > 0; },
                               10000);
    }
    Intf<IAnalysisQueryTool> Tool() { return Rtl::As<IAnalysisQueryTool>(Store.Mgr->GetQueryTool("AnalysisQueryTool")); }
    // A null result gives an empty set, just like a query without hits. Order and repeated ids are
    // lost, so Plate A with its two analyses compares equal to a set of one id.
    static std::set<std::string> Ids(const Intf<IQueryResults>& results) {
        std::set<std::string> out;
        for (std::int32_t i = 0; results && i < results->GetCount(); ++i) out.insert(results->GetItems(i)->GetObjectId());
        return out;
    }
    ModelTest::TStoreHarness Store;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(AnalysisQueryStore, ExperimentsAreFoundByNameAndAnalysisTypeWithNamesAsValues) {
    // Quotes, query words and markup in one name: if it were pasted into the query text unescaped,
    // it could change the condition instead of being compared as a value.
    const std::string tricky = "Plate \"7\" or name eq 'x' and <b>";
    const std::string plateA = File("Plate A", 2);
    const std::string trickyId = File(tricky, 1);
    File("Plate B", 1);
    const std::string bare = File("Plate C", 0);
    Intf<IAnalysisQueryTool> tool = Tool();
    ASSERT_TRUE(tool);
    EXPECT_EQ(Ids(tool->ExecuteExpNameAnalysisTypeQuery("Plate A", "AnlsKitAnalysis")), std::set<std::string>{plateA});
    EXPECT_EQ(Ids(tool->ExecuteExpNameAnalysisTypeQuery(tricky, "AnlsKitAnalysis")), std::set<std::string>{trickyId});
    // Another type, or an experiment without analyses: nothing.
    EXPECT_TRUE(Ids(tool->ExecuteExpNameAnalysisTypeQuery("Plate A", "AnlsKitChannelAnalysis")).empty());
    EXPECT_TRUE(Ids(tool->ExecuteExpNameAnalysisTypeQuery("Plate C", "AnlsKitAnalysis")).empty());
    // Shows that Plate C did get an id, so the empty answer above is not due to an experiment that
    // was never created.
    EXPECT_FALSE(bare.empty());
}

TEST_F(AnalysisQueryStore, TheResultsExportWritesOneLatin1FileOfTheChosenType) {
    File("Plate A", 3);
    // The name ends in a Greek capital omega in UTF-8. Latin-1 has no such letter, so the export
    // is expected to write a question mark in its place.
    File("Plate \xCE\xA9", 1);
    File("Plate C", 0);
    Intf<IBatchExporter> exporter = Rtl::Supports<IBatchExporter>(Store.Framework.Manager->GetServiceByName("ResultsExporter"));
    Intf<IAnalysisBatchExporter> results = Rtl::Supports<IAnalysisBatchExporter>(exporter);
    ASSERT_TRUE(exporter && results);
    std::string reason;
    EXPECT_FALSE(exporter->ReadyToExport(reason));
    // Neither file nor type is set yet, so both lines must appear, in this order. It is a
    // substring search, so other text may surround them.
    EXPECT_NE(reason.find("\r\nNeed to select a file for results.\r\n\r\nNeed to select an analysis type to export.\r\n"),
              std::string::npos)
        << reason;
    const std::string out = Store.Temp.File("results.txt");
    results->SetFileName(out);
    results->SetAnalysisType(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
    exporter->GetSourceFolders() = {"Data/Work"};
    std::vector<std::pair<std::string, std::string>> progress;
    exporter->SetOnProgress([&](const std::string& f, bool ok, const std::string& why) {
        progress.emplace_back(f, ok ? std::string("ok") : why);
    });
    ASSERT_TRUE(exporter->ReadyToExport(reason)) << reason;
    Store.SettleQueries();
    exporter->Execute();
    EXPECT_EQ(exporter->GetExportState(), esDone);
    // Binary mode keeps CR LF pairs and the byte E9 as they are in the file.
    std::ifstream in(out, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::string block;
    for (const char* name : {"Plate A", "Plate ?"}) {
        const std::string one = std::string("\"") + name + "\"\t\"r1\"\t\" \"\t\xE9\r\n\"" + name + "\"\tsecond\r\n";
        block += one;
        if (std::string(name) == "Plate A") block += one + one;
    }
    const std::string expected = "\"Experiment Name\"\tCol A\tCol B\r\n" + block;
    // The experiments are visited in the folder's order: compare as a set of blocks.
    EXPECT_EQ(text.size(), expected.size()) << text;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("\"Experiment Name\"\tCol A\tCol B\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("\"Plate A\"\t\"r1\"\t\" \"\t\xE9\r\n")), std::string::npos) << text;
    EXPECT_NE(text.find("\"Plate ?\"\tsecond\r\n"), std::string::npos) << text;
    // The experiment without analyses is not visited at all.
    EXPECT_EQ(progress.size(), 2u);
    for (const auto& p : progress) {
        EXPECT_EQ(p.second, "ok") << p.first;
        EXPECT_EQ(p.first.rfind("\\", 0), 0u) << p.first;
    }
    // The count is of experiments, not of analyses or written files: four blocks went into one
    // file, yet the answer is 2.
    EXPECT_EQ(exporter->GetFilesExported(), 2);

    // A refused replacement leaves the old file as it was.
    exporter->Reset();
    // File name, type and folders are given again after the Reset, before the next run.
    results->SetFileName(out);
    results->SetAnalysisType(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
    exporter->GetSourceFolders() = {"Data/Work"};
    exporter->SetOnVerifyReplace([](const std::string&) { return false; });
    Store.SettleQueries();
    exporter->Execute();
    EXPECT_EQ(exporter->GetExportState(), esAborted);
    std::ifstream again(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), text);

    // Without a summary generator the export does not start: 7074, the file untouched.
    exporter->SetOnVerifyReplace([](const std::string&) { return true; });
    ASSERT_TRUE(Store.Framework.Unload("SummaryGenerator"));
    try {
        Store.SettleQueries();
        exporter->Execute();
        // Reached only when Execute returns normally; the replacement is now allowed, so a refusal
        // cannot be what stops the run.
        ADD_FAILURE() << "no exception";
    } catch (const EEMException& x) {
        EXPECT_EQ(x.ErrorNo(), 7074);
        EXPECT_STREQ(x.what(), "No Summary generator service, cannot export analysis results");
    }
    std::ifstream third(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(third), {}), text);
}

TEST_F(AnalysisQueryStore, AnExperimentLetThroughWithoutAnAnalysisOfTheTypeFailsAndTheExportGoesOn) {
    File("Plate A", 1);
    // File returns only after the index wait, so the entry for Plate D exists before its analysis
    // is taken away below.
    File("Plate D", 1);
    // The stored index still names Plate D's analysis; the experiment itself no longer holds it.
    auto* emptied = ObjectOf<TKitExperiment>(Experiments.back());
    Intf<IEMList> held = Rtl::Supports<IEMList>(emptied->GetAnalyses());
    ASSERT_TRUE(held);
    ASSERT_EQ(held->GetCount(), 1);
    // Removed from the object in memory only; the experiment is not saved again, so the index
    // entry stays.
    emptied->RemoveAnalysis(Rtl::Supports<ICoreAnalysis>(held->GetItems(0)).get(), false);
    ASSERT_EQ(held->GetCount(), 0);
    // Checks the premise of the test: the query must still offer Plate D, or the export would skip
    // it and never reach the failure.
    ASSERT_EQ(Ids(Tool()->ExecuteExpNameAnalysisTypeQuery("Plate D", "AnlsKitAnalysis")),
              std::set<std::string>{emptied->GetUID()});

    Intf<IBatchExporter> exporter = Rtl::Supports<IBatchExporter>(Store.Framework.Manager->GetServiceByName("ResultsExporter"));
    Intf<IAnalysisBatchExporter> results = Rtl::Supports<IAnalysisBatchExporter>(exporter);
    ASSERT_TRUE(exporter && results);
    const std::string out = Store.Temp.File("partial.txt");
    results->SetFileName(out);
    results->SetAnalysisType(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
    exporter->GetSourceFolders() = {"Data/Work"};
    std::map<std::string, std::string> progress;
    exporter->SetOnProgress([&](const std::string& f, bool ok, const std::string& why) {
        // Keeps the part after the last backslash, the experiment's name. Without a backslash
        // rfind gives npos, npos + 1 wraps to 0 and the whole string is kept. A map makes the
        // visiting order irrelevant.
        progress[f.substr(f.rfind('\\') + 1)] = ok ? std::string("ok") : why;
    });
    Store.SettleQueries();
    exporter->Execute();
    // One failed experiment does not abort the run: the state is done, and the failure shows in
    // the progress text and the failed count.
    EXPECT_EQ(exporter->GetExportState(), esDone);
    const std::map<std::string, std::string> expected{{"Plate A", "ok"},
                                                      {"Plate D", "No analyses of type Kit Quantification"}};
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(exporter->GetFilesExported(), 1);
    EXPECT_EQ(exporter->GetFilesFailed(), 1);
    std::ifstream in(out, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Plate D leaves no trace in the file, not even a line with its name.
    EXPECT_EQ(text, "\"Experiment Name\"\tCol A\tCol B\r\n\"Plate A\"\t\"r1\"\t\" \"\t\xE9\r\n\"Plate A\"\tsecond\r\n");
}

TEST_F(AnalysisQueryStore, AClassWithoutStyleSheetsExportsTheFallbackText) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate K");
    auto* e = ObjectOf<TKitExperiment>(root);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4);
    // File builds subset setups for the other type, so this experiment is put together by hand
    // with a program setup and a program number.
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    ASSERT_TRUE(e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get()));
    e->SetisInitialized(true);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    Experiments.push_back(root);
    // The export finds experiments by analysis type, so it must not start before the index knows
    // this one.
    ASSERT_TRUE(Indexed("Plate K", "AnlsKitChannelAnalysis", e->GetUID()));

    Intf<IBatchExporter> exporter = Rtl::Supports<IBatchExporter>(Store.Framework.Manager->GetServiceByName("ResultsExporter"));
    Intf<IAnalysisBatchExporter> results = Rtl::Supports<IAnalysisBatchExporter>(exporter);
    const std::string out = Store.Temp.File("fallback.txt");
    results->SetFileName(out);
    results->SetAnalysisType(
        intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
    exporter->GetSourceFolders() = {"Data/Work"};
    Store.SettleQueries();
    exporter->Execute();
    std::ifstream in(out, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The fallback text stands in for both missing sheets: once as the column header and once as
    // the row, each still led by its quoted first column and ended by CR LF.
    EXPECT_EQ(text, "\"Experiment Name\"\tNo summary available.\r\n\"Plate K\"\tNo summary available.\r\n");
}

} // namespace AnalysisExportTests
