#pragma once
// Operating-system failures as the platform reports them: the error code and the system's text for it.

#include "platform/rtl/Exceptions.h"

#include <string>

namespace Sys {

// The platform's OS error, carrying the system's error code (errno).
class EOSError : public Rtl::EOSError {
public:
    EOSError(std::string message, int code) : Rtl::EOSError(std::move(message)), ErrorCode(code) {}
    const char* ClassName() const override { return "EOSError"; }
    int ErrorCode;
};

// The platform's input-output error, carrying the system's error code.
class EInOutError : public Rtl::EInOutError {
public:
    EInOutError(std::string message, int code) : Rtl::EInOutError(std::move(message)), ErrorCode(code) {}
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode;
};

// The system's message for an error code.
std::string SysErrorMessage(int code);
// "System Error.  Code: <code>.\n<message>", or the unknown-error text for code 0.
std::string OSErrorText(int code);
inline constexpr const char* UnknownOSErrorText = "A call to an OS function failed";
// Raises EOSError with OSErrorText for the code (errno when not given).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int code);

} // namespace Sys
