#pragma once
// A file mapped into memory as a whole, read-only or writable (mmap of a file opened by name).

#include "foundation/util/memory/tcVirtualMemory.h"

#include <string>

namespace BaseRuntime {

struct ItcMemoryMap : ItcCustomVirtualMemory {
    TN_INTERFACE(ItcMemoryMap, "{8A466A7C-C72C-494B-9F35-2DF2A526546B}");
    virtual std::string GetFileName() = 0;
    // A new name (compared exactly) unmaps the old file and maps the new one; failures raise
    // Rtl::EInOutError and leave the map unmapped.
    virtual void SetFileName(const std::string& fileName) = 0;
};

// Keeps the name of the platform class the stored messages name.
class TtcMemoryMapWin32 : public TtcCustomVirtualMemory, public ItcMemoryMap {
    TN_CLASS(TtcMemoryMapWin32, TtcCustomVirtualMemory, ItcMemoryMap)
    TN_FORWARD_IINTERFACE(TtcCustomVirtualMemory)
public:
    explicit TtcMemoryMapWin32(bool readOnly);
    ~TtcMemoryMapWin32() override;

    void Flush() override { TtcCustomVirtualMemory::Flush(); }
    void* GetData() override { return TtcCustomVirtualMemory::GetData(); }
    bool GetIsReadOnly() override { return TtcCustomVirtualMemory::GetIsReadOnly(); }
    bool GetIsValid() override { return TtcCustomVirtualMemory::GetIsValid(); }
    std::int32_t GetSize() override { return TtcCustomVirtualMemory::GetSize(); }
    std::string GetFileName() override { return FName; }
    void SetFileName(const std::string& fileName) override;

    void CreateMapping() override;
    void DestroyMapping() override;

private:
    int FFileHandle = InvalidHandle;
};

struct CotcMemoryMap {
    // A map with the given access; a non-empty name is mapped at once.
    static Rtl::Intf<ItcMemoryMap> CreateInstance(const std::string& fileName, bool readOnly);
};

} // namespace BaseRuntime
