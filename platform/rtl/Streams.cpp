/*
 * Implements byte streams over POSIX descriptors, memory blocks and strings. The block helpers of
 * the abstract stream are built on the virtual Read, Write and Seek, so a derived stream supplies
 * those three and gets exact transfers, copying and size queries from them. Each in-memory stream
 * keeps its own position, while a handle stream uses the kernel's file offset. Loading and saving
 * a memory stream goes through a temporary file stream whose destructor closes the file, also when
 * an exception passes through.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace Rtl {

namespace {
constexpr std::int64_t MaxChunk = std::numeric_limits<std::int32_t>::max();
} // namespace

// ---- TStream

std::int64_t TStream::Size() {
    // The position is saved first because the seek to the end moves it; the third seek puts it
    // back. This needs a stream that can seek.
    std::int64_t pos = Seek(0, soFromCurrent);
    std::int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // A stream may deliver less than asked before its end (pipes, sockets): only nothing at all fails.
        std::int32_t n = Read(p, static_cast<std::int32_t>(std::min(count, MaxChunk)));
        if (n <= 0) throw EReadError(Messages::ReadError);
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        std::int32_t n = Write(p, static_cast<std::int32_t>(std::min(count, MaxChunk)));
        if (n <= 0) throw EWriteError(Messages::WriteError);
        p += n;
        count -= n;
    }
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    constexpr std::int64_t MaxBufSize = 0xF000;
    // Count 0 means the whole source, so it is rewound and measured. An empty source then leaves
    // count at 0, the loop is skipped and 0 is returned.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    const std::int64_t result = count;
    // The buffer is no larger than the copy needs: 100 bytes get a 100-byte buffer, while 100000
    // bytes get 61440 and are moved as 61440 and 38560.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 1, MaxBufSize)));
    while (count > 0) {
        std::int64_t n = std::min(count, MaxBufSize);
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return result;
}

// ---- THandleStream

std::int32_t THandleStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    ssize_t total = 0;
    // A descriptor may deliver less than asked (pipes, terminals, signals): keep reading until the end.
    while (total < count) {
        ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + total, static_cast<std::size_t>(count - total));
        // A signal that interrupts the call before any data arrives is no failure, so this test
        // must come before the one that ends the loop.
        if (n < 0 && errno == EINTR) continue;
        // End of file and a real error both stop here. Bytes already read are still returned, and
        // if there are none the 0 makes ReadBuffer raise EReadError.
        if (n <= 0) break;
        total += n;
    }
    return static_cast<std::int32_t>(total);
}

std::int32_t THandleStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    ssize_t total = 0;
    // The kernel may accept part of a block, so the rest is offered again from where it stopped.
    // After an error the caller gets the count written so far.
    while (total < count) {
        ssize_t n =
            ::write(FHandle, static_cast<const char*>(buffer) + total, static_cast<std::size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return static_cast<std::int32_t>(total);
}

std::int64_t THandleStream::Seek(std::int64_t offset, int origin) {
    int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    return static_cast<std::int64_t>(r); // -1 on failure, as the platform reports it
}

void THandleStream::SetSize(std::int64_t newSize) {
    // ftruncate leaves the file offset alone, so the old position is noted here and pulled back
    // below if the file now ends before it.
    std::int64_t pos = Position();
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) RaiseLastOSError();
    if (pos > newSize) Seek(newSize, soFromBeginning);
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : THandleStream(-1), FFileName(fileName) {
    // fmCreate must be tested before the mode is masked: 0xFFFF & 3 is 3, which the access
    // selection below would turn into read-only.
    if (mode == fmCreate) {
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0) {
            // errno is copied at once because building the message makes further calls that may
            // change it.
            int err = errno;
            throw EFCreateError(Format(Messages::FCreateError, fileName, SysErrorMessage(err)));
        }
        return;
    }
    // The low two bits hold the access mode and the share bits drop out: fmOpenReadWrite |
    // fmShareDenyWrite is 0x0022, and 0x0022 & 3 is 2.
    int access = mode & 3;
    int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (FHandle < 0) {
        int err = errno;
        throw EFOpenError(Format(Messages::FOpenError, fileName, SysErrorMessage(err)));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---- TCustomMemoryStream

std::int32_t TCustomMemoryStream::Read(void* buffer, std::int32_t count) {
    if (FPosition < 0 || count < 0) return 0;
    // The position may lie beyond the size, which makes this negative; the next test then reports
    // the end instead of copying.
    std::int64_t available = FSize - FPosition;
    if (available <= 0) return 0;
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
    if (n > 0) std::memcpy(buffer, FMemory + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, int origin) {
    switch (origin) {
    case soFromBeginning: FPosition = offset; break;
    case soFromCurrent: FPosition += offset; break;
    // The offset is added, so stepping back from the end takes a negative one. An unknown origin
    // leaves the position as it was.
    case soFromEnd: FPosition = FSize + offset; break;
    default: break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
    // Writes the block from its first byte whatever FPosition is, and does not move FPosition.
    if (FSize != 0) stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

// ---- TMemoryStream

namespace {
constexpr std::int64_t MemoryDelta = 8192;
// Rounds up to a multiple of MemoryDelta: 8192 stays 8192 and 8193 becomes 16384. The mask works
// because MemoryDelta is a power of two.
std::int64_t RoundCapacity(std::int64_t n) { return (n + (MemoryDelta - 1)) & ~(MemoryDelta - 1); }
} // namespace

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
    // The size must be zero before SetCapacity is called, since that method does not go below
    // FSize and would keep the block.
    FSize = 0;
    FPosition = 0;
    SetCapacity(0);
}

void TMemoryStream::SetCapacity(std::int64_t newCapacity) {
    if (newCapacity < FSize) newCapacity = FSize;
    newCapacity = newCapacity > 0 ? RoundCapacity(newCapacity) : 0;
    if (newCapacity == FCapacity) return;
    if (newCapacity == 0) {
        std::free(FMemory);
        FMemory = nullptr;
    } else {
        // realloc may move the block, so a pointer taken earlier from Memory() must not be used
        // afterwards. On failure the old block is still valid, and FMemory and FCapacity still
        // describe it when the exception leaves.
        void* p = std::realloc(FMemory, static_cast<std::size_t>(newCapacity));
        if (!p) throw EStreamError(Messages::MemoryStreamError);
        FMemory = static_cast<unsigned char*>(p);
    }
    FCapacity = newCapacity;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) newSize = 0;
    std::int64_t oldPosition = FPosition;
    if (newSize > FCapacity) SetCapacity(newSize);
    // The bytes past FSize may be fresh from realloc or left from a larger size, so they are
    // cleared before they become part of the stream.
    if (newSize > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(newSize - FSize));
    // FSize has to be lowered before the shrink below, because SetCapacity keeps at least FSize
    // bytes. With a capacity of 81920, a new size of 30000 is under half and leaves 32768.
    FSize = newSize;
    if (newSize < FCapacity / 2) SetCapacity(newSize); // give back what a large shrink frees
    if (oldPosition > newSize) FPosition = newSize;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
    // The last test keeps FPosition + count from overflowing the 64-bit sum on the next line.
    if (FPosition < 0 || count < 0 || FPosition > std::numeric_limits<std::int64_t>::max() - count) return 0;
    std::int64_t end = FPosition + count;
    if (end > FSize) {
        // Growth asks for a quarter more than the present capacity when that exceeds the need: at
        // 81920, an end of 81921 asks for 102400, which SetCapacity rounds to 106496.
        if (end > FCapacity) SetCapacity(std::max(end, FCapacity + FCapacity / 4));
        // A position beyond the old end leaves a gap: fill it with zeros rather than leave stale bytes.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
        FSize = end;
    }
    if (count > 0) std::memcpy(FMemory + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    // The source is read whole from its start and is left at its end. This stream's own position
    // is kept unless SetSize has to pull it back.
    stream->SetPosition(0);
    std::int64_t n = stream->Size();
    SetSize(n);
    if (n != 0) stream->ReadBuffer(FMemory, n);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// ---- TStringStream

std::int32_t TStringStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    // Seek and SetSize keep FPosition within 0 .. size, so the difference is not negative and
    // reaches 0 at the end.
    std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(FDataString.size()) - FPosition);
    if (n <= 0) return 0;
    std::memcpy(buffer, FDataString.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t TStringStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    auto end = static_cast<std::size_t>(FPosition + count);
    // Bytes inside the string are overwritten and the string grows only for the rest: 3 bytes
    // written at position 3 of a 4-byte string make it 6 long.
    if (end > FDataString.size()) FDataString.resize(end);
    std::memcpy(FDataString.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int64_t TStringStream::Seek(std::int64_t offset, int origin) {
    switch (origin) {
    case soFromBeginning: FPosition = offset; break;
    case soFromCurrent: FPosition += offset; break;
    case soFromEnd: FPosition = DataSize() + offset; break;
    default: break;
    }
    FPosition = std::clamp<std::int64_t>(FPosition, 0, DataSize());
    return FPosition;
}

void TStringStream::SetSize(std::int64_t newSize) {
    FDataString.resize(static_cast<std::size_t>(std::max<std::int64_t>(newSize, 0)));
    if (FPosition > DataSize()) FPosition = DataSize();
}

std::string TStringStream::ReadString(std::int64_t count) {
    // The upper bound of the clamp relies on FPosition not exceeding the size. A negative count
    // gives an empty string.
    std::int64_t n = std::clamp<std::int64_t>(count, 0, DataSize() - FPosition);
    std::string s = FDataString.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
    FPosition += n;
    return s;
}

void TStringStream::WriteString(std::string_view text) {
    // Going through WriteBuffer lets a text longer than one Write can take be split.
    WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

} // namespace Rtl
