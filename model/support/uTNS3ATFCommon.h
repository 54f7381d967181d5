#pragma once
// The instrument models named by the older carousel software's data files.

#include <cstdint>

namespace BaseModelSupport {

enum TatfModel : std::uint8_t { atfmTNUnknown, atfmTN24, atfmTN32, atfmVKT1 };

} // namespace BaseModelSupport
