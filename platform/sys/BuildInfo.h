#pragma once
// Version data of this build, in place of the version resources of the programs and libraries.

#include <string>

namespace Sys {

// "major.minor.patch.build" of the project.
std::string BuildVersion();
// The product's name.
std::string ProductName();

} // namespace Sys
