/*
 * Carries events about entities, links and client messages between sessions as XML inside a text
 * chunk. One class serves both sides: as a command object it is filled by one method per event and
 * written out by AsIFF, and as a received record it is filled by ReadFrom. Which fields mean
 * anything depends on the event type, and the three predicates below decide which of them are
 * written. The session identifier is kept apart from the rest, so a command object can send many
 * events under one session.
 */
#include "objectserver/shared/pirnNotification.h"

#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"
#include "objectserver/shared/pirnUtil.h"

#include <array>

using namespace BaseRuntime;

namespace Vantor4 {
namespace {

// These range tests depend on the order of the enumeration: entity events come first and end with
// sneEntityUnlock, and link events run without a gap from sneLinkArchiveRemove to sneLinkUnlock.
// An event inserted elsewhere would be written without its identifier.
bool IsEntityEvent(TpirnNotificationEvent e) { return e <= sneEntityUnlock; }
bool IsLinkEvent(TpirnNotificationEvent e) { return e >= sneLinkArchiveRemove && e <= sneLinkUnlock; }
bool IsLockEvent(TpirnNotificationEvent e)
{
    return e == sneEntityLock || e == sneEntityUnlock || e == sneLinkLock || e == sneLinkUnlock;
}

} // namespace

namespace pirnNotification {
// Gives "[]" for an empty state and otherwise the names in enumeration order, separated by commas.
std::string LockStateToText(TsnrLockState state)
{
    std::string text = "[";
    for (int t = nltAdvisory; t <= nltExclusive; ++t)
        if (state.Contains(static_cast<TsnrLockType>(t))) {
            // The opening bracket alone has length 1, so a greater length means that a name has
            // already been written.
            if (text.size() > 1)
                text += ", ";
            text += SnrLockTypeNames[t];
        }
    return text + "]";
}
} // namespace pirnNotification

// Leaves FSessionID alone, because Set calls this before every event and the session must survive.
// ReadFrom clears it separately.
void TpirnNotification::ClearRecord()
{
    FEventType = sneInvalid;
    FClientNotification.clear();
    FEntityID.clear();
    FLinkID.clear();
    FLockState = {};
    // -1 marks the absence of a revision; AsXML leaves the element out for it, while 0 is written
    // as a real revision.
    FRevision = -1;
}

// Fills this same object and returns another reference to it, not a new record. A result kept from
// an earlier command therefore shows the later event; CopirnNotification::Copy makes one that
// stays as it is. The texts passed in must not refer to this object's own fields, which are
// emptied before they are copied.
Rtl::Intf<IpirnNotification> TpirnNotification::Set(TpirnNotificationEvent event, const std::string& entityID,
                                                     const std::string& linkID, std::int64_t revision,
                                                     TsnrLockState lockState)
{
    ClearRecord();
    FEventType = event;
    FEntityID = entityID;
    FLinkID = linkID;
    FRevision = revision;
    FLockState = lockState;
    return Rtl::Intf<IpirnNotification>(static_cast<IpirnNotification*>(this));
}

Rtl::Intf<IpirnNotification> TpirnNotification::Client(const std::string& text)
{
    auto result = Set(sneClientNotification, "", "", -1, {});
    // Must follow Set, which empties this field. The result already refers to this object and so
    // shows the text too.
    FClientNotification = text;
    return result;
}
Rtl::Intf<IpirnNotification> TpirnNotification::EntityArchiveRemoved(const std::string& id, std::int64_t revision)
{
    return Set(sneEntityArchiveRemove, id, "", revision, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::EntityCreated(const std::string& id, std::int64_t revision)
{
    return Set(sneEntityCreate, id, "", revision, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::EntityDeleted(const std::string& id)
{
    // A deleted entity has no revision left to report, so -1 keeps the element out of the XML.
    return Set(sneEntityDelete, id, "", -1, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::EntityLocked(const std::string& id, TsnrLockState lockState)
{
    // Lock events carry the lock state in place of a revision; here and in the three other lock
    // methods the revision stays -1.
    return Set(sneEntityLock, id, "", -1, lockState);
}
Rtl::Intf<IpirnNotification> TpirnNotification::EntityUnlocked(const std::string& id, TsnrLockState lockState)
{
    return Set(sneEntityUnlock, id, "", -1, lockState);
}
Rtl::Intf<IpirnNotification> TpirnNotification::EntityUpdated(const std::string& id, std::int64_t revision)
{
    return Set(sneEntityUpdate, id, "", revision, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::LinkArchiveRemoved(const std::string& id, std::int64_t revision)
{
    // The link events mirror the entity events, with the identifier in the link field and the
    // entity field empty.
    return Set(sneLinkArchiveRemove, "", id, revision, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::LinkCreated(const std::string& id, std::int64_t revision)
{
    return Set(sneLinkCreate, "", id, revision, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::LinkDeleted(const std::string& id)
{
    return Set(sneLinkDelete, "", id, -1, {});
}
Rtl::Intf<IpirnNotification> TpirnNotification::LinkLocked(const std::string& id, TsnrLockState lockState)
{
    return Set(sneLinkLock, "", id, -1, lockState);
}
Rtl::Intf<IpirnNotification> TpirnNotification::LinkUnlocked(const std::string& id, TsnrLockState lockState)
{
    return Set(sneLinkUnlock, "", id, -1, lockState);
}
Rtl::Intf<IpirnNotification> TpirnNotification::LinkUpdated(const std::string& id, std::int64_t revision)
{
    return Set(sneLinkUpdate, "", id, revision, {});
}

std::string TpirnNotification::AsXML()
{
    std::string xml = tcXML::BuildXMLStr("SessionID", FSessionID);
    // A type beyond sneInvalid is written under the name of sneInvalid, so the index stays inside
    // the name table.
    xml += tcXML::BuildXMLStr("EventType", PirnNotificationEventNames[FEventType <= sneInvalid ? FEventType : sneInvalid]);
    if (FEventType == sneClientNotification)
        xml += tcXML::BuildXMLStr("ClientNotification", FClientNotification);
    if (IsEntityEvent(FEventType))
        xml += tcXML::BuildXMLStr("EntityID", FEntityID);
    if (IsLinkEvent(FEventType))
        xml += tcXML::BuildXMLStr("LinkID", FLinkID);
    if (FRevision != -1)
        xml += tcXML::BuildXMLInt("Revision", FRevision);
    // LockState is written for every lock event, even with no members, so an unlock that leaves
    // nothing locked still carries the element. Each lock type held becomes an empty tag whose
    // presence is its value.
    if (IsLockEvent(FEventType)) {
        std::string members;
        for (int t = nltAdvisory; t <= nltExclusive; ++t)
            if (FLockState.Contains(static_cast<TsnrLockType>(t)))
                members += tcXML::EmptyTag(SnrLockTypeNames[t]);
        xml += tcXML::BuildXMLNode("LockState", members);
    }
    return tcXML::OpenTag("haldNotification") + xml + tcXML::CloseTag("haldNotification");
}

// The header is the one ReadFrom insists on, so the chunk can be handed to
// CopirnNotification::CreateInstance at the other end.
Rtl::Intf<ItcIFF> TpirnNotification::AsIFF()
{
    auto chunk = CotcIFF::CreateInstance(pirnHeaders::IFF_TEXT);
    chunk->SetNextString(AsXML());
    return chunk;
}

std::string TpirnNotification::AsText()
{
    // Must come before the name lookup below, which has no limit of its own.
    if (FEventType >= sneInvalid)
        return "Invalid event.";
    std::string text = FSessionID.empty() ? "No session ID" : "Session ID=" + FSessionID;
    text += "; Event = ";
    text += PirnNotificationEventNames[FEventType];
    const std::string revision = std::to_string(FRevision);
    const std::string lockState = pirnNotification::LockStateToText(FLockState);
    // Only the fields that matter for the event are shown. A creation is shown without its
    // revision, although AsXML does write it. An update of entity 42 to revision 7 ends in ";
    // Entity ID = 42; Revision=7".
    switch (FEventType) {
    case sneEntityArchiveRemove:
    case sneEntityUpdate: return text + "; Entity ID = " + FEntityID + "; Revision=" + revision;
    case sneEntityCreate: return text + "; New entity ID = " + FEntityID;
    case sneEntityDelete: return text + "; Entity ID = " + FEntityID;
    case sneEntityLock:
    case sneEntityUnlock: return text + "; Entity ID = " + FEntityID + "; New Lock State=" + lockState;
    case sneLinkArchiveRemove:
    case sneLinkUpdate: return text + "; Link ID = " + FLinkID + "; Revision=" + revision;
    case sneLinkCreate:
    case sneLinkDelete: return text + "; Link ID = " + FLinkID;
    case sneLinkLock:
    case sneLinkUnlock: return text + "; Link ID = " + FLinkID + "; New Lock State=" + lockState;
    case sneClientNotification: return text + "; Value = " + FClientNotification;
    default: return "Invalid event.";
    }
}

// Does not report failure to the caller: a null, empty or foreign chunk, or XML with an error of
// warning level or above, leaves the record blank with the type sneInvalid. Callers must check the
// event type before using the other fields.
void TpirnNotification::ReadFrom(ItcIFF* chunk)
{
    FSessionID.clear();
    ClearRecord();
    if (!chunk || chunk->GetIsEmpty() || chunk->GetHeader() != pirnHeaders::IFF_TEXT)
        return;
    try {
        chunk->Rewind();
        auto root = CoxmlRoot::CreateInstance(chunk->GetNextUPString(), true);
        auto error = root->GetError();
        if (error && error->GetSeverity() >= esWarning)
            return;
        auto ripper = root->GetRipper();
        // Values are trimmed, so blanks around a client's text do not survive the trip.
        auto text = [&](const char* name) {
            std::array<std::string, 2> path{"haldNotification", name};
            std::string value;
            ripper->RipAsString(path, value, "");
            return std::string(Rtl::Trim(value));
        };
        FSessionID = text("SessionID");
        // Without a session the event is not read at all, and the record stays blank.
        if (FSessionID.empty())
            return;
        const std::string event = text("EventType");
        TpirnNotificationEvent type = sneInvalid;
        // Names must match exactly, including case. The loop stops short of sneInvalid, so an
        // unknown name leaves the type invalid; the session identifier read above is then kept.
        for (int e = 0; e < sneInvalid; ++e)
            if (event == PirnNotificationEventNames[e])
                type = static_cast<TpirnNotificationEvent>(e);
        if (type == sneInvalid)
            return;
        FEventType = type;
        // These are read whatever the event type is; AsXML writes only those that suit it, so the
        // others normally come back empty.
        FClientNotification = text("ClientNotification");
        FEntityID = text("EntityID");
        FLinkID = text("LinkID");
        std::array<std::string, 2> revisionPath{"haldNotification", "Revision"};
        FRevision = ripper->RipAsInt64(revisionPath, 0);
        // A lock type counts as held when its tag is present, which is the reverse of how AsXML
        // writes the set.
        for (int t = nltAdvisory; t <= nltExclusive; ++t) {
            std::array<std::string, 3> path{"haldNotification", "LockState", SnrLockTypeNames[t]};
            Rtl::Intf<IxmlReader> node;
            ripper->RipNode(path, node);
            if (node && node->GetIsValid())
                FLockState.Include(static_cast<TsnrLockType>(t));
        }
    } catch (const Rtl::Exception&) {
        // An exception may strike after some fields were filled, so everything is reset and no
        // half-read record is left.
        FSessionID.clear();
        ClearRecord();
    }
}

Rtl::Intf<IpirnNotification> CopirnNotification::CreateInstance(ItcIFF* chunk)
{
    auto* record = Rtl::New<TpirnNotification>();
    // The interface reference is taken before the record is filled, so the new object already has
    // an owner while ReadFrom runs. The result is never null, even for a chunk that could not be
    // read.
    Rtl::Intf<IpirnNotification> result(static_cast<IpirnNotification*>(record));
    record->ReadFrom(chunk);
    return result;
}

// Reads through the interface, so the source may be any implementation. The source must not be
// null; Copy checks that first.
void TpirnNotification::CopyFrom(IpirnNotification* source)
{
    FSessionID = source->GetSessionID();
    FEventType = source->GetEventType();
    FClientNotification = source->GetClientNotification();
    FEntityID = source->GetEntityID();
    FLinkID = source->GetLinkID();
    FLockState = source->GetLockState();
    FRevision = source->GetRevision();
}

Rtl::Intf<IpirnNotification> CopirnNotification::Copy(IpirnNotification* source)
{
    auto* record = Rtl::New<TpirnNotification>();
    Rtl::Intf<IpirnNotification> result(static_cast<IpirnNotification*>(record));
    // A null source gives a newly made record and not a null result.
    if (source)
        record->CopyFrom(source);
    return result;
}

// The session identifier given here goes out with every event the object produces, since no
// command method changes it.
Rtl::Intf<IpirnNotificationCommands> CopirnNotificationCommands::CreateInstance(const std::string& sessionID)
{
    return Rtl::Intf<IpirnNotificationCommands>(
        static_cast<IpirnNotificationCommands*>(Rtl::New<TpirnNotification>(sessionID)));
}

} // namespace Vantor4
