#pragma once
// The collection interface that the keyed object streams take: declared here, implemented by whoever hands a
// collection to a stream.

#include "foundation/base/objects/intIterator.h"
#include "platform/rtl/Interface.h"

namespace BaseRuntime {

struct ICollection : Rtl::IInterface {
    TN_INTERFACE(ICollection, "{BF1A8D20-93E1-11D4-96F4-83576837AF43}");
    virtual void Add(Rtl::IInterface* item) = 0;
    virtual void BeginUpdate() = 0;
    virtual void Clear() = 0;
    // An iterator positioned before the first item.
    virtual Rtl::Intf<IIterator> CreateIterator() = 0;
    virtual void EndUpdate() = 0;
};

// Contracts that collections of the framework may offer; nothing here implements them.
struct IList : ICollection {
    TN_INTERFACE(IList, "{BF1A8D21-93E1-11D4-96F4-83576837AF43}");
};
struct ISortableList : IList {
    TN_INTERFACE(ISortableList, "{BF1A8D22-93E1-11D4-96F4-83576837AF43}");
};

enum TCollectionType { ctSet, ctBag, ctList, ctArray, ctDictionary };

// Comparison of two items, and of an item with a key: negative, 0 or positive.
using TCompareInterface = int (*)(Rtl::IInterface* aItem1, Rtl::IInterface* aItem2);
using TCompareInterfaceKey = int (*)(Rtl::IInterface* aItem1, const void* aKey);

} // namespace BaseRuntime
