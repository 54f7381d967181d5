#pragma once
// Run-time type information: type descriptors (kind, name, ordinal range, enumeration names, set element type,
// class), the registry of identifier mappings per type, and the published properties of classes.
//
// An enumeration declares its descriptor once, next to the enum (at namespace scope):
//     enum TColorMode { cmNone, cmRgb, cmGray };
//     TN_ENUM_TYPEINFO(TColorMode, "TColorMode", {"cmNone", "cmRgb", "cmGray"})
// and Rtl::TypeInfo<TColorMode>() returns it. A set of such an enumeration is Rtl::TSet<TColorMode>; it may
// be named with TN_SET_TYPEINFO(TColorModes, "TColorModes") where TColorModes = Rtl::TSet<TColorMode>.
//
// A class publishes its properties with a static function returning its table (inherited ones come first):
//     class TFoo : public TPersistent {
//         TN_CLASS(TFoo, TPersistent)
//     public:
//         static const Rtl::TPropertyTable& PublishedProperties();
//         ...
//     };
//     const Rtl::TPropertyTable& TFoo::PublishedProperties() {
//         static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TFoo>()
//             .Property("Count", &TFoo::Count, &TFoo::SetCount) // getter and setter members
//             .Property("Title", &TFoo::FTitle)                 // a field, read and written directly
//             .ReadOnly("Size", &TFoo::Size)                    // no setter: read-only
//             .Build();
//         return table;
//     }
// Getters may also be callables taking `Cls&`, setters callables taking `(Cls&, T)`.

#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Rtl {

enum TTypeKind : std::uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray
};

enum TFloatType : std::uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

using PTypeInfo = const TTypeInfo*;

TN_DECLARE_EXCEPTION(EPropertyError, Exception);
TN_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

// What a type descriptor knows beyond its kind and name; which fields mean something depends on the kind.
struct TTypeData {
    // Ordinal kinds (integer, character, enumeration, wide character, 64-bit integer): the range.
    std::int64_t MinValue = 0;
    std::int64_t MaxValue = 0;
    // Enumerations: the value names, from MinValue on.
    std::vector<std::string> NameList;
    // Sets: the element type.
    PTypeInfo CompType = nullptr;
    // Floats.
    TFloatType FloatType = ftDouble;
    // Classes: the class, its parent's descriptor and the number of its published properties (inherited
    // ones included; asked of the class's table, which may itself name the class as a property type).
    TClass ClassType = nullptr;
    PTypeInfo ParentInfo = nullptr;
    int PropCount() const;
    // Interfaces.
    TGUID Guid;
};

struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    std::string Name;
    TTypeData Data;
};

inline const TTypeData* GetTypeData(PTypeInfo info) { return info ? &info->Data : nullptr; }

// ---- Built-in types

enum TBuiltinType {
    btInteger,    // "Integer", 32-bit signed
    btCardinal,   // "Cardinal", 32-bit unsigned
    btSmallint,   // "Smallint"
    btWord,       // "Word"
    btShortInt,   // "ShortInt"
    btByte,       // "Byte"
    btInt64,      // "Int64" (tkInt64)
    btChar,       // "Char" (tkChar, 0..255)
    btWideChar,   // "WideChar" (tkWChar)
    btSingle,     // "Single"
    btDouble,     // "Double"
    btExtended,   // "Extended"
    btCurrency,   // "Currency"
    btDateTime,   // "TDateTime" (a Double)
    btString,     // "string" (tkLString)
    btShortString,// "ShortString" (tkString)
    btWideString, // "WideString" (tkWString)
    btVariant,    // "Variant"
    btInterface,  // "IInterface"
};
PTypeInfo BuiltinTypeInfo(TBuiltinType type);
// The platform's Boolean: an enumeration "Boolean" of False and True.
PTypeInfo BooleanTypeInfo();
// The descriptor of a class (kind tkClass), made on first use.
PTypeInfo ClassTypeInfo(const TClassInfo& cls);
inline PTypeInfo ClassTypeInfo(const TObject* obj) { return obj ? ClassTypeInfo(obj->ClassType()) : nullptr; }
// A descriptor of a kind that carries only its name (method types such as "TNotifyEvent", arrays, records),
// kept for the life of the process; the same kind and name give the same descriptor.
PTypeInfo NamedTypeInfo(TTypeKind kind, std::string_view name);

// Builds the descriptor of an enumeration (see TN_ENUM_TYPEINFO).
TTypeInfo MakeEnumTypeInfo(const char* name, std::initializer_list<const char*> names, std::int64_t minValue = 0);
// Builds the descriptor of a set over an enumeration.
TTypeInfo MakeSetTypeInfo(const char* name, PTypeInfo elementType);
// Builds the descriptor of an interface type.
TTypeInfo MakeInterfaceTypeInfo(const char* name, const TGUID& iid);

// ---- Enumerations and sets

// The name of an enumeration value; the number as text for integer types; empty when out of range.
std::string GetEnumName(PTypeInfo info, std::int64_t value);
// The value of a name (ASCII case-insensitive); -1 when absent.
std::int64_t GetEnumValue(PTypeInfo info, std::string_view name);
// The member names of a set value separated by commas, in brackets when asked ("[a,b]").
std::string SetToString(PTypeInfo setType, std::uint32_t value, bool brackets = false);
// Reads such a text (brackets and blanks allowed); raises EPropertyConvertError
// "Invalid property element: <name>" for a name that is not a member.
std::uint32_t StringToSet(PTypeInfo setType, std::string_view text);

// A set of an enumeration with at most 32 values, as a bit mask by ordinal (the form published sets take).
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) Include(e);
    }
    static constexpr TSet FromBits(std::uint32_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet& Include(E e) {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        FBits &= ~Bit(e);
        return *this;
    }
    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.FBits & b.FBits); }
    friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }

private:
    static constexpr std::uint32_t Bit(E e) {
        auto ord = static_cast<std::int64_t>(e);
        return ord >= 0 && ord < 32 ? std::uint32_t{1} << ord : 0;
    }
    std::uint32_t FBits = 0;
};

// ---- Identifier mappings per type (for example colour names)

using TIntToIdent = std::function<bool(std::int64_t value, std::string& ident)>;
using TIdentToInt = std::function<bool(std::string_view ident, std::int64_t& value)>;

struct TIdentMapEntry {
    std::int64_t Value;
    const char* Name;
};
// Look-ups in a table of pairs (names ASCII case-insensitive).
bool IntToIdent(std::int64_t value, std::string& ident, const TIdentMapEntry* map, std::size_t count);
bool IdentToInt(std::string_view ident, std::int64_t& value, const TIdentMapEntry* map, std::size_t count);

// The latest registration for a type wins; unregistering removes the type's latest one.
void RegisterIntegerConsts(PTypeInfo type, TIdentToInt identToInt, TIntToIdent intToIdent);
void UnregisterIntegerConsts(PTypeInfo type);
TIntToIdent FindIntToIdent(PTypeInfo type); // empty when none is registered
TIdentToInt FindIdentToInt(PTypeInfo type);

// Registers a type's mappings while its library is loaded.
class TIntegerConstsRegistrar {
public:
    TIntegerConstsRegistrar(PTypeInfo type, TIdentToInt identToInt, TIntToIdent intToIdent) : FType(type) {
        RegisterIntegerConsts(type, std::move(identToInt), std::move(intToIdent));
    }
    ~TIntegerConstsRegistrar() { UnregisterIntegerConsts(FType); }
    TIntegerConstsRegistrar(const TIntegerConstsRegistrar&) = delete;
    TIntegerConstsRegistrar& operator=(const TIntegerConstsRegistrar&) = delete;

private:
    PTypeInfo FType;
};

// ---- TypeInfo<T>()

namespace detail {
// Found by argument-dependent lookup: TN_ENUM_TYPEINFO and TN_SET_TYPEINFO declare the real ones.
void TnTypeInfoOf(void*) = delete;

template <class T>
struct IsIntf : std::false_type {};
template <class I>
struct IsIntf<Intf<I>> : std::true_type {
    using Interface = I;
};
template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
    using Element = E;
};
template <class T>
concept HasDeclaredTypeInfo = requires { TnTypeInfoOf(static_cast<T*>(nullptr)); };
} // namespace detail

template <class T>
PTypeInfo TypeInfo() {
    using U = std::remove_cv_t<T>;
    using detail::TnTypeInfoOf;
    if constexpr (detail::HasDeclaredTypeInfo<U>) {
        return TnTypeInfoOf(static_cast<U*>(nullptr));
    } else if constexpr (std::is_same_v<U, bool>) {
        return BooleanTypeInfo();
    } else if constexpr (std::is_same_v<U, char>) {
        return BuiltinTypeInfo(btChar);
    } else if constexpr (std::is_same_v<U, char16_t>) {
        return BuiltinTypeInfo(btWideChar);
    } else if constexpr (std::is_same_v<U, signed char>) {
        return BuiltinTypeInfo(btShortInt);
    } else if constexpr (std::is_same_v<U, unsigned char>) {
        return BuiltinTypeInfo(btByte);
    } else if constexpr (std::is_same_v<U, short>) {
        return BuiltinTypeInfo(btSmallint);
    } else if constexpr (std::is_same_v<U, unsigned short>) {
        return BuiltinTypeInfo(btWord);
    } else if constexpr (std::is_same_v<U, int>) {
        return BuiltinTypeInfo(btInteger);
    } else if constexpr (std::is_same_v<U, unsigned>) {
        return BuiltinTypeInfo(btCardinal);
    } else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>) {
        return BuiltinTypeInfo(btInt64);
    } else if constexpr (std::is_same_v<U, float>) {
        return BuiltinTypeInfo(btSingle);
    } else if constexpr (std::is_same_v<U, double>) {
        return BuiltinTypeInfo(btDouble);
    } else if constexpr (std::is_same_v<U, long double>) {
        return BuiltinTypeInfo(btExtended);
    } else if constexpr (std::is_same_v<U, Currency>) {
        return BuiltinTypeInfo(btCurrency);
    } else if constexpr (std::is_same_v<U, std::string>) {
        return BuiltinTypeInfo(btString);
    } else if constexpr (std::is_same_v<U, Variant>) {
        return BuiltinTypeInfo(btVariant);
    } else if constexpr (std::is_same_v<U, Intf<IInterface>>) {
        return BuiltinTypeInfo(btInterface);
    } else if constexpr (detail::IsIntf<U>::value) {
        using I = typename detail::IsIntf<U>::Interface;
        static const TTypeInfo info = MakeInterfaceTypeInfo(I::InterfaceName, I::IID);
        return &info;
    } else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<U>>>) {
        return ClassTypeInfo(std::remove_cv_t<std::remove_pointer_t<U>>::StaticClass());
    } else if constexpr (detail::IsSet<U>::value) {
        // An unnamed set: "set of <element>".
        using E = typename detail::IsSet<U>::Element;
        static const TTypeInfo info = MakeSetTypeInfo(nullptr, TypeInfo<E>());
        return &info;
    } else {
        static_assert(sizeof(U) == 0, "no type information for this type: declare it with TN_ENUM_TYPEINFO");
        return nullptr;
    }
}

// ---- Published properties

// A property value on its way in or out, in the field its kind uses: Ord for integers, characters,
// enumerations, sets and classes (the object's address), Float for floats, Str for strings, Var for
// variants, Interface for interfaces, Ord for 64-bit integers.
struct TPropValue {
    std::int64_t Ord = 0;
    double Float = 0;
    std::string Str;
    Variant Var;
    Intf<IInterface> Interface;
};

using TPropGetter = std::function<void(TObject* instance, TPropValue& value)>;
using TPropSetter = std::function<void(TObject* instance, const TPropValue& value)>;

struct TPropInfo {
    std::string Name;
    PTypeInfo PropType = nullptr;
    TPropGetter Getter; // empty for properties that are only declared (method types)
    TPropSetter Setter; // empty: read-only
    bool IsReadOnly() const { return !Setter; }
    // The declared default of an ordinal property: a value equal to it is not written to a component stream.
    bool HasDefault = false;
    std::int64_t Default = 0;
};

// The published properties of a class: its parent's first (a redeclared one keeps its place), then its own in
// declaration order.
struct TPropertyTable {
public:
    TPropertyTable(const TPropertyTable* parent, std::vector<TPropInfo> own);
    TPropertyTable(const TPropertyTable&) = delete;
    TPropertyTable& operator=(const TPropertyTable&) = delete;
    TPropertyTable(TPropertyTable&&) = default;

    const TPropertyTable* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FAll.size()); }
    const TPropInfo& Item(int index) const { return *FAll.at(static_cast<std::size_t>(index)); }
    // ASCII case-insensitive; null when absent.
    const TPropInfo* Find(std::string_view name) const;
    int IndexOf(std::string_view name) const;
    const std::vector<const TPropInfo*>& Items() const { return FAll; }

private:
    const TPropertyTable* FParent;
    std::vector<TPropInfo> FOwn;
    std::vector<const TPropInfo*> FAll;
};

// The published-property table of a class and its ancestors; null when none of them publishes any.
const TPropertyTable* GetPropertyTable(const TClassInfo& cls);
// The property of that name of an object's class, a class or a class descriptor; null when absent.
const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name);
const TPropInfo* GetPropInfo(const TClassInfo& cls, std::string_view name);
const TPropInfo* GetPropInfo(PTypeInfo classType, std::string_view name);
// All properties of a class descriptor, in order (empty for other kinds).
std::vector<const TPropInfo*> GetPropList(PTypeInfo classType);
bool IsPublishedProp(const TObject* instance, std::string_view name);

// Typed access. Each raises EPropertyConvertError "Invalid property type: <type>" when the property's kind
// does not belong to the accessor, and EPropertyError for a property without getter or setter.
std::int64_t GetOrdProp(TObject* instance, const TPropInfo* prop); // integers, chars, enums, sets, classes
void SetOrdProp(TObject* instance, const TPropInfo* prop, std::int64_t value);
double GetFloatProp(TObject* instance, const TPropInfo* prop);
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value);
std::string GetStrProp(TObject* instance, const TPropInfo* prop);
void SetStrProp(TObject* instance, const TPropInfo* prop, const std::string& value);
Variant GetVariantProp(TObject* instance, const TPropInfo* prop);
void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value);
std::int64_t GetInt64Prop(TObject* instance, const TPropInfo* prop);
void SetInt64Prop(TObject* instance, const TPropInfo* prop, std::int64_t value);
Intf<IInterface> GetInterfaceProp(TObject* instance, const TPropInfo* prop);
void SetInterfaceProp(TObject* instance, const TPropInfo* prop, const Intf<IInterface>& value);
TObject* GetObjectProp(TObject* instance, const TPropInfo* prop);
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value);
// Enumerations and sets by name.
std::string GetEnumProp(TObject* instance, const TPropInfo* prop);
void SetEnumProp(TObject* instance, const TPropInfo* prop, std::string_view value);
std::string GetSetProp(TObject* instance, const TPropInfo* prop, bool brackets = false);
void SetSetProp(TObject* instance, const TPropInfo* prop, std::string_view value);

// ---- Declaring tables

// How a C++ value of type T travels in a TPropValue.
template <class T, class Enable = void>
struct TPropTraits;

namespace detail {
[[noreturn]] void RaiseRangeError();
[[noreturn]] void RaiseInvalidCast();
[[noreturn]] void RaiseWrongInstance(const char* className);
void CheckOrdinalRange(PTypeInfo type, std::int64_t value); // ERangeError outside the type's range
void CheckSetBits(PTypeInfo setType, std::uint32_t bits);   // ERangeError for bits outside the element range
} // namespace detail

template <>
struct TPropTraits<bool> {
    static void Put(bool v, TPropValue& p) { p.Ord = v ? 1 : 0; }
    static bool Get(const TPropValue& p) { return p.Ord != 0; }
};
template <class T>
struct TPropTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Put(T v, TPropValue& p) { p.Ord = static_cast<std::int64_t>(v); }
    static T Get(const TPropValue& p) { return static_cast<T>(p.Ord); }
};
template <class T>
struct TPropTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Put(T v, TPropValue& p) { p.Ord = static_cast<std::int64_t>(v); }
    static T Get(const TPropValue& p) {
        detail::CheckOrdinalRange(TypeInfo<T>(), p.Ord);
        return static_cast<T>(p.Ord);
    }
};
template <class E>
struct TPropTraits<TSet<E>> {
    static void Put(TSet<E> v, TPropValue& p) { p.Ord = v.Bits(); }
    static TSet<E> Get(const TPropValue& p) {
        if (p.Ord < 0 || p.Ord > 0xFFFFFFFFll) detail::RaiseRangeError();
        auto bits = static_cast<std::uint32_t>(p.Ord);
        detail::CheckSetBits(TypeInfo<TSet<E>>(), bits);
        return TSet<E>::FromBits(bits);
    }
};
template <class T>
struct TPropTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Put(T v, TPropValue& p) { p.Float = static_cast<double>(v); }
    static T Get(const TPropValue& p) { return static_cast<T>(p.Float); }
};
template <>
struct TPropTraits<Currency> {
    static void Put(Currency v, TPropValue& p) { p.Float = v.ToDouble(); }
    static Currency Get(const TPropValue& p) { return Currency::FromDouble(p.Float); }
};
template <>
struct TPropTraits<std::string> {
    static void Put(const std::string& v, TPropValue& p) { p.Str = v; }
    static std::string Get(const TPropValue& p) { return p.Str; }
};
template <>
struct TPropTraits<Variant> {
    static void Put(const Variant& v, TPropValue& p) { p.Var = v; }
    static Variant Get(const TPropValue& p) { return p.Var; }
};
template <class I>
struct TPropTraits<Intf<I>> {
    static void Put(const Intf<I>& v, TPropValue& p) { p.Interface = Supports<IInterface>(v); }
    static Intf<I> Get(const TPropValue& p) { return As<I>(p.Interface); }
};
template <class C>
struct TPropTraits<C*, std::enable_if_t<std::is_base_of_v<TObject, C>>> {
    static void Put(C* v, TPropValue& p) {
        p.Ord = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(static_cast<TObject*>(v)));
    }
    static C* Get(const TPropValue& p) {
        auto* obj = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(p.Ord));
        if (obj && !obj->InheritsFrom(C::StaticClass())) detail::RaiseInvalidCast();
        return static_cast<C*>(obj);
    }
};

namespace detail {
template <class Cls, class G>
decltype(auto) InvokeGetter(const G& g, Cls& obj) {
    if constexpr (std::is_member_object_pointer_v<G>)
        return obj.*g;
    else if constexpr (std::is_member_function_pointer_v<G>)
        return (obj.*g)();
    else
        return g(obj);
}
template <class Cls, class S, class T>
void InvokeSetter(const S& s, Cls& obj, T&& value) {
    if constexpr (std::is_member_object_pointer_v<S>)
        obj.*s = std::forward<T>(value);
    else if constexpr (std::is_member_function_pointer_v<S>)
        (obj.*s)(std::forward<T>(value));
    else
        s(obj, std::forward<T>(value));
}
template <class Cls>
Cls& Instance(TObject* instance) {
    if (!instance->InheritsFrom(Cls::StaticClass())) RaiseWrongInstance(Cls::StaticClass().Name);
    return *static_cast<Cls*>(instance);
}
} // namespace detail

template <class Cls>
class TPropertyTableBuilder {
public:
    TPropertyTableBuilder() {
        // The nearest ancestor that publishes properties.
        for (const TClassInfo* c = Cls::StaticClass().Parent; c && !FParent; c = c->Parent)
            if (c->Properties) FParent = c->Properties();
    }

    // A property read and written through a getter and a setter; its type follows the getter's result.
    template <class G, class S>
    TPropertyTableBuilder& Property(std::string name, G getter, S setter) {
        using T = ValueType<G>;
        return Property(std::move(name), TypeInfo<T>(), std::move(getter), std::move(setter));
    }
    // The same with a descriptor of the caller's choice (TDateTime for a double, a named set...).
    template <class G, class S>
    TPropertyTableBuilder& Property(std::string name, PTypeInfo type, G getter, S setter) {
        using T = ValueType<G>;
        TPropInfo info = MakeReadOnly<G>(std::move(name), type, std::move(getter));
        info.Setter = [setter = std::move(setter)](TObject* instance, const TPropValue& value) {
            Cls& obj = detail::Instance<Cls>(instance);
            detail::InvokeSetter(setter, obj, TPropTraits<T>::Get(value));
        };
        FOwn.push_back(std::move(info));
        return *this;
    }
    // A field, read and written directly.
    template <class T>
    TPropertyTableBuilder& Property(std::string name, T Cls::*field) {
        static_assert(!std::is_function_v<T>, "a getter without setter is declared with ReadOnly");
        return Property(std::move(name), field, field);
    }
    // A property without setter.
    template <class G>
    TPropertyTableBuilder& ReadOnly(std::string name, G getter) {
        return ReadOnly(std::move(name), TypeInfo<ValueType<G>>(), std::move(getter));
    }
    template <class G>
    TPropertyTableBuilder& ReadOnly(std::string name, PTypeInfo type, G getter) {
        FOwn.push_back(MakeReadOnly<G>(std::move(name), type, std::move(getter)));
        return *this;
    }
    // A property that is only declared, with no access (event properties of method types).
    TPropertyTableBuilder& Declared(std::string name, PTypeInfo type) {
        FOwn.push_back(TPropInfo{std::move(name), type, {}, {}});
        return *this;
    }
    // Declares the default of the property added last (see TPropInfo::Default).
    TPropertyTableBuilder& Default(std::int64_t value) {
        FOwn.back().HasDefault = true;
        FOwn.back().Default = value;
        return *this;
    }
    // A property with hand-made access.
    TPropertyTableBuilder& Add(TPropInfo info) {
        FOwn.push_back(std::move(info));
        return *this;
    }

    TPropertyTable Build() { return TPropertyTable(FParent, std::move(FOwn)); }

private:
    template <class G>
    using ValueType = std::decay_t<decltype(detail::InvokeGetter(std::declval<const G&>(), std::declval<Cls&>()))>;

    template <class G>
    static TPropInfo MakeReadOnly(std::string name, PTypeInfo type, G getter) {
        using T = ValueType<G>;
        TPropInfo info;
        info.Name = std::move(name);
        info.PropType = type;
        info.Getter = [getter = std::move(getter)](TObject* instance, TPropValue& value) {
            Cls& obj = detail::Instance<Cls>(instance);
            TPropTraits<T>::Put(detail::InvokeGetter(getter, obj), value);
        };
        return info;
    }

    const TPropertyTable* FParent = nullptr;
    std::vector<TPropInfo> FOwn;
};

} // namespace Rtl

// Declares the type descriptor of an enumeration next to it (at namespace scope, in the enum's namespace).
//   TN_ENUM_TYPEINFO(TMyEnum, "TMyEnum", {"meOne", "meTwo"})
#define TN_ENUM_TYPEINFO(Enum, NameText, ...)                                                              \
    inline ::Rtl::PTypeInfo TnTypeInfoOf(Enum*) {                                                          \
        static const ::Rtl::TTypeInfo info = ::Rtl::MakeEnumTypeInfo(NameText, __VA_ARGS__);               \
        return &info;                                                                                      \
    }

// Names a set type over a declared enumeration: TN_SET_TYPEINFO(TMyEnums, "TMyEnums") where
// TMyEnums = Rtl::TSet<TMyEnum>; put it in the enumeration's namespace.
#define TN_SET_TYPEINFO(SetType, NameText)                                                                 \
    inline ::Rtl::PTypeInfo TnTypeInfoOf(SetType*) {                                                       \
        static const ::Rtl::TTypeInfo info =                                                               \
            ::Rtl::MakeSetTypeInfo(NameText, ::Rtl::TypeInfo<::Rtl::detail::IsSet<SetType>::Element>());          \
        return &info;                                                                                      \
    }
