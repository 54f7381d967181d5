#pragma once
// The thread that watches, while a carousel instrument is connected, the frames it sends unasked: lid status and
// lid lock go to the temperature processor model, an overheat report into the error log (error 26).

#include "instrument/carousel/intTNExpModel.h"
#include "foundation/base/threads/QblDispatcherThread.h"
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

// A byte no message handler of the port took: published as a garbage article on the instrument's dispatcher
// thread, never on the port's reading thread.
class TTNGarbageEventObject : public BaseRuntime::TQblThreadEvent {
    TN_CLASS(TTNGarbageEventObject, BaseRuntime::TQblThreadEvent)
public:
    TTNGarbageEventObject(ITNInstrument* aInstrument, std::uint8_t aByte, std::string aText)
        : FInstrument(aInstrument), FByte(aByte), FText(std::move(aText)) {}
    std::uint8_t GetByte() const { return FByte; }
    const std::string& GetText() const { return FText; }
    // The article this event publishes.
    Rtl::Intf<ITNGarbageArticle> CreateArticle();

protected:
    void DoDispatchEvent() override;

private:
    Rtl::Intf<ITNInstrument> FInstrument;
    std::uint8_t FByte;
    std::string FText;
};

// What the instrument's catch-all handler does with a byte at the time (a date-time): the debug text goes to the
// debugger output and, through the instrument's dispatcher, to the subscribers; without a dispatcher only a note
// goes to the debugger output. Returns the text.
std::string HandleIOPortGarbage(ITNInstrument* aInstrument, std::uint8_t aByte, double aTime);

} // namespace TNModel
