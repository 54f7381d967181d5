/*
 * Turns lid and overheat frames from the instrument into model notifications and error log
 * entries, and publishes stray port bytes as articles. The monitor thread takes frames from a
 * protocol receiver one at a time and decodes them through the processor models that the PIC hands
 * out, so a frame is dropped while its model is absent. Stray bytes take another path:
 * HandleIOPortGarbage queues an event, and the dispatcher later runs it to build and publish the
 * article.
 */
#include "instrument/carousel/impTNPacketMonitor.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/DebugOutput.h"

#include <cstdio>

namespace TNModel {

using Rtl::Intf;

TPacketMonitorThread::TPacketMonitorThread(ITNInstrument* aInstrument)
    : TQblSafeThread(true, "Instr Protocol"), FInstrument(aInstrument) {}

void TPacketMonitorThread::Handle(ITNReturnProtocol* aProtocol) {
    Intf<DeviceModel::IIOPortCommand> part = aProtocol->GetCommand();
    // The switch below reads the first command byte, so a frame with no command or an empty one
    // has to leave here.
    if (!part || part->GetDataSize() == 0) return;
    const std::uint8_t command = part->GetData()[0];
    Intf<ITNPicProcessor> pic = FInstrument->GetPic();
    if (!pic) return;
    switch (command) {
    case 0x2C: {
        Intf<ITNTempProcessor> temp = pic->GetTemp();
        if (!temp) return;
        bool open = false;
        temp->DecodeLidStatusPacket(aProtocol, open);
        temp->NotifyLidIsOpen(open);
        break;
    }
    case 0x2D: {
        Intf<ITNTempProcessor> temp = pic->GetTemp();
        if (!temp) return;
        bool locked = false;
        temp->DecodeLidLockPacket(aProtocol, locked);
        temp->NotifyLidIsLocked(locked);
        break;
    }
    case 0x3A: {
        Intf<ITNStepProcessor> step = pic->GetStep();
        if (!step) return;
        bool overheated = false;
        step->DecodeOverheatPacket(aProtocol, overheated);
        // A decoded false writes nothing. For a positive frame the text carries the command in
        // decimal, so 0x3A appears as 58.
        if (overheated)
            if (Intf<ITNInstrumentErrorLog> log = FInstrument->GetErrorLog()) {
                char text[48];
                std::snprintf(text, sizeof text, "(mapped from command %d)", command);
                log->Log(26, aProtocol->GetTimestamp(), text);
            }
        break;
    }
    default: break;
    }
}

void TPacketMonitorThread::DoExecute() {
    NotifyExecuting();
    Intf<ITNProtocolDispatch> dispatch = FInstrument->GetProtocolDispatch();
    if (!dispatch) return;
    // Created registered with the dispatch; freed (and so unregistered) however the loop ends.
    TProtocolReceiver* receiver = dispatch->CreateReceiver("Instrument", 1000, FInstrument->GetMonitoredCommands(), false);
    struct TReceiverGuard {
        ITNProtocolDispatch* Dispatch;
        // This is a reference to the local pointer, so the guard works on the variable itself and
        // not on a copy.
        TProtocolReceiver*& Receiver;
        ~TReceiverGuard() { Dispatch->DestroyReceiver(Receiver); }
    } guard{dispatch.get(), receiver};
    receiver->SetProcessPending(false);
    while (!Terminated()) {
        bool timedOut = false;
        Intf<ITNReturnProtocol> frame = receiver->WaitForNextProtocol(timedOut);
        // A wait that times out comes back here so that Terminated is read again. The last test
        // drops a frame that arrived while the thread was being stopped.
        if (timedOut || !frame || Terminated()) continue;
        // One frame its decoder rejects must not end the watching of the lid and the overheat for the rest of
        // the connection: it is reported silently and the monitor goes on.
        try {
            Handle(frame.get());
            // Counts every frame Handle returns from normally, including frames with other
            // commands and those dropped for a missing processor.
            ++FHandled;
        } catch (const std::exception&) {
            // Counted once reported: whoever sees the count finds the report made.
            TNSilentException(std::current_exception());
            ++FFailed;
        }
    }
}

// ---- Garbage

Intf<ITNGarbageArticle> TTNGarbageEventObject::CreateArticle() {
    return Intf<ITNGarbageArticle>(static_cast<ITNGarbageArticle*>(Rtl::New<TTNGarbageArticle>(
        DeviceModel::intZDInstrument::AUT_INSTRUMENT, "ART_INST_GARBAGE", FInstrument.get(), FByte, FText)));
}

void TTNGarbageEventObject::DoDispatchEvent() {
    Intf<ITNGarbageArticle> article = CreateArticle();
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko())
            if (Intf<BaseRuntime::IPublisher> publisher = nelko->GetPublisher()) publisher->Publish(article.get());
}

std::string HandleIOPortGarbage(ITNInstrument* aInstrument, std::uint8_t aByte, double aTime) {
    const std::string text = GarbageText(aTime, aByte);
    Core::OutputDebugString(text);
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher = aInstrument ? aInstrument->GetDispatcher() : nullptr;
    if (dispatcher) {
        // The event holds a counted reference to the instrument and its own copy of the text, so
        // both stay valid while it waits in the queue after this call has returned.
        auto* event = Rtl::New<TTNGarbageEventObject>(aInstrument, aByte, text);
        dispatcher->AddEvent(Intf<BaseRuntime::IQblThreadEvent>(static_cast<BaseRuntime::IQblThreadEvent*>(event)).get());
    } else {
        Core::OutputDebugString("Dispatcher unassigned in HandleIOPortGarbage!");
    }
    return text;
}

} // namespace TNModel
