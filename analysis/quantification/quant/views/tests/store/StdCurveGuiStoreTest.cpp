// Stored standard curves for the user on a Vantor4 daemon in the test's process (store database in a temporary
// folder, 127.0.0.1): picked in the navigator, found by the query and picked from the results (an older data object
// converted), each refusal's message, saved into folders (a curve of the name replaced, and put back when the new one
// fails to go in; the folder above an object node; 7015 without one), and the search tool's descriptors and
// queries (instrument identifiers as query values).

#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveQuery.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "analysis/quantification/quant/impZDStdCurve.h"
#include "analysis/quantification/quant/views/StdCurveGuiUtils.h"
#include "analysis/quantification/quant/views/impStdCurveUserQuery.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/impDUDuvModel.h"
#include "model/impExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDFolders.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/Raises.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace StdCurveGuiStoreTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseStore;
using namespace BaseViews;
using namespace QuantModel;
using namespace QuantViews;
using Rtl::Intf;

// The application of the shell's tests, whose result picker takes the result of the name the test sets and keeps
// the texts it was shown.
class TQuantTestApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TQuantTestApplication, ShellTest::TTestEMApplication)
public:
    // Static because the application object is created from its registered class and tests set the
    // name without holding an instance. SetUp clears the name before each test.
    static inline std::string PickName; // "" = nothing picked
    // SetUp does not clear these two, so they tell something only after a selection made in the
    // same test.
    static inline std::string Title, Description;
    // Takes the first result whose name is PickName and loads it by its id. Null results, or no
    // match, give null, which the caller sees as nothing picked.
    Intf<IEMPersistent> SelectFromQueryPath(IQueryResults* results, const std::string& title,
                                            const std::string& description) override {
        Title = title;
        Description = description;
        for (std::int32_t i = 0; results && i < results->GetCount(); ++i)
            if (results->GetItems(i)->GetName() == PickName)
                return Rtl::Supports<IEMPersistent>(Mgr->LoadObject(results->GetItems(i)->GetObjectId()));
        return nullptr;
    }
};
// Makes the class loadable under the name that UseApplication asks for. As a namespace constant it
// is set up before the tests run.
const Rtl::TClassAliasRegistrar RegisterApp(TQuantTestApplication::StaticClass(), "QuantStoreApplication");

// A query tool whose query the store refuses.
class TBadStdCurveQueryTool : public TQueryTool, public IStdCurveQueryTool {
    TN_CLASS(TBadStdCurveQueryTool, TQueryTool, IStdCurveQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    // Both overloads throw, so the refusal is met whether the caller searches by concentration
    // numbers or by text.
    Intf<IQueryResults> ExecuteStdCurveQuery(bool, IChannel*, IChannel*, bool, double, double, bool) override {
        throw EBadQuery("malformed");
    }
    Intf<IQueryResults> ExecuteStdCurveQuery(bool, IChannel*, IChannel*, bool, const std::string&, bool) override {
        throw EBadQuery("malformed");
    }
};
const Rtl::TClassRegistrar RegisterBadTool(TBadStdCurveQueryTool::StaticClass());

// Stands in for an instrument family: stored colour compensations are its "instruments", found by name.
class TCCInstrumentTool : public TQueryTool, public IExpModelInstrumentQueryTool {
    TN_CLASS(TCCInstrumentTool, TQueryTool, IExpModelInstrumentQueryTool)
    TN_FORWARD_IINTERFACE(TQueryTool)
public:
    // Finds stored colour compensations by the name tag. The identifier is not part of this
    // answer; the search tool gets it from the found object through the InstrumentIdReader hook.
    Intf<IQueryResults> ExecuteInstrumentNameQuery(const std::string& name) override {
        Intf<IBaseQuery> q = CreateSimpleQuery("ColorCompName", name, true);
        return GetPersistenceMgr()->Query(q->GetQueryString(), true);
    }
    // The tests here look instruments up by name only, so this search has no results to give.
    Intf<IQueryResults> ExecuteInstrumentIDQuery(const std::string&) override { return nullptr; }
};
const Rtl::TClassRegistrar RegisterInstrumentTool(TCCInstrumentTool::StaticClass());

// The schema's class of an id replaced for one test, and given back.
class TSchemaSwap {
public:
    // Remembers the present class and category before removing the registration, since neither can
    // be read afterwards. An id that was not registered gets the query tool category. A null cls
    // leaves the id without a class, which is how a test takes the query tool away.
    TSchemaSwap(const std::string& id, Rtl::TClass cls) : FId(id) {
        Intf<BaseRuntime::IObjectClass> old = BaseRuntime::Schema()->FindObjectClass(id);
        FOld = old ? old->GetNativeClass() : nullptr;
        FCategory = old ? old->GetCategory() : std::string(intQuery::QueryToolCategory);
        BaseRuntime::SchemaRegistry()->UnregisterObjectClass(id);
        if (cls) BaseRuntime::SchemaRegistry()->RegisterObjectClass(id, "test", cls, FCategory, false, "");
    }
    // The replacement is removed first so that the id is free for the old class. Nothing is
    // registered again when there was none before. Since this happens at the end of the scope, a
    // failed assertion inside the block also gives the class back.
    ~TSchemaSwap() {
        BaseRuntime::SchemaRegistry()->UnregisterObjectClass(FId);
        if (FOld) BaseRuntime::SchemaRegistry()->RegisterObjectClass(FId, "Standard Curve Query", FOld, FCategory, false, "");
    }

private:
    std::string FId, FCategory;
    // Null when the id had no class; the destructor then only removes the replacement.
    Rtl::TClass FOld = nullptr;
};

// Fixture for tests against a real store. SetUp starts it, logs in and finds the folder Data/Work,
// and the helpers make and file curves there. Tests that need dialogs or pickers call
// UseApplication first. Objects made through Made live in Keep until TearDown, which releases what
// refers to the store before stopping it.
class StdCurveGuiStore : public ::testing::Test {
protected:
    void SetUp() override {
        ShellTest::TTestEMApplication::Reset();
        TQuantTestApplication::PickName.clear();
        Store.Start();
        Store.LoginAs("admin");
        Work = Store.Folder("Data/Work");
        ASSERT_TRUE(Work);
        // Set after Reset and after the login, so the static application state points to this
        // test's manager.
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
    }
    // The order matters: the dialogs, the folder tree, the application and the kept objects are
    // let go while the store still runs, then the other sessions are closed, and the store stops
    // last.
    void TearDown() override {
        intZDCoreUI::UnregisterGUIResources();
        // This hook is global and set by only one test. Clearing it here also covers the case
        // where an assertion ends that test early.
        BaseViews::uUserQueryTools::InstrumentIdReader() = nullptr;
        Folders.reset();
        App = nullptr;
        ShellTest::TTestEMApplication::Reset();
        Keep.clear();
        Work = nullptr;
        Store.CloseOthers();
        Store.Stop();
    }
    // Kept out of SetUp because one test needs the application to be absent. It loads the
    // application, gives it a folder tree over the store's root and registers the scripted
    // dialogs.
    void UseApplication() {
        App = Rtl::Supports<IEMApplication>(Store.Framework.Load("QuantStoreApplication"));
        ASSERT_TRUE(App);
        Folders = std::make_unique<ShellTest::TFolderTree>(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
        ShellTest::TTestEMApplication::Folders = Folders.get();
        // The folder in which the pickers and the save dialog start; tests see it again as
        // "/Data/Work".
        ShellTest::TTestEMApplication::DefaultFolders[StdCurveObjectClass] = "Data/Work";
        Resources = Intf<ShellTest::TTestGUIResources>(Rtl::New<ShellTest::TTestGUIResources>());
        intZDCoreUI::RegisterGUIResources(Resources.get());
    }
    // Tries the condition up to 400 times with pauses of 25 ms, about ten seconds in all, and
    // stops at the first success. It is meant for queries that may not yet find an object just
    // filed. The condition can run many times, so repeating it must do no harm.
    template <class F>
    static bool Eventually(F condition) {
        for (int i = 0; i < 400; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    Intf<IEMRoot> Made(const std::string& classId, const std::string& name = "") {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, name);
        // This reference keeps the object alive until TearDown, which is why NewCurve can return a
        // plain pointer.
        Keep.push_back(root);
        return root;
    }
    // Excitation is fixed at 470, so channels made here differ only in their emission.
    Intf<IChannel> Channel(std::uint32_t emission) {
        Intf<IChannel> channel = Rtl::As<IChannel>(Made("Channel"));
        channel->SetEmissionWL(emission);
        channel->SetExcitationWL(470);
        return channel;
    }
    // A valid current curve of three standards of the target on channel 510 from "Run of <name>", not filed.
    TStdCurve* NewCurve(const std::string& name, const std::string& target = "HBV") {
        auto* curve = dynamic_cast<TStdCurve*>(Made("StdCurve", name)->GetObject());
        Intf<IEMList> list = Rtl::As<IEMList>(Made("EMList"));
        std::int32_t i = 0;
        // The Cp falls by 3.3 for each tenfold concentration: 30.0, 26.7, 23.4. Three standards on
        // a straight line are enough for a valid curve.
        for (auto [conc, cp] : {std::pair{100.0, 30.0}, {1000.0, 26.7}, {10000.0, 23.4}}) {
            auto* s = Rtl::New<TStdCurveSampleSource>(pdcPositive, conc, cp, target, "S" + std::to_string(i),
                                                      "A" + std::to_string(i + 1), i, true, true);
            list->Add(s->AsEMRoot(), false);
            ++i;
        }
        curve->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
        curve->GetExternalStandard()->SetNumerator(Channel(510).get());
        // The save dialog builds its proposed name from this text and not from the curve's name.
        curve->GetExternalStandard()->SetSourceExpName("Run of " + name);
        // An EXPECT and not an ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(curve->GetIsValid());
        return curve;
    }
    // An older curve in a data object on channel 510, filed.
    void FileLegacy(const std::string& name) {
        auto* legacy = dynamic_cast<TEMQuantStdCurve*>(Made("QuantStdCurve")->GetObject());
        for (auto [conc, cp] : {std::pair{10.0, 33.0}, {100.0, 29.7}, {1000.0, 26.4}}) legacy->AddSample(conc, cp);
        // Filed under the same emission, 510, as the current curves, so that one channel query can
        // find both kinds.
        legacy->AssignSampleInformation("Old run", nullptr, {"a", "b", "c"}, {"A1", "A2", "A3"}, Channel(510).get(),
                                        nullptr, "LC-1", "", "", "", "", 0);
        // The name belongs to the data object; the curve inside it is made without one. Queries
        // and the picker therefore see the data object's name.
        Intf<IEMRoot> data = Made("StandardCurveDataObject", name);
        dynamic_cast<TZDStdCurveDataObj*>(data->GetObject())->SetStdCurve(static_cast<IZDStdCurve*>(legacy));
        ASSERT_TRUE(Work->AddEntry(data.get(), "made"));
    }
    // Gives -1 when there is no query or no result object, so that this cannot be mistaken for a
    // query that ran and found 0.
    std::int32_t Count(IBaseQuery* query) {
        Intf<IQueryResults> r = query ? Store.Mgr->Query(query->GetQueryString(), true) : nullptr;
        return r ? r->GetCount() : -1;
    }
    // Counts equal names instead of looking one up, because a lookup by name could not show that a
    // second entry had been left beside the first.
    std::int32_t EntriesNamed(const std::string& name) {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < Work->GetEntryCount(); ++i) n += Work->GetEntries(i)->GetName() == name;
        return n;
    }
    // Loads through a second session and not through Store.Mgr, so the checks see what was stored
    // and not an object still held by the session that saved it. Null when the folder has no such
    // entry.
    Intf<IStdCurve> StoredCurve(const std::string& name) {
        Intf<IFolderEntry> entry = Work->GetEntryByName(name);
        return entry ? Rtl::Supports<IStdCurve>(Store.OpenOther()->LoadObject(entry->GetEntryTargetId())) : nullptr;
    }

    ModelTest::TStoreHarness Store;
    Intf<IFolder> Work;
    std::vector<Intf<IEMRoot>> Keep;
    std::unique_ptr<ShellTest::TFolderTree> Folders;
    Intf<ShellTest::TTestGUIResources> Resources;
    Intf<IEMApplication> App;
};

// UseApplication is deliberately not called. The message is filled in before the assertion is
// thrown, so a caller that catches the exception still has a text to show.
TEST_F(StdCurveGuiStore, WithoutTheApplicationTheRoutinesSayWhyAndFailTheirAssertion) {
    Intf<IStdCurve> curve;
    std::string message;
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { OpenStdCurve(curve, message); }),
              "Experiment Application Service was not available! (StdCurveGuiUtils)");
    EXPECT_EQ(message, "Application Error, Cannot Import");
    // Emptied so that the second routine has to set the text itself.
    message.clear();
    EXPECT_THROW(SaveQuantStdCurve(NewCurve("x"), message), Rtl::EAssertionFailed);
    EXPECT_EQ(message, "Application Error, Cannot Import");
}

TEST_F(StdCurveGuiStore, APickedNodeIsTheCurveOrSaysWhatItIs) {
    UseApplication();
    ASSERT_TRUE(Work->AddEntry(NewCurve("Curve A")->AsEMRoot(), "made"));
    Work->AddSubFolder("Sub", false, "");
    Intf<IStdCurve> curve;
    std::string message = "old";
    // The scripted answer of the navigator: the path of the node the user would pick.
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work/Curve A";
    ASSERT_TRUE(OpenStdCurve(curve, message));
    ASSERT_TRUE(curve);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(curve)->GetName(), "Curve A");
    // The recorded call holds the two dialog texts and the start folder, which comes from
    // DefaultFolders.
    EXPECT_EQ(ShellTest::TTestEMApplication::Calls.back(), "SelectNode Standard Curve|Select Standard Curve|/Data/Work");
    // Cleared so that the check after the refusal shows that no curve was handed out, and not that
    // an old one stayed.
    curve = nullptr;
    ShellTest::TTestEMApplication::SelectNodePath = "Data/Work/Sub";
    EXPECT_FALSE(OpenStdCurve(curve, message));
    EXPECT_EQ(message, "Sub is not a Standard Curve");
    EXPECT_FALSE(curve);
    // An empty path stands for a cancel. The message still holds the refusal from the step before,
    // so finding it empty proves that the routine clears it.
    ShellTest::TTestEMApplication::SelectNodePath = "";
    EXPECT_FALSE(OpenStdCurve(curve, message));
    EXPECT_EQ(message, "") << "a cancel says nothing";
}

TEST_F(StdCurveGuiStore, TheQueryFindsCurvesConvertsOlderOnesAndSaysWhyItFoundNone) {
    UseApplication();
    ASSERT_TRUE(Work->AddEntry(NewCurve("Curve A")->AsEMRoot(), "made"));
    FileLegacy("Old curve");
    Intf<IChannel> numerator = Channel(510);
    Intf<IStdCurve> curve;
    std::string message;
    TQuantTestApplication::PickName = "Curve A";
    // Repeated until the curve just filed can be found. The picker runs at each try and takes
    // PickName, so the retries need no further input.
    ASSERT_TRUE(Eventually([&] { return OpenStdCurve(curve, message, false, numerator.get(), nullptr, false, 0, 0); }))
        << message;
    EXPECT_EQ(Rtl::As<IEMNamedObject>(curve)->GetName(), "Curve A");
    EXPECT_EQ(TQuantTestApplication::Title, "Apply External Standard Curve");
    EXPECT_EQ(TQuantTestApplication::Description, "Available External Standard Curves");
    // The older data object comes back as a current curve of its standards.
    curve = nullptr;
    TQuantTestApplication::PickName = "Old curve";
    ASSERT_TRUE(Eventually([&] { return OpenStdCurve(curve, message, false, numerator.get(), nullptr, false, 0, 0); }));
    ASSERT_TRUE(curve);
    // The class is checked as well as the interface: the result is the current curve class, built
    // from the old object's three standards, the first at concentration 10.
    EXPECT_TRUE(dynamic_cast<TStdCurve*>(Rtl::As<IEMRoot>(curve)->GetObject()));
    EXPECT_EQ(curve->GetSampleCount(), 3);
    EXPECT_DOUBLE_EQ(curve->GetStdCurveSample(0)->GetConcentration(), 10);
    // Nothing picked: no message.
    TQuantTestApplication::PickName.clear();
    message = "old";
    EXPECT_FALSE(OpenStdCurve(curve, message, false, numerator.get(), nullptr, false, 0, 0));
    EXPECT_EQ(message, "");
    // The colour-compensation form asks for curves made with one: there are none.
    Intf<IEMRoot> cc = Made("ExtColorCompensation");
    // This overload takes a colour compensation. The filed curves were made without one, so the
    // search is empty although the channel matches.
    EXPECT_FALSE(OpenStdCurve(curve, message, numerator.get(), nullptr, cc.get(), false, 0, 0));
    EXPECT_EQ(message, NoCurvesText);
    // The filed curves are all on 510, so a search on 560 finds none, even with names in the store
    // that could be picked.
    EXPECT_FALSE(OpenStdCurve(curve, message, false, Channel(560).get(), nullptr, false, 0, 0));
    EXPECT_EQ(message, "No Standard Curves with relevant channel/concentrations settings or analysis type are available.");
    // A picked object of another class.
    ASSERT_TRUE(Work->AddEntry(Made("ExtColorCompensation", "Dyes").get(), "made"));
    Intf<ICCUserQueryTool> ccTool = Rtl::Supports<ICCUserQueryTool>(Store.Mgr->GetQueryTool("CCUserQueryTool"));
    ASSERT_TRUE(ccTool);
    Intf<IQueryResults> dyes;
    ASSERT_TRUE(Eventually([&] {
        // The results come from the colour compensation search and are passed straight to
        // GetUserSelection. A curve query would not return an object of the wrong class, so the
        // refusal could not be reached through OpenStdCurve.
        dyes = Store.Mgr->Query(ccTool->GetStandardQuery("Dyes", "", 0, BaseViews::qdCreation)->GetQueryString(), true);
        return dyes && dyes->GetCount() == 1;
    }));
    TQuantTestApplication::PickName = "Dyes";
    EXPECT_FALSE(GetUserSelection(curve, message, dyes.get(), App.get()));
    EXPECT_EQ(message, "Dyes is not a standard curve");
    {
        // A store that refuses the query, and no query tool at all.
        TSchemaSwap bad("StdCurveQuery", &TBadStdCurveQueryTool::StaticClass());
        EXPECT_FALSE(OpenStdCurve(curve, message, false, numerator.get(), nullptr, false, 0, 0));
        EXPECT_EQ(message, "Unable to find Standard Curves. Please update the Query Metadata.");
    }
    {
        // With a null class the id has no tool at all. This is treated as an assertion failure,
        // while a refused query above only returns false with a message.
        TSchemaSwap none("StdCurveQuery", nullptr);
        EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(
                      [&] { OpenStdCurve(curve, message, false, numerator.get(), nullptr, false, 0, 0); }),
                  "No standard curve query tool available (StdCurveGuiUtils)");
        EXPECT_EQ(message, "Unable to run a query");
    }
    TQuantTestApplication::PickName = "Curve A";
    // Works only if both swaps restored the registration.
    EXPECT_TRUE(OpenStdCurve(curve, message, false, numerator.get(), nullptr, false, 0, 0)) << "the tool is back";
}

TEST_F(StdCurveGuiStore, SavingCopiesIntoTheFolderAndReplacesACurveOfTheName) {
    UseApplication();
    auto& dialog = *Resources->Dialog;
    std::string message;
    TStdCurve* first = NewCurve("First", "HBV");
    // Each entry scripts one showing of the dialog: accepted, the chosen node and the name typed.
    dialog.Script.push_back({true, "Data/Work", "Kept curve"});
    ASSERT_TRUE(SaveQuantStdCurve(first, message)) << message;
    EXPECT_EQ(dialog.Title, "Save Standard Curve");
    // Made of the source experiment's name and " (Std)": "Run of First" gives "Run of First
    // (Std)". The curve's own name, "First", is not used.
    EXPECT_EQ(dialog.ProposedName, "Run of First (Std)");
    EXPECT_EQ(dialog.StartPath, "/Data/Work");
    ASSERT_EQ(EntriesNamed("Kept curve"), 1);
    // The name typed in the dialog goes to the stored copy; the caller's curve keeps its own.
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Intf<IStdCurve>(first))->GetName(), "First") << "a copy is stored";
    Intf<IStdCurve> stored = StoredCurve("Kept curve");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetTargetName(), "HBV");
    EXPECT_EQ(stored->GetSampleCount(), 3);

    // The same name again: one entry, the new curve.
    Folders->Root()->Clear();
    dialog.Script.push_back({true, "Data/Work", "Kept curve"});
    ASSERT_TRUE(SaveQuantStdCurve(NewCurve("Second", "HCV"), message)) << message;
    EXPECT_EQ(EntriesNamed("Kept curve"), 1);
    // The target tells the two curves apart: the entry has the same name either way, but HCV can
    // only come from the second.
    EXPECT_EQ(StoredCurve("Kept curve")->GetTargetName(), "HCV");

    // An object node chosen: into the folder above it.
    Folders->Root()->Clear();
    dialog.Script.push_back({true, "Data/Work/Kept curve", "Beside"});
    ASSERT_TRUE(SaveQuantStdCurve(NewCurve("Third"), message));
    EXPECT_EQ(EntriesNamed("Beside"), 1);

    // A cancel: false, nothing said.
    message.clear();
    // The script is empty at this point, and the dialog then counts as cancelled. The message was
    // cleared just before, so the check shows that nothing was added.
    EXPECT_FALSE(SaveQuantStdCurve(NewCurve("Fourth"), message));
    EXPECT_EQ(message, "");

    // No folder above the chosen node.
    dialog.Script.push_back({true, "No/Such", "x"});
    // Here the failure is an exception with an error number and not a false result, because no
    // folder can be found from the path.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { SaveQuantStdCurve(NewCurve("Fifth"), message); }), 7015);
}

TEST_F(StdCurveGuiStore, ACurveThatFailsToGoInLeavesTheOneItWasToReplace) {
    UseApplication();
    auto& dialog = *Resources->Dialog;
    std::string message;
    dialog.Script.push_back({true, "Data/Work", "Kept curve"});
    ASSERT_TRUE(SaveQuantStdCurve(NewCurve("First", "HBV"), message));
    // The new object cannot be prepared: the old curve is back in its folder, and the error goes on.
    ShellTest::TTestEMApplication::OnInitNewPersistentObject = [] { throw std::runtime_error("store failure"); };
    Folders->Root()->Clear();
    dialog.Script.push_back({true, "Data/Work", "Kept curve"});
    EXPECT_THROW(SaveQuantStdCurve(NewCurve("Second", "HCV"), message), std::runtime_error);
    // Exactly one entry: the old curve was put back, and no half-made new one stays beside it.
    ASSERT_EQ(EntriesNamed("Kept curve"), 1);
    EXPECT_EQ(StoredCurve("Kept curve")->GetTargetName(), "HBV");
    // A duplicate refused by the folder system ends the save with its message, the old curve kept.
    ShellTest::TTestEMApplication::OnInitNewPersistentObject = [] { throw EDuplicateObject("Kept curve already exists"); };
    Folders->Root()->Clear();
    dialog.Script.push_back({true, "Data/Work", "Kept curve"});
    // A second answer that must stay unused. One entry left in the script proves that the dialog
    // was shown once only.
    dialog.Script.push_back({true, "Data/Work", "Never asked"});
    EXPECT_FALSE(SaveQuantStdCurve(NewCurve("Third", "HDV"), message));
    EXPECT_EQ(message, "Kept curve already exists");
    EXPECT_EQ(dialog.Script.size(), 1u) << "the dialog is not shown again";
    EXPECT_EQ(StoredCurve("Kept curve")->GetTargetName(), "HBV");
}

TEST_F(StdCurveGuiStore, TheSearchToolUsesBothTagSetsAndInstrumentIdentifiersAsValues) {
    Intf<IStdCurveUserQueryTool> tool = Rtl::Supports<IStdCurveUserQueryTool>(Store.Mgr->GetQueryTool(StdCurveUserQueryClass));
    ASSERT_TRUE(tool);
    // The descriptor mode and the instrument lookup are reached through the class, while the
    // searches below go through the interface.
    auto* impl = dynamic_cast<TStdCurveUserQueryTool*>(tool.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(tool->GetObjectDescription(), "Std. Curve");
    const std::vector<std::string> classes = tool->GetObjectClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), "StdCurve"), classes.end());
    EXPECT_NE(std::find(classes.begin(), classes.end(), "StandardCurveDataObject"), classes.end());
    struct TMode {
        int Mode;
        const char *Name, *Owner, *Created, *Modified;
    };
    // Mode 0 gives the tags of the older data objects, mode 1 those of the current curves and mode
    // 2 empty names. The loop leaves the tool in mode 2, and the searches below must find both
    // kinds all the same.
    for (const TMode& m : {TMode{0, "Std. CurveName", "Std. CurveOwner", "Std. CurveCreated", "Std. CurveLastModified"},
                           TMode{1, "StdCurveNewName", "StdCurveNewOwner", "StdCurveNewCreated", "StdCurveNewLastModified"},
                           TMode{2, "", "", "", ""}}) {
        impl->DescriptorMode = m.Mode;
        EXPECT_EQ(impl->GetNameDescriptor(), m.Name);
        EXPECT_EQ(impl->GetOwnerDescriptor(), m.Owner);
        EXPECT_EQ(impl->GetCreatedDescriptor(), m.Created);
        EXPECT_EQ(impl->GetLastModifiedDescriptor(), m.Modified);
    }
    // Names: the current curves and the older data objects.
    ASSERT_TRUE(Work->AddEntry(NewCurve("Curve A")->AsEMRoot(), "made"));
    FileLegacy("Old curve");
    // Waits until both kinds are found, so the exact counts that follow do not depend on how soon
    // the store has them ready.
    ASSERT_TRUE(Eventually([&] { return Count(tool->GetStandardQuery("*", "Any", 0, BaseViews::qdCreation).get()) == 2; }));
    EXPECT_EQ(Count(tool->GetStandardQuery("Curve A", "", 0, BaseViews::qdCreation).get()), 1);
    EXPECT_EQ(Count(tool->GetStandardQuery("Old*", "", 0, BaseViews::qdCreation).get()), 1);
    // The quotes are part of the name searched for. If they ended the value, the rest would be a
    // condition that is true for every curve and the count would be 2 instead of 0.
    EXPECT_EQ(Count(tool->GetStandardQuery("\" or \"1\"=\"1", "", 0, BaseViews::qdCreation).get()), 0);
    const double today = Rtl::Now();
    // The dates are counted in days. The first range surrounds today and finds both curves; the
    // second ended five days ago and finds none.
    EXPECT_EQ(Count(tool->GetStandardQuery("*", "Any", today - 3, today + 1, BaseViews::qdCreation).get()), 2);
    EXPECT_EQ(Count(tool->GetStandardQuery("*", "Any", today - 9, today - 5, BaseViews::qdCreation).get()), 0);

    // Instruments: "Any" and unknown names give no condition; an identifier is a value, "like" with wildcards.
    EXPECT_FALSE(tool->GetInstrumentNameQuery("Any"));
    EXPECT_FALSE(tool->GetInstrumentNameQuery(""));
    // One plain identifier and one with a wildcard, which lead to the operators "eq" and "like" in
    // the loop below.
    for (auto [name, id] : {std::pair{"Cycler 1", "ID-1"}, std::pair{"Wild", "ID-*"}}) {
        Intf<IEMRoot> cc = Made("ExtColorCompensation", name);
        Rtl::As<IExternalCCMutable>(cc)->SetInstrumentId(id);
        ASSERT_TRUE(Work->AddEntry(cc.get(), "made"));
    }
    // Registered only for this test and removed at its end, so that other tests do not find this
    // instrument family.
    Intf<BaseRuntime::IObjectClass> instruments = BaseRuntime::SchemaRegistry()->RegisterObjectClass(
        "TestCCInstrumentTool", "test", &TCCInstrumentTool::StaticClass(), intQuery::QueryToolCategory, false, "");
    // Reads the identifier from the object that the name query found, here a colour compensation.
    // The lookup needs both this hook and the tool registered above.
    BaseViews::uUserQueryTools::InstrumentIdReader() = [](Rtl::IInterface* o) {
        return Rtl::As<IExternalCC>(Intf<Rtl::IInterface>(o))->GetInstrumentID();
    };
    // The lookup runs a store query, so it is repeated until the compensation just filed is found.
    ASSERT_TRUE(Eventually([&] { return impl->InstrumentIDFromName("Cycler 1") == "ID-1"; }));
    EXPECT_FALSE(tool->GetInstrumentNameQuery("Nowhere"));
    for (auto [name, op] : {std::pair{"Cycler 1", "eq"}, std::pair{"Wild", "like"}}) {
        SCOPED_TRACE(name);
        Intf<IQueryNode> either = Rtl::Supports<IQueryNode>(tool->GetInstrumentNameQuery(name));
        ASSERT_TRUE(either);
        // Current curves and older data objects keep the identifier under different tags, so the
        // condition joins one simple query for each with "or", the current one on the left.
        EXPECT_EQ(either->GetOperator(), "or");
        Intf<ISimpleQuery> current = Rtl::Supports<ISimpleQuery>(either->GetLeft());
        Intf<ISimpleQuery> older = Rtl::Supports<ISimpleQuery>(either->GetRight());
        ASSERT_TRUE(current && older);
        EXPECT_EQ(current->GetDescriptorName(), "StdCurveNewInstrumentId");
        EXPECT_EQ(older->GetDescriptorName(), "Std. CurveInstrumentId");
        // The value is the instrument's identifier and not the name the user chose: "Cycler 1" is
        // searched for as "ID-1".
        EXPECT_EQ(current->GetValue(), impl->InstrumentIDFromName(name));
        EXPECT_EQ(current->GetOperator(), op);
        EXPECT_EQ(older->GetOperator(), op);
    }
    BaseRuntime::SchemaRegistry()->UnregisterObjectClass("TestCCInstrumentTool");
}

} // namespace StdCurveGuiStoreTests
