#pragma once
// Objects with class references: every class of the object model names its parent and the interfaces it
// implements once, next to its declaration, and gets a class-info object that stands for the class itself
// (its name, parent, interfaces, factory, published properties and class-level values).

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Rtl {

class TObject;
struct TPropertyTable; // published properties: see TypInfo.h
struct TTypeInfo;      // type descriptors: see TypInfo.h

namespace detail {
// The type descriptor of a class, made on first use and freed with the class reference (so with the library
// that holds the class). A copy starts empty.
class TTypeInfoSlot {
public:
    TTypeInfoSlot() = default;
    TTypeInfoSlot(const TTypeInfoSlot&) noexcept {}
    TTypeInfoSlot& operator=(const TTypeInfoSlot&) noexcept { return *this; }
    ~TTypeInfoSlot();
    mutable std::atomic<const TTypeInfo*> Ptr{nullptr};
};

// A class's interfaces and its ancestors' in one table looked up by GUID, made on first query and kept to the end
// of the process (it outlives its class reference). A copy starts empty.
struct TInterfaceIndex;
class TInterfaceIndexSlot {
public:
    TInterfaceIndexSlot() = default;
    TInterfaceIndexSlot(const TInterfaceIndexSlot&) noexcept {}
    TInterfaceIndexSlot& operator=(const TInterfaceIndexSlot&) noexcept { return *this; }
    ~TInterfaceIndexSlot();
    mutable std::atomic<const TInterfaceIndex*> Ptr{nullptr};
};
} // namespace detail

// One interface a class implements: its GUID and how to reach it from an object of the class.
struct TInterfaceEntry {
    TGUID IID;
    const char* Name;
    void* (*Cast)(TObject*);           // the interface pointer itself
    IInterface* (*CastBase)(TObject*); // the same interface seen as its base interface
};

// A class reference. Compared by identity: each class has exactly one.
class TClassInfo {
public:
    const char* Name = "";
    const TClassInfo* Parent = nullptr;
    std::size_t InstanceSize = 0;
    std::vector<TInterfaceEntry> Interfaces; // the class's own table, in declaration order
    // Creates a fully constructed instance by the class's parameterless constructor; null for abstract classes.
    TObject* (*Factory)() = nullptr;
    // Class-level values that some families define; null where the class has none. A class defines them as
    // static members (`static const TPropertyTable& PublishedProperties()`, `static std::uint16_t
    // StaticClassVersion()`); a descendant overrides one by declaring its own.
    const TPropertyTable* (*Properties)() = nullptr;
    std::uint16_t (*ClassVersion)() = nullptr;
    detail::TTypeInfoSlot TypeInfoSlot; // see ClassTypeInfo in TypInfo.h
    detail::TInterfaceIndexSlot InterfaceIndex; // see GetInterfaceEntry

    std::string_view ClassName() const { return Name; }
    bool InheritsFrom(const TClassInfo& ancestor) const;
    // Searches this class's table and its ancestors' (nearest first) for the IID.
    const TInterfaceEntry* GetInterfaceEntry(const TGUID& iid) const;
    bool Supports(const TGUID& iid) const { return GetInterfaceEntry(iid) != nullptr; }
    // The entry that stands for the object as its base interface: the first one of the most distant ancestor that
    // declares any; null for a class without interfaces.
    const TInterfaceEntry* IdentityEntry() const;
    // Creates an instance; raises EAbstractError-like Exception when the class cannot be created.
    TObject* Create() const;
    bool CanCreate() const { return Factory != nullptr; }
};

using TClass = const TClassInfo*;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& StaticClass() noexcept;
    virtual const TClassInfo& ClassType() const noexcept { return StaticClass(); }
    std::string_view ClassName() const { return ClassType().ClassName(); }
    bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(ancestor); }
    template <class T>
    bool Is() const {
        return InheritsFrom(T::StaticClass());
    }

    // Hooks around construction and destruction; New and Free call them.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

    // Looks the IID up in the class's interface tables; on success stores an added reference.
    bool GetInterface(const TGUID& iid, void** obj);
    template <class I>
    Intf<I> GetInterface() {
        void* p = nullptr;
        return GetInterface(I::IID, &p) ? Intf<I>::Adopt(static_cast<I*>(p)) : Intf<I>();
    }

    // The ordinary free path: BeforeDestruction (which may refuse by raising) and then destruction.
    void Free();
};

// Creates an object the way every construction of the object model runs: constructor, then AfterConstruction.
template <class T, class... A>
T* New(A&&... args) {
    T* p = new T(std::forward<A>(args)...);
    try {
        p->AfterConstruction();
    } catch (...) {
        delete p;
        throw;
    }
    return p;
}

// Frees the object (null is allowed) and clears the variable first, as the destructor may look at it.
template <class T>
void FreeAndNil(T*& p) {
    T* tmp = std::exchange(p, nullptr);
    if (tmp) tmp->Free();
}

// The class registry of the platform: classes found by name when object streams name them.
void RegisterClass(const TClassInfo& cls);
void UnRegisterClass(const TClassInfo& cls);
TClass GetClass(std::string_view name);  // null when absent (ASCII case-insensitive)
TClass FindClass(std::string_view name); // raises EClassNotFound "Class <name> not found"
TN_DECLARE_EXCEPTION(EClassNotFound, Exception);

// A second name for a class in the same registry (a service class under its service name). An alias that is
// already taken keeps its first class.
void RegisterClassAlias(const TClassInfo& cls, std::string_view alias);
// Removes the alias when it still names that class.
void UnRegisterClassAlias(const TClassInfo& cls, std::string_view alias);
// Removes every entry (name or alias) whose class satisfies the test; returns how many went.
int UnRegisterClassesWhere(bool (*test)(const TClassInfo& cls, void* context), void* context);

// Registers a class while its library is loaded: one static object per class, in the class's own .cpp.
class TClassRegistrar {
public:
    explicit TClassRegistrar(const TClassInfo& cls) : FClass(cls) { RegisterClass(cls); }
    ~TClassRegistrar() { UnRegisterClass(FClass); }
    TClassRegistrar(const TClassRegistrar&) = delete;
    TClassRegistrar& operator=(const TClassRegistrar&) = delete;

private:
    const TClassInfo& FClass;
};

// Registers an alias of a class while its library is loaded, as TClassRegistrar does for the class's name.
class TClassAliasRegistrar {
public:
    TClassAliasRegistrar(const TClassInfo& cls, std::string alias) : FClass(cls), FAlias(std::move(alias)) {
        RegisterClassAlias(cls, FAlias);
    }
    ~TClassAliasRegistrar() { UnRegisterClassAlias(FClass, FAlias); }
    TClassAliasRegistrar(const TClassAliasRegistrar&) = delete;
    TClassAliasRegistrar& operator=(const TClassAliasRegistrar&) = delete;

private:
    const TClassInfo& FClass;
    std::string FAlias;
};

namespace detail {
template <class Cls, class I>
TInterfaceEntry MakeInterfaceEntry() {
    static_assert(std::is_base_of_v<I, Cls>, "a class can only list interfaces it derives from");
    return TInterfaceEntry{
        I::IID, I::InterfaceName,
        [](TObject* o) -> void* { return static_cast<I*>(static_cast<Cls*>(o)); },
        [](TObject* o) -> IInterface* { return static_cast<IInterface*>(static_cast<I*>(static_cast<Cls*>(o))); }};
}

template <class Cls, class... Intfs>
TClassInfo MakeClassInfo(const char* name, const TClassInfo* parent) {
    TClassInfo info;
    info.Name = name;
    info.Parent = parent;
    info.InstanceSize = sizeof(Cls);
    (info.Interfaces.push_back(MakeInterfaceEntry<Cls, Intfs>()), ...);
    if constexpr (std::is_default_constructible_v<Cls> && !std::is_abstract_v<Cls>)
        info.Factory = []() -> TObject* { return New<Cls>(); };
    if constexpr (requires { Cls::PublishedProperties(); })
        info.Properties = []() -> const TPropertyTable* { return &Cls::PublishedProperties(); };
    if constexpr (requires { Cls::StaticClassVersion(); })
        info.ClassVersion = []() -> std::uint16_t { return Cls::StaticClassVersion(); };
    return info;
}
} // namespace detail

} // namespace Rtl

// Declares a class of the object model inside its body: its parent and the interfaces it adds.
//   class TFoo : public TBar, public IFoo { TN_CLASS(TFoo, TBar, IFoo) ... };
#define TN_CLASS(Cls, Parent, ...)                                                                         \
public:                                                                                                    \
    using inherited [[maybe_unused]] = Parent; /* a class local to a function may not use it */            \
    static const ::Rtl::TClassInfo& StaticClass() noexcept {                                               \
        static const ::Rtl::TClassInfo info =                                                              \
            ::Rtl::detail::MakeClassInfo<Cls __VA_OPT__(, ) __VA_ARGS__>(#Cls, &Parent::StaticClass());    \
        return info;                                                                                       \
    }                                                                                                      \
    const ::Rtl::TClassInfo& ClassType() const noexcept override { return StaticClass(); }                \
                                                                                                           \
private:

// A class that adds interfaces beside an interfaced parent forwards the base interface's three operations
// to the parent, so that every interface of the object reaches the one count.
#define TN_FORWARD_IINTERFACE(Parent)                                                                      \
public:                                                                                                    \
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override {                         \
        return Parent::QueryInterface(iid, obj);                                                           \
    }                                                                                                      \
    std::int32_t _AddRef() override { return Parent::_AddRef(); }                                          \
    std::int32_t _Release() override { return Parent::_Release(); }                                        \
                                                                                                           \
private:
