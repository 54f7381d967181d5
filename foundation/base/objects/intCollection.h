#pragma once
// The collection and iterator interfaces that the keyed object streams take: declared here, implemented by
// whoever hands a collection to a stream.

#include "platform/rtl/Interface.h"

namespace Rtl {
class TObject;
}

namespace BaseRuntime {

struct IIterator : Rtl::IInterface {
    TN_INTERFACE(IIterator, "{73B00700-E939-11D3-96F4-00104B2EE61C}");
    virtual bool Eof() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetAsInterface() = 0;
    virtual Rtl::TObject* GetAsObject() = 0;
    virtual void* GetAsPointer() = 0;
};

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
