#include "platform/sys/OSError.h"

#include "platform/rtl/SysUtils.h"

namespace Sys {

std::string OSErrorText(int code) {
    if (code == 0) return UnknownOSErrorText;
    return "System Error.  Code: " + std::to_string(code) + ".\n" + Rtl::SysErrorMessage(code);
}

} // namespace Sys
