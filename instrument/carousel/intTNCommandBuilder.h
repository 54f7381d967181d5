#pragma once
// The carousel line's shared vocabulary: processor types and their names and addresses, frame qualities, error
// weights, the check of a frame, the frame interfaces (command frames to a processor, return frames from one),
// the command builder, the frame reader's handler and queues, the comment generator and the error handler's
// interfaces, and the protocol exceptions.

#include "instrument/intIOPort.h"
#include "instrument/intZDInstrument.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace TNModel {

using DeviceModel::TByteSet;
using DeviceModel::TIOCommandData;
// An open list of bytes (command bytes, data bytes).
using TByteList = std::vector<std::uint8_t>;

enum TProcType : std::uint8_t { ptPIC, ptSTEP, ptTEMP, ptPHOTOMETER };
inline constexpr const char* StdProcNames[4] = {"Pic", "Step", "Temp", "Photo"};
// The address byte of the two framed processors; the PIC and the photometer have none (0).
inline constexpr std::uint8_t ProcAddresses[4] = {0, 0x53, 0x54, 0};

enum TProtocolQuality : std::uint8_t { pqNotIdentified, pqIncomplete, pqCorrupt, pqError, pqValid };

class TProtocolQualSet {
public:
    constexpr TProtocolQualSet() = default;
    constexpr TProtocolQualSet(std::initializer_list<TProtocolQuality> values) {
        for (auto v : values) FBits |= std::uint8_t(1u << v);
    }
    constexpr bool Contains(TProtocolQuality v) const { return (FBits >> v) & 1u; }
    constexpr void Include(TProtocolQuality v) { FBits |= std::uint8_t(1u << v); }
    constexpr void Exclude(TProtocolQuality v) { FBits &= std::uint8_t(~(1u << v)); }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(const TProtocolQualSet&, const TProtocolQualSet&) = default;

private:
    std::uint8_t FBits = 0;
};

enum TProtocolErrorType : std::uint8_t { etNone, etWarning, etSerious, etFatal };

// The two check characters, the first in the low byte.
using TTNChecksum = std::uint16_t;

// Protocol exceptions: raised with severity warning and their own numbers.
class ETNCommandBuilder : public DeviceModel::ECommandBuilder {
public:
    using inherited = DeviceModel::ECommandBuilder;
    using inherited::inherited;
    const char* ClassName() const override { return "ETNCommandBuilder"; }
};
class ETNCRC : public ETNCommandBuilder {
public:
    using inherited = ETNCommandBuilder;
    using inherited::inherited;
    const char* ClassName() const override { return "ETNCRC"; }
};

// Raises E with severity warning, the number and the message (formatted when arguments are given).
template <class E>
[[noreturn]] void RaiseTN(std::int32_t errorNo, const std::string& format, BaseRuntime::TNelkoFormatArgs args = {}) {
    if (args.size() == 0) throw E(format, errorNo, BaseRuntime::NelkoES_Warning);
    throw E(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Warning);
}

struct ITNErrorHandler;
struct ITNInstrumentError;
struct ITNReturnProtocol;

using TTNProtocolErrorEvent = Rtl::TMethod<void(ITNReturnProtocol* aProtocol)>;

// ---- Frames

struct ITNMsgProtocol : virtual DeviceModel::IIOPortCommand {
    TN_INTERFACE(ITNMsgProtocol, "{5B0E9C61-7A2D-4E38-9F14-3C6A8D21B7E0}");
    // The check of frame bytes that begin with STX and end with ETX (at least 3 bytes; else an assertion).
    virtual TTNChecksum CalcChecksum(const std::vector<std::uint8_t>& bytes) = 0;
    virtual Rtl::Intf<DeviceModel::IIOPortCommand> GetCommand() = 0;
    virtual Rtl::Intf<DeviceModel::IIOPortCommand> GetProtocolData() = 0;
    virtual std::string GetCommandComment() = 0;
    virtual std::string GetProc() = 0;
    virtual TProcType GetProcType() = 0;
};

struct ITNSendProtocol : virtual ITNMsgProtocol {
    TN_INTERFACE(ITNSendProtocol, "{C3D57A12-0E6B-4F9A-8B21-6D4E9F03A5C8}");
    virtual void SetAddress(std::uint8_t value) = 0;
    virtual std::uint8_t GetAddress() = 0;
};

struct ITNReturnProtocol : virtual ITNMsgProtocol {
    TN_INTERFACE(ITNReturnProtocol, "{8E14F2B7-3C5D-4A60-9D7E-2F1B0C6A49D3}");
    virtual TTNChecksum GetCheckSum() = 0;
    virtual std::int32_t GetErrorCode() = 0;
    virtual TProtocolErrorType GetErrorType() = 0;
    virtual bool GetIsComplete() = 0;
    virtual bool GetIsValidCheckSum() = 0;
    virtual TProtocolQuality GetQuality() = 0;
    virtual void IdentifyQuality(ITNErrorHandler* aErrorHandler) = 0;
    virtual void SetCheckSum(TTNChecksum value) = 0;
    virtual void SetErrorCode(std::int32_t value) = 0;
    virtual void SetIsComplete(bool value) = 0;
    virtual bool ValidateChecksum() = 0;
};

// ---- Builder, reader, queues

struct ITNCommandBuilder : virtual DeviceModel::IIOCommandBuilder {
    TN_INTERFACE(ITNCommandBuilder, "{2A7C4E91-B05F-4D3E-8C62-91E0F4B7D215}");
    virtual Rtl::Intf<ITNReturnProtocol> CreateReturnProtocol() = 0;
    virtual Rtl::Intf<ITNSendProtocol> CreateSendProtocol() = 0;
    virtual Rtl::Intf<ITNSendProtocol> CreateSendProtocol(std::uint8_t aAddress, std::uint8_t aCommand,
                                                          const TByteList& aData) = 0;
};

struct IProtocolHandler : Rtl::IInterface {
    TN_INTERFACE(IProtocolHandler, "{F1B64D08-29A3-4C7E-A5D1-7E80C3B2946F}");
    virtual void Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool& aStop) = 0;
};

// The platform's locked interface list, holding return frames in arrival order.
struct IMsgProtocolQueue : Rtl::IInterface {
    TN_INTERFACE(IMsgProtocolQueue, "{4D92A6C3-E871-4B05-B3F4-58C1E0D7A926}");
    virtual Rtl::Intf<Rtl::IInterface> Get(int index) = 0;
    virtual int GetCapacity() = 0;
    virtual int GetCount() = 0;
    virtual void Put(int index, Rtl::IInterface* item) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual Rtl::Intf<Rtl::IInterface> First() = 0;
    virtual int IndexOf(Rtl::IInterface* item) = 0;
    virtual int Add(Rtl::IInterface* item) = 0;
    virtual void Insert(int index, Rtl::IInterface* item) = 0;
    virtual Rtl::Intf<Rtl::IInterface> Last() = 0;
    virtual int Remove(Rtl::IInterface* item) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void AddProtocol(ITNReturnProtocol* aProtocol) = 0;
    // The oldest frame whose command byte is listed, taken out of the queue; none when no frame matches.
    virtual Rtl::Intf<ITNReturnProtocol> GetFirstProtocol(const TByteList& aCommands) = 0;
};

struct ITNProtocolMsgHandler : virtual DeviceModel::IIOPortMessageHandler {
    TN_INTERFACE(ITNProtocolMsgHandler, "{9C3F1E57-6B84-4A2D-B0E9-D4A72F5C1803}");
    virtual void AddProtocolHandler(IProtocolHandler* aHandler) = 0;
    virtual Rtl::Intf<ITNErrorHandler> GetErrorHandler() = 0;
    virtual void InsertProtocolHandler(IProtocolHandler* aHandler, int aIndex) = 0;
    virtual void RemoveProtocolHandler(IProtocolHandler* aHandler) = 0;
    virtual void WaitForIdle() = 0;
    virtual Rtl::Intf<IMsgProtocolQueue> GetErrorQueue() = 0;
    virtual Rtl::Intf<IMsgProtocolQueue> GetQueue() = 0;
    virtual Rtl::Intf<IMsgProtocolQueue> GetUnhandledQueue() = 0;
    virtual bool GetUseUnhandledQueues() = 0;
    virtual void SetErrorHandler(ITNErrorHandler* value) = 0;
    virtual void SetUseUnhandledQueues(bool value) = 0;
};

struct ITNCmdCommentGenerator : Rtl::IInterface {
    TN_INTERFACE(ITNCmdCommentGenerator, "{E6A0B3D4-1F57-4C89-9A2E-0B5D8C7F3164}");
    virtual std::string GenerateComment(std::int32_t aCommand, TProcType aProcType) = 0;
};

// ---- Errors

struct ITNErrorHandler : Rtl::IInterface {
    TN_INTERFACE(ITNErrorHandler, "{8DA01AF6-EDE4-4753-90A5-31AF106C6DA2}");
    virtual Rtl::Intf<ITNInstrumentError> CreateErrorObject(ITNReturnProtocol* aProtocol, BaseStore::IEMRoot* aParent) = 0;
    virtual Rtl::Intf<ITNInstrumentError> CreateErrorObject(std::int32_t aNumber, BaseStore::IEMRoot* aParent) = 0;
    virtual TByteSet GetIgnoredErrors() = 0;
    virtual std::string LookupErrorComment(std::int32_t aNumber) = 0;
    virtual TProtocolErrorType LookupErrorType(std::int32_t aNumber) = 0;
    virtual std::string LookupErrorTypeStr(std::int32_t aNumber) = 0;
};

struct ITNInstrumentError : DeviceModel::intZDInstrument::IEMInstrumentError {
    TN_INTERFACE(ITNInstrumentError, "{00EF6B40-71E3-4223-B5BA-477F4BC4DC74}");
    virtual void AssignErrorInfo(ITNErrorHandler* aHandler) = 0;
    virtual TProtocolErrorType GetErrorType() = 0;
    virtual bool GetEvaluated() = 0;
    virtual void SetEvaluated(bool value) = 0;
};

} // namespace TNModel
