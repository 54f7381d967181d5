// The facade's tests. The business rules are one per process (ctest runs each test in a process of its own);
// every facade of a test group works on the group's database.

#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/tcXDM.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;
using V = std::vector<std::string>;

// Gives each test a facade configuration that points at the fixture's own database file, so rows
// written through the facade can be counted directly over Db().
class tcXDMTest : public StoreTest::StoreDatabaseTest {
protected:
    // With destruction set, the configuration gains the element that permits FlushDatabase and
    // DestroyDatabase; without it, both are refused.
    std::string Init(bool destruction = false) const {
        return "<xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() + "</ibx></dbType>" +
               (destruction ? "<NuclearFailsafe disabled=\"true\"/>" : "") + "</xdmInit>";
    }
    int Rows(const std::string& table) { return StoreTest::Count(Db(), "select * from " + table); }
    // Polls every 10 ms until the indexing queue is empty, for at most 10 seconds. A timeout is
    // not reported here; it shows up as a failing query in the caller.
    void WaitIndexed() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && Rows("xmc_queue") > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(tcXDMTest, WithoutAValidConfigurationNothingIsOffered) {
    // The root element is not xdmInit. Creation still returns a facade, and the failure is found
    // only in its status.
    Intf<ItcXDMService> xdm = CotcXDM::CreateInstance("<HalvernDaemon/>");
    EXPECT_EQ(xdm->Status()->GetSeverity(), BaseRuntime::esError);
    EXPECT_NE(xdm->Status()->GetMessage().find("xdmInit"), std::string::npos) << xdm->Status()->GetMessage();
    EXPECT_THROW(xdm->EntityFactory(), ExdmError);
    EXPECT_THROW(xdm->LinkFactory(), ExdmError);
    EXPECT_THROW(xdm->LDataFactory(), ExdmError);
    EXPECT_THROW(xdm->LEntityFactory(), ExdmError);
    EXPECT_THROW(xdm->LLinkFactory(), ExdmError);
    TxdmXMLMetadataList list;
    EXPECT_THROW(xdm->MetadataEntries(list), ExdmError);
    Intf<ItcError> error;
    // Methods with an error parameter report the missing initialization there, while those that
    // return a factory or iterator throw.
    xdm->AddMetadataEntry("x", "<path/>", error, ctText);
    EXPECT_EQ(error->GetIdentifier(), "XDMNOINIT");
    // Filled beforehand to show that a failed query empties the list and leaves no old ids for the
    // caller to mistake for results.
    V ids{"stale"};
    bool entity = true;
    xdm->Query("<eq><tag>x</tag></eq>", ids, error, true, entity);
    EXPECT_EQ(error->GetIdentifier(), "XDMNOINIT");
    EXPECT_TRUE(ids.empty());
    Intf<IxdmDevelopment> dev = Rtl::Supports<IxdmDevelopment>(xdm);
    ASSERT_TRUE(dev);
    dev->FlushDatabase(error);
    EXPECT_EQ(error->GetIdentifier(), "XDMNOINIT");
    EXPECT_THROW(dev->EntityIterator(), ExdmError);
    std::string status;
    xdm->StatusXML(status);
    EXPECT_NE(status.find("<IsInitialized>false</IsInitialized>"), std::string::npos) << status;
}

TEST_F(tcXDMTest, AnInitializedFacadeStoresQueriesAndIterates) {
    Intf<ItcXDMService> xdm = CotcXDM::CreateInstance(Init());
    ASSERT_EQ(xdm->Status()->GetIdentifier(), "DBCONNECT") << xdm->Status()->GetMessage();
    EXPECT_NE(xdm->Status()->GetMessage().find(Store()->FileName()), std::string::npos);
    Intf<IxdmDevelopment> dev = Rtl::Supports<IxdmDevelopment>(xdm);

    // On an empty store the iterator exists but has no current item, and asking for one throws, so
    // callers must test HasCurrent first.
    Intf<IxdevEntityIterator> none = dev->EntityIterator();
    EXPECT_FALSE(none->HasCurrent());
    EXPECT_THROW(none->Current(), ExdmError);

    Intf<ItcError> error;
    // The entry goes in before the entities, whose name elements are what the query further down
    // searches.
    xdm->AddMetadataEntry("name", "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>",
                          error, ctText);
    ASSERT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    for (const char* id : {"E1", "E2"}) {
        Intf<IxdmEntity> e;
        xdm->EntityFactory()->Create(e, id, error, nullptr, false,
                                     StoreTest::Text(std::string("<s><name>") + id + "</name></s>", dtXML).get(), true);
        ASSERT_TRUE(e) << StoreTest::Message(error);
    }
    Intf<IxdmLink> link;
    xdm->LinkFactory()->Create(link, "L1", error, nullptr, false, nullptr, true, "E2", "E1");
    ASSERT_TRUE(link) << StoreTest::Message(error);
    // Indexing runs through a queue, so a query made before it drains could miss E2.
    WaitIndexed();

    V ids;
    bool entity = false;
    // The value is written e2 but finds the entity holding E2, so the comparison ignores case. The
    // entity flag starts as false to show that the query sets it.
    xdm->Query("<eq><tag>name</tag><value>e2</value></eq>", ids, error, true, entity);
    EXPECT_EQ(error->GetIdentifier(), "QUERYOK");
    EXPECT_EQ(ids, V{"E2"});
    EXPECT_TRUE(entity);
    std::string sql;
    dev->QueryText("<eq><tag>name</tag><value>e2</value></eq>", sql, error, true);
    EXPECT_NE(sql.find("<sql>select distinct uuid from entity"), std::string::npos) << sql;

    V seen;
    for (Intf<IxdevEntityIterator> it = dev->EntityIterator(); it->HasCurrent(); it->Next())
        seen.push_back(it->Current()->UUID());
    // Sorted because the test does not rely on the order in which the iterator delivers entities.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (V{"E1", "E2"}));
    Intf<IxdevLinkIterator> links = dev->LinkIterator();
    ASSERT_TRUE(links->HasCurrent());
    // Create was given E2 before E1, yet EndA is E1, so the order of the arguments must not be
    // taken for the order of the ends.
    EXPECT_EQ(links->Current()->EndA(), "E1");
    links->Next();
    EXPECT_FALSE(links->HasCurrent());
    Intf<IxdevXMLMetadataEntryIterator> entries = dev->MetadataEntryIterator();
    ASSERT_TRUE(entries->HasCurrent());
    EXPECT_EQ(entries->Current()->UID(), "name");
    entries->Next();
    EXPECT_FALSE(entries->HasCurrent());
    EXPECT_THROW(entries->Current(), ExdmError);

    // An entity that went away between the rows and the fetch.
    Intf<IxdevEntityIterator> it = dev->EntityIterator();
    // The link row goes first because it still joins the two entities.
    Db()->Execute("delete from link");
    Db()->Execute("delete from entity where uuid='E1'");
    Db()->Execute("delete from entity where uuid='E2'");
    // The iterator was opened while both rows existed, so it still has a position; the entity is
    // fetched only in Current, which then throws.
    EXPECT_THROW(it->Current(), EtcXDM);

    xdm->DeleteMetadataEntry("name", error);
    EXPECT_EQ(error->GetIdentifier(), "METADATADELETED");
    // Rebuilding also succeeds when the last metadata entry has just been deleted.
    xdm->RebuildMetadataCache(error);
    EXPECT_EQ(error->GetIdentifier(), "XMCREBUILT");
}

TEST_F(tcXDMTest, StatusXmlDescribesTheStore) {
    Intf<ItcXDMService> xdm = CotcXDM::CreateInstance(Init());
    std::string status;
    xdm->StatusXML(status);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(status.rfind("<ZAVI version=\"1.10\"><Configuration><Database version=\"42\"><DatabaseName>", 0), 0u)
        << status;
    // The pieces are looked for one by one, which leaves out values that vary, such as the file
    // name and server version. Only the ibx driver is available, matching the dbType in Init.
    for (const std::string part :
         {"<DatabaseType>Interbase</DatabaseType><DatabaseVersion>", "<IsConnected>true</IsConnected>",
          "<DataStore><IsEnabled>true</IsEnabled><DataStoreMethod>Text/Binary</DataStoreMethod></DataStore>",
          "<Driver><IsAvailable>false</IsAvailable><Name>dbx</Name></Driver><Driver><IsAvailable>true</IsAvailable>"
          "<Name>ibx</Name></Driver><Driver><IsAvailable>false</IsAvailable><Name>nexusdb</Name></Driver>",
          "<IsDBDestructionEnabled>false</IsDBDestructionEnabled><IsValid>true</IsValid></Configuration>",
          "<IsInitialized>true</IsInitialized><ZAVIFunctionalityVersion>5.2</ZAVIFunctionalityVersion>"
          "<XMC version=\"1.0\"><UpdateEngine version=\"1.2\">",
          "</UpdateEngine></XMC></ZAVI>"})
        EXPECT_NE(status.find(part), std::string::npos) << part << "\n" << status;
}

TEST_F(tcXDMTest, EmptyingTheStoreNeedsTheConfigurationsConsent) {
    Intf<ItcXDMService> guarded = CotcXDM::CreateInstance(Init());
    Intf<ItcError> error;
    Intf<IxdmEntity> e;
    guarded->EntityFactory()->Create(e, "KEEP", error, nullptr, false, nullptr, true);
    ASSERT_TRUE(e);
    e = nullptr;
    guarded->AddMetadataEntry("n", "<path version=\"1.0\" alignment=\"any\"><node><TagName>n</TagName></node></path>",
                              error, ctText);
    // The refusal comes back as an error and not as an exception, and the entity row is still
    // there afterwards.
    Rtl::Supports<IxdmDevelopment>(guarded)->FlushDatabase(error);
    EXPECT_EQ(error->GetIdentifier(), "DBNUKEDDISABLED");
    Rtl::Supports<IxdmDevelopment>(guarded)->DestroyDatabase(error);
    EXPECT_EQ(error->GetIdentifier(), "DBNUKEDDISABLED");
    EXPECT_EQ(Rows("entity"), 1);

    // A second facade on the same database: consent belongs to the configuration each facade was
    // created with, so this one may remove the row that the guarded one stored.
    Intf<ItcXDMService> open = CotcXDM::CreateInstance(Init(true));
    Intf<IxdmDevelopment> dev = Rtl::Supports<IxdmDevelopment>(open);
    dev->FlushDatabase(error);
    EXPECT_EQ(error->GetIdentifier(), "DBFLUSHED") << StoreTest::Message(error);
    EXPECT_EQ(Rows("entity"), 0);
    // Flushing removes entities but keeps metadata entries; destroying removes those too. The
    // cache count therefore goes from 1 after the flush to 0 after the destroy.
    EXPECT_EQ(Rows("xml_metadata_cache"), 1);
    dev->DestroyDatabase(error);
    EXPECT_EQ(error->GetIdentifier(), "DBDESTROYED") << StoreTest::Message(error);
    EXPECT_EQ(Rows("xml_metadata_cache"), 0);
}

TEST_F(tcXDMTest, AFailureWhileEmptyingShutsTheFacadeDown) {
    Db()->Execute("create exception e_xdm_test_keep 'keep'");
    // Makes the database refuse every delete from entity, which forces an error in the middle of
    // the flush.
    Db()->Execute("create trigger t_xdm_test_keep for entity before delete as begin exception e_xdm_test_keep; end");
    // Cleans up even if the test leaves early, since a trigger left behind would break deletes in
    // later tests on the group's database. It drops the trigger before the exception that the
    // trigger uses. Being declared before xdm, it runs after that reference is released.
    struct TDrop {
        Vantor4::ItcDatabase* Db;
        ~TDrop() {
            Db->Execute("drop trigger t_xdm_test_keep");
            Db->Execute("drop exception e_xdm_test_keep");
        }
    } drop{Db()};
    Intf<ItcXDMService> xdm = CotcXDM::CreateInstance(Init(true));
    Intf<ItcError> error;
    Intf<IxdmEntity> e;
    xdm->EntityFactory()->Create(e, "STAYS", error, nullptr, false, nullptr, true);
    e = nullptr;
    // Capture has to begin before the flush, or the shutdown message would be missed.
    StoreTest::CapturedLog log;
    Rtl::Supports<IxdmDevelopment>(xdm)->FlushDatabase(error);
    EXPECT_EQ(error->GetSeverity(), BaseRuntime::esFatal);
    EXPECT_NE(error->GetMessage().find("Encountered unexpected EIBInterBaseError exception while destroying database. "
                                       "Shutting down."),
              std::string::npos)
        << StoreTest::Message(error);
    // The database's own text, here the word from the test exception, is carried in the error's
    // ID, apart from the general message.
    EXPECT_NE(error->GetID().find("keep"), std::string::npos) << error->GetID();
    EXPECT_NE(log.Text().find("Shutting down."), std::string::npos);
    // After the shutdown the facade answers like one that was never initialized, so its factories
    // throw.
    EXPECT_EQ(xdm->Status()->GetIdentifier(), "XDMNOINIT");
    EXPECT_THROW(xdm->EntityFactory(), ExdmError);
    EXPECT_EQ(Rows("entity"), 1);
}
