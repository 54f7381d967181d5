#pragma once
// Virtual memory: a view of bytes mapped from a file or a named shared memory block. The base keeps the
// view, its name and size and whether it is valid; descendants create the mapping.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct ItcCustomVirtualMemory : Rtl::IInterface {
    TN_INTERFACE(ItcCustomVirtualMemory, "{45AEDECF-9826-4EDF-AD98-86157B23D7BC}");
    // Writes changed pages of a writable view back to what it maps.
    virtual void Flush() = 0;
    virtual void* GetData() = 0;
    virtual bool GetIsReadOnly() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::int32_t GetSize() = 0;
};

class TtcCustomVirtualMemory : public Rtl::TInterfacedObject, public ItcCustomVirtualMemory {
    TN_CLASS(TtcCustomVirtualMemory, Rtl::TInterfacedObject, ItcCustomVirtualMemory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr int InvalidHandle = -1;

    // Descendants call DestroyMapping in their own destructors, where their part still exists.
    ~TtcCustomVirtualMemory() override;

    void Flush() override;
    void* GetData() override { return FData; }
    bool GetIsReadOnly() override { return FReadOnly; }
    bool GetIsValid() override { return FValid; }
    std::int32_t GetSize() override { return FSize; }

    virtual void CreateMapping() = 0;
    // Flushes, unmaps the view, closes the mapping handle; valid becomes False.
    virtual void DestroyMapping();

protected:
    // DestroyMapping, then Rtl::EInOutError "<class>.<method>: <text>".
    [[noreturn]] void Fail(const std::string& method, const std::string& text);
    // Takes a view made by mmap, unmapped by DestroyMapping.
    void SetView(void* data, std::size_t length) {
        FData = data;
        FViewLength = length;
    }

    void* FData = nullptr;
    std::string FName;
    std::int32_t FSize = 0;
    bool FReadOnly = false;
    bool FValid = false;
    int FMappingHandle = InvalidHandle;

private:
    std::size_t FViewLength = 0;
};

} // namespace BaseRuntime
