#pragma once
// The trace chunks' scrambling: an exclusive-or of every byte with one constant byte. It hides a text from a
// casual look at the file and nothing more; it is no protection.

#include <cstdint>
#include <string>

namespace TraceKit {

// The constant every writer and reader of the system uses unless the machine's setting
// "\Software\Veltra Diagnostics\Trace" "XorKey" names another.
inline constexpr std::uint8_t DefaultXorKey = 0x5A;
std::uint8_t XorKey();

void EncryptXor(std::string& text);
void DecryptXor(std::string& text);

} // namespace TraceKit
