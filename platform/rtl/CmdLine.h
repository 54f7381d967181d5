#pragma once
// The program's command line as the platform's ParamCount / ParamStr give it: ParamStr(0) is the program path,
// 1 to ParamCount the arguments.

#include <string>
#include <vector>

namespace Rtl {

int ParamCount();
// Empty for an index outside 0 to ParamCount.
std::string ParamStr(int index);
// Every argument after the program path, in order.
std::vector<std::string> CommandLineArguments();

} // namespace Rtl
