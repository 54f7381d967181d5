/*
 * Runs the XML metadata cache against a real test database, with its update engine working on a
 * background thread. Entries name a path into XML data. Writing an entity or link raises a
 * data-changed event, the fixture passes it to the cache, a queue row is made, and the engine
 * turns it into typed value rows. Tests therefore add entries first, write data next, and wait for
 * the engine before reading values or querying. The later tests send XML queries and check ids,
 * result XML and messages, or use triggers to make indexing fail or run slowly.
 */
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/xdmXMC.h"
#include "objectserver/store/xdpData.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;
using V = std::vector<std::string>;

namespace {

// A path descriptor over elements of a name anywhere, or over an attribute of them.
std::string LeafPath(const std::string& tag) {
    // The tag goes in unescaped, so callers pass plain element names. The alignment attribute is
    // required: a path without it is refused with BADXDMMETADATA, as the entry test shows.
    return "<path version=\"1.0\" alignment=\"any\"><node><TagName>" + tag + "</TagName></node></path>";
}
std::string AttributePath(const std::string& tag, const std::string& attribute) {
    // The TagName still picks the element; the two extra attributes make the cached value come
    // from one of its attributes. For ("weight", "unit") on <weight unit="KG">3</weight> the cache
    // keeps "kg", not "3".
    return "<path version=\"1.0\" alignment=\"any\" source=\"attribute\" attribute=\"" + attribute +
           "\"><node><TagName>" + tag + "</TagName></node></path>";
}

// Works one character at a time on the input, so the "&" of an entity it has just written is not
// escaped again: "a<b" gives "a&lt;b". The query tests need this because their values hold quotes
// and other markup characters that must reach the cache as typed.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Builds one comparison node: ("eq", "name", "abc") gives
// <eq><tag>name</tag><value>abc</value></eq>. Tag and value are escaped but the operator is not,
// so it must be a valid element name.
std::string Compare(const std::string& op, const std::string& tag, const std::string& value) {
    return "<" + op + "><tag>" + Escape(tag) + "</tag><value>" + Escape(value) + "</value></" + op + ">";
}
// Leaving out the value element altogether is what makes a comparison with NULL. The tag is not
// escaped here, so pass plain entry names only.
std::string CompareNull(const std::string& op, const std::string& tag) {
    return "<" + op + "><tag>" + tag + "</tag></" + op + ">";
}

} // namespace

// Fixture that ties a cache to the store's data objects and offers helpers for adding entries,
// waiting for the engine, querying and reading cached values. FCache owns the cache; the engine
// belongs to the cache and runs on its own thread, so checks on values must follow a wait.
class xdmXMCTest : public StoreTest::StoreObjectsTest {
protected:
    // The base set-up must come first because it provides the database and FParameters. Old rows
    // are removed before the cache is created, so its engine does not start on the leftovers of
    // another test. The value tables are emptied before xml_metadata_cache, whose ids they hold in
    // xmc_id. The event is bound last, since its handler uses FCache.
    void SetUp() override {
        StoreObjectsTest::SetUp();
        Db()->ExecuteScript({"delete from xmc_text", "delete from xmc_numeric", "delete from xmc_datetime",
                             "delete from xmc_queue", "delete from xml_metadata_cache"});
        FCache = CoxdmXMC::CreateInstance(FParameters->XMCParameters().get());
        FParameters->SetOnDataChanged(TxdpDataChangedEvent::Bind<&xdmXMCTest::Changed>(this));
    }
    // Takes the steps of SetUp in reverse. The event is cleared before FCache is released, because
    // Changed would otherwise call through a null pointer on a late write; the cache goes before
    // the base class takes down the database under it.
    void TearDown() override {
        FParameters->SetOnDataChanged({});
        FCache = nullptr;
        StoreObjectsTest::TearDown();
    }
    // The link between the store and the cache: without it a written entity would not be queued
    // and WaitIndexed would return at once with nothing indexed. The bool of the event is not
    // used.
    void Changed(IxdpData* data, bool, Intf<ItcError>& error) { FCache->DataChanged(data, error); }

    // The cast is unchecked and relies on CreateInstance giving a TxdpXMLMetadataCache. The
    // pointer is borrowed, so use it only while FCache is set.
    TxmcUpdateThread* Engine() { return static_cast<TxdpXMLMetadataCache*>(FCache.get())->Engine(); }

    // A failed assertion here leaves only this helper, not the test that called it, so the test
    // goes on and further failures may follow from the first one.
    void Add(const std::string& uid, const std::string& tag, TxdmLMetadataType type) {
        Intf<ItcError> error;
        FCache->AddEntry(uid, tag, type, error);
        ASSERT_EQ(error->GetIdentifier(), "NEWMETADATA") << StoreTest::Message(error);
    }
    // Waits (bounded) until the engine has indexed everything queued.
    void WaitIndexed() {
        // A steady clock keeps the limit at ten seconds even if the system time is changed during
        // the run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            // Both conditions are needed: the queue may look empty while a pass is still running,
            // and an idle engine may still have rows to do. A row whose indexing failed stays in
            // xmc_queue, so tests that provoke failures cannot use this wait before the row has
            // succeeded.
            if (StoreTest::Count(Db(), "select id from xmc_queue") == 0 && !FCache->IsBusy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the update engine did not finish";
    }
    // Gives up silently after ten seconds, so the caller must check the outcome itself afterwards.
    // That is why the tests repeat the awaited condition as an expectation.
    template <class F>
    void WaitUntil(F condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The dtXML type matters: the same text stored as dtText gets no rows in the cache.
    Intf<IxdmEntity> XmlEntity(const std::string& id, const std::string& xml) {
        return NewEntity(id, true, StoreTest::Text(xml, dtXML).get());
    }
    // Passes true so that the query waits for a working engine instead of being refused with
    // QUERYBUSY. The result XML and the entity flag are copied out only when the caller gives a
    // pointer; the flag is true for entity ids and false for link ids.
    V Query(const std::string& query, Intf<ItcError>& error, std::string* xml = nullptr, bool* entity = nullptr) {
        V ids;
        std::string result;
        bool isEntity = false;
        FCache->Query(query, true, result, error, ids, isEntity);
        if (xml) *xml = result;
        if (entity) *entity = isEntity;
        return ids;
    }
    // The expectation does not stop the test, so the ids are returned even after a failed query
    // and the caller's comparison then reports a second failure.
    V Ok(const std::string& query) {
        Intf<ItcError> error;
        V ids = Query(query, error);
        EXPECT_EQ(error->GetIdentifier(), "QUERYOK") << query << " " << StoreTest::Message(error);
        return ids;
    }
    // Besides the identifier it checks that a failed query hands back neither ids nor XML, so that
    // no partial result can be taken for an answer. The message is returned for the caller to
    // compare.
    std::string Fails(const std::string& query, const std::string& identifier = "BADQUERY") {
        Intf<ItcError> error;
        std::string xml;
        V ids = Query(query, error, &xml);
        EXPECT_EQ(error->GetIdentifier(), identifier) << query;
        EXPECT_TRUE(ids.empty());
        EXPECT_TRUE(xml.empty());
        return error->GetMessage();
    }
    // Looks up the cached value through the entry's uid and the entity's uuid, which meet in the
    // data row. Two markers keep apart cases that matter to the tests: "<no row>" means nothing
    // was indexed, "<null>" means the row exists but its value could not be used. If there are
    // several rows only the first is read.
    std::string Value(const std::string& table, const std::string& uid, const std::string& entity) {
        Intf<ItcQuery> q = Db()->Query("select v.cached_value from " + table +
                                           " v inner join xml_metadata_cache m on m.id=v.xmc_id inner join entity e "
                                           "on e.data_id=v.data_id where m.uid=:uid and e.uuid=:e",
                                       {"uid", "e"}, {uid, entity});
        if (q->IsEmpty()) return "<no row>";
        q->First();
        return q->GetFields()->Fields(0)->IsNull() ? "<null>" : q->GetFields()->Fields(0)->AsString();
    }

    Intf<IxdmXMC> FCache;
};

// Covers the life of an entry and each refusal on the way: a blank uid, a uid already taken and a
// path without alignment. The refused calls must leave the list unchanged, so one successful
// delete brings the count from 2 to 1.
TEST_F(xdmXMCTest, EntriesAreAddedFoundListedAndDeleted) {
    Add("name", LeafPath("name"), ctText);
    Add("unit", AttributePath("weight", "unit"), ctText);
    Intf<IxdmXMLMetadataEntry> e = FCache->GetEntry("unit");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->MetadataSource(), xmsAttributeValue);
    EXPECT_EQ(e->AttributeName(), "unit");
    EXPECT_EQ(e->CacheType(), ctText);
    // Tag gives back the whole path descriptor as it was passed in, not the element name.
    EXPECT_EQ(e->Tag(), AttributePath("weight", "unit"));
    EXPECT_EQ(FCache->GetEntry("name")->MetadataSource(), xmsTagValue);
    EXPECT_FALSE(FCache->GetEntry("nothing"));
    EXPECT_EQ(FCache->GetEntries().size(), 2u);

    Intf<ItcError> error;
    FCache->AddEntry("  ", LeafPath("x"), ctText, error);
    EXPECT_EQ(error->GetIdentifier(), "BADXDMMETADATA");
    FCache->AddEntry("name", LeafPath("x"), ctText, error);
    EXPECT_EQ(error->GetIdentifier(), "BADTAGEXISTS");
    FCache->AddEntry("broken", "<path version=\"1.0\"><node><TagName>x</TagName></node></path>", ctText, error);
    EXPECT_EQ(error->GetIdentifier(), "BADXDMMETADATA");
    EXPECT_NE(error->GetMessage().find("alignment"), std::string::npos) << error->GetMessage();

    FCache->DeleteEntry("nothing", error);
    EXPECT_EQ(error->GetIdentifier(), "NOLMETADATAFOUND");
    // Checked after a refused delete and again after a successful one, since neither may leave the
    // engine stopped.
    EXPECT_TRUE(Engine()->IsRunning());
    FCache->DeleteEntry("name", error);
    EXPECT_EQ(error->GetIdentifier(), "METADATADELETED");
    EXPECT_FALSE(FCache->GetEntry("name"));
    EXPECT_EQ(FCache->GetEntries().size(), 1u);
    EXPECT_TRUE(Engine()->IsRunning());
}

// Shows how each type turns text into a value. Text is trimmed and lower-cased, so "  Sample ABC "
// becomes "sample abc"; text that does not convert to the entry's number or date type gives a null
// value in an existing row.
TEST_F(xdmXMCTest, TheEngineIndexesTypedValuesOfXmlData) {
    Add("name", LeafPath("name"), ctText);
    Add("count", LeafPath("count"), ctNumeric);
    Add("when", LeafPath("when"), ctDateTime);
    Add("unit", AttributePath("weight", "unit"), ctText);
    Add("group", LeafPath("group"), ctText);
    XmlEntity("E1", "<s><name>  Sample ABC </name><count>12.5</count><when>2024-03-05T10:20:30</when>"
                    "<weight unit=\"KG\">3</weight><group><x/></group></s>");
    XmlEntity("E2", "<s><name>other</name><count>twelve</count><when>not a date</when></s>");
    NewEntity("E3", true, StoreTest::Text("<s><name>plain text</name></s>", dtText).get());
    WaitIndexed();
    EXPECT_EQ(Value("xmc_text", "name", "E1"), "sample abc");
    EXPECT_EQ(Value("xmc_numeric", "count", "E1"), "12.5");
    // Only the first ten characters are compared, so the check does not depend on how the database
    // prints the time of day.
    EXPECT_EQ(Value("xmc_datetime", "when", "E1").substr(0, 10), "2024-03-05");
    EXPECT_EQ(Value("xmc_text", "unit", "E1"), "kg");
    EXPECT_EQ(Value("xmc_text", "group", "E1"), "<null>"); // an element with child elements
    EXPECT_EQ(Value("xmc_numeric", "count", "E2"), "<null>");
    EXPECT_EQ(Value("xmc_datetime", "when", "E2"), "<null>");
    EXPECT_EQ(Value("xmc_text", "name", "E3"), "<no row>"); // only XML data is indexed

    // A change replaces the values of the data row.
    Intf<IxdmEntity> e;
    Intf<ItcError> error;
    FEntities->Fetch(e, "E2", error);
    // Writing new data to the same entity queues it again. The old "other" must give way to
    // "changed", and the null count from "twelve" to 7.
    e->SetData(StoreTest::Text("<s><name>Changed</name><count>7</count></s>", dtXML).get(), false, error, nullptr);
    WaitIndexed();
    EXPECT_EQ(Value("xmc_text", "name", "E2"), "changed");
    EXPECT_EQ(Value("xmc_numeric", "count", "E2"), "7");
}

TEST_F(xdmXMCTest, BadXmlAndEmptyTextAreLoggedOnceAndDequeuedKeepingTheirValues) {
    Add("name", LeafPath("name"), ctText);
    Intf<IxdmEntity> e = XmlEntity("E1", "<s><name>first</name></s>");
    WaitIndexed();
    // Capturing starts only after the good version is indexed, so the log holds just the messages
    // of the broken write.
    StoreTest::CapturedLog log;
    Intf<ItcError> error;
    // The name element is not closed, so parsing fails. The row must still leave the queue, which
    // the next wait proves, and the earlier value "first" must survive.
    e->SetData(StoreTest::Text("<s><name>broken</s>", dtXML).get(), false, error, nullptr);
    WaitIndexed();
    EXPECT_EQ(Value("xmc_text", "name", "E1"), "first");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Could not parse XML. Ignoring."), std::string::npos) << text;
    // The first and last place found are the same only if the message occurs once. The check
    // before this one is needed too, because two failed searches would also compare equal.
    EXPECT_EQ(text.find("Could not parse XML"), text.rfind("Could not parse XML"));
}

// The entity is indexed before any entry exists, so adding the entry afterwards gives it no row.
// Only Rebuild brings in data that was already stored.
TEST_F(xdmXMCTest, RebuildIndexesExistingDataForANewEntry) {
    XmlEntity("E1", "<s><name>Alpha</name></s>");
    WaitIndexed();
    Add("name", LeafPath("name"), ctText);
    EXPECT_EQ(Value("xmc_text", "name", "E1"), "<no row>");
    Intf<ItcError> error;
    FCache->Rebuild(error);
    EXPECT_EQ(error->GetIdentifier(), "XMCREBUILT");
    WaitIndexed();
    EXPECT_EQ(Value("xmc_text", "name", "E1"), "alpha");
}

TEST_F(xdmXMCTest, StatusReportsTheEngine) {
    const std::string status = FCache->StatusXML();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the status begins with this text.
    EXPECT_EQ(status.rfind("<XMC version=\"1.0\"><UpdateEngine version=\"1.2\"><IsBusy>", 0), 0u) << status;
    EXPECT_NE(status.find("<IsRunning>true</IsRunning><QueueSize>0</QueueSize><EventSleep units=\"mS\">"),
              std::string::npos)
        << status;
    // Element names are compared letter for letter as the status writes them, so a change of
    // spelling there breaks this check and anything else that reads the status.
    EXPECT_NE(status.find("<FailureRetrayInterval units=\"S\">600</FailureRetrayInterval>"), std::string::npos);
    EXPECT_NE(status.find("<Failures count=\"0\""), std::string::npos) << status;
}

// With nothing queued, the wait between passes must have grown beyond 50 after 400 milliseconds,
// yet stay within its upper limit of 5000.
TEST_F(xdmXMCTest, IdleEngineWaitsLongerAndLonger) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(Engine()->CurrentWait(), 50);
    EXPECT_LE(Engine()->CurrentWait(), 5000);
}

// ---- Queries

class xdmXMCQueryTest : public xdmXMCTest {
protected:
    void SetUp() override {
        xdmXMCTest::SetUp();
        Add("name", LeafPath("name"), ctText);
        Add("count", LeafPath("count"), ctNumeric);
        Add("when", LeafPath("when"), ctDateTime);
        Add("role", LeafPath("role"), ctText);
        XmlEntity("A", "<s><name>ABC</name><count>1</count><when>2024-01-01T00:00:00</when></s>");
        XmlEntity("B", "<s><name>axbz</name><count>5</count><when>2024-06-01T12:00:00</when></s>");
        XmlEntity("C", "<s><name>100%</name><count>10</count></s>");
        XmlEntity("D", "<s><name>1000</name><count>20</count></s>");
        XmlEntity("E", "<s><name>a_c</name></s>");
        XmlEntity("F", "<s><name>abc_x</name></s>");
        XmlEntity("G", "<s><name>x' or '1'='1</name></s>");
        XmlEntity("H", "<s><name>back\\slash</name></s>");
        XmlEntity("I", "<s><name>backXslash</name></s>");
        XmlEntity("J", "<s><count>3</count></s>");
        Intf<IxdmLink> l1 = NewLink("L1", "A", "B"), l2 = NewLink("L2", "A", "C");
        Intf<ItcError> error;
        l1->SetData(StoreTest::Text("<l><role>parent</role></l>", dtXML).get(), false, error, nullptr);
        l2->SetData(StoreTest::Text("<l><role>parent</role></l>", dtXML).get(), false, error, nullptr);
        WaitIndexed();
    }
};

// Ids are compared as a list, so their order counts as well. Search text is lower-cased like the
// stored text, which is why "ABC" and "abc" both find A.
TEST_F(xdmXMCQueryTest, ComparisonsFindTheMatchingEntities) {
    struct Case {
        std::string query;
        V ids;
    };
    // In "a*b?" the star may stand for nothing and the question mark for exactly one character, so
    // "abc" and "axbz" match but "abc_x" does not. J is missing from the "ne" result because it
    // has no name, and "eq" with NULL does not find entities that merely lack the element. "1e1"
    // is read as 10 and finds C. In the diff, A, B, C, D and J have a count above 0; taking away
    // B, C and D, which are above 4, leaves A and J.
    const Case cases[] = {
        {Compare("eq", "name", "abc"), {"A"}},
        {Compare("eq", "name", "ABC"), {"A"}},
        {Compare("like", "name", "a*b?"), {"A", "B"}},
        {Compare("like", "name", "a?c"), {"A", "E"}},
        {Compare("ne", "name", "abc"), {"B", "C", "D", "E", "F", "G", "H", "I"}},
        {Compare("gt", "count", "4"), {"B", "C", "D"}},
        {Compare("ge", "count", "5"), {"B", "C", "D"}},
        {Compare("lt", "count", "3"), {"A"}},
        {Compare("le", "count", "3"), {"A", "J"}},
        {Compare("eq", "count", "1e1"), {"C"}},
        {Compare("gt", "when", "2024-03-01"), {"B"}},
        {Compare("eq", "when", "2024-01-01T00:00:00"), {"A"}},
        {CompareNull("eq", "when"), {}},
        {"<and>" + Compare("gt", "count", "1") + Compare("lt", "count", "20") + "</and>", {"B", "C", "J"}},
        {"<or>" + Compare("eq", "name", "abc") + Compare("eq", "count", "20") + "</or>", {"A", "D"}},
        {"<diff>" + Compare("gt", "count", "0") + Compare("gt", "count", "4") + "</diff>", {"A", "J"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ok(c.query), c.ids) << c.query;
}

// Each value holds SQL or wildcard characters and must be treated as plain text. G really is named
// "x' or '1'='1", so that value must find G alone, not every entity.
TEST_F(xdmXMCQueryTest, HostileValuesMatchOnlyWhatTheyLiterallySay) {
    struct Case {
        std::string op, value;
        V ids;
    };
    const Case cases[] = {
        {"eq", "x' or '1'='1", {"G"}},
        {"eq", "' or ''='", {}},
        {"like", "x' or '1'='1", {"G"}},
        {"like", "100%", {"C"}},           // "%" is no wildcard: 1000 does not match
        {"like", "1%", {}},
        {"like", "a_c", {"E"}},            // "_" is no wildcard: abc does not match
        {"like", "abc_*", {"F"}},
        {"like", "back\\slash", {"H"}},    // "\" matches itself, not as an escape of "s"
        {"like", "back?slash", {"H", "I"}},
        {"eq", "abc'; delete from entity; --", {}},
        {"like", "*') or 1=1 or ('", {}},
        {"eq", "abc\" or \"1\"=\"1", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ok(Compare(c.op, "name", c.value)), c.ids) << c.op << " " << c.value;
    // The ten entities from SetUp are still there, so the "delete from entity" inside one of the
    // values was not run.
    EXPECT_EQ(StoreTest::Count(Db(), "select uuid from entity"), 10);
    // A tag that is SQL is just an unknown entry.
    EXPECT_EQ(Fails(Compare("eq", "name' or '1'='1", "abc")),
              "bad query: Cache entry \"name' or '1'='1\" is not a valid metadata ID.");
    // A numeric value that carries SQL does not convert.
    EXPECT_NE(Fails(Compare("eq", "count", "1 or 1=1")).find("Could not convert search value to SQL"),
              std::string::npos);
}

TEST_F(xdmXMCQueryTest, TheResultXmlAccountsForEachStep) {
    std::string xml;
    // Starts as false so that the true checked below can only come from the query.
    bool entity = false;
    Intf<ItcError> error;
    // Each step of the join reports its SQL and its own set, and the joined set follows last. The
    // value appears in the SQL only as the parameter :value, not as text.
    Query("<and>" + Compare("eq", "name", "abc") + Compare("gt", "count", "0") + "</and>", error, &xml, &entity);
    EXPECT_TRUE(entity);
    EXPECT_EQ(xml.rfind("<and><result><sql>select distinct uuid from entity inner join xmc_text xmct on "
                        "entity.data_id=xmct.data_id where (xmct.cached_value = :value and xmct.xmc_id=:xmc)</sql>"
                        "<set><element>A</element></set></result><result><sql>",
                        0),
              0u)
        << xml;
    EXPECT_NE(xml.find("</result><set><element>A</element></set></and>"), std::string::npos) << xml;
    Query(Compare("like", "name", "a*"), error, &xml);
    EXPECT_NE(xml.find("xmct.cached_value like :value escape '\\' and"), std::string::npos) << xml;
    // A comparison with NULL turns into "is not null" in the statement, with no :value parameter
    // in that condition.
    Query(CompareNull("ne", "when"), error, &xml);
    EXPECT_NE(xml.find("xmcd.cached_value is not null and"), std::string::npos) << xml;
}

TEST_F(xdmXMCQueryTest, BadQueriesFailWithTheirMessages) {
    struct Case {
        std::string query, message;
    };
    // Join nodes take exactly two children, so one and three are both refused, and an unknown
    // operator is found inside a join too. A link node needs both its "data" and its "b" child.
    const Case cases[] = {
        {"<eq><tag>name</tag>", "bad query: Malformed XML: "},
        {"<foo/>", "bad query: \"foo\" is not a valid operator."},
        {Compare("eq", "nothing", "x"), "bad query: Cache entry \"nothing\" is not a valid metadata ID."},
        {CompareNull("gt", "name"), "bad query: One may not compare > with NULL."},
        {Compare("like", "count", "1"), "bad query: One may not perform a LIKE operator on non-string data."},
        {Compare("eq", "count", "twelve"),
         "bad query: Could not convert search value to SQL. Halting rather than return unepexected results. "
         "Offending value=\"twelve\" of type \"numeric\"."},
        {Compare("eq", "when", "someday"),
         "bad query: Could not convert search value to SQL. Halting rather than return unepexected results. "
         "Offending value=\"someday\" of type \"date/time\"."},
        {"<and>" + Compare("eq", "name", "abc") + "</and>",
         "bad query: Not enough data for join operation! (Must have exactly two child nodes.)"},
        {"<and>" + Compare("eq", "name", "abc") + Compare("eq", "name", "abc") + Compare("eq", "name", "abc") +
             "</and>",
         "bad query: Too much data for join operation! (Must have exactly two child nodes.)"},
        {"<or>" + Compare("eq", "name", "abc") + "<nope/></or>", "bad query: \"nope\" is not a valid operator."},
        {"<link><b>" + Compare("eq", "name", "abc") + "</b></link>",
         "bad query: Malformed query: \"link\" node must have \"data\" child node."},
        {"<link><data>" + Compare("eq", "role", "parent") + "</data></link>",
         "bad query: Malformed query: \"link\" node must have \"b\" child node."},
    };
    for (const Case& c : cases) {
        const std::string message = Fails(c.query);
        // Compares only the beginning, because the message for malformed XML goes on with the
        // parser's own text, which is not fixed here.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.query;
    }
    EXPECT_TRUE(Engine()->IsRunning());
}

// A link is found when its own data matches and the entity at its b end is in the second set. Both
// links have the role "parent"; L1 ends at B with count 5 and L2 at C with count 10, so a count
// above 0 finds both. The name "100%" is C's and leaves L2.
TEST_F(xdmXMCQueryTest, LinkQueriesMatchLinkDataAndEndB) {
    bool entity = true;
    Intf<ItcError> error;
    std::string xml;
    const std::string parents = "<data>" + Compare("eq", "role", "parent") + "</data>";
    V ids = Query("<link>" + parents + "<b>" + Compare("gt", "count", "0") + "</b></link>", error, &xml, &entity);
    EXPECT_EQ(error->GetIdentifier(), "QUERYOK") << StoreTest::Message(error);
    EXPECT_FALSE(entity);
    EXPECT_EQ(ids, (V{"L1", "L2"}));
    EXPECT_EQ(xml.rfind("<link><data><result>", 0), 0u) << xml;
    EXPECT_EQ(Ok("<link>" + parents + "<b>" + Compare("eq", "name", "100%") + "</b></link>"), (V{"L2"}));
    // An empty set on either side gives an empty result, not a failing statement.
    EXPECT_EQ(Ok("<link>" + parents + "<b>" + Compare("eq", "name", "none") + "</b></link>"), V{});
    EXPECT_EQ(Ok("<link><data>" + Compare("eq", "role", "child") + "</data><b>" + Compare("gt", "count", "0") +
                 "</b></link>"),
              V{});
}

TEST_F(xdmXMCQueryTest, AQueryWithoutWaitingIsRefusedWhileTheEngineWorks) {
    std::unique_lock pass(Engine()->PassLock()); // stands for a running pass
    std::string xml;
    V ids;
    bool entity = false;
    Intf<ItcError> error;
    // Queries from a second thread, since this one already owns the lock and asking for it again
    // here would not act like a busy engine. The join comes before the check, so the captured
    // variables are not read while the query still writes them.
    std::thread([&] { FCache->Query(Compare("eq", "name", "abc"), false, xml, error, ids, entity); }).join();
    EXPECT_EQ(error->GetIdentifier(), "QUERYBUSY");
}

TEST(xdmXMCLikeTest, PatternsEscapeTheDatabaseWildcards) {
    const std::pair<std::string, std::string> cases[] = {
        {"a*b?", "a%b_"}, {"100%", "100\\%"}, {"a_b", "a\\_b"}, {"c:\\x", "c:\\\\x"}, {"*\\%?", "%\\\\\\%_"},
    };
    for (const auto& [value, pattern] : cases) EXPECT_EQ(xdmXMC::LikePattern(value), pattern) << value;
}

// Follows one failing row through its stages: it fails, stays in xmc_queue but is not counted as
// ready, does not hold up other rows, and is tried again once its interval is over.
TEST_F(xdmXMCTest, ARowWhoseIndexingFailsIsRetriedOnlyAfterTheRetryInterval) {
    // A trigger makes the value "boom" fail to be stored.
    Db()->Execute("create exception e_xmc_test_boom 'boom'");
    Db()->Execute("create trigger t_xmc_test_boom for xmc_text before insert as begin if (new.cached_value = "
                  "'boom') then exception e_xmc_test_boom; end");
    // Cleans up in its destructor, so the trigger also goes when an assertion ends the test early.
    // The trigger must be dropped before the exception it uses, because the database refuses to
    // drop an object that another one depends on.
    struct TDrop {
        Vantor4::ItcDatabase* Db;
        ~TDrop() {
            Db->Execute("drop trigger t_xmc_test_boom");
            Db->Execute("drop exception e_xmc_test_boom");
        }
    } drop{Db()};
    Add("name", LeafPath("name"), ctText);
    StoreTest::CapturedLog log;
    XmlEntity("BOOM", "<s><name>boom</name></s>");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the failure count instead of using WaitIndexed, which would run out of time
    // because the failed row stays in the queue.
    while (Engine()->FailureCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Engine()->FailureCount(), 1);
    EXPECT_EQ(Engine()->QueueSize(), 0); // waiting out its interval
    EXPECT_EQ(StoreTest::Count(Db(), "select id from xmc_queue"), 1);
    EXPECT_NE(log.Text().find("Query update caught a"), std::string::npos) << log.Text();
    const std::string status = FCache->StatusXML();
    EXPECT_NE(status.find("<Failures count=\"1\"><Failure><when>"), std::string::npos) << status;
    EXPECT_NE(status.find("<object type=\"entity\" data=\""), std::string::npos) << status;
    EXPECT_NE(status.find("\">BOOM</object></Failure>\n</Failures>"), std::string::npos) << status;

    // Another row is indexed meanwhile; the failed one is not tried again.
    XmlEntity("OK1", "<s><name>fine</name></s>");
    WaitUntil([&] { return Value("xmc_text", "name", "OK1") != "<no row>"; });
    EXPECT_EQ(Value("xmc_text", "name", "OK1"), "fine");
    // The indexed row leaves the queue just after its value is written: wait for that, not for a second row.
    WaitUntil([&] { return StoreTest::Count(Db(), "select id from xmc_queue") <= 1; });
    EXPECT_EQ(StoreTest::Count(Db(), "select id from xmc_queue"), 1);

    // After the interval it is tried again (and now succeeds).
    Db()->Execute("drop trigger t_xmc_test_boom");
    // An empty trigger under the same name lets "boom" be stored and leaves the destructor
    // something to drop.
    Db()->Execute("create trigger t_xmc_test_boom for xmc_text before insert as begin end");
    // Moves the engine's clock just past the retry interval, so the test does not have to wait for
    // it. The failed row then counts as ready again and QueueSize goes from 0 to 1.
    Engine()->ClockShift = TxmcUpdateThread::FailureRetryInterval + 1;
    EXPECT_EQ(Engine()->QueueSize(), 1);
    // A fresh write gives the engine a reason to start a pass now instead of sitting out its idle
    // wait; that pass must pick up the old row too.
    XmlEntity("OK2", "<s><name>wake</name></s>");
    WaitUntil([&] { return Value("xmc_text", "name", "BOOM") != "<no row>"; });
    EXPECT_EQ(Value("xmc_text", "name", "BOOM"), "boom");
    EXPECT_EQ(Engine()->FailureCount(), 0);
}

// Invalidate, which stands here for a change of entries, must forget earlier failures, since a row
// that failed under the old entries may succeed under the new ones.
TEST_F(xdmXMCTest, AnEntryChangeClearsTheFailureList) {
    Db()->Execute("create exception e_xmc_test_boom2 'boom'");
    Db()->Execute("create trigger t_xmc_test_boom2 for xmc_text before insert as begin if (new.cached_value = "
                  "'boom') then exception e_xmc_test_boom2; end");
    struct TDrop {
        Vantor4::ItcDatabase* Db;
        ~TDrop() {
            Db->Execute("drop trigger t_xmc_test_boom2");
            Db->Execute("drop exception e_xmc_test_boom2");
        }
    } drop{Db()};
    Add("name", LeafPath("name"), ctText);
    XmlEntity("BOOM", "<s><name>boom</name></s>");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Engine()->FailureCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Engine()->FailureCount(), 1);
    Engine()->Pause(); // keeps it from failing again at once
    // The trigger is still in place, so a running engine could fail on the same row and bring the
    // count back to 1 before it is read. Invalidate must also leave a paused engine paused, so the
    // test resumes it itself.
    Engine()->Invalidate();
    EXPECT_EQ(Engine()->FailureCount(), 0);
    EXPECT_FALSE(Engine()->IsRunning());
    Engine()->Resume();
}

// Adding an entry uses a statement chosen by database kind. An unknown kind is refused before any
// statement runs, while the other two send a foreign dialect to the test database, whose exception
// must come back as an error record and not escape to the caller.
TEST_F(xdmXMCTest, NewEntriesFollowTheDatabaseKind) {
    struct Case {
        std::uint8_t kind;
        const char* identifier;
        const char* detail;
    };
    const Case cases[] = {
        {dkUnknown, "BADRANGE", "TxdpXMLMetadataCache.CreateNew: INTERNAL ERRROR: Unknown database type."},
        // The other dialects' statements do not run on this engine: the exception becomes the record.
        {dkMySQL, "UNKEXCEPTION", "EIB"},
        {dkNexusDB, "UNKEXCEPTION", "EIB"},
    };
    for (const Case& c : cases) {
        Intf<IxdpBusinessRulesOperationalParameters> parameters = CoxdpOP::CreateInstance();
        // Only the reported kind is changed; the statements still go to the test database. Each
        // case has its own parameters and cache, so FCache keeps the right kind.
        parameters->SetDatabase(StoreTest::WithKind(Db(), c.kind).get());
        Intf<IxdmXMC> cache = CoxdmXMC::CreateInstance(parameters->XMCParameters().get());
        Intf<ItcError> error;
        cache->AddEntry("kind", LeafPath("x"), ctText, error);
        EXPECT_EQ(error->GetIdentifier(), c.identifier) << int(c.kind) << " " << StoreTest::Message(error);
        EXPECT_NE(error->GetMessage().find(c.detail), std::string::npos) << StoreTest::Message(error);
        // A failed AddEntry must not leave a half-made entry behind.
        EXPECT_EQ(StoreTest::Count(Db(), "select id from xml_metadata_cache"), 0);
    }
}

// Guards against a lost update: if the end of the first pass simply removed the queue row, the
// change made during that pass would be forgotten and "slow" would stay in the cache for good.
TEST_F(xdmXMCTest, DataQueuedAgainDuringItsPassIsIndexedOnceMore) {
    // A trigger makes storing the value "slow" take a while, so that the data changes during its pass.
    Db()->Execute("create trigger t_xmc_test_slow for xmc_text before insert as declare i integer = 0; begin if "
                  "(new.cached_value = 'slow') then while (i < 3000000) do i = i + 1; end");
    struct TDrop {
        Vantor4::ItcDatabase* Db;
        ~TDrop() { Db->Execute("drop trigger t_xmc_test_slow"); }
    } drop{Db()};
    Add("name", LeafPath("name"), ctText);
    Intf<IxdmEntity> e = XmlEntity("E", "<s><name>slow</name></s>");
    // The second write has to fall inside the first pass, so the test waits until the engine is
    // seen working. The counting loop in the trigger keeps that pass open long enough.
    WaitUntil([&] { return FCache->IsBusy(); });
    Intf<ItcError> error;
    e->SetData(StoreTest::Text("<s><name>second</name></s>", dtXML).get(), false, error, nullptr);
    WaitUntil([&] { return Value("xmc_text", "name", "E") == "second"; });
    EXPECT_EQ(Value("xmc_text", "name", "E"), "second");
    WaitIndexed();
}
