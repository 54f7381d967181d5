// The archive chunk commands over a real session manager and store.

#include "objectserver/server/tests/db/EntityCommandsSupport.h"

#include <regex>

using namespace BaseRuntime;
using namespace Vantor4;
using namespace EntityCommandsTest;
using Rtl::Intf;

// Each test builds a request out of nested chunks, runs it through the command fixture and takes
// the reply apart by position. The class turns an archive record or a change log into plain
// values, so tests compare revisions, actions and notes without walking chunks themselves. Tests
// that check notifications open a second session and let it listen before the commands under test,
// then fetch its queue. Requests that need the exclusive lock are tried without it first in some
// tests, so the order of lock, command and fetch is part of what is checked.
class ArchiveCommands : public CommandTest {
protected:
    // The parts of a "FORMARCH".
    struct TArchive {
        // Taken from the first part, which is an "NTID" for an entity and an "LNID" for a link.
        std::string Id;
        // Minus one and '?' are values that no test expects, so a record left unfilled does not
        // pass as a real one.
        std::int64_t Revision = -1;
        char Action = '?';
        std::string When;
        std::string Note;
    };
    // Reads the five parts by index after checking their names and order. The checks do not stop
    // the test, so a record of another shape is reported and then still read.
    static TArchive ArchiveOf(const Chunk& record)
    {
        EXPECT_EQ(record->GetHeader(), "FORMARCH");
        // The first name is compared with itself, so this line accepts both "NTID" and "LNID".
        // Tests that care which one it is check it separately.
        EXPECT_EQ(Names(record), (std::vector<std::string>{Names(record)[0], "xREV", "AACT", "AWHN", "FORMDATA"}));
        auto parts = Parts(record);
        TArchive a;
        a.Id = TextOf(parts[0]);
        a.Revision = QuadOf(parts[1]);
        a.Action = CharOf(parts[2]);
        a.When = TextOf(parts[3]);
        auto note = Parts(parts[4]);
        // Part 0 of "FORMDATA" is the type and part 1 the content. A note with no content part
        // reads as an empty string.
        a.Note = note.size() > 1 ? TextOf(note[1]) : std::string();
        return a;
    }
    // Revisions of the change log that "FORMaARC" answers for one entity.
    std::vector<std::int64_t> ChangeLog(const std::string& id)
    {
        // Works for entities only, since the request names an "NTID". One identifier asked for
        // must give one item back.
        auto items = Parts(Run(Form("FORMaARC", {Text("NTID", id)})));
        std::vector<std::int64_t> revisions;
        // An answer of another shape becomes {-99}, which differs from an empty list. An empty
        // list is a proper answer, meaning that no records are left.
        if (items.size() != 1 || items[0]->GetHeader() != "FORMNTT ")
            return {-99};
        auto parts = Parts(items[0]);
        // Part 0 is the identifier, so the records start at 1. An entity created and then deleted
        // gives {0, 1}.
        for (std::size_t i = 1; i < parts.size(); ++i)
            revisions.push_back(ArchiveOf(parts[i]).Revision);
        return revisions;
    }
    // An entity made with "FORMaNEW" (data "v0", change note "made").
    std::string ArchivedEntity(const std::string& name)
    {
        const std::string id = Prefix + "." + name;
        Chunk reply = Run(Form("FORMaNEW", {Form("FORMNTT ", {Text("NTID", id), Char("ETYP", 'I'), Data('T', "v0")}),
                                            Data('T', "made")}));
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // reported here and the identifier is returned anyway. The message is decoded only when
        // the reply is an error record.
        EXPECT_EQ(reply->GetHeader(), "LISTARCH") << (reply->GetHeader() == "EMSG" ? Message(reply) : "");
        return id;
    }
};

TEST_F(ArchiveCommands, CreateWithChangeNoteAnswersStatusAndArchiveRecord)
{
    // The listener must be listening before the command runs, or the creation would not reach its
    // queue.
    auto listener = Glos->NewSession();
    listener->GetNotifications()->StartListening();
    const std::string id = Prefix + ".E1";
    Chunk reply = Run(Form("FORMaNEW", {Form("FORMNTT ", {Text("NTID", id), Char("ETYP", 'I'), Data('T', "v0")}),
                                        Data('T', "made")}));
    ASSERT_EQ(reply->GetHeader(), "LISTARCH");
    // Part 0 is the status record and part 1 the archive record. The other commands that answer
    // "LISTARCH" are read the same way.
    auto parts = Parts(reply);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(Error(parts[0])->GetSeverity(), esSuccess);
    TArchive a = ArchiveOf(parts[1]);
    EXPECT_EQ(Names(parts[1])[0], "NTID");
    EXPECT_EQ(a.Id, id);
    // Numbering starts at 0 with the creation, whose action is 'C'.
    EXPECT_EQ(a.Revision, 0);
    EXPECT_EQ(a.Action, 'C');
    // The store keeps the local time of archiving to the second.
    EXPECT_TRUE(std::regex_match(a.When, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d([+-]\d\d:\d\d|Z)?)")))
        << a.When;
    EXPECT_EQ(a.Note, "made");
    auto notes = Fetch(listener.get());
    // Creating and archiving together raise one event, not one for each.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetEventType(), sneEntityCreate);

    // A link likewise.
    const std::string other = ArchivedEntity("E2");
    // A link names its two ends as two "NTID" parts. Their order matters, because the read below
    // expects them back in the same order.
    Chunk link = Run(Form("FORMaNEW", {Form("FORMLINK", {Text("LNID", Prefix + ".L1"), Char("LTYP", 'G'),
                                                         Text("NTID", id), Text("NTID", other)}),
                                       Data('N', "")}));
    ASSERT_EQ(link->GetHeader(), "LISTARCH") << Message(link);
    EXPECT_EQ(Names(Parts(link)[1])[0], "LNID");
    EXPECT_EQ(ArchiveOf(Parts(link)[1]).Id, Prefix + ".L1");
    Chunk read = Run(Form("FORMaRD?", {Text("LNID", Prefix + ".L1"), Rev(0)}));
    ASSERT_EQ(read->GetHeader(), "FORMLINK") << Message(read);
    // These positions are used below: 2 is the type, 3 and 4 the ends, 5 the data and 6 the
    // archive record.
    EXPECT_EQ(Names(read), (std::vector<std::string>{"LNID", "xREV", "LTYP", "NTID", "NTID", "FORMDATA", "FORMARCH"}));
    auto linkParts = Parts(read);
    EXPECT_EQ(CharOf(linkParts[2]), 'G');
    EXPECT_EQ(TextOf(linkParts[3]), id);
    EXPECT_EQ(TextOf(linkParts[4]), other);
    EXPECT_EQ(ArchiveOf(linkParts[6]).Action, 'C');
}

TEST_F(ArchiveCommands, RequestsThatDoNotDecodeCreateNothing)
{
    const std::string id = Prefix + ".E1";
    // Shared by the three requests below, which fail in different ways but get the same text: a
    // second part of the wrong kind, a data type that is not accepted, and no change note at all.
    const std::string malformed = "protocol-level error; parser confused: Malformed data chunk encountered.";
    EXPECT_EQ(Message(Run(Form("FORMaNEW", {Form("FORMNTT ", {Text("NTID", id)}), Text("NTID", "x")}))), malformed);
    EXPECT_EQ(Message(Run(Form("FORMaNEW", {Form("FORMNTT ", {Text("NTID", id)}),
                                           Form("FORMDATA", {Char("DTYP", 'Z')})}))),
              malformed);
    EXPECT_EQ(Message(Run(Form("FORMaNEW", {Form("FORMNTT ", {Text("NTID", id)})}))), malformed);
    // Checked after all three refusals, so it would show an entity created before the rest of the
    // request was decoded.
    EXPECT_FALSE(Session->IsEntityPresent(id));
    // A wrong first part gets a more exact message, which names the header found and the ones
    // accepted there.
    EXPECT_EQ(Message(Run(Form("FORMaNEW", {Text("NTID", id), Data('N', "")}))),
              "protocol-level error; parser confused: Expected one of the following headers (but found \"NTID\" "
              "instead): \"FORMNTT \", \"FORMLINK\"");
    // This request decodes, but the link in it has no ends. The refusal therefore comes with its
    // own text, searched for as a fragment because the message may hold more.
    Chunk incomplete = Run(Form("FORMaNEW", {Form("FORMLINK", {Char("LTYP", 'G')}), Data('N', "")}));
    EXPECT_EQ(Identifier(incomplete), "BADPROTOCOL");
    EXPECT_NE(Message(incomplete).find("Entity A UID is not present. "), std::string::npos);
}

TEST_F(ArchiveCommands, UpdateReadRevisionAndChangeLog)
{
    const std::string id = ArchivedEntity("E1");
    // The lock is held for the rest of the test. The answer is a group whose first part carries
    // the status.
    ASSERT_EQ(Identifier(Parts(Run(Form("FORMELCK", {Text("NTID", id)})))[0]), "ENTITYLOCKED");

    // The update names revision 4 while the entity stands at 0, so it is refused. The next update
    // still starts from 0 and yields 1, which shows that this one stored nothing.
    Chunk stale = Run(Form("FORMaUPD", {Form("FORMNTT ", {Text("NTID", id), Rev(4), Data('T', "v1")}),
                                        Data('T', "why")}));
    EXPECT_EQ(Identifier(stale), "BADNTTREVISION");
    // The revision in an update is the one the caller believes to be current. The store answers
    // with the next one, here 0 to 1.
    Chunk updated = Run(Form("FORMaUPD", {Form("FORMNTT ", {Text("NTID", id), Rev(0), Data('T', "v1")}),
                                          Data('T', "changed")}));
    ASSERT_EQ(updated->GetHeader(), "LISTARCH") << Message(updated);
    TArchive a = ArchiveOf(Parts(updated)[1]);
    EXPECT_EQ(a.Revision, 1);
    EXPECT_EQ(a.Action, 'U');
    EXPECT_EQ(a.Note, "changed");

    // The quad's low 32 bits name the revision.
    Chunk old = Run(Form("FORMaRD?", {Text("NTID", id), Rev((std::int64_t{7} << 32) | 0)}));
    ASSERT_EQ(old->GetHeader(), "FORMNTT ") << Message(old);
    EXPECT_EQ(Names(old), (std::vector<std::string>{"NTID", "xREV", "ETYP", "FORMDATA", "FORMARCH"}));
    auto parts = Parts(old);
    // The answer carries the plain revision, without the upper half that was sent.
    EXPECT_EQ(QuadOf(parts[1]), 0);
    EXPECT_EQ(CharOf(parts[2]), 'I');
    EXPECT_EQ(TextOf(Parts(parts[3])[1]), "v0");
    EXPECT_EQ(ArchiveOf(parts[4]).Action, 'C');
    // The quad is 4294967297. Its low 32 bits are 1, so the updated data "v1" come back.
    Chunk current = Run(Form("FORMaRD?", {Text("NTID", id), Rev((std::int64_t{1} << 32) | 1)}));
    EXPECT_EQ(TextOf(Parts(Parts(current)[3])[1]), "v1");
    // Only revisions 0 and 1 exist, so 5 is answered with an error record in place of the entity.
    EXPECT_EQ(Error(Run(Form("FORMaRD?", {Text("NTID", id), Rev(5)})))->GetSeverity(), esError);
    EXPECT_EQ(Message(Run(Form("FORMaRD?", {Text("NTID", id), Text("NTID", id)}))),
              "protocol-level error; parser confused: Expected \"xREV\" header but found \"NTID\"");

    // Three parts get three items in the same order. The chunk of an unknown kind is answered in
    // its own place and the identifier after it is still looked up.
    Chunk log = Run(Form("FORMaARC", {Text("NTID", id), Text("ABCD", ""), Text("NTID", Prefix + ".none")}));
    EXPECT_EQ(log->GetHeader(), "CAT HALD");
    auto items = Parts(log);
    ASSERT_EQ(items.size(), 3u);
    // Records follow the identifier from oldest to newest, so the creation's note comes before the
    // update's.
    EXPECT_EQ(Names(items[0]), (std::vector<std::string>{"NTID", "FORMARCH", "FORMARCH"}));
    EXPECT_EQ(ArchiveOf(Parts(items[0])[1]).Note, "made");
    EXPECT_EQ(ArchiveOf(Parts(items[0])[2]).Note, "changed");
    EXPECT_EQ(Message(items[1]), "protocol-level error; parser confused: Expected one of the following headers (but "
                                 "found \"ABCD\" instead): \"NTID\", \"LNID\"");
    // An identifier without records has an empty change log.
    EXPECT_EQ(Names(items[2]), (std::vector<std::string>{"NTID"}));
}

TEST_F(ArchiveCommands, RemoveOneRevisionNeedsTheExclusiveLock)
{
    const std::string id = ArchivedEntity("E1");
    Run(Form("FORMELCK", {Text("NTID", id)}));
    Run(Form("FORMaUPD", {Form("FORMNTT ", {Text("NTID", id), Rev(0), Data('T', "v1")}), Data('T', "changed")}));
    // The lock is given up again so that the first removal below meets an entity that has two
    // revisions but no lock.
    Run(Form("FORMEULK", {Text("NTID", id)}));
    auto listener = Glos->NewSession();
    listener->GetNotifications()->StartListening();

    EXPECT_EQ(Identifier(Run(Form("FORMaRM ", {Text("NTID", id), Rev(0)}))), "NOEXCLUSIVELOCK");
    Run(Form("FORMELCK", {Text("NTID", id)}));
    // Empties the queue of the lock's event, so that the next fetch holds the removal's event
    // alone.
    Fetch(listener.get());
    // The upper half is 3 and the lower half 0, so revision 0 is removed. The high bits are
    // ignored here as they are when reading.
    Chunk removed = Run(Form("FORMaRM ", {Text("NTID", id), Rev((std::int64_t{3} << 32) | 0)}));
    EXPECT_EQ(Error(removed)->GetSeverity(), esSuccess) << Message(removed);
    // The remaining record keeps its number 1; nothing is renumbered.
    EXPECT_EQ(ChangeLog(id), (std::vector<std::int64_t>{1}));
    auto notes = Fetch(listener.get());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetEventType(), sneEntityArchiveRemove);
    EXPECT_EQ(notes[0]->GetEntityID(), id);
    EXPECT_EQ(notes[0]->GetRevision(), 0);
    // The empty name in the message means that the request ended where the revision was expected.
    EXPECT_EQ(Message(Run(Form("FORMaRM ", {Text("LNID", id)}))),
              "protocol-level error; parser confused: Expected \"xREV\" header but found \"\"");
}

TEST_F(ArchiveCommands, DeleteWithChangeNoteAnswersTheLastArchiveRecord)
{
    const std::string id = ArchivedEntity("E1");
    auto listener = Glos->NewSession();
    listener->GetNotifications()->StartListening();
    // The refused deletion raises no event, as the list checked below begins with the lock.
    EXPECT_EQ(Identifier(Run(Form("FORMaDEL", {Text("NTID", id), Data('T', "gone")}))), "NOEXCLUSIVELOCK");
    Run(Form("FORMELCK", {Text("NTID", id)}));
    Chunk reply = Run(Form("FORMaDEL", {Text("NTID", id), Data('T', "gone")}));
    ASSERT_EQ(reply->GetHeader(), "LISTARCH") << Message(reply);
    auto parts = Parts(reply);
    EXPECT_EQ(Error(parts[0])->GetSeverity(), esSuccess);
    TArchive a = ArchiveOf(parts[1]);
    EXPECT_EQ(a.Action, 'D');
    // The deletion takes a revision of its own, so an entity created at 0 is deleted at 1.
    EXPECT_EQ(a.Revision, 1);
    EXPECT_EQ(a.Note, "gone");
    EXPECT_FALSE(Session->IsEntityPresent(id));
    // Deleting also releases the lock, though the test sends no unlock. The listener sees the
    // unlock after the deletion.
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());
    std::vector<TpirnNotificationEvent> events;
    for (const auto& note : Fetch(listener.get()))
        events.push_back(note->GetEventType());
    EXPECT_EQ(events, (std::vector<TpirnNotificationEvent>{sneEntityLock, sneEntityDelete, sneEntityUnlock}));
    EXPECT_EQ(Message(Run(Form("FORMaDEL", {Text("NTID", id)}))),
              "protocol-level error; parser confused: Malformed data chunk encountered.");
}

TEST_F(ArchiveCommands, PurgeRemovesEveryRevisionOrReportsNoArchives)
{
    // This entity is made without a change note and so has no archive records to purge.
    const std::string plain = NewEntity("Plain");
    const std::string id = ArchivedEntity("E1");
    Run(Form("FORMELCK", {Text("NTID", id)}));
    Run(Form("FORMaDEL", {Text("NTID", id), Data('T', "gone")}));
    // Deleting the entity leaves its change log in place, with 0 for the creation and 1 for the
    // deletion.
    ASSERT_EQ(ChangeLog(id), (std::vector<std::int64_t>{0, 1}));

    // Each identifier gets its own item. The failure on the first does not keep the second from
    // being purged.
    Chunk reply = Run(Form("FORMaPRG", {Text("NTID", plain), Text("NTID", id)}));
    EXPECT_EQ(reply->GetHeader(), "CAT EMSG");
    auto items = Parts(reply);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Identifier(items[0]), "NOARCHIVES");
    EXPECT_EQ(Message(items[0]), "object has no archives");
    EXPECT_EQ(Error(items[0])->GetID(), plain);
    ASSERT_EQ(items[1]->GetHeader(), "LISTEMSG");
    // The identifier comes first, then a pair for each revision: its number and the result of
    // removing it. Revision 0 is at parts 1 and 2, revision 1 at parts 3 and 4.
    EXPECT_EQ(Names(items[1]), (std::vector<std::string>{"PROPEMSG", "PROPEMSG", "EMSG", "PROPEMSG", "EMSG"}));
    auto parts = Parts(items[1]);
    EXPECT_EQ(TextOf(Parts(parts[0])[0]), id);
    EXPECT_EQ(QuadOf(Parts(parts[1])[0]), 0);
    EXPECT_EQ(Error(parts[2])->GetSeverity(), esSuccess) << Message(parts[2]);
    EXPECT_EQ(QuadOf(Parts(parts[3])[0]), 1);
    EXPECT_EQ(Error(parts[4])->GetSeverity(), esSuccess) << Message(parts[4]);
    EXPECT_EQ(ChangeLog(id), (std::vector<std::int64_t>{}));

    // A chunk of another kind ends the command with its record.
    Chunk refused = Run(Form("FORMaPRG", {Text("NTID", plain), Text("xREV", "")}));
    EXPECT_EQ(Message(refused), "protocol-level error; parser confused: Expected one of the following headers (but "
                                "found \"xREV\" instead): \"NTID\", \"LNID\"");
}

TEST_F(ArchiveCommands, LinksTakeTheSameArchiveCommands)
{
    const std::string a = ArchivedEntity("A"), b = ArchivedEntity("B");
    const std::string id = Prefix + ".L1";
    // Started after both ends were made, so the event list at the end holds the link's events
    // only.
    auto listener = Glos->NewSession();
    listener->GetNotifications()->StartListening();
    Chunk made = Run(Form("FORMaNEW", {Form("FORMLINK", {Text("LNID", id), Char("LTYP", 'O'), Text("NTID", a),
                                                         Text("NTID", b), Data('T', "v0")}),
                                       Data('T', "made")}));
    ASSERT_EQ(made->GetHeader(), "LISTARCH") << Message(made);
    ASSERT_EQ(Identifier(Parts(Run(Form("FORMLLCK", {Text("LNID", id)})))[0]), "LINKLOCKED");

    // The update names neither type nor ends, only the identifier, the revision and the new data.
    Chunk updated = Run(Form("FORMaUPD", {Form("FORMLINK", {Text("LNID", id), Rev(0), Data('T', "v1")}),
                                          Data('T', "changed")}));
    ASSERT_EQ(updated->GetHeader(), "LISTARCH") << Message(updated);
    TArchive u = ArchiveOf(Parts(updated)[1]);
    EXPECT_EQ(Names(Parts(updated)[1])[0], "LNID");
    EXPECT_EQ(u.Id, id);
    EXPECT_EQ(u.Revision, 1);
    EXPECT_EQ(u.Action, 'U');
    EXPECT_EQ(u.Note, "changed");
    // The link now stands at 1, so naming 0 again is refused. It raises no second update event in
    // the list below.
    EXPECT_EQ(Identifier(Run(Form("FORMaUPD", {Form("FORMLINK", {Text("LNID", id), Rev(0)}), Data('N', "")}))),
              "BADLINKREVISION");

    Chunk log = Run(Form("FORMaARC", {Text("LNID", id)}));
    auto items = Parts(log);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetHeader(), "FORMLINK");
    EXPECT_EQ(Names(items[0]), (std::vector<std::string>{"LNID", "FORMARCH", "FORMARCH"}));
    EXPECT_EQ(TextOf(Parts(items[0])[0]), id);

    // Takes away the creation's record. The update's record remains, and the deletion below adds
    // another.
    Chunk removed = Run(Form("FORMaRM ", {Text("LNID", id), Rev(0)}));
    EXPECT_EQ(Error(removed)->GetSeverity(), esSuccess) << Message(removed);

    Chunk deleted = Run(Form("FORMaDEL", {Text("LNID", id), Data('T', "gone")}));
    ASSERT_EQ(deleted->GetHeader(), "LISTARCH") << Message(deleted);
    TArchive d = ArchiveOf(Parts(deleted)[1]);
    EXPECT_EQ(d.Action, 'D');
    EXPECT_EQ(d.Note, "gone");
    EXPECT_FALSE(Session->IsLinkPresent(id));

    // The deletion released the lock, so this purge of a link that is gone runs without one.
    Chunk purged = Run(Form("FORMaPRG", {Text("LNID", id)}));
    auto purgeItems = Parts(purged);
    ASSERT_EQ(purgeItems.size(), 1u);
    ASSERT_EQ(purgeItems[0]->GetHeader(), "LISTEMSG") << Message(purgeItems[0]);
    EXPECT_EQ(Names(Parts(purgeItems[0])[0]), (std::vector<std::string>{"LNID"}));

    std::vector<TpirnNotificationEvent> events;
    for (const auto& note : Fetch(listener.get()))
        events.push_back(note->GetEventType());
    // The first archive removal is the single one of revision 0. The last two come from the purge,
    // one for the update's record and one for the deletion's.
    EXPECT_EQ(events, (std::vector<TpirnNotificationEvent>{sneLinkCreate, sneLinkLock, sneLinkUpdate,
                                                           sneLinkArchiveRemove, sneLinkDelete, sneLinkUnlock,
                                                           sneLinkArchiveRemove, sneLinkArchiveRemove}));
}

TEST_F(ArchiveCommands, PurgeOfALiveEntityNeedsTheExclusiveLock)
{
    const std::string id = ArchivedEntity("E1");
    auto listener = Glos->NewSession();
    listener->GetNotifications()->StartListening();
    // Unlike the purge of a deleted entity, this one meets an entity that still exists and is not
    // locked.
    Chunk refused = Run(Form("FORMaPRG", {Text("NTID", id)}));
    auto items = Parts(refused);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0]->GetHeader(), "LISTEMSG");
    auto parts = Parts(items[0]);
    // The identifier, then the number and result for the single revision. The refusal is given per
    // revision, not for the whole request.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(QuadOf(Parts(parts[1])[0]), 0);
    EXPECT_EQ(Identifier(parts[2]), "NOEXCLUSIVELOCK");
    EXPECT_TRUE(Fetch(listener.get()).empty());
    // The record is still there after the refusal, and the empty queue shows that no removal was
    // announced.
    EXPECT_EQ(ChangeLog(id), (std::vector<std::int64_t>{0}));
}
