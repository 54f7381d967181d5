#pragma once
// The storage behind memory blocks: a byte area with a size, shared by every block and view over it. Heap
// storage is one growable buffer; storage over virtual memory (tcVirtualMemoryData.h) is fixed in size.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace BaseRuntime {

struct ItcMemoryBlockData : Rtl::IInterface {
    TN_INTERFACE(ItcMemoryBlockData, "{8CE0D802-B8E0-4868-96C6-3E23D0A0F7CE}");
    // New heap storage of the same size holding a copy of the bytes.
    virtual Rtl::Intf<ItcMemoryBlockData> Clone() = 0;
    virtual bool GetFixedSize() = 0;
    virtual bool GetIsReadOnly() = 0;
    virtual void* GetPointer() = 0;
    virtual std::int32_t GetSize() = 0;
    // Copies Count bytes from byte Offset into Dest.
    virtual void ReadData(void* dest, std::int32_t count, std::uint32_t offset) = 0;
    virtual void SetSize(std::int32_t count) = 0;
    // Copies Count bytes from Source to byte Offset.
    virtual void WriteData(const void* source, std::int32_t count, std::uint32_t offset) = 0;
};

// Heap storage: neither fixed in size nor read-only. Growing keeps the leading bytes; SetSize makes the new
// ones zero, though callers may not rely on it.
class TtcMemoryBlockData : public Rtl::TInterfacedObject, public ItcMemoryBlockData {
    TN_CLASS(TtcMemoryBlockData, Rtl::TInterfacedObject, ItcMemoryBlockData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcMemoryBlockData() = default;
    explicit TtcMemoryBlockData(const std::string& data);

    Rtl::Intf<ItcMemoryBlockData> Clone() override;
    bool GetFixedSize() override { return false; }
    bool GetIsReadOnly() override { return false; }
    // Empty storage has no first byte: Rtl::ERangeError.
    void* GetPointer() override;
    std::int32_t GetSize() override { return FSize; }
    // Count 0 does nothing; a range beyond the size raises Rtl::ERangeError.
    void ReadData(void* dest, std::int32_t count, std::uint32_t offset) override;
    // A negative count raises Rtl::ERangeError.
    void SetSize(std::int32_t count) override;
    // SetSize for a caller that writes every new byte before anything reads it: the new bytes are left as the
    // allocator gives them, so growing a large buffer does not clear what is about to be overwritten.
    void SetSizeUncleared(std::int32_t count);
    void WriteData(const void* source, std::int32_t count, std::uint32_t offset) override;

private:
    void CheckRange(std::int32_t count, std::uint32_t offset, const char* operation, const char* what);
    void Resize(std::int32_t count, bool clear);

    std::unique_ptr<std::uint8_t[]> FBytes;
    std::int32_t FSize = 0;
    std::int32_t FAllocated = 0;
};

struct CotcMemoryBlockData {
    static Rtl::Intf<ItcMemoryBlockData> CreateInstance();
    static Rtl::Intf<ItcMemoryBlockData> CreateInstance(const std::string& data);
};

} // namespace BaseRuntime
