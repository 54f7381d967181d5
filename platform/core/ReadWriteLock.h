#pragma once
// A multi-reader, exclusive-writer lock that lets its holders in again:
//   - a reader may read again (nested), even while a writer waits;
//   - the writer may write again (nested) and read inside its write;
//   - a reader may ask to write: it gives up its reads while it waits (so two such readers cannot block each
//     other), gets them back with the write, and keeps them after EndWrite. BeginWrite then returns false when
//     another writer got in first, because what the reader read may have changed.
// New readers wait while a writer waits, so writers are not starved. On the main thread, waits keep running
// the calls other threads send (MainLoop.h); such a call may use the lock the main thread waits for. Its read then
// waits only for another thread's write, never behind the main thread's own pending write, and its write queues
// like any writer's: the thread that waits does not wait for itself. Ending what a thread did not begin raises
// Rtl::EThread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Core {

class TMultiReadExclusiveWriteSynchronizer {
public:
    TMultiReadExclusiveWriteSynchronizer() = default;
    TMultiReadExclusiveWriteSynchronizer(const TMultiReadExclusiveWriteSynchronizer&) = delete;
    TMultiReadExclusiveWriteSynchronizer& operator=(const TMultiReadExclusiveWriteSynchronizer&) = delete;

    void BeginRead();
    void EndRead();
    // True when no other thread held the write lock between the call and the moment it was granted.
    bool BeginWrite();
    void EndWrite();

    // The calling thread's nesting depths (for checks).
    int ReadDepth() const;
    int WriteDepth() const;

private:
    struct TRec {
        int reads = 0;  // held now; the reads a thread gave up while it waits to write are kept by that wait
        int writes = 0;
        int waits = 0;  // pending BeginWrite calls of the thread (more than one when a served call writes too)
    };
    // The calling thread's record, made when missing; valid until FLock is next let go.
    TRec& Own(std::uint32_t me);
    // The thread's record, or null; and dropping it once it holds nothing.
    TRec* Find(std::uint32_t me);
    const TRec* Find(std::uint32_t me) const;
    void Drop(std::uint32_t me);
    bool TryBeginRead(std::uint32_t me);
    // Whether a thread other than me holds reads.
    bool OthersRead(std::uint32_t me) const;

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    // Only the threads holding the lock (a few at most) have a record: a flat table is searched faster than a hash
    // map is kept, and it does not allocate for each outermost read.
    std::vector<std::pair<std::uint32_t, TRec>> FThreads;
    std::uint32_t FWriter = 0;
    int FWaitingWriters = 0;
    std::uint64_t FWriteSeq = 0;
};

} // namespace Core
