/*
 * Checks the notification records in three ways: the exact XML and text written for an event, the
 * reading of that XML back out of a "TEXT" chunk, and the refusal of damaged input. The command
 * factory and the record it hands out are one object, so each operation overwrites the result of
 * the one before. The tests therefore compare a record before they trigger the next event.
 */
#include "objectserver/shared/pirnNotification.h"

#include <gtest/gtest.h>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {
// Appears both in the factory call and in the expected strings, so a session ID that was changed
// on the way would show.
const std::string Session = "0123456789ABCDEF0123456789ABCDEF";
}

// Pins down the exact output, including what the text leaves out: the revision of a created entity
// is in the XML but not in the text, while a removed link archive shows it in both. The Client
// case shows that only the XML is escaped: "a < b" becomes "a &lt; b" there and stays plain in the
// text.
TEST(PirnNotification, XMLFormsByEvent)
{
    auto commands = CopirnNotificationCommands::CreateInstance(Session);
    // The part that each expected document starts with; the event's own elements and the closing
    // tag follow in the table.
    const std::string head = "<haldNotification><SessionID>" + Session + "</SessionID>";
    // The factory hands out itself, so each record is checked before the next operation.
    struct TCase {
        std::string XML;
        std::string Text;
    } cases[] = {
        {head + "<EventType>Link Locked</EventType><LinkID>L1</LinkID><LockState><Exclusive/></LockState>"
                "</haldNotification>",
         "Session ID=" + Session + "; Event = Link Locked; Link ID = L1; New Lock State=[Exclusive]"},
        {head + "<EventType>Entity Unlocked</EventType><EntityID>E1</EntityID><LockState/></haldNotification>",
         "Session ID=" + Session + "; Event = Entity Unlocked; Entity ID = E1; New Lock State=[]"},
        {head + "<EventType>Entity Created</EventType><EntityID>E2</EntityID><Revision>1</Revision>"
                "</haldNotification>",
         "Session ID=" + Session + "; Event = Entity Created; New entity ID = E2"},
        {head + "<EventType>Entity Deleted</EventType><EntityID/></haldNotification>",
         "Session ID=" + Session + "; Event = Entity Deleted; Entity ID = "},
        {head + "<EventType>Link Archive Removed</EventType><LinkID>L2</LinkID><Revision>7</Revision>"
                "</haldNotification>",
         "Session ID=" + Session + "; Event = Link Archive Removed; Link ID = L2; Revision=7"},
        {head + "<EventType>Client</EventType><ClientNotification>a &lt; b</ClientNotification></haldNotification>",
         "Session ID=" + Session + "; Event = Client; Value = a < b"},
        {head + "<EventType>Entity Locked</EventType><EntityID>E3</EntityID><LockState><Advisory/><Mutex/>"
                "<Exclusive/></LockState></haldNotification>",
         "Session ID=" + Session + "; Event = Entity Locked; Entity ID = E3; New Lock State=[Advisory, Mutex, Exclusive]"},
    };
    // Compares both written forms, then takes the record through a chunk and back and compares
    // field by field. A field that is written but not read, or read into the wrong place, fails
    // here even if the XML is right.
    auto check = [&](const Rtl::Intf<IpirnNotification>& record, const std::string& xml, const std::string& text) {
        EXPECT_EQ(record->AsXML(), xml);
        EXPECT_EQ(record->AsText(), text);
        auto chunk = record->AsIFF();
        EXPECT_EQ(chunk->GetHeader(), "TEXT");
        // Reading goes on from the chunk's current position, so it is set back to the start first.
        chunk->Rewind();
        EXPECT_EQ(chunk->GetNextUPString(), xml);
        // The string has just been read, so the chunk is handed over with its position behind the
        // data; the reader has to find the text all the same.
        auto back = CopirnNotification::CreateInstance(chunk.get());
        EXPECT_TRUE(back->GetIsValid());
        EXPECT_EQ(back->GetSessionID(), record->GetSessionID());
        EXPECT_EQ(back->GetEventType(), record->GetEventType());
        EXPECT_EQ(back->GetEntityID(), record->GetEntityID());
        EXPECT_EQ(back->GetLinkID(), record->GetLinkID());
        EXPECT_EQ(back->GetClientNotification(), record->GetClientNotification());
        EXPECT_EQ(back->GetLockState(), record->GetLockState());
        // A record without a revision reads back as revision 0.
        EXPECT_EQ(back->GetRevision(), record->GetRevision() == -1 ? 0 : record->GetRevision());
    };
    // The indices tie each call to its table entry by hand. Entry 3 is left out of this run and
    // compared at the end.
    check(commands->LinkLocked("L1", TsnrLockState{nltExclusive}), cases[0].XML, cases[0].Text);
    check(commands->EntityUnlocked("E1", {}), cases[1].XML, cases[1].Text);
    check(commands->EntityCreated("E2", 1), cases[2].XML, cases[2].Text);
    check(commands->LinkArchiveRemoved("L2", 7), cases[4].XML, cases[4].Text);
    check(commands->Client("a < b"), cases[5].XML, cases[5].Text);
    // The lock types are given as exclusive, advisory, mutex but expected as Advisory, Mutex,
    // Exclusive: the output order is fixed and does not follow the order of the arguments.
    check(commands->EntityLocked("E3", TsnrLockState{nltExclusive, nltAdvisory, nltMutex}), cases[6].XML,
          cases[6].Text);
    // An empty ID still writes its element, as <EntityID/>, and leaves the text ending in "Entity
    // ID = ". Only the two written forms are compared here, without the way through a chunk.
    auto deleted = commands->EntityDeleted("");
    EXPECT_EQ(deleted->AsXML(), cases[3].XML);
    EXPECT_EQ(deleted->AsText(), cases[3].Text);
}

// Because the object is reused, a field left over from an earlier event would turn up in the next
// notification. The two events here set different fields to make such a leftover visible.
TEST(PirnNotification, FactoryClearsBeforeEachEvent)
{
    auto commands = CopirnNotificationCommands::CreateInstance("S");
    // A second interface on the same object, not a copy: what the commands do below is seen
    // through it.
    auto record = Rtl::Supports<IpirnNotification>(commands.get());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->GetIsValid());
    // -1 means that no revision was set, which keeps it apart from a real revision 0.
    EXPECT_EQ(record->GetRevision(), -1);
    EXPECT_EQ(record->AsText(), "Invalid event.");
    // Sets an entity ID and revision 4. The link event that follows has neither, so both must be
    // back at empty and -1 afterwards.
    commands->EntityUpdated("E", 4);
    commands->LinkDeleted("L");
    EXPECT_EQ(record->GetEventType(), sneLinkDelete);
    EXPECT_EQ(record->GetEntityID(), "");
    EXPECT_EQ(record->GetRevision(), -1);
    // The session belongs to the factory and not to one event, so clearing must spare it.
    EXPECT_EQ(record->GetSessionID(), "S");
    EXPECT_EQ(pirnNotification::LockStateToText(TsnrLockState{nltMutex, nltAdvisory}), "[Advisory, Mutex]");
    // With an empty session the text starts with "No session ID" in place of "Session ID=".
    EXPECT_EQ(CopirnNotificationCommands::CreateInstance("")->EntityDeleted("x")->AsText(),
              "No session ID; Event = Entity Deleted; Entity ID = x");
}

// Bad input must give a record that reports itself invalid; a null result or an exception would
// break these checks.
TEST(PirnNotification, ReadingDamagedChunksGivesInvalidRecords)
{
    auto text = [](const std::string& s) {
        auto chunk = CotcIFF::CreateInstance("TEXT");
        chunk->SetNextString(s);
        return chunk;
    };
    // The text has a session and a known event, but it sits under "DATA" and not "TEXT".
    auto other = CotcIFF::CreateInstance("DATA");
    other->SetNextString("<haldNotification><SessionID>S</SessionID><EventType>Client</EventType></haldNotification>");
    // After the wrong header come XML cut off inside a tag, a missing session, an event name in
    // the wrong case ("client" for "Client", so names are matched exactly) and an empty text.
    Rtl::Intf<ItcIFF> inputs[] = {
        other,
        text("<haldNotification><SessionID>S</Session"),
        text("<haldNotification><EventType>Client</EventType></haldNotification>"),
        text("<haldNotification><SessionID>S</SessionID><EventType>client</EventType></haldNotification>"),
        text(""),
    };
    for (auto& input : inputs)
        EXPECT_FALSE(CopirnNotification::CreateInstance(input.get())->GetIsValid());
    // A null chunk also gives an object whose validity can be asked.
    EXPECT_FALSE(CopirnNotification::CreateInstance(nullptr)->GetIsValid());

    // The counterpart that must be accepted: blanks around the session ID are trimmed, so " S1 "
    // reads as "S1". The temporary chunk lives until the end of this statement, long enough for
    // the read.
    auto read = CopirnNotification::CreateInstance(
        text("<haldNotification><SessionID> S1 </SessionID><EventType>Entity Updated</EventType>"
             "<EntityID>E</EntityID><LockState><Mutex/></LockState></haldNotification>")
            .get());
    // Stops here on failure, since the field checks below mean nothing for an invalid record.
    ASSERT_TRUE(read->GetIsValid());
    EXPECT_EQ(read->GetSessionID(), "S1");
    EXPECT_EQ(read->GetRevision(), 0); // no Revision element reads as 0
    EXPECT_EQ(read->GetLockState(), TsnrLockState{nltMutex});
}
