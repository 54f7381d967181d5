#pragma once
// The entities and links handed to callers, and the two factories that make, fetch and cache them.
//
// A live object wraps one persistence object (xdpObject.h) and lives while a caller holds it. Each factory
// keeps the objects callers hold in an open-object cache, without holding a reference, so that one identifier
// has at most one live object: an object enters the cache when it is created or fetched and leaves it
// (detached) when its last reference goes or it reports its deletion. The link factory also lists, counts and
// fetches the links of an entity by a set of criteria.
//
// Not thread-safe: the store's callers serialise every use.

#include "objectserver/store/tcInterfacedChild.h"
#include "objectserver/store/xdmUtil.h"
#include "objectserver/store/xdpArchive.h"
#include "objectserver/store/xdpOP.h"
#include "objectserver/store/xdpObject.h"

#include "foundation/util/containers/tcHash.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantor4 {

class TxdmObject;
class TxdmCustomDatabaseStore;
namespace xdmLinkRows {
struct TLinkRow;
struct TPrefetchedData;
} // namespace xdmLinkRows

// The events a live object reports: 1 updated, 2 deleted.
enum TxdmObjectEvent : std::uint8_t { oeUpdated = 1, oeDeleted = 2 };
using TxdmObjectChangeEvent = Rtl::TMethod<void(TxdmObject* sender, std::uint8_t event)>;

class TxdmObject : public TtcInterfacedChild,
                   public IxdmArchiveInformation,
                   public virtual IxdmMutableObject {
    TN_CLASS(TxdmObject, TtcInterfacedChild, IxdmArchiveInformation, IxdmMutableObject, IxdmImmutableObject,
             IxdmImmutableData)
    TN_FORWARD_IINTERFACE(TtcInterfacedChild)
public:
    // Takes the persistence object over and frees it with itself.
    explicit TxdmObject(TxdpObject* persistence);
    ~TxdmObject() override;

    // IxdmArchiveInformation: the record of the current revision, read on first use.
    TxdmLArchiveAction ArchiveAction() override;
    TxdmObjectType ObjectType() override { return FPersistence->ObjectType(); }
    std::int32_t Revision() override { return FPersistence->Revision(); }
    Rtl::Intf<IxdmImmutableData> ChangeNote() override;
    Rtl::Intf<BaseRuntime::ItcDateTime> WhenArchived() override;
    // IxdmImmutableData: the content, read now (a failed read gives an empty value).
    Rtl::Intf<IxdmLData> LData() override;
    Rtl::Intf<BaseRuntime::ImemReadOnly> Data() override;
    std::string Text() override;
    // IxdmImmutableObject
    Rtl::Intf<IxdmArchiveInformation> ArchiveInformation() override;
    // The identifier kept while a delete runs, else the persistence object's.
    std::string UUID() override;

    TxdpObject* Persistence() const { return FPersistence; }
    // Clears both callbacks; the object is no longer the factory's.
    void Detach();
    bool IsDetached() const { return FDetached; }
    TxdmObjectChangeEvent OnChange;
    // The key under which the factory caches the object.
    std::string CacheKey;

protected:
    void Changed(std::uint8_t event);
    Rtl::Intf<IxdmUnboundData> ReadValue();

    TxdpObject* FPersistence;
    std::string FDeletingId;
    bool FDetached = false;
};

class TxdmEntity : public TxdmObject, public virtual IxdmEntity {
    TN_CLASS(TxdmEntity, TxdmObject, IxdmEntity)
    TN_FORWARD_IINTERFACE(TxdmObject)
public:
    explicit TxdmEntity(TxdpEntity* persistence) : TxdmObject(persistence) {}
    TxdpEntity* Entity() const { return static_cast<TxdpEntity*>(FPersistence); }

    // IxdmMutableObject
    void Delete(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void SetData(IxdmUnboundData* data, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                 IxdmUnboundData* changeNote) override;
    // IxdmEntity
    Rtl::Intf<IxdmLEntity> EntityType() override { return Entity()->EntityType(); }
    void SetEntityType(IxdmLEntity* entityType, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                       IxdmUnboundData* changeNote) override;
    void SetEntityTypeAndData(IxdmLEntity* entityType, IxdmUnboundData* data,
                              Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote,
                              bool sticky) override;
};

class TxdmLink : public TxdmObject, public virtual IxdmLink {
    TN_CLASS(TxdmLink, TxdmObject, IxdmLink)
    TN_FORWARD_IINTERFACE(TxdmObject)
public:
    explicit TxdmLink(TxdpLink* persistence) : TxdmObject(persistence) {}
    TxdpLink* Link() const { return static_cast<TxdpLink*>(FPersistence); }

    // IxdmMutableObject
    void Delete(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void SetData(IxdmUnboundData* data, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                 IxdmUnboundData* changeNote) override;
    // IxdmLink
    std::string EndA() override { return Link()->EndA(); }
    std::string EndB() override { return Link()->EndB(); }
    Rtl::Intf<IxdmLLink> LinkType() override { return Link()->LinkType(); }
    void Relink(const std::string& endA, const std::string& endB, Rtl::Intf<BaseRuntime::ItcError>& error,
                IxdmUnboundData* changeNote, bool sticky, IxdmLLink* linkType) override;
    void RelinkWithData(const std::string& endA, const std::string& endB,
                        Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote, bool sticky,
                        IxdmUnboundData* data, IxdmLLink* linkType) override;
};

// ---- Factories

class TxdmCustomObjectFactory : public Rtl::TInterfacedObject, public virtual IxdmCustomObjectFactory {
    TN_CLASS(TxdmCustomObjectFactory, Rtl::TInterfacedObject, IxdmCustomObjectFactory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdmCustomObjectFactory(TxdmObjectType objectType, IxdpCustomOperationalParameters* parameters,
                            IxdpDataOperationalParameters* dataParameters);
    // The objects still open are detached and go when their last reference does.
    ~TxdmCustomObjectFactory() override;

    void ChangeLog(const std::string& id, Rtl::Intf<BaseRuntime::ItcInterfaceContainer>& list,
                   Rtl::Intf<BaseRuntime::ItcError>& error) override;
    bool Exists(const std::string& id) override;
    void RemoveAllArchives(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void RemoveArchive(const std::string& id, std::int32_t revision,
                       Rtl::Intf<BaseRuntime::ItcError>& error) override;

    // How many objects are open.
    std::int32_t OpenCount();
    // Whether an object is open under the identifier (as spelled).
    bool IsOpenObject(const std::string& id) { return Cached(id) != nullptr; }

protected:
    // Loads the row into a temporary persistence object: the load's record.
    virtual Rtl::Intf<BaseRuntime::ItcError> LoadTemporary(const std::string& id) = 0;
    TxdmObject* Cached(const std::string& id);
    // Caches the object under its identifier and sets its callbacks.
    void Cache(TxdmObject* object);
    // A live object that did not come into use: detached, it goes with its last reference.
    static void Drop(TxdmObject* object);
    bool IsOpen(const std::string& id, std::int32_t& revision);
    ItcDatabase* Db();

    // What the entity and the link factory do alike, over a kind TKind that names the live class (Live, over
    // Persistence), its interface and the record of an open object handed out (xdmObjects.cpp). Step creates or
    // loads the new persistence object's row.
    template <class TKind, class TStep>
    void OpenLive(Rtl::Intf<typename TKind::Interface>& object, typename TKind::Parameters* parameters,
                  const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error, TStep step);
    // The open object when there is one (under the identifier as spelled or as stored), else a new one loaded.
    template <class TKind>
    void FetchLive(Rtl::Intf<typename TKind::Interface>& object, typename TKind::Parameters* parameters,
                   const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error);
    template <class TKind>
    static Rtl::Intf<BaseRuntime::ItcError> LoadTemporaryOf(typename TKind::Parameters* parameters,
                                                           const std::string& id);

    TxdmObjectType FObjectType;
    Rtl::Intf<IxdpCustomOperationalParameters> FParameters;
    Rtl::Intf<IxdpDataOperationalParameters> FDataParameters;
    Rtl::Intf<IxdpArchiveFactory> FArchiveFactory;

private:
    void ObjectReleased(Rtl::TObject* sender);
    void ObjectChanged(TxdmObject* sender, std::uint8_t event);
    void Uncache(TxdmObject* object);

    Rtl::Intf<BaseRuntime::ItcObjectHash> FCache; // identifier -> live object, not owned
};

class TxdmEntityFactory : public TxdmCustomObjectFactory, public virtual IxdmEntityFactory {
    TN_CLASS(TxdmEntityFactory, TxdmCustomObjectFactory, IxdmEntityFactory)
    TN_FORWARD_IINTERFACE(TxdmCustomObjectFactory)
public:
    explicit TxdmEntityFactory(IxdpEntityOperationalParameters* parameters);

    void Create(Rtl::Intf<IxdmEntity>& entity, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error,
                IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool independent) override;
    void FetchRevision(Rtl::Intf<IxdmArchiveEntity>& entity, const std::string& id,
                       Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) override;
    void Fetch(Rtl::Intf<IxdmEntity>& entity, const std::string& id,
               Rtl::Intf<BaseRuntime::ItcError>& error) override;

protected:
    Rtl::Intf<BaseRuntime::ItcError> LoadTemporary(const std::string& id) override;

private:
    Rtl::Intf<IxdpEntityOperationalParameters> FEntityParameters;
};

class TxdmLinkFactory : public TxdmCustomObjectFactory, public virtual IxdmLinkFactory {
    TN_CLASS(TxdmLinkFactory, TxdmCustomObjectFactory, IxdmLinkFactory)
    TN_FORWARD_IINTERFACE(TxdmCustomObjectFactory)
public:
    explicit TxdmLinkFactory(IxdpLinkOperationalParameters* parameters);

    void Create(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error,
                IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool directional,
                const std::string& endB, const std::string& endA) override;
    bool HasLinks(const std::string& entityId) override;
    void ListLinks(std::vector<std::string>& ids, const std::string& entityId,
                   Rtl::Intf<BaseRuntime::ItcError>& error, TxdmFetchEntityLinkCriteria criteria) override;
    void FetchLinks(TxdmLinkArray& links, const std::string& entityId,
                    Rtl::Intf<BaseRuntime::ItcError>& error, TxdmFetchEntityLinkCriteria criteria) override;
    void CountLinks(std::int32_t& count, const std::string& entityId, Rtl::Intf<BaseRuntime::ItcError>& error,
                    TxdmFetchEntityLinkCriteria criteria) override;
    void FetchRevision(Rtl::Intf<IxdmArchiveLink>& link, const std::string& id,
                       Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) override;
    void Fetch(Rtl::Intf<IxdmLink>& link, const std::string& id,
               Rtl::Intf<BaseRuntime::ItcError>& error) override;

    // The batch size of FetchLinks: identifiers per statement. The engine tests a row against an identifier list
    // one entry after another, so a statement costs rows times list length: short lists keep that small. Below
    // about 20 the statements' own cost outweighs what shorter lists save (a folder of 1,000 entries loads in
    // about four fifths of the time it takes with lists of 100).
    static constexpr std::size_t FetchBatchSize = 20;
    // How many batch statements FetchLinks ran since the factory was made (for tests and diagnostics).
    std::int32_t BatchStatements() const { return FBatchStatements; }
    // How many batches of FetchLinks prefetched their links' data (one statement each).
    std::int32_t DataPrefetches() const { return FDataPrefetches; }

protected:
    Rtl::Intf<BaseRuntime::ItcError> LoadTemporary(const std::string& id) override;

private:
    // Code 32 when the entity does not exist.
    bool CheckEntity(const std::string& entityId, Rtl::Intf<BaseRuntime::ItcError>& error);
    // The condition of the criteria on the link table (columns after `prefix`) with its parameters added, or
    // empty for the sets that are tested row by row.
    std::string WhereOf(TxdmFetchEntityLinkCriteria criteria, const std::string& prefix, const std::string& entityId,
                        TtcNames& names, TtcValues& values);
    // FetchLinks in one statement where it can (the links of one end, contents in the same database): false
    // when it cannot, and nothing is done.
    bool FetchAtOnce(TxdmLinkArray& links, const std::string& entityId, Rtl::Intf<BaseRuntime::ItcError>& error,
                     TxdmFetchEntityLinkCriteria criteria);
    // The links of one end with their data, by one statement; with the entity's row (withEntity) it tells
    // whether the entity exists (no links read when it does not), and gives no answer when the statement
    // fails.
    std::optional<bool> ReadLinksOfEnd(TxdmLinkArray& links, const std::string& entityId,
                                       TxdmFetchEntityLinkCriteria criteria,
                                       TxdmCustomDatabaseStore& databaseStore, bool withEntity);
    // The link columns of the current record, unless the link is open already.
    void TakeLinkRow(ItcQuery* q, xdmLinkRows::TLinkRow& row);
    // The links of the rows in their order: open ones as they are, others made from their rows and data.
    void HandOut(const std::vector<xdmLinkRows::TLinkRow>& rows, const xdmLinkRows::TPrefetchedData& prefetched,
                 TxdmLinkArray& links);
    // The listing of the criteria: identifiers, or only their number (count form where the statement allows).
    void Select(const std::string& entityId, TxdmFetchEntityLinkCriteria criteria, bool countOnly,
                std::vector<std::string>& ids, std::int32_t& count);

    Rtl::Intf<IxdpLinkOperationalParameters> FLinkParameters;
    std::int32_t FBatchStatements = 0;
    std::int32_t FDataPrefetches = 0;
};

struct CoxdmEntityFactory {
    // Raises ExdmError code 26 without parameters.
    static Rtl::Intf<IxdmEntityFactory> CreateInstance(IxdpEntityOperationalParameters* parameters);
};
struct CoxdmLinkFactory {
    static Rtl::Intf<IxdmLinkFactory> CreateInstance(IxdpLinkOperationalParameters* parameters);
};

} // namespace Vantor4
