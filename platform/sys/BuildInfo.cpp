#include "platform/sys/BuildInfo.h"

#ifndef TN_BUILD_VERSION
#define TN_BUILD_VERSION "0.0.0"
#endif
#ifndef TN_PRODUCT_NAME
#define TN_PRODUCT_NAME ""
#endif

namespace Sys {

std::string BuildVersion() {
    std::string v = TN_BUILD_VERSION;
    int dots = 0;
    for (char c : v) dots += c == '.';
    for (; dots < 3; ++dots) v += ".0";
    return v;
}

std::string ProductName() { return TN_PRODUCT_NAME; }

} // namespace Sys
