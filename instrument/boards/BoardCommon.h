#pragma once
// What every controller-board library shares: the export attribute, big-endian field access, the progress rule
// and the table of handles that callers open connections under.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The board libraries keep everything private but their exports, so that two of them loaded into one process
// (each with its own copy of the shared core) never bind to each other's internals.
#define TN_BOARD_EXPORT extern "C" __attribute__((visibility("default")))

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void PutU32(Bytes& b, std::uint32_t v) {
    PutU16(b, v >> 16);
    PutU16(b, v & 0xFFFF);
}
inline void PutU16LE(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32LE(Bytes& b, std::uint32_t v) {
    PutU16LE(b, v & 0xFFFF);
    PutU16LE(b, v >> 16);
}
inline std::uint32_t GetU16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
inline std::uint32_t GetU32(const std::uint8_t* p) { return (GetU16(p) << 16) | GetU16(p + 2); }
inline std::int32_t GetS16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }

// Per mille of a job: capped at 1000; a huge total is divided first so that the product cannot overflow.
inline int PerMille(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 1000;
    std::uint64_t p = total > 1000000 ? done / (total / 1000) : done * 1000 / total;
    return p > 1000 ? 1000 : static_cast<int>(p);
}

// Milliseconds that the library's fixed waits last: the value times TN_BOARD_WAIT_PERCENT / 100 (100 when the
// variable is absent), so that tests can run the controllers' restart waits in a fraction of the time.
int ScaledWait(int ms);
void SleepMs(int ms);

// Connections by handle value. A connection in use by an operation stays alive after it was closed until the
// operation lets it go (shared ownership stands for the use count of the entry).
template <class T>
class HandleTable {
public:
    std::shared_ptr<T> Find(std::int32_t handle) {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FMap.find(handle);
        return it == FMap.end() ? nullptr : it->second;
    }
    bool Contains(std::int32_t handle) {
        std::lock_guard<std::mutex> g(FLock);
        return FMap.count(handle) != 0;
    }
    // A zero value takes the next free value of the counter; another value is used as given. False when the
    // value is already in the table.
    bool Insert(std::int32_t& handle, std::shared_ptr<T> item) {
        std::lock_guard<std::mutex> g(FLock);
        if (handle == 0) {
            do {
                handle = FNext;
                FNext = FNext == INT32_MAX ? 1 : FNext + 1;
            } while (FMap.count(handle));
        } else if (FMap.count(handle)) {
            return false;
        }
        FMap[handle] = std::move(item);
        return true;
    }
    std::shared_ptr<T> Remove(std::int32_t handle) {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FMap.find(handle);
        if (it == FMap.end()) return nullptr;
        auto item = std::move(it->second);
        FMap.erase(it);
        return item;
    }

private:
    std::mutex FLock;
    std::map<std::int32_t, std::shared_ptr<T>> FMap;
    std::int32_t FNext = 1;
};

} // namespace Boards

#pragma GCC visibility pop
