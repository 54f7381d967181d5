#include "foundation/framework/properties/impQblPropFactory.h"

#include "foundation/base/objects/QblClasses.h" // ISelfAware
#include "platform/rtl/TypInfo.h"

#include <cstdint>

namespace BaseRuntime {

using namespace Rtl;

// ---- TQblBaseProperty

void TQblBaseProperty::Create(IQblPropertyAware* owner, const TQblPropData& propData) {
    FOwner = owner;
    FPropData = propData;
}

// ---- TQblProperty

std::string TQblProperty::GetAsString() {
    std::string value;
    ReadValue(&value);
    return value;
}

TObjectValue TQblProperty::GetAsVariant() { return TObjectValue(GetAsString()); }

void TQblProperty::SetAsString(const std::string& value) {
    std::string copy = value;
    WriteValue(&copy);
}

void TQblProperty::SetAsVariant(const TObjectValue& value) { SetAsString(VarToStr(value)); }

TObject* TQblProperty::OwnerObject() {
    TObject* object = Owner() ? Owner()->GetSelf() : nullptr;
    if (!object)
        throw EAccessViolation("Access violation: the " + PropData().Name + " property has no owner object");
    return object;
}

TQblMethod TQblProperty::GetterMethod() {
    TQblMethod method;
    method.Code = reinterpret_cast<void (*)()>(PropData().Getter);
    // Bound methods take the complete object as theirs.
    method.Data = dynamic_cast<void*>(OwnerObject());
    return method;
}

TQblMethod TQblProperty::SetterMethod() {
    TQblMethod method;
    method.Code = reinterpret_cast<void (*)()>(PropData().Setter);
    method.Data = dynamic_cast<void*>(OwnerObject());
    return method;
}

void TQblProperty::TransferValue(TQblTransferDirection, TPropertyAccessorType, const TQblMethod&, void*) {
    throw EQblProperty("This method must be overridden by a descendant class (e.g. " + std::string(ClassName()) +
                       ".TransferValue).");
}

const TPropInfo* TQblProperty::OwnerProperty(TObject* object) {
    const TPropInfo* prop = GetPropInfo(object, PropData().Name);
    if (!prop) throw EPropertyError("Property " + PropData().Name + " does not exist");
    return prop;
}

void* TQblProperty::FieldAddress(void* accessor, std::size_t size) {
    TObject* object = OwnerObject();
    // A field lies inside the complete object; anything else would be a stray write into memory.
    const auto* start = static_cast<const unsigned char*>(dynamic_cast<const void*>(object));
    const auto* p = static_cast<const unsigned char*>(accessor);
    const std::size_t instanceSize = object->ClassType().InstanceSize;
    if (!p || p < start || size > instanceSize || p > start + (instanceSize - size))
        throw EAccessViolation("Access violation: the field of the " + PropData().Name +
                               " property does not lie inside the " + std::string(object->ClassName()) +
                               " object");
    return accessor;
}

void TQblProperty::ReadValue(void* value) {
    const TQblPropData& data = PropData();
    auto writeOnly = [&data] {
        return EQblProperty("Attempted to get the value of the write only " + data.Name + " property!");
    };
    if (data.GetterType != atRTTI && !data.Getter) throw writeOnly();
    switch (data.GetterType) {
    case atField:
    case atRTTI: TransferValue(tdFromObject, data.GetterType, NullMethod, value); break;
    case atMethod: TransferValue(tdFromObject, atMethod, GetterMethod(), value); break;
    default: throw writeOnly();
    }
}

void TQblProperty::WriteValue(void* value) {
    const TQblPropData& data = PropData();
    auto readOnly = [&data] {
        return EQblProperty("Attempted to set the value of the read only " + data.Name + " property!");
    };
    if (data.SetterType != atRTTI && !data.Setter) throw readOnly();
    try {
        switch (data.SetterType) {
        case atField:
        case atRTTI: TransferValue(tdToObject, data.SetterType, NullMethod, value); break;
        case atMethod: TransferValue(tdToObject, atMethod, SetterMethod(), value); break;
        default: throw readOnly();
        }
    } catch (EAccessViolation& e) {
        e.SetMessage(e.Message() + "\r\n\r\n" + "Error happened in call to TQblProperty.TransferValue. Make sure that " +
                     "the property owner class' GetPropData method is correctly coded!");
        throw;
    }
}

// ---- TPropTypeRegistry

TPropTypeRegistry::TPropTypeRegistry() {
    SetSorted(true);
    SetDuplicates(dupError);
}

// A class reference rides in the object slot of its item; it is never used as an object.
TClass TPropTypeRegistry::Classes(int index) const {
    return reinterpret_cast<TClass>(static_cast<const void*>(GetObject(index)));
}

void TPropTypeRegistry::SetClasses(int index, TClass propertyClass) {
    PutObject(index, reinterpret_cast<TObject*>(const_cast<void*>(static_cast<const void*>(propertyClass))));
}

int TPropTypeRegistry::AddClass(const std::string& kind, TClass propertyClass) {
    return AddObject(kind, reinterpret_cast<TObject*>(const_cast<void*>(static_cast<const void*>(propertyClass))));
}

// ---- TQblPropertyFactory

TQblPropertyFactory::TQblPropertyFactory() : FRegistry(New<TPropTypeRegistry>()) {}

TQblPropertyFactory::~TQblPropertyFactory() = default;

TClass TQblPropertyFactory::FindPropType(const std::string& kind) {
    const int index = FRegistry->IndexOf(kind);
    if (index < 0)
        throw EQblProperty("The property type (" + kind + ") passed to the FindPropType method has not been registered!");
    return FRegistry->Classes(index);
}

Intf<IQblProperty> TQblPropertyFactory::CreateProperty(IInterface* owner, const std::string& propName) {
    Intf<IQblPropertyAware> aware = Supports<IQblPropertyAware>(owner);
    if (!aware)
        throw EQblProperty("The object passed to the CreateProperty method didn't implement the IQblPropertyAware "
                           "interface!");
    const TQblPropData data = aware->GetPropData(propName);
    if (data.Kind.empty())
        throw EQblProperty("Error calling CreateProperty method (for " + propName +
                           " property). The information returned from the call to the object's GetPropData method "
                           "was insufficient (PropData.Kind = '')");
    TClass cls = FindPropType(data.Kind);
    TObject* object = cls->Create();
    // Held from here on, so that a failing Create frees it.
    Intf<IQblProperty> result = object->GetInterface<IQblProperty>();
    static_cast<TQblBaseProperty*>(object)->Create(aware.get(), data);
    return result;
}

std::int32_t TQblPropertyFactory::RegisterPropType(const std::string& kind, TClass propertyClass) {
    if (!propertyClass || !propertyClass->Supports(IQblProperty::IID) ||
        !propertyClass->InheritsFrom(TQblBaseProperty::StaticClass()) || !propertyClass->CanCreate())
        throw EQblProperty("Attempted to register a property type (" + kind + ")  with a class (" +
                           (propertyClass ? std::string(propertyClass->ClassName()) : std::string("nil")) +
                           ") that does not implement the IProperty interface!");
    const int index = FRegistry->IndexOf(kind);
    if (index >= 0) {
        FRegistry->SetClasses(index, propertyClass);
        return index;
    }
    return FRegistry->AddClass(kind, propertyClass);
}

std::int32_t TQblPropertyFactory::UnregisterPropType(const std::string& kind) {
    const int index = FRegistry->IndexOf(kind);
    if (index >= 0) FRegistry->Delete(index);
    return index;
}

// ---- Accessors

namespace {

[[noreturn]] void UnknownProperty(const std::string& propName) {
    throw EPropertyError("Property " + propName + " does not exist");
}

} // namespace

TObjectValue TQblPropPropAccess::GetValue(IInterface* object, const std::string& propName) {
    Intf<IQblPropertyAware> aware = Supports<IQblPropertyAware>(object);
    if (!aware)
        throw EPropertyError("The object passed to " + std::string(ClassName()) +
                             ".GetValue did not implement the IQblPropertyAware interface (attempt to get value of "
                             "property " +
                             propName + ")!");
    Intf<IQblProperty> prop = aware->GetPropByName(propName);
    if (!prop) UnknownProperty(propName);
    return prop->GetAsVariant();
}

void TQblPropPropAccess::SetValue(IInterface* object, const std::string& propName, const TObjectValue& value) {
    Intf<IQblPropertyAware> aware = As<IQblPropertyAware>(Intf<IInterface>(object));
    if (!aware) RaiseIntfCastError();
    Intf<IQblProperty> prop = aware->GetPropByName(propName);
    if (!prop) UnknownProperty(propName);
    prop->SetAsVariant(value);
}

TObjectValue TRTTIPropAccess::GetValue(IInterface* object, const std::string& propName) {
    Intf<ISelfAware> self = Supports<ISelfAware>(object);
    if (!self)
        throw EPropertyError("The object passed to " + std::string(ClassName()) +
                             ".GetValue did not implement the ISelfAware interface (in an attempt to get value of "
                             "property " +
                             propName + ")!");
    TObject* target = self->GetSelf();
    const TPropInfo* prop = target ? GetPropInfo(target, propName) : nullptr;
    if (!prop) UnknownProperty(propName);
    switch (prop->PropType ? prop->PropType->Kind : tkUnknown) {
    case tkInterface: return TObjectValue(GetInterfaceProp(target, prop));
    case tkEnumeration: return TObjectValue(GetEnumProp(target, prop));
    case tkSet: return TObjectValue(GetSetProp(target, prop));
    case tkInteger:
    case tkChar:
    case tkWChar: {
        const std::int64_t v = GetOrdProp(target, prop);
        if (v >= INT32_MIN && v <= INT32_MAX) return TObjectValue(static_cast<std::int32_t>(v));
        return TObjectValue(static_cast<long long>(v));
    }
    case tkInt64: return TObjectValue(static_cast<long long>(GetInt64Prop(target, prop)));
    case tkFloat: return TObjectValue(GetFloatProp(target, prop));
    case tkString:
    case tkLString:
    case tkWString: return TObjectValue(GetStrProp(target, prop));
    case tkVariant: return GetVariantProp(target, prop);
    case tkClass: return TObjectValue(static_cast<long long>(GetOrdProp(target, prop)));
    default: throw EPropertyConvertError("Invalid property type: " + (prop->PropType ? prop->PropType->Name : ""));
    }
}

void TRTTIPropAccess::SetValue(IInterface* object, const std::string& propName, const TObjectValue& value) {
    Intf<ISelfAware> self = As<ISelfAware>(Intf<IInterface>(object));
    if (!self) RaiseIntfCastError();
    TObject* target = self->GetSelf();
    const TPropInfo* prop = target ? GetPropInfo(target, propName) : nullptr;
    if (!prop) UnknownProperty(propName);
    switch (prop->PropType ? prop->PropType->Kind : tkUnknown) {
    case tkInterface: SetInterfaceProp(target, prop, value.IsEmpty() ? Intf<IInterface>() : value.AsInterface()); break;
    case tkEnumeration:
        if (value.IsString())
            SetEnumProp(target, prop, value.AsString());
        else
            SetOrdProp(target, prop, value.AsInt64());
        break;
    case tkSet:
        if (value.IsString())
            SetSetProp(target, prop, value.AsString());
        else
            SetOrdProp(target, prop, value.AsInt64());
        break;
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkClass: SetOrdProp(target, prop, value.AsInt64()); break;
    case tkInt64: SetInt64Prop(target, prop, value.AsInt64()); break;
    case tkFloat: SetFloatProp(target, prop, value.AsDouble()); break;
    case tkString:
    case tkLString:
    case tkWString: SetStrProp(target, prop, value.AsString()); break;
    case tkVariant: SetVariantProp(target, prop, value); break;
    default: throw EPropertyConvertError("Invalid property type: " + (prop->PropType ? prop->PropType->Name : ""));
    }
}

} // namespace BaseRuntime
