/*
 * Holds the data of commands and events as plain fields behind interfaces. A common base keeps
 * message id and parameter text; the send packet adds channel, timeout and a slot for the reply,
 * and the received packet adds the event type and is the base of the special events. A command is
 * filled, sent and then read for its reply in the same object, while a received packet is filled
 * by the factory and read by its handler. The fields have no lock, so a packet should not be
 * changed once it has been handed on.
 */
#pragma once
// The plate instrument's packets: commands carry their reply back in the packet; received packets are the
// analyzer's events (status, run events, progress, barcode reads, instrument messages). The factory makes the
// received ones.

#include "instrument/anyport/impIOPortClasses.h"
#include "instrument/plate/intVKTDevice.h"

#include <mutex>

namespace VKTModel::impVKTDataPacket {

using namespace intVKTDevice;

// Fields are written by the thread that builds a packet and read by the one that handles it after the queue's
// hand-over; a command's reply is written by the sending thread before it returns.
class TVKTDataPacket : public DeviceModel::impIOPortClasses::TDataPacket, public virtual IVKTDataPacket {
    TN_CLASS(TVKTDataPacket, DeviceModel::impIOPortClasses::TDataPacket, IVKTDataPacket)
public:
    TVKTDataPacket() = default;
    std::string GetTypeAsString() override { return "TVKTDataPacket"; }
    std::int32_t GetMsgId() override { return FMsgId; }
    std::string GetParams() override { return FParams; }
    void SetMsgId(std::int32_t value) override { FMsgId = value; }
    void SetParams(const std::string& value) override { FParams = value; }

private:
    // Id and parameters are stored only here; the interfaces are virtual bases, so these accessors
    // also serve the interfaces of the derived packets.
    std::int32_t FMsgId = 0;
    std::string FParams;
};

// A command for one channel. The device's TransmitMessage fills in channel, id, parameters and
// timeout, sends the packet and then reads the response out of this same object, so it must hold
// its own reference until then.
class TVKTSendPacket : public TVKTDataPacket, public virtual IVKTSendPacket {
    TN_CLASS(TVKTSendPacket, TVKTDataPacket, IVKTSendPacket)
public:
    TVKTSendPacket() = default;
    std::string GetTypeAsString() override { return "TVKTSendPacket"; }
    std::uint16_t GetChannelId() override { return FChannelId; }
    std::string GetResponse() override { return FResponse; }
    std::int32_t GetTimeoutSec() override { return FTimeoutSec; }
    void SetChannelId(std::uint16_t value) override { FChannelId = value; }
    void SetResponse(const std::string& value) override { FResponse = value; }
    void SetTimeoutSec(std::int32_t value) override { FTimeoutSec = value; }

private:
    std::uint16_t FChannelId = 0;
    // Empty until a reply is stored, so an empty text does not tell a missing reply from an empty
    // one.
    std::string FResponse;
    std::int32_t FTimeoutSec = 0;
};

class TVKTRecvPacket : public TVKTDataPacket, public virtual IVKTRecvPacket {
    TN_CLASS(TVKTRecvPacket, TVKTDataPacket, IVKTRecvPacket)
public:
    TVKTRecvPacket() = default;
    std::string GetTypeAsString() override { return "TVKTRecvPacket"; }
    TVKTEventType GetEventType() override { return FEventType; }
    void SetEventType(TVKTEventType value) override { FEventType = value; }

private:
    // A packet whose event type was never set counts as a status packet, whatever its class: a
    // TProgressPacket made without the factory reports hetStatus until SetEventType is called.
    TVKTEventType FEventType = hetStatus;
};

// The event number is the message id under a second name.
class TSystemEventPacket : public TVKTRecvPacket, public virtual ISystemEventPacket {
    TN_CLASS(TSystemEventPacket, TVKTRecvPacket, ISystemEventPacket)
public:
    TSystemEventPacket() = default;
    std::string GetTypeAsString() override { return "TSystemEventPacket"; }
    std::int32_t GetEventNr() override { return GetMsgId(); }
    // Writes the id itself, so after SetEventNr(7) and SetMsgId(9) the event number is 9.
    void SetEventNr(std::int32_t value) override { SetMsgId(value); }
};

// The progress id has no field of its own and is kept as the message id: CreateProgressPacket(5,
// 40, 0, text) gives GetMsgId 5 and GetProgress 40.
class TProgressPacket : public TVKTRecvPacket, public virtual IProgressPacket {
    TN_CLASS(TProgressPacket, TVKTRecvPacket, IProgressPacket)
public:
    TProgressPacket() = default;
    std::string GetTypeAsString() override { return "TProgressPacket"; }
    std::string GetDescr() override { return FDescr; }
    std::int32_t GetParameter() override { return FParameter; }
    std::int32_t GetProgress() override { return FProgress; }
    void SetDescr(const std::string& value) override { FDescr = value; }
    void SetParameter(std::int32_t value) override { FParameter = value; }
    void SetProgress(std::int32_t value) override { FProgress = value; }

private:
    std::string FDescr;
    // Stored as given, without a range check or clamping.
    std::int32_t FParameter = 0, FProgress = 0;
};

// Keeps the received packet's type text.
class TBarcodeReadPacket : public TVKTRecvPacket, public virtual IBarcodeReadPacket {
    TN_CLASS(TBarcodeReadPacket, TVKTRecvPacket, IBarcodeReadPacket)
public:
    TBarcodeReadPacket() = default;
    std::string GetBarcodeId() override { return FBarcodeId; }
    std::string GetBarcodeValue() override { return FBarcodeValue; }
    void SetBarcodeId(const std::string& value) override { FBarcodeId = value; }
    void SetBarcodeValue(const std::string& value) override { FBarcodeValue = value; }

private:
    std::string FBarcodeId, FBarcodeValue;
};

// Number and parameter text of the message sit in the base packet as message id and params. Origin
// and message type are set through a pointer to this class, as CreateInstrumentMsgPacket does.
class TInstrumentMsgPacket : public TVKTRecvPacket, public virtual IInstrumentMsgPacket {
    TN_CLASS(TInstrumentMsgPacket, TVKTRecvPacket, IInstrumentMsgPacket)
public:
    TInstrumentMsgPacket() = default;
    std::string GetTypeAsString() override { return "TInstrumentMsgPacket"; }
    std::string GetCategory() override { return FCategory; }
    std::string GetDescr() override { return FDescr; }
    TInstrumentMsgKind GetKind() override { return FKind; }
    std::int32_t GetModuleID() override { return FModuleID; }
    std::string GetModuleName() override { return FModuleName; }
    std::string GetTechnicalMsg() override { return FTechnicalMsg; }
    void SetCategory(const std::string& value) override { FCategory = value; }
    void SetDescr(const std::string& value) override { FDescr = value; }
    void SetKind(TInstrumentMsgKind value) override { FKind = value; }
    void SetModuleID(std::int32_t value) override { FModuleID = value; }
    void SetModuleName(const std::string& value) override { FModuleName = value; }
    void SetTechnicalMsg(const std::string& value) override {
        if (FTechnicalMsg != value) FTechnicalMsg = value;
    }
    TIaMessageOrigin GetOrigin() const { return FOrigin; }
    void SetOrigin(TIaMessageOrigin value) { FOrigin = value; }
    TIaMCMsgType GetMsgType() const { return FMsgType; }
    void SetMsgType(TIaMCMsgType value) { FMsgType = value; }

private:
    std::string FCategory, FDescr, FModuleName, FTechnicalMsg;
    // The factory does not set the kind, so a message keeps this value until SetKind is called.
    TInstrumentMsgKind FKind = imkTraceFutureUse0;
    std::int32_t FModuleID = 0;
    TIaMessageOrigin FOrigin = amoInstrument;
    TIaMCMsgType FMsgType = mcmException;
};

// Keeps no state of its own. The caller holds the returned reference; to reach the fields of a
// special packet it asks for the matching interface, as the device's AwaitPacket does with
// Rtl::Supports.
struct TVKTPacketFactory {
    static Rtl::Intf<IVKTRecvPacket> CreateStatusPacket();
    static Rtl::Intf<IVKTRecvPacket> CreateSystemEventPacket(std::int32_t aEventNr, const std::string& aParams);
    static Rtl::Intf<IVKTRecvPacket> CreateProgressPacket(std::int32_t aProgressId, std::int32_t aProgress,
                                                          std::int32_t aParameter, const std::string& aDescr);
    static Rtl::Intf<IVKTRecvPacket> CreateBarcodeReadPacket(const std::string& aBarcodeId,
                                                             const std::string& aBarcodeValue);
    static Rtl::Intf<IVKTRecvPacket> CreateInstrumentMsgPacket(TIaMessageOrigin aOrigin, Rtl::TDateTime aDateTime,
                                                               TIaMCMsgType aMsgType, std::int32_t aMsgId,
                                                               const std::string& aCategory, const std::string& aDescr,
                                                               const std::string& aParams, std::int32_t aModuleID);
};

} // namespace VKTModel::impVKTDataPacket
