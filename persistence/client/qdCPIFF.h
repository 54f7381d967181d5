/*
 * Declares the interface through which the client issues its commands, and a set of free functions
 * that turn records into chunks and chunks back into records. The writers take an object and
 * return a new chunk, leaving out what the object lacks; the readers take a chunk from a reply and
 * build a new record, apart from the change log reader, which fills an entry the caller passes in.
 * The functions keep no state between calls, so they can be tested without a transport. A chunk
 * does carry a read position, which the readers move.
 */
#pragma once
// The command codec: every operation of the client as one request chunk of the server's chunk protocol, sent
// through the transport, and the decoding of its reply into result records.

#include "persistence/client/qdCommunication.h"
#include "persistence/client/qdTagOld.h"
#include "persistence/client/qdUtil.h"

namespace BaseStore {

// The commands return nothing directly: results come back in reference parameters, and a failure
// goes in the last parameter, the error interface. A caller therefore has the per-object outcomes
// in the result list and the outcome of the command as a whole in the error, and has to look at
// both.
struct IqdCPIFF : Rtl::IInterface {
    TN_INTERFACE(IqdCPIFF, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F30}");
    virtual void Connect(Intf<ItcError>& error) = 0;
    virtual void Disconnect(Intf<ItcError>& error) = 0;
    virtual void CreateEntities(const TqdEntities& entities, TqdCreateResults& results, Intf<ItcError>& error) = 0;
    virtual void DeleteEntities(const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void EntitiesExist(const TqdStrings& ids, std::vector<bool>& results, Intf<ItcError>& error) = 0;
    virtual void LockEntities(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void ReadEntities(const TqdStrings& ids, TqdEntityParts parts, TqdReadEntityResults& results, Intf<ItcError>& error) = 0;
    virtual void UnlockEntities(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void UpdateEntities(const TqdEntities& entities, TqdUpdateResults& results, Intf<ItcError>& error) = 0;
    virtual void CreateLinks(const TqdLinks& links, TqdCreateResults& results, Intf<ItcError>& error) = 0;
    virtual void DeleteLinks(const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void LockLinks(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void ReadEntityLinks(const std::string& id, TqdEntityLinkTypes kinds, TqdReadLinkResults& results, Intf<ItcError>& error) = 0;
    virtual void CountEntityLinks(const std::string& id, TqdEntityLinkTypes kinds, std::int32_t& count, Intf<ItcError>& error) = 0;
    virtual void ReadLinks(const TqdStrings& ids, TqdReadLinkResults& results, Intf<ItcError>& error) = 0;
    virtual void UnlockLinks(const TqdStrings& ids, const TqdLockStateList& modes, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void UpdateLinks(const TqdLinks& links, TqdUpdateResults& results, Intf<ItcError>& error) = 0;
    virtual void CreateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void DeleteCookies(const TqdStrings& keys, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void ClearAllCookies(Intf<ItcError>& error) = 0;
    virtual void FetchAllCookies(TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void FetchAllCookiesByID(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void FetchSessionCookies(TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void FetchCookies(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) = 0;
    virtual void UpdateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void BroadcastClientNotification(const std::string& text, Intf<ItcError>& error) = 0;
    virtual void NotificationListenStart(Intf<ItcError>& error) = 0;
    virtual void NotificationListenStop(Intf<ItcError>& error) = 0;
    virtual void NotificationFlush(TqdNotifications& results, Intf<ItcError>& error) = 0;
    virtual void CreateTag(const TqdStrings& tags, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void CreateTagOld(const TqdTagList& tags, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void DeleteTags(const TqdStrings& ids, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void ListLocks(TqdLockList& results, Intf<ItcError>& error) = 0;
    virtual void QueryCache(const std::string& query, bool wait, TqdQueryResultList& results, Intf<ItcError>& error) = 0;
    virtual void RebuildXMLCache(Intf<ItcError>& error) = 0;
    virtual void ListTagsOld(TqdTagList& results, Intf<ItcError>& error) = 0;
    virtual void ListTags(TqdStrings& results, Intf<ItcError>& error) = 0;
    virtual void VersionInformation(TqdVersions& results, Intf<ItcError>& error) = 0;
    virtual void EnableSharedMemoryTransfers(Intf<ItcError>& error) = 0;
    virtual void DisableSharedMemoryTransfers(Intf<ItcError>& error) = 0;
    virtual void Archive_CreateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_CreateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_DeleteEntities(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_DeleteLinks(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_PurgeEntityArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_PurgeLinkArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadEntity(const std::string& id, std::int64_t revision, Intf<IqdEntity>& entity, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadEntityChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadLink(const std::string& id, std::int64_t revision, Intf<IqdLink>& link, Intf<ItcError>& error) = 0;
    virtual void Archive_ReadLinkChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) = 0;
    virtual void Archive_RemoveEntityArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void Archive_RemoveLinkArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& results, Intf<ItcError>& error) = 0;
    virtual void Archive_UpdateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void Archive_UpdateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) = 0;
    virtual void SessionHeartbeatStop(Intf<ItcError>& error) = 0;
    virtual void SessionHeartbeatStart(std::int64_t interval, Intf<ItcError>& error) = 0;
    virtual void SessionHeartbeatStatus(Intf<BaseRuntime::ItcThreadedInteger>& status, Intf<ItcError>& error) = 0;
    // ---- Development commands
    virtual void Ask_Debug(const std::string& query, std::string& text, Intf<ItcError>& error) = 0;
    virtual void DestroyDatabase(Intf<ItcError>& error) = 0;
    virtual void Echo(const std::string& text, Intf<ItcError>& error) = 0;
    virtual void FetchStatistics(std::string& xml, Intf<ItcError>& error) = 0;
    virtual void FetchStatus(std::string& xml, Intf<ItcError>& error) = 0;
    virtual void FlushDatabase(Intf<ItcError>& error) = 0;
    // The host and port getters differ from the commands above: they return their value directly
    // and have no error parameter through which to report a failure.
    virtual std::string GetHost() = 0;
    virtual std::int32_t GetPort() = 0;
};

// Hands out the codec as an interface, so callers depend on IqdCPIFF and not on the class behind
// it.
struct CoqdCPIFF {
    static Intf<IqdCPIFF> CreateInstance(IqdTCPClient* transport);
};

// The building blocks of requests and the readers of reply objects, open for tests.
namespace qdCPIFF {
// The text of a feature in the message of a missing one.
std::string FeatureText(TqdServerFeature feature);
// Null or invalid data gives a bare FORMDATA group, not a null chunk, so the result can be
// appended without a test.
Intf<ItcIFF> DataToIFF(IqdData* data);
// Null gives a bare group. A missing ID, revision, type or data is left out of the chunk and not
// written as a blank part.
Intf<ItcIFF> EntityToIFF(IqdEntity* entity);
// Both entity IDs are written even when empty, because the readers tell the two ends apart by
// position alone.
Intf<ItcIFF> LinkToIFF(IqdLink* link);
// Nil when the set is empty or holds all five kinds.
Intf<ItcIFF> LinkKindsToIFF(TqdEntityLinkTypes kinds);
// Returns a group in every case; with unusable input it stops early, so the group may hold no
// parts, or the ID without type or path.
Intf<ItcIFF> TagXMLToIFF(const std::string& xml);
// Builds the same group as TagXMLToIFF, but from an entry already taken apart. An entry that is
// not valid, or has no tag type, gives a bare group.
Intf<ItcIFF> TagEntryToIFF(const TqdTagEntry& entry);
// Readers 1 to 12.
Intf<IqdData> IFFToData(ItcIFF* chunk);
// Gives a blank entity when the chunk is not an entity group, but throws EConvertError when the
// group holds an unknown part.
Intf<IqdEntity> IFFToEntity(ItcIFF* chunk);
// As IFFToEntity, except that the revision goes into the entity's change log entry and a lock part
// counts as unknown.
Intf<IqdEntity> IFFToArchivedEntity(ItcIFF* chunk);
// Answers a malformed record with a blank link instead of an exception, unlike the entity readers.
Intf<IqdLink> IFFToLink(ItcIFF* chunk);
// The same, reading the record part by part through chunk objects (IFFToLink reads the usual record directly).
Intf<IqdLink> IFFToLinkByParts(ItcIFF* chunk);
// Keeps what it could read before the first part out of order, so a damaged record can give a
// partly filled link.
Intf<IqdLink> IFFToArchivedLink(ItcIFF* chunk);
// An unknown kind of lock gives rltInvalid, and the IDs and modes are then not read.
TqdLock IFFToLock(ItcIFF* chunk);
// Changes the caller's entry in place. A null entry or a chunk of another kind is ignored without
// an error.
void IFFToChangeLogEntry(ItcIFF* chunk, IqdChangeLogEntry* entry);
// Both key and value must be present, or the result is a blank cookie; the session ID may be
// missing.
Intf<IqdCookie> IFFToCookie(ItcIFF* chunk);
// Check Valid before using the result: the ID and type may be filled in although the path could
// not be read.
TqdTagEntry IFFToTagEntry(ItcIFF* chunk);
// The counterpart of IFFToTagEntry for FORMXDMC groups, which spread the path over several parts.
TqdTagEntry IFFToTagEntryOld(ItcIFF* chunk);
// Accepts both tag formats and returns an XML element as text, or an empty string when the chunk
// does not fit either.
std::string IFFToTagText(ItcIFF* chunk);
// A reply with fewer than four fields is accepted; the fields it lacks keep their initial values.
TqdVersion IFFToVersion(ItcIFF* chunk);
} // namespace qdCPIFF

} // namespace BaseStore
