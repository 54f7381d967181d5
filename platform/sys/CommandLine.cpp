#include "platform/sys/CommandLine.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace Sys {

namespace {

std::mutex gLock;
std::optional<std::vector<std::string>> gArgs;

// /proc/self/cmdline: the arguments, each ended by a zero byte.
std::vector<std::string> ReadOwnCommandLine() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return args;
}

const std::vector<std::string>& Args() {
    if (!gArgs) gArgs = ReadOwnCommandLine();
    return *gArgs;
}

} // namespace

std::int32_t ParamCount() {
    std::lock_guard<std::mutex> guard(gLock);
    const auto& a = Args();
    return a.empty() ? 0 : static_cast<std::int32_t>(a.size() - 1);
}

std::string ParamStr(std::int32_t index) {
    std::lock_guard<std::mutex> guard(gLock);
    const auto& a = Args();
    return index >= 0 && static_cast<std::size_t>(index) < a.size() ? a[static_cast<std::size_t>(index)] : std::string();
}

void SetCommandLine(std::vector<std::string> args) {
    std::lock_guard<std::mutex> guard(gLock);
    gArgs = std::move(args);
}

void ResetCommandLine() {
    std::lock_guard<std::mutex> guard(gLock);
    gArgs.reset();
}

} // namespace Sys
