#include "platform/core/ReadWriteLock.h"

#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

namespace Core {

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    const std::uint32_t me = GetCurrentThreadId();
    detail::TMainWaitScope scope(FLock, FChanged);
    std::unique_lock<std::mutex> lk(FLock);
    TRec& rec = FThreads[me];
    if (FWriter == me || rec.reads > 0) {
        ++rec.reads;
        return;
    }
    detail::WaitServing(FChanged, lk, scope, [&] { return FWriter == 0 && FWaitingWriters == 0; });
    ++FThreads[me].reads;
    ++FReaderThreads;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
    const std::uint32_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(FLock);
    auto it = FThreads.find(me);
    if (it == FThreads.end() || it->second.reads == 0) throw Rtl::EThread("EndRead without BeginRead");
    if (--it->second.reads > 0) return;
    if (FWriter != me) {
        --FReaderThreads;
        FThreads.erase(it);
        FChanged.notify_all();
    }
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
    const std::uint32_t me = GetCurrentThreadId();
    detail::TMainWaitScope scope(FLock, FChanged);
    std::unique_lock<std::mutex> lk(FLock);
    TRec& rec = FThreads[me];
    if (FWriter == me) {
        ++rec.writes;
        return true;
    }
    const std::uint64_t seen = FWriteSeq;
    if (rec.reads > 0) {
        // Give up the reads while waiting, or two readers asking to write would wait for each other.
        --FReaderThreads;
        FChanged.notify_all();
    }
    ++FWaitingWriters;
    detail::WaitServing(FChanged, lk, scope, [&] { return FWriter == 0 && FReaderThreads == 0; });
    --FWaitingWriters;
    FWriter = me;
    FThreads[me].writes = 1;
    return FWriteSeq++ == seen;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
    const std::uint32_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(FLock);
    auto it = FThreads.find(me);
    if (FWriter != me || it == FThreads.end() || it->second.writes == 0)
        throw Rtl::EThread("EndWrite by a thread that does not hold the write lock");
    if (--it->second.writes > 0) return;
    FWriter = 0;
    if (it->second.reads > 0)
        ++FReaderThreads; // still reading: the reads taken before or inside the write stay
    else
        FThreads.erase(it);
    FChanged.notify_all();
}

int TMultiReadExclusiveWriteSynchronizer::ReadDepth() const {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FThreads.find(GetCurrentThreadId());
    return it == FThreads.end() ? 0 : it->second.reads;
}

int TMultiReadExclusiveWriteSynchronizer::WriteDepth() const {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FThreads.find(GetCurrentThreadId());
    return it == FThreads.end() ? 0 : it->second.writes;
}

} // namespace Core
