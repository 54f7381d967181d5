#pragma once
// The iterator interface that collections hand out: declared here, implemented by whoever hands one out.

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

} // namespace BaseRuntime
