#pragma once
// Hands the run time's buffer allocation to the program's heap. Nothing installs it on its own.

#include <cstddef>

namespace MathBridge::uMatLabMemoryMgr {

void InstallMatLabMemoryManager();
// Gives the run time its own allocation back.
void UninstallMatLabMemoryManager();
bool IsMLMemoryMgrEnabled();

// The four functions handed over (public for their tests).
// count x size bytes filled with zeros; nothing for 0 and for a product that does not fit the address space.
void* ZeroFilledAlloc(std::size_t count, std::size_t size);
void Release(void* block);
void* Resize(void* block, std::size_t size);
void* Alloc(std::size_t size);

} // namespace MathBridge::uMatLabMemoryMgr
