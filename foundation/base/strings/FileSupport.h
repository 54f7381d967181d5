#pragma once
// Internal helpers of the file units: path separators, file times as date-time values, the program folder.

#include "platform/rtl/RtlTypes.h"

#include <ctime>
#include <string>
#include <string_view>

namespace BaseRuntime::detail {

// Paths may be written with "\" or "/"; the file system is reached with "/".
bool IsPathDelimiter(char c);
std::string NormalisePath(std::string_view path);
// The path with one trailing "/" (its own trailing "\" or "/" kept when present).
std::string WithTrailingDelimiter(std::string_view path);

// Seconds since 1970 (UTC) to the platform's local date-time value and back.
Rtl::TDateTime UnixTimeToDateTime(std::time_t seconds, long nanoseconds = 0);
std::time_t DateTimeToUnixTime(Rtl::TDateTime value);

// The folder of the running program, with a trailing "/".
std::string ProgramFolder();
// The current folder, with a trailing "/".
std::string CurrentFolder();

} // namespace BaseRuntime::detail
