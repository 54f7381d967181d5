#pragma once
// Memory block storage over virtual memory: fixed in size, writable only while the memory is valid and
// writable. It keeps the memory (and so the mapping) alive.

#include "foundation/util/memory/tcMemoryBlockData.h"
#include "foundation/util/memory/tcVirtualMemory.h"

namespace BaseRuntime {

class TVirtualMemoryData : public Rtl::TInterfacedObject, public ItcMemoryBlockData {
    TN_CLASS(TVirtualMemoryData, Rtl::TInterfacedObject, ItcMemoryBlockData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TVirtualMemoryData(ItcCustomVirtualMemory* memory) : FMemory(memory) {}

    Rtl::Intf<ItcMemoryBlockData> Clone() override;
    bool GetFixedSize() override { return true; }
    bool GetIsReadOnly() override { return !Usable() || FMemory->GetIsReadOnly(); }
    // Nil and 0 while the memory is absent or invalid.
    void* GetPointer() override { return Usable() ? FMemory->GetData() : nullptr; }
    std::int32_t GetSize() override { return Usable() ? FMemory->GetSize() : 0; }
    void ReadData(void* dest, std::int32_t count, std::uint32_t offset) override;
    // Always raises: the size of mapped memory is fixed.
    void SetSize(std::int32_t count) override;
    void WriteData(const void* source, std::int32_t count, std::uint32_t offset) override;

private:
    bool Usable() const { return FMemory && FMemory->GetIsValid(); }

    Rtl::Intf<ItcCustomVirtualMemory> FMemory;
};

namespace tcVirtualMemoryData {

Rtl::Intf<ItcMemoryBlockData> VirtualMemoryToMemoryBlockData(ItcCustomVirtualMemory* memory);

} // namespace tcVirtualMemoryData
} // namespace BaseRuntime
