#pragma once
// A minimal high-resolution stopwatch in seconds over the platform's performance counter.

#include "platform/rtl/Classes.h"

#include <cstdint>

namespace BaseRuntime {

struct ItcStopWatch : Rtl::IInterface {
    TN_INTERFACE(ItcStopWatch, "{32956285-858E-D611-91A8-00105A260E60}");
    // Seconds between Start and Stop; 0 while running.
    virtual double GetElapsed() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

class TswWindows : public Rtl::TInterfacedObject, public ItcStopWatch {
    TN_CLASS(TswWindows, Rtl::TInterfacedObject, ItcStopWatch)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TswWindows();

    double GetElapsed() override;
    void Start() override;
    void Stop() override;
    bool Running() const { return FRunning; }

private:
    std::int64_t FFrequency = 0;
    bool FRunning = false;
    std::int64_t FStartCount = 0;
    std::int64_t FStopCount = 0;
};

struct CotcStopWatch {
    // Started at once when aStart is True.
    static Rtl::Intf<ItcStopWatch> CreateInstance(bool aStart);
};

} // namespace BaseRuntime
