#include "foundation/util/memory/tcVirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace BaseRuntime {

TtcCustomVirtualMemory::~TtcCustomVirtualMemory() {
    try {
        TtcCustomVirtualMemory::DestroyMapping();
    } catch (...) {
        // A destructor must not throw; the mapping is gone either way.
    }
}

void TtcCustomVirtualMemory::Flush() {
    if (!FReadOnly && FData && FViewLength > 0) ::msync(FData, FViewLength, MS_SYNC);
}

void TtcCustomVirtualMemory::DestroyMapping() {
    Flush();
    if (FData) {
        ::munmap(FData, FViewLength);
        FData = nullptr;
        FViewLength = 0;
    }
    if (FMappingHandle != InvalidHandle) {
        ::close(FMappingHandle);
        FMappingHandle = InvalidHandle;
    }
    FValid = false;
}

void TtcCustomVirtualMemory::Fail(const std::string& method, const std::string& text) {
    DestroyMapping();
    throw Rtl::EInOutError(std::string(ClassName()) + "." + method + ": " + text);
}

} // namespace BaseRuntime
