#pragma once
// A named block of memory that several processes map: POSIX shared memory (shm_open and mmap). The name
// "Foo" stands for the object "/Foo"; slashes and backslashes in a name become underscores. An empty name
// makes a block shared only with child processes.
//
// The process whose Create made the object removes its name when it unmaps, as the last handle of the
// original kernel object would: processes that still map it keep their view, later Attach calls fail.

#include "foundation/util/memory/tcVirtualMemory.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct ItcSharedMemory : ItcCustomVirtualMemory {
    TN_INTERFACE(ItcSharedMemory, "{168349E8-5D8A-4BED-9F8B-BBB63ACF3CBE}");
    // Maps the block of that name, which must exist and hold at least Size bytes.
    virtual void Attach() = 0;
    // Creates the block, or opens it when it exists, and maps Size bytes of it.
    virtual void Create() = 0;
    virtual std::string GetName() = 0;
};

class TtcSharedMemory : public TtcCustomVirtualMemory, public ItcSharedMemory {
    TN_CLASS(TtcSharedMemory, TtcCustomVirtualMemory, ItcSharedMemory)
    TN_FORWARD_IINTERFACE(TtcCustomVirtualMemory)
public:
    TtcSharedMemory() = default;
    ~TtcSharedMemory() override;

    void Flush() override { TtcCustomVirtualMemory::Flush(); }
    void* GetData() override { return TtcCustomVirtualMemory::GetData(); }
    bool GetIsReadOnly() override { return TtcCustomVirtualMemory::GetIsReadOnly(); }
    bool GetIsValid() override { return TtcCustomVirtualMemory::GetIsValid(); }
    std::int32_t GetSize() override { return TtcCustomVirtualMemory::GetSize(); }
    void Attach() override;
    void Create() override { CreateMapping(); }
    std::string GetName() override { return FName; }

    // Changing either unmaps a present view first.
    void SetName(const std::string& name);
    void SetSize(std::int32_t size);

    void CreateMapping() override;
    void DestroyMapping() override;

    // The name of the system object behind a block name.
    static std::string SystemName(const std::string& name);

private:
    void MapView(int handle, const char* failText);

    bool FOwnsName = false; // this object's Create made the system object
};

struct CotcSharedMemory {
    // Nothing is mapped until Create or Attach.
    static Rtl::Intf<ItcSharedMemory> CreateInstance(const std::string& aName, std::uint32_t aSize);
};

} // namespace BaseRuntime
