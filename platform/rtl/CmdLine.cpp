#include "platform/rtl/CmdLine.h"

#include "platform/rtl/Packages.h"

#include <fstream>
#include <iterator>

namespace Rtl {

namespace {
// The process's own argument vector, as the system keeps it (NUL-separated), read once.
const std::vector<std::string>& Arguments() {
    static const std::vector<std::string> args = [] {
        std::vector<std::string> result;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            result.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }();
    return args;
}
} // namespace

int ParamCount() {
    int n = static_cast<int>(Arguments().size());
    return n > 0 ? n - 1 : 0;
}

std::string ParamStr(int index) {
    if (index == 0) return GetModuleFileName(MainInstance());
    if (index < 0 || index >= static_cast<int>(Arguments().size())) return {};
    return Arguments()[static_cast<std::size_t>(index)];
}

std::vector<std::string> CommandLineArguments() {
    const std::vector<std::string>& args = Arguments();
    if (args.size() <= 1) return {};
    return std::vector<std::string>(args.begin() + 1, args.end());
}

} // namespace Rtl
