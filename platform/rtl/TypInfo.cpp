/*
 * Builds run-time type descriptors and uses them to convert enumerations and sets to text and to
 * read and write object properties by description. Descriptors are handed out as pointers and
 * shared, and the integer-constant registry recognises a type by its pointer. A name lookup goes
 * from a class to its property table and yields a TPropInfo. The typed getters and setters then
 * pass through common Check, Read and Write helpers, which validate the request before the
 * property's own accessor runs. One mutex guards the creation of class and named descriptors,
 * another the registry.
 */
#include "platform/rtl/TypInfo.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace Rtl {

// ---- Descriptors

namespace {

// A function-local static is built on first use, so the lock also works when it is needed during
// the static initialisation of another file.
std::mutex& TypeInfoLock() {
    static std::mutex m;
    return m;
}

TTypeInfo MakeOrdinal(TTypeKind kind, const char* name, std::int64_t lo, std::int64_t hi) {
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    t.Data.MinValue = lo;
    t.Data.MaxValue = hi;
    return t;
}

TTypeInfo MakeFloat(const char* name, TFloatType type) {
    TTypeInfo t;
    t.Kind = tkFloat;
    t.Name = name;
    t.Data.FloatType = type;
    return t;
}

TTypeInfo MakeNamed(TTypeKind kind, const char* name) {
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    return t;
}

} // namespace

TTypeInfo MakeEnumTypeInfo(const char* name, std::initializer_list<const char*> names, std::int64_t minValue) {
    TTypeInfo t;
    t.Kind = tkEnumeration;
    t.Name = name ? name : "";
    t.Data.MinValue = minValue;
    // The range follows from the number of names: four names from minValue 3 cover 3 to 6. With no
    // names the maximum lies one below the minimum, so no value is in range.
    t.Data.MaxValue = minValue + static_cast<std::int64_t>(names.size()) - 1;
    for (const char* n : names) t.Data.NameList.emplace_back(n ? n : "");
    return t;
}

TTypeInfo MakeSetTypeInfo(const char* name, PTypeInfo elementType) {
    TTypeInfo t;
    t.Kind = tkSet;
    // A set without a name of its own is called after its element type, for example "set of
    // Boolean".
    t.Name = name ? std::string(name) : "set of " + (elementType ? elementType->Name : std::string("?"));
    // Just the pointer is stored, so the element descriptor must outlive the set descriptor.
    t.Data.CompType = elementType;
    return t;
}

TTypeInfo MakeInterfaceTypeInfo(const char* name, const TGUID& iid) {
    TTypeInfo t;
    t.Kind = tkInterface;
    t.Name = name ? name : "";
    t.Data.Guid = iid;
    return t;
}

PTypeInfo BuiltinTypeInfo(TBuiltinType type) {
    // The enumerator is the index, so the rows must stand in the order of TBuiltinType. The
    // assertion below checks how many there are, not their order.
    static const TTypeInfo table[] = {
        MakeOrdinal(tkInteger, "Integer", std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()),
        MakeOrdinal(tkInteger, "Cardinal", 0, std::numeric_limits<std::uint32_t>::max()),
        MakeOrdinal(tkInteger, "Smallint", -32768, 32767),
        MakeOrdinal(tkInteger, "Word", 0, 65535),
        MakeOrdinal(tkInteger, "ShortInt", -128, 127),
        MakeOrdinal(tkInteger, "Byte", 0, 255),
        MakeOrdinal(tkInt64, "Int64", std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max()),
        MakeOrdinal(tkChar, "Char", 0, 255),
        MakeOrdinal(tkWChar, "WideChar", 0, 65535),
        MakeFloat("Single", ftSingle),
        MakeFloat("Double", ftDouble),
        MakeFloat("Extended", ftExtended),
        MakeFloat("Currency", ftCurr),
        MakeFloat("TDateTime", ftDouble),
        MakeNamed(tkLString, "string"),
        MakeNamed(tkString, "ShortString"),
        MakeNamed(tkWString, "WideString"),
        MakeNamed(tkVariant, "Variant"),
        MakeInterfaceTypeInfo("IInterface", IInterface::IID),
    };
    static_assert(sizeof table / sizeof table[0] == btInterface + 1, "one descriptor per built-in type");
    // The index is not checked at run time, so the caller must pass a valid enumerator. Double and
    // TDateTime share a float type but remain distinct descriptors with different addresses.
    return &table[type];
}

PTypeInfo BooleanTypeInfo() {
    static const TTypeInfo info = MakeEnumTypeInfo("Boolean", {"False", "True"});
    return &info;
}

// The slot owns its class descriptor, so pointers from ClassTypeInfo are valid only as long as the
// slot exists.
detail::TTypeInfoSlot::~TTypeInfoSlot() { delete Ptr.load(); }

PTypeInfo ClassTypeInfo(const TClassInfo& cls) {
    // The fast path takes no lock. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the filled descriptor.
    if (PTypeInfo p = cls.TypeInfoSlot.Ptr.load(std::memory_order_acquire)) return p;
    // The ancestors first, outside the lock.
    PTypeInfo parent = cls.Parent ? ClassTypeInfo(*cls.Parent) : nullptr;
    // The mutex is not recursive, so the recursive call for the parent would deadlock if it were
    // made after this line.
    std::lock_guard<std::mutex> guard(TypeInfoLock());
    // Another thread may have stored the descriptor while this one waited. Without the second look
    // a second descriptor would replace it, and pointers to the same class would differ.
    if (PTypeInfo p = cls.TypeInfoSlot.Ptr.load(std::memory_order_acquire)) return p;
    auto* info = new TTypeInfo;
    info->Kind = tkClass;
    info->Name = cls.Name;
    info->Data.ClassType = &cls;
    info->Data.ParentInfo = parent;
    // Stored last, once the fields are set, because readers on the fast path may use the
    // descriptor from this moment.
    cls.TypeInfoSlot.Ptr.store(info, std::memory_order_release);
    return info;
}

int TTypeData::PropCount() const {
    // Descriptors of other kinds have no ClassType and count 0 properties. For a class the count
    // covers inherited properties too.
    const TPropertyTable* table = ClassType ? GetPropertyTable(*ClassType) : nullptr;
    return table ? table->Count() : 0;
}

PTypeInfo NamedTypeInfo(TTypeKind kind, std::string_view name) {
    // Descriptors are keyed by kind and exact name, so the same name under two kinds gives two
    // descriptors. Entries are not removed, and each is held through a unique_ptr, so repeated
    // calls return the same address.
    static std::map<std::pair<int, std::string>, std::unique_ptr<TTypeInfo>, std::less<>> named;
    std::lock_guard<std::mutex> guard(TypeInfoLock());
    auto key = std::make_pair(static_cast<int>(kind), std::string(name));
    auto it = named.find(key);
    if (it != named.end()) return it->second.get();
    auto info = std::make_unique<TTypeInfo>();
    info->Kind = kind;
    info->Name = std::string(name);
    // The pointer is taken before info is moved into the map, after which info is empty.
    PTypeInfo result = info.get();
    named.emplace(std::move(key), std::move(info));
    return result;
}

// ---- Enumerations and sets

std::string GetEnumName(PTypeInfo info, std::int64_t value) {
    if (!info) return std::string();
    // Integer types have no names, so the digits stand in for one.
    if (info->Kind == tkInteger || info->Kind == tkInt64) return IntToStr(value);
    if (info->Kind != tkEnumeration) return std::string();
    const TTypeData& d = info->Data;
    if (value < d.MinValue || value > d.MaxValue) return std::string();
    // Names are stored from index 0, so the minimum is subtracted: with a range from 3, value 5 is
    // name 2. The index is checked again because a descriptor may have a range and fewer names.
    auto i = static_cast<std::size_t>(value - d.MinValue);
    return i < d.NameList.size() ? d.NameList[i] : std::string();
}

std::int64_t GetEnumValue(PTypeInfo info, std::string_view name) {
    if (!info) return -1;
    // Integer types are parsed as numbers, so bad text raises EConvertError here, whereas an
    // unknown enumeration name returns -1.
    if (info->Kind == tkInteger || info->Kind == tkInt64) return StrToInt64(name);
    if (info->Kind != tkEnumeration) return -1;
    const TTypeData& d = info->Data;
    for (std::size_t i = 0; i < d.NameList.size(); ++i)
        if (SameText(d.NameList[i], name)) return d.MinValue + static_cast<std::int64_t>(i);
    return -1;
}

std::string SetToString(PTypeInfo setType, std::uint32_t value, bool brackets) {
    PTypeInfo comp = setType ? setType->Data.CompType : nullptr;
    std::string result;
    for (int i = 0; i < 32; ++i) {
        // Bit i stands for the element with ordinal i, not for the i-th name: with elements A, B
        // and C from 0, the value 5 has bits 0 and 2 set and gives "A,C".
        if (!(value & (std::uint32_t{1} << i))) continue;
        std::string name = GetEnumName(comp, i);
        if (!result.empty()) result += ',';
        // A bit without a name is written as its number, so no set bit is lost. This is also what
        // happens when the set has no element type.
        result += name.empty() ? IntToStr(i) : name;
    }
    return brackets ? "[" + result + "]" : result;
}

std::uint32_t StringToSet(PTypeInfo setType, std::string_view text) {
    PTypeInfo comp = setType ? setType->Data.CompType : nullptr;
    std::string s = Trim(text);
    // Each bracket is optional and removed on its own, so the output of SetToString is accepted
    // with or without them.
    if (!s.empty() && s.front() == '[') s.erase(0, 1);
    if (!s.empty() && s.back() == ']') s.pop_back();
    std::uint32_t result = 0;
    std::size_t p = 0;
    // The last item ends at the text's end, which sets p to size + 1 and stops the loop. An empty
    // text makes one pass with an empty item and gives the empty set.
    while (p <= s.size()) {
        std::size_t comma = s.find(',', p);
        if (comma == std::string::npos) comma = s.size();
        std::string name = Trim(std::string_view(s).substr(p, comma - p));
        // Empty items are skipped, so "A,,C" reads like "A,C": bits 0 and 2, the value 5.
        if (!name.empty()) {
            std::int64_t v = GetEnumValue(comp, name);
            // Catches unknown names, which come back as -1, and ordinals that do not fit the
            // 32-bit mask, for which the shift below would be undefined.
            if (v < 0 || v > 31) throw EPropertyConvertError("Invalid property element: " + name);
            result |= std::uint32_t{1} << v;
        }
        p = comma + 1;
    }
    return result;
}

// ---- Identifier mappings

bool IntToIdent(std::int64_t value, std::string& ident, const TIdentMapEntry* map, std::size_t count) {
    // The first matching entry wins, so the order of the map decides which of several names for
    // one value is used. Without a match ident is left unchanged.
    for (std::size_t i = 0; i < count; ++i)
        if (map[i].Value == value) {
            ident = map[i].Name;
            return true;
        }
    return false;
}

bool IdentToInt(std::string_view ident, std::int64_t& value, const TIdentMapEntry* map, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (SameText(map[i].Name, ident)) {
            value = map[i].Value;
            return true;
        }
    return false;
}

namespace {
// Ties an integer type to its pair of conversions between names and values. The type is compared
// by address, so lookups must use the same descriptor as the registration.
struct TIntConstEntry {
    PTypeInfo Type;
    TIdentToInt IdentToInt;
    TIntToIdent IntToIdent;
};
std::mutex& IntConstLock() {
    static std::mutex m;
    return m;
}
std::vector<TIntConstEntry>& IntConsts() {
    static std::vector<TIntConstEntry> v;
    return v;
}
} // namespace

void RegisterIntegerConsts(PTypeInfo type, TIdentToInt identToInt, TIntToIdent intToIdent) {
    std::lock_guard<std::mutex> guard(IntConstLock());
    // New entries go to the end and the searches below start there, so a later registration for a
    // type hides an earlier one.
    IntConsts().push_back(TIntConstEntry{type, std::move(identToInt), std::move(intToIdent)});
}

void UnregisterIntegerConsts(PTypeInfo type) {
    std::lock_guard<std::mutex> guard(IntConstLock());
    auto& v = IntConsts();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->Type == type) {
            // The base of a reverse iterator points one element past the one it denotes, so it is
            // advanced first to erase the right entry. Only the newest registration goes, and an
            // earlier one for the type becomes active again.
            v.erase(std::next(it).base());
            return;
        }
}

TIntToIdent FindIntToIdent(PTypeInfo type) {
    std::lock_guard<std::mutex> guard(IntConstLock());
    auto& v = IntConsts();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->Type == type) return it->IntToIdent;
    return {};
}

TIdentToInt FindIdentToInt(PTypeInfo type) {
    std::lock_guard<std::mutex> guard(IntConstLock());
    auto& v = IntConsts();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->Type == type) return it->IdentToInt;
    return {};
}

// ---- Property tables

TPropertyTable::TPropertyTable(const TPropertyTable* parent, std::vector<TPropInfo> own)
    : FParent(parent), FOwn(std::move(own)) {
    // Starts from the parent's list, so inherited properties come first. The pointers refer to
    // entries held by the ancestors' tables, which must therefore outlive this one.
    if (parent) FAll = parent->FAll;
    // Walks FOwn and not the parameter, which has been moved from. FAll keeps the addresses of
    // these elements, so FOwn must not be resized later.
    for (const TPropInfo& p : FOwn) {
        // Searches the list as built so far. With A and B inherited and B and C declared here, the
        // result is A, the new B, C, and indexes taken from the parent still mean the same names.
        int i = IndexOf(p.Name);
        if (i >= 0)
            FAll[static_cast<std::size_t>(i)] = &p; // redeclared: keeps the inherited place
        else
            FAll.push_back(&p);
    }
}

const TPropInfo* TPropertyTable::Find(std::string_view name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : FAll[static_cast<std::size_t>(i)];
}

int TPropertyTable::IndexOf(std::string_view name) const {
    // A linear search with SameText; -1 means that the name is not there.
    for (std::size_t i = 0; i < FAll.size(); ++i)
        if (SameText(FAll[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

// A class without a table function gives null, which the callers treat as having no properties.
const TPropertyTable* GetPropertyTable(const TClassInfo& cls) { return cls.Properties ? cls.Properties() : nullptr; }

const TPropInfo* GetPropInfo(const TClassInfo& cls, std::string_view name) {
    const TPropertyTable* t = GetPropertyTable(cls);
    return t ? t->Find(name) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name) {
    // The lookup starts at the class the instance reports, and a null instance finds nothing.
    return instance ? GetPropInfo(instance->ClassType(), name) : nullptr;
}

const TPropInfo* GetPropInfo(PTypeInfo classType, std::string_view name) {
    // ClassType is tested as well because a class descriptor made by NamedTypeInfo has just a kind
    // and a name.
    if (!classType || classType->Kind != tkClass || !classType->Data.ClassType) return nullptr;
    return GetPropInfo(*classType->Data.ClassType, name);
}

std::vector<const TPropInfo*> GetPropList(PTypeInfo classType) {
    if (!classType || classType->Kind != tkClass || !classType->Data.ClassType) return {};
    const TPropertyTable* t = GetPropertyTable(*classType->Data.ClassType);
    // The caller gets its own list, but its elements point into the property tables and are not to
    // be freed.
    return t ? t->Items() : std::vector<const TPropInfo*>();
}

bool IsPublishedProp(const TObject* instance, std::string_view name) { return GetPropInfo(instance, name) != nullptr; }

// ---- Typed access

namespace {

// Names the ways a value can travel through TPropValue. Ordinal and Int64 share the Ord field and
// differ in the property kinds they admit.
enum class Access { Ordinal, Float, String, Variant, Interface, Int64 };

bool KindFits(TTypeKind kind, Access access) {
    switch (access) {
    case Access::Ordinal:
        // Classes count as ordinal because an object reference travels as an integer in Ord.
        return kind == tkInteger || kind == tkChar || kind == tkEnumeration || kind == tkSet || kind == tkClass ||
               kind == tkWChar;
    case Access::Float: return kind == tkFloat;
    case Access::String: return kind == tkString || kind == tkLString || kind == tkWString;
    case Access::Variant: return kind == tkVariant;
    case Access::Interface: return kind == tkInterface;
    case Access::Int64: return kind == tkInt64;
    }
    return false;
}

void Check(TObject* instance, const TPropInfo* prop, Access access) {
    // The property comes first because the messages below use its name.
    if (!prop) throw EPropertyError("Property information is unassigned");
    if (!instance) throw EPropertyError("Property \"" + prop->Name + "\" accessed on an unassigned object");
    // A property without a type becomes tkUnknown, which fits no access. Once Check has returned,
    // prop, instance and prop->PropType are therefore all non-null, and the functions below rely
    // on that.
    TTypeKind kind = prop->PropType ? prop->PropType->Kind : tkUnknown;
    if (!KindFits(kind, access))
        throw EPropertyConvertError("Invalid property type: " + (prop->PropType ? prop->PropType->Name : std::string()));
}

TPropValue Read(TObject* instance, const TPropInfo* prop, Access access) {
    Check(instance, prop, access);
    // A missing getter marks a write-only property. It is tested after Check, which has made sure
    // that prop can be dereferenced.
    if (!prop->Getter) throw EPropertyError("Property \"" + prop->Name + "\" is write-only");
    TPropValue v;
    // The getter fills v, and the caller then takes the one field that belongs to the access it
    // asked for.
    prop->Getter(instance, v);
    return v;
}

void Write(TObject* instance, const TPropInfo* prop, Access access, const TPropValue& v) {
    Check(instance, prop, access);
    // A missing setter marks a read-only property, and the error is raised before the object is
    // touched.
    if (!prop->Setter) throw EPropertyError("Property \"" + prop->Name + "\" is read-only");
    prop->Setter(instance, v);
}

} // namespace

namespace detail {
void RaiseRangeError() { throw ERangeError(Messages::RangeError); }
void RaiseInvalidCast() { throw EInvalidCast(Messages::InvalidCast); }
void RaiseWrongInstance(const char* className) {
    throw EInvalidCast(std::string(Messages::InvalidCast) + ": the object is no " + className);
}
void CheckOrdinalRange(PTypeInfo type, std::int64_t value) {
    // Both bounds are allowed values. Without a type there is nothing to compare with, so the
    // value passes.
    if (type && (value < type->Data.MinValue || value > type->Data.MaxValue)) RaiseRangeError();
}
void CheckSetBits(PTypeInfo setType, std::uint32_t bits) {
    PTypeInfo comp = setType ? setType->Data.CompType : nullptr;
    // Without an element type the valid bits are unknown, so no value is refused.
    if (!comp) return;
    std::uint32_t allowed = 0;
    // Builds a mask of the valid elements, cut to the 32 bits a set has. Elements 0 to 2 give the
    // mask 7, so the bits 5 pass and the bits 8 raise a range error.
    for (std::int64_t i = std::max<std::int64_t>(comp->Data.MinValue, 0); i <= std::min<std::int64_t>(comp->Data.MaxValue, 31);
         ++i)
        allowed |= std::uint32_t{1} << i;
    if (bits & ~allowed) RaiseRangeError();
}
} // namespace detail

// Also serves class properties, whose reference comes back as a number; GetObjectProp builds on
// this. Int64 properties are refused and need GetInt64Prop.
std::int64_t GetOrdProp(TObject* instance, const TPropInfo* prop) { return Read(instance, prop, Access::Ordinal).Ord; }

void SetOrdProp(TObject* instance, const TPropInfo* prop, std::int64_t value) {
    TPropValue v;
    v.Ord = value;
    Write(instance, prop, Access::Ordinal, v);
}

// Serves the float types alike, currency included, so their values pass through a double here.
double GetFloatProp(TObject* instance, const TPropInfo* prop) { return Read(instance, prop, Access::Float).Float; }

void SetFloatProp(TObject* instance, const TPropInfo* prop, double value) {
    TPropValue v;
    v.Float = value;
    Write(instance, prop, Access::Float, v);
}

std::string GetStrProp(TObject* instance, const TPropInfo* prop) { return Read(instance, prop, Access::String).Str; }

// The three string kinds share the Str field, so one function covers them.
void SetStrProp(TObject* instance, const TPropInfo* prop, const std::string& value) {
    TPropValue v;
    v.Str = value;
    Write(instance, prop, Access::String, v);
}

Variant GetVariantProp(TObject* instance, const TPropInfo* prop) { return Read(instance, prop, Access::Variant).Var; }

void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value) {
    TPropValue v;
    v.Var = value;
    Write(instance, prop, Access::Variant, v);
}

std::int64_t GetInt64Prop(TObject* instance, const TPropInfo* prop) { return Read(instance, prop, Access::Int64).Ord; }

void SetInt64Prop(TObject* instance, const TPropInfo* prop, std::int64_t value) {
    TPropValue v;
    v.Ord = value;
    Write(instance, prop, Access::Int64, v);
}

Intf<IInterface> GetInterfaceProp(TObject* instance, const TPropInfo* prop) {
    return Read(instance, prop, Access::Interface).Interface;
}

void SetInterfaceProp(TObject* instance, const TPropInfo* prop, const Intf<IInterface>& value) {
    TPropValue v;
    v.Interface = value;
    Write(instance, prop, Access::Interface, v);
}

TObject* GetObjectProp(TObject* instance, const TPropInfo* prop) {
    // Must come first: its checks make sure that prop and its type can be dereferenced on the next
    // line.
    std::int64_t ord = GetOrdProp(instance, prop);
    // Ordinal access also admits integers, enumerations and sets, whose numbers must not be turned
    // into a pointer.
    if (prop->PropType->Kind != tkClass)
        throw EPropertyConvertError("Invalid property type: " + prop->PropType->Name);
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(ord));
}

void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value) {
    // Checked here although SetOrdProp checks again, because prop->PropType is needed before that
    // call.
    Check(instance, prop, Access::Ordinal);
    if (prop->PropType->Kind != tkClass)
        throw EPropertyConvertError("Invalid property type: " + prop->PropType->Name);
    SetOrdProp(instance, prop, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value)));
}

std::string GetEnumProp(TObject* instance, const TPropInfo* prop) {
    // The arguments may be evaluated in either order, so a null prop is guarded here; GetOrdProp
    // then raises EPropertyError for it.
    return GetEnumName(prop ? prop->PropType : nullptr, GetOrdProp(instance, prop));
}

void SetEnumProp(TObject* instance, const TPropInfo* prop, std::string_view value) {
    Check(instance, prop, Access::Ordinal);
    // An integer property takes its digits as text, so "12" sets 12. An unknown enumeration name
    // gives -1 and is refused before the setter runs.
    std::int64_t v = GetEnumValue(prop->PropType, value);
    if (v < 0) throw EPropertyConvertError("Invalid property element: " + std::string(value));
    SetOrdProp(instance, prop, v);
}

std::string GetSetProp(TObject* instance, const TPropInfo* prop, bool brackets) {
    // Read before prop->PropType is used, since GetOrdProp raises if prop is null. A set occupies
    // the low 32 bits of the ordinal.
    auto bits = static_cast<std::uint32_t>(GetOrdProp(instance, prop));
    return SetToString(prop->PropType, bits, brackets);
}

void SetSetProp(TObject* instance, const TPropInfo* prop, std::string_view value) {
    Check(instance, prop, Access::Ordinal);
    // The whole text is converted before the setter is called, so a wrong element name raises and
    // leaves the property as it was.
    SetOrdProp(instance, prop, StringToSet(prop->PropType, value));
}

} // namespace Rtl
