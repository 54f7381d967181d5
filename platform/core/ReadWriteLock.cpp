#include "platform/core/ReadWriteLock.h"

#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

namespace Core {

TMultiReadExclusiveWriteSynchronizer::TRec* TMultiReadExclusiveWriteSynchronizer::Find(std::uint32_t me) {
    for (auto& [id, rec] : FThreads)
        if (id == me) return &rec;
    return nullptr;
}

const TMultiReadExclusiveWriteSynchronizer::TRec* TMultiReadExclusiveWriteSynchronizer::Find(std::uint32_t me) const {
    for (const auto& [id, rec] : FThreads)
        if (id == me) return &rec;
    return nullptr;
}

TMultiReadExclusiveWriteSynchronizer::TRec& TMultiReadExclusiveWriteSynchronizer::Own(std::uint32_t me) {
    if (TRec* rec = Find(me)) return *rec;
    return FThreads.emplace_back(me, TRec{}).second;
}

void TMultiReadExclusiveWriteSynchronizer::Drop(std::uint32_t me) {
    for (std::size_t i = 0; i < FThreads.size(); ++i)
        if (FThreads[i].first == me) {
            FThreads[i] = FThreads.back();
            FThreads.pop_back();
            return;
        }
}

bool TMultiReadExclusiveWriteSynchronizer::OthersRead(std::uint32_t me) const {
    for (const auto& [id, rec] : FThreads)
        if (id != me && rec.reads > 0) return true;
    return false;
}

// Under FLock: enters when no wait is needed.
bool TMultiReadExclusiveWriteSynchronizer::TryBeginRead(std::uint32_t me) {
    TRec* rec = Find(me);
    if (rec && (FWriter == me || rec->reads > 0)) {
        ++rec->reads;
        return true;
    }
    // A thread that waits to write reads only from a call it serves meanwhile: the writers waiting beside it, itself
    // among them, cannot go on before that call returns, so the read waits for nothing but another thread's write.
    const bool waitsToWrite = rec && rec->waits > 0;
    if (FWriter != 0 || (FWaitingWriters != 0 && !waitsToWrite)) return false;
    ++Own(me).reads;
    return true;
}

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    const std::uint32_t me = GetCurrentThreadId();
    {
        // Most reads enter at once: they need no main-loop wait scope, whose registration takes a lock of its own.
        std::lock_guard<std::mutex> g(FLock);
        if (TryBeginRead(me)) return;
    }
    detail::TMainWaitScope scope(FLock, FChanged);
    std::unique_lock<std::mutex> lk(FLock);
    detail::WaitServing(FChanged, lk, scope, [&] { return TryBeginRead(me); });
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
    const std::uint32_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(FLock);
    TRec* rec = Find(me);
    if (!rec || rec->reads == 0) throw Rtl::EThread("EndRead without BeginRead");
    if (--rec->reads > 0) return;
    if (FWriter != me) {
        if (rec->waits == 0) Drop(me);
        FChanged.notify_all();
    }
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
    const std::uint32_t me = GetCurrentThreadId();
    detail::TMainWaitScope scope(FLock, FChanged);
    std::unique_lock<std::mutex> lk(FLock);
    TRec& rec = Own(me);
    if (FWriter == me) {
        ++rec.writes;
        return true;
    }
    const std::uint64_t seen = FWriteSeq;
    // Give up the reads while waiting, or two readers asking to write would wait for each other; this wait keeps
    // them and hands them back with the write.
    const int givenUp = rec.reads;
    rec.reads = 0;
    ++rec.waits;
    ++FWaitingWriters;
    if (givenUp > 0) FChanged.notify_all();
    detail::WaitServing(FChanged, lk, scope, [&] { return FWriter == 0 && !OthersRead(me); });
    --FWaitingWriters;
    TRec& own = Own(me); // the table may have moved while the wait let go of FLock
    --own.waits;
    own.reads += givenUp;
    own.writes = 1;
    FWriter = me;
    return FWriteSeq++ == seen;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
    const std::uint32_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(FLock);
    TRec* rec = Find(me);
    if (FWriter != me || !rec || rec->writes == 0)
        throw Rtl::EThread("EndWrite by a thread that does not hold the write lock");
    if (--rec->writes > 0) return;
    FWriter = 0;
    // The reads taken before or inside the write stay.
    if (rec->reads == 0 && rec->waits == 0) Drop(me);
    FChanged.notify_all();
}

int TMultiReadExclusiveWriteSynchronizer::ReadDepth() const {
    std::lock_guard<std::mutex> g(FLock);
    const TRec* rec = Find(GetCurrentThreadId());
    return rec ? rec->reads : 0;
}

int TMultiReadExclusiveWriteSynchronizer::WriteDepth() const {
    std::lock_guard<std::mutex> g(FLock);
    const TRec* rec = Find(GetCurrentThreadId());
    return rec ? rec->writes : 0;
}

} // namespace Core
