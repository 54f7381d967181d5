#pragma once
// Stopwatches for timing logs and instrument protocols: IStopwatch starts from zero on every Start and reports
// seconds (or milliseconds), with laps; IStopwatch2 accumulates milliseconds across stops and restarts, measures
// an inner interval beside the total, and subtracts the calibrated cost of a start/stop pair.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"

#include <cstdint>

namespace BaseRuntime {

struct IStopwatch : Rtl::IInterface {
    TN_INTERFACE(IStopwatch, "{73FEAF62-943F-4A3A-8B3E-15547F417CF7}");
    // From start to now while running, else from start to stop.
    virtual double GetElapsed() = 0;
    // The time since the previous lap mark; sets a new mark (running only).
    virtual double Lap() = 0;
    virtual bool GetRunning() = 0;
    virtual bool GetMilliseconds() = 0;
    // Stop, then Start; returns the stopped time.
    virtual double Restart() = 0;
    virtual void SetMilliseconds(bool value) = 0;
    virtual void Start() = 0;
    virtual double Stop() = 0;
    // Counter units per second.
    virtual std::int64_t GetFrequency() = 0;
};

struct IStopwatch2 : Rtl::IInterface {
    TN_INTERFACE(IStopwatch2, "{B1735A06-E066-4550-BBF7-C22B75F52BC4}");
    // Stops a running watch, then zeroes both times.
    virtual void Reset() = 0;
    // Stop, Reset, Start; returns the total before the reset.
    virtual double Restart() = 0;
    // Starts or resumes; nothing when running.
    virtual void Start() = 0;
    // Returns the interval time so far and begins a new interval; raises when the watch is stopped.
    virtual double StartInterval() = 0;
    virtual double Stop() = 0;
    virtual double MsToSeconds(double milliseconds) = 0;
    virtual double GetElapsed() = 0;
    virtual double GetIntervalElapsed() = 0;
    virtual double GetOverhead() = 0;
    virtual bool GetRunning() = 0;
    virtual double GetTicksPerMs() = 0;
};

class EStopwatchError : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EStopwatchError"; }
};

namespace QblStopwatch {
// A watch over the high-resolution counter; with fallBack, one over the millisecond timer when that counter is
// not usable.
Rtl::Intf<IStopwatch> CreateStopwatch(bool startNow, bool calibrate, bool milliseconds, bool fallBack);
// A watch over the 32-bit millisecond timer (frequency 1000).
Rtl::Intf<IStopwatch> CreateMMStopwatch(bool startNow, bool calibrate, bool milliseconds);
Rtl::Intf<IStopwatch2> CreateStopwatch2(bool startNow, bool calibrate);
} // namespace QblStopwatch

} // namespace BaseRuntime
