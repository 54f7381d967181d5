#pragma once
// The design-time registration of the controller-access package: the connection handler is its one component
// on the palette page of the instrument-access components. The run-time code never calls it.

#include <functional>
#include <string>
#include <vector>

namespace ControllerAccess::ControllerAccessReg {

inline constexpr const char* PalettePage = "Instrument Access";

// How a design environment takes components: a palette page and the class names placed on it.
using TRegisterComponents = std::function<void(const std::string& page, const std::vector<std::string>& classes)>;

void Register(const TRegisterComponents& registerComponents);

} // namespace ControllerAccess::ControllerAccessReg
