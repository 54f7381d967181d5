#pragma once
// The chunk commands on entities and links, and what the archive commands share with them: the decoders of
// the entity, link, data and lock records that clients send, the writers of the records the server answers
// with, and the create, update and delete steps (with their notifications) that both families run.

#include "objectserver/server/haldCPI.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vantor4 {

// Chunk names of the entity, link, data, lock and archive records.
namespace cpiChunks {
inline constexpr const char* IFF_NTID = "NTID";
inline constexpr const char* IFF_LNID = "LNID";
inline constexpr const char* IFF_xREV = "xREV";
inline constexpr const char* IFF_ETYP = "ETYP";
inline constexpr const char* IFF_LTYP = "LTYP";
inline constexpr const char* IFF_DTYP = "DTYP";
inline constexpr const char* IFF_TEXT = "TEXT";
inline constexpr const char* IFF_TXTZ = "TXTZ";
inline constexpr const char* IFF_BODY = "BODY";
inline constexpr const char* IFF_BDYZ = "BDYZ";
inline constexpr const char* IFF_LOCK = "LOCK";
inline constexpr const char* IFF_ELTS = "ELTS";
inline constexpr const char* IFF_CNT = "CNT ";
inline constexpr const char* IFF_AACT = "AACT";
inline constexpr const char* IFF_AWHN = "AWHN";
inline constexpr const char* IFF_DATA = "DATA";
inline constexpr const char* IFF_FORMNTT = "FORMNTT ";
inline constexpr const char* IFF_FORMLINK = "FORMLINK";
inline constexpr const char* IFF_FORMDATA = "FORMDATA";
inline constexpr const char* IFF_FORMARCH = "FORMARCH";
inline constexpr const char* IFF_FORMERD = "FORMERD?";
inline constexpr const char* IFF_PROPERD = "PROPERD?";
inline constexpr const char* IFF_LISTLINK = "LISTLINK";
inline constexpr const char* IFF_LISTARCH = "LISTARCH";
inline constexpr const char* IFF_LISTEMSG = "LISTEMSG";
inline constexpr const char* IFF_PROPEMSG = "PROPEMSG";
} // namespace cpiChunks

// A "FORMDATA" record: "DTYP" (N, T, B or X) and, unless N, the content as "TEXT"/"BODY" or compressed as
// "TXTZ"/"BDYZ".
struct TcpiDataDecoder {
    // The chunk was a "FORMDATA" (whether or not it decoded).
    bool Present = false;
    bool Valid = false;
    // The decoded value; nil unless Valid.
    Rtl::Intf<IxdmUnboundData> Data;

    void Decode(BaseRuntime::ItcIFF* chunk);
};

// A "FORMNTT " record: "NTID", "xREV", "ETYP", then "FORMDATA"; each part may be missing.
struct TcpiEntityDecoder {
    bool Valid = false;
    bool HasIdentifier = false;
    bool HasRevision = false;
    bool HasType = false;
    std::string Identifier;
    std::int64_t Revision = 0;
    // "D" the first entity type of the store, "I" the second; nil for any other letter.
    Rtl::Intf<IxdmLEntity> EntityType;
    bool Independent = false;
    TcpiDataDecoder Data;

    // Manager gives the store's entity types.
    void Decode(BaseRuntime::ItcIFF* chunk, ItcGLOS* manager);
};

// A "FORMLINK" record: "LNID", "xREV", "LTYP", "NTID" (end A), "NTID" (end B), then "FORMDATA".
struct TcpiLinkDecoder {
    bool Valid = false;
    bool HasIdentifier = false;
    bool HasRevision = false;
    bool HasType = false;
    bool HasEndA = false;
    bool HasEndB = false;
    std::string Identifier;
    std::int64_t Revision = 0;
    // "G" the first link type of the store, "O" the second; nil for any other letter.
    Rtl::Intf<IxdmLLink> LinkType;
    bool Directional = false;
    std::string EndA;
    std::string EndB;
    TcpiDataDecoder Data;

    void Decode(BaseRuntime::ItcIFF* chunk, ItcGLOS* manager);
};

// A "LOCK" record: object kind ("E" or "L"), object ID, holder session ID, lock-type letters ("A", "M", "E").
struct TcpiLockDecoder {
    bool Valid = false;
    bool HasKind = false;
    bool HasIdentifier = false;
    bool HasOwner = false;
    // All four strings were present.
    bool Complete = false;
    TxdmObjectType Kind = otEntity;
    std::string Identifier;
    std::string Owner;
    TglosLockTypes LockTypes;

    void Decode(BaseRuntime::ItcIFF* chunk);
};

// The parts of an entity or link record that a reply holds.
enum TcpiRecordField : std::uint8_t { rfIdentifier, rfRevision, rfType, rfEnds, rfData, rfLock };
using TcpiRecordFields = Rtl::TSet<TcpiRecordField>;
inline constexpr TcpiRecordFields cpiAllFields =
    TcpiRecordFields::FromBits((1u << rfIdentifier) | (1u << rfRevision) | (1u << rfType) | (1u << rfEnds) |
                               (1u << rfData) | (1u << rfLock));

// The record writers; the archive commands build theirs from the same pieces.
namespace cpiRecords {
// The next sub-chunk of a group chunk, or nil at its end.
Rtl::Intf<BaseRuntime::ItcIFF> Next(BaseRuntime::ItcIFF* chunk);
// All data bytes of a simple chunk ("NTID", "LNID", "ELTS").
std::string ReadText(BaseRuntime::ItcIFF* chunk);
// The revision of an "xREV" chunk, cut to the store's 32 bits (the low 32 bits of the quad).
std::int32_t ReadRevision32(BaseRuntime::ItcIFF* chunk);
// A simple chunk holding Text as raw bytes.
Rtl::Intf<BaseRuntime::ItcIFF> TextChunk(const std::string& header, const std::string& text);
// "xREV": the revision as a quad.
Rtl::Intf<BaseRuntime::ItcIFF> RevisionChunk(std::int64_t revision);
// A simple chunk holding one character.
Rtl::Intf<BaseRuntime::ItcIFF> CharChunk(const std::string& header, char value);
// "D" or "I"; the character 0 without a type.
char EntityTypeLetter(IxdmLEntity* type);
// "G" or "O"; the character 0 without a type.
char LinkTypeLetter(IxdmLLink* type);
// "FORMDATA" of the value, uncompressed; no value writes the type "N".
Rtl::Intf<BaseRuntime::ItcIFF> DataRecord(IxdmImmutableData* data);
// "LOCK" of a held lock.
Rtl::Intf<BaseRuntime::ItcIFF> LockRecord(const TglosLock& lock);
// "FORMNTT " with the chosen parts; the lock only when one is held.
Rtl::Intf<BaseRuntime::ItcIFF> EntityRecord(ItcGLOS* manager, IxdmEntity* entity, TcpiRecordFields fields);
// "FORMLINK" with the chosen parts.
Rtl::Intf<BaseRuntime::ItcIFF> LinkRecord(ItcGLOS* manager, IxdmLink* link, TcpiRecordFields fields);
// The same record made part by part of chunk objects (LinkRecord writes its bytes directly).
Rtl::Intf<BaseRuntime::ItcIFF> LinkRecordByParts(ItcGLOS* manager, IxdmLink* link, TcpiRecordFields fields);
} // namespace cpiRecords

// The steps that the entity and the archive commands share. Each logs what it reports and queues its
// notifications on every listening session.
namespace cpiObjects {
// One reply per sub-chunk of Request, in order, in a new group chunk named Container. Handle answers one item;
// it sets ID as soon as it knows the item's object, so that an exception it raises is answered in the item's
// place as "UNKEXCEPTION" with that ID.
Rtl::Intf<BaseRuntime::ItcIFF> ForEachItem(
    BaseRuntime::ItcIFF* request, const std::string& container,
    const std::function<Rtl::Intf<BaseRuntime::ItcIFF>(BaseRuntime::ItcIFF* item, std::string& id)>& handle);
// Queues the record that Make builds from the session's notification factory.
void Notify(IhlvConnectionThread& thread, ItcGLOS* manager,
            const std::function<Rtl::Intf<IpirnNotification>(IpirnNotificationCommands*)>& make);
// Creates the entity of the record; on S or I Entity is the new entity and Entity Created is queued.
Rtl::Intf<BaseRuntime::ItcError> CreateEntity(IhlvConnectionThread& thread, ItcGLOS* manager,
                                             const TcpiEntityDecoder& record, IxdmUnboundData* changeNote,
                                             bool archive, Rtl::Intf<IxdmEntity>& entity);
// Creates the link of the record; an incomplete record gives the protocol error. On S, I or W with a link,
// Link Created is queued.
Rtl::Intf<BaseRuntime::ItcError> CreateLink(IhlvConnectionThread& thread, ItcGLOS* manager,
                                           const TcpiLinkDecoder& record, IxdmUnboundData* changeNote, bool archive,
                                           Rtl::Intf<IxdmLink>& link);
// Checks the revision and updates; on S or I (unchanged included) Entity is the updated entity, Entity Updated
// is queued and "ENTITYUPDATED" logged.
Rtl::Intf<BaseRuntime::ItcError> UpdateEntity(IhlvConnectionThread& thread, ItcGLOS* manager,
                                             const TcpiEntityDecoder& record, IxdmUnboundData* changeNote,
                                             bool archive, Rtl::Intf<IxdmEntity>& entity);
Rtl::Intf<BaseRuntime::ItcError> UpdateLink(IhlvConnectionThread& thread, ItcGLOS* manager,
                                           const TcpiLinkDecoder& record, IxdmUnboundData* changeNote, bool archive,
                                           Rtl::Intf<IxdmLink>& link);
// Fetches and deletes; unless the delete failed (E or F), Deleted is queued and the session's exclusive lock
// released (Unlocked queued when it was). The delete status, or the failed fetch's.
Rtl::Intf<BaseRuntime::ItcError> DeleteObject(IhlvConnectionThread& thread, ItcGLOS* manager, TxdmObjectType kind,
                                             const std::string& id, IxdmUnboundData* changeNote, bool archive);
} // namespace cpiObjects

} // namespace Vantor4
