#pragma once
// The platform's ordinary critical section: re-entrant for the thread that holds it, every Enter paired with
// one Leave. It is a kernel mutex, so a main thread that waits to enter keeps serving calls sent to it.

#include "platform/core/Kernel.h"
#include "platform/rtl/Object.h"

namespace Core {

class TCriticalSection : public Rtl::TObject {
    TN_CLASS(TCriticalSection, Rtl::TObject)
public:
    TCriticalSection() : FMutex(CreateMutex(false)) {}
    ~TCriticalSection() override { CloseHandle(FMutex); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { WaitForSingleObject(FMutex, INFINITE); }
    void Leave() { ReleaseMutex(FMutex); }
    bool TryEnter() { return WaitForSingleObject(FMutex, 0) == WAIT_OBJECT_0; }

private:
    THandle FMutex;
};

} // namespace Core
