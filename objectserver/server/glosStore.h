#pragma once
// How the session manager reaches its store from many threads at once.
//
// A store call runs on a lease: one facade of the store (its own database attachment, transactions and object
// cache) that no other thread uses while the lease lives. Leases come from a pool of worker facades that grows
// with the number of threads calling at the same time, so database round trips of different sessions overlap.
// The objects a lease's facade made live only as long as their lease (wrappers hold it), so a facade comes back
// to the pool with an empty object cache and never hands out an object read before another worker's change.
//
// Writes to one object, and the lock decisions they depend on, pass its gate: one of a fixed set of re-entrant
// mutexes chosen by the object's ID. Gates of several objects are taken together in one order.
//
// Order of locks: gates, then a facade's own mutex, then the manager's lock of its in-memory state.

#include "objectserver/store/tcXDM.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vantor4 {

class TglosStorePool;

// One facade used by one thread at a time. Re-entrant for the thread that holds it.
class TglosStoreSlot {
public:
    explicit TglosStoreSlot(Rtl::Intf<ItcXDM> store) : FStore(std::move(store)) {}
    ItcXDM* Store() const { return FStore.get(); }
    std::recursive_mutex& Mutex() { return FMutex; }

private:
    friend class TglosStorePool;
    Rtl::Intf<ItcXDM> FStore;
    std::recursive_mutex FMutex;
    std::thread::id FOwner;
    int FDepth = 0;
};

// A counted hold on one slot; the slot goes back to the pool with the last reference.
class TglosStoreLease : public Rtl::TInterfacedObject {
    TN_CLASS(TglosStoreLease, Rtl::TInterfacedObject)
public:
    TglosStoreLease(TglosStorePool* pool, TglosStoreSlot* slot) : FPool(pool), FSlot(slot) {}
    ~TglosStoreLease() override;
    ItcXDM* Store() const { return FSlot->Store(); }
    std::recursive_mutex& Mutex() { return FSlot->Mutex(); }

private:
    TglosStorePool* FPool;
    TglosStoreSlot* FSlot;
};

class TglosStorePool {
public:
    // The primary facade answers the administrative calls (metadata cache entries, queries, status, emptying
    // the store); workers are made from it when it offers them (IxdmWorkers), else every lease is the primary.
    explicit TglosStorePool(ItcXDM* primary);
    ~TglosStorePool();
    TglosStorePool(const TglosStorePool&) = delete;
    TglosStorePool& operator=(const TglosStorePool&) = delete;

    // Workers at most: two per processor. The engine serialises much of its work inside, so many more attachments
    // working at once only wait for each other there; a few more than processors keep the disk busy while
    // others wait for their commits (forced writes).
    static std::size_t MaxWorkers();

    // A lease for object work: the worker this thread holds already (a thread never waits for a second one, so
    // threads holding leases never wait for each other), else an idle worker, a new one, or (without workers)
    // the primary.
    Rtl::Intf<TglosStoreLease> Lease();
    // The primary facade, waited for while another thread holds it.
    Rtl::Intf<TglosStoreLease> LeasePrimary();
    ItcXDM* Primary() const { return FPrimary.Store(); }

    // Waits until no worker is leased and lends none until the returned guard goes: for emptying the store.
    class TExclusive {
    public:
        explicit TExclusive(TglosStorePool& pool);
        ~TExclusive();
        TExclusive(const TExclusive&) = delete;
        TExclusive& operator=(const TExclusive&) = delete;

    private:
        TglosStorePool& FPool;
    };

    std::size_t WorkerCount();
    // Lets the idle workers go (their attachments close); leased ones stay until returned.
    void ReleaseIdleWorkers();

private:
    friend class TglosStoreLease;
    void Return(TglosStoreSlot* slot);
    // Takes the slot for this thread when it is free or already this thread's.
    bool TryTake(TglosStoreSlot& slot);

    TglosStoreSlot FPrimary;
    bool FHasWorkers = false;
    std::mutex FLock;
    std::condition_variable FReturned;
    std::vector<std::unique_ptr<TglosStoreSlot>> FWorkers;
    std::vector<TglosStoreSlot*> FIdle;
    std::size_t FCreating = 0;
    int FExclusive = 0;
};

// The gates of objects by ID.
class TglosObjectGates {
public:
    static constexpr std::size_t Count = 1024;

    // Holds the gates of the given IDs (empty IDs ignored) until it goes.
    class THold {
    public:
        THold() = default;
        THold(TglosObjectGates& gates, std::initializer_list<std::string> ids);
        THold(TglosObjectGates& gates, const std::vector<std::string>& ids);
        ~THold();
        THold(THold&& other) noexcept;
        THold& operator=(THold&&) = delete;
        THold(const THold&) = delete;

    private:
        void Take(const std::vector<std::string>& ids);
        TglosObjectGates* FGates = nullptr;
        std::vector<std::size_t> FHeld;
    };

private:
    std::array<std::recursive_mutex, Count> FGates;
};

} // namespace Vantor4
