#pragma once
// Lock-checked store objects: a session hands out its entities and links wrapped. A wrapper holds the store lease
// its object came from (the object belongs to that lease's facade, which no other thread uses meanwhile), and the
// calls that change the object pass its gate and only when the session holds the lock the change needs.

#include "objectserver/server/glosSession.h"

namespace Vantor4 {

class TglosObject : public Rtl::TInterfacedObject, public IxdmArchiveInformation, public virtual IxdmMutableObject {
    TN_CLASS(TglosObject, Rtl::TInterfacedObject, IxdmArchiveInformation, IxdmMutableObject, IxdmImmutableObject,
             IxdmImmutableData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TglosObject(TglosSession* session, Rtl::Intf<TglosStoreLease> lease, IxdmMutableObject* object,
                std::uint8_t kind);
    // Lets the store object go on its lease's facade before the lease: its last release changes that facade's
    // object cache.
    ~TglosObject() override;

    // IxdmImmutableData
    Rtl::Intf<IxdmLData> LData() override;
    Rtl::Intf<BaseRuntime::ImemReadOnly> Data() override;
    std::string Text() override;
    // IxdmArchiveInformation
    TxdmLArchiveAction ArchiveAction() override;
    TxdmObjectType ObjectType() override;
    std::int32_t Revision() override;
    Rtl::Intf<IxdmImmutableData> ChangeNote() override;
    Rtl::Intf<BaseRuntime::ItcDateTime> WhenArchived() override;
    // IxdmImmutableObject
    Rtl::Intf<IxdmArchiveInformation> ArchiveInformation() override;
    std::string UUID() override;
    // IxdmMutableObject
    void Delete(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void SetData(IxdmUnboundData* data, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                 IxdmUnboundData* changeNote) override;

    // The lock test: nil when this session holds the lock (exclusive, or mutex or exclusive); else the failure.
    Rtl::Intf<BaseRuntime::ItcError> CheckLock(bool exclusive);

protected:
    TtcGLOS* Manager() { return FSession->Manager(); }
    TglosObjectLockList& Locks();
    std::recursive_mutex& StoreMutex() { return FLease->Mutex(); }
    // A change: the gates of the IDs, the facade, the lock test (Check answers nil to pass), then the change.
    template <class Check, class Change>
    void Changing(std::vector<std::string> gates, Rtl::Intf<BaseRuntime::ItcError>& error, Check&& check,
                  Change&& change);

    Rtl::Intf<TglosStoreLease> FLease;
    Rtl::Intf<IglosSession> FSessionRef;
    TglosSession* FSession;
    Rtl::Intf<IxdmMutableObject> FObject;
    std::uint8_t FKind;
};

class TglosEntity : public TglosObject, public virtual IxdmEntity {
    TN_CLASS(TglosEntity, TglosObject, IxdmEntity)
    TN_FORWARD_IINTERFACE(TglosObject)
public:
    TglosEntity(TglosSession* session, Rtl::Intf<TglosStoreLease> lease, IxdmEntity* entity);

    Rtl::Intf<IxdmLEntity> EntityType() override;
    void SetEntityType(IxdmLEntity* entityType, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                       IxdmUnboundData* changeNote) override;
    void SetEntityTypeAndData(IxdmLEntity* entityType, IxdmUnboundData* data, Rtl::Intf<BaseRuntime::ItcError>& error,
                              IxdmUnboundData* changeNote, bool sticky) override;

private:
    Rtl::Intf<IxdmEntity> FEntity;
};

class TglosLink : public TglosObject, public virtual IxdmLink {
    TN_CLASS(TglosLink, TglosObject, IxdmLink)
    TN_FORWARD_IINTERFACE(TglosObject)
public:
    TglosLink(TglosSession* session, Rtl::Intf<TglosStoreLease> lease, IxdmLink* link);
    // Deleting a link may delete an end it leaves without links: the ends pass their gates too.
    void Delete(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error) override;

    std::string EndA() override;
    std::string EndB() override;
    Rtl::Intf<IxdmLLink> LinkType() override;
    void Relink(const std::string& endA, const std::string& endB, Rtl::Intf<BaseRuntime::ItcError>& error,
                IxdmUnboundData* changeNote, bool sticky, IxdmLLink* linkType) override;
    void RelinkWithData(const std::string& endA, const std::string& endB, Rtl::Intf<BaseRuntime::ItcError>& error,
                        IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, IxdmLLink* linkType) override;

private:
    // Nil when the update may pass.
    Rtl::Intf<BaseRuntime::ItcError> CheckRelink(bool exclusive);
    bool NeedsExclusive(const std::string& endA, const std::string& endB);

    Rtl::Intf<IxdmLink> FLink;
};

} // namespace Vantor4
