#pragma once
// What the test packages write: one debug-output line per life-cycle step, which the tests collect.

#include "platform/core/DebugOutput.h"

#include <string>

namespace TestPackages {

inline void Journal(const std::string& line) { Core::OutputDebugString(line); }

} // namespace TestPackages
