#pragma once
// Call stacks of exceptions: once tracking is on, every C++ throw in the process records the stack of the
// throwing thread, so that the error record reporting an unexpected exception can say where it arose.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Classes.h"

namespace Vantor4 {

struct IjclException : Rtl::IInterface {
    TN_INTERFACE(IjclException, "{5B0C2E61-7A43-4F0B-9E1D-3C8A2D71B6E4}");
    virtual bool IsTrackingActive() = 0;
    // The stack recorded for the last exception thrown in the calling thread, one text per frame ("module:
    // function", no addresses or offsets); empty when the thread has thrown nothing since tracking began.
    virtual BaseRuntime::TtcStringArray GetStackLines() = 0;
};

class TjclException : public Rtl::TInterfacedObject, public IjclException {
    TN_CLASS(TjclException, Rtl::TInterfacedObject, IjclException)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TjclException();
    bool IsTrackingActive() override;
    BaseRuntime::TtcStringArray GetStackLines() override;
};

struct CojclException {
    // A new tracker; switches process-wide exception tracking on when it is not on yet.
    static Rtl::Intf<IjclException> CreateInstance();
};

namespace tcJCLDebug {
// Forgets the calling thread's recorded stack (used when a thread starts a fresh step).
void ClearThreadStack();
}

} // namespace Vantor4
