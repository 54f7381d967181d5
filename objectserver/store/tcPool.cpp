#include "objectserver/store/tcPool.h"

#include <algorithm>

namespace Vantor4 {

void TtcPool::Push(TpoolCustomEntry* entry) {
    if (!entry) return;
    entry->Next = FTop;
    FTop = entry;
    ++FCount;
}

TpoolCustomEntry* TtcPool::Pop() {
    TpoolCustomEntry* e = FTop;
    if (!e) return nullptr;
    FTop = e->Next;
    e->Next = nullptr;
    --FCount;
    return e;
}

TpoolCustomEntry* TtcPool::DetachAll() {
    TpoolCustomEntry* top = FTop;
    FTop = nullptr;
    FCount = 0;
    return top;
}

void TtcPool::Clear() {
    TpoolCustomEntry* e = DetachAll();
    while (e) {
        TpoolCustomEntry* next = e->Next;
        delete e;
        e = next;
    }
}

TtcCustomPoolInterface::~TtcCustomPoolInterface() { FreeChain(FPool.DetachAll()); }

void TtcCustomPoolInterface::FreeChain(TpoolCustomEntry* top) {
    while (top) {
        TpoolCustomEntry* next = top->Next;
        delete top;
        top = next;
    }
}

void TtcCustomPoolInterface::Clear() {
    TpoolCustomEntry* chain;
    {
        std::lock_guard<std::mutex> lock(FLock);
        chain = FPool.DetachAll();
    }
    FreeChain(chain);
}

void TtcCustomPoolInterface::Shrink(std::int32_t n) {
    const std::int32_t keep = std::max<std::int32_t>(0, n);
    TpoolCustomEntry* chain = nullptr;
    {
        std::lock_guard<std::mutex> lock(FLock);
        while (FPool.Count() > keep) {
            TpoolCustomEntry* e = FPool.Pop();
            e->Next = chain;
            chain = e;
        }
    }
    FreeChain(chain);
}

bool TtcCustomPoolInterface::IsEmpty() {
    std::lock_guard<std::mutex> lock(FLock);
    return FPool.IsEmpty();
}

std::int32_t TtcCustomPoolInterface::GetCount() {
    std::lock_guard<std::mutex> lock(FLock);
    return FPool.Count();
}

void TtcInterfacePool::Pop(Rtl::Intf<Rtl::IInterface>& item) {
    TpoolCustomEntry* e;
    {
        std::lock_guard<std::mutex> lock(FLock);
        e = FPool.Pop();
    }
    if (!e) {
        item = nullptr;
        return;
    }
    item = std::move(static_cast<TpoolInterfaceEntry*>(e)->Item);
    delete e;
}

void TtcInterfacePool::Push(Rtl::IInterface* item) {
    if (!item) return;
    auto* e = new TpoolInterfaceEntry(item);
    std::lock_guard<std::mutex> lock(FLock);
    FPool.Push(e);
}

Rtl::Intf<ItcInterfacePool> CotcInterfacePool::CreateInstance() {
    return Rtl::Intf<ItcInterfacePool>(Rtl::New<TtcInterfacePool>());
}

} // namespace Vantor4
