#pragma once
// The platform's list of interface references: one counted reference per item, every operation guarded by the
// list's own lock, so that single operations may come from several threads. Several operations that must run
// as one step take Lock/Unlock around them (the lock is re-entrant).

#include "platform/rtl/Classes.h"

#include <mutex>
#include <vector>

namespace Rtl {

class TInterfaceList : public TInterfacedObject {
    TN_CLASS(TInterfaceList, TInterfacedObject)
public:
    TInterfaceList() = default;
    ~TInterfaceList() override;

    // Index checks raise EListError "List index out of bounds (<index>)".
    Intf<IInterface> Get(int index);
    void Put(int index, IInterface* item);
    Intf<IInterface> First() { return Get(0); }
    Intf<IInterface> Last();

    int Add(IInterface* item);
    void Insert(int index, IInterface* item);
    void Delete(int index);
    // The index the item had, -1 when absent.
    int Remove(IInterface* item);
    int IndexOf(IInterface* item);
    void Exchange(int index1, int index2);
    void Clear();

    int Count();
    // Growing adds empty items; shrinking drops the items above.
    void SetCount(int newCount);
    int Capacity();
    // EListError "List capacity out of bounds (<n>)" below the count or above the list limit.
    void SetCapacity(int newCapacity);

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

private:
    void CheckIndex(int index) const;
    // Makes room for one more item, growing the capacity as the platform's lists do.
    void Expand();
    std::vector<Intf<IInterface>> FItems;
    int FCapacity = 0;
    std::recursive_mutex FLock;
};

} // namespace Rtl
