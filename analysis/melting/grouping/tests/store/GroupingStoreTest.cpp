// The grouping base filed with its experiment on a Vantor4 daemon in the test's process (store database in a
// temporary folder, 127.0.0.1) and loaded back by another client's session: groups, the standard mode, the
// samples' groups, manual groups and values, the standard with its samples bound to their groups again, and the
// groups not read up to the class's group version.

#include "analysis/melting/grouping/testsupport/GroupingKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"

#include <gtest/gtest.h>

namespace GroupingStoreTests {

using namespace GroupingTests;

std::vector<std::string> Names(IEMList* list) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) r.push_back(Rtl::As<IEMNamedObject>(list->GetItems(i))->GetName());
    return r;
}

class GroupingStore : public ::testing::Test {
protected:
    void SetUp() override {
        TKitRun::FilesReadings = true;
        Store.Start({"SummaryGenerator"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitGrouping();
    }
    void TearDown() override {
        Experiments.clear();
        UnregisterKitGrouping();
        Store.Stop();
        TKitRun::FilesReadings = false;
    }
    // A filed plate of three wells in the stored form of the kit.
    TGroupKitAnalysis* FiledPlate() {
        TKitExperiment* e = NewGroupingPlate(Experiments, 3);
        TGroupKitAnalysis* a = AddKitGrouping(e);
        EXPECT_NE(a, nullptr);
        a->Prepare();
        a->SetName("Groups 1");
        FillStoredForm(a);
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        EXPECT_TRUE(work && work->AddEntry(Experiments.back().get(), "made"));
        EXPECT_TRUE(e->GetIsPersistent());
        return a;
    }
    // The analysis of the experiment as another client's session loads it.
    TGroupKitAnalysis* LoadStored() {
        auto* e = ObjectOf<TKitExperiment>(Experiments.front());
        Intf<IEMRoot> root = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
        auto* loaded = ObjectOf<TKitExperiment>(root);
        if (!loaded || loaded == e) return nullptr;
        Experiments.push_back(root);
        if (Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount() != 1) return nullptr;
        return ObjectOf<TGroupKitAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    }
    ModelTest::TStoreHarness Store;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(GroupingStore, GroupsModeSamplesAndTheBoundStandardComeBackFromTheStore) {
    FiledPlate();
    TGroupKitAnalysis* b = LoadStored();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Names(b->GetGroups().get()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(b->GetStandardMode(), smUseExternal);
    EXPECT_FALSE(b->GetAlgoOptimizeMeltTemp());
    EXPECT_EQ(b->Sample(0)->GetGroupName(), "2");
    EXPECT_EQ(b->Sample(0)->GetGroup().get(), b->Group(1).get());
    EXPECT_EQ(b->Sample(0)->GetResolution(), 0.25);
    EXPECT_EQ(b->Sample(0)->GetScore(), 3.5);
    EXPECT_EQ(b->Sample(1)->GetManualGroup().get(), b->Group(0).get());
    EXPECT_EQ(b->Sample(1)->GetStatusCodes(), "*");
    EXPECT_TRUE(b->Sample(2)->GetIsStandard());
    EXPECT_FALSE(b->Sample(0)->GetIsStandard());
    // The standard's sample keeps its genotype and is bound by it to the loaded analysis' group of that name.
    ASSERT_TRUE(b->GetStandard());
    Intf<IGroupingStandardSample> loaded = b->GetStandard()->GetStdSample(0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetGenotype(), "2");
    auto* object = dynamic_cast<TGroupingStandardSample*>(Rtl::As<IVodRoot>(loaded)->GetObject());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetGroup(), nullptr) << "unbound until the derived analysis resolves it";
    b->ResolveStandardSamples(b->GetClassVersion());
    EXPECT_EQ(object->GetGroup().get(), b->Group(1).get());
    Rtl::As<IEMNamedObject>(b->Group(1))->SetName("mut");
    EXPECT_EQ(loaded->GetGenotype(), "mut");
}

TEST_F(GroupingStore, UpToTheGroupVersionTheStoredGroupsAreNotRead) {
    FiledPlate();
    TGroupKitAnalysis::GroupVersion = TGroupKitAnalysis::ClassVersion;
    TGroupKitAnalysis* b = LoadStored();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetGroups()->GetCount(), 0);
    EXPECT_EQ(b->Sample(0)->GetGroup(), nullptr);
    EXPECT_EQ(b->GetStandardMode(), smUseExternal) << "the rest of the stream is read";
}

} // namespace GroupingStoreTests
