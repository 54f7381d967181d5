#include "foundation/util/memory/tcVirtualMemoryData.h"

#include <cstring>

namespace BaseRuntime {

Rtl::Intf<ItcMemoryBlockData> TVirtualMemoryData::Clone() {
    Rtl::Intf<ItcMemoryBlockData> copy = CotcMemoryBlockData::CreateInstance();
    const std::int32_t size = GetSize();
    copy->SetSize(size);
    if (size > 0) std::memcpy(copy->GetPointer(), GetPointer(), static_cast<std::size_t>(size));
    return copy;
}

void TVirtualMemoryData::ReadData(void* dest, std::int32_t count, std::uint32_t offset) {
    if (!Usable() || count == 0) return;
    if (count < 0 || std::uint64_t(offset) + std::uint64_t(count) > std::uint64_t(GetSize()))
        throw Rtl::ERangeError(std::string(ClassName()) + ".ReadData: Attempt to read past end of buffer.");
    std::memcpy(dest, static_cast<const std::uint8_t*>(GetPointer()) + offset, static_cast<std::size_t>(count));
}

void TVirtualMemoryData::SetSize(std::int32_t count) {
    throw Rtl::Exception(std::string(ClassName()) + ".SetSize: memory is a fixed size!");
}

void TVirtualMemoryData::WriteData(const void* source, std::int32_t count, std::uint32_t offset) {
    if (GetIsReadOnly()) throw Rtl::Exception(std::string(ClassName()) + ".WriteData: memory is read only.");
    if (count == 0) return;
    if (count < 0 || std::uint64_t(offset) + std::uint64_t(count) > std::uint64_t(GetSize()))
        throw Rtl::ERangeError(std::string(ClassName()) + ".WriteData: Attempt to write past end of buffer.");
    std::memmove(static_cast<std::uint8_t*>(GetPointer()) + offset, source, static_cast<std::size_t>(count));
}

namespace tcVirtualMemoryData {

Rtl::Intf<ItcMemoryBlockData> VirtualMemoryToMemoryBlockData(ItcCustomVirtualMemory* memory) {
    return Rtl::Intf<ItcMemoryBlockData>(Rtl::New<TVirtualMemoryData>(memory));
}

} // namespace tcVirtualMemoryData
} // namespace BaseRuntime
