/*
 * Builds command frames for the instrument's processors and turns the port's bytes back into
 * return frames. A send frame flows from its parts to bytes in DoCalcCommandData; a return frame
 * flows from bytes to parts in DoParseCommandData, and the calc type tells the shared base class
 * which direction applies. On reception CanHandleData opens a frame at an STX, ProcessData fills
 * it over as many calls as the bytes need, and HandleProtocol rates it and offers it to the
 * protocol handlers. A frame that no handler takes is reported and, if the queues are in use,
 * stored by quality. An error handler must be set before the first frame is finished, because the
 * rating raises without one.
 */
#include "instrument/carousel/impTNCommandBuilder.h"

#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/TNWait.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace TNModel {

using DeviceModel::IIOPortCommand;
using DeviceModel::TIOPortCommand;
using Rtl::Intf;

// -1 means off. Another value, cut to 8 bits, replaces the status byte of a received frame in
// HandleProtocol, which sets the switch back to -1 as it takes it.
std::atomic<std::int32_t> FORCE_PROTOCOL_ERROR{-1};
// 0 means off. 1 spoils the second check character, 2 cuts a frame after two bytes, 4 forces an
// error status and moves on to 5, and 5 rewrites the next frame with command 0x29 and returns to
// 0.
std::atomic<std::uint8_t> __DebugForceError{0};
// Used in mode 5 only, as the source of the data byte: 152 is not below 128, so the byte becomes
// 152 - 96 = 56.
std::atomic<std::int32_t> __OTHER_PROC_ERROR{152};
// When true, mode 5 also writes __OTHER_PROC_ERROR into the status byte; otherwise the frame keeps
// the status it came with.
std::atomic<bool> __OTHER_PROC_ERROR_SET_ERR_CODE{false};

void TNSilentError(std::int32_t errorNo, const std::string& message) {
    // A missing framework, instance or error handler each falls through to the debug output, so
    // the report does not depend on how far the framework has started.
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko())
            if (Intf<BaseRuntime::IErrorHandler> handler = nelko->GetErrorHandler()) {
                handler->SilentError(std::uint32_t(errorNo), BaseRuntime::NelkoES_Warning, message, 0);
                return;
            }
    Core::OutputDebugString(Core::Format("Error %d: %s", {errorNo, message}));
}

void TNSilentException(std::exception_ptr e) {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko())
            if (Intf<BaseRuntime::IErrorHandler> handler = nelko->GetErrorHandler()) {
                handler->SilentException(e, 0);
                return;
            }
    const auto text = Rtl::DescribeException(e);
    Core::OutputDebugString(text.ClassName + ": " + text.Message);
}

// Starts at index 1 to leave out the STX, but includes the ETX. The high half of the result
// becomes the first character, kept in the low byte. Example: 02 00 29 41 03 gives 00^29^41^03 =
// 6B, so the characters are 0x36 and 0x3B and the value is 0x3B36. A count of 0 or 1 yields two
// "0" characters.
TTNChecksum FrameChecksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < count; ++i) x ^= bytes[i];
    const std::uint8_t first = std::uint8_t(0x30 + (x >> 4));
    const std::uint8_t second = std::uint8_t(0x30 + (x & 0x0F));
    return TTNChecksum(first | (second << 8));
}

namespace {

Intf<IIOPortCommand> NewPlainCommand() {
    return Intf<IIOPortCommand>(static_cast<IIOPortCommand*>(Rtl::New<TIOPortCommand>()));
}

// The size test comes first because front and back must not be called on an empty vector.
bool Framed(const std::vector<std::uint8_t>& raw) { return raw.size() >= 3 && raw.front() == 0x02 && raw.back() == 0x03; }

} // namespace

// ---- TTNMsgProtocol

void TTNMsgProtocol::AfterConstruction() {
    // Clear, ClearDirty and GetIsDirty use both parts without a null check, so the parts must
    // exist before inherited code gets a chance to call them.
    FCommand = NewPlainCommand();
    FProtocolData = NewPlainCommand();
    inherited::AfterConstruction();
}

std::vector<std::uint8_t> TTNMsgProtocol::RawBytes() {
    // The buffer as it stands: a parsed frame is never generated, a generated one is read after its calculation.
    TIOCommandData data = TIOPortCommand::GetCommandData();
    // A frame without a buffer reads as empty, so callers need only test the size.
    return data ? *data : std::vector<std::uint8_t>();
}

void TTNMsgProtocol::Clear() {
    TIOPortCommand::Clear();
    FCommand->Clear();
    FProtocolData->Clear();
}

void TTNMsgProtocol::ClearDirty() {
    TIOPortCommand::ClearDirty();
    // The parts' raw-data flags must be reset along with their dirty flags: GetIsDirty counts
    // both, and a flag left set would keep the whole frame dirty.
    for (auto* part : {FCommand.get(), FProtocolData.get()}) {
        part->ClearDirty();
        part->ClearRawDataModified();
    }
}

// The parts are handed out by GetCommand and GetProtocolData and can be changed there without the
// frame being told, so their state is asked for here.
bool TTNMsgProtocol::GetIsDirty() {
    return TIOPortCommand::GetIsDirty() || FCommand->GetIsDirty() || FCommand->GetRawDataModified() ||
           FProtocolData->GetIsDirty() || FProtocolData->GetRawDataModified();
}

void TTNMsgProtocol::DoParseCommandData() {
    const auto raw = RawBytes();
    // Four bytes are STX, status, command and ETX. With fewer, the data range below would end
    // before it begins.
    if (raw.size() < 4) RaiseTN<ETNCommandBuilder>(9162, "Size of returned protocol data too small!");
    FCommand->SetAsCommandAtom(raw[2]);
    // Data is what lies between the command and the last byte: 02 00 29 41 03 gives command 0x29
    // and data 41, while a four-byte frame gives empty data.
    FProtocolData->SetCommandData(
        DeviceModel::MakeCommandArray(std::vector<std::uint8_t>(raw.begin() + 3, raw.end() - 1)));
}

void TTNMsgProtocol::ParseIfModified() {
    // In a generated frame the parts are the source, and parsing would overwrite them with older
    // bytes.
    if (GetCalcType() != DeviceModel::ctParsed) return;
    // Receivers on several threads may read the parts of one frame first: one parses, the others see its result.
    static std::mutex parseLock;
    // The mutex is shared by all frames and is not recursive. Code that runs during the parse must
    // use FCommand and FProtocolData directly, since GetCommand or GetProtocolData would try to
    // lock it again.
    std::lock_guard<std::mutex> lock(parseLock);
    if (GetRawDataModified()) ParseCommandData();
}

TTNChecksum TTNMsgProtocol::CalcChecksum(const std::vector<std::uint8_t>& bytes) {
    if (!Framed(bytes)) throw Rtl::EAssertionFailed("Frame bytes must begin with STX and end with ETX");
    return FrameChecksum(bytes.data(), bytes.size());
}

Intf<IIOPortCommand> TTNMsgProtocol::GetCommand() {
    ParseIfModified();
    return FCommand;
}

Intf<IIOPortCommand> TTNMsgProtocol::GetProtocolData() {
    ParseIfModified();
    return FProtocolData;
}

std::string TTNMsgProtocol::GetCommandComment() {
    auto command = GetCommand();
    // -1 stands for a frame without a command byte and is passed on to the comment generator as it
    // is.
    const std::int32_t code = command->GetDataSize() > 0 ? command->GetAsCommandAtom() : -1;
    return TNCmdCommentGenerator()->GenerateComment(code, GetProcType());
}

// ---- TTNSendProtocol

void TTNSendProtocol::AfterConstruction() {
    TTNMsgProtocol::AfterConstruction();
    SetCalculated(true);
    // With this type ParseIfModified returns at once, so callers can fill the command and data
    // parts of a new frame directly.
    SetCalcType(DeviceModel::ctGenerated);
}

void TTNSendProtocol::Clear() {
    TTNMsgProtocol::Clear();
    FAddress = 0;
    // The address is kept outside the base class and the two parts, so a change to it has to be
    // marked by hand, here as in SetAddress.
    SetDirty();
}

void TTNSendProtocol::DoCalcCommandData() {
    // Both parts are brought up to date before their bytes are copied into the frame.
    FCommand->Refresh();
    FProtocolData->Refresh();
    // Calls the base version to start with an empty buffer, because this class's own
    // SetCommandData raises 9163.
    TIOPortCommand::SetCommandData(std::make_shared<std::vector<std::uint8_t>>());
    Add(std::uint8_t(0x02));
    Add(FAddress);
    Add(FCommand->GetCommandData());
    Add(FProtocolData->GetCommandData());
    Add(std::uint8_t(0x03));
    // The check is taken after the ETX is added and before the check characters are, since it
    // covers everything from the address to the ETX. Example: address 41, command 29 and data 41
    // give 41^29^41^03 = 2A, so the frame goes out as 02 41 29 41 03 32 3A.
    const auto raw = RawBytes();
    const TTNChecksum check = FrameChecksum(raw.data(), raw.size());
    Add(std::uint8_t(check & 0xFF));
    Add(std::uint8_t(check >> 8));
}

void TTNSendProtocol::SetCommandData(const TIOCommandData&) {
    RaiseTN<ETNCommandBuilder>(9163, "Can't assign directly to the CommandData property of an TNSendProtocol. Assign "
                                     "data to the protocol properties instead!");
}

TProcType TTNSendProtocol::GetProcType() {
    if (FAddress == ProcAddresses[ptSTEP]) return ptSTEP;
    if (FAddress == ProcAddresses[ptTEMP]) return ptTEMP;
    // An address that matches neither the step nor the temperature processor counts as ptPIC.
    return ptPIC;
}

void TTNSendProtocol::SetAddress(std::uint8_t value) {
    if (value == FAddress) return;
    FAddress = value;
    SetDirty();
}

// ---- TTNReturnProtocol

void TTNReturnProtocol::AfterConstruction() {
    TTNMsgProtocol::AfterConstruction();
    SetCalculated(true);
    SetCalcType(DeviceModel::ctParsed);
}

void TTNReturnProtocol::DoCalcCommandData() {
    // The code is stored as 32 bits but sent as one byte; without the test 256 would wrap to 0 and
    // read as a status without error.
    if (FErrorCode < 0 || FErrorCode > 255) throw Rtl::ERangeError("Range check error");
    FCommand->Refresh();
    FProtocolData->Refresh();
    TIOPortCommand::SetCommandData(std::make_shared<std::vector<std::uint8_t>>());
    Add(std::uint8_t(0x02));
    Add(std::uint8_t(FErrorCode));
    Add(FCommand->GetCommandData());
    Add(FProtocolData->GetCommandData());
    Add(std::uint8_t(0x03));
    const auto raw = RawBytes();
    // Unlike in a send frame, the check stays out of the buffer. The buffer must end with the ETX,
    // or GetIsValidCheckSum would reject the frame.
    FCheckSum = FrameChecksum(raw.data(), raw.size());
}

std::int32_t TTNReturnProtocol::GetErrorCode() {
    // A generated frame returns the code that was set. A parsed one takes it from the status byte
    // on each call and overwrites whatever SetErrorCode stored.
    if (GetCalcType() != DeviceModel::ctParsed) return FErrorCode;
    const auto raw = RawBytes();
    if (raw.size() < 2) RaiseTN<ETNCommandBuilder>(9164, "Size of returned protocol data too small!");
    FErrorCode = raw[1];
    return FErrorCode;
}

TProcType TTNReturnProtocol::GetProcType() {
    std::int32_t status;
    if (GetCalcType() == DeviceModel::ctParsed) {
        const auto raw = RawBytes();
        // A frame cut right after its STX holds no status byte; it counts as the step processor's.
        status = raw.size() >= 2 ? raw[1] : 0;
    } else {
        status = FErrorCode;
    }
    // The top bit of the status tells the sender: 0x00 to 0x7F come from the step processor, 0x80
    // to 0xFF from the temperature processor.
    return status < 0x80 ? ptSTEP : ptTEMP;
}

bool TTNReturnProtocol::GetIsValidCheckSum() {
    const auto raw = RawBytes();
    // STX and ETX alone (or less) have nothing to check: such a frame is not valid.
    if (!Framed(raw) || raw.size() < 4) return false;
    return FrameChecksum(raw.data(), raw.size()) == FCheckSum;
}

bool TTNReturnProtocol::ValidateChecksum() {
    // Failure is reported only by raising, so the method never returns false.
    if (!GetIsValidCheckSum()) RaiseTN<ETNCRC>(9167, "Invalid checksum on returned protocol.");
    return true;
}

TProtocolQuality TTNReturnProtocol::GetQuality() {
    if (FQuality == pqNotIdentified)
        RaiseTN<ETNCommandBuilder>(9165, "Internal error: the IdentifyQuality method has not been called yet!");
    return FQuality;
}

void TTNReturnProtocol::IdentifyQuality(ITNErrorHandler* aErrorHandler) {
    if (!aErrorHandler)
        RaiseTN<ETNCommandBuilder>(9166, "Internal error: called IdentifyQuality with unassigned error handler!");
    const bool hasStatus = RawBytes().size() >= 2;
    // The order matters: a cut frame has no usable check, and a status byte means nothing until
    // the check has passed.
    if (!FIsComplete) {
        FQuality = pqIncomplete;
    } else if (!GetIsValidCheckSum()) {
        FQuality = pqCorrupt;
    } else {
        const std::int32_t code = GetErrorCode();
        // 0x00 and 0x80 are the "no error" status of the two processors. Another code still counts
        // as valid if the error handler lists it as ignored.
        if (code == 0x00 || code == 0x80)
            FQuality = pqValid;
        else if (code >= 0 && code <= 255 && aErrorHandler->GetIgnoredErrors().Contains(std::uint8_t(code)))
            FQuality = pqValid;
        else
            FQuality = pqError;
    }
    // The type is looked up whatever the quality, so an ignored error or a corrupt frame can still
    // carry one. Frames under two bytes get etNone, because GetErrorCode would raise 9164.
    FErrorType = hasStatus ? aErrorHandler->LookupErrorType(GetErrorCode()) : etNone;
}

// ---- TTNCommandBuilder

Intf<ITNReturnProtocol> TTNCommandBuilder::CreateReturnProtocol() {
    return Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
}

Intf<ITNSendProtocol> TTNCommandBuilder::CreateSendProtocol() {
    return Intf<ITNSendProtocol>(static_cast<ITNSendProtocol*>(Rtl::New<TTNSendProtocol>()));
}

Intf<ITNSendProtocol> TTNCommandBuilder::CreateSendProtocol(std::uint8_t aAddress, std::uint8_t aCommand,
                                                            const TByteList& aData) {
    auto frame = CreateSendProtocol();
    // Address, command and data go in as parts; the framing and the check are added later by
    // DoCalcCommandData.
    frame->SetAddress(aAddress);
    frame->GetCommand()->Add(aCommand);
    if (!aData.empty()) frame->GetProtocolData()->Add(aData.data(), int(aData.size()));
    return frame;
}

// ---- TMsgProtocolQueue

void TMsgProtocolQueue::AddProtocol(ITNReturnProtocol* aProtocol) { Add(aProtocol); }

// Removes and returns the frame nearest the front whose command is in aCommands, or returns null.
// Frames passed over keep their place.
Intf<ITNReturnProtocol> TMsgProtocolQueue::GetFirstProtocol(const TByteList& aCommands) {
    // The lock spans both search and removal, so the index stays right and two callers cannot take
    // the same frame. GetCommand can raise while parsing, hence the release in a destructor.
    Lock();
    struct TUnlock {
        TMsgProtocolQueue* Q;
        ~TUnlock() { Q->Unlock(); }
    } unlock{this};
    for (int i = 0; i < Count(); ++i) {
        auto frame = Rtl::Supports<ITNReturnProtocol>(TInterfaceList::Get(i));
        if (!frame) continue;
        auto command = frame->GetCommand();
        if (command->GetDataSize() == 0) continue;
        const std::uint8_t code = command->GetAsCommandAtom();
        for (auto c : aCommands)
            if (c == code) {
                // The local reference keeps the frame alive once the list has dropped its own.
                TInterfaceList::Delete(i);
                return frame;
            }
    }
    return nullptr;
}

// ---- TTNProtocolMsgHandler

void TTNProtocolMsgHandler::AfterConstruction() {
    FProtocolHandlers = Rtl::New<Rtl::TInterfaceList>();
    // Held through its counted base: the list's class declares no interface of its own, so asking its tables for
    // one finds nothing and the list would never be freed.
    FHandlersHolder = static_cast<IInterface*>(FProtocolHandlers);
    auto makeQueue = [] { return Intf<IMsgProtocolQueue>(static_cast<IMsgProtocolQueue*>(Rtl::New<TMsgProtocolQueue>())); };
    FQueue = makeQueue();
    FUnhandledQueue = makeQueue();
    FErrorQueue = makeQueue();
    inherited::AfterConstruction();
}

TTNProtocolMsgHandler::~TTNProtocolMsgHandler() = default;

bool TTNProtocolMsgHandler::IsIdle() {
    std::lock_guard<std::mutex> lock(FIdleLock);
    return FIdle;
}

void TTNProtocolMsgHandler::SetIdle(bool value) {
    {
        // The flag changes under the lock so that a waiter cannot miss the change between testing
        // it and going to sleep.
        std::lock_guard<std::mutex> lock(FIdleLock);
        FIdle = value;
    }
    FIdleChanged.notify_all();
}

bool TTNProtocolMsgHandler::CanHandleData(const void* data, int count) {
    // Only looks at the STX and does not consume it; ProcessData receives it again as the first
    // byte of the frame.
    if (count < 1 || static_cast<const std::uint8_t*>(data)[0] != 0x02) return false;
    SetIdle(false);
    FCurrentProtocolRef = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    // The plain pointer reaches class methods that the interface lacks. FCurrentProtocolRef owns
    // the frame, so the two must be set and cleared together.
    FCurrentProtocol = dynamic_cast<TTNReturnProtocol*>(FCurrentProtocolRef.get());
    FCurrentProtocol->UpdateTickCount();
    FCurrentProtocol->SetTimestamp(BaseRuntime::NelkoNow());
    FEtxSeen = false;
    FCheckCharCount = 0;
    FCheckChars = {0, 0};
    FFrameBytes = 0;
    return true;
}

void TTNProtocolMsgHandler::GetRolledbackData(DeviceModel::TRollbackMethod) {
    // ProcessData sets rollback to false on every path, so no bytes are ever offered back.
    throw Rtl::EAssertionFailed("Did not expect to enter this method (TTNProtocolMsgHandler.GetRolledbackData)");
}

// Keeps its progress in the fields, so a frame may arrive in pieces of any size. used reports the
// bytes consumed, and done is set once the frame is finished, whether whole or cut short.
void TTNProtocolMsgHandler::ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) {
    done = false;
    rollback = false;
    used = 0;
    if (!FCurrentProtocol) {
        // Offered bytes without a frame begun: take nothing and finish, so that another handler gets them.
        done = true;
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    bool restart = false;
    if (!FEtxSeen) {
        int taken = 0;
        while (used < count) {
            const std::uint8_t b = p[used];
            // An STX inside a frame means the rest of that frame was lost. It is left unconsumed
            // so that it can open the next frame, and the current one is passed on as incomplete.
            if (b == 0x02 && FFrameBytes + taken > 0) {
                restart = true;
                break;
            }
            ++used;
            ++taken;
            if (b == 0x03) {
                FEtxSeen = true;
                break;
            }
            // taken counts the bytes of this call only, so the forced cut needs the first two
            // bytes to arrive together.
            if (taken == 2 && __DebugForceError.load() == 2) {
                std::uint8_t two = 2;
                if (__DebugForceError.compare_exchange_strong(two, 0)) {
                    restart = true;
                    break;
                }
            }
        }
        // used and taken are still equal here, so the bytes to store start at p. The ETX is among
        // them.
        if (taken > 0) FCurrentProtocol->Add(p, taken);
        FFrameBytes += taken;
    }
    Intf<ITNReturnProtocol> finished;
    if (restart) {
        finished = FCurrentProtocolRef;
        done = true;
    } else if (FEtxSeen) {
        while (FCheckCharCount < 2 && used < count) {
            const std::uint8_t b = p[used];
            // Check characters lie between 0x30 and 0x3F, so STX, ACK (0x06) or NAK (0x15) here
            // cannot belong to the check. The byte is left unconsumed and the frame ends
            // incomplete.
            if (b == 0x02 || b == 0x06 || b == 0x15) {
                restart = true;
                break;
            }
            ++used;
            FCheckChars[FCheckCharCount++] = b;
            if (FCheckCharCount == 2) {
                // 0xFF is outside the range of check characters, so the comparison is bound to
                // fail and the frame is rated corrupt.
                std::uint8_t one = 1;
                if (__DebugForceError.load() == 1 && __DebugForceError.compare_exchange_strong(one, 0))
                    FCheckChars[1] = 0xFF;
            }
        }
        if (FCheckCharCount == 2) {
            done = true;
            // The first character goes into the low byte, the same layout FrameChecksum returns.
            FCurrentProtocol->SetCheckSum(TTNChecksum(FCheckChars[0] | (FCheckChars[1] << 8)));
            FCurrentProtocol->SetIsComplete(true);
            finished = FCurrentProtocolRef;
        } else if (restart) {
            finished = FCurrentProtocolRef;
            done = true;
        }
    }
    // More bytes are needed: the frame and the counters stay as they are for the next call.
    if (!done) return;
    TTNReturnProtocol* frame = FCurrentProtocol;
    // The reader lets go of the frame before handlers run, so an exception leaves no old frame
    // behind. The local reference in finished keeps it alive.
    FCurrentProtocol = nullptr;
    FCurrentProtocolRef = nullptr;
    try {
        HandleProtocol(frame);
    } catch (...) {
        // The bytes are taken: a failure of a protocol handler is reported, and the frame is not offered again.
        SetIdle(true);
        TNSilentException(std::current_exception());
        return;
    }
    // Idle is set only after the handlers have run, so WaitForIdle covers dispatching too. A
    // handler that calls it from Dispatch would be waiting for its own return.
    SetIdle(true);
}

namespace {
// The status byte of a frame replaced by the value, its check recomputed so that it stays intact.
void ReplaceBytes(TTNReturnProtocol* frame, std::vector<std::uint8_t> raw) {
    frame->SetCommandData(DeviceModel::MakeCommandArray(raw));
    // Without the new check the altered frame would be rated corrupt, and the forced status would
    // never be examined.
    if (raw.size() >= 4 && raw.front() == 0x02 && raw.back() == 0x03)
        frame->SetCheckSum(FrameChecksum(raw.data(), raw.size()));
}
} // namespace

void TTNProtocolMsgHandler::HandleProtocol(TTNReturnProtocol* aProtocol) {
    Intf<ITNReturnProtocol> keep(static_cast<ITNReturnProtocol*>(aProtocol));
    // Forced faults, for tests of the paths that handle them.
    std::int32_t forced = FORCE_PROTOCOL_ERROR.load();
    // The exchange lets one frame alone use up the forced value, even if several readers run at
    // once.
    if (forced != -1 && FORCE_PROTOCOL_ERROR.compare_exchange_strong(forced, -1)) {
        auto raw = aProtocol->RawBytes();
        if (raw.size() >= 2) {
            raw[1] = std::uint8_t(forced);
            ReplaceBytes(aProtocol, std::move(raw));
        }
    } else if (std::uint8_t mode = __DebugForceError.load(); mode == 4) {
        auto raw = aProtocol->RawBytes();
        if (raw.size() >= 2 && __DebugForceError.compare_exchange_strong(mode, 5)) {
            // The replacement stays in the sender's half of the status range, so GetProcType gives
            // the same processor as before.
            raw[1] = raw[1] < 0x80 ? 0x7F : 0xFF;
            ReplaceBytes(aProtocol, std::move(raw));
        }
    } else if (mode == 5) {
        auto raw = aProtocol->RawBytes();
        if (raw.size() >= 4 && raw[2] == 0x29 && __DebugForceError.compare_exchange_strong(mode, 0)) {
            const std::int32_t other = __OTHER_PROC_ERROR.load();
            const std::uint8_t status = __OTHER_PROC_ERROR_SET_ERR_CODE.load() ? std::uint8_t(other) : raw[1];
            // Maps the error number to one data byte: 24 becomes 24 + 32 = 56, and 152 becomes 152
            // - 96 = 56.
            const std::uint8_t data = other < 128 ? std::uint8_t(other + 32) : std::uint8_t(other - 96);
            ReplaceBytes(aProtocol, {0x02, status, 0x29, data, 0x03});
        }
    }

    Intf<ITNErrorHandler> errorHandler = GetErrorHandler();
    // Must come before dispatch so that handlers can call GetQuality. With no error handler set it
    // raises 9166, which ProcessData catches and reports, and the frame reaches no handler.
    aProtocol->IdentifyQuality(errorHandler.get());

    std::vector<Intf<IProtocolHandler>> handlers;
    // Handlers are copied under the lock and called outside it, so one may add or remove handlers
    // while it runs. Such a change takes effect with the next frame.
    FProtocolHandlers->Lock();
    for (int i = 0; i < FProtocolHandlers->Count(); ++i)
        handlers.push_back(Rtl::Supports<IProtocolHandler>(FProtocolHandlers->Get(i)));
    FProtocolHandlers->Unlock();
    bool taken = false;
    for (auto& handler : handlers) {
        if (!handler) continue;
        // The two answers are independent: a handled frame still goes to later handlers until one
        // sets stop, and stop alone does not count as taking the frame.
        bool handled = false, stop = false;
        handler->Dispatch(aProtocol, handled, stop);
        if (handled) taken = true;
        if (stop) break;
    }
    if (taken) return;

    std::int32_t command = 0;
    std::string comment, data;
    // Below four bytes GetCommand would raise 9162, so a short frame is reported with command 0
    // and empty texts.
    if (aProtocol->RawBytes().size() >= 4) {
        command = aProtocol->GetCommand()->GetAsCommandAtom();
        comment = aProtocol->GetCommandComment();
        data = aProtocol->GetProtocolData()->GetAsHexString();
    }
    TNSilentError(1375, Core::Format("TN Protocol Message Handler: received protocol from instrument, but no protocol "
                                     "handler wanted it!\r\nCmd = %d 0x%x (%s), Data = %s",
                                     {command, command, comment, data}));
    if (!FUseUnhandledQueues) return;
    // Reads the quality without raising. Frames that are cut, corrupt or carry an error go to the
    // error queue, and valid ones to the unhandled queue.
    switch (aProtocol->QualityAsIs()) {
    case pqIncomplete:
    case pqCorrupt:
    case pqError:
        FErrorQueue->AddProtocol(aProtocol);
        break;
    case pqValid:
        FUnhandledQueue->AddProtocol(aProtocol);
        break;
    default:
        break;
    }
}

void TTNProtocolMsgHandler::AddProtocolHandler(IProtocolHandler* aHandler) { FProtocolHandlers->Add(aHandler); }

void TTNProtocolMsgHandler::InsertProtocolHandler(IProtocolHandler* aHandler, int aIndex) {
    // Handlers are asked in list order, so index 0 puts a handler ahead of those already there,
    // and it can stop a frame from reaching them.
    FProtocolHandlers->Insert(aIndex, aHandler);
}

void TTNProtocolMsgHandler::RemoveProtocolHandler(IProtocolHandler* aHandler) { FProtocolHandlers->Remove(aHandler); }

Intf<ITNErrorHandler> TTNProtocolMsgHandler::GetErrorHandler() {
    // Returns a counted reference taken under the lock, so the handler stays alive for the caller
    // even if SetErrorHandler replaces it meanwhile.
    std::lock_guard<std::mutex> lock(FErrorHandlerLock);
    return FErrorHandler;
}

void TTNProtocolMsgHandler::SetErrorHandler(ITNErrorHandler* value) {
    std::lock_guard<std::mutex> lock(FErrorHandlerLock);
    FErrorHandler = value;
}

void TTNProtocolMsgHandler::WaitForIdle() {
    std::unique_lock<std::mutex> lock(FIdleLock);
    TNWait::WaitFor(FIdleChanged, lock, [this] { return FIdle; }, TNClock::Ms(10000));
}

// ---- Loading and unloading

namespace {
struct TCommandBuilderUnit {
    TCommandBuilderUnit() {
        // Runs while the library loads and uses the factory without a test, so the factory must
        // already exist by then.
        DeviceModel::IOPortFactory->RegisterMessageHandler(MH_TN_PROTOCOL, &TTNProtocolMsgHandler::StaticClass());
    }
    ~TCommandBuilderUnit() {
        // At unload the factory may already be gone, hence the test.
        if (DeviceModel::IOPortFactory) DeviceModel::IOPortFactory->UnregisterMessageHandler(MH_TN_PROTOCOL);
    }
};
// Its constructor and destructor do the work; no other code refers to the object.
const TCommandBuilderUnit CommandBuilderUnit;
} // namespace

} // namespace TNModel
