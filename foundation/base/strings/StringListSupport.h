#pragma once
// Internal helpers of the string and file units for handing lines to the platform's string lists.

#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseRuntime::detail {

// The line break of the string lists' text form.
inline constexpr const char* LineBreak = "\r\n";

// Appends the lines to the list inside one update bracket; a null list is ignored.
void AppendLines(Rtl::TStrings* list, const std::vector<std::string>& lines);
// The lines in the list's text form: each ended by a line break.
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace BaseRuntime::detail
