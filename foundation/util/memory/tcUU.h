#pragma once
// Byte arrays as printable text and back in three alphabets: Base64 (one line, no padding) and UU and XX
// (lines of at most 45 bytes, each led by its byte count and ended by a line feed; no header or trailer).
// Decoding never raises: characters outside the alphabet count as 0.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>
#include <span>
#include <string>

namespace BaseRuntime::tcUU {

std::string Byte64Encode(std::span<const std::uint8_t> bytes);
TtcByteArray Byte64Decode(const std::string& text);
std::string UUEncode(std::span<const std::uint8_t> bytes);
TtcByteArray UUDecode(const std::string& text);
std::string XXEncode(std::span<const std::uint8_t> bytes);
TtcByteArray XXDecode(const std::string& text);

} // namespace BaseRuntime::tcUU
