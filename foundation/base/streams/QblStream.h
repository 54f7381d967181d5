#pragma once
// Memory streams of the framework: one over an outside block, one that owns a block growing by a configurable
// rate (the XML filer's document buffer), and one over a text buffer whose positions count from 1.

#include "platform/rtl/Streams.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace BaseRuntime {

// Bytes in a block that the stream does not own (the platform's memory stream); the block's size is 32-bit.
class TQblCustomMemoryStream : public Rtl::TCustomMemoryStream {
    TN_CLASS(TQblCustomMemoryStream, Rtl::TCustomMemoryStream)
public:
    // Adopts an outside block of `size` bytes; the position is left as it is.
    void SetPointer(void* memory, std::int32_t size) { TCustomMemoryStream::SetPointer(memory, size); }
};

// A memory stream that owns its block. The capacity is kept in whole blocks of 8192 bytes; a write past the
// capacity grows it by the growth rate (a percentage of the present capacity, 10 by default).
class TQblMemoryStream : public TQblCustomMemoryStream {
    TN_CLASS(TQblMemoryStream, TQblCustomMemoryStream)
public:
    static constexpr std::int32_t MemoryDelta = 8192;

    TQblMemoryStream();
    ~TQblMemoryStream() override;

    // Capacity, size and position 0.
    void Clear();
    // Replaces the content by the whole source (read from its beginning); EReadError when the source delivers
    // less than its size. The position stays where it was unless it lies beyond the new size.
    void LoadFromStream(Rtl::TStream* source);
    void LoadFromFile(const std::string& fileName);
    // Rounded up to whole blocks; 0 frees the block. EStreamError when it cannot be allocated (nothing changes).
    void SetCapacity(std::int32_t newCapacity);
    std::int32_t Capacity() const { return FCapacity; }
    // New bytes are zero; a position beyond the new size moves to the end.
    void SetSize(std::int64_t newSize) override;
    // Writes at the position, growing the data (a gap left by a seek past the end is filled with zeros).
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Percent of the capacity added when a write outgrows it, stored as 100 div (100 div rate): 30 is kept as 33;
    // above 100 counts as 100. EInvalidArgument for a rate below 1.
    void SetGrowthRate(std::int32_t rate);
    std::int32_t GrowthRate() const { return FGrowthRate; }

private:
    void* Reallocate(std::int64_t& newCapacity);

    std::int32_t FCapacity = 0;
    std::int32_t FGrowthRate = 0;
    std::int32_t FGrowthDivisor = 1;
};

// A stream over an 8-bit text buffer. The buffer's length is the capacity; the data are its first Size bytes.
// Positions count from 1: the first byte is position 1 and the end of the data is Size + 1.
class TQblStringStream : public Rtl::TStream {
    TN_CLASS(TQblStringStream, Rtl::TStream)
public:
    explicit TQblStringStream(std::string text = {});

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Origin 0: position := offset; 1: position + offset; 2: Size + 1 - offset. Clamped to 1 .. Size + 1.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override { return FSize; }
    // A position beyond the new end moves to it; the capacity grows to the size when smaller (with zeros).
    void SetSize(std::int64_t newSize) override;
    std::int32_t GetCapacity() const { return static_cast<std::int32_t>(FBuffer.size()); }
    // A capacity below the size cuts the size too.
    void SetCapacity(std::int32_t newCapacity);
    // Up to count bytes from the position, as text.
    std::string ReadString(std::int32_t count);
    // The text, followed by CR LF when newLine is set.
    void WriteString(std::string_view text, bool newLine = false);
    void WriteChar(char c);
    // The data: the buffer is cut to the size first.
    const std::string& GetDataString();

private:
    std::string FBuffer;
    std::int32_t FSize = 0;
    std::int32_t FPosition = 1;
};

} // namespace BaseRuntime
