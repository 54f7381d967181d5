// The template commands and the GUI rights of the pane chain against a real Vantor4 on an embedded store: a
// template saved into a folder through the save dialog and applied again through the node choice, and the
// rights of a logged-in administrator asked through the login context.

#include "app/basepanes/fBasePane.h"

#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDSecurityMgr.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

namespace BasePanesStoreTests {

using namespace BasePanes;
using BaseStore::IEMRoot;
using Rtl::Intf;

// The test's stored object class.
class TBPPlate : public BaseModel::TEMPersistent {
    TN_CLASS(TBPPlate, BaseModel::TEMPersistent)
};
const Rtl::TClassRegistrar RegisterPlate(TBPPlate::StaticClass());
const BaseModel::TModelClassIdsRegistrar PlateClassIds({{"BPPlate", "Base panes plate", "Other", &TBPPlate::StaticClass()}});

// The shell's test application, answering the login context the test sets.
class TRightsApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TRightsApplication, ShellTest::TTestEMApplication)
public:
    static inline Intf<BaseRuntime::IQALoginContext> Context;
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Context; }
};
const Rtl::TClassAliasRegistrar RegisterApp(TRightsApplication::StaticClass(), "BasePanesStoreApplication");

class TCountingPane : public TTemplateAwarePane {
    TN_CLASS(TCountingPane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    int Applied = 0;
    void TemplateApplied() override {
        ++Applied;
        TTemplateAwarePane::TemplateApplied();
    }
};

class BasePanesStore : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;

    void SetUp() override {
        ShellTest::TTestEMApplication::Reset();
        Store.Start();
        Store.LoginAs("admin");
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        ASSERT_TRUE(Store.Framework.Load("BasePanesStoreApplication"));
        Folders = std::make_unique<ShellTest::TFolderTree>(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
        ShellTest::TTestEMApplication::Folders = Folders.get();
        ShellTest::TTestEMApplication::DefaultFolders["Template"] = "Data/Work";
        Resources = Intf<ShellTest::TTestGUIResources>(Rtl::New<ShellTest::TTestGUIResources>());
        BaseViews::intZDCoreUI::RegisterGUIResources(Resources.get());
        Owner = Rtl::New<UiKit::TFrame>(nullptr);
    }
    void TearDown() override {
        Owner->Free();
        BaseViews::intZDCoreUI::UnregisterGUIResources();
        TRightsApplication::Context = nullptr;
        Folders.reset();
        ShellTest::TTestEMApplication::Reset();
        Store.Stop();
    }
    Intf<IEMRoot> NewPlate(const std::string& name) {
        return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("BPPlate", nullptr, name);
    }
    std::unique_ptr<ShellTest::TFolderTree> Folders;
    Intf<ShellTest::TTestGUIResources> Resources;
    UiKit::TFrame* Owner = nullptr;
};

TEST_F(BasePanesStore, ATemplateIsSavedIntoAFolderAndAppliedFromTheNodeChoice) {
    Intf<IEMRoot> source = NewPlate("Plate A");
    auto* pane = Rtl::New<TCountingPane>(Owner);
    pane->SetEMRoot(source.get());
    pane->Initialize();
    ASSERT_TRUE(pane->GetExpApp());
    // Cancelled: nothing is filed.
    EXPECT_FALSE(pane->SaveAsTemplate());
    Resources->Dialog->Script.push_back({true, "Data/Work", "Plate template"});
    ASSERT_TRUE(pane->SaveAsTemplate());
    EXPECT_EQ(Resources->Dialog->ProposedName, "Plate A Template");
    EXPECT_EQ(Resources->Dialog->Title, "Save As Template");
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseStore::IFolderEntry> entry = work->FindEntryByPath("Plate template", "/");
    ASSERT_TRUE(entry);
    // Applied to another plate from the node the user picks.
    Intf<IEMRoot> target = NewPlate("Plate B");
    auto* other = Rtl::New<TCountingPane>(Owner);
    other->SetEMRoot(target.get());
    other->Initialize();
    ShellTest::TTestEMApplication::SelectNodePath = "";
    EXPECT_FALSE(other->ChooseAndApplyTemplate());
    EXPECT_EQ(ShellTest::TTestEMApplication::Calls.back(), "SelectNode Template|Apply Template|");
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work/Plate template";
    ASSERT_TRUE(other->ChooseAndApplyTemplate());
    EXPECT_EQ(other->Applied, 1);
    // A node that holds no template is refused.
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work";
    EXPECT_THROW(other->ChooseAndApplyTemplate(), BaseModel::EEMException);
    EXPECT_EQ(other->Applied, 1);
}

TEST_F(BasePanesStore, GuiRightsAreThoseOfTheLoggedInUser) {
    auto* pane = Rtl::New<TTemplateAwarePane>(Owner);
    // An application without a login grants nothing.
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atModify, "Analysis"));
    TRightsApplication::Context = Store.Context;
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atModify, "Analysis"));
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atModify, "Analysis Notes"));
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atDelete, "Analysis Notes"));
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atModify, "No such right"));
    // Security switched off grants everything.
    Intf<BaseStore::ISecurityMgr> security = Rtl::Supports<BaseStore::ISecurityMgr>(Store.Mgr);
    ASSERT_TRUE(security);
    ShellTest::TTestEMApplication::Security = security;
    security->DisableSecurity();
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atDelete, "No such right"));
    security->EnableSecurity();
    EXPECT_FALSE(pane->HasGUIRight(BaseStore::atDelete, "No such right"));
}

} // namespace BasePanesStoreTests
