// Stored standard curves on a Vantor4 daemon in the test's process (store database in a temporary folder,
// 127.0.0.1): a current curve and an older data object filed, found by the standard-curve query in both of its
// branches (target names and wave lengths as query values: a name with quotes and operator words finds only its
// curve) and loaded again equal through another client's session.

#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "analysis/quantification/quant/impStdCurveQuery.h"
#include "analysis/quantification/quant/impZDStdCurve.h"
#include "model/impDUDuvModel.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"

#include <gtest/gtest.h>

#include <set>

namespace StdCurveStoreTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

class StdCurveStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Work = Store.Folder("Data/Work");
        ASSERT_TRUE(Work);
    }
    void TearDown() override {
        Store.CloseOthers();
        Keep.clear();
        Work = nullptr;
        Store.Stop();
    }
    Intf<IChannel> Channel(std::uint32_t emission, std::uint32_t excitation) {
        Intf<IChannel> channel = Rtl::As<IChannel>(Made("Channel"));
        channel->SetEmissionWL(emission);
        channel->SetExcitationWL(excitation);
        return channel;
    }
    Intf<IEMRoot> Made(const std::string& classId, const std::string& name = "") {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, name);
        Keep.push_back(root);
        return root;
    }
    // A valid current curve of three standards of the target, on the numerator channel, filed.
    TStdCurve* FiledCurve(const std::string& name, const std::string& target, std::uint32_t emission) {
        Intf<IEMRoot> root = Made("StdCurve", name);
        auto* curve = dynamic_cast<TStdCurve*>(root->GetObject());
        Intf<IEMList> list = Rtl::As<IEMList>(Made("EMList"));
        std::int32_t i = 0;
        for (auto [conc, cp] : {std::pair{100.0, 30.0}, {1000.0, 26.7}, {10000.0, 23.4}}) {
            auto* s = Rtl::New<TStdCurveSampleSource>(pdcPositive, conc, cp, target, "S" + std::to_string(i),
                                                      "A" + std::to_string(i + 1), i, true, true);
            list->Add(s->AsEMRoot(), false);
            ++i;
        }
        curve->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
        curve->GetExternalStandard()->SetNumerator(Channel(emission, 470).get());
        curve->GetExternalStandard()->SetSourceExpName("Run of " + name);
        EXPECT_TRUE(curve->GetIsValid());
        EXPECT_TRUE(Work->AddEntry(root.get(), "made"));
        return curve;
    }
    Intf<IStdCurveQueryTool> Tool() { return Rtl::As<IStdCurveQueryTool>(Store.Mgr->GetQueryTool("StdCurveQuery")); }
    static std::set<std::string> Names(const Intf<IQueryResults>& results) {
        std::set<std::string> names;
        for (std::int32_t i = 0; results && i < results->GetCount(); ++i) names.insert(results->GetItems(i)->GetName());
        return names;
    }
    // The experiment as another client's session loads it from the server.
    Intf<IEMRoot> LoadStored(const std::string& uid) {
        return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(uid));
    }
    ModelTest::TStoreHarness Store;
    Intf<IFolder> Work;
    std::vector<Intf<IEMRoot>> Keep;
};

TEST_F(StdCurveStore, CurvesAreFiledFoundByBothBranchesAndLoadedAgainEqual) {
    const std::string odd = "HBV \" or \"1\"=\"1 and <x>";
    TStdCurve* wanted = FiledCurve("Odd target", odd, 510);
    FiledCurve("Other target", "HCV", 510);
    FiledCurve("Other channel", odd, 560);
    // An older curve in a data object, non-linear, on the same channel.
    auto* legacy = dynamic_cast<TEMQuantStdCurve*>(Made("QuantStdCurve")->GetObject());
    for (auto [conc, cp] : {std::pair{10.0, 33.0}, {100.0, 29.7}, {1000.0, 26.4}}) legacy->AddSample(conc, cp);
    legacy->AssignSampleInformation("Old run", nullptr, {"a", "b", "c"}, {"A1", "A2", "A3"}, Channel(510, 470).get(),
                                    nullptr, "LC-1", "", "", "", "", 0);
    Intf<IEMRoot> dataRoot = Made("StandardCurveDataObject", "Old curve");
    dynamic_cast<TZDStdCurveDataObj*>(dataRoot->GetObject())->SetStdCurve(static_cast<IZDStdCurve*>(legacy));
    ASSERT_TRUE(Work->AddEntry(dataRoot.get(), "made"));

    Intf<IChannel> numerator = Channel(510, 470);
    // With the target name: the new branch alone, the name a value; only the curve of that name and channel.
    Intf<IQueryResults> byTarget = Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, false, odd, true);
    EXPECT_EQ(Names(byTarget), std::set<std::string>{"Odd target"});
    EXPECT_TRUE(Names(Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, false, "HBV", true)).empty());
    // Without it: both branches, the older non-linear curve too; a range that holds the old concentrations.
    EXPECT_EQ(Names(Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, false, 0, 0, true)),
              (std::set<std::string>{"Odd target", "Other target", "Old curve"}));
    EXPECT_EQ(Names(Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, false, 50, 500, true)),
              (std::set<std::string>{"Odd target", "Other target", "Old curve"}));
    EXPECT_EQ(Names(Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, false, 2e4, 5e4, true)),
              std::set<std::string>{});
    // Linear only: none of them; with colour compensation: none either.
    EXPECT_TRUE(Names(Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, true, 0, 0, true)).empty());
    EXPECT_TRUE(Names(Tool()->ExecuteStdCurveQuery(true, numerator.get(), nullptr, false, 0, 0, true)).empty());
    // Every result is of the two curve classes.
    Intf<IQueryResults> all = Tool()->ExecuteStdCurveQuery(false, numerator.get(), nullptr, false, 0, 0, true);
    for (std::int32_t i = 0; i < all->GetCount(); ++i) {
        const std::string cls = all->GetItems(i)->GetObjClass();
        EXPECT_TRUE(cls == "StdCurve" || cls == "StandardCurveDataObject") << cls;
    }

    // Loaded again through another session: the same curve.
    ASSERT_EQ(byTarget->GetCount(), 1);
    Intf<IEMRoot> loadedRoot = LoadStored(byTarget->GetItems(0)->GetObjectId());
    auto* loaded = loadedRoot ? dynamic_cast<TStdCurve*>(loadedRoot->GetObject()) : nullptr;
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, wanted);
    EXPECT_EQ(loaded->GetTargetName(), odd);
    EXPECT_EQ(loaded->GetSampleCount(), 3);
    EXPECT_EQ(loaded->GetState(), scsValid);
    EXPECT_EQ(loaded->GetExternalStandard()->GetSourceExpName(), "Run of Odd target");
    EXPECT_EQ(loaded->GetExternalStandard()->GetNumerator()->GetEmissionWL(), 510u);
    EXPECT_NEAR(loaded->GetSlope(), wanted->GetSlope(), 1e-12);
    EXPECT_TRUE(loaded->Equals(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(wanted->AsEMRoot())).get()));
}

} // namespace StdCurveStoreTests
