#pragma once
// The texts of the connection handler's error numbers.

#include "instrument/controller/IaBuildPolicy.h"
#include <string>

namespace TN_IA_NAMESPACE {

namespace IaErrorMessages {
// "Unknown instrument access error" for a number without a text.
std::string GetIaErrorMessage(int id);
}

} // namespace TN_IA_NAMESPACE
