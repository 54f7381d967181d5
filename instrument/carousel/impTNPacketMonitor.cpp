#include "instrument/carousel/impTNPacketMonitor.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNProtocolDispatch.h"

#include <cstdio>

namespace TNModel {

using Rtl::Intf;

TPacketMonitorThread::TPacketMonitorThread(ITNInstrument* aInstrument)
    : TQblSafeThread(true, "Instr Protocol"), FInstrument(aInstrument) {}

void TPacketMonitorThread::Handle(ITNReturnProtocol* aProtocol) {
    Intf<DeviceModel::IIOPortCommand> part = aProtocol->GetCommand();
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
        TProtocolReceiver*& Receiver;
        ~TReceiverGuard() { Dispatch->DestroyReceiver(Receiver); }
    } guard{dispatch.get(), receiver};
    receiver->SetProcessPending(false);
    while (!Terminated()) {
        bool timedOut = false;
        Intf<ITNReturnProtocol> frame = receiver->WaitForNextProtocol(timedOut);
        if (timedOut || !frame || Terminated()) continue;
        // One frame its decoder rejects must not end the watching of the lid and the overheat for the rest of
        // the connection: it is reported silently and the monitor goes on.
        try {
            Handle(frame.get());
            ++FHandled;
        } catch (const std::exception&) {
            ++FFailed;
            TNSilentException(std::current_exception());
        }
    }
}

} // namespace TNModel
