/*
 * Keeps a process-wide, mutex-guarded table that lends out 32-bit handles for payload texts, and
 * packs such a handle into the record's four data bytes, low byte first. A sender registers a text
 * and stores its handle in a record; the receiver takes the handle out and resolves it before it
 * is released.
 */
#include "instrument/anyport/ZTNetDefs.h"

#include <mutex>
#include <unordered_map>

namespace DeviceModel::ZTNetDefs {

namespace {
struct TPayloadTable {
    std::mutex Lock;
    std::uint32_t Next = 0;
    std::unordered_map<std::uint32_t, const char*> Entries;
};
TPayloadTable& Table() {
    static TPayloadTable table;
    return table;
}
} // namespace

std::uint32_t RegisterPayload(const char* aText) {
    auto& table = Table();
    std::lock_guard lock(table.Lock);
    // After 4294967295 the counter wraps to 0, which is stepped over, as is a handle still
    // registered from an earlier round.
    do {
        ++table.Next;
    } while (table.Next == 0 || table.Entries.count(table.Next) != 0);
    // Only the pointer is stored, so the caller must keep the text alive until the handle is
    // released.
    table.Entries[table.Next] = aText;
    return table.Next;
}

const char* ResolvePayload(std::uint32_t aHandle) {
    auto& table = Table();
    std::lock_guard lock(table.Lock);
    auto it = table.Entries.find(aHandle);
    return it == table.Entries.end() ? nullptr : it->second;
}

void ReleasePayload(std::uint32_t aHandle) {
    auto& table = Table();
    std::lock_guard lock(table.Lock);
    table.Entries.erase(aHandle);
}

std::uint32_t GetPayloadHandle(const TZT_PACKET& aRecord) {
    return std::uint32_t(aRecord.Data[0]) | (std::uint32_t(aRecord.Data[1]) << 8) |
           (std::uint32_t(aRecord.Data[2]) << 16) | (std::uint32_t(aRecord.Data[3]) << 24);
}

void SetPayloadHandle(TZT_PACKET& aRecord, std::uint32_t aHandle) {
    aRecord.Data[0] = std::uint8_t(aHandle);
    aRecord.Data[1] = std::uint8_t(aHandle >> 8);
    aRecord.Data[2] = std::uint8_t(aHandle >> 16);
    aRecord.Data[3] = std::uint8_t(aHandle >> 24);
}

} // namespace DeviceModel::ZTNetDefs
