// The chunk commands on entities and links over a real session manager and store.

#include "objectserver/server/tests/db/EntityCommandsSupport.h"

#include "foundation/util/memory/tcMemoryBlock.h"

#include <algorithm>
#include <thread>

using namespace BaseRuntime;
using namespace Vantor4;
using namespace EntityCommandsTest;
using Rtl::Intf;

class EntityCommands : public CommandTest {};

TEST_F(EntityCommands, TableHoldsTheEntityAndArchiveRowsWithLoginAndLog)
{
    // Names are the full headers, so the blank in "FORMaRM " is part of the key. Two class names
    // occur twice: creating an entity or a link has one row that answers with a record ("...NE1")
    // and one that answers with the identifier ("...NEW").
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"LLST", "TiccListLocks"},           {"FORMOLCK", "TiccLockObject"},
        {"FORMOULK", "TiccUnlockObject"},    {"FORMENE1", "TiccCreateEntity"},
        {"FORMENEW", "TiccCreateEntity"},    {"FORMEDEL", "TiccDeleteEntity"},
        {"FORMNTT?", "TiccReadEntityExists"}, {"FORMELCK", "TiccLockEntity"},
        {"FORMERD?", "TiccReadEntity"},      {"LISTERD?", "TiccReadComplexEntity"},
        {"FORMEULK", "TiccUnlockEntity"},    {"FORMEUPD", "TiccUpdateEntity"},
        {"FORMLNE1", "TiccCreateLink"},      {"FORMLNEW", "TiccCreateLink"},
        {"FORMLDEL", "TiccDeleteLink"},      {"FORMELNK", "TiccReadEntityLink"},
        {"FORMELCN", "TiccReadEntityLinkCount"}, {"FORMLRD?", "TiccReadLink"},
        {"FORMLLCK", "TiccLockLink"},        {"FORMLULK", "TiccUnlockLink"},
        {"FORMLUPD", "TiccUpdateLink"},      {"FORMaNEW", "TiccArchiveCreateObject"},
        {"FORMaDEL", "TiccArchiveDeleteObject"}, {"FORMaARC", "TiccArchiveReadChangeLog"},
        {"FORMaPRG", "TiccPurgeObjectArchive"}, {"FORMaRD?", "TiccArchiveReadObject"},
        {"FORMaRM ", "TiccRemoveObjectArchive"}, {"FORMaUPD", "TiccArchiveUpdateObject"}};
    // The names above are distinct, so an equal count together with a hit for each name means that
    // the table holds no further row.
    EXPECT_EQ(Table.size(), rows.size());
    for (const auto& [name, cls] : rows) {
        auto found = Table.find(name);
        // The iterator is dereferenced below, so a missing row has to end the test here.
        ASSERT_NE(found, Table.end()) << name;
        EXPECT_EQ(found->second->ClassName(), cls) << name;
        EXPECT_TRUE(found->second->LoginNeeded()) << name;
        EXPECT_TRUE(found->second->Logged()) << name;
        EXPECT_EQ(found->second->Manager(), Glos.get());
    }
}

TEST_F(EntityCommands, WithoutSessionOrUnderAnotherNameTheCommandRefuses)
{
    // This connection is given no session. The refusal comes back as a bare error chunk, not
    // inside a group, and says nothing about the entity "x".
    TConnection anonymous;
    Chunk reply = Run(anonymous, Form("FORMERD?", {Text("NTID", "x")}));
    EXPECT_EQ(Identifier(reply), "NOCONNECTION");
    EXPECT_EQ(Message(reply), "no connection: Must be logged in first. Command rejected.");

    // A command handed a chunk of another name answers the header check.
    Chunk wrong;
    // Execute is called directly because Run chooses the command by the request's own header and
    // so could not bring about a mismatch.
    Table.at("FORMERD?")->Execute(Connection, Form("FORMLRD?", {}).get(), wrong);
    EXPECT_EQ(Message(wrong), "protocol-level error; parser confused: Expected \"FORMERD?\" header but found "
                              "\"FORMLRD?\"");
    // A command registered under two names accepts both, so its refusal lists both expected
    // headers instead of one.
    Table.at("FORMENE1")->Execute(Connection, Form("FORMLNE1", {}).get(), wrong);
    EXPECT_EQ(Message(wrong), "protocol-level error; parser confused: Expected one of the following headers (but "
                              "found \"FORMLNE1\" instead): \"FORMENE1\", \"FORMENEW\"");
}

TEST_F(EntityCommands, CreateAnswersRecordOrIdentifierAndReadGivesAllParts)
{
    const std::string id = Prefix + ".E1";
    // The second part is not an entity record. It gets an error in second place while the first
    // part is still created, so a reply item can be matched to its request item by position.
    Chunk created = Run(Form("FORMENE1", {Form("FORMNTT ", {Text("NTID", id), Char("ETYP", 'I'), Data('T', "hello")}),
                                          Text("ABCD", "x")}));
    EXPECT_EQ(created->GetHeader(), "CAT NTID");
    auto items = Parts(created);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Names(items[0]), (std::vector<std::string>{"NTID", "xREV"}));
    EXPECT_EQ(TextOf(Parts(items[0])[0]), id);
    // A new entity starts at revision 0, which is the number its first update has to send.
    EXPECT_EQ(QuadOf(Parts(items[0])[1]), 0);
    EXPECT_EQ(Message(items[1]), "protocol-level error; parser confused: Unexpected \"ABCD\" chunk.");

    // An empty record: the store chooses the identifier; the type is the first (dependent).
    Chunk chosen = Run(Form("FORMENEW", {Form("FORMNTT ", {})}));
    auto ids = Parts(chosen);
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_EQ(ids[0]->GetHeader(), "NTID");
    const std::string generated = TextOf(ids[0]);
    // Only the length of the chosen identifier is fixed; its value is used below to read the
    // entity back.
    EXPECT_EQ(generated.size(), 32u);

    // An existing identifier: the store's refusal in the item's place.
    Chunk twice = Run(Form("FORMENEW", {Form("FORMNTT ", {Text("NTID", id)})}));
    // The wording of this refusal comes from the store, so only the severity is checked.
    EXPECT_EQ(Error(Parts(twice)[0])->GetSeverity(), esError);

    // One request mixes an entity with text, one without data, a missing one and a chunk of the
    // wrong kind. Each gets its own place in the reply, and the two failures do not disturb the
    // two records.
    Chunk read = Run(Form("FORMERD?", {Text("NTID", id), Text("NTID", generated), Text("NTID", Prefix + ".none"),
                                       Rev(3)}));
    EXPECT_EQ(read->GetHeader(), "CAT NTT ");
    auto records = Parts(read);
    ASSERT_EQ(records.size(), 4u);
    // The order of the parts is fixed, and the checks below use it: index 2 is the type and index
    // 3 the data. There is no LOCK part, because nobody holds a lock on this entity.
    EXPECT_EQ(Names(records[0]), (std::vector<std::string>{"NTID", "xREV", "ETYP", "FORMDATA"}));
    EXPECT_EQ(CharOf(Parts(records[0])[2]), 'I');
    Chunk data = Parts(records[0])[3];
    EXPECT_EQ(Names(data), (std::vector<std::string>{"DTYP", "TEXT"}));
    EXPECT_EQ(CharOf(Parts(data)[0]), 'T');
    EXPECT_EQ(TextOf(Parts(data)[1]), "hello");
    EXPECT_EQ(CharOf(Parts(records[1])[2]), 'D');
    // An entity without data still has its FORMDATA group, holding the DTYP chunk and no content
    // chunk.
    EXPECT_EQ(Names(Parts(records[1])[3]), (std::vector<std::string>{"DTYP"}));
    EXPECT_EQ(Error(records[2])->GetSeverity(), esError);
    EXPECT_EQ(Message(records[3]), "protocol-level error; parser confused: Expected \"NTID\" header but found "
                                   "\"xREV\"");
}

TEST_F(EntityCommands, CompressedContentIsExpandedAndDamagedDataCreatesNothing)
{
    const std::string text(2000, 'z');
    // The length 4 is given because the literal begins with a zero byte, where a plain C string
    // would end. With the 500 bytes that follow, the content is 504 bytes long.
    const std::string bytes = std::string("\x00\x01\x02\xFF", 4) + std::string(500, '\x7F');
    auto block = [](const std::string& content) {
        Intf<ItcMemoryBlock> b = CotcMemoryBlock::CreateInstance();
        b->AssignMemory(content.data(), static_cast<std::int32_t>(content.size()));
        return b;
    };
    Chunk txtz = CotcIFF::CreateInstance("TXTZ");
    // Packed text travels under TXTZ and packed binary content under BDYZ, in the places where
    // TEXT and BODY would stand.
    txtz->WriteZIP0Raw(block(text).get(), nullptr);
    Chunk bdyz = CotcIFF::CreateInstance("BDYZ");
    bdyz->WriteZIP0Raw(block(bytes).get(), nullptr);
    const std::string t = Prefix + ".T", b = Prefix + ".B", bad = Prefix + ".bad";
    // The first two items carry properly packed content. The third has eight bytes under TXTZ that
    // were not made by the packing call, and the fourth an unknown data type 'Q'. Both of these
    // use the same identifier, so one presence test at the end covers them.
    Chunk created = Run(Form(
        "FORMENEW", {Form("FORMNTT ", {Text("NTID", t), Form("FORMDATA", {Char("DTYP", 'X'), txtz})}),
                     Form("FORMNTT ", {Text("NTID", b), Form("FORMDATA", {Char("DTYP", 'B'), bdyz})}),
                     Form("FORMNTT ", {Text("NTID", bad), Form("FORMDATA", {Char("DTYP", 'T'),
                                                                           Text("TXTZ", std::string("\x04\x00\x05zzzzz", 8))})}),
                     Form("FORMNTT ", {Text("NTID", bad), Form("FORMDATA", {Char("DTYP", 'Q')})})}));
    auto items = Parts(created);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(TextOf(items[0]), t);
    EXPECT_EQ(TextOf(items[1]), b);
    EXPECT_EQ(Message(items[2]), "protocol-level error; parser confused: Malformed data chunk encountered.");
    EXPECT_EQ(Message(items[3]), "protocol-level error; parser confused: Malformed data chunk encountered.");

    auto records = Parts(Run(Form("FORMERD?", {Text("NTID", t), Text("NTID", b)})));
    // What was sent packed is read back under the plain headers TEXT and BODY, with the 2000
    // characters and the 504 bytes unchanged.
    Chunk xml = Parts(records[0])[3];
    EXPECT_EQ(CharOf(Parts(xml)[0]), 'X');
    EXPECT_EQ(Parts(xml)[1]->GetHeader(), "TEXT");
    EXPECT_EQ(TextOf(Parts(xml)[1]), text);
    Chunk body = Parts(records[1])[3];
    EXPECT_EQ(CharOf(Parts(body)[0]), 'B');
    EXPECT_EQ(Parts(body)[1]->GetHeader(), "BODY");
    EXPECT_EQ(TextOf(Parts(body)[1]), bytes);
    // The data is examined before the entity is written: a record with damaged data leaves no
    // entity without content behind.
    EXPECT_FALSE(Session->IsEntityPresent(bad));
}

TEST_F(EntityCommands, LinksNeedTypeAndBothEnds)
{
    const std::string a = NewEntity("A"), b = NewEntity("B");
    const std::string id = Prefix + ".L1";
    // The first item lacks the second end, the second is not a link record at all, and the third
    // is complete. The first and third share an identifier, so the third could not succeed if the
    // refused one had left a link in the store.
    Chunk reply = Run(Form("FORMLNE1", {Form("FORMLINK", {Text("LNID", id), Char("LTYP", 'O'), Text("NTID", a)}),
                                        Text("NTID", a),
                                        Form("FORMLINK", {Text("LNID", id), Char("LTYP", 'O'), Text("NTID", a),
                                                          Text("NTID", b), Data('T', "link data")})}));
    EXPECT_EQ(reply->GetHeader(), "CAT LNID");
    auto items = Parts(reply);
    ASSERT_EQ(items.size(), 3u);
    // The text is matched to the byte: "complete." runs straight into "Header", and the last
    // sentence ends with a blank.
    EXPECT_EQ(Message(items[0]), "protocol-level error; parser confused: Link data does not appear to be complete."
                                 "Header is present. Link type is present. Entity A UID is present. Entity B UID is "
                                 "not present. ");
    // A chunk that is not a FORMLINK group is answered with the same message, in which all four
    // findings are negative.
    EXPECT_EQ(Message(items[1]), "protocol-level error; parser confused: Link data does not appear to be complete."
                                 "Header is not present. Link type is not present. Entity A UID is not present. "
                                 "Entity B UID is not present. ");
    EXPECT_EQ(items[2]->GetHeader(), "FORMLINK");
    EXPECT_EQ(Names(items[2]), (std::vector<std::string>{"LNID", "xREV"}));
    EXPECT_EQ(TextOf(Parts(items[2])[0]), id);

    Chunk read = Run(Form("FORMLRD?", {Text("LNID", id), Text("LNID", Prefix + ".none")}));
    EXPECT_EQ(read->GetHeader(), "CAT LINK");
    auto records = Parts(read);
    ASSERT_EQ(records.size(), 2u);
    // Both ends come under the header NTID and are told apart by position alone: index 3 is end A
    // and index 4 is end B.
    EXPECT_EQ(Names(records[0]), (std::vector<std::string>{"LNID", "xREV", "LTYP", "NTID", "NTID", "FORMDATA"}));
    auto parts = Parts(records[0]);
    EXPECT_EQ(CharOf(parts[2]), 'O');
    EXPECT_EQ(TextOf(parts[3]), a);
    EXPECT_EQ(TextOf(parts[4]), b);
    EXPECT_EQ(TextOf(Parts(parts[5])[1]), "link data");
    EXPECT_EQ(Error(records[1])->GetSeverity(), esError);
}

TEST_F(EntityCommands, SelectiveReadTakesTheFieldSetOfTheLastProp)
{
    const std::string e1 = NewEntity("E1", 'I', "one"), e2 = NewEntity("E2", 'D', "two");
    // With no PROPERD? group ahead of it, a read uses an empty field set. The entities are still
    // looked up and answered, but their records have no parts.
    Chunk bare = Run(Form("LISTERD?", {Form("FORMERD?", {Text("NTID", e1), Text("NTID", e2)})}));
    EXPECT_EQ(bare->GetHeader(), "CAT NTT ");
    auto empty = Parts(bare);
    ASSERT_EQ(empty.size(), 2u);
    for (const Chunk& record : empty) {
        EXPECT_EQ(record->GetHeader(), "FORMNTT ");
        EXPECT_TRUE(Parts(record).empty());
    }

    // Only e2 is locked, so that the LOCK field asked for below shows up in one record and is
    // absent from the other.
    ASSERT_EQ(Run(Form("FORMELCK", {Text("NTID", e2)}))->GetHeader(), "CAT EMSG");
    // A PROPERD? group applies to the reads after it until the next one replaces it. The first
    // set, NTID and LOCK, serves the reads of e1 and e2; the second serves the last read of e1,
    // whose record therefore has no NTID. The chunks in the set count by their headers, and their
    // content is left empty.
    Chunk chosen = Run(Form("LISTERD?", {Form("PROPERD?", {Text("NTID", ""), Text("LOCK", "")}),
                                         Form("FORMERD?", {Text("NTID", e1), Text("NTID", e2)}),
                                         Form("PROPERD?", {Text("xREV", ""), Text("ETYP", ""), Text("DATA", "")}),
                                         Form("FORMERD?", {Text("NTID", e1)})}));
    auto records = Parts(chosen);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Names(records[0]), (std::vector<std::string>{"NTID"}));
    EXPECT_EQ(Names(records[1]), (std::vector<std::string>{"NTID", "LOCK"}));
    Chunk lock = Parts(records[1])[1];
    lock->Rewind();
    // The four fields are object type, identifier, holding session and lock type. The first "E"
    // stands for an entity and the last for an exclusive lock.
    EXPECT_EQ(lock->GetNextLPString(), "E");
    EXPECT_EQ(lock->GetNextLPString(), e2);
    EXPECT_EQ(lock->GetNextLPString(), Session->GetID());
    EXPECT_EQ(lock->GetNextLPString(), "E");
    // The field is requested as DATA but delivered as a FORMDATA group.
    EXPECT_EQ(Names(records[2]), (std::vector<std::string>{"xREV", "ETYP", "FORMDATA"}));

    // A chunk that is neither a read nor a field set spoils the whole request: the reply is a
    // single error chunk, although the read before it was valid.
    Chunk foreign = Run(Form("LISTERD?", {Form("FORMERD?", {Text("NTID", e1)}), Text("ABCD", "")}));
    EXPECT_EQ(Message(foreign), "protocol-level error; parser confused: Expected \"FORMERD?\" header but found "
                                "\"ABCD\"");
}

TEST_F(EntityCommands, ExistenceTest)
{
    const std::string e1 = NewEntity("E1");
    // The answer is an error-type chunk for a found entity as well, so the identifier tells the
    // cases apart. The third part names an existing entity but under the header LNID, and is
    // refused for its header.
    auto items = Parts(Run(Form("FORMNTT?", {Text("NTID", e1), Text("NTID", Prefix + ".none"), Text("LNID", e1)})));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Identifier(items[0]), "ENTITYEXISTS");
    EXPECT_EQ(Error(items[0])->GetID(), e1);
    EXPECT_EQ(Identifier(items[1]), "BADENTITYID");
    EXPECT_EQ(Error(items[1])->GetID(), Prefix + ".none");
    EXPECT_EQ(Identifier(items[2]), "BADPROTOCOL");
}

TEST_F(EntityCommands, UpdateChecksTheRevisionAndTellsListeners)
{
    const std::string e1 = NewEntity("E1", 'D', "v0");
    auto listener = Glos->NewSession();
    // Listening starts after the entity was made, so its creation is not among the notices.
    listener->GetNotifications()->StartListening();

    // Without a lock the store's lock test answers.
    auto refused = Parts(Run(Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", e1), Rev(0), Data('T', "v1")})})));
    // The revision sent was the right one, so the lacking lock is the sole reason for this
    // refusal.
    EXPECT_EQ(Identifier(refused[0]), "NOMUTEXLOCK");

    // A lock request has the session in its third field, but its content does not matter: the lock
    // goes to the session of the connection.
    ASSERT_EQ(Identifier(Parts(Run(Form("FORMOLCK", {Lock({"E", e1, "ignored", "M"})})))[0]), "ENTITYLOCKED");
    // Drops the notice of the lock just taken, so that the count further down covers updates
    // alone.
    Fetch(listener.get());

    // The items run in order on one entity, and the order matters. The first four leave it at
    // revision 0, which the fifth needs to find; the fifth changes type and data and takes it to
    // 1.
    Chunk reply = Run(Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", e1), Rev(0)}),
                                        Form("FORMNTT ", {Text("NTID", e1), Rev(5), Data('T', "v1")}),
                                        Form("FORMNTT ", {Text("NTID", e1), Data('T', "v1")}),
                                        Form("FORMNTT ", {Rev(0)}),
                                        Form("FORMNTT ", {Text("NTID", e1), Rev(0), Char("ETYP", 'I'), Data('T', "v1")}),
                                        Text("NTID", e1)}));
    EXPECT_EQ(reply->GetHeader(), "CAT EMSG");
    auto items = Parts(reply);
    ASSERT_EQ(items.size(), 6u);
    // Nothing to change: the unchanged revision, and still an update notice.
    ASSERT_EQ(items[0]->GetHeader(), "xREV");
    EXPECT_EQ(QuadOf(items[0]), 0);
    // The revision sent has to equal the stored one. A number that is too high, 5 against 0, is
    // refused just as one that is too low.
    auto stale = Error(items[1]);
    EXPECT_EQ(stale->GetIdentifier(), "BADNTTREVISION");
    EXPECT_EQ(stale->GetMessage(), "entity revision numbers do not match: sent rev=5; actual rev=0");
    EXPECT_EQ(stale->GetID(), e1);
    EXPECT_EQ(Message(items[2]), "protocol-level error; parser confused: Manditory xREV chunk (entity revision) not "
                                 "found");
    EXPECT_EQ(Message(items[3]), "protocol-level error; parser confused: Manditory NTID chunk (entity ID) not found");
    ASSERT_EQ(items[4]->GetHeader(), "xREV");
    // Type and data changed together in one item, and the revision still rises by a single step.
    EXPECT_EQ(QuadOf(items[4]), 1);
    EXPECT_EQ(Message(items[5]), "protocol-level error; parser confused: Unexpected \"NTID\" chunk.");

    // A client that still holds the revision before the last update is refused too, and changes nothing.
    auto older = Parts(Run(Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", e1), Rev(0), Data('T', "v2")})})));
    ASSERT_EQ(older.size(), 1u);
    auto outdated = Error(older[0]);
    EXPECT_EQ(outdated->GetIdentifier(), "BADNTTREVISION");
    EXPECT_EQ(outdated->GetMessage(), "entity revision numbers do not match: sent rev=0; actual rev=1");
    EXPECT_EQ(outdated->GetID(), e1);

    auto record = Parts(Parts(Run(Form("FORMERD?", {Text("NTID", e1)})))[0]);
    // The type went from 'D' to 'I' and the text is "v1", not "v2": the refused update after it
    // wrote nothing.
    EXPECT_EQ(CharOf(record[2]), 'I');
    EXPECT_EQ(TextOf(Parts(record[3])[1]), "v1");

    auto notes = Fetch(listener.get());
    // Two notices for the seven items sent since the last fetch: one for the item without changes
    // and one for the real update. The five refused items are not announced.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->GetEventType(), sneEntityUpdate);
    EXPECT_EQ(notes[0]->GetRevision(), 0);
    EXPECT_EQ(notes[0]->GetSessionID(), Session->GetID());
    EXPECT_EQ(notes[1]->GetEventType(), sneEntityUpdate);
    EXPECT_EQ(notes[1]->GetEntityID(), e1);
    EXPECT_EQ(notes[1]->GetRevision(), 1);
}

TEST_F(EntityCommands, LinkUpdateKeepsWhatTheRecordLeavesOut)
{
    const std::string a = NewEntity("A"), b = NewEntity("B"), c = NewEntity("C");
    const std::string l1 = NewLink("L1", a, b, 'O');
    // This command takes an exclusive lock, which is enough for the updates that follow.
    ASSERT_EQ(Identifier(Parts(Run(Form("FORMLLCK", {Text("LNID", l1)})))[0]), "LINKLOCKED");
    // Each accepted change raises the revision, so the next item has to send the new number: type
    // 0 to 1, end B 1 to 2, data 2 to 3. The fourth item changes nothing and stays at 3. In the
    // second item the empty first NTID keeps end A and only holds its place, so that the next one
    // counts as end B.
    auto items = Parts(Run(Form(
        "FORMLUPD", {Form("FORMLINK", {Text("LNID", l1), Rev(0), Char("LTYP", 'G')}),
                     Form("FORMLINK", {Text("LNID", l1), Rev(1), Text("NTID", ""), Text("NTID", c)}),
                     Form("FORMLINK", {Text("LNID", l1), Rev(2), Data('T', "data")}),
                     Form("FORMLINK", {Text("LNID", l1), Rev(3)}),
                     Form("FORMLINK", {Text("LNID", l1), Rev(9)}),
                     Form("FORMLINK", {Text("LNID", "  "), Rev(9)}),
                     Form("FORMLINK", {Text("LNID", l1)}),
                     Form("FORMNTT ", {})})));
    ASSERT_EQ(items.size(), 8u);
    // The items at 0, 1 and 2 answer with revisions 1, 2 and 3.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(items[i]->GetHeader(), "xREV") << i << ": " << Message(items[i]);
        EXPECT_EQ(QuadOf(items[i]), i + 1);
    }
    EXPECT_EQ(QuadOf(items[3]), 3);
    EXPECT_EQ(Message(items[4]), "link revision numbers do not match: sent rev=9; actual rev=3");
    EXPECT_EQ(Identifier(items[4]), "BADLINKREVISION");
    // An identifier of blanks counts as missing, and this is found before the wrong revision 9 is
    // looked at.
    EXPECT_EQ(Message(items[5]), "protocol-level error; parser confused: Manditory LNID chunk (link ID) not found");
    EXPECT_EQ(Message(items[6]), "protocol-level error; parser confused: Manditory xREV chunk (link revision) not "
                                 "found");
    EXPECT_EQ(Message(items[7]), "protocol-level error; parser confused: Unexpected \"FORMNTT \" chunk.");

    auto record = Parts(Parts(Run(Form("FORMLRD?", {Text("LNID", l1)})))[0]);
    // Each value comes from a different item: the type from the first, end B from the second and
    // the data from the third. End A still has the value given at creation.
    EXPECT_EQ(CharOf(record[2]), 'G');
    EXPECT_EQ(TextOf(record[3]), a);
    EXPECT_EQ(TextOf(record[4]), c);
    EXPECT_EQ(TextOf(Parts(record[5])[1]), "data");
    // The record carries the lock that is held.
    EXPECT_EQ(record.back()->GetHeader(), "LOCK");
}

TEST_F(EntityCommands, DeleteNeedsTheExclusiveLockAndReleasesIt)
{
    const std::string e1 = NewEntity("E1"), e2 = NewEntity("E2");
    const std::string l1 = NewLink("L1", e1, e2);
    auto listener = Glos->NewSession();
    listener->GetNotifications()->StartListening();

    // The three refusals have different causes: an existing link without a lock, a link that does
    // not exist, and a chunk that names the link under the wrong header.
    auto refused = Parts(Run(Form("FORMLDEL", {Text("LNID", l1), Text("LNID", Prefix + ".none"), Text("NTID", l1)})));
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(Identifier(refused[0]), "NOEXCLUSIVELOCK");
    EXPECT_EQ(Error(refused[1])->GetSeverity(), esError);
    EXPECT_EQ(Identifier(refused[2]), "BADPROTOCOL");

    auto locked = Parts(Run(Form("FORMLLCK", {Text("LNID", l1)})));
    EXPECT_EQ(Identifier(locked[0]), "LINKLOCKED");
    auto deleted = Parts(Run(Form("FORMLDEL", {Text("LNID", l1)})));
    // Success is also reported in an error-type chunk, so the severity has to be tested and not
    // the header.
    EXPECT_EQ(Error(deleted[0])->GetSeverity(), esSuccess) << Message(deleted[0]);
    EXPECT_FALSE(Session->IsLinkPresent(l1));
    // No unlock command was sent: deleting the link gave up its lock too, and the manager has no
    // lock left for an identifier that is gone.
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());

    // The link that ended at e2 has been deleted by now, so the entity is free of links when its
    // turn comes.
    ASSERT_EQ(Identifier(Parts(Run(Form("FORMELCK", {Text("NTID", e2)})))[0]), "ENTITYLOCKED");
    EXPECT_EQ(Error(Parts(Run(Form("FORMEDEL", {Text("NTID", e2)})))[0])->GetSeverity(), esSuccess);
    EXPECT_FALSE(Session->IsEntityPresent(e2));
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());

    auto notes = Fetch(listener.get());
    std::vector<TpirnNotificationEvent> events;
    for (const auto& note : notes)
        events.push_back(note->GetEventType());
    // The lock is released after the deletion, so listeners hear of the unlock last. The refused
    // deletions at the start have caused no notice.
    EXPECT_EQ(events, (std::vector<TpirnNotificationEvent>{sneLinkLock, sneLinkDelete, sneLinkUnlock, sneEntityLock,
                                                           sneEntityDelete, sneEntityUnlock}));
    // A lock notice carries the state after the event: exclusive when the lock is taken, empty
    // when it is released.
    EXPECT_EQ(notes[0]->GetLockState(), TsnrLockState{nltExclusive});
    EXPECT_EQ(notes[1]->GetLinkID(), l1);
    EXPECT_TRUE(notes[2]->GetLockState().Empty());
    EXPECT_EQ(notes[5]->GetEntityID(), e2);
}

TEST_F(EntityCommands, ObjectLocksTakeExactlyOneType)
{
    const std::string e1 = NewEntity("E1");
    const std::string l1 = NewLink("L1", e1, NewEntity("E2"));
    // The first six items each break one rule: two types, no type, an unknown object kind, a blank
    // identifier, a missing state field and a chunk that is no lock. The last two succeed. In "xM"
    // the unknown letter is passed over, which leaves the single type M.
    Chunk reply = Run(Form("FORMOLCK", {Lock({"E", e1, "me", "AM"}), Lock({"E", e1, "me", ""}),
                                        Lock({"X", e1, "me", "A"}), Lock({"E", "  ", "me", "A"}),
                                        Lock({"E", e1, "me"}), Text("NTID", e1), Lock({"E", e1, "me", "A"}),
                                        Lock({"L", l1, "me", "xM"})}));
    EXPECT_EQ(reply->GetHeader(), "CAT EMSG");
    auto items = Parts(reply);
    ASSERT_EQ(items.size(), 8u);
    const std::string p = "protocol-level error; parser confused: ";
    EXPECT_EQ(Message(items[0]), p + "A single lock type is required. Multiple elements are not accepted.");
    EXPECT_EQ(Message(items[1]), p + "A single lock type is required. An empty set is not accepted.");
    EXPECT_EQ(Message(items[2]), p + "Object type not found.");
    EXPECT_EQ(Message(items[3]), p + "Object ID not found.");
    EXPECT_EQ(Message(items[4]), p + "lock state not found.");
    EXPECT_EQ(Message(items[5]), p + "Unexpected \"NTID\" chunk.");
    EXPECT_EQ(Identifier(items[6]), "ENTITYLOCKED");
    EXPECT_EQ(Identifier(items[7]), "LINKLOCKED");
    // The state is exactly advisory. Had the refused item "AM" taken effect in part, the mutex
    // type could be in the set as well.
    EXPECT_EQ(Session->GetEntityLockState(e1), TglosLockTypes{ltAdvisory});
    EXPECT_EQ(Session->GetLinkLockState(l1), TglosLockTypes{ltMutex});

    // The type given has to be one that the session holds. The entity's advisory lock is released,
    // while the link is held with M and the request for E is turned down.
    auto unlocked = Parts(Run(Form("FORMOULK", {Lock({"E", e1, "", "A"}), Lock({"L", l1, "", "E"})})));
    EXPECT_EQ(Identifier(unlocked[0]), "ENTITYUNLOCKED");
    EXPECT_EQ(Identifier(unlocked[1]), "NOTYOURLOCK");
    EXPECT_TRUE(Session->GetEntityLockState(e1).Empty());
}

TEST_F(EntityCommands, LockListHoldsEntityLocksBeforeLinkLocks)
{
    const std::string e1 = NewEntity("E1"), e2 = NewEntity("E2");
    const std::string l1 = NewLink("L1", e1, e2);
    auto other = Glos->NewSession();
    // A second connection with a session of its own, so that one entity can be locked from two
    // sides.
    TConnection second(other);
    Run(Form("FORMLLCK", {Text("LNID", l1)}));
    Run(second, Form("FORMOLCK", {Lock({"E", e2, "", "A"})}));
    // An advisory lock does not shut out another session's advisory lock, so e2 now has two
    // holders.
    Run(Form("FORMOLCK", {Lock({"E", e2, "", "A"}), Lock({"E", e1, "", "M"})}));

    // The request is a plain chunk without parts, because the list covers the locks of all
    // sessions.
    Chunk list = Run(CotcIFF::CreateInstance("LLST"));
    EXPECT_EQ(list->GetHeader(), "CAT LOCK");
    std::vector<std::vector<std::string>> locks;
    for (const Chunk& lock : Parts(list)) {
        lock->Rewind();
        std::vector<std::string> fields;
        // Reads up to the end of the chunk and not a fixed four fields, so a surplus field would
        // show in the comparison.
        while (!lock->GetEOT())
            fields.push_back(lock->GetNextLPString());
        locks.push_back(fields);
    }
    // The holders of a shared lock are listed in sorted order, whichever session came first, and
    // session identifiers are not known beforehand.
    const std::string a = std::min(Session->GetID(), other->GetID()), b = std::max(Session->GetID(), other->GetID());
    ASSERT_EQ(locks.size(), 3u);
    // Entities in key order, then links.
    const bool e1First = e1 < e2;
    EXPECT_EQ(locks[e1First ? 0 : 1], (std::vector<std::string>{"E", e1, Session->GetID(), "M"}));
    // The two advisory locks on e2 form one entry, with both session identifiers joined by the
    // byte 0xFF.
    EXPECT_EQ(locks[e1First ? 1 : 0], (std::vector<std::string>{"E", e2, a + '\xFF' + b, "A"}));
    // The link was locked first and is still listed last, so the order does not follow the time of
    // locking.
    EXPECT_EQ(locks[2], (std::vector<std::string>{"L", l1, Session->GetID(), "E"}));
}

TEST_F(EntityCommands, LinksOfAnEntityBySelection)
{
    const std::string hub = NewEntity("Hub"), x = NewEntity("X"), y = NewEntity("Y");
    // The hub is end A of the first link and end B of the other two, and the types differ as well.
    // Each selection below therefore gives a different set.
    const std::string child = NewLink("Child", hub, x, 'O');
    const std::string parent = NewLink("Parent", y, hub, 'O');
    const std::string generic = NewLink("Generic", x, hub, 'G');
    auto linksOf = [&](std::initializer_list<Chunk> parts) {
        Chunk reply = Run(Form("FORMELNK", parts));
        std::vector<std::string> ids;
        // An unexpected reply is returned as a list with its header, so that the failed comparison
        // shows what came instead.
        if (reply->GetHeader() != "LISTLINK")
            return std::vector<std::string>{reply->GetHeader()};
        auto items = Parts(reply);
        // The first item repeats the identifier of the entity asked about; the links start at
        // index 1.
        EXPECT_EQ(TextOf(items[0]), hub);
        for (std::size_t i = 1; i < items.size(); ++i) {
            EXPECT_EQ(Names(items[i]), (std::vector<std::string>{"LNID", "xREV", "LTYP", "NTID", "NTID", "FORMDATA"}));
            ids.push_back(TextOf(Parts(items[i])[0]));
        }
        // The order of the links is not part of what is tested, so both sides are sorted before
        // they are compared.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Without an ELTS part the selection takes in all links of the entity, at either end.
    EXPECT_EQ(linksOf({Text("NTID", hub)}), sorted({child, parent, generic}));
    // Letter A selects the links whose end A is the hub, and B those whose end B is the hub.
    // Together the two results cover the three links without overlap.
    EXPECT_EQ(linksOf({Text("NTID", hub), Text("ELTS", "A")}), sorted({child}));
    EXPECT_EQ(linksOf({Text("NTID", hub), Text("ELTS", "B")}), sorted({parent, generic}));
    EXPECT_EQ(linksOf({Text("NTID", hub), Text("ELTS", "G")}), sorted({generic}));
    // Letters add up, and unknown ones are passed over: C and P bring in one link each and x
    // nothing. The link of type 'G' stays out, although the hub is its end B.
    EXPECT_EQ(linksOf({Text("NTID", hub), Text("ELTS", "xCP")}), sorted({child, parent}));

    auto count = [&](std::initializer_list<Chunk> parts) {
        Chunk reply = Run(Form("FORMELCN", parts));
        // A count cannot be negative, so -1 marks a reply that is no count.
        if (reply->GetHeader() != "CNT ")
            return -1;
        reply->Rewind();
        return reply->GetNextLong();
    };
    EXPECT_EQ(count({Text("NTID", hub)}), 3);
    // The count honours the same selection letters as the list: P alone leaves one of the three.
    EXPECT_EQ(count({Text("NTID", hub), Text("ELTS", "P")}), 1);

    Chunk missing = Run(Form("FORMELCN", {Text("NTID", Prefix + ".none")}));
    EXPECT_EQ(Identifier(missing), "BADRANGE");
    EXPECT_EQ(Message(missing), "range violation: Entity not found.");
    EXPECT_EQ(Error(missing)->GetID(), Prefix + ".none");
    // Listing the links of a missing entity, with or without a selection, and with a malformed selection: the
    // missing entity is the answer.
    const std::string none = Prefix + ".none";
    // The entity is looked up before the selection is read. With the wrong header SELS the answer
    // is therefore still the missing entity, whereas the same request for the existing hub gets
    // the header error below.
    for (const Chunk& request : {Form("FORMELNK", {Text("NTID", none)}),
                                 Form("FORMELNK", {Text("NTID", none), Text("ELTS", "A")}),
                                 Form("FORMELNK", {Text("NTID", none), Text("SELS", "A")}),
                                 Form("FORMELCN", {Text("NTID", none), Text("ELTS", "A")})}) {
        Chunk missingLinks = Run(request);
        EXPECT_EQ(Identifier(missingLinks), "BADRANGE");
        EXPECT_EQ(Message(missingLinks), "range violation: Entity not found.");
        EXPECT_EQ(Error(missingLinks)->GetID(), none);
    }
    EXPECT_EQ(Message(Run(Form("FORMELNK", {Text("LNID", hub)}))),
              "protocol-level error; parser confused: Expected \"NTID\" header but found \"LNID\"");
    // A request without parts is reported as a header mismatch in which the header found is empty.
    EXPECT_EQ(Message(Run(Form("FORMELNK", {}))),
              "protocol-level error; parser confused: Expected \"NTID\" header but found \"\"");
    EXPECT_EQ(Message(Run(Form("FORMELNK", {Text("NTID", hub), Text("SELS", "A")}))),
              "protocol-level error; parser confused: Expected \"ELTS\" header but found \"SELS\"");
}

// The links of an entity come from the store unwrapped; two clients listing them at once fetch and let go the
// same cached store links, which only the manager's lock keeps apart (a race the thread sanitizer reports).
TEST_F(EntityCommands, LinksOfAnEntityListedByTwoClientsAtOnce)
{
    const std::string hub = NewEntity("Hub"), x = NewEntity("X"), y = NewEntity("Y");
    NewLink("L1", hub, x);
    NewLink("L2", y, hub);
    NewLink("L3", hub, y, 'G');
    // Both threads call this one command object, as two connections served at the same time would.
    TCustomIFFCPICommand* command = Table.at("FORMELNK").get();
    // Each caller has its own session, connection and counter. The thread counts good replies and
    // asserts nothing itself; the main thread judges the numbers afterwards.
    auto listTimes = [&](Intf<IglosSession> session, int& complete) {
        TConnection connection(std::move(session));
        for (int i = 0; i < 40; ++i) {
            Chunk request = Form("FORMELNK", {Text("NTID", hub)});
            Chunk reply;
            command->Execute(connection, request.get(), reply);
            // Four parts are the hub's identifier and its three links, so a reply that lost a link
            // is not counted.
            if (reply && reply->GetHeader() == "LISTLINK" && Parts(reply).size() == 4)
                ++complete;
        }
    };
    int first = 0, second = 0;
    // std::thread copies its arguments, so the counter has to be wrapped in std::ref for the
    // result to arrive in this variable.
    std::thread other(listTimes, Glos->NewSession(), std::ref(second));
    listTimes(Glos->NewSession(), first);
    // The join has to come before the comparisons, since the other thread writes to its counter
    // until it ends.
    other.join();
    EXPECT_EQ(first, 40);
    EXPECT_EQ(second, 40);
}

TEST_F(EntityCommands, CreationIsAnnouncedToListeningSessionsOnly)
{
    auto listener = Glos->NewSession();
    // This session is open during the same events but does not start listening, and its queue must
    // stay empty.
    auto deaf = Glos->NewSession();
    listener->GetNotifications()->StartListening();
    const std::string e1 = NewEntity("E1"), e2 = NewEntity("E2");
    const std::string l1 = NewLink("L1", e1, e2);
    auto notes = Fetch(listener.get());
    // One notice for each of the three creations, in the order they were made: two entities, then
    // the link.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->GetEventType(), sneEntityCreate);
    EXPECT_EQ(notes[0]->GetEntityID(), e1);
    EXPECT_EQ(notes[0]->GetRevision(), 0);
    EXPECT_EQ(notes[0]->GetSessionID(), Session->GetID());
    EXPECT_EQ(notes[2]->GetEventType(), sneLinkCreate);
    EXPECT_EQ(notes[2]->GetLinkID(), l1);
    EXPECT_EQ(deaf->GetNotifications()->GetPendingCount(), 0);
}

TEST_F(EntityCommands, AnExceptionOfOneItemIsAnsweredInItsPlace)
{
    const std::string e1 = NewEntity("E1");
    // A revision chunk too short for its quad.
    auto items = Parts(Run(Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", e1), Text("xREV", "12")}),
                                             Form("FORMNTT ", {Text("NTID", e1), Rev(0)})})));
    // The exception ends the first item alone. The second item is still carried out and finds the
    // entity at revision 0.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Identifier(items[0]), "UNKEXCEPTION");
    // A search limited to position 0 tests for the beginning of the text; what the exception adds
    // after its class name is left open.
    EXPECT_EQ(Message(items[0]).rfind("unexpected exception: EiffRangeError: ", 0), 0u) << Message(items[0]);
    // The session holds no lock on the entity. An update that changes nothing is answered with the
    // revision all the same.
    EXPECT_EQ(items[1]->GetHeader(), "xREV");
    // A session that has ended no longer counts as a login.
    Session->Terminate();
    // The connection still carries the ended session and the entity is still stored, so the
    // refusal comes from the state of the session.
    EXPECT_EQ(Identifier(Run(Form("FORMNTT?", {Text("NTID", e1)}))), "NOCONNECTION");
}

// A link record written directly holds the bytes of the record made part by part, for every kind of content
// (odd and even lengths, binary, none), every choice of parts and a held lock.
TEST_F(EntityCommands, DirectLinkRecordsEqualRecordsMadePartByPart)
{
    // The last entity gets no links and serves for the empty result at the end.
    const std::string a = NewEntity("A"), b = NewEntity("B"), lone = NewEntity("Lone");
    const std::string binary("\0\1\2\xFF", 4);
    // Chunks of odd length are padded, so "odd" with 3 bytes and "even" with 4 take different
    // ways. "none" has no content chunk while "empty" has one of length zero. The long text is odd
    // and, with 70001 bytes, exceeds what a 16-bit length can hold.
    const struct {
        const char* name;
        char type;
        std::string content;
    } cases[] = {{"none", 'N', ""},         {"odd", 'T', "odd"},          {"even", 'T', "even"},
                 {"empty", 'T', ""},        {"xml", 'X', "<x a=\"1\"/>"}, {"bytes", 'B', binary},
                 {"long", 'T', std::string(70001, 'z')}};
    for (const auto& c : cases) {
        const std::string id = Prefix + "." + c.name;
        auto made = Parts(Run(Form("FORMLNEW", {Form("FORMLINK", {Text("LNID", id), Char("LTYP", 'G'), Text("NTID", a),
                                                                    Text("NTID", b), Data(c.type, c.content)})})));
        ASSERT_EQ(made.size(), 1u);
        ASSERT_EQ(made[0]->GetHeader(), "LNID") << Message(made[0]);
    }
    // One link is locked and the others are not, so records with and without a LOCK part are both
    // compared.
    ASSERT_EQ(Identifier(Parts(Run(Form("FORMLLCK", {Text("LNID", Prefix + ".odd")})))[0]), "LINKLOCKED");
    Vantor4::TxdmLinkArray links;
    Intf<ItcError> status;
    // The selection is a bit set, here with the one bit for links that have the entity as end A,
    // which holds for all seven links made above.
    Session->ReadEntityLinks(links, a, status, 1u << elcIncludeA);
    ASSERT_EQ(links.size(), std::size(cases)) << (status ? status->GetMessage() : std::string());
    // The choices run from all fields through single parts and a group of three to none at all, so
    // that each part is also tried without its neighbours.
    const TcpiRecordFields choices[] = {cpiAllFields, TcpiRecordFields{rfIdentifier}, TcpiRecordFields{rfData},
                                        TcpiRecordFields{rfRevision, rfType, rfEnds}, TcpiRecordFields{rfLock},
                                        TcpiRecordFields{}};
    bool lockSeen = false;
    for (const auto& link : links)
        for (const TcpiRecordFields& fields : choices) {
            SCOPED_TRACE(link->UUID() + " fields " + std::to_string(fields.Bits()));
            Chunk direct = cpiRecords::LinkRecord(Glos.get(), link.get(), fields);
            Chunk parts = cpiRecords::LinkRecordByParts(Glos.get(), link.get(), fields);
            // The complete chunks are compared as bytes, with headers and lengths, so a wrong size
            // in the directly written record shows up even if its parts can be read.
            EXPECT_EQ(direct->GetChunk()->GetAsString(), parts->GetChunk()->GetAsString());
            // Only the locked link with the choice of the lock alone gives a record of just a LOCK
            // part. Seeing it once proves that a lock was really among the records compared.
            lockSeen = lockSeen || Names(direct) == std::vector<std::string>{"LOCK"};
            // Both take a further part where it belongs.
            Chunk directMore = cpiRecords::LinkRecord(Glos.get(), link.get(), fields);
            Chunk partsMore = cpiRecords::LinkRecordByParts(Glos.get(), link.get(), fields);
            // A record written in one go has to stay open for additions: the size in its header
            // must grow and the new part must follow the last one, as in the record made by parts.
            directMore->SetNextChunk(Text("NTID", "more").get());
            partsMore->SetNextChunk(Text("NTID", "more").get());
            EXPECT_EQ(directMore->GetChunk()->GetAsString(), partsMore->GetChunk()->GetAsString());
        }
    EXPECT_TRUE(lockSeen);
    // The seven links are let go first, so that the empty array below is the result of the second
    // read.
    links.clear();
    Session->ReadEntityLinks(links, lone, status, 1u << elcIncludeA);
    EXPECT_TRUE(links.empty());
}
