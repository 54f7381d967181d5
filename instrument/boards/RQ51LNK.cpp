// The link of the older CPU51 board: one link per process, no handle; one caller at a time.

#include "instrument/boards/BoardLink.h"

using namespace Boards;

namespace {
std::unique_ptr<LinkChannel>& Link() {
    static std::unique_ptr<LinkChannel> link;
    return link;
}
} // namespace

TN_BOARD_EXPORT int DLL_Open(const char* address) {
    if (Link()) return lcAlreadyOpen;
    std::unique_ptr<LinkChannel> link;
    if (int r = OpenLink(LinkKind::Cpu51, address ? address : "", 0, link)) return r;
    Link() = std::move(link);
    return 0;
}

TN_BOARD_EXPORT void DLL_Close() { Link().reset(); }

TN_BOARD_EXPORT int DLL_Transaction(std::int32_t length, const std::uint8_t* request, std::int32_t capacity,
                                    std::uint8_t* reply, std::int32_t extraMs) {
    if (!Link()) return lcNotOpen;
    return Link()->Transaction(1, length, request, capacity, reply, extraMs);
}
