#include "foundation/framework/properties/intQblProperty.h"

#include "platform/rtl/TypInfo.h"

namespace BaseRuntime::intQblProperty {

using namespace Rtl;

namespace {
// Only the code of a method reference is kept: the object it runs on is the owner's, found when it is called.
void* CodeOf(const TQblMethod& method) { return reinterpret_cast<void*>(method.Code); }
} // namespace

TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, const TQblMethod& getter, const TQblMethod& setter) {
    return CreatePropData(kind, name, getterType, setterType, CodeOf(getter), CodeOf(setter));
}

TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, const TQblMethod& getter, void* setter) {
    return CreatePropData(kind, name, getterType, setterType, CodeOf(getter), setter);
}

TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, void* getter, const TQblMethod& setter) {
    return CreatePropData(kind, name, getterType, setterType, getter, CodeOf(setter));
}

TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, void* getter, void* setter) {
    TQblPropData data;
    data.Kind = kind;
    data.Name = name;
    data.GetterType = getterType;
    data.SetterType = setterType;
    data.Getter = getter;
    data.Setter = setter;
    return data;
}

TQblPropData CreateRTTIPropData(TObject* object, const std::string& propName) {
    const TPropInfo* prop = object ? GetPropInfo(object, propName) : nullptr;
    if (!prop)
        throw EQblProperty("No RTTI available for property \"" + propName + "\" on class \"" +
                           (object ? std::string(object->ClassName()) : std::string()) + "\".");
    TQblPropData data;
    data.Name = propName;
    data.GetterType = prop->Getter ? atRTTI : atNone;
    data.SetterType = prop->Setter ? atRTTI : atNone;
    const TTypeKind kind = prop->PropType ? prop->PropType->Kind : tkUnknown;
    if (kind == tkEnumeration)
        data.Kind = "TEnumeration";
    else if (kind == tkInterface)
        data.Kind = "IInterface";
    else
        data.Kind = prop->PropType ? prop->PropType->Name : std::string();
    return data;
}

} // namespace BaseRuntime::intQblProperty
