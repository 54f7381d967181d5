#include "objectserver/store/tcInterfacedChild.h"

namespace Vantor4 {

Rtl::HRESULT TtcInterfacedChild::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if (GetInterface(iid, obj)) return Rtl::S_OK;
    if (iid == Rtl::IInterface::IID) {
        // A class that declares no interface of its own is still an interface object.
        _AddRef();
        *obj = static_cast<Rtl::IInterface*>(this);
        return Rtl::S_OK;
    }
    return Rtl::E_NOINTERFACE;
}

std::int32_t TtcInterfacedChild::_AddRef() { return ++FRefCount; }

std::int32_t TtcInterfacedChild::_Release() {
    const std::int32_t count = --FRefCount;
    if (count > 0) return count;
    auto finish = [this] {
        if (FreeOnRelease && FRefCount.load() == 0) Free();
    };
    if (OnRelease) {
        try {
            OnRelease(this);
        } catch (...) {
            finish();
            throw;
        }
    }
    finish();
    return count;
}

} // namespace Vantor4
