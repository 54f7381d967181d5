#pragma once
// Unit CXExtOrpheusReg: the entry-field package's palette registration.

#include <functional>
#include <string>
#include <vector>

namespace CXFields {

inline constexpr const char* PalettePage = "Veltra";

using TRegisterComponents = std::function<void(const std::string& page, const std::vector<std::string>& classes)>;
// Puts the date field and the table on the palette page.
void Register(const TRegisterComponents& registerComponents);

} // namespace CXFields
