/*
 * Packs bits into 32-bit words, with bit i at position i % 32 of word i / 32. Writing past the end
 * grows the array through SetSize, which keeps the unused high bits of the last word zero.
 */
#include "platform/rtl/Bits.h"

namespace Rtl {

void TBits::SetSize(int value) {
    if (value < 0 || value > MaxBitSize) throw EBitsError(Messages::BitsIndexError);
    FWords.resize((static_cast<std::size_t>(value) + 31) / 32, 0);
    // Bits cut off must read as clear when the array grows again.
    if (value % 32 != 0) FWords.back() &= (1u << (value % 32)) - 1u;
    FSize = value;
}

bool TBits::Bits(int index) const {
    if (index < 0 || index >= FSize) throw EBitsError(Messages::BitsIndexError);
    return (FWords[static_cast<std::size_t>(index) / 32] >> (index % 32)) & 1u;
}

void TBits::SetBits(int index, bool value) {
    if (index < 0 || index >= MaxBitSize) throw EBitsError(Messages::BitsIndexError);
    if (index >= FSize) SetSize(index + 1);
    std::uint32_t& word = FWords[static_cast<std::size_t>(index) / 32];
    const std::uint32_t mask = 1u << (index % 32);
    word = value ? (word | mask) : (word & ~mask);
}

int TBits::OpenBit() const {
    // Full words are skipped whole. Unused bits read as clear, so the size check comes first: with
    // 35 bits all set, bit 3 of word 1 is index 35 and the size is returned.
    for (std::size_t w = 0; w < FWords.size(); ++w)
        if (FWords[w] != 0xFFFFFFFFu)
            for (int b = 0; b < 32; ++b) {
                const int index = static_cast<int>(w * 32) + b;
                if (index >= FSize) return FSize;
                if (!((FWords[w] >> b) & 1u)) return index;
            }
    return FSize;
}

} // namespace Rtl
