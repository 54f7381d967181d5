#pragma once
// Multi-reader, exclusive-writer locks used through one abstract interface, and our own writer-preferring
// lock over two semaphores.

#include "platform/core/Kernel.h"
#include "platform/rtl/Object.h"

#include <mutex>

namespace BaseRuntime {

// Every multi-reader lock of the system is used only through these four operations.
class TBaseMREWSync : public Rtl::TObject {
    TN_CLASS(TBaseMREWSync, Rtl::TObject)
public:
    virtual void StartReading() = 0;
    virtual void StartWriting() = 0;
    virtual void StopReading() = 0;
    virtual void StopWriting() = 0;
};

// Writers are preferred while one waits (new readers queue behind it); when a writer ends, every waiting reader
// enters together before the next writer. Not re-entrant: a thread that asks again for either side while it
// holds one may wait for itself. On the main thread, the waits keep running calls sent to it.
class TtdReadWriteSync : public TBaseMREWSync {
    TN_CLASS(TtdReadWriteSync, TBaseMREWSync)
public:
    static constexpr int MaxWaitingReaders = 127;

    TtdReadWriteSync();
    ~TtdReadWriteSync() override;

    void StartReading() override;
    void StartWriting() override;
    void StopReading() override;
    void StopWriting() override;

    // The state, for checks.
    int ActiveReaders() const;
    bool ActiveWriter() const;
    int WaitingReaders() const;
    int WaitingWriters() const;

private:
    int FActiveReaders = 0;
    bool FActiveWriter = false;
    Core::THandle FBlockedReaders = Core::NullHandle;
    Core::THandle FBlockedWriters = Core::NullHandle;
    mutable std::mutex FGuard;
    int FWaitingReaders = 0;
    int FWaitingWriters = 0;
};

} // namespace BaseRuntime
