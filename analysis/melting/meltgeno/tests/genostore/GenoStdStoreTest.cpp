// Genotype standards on a Vantor4 daemon in the test's process (store database in a temporary folder,
// 127.0.0.1): a standard made in one experiment is filed in the folder "Melt Standard", found by the standard
// query by channel and colour compensation (standards of other channels and of colour compensation, and entries
// of other classes, left out), loaded through another client's session, applied to a second experiment's analysis,
// and both genotyped experiments come back equal from the server.

#include "analysis/melting/meltgeno/impMeltGenoQuery.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "model/impDUDuvModel.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <set>

namespace GenoStdStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace GroupingModel;
using namespace MeltGenoKit;
using namespace MeltGenoModel;
using Rtl::Intf;

// Takes genotype standards from a calculated analysis through a running store and back, and checks
// what the standard query finds for a channel and for a user. Genotyping makes a plate with its
// analysis, Filed turns a calculated analysis into a stored standard, Tool and Names query, and
// LoadStored reads an object back through another session. The grouping is scripted: each
// algorithm run takes the next entry of the global Typer.Answers, so a test must fill it before
// calling Calculate.
class GenoStdStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Store.NewFolders.Folders.push_back({"Melt Standard", "System Admin", "Data"});
        Store.Start({"KORAL_QualMutDetectService"});
        Bridge = LoadMeltBridge(Store.Framework);
        ASSERT_TRUE(Bridge);
        // Typer is one global for the whole process; the reset drops answers and records left by
        // an earlier test.
        Typer = TTyperScript();
        // While this swap is held, the analyses calculate with the scripted algorithm. Clearing
        // Swaps in TearDown ends it.
        Swaps.push_back(std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm"));
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Standards = Store.Folder("Data/Melt Standard");
        Work = Store.Folder("Data/Work");
        ASSERT_TRUE(Standards);
        ASSERT_TRUE(Work);
    }
    void TearDown() override {
        // Other sessions, kept experiments, folders and the bridge reference are let go before the
        // bridge is reset and the store stopped. Stopping first would leave the fixture holding
        // objects of a store that is gone.
        Store.CloseOthers();
        Swaps.clear();
        Keep.clear();
        Standards = Work = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
    }
    // The returned pointer is borrowed: Keep owns the experiment until TearDown. Since each call
    // appends, Keep.back() is the latest plate, which the first test relies on when it files its
    // experiments.
    TMeltGenoAnalysis* Genotyping(const std::string& name, std::size_t wells) {
        // The parentheses make a vector of that many default wells, each an unknown without a
        // genotype.
        Keep.push_back(NewPlate(std::vector<TWell>(wells), Axis(40, 96, 128), name));
        TMeltGenoAnalysis* a = AddGenotyping(ObjectOf<TKitExperiment>(Keep.back()));
        a->Prepare();
        return a;
    }
    Intf<IGenotypeStdQueryTool> Tool() { return Rtl::As<IGenotypeStdQueryTool>(Store.Mgr->GetQueryTool("GenoQueryTool")); }
    static std::set<std::string> Names(const Intf<IQueryResults>& results) {
        std::set<std::string> names;
        // A null result gives an empty set. Equal names fall together in the set, so a test that
        // cares about duplicates must check GetCount as well.
        for (std::int32_t i = 0; results && i < results->GetCount(); ++i) names.insert(results->GetItems(i)->GetName());
        return names;
    }
    // A standard of the calculated analysis, its record changed as given, filed under the name.
    Intf<IGroupingStandard> Filed(TMeltGenoAnalysis* a, const std::string& name, bool ccUsed, std::uint32_t emission) {
        Intf<IGroupingStandard> standard = a->CreateStandard();
        Rtl::As<IEMNamedObject>(standard)->SetName(name);
        Intf<IExternalStandard> record = Rtl::As<IExternalStandard>(standard);
        record->SetCCUsed(ccUsed);
        // An equal emission leaves the record alone. Otherwise a new numerator channel takes over
        // the old excitation, so that the standard differs in its emission only.
        if (emission != record->GetNumerator()->GetEmissionWL()) {
            Intf<IChannel> channel = Rtl::As<IChannel>(intDUDuvModelSvc::ExpModel()->CreateObject("Channel", nullptr, ""));
            channel->SetEmissionWL(emission);
            channel->SetExcitationWL(record->GetNumerator()->GetExcitationWL());
            record->SetNumerator(channel.get());
        }
        // This is an EXPECT, so a standard that could not be filed is still returned and the test
        // goes on.
        EXPECT_TRUE(Standards->AddEntry(Rtl::As<IEMRoot>(standard).get(), "made"));
        return standard;
    }
    // Goes through another client's session so that the object is read from the server instead of
    // being the one already held here.
    Intf<IEMRoot> LoadStored(const std::string& uid) { return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(uid)); }
    static std::vector<std::string> GroupsOf(TMeltGenoAnalysis* a) {
        std::vector<std::string> r;
        for (std::int32_t i = 0; i < Rtl::As<IEMList>(a->GetSampleList())->GetCount(); ++i)
            r.push_back(a->GetSample(i)->GetGroupName());
        return r;
    }
    // Gives the first analysis, or null when the experiment is not of the kit's class. The pointer
    // is borrowed, so the caller must keep the experiment's reference.
    static TMeltGenoAnalysis* AnalysisOf(IEMRoot* experiment) {
        auto* e = ObjectOf<TKitExperiment>(Intf<IEMRoot>(experiment));
        return e ? ObjectOf<TMeltGenoAnalysis>(e->GetAnalyses()->GetAnalyses(0)) : nullptr;
    }
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    Intf<IFolder> Standards, Work;
    std::vector<Intf<IEMRoot>> Keep;
    std::vector<std::unique_ptr<TAliasSwap>> Swaps;
};

TEST_F(GenoStdStore, AStandardOfOneExperimentIsFoundByChannelAndAppliedToAnotherAndBothComeBackEqual) {
    TMeltGenoAnalysis* first = Genotyping("Run A", 4);
    // Wells 1 to 4 fall into groups 1, 2, 1, 2, and wells 1 and 2, counted from 1, are chosen as
    // standards. The standard therefore has two samples, as checked after loading.
    Typer.Answers = {{{1, 2, 1, 2}, {1, 2}}};
    ASSERT_TRUE((first->Calculate(false), first->GetCalculated()));
    const std::vector<std::string> firstGroups = GroupsOf(first);
    // The three differ from one another in one or two points: "Std CC" in the compensation flag,
    // "Std 560" in the emission. Each query below must therefore pick exactly one.
    Intf<IGroupingStandard> wanted = Filed(first, "Std A", false, 520);
    Filed(first, "Std CC", true, 520);
    Filed(first, "Std 560", false, 560);
    // The experiment holds the run's own standard with the same record: it is no standard of the query.
    ASSERT_TRUE(Work->AddEntry(Keep.back().get(), "genotyped"));
    // Taken before Run B is made, while Keep.back() is still Run A.
    const std::string firstUid = Rtl::As<IFSCapable>(Keep.back())->GetObjectId();

    TMeltGenoAnalysis* second = Genotyping("Run B", 3);
    Intf<IChannel> numerator = second->GetChannelRatio()->GetNumerator();
    ASSERT_FALSE(second->GetChannelRatio()->GetDenominator());
    Intf<IQueryResults> plain = Tool()->ExecuteGenoStdQuery(false, numerator.get(), nullptr);
    EXPECT_EQ(Names(plain), std::set<std::string>{"Std A"});
    EXPECT_EQ(Names(Tool()->ExecuteGenoStdQuery(true, numerator.get(), nullptr)), std::set<std::string>{"Std CC"});
    for (std::int32_t i = 0; plain && i < plain->GetCount(); ++i) EXPECT_EQ(plain->GetItems(i)->GetObjClass(), "GenoStd");

    // Loaded through another session: the same standard, applied to the second run.
    ASSERT_EQ(plain->GetCount(), 1);
    Intf<IEMRoot> loadedRoot = LoadStored(plain->GetItems(0)->GetObjectId());
    Intf<IGroupingStandard> loaded = loadedRoot ? Rtl::Supports<IGroupingStandard>(loadedRoot) : nullptr;
    ASSERT_TRUE(loaded);
    // A different object shows that the standard was really loaded and is not the instance made
    // above.
    EXPECT_NE(Rtl::As<IEMRoot>(loaded).get(), Rtl::As<IEMRoot>(wanted).get());
    ASSERT_EQ(Rtl::As<AnalysisModel::IStandard>(loaded)->GetSampleCount(), 2);
    const TVec back = Rtl::As<IGenotypeStandardSample>(Rtl::As<AnalysisModel::IStandard>(loaded)->GetSample(0))->GetSmoothedMeltingCurve();
    const TVec made = Rtl::As<IGenotypeStandardSample>(Rtl::As<AnalysisModel::IStandard>(wanted)->GetSample(0))->GetSmoothedMeltingCurve();
    ASSERT_EQ(back.size(), made.size());
    ASSERT_FALSE(made.empty());
    // The stored text of a value keeps it to its last digits.
    for (std::size_t k = 0; k < made.size(); ++k) EXPECT_NEAR(back[k], made[k], 1e-12) << k;
    EXPECT_EQ(Rtl::As<IExternalStandard>(loaded)->GetSourceExpName(), "Run A");
    EXPECT_EQ(Rtl::As<IExternalStandard>(loaded)->GetNumerator()->GetEmissionWL(), 520u);
    second->UseStandard(loaded.get());
    ASSERT_EQ(second->GetStandardMode(), smUseExternal);
    // Two algorithm runs take these in turn. The first has two groups, as many as the standard has
    // samples, and the second has three, one for each well. The result must come from the second;
    // the first alone, filled up with 1 for the third well, would give 1, 2, 1.
    Typer.Answers = {{{1, 2}, {}}, {{2, 1, 2}, {}}};
    ASSERT_TRUE((second->Calculate(false), second->GetCalculated()));
    const std::vector<std::string> secondGroups = GroupsOf(second);
    EXPECT_EQ(secondGroups, (std::vector<std::string>{"2", "1", "2"}));
    ASSERT_TRUE(Work->AddEntry(Keep.back().get(), "genotyped"));
    const std::string secondUid = Rtl::As<IFSCapable>(Keep.back())->GetObjectId();

    // Both experiments from the server: their groups, modes and standards as they were.
    Intf<IEMRoot> firstBack = LoadStored(firstUid), secondBack = LoadStored(secondUid);
    TMeltGenoAnalysis* a = AnalysisOf(firstBack.get());
    TMeltGenoAnalysis* b = AnalysisOf(secondBack.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GroupsOf(a), firstGroups);
    EXPECT_EQ(GroupsOf(b), secondGroups);
    EXPECT_EQ(a->GetStandardMode(), smAutoGroup);
    EXPECT_EQ(b->GetStandardMode(), smUseExternal);
    EXPECT_EQ(Rtl::As<AnalysisModel::IStandard>(b->GetStandard())->GetSampleCount(), 2);
    EXPECT_EQ(Rtl::As<IExternalStandard>(b->GetStandard())->GetSourceExpName(), "Run A");
    // "1" is the group of the first well chosen as a standard in Run A, carried through the
    // standard into Run B and the store.
    EXPECT_EQ(b->GetStandard()->GetStdSample(0)->GetGenotype(), "1");
}

TEST_F(GenoStdStore, AUserWhoMayNotReadAStandardDoesNotFindIt) {
    TMeltGenoAnalysis* first = Genotyping("Run A", 4);
    Typer.Answers = {{{1, 2, 1, 2}, {1, 2}}};
    ASSERT_TRUE((first->Calculate(false), first->GetCalculated()));
    Filed(first, "Std A", false, 520);
    Intf<IChannel> numerator = first->GetChannelRatio()->GetNumerator();
    // The administrator finds the standard first, so the empty answer at the end cannot come from
    // a query that matches nothing.
    EXPECT_EQ(Names(Tool()->ExecuteGenoStdQuery(false, numerator.get(), nullptr)), std::set<std::string>{"Std A"});
    // A role that may read its own objects and nothing of the administrators'.
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Store.Mgr);
    auto* manager = dynamic_cast<BaseStore::TSecurityMgr*>(security.get());
    ASSERT_TRUE(manager);
    // Security is off only while the role is added, and is on again before the rights and the user
    // are set up.
    manager->DisableSecurity();
    manager->AddRole("Analyst", false);
    manager->EnableSecurity();
    // Only the rights on owned objects are filled. The standard was filed by the administrator, so
    // they do not reach it for the new user.
    Intf<IEMPolicyEntry> role = security->GetSecurityPolicy()->CreateEntry("Analyst");
    role->GetObjectRights()->GetOwnedRights()->GetActionGroups()->AddActionGroup({atRead, atModify}, "All Objects",
                                                                                 "Object Rights");
    // The changed policy is saved before the user is added and logs in.
    Store.Mgr->SaveObject(security->GetSecurityPolicy().get(), "", false);
    ASSERT_TRUE(security->AddUser("Eve Analyst", "eve", "", "Analyst", {}, false, false));
    Store.Context->Logout();
    Store.LoginAs("eve");
    // Needed before the last check: without a login, an empty answer would say nothing about
    // rights.
    ASSERT_TRUE(Store.Context->GetLoggedIn());
    EXPECT_TRUE(Names(Tool()->ExecuteGenoStdQuery(false, numerator.get(), nullptr)).empty());
}

} // namespace GenoStdStoreTests
