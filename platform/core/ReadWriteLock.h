#pragma once
// A multi-reader, exclusive-writer lock that lets its holders in again:
//   - a reader may read again (nested), even while a writer waits;
//   - the writer may write again (nested) and read inside its write;
//   - a reader may ask to write: it gives up its reads while it waits (so two such readers cannot block each
//     other), gets them back with the write, and keeps them after EndWrite. BeginWrite then returns false when
//     another writer got in first, because what the reader read may have changed.
// New readers wait while a writer waits, so writers are not starved. On the main thread, waits keep running
// the calls other threads send (MainLoop.h). Ending what a thread did not begin raises Rtl::EThread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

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
        int reads = 0;
        int writes = 0;
    };
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::unordered_map<std::uint32_t, TRec> FThreads;
    std::uint32_t FWriter = 0;
    int FReaderThreads = 0; // threads holding reads, the writer not counted
    int FWaitingWriters = 0;
    std::uint64_t FWriteSeq = 0;
};

} // namespace Core
