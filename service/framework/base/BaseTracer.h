#pragma once
// The tracers as the framework sees them: one for the application and one for the instrument.

#include "platform/rtl/Classes.h"
#include "platform/rtl/RtlTypes.h"

#include <string>

namespace AppFrameBase {

class TTracer : public Rtl::TPersistent {
    TN_CLASS(TTracer, Rtl::TPersistent)
public:
    virtual void SetTraceFileLocation(const std::string& fileName) = 0;
    virtual void AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                               int level) = 0;

    // "TApplicationTracer" and "TInstrumentTracer", each made on its first request.
    static TTracer* GetApplicationInstance();
    static TTracer* GetInstrumentInstance();
    static void FreeApplicationInstance();
    static void FreeInstrumentInstance();
};

} // namespace AppFrameBase
