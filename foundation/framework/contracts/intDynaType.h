#pragma once
// Classes and properties described at run time: a registry of named property types (each a type class, a
// definition class and a property class), class definitions built from property definitions, and the packed
// form of an object's data as a byte array. The framework declares the contracts and the registry; packages
// implement the classes and fill the registry.

#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(EDynaType, Rtl::Exception);

enum TPrimitiveType {
    ptInteger,
    ptWord,
    ptByte,
    ptChar,
    ptDouble,
    ptBoolean,
    ptShortString,
    ptAnsiString,
    ptObjectId,
    ptOther
};

using TDynaByteArray = std::vector<std::uint8_t>;
using TDynaBooleanArray = std::vector<bool>;
using TDynaIntegerArray = std::vector<std::int32_t>;

// An object's data: integers and one block of bytes. The block is owned through the record: made with
// NewObjectData, given up with DisposeObjectData.
struct TObjectData {
    TDynaIntegerArray Integers;
    std::int32_t BlockSize = 0;
    std::uint8_t* Block = nullptr; // BlockSize bytes
};

struct IClassDef;
struct IPropertyDef;

// A named kind of property. What a definition takes over from its type: the primitive type, the size and the
// default value. The setting is what the registering package gave (flags of its own).
struct IPropertyType : Rtl::IInterface {
    TN_INTERFACE(IPropertyType, "{8D2C4A10-7E31-4B5F-9A06-3C1E5D7F9B01}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual Rtl::TClass GetDefClass() = 0;
    virtual void SetDefClass(Rtl::TClass value) = 0;
    virtual Rtl::TClass GetPropClass() = 0;
    virtual void SetPropClass(Rtl::TClass value) = 0;
    virtual std::int32_t GetSetting() = 0;
    virtual void SetSetting(std::int32_t value) = 0;
    virtual TPrimitiveType GetPrimitiveType() = 0;
    virtual std::int32_t GetSize() = 0;
    virtual Rtl::Variant GetDefaultValue() = 0;
};

// One property of a class definition.
struct IPropertyDef : Rtl::IInterface {
    TN_INTERFACE(IPropertyDef, "{8D2C4A10-7E31-4B5F-9A06-3C1E5D7F9B02}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual Rtl::Intf<IPropertyType> GetPropertyType() = 0;
    virtual void SetPropertyType(IPropertyType* value) = 0;
    virtual TPrimitiveType GetPrimitiveType() = 0;
    virtual void SetPrimitiveType(TPrimitiveType value) = 0;
    virtual std::int32_t GetSize() = 0;
    virtual void SetSize(std::int32_t value) = 0;
    virtual Rtl::Variant GetDefaultValue() = 0;
    virtual void SetDefaultValue(const Rtl::Variant& value) = 0;
    virtual Rtl::Intf<IClassDef> GetClassDef() = 0;
    // Attaches the definition to the class definition (which then lists it).
    virtual void SetClassDef(IClassDef* value) = 0;
};

// A class described at run time by its property definitions.
struct IClassDef : Rtl::IInterface {
    TN_INTERFACE(IClassDef, "{8D2C4A10-7E31-4B5F-9A06-3C1E5D7F9B03}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual std::int32_t AddPropertyDef(IPropertyDef* propertyDef) = 0;
    virtual std::int32_t GetPropertyDefCount() = 0;
    virtual Rtl::Intf<IPropertyDef> GetPropertyDefs(std::int32_t index) = 0;
};

// A property value of an object described at run time.
struct IProperty : Rtl::IInterface {
    TN_INTERFACE(IProperty, "{8D2C4A10-7E31-4B5F-9A06-3C1E5D7F9B04}");
    virtual Rtl::Intf<IPropertyDef> GetPropertyDef() = 0;
    virtual Rtl::Variant GetValue() = 0;
    virtual void SetValue(const Rtl::Variant& value) = 0;
};

// A named relationship between two class definitions.
struct IClassRelationship : Rtl::IInterface {
    TN_INTERFACE(IClassRelationship, "{8D2C4A10-7E31-4B5F-9A06-3C1E5D7F9B05}");
    virtual std::string GetName() = 0;
    virtual Rtl::Intf<IClassDef> GetSource() = 0;
    virtual Rtl::Intf<IClassDef> GetTarget() = 0;
};

namespace intDynaType {

// EDynaType with the message when the condition is false.
void Check(bool condition, const std::string& message);
// The same with a format ("%s", "%d" ...) and its arguments.
void CheckFmt(bool condition, const std::string& format, std::initializer_list<Core::TFormatArg> arguments);

// The first registered type of that name (without regard to case); none when there is none.
Rtl::Intf<IPropertyType> FindPropertyType(const std::string& name);
// Creates an instance of the type class, gives it the name, the two classes and the setting, and registers it.
// EDynaType for a name registered already and for a class that lacks its interface.
Rtl::Intf<IPropertyType> RegisterPropertyType(const std::string& name, Rtl::TClass typeClass, Rtl::TClass defClass,
                                              Rtl::TClass propClass, std::int32_t setting);
void UnregisterPropertyType(const std::string& name);
// The number of registered types.
std::int32_t PropertyTypeCount();
// A new definition of the named type, with the type's three values, attached to the class definition.
Rtl::Intf<IPropertyDef> CreatePropertyDef(const std::string& typeName, IClassDef* classDef);
// A new class definition of the class registered in the platform's class registry as "TDynaClassDef".
Rtl::Intf<IClassDef> CreateClassDef();

// A new, empty record on the heap.
TObjectData* NewObjectData();
// Deep: the target gets copies of the integers and of the block. Shallow: the record as it is, so that both share
// the block (only one of them may then be disposed).
void CopyObjectData(const TObjectData& source, TObjectData& target, bool deep);
// Frees the block, then the record; nothing for none.
void DisposeObjectData(TObjectData* data);
// Resizes the record's block to size bytes (zeros added), keeping what fits.
void ResizeBlock(TObjectData& data, std::int32_t size);

// Packs the data, machine byte order (little-endian), 32-bit sizes: header size H, the header, the integer count
// N, the integers, the block size S, the block. Without a header H is 0. The array's length is H + 4N + S + 12.
void ObjectDataToArray(const TObjectData& data, TDynaByteArray& bytes, const void* header, std::int32_t headerSize);
// Unpacks: headerSize -1 copies the H stored header bytes into header, another size copies that many; reading
// then goes on after the stored header. Rtl::ERangeError when the array is too short for the sizes it states
// (or states a negative size); the data is then left as it was.
void ArrayToObjectData(const TDynaByteArray& bytes, TObjectData& data, void* header, std::int32_t headerSize);
// Skips the header.
void ArrayToObjectData(const TDynaByteArray& bytes, TObjectData& data);

} // namespace intDynaType

} // namespace BaseRuntime
