/*
 * Exercises the business rules object against a real database: how it is built from a
 * configuration, what its factories write, how the data cache and the metadata cache behave, and
 * how the instance shared by the process is kept, released and replaced. Tests turn the fixture's
 * database file into a configuration, write entities and links through the rules, and count the
 * resulting rows over the fixture's own connection. XML reaches the metadata cache by way of the
 * xmc_queue table, so a test must wait for that table to drain before it counts index rows or
 * queries the cache.
 */
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/xdmConfiguration.h"
#include "objectserver/store/xdpBusinessRules.h"
#include "objectserver/store/xdpData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;

class xdpBusinessRulesTest : public StoreTest::StoreDatabaseTest {
protected:
    // Names the fixture's own database file, so that what the rules write can be counted through
    // Db().
    std::string Init() const {
        return "<xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() + "</ibx></dbType></xdmInit>";
    }
    // The name is pasted into the SQL as it stands, so pass fixed table names only.
    int Rows(const std::string& table) { return StoreTest::Count(Db(), "select * from " + table); }
    // Polls every 10 ms for at most ten seconds. Running out of time raises no failure here; the
    // counts or queries that follow the call fail instead.
    void WaitIndexed() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && Rows("xmc_queue") > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(xdpBusinessRulesTest, RefusesAMissingOrInvalidConfiguration) {
    try {
        Rtl::New<TxdpBusinessRules>(nullptr);
        // FAIL leaves the test at once, so the invalid configuration below is tried only after the
        // null one has been refused.
        FAIL() << "no exception";
    } catch (const ExdmError& e) {
        EXPECT_NE(std::string(e.Message()).find("TxdpBusinessRules.Create"), std::string::npos) << e.Message();
        EXPECT_NE(std::string(e.Message()).find("NOCONFIGURATION"), std::string::npos) << e.Message();
    }
    // A wrong root element still yields a configuration object. The refusal comes when rules are
    // built on it, which is why only that step stands inside EXPECT_THROW.
    Intf<IxdmConfiguration> bad = CoxdmConfiguration::CreateInstance("<HalvernDaemon/>");
    EXPECT_THROW(Rtl::New<TxdpBusinessRules>(bad.get()), ExdmError);
}

TEST_F(xdpBusinessRulesTest, WiresTheFactoriesAndTellsTheCacheOfXmlData) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    ASSERT_TRUE(configuration->IsValid()) << configuration->Status()->GetMessage();
    Intf<IxdpProxies> rules(Rtl::New<TxdpBusinessRules>(configuration.get()));
    EXPECT_FALSE(rules->IsDataCachingEnabled());
    rules->SetDataCaching(true);
    EXPECT_TRUE(rules->IsDataCachingEnabled());
    rules->SetDataCaching(false);
    EXPECT_EQ(rules->LDataFactory()->LData(dtXML)->DataType(), dtXML);
    EXPECT_TRUE(rules->LEntityFactory()->LEntity(1)->IsIndependent());
    EXPECT_TRUE(rules->LLinkFactory()->LLink(1)->IsDirectional());

    Intf<ItcError> error;
    // The entry goes in before any document is written, so that both documents below are indexed
    // under it.
    rules->XMC()->AddEntry("name", "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>",
                           ctText, error);
    ASSERT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    Intf<IxdmEntity> a, b;
    rules->EntityFactory()->Create(a, "A", error, nullptr, false, StoreTest::Text("<s><name>Ann</name></s>", dtXML).get(), true);
    ASSERT_TRUE(a) << StoreTest::Message(error);
    // B carries no data and so adds nothing to the index; it is there to be the other end of the
    // link.
    rules->EntityFactory()->Create(b, "B", error, nullptr, false, nullptr, true);
    Intf<IxdmLink> link;
    rules->LinkFactory()->Create(link, "L", error, nullptr, false, StoreTest::Text("<l><name>x</name></l>", dtXML).get(), true, "B", "A");
    ASSERT_TRUE(link) << StoreTest::Message(error);
    WaitIndexed();
    // One row for Ann from entity A and one for x from link L, which shows that link data is
    // indexed like entity data.
    EXPECT_EQ(Rows("xmc_text"), 2);

    // Flushing keeps the cache definitions unless asked; the cache works again afterwards.
    rules->FlushDatabase(false);
    // The index tables and the queue are in the list too: work left in the queue would refer to
    // data that is gone.
    for (const char* table : {"link", "entity", "archive", "data", "data_text", "data_binary", "xmc_text", "xmc_numeric",
                              "xmc_datetime", "xmc_queue"})
        EXPECT_EQ(Rows(table), 0) << table;
    EXPECT_EQ(Rows("xml_metadata_cache"), 1);
    EXPECT_TRUE(rules->XMC()->GetEntry("name"));
    // The variable still holds entity A, whose row was flushed; creating A2 replaces that
    // reference.
    rules->EntityFactory()->Create(a, "A2", error, nullptr, false, StoreTest::Text("<s><name>Bo</name></s>", dtXML).get(), true);
    WaitIndexed();
    std::vector<std::string> ids;
    std::string xml;
    bool entity = false;
    // The document says Bo and the query says bo, so the match must not depend on case. Ann's row
    // is gone, which leaves A2 as the one result.
    rules->XMC()->Query("<eq><tag>name</tag><value>bo</value></eq>", true, xml, error, ids, entity);
    EXPECT_EQ(ids, std::vector<std::string>{"A2"}) << StoreTest::Message(error);

    rules->FlushDatabase(true);
    EXPECT_EQ(Rows("xml_metadata_cache"), 0);
    EXPECT_EQ(Rows("entity"), 0);
    EXPECT_FALSE(rules->XMC()->GetEntry("name"));
}

TEST_F(xdpBusinessRulesTest, DataCachingServesDataFromMemory) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    Intf<IxdpProxies> rules(Rtl::New<TxdpBusinessRules>(configuration.get()));
    rules->SetDataCaching(true);
    Intf<ItcError> error;
    Intf<IxdmEntity> e;
    rules->EntityFactory()->Create(e, "C1", error, nullptr, false, StoreTest::Text("cached").get(), true);
    ASSERT_TRUE(e) << StoreTest::Message(error);
    Intf<IxdmEntity> again;
    rules->EntityFactory()->Fetch(again, "C1", error);
    ASSERT_TRUE(again);
    // The row still exists at this point, so this read proves nothing about the cache. The one
    // after the delete does.
    EXPECT_EQ(again->Text(), "cached");
    // Gone from the table, still served from memory.
    Db()->Execute("delete from data_text");
    EXPECT_EQ(again->Text(), "cached");
    rules->FlushDatabase(true);
}

TEST_F(xdpBusinessRulesTest, TheProcessHasOneBusinessRulesObject) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    Intf<IxdpProxies> first = CoxdpProxies::CreateInstance(configuration.get());
    // An invalid configuration and a null one both return the existing object here, whereas the
    // constructor throws on either.
    Intf<IxdmConfiguration> other = CoxdmConfiguration::CreateInstance("<HalvernDaemon/>");
    EXPECT_EQ(CoxdpProxies::CreateInstance(other.get()).get(), first.get());
    EXPECT_EQ(CoxdpProxies::CreateInstance(nullptr).get(), first.get());
    // The same database again: still the one object.
    Intf<IxdmConfiguration> same = CoxdmConfiguration::CreateInstance(Init());
    // This configuration is a separate object naming the same file, so the match goes by database
    // and not by configuration object.
    EXPECT_EQ(CoxdpProxies::CreateInstance(same.get()).get(), first.get());
}

TEST_F(xdpBusinessRulesTest, ReleasedRulesAreMadeAnewOnTheNextUse) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    Intf<IxdpProxies> first = CoxdpProxies::CreateInstance(configuration.get());
    CoxdpProxies::Release();
    CoxdpProxies::Release(); // nothing left to let go
    // The holder keeps its object working; the process makes a new one.
    EXPECT_TRUE(first->EntityFactory());
    Intf<IxdpProxies> second = CoxdpProxies::CreateInstance(configuration.get());
    // The first object is still held here, so its address cannot have been reused and the
    // comparison means something.
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(CoxdpProxies::CreateInstance(configuration.get()).get(), second.get());
}

TEST_F(xdpBusinessRulesTest, AnotherDatabaseGetsBusinessRulesOfItsOwn) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    Intf<IxdpProxies> first = CoxdpProxies::CreateInstance(configuration.get());
    // Declared before the configuration and rules that use it, so it is destroyed after them.
    StoreTest::StoreDatabase second;
    Intf<IxdmConfiguration> other = CoxdmConfiguration::CreateInstance(
        "<xdmInit version=\"2\"><dbType><ibx>" + second.FileName() + "</ibx></dbType></xdmInit>");
    ASSERT_TRUE(other->IsValid()) << other->Status()->GetMessage();
    Intf<IxdpProxies> rules = CoxdpProxies::CreateInstance(other.get());
    ASSERT_NE(rules.get(), first.get());
    // What the new rules write lands in the second database only.
    Intf<IxdmEntity> e;
    Intf<ItcError> error;
    rules->EntityFactory()->Create(e, "OnlyInSecond", error, nullptr, false, nullptr, true);
    ASSERT_TRUE(e) << StoreTest::Message(error);
    // Takes the connection as an argument so that the same question can be put to both databases.
    auto count = [](ItcDatabase* db) {
        return db->Query("select count(*) from entity where uuid = 'OnlyInSecond'")->GetFields()->Fields(0)->AsInteger();
    };
    EXPECT_EQ(count(second.Database()), 1);
    EXPECT_EQ(count(Db()), 0);
    rules = nullptr;
    other = nullptr;
}

namespace {
// Rules whose cache cannot be made anew while Fail is set, as when the engine's connection or thread cannot start.
class TRulesWithoutCache : public TxdpBusinessRules {
public:
    using TxdpBusinessRules::TxdpBusinessRules;
    // False at first, so that the rules start with a working cache. Tests switch it through a
    // pointer to this class.
    bool Fail = false;

protected:
    // A call made while the base class is still being constructed would not reach this override,
    // so Fail acts on later calls only.
    Intf<IxdmXMC> MakeCache() override {
        if (Fail) throw Rtl::Exception("the engine's connection cannot be made");
        return TxdpBusinessRules::MakeCache();
    }
};
} // namespace

TEST_F(xdpBusinessRulesTest, AFlushWhoseCacheCannotBeMadeAnewFailsAsTheFlushAndTheNextFlushMends) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    ASSERT_TRUE(configuration->IsValid()) << configuration->Status()->GetMessage();
    // The plain pointer is kept to reach Fail, which the interface lacks. The reference in rules
    // owns the object, so the pointer is good only while rules is set.
    auto* object = Rtl::New<TRulesWithoutCache>(configuration.get());
    Intf<IxdpProxies> rules(object);
    Intf<IxdmEntity> e;
    Intf<ItcError> error;
    rules->EntityFactory()->Create(e, "F1", error, nullptr, false, nullptr, true);
    ASSERT_TRUE(e) << StoreTest::Message(error);
    e = nullptr;
    object->Fail = true;
    try {
        rules->FlushDatabase(false);
        // ADD_FAILURE lets the test go on, so the state after the flush is still checked.
        ADD_FAILURE() << "no exception";
    } catch (const ExdmError& failure) {
        // The exception thrown in MakeCache reaches the caller as an ExdmError that carries the
        // original text at its end.
        EXPECT_NE(std::string(failure.Message()).find("The metadata cache could not be made anew: the engine's "
                                                      "connection cannot be made"),
                  std::string::npos)
            << failure.Message();
    }
    // The rows went all the same; the rules live on without a cache (changes pass it by), and the next flush
    // makes it again.
    EXPECT_EQ(Rows("entity"), 0);
    // After such a flush XMC() returns null, so callers have to allow for that.
    EXPECT_FALSE(rules->XMC());
    // XML is chosen because it is the data the cache would be told about; without a cache the
    // write must still succeed.
    rules->EntityFactory()->Create(e, "F2", error, nullptr, false, StoreTest::Text("<s/>", dtXML).get(), true);
    EXPECT_TRUE(e) << StoreTest::Message(error);
    e = nullptr;
    object->Fail = false;
    rules->FlushDatabase(false);
    ASSERT_TRUE(rules->XMC());
    EXPECT_EQ(Rows("entity"), 0);
}

TEST_F(xdpBusinessRulesTest, RulesOfAWorkerQueueTheirDataForTheSharedCacheAndEmptyNothing) {
    Intf<IxdmConfiguration> configuration = CoxdmConfiguration::CreateInstance(Init());
    Intf<IxdpProxies> rules(Rtl::New<TxdpBusinessRules>(configuration.get()));
    Intf<ItcError> error;
    rules->XMC()->AddEntry("name", "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>",
                           ctText, error);
    ASSERT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    // The worker has a configuration of its own for the same file. The second constructor argument
    // names the rules whose cache it shares.
    Intf<IxdmConfiguration> own = CoxdmConfiguration::CreateInstance(Init());
    Intf<IxdpProxies> worker(Rtl::New<TxdpBusinessRules>(own.get(), rules.get()));
    EXPECT_NE(worker->EntityFactory().get(), rules->EntityFactory().get());
    Intf<IxdmEntity> e;
    worker->EntityFactory()->Create(e, "W1", error, nullptr, false, StoreTest::Text("<s><name>Wen</name></s>", dtXML).get(), true);
    ASSERT_TRUE(e) << StoreTest::Message(error);
    // The worker's write puts its work in the queue, and the shared cache drains it.
    WaitIndexed();
    std::vector<std::string> ids;
    std::string xml;
    bool entity = false;
    // The worker's cache is the shared one: its entries and its queries.
    EXPECT_TRUE(worker->XMC()->GetEntry("name"));
    worker->XMC()->Query("<eq><tag>name</tag><value>wen</value></eq>", true, xml, error, ids, entity);
    EXPECT_EQ(ids, std::vector<std::string>{"W1"}) << StoreTest::Message(error);
    EXPECT_THROW(worker->FlushDatabase(false), ExdmError);
    // The row count shows that the flush was refused before anything was deleted.
    EXPECT_EQ(Rows("entity"), 1);
    e = nullptr;
    // The worker goes first, because the flush below replaces the cache it shares.
    worker = nullptr;
    rules->FlushDatabase(true);
}
