#pragma once
// The thread that watches, while a carousel instrument is connected, the frames it sends unasked: lid status and
// lid lock go to the temperature processor model, an overheat report into the error log (error 26).

#include "instrument/carousel/intTNExpModel.h"
#include "foundation/base/threads/QblImpThreadObjects.h"

namespace TNModel {

// The monitor is reached as a plain thread: it has no operations of its own.
using IPacketMonitorThread = BaseRuntime::IQblSafeThread;

class TPacketMonitorThread : public BaseRuntime::TQblSafeThread {
    TN_CLASS(TPacketMonitorThread, BaseRuntime::TQblSafeThread)
public:
    // Created suspended; the instrument is not counted (it owns the thread and stops it before it goes).
    explicit TPacketMonitorThread(ITNInstrument* aInstrument);
    ITNInstrument* GetInstrument() const { return FInstrument; }
    // Frames handled and frames whose decoding failed (each reported silently; the monitor goes on).
    int HandledCount() const { return FHandled.load(); }
    int FailedCount() const { return FFailed.load(); }

protected:
    void DoExecute() override;

private:
    void Handle(ITNReturnProtocol* aProtocol);
    ITNInstrument* FInstrument;
    std::atomic<int> FHandled{0};
    std::atomic<int> FFailed{0};
};

} // namespace TNModel
