#include "platform/sys/OSError.h"

#include <cerrno>
#include <cstring>

namespace Sys {

std::string SysErrorMessage(int code) {
    char buf[256];
    // The GNU form returns the text, which may or may not be the buffer.
    const char* text = strerror_r(code, buf, sizeof buf);
    return text ? text : "";
}

std::string OSErrorText(int code) {
    if (code == 0) return UnknownOSErrorText;
    return "System Error.  Code: " + std::to_string(code) + ".\n" + SysErrorMessage(code);
}

void RaiseLastOSError() { RaiseLastOSError(errno); }

void RaiseLastOSError(int code) { throw EOSError(OSErrorText(code), code); }

} // namespace Sys
