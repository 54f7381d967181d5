/*
 * Brings paths to one separator, converts file times between UTC seconds since 1970 and local
 * date-time values counted in days, and finds the program's and the current folder. Folder results
 * end in a slash, so a name can be appended directly.
 */
#include "foundation/base/strings/FileSupport.h"

#include <cmath>
#include <limits.h>
#include <unistd.h>

namespace BaseRuntime::detail {

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

std::string NormalisePath(std::string_view path) {
    std::string r(path);
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

std::string WithTrailingDelimiter(std::string_view path) {
    std::string r(path);
    if (r.empty() || !IsPathDelimiter(r.back())) r += '/';
    return r;
}

namespace {
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 in days since 1899-12-30
}

Rtl::TDateTime UnixTimeToDateTime(std::time_t seconds, long nanoseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    const double localSeconds = static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) +
                                static_cast<double>(nanoseconds) / 1e9;
    return UnixEpochDays + localSeconds / 86400.0;
}

std::time_t DateTimeToUnixTime(Rtl::TDateTime value) {
    // Adding a half before the floor rounds to the nearest second, also for times before 1970.
    const double localSeconds = std::floor((value - UnixEpochDays) * 86400.0 + 0.5);
    std::time_t guess = static_cast<std::time_t>(localSeconds);
    // Local time to UTC: the offset in force at that moment.
    std::tm local{};
    localtime_r(&guess, &local);
    // The first offset was looked up with local time taken as UTC, so near a clock change it may
    // be wrong; the second lookup uses the corrected moment.
    guess -= local.tm_gmtoff;
    localtime_r(&guess, &local);
    return static_cast<std::time_t>(localSeconds) - local.tm_gmtoff;
}

std::string ProgramFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the returned length must bound the string.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CurrentFolder();
    std::string exe(buf, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string CurrentFolder() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return "./";
    return WithTrailingDelimiter(buf);
}

} // namespace BaseRuntime::detail
