#include "foundation/base/objects/QblTypInfo.h"

#include "platform/rtl/Lists.h"

#include <cstdint>
#include <limits>

using namespace Rtl;

namespace BaseRuntime::QblTypInfo {

namespace {

constexpr const char* UnitName = "QblTypInfo";

void CheckClass(PTypeInfo typeInfo) {
    if (!typeInfo) throw Exception("Tried to get class information on an unassigned type info pointer!");
    if (typeInfo->Kind != tkClass)
        throw Exception("Tried to get class information on a type (" + typeInfo->Name + ") that is not a class!");
}

// An ordinal as an integer variant: 32-bit when it fits (every signed 32-bit type), else 64-bit, so that
// unsigned 32-bit values and addresses are not cut.
Variant OrdinalVariant(std::int64_t v) {
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<std::int32_t>(v));
    return Variant(static_cast<long long>(v));
}

Variant AddressVariant(TObject* obj) {
    return Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(obj)));
}

[[noreturn]] void Unsupported(const TPropInfo* prop) {
    throw Exception("Properties of type " + prop->PropType->Name + " are not yet supported!");
}

TTypeKind KindOf(const TPropInfo* prop) { return prop->PropType ? prop->PropType->Kind : tkUnknown; }

} // namespace

const TTypeData* GetTypData(PTypeInfo typeInfo) {
    CheckClass(typeInfo);
    return Rtl::GetTypeData(typeInfo);
}

int GetPropCount(PTypeInfo typeInfo) {
    CheckClass(typeInfo);
    return typeInfo->Data.PropCount();
}

const TPropInfo* GetPropInfo(PTypeInfo typeInfo, std::string_view propName) {
    CheckClass(typeInfo);
    const TPropInfo* prop = Rtl::GetPropInfo(typeInfo, propName);
    if (!prop)
        throw Exception("Tried to get Prop info. for a Prop that doesn't exist (" + std::string(propName) + ")");
    return prop;
}

const TPropInfo* GetPropInfoByIndex(PTypeInfo typeInfo, int index) {
    int count = QblTypInfo::GetPropCount(typeInfo);
    // A negative index is refused as well: it has no property either.
    if (index < 0 || index >= count)
        throw Exception("Tried to get Prop name for Prop no. " + std::to_string(index) + " when " +
                        std::to_string(count) + " properties are available!");
    return GetPropList(typeInfo)[static_cast<std::size_t>(index)];
}

std::string GetPropName(PTypeInfo typeInfo, int index) { return QblTypInfo::GetPropInfoByIndex(typeInfo, index)->Name; }

bool IsProperty(TObject* instance, std::string_view propName) {
    return instance && Rtl::GetPropInfo(instance, propName) != nullptr;
}

bool IsReadOnly(TObject* instance, std::string_view propName) {
    Assert(instance != nullptr,
           "Tried to set property value for property " + std::string(propName) + " on an unassigned object!",
           UnitName);
    return QblTypInfo::GetPropInfo(ClassTypeInfo(instance), propName)->IsReadOnly();
}

Variant GetPropValue(TObject* instance, std::string_view propName) {
    Assert(instance != nullptr,
           "Tried to get property value for property " + std::string(propName) + " on an unassigned object!",
           UnitName);
    const TPropInfo* prop = QblTypInfo::GetPropInfo(ClassTypeInfo(instance), propName);
    switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet: return OrdinalVariant(GetOrdProp(instance, prop));
    case tkClass: return AddressVariant(GetObjectProp(instance, prop));
    case tkInterface: return Variant(Rtl::GetInterfaceProp(instance, prop));
    case tkFloat: return Variant(GetFloatProp(instance, prop));
    case tkString:
    case tkLString:
    case tkWString: return Variant(GetStrProp(instance, prop));
    case tkVariant: return GetVariantProp(instance, prop);
    default: Unsupported(prop);
    }
}

Variant GetSafePropValue(TObject* instance, std::string_view propName, bool asText) {
    const TPropInfo* prop = instance ? Rtl::GetPropInfo(instance, propName) : nullptr;
    if (!prop) return Null();
    switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkWChar: return OrdinalVariant(GetOrdProp(instance, prop));
    case tkClass: return AddressVariant(GetObjectProp(instance, prop));
    case tkEnumeration: {
        std::int64_t v = GetOrdProp(instance, prop);
        if (asText) return Variant(GetEnumName(prop->PropType, v));
        if (prop->PropType == BooleanTypeInfo()) return Variant(v != 0);
        return OrdinalVariant(v);
    }
    case tkFloat: return Variant(GetFloatProp(instance, prop));
    case tkString:
    case tkLString:
    case tkWString: return Variant(GetStrProp(instance, prop));
    case tkSet: {
        std::int64_t v = GetOrdProp(instance, prop);
        if (asText) return Variant(SetToString(prop->PropType, static_cast<std::uint32_t>(v), false));
        return OrdinalVariant(v);
    }
    case tkMethod: return Variant(prop->PropType->Name);
    case tkVariant: return GetVariantProp(instance, prop);
    case tkInt64: return Variant(static_cast<double>(GetInt64Prop(instance, prop)));
    default: return Variant("[n/a (type is " + (prop->PropType ? prop->PropType->Name : std::string()) + ")]");
    }
}

std::string GetStringProperty(TObject* instance, std::string_view propName) {
    return VarToStr(QblTypInfo::GetSafePropValue(instance, propName, true));
}

void SetPropValue(TObject* instance, std::string_view propName, const Variant& value) {
    Assert(instance != nullptr,
           "Tried to set property value for property " + std::string(propName) + " on an unassigned object!",
           UnitName);
    const TPropInfo* prop = QblTypInfo::GetPropInfo(ClassTypeInfo(instance), propName);
    Assert(!prop->IsReadOnly(), "Tried to set value on a read-only property (" + std::string(propName) + ")!",
           UnitName);
    // Every conversion happens before the store, so a value that does not convert changes nothing.
    switch (KindOf(prop)) {
    case tkInteger:
    case tkEnumeration: SetOrdProp(instance, prop, value.IsNull() ? 0 : value.AsInteger()); break;
    case tkFloat: SetFloatProp(instance, prop, value.IsNull() ? 0.0 : value.AsDouble()); break;
    case tkChar: SetOrdProp(instance, prop, (value.IsNull() ? Variant("") : value).AsInteger()); break;
    case tkString:
    case tkLString:
    case tkWString: SetStrProp(instance, prop, value.IsNull() ? std::string() : value.AsString()); break;
    case tkSet: SetOrdProp(instance, prop, value.AsInteger()); break;
    case tkClass: SetOrdProp(instance, prop, value.AsInt64()); break;
    case tkInterface: {
        // The variant's own interface is stored, counted; an empty or null value (or 0) clears the property.
        Intf<IInterface> intf;
        if (!value.IsNull() && !(value.IsNumeric() && value.AsInt64() == 0)) intf = value.AsInterface();
        Rtl::SetInterfaceProp(instance, prop, intf);
        break;
    }
    case tkVariant: SetVariantProp(instance, prop, value); break;
    default: Unsupported(prop);
    }
}

void SetPropByIndex(TObject* instance, int index, const Variant& value) {
    QblTypInfo::SetPropValue(instance, QblTypInfo::GetPropName(ClassTypeInfo(instance), index), value);
}

Intf<IInterface> GetInterfaceProp(TObject* instance, std::string_view propName) {
    const TPropInfo* prop = instance ? Rtl::GetPropInfo(instance, propName) : nullptr;
    if (!prop || KindOf(prop) != tkInterface) return {};
    return Rtl::GetInterfaceProp(instance, prop);
}

std::string GetInterfaceName(const Intf<IInterface>&) { return std::string(); }

void GetEnumDescriptions(PTypeInfo typeInfo, TStrings* list) {
    if (!typeInfo) throw Exception("Tried to get enumeration descriptions of an unassigned type info pointer!");
    if (typeInfo->Kind != tkEnumeration)
        throw Exception("Tried to get enumeration descriptions of a type (" + typeInfo->Name +
                        ") that is not an enumeration!");
    if (!list) return;
    TIntToIdent toIdent = FindIntToIdent(typeInfo);
    const TTypeData& data = typeInfo->Data;
    for (std::int64_t v = data.MinValue; v <= data.MaxValue; ++v) {
        std::string ident;
        if (!(toIdent && toIdent(v, ident))) ident = GetEnumName(typeInfo, v);
        list->Add(ident);
    }
}

int GetValueOfDescription(PTypeInfo typeInfo, std::string_view name) {
    if (TIdentToInt toInt = FindIdentToInt(typeInfo)) {
        std::int64_t v;
        return toInt(name, v) ? static_cast<int>(v) : -1;
    }
    if (!typeInfo || typeInfo->Kind != tkEnumeration) return -1;
    return static_cast<int>(GetEnumValue(typeInfo, name));
}

} // namespace BaseRuntime::QblTypInfo
