#pragma once
// The program's command-line parameters, as the platform's ParamCount/ParamStr give them: parameter 0 is the
// program, 1 to ParamCount() the arguments. Read from the process's own command line on first use; a program
// (or a test) may set them instead.

#include <cstdint>
#include <string>
#include <vector>

namespace Sys {

std::int32_t ParamCount();
// Empty outside 0..ParamCount().
std::string ParamStr(std::int32_t index);
// Replaces the parameters: args[0] is the program, the rest the arguments.
void SetCommandLine(std::vector<std::string> args);
// Forgets what was set: the next use reads the process's command line again.
void ResetCommandLine();

} // namespace Sys
