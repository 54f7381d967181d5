#pragma once
// The persistent states of stored objects: stateless singletons that decide an object's next state for each
// persistence event, take or release the store locks that go with it, or refuse the event.

#include "persistence/intZDPersistence.h"

#include <initializer_list>

namespace BaseStore {

class TPersistentState : public Rtl::TObject {
    TN_CLASS(TPersistentState, Rtl::TObject)
public:
    virtual void Deleted(IPersistenceCapable* obj) { InvalidStateChange(obj, "Deleted", ""); }
    virtual void Destroying(IPersistenceCapable* obj) {}
    virtual void Dirty(IPersistenceCapable* obj) { InvalidStateChange(obj, "Dirty", ""); }
    virtual void Loaded(IPersistenceCapable* obj) { InvalidStateChange(obj, "Loaded", ""); }
    virtual void ModifiedByAnotherUser(IPersistenceCapable* obj) {
        InvalidStateChange(obj, "ModifiedByAnotherUser", "");
    }
    virtual void Managed(IPersistenceCapable* obj) { InvalidStateChange(obj, "ManagingObject", ""); }
    virtual void PersistenceCleared(IPersistenceCapable* obj) { InvalidStateChange(obj, "PersistenceCleared", ""); }
    virtual void Saved(IPersistenceCapable* obj) { InvalidStateChange(obj, "Saved", ""); }
    virtual void Unlocked(IPersistenceCapable* obj) { InvalidStateChange(obj, "Unlocked", ""); }
    virtual void DeletedByAnotherUser(IPersistenceCapable* obj) {
        InvalidStateChange(obj, "DeletedByAnotherUser", "");
    }
    virtual void TransitionedFrom(IPersistenceCapable* obj, TPersistentState* previous) {}
    virtual void TransitioningFrom(IPersistenceCapable* obj, TPersistentState* previous) {}

    // True when the state's own class is one of the classes (exact class).
    bool InSet(std::initializer_list<Rtl::TClass> classes) const;
    // EInvalidStateChange 1805.
    [[noreturn]] void InvalidStateChange(IPersistenceCapable* obj, const std::string& event, const std::string& extra);

protected:
    // When the object has a connected manager: one unlock.
    static void Unlock(IPersistenceCapable* obj);
};

class TTransient : public TPersistentState {
    TN_CLASS(TTransient, TPersistentState)
public:
    void Managed(IPersistenceCapable* obj) override;
    void Loaded(IPersistenceCapable* obj) override;
    void Saved(IPersistenceCapable* obj) override;
    void Dirty(IPersistenceCapable* obj) override {}
    void PersistenceCleared(IPersistenceCapable* obj) override {}
    void TransitioningFrom(IPersistenceCapable* obj, TPersistentState* previous) override;
    void TransitionedFrom(IPersistenceCapable* obj, TPersistentState* previous) override;
};

class TPersistentNew : public TPersistentState {
    TN_CLASS(TPersistentNew, TPersistentState)
public:
    void Managed(IPersistenceCapable* obj) override {}
    void Saved(IPersistenceCapable* obj) override;
    void Dirty(IPersistenceCapable* obj) override {}
    void Deleted(IPersistenceCapable* obj) override;
    void PersistenceCleared(IPersistenceCapable* obj) override;
};

class TPersistentClean : public TPersistentState {
    TN_CLASS(TPersistentClean, TPersistentState)
public:
    void Managed(IPersistenceCapable* obj) override {}
    void Saved(IPersistenceCapable* obj) override {}
    void Dirty(IPersistenceCapable* obj) override;
    void Deleted(IPersistenceCapable* obj) override;
    void ModifiedByAnotherUser(IPersistenceCapable* obj) override;
    void DeletedByAnotherUser(IPersistenceCapable* obj) override;
    void PersistenceCleared(IPersistenceCapable* obj) override;
};

class TPersistentDirty : public TPersistentState {
    TN_CLASS(TPersistentDirty, TPersistentState)
public:
    void Managed(IPersistenceCapable* obj) override {}
    void Loaded(IPersistenceCapable* obj) override;
    void Saved(IPersistenceCapable* obj) override;
    void Dirty(IPersistenceCapable* obj) override {}
    void Deleted(IPersistenceCapable* obj) override;
    void PersistenceCleared(IPersistenceCapable* obj) override;
    void Destroying(IPersistenceCapable* obj) override { Unlock(obj); }
};

class TPersistentNewDeleted : public TPersistentState {
    TN_CLASS(TPersistentNewDeleted, TPersistentState)
public:
    void Deleted(IPersistenceCapable* obj) override {}
    void PersistenceCleared(IPersistenceCapable* obj) override;
};

class TPersistentDeleted : public TPersistentState {
    TN_CLASS(TPersistentDeleted, TPersistentState)
public:
    void Deleted(IPersistenceCapable* obj) override {}
    void PersistenceCleared(IPersistenceCapable* obj) override;
};

class TPersistentOutdated : public TPersistentState {
    TN_CLASS(TPersistentOutdated, TPersistentState)
public:
    void Managed(IPersistenceCapable* obj) override {}
    void Loaded(IPersistenceCapable* obj) override;
    void ModifiedByAnotherUser(IPersistenceCapable* obj) override {}
    void DeletedByAnotherUser(IPersistenceCapable* obj) override;
    void PersistenceCleared(IPersistenceCapable* obj) override;
};

class TPersistentOutdatedDeleted : public TPersistentState {
    TN_CLASS(TPersistentOutdatedDeleted, TPersistentState)
public:
    void PersistenceCleared(IPersistenceCapable* obj) override;
};

// Owns the one instance of each state.
class TStateFactory : public Rtl::TObject {
    TN_CLASS(TStateFactory, Rtl::TObject)
public:
    TPersistentClean* Clean;
    TPersistentDeleted* Deleted;
    TPersistentDirty* Dirty;
    TPersistentNew* New;
    TPersistentNewDeleted* NewDeleted;
    TTransient* Transient;
    TPersistentOutdated* Outdated;
    TPersistentOutdatedDeleted* OutdatedDeleted;

    TStateFactory();
    ~TStateFactory() override;
};

// The only factory, alive while the library is loaded.
TStateFactory* StateFactory();

} // namespace BaseStore
