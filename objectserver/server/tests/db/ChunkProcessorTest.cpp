// The chunk command processor and the connection commands over a real session manager on a real store
// database, with a connection that records what the commands ask of it.
//
// The test account of the server's test configuration is "tester" with the password "Hald test pass 7".

#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldCPI_Connection.h"
#include "objectserver/server/haldCPI_IFF.h"
#include "objectserver/server/haldLog.h"
#include "objectserver/testsupport/ConnectionDouble.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace BaseRuntime;
using namespace Vantor4;
using Rtl::Intf;

namespace {

// Sent as credentials, and also searched for in the logs, where neither may show up in the command
// log.
const char* const TestUser = "tester";
const char* const TestPassword = "Hald test pass 7";

std::string ChunkServerConfiguration() {
    // The store's test data hold the server's configuration file.
    const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "store" / "tests" /
                      "data" / "Vantor4.conf";
    // Three levels up from this source's folder is "objectserver", from where the path goes down
    // into the store's test data.
    return TnTest::ReadFile(path.string());
}

// A client connection as the commands see it.
// A connection whose status can fail, as a command's exception to be answered.
class TChunkConnection : public ServerTest::TConnectionDouble {
public:
    // The peer address matters to the login test, because failed logins are counted by address.
    explicit TChunkConnection(std::string peer = "127.0.0.1") : TConnectionDouble(nullptr, std::move(peer)) {}
    // FailStatus is tested first, so it must be cleared before FailStatusPlainly can take effect.
    // One throws an exception class of the runtime library, the other a standard one.
    std::string Status() override {
        if (FailStatus) throw Rtl::EConvertError("status unavailable");
        if (FailStatusPlainly) throw std::out_of_range("no status here");
        return TConnectionDouble::Status();
    }
    bool FailStatus = false;
    bool FailStatusPlainly = false;
};

// Names are four characters, or eight for a group and its type such as "CAT TEST". Trailing blanks
// belong to the name: "LI  " is a command.
Intf<ItcIFF> NamedChunk(const std::string& name) {
    return CotcIFF::CreateInstance(name);
}

// The user comes first and the password second, each as a string with its own length.
Intf<ItcIFF> LoginRequest(const std::string& user, const std::string& password) {
    auto request = NamedChunk("LI  ");
    request->SetNextLPString(user);
    request->SetNextLPString(password);
    return request;
}

Intf<ItcError> ReplyRecord(const Intf<ItcIFF>& reply) {
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply->GetHeader(), "EMSG");
    return CotcError::CreateFromIFF(reply.get());
}

// Rewinds first, so a reply can be read more than once. A chunk without content gives an empty
// string instead of a read past its end.
std::string ReplyText(const Intf<ItcIFF>& reply) {
    EXPECT_EQ(reply->GetHeader(), "TEXT");
    reply->Rewind();
    return reply->GetEOT() ? std::string() : reply->GetNextUPString();
}

// Takes the chunks in the order they stand in the group. An empty group gives an empty list, which
// the notification test relies on.
std::vector<Intf<ItcIFF>> ReplyItems(const Intf<ItcIFF>& group) {
    std::vector<Intf<ItcIFF>> items;
    group->Rewind();
    while (!group->GetEOT())
        items.push_back(group->GetNextChunk());
    return items;
}

// Shared memory names are visible to other processes, so a fresh UUID keeps parallel runs from
// meeting each other's mappings.
std::string UniqueName(const std::string& tag) {
    return "cpitest" + tag + tcSystem::CreateNewUUID();
}

// One "Command" element of a "MONI" reply.
struct TMonitor {
    std::string Header;
    std::int64_t Count, BytesIn, BytesOut, ElapsedTime;
    // Lets whole lists be compared at once, so a missing, extra or misplaced row fails as well as
    // a wrong figure.
    bool operator==(const TMonitor&) const = default;
};
// The test library uses this to print a row readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TMonitor& m) {
    return out << m.Header << " " << m.Count << "/" << m.BytesIn << "/" << m.BytesOut << "/" << m.ElapsedTime;
}

std::vector<TMonitor> Monitor(const Intf<ItcIFF>& reply) {
    // The reply is a run of "Command" elements without a common parent, so a root is put around
    // them to make it parse.
    auto root = CoxmlRoot::CreateInstance("<r>" + ReplyText(reply) + "</r>");
    std::vector<TMonitor> list;
    auto r = root->GetReader()->First();
    // The ripper takes a path of element names. These paths have one step each.
    const std::string header[] = {"IFFHeader"}, count[] = {"Count"}, in[] = {"BytesIn"}, out[] = {"BytesOut"},
                      elapsed[] = {"ElapsedTime"};
    for (auto command = r->First(); command->GetIsValid(); command = r->Next()) {
        EXPECT_EQ(command->GetTagName(), "Command");
        auto rip = command->GetRipper();
        TMonitor m;
        // A missing element gives "?" here and -1 for the figures below, which no expected row
        // contains.
        rip->RipAsString(header, m.Header, "?");
        m.Count = rip->RipAsInt64(count, -1);
        m.BytesIn = rip->RipAsInt64(in, -1);
        m.BytesOut = rip->RipAsInt64(out, -1);
        m.ElapsedTime = rip->RipAsInt64(elapsed, -1);
        list.push_back(m);
    }
    return list;
}

} // namespace

// Puts the command processor on top of a session manager, a store and the accounts, all real; only
// the connection is a double. Requests go through Ask, which first offers them as fuzz seeds and
// then hands them to the processor. State that outlives a request sits in three places: the
// connection with its session and shared memory mode, the accounts with their failure delays, and
// the processor's statistics. A test logs in before sending other commands unless the refusal is
// what it checks.
class ChunkProcessor : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override {
        // The store opens the database file that the base fixture prepared.
        Store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" +
                                        StoreDatabaseTest::Store()->FileName() + "</ibx></dbType></xdmInit>");
        // A fatal failure in SetUp keeps the test body from running, so tests may count on an open
        // store.
        ASSERT_EQ(Store->Status()->GetIdentifier(), "DBCONNECT") << Store->Status()->GetMessage();
        Glos = CotcGLOS::CreateInstance(Store.get());
        Accounts = ThaldAccounts::FromConfiguration(ChunkServerConfiguration());
        // Without the test account, each login would fail for a reason that has nothing to do with
        // the test.
        ASSERT_TRUE(Accounts->HasUser(TestUser));
        // Refused logins wait; the tests need not.
        Accounts->SetBaseDelay(std::chrono::milliseconds(1));
        Processor = CoCPI_InterchangeFileFormat::CreateInstance(Glos.get(), Accounts);
    }
    // Released in the reverse order of creation, as the processor was built on the session manager
    // and that on the store.
    void TearDown() override {
        Processor = nullptr;
        Glos = nullptr;
        Store = nullptr;
    }
    // The factory returns the interface, while the table and the statistics belong to the class.
    // The cast is unchecked, so it holds only as long as the factory creates this class.
    TcpiIFF_Command* Impl() { return static_cast<TcpiIFF_Command*>(Processor.get()); }

    // A request as seeds: whole for the connection's chunk reader, and as the command target's pick of the command
    // (its place in the table without the login, then the catalogue) and the request's body.
    void KeepSeeds(ItcIFF* request) {
        // Does nothing unless the environment variable is set, so ordinary runs write no seeds.
        if (!std::getenv("TN_FUZZ_SEEDS") || !request || request->GetIsEmpty()) return;
        const std::string bytes = request->GetChunk()->GetAsString();
        TnTest::KeepFuzzSeed("hald_request", bytes);
        // A command is picked by its position in this list. A change to the table can shift the
        // positions and so the meaning of seeds kept earlier.
        std::vector<std::string> names;
        for (const auto& [name, command] : Impl()->Table())
            if (name != "LI  ") names.push_back(name);
        names.push_back("CAT HALD");
        const std::string name = request->GetHeader();
        const auto at = std::find(names.begin(), names.end(), name);
        // Commands outside the list, such as the login, and requests shorter than the eight header
        // bytes give no command seed. The whole request has been kept by then.
        if (at == names.end() || bytes.size() < 8) return;
        std::uint32_t length = 0;
        // The length is stored with its highest byte first. The bytes 0, 0, 0, 12 give 12.
        for (int i = 4; i < 8; ++i) length = (length << 8) | static_cast<std::uint8_t>(bytes[i]);
        // Cut to the stated length, so a pad byte after the content stays out of the seed.
        std::string body = bytes.substr(8, length);
        // In an eight-character name the last four stand at the start of the body. They are
        // already given by the command's position and are dropped; the minimum guards a body
        // shorter than four bytes.
        if (name.size() > 4) body = body.substr(std::min<std::size_t>(4, body.size()));
        // The first byte is the position in the list and the rest is the body.
        TnTest::KeepFuzzSeed("hald_command", std::string(1, static_cast<char>(at - names.begin())) + body);
    }
    // The usual way into the processor for these tests. A missing reply is reported but does not
    // stop the test.
    Intf<ItcIFF> Ask(TChunkConnection& connection, ItcIFF* request) {
        KeepSeeds(request);
        Intf<ItcIFF> reply;
        Processor->ProcessCommand(connection, request, reply);
        EXPECT_TRUE(reply);
        return reply;
    }
    // For commands that are sent without a body.
    Intf<ItcIFF> Ask(TChunkConnection& connection, const std::string& name) {
        return Ask(connection, NamedChunk(name).get());
    }
    // A fatal failure leaves only this helper. The calling test goes on, and would then fail on
    // the missing session.
    void Login(TChunkConnection& connection) {
        auto reply = Ask(connection, LoginRequest(TestUser, TestPassword).get());
        ASSERT_EQ(reply->GetHeader(), "SNID");
        ASSERT_TRUE(connection.Session);
    }
    // Refused commands are counted too, as long as their name is in the table.
    std::int64_t Count(const std::string& name) {
        return Impl()->Statistics().Get(TcpiIFFStatistics::scCount, name);
    }

    // Hides the base fixture's method of the same name, which is why SetUp calls that one with its
    // class name.
    Intf<ItcXDMService> Store;
    Intf<ItcGLOS> Glos;
    // The same object the processor checks logins against, so a test can read the delays that its
    // own requests caused.
    std::shared_ptr<ThaldAccounts> Accounts;
    Intf<IcpiInterchangeFileFormat> Processor;
};

// Pins the flags of each connection command, since a wrong one would let a command run without a
// session.
TEST_F(ChunkProcessor, TheTableHoldsTheConnectionRowsWithTheirFlags) {
    struct Row {
        const char* Name;
        bool Login, Logged;
    };
    // The name ending in F is written as two literals because F is a hex digit. In one literal the
    // escape would swallow it and make another character.
    const Row rows[] = {{"STAT", true, false},
                        {"ECHO", true, false},
                        {"MONI", true, false},
                        {"LI  ", false, true},
                        {"LO  ", true, true},
                        {"PX1+", true, true},
                        {"PXY+", true, true},
                        {"PXY-", true, true},
                        {"VER?", true, false},
                        {"\x7F\x7F\x7F"
                         "F",
                         true, true},
                        {"\x7F\x7F\x7F\x7F", true, true},
                        {"!LST", true, false},
                        {"LSTN", true, false},
                        {"IGNR", true, false},
                        {"XMIT", true, true},
                        {"FORMHB+ ", true, true},
                        {"HB- ", true, true},
                        {"HB? ", true, true}};
    for (const auto& row : rows) {
        const auto it = Impl()->Table().find(row.Name);
        // Fatal, because the next lines dereference the iterator.
        ASSERT_NE(it, Impl()->Table().end()) << row.Name;
        EXPECT_EQ(it->second->LoginNeeded(), row.Login) << row.Name;
        EXPECT_EQ(it->second->Logged(), row.Logged) << row.Name;
    }
    EXPECT_EQ(Impl()->Table().at("LI  ")->ClassName(), "TiccLogin");
    EXPECT_EQ(Impl()->Table().count("PXYM"), 0u) << "a shared-memory request is the processor's own";
}

TEST_F(ChunkProcessor, ABatchAnswersEachChunkInOrderAndCountsOnlyItsChunks) {
    TChunkConnection connection;
    Login(connection);
    // An echo with content, an unknown name and a version query: three chunks whose answers can be
    // told apart by position.
    auto echo = NamedChunk("ECHO");
    echo->SetNextLong(4711);
    auto batch = NamedChunk("CAT TEST");
    batch->SetNextChunk(echo.get());
    batch->SetNextChunk(NamedChunk("ZZZZ").get());
    batch->SetNextChunk(NamedChunk("VER?").get());
    auto reply = Ask(connection, batch.get());
    ASSERT_EQ(reply->GetHeader(), "CAT HALD");
    auto items = ReplyItems(reply);
    ASSERT_EQ(items.size(), 3u);
    // The echo returns the request byte for byte, header included.
    EXPECT_EQ(pirnUtil::ChunkBytes(items[0].get()), pirnUtil::ChunkBytes(echo.get()));
    // The unknown chunk is answered in its place, and the chunk after it still runs.
    auto bad = ReplyRecord(items[1]);
    EXPECT_EQ(bad->GetIdentifier(), "BADCOMMAND");
    EXPECT_EQ(bad->GetMessage(), "bad command: ZZZZ");
    EXPECT_EQ(items[2]->GetHeader(), "CAT VER ");
    EXPECT_EQ(Count("ECHO"), 1);
    EXPECT_EQ(Count("VER?"), 1);
    // Neither the unknown name nor the batch around the chunks leaves a count. The bytes of the
    // batch are not booked either.
    EXPECT_EQ(Count("ZZZZ"), 0);
    EXPECT_EQ(Count("CAT TEST"), 0);
    EXPECT_EQ(Impl()->Statistics().Get(TcpiIFFStatistics::scBytesIn, "CAT TEST"), 0);

    // Nesting deeper than the processor allows is answered in place, not followed down.
    Intf<ItcIFF> nested = NamedChunk("ECHO");
    // Wraps the echo in two groups more than are allowed, so the limit is met before the echo is
    // reached.
    for (int i = 0; i < TcpiIFF_Command::MaxNesting + 2; ++i) {
        auto outer = NamedChunk("CAT DEEP");
        outer->SetNextChunk(nested.get());
        nested = outer;
    }
    Intf<ItcIFF> deep = Ask(connection, nested.get());
    int levels = 0;
    // Follows the first item down until something other than a group turns up. If the limit were
    // 8, there would be 10 groups around the echo, 8 levels in the answer and then the error
    // record.
    while (deep->GetHeader() == "CAT HALD") {
        deep = ReplyItems(deep).at(0);
        ++levels;
    }
    EXPECT_EQ(levels, TcpiIFF_Command::MaxNesting);
    EXPECT_EQ(ReplyRecord(deep)->GetIdentifier(), "BADPROTOCOL");
}

TEST_F(ChunkProcessor, EveryCommandButLoginNeedsASession) {
    TChunkConnection connection;
    // A sample from the table, including the two database commands, for which a refusal matters
    // most.
    for (const std::string name :
         {"STAT", "ECHO", "MONI", "VER?", "LO  ", "!LST", "LSTN", "XMIT", "HB? ", "HB- ", "PXY-",
          "\x7F\x7F\x7F"
          "F",
          "\x7F\x7F\x7F\x7F"}) {
        auto refused = ReplyRecord(Ask(connection, name));
        EXPECT_EQ(refused->GetIdentifier(), "NOCONNECTION") << name;
        EXPECT_EQ(refused->GetMessage(), "no connection: Must be logged in first. Command rejected.") << name;
        // The refused command is counted all the same.
        EXPECT_EQ(Count(name), 1) << name;
    }
    // A refused logout must not close the connection.
    EXPECT_EQ(connection.Stopped, 0);
    // An unknown name is unknown whether logged in or not.
    EXPECT_EQ(ReplyRecord(Ask(connection, "ZZZZ"))->GetIdentifier(), "BADCOMMAND");
    // Before negotiation "PXYM" is no command at all.
    auto pxym = ReplyRecord(Ask(connection, "PXYM"));
    EXPECT_EQ(pxym->GetIdentifier(), "BADCOMMAND");
    EXPECT_EQ(pxym->GetMessage(), "bad command: PXYM");

    Login(connection);
    EXPECT_EQ(Ask(connection, "ECHO")->GetHeader(), "ECHO");
    // A session that ended no longer counts.
    connection.Session->Terminate();
    // The connection still holds its session object, so the check must ask whether the session is
    // alive and not merely whether there is one.
    EXPECT_EQ(ReplyRecord(Ask(connection, "ECHO"))->GetIdentifier(), "NOCONNECTION");

    // The same connection can log in again after its session ended.
    Login(connection);
    auto bye = ReplyRecord(Ask(connection, "LO  "));
    EXPECT_EQ(bye->GetIdentifier(), "LOGOUT");
    EXPECT_EQ(bye->GetSeverity(), esInformational);
    EXPECT_EQ(bye->GetID(), "0000002A");
    // Exactly one stop, from the accepted logout.
    EXPECT_EQ(connection.Stopped, 1);
}

TEST_F(ChunkProcessor, LoginsAreCheckedAgainstTheAccounts) {
    // Set up before the first login, so that the whole exchange is captured for the checks at the
    // end.
    StoreTest::CapturedLog log;
    struct Case {
        const char* Why;
        Intf<ItcIFF> Request;
    };
    // A request that ends after the user name, where a password should follow.
    auto userOnly = NamedChunk("LI  ");
    userOnly->SetNextLPString(TestUser);
    // Every case must get the same message and an empty ID, so the answer does not tell whether
    // the user or the password was wrong.
    const Case cases[] = {
        {"wrong password", LoginRequest(TestUser, "Hald test pass 8")},
        {"unknown user", LoginRequest("nobody", TestPassword)},
        {"no credentials", NamedChunk("LI  ")},
        {"user only", userOnly},
        {"empty password", LoginRequest(TestUser, "")},
        {"password as user", LoginRequest(TestPassword, TestUser)},
    };
    const std::string peer = "192.0.2.7";
    TChunkConnection connection(peer);
    // Starts at zero, so the first failure must already give a delay above zero.
    std::chrono::milliseconds previous{0};
    for (const auto& c : cases) {
        auto refused = ReplyRecord(Ask(connection, c.Request.get()));
        EXPECT_EQ(refused->GetIdentifier(), "NOCONNECTION") << c.Why;
        EXPECT_EQ(refused->GetMessage(), "no connection: Login refused.") << c.Why;
        EXPECT_EQ(refused->GetID(), "") << c.Why;
        EXPECT_FALSE(connection.Session) << c.Why;
        // Each failure from the same address makes the next one wait longer.
        const auto delay = Accounts->FailureDelay(peer);
        // Strictly greater each time, so malformed logins have to count as failures just like
        // wrong passwords.
        EXPECT_GT(delay, previous) << c.Why;
        previous = delay;
    }
    EXPECT_EQ(ReplyRecord(Ask(connection, "ECHO"))->GetIdentifier(), "NOCONNECTION");
    // Another address is not held back by these failures.
    EXPECT_EQ(Accounts->FailureDelay("192.0.2.8"), Accounts->BaseDelay());

    auto reply = Ask(connection, LoginRequest(TestUser, TestPassword).get());
    ASSERT_EQ(reply->GetHeader(), "SNID");
    reply->Rewind();
    const std::string id = reply->GetNextUPString();
    // The session's ID is 32 hex digits in capitals, without separators. The monitor test relies
    // on the same length.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    ASSERT_TRUE(connection.Session);
    // The client is told the ID of the very session that the connection now holds.
    EXPECT_EQ(connection.Session->GetID(), id);
    EXPECT_EQ(Accounts->FailureDelay(peer), Accounts->BaseDelay()) << "a success resets the delay";
    EXPECT_EQ(Ask(connection, "ECHO")->GetHeader(), "ECHO");

    const std::string text = log.Text();
    // The log must name the success, the new session and the refusals, but not the password that
    // was sent.
    EXPECT_NE(text.find("LOGINOK"), std::string::npos) << text;
    EXPECT_NE(text.find(id), std::string::npos) << text;
    EXPECT_NE(text.find("Login refused."), std::string::npos) << text;
    EXPECT_EQ(text.find(TestPassword), std::string::npos) << "no credential in the program's log";
    // After each command the process's free virtual memory.
    EXPECT_NE(text.find("VIRTUALMEMORY"), std::string::npos) << text;
    // Matches text of the form "Free: 1234 ( 56.789%)", where the share may be padded with blanks
    // and has three decimals.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Free: [0-9]+ \( *[0-9]+\.[0-9]{3}%\))"))) << text;

    // A second login opens a new session on the same connection.
    Login(connection);
    // The new session replaces the one on the connection and has another ID.
    EXPECT_NE(connection.Session->GetID(), id);
}

TEST_F(ChunkProcessor, TheCommandLogNeverHoldsACredential) {
    TnTest::TempFolder folder;
    // Sends the command log to a temporary folder, so that only this test's entries are searched.
    GetCommandLog()->SetDirectory(folder.File("commands"));
    TChunkConnection connection;
    Login(connection);
    // A failed login as well, since its password must be kept out just like the right one.
    Ask(connection, LoginRequest(TestUser, "not the password").get());
    auto xmit = NamedChunk("XMIT");
    xmit->SetNextString("logged message");
    Ask(connection, xmit.get());
    std::string all;
    // Reads every file below the folder, so the test does not depend on how the log names or
    // splits its files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        if (entry.is_regular_file()) all += TnTest::ReadFile(entry.path().string());
    // Without this check the searches below would also pass on an empty log.
    EXPECT_NE(all.find("logged message"), std::string::npos) << "the log is written";
    // The length of 8 is given because the text contains zero bytes, and a plain literal would end
    // at the first. Four zero bytes as the length mean a login written without its body.
    EXPECT_NE(all.find(std::string("LI  \0\0\0\0", 8)), std::string::npos) << "a login by its header alone";
    EXPECT_EQ(all.find(TestPassword), std::string::npos);
    EXPECT_EQ(all.find("not the password"), std::string::npos);
    EXPECT_EQ(all.find(TestUser), std::string::npos);
}

TEST_F(ChunkProcessor, TheMonitorCountsEachCommandBeforeAndAfterItRuns) {
    TChunkConnection connection;
    auto login = LoginRequest(TestUser, TestPassword);
    auto snid = Ask(connection, login.get());
    ASSERT_EQ(snid->GetHeader(), "SNID");
    auto first = Ask(connection, "MONI");
    // The monitor sees itself half booked: its count and its 8 bytes in are added before it runs,
    // while its reply has no size yet and so bytes out are 0.
    EXPECT_EQ(Monitor(first),
              (std::vector<TMonitor>{{"LI", 1, login->GetChunkSize(), snid->GetChunkSize(), 0},
                                     {"MONI", 1, 8, 0, 0}}));
    // Eight bytes of header and the 32 characters of the session's ID.
    EXPECT_EQ(snid->GetChunkSize(), 40);

    auto echo = NamedChunk("ECHO");
    echo->SetNextString("abc");
    Ask(connection, echo.get());
    // Eight bytes of header and three of text make 11, which is padded to an even 12.
    EXPECT_EQ(echo->GetChunkSize(), 12);
    // Two monitor requests make 16 bytes in, but only the first reply is in bytes out. The rows
    // are in order of name, as the echo ran after the login and is listed before it.
    EXPECT_EQ(Monitor(Ask(connection, "MONI")),
              (std::vector<TMonitor>{{"ECHO", 1, 12, 12, 0},
                                     {"LI", 1, login->GetChunkSize(), snid->GetChunkSize(), 0},
                                     {"MONI", 2, 16, first->GetChunkSize(), 0}}));
}

TEST_F(ChunkProcessor, HeartbeatCommands) {
    TChunkConnection connection;
    Login(connection);
    // Joins the timeout and the state letter, so that "120000E" is a running heartbeat and "0D"
    // one that is off.
    auto status = [&](const Intf<ItcIFF>& reply) {
        EXPECT_EQ(reply->GetHeader(), "HBST");
        reply->Rewind();
        const std::int64_t timeout = reply->GetNextQuad();
        return std::to_string(timeout) + reply->GetNextChar();
    };
    EXPECT_EQ(status(Ask(connection, "HB? ")), "0D");

    // The form holds a chunk with the wrong name but a usable timeout, so only the name can be the
    // reason for the refusal.
    auto wrong = NamedChunk("FORMHB+ ");
    auto hbx = NamedChunk("HBX ");
    hbx->SetNextQuad(5000);
    wrong->SetNextChunk(hbx.get());
    auto refused = ReplyRecord(Ask(connection, wrong.get()));
    EXPECT_EQ(refused->GetIdentifier(), "BADPROTOCOL");
    EXPECT_EQ(refused->GetMessage(),
              "protocol-level error; parser confused: Expected \"HBI \" header but found \"HBX \"");
    EXPECT_EQ(status(Ask(connection, "HB? ")), "0D") << "the heartbeat stays as it was";

    // Sends the proper form, with the timeout in an "HBI " chunk.
    auto start = [&](std::int64_t timeout) {
        auto request = NamedChunk("FORMHB+ ");
        auto hbi = NamedChunk("HBI ");
        hbi->SetNextQuad(timeout);
        request->SetNextChunk(hbi.get());
        return Ask(connection, request.get());
    };
    EXPECT_EQ(status(start(120000)), "120000E");
    // Zero and negative timeouts are refused, and the query below still shows 120000 from the
    // start before them.
    EXPECT_EQ(ReplyRecord(start(0))->GetIdentifier(), "BADPROTOCOL");
    EXPECT_EQ(ReplyRecord(start(-5))->GetIdentifier(), "BADPROTOCOL");
    EXPECT_EQ(status(Ask(connection, "HB? ")), "120000E");
    EXPECT_EQ(status(Ask(connection, "HB- ")), "0D");
    EXPECT_EQ(status(Ask(connection, "FORMHB+ ")), "600000E") << "an empty form starts the default";
    Ask(connection, "HB- ");
    // None of the refused or accepted requests may have ended the connection.
    EXPECT_EQ(connection.Terminated, 0);
}

TEST_F(ChunkProcessor, NotificationsReachListeningSessions) {
    TChunkConnection a, b;
    Login(a);
    Login(b);
    // Only the first connection listens at this point; the second sends without listening.
    auto ok = ReplyRecord(Ask(a, "LSTN"));
    EXPECT_EQ(ok->GetIdentifier(), "INTERNALOK");
    auto xmit = NamedChunk("XMIT");
    xmit->SetNextString("hello from b");
    auto sent = ReplyRecord(Ask(b, xmit.get()));
    EXPECT_EQ(sent->GetIdentifier(), "OK");
    EXPECT_EQ(sent->GetSeverity(), esSuccess);

    // Fetching hands over all waiting records and empties the queue. With nothing waiting, the
    // answer is still a group, only an empty one.
    auto fetched = Ask(a, "!LST");
    ASSERT_EQ(fetched->GetHeader(), "CAT !   ");
    auto records = ReplyItems(fetched);
    ASSERT_EQ(records.size(), 1u);
    const std::string xml = ReplyText(records[0]);
    EXPECT_NE(xml.find("hello from b"), std::string::npos) << xml;
    EXPECT_NE(xml.find(b.Session->GetID()), std::string::npos) << "the sender's session: " << xml;
    auto again = Ask(a, "!LST");
    EXPECT_EQ(again->GetHeader(), "CAT !   ");
    EXPECT_TRUE(ReplyItems(again).empty()) << "the queue was emptied";
    EXPECT_TRUE(ReplyItems(Ask(b, "!LST")).empty()) << "the sender does not listen";

    // The sender gets its own message when it listens.
    Ask(b, "LSTN");
    // The first connection is still listening here and has not fetched since, so this message is
    // meant for it too.
    Ask(b, xmit.get());
    EXPECT_EQ(ReplyItems(Ask(b, "!LST")).size(), 1u);
    EXPECT_EQ(ReplyRecord(Ask(a, "IGNR"))->GetIdentifier(), "INTERNALOK");
    Ask(b, xmit.get());
    // Empty although one message was sent before "IGNR" and one after it, so ignoring also leaves
    // nothing behind of what was waiting.
    EXPECT_TRUE(ReplyItems(Ask(a, "!LST")).empty());
}

TEST_F(ChunkProcessor, StatusIsOneWellFormedElement) {
    TChunkConnection connection;
    Login(connection);
    // Parsed without a root put around it, unlike the monitor's reply, so the text has to be one
    // element by itself.
    const std::string xml = ReplyText(Ask(connection, "STAT"));
    auto root = CoxmlRoot::CreateInstance(xml);
    auto halvern = root->GetReader()->First();
    ASSERT_EQ(halvern->GetTagName(), "halvern");
    EXPECT_EQ(halvern->GetAttributes()->GetValue("version"), "1");
    std::vector<std::string> children;
    for (auto child = halvern->First(); child->GetIsValid(); child = halvern->Next())
        children.push_back(child->GetTagName());
    // The order is checked along with the names.
    EXPECT_EQ(children, (std::vector<std::string>{"ExecutableVersion", "Communication", "CompilerDefines",
                                                  "Memory", "GLOS"}));
    auto rip = halvern->GetRipper();
    // Reads a flag through a two-step path. A missing flag gives "?" and so matches neither "true"
    // nor "false".
    auto flag = [&](const char* name) {
        const std::string path[] = {"CompilerDefines", name};
        std::string value;
        rip->RipAsString(path, value, "?");
        return value;
    };
    EXPECT_EQ(flag("Linux"), "true");
    EXPECT_EQ(flag("MSWindows"), "false");
    EXPECT_EQ(flag("DUnit"), "false");
    EXPECT_EQ(flag("DebuggingInformation"), "false");
    EXPECT_EQ(flag("ShowTimings"), "false");

    const std::string memoryPath[] = {"Memory"};
    Intf<IxmlReader> memory;
    rip->RipNode(memoryPath, memory);
    ASSERT_TRUE(memory->GetIsValid());
    // The type reads "Win32" although the flags above say Linux; it is part of the expected
    // format.
    EXPECT_EQ(memory->GetAttributes()->GetValue("type"), "Win32");
    std::vector<std::string> figures;
    for (auto child = memory->First(); child->GetIsValid(); child = memory->Next()) {
        figures.push_back(child->GetTagName());
        // Text that is not a number makes the conversion throw, which fails the test.
        const std::int64_t value = std::stoll(child->GetValue());
        EXPECT_GE(value, 0) << child->GetTagName();
        // Load figures are percentages and may not pass 100. Totals must be above zero, while
        // available amounts may be zero.
        if (child->GetTagName().rfind("Load", 0) == 0) {
            EXPECT_LE(value, 100) << child->GetTagName();
        }
        if (child->GetTagName().rfind("Total", 0) == 0) {
            EXPECT_GT(value, 0) << child->GetTagName();
        }
    }
    EXPECT_EQ(figures, (std::vector<std::string>{"LoadPhysical", "TotalPhysical", "AvailablePhysical",
                                                 "LoadPageFile", "TotalPageFile", "AvailablePageFile",
                                                 "LoadVirtual", "TotalVirtual", "AvailableVirtual"}));
    // The status lists the open sessions, so the one asking must be in it.
    EXPECT_NE(xml.find(connection.Session->GetID()), std::string::npos);
}

TEST_F(ChunkProcessor, AnExceptionInACommandIsAnsweredWithItsStack) {
    TChunkConnection connection;
    Login(connection);
    // The double throws while the status is being put together, so the exception arises inside the
    // command.
    connection.FailStatus = true;
    auto failed = ReplyRecord(Ask(connection, "STAT"));
    EXPECT_EQ(failed->GetIdentifier(), "UNKEXCEPTION");
    EXPECT_EQ(failed->GetFacility(), "HALD");
    // The message names the exception's class, the command and the original text, so each of the
    // three can be found from the reply alone.
    EXPECT_EQ(failed->GetMessage(),
              "unexpected exception: Unhandled EConvertError encountered while processing "
              "command \"STAT\": status unavailable");
    EXPECT_FALSE(failed->GetID().empty()) << "the call stack";
    // Has to be cleared before the other flag is set, because the double tests this one first.
    connection.FailStatus = false;
    EXPECT_EQ(Ask(connection, "STAT")->GetHeader(), "TEXT") << "the connection goes on";
    // A standard exception is named as the language names it.
    connection.FailStatusPlainly = true;
    EXPECT_EQ(ReplyRecord(Ask(connection, "STAT"))->GetMessage(),
              "unexpected exception: Unhandled std::out_of_range encountered while processing "
              "command \"STAT\": no status here");
}

TEST_F(ChunkProcessor, FlushAndDestroyNeedTheOnlySessionAndTheStoresConsent) {
    TChunkConnection a, b;
    Login(a);
    Login(b);
    // Two sessions are open, so both commands are refused for that reason before the store is
    // asked.
    for (const std::string name : {"\x7F\x7F\x7F"
                                   "F",
                                   "\x7F\x7F\x7F\x7F"})
        EXPECT_EQ(ReplyRecord(Ask(a, name))->GetIdentifier(), "EXCESSLOGINS");
    // With the second session ended, the first is the only one left and the next check is reached.
    b.Session->Terminate();
    b.Session = nullptr;
    // The test store does not allow its database to be emptied.
    for (const std::string name : {"\x7F\x7F\x7F"
                                   "F",
                                   "\x7F\x7F\x7F\x7F"})
        EXPECT_EQ(ReplyRecord(Ask(a, name))->GetIdentifier(), "DBNUKEDDISABLED");
}

TEST_F(ChunkProcessor, SharedMemoryNegotiationAndRequests) {
    TChunkConnection connection;
    Login(connection);
    auto text = NamedChunk("TEXT");
    text->SetNextString("key-1");
    const std::string keyName = UniqueName("key");
    Intf<ItcSharedMemory> keyRegion;
    // The region stays referenced by the test, which keeps the mapping in place while the
    // processor opens it.
    ASSERT_EQ(pirnUtil::ShmSendIFF(keyName, text.get(), keyRegion)->GetSeverity(), esSuccess);
    // An offer consists of the mapping's name, its size and the key expected inside, in that
    // order.
    auto offer = [&](const char* name, const std::string& mapping, std::int32_t size,
                     const std::string& key) {
        auto request = NamedChunk(name);
        request->SetNextLPString(mapping);
        request->SetNextLong(size);
        request->SetNextLPString(key);
        return ReplyRecord(Ask(connection, request.get()));
    };

    // Set to an enabled mode beforehand, so that the switch to disabled after the failure can be
    // seen.
    connection.Shm = hlvWire::shmDestructive;
    // The mapping holds "key-1" but the offer claims "key-2", so the chunk itself is readable and
    // only the comparison fails.
    auto wrong = offer("PX1+", keyName, keyRegion->GetSize(), "key-2");
    EXPECT_EQ(wrong->GetIdentifier(), "NOSHMCOMM");
    EXPECT_EQ(wrong->GetMessage(),
              "no shared memory communication: A valid IFF chunk was transferred via shared "
              "memory, but it contained the wrong key value.");
    EXPECT_EQ(connection.Shm, hlvWire::shmDisabled) << "a failed negotiation disables";

    auto missing = offer("PXY+", UniqueName("missing"), 14, "key-1");
    EXPECT_EQ(missing->GetMessage(), "no shared memory communication: Could not access shared memory");
    // The ID carries the error of the failed access, after a fixed start.
    EXPECT_EQ(missing->GetID().rfind("ERROR: ", 0), 0u) << missing->GetID();

    // A wrapped key without its release marker is read with a warning: no valid chunk.
    auto unmarked = NamedChunk("FORMPXYX");
    auto payload = NamedChunk("FORMPXYR");
    payload->SetNextChunk(text.get());
    unmarked->SetNextChunk(payload.get());
    const std::string unmarkedName = UniqueName("unmarked");
    Intf<ItcSharedMemory> unmarkedRegion;
    ASSERT_EQ(pirnUtil::ShmSendIFF(unmarkedName, unmarked.get(), unmarkedRegion)->GetSeverity(), esSuccess);
    auto warned = offer("PX1+", unmarkedName, unmarkedRegion->GetSize(), "key-1");
    EXPECT_EQ(warned->GetMessage(),
              "no shared memory communication: No valid IFF chunk was transferred via shared memory");
    EXPECT_EQ(connection.Shm, hlvWire::shmDisabled);

    // The size and the key are left out, so the request fails as a protocol error and not as a
    // failed negotiation.
    auto malformed = NamedChunk("PX1+");
    malformed->SetNextLPString(keyName);
    EXPECT_EQ(ReplyRecord(Ask(connection, malformed.get()))->GetIdentifier(), "BADPROTOCOL");

    // The old region is let go before the same name is used again, so that the second send sets up
    // its mapping anew.
    keyRegion = nullptr;
    ASSERT_EQ(pirnUtil::ShmSendIFF(keyName, text.get(), keyRegion)->GetSeverity(), esSuccess);
    auto ok = offer("PX1+", keyName, keyRegion->GetSize(), "key-1");
    EXPECT_EQ(ok->GetMessage(), "success: Shared memory transfers initialized.");
    // "PX1+" leads to the wrapped mode, so the request below is wrapped before it is placed in
    // memory.
    EXPECT_EQ(connection.Shm, hlvWire::shmWrapped);

    // A request placed in a mapping is handled as if it had come on the socket, and counted as itself.
    auto echo = NamedChunk("ECHO");
    echo->SetNextLong(99);
    const std::string requestName = UniqueName("request");
    Intf<ItcSharedMemory> requestRegion;
    ASSERT_EQ(pirnUtil::ShmSendIFF(requestName, pirnUtil::ShmWrapIFF(echo.get()).get(), requestRegion)
                  ->GetSeverity(),
              esSuccess);
    // Carries no command of its own, only the name and size of the mapping where the real request
    // lies.
    auto pxym = NamedChunk("PXYM");
    pxym->SetNextLPString(requestName);
    pxym->SetNextLong(requestRegion->GetSize());
    auto reply = Ask(connection, pxym.get());
    ASSERT_EQ(reply->GetHeader(), "ECHO");
    EXPECT_EQ(reply->GetNextLong(), 99);
    // The count goes to the command found in the mapping, and the request that pointed to it
    // leaves none.
    EXPECT_EQ(Count("ECHO"), 1);
    EXPECT_EQ(Count("PXYM"), 0);

    // A mapping that does not exist gives an error for this request only; the mode stays on until
    // "PXY-" below.
    auto gone = NamedChunk("PXYM");
    gone->SetNextLPString(UniqueName("gone"));
    gone->SetNextLong(100);
    EXPECT_EQ(ReplyRecord(Ask(connection, gone.get()))->GetIdentifier(), "SHMATTACH");

    EXPECT_EQ(ReplyRecord(Ask(connection, "PXY-"))->GetMessage(), "success: Shared memory transfers disabled.");
    EXPECT_EQ(connection.Shm, hlvWire::shmDisabled);
    // The same chunk that worked before is now an unknown command, as it was before negotiation.
    EXPECT_EQ(ReplyRecord(Ask(connection, pxym.get()))->GetMessage(), "bad command: PXYM");
}
