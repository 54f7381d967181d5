/*
 * Wraps a store object so that reads run under the mutex of its leased facade and changes run only
 * for a session that holds the right lock. A change goes through Changing, which takes the gates
 * of the IDs concerned, then the store mutex, then briefly the manager's lock for the lock test,
 * and runs the store call last. Data changes need a mutex or exclusive lock and deletes an
 * exclusive one. Links add their ends to the gates and need an exclusive lock when an end really
 * moves.
 */
#include "objectserver/server/glosObject.h"

#include "objectserver/server/glosError.h"

using namespace BaseRuntime;

namespace Vantor4 {

namespace {
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
} // namespace

TglosObject::TglosObject(TglosSession* session, Rtl::Intf<TglosStoreLease> lease, IxdmMutableObject* object,
                         std::uint8_t kind)
    : FLease(std::move(lease)), FSessionRef(static_cast<IglosSession*>(session)), FSession(session), FObject(object),
      FKind(kind)
{
}

TglosObject::~TglosObject()
{
    {
        // The inner scope frees the mutex before FLease is dropped, because the mutex belongs to
        // the lease. The derived classes' second reference to the object is gone by now, so this
        // is the wrapper's last one, and it goes under the mutex.
        std::lock_guard lock(StoreMutex());
        FObject = nullptr;
    }
    // The lease goes before the session reference: the session may hold the last reference to the manager,
    // whose pool the lease returns to.
    FLease = nullptr;
}

TglosObjectLockList& TglosObject::Locks()
{
    return FKind == glosEntityKind ? Manager()->EntityLocks() : Manager()->LinkLocks();
}

// Gates come first, then the store mutex, then the manager's lock, the same order the session's
// operations use; another order could deadlock with them. A failed check puts its record in error
// and the change does not run. After a passed check, error is left for the change to fill.
template <class Check, class Change>
void TglosObject::Changing(std::vector<std::string> gates, Rtl::Intf<ItcError>& error, Check&& check, Change&& change)
{
    TglosObjectGates::THold hold(Manager()->Gates(), gates);
    std::lock_guard store(StoreMutex());
    Rtl::Intf<ItcError> failure;
    {
        // CheckLock, CheckRelink and the session's GetID take this lock again on the same thread,
        // so it must stay a recursive one. It is freed before the store call, which may be slow.
        std::lock_guard lock(Manager()->Lock());
        failure = check();
    }
    if (failure) {
        error = failure;
        return;
    }
    // The lock decision stands while the change runs: unlocking waits for the gate.
    change();
}

// Reads the ID straight from FObject, so the caller holds the store mutex, as Changing does. With
// exclusive false, a mutex or an exclusive lock will do. Example: session A holds the mutex lock;
// CheckLock(false) gives nil for A, and CheckLock(true) gives E_GLOS_NoExclusiveLock.
Rtl::Intf<ItcError> TglosObject::CheckLock(bool exclusive)
{
    const std::string id = FObject->UUID();
    const TerrGlos locked = FKind == glosEntityKind ? E_GLOS_EntityIsLocked : E_GLOS_LinkIsLocked;
    std::lock_guard guard(Manager()->Lock());
    TglosLockEntry* entry = Locks().Find(id);
    // An object without an entry reads as an empty set, so the tests below return before entry is
    // dereferenced.
    const TglosLockTypes types = entry ? entry->LockTypes() : TglosLockTypes{};
    std::string holder;
    if (exclusive) {
        if (!types.Contains(ltExclusive))
            return CoglosError::CreateInstance(E_GLOS_NoExclusiveLock, "", id);
        holder = entry->ExclusiveHolder();
    } else {
        if (!types.Contains(ltExclusive) && !types.Contains(ltMutex))
            return CoglosError::CreateInstance(E_GLOS_NoMutexLock, "", id);
        holder = types.Contains(ltExclusive) ? entry->ExclusiveHolder() : entry->MutexHolder();
    }
    // The right kind of lock exists but belongs to another session: the answer is the "is locked"
    // code with that session named, not the "no lock" one.
    if (holder != FSession->GetID())
        return CoglosError::CreateInstance(locked, "locking session =" + Quoted(holder), id);
    return nullptr;
}

// The plain reads need no gate and no lock, but wrappers made from one lease share its facade, so
// they take its mutex.
Rtl::Intf<IxdmLData> TglosObject::LData()
{
    std::lock_guard lock(StoreMutex());
    return FObject->LData();
}
Rtl::Intf<ImemReadOnly> TglosObject::Data()
{
    std::lock_guard lock(StoreMutex());
    return FObject->Data();
}
std::string TglosObject::Text()
{
    std::lock_guard lock(StoreMutex());
    return FObject->Text();
}
TxdmLArchiveAction TglosObject::ArchiveAction()
{
    std::lock_guard lock(StoreMutex());
    // The result is used without a test, so a wrapped object must support IxdmArchiveInformation.
    // The same holds for the other archive reads below.
    return Rtl::Supports<IxdmArchiveInformation>(FObject.get())->ArchiveAction();
}
TxdmObjectType TglosObject::ObjectType()
{
    std::lock_guard lock(StoreMutex());
    return Rtl::Supports<IxdmArchiveInformation>(FObject.get())->ObjectType();
}
std::int32_t TglosObject::Revision()
{
    std::lock_guard lock(StoreMutex());
    return FObject->Revision();
}
Rtl::Intf<IxdmImmutableData> TglosObject::ChangeNote()
{
    std::lock_guard lock(StoreMutex());
    return Rtl::Supports<IxdmArchiveInformation>(FObject.get())->ChangeNote();
}
Rtl::Intf<ItcDateTime> TglosObject::WhenArchived()
{
    std::lock_guard lock(StoreMutex());
    return Rtl::Supports<IxdmArchiveInformation>(FObject.get())->WhenArchived();
}
Rtl::Intf<IxdmArchiveInformation> TglosObject::ArchiveInformation()
{
    std::lock_guard lock(StoreMutex());
    return FObject->ArchiveInformation();
}
std::string TglosObject::UUID()
{
    std::lock_guard lock(StoreMutex());
    return FObject->UUID();
}

void TglosObject::Delete(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<ItcError>& error)
{
    Changing({UUID()}, error, [&] { return CheckLock(true); },
             [&] { FObject->Delete(archive, changeNote, error); });
}

// Unlike Delete, this passes with a mutex lock, which other sessions' advisory locks may stand
// beside.
void TglosObject::SetData(IxdmUnboundData* data, bool sticky, Rtl::Intf<ItcError>& error, IxdmUnboundData* changeNote)
{
    Changing({UUID()}, error, [&] { return CheckLock(false); },
             [&] { FObject->SetData(data, sticky, error, changeNote); });
}

// ---- Entities

TglosEntity::TglosEntity(TglosSession* session, Rtl::Intf<TglosStoreLease> lease, IxdmEntity* entity)
    : TglosObject(session, std::move(lease), entity, glosEntityKind), FEntity(entity)
{
}

Rtl::Intf<IxdmLEntity> TglosEntity::EntityType()
{
    std::lock_guard lock(StoreMutex());
    return FEntity->EntityType();
}

void TglosEntity::SetEntityType(IxdmLEntity* entityType, bool sticky, Rtl::Intf<ItcError>& error,
                                IxdmUnboundData* changeNote)
{
    Changing({UUID()}, error, [&] { return CheckLock(false); },
             [&] { FEntity->SetEntityType(entityType, sticky, error, changeNote); });
}

// Type and data go to the store in one call under one lock test, so no other gated change of this
// entity comes between them.
void TglosEntity::SetEntityTypeAndData(IxdmLEntity* entityType, IxdmUnboundData* data, Rtl::Intf<ItcError>& error,
                                       IxdmUnboundData* changeNote, bool sticky)
{
    Changing({UUID()}, error, [&] { return CheckLock(false); },
             [&] { FEntity->SetEntityTypeAndData(entityType, data, error, changeNote, sticky); });
}

// ---- Links

TglosLink::TglosLink(TglosSession* session, Rtl::Intf<TglosStoreLease> lease, IxdmLink* link)
    : TglosObject(session, std::move(lease), link, glosLinkKind), FLink(link)
{
}

std::string TglosLink::EndA()
{
    std::lock_guard lock(StoreMutex());
    return FLink->EndA();
}
std::string TglosLink::EndB()
{
    std::lock_guard lock(StoreMutex());
    return FLink->EndB();
}
Rtl::Intf<IxdmLLink> TglosLink::LinkType()
{
    std::lock_guard lock(StoreMutex());
    return FLink->LinkType();
}

// An empty end means "leave as it is". With current ends A and B, ("", "B") moves nothing and
// gives false, while ("C", "") moves the first end and gives true.
bool TglosLink::NeedsExclusive(const std::string& endA, const std::string& endB)
{
    // The current ends are read before the test takes the lock.
    const std::string currentA = EndA();
    const std::string currentB = EndB();
    return (!endA.empty() && endA != currentA) || (!endB.empty() && endB != currentB);
}

// Exclusive says whether an end moves. If not, a mutex or exclusive lock passes; if so, just an
// exclusive one. A lock of the right kind held by another session gives E_GLOS_LinkIsLocked with
// its holder.
Rtl::Intf<ItcError> TglosLink::CheckRelink(bool exclusive)
{
    const std::string id = FLink->UUID();
    std::lock_guard guard(Manager()->Lock());
    TglosLockEntry* entry = Locks().Find(id);
    if (!entry)
        return CoglosError::CreateInstance(exclusive ? E_GLOS_NoExclusiveLock : E_GLOS_NoMutexLock, "", id);
    const TglosLockTypes types = entry->LockTypes();
    if (!exclusive && !types.Contains(ltMutex) && !types.Contains(ltExclusive))
        return CoglosError::CreateInstance(E_GLOS_NoMutexLock, "", id);
    // An exclusive lock stands alone in its entry, so its holder is asked first; the mutex holder
    // counts just when no exclusive lock is there.
    if (!exclusive || types.Contains(ltExclusive)) {
        const std::string holder = types.Contains(ltExclusive) ? entry->ExclusiveHolder() : entry->MutexHolder();
        if (holder != FSession->GetID())
            return CoglosError::CreateInstance(E_GLOS_LinkIsLocked, "locking session =" + Quoted(holder), id);
        return nullptr;
    }
    // Reached when an end moves and the entry has no exclusive lock, for example when this session
    // holds just the mutex lock.
    return CoglosError::CreateInstance(E_GLOS_NoExclusiveLock, "", id);
}

void TglosLink::Delete(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<ItcError>& error)
{
    Changing({UUID(), EndA(), EndB()}, error, [&] { return CheckLock(true); },
             [&] { FObject->Delete(archive, changeNote, error); });
}

// Old and new ends are gated along with the link, so the list may hold the same ID twice and empty
// strings for ends that stay.
void TglosLink::Relink(const std::string& endA, const std::string& endB, Rtl::Intf<ItcError>& error,
                       IxdmUnboundData* changeNote, bool sticky, IxdmLLink* linkType)
{
    const bool exclusive = NeedsExclusive(endA, endB);
    Changing({UUID(), EndA(), EndB(), endA, endB}, error, [&] { return CheckRelink(exclusive); },
             [&] { FLink->Relink(endA, endB, error, changeNote, sticky, linkType); });
}

// Follows the same gates and lock rule as Relink; new data does not raise the lock needed.
void TglosLink::RelinkWithData(const std::string& endA, const std::string& endB, Rtl::Intf<ItcError>& error,
                               IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, IxdmLLink* linkType)
{
    const bool exclusive = NeedsExclusive(endA, endB);
    Changing({UUID(), EndA(), EndB(), endA, endB}, error, [&] { return CheckRelink(exclusive); },
             [&] { FLink->RelinkWithData(endA, endB, error, changeNote, sticky, data, linkType); });
}

} // namespace Vantor4
