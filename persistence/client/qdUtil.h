/*
 * Objects and id lists go into the facade through these types, and result records come back with
 * an error for the call as a whole. List operations keep two levels of failure apart, the call's
 * error and the errors of its items, while single-object operations fold both into one. Entities
 * and links share a base interface, which lets the facade write new ids and revisions into either
 * kind with the same code. The order of the enumeration values matters, because the name functions
 * use the ordinal as an index into their tables.
 */
#pragma once
// The object-server client's vocabulary: enumerations, the server's feature set, the result records of the list
// operations, the interfaces of the stored objects (entities, links, data payloads, change logs, cookies, tags)
// and the three interfaces of the client facade.

#include "foundation/util/containers/tcContainer.h"
#include "foundation/util/errors/tcError.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/memory/tcThreadUtil.h"
#include "foundation/util/time/tcTime.h"
#include "objectserver/shared/pirnNotification.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseStore {

using Rtl::Intf;
using BaseRuntime::ItcError;
using BaseRuntime::ItcIFF;
using Vantor4::IpirnNotification;
using Vantor4::TqdNotifications;

// ---- Enumerations (the last "...Invalid" value marks an unset value)
enum TqdDataType : std::uint8_t { dtNone, dtText, dtBinary, dtXML, dtInvalid };
// EntityTypeToStr indexes its table by this ordinal, so a value added or moved here needs the same
// change there.
enum TqdEntityType : std::uint8_t { etDependent, etIndependent, etInvalid };
// Names the parts of an entity that a read asks for. Leaving out epData, for example, requests an
// entity without its payload.
enum TqdEntityPart : std::uint8_t { epID, epRevision, epType, epData };
using TqdEntityParts = Rtl::TSet<TqdEntityPart>;
// LinkTypeToStr depends on this order in the same way as EntityTypeToStr does on that of the
// entity types.
enum TqdLinkType : std::uint8_t { ltGeneric, ltOwnership, ltInvalid };
// Lock and unlock calls without a state use lsExclusive, and so do the list calls, which have no
// parameter for it.
enum TqdLockStates : std::uint8_t { lsAdvisory, lsMutex, lsExclusive };
using TqdLockState = Rtl::TSet<TqdLockStates>;
// rltInvalid doubles as the answer "no lock found": a lookup without a match returns a record with
// this type, and IsLocked tests for it.
enum TqdLockType : std::uint8_t { rltEntity, rltLink, rltInvalid };
using TqdLockTypeSet = Rtl::TSet<TqdLockType>;
enum TqdQueryResultType : std::uint8_t { rqrEntity, rqrLink };
enum TqdTagType : std::uint8_t { ttString, ttNumeric, ttDateTime, ttInvalid };
// Passed as a set to ReadEntityLinkCount and ReadEntityLinks to choose which of an entity's links
// are wanted.
enum TqdEntityLinkType : std::uint8_t { elEntityA, elEntityB, elGeneric, elParent, elChild };
using TqdEntityLinkTypes = Rtl::TSet<TqdEntityLinkType>;
// ArchiveActionToStr depends on this order: aaCreate is 0 and aaInvalid is 3.
enum TqdArchiveAction : std::uint8_t { aaCreate, aaUpdate, aaDelete, aaInvalid };
// The facade creates its transport with cpIFF, and Configure accepts the matching protocol text
// "iff" and refuses other texts.
enum TqdConnectionProtocol : std::uint8_t { cpIFF };

// Used by ReadEntity and ReadEntities when the caller names no parts. A new part must be added
// here too, or those default reads will not ask for it.
inline const TqdEntityParts AllEntityParts{epID, epRevision, epType, epData};

// GetServerFeatures returns a set of these values as the transport holds it. The ordinals run from
// 0 for sfNotification to 15 for sfSharedMemoryTransfers, so a value inserted in the middle shifts
// those after it: sfEcho is 12 and would become 13.
enum TqdServerFeature : std::uint8_t {
    sfNotification, sfAMELocks, sfFatalErrors, sfArchive, sfQueryDiff, sfStatus, sfStatistics, sfAsyncXMCUpdates,
    sfRootedXMC, sfPathXMC, sfArchiveRemoval, sfCountEntityLinks, sfEcho, sfSharedMemoryTransfersOld,
    sfSessionHeartbeat, sfSharedMemoryTransfers
};
using TqdServerFeatures = Rtl::TSet<TqdServerFeature>;

// ---- Stored objects

struct IqdData : Rtl::IInterface {
    // The id identifies the interface, so a declaration copied from this one needs an id of its
    // own.
    TN_INTERFACE(IqdData, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F01}");
    virtual Intf<BaseRuntime::ItcMemoryBlock> GetAsBinary() = 0;
    virtual std::string GetAsText() = 0;
    virtual std::string GetAsXML() = 0;
    virtual TqdDataType GetDataType() = 0;
    // Decides whether a payload can serve as a change note: the archive writes refuse a note for
    // which this returns true.
    virtual bool GetIsEmpty() = 0;
    virtual bool GetIsValid() = 0;
    virtual void SetAsBinary(BaseRuntime::ItcMemoryBlock* block) = 0;
    virtual void SetAsText(const std::string& text) = 0;
    virtual void SetAsXML(const std::string& text) = 0;
    virtual void SetDataType(TqdDataType type) = 0;
    virtual void Clear() = 0;
    virtual void Reset(TqdDataType type) = 0;
    virtual void SetText(TqdDataType type, const std::string& text) = 0;
    virtual void SetBinary(TqdDataType type, BaseRuntime::ItcMemoryBlock* block) = 0;
    virtual void Assign(IqdData* other) = 0;
};

// Describes one change to a stored object: the action, the revision, the object's id and a data
// payload. Archive calls return it in their results. When a single-object archive call fails hard,
// the result holds a newly created entry, so callers get an object there and not null.
struct IqdChangeLogEntry : Rtl::IInterface {
    TN_INTERFACE(IqdChangeLogEntry, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F02}");
    virtual TqdArchiveAction GetArchiveAction() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::int64_t GetRevision() = 0;
    virtual Intf<IqdData> GetData() = 0;
    virtual std::string GetObjectID() = 0;
    // There is a getter but no setter for this time, so it cannot be changed through the
    // interface.
    virtual Intf<BaseRuntime::ItcDateTime> GetWhenArchived() = 0;
    virtual void SetArchiveAction(TqdArchiveAction action) = 0;
    virtual void SetRevision(std::int64_t revision) = 0;
    virtual void SetData(IqdData* data) = 0;
    virtual void SetObjectID(const std::string& id) = 0;
};

// The changes of one entity or link, as returned by the two ReadChangeLog calls of the archive
// interface.
struct IqdObjectChangeLog : Rtl::IInterface {
    TN_INTERFACE(IqdObjectChangeLog, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F03}");
    virtual std::int32_t GetCount() = 0;
    virtual Intf<IqdChangeLogEntry> GetItems(std::int32_t index) = 0;
    virtual void Add(IqdChangeLogEntry* entry) = 0;
};

// A default record means "not locked". The lookups return it when the server's list has no match,
// so check LockType before using the other fields.
struct TqdLock {
    TqdLockType LockType = rltInvalid;
    std::string ObjectID;
    std::string SessionID;
    // A set, so one record can carry several lock states at once, whereas a lock command takes a
    // single state per object.
    TqdLockState LockState;
};
using TqdLockList = std::vector<TqdLock>;

// The part that entities and links have in common. A read can ask for some parts of an entity and
// not others, so use the Has methods to find out whether a value is present before relying on it.
struct IqdObject : Rtl::IInterface {
    TN_INTERFACE(IqdObject, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F04}");
    virtual Intf<IqdChangeLogEntry> GetChangeLogEntry() = 0;
    virtual Intf<IqdData> GetData() = 0;
    virtual bool HasChangeLogEntry() = 0;
    virtual bool HasData() = 0;
    virtual bool HasID() = 0;
    virtual bool HasLock() = 0;
    virtual bool HasRevision() = 0;
    virtual std::string GetID() = 0;
    virtual bool GetIsValid() = 0;
    virtual TqdLock GetLock() = 0;
    virtual std::int64_t GetRevision() = 0;
    virtual void SetChangeLogEntry(IqdChangeLogEntry* entry) = 0;
    virtual void SetData(IqdData* data) = 0;
    // The facade calls this after a successful create, to put the id given by the server into the
    // caller's own object.
    virtual void SetID(const std::string& id) = 0;
    virtual void SetLock(const TqdLock& lock) = 0;
    // Set together with the id after a create, from the same result record, so that the two belong
    // to the same stored object.
    virtual void SetRevision(std::int64_t revision) = 0;
};

struct IqdEntity : IqdObject {
    TN_INTERFACE(IqdEntity, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F05}");
    virtual TqdEntityType GetEntityType() = 0;
    virtual bool HasEntityType() = 0;
    virtual void SetEntityType(TqdEntityType type) = 0;
};

// Names its two entities by id and not by reference, so a link can be built from two ids without
// reading the entities first.
struct IqdLink : IqdObject {
    TN_INTERFACE(IqdLink, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F06}");
    virtual TqdLinkType GetLinkType() = 0;
    virtual std::string GetEntityA() = 0;
    virtual std::string GetEntityB() = 0;
    virtual void SetLinkType(TqdLinkType type) = 0;
    virtual void SetEntityA(const std::string& id) = 0;
    virtual void SetEntityB(const std::string& id) = 0;
};

// A read view of a stored pair of key and value. It has no setters; a value is changed through
// UpdateCookie on the client, which takes key and value as text.
struct IqdCookie : Rtl::IInterface {
    TN_INTERFACE(IqdCookie, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F07}");
    virtual std::string GetKey() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetSessionID() = 0;
    virtual std::string GetValue() = 0;
};

// The "any" flag is kept apart from the text, so an empty text and "any" can be told from each
// other.
struct IqdTagItemEntry : Rtl::IInterface {
    TN_INTERFACE(IqdTagItemEntry, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F08}");
    virtual std::string GetValue() = 0;
    virtual bool GetIsAny() = 0;
    virtual void SetValue(const std::string& value) = 0;
    virtual void SetIsAny(bool any) = 0;
};

// One item of a tag, with separate entries for the tag name, the attribute name and the attribute
// value.
struct IqdTagItem : Rtl::IInterface {
    TN_INTERFACE(IqdTagItem, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F09}");
    // A null or unassigned variant makes that entry "any".
    virtual void Assign(const Rtl::Variant& tagName, const Rtl::Variant& attrName, const Rtl::Variant& attrValue) = 0;
    virtual Intf<IqdTagItemEntry> GetAttrName() = 0;
    virtual Intf<IqdTagItemEntry> GetAttrValue() = 0;
    virtual Intf<IqdTagItemEntry> GetTagName() = 0;
};

enum TqdTagAlignment : std::uint8_t { taAny, taRoot, taLeaf };
enum TqdTagSource : std::uint8_t { tsNode, tsAttribute };

// A container of items together with the tag's id, type, alignment, source and attribute. The
// server receives a tag as the text from GetAsXML, so a property has to be part of that text to
// reach it.
struct IqdTag : BaseRuntime::ItcContainer {
    TN_INTERFACE(IqdTag, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F0A}");
    virtual Intf<IqdTagItem> Add() = 0;
    // CreateTags calls this for the tags that are not null and sends an empty text for a null one,
    // which keeps the texts in step with the caller's list.
    virtual std::string GetAsXML() = 0;
    virtual bool GetIsValid() = 0;
    virtual Intf<IqdTagItem> GetItems(std::int32_t index) = 0;
    virtual TqdTagAlignment GetAlignment() = 0;
    virtual TqdTagType GetTagType() = 0;
    virtual std::string GetID() = 0;
    virtual std::string GetAttribute() = 0;
    virtual TqdTagSource GetSource() = 0;
    virtual std::int32_t IndexOf(IqdTagItem* item) = 0;
    virtual void SetAsXML(const std::string& text) = 0;
    virtual void SetAlignment(TqdTagAlignment alignment) = 0;
    virtual void SetTagType(TqdTagType type) = 0;
    virtual void SetID(const std::string& id) = 0;
    virtual void SetAttribute(const std::string& name) = 0;
    virtual void SetSource(TqdTagSource source) = 0;
};

// ---- Result records
struct TqdVersion {
    std::string Organisation, Facility, UnitName, Version;
};
using TqdVersions = std::vector<TqdVersion>;
// A query reports ids and not objects. ResultType tells whether ReadEntity or ReadLink is the call
// that fetches the hit.
struct TqdQueryResult {
    TqdQueryResultType ResultType = rqrEntity;
    std::string ID;
};
using TqdQueryResultList = std::vector<TqdQueryResult>;
// Record i belongs to the i-th object passed to the create call, and the new identities are
// written back on that basis. Check Error before using the id or the revision; -1 is the
// revision's unset value.
struct TqdCreateResult {
    Intf<ItcError> Error;
    std::int64_t NewRevision = -1;
    std::string NewID;
};
using TqdCreateResults = std::vector<TqdCreateResult>;
// Entity starts as null, so look at Error and at the pointer before using it.
struct TqdReadEntityResult {
    Intf<IqdEntity> Entity;
    Intf<ItcError> Error;
};
using TqdReadEntityResults = std::vector<TqdReadEntityResult>;
// Serves both for links read by their own ids and for links read from an entity.
struct TqdReadLinkResult {
    Intf<ItcError> Error;
    Intf<IqdLink> Link;
    std::string EntityID;
};
using TqdReadLinkResults = std::vector<TqdReadLinkResult>;
struct TqdReadCookieResult {
    Intf<ItcError> Error;
    Intf<IqdCookie> Cookie;
};
using TqdReadCookieResults = std::vector<TqdReadCookieResult>;
// When the call itself fails hard, UpdateEntity and UpdateLink return -1 here together with the
// call's error.
struct TqdUpdateResult {
    std::int64_t NewRevision = -1;
    Intf<ItcError> Error;
};
using TqdUpdateResults = std::vector<TqdUpdateResult>;
// The change log entry and the error belong to one object. In a list call, the call's own error is
// returned apart from these records.
struct TqdArchiveResult {
    Intf<IqdChangeLogEntry> ChangeLogEntry;
    Intf<ItcError> Error;
};
using TqdArchiveResults = std::vector<TqdArchiveResult>;
struct TqdArchivePurgeRecordResult {
    std::int64_t Revision = -1;
    Intf<ItcError> Error;
};
using TqdArchivePurgeRecordResults = std::vector<TqdArchivePurgeRecordResult>;
// Purging can involve several revisions of an object, so errors come at three levels: the call,
// the object in this record and the single revision in Records.
struct TqdArchivePurgeResult {
    TqdArchivePurgeRecordResults Records;
    Intf<ItcError> Error;
    std::string ObjectID;
};
using TqdArchivePurgeResults = std::vector<TqdArchivePurgeResult>;
using TqdErrors = std::vector<Intf<ItcError>>;
using TqdLinks = std::vector<Intf<IqdLink>>;
using TqdEntities = std::vector<Intf<IqdEntity>>;
using TqdDatas = std::vector<Intf<IqdData>>;
using TqdStrings = std::vector<std::string>;
using TqdRevisions = std::vector<std::int64_t>;
using TqdLockStateList = std::vector<TqdLockStates>;

using TqdNotifyEvent = std::function<void(const TqdNotifications&)>;
using TqdNotifyError = std::function<void(ItcError*)>;

// ---- The facade's interfaces (the legacy tag commands are in qdTagOld.h)

struct IqdClientArchive : Rtl::IInterface {
    // These writes carry a change note, unlike the operations of the same kind on IqdClient. A
    // list call needs one non-empty note for each object, in the same order. Otherwise the facade
    // answers with E_DVR_EmptyChangeLog and sends nothing.
    TN_INTERFACE(IqdClientArchive, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F10}");
    virtual void Archive_CreateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    // The single-object forms have no error parameter. A hard failure of the call is returned in
    // the record's Error.
    virtual TqdArchiveResult Archive_CreateEntity(IqdEntity* entity, IqdData* note) = 0;
    virtual TqdArchiveResult Archive_CreateLink(IqdLink* link, IqdData* note) = 0;
    virtual void Archive_CreateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_DeleteEntities(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual TqdArchiveResult Archive_DeleteEntity(const std::string& id, IqdData* note) = 0;
    virtual TqdArchiveResult Archive_DeleteLink(const std::string& id, IqdData* note) = 0;
    virtual void Archive_DeleteLinks(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    // Purges take ids without notes, so the note check of the archive writes does not apply to
    // them.
    virtual void Archive_PurgeEntityArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_PurgeLinkArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadEntity(const std::string& id, Intf<IqdEntity>& entity, std::int64_t revision, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadEntityChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadLink(const std::string& id, Intf<IqdLink>& link, std::int64_t revision, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadLinkChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) = 0;
    virtual void RemoveEntityArchive(const std::string& id, std::int64_t revision, Intf<ItcError>& error) = 0;
    // Removes several revisions of one object. The id is repeated to pair it with the revisions:
    // "a" with 3 and 5 becomes the ids "a", "a" beside 3, 5.
    virtual void RemoveEntityArchives(const std::string& id, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) = 0;
    // The two lists run in parallel, ids[i] with revisions[i], so they must have the same length.
    virtual void RemoveEntityArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void RemoveLinkArchive(const std::string& id, std::int64_t revision, Intf<ItcError>& error) = 0;
    virtual void RemoveLinkArchives(const std::string& id, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void RemoveLinkArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void Archive_UpdateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual TqdArchiveResult Archive_UpdateEntity(IqdEntity* entity, IqdData* note) = 0;
    virtual TqdArchiveResult Archive_UpdateLink(IqdLink* link, IqdData* note) = 0;
    virtual void Archive_UpdateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
};

struct IqdDevelopment : Rtl::IInterface {
    TN_INTERFACE(IqdDevelopment, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F11}");
    virtual void DecodeQuery(const std::string& query, std::string& text, Intf<ItcError>& error) = 0;
    // The facade passes this straight on to the server, without a check or question of its own.
    virtual void DestroyDatabase(Intf<ItcError>& error) = 0;
    virtual void Echo(const std::string& text, Intf<ItcError>& error) = 0;
    virtual void FetchStatistics(std::string& text, Intf<ItcError>& error) = 0;
    virtual void FetchStatus(std::string& text, Intf<ItcError>& error) = 0;
    virtual void FlushDatabase(Intf<ItcError>& error) = 0;
    // Host and port come from the transport without a request to the server. The transport is
    // created with an empty host and port -1.
    virtual std::string DevelopmentHost() = 0;
    virtual std::int32_t DevelopmentPort() = 0;
};

// Call Configure first, then SetAccount if the login needs an account, then Connect, and the
// object operations after that. Calling Configure again ends the current session, so it has to be
// followed by another Connect.
struct IqdClient : Rtl::IInterface {
    TN_INTERFACE(IqdClient, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F12}");
    // Returns another interface of the same object, so archive calls use the same connection and
    // configuration.
    virtual Intf<IqdClientArchive> GetArchive() = 0;
    virtual bool GetIgnoreNativeNotices() = 0;
    virtual bool GetIsConnected() = 0;
    virtual bool GetIsListening() = 0;
    virtual std::int32_t GetNotificationInterval() = 0;
    virtual TqdServerFeatures GetServerFeatures() = 0;
    virtual std::string GetSessionID() = 0;
    virtual void SetIgnoreNativeNotices(bool ignore) = 0;
    virtual void SetNotificationInterval(std::int32_t ms) = 0;
    // Hands the new id and revision to the caller without writing them into the entity. The
    // overload without these parameters writes them into the entity instead.
    virtual void CreateEntity(IqdEntity* entity, std::string& id, std::int64_t& revision, Intf<ItcError>& error) = 0;
    virtual void CreateEntity(IqdEntity* entity, Intf<ItcError>& error) = 0;
    virtual void DeleteEntity(const std::string& id, Intf<ItcError>& error) = 0;
    // A false result can also mean that the server gave no answer, so read error before taking the
    // entity as missing.
    virtual void EntityExists(const std::string& id, bool& exists, Intf<ItcError>& error) = 0;
    // Fetches the server's lock list and searches it, so a check costs a full listing. With no
    // error parameter, a failed listing is raised as an exception.
    virtual bool IsEntityLocked(const std::string& id) = 0;
    virtual void LockEntity(const std::string& id, Intf<ItcError>& error) = 0;
    virtual void LockEntity(const std::string& id, TqdLockStates state, Intf<ItcError>& error) = 0;
    virtual void ReadEntity(const std::string& id, Intf<IqdEntity>& entity, Intf<ItcError>& error) = 0;
    virtual void ReadEntity(const std::string& id, TqdEntityParts parts, Intf<IqdEntity>& entity, Intf<ItcError>& error) = 0;
    virtual void ReadEntityLinkCount(const std::string& id, TqdEntityLinkTypes types, std::int32_t& count, Intf<ItcError>& error) = 0;
    virtual void ReadEntityLock(const std::string& id, TqdLock& lock) = 0;
    virtual void UnlockEntity(const std::string& id, Intf<ItcError>& error) = 0;
    virtual void UnlockEntity(const std::string& id, TqdLockStates state, Intf<ItcError>& error) = 0;
    // There is no separate error for the call: when it fails hard, its error is put into the
    // result.
    virtual void UpdateEntity(IqdEntity* entity, TqdUpdateResult& result) = 0;
    virtual void CreateEntities(const TqdEntities& entities, TqdCreateResults& results, Intf<ItcError>& error) = 0;
    // Writes the new ids and revisions into the entities; Cleared is only cleared.
    virtual void CreateEntities(const TqdEntities& entities, TqdErrors& cleared, Intf<ItcError>& error) = 0;
    virtual void DeleteEntities(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void EntitiesExist(const TqdStrings& ids, std::vector<bool>& exist, Intf<ItcError>& error) = 0;
    virtual void LockEntities(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void ReadEntities(const TqdStrings& ids, TqdReadEntityResults& results, Intf<ItcError>& error) = 0;
    virtual void ReadEntities(const TqdStrings& ids, TqdEntityParts parts, TqdReadEntityResults& results, Intf<ItcError>& error) = 0;
    virtual void UnlockEntities(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void UpdateEntities(const TqdEntities& entities, TqdUpdateResults& results, Intf<ItcError>& error) = 0;
    virtual void CreateLink(IqdLink* link, std::string& id, std::int64_t& revision, Intf<ItcError>& error) = 0;
    virtual void CreateLink(IqdLink* link, Intf<ItcError>& error) = 0;
    virtual void DeleteLink(const std::string& id, Intf<ItcError>& error) = 0;
    virtual bool IsLinkLocked(const std::string& id) = 0;
    virtual void LockLink(const std::string& id, Intf<ItcError>& error) = 0;
    virtual void LockLink(const std::string& id, TqdLockStates state, Intf<ItcError>& error) = 0;
    virtual void ReadLink(const std::string& id, Intf<IqdLink>& link, Intf<ItcError>& error) = 0;
    virtual void ReadLinkLock(const std::string& id, TqdLock& lock) = 0;
    virtual void UnlockLink(const std::string& id, Intf<ItcError>& error) = 0;
    virtual void UnlockLink(const std::string& id, TqdLockStates state, Intf<ItcError>& error) = 0;
    virtual void UpdateLink(IqdLink* link, TqdUpdateResult& result) = 0;
    virtual void CreateLinks(const TqdLinks& links, TqdCreateResults& results, Intf<ItcError>& error) = 0;
    virtual void CreateLinks(const TqdLinks& links, TqdErrors& cleared, Intf<ItcError>& error) = 0;
    virtual void DeleteLinks(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void LockLinks(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void ReadEntityLinks(const std::string& id, TqdEntityLinkTypes types, TqdReadLinkResults& results, Intf<ItcError>& error) = 0;
    virtual void ReadLinks(const TqdStrings& ids, TqdReadLinkResults& results, Intf<ItcError>& error) = 0;
    virtual void UnlockLinks(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void UpdateLinks(const TqdLinks& links, TqdUpdateResults& results, Intf<ItcError>& error) = 0;
    virtual void CreateCookie(const std::string& key, const std::string& value, Intf<ItcError>& error) = 0;
    virtual void DeleteCookie(const std::string& key, Intf<ItcError>& error) = 0;
    virtual void ReadCookie(const std::string& key, Intf<IqdCookie>& cookie, Intf<ItcError>& error) = 0;
    virtual void UpdateCookie(const std::string& key, const std::string& value, Intf<ItcError>& error) = 0;
    // keys[i] goes with values[i], so both lists need the same length.
    virtual void CreateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void DeleteCookies(const TqdStrings& keys, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void DeleteSessionCookies(Intf<ItcError>& error) = 0;
    virtual void ReadAllCookies(TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void ReadAllCookiesByID(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void ReadAllSessionCookies(TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void ReadCookies(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void UpdateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void BroadcastClientNotification(const std::string& text, Intf<ItcError>& error) = 0;
    // Fetches once, on the caller's thread. Notifications go to the listener's queue and a failure
    // goes to the listener's error handler, because there is no error parameter.
    virtual void FetchNotifications() = 0;
    // The two handlers are installed after the server has accepted the request. If it does not,
    // they stay uninstalled and the reason is in error.
    virtual void NotificationListenStart(TqdNotifyEvent onNotify, TqdNotifyError onError, Intf<ItcError>& error) = 0;
    // Removes both handlers and stops the polling even when the server call fails or throws.
    virtual void NotificationListenStop(Intf<ItcError>& error) = 0;
    virtual void CreateTag(IqdTag* tag, Intf<ItcError>& error) = 0;
    virtual void CreateTags(const std::vector<Intf<IqdTag>>& tags, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void DeleteTag(const std::string& id, Intf<ItcError>& error) = 0;
    virtual void DeleteTags(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual bool IsLocked(const std::string& id) = 0;
    virtual void LockInfo(const std::string& id, TqdLock& lock) = 0;
    virtual void LockList(TqdLockList& locks, Intf<ItcError>& error) = 0;
    virtual void QueryCache(const std::string& query, TqdQueryResultList& results, bool wait, Intf<ItcError>& error) = 0;
    virtual void RebuildXMLCache(Intf<ItcError>& error) = 0;
    virtual void StartSharedMemoryTransfers(Intf<ItcError>& error) = 0;
    virtual void StopSharedMemoryTransfers(Intf<ItcError>& error) = 0;
    // Returns tags as texts, while the command of the same name in IqdLegacyCommands fills a list
    // of records.
    virtual void TagList(TqdStrings& tags, Intf<ItcError>& error) = 0;
    virtual void VersionInformation(TqdVersions& versions, Intf<ItcError>& error) = 0;
    // Needs a "dovra" element with hostname, protocol "iff" and command, which may be a port
    // number or a service name. The current connection is dropped before the text is read, so a
    // refused text leaves the client disconnected as well.
    virtual void Configure(const std::string& xml, Intf<ItcError>& error) = 0;
    // The account the login sends; kept in memory only, cleared by Disconnect and destruction.
    virtual void SetAccount(const std::string& user, const std::string& password) = 0;
    // Fails with E_DVR_BadConfiguration unless the latest Configure call succeeded.
    virtual void Connect(Intf<ItcError>& error) = 0;
    virtual void Disconnect() = 0;
    virtual void EnableHeartbeat(std::int64_t interval, Intf<ItcError>& error) = 0;
    virtual void DisableHeartbeat(Intf<ItcError>& error) = 0;
    virtual void GetHeartbeatStatus(Intf<BaseRuntime::ItcThreadedInteger>& status, Intf<ItcError>& error) = 0;
};

namespace qdUtil {
// An ordinal outside the table gives a bracketed text with the number and not an exception, so a
// bad value can still be shown in a message.
std::string ArchiveActionToStr(TqdArchiveAction value);
std::string DataTypeToStr(TqdDataType value);
std::string EntityTypeToStr(TqdEntityType value);
std::string LinkTypeToStr(TqdLinkType value);
// protocol "iff", hostname, command and, unless NotifyPort is -1, notify.
std::string BuildConfigurationXML(const std::string& host, std::int32_t commandPort, std::int32_t notifyPort);
// Raises a plain exception "UNRECOVERABLE PROTOCOL ERROR. Notify developers. Location=<location>".
[[noreturn]] void UnrecoverableProtocolFailure(const std::string& location);
// S or I.
bool Succeeded(ItcError* error);
// E or F.
bool HardFailure(ItcError* error);
} // namespace qdUtil

} // namespace BaseStore
