/*
 * Builds the packets of received events: a factory method creates the fitting class, fills it,
 * stamps the event type that tells a receiver what it holds, and hands it back as an
 * IVKTRecvPacket reference. Where a setter belongs to the concrete class, a raw pointer serves
 * beside the interface reference, and only that reference keeps the object alive.
 */
#include "instrument/plate/impVKTDataPacket.h"

namespace VKTModel::impVKTDataPacket {

Rtl::Intf<IVKTRecvPacket> TVKTPacketFactory::CreateStatusPacket() {
    Rtl::Intf<IVKTRecvPacket> p(Rtl::New<TVKTRecvPacket>());
    p->SetEventType(hetStatus);
    return p;
}

Rtl::Intf<IVKTRecvPacket> TVKTPacketFactory::CreateSystemEventPacket(std::int32_t aEventNr, const std::string& aParams) {
    Rtl::Intf<IVKTRecvPacket> p(Rtl::New<TSystemEventPacket>());
    // The number goes in as the message id, which GetEventNr hands back; the device's AwaitPacket
    // matches on it.
    p->SetMsgId(aEventNr);
    p->SetParams(aParams);
    p->SetEventType(hetSystemEvent);
    return p;
}

Rtl::Intf<IVKTRecvPacket> TVKTPacketFactory::CreateProgressPacket(std::int32_t aProgressId, std::int32_t aProgress,
                                                                  std::int32_t aParameter, const std::string& aDescr) {
    auto* obj = Rtl::New<TProgressPacket>();
    // The reference takes the object before the setters run, so the object is released even if
    // copying a string throws.
    Rtl::Intf<IVKTRecvPacket> p(obj);
    obj->SetMsgId(aProgressId);
    obj->SetProgress(aProgress);
    obj->SetParameter(aParameter);
    obj->SetDescr(aDescr);
    obj->SetEventType(hetProgressEvent);
    return p;
}

Rtl::Intf<IVKTRecvPacket> TVKTPacketFactory::CreateBarcodeReadPacket(const std::string& aBarcodeId,
                                                                     const std::string& aBarcodeValue) {
    auto* obj = Rtl::New<TBarcodeReadPacket>();
    Rtl::Intf<IVKTRecvPacket> p(obj);
    obj->SetBarcodeId(aBarcodeId);
    obj->SetBarcodeValue(aBarcodeValue);
    obj->SetEventType(hetBarcodeReadEvent);
    return p;
}

Rtl::Intf<IVKTRecvPacket> TVKTPacketFactory::CreateInstrumentMsgPacket(TIaMessageOrigin aOrigin,
                                                                       Rtl::TDateTime aDateTime, TIaMCMsgType aMsgType,
                                                                       std::int32_t aMsgId, const std::string& aCategory,
                                                                       const std::string& aDescr,
                                                                       const std::string& aParams,
                                                                       std::int32_t aModuleID) {
    auto* obj = Rtl::New<TInstrumentMsgPacket>();
    Rtl::Intf<IVKTRecvPacket> p(obj);
    obj->SetOrigin(aOrigin);
    obj->SetTimestamp(aDateTime);
    obj->SetMsgType(aMsgType);
    obj->SetMsgId(aMsgId);
    obj->SetCategory(aCategory);
    obj->SetDescr(aDescr);
    obj->SetParams(aParams);
    obj->SetModuleID(aModuleID);
    // Kind, module name and technical message are not arguments here and keep the defaults of the
    // class.
    obj->SetEventType(hetInstrumentMessage);
    return p;
}

} // namespace VKTModel::impVKTDataPacket
