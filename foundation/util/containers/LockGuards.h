#pragma once
// Scoped holds on the platform's multi-reader, exclusive-writer lock, for the locked objects of the utility
// library: the lock is released however the scope is left.

#include "platform/core/ReadWriteLock.h"

namespace BaseRuntime::detail {

class TReadGuard {
public:
    explicit TReadGuard(Core::TMultiReadExclusiveWriteSynchronizer& lock) : FLock(lock) { FLock.BeginRead(); }
    ~TReadGuard() { FLock.EndRead(); }
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;

private:
    Core::TMultiReadExclusiveWriteSynchronizer& FLock;
};

class TWriteGuard {
public:
    explicit TWriteGuard(Core::TMultiReadExclusiveWriteSynchronizer& lock) : FLock(lock) { FLock.BeginWrite(); }
    ~TWriteGuard() { FLock.EndWrite(); }
    TWriteGuard(const TWriteGuard&) = delete;
    TWriteGuard& operator=(const TWriteGuard&) = delete;

private:
    Core::TMultiReadExclusiveWriteSynchronizer& FLock;
};

} // namespace BaseRuntime::detail
