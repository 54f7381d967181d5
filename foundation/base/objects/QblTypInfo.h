#pragma once
// Reading and writing the published properties of objects by name, converting between the property's type
// and a variant; names of enumeration values for choice lists.

#include "platform/rtl/TypInfo.h"

#include <string>
#include <string_view>

namespace Rtl {
class TStrings;
}

namespace BaseRuntime::QblTypInfo {

// The class checks: an absent descriptor or one that is not a class raises an exception.
const Rtl::TTypeData* GetTypData(Rtl::PTypeInfo typeInfo);
// Published properties of the class, inherited ones included.
int GetPropCount(Rtl::PTypeInfo typeInfo);
// The named property (ASCII case-insensitive); raises when it does not exist.
const Rtl::TPropInfo* GetPropInfo(Rtl::PTypeInfo typeInfo, std::string_view propName);
// The index-th (0-based) property; raises when the index is not within the property count.
const Rtl::TPropInfo* GetPropInfoByIndex(Rtl::PTypeInfo typeInfo, int index);
std::string GetPropName(Rtl::PTypeInfo typeInfo, int index);

// Whether the object's class publishes a property of that name; false for an absent object.
bool IsProperty(Rtl::TObject* instance, std::string_view propName);
// Whether the property has no setter; the object must be present and the property must exist.
bool IsReadOnly(Rtl::TObject* instance, std::string_view propName);

// The property's value as a variant: ordinals as integers, floats, strings, variants as they are, class
// references as their address (Int64), interfaces as an interface variant; other kinds raise
// "Properties of type <type> are not yet supported!".
Rtl::Variant GetPropValue(Rtl::TObject* instance, std::string_view propName);
// Like GetPropValue but never raises for names not found or kinds: Null for a name not found; with asText,
// enumerations and sets as their names; method types as their type name; unsupported kinds as
// "[n/a (type is <type>)]".
Rtl::Variant GetSafePropValue(Rtl::TObject* instance, std::string_view propName, bool asText);
// The text of GetSafePropValue with asText; empty for Null.
std::string GetStringProperty(Rtl::TObject* instance, std::string_view propName);

// Stores the value converted to the property's type (Null stores 0 or the empty text where the type
// allows); a value that does not convert raises the variant conversion error.
void SetPropValue(Rtl::TObject* instance, std::string_view propName, const Rtl::Variant& value);
void SetPropByIndex(Rtl::TObject* instance, int index, const Rtl::Variant& value);

// The interface held by a published interface property of that name; empty otherwise.
Rtl::Intf<Rtl::IInterface> GetInterfaceProp(Rtl::TObject* instance, std::string_view propName);
// Always the empty text.
std::string GetInterfaceName(const Rtl::Intf<Rtl::IInterface>& intf);

// Appends the description of every value of an enumeration, lowest ordinal first: the identifier of the
// type's registered mapping when it knows the value, else the value's name.
void GetEnumDescriptions(Rtl::PTypeInfo typeInfo, Rtl::TStrings* list);
// The value of a description: by the registered mapping when there is one (-1 when it does not know the
// name), else by the value names (-1 when absent).
int GetValueOfDescription(Rtl::PTypeInfo typeInfo, std::string_view name);

} // namespace BaseRuntime::QblTypInfo
