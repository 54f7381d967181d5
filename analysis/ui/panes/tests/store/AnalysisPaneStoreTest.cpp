// The base analysis pane on a stored experiment: a Vantor4 daemon in the test's process over an embedded store,
// a second persistence manager as another client. The pane's rights follow the write lock of the experiment,
// which this session or the other client holds.

#include "analysis/ui/panes/fBaseAnalysisPane.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

namespace AnalysisPaneStoreTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using Rtl::Intf;

class TStorePane : public TEMBaseAnalysisPane {
    TN_CLASS(TStorePane, TEMBaseAnalysisPane)
public:
    using TEMBaseAnalysisPane::TEMBaseAnalysisPane;
    std::string getAncestorAppPropertyPath() override { return ParentAppPropertyPath(); }
};

// The shell's test application over the store's session: the GUI rights are the logged-in user's.
class TStoreApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TStoreApplication, ShellTest::TTestEMApplication)
public:
    inline static Intf<BaseRuntime::IQALoginContext> Context;
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Context; }
};
const Rtl::TClassAliasRegistrar RegisterApp(TStoreApplication::StaticClass(), "AnlsPanesStoreApplication");

class AnalysisPaneStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        TStoreApplication::Context = Store.Context;
        Store.Framework.Load("AnlsPanesStoreApplication");
        RegisterKitAnalysisType();
        TKitAnalysis::Behaviour.Reset();
    }
    void TearDown() override {
        if (Pane) Pane->Free();
        Pane = nullptr;
        Root = nullptr;
        UnregisterKitAnalysisType();
        TStoreApplication::Context = nullptr;
        ShellTest::TTestEMApplication::Reset();
        Store.Stop();
    }
    // A stored experiment with one analysis of the kit's family, and a pane on the analysis.
    TKitAnalysis* StoredAnalysis() {
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate 5");
        auto* e = ObjectOf<TKitExperiment>(Root);
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(12);
        Intf<AnalysisModel::ISubsetSetupInfo> setup =
            Rtl::As<AnalysisModel::ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        Intf<ICoreAnalysis> analysis = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        e->SetisInitialized(true);
        Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
        EXPECT_TRUE(work && work->AddEntry(Root.get(), "made"));
        EXPECT_TRUE(e->GetIsPersistent());
        return ObjectOf<TKitAnalysis>(analysis);
    }
    TStorePane* PaneOn(TKitAnalysis* a) {
        Pane = Rtl::New<TStorePane>(nullptr);
        Pane->SetEMRoot(a->AsEMRoot());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        return Pane;
    }
    Intf<IBasePersistenceCapable> Experiment() { return Rtl::As<IBasePersistenceCapable>(Root); }

    ModelTest::TStoreHarness Store;
    Intf<IEMRoot> Root;
    TStorePane* Pane = nullptr;
};

TEST_F(AnalysisPaneStore, RightsFollowTheWriteLockOfTheExperiment) {
    TKitAnalysis* a = StoredAnalysis();
    ASSERT_NE(a, nullptr);
    // Filed and not locked by this session: nothing may be edited (the experiment's lock stands for the analysis).
    TStorePane* p = PaneOn(a);
    EXPECT_EQ(p->GetObjectRightsSubject().get(), static_cast<IInterface*>(Rtl::As<IEMPersistent>(Root).get()));
    EXPECT_FALSE(p->LockState().Contains(BaseStore::lsActiveWrite));
    EXPECT_FALSE(p->GetEditAnalysis());
    EXPECT_FALSE(p->GetEditCharts());
    EXPECT_FALSE(p->actNotes->Enabled);

    // This session takes the write lock: the administrator may edit the analysis, its samples and its notes.
    Store.Mgr->LockObject(Experiment().get(), lmWrite);
    p->EvaluateAccessRights();
    EXPECT_TRUE(p->LockState().Contains(BaseStore::lsActiveWrite));
    EXPECT_TRUE(p->GetEditAnalysis());
    EXPECT_TRUE(p->GetCanIncludeExclude());
    EXPECT_TRUE(p->GetEditCharts());
    EXPECT_TRUE(p->actNotes->Enabled);
    p->aclAnalysisUpdate();
    EXPECT_TRUE(p->actCalculate->Enabled);
    while (Rtl::As<IEMPersistent>(Root)->GetLockState().Contains(BaseStore::lsActiveWrite))
        Store.Mgr->UnlockObject(Experiment().get());

    // A second client locks the experiment: the pane loses every right, Notes and Calculate go off.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IBasePersistenceCapable> theirs =
        Rtl::As<IBasePersistenceCapable>(other->LoadObject(Rtl::As<IEMPersistent>(Root)->GetUID()));
    ASSERT_TRUE(theirs);
    other->LockObject(theirs.get(), lmWrite);
    ASSERT_TRUE(Core::pumpUntil(
        [&] {
            p->EvaluateAccessRights();
            return p->LockState().Contains(BaseStore::lsOtherWrite);
        },
        10000));
    EXPECT_FALSE(p->LockState().Contains(BaseStore::lsActiveWrite));
    EXPECT_FALSE(p->GetEditAnalysis());
    EXPECT_FALSE(p->GetCanIncludeExclude());
    EXPECT_FALSE(p->GetEditCharts());
    EXPECT_FALSE(p->actNotes->Enabled);
    EXPECT_FALSE(p->btnNotes->Enabled());
    p->aclAnalysisUpdate();
    EXPECT_FALSE(p->actCalculate->Enabled);
    EXPECT_FALSE(p->btnCalculate->Enabled());
    // Nor can this session take the lock while the other client holds it.
    EXPECT_ANY_THROW(Store.Mgr->LockObject(Experiment().get(), lmWrite));
    other->UnlockObject(theirs.get());
}

} // namespace AnalysisPaneStoreTests
