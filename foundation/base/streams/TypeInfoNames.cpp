/*
 * Maps enumeration values to names and back through the platform's type information; without that
 * information, asking for a name raises, while asking for a value answers -1.
 */
#include "foundation/base/streams/TypeInfoNames.h"

#include "platform/rtl/Exceptions.h"

#include "platform/rtl/TypInfo.h"

namespace BaseRuntime::TypeInfoNames {

std::string EnumName(const Rtl::TTypeInfo* typeInfo, std::int32_t value) {
    if (!typeInfo) throw Rtl::EConvertError("No type information for an enumeration value");
    return Rtl::GetEnumName(typeInfo, value);
}

std::int32_t EnumValue(const Rtl::TTypeInfo* typeInfo, const std::string& name) {
    if (!typeInfo) return -1;
    return static_cast<std::int32_t>(Rtl::GetEnumValue(typeInfo, name));
}

} // namespace BaseRuntime::TypeInfoNames
