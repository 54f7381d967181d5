#pragma once
// Memory blocks: the byte container that chunks, compressed arrays and the object server's requests travel
// in. A block sees a window (offset and size) into a storage that copies, read-only views and overlays can
// share without copying. Heap capacity starts at 1024 bytes and doubles, so appending stays amortised.
//
// The read-only flag guards the block's own operations (AppendByte, SetSize); writes through the raw pointer
// are not checked. Every operation that replaces the whole content starts by clearing, which also clears
// the flag.

#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/memory/tcMemoryBlockData.h"

#include "platform/rtl/Streams.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

// Writes to a read-only block or stream.
class EmemReadOnly : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EmemReadOnly"; }
};

using EAccessViolation = Rtl::EAccessViolation;

struct ImemReadOnly;

struct ItcMemoryBlock : Rtl::IInterface {
    TN_INTERFACE(ItcMemoryBlock, "{A07B8BF0-31AF-11D4-9433-00105A73B4EC}");
    virtual void AppendByte(std::uint8_t value) = 0;
    // Clears; then (for a non-nil Data) the block sees all of Data and takes its read-only flag.
    virtual void AssignData(ItcMemoryBlockData* data) = 0;
    // Clears; then copies Count bytes in (nothing for a nil buffer or Count < 1).
    virtual void AssignMemory(const void* buffer, std::int32_t count) = 0;
    virtual void Clear() = 0;
    // A writable block with its own storage holding a copy (capacity = size).
    virtual Rtl::Intf<ItcMemoryBlock> Clone() = 0;
    // A read-only view: it shares the storage when this block is read-only, else it holds a copy.
    virtual Rtl::Intf<ImemReadOnly> CloneReadOnly() = 0;
    // min(Count, 8 x size) bits, most significant bit of each byte first.
    virtual TtcBooleanArray GetAsBooleanArray(std::int32_t count) = 0;
    virtual std::string GetAsByte64() = 0;
    virtual TtcByteArray GetAsByteArray() = 0;
    virtual std::string GetAsString() = 0;
    // CRC-32/BZIP2 of the bytes; 0 for an empty block.
    virtual std::uint32_t GetCRC() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual bool GetIsGrowable() = 0;
    virtual bool GetIsReadOnly() = 0;
    // The MD5 digest text of the bytes.
    virtual std::string GetMD5() = 0;
    // Nil for an empty block.
    virtual void* GetRawPointer() = 0;
    virtual std::int32_t GetSize() = 0;
    // Clears, then maps (Mapped: the block is a read-only view of the file while it lives) or copies the
    // file. A missing, empty or unmappable file leaves the block empty, silently.
    virtual void LoadFromFile(const std::string& fileName, bool mapped) = 0;
    // Clears, then reads the whole stream from its start.
    virtual void LoadFromStream(Rtl::TStream* stream) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    // Empties the stream, then writes the bytes.
    virtual void SaveToStream(Rtl::TStream* stream) = 0;
    virtual void SetAsBooleanArray(const TtcBooleanArray& value) = 0;
    virtual void SetAsByte64(const std::string& value) = 0;
    virtual void SetAsByteArray(const TtcByteArray& value) = 0;
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetSize(std::int32_t value) = 0;
};

// The reading subset of a block.
struct ImemReadOnly : Rtl::IInterface {
    TN_INTERFACE(ImemReadOnly, "{3247DD88-F416-D711-87A5-00105A260E60}");
    virtual Rtl::Intf<ItcMemoryBlock> Clone() = 0;
    virtual Rtl::Intf<ImemReadOnly> CloneReadOnly() = 0;
    virtual TtcBooleanArray GetAsBooleanArray(std::int32_t count) = 0;
    virtual std::string GetAsByte64() = 0;
    virtual TtcByteArray GetAsByteArray() = 0;
    virtual std::string GetAsString() = 0;
    virtual std::uint32_t GetCRC() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual std::string GetMD5() = 0;
    virtual void* GetRawPointer() = 0;
    virtual std::int32_t GetSize() = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
};

// Reaches the implementing block object (a TtcMemoryBlock) behind any of its interfaces.
struct ImemInstance : Rtl::IInterface {
    TN_INTERFACE(ImemInstance, "{FEF22F79-694C-42A9-9412-E4F309681425}");
    virtual Rtl::TObject* GetInstance() = 0;
};

class TtcMemoryBlock : public Rtl::TInterfacedObject, public ItcMemoryBlock, public ImemReadOnly, public ImemInstance {
    TN_CLASS(TtcMemoryBlock, Rtl::TInterfacedObject, ItcMemoryBlock, ImemReadOnly, ImemInstance)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr std::int32_t DefaultMinCapacity = 1024;

    TtcMemoryBlock() = default;

    void AppendByte(std::uint8_t value) override;
    void AssignData(ItcMemoryBlockData* data) override;
    void AssignMemory(const void* buffer, std::int32_t count) override;
    void Clear() override;
    Rtl::Intf<ItcMemoryBlock> Clone() override;
    Rtl::Intf<ImemReadOnly> CloneReadOnly() override;
    TtcBooleanArray GetAsBooleanArray(std::int32_t count) override;
    std::string GetAsByte64() override;
    TtcByteArray GetAsByteArray() override;
    std::string GetAsString() override;
    std::uint32_t GetCRC() override;
    bool GetIsEmpty() override { return FSize == 0; }
    bool GetIsGrowable() override;
    bool GetIsReadOnly() override { return FReadOnly; }
    std::string GetMD5() override;
    void* GetRawPointer() override;
    std::int32_t GetSize() override { return FSize; }
    void LoadFromFile(const std::string& fileName, bool mapped) override;
    void LoadFromStream(Rtl::TStream* stream) override;
    void SaveToFile(const std::string& fileName) override;
    void SaveToStream(Rtl::TStream* stream) override;
    void SetAsBooleanArray(const TtcBooleanArray& value) override;
    void SetAsByte64(const std::string& value) override;
    void SetAsByteArray(const TtcByteArray& value) override;
    void SetAsString(const std::string& value) override;
    // Grows the capacity to at least 1024 and then by doubling; new bytes are zero. 0 releases the storage.
    // Refused on a read-only block (EmemReadOnly); a negative value raises Rtl::ERangeError.
    void SetSize(std::int32_t value) override;
    // SetSize for a caller that writes every new byte before anything reads it: the new bytes are not cleared.
    void SetSizeUncleared(std::int32_t value);
    Rtl::TObject* GetInstance() override { return this; }

    // Storage size less the offset; 0 without storage.
    std::int32_t Capacity() const;
    // Room past the size is not cleared here: SetSize clears bytes as they become part of the block.
    void SetCapacity(std::int32_t value);
    std::int32_t Offset() const { return FOffset; }
    ItcMemoryBlockData* Storage() const { return FStorage.get(); }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // The bytes of the block; checks that the storage still holds them.
    const std::uint8_t* Bytes() const;

private:
    friend struct CotcMemoryBlock;
    void CheckWritable() const;
    // Gives the target heap storage of its own holding a copy of the bytes.
    void CopyInto(TtcMemoryBlock* target);
    // Gives the block heap storage of its own (offset 0) unless it already has writable, growable storage
    // at offset 0.
    void MakePrivate();
    void Resize(std::int32_t value, bool clear);

    std::int32_t FOffset = 0;
    Rtl::Intf<ItcMemoryBlockData> FStorage;
    std::int32_t FMinCapacity = DefaultMinCapacity;
    std::int32_t FSize = 0;
    bool FReadOnly = false;
};

struct CotcMemoryBlock {
    static Rtl::Intf<ItcMemoryBlock> CreateInstance();
    static Rtl::Intf<ItcMemoryBlock> CreateInstance(const std::string& data);
    static Rtl::Intf<ItcMemoryBlock> CreateInstance(ItcMemoryBlockData* data);
    // The bytes Offset .. Offset + Size - 1 of Source: a writable copy (Copy), or a read-only view sharing
    // Source's storage, which makes Source read-only too. Nil Source: EAccessViolation; a range beyond
    // Source: Rtl::ERangeError.
    static Rtl::Intf<ItcMemoryBlock> CreateInstance(ItcMemoryBlock* source, std::uint32_t offset, std::int32_t size,
                                                    bool copy);
    // The same reference, both nil or empty, or equal bytes.
    static bool IsEqual(ItcMemoryBlock* a, ItcMemoryBlock* b);
};

struct ComemReadOnly {
    static Rtl::Intf<ImemReadOnly> CreateInstance(const std::string& data);
    static bool IsEqual(ImemReadOnly* a, ImemReadOnly* b);
};

// A platform stream over a block: reads and writes at a position of its own. Read-only unless the block can
// grow, in which case it follows the block's read-only flag.
class TtcMemoryBlockStream : public Rtl::TStream {
    TN_CLASS(TtcMemoryBlockStream, Rtl::TStream)
public:
    // A nil source raises Rtl::Exception "TtcMemoryBlockStream.Create: aSource is nil.".
    explicit TtcMemoryBlockStream(ItcMemoryBlock* source);

    std::int64_t Size() override { return FBlock->GetSize(); }
    void SetSize(std::int64_t newSize) override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Not clamped: a position beyond the end reads nothing, and writing there grows the block.
    std::int64_t Seek(std::int64_t offset, int origin) override;

    // EmemReadOnly "TtcMemoryBlockStream: stream is read only." for a read-only stream.
    void CheckReadWrite();
    Rtl::Intf<ItcMemoryBlock> ExtractMemoryBlock() const { return FBlock; }
    bool ReadOnly() const { return FReadOnly; }

private:
    Rtl::Intf<ItcMemoryBlock> FBlock;
    bool FReadOnly = true;
    std::int32_t FPosition = 0;
};

} // namespace BaseRuntime
