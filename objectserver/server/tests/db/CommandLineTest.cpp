// The text command line over a real session manager and store: prompts, output lines and records of every
// command word, and the texts they are made of.

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldCPI_CLI.h"
#include "objectserver/shared/haldUtil.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "objectserver/store/xdmXMCEntry.h"
#include "foundation/util/xml/tcXML.h"
#include "foundation/util/memory/tcMemoryBlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

using namespace BaseRuntime;
using namespace Vantor4;
using Rtl::Intf;

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A connection that answers prompts from a script and keeps every line the commands write.
class TScriptedConnection : public IhlvConnectionThread {
public:
    std::deque<std::string> Answers;
    std::deque<std::string> Data; // what ReadUntil hands out
    std::vector<std::string> Prompts;
    std::vector<std::string> Lines;
    Intf<IglosSession> Session;
    bool Stopped = false;

    void Terminate() override { Stopped = true; }
    Intf<IglosSession> GetSession() override { return Session; }
    void SetSession(const Intf<IglosSession>& session) override { Session = session; }
    std::string HandleText() override { return "127.0.0.1:50123"; }
    std::string PeerAddress() override { return "127.0.0.1"; }
    hlvWire::TshmStatus GetSharedMemoryStatus() override { return hlvWire::shmDisabled; }
    void SetSharedMemoryStatus(hlvWire::TshmStatus) override {}
    void PurgeSharedMemory() override {}
    std::string Status() override { return ""; }
    void Stop() override { Stopped = true; }
    void SendText(const std::string& line) override { Lines.push_back(line); }
    void SendError(ItcError* error) override { Lines.push_back(error->GetFormat()->AsUserText()); }
    void SendIFF(ItcIFF*) override { ADD_FAILURE() << "the command line sends no chunks"; }
    std::string Prompt(const std::string& prompt) override
    {
        Prompts.push_back(prompt);
        if (Answers.empty())
            throw Rtl::Exception("unscripted prompt: " + prompt);
        std::string answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::string ReadUntil(char terminator) override
    {
        EXPECT_EQ(terminator, '\x04');
        if (Data.empty())
            throw Rtl::Exception("unscripted data read");
        std::string text = Data.front();
        Data.pop_front();
        return text;
    }
};

const std::string Sep(40, '-');

} // namespace

class CommandLine : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        Store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + StoreDatabaseTest::Store()->FileName() +
                                        "</ibx></dbType></xdmInit>");
        ASSERT_EQ(Store->Status()->GetIdentifier(), "DBCONNECT") << Store->Status()->GetMessage();
        Glos = CotcGLOS::CreateInstance(Store.get());
        Accounts = ThaldAccounts::FromConfiguration(
            "<HalvernDaemon><accounts failureDelayMs=\"1\"><account><user>operator</user><password>" +
            ThaldAccounts::HashPassword("s3cret word", 2) + "</password></account></accounts></HalvernDaemon>");
        Cli = CoCPI_CommandLineInterface::CreateInstance(Glos.get(), Accounts);
        Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override
    {
        Thread.Session = nullptr;
        Cli = nullptr;
        Glos = nullptr;
        Store = nullptr;
    }

    // Runs one command line with these prompt answers; every answer must be asked for.
    Intf<ItcError> Run(const std::string& line, std::vector<std::string> answers = {},
                       std::vector<std::string> data = {})
    {
        Thread.Answers.assign(answers.begin(), answers.end());
        Thread.Data.assign(data.begin(), data.end());
        Thread.Prompts.clear();
        Thread.Lines.clear();
        Intf<ItcError> record;
        Cli->ProcessCommand(Thread, line, record);
        EXPECT_TRUE(Thread.Answers.empty()) << line << ": not every answer was asked for";
        EXPECT_TRUE(Thread.Data.empty()) << line << ": the data was not read";
        EXPECT_TRUE(record) << line;
        return record;
    }
    void Login()
    {
        auto record = Run("login", {"operator", "s3cret word"});
        ASSERT_EQ(record->GetIdentifier(), "LOGINOK") << record->GetMessage();
    }
    std::string Entity(const std::string& name, IxdmUnboundData* data = nullptr, bool independent = true)
    {
        const std::string id = Prefix + "." + name;
        Intf<IxdmEntity> e;
        Intf<ItcError> error;
        Store->EntityFactory()->Create(e, id, error, nullptr, false, data, independent);
        EXPECT_TRUE(e) << StoreTest::Message(error);
        return id;
    }
    std::int32_t Revision(const std::string& id)
    {
        Intf<IxdmEntity> e;
        Intf<ItcError> error;
        Store->EntityFactory()->Fetch(e, id, error);
        return e ? e->Revision() : -1;
    }
    // The description of an entity, as written when everything about it is known.
    static std::string EntityText(const std::string& id, std::int32_t revision, const std::string& type,
                                  bool links, const std::string& data)
    {
        return Sep + "\nEntity ID=" + id + "\nEntity Revision=" + std::to_string(revision) + "\nEntity Type=" + type +
               "\n" + (links ? "Entity has links" : "Entity has no links") + "\n" + data + Sep + "\n";
    }

    Intf<ItcXDMService> Store;
    Intf<ItcGLOS> Glos;
    std::shared_ptr<ThaldAccounts> Accounts;
    Intf<IcpiCommandLineInterface> Cli;
    TScriptedConnection Thread;
    std::string Prefix;
};

TEST_F(CommandLine, LoginNeedsAKnownUserAndItsPassword)
{
    StoreTest::CapturedLog log;
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
             {"operator", "wrong guess"}, {"nobody", "s3cret word"}, {"", ""}, {"Operator", "s3cret word"}}) {
        auto refused = Run("login", {user, password});
        EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter user name: ", "Enter password: "}));
        EXPECT_EQ(refused->GetIdentifier(), "NOCONNECTION");
        EXPECT_EQ(refused->GetMessage(), "no connection: Login refused.");
        EXPECT_FALSE(Thread.Session);
        EXPECT_TRUE(Thread.Lines.empty());
    }
    auto accepted = Run("login", {"operator", "s3cret word"});
    EXPECT_EQ(accepted->GetIdentifier(), "LOGINOK");
    ASSERT_TRUE(Thread.Session);
    EXPECT_EQ(accepted->GetID(), Thread.Session->GetID());
    EXPECT_TRUE(Thread.Session->IsValid());
    // No credential reaches the log, refused or accepted.
    const std::string text = log.Text();
    EXPECT_NE(text.find("Login refused."), std::string::npos);
    EXPECT_NE(text.find("LOGINOK"), std::string::npos);
    for (const char* secret : {"wrong guess", "s3cret word"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // A second login lets the first session go, which ends it.
    const std::string first = Thread.Session->GetID();
    Login();
    EXPECT_NE(Thread.Session->GetID(), first);
    Intf<IglosSession> found;
    EXPECT_EQ(Glos->FindSession(first, found)->GetIdentifier(), "BADSESSION");
}

TEST_F(CommandLine, WithoutAccountsNobodyLogsIn)
{
    auto cli = CoCPI_CommandLineInterface::CreateInstance(Glos.get(), nullptr);
    Thread.Answers = {"operator", "s3cret word"};
    Intf<ItcError> record;
    cli->ProcessCommand(Thread, "login", record);
    EXPECT_EQ(record->GetIdentifier(), "NOCONNECTION");
    EXPECT_FALSE(Thread.Session);

    auto empty = ThaldAccounts::FromConfiguration("<HalvernDaemon/>");
    cli = CoCPI_CommandLineInterface::CreateInstance(Glos.get(), empty);
    Thread.Answers = {"", ""};
    cli->ProcessCommand(Thread, "login", record);
    EXPECT_EQ(record->GetIdentifier(), "NOCONNECTION");
}

TEST_F(CommandLine, EveryWordButLoginLogoutAndHelpNeedsALogin)
{
    for (const char* word : {"entity", "new entity", "entity type", "entity data", "delete entity", "entity exists",
                             "lock", "unlock", "link", "new link", "link type", "link data", "delete link",
                             "link exists", "entity links", "list locks", "session", "version", "start", "stop", "ask",
                             "list tags", "new tag", "delete tag", "rebuild cache"}) {
        auto record = Run(word);
        EXPECT_EQ(record->GetIdentifier(), "NOCONNECTION") << word;
        EXPECT_EQ(record->GetMessage(), "no connection: Must be logged in first. Command rejected.") << word;
        EXPECT_TRUE(Thread.Prompts.empty()) << word;
        EXPECT_TRUE(Thread.Lines.empty()) << word;
    }
    EXPECT_EQ(Run("help")->GetIdentifier(), "INTERNALOK");
    // Once logged in, the words that need no session of their own work.
    Login();
    EXPECT_EQ(Run("list tags")->GetIdentifier(), "INTERNALOK");
    EXPECT_EQ(Run("ask", {"x", "like", "y"})->GetIdentifier(), "BADQUERY");
    EXPECT_EQ(Run("new tag", {"x", "Q", "<path/>"})->GetIdentifier(), "BADRANGE");
    EXPECT_EQ(Run("start")->GetIdentifier(), "INTERNALOK");
    EXPECT_EQ(Run("stop")->GetIdentifier(), "INTERNALOK");
}

TEST_F(CommandLine, OnlyExactWordsAreCommands)
{
    for (const char* line : {"Login", "new  entity", "HELP", "", "entity ", "list"}) {
        auto record = Run(line);
        EXPECT_EQ(record->GetIdentifier(), "BADCOMMAND") << line;
        EXPECT_EQ(record->GetMessage(), std::string("bad command") + (*line ? std::string(": ") + line : ""));
        EXPECT_TRUE(Thread.Prompts.empty());
    }
}

TEST_F(CommandLine, HelpListsEveryWordSorted)
{
    auto record = Run("help");
    EXPECT_EQ(record->GetIdentifier(), "INTERNALOK");
    ASSERT_EQ(Thread.Lines.size(), 1u);
    const std::string help = Thread.Lines[0];
    const std::vector<std::string> words = static_cast<TcpiCLI_Command*>(Cli.get())->Words();
    EXPECT_EQ(words.size(), 32u);
    std::string expected;
    for (const auto& word : words)
        expected += (expected.empty() ? "" : "\n") + word;
    EXPECT_EQ(help, expected);
    EXPECT_EQ(help.substr(0, 6), "?\nask\n");
    EXPECT_EQ(help.substr(help.size() - 8), "\nversion");
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    Run("?");
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{help});
}

TEST_F(CommandLine, NewEntityAndItsDescription)
{
    Login();
    const std::string id = Prefix + ".E1";
    auto created = Run("new entity", {id});
    EXPECT_EQ(Thread.Prompts, std::vector<std::string>{"Enter new entity ID: "});
    ASSERT_TRUE(Succeeded(created)) << StoreTest::Message(created);
    const std::string description = EntityText(id, Revision(id), "dependent", false, "Entity Data is NULL\n");
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{description});

    auto read = Run("entity", {id});
    EXPECT_EQ(Thread.Prompts, std::vector<std::string>{"Enter entity ID: "});
    EXPECT_TRUE(Succeeded(read));
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{description});

    // A link makes "has links"; the description's own session ends at once.
    const std::string other = Entity("E2");
    Intf<IxdmLink> link;
    Intf<ItcError> error;
    Store->LinkFactory()->Create(link, Prefix + ".L1", error, nullptr, false, nullptr, false, id, other);
    ASSERT_TRUE(link) << StoreTest::Message(error);
    {
        StoreTest::CapturedLog log;
        Run("entity", {id});
        EXPECT_EQ(Thread.Lines, std::vector<std::string>{EntityText(id, Revision(id), "dependent", true,
                                                                    "Entity Data is NULL\n")});
        const std::string text = log.Text();
        const auto opened = text.find("NEWSESSION");
        ASSERT_NE(opened, std::string::npos) << text;
        EXPECT_NE(text.find("BYESESSION", opened), std::string::npos) << text;
    }

    // Failures write nothing.
    auto missing = Run("entity", {Prefix + ".none"});
    EXPECT_FALSE(Succeeded(missing));
    EXPECT_TRUE(Thread.Lines.empty());
    auto again = Run("new entity", {id});
    EXPECT_FALSE(Succeeded(again));
    EXPECT_TRUE(Thread.Lines.empty());
}

TEST_F(CommandLine, EntityDataTextXmlNullAndBinary)
{
    Login();
    const std::string id = Entity("E1");
    // Without the mutex or exclusive lock the session's wrapper refuses the update.
    auto refused = Run("entity data", {id, "text"}, {"x"});
    EXPECT_EQ(refused->GetIdentifier(), "NOMUTEXLOCK");

    EXPECT_EQ(Run("lock", {id})->GetIdentifier(), "ENTITYLOCKED");
    auto updated = Run("entity data", {id, "text"}, {"hello\nworld \r\n"});
    EXPECT_TRUE(Succeeded(updated)) << StoreTest::Message(updated);
    EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter entity ID: ", "Enter new data type (text,xml,null): "}));
    ASSERT_EQ(Thread.Lines.size(), 4u);
    EXPECT_EQ(Thread.Lines[0], "Attempting to locate entity...");
    EXPECT_EQ(Thread.Lines[1], EntityText(id, Revision(id) - 1, "independent", false, "Entity Data is NULL\n"));
    EXPECT_EQ(Thread.Lines[2], "Enter new data (^D to terminate):");
    EXPECT_EQ(Thread.Lines[3], "Attempting to update entity...");
    Run("entity", {id});
    EXPECT_EQ(Thread.Lines[0], EntityText(id, Revision(id), "independent", false,
                                          "Entity Data (as raw text) are as follows:\nhello\nworld \r\n\n"));

    // The short form gives the size.
    EXPECT_TRUE(Succeeded(Run("entity data", {id, "xml"}, {"<a/>"})));
    EXPECT_EQ(Thread.Lines[1], EntityText(id, Revision(id) - 1, "independent", false,
                                          "Entity contains 14B of textual data.\n"));

    // "null" updates at once.
    EXPECT_TRUE(Succeeded(Run("entity data", {id, "null"})));
    EXPECT_EQ(Thread.Lines.size(), 2u);
    Run("entity", {id});
    EXPECT_NE(Thread.Lines[0].find("\nEntity Data is NULL\n"), std::string::npos) << Thread.Lines[0];

    auto bad = Run("entity data", {id, "blob"});
    EXPECT_EQ(bad->GetIdentifier(), "BADRANGE");
    EXPECT_EQ(bad->GetMessage(), "range violation: Unknown data type " + Quoted("blob"));

    // Binary data: Base64 in full, the size form in short.
    std::string bytes(2048, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const std::string bin = Entity("B1", StoreTest::Text(bytes, dtBinary).get());
    Run("entity", {bin});
    const std::string expectedBase64 =
        ComemReadOnly::CreateInstance(bytes)->GetAsByte64();
    EXPECT_EQ(Thread.Lines[0], EntityText(bin, Revision(bin), "independent", false,
                                          "Entity Data (as byte-64 encoded binary) are as follows:\n" +
                                              expectedBase64 + "\n"));
    Run("lock", {bin});
    Run("entity data", {bin, "bad"});
    EXPECT_EQ(Thread.Lines[1], EntityText(bin, Revision(bin), "independent", false,
                                          "Entity contains 2kB of binary data.\n"));
}

TEST_F(CommandLine, EntityTypeFollowsTheFirstLetter)
{
    Login();
    const std::string id = Entity("E1", StoreTest::Text("kept").get());
    Run("lock", {id});
    auto dependent = Run("entity type", {id, "Dependent"});
    EXPECT_TRUE(Succeeded(dependent)) << StoreTest::Message(dependent);
    EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter entity ID: ", "Enter new entity type (D,I): "}));
    ASSERT_EQ(Thread.Lines.size(), 3u);
    EXPECT_EQ(Thread.Lines[0], "Attempting to locate entity...");
    EXPECT_EQ(Thread.Lines[2], "Attempting to update entity...");
    Run("entity", {id});
    EXPECT_NE(Thread.Lines[0].find("\nEntity Type=dependent\n"), std::string::npos);
    // The type update leaves the data as it was.
    EXPECT_NE(Thread.Lines[0].find("\nkept\n"), std::string::npos) << Thread.Lines[0];
    EXPECT_TRUE(Succeeded(Run("entity type", {id, "I"})));
    Run("entity", {id});
    EXPECT_NE(Thread.Lines[0].find("\nEntity Type=independent\n"), std::string::npos);
    // Any other letter asks for no type, which the store refuses.
    const std::int32_t revision = Revision(id);
    auto none = Run("entity type", {id, "x"});
    EXPECT_FALSE(Succeeded(none));
    EXPECT_EQ(Revision(id), revision);
    EXPECT_EQ(Run("entity type", {Prefix + ".none"})->GetSeverity(), esError);
}

TEST_F(CommandLine, DeleteEntityOnlyOnALowercaseY)
{
    Login();
    const std::string id = Entity("E1");
    Run("lock", {id});
    for (const char* answer : {"n", "Y", "yes", ""}) {
        auto canceled = Run("delete entity", {id, answer});
        EXPECT_EQ(Thread.Prompts,
                  (std::vector<std::string>{"Enter entity ID: ", "Really delete entity " + Quoted(id) + "? (y/n)"}));
        EXPECT_EQ(canceled->GetIdentifier(), "CANCELED");
        EXPECT_EQ(canceled->GetSeverity(), esWarning);
        EXPECT_EQ(canceled->GetMessage(), "command canceled: delete entity " + Quoted(id));
        EXPECT_EQ(Run("entity exists", {id})->GetIdentifier(), "ENTITYEXISTS");
    }
    auto deleted = Run("delete entity", {id, "y"});
    EXPECT_TRUE(Succeeded(deleted)) << StoreTest::Message(deleted);
    ASSERT_EQ(Thread.Lines.size(), 2u);
    EXPECT_EQ(Thread.Lines[0], "Attempting to locate entity...");
    auto gone = Run("entity exists", {id});
    EXPECT_EQ(Thread.Prompts, std::vector<std::string>{"Enter entity ID: "});
    EXPECT_EQ(gone->GetIdentifier(), "NOENTITY");
    EXPECT_EQ(gone->GetID(), id);
    // A missing entity stops after the read.
    EXPECT_FALSE(Succeeded(Run("delete entity", {id})));
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{"Attempting to locate entity..."});
}

TEST_F(CommandLine, LocksAndTheLockTable)
{
    Login();
    const std::string e1 = Entity("E1");
    const std::string e2 = Entity("LongerName2");
    EXPECT_EQ(Run("list locks")->GetIdentifier(), "INTERNALOK");
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{"There are no locks."});

    EXPECT_EQ(Run("lock", {e1})->GetIdentifier(), "ENTITYLOCKED");
    // The lock is exclusive: a second one by the same session is refused.
    EXPECT_EQ(Run("lock", {e1})->GetIdentifier(), "ENTITYISLOCKED");
    const std::string sid = Thread.Session->GetID();
    Run("list locks");
    const std::size_t w1 = e1.size();
    EXPECT_EQ(Thread.Lines, (std::vector<std::string>{
                                "Type " + std::string("Object UUID").substr(0, w1) +
                                    std::string(w1 > 11 ? w1 - 11 : 0, ' ') + " Session ID",
                                "---- " + std::string(w1, '-') + " ----------", "Ent. " + e1 + " " + sid,
                                "There is 1 lock."}));
    Run("lock", {e2});
    Run("list locks");
    ASSERT_EQ(Thread.Lines.size(), 5u);
    EXPECT_EQ(Thread.Lines[2], "Ent. " + e1 + std::string(e2.size() - e1.size(), ' ') + " " + sid);
    EXPECT_EQ(Thread.Lines[4], "There are 2 locks.");

    EXPECT_EQ(Run("unlock", {e1})->GetIdentifier(), "ENTITYUNLOCKED");
    EXPECT_EQ(Run("unlock", {e1})->GetIdentifier(), "NOENTITYLOCK");
    EXPECT_EQ(Run("lock", {Prefix + ".none"})->GetIdentifier(), "BADENTITYID");
}

TEST_F(CommandLine, LockTableForms)
{
    using haldCPI_CLI::LockTableLines;
    EXPECT_EQ(LockTableLines({}), std::vector<std::string>{"There are no locks."});
    TglosLockList locks{{glosEntityKind, "abc", "S1", {ltExclusive}},
                        {glosLinkKind, "a-much-longer-id", "S2", {ltMutex}},
                        {glosEntityKind, "x", "S3", {ltAdvisory}}};
    EXPECT_EQ(LockTableLines(locks), (std::vector<std::string>{"Type Object UUID      Session ID",
                                                               "---- ---------------- ----------",
                                                               "Ent. abc              S1",
                                                               "Link a-much-longer-id S2",
                                                               "Ent. x                S3", "There are 3 locks."}));
    // A short width cuts the header.
    EXPECT_EQ(LockTableLines({{glosLinkKind, "ab", "S", {ltExclusive}}}),
              (std::vector<std::string>{"Type Ob Session ID", "---- -- ----------", "Link ab S", "There is 1 lock."}));
}

TEST_F(CommandLine, LinksTheirDescriptionsAndExistence)
{
    Login();
    const std::string a = Entity("A");
    const std::string b = Entity("B");
    const std::string id = Prefix + ".L1";
    auto created = Run("new link", {id, a, b});
    ASSERT_TRUE(Succeeded(created)) << StoreTest::Message(created);
    EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter new link ID: ", "Enter entity \"A\" ID: ",
                                                        "Enter entity \"B\" ID: "}));
    Intf<IxdmLink> stored;
    Intf<ItcError> error;
    Store->LinkFactory()->Fetch(stored, id, error);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->EndA(), a);
    EXPECT_EQ(stored->EndB(), b);
    const std::string description = Sep + "\nLink ID=" + id + "\nLink Revision=" + std::to_string(stored->Revision()) +
                                    "\nLink Type=generic\nLink Entity \"A\"=" + a + "\nLink Entity \"B\"=" + b +
                                    "\nLink Data is NULL\n" + Sep + "\n";
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{description});
    EXPECT_TRUE(Succeeded(Run("link", {id})));
    EXPECT_EQ(Thread.Prompts, std::vector<std::string>{"Enter link ID: "});
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{description});

    auto exists = Run("link exists", {id});
    EXPECT_EQ(exists->GetIdentifier(), "LINKEXISTS");
    EXPECT_EQ(exists->GetID(), id);
    EXPECT_EQ(Run("link exists", {a})->GetIdentifier(), "NOLINK");

    // Entity links: the IDs as one line.
    const std::string second = Prefix + ".L2";
    Run("new link", {second, b, a});
    EXPECT_TRUE(Succeeded(Run("entity links", {a})));
    EXPECT_EQ(Thread.Prompts, std::vector<std::string>{"Enter entity ID: "});
    ASSERT_EQ(Thread.Lines.size(), 1u);
    const std::string& line = Thread.Lines[0];
    EXPECT_TRUE(line == id + "\n" + second || line == second + "\n" + id) << line;

    // Link updates need the link's lock, taken here through the session.
    Thread.Session->LockLink(id, ltExclusive);
    EXPECT_TRUE(Succeeded(Run("link data", {id, "text"}, {"note"})));
    EXPECT_EQ(Thread.Lines.back(), "Attempting to update link...");
    Run("link", {id});
    EXPECT_NE(Thread.Lines[0].find("\nLink Data (as raw text) are as follows:\nnote\n"), std::string::npos);
    auto retyped = Run("link type", {id, "O"});
    EXPECT_TRUE(Succeeded(retyped)) << StoreTest::Message(retyped);
    EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter link ID: ", "Enter new link type (G,O): "}));
    EXPECT_EQ(Thread.Lines.front(), "Attempting to locate link...");
    EXPECT_EQ(Thread.Lines.back(), "Attempting to update link...");
    Run("link", {id});
    EXPECT_NE(Thread.Lines[0].find("\nLink Type=ownership\n"), std::string::npos) << Thread.Lines[0];
    EXPECT_NE(Thread.Lines[0].find("\"A\"=" + a + "\n"), std::string::npos) << Thread.Lines[0];
    // The type update keeps the data and the ends.
    EXPECT_NE(Thread.Lines[0].find("\nLink Data (as raw text) are as follows:\nnote\n"), std::string::npos);

    EXPECT_EQ(Run("delete link", {id, "n"})->GetMessage(), "command canceled: delete link " + Quoted(id));
    EXPECT_EQ(Thread.Prompts.back(), "Really delete link " + Quoted(id) + "? (y/n)");
    EXPECT_NE(Thread.Lines[1].find("\nLink contains 4B of textual data.\n"), std::string::npos) << Thread.Lines[1];
    EXPECT_TRUE(Succeeded(Run("delete link", {id, "y"})));
    EXPECT_EQ(Run("link exists", {id})->GetIdentifier(), "NOLINK");
}

TEST_F(CommandLine, VersionTableLines)
{
    Login();
    auto record = Run("version");
    EXPECT_EQ(record->GetIdentifier(), "OK");
    EXPECT_EQ(record->GetMessage(), "success: version");
    ThaldVersions versions;
    GetVersions(versions);
    ASSERT_EQ(Thread.Lines.size(), versions.size() + 1);
    EXPECT_EQ(Thread.Lines[0], "Org  Fac        ID                            Version");
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const std::string& line = Thread.Lines[i + 1];
        const auto& row = versions[i];
        EXPECT_EQ(line.substr(0, 5), (row.Organisation + "    ").substr(0, 4) + " ");
        EXPECT_EQ(line.substr(16, 30 + row.Version.size()).substr(30), row.Version);
        const std::string column = line.substr(16, 30);
        const std::string id = row.UnitName.substr(0, 30);
        EXPECT_EQ(column.substr(0, id.size()), id);
        const char fill = i % 3 == 0 ? '.' : ' ';
        EXPECT_EQ(column.substr(id.size()), std::string(30 - id.size(), fill)) << i << ": " << line;
    }
}

TEST_F(CommandLine, TagsAreCreatedListedAndDeleted)
{
    Login();
    const std::string uid = Prefix + ".name";
    const std::string path = "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>";
    auto created = Run("new tag", {uid, "N", path});
    EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter new metadata UID: ", "Enter data type (T/N/D): ",
                                                        "Enter new metadata (XML path): "}));
    ASSERT_TRUE(Succeeded(created)) << StoreTest::Message(created);
    for (const char* type : {"t", "NN", "", "Z"}) {
        auto bad = Run("new tag", {uid + "2", type, path});
        EXPECT_EQ(bad->GetMessage(), "range violation: Unknown data type " + Quoted(type));
    }

    EXPECT_EQ(Run("list tags")->GetIdentifier(), "INTERNALOK");
    const TxdmXMLMetadataList tags = Glos->GetAdministration()->ListTags();
    EXPECT_EQ(Thread.Lines, haldCPI_CLI::TagTableLines(tags));
    bool listed = false;
    for (const auto& line : Thread.Lines)
        listed = listed || line.rfind(uid + " name ", 0) == 0;
    EXPECT_TRUE(listed);

    auto deleted = Run("delete tag", {uid});
    EXPECT_EQ(Thread.Prompts, std::vector<std::string>{"Enter UID of the XML metadata to delete: "});
    EXPECT_EQ(deleted->GetIdentifier(), "METADATADELETED");
    EXPECT_FALSE(Succeeded(Run("delete tag", {uid})));
}

namespace {
// A metadata entry as the tag table sees it.
class TTag : public Rtl::TInterfacedObject, public IxdmXMLMetadataEntry {
    TN_CLASS(TTag, Rtl::TInterfacedObject, IxdmXMLMetadataEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTag(std::string uid, std::string tag, TxdmLMetadataType type) : FUID(uid), FTag(tag), FType(type) {}
    TxdmMetadataSource MetadataSource() override { return xmsTagValue; }
    std::int32_t EntryId() override { return 0; }
    TxdmLMetadataType CacheType() override { return FType; }
    std::string Tag() override { return FTag; }
    std::string AttributeName() override { return ""; }
    std::string UID() override { return FUID; }
    Intf<IxmlPath> Path() override { return nullptr; }

private:
    std::string FUID, FTag;
    TxdmLMetadataType FType;
};

Intf<IxdmXMLMetadataEntry> Tag(const std::string& uid, const std::string& tag, TxdmLMetadataType type)
{
    return Intf<IxdmXMLMetadataEntry>(static_cast<IxdmXMLMetadataEntry*>(Rtl::New<TTag>(uid, tag, type)));
}
} // namespace

TEST_F(CommandLine, TagTableForms)
{
    using haldCPI_CLI::TagDisplayPath;
    EXPECT_EQ(TagDisplayPath("<x><tag TagName=\"a\"/><tag TagName=\"b\" AttrName=\" k \" AttrValue=\" v\"/></x>"),
              "a/b,k=v");
    EXPECT_EQ(TagDisplayPath("<x><tag><TagName>a</TagName><AttrName>k</AttrName></tag><tag AttrValue=\"v\"/></x>"),
              "a,k=/,=v");
    EXPECT_EQ(TagDisplayPath("<path version=\"1.0\" alignment=\"root\"><node><TagName>s</TagName></node>"
                             "<node><TagName>n</TagName></node></path>"),
              "s/n");
    const std::string broken = TagDisplayPath("<tag TagName=");
    EXPECT_EQ(broken.rfind("OQTS- XML-E-BADXML, XML failed to parse", 0), 0u) << broken;

    using haldCPI_CLI::TagTableLines;
    EXPECT_EQ(TagTableLines({}), std::vector<std::string>{"There are no entries."});
    EXPECT_EQ(TagTableLines({Tag("u", "<tag TagName=\"name\"/>", ctDateTime)}),
              (std::vector<std::string>{"U Path Type", "- ---- ---------", "u name Date/Time",
                                        "There is one entry."}));
    EXPECT_EQ(TagTableLines({Tag("first", "<tag TagName=\"a\"/>", ctText),
                             Tag("x", "<tag TagName=\"long-element\"/>", ctNumeric)}),
              (std::vector<std::string>{"UID   Path         Type", "----- ------------ ---------",
                                        "first a            Text", "x     long-element Numeric",
                                        "There are 2 entries."}));
}

TEST_F(CommandLine, AskBuildsAQueryFromThreeAnswers)
{
    Login();
    auto bad = Run("ask", {"name", "like", "bob"});
    EXPECT_EQ(Thread.Prompts, (std::vector<std::string>{"Enter metadata UID: ", "Enter operation (eq,ne,lt,le,gt,ge): ",
                                                        "Enter value: "}));
    EXPECT_EQ(bad->GetIdentifier(), "BADQUERY");
    EXPECT_EQ(bad->GetMessage(), "bad query: Cannot construct query.");
    EXPECT_TRUE(Thread.Lines.empty());
    EXPECT_EQ(Run("ask", {"name", "EQ", "bob"})->GetIdentifier(), "BADQUERY");

    EXPECT_EQ(haldCPI_CLI::QueryXML("a<b", "le", " x&y "), "<le><tag>a&lt;b</tag><value>x&amp;y</value></le>");

    const std::string uid = Prefix + ".name";
    ASSERT_TRUE(Succeeded(Glos->GetAdministration()->CreateTag(
        uid, "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>", 0)));
    const std::string bob = Entity("Bob", StoreTest::Text("<s><name>bob</name></s>", dtXML).get());
    Entity("Ann", StoreTest::Text("<s><name>ann</name></s>", dtXML).get());

    // The cache indexes in the background; ask until both are found (bounded).
    Intf<ItcError> record;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        record = Run("ask", {uid, "ne", "nobody"});
        if (Thread.Lines.size() == 5)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_EQ(record->GetIdentifier(), "QUERYOK") << StoreTest::Message(record);
    ASSERT_EQ(Thread.Lines.size(), 5u);
    EXPECT_EQ(Thread.Lines.back(), "The query found 2 entities.");
    EXPECT_EQ(Run("ask", {uid, "eq", "bob"})->GetIdentifier(), "QUERYOK");
    EXPECT_EQ(Thread.Lines, (std::vector<std::string>{"Entity UID", std::string(32, '-'), bob,
                                                       "The query found one entity."}));
    Run("ask", {uid, "eq", "nobody"});
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{"The query found no entities."});
    Glos->GetAdministration()->DeleteTag(uid);
}

TEST_F(CommandLine, SizeForm)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0"},
        {1023, "1,023"},
        {1024, "1k"},
        {2048, "2k"},
        {1048575, "1,024k"},
        {1048576, "1M"},
        {5LL << 30, "5G"},
        {3LL << 40, "3T"},
        {1LL << 50, "1P"},
        {1LL << 60, "1E"},
        {INT64_MAX, "8E"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(haldCPI_CLI::SizeText(bytes), text) << bytes;
}

TEST_F(CommandLine, LogoutWordsStopTheConnection)
{
    for (const char* word : {"logout", "exit", "quit", "bye"}) {
        Thread.Stopped = false;
        auto record = Run(word);
        EXPECT_EQ(record->GetIdentifier(), "LOGOUT") << word;
        EXPECT_EQ(record->GetSeverity(), esInformational);
        EXPECT_EQ(record->GetID(), Thread.HandleText());
        EXPECT_TRUE(Thread.Stopped) << word;
    }
}

TEST_F(CommandLine, SessionAndListening)
{
    Login();
    Intf<IglosSession> session = Thread.Session;
    Run("session");
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{"Session ID is " + session->GetID()});
    EXPECT_EQ(Run("start")->GetIdentifier(), "INTERNALOK");
    EXPECT_TRUE(session->GetNotifications()->IsListening());
    EXPECT_EQ(Run("stop")->GetIdentifier(), "INTERNALOK");
    EXPECT_FALSE(session->GetNotifications()->IsListening());
    session->Terminate();
    EXPECT_EQ(Run("session")->GetIdentifier(), "INTERNALOK");
    EXPECT_EQ(Thread.Lines, std::vector<std::string>{"Session " + session->GetID() + " has been terminated."});
}

namespace {
// A data type the descriptions do not know.
class TOddData : public Rtl::TInterfacedObject, public IxdmLData {
    TN_CLASS(TOddData, Rtl::TInterfacedObject, IxdmLData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdmLDataType DataType() override { return static_cast<TxdmLDataType>(9); }
    bool IsBinary() override { return false; }
    bool IsNone() override { return false; }
    bool IsXML() override { return false; }
    bool IsTextual() override { return false; }
};

// An entity and a link whose data has that type.
class TOddObject : public Rtl::TInterfacedObject, public virtual IxdmEntity, public virtual IxdmLink {
    TN_CLASS(TOddObject, Rtl::TInterfacedObject, IxdmEntity, IxdmLink, IxdmMutableObject, IxdmImmutableObject,
             IxdmImmutableData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IxdmLData> LData() override { return Intf<IxdmLData>(static_cast<IxdmLData*>(Rtl::New<TOddData>())); }
    Intf<ImemReadOnly> Data() override { return nullptr; }
    std::string Text() override { return ""; }
    Intf<IxdmArchiveInformation> ArchiveInformation() override { return nullptr; }
    std::int32_t Revision() override { return 3; }
    std::string UUID() override { return "odd-id"; }
    void Delete(bool, IxdmUnboundData*, Intf<ItcError>&) override {}
    void SetData(IxdmUnboundData*, bool, Intf<ItcError>&, IxdmUnboundData*) override {}
    Intf<IxdmLEntity> EntityType() override { return nullptr; }
    void SetEntityType(IxdmLEntity*, bool, Intf<ItcError>&, IxdmUnboundData*) override {}
    void SetEntityTypeAndData(IxdmLEntity*, IxdmUnboundData*, Intf<ItcError>&, IxdmUnboundData*, bool) override {}
    std::string EndA() override { return "a"; }
    std::string EndB() override { return "b"; }
    Intf<IxdmLLink> LinkType() override { return nullptr; }
    void Relink(const std::string&, const std::string&, Intf<ItcError>&, IxdmUnboundData*, bool, IxdmLLink*) override
    {
    }
    void RelinkWithData(const std::string&, const std::string&, Intf<ItcError>&, IxdmUnboundData*, bool,
                        IxdmUnboundData*, IxdmLLink*) override
    {
    }
};
} // namespace

TEST_F(CommandLine, AnUnknownDataKindReplacesTheDescription)
{
    Intf<IxdmEntity> odd(static_cast<IxdmEntity*>(Rtl::New<TOddObject>()));
    EXPECT_EQ(haldCPI_CLI::EntityToStr("TclccReadEntity", odd.get(), false, true),
              "OQTS-CPI -E-UNKEXCEPTION, unexpected exception: TclccReadEntity.EntityToStr: aEntity.DataType has "
              "unrecognized value.; ID=\"odd-id\"\n" +
                  Sep + "\n");
    IxdmLink* link = dynamic_cast<IxdmLink*>(odd.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(haldCPI_CLI::LinkToStr("TclccReadLink", link, false),
              "OQTS-CPI -E-UNKEXCEPTION, unexpected exception: TclccReadLink.LinkToStr: aLink.DataType has "
              "unrecognized value.; ID=\"odd-id\"\n" +
                  Sep + "\n");
}
