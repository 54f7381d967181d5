#pragma once
// The texts of the connection handler's error numbers.

#include <string>

namespace VKTModel {

namespace IaErrorMessages {
// "Unknown instrument access error" for a number without a text.
std::string GetIaErrorMessage(int id);
}

} // namespace VKTModel
