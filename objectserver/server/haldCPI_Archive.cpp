// The archive commands: creating, updating and deleting with a change note kept in the object's archive,
// reading archived revisions and change logs, and removing archived revisions.

#include "objectserver/server/haldCPI_Entities.h"

#include "foundation/util/containers/tcContainer.h"
#include "foundation/util/time/tcTime.h"
#include "objectserver/shared/pirnNotification.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/Exceptions.h"

#include <limits>
#include <type_traits>

using namespace BaseRuntime;
using Rtl::Intf;

namespace Vantor4 {

using namespace cpiChunks;

namespace {

// The revision of a "PROPEMSG" whose entry is no archived object.
constexpr std::int64_t NoRevision = std::numeric_limits<std::int64_t>::min();

bool Is(ItcIFF* chunk, const char* name) { return chunk && !chunk->GetIsEmpty() && chunk->GetHeader() == name; }

// Whatever is not "NTID" counts as a link, so callers must have checked the chunk against "NTID"
// and "LNID" first.
TxdmObjectType KindOf(ItcIFF* chunk) { return Is(chunk, IFF_NTID) ? otEntity : otLink; }

const char* IdName(TxdmObjectType kind) { return kind == otEntity ? IFF_NTID : IFF_LNID; }

char ActionLetter(TxdmLArchiveAction action)
{
    switch (action) {
    case aaUpdate: return 'U';
    case aaDelete: return 'D';
    // Any action other than update or delete is reported as a creation.
    default: return 'C';
    }
}

// "FORMARCH": the object's identifier, the archived revision, the action, when it was archived and the change
// note.
Intf<ItcIFF> ArchiveRecord(TxdmObjectType kind, const std::string& id, IxdmArchiveInformation* entry)
{
    Intf<ItcIFF> record = CotcIFF::CreateInstance(IFF_FORMARCH);
    record->SetNextChunk(cpiRecords::TextChunk(IdName(kind), id).get());
    record->SetNextChunk(cpiRecords::RevisionChunk(entry->Revision()).get());
    record->SetNextChunk(cpiRecords::CharChunk(IFF_AACT, ActionLetter(entry->ArchiveAction())).get());
    Intf<ItcDateTime> when = entry->WhenArchived();
    // Without a time the chunk is still written, with empty text, so the sub-chunks after it keep
    // their positions.
    record->SetNextChunk(
        cpiRecords::TextChunk(IFF_AWHN, when && when->HasValue() ? when->AsISO8601(true) : std::string()).get());
    record->SetNextChunk(cpiRecords::DataRecord(entry->ChangeNote().get()).get());
    return record;
}

// The archive record of a live object's current revision, read through its lock-checked wrapper.
Intf<IxdmArchiveInformation> CurrentArchive(IxdmImmutableObject* object)
{
    // The object may offer the archive information itself; only if it doesn't is it asked for a
    // separate one.
    if (Intf<IxdmArchiveInformation> own = Rtl::Supports<IxdmArchiveInformation>(object))
        return own;
    return object->ArchiveInformation();
}

// "LISTARCH": the status and, when there is one, the archive record.
Intf<ItcIFF> ArchiveList(ItcError* status, Intf<ItcIFF> archive)
{
    // A nil archive leaves a list holding the status alone, so a client must not count on a second
    // sub-chunk.
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(IFF_LISTARCH);
    reply->SetNextChunk(cpi::Reply(status).get());
    if (archive)
        reply->SetNextChunk(archive.get());
    return reply;
}

// Lists the archived revisions of one entity or link. Status is never nil on return, because a
// missing one is replaced by an E_CPI_UnexpectedException record; callers therefore pass it on to
// the reply helpers without a test of their own.
void ListArchives(IglosSession* session, TxdmObjectType kind, const std::string& id,
                  Intf<ItcInterfaceContainer>& list, Intf<ItcError>& status)
{
    Intf<IglosSessionArchive> archive = session->GetArchive();
    if (kind == otEntity)
        archive->ListEntityArchives(id, list, status);
    else
        archive->ListLinkArchives(id, list, status);
    if (!status)
        status = CohaldError::CreateInstance(E_CPI_UnexpectedException, "No status was reported.", id);
}

// A nil list counts as empty, which lets callers loop or test without looking at the pointer.
std::int32_t Count(ItcInterfaceContainer* list) { return list ? list->GetSize() : 0; }

// The first two sub-chunks of a request: the object (one of Allowed) and the change note ("FORMDATA").
// Nil when both are there; otherwise the reply.
Intf<ItcIFF> ObjectAndNote(ItcIFF* request, const std::vector<std::string>& allowed, Intf<ItcIFF>& object,
                           TcpiDataDecoder& note)
{
    // Each Next takes the following sub-chunk, so the order of the two calls fixes the order in
    // the request: object first, then note. Both refusals use Reply, not LoggedReply, since
    // OneOfCheck and MalformedData have logged their records already.
    object = cpiRecords::Next(request);
    Intf<ItcError> failure;
    if (!cpi::OneOfCheck(object.get(), allowed, failure))
        return cpi::Reply(failure.get());
    Intf<ItcIFF> noteChunk = cpiRecords::Next(request);
    note.Decode(noteChunk.get());
    // A note that can't be decoded refuses the request here, before the callers change or delete
    // anything.
    if (!note.Valid)
        return cpi::Reply(cpi::MalformedData().get());
    return nullptr;
}

// The first two sub-chunks of a request: the object's identifier ("NTID" or "LNID") and a revision ("xREV").
// Nil when both are there; otherwise the reply.
Intf<ItcIFF> IdentifierAndRevision(ItcIFF* request, Intf<ItcIFF>& idChunk, std::int32_t& revision)
{
    idChunk = cpiRecords::Next(request);
    Intf<ItcError> failure;
    if (!cpi::OneOfCheck(idChunk.get(), {IFF_NTID, IFF_LNID}, failure))
        return cpi::Reply(failure.get());
    Intf<ItcIFF> revisionChunk = cpiRecords::Next(request);
    // HeaderCheck does not log, unlike the OneOfCheck above, so this refusal goes through
    // LoggedReply.
    if (!cpi::HeaderCheck(revisionChunk.get(), IFF_xREV, failure))
        return cpi::LoggedReply(failure.get());
    revision = cpiRecords::ReadRevision32(revisionChunk.get());
    return nullptr;
}

// ---- "FORMaNEW" and "FORMaUPD": a change with a note, answered with the object's new archive entry

using TCommand = TCustomIFFCPICommand;

// How a change command creates or updates an entity and a link.
struct TArchiveChange {
    // Both members share one shape and differ only in decoder and object type. ChangeWithNote
    // deduces its template arguments from the pointer it is given, so a change to either signature
    // must be made there too.
    Intf<ItcError> (*Entity)(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiEntityDecoder& record,
                             IxdmUnboundData* changeNote, bool archive, Intf<IxdmEntity>& entity);
    Intf<ItcError> (*Link)(IhlvConnectionThread& thread, ItcGLOS* manager, const TcpiLinkDecoder& record,
                           IxdmUnboundData* changeNote, bool archive, Intf<IxdmLink>& link);
};
// These stand at namespace scope because ArchiveChange takes them by reference as template
// arguments, which requires static storage.
constexpr TArchiveChange Creation{cpiObjects::CreateEntity, cpiObjects::CreateLink};
constexpr TArchiveChange Update{cpiObjects::UpdateEntity, cpiObjects::UpdateLink};

// The change of one entity or link record, answered with the object's new archive entry.
template <class TRecord, class TObject>
Intf<ItcIFF> ChangeWithNote(TCommand& self, IhlvConnectionThread& thread, ItcIFF* object, IxdmUnboundData* note,
                            Intf<ItcError> (*change)(IhlvConnectionThread&, ItcGLOS*, const TRecord&,
                                                     IxdmUnboundData*, bool, Intf<TObject>&))
{
    TRecord record;
    record.Decode(object, self.Manager());
    // A record without data is let through; only data that is present but can't be decoded is
    // refused.
    if (record.Data.Present && !record.Data.Valid)
        return cpi::Reply(cpi::MalformedData().get());
    Intf<TObject> changed;
    // The true asks for the change to be archived together with the note; the archive entry read
    // below depends on it.
    Intf<ItcError> status = change(thread, self.Manager(), record, note, true, changed);
    // Stricter than a test for errors: a warning, or a success that brought no object, is answered
    // with the status alone and no archive entry.
    if (!cpi::IsSuccess(status.get()) || !changed)
        return cpi::Reply(status.get());
    // The object type chosen by the caller's function pointer settles the kind at compile time, so
    // it can't disagree with the record that was decoded.
    const TxdmObjectType kind = std::is_same_v<TObject, IxdmEntity> ? otEntity : otLink;
    // The identifier comes from the changed object, not from the request's record.
    return ArchiveList(status.get(), ArchiveRecord(kind, changed->UUID(), CurrentArchive(changed.get()).get()));
}

// The change is a template argument because a table row holds a plain function pointer, which
// can't carry data. Each instantiation, one for creation and one for update, thus fits
// TcpiSessionRun; the unnamed session parameter is there for the same reason.
template <const TArchiveChange& Change>
Intf<ItcIFF> ArchiveChange(TCommand& self, IhlvConnectionThread& thread, IglosSession*, ItcIFF* request)
{
    Intf<ItcIFF> object;
    TcpiDataDecoder note;
    if (Intf<ItcIFF> refused = ObjectAndNote(request, {IFF_FORMNTT, IFF_FORMLINK}, object, note))
        return refused;
    if (Is(object.get(), IFF_FORMNTT))
        return ChangeWithNote(self, thread, object.get(), note.Data.get(), Change.Entity);
    // ObjectAndNote has let through only "FORMNTT" and "FORMLINK", so what remains here is a link.
    return ChangeWithNote(self, thread, object.get(), note.Data.get(), Change.Link);
}

// ---- "FORMaDEL"

Intf<ItcIFF> ArchiveDeleteObject(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, ItcIFF* request)
{
    Intf<ItcIFF> object;
    TcpiDataDecoder note;
    if (Intf<ItcIFF> refused = ObjectAndNote(request, {IFF_NTID, IFF_LNID}, object, note))
        return refused;
    const TxdmObjectType kind = KindOf(object.get());
    const std::string id = cpiRecords::ReadText(object.get());
    Intf<ItcError> status = cpiObjects::DeleteObject(thread, self.Manager(), kind, id, note.Data.get(), true);
    // Only an error stops here. After a warning the deletion counts as done, and the warning
    // travels as the status of the "LISTARCH" reply.
    if (cpi::IsError(status.get()))
        return cpi::Reply(status.get());
    Intf<ItcInterfaceContainer> list;
    Intf<ItcError> listed;
    // Listed after the deletion, so that the entry it added to the archive can be part of the
    // list.
    ListArchives(session, kind, id, list, listed);
    if (!cpi::IsSuccess(listed.get()))
        return cpi::LoggedReply(listed.get());
    Intf<ItcIFF> archive;
    // The last entry is taken as the deletion's, so with three entries index 2 is read. This
    // relies on the session listing the newest entry last. If the list is empty or the entry lacks
    // the interface, archive stays nil and the reply carries the status alone.
    if (const std::int32_t n = Count(list.get()); n > 0)
        if (Intf<IxdmArchiveInformation> last = Rtl::Supports<IxdmArchiveInformation>(list->GetItems(n - 1)))
            archive = ArchiveRecord(kind, id, last.get());
    return ArchiveList(status.get(), archive);
}

// ---- "FORMaRD?"

Intf<ItcIFF> Failed(const Intf<ItcError>& status, const std::string& id)
{
    // Answers a read that gave no usable object. An existing status is passed on as it is,
    // whatever its severity; only a nil one is replaced, because LoggedReply needs a record.
    if (status)
        return cpi::LoggedReply(status.get());
    return cpi::LoggedReply(
        CohaldError::CreateInstance(E_CPI_UnexpectedException, "No status was reported.", id).get());
}

// Reads one archived revision and answers it in the form of a live object, "FORMNTT" or
// "FORMLINK", with the archive record as an extra last sub-chunk. The entity and link branches run
// the same steps but differ in type letter and, for links, the two ends.
Intf<ItcIFF> ArchiveReadObject(TCommand& self, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    Intf<ItcIFF> idChunk;
    std::int32_t revision = 0;
    if (Intf<ItcIFF> refused = IdentifierAndRevision(request, idChunk, revision))
        return refused;
    const std::string id = cpiRecords::ReadText(idChunk.get());
    Intf<ItcError> status;
    if (KindOf(idChunk.get()) == otEntity) {
        Intf<IxdmArchiveEntity> entity;
        session->GetArchive()->ReadEntityArchive(entity, id, status, revision);
        // A warning counts as a failure here, so an object that came with one is not sent.
        if (!status || cpi::IsFailure(status.get()) || !entity)
            return Failed(status, id);
        Intf<ItcIFF> reply = CotcIFF::CreateInstance(IFF_FORMNTT);
        // The identifier is the one the client asked for; revision, type and data come from the
        // archived entity.
        reply->SetNextChunk(cpiRecords::TextChunk(IFF_NTID, id).get());
        reply->SetNextChunk(cpiRecords::RevisionChunk(entity->Revision()).get());
        reply->SetNextChunk(
            cpiRecords::CharChunk(IFF_ETYP, cpiRecords::EntityTypeLetter(entity->EntityType().get())).get());
        reply->SetNextChunk(cpiRecords::DataRecord(entity.get()).get());
        reply->SetNextChunk(ArchiveRecord(otEntity, id, entity->ArchiveInformation().get()).get());
        return reply;
    }
    Intf<IxdmArchiveLink> link;
    session->GetArchive()->ReadLinkArchive(link, id, status, revision);
    if (!status || cpi::IsFailure(status.get()) || !link)
        return Failed(status, id);
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(IFF_FORMLINK);
    reply->SetNextChunk(cpiRecords::TextChunk(IFF_LNID, id).get());
    reply->SetNextChunk(cpiRecords::RevisionChunk(link->Revision()).get());
    reply->SetNextChunk(
        cpiRecords::CharChunk(IFF_LTYP, cpiRecords::LinkTypeLetter(link->LinkType().get())).get());
    // Both ends go out as "NTID" chunks and differ only by position: EndA must come first, then
    // EndB.
    reply->SetNextChunk(cpiRecords::TextChunk(IFF_NTID, link->EndA()).get());
    reply->SetNextChunk(cpiRecords::TextChunk(IFF_NTID, link->EndB()).get());
    reply->SetNextChunk(cpiRecords::DataRecord(link.get()).get());
    reply->SetNextChunk(ArchiveRecord(otLink, id, link->ArchiveInformation().get()).get());
    return reply;
}

// ---- "FORMaARC"

Intf<ItcIFF> ArchiveReadChangeLog(TCommand& self, IhlvConnectionThread&, IglosSession* session, ItcIFF* request)
{
    // Each item is answered on its own through the callback. The id parameter is a reference lent
    // by ForEachItem and is set only once the item's name has passed the check, so for a refused
    // item it keeps the value it came with.
    return cpiObjects::ForEachItem(request, pirnHeaders::IFF_CATHALD, [&](ItcIFF* item, std::string& id) {
        Intf<ItcError> failure;
        if (!cpi::OneOfCheck(item, {IFF_NTID, IFF_LNID}, failure))
            return cpi::Reply(failure.get());
        const TxdmObjectType kind = KindOf(item);
        id = cpiRecords::ReadText(item);
        Intf<ItcInterfaceContainer> list;
        Intf<ItcError> status;
        ListArchives(session, kind, id, list, status);
        if (cpi::IsFailure(status.get()))
            return cpi::LoggedReply(status.get());
        Intf<ItcIFF> log = CotcIFF::CreateInstance(kind == otEntity ? IFF_FORMNTT : IFF_FORMLINK);
        // The request's own identifier chunk becomes the first sub-chunk, which tells the client
        // whose log follows.
        log->SetNextChunk(item);
        // Entries without the archive interface are skipped without a record, so the log can be
        // shorter than the list.
        for (std::int32_t i = 0; i < Count(list.get()); ++i)
            if (Intf<IxdmArchiveInformation> entry = Rtl::Supports<IxdmArchiveInformation>(list->GetItems(i)))
                log->SetNextChunk(ArchiveRecord(kind, id, entry.get()).get());
        return log;
    });
}

// ---- Removing archived revisions

// Removes one archived revision (raising what the session raises); logs the status and, on success, queues
// Archive Removed.
Intf<ItcError> RemoveArchive(ItcGLOS* manager, IhlvConnectionThread& thread, IglosSession* session,
                             TxdmObjectType kind, const std::string& id, std::int32_t revision)
{
    Intf<IglosSessionArchive> archive = session->GetArchive();
    Intf<ItcError> status =
        kind == otEntity ? archive->RemoveEntityArchive(id, revision) : archive->RemoveLinkArchive(id, revision);
    // A nil status is replaced before it is logged and tested, so callers can hand the result
    // straight to Reply.
    if (!status)
        status = CohaldError::CreateInstance(E_CPI_UnexpectedException, "No status was reported.", id);
    cpi::Log(status.get());
    // Queued only after the removal has succeeded, so a warning or a failure announces nothing.
    // The notification repeats the identifier and revision that were passed to the session.
    if (cpi::IsSuccess(status.get()))
        cpiObjects::Notify(thread, manager, [&](IpirnNotificationCommands* f) {
            return kind == otEntity ? f->EntityArchiveRemoved(id, revision) : f->LinkArchiveRemoved(id, revision);
        });
    return status;
}

// "FORMaRM "
Intf<ItcIFF> RemoveObjectArchive(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, ItcIFF* request)
{
    Intf<ItcIFF> idChunk;
    std::int32_t revision = 0;
    if (Intf<ItcIFF> refused = IdentifierAndRevision(request, idChunk, revision))
        return refused;
    const std::string id = cpiRecords::ReadText(idChunk.get());
    // RemoveArchive lets the session's exceptions through, so they are turned into a reply here.
    // Neither path uses LoggedReply, as RemoveArchive and ItemException log for themselves.
    try {
        return cpi::Reply(RemoveArchive(self.Manager(), thread, session, KindOf(idChunk.get()), id, revision).get());
    } catch (const std::exception& e) {
        return cpi::Reply(cpi::ItemException(e, id).get());
    }
}

// Every archived revision of one object named by IdChunk.
Intf<ItcIFF> Purge(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, ItcIFF* idChunk,
                   const std::string& id)
{
    // Callers must have checked idChunk already, since KindOf takes any other name for a link.
    const TxdmObjectType kind = KindOf(idChunk);
    Intf<ItcInterfaceContainer> list;
    Intf<ItcError> status;
    ListArchives(session, kind, id, list, status);
    if (cpi::IsFailure(status.get()))
        return cpi::LoggedReply(status.get());
    const std::int32_t count = Count(list.get());
    // An object without archives, or with a nil list, gets this single record in place of a
    // "LISTEMSG".
    if (count == 0)
        return cpi::LoggedReply(CohaldError::CreateInstance(S_CPI_ObjectHasNoArchives, "", id).get());

    // The answer opens with a "PROPEMSG" naming the object; then each list entry adds two
    // sub-chunks, a "PROPEMSG" with its revision and the "EMSG" of its outcome. Two archived
    // revisions thus give five sub-chunks: 1 + 2 * 2.
    Intf<ItcIFF> answer = CotcIFF::CreateInstance(IFF_LISTEMSG);
    Intf<ItcIFF> head = CotcIFF::CreateInstance(IFF_PROPEMSG);
    head->SetNextChunk(idChunk);
    answer->SetNextChunk(head.get());
    auto appendEntry = [&](std::int64_t revision, ItcError* record) {
        Intf<ItcIFF> prop = CotcIFF::CreateInstance(IFF_PROPEMSG);
        prop->SetNextChunk(cpiRecords::RevisionChunk(revision).get());
        answer->SetNextChunk(prop.get());
        answer->SetNextChunk(cpi::Reply(record).get());
    };
    for (std::int32_t i = 0; i < count; ++i) {
        // Declared outside the try so that the handler can report it: an exception during the
        // removal names the real revision, one raised earlier gives NoRevision. It is 64 bits wide
        // because NoRevision lies below the range of a 32-bit revision.
        std::int64_t revision = NoRevision;
        // The try sits inside the loop, so an exception on one revision becomes its entry and the
        // remaining ones are still removed.
        try {
            Intf<IxdmImmutableObject> entry = Rtl::Supports<IxdmImmutableObject>(list->GetItems(i));
            if (!entry) {
                appendEntry(NoRevision,
                            cpi::Log(CohaldError::CreateInstance(
                                         E_CPI_UnexpectedInterface,
                                         std::string("Could not obtain IxdmImmutableObject interface from the "
                                                     "results of aThread.Session.Archive.Fetch") +
                                             (kind == otEntity ? "Entity" : "Link") + "ChangeLog, index #" +
                                             std::to_string(i),
                                         id)
                                         .get()));
                continue;
            }
            revision = entry->Revision();
            Intf<ItcError> removed =
                RemoveArchive(self.Manager(), thread, session, kind, id, static_cast<std::int32_t>(revision));
            // Not logged here, unlike the two other entries, because RemoveArchive has written
            // this status to the log.
            appendEntry(revision, removed.get());
        } catch (const std::exception& e) {
            appendEntry(revision, cpi::Log(CohaldError::CreateInstance(
                                               E_CPI_UnexpectedException,
                                               "[" + self.ClassName() + ".PurgeArchive was processing index #" +
                                                   std::to_string(i) + "] " + cpi::ExceptionClassName(e) + ": " +
                                                   Rtl::ExceptionMessage(e),
                                               id)
                                               .get()));
        }
    }
    return answer;
}

// "FORMaPRG": every archived revision of each object named.
Intf<ItcIFF> PurgeObjectArchive(TCommand& self, IhlvConnectionThread& thread, IglosSession* session, ItcIFF* request)
{
    Intf<ItcIFF> reply = CotcIFF::CreateInstance(pirnHeaders::IFF_CATEMSG);
    // Next gives nil at the end of the request, which ends the loop; a request without items is
    // answered with an empty "CATEMSG".
    while (Intf<ItcIFF> item = cpiRecords::Next(request)) {
        Intf<ItcError> failure;
        // A misnamed item ends the whole request with this record, whereas an exception becomes
        // the answer of its own item and the loop goes on.
        if (!cpi::OneOfCheck(item.get(), {IFF_NTID, IFF_LNID}, failure))
            return cpi::Reply(failure.get());
        const std::string id = cpiRecords::ReadText(item.get());
        Intf<ItcIFF> answer;
        try {
            answer = Purge(self, thread, session, item.get(), id);
        } catch (const std::exception& e) {
            // Catches what Purge raises outside its loop over the revisions, such as an exception
            // while the archives are being listed.
            answer = cpi::Reply(cpi::ItemException(e, id).get());
        }
        reply->SetNextChunk(answer.get());
    }
    return reply;
}

} // namespace

void RegisterArchiveCommands(TcpiCommandTable& table, ItcGLOS* manager)
{
    // None of the rows gives a list of names, so Execute checks each request against the row's own
    // name. The comparison is exact, and the trailing blank of "FORMaRM " is part of the key.
    // Creation and update share one function template and differ only in its argument.
    AddCommands(table, manager, {
        SessionCommand("FORMaNEW", "TiccArchiveCreateObject", ArchiveChange<Creation>),
        SessionCommand("FORMaUPD", "TiccArchiveUpdateObject", ArchiveChange<Update>),
        SessionCommand("FORMaDEL", "TiccArchiveDeleteObject", ArchiveDeleteObject),
        SessionCommand("FORMaARC", "TiccArchiveReadChangeLog", ArchiveReadChangeLog),
        SessionCommand("FORMaPRG", "TiccPurgeObjectArchive", PurgeObjectArchive),
        SessionCommand("FORMaRD?", "TiccArchiveReadObject", ArchiveReadObject),
        SessionCommand("FORMaRM ", "TiccRemoveObjectArchive", RemoveObjectArchive),
    });
}

} // namespace Vantor4
