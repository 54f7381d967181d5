#include "foundation/util/memory/tcMemoryBlock.h"

#include "foundation/util/memory/tcMD5.h"
#include "foundation/util/memory/tcMemoryMap.h"
#include "foundation/util/memory/tcUU.h"
#include "foundation/util/memory/tcVirtualMemoryData.h"

#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace BaseRuntime {

namespace {

constexpr const char* ReadOnlyMessage = "Memory block is read only.";

TtcMemoryBlock* NewBlock() { return Rtl::New<TtcMemoryBlock>(); }

TtcMemoryBlock* InstanceOf(ItcMemoryBlock* block) {
    Rtl::Intf<ImemInstance> inst = Rtl::Supports<ImemInstance>(block);
    auto* obj = inst ? dynamic_cast<TtcMemoryBlock*>(inst->GetInstance()) : nullptr;
    if (!obj) throw Rtl::EIntfCastError(Rtl::Messages::IntfCastError);
    return obj;
}

} // namespace

// ---- TtcMemoryBlock

void TtcMemoryBlock::CheckWritable() const {
    if (FReadOnly) throw EmemReadOnly(ReadOnlyMessage);
}

std::int32_t TtcMemoryBlock::Capacity() const { return FStorage ? FStorage->GetSize() - FOffset : 0; }

const std::uint8_t* TtcMemoryBlock::Bytes() const {
    if (FSize == 0) return nullptr;
    if (!FStorage || std::int64_t(FStorage->GetSize()) < std::int64_t(FOffset) + FSize || !FStorage->GetPointer())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + ": The storage does not hold the block's bytes.");
    return static_cast<const std::uint8_t*>(FStorage->GetPointer()) + FOffset;
}

void TtcMemoryBlock::SetCapacity(std::int32_t value) {
    CheckWritable();
    if (value < 0) throw Rtl::ERangeError(std::string(ClassName()) + ".SetCapacity: aValue must be >= 0");
    if (value == Capacity()) return;
    if (value < FSize) FSize = value;
    if (!FStorage) FStorage = CotcMemoryBlockData::CreateInstance();
    if (std::int64_t(value) + FOffset > INT32_MAX)
        throw Rtl::ERangeError(std::string(ClassName()) + ".SetCapacity: aValue is too large");
    if (auto* heap = dynamic_cast<TtcMemoryBlockData*>(FStorage.get()))
        heap->SetSizeUncleared(value + FOffset);
    else
        FStorage->SetSize(value + FOffset);
}

void TtcMemoryBlock::SetSize(std::int32_t value) { Resize(value, true); }

void TtcMemoryBlock::SetSizeUncleared(std::int32_t value) { Resize(value, false); }

void TtcMemoryBlock::Resize(std::int32_t value, bool clear) {
    CheckWritable();
    if (value < 0) throw Rtl::ERangeError(std::string(ClassName()) + ".SetSize: Value must be non-negative.");
    if (value == 0) {
        Clear();
        return;
    }
    if (Capacity() < FMinCapacity) SetCapacity(FMinCapacity);
    if (Capacity() < value) {
        std::int64_t capacity = std::max<std::int64_t>(Capacity(), 1);
        while (capacity < value) capacity *= 2;
        SetCapacity(static_cast<std::int32_t>(std::min<std::int64_t>(capacity, INT32_MAX - std::int64_t(FOffset))));
    }
    // The room past the old size may hold bytes of an earlier, longer content, or none written at all.
    if (clear && value > FSize)
        std::memset(static_cast<std::uint8_t*>(FStorage->GetPointer()) + FOffset + FSize, 0,
                    static_cast<std::size_t>(value - FSize));
    FSize = value;
}

void TtcMemoryBlock::MakePrivate() {
    if (!FStorage) return;
    if (FOffset == 0 && !FStorage->GetFixedSize() && !FStorage->GetIsReadOnly()) return;
    auto* heap = Rtl::New<TtcMemoryBlockData>();
    Rtl::Intf<ItcMemoryBlockData> own(heap);
    heap->SetSizeUncleared(Capacity()); // the bytes past the size are cleared when they join the block
    if (FSize > 0) own->WriteData(Bytes(), FSize, 0);
    FStorage = own;
    FOffset = 0;
}

void TtcMemoryBlock::AppendByte(std::uint8_t value) {
    CheckWritable();
    MakePrivate();
    SetSize(FSize + 1);
    static_cast<std::uint8_t*>(GetRawPointer())[FSize - 1] = value;
}

void TtcMemoryBlock::Clear() {
    FOffset = 0;
    FStorage = nullptr;
    FMinCapacity = DefaultMinCapacity;
    FSize = 0;
    FReadOnly = false;
}

void TtcMemoryBlock::AssignData(ItcMemoryBlockData* data) {
    Clear();
    if (!data) return;
    FStorage = data;
    FReadOnly = data->GetIsReadOnly();
    FSize = data->GetSize();
}

void TtcMemoryBlock::AssignMemory(const void* buffer, std::int32_t count) {
    Clear();
    if (!buffer || count < 1) return;
    SetSizeUncleared(count);
    std::memcpy(GetRawPointer(), buffer, static_cast<std::size_t>(count));
}

void TtcMemoryBlock::CopyInto(TtcMemoryBlock* target) {
    if (FSize == 0) return;
    auto* heap = Rtl::New<TtcMemoryBlockData>();
    Rtl::Intf<ItcMemoryBlockData> copy(heap);
    heap->SetSizeUncleared(FSize);
    copy->WriteData(Bytes(), FSize, 0);
    target->AssignData(copy.get());
}

Rtl::Intf<ItcMemoryBlock> TtcMemoryBlock::Clone() {
    TtcMemoryBlock* clone = NewBlock();
    Rtl::Intf<ItcMemoryBlock> result(clone);
    CopyInto(clone);
    return result;
}

Rtl::Intf<ImemReadOnly> TtcMemoryBlock::CloneReadOnly() {
    TtcMemoryBlock* view = NewBlock();
    Rtl::Intf<ImemReadOnly> result(static_cast<ImemReadOnly*>(view));
    if (FReadOnly) {
        view->FStorage = FStorage;
        view->FOffset = FOffset;
        view->FSize = FSize;
    } else {
        CopyInto(view);
    }
    view->FReadOnly = true;
    return result;
}

TtcBooleanArray TtcMemoryBlock::GetAsBooleanArray(std::int32_t count) {
    const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(count, 8 * std::int64_t(FSize)));
    TtcBooleanArray result;
    result.SetLength(n);
    const std::uint8_t* bytes = Bytes();
    for (std::int64_t i = 0; i < n; ++i) result[i] = (bytes[i / 8] >> (7 - i % 8)) & 1;
    return result;
}

std::string TtcMemoryBlock::GetAsByte64() {
    return tcUU::Byte64Encode(std::span<const std::uint8_t>(Bytes(), static_cast<std::size_t>(FSize)));
}

TtcByteArray TtcMemoryBlock::GetAsByteArray() {
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(Bytes(), static_cast<std::size_t>(FSize)));
}

std::string TtcMemoryBlock::GetAsString() {
    const std::uint8_t* bytes = Bytes();
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(FSize)) : std::string();
}

std::uint32_t TtcMemoryBlock::GetCRC() { return FSize == 0 ? 0 : tcUtil::CRC(Bytes(), static_cast<std::uint32_t>(FSize)); }

bool TtcMemoryBlock::GetIsGrowable() { return !FStorage || !FStorage->GetFixedSize(); }

std::string TtcMemoryBlock::GetMD5() { return tcMD5::StringMD5Digest(GetAsString()); }

void* TtcMemoryBlock::GetRawPointer() { return const_cast<std::uint8_t*>(Bytes()); }

void TtcMemoryBlock::LoadFromFile(const std::string& fileName, bool mapped) {
    Clear();
    try {
        Rtl::Intf<ItcMemoryMap> map = CotcMemoryMap::CreateInstance(fileName, true);
        if (!map->GetIsValid()) return;
        Rtl::Intf<ItcMemoryBlockData> view =
            tcVirtualMemoryData::VirtualMemoryToMemoryBlockData(static_cast<ItcCustomVirtualMemory*>(map.get()));
        if (mapped) {
            AssignData(view.get());
            FReadOnly = true;
        } else {
            Rtl::Intf<ItcMemoryBlockData> copy = view->Clone();
            AssignData(copy.get());
        }
    } catch (const std::exception&) {
        // A file that cannot be read gives an empty block, by design of the callers that probe for files.
        Clear();
    }
}

void TtcMemoryBlock::LoadFromStream(Rtl::TStream* stream) {
    Clear();
    if (!stream) return;
    const std::int64_t size = stream->Size();
    if (size <= 0) return;
    if (size > INT32_MAX) throw Rtl::ERangeError(std::string(ClassName()) + ".LoadFromStream: The stream is too large.");
    SetSize(static_cast<std::int32_t>(size));
    stream->SetPosition(0);
    stream->ReadBuffer(GetRawPointer(), size);
}

void TtcMemoryBlock::SaveToFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw Rtl::EInOutError(Rtl::Format(Rtl::Messages::FCreateError, fileName, Rtl::SysErrorMessage(errno)));
    std::int64_t written = 0;
    int error = 0;
    const std::uint8_t* bytes = Bytes();
    while (written < FSize) {
        const ssize_t n = ::write(fd, bytes + written, static_cast<std::size_t>(FSize - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        written += n;
    }
    ::close(fd);
    if (written == 0 && error != 0)
        throw Rtl::EInOutError(Rtl::Format(Rtl::Messages::FCreateError, fileName, Rtl::SysErrorMessage(error)));
    if (written != FSize)
        throw Rtl::EInOutError(std::string(ClassName()) + ".SaveToFile: Number of bytes written (" +
                               std::to_string(written) + ") is incorrect; should be " + std::to_string(FSize));
}

void TtcMemoryBlock::SaveToStream(Rtl::TStream* stream) {
    if (!stream) return;
    stream->SetSize(0);
    if (FSize > 0) stream->WriteBuffer(Bytes(), FSize);
}

void TtcMemoryBlock::SetAsBooleanArray(const TtcBooleanArray& value) {
    Clear();
    const std::int32_t n = value.Length();
    if (n == 0) return;
    SetSize((n - 1) / 8 + 1);
    auto* bytes = static_cast<std::uint8_t*>(GetRawPointer());
    std::memset(bytes, 0, static_cast<std::size_t>(FSize));
    for (std::int32_t i = 0; i < n; ++i)
        if (value[i]) bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
}

void TtcMemoryBlock::SetAsByte64(const std::string& value) { SetAsByteArray(tcUU::Byte64Decode(value)); }

void TtcMemoryBlock::SetAsByteArray(const TtcByteArray& value) {
    Clear();
    SetSize(value.Length());
    if (FSize > 0) std::memcpy(GetRawPointer(), value.Data(), static_cast<std::size_t>(FSize));
}

void TtcMemoryBlock::SetAsString(const std::string& value) {
    Clear();
    FStorage = CotcMemoryBlockData::CreateInstance(value);
    FSize = FStorage->GetSize();
}

// ---- Factories

Rtl::Intf<ItcMemoryBlock> CotcMemoryBlock::CreateInstance() { return Rtl::Intf<ItcMemoryBlock>(NewBlock()); }

Rtl::Intf<ItcMemoryBlock> CotcMemoryBlock::CreateInstance(const std::string& data) {
    Rtl::Intf<ItcMemoryBlock> block = CreateInstance();
    block->SetAsString(data);
    return block;
}

Rtl::Intf<ItcMemoryBlock> CotcMemoryBlock::CreateInstance(ItcMemoryBlockData* data) {
    Rtl::Intf<ItcMemoryBlock> block = CreateInstance();
    block->AssignData(data);
    return block;
}

Rtl::Intf<ItcMemoryBlock> CotcMemoryBlock::CreateInstance(ItcMemoryBlock* source, std::uint32_t offset,
                                                         std::int32_t size, bool copy) {
    constexpr const char* Factory = "CotcMemoryBlock";
    Rtl::Intf<ItcMemoryBlock> result = CreateInstance();
    if (!source)
        throw EAccessViolation(Core::Format(
            "%s.CreateInstance(nil, %n, %n): The memory block to overlay must be supplied.", {Factory, offset, size}));
    if (size < 0)
        throw Rtl::ERangeError(Core::Format("%s.CreateInstance(%p, %n, %n): Size must be non-negative.",
                                            {Factory, static_cast<const void*>(source), offset, size}));
    if (std::int64_t(offset) + size > source->GetSize())
        throw Rtl::ERangeError(Core::Format(
            "%s.CreateInstance(%p, %n, %n): Attempt to read past end of buffer. Target buffer is %n bytes.",
            {Factory, static_cast<const void*>(source), offset, size, source->GetSize()}));
    TtcMemoryBlock* src = InstanceOf(source);
    TtcMemoryBlock* target = InstanceOf(result.get());
    if (copy) {
        if (size > 0) {
            target->SetSizeUncleared(size);
            std::memcpy(target->GetRawPointer(), src->Bytes() + offset, static_cast<std::size_t>(size));
        }
    } else {
        src->FReadOnly = true;
        target->FStorage = src->FStorage;
        target->FOffset = static_cast<std::int32_t>(src->FOffset + std::int64_t(offset));
        target->FSize = size;
        target->FReadOnly = true;
    }
    return result;
}

bool CotcMemoryBlock::IsEqual(ItcMemoryBlock* a, ItcMemoryBlock* b) {
    if (a == b) return true;
    const bool aEmpty = !a || a->GetIsEmpty();
    const bool bEmpty = !b || b->GetIsEmpty();
    if (aEmpty || bEmpty) return aEmpty && bEmpty;
    if (a->GetSize() != b->GetSize()) return false;
    return std::memcmp(a->GetRawPointer(), b->GetRawPointer(), static_cast<std::size_t>(a->GetSize())) == 0;
}

Rtl::Intf<ImemReadOnly> ComemReadOnly::CreateInstance(const std::string& data) {
    TtcMemoryBlock* block = NewBlock();
    Rtl::Intf<ImemReadOnly> result(static_cast<ImemReadOnly*>(block));
    block->SetAsString(data);
    block->SetReadOnly(true);
    return result;
}

bool ComemReadOnly::IsEqual(ImemReadOnly* a, ImemReadOnly* b) {
    Rtl::Intf<ItcMemoryBlock> ba = Rtl::Supports<ItcMemoryBlock>(a);
    Rtl::Intf<ItcMemoryBlock> bb = Rtl::Supports<ItcMemoryBlock>(b);
    return CotcMemoryBlock::IsEqual(ba.get(), bb.get());
}

// ---- TtcMemoryBlockStream

TtcMemoryBlockStream::TtcMemoryBlockStream(ItcMemoryBlock* source) {
    if (!source) throw Rtl::Exception(std::string(ClassName()) + ".Create: aSource is nil.");
    FBlock = source;
    FReadOnly = source->GetIsGrowable() ? source->GetIsReadOnly() : true;
}

void TtcMemoryBlockStream::CheckReadWrite() {
    if (FReadOnly) throw EmemReadOnly(Core::Format("%s: stream is read only.", {ClassName()}));
}

void TtcMemoryBlockStream::SetSize(std::int64_t newSize) {
    CheckReadWrite();
    if (newSize < 0 || newSize > INT32_MAX)
        throw Rtl::ERangeError(std::string(ClassName()) + ".SetSize: Size out of range.");
    FBlock->SetSize(static_cast<std::int32_t>(newSize));
}

std::int32_t TtcMemoryBlockStream::Read(void* buffer, std::int32_t count) {
    const std::int32_t size = FBlock->GetSize();
    if (FPosition < 0 || FPosition >= size || count <= 0) return 0;
    const std::int32_t n = std::min(size - FPosition, count);
    std::memcpy(buffer, static_cast<const std::uint8_t*>(FBlock->GetRawPointer()) + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int32_t TtcMemoryBlockStream::Write(const void* buffer, std::int32_t count) {
    CheckReadWrite();
    if (FPosition < 0 || count <= 0) return 0;
    const std::int64_t end = std::int64_t(FPosition) + count;
    if (end > INT32_MAX) throw Rtl::EWriteError(Rtl::Messages::WriteError);
    if (end > FBlock->GetSize()) FBlock->SetSize(static_cast<std::int32_t>(end));
    std::memcpy(static_cast<std::uint8_t*>(FBlock->GetRawPointer()) + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int64_t TtcMemoryBlockStream::Seek(std::int64_t offset, int origin) {
    std::int64_t target;
    switch (origin) {
    case Rtl::soFromBeginning:
        target = offset;
        break;
    case Rtl::soFromCurrent:
        target = FPosition + offset;
        break;
    case Rtl::soFromEnd:
        target = FBlock->GetSize() + offset;
        break;
    default:
        return FPosition;
    }
    if (target < INT32_MIN || target > INT32_MAX)
        throw Rtl::ERangeError(std::string(ClassName()) + ".Seek: Position out of range.");
    FPosition = static_cast<std::int32_t>(target);
    return FPosition;
}

} // namespace BaseRuntime
