#pragma once
// Method references: an operation of one particular object, held as a code address and the object it runs on,
// the way event handlers and comparison callbacks of the object model are held. Two references are equal when
// both the code and the object are the same; the code alone tells which operation it is.
//
//   using TCompare = Rtl::TMethod<int(const void*, const void*)>;
//   TCompare c = TCompare::Bind<&TSorter::CompareByName>(sorter);   // a member function of an object
//   TCompare d = TCompare::Bind<&CompareBytes>();                   // a free function or capture-less lambda

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Rtl {

template <class Signature>
class TMethod;

template <class R, class... A>
class TMethod<R(A...)> {
public:
    // The code address: one function per bound operation, taking the object as its first argument.
    using TCode = R (*)(void*, A...);

    constexpr TMethod() noexcept = default;
    constexpr TMethod(std::nullptr_t) noexcept {}
    // A reference built from its two halves.
    constexpr TMethod(TCode code, void* data) noexcept : FCode(code), FData(code ? data : nullptr) {}

    // An operation of an object: the member function M called on obj (virtual functions dispatch as usual).
    template <auto M, class C>
        requires std::is_member_function_pointer_v<decltype(M)>
    static TMethod Bind(C* obj) noexcept {
        if (!obj) return {};
        return TMethod(&CallMember<M, C>, static_cast<void*>(const_cast<std::remove_const_t<C>*>(obj)));
    }
    // A free function or capture-less lambda; such a reference has no object.
    template <auto F>
        requires(!std::is_member_function_pointer_v<decltype(F)>)
    static TMethod Bind() noexcept {
        return TMethod(&CallFree<F>, nullptr);
    }

    R operator()(A... args) const { return FCode(FData, std::forward<A>(args)...); }

    explicit operator bool() const noexcept { return FCode != nullptr; }
    bool Assigned() const noexcept { return FCode != nullptr; }
    TCode Code() const noexcept { return FCode; }
    void* Data() const noexcept { return FData; }

    friend bool operator==(const TMethod& a, const TMethod& b) noexcept {
        return a.FCode == b.FCode && a.FData == b.FData;
    }
    friend bool operator==(const TMethod& a, std::nullptr_t) noexcept { return a.FCode == nullptr; }

private:
    template <auto M, class C>
    static R CallMember(void* data, A... args) {
        using Obj = std::remove_const_t<C>;
        return (static_cast<Obj*>(data)->*M)(std::forward<A>(args)...);
    }
    template <auto F>
    static R CallFree(void*, A... args) {
        return F(std::forward<A>(args)...);
    }

    TCode FCode = nullptr;
    void* FData = nullptr;
};

} // namespace Rtl
