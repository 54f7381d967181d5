/*
 * Implements two in-memory streams whose sizes are limited to 32 bits. The memory stream holds a
 * malloc block, counts positions from 0 and sends every change of capacity through Reallocate. The
 * string stream holds its bytes in a std::string and counts positions from 1, so its end lies at
 * FSize + 1. In both, the room allocated may exceed FSize, and FSize alone tells how much of it is
 * data.
 */
#include "foundation/base/streams/QblStream.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Owned.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// Kept as a 64-bit value so that sums are compared with it before they are narrowed.
constexpr std::int64_t MaxInt32 = std::numeric_limits<std::int32_t>::max();

} // namespace

// ---- TQblMemoryStream

TQblMemoryStream::TQblMemoryStream() { SetGrowthRate(10); }

TQblMemoryStream::~TQblMemoryStream() { Clear(); }

void TQblMemoryStream::SetGrowthRate(std::int32_t rate) {
    if (rate == FGrowthRate) return;
    // A rate below 1 would divide by zero or shrink the block under the data being written.
    if (rate < 1) throw EInvalidArgument(Format("Growth rate out of range (%d)", rate));
    if (rate > 100) rate = 100;
    // The rate is stored as a whole divisor and then recomputed from it, so it may differ from the
    // one asked for: 30 gives divisor 3 and a rate of 33, and 60 gives divisor 1 and a rate of
    // 100.
    FGrowthDivisor = 100 / rate;
    FGrowthRate = 100 / FGrowthDivisor;
}

// Rounds the capacity up to a multiple of MemoryDelta, reports it back through the parameter and
// returns the block for it. It assigns no fields: when realloc fails the old block is still valid,
// and the exception leaves the stream as it was.
void* TQblMemoryStream::Reallocate(std::int64_t& newCapacity) {
    if (newCapacity < 0 || newCapacity > MaxInt32) throw EStreamError(Messages::MemoryStreamError);
    if (newCapacity > 0)
        newCapacity = std::min((newCapacity + (MemoryDelta - 1)) / MemoryDelta * MemoryDelta, MaxInt32);
    if (newCapacity == FCapacity) return FMemory;
    if (newCapacity == 0) {
        std::free(FMemory);
        return nullptr;
    }
    void* p = std::realloc(FMemory, static_cast<std::size_t>(newCapacity));
    if (!p) throw EStreamError(Messages::MemoryStreamError);
    return p;
}

// FSize is not adjusted here, so a caller that shrinks the block lowers the size itself, as
// SetSize and Clear do.
void TQblMemoryStream::SetCapacity(std::int32_t newCapacity) {
    std::int64_t rounded = newCapacity;
    void* memory = Reallocate(rounded);
    SetPointer(memory, FSize);
    FCapacity = static_cast<std::int32_t>(rounded);
}

void TQblMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0 || newSize > MaxInt32) throw EStreamError(Messages::MemoryStreamError);
    const std::int64_t oldPosition = FPosition;
    const std::int32_t oldSize = FSize;
    const auto n = static_cast<std::int32_t>(newSize);
    SetCapacity(n);
    // Must follow SetCapacity, which may have moved the block. Added bytes read as zeros.
    if (n > oldSize) std::memset(FMemory + oldSize, 0, static_cast<std::size_t>(n - oldSize));
    FSize = n;
    if (oldPosition > n) FPosition = n;
}

std::int32_t TQblMemoryStream::Write(const void* buffer, std::int32_t count) {
    if (FPosition < 0 || count < 0) return 0;
    const std::int64_t end = FPosition + count;
    // Beyond 32 bits the end would wrap round to a non-positive value: nothing is written, as for one.
    if (end <= 0 || end > MaxInt32) return 0;
    if (end > FSize) {
        if (end > FCapacity) {
            // Leaves spare room so that small writes do not reallocate each time. With divisor 10,
            // a capacity of 40960 and an end of 41000, 45096 bytes are requested, before rounding.
            std::int64_t wanted = end + FCapacity / FGrowthDivisor;
            SetCapacity(static_cast<std::int32_t>(std::min(wanted, MaxInt32)));
        }
        // A seek past the end leaves a gap: it reads as zeros, not as what the heap held before.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
        FSize = static_cast<std::int32_t>(end);
    }
    if (count > 0) std::memcpy(FMemory + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

void TQblMemoryStream::Clear() {
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

// Replaces the content with the whole source. This stream's own position is kept, or cut to the
// new size, so a caller must seek before reading from the start.
void TQblMemoryStream::LoadFromStream(TStream* source) {
    source->SetPosition(0);
    const std::int64_t n = source->Size();
    SetSize(n);
    if (n != 0) source->ReadBuffer(FMemory, n);
}

void TQblMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream* file = New<TFileStream>(fileName, static_cast<std::uint16_t>(fmOpenRead | fmShareDenyWrite));
    // Releases the file also when loading throws.
    TOwned<TObject> guard(file);
    LoadFromStream(file);
}

// ---- TQblStringStream

TQblStringStream::TQblStringStream(std::string text) : FBuffer(std::move(text)) {
    // One less than the 32-bit maximum, so that the end position FSize + 1 still fits.
    if (FBuffer.size() > static_cast<std::size_t>(MaxInt32 - 1)) throw EStreamError(Messages::MemoryStreamError);
    FSize = static_cast<std::int32_t>(FBuffer.size());
}

std::int64_t TQblStringStream::Seek(std::int64_t offset, int origin) {
    std::int64_t p = FPosition;
    switch (origin) {
    case soFromBeginning: p = offset; break;
    case soFromCurrent: p += offset; break;
    // The offset counts backwards from the end: with 10 bytes, an offset of 3 gives position 8,
    // leaving 3 bytes to read. The result is then held between 1 and FSize + 1.
    case soFromEnd: p = static_cast<std::int64_t>(FSize) + 1 - offset; break;
    default: break;
    }
    if (p > static_cast<std::int64_t>(FSize) + 1) p = static_cast<std::int64_t>(FSize) + 1;
    if (p <= 0) p = 1;
    FPosition = static_cast<std::int32_t>(p);
    return FPosition;
}

std::int32_t TQblStringStream::Read(void* buffer, std::int32_t count) {
    // FSize + 1 - FPosition is the number of bytes left; a negative count also ends in the zero
    // return.
    std::int32_t n = std::min(count, FSize + 1 - FPosition);
    if (n <= 0) return 0;
    std::memcpy(buffer, FBuffer.data() + (FPosition - 1), static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::string TQblStringStream::ReadString(std::int32_t count) {
    std::int32_t n = std::min(count, FSize + 1 - FPosition);
    if (n <= 0) return {};
    std::string result(FBuffer, static_cast<std::size_t>(FPosition - 1), static_cast<std::size_t>(n));
    FPosition += n;
    return result;
}

std::int32_t TQblStringStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    const std::int64_t capacity = GetCapacity();
    const std::int64_t end = static_cast<std::int64_t>(FPosition) + count; // the new position
    if (end - 1 > MaxInt32 - 1) throw EStreamError(Messages::MemoryStreamError);
    if (capacity < end) {
        // Adds a tenth of the old capacity as reserve. The sum is sufficient because the position
        // lies at most one past the data, and the cap still holds any end accepted above.
        std::int64_t grown = std::min<std::int64_t>(count + capacity + capacity / 10, MaxInt32 - 1);
        FBuffer.resize(static_cast<std::size_t>(grown));
    }
    std::memcpy(FBuffer.data() + (FPosition - 1), buffer, static_cast<std::size_t>(count));
    FPosition = static_cast<std::int32_t>(end);
    // Writing 2 bytes at position 4 of a 3-byte stream moves the position to 6 and the size to 5.
    // Overwriting in the middle leaves the size alone.
    if (FSize < FPosition) FSize = FPosition - 1;
    return count;
}

void TQblStringStream::SetCapacity(std::int32_t newCapacity) {
    if (newCapacity < 0) throw ERangeError(Messages::RangeError);
    if (newCapacity != GetCapacity()) FBuffer.resize(static_cast<std::size_t>(newCapacity));
    // Cutting the buffer below the data goes through SetSize, which also pulls the position back.
    if (newCapacity < FSize) SetSize(newCapacity);
}

void TQblStringStream::SetSize(std::int64_t newSize) {
    if (newSize < 0 || newSize > MaxInt32 - 1) throw ERangeError(Messages::RangeError);
    const auto n = static_cast<std::int32_t>(newSize);
    FSize = n;
    if (GetCapacity() < n) FBuffer.resize(static_cast<std::size_t>(n));
    if (n + 1 < FPosition) FPosition = n + 1;
}

void TQblStringStream::WriteString(std::string_view text, bool newLine) {
    // The limit keeps the cast in range without silently shortening the text: a count that large
    // makes Write throw.
    if (!text.empty()) Write(text.data(), static_cast<std::int32_t>(std::min<std::size_t>(text.size(), MaxInt32)));
    if (newLine) Write("\r\n", 2);
}

void TQblStringStream::WriteChar(char c) { Write(&c, 1); }

const std::string& TQblStringStream::GetDataString() {
    // Drops the reserve so that the string holds the data alone. The reference points at the live
    // buffer, so later writes change what it shows.
    if (GetCapacity() != FSize) FBuffer.resize(static_cast<std::size_t>(FSize));
    return FBuffer;
}

} // namespace BaseRuntime
