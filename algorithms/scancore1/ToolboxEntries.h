#pragma once
// The library's routines that run elsewhere or not at all: the native pair scorer and melt-peak minimiser,
// the toolbox routines carried by name only, and single linkage with its cut (ToolboxEntries.cpp). Their
// table rows follow the library's own.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"

namespace ScanCore::Toolbox {

extern const mlfFunctionTableEntry ByNameOnly[];
extern const int ByNameOnlyCount;

} // namespace ScanCore::Toolbox
