#pragma once
// The version record that the server's version reply carries, one per module: four texts that travel as
// length-prefixed strings in a "VER " chunk, in this order.

#include <string>
#include <vector>

namespace Vantor4 {

struct ThaldVersion {
    std::string Organisation;
    std::string Facility;
    std::string UnitName;
    std::string Version;
};
using ThaldVersions = std::vector<ThaldVersion>;

} // namespace Vantor4

namespace Vantor4 {

// Replaces Versions by the server's module table, in its fixed order; the first row's version is the one the
// server announces in its greeting.
void GetVersions(ThaldVersions& versions);

} // namespace Vantor4
