// An experiment holding an analysis, filed through the persistence manager on a Vantor4 daemon in the test's
// process (store database in a temporary folder, 127.0.0.1) and loaded back by another client's session.

#include "analysis/framework/tests/AnalysisKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"

#include <gtest/gtest.h>

namespace AnalysisStoreTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

class AnalysisStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitAnalysisType();
        TKitAnalysis::Behaviour.Reset();
    }
    void TearDown() override {
        for (auto& context : Contexts)
            if (context->GetLoggedIn()) context->Logout();
        Contexts.clear();
        Others.clear();
        UnregisterKitAnalysisType();
        Store.Stop();
    }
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

TEST_F(AnalysisStore, AnExperimentWithItsAnalysisIsFiledAndLoadedEqual) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate 9");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(24);
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, true, false);
    for (int p : {0, 5, 11}) standards->AddSample(p, false);

    Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
    setup->SetSubset(standards.get());
    Intf<ICoreAnalysis> analysis = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
    auto* a = ObjectOf<TKitAnalysis>(analysis);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "Kit Quantification for Standards");
    a->SetNotes("stored notes");
    a->SetShortName("KQ");
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated);
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    ASSERT_TRUE(e->GetIsPersistent());

    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, e);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    auto* back = ObjectOf<TKitAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "Kit Quantification for Standards");
    EXPECT_EQ(back->GetNotes(), "stored notes");
    EXPECT_EQ(back->GetShortName(), "KQ");
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_EQ(back->GetUID(), a->GetUID());
    // Bound to the loaded experiment and to its own subset of that name.
    EXPECT_EQ(back->GetExpData().get(), static_cast<IExperimentDataSource*>(loaded));
    ASSERT_TRUE(back->GetSubset());
    EXPECT_EQ(back->GetSubset(), loaded->SampleSubsets()->GetSubsets(1));
    for (int p : {0, 5, 11}) EXPECT_TRUE(back->GetSubset()->HasPosition(p)) << p;
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(a->AsEMRoot())).get()));
    // The loaded analysis calculates again once invalidated.
    back->InvalidateCalculation();
    back->Calculate(false);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
}

} // namespace AnalysisStoreTests
