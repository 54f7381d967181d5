#pragma once
// The carousel line's frames (command frames to a processor, return frames from one), the command builder, the
// frame reader that assembles return frames from the port's bytes and offers them to its protocol handlers, the
// queues of frames nobody took, the switches that force faults into received frames, the comment generator of
// the command vocabulary and the photometer's text commands.

#include "instrument/carousel/intTNExpModel.h"
#include "instrument/impIOPort.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/InterfaceList.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace TNModel {

// Reports an error without a dialog through the framework's error handler (severity warning); without a running
// framework, to the debug output.
void TNSilentError(std::int32_t errorNo, const std::string& message);
void TNSilentException(std::exception_ptr e);

// ---- Frames

class TTNMsgProtocol : public DeviceModel::TIOPortCommand, public virtual ITNMsgProtocol {
    TN_CLASS(TTNMsgProtocol, DeviceModel::TIOPortCommand, ITNMsgProtocol)
    TN_FORWARD_IINTERFACE(DeviceModel::TIOPortCommand)
public:
    TTNMsgProtocol() = default;
    void AfterConstruction() override;

    void Clear() override;
    void ClearDirty() override;
    void DoCalcCommandData() override {}
    // The command byte and the data bytes of received frame bytes (ETNCommandBuilder 9162 below 4 bytes).
    void DoParseCommandData() override;
    bool GetIsDirty() override;

    TTNChecksum CalcChecksum(const std::vector<std::uint8_t>& bytes) override;
    Rtl::Intf<DeviceModel::IIOPortCommand> GetCommand() override;
    Rtl::Intf<DeviceModel::IIOPortCommand> GetProtocolData() override;
    std::string GetCommandComment() override;
    std::string GetProc() override { return StdProcNames[GetProcType()]; }
    TProcType GetProcType() override { return ptPIC; }

    // The frame's bytes as they stand, without generating.
    std::vector<std::uint8_t> RawBytes();

protected:
    // Parses a received frame whose bytes changed since the last parse.
    void ParseIfModified();
    Rtl::Intf<DeviceModel::IIOPortCommand> FCommand;
    Rtl::Intf<DeviceModel::IIOPortCommand> FProtocolData;
};

class TTNSendProtocol : public TTNMsgProtocol, public virtual ITNSendProtocol {
    TN_CLASS(TTNSendProtocol, TTNMsgProtocol, ITNSendProtocol)
    TN_FORWARD_IINTERFACE(TTNMsgProtocol)
public:
    TTNSendProtocol() = default;
    void AfterConstruction() override;
    void Clear() override;
    void DoCalcCommandData() override;
    void LogPortTransfer(DeviceModel::IIOPort*) override {}
    // ETNCommandBuilder 9163: a command frame's bytes come from its parts.
    void SetCommandData(const TIOCommandData& value) override;
    TProcType GetProcType() override;
    void SetAddress(std::uint8_t value) override;
    std::uint8_t GetAddress() override { return FAddress; }

private:
    std::uint8_t FAddress = 0;
};

class TTNReturnProtocol : public TTNMsgProtocol, public virtual ITNReturnProtocol {
    TN_CLASS(TTNReturnProtocol, TTNMsgProtocol, ITNReturnProtocol)
    TN_FORWARD_IINTERFACE(TTNMsgProtocol)
public:
    TTNReturnProtocol() = default;
    void AfterConstruction() override;
    // Generated mode only: STX, the status byte, command, data, ETX, check (range error above 255).
    void DoCalcCommandData() override;
    void LogPortTransfer(DeviceModel::IIOPort*) override {}
    TProcType GetProcType() override;

    TTNChecksum GetCheckSum() override { return FCheckSum; }
    std::int32_t GetErrorCode() override;
    TProtocolErrorType GetErrorType() override { return FErrorType; }
    bool GetIsComplete() override { return FIsComplete; }
    bool GetIsValidCheckSum() override;
    TProtocolQuality GetQuality() override;
    void IdentifyQuality(ITNErrorHandler* aErrorHandler) override;
    void SetCheckSum(TTNChecksum value) override { FCheckSum = value; }
    void SetErrorCode(std::int32_t value) override { FErrorCode = value; }
    void SetIsComplete(bool value) override { FIsComplete = value; }
    bool ValidateChecksum() override;

    // The quality as it stands (pqNotIdentified before IdentifyQuality), without raising.
    TProtocolQuality QualityAsIs() const { return FQuality; }

private:
    TTNChecksum FCheckSum = 0;
    std::int32_t FErrorCode = 0;
    TProtocolErrorType FErrorType = etNone;
    TProtocolQuality FQuality = pqNotIdentified;
    bool FIsComplete = false;
};

// The check of frame bytes: the exclusive-or of every byte after the STX, as two characters "0".."?".
TTNChecksum FrameChecksum(const std::uint8_t* bytes, std::size_t count);

class TTNCommandBuilder : public DeviceModel::TIOCommandBuilder, public virtual ITNCommandBuilder {
    TN_CLASS(TTNCommandBuilder, DeviceModel::TIOCommandBuilder, ITNCommandBuilder)
    TN_FORWARD_IINTERFACE(DeviceModel::TIOCommandBuilder)
public:
    TTNCommandBuilder() = default;
    Rtl::Intf<ITNReturnProtocol> CreateReturnProtocol() override;
    Rtl::Intf<ITNSendProtocol> CreateSendProtocol() override;
    Rtl::Intf<ITNSendProtocol> CreateSendProtocol(std::uint8_t aAddress, std::uint8_t aCommand,
                                                  const TByteList& aData) override;
    Rtl::Intf<DeviceModel::IIOPortCommand> CreateCommand() override { return TIOCommandBuilder::CreateCommand(); }
    Rtl::Intf<DeviceModel::IIOPortCommand> CreateCommand(Rtl::TClass aClass) override {
        return TIOCommandBuilder::CreateCommand(aClass);
    }
    Rtl::TClass GetCommandClass() override { return TIOCommandBuilder::GetCommandClass(); }
    void SetCommandClass(Rtl::TClass value) override { TIOCommandBuilder::SetCommandClass(value); }
};

// ---- Queues and the frame reader

class TMsgProtocolQueue : public Rtl::TInterfaceList, public IMsgProtocolQueue {
    TN_CLASS(TMsgProtocolQueue, Rtl::TInterfaceList, IMsgProtocolQueue)
    TN_FORWARD_IINTERFACE(Rtl::TInterfaceList)
public:
    TMsgProtocolQueue() = default;
    Rtl::Intf<IInterface> Get(int index) override { return TInterfaceList::Get(index); }
    int GetCapacity() override { return TInterfaceList::Capacity(); }
    int GetCount() override { return TInterfaceList::Count(); }
    void Put(int index, IInterface* item) override { TInterfaceList::Put(index, item); }
    void Clear() override { TInterfaceList::Clear(); }
    void Delete(int index) override { TInterfaceList::Delete(index); }
    void Exchange(int index1, int index2) override { TInterfaceList::Exchange(index1, index2); }
    Rtl::Intf<IInterface> First() override { return TInterfaceList::First(); }
    int IndexOf(IInterface* item) override { return TInterfaceList::IndexOf(item); }
    int Add(IInterface* item) override { return TInterfaceList::Add(item); }
    void Insert(int index, IInterface* item) override { TInterfaceList::Insert(index, item); }
    Rtl::Intf<IInterface> Last() override { return TInterfaceList::Last(); }
    int Remove(IInterface* item) override { return TInterfaceList::Remove(item); }
    void Lock() override { TInterfaceList::Lock(); }
    void Unlock() override { TInterfaceList::Unlock(); }
    void AddProtocol(ITNReturnProtocol* aProtocol) override;
    Rtl::Intf<ITNReturnProtocol> GetFirstProtocol(const TByteList& aCommands) override;
};

class TTNProtocolMsgHandler : public DeviceModel::TIOPortMessageHandler, public virtual ITNProtocolMsgHandler {
    TN_CLASS(TTNProtocolMsgHandler, DeviceModel::TIOPortMessageHandler, ITNProtocolMsgHandler)
    TN_FORWARD_IINTERFACE(DeviceModel::TIOPortMessageHandler)
public:
    TTNProtocolMsgHandler() = default;
    ~TTNProtocolMsgHandler() override;
    void AfterConstruction() override;

    // True when the first waiting byte is STX; a new frame begins then.
    bool CanHandleData(const void* data, int count) override;
    // Assertion "Did not expect to enter this method (TTNProtocolMsgHandler.GetRolledbackData)".
    void GetRolledbackData(DeviceModel::TRollbackMethod receiver) override;
    void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) override;

    void AddProtocolHandler(IProtocolHandler* aHandler) override;
    Rtl::Intf<ITNErrorHandler> GetErrorHandler() override;
    void InsertProtocolHandler(IProtocolHandler* aHandler, int aIndex) override;
    void RemoveProtocolHandler(IProtocolHandler* aHandler) override;
    // Waits until no frame is half read, at most the idle wait (10,000 ms on the family clock).
    void WaitForIdle() override;
    Rtl::Intf<IMsgProtocolQueue> GetErrorQueue() override { return FErrorQueue; }
    Rtl::Intf<IMsgProtocolQueue> GetQueue() override { return FQueue; }
    Rtl::Intf<IMsgProtocolQueue> GetUnhandledQueue() override { return FUnhandledQueue; }
    bool GetUseUnhandledQueues() override { return FUseUnhandledQueues; }
    void SetErrorHandler(ITNErrorHandler* value) override;
    void SetUseUnhandledQueues(bool value) override { FUseUnhandledQueues = value; }

    std::string GetHandlerType() override { return TIOPortMessageHandler::GetHandlerType(); }
    bool GetInstallAtEnd() override { return TIOPortMessageHandler::GetInstallAtEnd(); }
    Rtl::Intf<DeviceModel::IIOPort> GetIOPort() override { return TIOPortMessageHandler::GetIOPort(); }
    bool GetTerminated() override { return TIOPortMessageHandler::GetTerminated(); }
    void SetHandlerType(const std::string& value) override { TIOPortMessageHandler::SetHandlerType(value); }
    void SetInstallAtEnd(bool value) override { TIOPortMessageHandler::SetInstallAtEnd(value); }
    void SetIOPort(DeviceModel::IIOPort* value) override { TIOPortMessageHandler::SetIOPort(value); }

    // Whether a frame is half read (for tests and the idle wait).
    bool IsIdle();

protected:
    // Applies the fault switches, identifies the quality and offers the frame to the protocol handlers.
    void HandleProtocol(TTNReturnProtocol* aProtocol);

private:
    void SetIdle(bool value);
    std::mutex FIdleLock;
    std::condition_variable FIdleChanged;
    bool FIdle = true;
    Rtl::Intf<IInterface> FHandlersHolder;
    Rtl::TInterfaceList* FProtocolHandlers = nullptr;
    Rtl::Intf<ITNReturnProtocol> FCurrentProtocolRef;
    TTNReturnProtocol* FCurrentProtocol = nullptr;
    bool FEtxSeen = false;
    int FCheckCharCount = 0;
    std::array<std::uint8_t, 2> FCheckChars{};
    int FFrameBytes = 0;
    std::mutex FErrorHandlerLock;
    Rtl::Intf<ITNErrorHandler> FErrorHandler;
    Rtl::Intf<IMsgProtocolQueue> FQueue;
    Rtl::Intf<IMsgProtocolQueue> FUnhandledQueue;
    Rtl::Intf<IMsgProtocolQueue> FErrorQueue;
    std::atomic<bool> FUseUnhandledQueues{true};
};

// Switches that force protocol faults into the next received frames; nothing in the system sets them. The
// reader takes and resets them atomically, so a test may set them from its own thread.
extern std::atomic<std::int32_t> FORCE_PROTOCOL_ERROR;
extern std::atomic<std::uint8_t> __DebugForceError;
extern std::atomic<std::int32_t> __OTHER_PROC_ERROR;
extern std::atomic<bool> __OTHER_PROC_ERROR_SET_ERR_CODE;

// ---- Vocabulary

class TTNCmdCommentGenerator : public Rtl::TInterfacedObject, public ITNCmdCommentGenerator {
    TN_CLASS(TTNCmdCommentGenerator, Rtl::TInterfacedObject, ITNCmdCommentGenerator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTNCmdCommentGenerator() = default;
    // ETNCommandBuilder 9168 for a processor type outside the four.
    std::string GenerateComment(std::int32_t aCommand, TProcType aProcType) override;
};

enum TPhotometerCmdCode : std::uint8_t {
    pmcUnknown,
    pmcDrawingOptic,
    pmcFirmwareVersion,
    pmcElectSerialNo,
    pmcOpticSerialNo,
    pmcFinalCheckDate,
    pmcServiceDate,
    pmcEnterServiceMode,
    pmcLED,
    pmcSetChannelGain,
    pmcExitServiceMode,
    pmcReadLED,
    pmcReadGain
};

struct TPhotometerCmdRec {
    TPhotometerCmdCode Code = pmcUnknown;
    std::string Name;
    std::string Params;
    std::string Reply;
    std::string Comment;
};
using TPhotometerCmdRecArray = std::array<TPhotometerCmdRec, 13>;

class TPhotometerCmdMgr {
public:
    TPhotometerCmdMgr();
    TPhotometerCmdCode CommandCode(const std::string& aText) const;
    TPhotometerCmdCode CommandCode(std::int32_t aValue) const;
    TPhotometerCmdRec GetCommands(TPhotometerCmdCode aCode) const { return FCommands[aCode]; }
    bool IsCommand(const std::string& aText) const;
    bool IsCommand(const std::vector<std::uint8_t>& aBytes) const;
    // EPhotometerMsgRegister 9170 below 5 characters, 9169 for a register bit outside 0x0588; the number
    // parser's conversion error for register characters that are no hexadecimal number.
    void ValidateReply(const std::string& aReply) const;
    // Writes the command line and waits for the reply (5,000 ms); ETNCommandBuilder 9171 / 9172 before writing.
    // Arguments fill the command's parameters (" %d %s": a number, then a text).
    std::string WriteCommand(ITNCommandEnvironment* aCmdEnv, TPhotometerCmdCode aCode,
                             BaseRuntime::TNelkoFormatArgs aArgs = {}) const;

private:
    TPhotometerCmdRecArray FCommands;
};

// The single instances, made when the library loads.
Rtl::Intf<ITNCmdCommentGenerator> TNCmdCommentGenerator();
const TPhotometerCmdMgr& PhotometerCmdMgr();

// The name of the frame reader in the port factory.
inline constexpr const char* MH_TN_PROTOCOL = "MH_TN_PROTOCOL";

} // namespace TNModel
