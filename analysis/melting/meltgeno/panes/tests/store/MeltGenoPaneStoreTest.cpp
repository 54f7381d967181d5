// The pane's stored genotype standards on a Vantor4 daemon in the test's process (store database in a temporary
// folder, 127.0.0.1), through the shell's test application and its scripted save dialog: a standard saved with
// the proposed name into "Melt Standard", saved again over that name (the old entry replaced), a refused save
// that leaves the old standard where it was, and a stored standard picked from the query and applied.

#include "analysis/melting/meltgeno/panes/MeltGenoGuiUtils.h"
#include "analysis/melting/meltgeno/panes/fMeltGenoAnalysisPane.h"

#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

namespace MeltGenoPaneStoreTests {

using namespace BaseStore;
using namespace MeltGenoKit;
using namespace MeltGenoModel;
using namespace MeltGenoPanes;
using GroupingModel::IGroupingStandard;
using Rtl::Intf;

const Rtl::TClassAliasRegistrar RegisterApp(ShellTest::TTestEMApplication::StaticClass(), "MeltGenoStoreApplication");

class MeltGenoPaneStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Store.NewFolders.Folders.push_back({"Melt Standard", "System Admin", "Data"});
        Store.Start({"KORAL_QualMutDetectService"});
        Bridge = LoadMeltBridge(Store.Framework);
        ASSERT_TRUE(Bridge);
        Typer = TTyperScript();
        Swap = std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
        Store.LoginAs("admin");
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        ASSERT_TRUE(Store.Framework.Load("MeltGenoStoreApplication"));
        Folders = std::make_unique<ShellTest::TFolderTree>(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
        ShellTest::TTestEMApplication::Folders = Folders.get();
        ShellTest::TTestEMApplication::DefaultFolders["Melt Standard"] = "Data/Melt Standard";
        Resources = Intf<ShellTest::TTestGUIResources>(Rtl::New<ShellTest::TTestGUIResources>());
        BaseViews::intZDCoreUI::RegisterGUIResources(Resources.get());
        Standards = Store.Folder("Data/Melt Standard");
        ASSERT_TRUE(Standards);
        Plate = NewPlate(std::vector<TWell>(4), Axis(40, 96, 128), "Run A");
        A = AddGenotyping(ObjectOf<TKitExperiment>(Plate));
        A->Prepare();
        Typer.Answers = {{{1, 2, 1, 2}, {1, 2}}};
        A->Calculate(false);
        ASSERT_TRUE(A->GetCalculated());
    }
    void TearDown() override {
        BaseViews::intZDCoreUI::UnregisterGUIResources();
        ShellTest::TTestEMApplication::Reset();
        Folders.reset();
        Resources = nullptr;
        Standards = nullptr;
        A = nullptr;
        Plate = nullptr;
        Swap.reset();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
    }
    void Answer(const std::string& name) {
        Resources->Dialog->Script.push_back({true, "Data/Melt Standard", name});
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < Standards->GetEntryCount(); ++i) names.push_back(Standards->GetEntries(i)->GetName());
        return names;
    }
    std::string UidOf(const std::string& name) {
        Intf<IFolderEntry> entry = Standards->GetEntryByName(name);
        return entry ? entry->GetEntryTargetId() : std::string();
    }

    ModelTest::TStoreHarness Store;
    Intf<BaseModel::IMatLabService> Bridge;
    std::unique_ptr<TAliasSwap> Swap;
    std::unique_ptr<ShellTest::TFolderTree> Folders;
    Intf<ShellTest::TTestGUIResources> Resources;
    Intf<IFolder> Standards;
    Intf<IEMRoot> Plate;
    TMeltGenoAnalysis* A = nullptr;
};

TEST_F(MeltGenoPaneStore, AStandardSavedOverANameReplacesItAndARefusedSaveKeepsTheOldOne) {
    std::string error;
    // Cancelled: nothing stored, no text.
    EXPECT_FALSE(SaveGenotypeStandard(A->CreateStandard().get(), error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(Resources->Dialog->ProposedName, "Run A (Melt)");
    EXPECT_EQ(Resources->Dialog->Title, "Save Melt Standard");
    EXPECT_EQ(Resources->Dialog->StartPath, Folders->Find("Data/Melt Standard")->GetPath());

    Intf<IGroupingStandard> first = A->CreateStandard();
    Answer("Std");
    ASSERT_TRUE(SaveGenotypeStandard(first.get(), error)) << error;
    const std::string firstUid = UidOf("Std");
    ASSERT_FALSE(firstUid.empty());
    // Again over the same name: one entry, the new standard.
    Answer("Std");
    ASSERT_TRUE(SaveGenotypeStandard(A->CreateStandard().get(), error)) << error;
    EXPECT_EQ(Entries(), std::vector<std::string>{"Std"});
    const std::string secondUid = UidOf("Std");
    EXPECT_NE(secondUid, firstUid);
    // The store refuses the first standard again (it is filed already): the stored one of that name stays.
    Answer("Std");
    error.clear();
    EXPECT_FALSE(SaveGenotypeStandard(first.get(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Entries(), std::vector<std::string>{"Std"});
    EXPECT_EQ(UidOf("Std"), secondUid);
    // A node without a folder above it.
    Resources->Dialog->Script.push_back({true, "Nowhere", "Std"});
    const std::string raised = TnTest::MessageOf<AnalysisModel::EBaseAnalysis>([&] { SaveGenotypeStandard(first.get(), error); });
    EXPECT_EQ(raised, NoParentFolderText);
}

TEST_F(MeltGenoPaneStore, TheExternalStandardIsPickedFromTheQueryAndApplied) {
    Answer("Std A");
    std::string error;
    ASSERT_TRUE(SaveGenotypeStandard(A->CreateStandard().get(), error)) << error;
    Store.SettleQueries();
    Intf<IGroupingStandard> standard;
    // Nothing picked: no standard, no text.
    EXPECT_FALSE(OpenGenotypeStandard(A->GetChannelRatio().get(), false, standard, error = ""));
    EXPECT_TRUE(error.empty());
    // Colour compensation wanted: none stored.
    EXPECT_FALSE(OpenGenotypeStandard(A->GetChannelRatio().get(), true, standard, error));
    EXPECT_EQ(error, NoStandardsText);
    // Picked in the pane and used by the analysis.
    ShellTest::TTestEMApplication::QueryPathPick = "Std A";
    Rtl::TOwned<UiKit::TControl> owned(Rtl::New<TMeltGenoPane>());
    auto* pane = dynamic_cast<TMeltGenoPane*>(owned.get());
    pane->SetEMRoot(A->AsEMRoot());
    pane->Initialize();
    Typer.Answers = {{{1, 2}, {}}, {{1, 2, 1, 2}, {}}};
    pane->actStdApplyExternalExecute(pane);
    EXPECT_EQ(A->GetStandardMode(), GroupingModel::smUseExternal);
    EXPECT_EQ(ShellTest::TTestEMApplication::Calls.back(), "SelectFromQueryPath 1|Melt Standards|Available Standards");
    owned.reset();
    Core::processPending();
}

} // namespace MeltGenoPaneStoreTests
