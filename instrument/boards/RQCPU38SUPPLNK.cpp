// The support link of the CPU38 board: many links at once, each under a handle; channels 1 to 6 and the
// board's attention messages.

#include "instrument/boards/BoardLink.h"

#include <mutex>

using namespace Boards;

namespace {
std::mutex gOpenClose;
HandleTable<LinkChannel>& Table() {
    static HandleTable<LinkChannel> table;
    return table;
}
} // namespace

TN_BOARD_EXPORT int TMB_Open(std::int32_t* handle, const char* address, std::int32_t portOrBaud) {
    if (!handle) return lcInvalid;
    std::lock_guard<std::mutex> g(gOpenClose);
    if (*handle != 0 && Table().Contains(*handle)) return lcSuppAlreadyOpen;
    std::unique_ptr<LinkChannel> link;
    if (int r = OpenLink(LinkKind::Support, address ? address : "", portOrBaud, link)) return r;
    std::int32_t h = *handle;
    if (!Table().Insert(h, std::shared_ptr<LinkChannel>(std::move(link)))) return lcSuppAlreadyOpen;
    *handle = h;
    return 0;
}

TN_BOARD_EXPORT void TMB_Close(std::int32_t* handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> g(gOpenClose);
    if (auto link = Table().Remove(*handle)) link->CloseTransport();
    *handle = 0;
}

TN_BOARD_EXPORT int TMB_Transaction(std::int32_t handle, std::int32_t channel, std::int32_t length,
                                    const std::uint8_t* request, std::int32_t capacity, std::uint8_t* reply,
                                    std::int32_t extraMs) {
    auto link = Table().Find(handle);
    if (!link) return lcNotOpen;
    return link->Transaction(channel, length, request, capacity, reply, extraMs);
}

TN_BOARD_EXPORT int TMB_AttentionPending(std::int32_t handle, std::int32_t channel) {
    auto link = Table().Find(handle);
    return link ? link->AttentionPending(channel) : 0;
}
