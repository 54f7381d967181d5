/*
 * Measures time as differences of a running counter. The first family keeps seconds and converts
 * them only when a value is returned; its base class does the arithmetic and asks a derived class
 * for the counter through Now. TStopwatch2 stands apart: it keeps milliseconds and adds each run
 * to the totals of earlier ones. Both can calibrate by timing an empty Start and Stop with a zero
 * overhead, then subtract that cost from later readings. The factory functions at the end hand the
 * watches out as interfaces.
 */
#include "foundation/base/threads/QblStopwatch.h"

#include "platform/core/Kernel.h"
#include "platform/rtl/Classes.h"

namespace BaseRuntime {

namespace {

// The start/stop/lap watch; the counter is supplied by the two kinds below.
class TStopwatchBase : public Rtl::TInterfacedObject, public IStopwatch {
    TN_CLASS(TStopwatchBase, Rtl::TInterfacedObject, IStopwatch)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    double GetElapsed() override {
        // At frequency 1000 with no overhead, a start at 5000 and a reading at 5250 give 0.25
        // seconds, returned as 250 in milliseconds mode. A stopped watch skips this and returns
        // the value Stop stored.
        if (FRunning) FElapsed = static_cast<double>(Now() - FStartCount - FOverhead) / static_cast<double>(FFrequency);
        return Scaled(FElapsed);
    }
    double Lap() override {
        if (FRunning) {
            // One reading both ends this lap and starts the next, so no time is lost between them.
            // On a stopped watch, Lap returns the last lap, which Stop closed.
            std::int64_t now = Now();
            FLastLap = (static_cast<double>(now) - FLapStart - static_cast<double>(FOverhead)) /
                       static_cast<double>(FFrequency);
            FLapStart = static_cast<double>(now);
        }
        return Scaled(FLastLap);
    }
    bool GetRunning() override { return FRunning; }
    bool GetMilliseconds() override { return FMilliseconds; }
    double Restart() override {
        // On a watch that is not running, Stop returns the earlier result unchanged; it has to be
        // kept here because Start zeroes it.
        double stopped = Stop();
        Start();
        return stopped;
    }
    void SetMilliseconds(bool value) override { FMilliseconds = value; }
    void Start() override {
        FRunning = true;
        FElapsed = 0;
        FLastLap = 0;
        // Read after the other fields are cleared, so that work is not timed. Calling Start on a
        // running watch begins again from zero.
        FStartCount = Now();
        FLapStart = static_cast<double>(FStartCount);
    }
    double Stop() override {
        if (FRunning) {
            // The counter is read before any arithmetic, so the calculation is not part of the
            // measured time. A second Stop finds FRunning false and returns the same result.
            FStopCount = Now();
            FRunning = false;
            FElapsed = static_cast<double>(FStopCount - FStartCount - FOverhead) / static_cast<double>(FFrequency);
            FLastLap = (static_cast<double>(FStopCount) - FLapStart - static_cast<double>(FOverhead)) /
                       static_cast<double>(FFrequency);
        }
        return Scaled(FElapsed);
    }
    std::int64_t GetFrequency() override { return FFrequency; }

protected:
    virtual std::int64_t Now() = 0;

    // Called from the derived constructors and not from a base constructor, because calibration
    // and startNow need Now, which is still pure virtual while the base is being built.
    void Construct(std::int64_t frequency, bool startNow, bool calibrate, bool milliseconds) {
        FFrequency = frequency;
        FRunning = false;
        FMilliseconds = milliseconds;
        FOverhead = 0;
        if (calibrate) {
            Start();
            Stop();
            // Taken from the raw counts, in counter units like the values it is later subtracted
            // from.
            FOverhead = FStopCount - FStartCount;
        }
        // Clears what the calibration run left behind, so a watch that was not started reads zero.
        FElapsed = 0;
        FLastLap = 0;
        if (startNow) Start();
    }

private:
    // Since the stored values are always seconds, the unit can be switched at any time, even while
    // the watch runs.
    double Scaled(double seconds) const { return FMilliseconds ? seconds * 1000 : seconds; }

    bool FRunning = false;
    double FLapStart = 0;
    std::int64_t FStartCount = 0;
    std::int64_t FStopCount = 0;
    double FElapsed = 0;
    double FLastLap = 0;
    std::int64_t FOverhead = 0;
    std::int64_t FFrequency = 1;
    bool FMilliseconds = false;
};

class TStopwatch : public TStopwatchBase {
    TN_CLASS(TStopwatch, TStopwatchBase)
public:
    TStopwatch(bool startNow, bool calibrate, bool milliseconds) {
        std::int64_t frequency = 0;
        // The exception raised here is what lets CreateStopwatch turn to the millisecond timer.
        if (!Core::QueryPerformanceFrequency(frequency)) Core::RaiseLastOSError();
        Construct(frequency, startNow, calibrate, milliseconds);
    }

protected:
    std::int64_t Now() override {
        std::int64_t c = 0;
        Core::QueryPerformanceCounter(c);
        return c;
    }
};

class TMMStopwatch : public TStopwatchBase {
    TN_CLASS(TMMStopwatch, TStopwatchBase)
public:
    TMMStopwatch(bool startNow, bool calibrate, bool milliseconds) {
        // One count is one millisecond, so intervals shorter than that can read as zero.
        Construct(1000, startNow, calibrate, milliseconds);
    }

protected:
    std::int64_t Now() override { return Core::timeGetTime(); }
};

class TStopwatch2 : public Rtl::TInterfacedObject, public IStopwatch2 {
    TN_CLASS(TStopwatch2, Rtl::TInterfacedObject, IStopwatch2)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TStopwatch2(bool startNow, bool calibrate) {
        std::int64_t frequency = 0;
        if (!Core::QueryPerformanceFrequency(frequency)) Core::RaiseLastOSError();
        // Kept as a floating-point value so a frequency that is not a multiple of 1000 loses
        // nothing: 3579545 gives 3579.545 ticks per millisecond.
        FTicksPerMs = static_cast<double>(frequency) / 1000;
        FRunning = false;
        FOverhead = 0;
        if (calibrate) {
            Start();
            Stop();
            // FOverhead is still zero during this run, so GetElapsed returns the bare cost in
            // milliseconds; the Reset below then removes it from the totals.
            FOverhead = GetElapsed();
        }
        Reset();
        if (startNow) Start();
    }

    void Reset() override {
        // Stopping first clears FRunning, so a reset watch stays stopped until Start, which is why
        // Restart calls it explicitly.
        if (FRunning) Stop();
        FIntervalElapsed = 0;
        FTotalElapsed = 0;
        FIntervalStart = 0;
        FStartCount = 0;
    }
    double Restart() override {
        double total = Stop();
        Reset();
        Start();
        return total;
    }
    void Start() override {
        // A new start count on a running watch would drop the time since the last Start. The
        // totals are not cleared here, so runs of 30 and 20 ms add up to 50 ms, less the overhead
        // of each run.
        if (FRunning) return;
        FRunning = true;
        FStartCount = Now();
        FIntervalStart = FStartCount;
    }
    double StartInterval() override {
        if (!FRunning) throw Rtl::Exception("Can only start an interval while the watch is running!");
        double result = GetIntervalElapsed();
        // The part carried over from earlier runs is already in the result; left in place, it
        // would be counted again in the next interval. The total goes on undisturbed.
        FIntervalElapsed = 0;
        FIntervalStart = Now();
        return result;
    }
    double Stop() override {
        if (FRunning) {
            // One reading serves both sums, so total and interval end at the same moment.
            std::int64_t now = Now();
            FTotalElapsed = static_cast<double>(now - FStartCount) / FTicksPerMs + FTotalElapsed - FOverhead;
            FIntervalElapsed = static_cast<double>(now - FIntervalStart) / FTicksPerMs + FIntervalElapsed - FOverhead;
            FRunning = false;
        }
        return GetElapsed();
    }
    double MsToSeconds(double milliseconds) override { return milliseconds / 1000; }
    double GetElapsed() override {
        if (!FRunning) return FTotalElapsed;
        return static_cast<double>(Now() - FStartCount) / FTicksPerMs + FTotalElapsed - FOverhead;
    }
    double GetIntervalElapsed() override {
        if (!FRunning) return FIntervalElapsed;
        return static_cast<double>(Now() - FIntervalStart) / FTicksPerMs + FIntervalElapsed - FOverhead;
    }
    double GetOverhead() override { return FOverhead; }
    bool GetRunning() override { return FRunning; }
    double GetTicksPerMs() override { return FTicksPerMs; }

private:
    static std::int64_t Now() {
        std::int64_t c = 0;
        Core::QueryPerformanceCounter(c);
        return c;
    }

    bool FRunning = false;
    double FIntervalElapsed = 0;
    double FTotalElapsed = 0;
    std::int64_t FIntervalStart = 0;
    std::int64_t FStartCount = 0;
    double FOverhead = 0;
    double FTicksPerMs = 1;
};

} // namespace

Rtl::Intf<IStopwatch> QblStopwatch::CreateStopwatch(bool startNow, bool calibrate, bool milliseconds, bool fallBack) {
    Rtl::Intf<IStopwatch> watch;
    try {
        // The unit passed here does not matter, since SetMilliseconds below applies the caller's
        // choice to whichever watch was built.
        watch = Rtl::New<TStopwatch>(startNow, calibrate, true);
    } catch (...) {
        // Rethrows the original exception, so a caller without fallBack learns why the counter
        // could not be used.
        if (!fallBack) throw;
        watch = Rtl::New<TMMStopwatch>(startNow, calibrate, true);
    }
    watch->SetMilliseconds(milliseconds);
    return watch;
}

Rtl::Intf<IStopwatch> QblStopwatch::CreateMMStopwatch(bool startNow, bool calibrate, bool milliseconds) {
    Rtl::Intf<IStopwatch> watch = Rtl::New<TMMStopwatch>(startNow, calibrate, true);
    watch->SetMilliseconds(milliseconds);
    return watch;
}

Rtl::Intf<IStopwatch2> QblStopwatch::CreateStopwatch2(bool startNow, bool calibrate) {
    return Rtl::New<TStopwatch2>(startNow, calibrate);
}

} // namespace BaseRuntime
