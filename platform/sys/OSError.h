#pragma once
// Operating-system failure texts and the platform's COM error.

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>

namespace Sys {

// "System Error.  Code: <code>.\n<message>" (the text of EOSError), or the unknown-error text for code 0.
std::string OSErrorText(int code);
inline constexpr const char* UnknownOSErrorText = "A call to an OS function failed";

} // namespace Sys

namespace Sys {

// The platform's COM error: a failing result code of a system service.
class EOleSysError : public Rtl::Exception {
public:
    EOleSysError(std::string message, std::int32_t code) : Rtl::Exception(std::move(message)), ErrorCode(code) {}
    const char* ClassName() const override { return "EOleSysError"; }
    std::int32_t ErrorCode;
};

} // namespace Sys
