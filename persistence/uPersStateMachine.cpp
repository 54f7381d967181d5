#include "persistence/uPersStateMachine.h"

#include "platform/core/Format.h"

using namespace BaseRuntime;

namespace BaseStore {

using namespace intZDPersistence;

bool TPersistentState::InSet(std::initializer_list<Rtl::TClass> classes) const {
    for (Rtl::TClass c : classes)
        if (&ClassType() == c) return true;
    return false;
}

void TPersistentState::InvalidStateChange(IPersistenceCapable* obj, const std::string& event,
                                          const std::string& extra) {
    throw EInvalidStateChange(NelkoFmt, "Invalid state change from %s as a result of invoking %s! %s",
                              {std::string(ClassName()), event, extra}, 1805, NelkoES_Warning);
}

void TPersistentState::Unlock(IPersistenceCapable* obj) {
    Rtl::Intf<IPersistenceMgr> mgr = obj->GetPersistenceMgr();
    if (mgr && mgr->GetConnected()) mgr->UnlockObject(obj);
}

// ---- Transient

void TTransient::Managed(IPersistenceCapable* obj) { obj->Transition(StateFactory()->New); }
void TTransient::Loaded(IPersistenceCapable* obj) { obj->Transition(StateFactory()->Clean); }
void TTransient::Saved(IPersistenceCapable* obj) { obj->Transition(StateFactory()->Clean); }

void TTransient::TransitioningFrom(IPersistenceCapable* obj, TPersistentState* previous) {
    if (!previous || !previous->InSet({&TPersistentClean::StaticClass(), &TPersistentDeleted::StaticClass(),
                                       &TPersistentDirty::StaticClass(), &TPersistentOutdated::StaticClass(),
                                       &TPersistentOutdatedDeleted::StaticClass()}))
        return;
    Rtl::Intf<IPersistenceMgr> mgr = obj->GetPersistenceMgr();
    if (!mgr || !mgr->GetConnected()) return;
    Rtl::Intf<ILockInfo> info = mgr->GetLockInfo(obj);
    if (!info) return;
    // The adapter updates this same lock-info object on every unlock.
    while (info->GetLockCount() > 0) mgr->UnlockObject(obj);
}

void TTransient::TransitionedFrom(IPersistenceCapable* obj, TPersistentState* previous) { obj->ClearPersistent(); }

// ---- New

void TPersistentNew::Saved(IPersistenceCapable* obj) { obj->Transition(StateFactory()->Clean); }
void TPersistentNew::Deleted(IPersistenceCapable* obj) { obj->Transition(StateFactory()->NewDeleted); }
void TPersistentNew::PersistenceCleared(IPersistenceCapable* obj) { obj->Transition(StateFactory()->Transient); }

// ---- Clean

void TPersistentClean::Dirty(IPersistenceCapable* obj) {
    Rtl::Intf<IPersistenceMgr> mgr = obj->GetPersistenceMgr();
    if (!mgr)
        throw EPersistenceMgr(NelkoFmt, "No PersistenceMgr assigned in %s.Dirty", {std::string(ClassName())}, 1810,
                              NelkoES_Warning);
    if (mgr->GetConnected()) {
        Rtl::Intf<ILockInfo> info = mgr->GetLockInfo(obj);
        TLockStateSet locks = LockInfoToLockStateSet(info.get());
        if (locks.Contains(lsOtherWrite) || locks.Contains(lsOtherExclusive))
            InvalidStateChange(obj, "Dirty",
                               Core::Format("Object is locked by user %s!", {info ? info->GetUsername() : ""}));
        mgr->LockObject(obj, lmWrite);
    }
    obj->Transition(StateFactory()->Dirty);
}

void TPersistentClean::Deleted(IPersistenceCapable* obj) { obj->Transition(StateFactory()->Deleted); }
void TPersistentClean::ModifiedByAnotherUser(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->Outdated);
}
void TPersistentClean::DeletedByAnotherUser(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->OutdatedDeleted);
}
void TPersistentClean::PersistenceCleared(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->Transient);
}

// ---- Dirty: every way out releases the write lock first.

void TPersistentDirty::Loaded(IPersistenceCapable* obj) {
    Unlock(obj);
    obj->Transition(StateFactory()->Clean);
}
void TPersistentDirty::Saved(IPersistenceCapable* obj) {
    Unlock(obj);
    obj->Transition(StateFactory()->Clean);
}
void TPersistentDirty::Deleted(IPersistenceCapable* obj) {
    Unlock(obj);
    obj->Transition(StateFactory()->Deleted);
}
void TPersistentDirty::PersistenceCleared(IPersistenceCapable* obj) {
    Unlock(obj);
    obj->Transition(StateFactory()->Transient);
}

void TPersistentNewDeleted::PersistenceCleared(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->Transient);
}
void TPersistentDeleted::PersistenceCleared(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->Transient);
}

void TPersistentOutdated::Loaded(IPersistenceCapable* obj) { obj->Transition(StateFactory()->Clean); }
void TPersistentOutdated::DeletedByAnotherUser(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->OutdatedDeleted);
}
void TPersistentOutdated::PersistenceCleared(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->Transient);
}
void TPersistentOutdatedDeleted::PersistenceCleared(IPersistenceCapable* obj) {
    obj->Transition(StateFactory()->Transient);
}

// ---- Factory

TStateFactory::TStateFactory()
    : Clean(Rtl::New<TPersistentClean>()), Deleted(Rtl::New<TPersistentDeleted>()),
      Dirty(Rtl::New<TPersistentDirty>()), New(Rtl::New<TPersistentNew>()),
      NewDeleted(Rtl::New<TPersistentNewDeleted>()), Transient(Rtl::New<TTransient>()),
      Outdated(Rtl::New<TPersistentOutdated>()), OutdatedDeleted(Rtl::New<TPersistentOutdatedDeleted>()) {}

TStateFactory::~TStateFactory() {
    Rtl::FreeAndNil(Clean);
    Rtl::FreeAndNil(Deleted);
    Rtl::FreeAndNil(Dirty);
    Rtl::FreeAndNil(New);
    Rtl::FreeAndNil(NewDeleted);
    Rtl::FreeAndNil(Transient);
    Rtl::FreeAndNil(Outdated);
    Rtl::FreeAndNil(OutdatedDeleted);
}

TStateFactory* StateFactory() {
    // Made when the library loads (first use), freed when it unloads.
    static TStateFactory factory;
    return &factory;
}

} // namespace BaseStore
