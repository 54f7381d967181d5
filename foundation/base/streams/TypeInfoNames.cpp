#include "foundation/base/streams/TypeInfoNames.h"

#include "platform/rtl/Exceptions.h"

#if __has_include("platform/rtl/TypInfo.h")
#include "platform/rtl/TypInfo.h"
#define TN_HAVE_TYPINFO 1
#endif

namespace BaseRuntime::TypeInfoNames {

std::string EnumName(const Rtl::TTypeInfo* typeInfo, std::int32_t value) {
    if (!typeInfo) throw Rtl::EConvertError("No type information for an enumeration value");
#ifdef TN_HAVE_TYPINFO
    return Rtl::GetEnumName(typeInfo, value);
#else
    throw Rtl::EConvertError("No type information for an enumeration value");
#endif
}

std::int32_t EnumValue(const Rtl::TTypeInfo* typeInfo, const std::string& name) {
    if (!typeInfo) return -1;
#ifdef TN_HAVE_TYPINFO
    return static_cast<std::int32_t>(Rtl::GetEnumValue(typeInfo, name));
#else
    return -1;
#endif
}

} // namespace BaseRuntime::TypeInfoNames
