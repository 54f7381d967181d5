// Instrument logs and instruments stored on a Vantor4 daemon in this process, over a store database in a
// temporary folder, reached through the database adapter on 127.0.0.1: an operation log whose items carry
// communication logs of 1,000 entries comes back equal, and the family's query tool finds stored instruments by
// name and id with values that only ever match themselves. (The tests' own small persistence manager forwards
// queries and loads to the adapter, as the persistence manager does.)

#include "instrument/tests/InstrumentFamily.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/testsupport/AdapterStoreTest.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/uZDXML.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace InstrumentStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace DeviceModel::impZDInstrument;
using namespace InstrumentFamily;
using Rtl::IInterface;
using Rtl::Intf;

class InstrumentStore : public PersistenceTest::AdapterStoreTest {
protected:
    void SetUp() override {
        PersistenceTest::AdapterStoreTest::SetUp();
        Service = Rtl::Supports<IEMExpModelService>(ModelService);
        ASSERT_TRUE(Service);
    }
    void TearDown() override {
        Service = nullptr;
        PersistenceTest::AdapterStoreTest::TearDown();
    }
    // Saved under a new id, then told so (the persistence manager's part when it runs).
    void Save(IInterface* obj) {
        SaveNew(obj);
        if (Intf<IPersistenceNotifiee> notifiee = Rtl::Supports<IPersistenceNotifiee>(Intf<IInterface>(obj)))
            notifiee->DB_AfterSave(static_cast<IPersistenceMgr*>(Mgr.get()));
    }

    Intf<IEMExpModelService> Service;
};

TEST_F(InstrumentStore, AnOperationLogWithItsCommunicationLogsComesBackEqual) {
    Intf<IEMRoot> made = Service->CreateObject("TnTestOperationLog", nullptr, "Instrument 7 operations");
    Intf<IEMOperationLog> log = Rtl::As<IEMOperationLog>(made);
    constexpr int Entries = 1000;
    for (int run = 0; run < 3; ++run) {
        Intf<IEMOperationLogItem> item = log->Append(true);
        item->SetExperimentName("Run " + std::to_string(run));
        item->SetExperimentObjectId("EXP-" + std::to_string(run));
        item->SetSamples(32 + run);
        item->SetUser("ann");
        Intf<IEMCommLog> comm = item->GetCommLog();
        ASSERT_TRUE(comm);
        comm->InitTimingData({1000, 46000.5 + run});
        auto* commLog = dynamic_cast<TFamilyCommLog*>(Rtl::As<IEMRoot>(comm)->GetObject());
        for (int i = 0; i < Entries; ++i) {
            comm->StartWriting();
            auto* record = static_cast<TFamilyCommRecord*>(comm->Add());
            record->Init(commLog->GetLogData(), commLog->ElapsedMilliSeconds(1000 + i * 1000000LL),
                         i % 2 ? csInstrument : csComputer);
            record->Code = i * 7 + run;
            record->Text = "CMD " + std::to_string(i) + (i % 3 ? "" : std::string(40, 'x'));
            comm->StopWriting();
        }
        // The first run's log was read from version-1 data: the save makes it current.
        if (run == 0) comm->SetUpgradingFromVersion1(true);
        log->Deactivate();
    }
    Save(made.get());
    EXPECT_FALSE(log->GetItems(0)->GetCommLog()->GetUpgradingFromVersion1());

    const std::string uid = Rtl::As<IEMPersistent>(made)->GetUID();
    Intf<IBasePersistenceCapable> loaded = Mgr->Db->LoadObject(uid, -1);
    ASSERT_TRUE(loaded);
    Intf<IEMOperationLog> copy = Rtl::Supports<IEMOperationLog>(loaded);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, log);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(copy)->GetName(), "Instrument 7 operations");
    ASSERT_EQ(copy->GetCount(), 3);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Intf<IEMOperationLogItem> a = log->GetItems(run), b = copy->GetItems(run);
        EXPECT_EQ(b->GetExperimentName(), a->GetExperimentName());
        EXPECT_EQ(b->GetExperimentObjectId(), a->GetExperimentObjectId());
        EXPECT_EQ(b->GetSamples(), 32 + run);
        EXPECT_EQ(b->GetUser(), "ann");
        EXPECT_EQ(b->GetDateTime()->AsISO8601(true), a->GetDateTime()->AsISO8601(true));
        Intf<IEMCommLog> ca = a->GetCommLog(), cb = b->GetCommLog();
        ASSERT_EQ(cb->GetCount(), Entries);
        EXPECT_EQ(cb->GetItemClass(), &TFamilyCommRecord::StaticClass());
        EXPECT_TRUE(cb->GetRelativeTimeStamps());
        EXPECT_DOUBLE_EQ(cb->GetStartTime(), 46000.5 + run);
        EXPECT_FALSE(cb->GetUpgradingFromVersion1());
        int differing = 0;
        for (int i = 0; i < Entries; ++i) {
            auto* x = static_cast<TFamilyCommRecord*>(ca->GetItems(i));
            auto* y = static_cast<TFamilyCommRecord*>(cb->GetItems(i));
            if (x->DateTime != y->DateTime || x->Sender != y->Sender || x->Code != y->Code || x->Text != y->Text) ++differing;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(static_cast<TFamilyCommRecord*>(cb->GetItems(999))->GetSender(), "IN");
        EXPECT_DOUBLE_EQ(cb->GetItems(1)->DateTime, 1.0); // one million counts of a nanosecond counter
    }
    EXPECT_FALSE(copy->GetIsActive());
}

TEST_F(InstrumentStore, TheQueryToolFindsInstrumentsByNameAndIdAsValuesOnly) {
    const std::string hostile = "x' OR '1'='1";
    const std::string quoted = "Quote \"7\" <b> & *star";
    const std::pair<std::string, std::string> rows[] = {
        {"Lab A", "ID-1"}, {"Lab B", "ID-2"}, {hostile, "ID-3"}, {quoted, "ID-4*"}};
    std::vector<std::string> uids;
    for (const auto& [name, id] : rows) {
        Intf<IEMRoot> made = Service->CreateObject("TnTestInstrument", nullptr, name);
        dynamic_cast<TFamilyInstrument*>(made->GetObject())->InstrumentId = id;
        Save(made.get());
        uids.push_back(Rtl::As<IEMPersistent>(made)->GetUID());
    }
    Intf<IExpModelInstrumentQueryTool> tool = Rtl::As<IExpModelInstrumentQueryTool>(Mgr->GetQueryTool("TnTestInstrumentQuery"));
    auto count = [](const Intf<IQueryResults>& r) { return r ? r->GetCount() : -1; };
    ASSERT_TRUE(Eventually([&] { return count(tool->ExecuteInstrumentNameQuery("*")) == 4; }));

    const struct {
        std::string Name;
        std::vector<int> Found;
    } byName[] = {{"Lab A", {0}},   {"Lab*", {0, 1}},   {hostile, {2}}, {quoted, {3}},
                  {"Lab C", {}},    {"x'*", {2}},       {"*", {0, 1, 2, 3}},
                  {"x</value></eq><like><tag>TnTestInstrumentName</tag><value>*", {}}};
    for (const auto& q : byName) {
        SCOPED_TRACE(q.Name);
        Intf<IQueryResults> r = tool->ExecuteInstrumentNameQuery(q.Name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetCount(), static_cast<std::int32_t>(q.Found.size()));
        for (int i : q.Found) EXPECT_TRUE(r->Contains(uids[static_cast<std::size_t>(i)]));
    }
    EXPECT_FALSE(tool->ExecuteInstrumentNameQuery("Any"));
    EXPECT_FALSE(tool->ExecuteInstrumentNameQuery(""));
    EXPECT_FALSE(tool->ExecuteInstrumentIDQuery("Any"));
    EXPECT_EQ(count(tool->ExecuteInstrumentIDQuery("ID-2")), 1);
    EXPECT_TRUE(tool->ExecuteInstrumentIDQuery("ID-2")->Contains(uids[1]));
    EXPECT_EQ(count(tool->ExecuteInstrumentIDQuery("ID-*")), 4); // a pattern for ids too
    EXPECT_EQ(count(tool->ExecuteInstrumentIDQuery("ID-4*")), 1);
    // Nothing the values held changed the store.
    EXPECT_EQ(count(tool->ExecuteInstrumentNameQuery("*")), 4);

    // The descriptors: the base's, and below version 1 the name and id tags.
    auto* impl = dynamic_cast<TFamilyInstrumentQueryTool*>(tool.get());
    ASSERT_NE(impl, nullptr);
    TInterfaceDynArray current, later;
    std::vector<std::string> names;
    impl->GetDescriptors(0, current, names);
    impl->GetDescriptors(1, later, names);
    ASSERT_EQ(current.size(), later.size() + 2);
    Intf<IQueryObjectDescriptor> nameTag = Rtl::As<IQueryObjectDescriptor>(current[later.size()]);
    Intf<IQueryObjectDescriptor> idTag = Rtl::As<IQueryObjectDescriptor>(current[later.size() + 1]);
    EXPECT_EQ(nameTag->GetName(), "TnTestInstrumentName");
    EXPECT_EQ(idTag->GetName(), "TnTestInstrumentId");
    EXPECT_EQ(idTag->GetValueType(), qtString);
    ASSERT_EQ(idTag->GetItemCount(), 2);
    EXPECT_EQ(idTag->GetItems(1)->GetValue(), "InstrumentId");

    // Without a persistence manager nothing is asked.
    Intf<IExpModelInstrumentQueryTool> lone(static_cast<IExpModelInstrumentQueryTool*>(Rtl::New<TFamilyInstrumentQueryTool>()));
    EXPECT_EQ(TnTest::ErrorNoOf([&] { lone->ExecuteInstrumentNameQuery("Lab A"); }), 1811);
}

} // namespace InstrumentStoreTests
