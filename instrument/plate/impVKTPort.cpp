/*
 * Adapts the plate analyzer to the port and transmitter scheme. On the way out, the transmitter
 * checks a packet and passes it to the port, which runs it as a blocking analyzer command and
 * stores the reply in that same packet. On the way in, analyzer events reach the port's Handle
 * methods, which wrap them in packets and pass them to the one received-packet handler, bound by
 * the transmitter when its port changes. One mutex guards the analyzer pointer and the handlers,
 * and is released before a command is sent or a handler is called.
 */
#include "instrument/plate/impVKTPort.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Format.h"

namespace VKTModel::impVKTPort {

using impVKTDataPacket::TVKTPacketFactory;

TVKTPort::~TVKTPort() {
    // An exception leaving a destructor would end the process, so a failure while unhooking is
    // swallowed here.
    try {
        SetAnalyzer(nullptr);
    } catch (...) {
    }
}

void TVKTPort::SetAnalyzer(TVktAnalyzerLink* aAnalyzer) {
    // The lock stays held across Hook, and std::mutex is not recursive, so nothing Hook runs on
    // this thread may call GetAnalyzer or ReceivedPacket.
    std::lock_guard lock(FLock);
    if (aAnalyzer) {
        FAnalyzer = aAnalyzer;
        // The callbacks capture this as a plain pointer, so they must be cleared before the port
        // is gone; the destructor does that by passing null.
        aAnalyzer->Hook([this](TVktAnalyzerLink::TEvents& e) {
            e.OnProgress = [this](std::int32_t id, std::int32_t p, std::int32_t par, const std::string& d) {
                HandleProgressEvent(id, p, par, d);
            };
            e.OnBarcodeRead = [this](const std::string& id, const std::string& v) { HandleBarcodeReadEvent(id, v); };
            e.OnStatusChange = [this] { HandleStatusChange(); };
            e.OnSystemEvent = [this](std::int32_t nr, const std::string& params) { HandleSystemEvent(nr, params); };
        });
        return;
    }
    // Makes a second call with null harmless, such as an explicit detach followed by the
    // destructor.
    if (!FAnalyzer) return;
    FAnalyzer->Hook([](TVktAnalyzerLink::TEvents& e) {
        e.OnProgress = nullptr;
        e.OnBarcodeRead = nullptr;
        e.OnStatusChange = nullptr;
        e.OnSystemEvent = nullptr;
        e.OnErrorMessage = nullptr;
        e.OnOpAdvice = nullptr;
    });
    FAnalyzer = nullptr;
}

TVktAnalyzerLink* TVKTPort::GetAnalyzer() {
    std::lock_guard lock(FLock);
    return FAnalyzer;
}

void TVKTPort::WritePacket(IVKTSendPacket* aPacket) {
    // Takes the pointer under the lock but transmits without it, so events arriving during the
    // long wait can still be delivered.
    auto* analyzer = GetAnalyzer();
    std::string reply = "-";
    if (analyzer) {
        try {
            reply = analyzer->TransmitMessage(aPacket->GetChannelId(), aPacket->GetMsgId(), aPacket->GetParams(),
                                              TransmitTimeoutSec);
        } catch (...) {
            // A failed command is not reported by exception: the packet gets "-", the same reply
            // as when no analyzer is set. SetResponse therefore runs on both paths.
            reply = "-";
        }
    }
    aPacket->SetResponse(reply);
}

TReceivedPacketMethod TVKTPort::GetOnReceivedPacket() {
    std::lock_guard lock(FLock);
    return FOnReceivedPacket;
}

void TVKTPort::SetOnReceivedPacket(const TReceivedPacketMethod& value) {
    std::lock_guard lock(FLock);
    FOnReceivedPacket = value;
}

TVKTStatusChangedMethod TVKTPort::GetValidateStatusChanged() {
    std::lock_guard lock(FLock);
    return FValidateStatusChanged;
}

void TVKTPort::SetValidateStatusChanged(const TVKTStatusChangedMethod& value) {
    std::lock_guard lock(FLock);
    FValidateStatusChanged = value;
}

void TVKTPort::ReceivedPacket(IDataPacket* aPacket) {
    // Calls a copy of the handler taken under the lock, so the handler may itself replace or clear
    // OnReceivedPacket without deadlock.
    if (auto handler = GetOnReceivedPacket()) handler(this, aPacket);
}

// The temporary returned by the factory lasts until the full expression ends, so the packet
// outlives the handler call but no longer by this reference. The other Handle methods rely on the
// same rule.
void TVKTPort::HandleStatusChange() { ReceivedPacket(TVKTPacketFactory::CreateStatusPacket().get()); }

void TVKTPort::HandleSystemEvent(std::int32_t aEventNr, const std::string& aParams) {
    ReceivedPacket(TVKTPacketFactory::CreateSystemEventPacket(aEventNr, aParams).get());
}

void TVKTPort::HandleProgressEvent(std::int32_t aProgressId, std::int32_t aProgress, std::int32_t aParameter,
                                   const std::string& aDescr) {
    ReceivedPacket(TVKTPacketFactory::CreateProgressPacket(aProgressId, aProgress, aParameter, aDescr).get());
}

void TVKTPort::HandleBarcodeReadEvent(const std::string& aBarcodeId, const std::string& aBarcodeValue) {
    ReceivedPacket(TVKTPacketFactory::CreateBarcodeReadPacket(aBarcodeId, aBarcodeValue).get());
}

void TVKTPort::HandleErrorMessage(Rtl::IInterface*, TIaMessageOrigin aOrigin, Rtl::TDateTime aDateTime,
                                  TIaMCMsgType aMsgType, std::int32_t aErrorID, const std::string& aErrorText,
                                  const std::string& aDebugText, std::int32_t aModuleID) {
    std::string descr = aErrorText, params = aDebugText, category;
    std::int32_t id = aErrorID;
    // Connection handler errors are moved up by 10000 to keep their ids apart: error 5 goes out as
    // 10005. Other origins keep their id.
    if (aOrigin == amoConnectionHandler) {
        id = aErrorID + 10000;
    } else if (aOrigin == amoAnalyzer) {
        // For analyzer errors the texts change roles: the error text becomes the category, the
        // debug text becomes the description, and the parameters stay empty.
        descr = aDebugText;
        params.clear();
        category = aErrorText;
    }
    ReceivedPacket(TVKTPacketFactory::CreateInstrumentMsgPacket(aOrigin, aDateTime, aMsgType, id, category, descr,
                                                                params, aModuleID)
                       .get());
}

void TVKTPort::HandleOpAdvice(Rtl::IInterface*, Rtl::TDateTime aDateTime, std::int32_t aAdviceID,
                              const std::string& aAdviceMsg) {
    ReceivedPacket(TVKTPacketFactory::CreateInstrumentMsgPacket(amoInstrument, aDateTime, mcmOpAdvice, aAdviceID, {},
                                                                aAdviceMsg, {}, 0)
                       .get());
}

void TVKTPort::HandleTraceMessage(Rtl::TDateTime aDateTime, TIaMessageOrigin aOrigin, std::int32_t aChannelId,
                                  std::int32_t aMsgId, const std::string& aText) {
    // Only analyzer traces get a category, derived from channel and message id together. The text
    // travels as parameters, with the description left empty.
    const std::string category = aOrigin == amoAnalyzer ? MsgId2String(aChannelId, aMsgId) : std::string();
    ReceivedPacket(
        TVKTPacketFactory::CreateInstrumentMsgPacket(aOrigin, aDateTime, mcmTrace, aMsgId, category, {}, aText, 0)
            .get());
}

Rtl::Intf<IIOPort> TVKTPortService::CreatePort(const std::string& aName) {
    return Rtl::Intf<IIOPort>(Rtl::New<TVKTPort>(aName));
}

void RegisterPortService() {
    // This reference ends with the function, so the service lives on only through a reference held
    // by the port manager.
    Rtl::Intf<DeviceModel::intAnyPort::IPortService> service(Rtl::New<TVKTPortService>());
    DeviceModel::impIOPortClasses::PortManager()->RegisterService(VKTPortServiceName, service.get());
}

void UnregisterPortService() { DeviceModel::impIOPortClasses::PortManager()->UnregisterService(VKTPortServiceName); }

void TVKTTransmitter::DoSendPacket(IDataPacket* aPacket) {
    // The inherited send step comes first, so it has already run when one of the checks below
    // throws.
    DeviceModel::impPortTransmitter::TPortTransmitter::DoSendPacket(aPacket);
    auto port = GetPort();
    if (!port) throw BaseRuntime::EInternalError("Internal error: the Port variable was unassigned!");
    auto command = Rtl::Supports<IVKTSendPacket>(aPacket);
    if (!command)
        throw BaseRuntime::EInterfaceNotImplemented(Core::Format(
            "Internal error: the packet passed to %s.DoSendPacket did not implement IVKTPacket!", {ClassName()}));
    auto vktPort = Rtl::Supports<IVKTPort>(port);
    if (!vktPort)
        throw BaseRuntime::EInterfaceNotImplemented(
            Core::Format("The port assigned to %s did not implement the IVKTPort interface!", {ClassName()}));
    vktPort->WritePacket(command.get());
}

void TVKTTransmitter::PortChanged(IIOPort* aPrevious) {
    // The old port is detached before the new one is bound; in the reverse order, a change to the
    // same port would end with its handler cleared. A port without IVKTPort is passed over
    // silently here and is reported only by DoSendPacket.
    if (aPrevious)
        if (auto old = Rtl::Supports<IVKTPort>(aPrevious)) old->SetOnReceivedPacket(nullptr);
    if (auto port = GetPort())
        if (auto vktPort = Rtl::Supports<IVKTPort>(port))
            vktPort->SetOnReceivedPacket(TReceivedPacketMethod::Bind<&TVKTTransmitter::HandlePacketReceived>(this));
}

void TVKTTransmitter::HandlePacketReceived(IIOPort*, IDataPacket* aPacket) { ReceivePacket(aPacket); }

} // namespace VKTModel::impVKTPort
