#pragma once
// Enumeration names for the object streams, from the platform's type information.

#include <cstdint>
#include <string>

namespace Rtl {
struct TTypeInfo;
}

namespace BaseRuntime::TypeInfoNames {
// The name of the enumeration value; raises EConvertError for a missing type.
std::string EnumName(const Rtl::TTypeInfo* typeInfo, std::int32_t value);
// The value of the name, or -1 when the enumeration has no such name.
std::int32_t EnumValue(const Rtl::TTypeInfo* typeInfo, const std::string& name);
} // namespace BaseRuntime::TypeInfoNames
