// The storage of cubes: buffers of cubes no longer used are kept for the next ones. A plate's cubes are read
// again and again (a chart on every run event, an analysis on every change), and a buffer of a megabyte or two
// freed and taken back each time makes the memory manager return its pages and fault them in again. While a run
// adds acquisitions the cubes read again are one acquisition deeper each time: a buffer made fresh has room to
// grow by half (its pages are only touched as far as a cube uses them), and the newest buffers given back
// push the oldest out of a full pool, so the buffers kept are the ones the next, larger cubes fit in.

#include "persistence/uZDCube.h"

#include <mutex>
#include <new>

namespace BaseStore::CubeStorage {

namespace {

constexpr std::size_t SmallestKept = 64 * 1024;
constexpr std::size_t MostKept = 8;
constexpr std::size_t LargestTotal = 64 * 1024 * 1024;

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
            std::copy(pool.Buffers + best + 1, pool.Buffers + pool.Count, pool.Buffers + best); // kept in age order
            --pool.Count;
            pool.Total -= found.Capacity;
            capacity = found.Capacity;
            return found.Buffer;
        }
    }
    const std::size_t room = bytes >= SmallestKept ? bytes + bytes / 2 : bytes;
    auto* buffer = static_cast<std::byte*>(::operator new(room));
    capacity = room;
    return buffer;
}

void Give(std::byte* buffer, std::size_t capacity) noexcept {
    if (!buffer) return;
    if (capacity >= SmallestKept && capacity <= LargestTotal) {
        TPool& pool = Pool();
        const std::lock_guard<std::mutex> guard(pool.Lock);
        // The oldest buffers (the first ones) make room.
        std::size_t gone = 0, freed = 0;
        while (gone < pool.Count && (pool.Count - gone >= MostKept || pool.Total - freed + capacity > LargestTotal))
            freed += pool.Buffers[gone++].Capacity;
        for (std::size_t i = 0; i < gone; ++i) ::operator delete(pool.Buffers[i].Buffer);
        std::copy(pool.Buffers + gone, pool.Buffers + pool.Count, pool.Buffers);
        pool.Count -= gone;
        pool.Total -= freed;
        pool.Buffers[pool.Count++] = {buffer, capacity};
        pool.Total += capacity;
        return;
    }
    ::operator delete(buffer);
}

} // namespace BaseStore::CubeStorage
