#pragma once
// Operating-system failures beyond the run-time library's EOSError: the input-output error with its code.

#include "platform/rtl/Exceptions.h"

#include <string>

namespace Sys {

// The platform's input-output error, carrying the system's error code (errno).
class EInOutError : public Rtl::EInOutError {
public:
    EInOutError(std::string message, int code) : Rtl::EInOutError(std::move(message)), ErrorCode(code) {}
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode;
};

// "System Error.  Code: <code>.\n<message>" (the text of EOSError), or the unknown-error text for code 0.
std::string OSErrorText(int code);
inline constexpr const char* UnknownOSErrorText = "A call to an OS function failed";

} // namespace Sys
