#include "mathbridge/uMatLabMemoryMgr.h"

#include "platform/mx/mx.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace MathBridge::uMatLabMemoryMgr {

namespace {

std::atomic<bool> Installed{false};

struct TFinalizer {
    ~TFinalizer() { UninstallMatLabMemoryManager(); }
} Finalizer;

} // namespace

void* ZeroFilledAlloc(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0) return nullptr;
    if (count > std::numeric_limits<std::size_t>::max() / size) return nullptr; // the product would wrap
    return std::calloc(count, size);
}

void Release(void* block) {
    if (block) std::free(block);
}

void* Resize(void* block, std::size_t size) {
    if (!block) return Alloc(size);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

void* Alloc(std::size_t size) { return size == 0 ? nullptr : std::malloc(size); }

void InstallMatLabMemoryManager() {
    mlfSetLibraryAllocFcns(&ZeroFilledAlloc, &Release, &Resize, &Alloc);
    Installed = true;
}

void UninstallMatLabMemoryManager() {
    if (!Installed.exchange(false)) return;
    mlfSetLibraryAllocFcns(nullptr, nullptr, nullptr, nullptr);
}

bool IsMLMemoryMgrEnabled() { return Installed; }

} // namespace MathBridge::uMatLabMemoryMgr
