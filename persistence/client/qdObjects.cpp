/*
 * Builds entities and links as reference-counted objects around a common part that holds ID,
 * payload, revision, lock and archive entry. A macro gives both classes the same accessors to that
 * part, and each class adds its own type and, for links, the two ends. The factory overloads pass
 * their arguments on to a few that fill a new object through its setters, so null handling stays
 * in the setters. Presence is mostly derived from the values themselves; only the lock has a flag
 * of its own.
 */
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdArchive.h"
#include "persistence/client/qdData.h"

using namespace BaseRuntime;

namespace BaseStore {
namespace {

template <class I, class T, class... A>
Intf<I> MakeObject(A&&... args)
{
    return Intf<I>(static_cast<I*>(Rtl::New<T>(std::forward<A>(args)...)));
}

// Entry and Data start as real objects, and the setters put a new one in place of null. They are
// therefore never null, and the accessors call through them without a check.
struct TqdObjectPart {
    Intf<IqdChangeLogEntry> Entry = CoqdChangeLogEntry::CreateInstance();
    Intf<IqdData> Data = CoqdData::CreateInstance();
    bool LockPresent = false;
    std::string ID;
    TqdLock Lock;
    // The value -1 means that no revision was set, so it cannot be stored as a real one.
    std::int64_t Revision = -1;

    std::int64_t ChosenRevision() const
    {
        // An explicit revision wins over the archive entry. With Revision 7 and a valid entry at
        // 42 the result is 7; with Revision -1 it is 42; with -1 and no valid entry it stays -1.
        return Revision == -1 && Entry->GetIsValid() ? Entry->GetRevision() : Revision;
    }
    bool Valid() const
    {
        // One present piece is enough. The classes add their own conditions on type and ends.
        return Entry->GetIsValid() || Data->GetIsValid() || LockPresent || !ID.empty() || ChosenRevision() != -1;
    }
};

// The accessors are pasted into each class so that they override the methods of that class's own
// interface, which a shared base without that interface could not do. Setting an empty ID makes
// HasID false again, whereas SetLock makes HasLock true even for a default lock, and no setter
// here takes that back. The macro ends in a private section, so the code after it must name its
// own access.
#define TN_QD_OBJECT_PART                                                                                        \
public:                                                                                                          \
    Intf<IqdChangeLogEntry> GetChangeLogEntry() override { return P.Entry; }                                     \
    Intf<IqdData> GetData() override { return P.Data; }                                                          \
    bool HasChangeLogEntry() override { return P.Entry->GetIsValid(); }                                          \
    bool HasData() override { return P.Data->GetIsValid(); }                                                     \
    bool HasID() override { return !P.ID.empty(); }                                                              \
    bool HasLock() override { return P.LockPresent; }                                                            \
    bool HasRevision() override { return P.ChosenRevision() != -1; }                                             \
    std::string GetID() override { return P.ID; }                                                                \
    TqdLock GetLock() override { return P.Lock; }                                                                \
    std::int64_t GetRevision() override { return P.ChosenRevision(); }                                           \
    void SetChangeLogEntry(IqdChangeLogEntry* entry) override                                                    \
    {                                                                                                            \
        P.Entry = entry ? Intf<IqdChangeLogEntry>(entry) : CoqdChangeLogEntry::CreateInstance();                 \
    }                                                                                                            \
    void SetData(IqdData* data) override { P.Data = data ? Intf<IqdData>(data) : CoqdData::CreateInstance(); }   \
    void SetID(const std::string& id) override { P.ID = id; }                                                    \
    void SetLock(const TqdLock& lock) override                                                                   \
    {                                                                                                            \
        P.Lock = lock;                                                                                           \
        P.LockPresent = true;                                                                                    \
    }                                                                                                            \
    void SetRevision(std::int64_t revision) override { P.Revision = revision; }                                  \
    TqdObjectPart P;                                                                                             \
                                                                                                                 \
private:

class TqdEntity : public Rtl::TInterfacedObject, public IqdEntity {
    TN_CLASS(TqdEntity, Rtl::TInterfacedObject, IqdEntity, IqdObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    TN_QD_OBJECT_PART
public:
    // An entity with an ID and data but no type is still invalid.
    bool GetIsValid() override { return P.Valid() && HasEntityType(); }
    TqdEntityType GetEntityType() override { return FType; }
    bool HasEntityType() override { return FType != etInvalid; }
    void SetEntityType(TqdEntityType type) override { FType = type; }

private:
    TqdEntityType FType = etInvalid;
};

class TqdLink : public Rtl::TInterfacedObject, public IqdLink {
    TN_CLASS(TqdLink, Rtl::TInterfacedObject, IqdLink, IqdObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    TN_QD_OBJECT_PART
public:
    // Both ends are required on top of the type, so a link with only FEntityA set is invalid.
    // Whether the ends exist as entities is not checked here.
    bool GetIsValid() override { return P.Valid() && FType != ltInvalid && !FEntityA.empty() && !FEntityB.empty(); }
    TqdLinkType GetLinkType() override { return FType; }
    std::string GetEntityA() override { return FEntityA; }
    std::string GetEntityB() override { return FEntityB; }
    void SetLinkType(TqdLinkType type) override { FType = type; }
    void SetEntityA(const std::string& id) override { FEntityA = id; }
    void SetEntityB(const std::string& id) override { FEntityB = id; }

private:
    TqdLinkType FType = ltInvalid;
    std::string FEntityA, FEntityB;
};

} // namespace

Intf<IqdEntity> CoqdEntity::CreateInstance() { return MakeObject<IqdEntity, TqdEntity>(); }

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType)
{
    // No text still means a payload of the given type, so the entity has data of dataType with no
    // bytes.
    return CreateInstance(id, type, dataType, std::string());
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                           const std::string& text)
{
    auto entity = CreateInstance();
    entity->SetID(id);
    entity->SetEntityType(type);
    // The temporary payload lives until the end of this statement, and SetData takes its own
    // reference before that. No revision is set here, so it stays -1.
    entity->SetData(CoqdData::CreateInstance(dataType, text).get());
    return entity;
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                           ItcMemoryBlock* block)
{
    // The block's content takes the text route, since a payload keeps text and binary in the same
    // string. A null block gives an entity with an empty payload of dataType.
    return CreateInstance(id, type, dataType, block ? block->GetAsString() : std::string());
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                           std::int64_t revision)
{
    // The four flags say that ID, type, data and revision all count. A revision of -1 still reads
    // as not set.
    return CreateInstance(id, type, data, revision, true, true, true, true);
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                           std::int64_t revision, bool hasID, bool hasType, bool hasData,
                                           bool hasRevision)
{
    // The default lock is only a filler: the last flag is false, so it is not stored and HasLock
    // stays false.
    return CreateInstance(id, type, data, revision, TqdLock{}, hasID, hasType, hasData, hasRevision, false);
}

// The other overloads that take an IqdData end here. A value whose flag is false is ignored, and
// the field keeps the default of a new entity.
Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                           std::int64_t revision, const TqdLock& lock, bool hasID, bool hasType,
                                           bool hasData, bool hasRevision, bool hasLock)
{
    auto entity = CreateInstance();
    if (hasID)
        entity->SetID(id);
    // Skipping this leaves -1, which lets a valid archive entry supply the revision later.
    if (hasRevision)
        entity->SetRevision(revision);
    if (hasType)
        entity->SetEntityType(type);
    // A null payload with hasData set is allowed: SetData then stores a new dtNone payload.
    if (hasData)
        entity->SetData(data);
    // SetLock also marks the lock as present, so it must not be called for an absent one.
    if (hasLock)
        entity->SetLock(lock);
    return entity;
}

Intf<IqdLink> CoqdLink::CreateInstance() { return MakeObject<IqdLink, TqdLink>(); }

// Every value is set without flags. Null data becomes a dtNone payload, and a revision of -1
// leaves the link without one of its own. An empty end or ltInvalid is accepted here and shows up
// only in GetIsValid.
Intf<IqdLink> CoqdLink::CreateInstance(const std::string& id, const std::string& entityA, const std::string& entityB,
                                       TqdLinkType type, IqdData* data, std::int64_t revision)
{
    auto link = CreateInstance();
    link->SetID(id);
    link->SetEntityA(entityA);
    link->SetEntityB(entityB);
    link->SetLinkType(type);
    link->SetData(data);
    link->SetRevision(revision);
    return link;
}

Intf<IqdLink> CoqdLink::CreateInstance(const std::string& id, const std::string& entityA, const std::string& entityB,
                                       TqdLinkType type, TqdDataType dataType, const std::string& text,
                                       std::int64_t revision)
{
    // The temporary payload outlives the inner call, which keeps its own reference to it.
    return CreateInstance(id, entityA, entityB, type, CoqdData::CreateInstance(dataType, text).get(), revision);
}

} // namespace BaseStore
