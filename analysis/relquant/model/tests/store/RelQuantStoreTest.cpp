// An external reference experiment on a real store: a plate experiment filed on a Vantor4 daemon in the test's
// process, loaded back by another session and wrapped by the relative quantification's data source, whose own
// subset "RelQuant Samples" holds the chosen reference samples, streamed in both versions.

#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/samples/impEMExperiment.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/uZDXML.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <string>

namespace RelQuantStoreTests {

using namespace BaseModel;
using namespace BaseStore;
using namespace RelQuantModel;
using Rtl::Intf;

// The sample positions of a subset's samples (the list's own position answers are its indices).
std::vector<std::int32_t> PositionsOf(ISampleSubset* subset) {
    // The positions come in list order, and the tests compare them with ordered vectors, so a
    // changed order fails as well as a changed set.
    std::vector<std::int32_t> positions;
    Intf<IEMList> list = Rtl::As<IEMList>(subset->GetSampleList());
    for (std::int32_t i = 0; i < list->GetCount(); ++i) positions.push_back(Rtl::As<IEMSample>(list->GetItems(i))->GetPosition());
    return positions;
}

// Runs each test against a started store with a logged-in admin. SetUp puts the plate model into
// the configuration folder before Start is given the same package name, and a fatal failure there
// keeps the test body from running.
class RelQuantStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The package is this executable's own: its class is named so that the link keeps it.
        ASSERT_NE(&TRelQuantExpDataSource::StaticClass(), nullptr);
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
    }
    void TearDown() override {
        // The experiments and wrappers are let go while the store is still running; left to the
        // member destructors they would outlive Stop.
        Kept.clear();
        Store.Stop();
    }
    ModelTest::TStoreHarness Store;
    // Holds a reference to the objects a test makes, so that they live until TearDown and not just
    // to the end of a local variable.
    std::vector<Intf<IEMRoot>> Kept;
};

// Takes one experiment through three stages: filed and loaded by a second session, wrapped
// together with a chosen subset, then the wrapper written to XML and read back over the loaded
// experiment.
TEST_F(RelQuantStore, ALoadedReferenceExperimentIsWrappedWithItsReferenceSamples) {
    Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Reference plate", "SYBR", 40);
    Kept.push_back(root);
    Rtl::As<IEMExperiment>(root)->SetisInitialized(true);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    Intf<IEMRoot> loaded = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(root)->GetUID()));
    ASSERT_TRUE(loaded);
    // A different pointer shows that the second session built its own object and did not hand back
    // the one still held in memory.
    ASSERT_NE(loaded.get(), root.get());
    Kept.push_back(loaded);
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(loaded);
    Intf<ISampleSubsetList> subsets = Rtl::As<ISampleSubsetList>(data->GetSubsets());
    Intf<ISampleSubset> chosen = subsets->AddNewItem("References", true, true, false);
    // The positions have gaps, so they cannot be mistaken for list indices: an answer of 0, 1, 2
    // would fail the comparisons below.
    for (std::int32_t position : {3, 10, 40}) chosen->AddSample(position, false);

    Intf<IEMRoot> wrapperRoot = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExpDataSource", nullptr, "");
    Kept.push_back(wrapperRoot);
    Rtl::As<IRelQuantExpDataSource>(wrapperRoot)->Initialize(data.get(), chosen.get());
    Intf<IExperimentDataSource> wrapper = Rtl::As<IExperimentDataSource>(wrapperRoot);
    // Compares pointers: the wrapper must hand out the run of the wrapped experiment itself, and a
    // copy with equal contents would fail.
    EXPECT_EQ(wrapper->GetRun().get(), data->GetRun().get());
    // The expected UID is that of the experiment first filed, so this also checks that the UID
    // survived storing and loading.
    EXPECT_EQ(Rtl::As<IExperimentDataSourceInfo>(wrapperRoot)->GetUID(), Rtl::As<IEMPersistent>(root)->GetUID());
    EXPECT_EQ(Rtl::As<IExperimentDataSourceInfo>(wrapperRoot)->GetName(), "Reference plate");
    Intf<IEMList> own = wrapper->GetSubsets();
    ASSERT_EQ(own->GetCount(), 1);
    Intf<ISampleSubset> mine = Rtl::As<ISampleSubset>(own->GetItems(0));
    EXPECT_EQ(Rtl::As<IEMNamedObject>(mine)->GetName(), "RelQuant Samples");
    // The chosen subset is read again after wrapping, to see that its samples were not moved out
    // of it into the wrapper's own subset.
    ASSERT_EQ(PositionsOf(chosen.get()), (std::vector<std::int32_t>{3, 10, 40}));
    EXPECT_EQ(PositionsOf(mine.get()), (std::vector<std::int32_t>{3, 10, 40}));

    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(wrapperRoot.get(), false, true, false, 0);
    std::string v1 = xml;
    // Makes the version 1 text from the version 2 text: the quoted list name is 12 characters long
    // and the version attribute 11. Should either be absent, find gives npos and replace throws,
    // so the test cannot quietly read the same version twice.
    v1.replace(v1.find("\"SubsetList\""), 12, "\"Samples\"");
    v1.replace(v1.find("version=\"2\""), 11, "version=\"1\"");
    for (const std::string& text : {xml, v1}) {
        Intf<IEMRoot> back = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExpDataSource", nullptr, "");
        Kept.push_back(back);
        BaseStore::uZDXML::XMLStringToObject(text, back.get(), dynamic_cast<Rtl::TObject*>(loaded->GetObject()), true,
                                             false, true);
        Intf<IEMList> subsetsBack = Rtl::As<IExperimentDataSource>(back)->GetSubsets();
        ASSERT_EQ(subsetsBack->GetCount(), 1) << text;
        EXPECT_EQ(PositionsOf(Rtl::As<ISampleSubset>(subsetsBack->GetItems(0)).get()),
                  (std::vector<std::int32_t>{3, 10, 40}));
        // Both versions must lead back to the run of the loaded experiment that was passed to the
        // reader, not to another run with equal contents.
        EXPECT_EQ(Rtl::As<IExperimentDataSource>(back)->GetRun().get(), data->GetRun().get());
    }
}

// Efficiencies and target types edited on a plate experiment's wells go to the wells of the same target and
// channel, walked with and without the table's index alike, and come back from the store as they were left.
TEST_F(RelQuantStore, PerTargetValuesFollowOnAPlateAndComeBackFromTheStore) {
    RegisterRelQuantProperties();
    // Undoes the registration and the static index switch on every way out of the test, including
    // the early return of a failed ASSERT. The second pass leaves the switch off, which would
    // otherwise carry over to later tests in the process.
    struct TUnregister {
        ~TUnregister() {
            UnregisterRelQuantProperties();
            TSampleInfoList::SetWalkIndexUsed(true);
        }
    } unregister;
    const auto prop = [](IExperimentDataSource* data, std::int32_t well, const char* type, std::int32_t channel) {
        return data->GetAnlsAndSampleInfo()->GetSampleInfo(well)->PropertyByType(type, channel);
    };
    // One list of 96 values for each pass: seen[0] with the index, seen[1] without it.
    std::vector<std::vector<std::string>> seen;
    Intf<IEMRoot> last;
    // Each pass makes a fresh experiment and repeats the same edits in the same order, so the two
    // lists can differ only through the way the wells are walked.
    for (bool indexed : {true, false}) {
        TSampleInfoList::SetWalkIndexUsed(indexed);
        Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Efficiency plate", "SYBR", 40);
        Kept.push_back(root);
        Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(root);
        ASSERT_GE(data->GetAnlsAndSampleInfo()->GetSampleInfoCount(), 96);
        // The remainder by 3 picks the target: 0, 3, ... 93 are GAPDH, 1, 4, ... 94 are ACTB, and
        // 2, 5, ... 95 stay without a name.
        for (std::int32_t well = 0; well < 96; ++well)
            if (well % 3 != 2) prop(data.get(), well, "Target Name", 0)->SetAsString(well % 3 == 0 ? "GAPDH" : "ACTB");
        // One well of each target is edited: 30 % 3 is 0, so the efficiency belongs to GAPDH; 31 %
        // 3 is 1, so the target type belongs to ACTB.
        prop(data.get(), 30, "Efficiency", 0)->SetAsString("1.85");
        prop(data.get(), 31, "Target Type", 0)->SetAsString("Reference");
        // A new well of a known target takes its values; an emptied name brings the efficiency back to 2.
        prop(data.get(), 95, "Target Name", 0)->SetAsString("GAPDH");
        // This has to come after the efficiency edit: well 0 was GAPDH then and had followed well
        // 30 to 1.85, so a 2.00 here can only come from emptying the name.
        prop(data.get(), 0, "Target Name", 0)->SetAsString("");
        std::vector<std::string> values;
        for (std::int32_t well = 0; well < 96; ++well)
            values.push_back(prop(data.get(), well, "Efficiency", 0)->GetAsString() + "/" +
                             prop(data.get(), well, "Target Type", 0)->GetAsString());
        // Well 3 shares GAPDH with well 30 and takes its efficiency, but not the type set for
        // ACTB. Well 4 is the reverse case, and the unnamed well 2 must keep both defaults.
        EXPECT_EQ(values[3], "1.85/Unassigned");
        EXPECT_EQ(values[95], "1.85/Unassigned");
        EXPECT_EQ(values[0], "2.00/Unassigned");
        EXPECT_EQ(values[4], "2.00/Reference");
        EXPECT_EQ(values[2], "2.00/Unassigned");
        seen.push_back(values);
        last = root;
    }
    // Compares all 96 wells of both passes, which covers the wells that the five checks above do
    // not look at.
    EXPECT_EQ(seen[0], seen[1]);

    // The experiment filed is that of the second pass, which is why the loaded values are compared
    // with seen[1].
    Rtl::As<IEMExperiment>(last)->SetisInitialized(true);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(last.get(), "made"));
    Intf<IEMRoot> loaded = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(last)->GetUID()));
    ASSERT_TRUE(loaded);
    Kept.push_back(loaded);
    Intf<IExperimentDataSource> back = Rtl::As<IExperimentDataSource>(loaded);
    for (std::int32_t well = 0; well < 96; ++well)
        EXPECT_EQ(prop(back.get(), well, "Efficiency", 0)->GetAsString() + "/" +
                      prop(back.get(), well, "Target Type", 0)->GetAsString(),
                  seen[1][static_cast<std::size_t>(well)])
            << well;
}

} // namespace RelQuantStoreTests
