#pragma once
// Converts a run of numbers of one element type into a run of another, element by element, between two
// buffers that the caller owns (the destination holds Count elements; the two must not overlap); and reads
// runs stored in network byte order. Elements are read and written bytewise, so the buffers need no
// alignment. Count = 0 does nothing.
//
// Narrowing: the Word and Long conversions to smaller integers keep the low bits. The Quad, Dbl and Ext
// conversions to Byte, Word and Long need the (rounded) value to fit and raise Rtl::ERangeError at the first
// that does not, the elements before it written and the rest untouched. Doubles and extendeds round half to
// even; a value outside the 64-bit range (or NaN) raises Rtl::EInvalidOp, an extended beyond the double range
// Rtl::EOverflow.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>

namespace BaseRuntime::tcCvtArr {

// 1 for a byte other than 0, else 0.
void Byte2Bool(const std::uint8_t* source, bool* dest, std::uint32_t count);
void Byte2Word(const std::uint8_t* source, std::uint16_t* dest, std::uint32_t count);
void Byte2Long(const std::uint8_t* source, std::int32_t* dest, std::uint32_t count);
void Byte2Quad(const std::uint8_t* source, std::int64_t* dest, std::uint32_t count);
void Byte2Dbl(const std::uint8_t* source, double* dest, std::uint32_t count);
void Byte2Ext(const std::uint8_t* source, TExtended* dest, std::uint32_t count);

void Word2Byte(const std::uint16_t* source, std::uint8_t* dest, std::uint32_t count);
void Word2Long(const std::uint16_t* source, std::int32_t* dest, std::uint32_t count);
void Word2Quad(const std::uint16_t* source, std::int64_t* dest, std::uint32_t count);
void Word2Dbl(const std::uint16_t* source, double* dest, std::uint32_t count);
void Word2Ext(const std::uint16_t* source, TExtended* dest, std::uint32_t count);

void Long2Byte(const std::int32_t* source, std::uint8_t* dest, std::uint32_t count);
void Long2Word(const std::int32_t* source, std::uint16_t* dest, std::uint32_t count);
void Long2Quad(const std::int32_t* source, std::int64_t* dest, std::uint32_t count);
void Long2Dbl(const std::int32_t* source, double* dest, std::uint32_t count);
void Long2Ext(const std::int32_t* source, TExtended* dest, std::uint32_t count);

void Quad2Byte(const std::int64_t* source, std::uint8_t* dest, std::uint32_t count);
void Quad2Word(const std::int64_t* source, std::uint16_t* dest, std::uint32_t count);
void Quad2Long(const std::int64_t* source, std::int32_t* dest, std::uint32_t count);
void Quad2Dbl(const std::int64_t* source, double* dest, std::uint32_t count);
void Quad2Ext(const std::int64_t* source, TExtended* dest, std::uint32_t count);

void Dbl2Byte(const double* source, std::uint8_t* dest, std::uint32_t count);
void Dbl2Word(const double* source, std::uint16_t* dest, std::uint32_t count);
void Dbl2Long(const double* source, std::int32_t* dest, std::uint32_t count);
void Dbl2Quad(const double* source, std::int64_t* dest, std::uint32_t count);
void Dbl2Ext(const double* source, TExtended* dest, std::uint32_t count);

void Ext2Byte(const TExtended* source, std::uint8_t* dest, std::uint32_t count);
void Ext2Word(const TExtended* source, std::uint16_t* dest, std::uint32_t count);
void Ext2Long(const TExtended* source, std::int32_t* dest, std::uint32_t count);
void Ext2Quad(const TExtended* source, std::int64_t* dest, std::uint32_t count);
void Ext2Dbl(const TExtended* source, double* dest, std::uint32_t count);

// Network (big-endian) order to host order: 32-bit to 32-bit, 16-bit to 16-bit, 16-bit zero-extended to 32.
void NBOL2Long(const std::uint32_t* source, std::uint32_t* dest, std::uint32_t count);
void NBOW2Word(const std::uint16_t* source, std::uint16_t* dest, std::uint32_t count);
void NBOW2Long(const std::uint16_t* source, std::uint32_t* dest, std::uint32_t count);

} // namespace BaseRuntime::tcCvtArr
