#pragma once
// Reference-counted interfaces and the smart reference that behaves like an interface variable:
// it adds a reference when it takes or copies one and releases it when dropped.

#include "platform/rtl/RtlTypes.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// Declares an interface's GUID and name inside its struct.
#define TN_INTERFACE(Name, GuidText)                                                                       \
    static constexpr ::Rtl::TGUID IID = ::Rtl::MakeGUID(GuidText);                                         \
    static constexpr const char* InterfaceName = #Name

namespace Rtl {

// The base interface. Every interface derives from it and names its own GUID as `IID`.
struct IInterface {
    static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");
    static constexpr const char* InterfaceName = "IInterface";
    // On success stores an added reference to the interface asked for and returns S_OK; else stores
    // nullptr and returns E_NOINTERFACE.
    virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual std::int32_t _AddRef() = 0;
    virtual std::int32_t _Release() = 0;

protected:
    ~IInterface() = default;
};

template <class T>
class Intf {
public:
    Intf() noexcept = default;
    Intf(std::nullptr_t) noexcept {}
    Intf(T* p) noexcept : FPtr(p) {
        if (FPtr) FPtr->_AddRef();
    }
    Intf(const Intf& o) noexcept : Intf(o.FPtr) {}
    Intf(Intf&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Intf(const Intf<U>& o) noexcept : Intf(static_cast<T*>(o.get())) {}
    ~Intf() { reset(); }

    Intf& operator=(const Intf& o) noexcept {
        Intf(o).swap(*this);
        return *this;
    }
    Intf& operator=(Intf&& o) noexcept {
        Intf(std::move(o)).swap(*this);
        return *this;
    }
    Intf& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    // Takes a reference that was already added for us (as QueryInterface hands out).
    static Intf Adopt(T* p) noexcept {
        Intf r;
        r.FPtr = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* Detach() noexcept { return std::exchange(FPtr, nullptr); }

    void reset() noexcept {
        // Clear first: releasing may destroy an object whose destructor looks at this variable.
        if (T* p = std::exchange(FPtr, nullptr)) p->_Release();
    }
    void swap(Intf& o) noexcept { std::swap(FPtr, o.FPtr); }

    T* get() const noexcept { return FPtr; }
    T* operator->() const noexcept { return FPtr; }
    T& operator*() const noexcept { return *FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }

    friend bool operator==(const Intf& a, const Intf& b) noexcept { return a.FPtr == b.FPtr; }
    friend bool operator==(const Intf& a, std::nullptr_t) noexcept { return a.FPtr == nullptr; }

private:
    T* FPtr = nullptr;
};

// Asks an interface for another one by GUID: the result is empty when it is not supported.
template <class I, class T>
Intf<I> Supports(T* source) {
    if (!source) return {};
    void* p = nullptr;
    if (source->QueryInterface(I::IID, &p) == S_OK) return Intf<I>::Adopt(static_cast<I*>(p));
    return {};
}
template <class I, class T>
Intf<I> Supports(const Intf<T>& source) {
    return Supports<I>(source.get());
}
template <class I, class T>
bool Supports(const Intf<T>& source, Intf<I>& out) {
    out = Supports<I>(source.get());
    return bool(out);
}

// Like Supports, but an unsupported interface raises EIntfCastError ("as" in the original language).
[[noreturn]] void RaiseIntfCastError();
template <class I, class T>
Intf<I> As(const Intf<T>& source) {
    if (!source) return {};
    Intf<I> r = Supports<I>(source.get());
    if (!r) RaiseIntfCastError();
    return r;
}

} // namespace Rtl
