// The boot link of the CPU38 board: many links at once, each under a handle; channel 1.

#include "instrument/boards/BoardLink.h"

#include <mutex>

using namespace Boards;

namespace {
std::mutex gOpenClose; // serialises opening (with the whole negotiation) and closing
HandleTable<LinkChannel>& Table() {
    static HandleTable<LinkChannel> table;
    return table;
}
} // namespace

TN_BOARD_EXPORT int DLL_Open(std::int32_t* handle, const char* address) {
    if (!handle) return lcInvalid;
    std::lock_guard<std::mutex> g(gOpenClose);
    if (*handle != 0 && Table().Contains(*handle)) return lcAlreadyOpen;
    std::unique_ptr<LinkChannel> link;
    if (int r = OpenLink(LinkKind::Boot, address ? address : "", 0, link)) return r;
    std::int32_t h = *handle;
    if (!Table().Insert(h, std::shared_ptr<LinkChannel>(std::move(link)))) return lcAlreadyOpen;
    *handle = h;
    return 0;
}

TN_BOARD_EXPORT void DLL_Close(std::int32_t* handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> g(gOpenClose);
    if (auto link = Table().Remove(*handle)) link->CloseTransport();
    *handle = 0;
}

TN_BOARD_EXPORT int DLL_Transaction(std::int32_t handle, std::int32_t length, const std::uint8_t* request,
                                    std::int32_t capacity, std::uint8_t* reply, std::int32_t extraMs) {
    auto link = Table().Find(handle);
    if (!link) return lcNotOpen;
    return link->Transaction(1, length, request, capacity, reply, extraMs);
}
