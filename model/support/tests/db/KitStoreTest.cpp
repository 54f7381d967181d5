// Kits on a real store (a Vantor4 daemon in the test's process): the macro owner and revision of experiments made
// from a stored kit, and the stored colour compensation of the instrument with the latest run date.
#include "model/support/tests/PolicyFamily.h"

#include "model/support/impExperimentKit.h"

#include "model/intExpModelQuery.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace KitStoreTests {

using namespace PolicyFamily;
using namespace BaseModelSupport;

template <class F>
bool Eventually(F condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

class KitStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
    }
    void TearDown() override { Store.Stop(); }
    Intf<IEMPersistent> NewColorComp(const std::string& ccId, double runDate) {
        auto made = Rtl::As<IEMPersistent>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr,
                                                                                      "CC " + std::to_string(runDate)));
        Rtl::As<IExternalCCMutable>(made)->SetInstrumentId("INSTR-1");
        Rtl::As<IExternalCCMutable>(made)->SetChemistryTag("SYBR");
        Rtl::As<IExternalCCMutable>(made)->SetRunDate(runDate);
        Rtl::As<IExternalCC>(made)->SetColorCompID(ccId);
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(made).get(), "calibrated"));
        return made;
    }
    ModelTest::TStoreHarness Store;
};

TEST_F(KitStore, AStoredKitNamesItsRevisionAndItsOwnerInTheExperiment) {
    Intf<IEMRoot> model = intDUDuvModelSvc::ExpModel()->CreateObject("PolExperiment", nullptr, "Study");
    auto kit = Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, ""));
    auto* object = dynamic_cast<TEMExperimentKit*>(Rtl::As<IEMRoot>(kit)->GetObject());
    object->Assign(dynamic_cast<Rtl::TPersistent*>(model->GetObject()));
    object->SetName("Kit 7");
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(kit).get(), "kit made"));
    // The kit as the store holds it, with its revision and owner.
    kit = Rtl::As<IEMExperimentKitEx>(Store.Mgr->LoadObject(object->GetUID()));
    object = dynamic_cast<TEMExperimentKit*>(Rtl::As<IEMRoot>(kit)->GetObject());
    // A revision of the store's history (the loaded latest state reports none).
    object->SetRevision(3);
    const std::int64_t revision = object->GetRevision();
    const std::string owner = object->GetOwnerUID();
    ASSERT_FALSE(owner.empty());
    auto security = Rtl::As<ISecurityMgr>(Store.Mgr);
    const std::int32_t index = security->GetUsers()->IndexOfUID(owner);
    ASSERT_GE(index, 0);
    const std::string ownerName = Rtl::As<IEMNamedObject>(security->GetUsers()->GetUsers(index))->GetName();

    Intf<IEMExperiment> made = kit->CreateExperiment();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetMacroName(), "Kit 7 (Revision " + std::to_string(revision) + ")");
    EXPECT_EQ(made->GetMacroOwner(), ownerName);
    EXPECT_FALSE(ownerName.empty());
}

TEST_F(KitStore, TheColorCompensationWithTheLatestRunDateIsFound) {
    NewColorComp("CC-7", 46000.0);
    Intf<IEMPersistent> latest = NewColorComp("CC-7", 46010.0);
    NewColorComp("CC-7", 46005.0);
    NewColorComp("CC-8", 46020.0); // another identifier
    auto tool = Rtl::As<ICCQueryTool>(Store.Mgr->GetQueryTool("CCQuery"));
    std::string error;
    ASSERT_TRUE(Eventually([&] {
        Intf<IQueryResults> r = tool->ExecuteCCQuery("INSTR-1", std::string("CC-7"), error);
        return r && r->GetCount() == 3;
    }));

    Intf<IEMRoot> e = intDUDuvModelSvc::ExpModel()->CreateObject("PolExperiment", nullptr, "Run 1");
    ObjectOf<TPolExperiment>(e)->Run()->UserColorCompID = "CC-7";
    auto kit = Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, "Kit"));
    std::string message = "stale";
    Intf<IExternalCC> found = kit->FindColorCompensation(Rtl::As<IEMExperiment>(e).get(), "INSTR-1", Store.Mgr.get(), message);
    ASSERT_TRUE(found);
    EXPECT_EQ(message, "");
    EXPECT_EQ(found->GetRunDate(), 46010.0);
    EXPECT_EQ(Rtl::As<IEMPersistent>(found)->GetUID(), latest->GetUID());

    Intf<IExternalCC> none = kit->FindColorCompensation(Rtl::As<IEMExperiment>(e).get(), "INSTR-2", Store.Mgr.get(), message);
    EXPECT_FALSE(none);
    EXPECT_EQ(message, "No color compensations found for instrument \"INSTR-2\" with color comp id \"CC-7\"");
}

} // namespace KitStoreTests
