/*
 * Lends store facades to threads and locks objects by a hash of their ID. A lease takes a slot
 * under the pool's lock, and its destructor gives the slot back through Return, which wakes the
 * waiting threads to test their conditions again. The worker list owns each worker throughout; the
 * idle list only points to those not leased. Leases keep plain pointers to the pool, so it must
 * outlive them.
 */
#include "objectserver/server/glosStore.h"

#include <algorithm>
#include <functional>

namespace Vantor4 {

TglosStoreLease::~TglosStoreLease() { FPool->Return(FSlot); }

TglosStorePool::TglosStorePool(ItcXDM* primary) : FPrimary(Rtl::Intf<ItcXDM>(primary))
{
    FHasWorkers = static_cast<bool>(Rtl::Supports<IxdmWorkers>(primary));
}

TglosStorePool::~TglosStorePool()
{
    std::lock_guard lock(FLock);
    FIdle.clear();
    FWorkers.clear();
}

bool TglosStorePool::TryTake(TglosStoreSlot& slot)
{
    const auto self = std::this_thread::get_id();
    // The caller holds FLock. A nested take by the owner raises the depth, say from 1 to 2, and
    // the slot then needs two returns before another thread gets it.
    if (slot.FDepth > 0 && slot.FOwner != self)
        return false;
    slot.FOwner = self;
    ++slot.FDepth;
    return true;
}

Rtl::Intf<TglosStoreLease> TglosStorePool::LeasePrimary()
{
    std::unique_lock lock(FLock);
    // The predicate itself takes the slot, so when the wait ends the primary is already this
    // thread's.
    FReturned.wait(lock, [&] { return TryTake(FPrimary); });
    return Rtl::Intf<TglosStoreLease>(Rtl::New<TglosStoreLease>(this, &FPrimary));
}

// An unknown processor count comes as 0 and is lifted to 4; 8 processors give 16, and 24 give 48,
// cut to 32.
std::size_t TglosStorePool::MaxWorkers()
{
    // Asked once: the library reads the processor count from a system file each time, on every lease.
    static const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency() * 2, 4, 32);
    return workers;
}

Rtl::Intf<TglosStoreLease> TglosStorePool::Lease()
{
    if (!FHasWorkers)
        return LeasePrimary();
    std::unique_lock lock(FLock);
    const auto self = std::this_thread::get_id();
    // A nested lease ignores FExclusive: a thread that holds a worker must be able to finish, or
    // the exclusive guard would wait for it forever.
    for (const auto& slot : FWorkers)
        if (slot->FDepth > 0 && slot->FOwner == self) {
            TryTake(*slot);
            return Rtl::Intf<TglosStoreLease>(Rtl::New<TglosStoreLease>(this, slot.get()));
        }
    const std::size_t maxWorkers = MaxWorkers();
    for (;;) {
        // Workers still connecting count against the limit: with a limit of 4, three workers and
        // one in creation make the next thread wait.
        FReturned.wait(lock, [&] {
            return FExclusive == 0 && (!FIdle.empty() || FWorkers.size() + FCreating < maxWorkers);
        });
        if (!FIdle.empty()) {
            TglosStoreSlot* slot = FIdle.back();
            FIdle.pop_back();
            TryTake(*slot);
            return Rtl::Intf<TglosStoreLease>(Rtl::New<TglosStoreLease>(this, slot));
        }
        // A new worker connects outside the lock: other threads go on leasing meanwhile.
        ++FCreating;
        lock.unlock();
        std::unique_ptr<TglosStoreSlot> slot;
        std::exception_ptr failure;
        try {
            // The primary is read only for its configuration, never used: no lease of it is needed.
            auto workers = Rtl::Supports<IxdmWorkers>(FPrimary.Store());
            slot = std::make_unique<TglosStoreSlot>(workers->NewWorker());
        } catch (...) {
            failure = std::current_exception();
        }
        // The count drops and the worker is listed under one hold of the lock, so no thread sees a
        // free place in between.
        lock.lock();
        --FCreating;
        if (failure) {
            FReturned.notify_all();
            std::rethrow_exception(failure);
        }
        TglosStoreSlot* taken = slot.get();
        FWorkers.push_back(std::move(slot));
        TryTake(*taken);
        return Rtl::Intf<TglosStoreLease>(Rtl::New<TglosStoreLease>(this, taken));
    }
}

void TglosStorePool::Return(TglosStoreSlot* slot)
{
    {
        std::lock_guard lock(FLock);
        if (--slot->FDepth > 0)
            return;
        slot->FOwner = {};
        if (slot != &FPrimary)
            FIdle.push_back(slot);
    }
    FReturned.notify_all();
}

TglosStorePool::TExclusive::TExclusive(TglosStorePool& pool) : FPool(pool)
{
    std::unique_lock lock(FPool.FLock);
    // Raised before the wait, so that no idle worker is lent while the others come back. The
    // calling thread must not hold a worker itself, since that one would not turn idle.
    ++FPool.FExclusive;
    FPool.FReturned.wait(lock, [&] { return FPool.FCreating == 0 && FPool.FIdle.size() == FPool.FWorkers.size(); });
}

TglosStorePool::TExclusive::~TExclusive()
{
    {
        std::lock_guard lock(FPool.FLock);
        --FPool.FExclusive;
    }
    FPool.FReturned.notify_all();
}

std::size_t TglosStorePool::WorkerCount()
{
    std::lock_guard lock(FLock);
    return FWorkers.size();
}

void TglosStorePool::ReleaseIdleWorkers()
{
    std::vector<std::unique_ptr<TglosStoreSlot>> gone;
    {
        std::lock_guard lock(FLock);
        for (auto it = FWorkers.begin(); it != FWorkers.end();) {
            auto idle = std::find(FIdle.begin(), FIdle.end(), it->get());
            if (idle != FIdle.end()) {
                // The plain pointer must leave the idle list together with its owner, or Lease
                // would hand out a destroyed slot.
                FIdle.erase(idle);
                gone.push_back(std::move(*it));
                it = FWorkers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed outside the lock: ending an attachment may take a moment.
}

// ---- Gates

TglosObjectGates::THold::THold(TglosObjectGates& gates, std::initializer_list<std::string> ids) : FGates(&gates)
{
    Take(std::vector<std::string>(ids));
}

TglosObjectGates::THold::THold(TglosObjectGates& gates, const std::vector<std::string>& ids) : FGates(&gates)
{
    Take(ids);
}

void TglosObjectGates::THold::Take(const std::vector<std::string>& ids)
{
    for (const auto& id : ids)
        if (!id.empty())
            FHeld.push_back(std::hash<std::string>{}(id) % Count);
    // One order for every holder, so that two holders of several gates never wait for each other.
    std::sort(FHeld.begin(), FHeld.end());
    // Different IDs can share a gate: indexes 7, 3, 7 become 3, 7, and each is locked and later
    // unlocked once.
    FHeld.erase(std::unique(FHeld.begin(), FHeld.end()), FHeld.end());
    for (std::size_t index : FHeld)
        FGates->FGates[index].lock();
}

TglosObjectGates::THold::THold(THold&& other) noexcept : FGates(other.FGates), FHeld(std::move(other.FHeld))
{
    other.FHeld.clear();
}

TglosObjectGates::THold::~THold()
{
    for (auto it = FHeld.rbegin(); it != FHeld.rend(); ++it)
        FGates->FGates[*it].unlock();
}

} // namespace Vantor4
