// Stored experiments found by their name and the type of an analysis they hold, through the analysis query tool
// of a persistence manager on a Vantor4 daemon in the test's process (store database in a temporary folder).

#include "analysis/framework/impAnalysisQuery.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/impExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "persistence/intZDFolders.h"

#include <gtest/gtest.h>

#include <set>

namespace AnalysisExportTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// The experiment query tool of the tests' instrument family: its experiments' names become searchable.
class TExportKitExperimentQuery : public TExpModelExperimentQueryTool {
    TN_CLASS(TExportKitExperimentQuery, TExpModelExperimentQueryTool)
public:
    std::string GetObjectClassName() override { return "AnlsKitExperiment"; }
    std::string GetSampleClassName() override { return "AnlsKitSample"; }
};
const Rtl::TClassRegistrar RegisterExportKitExperimentQuery(TExportKitExperimentQuery::StaticClass());
const TModelClassIdsRegistrar ExportKitQueryClassIds({
    {"AnlsKitExpQueryTool", "Experiment query tool of the analysis tests", BaseStore::intQuery::QueryToolCategory,
     &TExportKitExperimentQuery::StaticClass()},
});

class AnalysisQueryStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitAnalysisType();
        RegisterKitSampleAnalysisTypes();
        TKitAnalysis::Behaviour.Reset();
    }
    void TearDown() override {
        Experiments.clear();
        UnregisterKitAnalysisType();
        UnregisterKitSampleAnalysisTypes();
        Store.Stop();
    }
    // A stored experiment of the name with the given number of kit analyses.
    std::string File(const std::string& name, int analyses) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4);
        for (int i = 0; i < analyses; ++i) {
            Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
            setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                              e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
            setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
            e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        }
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        EXPECT_TRUE(work && work->AddEntry(root.get(), "made"));
        Experiments.push_back(root);
        return e->GetUID();
    }
    Intf<IAnalysisQueryTool> Tool() { return Rtl::As<IAnalysisQueryTool>(Store.Mgr->GetQueryTool("AnalysisQueryTool")); }
    static std::set<std::string> Ids(const Intf<IQueryResults>& results) {
        std::set<std::string> out;
        for (std::int32_t i = 0; results && i < results->GetCount(); ++i) out.insert(results->GetItems(i)->GetObjectId());
        return out;
    }
    ModelTest::TStoreHarness Store;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(AnalysisQueryStore, ExperimentsAreFoundByNameAndAnalysisTypeWithNamesAsValues) {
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
    EXPECT_FALSE(bare.empty());
}

} // namespace AnalysisExportTests
