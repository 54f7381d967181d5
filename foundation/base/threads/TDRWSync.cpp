/*
 * Multi-reader, single-writer lock in which four counters, changed only under FGuard, hold the
 * whole state and two semaphores merely park the threads that cannot enter. A thread that has to
 * wait counts itself as waiting, leaves the mutex and then blocks. The thread that lets it in
 * moves that count to the active side before releasing the semaphore, so a woken thread owns its
 * side at once and changes nothing.
 */
#include "foundation/base/threads/TDRWSync.h"

#include "platform/rtl/Exceptions.h"

namespace BaseRuntime {

// The two semaphores are private to the instance, so they need no names (a name would make them system-wide
// objects that every wait has to poll).
TtdReadWriteSync::TtdReadWriteSync() {
    FBlockedReaders = Core::CreateSemaphore(0, MaxWaitingReaders);
    FBlockedWriters = Core::CreateSemaphore(0, 1);
    if (!FBlockedReaders || !FBlockedWriters) {
        // Read before the handles are closed, since those calls may replace the last error.
        std::uint32_t error = Core::GetLastError();
        Core::CloseHandle(FBlockedReaders);
        Core::CloseHandle(FBlockedWriters);
        Core::RaiseLastOSError(error);
    }
}

TtdReadWriteSync::~TtdReadWriteSync() {
    Core::CloseHandle(FBlockedReaders);
    Core::CloseHandle(FBlockedWriters);
}

void TtdReadWriteSync::StartReading() {
    bool wait = false;
    bool refused = false;
    {
        std::lock_guard<std::mutex> g(FGuard);
        if (FActiveWriter || FWaitingWriters > 0) {
            // The limit equals the maximum of FBlockedReaders, so releasing all waiting readers in
            // one call always fits.
            if (FWaitingReaders >= MaxWaitingReaders)
                refused = true;
            else {
                ++FWaitingReaders;
                wait = true;
            }
        } else {
            ++FActiveReaders;
        }
    }
    if (refused) Rtl::Assert(false, "TtdReadWriteSync: maximum waiting readers reached", "TDRWSync, line 104");
    // The releasing thread has already counted this reader as active.
    if (wait) Core::WaitForSingleObject(FBlockedReaders, Core::INFINITE);
}

void TtdReadWriteSync::StartWriting() {
    bool wait = false;
    {
        std::lock_guard<std::mutex> g(FGuard);
        if (FActiveWriter || FActiveReaders > 0) {
            ++FWaitingWriters;
            wait = true;
        } else {
            FActiveWriter = true;
        }
    }
    if (wait) Core::WaitForSingleObject(FBlockedWriters, Core::INFINITE);
}

void TtdReadWriteSync::StopReading() {
    std::lock_guard<std::mutex> g(FGuard);
    // Counting below zero would let a writer in beside readers.
    if (FActiveReaders == 0) throw Rtl::EThread("TtdReadWriteSync: StopReading without StartReading");
    --FActiveReaders;
    // Ownership passes on under the mutex: FActiveWriter is already true when the mutex is freed,
    // so no newcomer can slip in ahead of the woken writer.
    if (FActiveReaders == 0 && FWaitingWriters > 0) {
        --FWaitingWriters;
        FActiveWriter = true;
        Core::ReleaseSemaphore(FBlockedWriters, 1);
    }
}

void TtdReadWriteSync::StopWriting() {
    std::lock_guard<std::mutex> g(FGuard);
    if (!FActiveWriter) throw Rtl::EThread("TtdReadWriteSync: StopWriting without StartWriting");
    FActiveWriter = false;
    // With three readers and one writer waiting, FActiveReaders becomes 3 and three units are
    // released; the writer follows at the third StopReading.
    if (FWaitingReaders > 0) {
        FActiveReaders = FWaitingReaders;
        FWaitingReaders = 0;
        Core::ReleaseSemaphore(FBlockedReaders, FActiveReaders);
    } else if (FWaitingWriters > 0) {
        --FWaitingWriters;
        FActiveWriter = true;
        Core::ReleaseSemaphore(FBlockedWriters, 1);
    }
}

int TtdReadWriteSync::ActiveReaders() const {
    std::lock_guard<std::mutex> g(FGuard);
    return FActiveReaders;
}
bool TtdReadWriteSync::ActiveWriter() const {
    std::lock_guard<std::mutex> g(FGuard);
    return FActiveWriter;
}
int TtdReadWriteSync::WaitingReaders() const {
    std::lock_guard<std::mutex> g(FGuard);
    return FWaitingReaders;
}
int TtdReadWriteSync::WaitingWriters() const {
    std::lock_guard<std::mutex> g(FGuard);
    return FWaitingWriters;
}

} // namespace BaseRuntime
