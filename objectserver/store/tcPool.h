#pragma once
// Pools: last-in-first-out stacks of entries behind a lock, and the interface pool that keeps objects alive
// for reuse (the database keeps its idle statement objects there).

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <mutex>

namespace Vantor4 {

// One entry of a pool: the link to the entry below it.
class TpoolCustomEntry {
public:
    virtual ~TpoolCustomEntry() = default;
    TpoolCustomEntry* Next = nullptr;
};

// An entry holding one counted interface reference.
class TpoolInterfaceEntry : public TpoolCustomEntry {
public:
    explicit TpoolInterfaceEntry(Rtl::IInterface* item) : Item(item) {}
    Rtl::Intf<Rtl::IInterface> Item;
};

// A singly linked last-in-first-out list with its entry count; not locked itself.
class TtcPool {
public:
    TtcPool() = default;
    TtcPool(const TtcPool&) = delete;
    TtcPool& operator=(const TtcPool&) = delete;
    ~TtcPool() { Clear(); }

    void Push(TpoolCustomEntry* entry);
    // The top entry taken off the list (the caller owns it), or null.
    TpoolCustomEntry* Pop();
    // Unlinks every entry and hands back the former top (the caller frees the chain).
    TpoolCustomEntry* DetachAll();
    void Clear();
    std::int32_t Count() const { return FCount; }
    bool IsEmpty() const { return FTop == nullptr; }

private:
    TpoolCustomEntry* FTop = nullptr;
    std::int32_t FCount = 0;
};

struct ItcPool : Rtl::IInterface {
    TN_INTERFACE(ItcPool, "{C3C9F6AB-C8BD-40D9-A1C6-23638D5B3818}");
    virtual void Clear() = 0;
    // Frees entries from the top until at most max(0, n) remain.
    virtual void Shrink(std::int32_t n) = 0;
    virtual bool IsEmpty() = 0;
    virtual std::int32_t GetCount() = 0;
};

struct ItcInterfacePool : ItcPool {
    TN_INTERFACE(ItcInterfacePool, "{F6EAB980-AE84-446A-BE0F-680725ED4B5A}");
    // The most recently pushed interface, removed from the pool; null when the pool is empty.
    virtual void Pop(Rtl::Intf<Rtl::IInterface>& item) = 0;
    // Keeps a reference to the item; null is ignored.
    virtual void Push(Rtl::IInterface* item) = 0;
};

// Every operation holds the pool's lock. Entries that leave the pool are released after the lock is given up,
// so that an object released from the pool may push itself (or others) back without deadlock.
class TtcCustomPoolInterface : public Rtl::TInterfacedObject, public ItcPool {
    TN_CLASS(TtcCustomPoolInterface, Rtl::TInterfacedObject, ItcPool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcCustomPoolInterface() = default;
    ~TtcCustomPoolInterface() override;
    void Clear() override;
    void Shrink(std::int32_t n) override;
    bool IsEmpty() override;
    std::int32_t GetCount() override;

protected:
    static void FreeChain(TpoolCustomEntry* top);
    TtcPool FPool;
    std::mutex FLock;
};

class TtcInterfacePool : public TtcCustomPoolInterface, public ItcInterfacePool {
    TN_CLASS(TtcInterfacePool, TtcCustomPoolInterface, ItcInterfacePool)
    TN_FORWARD_IINTERFACE(TtcCustomPoolInterface)
public:
    TtcInterfacePool() = default;
    void Clear() override { TtcCustomPoolInterface::Clear(); }
    void Shrink(std::int32_t n) override { TtcCustomPoolInterface::Shrink(n); }
    bool IsEmpty() override { return TtcCustomPoolInterface::IsEmpty(); }
    std::int32_t GetCount() override { return TtcCustomPoolInterface::GetCount(); }
    void Pop(Rtl::Intf<Rtl::IInterface>& item) override;
    void Push(Rtl::IInterface* item) override;
};

struct CotcInterfacePool {
    // A new empty pool.
    static Rtl::Intf<ItcInterfacePool> CreateInstance();
};

} // namespace Vantor4
