/*
 * Implements the live entity and link objects and the factories that create, load, cache and hand
 * them out. A fetch looks in the factory's cache first; on a miss a persistence object loads the
 * row, and the live object over it is cached so that callers share it. The cache does not own its
 * objects: they report release and deletion through two events, which take them out again.
 * Entities and links share these steps through templates over a description of their kind. The
 * link factory also selects an entity's links by end and type, and fetches them with their data in
 * one statement or in batches.
 */
#include "objectserver/store/xdmObjects.h"

#include "objectserver/store/xdmArchive.h"
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpL.h"

#include "foundation/util/containers/tcContainer.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace Vantor4 {

using BaseRuntime::ItcError;
using Rtl::Intf;

// ---- Live objects

TxdmObject::TxdmObject(TxdpObject* persistence) : FPersistence(persistence) {}

// The live object owns the persistence object it was built over, so nothing else may free that
// one.
TxdmObject::~TxdmObject() {
    if (FPersistence) FPersistence->Free();
}

// Cuts the object loose from its factory. Both handlers are bound to the factory, so without this
// an object that outlives it would call into a destroyed one.
void TxdmObject::Detach() {
    OnChange = nullptr;
    OnRelease = nullptr;
    FDetached = true;
}

// A detached object has no handler, so its changes are no longer reported to anyone.
void TxdmObject::Changed(std::uint8_t event) {
    if (OnChange) OnChange(this, event);
}

TxdmLArchiveAction TxdmObject::ArchiveAction() {
    return FPersistence->ArchiveInformation()->ArchiveAction();
}

Intf<IxdmImmutableData> TxdmObject::ChangeNote() {
    return Intf<IxdmImmutableData>(
        Rtl::New<TxdmImmutableData>(FPersistence->ArchiveInformation()->ChangeNote().get()));
}

// Hands out a new date object, so a caller who changes it does not change the one held by the
// persistence object.
Intf<BaseRuntime::ItcDateTime> TxdmObject::WhenArchived() {
    Intf<BaseRuntime::ItcDateTime> copy = BaseRuntime::CotcDateTime::CreateInstance();
    copy->Assign(FPersistence->ArchiveInformation()->WhenArchived().get());
    return copy;
}

// The outcome of the read is dropped, and a read that yields no value gives a new unbound data
// object instead. Data and Text can therefore call through the result without a null test, but
// they cannot tell a failed read from missing data.
Intf<IxdmUnboundData> TxdmObject::ReadValue() {
    Intf<IxdmUnboundData> value;
    Intf<ItcError> ignored;
    FPersistence->Data()->GetUnboundData(value, ignored);
    return value ? value : CoxdmUnboundData::CreateInstance();
}

Intf<IxdmLData> TxdmObject::LData() {
    return FPersistence->Data()->LData();
}

Intf<BaseRuntime::ImemReadOnly> TxdmObject::Data() {
    return ReadValue()->Data();
}

std::string TxdmObject::Text() {
    return ReadValue()->Text();
}

// The object itself under another interface, not a copy: holding the result keeps the live object
// open, and it shows later changes.
Intf<IxdmArchiveInformation> TxdmObject::ArchiveInformation() {
    return Intf<IxdmArchiveInformation>(static_cast<IxdmArchiveInformation*>(this));
}

// While a delete runs, the answer comes from FDeletingId, so whoever asks during the delete gets
// the identifier whatever the persistence object holds by then.
std::string TxdmObject::UUID() {
    return FDeletingId.empty() ? FPersistence->Identifier() : FDeletingId;
}

namespace {
// Keeps the identifier for the time of a delete.
class TDeleting {
public:
    TDeleting(std::string& slot, const std::string& id) : FSlot(slot) { FSlot = id; }
    // Runs on an exception too, so the kept identifier cannot outlast a failed delete and hide the
    // persistence object's own.
    ~TDeleting() { FSlot.clear(); }
    TDeleting(const TDeleting&) = delete;
    TDeleting& operator=(const TDeleting&) = delete;

private:
    // Refers to the FDeletingId of the object being deleted, so that object must outlive this
    // guard.
    std::string& FSlot;
};
} // namespace

// Stricter than Succeeded: the deletion is announced only for severity success. An informational
// or warning record, such as W_XDP_EntitySurvived, leaves the object in the factory's cache. The
// announcement makes the factory forget it, so the next Fetch goes to the database.
void TxdmEntity::Delete(bool archive, IxdmUnboundData* changeNote, Intf<ItcError>& error) {
    TDeleting deleting(FDeletingId, Entity()->Identifier());
    Entity()->DeleteEntity(archive, changeNote, error);
    if (error && error->GetSeverity() == BaseRuntime::esSuccess) Changed(oeDeleted);
}

// The two leading flags say what UpdateEntity is to change: first the type, then the data. The
// null type here thus means "leave it", not "clear it"; SetEntityType passes the flags the other
// way round.
void TxdmEntity::SetData(IxdmUnboundData* data, bool sticky, Intf<ItcError>& error,
                         IxdmUnboundData* changeNote) {
    Entity()->UpdateEntity(false, true, nullptr, data, changeNote, sticky, error);
    if (Succeeded(error)) Changed(oeUpdated);
}

void TxdmEntity::SetEntityType(IxdmLEntity* entityType, bool sticky, Intf<ItcError>& error,
                               IxdmUnboundData* changeNote) {
    Entity()->UpdateEntity(true, false, entityType, nullptr, changeNote, sticky, error);
    if (Succeeded(error)) Changed(oeUpdated);
}

void TxdmEntity::SetEntityTypeAndData(IxdmLEntity* entityType, IxdmUnboundData* data, Intf<ItcError>& error,
                                      IxdmUnboundData* changeNote, bool sticky) {
    Entity()->UpdateEntity(true, true, entityType, data, changeNote, sticky, error);
    if (Succeeded(error)) Changed(oeUpdated);
}

void TxdmLink::Delete(bool archive, IxdmUnboundData* changeNote, Intf<ItcError>& error) {
    TDeleting deleting(FDeletingId, Link()->Identifier());
    Link()->DeleteLink(archive, changeNote, error);
    Changed(oeDeleted);
}

// UpdateLink takes the ends and the type in any case, so the present ones are passed along. Of the
// three flags only the last, for the data, is set.
void TxdmLink::SetData(IxdmUnboundData* data, bool sticky, Intf<ItcError>& error,
                       IxdmUnboundData* changeNote) {
    Link()->UpdateLink(false, false, true, Link()->EndA(), Link()->EndB(), Link()->LinkType().get(), data,
                       changeNote, sticky, error);
    if (Succeeded(error)) Changed(oeUpdated);
}

// The reverse of SetData: the flag for the data is off, so the null data pointer leaves the link's
// data as it is.
void TxdmLink::Relink(const std::string& endA, const std::string& endB, Intf<ItcError>& error,
                      IxdmUnboundData* changeNote, bool sticky, IxdmLLink* linkType) {
    Link()->UpdateLink(true, true, false, endA, endB, linkType, nullptr, changeNote, sticky, error);
    if (Succeeded(error)) Changed(oeUpdated);
}

void TxdmLink::RelinkWithData(const std::string& endA, const std::string& endB, Intf<ItcError>& error,
                              IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data,
                              IxdmLLink* linkType) {
    Link()->UpdateLink(true, true, true, endA, endB, linkType, data, changeNote, sticky, error);
    if (Succeeded(error)) Changed(oeUpdated);
}

// ---- The shared part of the factories

TxdmCustomObjectFactory::TxdmCustomObjectFactory(TxdmObjectType objectType,
                                                 IxdpCustomOperationalParameters* parameters,
                                                 IxdpDataOperationalParameters* dataParameters)
    : FObjectType(objectType), FParameters(parameters), FDataParameters(dataParameters) {
    FArchiveFactory = CoxdpArchiveFactory::CreateInstance(dataParameters);
    FCache = BaseRuntime::CotcObjectHash::CreateInstance();
    // The objects live by their reference counts. A cache that owned them would destroy objects
    // that callers still hold.
    FCache->SetOwnsObjects(false);
}

TxdmCustomObjectFactory::~TxdmCustomObjectFactory() {
    // Objects that callers still hold stay usable; they go with their last reference.
    BaseRuntime::TtcStringArray keys;
    // Each object is detached before the table is cleared, so that no later release or change
    // calls back into this factory.
    FCache->GetKeys(keys);
    for (std::int32_t i = 0; i < keys.Length(); ++i)
        if (auto* object = static_cast<TxdmObject*>(FCache->GetValue(keys[i]))) Drop(object);
    FCache->Clear();
}

// Never returns null: without parameters or without a database it throws. Methods that report by
// record call it inside their try blocks.
ItcDatabase* TxdmCustomObjectFactory::Db() {
    ItcDatabase* db = FParameters ? FParameters->Database().get() : nullptr;
    if (!db) throw ExdmError(E_XDP_NoDatabase, std::string(ClassName()));
    return db;
}

std::int32_t TxdmCustomObjectFactory::OpenCount() {
    return FCache->GetCount();
}

// A plain pointer that adds no reference, or null when nothing is open under the identifier. A
// caller that hands the object out must wrap it in an interface.
TxdmObject* TxdmCustomObjectFactory::Cached(const std::string& id) {
    return static_cast<TxdmObject*>(FCache->GetValue(id));
}

// The key is remembered in the object because the persistence object's identifier may no longer be
// the same when the entry has to be removed. The events are bound here, so an object that was
// never cached reports to nobody.
void TxdmCustomObjectFactory::Cache(TxdmObject* object) {
    object->CacheKey = object->Persistence()->Identifier();
    FCache->SetValue(object->CacheKey, object);
    object->OnRelease = TtcChildReleaseEvent::Bind<&TxdmCustomObjectFactory::ObjectReleased>(this);
    object->OnChange = TxdmObjectChangeEvent::Bind<&TxdmCustomObjectFactory::ObjectChanged>(this);
}

// Gives up the factory's hold on an object: it stops reporting and is destroyed with its last
// reference. An object that is created but not cached needs this step too.
void TxdmCustomObjectFactory::Drop(TxdmObject* object) {
    object->Detach();
    object->FreeOnRelease = true;
}

// The entry goes only when it is this very object, so another object registered under the same key
// stays in the cache.
void TxdmCustomObjectFactory::Uncache(TxdmObject* object) {
    if (Cached(object->CacheKey) == object) FCache->Remove(object->CacheKey);
    Drop(object);
}

// The entry has to go at this point; otherwise a later Cached could hand out a pointer to a
// destroyed object.
void TxdmCustomObjectFactory::ObjectReleased(Rtl::TObject* sender) {
    Uncache(static_cast<TxdmObject*>(sender));
}

// Other events leave the entry alone, as an updated object stays open under the same key.
void TxdmCustomObjectFactory::ObjectChanged(TxdmObject* sender, std::uint8_t event) {
    if (event == oeDeleted) Uncache(sender);
}

// The revision is written only when the object is open; on false the caller's value is unchanged.
bool TxdmCustomObjectFactory::IsOpen(const std::string& id, std::int32_t& revision) {
    TxdmObject* object = Cached(id);
    if (!object) return false;
    revision = object->Persistence()->Revision();
    return true;
}

void TxdmCustomObjectFactory::ChangeLog(const std::string& id, Intf<BaseRuntime::ItcInterfaceContainer>& list,
                                        Intf<ItcError>& error) {
    // Made before the try block, so the caller gets a list even on failure. It then holds the
    // items appended up to that point.
    list = BaseRuntime::CotcInterfaceContainer::CreateInstance();
    try {
        TxdpArchiveList records;
        FArchiveFactory->ChangeLog(FObjectType, id, error, records);
        for (const Intf<IxdpArchiveInformation>& record : records) {
            Intf<IxdmArchiveInformation> item(
                static_cast<IxdmArchiveInformation*>(Rtl::New<TxdmArchiveObject>(record.get())));
            list->Append(item.get(), true);
        }
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
    }
}

// An open object answers without the database. Otherwise the row is loaded into a temporary
// object, and each failure, a lost connection included, counts as "does not exist".
bool TxdmCustomObjectFactory::Exists(const std::string& id) {
    if (Cached(id)) return true;
    try {
        return Succeeded(LoadTemporary(id));
    } catch (...) {
        return false;
    }
}

// IsOpen is passed along so that the removal can ask whether the object is open in this factory
// and at which revision.
void TxdmCustomObjectFactory::RemoveAllArchives(const std::string& id, Intf<ItcError>& error) {
    try {
        xdpArchive::RemoveAllArchives(
            Db(), FArchiveFactory.get(), FObjectType, id,
            [this](const std::string& key, std::int32_t& revision) { return IsOpen(key, revision); }, error);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
    }
}

void TxdmCustomObjectFactory::RemoveArchive(const std::string& id, std::int32_t revision,
                                            Intf<ItcError>& error) {
    try {
        xdpArchive::RemoveArchive(
            Db(), FArchiveFactory.get(), FObjectType, id, revision,
            [this](const std::string& key, std::int32_t& current) { return IsOpen(key, current); }, error);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
    }
}

// ---- What entities and links do alike

namespace {

// What the factories' shared steps know of a kind of object: the live class over its persistence class, the
// interfaces handed out, the record of an open object handed out again, and how a row and a revision are loaded
// and a revision kept.
template <class TLive, class TPersistence, class TInterface, class TArchive, class TParameters, auto OpenCode,
          void (TPersistence::*LoadRow)(const std::string&, Intf<ItcError>&),
          void (TPersistence::*LoadRevisionRow)(const std::string&, std::int32_t, Intf<ItcError>&),
          TArchive* (*Keep)(TPersistence*)>
struct TKindOf {
    using Live = TLive;
    using Persistence = TPersistence;
    using Interface = TInterface;
    using Archive = TArchive;
    using Parameters = TParameters;
    static constexpr auto OpenRecord = OpenCode;
    // The member pointers are template arguments, so one text of each shared step serves both
    // kinds although their load methods have different names.
    static void Load(Persistence* p, const std::string& id, Intf<ItcError>& error) { (p->*LoadRow)(id, error); }
    static void LoadRevision(Persistence* p, const std::string& id, std::int32_t revision, Intf<ItcError>& error) {
        (p->*LoadRevisionRow)(id, revision, error);
    }
    // The snapshot of what the load found (made also when it found nothing).
    static Archive* Snapshot(Persistence* old) { return Keep(old); }
};

// An empty identifier means that the load found nothing. The type is then not asked for, and the
// snapshot gets none.
IxdmArchiveEntity* EntitySnapshot(TxdpEntity* old) {
    Intf<IxdmLEntity> type = old->Identifier().empty() ? nullptr : old->EntityType();
    return static_cast<IxdmArchiveEntity*>(Rtl::New<TxdmArchiveEntity>(old->ArchiveInformation(), old->Data(), type.get()));
}

// As for entities, a link that was not found is recognised by its empty identifier; its snapshot
// gets empty ends and no type.
IxdmArchiveLink* LinkSnapshot(TxdpLink* old) {
    const bool loaded = !old->Identifier().empty();
    Intf<IxdmLLink> type = loaded ? old->LinkType() : nullptr;
    return static_cast<IxdmArchiveLink*>(Rtl::New<TxdmArchiveLink>(old->ArchiveInformation(), old->Data(),
                                                                   loaded ? old->EndA() : std::string(),
                                                                   loaded ? old->EndB() : std::string(), type.get()));
}

using TEntityKind = TKindOf<TxdmEntity, TxdpEntity, IxdmEntity, IxdmArchiveEntity, IxdpEntityOperationalParameters,
                            S_XDP_EntityLoaded, &TxdpEntity::LoadEntity, &TxdpEntity::LoadEntityRevision,
                            EntitySnapshot>;
using TLinkKind = TKindOf<TxdmLink, TxdpLink, IxdmLink, IxdmArchiveLink, IxdpLinkOperationalParameters,
                          S_XDP_LinkLoaded, &TxdpLink::LoadLink, &TxdpLink::LoadLinkRevision, LinkSnapshot>;

// An archived revision: a temporary persistence object loads it and a snapshot keeps what it found.
template <class TKind>
void FetchRevisionOf(Intf<typename TKind::Archive>& object, typename TKind::Parameters* parameters,
                     const std::string& id, Intf<ItcError>& error, std::int32_t revision) {
    using Archive = typename TKind::Archive;
    object = nullptr;
    // Declared outside the try block so that it can be freed on both ways out; it stays null when
    // the construction itself fails. Old revisions do not go into the cache, so each call loads
    // anew.
    typename TKind::Persistence* old = nullptr;
    try {
        old = Rtl::New<typename TKind::Persistence>(parameters);
        TKind::LoadRevision(old, id, revision, error);
        object = Intf<Archive>(TKind::Snapshot(old));
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        object = nullptr;
    }
    // Freed once the snapshot exists, so a snapshot must hold for itself whatever it needs from
    // the parts passed to it.
    if (old) old->Free();
}

} // namespace

template <class TKind>
Intf<ItcError> TxdmCustomObjectFactory::LoadTemporaryOf(typename TKind::Parameters* parameters,
                                                        const std::string& id) {
    // No interface reference holds this object, so it is freed by hand both on return and on an
    // exception, which is passed on to the caller. The returned record has its own reference and
    // outlives it.
    auto* object = Rtl::New<typename TKind::Persistence>(parameters);
    Intf<ItcError> error;
    try {
        TKind::Load(object, id, error);
    } catch (...) {
        object->Free();
        throw;
    }
    object->Free();
    return error;
}

template <class TKind, class TStep>
void TxdmCustomObjectFactory::OpenLive(Intf<typename TKind::Interface>& object,
                                       typename TKind::Parameters* parameters, const std::string& id,
                                       Intf<ItcError>& error, TStep step) {
    using Live = typename TKind::Live;
    using Interface = typename TKind::Interface;
    object = nullptr;
    try {
        // The live object takes over the new persistence object, and step then fills that one by
        // loading or creating the row. The step reports through the same error variable that is
        // tested below.
        auto* live = Rtl::New<Live>(Rtl::New<typename TKind::Persistence>(parameters));
        Intf<Interface> held(static_cast<Interface*>(live));
        step(static_cast<typename TKind::Persistence*>(live->Persistence()));
        if (!Succeeded(error)) {
            // The object is not in the cache yet, so no event would see to it. Drop marks it to go
            // with its last reference, which is the local one here.
            Drop(live);
            return;
        }
        // The database ignores blanks after an identifier, so one row may be asked for under several
        // spellings; the row's object is the one already open under the identifier as stored.
        if (auto* open = dynamic_cast<Live*>(Cached(live->Persistence()->Identifier()))) {
            // The copy just loaded is given up for the object already open, so that callers share
            // one state. The record stays that of the step.
            Drop(live);
            object = static_cast<Interface*>(open);
            return;
        }
        // Only now, after success and after the second look into the cache, is the object entered;
        // a failed load leaves no trace there.
        Cache(live);
        object = held;
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
    }
}

template <class TKind>
void TxdmCustomObjectFactory::FetchLive(Intf<typename TKind::Interface>& object,
                                        typename TKind::Parameters* parameters, const std::string& id,
                                        Intf<ItcError>& error) {
    object = nullptr;
    // Looks under the identifier exactly as asked for. Another spelling of an open row misses
    // here, is loaded, and is matched again in OpenLive by its stored identifier.
    if (auto* open = dynamic_cast<typename TKind::Live*>(Cached(id))) {
        object = static_cast<typename TKind::Interface*>(open);
        error = CoxdmError::CreateInstance(TKind::OpenRecord);
        return;
    }
    OpenLive<TKind>(object, parameters, id, error,
                    [&](typename TKind::Persistence* row) { TKind::Load(row, id, error); });
}

// ---- The entry points of each kind, side by side

Intf<ItcError> TxdmEntityFactory::LoadTemporary(const std::string& id) {
    return LoadTemporaryOf<TEntityKind>(FEntityParameters.get(), id);
}
Intf<ItcError> TxdmLinkFactory::LoadTemporary(const std::string& id) {
    return LoadTemporaryOf<TLinkKind>(FLinkParameters.get(), id);
}

void TxdmEntityFactory::Fetch(Intf<IxdmEntity>& entity, const std::string& id, Intf<ItcError>& error) {
    FetchLive<TEntityKind>(entity, FEntityParameters.get(), id, error);
}
void TxdmLinkFactory::Fetch(Intf<IxdmLink>& link, const std::string& id, Intf<ItcError>& error) {
    FetchLive<TLinkKind>(link, FLinkParameters.get(), id, error);
}

void TxdmEntityFactory::FetchRevision(Intf<IxdmArchiveEntity>& entity, const std::string& id,
                                      Intf<ItcError>& error, std::int32_t revision) {
    FetchRevisionOf<TEntityKind>(entity, FEntityParameters.get(), id, error, revision);
}
void TxdmLinkFactory::FetchRevision(Intf<IxdmArchiveLink>& link, const std::string& id, Intf<ItcError>& error,
                                    std::int32_t revision) {
    FetchRevisionOf<TLinkKind>(link, FLinkParameters.get(), id, error, revision);
}

void TxdmEntityFactory::Create(Intf<IxdmEntity>& entity, const std::string& id, Intf<ItcError>& error,
                               IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data,
                               bool independent) {
    // Creation is just another step for OpenLive, so a new entity ends up in the cache like a
    // fetched one, and a refused creation hands out no object.
    OpenLive<TEntityKind>(entity, FEntityParameters.get(), id, error, [&](TxdpEntity* row) {
        row->CreateEntity(id, independent, changeNote, sticky, data, error);
    });
}
void TxdmLinkFactory::Create(Intf<IxdmLink>& link, const std::string& id, Intf<ItcError>& error,
                             IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data,
                             bool directional, const std::string& endB, const std::string& endA) {
    OpenLive<TLinkKind>(link, FLinkParameters.get(), id, error, [&](TxdpLink* row) {
        row->CreateLink(id, endA, endB, directional, changeNote, sticky, data, error);
    });
}

// ---- Entities

TxdmEntityFactory::TxdmEntityFactory(IxdpEntityOperationalParameters* parameters)
    : TxdmCustomObjectFactory(otEntity, parameters, parameters->DataParameters().get()),
      FEntityParameters(parameters) {}

// ---- Links

namespace {

bool Has(TxdmFetchEntityLinkCriteria s, TxdmFetchEntityLinkCriterion c) {
    return s.Contains(c);
}

// The text stored in link_type for a type number. The selections below use number 1 for the
// directional type and 0 for the general one.
std::string LinkCode(std::uint8_t number) {
    return xdpL::Code(CoxdmLLinkFactory::CreateInstance()->LLink(number).get());
}

std::string LinkCountText(std::size_t count) {
    return count == 1 ? std::string("1 entity link")
                      : Rtl::IntToStr(static_cast<std::int64_t>(count)) + " entity links";
}

} // namespace

TxdmLinkFactory::TxdmLinkFactory(IxdpLinkOperationalParameters* parameters)
    : TxdmCustomObjectFactory(otLink, parameters, parameters->DataParameters().get()),
      FLinkParameters(parameters) {}

// Asks for each end by itself; the second statement runs only when the first finds no link.
bool TxdmLinkFactory::HasLinks(const std::string& entityId) {
    ItcDatabase* db = Db();
    auto count = [&](const char* sql) {
        return db->Query(sql, {"id"}, {entityId})->GetFields()->Fields(0)->AsInteger();
    };
    return count("select count(*) from link where a=:id") > 0 ||
           count("select count(*) from link where b=:id") > 0;
}

// Sets the record only for a missing entity, so after true the caller has to supply its own. An
// entity factory, when there is one, also answers for open objects; without one the entity table
// is asked directly.
bool TxdmLinkFactory::CheckEntity(const std::string& entityId, Intf<ItcError>& error) {
    Intf<IxdmEntityFactory> entities = FLinkParameters->EntityFactory();
    const bool exists =
        entities ? entities->Exists(entityId)
                 : !Db()->Query("select * from entity where uuid=:id", {"id"}, {entityId})->GetEof();
    if (!exists) error = CoxdmError::CreateInstance(E_XDP_BadEntityID, "", entityId);
    return exists;
}

// Turns a set of criteria into a condition, or returns an empty text for sets it does not cover;
// names and values are then left untouched and Select tests the rows itself. The prefix is put
// before each column, as in "l.a=:id" for a joined statement.
std::string TxdmLinkFactory::WhereOf(TxdmFetchEntityLinkCriteria s, const std::string& prefix,
                                     const std::string& entityId, TtcNames& names, TtcValues& values) {
    const bool a = Has(s, elcIncludeA), b = Has(s, elcIncludeB), child = Has(s, elcIncludeChild),
               generic = Has(s, elcIncludeGeneric), parent = Has(s, elcIncludeParent);
    const std::string A = prefix + "a=:id", B = prefix + "b=:id", T = prefix + "link_type=:lt";
    std::string where;
    bool withType = false;
    // Both ends, all three kinds, or an empty set put no restriction on the links, so either end
    // may match. Next come the sets of ends alone: only elcIncludeB gives "b=:id".
    if ((a && b) || (child && generic && parent) || s.Empty()) {
        where = A + " or " + B;
    } else if (!child && !generic && !parent) {
        where = a ? A : B;
    } else if (child && parent) {
        // Child stands for a directional link with the entity at end a, parent for one with it at
        // end b. With end a included as well, the child part is already covered by "a=:id", so
        // only the parent part is added; with end b it is the other way round.
        withType = true;
        where = a   ? "(" + T + " and " + B + ") or " + A
                : b ? "(" + T + " and " + A + ") or " + B
                    : T + " and (" + A + " or " + B + ")";
    }
    // Sets such as child alone, or generic together with one end, arrive here without a condition.
    if (where.empty()) return where;
    names.push_back("id");
    values.emplace_back(entityId);
    if (withType) {
        // Bound only when the text contains ":lt", so that names and values match the statement
        // exactly.
        names.push_back("lt");
        values.push_back(LinkCode(1));
    }
    return where;
}

void TxdmLinkFactory::Select(const std::string& entityId, TxdmFetchEntityLinkCriteria s, bool countOnly,
                             std::vector<std::string>& ids, std::int32_t& count) {
    ids.clear();
    count = 0;
    const bool a = Has(s, elcIncludeA), b = Has(s, elcIncludeB), child = Has(s, elcIncludeChild),
               generic = Has(s, elcIncludeGeneric), parent = Has(s, elcIncludeParent);
    const std::string directional = LinkCode(1);
    TtcNames names;
    TtcValues values;
    const std::string where = WhereOf(s, "", entityId, names, values);
    ItcDatabase* db = Db();
    if (!where.empty()) {
        // Counting leaves ids empty; only the number is brought from the database.
        if (countOnly) {
            count = db->Query("select count(*) from link where " + where, names, values)
                        ->GetFields()
                        ->Fields(0)
                        ->AsInteger();
            return;
        }
        Intf<ItcQuery> q = db->Query("select distinct uuid from link where " + where, names, values);
        for (q->First(); !q->GetEof(); q->Next())
            ids.push_back(Rtl::Trim(q->FieldByName("uuid")->AsString()));
        count = static_cast<std::int32_t>(ids.size());
        return;
    }
    // The remaining sets are tested row by row.
    const std::string generalCode = LinkCode(0);
    // Brings all links of the entity and leaves the choice to the loop, which needs both ends and
    // the type of each row.
    Intf<ItcQuery> q =
        db->Query("select distinct uuid, a, b, link_type from link where a=:id or b=:id", {"id"}, {entityId});
    for (q->First(); !q->GetEof(); q->Next()) {
        const std::string endA = Rtl::Trim(q->FieldByName("a")->AsString());
        const std::string endB = Rtl::Trim(q->FieldByName("b")->AsString());
        const std::string type = Rtl::Trim(q->FieldByName("link_type")->AsString());
        // The criteria add up: one match is enough. With child alone, a directional link from E to
        // F is taken for E, which is at end a, but not for F.
        const bool taken = (a && endA == entityId) || (b && endB == entityId) ||
                           (generic && type == generalCode) ||
                           (child && type == directional && endA == entityId) ||
                           (parent && type == directional && endB == entityId);
        if (!taken) continue;
        ++count;
        if (!countOnly) ids.push_back(Rtl::Trim(q->FieldByName("uuid")->AsString()));
    }
}

// Either the full list or none: a missing entity keeps the record set by CheckEntity, and an
// exception empties what was read so far.
void TxdmLinkFactory::ListLinks(std::vector<std::string>& ids, const std::string& entityId,
                                Intf<ItcError>& error, TxdmFetchEntityLinkCriteria criteria) {
    ids.clear();
    try {
        if (!CheckEntity(entityId, error)) return;
        std::int32_t count = 0;
        Select(entityId, criteria, false, ids, count);
        error = CoxdmError::CreateInstance(S_XDP_LinksListed, LinkCountText(ids.size()), entityId);
    } catch (...) {
        ids.clear();
        error = xdpObject::CaughtRecord(entityId);
    }
}

void TxdmLinkFactory::CountLinks(std::int32_t& count, const std::string& entityId, Intf<ItcError>& error,
                                 TxdmFetchEntityLinkCriteria criteria) {
    count = 0;
    try {
        if (!CheckEntity(entityId, error)) return;
        std::vector<std::string> ids;
        Select(entityId, criteria, true, ids, count);
        error = CoxdmError::CreateInstance(
            S_XDP_LinkCountRead, Rtl::IntToStr(static_cast<std::int64_t>(count)) + " entity links", entityId);
    } catch (...) {
        count = 0;
        error = xdpObject::CaughtRecord(entityId);
    }
}

namespace xdmLinkRows {

// A link's row as the batch statement brings it.
struct TLinkRow {
    // Id, A, B and Type are kept trimmed, while DataId stays as stored and is trimmed where it is
    // looked up. For a link that is already open only Id is filled.
    std::string Id, A, B, Type, DataId;
    std::int32_t Revision = 0;
};

// The data of a batch of links, read for all of them at once: each bound data row's type and content.
struct TPrefetchedData {
    struct TItem {
        Intf<IxdmLData> Type;
        // False has two meanings, told apart by Type: a type of none has no content, while for any
        // other type the content was not read and the link must fetch it itself.
        bool HasContent = false;
        std::string Content;
    };
    std::map<std::string, TItem> Items; // by data identifier; rows not found are absent
};

} // namespace xdmLinkRows

namespace {

using xdmLinkRows::TLinkRow;
using xdmLinkRows::TPrefetchedData;

// Null for an empty code, an unknown one or a failed decoding alike, so callers need one test to
// leave a row out.
Intf<IxdmLData> TypeOfCode(const std::string& code) {
    if (code.empty()) return nullptr;
    Intf<ItcError> decoded;
    Intf<IxdmLData> type = xdpL::LDataByCode(code, decoded);
    return type && Succeeded(decoded) ? type : nullptr;
}

// The rows a database store read, as prefetched data: rows the lone read would refuse (no or an unknown type)
// are left out.
TPrefetchedData PrefetchedOf(TxdmCustomDatabaseStore& store, std::map<std::string, TxdmCustomDatabaseStore::TRowContents>& rows) {
    TPrefetchedData result;
    for (auto& [id, row] : rows) {
        Intf<IxdmLData> type = TypeOfCode(row.TypeCode);
        if (!type) continue;
        TPrefetchedData::TItem& item = result.Items[id];
        item.Type = type;
        // A row of type none is kept with its type alone, which is all there is to know about it.
        if (type->IsNone()) continue;
        item.HasContent = true;
        // Binary content is moved out of the row, so the rows passed in are used up. Text goes
        // through the store, which puts it together from the row.
        item.Content = type->IsBinary() ? std::move(row.Binary) : store.TextOf(row);
    }
    return result;
}

// With a database store: types and contents in one statement of the store's. Without one (contents in files)
// only the types, by one statement on table data. Rows the lone read would refuse (no row, no or an unknown
// type) are left out: their links resolve them when read, with the same records as before.
TPrefetchedData PrefetchData(ItcDatabase* db, IxdmDataStore* store, const std::vector<std::string>& dataIds) {
    TPrefetchedData result;
    if (dataIds.empty()) return result;
    auto* databaseStore = dynamic_cast<TxdmCustomDatabaseStore*>(store);
    // A database store that is not enabled is passed over, and only the types are read by the
    // statement below.
    if (databaseStore && databaseStore->IsEnabled()) {
        std::map<std::string, TxdmCustomDatabaseStore::TRowContents> rows;
        databaseStore->ReadRows(dataIds, rows);
        return PrefetchedOf(*databaseStore, rows);
    }
    TtcNames names;
    TtcValues values;
    std::string list;
    // One numbered parameter for each identifier: two of them give the list ":d0, :d1". The values
    // are bound and do not become part of the statement's text.
    for (std::size_t i = 0; i < dataIds.size(); ++i) {
        const std::string name = "d" + std::to_string(i);
        names.push_back(name);
        values.emplace_back(dataIds[i]);
        list += (i ? ", :" : ":") + name;
    }
    Intf<ItcQuery> q = db->Query("select id, data_type from data where id in (" + list + ")", names, values);
    for (q->First(); !q->GetEof(); q->Next())
        if (Intf<IxdmLData> type = TypeOfCode(Rtl::Trim(q->FieldByName("data_type")->AsString())))
            result.Items[Rtl::Trim(q->FieldByName("id")->AsString())].Type = type;
    return result;
}

// The record of a failed fetch of links (inside a catch clause).
Intf<ItcError> FailureRecord(const std::string& entityId) {
    // Throws the current exception again to sort it by class, so a call outside a catch clause
    // would end the program. An exception that carries a record of its own gives that one; the
    // others get code 14 with their message.
    try {
        throw;
    } catch (const BaseRuntime::EtcError& e) {
        return e.Error ? e.Error : CoxdmError::CreateInstance(E_XDM_UnknownException, e.Message(), entityId);
    } catch (const Rtl::Exception& e) {
        return CoxdmError::CreateInstance(E_XDM_UnknownException, e.Message(), entityId);
    } catch (const std::exception& e) {
        return CoxdmError::CreateInstance(E_XDM_UnknownException, e.what(), entityId);
    }
}

// The engine orders text by its bytes with the shorter value padded with blanks: the order of the listing.
bool ListedBefore(const std::string& x, const std::string& y) {
    // A missing position counts as a blank: "ab" and "ab " are equal, and "a" comes before "a!"
    // but after "a" with a tab. The bytes are compared unsigned, so those above 127 come after
    // plain letters.
    const std::size_t n = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(i < x.size() ? x[i] : ' ');
        const auto cy = static_cast<unsigned char>(i < y.size() ? y[i] : ' ');
        if (cx != cy) return cx < cy;
    }
    return false;
}

} // namespace

// The caller must have filled row.Id, since it decides whether the other columns are read at all.
void TxdmLinkFactory::TakeLinkRow(ItcQuery* q, TLinkRow& row) {
    if (dynamic_cast<TxdmLink*>(Cached(row.Id))) return; // handed out as it is: its rows are not read again
    row.Revision = q->FieldByName("revision")->AsInteger();
    row.A = Rtl::Trim(q->FieldByName("a")->AsString());
    row.B = Rtl::Trim(q->FieldByName("b")->AsString());
    row.Type = Rtl::Trim(q->FieldByName("link_type")->AsString());
    row.DataId = q->FieldByName("data_id")->AsString();
}

void TxdmLinkFactory::HandOut(const std::vector<TLinkRow>& rows, const TPrefetchedData& prefetched,
                              TxdmLinkArray& links) {
    const bool caching = FDataParameters->IsDataCachingEnabled();
    for (const TLinkRow& row : rows) {
        // An open link is handed out as it stands, with changes its holders made since, and the
        // prefetched data is not bound to it.
        if (auto* open = dynamic_cast<TxdmLink*>(Cached(row.Id))) {
            links.emplace_back(static_cast<IxdmLink*>(open));
            continue;
        }
        auto* object = Rtl::New<TxdmLink>(Rtl::New<TxdpLink>(FLinkParameters.get()));
        Intf<IxdmLink> held(static_cast<IxdmLink*>(object));
        Intf<ItcError> loaded;
        object->Link()->LoadLinkFromRow(row.Id, row.Revision, row.DataId, row.Type, row.B, row.A, loaded);
        // One link that cannot be loaded ends the whole fetch: the exception carries its record to
        // FetchLinks. The object was not cached, so it needs Drop first.
        if (!Succeeded(loaded)) {
            Drop(object);
            throw ExdmError(loaded.get());
        }
        // The prefetched items are keyed by trimmed identifiers, so the stored form must be
        // trimmed to match.
        const auto item = prefetched.Items.find(Rtl::Trim(row.DataId));
        auto* data = dynamic_cast<TxdpData*>(object->Link()->Data());
        // An item that brought only its type is left unbound, so the link reads the data when
        // asked. For a type of none there is no content to wait for, and it is bound with a null
        // content.
        if (data && item != prefetched.Items.end() && (item->second.HasContent || item->second.Type->IsNone())) {
            Intf<BaseRuntime::ImemReadOnly> content =
                item->second.HasContent ? BaseRuntime::ComemReadOnly::CreateInstance(item->second.Content)
                                        : Intf<BaseRuntime::ImemReadOnly>();
            if (caching)
                data->BindPrefetched(item->first, item->second.Type.get(), content.get());
            else
                data->BindPrefetchedOnce(item->first, item->second.Type.get(), content.get());
        }
        // Entered after the data is bound, so whoever finds the link in the cache gets it
        // complete.
        Cache(object);
        links.push_back(held);
    }
}

// True means the request is answered, which includes a failure left in the record; false means the
// caller must go on with the listing and the batches.
bool TxdmLinkFactory::FetchAtOnce(TxdmLinkArray& links, const std::string& entityId, Intf<ItcError>& error,
                                  TxdmFetchEntityLinkCriteria criteria) {
    // One end of one entity: its index names exactly the links, so one statement brings them with their data
    // (the batches' identifier lists would cost the engine far more than the rows).
    if (criteria != TxdmFetchEntityLinkCriteria{elcIncludeA} && criteria != TxdmFetchEntityLinkCriteria{elcIncludeB})
        return false;
    ItcDatabase* db = Db();
    Intf<IxdmDataStore> store = FDataParameters->DataStore();
    auto* databaseStore = dynamic_cast<TxdmCustomDatabaseStore*>(store.get());
    // The links can be joined to their data only when the contents lie in the very database that
    // holds the links.
    if (!databaseStore || !databaseStore->IsEnabled() || databaseStore->Database() != db) return false;
    // For the B end (an object's entry is one link) the entity check rides on the same statement when its
    // answer is known to be the entity row's (the store's own entity factory, or none): a statement of its
    // own for the check cost about half as much as reading the link with its data. The A end (a folder's
    // entries) keeps the check's own statement: there each of many rows would pay more for the join.
    Intf<IxdmEntityFactory> entities = FLinkParameters->EntityFactory();
    auto* entityFactory = dynamic_cast<TxdmEntityFactory*>(entities.get());
    if (criteria == TxdmFetchEntityLinkCriteria{elcIncludeB} && (!entities || entityFactory) &&
        !(entityFactory && entityFactory->IsOpenObject(entityId))) {
        // No answer when the statement failed: the entity check takes a failure for a missing entity, so it
        // decides as before.
        if (std::optional<bool> found = ReadLinksOfEnd(links, entityId, criteria, *databaseStore, true)) {
            // Three answers are possible: true with the links handed out, false for a missing
            // entity, and no value when the statement failed. In the last case the code falls
            // through to the separate check below.
            if (*found) {
                error = CoxdmError::CreateInstance(S_XDP_LinksListed, LinkCountText(links.size()), entityId);
                return true;
            }
            // What the entity check records and logs for a missing entity.
            error = CoxdmError::CreateInstance(E_XDP_BadEntityID, "", entityId);
            if (entities) xdmError::LogError(error.get());
            return true;
        }
    }
    // Returns true for a missing entity as well: its record is already set, and the batches would
    // only repeat the check.
    if (!CheckEntity(entityId, error)) return true;
    // The result can be ignored, because without the entity in the statement this call either
    // returns true or throws.
    ReadLinksOfEnd(links, entityId, criteria, *databaseStore, false);
    error = CoxdmError::CreateInstance(S_XDP_LinksListed, LinkCountText(links.size()), entityId);
    return true;
}

std::optional<bool> TxdmLinkFactory::ReadLinksOfEnd(TxdmLinkArray& links, const std::string& entityId,
                                                    TxdmFetchEntityLinkCriteria criteria,
                                                    TxdmCustomDatabaseStore& databaseStore, bool withEntity) {
    ItcDatabase* db = Db();
    TtcNames names;
    TtcValues values;
    // The prefix is needed because the link table is joined with others under the alias l. The
    // same ":id" serves the condition on the link and the one on the entity.
    const std::string where = WhereOf(criteria, "l.", entityId, names, values);
    TxdmCustomDatabaseStore::TRowCollector collector(databaseStore);
    const std::string columns =
        "l.revision, l.a, l.b, l.link_type, l.data_id, l.uuid, " + collector.Columns();
    const std::string tables = collector.From("link l", "l.data_id");
    // With the entity: its row is the outer one, joined to the links and their data as they are read alone
    // (the same plan nested under the entity's key, so the link rows come in the same order). No row: no
    // entity; a row without a link: an entity without links.
    const std::string sql = withEntity ? "select e.uuid as entity_id, " + columns +
                                             " from entity e left outer join (" + tables + ") on " + where +
                                             " where e.uuid=:id"
                                       : "select " + columns + " from " + tables + " where " + where;
    // Rows come in the order of the link rows (a link once per text segment of its data).
    std::vector<TLinkRow> rows;
    std::vector<std::string> listed; // the identifiers as stored, in the order of the rows
    std::set<std::string> seen;
    bool entityFound = false;
    auto read = [&] {
        Intf<ItcQuery> q = db->Query(sql, names, values);
        ++FBatchStatements;
        TtcField* uuid = q->FieldByName("uuid");
        for (q->First(); !q->GetEof(); q->Next()) {
            // Any row at all proves the entity, even one without a link. Such a row has a null
            // uuid and is passed over by the next line.
            entityFound = true;
            if (withEntity && uuid->IsNull()) continue;
            const std::string stored = uuid->AsString();
            TLinkRow row;
            row.Id = Rtl::Trim(stored);
            // Must come before the test for repeats: each further row of the same link brings
            // another text segment, which would be lost if the row were skipped first.
            collector.Take(q.get(), row.Id);
            if (!seen.insert(row.Id).second) continue;
            TakeLinkRow(q.get(), row);
            rows.push_back(std::move(row));
            listed.push_back(stored);
        }
    };
    if (!withEntity) {
        read();
    } else {
        try {
            read();
        } catch (...) {
            // Nothing has been handed out at this point, so the caller can start over. Failures in
            // the later steps are not caught here and reach FetchLinks.
            return std::nullopt;
        }
        if (!entityFound) return false;
    }
    // The links come as the batches of the listing bring them: the listing (ordered by identifier) cut into
    // batches, each batch in the order of the link rows.
    std::vector<std::size_t> byName(rows.size());
    for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(),
              [&](std::size_t x, std::size_t y) { return ListedBefore(listed[x], listed[y]); });
    std::vector<std::size_t> batchOf(rows.size());
    // Gives each row the batch its place in the listing falls into. With a batch size of 2 and
    // rows read as D, B, A, C, the batches are A and B, then C and D, and the links come out as B,
    // A, D, C.
    for (std::size_t rank = 0; rank < byName.size(); ++rank) batchOf[byName[rank]] = rank / FetchBatchSize;
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort must be stable: within a batch only the order of reading is left to decide.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return batchOf[x] < batchOf[y]; });
    std::vector<TLinkRow> ordered;
    ordered.reserve(rows.size());
    for (std::size_t i : order) ordered.push_back(std::move(rows[i]));
    std::map<std::string, TxdmCustomDatabaseStore::TRowContents> dataRows;
    // Called after the last row has been taken, since only then are all text segments of each
    // content there.
    collector.Finish(dataRows);
    const TPrefetchedData prefetched = PrefetchedOf(databaseStore, dataRows);
    ++FDataPrefetches;
    links.reserve(ordered.size());
    HandOut(ordered, prefetched, links);
    return true;
}

void TxdmLinkFactory::FetchLinks(TxdmLinkArray& links, const std::string& entityId, Intf<ItcError>& error,
                                 TxdmFetchEntityLinkCriteria criteria) {
    links.clear();
    try {
        if (FetchAtOnce(links, entityId, error, criteria)) return;
    } catch (...) {
        // Removes links handed out before the failure, so the caller gets an empty list with the
        // record.
        links.clear();
        error = FailureRecord(entityId);
        return;
    }
    std::vector<std::string> ids;
    ListLinks(ids, entityId, error, criteria);
    // Only errors and worse end the fetch. An entity without links also returns here, with the
    // listing's success record.
    if (!error || error->GetSeverity() >= BaseRuntime::esError || ids.empty()) return;
    const Intf<ItcError> listed = error;
    try {
        ItcDatabase* db = Db();
        Intf<IxdmDataStore> store = FDataParameters->DataStore();
        links.reserve(ids.size());
        // The last batch takes what is left: with a batch size of 100, 250 links come as 100, 100
        // and 50.
        for (std::size_t start = 0; start < ids.size(); start += FetchBatchSize) {
            const std::size_t end = std::min(ids.size(), start + FetchBatchSize);
            TtcNames names;
            TtcValues values;
            std::string list;
            for (std::size_t i = start; i < end; ++i) {
                // Numbered from the start of the batch, so each statement begins again at u0 and
                // full batches have the same text.
                const std::string name = "u" + Rtl::IntToStr(static_cast<std::int64_t>(i - start));
                names.push_back(name);
                values.emplace_back(ids[i]);
                list += (i > start ? ", :" : ":") + name;
            }
            // With the contents in this database, the links' data rows come joined to the links in the same
            // statement (the link stays the outer table, so its rows come as they would alone; a link comes once
            // per text segment of its data). A lone link (a query hit's entry) reads its data as before: one
            // joined statement costs more than the two simple ones it would save.
            auto* databaseStore = dynamic_cast<TxdmCustomDatabaseStore*>(store.get());
            const bool joined = end - start >= 2 && databaseStore && databaseStore->IsEnabled() &&
                                databaseStore->Database() == db;
            // Exists only for a joined batch, and its presence is what the code below tests to
            // choose between the two ways of reading data.
            std::optional<TxdmCustomDatabaseStore::TRowCollector> collector;
            std::string select = "select l.revision, l.a, l.b, l.link_type, l.data_id, l.uuid";
            std::string from = "link l";
            if (joined) {
                collector.emplace(*databaseStore);
                select += ", " + collector->Columns();
                from = collector->From("link l", "l.data_id");
            }
            Intf<ItcQuery> q = db->Query(select + " from " + from + " where l.uuid in (" + list + ")", names, values);
            ++FBatchStatements;
            // Rows fill the result in the order they come; a link gone since the listing leaves no entry. A link
            // open already is handed out as it is (its rows are not read again).
            std::vector<TLinkRow> rows;
            std::vector<std::string> dataIds;
            std::set<std::string> seen;
            for (q->First(); !q->GetEof(); q->Next()) {
                TLinkRow row;
                row.Id = Rtl::Trim(q->FieldByName("uuid")->AsString());
                if (collector) {
                    // Takes every row, repeats included, before the repeat test, since each one
                    // may carry a further text segment.
                    collector->Take(q.get(), row.Id);
                    if (!seen.insert(row.Id).second) continue; // a further text segment of the link's data
                }
                TakeLinkRow(q.get(), row);
                const std::string dataId = Rtl::Trim(row.DataId);
                if (!dataId.empty()) dataIds.push_back(dataId);
                rows.push_back(std::move(row));
            }
            // Lets go of the finished query before PrefetchData sends another statement to the
            // same database.
            q = nullptr;
            // The links' data come with them: a bounded number of statements for the whole batch instead of a
            // type and a content read per link.
            TPrefetchedData prefetched;
            if (collector) {
                std::map<std::string, TxdmCustomDatabaseStore::TRowContents> dataRows;
                collector->Finish(dataRows);
                prefetched = PrefetchedOf(*databaseStore, dataRows);
                ++FDataPrefetches;
            } else {
                // With fewer than two data rows there is nothing to save by reading them together.
                // The emptied list makes PrefetchData return at once, and the link reads its data
                // itself.
                if (dataIds.size() < 2) dataIds.clear();
                prefetched = PrefetchData(db, store.get(), dataIds);
                if (!dataIds.empty()) ++FDataPrefetches;
            }
            HandOut(rows, prefetched, links);
        }
        // A complete fetch reports the record of the listing, with the number of links listed.
        // That number can exceed the links returned when some were deleted in between.
        error = listed;
    } catch (...) {
        // Links from batches already finished stay in the array, so callers must go by the record
        // and not by the array's size.
        error = FailureRecord(entityId);
    }
}

// ---- Creation

Intf<IxdmEntityFactory> CoxdmEntityFactory::CreateInstance(IxdpEntityOperationalParameters* parameters) {
    // Tested before the factory is built, because its constructor calls DataParameters on this
    // pointer straight away.
    if (!parameters) throw ExdmError(E_XDP_NoConfiguration, "", "TxdmEntityFactory.Create");
    return Intf<IxdmEntityFactory>(static_cast<IxdmEntityFactory*>(Rtl::New<TxdmEntityFactory>(parameters)));
}

Intf<IxdmLinkFactory> CoxdmLinkFactory::CreateInstance(IxdpLinkOperationalParameters* parameters) {
    // The link factory's constructor uses the pointer in the same way, so null must be refused
    // here as well.
    if (!parameters) throw ExdmError(E_XDP_NoConfiguration, "", "TxdmLinkFactory.Create");
    return Intf<IxdmLinkFactory>(static_cast<IxdmLinkFactory*>(Rtl::New<TxdmLinkFactory>(parameters)));
}

} // namespace Vantor4
