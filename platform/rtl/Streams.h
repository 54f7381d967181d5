#pragma once
// The platform's byte streams: the abstract stream, file streams over POSIX descriptors, a growable memory
// stream and a stream over a string. Positions and sizes are 64-bit; one Read or Write moves at most
// 2^31 - 1 bytes, as the platform's do (ReadBuffer and WriteBuffer loop for larger blocks).

#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Rtl {

// Seek origins.
inline constexpr int soFromBeginning = 0;
inline constexpr int soFromCurrent = 1;
inline constexpr int soFromEnd = 2;

// File stream modes: one access mode, optionally or-ed with one share mode. fmCreate creates or truncates.
inline constexpr std::uint16_t fmCreate = 0xFFFF;
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;

namespace Messages {
inline constexpr const char* ReadError = "Stream read error";
inline constexpr const char* WriteError = "Stream write error";
inline constexpr const char* FCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* FOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* MemoryStreamError = "Out of memory while expanding memory stream";
} // namespace Messages

class TStream : public TObject {
    TN_CLASS(TStream, TObject)
public:
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // Moves the position (origin soFromBeginning, soFromCurrent or soFromEnd) and returns the new one.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;

    std::int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soFromBeginning); }
    // The default finds the size by seeking to the end and back.
    virtual std::int64_t Size();
    // Streams that cannot change their size ignore it.
    virtual void SetSize(std::int64_t newSize) {}

    // Exactly count bytes, or EReadError / EWriteError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies count bytes from the source's position; count 0 copies the whole source from its start.
    // Returns the number of bytes copied.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);
};

// A stream over an open POSIX file descriptor; does not close it.
class THandleStream : public TStream {
    TN_CLASS(THandleStream, TStream)
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int Handle() const { return FHandle; }
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    // Truncates or extends the file; raises EOSError when the system refuses.
    void SetSize(std::int64_t newSize) override;

protected:
    int FHandle = -1;
};

// A file opened by name; the mode is fmCreate or one of the fmOpen modes or-ed with a share mode. Share modes
// are accepted and not enforced (files are not locked). Failures raise EFCreateError or EFOpenError naming
// the file and the system's reason.
class TFileStream : public THandleStream {
    TN_CLASS(TFileStream, THandleStream)
public:
    TFileStream(const std::string& fileName, std::uint16_t mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

// Bytes in memory that the stream does not own (SetPointer adopts an outside block).
class TCustomMemoryStream : public TStream {
    TN_CLASS(TCustomMemoryStream, TStream)
public:
    void* Memory() const { return FMemory; }
    std::int32_t Read(void* buffer, std::int32_t count) override;
    // No clamping: a position beyond the size reads nothing and writing there fills the gap with zeros.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override { return FSize; }
    std::int32_t Write(const void* buffer, std::int32_t count) override { return 0; }
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(void* memory, std::int64_t size) {
        FMemory = static_cast<unsigned char*>(memory);
        FSize = size;
    }
    unsigned char* FMemory = nullptr;
    std::int64_t FSize = 0;
    std::int64_t FPosition = 0;
};

// A memory stream that owns its block and grows it as it is written. Capacity is kept in whole 8 KiB blocks
// and grows by at least a quarter, so that appending stays amortised.
class TMemoryStream : public TCustomMemoryStream {
    TN_CLASS(TMemoryStream, TCustomMemoryStream)
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    void Clear();
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Keeps the position unless it lies beyond the new size; new bytes are zero.
    void SetSize(std::int64_t newSize) override;
    std::int64_t Capacity() const { return FCapacity; }
    void SetCapacity(std::int64_t newCapacity);

private:
    std::int64_t FCapacity = 0;
};

// A stream over a string: what is written becomes DataString. Seek clamps to 0 .. size.
class TStringStream : public TStream {
    TN_CLASS(TStringStream, TStream)
public:
    TStringStream() = default;
    explicit TStringStream(std::string data) : FDataString(std::move(data)) {}
    const std::string& DataString() const { return FDataString; }
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override { return DataSize(); }
    void SetSize(std::int64_t newSize) override;
    // Up to count bytes from the position.
    std::string ReadString(std::int64_t count);
    void WriteString(std::string_view text);

private:
    std::int64_t DataSize() const { return static_cast<std::int64_t>(FDataString.size()); }
    std::string FDataString;
    std::int64_t FPosition = 0;
};

} // namespace Rtl
