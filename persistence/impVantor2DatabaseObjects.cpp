// Saving, loading, deleting and locking model objects through the object-server database adapter.

#include "persistence/impVantor2Database.h"

#include "persistence/client/qdArchive.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDXML.h"

#include "foundation/base/streams/intSerializer.h"
#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "objectserver/shared/qdError.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>

using namespace BaseRuntime;

namespace BaseStore {

namespace {

// Passed to each Check call below as the severities that count as success, so an informational
// result does not fail an operation.
const TerrSeveritySet ObjectsSuccessSet{esSuccess, esInformational};

// Keeps the publisher in a function-local static, so it is constructed on first use and does not
// depend on the initialization order of other translation units.
Rtl::Intf<IPublisher>& PublisherSlot() {
    static Rtl::Intf<IPublisher> publisher;
    return publisher;
}

// Maps a client lock mode to the server's lock state. ModesOf is the reverse mapping, so a change
// to one must be matched in the other. A mode other than read or write becomes lsExclusive, the
// strictest choice.
TqdLockStates ServerState(TLockMode mode) {
    switch (mode) {
    case lmRead: return lsAdvisory;
    case lmWrite: return lsMutex;
    default: return lsExclusive;
    }
}

// A server state is itself a set, so several modes can come out of one call; an empty state yields
// an empty set, meaning no lock.
TLockModeSet ModesOf(TqdLockState state) {
    TLockModeSet modes;
    if (state.Contains(lsAdvisory)) modes.Include(lmRead);
    if (state.Contains(lsMutex)) modes.Include(lmWrite);
    if (state.Contains(lsExclusive)) modes.Include(lmExclusive);
    return modes;
}

// Returns the current time as a day count in a double, with the time of day in the fraction. It is
// the fallback where the server supplies no archive time.
double Now() {
    using namespace std::chrono;
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // 25569 is the day number of the Unix epoch on this scale and 86400 the seconds in a day.
    // Twelve hours after the epoch, 43200 / 86400 adds 0.5 and gives 25569.5.
    return 25569.0 + seconds / 86400.0;
}

} // namespace

namespace impVantor2Database {

// Passing null clears the override, after which Publish goes back to the publisher supplied by
// Nelko.
void SetPublisher(IPublisher* publisher) { PublisherSlot() = publisher; }

// Prefers the publisher set through SetPublisher, then Nelko's. With neither, the article is
// dropped without an error, so callers must preset whatever answer they want to find when nobody
// responds.
void Publish(IPubArticle* article) {
    if (Rtl::Intf<IPublisher> own = PublisherSlot()) {
        own->Publish(article);
        return;
    }
    if (!NelkoInstalled()) return;
    if (Rtl::Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(article);
}

// Reports without throwing an error of its own choosing: the message goes to Nelko's error handler
// if there is one and otherwise to the debug output, for example as "Error 1368: Archive log entry
// was empty!!".
void ReportSilentError(std::int32_t errorNo, TNelkoExceptionSeverity severity, const std::string& message) {
    if (NelkoInstalled())
        if (Rtl::Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(static_cast<std::uint32_t>(errorNo), severity, message, 0);
            return;
        }
    Core::OutputDebugString(Core::Format("Error %d: %s", {errorNo, message}));
}

} // namespace impVantor2Database

// ---- Lock info, persistence info, change notes

TLockModeSet TLockInfo::GetAllLocks() {
    TLockModeSet all = FOthersLocks;
    // FLockMode keeps its last value after the final unlock, so the session's own mode counts only
    // while the lock count is above zero.
    if (FLockCount > 0) all.Include(FLockMode);
    return all;
}

std::string TLockInfo::GetUsername() {
    // The name is looked up on first request, because finding it costs server calls. Only a
    // non-empty answer is cached; after an empty one the next call asks again.
    if (FUserName.empty() && FUserNameSource) FUserNameSource(FUserName);
    return FUserName;
}

void TLockInfo::SetLockCount(std::int32_t value) {
    // Lock counting needs balanced lock and unlock calls; a negative count would mean more unlocks
    // than locks, so it is refused before the field changes.
    if (value < 0)
        throw ELockError("Attempted to set the internal lock count to a negative value!", 101835, NelkoES_Warning);
    FLockCount = value;
}

Rtl::Intf<ILockInfo> TVantor2PersistenceInfo::CreateLockInfo(TLockModeSet othersLocks) {
    // An existing lock info is reused rather than replaced, so references already handed out stay
    // current; only the modes held by others are passed on to it.
    if (!FLockInfo) {
        FLockInfo = Rtl::Intf<TLockInfo>(Rtl::New<TLockInfo>());
        // Only the lookup is registered here. The owner's name is fetched when someone calls
        // GetUsername.
        FLockInfo->SetUserNameSource([this](std::string& name) { HandleNeedUserName(name); });
    }
    FLockInfo->Update(othersLocks);
    return GetLockInfo();
}

// Null clears the lock info. An ILockInfo that is not a TLockInfo also ends up as none, because
// the cast then yields null.
void TVantor2PersistenceInfo::SetLockInfo(ILockInfo* value) {
    FLockInfo = value ? Rtl::Intf<TLockInfo>(dynamic_cast<TLockInfo*>(static_cast<Rtl::IInterface*>(value)))
                      : Rtl::Intf<TLockInfo>();
}

// Takes over revision, id and lock state from an entity just read. The id must be set for the
// owner lookup in HandleNeedUserName to ask about the right object.
void TVantor2PersistenceInfo::Initialize(IqdClient* client, IqdObject* entity) {
    FRevision = entity->GetRevision();
    FObjectId = entity->GetID();
    if (entity->HasLock()) {
        const TqdLock lock = entity->GetLock();
        // A lock held by this very session is not one of the others' locks, so it creates no lock
        // info here. Without a client the sessions cannot be compared, and the lock is treated as
        // foreign.
        if (!client || lock.SessionID != client->GetSessionID()) CreateLockInfo(ModesOf(lock.LockState));
    }
}

void TVantor2PersistenceInfo::HandleNeedUserName(std::string& name) {
    name = FLockOwner ? FLockOwner(FObjectId) : std::string();
}

// The element names must stay the same as those in LoadFromStream, since change notes already
// stored in the archive are read back by them.
void TChangeLogItem::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteString(FUser, "User");
    writer->WriteString(FReason, "Reason");
}

void TChangeLogItem::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    FUser = reader->ReadString("User", "");
    FReason = reader->ReadString("Reason", "");
}

// ---- Persistence infos of objects

Rtl::Intf<IVantor2PersistenceInfo> TVantorDatabase::CreatePersistenceInfo(IBasePersistenceCapable* obj) {
    // A persistence info lives with its object and may outlast the database, so the callback holds
    // only a weak pointer. Once the database is gone, the owner's name is simply empty.
    std::weak_ptr<TVantorDatabase*> self = FSelf;
    auto* made = Rtl::New<TVantor2PersistenceInfo>([self](const std::string& id) {
        auto adapter = self.lock();
        return adapter && *adapter ? (*adapter)->GetLockOwnerName(id) : std::string();
    });
    Rtl::Intf<IVantor2PersistenceInfo> info(made);
    // The object's id from the start, so that the lock info of an object saved (not yet loaded) in this session
    // can name the owner of another session's lock too.
    if (obj) made->SetObjectId(obj->GetObjectId());
    // Only an object that supports IBasePCImpl can keep the info. For others the returned
    // reference is the only one, and a later PersistenceInfoOf will not find it.
    if (Rtl::Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(obj)) impl->SetPersistenceInfo(info.get());
    return info;
}

Rtl::Intf<IVantor2PersistenceInfo> TVantorDatabase::PersistenceInfoOf(IBasePersistenceCapable* obj, bool create) {
    Rtl::Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(obj);
    Rtl::Intf<IVantor2PersistenceInfo> info;
    if (impl) info = Rtl::Supports<IVantor2PersistenceInfo>(impl->GetPersistenceInfo());
    // With create set to false the result can be null. DeleteObjectEx relies on this to avoid
    // building an info for an object that is going away.
    if (!info && create) info = CreatePersistenceInfo(obj);
    return info;
}

// ---- Saving

void TVantorDatabase::SaveObject(IBasePersistenceCapable* obj, const std::string& changeLog, bool ask) {
    AssertConnected("SaveObject");
    // The two public save methods differ only in the entity type they store: dependent here,
    // independent in SaveIndependentObject.
    SaveObjectPrim(obj, etDependent, changeLog, ask);
}

void TVantorDatabase::SaveIndependentObject(IBasePersistenceCapable* obj, const std::string& changeLog, bool ask) {
    AssertConnected("SaveIndependentObject");
    SaveObjectPrim(obj, etIndependent, changeLog, ask);
}

void TVantorDatabase::SaveObjects(const TInterfaceDynArray& objects) {
    AssertConnected("SaveObjects");
    // Objects are saved one after another with no rollback, so an exception leaves the earlier
    // ones saved. The empty note means that each historical object still publishes a request for a
    // change log entry while the audit trail is on. An element without IBasePersistenceCapable
    // arrives as null and raises error 101823.
    for (const auto& o : objects) SaveObjectPrim(Rtl::Supports<IBasePersistenceCapable>(o).get(), etDependent, "", false);
}

// Settles the change log entry first, then serializes the object, and then takes one of three
// routes to the server: through the archive for historical objects, or a plain create or update.
// Cancelling or a missing reason therefore stops the save before anything is sent.
void TVantorDatabase::SaveObjectPrim(IBasePersistenceCapable* obj, TqdEntityType entityType, const std::string& note,
                                     bool ask) {
    if (entityType == etInvalid) throw Rtl::EAssertionFailed("Cannot save an entity with an invalid EntityType.");
    AssertConnected("SaveObject");
    if (!obj) throw EDatabase("Passed unassigned object to SaveObject method!", 101823, NelkoES_Warning);
    // Decides between create and update on both the archive route and the plain one.
    const bool isNew = !obj->GetIsPersistent();
    // Stays null when the audit trail is off or the object keeps no history. That one pointer then
    // switches off the question, the required reason and the archive route together.
    Rtl::Intf<IHistoricalInfo> history = FAuditTrailEnabled ? Rtl::Supports<IHistoricalInfo>(obj)
                                                             : Rtl::Intf<IHistoricalInfo>();
    std::string reason = note;
    bool cancel = false;
    // The question is published when the caller asks for it or gives no note. A subscriber may
    // rewrite the note or cancel; the caller's note is preset on the article as the starting text.
    if (history && (ask || note.empty())) {
        Rtl::Intf<INeedChangeLogArticle> article(Rtl::New<TNeedChangeLogArticle>());
        article->SetObjName(obj->GetName());
        article->SetChangeLog(note);
        impVantor2Database::Publish(article.get());
        reason = article->GetChangeLog();
        cancel = article->GetCancelSave();
    }
    if (cancel) throw ESaveCancelled("User cancelled the save operation.", 101826, NelkoES_Warning);
    // A historical object needs a reason. If the note was empty and nobody filled it in, the save
    // ends here.
    if (history && reason.empty())
        throw EDatabase("Cannot save historical object with no change log entry.", 101824, NelkoES_Warning);

    // A new object gets a fresh persistence info even if it already carries one, so no old
    // revision or lock info leaks into the created entity.
    Rtl::Intf<IVantor2PersistenceInfo> info = isNew ? CreatePersistenceInfo(obj) : PersistenceInfoOf(obj, true);
    const std::string xml = uZDXML::ObjectToXMLString(obj, true, true, false, 0);
    if (xml.empty())
        throw EDatabase(NelkoFmt, "Cannot save blank object: Name: %s, ObjectID: %s, Class: %s",
                        {obj->GetName(), obj->GetObjectId(), obj->GetObjClass()}, 101825, NelkoES_Warning);
    // The checksum is appended directly behind the XML. LoadItemPrim splits the two at the last
    // '>', so the hash text must never contain that character.
    Rtl::Intf<IqdData> data = CoqdData::CreateInstance(dtXML, xml + uZDSystem::HashString(xml));
    Rtl::Intf<IqdEntity> entity = CoqdEntity::CreateInstance(obj->GetObjectId(), entityType, data.get(),
                                                             info->GetRevision());
    Rtl::Intf<ItcError> result;
    if (history) {
        Rtl::Intf<TChangeLogItem> item(Rtl::New<TChangeLogItem>());
        item->SetReason(reason);
        item->SetUser(FUserId);
        // The change note is stored as plain XML without a checksum, and LoadObject parses it that
        // way. Adding one here would need a matching split there.
        const std::string noteXml =
            uZDXML::ObjectToXMLString(static_cast<IQblStreamable*>(item.get()), true, true, false, 0);
        Rtl::Intf<IqdData> noteData = CoqdData::CreateInstance(dtXML, noteXml);
        TqdArchiveResult archived = isNew ? FClient->GetArchive()->Archive_CreateEntity(entity.get(), noteData.get())
                                          : FClient->GetArchive()->Archive_UpdateEntity(entity.get(), noteData.get());
        result = archived.Error;
        // The archive may return no entry, for instance along with an error; revision and history
        // are then left alone and the Check at the end judges the result.
        if (archived.ChangeLogEntry) {
            const std::int64_t revision = archived.ChangeLogEntry->GetRevision();
            info->SetRevision(revision);
            // The local clock is only a stand-by: the archive's own time, converted to local time,
            // replaces it when present.
            double when = Now();
            if (Rtl::Intf<ItcDateTime> t = archived.ChangeLogEntry->GetWhenArchived(); t && t->HasValue())
                when = t->AsLocal();
            history->AddRevision(when, FUserId, reason, revision);
        }
    } else if (isNew) {
        std::string id;
        std::int64_t revision = -1;
        FClient->CreateEntity(entity.get(), id, revision, result);
        info->SetRevision(revision);
    } else {
        TqdUpdateResult updated;
        FClient->UpdateEntity(entity.get(), updated);
        info->SetRevision(updated.NewRevision);
        result = updated.Error;
    }
    // Whichever of the three routes ran has left its outcome in result, so this single check
    // covers them all.
    Check(result.get(), ObjectsSuccessSet, Core::Format("Unable to save entity for object \"%s\"", {obj->GetName()}));
}

// ---- Loading

void TVantorDatabase::EvaluateXMLConvErrors(IBasePersistenceCapable* obj, IQblStreamErrorLog* log) {
    if (!log || log->GetErrorCount() == 0) return;
    Rtl::Intf<ILoadObjectErrorArticle> article(Rtl::New<TLoadObjectErrorArticle>(obj, log));
    // Read-only is preset, so an article that nobody answers still protects an incompletely
    // converted object from being saved over its stored data.
    article->SetAction(leaReadOnly);
    impVantor2Database::Publish(article.get());
    switch (article->GetAction()) {
    case leaReadOnly:
        // Only an IPersistenceCapable can be marked read-only. Any other object is refused with
        // the first logged message instead.
        if (Rtl::Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(obj))
            pc->SetIsReadOnly(true);
        else
            throw Rtl::Exception("Error during XML to object conversion: " + log->GetErrorMessages(0) + " (more...)");
        break;
    // LoadItemPrim rethrows EAbort unchanged, so a cancelled load reaches the caller without extra
    // error text.
    case leaCancel: throw Rtl::EAbort("Operation aborted");
    case leaNoAction: break;
    }
}

// Reads an entity, verifies its checksum, turns the XML into an object and attaches the
// persistence info. The steps depend on that order: the XML is not parsed before the checksum
// matches, and the info is filled only once an object exists.
Rtl::Intf<IBasePersistenceCapable> TVantorDatabase::LoadItemPrim(const std::string& kind,
                                                                 const TSimpleClassCreator& creator,
                                                                 IBasePersistenceCapable* obj, const std::string& id,
                                                                 std::int64_t revision) {
    // A given object's own id takes precedence over the id argument, which is why ReloadObject can
    // pass an empty string.
    const std::string theId = obj ? obj->GetObjectId() : id;
    if (!obj && theId.empty())
        throw EDatabase(NelkoFmt, "Called Load%sPrim with aObject = NIL and aId = \"\".", {kind}, 101831,
                        NelkoES_Warning);
    // Declared outside the try block so that the last handler can quote it. It stays empty if the
    // failure came before the checksum was accepted.
    std::string storedXml;
    try {
        Rtl::Intf<IqdEntity> entity;
        Rtl::Intf<ItcError> result;
        // Revision -1 means the current state; any other value is read from the archive.
        if (revision == -1)
            FClient->ReadEntity(theId, entity, result);
        else
            FClient->GetArchive()->Archive_ReadEntity(theId, entity, revision, result);
        // Comes before the error is interpreted, so that a connection problem is dealt with first
        // and not taken for a missing object.
        CheckConnection(result.get());
        // An unknown id gets its own exception type, which callers can tell apart. This must
        // precede the general Check, which would otherwise raise for the same result.
        if (result && result->GetSeverity() == esError && result->GetIdentifier() == "BADENTITYID")
            throw EObjectNotFound(NelkoFmt, "%s not found! Details: %s.", {kind, result->GetFormat()->AsText()},
                                  101830, NelkoES_Warning);
        Check(result.get(), ObjectsSuccessSet, "Error reading entity for " + kind);
        // A successful result does not guarantee an entity. A null one leaves data null and raises
        // EBadData just below, so entity can be used without a test from there on.
        Rtl::Intf<IqdData> data = entity ? entity->GetData() : Rtl::Intf<IqdData>();
        if (!data || data->GetDataType() != dtXML)
            throw EBadData(NelkoFmt, "Unable to read data for %s. The data format was not XML!", {kind}, 101832,
                           NelkoES_Warning);
        const std::string bytes = data->GetAsXML();
        std::string checksum;
        // Everything up to the last '>' is the XML and the rest is the checksum. For "<a/>12AB"
        // last is 3, the XML is the first 4 characters and the checksum "12AB". Without any '>'
        // there is nothing to split, and last + 1 would wrap to 0, so npos is tested first.
        const auto last = bytes.rfind('>');
        if (last == std::string::npos || uZDSystem::HashString(bytes.substr(0, last + 1)) != bytes.substr(last + 1))
            throw EDatabase("Checksum failure!", 101817, NelkoES_Warning,
                            "The object's data does not match its checksum. It has been corrupted and cannot be "
                            "opened.");
        storedXml = bytes.substr(0, last + 1);
        Rtl::Intf<IQblStreamErrorLog> log;
        Rtl::Intf<Rtl::IInterface> read =
            uZDXML::XMLStringToObject(storedXml, log, obj, nullptr, true, false, true, creator);
        Rtl::Intf<IBasePersistenceCapable> loaded = Rtl::Supports<IBasePersistenceCapable>(read);
        if (!loaded)
            throw EDatabase(NelkoFmt, "Unable to read data for %s. The object is not a stored object!", {kind},
                            101832, NelkoES_Warning);
        // This may throw or mark the object read-only, so the persistence info is attached only to
        // an object that was accepted.
        EvaluateXMLConvErrors(loaded.get(), log.get());
        Rtl::Intf<IVantor2PersistenceInfo> info = PersistenceInfoOf(loaded.get(), true);
        // The own implementation takes revision, id and any foreign lock from the entity; another
        // implementation can only be given the revision.
        if (auto* impl = dynamic_cast<TVantor2PersistenceInfo*>(static_cast<Rtl::IInterface*>(info.get())))
            impl->Initialize(FClient.get(), entity.get());
        else
            info->SetRevision(entity->GetRevision());
        return loaded;
    } catch (const EObjectNotFound&) {
        throw;
    } catch (const Vantor4::EqdException& e) {
        // A server exception is turned into EObjectNotFound with number 101833, which
        // distinguishes it from the 101830 raised for an unknown id.
        throw EObjectNotFound(e.Message(), 101833, NelkoES_Warning);
    } catch (EObjectClassNotFound& e) {
        // The exception is caught by reference and changed in place, so the bare throw passes on
        // the same object, with its type intact and the new text.
        e.SetMessage(Core::Format("Error occurred in TVantor2Database.Load%sPrim\r\n%s", {kind, e.Message()}));
        throw;
    } catch (Rtl::EAbort&) {
        throw;
    } catch (Rtl::Exception& e) {
        // The original text is kept as the user message before the technical details are added
        // below; a user message that is already set is left as it is.
        if (auto* nelko = dynamic_cast<ENelkoException*>(&e); nelko && nelko->UserMessage().empty())
            nelko->SetUserMessage(e.Message());
        // Only the first 512 characters of the XML are quoted, which keeps the message bounded for
        // large objects.
        e.SetMessage(Core::Format("%s\r\nError occurred in TVantor2Database.Load%sPrim\r\nUID = [%s]\r\nXML = \"%s\"",
                                  {e.Message(), kind, theId, storedXml.substr(0, 512)}));
        throw;
    }
}

// Adds an identity check to LoadItemPrim. A class whose streaming skips the inherited part can
// come back without its stored id, and later saves or locks would then address the wrong entity.
// The result is null if the item does not support IPersistenceCapable.
Rtl::Intf<IPersistenceCapable> TVantorDatabase::LoadObjectPrim(IBasePersistenceCapable* obj, const std::string& id,
                                                               std::int64_t revision) {
    Rtl::Intf<IPersistenceCapable> loaded =
        Rtl::Supports<IPersistenceCapable>(LoadItemPrim("Object", {}, obj, id, revision));
    const std::string wanted = obj ? obj->GetObjectId() : id;
    if (loaded && loaded->GetObjectId() != wanted)
        throw Rtl::EAssertionFailed(Core::Format(
            "The loaded Object's ObjectId (Class: \"%s\", Name: \"%s\", Id: \"%s\") does not match the id Vantor2 "
            "identified it by \"%s\". A typical reason for this problem is that the class' SaveToStream method does "
            "NOT call inherited.",
            {loaded->GetObjClass(), loaded->GetName(), loaded->GetObjectId(), wanted}));
    return loaded;
}

// Loads the object and, with the audit trail on, rebuilds its revision history from the archive's
// change log. ReloadObject goes straight to LoadObjectPrim and leaves this history step out.
Rtl::Intf<IBasePersistenceCapable> TVantorDatabase::LoadObject(const std::string& id, std::int64_t revision) {
    AssertConnected("LoadObject");
    Rtl::Intf<IPersistenceCapable> loaded = LoadObjectPrim(nullptr, id, revision);
    if (FAuditTrailEnabled) {
        if (Rtl::Intf<IHistoricalInfo> history = Rtl::Supports<IHistoricalInfo>(loaded)) {
            Rtl::Intf<IqdObjectChangeLog> log;
            Rtl::Intf<ItcError> result;
            FClient->GetArchive()->Archive_ReadEntityChangeLog(id, log, result);
            // A missing log counts as an empty one, so the object is still returned, just without
            // revisions.
            const std::int32_t count = log ? log->GetCount() : 0;
            for (std::int32_t i = 0; i < count; ++i) {
                Rtl::Intf<IqdChangeLogEntry> entry = log->GetItems(i);
                Rtl::Intf<IqdData> data = entry->GetData();
                const std::string text = data ? data->GetAsText() : std::string();
                double when = Now();
                if (Rtl::Intf<ItcDateTime> t = entry->GetWhenArchived(); t && t->HasValue()) when = t->AsLocal();
                // The text is the TChangeLogItem XML written by SaveObjectPrim; it supplies user
                // and reason, while time and revision come from the archive entry itself.
                if (!text.empty()) {
                    Rtl::Intf<TChangeLogItem> item(Rtl::New<TChangeLogItem>());
                    uZDXML::XMLStringToObject(text, static_cast<IQblStreamable*>(item.get()), nullptr, true, false,
                                              true);
                    history->AddRevision(when, item->GetUser(), item->GetReason(), entry->GetRevision());
                } else {
                    // An empty entry does not stop the load. A marker with user "Error" and
                    // revision -1 takes its place in the history, and the problem is also reported
                    // silently.
                    history->AddRevision(Now(), "Error", "Archive log entry was empty!!", -1);
                    impVantor2Database::ReportSilentError(1368, NelkoES_Info, "Archive log entry was empty!!");
                }
            }
        }
    }
    return Rtl::Intf<IBasePersistenceCapable>(loaded.get());
}

TInterfaceDynArray TVantorDatabase::LoadObjects(const TObjectIdArray& ids) {
    AssertConnected("LoadObjects");
    TInterfaceDynArray result;
    // The current revision of each object is loaded, in the order of the ids. One failure raises
    // and the whole call returns nothing.
    for (const auto& id : ids) result.emplace_back(LoadObject(id, -1).get());
    return result;
}

Rtl::Intf<IBasePersistenceCapable> TVantorDatabase::ReloadObject(IBasePersistenceCapable* obj) {
    AssertConnected("ReloadObject");
    // The empty id is never used when an object is given; a null object raises error 101831 in
    // LoadItemPrim.
    return Rtl::Intf<IBasePersistenceCapable>(LoadObjectPrim(obj, "", -1).get());
}

// ---- Deleting

void TVantorDatabase::DeleteObjectEx(IBasePersistenceCapable* obj) {
    // Null is ignored here, so DeleteObjects skips elements that do not support
    // IBasePersistenceCapable, whereas SaveObjects raises an error for them.
    if (!obj) return;
    Rtl::Intf<ItcError> result;
    // Folder entries are stored as links and everything else as entities, and each kind has its
    // own delete call on the server.
    if (Rtl::Supports<IFolderEntry>(obj)) {
        FClient->DeleteLink(obj->GetObjectId(), result);
        Check(result.get(), ObjectsSuccessSet, Core::Format("Unable to delete link \"%s\"", {obj->GetName()}));
    } else {
        FClient->DeleteEntity(obj->GetObjectId(), result);
        Check(result.get(), ObjectsSuccessSet, Core::Format("Unable to delete entity \"%s\"", {obj->GetName()}));
    }
    // Marks the lock info as deleted after the server has agreed. A later UnlockObjectEx then only
    // lowers the count and does not try to unlock something that no longer exists.
    if (Rtl::Intf<IVantor2PersistenceInfo> info = PersistenceInfoOf(obj, false))
        if (auto* impl = dynamic_cast<TVantor2PersistenceInfo*>(static_cast<Rtl::IInterface*>(info.get())))
            if (TLockInfo* lock = impl->LockInfoObject()) lock->SetDeleted(true);
}

void TVantorDatabase::DeleteObject(IBasePersistenceCapable* obj) {
    AssertConnected("DeleteObject");
    DeleteObjectEx(obj);
}

void TVantorDatabase::DeleteObject(const std::string& id) {
    AssertConnected("DeleteObject");
    if (id.empty()) return;
    Rtl::Intf<ItcError> result;
    // With only an id there is no object to reveal a folder entry, so the id is taken as an
    // entity's. No lock info is marked as deleted either.
    FClient->DeleteEntity(id, result);
    Check(result.get(), ObjectsSuccessSet, "Unable to delete entity");
}

void TVantorDatabase::DeleteObjects(const TInterfaceDynArray& objects) {
    AssertConnected("DeleteObjects");
    for (const auto& o : objects) DeleteObjectEx(Rtl::Supports<IBasePersistenceCapable>(o).get());
}

// ---- Locks

Rtl::Intf<ILockInfo> TVantorDatabase::GetLockInfo(IBasePersistenceCapable* obj) {
    AssertConnected("GetLockInfo");
    return GetLockInfoImpl(obj);
}

// Returns the object's lock info, creating it from the server's lock state on first use. An empty
// result means that the object's state rules out a lock; null objects and objects that cannot
// carry persistence data raise an error.
Rtl::Intf<ILockInfo> TVantorDatabase::GetLockInfoImpl(IBasePersistenceCapable* obj) {
    if (!obj) throw EDatabase("Called GetLockInfo with aObject = NIL!", 101811, NelkoES_Warning);
    Rtl::Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(obj);
    if (!impl)
        throw EDatabase("Called GetLockInfo with an object that does not support IBasePCImpl.", 101812,
                        NelkoES_Warning);
    if (Rtl::Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(obj)) {
        // States are compared by address with the factory's instances. In these four states the
        // server is not asked and no lock info is created.
        TPersistentState* state = pc->GetPTState();
        TStateFactory* f = StateFactory();
        if (state == static_cast<TPersistentState*>(f->Transient) || state == static_cast<TPersistentState*>(f->New) ||
            state == static_cast<TPersistentState*>(f->NewDeleted) ||
            state == static_cast<TPersistentState*>(f->OutdatedDeleted))
            return {};
    }
    Rtl::Intf<IVantor2PersistenceInfo> info = Rtl::Supports<IVantor2PersistenceInfo>(impl->GetPersistenceInfo());
    if (!info) throw EDatabase("No PersistenceInfo in object!", 101813, NelkoES_Warning);
    // A known lock info is returned without a server call. For cached objects,
    // HandleOneNotification refreshes it when other sessions lock or unlock.
    if (Rtl::Intf<ILockInfo> lock = info->GetLockInfo()) return lock;
    return info->CreateLockInfo(LockState(obj->GetObjectId()));
}

// Makes one lock request with no counting; LockObjectEx adds the counting on top. Only when the
// request fails is the owner looked up, because that takes further server calls.
void TVantorDatabase::LockEntityOrLink(const std::string& id, bool entity, TLockMode mode) {
    Rtl::Intf<ItcError> result;
    if (entity)
        FClient->LockEntity(id, ServerState(mode), result);
    else
        FClient->LockLink(id, ServerState(mode), result);
    CheckConnection(result.get());
    if (qdUtil::Succeeded(result.get())) return;
    const std::string what = entity ? "Entity" : "Link";
    const std::string owner = GetLockOwnerName(id);
    const std::string message = owner.empty() ? Core::Format("Unable to lock %s", {what})
                                              : Core::Format("%s is locked by %s", {what, owner});
    // Raises ELockError specifically, since that is the type LockObjects catches to undo its
    // earlier locks.
    Check<ELockError>(result.get(), ObjectsSuccessSet, message);
}

void TVantorDatabase::LockObjectEx(IBasePersistenceCapable* obj, TLockMode mode, bool entity) {
    if (!obj)
        throw EDatabase(NelkoFmt, "Passed a nil object to %s.LockObjectEx.", {std::string(ClassName())}, 101816,
                        NelkoES_Warning);
    // An object that is still transient or new has no lock info, so locking it ends in error
    // 101813 below.
    Rtl::Intf<ILockInfo> info = GetLockInfoImpl(obj);
    auto* lock = info ? dynamic_cast<TLockInfo*>(static_cast<Rtl::IInterface*>(info.get())) : nullptr;
    if (!lock) throw EDatabase("No PersistenceInfo in object!", 101813, NelkoES_Warning);
    // Locks nest. Three calls in the same mode reach the server once and leave the count at 3. A
    // different mode is refused while the count is above zero, since the server lock was taken in
    // the first mode and one stored mode serves all levels.
    if (lock->GetLockCount() > 0) {
        if (lock->GetLockMode() != mode)
            throw EDatabase(NelkoFmt,
                            "Internal error: Attempted to lock object \"%s\" in %s mode, but the object was already "
                            "locked in %s mode!",
                            {obj->GetName(), intZDPersistence::LMNames(mode), intZDPersistence::LMNames(lock->GetLockMode())},
                            101815, NelkoES_Warning);
    } else {
        // The request comes before the mode and count are changed. If it throws, the lock info
        // still shows the object as not locked by this session.
        LockEntityOrLink(obj->GetObjectId(), entity, mode);
        lock->SetLockMode(mode);
    }
    lock->SetLockCount(lock->GetLockCount() + 1);
}

// Counterpart of LockObjectEx: each call lowers the count by one, and only the last one releases
// the server lock. An object without lock info is ignored quietly instead of raising an error.
void TVantorDatabase::UnlockObjectEx(IBasePersistenceCapable* obj, bool entity) {
    if (!obj)
        throw EDatabase(NelkoFmt, "Passed a nil object to %s.UnlockObjectEx", {std::string(ClassName())}, 101827,
                        NelkoES_Warning);
    Rtl::Intf<ILockInfo> info = GetLockInfoImpl(obj);
    auto* lock = info ? dynamic_cast<TLockInfo*>(static_cast<Rtl::IInterface*>(info.get())) : nullptr;
    if (!lock) return;
    // With a count of 3, the first two calls only count down to 1 and the third contacts the
    // server, using the mode remembered from locking. If the server refuses, the exception leaves
    // the count at 1, so the unlock can be tried again.
    if (lock->GetLockCount() == 1 && !lock->GetDeleted()) {
        Rtl::Intf<ItcError> result;
        if (entity)
            FClient->UnlockEntity(obj->GetObjectId(), ServerState(lock->GetLockMode()), result);
        else
            FClient->UnlockLink(obj->GetObjectId(), ServerState(lock->GetLockMode()), result);
        Check<ELockError>(result.get(), ObjectsSuccessSet, entity ? "Unable to unlock entity" : "Unable to unlock link");
    }
    // At zero an extra unlock does nothing, which keeps SetLockCount from raising its error about
    // negative values.
    if (lock->GetLockCount() > 0) lock->SetLockCount(lock->GetLockCount() - 1);
}

void TVantorDatabase::LockObject(IBasePersistenceCapable* obj, TLockMode mode) {
    AssertConnected("LockObject");
    LockObjectEx(obj, mode, true);
}

void TVantorDatabase::UnlockObject(IBasePersistenceCapable* obj) {
    AssertConnected("UnlockObject");
    UnlockObjectEx(obj, true);
}

void TVantorDatabase::LockObjectById(const std::string& id, TLockMode mode) {
    AssertConnected("LockObjectById");
    // Goes straight to the server without a lock count, so the call does not nest the way
    // LockObject does. The lock info of a loaded object with this id is not changed.
    LockEntityOrLink(id, true, mode);
}

void TVantorDatabase::UnlockObjectById(const std::string& id, TLockMode mode) {
    AssertConnected("UnlockObjectById");
    Rtl::Intf<ItcError> result;
    // No lock info remembers the mode here, so the caller must pass the same mode that was used
    // for locking.
    FClient->UnlockEntity(id, ServerState(mode), result);
    Check<ELockError>(result.get(), ObjectsSuccessSet, "Unable to unlock entity");
}

// Locks the objects in order and undoes the earlier locks when one fails with ELockError. If the
// third of three is refused, the first two are unlocked and the exception goes on to the caller.
void TVantorDatabase::LockObjects(const TInterfaceDynArray& objects, TLockMode mode) {
    AssertConnected("LockObjects");
    std::vector<IBasePersistenceCapable*> locked;
    // Owns a reference to each object, so the plain pointers in locked stay valid through the undo
    // step.
    std::vector<Rtl::Intf<IBasePersistenceCapable>> hold;
    try {
        for (const auto& o : objects) {
            hold.push_back(Rtl::Supports<IBasePersistenceCapable>(o));
            LockObjectEx(hold.back().get(), mode, true);
            // Recorded only after the lock succeeded, so the undo step never lowers the count of
            // the object that failed. Since it works through the counts, locks held before this
            // call survive.
            locked.push_back(hold.back().get());
        }
    } catch (const ELockError&) {
        for (IBasePersistenceCapable* obj : locked) UnlockObjectEx(obj, true);
        throw;
    }
}

void TVantorDatabase::UnlockObjects(const TInterfaceDynArray& objects) {
    AssertConnected("UnlockObjects");
    // Each object is unlocked once, matching one LockObjects call; an exception ends the loop with
    // the remaining objects still locked.
    for (const auto& o : objects) UnlockObjectEx(Rtl::Supports<IBasePersistenceCapable>(o).get(), true);
}

// Asks the server which modes are held on an id. GetLockInfoImpl uses the answer as the others'
// locks when it first creates a lock info.
TLockModeSet TVantorDatabase::LockState(const std::string& id) {
    AssertConnected("LockState");
    try {
        TqdLock lock;
        FClient->LockInfo(id, lock);
        return ModesOf(lock.LockState);
    } catch (const Vantor4::EqdException& e) {
        Rtl::Intf<ItcError> error = e.Error;
        CheckConnection(error.get());
        // After a server exception the real state is unknown, so the object is reported as locked
        // for writing rather than as free.
        return TLockModeSet{lmWrite};
    }
}

// Finds the session that holds the lock and then that session's "UserName" cookie. An empty string
// covers every case without an answer: no connection, no lock, unreadable cookies or no cookie for
// the session.
std::string TVantorDatabase::GetLockOwnerName(const std::string& id) {
    // Returns quietly instead of using AssertConnected, because a lock info may ask for the name
    // at any time, even after disconnecting.
    if (!GetIsConnected()) return {};
    TqdLock lock;
    FClient->ReadEntityLock(id, lock);
    // The id alone does not tell an entity from a link, so the lock type of the answer decides,
    // and the link lock is tried second.
    if (lock.LockType != rltEntity) {
        FClient->ReadLinkLock(id, lock);
        if (lock.LockType != rltLink) return {};
    }
    TqdReadCookieResults cookies;
    Rtl::Intf<ItcError> result;
    FClient->ReadAllCookiesByID({"UserName"}, cookies, result);
    if (result && result->GetSeverity() >= esWarning) return {};
    for (const auto& c : cookies)
        if (c.Cookie && c.Cookie->GetSessionID() == lock.SessionID) return c.Cookie->GetValue();
    return {};
}

// ---- Notifications

void TVantorDatabase::HandleOneNotification(Vantor4::IpirnNotification* record) {
    using namespace Vantor4;
    if (!record || !record->GetIsValid() || record->GetEventType() == sneInvalid) return;
    if (FClient && record->GetSessionID() == FClient->GetSessionID()) return; // a session's own change
    const TpirnNotificationEvent event = record->GetEventType();
    std::string id;
    TNotificationObjectType objectType = noEntry;
    // The range tests depend on the enumeration order: the entity events must lie together from
    // create to unlock, and the link events likewise.
    if (event >= sneEntityCreate && event <= sneEntityUnlock) {
        id = record->GetEntityID();
        TqdReadLinkResults links;
        Rtl::Intf<ItcError> result;
        FClient->ReadEntityLinks(id, TqdEntityLinkTypes{elEntityA}, links, result);
        CheckConnection(result.get());
        // An entity with at least one link of the requested type is reported as a folder. If the
        // links cannot be read, it is reported as a plain object.
        objectType = qdUtil::Succeeded(result.get()) && !links.empty() ? noFolder : noObject;
    } else if (event >= sneLinkCreate && event <= sneLinkUnlock) {
        id = record->GetLinkID();
    } else if (event == sneClientNotification) {
        // A client notification carries its own text here instead of an object id, and its object
        // type stays noEntry.
        id = record->GetClientNotification();
    }
    // Events that the switch does not list keep snNone and are still passed to the handler at the
    // end.
    TServerNotificationType type = snNone;
    switch (event) {
    case sneEntityArchiveRemove:
    case sneLinkArchiveRemove: type = snDeletedArchive; break;
    case sneEntityCreate:
    case sneLinkCreate: type = snNewObject; break;
    case sneEntityUpdate:
    case sneLinkUpdate: type = snChangedObject; break;
    case sneEntityDelete:
    case sneLinkDelete: type = snDeletedObject; break;
    case sneEntityLock:
    case sneLinkLock: type = snObjectLocked; break;
    case sneEntityUnlock:
    case sneLinkUnlock: type = snObjectUnlocked; break;
    case sneClientNotification: type = snClientNotification; break;
    default: break;
    }
    // Lock changes are applied to the cached object before the handler is called, so a handler
    // that looks at the lock info already sees the new state.
    if ((type == snObjectLocked || type == snObjectUnlocked) && FOnGetCachedObject) {
        Rtl::Intf<IBasePersistenceCapable> cached = FOnGetCachedObject(id);
        if (cached)
            if (Rtl::Intf<ILockInfo> info = GetLockInfoImpl(cached.get()))
                if (auto* lock = dynamic_cast<TLockInfo*>(static_cast<Rtl::IInterface*>(info.get()))) {
                    // Built from the record alone and replacing the earlier set. This session's
                    // own events were dropped at the top, so these are others' locks, and an empty
                    // state leaves no modes.
                    TLockModeSet others;
                    const TsnrLockState state = record->GetLockState();
                    if (state.Contains(nltAdvisory)) others.Include(lmRead);
                    if (state.Contains(nltMutex)) others.Include(lmWrite);
                    if (state.Contains(nltExclusive)) others.Include(lmExclusive);
                    lock->Update(others);
                }
    }
    if (FOnServerNotification) FOnServerNotification(type, objectType, id);
}

void TVantorDatabase::HandleClientNotification(const TqdNotifications& records) {
    // Delivered as a sent call, which a main thread also serves while it waits for the client's request lock; the
    // handling itself asks the server (and a handler may save), so it runs later from the main loop instead.
    Rtl::Intf<IDatabase> self(this);
    Core::post([self, records] { static_cast<TVantorDatabase*>(self.get())->HandleNotificationsNow(records); });
}

void TVantorDatabase::HandleNotificationsNow(const TqdNotifications& records) {
    // The client may have been released between posting and running; there is then nothing left to
    // ask, and the records are dropped.
    if (!FClient) return;
    for (const auto& record : records) {
        try {
            HandleOneNotification(record.get());
        } catch (const std::exception& e) {
            // One record that cannot be handled must not cost the others.
            impVantor2Database::ReportSilentError(101837, NelkoES_Warning, e.what());
        }
    }
}

} // namespace BaseStore
