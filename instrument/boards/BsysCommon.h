#pragma once
// What the boot-system APIs of both boards share: the callbacks, the IPv4 texts and the per-process state.

#include "instrument/boards/BoardCommon.h"

#include <cstdint>
#include <string>

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

using BsysProgressProc = int (*)(int progress);
using BsysMessageProc = void (*)(const char* text);

enum BsysCode : int { bsHelpLoader = -1, bsNoHelpEntry = -2, bsBadChecksum = -3, bsBadAddress = -10 };

// "a.b.c.d" as four decimal numbers of 0 to 255 (the first in the most significant byte); false otherwise.
bool ParseDottedIPv4(const char* text, std::uint32_t& address);
// The address with its most significant byte first ("10.0.0.5").
std::string DottedIPv4(std::uint32_t address);
// Copies a text cut to capacity - 1 characters with its terminator (nothing for a null buffer).
void CopyOut(char* out, std::size_t capacity, const std::string& text);

} // namespace Boards

#pragma GCC visibility pop
