#pragma once
// Typed property objects: a named property of a model object reached through one counted interface
// (IQblProperty) and read or written as text, as a variant or as its own type, whatever its storage. The owner
// (IQblPropertyAware) describes each property in a TQblPropData record: its kind (a type name that selects the
// property class), its name, and how it is read and written - through a field of the owner, through a method of
// the owner, or through the owner's published properties.
//
// Field and method accessors:
//   - a field accessor is the address of the value's storage inside the owner object, of exactly the C++ type
//     of the property class (std::int32_t for "Integer", Rtl::Intf<Rtl::IInterface> for "IInterface", ...);
//   - a method accessor keeps only the code of a method reference made with Rtl::TMethod::Bind<&Cls::Method>.
//     It is always called on the object the owner's GetSelf returns, whatever object it was bound to.

#include "foundation/base/objects/QblMultiCastEvents.h" // TMethodRecord
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TPropertyAccessorType : std::uint8_t {
    atField,  // the accessor is the address of the value's storage inside the object
    atMethod, // the accessor is the code of a getter (no arguments) or a setter (the value) of the object
    atRTTI,   // the value goes through the object's published property of the same name
    atNone    // no accessor
};
enum TQblTransferDirection : std::uint8_t {
    tdToObject,  // write into the object
    tdFromObject // read from it
};

// The description of one property.
struct TQblPropData {
    std::string Kind; // the type name that selects the property class ("Integer", "TEnumeration" ...)
    std::string Name;
    TPropertyAccessorType GetterType = atNone;
    TPropertyAccessorType SetterType = atNone;
    void* Getter = nullptr; // field address (atField) or method code (atMethod); nil otherwise
    void* Setter = nullptr;
};

// The errors of the typed properties.
TN_DECLARE_EXCEPTION(EQblProperty, Rtl::Exception);

// A variant value under the name the properties use.
using TObjectValue = Rtl::Variant;

// A method reference of any signature (code and object); NullMethod has neither.
using TQblMethod = TMethodRecord;
inline const TQblMethod NullMethod{};

// ---- Interfaces

struct IQblProperty : Rtl::IInterface {
    TN_INTERFACE(IQblProperty, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C01}");
    virtual std::string GetAsString() = 0;
    virtual TObjectValue GetAsVariant() = 0;
    virtual std::string GetKind() = 0;
    virtual std::string GetName() = 0;
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetAsVariant(const TObjectValue& value) = 0;
};

#define TN_QBL_TYPED_PROPERTY(Name, GuidText, ValueType, ParamType)                                        \
    struct Name : IQblProperty {                                                                           \
        TN_INTERFACE(Name, GuidText);                                                                      \
        virtual ValueType GetValue() = 0;                                                                  \
        virtual void SetValue(ParamType value) = 0;                                                        \
    }

TN_QBL_TYPED_PROPERTY(IQblDateTime, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C02}", double, double);
TN_QBL_TYPED_PROPERTY(IQblInteger, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C03}", std::int32_t, std::int32_t);
TN_QBL_TYPED_PROPERTY(IQblString, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C04}", std::string, const std::string&);
TN_QBL_TYPED_PROPERTY(IQblDouble, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C05}", double, double);
TN_QBL_TYPED_PROPERTY(IQblExtended, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C06}", long double, long double);
TN_QBL_TYPED_PROPERTY(IQblInterface, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C07}", Rtl::Intf<Rtl::IInterface>,
                      Rtl::IInterface*);
TN_QBL_TYPED_PROPERTY(IQblCardinal, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C08}", std::uint32_t, std::uint32_t);
TN_QBL_TYPED_PROPERTY(IQblWord, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C09}", std::uint16_t, std::uint16_t);
TN_QBL_TYPED_PROPERTY(IQblByteEnum, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C0A}", std::uint8_t, std::uint8_t);
// Declared for owners that want them; no property class implements them.
TN_QBL_TYPED_PROPERTY(IQblBoolean, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C0B}", bool, bool);
TN_QBL_TYPED_PROPERTY(IQblChar, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C0C}", char, char);
TN_QBL_TYPED_PROPERTY(IQblInt64, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C0D}", std::int64_t, std::int64_t);
TN_QBL_TYPED_PROPERTY(IQblObject, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C0E}", Rtl::TObject*, Rtl::TObject*);
TN_QBL_TYPED_PROPERTY(IQblVariant, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C0F}", TObjectValue, const TObjectValue&);

#undef TN_QBL_TYPED_PROPERTY

// Implemented by the objects that own properties.
struct IQblPropertyAware : Rtl::IInterface {
    TN_INTERFACE(IQblPropertyAware, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C10}");
    virtual TQblPropData GetPropData(const std::string& propName) = 0;
    // The object on which method accessors are called and whose published properties are used.
    virtual Rtl::TObject* GetSelf() = 0;
    virtual Rtl::Intf<IQblProperty> GetPropByName(const std::string& propName) = 0;
};

// Makes property objects from their owners' descriptions; one global instance (impQblDefProperties::PF).
struct IQblPropertyFactory : Rtl::IInterface {
    TN_INTERFACE(IQblPropertyFactory, "{B6F1C3A0-4D2E-4A8B-9C71-5E0D8A2F3C11}");
    // The property object of the kind the owner's description names.
    virtual Rtl::Intf<IQblProperty> CreateProperty(Rtl::IInterface* owner, const std::string& propName) = 0;
    // The class must descend from TQblBaseProperty and implement IQblProperty. A kind registered already gets the
    // new class in its place. Returns the kind's position in the registry.
    virtual std::int32_t RegisterPropType(const std::string& kind, Rtl::TClass propertyClass) = 0;
    // The position the kind had, -1 when it was not registered.
    virtual std::int32_t UnregisterPropType(const std::string& kind) = 0;
};

// ---- Method types: getters without arguments returning the value, setters taking aValue

using TGetBoolean = Rtl::TMethod<bool()>;
using TSetBoolean = Rtl::TMethod<void(bool aValue)>;
using TGetCardinal = Rtl::TMethod<std::uint32_t()>;
using TSetCardinal = Rtl::TMethod<void(std::uint32_t aValue)>;
using TGetChar = Rtl::TMethod<char()>;
using TSetChar = Rtl::TMethod<void(char aValue)>;
using TGetDateTime = Rtl::TMethod<double()>;
using TSetDateTime = Rtl::TMethod<void(double aValue)>;
using TGetDouble = Rtl::TMethod<double()>;
using TSetDouble = Rtl::TMethod<void(double aValue)>;
using TGetExtended = Rtl::TMethod<long double()>;
using TSetExtended = Rtl::TMethod<void(long double aValue)>;
using TGetInt64 = Rtl::TMethod<std::int64_t()>;
using TSetInt64 = Rtl::TMethod<void(std::int64_t aValue)>;
using TGetInteger = Rtl::TMethod<std::int32_t()>;
using TSetInteger = Rtl::TMethod<void(std::int32_t aValue)>;
using TGetInterface = Rtl::TMethod<Rtl::Intf<Rtl::IInterface>()>;
using TSetInterface = Rtl::TMethod<void(Rtl::IInterface* aValue)>;
using TGetObject = Rtl::TMethod<Rtl::TObject*()>;
using TSetObject = Rtl::TMethod<void(Rtl::TObject* aValue)>;
using TGetString = Rtl::TMethod<std::string()>;
using TSetString = Rtl::TMethod<void(const std::string& aValue)>;
using TGetVariant = Rtl::TMethod<TObjectValue()>;
using TSetVariant = Rtl::TMethod<void(const TObjectValue& aValue)>;
using TGetWord = Rtl::TMethod<std::uint16_t()>;
using TSetWord = Rtl::TMethod<void(std::uint16_t aValue)>;
using TGetByteEnum = Rtl::TMethod<std::uint8_t()>;
using TSetByteEnum = Rtl::TMethod<void(std::uint8_t aValue)>;

// ---- Routines of the unit

namespace intQblProperty {

// The description with its six fields; of a method reference only its code is kept, a pointer as given.
TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, const TQblMethod& getter, const TQblMethod& setter);
TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, const TQblMethod& getter, void* setter);
TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, void* getter, const TQblMethod& setter);
TQblPropData CreatePropData(const std::string& kind, const std::string& name, TPropertyAccessorType getterType,
                            TPropertyAccessorType setterType, void* getter, void* setter);

// The description of the object's published property: read and written through it where it can be; kind
// "TEnumeration" for every enumeration (Boolean included), "IInterface" for every interface, else the name of
// its type. EQblProperty when the object has no such property.
TQblPropData CreateRTTIPropData(Rtl::TObject* object, const std::string& propName);

// A typed method reference as an untyped one (code and object unchanged).
#define TN_QBL_METHOD_ROUTINES(Kind)                                                                       \
    inline TQblMethod Kind##Getter(const TGet##Kind& method) { return TQblMethod(method); }              \
    inline TQblMethod Kind##Setter(const TSet##Kind& method) { return TQblMethod(method); }
TN_QBL_METHOD_ROUTINES(Boolean)
TN_QBL_METHOD_ROUTINES(Cardinal)
TN_QBL_METHOD_ROUTINES(Char)
TN_QBL_METHOD_ROUTINES(DateTime)
TN_QBL_METHOD_ROUTINES(Double)
TN_QBL_METHOD_ROUTINES(Int64)
TN_QBL_METHOD_ROUTINES(Integer)
TN_QBL_METHOD_ROUTINES(Interface)
TN_QBL_METHOD_ROUTINES(Object)
TN_QBL_METHOD_ROUTINES(String)
TN_QBL_METHOD_ROUTINES(Variant)
#undef TN_QBL_METHOD_ROUTINES

} // namespace intQblProperty

} // namespace BaseRuntime
