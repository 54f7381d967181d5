// The experiment on a real store: a 96-sample experiment with sample information, subsets, a detection format
// and analyses, filed through the persistence manager on a Vantor4 daemon in the test's process and loaded again
// from the store.

#include "model/samples/tests/ExperimentKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"

#include "platform/rtl/Owned.h"

#include <gtest/gtest.h>

namespace ExperimentStoreTests {

using namespace ExperimentKit;

class ExperimentStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitAnalysisType();
    }
    void TearDown() override {
        for (auto& context : Contexts)
            if (context->GetLoggedIn()) context->Logout();
        Contexts.clear();
        Others.clear();
        UnregisterKitAnalysisType();
        Store.Stop();
    }
    // The object as the store holds it: loaded by a new manager of the same server (another client's session).
    Intf<IEMRoot> LoadStored(TEMExperiment* e) {
        Intf<IPersistenceMgr> other =
            Rtl::As<IPersistenceMgr>(Store.Provider->NewPersistenceMgrInstance("Lab", Store.Location, ""));
        const std::string name = other->GetLoginContextName();
        Nelko()->GetQAAS()->RegisterAuthenticator(static_cast<IQAAuthenticator*>(Store.Authenticator.get()), name);
        Intf<IQALoginContext> context = Nelko()->GetQAAS()->CreateLoginContext(name);
        context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        context->Login();
        Contexts.push_back(context);
        Others.push_back(other);
        return Rtl::As<IEMRoot>(other->LoadObject(e->GetUID()));
    }
    ModelTest::TStoreHarness Store;
    std::vector<Intf<IQALoginContext>> Contexts;
    std::vector<Intf<IPersistenceMgr>> Others;
};

TEST_F(ExperimentStore, A96SampleExperimentIsFiledAndLoadedEqual) {
    TKitRun::Channels = 6;
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("KitExperiment", nullptr, "Plate 7");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    for (int i = 0; i < 96; ++i)
        dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(i)->GetObject())->SetName("Sample " + std::to_string(i + 1));
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, true, false);
    Rtl::TOwned<TIntegerSet> positions = Rtl::NewOwned<TIntegerSet>();
    for (int p : {0, 12, 24}) positions->Include(p);
    standards->AssignSamplePositionSet(positions.get(), false);
    e->Run()->State = rsCompleted;
    Intf<ICoreAnalysis> analysis = e->AddAnalysis(Schema()->FindObjectClass("KitAnalysis").get(), nullptr);
    Rtl::As<IEMNamedObject>(analysis)->SetName("Abs Quant");
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    ASSERT_TRUE(e->GetIsPersistent());
    ASSERT_FALSE(e->GetUID().empty());

    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, e);
    EXPECT_EQ(loaded->GetName(), "Plate 7");
    EXPECT_EQ(loaded->GetUID(), e->GetUID());
    EXPECT_TRUE(loaded->GetisInitialized());
    EXPECT_EQ(loaded->Run()->State, rsCompleted);
    ASSERT_EQ(loaded->GetSamples()->GetCount(), 96);
    for (int i : {0, 47, 95})
        EXPECT_EQ(Rtl::As<IEMSamplePosition>(loaded->GetSamples()->GetItems(i))->GetName(), "Sample " + std::to_string(i + 1));
    EXPECT_EQ(loaded->GetAnalysisAndSampleInfo()->GetActiveChannelCount(), 6);
    EXPECT_EQ(loaded->GetAnalysisAndSampleInfo()->GetActiveChannelName(5), "Dye 5");
    ASSERT_EQ(loaded->GetSubsets()->GetCount(), 2);
    Intf<ISampleSubset> loadedStandards = loaded->SampleSubsets()->GetSubsets(1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(loadedStandards)->GetName(), "Standards");
    for (int p : {0, 12, 24}) EXPECT_TRUE(loadedStandards->HasPosition(p)) << p;
    EXPECT_FALSE(loadedStandards->HasPosition(1));
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(loaded->GetAnalyses()->GetAnalyses(0))->GetName(), "Abs Quant");

    // The analysis removed and the experiment saved: the store's next revision has none.
    e->RemoveAnalysis(analysis.get(), false);
    Store.Mgr->SaveObject(root.get(), "analysis removed", false);
    Intf<IEMRoot> againRoot = LoadStored(e);
    auto* again = ObjectOf<TKitExperiment>(againRoot);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Rtl::As<IEMList>(again->GetAnalyses())->GetCount(), 0);
    EXPECT_EQ(again->GetSamples()->GetCount(), 96);
}

} // namespace ExperimentStoreTests
