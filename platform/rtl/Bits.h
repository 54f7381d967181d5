#pragma once
// The platform's growable array of bits.

#include "platform/rtl/Object.h"

#include <cstdint>
#include <vector>

namespace Rtl {

TN_DECLARE_EXCEPTION(EBitsError, Exception);

namespace Messages {
inline constexpr const char* BitsIndexError = "Bits index out of range";
}

class TBits : public TObject {
    TN_CLASS(TBits, TObject)
public:
    TBits() = default;

    int Size() const { return FSize; }
    // New bits are clear. EBitsError for a negative size or one beyond the limit.
    void SetSize(int value);
    // EBitsError outside 0 .. Size - 1.
    bool Bits(int index) const;
    // Setting a bit beyond the size grows the array to hold it; EBitsError for a negative index.
    void SetBits(int index, bool value);
    // The index of the first clear bit, Size when all are set.
    int OpenBit() const;

    // The largest size the array accepts.
    static constexpr int MaxBitSize = 0x7FFFFFFF / 32 * 32;

private:
    std::vector<std::uint32_t> FWords;
    int FSize = 0;
};

} // namespace Rtl
