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

} // namespace BaseRuntime
