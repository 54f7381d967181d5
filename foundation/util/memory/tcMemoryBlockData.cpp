/*
 * Keeps bytes in one heap buffer with two lengths: the size callers see and the length allocated,
 * which is never smaller. The string constructor, Clone and both size setters go through Resize,
 * which alone replaces the buffer. Reads and writes are checked against the size, not the
 * allocation. A pointer from GetPointer goes stale once Resize has to allocate.
 */
#include "foundation/util/memory/tcMemoryBlockData.h"

#include <cstring>

namespace BaseRuntime {

TtcMemoryBlockData::TtcMemoryBlockData(const std::string& data) {
    if (data.size() > static_cast<std::size_t>(INT32_MAX))
        throw Rtl::ERangeError(std::string(ClassName()) + ".Create: Data is too long.");
    // No clearing is needed, since the copy below fills every byte.
    Resize(static_cast<std::int32_t>(data.size()), false);
    if (FSize > 0) std::memcpy(FBytes.get(), data.data(), data.size());
}

Rtl::Intf<ItcMemoryBlockData> TtcMemoryBlockData::Clone() {
    auto* copy = Rtl::New<TtcMemoryBlockData>();
    Rtl::Intf<ItcMemoryBlockData> result(copy);
    copy->Resize(FSize, false);
    if (FSize > 0) std::memcpy(copy->FBytes.get(), FBytes.get(), static_cast<std::size_t>(FSize));
    return result;
}

void* TtcMemoryBlockData::GetPointer() {
    if (FSize == 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FBytes.get();
}

void TtcMemoryBlockData::SetSize(std::int32_t count) { Resize(count, true); }

void TtcMemoryBlockData::SetSizeUncleared(std::int32_t count) { Resize(count, false); }

void TtcMemoryBlockData::Resize(std::int32_t count, bool clear) {
    if (count < 0) throw Rtl::ERangeError(std::string(ClassName()) + ".SetSize: Count must be non-negative.");
    // Shrinking keeps the buffer: after 100, then 40, a resize to 80 allocates nothing.
    if (count > FAllocated) {
        // Only the bytes past the kept ones are cleared (when asked): clearing the whole new buffer first would
        // write the kept bytes twice.
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(count));
        if (FSize > 0) std::memcpy(grown.get(), FBytes.get(), static_cast<std::size_t>(FSize));
        FBytes = std::move(grown);
        FAllocated = count;
    }
    // This needs the old FSize, so it runs before the assignment. In the 100, 40, 80 case, bytes
    // 40 to 79 still hold old content and are zeroed here.
    if (clear && count > FSize) std::memset(FBytes.get() + FSize, 0, static_cast<std::size_t>(count - FSize));
    FSize = count;
}

void TtcMemoryBlockData::CheckRange(std::int32_t count, std::uint32_t offset, const char* operation, const char* what) {
    // The sum is taken in 64 bits so that a large offset cannot wrap. With size 10 and offset 6,
    // count 4 passes and count 5 raises.
    if (count < 0 || std::uint64_t(offset) + std::uint64_t(count) > std::uint64_t(FSize))
        throw Rtl::ERangeError(std::string(ClassName()) + "." + operation + ": Attempt to " + what +
                               " past end of buffer.");
}

void TtcMemoryBlockData::ReadData(void* dest, std::int32_t count, std::uint32_t offset) {
    if (count == 0) return;
    CheckRange(count, offset, "ReadData", "read");
    std::memcpy(dest, FBytes.get() + offset, static_cast<std::size_t>(count));
}

void TtcMemoryBlockData::WriteData(const void* source, std::int32_t count, std::uint32_t offset) {
    if (count == 0) return;
    CheckRange(count, offset, "WriteData", "write");
    // memmove allows a source that overlaps this same buffer.
    std::memmove(FBytes.get() + offset, source, static_cast<std::size_t>(count));
}

Rtl::Intf<ItcMemoryBlockData> CotcMemoryBlockData::CreateInstance() {
    return Rtl::Intf<ItcMemoryBlockData>(Rtl::New<TtcMemoryBlockData>());
}

Rtl::Intf<ItcMemoryBlockData> CotcMemoryBlockData::CreateInstance(const std::string& data) {
    return Rtl::Intf<ItcMemoryBlockData>(Rtl::New<TtcMemoryBlockData>(data));
}

} // namespace BaseRuntime
