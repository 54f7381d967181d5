// The chunk commands of cookies, metadata tags and queries, run over a real session manager on a real store
// database (fresh tables per test).

#include "objectserver/server/haldCPI.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/testsupport/ConnectionDouble.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "foundation/util/errors/tcLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <set>
#include <thread>
#include <tuple>

using namespace BaseRuntime;
using namespace Vantor4;
using Rtl::Intf;

namespace {

// The connection as the commands see it: a session and nothing else.
using TTestConnection = ServerTest::TConnectionDouble;

Intf<ItcIFF> TextItem(const std::string& header, const std::string& text)
{
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextString(text);
    return chunk;
}

Intf<ItcIFF> Group(const std::string& header, std::initializer_list<Intf<ItcIFF>> items)
{
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance(header);
    for (const auto& item : items)
        chunk->SetNextChunk(item.get());
    return chunk;
}

Intf<ItcIFF> Cookie(const std::string& name, const std::string& value)
{
    return Group("FORMKK  ", {TextItem("KKID", name), TextItem("KKVL", value)});
}

std::vector<Intf<ItcIFF>> Items(ItcIFF* container)
{
    std::vector<Intf<ItcIFF>> items;
    container->Rewind();
    while (!container->GetEOT())
        items.push_back(container->GetNextChunk());
    return items;
}

std::string Raw(ItcIFF* chunk)
{
    chunk->Rewind();
    return chunk->GetNextUPString();
}

struct TRecord {
    std::string Facility;
    std::string Identifier;
    char Severity = 0;
    std::string Message;
};

TRecord Record(ItcIFF* chunk)
{
    EXPECT_EQ(chunk->GetHeader(), "EMSG");
    TRecord r;
    chunk->Rewind();
    EXPECT_EQ(chunk->GetNextLPString(), "OQTS");
    r.Facility = chunk->GetNextLPString();
    r.Identifier = chunk->GetNextLPString();
    r.Severity = chunk->GetNextChar();
    r.Message = chunk->GetNextLPString();
    return r;
}

using TCookieRow = std::tuple<std::string, std::string, std::string>; // session, name, value

TCookieRow CookieOf(ItcIFF* record)
{
    EXPECT_EQ(record->GetHeader(), "FORMKK  ");
    auto items = Items(record);
    EXPECT_EQ(items.size(), 3u);
    if (items.size() != 3)
        return {};
    EXPECT_EQ(items[0]->GetHeader(), "SNID");
    EXPECT_EQ(items[1]->GetHeader(), "KKID");
    EXPECT_EQ(items[2]->GetHeader(), "KKVL");
    return {Raw(items[0].get()), Raw(items[1].get()), Raw(items[2].get())};
}

const std::string CookieTagNamePath = "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>";

} // namespace

class CookieTagQueryCommands : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        Db()->ExecuteScript({"delete from link", "delete from entity", "delete from archive", "delete from data",
                             "delete from xml_metadata_cache", "delete from xmc_queue"});
        Store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + StoreDatabaseTest::Store()->FileName() +
                                        "</ibx></dbType></xdmInit>");
        ASSERT_EQ(Store->Status()->GetIdentifier(), "DBCONNECT") << Store->Status()->GetMessage();
        Glos = CotcGLOS::CreateInstance(Store.get());
        RegisterCookieTagQueryCommands(Table, Glos.get());
        Session = Glos->NewSession();
        Connection = std::make_unique<TTestConnection>(Session);
    }
    void TearDown() override
    {
        Connection.reset();
        Session = nullptr;
        Table.clear();
        Glos = nullptr;
        Store = nullptr;
    }

    Intf<ItcIFF> Run(const std::string& name, const Intf<ItcIFF>& request, IhlvConnectionThread* connection = nullptr)
    {
        Intf<ItcIFF> reply;
        Table.at(name)->Execute(connection ? *connection : *Connection, request.get(), reply);
        EXPECT_TRUE(reply) << name;
        return reply;
    }
    Intf<ItcIFF> Run(const std::string& name) { return Run(name, CotcIFF::CreateInstance(name)); }

    std::map<std::string, std::vector<Intf<ItcIFF>>> TagsByID(ItcIFF* list)
    {
        std::map<std::string, std::vector<Intf<ItcIFF>>> tags;
        for (const auto& record : Items(list)) {
            if (record->GetHeader() == "EMSG") {
                tags["EMSG"].push_back(record);
                continue;
            }
            auto fields = Items(record.get());
            tags[Raw(fields.at(0).get())] = fields;
        }
        return tags;
    }

    void WaitIndexed()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && StoreTest::Count(Db(), "select * from xmc_queue") > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Intf<ItcXDMService> Store;
    Intf<ItcGLOS> Glos;
    TcpiCommandTable Table;
    Intf<IglosSession> Session;
    std::unique_ptr<TTestConnection> Connection;
};

TEST_F(CookieTagQueryCommands, TableRowsCarryTheirClassesAndFlags)
{
    const std::string clear = std::string("KK") + '\x7F' + "S";
    const std::vector<std::tuple<std::string, std::string, bool>> rows = {
        {"FORMXNE1", "TiccCreateTag", true},
        {"FORMXDEL", "TiccDeleteTag", true},
        {"XCR1", "TiccListTags", true},
        {"LISTX?OB", "TiccAsk", true},
        {"X?NT", "TiccAsk_Simple", true},
        {"XCRB", "TiccRebuildXMLCache", true},
        {clear, "TiccClearAllCookies", true},
        {"FORMKDEL", "TiccDeleteCookie", true},
        {"FORMKNEW", "TiccCreateCookie", true},
        {"FORMKKRD", "TiccFetchCookie", true},
        {"KRD*", "TiccFetchAllCookies", true},
        {"FORMKKR%", "TiccFetchAllCookiesByID", true},
        {"KRDS", "TiccFetchSessionCookies", true},
        {"FORMKUPD", "TiccUpdateCookie", true},
        {"X???", "TiccAsk_Debug", false},
        {"FORMXNEW", "TiccCreateTagVersion1", true},
        {"XCRD", "TiccListTagsVersion1", true},
    };
    EXPECT_EQ(Table.size(), rows.size());
    for (const auto& [name, className, logged] : rows) {
        ASSERT_TRUE(Table.count(name)) << name;
        EXPECT_EQ(Table.at(name)->ClassName(), className) << name;
        EXPECT_TRUE(Table.at(name)->LoginNeeded()) << name;
        EXPECT_EQ(Table.at(name)->Logged(), logged) << name;
        EXPECT_EQ(Table.at(name)->Manager(), Glos.get());
    }
}

TEST_F(CookieTagQueryCommands, CookiesAreCreatedUpdatedFetchedAndDeleted)
{
    StoreTest::CapturedLog log;
    // No cookies yet: an empty list.
    Intf<ItcIFF> none = Run("KRDS");
    EXPECT_EQ(none->GetHeader(), "CAT KK  ");
    EXPECT_TRUE(Items(none.get()).empty());

    Intf<ItcIFF> created = Run(
        "FORMKNEW", Group("FORMKNEW", {Cookie("a", "1"), Group("FORMKK  ", {TextItem("KKID", "b")}), TextItem("TEXT", "x"),
                                       Group("FORMKK  ", {TextItem("KKVL", "1")}), Group("FORMKK  ", {}),
                                       Cookie("empty", "")}));
    ASSERT_EQ(created->GetHeader(), "CAT EMSG");
    auto statuses = Items(created.get());
    ASSERT_EQ(statuses.size(), 6u);
    EXPECT_EQ(Record(statuses[0].get()).Identifier, "COOKIECREATED");
    struct TBad {
        std::size_t Index;
        std::string Detail;
    };
    for (const TBad& bad : std::vector<TBad>{{1, "KKVL expected."},
                                             {2, "Expected \"FORMKK  \" header but found \"TEXT\""},
                                             {3, "Expected \"KKID\" header but found \"KKVL\""},
                                             {4, "KKID expected."}}) {
        TRecord r = Record(statuses[bad.Index].get());
        EXPECT_EQ(r.Facility, "CPI ");
        EXPECT_EQ(r.Identifier, "BADIFFHEADER");
        EXPECT_EQ(r.Severity, 'E');
        EXPECT_EQ(r.Message, "malformed or unexpected IFF header: " + bad.Detail);
    }
    EXPECT_EQ(Record(statuses[5].get()).Identifier, "COOKIECREATED");
    EXPECT_NE(log.Text().find("OQTS-CPI -E-BADIFFHEADER, malformed or unexpected IFF header: KKVL expected."),
              std::string::npos)
        << log.Text();

    Intf<ItcIFF> updated = Run("FORMKUPD", Group("FORMKUPD", {Cookie("a", "2")}));
    EXPECT_EQ(Record(Items(updated.get()).at(0).get()).Identifier, "COOKIEUPDATED");

    Intf<ItcIFF> fetched =
        Run("FORMKKRD", Group("FORMKKRD", {TextItem("KKID", "a"), TextItem("KKID", "zz"), TextItem("XCID", "a"), TextItem("KKID", "empty")}));
    ASSERT_EQ(fetched->GetHeader(), "CAT KK  ");
    auto rows = Items(fetched.get());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(CookieOf(rows[0].get()), TCookieRow(Session->GetID(), "a", "2"));
    TRecord missing = Record(rows[1].get());
    EXPECT_EQ(missing.Identifier, "NOCOOKIE");
    EXPECT_EQ(missing.Severity, 'E');
    EXPECT_EQ(Record(rows[2].get()).Message,
              "protocol-level error; parser confused: Expected \"KKID\" header but found \"XCID\"");
    EXPECT_EQ(CookieOf(rows[3].get()), TCookieRow(Session->GetID(), "empty", ""));

    Intf<ItcIFF> all = Run("KRDS");
    std::set<TCookieRow> listed;
    for (const auto& row : Items(all.get()))
        listed.insert(CookieOf(row.get()));
    EXPECT_EQ(listed, (std::set<TCookieRow>{{Session->GetID(), "a", "2"}, {Session->GetID(), "empty", ""}}));

    Intf<ItcIFF> deleted = Run("FORMKDEL", Group("FORMKDEL", {TextItem("KKID", "a"), TextItem("KKID", "a"), TextItem("TEXT", "")}));
    ASSERT_EQ(deleted->GetHeader(), "CAT EMSG");
    auto deletions = Items(deleted.get());
    ASSERT_EQ(deletions.size(), 3u);
    EXPECT_EQ(Record(deletions[0].get()).Identifier, "COOKIEDELETED");
    TRecord again = Record(deletions[1].get());
    EXPECT_EQ(again.Identifier, "NOCOOKIE");
    EXPECT_EQ(again.Severity, 'I');
    EXPECT_EQ(Record(deletions[2].get()).Identifier, "BADPROTOCOL");

    // Clearing leaves nothing.
    Run("FORMKNEW", Group("FORMKNEW", {Cookie("b", "x"), Cookie("c", "y")}));
    Intf<ItcIFF> cleared = Run(std::string("KK") + '\x7F' + "S");
    EXPECT_EQ(Record(cleared.get()).Identifier, "COOKIESCLEARED");
    EXPECT_TRUE(Items(Run("KRDS").get()).empty());
}

TEST_F(CookieTagQueryCommands, CookiesOfAllSessions)
{
    Intf<IglosSession> other = Glos->NewSession();
    TTestConnection otherConnection(other);
    Run("FORMKNEW", Group("FORMKNEW", {Cookie("a", "1"), Cookie("b", "2")}));
    Run("FORMKNEW", Group("FORMKNEW", {Cookie("a", "3")}), &otherConnection);
    const std::string s1 = Session->GetID(), s2 = other->GetID();

    std::set<TCookieRow> all;
    Intf<ItcIFF> everything = Run("KRD*");
    ASSERT_EQ(everything->GetHeader(), "CAT KK  ");
    for (const auto& row : Items(everything.get()))
        all.insert(CookieOf(row.get()));
    EXPECT_EQ(all, (std::set<TCookieRow>{{s1, "a", "1"}, {s1, "b", "2"}, {s2, "a", "3"}}));

    // Each session lists only its own.
    auto own = Items(Run("KRDS", CotcIFF::CreateInstance("KRDS"), &otherConnection).get());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(CookieOf(own[0].get()), TCookieRow(s2, "a", "3"));

    Intf<ItcIFF> byName = Run(
        "FORMKKR%", Group("FORMKKR%", {TextItem("KKID", "a"), TextItem("KKID", "none"), TextItem("SNID", s1), TextItem("KKID", "b")}));
    ASSERT_EQ(byName->GetHeader(), "CAT KK  ");
    auto rows = Items(byName.get());
    ASSERT_EQ(rows.size(), 4u);
    // The sessions of one name come in the order of their identifiers.
    const TCookieRow first = CookieOf(rows[0].get()), second = CookieOf(rows[1].get());
    EXPECT_EQ((std::set<TCookieRow>{first, second}), (std::set<TCookieRow>{{s1, "a", "1"}, {s2, "a", "3"}}));
    EXPECT_LT(std::get<0>(first), std::get<0>(second));
    EXPECT_EQ(Record(rows[2].get()).Message,
              "protocol-level error; parser confused: Expected \"KKID\" header but found \"SNID\"");
    EXPECT_EQ(CookieOf(rows[3].get()), TCookieRow(s1, "b", "2"));
}

TEST_F(CookieTagQueryCommands, FirstFormTagsAreCreatedListedAndDeleted)
{
    StoreTest::CapturedLog log;
    auto tag = [](const std::string& id, const std::string& type, const std::string& path) {
        return Group("FORMXDM1", {TextItem("XCID", id), TextItem("TTYP", type), TextItem("PATH", path)});
    };
    Intf<ItcIFF> created = Run(
        "FORMXNE1",
        Group("FORMXNE1", {tag("t1", "T", CookieTagNamePath), tag("t2", "Q", CookieTagNamePath),
                           Group("FORMXDM1", {TextItem("XCID", "t3"), TextItem("PATH", CookieTagNamePath)}), TextItem("TEXT", "t4"),
                           Group("FORMXDM1", {TextItem("XCID", "t5"), TextItem("TTYP", "N"), TextItem("XPTH", "<path/>")}),
                           Group("FORMXDM1", {TextItem("XCID", "t6"), TextItem("TTYP", "Z")}),
                           Group("FORMXDM1", {TextItem("XCID", "t7"), TextItem("TTYP", "N"), TextItem("XPTH", CookieTagNamePath)})}));
    ASSERT_EQ(created->GetHeader(), "CAT EMSG");
    auto statuses = Items(created.get());
    ASSERT_EQ(statuses.size(), 7u);
    EXPECT_EQ(Record(statuses[0].get()).Severity, 'S') << Record(statuses[0].get()).Message;
    const std::string protocol = "protocol-level error; parser confused: ";
    EXPECT_EQ(Record(statuses[1].get()).Message, protocol + "Bad XDMC metatadata type \"Q\"");
    EXPECT_EQ(Record(statuses[2].get()).Message, protocol + "Expected \"TTYP\" header but found \"PATH\"");
    EXPECT_EQ(Record(statuses[3].get()).Message, protocol + "Expected \"FORMXDM1\" header but found \"TEXT\"");
    // The store refuses a path that does not parse.
    EXPECT_EQ(Record(statuses[4].get()).Severity, 'E');
    EXPECT_EQ(Record(statuses[5].get()).Message, protocol + "Expected \"PATH\" header but found \"\"");
    // The third sub-chunk is the path whatever its name.
    EXPECT_EQ(Record(statuses[6].get()).Severity, 'S');
    EXPECT_NE(log.Text().find("Bad XDMC metatadata type \"Q\""), std::string::npos);

    Intf<ItcIFF> listed = Run("XCR1");
    ASSERT_EQ(listed->GetHeader(), "CAT XDM1");
    auto tags = TagsByID(listed.get());
    ASSERT_EQ(tags.size(), 2u);
    ASSERT_EQ(tags["t1"].size(), 3u);
    EXPECT_EQ(tags["t1"][1]->GetHeader(), "TTYP");
    EXPECT_EQ(Raw(tags["t1"][1].get()), "T");
    EXPECT_EQ(tags["t1"][2]->GetHeader(), "PATH");
    EXPECT_EQ(Raw(tags["t1"][2].get()), CookieTagNamePath);
    EXPECT_EQ(Raw(tags["t7"][1].get()), "N");

    Intf<ItcIFF> deleted =
        Run("FORMXDEL", Group("FORMXDEL", {TextItem("XCID", "t1"), TextItem("XCID", "t1"), TextItem("TTYP", "T")}));
    ASSERT_EQ(deleted->GetHeader(), "CAT EMSG");
    auto deletions = Items(deleted.get());
    ASSERT_EQ(deletions.size(), 3u);
    EXPECT_EQ(Record(deletions[0].get()).Severity, 'S');
    EXPECT_EQ(Record(deletions[1].get()).Severity, 'W');
    EXPECT_EQ(Record(deletions[2].get()).Identifier, "BADPROTOCOL");
    tags = TagsByID(Run("XCR1").get());
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.count("t7"), 1u);

    Intf<ItcIFF> rebuilt = Run("XCRB");
    EXPECT_EQ(Record(rebuilt.get()).Identifier, "XMCREBUILT");
}

TEST_F(CookieTagQueryCommands, SecondFormTagsJoinTheirSteps)
{
    const std::string step1 = "<tag root=\"true\"><TagName>s</TagName></tag>";
    const std::string step2 = "<tag><TagName>when</TagName></tag>";
    auto tag = [](const std::string& id, const std::string& type, std::initializer_list<Intf<ItcIFF>> tags) {
        Intf<ItcIFF> record = Group("FORMXDMC", {TextItem("XCID", id), TextItem("TTYP", type)});
        for (const auto& t : tags)
            record->SetNextChunk(t.get());
        return record;
    };
    Intf<ItcIFF> created =
        Run("FORMXNEW",
            Group("FORMXNEW",
                  {tag("joined", "Z", {TextItem("TAG ", step1), TextItem("TAG ", step2)}), tag("none", "T", {}),
                   tag("bad", "T", {TextItem("TAG ", step1), TextItem("TAG ", "<tag><Bogus>x</Bogus></tag>")}),
                   tag("other", "T", {TextItem("TAG ", step1), TextItem("PATH", step2)}),
                   tag("letter", "X", {TextItem("TAG ", step1)}), Group("FORMXDM1", {TextItem("XCID", "old")})}));
    ASSERT_EQ(created->GetHeader(), "CAT EMSG");
    auto statuses = Items(created.get());
    ASSERT_EQ(statuses.size(), 6u);
    EXPECT_EQ(Record(statuses[0].get()).Severity, 'S') << Record(statuses[0].get()).Message;
    const std::string protocol = "protocol-level error; parser confused: ";
    EXPECT_EQ(Record(statuses[1].get()).Message, protocol + "No tags found.");
    TRecord bad = Record(statuses[2].get());
    EXPECT_EQ(bad.Identifier, "MALFORMEDPATH");
    EXPECT_NE(bad.Message.find("Encountered unknown tag \"Bogus\""), std::string::npos) << bad.Message;
    EXPECT_EQ(Record(statuses[3].get()).Message, protocol + "Expected \"TAG \" header but found \"PATH\"");
    EXPECT_EQ(Record(statuses[4].get()).Message, protocol + "Bad XDMC metatadata type.");
    EXPECT_EQ(Record(statuses[5].get()).Message, protocol + "Expected \"FORMXDMC\" header but found \"FORMXDM1\"");

    // One entry, its path the two steps joined.
    auto first = TagsByID(Run("XCR1").get());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first.count("joined"), 1u);
    EXPECT_EQ(Raw(first["joined"][1].get()), "Z");
    EXPECT_EQ(Raw(first["joined"][2].get()), step1 + step2);

    // The second form lists each step back; an entry of the descriptor form has none.
    Run("FORMXNE1", Group("FORMXNE1", {Group("FORMXDM1", {TextItem("XCID", "plain"), TextItem("TTYP", "N"),
                                                           TextItem("PATH", CookieTagNamePath)})}));
    Intf<ItcIFF> listed = Run("XCRD");
    ASSERT_EQ(listed->GetHeader(), "CAT XDMC");
    auto second = TagsByID(listed.get());
    ASSERT_EQ(second.size(), 2u);
    ASSERT_EQ(second["joined"].size(), 4u);
    EXPECT_EQ(Raw(second["joined"][1].get()), "Z");
    EXPECT_EQ(second["joined"][2]->GetHeader(), "TAG ");
    EXPECT_EQ(Raw(second["joined"][2].get()), step1);
    EXPECT_EQ(Raw(second["joined"][3].get()), step2);
    ASSERT_EQ(second["plain"].size(), 2u);
    EXPECT_EQ(Raw(second["plain"][1].get()), "N");
}

TEST_F(CookieTagQueryCommands, SecondFormListingReportsAnEntryThatDoesNotParse)
{
    // A row written past the store's checks; the next change of the entries makes the store read it.
    Db()->Execute("insert into xml_metadata_cache (id, uid, tag, cache_type) values (gen_id(g_xmc_id, 1), 'broken', "
                  "'<tag><TagName>x</TagName>', 'T')");
    Run("FORMXNE1", Group("FORMXNE1", {Group("FORMXDM1", {TextItem("XCID", "plain"), TextItem("TTYP", "T"),
                                                           TextItem("PATH", CookieTagNamePath)})}));
    auto listed = TagsByID(Run("XCRD").get());
    ASSERT_EQ(listed.count("EMSG"), 1u);
    ASSERT_EQ(listed["EMSG"].size(), 1u);
    TRecord r = Record(listed["EMSG"][0].get());
    EXPECT_EQ(r.Identifier, "BADXML");
    EXPECT_EQ(r.Severity, 'E');
    EXPECT_EQ(listed.count("plain"), 1u);
}

TEST_F(CookieTagQueryCommands, QueriesAnswerEntityAndLinkIdentifiers)
{
    Intf<ItcIFF> created = Run("FORMXNE1", Group("FORMXNE1", {Group("FORMXDM1", {TextItem("XCID", "name"), TextItem("TTYP", "T"),
                                                                                  TextItem("PATH", CookieTagNamePath)})}));
    ASSERT_EQ(Record(Items(created.get()).at(0).get()).Severity, 'S');
    Intf<ItcError> error;
    for (const char* id : {"E1", "E2"}) {
        Intf<IxdmEntity> e;
        Store->EntityFactory()->Create(e, id, error, nullptr, false,
                                       StoreTest::Text(std::string("<s><name>") + id + "</name></s>", dtXML).get(), true);
        ASSERT_TRUE(e) << StoreTest::Message(error);
    }
    Intf<IxdmLink> link;
    Store->LinkFactory()->Create(link, "L1", error, nullptr, false,
                                 StoreTest::Text("<s><name>L1</name></s>", dtXML).get(), true, "E2", "E1");
    ASSERT_TRUE(link) << StoreTest::Message(error);
    WaitIndexed();

    auto ids = [](ItcIFF* list) {
        std::vector<std::string> found;
        for (const auto& item : Items(list))
            found.push_back(item->GetHeader() + ":" + Raw(item.get()));
        return found;
    };
    using V = std::vector<std::string>;
    Intf<ItcIFF> simple = Run("X?NT", TextItem("X?NT", "<eq><tag>name</tag><value>e2</value></eq>"));
    ASSERT_EQ(simple->GetHeader(), "CAT NTID");
    EXPECT_EQ(ids(simple.get()), V{"NTID:E2"});

    // The last "TEXT" counts; other chunks are ignored.
    Intf<ItcIFF> asked = Run("LISTX?OB", Group("LISTX?OB", {TextItem("TEXT", "<eq><tag>name</tag><value>e2</value></eq>"),
                                                            TextItem("WIB ", ""), TextItem("ECHO", "x"),
                                                            TextItem("TEXT", "<eq><tag>name</tag><value>E1</value></eq>")}));
    ASSERT_EQ(asked->GetHeader(), "CAT NTID");
    EXPECT_EQ(ids(asked.get()), V{"NTID:E1"});

    Intf<ItcIFF> links = Run(
        "LISTX?OB", Group("LISTX?OB", {TextItem("WIB ", ""),
                                       TextItem("TEXT", "<link><data><eq><tag>name</tag><value>l1</value></eq></data>"
                                                    "<b><eq><tag>name</tag><value>e2</value></eq></b></link>")}));
    ASSERT_EQ(links->GetHeader(), "CAT LNID");
    EXPECT_EQ(ids(links.get()), V{"LNID:L1"});

    Intf<ItcIFF> nothing = Run("X?NT", TextItem("X?NT", "<eq><tag>name</tag><value>nobody</value></eq>"));
    EXPECT_EQ(nothing->GetHeader(), "CAT NTID");
    EXPECT_TRUE(Items(nothing.get()).empty());

    // Without a "TEXT" the question is the empty text: the store's answer to it is the reply.
    Intf<ItcIFF> empty = Run("LISTX?OB", Group("LISTX?OB", {TextItem("WIB ", "")}));
    std::vector<std::string> none;
    bool isEntity = false;
    Intf<ItcError> expected = Glos->Query("", none, true, isEntity);
    ASSERT_FALSE(Succeeded(expected));
    TRecord r = Record(empty.get());
    EXPECT_EQ(r.Identifier, expected->GetIdentifier());
    EXPECT_EQ(r.Message, expected->GetMessage());

    Intf<ItcIFF> unknown = Run("X?NT", TextItem("X?NT", "<eq><tag>nosuchtag</tag><value>x</value></eq>"));
    EXPECT_EQ(Record(unknown.get()).Severity, 'E');
}

TEST_F(CookieTagQueryCommands, DebugQueryAnswersTheStoreText)
{
    Run("FORMXNE1",
        Group("FORMXNE1", {Group("FORMXDM1", {TextItem("XCID", "name"), TextItem("TTYP", "T"), TextItem("PATH", CookieTagNamePath)})}));
    const std::string query = "<eq><tag>name</tag><value>e2</value></eq>";
    Intf<ItcIFF> text = Run("X???", TextItem("X???", query));
    ASSERT_EQ(text->GetHeader(), "TEXT");
    std::string sql;
    ASSERT_TRUE(Succeeded(Glos->GetAdministration()->TranslateQuery(query, sql, true)));
    EXPECT_EQ(Raw(text.get()), sql);
    EXPECT_NE(sql.find("select distinct uuid from entity"), std::string::npos) << sql;

    Intf<ItcIFF> bad = Run("X???", TextItem("X???", "<gt><tag>name</tag></gt>"));
    TRecord r = Record(bad.get());
    EXPECT_EQ(r.Severity, 'E');
    EXPECT_NE(r.Message.find("One may not compare > with NULL."), std::string::npos) << r.Message;
}

TEST_F(CookieTagQueryCommands, CookieCommandsWithoutASessionAreRefused)
{
    TTestConnection loggedOut(nullptr);
    for (const std::string name : {"KRDS", "FORMKNEW", "FORMKKRD"}) {
        TRecord r = Record(Run(name, CotcIFF::CreateInstance(name), &loggedOut).get());
        EXPECT_EQ(r.Identifier, "NOCONNECTION") << name;
        EXPECT_EQ(r.Message, "no connection: Must be logged in first. Command rejected.");
    }
}

TEST_F(CookieTagQueryCommands, AnItemThatCannotBeReadIsAnsweredInItsPlace)
{
    // A path that is a group chunk has no raw text: that item fails, the next is still created.
    Intf<ItcIFF> created = Run(
        "FORMXNE1",
        Group("FORMXNE1", {Group("FORMXDM1", {TextItem("XCID", "g"), TextItem("TTYP", "T"), Group("FORMPATH", {})}),
                           Group("FORMXDM1", {TextItem("XCID", "ok"), TextItem("TTYP", "T"), TextItem("PATH", CookieTagNamePath)})}));
    auto statuses = Items(created.get());
    ASSERT_EQ(statuses.size(), 2u);
    TRecord failed = Record(statuses[0].get());
    EXPECT_EQ(failed.Identifier, "UNKEXCEPTION");
    EXPECT_EQ(failed.Severity, 'E');
    // The entry the exception was raised for is named in the record's tail.
    EXPECT_NE(failed.Message.find("; ID=\"g\""), std::string::npos) << failed.Message;
    EXPECT_EQ(Record(statuses[1].get()).Severity, 'S');
}

TEST_F(CookieTagQueryCommands, ARequestWhoseItemsCannotBeReadEndsTheCommand)
{
    // "FORM", size, the form's name, then a sub-chunk header that claims more bytes than the request holds.
    auto damaged = [](const std::string& name) {
        const std::string inner = std::string("KKID") + std::string("\0\0\0\x64", 4);
        const std::uint32_t size = 4 + static_cast<std::uint32_t>(inner.size());
        std::string bytes = name.substr(0, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((size >> shift) & 0xFF);
        bytes += name.substr(4) + inner;
        Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->AssignAnsiString(bytes);
        return chunk;
    };
    // The exception goes to the processor, which answers it; no command retries the same bytes for ever.
    for (const std::string name : {"FORMKNEW", "FORMKUPD", "FORMKDEL", "FORMKKRD", "FORMKKR%", "FORMXNE1", "FORMXNEW",
                                   "FORMXDEL", "LISTX?OB"}) {
        Intf<ItcIFF> request = damaged(name);
        ASSERT_EQ(request->GetHeader(), name);
        Intf<ItcIFF> reply;
        EXPECT_THROW(Table.at(name)->Execute(*Connection, request.get(), reply), std::exception) << name;
    }
}

TEST_F(CookieTagQueryCommands, AQuestionWithoutTextAsksTheEmptyQuestion)
{
    std::vector<std::string> none;
    bool isEntity = false;
    Intf<ItcError> expected = Glos->Query("", none, true, isEntity);
    ASSERT_FALSE(Succeeded(expected));
    TRecord r = Record(Run("X?NT").get());
    EXPECT_EQ(r.Identifier, expected->GetIdentifier());
    EXPECT_EQ(r.Message, expected->GetMessage());

    std::string text;
    Intf<ItcError> translated = Glos->GetAdministration()->TranslateQuery("", text, true);
    ASSERT_FALSE(Succeeded(translated));
    r = Record(Run("X???").get());
    EXPECT_EQ(r.Identifier, translated->GetIdentifier());
    EXPECT_EQ(r.Message, translated->GetMessage());
}

namespace {
// A session manager whose administration and queries report no status at all.
class TSilentManager : public Rtl::TInterfacedObject, public ItcGLOS, public IglosAdministration {
    TN_CLASS(TSilentManager, Rtl::TInterfacedObject, ItcGLOS, IglosAdministration)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IglosAdministration> GetAdministration() override { return Intf<IglosAdministration>(this); }
    void BroadcastNotification(IpirnNotification*) override {}
    Intf<IglosSession> NewSession() override { return nullptr; }
    Intf<IxdmLDataFactory> GetLDataFactory() override { return nullptr; }
    Intf<IxdmLEntityFactory> GetLEntityFactory() override { return nullptr; }
    Intf<ItcError> FindSession(const std::string&, Intf<IglosSession>&) override { return nullptr; }
    Intf<IxdmLLinkFactory> GetLLinkFactory() override { return nullptr; }
    Intf<ItcError> Query(const std::string&, std::vector<std::string>&, bool, bool&) override { return nullptr; }
    Intf<Rtl::IInterface> HoldObject(const std::string&) override { return nullptr; }
    void ReleaseStoreWorkers() override {}

    std::string GetStatusXML() override { return ""; }
    Intf<ItcError> CreateTag(const std::string&, const std::string&, std::uint8_t) override { return nullptr; }
    Intf<ItcError> TranslateQuery(const std::string&, std::string&, bool) override { return nullptr; }
    Intf<ItcError> DeleteTag(const std::string&) override { return nullptr; }
    Intf<ItcError> DestroyDatabase() override { return nullptr; }
    Intf<ItcError> FetchAllCookies(TtcStringArray&, TtcStringArray&, TtcStringArray&) override { return nullptr; }
    Intf<ItcError> FetchCookieOfAllSessions(const std::string&, TtcStringArray&, TtcStringArray&,
                                            TtcStringArray&) override
    {
        return nullptr;
    }
    bool adminFetchLock(const std::string&, std::uint8_t, TglosLock&) override { return false; }
    Intf<ItcError> FlushDatabase() override { return nullptr; }
    TglosLockList ListLocks() override { return {}; }
    Intf<ItcError> RebuildXMLCache() override { return nullptr; }
    TxdmXMLMetadataList ListTags() override { return {}; }
};
} // namespace

TEST(CookieTagQueryCommandsWithoutStatus, ACallThatReportsNothingIsAnsweredAsAFault)
{
    Intf<ItcGLOS> manager(static_cast<ItcGLOS*>(Rtl::New<TSilentManager>()));
    TcpiCommandTable table;
    RegisterCookieTagQueryCommands(table, manager.get());
    TTestConnection connection(nullptr);
    const std::string path = "<tag><TagName>s</TagName></tag>";
    struct TCase {
        std::string Name;
        Intf<ItcIFF> Request;
        bool InContainer;
        std::string ID;
    };
    const std::vector<TCase> cases{
        {"FORMXNE1", Group("FORMXNE1", {Group("FORMXDM1", {TextItem("XCID", "u1"), TextItem("TTYP", "T"), TextItem("PATH", path)})}),
         true, "u1"},
        {"FORMXNEW", Group("FORMXNEW", {Group("FORMXDMC", {TextItem("XCID", "u2"), TextItem("TTYP", "N"), TextItem("TAG ", path)})}),
         true, "u2"},
        {"FORMXDEL", Group("FORMXDEL", {TextItem("XCID", "u3")}), true, "u3"},
        {"FORMKKR%", Group("FORMKKR%", {TextItem("KKID", "k")}), false, "k"},
        {"KRD*", CotcIFF::CreateInstance("KRD*"), false, ""},
        {"XCRB", CotcIFF::CreateInstance("XCRB"), false, ""},
        {"X???", TextItem("X???", "<eq/>"), false, ""},
        {"X?NT", TextItem("X?NT", "<eq/>"), false, ""},
        {"LISTX?OB", Group("LISTX?OB", {TextItem("TEXT", "<eq/>")}), false, ""},
    };
    for (const TCase& c : cases) {
        Intf<ItcIFF> reply;
        table.at(c.Name)->Execute(connection, c.Request.get(), reply);
        ASSERT_TRUE(reply) << c.Name;
        Intf<ItcIFF> status = reply;
        if (c.InContainer) {
            EXPECT_EQ(reply->GetHeader(), "CAT EMSG") << c.Name;
            auto items = Items(reply.get());
            ASSERT_EQ(items.size(), 1u) << c.Name;
            status = items[0];
        }
        TRecord r = Record(status.get());
        EXPECT_EQ(r.Identifier, "UNKEXCEPTION") << c.Name;
        EXPECT_EQ(r.Severity, 'E') << c.Name;
        EXPECT_EQ(r.Message, "unexpected exception: No status was reported." +
                                 (c.ID.empty() ? std::string() : "; ID=\"" + c.ID + "\""))
            << c.Name;
    }
}
