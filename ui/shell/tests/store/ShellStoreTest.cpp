// The user query tools and the colour-compensation open and save against a real Vantor4 on an embedded store.

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/impExpModelQuery.h"
#include "model/intDUDuvModel.h"
#include "model/uModelClassIds.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/ColorCompGuiUtils.h"
#include "ui/shell/impUserQueryTools.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ShellStoreTests {

using namespace BaseViews;
using namespace BaseStore;
using Rtl::Intf;

// Makes the test application loadable under this alias, the name UseApplication passes to
// Framework.Load; the registration runs at static initialisation, before any test does.
const Rtl::TClassAliasRegistrar RegisterApp(ShellTest::TTestEMApplication::StaticClass(), "ShellStoreApplication");

// Stands in for an instrument family: the stored colour compensations are its "instruments", found by name.
class TCCInstrumentTool : public TQueryTool, public BaseModel::IExpModelInstrumentQueryTool {
    TN_CLASS(TCCInstrumentTool, TQueryTool, BaseModel::IExpModelInstrumentQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    // Looks for a compensation by its stored name, so the number of hits depends on the data:
    // "Cycler 1" stored once gives one result, while "Shared" stored in two folders gives two.
    Intf<IQueryResults> ExecuteInstrumentNameQuery(const std::string& name) override {
        Intf<IBaseQuery> q = CreateSimpleQuery("ColorCompName", name, true);
        return GetPersistenceMgr()->Query(q->GetQueryString(), true);
    }
    // Gives no result set: in these tests instruments are looked up by name, and their identifiers
    // come from the InstrumentIdReader hook.
    Intf<IQueryResults> ExecuteInstrumentIDQuery(const std::string&) override { return nullptr; }
};
// Registers only the runtime class. The schema entry that offers it as a query tool is added and
// removed inside the one test that needs it.
const Rtl::TClassRegistrar RegisterTool(TCCInstrumentTool::StaticClass());

// Two experiment families for the experiment tool's queries.
class TFamilyA : public BaseModel::TExpModelExperimentQueryTool {
    TN_CLASS(TFamilyA, BaseModel::TExpModelExperimentQueryTool)
public:
    // These names are the front part of the query tags: "AExp" leads to AExpName and "ASample" to
    // ASampleSampleName, which the join test looks for literally.
    std::string GetObjectClassName() override { return "AExp"; }
    std::string GetSampleClassName() override { return "ASample"; }
};
class TFamilyB : public BaseModel::TExpModelExperimentQueryTool {
    // A second family gives the joined query its right-hand branch. No test stores a BExp object,
    // so the hits of a joined query come from family A.
    TN_CLASS(TFamilyB, BaseModel::TExpModelExperimentQueryTool)
public:
    std::string GetObjectClassName() override { return "BExp"; }
    std::string GetSampleClassName() override { return "BSample"; }
};
const Rtl::TClassRegistrar RegisterA(TFamilyA::StaticClass());
const Rtl::TClassRegistrar RegisterB(TFamilyB::StaticClass());
// Registered before a store is made, so that the store indexes the families' tags.
const BaseModel::TModelClassIdsRegistrar FamilyClassIds({
    {"TestFamilyA", "family A", intQuery::QueryToolCategory, &TFamilyA::StaticClass()},
    {"TestFamilyB", "family B", intQuery::QueryToolCategory, &TFamilyB::StaticClass()},
});

// The stored experiment of family A.
class TAExp : public BaseModel::TEMPersistent {
    TN_CLASS(TAExp, BaseModel::TEMPersistent)
};
const Rtl::TClassRegistrar RegisterAExp(TAExp::StaticClass());
// The id "AExp" has to stay equal to what TFamilyA::GetObjectClassName returns and to the name the
// test passes to CreateObject; otherwise the family's query and the stored objects no longer meet.
const BaseModel::TModelClassIdsRegistrar AExpClassIds({{"AExp", "A experiment", "Other", &TAExp::StaticClass()}});

// Stands in for the experiment kit (its package is not part of this build): a stored object of the kit's class.
class TKitStandIn : public BaseModel::TEMPersistent {
    TN_CLASS(TKitStandIn, BaseModel::TEMPersistent)
};
const Rtl::TClassRegistrar RegisterKitStandIn(TKitStandIn::StaticClass());
// "ExperimentKit" is the class name under which the first test creates its kit.
const BaseModel::TModelClassIdsRegistrar KitClassIds({{"ExperimentKit", "kit", "Other", &TKitStandIn::StaticClass()}});

// GoogleTest builds a new fixture for each test, but the application's state is static and
// therefore has to be cleared by hand in SetUp and TearDown. Tests that need the application, its
// tree or the save dialog call UseApplication themselves; in the others Folders and Resources stay
// null.
class ShellStore : public ::testing::Test {
protected:
    // Declared first, so that it is destroyed after the tree and the resources below, which refer
    // to objects of the store.
    ModelTest::TStoreHarness Store;

    // Reset comes first to drop static values of an earlier test. Mgr is copied last, once the
    // harness has started and the login is done.
    void SetUp() override {
        ShellTest::TTestEMApplication::Reset();
        Store.Start();
        Store.LoginAs("admin");
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
    }
    // Everything that holds on to the store is let go before Store.Stop: the tree's nodes keep
    // folder entries, and the application's static Mgr keeps the persistence manager.
    void TearDown() override {
        intZDCoreUI::UnregisterGUIResources();
        // The hook is shared by the whole program, so the function one test installs would
        // otherwise answer in the next.
        uUserQueryTools::InstrumentIdReader() = nullptr;
        Folders.reset();
        ShellTest::TTestEMApplication::Reset();
        Store.Stop();
    }
    template <class F>
    bool Eventually(F condition) {
        // At most 400 rounds with a pause of 25 ms make about 10 seconds. The condition is tried
        // before the first pause, so a result that is already there costs no waiting.
        for (int i = 0; i < 400; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The object exists only in memory until a test adds it to a folder or saves it. An empty name
    // is allowed and is used where the save dialog is to supply one.
    Intf<IEMPersistent> NewCC(const std::string& name, const std::string& instrument, const std::string& chemistry,
                              double calibDate) {
        Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject("ExtColorCompensation", nullptr, name);
        Rtl::As<BaseModel::IExternalCCMutable>(made)->SetInstrumentId(instrument);
        Rtl::As<BaseModel::IExternalCCMutable>(made)->SetChemistryTag(chemistry);
        return Rtl::As<IEMPersistent>(made);
    }
    // Runs the query afresh on each call, which lets Eventually poll it. A missing result set
    // gives -1 and so cannot pass for a query with 0 hits. The query itself must not be null, as
    // it is dereferenced.
    std::int32_t Count(IBaseQuery* query) {
        Intf<IQueryResults> r = Store.Mgr->Query(query->GetQueryString(), true);
        return r ? r->GetCount() : -1;
    }
    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
    void UseApplication() {
        ASSERT_TRUE(Store.Framework.Load("ShellStoreApplication"));
        // The tree starts at the root entry, so paths such as "Data/Work" begin below it and do
        // not name it.
        Folders = std::make_unique<ShellTest::TFolderTree>(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
        // The application gets a plain pointer; the fixture keeps ownership.
        ShellTest::TTestEMApplication::Folders = Folders.get();
        // This path becomes the start folder of both dialogs, which the tests see as "/Data/Work".
        ShellTest::TTestEMApplication::DefaultFolders["ColorCompensation"] = "Data/Work";
        // The fixture keeps its own reference, so a test can script and inspect the same dialog
        // that the registered resources hand to the code under test.
        Resources = Intf<ShellTest::TTestGUIResources>(Rtl::New<ShellTest::TTestGUIResources>());
        intZDCoreUI::RegisterGUIResources(Resources.get());
    }
    std::unique_ptr<ShellTest::TFolderTree> Folders;
    Intf<ShellTest::TTestGUIResources> Resources;
};

// Five objects go into one folder: three compensations, a template and a kit. Each tool must then
// find its own kind only.
TEST_F(ShellStore, QueryToolsFindStoredColourCompensationsTemplatesAndNothingElse) {
    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    work->AddEntry(NewCC("Dye set A", "INSTR-1", "SYBR", 0).get(), "");
    work->AddEntry(NewCC("Dye set B", "INSTR-2", "SYBR", 0).get(), "");
    work->AddEntry(NewCC("Other", "INSTR-3", "FAM", 0).get(), "");
    // The template and the kit both begin with "Plate", so the name pattern cannot tell them apart
    // and the class condition has to.
    work->AddEntry(BaseRuntime::Schema()->CreateObject("Template", nullptr, "Plate layout").get(), "");
    work->AddEntry(BaseRuntime::Schema()->CreateObject("ExperimentKit", nullptr, "Plate kit").get(), "");
    // Reads the owner back from a stored entry, so the owner filter is tested with the value the
    // store really holds.
    const std::string owner = Rtl::As<IEMPersistent>(work->GetEntries(0)->GetTargetObject())->GetOwnerUID();

    auto cc = Rtl::Supports<ICCUserQueryTool>(Store.Mgr->GetQueryTool("CCUserQueryTool"));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->GetObjectDescription(), "ColorComp");
    // Read once, after the objects were added, so they lie before this moment and the date windows
    // below can be given as offsets from it.
    const double today = Rtl::Now();
    // A new object need not be visible to queries at once, hence the polling. After all three have
    // been seen, the checks that follow can run without waiting.
    ASSERT_TRUE(Eventually([&] { return Count(cc->GetStandardQuery("*", "Any", 0, qdCreation).get()) == 3; }));
    // "Dye*" fits "Dye set A" and "Dye set B" but not "Other".
    EXPECT_EQ(Count(cc->GetStandardQuery("Dye*", "Any", 0, qdCreation).get()), 2);
    EXPECT_EQ(Count(cc->GetStandardQuery("Dye set B", "", 0, qdCreation).get()), 1);
    EXPECT_EQ(Count(cc->GetStandardQuery("Dye*", owner, today - 1, qdCreation).get()), 2);
    // The names still match two objects, so 0 shows that the owner condition is combined with the
    // name condition by "and".
    EXPECT_EQ(Count(cc->GetStandardQuery("Dye*", "nobody", 0, qdCreation).get()), 0);
    EXPECT_EQ(Count(cc->GetStandardQuery("Any", "Any", today + 2, qdModification).get()), 0);
    // With two dates the query takes a window. Three days back up to now covers all three objects;
    // the next window ends five days ago, before they were made.
    EXPECT_EQ(Count(cc->GetStandardQuery("*", "Any", today - 3, today, qdCreation).get()), 3);
    EXPECT_EQ(Count(cc->GetStandardQuery("*", "Any", today - 9, today - 5, qdCreation).get()), 0);

    auto templates = Rtl::Supports<IUserQueryTool>(Store.Mgr->GetQueryTool("TemplateUserQueryTool"));
    ASSERT_TRUE(templates);
    Intf<IBaseQuery> notKits = templates->GetStandardQuery("Plate*", "Any", 0, qdCreation);
    ASSERT_TRUE(Rtl::Supports<IQueryNode>(notKits));
    // The template query is a difference: what matches as a template, less the kits.
    EXPECT_EQ(Rtl::Supports<IQueryNode>(notKits)->GetOperator(), "diff");
    ASSERT_TRUE(Eventually([&] { return Count(notKits.get()) == 1; }));
    auto kits = Rtl::Supports<IUserQueryTool>(Store.Mgr->GetQueryTool("KitUserQueryTool"));
    ASSERT_TRUE(kits);
    EXPECT_EQ(kits->GetObjectDescription(), "Macro");
    ASSERT_TRUE(Eventually([&] { return Count(kits->GetStandardQuery("Plate*", "Any", 0, qdCreation).get()) == 1; }));
    EXPECT_EQ(Count(kits->GetStandardQuery("Plate layout", "Any", 0, qdCreation).get()), 0);
    // The same query as before, run again now that the kit is known to be findable. Only at this
    // point does a count of 1 prove that the kit is excluded and not merely not yet visible.
    EXPECT_EQ(Count(notKits.get()), 1) << "the kit is not among the templates";
    EXPECT_FALSE(templates->GetStandardQuery("Any", "", 0, qdCreation)) << "no condition, no query";
}

// Uses the stored compensations as instruments, to test how a name is turned into an identifier
// and when it is not.
TEST_F(ShellStore, InstrumentListAndIdentifiersByName) {
    Intf<IFolder> work = Store.Folder("Data/Work");
    work->AddEntry(NewCC("Cycler 1", "ID-1", "SYBR", 0).get(), "");
    work->AddEntry(NewCC("Shared", "ID-2", "SYBR", 0).get(), "");
    // Lies in another folder than the first "Shared" and has another identifier, which makes the
    // name ambiguous.
    Store.Folder("Data")->AddEntry(NewCC("Shared", "ID-3", "SYBR", 0).get(), "");
    // Entered under the query tool category while the test runs. The matching
    // UnregisterObjectClass at the end keeps the tool out of the schema for other tests.
    Intf<BaseRuntime::IObjectClass> tool = BaseRuntime::SchemaRegistry()
                                  ->RegisterObjectClass("TestCCInstrumentTool", "test", &TCCInstrumentTool::StaticClass(),
                                                        intQuery::QueryToolCategory, false, "");
    // Supplies the step from a found object to its identifier; here that is the instrument id
    // stored in the compensation.
    uUserQueryTools::InstrumentIdReader() = [](Rtl::IInterface* o) {
        return Rtl::As<BaseModel::IExternalCC>(Intf<Rtl::IInterface>(o))->GetInstrumentID();
    };
    auto cc = Rtl::Supports<ICCUserQueryTool>(Store.Mgr->GetQueryTool("CCUserQueryTool"));
    // InstrumentIDFromName is called on the implementation class, so the interface has to be cast
    // down first.
    auto* impl = dynamic_cast<TUserQueryTool*>(cc.get());
    ASSERT_TRUE(impl);
    std::vector<std::string> names;
    // Four names are "Any" and the three compensations, which means "Shared" is listed twice and
    // duplicates are not merged.
    ASSERT_TRUE(Eventually([&] {
        cc->GetInstrumentList(names);
        return names.size() == 4;
    }));
    EXPECT_EQ(names[0], "Any");
    EXPECT_EQ(impl->InstrumentIDFromName("Cycler 1"), "ID-1");
    EXPECT_EQ(impl->InstrumentIDFromName("Shared"), "") << "a name two instruments share names none";
    EXPECT_EQ(impl->InstrumentIDFromName("Any"), "");
    EXPECT_EQ(impl->InstrumentIDFromName("Nowhere"), "");
    // The name is resolved before the query is built: "Cycler 1" becomes "ID-1", and the condition
    // is set on the identifier's tag, not on a name.
    auto byInstrument = Rtl::Supports<ISimpleQuery>(cc->GetInstrumentNameQuery("Cycler 1"));
    ASSERT_TRUE(byInstrument);
    EXPECT_EQ(byInstrument->GetDescriptorName(), "ColorCompInstrId");
    EXPECT_EQ(byInstrument->GetValue(), "ID-1");
    EXPECT_EQ(Count(byInstrument.get()), 1);
    BaseRuntime::SchemaRegistry()->UnregisterObjectClass("TestCCInstrumentTool");
}

TEST_F(ShellStore, ExperimentQueriesJoinTheFamiliesTools) {
    auto experiments = Rtl::Supports<IExperimentUserQueryTool>(Store.Mgr->GetQueryTool("ExperimentUserqueryTool"));
    ASSERT_TRUE(experiments);
    EXPECT_EQ(experiments->GetObjectDescription(), "Experiment");
    // Without experiment tools there is no query.
    auto registry = BaseRuntime::SchemaRegistry();
    // Takes out the two families that were registered at program start, to reach the case with no
    // tools. They are put back below under the same names, for the rest of this test and for later
    // ones.
    registry->UnregisterObjectClass("TestFamilyA");
    registry->UnregisterObjectClass("TestFamilyB");
    EXPECT_FALSE(experiments->GetStandardQuery("Run*", "Any", 0, qdCreation));
    registry->RegisterObjectClass("TestFamilyA", "family A", &TFamilyA::StaticClass(), intQuery::QueryToolCategory, false, "");
    registry->RegisterObjectClass("TestFamilyB", "family B", &TFamilyB::StaticClass(), intQuery::QueryToolCategory, false, "");
    Intf<IFolder> work = Store.Folder("Data/Work");
    // "Other run" contains the word but does not begin with it, so the pattern "Run*" should find
    // two of these three.
    for (const char* name : {"Run 1", "Run 2", "Other run"})
        work->AddEntry(BaseRuntime::Schema()->CreateObject("AExp", nullptr, name).get(), "");
    // Owner "Any" and date 0 add no condition, so each family contributes one plain name condition
    // and the two are joined by a single "or" node.
    Intf<IQueryNode> both = Rtl::Supports<IQueryNode>(experiments->GetStandardQuery("Run*", "Any", 0, qdCreation));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetOperator(), "or");
    auto left = Rtl::Supports<ISimpleQuery>(both->GetLeft());
    auto right = Rtl::Supports<ISimpleQuery>(both->GetRight());
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetDescriptorName() + "|" + right->GetDescriptorName(), "AExpName|BExpName");
    // The wildcard in "Run*" makes the comparison a "like".
    EXPECT_EQ(left->GetOperator(), "like");
    EXPECT_TRUE(Eventually([&] { return Count(both.get()) == 2; })) << "experiments by name pattern";
    EXPECT_EQ(Count(experiments->GetStandardQuery("Other run", "Any", 0, qdCreation).get()), 1);
    // "S1" and "Dyes" are the arguments with real values. The text must therefore hold the sample
    // tags of both families, the experiment's own sample tag and the compensation tag.
    Intf<IQueryNode> full = Rtl::Supports<IQueryNode>(experiments->GetExperimentQuery("S1", "Any", "Dyes", "*", "Any"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->GetOperator(), "and");
    const std::string text = full->GetQueryString();
    for (const char* tag : {"ASampleSampleName", "BSampleSampleName", "ExpSampleName", "ExpColorCompName"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;
    // An argument left open as "*" or "Any" must leave no trace in the query text.
    EXPECT_EQ(text.find("ExpMacroName"), std::string::npos);
}

// Leaves out UseApplication on purpose, so the application service is not loaded when the routine
// asks for it.
TEST_F(ShellStore, WithoutTheApplicationTheRoutinesFailTheirAssertion) {
    std::string error;
    Intf<BaseModel::IExternalCC> cc;
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { ColorCompGuiUtils::OpenColorComp("I", "C", 0, true, cc, error); }),
              "Experiment Application Service was not available! (ColorCompGuiUtils)");
}

// The steps build on one another: they share the folder, the tree and the dialog. Each save takes
// its answers from the front of the script, so a step must use up what it pushed, or the next one
// gets the wrong answer.
TEST_F(ShellStore, SavingIntoFoldersReplacesRetriesAndFindsTheNearestFolder) {
    UseApplication();
    auto& dialog = *Resources->Dialog;
    Intf<IEMPersistent> first = NewCC("", "INSTR-1", "SYBR", 0);
    dialog.Script.push_back({true, "Data/Work", "CC one"});
    std::string error;
    // The hourglass shows while the object is stored, and not after.
    int busyWhileStoring = -1;
    // Called from the application's InitNewPersistentObject in the middle of a save. The start
    // value -1 would remain if that call never came.
    ShellTest::TTestEMApplication::OnInitNewPersistentObject = [&] {
        busyWhileStoring = UiKit::TScreen::Instance().BusyCount();
    };
    // The check is relative to the count before the save, so it does not depend on the screen
    // being idle at the start.
    const int busyBefore = UiKit::TScreen::Instance().BusyCount();
    EXPECT_TRUE(ColorCompGuiUtils::SaveColorCompCalibration(Rtl::As<BaseModel::IExternalCC>(first).get(), error, "Proposed"));
    EXPECT_EQ(busyWhileStoring, busyBefore + 1);
    EXPECT_EQ(UiKit::TScreen::Instance().BusyCount(), busyBefore);
    EXPECT_EQ(dialog.Title, "Save Color Compensation");
    EXPECT_EQ(dialog.ProposedName, "Proposed");
    // Node paths are reported with a leading slash, whereas the paths in the script are written
    // without one.
    EXPECT_EQ(dialog.StartPath, "/Data/Work");
    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work->GetEntryByName("CC one"));
    // The object was created without a name, so this one can only come from the dialog's answer
    // and not from "Proposed".
    EXPECT_EQ(first->GetName(), "CC one");

    // The same name again, through a tree that knows the first: the stored one is replaced.
    Folders->Root()->Clear();
    // The tree was just cleared and loads its nodes again from the folder, which makes it aware of
    // the first "CC one".
    Intf<IEMPersistent> second = NewCC("", "INSTR-1", "SYBR", 0);
    dialog.Script.push_back({true, "Data/Work", "CC one"});
    EXPECT_TRUE(ColorCompGuiUtils::SaveColorCompCalibration(Rtl::As<BaseModel::IExternalCC>(second).get(), error, ""));
    // Counts each entry of that name: 2 would mean the second object was added beside the first.
    // The target id below then shows which of the two remained.
    std::int32_t named = 0;
    for (std::int32_t i = 0; i < work->GetEntryCount(); ++i) named += work->GetEntries(i)->GetName() == "CC one";
    EXPECT_EQ(named, 1);
    EXPECT_EQ(work->GetEntryByName("CC one")->GetEntryTargetId(), second->GetUID());

    // An object node selected: stored into the folder above it.
    Folders->Root()->Clear();
    dialog.Script.push_back({true, "Data/Work/CC one", "CC two"});
    EXPECT_TRUE(ColorCompGuiUtils::SaveColorCompCalibration(
        Rtl::As<BaseModel::IExternalCC>(NewCC("", "INSTR-1", "SYBR", 0)).get(), error, ""));
    EXPECT_TRUE(work->GetEntryByName("CC two"));

    // A name the tree does not know yet but the folder holds: the duplicate error runs the dialog again, and a
    // cancel then keeps the message.
    work->AddEntry(NewCC("CC late", "INSTR-1", "SYBR", 0).get(), "");
    // The tree loaded this folder in the step before and is not cleared here, so it has no node
    // for "CC late" although the folder now has the entry.
    dialog.Runs = 0;
    dialog.Script.push_back({true, "Data/Work", "CC late"});
    dialog.Script.push_back({false, "", ""});
    // Emptied so that a message found afterwards must come from this call.
    error.clear();
    EXPECT_FALSE(ColorCompGuiUtils::SaveColorCompCalibration(
        Rtl::As<BaseModel::IExternalCC>(NewCC("", "INSTR-1", "SYBR", 0)).get(), error, ""));
    EXPECT_EQ(dialog.Runs, 2);
    EXPECT_FALSE(error.empty());

    // No folder at all above the selection.
    dialog.Script.push_back({true, "No/Such", "x"});
    // "No" is not found below the root, so the dialog returns no node at all. This case raises an
    // error instead of returning false.
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  ColorCompGuiUtils::SaveColorCompCalibration(
                      Rtl::As<BaseModel::IExternalCC>(NewCC("", "INSTR-1", "SYBR", 0)).get(), error, "");
              }),
              1140);
}

// The fourth argument of OpenColorComp chooses the way: true asks the user through SelectNode,
// false searches by instrument, chemistry and date.
TEST_F(ShellStore, OpeningBySelectionAndByQuery) {
    UseApplication();
    Intf<IFolder> work = Store.Folder("Data/Work");
    const double calibrated = 0; // no date condition
    work->AddEntry(NewCC("Calibrated", "INSTR-7", "SYBR", calibrated).get(), "");
    std::string error;
    Intf<BaseModel::IExternalCC> cc;
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work/Calibrated";
    EXPECT_TRUE(ColorCompGuiUtils::OpenColorComp("", "", 0, true, cc, error));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->GetInstrumentID(), "INSTR-7");
    // The recorded call holds the class, the dialog title and the start path, separated by bars.
    EXPECT_EQ(ShellTest::TTestEMApplication::Calls.back(),
              "SelectNode ColorCompensation|Select Color Compensation|/Data/Work");
    // A folder is a possible selection but not a compensation, so opening fails with a message
    // that names the node.
    ShellTest::TTestEMApplication::SelectNodePath = "Data";
    cc = nullptr;
    EXPECT_FALSE(ColorCompGuiUtils::OpenColorComp("", "", 0, true, cc, error));
    EXPECT_EQ(error, "Data is not a color compensation");
    // An empty path plays a cancel. The message of the failed attempt before must be gone, since a
    // cancel is not an error.
    ShellTest::TTestEMApplication::SelectNodePath = "";
    EXPECT_FALSE(ColorCompGuiUtils::OpenColorComp("", "", 0, true, cc, error));
    EXPECT_EQ(error, "");

    // This way goes through a query, so the stored object may take a moment to be found and the
    // call itself is polled.
    ASSERT_TRUE(Eventually([&] { return ColorCompGuiUtils::OpenColorComp("INSTR-7", "SYBR", calibrated, false, cc, error); }));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->GetChemistryTag(), "SYBR");
    // The chemistry matches and the instrument does not, which is enough to find nothing; the
    // message then names the instrument.
    EXPECT_FALSE(ColorCompGuiUtils::OpenColorComp("INSTR-9", "SYBR", calibrated, false, cc, error));
    EXPECT_EQ(error, "No color compensations found for instrument \"INSTR-9\"");
}

} // namespace ShellStoreTests
