// The storage of cubes: buffers of cubes no longer used are kept for the next ones. A plate's cubes are read
// again and again (a chart on every run event, an analysis on every change), and a buffer of a megabyte or two
// freed and taken back each time makes the memory manager return its pages and fault them in again.

#include "persistence/uZDCube.h"

#include <mutex>
#include <new>

namespace BaseStore::CubeStorage {

namespace {

constexpr std::size_t SmallestKept = 64 * 1024;
constexpr std::size_t MostKept = 8;
constexpr std::size_t LargestTotal = 32 * 1024 * 1024;

struct TKept {
    std::byte* Buffer;
    std::size_t Capacity;
};

struct TPool {
    std::mutex Lock;
    TKept Buffers[MostKept];
    std::size_t Count = 0;
    std::size_t Total = 0;
};

TPool& Pool() {
    static TPool* pool = new TPool; // never destroyed: cubes may be freed during the process's exit
    return *pool;
}

} // namespace

std::byte* Take(std::size_t bytes, std::size_t& capacity) {
    if (bytes >= SmallestKept) {
        TPool& pool = Pool();
        const std::lock_guard<std::mutex> guard(pool.Lock);
        std::size_t best = MostKept;
        for (std::size_t i = 0; i < pool.Count; ++i) {
            const std::size_t c = pool.Buffers[i].Capacity;
            // A buffer much larger than asked for stays for a cube of its size.
            if (c >= bytes && c / 2 <= bytes && (best == MostKept || c < pool.Buffers[best].Capacity)) best = i;
        }
        if (best != MostKept) {
            const TKept found = pool.Buffers[best];
            pool.Buffers[best] = pool.Buffers[--pool.Count];
            pool.Total -= found.Capacity;
            capacity = found.Capacity;
            return found.Buffer;
        }
    }
    auto* buffer = static_cast<std::byte*>(::operator new(bytes));
    capacity = bytes;
    return buffer;
}

void Give(std::byte* buffer, std::size_t capacity) noexcept {
    if (!buffer) return;
    if (capacity >= SmallestKept) {
        TPool& pool = Pool();
        const std::lock_guard<std::mutex> guard(pool.Lock);
        if (pool.Count < MostKept && pool.Total + capacity <= LargestTotal) {
            pool.Buffers[pool.Count++] = {buffer, capacity};
            pool.Total += capacity;
            return;
        }
    }
    ::operator delete(buffer);
}

} // namespace BaseStore::CubeStorage
